#include "plugins/boxtoolkit/ui/ConfigureCheckDialog.h"

#include "framework/dialogs/JQADM_Label.h"
#include "framework/dialogs/JQADM_NumericEdit.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "platform/admkit/admkit.h"
#include "plugins/boxtoolkit/ui/CrevoPreferences.h"

ConfigureCheckDialog::ConfigureCheckDialog()
    : label(nullptr), field(nullptr), okButton(nullptr), cancelButton(nullptr), result(-1)
{
    result = Run(kConfigureCheckTitle);
}

ConfigureCheckDialog::~ConfigureCheckDialog() = default;

void ConfigureCheckDialog::CreateItems()
{
    const int32_t units = CrevoRulerFieldUnits();
    okButton = new JQADM_TextPushButton(this, "OK");
    cancelButton = new JQADM_TextPushButton(this, "Cancel");
    label = new JQADM_Label(this, "Show gaps smaller than", true);
    field = new JQADM_NumericEdit(this, 0, 1000, 0.01f, false, 0);
    if (const ADMItemSuite* items = ADMKit_Item())
        items->SetUnits(field->GetItemRef(), units);
    field->SetWidthForDigits(4);
    const ADMRect r = field->GetBoundsRect();
    field->SetSize((r.right - r.left) * 3 / 2, r.bottom - r.top);
    SetDefaultItem(okButton);
    SetCancelItem(cancelButton);
    LayoutItems();
}

void ConfigureCheckDialog::LayoutItems()
{
    const int32_t none = kJQADM_AlignNone;
    const ADMRect content = GetContentRect();
    label->MoveTo(content.left, content.top);
    label->PlaceToRight(field, none | kJQADM_AlignVCenter);
    field->PlaceBelow(okButton, none | kJQADM_AlignRight);
    okButton->PlaceToLeft(cancelButton, none | kJQADM_AlignTop);
    okButton->FitDialog(none | kJQADM_AlignRightEdge | kJQADM_AlignBottomEdge);
    Center();
}

void ConfigureCheckDialog::Layout()
{}

void ConfigureCheckDialog::InitItems()
{
    const double millimetres = ReadCrevoPreference(kCrevoShowGapsKey, kCrevoDefaultShowGaps);
    field->SetValue(float(millimetres / kCrevoMillimetresPerPoint));
}

void ConfigureCheckDialog::SaveValues()
{
    WriteCrevoPreference(kCrevoShowGapsKey, field->GetValue() * kCrevoMillimetresPerPoint);
}

void ConfigureCheckDialog::ItemChanged(JQADM_Item* item)
{
    if (item == okButton)
        EndModal(0, false);
    else if (item == cancelButton)
        EndModal(1, true);
}
