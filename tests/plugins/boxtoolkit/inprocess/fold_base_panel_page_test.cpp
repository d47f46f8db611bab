// The fold wizard's base-panel page in the test dialog on the basic box
// files: the gap distances it shows (from the design or the preferences, in
// the ruler's units), what a distance change keeps, "Continue" and
// "Cancel", the problem texts, and picking the base panel with the mouse,
// including the deferred message when the click misses the design.
// Snapshots before and after a pick and of the gapped design are compared
// with stored pictures (made by scripts/fold-view-references).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fold_dialog_fixture.h"
#include "framework/dialogs/JQADM_Label.h"
#include "framework/dialogs/JQADM_NumericEdit.h"
#include "framework/dialogs/JQADM_PictureLabel.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "framework/dialogs/JQADM_Toggle.h"
#include "platform/host/preferences.h"
#include "platform/hostapi/aidocument.h"
#include "plugins/boxtoolkit/ui/QX_FoldBasePanelPage.h"
#include "plugins/boxtoolkit/ui/QX_FoldViewer.h"
#include "support/fold_box_fixtures.h"
#include "support/fold_never_ends.h"

namespace {

constexpr double kPageMmPerPoint = 25.4 / 72;
// The basic box's base centre.
constexpr float kPageBaseX = 80, kPageBaseY = 65;

class BasePanelPageTest : public folddialog::FoldDialogTest {
protected:
    // The page in the test dialog as the wizard holds it: laid out once,
    // initialised, item changes and timer ticks handed to it.
    void HoldPage(folddialog::FoldTestDialog& holder, D3_Texture* texture = nullptr)
    {
        holder.onCreate = [this](folddialog::FoldTestDialog& d) {
            page.reset(new QX_FoldBasePanelPage(&d, &session, [&d] { d.ShowAnglesPage(); }));
        };
        holder.onLayout = [this](folddialog::FoldTestDialog&) { page->Layout(); };
        holder.onInit = [this, texture](folddialog::FoldTestDialog&) {
            page->Init(texture);
            page->Show(true);
        };
        holder.onItemChanged = [this](JQADM_Item* item) { page->ItemChanged(item); };
        holder.onTimer = [this] { return page->IsShown() ? page->ShowBaseFaceFailure() : false; };
    }
    void OpenBasicBox(const foldboxes::BasicBoxFileOptions& options = {})
    {
        const std::string path = tmp.file("box.box");
        foldboxes::WriteBasicBox(path, options);
        OpenDesign(path);
    }
    // The view's item-local pixel of a design point.
    ADMPoint ViewPixel(float x, float y) const
    {
        const AIRealMatrix& m = page->view->DesignToPixel();
        return {int16_t(std::floor(m.a * x + m.c * y + m.tx + 0.5)),
                int16_t(std::floor(m.b * x + m.d * y + m.ty + 0.5))};
    }
    bool ClickView(standin::DialogDriver& driver, float x, float y)
    {
        driver.Track(Record(page->view), kADMButtonDownAction, ViewPixel(x, y));
        return driver.Track(Record(page->view), kADMButtonUpAction, ViewPixel(x, y));
    }
    double Field(JQADM_NumericEdit* field) { return Record(field)->value; }
    void EndDialog() { dialog.EndModal(0, false); }

    folddialog::FoldTestDialog dialog;
    std::unique_ptr<QX_FoldBasePanelPage> page;
};

// (design's gap settings, preferences) -> the three fields, in points.
TEST_F(BasePanelPageTest, GapDistancesFromTheDesignOnlyAsAPair)
{
    struct Case {
        const char* name;
        std::optional<double> fix, extend;
        bool preferences;
        double show, close, extendShown;  // millimetres
    };
    const Case cases[] = {
        // First: the preferences, once set, stay for the host's life.
        {"neither, no preferences: defaults", {}, {}, false, 1.5, 0.5, 8.0},
        {"both in the design", 2.0, 5.0, true, 2.5, 2.0, 5.0},
        {"only FIXGAP: preferences", 2.0, {}, true, 2.5, 0.75, 6.0},
        {"only EXTCR: preferences", {}, 5.0, true, 2.5, 0.75, 6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.preferences) {
            standin::SetRealPreference(host, "Crevo", "ShowGapsUpTo", 2.5);
            standin::SetRealPreference(host, "Crevo", "CloseGapsUpTo", 0.75);
            standin::SetRealPreference(host, "Crevo", "ExtendCreasesUpTo", 6.0);
        }
        foldCleanup(&session);
        foldInit(&session);
        OpenBasicBox({0, c.fix, c.extend, {}});
        folddialog::FoldTestDialog caseDialog;
        HoldPage(caseDialog);
        RunDialog(caseDialog, [&](standin::DialogDriver&) {
            // On the fields' grid of 0.01 point.
            EXPECT_NEAR(c.show / kPageMmPerPoint, Field(page->showGapsField), 0.0051);
            EXPECT_NEAR(c.close / kPageMmPerPoint, Field(page->closeGapsField), 0.0051);
            EXPECT_NEAR(c.extendShown / kPageMmPerPoint, Field(page->extendCreasesField), 0.0051);
            EXPECT_EQ(3, Record(page->closeGapsField)->units) << "no document: millimetres";
            caseDialog.EndModal(0, false);
        });
        page.reset();
    }
}

// Document ruler unit -> the fields' unit.
TEST_F(BasePanelPageTest, FieldsShowTheRulerUnits)
{
    OpenBasicBox();
    standin::Document& document = standin::NewDocument(host);
    const std::pair<int16_t, int32_t> cases[] = {
        {kInchesUnits, 2},
        {kCentimetersUnits, 4},
        {kPointsUnits, 1},
        {kPicasUnits, 5},
        {kMillimetersUnits, 3},
        {kPixelsUnits, 10},
        {6, 3},  // Q and whatever else
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        document.rulerUnits = c.first;
        folddialog::FoldTestDialog caseDialog;
        caseDialog.onCreate = [&](folddialog::FoldTestDialog& d) {
            page.reset(new QX_FoldBasePanelPage(&d, &session, nullptr));
        };
        RunDialog(caseDialog, [&](standin::DialogDriver&) {
            for (JQADM_NumericEdit* field :
                 {page->showGapsField, page->closeGapsField, page->extendCreasesField})
                EXPECT_EQ(c.second, Record(field)->units);
            caseDialog.EndModal(0, false);
        });
        page.reset();
    }
}

// Typing a close distance above the show distance raises the show field;
// a show distance typed below the close distance is raised back to it.
TEST_F(BasePanelPageTest, CloseDistanceAboveShowRaisesShow)
{
    OpenBasicBox();
    HoldPage(dialog);
    RunDialog(dialog, [&](standin::DialogDriver& driver) {
        const double show = Field(page->showGapsField);
        driver.EnterText(Record(page->closeGapsField), "3 pt");
        EXPECT_NEAR(show, Field(page->showGapsField), 1e-4) << "below the show distance: kept";
        driver.EnterText(Record(page->closeGapsField), "20 pt");
        EXPECT_NEAR(20, Field(page->showGapsField), 1e-4);
        driver.EnterText(Record(page->showGapsField), "12 pt");
        EXPECT_NEAR(20, Field(page->showGapsField), 1e-4);
        EndDialog();
    });
}

// After a pick, a distance change keeps the base panel and every fold's
// angle; an angle that is no number comes back flat.
TEST_F(BasePanelPageTest, DistanceChangeKeepsBaseAndAngles)
{
    OpenBasicBox();
    HoldPage(dialog);
    RunDialog(dialog, [&](standin::DialogDriver& driver) {
        ClickView(driver, kPageBaseX, kPageBaseY);
        const int base = foldBasePanel(&session);
        ASSERT_GT(base, 0);
        const int folds = foldFoldCount(&session);
        ASSERT_EQ(12, folds);
        std::vector<FoldLineInfo> lines(folds);
        std::vector<float> angles(folds);
        for (int n = 1; n <= folds; ++n) {
            ASSERT_TRUE(foldGetFoldLine(&session, n, &lines[n - 1]));
            angles[n - 1] = n == 3 ? NAN : 60.0f + 7 * n;
            ASSERT_TRUE(foldSetAngleOfLine(&session, &lines[n - 1], angles[n - 1]));
        }
        driver.EnterText(Record(page->extendCreasesField), "30 pt");
        EXPECT_EQ(base, foldBasePanel(&session));
        EXPECT_TRUE(page->baseChosen);
        EXPECT_TRUE(Record(page->continueButton)->enabled);
        EXPECT_FALSE(page->view->List(5).empty()) << "the outline drawn again";
        for (int n = 1; n <= folds; ++n) {
            float degrees = 0;
            ASSERT_TRUE(foldGetAngleOfLine(&session, &lines[n - 1], &degrees)) << n;
            EXPECT_NEAR(n == 3 ? 180.0f : angles[n - 1], degrees, 1e-3) << n;
        }
        EndDialog();
    });
}

// "Continue": (stored fold count, box unticked by the user) -> every fold
// flat, or the angles as they were.
TEST_F(BasePanelPageTest, ContinueFlattensOnlyWhenTheEnabledBoxIsUnticked)
{
    struct Case {
        const char* name;
        bool foldCount;
        bool untick;
        bool flattened;
    };
    const Case cases[] = {
        {"fold count, box ticked", true, false, false},
        {"fold count, box unticked", true, true, true},
        {"no fold count, box disabled", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        foldCleanup(&session);
        foldInit(&session);
        std::optional<int> count;
        if (c.foldCount)
            count = 12;
        OpenBasicBox({0, {}, {}, count});
        folddialog::FoldTestDialog caseDialog;
        HoldPage(caseDialog);
        RunDialog(caseDialog, [&](standin::DialogDriver& driver) {
            EXPECT_EQ(c.foldCount, Record(page->useExistingAngles)->enabled);
            EXPECT_EQ(c.foldCount, Record(page->useExistingAngles)->value != 0);
            EXPECT_FALSE(Record(page->continueButton)->enabled) << "no base panel yet";
            ClickView(driver, kPageBaseX, kPageBaseY);
            ASSERT_TRUE(Record(page->continueButton)->enabled);
            foldSetAllAngles(&session, 90);
            if (c.untick)
                driver.MouseClick(Record(page->useExistingAngles));
            driver.Click(Record(page->continueButton));
            EXPECT_EQ(1, caseDialog.showAnglesCalls);
            for (int n = 1; n <= foldFoldCount(&session); ++n) {
                FoldLineInfo line = {};
                float degrees = 0;
                ASSERT_TRUE(foldGetFoldLine(&session, n, &line));
                ASSERT_TRUE(foldGetAngleOfLine(&session, &line, &degrees));
                EXPECT_NEAR(c.flattened ? 180 : 90, degrees, 1e-3) << n;
            }
            EXPECT_FALSE(driver.Ended()) << "Continue does not end the dialog";
            caseDialog.EndModal(0, false);
        });
        page.reset();
    }
}

// "Cancel" ends the dialog cancelled and stores the show distance only;
// the wizard's normal end stores all three.
TEST_F(BasePanelPageTest, CancelStoresOnlyTheShowDistance)
{
    OpenBasicBox();
    HoldPage(dialog);
    const int32_t result = RunDialog(dialog, [&](standin::DialogDriver& driver) {
        driver.EnterText(Record(page->showGapsField), "10 pt");
        driver.EnterText(Record(page->closeGapsField), "4 pt");
        driver.EnterText(Record(page->extendCreasesField), "40 pt");
        driver.Click(Record(page->cancelButton));
        EXPECT_TRUE(driver.Ended());
        EXPECT_TRUE(driver.Dialog()->cancelled);
    });
    EXPECT_EQ(1, result);
    EXPECT_FALSE(dialog.savedValues);
    double value = 0;
    ASSERT_TRUE(standin::FindRealPreference(host, "Crevo", "ShowGapsUpTo", &value));
    EXPECT_NEAR(10 * kPageMmPerPoint, value, 1e-6);
    EXPECT_FALSE(standin::FindRealPreference(host, "Crevo", "CloseGapsUpTo", &value));
    EXPECT_FALSE(standin::FindRealPreference(host, "Crevo", "ExtendCreasesUpTo", &value));

    // The wizard's normal end stores all three.
    folddialog::FoldTestDialog saving;
    HoldPage(saving);
    saving.onSaveValues = [this] { page->SavePreferences(); };
    RunDialog(saving, [&](standin::DialogDriver& driver) {
        driver.EnterText(Record(page->closeGapsField), "4 pt");
        driver.EnterText(Record(page->extendCreasesField), "40 pt");
        saving.EndModal(0, false);
    });
    ASSERT_TRUE(standin::FindRealPreference(host, "Crevo", "CloseGapsUpTo", &value));
    EXPECT_NEAR(4 * kPageMmPerPoint, value, 1e-6);
    ASSERT_TRUE(standin::FindRealPreference(host, "Crevo", "ExtendCreasesUpTo", &value));
    EXPECT_NEAR(40 * kPageMmPerPoint, value, 1e-6);
    ASSERT_TRUE(standin::FindRealPreference(host, "Crevo", "ShowGapsUpTo", &value));
    EXPECT_NEAR(10 * kPageMmPerPoint, value, 1e-6) << "read back by the second run";
}

TEST(BasePanelPageTexts, OneTextPerFoldCheckCode)
{
    const std::string gaps =
        "Unable to find faces due to gaps.  This may lead into an incorrect or incomplete "
        "structural design.  Please correct.";
    const std::string outline =
        "Some cutting lines do not make an outline.  This may lead into an incorrect or "
        "incomplete structural design.  Please correct.";
    const std::string unknown = "An unknown error occurred.  This may lead into an incorrect or incomplete "
                                "structural design.  Please correct.";
    const std::pair<int, std::string> cases[] = {
        {1, gaps},
        {10, gaps},
        {6, outline},
        {11, outline},
        {7, "This file is a solid of revolution and cannot be folded."},
        {8, "Please split creases that cross more than one panel.  This may lead into an incorrect or "
            "incomplete structural design.  Please correct."},
        {9, "Cannot fold curved creases."},
        {12, "Design has more than one piece and cannot be folded."},
        {13, "The design could not be folded: it needs more work than the fold allows."},
        {14, "The special rules of this design expand too far and it cannot be folded."},
        {99, unknown},
        {-1, unknown},
    };
    EXPECT_EQ(nullptr, QX_FoldBasePanelPage::ProblemText(0));
    for (const auto& c : cases)
        EXPECT_EQ(c.second, QX_FoldBasePanelPage::ProblemText(c.first)) << c.first;
}

// The gapped design: the problem shows with its picture and the engine's
// markers; closing the gap takes both away. A snapshot of the gapped page.
TEST_F(BasePanelPageTest, GappedDesignShowsItsProblemUntilTheGapIsClosed)
{
    // A closing distance too short for the gap (the engine closes up to
    // twice the distance).
    standin::SetRealPreference(host, "Crevo", "CloseGapsUpTo", 0.25);
    OpenBasicBox({1.0, {}, {}, {}});
    HoldPage(dialog);
    RunDialog(dialog, [&](standin::DialogDriver& driver) {
        EXPECT_NE(0, page->problemCode);
        EXPECT_EQ(QX_FoldBasePanelPage::ProblemText(page->problemCode),
                  Record(page->problemText)->TextUtf8());
        EXPECT_TRUE(Record(page->problemIcon)->visible);
        EXPECT_TRUE(Record(page->problemText)->visible);
        size_t markers = 0;
        for (int list = 1; list <= 4; ++list) {
            const std::vector<QX_FoldViewer::Segment>& segments = page->view->List(list);
            markers += segments.size();
            // One mark per gap: the open gap is wider than the closing
            // distance too, and it is not marked a second time for that.
            for (size_t i = 0; i < segments.size(); ++i)
                for (size_t j = i + 1; j < segments.size(); ++j)
                    EXPECT_FALSE(segments[i].x1 == segments[j].x1 && segments[i].y1 == segments[j].y1 &&
                                 segments[i].x2 == segments[j].x2 && segments[i].y2 == segments[j].y2)
                        << "list " << list << " draws segment " << i << " twice";
        }
        EXPECT_GT(markers, 0u) << "the open gap is marked";
        ExpectSnapshot(driver, "fold_page_gapped");

        driver.EnterText(Record(page->closeGapsField), "2 pt");  // 0.71 mm
        EXPECT_EQ(0, page->problemCode);
        EXPECT_FALSE(Record(page->problemIcon)->visible);
        EXPECT_FALSE(Record(page->problemText)->visible);
        EndDialog();
    });
}

// The design whose creases once split for ever: the page opens and its
// compute ends with the tray's five panels (its base holds a cut from a
// crease, a slit), showing no problem; a changed distance computes again
// and ends the same.
TEST_F(BasePanelPageTest, TheDesignThatOnceNeverFoldedShowsNoProblem)
{
    const std::string path = foldfixture::FoldNeverEndsPath();
    ASSERT_FALSE(path.empty()) << "KV_SOURCE_DIR names the source tree";
    OpenDesign(path);
    HoldPage(dialog);
    RunDialog(dialog, [&](standin::DialogDriver& driver) {
        EXPECT_EQ(0, page->problemCode);
        EXPECT_FALSE(Record(page->problemText)->visible);
        EXPECT_EQ(5, foldPanelCount(&session));
        driver.EnterText(Record(page->extendCreasesField), "1 pt");
        EXPECT_EQ(0, page->problemCode);
        EXPECT_FALSE(Record(page->problemText)->visible);
        EndDialog();
    });
}

// A design the fold refuses at its work bounds: the page opens within the
// time the fold allows, shows the refusal, and offers no base panel to go
// on with.
TEST_F(BasePanelPageTest, ADesignRefusedAtTheWorkBoundsShowsTheRefusal)
{
    const std::string path = foldfixture::FoldNeverEnds2Path();
    ASSERT_FALSE(path.empty()) << "KV_SOURCE_DIR names the source tree";
    OpenDesign(path);
    HoldPage(dialog);
    RunDialog(dialog, [&](standin::DialogDriver&) {
        EXPECT_EQ(13, page->problemCode);
        EXPECT_EQ("The design could not be folded: it needs more work than the fold allows.",
                  Record(page->problemText)->TextUtf8());
        EXPECT_TRUE(Record(page->problemText)->visible);
        EXPECT_TRUE(Record(page->problemIcon)->visible);
        EXPECT_FALSE(Record(page->continueButton)->enabled);
        EndDialog();
    });
}

// A mouse-up on the base centre picks the base panel, enables "Continue"
// and labels the panel; snapshots before and after.
TEST_F(BasePanelPageTest, MouseUpOnAPanelPicksItAsBase)
{
    OpenBasicBox();
    HoldPage(dialog);
    RunDialog(dialog, [&](standin::DialogDriver& driver) {
        EXPECT_EQ(0, foldBasePanel(&session)) << "the design names no base panel";
        EXPECT_FALSE(Record(page->continueButton)->enabled);
        EXPECT_TRUE(page->view->List(5).empty());
        ExpectSnapshot(driver, "fold_page_before_pick");

        EXPECT_FALSE(
            driver.Track(Record(page->view), kADMButtonDownAction, ViewPixel(kPageBaseX, kPageBaseY)));
        EXPECT_FALSE(page->baseChosen) << "only the mouse-up picks";
        driver.Track(Record(page->view), kADMButtonUpAction, ViewPixel(kPageBaseX, kPageBaseY));
        EXPECT_EQ(foldPanelAtPoint(&session, kPageBaseX, kPageBaseY), foldBasePanel(&session));
        EXPECT_TRUE(page->baseChosen);
        EXPECT_TRUE(Record(page->continueButton)->enabled);
        ASSERT_EQ(4u, page->view->List(5).size()) << "the base's outline";
        ExpectSnapshot(driver, "fold_page_after_pick");

        // "Base Panel" centred on the base: 100 x 30 from (30, 50).
        const ADMPoint corner1 = ViewPixel(30, 50), corner2 = ViewPixel(130, 80);
        const double centreX = (corner1.h + corner2.h) / 2.0, centreY = (corner1.v + corner2.v) / 2.0;
        bool found = false;
        for (const standin::DrawRecord& r : standin::Dialogs(host).DrawRecords()) {
            if (r.kind != standin::DrawRecord::kText || r.text != "Base Panel")
                continue;
            found = true;
            EXPECT_EQ(page->view->GetID(), r.itemID);
            EXPECT_NEAR(centreX, r.from.h + r.width / 2.0, 1.0);
            EXPECT_LT(std::fabs(r.from.v - centreY), 8) << "the baseline near the middle";
            EXPECT_EQ(0, r.colour.red | r.colour.green | r.colour.blue);
        }
        EXPECT_TRUE(found);
        EndDialog();
    });
}

// A mouse-up off the design picks nothing; the message waits for the
// dialog timer's first tick, which also stops the timer.
TEST_F(BasePanelPageTest, MissingTheDesignReportsAfterOneTick)
{
    OpenBasicBox();
    HoldPage(dialog);
    standin::DialogManager& manager = standin::Dialogs(host);
    RunDialog(dialog, [&](standin::DialogDriver& driver) {
        const size_t modals = manager.ModalLog().size();
        driver.Track(Record(page->view), kADMButtonUpAction, {3, 3});
        EXPECT_FALSE(page->baseChosen);
        EXPECT_EQ(modals, manager.ModalLog().size()) << "nothing during the tracking";
        EXPECT_EQ(1u, manager.Timers(driver.Dialog()).size());
        std::vector<std::string> texts;
        manager.QueueModalScript([&](standin::DialogDriver& message) {
            for (standin::AdmItem* item : message.Items(kADMTextStaticType))
                texts.push_back(item->TextUtf8());
            message.Click(message.Find(kADMTextPushButtonType, "OK"));
        });
        driver.AdvanceClock(9);
        EXPECT_EQ(modals, manager.ModalLog().size());
        driver.AdvanceClock(1);
        ASSERT_EQ(modals + 1, manager.ModalLog().size());
        EXPECT_EQ(1, dialog.timerTicks);
        EXPECT_TRUE(manager.Timers(driver.Dialog()).empty()) << "the tick stopped the timer";
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Failed to select the base panel"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(),
                            "Due to gaps, Kelvra Plyview 3D was unable to select a base face.  Please close "
                            "the gaps first."),
                  texts.end());
        driver.AdvanceClock(100);
        EXPECT_EQ(modals + 1, manager.ModalLog().size());
        EXPECT_EQ(0, foldBasePanel(&session));
        EndDialog();
    });
}

}  // namespace
