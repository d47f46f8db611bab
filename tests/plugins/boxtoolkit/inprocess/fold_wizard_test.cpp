// The fold wizard on the 100 x 50 x 30 basic box, opened at 90 degrees on
// its base as the fold command opens a placed box file: page 2 at once, the
// opening animation tick by tick on the dialog timer (every engine angle,
// the front panel's far edge above the base plane, the interpolated then
// settled camera, the frames against stored pictures), the step count
// re-estimated from the host's step clock, the angle controls (Select All
// Fold Lines, slider, snaps, "2D", "3D", Reset All), going back to page 1,
// the ends of the dialog, and the artwork texture asked of the 3D viewer's
// suite. Angles are read back from the fold session, far edges from the
// engine's placed panel geometry, neither through the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "carton3d/D3_Solid.h"
#include "carton3d/D3_Texture.h"
#include "fold_dialog_fixture.h"
#include "framework/dialogs/JQADM_Label.h"
#include "framework/dialogs/JQADM_NumericEdit.h"
#include "framework/dialogs/JQADM_PictureLabel.h"
#include "framework/dialogs/JQADM_Radio.h"
#include "framework/dialogs/JQADM_Slider.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "framework/plugin/cad_fixture.h"
#include "platform/admkit/BaseADMDialog.h"
#include "platform/host/preferences.h"
#include "plugins/boxtoolkit/ui/JQADM_Scale.h"
#include "plugins/boxtoolkit/ui/QX_3DFoldViewer.h"
#include "plugins/boxtoolkit/ui/QX_FoldAnglesPageImp.h"
#include "plugins/boxtoolkit/ui/QX_FoldBasePanelPage.h"
#include "plugins/boxtoolkit/ui/QX_FoldDlg.h"
#include "plugins/boxtoolkit/ui/QX_FoldViewer.h"
#include "plugins/shared/Kelvra3DSuite.h"
#include "support/fold_box_fixtures.h"

namespace {

// The basic box's base centre and its front panel's centre (design mm).
constexpr float kWizardBaseX = 80, kWizardBaseY = 65;
constexpr float kWizardFrontX = 80, kWizardFrontY = 105;

std::vector<float> WizardEngineAngles(FoldSession* session)
{
    std::vector<float> angles;
    const int count = foldFoldCount(session);
    for (int k = 1; k <= count; ++k) {
        FoldLineInfo line = {};
        float angle = NAN;
        EXPECT_TRUE(foldGetFoldLine(session, k, &line)) << k;
        EXPECT_TRUE(foldGetAngleOfLine(session, &line, &angle)) << k;
        angles.push_back(angle);
    }
    return angles;
}

void ExpectEveryEngineAngle(FoldSession* session, float expected, const std::string& when)
{
    const std::vector<float> angles = WizardEngineAngles(session);
    ASSERT_FALSE(angles.empty()) << when;
    for (size_t k = 0; k < angles.size(); ++k)
        EXPECT_NEAR(expected, angles[k], 1e-3) << when << ", fold " << k + 1;
}

// How far the panel's placed corners reach from the plane of the base
// panel's first placed triangle, millimetres.
double WizardFarEdge(FoldSession* session, int basePanel, int panel)
{
    PanelGeometry base = {}, other = {};
    EXPECT_GT(foldGetPanelGeometry(session, basePanel, 1, &base), 0);
    EXPECT_GT(foldGetPanelGeometry(session, panel, 1, &other), 0);
    double reach = -1;
    if (base.triangleCount > 0 && other.pointCount > 0) {
        const float* a = base.points + 3 * base.triangles[0];
        const float* b = base.points + 3 * base.triangles[1];
        const float* c = base.points + 3 * base.triangles[2];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double& x : n)
            x /= length;
        reach = 0;
        for (int i = 0; i < other.pointCount; ++i) {
            const float* p = other.points + 3 * i;
            const double d = (p[0] - a[0]) * n[0] + (p[1] - a[1]) * n[1] + (p[2] - a[2]) * n[2];
            reach = std::max(reach, std::fabs(d));
        }
    }
    foldFreePanelGeometry(session, &base);
    foldFreePanelGeometry(session, &other);
    return reach;
}

QX_FoldDlg* WizardOf(standin::DialogDriver& driver)
{
    return dynamic_cast<QX_FoldDlg*>(BaseADMDialog::FromRef(driver.Ref()));
}

class FoldWizardTest : public folddialog::FoldDialogTest {
protected:
    void TearDown() override
    {
        wizard.reset();
        host.SetStepClock(std::nullopt);
        FoldDialogTest::TearDown();
    }

    // The basic box opened, computed and folded to 90 degrees on its base.
    void OpenAt90OnTheBase()
    {
        const std::string path = tmp.file("box.box");
        foldboxes::WriteBasicBox(path);
        OpenDesign(path);
        ASSERT_EQ(0, foldCompute(&session));
        basePanel = foldPanelAtPoint(&session, kWizardBaseX, kWizardBaseY);
        frontPanel = foldPanelAtPoint(&session, kWizardFrontX, kWizardFrontY);
        ASSERT_GT(basePanel, 0);
        ASSERT_GT(frontPanel, 0);
        ASSERT_NE(basePanel, frontPanel);
        // The design names no base panel; the engine's first answer says so,
        // and from then on it reports the panel it folds from.
        ASSERT_EQ(0, foldBasePanel(&session));
        ASSERT_EQ(1, foldFromPanel(&session, basePanel));
        ASSERT_EQ(basePanel, foldBasePanel(&session));
        foldSetAllAngles(&session, 90);
    }

    // The basic box written with the options into a fresh session, computed and folded
    // from its base as the design gives its angles.
    void OpenFromTheBase(foldboxes::BasicBoxFileOptions options, const std::string& name)
    {
        const std::string path = tmp.file(name);
        foldboxes::WriteBasicBox(path, options);
        foldCleanup(&session);
        foldInit(&session);
        OpenDesign(path);
        ASSERT_EQ(0, foldCompute(&session));
        basePanel = foldPanelAtPoint(&session, kWizardBaseX, kWizardBaseY);
        ASSERT_GT(basePanel, 0);
        foldBasePanel(&session);
        ASSERT_EQ(1, foldFromPanel(&session, basePanel));
    }

    // Runs the wizard of a placed box file (or of a selection) inside a
    // toolkit message; the script must end it.
    void RunWizard(std::function<void(standin::DialogDriver&, QX_FoldDlg&, QX_FoldAnglesPageImp&)> script,
                   bool selectionMode = false)
    {
        standin::Dialogs(host).QueueModalScript([script](standin::DialogDriver& driver) {
            QX_FoldDlg* running = WizardOf(driver);
            ASSERT_NE(nullptr, running);
            ASSERT_NE(nullptr, running->anglesPage);
            script(driver, *running, *running->anglesPage);
        });
        InMessage([&] { wizard.reset(new QX_FoldDlg(plugin, &session, selectionMode)); });
        ASSERT_TRUE(wizard);
    }

    // Lets the dialog timer tick once.
    static void Tick(standin::DialogDriver& driver)
    {
        driver.AdvanceClock(QX_FoldAnglesPageImp::kTimerMilliseconds);
    }

    // Ticks until the page's animation is over (at most `limit` ticks); the
    // number of ticks.
    static int FinishAnimation(standin::DialogDriver& driver, QX_FoldAnglesPageImp& page, int limit = 400)
    {
        int ticks = 0;
        while (page.animating && ticks < limit) {
            Tick(driver);
            ++ticks;
        }
        return ticks;
    }

    std::unique_ptr<QX_FoldDlg> wizard;
    int basePanel = 0;
    int frontPanel = 0;
};

TEST_F(FoldWizardTest, OpeningAnimationFoldsTheBoxOnTheClockAndSettlesTheCamera)
{
    OpenAt90OnTheBase();
    host.SetStepClock(100);
    RunWizard([&](standin::DialogDriver& driver, QX_FoldDlg& dlg, QX_FoldAnglesPageImp& page) {
        EXPECT_EQ("Fold Plyview 3D Box File", driver.Title());
        // A base panel named by the design opens page 2 at once.
        EXPECT_FALSE(dlg.basePanelPage->IsShown());
        EXPECT_TRUE(page.IsShown());
        EXPECT_TRUE(page.animating);

        // (step, every engine angle, the front panel's far edge, blend)
        const struct {
            int step;
            float angle;
            double farEdge;
            double blend;
        } frames[] = {{0, 180, 0, 0}, {10, 135, 50 * std::sin(M_PI / 4), 0.5}};
        int step = 0;
        for (const auto& frame : frames) {
            while (step < frame.step) {
                Tick(driver);
                ++step;
            }
            const std::string when = "step " + std::to_string(frame.step);
            ExpectEveryEngineAngle(&session, frame.angle, when);
            EXPECT_NEAR(frame.farEdge, WizardFarEdge(&session, basePanel, frontPanel), 1e-3) << when;
            ASSERT_NE(nullptr, page.view->interpolatedCamera) << when;
            EXPECT_NEAR(frame.blend, page.view->interpolatedCamera->blend, 1e-9) << when;
            EXPECT_TRUE(dlg.IsTimerRunning()) << when;
            ExpectSnapshot(driver, "fold_wizard_step" + std::to_string(frame.step));
        }
        while (step < 20) {
            Tick(driver);
            ++step;
        }
        ExpectEveryEngineAngle(&session, 90, "step 20");
        EXPECT_NEAR(50, WizardFarEdge(&session, basePanel, frontPanel), 1e-3);
        // The override is gone: the view's own camera, turned to the oblique
        // view.
        EXPECT_EQ(nullptr, page.view->interpolatedCamera);
        EXPECT_DOUBLE_EQ(45, page.view->camera.yaw);
        EXPECT_DOUBLE_EQ(0, page.view->camera.pitch);
        EXPECT_FALSE(page.animating);
        EXPECT_FALSE(dlg.IsTimerRunning());
        ExpectSnapshot(driver, "fold_wizard_step20");
        // Further ticks change nothing.
        Tick(driver);
        ExpectEveryEngineAngle(&session, 90, "after the end");
        driver.Click(Record(page.cancelButton));
    });
    EXPECT_TRUE(wizard->cancelled);
}

// The opening animation moves every fold from flat towards the angle it
// had, in its own sense: a reversed fold (its angle read back negated) the
// short way as well, never past flat. Read back as the fold interface
// answers: a normal fold from 180, a reversed one from -180.
TEST_F(FoldWizardTest, OpeningAnimationFoldsReversedFoldsTheShortWayToTheirAngles)
{
    foldboxes::BasicBoxFileOptions options;
    options.reversedCreases = {0, 2};
    ASSERT_NO_FATAL_FAILURE(OpenFromTheBase(options, "reversed.box"));
    const int count = foldFoldCount(&session);
    int reversedFolds = 0;
    for (int k = 1; k <= count; ++k)
        reversedFolds += foldGetFold(&session, k)->reversed;
    ASSERT_GT(reversedFolds, 0);
    ASSERT_LT(reversedFolds, count);

    // (the angle every fold is given, set as the page sets it)
    const float targets[] = {90, 0, 180, 135};
    host.SetStepClock(100);
    for (float target : targets) {
        SCOPED_TRACE("every fold at " + std::to_string(target));
        for (int k = 1; k <= count; ++k) {
            FoldLineInfo line = {};
            ASSERT_TRUE(foldGetFoldLine(&session, k, &line));
            ASSERT_TRUE(foldSetAngleOfLine(&session, &line, target));
        }
        const std::vector<float> entry = WizardEngineAngles(&session);
        // Start, halfway and end, for each fold in its own sense.
        std::vector<std::vector<float>> seen;
        RunWizard([&](standin::DialogDriver& driver, QX_FoldDlg&, QX_FoldAnglesPageImp& page) {
            seen.push_back(WizardEngineAngles(&session));
            for (int step = 0; step < 10; ++step)
                Tick(driver);
            seen.push_back(WizardEngineAngles(&session));
            FinishAnimation(driver, page);
            seen.push_back(WizardEngineAngles(&session));
            driver.Click(Record(page.cancelButton));
        });
        ASSERT_EQ(3u, seen.size());
        for (int k = 1; k <= count; ++k) {
            const float sense = foldGetFold(&session, k)->reversed ? -1.0f : 1.0f;
            const std::string fold = "fold " + std::to_string(k) + (sense < 0 ? " (reversed)" : "");
            EXPECT_NEAR(sense * 180, seen[0][k - 1], 1e-3) << fold << " at the start";
            EXPECT_NEAR(sense * (180 + target) / 2, seen[1][k - 1], 1e-3) << fold << " halfway";
            EXPECT_NEAR(entry[k - 1], seen[2][k - 1], 1e-3) << fold << " at the end";
        }
        wizard.reset();
    }
}

// The step clock decides how many steps fill the two seconds.
TEST_F(FoldWizardTest, StepCountFollowsTheStepClock)
{
    standin::Dialogs(host).SetRedrawAfterActions(false);
    OpenAt90OnTheBase();
    const struct Row {
        double firstStep;
        double laterSteps;
        int steps;
    } rows[] = {{100, 100, 20}, {250, 250, 8}, {0, 0, 200}, {3000, 100, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE("step clock " + std::to_string(row.firstStep));
        foldSetAllAngles(&session, 90);
        host.SetStepClock(row.firstStep);
        std::vector<double> ts;
        RunWizard([&](standin::DialogDriver& driver, QX_FoldDlg& dlg, QX_FoldAnglesPageImp& page) {
            while (page.animating && ts.size() < 1000) {
                Tick(driver);
                ts.push_back(page.t);
                host.SetStepClock(row.laterSteps);
            }
            EXPECT_FALSE(dlg.IsTimerRunning());
            EXPECT_EQ(nullptr, page.view->interpolatedCamera);
            EXPECT_EQ(0, page.stepsLeft);
            ExpectEveryEngineAngle(&session, 90, "at the end");
            driver.Click(Record(page.cancelButton));
        });
        ASSERT_EQ(size_t(row.steps), ts.size());
        // The first step is a twentieth; the rest share what is left evenly.
        EXPECT_NEAR(0.05, ts[0], 1e-9);
        for (size_t k = 1; k < ts.size(); ++k)
            EXPECT_NEAR(0.05 + 0.95 * double(k) / double(row.steps - 1), ts[k], 1e-9) << "tick " << k + 1;
        wizard.reset();
    }
    // The worked values of the table.
    host.SetStepClock(250);
    foldSetAllAngles(&session, 90);
    std::vector<double> quarter;
    RunWizard([&](standin::DialogDriver& driver, QX_FoldDlg&, QX_FoldAnglesPageImp& page) {
        for (int i = 0; i < 3; ++i) {
            Tick(driver);
            quarter.push_back(page.t);
        }
        FinishAnimation(driver, page);
        driver.Click(Record(page.cancelButton));
    });
    ASSERT_EQ(3u, quarter.size());
    EXPECT_NEAR(0.05, quarter[0], 1e-6);
    EXPECT_NEAR(0.185714, quarter[1], 1e-6);
    EXPECT_NEAR(0.321429, quarter[2], 1e-6);
}

// Shown angle for an engine angle, through the page's controls.
TEST_F(FoldWizardTest, AngleControlsShowTheFoldingAngle)
{
    OpenAt90OnTheBase();
    host.SetStepClock(100);
    RunWizard([&](standin::DialogDriver& driver, QX_FoldDlg&, QX_FoldAnglesPageImp& page) {
        FinishAnimation(driver, page);
        const struct {
            float engine;
            float shown;
        } cases[] = {{360, -180}, {0, 180}, {270, -90}, {-90, -90}, {450, 90}, {180, 0}, {NAN, 0}};
        for (const auto& c : cases) {
            page.SetAngleControls(c.engine);
            EXPECT_FLOAT_EQ(c.shown, Record(page.angleField)->value) << c.engine;
            EXPECT_FLOAT_EQ(c.shown, page.angleSlider->GetValue()) << c.engine;
        }
        // Values no count of single turns brings near: shown at once, finite,
        // in range.
        for (float huge : {-1e30f, 1e30f}) {
            page.SetAngleControls(huge);
            const double shown = Record(page.angleField)->value;
            EXPECT_TRUE(std::isfinite(shown)) << huge;
            EXPECT_GE(shown, -180) << huge;
            EXPECT_LE(shown, 180) << huge;
        }
        driver.Click(Record(page.cancelButton));
    });
}

TEST_F(FoldWizardTest, SelectSliderSnapsModesAndResetAll)
{
    OpenAt90OnTheBase();
    host.SetStepClock(100);
    RunWizard([&](standin::DialogDriver& driver, QX_FoldDlg& dlg, QX_FoldAnglesPageImp& page) {
        FinishAnimation(driver, page);
        // Nothing selected: the angle controls are off.
        EXPECT_FALSE(Record(page.angleField)->enabled);
        EXPECT_FALSE(Record(page.angleSlider)->enabled);
        EXPECT_FALSE(Record(page.snapLabels[0])->enabled);

        driver.Click(Record(page.selectAllButton));
        EXPECT_EQ(size_t(foldFoldCount(&session)), page.view->selection.size());
        EXPECT_TRUE(Record(page.angleField)->enabled);
        EXPECT_TRUE(Record(page.snapPictures[4])->enabled);
        EXPECT_FLOAT_EQ(90, Record(page.angleField)->value);

        // The slider's positions count degrees from -180.
        driver.DragSlider(Record(page.angleSlider), {200, 215, 225});
        EXPECT_FLOAT_EQ(45, Record(page.angleField)->value);
        ExpectEveryEngineAngle(&session, 135, "slider at 45");

        driver.EnterText(Record(page.angleField), "-30");
        EXPECT_FLOAT_EQ(-30, page.angleSlider->GetValue());
        ExpectEveryEngineAngle(&session, 210, "field at -30");

        // Snaps: (control, engine angle every fold gets, shown value)
        const struct {
            int snap;
            bool picture;
            float engine;
            float shown;
        } snaps[] = {{0, false, 360, -180},
                     {1, true, 270, -90},
                     {2, false, 180, 0},
                     {3, true, 90, 90},
                     {4, false, 0, 180}};
        for (const auto& s : snaps) {
            JQADM_Item* control = s.picture ? static_cast<JQADM_Item*>(page.snapPictures[s.snap])
                                            : static_cast<JQADM_Item*>(page.snapLabels[s.snap]);
            driver.Click(Record(control));
            ExpectEveryEngineAngle(&session, s.engine, "snap " + std::to_string(s.snap));
            EXPECT_FLOAT_EQ(s.shown, Record(page.angleField)->value);
            EXPECT_FLOAT_EQ(s.shown, page.angleSlider->GetValue());
        }
        driver.Click(Record(page.snapLabels[0]));
        ExpectEveryEngineAngle(&session, 360, "snap -180");

        // "2D": flat, seen from the top; no saving, no angle changes.
        driver.MouseClick(Record(page.radio2D));
        EXPECT_TRUE(page.mode2D);
        EXPECT_FALSE(Record(page.radio3D)->value != 0);
        EXPECT_TRUE(Record(page.hint2D)->visible);
        EXPECT_EQ(20, FinishAnimation(driver, page));
        ExpectEveryEngineAngle(&session, 180, "2D");
        EXPECT_DOUBLE_EQ(180, page.view->camera.yaw);
        EXPECT_DOUBLE_EQ(-90, page.view->camera.pitch);
        EXPECT_FALSE(Record(page.saveAsButton)->enabled);
        EXPECT_FALSE(Record(page.angleField)->enabled);
        // The controls show the angle the first fold had before.
        EXPECT_FLOAT_EQ(-180, Record(page.angleField)->value);
        page.ItemChanged(page.saveAsButton);
        EXPECT_FALSE(driver.Ended());
        page.ItemChanged(page.snapLabels[3]);
        ExpectEveryEngineAngle(&session, 180, "a snap in 2D");

        // "3D": the angles of before come back.
        driver.MouseClick(Record(page.radio3D));
        EXPECT_FALSE(page.mode2D);
        EXPECT_FALSE(Record(page.hint2D)->visible);
        EXPECT_EQ(20, FinishAnimation(driver, page));
        ExpectEveryEngineAngle(&session, 360, "3D");
        EXPECT_TRUE(Record(page.saveAsButton)->enabled);

        driver.Click(Record(page.resetAllButton));
        ExpectEveryEngineAngle(&session, 90, "Reset All");
        EXPECT_FLOAT_EQ(90, Record(page.angleField)->value);
        EXPECT_FALSE(dlg.IsTimerRunning());
        driver.Click(Record(page.cancelButton));
    });
    EXPECT_TRUE(wizard->cancelled);
}

// A change during an animation first takes it to its last step.
TEST_F(FoldWizardTest, ChoosingTwoDWhileOpeningFinishesTheOpeningFirst)
{
    OpenAt90OnTheBase();
    host.SetStepClock(100);
    RunWizard([&](standin::DialogDriver& driver, QX_FoldDlg&, QX_FoldAnglesPageImp& page) {
        for (int i = 0; i < 5; ++i)
            Tick(driver);
        ExpectEveryEngineAngle(&session, 157.5f, "step 5");
        driver.MouseClick(Record(page.radio2D));
        // The opening ended at its targets, which 2D keeps and unfolds from.
        ASSERT_NE(nullptr, page.savedAngles);
        for (int k = 0; k < foldFoldCount(&session); ++k)
            EXPECT_FLOAT_EQ(90, page.savedAngles[k]);
        EXPECT_EQ(20, FinishAnimation(driver, page));
        ExpectEveryEngineAngle(&session, 180, "2D");
        driver.Click(Record(page.cancelButton));
    });
}

TEST_F(FoldWizardTest, ScaleTicksSitUnderTheSliderValues)
{
    OpenAt90OnTheBase();
    host.SetStepClock(100);
    RunWizard([&](standin::DialogDriver& driver, QX_FoldDlg&, QX_FoldAnglesPageImp& page) {
        FinishAnimation(driver, page);
        const std::string png = tmp.file("scale.png");
        std::string error;
        ASSERT_TRUE(driver.Snapshot(png, &error)) << error;
        testsupport::imagecompare::Pixels pixels;
        ASSERT_TRUE(testsupport::imagecompare::ReadPng(png, &pixels));
        // The grey columns of the scale's middle row, in dialog pixels.
        const ADMRect scale = page.scale->GetBoundsRect();
        const int row = (scale.top + scale.bottom) / 2;
        std::vector<int> ticks;
        for (int x = scale.left; x < scale.right; ++x)
            if (pixels.rgb[size_t(row) * size_t(pixels.width) + size_t(x)] == 0x808080)
                ticks.push_back(x);
        ASSERT_EQ(13u, ticks.size());
        // Where the slider's track puts -180, -150, ..., 180: from the track
        // inset of the dialog manager, not from the slider's own mapping.
        const ADMRect slider = page.angleSlider->GetBoundsRect();
        const int inset = page.angleSlider->GetMargin();
        const double usable = double(slider.right - slider.left) - 2.0 * inset;
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ(slider.left + inset + int(std::lround(usable * i / 12.0)), ticks[size_t(i)]) << i;
        EXPECT_EQ(slider.left + inset, ticks.front());
        EXPECT_EQ(slider.right - inset, ticks.back());
        driver.Click(Record(page.cancelButton));
    });
}

TEST_F(FoldWizardTest, GoBackShowsPageOneWithTheBaseAndSaveAsEndsNormally)
{
    OpenAt90OnTheBase();
    host.SetStepClock(100);
    RunWizard([&](standin::DialogDriver& driver, QX_FoldDlg& dlg, QX_FoldAnglesPageImp& page) {
        FinishAnimation(driver, page);
        driver.Click(Record(page.goBackButton));
        EXPECT_TRUE(dlg.basePanelPage->IsShown());
        EXPECT_FALSE(page.IsShown());
        EXPECT_FALSE(Record(page.view)->visible);
        EXPECT_TRUE(dlg.basePanelPage->baseChosen);
        ExpectSnapshot(driver, "fold_wizard_go_back");
        // Forward again: page 2 starts afresh from the session.
        driver.Click(Record(dlg.basePanelPage->continueButton));
        EXPECT_TRUE(page.IsShown());
        EXPECT_TRUE(page.animating);
        ExpectEveryEngineAngle(&session, 180, "page 2 again");
        FinishAnimation(driver, page);
        ExpectEveryEngineAngle(&session, 90, "page 2 folded");
        driver.Click(Record(page.saveAsButton));
        EXPECT_TRUE(driver.Ended());
        EXPECT_EQ(0, driver.Result());
    });
    EXPECT_FALSE(wizard->cancelled);
    for (const char* key : {"ShowGapsUpTo", "CloseGapsUpTo", "ExtendCreasesUpTo"}) {
        double value = -1;
        EXPECT_TRUE(standin::FindRealPreference(host, "Crevo", key, &value)) << key;
    }
    // Saving again after a cancelled Save As: the same session, angles kept.
    standin::Dialogs(host).QueueModalScript([&](standin::DialogDriver& driver) {
        QX_FoldDlg* again = WizardOf(driver);
        ASSERT_NE(nullptr, again);
        EXPECT_TRUE(again->anglesPage->IsShown());
        FinishAnimation(driver, *again->anglesPage);
        ExpectEveryEngineAngle(&session, 90, "again");
        driver.Click(Record(again->anglesPage->cancelButton));
    });
    std::unique_ptr<QX_FoldDlg> second;
    InMessage([&] { second.reset(new QX_FoldDlg(wizard.get())); });
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->cancelled);
    EXPECT_EQ(&session, second->session);
}

// On page 1 the wizard's timer serves the base-panel page's deferred
// message: a click off the design reports after one tick, which also stops
// the timer, and the fold angles stay as they are.
// Go Back and another "Close gaps": the design computed again keeps its base
// panel and the angles the person set, for a drawing in a layer of its own
// and one made straight at the root, reversed folds as well.
TEST_F(FoldWizardTest, GoBackAndNewGapSettingsKeepTheBaseAndTheAngles)
{
    for (bool atRoot : {false, true}) {
        SCOPED_TRACE(atRoot ? "at the root" : "in a layer");
        foldboxes::BasicBoxFileOptions options;
        options.reversedCreases = {0, 2};
        options.atRoot = atRoot;
        ASSERT_NO_FATAL_FAILURE(OpenFromTheBase(options, atRoot ? "root.box" : "layered.box"));
        foldSetAllAngles(&session, 90);
        host.SetStepClock(100);
        RunWizard([&](standin::DialogDriver& driver, QX_FoldDlg& dlg, QX_FoldAnglesPageImp& page) {
            FinishAnimation(driver, page);
            // The person's own angle on every fold.
            driver.Click(Record(page.selectAllButton));
            driver.EnterText(Record(page.angleField), "60");
            const std::vector<float> set = WizardEngineAngles(&session);
            driver.Click(Record(page.goBackButton));
            ASSERT_TRUE(dlg.basePanelPage->IsShown());
            driver.EnterText(Record(dlg.basePanelPage->closeGapsField), "4 pt");
            EXPECT_EQ(0, dlg.basePanelPage->problemCode);
            EXPECT_TRUE(dlg.basePanelPage->baseChosen);
            EXPECT_TRUE(Record(dlg.basePanelPage->continueButton)->enabled);
            EXPECT_EQ(basePanel, foldBasePanel(&session));
            const std::vector<float> kept = WizardEngineAngles(&session);
            ASSERT_EQ(set.size(), kept.size());
            for (size_t k = 0; k < set.size(); ++k)
                EXPECT_NEAR(set[k], kept[k], 1e-3) << "fold " << k + 1 << " after the new gap setting";
            driver.Click(Record(dlg.basePanelPage->continueButton));
            ASSERT_TRUE(page.IsShown());
            FinishAnimation(driver, page);
            const std::vector<float> again = WizardEngineAngles(&session);
            ASSERT_EQ(set.size(), again.size());
            for (size_t k = 0; k < set.size(); ++k)
                EXPECT_NEAR(set[k], again[k], 1e-3) << "fold " << k + 1 << " on page 2 again";
            driver.Click(Record(page.cancelButton));
        });
        wizard.reset();
    }
}

TEST_F(FoldWizardTest, PageOneTimerShowsTheBaseFailureOnce)
{
    OpenAt90OnTheBase();
    host.SetStepClock(100);
    standin::DialogManager& manager = standin::Dialogs(host);
    RunWizard([&](standin::DialogDriver& driver, QX_FoldDlg& dlg, QX_FoldAnglesPageImp& page) {
        FinishAnimation(driver, page);
        driver.Click(Record(page.goBackButton));
        ASSERT_TRUE(dlg.basePanelPage->IsShown());
        const size_t modals = manager.ModalLog().size();
        driver.Track(Record(dlg.basePanelPage->view), kADMButtonUpAction, {3, 3});
        EXPECT_TRUE(dlg.IsTimerRunning());
        std::vector<std::string> texts;
        manager.QueueModalScript([&](standin::DialogDriver& message) {
            for (standin::AdmItem* item : message.Items(kADMTextStaticType))
                texts.push_back(item->TextUtf8());
            message.Click(message.Find(kADMTextPushButtonType, "OK"));
        });
        Tick(driver);
        EXPECT_EQ(modals + 1, manager.ModalLog().size());
        EXPECT_FALSE(dlg.IsTimerRunning());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Failed to select the base panel"), texts.end());
        ExpectEveryEngineAngle(&session, 90, "after the message");
        driver.Click(Record(dlg.basePanelPage->cancelButton));
    });
    EXPECT_TRUE(wizard->cancelled);
}

// --- The artwork texture ----------------------------------------------------

int gWizardTexturesDeleted = 0;

class WizardCountedTexture : public D3_Texture {
public:
    ~WizardCountedTexture() override { ++gWizardTexturesDeleted; }
};

struct WizardRasterCall {
    int calls = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    int32_t maxPixels = 0;
    bool placeInDesign = false;
    size_t artCount = 0;
    D3_Texture* made = nullptr;
};
WizardRasterCall gWizardRaster;

D3_SPBlockTexture* WizardRasterize(AIArtSet art, float left, float top, float right, float bottom,
                                   int32_t maxPixels, bool placeInDesign)
{
    WizardRasterCall& c = gWizardRaster;
    ++c.calls;
    c.left = left;
    c.top = top;
    c.right = right;
    c.bottom = bottom;
    c.maxPixels = maxPixels;
    c.placeInDesign = placeInDesign;
    sAIArtSet->CountArtSet(art, &c.artCount);
    c.made = new WizardCountedTexture;
    // The viewer's texture class is a D3_Texture with no members of its own.
    return reinterpret_cast<D3_SPBlockTexture*>(c.made);
}

TEST_F(FoldWizardTest, WithoutTheThreeDSuiteThereIsNoTexture)
{
    OpenAt90OnTheBase();
    host.SetStepClock(100);
    RunWizard([&](standin::DialogDriver& driver, QX_FoldDlg& dlg, QX_FoldAnglesPageImp& page) {
        EXPECT_EQ(nullptr, dlg.texture);
        EXPECT_EQ(nullptr, page.texture);
        FinishAnimation(driver, page);
        driver.Click(Record(page.cancelButton));
    });
}

TEST_F(FoldWizardTest, TheThreeDSuiteRasterisesTheDieBoundsAndTheTextureIsReleased)
{
    standin::Document& document = standin::NewDocument(host);
    fwtest::BuildCadDocument(document);
    static const Kelvra3DSuite suite = {WizardRasterize};
    host.AddSuite(kKelvra3DSuite, kKelvra3DSuiteVersion, &suite);
    gWizardRaster = {};
    gWizardTexturesDeleted = 0;
    OpenAt90OnTheBase();
    host.SetStepClock(100);
    RunWizard([&](standin::DialogDriver& driver, QX_FoldDlg& dlg, QX_FoldAnglesPageImp& page) {
        ASSERT_EQ(1, gWizardRaster.calls);
        EXPECT_EQ(gWizardRaster.made, dlg.texture);
        EXPECT_EQ(gWizardRaster.made, page.texture);
        EXPECT_EQ(gWizardRaster.made, dlg.basePanelPage->view->texture);
        FinishAnimation(driver, page);
        ASSERT_NE(nullptr, page.view->solid);
        EXPECT_EQ(gWizardRaster.made, page.view->solid->texture);
        driver.Click(Record(page.cancelButton));
    });
    // The die bounds (100, 200, 300, 500): left, top, right, bottom.
    EXPECT_FLOAT_EQ(100, gWizardRaster.left);
    EXPECT_FLOAT_EQ(500, gWizardRaster.top);
    EXPECT_FLOAT_EQ(300, gWizardRaster.right);
    EXPECT_FLOAT_EQ(200, gWizardRaster.bottom);
    EXPECT_TRUE(gWizardRaster.placeInDesign);
    EXPECT_EQ(1024, gWizardRaster.maxPixels);
    // Visible layers but varnish, guides and the structure: the artwork's
    // print, and the manufacturing layers' empty groups hold nothing.
    EXPECT_GE(gWizardRaster.artCount, 1u);
    EXPECT_EQ(0, gWizardTexturesDeleted);
    wizard.reset();
    EXPECT_EQ(1, gWizardTexturesDeleted);
}

// In selection mode the picture covers the selection and shows the
// unselected art of the visible artwork layers and of the 3D guide layer.
TEST_F(FoldWizardTest, SelectionModeRasterisesTheUnselectedArtOverTheSelection)
{
    standin::Document& document = standin::NewDocument(host);
    standin::DocumentBuilder b(document);
    standin::Layer* artwork = b.AddLayer("Artwork");
    b.PathThrough(artwork->group, "Print", {{0, 0}, {50, 40}});
    b.PathThrough(artwork->group, "Cut", {{10, 20}, {110, 220}})->attributes |= kAIArtSelected;
    b.PathThrough(artwork->group, "Crease", {{-5, 30}, {40, 60}})->attributes |= kAIArtSelected;
    standin::Layer* guides = b.AddLayer("Guides");
    b.Tag(guides->group, kQPF_LayerTypeTag, "QX_3DGuideLayer");
    b.PathThrough(guides->group, "Guide", {{0, 0}, {5, 5}});
    standin::Layer* varnish = b.AddLayer("Varnish");
    b.Tag(varnish->group, kQPF_LayerTypeTag, "Varnish");
    b.PathThrough(varnish->group, "Gloss", {{0, 0}, {10, 10}});
    standin::Layer* hidden = b.AddLayer("Hidden", standin::kLayerDefaultFlags & ~standin::kLayerVisible);
    b.PathThrough(hidden->group, "Ghost", {{0, 0}, {1, 1}});

    static const Kelvra3DSuite suite = {WizardRasterize};
    host.AddSuite(kKelvra3DSuite, kKelvra3DSuiteVersion, &suite);
    gWizardRaster = {};
    OpenAt90OnTheBase();
    RunWizard(
        [&](standin::DialogDriver& driver, QX_FoldDlg& dlg, QX_FoldAnglesPageImp& page) {
            EXPECT_EQ("Fold Selection", driver.Title());
            EXPECT_EQ(gWizardRaster.made, dlg.texture);
            FinishAnimation(driver, page);
            driver.Click(Record(page.cancelButton));
        },
        true);
    ASSERT_EQ(1, gWizardRaster.calls);
    EXPECT_FLOAT_EQ(-5, gWizardRaster.left);
    EXPECT_FLOAT_EQ(220, gWizardRaster.top);
    EXPECT_FLOAT_EQ(110, gWizardRaster.right);
    EXPECT_FLOAT_EQ(20, gWizardRaster.bottom);
    EXPECT_FALSE(gWizardRaster.placeInDesign);
    // "Print" and "Guide".
    EXPECT_EQ(2u, gWizardRaster.artCount);
}

// Artwork without die art: the rectangle is empty, and the rasteriser,
// which divides by its size, is not asked.
TEST_F(FoldWizardTest, NoDieArtMeansNoPicture)
{
    standin::Document& document = standin::NewDocument(host);
    standin::DocumentBuilder b(document);
    b.PathThrough(b.AddLayer("Artwork")->group, "Print", {{0, 0}, {50, 40}});
    static const Kelvra3DSuite suite = {WizardRasterize};
    host.AddSuite(kKelvra3DSuite, kKelvra3DSuiteVersion, &suite);
    gWizardRaster = {};
    OpenAt90OnTheBase();
    RunWizard([&](standin::DialogDriver& driver, QX_FoldDlg& dlg, QX_FoldAnglesPageImp& page) {
        EXPECT_EQ(nullptr, dlg.texture);
        FinishAnimation(driver, page);
        driver.Click(Record(page.cancelButton));
    });
    EXPECT_EQ(0, gWizardRaster.calls);
}

}  // namespace
