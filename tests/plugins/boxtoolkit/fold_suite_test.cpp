// The exported fold suite's entries: they run the menus' commands while the
// menus exist (their dialogs in the host's modal log) and refuse before the
// host has started and after the toolkit shut down, as a partner plug-in
// calling at those moments sees.
#include <gtest/gtest.h>

#include <string>

#include "platform/dialogs/dialogdriver.h"
#include "platform/host/admhost.h"
#include "platform/host/document.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/preferences.h"
#include "plugins/boxtoolkit/plugin/CrevoSuiteImp.h"
#include "plugins/shared/KelvraFoldSuite.h"
#include "support/fold_box_fixtures.h"
#include "toolkit_fixture.h"

namespace {

int32_t PartnerAnswer(standin::Host& host, const std::string& key)
{
    int32_t value = 12345;
    EXPECT_TRUE(standin::FindIntegerPreference(host, "KvFoldPartner", key, &value)) << key;
    return value;
}

TEST(FoldSuite, EntriesRefuseBeforeStartAndAfterShutdown)
{
    for (int version : {15, 14, 13}) {
        SCOPED_TRACE("host " + std::to_string(version));
        tktest::ToolkitHost t(version);
        ASSERT_TRUE(t.LoadToolkit(version).loaded);
        standin::LoadResult partner = t.host.Load(tktest::PartnerSo(version));
        ASSERT_TRUE(partner.loaded) << partner.error;
        EXPECT_EQ(kCrevoNotStartedError, PartnerAnswer(t.host, "Startup.FoldBoxFile"));
        EXPECT_EQ(kCrevoNotStartedError, PartnerAnswer(t.host, "Startup.CreateBasicBox"));

        t.host.AppStarted();
        auto* table = static_cast<const KelvraFoldSuite*>(t.host.FindSuite("Kelvra Fold Suite", 1));
        ASSERT_NE(nullptr, table);
        // Entry 0 runs the fold command on the placed box design file: its
        // wizard, cancelled here; entry 1 the create command: its dialog,
        // cancelled too.
        const std::string placed = t.plugins.file("carton.box");
        foldboxes::WriteBasicBox(placed);
        standin::DocumentBuilder b(standin::NewDocument(t.host));
        standin::Layer* data = b.AddLayer("Data");
        b.Tag(data->group, "QPF_CG_LayerType", "MorvexCAD");
        b.Tag(data->group, "QPF_CG_MvdSpec", placed);
        standin::DialogManager& dialogs = standin::Dialogs(t.host);
        auto cancel = [](standin::DialogDriver& driver) {
            driver.Click(driver.Find(kADMTextPushButtonType, "Cancel"));
        };
        dialogs.QueueModalScript(cancel);
        EXPECT_EQ(0, table->FoldBoxFile());
        dialogs.QueueModalScript(cancel);
        EXPECT_EQ(0, table->CreateBasicBox());
        ASSERT_EQ(2u, dialogs.ModalLog().size());
        EXPECT_EQ("Fold Plyview 3D Box File", dialogs.ModalLog()[0].title);
        EXPECT_EQ("Create Basic Box", dialogs.ModalLog()[1].title);
        EXPECT_EQ(0u, dialogs.PendingScripts());

        t.host.Quit();
        EXPECT_EQ(kCrevoNotStartedError, PartnerAnswer(t.host, "Shutdown.FoldBoxFile"));
        EXPECT_EQ(kCrevoNotStartedError, PartnerAnswer(t.host, "Shutdown.CreateBasicBox"));
    }
}

}  // namespace
