// The "Create Basic Box" dialog: on its design page the user enters the
// width, height and depth of a plain box and builds its net in the layout
// view; "Continue" writes the box to a temporary box design file, opens it
// in the dialog's own FoldSession folded at 90 degrees and shows the fold
// wizard's angles page in the same window, whose "Save As..." ends the
// dialog for the create command to save the session's design. The last box
// saved is remembered in the "Crevo" preferences.
//
// The dialog runs inside its constructor; the command reads `cancelled`
// and, when it is false, the session.
#pragma once

#include <stdint.h>

#include "designlib/fold/foldiface.h"
#include "framework/dialogs/JQADM_ModalDialog.h"

class JQADM_Group;
class JQADM_Label;
class JQADM_NumericEdit;
class JQADM_PictureLabel;
class JQADM_TextPushButton;
class QX_BasicBox;
class QX_FoldAnglesPageImp;
class QX_LayoutViewer;

class QX_CreateBoxDlg : public JQADM_ModalDialog {
public:
    // Millimetres per point (25.4 / 72).
    static constexpr double kMillimetresPerPoint = 0.35277777777777775;
    // The range of the dimensions, millimetres.
    static constexpr double kMinimumSize = 0.1;
    static constexpr double kMaximumSize = 5000;
    // A stored size that is no number.
    static constexpr double kDefaultSize = 100;

    // Runs the dialog; returns when it has ended.
    QX_CreateBoxDlg();
    ~QX_CreateBoxDlg() override;

    void CreateItems() override;
    void InitItems() override;
    void SaveValues() override;
    // The controls are placed once, in CreateItems.
    void Layout() override {}
    void ItemChanged(JQADM_Item* item) override;
    bool OnTimer() override;

    // Writes the model to a new temporary box design file and opens it in
    // the session, based on the panel at the base panel's centre and folded
    // at 90 degrees. False, with the session emptied, when no temporary file
    // can be made or written, or the design does not fold or has no panel
    // there.
    bool BuildPreview();
    // Whether the preview's fold joins the two panels of every fold line
    // (the fold leaves one open that it does not fold along).
    bool EveryFoldJoinsItsPanels();
    void ShowDesignItems(bool show);
    // Attaches the stored creases of the panel and, through them, of the
    // panels beyond.
    void RestoreCreases(int panel);
    void ArrangeItems();
    void UpdatePlacedCount();

    // A field's value (points) as a model dimension: millimetres, at least
    // 0.1, truncated to the micrometre (a value the field rounded to just
    // below a micrometre counts as that micrometre).
    static double FieldToModel(double points);
    // A stored size (points) as a field value (points): a size that is no
    // number counts as 100 mm, others are held within 0.1 to 5000 mm.
    static double StoredSizeToField(double points);

    // True until the dialog ends through "Save As...".
    bool cancelled;
    // The preview design with the user's fold angles.
    FoldSession session;

    QX_BasicBox* model = nullptr;
    QX_FoldAnglesPageImp* anglesPage = nullptr;
    QX_LayoutViewer* layoutView = nullptr;
    JQADM_TextPushButton* continueButton = nullptr;
    JQADM_TextPushButton* cancelButton = nullptr;
    JQADM_Label* widthLabel = nullptr;
    JQADM_Label* heightLabel = nullptr;
    JQADM_Label* depthLabel = nullptr;
    JQADM_NumericEdit* widthField = nullptr;
    JQADM_NumericEdit* heightField = nullptr;
    JQADM_NumericEdit* depthField = nullptr;
    JQADM_PictureLabel* widthPicture = nullptr;
    JQADM_PictureLabel* heightPicture = nullptr;
    JQADM_PictureLabel* depthPicture = nullptr;
    JQADM_Label* instructionLabel = nullptr;
    JQADM_Label* placedLabel = nullptr;
    JQADM_Label* countLabel = nullptr;
    JQADM_Group* dimensionsGroup = nullptr;
};
