// The one dialog timer on the dialog manager's clock: a tick that answers
// false ends it, true keeps it ticking; starting it for a second dialog ends
// the first one's (its abort hook runs once); a user action in the abort
// mask ends a timer started to stop on user actions; a closed or deleted
// dialog leaves no timer behind.
#include <memory>
#include <vector>

#include "control_dialogs.h"
#include "dialog_fixture.h"
#include "framework/dialogs/JQADM_ListEntry.h"
#include "framework/dialogs/JQADM_MenuEntry.h"
#include "framework/dialogs/JQADM_NumericEdit.h"
#include "framework/dialogs/JQADM_TextPushButton.h"

namespace {

using dlgtest::BuiltModal;
using dlgtest::BuiltPalette;
using standin::DialogDriver;

// A palette whose ticks answer from a script (true while it lasts, then
// false) and which logs the clock at each tick and every abort reason.
class TimerPalette : public BuiltPalette {
public:
    bool OnTimer() override
    {
        tickTimes.push_back(clock ? clock() : 0);
        runningDuringTick.push_back(IsTimerRunning());
        if (onTick)
            onTick();
        if (ticksToKeep > 0) {
            --ticksToKeep;
            return true;
        }
        return false;
    }
    void OnTimerAbort(int32_t action) override { aborts.push_back(action); }

    int ticksToKeep = 0;
    std::function<uint64_t()> clock;
    std::function<void()> onTick;
    std::vector<uint64_t> tickTimes;
    std::vector<bool> runningDuringTick;
    std::vector<int32_t> aborts;
};

class DialogTimer : public dlgtest::DialogTest {
protected:
    TimerPalette* Open(const char* name)
    {
        auto palette = std::make_unique<TimerPalette>();
        palette->clock = [this] { return Manager().Now(); };
        palette->build = [this](BuiltPalette& p) {
            buttons.push_back(new JQADM_TextPushButton(&p, "Check"));
            edits.push_back(new JQADM_NumericEdit(&p, 0, 100, 1, false, 3));
        };
        EXPECT_NE(nullptr, palette->Create(name, 3));
        palettes.push_back(std::move(palette));
        return palettes.back().get();
    }
    void TearDown() override
    {
        for (auto& p : palettes)
            if (p && p->GetDialogRef())
                p->Destroy();
        palettes.clear();
        EXPECT_TRUE(Manager().Timers().empty()) << "a timer outlived its dialog";
        dlgtest::DialogTest::TearDown();
    }
    DialogDriver Driver(TimerPalette* p)
    {
        return DialogDriver(Manager(), Manager().DialogOf(p->GetDialogRef()));
    }
    size_t HostTimersOf(TimerPalette* p)
    {
        return Manager().Timers(Manager().DialogOf(p->GetDialogRef())).size();
    }

    std::vector<std::unique_ptr<TimerPalette>> palettes;
    std::vector<JQADM_TextPushButton*> buttons;
    std::vector<JQADM_NumericEdit*> edits;
};

TEST_F(DialogTimer, TickAnsweringFalseEndsTheTimer)
{
    TimerPalette* p = Open("Check");
    DialogDriver driver = Driver(p);
    EXPECT_FALSE(p->IsTimerRunning());
    EXPECT_NE(0, p->StartTimer(400, false));
    EXPECT_TRUE(p->IsTimerRunning());
    driver.AdvanceClock(399);
    EXPECT_TRUE(p->tickTimes.empty()) << "not before its delay";
    driver.AdvanceClock(1);
    EXPECT_EQ((std::vector<uint64_t>{400}), p->tickTimes);
    EXPECT_EQ((std::vector<bool>{false}), p->runningDuringTick) << "the owner is forgotten while it ticks";
    EXPECT_FALSE(p->IsTimerRunning());
    EXPECT_EQ(0u, HostTimersOf(p));
    driver.AdvanceClock(5000);
    EXPECT_EQ(1u, p->tickTimes.size());
    EXPECT_TRUE(p->aborts.empty());
}

TEST_F(DialogTimer, TickAnsweringTrueKeepsTicking)
{
    TimerPalette* p = Open("Fold");
    DialogDriver driver = Driver(p);
    p->ticksToKeep = 3;
    p->StartTimer(10, true);
    driver.AdvanceClock(25);
    EXPECT_EQ((std::vector<uint64_t>{10, 20}), p->tickTimes);
    EXPECT_TRUE(p->IsTimerRunning()) << "it owns the timer again after a tick that answers true";
    driver.AdvanceClock(100);
    EXPECT_EQ((std::vector<uint64_t>{10, 20, 30, 40}), p->tickTimes) << "the fourth tick answers false";
    EXPECT_FALSE(p->IsTimerRunning());
    EXPECT_EQ(0u, HostTimersOf(p));
}

TEST_F(DialogTimer, SecondOwnerEndsTheFirstOwnersTimer)
{
    TimerPalette* first = Open("Wizard");
    TimerPalette* second = Open("Check");
    DialogDriver driver = Driver(first);
    first->ticksToKeep = 100;
    second->ticksToKeep = 100;
    first->StartTimer(10, false);
    driver.AdvanceClock(10);
    ASSERT_EQ(1u, first->tickTimes.size());

    second->StartTimer(10, false);
    EXPECT_EQ((std::vector<int32_t>{kJQADM_TimerTakenOver}), first->aborts) << "its hook runs once";
    EXPECT_FALSE(first->IsTimerRunning());
    EXPECT_TRUE(second->IsTimerRunning());
    EXPECT_EQ(0u, HostTimersOf(first)) << "no host timer keeps ticking into the first dialog";
    EXPECT_EQ(1u, HostTimersOf(second));
    driver.AdvanceClock(50);
    EXPECT_EQ(1u, first->tickTimes.size());
    EXPECT_EQ(5u, second->tickTimes.size());
    EXPECT_EQ(1u, first->aborts.size());

    // A dialog restarting its own timer replaces it: one host timer, no hook.
    second->StartTimer(30, false);
    second->StartTimer(30, false);
    EXPECT_EQ(1u, HostTimersOf(second));
    EXPECT_TRUE(second->aborts.empty());
    driver.AdvanceClock(30);
    EXPECT_EQ(6u, second->tickTimes.size());
    second->StopTimer();
    EXPECT_FALSE(second->IsTimerRunning());
    EXPECT_TRUE(Manager().Timers().empty());
    EXPECT_TRUE(second->aborts.empty()) << "stopping is not an abort";
}

TEST_F(DialogTimer, UserActionInTheMaskAbortsTheTimer)
{
    struct Case {
        const char* name;
        std::function<void(DialogDriver&, size_t)> act;
        int32_t reason;
    };
    const Case cases[] = {
        {"a click", [this](DialogDriver& d, size_t i) { d.Click(d.ItemByID(buttons[i]->GetID())); },
         kADMButtonDownAction},
        {"a mouse click",
         [this](DialogDriver& d, size_t i) { d.MouseClick(d.ItemByID(buttons[i]->GetID())); },
         kADMButtonDownAction},
        {"typing", [this](DialogDriver& d, size_t i) { d.EnterText(d.ItemByID(edits[i]->GetID()), "12"); },
         kADMKeyDownAction},
        {"a flyout choice", [](DialogDriver& d, size_t) { d.ChooseEntry(d.ItemByID(kADMMenuItemID), 0); },
         kADMMenuAction},
    };
    size_t index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerPalette* p = Open("Masked");
        new JQADM_MenuEntry(p, "Configure", false);
        DialogDriver driver = Driver(p);
        p->ticksToKeep = 100;
        p->StartTimer(400, true);
        driver.AdvanceClock(100);
        c.act(driver, index++);
        EXPECT_EQ((std::vector<int32_t>{c.reason}), p->aborts);
        EXPECT_FALSE(p->IsTimerRunning());
        EXPECT_EQ(0u, HostTimersOf(p));
        driver.AdvanceClock(1000);
        EXPECT_TRUE(p->tickTimes.empty());
        p->Destroy();
    }

    // A timer started without stop-on-user-action goes on through a click.
    TimerPalette* p = Open("Unmasked");
    DialogDriver driver = Driver(p);
    p->StartTimer(400, false);
    driver.AdvanceClock(100);
    driver.Click(driver.ItemByID(buttons.back()->GetID()));
    EXPECT_TRUE(p->aborts.empty());
    EXPECT_TRUE(p->IsTimerRunning());
    driver.AdvanceClock(300);
    EXPECT_EQ((std::vector<uint64_t>{Manager().Now()}), p->tickTimes);
}

TEST_F(DialogTimer, ClosedOrDeletedDialogLeavesNoTimer)
{
    // Closed by the program: the host timer goes with the dialog, and a
    // later owner does not call into the closed one.
    TimerPalette* closed = Open("Closed");
    closed->ticksToKeep = 100;
    closed->StartTimer(10, true);
    closed->Destroy();
    EXPECT_TRUE(Manager().Timers().empty());
    EXPECT_FALSE(closed->IsTimerRunning());
    TimerPalette* next = Open("Next");
    next->StartTimer(10, false);
    EXPECT_TRUE(closed->aborts.empty());
    next->StopTimer();

    // Deleted while its timer runs: the timer stops; the next owner never
    // reaches the deleted object (the sanitizer would see it).
    auto deleted = std::make_unique<TimerPalette>();
    deleted->build = [](BuiltPalette&) {};
    ASSERT_NE(nullptr, deleted->Create("Deleted", 3));
    deleted->StartTimer(10, true);
    EXPECT_EQ(1u, Manager().Timers().size());
    deleted.reset();
    EXPECT_TRUE(Manager().Timers().empty());
    next->ticksToKeep = 1;
    next->StartTimer(10, false);
    Driver(next).AdvanceClock(100);
    EXPECT_EQ(2u, next->tickTimes.size());

    // A modal dialog's timer ends with its run.
    BuiltModal modal;
    Script([&](DialogDriver& d) {
        modal.StartTimer(10, false);
        EXPECT_TRUE(modal.IsTimerRunning());
        d.AdvanceClock(5);
        modal.EndModal(0, true);
    });
    modal.Run("Modal");
    EXPECT_TRUE(Manager().Timers().empty());
    EXPECT_FALSE(modal.IsTimerRunning());
}

TEST_F(DialogTimer, TickMayHandTheTimerToAnotherDialog)
{
    TimerPalette* first = Open("First");
    TimerPalette* second = Open("Second");
    first->ticksToKeep = 100;  // would keep ticking, but hands over
    first->onTick = [second] { second->StartTimer(20, false); };
    first->StartTimer(10, false);
    Driver(first).AdvanceClock(10);
    EXPECT_TRUE(first->aborts.empty()) << "a ticking dialog does not own the timer";
    EXPECT_FALSE(first->IsTimerRunning());
    EXPECT_TRUE(second->IsTimerRunning());
    EXPECT_EQ(1u, Manager().Timers().size());
    Driver(first).AdvanceClock(100);
    EXPECT_EQ(1u, first->tickTimes.size());
    EXPECT_EQ(1u, second->tickTimes.size());
}

}  // namespace
