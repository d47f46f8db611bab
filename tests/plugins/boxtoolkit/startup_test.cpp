// The box toolkit's builds in their hosts: the suites it acquires, the fold
// suite it exports, refusals at start-up, its resources, its menus and
// notifiers once the host has started, and standin-host on its folder.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/plugin/QXW_PluginEntry.h"
#include "platform/host/blocks.h"
#include "plugins/shared/HostSuites.h"
#include "plugins/shared/KelvraFoldSuite.h"
#include "support/suite_use.h"
#include "toolkit_fixture.h"

namespace {

using tktest::kToolkitName;
using tktest::ToolkitHost;

TEST(ToolkitStartup, AcquiresItsSuitesOnceAndExportsTheFoldSuite)
{
    for (int version : {15, 14, 13}) {
        SCOPED_TRACE("host " + std::to_string(version));
        ToolkitHost t(version);
        standin::LoadResult loaded = t.LoadToolkit(version);
        ASSERT_TRUE(loaded.loaded) << loaded.error;
        EXPECT_EQ(0, loaded.result);

        std::vector<standin::ExportedSuite> exported = standin::ExportedSuites(t.host);
        ASSERT_EQ(1u, exported.size());
        EXPECT_EQ(kToolkitName, exported[0].plugin);
        EXPECT_EQ("Kelvra Fold Suite", exported[0].name);
        EXPECT_EQ(1, exported[0].apiVersion);
        EXPECT_EQ(1, exported[0].internalVersion);
        standin::BlockInfo block{};
        // The exported pointer must be known to the host as a block of exactly the table's size;
        // the lookup by name and version below must then give that same pointer, so a caller gets
        // the exported table and not a copy.
        ASSERT_TRUE(standin::FindBlock(t.host, exported[0].procs, &block));
        EXPECT_EQ("KelvraFoldSuite", block.name);
        EXPECT_EQ(sizeof(KelvraFoldSuite), block.size);
        auto* table = static_cast<const KelvraFoldSuite*>(t.host.FindSuite("Kelvra Fold Suite", 1));
        ASSERT_EQ(exported[0].procs, table);
        EXPECT_NE(nullptr, table->FoldBoxFile);
        EXPECT_NE(nullptr, table->CreateBasicBox);
        // Started and shut down, the toolkit has used no suite beyond its
        // sets, and asked for each once.
        t.host.AppStarted();
        t.host.Quit();
        // Each problem is one sentence in the returned list. Comparing with an empty list, rather
        // than testing for emptiness, makes a failure print those sentences.
        EXPECT_EQ(std::vector<std::string>{},
                  testsupport::SuiteUseProblems(t.host.SuiteLog(), kToolkitName, kToolkitSuiteSets));
    }
}

// The suite-use check itself, on records made up for it: a suite used
// without being asked for, at start-up or later, and one asked for twice
// are reported; the framework's own second acquisitions and the import's
// named repeat are not.
TEST(ToolkitStartup, SuiteUseCheckReportsUnaskedAndDoubleAsks)
{
    using standin::SuiteEvent;
    // A successful acquisition by plug-in "P": the 0 is the error field, which the refused record
    // further down fills with kSPSuiteNotFoundError.
    auto acquire = [](const char* suite, const char* selector) {
        return SuiteEvent{SuiteEvent::kAcquire, "P", suite, 1, 0, selector};
    };
    std::vector<SuiteEvent> log;
    for (const HostSuiteSet& set : kToolkitSuiteSets)
        for (size_t i = 0; i < set.count; ++i)
            log.push_back(acquire(set.suites[i], kSPStartupSelector));
    // These come on top of the sets, so a suite found in both lists is in the log twice and that
    // is its correct count. ADM Item Suite is such a suite, which is why the table below expects
    // "3 times, not 2" for it but "2 times, not 1" for AI Undo Suite.
    for (const char* suite : kFrameworkOwnSuites)
        log.push_back(acquire(suite, kSPStartupSelector));
    // Another plug-in's use and a refused acquisition are not the toolkit's.
    log.push_back({SuiteEvent::kAcquire, "Other", "AI Font Suite", 1, 0, kSPStartupSelector});
    log.push_back({SuiteEvent::kAcquire, "P", "AI Font Suite", 1, kSPSuiteNotFoundError, "Notify"});
    EXPECT_EQ(std::vector<std::string>{}, testsupport::SuiteUseProblems(log, "P", kToolkitSuiteSets));

    const struct {
        const char* suite;
        const char* selector;
        const char* problem;
    } cases[] = {
        {"AI Font Suite", "Notify", "uses AI Font Suite without asking for it at start-up (in Notify)"},
        {"AI Font Suite", kSPStartupSelector,
         "uses AI Font Suite without asking for it at start-up (in Startup)"},
        {"AI Undo Suite", kSPStartupSelector, "acquires AI Undo Suite 2 times at start-up, not 1"},
        {"ADM Item Suite", kSPStartupSelector, "acquires ADM Item Suite 3 times at start-up, not 2"},
    };
    // Each case adds one record to a copy of the clean log, so exactly one sentence may come back.
    // AI Font Suite belongs to no set and is reported under either selector, although the same
    // suite passed above when another plug-in used it or the host refused it.
    for (const auto& c : cases) {
        std::vector<SuiteEvent> more = log;
        more.push_back(acquire(c.suite, c.selector));
        EXPECT_EQ(std::vector<std::string>{c.problem},
                  testsupport::SuiteUseProblems(more, "P", kToolkitSuiteSets))
            << c.suite;
    }
    // A later acquisition of an asked suite is fine.
    std::vector<SuiteEvent> later = log;
    // Differs from the AI Undo Suite case in the table only in its selector: repeats are counted
    // at start-up alone.
    later.push_back(acquire("AI Undo Suite", "Notify"));
    EXPECT_EQ(std::vector<std::string>{}, testsupport::SuiteUseProblems(later, "P", kToolkitSuiteSets));
    // A suite of the sets never acquired at start-up is told too.
    std::vector<SuiteEvent> missing(log.begin() + 1, log.end());
    // This relies on the common suites being the first set of kToolkitSuiteSets, because the
    // record dropped from the front of the log is then kCommonSuites[0]. If the sets are put in
    // another order, the expected name has to change too.
    EXPECT_EQ(std::vector<std::string>{std::string("asks for ") + kCommonSuites[0] +
                                       " but never acquires it at start-up"},
              testsupport::SuiteUseProblems(missing, "P", kToolkitSuiteSets));

    // The import asks for the dialog group suite twice, by name, and the
    // framework acquires it once; a set that names a suite a second time is
    // told.
    std::vector<SuiteEvent> import;
    // The set to leave out is recognised by the address of its array, not by its contents, so the
    // set must point at kImportRepeatedSuites itself. The remaining sets give the log one
    // acquisition for each entry.
    for (const HostSuiteSet& set : kImportSuiteSets)
        for (size_t i = 0; i < set.count; ++i)
            if (set.suites != kImportRepeatedSuites)
                import.push_back(acquire(set.suites[i], kSPStartupSelector));
    EXPECT_EQ(std::vector<std::string>{}, testsupport::SuiteUseProblems(import, "P", kImportSuiteSets));
    // The log made for these sets acquires AI Undo Suite just once, so the complaint comes from
    // the sets naming it twice and not from the number of acquisitions.
    const HostSuiteSet twice[] = {MakeHostSuiteSet("common", kCommonSuites),
                                  MakeHostSuiteSet("undo", kUndoSuite),
                                  MakeHostSuiteSet("undo again", kUndoSuite)};
    std::vector<SuiteEvent> undo;
    for (const char* suite : kCommonSuites)
        undo.push_back(acquire(suite, kSPStartupSelector));
    undo.push_back(acquire("AI Undo Suite", kSPStartupSelector));
    EXPECT_EQ(std::vector<std::string>{"asks for AI Undo Suite twice"},
              testsupport::SuiteUseProblems(undo, "P", twice));
}

TEST(ToolkitStartup, ARefusedSuiteStopsTheStartUp)
{
    // An arbitrary error value; the load must hand it back unchanged, not replace it with a
    // general failure.
    constexpr ASErr kRefused = kvFourCC("NoUn");
    for (int version : {15, 14, 13}) {
        SCOPED_TRACE("host " + std::to_string(version));
        ToolkitHost t(version);
        // Has to be set before the load, since the build acquires its suites during start-up.
        t.host.FailAcquire("AI Undo Suite", kRefused);
        standin::LoadResult loaded = t.LoadToolkit(version);
        EXPECT_EQ(kRefused, loaded.result);
        EXPECT_FALSE(loaded.loaded);
        // Sent although the load failed: a notifier or menu left behind by the stopped start-up
        // would show up now. The checks that follow want no notifier, export, live block or menu
        // item to remain.
        t.host.AppStarted();
        EXPECT_TRUE(t.host.Notifiers().empty());
        EXPECT_TRUE(standin::ExportedSuites(t.host).empty());
        EXPECT_TRUE(standin::LiveBlocks(t.host).empty());
        // The leading spaces matter: items are always indented below a group in the tree's text,
        // so this matches any item line but no group line.
        EXPECT_EQ(std::string::npos, t.host.MenuTree().find("  item "));
        EXPECT_EQ(nullptr, t.host.FindSuite("Kelvra Fold Suite", 1));
    }
}

TEST(ToolkitStartup, ABuildRefusesAnotherHostGeneration)
{
    // Build first, host second. The pairs cover a build newer than its host (15 in 14) as well as
    // an older one (14 in 15), so a check for a minimum version alone would not pass.
    const std::pair<int, int> cases[] = {{15, 14}, {14, 15}, {13, 14}, {15, 13}};
    for (auto [build, hostVersion] : cases) {
        SCOPED_TRACE("build " + std::to_string(build) + " in host " + std::to_string(hostVersion));
        ToolkitHost t(hostVersion);
        standin::LoadResult loaded = t.LoadToolkit(build);
        EXPECT_EQ(kQXW_WrongHostVersion, loaded.result);
        EXPECT_FALSE(loaded.loaded);
        EXPECT_TRUE(standin::ExportedSuites(t.host).empty());
    }
}

// The texts of the menu tree's items, in tree order.
std::vector<std::string> ItemTexts(const std::string& tree)
{
    std::vector<std::string> texts;
    // The searched text is 7 characters long with its opening quote, so at + 7 is the first
    // character of the item's text: text "Actions" yields Actions. Group lines carry no text field
    // and are passed over, and a tree without items gives an empty list.
    for (size_t at = tree.find(" text \""); at != std::string::npos; at = tree.find(" text \"", at + 1)) {
        size_t start = at + 7;
        texts.push_back(tree.substr(start, tree.find('"', start) - start));
    }
    return texts;
}

TEST(ToolkitStartup, ReadsItsStringTableFromTheViewersResources)
{
    ToolkitHost t(15);
    // Written before the load, so that it is in place whenever the build reads it. In the file the
    // key has a backslash before each dot, while the translation has plain dots.
    tktest::WriteToolkitCatalogue(t.plugins.path(),
                                  "\"Create Basic Box\\.\\.\\.\": \"Neue Grundschachtel...\"\n");
    ASSERT_TRUE(t.LoadToolkit(15).loaded);
    t.host.AppStarted();
    std::vector<std::string> texts = ItemTexts(t.host.MenuTree());
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "Neue Grundschachtel..."));
    t.host.Quit();
}

TEST(ToolkitStartup, LoadsWithoutAResourcesFolder)
{
    // The plug-ins folder holds no "Vantrelis" folder at all.
    for (int version : {15, 14, 13}) {
        SCOPED_TRACE("host " + std::to_string(version));
        ToolkitHost t(version);
        standin::LoadResult loaded = t.LoadToolkit(version);
        ASSERT_TRUE(loaded.loaded);
        EXPECT_EQ(0, loaded.result);
        EXPECT_EQ(1u, standin::ExportedSuites(t.host).size());
        t.host.AppStarted();
        std::vector<std::string> texts = ItemTexts(t.host.MenuTree());
        // With no table to read, the item that was translated in the test above shows its English
        // text.
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "Create Basic Box..."));
        t.host.Quit();
    }
}

// Compared character for character, so order, indentation and shortcuts all count. The name under
// "Help Menu" ends in a space, which keeps it distinct from the palette entry of the same wording.
const char kStartedTree[] =
    "group \"Tool Palettes\"\n"
    "  item \"Kelvra Plyview 3D RV\" text \"Kelvra Plyview 3D RV\" owner ZentrioToolkitForBoxes\n"
    "    group \"Kelvra Plyview 3D RV\"\n"
    "      item \"Actions\" text \"Actions\" owner ZentrioToolkitForBoxes\n"
    "        group \"Actions\"\n"
    "          item \"Fold Plyview 3D Box File...\" text \"Fold Plyview 3D Box File...\" owner "
    "ZentrioToolkitForBoxes key \"Option 9\"\n"
    "          item \"Create Basic Box...\" text \"Create Basic Box...\" owner ZentrioToolkitForBoxes key "
    "\"Shift Option Control Z\"\n"
    "      item \"Show Plyview 3D Make\" text \"Show Plyview 3D Make\" owner ZentrioToolkitForBoxes key "
    "\"Option 1\"\n"
    "group \"Help Menu\"\n"
    "  item \"Kelvra Plyview 3D RV \" text \"Kelvra Plyview 3D RV \" owner ZentrioToolkitForBoxes\n"
    "    group \"Kelvra Plyview 3D RV \"\n"
    "      item \"User Guide\" text \"User Guide\" owner ZentrioToolkitForBoxes\n"
    "group \"VantrelisWindowsMenuGroup\"\n"
    "group \"VantrelisPreferencesMenuGroup\"\n"
    "group \"VantrelisPluginHelpMenuGroup\"\n"
    "group \"VantrelisHelpMenuGroup\"\n"
    "group \"VantrelisServerPreferences\"\n";

TEST(ToolkitStarted, MenusHelpItemAndNotifiers)
{
    for (int version : {15, 14, 13}) {
        SCOPED_TRACE("host " + std::to_string(version));
        ToolkitHost t(version);
        ASSERT_TRUE(t.LoadToolkit(version).loaded);
        EXPECT_EQ(std::string::npos, t.host.MenuTree().find("  item ")) << "no menu before the host started";
        t.host.AppStarted();
        EXPECT_EQ(kStartedTree, t.host.MenuTree());

        std::vector<std::string> own;
        // Leaves out other plug-ins' notifiers and those with "Plugin" in their name. The rest
        // must match in number and in order.
        for (const standin::NotifierInfo& n : t.host.Notifiers())
            if (n.plugin == kToolkitName && n.name.find("Plugin") == std::string::npos)
                own.push_back(n.name + " on " + n.type);
        EXPECT_EQ((std::vector<std::string>{"DocumentChanged on AI Document Changed Notifier",
                                            "DocumentClosed on AI Document Closed Notifier",
                                            "SelectionChanged on AI Art Selection Changed Notifier"}),
                  own);
        // A second notification makes nothing twice.
        t.host.AppStarted();
        EXPECT_EQ(kStartedTree, t.host.MenuTree());
        t.host.Quit();
    }
}

TEST(ToolkitStarted, JoinsGroupsAnotherFamilyMemberMade)
{
    for (int version : {15, 14, 13}) {
        SCOPED_TRACE("host " + std::to_string(version));
        ToolkitHost t(version);
        // Loaded first, so that the shared groups already exist when the toolkit builds its menus.
        // Had the toolkit made its own instead of joining them, the counts below would be 2.
        ASSERT_TRUE(t.host.Load(tktest::MenuPluginSo(version)).loaded);
        ASSERT_TRUE(t.LoadToolkit(version).loaded);
        t.host.AppStarted();
        std::string tree = t.host.MenuTree();
        std::vector<std::string> texts = ItemTexts(tree);
        EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "User Guide")) << tree;
        // The help entry does not add to this count, because its text ends in a space and the
        // comparison is exact.
        EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "Kelvra Plyview 3D RV")) << tree;
        EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "Actions")) << tree;
        // The toolkit's items follow the other member's in its "Actions".
        auto at = [&](const char* text) {
            // Gives the position in tree order. A text that is not found gets the position after
            // the last one, so it can never be the smaller side of a comparison below.
            return std::find(texts.begin(), texts.end(), text) - texts.begin();
        };
        EXPECT_LT(at("KvMenuA Command"), at("Fold Plyview 3D Box File..."));
        EXPECT_LT(at("Fold Plyview 3D Box File..."), at("Create Basic Box..."));
        EXPECT_LT(at("Create Basic Box..."), at("Show Plyview 3D Make"));
        t.host.Quit();
    }
}

TEST(ToolkitStarted, StandinHostOnItsFolder)
{
    for (int version : {15, 14, 13}) {
        SCOPED_TRACE("host " + std::to_string(version));
        // A plug-ins folder of the toolkit alone: the build's folder also
        // holds the 3D viewer of the generation.
        testsupport::TempDir plugins;
        std::string vantrelis = plugins.file("Vantrelis");
        ASSERT_EQ(0, mkdir(vantrelis.c_str(), 0700));
        std::string bundle = std::string(KV_TOOLKIT_PLUGINS_DIR) + "/" + std::to_string(version) +
                             "/Vantrelis/ZentrioToolkitForBoxes.plugin";
        std::string link = vantrelis + "/ZentrioToolkitForBoxes.plugin";
        // A link to the bundle is enough: the program sees a folder with only this plug-in in it,
        // and nothing has to be copied.
        ASSERT_EQ(0, symlink(bundle.c_str(), link.c_str()));
        std::string folder = plugins.path();
        // The single quotes keep paths with spaces whole in the shell, and 2>&1 adds the error
        // output to the text that a failed check prints.
        std::string command = std::string("'") + KV_STANDIN_HOST + "' --host-version " +
                              std::to_string(version) + " '" + folder + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(nullptr, pipe);
        std::string output;
        char buffer[512];
        size_t n;
        // Reads to the end of the output before pclose, so the program cannot be left blocked on a
        // full pipe while the test waits for it to exit.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        int status = pclose(pipe);
        // pclose returns a wait status, not an exit code; WEXITSTATUS means something only after a
        // normal exit, so a crash has to stop the test here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status)) << output;
        EXPECT_NE(std::string::npos, output.find("load ZentrioToolkitForBoxes: 0\n")) << output;
        // The three lines are searched for as one string, so they must follow each other directly
        // and in this order.
        EXPECT_NE(std::string::npos,
                  output.find("notifier ZentrioToolkitForBoxes: \"DocumentChanged\" on \"AI Document Changed "
                              "Notifier\"\n"
                              "notifier ZentrioToolkitForBoxes: \"DocumentClosed\" on \"AI Document Closed "
                              "Notifier\"\n"
                              "notifier ZentrioToolkitForBoxes: \"SelectionChanged\" on \"AI Art Selection "
                              "Changed Notifier\"\n"))
            << output;
        // The items appear only once the host has started, so finding the whole tree also shows
        // that the program sends that notification before it prints the menus.
        EXPECT_NE(std::string::npos, output.find(kStartedTree)) << output;
    }
}

}  // namespace
