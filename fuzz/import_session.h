// The import plug-in loaded in process into a stand-in host for the fuzz
// targets that drive it, and a way to run code inside a host message, as
// the plug-in's own work always runs. One host and plug-in serve many
// inputs (loading them per input would spend the run on start-up); the
// stand-in host keeps every closed document (its handles stay valid), a few
// hundred kilobytes an import, so after kImportInputsPerHost inputs the host
// is quit and a fresh one loads the plug-in.
#pragma once

#include <cstdlib>
#include <functional>
#include <utility>

#include "bench/plugin_in_process.h"
#include "framework/plugin/QXW_AINotifier.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/designimport/plugin/QX_MvdPlugin.h"

namespace importfuzz {

constexpr int kImportInputsPerHost = 256;
constexpr const char* kFuzzCall = "Kv Import Fuzz Call";

class FuzzCall : public QXW_AINotifier {
public:
    FuzzCall(QXW_AIPlugin* plugin, std::function<void()> body)
        : QXW_AINotifier(plugin, kFuzzCall, kFuzzCall), fBody(std::move(body))
    {}
    ASErr Notify(AINotifierMessage*) override
    {
        fBody();
        return 0;
    }

private:
    std::function<void()> fBody;
};

struct Loaded {
    standin::Host host{15};
    QXW_AISuiteManager suites;
    QX_MvdPlugin* plugin = nullptr;
};

// The session for the next input; with `started` the host has sent
// application-started (the plug-in's file format, notifiers and menus exist).
inline Loaded& Session(const char* target, bool started)
{
    static Loaded* loaded = nullptr;
    static int inputs = 0;
    if (loaded != nullptr && ++inputs >= kImportInputsPerHost) {
        loaded->host.Quit();
        delete loaded;
        loaded = nullptr;
    }
    if (loaded == nullptr) {
        inputs = 0;
        loaded = new Loaded;
        loaded->plugin = LoadPluginInProcess<QX_MvdPlugin>(loaded->host, "MorvexCADImport", target, started);
        if (!loaded->plugin)
            abort();
    }
    return *loaded;
}

// Runs body inside a host message to the plug-in.
inline void InMessage(Loaded& s, std::function<void()> body)
{
    auto* call = new FuzzCall(s.plugin, std::move(body));
    s.plugin->AddNotifier(call);
    s.host.Broadcast(kFuzzCall);
    delete call;
}

}  // namespace importfuzz
