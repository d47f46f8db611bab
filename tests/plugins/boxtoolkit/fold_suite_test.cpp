// The exported fold suite's entries: they run the menus' commands while the
// menus exist and refuse before the host has started and after the toolkit
// shut down, as a partner plug-in calling at those moments sees.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/preferences.h"
#include "plugins/boxtoolkit/CrevoSuiteImp.h"
#include "plugins/shared/KelvraFoldSuite.h"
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
        // The commands themselves come with their own work; the base command
        // answers 0 once its menu is there.
        EXPECT_EQ(0, table->FoldBoxFile());
        EXPECT_EQ(0, table->CreateBasicBox());

        t.host.Quit();
        EXPECT_EQ(kCrevoNotStartedError, PartnerAnswer(t.host, "Shutdown.FoldBoxFile"));
        EXPECT_EQ(kCrevoNotStartedError, PartnerAnswer(t.host, "Shutdown.CreateBasicBox"));
    }
}

}  // namespace
