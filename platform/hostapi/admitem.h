// "ADM Item Suite": the controls of a dialog.
#pragma once

#include "platform/hostapi/admtypes.h"

#define kADMItemSuite "ADM Item Suite"
constexpr int32_t kADMItemSuiteVersion = 9;

struct ADMItemSuite {
    // A new item of the type in the dialog; the init procedure runs before
    // Create returns. Null for an unknown dialog or a failed init.
    ADMItemRef (*Create)(ADMDialogRef dialog, int32_t itemID, const char* itemType, const ADMRect* bounds,
                         ADMItemInitProc initProc, ADMUserData userData, int32_t options);
    void (*Destroy)(ADMItemRef item);

    ADMUserData (*GetUserData)(ADMItemRef item);
    // Ties an object to an item the dialog manager made itself (a palette's
    // flyout menu).
    void (*SetUserData)(ADMItemRef item, ADMUserData userData);
    void (*SetNotifyProc)(ADMItemRef item, ADMItemNotifyProc proc);
    void (*SetDestroyProc)(ADMItemRef item, ADMItemDestroyProc proc);
    void (*DefaultNotify)(ADMItemRef item, ADMNotifierRef notifier);

    ADMDialogRef (*GetDialog)(ADMItemRef item);
    int32_t (*GetID)(ADMItemRef item);
    // The type name; the text stays valid as long as the item.
    const char* (*GetItemType)(ADMItemRef item);
    void (*SetItemStyle)(ADMItemRef item, int32_t style);
    int32_t (*GetItemStyle)(ADMItemRef item);

    void (*GetBoundsRect)(ADMItemRef item, ADMRect* rect);
    void (*SetBoundsRect)(ADMItemRef item, const ADMRect* rect);

    void (*SetFont)(ADMItemRef item, int32_t font);
    int32_t (*GetFont)(ADMItemRef item);
    void (*SetTextW)(ADMItemRef item, const ASUnicode* text);
    // Copies at most maxLength - 1 code units and a terminator.
    void (*GetTextW)(ADMItemRef item, ASUnicode* text, int32_t maxLength);
    int32_t (*GetTextLengthW)(ADMItemRef item);
    void (*SetTipStringW)(ADMItemRef item, const ASUnicode* text);

    void (*Enable)(ADMItemRef item, ASBoolean enable);
    ASBoolean (*IsEnabled)(ADMItemRef item);
    void (*Show)(ADMItemRef item, ASBoolean show);
    ASBoolean (*IsVisible)(ADMItemRef item);

    void (*SetPictureID)(ADMItemRef item, int32_t pictureID);
    int32_t (*GetPictureID)(ADMItemRef item);
    void (*SetSelectedPictureID)(ADMItemRef item, int32_t pictureID);
    void (*SetDisabledPictureID)(ADMItemRef item, int32_t pictureID);

    // Text alignment of a text item: 0 left, 1 centred, 2 right.
    void (*SetJustify)(ADMItemRef item, int32_t justify);
    int32_t (*GetJustify)(ADMItemRef item);
    // The cursor shown over the item (a cursor id of the dialog manager).
    void (*SetCursorID)(ADMItemRef item, int32_t cursorID);
    int32_t (*GetCursorID)(ADMItemRef item);

    // The list of a list or menu item, null for other items.
    ADMListRef (*GetList)(ADMItemRef item);

    // The item's one value: a check box's state is the value != 0, a
    // slider's position the integer value, an edit's number the float value.
    // Values are clamped to the item's ranges; an edit that has a numeric
    // value, range or precision shows its value with that many decimals.
    ASBoolean (*GetBooleanValue)(ADMItemRef item);
    void (*SetBooleanValue)(ADMItemRef item, ASBoolean value);
    int32_t (*GetIntValue)(ADMItemRef item);
    void (*SetIntValue)(ADMItemRef item, int32_t value);
    float (*GetFloatValue)(ADMItemRef item);
    void (*SetFloatValue)(ADMItemRef item, float value);
    void (*SetMinIntValue)(ADMItemRef item, int32_t value);
    void (*SetMaxIntValue)(ADMItemRef item, int32_t value);
    void (*SetMinFloatValue)(ADMItemRef item, float value);
    void (*SetMaxFloatValue)(ADMItemRef item, float value);
    // Decimals shown by a numeric edit (negative counts as 0).
    void (*SetPrecision)(ADMItemRef item, int32_t decimals);
    // The unit shown after an edit's number; kADMNoUnits shows none.
    void (*SetUnits)(ADMItemRef item, int32_t units);

    // The procedures through which the dialog manager has the item drawn and
    // its mouse events tracked, and its own look and tracking, which those
    // procedures call for what they leave to it.
    void (*SetDrawProc)(ADMItemRef item, ADMItemDrawProc proc);
    void (*SetTrackProc)(ADMItemRef item, ADMItemTrackProc proc);
    void (*DefaultDraw)(ADMItemRef item, ADMDrawerRef drawer);
    ASBoolean (*DefaultTrack)(ADMItemRef item, ADMTrackerRef tracker);
    // Asks for the item to be drawn again (at its dialog's next update).
    void (*Invalidate)(ADMItemRef item);
    // The track procedure set last, null when none is set. An item detaches
    // its procedure (SetTrackProc null) while it must not be tracked again,
    // and attaches it again with what this returned.
    ADMItemTrackProc (*GetTrackProc)(ADMItemRef item);
    // The upper ends of the item's ranges.
    int32_t (*GetMaxIntValue)(ADMItemRef item);
    float (*GetMaxFloatValue)(ADMItemRef item);
};

// Units of a numeric edit. Values are points whatever the unit: the edit
// shows and reads them converted into the unit.
constexpr int32_t kADMNoUnits = 0;
constexpr int32_t kADMPointUnits = 1;
constexpr int32_t kADMInchUnits = 2;
constexpr int32_t kADMMillimeterUnits = 3;
constexpr int32_t kADMCentimeterUnits = 4;
constexpr int32_t kADMPicaUnits = 5;
constexpr int32_t kADMPixelUnits = 10;
