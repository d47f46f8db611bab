// The dialog base: creation protocol, re-layout on user resizing, title,
// margins, centring, and the toolkit's process-wide values.
#include "framework/dialogs/JQADM_Dialog.h"

#include <string.h>

#include <string>

#include "designlib/runtime/sys.h"
#include "framework/dialogs/JQADM_Item.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_Resources.h"

namespace {

SPPluginRef sPluginRef = nullptr;
bool sPluginRefSet = false;
uint32_t sPluginRefGeneration = 0;
std::string sPendingTitle;
int32_t sMessagePictureID = kJQADM_DefaultMessagePictureID;
int32_t sCriticalPictureID = kJQADM_DefaultCriticalPictureID;

// The dialog timer: its owner and host timer id. While a tick runs the
// owner is forgotten and the ticking dialog kept apart, so that a tick may
// start, stop or close anything and the host timer still gets the right
// answer.
JQADM_Dialog* sTimerOwner = nullptr;
ADMTimerRef sTimerID = 0;
JQADM_Dialog* sTicking = nullptr;

JQADM_Dialog* TimerDialog(ADMDialogRef dialog)
{
    return dynamic_cast<JQADM_Dialog*>(BaseADMDialog::FromRef(dialog));
}

ASBoolean TimerProc(ADMDialogRef dialogRef, ADMTimerRef timer)
{
    JQADM_Dialog* dialog = TimerDialog(dialogRef);
    if (!dialog || dialog != sTimerOwner || timer != sTimerID)
        return false;  // a timer nobody owns any more ends here
    sTimerOwner = nullptr;
    JQADM_Dialog* outer = sTicking;
    sTicking = dialog;
    bool again = dialog->OnTimer();
    bool alive = sTicking == dialog;
    sTicking = outer;
    if (!alive || sTimerOwner)
        return false;  // deleted during the tick, or a new timer replaced this one
    if (!again || !dialog->GetDialogRef()) {
        sTimerID = 0;
        return false;
    }
    sTimerOwner = dialog;
    return true;
}

void TimerAbortProc(ADMDialogRef dialogRef, ADMTimerRef timer, int32_t action)
{
    JQADM_Dialog* dialog = TimerDialog(dialogRef);
    if (!dialog || dialog != sTimerOwner || timer != sTimerID)
        return;
    sTimerOwner = nullptr;
    sTimerID = 0;
    dialog->OnTimerAbort(action);
}

constexpr int kTitleUnits = 1024;

const char* const kKitSuites[] = {kADMBasicSuite, kADMDialogSuite,   kADMDialogGroupSuite, kADMDrawerSuite,
                                  kADMEntrySuite, kADMIconSuite,     kADMImageSuite,       kADMItemSuite,
                                  kADMListSuite,  kADMNotifierSuite, kADMTrackerSuite};

}  // namespace

void JQADM_BindKitSuites()
{
    // The table's slots live as long as the process, so binding once is
    // enough; the slots themselves follow every acquisition and release.
    static bool bound = false;
    if (bound)
        return;
    size_t count = 0;
    QXW_SuiteRow* rows = QXW_SuiteTable(&count);
    for (const char* name : kKitSuites) {
        for (size_t i = 0; i < count; ++i) {
            if (strcmp(rows[i].name, name) == 0) {
                ADMKit_BindSuite(name, rows[i].reference);
                break;
            }
        }
    }
    bound = true;
}

JQADM_Dialog::JQADM_Dialog()
    : ready(false), domain(nullptr), marginTop(0), marginBottom(0), marginLeft(0), marginRight(0)
{
    JQADM_BindKitSuites();
}

JQADM_Dialog::~JQADM_Dialog()
{
    StopTimer();
    if (sTicking == this)
        sTicking = nullptr;
}

ADMTimerRef JQADM_Dialog::StartTimer(uint32_t milliseconds, bool stopOnUserAction)
{
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (!suite || !fDialog)
        return 0;
    if (JQADM_Dialog* previous = sTimerOwner) {
        ADMTimerRef previousID = sTimerID;
        sTimerOwner = nullptr;
        sTimerID = 0;
        // A dialog the host has closed took its timer with it.
        if (ADMDialogRef previousRef = previous->GetDialogRef()) {
            suite->AbortTimer(previousRef, previousID);
            if (previous != this)
                previous->OnTimerAbort(kJQADM_TimerTakenOver);
        }
    }
    ADMTimerRef id = suite->CreateTimer(fDialog, milliseconds, stopOnUserAction ? kJQADM_TimerAbortMask : 0,
                                        TimerProc, TimerAbortProc, 0);
    if (id) {
        sTimerOwner = this;
        sTimerID = id;
    }
    return id;
}

void JQADM_Dialog::StopTimer()
{
    if (sTimerOwner != this)
        return;
    const ADMDialogSuite* suite = ADMKit_Dialog();
    if (suite && fDialog)
        suite->AbortTimer(fDialog, sTimerID);
    sTimerOwner = nullptr;
    sTimerID = 0;
}

bool JQADM_Dialog::IsTimerRunning() const
{
    return sTimerOwner == this && fDialog;
}

void JQADM_Dialog::SetPluginRef(SPPluginRef plugin)
{
    JQADM_BindKitSuites();
    // A plug-in loaded again in the same process must not make its dialogs
    // with the reference of the load before: the first call of each
    // generation wins.
    const uint32_t generation = QXW_AISuiteManager::Generation();
    if (sPluginRefSet && sPluginRefGeneration == generation)
        return;
    sPluginRef = plugin;
    sPluginRefSet = true;
    sPluginRefGeneration = generation;
}

SPPluginRef JQADM_Dialog::GetPluginRef()
{
    return sPluginRef;
}
void JQADM_Dialog::SetMessagePictureID(int32_t id)
{
    sMessagePictureID = id;
}
int32_t JQADM_Dialog::GetMessagePictureID()
{
    return sMessagePictureID;
}
void JQADM_Dialog::SetCriticalPictureID(int32_t id)
{
    sCriticalPictureID = id;
}
int32_t JQADM_Dialog::GetCriticalPictureID()
{
    return sCriticalPictureID;
}
const char* JQADM_Dialog::GetPendingTitle()
{
    return sPendingTitle.c_str();
}
void JQADM_Dialog::SetPendingTitle(const char* title)
{
    sPendingTitle = title ? title : "";
}

ASErr JQADM_Dialog::Init()
{
    ASErr error = BaseADMDialog::Init();
    if (error)
        return error;
    const JQADM_Metrics& metrics = GetMetrics();
    marginTop = metrics.GetTopMargin();
    marginBottom = metrics.GetBottomMargin();
    marginLeft = metrics.GetLeftMargin();
    marginRight = metrics.GetRightMargin();
    int32_t width = 0, height = 0;
    metrics.InitialDialogSize(this, &width, &height);
    SetSize(width, height);
    if (!sPendingTitle.empty()) {
        // Copied: the title's translation may itself set a new pending title
        // in a nested run.
        std::string title = sPendingTitle;
        SetTitle(title.c_str(), true);
    }
    CreateItems();
    InitItems();
    Layout();
    ready = true;
    return 0;
}

void JQADM_Dialog::Notify(ADMNotifierRef notifier)
{
    BaseADMDialog::Notify(notifier);
    const ADMNotifierSuite* notifiers = ADMKit_Notifier();
    if (ready && notifiers && notifiers->IsNotifierType(notifier, kADMBoundsChangedNotifier)) {
        ready = false;
        Layout();
        ready = true;
    }
}

void JQADM_Dialog::CreateItems()
{}
void JQADM_Dialog::InitItems()
{}
void JQADM_Dialog::SaveValues()
{}
void JQADM_Dialog::Layout()
{}
void JQADM_Dialog::ItemChanged(JQADM_Item*)
{}
bool JQADM_Dialog::OnTimer()
{
    return false;
}
void JQADM_Dialog::OnTimerAbort(int32_t)
{}

void JQADM_Dialog::SetSize(int32_t width, int32_t height)
{
    bool wasReady = ready;
    ready = false;
    Size(width, height);
    ready = wasReady;
}

void JQADM_Dialog::MoveTo(int32_t x, int32_t y)
{
    bool wasReady = ready;
    ready = false;
    Move(x, y);
    ready = wasReady;
}

void JQADM_Dialog::SetTitle(const char* text, bool translate)
{
    if (!text)
        text = "";
    if (translate)
        text = TranslateInDomain(domain, text, false);
    SysU16 title[kTitleUnits + 1];
    sysUtf8ToU16(text, title, kTitleUnits + 1);
    SetTextW(reinterpret_cast<const ASUnicode*>(title));
}

void JQADM_Dialog::SetMargins(int32_t value)
{
    marginTop = marginBottom = marginLeft = marginRight = value;
}

ADMRect JQADM_Dialog::GetContentRect() const
{
    ADMRect r = GetLocalRect();
    return {static_cast<int16_t>(r.top + marginTop), static_cast<int16_t>(r.left + marginLeft),
            static_cast<int16_t>(r.bottom - marginBottom), static_cast<int16_t>(r.right - marginRight)};
}

void JQADM_Dialog::SizeToContent(const ADMRect& content)
{
    SetSize(content.right - content.left + marginLeft + marginRight,
            content.bottom - content.top + marginTop + marginBottom);
}

void JQADM_Dialog::PlaceItem(JQADM_Item* control, int32_t flags)
{
    if (control)
        control->AlignToRect(GetContentRect(), flags);
}

int32_t JQADM_Dialog::GetDefaultFont() const
{
    return GetMetrics().isDialog ? kADMDialogFont : kADMPaletteFont;
}

void JQADM_Dialog::Center()
{
    ADMRect bounds = GetLocalRect();
    int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    ADMRect screen = {0, 0, 0, 0};
    const ADMBasicSuite* basic = ADMKit_Basic();
    ADMPoint origin = {0, 0};
    if (!basic || !basic->GetScreenDimensions(&origin, &screen))
        return;
    int32_t x = (screen.left + screen.right - width) / 2;
    int32_t y = screen.top + (screen.bottom - screen.top - height) / 3;
    MoveTo(x, y);
}
