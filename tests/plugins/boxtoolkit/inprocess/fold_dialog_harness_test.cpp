// The fold views' test dialog and design files: the dialog runs modally at
// 780 x 700 inside a toolkit message, a script's clicks reach it, its timer
// ticks only when the test moves the dialog manager's clock; the basic box
// files fold as the fold engine should see them (closed outline, a gap that
// only a larger closing distance closes, stored gap settings).
#include <gtest/gtest.h>

#include "designlib/toolkit/foldext.h"
#include "fold_dialog_fixture.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "support/fold_box_fixtures.h"

namespace {

using FoldDialogHarness = folddialog::FoldDialogTest;

TEST_F(FoldDialogHarness, RunsAtItsSizeAndTicksOnTheClock)
{
    folddialog::FoldTestDialog dialog;
    JQADM_TextPushButton* done = nullptr;
    dialog.onCreate = [&](folddialog::FoldTestDialog& d) { done = new JQADM_TextPushButton(&d, "Done"); };
    dialog.onItemChanged = [&](JQADM_Item* item) {
        if (item == done)
            dialog.EndModal(0, false);
    };
    int ticksWanted = 3;
    dialog.onTimer = [&] { return --ticksWanted > 0; };
    int32_t result = RunDialog(dialog, [&](standin::DialogDriver& driver) {
        EXPECT_EQ(folddialog::kWidth, driver.Dialog()->Width());
        EXPECT_EQ(folddialog::kHeight, driver.Dialog()->Height());
        dialog.StartTimer(10, false);
        driver.AdvanceClock(9);
        EXPECT_EQ(0, dialog.timerTicks);
        driver.AdvanceClock(100);
        EXPECT_EQ(3, dialog.timerTicks) << "the third tick stops the timer";
        EXPECT_FALSE(dialog.IsTimerRunning());
        driver.Click(Record(done));
    });
    EXPECT_EQ(0, result);
    EXPECT_TRUE(dialog.savedValues);
    ASSERT_EQ(1u, dialog.changedItems.size());
}

// (design, closing distance) -> fold check code and panel count: 6 box
// panels and 7 glue flaps when the outline is closed. The engine closes a
// gap up to twice the closing distance (each end may move that far).
TEST_F(FoldDialogHarness, BasicBoxFilesFoldAsWritten)
{
    struct Case {
        const char* name;
        foldboxes::BasicBoxFileOptions options;
        bool generator;  // written by the basic box generator itself
        float closeGaps;
        bool folds;
    };
    const Case cases[] = {
        {"generator's file", {}, true, 0.5f, true},
        {"builder's copy", {}, false, 0.5f, true},
        {"1 mm gap left open", {1.0, {}, {}, {}}, false, 0.4f, false},
        {"1 mm gap closed", {1.0, {}, {}, {}}, false, 0.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.file(std::string(c.name) + ".box");
        if (c.generator)
            foldboxes::WriteBasicBox(path);
        else
            foldboxes::WriteBasicBox(path, c.options);
        FoldSession s;
        foldInit(&s);
        ASSERT_EQ(1, foldOpen(&s, BOX_DESIGN_KEY, path.c_str()));
        foldSetGapParameters(&s, 1, c.closeGaps, 1.5f, 8.0f);
        const int code = foldCompute(&s);
        if (c.folds) {
            EXPECT_EQ(0, code);
            EXPECT_EQ(13, foldPanelCount(&s));
            EXPECT_EQ(12, foldFoldCount(&s));
            // Both files at the layout's coordinates: the base's centre is
            // (80, 65), nothing lies at its mirror image.
            EXPECT_GT(foldPanelAtPoint(&s, 80, 65), 0);
            EXPECT_EQ(0, foldPanelAtPoint(&s, -80, 65));
        } else {
            EXPECT_NE(0, code);
        }
        foldCleanup(&s);
    }
}

TEST_F(FoldDialogHarness, StoredGapSettingsAreReadOnlyAsAPair)
{
    struct Case {
        const char* name;
        std::optional<double> fix, extend;
        int both;
    };
    const Case cases[] = {
        {"both", 2.0, 5.0, 1},
        {"closing only", 2.0, {}, 0},
        {"extension only", {}, 5.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.file(std::string(c.name) + ".box");
        foldboxes::WriteBasicBox(path, {0, c.fix, c.extend, {}});
        FoldSession s;
        foldInit(&s);
        ASSERT_EQ(1, foldOpen(&s, BOX_DESIGN_KEY, path.c_str()));
        float close = 0, extend = 0;
        EXPECT_EQ(c.both, foldReadGapSettings(&s, &close, &extend));
        if (c.fix) {
            EXPECT_FLOAT_EQ(2.0f, close);
        }
        if (c.extend) {
            EXPECT_FLOAT_EQ(5.0f, extend);
        }
        foldCleanup(&s);
    }
}

}  // namespace
