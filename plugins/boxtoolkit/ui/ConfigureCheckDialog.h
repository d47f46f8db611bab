// "Configure Check": the largest gap the die-line check reports, shown in
// the ruler's unit and kept in millimetres. Making the dialog runs it; the
// caller deletes it once the constructor has returned.
#pragma once

#include <stdint.h>

#include "framework/dialogs/JQADM_ModalDialog.h"

class JQADM_Label;
class JQADM_NumericEdit;
class JQADM_TextPushButton;

#define kConfigureCheckTitle "Configure Check"

class ConfigureCheckDialog : public JQADM_ModalDialog {
public:
    ConfigureCheckDialog();
    ~ConfigureCheckDialog() override;

    void CreateItems() override;
    void InitItems() override;
    void SaveValues() override;
    // The controls are placed once, when they are made.
    void Layout() override;
    void ItemChanged(JQADM_Item* item) override;

    void LayoutItems();
    // The modal run's result: 0 after OK, 1 after Cancel.
    int32_t GetResult() const { return result; }

private:
    JQADM_Label* label;
    JQADM_NumericEdit* field;
    JQADM_TextPushButton* okButton;
    JQADM_TextPushButton* cancelButton;
    int32_t result;
};
