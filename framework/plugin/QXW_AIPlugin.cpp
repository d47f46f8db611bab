// The plug-in object base: construction with the framework's suites,
// containers and notifiers, message dispatch, and registration.
#include "framework/plugin/QXW_AIPlugin.h"

#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_FileDialogs.h"
#include "framework/plugin/QXW_UnicodeString.h"
#include "framework/plugin/QXW_HostVersion.h"

namespace {

// The framework's own notifiers only forward to the plug-in object; their
// answer to the host is always 0.
class AppStartupNotifier : public QXW_AINotifier {
public:
    explicit AppStartupNotifier(QXW_AIPlugin* plugin)
        : QXW_AINotifier(plugin, "RAZezeVuda Plugin Startup Notifier", kAIApplicationStartedNotifier)
    {}
    ASErr Notify(AINotifierMessage*) override
    {
        fPlugin->OnApplicationStarted();
        return 0;
    }
};

#if KV_HOST_VERSION >= 15
class AppShutdownNotifier : public QXW_AINotifier {
public:
    explicit AppShutdownNotifier(QXW_AIPlugin* plugin)
        : QXW_AINotifier(plugin, "RAZezeVuda Plugin Shutdown Notifier", kAIApplicationShutdownNotifier)
    {}
    ASErr Notify(AINotifierMessage*) override
    {
        fPlugin->OnApplicationShutdown();
        return 0;
    }
};
#endif

// The suites every plug-in needs from the start, in this order.
const char* const kFrameworkSuites[] = {
    kAINotifierSuite, "ADM Basic Suite",    "ADM Dialog Suite",        "ADM Item Suite",
    kAIFoldersSuite,  "AI File Path Suite", "AI Unicode String Suite", "SP Blocks Suite",
};

constexpr int32_t kAccessSuiteVersion = 3;

// Plug-in objects alive in this process: one, but in tests.
int sLiveObjects = 0;

}  // namespace

QXW_AIPlugin::QXW_AIPlugin(SPMessageData* message)
    : fAnnotationHandler(nullptr), fFileFormatHandler(nullptr), fFilterHandler(nullptr),
      fMenuHandler(nullptr), fNotifierHandler(nullptr), fPluginGroupHandler(nullptr), fTimerHandler(nullptr),
      fToolBoxHandler(nullptr), fToolHandler(nullptr), fAppStartupNotifier(nullptr),
      fAppShutdownNotifier(nullptr), fSuiteManager(&QXW_AISuiteManager::Instance()), fAccess(nullptr),
      fPluginRef(message ? message->self : nullptr), fStartupError(0), fResourcesPath()
{
    // The first object since the last one went begins a generation: what
    // an earlier load left in the suite table is not this one's.
    if (sLiveObjects++ == 0)
        fSuiteManager->BeginGeneration();
    const SPBasicSuite* basic = message ? message->basic : nullptr;
    // The manager gets the basic suite before anything can stop construction:
    // a plug-in left without access still has its product constructor acquire
    // suites, which must not go through a missing basic suite.
    fSuiteManager->SetBasicSuite(basic);

    if (basic && basic->AcquireSuite(kSPAccessSuite, kAccessSuiteVersion, &sSPAccess.ptr) == 0 && sSPAccess) {
        SPAccessRef access = nullptr;
        if (sSPAccess->GetPluginAccess(fPluginRef, &access) == 0)
            fAccess = access;
        basic->ReleaseSuite(kSPAccessSuite, kAccessSuiteVersion);
    }
    sSPAccess = nullptr;
    if (!fAccess)
        return;

    fSuiteManager->Reset();
    fSuiteManager->SetBasicSuite(basic);
    for (const char* name : kFrameworkSuites)
        fSuiteManager->Require(name, -1);
    fSuiteManager->AcquireAll();

    fAnnotationHandler = new QXW_AIAnnotationHandler;
    fFileFormatHandler = new QXW_AIFileFormatHandler;
    fFilterHandler = new QXW_AIFilterHandler;
    fMenuHandler = new QXW_AIMenuHandler;
    fNotifierHandler = new QXW_AINotifierHandler;
    fPluginGroupHandler = new QXW_AIPluginGroupHandler;
    fTimerHandler = new QXW_AITimerHandler;
    fToolBoxHandler = new QXW_AIToolBoxHandler;
    fToolHandler = new QXW_AIToolHandler;

    fAppStartupNotifier = new AppStartupNotifier(this);
    AddNotifier(fAppStartupNotifier);
#if KV_HOST_VERSION >= 15
    fAppShutdownNotifier = new AppShutdownNotifier(this);
    AddNotifier(fAppShutdownNotifier);
#endif
    fSuiteManager->ReleaseAll();
}

QXW_AIPlugin::~QXW_AIPlugin()
{
    --sLiveObjects;
    // Notifiers first: their destructors clear their slots in the container.
    delete fAppStartupNotifier;
    delete fAppShutdownNotifier;
    DestroyContainers();
}

void QXW_AIPlugin::DestroyContainers()
{
    delete fAnnotationHandler;
    fAnnotationHandler = nullptr;
    delete fFileFormatHandler;
    fFileFormatHandler = nullptr;
    delete fFilterHandler;
    fFilterHandler = nullptr;
    delete fMenuHandler;
    fMenuHandler = nullptr;
    delete fNotifierHandler;
    fNotifierHandler = nullptr;
    delete fPluginGroupHandler;
    fPluginGroupHandler = nullptr;
    delete fTimerHandler;
    fTimerHandler = nullptr;
    delete fToolBoxHandler;
    fToolBoxHandler = nullptr;
    delete fToolHandler;
    fToolHandler = nullptr;
}

ASErr QXW_AIPlugin::OnApplicationStarted()
{
    return 0;
}
ASErr QXW_AIPlugin::OnApplicationShutdown()
{
    return 0;
}
ASErr QXW_AIPlugin::About(SPMessageData*)
{
    return 0;
}

// The text form of a folder: a host path made for the call, converted.
static ASErr FolderPathText(QXW_AIPlugin* plugin, ASErr (QXW_AIPlugin::*find)(AIFilePathRef), char* buffer,
                            size_t size)
{
    if (buffer && size > 0)
        buffer[0] = '\0';
    QXW_FilePath path;
    if (!path.Get())
        return 1;
    if (ASErr error = (plugin->*find)(path.Get()))
        return error;
    return QXW_FilePathToText(path.Get(), buffer, size);
}

ASErr QXW_AIPlugin::GetHostFolderPath(char* buffer, size_t size)
{
    return FolderPathText(this, &QXW_AIPlugin::GetHostFolder, buffer, size);
}

ASErr QXW_AIPlugin::GetPluginsRootPath(char* buffer, size_t size)
{
    return FolderPathText(this, &QXW_AIPlugin::GetPluginsRoot, buffer, size);
}

ASErr QXW_AIPlugin::GetHostFolder(AIFilePathRef path)
{
    if (!sAIFolders)
        return 1;
    return sAIFolders->FindFolder(kAIApplicationFolder, false, path);
}

ASErr QXW_AIPlugin::GetPluginsRoot(AIFilePathRef path)
{
    if (!sAIFolders)
        return 1;
    return sAIFolders->FindFolder(kAIPluginsFolder, false, path);
}

ASErr QXW_AIPlugin::Message(const char* caller, const char* selector, void* message)
{
    auto* head = static_cast<SPMessageData*>(message);
    fSuiteManager->SetBasicSuite(head ? head->basic : nullptr);
    fSuiteManager->AcquireAll();

    if (QXW_IsEqual(caller, kSPInterfaceCaller) && QXW_IsEqual(selector, kSPShutdownSelector)) {
        ASErr result = 0;
#if KV_HOST_VERSION < 15
        // These hosts send no shutdown notification: the shutdown work runs here.
        result = OnApplicationShutdown();
#endif
        DestroyContainers();
        fSuiteManager->ReleaseAll();
        return result;
    }

    ASErr result = 0;
    if (QXW_IsEqual(caller, kSPInterfaceCaller) && QXW_IsEqual(selector, kSPAboutSelector)) {
        result = About(head);
    } else {
        // Each container answers one caller only; the first error ends the offer.
        if (!result && fAnnotationHandler)
            result = fAnnotationHandler->Dispatch(caller, selector, message);
        if (!result && fFileFormatHandler)
            result = fFileFormatHandler->Dispatch(caller, selector, message);
        if (!result && fFilterHandler)
            result = fFilterHandler->Dispatch(caller, selector, message);
        if (!result && fMenuHandler)
            result = fMenuHandler->Dispatch(caller, selector, message);
        if (!result && fNotifierHandler)
            result = fNotifierHandler->Dispatch(caller, selector, message);
        if (!result && fPluginGroupHandler)
            result = fPluginGroupHandler->Dispatch(caller, selector, message);
        if (!result && fTimerHandler)
            result = fTimerHandler->Dispatch(caller, selector, message);
        if (!result && fToolBoxHandler)
            result = fToolBoxHandler->Dispatch(caller, selector, message);
        if (!result && fToolHandler)
            result = fToolHandler->Dispatch(caller, selector, message);
    }
    fSuiteManager->ReleaseAll();
    return result;
}

ASErr QXW_AIPlugin::RequireSuite(const char* name)
{
    return fSuiteManager->Require(name, -1);
}

ASErr QXW_AIPlugin::AcquireSuites()
{
    return fSuiteManager->AcquireAll();
}

ASErr QXW_AIPlugin::AddAnnotation(QXW_AIAnnotation* object)
{
    return fAnnotationHandler ? fAnnotationHandler->Add(object) : kQXW_AddAnnotationError;
}

ASErr QXW_AIPlugin::AddMenu(QXW_AIMenu* object)
{
    return fMenuHandler ? fMenuHandler->Add(object) : kQXW_AddMenuError;
}

ASErr QXW_AIPlugin::AddNotifier(QXW_AINotifier* object)
{
    return fNotifierHandler ? fNotifierHandler->Add(object) : kQXW_AddNotifierError;
}

ASErr QXW_AIPlugin::AddFileFormat(QXW_AIFileFormat* object)
{
    return fFileFormatHandler ? fFileFormatHandler->Add(object) : kQXW_AddFileFormatError;
}

ASErr QXW_AIPlugin::AddTimer(QXW_AITimer* object)
{
    return fTimerHandler ? fTimerHandler->Add(object) : kQXW_AddTimerError;
}

ASErr QXW_AIPlugin::AddTool(QXW_AITool* object)
{
    return fToolHandler ? fToolHandler->Add(object) : kQXW_AddTimerError;
}

ASErr QXW_AIPlugin::RemoveAnnotation(QXW_AIAnnotation* object)
{
    return fAnnotationHandler ? fAnnotationHandler->Remove(object) : kQXW_RemoveAnnotationError;
}

ASErr QXW_AIPlugin::RemoveMenu(QXW_AIMenu* object)
{
    return fMenuHandler ? fMenuHandler->Remove(object) : kQXW_RemoveMenuError;
}

ASErr QXW_AIPlugin::RemoveTimer(QXW_AITimer* object)
{
    return fTimerHandler ? fTimerHandler->Remove(object) : kQXW_RemoveTimerError;
}

ASErr QXW_AIPlugin::RemoveTool(QXW_AITool* object)
{
    return fToolHandler ? fToolHandler->Remove(object) : kQXW_RemoveTimerError;
}

void QXW_AIPlugin::ForgetNotifier(QXW_AINotifier* object)
{
    if (fNotifierHandler)
        fNotifierHandler->Forget(object);
}
