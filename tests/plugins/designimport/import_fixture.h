// The import plug-in's object started in process, with a document to import
// into: the framework's entry makes a QX_MvdPlugin through the tests'
// factory, and a test runs the importer inside a host message (a notifier
// of its own, broadcast by the host), as the file format and the exported
// suite will. A test file format reads through the importer as the box
// file format does; a snapshot of the document tells whether an import
// left it as it was.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "designlib/runtime/loc.h"
#include "framework/plugin/QXW_AINotifier.h"
#include "platform/host/admhost.h"
#include "platform/host/document.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/userdriver.h"
#include "platform/hostapi/aifolders.h"
#include "plugins/designimport/plugin/QX_CADFileFormat.h"
#include "plugins/designimport/plugin/QX_MvdPlugin.h"
#include "support/plugin_fixture.h"
#include "support/temp_dir.h"

namespace importtest {

constexpr const char* kImportCall = "Kv Import Test Call";
constexpr double kPointsPerMm = 72.0 / 25.4;

// Runs the test's function when the host broadcasts the call notification.
class ImportCallNotifier : public QXW_AINotifier {
public:
    ImportCallNotifier(QXW_AIPlugin* plugin, std::function<void()> body)
        : QXW_AINotifier(plugin, "Kv Import Test Call", kImportCall), fBody(std::move(body))
    {}
    ASErr Notify(AINotifierMessage*) override
    {
        fBody();
        return 0;
    }

private:
    std::function<void()> fBody;
};

// A file format that reads box design files through the plug-in's
// importer, as the plug-in's own box file format does.
class TestBoxFormat : public QX_CADFileFormat {
public:
    TestBoxFormat(QX_MvdPlugin* plugin, const std::string& path)
        : QX_CADFileFormat(plugin, nullptr), fImporter(&plugin->GetImporter())
    {
        snprintf(fPath, sizeof fPath, "%s", path.c_str());
    }
    bool Accepts(const char* path) override { return fImporter->TestDesign(path) != 0; }
    bool ImportFile(const char* path) override
    {
        ++imports;
        return fImporter->ReadDesign(path) != 0;
    }
    int imports = 0;

private:
    QX_DurUvivozer* fImporter;
};

// The document as text: every layer (title, flags, colour) with its art,
// each art with its type, tags, geometry, closing and stroke, in tree
// order. Two snapshots are equal when nothing a user or a plug-in reads
// changed.
inline void SnapshotArt(std::ostringstream& out, const standin::Art* art, int depth)
{
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << "art " << art->type << " closed "
        << art->closed << " stroke " << art->strokePaint << " width " << art->strokeWidth << " dash "
        << art->dash.length;
    for (const auto& [key, value] : art->tags)
        out << " [" << key << "=" << value << "]";
    for (size_t i = 0; i < art->segments.size(); ++i) {
        const standin::PathSegment& s = art->segments[i];
        out << " (" << s.p.h << "," << s.p.v << ")";
    }
    out << "\n";
    for (const standin::Art* child = art->firstChild; child; child = child->next)
        if (!(child->type == kAIGroupArt && child->layer && child->layer->group == child))
            SnapshotArt(out, child, depth + 1);
}

inline void SnapshotLayer(std::ostringstream& out, const standin::Layer* layer, int depth)
{
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << "layer '" << layer->title << "' flags "
        << layer->flags << " colour " << layer->color.red << "," << layer->color.green << ","
        << layer->color.blue << "\n";
    SnapshotArt(out, layer->group, depth + 1);
    for (const standin::Layer* sublayer : layer->sublayers)
        SnapshotLayer(out, sublayer, depth + 1);
}

inline std::string Snapshot(const standin::Document& doc)
{
    std::ostringstream out;
    for (const standin::Layer* layer : doc.TopLayers())
        SnapshotLayer(out, layer, 0);
    out << "page " << doc.pageSize.h << "x" << doc.pageSize.v << "\n";
    return out.str();
}

class ImportTest : public fwtest::InProcess {
protected:
    void SetUp() override
    {
        InProcess::SetUp();
        unsetenv("LANG");
        locReset();
        fwtest::factory() = [](SPMessageData* message) { return new QX_MvdPlugin(message); };
        // The plug-in reads its resources below the plug-ins folder; this
        // one has none, which the plug-in takes as an empty string table.
        host.SetFolder(kAIPluginsFolder, dir.path());
        standin::LoadResult loaded = host.LoadInProcess("MorvexCADImport", &QXW_PluginEntry);
        ASSERT_TRUE(loaded.loaded) << loaded.result;
        plugin = static_cast<QX_MvdPlugin*>(fwtest::lastPlugin());
        doc = &standin::NewDocument(host);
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

    // Runs `body` inside a host message to the plug-in.
    void InMessage(std::function<void()> body)
    {
        auto* notifier = new ImportCallNotifier(plugin, std::move(body));
        plugin->AddNotifier(notifier);
        host.Broadcast(kImportCall);
        delete notifier;
    }

    // Places the file as the exported suite does: ImportIntoDocument with a
    // format that reads through the importer.
    ASErr Place(const std::string& path, int* imports = nullptr)
    {
        ASErr result = -12345;
        InMessage([&] {
            TestBoxFormat format(plugin, path);
            plugin->SetPlacing(true);
            plugin->SetCurrentFormat(&format);
            result = plugin->GetImporter().ImportIntoDocument(path.c_str(), &format);
            plugin->SetCurrentFormat(nullptr);
            if (imports)
                *imports = format.imports;
        });
        return result;
    }

    std::vector<std::string> Alerts()
    {
        std::vector<std::string> texts;
        for (const standin::AlertRecord& alert : standin::Dialogs(host).Alerts())
            texts.push_back(alert.TextUtf8());
        return texts;
    }
    size_t TagBroadcasts()
    {
        size_t n = 0;
        for (const standin::BroadcastEvent& event : host.BroadcastLog())
            n += event.type == "Kelvra Box Tags Added";
        return n;
    }

    // The top-level or first-level layer titled so; null when none.
    standin::Layer* FindLayerTitled(const std::string& title)
    {
        for (standin::Layer* layer : doc->TopLayers()) {
            if (layer->title == title)
                return layer;
            for (standin::Layer* sublayer : layer->sublayers)
                if (sublayer->title == title)
                    return sublayer;
        }
        return nullptr;
    }
    standin::Layer* DataLayer()
    {
        for (standin::Layer* layer : doc->TopLayers())
            if (layer->group->tags.count("QPF_CG_LayerType") &&
                layer->group->tags["QPF_CG_LayerType"] == "MorvexCAD")
                return layer;
        return nullptr;
    }
    // The data layer's placement key; "" when missing.
    std::string Key(const std::string& key)
    {
        standin::Layer* data = DataLayer();
        if (!data || !data->group->tags.count(key))
            return "";
        return data->group->tags[key];
    }
    // The union of the bounds of every art tagged "die" (paths by their
    // anchors, texts by their extent).
    AIRealRect DieBounds()
    {
        AIRealRect r{1e30, -1e30, -1e30, 1e30};
        std::function<void(const standin::Art*)> walk = [&](const standin::Art* art) {
            auto it = art->tags.find("QPF_CG_MvdType");
            AIRealRect own{};
            if (it != art->tags.end() && it->second == "die" && standin::ArtBounds(art, nullptr, &own)) {
                r.left = std::min(r.left, own.left);
                r.right = std::max(r.right, own.right);
                r.bottom = std::min(r.bottom, own.bottom);
                r.top = std::max(r.top, own.top);
            }
            for (const standin::Art* child = art->firstChild; child; child = child->next)
                walk(child);
        };
        for (standin::Layer* layer : doc->TopLayers())
            walk(layer->group);
        return r;
    }

    testsupport::TempDir dir;
    QX_MvdPlugin* plugin = nullptr;
    standin::Document* doc = nullptr;
};

}  // namespace importtest
