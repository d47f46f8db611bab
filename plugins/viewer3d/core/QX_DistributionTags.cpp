// Reading and writing the distribution tags' texts; see QX_DistributionTags.h.
#include "plugins/viewer3d/core/QX_DistributionTags.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

namespace {

enum class Read {
    kNumber,
    kNone,        // no digits where a number was looked for
    kOutOfRange,  // digits, but not an int32
};

// One decimal number as "%d" would read it, but with its range checked:
// "%d" on a number past int32 is undefined, strtol says so.
Read ReadInt32(const char* text, int32_t* value, const char** end)
{
    char* stop = nullptr;
    errno = 0;
    const long long read = strtoll(text, &stop, 10);
    if (stop == text)
        return Read::kNone;
    *end = stop;
    if (errno == ERANGE || read < INT32_MIN || read > INT32_MAX)
        return Read::kOutOfRange;
    *value = static_cast<int32_t>(read);
    return Read::kNumber;
}

}  // namespace

int QX_ParsePanelList(const char* text, std::vector<int32_t>* panels)
{
    panels->clear();
    if (!text)
        return 1;
    int32_t count = 0;
    const char* end = text;
    if (ReadInt32(text, &count, &end) != Read::kNumber || count < 0)
        return 1;
    const char* cursor = strchr(text, ':');
    if (!cursor)
        return 1;
    // The count only bounds the reading; the list grows with what is there,
    // so a count of a billion costs nothing.
    while (static_cast<int32_t>(panels->size()) < count) {
        int32_t number = 0;
        const Read read = ReadInt32(cursor + 1, &number, &end);
        if (read == Read::kOutOfRange) {
            panels->clear();
            return 1;
        }
        if (read == Read::kNone)
            break;
        panels->push_back(number);
        cursor = strchr(end, ',');
        if (!cursor)
            break;
    }
    return 0;
}

std::string QX_FormatPanelList(const int32_t* panels, int32_t count)
{
    std::string text = std::to_string(count < 0 ? 0 : count) + ":";
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(panels[i]);
    }
    return text;
}

bool QX_ParseDistributionNumber(const char* text, int32_t* number)
{
    if (!text)
        return false;
    int32_t value = 0;
    const char* end = text;
    if (ReadInt32(text, &value, &end) != Read::kNumber)
        return false;
    *number = value;
    return true;
}
