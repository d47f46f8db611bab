// "AI Color Conversion Suite" of the stand-in host (version 1008): RGB to
// CMYK by the plain complement with full black generation (the grey part of
// a colour goes to black), and back. No colour profile is involved; the
// results only need to be stable and reversible for our tests.
#include <algorithm>

#include "platform/host/host.h"
#include "platform/hostapi/aicolorconversion.h"

namespace standin {
namespace {

ASErr ConvertSampleColor(int32_t sourceSpace, const float* source, int32_t targetSpace, float* target,
                         ASBoolean* inGamut)
{
    Host* host = Host::Current();
    if (!host || !source || !target)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("ConvertSampleColor"))
        return injected;
    auto clamp = [](float v) { return std::min(1.0f, std::max(0.0f, v)); };
    if (sourceSpace == kAIRGBColorSpace && targetSpace == kAICMYKColorSpace) {
        float r = clamp(source[0]), g = clamp(source[1]), b = clamp(source[2]);
        float black = 1 - std::max({r, g, b});
        float rest = 1 - black;
        target[0] = rest > 0 ? (rest - r) / rest : 0;
        target[1] = rest > 0 ? (rest - g) / rest : 0;
        target[2] = rest > 0 ? (rest - b) / rest : 0;
        target[3] = black;
    } else if (sourceSpace == kAICMYKColorSpace && targetSpace == kAIRGBColorSpace) {
        float k = clamp(source[3]);
        for (int i = 0; i < 3; ++i)
            target[i] = (1 - clamp(source[i])) * (1 - k);
    } else if (sourceSpace == targetSpace &&
               (sourceSpace == kAIRGBColorSpace || sourceSpace == kAICMYKColorSpace)) {
        for (int i = 0; i < (sourceSpace == kAIRGBColorSpace ? 3 : 4); ++i)
            target[i] = clamp(source[i]);
    } else {
        return kSPBadParameterError;
    }
    if (inGamut)
        *inGamut = 1;
    return 0;
}

const AIColorConversionSuite kSuite = {ConvertSampleColor};

}  // namespace

void InstallAIColorConversionSuite(Host& host)
{
    host.AddSuite(kAIColorConversionSuite, 1008, &kSuite);
}

}  // namespace standin
