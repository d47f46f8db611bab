// The box toolkit loaded in process into a generation-15 stand-in host, as
// the toolkit's benchmarks run it: temporary files in a folder of their own
// (removed at the end), no dialog unless a benchmark drives one, and a suite
// manager of its own.
#pragma once

#include <stdlib.h>

#include <functional>
#include <utility>

#include "framework/plugin/QXW_AINotifier.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "bench/plugin_in_process.h"
#include "plugins/boxtoolkit/plugin/QX_CrevoPlugin.h"
#include "tests/support/temp_dir.h"

struct ToolkitInProcess {
    testsupport::TempDir tmp;
    // The host reads the temporary folder when it is made.
    struct TemporaryFolder {
        explicit TemporaryFolder(const testsupport::TempDir& dir) { setenv("TMPDIR", dir.path().c_str(), 1); }
    } temporaryFolder{tmp};
    standin::Host host{15};
    QXW_AISuiteManager fresh;
    QX_CrevoPlugin* plugin = nullptr;

    // Loads the toolkit and starts the application; false after a message
    // naming the benchmark.
    bool Load(const char* bench)
    {
        plugin = LoadPluginInProcess<QX_CrevoPlugin>(host, "ZentrioToolkitForBoxes", bench);
        return plugin != nullptr;
    }

    // Runs `body` inside a notifier message to the toolkit, as the host
    // calls a plug-in: the suites and dialogs are there for it.
    void InMessage(std::function<void()> body)
    {
        Call call(plugin, std::move(body));
        plugin->AddNotifier(&call);
        host.Broadcast(kCallName);
    }

private:
    static constexpr const char* kCallName = "Kv Toolkit Bench Call";
    class Call : public QXW_AINotifier {
    public:
        Call(QXW_AIPlugin* owner, std::function<void()> body)
            : QXW_AINotifier(owner, kCallName, kCallName), body_(std::move(body))
        {}
        ASErr Notify(AINotifierMessage*) override
        {
            body_();
            return 0;
        }

    private:
        std::function<void()> body_;
    };
};
