// "Kelvra 3D Suite": the 3D viewer's artwork rasteriser offered to the other
// plug-ins. Its function table lives in a host memory block named
// "Kelvra3DSuite". The texture it answers belongs to the caller, who
// deletes it through its virtual destructor.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/hostapi/handles.h"

#define kKelvra3DSuite "Kelvra 3D Suite"
constexpr int32_t kKelvra3DSuiteVersion = 1;
#define kKelvra3DSuiteBlock "Kelvra3DSuite"

class D3_SPBlockTexture;

struct Kelvra3DSuite {
    // The art of the set inside the rectangle (artwork points, y up, top
    // above bottom) as a new texture of at most `maxPixels` a side, placed in
    // design millimetres when `placeInDesign`; null on failure (index 0).
    D3_SPBlockTexture* (*RasterizeArt)(AIArtSet art, float left, float top, float right, float bottom,
                                       int32_t maxPixels, bool placeInDesign);
};

// The size of the host memory block that holds the table.
constexpr size_t kKelvra3DSuiteBlockSize = sizeof(Kelvra3DSuite);
