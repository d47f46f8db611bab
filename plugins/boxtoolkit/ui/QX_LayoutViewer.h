// The layout view of the Create Basic Box dialog: the net of the basic box
// model drawn unfolded and scaled to fit the control, the front and the
// base panel marked, an add marker beside every free side of a placed
// panel and a remove marker on every placed leaf panel. A released click on
// a marker attaches or detaches the panel in the model; the view then draws
// itself again and tells the dialog, which counts the placed panels.
//
// The markers and the pixel rectangles are rebuilt by every drawing, and
// clicks are tested against the markers of the last drawing, which is what
// the user saw.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "framework/dialogs/JQADM_Item.h"

class QX_BasicBox;

// One marker: its icon, its rectangle in control pixels, and the panel and
// edge it acts on (edge 0 for remove markers).
struct LayoutMarker {
    ADMIconRef icon;
    ADMRect rect;
    int panel;
    int edge;
};

// A panel's rectangle: millimetres while the net is laid out, then control
// pixels.
struct LayoutRect {
    float x1, y1, x2, y2;  // left, top, right, bottom
};

class QX_LayoutViewer : public JQADM_Item {
public:
    static constexpr int32_t kAddIconID = 16010;
    static constexpr int32_t kRemoveIconID = 16009;
    static constexpr int32_t kAddCursorID = 16016;
    static constexpr int32_t kRemoveCursorID = 16017;
    // The base panel's remove marker sits this much higher, so that it
    // clears the panel's centred label.
    static constexpr int32_t kBaseMarkerLift = 15;

    QX_LayoutViewer(JQADM_Dialog* dialog, QX_BasicBox* model);
    ~QX_LayoutViewer() override;

    void Draw(ADMDrawerRef drawer) override;
    ASBoolean Track(ADMTrackerRef tracker) override;

    // Acts on the first add marker under the point, else the first remove
    // marker; after a change redraws and tells the dialog. Whether the net
    // changed.
    bool HandleClick(ADMPoint point);
    // The net in millimetres, y down, panel 0's top-left corner at (0, 0).
    void LayoutRects();
    void LayoutPanelRect(int panel, float x, float y, bool* visited);
    // Scales and centres the placed panels' rectangles into the control.
    void FitRects(float left, float top, float right, float bottom);
    void PlaceRects(float midX, float midY, float scale, float dx, float dy);
    ADMRect SideMarkerRect(ADMPoint topLeft, ADMPoint bottomRight, int side) const;
    ADMRect CentreMarkerRect(ADMPoint topLeft, ADMPoint bottomRight) const;
    void DrawMarker(const LayoutMarker& marker, ADMDrawerRef drawer) const;
    // Asks the dialog manager to draw the view again.
    void Invalidate();

    const std::vector<LayoutMarker>& AddMarkers() const { return addMarkers; }
    const std::vector<LayoutMarker>& RemoveMarkers() const { return removeMarkers; }
    const LayoutRect& PanelRect(int panel) const { return rects[panel]; }

private:
    ADMIconRef addIcon;
    ADMIconRef removeIcon;
    QX_BasicBox* model;  // not owned
    std::vector<LayoutMarker> addMarkers;
    std::vector<LayoutMarker> removeMarkers;
    LayoutRect rects[6];
    char frontText[1024];
    char baseText[1024];
};
