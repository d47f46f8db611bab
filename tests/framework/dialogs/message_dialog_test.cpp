// The message box: its layout on the dialog table, the answers of its
// buttons, Return and Escape, and the preset answer without a user.
#include <cairo.h>

#include "dialog_fixture.h"
#include "framework/dialogs/JQADM_CriticalMessageDialog.h"
#include "framework/dialogs/JQADM_MessageDialog.h"
#include "platform/host/userdriver.h"

namespace {

using dlgtest::Box;
using dlgtest::BoxOf;
using standin::AdmItem;
using standin::DialogDriver;

class MessageDialog : public dlgtest::DialogTest {};

TEST_F(MessageDialog, LaysOutOneLineMessageWithTwoButtons)
{
    std::vector<std::pair<std::string, Box>> seen;
    Box dialogBounds{};
    int picture = 0;
    Script([&](DialogDriver& d) {
        std::vector<AdmItem*> labels = d.Items(kADMTextStaticType);
        std::vector<AdmItem*> buttons = d.Items(kADMTextPushButtonType);
        std::vector<AdmItem*> pictures = d.Items(kADMPictureStaticType);
        ASSERT_EQ(2u, labels.size());
        ASSERT_EQ(2u, buttons.size());
        ASSERT_EQ(1u, pictures.size());
        seen = {{"message", BoxOf(labels[0]->bounds)},
                {"secondary", BoxOf(labels[1]->bounds)},
                {"button 0", BoxOf(buttons[0]->bounds)},
                {"button 1", BoxOf(buttons[1]->bounds)},
                {"picture", BoxOf(pictures[0]->bounds)}};
        picture = pictures[0]->picture;
        dialogBounds = BoxOf(d.Dialog()->bounds);
        EXPECT_EQ(kADMBoldDialogFont, labels[0]->font);
        EXPECT_EQ(kADMPaletteFont, labels[1]->font);
        ExpectMatches(d.Dialog(), "message_dialog_two_buttons");
        d.Click(buttons[0]);
    });
    JQADM_MessageDialog dialog("Cannot open the design", false, "The file is damaged.", false, "OK", "Cancel",
                               true);
    ASSERT_EQ(5u, seen.size());
    const Box& message = seen[0].second;
    const Box& secondary = seen[1].second;
    const Box& button0 = seen[2].second;
    const Box& button1 = seen[3].second;
    EXPECT_EQ(17, message.top);
    EXPECT_EQ(100, message.left);
    EXPECT_EQ(434, message.right);
    EXPECT_EQ(33, message.bottom) << "one line of the dialog table";
    EXPECT_EQ(39, secondary.top);
    EXPECT_EQ(75, secondary.bottom);
    EXPECT_EQ(100, secondary.left);
    EXPECT_EQ(434, secondary.right);
    EXPECT_EQ(87, button0.top);
    EXPECT_EQ(434, button0.right);
    EXPECT_EQ(20, button0.bottom - button0.top);
    EXPECT_EQ(button0.left - 12, button1.right);
    EXPECT_EQ(button0.top + button0.bottom, button1.top + button1.bottom) << "centred on button 0";
    EXPECT_EQ((Box{17, 24, 81, 88}), seen[4].second);
    EXPECT_EQ(kJQADM_DefaultMessagePictureID, picture);

    ADMRect screen = Manager().MainScreen();
    int width = screen.right - screen.left, height = screen.bottom - screen.top;
    EXPECT_EQ((Box{(height - 127) / 3, (width - 454) / 2, (height - 127) / 3 + 127, (width - 454) / 2 + 454}),
              dialogBounds);
    EXPECT_EQ(0, dialog.result);
}

TEST_F(MessageDialog, LongSecondaryTextPushesTheButtonsDown)
{
    Box button{};
    Script([&](DialogDriver& d) {
        button = BoxOf(d.Find(kADMTextPushButtonType, "OK")->bounds);
        d.PressReturn();
    });
    // 6 pixels per character in the palette font: 120 characters wrap into
    // three lines of 334 pixels.
    std::string secondary;
    for (int i = 0; i < 24; ++i)
        secondary += "word ";
    JQADM_MessageDialog dialog("Title", false, secondary.c_str(), false, "OK", nullptr, true);
    // Secondary: top 39, three lines of 16 + 2 x 16 = 48 => bottom 87; button
    // 12 below.
    EXPECT_EQ(99, button.top);
    EXPECT_EQ(0, dialog.result);
}

// Pressing a button answers its index and never saves (a message box has
// no values); Return and Escape press the default and cancel buttons.
class CountingMessage : public JQADM_MessageDialog {
public:
    CountingMessage(bool firstIsDefault, int* saves)
        : JQADM_MessageDialog(NoRun{}, "Replace the file?", false, "", false, "Replace", "Keep",
                              firstIsDefault),
          saves_(saves)
    {
        RunNow();
    }
    void SaveValues() override { ++*saves_; }

private:
    int* saves_;
};

TEST_F(MessageDialog, AnswersTheIndexOfThePressedButton)
{
    struct Case {
        const char* name;
        bool firstIsDefault;
        std::function<void(DialogDriver&)> act;
        int expected;
    };
    const Case cases[] = {
        {"click button 0", true, [](DialogDriver& d) { d.Click(d.Find(kADMTextPushButtonType, "Replace")); },
         0},
        {"click button 1", true, [](DialogDriver& d) { d.Click(d.Find(kADMTextPushButtonType, "Keep")); }, 1},
        {"Return, first is default", true, [](DialogDriver& d) { d.PressReturn(); }, 0},
        {"Return, second is default", false, [](DialogDriver& d) { d.PressReturn(); }, 1},
        {"Escape", true, [](DialogDriver& d) { d.PressEscape(); }, 1},
    };
    for (const Case& c : cases) {
        int saves = 0;
        Script(c.act);
        CountingMessage dialog(c.firstIsDefault, &saves);
        EXPECT_EQ(c.expected, dialog.result) << c.name;
        EXPECT_EQ(0, saves) << c.name;
        ASSERT_FALSE(Manager().ModalLog().empty());
        EXPECT_EQ(c.expected, Manager().ModalLog().back().result) << c.name;
    }
}

TEST_F(MessageDialog, FirstIsDefaultOffMakesButtonOneDefaultAndCancel)
{
    int32_t defaultID = 0, cancelID = 0, button1 = -1;
    Script([&](DialogDriver& d) {
        defaultID = d.Dialog()->defaultItemID;
        cancelID = d.Dialog()->cancelItemID;
        button1 = d.Find(kADMTextPushButtonType, "No")->id;
        d.PressEscape();
    });
    JQADM_MessageDialog dialog("Continue?", false, "", false, "Yes", "No", false);
    EXPECT_EQ(button1, defaultID);
    EXPECT_EQ(button1, cancelID);
    EXPECT_EQ(1, dialog.result);
}

TEST_F(MessageDialog, WithoutUserInteractionAnswersOneAndShowsNothing)
{
    standin::User(host).interactionLevel = kASInteractionNever;
    JQADM_MessageDialog first("Continue?", false, "", false, "Yes", "No", true);
    JQADM_CriticalMessageDialog second("Stop?", false, "", false, "Yes", "No", false);
    EXPECT_EQ(1, first.result);
    EXPECT_EQ(1, second.result);
    EXPECT_TRUE(Manager().ModalLog().empty());
}

TEST_F(MessageDialog, CriticalVariantShowsTheCriticalPicture)
{
    int picture = 0;
    Script([&](DialogDriver& d) {
        picture = d.Find(kADMPictureStaticType)->picture;
        d.PressReturn();
    });
    JQADM_CriticalMessageDialog dialog("Disk full", false, "", false, "OK", "Cancel", true);
    EXPECT_EQ(kJQADM_DefaultCriticalPictureID, picture);
}

TEST_F(MessageDialog, ProductPicturesReplaceTheDefaults)
{
    JQADM_Dialog::SetMessagePictureID(16104);
    JQADM_Dialog::SetCriticalPictureID(16105);
    std::vector<int> pictures;
    for (int i = 0; i < 2; ++i)
        Script([&](DialogDriver& d) {
            standin::AdmItem* item = d.Find(kADMPictureStaticType);
            pictures.push_back(item->picture);
            EXPECT_EQ(64, item->bounds.right - item->bounds.left);
            d.PressReturn();
        });
    JQADM_MessageDialog plain("a", false, "", false, "OK", "Cancel", true);
    JQADM_CriticalMessageDialog critical("b", false, "", false, "OK", "Cancel", true);
    JQADM_Dialog::SetMessagePictureID(kJQADM_DefaultMessagePictureID);
    JQADM_Dialog::SetCriticalPictureID(kJQADM_DefaultCriticalPictureID);
    EXPECT_EQ((std::vector<int>{16104, 16105}), pictures);
}

TEST_F(MessageDialog, DrawnPictureHasTheDialogsSize)
{
    std::string path;
    int width = 0, height = 0;
    Script([&](DialogDriver& d) {
        path = ExpectMatches(d.Dialog(), "message_dialog_drawn");
        width = d.Dialog()->Width();
        height = d.Dialog()->Height();
        d.PressReturn();
    });
    JQADM_MessageDialog dialog("Saved.", false, "All panels were written.", false, "OK", nullptr, true);
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(image));
    EXPECT_EQ(454, width);
    EXPECT_EQ(127, height);
    EXPECT_EQ(width, cairo_image_surface_get_width(image));
    EXPECT_EQ(height, cairo_image_surface_get_height(image));
    cairo_surface_destroy(image);
}

}  // namespace
