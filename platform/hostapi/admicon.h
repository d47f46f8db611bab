// "ADM Icon Suite": icons loaded from a plug-in's resources.
#pragma once

#include "platform/hostapi/admtypes.h"

#define kADMIconSuite "ADM Icon Suite"
constexpr int32_t kADMIconSuiteVersion = 2;

struct ADMIconSuite {
    // Null when the plug-in has no such icon resource.
    ADMIconRef (*GetFromResource)(SPPluginRef plugin, int32_t iconID);
    int32_t (*GetWidth)(ADMIconRef icon);
    int32_t (*GetHeight)(ADMIconRef icon);
    // Releases an icon GetFromResource gave.
    void (*Destroy)(ADMIconRef icon);
};
