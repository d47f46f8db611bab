// The rotate-and-resave timer; see QX_3DRotateAndResaveTimer.h.
#include "plugins/viewer3d/plugin/QX_3DRotateAndResaveTimer.h"

#include "framework/dialogs/JQADM_Alerts.h"
#include "framework/dialogs/QX_CadDocumentRotation.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/hostapi/aiactionmanager.h"
#include "plugins/viewer3d/plugin/QX_3DMvdTimers.h"

namespace {

// The host's action manager, when it is there. Acquired for the one play
// and given back.
class ActionManager {
public:
    ActionManager()
    {
        if (sSPBasic && sSPBasic->AcquireSuite &&
            sSPBasic->AcquireSuite(kAIActionManagerSuite, kVersion, &suite) != 0)
            suite = nullptr;
    }
    ~ActionManager()
    {
        if (suite)
            sSPBasic->ReleaseSuite(kAIActionManagerSuite, kVersion);
    }
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    const AIActionManagerSuite* get() const { return static_cast<const AIActionManagerSuite*>(suite); }

private:
    static constexpr int32_t kVersion = 1003;
    const void* suite = nullptr;
};

}  // namespace

QX_3DRotateAndResaveTimer::QX_3DRotateAndResaveTimer(QXW_AIPlugin* plugin)
    : QXW_AITimer(plugin, kQX3DRotateAndResaveTimerName, kQX3DRotateAndResavePeriod)
{
    QX_3DSetTimerActive(this, false);
}

ASErr QX_3DRotateAndResaveTimer::GoTimer(AITimerMessage*, const char*)
{
    QX_3DSetTimerActive(this, false);
    int32_t rotation = 0;
    if (ASErr error = QX_CadDocumentRotation::GetPreviewRotate(&rotation))
        return error;
    int32_t angle = -rotation;
    if (angle <= -1)
        angle += 360;
    if (ASErr error = QX_CadDocumentRotation::RotateDocument(angle, 0))
        return error;
    ActionManager actions;
    if (!actions.get() || !actions.get()->PlayActionEvent) {
        JQADM_MessageAlert(kQX3DNoActionManagerAlert);
        return 0;
    }
    try {
        return actions.get()->PlayActionEvent(kQX3DSaveAction, kDialogOff, nullptr);
    } catch (...) {
        JQADM_MessageAlert(kQX3DButtonModeAlert "\n" kQX3DActionAbortedLine);
        return 1;
    }
}
