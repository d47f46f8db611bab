// The partner plug-ins' suites as the toolkit reaches them: found when the
// partner serves them, asked for again at every use and never released,
// and simply missing (false, no message) when the partner is not there.
#include <gtest/gtest.h>

#include <string>

#include "plugins/boxtoolkit/ui/CrevoPartnerSuites.h"
#include "support/product_fixture.h"

namespace {

ASErr PlaceBoxFile(const char*)
{
    return 0;
}

ASErr OpenBoxFile(const char*)
{
    return 0;
}

class PartnerSuites : public fwtest::ProductTest {
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        ASSERT_NE(nullptr, StartProduct());
    }
    int Count(standin::SuiteEvent::Kind kind, const std::string& suite)
    {
        int count = 0;
        for (const standin::SuiteEvent& event : host.SuiteLog())
            count += event.kind == kind && event.suite == suite;
        return count;
    }
};

TEST_F(PartnerSuites, MissingPartnersAreSkippedQuietly)
{
    EXPECT_FALSE(AcquireDurUvivozSuite());
    EXPECT_EQ(nullptr, sKelvraDurUvivozSuite);
    EXPECT_FALSE(Acquire3DSuite());
    EXPECT_EQ(nullptr, sKelvra3DSuite);
    EXPECT_TRUE(standin::User(host).unexpected.empty());
}

TEST_F(PartnerSuites, ImportSuiteInVersionTwoAskedAtEveryUseAndKept)
{
    static const KelvraDurUvivozSuite table = {PlaceBoxFile, OpenBoxFile};
    // Only version 1 served: the toolkit asks for version 2.
    host.AddSuite(kKelvraDurUvivozSuite, 1, &table);
    EXPECT_FALSE(AcquireDurUvivozSuite());
    host.AddSuite(kKelvraDurUvivozSuite, 2, &table);
    for (int use = 1; use <= 3; ++use) {
        EXPECT_TRUE(AcquireDurUvivozSuite());
        EXPECT_EQ(&table, sKelvraDurUvivozSuite);
    }
    EXPECT_EQ(4, Count(standin::SuiteEvent::kAcquire, kKelvraDurUvivozSuite));
    EXPECT_EQ(0, Count(standin::SuiteEvent::kRelease, kKelvraDurUvivozSuite));
}

TEST_F(PartnerSuites, ThreeDSuiteInVersionOne)
{
    static const Kelvra3DSuite table = {nullptr};
    host.AddSuite(kKelvra3DSuite, 1, &table);
    EXPECT_TRUE(Acquire3DSuite());
    EXPECT_EQ(&table, sKelvra3DSuite);
    EXPECT_TRUE(Acquire3DSuite());
    EXPECT_EQ(2, Count(standin::SuiteEvent::kAcquire, kKelvra3DSuite));
    EXPECT_EQ(0, Count(standin::SuiteEvent::kRelease, kKelvra3DSuite));
}

}  // namespace
