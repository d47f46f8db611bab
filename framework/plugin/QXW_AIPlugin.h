// The plug-in object: the base of every product's plug-in class. It owns the
// nine handler containers and the two framework notifiers, keeps the
// plug-in's host reference and access handle, and dispatches every message
// the entry hands it.
#pragma once

#include <stddef.h>

#include "framework/plugin/QXW_AIHandler.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

class QXW_AISuiteManager;

class QXW_AIPlugin {
public:
    explicit QXW_AIPlugin(SPMessageData* message);
    // Deletes the framework notifiers and any containers still there; the
    // objects a product registered are the product's to delete.
    virtual ~QXW_AIPlugin();
    QXW_AIPlugin(const QXW_AIPlugin&) = delete;
    QXW_AIPlugin& operator=(const QXW_AIPlugin&) = delete;

    // The host finished starting (the framework's started notifier).
    virtual ASErr OnApplicationStarted();
    // The host is quitting (the shutdown notifier, or the shutdown message in
    // hosts without that notification).
    virtual ASErr OnApplicationShutdown();
    virtual ASErr About(SPMessageData* message);
    // Host folder kind 1 (the application's) and 24 (the plug-ins folder),
    // as a host file path (1 without the folders suite) or as POSIX path text
    // in a buffer of `size` bytes (1 without the file path suite; the buffer
    // is empty on any error). The folder is never created.
    virtual ASErr GetHostFolderPath(char* buffer, size_t size);
    virtual ASErr GetHostFolder(AIFilePathRef path);
    virtual ASErr GetPluginsRootPath(char* buffer, size_t size);
    virtual ASErr GetPluginsRoot(AIFilePathRef path);

    // Finds the resources folder "Vantrelis/<bundle>.plugin/Contents/Resources"
    // in the plug-ins folder, keeps it as the resources path, points the
    // localisation at it and loads the framework's string table "vovAR". The
    // folders suite's error, or kQXW_BufferTooSmall for a path too long to
    // keep whole; nothing is loaded then (QXW_Resources.cpp).
    ASErr SetupResources(const char* bundleName);

    // Dispatches one message: shutdown and About here, everything else to the
    // containers in dispatch order until one answers non-zero.
    ASErr Message(const char* caller, const char* selector, void* message);

    ASErr RequireSuite(const char* name);
    ASErr AcquireSuites();

    // Registration with the containers. Without containers (no access handle,
    // or after shutdown) each answers its add or remove code.
    ASErr AddAnnotation(QXW_AIAnnotation* object);
    ASErr AddMenu(QXW_AIMenu* object);
    ASErr AddNotifier(QXW_AINotifier* object);
    ASErr AddFileFormat(QXW_AIFileFormat* object);
    ASErr AddTimer(QXW_AITimer* object);
    ASErr AddTool(QXW_AITool* object);
    ASErr RemoveAnnotation(QXW_AIAnnotation* object);
    ASErr RemoveMenu(QXW_AIMenu* object);
    ASErr RemoveTimer(QXW_AITimer* object);
    ASErr RemoveTool(QXW_AITool* object);
    // Clears a notifier's slot; called by the notifier's destructor.
    void ForgetNotifier(QXW_AINotifier* object);

    SPPluginRef GetPluginRef() const { return fPluginRef; }
    SPAccessRef GetAccess() const { return fAccess; }
    ASErr GetStartupError() const { return fStartupError; }
    void SetStartupError(ASErr error) { fStartupError = error; }
    const char* GetResourcesPath() const { return fResourcesPath; }
    ASErr StartupHook() { return 0; }

    QXW_AIAnnotationHandler* GetAnnotationHandler() const { return fAnnotationHandler; }
    QXW_AIMenuHandler* GetMenuHandler() const { return fMenuHandler; }
    QXW_AINotifierHandler* GetNotifierHandler() const { return fNotifierHandler; }
    QXW_AITimerHandler* GetTimerHandler() const { return fTimerHandler; }
    QXW_AIToolHandler* GetToolHandler() const { return fToolHandler; }

protected:
    void DestroyContainers();

    QXW_AIAnnotationHandler* fAnnotationHandler;
    QXW_AIFileFormatHandler* fFileFormatHandler;
    QXW_AIFilterHandler* fFilterHandler;
    QXW_AIMenuHandler* fMenuHandler;
    QXW_AINotifierHandler* fNotifierHandler;
    QXW_AIPluginGroupHandler* fPluginGroupHandler;
    QXW_AITimerHandler* fTimerHandler;
    QXW_AIToolBoxHandler* fToolBoxHandler;
    QXW_AIToolHandler* fToolHandler;
    QXW_AINotifier* fAppStartupNotifier;
    // Always null in the builds for hosts 14 and 13, which send no shutdown
    // notification. The field stays in every build so that the object's layout
    // does not depend on the host generation: code compiled once and linked
    // into all three builds sees the same members.
    QXW_AINotifier* fAppShutdownNotifier;
    QXW_AISuiteManager* fSuiteManager;
    SPAccessRef fAccess;
    SPPluginRef fPluginRef;
    ASErr fStartupError;
    char fResourcesPath[2048];
};
