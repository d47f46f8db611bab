// Check boxes; see JQADM_Toggle.h.
#include "framework/dialogs/JQADM_Toggle.h"

JQADM_Toggle::JQADM_Toggle(JQADM_Dialog* dialog, const char* text, bool translate)
    : JQADM_Item(dialog, kADMTextCheckBoxType, text, true, -1, translate)
{}

JQADM_Toggle::~JQADM_Toggle()
{}

bool JQADM_Toggle::IsChecked() const
{
    if (GetSavedState() != -1 && !IsEnabled())
        return GetSavedState() != 0;
    const ADMItemSuite* items = ADMKit_Item();
    return items && fItem && items->GetBooleanValue(fItem);
}

void JQADM_Toggle::SetChecked(bool checked)
{
    if (fItem && !IsEnabled()) {
        SaveState(checked ? 1 : 0);
        return;
    }
    SaveState(-1);
    const ADMItemSuite* items = ADMKit_Item();
    if (items && fItem)
        items->SetBooleanValue(fItem, checked);
}
