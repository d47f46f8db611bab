// "Turn Box": stands the folded box on its selected panel. The modal dialog
// asks whether that panel should face up or down (the answer is remembered
// for the next time); the turn-box action then takes the panel's normal,
// or its opposite, as the carton's up vector, levels the carton, stores
// the up vector in the document so that the next load keeps it, and shows
// the turned carton in the palette's view.
#pragma once

#include <stdint.h>

#include "framework/dialogs/JQADM_ModalDialog.h"

class D3X_Solid;
class JQADM_3DCartonViewer;
class JQADM_Label;
class JQADM_Radio;
class JQADM_TextPushButton;
class QX_CadDocument;

#define kQX_TurnDialogTitle "Turn Box"
#define kQX_TurnDialogSection "QX_TurnDialog"
#define kQX_MakeTopKey "Make_Top"

// Results of the dialog's run.
enum : int32_t {
    kQX_TurnCancelled = 0,
    kQX_TurnFacingUp = 1,
    kQX_TurnFacingDown = 2,
};

class QX_TurnDialog : public JQADM_ModalDialog {
public:
    explicit QX_TurnDialog(bool panelSelected);
    ~QX_TurnDialog() override;

    void CreateItems() override;
    void InitItems() override;
    void SaveValues() override;
    void Layout() override;
    void ItemChanged(JQADM_Item* item) override;

    // The palette's "Turn Box..." entry: runs the dialog and, unless it was
    // cancelled, turns, levels and stores the carton and gives it to the
    // view again. Returns the dialog's result.
    static int32_t TurnBox(D3X_Solid* model, QX_CadDocument* cadDocument, JQADM_3DCartonViewer* view);

private:
    bool panelSelected;
    JQADM_Label* titleLabel;
    JQADM_Radio* upRadio;
    JQADM_Radio* downRadio;
    JQADM_Label* noPanelLabel;
    JQADM_TextPushButton* turnButton;
    JQADM_TextPushButton* cancelButton;
};
