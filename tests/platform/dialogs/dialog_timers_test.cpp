// Dialog timers of the headless dialog manager on its own clock: ticks in
// the order they come due, re-arming, the abort mask against each kind of
// user action, silent aborts, timers that go with their dialog, and
// procedures that change the timers while they run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialogs/dialogdriver.h"
#include "platform/dialogs/dialogmanager.h"

namespace {

using standin::AdmDialog;
using standin::DialogDriver;
using standin::DialogManager;

struct Log {
    std::vector<std::string> lines;
    int keep = 0;  // ticks that answer true before the first false
    std::function<void()> onTick;
} sLog;
DialogManager* sManager = nullptr;

ASBoolean Tick(ADMDialogRef dialog, ADMTimerRef timer)
{
    AdmDialog* d = sManager->DialogOf(dialog);
    sLog.lines.push_back("tick " + (d ? d->name : std::string("?")) + " #" + std::to_string(timer) + " at " +
                         std::to_string(sManager->Now()));
    if (sLog.onTick)
        sLog.onTick();
    if (sLog.keep > 0) {
        --sLog.keep;
        return true;
    }
    return false;
}

void Abort(ADMDialogRef dialog, ADMTimerRef timer, int32_t action)
{
    AdmDialog* d = sManager->DialogOf(dialog);
    sLog.lines.push_back("abort " + (d ? d->name : std::string("?")) + " #" + std::to_string(timer) + " by " +
                         std::to_string(action));
}

class DialogTimers : public ::testing::Test {
protected:
    void SetUp() override
    {
        sLog = Log();
        sManager = &manager;
        manager.SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
        a = manager.CreatePalette(nullptr, "A", 16100, 0, nullptr, nullptr, 0);
        b = manager.CreatePalette(nullptr, "B", 16100, 0, nullptr, nullptr, 0);
        ASSERT_NE(nullptr, a);
        ASSERT_NE(nullptr, b);
    }
    void TearDown() override { sManager = nullptr; }
    DialogManager manager;
    AdmDialog* a = nullptr;
    AdmDialog* b = nullptr;
};

TEST_F(DialogTimers, TicksComeInTheOrderOfTheirTimes)
{
    sLog.keep = 3;
    ADMTimerRef slow = manager.CreateTimer(a, 25, 0, Tick, Abort);
    ADMTimerRef fast = manager.CreateTimer(b, 10, 0, Tick, Abort);
    ASSERT_NE(0, slow);
    ASSERT_NE(slow, fast);
    manager.AdvanceClock(60);
    // Both answer from one count of three trues: B at 10 and 20 and A at 25
    // use them up, so B ends at 30 and A at 50.
    std::vector<std::string> expected = {
        "tick B #2 at 10", "tick B #2 at 20", "tick A #1 at 25", "tick B #2 at 30", "tick A #1 at 50",
    };
    EXPECT_EQ(expected, sLog.lines);
    EXPECT_EQ(60u, manager.Now());
    EXPECT_TRUE(manager.Timers().empty());
}

TEST_F(DialogTimers, AbortMaskPicksTheActionsThatEndATimer)
{
    struct Case {
        const char* name;
        std::function<void(DialogDriver&)> act;
        int32_t action;
    };
    const Case cases[] = {
        {"button down", [](DialogDriver& d) { d.ResizeAsUser(300, 200); }, kADMButtonDownAction},
        {"key down", [](DialogDriver& d) { d.PressReturn(); }, kADMKeyDownAction},
        {"button up",
         [](DialogDriver& d) {
             d.Track(d.ItemByID(1), kADMButtonUpAction, {1, 1});
         },
         kADMButtonUpAction},
    };
    standin::AdmItem* button =
        manager.CreateItem(a, 0, kADMTextPushButtonType, {0, 0, 20, 60}, nullptr, nullptr, 0);
    ASSERT_NE(nullptr, button);
    a->defaultItemID = button->id;
    const uint32_t mask = ADMActionMask(kADMButtonDownAction) | ADMActionMask(kADMKeyDownAction);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sLog = Log();
        ADMTimerRef masked = manager.CreateTimer(a, 100, mask, Tick, Abort);
        ADMTimerRef unmasked = manager.CreateTimer(b, 100, 0, Tick, Abort);
        DialogDriver driver(manager, a);
        c.act(driver);
        bool inMask = (mask & ADMActionMask(c.action)) != 0;
        std::vector<std::string> expected;
        if (inMask)
            expected.push_back("abort A #" + std::to_string(masked) + " by " + std::to_string(c.action));
        EXPECT_EQ(expected, sLog.lines);
        EXPECT_EQ(inMask ? 1u : 2u, manager.Timers().size()) << "the unmasked timer always stays";
        manager.AbortTimer(a, masked);
        manager.AbortTimer(b, unmasked);
        EXPECT_TRUE(manager.Timers().empty());
    }
    EXPECT_EQ(0u, ADMActionMask(-1));
    EXPECT_EQ(0u, ADMActionMask(32));
}

TEST_F(DialogTimers, AbortTimerIsSilentAndTimersGoWithTheirDialog)
{
    ADMTimerRef first = manager.CreateTimer(a, 10, ~0u, Tick, Abort);
    manager.CreateTimer(a, 20, ~0u, Tick, Abort);
    manager.CreateTimer(b, 30, 0, Tick, Abort);
    manager.AbortTimer(b, first);  // another dialog's id: nothing
    EXPECT_EQ(3u, manager.Timers().size());
    manager.AbortTimer(a, first);
    EXPECT_EQ(1u, manager.Timers(a).size());
    manager.DestroyDialog(a);
    EXPECT_EQ(1u, manager.Timers().size());
    manager.AdvanceClock(100);
    EXPECT_EQ((std::vector<std::string>{"tick B #3 at 30"}), sLog.lines) << "no call for the closed dialog's";
    EXPECT_EQ(0, manager.CreateTimer(a, 10, 0, Tick, Abort)) << "a closed dialog gets none";
}

TEST_F(DialogTimers, ProceduresMayChangeTheTimersWhileTheyRun)
{
    // A tick that closes its own dialog, and one that starts a new timer.
    sLog.keep = 100;
    manager.CreateTimer(a, 10, 0, Tick, Abort);
    int ticks = 0;
    sLog.onTick = [&] {
        if (++ticks == 2) {
            manager.DestroyDialog(a);
            manager.CreateTimer(b, 5, 0, Tick, Abort);
        }
    };
    manager.AdvanceClock(40);
    std::vector<std::string> expected = {"tick A #1 at 10", "tick A #1 at 20", "tick B #2 at 25",
                                         "tick B #2 at 30", "tick B #2 at 35", "tick B #2 at 40"};
    EXPECT_EQ(expected, sLog.lines);

    // A zero delay ticks once per millisecond rather than forever.
    manager.AbortTimer(b, 2);
    sLog = Log();
    sLog.keep = 100;
    manager.CreateTimer(b, 0, 0, Tick, Abort);
    manager.AdvanceClock(3);
    EXPECT_EQ(4u, sLog.lines.size());
    manager.DestroyDialog(b);
}

}  // namespace
