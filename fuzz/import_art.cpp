// Fuzz target: the bytes as a box design file placed into a new document by
// the import plug-in, loaded once in process into the stand-in host: the
// design streamed element by element and built as host art (sublayers,
// stroked paths, point texts, tags), the placement data written, the die
// positioned and the layers locked, or, for a file it cannot read, all it
// made removed again. Each input gets a document of its own, closed after.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>

#include "bench/plugin_in_process.h"
#include "framework/plugin/QXW_AINotifier.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "fuzz/input_file.h"
#include "platform/host/document.h"
#include "plugins/designimport/plugin/QX_CADFileFormat.h"
#include "plugins/designimport/plugin/QX_MvdPlugin.h"

namespace {

constexpr const char* kFuzzCall = "Kv Import Fuzz Call";

// The import runs inside a host message, as it does when the host places a
// file.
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

class FuzzFormat : public QX_CADFileFormat {
public:
    explicit FuzzFormat(QX_MvdPlugin* plugin) : QX_CADFileFormat(plugin, nullptr), fPlugin(plugin) {}
    bool Accepts(const char* path) override { return fPlugin->GetImporter().TestDesign(path) != 0; }
    bool ImportFile(const char* path) override { return fPlugin->GetImporter().ReadDesign(path) != 0; }

private:
    QX_MvdPlugin* fPlugin;
};

struct Loaded {
    standin::Host host{15};
    QXW_AISuiteManager suites;
    QX_MvdPlugin* plugin = nullptr;
};

// One host and plug-in for many inputs: loading them per input would spend
// the run on start-up. The stand-in host keeps every closed document (its
// handles stay valid), a few hundred kilobytes an import, so after
// kInputsPerHost inputs the host is quit and a fresh one loads the plug-in.
constexpr int kInputsPerHost = 256;

Loaded& Session()
{
    static Loaded* loaded = nullptr;
    static int inputs = 0;
    if (loaded != nullptr && ++inputs >= kInputsPerHost) {
        loaded->host.Quit();
        delete loaded;
        loaded = nullptr;
    }
    if (loaded == nullptr) {
        inputs = 0;
        loaded = new Loaded;
        loaded->plugin =
            LoadPluginInProcess<QX_MvdPlugin>(loaded->host, "MorvexCADImport", "fuzz_import_art", false);
        if (!loaded->plugin)
            abort();
    }
    return *loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInputFile input(data, size, ".box");
    if (!input.ok())
        return 0;
    Loaded& s = Session();
    standin::Document& doc = standin::NewDocument(s.host);
    auto* call = new FuzzCall(s.plugin, [&] {
        FuzzFormat format(s.plugin);
        s.plugin->SetPlacing(true);
        s.plugin->GetImporter().ImportIntoDocument(input.path(), &format);
        s.plugin->SetPlacing(false);
    });
    s.plugin->AddNotifier(call);
    s.host.Broadcast(kFuzzCall);
    delete call;
    standin::CloseDocument(s.host, &doc);
    return 0;
}
