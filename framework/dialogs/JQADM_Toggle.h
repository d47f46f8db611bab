// A check box; its state lives in the dialog manager item. A state set
// while the box is disabled is kept pending (the box keeps showing what it
// showed) and becomes the box's own when it is enabled again (SetEnabled).
#pragma once

#include "framework/dialogs/JQADM_Item.h"

class JQADM_Toggle : public JQADM_Item {
public:
    JQADM_Toggle(JQADM_Dialog* dialog, const char* text, bool translate);
    ~JQADM_Toggle() override;

    // The state as the control shows it now (the user may have changed it);
    // while disabled, the pending state when one is set.
    bool IsChecked() const;
    void SetChecked(bool checked);
};
