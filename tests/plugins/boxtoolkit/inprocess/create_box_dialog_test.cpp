// The Create Basic Box dialog run in the stand-in host as the create
// command runs it: its first look, the sizes it takes from its fields and
// from stored preferences, the fields' units, the net built with the layout
// view's markers, "Continue" writing a new temporary box design file that
// the session opens folded on the base panel, and the preferences that
// "Save As..." leaves for the next time.
#include <gtest/gtest.h>
#include <math.h>
#include <sys/stat.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "box_readback.h"
#include "designlib/planar/workbound.h"
#include "designlib/toolkit/foldext.h"
#include "fold_dialog_fixture.h"
#include "platform/host/preferences.h"
#include "platform/hostapi/admitem.h"
#include "plugins/boxtoolkit/ui/QX_CreateBoxDlg.h"
#include "plugins/boxtoolkit/ui/QX_LayoutViewer.h"
#include "plugins/boxtoolkit/geometry/QX_BasicBox.h"
#include "support/temp_dir.h"

namespace {

constexpr double kCreateMmPerPoint = 25.4 / 72;

class CreateBoxDialogTest : public folddialog::FoldDialogTest {
protected:
    // Runs the dialog as the command does, the script playing the user.
    std::unique_ptr<QX_CreateBoxDlg> RunCreate(std::function<void(standin::DialogDriver&)> script)
    {
        QX_CreateBoxDlg* dialog = nullptr;
        standin::Dialogs(host).QueueModalScript([&](standin::DialogDriver& driver) {
            driver.Settle();
            script(driver);
        });
        InMessage([&] { dialog = new QX_CreateBoxDlg(); });
        return std::unique_ptr<QX_CreateBoxDlg>(dialog);
    }

    static standin::AdmItem* Field(standin::DialogDriver& driver, size_t n)
    {
        return driver.Find(kADMTextEditType, nullptr, n);
    }
    static standin::AdmItem* Button(standin::DialogDriver& driver, const char* text)
    {
        return driver.Find(kADMTextPushButtonType, text);
    }
    static QX_LayoutViewer* View(standin::DialogDriver& driver)
    {
        standin::AdmItem* item = driver.Find("ADM User Type", nullptr, 0);
        return item ? static_cast<QX_LayoutViewer*>(static_cast<BaseADMItem*>(item->userData)) : nullptr;
    }
    // A released click on the view's add marker of that panel and edge, as
    // the user saw the view last.
    void ClickAdd(standin::DialogDriver& driver, int panel, int edge)
    {
        QX_LayoutViewer* view = View(driver);
        ASSERT_NE(nullptr, view);
        driver.Settle();
        for (const LayoutMarker& m : view->AddMarkers())
            if (m.panel == panel && m.edge == edge) {
                const ADMPoint centre = {int16_t((m.rect.left + m.rect.right) / 2),
                                         int16_t((m.rect.top + m.rect.bottom) / 2)};
                driver.Track(Record(view), kADMButtonDownAction, centre);
                driver.Track(Record(view), kADMButtonUpAction, centre);
                return;
            }
        ADD_FAILURE() << "no add marker on edge " << edge << " of panel " << panel;
    }
    // The worked-example box: 100 x 50 x 30 mm, the panels added top,
    // bottom, right and left of the front panel, then below the base.
    void BuildExampleNet(standin::DialogDriver& driver)
    {
        driver.EnterText(Field(driver, 0), "100");
        driver.EnterText(Field(driver, 1), "50");
        driver.EnterText(Field(driver, 2), "30");
        const int clicks[5][2] = {{0, 0}, {0, 2}, {0, 1}, {0, 3}, {4, 2}};
        for (const auto& click : clicks)
            ClickAdd(driver, click[0], click[1]);
    }
    // Advances the dialog clock until the fold animation's timer stops.
    void FinishAnimation(standin::DialogDriver& driver)
    {
        for (int tick = 0; tick < 1000 && !standin::Dialogs(host).Timers(driver.Dialog()).empty(); ++tick)
            driver.AdvanceClock(10);
        EXPECT_TRUE(standin::Dialogs(host).Timers(driver.Dialog()).empty());
    }
    bool StoredBoolean(const std::string& key)
    {
        standin::PreferenceValue value;
        return standin::FindPreference(host, "Crevo", key, &value) && value.integer != 0;
    }
    double StoredReal(const std::string& key)
    {
        double value = std::numeric_limits<double>::quiet_NaN();
        standin::FindRealPreference(host, "Crevo", key, &value);
        return value;
    }
};

// First use: 100 mm in all three fields, the front panel alone, "1/6",
// "Continue" disabled. Cancel leaves no preference behind.
TEST_F(CreateBoxDialogTest, FirstUseShowsTheFrontPanelAtHundredMillimetres)
{
    std::unique_ptr<QX_CreateBoxDlg> dialog = RunCreate([&](standin::DialogDriver& driver) {
        EXPECT_EQ("Create Basic Box", driver.Title());
        for (size_t n = 0; n < 3; ++n)
            EXPECT_EQ("100.000 mm", Field(driver, n)->TextUtf8()) << "field " << n;
        ASSERT_NE(nullptr, driver.Find(kADMTextStaticType, "1/6"));
        EXPECT_FALSE(Button(driver, "Continue")->enabled);
        ExpectSnapshot(driver, "create_box_first_use");
        driver.Click(Button(driver, "Cancel"));
    });
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(dialog->cancelled);
    EXPECT_DOUBLE_EQ(100, dialog->model->width);
    EXPECT_DOUBLE_EQ(100, dialog->model->height);
    EXPECT_DOUBLE_EQ(100, dialog->model->depth);
    standin::PreferenceValue stored;
    EXPECT_FALSE(standin::FindPreference(host, "Crevo", "BoxDefined", &stored));
}

// Field values become model dimensions in millimetres, at least 0.1 and
// truncated to the micrometre; the field itself holds its range.
TEST_F(CreateBoxDialogTest, FieldValuesBecomeTruncatedModelSizes)
{
    struct Case {
        const char* typed;
        double model;
        const char* shown;
    } cases[] = {{"123.4567", 123.456, "123.457 mm"},
                 {"0.05", 0.1, "0.100 mm"},
                 {"7000", 5000, "5000.000 mm"},
                 {"42", 42, "42.000 mm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::unique_ptr<QX_CreateBoxDlg> dialog = RunCreate([&](standin::DialogDriver& driver) {
            driver.EnterText(Field(driver, 1), c.typed);
            EXPECT_EQ(c.shown, Field(driver, 1)->TextUtf8());
            driver.Click(Button(driver, "Cancel"));
        });
        ASSERT_NE(nullptr, dialog);
        EXPECT_NEAR(c.model, dialog->model->height, 1e-9);
        EXPECT_DOUBLE_EQ(100, dialog->model->width);
    }
}

// Stored sizes are outside data: a size that is no number counts as 100 mm,
// one beyond the range is held at 5000 mm or 0.1 mm, a missing one leaves
// its field; all three are written back as the fields hold them.
TEST_F(CreateBoxDialogTest, StoredSizesAreHeldWithinTheRange)
{
    standin::PreferenceValue defined;
    defined.kind = standin::PreferenceValue::kBoolean;
    defined.integer = 1;
    standin::SetPreference(host, "Crevo", "BoxDefined", defined);
    standin::SetRealPreference(host, "Crevo", "BoxWidth", std::numeric_limits<double>::quiet_NaN());
    standin::SetRealPreference(host, "Crevo", "BoxHeight", 1e30);
    standin::SetRealPreference(host, "Crevo", "BoxDepth", -4);
    std::unique_ptr<QX_CreateBoxDlg> dialog = RunCreate([&](standin::DialogDriver& driver) {
        EXPECT_EQ("100.000 mm", Field(driver, 0)->TextUtf8());
        EXPECT_EQ("5000.000 mm", Field(driver, 1)->TextUtf8());
        EXPECT_EQ("0.100 mm", Field(driver, 2)->TextUtf8());
        driver.Click(Button(driver, "Cancel"));
    });
    ASSERT_NE(nullptr, dialog);
    EXPECT_NEAR(100, dialog->model->width, 1e-3);
    EXPECT_NEAR(5000, dialog->model->height, 1e-3);
    EXPECT_NEAR(0.1, dialog->model->depth, 1e-9);
    EXPECT_NEAR(100, StoredReal("BoxWidth") * kCreateMmPerPoint, 1e-3);
    EXPECT_NEAR(5000, StoredReal("BoxHeight") * kCreateMmPerPoint, 1e-2);
    EXPECT_NEAR(0.1, StoredReal("BoxDepth") * kCreateMmPerPoint, 1e-6);
}

// The host's "rulerType" picks the fields' unit: 0 inches, 3 picas,
// 4 centimetres, 6 pixels, anything else millimetres.
TEST_F(CreateBoxDialogTest, RulerTypeChoosesTheFieldsUnit)
{
    struct Case {
        int32_t ruler;
        int32_t units;
        const char* shown;  // 100 mm
    } cases[] = {{0, kADMInchUnits, "3.937 in"},         {3, kADMPicaUnits, "23.622 pc"},
                 {4, kADMCentimeterUnits, "10.000 cm"},  {6, kADMPixelUnits, "283.465 px"},
                 {2, kADMMillimeterUnits, "100.000 mm"}, {5, kADMMillimeterUnits, "100.000 mm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("rulerType " + std::to_string(c.ruler));
        standin::SetIntegerPreference(host, "", "rulerType", c.ruler);
        std::unique_ptr<QX_CreateBoxDlg> dialog = RunCreate([&](standin::DialogDriver& driver) {
            for (size_t n = 0; n < 3; ++n) {
                EXPECT_EQ(c.units, Field(driver, n)->units);
                EXPECT_EQ(c.shown, Field(driver, n)->TextUtf8());
            }
            driver.Click(Button(driver, "Cancel"));
        });
        ASSERT_NE(nullptr, dialog);
    }
}

// The worked example built with the markers: "6/6" enables "Continue",
// which writes tmp0.box (read back here through the design reader: the
// example's 19 panel lines and 21 glue-flap lines) and opens it based on
// the panel holding (80, 65), every fold at 90 once the animation ends.
// "Go Back" and "Continue" again write tmp1.box. "Save As..." ends the
// dialog uncancelled and stores the box; the reopened dialog shows it again.
TEST_F(CreateBoxDialogTest, ContinueFoldsANewTemporaryFileAndSaveAsStoresTheBox)
{
    const std::string folder = TempItems() + "/";
    std::unique_ptr<QX_CreateBoxDlg> dialog = RunCreate([&](standin::DialogDriver& driver) {
        BuildExampleNet(driver);
        ASSERT_NE(nullptr, driver.Find(kADMTextStaticType, "6/6"));
        EXPECT_TRUE(Button(driver, "Continue")->enabled);
        ExpectSnapshot(driver, "create_box_net");

        driver.Click(Button(driver, "Continue"));
        EXPECT_TRUE(Exists(folder + "tmp0.box"));
        EXPECT_FALSE(View(driver)->IsVisible()) << "the angles page replaces the design page";
        FinishAnimation(driver);

        driver.Click(Button(driver, "Go Back"));
        EXPECT_TRUE(View(driver)->IsVisible());
        driver.Click(Button(driver, "Continue"));
        EXPECT_TRUE(Exists(folder + "tmp1.box"));
        FinishAnimation(driver);
        driver.Click(Button(driver, "Save As..."));
    });
    ASSERT_NE(nullptr, dialog);
    EXPECT_FALSE(dialog->cancelled);

    const crevotest::ReadBack file = crevotest::ReadBoxFile(folder + "tmp0.box");
    ASSERT_TRUE(file.opened);
    int creases = 0, cuts = 0;
    for (const crevotest::ReadElement& e : file.elements) {
        EXPECT_EQ('L', e.kind);
        creases += e.lineType == 2;
        cuts += e.lineType == 1;
    }
    EXPECT_EQ(12, creases);
    EXPECT_EQ(7 + 21, cuts);

    FoldSession* session = &dialog->session;
    EXPECT_EQ(foldPanelAtPoint(session, 80, 65), foldBasePanel(session));
    EXPECT_GT(foldBasePanel(session), 0);
    const int folds = foldFoldCount(session);
    EXPECT_EQ(12, folds) << "the five creases between panels and the seven glue flaps'";
    for (int k = 1; k <= folds; ++k) {
        FoldLineInfo line = {};
        ASSERT_EQ(1, foldGetFoldLine(session, k, &line));
        float degrees = 0;
        ASSERT_EQ(1, foldGetAngleOfLine(session, &line, &degrees));
        EXPECT_NEAR(90, degrees, 1e-3) << "fold " << k;
    }

    EXPECT_TRUE(StoredBoolean("BoxDefined"));
    EXPECT_NEAR(100, StoredReal("BoxWidth") * kCreateMmPerPoint, 1e-4);
    EXPECT_NEAR(50, StoredReal("BoxHeight") * kCreateMmPerPoint, 1e-4);
    EXPECT_NEAR(30, StoredReal("BoxDepth") * kCreateMmPerPoint, 1e-4);
    int connected = 0;
    for (int panel = 0; panel < 6; ++panel)
        for (int edge = 0; edge < 4; ++edge) {
            const std::string key = "Crease(" + std::to_string(panel) + "," + std::to_string(edge) + ")";
            standin::PreferenceValue value;
            ASSERT_TRUE(standin::FindPreference(host, "Crevo", key, &value)) << key;
            EXPECT_EQ(dialog->model->panels[panel][edge].connected != 0, value.integer != 0) << key;
            connected += value.integer != 0;
        }
    EXPECT_EQ(10, connected) << "five creases, each stored from both sides";
    dialog.reset();

    std::unique_ptr<QX_CreateBoxDlg> again = RunCreate([&](standin::DialogDriver& driver) {
        EXPECT_EQ("100.000 mm", Field(driver, 0)->TextUtf8());
        EXPECT_EQ("50.000 mm", Field(driver, 1)->TextUtf8());
        EXPECT_EQ("30.000 mm", Field(driver, 2)->TextUtf8());
        ASSERT_NE(nullptr, driver.Find(kADMTextStaticType, "6/6"));
        ExpectSnapshot(driver, "create_box_net");
        driver.Click(Button(driver, "Cancel"));
    });
    ASSERT_NE(nullptr, again);
    for (int panel = 0; panel < 6; ++panel) {
        EXPECT_TRUE(again->model->placed[panel]);
        EXPECT_EQ(0, again->model->turns[panel]);
    }
}

// No usable temporary folder: "Continue" says so and stays on the design
// page with the session empty.
TEST_F(CreateBoxDialogTest, NoTemporaryFolderKeepsTheDesignPageWithAMessage)
{
    // The temporary-items folder's place is taken by a file.
    testsupport::WriteFile(TempItems(), "not a folder");
    std::unique_ptr<QX_CreateBoxDlg> dialog = RunCreate([&](standin::DialogDriver& driver) {
        BuildExampleNet(driver);
        driver.Click(Button(driver, "Continue"));
        EXPECT_TRUE(View(driver)->IsVisible());
        EXPECT_TRUE(Button(driver, "Continue")->visible);
        driver.Click(Button(driver, "Cancel"));
    });
    ASSERT_NE(nullptr, dialog);
    ASSERT_EQ(1u, standin::Dialogs(host).Alerts().size());
    EXPECT_EQ("The preview of the box could not be made.", standin::Dialogs(host).Alerts()[0].TextUtf8());
    EXPECT_EQ(0, foldPanelCount(&dialog->session));
}

// A preview the fold refuses at a work bound (lowered here: no basic box
// comes near one) is told at "Continue"; the dialog stays on the design page
// with nothing folded, and the bound as shipped folds the box again.
TEST_F(CreateBoxDialogTest, APreviewRefusedAtAWorkBoundKeepsTheDesignPage)
{
    for (const double scale : {1e-12, 1.0}) {
        SCOPED_TRACE(scale);
        const size_t alertsBefore = standin::Dialogs(host).Alerts().size();
        double fractions[WORK_BOUND_KINDS];
        workBoundTakeFractions(fractions);  // clears the kind refused last
        workBoundSetScale(WORK_OVERLAP_PAIRS, scale);
        bool designPage = false;
        std::unique_ptr<QX_CreateBoxDlg> dialog = RunCreate([&](standin::DialogDriver& driver) {
            BuildExampleNet(driver);
            driver.Click(Button(driver, "Continue"));
            designPage = View(driver)->IsVisible() && Button(driver, "Continue")->visible;
            driver.Click(Button(driver, "Cancel"));
        });
        workBoundSetScale(WORK_OVERLAP_PAIRS, 1);
        ASSERT_NE(nullptr, dialog);
        const std::vector<standin::AlertRecord>& alerts = standin::Dialogs(host).Alerts();
        if (scale < 1) {
            EXPECT_EQ(WORK_OVERLAP_PAIRS, workBoundLastRefused());
            EXPECT_TRUE(designPage);
            ASSERT_EQ(alertsBefore + 1, alerts.size());
            EXPECT_EQ("The preview of the box could not be made.", alerts.back().TextUtf8());
            EXPECT_EQ(0, foldPanelCount(&dialog->session));
        } else {
            EXPECT_EQ(-1, workBoundLastRefused());
            EXPECT_FALSE(designPage);
            EXPECT_EQ(alertsBefore, alerts.size());
            EXPECT_EQ(13, foldPanelCount(&dialog->session));
        }
    }
}

// A box whose glue flaps (a tenth of their panel's shorter side) the fold
// cannot find as panels is refused at "Continue" with the reason, the
// design page kept and nothing folded; a box a little larger folds all its
// thirteen panels and goes on to the angles page.
TEST_F(CreateBoxDialogTest, ABoxTooSmallToFoldIsRefusedAtContinue)
{
    const struct {
        const char* size;
        bool refused;
    } cases[] = {{"1", true}, {"0.5", true}, {"2", false}};
    for (const auto& c : cases) {
        const size_t alertsBefore = standin::Dialogs(host).Alerts().size();
        bool designPage = false;
        std::unique_ptr<QX_CreateBoxDlg> dialog = RunCreate([&](standin::DialogDriver& driver) {
            BuildExampleNet(driver);
            for (int field = 0; field < 3; ++field)
                driver.EnterText(Field(driver, field), c.size);
            driver.Click(Button(driver, "Continue"));
            designPage = View(driver)->IsVisible() && Button(driver, "Continue")->visible;
            driver.Click(Button(driver, "Cancel"));
        });
        ASSERT_NE(nullptr, dialog) << c.size;
        EXPECT_EQ(c.refused, designPage) << c.size;
        const std::vector<standin::AlertRecord>& alerts = standin::Dialogs(host).Alerts();
        if (c.refused) {
            ASSERT_EQ(alertsBefore + 1, alerts.size()) << c.size;
            EXPECT_EQ(0u, alerts.back().TextUtf8().find("The box is too small to be folded")) << c.size;
            EXPECT_EQ(0, foldPanelCount(&dialog->session)) << c.size;
        } else {
            EXPECT_EQ(alertsBefore, alerts.size()) << c.size;
            EXPECT_EQ(13, foldPanelCount(&dialog->session)) << c.size;
        }
    }
}

}  // namespace
