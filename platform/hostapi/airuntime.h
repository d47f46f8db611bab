// "AI Runtime Suite": facts about the running host.
#pragma once

#include "platform/hostapi/sptypes.h"

#define kAIRuntimeSuite "AI Runtime Suite"

struct AIRuntimeSuite {
    // The host's major version as a decimal number, for example 15.
    ASErr (*GetAppMajorVersion)(int32_t* major);
    // A monotonic clock in milliseconds from an arbitrary start; steps of
    // work are timed by the difference of two readings.
    ASErr (*GetMilliseconds)(double* milliseconds);
};
