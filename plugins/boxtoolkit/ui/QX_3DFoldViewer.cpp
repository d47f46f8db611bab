// The 3D fold view; see QX_3DFoldViewer.h.
#include "plugins/boxtoolkit/ui/QX_3DFoldViewer.h"

#include "carton3d/D3_Carton.h"
#include "carton3d/D3_Solid.h"
#include "framework/dialogs/JQADM_Dialog.h"
#include "plugins/boxtoolkit/ui/QX_FoldAnglesPage.h"
#include "plugins/boxtoolkit/geometry/PathPieces.h"
#include "plugins/shared/DistanceToSegment.h"
#include "platform/hostapi/admdrawer.h"
#include "platform/hostapi/admitem.h"
#include "platform/hostapi/admtracker.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// A fold whose hinge passes further from the click than this is not hit.
constexpr double kPickDistance = 10;
// The 2D zoom factor runs from 1, the fitted view, up to this. Each step multiplies or divides it
// by kZoomStep2D: 1, 1.5, 2.25, 3.375.
constexpr double kMaxZoom2D = 1500;
constexpr double kZoomStep2D = 1.5;

// Engine angles handed to the fold interface lie in [0, 360): a negative
// angle is wrapped in one step (a file may hold -1e30, which adding 360
// would never bring up), a non-finite one counts as flat.
float WrapEngineAngle(float angle)
{
    if (!std::isfinite(angle))
        return 180;
    if (angle < 0) {
        // -450 leaves -90 here and becomes 270 below; -360 leaves zero and needs no further turn.
        angle = std::fmod(angle, 360.0f);
        if (angle < 0)
            angle += 360;
    }
    return angle;
}

}  // namespace

QX_3DFoldViewer::QX_3DFoldViewer(JQADM_Dialog* dialog, FoldSession* foldSession,
                                 QX_FoldAnglesPage* anglesPage)
    : JQADM_3DSolidViewer(dialog), session(foldSession), page(anglesPage)
{
    // Faces without artwork show the board's brown.
    const float board[4] = {0.66f, 0.42f, 0.25f, 1.0f};
    std::copy(board, board + 4, options.backColour);
    caption[0] = 0;
}

// The interpolated camera belongs to the viewer. The session and the page are only borrowed and
// are not deleted here.
QX_3DFoldViewer::~QX_3DFoldViewer()
{
    delete interpolatedCamera;
}

bool QX_3DFoldViewer::InMode2D() const
{
    return page && page->mode2D;
}

bool QX_3DFoldViewer::Animating() const
{
    return page && page->animating;
}

void QX_3DFoldViewer::SetCursor(int32_t cursor)
{
    if (const ADMItemSuite* items = ADMKit_Item())
        if (fItem)
            items->SetCursorID(fItem, cursor);
}

// The centre is taken after the base class has the new solid. Apply2DView adds the pan to this
// fixed centre, so repeated calls do not pile the pan up. A null solid leaves the old centre in
// place.
void QX_3DFoldViewer::SetSolid(D3_Solid* newSolid)
{
    JQADM_3DSolidViewer::SetSolid(newSolid);
    if (newSolid)
        viewCentre = camera.target;
}

void QX_3DFoldViewer::HighlightBasePanel(int32_t panel)
{
    options.highlightId = panel;
    const float colour[4] = {0.81f, 0.25f, 0.44f, 1.0f};
    std::copy(colour, colour + 4, options.highlightColour);
}

// Lays a reflecting floor under a carton, through its lowest vertex as measured along the up
// vector. LevelUpVector runs before that vector is read. For no solid, or one that is not a
// carton, the options stay as they were.
void QX_3DFoldViewer::PlaceFloor()
{
    D3_Carton* carton = dynamic_cast<D3_Carton*>(solid);
    if (!carton)
        return;
    double tilt = 0;
    carton->LevelUpVector(tilt);
    double lowest = 0, highest = 0;
    carton->vertices.GetExtent(carton->upVector, lowest, highest);
    options.floorReflection = 0.25;
    options.floorNormal = carton->upVector;
    options.floorOffset = lowest;
}

void QX_3DFoldViewer::ApplyZoom()
{
    if (solid) {
        if (InMode2D()) {
            Apply2DView();
        } else {
            // The 3D level counts tenths of the fit distance: level 10 shows the whole solid,
            // level 5 brings the camera to half that distance.
            camera.distance = camera.GetFitDistance() * zoomLevel3D / 10;
            needsRender = true;
        }
    }
    if (const ADMItemSuite* items = ADMKit_Item())
        if (fItem)
            items->Invalidate(fItem);
}

void QX_3DFoldViewer::FitInView()
{
    panOffset[0] = panOffset[1] = 0;
    zoomFactor2D = 1;
    zoomLevel3D = 10;
    Apply2DView();
}

// Keeps the near plane from passing the 2D target. It compares against camera.distance, so callers
// set that first. With a fit distance of 1000 and a near plane of 50, a zoom of 30 puts the camera
// at 33.3, which is too close; the zoom becomes 1000 / 50 - 5 = 15 and the distance 66.7. The
// reduced zoom is kept in maxZoomFactor2D, which Track reads to choose the limit cursor.
void QX_3DFoldViewer::LimitByNearPlane()
{
    double nearPlane = 0, farPlane = 0;
    camera.GetNearFar(nearPlane, farPlane);
    if (nearPlane > camera.distance && zoomFactor2D > 1) {
        const double fit = camera.GetFitDistance();
        zoomFactor2D = std::max(1.0, fit / nearPlane - 5);
        camera.distance = fit / zoomFactor2D;
        maxZoomFactor2D = zoomFactor2D;
        SetCursor(kQX_CursorZoomLimit);
    }
}

// The two modes count in opposite directions: in 2D a larger zoomFactor2D is closer, in 3D a
// smaller zoomLevel3D is. Without a solid the 3D branch runs even in 2D mode.
void QX_3DFoldViewer::ZoomIn()
{
    if (InMode2D() && solid) {
        zoomFactor2D = std::min(kMaxZoom2D, zoomFactor2D * kZoomStep2D);
        camera.distance = camera.GetFitDistance() / zoomFactor2D;
        LimitByNearPlane();
    } else {
        zoomLevel3D = std::max(0.0, zoomLevel3D - 1);
        camera.distance = camera.GetFitDistance() * zoomLevel3D / 10;
    }
    needsRender = true;
    if (const ADMItemSuite* items = ADMKit_Item())
        if (fItem)
            items->Invalidate(fItem);
}

void QX_3DFoldViewer::ZoomOut()
{
    if (InMode2D() && solid) {
        zoomFactor2D = std::max(1.0, zoomFactor2D / kZoomStep2D);
        camera.distance = camera.GetFitDistance() / zoomFactor2D;
    } else {
        // Level 10 is the fit distance, so zooming out in 3D ends at the fitted view, as the
        // factor of 1 does in 2D.
        zoomLevel3D = std::min(10.0, zoomLevel3D + 1);
        camera.distance = camera.GetFitDistance() * zoomLevel3D / 10;
    }
    needsRender = true;
    if (const ADMItemSuite* items = ADMKit_Item())
        if (fItem)
            items->Invalidate(fItem);
}

// Gives every selected fold the same angle, in the session only; the solid is not rebuilt here,
// which OnClick leaves to the page. The loop stops at the first fold that fails, and the folds
// before it keep the new angle.
bool QX_3DFoldViewer::SetSelectedAngle(float engineAngle)
{
    if (selection.empty())
        return false;
    const float angle = WrapEngineAngle(engineAngle);
    for (int32_t fold : selection) {
        FoldLineInfo line{};
        if (!foldGetFoldLine(session, fold, &line) || !foldSetAngleOfLine(session, &line, angle))
            return false;
    }
    return true;
}

// The first selected fold speaks for the whole selection, even when the others have different
// angles.
bool QX_3DFoldViewer::GetSelectedAngle(float& engineAngle)
{
    if (selection.empty())
        return false;
    FoldLineInfo line{};
    return foldGetFoldLine(session, selection.front(), &line) &&
           foldGetAngleOfLine(session, &line, &engineAngle);
}

bool QX_3DFoldViewer::GetFirstSelected(int32_t& fold) const
{
    if (selection.empty())
        return false;
    fold = selection.front();
    return true;
}

// To be called after each change to the selection: it redraws the view, where the selected hinges
// are marked, and lets the page bring its angle controls up to date. ToggleSelection does not call
// it, so that a loop over many folds can report once at the end.
void QX_3DFoldViewer::SelectionChanged()
{
    needsRender = true;
    if (const ADMItemSuite* items = ADMKit_Item())
        if (fItem)
            items->Invalidate(fItem);
    if (page)
        page->UpdateAngleControls();
}

void QX_3DFoldViewer::SelectAll()
{
    selection.clear();
    // Folds are numbered from 1, which leaves 0 free to mean "no fold" in FoldLineAt and
    // ToggleSelection.
    for (int32_t n = 1, count = foldFoldCount(session); n <= count; ++n)
        selection.push_back(n);
    SelectionChanged();
}

// With `toggle` a fold already selected is removed. Without it the fold is appended with no check
// for duplicates, so callers clear the selection first.
void QX_3DFoldViewer::ToggleSelection(int32_t fold, bool toggle)
{
    if (fold == 0)
        return;
    if (toggle) {
        auto at = std::find(selection.begin(), selection.end(), fold);
        if (at != selection.end()) {
            selection.erase(at);
            return;
        }
    }
    selection.push_back(fold);
}

// Projects both ends of a hinge to pixels. When it answers false, `a` and `b` may be unset or only
// partly set and must not be read.
bool QX_3DFoldViewer::GetFoldLineOnScreen(int32_t fold, double a[2], double b[2])
{
    FoldLineInfo line{};
    float start[3] = {0, 0, 0}, end[3] = {0, 0, 0};
    if (!foldGetFoldLine(session, fold, &line) || !foldGetFoldLineEnds(session, &line, 1, start, end))
        return false;
    return camera.ProjectToPixel(D3_Vector(start[0], start[1], start[2]), a[0], a[1]) &&
           camera.ProjectToPixel(D3_Vector(end[0], end[1], end[2]), b[0], b[1]);
}

int32_t QX_3DFoldViewer::FoldLineAt(int32_t x, int32_t y)
{
    int32_t nearest = 0;
    double nearestDistance = 0;
    const AIRealPoint p = {double(x), double(y)};
    for (int32_t n = 1, count = foldFoldCount(session); n <= count; ++n) {
        double a[2], b[2];
        if (!GetFoldLineOnScreen(n, a, b))
            continue;
        const double distance = DistanceToSegment(p, AIRealPoint{a[0], a[1]}, AIRealPoint{b[0], b[1]});
        // Strictly smaller: the earlier fold keeps a tie.
        if (nearest == 0 || distance < nearestDistance) {
            nearest = n;
            nearestDistance = distance;
        }
    }
    // The limit is exclusive: a hinge 9.9 pixels away is hit, one exactly 10 away is not.
    return nearest != 0 && nearestDistance < kPickDistance ? nearest : 0;
}

void QX_3DFoldViewer::OnClick(int32_t x, int32_t y, bool option, bool shift)
{
    if (Animating())
        return;
    // An option click copies an angle: the clicked fold's angle is given to all selected folds,
    // and the selection itself stays. With nothing selected SetSelectedAngle answers false, so
    // neither the solid nor the controls are touched.
    if (option) {
        const int32_t fold = FoldLineAt(x, y);
        if (fold == 0)
            return;
        FoldLineInfo line{};
        float angle = 0;
        if (!foldGetFoldLine(session, fold, &line) || !foldGetAngleOfLine(session, &line, &angle))
            return;
        if (SetSelectedAngle(angle) && page) {
            page->RebuildSolid();
            page->SetAngleControls(angle);
        }
        return;
    }
    if (!selectMode)
        return;
    // A plain click on empty space clears the selection, because FoldLineAt then gives 0, which
    // ToggleSelection ignores. With shift the same click changes nothing.
    if (!shift)
        selection.clear();
    ToggleSelection(FoldLineAt(x, y), shift);
    SelectionChanged();
}

void QX_3DFoldViewer::BeginDrag(int32_t x0, int32_t y0, int32_t x, int32_t y, bool command, bool shift)
{
    if (Animating())
        return;
    if (!InMode2D()) {
        JQADM_3DSolidViewer::BeginDrag(x0, y0, x, y, command, shift);
        return;
    }
    // The modifiers are kept as they were when the drag began; SelectInRectangle goes by this
    // shift state even if the key is let go before the release.
    dragCommand = command;
    dragShift = shift;
    Drag(x0, y0, x, y);
}

void QX_3DFoldViewer::Drag(int32_t x0, int32_t y0, int32_t x, int32_t y)
{
    if (Animating())
        return;
    if (!InMode2D()) {
        JQADM_3DSolidViewer::Drag(x0, y0, x, y);
        return;
    }
    // Ordered so that a drag in any direction gives a proper band, with right and bottom one past
    // the last pixel: from x 50 back to 20 stores 20 and 51.
    rubberBand[0] = std::min(x0, x);
    rubberBand[1] = std::max(x0, x) + 1;
    rubberBand[2] = std::min(y0, y);
    rubberBand[3] = std::max(y0, y) + 1;
    if (const ADMItemSuite* items = ADMKit_Item())
        if (fItem)
            items->Invalidate(fItem);
}

void QX_3DFoldViewer::EndDrag(int32_t x0, int32_t y0, int32_t x, int32_t y)
{
    if (Animating())
        return;
    if (!InMode2D()) {
        JQADM_3DSolidViewer::EndDrag(x0, y0, x, y);
        return;
    }
    // Takes the release point into the band before the folds are tested against it.
    Drag(x0, y0, x, y);
    if (selectMode)
        SelectInRectangle();
}

// Selects the folds whose hinge lies inside the band or crosses one of its edges. Without shift
// the hits replace the selection; with shift each hit is toggled, so folds already selected drop
// out.
void QX_3DFoldViewer::SelectInRectangle()
{
    if (!dragShift)
        selection.clear();
    // The band's edges, inclusive: right and bottom are kept one past.
    const double left = rubberBand[0], right = rubberBand[1] - 1;
    const double top = rubberBand[2], bottom = rubberBand[3] - 1;
    const Point2 corners[4] = {{float(left), float(top)},
                               {float(right), float(top)},
                               {float(right), float(bottom)},
                               {float(left), float(bottom)}};
    auto inside = [&](const double p[2]) {
        return p[0] >= left && p[0] <= right && p[1] >= top && p[1] <= bottom;
    };
    for (int32_t n = 1, count = foldFoldCount(session); n <= count; ++n) {
        double a[2], b[2];
        if (!GetFoldLineOnScreen(n, a, b))
            continue;
        bool hit = inside(a) && inside(b);
        const Point2 hinge[2] = {{float(a[0]), float(a[1])}, {float(b[0]), float(b[1])}};
        // A hinge may run right through the band with both ends outside, so each of the four sides
        // is tested until one is crossed. The modulo closes the rectangle from the last corner to
        // the first.
        for (int edge = 0; edge < 4 && !hit; ++edge) {
            const Point2 side[2] = {corners[edge], corners[(edge + 1) % 4]};
            double paramsA[4], paramsB[4];
            Point2 points[4];
            hit = IntersectLineSegments(hinge, side, paramsA, paramsB, points) >= 1;
        }
        if (hit)
            ToggleSelection(n, dragShift);
    }
    SelectionChanged();
}

// Finds the point under a pixel on the plane that goes through the camera's target and faces the
// camera. With the eye 100 in front of the target and a ray straight at it, `along` is -1 and the
// dot product below is -100, so k is 100 and the result is the target.
D3_Vector QX_3DFoldViewer::PixelToPlane(double x, double y) const
{
    D3_Vector eye, direction, right, up, back;
    camera.GetPixelRay(x, y, eye, direction, false);
    camera.GetFrame(eye, right, up, back);
    // The ray eye + k direction meets the plane back . (p - target) = 0.
    const double along = D3_Dot(direction, back);
    // A ray parallel to the plane never meets it; the target stands in and the division by zero is
    // avoided.
    if (along == 0)
        return camera.target;
    const double k = D3_Dot(camera.target - eye, back) / along;
    return eye + k * direction;
}

double QX_3DFoldViewer::PixelWorldSize() const
{
    // Measured upward: pixels count downward, the design's y upward, and
    // the pan and zoom arithmetic is written for a world size that grows
    // the way the design's axes run (measured downward, panning would move
    // the design against the mouse and a zoom click away from the point).
    return (PixelToPlane(0, 0).y - PixelToPlane(0, 100).y) / 100;
}

// Turns a finished click or band into pan and zoom values. It leaves the camera alone: Track calls
// Apply2DView afterwards. It does nothing while a drag is marked as running, so Track clears that
// flag first.
void QX_3DFoldViewer::ZoomClick()
{
    if (dragInProgress || !(zoomInMode || zoomOutMode))
        return;
    const ADMRect bounds = GetBoundsRect();
    const double width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    const double mx = width / 2, my = height / 2;
    // The scale is taken once, before the zoom changes, because the pan distances are in pixels of
    // the view as it is now.
    const double w = PixelWorldSize();
    const double bandWidth = rubberBand[1] - rubberBand[0], bandHeight = rubberBand[3] - rubberBand[2];
    // A band wider and higher than 3 pixels is zoomed to fill the view; a smaller one counts as a
    // click. The smaller ratio wins so that the whole band stays visible: 100 by 100 in a 400 by
    // 300 view zooms by 3, not 4.
    if (zoomInMode && std::min(bandWidth, bandHeight) > 3 && zoomFactor2D < kMaxZoom2D) {
        panOffset[0] += float((mx - (rubberBand[0] + rubberBand[1]) / 2.0) * w);
        panOffset[1] += float((my - (rubberBand[2] + rubberBand[3]) / 2.0) * w);
        zoomFactor2D = std::min(kMaxZoom2D, zoomFactor2D * std::min(width / bandWidth, height / bandHeight));
    } else if (zoomInMode && zoomFactor2D < kMaxZoom2D) {
        panOffset[0] += float((mx - mouseDownPoint.h) * w);
        panOffset[1] += float((my - mouseDownPoint.v) * w);
        zoomFactor2D = std::min(kMaxZoom2D, zoomFactor2D * kZoomStep2D);
    } else if (zoomOutMode && zoomFactor2D > 1) {
        panOffset[0] += float((mx - mouseDownPoint.h) * w);
        panOffset[1] += float((my - mouseDownPoint.v) * w);
        zoomFactor2D = std::max(1.0, zoomFactor2D / kZoomStep2D);
    }
    if (const ADMItemSuite* items = ADMKit_Item())
        if (fItem)
            items->Invalidate(fItem);
    if (JQADM_Dialog* dialog = GetDialog())
        dialog->ItemChanged(this);
}

// Derives the 2D camera from the stored centre, pan and zoom, so it can run after every event
// without drifting. The fit distance is read again after SetTarget so that the distance belongs to
// the new target, and the near-plane check comes last because it needs that distance.
void QX_3DFoldViewer::Apply2DView()
{
    if (!solid)
        return;
    const D3_Vector target = viewCentre + D3_Vector(panOffset[0], panOffset[1], 0);
    const double fit = camera.GetFitDistance();
    camera.SetTarget(target, camera.radius, fit != 0);
    camera.distance = camera.GetFitDistance() / zoomFactor2D;
    LimitByNearPlane();
    needsRender = true;
    if (const ADMItemSuite* items = ADMKit_Item())
        if (fItem)
            items->Invalidate(fItem);
}

ASBoolean QX_3DFoldViewer::Track(ADMTrackerRef tracker)
{
    const ADMTrackerSuite* tracking = ADMKit_Tracker();
    if (!tracking)
        return JQADM_3DSolidViewer::Track(tracker);
    const int32_t action = tracking->GetAction(tracker);
    const uint32_t modifiers = tracking->GetModifiers(tracker);
    ADMPoint point = {0, 0};
    tracking->GetPoint(tracker, &point);
    const bool buttonDown = action == kADMButtonDownAction || action == kADMMouseMovedDownAction;

    if (!InMode2D() || !solid || Animating()) {
        SetCursor(kQX_CursorStandard);
    } else {
        const bool space = (modifiers & kADMSpaceKeyModifier) != 0;
        const bool command = (modifiers & kADMCommandKeyModifier) != 0;
        const bool option = (modifiers & kADMOptionKeyModifier) != 0;
        // Space, command and option zoom out; space and command zoom in; space without command
        // pans; without space the mouse selects. Exactly one of the four modes is set.
        zoomOutMode = space && command && option;
        zoomInMode = space && command && !zoomOutMode;
        panMode = space && !zoomOutMode && !zoomInMode;
        selectMode = !space;

        if (action == kADMButtonUpAction) {
            // Cleared before ZoomClick, which returns at once while a drag is running.
            dragInProgress = false;
            currentPoint = point;
            if (zoomInMode || zoomOutMode)
                ZoomClick();
            currentPoint = mouseDownPoint;
        } else if (action == kADMButtonDownAction) {
            mouseDownPoint = point;
            currentPoint = point;
            // A click after a drag must not zoom into the old band.
            rubberBand[0] = rubberBand[1] = point.h;
            rubberBand[2] = rubberBand[3] = point.v;
        } else if (action == kADMMouseMovedDownAction) {
            const double w = PixelWorldSize();
            if (panMode) {
                // Takes back the pan of the previous move and adds that of the new one, so only
                // the difference counts. Pressed at 100, last seen at 110 and now at 115, the view
                // pans by 5 pixels' worth. This relies on currentPoint still holding the previous
                // position, so it is updated in between.
                panOffset[0] -= float((currentPoint.h - mouseDownPoint.h) * w);
                panOffset[1] -= float((currentPoint.v - mouseDownPoint.v) * w);
                currentPoint = point;
                panOffset[0] += float((currentPoint.h - mouseDownPoint.h) * w);
                panOffset[1] += float((currentPoint.v - mouseDownPoint.v) * w);
            } else {
                currentPoint = point;
            }
            dragInProgress = true;
        } else if (action == kADMKeyDownAction && command &&
                   tracking->GetVirtualKey(tracker) == kQX_FitInViewKey) {
            FitInView();
        }

        needsRender = true;
        if (const ADMItemSuite* items = ADMKit_Item())
            if (fItem)
                items->Invalidate(fItem);
        // Carries pan and zoom changed above over to the camera. It may also lower the zoom to the
        // near-plane limit, so the cursor is chosen after it.
        Apply2DView();
        if (zoomOutMode)
            SetCursor(zoomFactor2D == 1 ? kQX_CursorZoomLimit : kQX_CursorZoomOut);
        else if (zoomInMode)
            SetCursor(zoomFactor2D >= maxZoomFactor2D ? kQX_CursorZoomLimit : kQX_CursorZoomIn);
        else if (panMode)
            SetCursor(buttonDown ? kQX_CursorPanHeld : kQX_CursorPan);
        else
            SetCursor(kQX_CursorStandard);
    }

    // Outside a held drag that uses the points, both are made equal, so no old distance is left
    // for the band in Draw or the next pan.
    if (!(buttonDown && (panMode || zoomInMode || selectMode)))
        currentPoint = mouseDownPoint;
    return JQADM_3DSolidViewer::Track(tracker);
}

void QX_3DFoldViewer::Draw(ADMDrawerRef drawer)
{
    const ADMDrawerSuite* drawing = ADMKit_Drawer();
    if (!drawing)
        return;
    const ADMRect bounds = GetBoundsRect();
    const int16_t w = int16_t(bounds.right - bounds.left), h = int16_t(bounds.bottom - bounds.top);
    if (!IsVisible()) {
        const ADMRect all = {0, 0, h, w};
        drawing->SetADMColor(drawer, kADMBackgroundColor);
        drawing->FillRect(drawer, &all);
        return;
    }
    JQADM_3DSolidViewer::Draw(drawer);
    if (InMode2D() && dragInProgress && (selectMode || zoomInMode)) {
        const int16_t left = int16_t(std::min(mouseDownPoint.h, currentPoint.h));
        const int16_t right = int16_t(std::max(mouseDownPoint.h, currentPoint.h) + 1);
        const int16_t top = int16_t(std::min(mouseDownPoint.v, currentPoint.v));
        const int16_t bottom = int16_t(std::max(mouseDownPoint.v, currentPoint.v) + 1);
        drawing->SetADMColor(drawer, 16);
        const ADMRect band = {top, left, bottom, right};
        drawing->FrameRect(drawer, &band);
        // A second frame one pixel further out makes the band's outline two pixels thick.
        const ADMRect grown = {int16_t(top - 1), int16_t(left - 1), int16_t(bottom + 1), int16_t(right + 1)};
        drawing->FrameRect(drawer, &grown);
    }
    // Each mode starts from its own unzoomed view when the page switches.
    if (InMode2D()) {
        zoomLevel3D = 10;
    } else {
        panOffset[0] = panOffset[1] = 0;
        zoomFactor2D = 1;
    }
}

void QX_3DFoldViewer::DrawScene()
{
    const ADMRect bounds = GetBoundsRect();
    const int32_t w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    // Grows with the shorter side of the view: 600 pixels give a width of 2, and anything up to
    // 300 gives 1.
    const float lineWidth = std::max(1.0f, float(std::min(w, h)) / 300);
    glColor4f(1, 1, 1, 1);
    if (solid) {
        D3_RenderOptions o(options);
        // Outline-only drawing takes effect only when outlines are switched on as well.
        o.outlineOnly = o.outlines && options.outlineOnly;
        // While an interpolated camera is set it replaces the viewer's own for rendering;
        // GetFoldLineOnScreen still projects with the viewer's camera.
        if (interpolatedCamera)
            solid->Render(*interpolatedCamera, o);
        else
            solid->Render(camera, o);
    }
    if (selection.empty())
        return;
    // The three states are remembered because the hinges are drawn with all of them off, and only
    // those that were on are switched on again at the end.
    const bool depthTest = glIsEnabled(GL_DEPTH_TEST);
    const bool texturing = glIsEnabled(GL_TEXTURE_2D);
    const bool lighting = glIsEnabled(GL_LIGHTING);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(lineWidth);
    glColor3f(1, 0, 0);
    // Without the depth test a selected hinge shows even where board lies in front of it.
    // Texturing and lighting are off so that the line stays plain red.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glBegin(GL_LINES);
    for (int32_t fold : selection) {
        FoldLineInfo line{};
        float start[3] = {0, 0, 0}, end[3] = {0, 0, 0};
        // A fold that cannot be read is left out; the remaining hinges are still drawn.
        if (!foldGetFoldLine(session, fold, &line) || !foldGetFoldLineEnds(session, &line, 1, start, end))
            continue;
        glVertex3f(start[0], start[1], start[2]);
        glVertex3f(end[0], end[1], end[2]);
    }
    glEnd();
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    if (texturing)
        glEnable(GL_TEXTURE_2D);
    if (lighting)
        glEnable(GL_LIGHTING);
    glDisable(GL_LINE_SMOOTH);
}
