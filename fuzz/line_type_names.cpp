// Fuzzes the line-type names read off colour names and the conversion of
// design texts to UTF-8 with names and bytes as any document or design may
// carry them. Byte 0 picks the code page of the texts, byte 1 the size of
// the output buffer; the rest is the name, then the text (split at the first
// NUL). No call may read outside its input; a name that is not known answers
// code 1; the UTF-8 output ends within its buffer and is whole characters.
// Seeds: fuzz/line_type_names_seeds.py.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/caddoc/QX_CadDocumentToolkit.h"
#include "fuzz/tag_fields.h"
#include "platform/host/preferences.h"

namespace {

const int32_t kCodePages[] = {1252, 1250, 1253, 1251, 1254, 1255, 1258, 1361, 874, 950, 936, 932, 1256, 437};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    int32_t codePage = kCodePages[data[0] % (sizeof kCodePages / sizeof kCodePages[0])];
    size_t outSize = 1 + data[1] % 64;
    std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    size_t split = rest.find('\0');
    // Exact-length copies, so that a read past the end is caught.
    std::vector<char> name(rest.begin(), split == std::string::npos ? rest.end() : rest.begin() + split);
    name.push_back('\0');
    std::vector<char> text;
    if (split != std::string::npos)
        text.assign(rest.begin() + split + 1, rest.end());
    text.push_back('\0');

    int32_t code = -1;
    if (!QX_CadDocumentToolkit::GetLineTypeCode(name.data(), &code) && code != 1)
        abort();
    char lineTypeName[64];
    QX_CadDocumentToolkit::GetLineTypeName(code, lineTypeName, sizeof lineTypeName);
    if (!memchr(lineTypeName, '\0', sizeof lineTypeName))
        abort();

    standin::Host host;
    sAIPreference = static_cast<const AIPreferenceSuite*>(host.FindSuite(kAIPreferenceSuite, 1004));
    if (!sAIPreference)
        abort();
    standin::SetIntegerPreference(host, "QX_MvdPreferences", "ENCODING_METHOD", 2);
    standin::SetIntegerPreference(host, "QX_MvdPreferences", "ENCODING_CODEPAGE", codePage);
    QX_CadDocumentToolkit cad;
    std::vector<char> out(outSize, 'x');
    int result = cad.ToUTF8(text.data(), out.data(), out.size());
    const char* end = static_cast<const char*>(memchr(out.data(), '\0', out.size()));
    if (!end || (result != 0 && end != out.data()) || !FuzzWholeUtf8(out.data(), end - out.data()))
        abort();
    sAIPreference = nullptr;
    return 0;
}
