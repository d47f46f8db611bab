// "AI Path Style Suite": how a path is painted, and the style the host's
// next new path gets (the current path style). Versions 1009 and 1010 read
// the current style with two arguments; 1011 adds a third, the advanced
// stroke parameters, so each table is declared for what it serves.
#pragma once

#include <stdint.h>

#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

#define kAIPathStyleSuite "AI Path Style Suite"

// Colour kinds.
constexpr int32_t kAIGrayColor = 0;
constexpr int32_t kAIFourColor = 1;
constexpr int32_t kAIPatternColor = 2;
constexpr int32_t kAICustomColor = 3;

struct AIColor {
    int32_t kind;
    AIPatternHandle pattern;     // for kAIPatternColor
    AICustomColorHandle custom;  // for kAICustomColor
    float tint;                  // custom colour: 0 full colour, 1 none; grey: the amount of black
    // For kAIFourColor: the amounts of the four process inks, 0 to 1.
    struct {
        float cyan, magenta, yellow, black;
    } four = {0, 0, 0, 0};
};

// A dash pattern: `length` values of `array` (0: solid).
constexpr int kAIMaxDashLength = 6;
struct AIDashStyle {
    float offset;
    int16_t length;
    float array[kAIMaxDashLength];
};

struct AIPathStyle {
    ASBoolean fillPaint;
    AIColor fill;
    ASBoolean fillOverprint;
    ASBoolean strokePaint;
    AIColor stroke;
    ASBoolean strokeOverprint;
    float strokeWidth;
    AIDashStyle dash;
};

// Which fields of a style hold one value (a selection may hold several).
struct AIPathStyleMap {
    ASBoolean fillPaint, fill, strokePaint, stroke, strokeWidth, dash;
};

// The calls every version serves, in this order.
struct AIPathStyleSuite {
    ASErr (*GetPathStyle)(AIArtHandle path, AIPathStyle* style);
    ASErr (*SetPathStyle)(AIArtHandle path, const AIPathStyle* style);
};

// Versions 1009 and 1010.
struct AIPathStyleSuite1010 {
    ASErr (*GetPathStyle)(AIArtHandle path, AIPathStyle* style);
    ASErr (*SetPathStyle)(AIArtHandle path, const AIPathStyle* style);
    ASErr (*GetCurrentPathStyle)(AIPathStyle* style, AIPathStyleMap* map);
};

// Version 1011.
struct AIPathStyleSuite1011 {
    ASErr (*GetPathStyle)(AIArtHandle path, AIPathStyle* style);
    ASErr (*SetPathStyle)(AIArtHandle path, const AIPathStyle* style);
    ASErr (*GetCurrentPathStyle)(AIPathStyle* style, AIPathStyleMap* map, AIDictionaryRef* advancedStroke);
};
