// Entry 0 of "Kelvra 3D Suite" (plugins/shared/Kelvra3DSuite.h): the
// artwork rasteriser for another plug-in, with a CAD document accessor of
// its own. Named apart from the table's member, which C++ would not let a
// function share.
#pragma once

#include <stdint.h>

#include "platform/hostapi/handles.h"

class D3_SPBlockTexture;

// RasterizeArtToTexture's texture, or null; the caller owns it.
D3_SPBlockTexture* Kelvra3DSuiteRasterizeArt(AIArtSet art, float left, float top, float right, float bottom,
                                             int32_t maxPixels, bool placeInDesign);
