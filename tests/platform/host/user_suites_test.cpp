// The stand-in's text, path, dialog and folder services: Unicode strings and
// file paths with their lifetimes, the scripted dialogs with their record
// and the complaint when nothing was queued, progress texts, the interaction
// level, tool titles and the temporary application and plug-ins folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "fake_plugin.h"
#include "platform/host/userdriver.h"
#include "platform/hostapi/aifilepath.h"
#include "platform/hostapi/aifolders.h"
#include "platform/hostapi/aitool.h"
#include "platform/hostapi/aiunicodestring.h"

namespace {

using namespace standin;

TEST(UserSuites, UnicodeStringsAndFilePaths)
{
    Host host;
    auto* strings = static_cast<const AIUnicodeStringSuite*>(host.FindSuite(kAIUnicodeStringSuite, 1006));
    auto* paths = static_cast<const AIFilePathSuite*>(host.FindSuite(kAIFilePathSuite, 1002));
    ASSERT_NE(nullptr, strings);
    ASSERT_NE(nullptr, paths);

    AIUnicodeStringRef text = nullptr;
    ASSERT_EQ(0, strings->NewFromUTF8("Fermé", &text));
    struct Case {
        size_t size;
        std::string copied;
    };
    // The host cuts where the buffer ends, even inside a character, and says
    // how long the whole text is.
    const Case cases[] = {{1, ""}, {5, "Ferm"}, {6, "Ferm\xC3"}, {7, "Fermé"}, {32, "Fermé"}};
    for (const Case& c : cases) {
        char buffer[32];
        size_t length = 0;
        EXPECT_EQ(0, strings->GetUTF8(text, buffer, c.size, &length));
        EXPECT_EQ(c.copied, std::string(buffer)) << c.size;
        EXPECT_EQ(6u, length);
    }
    AIUnicodeStringRef empty = nullptr;
    ASSERT_EQ(0, strings->NewFromUTF8(nullptr, &empty));
    EXPECT_EQ(2u, LiveUnicodeStrings(host));

    AIFilePathRef path = nullptr;
    ASSERT_EQ(0, paths->NewFilePath("/tmp/a b", &path));
    EXPECT_TRUE(IsLiveFilePath(host, path));
    EXPECT_EQ(0, paths->GetFullPath(path, empty));
    std::string back;
    EXPECT_TRUE(ReadUnicodeString(host, empty, &back));
    EXPECT_EQ("/tmp/a b", back);

    EXPECT_EQ(0, strings->Dispose(text));
    EXPECT_EQ(kSPUnknownHandleError, strings->Dispose(text));  // twice
    size_t length = 0;
    char buffer[8];
    EXPECT_EQ(kSPUnknownHandleError, strings->GetUTF8(text, buffer, sizeof buffer, &length));
    EXPECT_EQ(kSPUnknownHandleError, paths->GetFullPath(path, text));
    EXPECT_EQ(0, paths->DisposeFilePath(path));
    EXPECT_EQ(kSPUnknownHandleError, paths->DisposeFilePath(path));
    EXPECT_EQ(0, strings->Dispose(empty));
    EXPECT_EQ(0u, LiveUnicodeStrings(host));
    EXPECT_EQ(0u, LiveFilePaths(host));
}

TEST(UserSuites, ScriptedDialogsRecordWhatTheyShowed)
{
    Host host;
    auto* user = static_cast<const AIUserSuite*>(host.FindSuite(kAIUserSuite, 1009));
    ASSERT_NE(nullptr, user);
    EXPECT_EQ(user, host.FindSuite(kAIUserSuite, 1008));
    AIUnicodeStringRef title = NewUnicodeString(host, "Export");
    AIUnicodeStringRef name = NewUnicodeString(host, "box.tif");
    AIUnicodeStringRef tiff = NewUnicodeString(host, "TIFF");
    AIUnicodeStringRef extension = NewUnicodeString(host, "tif");
    AIFileDialogFilter rows[2] = {{tiff, extension, 1, 2}, {name, nullptr, 0, 0}};
    AIFileDialogFilters filters = {2, rows};
    AIFilePath path;
    path.posix = "/start";

    UserDriver& driver = User(host);
    driver.answers.push_back(DialogAnswer::Choose("/chosen/box.tif"));
    driver.answers.push_back(DialogAnswer::Cancel());
    EXPECT_EQ(0, user->PutFileDialog(title, &filters, 1, name, &path));
    EXPECT_EQ("/chosen/box.tif", path.posix);
    EXPECT_EQ(kAIUserCanceledError, user->GetFileDialog(title, nullptr, 0, &path));
    EXPECT_EQ("/chosen/box.tif", path.posix);  // unchanged when cancelled
    // Nobody answers: cancelled, and noted.
    EXPECT_EQ(kAIUserCanceledError, user->GetFileDialog(title, nullptr, 0, &path));
    EXPECT_EQ((std::vector<std::string>{"Export"}), driver.unexpected);

    ASSERT_EQ(3u, driver.shown.size());
    const ShownDialog& save = driver.shown[0];
    EXPECT_TRUE(save.save);
    EXPECT_EQ("Export", save.title);
    EXPECT_EQ("box.tif", save.defaultName);
    EXPECT_EQ("/start", save.startFolder);
    ASSERT_EQ(2u, save.filters.size());
    EXPECT_EQ("TIFF", save.filters[0].name);
    EXPECT_EQ("tif", save.filters[0].extension);
    EXPECT_EQ(1u, save.filters[0].type);
    EXPECT_EQ(2u, save.filters[0].creator);
    EXPECT_FALSE(save.filters[1].hasExtension);
    EXPECT_EQ("/chosen/box.tif", driver.shown[1].startFolder);

    // Rows that do not hold live strings, or a count without rows, are refused.
    AIFileDialogFilters broken = {3, nullptr};
    EXPECT_EQ(kSPBadParameterError, user->GetFileDialog(title, &broken, 0, &path));
    EXPECT_EQ(kSPUnknownHandleError, user->GetFileDialog(nullptr, nullptr, 0, &path));

    EXPECT_EQ(0, user->SetProgressText(name));
    EXPECT_EQ((std::vector<std::string>{"box.tif"}), driver.progress);

    auto* interaction =
        static_cast<const ASUserInteractionSuite*>(host.FindSuite(kASUserInteractionSuite, 2));
    ASSERT_NE(nullptr, interaction);
    EXPECT_EQ(kASInteractionAlways, interaction->GetInteractionAllowed());
    driver.interactionLevel = 0x100;
    EXPECT_EQ(0x100, interaction->GetInteractionAllowed());
}

TEST(UserSuites, ApplicationAndPluginsFoldersAreTemporary)
{
    std::string made;
    {
        Host host;
        auto* folders = static_cast<const AIFoldersSuite*>(host.FindSuite(kAIFoldersSuite, 1003));
        AIFilePath application, plugins, again;
        ASSERT_EQ(0, folders->FindFolder(kAIApplicationFolder, false, &application));
        ASSERT_EQ(0, folders->FindFolder(kAIPluginsFolder, false, &plugins));
        ASSERT_EQ(0, folders->FindFolder(kAIPluginsFolder, false, &again));
        EXPECT_EQ(plugins.posix, again.posix);
        EXPECT_NE(application.posix, plugins.posix);
        struct stat info;
        ASSERT_EQ(0, stat(plugins.posix.c_str(), &info));
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(0700u, info.st_mode & 0777);
        // Whatever a test puts there goes with the folder.
        std::string inner = plugins.posix + "/Vantrelis";
        ASSERT_EQ(0, mkdir(inner.c_str(), 0700));
        made = plugins.posix;
        EXPECT_NE(0, folders->FindFolder(7, false, &again));
    }
    struct stat info;
    EXPECT_NE(0, stat(made.c_str(), &info));
}

TEST(UserSuites, ToolTitles)
{
    Host host;
    fakeplugin::Reset();
    ASSERT_TRUE(fakeplugin::Load(host, "Titled").loaded);
    auto* tools = static_cast<const AIToolSuite*>(host.FindSuite(kAIToolSuite, 1011));
    const AIAddToolData data = {"First", "Tip", 0, 1, kAIToolNewGroup, kAIToolNewGroup};
    AIToolHandle tool = nullptr;
    ASSERT_EQ(0, tools->AddTool(fakeplugin::state().self, "T", &data, 0, &tool));
    EXPECT_EQ(0, tools->SetToolTitle(tool, "Second"));
    EXPECT_EQ("Second", host.FindTool("T")->title);
    EXPECT_EQ(kSPBadParameterError, tools->SetToolTitle(tool, nullptr));
    EXPECT_EQ(kSPUnknownHandleError, tools->SetToolTitle(nullptr, "x"));
    host.Quit();
}

}  // namespace
