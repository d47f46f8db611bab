// Saving a document while it is turned for the 3D preview: the question
// after the save, the turn back and the host's save action one timer tick
// later, the answers no and yes, an action that throws, a host without the
// action manager, and documents switched before a save was seen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "framework/dialogs/QX_CadDocumentRotation.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/host/actions.h"
#include "plugins/viewer3d/plugin/QX_3DRotateAndResaveTimer.h"
#include "support/carton_designs.h"
#include "viewer_fixture.h"

namespace {

using viewertest::Mode;
using viewertest::PlacementArt;
using viewertest::ViewerWorld;

const char kResaveQuestion[] =
    "You have saved the file while it was rotated.  Do you want to resave the file unrotated?";

class RotateAndResave : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(w.Start());
        doc = &NewSavedDocument("turned.ai");
        viewertest::WritePlacement(*doc, w.WriteDesign("cube.box", cartons::cubeNetDesign().bytes));
        PlacementArt(*doc)->tags["QPF_CG_Fold90"] = "1";
        CheckAfterChange();  // the check first meets the document
    }
    standin::Document& NewSavedDocument(const std::string& name)
    {
        standin::Document& made = standin::NewDocument(w.host);
        standin::DocumentBuilder(made).AddView(1, {0, 792}, {306, 396});
        made.filePath = w.files.file(name);
        testsupport::WriteFile(made.filePath, "saved by the user\n");
        return made;
    }
    // The user saves again: the file is a second newer.
    void UserSaves(standin::Document& saved)
    {
        struct stat info {};
        ASSERT_EQ(0, stat(saved.filePath.c_str(), &info));
        struct timespec times[2] = {info.st_atim, info.st_mtim};
        times[1].tv_sec += 1;
        ASSERT_EQ(0, utimensat(AT_FDCWD, saved.filePath.c_str(), times, 0));
    }
    // A document change as the host reports it, seen at the next tick.
    void CheckAfterChange()
    {
        w.host.Broadcast("AI Document Changed Notifier");
        w.host.Tick(1);
    }
    std::vector<standin::AlertRecord> Alerts() { return standin::Dialogs(w.host).Alerts(); }
    bool TimerActive() { return w.host.FindTimer(kQX3DRotateAndResaveTimerName)->active; }
    // The document turned for the preview as the palette's orientation
    // buttons turn it.
    void TurnForPreview(int32_t angle)
    {
        ASSERT_EQ(0, QX_CadDocumentRotation::RotateDocument(angle, angle));
        ASSERT_EQ(angle, doc->dictionary["QX_PREVIEW_ROTATE"]);
    }

    ViewerWorld w{Mode::kInProcess};
    standin::Document* doc = nullptr;
};

TEST_F(RotateAndResave, AnUnturnedSaveAsksNothing)
{
    doc->dictionary["QX_PREVIEW_ROTATE"] = 0;
    UserSaves(*doc);
    CheckAfterChange();
    EXPECT_TRUE(Alerts().empty());
    EXPECT_FALSE(TimerActive());
}

TEST_F(RotateAndResave, NoLeavesItTurnedYesTurnsItBackAndSaves)
{
    TurnForPreview(90);
    EXPECT_EQ("90", PlacementArt(*doc)->tags["QPF_CG_MvdAngle"]);

    // No: the document stays turned, nothing is saved.
    UserSaves(*doc);
    standin::Dialogs(w.host).QueueAlertAnswer(0);
    CheckAfterChange();
    ASSERT_EQ(1u, Alerts().size());
    EXPECT_EQ("yesno", Alerts()[0].kind);
    EXPECT_EQ(kResaveQuestion, Alerts()[0].TextUtf8());
    EXPECT_FALSE(TimerActive());
    w.host.Tick(20);
    EXPECT_EQ(90, doc->dictionary["QX_PREVIEW_ROTATE"]);
    EXPECT_TRUE(standin::Actions(w.host).plays.empty());
    // The same save is not asked about twice.
    CheckAfterChange();
    EXPECT_EQ(1u, Alerts().size());

    // Saved again while turned: asked again; yes turns it back at the
    // timer's tick and saves it through the host's save action.
    UserSaves(*doc);
    standin::Dialogs(w.host).QueueAlertAnswer(1);
    CheckAfterChange();
    ASSERT_EQ(2u, Alerts().size());
    EXPECT_EQ(kResaveQuestion, Alerts()[1].TextUtf8());
    EXPECT_TRUE(TimerActive());
    EXPECT_EQ(90, doc->dictionary["QX_PREVIEW_ROTATE"]) << "nothing happens before the tick";
    w.host.Tick(10);
    EXPECT_FALSE(TimerActive());
    EXPECT_EQ(0, doc->dictionary["QX_PREVIEW_ROTATE"]);
    EXPECT_EQ("0", PlacementArt(*doc)->tags["QPF_CG_MvdAngle"]) << "turned by 270 back to the design angle";
    ASSERT_EQ(1u, standin::Actions(w.host).plays.size());
    const standin::ActionPlay& play = standin::Actions(w.host).plays[0];
    EXPECT_EQ("host_saveDocument", play.event);
    EXPECT_EQ(3, play.dialogMode);
    EXPECT_FALSE(play.withParameters);
    EXPECT_EQ(0, play.result);
    const std::string saved = testsupport::ReadFile(doc->filePath);
    EXPECT_NE(std::string::npos, saved.find("dictionary \"QX_PREVIEW_ROTATE\" = 0\n")) << saved;
    EXPECT_NE(std::string::npos, saved.find("tag \"QPF_CG_MvdAngle\" = \"0\"\n")) << saved;

    // The save made the file newer, but the document is no longer turned.
    CheckAfterChange();
    EXPECT_EQ(2u, Alerts().size());
}

TEST_F(RotateAndResave, EachQuarterTurnIsUndone)
{
    for (int32_t angle : {180, 270}) {
        SCOPED_TRACE(angle);
        TurnForPreview(angle);
        UserSaves(*doc);
        standin::Dialogs(w.host).QueueAlertAnswer(1);
        CheckAfterChange();
        w.host.Tick(10);
        EXPECT_EQ(0, doc->dictionary["QX_PREVIEW_ROTATE"]);
        EXPECT_EQ("0", PlacementArt(*doc)->tags["QPF_CG_MvdAngle"]);
        CheckAfterChange();  // sees the save the timer made
    }
    EXPECT_EQ(2u, standin::Actions(w.host).plays.size());
}

TEST_F(RotateAndResave, AThrowingSaveActionIsReportedOnTwoLines)
{
    TurnForPreview(90);
    standin::Actions(w.host).throws = 1;
    EXPECT_EQ(1, w.Viewer()->GetRotateAndResaveTimer()->GoTimer(nullptr, "AI Go Timer"));
    ASSERT_EQ(1u, Alerts().size());
    EXPECT_EQ("message", Alerts()[0].kind);
    EXPECT_EQ("Please exit the Button Mode of the Actions Palette, it is a limitation of the application.\n"
              "Cannot continue, action aborted!",
              Alerts()[0].TextUtf8());
    EXPECT_EQ(0, doc->dictionary["QX_PREVIEW_ROTATE"]) << "turned back before the save was tried";

    // A failing play answers its error.
    TurnForPreview(90);
    constexpr ASErr kRefused = kvFourCC("Save");
    w.host.FailCall("PlayActionEvent", kRefused, 1);
    EXPECT_EQ(kRefused, w.Viewer()->GetRotateAndResaveTimer()->GoTimer(nullptr, "AI Go Timer"));
    EXPECT_EQ(1u, Alerts().size());
}

TEST_F(RotateAndResave, WithoutTheActionManagerTheUserIsAskedToSave)
{
    TurnForPreview(90);
    w.host.FailAcquire("AI Action Manager Suite", kSPSuiteNotFoundError);
    EXPECT_EQ(0, w.Viewer()->GetRotateAndResaveTimer()->GoTimer(nullptr, "AI Go Timer"));
    ASSERT_EQ(1u, Alerts().size());
    EXPECT_EQ(
        "Cannot save the file because the Action Manager plugin is not available.  Please resave your file "
        "manually.",
        Alerts()[0].TextUtf8());
    EXPECT_EQ(0, doc->dictionary["QX_PREVIEW_ROTATE"]);
    EXPECT_TRUE(standin::Actions(w.host).plays.empty());
}

TEST_F(RotateAndResave, ASaveMadeWhileAnotherDocumentWasCurrentIsNotAsked)
{
    TurnForPreview(90);
    // A second document that was never saved: never asked about.
    standin::Document& unsaved = standin::NewDocument(w.host);
    unsaved.dictionary["QX_PREVIEW_ROTATE"] = 90;
    CheckAfterChange();
    CheckAfterChange();
    // The turned document is saved meanwhile, then made current again.
    UserSaves(*doc);
    standin::SetCurrentDocument(w.host, doc);
    CheckAfterChange();
    CheckAfterChange();
    EXPECT_TRUE(Alerts().empty());
    // Its next save is asked about.
    UserSaves(*doc);
    standin::Dialogs(w.host).QueueAlertAnswer(0);
    CheckAfterChange();
    EXPECT_EQ(1u, Alerts().size());
}

}  // namespace
