// The tool-installation preference: only 0, 1 and 2 are kept; any other
// stored value is rewritten as 0, and a preference that cannot be read is
// left alone.
#include <gtest/gtest.h>

#include "platform/host/preferences.h"
#include "plugins/boxtoolkit/ui/ToolInstallationPreference.h"
#include "support/product_fixture.h"

namespace {

class ToolPreference : public fwtest::ProductTest {
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        suites.push_back(kAIPreferenceSuite);
        ASSERT_NE(nullptr, StartProduct());
    }
};

TEST_F(ToolPreference, ReadAndKeptToItsValues)
{
    constexpr int kMissing = 1000;
    struct Case {
        int stored;  // kMissing: nothing stored
        bool readError;
        int32_t expected;
        int storedAfter;  // kMissing: still nothing
        int writes;
    };
    // Nothing is stored before the first case; each later one stores its value.
    const Case cases[] = {
        {kMissing, false, 0, kMissing, 0},
        {0, false, 0, 0, 0},
        {1, false, 1, 1, 0},
        {2, false, 2, 2, 0},
        {5, false, 0, 0, 1},
        {-1, false, 0, 0, 1},
        {5, true, 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stored " << c.stored << (c.readError ? ", read error" : ""));
        int writesBefore = standin::PreferenceWrites(host);
        if (c.stored != kMissing)
            standin::SetIntegerPreference(host, "JQPACK", "ToolInstallation Preference", c.stored);
        if (c.readError)
            host.FailCall("GetIntegerPreference", kvFourCC("PRF!"), 1);
        EXPECT_EQ(c.expected, ReadToolInstallationPreference());
        int32_t after = kMissing;
        standin::FindIntegerPreference(host, "JQPACK", "ToolInstallation Preference", &after);
        EXPECT_EQ(c.storedAfter, after);
        EXPECT_EQ(c.writes, standin::PreferenceWrites(host) - writesBefore);
    }
}

}  // namespace
