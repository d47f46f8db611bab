// The kit's item wrapper: ties one item of the dialog manager to one control
// object. The object belongs to its item: the destroy procedure the kit
// registers deletes the object when the dialog manager destroys the item
// (when its dialog closes). Deleting the object first destroys its item.
// The dialog manager draws and tracks the item through the object's Draw
// and Track, whose base versions ask for the manager's defaults.
#pragma once

#include "platform/admkit/admkit.h"

class BaseADMItem {
public:
    // Creates a new item of the type in the dialog (Create).
    BaseADMItem(ADMDialogRef dialog, int32_t itemID, const char* itemType, const ADMRect& bounds,
                int32_t options);
    // Takes over an item the dialog manager made itself (a palette's flyout
    // menu): the object is tied to it exactly as to an item it created.
    explicit BaseADMItem(ADMItemRef existing);

    // Registers the kit's notify, destroy, draw and track procedures; 0.
    virtual ASErr Init();
    // The dialog manager's own look and tracking; subclasses that draw or
    // track themselves call these for what they leave to it.
    virtual void Draw(ADMDrawerRef drawer);
    virtual ASBoolean Track(ADMTrackerRef tracker);
    virtual void Notify(ADMNotifierRef notifier);
    // Number conversion of numeric items; the base reads and writes decimals.
    virtual ASBoolean TextToNumber(const char* text, float* number);
    virtual ASBoolean NumberToText(float number, char* text, int32_t size);
    virtual void DispatchDraw(ADMDrawerRef drawer);
    virtual ~BaseADMItem();
    virtual ADMItemRef Create(ADMDialogRef dialog, int32_t itemID, const char* itemType,
                              const ADMRect& bounds, int32_t options);

    BaseADMItem(const BaseADMItem&) = delete;
    BaseADMItem& operator=(const BaseADMItem&) = delete;

    ADMItemRef GetItemRef() const { return fItem; }
    // The object of an item tied through the kit, null for any other.
    static BaseADMItem* FromRef(ADMItemRef item);

    // Thin calls on the item; nothing happens (zero answers) without one.
    ADMDialogRef GetDialogRef() const;
    int32_t GetID() const;
    const char* GetItemType() const;
    ADMRect GetBoundsRect() const;
    void SetBoundsRect(const ADMRect& rect);
    void SetItemStyle(int32_t style);
    int32_t GetItemStyle() const;
    void SetFont(int32_t font);
    int32_t GetFont() const;
    void Enable(bool enable);
    bool IsEnabled() const;
    void Show(bool show);
    bool IsVisible() const;
    void SetPictureID(int32_t pictureID);
    int32_t GetPictureID() const;
    // The cursor resource shown over the item (0 the arrow, negative ids the
    // host's standard cursors).
    void SetCursorID(int32_t cursorID);
    int32_t GetCursorID() const;

protected:
    ADMItemRef fItem;

private:
    static ASErr InitProc(ADMItemRef item);
    static void NotifyProc(ADMItemRef item, ADMNotifierRef notifier);
    static void DestroyProc(ADMItemRef item);
    static void DrawProc(ADMItemRef item, ADMDrawerRef drawer);
    static ASBoolean TrackProc(ADMItemRef item, ADMTrackerRef tracker);
};
