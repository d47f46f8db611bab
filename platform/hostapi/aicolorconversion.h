// "AI Color Conversion Suite": conversion of colour samples between colour
// spaces, components from 0 to 1.
#pragma once

#include <stdint.h>

#include "platform/hostapi/sptypes.h"

#define kAIColorConversionSuite "AI Color Conversion Suite"

constexpr int32_t kAIRGBColorSpace = 1;   // red, green, blue
constexpr int32_t kAICMYKColorSpace = 2;  // cyan, magenta, yellow, black

struct AIColorConversionSuite {
    ASErr (*ConvertSampleColor)(int32_t sourceSpace, const float* source, int32_t targetSpace, float* target,
                                ASBoolean* inGamut);
};
