// The import plug-in's builds loaded from a plug-ins folder by the host of
// their generation: what start-up leaves in the host (the box file format,
// the four notifiers, both versions of the exported suite, the menu
// groups), and a start without resources, which must leave nothing behind
// that a partner could call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mvd_plugin_fixture.h"
#include "plugins/shared/HostSuites.h"
#include "support/suite_use.h"

namespace {

using mvdtest::MvdOptions;
using mvdtest::MvdWorld;

class MvdStartupTest : public ::testing::TestWithParam<int> {};

TEST_P(MvdStartupTest, StartUpRegistersTheFormatTheNotifiersAndBothSuiteVersions)
{
    MvdWorld world(MvdOptions{GetParam(), GetParam(), true});
    ASSERT_TRUE(world.Start());

    std::vector<standin::FileFormatInfo> formats = standin::FileFormats(world.host);
    ASSERT_EQ(1u, formats.size());
    EXPECT_EQ("MorvexCADImport", formats[0].plugin);
    EXPECT_EQ("JQ.ZARVO", formats[0].name);
    EXPECT_EQ("Plyview 3D box", formats[0].title);
    EXPECT_EQ(10, formats[0].titleOrder);
    EXPECT_EQ("box", formats[0].extension);
    EXPECT_EQ(0u, formats[0].macFileType);
    EXPECT_EQ(265, formats[0].options);
    EXPECT_EQ(0, formats[0].extendedOptions);

    struct Expected {
        const char* name;
        const char* type;
    };
    const Expected notifiers[] = {
        {"ZARVO_ARTNOTIFIER", "AI Art Selection Changed Notifier"},
        {"ZARVO_FILEOPENEDNOTIFIER", "AI File Format Document Opened Notifier"},
        {"ZARVO_DOCVIEWCHANGEDNOTIFIER", "AI Document View Changed Notifier"},
        {"ZARVO_LAYEROPTIONSNOTIFIER", "AI Layer Options Notifier"},
    };
    std::vector<standin::NotifierInfo> own;
    for (const standin::NotifierInfo& info : world.host.Notifiers())
        if (info.plugin == "MorvexCADImport" && info.name.rfind("ZARVO_", 0) == 0)
            own.push_back(info);
    ASSERT_EQ(4u, own.size());
    for (size_t i = 0; i < own.size(); ++i) {
        EXPECT_EQ(notifiers[i].name, own[i].name);
        EXPECT_EQ(notifiers[i].type, own[i].type);
    }

    // One table serves both versions.
    const KelvraDurUvivozSuite* version1 = world.Suite(kKelvraDurUvivozSuiteVersion1);
    const KelvraDurUvivozSuite* version2 = world.Suite(kKelvraDurUvivozSuiteVersion2);
    ASSERT_NE(nullptr, version1);
    EXPECT_EQ(version1, version2);
    EXPECT_NE(nullptr, version2->PlaceBoxFile);
    EXPECT_NE(nullptr, version2->OpenBoxFile);
    int exported = 0;
    for (const standin::ExportedSuite& suite : standin::ExportedSuites(world.host))
        if (suite.plugin == "MorvexCADImport" && suite.name == kKelvraDurUvivozSuite) {
            ++exported;
            EXPECT_EQ(suite.apiVersion, suite.internalVersion);
        }
    EXPECT_EQ(2, exported);

    // The family's groups, shared with the other plug-ins.
    EXPECT_NE(std::string::npos, world.host.MenuTree().find("Kelvra Plyview 3D RV"));
    EXPECT_NE(std::string::npos, world.host.MenuTree().find("Actions"));

    // Started and shut down, it has used no suite beyond its sets and asked
    // for each once, but for its named repeat.
    world.Quit();
    EXPECT_EQ(std::vector<std::string>{},
              testsupport::SuiteUseProblems(world.host.SuiteLog(), "MorvexCADImport", kImportSuiteSets));
}

INSTANTIATE_TEST_SUITE_P(EachGeneration, MvdStartupTest, ::testing::Values(15, 14, 13));

TEST(MvdStartup, WithoutResourcesTheObjectGoesAndNoSuiteIsLeft)
{
    // Three rounds in one process: each load maps the shared object afresh
    // and its quit must leave nothing for the next (checked under ASan).
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        MvdWorld world(MvdOptions{15, 15, false});
        standin::LoadResult loaded = world.Load();
        EXPECT_FALSE(loaded.loaded);
        EXPECT_NE(0, loaded.result);
        EXPECT_EQ(nullptr, world.Suite(kKelvraDurUvivozSuiteVersion1));
        EXPECT_EQ(nullptr, world.Suite(kKelvraDurUvivozSuiteVersion2));
        EXPECT_TRUE(standin::FileFormats(world.host).empty());
    }
}

TEST(MvdStartup, ThreeLoadAndQuitCyclesLeaveTheHostClean)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        MvdWorld world;
        ASSERT_TRUE(world.Start());
        ASSERT_NE(nullptr, world.Suite());
        std::vector<ASErr> answers = world.Quit();
        ASSERT_EQ(1u, answers.size());
        EXPECT_EQ(0, answers[0]);
        EXPECT_EQ(0u, standin::LiveFilePaths(world.host));
        EXPECT_EQ(0u, standin::LiveUnicodeStrings(world.host));
    }
}

}  // namespace
