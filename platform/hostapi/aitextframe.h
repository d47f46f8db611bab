// "AI Text Frame Suite" and the text engine's suites behind it: point texts,
// their characters, the runs of equal character features, the features
// (font size, fill and stroke paint) and the outlines of a text. Text
// ranges, features, run iterators and paints are host objects handed out
// with a reference that the caller releases.
#pragma once

#include <stdint.h>

#include "platform/hostapi/admtypes.h"
#include "platform/hostapi/aigeometry.h"
#include "platform/hostapi/aipathstyle.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

#define kAITextFrameSuite "AI Text Frame Suite"
#define kATETextRangeSuite "ATE TextRange Suite"
#define kATECharFeaturesSuite "ATE CharFeatures Suite"
#define kATETextRunsIteratorSuite "ATE TextRunsIterator Suite"
#define kATEApplicationPaintSuite "ATE ApplicationPaint Suite"
#define kAIATEPaintSuite "AIATE Paint Suite"

typedef struct ATETextRangeRec* TextRangeRef;
typedef struct ATECharFeaturesRec* CharFeaturesRef;
typedef struct ATETextRunsIteratorRec* TextRunsIteratorRef;
typedef struct ATEApplicationPaintRec* ApplicationPaintRef;

enum : int16_t {
    kHorizontalTextOrientation = 0,
    kVerticalTextOrientation = 1,
};

struct AITextFrameSuite {
    // A new, empty point text whose baseline starts at `anchor`, placed by
    // the paint order relative to `prep`.
    ASErr (*NewPointText)(int16_t paintOrder, AIArtHandle prep, int16_t orientation, AIRealPoint anchor,
                          AIArtHandle* text);
    // The whole text of a text frame.
    ASErr (*GetATETextRange)(AIArtHandle text, TextRangeRef* range);
    // The text's outlines: a new group above the text holding one filled
    // path per visible character.
    ASErr (*CreateOutline)(AIArtHandle text, AIArtHandle* outline);
};

struct ATETextRangeSuite {
    ASErr (*Release)(TextRangeRef range);
    ASErr (*GetSize)(TextRangeRef range, int32_t* size);
    // Appends `length` UTF-16 units after the range, which then holds them;
    // they take the features of the character before them.
    ASErr (*InsertAfter)(TextRangeRef range, const ASUnicode* text, int32_t length);
    // Sets the features' assigned values on every character of the range.
    ASErr (*SetLocalCharFeatures)(TextRangeRef range, CharFeaturesRef features);
    // The values all characters of the range share (others unassigned).
    ASErr (*GetUniqueCharFeatures)(TextRangeRef range, CharFeaturesRef* features);
    // The runs of equal features inside the range, in text order.
    ASErr (*GetTextRunsIterator)(TextRangeRef range, TextRunsIteratorRef* runs);
};

struct ATECharFeaturesSuite {
    // New features with nothing assigned.
    ASErr (*Initialize)(CharFeaturesRef* features);
    ASErr (*Release)(CharFeaturesRef features);
    ASErr (*GetFontSize)(CharFeaturesRef features, ASBoolean* assigned, double* size);
    ASErr (*SetFontSize)(CharFeaturesRef features, double size);
    // The paint is a new reference the caller releases.
    ASErr (*GetFillColor)(CharFeaturesRef features, ASBoolean* assigned, ApplicationPaintRef* paint);
    ASErr (*SetFillColor)(CharFeaturesRef features, ApplicationPaintRef paint);
    ASErr (*GetStrokeColor)(CharFeaturesRef features, ASBoolean* assigned, ApplicationPaintRef* paint);
    ASErr (*SetStrokeColor)(CharFeaturesRef features, ApplicationPaintRef paint);
    ASErr (*GetFillOverPrint)(CharFeaturesRef features, ASBoolean* assigned, ASBoolean* overprint);
    ASErr (*SetFillOverPrint)(CharFeaturesRef features, ASBoolean overprint);
};

struct ATETextRunsIteratorSuite {
    ASErr (*Release)(TextRunsIteratorRef runs);
    ASErr (*IsNotDone)(TextRunsIteratorRef runs, ASBoolean* notDone);
    ASErr (*Next)(TextRunsIteratorRef runs);
    // The current run as a new range.
    ASErr (*Item)(TextRunsIteratorRef runs, TextRangeRef* range);
};

struct ATEApplicationPaintSuite {
    ASErr (*Release)(ApplicationPaintRef paint);
};

// Between the host's colours and the text engine's paints.
struct AIATEPaintSuite {
    ASErr (*CreateATEApplicationPaint)(const AIColor* color, ApplicationPaintRef* paint);
    ASErr (*GetAIColor)(ApplicationPaintRef paint, AIColor* color);
};
