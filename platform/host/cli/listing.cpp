// The host listings of standin-host (listing.h).
#include "platform/host/cli/listing.h"

#include <string>

namespace standin {

std::string FormatResult(ASErr result)
{
    char text[40];
    if (result > -65536 && result < 65536) {
        snprintf(text, sizeof text, "%d", static_cast<int>(result));
        return text;
    }
    uint32_t word = static_cast<uint32_t>(result);
    char code[5] = {static_cast<char>(word >> 24), static_cast<char>(word >> 16),
                    static_cast<char>(word >> 8), static_cast<char>(word), 0};
    bool printable = true;
    for (int i = 0; i < 4; ++i)
        printable = printable && code[i] >= 0x20 && code[i] < 0x7F;
    if (printable)
        snprintf(text, sizeof text, "0x%08X '%s'", static_cast<unsigned>(word), code);
    else
        snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(word));
    return text;
}

void PrintRegistrations(Host& host, FILE* out, const char* indent)
{
    for (const auto& n : host.Notifiers())
        fprintf(out, "%snotifier %s: \"%s\" on \"%s\"\n", indent, n.plugin.c_str(), n.name.c_str(),
                n.type.c_str());
    for (const auto& t : host.Timers())
        fprintf(out, "%stimer %s: \"%s\" period %d %s\n", indent, t.plugin.c_str(), t.name.c_str(),
                static_cast<int>(t.period), t.active ? "active" : "inactive");
    for (const auto& t : host.Tools())
        fprintf(out, "%stool %s: \"%s\" title \"%s\"\n", indent, t.plugin.c_str(), t.name.c_str(),
                t.title.c_str());
    for (const auto& a : host.Annotators())
        fprintf(out, "%sannotator %s: \"%s\" %s\n", indent, a.plugin.c_str(), a.name.c_str(),
                a.active ? "active" : "inactive");
    // The host's own empty groups alone are not worth a listing.
    std::string menus = host.MenuTree();
    if (menus.find("  item ") == std::string::npos)
        return;
    size_t start = 0;
    while (start < menus.size()) {
        size_t end = menus.find('\n', start);
        if (end == std::string::npos)
            end = menus.size();
        fprintf(out, "%s%s\n", indent, menus.substr(start, end - start).c_str());
        start = end + 1;
    }
}

}  // namespace standin
