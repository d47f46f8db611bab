// The 2D fold view of the fold wizard's base-panel page: the flat design as
// the fold engine last computed it, drawn with OpenGL into an off-screen
// context over a dialog manager image. Six segment lists feed it: list 0
// the engine's lines with their line types (drawn in the line types'
// colours), lists 1 to 4 the engine's result markers (magenta, green, red,
// red), list 5 the chosen base panel's outline (magenta), whose panel is
// also filled half transparent and labelled "Base Panel". The artwork
// texture, when there is one, shows faintly behind the lines. A mouse-up
// in the view picks the base panel under it through the page.
//
// Coordinates are design millimetres as the fold interface reports them
// (x mirrored); the view fits list 0's bounds into the item with a margin.
// Rendering is the expensive step: it runs only when the view is dirty
// (lists changed, context made anew); other redraws copy the kept image.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/dialogs/JQADM_Item.h"
#include "platform/hostapi/aigeometry.h"

class D3_OffscreenContext;
class D3_Texture;
class QX_FoldBasePanelPage;
struct FoldSession;

class QX_FoldViewer : public JQADM_Item {
public:
    static constexpr int kListCount = 6;
    // The margin between the design and the item's edges, pixels.
    static constexpr int32_t kMargin = 10;

    struct Segment {
        float x1, y1, x2, y2;
        int16_t lineType;  // list 0 only
    };

    QX_FoldViewer(JQADM_Dialog* dialog, QX_FoldBasePanelPage* page, FoldSession* session);

    // Item operations.
    void Draw(ADMDrawerRef drawer) override;
    ASBoolean Track(ADMTrackerRef tracker) override;
    ~QX_FoldViewer() override;

    // List 0, growing its bounds.
    void AddTypedLine(float x1, float y1, float x2, float y2, int16_t lineType);
    // Lists 1 to 5; other numbers are ignored.
    void AddLine(int list, float x1, float y1, float x2, float y2);
    // Empties every list; the bounds are kept.
    void ClearLists();
    // Empties one list (the base panel's outline before a new pick).
    void ClearList(int list);
    // Fits the bounds into width x height less the margin on every side and
    // sets both matrices. False, with nothing set, when there is nothing to
    // fit: no segment, or all of them on one point. A design that is a
    // single horizontal or vertical line takes the scale of its one extent
    // for both axes.
    bool SetViewTransform(int32_t width, int32_t height, int32_t margin);
    // Makes the context when there is none of the item's size (and asks to
    // be drawn again), otherwise renders when dirty; then draws the image.
    void Render(ADMDrawerRef drawer, int32_t margin);
    // The OpenGL drawing of the whole view, between Begin and End.
    void DrawScene(int32_t width, int32_t height, int32_t margin);
    void DrawTexture();
    void DrawBasePanel();
    void ReleaseContext();

    void SetTexture(D3_Texture* newTexture) { texture = newTexture; }
    void MarkDirty() { dirty = true; }
    // Asks the dialog manager to draw the view again.
    void Invalidate();

    const std::vector<Segment>& List(int list) const { return lists[list]; }
    bool BoundsEmpty() const { return boundsEmpty; }
    const AIRealMatrix& DesignToPixel() const { return designToPixel; }
    const AIRealMatrix& PixelToDesign() const { return pixelToDesign; }
    bool IsDirty() const { return dirty; }
    const D3_OffscreenContext* Context() const { return context; }

    D3_Texture* texture = nullptr;  // not owned

private:
    // The scale that fits the bounds into the area, 0 when nothing fits.
    double FitScale(int32_t width, int32_t height, int32_t margin) const;

    std::vector<Segment> lists[kListCount];
    bool boundsEmpty = true;
    float minX = 0, maxY = 0, maxX = 0, minY = 0;
    AIRealMatrix designToPixel = {1, 0, 0, 1, 0, 0};
    AIRealMatrix pixelToDesign = {1, 0, 0, 1, 0, 0};
    D3_OffscreenContext* context = nullptr;  // owned; draws into `image`
    ADMImageRef image = nullptr;             // owned
    bool dirty = true;
    QX_FoldBasePanelPage* page;  // not owned
    FoldSession* session;        // not owned
};
