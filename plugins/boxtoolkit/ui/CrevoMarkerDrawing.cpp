// Marker drawing shared by the gap and double-line annotators; see
// CrevoMarkerDrawing.h.
#include "plugins/boxtoolkit/ui/CrevoMarkerDrawing.h"

#include <math.h>

#include <vector>

#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/boxtoolkit/ui/CrevoHostSuites.h"

namespace {

// The first document view and its whole area in view coordinates.
ASErr FirstViewRect(AIDocumentViewHandle* view, QX_ViewRect* rect)
{
    if (!sAIDocumentView)
        return 1;
    if (ASErr error = sAIDocumentView->GetNthDocumentView(0, view))
        return error;
    AIRealRect bounds{};
    if (ASErr error = sAIDocumentView->GetDocumentViewBounds(*view, &bounds))
        return error;
    HandleListPair lists;
    return lists.ArtworkRectToViewRect(*view, bounds, rect);
}

}  // namespace

ASErr BeginMarkerDrawing(AIAnnotatorMessage* message, MarkerCanvas* canvas)
{
    canvas->drawing = CrevoSuite<ADMDrawerSuite>(kADMDrawerSuite);
    if (!canvas->drawing)
        return 1;
    QX_ViewRect rect{};
    if (ASErr error = FirstViewRect(&canvas->view, &rect))
        return error;
    const ADMRect drawerRect = {rect.top, rect.left, rect.bottom, rect.right};
    canvas->drawer = canvas->drawing->Create(message->port, &drawerRect, 0);
    if (!canvas->drawer)
        return 1;
    canvas->origin = ADMPoint{rect.left, rect.top};
    canvas->drawing->GetBoundsRect(canvas->drawer, &canvas->bounds);
    if (message->updateRects && message->updateRectCount > 0) {
        // The update rectangles are the window's; whole pixels, fractions
        // dropped, made local to the drawer.
        std::vector<ADMRect> clip;
        for (int32_t i = 0; i < message->updateRectCount; ++i) {
            const AIRect& r = message->updateRects[i];
            clip.push_back(ADMRect{int16_t(int32_t(r.top) - rect.top), int16_t(int32_t(r.left) - rect.left),
                                   int16_t(int32_t(r.bottom) - rect.top),
                                   int16_t(int32_t(r.right) - rect.left)});
        }
        canvas->drawing->SetClipRects(canvas->drawer, clip.data(), (int32_t)clip.size());
    } else {
        canvas->drawing->SetClipRect(canvas->drawer, &canvas->bounds);
    }
    return 0;
}

void EndMarkerDrawing(MarkerCanvas* canvas)
{
    if (canvas->drawing && canvas->drawer)
        canvas->drawing->Destroy(canvas->drawer);
    canvas->drawer = nullptr;
}

bool MarkerPoint(const MarkerCanvas& canvas, double x, double y, ADMPoint* out)
{
    AIRealPoint artwork = {x, y}, view = {0, 0};
    if (sAIDocumentView->ArtworkPointToViewPoint(canvas.view, &artwork, &view) != 0)
        return false;
    auto pixel = [](double v) { return int32_t(v < 0 ? ceil(v - 0.5) : floor(v + 0.5)); };
    *out = ADMPoint{int16_t(pixel(view.h) - canvas.origin.h), int16_t(pixel(view.v) - canvas.origin.v)};
    return true;
}

void DrawMarkerIcon(const MarkerCanvas& canvas, ADMIconRef icon, ADMPoint topLeft)
{
    if (!icon || topLeft.h < canvas.bounds.left || topLeft.h > canvas.bounds.right ||
        topLeft.v < canvas.bounds.top || topLeft.v > canvas.bounds.bottom)
        return;
    canvas.drawing->DrawIcon(canvas.drawer, icon, &topLeft);
}

ADMIconRef LoadMarkerIcon(SPPluginRef plugin, int32_t iconID)
{
    const ADMIconSuite* icons = CrevoSuite<ADMIconSuite>(kADMIconSuite);
    return icons ? icons->GetFromResource(plugin, iconID) : nullptr;
}

int32_t MarkerIconHeight(ADMIconRef icon)
{
    const ADMIconSuite* icons = CrevoSuite<ADMIconSuite>(kADMIconSuite);
    return icons && icon ? icons->GetHeight(icon) : 0;
}

ASErr InvalidateFirstViewAnnotations()
{
    AIDocumentViewHandle view = nullptr;
    QX_ViewRect rect{};
    if (ASErr error = FirstViewRect(&view, &rect))
        return error;
    if (!sAIAnnotator)
        return 1;
    const AIRect area = {rect.left, rect.top, rect.right, rect.bottom};
    return sAIAnnotator->InvalidateAnnotationRect(view, &area);
}
