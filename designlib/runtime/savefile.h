// Replacing a file safely: the library's writers hand over the finished
// bytes and this module puts them in place in one step. The bytes go to a new
// file created exclusively in the target's folder (the folder of a symbolic
// link's final target, so the link stays a link), every write is checked, the
// data is synced, and only then is the new file renamed over the target. On
// any failure the new file is removed and the target keeps every byte it had.
//
// The file operations are replaceable so that tests can make any one step
// fail; main thread only.
#pragma once

#include <stddef.h>
#include <sys/types.h>

// The system calls the save goes through; each behaves like its POSIX
// namesake (errors through errno).
struct SaveFileOps {
    int (*open)(const char *path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void *data, size_t count);
    int (*fsync)(int fd);
    int (*fchmod)(int fd, mode_t mode);
    int (*close)(int fd);
    int (*rename)(const char *from, const char *to);
    int (*unlink)(const char *path);
};

// Writes size bytes of data as the file at path, replacing what is there.
// The replacement keeps the permission bits of the file it replaces; a new
// file gets 0666 less the process's umask. Returns 1 when the file is in
// place, 0 on any failure (no folder, no room, a failed write, sync or
// rename), leaving no temporary file behind and the old file as it was.
int saveReplaceFile(const char *path, const void *data, size_t size);

// Installs ops (null restores the system's) and returns the previous ones.
const SaveFileOps *saveSetFileOps(const SaveFileOps *ops);
const SaveFileOps *saveSystemFileOps(void);
