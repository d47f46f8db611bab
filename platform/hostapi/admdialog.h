// "ADM Dialog Suite": modal dialogs and palettes made from a dialog resource
// of the plug-in, their bounds, title, default and cancel items, and the
// procedures through which the dialog manager calls the plug-in.
#pragma once

#include "platform/hostapi/admtypes.h"

#define kADMDialogSuite "ADM Dialog Suite"
constexpr int32_t kADMDialogSuiteVersion = 10;

struct ADMDialogSuite {
    // Runs a modal dialog: makes it, calls the init procedure, runs until
    // EndModal and destroys it. The EndModal result, or -1 when the dialog
    // could not be made.
    int32_t (*Modal)(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style,
                     ADMDialogInitProc initProc, ADMUserData userData, int32_t options);
    int32_t (*PopupModal)(SPPluginRef plugin, const char* name, int32_t dialogID, ADMDialogInitProc initProc,
                          ADMUserData userData, int32_t options);
    // A palette: made, initialised and kept until Destroy. Null on failure.
    ADMDialogRef (*Create)(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style,
                           ADMDialogInitProc initProc, ADMUserData userData, int32_t options);
    // Destroys the items (their destroy procedures first), then the dialog.
    void (*Destroy)(ADMDialogRef dialog);
    void (*EndModal)(ADMDialogRef dialog, int32_t result, ASBoolean cancelled);

    ADMUserData (*GetUserData)(ADMDialogRef dialog);
    void (*SetNotifyProc)(ADMDialogRef dialog, ADMDialogNotifyProc proc);
    void (*SetDestroyProc)(ADMDialogRef dialog, ADMDialogDestroyProc proc);
    void (*DefaultNotify)(ADMDialogRef dialog, ADMNotifierRef notifier);

    // Bounds on the screen; the local rectangle starts at (0, 0).
    void (*GetLocalRect)(ADMDialogRef dialog, ADMRect* rect);
    void (*GetBoundsRect)(ADMDialogRef dialog, ADMRect* rect);
    void (*Move)(ADMDialogRef dialog, int32_t x, int32_t y);
    void (*Size)(ADMDialogRef dialog, int32_t width, int32_t height);
    void (*SetMaxWidth)(ADMDialogRef dialog, int32_t width);
    void (*SetMaxHeight)(ADMDialogRef dialog, int32_t height);

    void (*SetTextW)(ADMDialogRef dialog, const ASUnicode* text);
    void (*SetDefaultItemID)(ADMDialogRef dialog, int32_t itemID);
    int32_t (*GetDefaultItemID)(ADMDialogRef dialog);
    void (*SetCancelItemID)(ADMDialogRef dialog, int32_t itemID);
    int32_t (*GetCancelItemID)(ADMDialogRef dialog);
    ADMItemRef (*GetItem)(ADMDialogRef dialog, int32_t itemID);

    // A timer of the dialog that ticks after `milliseconds` (and again each
    // time its procedure answers true); a user action whose bit is in
    // `abortMask` ends it through the abort procedure first. 0 for an
    // unknown dialog. Timers go with their dialog, without a call.
    ADMTimerRef (*CreateTimer)(ADMDialogRef dialog, uint32_t milliseconds, uint32_t abortMask,
                               ADMDialogTimerProc timerProc, ADMDialogTimerAbortProc abortProc,
                               int32_t options);
    // Ends the timer without calling either procedure.
    void (*AbortTimer)(ADMDialogRef dialog, ADMTimerRef timer);

    // Shows or hides a palette; a change notifies the dialog ("ADM Show
    // Window Notifier", "ADM Hide Window Notifier").
    void (*Show)(ADMDialogRef dialog, ASBoolean show);
    ASBoolean (*IsVisible)(ADMDialogRef dialog);
    // The smallest size the palette can be given.
    void (*SetMinWidth)(ADMDialogRef dialog, int32_t width);
    void (*SetMinHeight)(ADMDialogRef dialog, int32_t height);
};
