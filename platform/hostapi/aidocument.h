// "AI Document Suite": the current document as a whole.
#pragma once

#include <stdint.h>

#include "platform/hostapi/handles.h"
#include "platform/hostapi/messages.h"
#include "platform/hostapi/sptypes.h"

#define kAIDocumentSuite "AI Document Suite"

// No document is open.
constexpr ASErr kAINoDocumentError = kvFourCC("DOC?");

// The document setup: the page size in points.
struct AIDocumentSetup {
    float width, height;
};

struct AIDocumentSuite {
    // The current document's file into a path the caller made (no path when
    // it was never saved).
    ASErr (*GetDocumentFileSpecification)(AIFilePathRef file);
    // The current document (kAINoDocumentError without one).
    ASErr (*GetDocument)(AIDocumentHandle* document);
    // The document's dictionary, to be given back with the dictionary suite's
    // Release; null (and 0) when the document has none.
    ASErr (*GetDictionary)(AIDictionaryRef* dictionary);
    // Width and height of the page in points.
    ASErr (*GetDocumentPageSize)(AIRealPoint* size);
    ASErr (*GetDocumentRulerOrigin)(AIRealPoint* origin);
    // The ruler units (kPointsUnits ...).
    ASErr (*GetDocumentRulerUnits)(int16_t* units);
    // Whether the handle names a document that is still open (a closed
    // document's handle is never given to another one).
    ASErr (*IsDocumentValid)(AIDocumentHandle document, ASBoolean* valid);
    ASErr (*GetDocumentSetup)(AIDocumentSetup* setup);
    ASErr (*SetDocumentSetup)(const AIDocumentSetup* setup);
};

// Ruler units.
enum : int16_t {
    kInchesUnits = 0,
    kCentimetersUnits = 1,
    kPointsUnits = 2,
    kPicasUnits = 3,
    kMillimetersUnits = 4,
    kPixelsUnits = 5,
};
