// Gap marks: where the fold engine found the lines of the selected design
// not joined. The gap check writes the selection to a temporary box design
// file, folds it once and turns the engine's gap arcs into marks of the
// current document; the circle annotator draws them over the document
// window, an icon on each gap and, while the user walks through them, a
// red circle round the current one.
#pragma once

#include <stdint.h>

#include <vector>

#include "framework/plugin/QXW_AIAnnotation.h"
#include "platform/hostapi/admtypes.h"

struct FoldSession;

constexpr int32_t kGapIconID = 16023;

// One gap, in artwork points, and the fold result list it came from.
struct GapMarker {
    float x;
    float y;
    float radius;
    int32_t list;
};

struct GapMarkerList {
    std::vector<GapMarker> marks;
    int32_t currentIndex = 0;
    uint8_t active = 0;
};

// Appends the gap arcs (positive radius) of result list 2, 3 or 4 of the
// session, millimetres turned into points; the current index becomes 0.
void CollectGapMarkers(int32_t n, FoldSession* session, GapMarkerList* list);
// Asks the host to draw the annotations over the first document view
// again; the host error.
ASErr InvalidateGapMarkers();

class CircleAnnotator : public QXW_AIAnnotation {
public:
    CircleAnnotator(QXW_AIPlugin* plugin, const char* name);
    ~CircleAnnotator() override;

    // Only for the drawing kind 5: 1 without a list, 0 when hidden, else
    // the host error or 0 after the marks.
    ASErr Draw(AIAnnotatorMessage* message) override;

    GapMarkerList* gapList;  // the current document's, not owned
    ADMIconRef markerIcon;
    uint8_t visible;
};
