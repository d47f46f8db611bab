// The help item: which page or address each target opens, the errors it
// shows in the critical box, and adding the item once for the whole family;
// menu item texts through the product's string table.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "framework/dialogs/QXW_AIHelpMenu.h"
#include "framework/plugin/QXW_AIHandler.h"
#include "framework/plugin/QXW_Resources.h"
#include "platform/host/userdriver.h"

namespace {

using standin::AdmItem;
using standin::DialogDriver;

const char kCannotFind[] = "The application cannot find help files.";
const char kCannotOpen[] = "The application cannot open web browser.";

std::string Real(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? buffer : "<missing " + path + ">";
}

class HelpMenu : public dlgtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        if (HasFatalFailure())
            return;
        UseCatalogue("");
        if (HasFatalFailure())
            return;
        resources_ = plugin->GetResourcesPath();
        for (const char* folder : {"/help", "/manual"})
            mkdir((resources_ + folder).c_str(), 0700);
        testsupport::WriteFile(resources_ + "/help/home.htm", "<p>home</p>");
        testsupport::WriteFile(resources_ + "/help/guide.htm", "<p>guide</p>");
        testsupport::WriteFile(resources_ + "/manual/home.htm", "<p>manual</p>");
    }
    void TearDown() override
    {
        // The help items live as long as the plug-in; the test ends their life.
        QXW_AIMenuHandler* menus = plugin->GetMenuHandler();
        for (int32_t i = 0; i < menus->Count(); ++i)
            delete dynamic_cast<QXW_AIHelpMenu*>(menus->Slot(i));
        DialogTest::TearDown();
    }
    // Answers the next critical box with OK, recording its secondary text.
    void ExpectError()
    {
        Script([this](DialogDriver& d) {
            std::vector<AdmItem*> labels = d.Items(kADMTextStaticType);
            ASSERT_EQ(2u, labels.size());
            EXPECT_EQ("Tabrix Help", labels[0]->TextUtf8());
            errors_.push_back(labels[1]->TextUtf8());
            std::vector<AdmItem*> buttons = d.Items(kADMTextPushButtonType);
            ASSERT_EQ(1u, buttons.size());
            EXPECT_EQ("OK", buttons[0]->TextUtf8());
            EXPECT_EQ(buttons[0]->id, d.Dialog()->cancelItemID);
            std::vector<AdmItem*> pictures = d.Items(kADMPictureStaticType);
            ASSERT_EQ(1u, pictures.size());
            EXPECT_EQ(JQADM_Dialog::GetCriticalPictureID(), pictures[0]->picture);
            d.Click(buttons[0]);
        });
    }
    ASErr Open(const char* target)
    {
        QXW_AIHelpMenu item(plugin, "Help Menu", "Help", 0, target);
        return item.Go(nullptr);
    }

    std::string resources_;
    std::vector<std::string> errors_;
};

TEST_F(HelpMenu, TargetsOpenTheirPages)
{
    const struct {
        const char* target;
        const char* page;  // below the resources folder
    } cases[] = {
        {"", "/help/home.htm"},
        {"guide.htm", "/help/guide.htm"},
        {"../manual/x.htm", "/manual/home.htm"},
        {"../MANUAL/x.htm", "/manual/home.htm"},  // the bundle finds it in either case
        {"\\:/guide.htm", "/help/guide.htm"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        EXPECT_EQ(0, Open(c.target)) << c.target;
        expected.push_back("file " + Real(resources_ + c.page));
    }
    EXPECT_EQ(expected, Launches());
    EXPECT_TRUE(Manager().ModalLog().empty());
}

TEST_F(HelpMenu, MissingPagesAndRefusedLaunchesAreShown)
{
    ExpectError();
    EXPECT_EQ(0, Open("missing.htm"));
    // The browser refuses the address: it was handed over all the same.
    host.SetBrowserTakesURLs(false);
    ExpectError();
    EXPECT_EQ(0, Open("HTTPS://host/p"));
    EXPECT_EQ((std::vector<std::string>{"HTTPS://host/p"}), host.OpenedURLs());
    launchSetFailing(true);
    ExpectError();
    EXPECT_EQ(kLaunchErrFailed, Open(""));
    launchSetFailing(false);
    EXPECT_EQ((std::vector<std::string>{kCannotFind, kCannotOpen, kCannotOpen}), errors_);
    EXPECT_TRUE(Launches().empty());

    host.SetBrowserTakesURLs(true);
    EXPECT_EQ(0, Open("http://host/q"));
    EXPECT_EQ(2u, host.OpenedURLs().size());
    EXPECT_EQ(3u, Manager().ModalLog().size());
}

TEST_F(HelpMenu, AHelpPathTooLongForItsBufferIsNeverOpened)
{
    // A page that exists, in folders deep enough that its path passes 1024 bytes.
    std::string name;
    for (int i = 0; i < 5; ++i) {
        name += std::string(200, 'a' + i) + "/";
        ASSERT_EQ(0, mkdir((resources_ + "/help/" + name).c_str(), 0700));
    }
    name += "page.htm";
    testsupport::WriteFile(resources_ + "/help/" + name, "<p>long</p>");
    ASSERT_GT(resources_.size() + 6 + name.size(), 1024u);
    ExpectError();
    EXPECT_EQ(0, Open(name.c_str()));
    EXPECT_EQ((std::vector<std::string>{kCannotFind}), errors_);
    EXPECT_TRUE(Launches().empty());
}

TEST_F(HelpMenu, NoHelpFolderWithoutAUserShowsNothing)
{
    standin::User(host).interactionLevel = kASInteractionNever;
    for (const char* file : {"/help/home.htm", "/help/guide.htm"})
        ASSERT_EQ(0, unlink((resources_ + file).c_str()));
    ASSERT_EQ(0, rmdir((resources_ + "/help").c_str()));
    EXPECT_EQ(0, Open(""));
    EXPECT_EQ(0, Open("../nowhere/x.htm"));
    EXPECT_TRUE(Manager().ModalLog().empty());
    EXPECT_TRUE(Launches().empty());
}

TEST_F(HelpMenu, OpensItsOwnPlugInsHelpAfterAnotherSetThePath)
{
    testsupport::TempDir other;
    mkdir((other.path() + "/help").c_str(), 0700);
    testsupport::WriteFile(other.path() + "/help/home.htm", "<p>other</p>");
    ASSERT_EQ(0, SetLocalePath(other.path().c_str()));
    EXPECT_EQ(0, Open(""));
    EXPECT_EQ((std::vector<std::string>{"file " + Real(resources_ + "/help/home.htm")}), Launches());
}

TEST_F(HelpMenu, TheFamilyGetsOneHelpItem)
{
    const char* group = "Kelvra Plyview 3D RV ";
    ASSERT_EQ(0, QXW_AIHelpMenu::AddHelpMenu(plugin, group, "User Guide", "guide.htm"));
    EXPECT_EQ(0, QXW_AIHelpMenu::AddHelpMenu(plugin, group, "User Guide", "other.htm"));
    AIMenuItemHandle item = host.FindMenuItem("User Guide", group);
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(0, host.ChooseMenu(item));
    EXPECT_EQ((std::vector<std::string>{"file " + Real(resources_ + "/help/guide.htm")}), Launches());
    EXPECT_EQ("group \"Help Menu\"\n"
              "  item \"Kelvra Plyview 3D RV \" text \"Kelvra Plyview 3D RV \" owner Test\n"
              "    group \"Kelvra Plyview 3D RV \"\n"
              "      item \"User Guide\" text \"User Guide\" owner Test\n",
              host.MenuTree().substr(host.MenuTree().find("group \"Help Menu\""),
                                     host.MenuTree().find("group \"VantrelisWindowsMenuGroup\"") -
                                         host.MenuTree().find("group \"Help Menu\"")));
}

TEST_F(HelpMenu, AnAliasedHelpGroupIsTestedUnderItsHostName)
{
    ASSERT_EQ(0, QXW_AIHelpMenu::AddHelpMenu(plugin, "Vantrelis Help", "User Guide", nullptr));
    EXPECT_EQ(0, QXW_AIHelpMenu::AddHelpMenu(plugin, "Vantrelis Help", "User Guide", nullptr));
    int items = 0;
    int32_t count = 0;
    ASSERT_EQ(0, sAIMenu->CountMenuItems(&count));
    for (int32_t i = 0; i < count; ++i) {
        AIMenuItemHandle item = nullptr;
        const char* name = nullptr;
        sAIMenu->GetNthMenuItem(i, &item);
        sAIMenu->GetMenuItemName(item, &name);
        items += std::string(name) == "User Guide";
    }
    EXPECT_EQ(1, items);
    EXPECT_NE(nullptr, host.FindMenuItem("User Guide", "VantrelisHelpMenuGroup"));
}

}  // namespace

namespace {

class MenuTexts : public dlgtest::DialogTest {};

TEST_F(MenuTexts, ItemTextsAreTranslatedSeparatorsKeepTheirName)
{
    UseCatalogue("Open: Ouvrir\n-Open: Trait\nClose: Fermer\n");
    QXW_AIMenu open(plugin, "Tool Palettes", "Open", 0);
    QXW_AIMenu line(plugin, "Tool Palettes", "-Open", 0);
    ASSERT_NE(nullptr, open.GetHandle());
    ASSERT_NE(nullptr, line.GetHandle());
    std::string tree = host.MenuTree();
    EXPECT_NE(std::string::npos, tree.find("item \"Open\" text \"Ouvrir\"")) << tree;
    EXPECT_NE(std::string::npos, tree.find("item \"-Open\" text \"-Open\"")) << tree;
    ASSERT_EQ(0, open.SetItemText("Close"));
    tree = host.MenuTree();
    EXPECT_NE(std::string::npos, tree.find("item \"Open\" text \"Fermer\"")) << tree;
}

}  // namespace
