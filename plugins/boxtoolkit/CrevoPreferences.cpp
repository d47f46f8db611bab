/*
 * Reads and writes real-valued preferences under one section of the host's store, and turns the
 * host's ruler setting into a field unit code. Each function tests the suite pointer first:
 * without the suite, reads give the caller's fallback or millimetres, and writes are dropped
 * without a report.
 */
#include "plugins/boxtoolkit/CrevoPreferences.h"

#include "framework/plugin/QXW_AISuiteManager.h"
#include "platform/hostapi/aipreference.h"

namespace {

// The host's ruler preference values and the field units they show in.
constexpr int32_t kRulerInches = 0;
constexpr int32_t kRulerPicas = 3;
constexpr int32_t kRulerCentimetres = 4;
constexpr int32_t kRulerPixels = 6;
constexpr int32_t kFieldInches = 2;
constexpr int32_t kFieldMillimetres = 3;
constexpr int32_t kFieldCentimetres = 4;
constexpr int32_t kFieldPicas = 5;
constexpr int32_t kFieldPixels = 10;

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
    // Starts at a value no case below handles, so a call that succeeds without storing anything
    // also ends in millimetres.
    int32_t ruler = 1;
    if (!sAIPreference || sAIPreference->GetIntegerPreference(nullptr, "rulerType", &ruler) != 0)
        return kFieldMillimetres;
    switch (ruler) {
    case kRulerInches:
        return kFieldInches;
    case kRulerPicas:
        return kFieldPicas;
    case kRulerCentimetres:
        return kFieldCentimetres;
    case kRulerPixels:
        return kFieldPixels;
    default:
        return kFieldMillimetres;
    }
}
