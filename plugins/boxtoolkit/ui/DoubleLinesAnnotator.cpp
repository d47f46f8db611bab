// The double-line marks; see DoubleLinesAnnotator.h.
#include "plugins/boxtoolkit/ui/DoubleLinesAnnotator.h"

#include "framework/plugin/QXW_AIPlugin.h"
#include "plugins/boxtoolkit/ui/CrevoMarkerDrawing.h"

DoubleLinesAnnotator::DoubleLinesAnnotator(QXW_AIPlugin* plugin, const char* name)
    : QXW_AIAnnotation(plugin, name), visible(0), valid(0),
      markerIcon(plugin ? LoadMarkerIcon(plugin->GetPluginRef(), kDoubleLineIconID) : nullptr)
{}

// The host's icons belong to the plug-in's resources and need no release.
DoubleLinesAnnotator::~DoubleLinesAnnotator() = default;

ASErr DoubleLinesAnnotator::Draw(AIAnnotatorMessage* message)
{
    if (!message || message->drawingKind != kAIAnnotationDrawingKind)
        return 0;
    if (!valid)
        return 1;
    if (!visible)
        return 0;
    MarkerCanvas canvas;
    if (ASErr error = BeginMarkerDrawing(message, &canvas))
        return error;
    const int32_t height = MarkerIconHeight(markerIcon);
    for (int32_t i = 0; i < records.Count(); ++i) {
        const DoubleLineRecord& r = records[i];
        ADMPoint middle;
        if (!MarkerPoint(canvas, (r.x0 + r.x1) * 0.5, (r.y0 + r.y1) * 0.5, &middle))
            continue;
        DrawMarkerIcon(canvas, markerIcon, ADMPoint{middle.h, int16_t(middle.v - height)});
    }
    EndMarkerDrawing(&canvas);
    return 0;
}

ASErr InvalidateDoubleLineMarkers()
{
    return InvalidateFirstViewAnnotations();
}
