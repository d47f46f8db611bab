// The double-line marks in the document window: an icon over the middle of
// each recorded overlap. The annotator draws from its own copy of the
// current document's records, which the check-and-fold palette sets.
#pragma once

#include "framework/plugin/QXW_AIAnnotation.h"
#include "platform/hostapi/admtypes.h"
#include "plugins/boxtoolkit/core/DoubleLineList.h"

constexpr int32_t kDoubleLineIconID = 16022;

class DoubleLinesAnnotator : public QXW_AIAnnotation {
public:
    DoubleLinesAnnotator(QXW_AIPlugin* plugin, const char* name);
    ~DoubleLinesAnnotator() override;

    // Only for the drawing kind 5: 1 without valid records, 0 when hidden,
    // else the host error or 0 after the marks.
    ASErr Draw(AIAnnotatorMessage* message) override;

    DoubleLineList records;
    uint8_t visible;
    uint8_t valid;
    ADMIconRef markerIcon;
};

// Asks the host to draw the annotations over the first document view
// again; the host error.
ASErr InvalidateDoubleLineMarkers();
