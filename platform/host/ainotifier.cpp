// "AI Notifier Suite" of the stand-in host (version 1002): subscriptions,
// and notifications a plug-in sends, logged by the host.
#include "platform/host/host.h"
#include "platform/hostapi/ainotifier.h"

namespace standin {
namespace {

ASErr AddNotifier(SPPluginRef plugin, const char* name, const char* type, AINotifierHandle* notifier)
{
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("AddNotifier")) {
        if (notifier)
            *notifier = nullptr;
        return injected;
    }
    return host->AddNotifier(plugin, name, type, notifier);
}

ASErr Notify(const char* type, const void* data)
{
    Host* host = Host::Current();
    if (!host || !type)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("Notify"))
        return injected;
    host->PluginBroadcast(type, data);
    return 0;
}

const AINotifierSuite kSuite = {AddNotifier, Notify};

}  // namespace

void InstallAINotifierSuite(Host& host)
{
    host.AddSuite(kAINotifierSuite, 1002, &kSuite);
}

}  // namespace standin
