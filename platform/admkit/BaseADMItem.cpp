// The kit's item wrapper; see BaseADMItem.h.
#include "platform/admkit/BaseADMItem.h"

#include <stdio.h>
#include <stdlib.h>

BaseADMItem::BaseADMItem(ADMDialogRef dialog, int32_t itemID, const char* itemType, const ADMRect& bounds,
                         int32_t options)
    : fItem(nullptr)
{
    Create(dialog, itemID, itemType, bounds, options);
}

BaseADMItem::BaseADMItem(ADMItemRef existing) : fItem(nullptr)
{
    const ADMItemSuite* suite = ADMKit_Item();
    if (!suite || !existing)
        return;
    suite->SetUserData(existing, this);
    fItem = existing;
    Init();
}

BaseADMItem::~BaseADMItem()
{
    if (fItem) {
        const ADMItemSuite* suite = ADMKit_Item();
        ADMItemRef item = fItem;
        fItem = nullptr;
        if (suite) {
            // Deleted by its owner: the item must not delete the object again.
            suite->SetNotifyProc(item, nullptr);
            suite->SetDestroyProc(item, nullptr);
            suite->SetDrawProc(item, nullptr);
            suite->SetTrackProc(item, nullptr);
            suite->Destroy(item);
        }
    }
}

ADMItemRef BaseADMItem::Create(ADMDialogRef dialog, int32_t itemID, const char* itemType,
                               const ADMRect& bounds, int32_t options)
{
    const ADMItemSuite* suite = ADMKit_Item();
    if (!suite || fItem)
        return fItem;
    return suite->Create(dialog, itemID, itemType, &bounds, InitProc, this, options);
}

ASErr BaseADMItem::InitProc(ADMItemRef item)
{
    const ADMItemSuite* suite = ADMKit_Item();
    BaseADMItem* object = suite ? static_cast<BaseADMItem*>(suite->GetUserData(item)) : nullptr;
    if (!object)
        return kSPBadParameterError;
    object->fItem = item;
    return object->Init();
}

void BaseADMItem::DrawProc(ADMItemRef item, ADMDrawerRef drawer)
{
    if (BaseADMItem* object = FromRef(item))
        object->DispatchDraw(drawer);
}

ASBoolean BaseADMItem::TrackProc(ADMItemRef item, ADMTrackerRef tracker)
{
    BaseADMItem* object = FromRef(item);
    return object ? object->Track(tracker) : false;
}

void BaseADMItem::NotifyProc(ADMItemRef item, ADMNotifierRef notifier)
{
    if (BaseADMItem* object = FromRef(item))
        object->Notify(notifier);
}

void BaseADMItem::DestroyProc(ADMItemRef item)
{
    if (BaseADMItem* object = FromRef(item)) {
        object->fItem = nullptr;  // the item is going; the destructor leaves it alone
        delete object;
    }
}

BaseADMItem* BaseADMItem::FromRef(ADMItemRef item)
{
    const ADMItemSuite* suite = ADMKit_Item();
    if (!suite || !item)
        return nullptr;
    auto* object = static_cast<BaseADMItem*>(suite->GetUserData(item));
    return object && object->fItem == item ? object : nullptr;
}

ASErr BaseADMItem::Init()
{
    if (const ADMItemSuite* suite = ADMKit_Item()) {
        suite->SetNotifyProc(fItem, NotifyProc);
        suite->SetDestroyProc(fItem, DestroyProc);
        suite->SetDrawProc(fItem, DrawProc);
        suite->SetTrackProc(fItem, TrackProc);
    }
    return 0;
}

void BaseADMItem::Draw(ADMDrawerRef drawer)
{
    const ADMItemSuite* suite = ADMKit_Item();
    if (suite && fItem)
        suite->DefaultDraw(fItem, drawer);
}

ASBoolean BaseADMItem::Track(ADMTrackerRef tracker)
{
    const ADMItemSuite* suite = ADMKit_Item();
    return suite && fItem ? suite->DefaultTrack(fItem, tracker) : false;
}

void BaseADMItem::Notify(ADMNotifierRef notifier)
{
    if (const ADMItemSuite* suite = ADMKit_Item())
        suite->DefaultNotify(fItem, notifier);
}

ASBoolean BaseADMItem::TextToNumber(const char* text, float* number)
{
    if (!text || !number)
        return false;
    char* end = nullptr;
    float value = strtof(text, &end);
    if (end == text)
        return false;
    *number = value;
    return true;
}

ASBoolean BaseADMItem::NumberToText(float number, char* text, int32_t size)
{
    if (!text || size <= 0)
        return false;
    int written = snprintf(text, static_cast<size_t>(size), "%g", static_cast<double>(number));
    return written >= 0 && written < size;
}

void BaseADMItem::DispatchDraw(ADMDrawerRef drawer)
{
    Draw(drawer);
}

ADMDialogRef BaseADMItem::GetDialogRef() const
{
    const ADMItemSuite* suite = ADMKit_Item();
    return suite && fItem ? suite->GetDialog(fItem) : nullptr;
}

int32_t BaseADMItem::GetID() const
{
    const ADMItemSuite* suite = ADMKit_Item();
    return suite && fItem ? suite->GetID(fItem) : 0;
}

const char* BaseADMItem::GetItemType() const
{
    const ADMItemSuite* suite = ADMKit_Item();
    return suite && fItem ? suite->GetItemType(fItem) : "";
}

ADMRect BaseADMItem::GetBoundsRect() const
{
    ADMRect rect = {0, 0, 0, 0};
    const ADMItemSuite* suite = ADMKit_Item();
    if (suite && fItem)
        suite->GetBoundsRect(fItem, &rect);
    return rect;
}

void BaseADMItem::SetBoundsRect(const ADMRect& rect)
{
    const ADMItemSuite* suite = ADMKit_Item();
    if (suite && fItem)
        suite->SetBoundsRect(fItem, &rect);
}

void BaseADMItem::SetItemStyle(int32_t style)
{
    const ADMItemSuite* suite = ADMKit_Item();
    if (suite && fItem)
        suite->SetItemStyle(fItem, style);
}

int32_t BaseADMItem::GetItemStyle() const
{
    const ADMItemSuite* suite = ADMKit_Item();
    return suite && fItem ? suite->GetItemStyle(fItem) : 0;
}

void BaseADMItem::SetFont(int32_t font)
{
    const ADMItemSuite* suite = ADMKit_Item();
    if (suite && fItem)
        suite->SetFont(fItem, font);
}

int32_t BaseADMItem::GetFont() const
{
    const ADMItemSuite* suite = ADMKit_Item();
    return suite && fItem ? suite->GetFont(fItem) : 0;
}

void BaseADMItem::Enable(bool enable)
{
    const ADMItemSuite* suite = ADMKit_Item();
    if (suite && fItem)
        suite->Enable(fItem, enable);
}

bool BaseADMItem::IsEnabled() const
{
    const ADMItemSuite* suite = ADMKit_Item();
    return suite && fItem && suite->IsEnabled(fItem);
}

void BaseADMItem::Show(bool show)
{
    const ADMItemSuite* suite = ADMKit_Item();
    if (suite && fItem)
        suite->Show(fItem, show);
}

bool BaseADMItem::IsVisible() const
{
    const ADMItemSuite* suite = ADMKit_Item();
    return suite && fItem && suite->IsVisible(fItem);
}

void BaseADMItem::SetPictureID(int32_t pictureID)
{
    const ADMItemSuite* suite = ADMKit_Item();
    if (!suite || !fItem)
        return;
    suite->SetPictureID(fItem, pictureID);
    suite->SetSelectedPictureID(fItem, pictureID);
    suite->SetDisabledPictureID(fItem, pictureID);
}

int32_t BaseADMItem::GetPictureID() const
{
    const ADMItemSuite* suite = ADMKit_Item();
    return suite && fItem ? suite->GetPictureID(fItem) : 0;
}

void BaseADMItem::SetCursorID(int32_t cursorID)
{
    if (const ADMItemSuite* suite = ADMKit_Item())
        if (fItem)
            suite->SetCursorID(fItem, cursorID);
}

int32_t BaseADMItem::GetCursorID() const
{
    const ADMItemSuite* suite = ADMKit_Item();
    return suite && fItem ? suite->GetCursorID(fItem) : 0;
}
