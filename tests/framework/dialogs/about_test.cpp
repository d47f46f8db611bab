// The About box: what it shows, where, and that any click, Return or
// Escape closes it with 0.
#include "dialog_fixture.h"
#include "framework/dialogs/JQADM_AboutDialog.h"
#include "platform/host/userdriver.h"

namespace {

using dlgtest::Box;
using dlgtest::BoxOf;
using standin::AdmItem;
using standin::DialogDriver;

class About : public dlgtest::DialogTest {};

TEST_F(About, ShowsNameVersionDateNoticeAndLink)
{
    std::vector<std::string> texts;
    Box notice{}, link{}, catcher{}, ok{};
    int width = 0, height = 0;
    Script([&](DialogDriver& d) {
        for (AdmItem* item : d.Items(kADMTextStaticType))
            texts.push_back(item->TextUtf8());
        std::vector<AdmItem*> labels = d.Items(kADMTextStaticType);
        ASSERT_EQ(6u, labels.size());
        notice = BoxOf(labels[3]->bounds);
        EXPECT_EQ(1, labels[3]->justify) << "the notice is centred";
        link = BoxOf(labels[4]->bounds);
        EXPECT_EQ(-6, labels[4]->cursorID);
        EXPECT_EQ(kADMPaletteFont, labels[4]->font);
        catcher = BoxOf(labels[5]->bounds);
        ok = BoxOf(d.Find(kADMTextPushButtonType, "OK")->bounds);
        width = d.Dialog()->Width();
        height = d.Dialog()->Height();
        EXPECT_EQ(kJQADM_DefaultMessagePictureID, d.Find(kADMPictureStaticType)->picture);
        ExpectMatches(d.Dialog(), "about_box");
        d.PressReturn();
    });
    JQADM_AboutDialog about("Kelvra Plyview 3D", "Version 2.1", "2026-12-01", true);
    ASSERT_EQ(6u, texts.size());
    EXPECT_EQ("Kelvra Plyview 3D", texts[0]);
    EXPECT_EQ("Version 2.1", texts[1]);
    EXPECT_EQ("Build Date: 2026-12-01", texts[2]);
    EXPECT_EQ(std::string(kJQADM_CopyrightNotice) + "\nPatent pending", texts[3]);
    EXPECT_EQ(kJQADM_WebSiteAddress, texts[4]);
    EXPECT_EQ("", texts[5]);
    EXPECT_EQ(280, notice.right - notice.left);
    EXPECT_EQ(45, notice.bottom - notice.top);
    EXPECT_EQ(20, notice.left);
    EXPECT_EQ(320, width) << "the notice and the side margins";
    EXPECT_EQ(link.bottom + 20, height);
    EXPECT_EQ((Box{0, 0, link.top, 320}), catcher);
    EXPECT_EQ(-200, ok.left);
    EXPECT_EQ(-200, ok.top);
}

TEST_F(About, AnyClickReturnOrEscapeEndsItWithZero)
{
    const std::function<void(DialogDriver&)> ways[] = {
        [](DialogDriver& d) { d.Click(d.Items(kADMTextStaticType).back()); },  // the catcher
        [](DialogDriver& d) { d.Click(d.Items(kADMTextStaticType)[0]); },
        [](DialogDriver& d) { d.PressReturn(); },
        [](DialogDriver& d) { d.PressEscape(); },
    };
    for (const auto& way : ways) {
        Script(way);
        JQADM_AboutDialog about("Name", "Version 1", nullptr, false);
        ASSERT_FALSE(Manager().ModalLog().empty());
        EXPECT_EQ(0, Manager().ModalLog().back().result);
    }
    EXPECT_EQ(4u, Manager().ModalLog().size());
}

TEST_F(About, WithoutBuildDateOrPatentNotice)
{
    std::vector<std::string> texts;
    Script([&](DialogDriver& d) {
        for (AdmItem* item : d.Items(kADMTextStaticType))
            texts.push_back(item->TextUtf8());
        d.PressEscape();
    });
    JQADM_AboutDialog about("Name", "Version 1", nullptr, false);
    ASSERT_EQ(5u, texts.size());
    EXPECT_EQ(kJQADM_CopyrightNotice, texts[2]);
}

TEST_F(About, NotShownWithoutUserInteraction)
{
    standin::User(host).interactionLevel = kASInteractionNever;
    JQADM_AboutDialog about("Name", "Version 1", nullptr, true);
    EXPECT_TRUE(Manager().ModalLog().empty());
}

}  // namespace
