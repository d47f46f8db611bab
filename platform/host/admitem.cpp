// "ADM Item Suite" of the stand-in host (version 9), over the headless
// dialog manager. Calls with an item the manager does not know (or no
// longer knows) do nothing and answer zero.
#include <math.h>

#include <algorithm>

#include "platform/host/admhost.h"
#include "platform/hostapi/admitem.h"

namespace standin {
namespace {

AdmItem* ItemFor(ADMItemRef ref)
{
    DialogManager* m = CurrentDialogs();
    return m ? m->ItemOf(ref) : nullptr;
}

ADMItemRef Create(ADMDialogRef dialogRef, int32_t itemID, const char* itemType, const ADMRect* bounds,
                  ADMItemInitProc init, ADMUserData userData, int32_t options)
{
    DialogManager* m = CurrentDialogs();
    AdmDialog* dialog = m ? m->DialogOf(dialogRef) : nullptr;
    if (!dialog)
        return nullptr;
    ADMRect rect = bounds ? *bounds : ADMRect{0, 0, 0, 0};
    AdmItem* item = m->CreateItem(dialog, itemID, itemType, rect, init, userData, options);
    return item ? DialogManager::RefOf(item) : nullptr;
}

void Destroy(ADMItemRef ref)
{
    if (AdmItem* item = ItemFor(ref))
        CurrentDialogs()->DestroyItem(item);
}

ADMUserData GetUserData(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item ? item->userData : nullptr;
}

void SetUserData(ADMItemRef ref, ADMUserData userData)
{
    if (AdmItem* item = ItemFor(ref))
        item->userData = userData;
}

void SetNotifyProc(ADMItemRef ref, ADMItemNotifyProc proc)
{
    if (AdmItem* item = ItemFor(ref))
        item->notify = proc;
}

void SetDestroyProc(ADMItemRef ref, ADMItemDestroyProc proc)
{
    if (AdmItem* item = ItemFor(ref))
        item->destroy = proc;
}

// The manager has no default behaviour for an item's notifications.
void DefaultNotify(ADMItemRef, ADMNotifierRef)
{}

ADMDialogRef GetDialog(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item ? DialogManager::RefOf(item->dialog) : nullptr;
}

int32_t GetID(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item ? item->id : 0;
}

const char* GetItemType(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item ? item->type.c_str() : "";
}

void SetItemStyle(ADMItemRef ref, int32_t style)
{
    if (AdmItem* item = ItemFor(ref))
        item->style = style;
}

int32_t GetItemStyle(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item ? item->style : 0;
}

void GetBoundsRect(ADMItemRef ref, ADMRect* rect)
{
    AdmItem* item = ItemFor(ref);
    if (item && rect)
        *rect = item->bounds;
}

void SetBoundsRect(ADMItemRef ref, const ADMRect* rect)
{
    AdmItem* item = ItemFor(ref);
    if (item && rect)
        CurrentDialogs()->SetItemBounds(item, *rect);
}

void SetFont(ADMItemRef ref, int32_t font)
{
    if (AdmItem* item = ItemFor(ref))
        item->font = font;
}

int32_t GetFont(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item ? item->font : 0;
}

void SetTextW(ADMItemRef ref, const ASUnicode* text)
{
    AdmItem* item = ItemFor(ref);
    if (!item)
        return;
    item->text.clear();
    for (const ASUnicode* p = text; p && *p; ++p)
        item->text += static_cast<char16_t>(*p);
}

void GetTextW(ADMItemRef ref, ASUnicode* text, int32_t maxLength)
{
    AdmItem* item = ItemFor(ref);
    if (!text || maxLength <= 0)
        return;
    size_t length = 0;
    if (item) {
        length = std::min(item->text.size(), static_cast<size_t>(maxLength - 1));
        // Never half a surrogate pair at the end.
        if (length > 0 && length < item->text.size() && item->text[length - 1] >= 0xD800 &&
            item->text[length - 1] < 0xDC00)
            --length;
        for (size_t i = 0; i < length; ++i)
            text[i] = item->text[i];
    }
    text[length] = 0;
}

int32_t GetTextLengthW(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item ? static_cast<int32_t>(item->text.size()) : 0;
}

void SetTipStringW(ADMItemRef ref, const ASUnicode* text)
{
    AdmItem* item = ItemFor(ref);
    if (!item)
        return;
    item->tip.clear();
    for (const ASUnicode* p = text; p && *p; ++p)
        item->tip += static_cast<char16_t>(*p);
}

void Enable(ADMItemRef ref, ASBoolean enable)
{
    if (AdmItem* item = ItemFor(ref))
        item->enabled = enable != 0;
}

ASBoolean IsEnabled(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item && item->enabled;
}

void Show(ADMItemRef ref, ASBoolean show)
{
    if (AdmItem* item = ItemFor(ref))
        CurrentDialogs()->ShowItem(item, show != 0);
}

ASBoolean IsVisible(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item && item->visible;
}

void SetPictureID(ADMItemRef ref, int32_t pictureID)
{
    if (AdmItem* item = ItemFor(ref))
        item->picture = pictureID;
}

int32_t GetPictureID(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item ? item->picture : 0;
}

void SetSelectedPictureID(ADMItemRef ref, int32_t pictureID)
{
    if (AdmItem* item = ItemFor(ref))
        item->selectedPicture = pictureID;
}

void SetDisabledPictureID(ADMItemRef ref, int32_t pictureID)
{
    if (AdmItem* item = ItemFor(ref))
        item->disabledPicture = pictureID;
}

void SetJustify(ADMItemRef ref, int32_t justify)
{
    if (AdmItem* item = ItemFor(ref))
        item->justify = justify;
}

int32_t GetJustify(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item ? item->justify : 0;
}

void SetCursorID(ADMItemRef ref, int32_t cursorID)
{
    if (AdmItem* item = ItemFor(ref))
        item->cursorID = cursorID;
}

int32_t GetCursorID(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item ? item->cursorID : 0;
}

ADMListRef GetList(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item && item->list ? DialogManager::RefOf(item->list.get()) : nullptr;
}

ASBoolean GetBooleanValue(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item && item->value != 0;
}

void SetBooleanValue(ADMItemRef ref, ASBoolean value)
{
    if (AdmItem* item = ItemFor(ref))
        CurrentDialogs()->SetValue(item, value ? 1 : 0);
}

// Rounded half away from zero and kept within the 32-bit range.
int32_t GetIntValue(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    if (!item)
        return 0;
    double rounded = item->value < 0 ? -floor(-item->value + 0.5) : floor(item->value + 0.5);
    return static_cast<int32_t>(std::max<double>(INT32_MIN, std::min<double>(INT32_MAX, rounded)));
}

void SetIntValue(ADMItemRef ref, int32_t value)
{
    if (AdmItem* item = ItemFor(ref))
        CurrentDialogs()->SetValue(item, value);
}

float GetFloatValue(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item ? static_cast<float>(item->value) : 0.0f;
}

void SetFloatValue(ADMItemRef ref, float value)
{
    if (AdmItem* item = ItemFor(ref))
        CurrentDialogs()->SetValue(item, value);
}

void SetMinIntValue(ADMItemRef ref, int32_t value)
{
    if (AdmItem* item = ItemFor(ref))
        CurrentDialogs()->SetIntRange(item, value, item->maxInt);
}

void SetMaxIntValue(ADMItemRef ref, int32_t value)
{
    if (AdmItem* item = ItemFor(ref))
        CurrentDialogs()->SetIntRange(item, item->minInt, value);
}

void SetMinFloatValue(ADMItemRef ref, float value)
{
    if (AdmItem* item = ItemFor(ref))
        CurrentDialogs()->SetFloatRange(item, value, item->maxFloat);
}

void SetMaxFloatValue(ADMItemRef ref, float value)
{
    if (AdmItem* item = ItemFor(ref))
        CurrentDialogs()->SetFloatRange(item, item->minFloat, value);
}

void SetPrecision(ADMItemRef ref, int32_t decimals)
{
    if (AdmItem* item = ItemFor(ref))
        CurrentDialogs()->SetPrecision(item, decimals);
}

void SetUnits(ADMItemRef ref, int32_t units)
{
    if (AdmItem* item = ItemFor(ref))
        CurrentDialogs()->SetUnits(item, units);
}

void SetDrawProc(ADMItemRef ref, ADMItemDrawProc proc)
{
    if (AdmItem* item = ItemFor(ref))
        item->draw = proc;
}

void SetTrackProc(ADMItemRef ref, ADMItemTrackProc proc)
{
    if (AdmItem* item = ItemFor(ref))
        item->track = proc;
}

void DefaultDraw(ADMItemRef ref, ADMDrawerRef drawerRef)
{
    DialogManager* m = CurrentDialogs();
    AdmDrawer* drawer = m ? m->DrawerOf(drawerRef) : nullptr;
    if (drawer && ItemFor(ref))
        m->DrawDefault(drawer);
}

ASBoolean DefaultTrack(ADMItemRef ref, ADMTrackerRef trackerRef)
{
    DialogManager* m = CurrentDialogs();
    AdmTracker* tracker = m ? m->TrackerOf(trackerRef) : nullptr;
    AdmItem* item = ItemFor(ref);
    return tracker && item && m->DefaultTrack(item, *tracker);
}

void Invalidate(ADMItemRef ref)
{
    if (AdmItem* item = ItemFor(ref))
        CurrentDialogs()->Invalidate(item);
}

ADMItemTrackProc GetTrackProc(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item ? item->track : nullptr;
}

int32_t GetMaxIntValue(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item ? item->maxInt : 0;
}

float GetMaxFloatValue(ADMItemRef ref)
{
    AdmItem* item = ItemFor(ref);
    return item ? item->maxFloat : 0.0f;
}

const ADMItemSuite kSuite = {
    Create,
    Destroy,
    GetUserData,
    SetUserData,
    SetNotifyProc,
    SetDestroyProc,
    DefaultNotify,
    GetDialog,
    GetID,
    GetItemType,
    SetItemStyle,
    GetItemStyle,
    GetBoundsRect,
    SetBoundsRect,
    SetFont,
    GetFont,
    SetTextW,
    GetTextW,
    GetTextLengthW,
    SetTipStringW,
    Enable,
    IsEnabled,
    Show,
    IsVisible,
    SetPictureID,
    GetPictureID,
    SetSelectedPictureID,
    SetDisabledPictureID,
    SetJustify,
    GetJustify,
    SetCursorID,
    GetCursorID,
    GetList,
    GetBooleanValue,
    SetBooleanValue,
    GetIntValue,
    SetIntValue,
    GetFloatValue,
    SetFloatValue,
    SetMinIntValue,
    SetMaxIntValue,
    SetMinFloatValue,
    SetMaxFloatValue,
    SetPrecision,
    SetUnits,
    SetDrawProc,
    SetTrackProc,
    DefaultDraw,
    DefaultTrack,
    Invalidate,
    GetTrackProc,
    GetMaxIntValue,
    GetMaxFloatValue,
};

}  // namespace

void InstallADMItemSuite(Host& host)
{
    host.AddSuite(kADMItemSuite, 9, &kSuite);
}

}  // namespace standin
