// Cost of one step of the fold wizard's opening animation: every fold
// moved by its share, the carton rebuilt from the fold session, and the 3D
// fold view drawn again at 600 x 400 pixels by the dialog manager (the
// off-screen render included). The wizard runs in process against the
// stand-in host on two designs: the 100 x 50 x 30 basic box folded to 90
// degrees on its base, and a strip of 60 panels bent into a ring (174
// degrees at every crease). The host's step clock is set to the timer's
// 100 ms, so that every animation takes its full 20 steps; each step is
// timed on the wall clock (the software renderer draws in threads of its
// own). Prints the mean and the slowest step of the best of several
// animations; the program fails when the basic box's steps take 20 ms or
// more on average, which would leave little of the animation's two seconds
// to the timer's own period of 10 ms a step. The slowest step (the last,
// which also lays the floor, or one the shared machine slowed) is printed
// for information. Quote figures from the release tree.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "designlib/boxfile/boxkey.h"
#include "designlib/toolkit/foldext.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "platform/admkit/BaseADMDialog.h"
#include "platform/host/admhost.h"
#include "platform/host/userdriver.h"
#include "platform/dialogs/dialogdriver.h"
#include "plugins/boxtoolkit/ui/QX_3DFoldViewer.h"
#include "plugins/boxtoolkit/plugin/QX_CrevoPlugin.h"
#include "plugins/boxtoolkit/ui/QX_FoldAnglesPageImp.h"
#include "plugins/boxtoolkit/ui/QX_FoldDlg.h"
#include "plugins/boxtoolkit/geometry/QX_BasicBox.h"
#include "tests/support/box_file_builder.h"
#include "tests/support/carton_designs.h"
#include "tests/support/fold_box_fixtures.h"
#include "bench/toolkit_in_process.h"

namespace {

constexpr int kViewWidth = 600;
constexpr int kViewHeight = 400;
constexpr int kAnimations = 5;
constexpr double kBoxBudgetMs = 20;

struct StepTimes {
    double meanMs = -1;
    double slowestMs = -1;
    int steps = 0;
};

// Opens the design, folds it to the angle on the panel under (x, y) and
// times the steps of the wizard's opening animation.
StepTimes TimeAnimation(ToolkitInProcess& toolkit, const std::string& path, float baseX, float baseY,
                        float angle)
{
    standin::Host& host = toolkit.host;
    QX_CrevoPlugin* plugin = toolkit.plugin;
    FoldSession session;
    foldInit(&session);
    StepTimes best;
    if (foldOpen(&session, BOX_DESIGN_KEY, path.c_str()) != 1 || foldCompute(&session) != 0) {
        foldCleanup(&session);
        return best;
    }
    // The strip's panels are found from their mirrored x as well.
    int base = foldPanelAtPoint(&session, baseX, baseY);
    if (base < 1)
        base = foldPanelAtPoint(&session, -baseX, baseY);
    foldBasePanel(&session);
    if (base < 1 || !foldFromPanel(&session, base)) {
        foldCleanup(&session);
        return best;
    }
    foldSetAllAngles(&session, angle);

    standin::Dialogs(host).QueueModalScript([&](standin::DialogDriver& driver) {
        auto* wizard = dynamic_cast<QX_FoldDlg*>(BaseADMDialog::FromRef(driver.Ref()));
        if (!wizard || !wizard->anglesPage)
            return;
        QX_FoldAnglesPageImp& page = *wizard->anglesPage;
        const ADMRect r = page.view->GetBoundsRect();
        page.view->SetBoundsRect({r.top, r.left, int16_t(r.top + kViewHeight), int16_t(r.left + kViewWidth)});
        page.view->UpdateSize();
        for (int run = 0; run < kAnimations; ++run) {
            // Each entry of the page starts the opening animation afresh.
            page.Init(nullptr);
            driver.Update();
            double total = 0, slowest = 0;
            int steps = 0;
            while (page.stepsLeft > 0 && steps < 1000) {
                const auto start = std::chrono::steady_clock::now();
                page.AnimationStep();
                driver.Update();
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count();
                total += ms;
                slowest = std::max(slowest, ms);
                ++steps;
            }
            if (steps > 0 && (best.meanMs < 0 || total / steps < best.meanMs)) {
                best.meanMs = total / steps;
                best.slowestMs = slowest;
                best.steps = steps;
            }
        }
        driver.Click(driver.ItemByID(page.cancelButton->GetID()));
    });
    toolkit.InMessage([&] { QX_FoldDlg wizard(plugin, &session, false); });
    foldCleanup(&session);
    return best;
}

}  // namespace

int main()
{
    ToolkitInProcess toolkit;
    if (!toolkit.Load("fold_animation"))
        return 2;
    standin::Host& host = toolkit.host;
    host.SetStepClock(100);

    const std::string boxPath = toolkit.tmp.file("box.box");
    foldboxes::WriteBasicBox(boxPath);
    const std::string stripPath = toolkit.tmp.file("strip.box");
    testsupport::WriteFile(stripPath, cartons::stripDesignBytes(60));

    const StepTimes box = TimeAnimation(toolkit, boxPath, 80, 65, 90);
    const StepTimes strip = TimeAnimation(toolkit, stripPath, 5, 25, 174);
    if (box.steps == 0 || strip.steps == 0) {
        fprintf(stderr, "fold_animation: the %s did not fold\n", box.steps == 0 ? "box" : "strip");
        return 1;
    }
    printf("%-36s %10s %12s %8s\n", "animation step, view 600 x 400", "mean (ms)", "slowest (ms)", "steps");
    printf("%-36s %10.3f %12.3f %8d\n", "basic box 100 x 50 x 30", box.meanMs, box.slowestMs, box.steps);
    printf("%-36s %10.3f %12.3f %8d\n", "strip of 60 panels", strip.meanMs, strip.slowestMs, strip.steps);
    const bool ok = box.meanMs < kBoxBudgetMs;
    printf("basic box steps under %.0f ms on average (20 steps in 2 s): %s\n", kBoxBudgetMs,
           ok ? "yes" : "NO");
    host.SetStepClock(std::nullopt);
    return ok ? 0 : 1;
}
