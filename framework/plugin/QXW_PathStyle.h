// The host's current path style, read through the path style suite of the
// host generation this plug-in is built for: host 15 takes three arguments,
// hosts 14 and 13 two. Code compiled once for every generation reads it here.
#pragma once

#include "platform/hostapi/aipathstyle.h"
#include "platform/hostapi/sptypes.h"

// The style the next new path gets; 1 without the path style suite.
ASErr QXW_GetCurrentPathStyle(AIPathStyle* style);
// Gives the path that style; 1 without the path style suite.
ASErr QXW_SetPathStyle(AIArtHandle path, const AIPathStyle& style);
