// The move-design tool; see QX_MoveCADTool.h.
#include "plugins/designimport/ui/QX_MoveCADTool.h"

#include <math.h>
#include <stdio.h>
#include <stdint.h>
#include <string.h>

#include "plugins/designimport/host/HandleListPairImport.h"
#include "framework/plugin/QXW_AIPlugin.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_ArtIterator.h"
#include "framework/plugin/QXW_CursorSnap.h"
#include "framework/plugin/QXW_Resources.h"
#include "plugins/designimport/host/QX_CadLayerOperations.h"
#include "platform/hostapi/admbasic.h"
#include "platform/hostapi/admdrawer.h"
#include "plugins/shared/TableSuite.h"

namespace {

// The plug-in's cursor and icon resources of the tool.
constexpr int32_t kMoveCursorID = 16008;
constexpr int32_t kMoveIconID = 16006;
// What the host's smart targets may snap the cursor to.
constexpr const char* kSnapControl = "ATFGP v i o f";
// A curved stretch of a path is drawn as this many straight lines.
constexpr int kCurveSteps = 10;

ASErr FirstView(AIDocumentViewHandle* view)
{
    if (!sAIDocumentView)
        return kSPSuiteNotFoundError;
    return sAIDocumentView->GetNthDocumentView(0, view);
}

// The first view and its artwork bounds as a view rectangle.
ASErr FirstViewRect(HandleListPairImport* lists, AIDocumentViewHandle* view, QX_ViewRect* rect)
{
    if (ASErr error = FirstView(view))
        return error;
    AIRealRect bounds{};
    if (ASErr error = sAIDocumentView->GetDocumentViewBounds(*view, &bounds))
        return error;
    return lists->ArtworkRectToViewRect(*view, bounds, rect);
}

// A view coordinate as a drawer pixel: rounded half away from zero, kept
// within 16 bits so that a far zoom does not wrap round.
int16_t Pixel(double value)
{
    if (!(value == value))
        return 0;
    double rounded = round(value);
    if (rounded > INT16_MAX)
        return INT16_MAX;
    if (rounded < INT16_MIN)
        return INT16_MIN;
    return static_cast<int16_t>(rounded);
}

bool HasArtType(AIArtHandle art)
{
    const char* value = nullptr;
    return sAITag->GetTag(art, kQX_ArtTypeTag, "string", &value) == 0 && value && value[0];
}

// Draws the outline lines of one path; points are moved by the offset,
// turned into view coordinates and made relative to the view origin.
class OutlinePen {
public:
    OutlinePen(const ADMDrawerSuite* drawing, ADMDrawerRef drawer, AIDocumentViewHandle view,
               QX_ToolPoint offset, ADMPoint origin)
        : fDrawing(drawing), fDrawer(drawer), fView(view), fOffset(offset), fOrigin(origin)
    {}

    ASErr ToDrawer(double h, double v, ADMPoint* out) const
    {
        AIRealPoint artwork = {h + fOffset.h, v + fOffset.v};
        AIRealPoint view{};
        if (ASErr error = sAIDocumentView->ArtworkPointToViewPoint(fView, &artwork, &view))
            return error;
        out->h = Pixel(double(Pixel(view.h)) - fOrigin.h);
        out->v = Pixel(double(Pixel(view.v)) - fOrigin.v);
        return 0;
    }

    ASErr Line(double h0, double v0, double h1, double v1) const
    {
        ADMPoint from{}, to{};
        if (ASErr error = ToDrawer(h0, v0, &from))
            return error;
        if (ASErr error = ToDrawer(h1, v1, &to))
            return error;
        fDrawing->DrawLine(fDrawer, &from, &to);
        return 0;
    }

    // The stretch from one anchor to the next: one line when both handles
    // lie on their anchors, else the cubic curve as ten lines.
    ASErr Stretch(const AIPathSegment& a, const AIPathSegment& b) const
    {
        bool straight = a.out.h == a.p.h && a.out.v == a.p.v && b.in.h == b.p.h && b.in.v == b.p.v;
        if (straight)
            return Line(a.p.h, a.p.v, b.p.h, b.p.v);
        double previousH = a.p.h, previousV = a.p.v;
        for (int step = 1; step <= kCurveSteps; ++step) {
            double t = double(step) / kCurveSteps, s = 1 - t;
            double w0 = s * s * s, w1 = 3 * s * s * t, w2 = 3 * s * t * t, w3 = t * t * t;
            double h = w0 * a.p.h + w1 * a.out.h + w2 * b.in.h + w3 * b.p.h;
            double v = w0 * a.p.v + w1 * a.out.v + w2 * b.in.v + w3 * b.p.v;
            if (ASErr error = Line(previousH, previousV, h, v))
                return error;
            previousH = h;
            previousV = v;
        }
        return 0;
    }

private:
    const ADMDrawerSuite* fDrawing;
    ADMDrawerRef fDrawer;
    AIDocumentViewHandle fView;
    QX_ToolPoint fOffset;
    ADMPoint fOrigin;
};

}  // namespace

void QX_MoveCADTool::Describe(AIAddToolData* data, char* title, size_t size)
{
    snprintf(title, size, "%s", TranslateForHost(kQX_MoveToolName));
    *data = AIAddToolData{};
    data->title = title;
    data->tooltip = title;
    data->iconResourceID = kMoveIconID;
    data->sameGroupAs = kAIToolNewGroup;
    data->sameToolsetAs = kAIToolNewGroup;
    int32_t selectTool = 0;
    if (sAITool && sAITool->GetToolNumberFromName(kAIHostSelectTool, &selectTool) == 0)
        data->sameGroupAs = data->sameToolsetAs = selectTool;
}

QX_MoveCADTool::QX_MoveCADTool(QXW_AIPlugin* plugin, const char* name, const AIAddToolData* data,
                               int32_t options)
    : QXW_AITool(plugin, name, data, options), startPoint{0, 0}, currentPoint{0, 0}, lastPoint{0, 0},
      dragOffset{0, 0}, dragging(false), cadDocument(new QX_CadLayerOperations), handleLists(new HandleListPairImport)
{}

QX_MoveCADTool::~QX_MoveCADTool()
{
    delete cadDocument;
    handleLists->fFirst.clear();
    handleLists->fSecond.clear();
    delete handleLists;
}

ASErr QX_MoveCADTool::GetSnappedPoint(AIToolMessage* message, QX_ToolPoint* point)
{
    AIDocumentViewHandle view = nullptr;
    if (ASErr error = FirstView(&view))
        return error;
    AIRealPoint cursor = message->cursor;
    if (QXW_UseSmartTargets(view)) {
        AIRealPoint snapped{};
        if (ASErr error = QXW_SnapPoint(view, cursor, message->event, kSnapControl, &snapped))
            return error;
        cursor = snapped;
    }
    point->h = static_cast<float>(cursor.h);
    point->v = static_cast<float>(cursor.v);
    return 0;
}

ASErr QX_MoveCADTool::TrackCursor(AIToolMessage* message)
{
    if (const ADMBasicSuite* basic = TableSuite<ADMBasicSuite>(kADMBasicSuite))
        basic->SetPlatformCursor(fPlugin->GetPluginRef(), kMoveCursorID);
    // Snapping here lets the host show its snap feedback; the point itself
    // is not needed.
    QX_ToolPoint point{};
    return GetSnappedPoint(message, &point);
}

ASErr QX_MoveCADTool::MouseDown(AIToolMessage* message)
{
    QX_ToolPoint point{};
    if (ASErr error = GetSnappedPoint(message, &point))
        return error;
    startPoint = currentPoint = lastPoint = point;
    dragOffset = QX_ToolPoint{0, 0};
    dragging = true;
    InvalidateView();
    return 0;
}

ASErr QX_MoveCADTool::MouseDrag(AIToolMessage* message)
{
    QX_ToolPoint point{};
    if (ASErr error = GetSnappedPoint(message, &point))
        return error;
    currentPoint = point;
    InvalidateView();
    return 0;
}

ASErr QX_MoveCADTool::MouseUp(AIToolMessage*)
{
    dragging = false;
    // The release point is the one of the last mouse-down or drag.
    if (ASErr error = cadDocument->SetCadLayersEditable(true))
        return error;
    ASErr result = cadDocument->SelectCadArt(true);
    if (!result && (currentPoint.h != lastPoint.h || currentPoint.v != lastPoint.v))
        result = MoveDesign();
    // Once unlocked, the layers are deselected and locked again whatever
    // failed above.
    ASErr deselected = cadDocument->SelectCadArt(false);
    ASErr locked = cadDocument->SetCadLayersEditable(false);
    ASErr current = handleLists->EnsureEditableCurrentLayer();
    for (ASErr error : {deselected, locked, current})
        if (!result)
            result = error;
    InvalidateView();
    return result;
}

ASErr QX_MoveCADTool::Select(AIToolMessage*)
{
    return 0;
}

ASErr QX_MoveCADTool::MoveDesign()
{
    if (!sAIRealMath)
        return kSPSuiteNotFoundError;
    AIRealMatrix move{};
    sAIRealMath->AIRealMatrixSetTranslate(&move, double(currentPoint.h) - lastPoint.h,
                                          double(currentPoint.v) - lastPoint.v);
    return cadDocument->TransformCadArt(move);
}

ASErr QX_MoveCADTool::InvalidateView()
{
    AIDocumentViewHandle view = nullptr;
    QX_ViewRect rect{};
    if (ASErr error = FirstViewRect(handleLists, &view, &rect))
        return error;
    if (!sAIAnnotator)
        return kSPSuiteNotFoundError;
    AIRect whole = {rect.left, rect.top, rect.right, rect.bottom};
    return sAIAnnotator->InvalidateAnnotationRect(view, &whole);
}

ASErr QX_MoveCADTool::DrawOutlines(AIAnnotatorMessage* message)
{
    if (!dragging)
        return 0;
    AIDocumentViewHandle view = nullptr;
    QX_ViewRect rect{};
    if (ASErr error = FirstViewRect(handleLists, &view, &rect))
        return error;
    const ADMDrawerSuite* drawing = TableSuite<ADMDrawerSuite>(kADMDrawerSuite);
    if (!drawing || !sAILayer)
        return kSPSuiteNotFoundError;
    ADMRect bounds = {rect.top, rect.left, rect.bottom, rect.right};
    ADMDrawerRef drawer = drawing->Create(message->port, &bounds, kADMDialogFont);
    if (!drawer)
        return 0;

    AILayerHandle data = nullptr;
    ASErr result = handleLists->FindLayerByType(&data, kQX_DataLayerType);
    if (result || !data) {
        drawing->Destroy(drawer);
        return result;
    }
    AILayerColor colour{};
    if ((result = sAILayer->GetLayerColor(data, &colour))) {
        drawing->Destroy(drawer);
        return result;
    }
    // The low byte of each 16-bit component: for the sublayer colour the
    // importer gives, (65535, 20224, 65535), this is (255, 0, 255).
    const uint8_t rgba[4] = {static_cast<uint8_t>(colour.red & 0xFF),
                             static_cast<uint8_t>(colour.green & 0xFF),
                             static_cast<uint8_t>(colour.blue & 0xFF), 255};
    uint32_t packed = 0;
    memcpy(&packed, rgba, sizeof packed);
    drawing->SetRGBAColor(drawer, packed);

    QX_ToolPoint offset = {currentPoint.h - startPoint.h, currentPoint.v - startPoint.v};
    ADMPoint origin = {rect.left, rect.top};
    AILayerHandle sublayer = nullptr;
    result = sAILayer->GetLayerFirstChild(data, &sublayer);
    while (!result && sublayer) {
        if ((result = DrawLayerOutlines(message, sublayer, offset, drawer, origin)))
            break;
        result = sAILayer->GetNextLayerSibling(sublayer, &sublayer);
    }
    if (!result)
        dragOffset = offset;
    drawing->Destroy(drawer);
    return result;
}

ASErr QX_MoveCADTool::DrawLayerOutlines(AIAnnotatorMessage*, AILayerHandle layer, QX_ToolPoint offset,
                                        ADMDrawerRef drawer, ADMPoint viewOrigin)
{
    AIDocumentViewHandle view = nullptr;
    if (ASErr error = FirstView(&view))
        return error;
    const ADMDrawerSuite* drawing = TableSuite<ADMDrawerSuite>(kADMDrawerSuite);
    if (!drawing || !sAIArt || !sAIPath || !sAITag)
        return kSPSuiteNotFoundError;
    OutlinePen pen(drawing, drawer, view, offset, viewOrigin);
    QXW_ArtIterator walk(layer);
    walk.SetOptions(kQXW_WalkCompoundParts);
    AIArtHandle art = nullptr;
    AIPathSegment segments[2];
    while (walk.Next(&art)) {
        int16_t type = kAIUnknownArt;
        if (sAIArt->GetArtType(art, &type) != 0 || type != kAIPathArt || !HasArtType(art))
            continue;
        int16_t count = 0;
        if (ASErr error = sAIPath->GetPathSegmentCount(art, &count))
            return error;
        if (count < 2)
            continue;
        if (ASErr error = sAIPath->GetPathSegments(art, 0, 1, &segments[0]))
            return error;
        // The closing stretch of a closed path is not drawn.
        for (int16_t i = 1; i < count; ++i) {
            AIPathSegment& previous = segments[(i - 1) % 2];
            AIPathSegment& next = segments[i % 2];
            if (ASErr error = sAIPath->GetPathSegments(art, i, 1, &next))
                return error;
            if (ASErr error = pen.Stretch(previous, next))
                return error;
        }
    }
    return 0;
}
