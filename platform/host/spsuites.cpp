// "SP Suites Suite" of the stand-in host (version 2): plug-ins add their own
// suites to the host's table, which then serves them to every plug-in by
// name and version like the built-in ones.
#include "platform/host/blocks.h"
#include "platform/hostapi/spsuites.h"

namespace standin {
namespace {

struct ExportedSuiteList {
    std::vector<ExportedSuite> suites;
};

ASErr AddSuite(SPPluginRef plugin, const char* name, int32_t apiVersion, int32_t internalVersion,
               const void* procs, SPSuiteRef* suite)
{
    if (suite)
        *suite = nullptr;
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("AddSuite"))
        return injected;
    if (!host->IsPlugin(plugin) || !name || !procs || host->FindSuite(name, apiVersion))
        return kSPBadParameterError;
    host->AddSuite(name, apiVersion, procs);
    auto& list = host->Extension<ExportedSuiteList>().suites;
    list.push_back({host->PluginName(plugin), name, apiVersion, internalVersion, procs});
    if (suite)
        *suite = reinterpret_cast<SPSuiteRef>(const_cast<void*>(procs));
    return 0;
}

const SPSuitesSuite kSuite = {AddSuite};

}  // namespace

void InstallSPSuitesSuite(Host& host)
{
    host.AddSuite(kSPSuitesSuite, 2, &kSuite);
}

std::vector<ExportedSuite> ExportedSuites(Host& host)
{
    return host.Extension<ExportedSuiteList>().suites;
}

}  // namespace standin
