// The 3D view palette "Plyview 3D View" as far as the plug-in object and
// the refresh use it: the palette itself, the solid it shows, whether it is
// showing, and the view states the annotators read. Its rows of controls,
// carton view, flyout entries and stored places come with the 3D view
// palette's own work.
#pragma once

#include "framework/dialogs/JQADM_NonModalDialog.h"

class D3X_Solid;
class QX_3DMvdPlugin;

#define kQX3DPaletteName "Plyview 3D View"
constexpr int32_t kQX3DPaletteStyle = 5;

class QX_ActionDlg : public JQADM_NonModalDialog {
public:
    explicit QX_ActionDlg(QX_3DMvdPlugin* plugin);
    ~QX_ActionDlg() override;

    // Remembers the solid shown (not owned; null: none).
    void SetModel(D3X_Solid* solid, bool updateTextures);
    D3X_Solid* GetModel() const { return model; }

    void Show();
    void Hide();
    bool IsVisible() const { return visible; }

    bool IsShowingGuides() const { return showGuides; }
    bool IsShowingFaceOutlines() const { return showFaceOutlines; }

    // The panel textures are made with the artwork rasteriser; the export
    // and the distribution state with their own dialogs and distribution.
    void UpdateTextures() {}
    void Export() {}
    ASErr UpdateDistributionState() { return 0; }
    void InvalidateView() {}

private:
    QX_3DMvdPlugin* plugin;
    D3X_Solid* model;
    bool visible;
    bool showGuides;
    bool showFaceOutlines;
};
