// The trim and extend tool's highlight; see SegmentHiglighter.h.
#include "plugins/boxtoolkit/ui/SegmentHiglighter.h"

#include <math.h>

#include <vector>

#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AIArt.h"
#include "platform/hostapi/admdrawer.h"
#include "platform/hostapi/airealbezier.h"
#include "plugins/boxtoolkit/ui/CrevoHostSuites.h"
#include "plugins/boxtoolkit/ui/PathArtPieces.h"

namespace {

// The dialog manager's standard colour white.
constexpr int32_t kStandardWhite = 1;
// Curved pieces are drawn as this many straight steps.
constexpr int kCurveSteps = 50;
// A sample this close in parameter to the target's is where a trim cuts.
constexpr double kCutWindow = 0.02;

// The drawing in progress: the drawer, its top left corner in view
// coordinates and the view, and the last host error.
struct Canvas {
    const ADMDrawerSuite* drawing;
    ADMDrawerRef drawer;
    AIDocumentViewHandle view;
    ADMPoint origin;
    ASErr error;
};

int16_t Pixel(double v)
{
    return int16_t(v < 0 ? ceil(v - 0.5) : floor(v + 0.5));
}

// An artwork point in the drawer's coordinates.
ADMPoint Local(Canvas& canvas, double x, double y)
{
    AIRealPoint artwork = {x, y}, view = {0, 0};
    if (ASErr error = sAIDocumentView->ArtworkPointToViewPoint(canvas.view, &artwork, &view))
        canvas.error = error;
    return ADMPoint{int16_t(Pixel(view.h) - canvas.origin.h), int16_t(Pixel(view.v) - canvas.origin.v)};
}

ADMPoint Local(Canvas& canvas, Point2 p)
{
    return Local(canvas, p.x, p.y);
}

void Line(Canvas& canvas, ADMPoint from, ADMPoint to)
{
    canvas.drawing->DrawLine(canvas.drawer, &from, &to);
}

// The colour the host marks the art's layer with; black when it cannot say.
ADMRGBColor LayerColour(AIArtHandle art, ASErr* error)
{
    ADMRGBColor colour = {0, 0, 0};
    AILayerHandle layer = nullptr;
    AILayerColor c{0, 0, 0};
    if (ASErr e = sAIArt->GetLayerOfArt(art, &layer)) {
        *error = e;
        return colour;
    }
    if (ASErr e = sAILayer->GetLayerColor(layer, &c)) {
        *error = e;
        return colour;
    }
    return ADMRGBColor{c.red, c.green, c.blue};
}

ADMRect MarkRect(ADMPoint centre, int before, int after)
{
    return ADMRect{int16_t(centre.v - before), int16_t(centre.h - before), int16_t(centre.v + after),
                   int16_t(centre.h + after)};
}

bool HandleOff(Point2 handle, Point2 anchor)
{
    return fabs(handle.x - anchor.x) > 0.01 || fabs(handle.y - anchor.y) > 0.01;
}

// Step 5 and 6 of the highlight: the piece from a to b, leaving out in trim
// mode the part the trim removes.
void DrawPiece(Canvas& canvas, const SegmentHiglighter& h, const PathAnchor& a, const PathAnchor& b,
               const AIRealBezierSuite* bezier, bool* passed)
{
    const bool curved = HandleOff(a.out, a.p) || HandleOff(b.in, b.p);
    if (curved && bezier) {
        const Point2 curve[4] = {a.p, a.out, b.in, b.p};
        const double tTarget = NearestCurveParameter(curve, h.target);
        const bool on = PointOnCurve(curve, h.target);
        const AIRealBezier whole = {{a.p.x, a.p.y}, {a.out.x, a.out.y}, {b.in.x, b.in.y}, {b.p.x, b.p.y}};
        ADMPoint previous = Local(canvas, a.p);
        const ADMPoint target = Local(canvas, h.target);
        for (int k = 0; k <= kCurveSteps; ++k) {
            double t = k < kCurveSteps ? k * (1.0 / kCurveSteps) : 1.0;
            AIRealPoint sample = {0, 0};
            bezier->AIRealBezierEvaluate(&whole, t, &sample);
            ADMPoint point = Local(canvas, sample.h, sample.v);
            if (h.trimMode && on && !*passed && fabs(t - tTarget) <= kCutWindow) {
                if (h.atStart)
                    Line(canvas, target, point);
                else
                    Line(canvas, previous, target);
                *passed = true;
            } else if (*passed == h.atStart || !h.trimMode) {
                Line(canvas, previous, point);
            }
            previous = point;
        }
        return;
    }
    const PathPiece piece = StraightPiece(BezPoint{a.p.x, a.p.y}, BezPoint{b.p.x, b.p.y});
    const BezPoint target = {h.target.x, h.target.y};
    const ADMPoint start = Local(canvas, a.p), end = Local(canvas, b.p);
    if (h.trimMode && !*passed && PointOnChordLine(piece, target)) {
        double t = PieceParameter(target, piece);
        if (t >= 0.0 && t <= 1.0) {
            if (h.atStart)
                Line(canvas, Local(canvas, h.target), end);
            else
                Line(canvas, start, Local(canvas, h.target));
            *passed = true;
            return;
        }
    }
    if (*passed == h.atStart || !h.trimMode)
        Line(canvas, start, end);
}

}  // namespace

SegmentHiglighter::SegmentHiglighter(QXW_AIPlugin* plugin, const char* name)
    : QXW_AIAnnotation(plugin, name), path(nullptr), target{0, 0}, boundaryRecorded(false),
      boundaryPath(nullptr), extendMode(false), trimMode(false), onBoundary(false), atStart(true),
      active(false), hoverAnchor{0, 0}, hoverPath(nullptr), hover(false)
{}

ASErr SegmentHiglighter::Draw(AIAnnotatorMessage* message)
{
    if (!message || message->drawingKind != kAIAnnotationDrawingKind)
        return 0;
    return DrawHighlight(this, message);
}

void DrawHoverMarker(SegmentHiglighter* h, AIAnnotatorMessage* message, ADMDrawerRef drawer, ADMPoint origin)
{
    const ADMDrawerSuite* drawing = CrevoSuite<ADMDrawerSuite>(kADMDrawerSuite);
    if (!drawing || !sAIDocumentView)
        return;
    Canvas canvas = {drawing, drawer, message->view, origin, 0};
    const ADMRect square = MarkRect(Local(canvas, h->hoverAnchor), 3, 4);
    ASErr error = 0;
    const ADMRGBColor frame = LayerColour(h->hoverPath, &error);
    drawing->SetADMColor(drawer, kStandardWhite);
    drawing->FillRect(drawer, &square);
    drawing->SetRGBColor(drawer, &frame);
    drawing->FrameRect(drawer, &square);
}

void DrawDashedLine(ADMDrawerRef drawer, ADMPoint from, ADMPoint to)
{
    const ADMDrawerSuite* drawing = CrevoSuite<ADMDrawerSuite>(kADMDrawerSuite);
    if (!drawing)
        return;
    for (const PixelDash& dash : DashedLine(PixelPoint{from.h, from.v}, PixelPoint{to.h, to.v})) {
        ADMPoint a = {int16_t(dash.from.h), int16_t(dash.from.v)};
        ADMPoint b = {int16_t(dash.to.h), int16_t(dash.to.v)};
        drawing->DrawLine(drawer, &a, &b);
    }
}

ASErr DrawHighlight(SegmentHiglighter* h, AIAnnotatorMessage* message)
{
    const ADMDrawerSuite* drawing = CrevoSuite<ADMDrawerSuite>(kADMDrawerSuite);
    if (!drawing || !sAIDocumentView || !sAIArt || !sAILayer || !sAIPath)
        return 1;
    AIDocumentViewHandle view = nullptr;
    if (ASErr error = sAIDocumentView->GetNthDocumentView(0, &view))
        return error;
    AIRealRect bounds{};
    if (ASErr error = sAIDocumentView->GetDocumentViewBounds(view, &bounds))
        return error;
    HandleListPair lists;
    QX_ViewRect rect{};
    if (ASErr error = lists.ArtworkRectToViewRect(view, bounds, &rect))
        return error;
    const ADMRect drawerRect = {rect.top, rect.left, rect.bottom, rect.right};
    ADMDrawerRef drawer = drawing->Create(message->port, &drawerRect, 0);
    if (!drawer)
        return 1;
    ADMRect clip{};
    drawing->GetBoundsRect(drawer, &clip);
    drawing->SetClipRect(drawer, &clip);
    Canvas canvas = {drawing, drawer, view, ADMPoint{rect.left, rect.top}, 0};

    if (h->hover)
        DrawHoverMarker(h, message, drawer, canvas.origin);
    if (!h->active) {
        drawing->Destroy(drawer);
        return 0;
    }
    AnchorPath path;
    if (!h->path || QXW_AIArt(h->path).GetType() != kAIPathArt || !ReadAnchorPath(h->path, &path) ||
        path.anchors.size() < 2) {
        drawing->Destroy(drawer);
        return 1;
    }

    const ADMRGBColor colour = LayerColour(h->path, &canvas.error);
    drawing->SetRGBColor(drawer, &colour);
    const AIRealBezierSuite* bezier = CrevoSuite<AIRealBezierSuite>(kAIRealBezierSuite);
    const std::vector<PathAnchor>& anchors = path.anchors;
    const size_t pieces = anchors.size() - (path.closed ? 0 : 1);
    bool passed = false;
    for (size_t i = 0; i < pieces; ++i)
        DrawPiece(canvas, *h, anchors[i], anchors[(i + 1) % anchors.size()], bezier, &passed);

    const ADMPoint target = Local(canvas, h->target);
    if (h->extendMode)
        Line(canvas, Local(canvas, anchors[h->atStart ? 0 : anchors.size() - 1].p), target);
    if (h->trimMode || h->extendMode) {
        const ADMRect mark = MarkRect(target, 2, 2);
        if (h->onBoundary) {
            drawing->FillRect(drawer, &mark);
            if (h->boundaryRecorded) {
                // The target on the prolongation of the boundary: the dashes
                // run from the boundary's end it lies beyond.
                AnchorPath boundary;
                int where = ClassifyPointOnPath(BezPoint{h->target.x, h->target.y}, h->boundaryPath);
                if ((where == 2 || where == 3) && ReadAnchorPath(h->boundaryPath, &boundary) &&
                    !boundary.anchors.empty()) {
                    const PathAnchor& end = where == 2 ? boundary.anchors.front() : boundary.anchors.back();
                    DrawDashedLine(drawer, Local(canvas, end.p), target);
                }
            }
        } else {
            drawing->SetADMColor(drawer, kStandardWhite);
            drawing->FillRect(drawer, &mark);
            drawing->SetRGBColor(drawer, &colour);
            drawing->FrameRect(drawer, &mark);
        }
    }
    drawing->Destroy(drawer);
    return canvas.error;
}
