// The carton view; see JQADM_3DCartonViewer.h.
#include "plugins/viewer3d/ui/JQADM_3DCartonViewer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "carton3d/D3X_Solid.h"
#include "carton3d/D3_Triangle.h"
#include "framework/dialogs/QX_CadDocumentRotation.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "platform/admkit/admkit.h"
#include "plugins/viewer3d/ui/ViewerContext.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"
#include "plugins/viewer3d/ui/QX_DrawPanelAnnotator.h"

namespace {

// Host cursors shown while the document window is turned and zoomed.
constexpr int32_t kWaitCursor = -3;
constexpr int32_t kArrowCursor = -4;
// Points added to a fitted rectangle's width and to its height.
constexpr double kFitMargin = 50;

void ShowHostCursor(int32_t cursor)
{
    if (const ADMBasicSuite* basic = ADMKit_Basic())
        basic->SetPlatformCursor(JQADM_Dialog::GetPluginRef(), cursor);
}

// The host's own guide colour: three real preferences of the host's own
// section. Left as it is (green) unless all three are stored as numbers.
void HostGuideColour(float* red, float* green, float* blue)
{
    if (!sAIPreference)
        return;
    double values[3] = {std::nan(""), std::nan(""), std::nan("")};
    const char* const keys[3] = {"Guide/Color/blue", "Guide/Color/green", "Guide/Color/red"};
    for (int i = 0; i < 3; ++i)
        if (sAIPreference->GetRealPreference(nullptr, keys[i], &values[i]) != 0 || !std::isfinite(values[i]))
            return;
    *blue = float(values[0]);
    *green = float(values[1]);
    *red = float(values[2]);
}

}  // namespace

JQADM_3DCartonViewer::JQADM_3DCartonViewer(QX_ActionDlg* owner, ViewerContext* viewerPlugin)
    : JQADM_3DCartonViewer(owner, owner, viewerPlugin)
{}

JQADM_3DCartonViewer::JQADM_3DCartonViewer(JQADM_Dialog* dialog, QX_ActionDlg* owner,
                                           ViewerContext* viewerPlugin)
    : JQADM_3DSolidViewer(dialog), palette(owner), rubberBandActive(false), bandLeft(0), bandRight(0),
      bandTop(0), bandBottom(0), panelRotation(-1), plugin(viewerPlugin)
{}

JQADM_3DCartonViewer::~JQADM_3DCartonViewer() = default;

D3X_Solid* JQADM_3DCartonViewer::GetModel() const
{
    return dynamic_cast<D3X_Solid*>(solid);
}

void JQADM_3DCartonViewer::ReRender()
{
    needsRender = true;
    if (const ADMItemSuite* items = ADMKit_Item())
        if (fItem)
            items->Invalidate(fItem);
}

void JQADM_3DCartonViewer::SetSolid(D3_Solid* newSolid)
{
    JQADM_3DSolidViewer::SetSolid(newSolid);
    if (!solid)
        return;
    options.flatShading = solid->flatShading;
    if (solid->reflectionMap) {
        options.useReflectionMap = true;
        options.diffuseLevel = 0;
        options.drawBackFaces = false;
        options.overlapMode = 2;
    } else {
        options.useReflectionMap = false;
        options.diffuseLevel = 0.3;
        options.drawBackFaces = true;
        options.overlapMode = 0;
    }
    // The mirror below the model needs a unit normal; the offset is taken
    // along the same vector so that the floor touches the lowest vertex.
    D3_Vector up = solid->upVector;
    const double length = std::sqrt(D3_Dot(up, up));
    if (length != 0)
        up = (1 / length) * up;
    double lowest = 0, highest = 0;
    solid->vertices.GetExtent(up, lowest, highest);
    options.floorReflection = 0.25;
    options.floorNormal = up;
    options.floorOffset = lowest;
}

float JQADM_3DCartonViewer::GetOutlineWidth() const
{
    const ADMRect bounds = GetBoundsRect();
    const int32_t w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    return std::max(1.0f, float(std::min(w, h)) / 300.0f);
}

void JQADM_3DCartonViewer::DrawScene()
{
    glPolygonOffset(1, 0);
    glEnable(GL_POLYGON_OFFSET_FILL);
    const float lineWidth = GetOutlineWidth();
    JQADM_3DSolidViewer::DrawScene();
    D3X_Solid* model = GetModel();
    if (!model)
        return;

    if (model->selectedFlap) {
        glEnable(GL_LINE_SMOOTH);
        glLineWidth(lineWidth);
        glColor3f(1, 0, 0);
        // Seen through whatever lies in front of it: the user must find
        // the panel picked behind the front face.
        const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
        glDisable(GL_DEPTH_TEST);
        model->selectedFlap->DrawOutline();
        if (depthTest)
            glEnable(GL_DEPTH_TEST);
        glDisable(GL_LINE_SMOOTH);
    }

    glLineWidth(1);
    float red = 0, green = 1, blue = 0;
    HostGuideColour(&red, &green, &blue);
    glColor3f(red, green, blue);
    if (plugin)
        plugin->DrawDocumentGuides();
}

void JQADM_3DCartonViewer::Draw(ADMDrawerRef drawer)
{
    JQADM_3DSolidViewer::Draw(drawer);
    if (!rubberBandActive)
        return;
    const ADMDrawerSuite* drawing = ADMKit_Drawer();
    if (!drawing)
        return;
    drawing->SetADMColor(drawer, kADMRedColor);
    const ADMRect band = {int16_t(bandTop), int16_t(bandLeft), int16_t(bandBottom), int16_t(bandRight)};
    const ADMRect outer = {int16_t(bandTop - 1), int16_t(bandLeft - 1), int16_t(bandBottom + 1),
                           int16_t(bandRight + 1)};
    drawing->FrameRect(drawer, &band);
    drawing->FrameRect(drawer, &outer);
}

void JQADM_3DCartonViewer::SetBand(int32_t x0, int32_t y0, int32_t x, int32_t y)
{
    bandLeft = std::min(x0, x);
    bandRight = std::max(x0, x) + 1;
    bandTop = std::min(y0, y);
    bandBottom = std::max(y0, y) + 1;
}

void JQADM_3DCartonViewer::BeginDrag(int32_t x0, int32_t y0, int32_t x, int32_t y, bool command, bool shift)
{
    if (command) {
        rubberBandActive = true;
        SetBand(x0, y0, x, y);
        if (const ADMItemSuite* items = ADMKit_Item())
            if (fItem)
                items->Invalidate(fItem);
        return;
    }
    rubberBandActive = false;
    JQADM_3DSolidViewer::BeginDrag(x0, y0, x, y, false, shift);
}

void JQADM_3DCartonViewer::Drag(int32_t x0, int32_t y0, int32_t x, int32_t y)
{
    if (!rubberBandActive) {
        JQADM_3DSolidViewer::Drag(x0, y0, x, y);
        return;
    }
    SetBand(x0, y0, x, y);
    if (const ADMItemSuite* items = ADMKit_Item())
        if (fItem)
            items->Invalidate(fItem);
}

void JQADM_3DCartonViewer::EndDrag(int32_t x0, int32_t y0, int32_t x, int32_t y)
{
    if (rubberBandActive) {
        SetBand(x0, y0, x, y);
        FitRubberBand();
        if (const ADMItemSuite* items = ADMKit_Item())
            if (fItem)
                items->Invalidate(fItem);
    } else {
        JQADM_3DSolidViewer::EndDrag(x0, y0, x, y);
    }
    rubberBandActive = false;
}

void JQADM_3DCartonViewer::OnDoubleClick(int32_t x, int32_t y)
{
    FitPanel(x, y);
}

void JQADM_3DCartonViewer::OnClick(int32_t x, int32_t y, bool option, bool)
{
    D3X_Solid* model = GetModel();
    if (model) {
        D3_Vector eye, direction;
        camera.GetPixelRay(x, y, eye, direction, true);
        const std::vector<D3_FlapHit> hits = model->PickFlaps(eye, direction);
        QX_DrawPanelAnnotator* annotator = plugin ? plugin->GetPanelAnnotator() : nullptr;
        const bool faceOutlines = palette && palette->IsShowingFaceOutlines();
        if (hits.empty()) {
            model->selectedFlap = nullptr;
            if (annotator)
                annotator->SetPanel(nullptr, nullptr, faceOutlines);
            if (palette)
                palette->UpdateState();
        } else {
            D3_Flap* candidate = hits.front().flap;
            D3_Flap* selected = model->selectedFlap;
            const auto at = std::find_if(hits.begin(), hits.end(),
                                         [selected](const D3_FlapHit& hit) { return hit.flap == selected; });
            if (selected && at != hits.end()) {
                candidate = nullptr;
                if (option) {
                    // The next different panel behind the selected one,
                    // wrapping round to the nearest.
                    candidate = selected;
                    const size_t from = size_t(at - hits.begin());
                    for (size_t step = 1; step < hits.size(); ++step) {
                        D3_Flap* next = hits[(from + step) % hits.size()].flap;
                        if (next != selected) {
                            candidate = next;
                            break;
                        }
                    }
                }
            }
            if (candidate) {
                if (annotator)
                    annotator->SetPanel(model, candidate, faceOutlines);
                model->selectedFlap = candidate;
                if (palette)
                    palette->UpdateState();
                panelRotation = ComputePanelRotation(x, y);
                needsRender = true;
            }
        }
    }
    ReRender();
}

int32_t JQADM_3DCartonViewer::ComputePanelRotation(double x, double y)
{
    if (!solid)
        return -1;
    // The artwork direction that points up the view: the flat point under
    // the pixel and under a point a hundredth of a pixel above it.
    double artX[2] = {0, 0}, artY[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        D3_Vector eye, direction;
        camera.GetPixelRay(x, i == 0 ? y : y - 0.01, eye, direction, true);
        D3_Surface* surface = nullptr;
        D3_Triangle* triangle = nullptr;
        const double distance = solid->RayIntersect(eye, direction, surface, triangle);
        if (!(distance > 0) || !triangle)
            return -1;
        double u = 0, v = 0;
        if (triangle->GetTexCoordAt(eye + distance * direction, u, v) != 0)
            return -1;
        if (cadDocument.CadToArtwork(u, v, &artX[i], &artY[i]) != 0)
            return -1;
    }
    const double differences[4] = {artY[1] - artY[0], artX[0] - artX[1], artY[0] - artY[1],
                                   artX[1] - artX[0]};
    int32_t largest = 0;
    for (int32_t i = 1; i < 4; ++i)
        if (differences[i] > differences[largest])
            largest = i;
    int32_t angle = 0;
    cadDocument.GetAngle(&angle);
    int32_t n = largest * 90 - angle;
    while (n < 1)
        n += 360;
    while (n > 360)
        n -= 360;
    return 360 - n;
}

void JQADM_3DCartonViewer::FitRect(double x1, double y1, double x2, double y2, int32_t rotation)
{
    int32_t angle = 0;
    if (cadDocument.GetAngle(&angle) != 0)
        return;
    if (angle != rotation) {
        int32_t turn = rotation - angle;
        if (turn <= -1)
            turn += 360;
        // The preview rotation is the turn since placement, which turning
        // back before a save undoes: it grows by this turn, whatever the
        // design angle was at placement.
        int32_t preview = 0;
        if (QX_CadDocumentRotation::GetPreviewRotate(&preview) != 0)
            preview = 0;
        QX_CadDocumentRotation::RotateDocument(turn, (preview + turn) % 360);
        if (palette)
            palette->UpdateState();
    }

    double ax1 = 0, ay1 = 0, ax2 = 0, ay2 = 0;
    if (cadDocument.CadToArtwork(x1, y1, &ax1, &ay1) != 0 ||
        cadDocument.CadToArtwork(x2, y2, &ax2, &ay2) != 0)
        return;
    if (ax1 > ax2)
        std::swap(ax1, ax2);
    if (ay1 > ay2)
        std::swap(ay1, ay2);

    AIDocumentViewHandle view = nullptr;
    if (!sAIDocumentView || sAIDocumentView->GetNthDocumentView(0, &view) != 0 || !view)
        return;
    const AIRealPoint centre = {(ax1 + ax2) / 2, (ay1 + ay2) / 2};
    sAIDocumentView->SetDocumentViewCenter(view, &centre);
    AIRealRect bounds{};
    double zoom = 1;
    if (sAIDocumentView->GetDocumentViewBounds(view, &bounds) != 0 ||
        sAIDocumentView->GetDocumentViewZoom(view, &zoom) != 0)
        return;
    const double viewWidth = std::fabs(double(bounds.right) - bounds.left);
    const double viewHeight = std::fabs(double(bounds.top) - bounds.bottom);
    const double factor =
        std::min(viewWidth / (ax2 - ax1 + kFitMargin), viewHeight / (ay2 - ay1 + kFitMargin));
    sAIDocumentView->SetDocumentViewZoom(view, zoom * factor);
}

void JQADM_3DCartonViewer::FitPanel(int32_t x, int32_t y)
{
    const int32_t rotation = x == -1 && y == -1 ? panelRotation : ComputePanelRotation(x, y);
    D3X_Solid* model = GetModel();
    if (rotation < 0 || !model || !model->selectedFlap)
        return;
    const D3_Rect2D bounds = palette && palette->IsShowingFaceOutlines()
                                 ? model->GetCoplanarBounds2D(model->selectedFlap)
                                 : model->selectedFlap->Get2DBounds();
    ShowHostCursor(kWaitCursor);
    FitRect(bounds.xmin, bounds.ymin, bounds.xmax, bounds.ymax, rotation);
    ShowHostCursor(kArrowCursor);
}

void JQADM_3DCartonViewer::FitRubberBand()
{
    if (!solid)
        return;
    const double w = bandRight - bandLeft, h = bandBottom - bandTop;
    const double corners[4][2] = {{bandLeft + 0.45 * w, bandBottom - 0.45 * h},
                                  {bandLeft + 0.45 * w, bandTop + 0.45 * h},
                                  {bandRight - 0.45 * w, bandTop + 0.45 * h},
                                  {bandRight - 0.45 * w, bandBottom - 0.45 * h}};
    double umin = 0, umax = 0, vmin = 0, vmax = 0;
    for (int i = 0; i < 4; ++i) {
        D3_Vector eye, direction;
        camera.GetPixelRay(corners[i][0], corners[i][1], eye, direction, true);
        D3_Surface* surface = nullptr;
        D3_Triangle* triangle = nullptr;
        const double distance = solid->RayIntersect(eye, direction, surface, triangle);
        if (!(distance > 0) || !triangle)
            return;
        double u = 0, v = 0;
        if (triangle->GetTexCoordAt(eye + distance * direction, u, v) != 0)
            return;
        if (i == 0) {
            umin = umax = u;
            vmin = vmax = v;
        } else {
            umin = std::min(umin, u);
            umax = std::max(umax, u);
            vmin = std::min(vmin, v);
            vmax = std::max(vmax, v);
        }
    }
    const int32_t rotation = ComputePanelRotation((bandLeft + bandRight) / 2, (bandTop + bandBottom) / 2);
    if (rotation < 0)
        return;
    const double du = umax - umin, dv = vmax - vmin;
    FitRect(umin - 3 * du, vmin - 3 * dv, umax + 3 * du, vmax + 3 * dv, rotation);
}
