// The partner plug-ins' suites as the toolkit reaches them: the import
// plug-in's "Kelvra Box Import Suite" (version 2), which places or opens
// the box design files the toolkit saves, and the 3D viewer's "Kelvra 3D
// Suite" (version 1), whose artwork rasteriser the fold wizard uses. Each is
// asked for anew at every use and never released; a missing partner leaves
// the pointer null and the caller skips the step without a message.
#pragma once

#include "plugins/shared/Kelvra3DSuite.h"
#include "plugins/shared/KelvraDurUvivozSuite.h"

extern const KelvraDurUvivozSuite* sKelvraDurUvivozSuite;
extern const Kelvra3DSuite* sKelvra3DSuite;

// True when the host served the suite; the table is then in the pointer.
bool AcquireDurUvivozSuite();
bool Acquire3DSuite();
