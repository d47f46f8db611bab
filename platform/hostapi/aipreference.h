// "AI Preference Suite": the host's preferences, integers and reals kept
// under a section (prefix) and a key (suffix).
#pragma once

#include <stdint.h>

#include "platform/hostapi/sptypes.h"

#define kAIPreferenceSuite "AI Preference Suite"

struct AIPreferenceSuite {
    // Leaves *value as it is when nothing is stored under the key.
    ASErr (*GetIntegerPreference)(const char* prefix, const char* suffix, int32_t* value);
    ASErr (*PutIntegerPreference)(const char* prefix, const char* suffix, int32_t value);
    // Leaves *value as it is when nothing is stored under the key.
    ASErr (*GetRealPreference)(const char* prefix, const char* suffix, double* value);
    ASErr (*PutRealPreference)(const char* prefix, const char* suffix, double value);
};
