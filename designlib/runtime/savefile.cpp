// Safe replacement of a file by new bytes for the design library's writers.
// See savefile.h.
#include "designlib/runtime/savefile.h"

#include "platform/system/safesave.h"

int saveReplaceFile(const char *path, const void *data, size_t size)
{
    return safeSaveFile(path, data, size) == kSafeSaveDone ? 1 : 0;
}
