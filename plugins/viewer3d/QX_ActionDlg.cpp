// The 3D view palette; see QX_ActionDlg.h.
#include "plugins/viewer3d/QX_ActionDlg.h"

// Creates the palette window under its name and style, then keeps the borrowed solid and the
// visible flag that Show and Hide set for IsVisible.
QX_ActionDlg::QX_ActionDlg(QX_3DMvdPlugin* owner)
    : plugin(owner), model(nullptr), visible(false), showGuides(true), showFaceOutlines(false)
{
    Create(kQX3DPaletteName, kQX3DPaletteStyle);
}

QX_ActionDlg::~QX_ActionDlg() = default;

void QX_ActionDlg::SetModel(D3X_Solid* solid, bool)
{
    model = solid;
}

void QX_ActionDlg::Show()
{
    visible = true;
}

void QX_ActionDlg::Hide()
{
    visible = false;
}
