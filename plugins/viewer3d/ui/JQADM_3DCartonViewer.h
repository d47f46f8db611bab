// The carton view: the OpenGL view inside the 3D view palette. On top of
// the solid view item (off-screen rendering, orbiting camera, mouse turning
// and zoom) it chooses the render options for each model, draws the
// selected panel's outline and the document's 3D guides over the model,
// picks panels with a click (option-click steps to the next panel behind
// along the same ray), zooms the document window onto what a command-drag
// rubber band covers, and fits the picked panel into the document window
// on a double click, turning the document a quarter-turn multiple first
// when its artwork would otherwise stand sideways or upside down.
//
// Pixels are item-local, y downward; rectangles for the document window
// are in design millimetres (the flat layout's texture coordinates).
#pragma once

#include <stdint.h>

#include "carton3d/view/JQADM_3DSolidViewer.h"
#include "framework/plugin/QX_CadDocument.h"

class D3X_Solid;
class QX_ActionDlg;
class QX_3DMvdPlugin;

class JQADM_3DCartonViewer : public JQADM_3DSolidViewer {
public:
    // The view as an item of the palette.
    JQADM_3DCartonViewer(QX_ActionDlg* palette, QX_3DMvdPlugin* plugin);
    // The view as an item of another dialog that serves the same palette
    // (the palette still answers the view's state questions and follows
    // its picks); with a null palette no palette state is kept up to date
    // and face outlines count as hidden.
    JQADM_3DCartonViewer(JQADM_Dialog* dialog, QX_ActionDlg* palette, QX_3DMvdPlugin* plugin);
    ~JQADM_3DCartonViewer() override;

    void Draw(ADMDrawerRef drawer) override;
    // The base first (camera re-targeted); then the render options of the
    // model: reflection-mapped or lit, and a mirrored floor below it.
    void SetSolid(D3_Solid* newSolid) override;
    void OnDoubleClick(int32_t x, int32_t y) override;
    void OnClick(int32_t x, int32_t y, bool option, bool shift) override;
    void BeginDrag(int32_t x0, int32_t y0, int32_t x, int32_t y, bool command, bool shift) override;
    void Drag(int32_t x0, int32_t y0, int32_t x, int32_t y) override;
    void EndDrag(int32_t x0, int32_t y0, int32_t x, int32_t y) override;
    void DrawScene() override;

    // Fits the selected panel (with its coplanar panels while face outlines
    // are shown) into the document window; (-1, -1) uses the rotation
    // remembered at the last pick.
    void FitPanel(int32_t x, int32_t y);
    // The design angle at which the artwork under the pixel reads upright
    // in the view (0, 90, 180 or 270), or -1 when the pixel misses the
    // model.
    int32_t ComputePanelRotation(double x, double y);
    // Turns the document so that the design angle becomes `rotation` (when
    // it is not that already), then centres the document window on the
    // rectangle and zooms so that it fits with 50 points to spare.
    void FitRect(double x1, double y1, double x2, double y2, int32_t rotation);
    // Fits seven times the model extent under the band's middle.
    void FitRubberBand();

    // The model shown, when it is one the view can pick panels of.
    D3X_Solid* GetModel() const;
    // The line width of the selected panel's outline at the current size.
    float GetOutlineWidth() const;

    QX_ActionDlg* palette;  // not owned
    QX_CadDocument cadDocument;
    bool rubberBandActive;
    // Item pixels; right and bottom exclusive.
    int32_t bandLeft, bandRight, bandTop, bandBottom;
    // The document rotation computed at the last panel pick, or -1.
    int32_t panelRotation;
    QX_3DMvdPlugin* plugin;  // not owned

private:
    void SetBand(int32_t x0, int32_t y0, int32_t x, int32_t y);
    void ReRender();
};
