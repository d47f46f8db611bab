// The partner plug-ins' suites as the viewer asks for them: the design
// import plug-in's "Kelvra Box Import Suite" (version 2) and the box
// toolkit's "Kelvra Fold Suite" (version 1), each acquired by name at each
// use and never given back (the host keeps a suite's table for as long as
// its plug-in is loaded). When a partner plug-in is missing its suite is
// not found and the command that needed it does nothing, without a message.
#pragma once

#include "plugins/shared/KelvraDurUvivozSuite.h"
#include "plugins/shared/KelvraFoldSuite.h"

// The suites after their last successful acquisitions; null before any.
extern const KelvraDurUvivozSuite* sQX3DDurUvivozSuite;
extern const KelvraFoldSuite* sQX3DFoldSuite;

// True, with sQX3DDurUvivozSuite set, when the import suite is there.
bool AcquireDurUvivozSuite();
// True, with sQX3DFoldSuite set, when the fold suite is there.
bool AcquireFoldSuite();
