// "Turn Box" on the folded cube: the dialog as the user sees it (texts,
// which choice it proposes, what is enabled without a selected panel, its
// layout and picture), and what the turn does to the carton, the document's
// stored up vector and the view, answered through the stand-in dialog
// manager's modal scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/host/preferences.h"
#include "plugins/viewer3d/ui/QX_TurnDialog.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"
#include "carton_view_fixture.h"

namespace {

using cartonview::CubeWorld;

std::string TurnDialogReference(const std::string& name)
{
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + "reference/" + name + ".png";
}

// What the script saw in the dialog.
struct SeenTurnDialog {
    std::string title;
    bool upOn = false, downOn = false;
    bool upEnabled = false, downEnabled = false, turnEnabled = false;
    bool noPanelShown = false;
    std::string picture;  // a PNG of the dialog, when asked for
};

enum class Press {
    kTurn,
    kCancel,
    kUpThenTurn,
    kDownThenTurn
};

// With `chooseUpFirst` the up radio is clicked before the button.
void QueueTurnScript(CubeWorld& c, Press press, SeenTurnDialog* seen, const std::string& png = "",
                     bool chooseUpFirst = false)
{
    standin::Dialogs(c.w.host).QueueModalScript(
        [press, seen, png, chooseUpFirst, &c](standin::DialogDriver& d) {
            seen->title = d.Title();
            standin::AdmItem* up = d.Find(kADMTextRadioButtonType, "The selected panel facing up");
            standin::AdmItem* down = d.Find(kADMTextRadioButtonType, "The selected panel facing down");
            standin::AdmItem* turn = d.Find(kADMTextPushButtonType, "Turn");
            standin::AdmItem* cancel = d.Find(kADMTextPushButtonType, "Cancel");
            standin::AdmItem* noPanel =
                d.Find(kADMTextStaticType, "There is no panel selected in the Plyview 3D View palette.");
            ASSERT_TRUE(up && down && turn && cancel && noPanel);
            ASSERT_NE(nullptr, d.Find(kADMTextStaticType, "Turn Box:"));
            seen->upOn = up->value != 0;
            seen->downOn = down->value != 0;
            seen->upEnabled = up->enabled;
            seen->downEnabled = down->enabled;
            seen->turnEnabled = turn->enabled;
            seen->noPanelShown = noPanel->visible;
            if (!png.empty()) {
                std::string error;
                EXPECT_TRUE(standin::Dialogs(c.w.host).DrawToPng(d.Dialog(), png, &error)) << error;
            }
            if (chooseUpFirst)
                d.MouseClick(up);
            switch (press) {
            case Press::kTurn:
                d.Click(turn);
                break;
            case Press::kCancel:
                d.Click(cancel);
                break;
            case Press::kUpThenTurn:
                d.MouseClick(up);
                EXPECT_EQ(0, down->value) << "one choice of two";
                d.Click(turn);
                break;
            case Press::kDownThenTurn:
                d.MouseClick(down);
                EXPECT_EQ(0, up->value) << "one choice of two";
                d.Click(turn);
                break;
            }
        });
}

std::string StoredUpVector(CubeWorld& c)
{
    return viewertest::PlacementArt(*c.doc)->tags["QPF_CG_UpVector"];
}

// The normal of the panel's first triangle.
D3_Vector FirstNormal(D3_Flap* flap)
{
    auto* panel = dynamic_cast<D3_CartonFlap*>(flap);
    return panel && panel->GetTriangle(0) ? panel->GetTriangle(0)->normal : D3_Vector(0, 0, 0);
}

TEST(TurnDialog, FirstRunProposesFacingDownAndCancelChangesNothing)
{
    CubeWorld c;
    ASSERT_NE(nullptr, c.carton);
    ASSERT_TRUE(c.Open(400, 450));
    c.carton->selectedFlap = c.carton->GetFlap(1);
    const D3_Vector up = c.carton->upVector;
    const std::string stored = StoredUpVector(c);
    const D3_Vector cameraUp = c.view->camera.up;

    SeenTurnDialog seen;
    QueueTurnScript(c, Press::kCancel, &seen);
    EXPECT_EQ(kQX_TurnCancelled, QX_TurnDialog::TurnBox(c.carton, c.w.Viewer()->GetCadDocument(), c.view));
    EXPECT_EQ(0u, c.w.PendingScripts());
    EXPECT_EQ("Turn Box", seen.title);
    EXPECT_FALSE(seen.upOn);
    EXPECT_TRUE(seen.downOn);
    EXPECT_TRUE(seen.upEnabled && seen.downEnabled && seen.turnEnabled);
    EXPECT_FALSE(seen.noPanelShown);
    EXPECT_EQ(up.x, c.carton->upVector.x);
    EXPECT_EQ(up.y, c.carton->upVector.y);
    EXPECT_EQ(up.z, c.carton->upVector.z);
    EXPECT_EQ(stored, StoredUpVector(c));
    EXPECT_EQ(cameraUp.y, c.view->camera.up.y);
    EXPECT_TRUE(c.w.messages.size() <= 1u) << "no tilt message";
}

TEST(TurnDialog, UpAndDownGiveOppositeUpVectorsStoredAndShown)
{
    const struct {
        const char* what;
        Press press;
        int result;
        double sign;
    } cases[] = {
        {"facing up", Press::kUpThenTurn, kQX_TurnFacingUp, 1},
        {"facing down", Press::kDownThenTurn, kQX_TurnFacingDown, -1},
    };
    for (const auto& turnCase : cases) {
        SCOPED_TRACE(turnCase.what);
        CubeWorld c;
        ASSERT_NE(nullptr, c.carton);
        ASSERT_TRUE(c.Open(400, 450));
        // A wall of the cube: its normal is a level direction, so the turn
        // needs no levelling and the up vector is the normal itself.
        D3_Flap* wall = nullptr;
        for (int32_t i = 0; i < c.carton->GetFlapCount() && !wall; ++i)
            if (std::fabs(D3_Dot(FirstNormal(c.carton->GetFlap(i)), c.carton->upVector)) < 1e-6)
                wall = c.carton->GetFlap(i);
        ASSERT_NE(nullptr, wall);
        c.carton->selectedFlap = wall;
        const D3_Vector normal = FirstNormal(wall);
        const size_t messagesBefore = c.w.messages.size();

        SeenTurnDialog seen;
        QueueTurnScript(c, turnCase.press, &seen);
        EXPECT_EQ(turnCase.result, QX_TurnDialog::TurnBox(c.carton, c.w.Viewer()->GetCadDocument(), c.view));
        EXPECT_NEAR(turnCase.sign * normal.x, c.carton->upVector.x, 1e-9);
        EXPECT_NEAR(turnCase.sign * normal.y, c.carton->upVector.y, 1e-9);
        EXPECT_NEAR(turnCase.sign * normal.z, c.carton->upVector.z, 1e-9);
        EXPECT_EQ(messagesBefore, c.w.messages.size()) << "already level: nothing to tell";

        float x = 0, y = 0, z = 0;
        ASSERT_EQ(3, std::sscanf(StoredUpVector(c).c_str(), "%f %f %f", &x, &y, &z)) << StoredUpVector(c);
        EXPECT_NEAR(turnCase.sign * normal.x, x, 1e-6);
        EXPECT_NEAR(turnCase.sign * normal.y, y, 1e-6);
        EXPECT_NEAR(turnCase.sign * normal.z, z, 1e-6);
        // The view looks at the turned carton: its camera's up is the new one.
        EXPECT_NEAR(turnCase.sign * normal.x, c.view->camera.up.x, 1e-9);
        EXPECT_NEAR(turnCase.sign * normal.y, c.view->camera.up.y, 1e-9);
        EXPECT_NEAR(turnCase.sign * normal.z, c.view->camera.up.z, 1e-9);
        EXPECT_TRUE(c.view->needsRender);
    }
}

TEST(TurnDialog, TheChoiceIsRememberedWhenTurnedNotWhenCancelled)
{
    CubeWorld c;
    ASSERT_NE(nullptr, c.carton);
    ASSERT_TRUE(c.Open(400, 450));
    c.carton->selectedFlap = c.carton->GetFlap(0);
    const struct {
        const char* what;
        Press press;
        bool proposedUp;  // what this run proposes
    } runs[] = {
        {"up chosen, then cancelled", Press::kCancel, false},
        {"up turned", Press::kUpThenTurn, false},
        {"down turned", Press::kDownThenTurn, true},
        {"the last turn's choice", Press::kCancel, false},
    };
    bool first = true;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        SeenTurnDialog seen;
        // The first run's up is chosen but the dialog is cancelled.
        QueueTurnScript(c, run.press, &seen, "", first);
        QX_TurnDialog::TurnBox(c.carton, c.w.Viewer()->GetCadDocument(), c.view);
        EXPECT_EQ(run.proposedUp, seen.upOn);
        EXPECT_EQ(!run.proposedUp, seen.downOn);
        first = false;
    }
    // Kept as the host's yes/no value of the dialog's own section.
    standin::PreferenceValue stored;
    ASSERT_TRUE(standin::FindPreference(c.w.host, "QX_TurnDialog", "Make_Top", &stored));
    EXPECT_EQ(standin::PreferenceValue::kBoolean, stored.kind);
    EXPECT_EQ(0, stored.integer);
}

TEST(TurnDialog, ALeaningPanelIsLevelledAndTheTiltTold)
{
    // Every crease folds 2 degrees short: standing the box on a panel that
    // leans off the box's axes tilts it to level.
    cartons::CubeNetOptions tilted;
    tilted.foldTable.write = true;
    tilted.foldTable.angleDegrees = 88;
    tilted.foldTable.baseWords = {5};
    CubeWorld c(cartons::cubeNetDesign(tilted).bytes);
    ASSERT_NE(nullptr, c.carton);
    ASSERT_TRUE(c.Open(400, 450));
    ASSERT_EQ(1u, c.w.messages.size()) << "the load levelled the box";
    D3_Flap* leaning = nullptr;
    for (int32_t i = 0; i < c.carton->GetFlapCount(); ++i) {
        const double along = std::fabs(D3_Dot(FirstNormal(c.carton->GetFlap(i)), c.carton->upVector));
        if (along > 0.01 && along < 0.9999)
            leaning = c.carton->GetFlap(i);
    }
    ASSERT_NE(nullptr, leaning);
    c.carton->selectedFlap = leaning;
    const D3_Vector normal = FirstNormal(leaning);

    SeenTurnDialog seen;
    QueueTurnScript(c, Press::kUpThenTurn, &seen);
    c.w.AnswerMessage();
    EXPECT_EQ(kQX_TurnFacingUp, QX_TurnDialog::TurnBox(c.carton, c.w.Viewer()->GetCadDocument(), c.view));
    // Levelled off the panel's normal, by as much as the message says.
    const D3_Vector& up = c.carton->upVector;
    const double tilt = std::acos(std::min(1.0, D3_Dot(up, normal))) * 180 / M_PI;
    EXPECT_GT(tilt, 0.5);
    EXPECT_LT(tilt, 5.0);
    char told[128];
    std::snprintf(told, sizeof told, "Kelvra Plyview 3D has tilted the box %.2f degrees to level it.", tilt);
    ASSERT_EQ(2u, c.w.messages.size());
    EXPECT_EQ(told, c.w.messages[1].message);
    EXPECT_EQ("This correction has happened to get more panels perfectly horizontal or vertical.",
              c.w.messages[1].secondary);
    EXPECT_EQ(std::vector<std::string>{"OK"}, c.w.messages[1].buttons);
    // What is stored is the levelled vector, not the panel's normal.
    char expected[96];
    std::snprintf(expected, sizeof expected, "%f %f %f", float(up.x), float(up.y), float(up.z));
    EXPECT_EQ(expected, StoredUpVector(c));
}

TEST(TurnDialog, WithoutASelectedPanelOnlyCancelWorks)
{
    CubeWorld c;
    ASSERT_NE(nullptr, c.carton);
    ASSERT_TRUE(c.Open(400, 450));
    c.carton->selectedFlap = nullptr;
    const D3_Vector up = c.carton->upVector;
    testsupport::TempDir folder;
    const std::string png = folder.file("turn_dialog_no_panel.png");

    SeenTurnDialog seen;
    QueueTurnScript(c, Press::kCancel, &seen, png);
    EXPECT_EQ(kQX_TurnCancelled, QX_TurnDialog::TurnBox(c.carton, c.w.Viewer()->GetCadDocument(), c.view));
    EXPECT_TRUE(seen.noPanelShown);
    EXPECT_FALSE(seen.upEnabled);
    EXPECT_FALSE(seen.downEnabled);
    EXPECT_FALSE(seen.turnEnabled);
    EXPECT_EQ(up.y, c.carton->upVector.y);
    const testsupport::ImageCheck check =
        testsupport::CompareWithReference(png, TurnDialogReference("turn_dialog_no_panel"));
    EXPECT_TRUE(check.ok) << check.message;
}

TEST(TurnDialog, LayoutPutsTheButtonsRightOfTheChoices)
{
    CubeWorld c;
    ASSERT_NE(nullptr, c.carton);
    ASSERT_TRUE(c.Open(400, 450));
    c.carton->selectedFlap = c.carton->GetFlap(0);
    testsupport::TempDir folder;
    const std::string png = folder.file("turn_dialog.png");
    ADMRect title{}, up{}, down{}, turn{}, cancel{};
    standin::Dialogs(c.w.host).QueueModalScript([&](standin::DialogDriver& d) {
        title = d.Find(kADMTextStaticType, "Turn Box:")->bounds;
        up = d.Find(kADMTextRadioButtonType, "The selected panel facing up")->bounds;
        down = d.Find(kADMTextRadioButtonType, "The selected panel facing down")->bounds;
        turn = d.Find(kADMTextPushButtonType, "Turn")->bounds;
        cancel = d.Find(kADMTextPushButtonType, "Cancel")->bounds;
        std::string error;
        EXPECT_TRUE(standin::Dialogs(c.w.host).DrawToPng(d.Dialog(), png, &error)) << error;
        d.Click(d.Find(kADMTextPushButtonType, "Cancel"));
    });
    QX_TurnDialog::TurnBox(c.carton, c.w.Viewer()->GetCadDocument(), c.view);
    EXPECT_EQ(title.left + 16, up.left) << "the choices indented under the title";
    EXPECT_EQ(up.left, down.left);
    EXPECT_GT(up.top, title.bottom);
    EXPECT_GT(down.top, up.bottom);
    EXPECT_EQ(std::max(up.right, down.right) + 24, turn.left);
    EXPECT_EQ(title.top, turn.top) << "the button at the top of the content";
    EXPECT_EQ(turn.left, cancel.left);
    EXPECT_EQ(turn.right, cancel.right);
    EXPECT_GT(cancel.top, turn.bottom);
    const testsupport::ImageCheck check =
        testsupport::CompareWithReference(png, TurnDialogReference("turn_dialog"));
    EXPECT_TRUE(check.ok) << check.message;
}

}  // namespace
