// The base of every dialog and palette. Dialogs never build themselves in
// their constructors: the dialog manager calls Init, which sets the margins
// and the initial width 206 and then calls CreateItems, InitItems and
// Layout, in this order. Layout runs again only when the user resizes
// (programmatic moves and resizes keep `ready` false while they work).
// Control changes reach ItemChanged.
//
// Also the toolkit's process-wide values: the plug-in reference every dialog
// and picture is made with (the first SetPluginRef of the plug-in's
// generation wins, QXW_AISuiteManager::BeginGeneration), the pending title
// of the next dialog, the picture ids of the message and critical dialogs,
// and the one dialog timer: at most one dialog owns it at a time, and
// starting it for another dialog ends the running one first (its
// OnTimerAbort runs), so that no host timer ever ticks into a dialog that
// no longer owns it or no longer exists.
#pragma once

#include <stdint.h>

#include "framework/dialogs/JQADM_Metrics.h"
#include "platform/admkit/BaseADMDialog.h"

class JQADM_Item;

// Fixed resource numbers of the toolkit.
constexpr int32_t kJQADM_DialogResourceID = 16100;
constexpr int32_t kJQADM_DefaultMessagePictureID = 16102;
constexpr int32_t kJQADM_DefaultCriticalPictureID = 16103;
constexpr int32_t kJQADM_PaletteIconID0 = 16110;
constexpr int32_t kJQADM_PaletteIconID1 = 16111;
constexpr int32_t kJQADM_FlyoutMenuID = 16112;

// The user actions that end a timer started with stop-on-user-action.
constexpr uint32_t kJQADM_TimerAbortMask = 0x80040006;
// The abort reason when another dialog's StartTimer ended the timer.
constexpr int32_t kJQADM_TimerTakenOver = 0;

// Points the dialog kit at the plug-in's suite table (the rows of the
// dialog manager's suites). Idempotent; every entry of the toolkit calls it.
void JQADM_BindKitSuites();

class JQADM_Dialog : public BaseADMDialog {
public:
    JQADM_Dialog();
    // Stops this dialog's timer, if it runs.
    ~JQADM_Dialog() override;

    // The first call of a plug-in generation wins; later calls of the same
    // generation change nothing.
    static void SetPluginRef(SPPluginRef plugin);
    static SPPluginRef GetPluginRef();
    static void SetMessagePictureID(int32_t id);
    static int32_t GetMessagePictureID();
    static void SetCriticalPictureID(int32_t id);
    static int32_t GetCriticalPictureID();
    // The name passed to the last Run or Create ("" before any).
    static const char* GetPendingTitle();

    ASErr Init() override;
    void Notify(ADMNotifierRef notifier) override;

    virtual void CreateItems();
    virtual void InitItems();
    virtual void SaveValues();
    virtual void Layout();
    virtual void ItemChanged(JQADM_Item* item);
    virtual const JQADM_Metrics& GetMetrics() const = 0;
    // A tick of this dialog's timer; true keeps the timer running.
    virtual bool OnTimer();
    // The timer ended without a tick: a user action in its abort mask (the
    // action), or another dialog's StartTimer (kJQADM_TimerTakenOver).
    virtual void OnTimerAbort(int32_t action);

    // Makes this dialog the timer's owner and starts a host timer of the
    // delay, ended by user actions when asked; a timer that runs for another
    // dialog is ended first, one of this dialog's own replaced silently. The
    // host timer id, 0 when the dialog manager made none.
    ADMTimerRef StartTimer(uint32_t milliseconds, bool stopOnUserAction);
    // Ends the timer when this dialog owns it; no hook runs.
    void StopTimer();
    bool IsTimerRunning() const;

    void SetSize(int32_t width, int32_t height);
    void MoveTo(int32_t x, int32_t y);
    // At most 1024 UTF-16 code units; translated through `domain` when asked.
    void SetTitle(const char* text, bool translate);
    void SetMargins(int32_t value);
    ADMRect GetContentRect() const;
    void SizeToContent(const ADMRect& content);
    void PlaceItem(JQADM_Item* control, int32_t flags);
    int32_t GetDefaultFont() const;
    // Centred horizontally on the main screen, at a third of the free height.
    void Center();

    bool IsReady() const { return ready; }
    const char* GetDomain() const { return domain; }

protected:
    static void SetPendingTitle(const char* title);

    bool ready;
    const char* domain;
    int32_t marginTop;
    int32_t marginBottom;
    int32_t marginLeft;
    int32_t marginRight;
};
