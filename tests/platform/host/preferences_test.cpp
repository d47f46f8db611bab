// The preference suite of the stand-in host: the six kinds under a section
// or none, reads that leave the caller's default, and the preferences
// carried to a later host through a file (and a malformed file refused
// without touching what the host holds).
#include <gtest/gtest.h>

#include <string.h>

#include <fstream>
#include <string>

#include "platform/host/host.h"
#include "platform/host/preferences.h"
#include "platform/hostapi/aipreference.h"
#include "support/temp_dir.h"

namespace {

const AIPreferenceSuite* PrefSuiteOf(standin::Host& host)
{
    return static_cast<const AIPreferenceSuite*>(host.FindSuite(kAIPreferenceSuite, 1004));
}

// One value of each kind, with texts and bytes that a line-based file could
// trip over (spaces, line ends, a NUL, non-ASCII).
void PutEveryKind(const AIPreferenceSuite* prefs)
{
    ASSERT_EQ(0, prefs->PutIntegerPreference("Pal", "Code", -2147483647 - 1));
    ASSERT_EQ(0, prefs->PutBooleanPreference("Pal", "Visible", true));
    ASSERT_EQ(0, prefs->PutRealPreference(nullptr, "Guide/Color/red", 0.1));
    ASSERT_EQ(0, prefs->PutStringPreference("Pal", "Dock Group", "Group one\nline two \xC3\xA9"));
    AIPoint point = {-1, 32767};
    ASSERT_EQ(0, prefs->PutPointPreference("Pal", "Location", &point));
    const char block[] = {'a', '\0', ' ', '\n', '\xff'};
    ASSERT_EQ(0, prefs->PutBlockPreference("3d-Q", "ExportSettings", block, sizeof block));
}

void ExpectEveryKind(const AIPreferenceSuite* prefs)
{
    int32_t integer = 0;
    EXPECT_EQ(0, prefs->GetIntegerPreference("Pal", "Code", &integer));
    EXPECT_EQ(-2147483647 - 1, integer);
    ASBoolean flag = false;
    EXPECT_EQ(0, prefs->GetBooleanPreference("Pal", "Visible", &flag));
    EXPECT_TRUE(flag);
    double real = 0;
    // A key without section is the same key with an empty one.
    EXPECT_EQ(0, prefs->GetRealPreference("", "Guide/Color/red", &real));
    EXPECT_EQ(0.1, real);
    char text[64] = "";
    EXPECT_EQ(0, prefs->GetStringPreference("Pal", "Dock Group", text, sizeof text));
    EXPECT_STREQ("Group one\nline two \xC3\xA9", text);
    AIPoint point = {0, 0};
    EXPECT_EQ(0, prefs->GetPointPreference("Pal", "Location", &point));
    EXPECT_EQ(-1, point.h);
    EXPECT_EQ(32767, point.v);
    char block[8] = {};
    size_t size = sizeof block;
    EXPECT_EQ(0, prefs->GetBlockPreference("3d-Q", "ExportSettings", block, &size));
    ASSERT_EQ(5u, size);
    EXPECT_EQ(0, memcmp(block, "a\0 \n\xff", 5));
}

TEST(HostPreferences, EveryKindIsKeptAndReadBackAsStored)
{
    standin::Host host;
    const AIPreferenceSuite* prefs = PrefSuiteOf(host);
    ASSERT_NE(nullptr, prefs);
    PutEveryKind(prefs);
    ExpectEveryKind(prefs);

    // Nothing stored: the caller's default stands.
    int32_t integer = 7;
    EXPECT_EQ(0, prefs->GetIntegerPreference("Pal", "Missing", &integer));
    EXPECT_EQ(7, integer);
    AIPoint point = {-99, -99};
    EXPECT_EQ(0, prefs->GetPointPreference("Other", "Location", &point));
    EXPECT_EQ(-99, point.h);
    // Another kind under the key is not read as this one.
    ASBoolean flag = false;
    EXPECT_EQ(kAIPreferenceKindError, prefs->GetBooleanPreference("Pal", "Code", &flag));
    EXPECT_FALSE(flag);
    // A text cut to the buffer never ends inside a character.
    char small[21];
    EXPECT_EQ(0, prefs->GetStringPreference("Pal", "Dock Group", small, sizeof small));
    EXPECT_STREQ("Group one\nline two ", small);
    // A block buffer too small gets nothing but the size it needs.
    char tiny[2] = {'x', 'x'};
    size_t size = sizeof tiny;
    EXPECT_EQ(kAIPreferenceSizeError, prefs->GetBlockPreference("3d-Q", "ExportSettings", tiny, &size));
    EXPECT_EQ(5u, size);
    EXPECT_EQ('x', tiny[0]);
}

TEST(HostPreferences, ALaterHostReadsThePreferencesFileOfAnEarlierOne)
{
    testsupport::TempDir dir;
    const std::string file = dir.file("prefs");
    {
        standin::Host first;
        PutEveryKind(PrefSuiteOf(first));
        std::string error;
        ASSERT_TRUE(standin::SavePreferences(first, file, &error)) << error;
    }
    standin::Host second;
    std::string error;
    ASSERT_TRUE(standin::LoadPreferences(second, file, &error)) << error;
    ExpectEveryKind(PrefSuiteOf(second));
}

TEST(HostPreferences, AFileThatCannotBeReadLeavesThePreferencesAsTheyWere)
{
    testsupport::TempDir dir;
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"no head", "I 50616c 436f6465 1\n"},
        {"other head", "kv-preferences 2\n"},
        {"unknown kind", "kv-preferences 1\nX 50616c 436f6465 1\n"},
        {"odd hex", "kv-preferences 1\nI 50616 436f6465 1\n"},
        {"not hex", "kv-preferences 1\nS 50616c 436f6465 zz\n"},
        {"integer too large", "kv-preferences 1\nI 50616c 436f6465 2147483648\n"},
        {"boolean 2", "kv-preferences 1\nB 50616c 436f6465 2\n"},
        {"point with one number", "kv-preferences 1\nP 50616c 436f6465 4\n"},
        {"extra field", "kv-preferences 1\nI 50616c 436f6465 1 2\n"},
        {"key missing", "kv-preferences 1\nI 50616c\n"},
    };
    standin::Host host;
    const AIPreferenceSuite* prefs = PrefSuiteOf(host);
    ASSERT_EQ(0, prefs->PutIntegerPreference("Pal", "Kept", 5));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file("bad");
        std::ofstream(file, std::ios::binary) << c.text;
        std::string error;
        EXPECT_FALSE(standin::LoadPreferences(host, file, &error));
        EXPECT_FALSE(error.empty());
        int32_t kept = 0;
        EXPECT_TRUE(standin::FindIntegerPreference(host, "Pal", "Kept", &kept));
        EXPECT_EQ(5, kept);
    }
    std::string error;
    EXPECT_FALSE(standin::LoadPreferences(host, dir.file("missing"), &error));
    EXPECT_NE(std::string::npos, error.find("missing"));
}

}  // namespace
