// The 3D viewer in a stand-in host, loaded either from its host-15 shared
// object (what the host sees) or in process (the model objects as well),
// with a test double of the design import plug-in's "Kelvra Box Import
// Suite" that places box design files the way the import plug-in does: it
// writes the placement layers into the current document and broadcasts
// "Kelvra Box Tags Added". Every message dialog must be answered by a
// queued script; an unscripted one fails the test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_PluginEntry.h"
#include "platform/dialogs/dialogdriver.h"
#include "platform/host/admhost.h"
#include "platform/host/document.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/host.h"
#include "platform/hostapi/aifolders.h"
#include "plugins/shared/KelvraDurUvivozSuite.h"
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"
#include "support/plugin_factory.h"
#include "support/temp_dir.h"

namespace viewertest {

constexpr const char* kViewerName = "KelvraPlyview3D";

inline std::string ViewerSo(int version)
{
    return std::string(KV_VIEWER_PLUGINS_DIR) + "/" + std::to_string(version) +
           "/Vantrelis/KelvraPlyview3D.plugin/Contents/KelvraPlyview3D.so";
}

// --- The import plug-in's double ------------------------------------------

// Writes the placement of `path` into the document: the data layer typed
// "MorvexCAD" with the path, angle and origin, and its structure sublayer
// with one die path.
inline standin::Layer* WritePlacement(standin::Document& doc, const std::string& path)
{
    standin::DocumentBuilder b(doc);
    standin::Layer* data = b.AddLayer("Morvex Data");
    b.Tag(data->group, kQPF_LayerTypeTag, "MorvexCAD");
    b.Tag(data->group, "QPF_CG_MvdSpec", path);
    b.Tag(data->group, "QPF_CG_MvdAngle", "0");
    b.Tag(data->group, "QPF_CG_MvdOriginX", "0.000000");
    b.Tag(data->group, "QPF_CG_MvdOriginY", "0.000000");
    standin::Layer* structure = b.AddLayer("Structure", standin::kLayerDefaultFlags, data);
    b.Tag(structure->group, kQPF_LayerTypeTag, "CAD Structure");
    b.Tag(b.PathThrough(structure->group, "Die", {{0, 0}, {300, 400}}), "QPF_CG_MvdType", "die");
    return data;
}

// The data layer's art, where the placement keys live.
inline standin::Art* PlacementArt(standin::Document& doc)
{
    standin::Layer* data = doc.FindLayer("Morvex Data");
    return data ? data->group : nullptr;
}

inline ASErr DoublePlaceBoxFile(const char* path)
{
    standin::Host* host = standin::Host::Current();
    if (!host || !path)
        return kSPBadParameterError;
    standin::Document* doc = standin::CurrentDocument(*host);
    if (!doc)
        return kKelvraNoFileFormatError;
    WritePlacement(*doc, path);
    host->Broadcast(kKelvraBoxTagsAddedNotifier);
    return 0;
}

inline ASErr DoubleOpenBoxFile(const char*)
{
    return kKelvraNoFileFormatError;
}

inline const KelvraDurUvivozSuite kImportDouble = {DoublePlaceBoxFile, DoubleOpenBoxFile};

inline void InstallImportDouble(standin::Host& host)
{
    host.AddSuite(kKelvraDurUvivozSuite, kKelvraDurUvivozSuiteVersion1, &kImportDouble);
    host.AddSuite(kKelvraDurUvivozSuite, kKelvraDurUvivozSuiteVersion2, &kImportDouble);
}

// --- Dialogs -----------------------------------------------------------------

struct ShownMessage {
    std::string message, secondary;
    std::vector<std::string> buttons;
};

// --- The host with the viewer ---------------------------------------------

enum class Mode {
    kSharedObject,
    kInProcess
};

inline const char* ModeName(Mode mode)
{
    return mode == Mode::kInProcess ? "in process" : "shared object";
}

class ViewerWorld {
public:
    explicit ViewerWorld(Mode mode, int hostVersion = 15) : mode_(mode), host(hostVersion)
    {
        host.SetFolder(kAIPluginsFolder, plugins.path());
        InstallImportDouble(host);
        standin::Dialogs(host).SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
        if (mode_ == Mode::kInProcess) {
            QXW_AISuiteManager fresh;  // clears the table a previous test left
            fwtest::factory() = [](SPMessageData* message) { return new QX_3DMvdPlugin(message); };
        }
    }
    ~ViewerWorld()
    {
        host.Quit();
        if (mode_ == Mode::kInProcess)
            QX_3DMvdPlugin::SetFoldCalls(nullptr);
    }

    // Loads the viewer and lets the host finish starting.
    bool Start()
    {
        standin::LoadResult loaded = mode_ == Mode::kInProcess
                                         ? host.LoadInProcess(kViewerName, &QXW_PluginEntry)
                                         : host.Load(ViewerSo(15));
        EXPECT_TRUE(loaded.loaded) << loaded.error << " " << loaded.result;
        if (!loaded.loaded)
            return false;
        host.AppStarted();
        return true;
    }

    // The plug-in object; in process only.
    QX_3DMvdPlugin* Viewer() const
    {
        return mode_ == Mode::kInProcess ? static_cast<QX_3DMvdPlugin*>(fwtest::lastPlugin()) : nullptr;
    }
    bool InProcess() const { return mode_ == Mode::kInProcess; }

    // The next message dialog is answered with its first button; its texts
    // are recorded in `messages`.
    void AnswerMessage()
    {
        standin::Dialogs(host).QueueModalScript([this](standin::DialogDriver& d) {
            ShownMessage shown;
            std::vector<standin::AdmItem*> labels = d.Items(kADMTextStaticType);
            if (labels.size() >= 1)
                shown.message = labels[0]->TextUtf8();
            if (labels.size() >= 2)
                shown.secondary = labels[1]->TextUtf8();
            std::vector<standin::AdmItem*> buttons = d.Items(kADMTextPushButtonType);
            for (standin::AdmItem* button : buttons)
                shown.buttons.push_back(button->TextUtf8());
            messages.push_back(shown);
            if (onMessage)
                onMessage();
            if (!buttons.empty())
                d.Click(buttons[0]);
        });
    }
    size_t PendingScripts() { return standin::Dialogs(host).PendingScripts(); }

    // The user places the file through the import plug-in.
    ASErr Place(const std::string& path)
    {
        auto* suite = static_cast<const KelvraDurUvivozSuite*>(
            host.FindSuite(kKelvraDurUvivozSuite, kKelvraDurUvivozSuiteVersion2));
        return suite->PlaceBoxFile(path.c_str());
    }

    // The menu item's state after the host asked the plug-in to update it.
    bool UpdateAndIsEnabled(const std::string& item, const std::string& group)
    {
        AIMenuItemHandle handle = host.FindMenuItem(item, group);
        EXPECT_NE(nullptr, handle) << item;
        AIMenuMessage message{};
        message.menuItem = handle;
        host.Send(kViewerName, kAIMenuCaller, "AI Update", &message.d);
        return host.IsMenuItemEnabled(handle);
    }

    std::string WriteDesign(const std::string& name, const std::string& bytes)
    {
        std::string path = files.file(name);
        testsupport::WriteFile(path, bytes);
        return path;
    }

    Mode mode_;
    testsupport::TempDir plugins;
    testsupport::TempDir files;
    standin::Host host;
    std::vector<ShownMessage> messages;
    std::function<void()> onMessage;
};

}  // namespace viewertest
