// The design import plug-in's "Kelvra Box Import Suite" as the viewer asks
// for it: version 2, acquired by name at each use and never given back
// (the host keeps a suite's table for as long as its plug-in is loaded).
// When the import plug-in is missing the suite is not found and the command
// that needed it does nothing.
#pragma once

#include "plugins/shared/KelvraDurUvivozSuite.h"

// The suite after the last successful acquisition; null before any.
extern const KelvraDurUvivozSuite* sQX3DDurUvivozSuite;

// True, with sQX3DDurUvivozSuite set, when the import suite is there.
bool AcquireDurUvivozSuite();
