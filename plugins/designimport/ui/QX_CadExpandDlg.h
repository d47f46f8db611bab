// "Expand Structural Design Layer": the modal dialog of the expand command.
// It asks which sublayer of the placed design to copy and the name of the
// new layer that takes the copies; the command reads its answers after the
// dialog closed.
#pragma once

#include <stddef.h>

#include "framework/dialogs/JQADM_ModalDialog.h"

class HandleListPairImport;
class JQADM_DropDownList;
class JQADM_Label;
class JQADM_TextEdit;
class JQADM_TextPushButton;
class QX_CadLayerOperations;

#define kQX_CadExpandTitle "Expand Structural Design Layer"

class QX_CadExpandDlg : public JQADM_ModalDialog {
public:
    static constexpr size_t kTextSize = 1024;

    // Shows the dialog and returns when the user closed it.
    QX_CadExpandDlg();
    ~QX_CadExpandDlg() override;

    void CreateItems() override;
    void InitItems() override;
    void SaveValues() override;
    // The layout is made in CreateItems.
    void Layout() override;
    void ItemChanged(JQADM_Item* item) override;

    // True unless OK saved the values.
    bool IsCancelled() const { return cancelled; }
    // The chosen design sublayer's title and layer type ("" when none), and
    // the title typed for the new layer.
    const char* GetChosenLayer() const { return chosenLayer; }
    const char* GetChosenLayerType() const { return chosenLayerType; }
    const char* GetNewLayerName() const { return newLayerName; }

private:
    bool cancelled;
    char chosenLayer[kTextSize];
    char chosenLayerType[kTextSize];
    char newLayerName[kTextSize];
    HandleListPairImport* handleLists;
    QX_CadLayerOperations* cadDocument;
    JQADM_Label* sourceLabel;
    JQADM_DropDownList* layerList;
    JQADM_Label* targetLabel;
    JQADM_TextEdit* nameEdit;
    JQADM_TextPushButton* okButton;
    JQADM_TextPushButton* cancelButton;
};
