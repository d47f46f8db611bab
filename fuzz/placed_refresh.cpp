// Fuzzes the import plug-in's check of a placed design when a document
// comes back (RefreshPlacedDesign): it reads the data layer's time-stamp tag
// ("QPF_CG_LastModified") and path tag ("QPF_CG_MvdSpec"), and places the
// file again when it changed, looks for it beside the document when it is
// gone, or says it is missing. The input is split at newline bytes into the
// time-stamp text and a file name. The path tag names a tray in a folder of
// this run's own (an empty name) or the name in that folder, with '/' made
// '_', so that every file the check touches lies in that folder.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/plugin/HandleListPair.h"
#include "fuzz/import_session.h"
#include "fuzz/tag_fields.h"
#include "platform/host/document.h"
#include "platform/host/documentbuilder.h"
#include "tests/support/carton_designs.h"
#include "tests/support/temp_dir.h"

namespace {

// The run's folder with a tray design in it, removed at exit.
struct Folder {
    testsupport::TempDir dir;
    std::string tray = dir.file("tray.box");
    Folder() { testsupport::WriteFile(tray, cartons::trayDesign().bytes); }
};

Folder& RunFolder()
{
    static Folder folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> fields = FuzzFields(data, size, 2);
    Folder& folder = RunFolder();
    std::string path = folder.tray;
    if (!fields[1].empty()) {
        std::string name = fields[1];
        for (char& c : name)
            if (c == '/')
                c = '_';
        path = folder.dir.file(name);
    }

    importfuzz::Loaded& s = importfuzz::Session("fuzz_placed_refresh", true);
    standin::Document& doc = standin::NewDocument(s.host);
    doc.filePath = folder.dir.file("document.ai");
    standin::DocumentBuilder b(doc);
    standin::Layer* dataLayer = b.AddLayer("Data");
    b.Tag(dataLayer->group, kQPF_LayerTypeTag, "MorvexCAD");
    b.Tag(dataLayer->group, "QPF_CG_MvdSpec", path);
    b.Tag(dataLayer->group, "QPF_CG_LastModified", fields[0]);
    importfuzz::InMessage(s, [&] { s.plugin->RefreshPlacedDesign(); });
    standin::CloseDocument(s.host, &doc);
    return 0;
}
