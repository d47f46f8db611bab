// "Fold Plyview 3D Box File..." is enabled only while the current document's
// placed design is a box design file the toolkit can fold; the placed-path
// test itself, with files from the test box-file builder.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "designlib/boxfile/boxkey.h"
#include "plugins/boxtoolkit/ui/QX_CadExport.h"
#include "platform/host/document.h"
#include "platform/host/documentbuilder.h"
#include "plugins/shared/IsBoxFile.h"
#include "support/box_file_builder.h"
#include "toolkit_fixture.h"

namespace {

using testsupport::BoxFileBuilder;
using tktest::kToolkitName;

std::string BoxFile(bool stateMark)
{
    BoxFileBuilder b;
    b.Line(1, 1);
    b.VarString("UNI$", "MM");
    if (stateMark) {
        b.BeginVarGroup("STATE.");
        b.VarNumber("CURX", 1);
        b.EndVarGroup();
    }
    return b.Finish();
}

// A box design file written for another key than the box design key.
std::string OtherKeyFile()
{
    for (char c : std::string("0123456789ABCDEF")) {
        std::string key = BOX_DESIGN_KEY;
        key[35] = c;
        BoxKeyPositions pos{};
        if (!boxKeyDerive(key.c_str(), &pos) || (pos.dirAddress == 1038 && pos.designId == 15))
            continue;
        if (pos.itemsId == pos.groupsId || pos.itemsId == 14 || pos.groupsId == 14 || pos.designId == 19 ||
            (pos.dirAddress == 1038 && (pos.designId == 14 || pos.designId == 16)))
            continue;
        testsupport::BoxBuilderOptions options;
        options.keyDirAddress = pos.dirAddress;
        options.designId = pos.designId;
        options.itemsId = pos.itemsId;
        options.groupsId = pos.groupsId;
        options.separateSubdirs = true;
        BoxFileBuilder b(options);
        b.Line(1, 1);
        b.VarString("UNI$", "MM");
        return b.Finish();
    }
    return "";
}

// Open descriptors of the process: the test must leave none behind.
int OpenDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

class FoldItem : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(t_.LoadToolkit(15).loaded);
        t_.host.AppStarted();
        item_ = t_.host.FindMenuItem("Fold Plyview 3D Box File...", "Actions");
        ASSERT_NE(nullptr, item_);
        testsupport::WriteFile(files_.file("X.BOX"), BoxFile(false));
        testsupport::WriteFile(files_.file("a.box"), BoxFile(false));
        testsupport::WriteFile(files_.file(".box"), BoxFile(false));
        testsupport::WriteFile(files_.file("box.txt"), BoxFile(false));
        testsupport::WriteFile(files_.file("state.box"), BoxFile(true));
        std::string other = OtherKeyFile();
        ASSERT_FALSE(other.empty());
        testsupport::WriteFile(files_.file("other.box"), other);
        testsupport::WriteFile(files_.file("text.box"), "I-code but nothing more");
        ASSERT_NE(nullptr, getcwd(cwd_, sizeof cwd_));
        ASSERT_EQ(0, chdir(files_.path().c_str()));
    }
    void TearDown() override
    {
        EXPECT_EQ(0, chdir(cwd_));
        t_.host.Quit();
    }
    // A new current document whose placed design is `path` (null: no
    // design placed).
    void Place(const char* path)
    {
        standin::Document& doc = standin::NewDocument(t_.host);
        if (!path)
            return;
        standin::DocumentBuilder b(doc);
        standin::Layer* data = b.AddLayer("Data");
        b.Tag(data->group, kQPF_LayerTypeTag, "MorvexCAD");
        b.Tag(data->group, "QPF_CG_MvdSpec", path);
    }
    ASErr Update()
    {
        AIMenuMessage message{};
        message.menuItem = item_;
        return t_.host.Send(kToolkitName, kAIMenuCaller, "AI Update", &message.d);
    }

    tktest::ToolkitHost t_{15};
    testsupport::TempDir files_;
    AIMenuItemHandle item_ = nullptr;
    char cwd_[4096];
};

TEST_F(FoldItem, EnabledOnlyForAPlacedBoxDesignFile)
{
    struct Case {
        std::string path;
        bool enabled;
    };
    const Case cases[] = {
        {files_.file("X.BOX"), true},
        {"a.box", true},  // five characters
        {".box", false},  // an existing file, but no name before the extension
        {files_.file("missing.box"), false},
        {files_.file("other.box"), false},
        {files_.file("state.box"), false},
        {files_.file("box.txt"), false},
        {files_.file("text.box"), false},
        {"", false},
    };
    int descriptors = OpenDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Place(c.path.c_str());
        EXPECT_EQ(0, Update());
        EXPECT_EQ(c.enabled, t_.host.IsMenuItemEnabled(item_));
        EXPECT_EQ(c.enabled, IsBoxFile(nullptr, c.path.c_str()));
    }
    EXPECT_EQ(descriptors, OpenDescriptors()) << "a design file left open";
    EXPECT_FALSE(IsBoxFile(nullptr, nullptr));
}

TEST_F(FoldItem, DisabledWithoutADataLayer)
{
    Place(files_.file("X.BOX").c_str());
    ASSERT_EQ(0, Update());
    ASSERT_TRUE(t_.host.IsMenuItemEnabled(item_));
    Place(nullptr);
    EXPECT_EQ(kQX_NoCadError, Update());
    EXPECT_FALSE(t_.host.IsMenuItemEnabled(item_));
}

TEST_F(FoldItem, CreateBasicBoxStaysEnabled)
{
    AIMenuItemHandle create = t_.host.FindMenuItem("Create Basic Box...", "Actions");
    ASSERT_NE(nullptr, create);
    AIMenuMessage message{};
    message.menuItem = create;
    EXPECT_EQ(0, t_.host.Send(kToolkitName, kAIMenuCaller, "AI Update", &message.d));
    EXPECT_TRUE(t_.host.IsMenuItemEnabled(create));
    Place(nullptr);
    EXPECT_EQ(0, t_.host.Send(kToolkitName, kAIMenuCaller, "AI Update", &message.d));
    EXPECT_TRUE(t_.host.IsMenuItemEnabled(create));
}

}  // namespace
