// A document whose placed design file changed, moved or went missing while
// the document was closed: when the host reports the document opened and
// then its view, the import plug-in places the design again (saying so
// when the file is newer), finds it beside the document, or asks the user
// where it went. Also the suite entries once the plug-in object is gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designlib/runtime/loc.h"
#include "import_fixture.h"
#include "mvd_plugin_fixture.h"
#include "support/box_import_designs.h"

namespace mvdreplacetest {

using mvdtest::MvdWorld;

std::string ReplaceKey(standin::Document& doc, const std::string& key)
{
    for (standin::Layer* layer : doc.TopLayers()) {
        auto& tags = layer->group->tags;
        if (tags.count("QPF_CG_LayerType") && tags["QPF_CG_LayerType"] == "MorvexCAD")
            return tags.count(key) ? tags[key] : "";
    }
    return "";
}

long ReplaceModificationTime(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(0, stat(path.c_str(), &status)) << path;
    return static_cast<long>(status.st_mtim.tv_sec);
}

void SetModificationTime(const std::string& path, long seconds)
{
    struct timespec times[2];
    times[0].tv_sec = seconds;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
}

// The import plug-in started, a document saved in "docs" with the design
// of "designs/die.box" placed through the suite.
struct ReplaceScene {
    ReplaceScene()
    {
        EXPECT_TRUE(world.Start());
        docs = world.files.file("docs");
        designs = world.files.file("designs");
        mkdir(docs.c_str(), 0700);
        mkdir(designs.c_str(), 0700);
        design = designs + "/die.box";
        EXPECT_TRUE(importtest::WriteImportDesign(design));
        doc = &standin::NewDocument(world.host);
        doc->AddView(standin::View{});
        doc->filePath = docs + "/job.ai";
        standin::DocumentBuilder(*doc).AddLayer("Artwork");
        EXPECT_EQ(0, world.Suite()->PlaceBoxFile(design.c_str()));
        placedTime = ReplaceModificationTime(design);
    }
    // The host opened the document and then showed its view.
    void Reopen()
    {
        world.host.Broadcast("AI File Format Document Opened Notifier");
        world.host.Broadcast("AI Document View Changed Notifier");
    }

    MvdWorld world;
    std::string docs, designs, design;
    standin::Document* doc = nullptr;
    long placedTime = 0;
};

struct ReplaceCase {
    const char* name;
    // Changes the files; the path the design should then be placed from
    // (empty: not placed again).
    std::function<std::string(ReplaceScene&)> change;
    std::vector<std::string> alerts;  // "%s" stands for the design's path
    bool asksWhere;                   // the open dialog is shown
};

TEST(MvdReplace, ReopenedDocumentsFollowTheirDesignFile)
{
    const std::string modified =
        "The structural design file die.box has been modified since it was originally "
        "embedded in this file.  The file will be updated.";
    const std::string missing =
        "The structural design file %s could not be found.  Please specify its new location.";
    const std::vector<ReplaceCase> cases = {
        {"newer",
         [](ReplaceScene& s) {
             SetModificationTime(s.design, s.placedTime + 10);
             return s.design;
         },
         {modified},
         false},
        {"equal", [](ReplaceScene&) { return std::string(); }, {}, false},
        {"moved beside the document",
         [](ReplaceScene& s) {
             std::string beside = s.docs + "/die.box";
             EXPECT_EQ(0, rename(s.design.c_str(), beside.c_str()));
             return beside;
         },
         {},
         false},
        {"gone, another file chosen",
         [](ReplaceScene& s) {
             std::string chosen = s.world.files.file("chosen.box");
             EXPECT_TRUE(importtest::WriteImportDesign(chosen, importtest::DieSpec{0, 0, 80, 50}));
             EXPECT_EQ(0, remove(s.design.c_str()));
             standin::User(s.world.host).answers.push_back(standin::DialogAnswer::Choose(chosen));
             return chosen;
         },
         {missing},
         true},
        {"gone, cancelled",
         [](ReplaceScene& s) {
             EXPECT_EQ(0, remove(s.design.c_str()));
             standin::User(s.world.host).answers.push_back(standin::DialogAnswer::Cancel());
             return std::string();
         },
         {missing},
         true},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        unsetenv("LANG");
        locReset();
        ReplaceScene scene;
        std::string placedFrom = c.change(scene);
        std::string before = importtest::Snapshot(*scene.doc);
        size_t broadcasts = scene.world.TagBroadcasts();

        // A view change alone checks nothing.
        scene.world.host.Broadcast("AI Document View Changed Notifier");
        EXPECT_EQ(before, importtest::Snapshot(*scene.doc));
        EXPECT_TRUE(scene.world.Alerts().empty());

        scene.Reopen();
        std::vector<std::string> expected;
        for (std::string alert : c.alerts) {
            size_t at = alert.find("%s");
            if (at != std::string::npos)
                alert.replace(at, 2, scene.design);
            expected.push_back(alert);
        }
        EXPECT_EQ(expected, scene.world.Alerts());
        const std::vector<standin::ShownDialog>& shown = standin::User(scene.world.host).shown;
        if (c.asksWhere) {
            ASSERT_EQ(1u, shown.size());
            EXPECT_FALSE(shown[0].save);
            EXPECT_EQ("Choose Plyview 3D Box File", shown[0].title);
        } else {
            EXPECT_TRUE(shown.empty());
        }
        if (placedFrom.empty()) {
            EXPECT_EQ(before, importtest::Snapshot(*scene.doc));
            EXPECT_EQ(broadcasts, scene.world.TagBroadcasts());
        } else {
            EXPECT_EQ(placedFrom, ReplaceKey(*scene.doc, "QPF_CG_MvdSpec"));
            EXPECT_EQ(std::to_string(ReplaceModificationTime(placedFrom)),
                      ReplaceKey(*scene.doc, "QPF_CG_LastModified"));
            EXPECT_EQ(broadcasts + 1, scene.world.TagBroadcasts());
        }

        // The check ran once: a later view change does nothing more.
        std::string after = importtest::Snapshot(*scene.doc);
        scene.world.host.Broadcast("AI Document View Changed Notifier");
        EXPECT_EQ(after, importtest::Snapshot(*scene.doc));
    }
}

TEST(MvdReplace, ADocumentWithoutAPlacedDesignIsLeftAlone)
{
    MvdWorld world;
    ASSERT_TRUE(world.Start());
    standin::Document& doc = standin::NewDocument(world.host);
    doc.filePath = world.files.file("plain.ai");
    standin::DocumentBuilder(doc).AddLayer("Artwork");
    std::string before = importtest::Snapshot(doc);
    world.host.Broadcast("AI File Format Document Opened Notifier");
    world.host.Broadcast("AI Document View Changed Notifier");
    EXPECT_EQ(before, importtest::Snapshot(doc));
    EXPECT_TRUE(world.Alerts().empty());
    EXPECT_EQ(0u, world.TagBroadcasts());
}

// The suite's table outlives the plug-in object in the host's list; once
// the object is gone its entries refuse instead of reaching freed memory.
class MvdSuiteAfterQuitTest : public importtest::ImportTest {};

TEST_F(MvdSuiteAfterQuitTest, EntriesRefuseOnceThePluginObjectIsGone)
{
    std::string path = dir.file("late.box");
    ASSERT_TRUE(importtest::WriteImportDesign(path));
    auto* suite = static_cast<const KelvraDurUvivozSuite*>(
        host.FindSuite(kKelvraDurUvivozSuite, kKelvraDurUvivozSuiteVersion2));
    ASSERT_NE(nullptr, suite);
    // Before the host has started there is no file format to take the file.
    EXPECT_EQ(kKelvraNoFileFormatError, suite->PlaceBoxFile(path.c_str()));
    host.Quit();
    EXPECT_EQ(kKelvraNoFileFormatError, suite->PlaceBoxFile(path.c_str()));
    EXPECT_EQ(kKelvraNoFileFormatError, suite->OpenBoxFile(path.c_str()));
}

}  // namespace mvdreplacetest
