// Dialog toolkit tests: a started in-process product that holds the dialog
// manager's suites for its life, as the real products do, so that dialogs
// can be made and run straight from a test body. Every misuse the dialog
// manager reports (an unscripted modal run, a click on nothing) fails the
// test. Pictures of dialogs go to the folder KV_DIALOG_SNAPSHOTS names, or
// to "dialog-snapshots" in the build tree; the references they are compared
// with are in reference/. Web addresses and files the
// toolkit opens are recorded (Launches), never opened.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "framework/dialogs/JQADM_Dialog.h"
#include "framework/dialogs/JQADM_Item.h"
#include "support/image_compare.h"
#include "support/product_fixture.h"
#include "platform/dialogs/dialogdriver.h"
#include "platform/host/admhost.h"
#include "platform/hostapi/admbasic.h"
#include "platform/hostapi/admdialog.h"
#include "platform/hostapi/admdialoggroup.h"
#include "platform/hostapi/admdrawer.h"
#include "platform/hostapi/admentry.h"
#include "platform/hostapi/admicon.h"
#include "platform/hostapi/admimage.h"
#include "platform/hostapi/admitem.h"
#include "platform/hostapi/admlist.h"
#include "platform/hostapi/admnotifier.h"
#include "platform/hostapi/admtracker.h"
#include "platform/hostapi/aifolders.h"
#include "framework/plugin/QXW_AIPlugin.h"
#include "platform/system/launch.h"
#include "support/temp_dir.h"

namespace dlgtest {

inline std::vector<const char*> DialogSuites()
{
    std::vector<const char*> suites = fwtest::AllProductSuites();
    for (const char* name :
         {kADMBasicSuite, kADMDialogSuite, kADMDialogGroupSuite, kADMDrawerSuite, kADMEntrySuite,
          kADMIconSuite, kADMImageSuite, kADMItemSuite, kADMListSuite, kADMNotifierSuite, kADMTrackerSuite})
        suites.push_back(name);
    return suites;
}

// The bounds of an item as (top, left, bottom, right).
struct Box {
    int top, left, bottom, right;
    bool operator==(const Box& o) const
    {
        return top == o.top && left == o.left && bottom == o.bottom && right == o.right;
    }
};
inline Box BoxOf(const ADMRect& r)
{
    return {r.top, r.left, r.bottom, r.right};
}
inline std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "(top " << b.top << ", left " << b.left << ", bottom " << b.bottom << ", right " << b.right
               << ")";
}

class DialogTest : public fwtest::ProductTest {
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        suites = DialogSuites();
        plugin = StartProduct();
        ASSERT_NE(nullptr, plugin);
        JQADM_Dialog::SetPluginRef(plugin->GetPluginRef());
        Manager().SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
        launchRecordInto((launchDir_.path() + "/launches").c_str());
        launchSetFailing(false);
    }
    void TearDown() override
    {
        EXPECT_EQ(0u, Manager().PendingScripts()) << "a queued script was never run";
        ProductTest::TearDown();
    }

    standin::DialogManager& Manager() { return standin::Dialogs(host); }

    void Script(standin::ModalScript script) { Manager().QueueModalScript(std::move(script)); }

    // Every launch so far, one "url <address>" or "file <path>" each.
    std::vector<std::string> Launches()
    {
        std::vector<std::string> lines;
        std::string all = testsupport::ReadFile(launchDir_.path() + "/launches");
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size();
            lines.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    // The reference picture of that name in reference/ beside these tests
    // (the build names sources by their full paths).
    static std::string Reference(const std::string& name)
    {
        const char* source = getenv("KV_SOURCE_DIR");
        if (source && *source)
            return std::string(source) + "/tests/framework/dialogs/reference/" + name + ".png";
        std::string here = __FILE__;
        return here.substr(0, here.find_last_of('/') + 1) + "reference/" + name + ".png";
    }
    // Writes the dialog's picture and compares it with its reference; the
    // picture's path.
    std::string ExpectMatches(standin::AdmDialog* dialog, const std::string& name)
    {
        std::string actual = Snapshot(dialog, name);
        testsupport::ImageCheck check = testsupport::CompareWithReference(actual, Reference(name));
        EXPECT_TRUE(check.ok) << name << ": " << check.message;
        return actual;
    }

    // Writes the dialog's picture for a person to look at; the path.
    std::string Snapshot(standin::AdmDialog* dialog, const std::string& name)
    {
        const char* folder = getenv("KV_DIALOG_SNAPSHOTS");
        std::string dir = folder && *folder ? folder : "dialog-snapshots";
        mkdir(dir.c_str(), 0755);
        std::string path = dir + "/" + name + ".png";
        std::string error;
        EXPECT_TRUE(Manager().DrawToPng(dialog, path, &error)) << error;
        return path;
    }

    // Gives the product the string table "vovAR" with these lines (the
    // resources folder of the 3D viewer's bundle, as the products use it).
    void UseCatalogue(const std::string& lines)
    {
        std::string resources = plugins_.path();
        for (const char* part : {"/Vantrelis", "/KelvraPlyview3D.plugin", "/Contents", "/Resources"}) {
            resources += part;
            mkdir(resources.c_str(), 0700);
        }
        testsupport::WriteFile(resources + "/vovAR.asc", lines);
        host.SetFolder(kAIPluginsFolder, plugins_.path());
        ASSERT_EQ(0, plugin->SetupResources("KelvraPlyview3D"));
    }

    QXW_AIPlugin* plugin = nullptr;
    testsupport::TempDir plugins_;
    testsupport::TempDir launchDir_;
    fwtest::SavedEnvironment launchEnvironment_{{"KV_STANDIN_LAUNCH_RECORD", "KV_STANDIN_LAUNCH_FAIL"}};
};

}  // namespace dlgtest
