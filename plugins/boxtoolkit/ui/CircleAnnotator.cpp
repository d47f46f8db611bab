// Gap marks and their annotator; see CircleAnnotator.h.
#include "plugins/boxtoolkit/ui/CircleAnnotator.h"

#include <math.h>

#include "designlib/fold/structlayer.h"
#include "designlib/toolkit/foldext.h"
#include "framework/plugin/QXW_AIPlugin.h"
#include "plugins/boxtoolkit/ui/CrevoMarkerDrawing.h"

namespace {

// Millimetres in one point.
constexpr double kMillimetresPerPoint = 0.35277777777777775;

// Marks closer than this (millimetres, in centre and radius) are one.
constexpr double kSameMark = 0.01;

// The highlight of the current mark.
constexpr ADMRGBColor kCurrentMarkColour = {60909, 7196, 9252};

}  // namespace

// The fold interface hands every list out mirrored in x. Result lists 2 and
// 3 hold the engine's marks in the design's own coordinates, so their x is
// negated back. List 4, the engine's crease-gap marks, lies in the engine's
// view of the design, which is the design mirrored when its "SIDE" is
// negative (the toolkit's box files always are): handed out mirrored once
// more, it is already in design coordinates then. Design coordinates are
// artwork points in millimetres, so a mark lies on its gap in the window.
// The engine drops a crease-gap mark that repeats a result-list circle only
// when both lie alike; as they do not here, a list-4 mark repeating an
// earlier mark is dropped on this side instead.
void CollectGapMarkers(int32_t n, FoldSession* session, GapMarkerList* list)
{
    list->currentIndex = 0;
    if (n < 2 || n > 4 || foldStartResultList(session, n) == 0)
        return;
    AffineXform view;
    const bool designMirrored = fstructViewTransform(session->design, &view);
    const double sign = n == 4 && designMirrored ? 1.0 : -1.0;
    const size_t before = list->marks.size();
    for (int code; (code = foldNextElement(session)) != FOLD_ELEMENT_NONE;) {
        if (code != FOLD_ELEMENT_LINE)
            continue;
        Segment line{};
        foldGetLine(session, &line);
        if (!(line.radius > 0))
            continue;
        const GapMarker mark = {float(sign * line.centre.x / kMillimetresPerPoint),
                                float(line.centre.y / kMillimetresPerPoint),
                                float(line.radius / kMillimetresPerPoint), n};
        bool repeated = false;
        for (size_t i = 0; n == 4 && i < before && !repeated; ++i) {
            const GapMarker& m = list->marks[i];
            repeated = fabs(m.x - mark.x) * kMillimetresPerPoint <= kSameMark &&
                       fabs(m.y - mark.y) * kMillimetresPerPoint <= kSameMark &&
                       fabs(m.radius - mark.radius) * kMillimetresPerPoint <= kSameMark;
        }
        if (!repeated)
            list->marks.push_back(mark);
    }
}

ASErr InvalidateGapMarkers()
{
    return InvalidateFirstViewAnnotations();
}

CircleAnnotator::CircleAnnotator(QXW_AIPlugin* plugin, const char* name)
    : QXW_AIAnnotation(plugin, name), gapList(nullptr),
      markerIcon(plugin ? LoadMarkerIcon(plugin->GetPluginRef(), kGapIconID) : nullptr), visible(0)
{}

// The host's icons belong to the plug-in's resources and need no release.
CircleAnnotator::~CircleAnnotator() = default;

ASErr CircleAnnotator::Draw(AIAnnotatorMessage* message)
{
    if (!message || message->drawingKind != kAIAnnotationDrawingKind)
        return 0;
    if (!gapList)
        return 1;
    if (!visible)
        return 0;
    MarkerCanvas canvas;
    if (ASErr error = BeginMarkerDrawing(message, &canvas))
        return error;
    const int32_t height = MarkerIconHeight(markerIcon);
    for (size_t i = 0; i < gapList->marks.size(); ++i) {
        const GapMarker& m = gapList->marks[i];
        ADMPoint low, high;
        if (!MarkerPoint(canvas, m.x - m.radius, m.y - m.radius, &low) ||
            !MarkerPoint(canvas, m.x + m.radius, m.y + m.radius, &high))
            continue;
        // View y grows downwards: the top comes from the upper point.
        const ADMRect square = {high.v, low.h, low.v, high.h};
        if (gapList->active && int32_t(i) == gapList->currentIndex) {
            canvas.drawing->SetRGBColor(canvas.drawer, &kCurrentMarkColour);
            canvas.drawing->FrameOval(canvas.drawer, &square);
        }
        const int16_t h = int16_t(square.left + (square.right - square.left) / 2);
        const int16_t v = int16_t(square.top + (square.bottom - square.top) / 2 - height);
        DrawMarkerIcon(canvas, markerIcon, ADMPoint{h, v});
    }
    EndMarkerDrawing(&canvas);
    return 0;
}
