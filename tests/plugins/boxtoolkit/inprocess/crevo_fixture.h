// The box toolkit's plug-in object started in process: the framework's
// entry makes a QX_CrevoPlugin through the tests' factory, the host starts
// it, and a test runs toolkit code inside a host message (a notifier of its
// own, broadcast by the host), as the palette and the commands will. The
// toolkit's temporary folder lies in a folder of the test's own (TMPDIR).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "designlib/runtime/loc.h"
#include "framework/plugin/QXW_AINotifier.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "platform/host/admhost.h"
#include "platform/host/document.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/userdriver.h"
#include "plugins/boxtoolkit/plugin/QX_CrevoPlugin.h"
#include "support/plugin_fixture.h"
#include "support/product_fixture.h"
#include "support/temp_dir.h"

namespace crevotest {

constexpr const char* kCallNotification = "Kv Crevo Test Call";

// Runs the test's function when the host broadcasts the call notification.
class CallNotifier : public QXW_AINotifier {
public:
    CallNotifier(QXW_AIPlugin* plugin, std::function<void()> body)
        : QXW_AINotifier(plugin, "Kv Crevo Test Call", kCallNotification), fBody(std::move(body))
    {}
    ASErr Notify(AINotifierMessage*) override
    {
        fBody();
        return 0;
    }

private:
    std::function<void()> fBody;
};

class CrevoTest : public fwtest::InProcess {
protected:
    void SetUp() override
    {
        InProcess::SetUp();
        setenv("TMPDIR", tmp.path().c_str(), 1);
        unsetenv("LANG");
        locReset();
        fwtest::factory() = [](SPMessageData* message) { return new QX_CrevoPlugin(message); };
        standin::LoadResult loaded = host.LoadInProcess("ZentrioToolkitForBoxes", &QXW_PluginEntry);
        ASSERT_TRUE(loaded.loaded) << loaded.result;
        host.AppStarted();
        plugin = static_cast<QX_CrevoPlugin*>(fwtest::lastPlugin());
        standin::Dialogs(host).SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    }
    void TearDown() override
    {
        EXPECT_TRUE(standin::User(host).unexpected.empty()) << "a dialog no test answered";
        EXPECT_EQ(0u, standin::LiveArtSets(host));
        EXPECT_EQ(0u, standin::LiveTextObjects(host));
        InProcess::TearDown();
        locReset();
    }

    // Runs `body` inside a host message to the toolkit.
    void InMessage(std::function<void()> body)
    {
        auto* notifier = new CallNotifier(plugin, std::move(body));
        plugin->AddNotifier(notifier);
        host.Broadcast(kCallNotification);
        delete notifier;
    }

    // The toolkit's temporary-items folder below the test's TMPDIR.
    std::string TempItems() const
    {
        return tmp.path() + "/TemporaryItems." + std::to_string(static_cast<unsigned long>(getuid()));
    }

    fwtest::SavedEnvironment environment_{{"TMPDIR", "LANG", "LOCALE_PATH", "LOCALE_MISSING"}};
    testsupport::TempDir tmp;
    QX_CrevoPlugin* plugin = nullptr;
};

}  // namespace crevotest
