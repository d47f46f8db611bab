// The 3D solid view item; see JQADM_3DSolidViewer.h.
#include "carton3d/view/JQADM_3DSolidViewer.h"

#include "carton3d/D3_Solid.h"
#include "framework/dialogs/JQADM_Dialog.h"
#include "platform/hostapi/admdrawer.h"
#include "platform/hostapi/admimage.h"
#include "platform/hostapi/admitem.h"
#include "platform/hostapi/admtracker.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

JQADM_3DSolidViewer::JQADM_3DSolidViewer(JQADM_Dialog* dialog)
    : JQADM_Item(dialog, "ADM User Type", nullptr, true, -1, true)
{}

JQADM_3DSolidViewer::~JQADM_3DSolidViewer()
{
    ReleaseContext();
}

void JQADM_3DSolidViewer::RenderAgain()
{
    needsRender = true;
    if (const ADMItemSuite* items = ADMKit_Item())
        if (fItem)
            items->Invalidate(fItem);
}

void JQADM_3DSolidViewer::SetSolid(D3_Solid* newSolid)
{
    bool changed = newSolid != solid;
    solid = newSolid;
    if (solid) {
        D3_Vector centre;
        double radius = 0;
        solid->GetBoundingSphere(centre, radius);
        const D3_Vector up = solid->upVector;
        if (up.x != camera.up.x || up.y != camera.up.y || up.z != camera.up.z)
            changed = true;
        camera.SetTarget(centre, radius, true);
        const double length = std::sqrt(D3_Dot(up, up));
        camera.up = length != 0 ? (1 / length) * up : up;
    }
    if (changed)
        RenderAgain();
}

void JQADM_3DSolidViewer::SetZoom(double factor)
{
    if (!(factor > 0))
        return;
    camera.distance = camera.GetFitDistance() / factor;
    RenderAgain();
}

void JQADM_3DSolidViewer::ZoomIn()
{
    camera.distance = std::max(50.0, camera.distance - 10);
    RenderAgain();
}

void JQADM_3DSolidViewer::ZoomOut()
{
    camera.distance += 10;
    RenderAgain();
}

void JQADM_3DSolidViewer::OnDoubleClick(int32_t, int32_t)
{}

void JQADM_3DSolidViewer::OnClick(int32_t, int32_t, bool, bool)
{}

void JQADM_3DSolidViewer::BeginDrag(int32_t x0, int32_t y0, int32_t x, int32_t y, bool, bool)
{
    startPitch = camera.pitch;
    startYaw = camera.yaw;
    Drag(x0, y0, x, y);
}

void JQADM_3DSolidViewer::Drag(int32_t x0, int32_t y0, int32_t x, int32_t y)
{
    camera.SetAngles(startYaw + 0.25f * float(x - x0), startPitch + 0.25f * float(y - y0));
    if (JQADM_Dialog* dialog = GetDialog())
        dialog->ItemChanged(this);
    RenderAgain();
}

void JQADM_3DSolidViewer::EndDrag(int32_t x0, int32_t y0, int32_t x, int32_t y)
{
    Drag(x0, y0, x, y);
}

void JQADM_3DSolidViewer::DrawScene()
{
    glColor4f(1, 1, 1, 1);
    if (solid) {
        options.silhouette = options.outlines && !options.flatShading;
        solid->Render(camera, options);
    }
}

void JQADM_3DSolidViewer::UpdateSize()
{
    const ADMRect bounds = GetBoundsRect();
    camera.SetSize(bounds.right - bounds.left, bounds.bottom - bounds.top);
    RenderAgain();
}

void JQADM_3DSolidViewer::ReleaseContext()
{
    delete context;
    context = nullptr;
    if (image) {
        if (const ADMImageSuite* images = ADMKit_Image())
            images->Destroy(image);
        image = nullptr;
    }
    needsRender = true;
}

void JQADM_3DSolidViewer::Draw(ADMDrawerRef drawer)
{
    const ADMDrawerSuite* drawing = ADMKit_Drawer();
    const ADMImageSuite* images = ADMKit_Image();
    if (!drawing || !images)
        return;
    const ADMRect bounds = GetBoundsRect();
    const int32_t w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    const ADMPoint origin = {0, 0};
    if (!solid) {
        ReleaseContext();
        const ADMRect all = {0, 0, int16_t(h), int16_t(w)};
        drawing->ClearRect(drawer, &all);
    } else {
        bool sizeChanged = false;
        if (!context || context->width != w || context->height != h) {
            ReleaseContext();
            RenderAgain();
            sizeChanged = true;
        }
        if (needsRender) {
            if (!context) {
                // Without an image the context is made over no memory: it is
                // not valid but keeps the size, so that the control does not
                // try again until the size changes.
                image = images->Create(w, h, 0);
                uint8_t* memory = image ? images->GetBaseAddress(image) : nullptr;
                const int32_t rowBytes = image ? images->GetRowBytes(image) : 0;
                context = new D3_OffscreenContext(memory, w, h, rowBytes, true);
            }
            if (!sizeChanged) {
                if (context->valid && context->Begin()) {
                    GLint limit = 0;
                    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
                    if (glGetError() == GL_NO_ERROR && limit > 0)
                        maxTextureSize = std::min<int32_t>(1024, limit);
                    DrawScene();
                    while (glGetError() != GL_NO_ERROR) {}
                    glFlush();
                    context->End();
                }
                needsRender = false;
                if (context->valid)
                    drawing->DrawADMImage(drawer, image, &origin);
            }
        } else if (context->valid) {
            drawing->DrawADMImage(drawer, image, &origin);
        }
    }

    const ADMRGBColor black = {0, 0, 0}, white = {0xFFFF, 0xFFFF, 0xFFFF};
    drawing->SetRGBColor(drawer, &black);
    const ADMRect frame = {0, 0, int16_t(h), int16_t(w)};
    drawing->FrameRect(drawer, &frame);
    if (caption[0]) {
        if (solid && options.ghost) {
            drawing->SetRGBColor(drawer, &white);
            const ADMRect band = {int16_t(h - 14), 1, int16_t(h - 1), int16_t(w - 1)};
            drawing->FillRect(drawer, &band);
            drawing->SetRGBColor(drawer, &black);
        }
        const ADMPoint baseline = {5, int16_t(h - 5)};
        drawing->DrawText(drawer, caption, &baseline);
    }
}

ASBoolean JQADM_3DSolidViewer::Track(ADMTrackerRef tracker)
{
    const ADMTrackerSuite* tracking = ADMKit_Tracker();
    const ADMItemSuite* items = ADMKit_Item();
    if (!solid || !tracking || !items || !fItem)
        return JQADM_Item::Track(tracker);
    // A hook may run a nested event loop (a dialog of its own); the control
    // must not be tracked again meanwhile.
    const ADMItemTrackProc trackProc = items->GetTrackProc(fItem);
    items->SetTrackProc(fItem, nullptr);

    const int32_t action = tracking->GetAction(tracker);
    const uint32_t modifiers = tracking->GetModifiers(tracker);
    ADMPoint point = {0, 0};
    tracking->GetPoint(tracker, &point);
    const int32_t x = point.h, y = point.v;
    if (action == kADMButtonUpAction && (modifiers & kADMDoubleClickModifier)) {
        OnDoubleClick(x, y);
    } else if (action == kADMButtonUpAction && !dragging) {
        OnClick(x, y, (modifiers & kADMOptionKeyModifier) != 0, (modifiers & kADMShiftKeyModifier) != 0);
    } else if (action == kADMButtonUpAction) {
        EndDrag(dragStartX, dragStartY, x, y);
        dragging = false;
    } else {
        if (action == kADMButtonDownAction) {
            dragStartX = point.h;
            dragStartY = point.v;
            dragging = false;
        }
        if (action == kADMMouseMovedDownAction) {
            if (dragging) {
                Drag(dragStartX, dragStartY, x, y);
            } else if (std::abs(x - dragStartX) > 4 || std::abs(y - dragStartY) > 4) {
                dragging = true;
                BeginDrag(dragStartX, dragStartY, x, y, (modifiers & kADMCommandKeyModifier) != 0,
                          (modifiers & kADMShiftKeyModifier) != 0);
            }
        }
    }

    items->SetTrackProc(fItem, trackProc);
    return JQADM_Item::Track(tracker);
}
