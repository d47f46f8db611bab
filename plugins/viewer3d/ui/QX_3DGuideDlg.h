// The "3D Guide" palette of the guide tool: the position of the selected
// guide line, measured across the line from the artwork origin, and a
// distance; "Move" replaces the selected guide by one at position +
// distance, "Copy" adds one there. A picture shows which way the guide
// runs. The fields show the document's ruler units.
#pragma once

#include "framework/dialogs/JQADM_NonModalDialog.h"

class JQADM_Group;
class JQADM_Label;
class JQADM_NumericEdit;
class JQADM_PictureLabel;
class JQADM_TextPushButton;
class QX_3DGuideTool;
class QX_CadDocument;

#define kQX3DGuidePaletteName "3D Guide"
#define kQX3DGuidePaletteSection "QX_3DGuideDlg"
constexpr int32_t kQX3DGuidePaletteStyle = 3;
#define kQX3DNoGuideLabelText "No 3D guide is selected."

class QX_3DGuideDlg : public JQADM_NonModalDialog {
public:
    // Makes the palette at once (the dialog manager calls Init).
    explicit QX_3DGuideDlg(QX_3DGuideTool* owner);
    ~QX_3DGuideDlg() override;

    void Notify(ADMNotifierRef notifier) override;
    void CreateItems() override;
    void InitItems() override;
    void SaveValues() override;
    // The items are placed once, by PlaceItems.
    void Layout() override;
    void ItemChanged(JQADM_Item* item) override;
    void MenuEntryChosen(JQADM_MenuEntry* entry) override;

    // The frame and position of a guide line: (dx, dy) its unit direction,
    // (px, py) a point on it, flag its horizontal flag.
    void SetGuide(float dx, float dy, float px, float py, bool flag);
    void EnableControls(bool on);
    void UpdateFromSelection();
    void UpdateUnits();

    bool GetFlag() const { return flag; }

private:
    void PlaceItems();

    QX_3DGuideTool* tool;
    JQADM_Group* positionGroup;
    JQADM_PictureLabel* upPicture;
    JQADM_PictureLabel* acrossPicture;
    JQADM_NumericEdit* positionField;
    JQADM_Label* distanceLabel;
    JQADM_NumericEdit* distanceField;
    JQADM_TextPushButton* moveButton;
    JQADM_TextPushButton* copyButton;
    JQADM_Label* noGuideLabel;
    QX_CadDocument* cadDocument;
    bool flag;
    float c1, c2;
    float Ux, Uy, Vx, Vy;
};
