// KvFoldPartner: a plug-in of the family that uses the box toolkit's fold
// suite the way the 3D viewer's palette does, but at the wrong moments: at
// its own start-up (before the host has started) and at its shutdown (after
// the toolkit's). It writes each entry's answer into the host preferences
// "KvFoldPartner"/"<moment>.<entry>", where the test reads them; -1 when the
// suite was not there.
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_PluginEntry.h"
#include "framework/plugin/QXW_AIPlugin.h"
#include "plugins/shared/KelvraFoldSuite.h"

#include <string>

namespace {

void CallFoldSuite(const char* moment)
{
    ASErr fold = -1, create = -1;
    const void* suite = nullptr;
    if (sSPBasic && sSPBasic->AcquireSuite(kKelvraFoldSuite, kKelvraFoldSuiteVersion, &suite) == 0 && suite) {
        auto* entries = static_cast<const KelvraFoldSuite*>(suite);
        fold = entries->FoldBoxFile();
        create = entries->CreateBasicBox();
        sSPBasic->ReleaseSuite(kKelvraFoldSuite, kKelvraFoldSuiteVersion);
    }
    if (!sAIPreference)
        return;
    sAIPreference->PutIntegerPreference("KvFoldPartner", (std::string(moment) + ".FoldBoxFile").c_str(),
                                        fold);
    sAIPreference->PutIntegerPreference("KvFoldPartner", (std::string(moment) + ".CreateBasicBox").c_str(),
                                        create);
}

class FoldPartner : public QXW_AIPlugin {
public:
    explicit FoldPartner(SPMessageData* message) : QXW_AIPlugin(message)
    {
        RequireSuite(kSPBasicSuite);
        RequireSuite(kAIPreferenceSuite);
        SetStartupError(AcquireSuites());
        if (GetStartupError() == 0)
            CallFoldSuite("Startup");
    }
    ASErr OnApplicationShutdown() override
    {
        CallFoldSuite("Shutdown");
        return 0;
    }
};

}  // namespace

QXW_AIPlugin* CreatePluginObject(SPMessageData* message)
{
    return new FoldPartner(message);
}
