// Fuzzes the readers of the distribution tags' texts that any document may
// carry: the panel list ("count:n1,n2,...") and the distribution number.
// The input is one tag text. Nothing may crash; a list read must hold no
// more numbers than its count says, an unreadable one none, and a list read
// must read back the same once written again. Seeds:
// fuzz/distribution_tags_seeds.py.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "plugins/viewer3d/core/QX_DistributionTags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A tag is a C text: it ends at its first NUL.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* tag = text.c_str();

    std::vector<int32_t> panels;
    const int result = QX_ParsePanelList(tag, &panels);
    if (result != 0 && result != 1)
        abort();
    if (result == 1 && !panels.empty())
        abort();
    if (result == 0) {
        const long long stated = strtoll(tag, nullptr, 10);
        if (stated < 0 || static_cast<long long>(panels.size()) > stated)
            abort();
        std::vector<int32_t> again;
        const std::string written = QX_FormatPanelList(panels.data(), static_cast<int32_t>(panels.size()));
        if (QX_ParsePanelList(written.c_str(), &again) != 0 || again != panels)
            abort();
    }

    int32_t number = 7;
    if (QX_ParseDistributionNumber(tag, &number)) {
        int32_t again = 0;
        if (!QX_ParseDistributionNumber(std::to_string(number).c_str(), &again) || again != number)
            abort();
    } else if (number != 7) {
        abort();  // a failed read leaves the number as it was
    }
    return 0;
}
