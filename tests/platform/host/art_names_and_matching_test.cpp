// The stand-in's art names (with the host's default names for art nobody
// named), matching art sets of a whole document, and the per-call
// counters benchmarks and tests read.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/documentbuilder.h"
#include "platform/hostapi/aiart.h"
#include "platform/hostapi/aiartset.h"
#include "platform/hostapi/aitag.h"
#include "platform/hostapi/aiunicodestring.h"
#include "support/host_suites.h"

namespace {

using namespace standin;

TEST(ArtNames, UnnamedArtReadsItsTypesDefaultName)
{
    Host host;
    Document& doc = NewDocument(host);
    DocumentBuilder b(doc);
    Art* group = b.Group(b.AddLayer("L")->group, "");
    Art* named = b.Path(group, "Étiquette");
    auto* arts = testsupport::HostSuite<AIArtSuite>(host, kAIArtSuite, 1015);
    auto* strings = testsupport::HostSuite<AIUnicodeStringSuite>(host, kAIUnicodeStringSuite, 1006);
    AIUnicodeStringRef text = nullptr;
    ASSERT_EQ(0, strings->NewFromUTF8("", &text));
    auto read = [&](Art* art, ASBoolean* isDefault) {
        EXPECT_EQ(0, arts->GetArtName(HandleOf(art), text, isDefault));
        char buffer[64];
        size_t length = 0;
        EXPECT_EQ(0, strings->GetUTF8(text, buffer, sizeof buffer, &length));
        return std::string(buffer);
    };
    ASBoolean isDefault = false;
    EXPECT_EQ("<Group>", read(group, &isDefault));
    EXPECT_TRUE(isDefault);
    EXPECT_EQ("Étiquette", read(named, &isDefault));
    EXPECT_FALSE(isDefault);

    AIUnicodeStringRef given = nullptr;
    ASSERT_EQ(0, strings->NewFromUTF8("Ring", &given));
    ASSERT_EQ(0, arts->SetArtName(HandleOf(group), given));
    EXPECT_EQ("Ring", read(group, &isDefault));
    EXPECT_FALSE(isDefault);
    ASSERT_EQ(0, strings->NewFromUTF8("", &given));
    ASSERT_EQ(0, arts->SetArtName(HandleOf(group), given));
    EXPECT_EQ("<Group>", read(group, nullptr));
    EXPECT_EQ(kSPUnknownHandleError, arts->GetArtName(nullptr, text, &isDefault));
}

TEST(ArtNames, MatchingSetsHoldEveryFittingArtOnceInDocumentOrder)
{
    Host host;
    Document& doc = NewDocument(host);
    DocumentBuilder b(doc);
    Layer* first = b.AddLayer("First");
    Layer* sub = b.AddLayer("Sub", kLayerDefaultFlags, first);
    b.Path(first->group, "A");
    b.Path(sub->group, "B", kAIArtLocked);
    Art* g = b.Group(b.AddLayer("Second")->group, "G");
    b.Path(g, "C", kAIArtLocked);
    b.CompoundPath(g, "D");
    auto* sets = testsupport::HostSuite<AIArtSetSuite>(host, kAIArtSetSuite, 1006);
    AIArtSet set = nullptr;
    ASSERT_EQ(0, sets->NewArtSet(&set));
    auto names = [&] {
        size_t count = 0;
        EXPECT_EQ(0, sets->CountArtSet(set, &count));
        std::string found;
        for (size_t i = 0; i < count; ++i) {
            AIArtHandle art = nullptr;
            EXPECT_EQ(0, sets->IndexArtSet(set, i, &art));
            found += doc.ArtOf(art)->name;
        }
        return found;
    };
    const AIArtSpec any = {kAIAnyArt, 0, 0};
    ASSERT_EQ(0, sets->MatchingArtSet(&any, 1, set));
    EXPECT_EQ("BAGCD", names());  // layers' own groups left out
    const AIArtSpec lockedPaths[] = {{kAIPathArt, kAIArtLocked, kAIArtLocked}, {kAIGroupArt, 0, 0}};
    ASSERT_EQ(0, sets->MatchingArtSet(lockedPaths, 2, set));
    EXPECT_EQ("BGC", names());
    EXPECT_EQ(kSPBadParameterError, sets->MatchingArtSet(&any, 0, set));
    ASSERT_EQ(0, sets->DisposeArtSet(&set));
}

TEST(ArtNames, CountedCallsAreCountedFromTheirStart)
{
    Host host;
    Document& doc = NewDocument(host);
    Art* art = DocumentBuilder(doc).Path(DocumentBuilder(doc).AddLayer("L")->group, "P");
    auto* tags = testsupport::HostSuite<AITagSuite>(host, kAITagSuite, 1002);
    const char* value = nullptr;
    tags->GetTag(HandleOf(art), "k", "string", &value);
    EXPECT_EQ(0, host.CallCount("GetTag"));  // not counted yet
    host.CountCalls("GetTag");
    tags->GetTag(HandleOf(art), "k", "string", &value);
    tags->GetTag(HandleOf(art), "k", "string", &value);
    tags->SetTag(HandleOf(art), "k", "string", "v");
    EXPECT_EQ(2, host.CallCount("GetTag"));
    EXPECT_EQ(0, host.CallCount("SetTag"));
    host.CountCalls("GetTag");
    EXPECT_EQ(0, host.CallCount("GetTag"));
}

}  // namespace
