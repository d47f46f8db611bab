// The import plug-in's builds in a stand-in host of their generation: a
// plug-ins folder of the test's own laid out as the host's, holding the
// build of one generation (a link to the built shared object) and, unless
// the test leaves them out, the 3D viewer's resources with the import
// plug-in's string table. The host loads the folder and finishes
// starting; the test then plays the host's commands, the suite's calls and
// the user's answers. Every message dialog must be answered by a queued
// script; an unscripted one fails the test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dialogs/dialogdriver.h"
#include "platform/host/admhost.h"
#include "platform/host/blocks.h"
#include "platform/host/commands.h"
#include "platform/host/document.h"
#include "platform/host/host.h"
#include "platform/host/userdriver.h"
#include "platform/hostapi/aifolders.h"
#include "plugins/shared/KelvraDurUvivozSuite.h"
#include "support/temp_dir.h"

namespace mvdtest {

constexpr const char* kImportName = "MorvexCADImport";

inline std::string ImportSo(int version)
{
    return std::string(KV_IMPORT_PLUGINS_DIR) + "/" + std::to_string(version) +
           "/Vantrelis/MorvexCADImport.plugin/Contents/MorvexCADImport.so";
}

// Makes each folder of `parts` below `base` in turn; the last one's path.
inline std::string MakeFolders(std::string base, std::initializer_list<const char*> parts)
{
    for (const char* part : parts) {
        base += part;
        mkdir(base.c_str(), 0700);
    }
    return base;
}

struct MvdOptions {
    int hostVersion = 15;
    int buildVersion = 15;
    // Whether the plug-in finds its resources: without them the host cannot
    // say where its plug-ins folder is.
    bool resources = true;
};

// One host generation with the import plug-in of a generation in its
// plug-ins folder.
class MvdWorld {
public:
    explicit MvdWorld(MvdOptions options = MvdOptions()) : host(options.hostVersion)
    {
        std::string contents =
            MakeFolders(plugins.path(), {"/Vantrelis", "/MorvexCADImport.plugin", "/Contents"});
        EXPECT_EQ(
            0, symlink(ImportSo(options.buildVersion).c_str(), (contents + "/MorvexCADImport.so").c_str()));
        if (options.resources) {
            std::string resources = MakeFolders(
                plugins.path(), {"/Vantrelis", "/KelvraPlyview3D.plugin", "/Contents", "/Resources"});
            testsupport::WriteFile(resources + "/crevo.asc", testsupport::ReadFile(KV_IMPORT_CATALOGUE));
            host.SetFolder(kAIPluginsFolder, plugins.path());
        } else {
            host.FailCall("FindFolder", kvFourCC("fnf?"));
        }
        standin::Dialogs(host).SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    }
    ~MvdWorld()
    {
        if (!quit)
            host.Quit();
        EXPECT_TRUE(standin::User(host).unexpected.empty()) << "a dialog no test answered";
    }

    // Loads the plug-ins folder; the import plug-in's load result.
    standin::LoadResult Load()
    {
        std::vector<standin::LoadResult> results;
        std::string error;
        EXPECT_TRUE(host.LoadFolder(plugins.path(), &results, &error)) << error;
        for (const standin::LoadResult& result : results)
            if (result.name == kImportName)
                return result;
        ADD_FAILURE() << "the import plug-in was not found in its folder";
        return standin::LoadResult();
    }
    // Loads the folder and lets the host finish starting.
    bool Start()
    {
        standin::LoadResult loaded = Load();
        EXPECT_TRUE(loaded.loaded) << loaded.error << " " << loaded.result;
        if (!loaded.loaded)
            return false;
        host.AppStarted();
        return true;
    }
    std::vector<ASErr> Quit()
    {
        quit = true;
        return host.Quit();
    }

    // The suite as a partner finds it; null when the host does not serve it.
    const KelvraDurUvivozSuite* Suite(int32_t version = kKelvraDurUvivozSuiteVersion2)
    {
        return static_cast<const KelvraDurUvivozSuite*>(host.FindSuite(kKelvraDurUvivozSuite, version));
    }

    // The texts of every information alert shown so far.
    std::vector<std::string> Alerts()
    {
        std::vector<std::string> texts;
        for (const standin::AlertRecord& alert : standin::Dialogs(host).Alerts())
            texts.push_back(alert.TextUtf8());
        return texts;
    }
    // How often the plug-in announced its tags.
    size_t TagBroadcasts()
    {
        size_t n = 0;
        for (const standin::BroadcastEvent& event : host.BroadcastLog())
            n += event.type == kKelvraBoxTagsAddedNotifier;
        return n;
    }

    testsupport::TempDir plugins;
    testsupport::TempDir files;
    standin::Host host;
    bool quit = false;
};

}  // namespace mvdtest
