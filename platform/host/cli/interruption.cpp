// The main job's clean-up on SIGINT and SIGTERM; see interruption.h.
//
// Everything the handler touches is prepared before the signal can come:
// the two paths in static buffers, the previous handlers saved. The handler
// reads folders with getdents64 and removes with unlinkat, which are safe
// in a signal handler where opendir and nftw are not.
#include "platform/host/cli/interruption.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

#include "platform/system/safesave.h"

namespace mainjob {
namespace {

char sOut[PATH_MAX];
char sRunFolder[PATH_MAX];
bool sInstalled = false;
struct sigaction sPreviousInt, sPreviousTerm;

// The kernel's directory record, as getdents64 fills it.
struct KernelDirent {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Calls `each(name, type)` for every entry of the open folder but "." and
// "..". False when the folder cannot be read.
template <class Each>
bool ForEachEntry(int folder, Each each)
{
    alignas(8) char buffer[4096];
    for (;;) {
        const long got = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        for (long at = 0; at < got;) {
            const KernelDirent* entry = reinterpret_cast<const KernelDirent*>(buffer + at);
            at += entry->length;
            if (strcmp(entry->name, ".") != 0 && strcmp(entry->name, "..") != 0)
                each(entry->name, entry->type);
        }
    }
}

// Removes everything inside the folder, depth first, never following a
// link (a link is removed, not what it points to). Deeper than `depth`
// levels is left: the run makes only a few.
void EmptyFolder(int folder, int depth)
{
    // Removing entries while reading may skip some: read again until a pass
    // removes nothing.
    for (int pass = 0; pass < 8; ++pass) {
        bool removed = false;
        ForEachEntry(folder, [&](const char* name, unsigned char type) {
            if (type != DT_DIR && unlinkat(folder, name, 0) == 0) {
                removed = true;
                return;
            }
            if (depth <= 0)
                return;
            const int inner = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0)
                return;
            EmptyFolder(inner, depth - 1);
            close(inner);
            removed = unlinkat(folder, name, AT_REMOVEDIR) == 0 || removed;
        });
        if (!removed || lseek(folder, 0, SEEK_SET) != 0)
            return;
    }
}

void OnSignal(int signal)
{
    const int saved = errno;
    RemoveInFlight(sOut, sRunFolder);
    errno = saved;
    // The handler was reset to the default when it ran, and the signal is
    // not blocked in it: raising it again ends the process by it.
    raise(signal);
}

bool CopyPath(char* into, const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return false;
    memcpy(into, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

void RemoveInFlight(const char* out, const char* runFolder)
{
    if (out && *out) {
        const int folder = open(out, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ForEachEntry(folder, [folder](const char* name, unsigned char type) {
                if (type != DT_DIR && safeSaveIsTemporaryName(name))
                    unlinkat(folder, name, 0);
            });
            close(folder);
        }
    }
    if (runFolder && *runFolder) {
        const int folder = open(runFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder >= 0) {
            EmptyFolder(folder, 16);
            close(folder);
            rmdir(runFolder);
        }
    }
}

InterruptionGuard::InterruptionGuard(const std::string& out, const std::string& runFolder)
{
    if (sInstalled || !CopyPath(sOut, out) || !CopyPath(sRunFolder, runFolder))
        return;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(SIGINT, &action, &sPreviousInt);
    sigaction(SIGTERM, &action, &sPreviousTerm);
    sInstalled = true;
}

InterruptionGuard::~InterruptionGuard()
{
    if (!sInstalled)
        return;
    sigaction(SIGINT, &sPreviousInt, nullptr);
    sigaction(SIGTERM, &sPreviousTerm, nullptr);
    sOut[0] = sRunFolder[0] = '\0';
    sInstalled = false;
}

}  // namespace mainjob
