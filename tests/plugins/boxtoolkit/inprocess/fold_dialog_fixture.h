// The fold views' test dialog: a modal dialog of 780 x 700 pixels, as the
// fold wizard lays out its pages, that holds whatever a test creates in it
// (the base-panel page, a fold view) and stands in for the wizard around
// it: it hands item changes and timer ticks to the test's hooks and counts
// the "show angles page" calls a page makes. The toolkit is loaded through
// its entry into the stand-in host (CrevoTest); the dialog runs modally
// inside a toolkit message, driven by a DialogDriver script, with the
// dialog manager redrawing invalidated items after each scripted action and
// its timers on the manager's millisecond clock (AdvanceClock).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crevo_fixture.h"
#include "plugins/boxtoolkit/dialog_reference.h"
#include "designlib/boxfile/boxkey.h"
#include "designlib/toolkit/foldext.h"
#include "framework/dialogs/JQADM_ModalDialog.h"
#include "platform/admkit/BaseADMItem.h"
#include "platform/dialogs/dialogdriver.h"
#include "support/image_compare.h"

namespace folddialog {

constexpr int kWidth = 780;
constexpr int kHeight = 700;

class FoldTestDialog : public JQADM_ModalDialog {
public:
    // Makes the test's controls; the dialog then takes its fixed size.
    std::function<void(FoldTestDialog&)> onCreate;
    // Lays the controls out once the size is set.
    std::function<void(FoldTestDialog&)> onLayout;
    std::function<void(FoldTestDialog&)> onInit;
    std::function<void(JQADM_Item*)> onItemChanged;
    // A tick of the dialog timer; true keeps it running. Without a hook the
    // first tick stops it.
    std::function<bool()> onTimer;
    // The normal end's SaveValues (the wizard's stores the page's distances).
    std::function<void()> onSaveValues;

    // Every item the dialog was told about, in order.
    std::vector<JQADM_Item*> changedItems;
    int showAnglesCalls = 0;
    int timerTicks = 0;
    bool savedValues = false;

    void CreateItems() override
    {
        if (onCreate)
            onCreate(*this);
        SetSize(kWidth, kHeight);
        Center();
        if (onLayout)
            onLayout(*this);
    }
    void InitItems() override
    {
        if (onInit)
            onInit(*this);
    }
    // The layout is fixed once in CreateItems, as the wizard's is.
    void Layout() override {}
    void SaveValues() override
    {
        savedValues = true;
        if (onSaveValues)
            onSaveValues();
    }
    void ItemChanged(JQADM_Item* item) override
    {
        changedItems.push_back(item);
        if (onItemChanged)
            onItemChanged(item);
    }
    bool OnTimer() override
    {
        ++timerTicks;
        return onTimer ? onTimer() : false;
    }
    // What a page calls to go on to the fold angles.
    void ShowAnglesPage() { ++showAnglesCalls; }
};

class FoldDialogTest : public crevotest::CrevoTest {
protected:
    void SetUp() override
    {
        CrevoTest::SetUp();
        standin::Dialogs(host).SetRedrawAfterActions(true);
        foldInit(&session);
    }
    void TearDown() override
    {
        foldCleanup(&session);
        CrevoTest::TearDown();
    }

    // Opens the box design file into the test's session.
    void OpenDesign(const std::string& path)
    {
        ASSERT_EQ(1, foldOpen(&session, BOX_DESIGN_KEY, path.c_str()));
    }

    // Runs the dialog modally inside a toolkit message; the script plays the
    // person and must end the dialog. The modal result.
    int32_t RunDialog(FoldTestDialog& dialog, std::function<void(standin::DialogDriver&)> script)
    {
        int32_t result = -1;
        standin::Dialogs(host).QueueModalScript(std::move(script));
        InMessage([&] { result = dialog.Run("Fold Test"); });
        return result;
    }

    // The manager's record of an item the toolkit made.
    standin::AdmItem* Record(const BaseADMItem* control)
    {
        return control ? standin::Dialogs(host).ItemOf(control->GetItemRef()) : nullptr;
    }

    // Writes the dialog as the person sees it and compares it with the
    // stored reference of that name (tests/plugins/boxtoolkit/reference).
    void ExpectSnapshot(standin::DialogDriver& driver, const std::string& name)
    {
        toolkittest::ExpectDialogSnapshot(driver, tmp.file(name + ".png"), name);
    }

    // The answer to the next message dialog: its button of that text.
    void QueueButton(const char* text)
    {
        std::string button = text;
        standin::Dialogs(host).QueueModalScript([button](standin::DialogDriver& driver) {
            driver.Click(driver.Find(kADMTextPushButtonType, button.c_str()));
        });
    }
    // The titles of the modal dialogs run so far, in order.
    std::vector<std::string> ModalTitles()
    {
        std::vector<std::string> titles;
        for (const standin::ModalRecord& r : standin::Dialogs(host).ModalLog())
            titles.push_back(r.title);
        return titles;
    }
    static bool Exists(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }

    FoldSession session;
};

}  // namespace folddialog
