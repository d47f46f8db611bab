// What the fuzz targets of document tags share: the input split into tag
// texts, the host suites bound (a missing one stops the run), and the check
// that a converter's output is whole UTF-8 characters.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "platform/host/host.h"

// The bytes split at newline bytes into `count` texts; bytes past the last
// text's end are dropped, missing texts are empty.
inline std::vector<std::string> FuzzFields(const uint8_t* data, size_t size, size_t count)
{
    std::vector<std::string> fields(count);
    size_t field = 0;
    for (size_t i = 0; i < size && field < fields.size(); ++i) {
        if (data[i] == '\n')
            ++field;
        else
            fields[field] += static_cast<char>(data[i]);
    }
    return fields;
}

template <class Suite>
void FuzzBind(standin::Host& host, QXW_SuiteRef<Suite>& ref, const char* name, int32_t version)
{
    ref = static_cast<const Suite*>(host.FindSuite(name, version));
    if (!ref)
        abort();
}

// Whether the bytes are whole UTF-8 characters.
inline bool FuzzWholeUtf8(const char* text, size_t length)
{
    for (size_t i = 0; i < length;) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t size = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (size == 0 || i + size > length)
            return false;
        for (size_t k = 1; k < size; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += size;
    }
    return true;
}
