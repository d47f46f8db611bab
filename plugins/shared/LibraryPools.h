// The design library keeps freed records in per-kind pools for the life of
// the process; a plug-in that builds and folds designs gives their memory
// back before it is unloaded.
#pragma once

// Empties the pools of the modules the viewer and the toolkit fold designs
// with, from the fold structures down to the design elements.
void ReleaseLibraryPools();
