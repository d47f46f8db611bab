// The one check the plug-ins make before a translated text fills in one
// text of their own ("Version %s"): a translation is outside text, and a
// "%n" or a second "%s" in it would have printf read or write through
// arguments that were never passed. Compiled into each plug-in that formats
// a translated pattern.
#pragma once

#include <stddef.h>

// True only when `format` asks for exactly one text argument ("%s", no
// flags, width or precision) and holds no other conversion but "%%".
// A null format is false.
bool IsOneTextFormat(const char* format);

// Writes `format` filled with `text` into `out` (at most `size` bytes,
// always terminated) when IsOneTextFormat(format); otherwise `format` itself
// as plain text, so that a translation that asks for anything else is shown
// but never interpreted. A null format writes an empty text.
void FormatOneText(char* out, size_t size, const char* format, const char* text);
