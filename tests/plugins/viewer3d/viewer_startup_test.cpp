// The viewer's builds in their hosts: what standin-host lists once each
// build has started in its own host generation, the refusal of another
// generation, and a refused suite stopping the start-up with nothing left
// behind (the sanitizer build's leak check sees the unloaded object's
// memory).
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/host/blocks.h"
#include "plugins/shared/HostSuites.h"
#include "support/suite_use.h"
#include "viewer_fixture.h"

namespace {

std::string RunStandinHostOn(int version)
{
    std::string folder = std::string(KV_VIEWER_PLUGINS_DIR) + "/" + std::to_string(version);
    std::string command = std::string("'") + KV_STANDIN_HOST + "' --host-version " + std::to_string(version) +
                          " '" + folder + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    std::string output;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        output += "\n(exit status " + std::to_string(status) + ")";
    return output;
}

// The lines standin-host prints for the viewer's objects, in its order. The
// folder holds the other plug-ins built for the generation too; their lines
// come between these.
const char* const kViewerLines[] = {
    "load KelvraPlyview3D: 0",
    "notifier KelvraPlyview3D: \"QX3D_DOCNOTIFIER\" on \"AI Document Changed Notifier\"",
    "notifier KelvraPlyview3D: \"QX_MVDTAGSADDEDNOTIFIER\" on \"Kelvra Box Tags Added\"",
    "notifier KelvraPlyview3D: \"QX3D_AIArtSelectionChangedNotifier\" on \"AI Art Selection Changed "
    "Notifier\"",
    "notifier KelvraPlyview3D: \"QX3D_AILayerDeletionNotifier\" on \"AI Layer Deletion Notifier\"",
    "timer KelvraPlyview3D: \"QX3DRotateAndResaveTimer\" period 10 inactive",
    "timer KelvraPlyview3D: \"QXUpdateTextureTimer\" period 0 inactive",
    "tool KelvraPlyview3D: \"Create 3D Guide\" title \"Create 3D Guide\"",
    "annotator KelvraPlyview3D: \"3DMvd DrawPanelAnnotator\" active",
    "annotator KelvraPlyview3D: \"3DMvd DrawGuideAnnotator\" active",
    "group \"Tool Palettes\"",
    "  item \"Kelvra Plyview 3D RV\" text \"Kelvra Plyview 3D RV\" owner KelvraPlyview3D",
    "    group \"Kelvra Plyview 3D RV\"",
    "      item \"Actions\" text \"Actions\" owner KelvraPlyview3D",
    "        group \"Actions\"",
    "          item \"Refresh Plyview 3D View\" text \"Refresh Plyview 3D View\" owner KelvraPlyview3D key "
    "\"Option 6\"",
    "          item \"Distribute Selection\" text \"Distribute Selection\" owner KelvraPlyview3D key "
    "\"Option ,\"",
    "          item \"Undistribute\" text \"Undistribute\" owner KelvraPlyview3D key \"Option .\"",
    "          item \"Export...\" text \"Export...\" owner KelvraPlyview3D",
    "      item \"Show Plyview 3D View\" text \"Show Plyview 3D View\" owner KelvraPlyview3D key \"Option "
    "4\"",
    "group \"Help Menu\"",
    "  item \"Kelvra Plyview 3D RV \" text \"Kelvra Plyview 3D RV \" owner KelvraPlyview3D",
    "    group \"Kelvra Plyview 3D RV \"",
    "      item \"User Guide\" text \"User Guide\" owner KelvraPlyview3D",
};

TEST(ViewerStartup, StandinHostListsTheViewersObjectsInEachGeneration)
{
    for (int version : {15, 14, 13}) {
        SCOPED_TRACE("host " + std::to_string(version));
        std::string output = RunStandinHostOn(version);
        size_t at = 0;
        for (const char* line : kViewerLines) {
            size_t found = output.find(std::string(line) + "\n", at);
            EXPECT_NE(std::string::npos, found) << "missing or out of order: " << line << "\n" << output;
            if (found != std::string::npos)
                at = found + strlen(line);
        }
        // "User Guide" once, whoever else offers it.
        EXPECT_EQ(output.find("item \"User Guide\""), output.rfind("item \"User Guide\""));
        // Only host 15 sends the shutdown notification.
        EXPECT_EQ(version == 15, output.find("\"AI Application Shutdown Notifier\"") != std::string::npos);
    }
}

TEST(ViewerStartup, AcquiresEveryRequiredSuiteInEachGeneration)
{
    for (int version : {15, 14, 13}) {
        SCOPED_TRACE("host " + std::to_string(version));
        standin::Host host(version);
        standin::LoadResult loaded = host.Load(viewertest::ViewerSo(version));
        ASSERT_TRUE(loaded.loaded) << loaded.error;
        // Started and shut down, it has used no suite beyond its sets and
        // asked for each once.
        host.AppStarted();
        host.Quit();
        EXPECT_EQ(std::vector<std::string>{},
                  testsupport::SuiteUseProblems(host.SuiteLog(), viewertest::kViewerName, kViewerSuiteSets));
    }
}

// A host that unloads the viewer and loads it again within one process
// gets a plug-in that starts as the first one did: it asks for each suite
// once, and its dialogs are made with the reference of the plug-in now
// loaded, not of the one before. In process nothing is unloaded at all,
// so every generation finds what the one before left in its statics.
TEST(ViewerStartup, EachGenerationInOneProcessStartsAfresh)
{
    for (viewertest::Mode mode : {viewertest::Mode::kInProcess, viewertest::Mode::kSharedObject}) {
        fwtest::factory() = [](SPMessageData* message) { return new QX_3DMvdPlugin(message); };
        for (int generation = 1; generation <= 3; ++generation) {
            SCOPED_TRACE(std::string(viewertest::ModeName(mode)) + ", generation " + std::to_string(generation));
            standin::Host host(15);
            standin::LoadResult loaded = mode == viewertest::Mode::kInProcess
                                             ? host.LoadInProcess(viewertest::kViewerName, &QXW_PluginEntry)
                                             : host.Load(viewertest::ViewerSo(15));
            ASSERT_TRUE(loaded.loaded) << loaded.error;
            host.AppStarted();
            const std::vector<standin::AdmDialog*> dialogs = standin::Dialogs(host).Dialogs();
            EXPECT_FALSE(dialogs.empty()) << "the palette";
            for (const standin::AdmDialog* dialog : dialogs)
                EXPECT_EQ(viewertest::kViewerName, host.PluginName(dialog->plugin)) << dialog->TitleUtf8();
            host.Quit();
            EXPECT_EQ(std::vector<std::string>{},
                      testsupport::SuiteUseProblems(host.SuiteLog(), viewertest::kViewerName, kViewerSuiteSets));
        }
        QX_3DMvdPlugin::SetFoldCalls(nullptr);
    }
}

TEST(ViewerStartup, TheHost15BuildIsRefusedByHost14)
{
    standin::Host host(14);
    standin::LoadResult loaded = host.Load(viewertest::ViewerSo(15));
    EXPECT_EQ(kQXW_WrongHostVersion, loaded.result);
    EXPECT_FALSE(loaded.loaded);
    host.AppStarted();
    EXPECT_TRUE(host.Notifiers().empty());
    EXPECT_TRUE(host.Tools().empty());
}

TEST(ViewerStartup, ARefusedSuiteStopsTheStartUpAndLeavesNothing)
{
    constexpr ASErr kRefused = kvFourCC("NoSu");
    for (const char* suite : {"ATE Story Suite", "SP Suites Suite"}) {
        for (viewertest::Mode mode : {viewertest::Mode::kSharedObject, viewertest::Mode::kInProcess}) {
            SCOPED_TRACE(std::string(suite) + ", " + viewertest::ModeName(mode));
            viewertest::ViewerWorld w(mode);
            w.host.FailAcquire(suite, kRefused);
            standin::LoadResult loaded = w.InProcess()
                                             ? w.host.LoadInProcess(viewertest::kViewerName, &QXW_PluginEntry)
                                             : w.host.Load(viewertest::ViewerSo(15));
            EXPECT_EQ(kRefused, loaded.result);
            EXPECT_FALSE(loaded.loaded);
            w.host.AppStarted();
            EXPECT_TRUE(w.host.Notifiers().empty());
            EXPECT_TRUE(w.host.Tools().empty());
            EXPECT_TRUE(w.host.Timers().empty());
            EXPECT_TRUE(standin::Dialogs(w.host).Dialogs().empty());
            EXPECT_EQ(std::string::npos, w.host.MenuTree().find("KelvraPlyview3D"));
            EXPECT_TRUE(w.host.Plugins().empty()) << "unloaded again";
            // The shared object's memory is checked by the sanitizer build's
            // leak check once it is unloaded.
        }
    }
}

}  // namespace
