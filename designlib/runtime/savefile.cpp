// Safe replacement of a file by new bytes, for the design library's writers
// (the box design file writer first). See savefile.h for the guarantees.
#include "designlib/runtime/savefile.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int systemOpen(const char *path, int flags, mode_t mode)
{
    return ::open(path, flags | O_CLOEXEC, mode);
}

ssize_t systemWrite(int fd, const void *data, size_t count)
{
    ssize_t done;
    do
        done = ::write(fd, data, count);
    while (done < 0 && errno == EINTR);
    return done;
}

const SaveFileOps kSystemOps = {systemOpen, systemWrite, ::fsync, ::fchmod, ::close, ::rename, ::unlink};
const SaveFileOps *s_ops = &kSystemOps;

// Links are followed this many times at most (the kernel's own limit).
const int kMaxLinks = 40;

// The path that is really replaced: path itself, or the final target of the
// symbolic links it names. Empty on a link that cannot be read.
std::string finalTarget(const char *path)
{
    std::string target = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info;
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return target;
        char link[PATH_MAX];
        ssize_t length = ::readlink(target.c_str(), link, sizeof link - 1);
        if (length < 0)
            return std::string();
        link[length] = '\0';
        if (link[0] == '/') {
            target = link;
        } else {
            size_t slash = target.rfind('/');
            target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + link;
        }
    }
    return std::string();
}

bool writeAll(int fd, const void *data, size_t size)
{
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t done = s_ops->write(fd, bytes, size);
        if (done <= 0)
            return false;
        bytes += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

}  // namespace

const SaveFileOps *saveSetFileOps(const SaveFileOps *ops)
{
    const SaveFileOps *previous = s_ops;
    s_ops = ops ? ops : &kSystemOps;
    return previous;
}

const SaveFileOps *saveSystemFileOps(void)
{
    return &kSystemOps;
}

int saveReplaceFile(const char *path, const void *data, size_t size)
{
    if (path == nullptr || path[0] == '\0' || (data == nullptr && size > 0))
        return 0;
    std::string target = finalTarget(path);
    if (target.empty())
        return 0;
    struct stat existing;
    bool replacing = ::stat(target.c_str(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode))
        return 0;

    // The new file sits beside the target so that the rename never crosses
    // a file system; its name is new (O_EXCL), never a file someone left.
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".save%ld-%d.tmp", static_cast<long>(::getpid()), attempt);
        temporary = folder + name;
        fd = s_ops->open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno != EEXIST)
            return 0;
    }
    if (fd < 0)
        return 0;

    bool ok = writeAll(fd, data, size);
    if (ok && replacing)
        ok = s_ops->fchmod(fd, existing.st_mode & 07777) == 0;
    if (ok)
        ok = s_ops->fsync(fd) == 0;
    if (s_ops->close(fd) != 0)
        ok = false;
    if (ok)
        ok = s_ops->rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        s_ops->unlink(temporary.c_str());
    return ok ? 1 : 0;
}
