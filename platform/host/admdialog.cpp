// "ADM Dialog Suite" of the stand-in host (version 10), over the headless
// dialog manager. Calls with a dialog the manager does not know do nothing.
#include "platform/host/admhost.h"
#include "platform/hostapi/admdialog.h"

namespace standin {
namespace {

// Implements the dialog calls of the suite as thin functions over the current dialog manager. Each
// call that takes a dialog reference first turns it into the manager's own dialog object here, and
// a null result ends the call with nothing done or with a neutral value such as 0 or null. Simple
// properties, such as limits, procedures and item IDs, are then written straight into the dialog,
// while moving, sizing, showing, ending and destroying go through the manager. The functions reach
// callers through the table at the end, which the install function registers with the host.
AdmDialog* DialogFor(ADMDialogRef ref)
{
    DialogManager* m = CurrentDialogs();
    return m ? m->DialogOf(ref) : nullptr;
}

// Without a current dialog manager the answer is -1 and the init procedure is not called from
// here.
int32_t Modal(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style, ADMDialogInitProc init,
              ADMUserData userData, int32_t options)
{
    DialogManager* m = CurrentDialogs();
    return m ? m->Modal(plugin, name, dialogID, style, init, userData, options) : -1;
}

// A pop-up modal runs like any modal dialog here.
int32_t PopupModal(SPPluginRef plugin, const char* name, int32_t dialogID, ADMDialogInitProc init,
                   ADMUserData userData, int32_t options)
{
    // This call has no style parameter, so style 0 is passed on.
    return Modal(plugin, name, dialogID, 0, init, userData, options);
}

ADMDialogRef Create(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style,
                    ADMDialogInitProc init, ADMUserData userData, int32_t options)
{
    DialogManager* m = CurrentDialogs();
    if (!m)
        return nullptr;
    // The manager's object does not leave this function as such: callers get a reference made from
    // it, which DialogFor resolves again on later calls.
    AdmDialog* dialog = m->CreatePalette(plugin, name, dialogID, style, init, userData, options);
    return dialog ? DialogManager::RefOf(dialog) : nullptr;
}

void Destroy(ADMDialogRef ref)
{
    // CurrentDialogs() needs no null check of its own here or in the functions below, because
    // DialogFor finds a dialog only when there is a manager.
    if (AdmDialog* d = DialogFor(ref))
        CurrentDialogs()->DestroyDialog(d);
}

void EndModal(ADMDialogRef ref, int32_t result, ASBoolean cancelled)
{
    if (AdmDialog* d = DialogFor(ref))
        CurrentDialogs()->EndModal(d, result, cancelled != 0);
}

ADMUserData GetUserData(ADMDialogRef ref)
{
    AdmDialog* d = DialogFor(ref);
    return d ? d->userData : nullptr;
}

void SetNotifyProc(ADMDialogRef ref, ADMDialogNotifyProc proc)
{
    // The procedure is stored as given, replacing the one before; a null pointer is stored too.
    if (AdmDialog* d = DialogFor(ref))
        d->notify = proc;
}

void SetDestroyProc(ADMDialogRef ref, ADMDialogDestroyProc proc)
{
    if (AdmDialog* d = DialogFor(ref))
        d->destroy = proc;
}

// The manager has no default behaviour for a dialog's notifications.
void DefaultNotify(ADMDialogRef, ADMNotifierRef)
{}

void GetLocalRect(ADMDialogRef ref, ADMRect* rect)
{
    // Local coordinates start at 0, 0 wherever the dialog lies, and the height goes in before the
    // width: a dialog 200 wide and 100 high gives {0, 0, 100, 200}. The fields are 16 bits wide,
    // so sizes must stay within 32767.
    AdmDialog* d = DialogFor(ref);
    if (d && rect)
        *rect = {0, 0, static_cast<int16_t>(d->Height()), static_cast<int16_t>(d->Width())};
}

void GetBoundsRect(ADMDialogRef ref, ADMRect* rect)
{
    AdmDialog* d = DialogFor(ref);
    // Unlike the local rectangle, this is the dialog's stored one, with its position.
    if (d && rect)
        *rect = d->bounds;
}

void Move(ADMDialogRef ref, int32_t x, int32_t y)
{
    if (AdmDialog* d = DialogFor(ref))
        CurrentDialogs()->MoveDialog(d, x, y);
}

void Size(ADMDialogRef ref, int32_t width, int32_t height)
{
    if (AdmDialog* d = DialogFor(ref))
        CurrentDialogs()->SizeDialog(d, width, height);
}

void SetMaxWidth(ADMDialogRef ref, int32_t width)
{
    // Only the limit is recorded; the dialog's present size is not touched here. The other three
    // limit setters work the same way.
    if (AdmDialog* d = DialogFor(ref))
        d->maxWidth = width;
}

void SetMaxHeight(ADMDialogRef ref, int32_t height)
{
    if (AdmDialog* d = DialogFor(ref))
        d->maxHeight = height;
}

void SetTextW(ADMDialogRef ref, const ASUnicode* text)
{
    AdmDialog* d = DialogFor(ref);
    if (!d)
        return;
    // Clearing first means that a null text leaves an empty title. The text is copied unit by unit
    // up to its terminating zero, so a surrogate pair arrives as two units.
    d->title.clear();
    for (const ASUnicode* p = text; p && *p; ++p)
        d->title += static_cast<char16_t>(*p);
}

void SetDefaultItemID(ADMDialogRef ref, int32_t itemID)
{
    if (AdmDialog* d = DialogFor(ref))
        d->defaultItemID = itemID;
}

int32_t GetDefaultItemID(ADMDialogRef ref)
{
    AdmDialog* d = DialogFor(ref);
    // An unknown dialog also gives 0, which a caller cannot tell from a stored ID of 0.
    return d ? d->defaultItemID : 0;
}

void SetCancelItemID(ADMDialogRef ref, int32_t itemID)
{
    if (AdmDialog* d = DialogFor(ref))
        d->cancelItemID = itemID;
}

int32_t GetCancelItemID(ADMDialogRef ref)
{
    AdmDialog* d = DialogFor(ref);
    return d ? d->cancelItemID : 0;
}

ADMItemRef GetItem(ADMDialogRef ref, int32_t itemID)
{
    AdmDialog* d = DialogFor(ref);
    // The item is searched only within a dialog that was found, so an unknown dialog and an
    // unknown item both end as null.
    AdmItem* item = d ? CurrentDialogs()->FindItem(d, itemID) : nullptr;
    return item ? DialogManager::RefOf(item) : nullptr;
}

ADMTimerRef CreateTimer(ADMDialogRef ref, uint32_t milliseconds, uint32_t abortMask, ADMDialogTimerProc tick,
                        ADMDialogTimerAbortProc abort, int32_t)
{
    AdmDialog* d = DialogFor(ref);
    // The last parameter of the suite's call is unnamed and has no effect; 0 stands for no timer
    // when the dialog is unknown.
    return d ? CurrentDialogs()->CreateTimer(d, milliseconds, abortMask, tick, abort) : 0;
}

void AbortTimer(ADMDialogRef ref, ADMTimerRef timer)
{
    if (AdmDialog* d = DialogFor(ref))
        CurrentDialogs()->AbortTimer(d, timer);
}

void Show(ADMDialogRef ref, ASBoolean show)
{
    if (AdmDialog* d = DialogFor(ref))
        CurrentDialogs()->ShowDialog(d, show != 0);
}

ASBoolean IsVisible(ADMDialogRef ref)
{
    AdmDialog* d = DialogFor(ref);
    return d && d->visible;
}

void SetMinWidth(ADMDialogRef ref, int32_t width)
{
    if (AdmDialog* d = DialogFor(ref))
        d->minWidth = width;
}

void SetMinHeight(ADMDialogRef ref, int32_t height)
{
    if (AdmDialog* d = DialogFor(ref))
        d->minHeight = height;
}

// The entries are matched to the suite's members by position, so their order must follow the
// struct. Swapping two functions of the same signature, such as SetMaxWidth and SetMaxHeight,
// would still compile and send calls to the wrong one.
const ADMDialogSuite kSuite = {
    Modal,
    PopupModal,
    Create,
    Destroy,
    EndModal,
    GetUserData,
    SetNotifyProc,
    SetDestroyProc,
    DefaultNotify,
    GetLocalRect,
    GetBoundsRect,
    Move,
    Size,
    SetMaxWidth,
    SetMaxHeight,
    SetTextW,
    SetDefaultItemID,
    GetDefaultItemID,
    SetCancelItemID,
    GetCancelItemID,
    GetItem,
    CreateTimer,
    AbortTimer,
    Show,
    IsVisible,
    SetMinWidth,
    SetMinHeight,
};

}  // namespace

void InstallADMDialogSuite(Host& host)
{
    // The host is given a pointer to the table, which has static storage and so stays valid for
    // the whole run.
    host.AddSuite(kADMDialogSuite, 10, &kSuite);
}

}  // namespace standin
