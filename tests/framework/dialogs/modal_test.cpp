// Modal runs: the creation protocol, title translation, OK saving and
// Cancel not, re-layout only on the user's resize, the toolkit's plug-in
// reference, and runs that no script answers.
#include <algorithm>

#include "dialog_fixture.h"
#include "probe_dialogs.h"

namespace {

using dlgtest::DeletedControls;
using dlgtest::ProbeModal;
using standin::DialogDriver;

class Modal : public dlgtest::DialogTest {};

TEST_F(Modal, InitCreatesFillsAndLaysOutInThatOrder)
{
    ProbeModal dialog;
    Script([&](DialogDriver& d) {
        EXPECT_TRUE(dialog.IsReady());
        EXPECT_EQ(300, d.Dialog()->Width());
        d.Click(d.Find(kADMTextPushButtonType, "OK"));
    });
    EXPECT_EQ(1, dialog.Run("Settings"));
    EXPECT_EQ(std::vector<std::string>({"CreateItems", "InitItems", "Layout", "ItemChanged", "SaveValues"}),
              dialog.calls);
    EXPECT_EQ(206, dialog.widthAtCreate) << "the initial dialog width";
    EXPECT_EQ((std::vector<int>{14, 20, 20, 20}), dialog.margins);
    ASSERT_EQ(1u, Manager().ModalLog().size());
    EXPECT_EQ("Settings", Manager().ModalLog()[0].name);
    EXPECT_EQ("Settings", Manager().ModalLog()[0].title);
}

TEST_F(Modal, OkSavesCancelDoesNot)
{
    struct Case {
        const char* how;
        std::function<void(DialogDriver&)> act;
        int result;
        bool saved;
    } cases[] = {
        {"OK", [](DialogDriver& d) { d.Click(d.Find(kADMTextPushButtonType, "OK")); }, 1, true},
        {"Return", [](DialogDriver& d) { d.PressReturn(); }, 1, true},
        {"Cancel", [](DialogDriver& d) { d.Click(d.Find(kADMTextPushButtonType, "Cancel")); }, 2, false},
        {"Escape", [](DialogDriver& d) { d.PressEscape(); }, 2, false},
    };
    for (const Case& c : cases) {
        ProbeModal dialog;
        Script(c.act);
        EXPECT_EQ(c.result, dialog.Run("Settings")) << c.how;
        bool saved = std::find(dialog.calls.begin(), dialog.calls.end(), "SaveValues") != dialog.calls.end();
        EXPECT_EQ(c.saved, saved) << c.how;
    }
}

TEST_F(Modal, TitleIsTranslatedAndConvertedForTheDialogManager)
{
    UseCatalogue("Export: Exportieren\nSettings: \"Einstellungen \xF0\x9F\x93\xA6\"\n");
    std::vector<std::u16string> titles;
    for (const char* title : {"Export", "Settings", "Untranslated \xF0\x9F\x93\xA6 box"}) {
        ProbeModal dialog;
        Script([&](DialogDriver& d) {
            titles.push_back(d.Dialog()->title);
            d.PressEscape();
        });
        dialog.Run(title);
    }
    ASSERT_EQ(3u, titles.size());
    EXPECT_EQ(u"Exportieren", titles[0]);
    EXPECT_EQ(u"Einstellungen \xD83D\xDCE6", titles[1]) << "a surrogate pair, not a blank title";
    EXPECT_EQ(u"Untranslated \xD83D\xDCE6 box", titles[2]);
    EXPECT_STREQ("Untranslated \xF0\x9F\x93\xA6 box", JQADM_Dialog::GetPendingTitle());

    // A title longer than 1024 code units is cut there, on a character
    // boundary (a pair that would straddle the limit is left out whole).
    std::string longTitle(1023, 't');
    longTitle += "\xF0\x9F\x93\xA6";
    ProbeModal dialog;
    std::u16string shown;
    Script([&](DialogDriver& d) {
        shown = d.Dialog()->title;
        d.PressEscape();
    });
    dialog.Run(longTitle.c_str());
    EXPECT_EQ(std::u16string(1023, u't'), shown);
}

TEST_F(Modal, OnlyTheUsersResizeRunsLayoutAgain)
{
    ProbeModal dialog;
    Script([&](DialogDriver& d) {
        dialog.SetSize(400, 200);
        dialog.MoveTo(30, 40);
        EXPECT_EQ(1, std::count(dialog.calls.begin(), dialog.calls.end(), "Layout"));
        d.ResizeAsUser(500, 300);
        EXPECT_EQ(2, std::count(dialog.calls.begin(), dialog.calls.end(), "Layout"));
        EXPECT_TRUE(dialog.IsReady());
        d.PressEscape();
    });
    dialog.Run("Resizable");
}

TEST_F(Modal, ResizableRunsWithStyleTen)
{
    struct Resizable : ProbeModal {
        Resizable() { resizable = true; }
    };
    std::vector<int32_t> styles;
    for (int i = 0; i < 2; ++i)
        Script([&](DialogDriver& d) {
            styles.push_back(d.Dialog()->style);
            EXPECT_EQ(kJQADM_DialogResourceID, d.Dialog()->resourceID);
            d.PressEscape();
        });
    ProbeModal plain;
    plain.Run("a");
    Resizable resizable;
    resizable.Run("b");
    EXPECT_EQ((std::vector<int32_t>{0, 10}), styles);
}

TEST_F(Modal, SetPluginRefKeepsTheFirst)
{
    SPPluginRef first = JQADM_Dialog::GetPluginRef();
    ASSERT_NE(nullptr, first);
    JQADM_Dialog::SetPluginRef(reinterpret_cast<SPPluginRef>(0x1234));
    JQADM_Dialog::SetPluginRef(nullptr);
    EXPECT_EQ(first, JQADM_Dialog::GetPluginRef());
}

TEST_F(Modal, ClosingDeletesEachControlOnce)
{
    int before = DeletedControls();
    ProbeModal dialog;
    Script([](DialogDriver& d) { d.PressReturn(); });
    dialog.Run("Settings");
    EXPECT_EQ(before + 3, DeletedControls());
    EXPECT_EQ(nullptr, dialog.GetDialogRef()) << "the object is detached from the closed dialog";
}

TEST_F(Modal, RunsWithoutAnAnsweringScriptFailFastAndAreCancelled)
{
    std::vector<std::string> failures;
    Manager().SetFailureHandler([&](const std::string& what) { failures.push_back(what); });
    int before = DeletedControls();
    {
        ProbeModal dialog;
        EXPECT_EQ(2, dialog.Run("Nobody answers"));
        EXPECT_EQ(dialog.calls.end(), std::find(dialog.calls.begin(), dialog.calls.end(), "SaveValues"));
    }
    ASSERT_EQ(1u, failures.size());
    EXPECT_NE(std::string::npos, failures[0].find("Nobody answers"));
    {
        ProbeModal dialog;
        Script([](DialogDriver& d) { d.ResizeAsUser(400, 400); });
        EXPECT_EQ(2, dialog.Run("Left open"));
    }
    ASSERT_EQ(2u, failures.size());
    EXPECT_NE(std::string::npos, failures[1].find("without closing"));
    EXPECT_EQ(before + 6, DeletedControls()) << "the dialogs were closed all the same";
}

}  // namespace
