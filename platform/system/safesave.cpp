// The safe save: see safesave.h for what it guarantees and refuses.
#include "platform/system/safesave.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace {

int systemOpen(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags | O_CLOEXEC, mode);
}

ssize_t systemWrite(int fd, const void* data, size_t count)
{
    ssize_t done;
    do
        done = ::write(fd, data, count);
    while (done < 0 && errno == EINTR);
    return done;
}

const SafeSaveOps kSystemOps = {systemOpen, systemWrite, ::fsync, ::fchown, ::fchmod, ::close, ::rename, ::unlink};
const SafeSaveOps* s_ops = &kSystemOps;

// Links are followed this many times at most (the kernel's own limit).
const int kMaxLinks = 40;
// Letters or digits between the temporary name's prefix and suffix.
const size_t kUniqueLength = 6;
const char kUniqueCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Names tried before giving up on a folder where every one is taken.
const int kNameAttempts = 100;

// The reason a failed call gives, for the step it failed in.
SafeSaveResult reasonOf(int error, SafeSaveResult permission)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return permission;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return kSafeSaveNoRoom;
    case ENAMETOOLONG:
        return kSafeSaveNameTooLong;
    case ENOENT:
    case ENOTDIR:
        return kSafeSaveNoFolder;
    case EISDIR:
        return kSafeSaveNotRegularFile;
    default:
        return kSafeSaveFailed;
    }
}

// The errno a reason stands for, for callers that speak errno.
int errnoOf(SafeSaveResult result)
{
    switch (result) {
    case kSafeSaveDone:
        return 0;
    case kSafeSaveLocked:
        return EPERM;
    case kSafeSaveNoFilePermission:
    case kSafeSaveNoFolderPermission:
        return EACCES;
    case kSafeSaveNoRoom:
        return ENOSPC;
    case kSafeSaveNameTooLong:
        return ENAMETOOLONG;
    case kSafeSaveNotRegularFile:
        return EISDIR;
    case kSafeSaveNoFolder:
        return ENOENT;
    case kSafeSaveFailed:
        break;
    }
    return EIO;
}

// The path that is really replaced: path itself, or the final target of the
// symbolic links it names. kSafeSaveDone, or why it cannot be found.
SafeSaveResult finalTarget(const char* path, std::string* target)
{
    *target = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info;
        if (::lstat(target->c_str(), &info) != 0) {
            // A missing file is made; a missing folder is the next step's.
            if (errno == ENOENT)
                return kSafeSaveDone;
            return reasonOf(errno, kSafeSaveNoFolderPermission);
        }
        if (!S_ISLNK(info.st_mode))
            return kSafeSaveDone;
        char link[PATH_MAX];
        ssize_t length = ::readlink(target->c_str(), link, sizeof link - 1);
        if (length < 0)
            return reasonOf(errno, kSafeSaveNoFolderPermission);
        link[length] = '\0';
        if (link[0] == '/') {
            *target = link;
        } else {
            size_t slash = target->rfind('/');
            *target = (slash == std::string::npos ? std::string() : target->substr(0, slash + 1)) + link;
        }
        if (target->size() >= PATH_MAX)
            return kSafeSaveNameTooLong;
    }
    return kSafeSaveFailed;  // a loop of links
}

// Fills save's target fields from path: kSafeSaveDone when the target may be
// replaced (or made), else why not. Touches nothing.
SafeSaveResult checkTarget(SafeSave* save, const char* path)
{
    save->fd = -1;
    save->temporary[0] = save->target[0] = '\0';
    save->replacing = 0;
    if (path == nullptr || path[0] == '\0')
        return kSafeSaveFailed;
    if (strlen(path) >= PATH_MAX)
        return kSafeSaveNameTooLong;
    std::string target;
    SafeSaveResult found = finalTarget(path, &target);
    if (found != kSafeSaveDone)
        return found;
    memcpy(save->target, target.c_str(), target.size() + 1);

    struct stat existing;
    if (::lstat(save->target, &existing) != 0)
        return errno == ENOENT ? kSafeSaveDone : reasonOf(errno, kSafeSaveNoFolderPermission);
    if (!S_ISREG(existing.st_mode))
        return kSafeSaveNotRegularFile;
    // Even the super-user, whom permissions do not stop, leaves a file its
    // owner made read-only as it is.
    if ((existing.st_mode & S_IWUSR) == 0)
        return kSafeSaveLocked;
    // Could this user write the file in place? The rename would let anyone
    // who may write the folder replace another user's file.
    if (::faccessat(AT_FDCWD, save->target, W_OK, AT_EACCESS) != 0)
        return reasonOf(errno, kSafeSaveNoFilePermission);
    save->replacing = 1;
    save->mode = existing.st_mode & 07777;
    save->owner = existing.st_uid;
    save->group = existing.st_gid;
    return kSafeSaveDone;
}

// A name no earlier attempt produced: the process, the clock and a counter
// mixed, so that two processes saving into one folder rarely collide (the
// exclusive open settles it when they do).
void uniquePart(char* out)
{
    static unsigned long long counter = 0;
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long x = (static_cast<unsigned long long>(::getpid()) << 40) ^
                           static_cast<unsigned long long>(now.tv_nsec) ^
                           (static_cast<unsigned long long>(now.tv_sec) << 20) ^ (++counter * 0x9E3779B97F4A7C15ull);
    for (size_t i = 0; i < kUniqueLength; ++i) {
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 27;
        out[i] = kUniqueCharacters[x % (sizeof kUniqueCharacters - 1)];
    }
    out[kUniqueLength] = '\0';
}

SafeSaveResult createTemporary(SafeSave* save)
{
    std::string target = save->target;
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // A replacement stays private until it has the replaced file's mode; a
    // new file has the umask's mode from the start, as any new file would.
    mode_t mode = save->replacing ? 0600 : 0666;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        char unique[kUniqueLength + 1];
        uniquePart(unique);
        std::string name = folder + kSafeSaveTemporaryPrefix + unique + kSafeSaveTemporarySuffix;
        if (name.size() >= PATH_MAX)
            return kSafeSaveNameTooLong;
        int fd = s_ops->open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
        if (fd >= 0) {
            save->fd = fd;
            memcpy(save->temporary, name.c_str(), name.size() + 1);
            return kSafeSaveDone;
        }
        if (errno != EEXIST)
            return reasonOf(errno, kSafeSaveNoFolderPermission);
    }
    return kSafeSaveFailed;
}

// The replaced file's owner, group and mode on the new file: the owner and
// group where the process may set them, the mode always (after the owner,
// since a change of owner clears the set-user-ID bits).
SafeSaveResult keepAttributes(int fd, const SafeSave* save)
{
    if (!save->replacing)
        return kSafeSaveDone;
    if (save->owner != ::geteuid() || save->group != ::getegid()) {
        if (s_ops->fchown(fd, save->owner, save->group) != 0)
            s_ops->fchown(fd, static_cast<uid_t>(-1), save->group);  // the group alone, where we belong to it
    }
    if (s_ops->fchmod(fd, save->mode) != 0)
        return reasonOf(errno, kSafeSaveNoFilePermission);
    return kSafeSaveDone;
}

// Makes the rename itself durable; a folder that cannot be synced leaves
// the file in place all the same.
void syncFolderOf(const char* path)
{
    std::string folder = path;
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : folder.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

SafeSaveResult renameIntoPlace(const char* from, const char* to)
{
    if (s_ops->rename(from, to) != 0)
        return reasonOf(errno, kSafeSaveNoFolderPermission);
    syncFolderOf(to);
    return kSafeSaveDone;
}

}  // namespace

const char kSafeSaveTemporaryPrefix[] = ".kvsave-";
const char kSafeSaveTemporarySuffix[] = ".tmp";

const char* safeSaveReasonText(SafeSaveResult result)
{
    switch (result) {
    case kSafeSaveDone:
        return "saved";
    case kSafeSaveLocked:
        return "the file is locked";
    case kSafeSaveNoFilePermission:
        return "no permission to write the file";
    case kSafeSaveNoFolderPermission:
        return "no permission to write in the folder";
    case kSafeSaveNoRoom:
        return "no room left on the disk";
    case kSafeSaveNameTooLong:
        return "the name is too long";
    case kSafeSaveNotRegularFile:
        return "not a regular file";
    case kSafeSaveNoFolder:
        return "no such folder";
    case kSafeSaveFailed:
        break;
    }
    return "the file could not be written";
}

const SafeSaveOps* safeSaveSetOps(const SafeSaveOps* ops)
{
    const SafeSaveOps* previous = s_ops;
    s_ops = ops ? ops : &kSystemOps;
    return previous;
}

const SafeSaveOps* safeSaveSystemOps(void)
{
    return &kSystemOps;
}

int safeSaveIsTemporaryName(const char* name)
{
    if (name == nullptr)
        return 0;
    size_t prefix = strlen(kSafeSaveTemporaryPrefix);
    size_t suffix = strlen(kSafeSaveTemporarySuffix);
    if (strlen(name) != prefix + kUniqueLength + suffix || strncmp(name, kSafeSaveTemporaryPrefix, prefix) != 0 ||
        strcmp(name + prefix + kUniqueLength, kSafeSaveTemporarySuffix) != 0)
        return 0;
    for (size_t i = prefix; i < prefix + kUniqueLength; ++i)
        if (!strchr(kUniqueCharacters, name[i]) || name[i] == '\0')
            return 0;
    return 1;
}

SafeSaveResult safeSaveBegin(SafeSave* save, const char* path)
{
    SafeSaveResult result = checkTarget(save, path);
    if (result == kSafeSaveDone)
        result = createTemporary(save);
    return result;
}

SafeSaveResult safeSaveWrite(SafeSave* save, const void* data, size_t size)
{
    if (save->fd < 0 || (data == nullptr && size > 0))
        return kSafeSaveFailed;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t done = s_ops->write(save->fd, bytes, size);
        if (done < 0)
            return reasonOf(errno, kSafeSaveNoFilePermission);
        if (done == 0)
            return kSafeSaveNoRoom;  // a device that takes nothing more is full
        bytes += done;
        size -= static_cast<size_t>(done);
    }
    return kSafeSaveDone;
}

SafeSaveResult safeSaveCommit(SafeSave* save)
{
    if (save->fd < 0)
        return kSafeSaveFailed;
    SafeSaveResult result = keepAttributes(save->fd, save);
    if (result == kSafeSaveDone && s_ops->fsync(save->fd) != 0)
        result = reasonOf(errno, kSafeSaveFailed);
    // A file system may report the lack of room only when the file closes.
    if (s_ops->close(save->fd) != 0 && result == kSafeSaveDone)
        result = reasonOf(errno, kSafeSaveFailed);
    save->fd = -1;
    if (result == kSafeSaveDone)
        result = renameIntoPlace(save->temporary, save->target);
    if (result != kSafeSaveDone)
        s_ops->unlink(save->temporary);
    save->temporary[0] = '\0';
    return result;
}

void safeSaveAbort(SafeSave* save)
{
    if (save->fd >= 0)
        s_ops->close(save->fd);
    save->fd = -1;
    if (save->temporary[0] != '\0')
        s_ops->unlink(save->temporary);
    save->temporary[0] = '\0';
}

SafeSaveResult safeSaveFile(const char* path, const void* data, size_t size)
{
    if (data == nullptr && size > 0)
        return kSafeSaveFailed;
    SafeSave save;
    SafeSaveResult result = safeSaveBegin(&save, path);
    if (result != kSafeSaveDone)
        return result;
    result = safeSaveWrite(&save, data, size);
    if (result != kSafeSaveDone) {
        safeSaveAbort(&save);
        return result;
    }
    return safeSaveCommit(&save);
}

SafeSaveResult safeSaveReplaceWith(const char* written, const char* path)
{
    SafeSave save;
    SafeSaveResult result = written && written[0] ? checkTarget(&save, path) : kSafeSaveFailed;
    if (result == kSafeSaveDone && save.replacing) {
        int fd = s_ops->open(written, O_RDONLY | O_NOFOLLOW, 0);
        if (fd < 0) {
            result = reasonOf(errno, kSafeSaveNoFilePermission);
        } else {
            result = keepAttributes(fd, &save);
            if (s_ops->close(fd) != 0 && result == kSafeSaveDone)
                result = reasonOf(errno, kSafeSaveFailed);
        }
    }
    if (result == kSafeSaveDone)
        result = renameIntoPlace(written, save.target);
    errno = errnoOf(result);
    return result;
}
