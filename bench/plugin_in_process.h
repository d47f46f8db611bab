// A plug-in loaded in process into a stand-in host, as the benchmarks run
// the plug-ins: no dialog unless a benchmark drives one. The caller keeps a
// suite manager of its own (QXW_AISuiteManager) alive around the run.
#pragma once

#include <stdio.h>

#include "framework/plugin/QXW_PluginEntry.h"
#include "platform/host/userdriver.h"
#include "tests/support/plugin_factory.h"

// Loads the plug-in object `Plugin` under `name` and, with `start`, sends
// application-started; null after a message naming the benchmark.
template <class Plugin>
Plugin* LoadPluginInProcess(standin::Host& host, const char* name, const char* bench, bool start = true)
{
    standin::User(host).interactionLevel = kASInteractionNever;
    fwtest::factory() = [](SPMessageData* message) { return new Plugin(message); };
    if (!host.LoadInProcess(name, &QXW_PluginEntry).loaded) {
        fprintf(stderr, "%s: %s did not load\n", bench, name);
        return nullptr;
    }
    if (start)
        host.AppStarted();
    return static_cast<Plugin*>(fwtest::lastPlugin());
}
