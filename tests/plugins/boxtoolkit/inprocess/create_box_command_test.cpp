// The create command as the menu (or the fold suite) runs it: the Create
// Basic Box dialog, the Save As dialog, the write, and the import plug-in's
// suite placing the file in the document (after a question unless it is
// the placed file itself) or opening it when no document is open. The
// import plug-in is a recording stand-in here; without it the file is
// written and nothing placed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "box_readback.h"
#include "fold_dialog_fixture.h"
#include "plugins/boxtoolkit/ui/QX_CadExport.h"
#include "plugins/boxtoolkit/ui/QX_LayoutViewer.h"
#include "plugins/boxtoolkit/plugin/QX_ToolkitMenus.h"
#include "plugins/shared/KelvraDurUvivozSuite.h"

namespace {

std::vector<std::string>& CreateCommandCalls()
{
    static std::vector<std::string> calls;
    return calls;
}
ASErr CreateCommandPlace(const char* path)
{
    CreateCommandCalls().push_back(std::string("place ") + path);
    return 0;
}
ASErr CreateCommandOpen(const char* path)
{
    CreateCommandCalls().push_back(std::string("open ") + path);
    return 0;
}
const KelvraDurUvivozSuite kCreateCommandImport = {CreateCommandPlace, CreateCommandOpen};

class CreateBoxCommandTest : public folddialog::FoldDialogTest {
protected:
    void SetUp() override
    {
        FoldDialogTest::SetUp();
        CreateCommandCalls().clear();
    }
    void ServeImport() { host.AddSuite(kKelvraDurUvivozSuite, 2, &kCreateCommandImport); }
    // A document whose data layer names `placed` as the placed design, with
    // one piece of die art.
    standin::Document* PlaceDesign(const std::string& placed)
    {
        standin::Document& doc = standin::NewDocument(host);
        standin::DocumentBuilder b(doc);
        standin::Layer* data = b.AddLayer("Data");
        b.Tag(data->group, kQPF_LayerTypeTag, "MorvexCAD");
        b.Tag(data->group, "QPF_CG_MvdSpec", placed);
        standin::Layer* structure = b.AddLayer("Structure");
        b.Tag(structure->group, kQPF_LayerTypeTag, "CAD Structure");
        b.Tag(b.PathThrough(structure->group, "cut", {{0, 0}, {100, 0}}), kQX_ArtTypeTag, "1");
        return &doc;
    }
    // The create dialog's user: the worked-example net, "Continue", then
    // "Save As..." (or "Cancel").
    // With `size`, that text goes into the three dimension fields before
    // "Continue"; `refused` then records whether "Continue" kept the design
    // page, and the dialog is cancelled there; else the Save As dialog is
    // answered with `path`.
    void QueueCreateDialog(bool save, const char* size = nullptr, bool* refused = nullptr,
                           const std::string& path = std::string())
    {
        standin::Dialogs(host).QueueModalScript([this, save, size, refused, path](standin::DialogDriver& driver) {
            driver.Settle();
            auto* item = driver.Find("ADM User Type", nullptr, 0);
            auto* view = static_cast<QX_LayoutViewer*>(static_cast<BaseADMItem*>(item->userData));
            const int clicks[5][2] = {{0, 0}, {0, 2}, {0, 1}, {0, 3}, {4, 2}};
            for (const auto& click : clicks) {
                driver.Settle();
                for (const LayoutMarker& m : view->AddMarkers())
                    if (m.panel == click[0] && m.edge == click[1]) {
                        const ADMPoint centre = {int16_t((m.rect.left + m.rect.right) / 2),
                                                 int16_t((m.rect.top + m.rect.bottom) / 2)};
                        driver.Track(item, kADMButtonUpAction, centre);
                        break;
                    }
            }
            if (!save) {
                driver.Click(driver.Find(kADMTextPushButtonType, "Cancel"));
                return;
            }
            if (size)
                for (size_t field = 0; field < 3; ++field)
                    driver.EnterText(driver.Find(kADMTextEditType, nullptr, field), size);
            driver.Click(driver.Find(kADMTextPushButtonType, "Continue"));
            standin::AdmItem* saveAs = driver.Find(kADMTextPushButtonType, "Save As...");
            if (refused)
                *refused = !saveAs || !saveAs->visible;
            if (refused && *refused) {
                driver.Click(driver.Find(kADMTextPushButtonType, "Cancel"));
                return;
            }
            if (!path.empty())
                standin::User(host).answers.push_back(standin::DialogAnswer::Choose(path));
            driver.Click(saveAs);
        });
    }
    ASErr RunCreate()
    {
        ASErr result = -1;
        InMessage([&] { result = plugin->GetCreateBoxMenu()->Go(nullptr); });
        return result;
    }

    testsupport::TempDir saved;
};

// No document: the file is written and opened as a new document, without
// the placing question; the command reports success.
TEST_F(CreateBoxCommandTest, WithoutADocumentTheFileIsWrittenAndOpened)
{
    ServeImport();
    QueueCreateDialog(true);
    standin::User(host).answers.push_back(standin::DialogAnswer::Choose(saved.file("box")));
    EXPECT_EQ(0, RunCreate());
    const std::string path = saved.file("box.box");
    EXPECT_EQ(std::vector<std::string>{"open " + path}, CreateCommandCalls());
    EXPECT_EQ(1u, standin::Dialogs(host).ModalLog().size()) << "no question";
    const crevotest::ReadBack file = crevotest::ReadBoxFile(path);
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(40u, file.elements.size());
}

// A document without this file placed: the question decides. Saving under
// the placed path places at once; a path that differs only in letter case
// is another file here and is asked about.
TEST_F(CreateBoxCommandTest, PlacingAsksUnlessTheFileIsThePlacedOne)
{
    struct Case {
        const char* placed;  // null: a document without a placed design
        const char* answer;  // the question's button, null: no question
        bool placedAfter;
    } cases[] = {{nullptr, "Yes", true},
                 {nullptr, "No", false},
                 {"box.box", nullptr, true},
                 {"Box.box", "No", false},
                 {"other.box", "Yes", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.placed ? c.placed : "no placed design") + ", " +
                     (c.answer ? c.answer : "-"));
        CreateCommandCalls().clear();
        const size_t modalsBefore = standin::Dialogs(host).ModalLog().size();
        ServeImport();
        standin::Document* document =
            c.placed ? PlaceDesign(saved.file(c.placed)) : &standin::NewDocument(host);
        QueueCreateDialog(true);
        if (c.answer)
            QueueButton(c.answer);
        standin::User(host).answers.push_back(standin::DialogAnswer::Choose(saved.file("box.box")));
        EXPECT_EQ(0, RunCreate());
        EXPECT_EQ(modalsBefore + (c.answer ? 2u : 1u), standin::Dialogs(host).ModalLog().size());
        EXPECT_EQ(c.placedAfter ? std::vector<std::string>{"place " + saved.file("box.box")}
                                : std::vector<std::string>{},
                  CreateCommandCalls());
        EXPECT_TRUE(Exists(saved.file("box.box")));
        standin::CloseDocument(host, document);
    }
}

// Without the import plug-in the file is written and nothing else happens.
TEST_F(CreateBoxCommandTest, WithoutTheImportPlugInTheFileIsOnlyWritten)
{
    QueueCreateDialog(true);
    standin::User(host).answers.push_back(standin::DialogAnswer::Choose(saved.file("box.box")));
    EXPECT_EQ(0, RunCreate());
    EXPECT_TRUE(Exists(saved.file("box.box")));
    EXPECT_TRUE(CreateCommandCalls().empty());
}

// A refused write: the failure message, then 1; nothing is placed.
TEST_F(CreateBoxCommandTest, ARefusedWriteShowsTheMessageAndReturnsOne)
{
    ServeImport();
    QueueCreateDialog(true);
    QueueButton("OK");
    standin::User(host).answers.push_back(standin::DialogAnswer::Choose(saved.file("missing/box.box")));
    EXPECT_EQ(1, RunCreate());
    ASSERT_EQ(2u, standin::Dialogs(host).ModalLog().size());
    EXPECT_TRUE(CreateCommandCalls().empty());
    EXPECT_FALSE(Exists(saved.file("missing/box.box")));
}

// Cancelling the dialog or the Save As dialog ends the command quietly
// with nothing written.
TEST_F(CreateBoxCommandTest, CancellingEndsQuietlyWithNothingWritten)
{
    ServeImport();
    QueueCreateDialog(false);
    EXPECT_EQ(0, RunCreate());
    EXPECT_TRUE(standin::User(host).shown.empty()) << "no Save As dialog";

    QueueCreateDialog(true);
    standin::User(host).answers.push_back(standin::DialogAnswer::Cancel());
    EXPECT_EQ(0, RunCreate());
    EXPECT_EQ(1u, standin::User(host).shown.size());
    EXPECT_TRUE(CreateCommandCalls().empty());
    EXPECT_FALSE(Exists(saved.file("box.box")));
}

// Small cubes, in hundredths of a millimetre, across the sizes where the
// glue flaps (a tenth of a side) come near the least the fold takes as a
// panel and the sides near the shortest line it folds along (1.5 mm): each
// is either refused at "Continue" with the reason, nothing written, or
// saved as a file that folds again, read by the fold engine apart from the
// dialog, into its thirteen panels with a base panel and the angles from
// it, which the viewer needs. Every cube under 1.5 mm is refused.
TEST_F(CreateBoxCommandTest, EverySmallCubeIsRefusedAtContinueOrSavedWithItsAngles)
{
    ServeImport();
    int refusedCount = 0, savedCount = 0;
    for (int hundredths = 110; hundredths <= 160; ++hundredths) {
        char size[16];
        snprintf(size, sizeof size, "%d.%02d", hundredths / 100, hundredths % 100);
        SCOPED_TRACE(std::string("cube of ") + size + " mm");
        const size_t alertsBefore = standin::Dialogs(host).Alerts().size();
        const std::string path = saved.file(std::string("cube") + std::to_string(hundredths) + ".box");
        bool refused = false;
        QueueCreateDialog(true, size, &refused, path);
        EXPECT_EQ(0, RunCreate());
        EXPECT_EQ(hundredths < 150, refused);
        const std::vector<standin::AlertRecord>& alerts = standin::Dialogs(host).Alerts();
        if (refused) {
            ++refusedCount;
            ASSERT_EQ(alertsBefore + 1, alerts.size());
            EXPECT_EQ(0u, alerts.back().TextUtf8().find("The box is too small to be folded"));
            EXPECT_FALSE(Exists(path));
            continue;
        }
        ++savedCount;
        EXPECT_EQ(alertsBefore, alerts.size());
        FoldSession session{};
        foldInit(&session);
        ASSERT_EQ(1, foldOpen(&session, BOX_DESIGN_KEY, path.c_str()));
        ASSERT_EQ(0, foldCompute(&session));
        EXPECT_EQ(13, foldPanelCount(&session));
        EXPECT_GT(foldBasePanel(&session), 0) << "the saved file has folding angles";
        foldCleanup(&session);
    }
    EXPECT_EQ(40, refusedCount);
    EXPECT_EQ(11, savedCount);
}

}  // namespace
