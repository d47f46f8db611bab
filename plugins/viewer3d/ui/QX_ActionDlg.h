// The 3D view palette "Plyview 3D View": the carton view of the current
// document's folded box, the orientation radios above it that turn the
// document for the preview, the row of view controls below it (refresh,
// three view toggles, the zoom slider between two small pictures), the
// flyout menu with the viewer's commands, and the empty state with its two
// links when the document has no usable box file. It remembers its place,
// size, docking and view options in the host preferences (section
// "QX_ActionDlg") and is told about model changes by the refresh.
//
// Made once by the plug-in object when the host has started. The host may
// destroy it (when it quits); the object then stays, without controls, and
// every operation on it does nothing.
#pragma once

#include "framework/dialogs/JQADM_NonModalDialog.h"

class D3X_Solid;
class HandleListPair;
class JQADM_3DCartonViewer;
class JQADM_HyperlinkLabel;
class JQADM_Label;
class JQADM_MenuEntry;
class JQADM_PictureLabel;
class JQADM_PicturePushButton;
class JQADM_PictureRadio;
class JQADM_PictureToggle;
class JQADM_Slider;
class JQADM_TwoStateMenuEntry;
class QX_3DMvdPlugin;
class QX_CadDocument;

#define kQX3DPaletteName "Plyview 3D View"
constexpr int32_t kQX3DPaletteStyle = 5;
// The preference section of the palette.
#define kQX3DPaletteSection "QX_ActionDlg"

class QX_ActionDlg : public JQADM_NonModalDialog {
public:
    explicit QX_ActionDlg(QX_3DMvdPlugin* plugin);
    ~QX_ActionDlg() override;

    void Notify(ADMNotifierRef notifier) override;
    void CreateItems() override;
    void InitItems() override;
    void SaveValues() override;
    void Layout() override;
    void ItemChanged(JQADM_Item* item) override;
    void MenuEntryChosen(JQADM_MenuEntry* entry) override;

    // The solid shown (not owned; null: none); the refresh calls it each
    // time. Resets the zoom and brings the controls up to date.
    void SetModel(D3X_Solid* solid, bool updateTextures);
    D3X_Solid* GetModel() const { return model; }

    // Controls, entries and radios after the document, the model and its
    // selected panel; only while the palette is shown.
    void UpdateState();
    // The toggles and the view's render options after the flyout's states.
    void ApplyViewOptions();

    void Show();
    void Hide();
    bool IsVisible() const;

    bool IsShowingGuides() const;
    bool IsShowingFaceOutlines() const;

    // Asks for the file with the host's open dialog and hands it to the
    // design import plug-in, whose broadcast then loads the model.
    void PlaceBoxFile();

    // Rasterises the document's artwork into the model's texture and draws
    // the view again, under the host's wait cursor.
    void UpdateTextures();
    // The artwork of the visible layers (not the design's, varnish or 3D
    // guide layers) inside the die bounds as the model's texture: 0; a
    // host error; -1 without a model or when no texture could be made. No
    // visible artwork resets the texture and answers the count's result.
    // `tiled` is always false.
    ASErr UpdateModelTexture(D3X_Solid* solid, bool tiled = false);
    // There is a model and it has a texture.
    bool HasModelTexture() const;
    // "Export...": the export dialog on the stored settings, the save
    // dialog, then the file; tells the user when it could not be written.
    void Export();
    // Whether the selection holds distributed art, and the controls after
    // it when that changed; only while the palette is shown. The test's
    // result (a failing test counts as not distributed).
    ASErr UpdateDistributionState();
    // The view is drawn again (after its model changed outside the palette).
    void InvalidateView();

    JQADM_3DCartonViewer* GetCartonView() const { return cartonView; }
    QX_CadDocument* GetCadDocument() const { return cadDocument; }

private:
    // The controls exist: the host has not destroyed the palette.
    bool HasControls() const { return GetDialogRef() != nullptr && refreshButton != nullptr; }
    void RedrawView();
    // Moves the selected panel one step in its draw-order group and stores
    // every panel's priority.
    void MoveSelectedPanel(bool forward);
    // "Distribute Selection" or "Update Copies", "Undistribute", "Expand".
    void ChooseDistributionEntry(JQADM_MenuEntry* entry);
    void ForgetControls();

    QX_CadDocument* cadDocument;
    HandleListPair* handleLists;
    // Flyout entries, in the order of the menu.
    JQADM_MenuEntry* refreshEntry;
    JQADM_TwoStateMenuEntry* transparentEntry;
    JQADM_TwoStateMenuEntry* outlinesEntry;
    JQADM_TwoStateMenuEntry* guidesEntry;
    JQADM_MenuEntry* turnBoxEntry;
    JQADM_MenuEntry* bringForwardEntry;
    JQADM_MenuEntry* sendBackwardEntry;
    JQADM_MenuEntry* foldEntry;  // null without the box toolkit
    JQADM_MenuEntry* exportEntry;
    JQADM_MenuEntry* distributeEntry;
    JQADM_MenuEntry* undistributeEntry;
    JQADM_MenuEntry* expandEntry;
    JQADM_MenuEntry* fitPanelEntry;
    JQADM_TwoStateMenuEntry* faceOutlinesEntry;
    JQADM_Label* orientationLabel;
    JQADM_PictureRadio* orientationRadios[4];
    JQADM_3DCartonViewer* cartonView;
    JQADM_Label* emptyLabel;
    JQADM_HyperlinkLabel* placeLink;
    JQADM_HyperlinkLabel* basicBoxLink;
    JQADM_PicturePushButton* refreshButton;
    JQADM_PictureToggle* transparentToggle;
    JQADM_PictureToggle* outlinesToggle;
    JQADM_PictureToggle* guidesToggle;
    JQADM_PictureLabel* zoomOutPicture;
    JQADM_PictureLabel* zoomInPicture;
    JQADM_Slider* zoomSlider;
    bool selectionDistributed;
    QX_3DMvdPlugin* plugin;
    D3X_Solid* model;
    // Read at start and written back as read: no notice is shown.
    bool hasShownPatentNotice;
};
