// A dialog control that shows one solid in 3D and lets the user turn it with
// the mouse. It renders with OpenGL into an off-screen context whose memory
// is a dialog manager image, draws that image into the control, adds a frame
// and an optional caption, and turns mouse tracking into click,
// double-click and drag hooks. The palette's carton view and the toolkit's
// fold view derive from it: they override the hooks and call the base
// versions to keep rendering and turning the model.
//
// Rendering is the expensive step: the picture is rendered only when
// needsRender is set (model, camera, size or options changed); every other
// redraw copies the kept image.
#pragma once

#include "carton3d/D3_Camera.h"
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_RenderOptions.h"
#include "framework/dialogs/JQADM_Item.h"

#include <cstdint>

class D3_Solid;

class JQADM_3DSolidViewer : public JQADM_Item {
public:
    bool needsRender = true;
    D3_Solid* solid = nullptr;  // not owned
    D3_EulerCamera camera{100, 100, 45};
    // Owners change these directly.
    D3_RenderOptions options;
    char caption[1024] = {};
    // The largest texture side OpenGL accepts (at most 1024), refreshed at
    // each render.
    int32_t maxTextureSize = 1024;
    int16_t dragStartY = 0;  // item-local point of the last button-down
    int16_t dragStartX = 0;
    // The mouse moved more than 4 pixels from dragStart with the button held.
    bool dragging = false;
    double startPitch = 0;
    double startYaw = 0;
    D3_OffscreenContext* context = nullptr;  // owned; draws into `image`
    ADMImageRef image = nullptr;             // owned

    explicit JQADM_3DSolidViewer(JQADM_Dialog* dialog);
    ~JQADM_3DSolidViewer() override;

    // Virtual operations after those of the item, in this order.
    // Re-targets the camera on the solid's bounding sphere (distance reset to
    // fit, yaw and pitch kept) and takes its up vector; renders again when
    // the solid or its up vector changed.
    virtual void SetSolid(D3_Solid* newSolid);
    // Camera distance = fit distance / factor (a factor that is not positive
    // is ignored).
    virtual void SetZoom(double factor);
    // 10 nearer, never nearer than 50; 10 further.
    virtual void ZoomIn();
    virtual void ZoomOut();
    // Hooks, with item-local pixels, y downward.
    virtual void OnDoubleClick(int32_t x, int32_t y);
    virtual void OnClick(int32_t x, int32_t y, bool option, bool shift);
    virtual void BeginDrag(int32_t x0, int32_t y0, int32_t x, int32_t y, bool command, bool shift);
    // Turns the camera a quarter degree per pixel from the angles at the
    // start of the drag and tells the dialog (ItemChanged).
    virtual void Drag(int32_t x0, int32_t y0, int32_t x, int32_t y);
    virtual void EndDrag(int32_t x0, int32_t y0, int32_t x, int32_t y);
    // The OpenGL drawing between the context's Begin and End.
    virtual void DrawScene();

    void Draw(ADMDrawerRef drawer) override;
    ASBoolean Track(ADMTrackerRef tracker) override;

    // The camera takes the control's size; owners call it after a layout
    // that changed the size.
    void UpdateSize();
    // Drops the context and the image (a hidden palette); renders anew at
    // the next draw.
    void ReleaseContext();

private:
    void RenderAgain();
};
