// The 3D guide tool; see QX_3DGuideTool.h.
#include "plugins/viewer3d/ui/QX_3DGuideTool.h"

#include <locale.h>
#include <stdio.h>

#include <cmath>

#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_Guide.h"
#include "carton3d/D3_Surface.h"
#include "carton3d/D3_VertexList.h"
#include "carton3d/QX_LoadedModel.h"
#include "designlib/runtime/sys.h"
#include "framework/dialogs/JQADM_Alerts.h"
#include "framework/dialogs/JQADM_MessageDialog.h"
#include "framework/dialogs/QX_DeferredMessage.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AIHandler.h"
#include "framework/plugin/QXW_AILayer.h"
#include "framework/plugin/QXW_AIPlugin.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_ArtIterator.h"
#include "framework/plugin/QXW_Resources.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/admkit/admkit.h"
#include "platform/hostapi/aiactionmanager.h"
#include "platform/hostapi/aihittest.h"
#include "plugins/shared/DistanceToSegment.h"
#include "plugins/viewer3d/ui/QX_3DGuideDlg.h"
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"
#include "plugins/viewer3d/ui/QX_DrawGuideAnnotator.h"
#include "plugins/viewer3d/ui/QX_DrawPanelAnnotator.h"
#include "plugins/viewer3d/ui/QX_GuideGroupReader.h"

namespace {

// The Option key in a tool message's modifiers.
constexpr int32_t kOptionModifier = 0x0800;
// The hit-test request that snaps to a point on existing art.
constexpr int32_t kSnapHitRequest = 3;
constexpr int32_t kArrowCursor = -4;
// A first move of this many points (squared: 2 points) after a press is
// a shaking hand, not a drag.
constexpr float kPressSlopSquared = 4;
// Section ends and line ends are the same point within this (points).
constexpr double kEndTolerance = 0.01;
// Constants of the line through a panel (flat millimetres).
constexpr double kAxisTieMargin = 0.1;
constexpr double kParallel = 0.001;
constexpr double kOnLine = 1;
constexpr int32_t kWorkingCapacity = 16;

#define kShowGuideAction "host_showGuide"
constexpr uint32_t kShowKey = 0x73686F77;  // 'show'

// A host suite outside the framework's table, held for one use.
template <class Suite>
class HeldSuite {
public:
    HeldSuite(const char* suiteName, int32_t suiteVersion) : name(suiteName), version(suiteVersion)
    {
        if (!sSPBasic || !sSPBasic->AcquireSuite || sSPBasic->AcquireSuite(name, version, &suite) != 0)
            suite = nullptr;
    }
    ~HeldSuite()
    {
        if (suite)
            sSPBasic->ReleaseSuite(name, version);
    }
    HeldSuite(const HeldSuite&) = delete;
    HeldSuite& operator=(const HeldSuite&) = delete;
    const Suite* get() const { return static_cast<const Suite*>(suite); }

private:
    const char* name;
    int32_t version;
    const void* suite = nullptr;
};

// "%f" in the C locale, as every numeric tag of the document is written:
// a decimal comma would make "%f, %f, %f" unreadable.
template <class... Values>
void FormatInCLocale(char* out, size_t size, const char* format, Values... values)
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    locale_t previous = c != static_cast<locale_t>(0) ? uselocale(c) : static_cast<locale_t>(0);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    snprintf(out, size, format, values...);
#pragma GCC diagnostic pop
    if (previous != static_cast<locale_t>(0))
        uselocale(previous);
}

// The untranslated host message.
void ShowPlainMessage(const char* text)
{
    JQADM_BindKitSuites();
    const ADMBasicSuite* basic = ADMKit_Basic();
    if (!basic)
        return;
    SysU16 wide[256];
    sysUtf8ToU16(text, wide, 256);
    basic->MessageAlert(reinterpret_cast<const ASUnicode*>(wide));
}

void ShowImpossibleGuides()
{
    JQADM_MessageDialog answer(kQX3DImpossibleGuidesText, true, kQX3DImpossibleGuidesDetail, true, "OK",
                               "Cancel", true);
}

bool IsPath(AIArtHandle art)
{
    int16_t type = 0;
    return art && sAIArt->GetArtType(art, &type) == 0 && type == kAIPathArt;
}

bool Near(const AIRealPoint& a, double x, double y)
{
    return std::fabs(a.h - x) <= kEndTolerance && std::fabs(a.v - y) <= kEndTolerance;
}

bool IsUsablePlane(const D3_Guide* guide)
{
    const D3_Vector& n = guide->normal;
    return std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) && std::isfinite(guide->distance) &&
           (n.x != 0 || n.y != 0 || n.z != 0);
}

// The crossing at t along the edge A-B: inside, or snapped to an end.
int AppendCrossing(D3_VertexList& list, const D3_Vertex& a, const D3_Vertex& b, double t)
{
    if (t > 0 && t < 1) {
        D3_Vertex blend;
        blend.Interpolate(a, b, t);
        return list.Append(blend) ? 1 : 0;
    }
    if (std::fabs(t) < kParallel)
        return list.Append(a) ? 1 : 0;
    if (std::fabs(1 - t) < kParallel)
        return list.Append(b) ? 1 : 0;
    return 0;
}

}  // namespace

QX_3DGuideTool::QX_3DGuideTool(QXW_AIPlugin* plugin, const AIAddToolData* data)
    : QXW_AITool(plugin, kQX3DGuideToolName, data, kQX3DGuideToolOptions), guideGroup(nullptr),
      rememberedLayer(nullptr), pendingGuide(nullptr), pendingOwnedByCarton(false), pendingCarton(nullptr),
      horizontal(true), carton(nullptr), layerLists(new HandleListPair), cadDocument(new QX_CadDocument),
      optionNoted(false), palette(nullptr), pressed(false), pressX(0), pressY(0), messageTimers{}
{}

QX_3DGuideTool::~QX_3DGuideTool()
{
    ForgetPendingGuide();
    // The deferred-message service made a timer for each text the tool
    // handed it and nothing else frees them; the plug-in's containers may
    // be gone by now, so the tool kept them.
    for (QXW_AITimer*& timer : messageTimers) {
        delete timer;
        timer = nullptr;
    }
    delete layerLists;
    delete cadDocument;
    // The host closed the palette's window when it quit; the object is
    // freed with the tool that made it.
    delete palette;
}

D3_Carton* QX_3DGuideTool::GetCarton() const
{
    auto* viewer = static_cast<QX_3DMvdPlugin*>(fPlugin);
    QX_LoadedModel* loaded = viewer ? viewer->GetCurrentModel() : nullptr;
    D3X_Solid* solid = loaded ? loaded->model : nullptr;
    return solid && solid->IsCarton() ? static_cast<D3_Carton*>(solid) : nullptr;
}

void QX_3DGuideTool::SetModel(D3X_Solid* solid)
{
    D3_Carton* next = solid && solid->IsCarton() ? static_cast<D3_Carton*>(solid) : nullptr;
    if (pendingGuide && pendingCarton != next)
        ForgetPendingGuide();
    carton = next;
    rememberedLayer = nullptr;
    if (!sAILayer || sAILayer->GetCurrentLayer(&rememberedLayer) != 0)
        rememberedLayer = nullptr;
}

void QX_3DGuideTool::ForgetPendingGuide()
{
    if (pendingGuide && !pendingOwnedByCarton) {
        auto* viewer = static_cast<QX_3DMvdPlugin*>(fPlugin);
        if (QX_DrawGuideAnnotator* annotator = viewer ? viewer->GetGuideAnnotator() : nullptr)
            if (annotator->GetGuide() == pendingGuide)
                annotator->SetGuide(nullptr);
        delete pendingGuide;
    }
    pendingGuide = nullptr;
    pendingOwnedByCarton = false;
    pendingCarton = nullptr;
}

void QX_3DGuideTool::DropPendingGuide()
{
    if (pendingGuide && pendingOwnedByCarton) {
        D3_Carton* model = GetCarton();
        if (model && model == pendingCarton)
            model->RemoveGuide(pendingGuide);
        pendingGuide = nullptr;
        pendingOwnedByCarton = false;
        pendingCarton = nullptr;
        return;
    }
    ForgetPendingGuide();
}

void QX_3DGuideTool::TellLater(int which)
{
    const char* const texts[kMessageTimerCount] = {kQX3DBoxFilesOnlyText, kQX3DNoCurrentLayerText};
    QX_ShowDeferredMessage(fPlugin, texts[which]);
    if (!messageTimers[which])
        if (QXW_AITimerHandler* timers = fPlugin ? fPlugin->GetTimerHandler() : nullptr)
            messageTimers[which] = timers->FindByName(texts[which]);
}

bool QX_3DGuideTool::IsQuarterTurned()
{
    int32_t angle = 0;
    return cadDocument->GetAngle(&angle) == 0 && (angle == 90 || angle == 270);
}

// --- Tool messages -------------------------------------------------------------

AIRealPoint QX_3DGuideTool::GetCursorPoint(AIToolMessage* message)
{
    AIRealPoint point = message->cursor;
    HeldSuite<AIHitTestSuite> hits(kAIHitTestSuite, 1003);
    AIHitRef hit = nullptr;
    if (hits.get() && hits.get()->HitTest(nullptr, &message->cursor, kSnapHitRequest, &hit) == 0 && hit) {
        AIToolHitData data{};
        if (hits.get()->GetHitData(hit, &data) == 0 && data.hit)
            point = data.point;
        hits.get()->ReleaseHit(hit);
    }
    return point;
}

void QX_3DGuideTool::TrackOptionKey(AIToolMessage* message)
{
    const bool down = (message->modifiers & kOptionModifier) != 0;
    if (down != optionNoted) {
        horizontal = !horizontal;
        optionNoted = down;
    }
}

ASErr QX_3DGuideTool::MouseDown(AIToolMessage* message)
{
    if (!GetCarton()) {
        TellLater(kBoxFilesOnlyMessage);
        return -1;
    }
    const AIRealPoint p = GetCursorPoint(message);
    horizontal = true;
    optionNoted = false;
    ForgetPendingGuide();
    D3_Guide* grabbed = nullptr;
    if (GrabGuideAt(p, &guideGroup, &grabbed)) {
        pendingGuide = grabbed;
        pendingOwnedByCarton = true;
        pendingCarton = GetCarton();
    }
    TrackOptionKey(message);
    pressX = p.h;
    pressY = p.v;
    pressed = true;
    return 0;
}

ASErr QX_3DGuideTool::MouseDrag(AIToolMessage* message)
{
    const AIRealPoint p = GetCursorPoint(message);
    if (pressed) {
        pressed = false;
        const float dx = pressX - p.h, dy = pressY - p.v;
        if (dx * dx + dy * dy <= kPressSlopSquared)
            return 0;
    }
    DropPendingGuide();
    if (guideGroup) {
        // A grabbed guide's lines leave the document; release stores anew.
        sAIArt->DisposeArt(guideGroup);
        guideGroup = nullptr;
    }
    TrackOptionKey(message);
    RebuildPendingGuide(p.h, p.v);
    return 0;
}

void QX_3DGuideTool::RebuildPendingGuide(float x, float y)
{
    if (!GetCarton())
        return;
    ForgetPendingGuide();
    pendingGuide = MakeGuideAt(x, y);
    if (pendingGuide)
        pendingCarton = GetCarton();
    auto* viewer = static_cast<QX_3DMvdPlugin*>(fPlugin);
    if (QX_DrawGuideAnnotator* annotator = viewer->GetGuideAnnotator())
        annotator->SetGuide(pendingGuide);
    InvalidateAnnotation();
    viewer->RedrawView();
}

ASErr QX_3DGuideTool::MouseUp(AIToolMessage* message)
{
    const AIRealPoint p = message->cursor;
    if (!guideGroup) {
        // Only a guide of the tool's own is stored; a grabbed one was let go
        // when the drag began.
        return pendingOwnedByCarton ? 0 : StoreGuide(pendingGuide, p);
    }
    SelectGuideLineAt(p);
    return 0;
}

ASErr QX_3DGuideTool::Select(AIToolMessage*)
{
    carton = GetCarton();
    if (!carton) {
        TellLater(kBoxFilesOnlyMessage);
        return -1;
    }
    rememberedLayer = nullptr;
    if (ASErr error = sAILayer ? sAILayer->GetCurrentLayer(&rememberedLayer) : kSPSuiteNotFoundError) {
        rememberedLayer = nullptr;
        TellLater(kNoCurrentLayerMessage);
        return error;
    }
    HeldSuite<AIActionManagerSuite> actions(kAIActionManagerSuite, 1003);
    const AIActionManagerSuite* suite = actions.get();
    if (!suite || !suite->PlayActionEvent)
        return 0;
    AIActionParamValueRef parameters = nullptr;
    if (suite->AINewActionParamValue && suite->AINewActionParamValue(&parameters) != 0)
        parameters = nullptr;
    if (parameters && suite->AIActionSetBoolean)
        suite->AIActionSetBoolean(parameters, kShowKey, true);
    const ASErr result = suite->PlayActionEvent(kShowGuideAction, kDialogOff, parameters);
    if (parameters && suite->AIDeleteActionParamValue)
        suite->AIDeleteActionParamValue(parameters);
    return result;
}

ASErr QX_3DGuideTool::Deselect(AIToolMessage*)
{
    carton = nullptr;
    if (rememberedLayer) {
        if (sAILayer)
            sAILayer->SetCurrentLayer(rememberedLayer);
        rememberedLayer = nullptr;
    }
    if (palette && palette->IsVisible())
        palette->Show(false);
    QX_GuideGroupReader reader(layerLists);
    if (ASErr error = reader.Start())
        return error;
    if (!reader.HasLayer())
        return 0;
    if (sAILayer)
        sAILayer->DeselectArtOnLayer(reader.GetLayer());
    if (palette)
        palette->EnableControls(false);
    return 0;
}

ASErr QX_3DGuideTool::EditOptions(AIToolMessage*)
{
    if (palette)
        palette->Show(!palette->IsVisible());
    else
        palette = new QX_3DGuideDlg(this);
    return 0;
}

ASErr QX_3DGuideTool::TrackCursor(AIToolMessage*)
{
    JQADM_BindKitSuites();
    if (const ADMBasicSuite* basic = ADMKit_Basic())
        basic->SetPlatformCursor(fPlugin->GetPluginRef(), kArrowCursor);
    return 0;
}

// --- Making a guide --------------------------------------------------------------

void QX_3DGuideTool::ChooseDirection(const double H[2], const double V[2], bool horizontalFlag, double D[2])
{
    const double hy = std::fabs(H[1]), vy = std::fabs(V[1]);
    const bool clear = std::fabs(vy - hy) >= kAxisTieMargin;
    const double* chosen = horizontalFlag ? (clear && vy < hy ? V : H) : (clear && hy > vy ? H : V);
    D[0] = chosen[0];
    D[1] = chosen[1];
}

int QX_3DGuideTool::IntersectAxisLineWithBorder(D3_VertexList& list, D3_CartonFlap* panel, double c,
                                                bool compareV)
{
    int appended = 0;
    const int32_t edges = panel->GetBorderEdgeCount();
    for (int32_t i = 0; i < edges; ++i) {
        D3_Vertex *a = nullptr, *b = nullptr;
        if (!panel->GetBorderEdge(i, a, b) || !a || !b)
            continue;
        const double ca = compareV ? a->v : a->u;
        const double cb = compareV ? b->v : b->u;
        // An edge along the line has no one crossing; its neighbours give
        // its ends.
        if (std::fabs(cb - ca) < kParallel)
            continue;
        appended += AppendCrossing(list, *a, *b, (c - ca) / (cb - ca));
    }
    list.SortAlongLine();
    return appended;
}

int QX_3DGuideTool::IntersectLineWithBorder(D3_VertexList& list, D3_CartonFlap* panel, double p, double q,
                                            double s)
{
    int appended = 0;
    const int32_t edges = panel->GetBorderEdgeCount();
    for (int32_t i = 0; i < edges; ++i) {
        D3_Vertex *a = nullptr, *b = nullptr;
        if (!panel->GetBorderEdge(i, a, b) || !a || !b)
            continue;
        const double f = s * (b->u - a->u) - (b->v - a->v);
        const double e = s * (p - a->u) - (q - a->v);
        if (std::fabs(f) < kParallel) {
            // An edge on the line gives both its ends.
            if (std::fabs(e) < kOnLine) {
                appended += list.Append(*a) ? 1 : 0;
                appended += list.Append(*b) ? 1 : 0;
            }
            continue;
        }
        appended += AppendCrossing(list, *a, *b, e / f);
    }
    list.SortAlongLine();
    return appended;
}

D3_Guide* QX_3DGuideTool::MakeGuideAt(float x, float y)
{
    D3_Carton* model = GetCarton();
    if (!model)
        return nullptr;
    double u = 0, v = 0;
    if (cadDocument->ArtworkToCad(x, y, &u, &v) != 0)
        return nullptr;
    D3_Surface* surface = nullptr;
    model->FindTriangleAtTexCoord(u, v, surface);
    auto* panel = dynamic_cast<D3_CartonFlap*>(surface);
    if (!panel)
        return nullptr;
    const bool h = IsQuarterTurned() ? !horizontal : horizontal;

    D3_VertexList list(panel, kWorkingCapacity);
    double H[2] = {0, 0}, V[2] = {0, 0};
    const bool hasH = panel->GetFlatHorizontal(H[0], H[1]);
    const bool hasV = panel->GetFlatVertical(V[0], V[1]);
    if (!hasH || !hasV || (H[0] == 0 && H[1] == 0) || (V[0] == 0 && V[1] == 0)) {
        ShowImpossibleGuides();
        return nullptr;
    }
    double D[2];
    ChooseDirection(H, V, h, D);
    // A direction along a flat axis meets the border where u (or v) is the
    // point's own; the compared coordinate follows from the direction.
    if (std::fabs(D[0]) < kParallel)
        IntersectAxisLineWithBorder(list, panel, u, false);
    else if (std::fabs(D[1]) < kParallel)
        IntersectAxisLineWithBorder(list, panel, v, true);
    else
        IntersectLineWithBorder(list, panel, u, v, D[1] / D[0]);

    // Ends that coincide are no line: a zero-length line fixes no plane.
    const bool noLine =
        list.count < 1 || std::hypot(list.items[list.count - 1].u - list.items[0].u,
                                     list.items[list.count - 1].v - list.items[0].v) < kParallel;
    if (noLine) {
        ShowPlainMessage(kQX3DNoCrossingText);
        return nullptr;
    }
    const D3_Vertex& first = list.items[0];
    const D3_Vertex& last = list.items[list.count - 1];
    auto* guide = new D3_Guide(model, panel, first.position, last.position);
    if (!IsUsablePlane(guide)) {
        delete guide;
        return nullptr;
    }
    if (palette) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (cadDocument->CadToArtwork(first.u, first.v, &x0, &y0) == 0 &&
            cadDocument->CadToArtwork(last.u, last.v, &x1, &y1) == 0) {
            double dx = x1 - x0, dy = y1 - y0;
            if ((h && dx < 0) || (!h && dy < 0)) {
                dx = -dx;
                dy = -dy;
            }
            const double length = std::sqrt(dx * dx + dy * dy);
            if (length > 0)
                palette->SetGuide(float(dx / length), float(dy / length), x, y, h);
        }
    }
    return guide;
}

// --- Writing a guide ---------------------------------------------------------------

ASErr QX_3DGuideTool::StoreGuide(D3_Guide* guide, AIRealPoint point)
{
    if (!guide)
        return 0;
    // A plane that could not be read back is never written, not even as an
    // empty group.
    if (!IsUsablePlane(guide))
        return kSPBadParameterError;
    QX_GuideGroupReader reader(layerLists);
    if (ASErr error = reader.Start())
        return error;
    AILayerHandle layer = reader.GetLayer();
    AIArtHandle layerArt = nullptr;
    if (!layer) {
        if (ASErr error = sAILayer->InsertLayer(nullptr, kPlaceBelowAll, &layer))
            return error;
        if (ASErr error = sAIArt->GetFirstArtOfLayer(layer, &layerArt))
            return error;
        if (ASErr error = sAITag->SetTag(layerArt, kQPF_LayerTypeTag, "string", kQX_GuideLayerType))
            return error;
        QXW_AILayer titled(layer);
        if (ASErr error = titled.SetTitle(Translate(kQX3DGuideLayerTitle)))
            return error;
    }
    if (ASErr error = sAILayer->SetLayerEditable(layer, true))
        return error;
    if (!layerArt)
        if (ASErr error = sAIArt->GetFirstArtOfLayer(layer, &layerArt))
            return error;
    AIArtHandle group = nullptr;
    if (ASErr error = sAIArt->NewArt(kAIGroupArt, kPlaceInsideOnTop, layerArt, &group))
        return error;
    guideGroup = group;
    if (ASErr error = sAITag->SetTag(group, kQX_GuideGroupTag, "string", kQX_GuideGroupValue))
        return error;
    return WriteGuideGroup(guide, point);
}

ASErr QX_3DGuideTool::WriteGuideGroup(D3_Guide* guide, AIRealPoint point)
{
    if (!guideGroup || !guide)
        return 0;
    // A plane that cannot be read back is never written.
    if (!IsUsablePlane(guide))
        return kSPBadParameterError;
    AIArtHandle child = nullptr;
    if (sAIArt->GetArtFirstChild(guideGroup, &child) != 0)
        child = nullptr;
    while (child) {
        AIArtHandle next = nullptr;
        if (sAIArt->GetArtSibling(child, &next) != 0)
            next = nullptr;
        sAIArt->DisposeArt(child);
        child = next;
    }

    char text[256];
    FormatInCLocale(text, sizeof text, "%f, %f, %f", guide->normal.x, guide->normal.y, guide->normal.z);
    ASErr result = sAITag->SetTag(guideGroup, kQX_GuideNormalTag, "string", text);
    FormatInCLocale(text, sizeof text, "%f", guide->distance);
    result = sAITag->SetTag(guideGroup, kQX_GuideDistanceTag, "string", text);
    for (const D3_VertexList* section : guide->sections) {
        if (!section || section->count < 1)
            continue;
        const D3_Vertex* ends[2] = {&section->items[0], &section->items[section->count - 1]};
        AIPathSegment segments[2] = {};
        for (int i = 0; i < 2; ++i) {
            double x = 0, y = 0;
            cadDocument->CadToArtwork(ends[i]->u, ends[i]->v, &x, &y);
            segments[i].p = {float(x), float(y)};
            segments[i].in = segments[i].p;
            segments[i].out = segments[i].p;
            segments[i].corner = true;
        }
        AIArtHandle path = nullptr;
        if ((result = sAIArt->NewArt(kAIPathArt, kPlaceInsideOnTop, guideGroup, &path)) != 0)
            continue;
        if ((result = sAIPath->InsertPathSegments(path, -1, 2, segments)) != 0)
            continue;
        if ((result = sAIPath->SetPathClosed(path, false)) != 0)
            continue;
        result = sAIPath->SetPathGuide(path, true);
    }

    // The annotator lets go first: the guide changes hands below.
    auto* viewer = static_cast<QX_3DMvdPlugin*>(fPlugin);
    QX_DrawGuideAnnotator* annotator = viewer->GetGuideAnnotator();
    if (annotator)
        annotator->SetGuide(nullptr);
    if (guide == pendingGuide) {
        pendingGuide = nullptr;
        pendingOwnedByCarton = false;
        pendingCarton = nullptr;
    }
    if (D3_Carton* model = GetCarton())
        model->AddGuide(guide);
    else
        delete guide;

    SelectGuideLineAt(point);
    guideGroup = nullptr;
    InvalidateAnnotation();
    viewer->RedrawView();
    return result;
}

bool QX_3DGuideTool::ReadLineEnds(AIArtHandle path, AIRealPoint ends[2])
{
    int16_t count = 0;
    if (!IsPath(path) || sAIPath->GetPathSegmentCount(path, &count) != 0 || count < 2)
        return false;
    AIPathSegment segments[2] = {};
    if (sAIPath->GetPathSegments(path, 0, 2, segments) != 0)
        return false;
    ends[0] = {segments[0].p.h, segments[0].p.v};
    ends[1] = {segments[1].p.h, segments[1].p.v};
    return true;
}

bool QX_3DGuideTool::SelectGuideLineAt(AIRealPoint p)
{
    if (!guideGroup)
        return false;
    {
        QXW_ArtIterator selected(guideGroup);
        selected.SetAttributeMasks(kAIArtSelected, 0);
        AIArtHandle art = nullptr;
        while (selected.Next(&art))
            if (art != guideGroup)
                return true;
    }
    AIArtHandle child = nullptr;
    if (sAIArt->GetArtFirstChild(guideGroup, &child) != 0)
        return false;
    while (child) {
        AIRealPoint ends[2];
        if (ReadLineEnds(child, ends) && DistanceToSegment(p, ends[0], ends[1]) <= kQX3DGuidePickDistance) {
            QX_GuideGroupReader reader(layerLists);
            if (reader.Start() == 0 && reader.HasLayer())
                sAILayer->DeselectArtOnLayer(reader.GetLayer());
            sAIArt->SetArtUserAttr(child, kAIArtSelected, kAIArtSelected);
            return true;
        }
        if (sAIArt->GetArtSibling(child, &child) != 0)
            return false;
    }
    return false;
}

// --- Finding stored guides ---------------------------------------------------------

bool QX_3DGuideTool::FindSectionOfLine(D3_Carton* model, AIArtHandle group, const AIRealPoint ends[2],
                                       D3_CartonFlap* onPanel, bool create, D3_Guide** guide,
                                       D3_VertexList** section)
{
    D3_Vector normal;
    double distance = 0;
    if (!model || !QX_GuideGroupReader::ReadPlane(group, &normal, &distance))
        return false;
    D3_Guide* found = model->FindGuide(normal, distance, create);
    if (!found)
        return false;
    for (D3_VertexList* candidate : found->sections) {
        if (!candidate || candidate->count < 1)
            continue;
        if (onPanel && candidate->surface != static_cast<D3_Surface*>(onPanel))
            continue;
        const D3_Vertex& first = candidate->items[0];
        const D3_Vertex& last = candidate->items[candidate->count - 1];
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (cadDocument->CadToArtwork(first.u, first.v, &x0, &y0) != 0 ||
            cadDocument->CadToArtwork(last.u, last.v, &x1, &y1) != 0)
            continue;
        if (Near(ends[0], x0, y0) && Near(ends[1], x1, y1)) {
            if (guide)
                *guide = found;
            if (section)
                *section = candidate;
            return true;
        }
    }
    return false;
}

bool QX_3DGuideTool::SectionIsHorizontal(D3_VertexList* section)
{
    auto* panel = dynamic_cast<D3_CartonFlap*>(section->surface);
    bool more = panel && panel->IsMoreHorizontal(section->items[0].position,
                                                 section->items[section->count - 1].position);
    return IsQuarterTurned() ? !more : more;
}

bool QX_3DGuideTool::GrabGuideAt(AIRealPoint p, AIArtHandle* group, D3_Guide** guide)
{
    if (group)
        *group = nullptr;
    D3_Carton* model = GetCarton();
    if (!model)
        return false;
    double u = 0, v = 0;
    if (cadDocument->ArtworkToCad(p.h, p.v, &u, &v) != 0)
        return false;
    D3_Surface* surface = nullptr;
    model->FindTriangleAtTexCoord(u, v, surface);
    auto* panel = dynamic_cast<D3_CartonFlap*>(surface);
    if (!panel)
        return false;
    QX_GuideGroupReader reader(layerLists);
    if (reader.Start() != 0 || !reader.HasLayer())
        return false;
    AIArtHandle candidate = nullptr;
    while (reader.Next(&candidate)) {
        AIArtHandle line = nullptr;
        if (sAIArt->GetArtFirstChild(candidate, &line) != 0)
            continue;
        while (line) {
            AIRealPoint ends[2];
            D3_Guide* found = nullptr;
            D3_VertexList* section = nullptr;
            if (ReadLineEnds(line, ends) &&
                DistanceToSegment(p, ends[0], ends[1]) <= kQX3DGuidePickDistance &&
                FindSectionOfLine(model, candidate, ends, panel, true, &found, &section)) {
                if (group)
                    *group = candidate;
                if (guide)
                    *guide = found;
                horizontal = SectionIsHorizontal(section);
                return true;
            }
            if (sAIArt->GetArtSibling(line, &line) != 0)
                break;
        }
    }
    return false;
}

bool QX_3DGuideTool::GetSelectedGuideLine(AIArtHandle* path, float direction[2], float middle[2],
                                          bool* horizontalFlag, D3_CartonFlap** panel)
{
    QX_GuideGroupReader reader(layerLists);
    if (reader.Start() != 0 || !reader.HasLayer())
        return false;
    QXW_ArtIterator selected(reader.GetLayer());
    selected.SetAttributeMasks(kAIArtSelected, 0);
    AIArtHandle line = nullptr;
    AIArtHandle art = nullptr;
    while (!line && selected.Next(&art))
        if (IsPath(art))
            line = art;
    AIRealPoint ends[2];
    if (!line || !ReadLineEnds(line, ends))
        return false;
    const double x0 = ends[0].h, y0 = ends[0].v, x1 = ends[1].h, y1 = ends[1].v;
    double dx = x1 - x0, dy = y1 - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    // A line of no length has no direction and shows no guide.
    if (!(length > 0))
        return false;
    if (std::fabs(x0 - x1) < 0.001) {
        middle[0] = float(x0);
        middle[1] = float((y0 + y1) / 2);
    } else if (std::fabs(y0 - y1) < 0.001) {
        middle[0] = float((x0 + x1) / 2);
        middle[1] = float(y0);
    } else {
        middle[0] = float(x0 + (x1 - x0) / 2);
        middle[1] = float(y0 + (y1 - y0) / 2);
    }
    if (dx < 0) {
        dx = -dx;
        dy = -dy;
    }
    direction[0] = float(dx / length);
    direction[1] = float(dy / length);
    if (horizontalFlag)
        *horizontalFlag = horizontal;
    if (path)
        *path = line;
    if (panel)
        GetPanelOfGuideLine(line, panel);
    return true;
}

int QX_3DGuideTool::GetPanelOfGuideLine(AIArtHandle path, D3_CartonFlap** panel)
{
    if (panel)
        *panel = nullptr;
    AIArtHandle parent = nullptr;
    if (sAIArt->GetArtParent(path, &parent) != 0) {
        JQADM_MessageAlert(kQX3DNotAGuideGroupText);
        return 1;
    }
    AIRealPoint ends[2];
    D3_VertexList* section = nullptr;
    if (!parent || !QX_GuideGroupReader::IsGuideGroup(parent) || !ReadLineEnds(path, ends) ||
        !FindSectionOfLine(GetCarton(), parent, ends, nullptr, false, nullptr, &section))
        return 1;
    if (panel)
        *panel = dynamic_cast<D3_CartonFlap*>(section->surface);
    return 0;
}

void QX_3DGuideTool::DrawPendingGuide()
{
    if (pendingGuide && !pendingOwnedByCarton)
        pendingGuide->Draw();
}

ASErr QX_3DGuideTool::InvalidateAnnotation()
{
    return QX_InvalidateWholeView(layerLists);
}

// --- The palette's Move and Copy ---------------------------------------------------

void QX_3DGuideTool::MoveOrCopyGuide(float value, bool copy, bool flag, float c1, float c2, const float U[2],
                                     const float V[2])
{
    AIRealPoint P;
    if (flag)
        P = {c1 * U[0] + value * V[0], c1 * U[1] + value * V[1]};
    else
        P = {value * U[0] + c2 * V[0], value * U[1] + c2 * V[1]};
    // A group left from an earlier press must not receive the new lines.
    guideGroup = nullptr;
    D3_Carton* model = GetCarton();
    if (!model)
        return;

    // The new guide runs along the selected one's panel axis, whatever an
    // earlier press left in the tool's flag.
    AIArtHandle line = nullptr;
    float direction[2], middle[2];
    bool shownFlag = horizontal;
    D3_CartonFlap* panel = nullptr;
    const bool selectedLine = GetSelectedGuideLine(&line, direction, middle, &shownFlag, &panel);
    if (selectedLine && panel) {
        AIArtHandle parent = nullptr;
        AIRealPoint ends[2];
        D3_VertexList* section = nullptr;
        if (sAIArt->GetArtParent(line, &parent) == 0 && parent && ReadLineEnds(line, ends) &&
            FindSectionOfLine(model, parent, ends, panel, false, nullptr, &section))
            horizontal = SectionIsHorizontal(section);
    }

    if (copy) {
        ForgetPendingGuide();
    } else {
        if (!selectedLine || !panel) {
            JQADM_MessageAlert(kQX3DNoGuideSelectedText);
            return;
        }
        AIArtHandle parent = nullptr;
        if (sAIArt->GetArtParent(line, &parent) != 0) {
            JQADM_MessageAlert(kQX3DNotAGuideGroupText);
            return;
        }
        if (parent && QX_GuideGroupReader::IsGuideGroup(parent)) {
            ForgetPendingGuide();
            guideGroup = parent;
            D3_Vector normal;
            double distance = 0;
            if (QX_GuideGroupReader::ReadPlane(parent, &normal, &distance))
                model->RemoveGuideAt(normal, distance);
        }
    }

    ForgetPendingGuide();
    pendingGuide = MakeGuideAt(P.h, P.v);
    pendingCarton = pendingGuide ? model : nullptr;
    if (pendingGuide) {
        if (guideGroup)
            WriteGuideGroup(pendingGuide, P);
        else
            StoreGuide(pendingGuide, P);
    } else if (guideGroup) {
        sAIArt->DisposeArt(guideGroup);
        guideGroup = nullptr;
    }
}
