#include "plugins/boxtoolkit/ui/CrevoPreferences.h"

#include "framework/plugin/QXW_AISuiteManager.h"
#include "platform/hostapi/admitem.h"
#include "platform/hostapi/aipreference.h"

namespace {

// The host's ruler preference values.
constexpr int32_t kRulerInches = 0;
constexpr int32_t kRulerPicas = 3;
constexpr int32_t kRulerCentimetres = 4;
constexpr int32_t kRulerPixels = 6;

}  // namespace

double ReadCrevoPreference(const char* key, double fallback)
{
    double value = fallback;
    if (!sAIPreference || sAIPreference->GetRealPreference(kCrevoPreferenceSection, key, &value) != 0)
        return fallback;
    return value;
}

void WriteCrevoPreference(const char* key, double value)
{
    if (sAIPreference)
        sAIPreference->PutRealPreference(kCrevoPreferenceSection, key, value);
}

int32_t CrevoRulerFieldUnits()
{
    int32_t ruler = 1;
    if (!sAIPreference || sAIPreference->GetIntegerPreference(nullptr, "rulerType", &ruler) != 0)
        return kADMMillimeterUnits;
    switch (ruler) {
    case kRulerInches:
        return kADMInchUnits;
    case kRulerPicas:
        return kADMPicaUnits;
    case kRulerCentimetres:
        return kADMCentimeterUnits;
    case kRulerPixels:
        return kADMPixelUnits;
    default:
        return kADMMillimeterUnits;
    }
}
