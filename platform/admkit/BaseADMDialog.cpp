// The kit's dialog wrapper; see BaseADMDialog.h.
#include "platform/admkit/BaseADMDialog.h"

BaseADMDialog::BaseADMDialog() : fDialog(nullptr), fDestroying(false)
{}

BaseADMDialog::~BaseADMDialog()
{
    if (fDialog) {
        const ADMDialogSuite* suite = ADMKit_Dialog();
        ADMDialogRef dialog = fDialog;
        fDialog = nullptr;
        if (suite) {
            // The object is going: the dialog must not call back into it.
            suite->SetNotifyProc(dialog, nullptr);
            suite->SetDestroyProc(dialog, nullptr);
            suite->Destroy(dialog);
        }
    }
}

ASErr BaseADMDialog::InitProc(ADMDialogRef dialog)
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    BaseADMDialog* object = suite ? static_cast<BaseADMDialog*>(suite->GetUserData(dialog)) : nullptr;
    if (!object)
        return kSPBadParameterError;
    object->fDialog = dialog;
    return object->Init();
}

void BaseADMDialog::NotifyProc(ADMDialogRef dialog, ADMNotifierRef notifier)
{
    if (BaseADMDialog* object = FromRef(dialog))
        object->Notify(notifier);
}

// The dialog manager closes the dialog: unless the object asked for it
// itself, its Destroy runs now, while the items still stand (a palette
// saves its values there); then the object lets go of the dialog.
void BaseADMDialog::DestroyProc(ADMDialogRef dialog)
{
    BaseADMDialog* object = FromRef(dialog);
    if (!object)
        return;
    if (!object->fDestroying) {
        object->fDestroying = true;
        object->Destroy();
    }
    object->fDestroying = false;
    object->fDialog = nullptr;
}

BaseADMDialog* BaseADMDialog::FromRef(ADMDialogRef dialog)
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (!suite || !dialog)
        return nullptr;
    auto* object = static_cast<BaseADMDialog*>(suite->GetUserData(dialog));
    return object && object->fDialog == dialog ? object : nullptr;
}

ASErr BaseADMDialog::Init()
{
    if (const ADMDialogSuite* suite = ADMKit_Dialog()) {
        suite->SetNotifyProc(fDialog, NotifyProc);
        suite->SetDestroyProc(fDialog, DestroyProc);
    }
    return 0;
}

void BaseADMDialog::Draw(ADMDrawerRef)
{}

ASBoolean BaseADMDialog::Track(ADMTrackerRef)
{
    return false;
}

void BaseADMDialog::Notify(ADMNotifierRef notifier)
{
    if (const ADMDialogSuite* suite = ADMKit_Dialog())
        suite->DefaultNotify(fDialog, notifier);
}

void BaseADMDialog::Destroy()
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (suite && fDialog) {
        fDestroying = true;
        suite->Destroy(fDialog);
        fDestroying = false;
    }
}

ADMDialogRef BaseADMDialog::Create(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style,
                                   int32_t options)
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (!suite)
        return nullptr;
    return suite->Create(plugin, name, dialogID, style, InitProc, this, options);
}

int32_t BaseADMDialog::Modal(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style,
                             int32_t options)
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (!suite)
        return -1;
    return suite->Modal(plugin, name, dialogID, style, InitProc, this, options);
}

int32_t BaseADMDialog::PopupModal(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t options)
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (!suite)
        return -1;
    return suite->PopupModal(plugin, name, dialogID, InitProc, this, options);
}

ADMRect BaseADMDialog::GetLocalRect() const
{
    ADMRect rect = {0, 0, 0, 0};
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (suite && fDialog)
        suite->GetLocalRect(fDialog, &rect);
    return rect;
}

ADMRect BaseADMDialog::GetBoundsRect() const
{
    ADMRect rect = {0, 0, 0, 0};
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (suite && fDialog)
        suite->GetBoundsRect(fDialog, &rect);
    return rect;
}

void BaseADMDialog::Move(int32_t x, int32_t y)
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (suite && fDialog)
        suite->Move(fDialog, x, y);
}

void BaseADMDialog::Size(int32_t width, int32_t height)
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (suite && fDialog)
        suite->Size(fDialog, width, height);
}

void BaseADMDialog::SetTextW(const ASUnicode* text)
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (suite && fDialog)
        suite->SetTextW(fDialog, text);
}

void BaseADMDialog::EndModal(int32_t result, bool cancelled)
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (suite && fDialog)
        suite->EndModal(fDialog, result, cancelled);
}

void BaseADMDialog::SetDefaultItemID(int32_t itemID)
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (suite && fDialog)
        suite->SetDefaultItemID(fDialog, itemID);
}

void BaseADMDialog::SetCancelItemID(int32_t itemID)
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (suite && fDialog)
        suite->SetCancelItemID(fDialog, itemID);
}

int32_t BaseADMDialog::GetDefaultItemID() const
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    return suite && fDialog ? suite->GetDefaultItemID(fDialog) : 0;
}

ADMItemRef BaseADMDialog::GetItem(int32_t itemID) const
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    return suite && fDialog ? suite->GetItem(fDialog, itemID) : nullptr;
}

void BaseADMDialog::SetMaxWidth(int32_t width)
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (suite && fDialog)
        suite->SetMaxWidth(fDialog, width);
}

void BaseADMDialog::SetMaxHeight(int32_t height)
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (suite && fDialog)
        suite->SetMaxHeight(fDialog, height);
}

void BaseADMDialog::Show(bool show)
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (suite && fDialog)
        suite->Show(fDialog, show);
}

bool BaseADMDialog::IsVisible() const
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    return suite && fDialog && suite->IsVisible(fDialog);
}

ASErr BaseADMDialog::GetDialogGroupInfo(const char** groupName, int32_t* positionCode) const
{
    const ADMDialogGroupSuite* group = ADMKit_DialogGroup();
    if (!group || !fDialog)
        return kSPBadParameterError;
    return group->GetDialogGroupInfo(fDialog, groupName, positionCode);
}

ASErr BaseADMDialog::SetDialogGroupInfo(const char* groupName, int32_t positionCode)
{
    const ADMDialogGroupSuite* group = ADMKit_DialogGroup();
    if (!group || !fDialog)
        return kSPBadParameterError;
    return group->SetDialogGroupInfo(fDialog, groupName, positionCode);
}

void BaseADMDialog::SetMinWidth(int32_t width)
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (suite && fDialog)
        suite->SetMinWidth(fDialog, width);
}

void BaseADMDialog::SetMinHeight(int32_t height)
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (suite && fDialog)
        suite->SetMinHeight(fDialog, height);
}
