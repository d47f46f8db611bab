// The toolkit's temporary box design files; see CrevoTempBoxFile.h.
#include "plugins/boxtoolkit/core/CrevoTempBoxFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/system/tempitems.h"

namespace {

// Names tried before giving up: a folder holding this many is not ours to fill.
constexpr int kMaxTempNumber = 100000;

}  // namespace

int CreateTempBoxFile(char* path, size_t size)
{
    if (!path || size == 0)
        return 0;
    path[0] = '\0';
    char folder[1024];
    if (!tmpUserTempFolder(folder, sizeof folder, 1))
        return 0;
    for (int n = 0; n < kMaxTempNumber; ++n) {
        int length = snprintf(path, size, "%s/tmp%d.box", folder, n);
        if (length < 0 || static_cast<size_t>(length) >= size)
            break;
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            close(fd);
            return 1;
        }
        if (errno != EEXIST)
            break;
    }
    path[0] = '\0';
    return 0;
}
