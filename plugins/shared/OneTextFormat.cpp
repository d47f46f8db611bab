// The checked fill of a translated one-text pattern, shared by the plug-ins'
// About boxes.
#include "plugins/shared/OneTextFormat.h"

#include <stdio.h>

bool IsOneTextFormat(const char* format)
{
    if (!format)
        return false;
    int texts = 0;
    for (const char* c = format; *c; ++c) {
        if (*c != '%')
            continue;
        if (c[1] == '%') {
            ++c;
        } else if (c[1] == 's') {
            ++texts;
            ++c;
        } else {
            return false;
        }
    }
    return texts == 1;
}

void FormatOneText(char* out, size_t size, const char* format, const char* text)
{
    if (!out || size == 0)
        return;
    if (!format) {
        out[0] = '\0';
        return;
    }
    if (IsOneTextFormat(format)) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // Checked above to read exactly the one text given.
        snprintf(out, size, format, text ? text : "");
#pragma GCC diagnostic pop
    } else {
        snprintf(out, size, "%s", format);
    }
}
