// Fuzzes the readers of a document's placement tags with tag texts as any
// document may carry them: the input is split at newline bytes into the
// data layer's path tag ("QPF_CG_MvdSpec"), its time-stamp tag
// ("QPF_CG_LastModified", read by the import plug-in's refresh, which
// fuzz/placed_refresh.cpp fuzzes), its code-page tag ("QPF_CG_CodePage") and
// a design text. The viewer's and the toolkit's path readers run with
// buffers of several sizes (a path must come whole or not at all, the
// buffer always ends in a NUL), and the design text is converted in the
// encoding the code-page tag chooses (whole UTF-8 characters, a
// NUL-terminated buffer). None may crash.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/caddoc/QX_CadDocumentToolkit.h"
#include "fuzz/tag_fields.h"
#include "platform/host/documentbuilder.h"
#include "plugins/viewer3d/ui/QX_PlacedDesignReader.h"

namespace {

// A path reader's answer: 0 with the whole tag, or an empty buffer.
template <class Read>
void CheckPath(Read read, const std::string& tag)
{
    for (size_t size : {size_t(1), size_t(16), size_t(1024)}) {
        std::vector<char> out(size, 'x');
        const ASErr error = read(out.data(), out.size());
        if (!memchr(out.data(), '\0', out.size()))
            abort();
        const std::string got(out.data());
        if (error == 0 && !got.empty() && got != tag.substr(0, tag.find('\0')))
            abort();
        if (error != 0 && !got.empty())
            abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> fields = FuzzFields(data, size, 4);

    standin::Host host;
    FuzzBind(host, sAIArt, kAIArtSuite, 1015);
    FuzzBind(host, sAILayer, kAILayerSuite, 1011);
    FuzzBind(host, sAITag, kAITagSuite, 1002);
    FuzzBind(host, sAIPreference, kAIPreferenceSuite, 1004);
    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    standin::Layer* dataLayer = b.AddLayer("Data");
    b.Tag(dataLayer->group, kQPF_LayerTypeTag, "MorvexCAD");
    b.Tag(dataLayer->group, "QPF_CG_MvdSpec", fields[0]);
    b.Tag(dataLayer->group, "QPF_CG_LastModified", fields[1]);
    b.Tag(dataLayer->group, "QPF_CG_CodePage", fields[2]);

    QX_PlacedDesignReader viewer;
    CheckPath([&](char* out, size_t n) { return viewer.GetPlacedPath(out, n); }, fields[0]);
    QX_CadDocumentToolkit cad;
    CheckPath([&](char* out, size_t n) { return cad.GetDesignPath(out, n); }, fields[0]);

    std::vector<char> text(fields[3].begin(), fields[3].end());
    text.push_back('\0');
    for (size_t outSize : {size_t(1), size_t(7), size_t(256)}) {
        std::vector<char> out(outSize, 'x');
        const int result = cad.ToUTF8(text.data(), out.data(), out.size());
        const char* end = static_cast<const char*>(memchr(out.data(), '\0', out.size()));
        if (!end || (result != 0 && end != out.data()) || !FuzzWholeUtf8(out.data(), size_t(end - out.data())))
            abort();
    }
    sAIPreference = nullptr;
    return 0;
}
