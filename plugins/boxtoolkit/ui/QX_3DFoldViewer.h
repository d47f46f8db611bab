// The 3D view of the fold-angles page: the carton built from the fold
// session, in which the user selects fold lines (click, shift-click, rubber
// band, option-click to copy an angle onto the selection). The page picks
// the mode: in 3D mode the user turns the box by dragging and zooms in ten
// levels; in 2D mode the flat design is seen from the top, with click and
// rubber-band zoom, panning with the spacebar, and rubber-band selection.
// While the page animates, the view draws through the page's interpolated
// camera and ignores the mouse.
//
// Fold numbers are the fold interface's, 1-based; 0 means "no fold".
// Pixels are item-local, x to the right and y downward.
#pragma once

#include "carton3d/D3_InterpolatedCamera.h"
#include "carton3d/view/JQADM_3DSolidViewer.h"
#include "designlib/toolkit/foldext.h"

#include <cstdint>
#include <vector>

class QX_FoldAnglesPage;

// Cursors of the view (2D mode).
enum : int32_t {
    kQX_CursorZoomIn = 16029,
    kQX_CursorZoomOut = 16030,
    kQX_CursorPanHeld = 16031,
    kQX_CursorPan = 16032,
    kQX_CursorZoomLimit = 16033,
    kQX_CursorStandard = -4,
};

// The virtual key of the dialog manager that, with command, fits the 2D view.
constexpr int32_t kQX_FitInViewKey = 224;

class QX_3DFoldViewer : public JQADM_3DSolidViewer {
public:
    FoldSession* session;     // not owned
    QX_FoldAnglesPage* page;  // not owned
    // Selected fold numbers in the order selected.
    std::vector<int32_t> selection;
    // Replaces the view camera while the page animates; the page owns it
    // during the animation, this view deletes one left over.
    D3_InterpolatedCamera* interpolatedCamera = nullptr;
    double zoomFactor2D = 1.0;
    double zoomLevel3D = 10.0;
    // Lowered when the near plane would cut the model.
    double maxZoomFactor2D = 1500.0;
    float panOffset[2] = {0, 0};
    // The camera target of the unpanned 2D view: the model's centre.
    D3_Vector viewCentre;

    // Tracking (2D mode).
    ADMPoint mouseDownPoint = {0, 0};
    ADMPoint currentPoint = {0, 0};
    bool dragInProgress = false;
    // Left, right + 1, top, bottom + 1 of the last band dragged.
    int32_t rubberBand[4] = {0, 0, 0, 0};
    bool dragCommand = false;
    bool dragShift = false;
    bool zoomOutMode = false;
    bool zoomInMode = false;
    bool panMode = false;
    bool selectMode = true;

    QX_3DFoldViewer(JQADM_Dialog* dialog, FoldSession* foldSession, QX_FoldAnglesPage* anglesPage);
    ~QX_3DFoldViewer() override;

    void Draw(ADMDrawerRef drawer) override;
    ASBoolean Track(ADMTrackerRef tracker) override;
    // The base operation; with a model the 2D view centres on the new target.
    void SetSolid(D3_Solid* newSolid) override;
    void ZoomIn() override;
    void ZoomOut() override;
    void OnClick(int32_t x, int32_t y, bool option, bool shift) override;
    void BeginDrag(int32_t x0, int32_t y0, int32_t x, int32_t y, bool command, bool shift) override;
    void Drag(int32_t x0, int32_t y0, int32_t x, int32_t y) override;
    void EndDrag(int32_t x0, int32_t y0, int32_t x, int32_t y) override;
    void DrawScene() override;

    void HighlightBasePanel(int32_t panel);
    // Levels the carton and lays a faint mirror floor under it.
    void PlaceFloor();
    void ApplyZoom();
    void FitInView();
    // Gives every selected fold the engine angle (180 = flat). False without
    // a selection or at the first fold that cannot be set.
    bool SetSelectedAngle(float engineAngle);
    bool GetSelectedAngle(float& engineAngle);
    bool GetFirstSelected(int32_t& fold) const;
    void SelectAll();
    // n = 0 does nothing; with toggle a selected n is removed; else n is
    // appended.
    void ToggleSelection(int32_t fold, bool toggle);
    // The hinge of fold n in pixels of the view camera; false when the fold
    // is unknown or an end is not in front of the eye.
    bool GetFoldLineOnScreen(int32_t fold, double a[2], double b[2]);
    // The fold whose hinge passes nearest, within 10 pixels; the lower
    // number on a tie; 0 for none.
    int32_t FoldLineAt(int32_t x, int32_t y);
    void SelectInRectangle();
    void ZoomClick();
    void Apply2DView();
    // Where the ray through pixel (x, y) meets the plane through the
    // camera's target square to the view direction.
    D3_Vector PixelToPlane(double x, double y) const;

private:
    bool InMode2D() const;
    bool Animating() const;
    // Refreshes the picture and lets the page show the selection's angle.
    void SelectionChanged();
    // The 2D zoom pulled back when the near plane would cut the model.
    void LimitByNearPlane();
    void SetCursor(int32_t cursor);
    // World size of one pixel on the view plane: how far the design's y
    // moves for one pixel up the view.
    double PixelWorldSize() const;
};
