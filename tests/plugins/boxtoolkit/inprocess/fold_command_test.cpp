// The fold command as the menu (or the fold suite) runs it on the placed
// box design file: the messages when there is none or it does not open,
// the fold wizard, the Save As dialog offered beside the placed file, the
// wizard again when the user cancels the Save As dialog or the write is
// refused, and placing the saved file through the import plug-in's suite (a
// recording stand-in here): at once under the placed path, after a question
// under another name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "box_readback.h"
#include "designlib/boxfile/boxkey.h"
#include "designlib/toolkit/foldext.h"
#include "fold_dialog_fixture.h"
#include "framework/plugin/HandleListPair.h"
#include "platform/host/actions.h"
#include "plugins/boxtoolkit/plugin/QX_ToolkitMenus.h"
#include "plugins/shared/KelvraDurUvivozSuite.h"
#include "support/fold_box_fixtures.h"
#include "support/fold_never_ends.h"
#include "support/temp_dir.h"
#include "support/time_limits.h"

namespace {

std::vector<std::string>& FoldCommandCalls()
{
    static std::vector<std::string> calls;
    return calls;
}
ASErr FoldCommandPlace(const char* path)
{
    FoldCommandCalls().push_back(std::string("place ") + path);
    return 0;
}
ASErr FoldCommandOpen(const char* path)
{
    FoldCommandCalls().push_back(std::string("open ") + path);
    return 0;
}
const KelvraDurUvivozSuite kFoldCommandImport = {FoldCommandPlace, FoldCommandOpen};

class FoldCommandTest : public folddialog::FoldDialogTest {
protected:
    void SetUp() override
    {
        FoldDialogTest::SetUp();
        FoldCommandCalls().clear();
        host.AddSuite(kKelvraDurUvivozSuite, 2, &kFoldCommandImport);
        placedPath = saved.file("carton.box");
    }
    // The worked-example box folded at 90 degrees on its base and saved by
    // the toolkit, so that its fold settings name the base panel; a
    // document names it as the placed design.
    void PlaceFoldedBox()
    {
        const std::string flat = tmp.file("flat.box");
        foldboxes::WriteBasicBox(flat);
        FoldSession folded;
        foldInit(&folded);
        ASSERT_EQ(1, foldOpen(&folded, BOX_DESIGN_KEY, flat.c_str()));
        ASSERT_EQ(0, foldCompute(&folded));
        ASSERT_EQ(1, foldFromPanel(&folded, foldPanelAtPoint(&folded, 80, 65)));
        foldSetAllAngles(&folded, 90);
        ASErr written = -1;
        InMessage(
            [&] { written = plugin->GetSaver().WriteFoldSessionToBoxFile(placedPath.c_str(), &folded); });
        foldCleanup(&folded);
        ASSERT_EQ(0, written);
        standin::Document& doc = standin::NewDocument(host);
        standin::DocumentBuilder b(doc);
        standin::Layer* data = b.AddLayer("Data");
        b.Tag(data->group, kQPF_LayerTypeTag, "MorvexCAD");
        b.Tag(data->group, "QPF_CG_MvdSpec", placedPath);
    }
    // The wizard's user: it opens on the angles page; the button pressed.
    void QueueWizard(const char* button)
    {
        std::string text = button;
        standin::Dialogs(host).QueueModalScript([text](standin::DialogDriver& driver) {
            driver.Settle();
            for (int tick = 0; tick < 1000 && !standin::CurrentDialogs()->Timers(driver.Dialog()).empty();
                 ++tick)
                driver.AdvanceClock(10);
            driver.Click(driver.Find(kADMTextPushButtonType, text.c_str()));
        });
    }
    ASErr RunFold()
    {
        ASErr result = -1;
        InMessage([&] { result = plugin->GetFoldMenu()->Go(nullptr); });
        return result;
    }

    testsupport::TempDir saved;
    std::string placedPath;
};

const char kFoldWizardTitle[] = "Fold Plyview 3D Box File";

// Without a placed design, or with one that does not open, the user is
// told and nothing runs.
TEST_F(FoldCommandTest, NoPlacedDesignOrOneThatDoesNotOpenIsReported)
{
    standin::NewDocument(host);
    EXPECT_NE(0, RunFold());
    ASSERT_EQ(1u, standin::Dialogs(host).Alerts().size());
    EXPECT_EQ("There is no Plyview 3D box file loaded in the current document.",
              standin::Dialogs(host).Alerts()[0].TextUtf8());

    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    standin::Layer* data = b.AddLayer("Data");
    b.Tag(data->group, kQPF_LayerTypeTag, "MorvexCAD");
    b.Tag(data->group, "QPF_CG_MvdSpec", saved.file("gone.box"));
    EXPECT_EQ(1, RunFold());
    ASSERT_EQ(2u, standin::Dialogs(host).Alerts().size());
    EXPECT_EQ("Failed to open " + saved.file("gone.box") + ".",
              standin::Dialogs(host).Alerts()[1].TextUtf8());
    EXPECT_TRUE(standin::Dialogs(host).ModalLog().empty());
}

// The placed design is one the fold refuses at its work bounds: the wizard
// opens promptly on the refusal, "Continue" stays off, and cancelling it
// leaves the file, the document and the placing suite untouched.
TEST_F(FoldCommandTest, ADesignRefusedAtTheWorkBoundsIsShownAndLeftAsItWas)
{
    const double kLimitMs = testsupport::TimeLimit(2.0) * 1000;
    const std::string fixture = foldfixture::FoldNeverEnds2Path();
    ASSERT_FALSE(fixture.empty()) << "KV_SOURCE_DIR names the source tree";
    const std::string bytes = testsupport::ReadFile(fixture);
    testsupport::WriteFile(placedPath, bytes);
    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    standin::Layer* data = b.AddLayer("Data");
    b.Tag(data->group, kQPF_LayerTypeTag, "MorvexCAD");
    b.Tag(data->group, "QPF_CG_MvdSpec", placedPath);
    const std::string before = standin::DumpDocument(doc);

    std::string shown;
    bool continueEnabled = true;
    standin::Dialogs(host).QueueModalScript([&](standin::DialogDriver& driver) {
        driver.Settle();
        const char* refusal = "The design could not be folded: it needs more work than the fold allows.";
        standin::AdmItem* label = driver.Find(kADMTextStaticType, refusal);
        if (label && label->visible)
            shown = label->TextUtf8();
        continueEnabled = driver.Find(kADMTextPushButtonType, "Continue")->enabled;
        driver.Click(driver.Find(kADMTextPushButtonType, "Cancel"));
    });
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(0, RunFold());
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(ms, kLimitMs);
    EXPECT_EQ("The design could not be folded: it needs more work than the fold allows.", shown);
    EXPECT_FALSE(continueEnabled);
    EXPECT_EQ(std::vector<std::string>{kFoldWizardTitle}, ModalTitles());
    EXPECT_TRUE(standin::Dialogs(host).Alerts().empty());
    EXPECT_EQ(bytes, testsupport::ReadFile(placedPath));
    EXPECT_EQ(before, standin::DumpDocument(doc));
    EXPECT_TRUE(FoldCommandCalls().empty());
}

// The wizard cancelled: 0, nothing written, no Save As dialog.
TEST_F(FoldCommandTest, CancelWritesNothing)
{
    PlaceFoldedBox();
    QueueWizard("Cancel");
    EXPECT_EQ(0, RunFold());
    EXPECT_EQ(std::vector<std::string>{kFoldWizardTitle}, ModalTitles());
    EXPECT_TRUE(standin::User(host).shown.empty());
    EXPECT_FALSE(Exists(saved.file("carton_copy.box")));
    EXPECT_TRUE(FoldCommandCalls().empty());
}

// Save As cancelled: the wizard opens again (cancelled there: 0); saving
// under the placed path places without a question; another name asks, and
// "Yes" places it.
TEST_F(FoldCommandTest, SaveAsCancelledReopensAndThePlacedPathPlacesAtOnce)
{
    PlaceFoldedBox();
    QueueWizard("Save As...");
    standin::User(host).answers.push_back(standin::DialogAnswer::Cancel());
    QueueWizard("Cancel");
    EXPECT_EQ(0, RunFold());
    EXPECT_EQ((std::vector<std::string>{kFoldWizardTitle, kFoldWizardTitle}), ModalTitles());
    ASSERT_EQ(1u, standin::User(host).shown.size());
    EXPECT_EQ("carton_copy.box", standin::User(host).shown[0].defaultName);
    EXPECT_TRUE(FoldCommandCalls().empty());

    QueueWizard("Save As...");
    standin::User(host).answers.push_back(standin::DialogAnswer::Choose(placedPath));
    EXPECT_EQ(0, RunFold());
    EXPECT_EQ(std::vector<std::string>{"place " + placedPath}, FoldCommandCalls());
    EXPECT_EQ(3u, ModalTitles().size()) << "no question";

    FoldCommandCalls().clear();
    QueueWizard("Save As...");
    QueueButton("Yes");
    standin::User(host).answers.push_back(standin::DialogAnswer::Choose(saved.file("other.box")));
    EXPECT_EQ(0, RunFold());
    EXPECT_EQ(5u, ModalTitles().size()) << "the wizard and the question";
    EXPECT_EQ(std::vector<std::string>{"place " + saved.file("other.box")}, FoldCommandCalls());
    const crevotest::ReadBack file = crevotest::ReadBoxFile(saved.file("other.box"));
    EXPECT_TRUE(file.opened);
    EXPECT_EQ(40u, file.elements.size());
}

// A refused write: the failure message, then the wizard again; cancelled
// there, the command ends with nothing placed.
TEST_F(FoldCommandTest, ARefusedWriteGoesBackToTheWizard)
{
    PlaceFoldedBox();
    QueueWizard("Save As...");
    QueueButton("OK");
    QueueWizard("Cancel");
    standin::User(host).answers.push_back(standin::DialogAnswer::Choose(saved.file("missing/box.box")));
    EXPECT_EQ(0, RunFold());
    const std::vector<std::string> titles = ModalTitles();
    ASSERT_EQ(3u, titles.size());
    EXPECT_EQ(kFoldWizardTitle, titles[0]);
    EXPECT_EQ(kFoldWizardTitle, titles[2]);
    EXPECT_TRUE(FoldCommandCalls().empty());
}

// A path longer than the box writer takes: its own message (not the
// permission text), nothing written, the wizard again.
TEST_F(FoldCommandTest, ATooLongSavePathIsRefusedBeforeAnythingIsTouched)
{
    PlaceFoldedBox();
    QueueWizard("Save As...");
    std::vector<std::string> texts;
    standin::Dialogs(host).QueueModalScript([&texts](standin::DialogDriver& d) {
        for (standin::AdmItem* item : d.Items(kADMTextStaticType))
            texts.push_back(item->TextUtf8());
        d.PressReturn();
    });
    QueueWizard("Cancel");
    const std::string tooLong = saved.file(std::string(300 - saved.path().size(), 'n') + ".box");
    standin::User(host).answers.push_back(standin::DialogAnswer::Choose(tooLong));
    EXPECT_EQ(0, RunFold());
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ("Failed to save the file", texts[0]);
    EXPECT_EQ("The file could not be saved.  Its name is too long.", texts[1]);
    const std::vector<std::string> titles = ModalTitles();
    ASSERT_EQ(3u, titles.size());
    EXPECT_EQ(kFoldWizardTitle, titles[2]);
    EXPECT_FALSE(Exists(tooLong));
    EXPECT_TRUE(FoldCommandCalls().empty());
    EXPECT_EQ(0u, standin::Dialogs(host).PendingScripts());
}

// Nobody answers the Save As dialog nor the wizard it leads back to: both
// are cancelled, and the command ends instead of going round for ever.
TEST_F(FoldCommandTest, DialogsNobodyAnswersEndTheCommand)
{
    PlaceFoldedBox();
    std::vector<std::string> failures;
    standin::Dialogs(host).SetFailureHandler([&failures](const std::string& what) { failures.push_back(what); });
    QueueWizard("Save As...");
    EXPECT_EQ(0, RunFold());
    EXPECT_EQ((std::vector<std::string>{kFoldWizardTitle, kFoldWizardTitle}), ModalTitles());
    EXPECT_EQ(std::vector<std::string>{"Save As"}, standin::User(host).unexpected);
    ASSERT_EQ(1u, failures.size());
    EXPECT_NE(std::string::npos, failures[0].find("no script")) << failures[0];
    EXPECT_FALSE(Exists(saved.file("carton_copy.box")));
    EXPECT_TRUE(FoldCommandCalls().empty());
    // Expected here, unlike in every other test.
    standin::User(host).unexpected.clear();
    standin::Dialogs(host).SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
}

}  // namespace
