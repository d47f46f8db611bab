// "SP Interface"/"About": the toolkit's About box with its product name,
// version, build date and picture, against a stored picture; and the
// critical message box's picture the toolkit sets.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/dialogs/dialogdriver.h"
#include "platform/host/admhost.h"
#include "platform/hostapi/admitem.h"
#include "platform/hostapi/messages.h"
#include "plugins/shared/OneTextFormat.h"
#include "support/image_compare.h"
#include "toolkit_fixture.h"

namespace {

using standin::AdmItem;
using standin::DialogDriver;

std::string Reference(const std::string& name)
{
    const char* source = getenv("KV_SOURCE_DIR");
    if (source && *source)
        return std::string(source) + "/tests/plugins/boxtoolkit/reference/" + name + ".png";
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + "reference/" + name + ".png";
}

std::string SnapshotPath(const std::string& name)
{
    const char* folder = getenv("KV_DIALOG_SNAPSHOTS");
    std::string dir = folder && *folder ? folder : "dialog-snapshots";
    mkdir(dir.c_str(), 0755);
    return dir + "/" + name + ".png";
}

TEST(ToolkitAbout, ShowsTheProductAndMatchesItsPicture)
{
    tktest::ToolkitHost t(15);
    ASSERT_TRUE(t.LoadToolkit(15).loaded);
    t.host.AppStarted();
    standin::DialogManager& dialogs = standin::Dialogs(t.host);
    dialogs.SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    std::vector<std::string> texts;
    int32_t picture = 0;
    std::string actual = SnapshotPath("toolkit_about_box");
    dialogs.QueueModalScript([&](DialogDriver& d) {
        for (AdmItem* item : d.Items(kADMTextStaticType))
            texts.push_back(item->TextUtf8());
        if (AdmItem* label = d.Find(kADMPictureStaticType))
            picture = label->picture;
        std::string error;
        EXPECT_TRUE(dialogs.DrawToPng(d.Dialog(), actual, &error)) << error;
        d.PressReturn();
    });
    SPMessageData message{};
    EXPECT_EQ(0, t.host.Send(tktest::kToolkitName, kSPInterfaceCaller, kSPAboutSelector, &message));
    EXPECT_EQ(0u, dialogs.PendingScripts());
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ("Zentrio Toolkit for Boxes", texts[0]);
    EXPECT_EQ("Version 1.0.571", texts[1]);
    EXPECT_EQ("Build Date: Jun 22 2010", texts[2]);
    EXPECT_NE(std::string::npos, texts[3].find("Patent pending"));
    EXPECT_EQ(16104, picture);
    testsupport::ImageCheck check = testsupport::CompareWithReference(actual, Reference("about_box"));
    EXPECT_TRUE(check.ok) << check.message;
    t.host.Quit();
}

TEST(ToolkitAbout, CriticalMessagesShowTheToolkitsPicture)
{
    // Without a help folder the help item says so in a critical message box.
    tktest::ToolkitHost t(15);
    ASSERT_TRUE(t.LoadToolkit(15).loaded);
    t.host.AppStarted();
    standin::DialogManager& dialogs = standin::Dialogs(t.host);
    int32_t picture = 0;
    dialogs.QueueModalScript([&](DialogDriver& d) {
        if (AdmItem* label = d.Find(kADMPictureStaticType))
            picture = label->picture;
        d.PressReturn();
    });
    AIMenuItemHandle help = t.host.FindMenuItem("User Guide", "Kelvra Plyview 3D RV ");
    ASSERT_NE(nullptr, help);
    t.host.ChooseMenu(help);
    EXPECT_EQ(0u, dialogs.PendingScripts());
    EXPECT_EQ(16105, picture);
    t.host.Quit();
}

// A translation of the version line is outside text: one that asks printf
// for anything but the one version text would read or write through
// arguments never passed. Such a translation is shown as it stands.
struct VersionTranslation {
    const char* translated;
    const char* shown;
};

const VersionTranslation kVersionTranslations[] = {
    {"Fassung %s", "Fassung 1.0.571"},
    {"100%% %s", "100% 1.0.571"},
    {"Fassung %s %n", "Fassung %s %n"},
    {"%s %s", "%s %s"},
    {"%d", "%d"},
    {"%1$s", "%1$s"},
    {"%-20s", "%-20s"},
    {"Fassung", "Fassung"},
    {"%", "%"},
};

TEST(ToolkitAbout, AVersionTranslationIsAFormatOnlyForTheOneVersionText)
{
    for (const VersionTranslation& c : kVersionTranslations) {
        SCOPED_TRACE(c.translated);
        tktest::ToolkitHost t(15);
        tktest::WriteToolkitCatalogue(t.plugins.path(),
                                      std::string("\"Version %s\": \"") + c.translated + "\"\n");
        ASSERT_TRUE(t.LoadToolkit(15).loaded);
        t.host.AppStarted();
        standin::DialogManager& dialogs = standin::Dialogs(t.host);
        dialogs.SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
        std::vector<std::string> texts;
        dialogs.QueueModalScript([&](DialogDriver& d) {
            for (AdmItem* item : d.Items(kADMTextStaticType))
                texts.push_back(item->TextUtf8());
            d.PressReturn();
        });
        SPMessageData message{};
        EXPECT_EQ(0, t.host.Send(tktest::kToolkitName, kSPInterfaceCaller, kSPAboutSelector, &message));
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(c.shown, texts[1]);
        t.host.Quit();
    }
}

TEST(OneTextFormat, FillsOnlyAFormatOfOneText)
{
    const struct {
        const char* format;
        bool oneText;
        const char* filled;
    } cases[] = {
        {"Version %s", true, "Version 7"},
        {"%s", true, "7"},
        {"%%%s%%", true, "%7%"},
        {"no conversion", false, "no conversion"},
        {"%%s", false, "%%s"},
        {"%s %s", false, "%s %s"},
        {"%s %n", false, "%s %n"},
        {"%n", false, "%n"},
        {"%x %s", false, "%x %s"},
        {"%.3s", false, "%.3s"},
        {"%s%", false, "%s%"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(c.oneText, IsOneTextFormat(c.format));
        char out[32];
        FormatOneText(out, sizeof out, c.format, "7");
        EXPECT_STREQ(c.filled, out);
    }
    EXPECT_FALSE(IsOneTextFormat(nullptr));
    char out[8] = "x";
    FormatOneText(out, sizeof out, nullptr, "7");
    EXPECT_STREQ("", out);
    FormatOneText(out, 4, "Version %s", "7");
    EXPECT_STREQ("Ver", out);
}

}  // namespace
