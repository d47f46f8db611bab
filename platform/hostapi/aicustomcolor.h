// "AI Custom Color Suite": named colours of the current document.
#pragma once

#include <stdint.h>

#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

#define kAICustomColorSuite "AI Custom Color Suite"

// Custom colour kinds.
constexpr int32_t kAICustomFourColor = 0;

struct AICustomColor {
    int32_t kind;  // kAICustomFourColor
    float cyan, magenta, yellow, black;
    int32_t flag;
};

// The document has no custom colour of that name.
constexpr ASErr kAICustomColorNotFoundError = kvFourCC("CCl?");

struct AICustomColorSuite {
    // A new custom colour of the current document named `name` (UTF-8).
    ASErr (*NewCustomColor)(const AICustomColor* color, const char* name, AICustomColorHandle* out);
    // The document's custom colour of that name; null and
    // kAICustomColorNotFoundError when there is none.
    ASErr (*GetCustomColorByName)(const char* name, AICustomColorHandle* out);
    ASErr (*GetCustomColor)(AICustomColorHandle color, AICustomColor* out);
    // The name stays valid while the colour exists.
    ASErr (*GetCustomColorName)(AICustomColorHandle color, const char** name);
};
