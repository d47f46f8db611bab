// Fuzz target: the bytes as a box design file placed into a new document by
// the import plug-in, loaded in process into the stand-in host: the design
// streamed element by element and built as host art (sublayers, stroked
// paths, point texts, tags), the placement data written, the die positioned
// and the layers locked, or, for a file it cannot read, all it made removed
// again. Each input gets a document of its own, closed after.
#include <cstdint>

#include "fuzz/import_session.h"
#include "fuzz/input_file.h"
#include "platform/host/document.h"
#include "plugins/designimport/plugin/QX_CADFileFormat.h"

namespace {

class FuzzFormat : public QX_CADFileFormat {
public:
    explicit FuzzFormat(QX_MvdPlugin* plugin) : QX_CADFileFormat(plugin, nullptr), fPlugin(plugin) {}
    bool Accepts(const char* path) override { return fPlugin->GetImporter().TestDesign(path) != 0; }
    bool ImportFile(const char* path) override { return fPlugin->GetImporter().ReadDesign(path) != 0; }

private:
    QX_MvdPlugin* fPlugin;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInputFile input(data, size, ".box");
    if (!input.ok())
        return 0;
    importfuzz::Loaded& s = importfuzz::Session("fuzz_import_art", false);
    standin::Document& doc = standin::NewDocument(s.host);
    importfuzz::InMessage(s, [&] {
        FuzzFormat format(s.plugin);
        s.plugin->SetPlacing(true);
        s.plugin->GetImporter().ImportIntoDocument(input.path(), &format);
        s.plugin->SetPlacing(false);
    });
    standin::CloseDocument(s.host, &doc);
    return 0;
}
