// Types shared by the dialog manager's suites: references to dialogs, items,
// lists, entries, notifications, drawers and icons (opaque, owned by the
// dialog manager), rectangles and points in pixels, UTF-16 text, and the
// procedures through which the dialog manager calls the plug-in's objects.
#pragma once

#include <stdint.h>

#include "platform/hostapi/sptypes.h"

typedef uint16_t ASUnicode;  // one UTF-16 code unit

typedef struct ADMDialogRec* ADMDialogRef;
typedef struct ADMItemRec* ADMItemRef;
typedef struct ADMListRec* ADMListRef;
typedef struct ADMEntryRec* ADMEntryRef;
typedef struct ADMNotifierRec* ADMNotifierRef;
typedef struct ADMDrawerRec* ADMDrawerRef;
typedef struct ADMTrackerRec* ADMTrackerRef;
typedef struct ADMIconRec* ADMIconRef;
typedef struct ADMImageRec* ADMImageRef;
typedef void* ADMUserData;

// Pixels, y growing downward; widths are right - left.
struct ADMRect {
    int16_t top, left, bottom, right;
};
struct ADMPoint {
    int16_t h, v;
};

// Font ids: 1 dialog, 2 palette (small), 5 bold dialog; 2, 4, 6 and 8 are
// palette fonts.
constexpr int32_t kADMDialogFont = 1;
constexpr int32_t kADMPaletteFont = 2;
constexpr int32_t kADMBoldDialogFont = 5;

// Notification types.
#define kADMUserChangedNotifier "ADM User Changed Notifier"
#define kADMIntermediateChangedNotifier "ADM Intermediate Changed Notifier"
#define kADMBoundsChangedNotifier "ADM Bounds Changed Notifier"
// A palette was shown or hidden.
#define kADMShowWindowNotifier "ADM Show Window Notifier"
#define kADMHideWindowNotifier "ADM Hide Window Notifier"
#define kADMActivateWindowNotifier "ADM Activate Window Notifier"

// Item types the toolkit creates or measures.
#define kADMFrameType "ADM Frame Type"
#define kADMListBoxType "ADM List Box Type"
#define kADMHierarchyListBoxType "ADM Hierarchy List Box Type"
#define kADMPictureCheckBoxType "ADM Picture Check Box Button Type"
#define kADMPicturePushButtonType "ADM Picture Push Button Type"
#define kADMPictureRadioButtonType "ADM Picture Radio Button Type"
#define kADMPictureStaticType "ADM Picture Static Type"
#define kADMPopupListType "ADM Popup List Type"
#define kADMScrollbarType "ADM Scrollbar Type"
#define kADMScrollingPopupListType "ADM Scrolling Popup List Type"
#define kADMSliderType "ADM Slider Type"
#define kADMTextCheckBoxType "ADM Text Check Box Type"
#define kADMTextEditType "ADM Text Edit Type"
#define kADMTextEditMultiLineType "ADM Text Edit Multi Line Type"
#define kADMTextEditPopupType "ADM Text Edit Popup Type"
#define kADMPasswordTextEditType "ADM Password Text Edit Type"
#define kADMTextPushButtonType "ADM Text Push Button Type"
#define kADMTextRadioButtonType "ADM Text Radio Button Type"
#define kADMTextStaticType "ADM Text Static Type"
#define kADMTextStaticMultiLineType "ADM Text Static Multi Line Type"

// An item id the dialog manager chooses (unique within the dialog).
constexpr int32_t kADMUniqueItemID = 0;
// The flyout menu item every palette has.
constexpr int32_t kADMMenuItemID = -5;

// The dialog manager calls these; the kit wrappers register them.
typedef ASErr (*ADMDialogInitProc)(ADMDialogRef dialog);
typedef void (*ADMDialogNotifyProc)(ADMDialogRef dialog, ADMNotifierRef notifier);
typedef void (*ADMDialogDestroyProc)(ADMDialogRef dialog);
typedef ASErr (*ADMItemInitProc)(ADMItemRef item);
typedef void (*ADMItemNotifyProc)(ADMItemRef item, ADMNotifierRef notifier);
typedef void (*ADMItemDestroyProc)(ADMItemRef item);
typedef void (*ADMEntryNotifyProc)(ADMEntryRef entry, ADMNotifierRef notifier);
typedef void (*ADMEntryDestroyProc)(ADMEntryRef entry);
// Drawing: the drawer is valid only during the call; coordinates are local
// to the item (its top left corner is (0, 0)).
typedef void (*ADMItemDrawProc)(ADMItemRef item, ADMDrawerRef drawer);
// Mouse tracking: true when the event completed a user change of the item
// (or entry), which the dialog manager then notifies.
typedef ASBoolean (*ADMItemTrackProc)(ADMItemRef item, ADMTrackerRef tracker);
typedef ASBoolean (*ADMEntryTrackProc)(ADMEntryRef entry, ADMTrackerRef tracker);
// An entry is drawn with coordinates local to its list item; the drawer's
// bounds are the entry's row.
typedef void (*ADMEntryDrawProc)(ADMEntryRef entry, ADMDrawerRef drawer);

// Dialog timers: a timer id (0 for none), the tick procedure (true keeps
// the timer for another delay, false ends it) and the procedure called when
// a user action in the timer's abort mask ends it (with that action).
typedef int32_t ADMTimerRef;
typedef ASBoolean (*ADMDialogTimerProc)(ADMDialogRef dialog, ADMTimerRef timer);
typedef void (*ADMDialogTimerAbortProc)(ADMDialogRef dialog, ADMTimerRef timer, int32_t action);

// A font's vertical measures and its widest character, in pixels.
struct ADMFontInfo {
    int32_t height, ascent, descent, leading, maxWidth;
};

// A colour in 16-bit components.
struct ADMRGBColor {
    uint16_t red, green, blue;
};

// Colour indices of the dialog manager (the drawer's SetADMColor). Rows and
// marks that plug-ins draw themselves use 0, 1, 3, 5 and 15.
enum : int32_t {
    kADMBlackColor = 0,
    kADMWhiteColor = 1,
    kADMHiliteColor = 2,
    kADMHiliteTextColor = 3,
    kADMShadowColor = 4,
    kADMBackgroundColor = 5,
    kADMDisabledColor = 6,
    kADMRedColor = 7,
    kADMTextColor = 15,
};

// Tracker actions and modifiers (the tracker suite's GetAction and
// GetModifiers). While the button is held, every move of the mouse is an
// action of its own; the keys held are reported with every action. An
// action's bit in a timer's abort mask is 1 << action (none for a release).
constexpr int32_t kADMButtonDownAction = 2;
constexpr int32_t kADMButtonUpAction = -2;
constexpr int32_t kADMMouseMovedDownAction = 1;
constexpr int32_t kADMKeyDownAction = 18;
constexpr int32_t kADMMenuAction = 31;
constexpr uint32_t ADMActionMask(int32_t action)
{
    return action >= 0 && action < 32 ? uint32_t(1) << action : 0;
}
constexpr uint32_t kADMDoubleClickModifier = 0x0800;
constexpr uint32_t kADMOptionKeyModifier = 0x0080;
constexpr uint32_t kADMCommandKeyModifier = 0x0040;
constexpr uint32_t kADMShiftKeyModifier = 0x0020;
// The space bar held (the 2D fold view pans and zooms with it).
constexpr uint32_t kADMSpaceKeyModifier = 0x0100;

// Errors of the dialog manager.
constexpr ASErr kADMNoSuchResourceError = kvFourCC("!Res");
constexpr ASErr kADMNoPaletteAreaError = kvFourCC("!Pal");
