// The box toolkit's builds in a stand-in host of their generation: where
// the builds and the test plug-ins lie, and a host with the toolkit loaded
// from its shared object, its plug-ins folder pointed at a folder of the
// test's own.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/host/host.h"
#include "platform/hostapi/aifolders.h"
#include "support/temp_dir.h"

namespace tktest {

constexpr const char* kToolkitName = "ZentrioToolkitForBoxes";

inline std::string ToolkitSo(int version)
{
    return std::string(KV_TOOLKIT_PLUGINS_DIR) + "/" + std::to_string(version) +
           "/Vantrelis/ZentrioToolkitForBoxes.plugin/Contents/ZentrioToolkitForBoxes.so";
}

inline std::string PartnerSo(int version)
{
    return std::string(KV_PARTNER_PLUGINS_DIR) + "/" + std::to_string(version) +
           "/KvFoldPartner.plugin/Contents/KvFoldPartner.so";
}

inline std::string MenuPluginSo(int version)
{
    return std::string(KV_MENU_PLUGINS_DIR) + "/" + std::to_string(version) +
           "/KvMenuA.plugin/Contents/KvMenuA.so";
}

// Makes the 3D viewer's resources folder below `plugins` with the toolkit's
// string table holding `lines`; the path of the folder.
inline std::string WriteToolkitCatalogue(const std::string& plugins, const std::string& lines)
{
    std::string resources = plugins;
    for (const char* part : {"/Vantrelis", "/KelvraPlyview3D.plugin", "/Contents", "/Resources"}) {
        resources += part;
        mkdir(resources.c_str(), 0700);
    }
    testsupport::WriteFile(resources + "/zentrio_toolkit_for_boxes.asc", lines);
    return resources;
}

// One host generation with the toolkit of a generation loaded into it.
class ToolkitHost {
public:
    explicit ToolkitHost(int hostVersion) : host(hostVersion)
    {
        host.SetFolder(kAIPluginsFolder, plugins.path());
    }
    standin::LoadResult LoadToolkit(int buildVersion) { return host.Load(ToolkitSo(buildVersion)); }

    testsupport::TempDir plugins;
    standin::Host host;
};

}  // namespace tktest
