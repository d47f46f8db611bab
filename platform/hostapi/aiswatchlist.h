// "AI Swatch List Suite": the swatches of a document's swatch list. Swatch
// names cross as host Unicode strings.
#pragma once

#include <stdint.h>

#include "platform/hostapi/aipathstyle.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

#define kAISwatchListSuite "AI Swatch List Suite"

typedef struct AISwatchListRec* AISwatchListRef;
typedef struct AISwatchRec* AISwatchRef;

struct AISwatchListSuite {
    // The swatch list of the document (null: the current one).
    ASErr (*GetSwatchList)(AIDocumentHandle document, AISwatchListRef* list);
    ASErr (*CountSwatches)(AISwatchListRef list, int32_t* count);
    // The swatch at `index`; null when there is none.
    AISwatchRef (*GetNthSwatch)(AISwatchListRef list, int32_t index);
    // A new unnamed black swatch at `index` (-1: at the end).
    ASErr (*InsertNthSwatch)(AISwatchListRef list, int32_t index, AISwatchRef* swatch);
    ASErr (*GetAIColor)(AISwatchRef swatch, AIColor* color);
    ASErr (*SetAIColor)(AISwatchRef swatch, const AIColor* color);
    ASErr (*GetSwatchName)(AISwatchRef swatch, AIUnicodeStringRef name);
    ASErr (*SetSwatchName)(AISwatchRef swatch, AIUnicodeStringRef name);
    // The first swatch of that name; null when none.
    AISwatchRef (*GetSwatchByName)(AISwatchListRef list, AIUnicodeStringRef name);
};
