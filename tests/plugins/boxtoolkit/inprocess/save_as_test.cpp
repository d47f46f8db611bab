// The Save As dialog for box design files: the default folder and name it
// offers (a free "_copy" name beside the placed file, or the document's
// name), the ".box" the toolkit adds and the replace question that only an
// added extension asks, and the paths it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crevo_fixture.h"
#include "framework/plugin/HandleListPair.h"

namespace {

using standin::DialogAnswer;

class SaveBoxFileAs : public crevotest::CrevoTest {
protected:
    // A document whose data layer names `placed` as the placed design.
    void PlaceDesign(const std::string& placed)
    {
        standin::Document& doc = standin::NewDocument(host);
        standin::DocumentBuilder b(doc);
        standin::Layer* data = b.AddLayer("Data");
        b.Tag(data->group, kQPF_LayerTypeTag, "MorvexCAD");
        b.Tag(data->group, "QPF_CG_MvdSpec", placed);
    }
    // Runs the dialog with one queued answer; the result and the out path.
    ASErr Run(bool fromPlaced, const DialogAnswer& answer, std::string* out)
    {
        standin::User(host).answers.push_back(answer);
        ASErr result = -1;
        InMessage([&] {
            char path[kCrevoPathSize];
            result = plugin->GetSaver().SaveBoxFileAs(path, sizeof path, fromPlaced);
            *out = path;
        });
        return result;
    }
    const standin::ShownDialog& Shown() { return standin::User(host).shown.back(); }
    std::string Folder() const { return folder.path() + "/"; }
    void Touch(const std::string& name) { testsupport::WriteFile(folder.file(name), "x"); }

    testsupport::TempDir folder;
};

TEST_F(SaveBoxFileAs, OffersTheFirstFreeCopyNameBesideThePlacedFile)
{
    struct Case {
        const char* placed;
        std::vector<const char*> present;
        const char* offered;
    };
    const Case cases[] = {
        {"carton.box", {}, "carton_copy.box"},
        {"carton.box", {"carton_copy.box"}, "carton_copy2.box"},
        {"carton.box", {"carton_copy.box", "carton_copy2.box"}, "carton_copy3.box"},
        {"carton_copy2.box", {"carton_copy2.box"}, "carton_copy.box"},
        {"Tray.BOX", {}, "Tray_copy.box"},
        {"lid_copy_copy.box", {}, "lid_copy.box"},
        {"sleeve", {}, "sleeve_copy.box"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placed);
        std::string dir = folder.file("case" + std::to_string(++n)) + "/";
        ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
        for (const char* name : c.present)
            testsupport::WriteFile(dir + name, "x");
        PlaceDesign(dir + c.placed);
        std::string out;
        EXPECT_EQ(0, Run(true, DialogAnswer::Choose(dir + "new.box"), &out));
        EXPECT_EQ(c.offered, Shown().defaultName);
        EXPECT_EQ(dir, Shown().startFolder);
        EXPECT_EQ("Save As", Shown().title);
        ASSERT_EQ(1u, Shown().filters.size());
        EXPECT_EQ("Plyview 3D box (*.box)", Shown().filters[0].name);
        EXPECT_EQ("box", Shown().filters[0].extension);
        EXPECT_EQ(dir + "new.box", out);
        EXPECT_EQ(dir + "new.box", plugin->GetSaver().GetLastSavePath());
        standin::CloseDocument(host, standin::CurrentDocument(host));
    }
}

TEST_F(SaveBoxFileAs, UnreadablePlacedPathOffersNoNameAndKeepsTheLastFolder)
{
    std::string out;
    // An earlier save leaves its path as the start.
    standin::NewDocument(host);
    ASSERT_EQ(0, Run(false, DialogAnswer::Choose(Folder() + "first.box"), &out));
    // A document without placed design: nothing to read.
    ASSERT_EQ(0, Run(true, DialogAnswer::Choose(Folder() + "second.box"), &out));
    EXPECT_EQ("", Shown().defaultName);
    EXPECT_EQ(Folder() + "first.box", Shown().startFolder);
}

TEST_F(SaveBoxFileAs, WithoutPlacedFileOffersTheDocumentsName)
{
    std::string out;
    ASSERT_EQ(0, Run(false, DialogAnswer::Choose(Folder() + "a.box"), &out));
    EXPECT_EQ("untitled.box", Shown().defaultName);
    EXPECT_EQ("", Shown().startFolder);

    standin::Document& doc = standin::NewDocument(host);
    doc.filePath = Folder() + "Poster.ai";
    ASSERT_EQ(0, Run(false, DialogAnswer::Choose(Folder() + "a.box"), &out));
    EXPECT_EQ("Poster.box", Shown().defaultName);
    EXPECT_EQ(Folder() + "Poster.ai", Shown().startFolder);
}

TEST_F(SaveBoxFileAs, AddsTheExtensionAndAsksOnlyWhenTheAddedNameExists)
{
    standin::DialogManager& dialogs = standin::Dialogs(host);
    std::string out;
    // Nothing there: ".box" added, nothing asked.
    EXPECT_EQ(0, Run(false, DialogAnswer::Choose(Folder() + "box1"), &out));
    EXPECT_EQ(Folder() + "box1.box", out);
    EXPECT_TRUE(dialogs.Alerts().empty());
    // The chosen name without extension goes to the last path as chosen.
    EXPECT_EQ(Folder() + "box1", plugin->GetSaver().GetLastSavePath());

    // The added name exists: asked, with Replace and Cancel.
    Touch("box1.box");
    dialogs.QueueAlertAnswer(0);
    EXPECT_EQ(1, Run(false, DialogAnswer::Choose(Folder() + "box1"), &out));
    EXPECT_EQ("", out);
    ASSERT_EQ(1u, dialogs.Alerts().size());
    const standin::AlertRecord& asked = dialogs.Alerts().back();
    EXPECT_EQ("yesno", asked.kind);
    EXPECT_EQ(
        "An item named \"box1.box\" already exists in this location.  Do you want to replace it with the "
        "one you are saving?",
        asked.TextUtf8());
    ASSERT_EQ(2u, asked.buttons.size());
    EXPECT_EQ(u"Replace", asked.buttons[0]);
    EXPECT_EQ(u"Cancel", asked.buttons[1]);

    dialogs.QueueAlertAnswer(1);
    EXPECT_EQ(0, Run(false, DialogAnswer::Choose(Folder() + "box1"), &out));
    EXPECT_EQ(Folder() + "box1.box", out);
    EXPECT_EQ(2u, dialogs.Alerts().size());

    // A name that already ends in ".box" (any case): the host asked already.
    Touch("X.BOX");
    EXPECT_EQ(0, Run(false, DialogAnswer::Choose(Folder() + "X.BOX"), &out));
    EXPECT_EQ(Folder() + "X.BOX", out);
    EXPECT_EQ(2u, dialogs.Alerts().size());
}

TEST_F(SaveBoxFileAs, CancelNoInteractionAndOverlongPathsAnswerOne)
{
    std::string out;
    EXPECT_EQ(1, Run(false, DialogAnswer::Cancel(), &out));
    EXPECT_EQ("", out);

    // A 1,100-byte path is refused whole, never cut to another name.
    std::string longPath = "/" + std::string(1093, 'd') + "/a.box";
    ASSERT_EQ(1100u, longPath.size());
    EXPECT_EQ(1, Run(false, DialogAnswer::Choose(longPath), &out));
    EXPECT_EQ("", out);
    // Without a document the start is empty, and nothing of the refused
    // path is kept.
    EXPECT_EQ("", std::string(plugin->GetSaver().GetLastSavePath()));

    // A path that fits only without ".box" is refused too.
    std::string edge = Folder() + std::string(kCrevoPathSize - 1 - Folder().size() - 2, 'e');
    ASSERT_EQ(kCrevoPathSize - 3, edge.size());
    EXPECT_EQ(1, Run(false, DialogAnswer::Choose(edge), &out));
    EXPECT_EQ("", out);

    standin::User(host).interactionLevel = kASInteractionNever;
    size_t shown = standin::User(host).shown.size();
    InMessage([&] {
        char path[kCrevoPathSize];
        EXPECT_EQ(1, plugin->GetSaver().SaveBoxFileAs(path, sizeof path, false));
    });
    EXPECT_EQ(shown, standin::User(host).shown.size());
}

}  // namespace
