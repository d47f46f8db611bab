// "ADM Basic Suite" of the stand-in host (version 8): alerts answered from
// the dialog manager's queue and logged with their button labels; the one main screen; the mouse
// pointer recorded.
#include "platform/host/admhost.h"
#include "platform/hostapi/admbasic.h"

namespace standin {
namespace {

void ErrorAlert(const ASUnicode* text)
{
    if (DialogManager* m = CurrentDialogs())
        m->ShowAlert("error", text, false);
}

void MessageAlert(const ASUnicode* text)
{
    if (DialogManager* m = CurrentDialogs())
        m->ShowAlert("message", text, false);
}

ASBoolean QuestionAlert(const ASUnicode* text)
{
    DialogManager* m = CurrentDialogs();
    return m && m->ShowAlert("question", text, true) != 0;
}

ASBoolean YesNoAlert(const ASUnicode* text)
{
    DialogManager* m = CurrentDialogs();
    return m && m->ShowAlert("yesno", text, true) != 0;
}

ASBoolean GetScreenDimensions(const ADMPoint* point, ADMRect* screen)
{
    DialogManager* m = CurrentDialogs();
    if (!m || !point || !screen)
        return false;
    ADMRect main = m->MainScreen();
    if (point->h < main.left || point->h >= main.right || point->v < main.top || point->v >= main.bottom)
        return false;
    *screen = main;
    return true;
}

// Recorded only: the headless host has no pointer to show.
void SetPlatformCursor(SPPluginRef plugin, int32_t cursorID)
{
    Host* host = Host::Current();
    if (!host)
        return;
    PlatformCursor& cursor = Cursor(*host);
    cursor.plugin = plugin;
    cursor.cursorID = cursorID;
    ++cursor.sets;
    cursor.history.push_back(cursorID);
}

void SetAlertButtonText(const ASUnicode* affirmative, const ASUnicode* other)
{
    if (DialogManager* m = CurrentDialogs())
        m->SetAlertButtonLabels(affirmative, other);
}

const ADMBasicSuite kSuite = {ErrorAlert,          MessageAlert,      QuestionAlert,     YesNoAlert,
                              GetScreenDimensions, SetPlatformCursor, SetAlertButtonText};

}  // namespace

void InstallADMBasicSuite(Host& host)
{
    host.AddSuite(kADMBasicSuite, 8, &kSuite);
}

}  // namespace standin
