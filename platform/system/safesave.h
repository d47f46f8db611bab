// The one way a file of the user's or of the system is replaced: the new
// bytes go to a new file created exclusively in the target's folder (the
// folder of a symbolic link's final target, so the link stays a link), every
// write is checked, the data is synced, the replaced file's owner, group and
// mode are put on the new file, and only then is it renamed over the target.
// On any failure the new file is removed and the target keeps every byte it
// had. Every writer of the product and of the stand-in host goes through
// here (the object-file writer through its rename step).
//
// A target is refused before anything is created when it is locked (no write
// bit for its owner: 0444), for every user including the super-user, or when
// this user could not write it in place (another user's file without write
// permission for us), or when it is not a regular file.
//
// Kept: content, mode, owner and group (the owner only where the process may
// set it: the super-user keeps a colleague's file theirs; an ordinary user who
// replaces a group-writable file of another user becomes its owner). Not
// kept: extended attributes, access control lists and further hard links (a
// hard link elsewhere keeps the old bytes).
//
// The file operations are replaceable so that tests can make any one step
// fail (a full disk); main thread only.
#pragma once

#include <limits.h>
#include <stddef.h>
#include <sys/types.h>

// Why a save failed; kSafeSaveDone when it did not.
enum SafeSaveResult {
    kSafeSaveDone = 0,
    kSafeSaveLocked,              // the file has no write bit for its owner
    kSafeSaveNoFilePermission,    // this user may not write the file
    kSafeSaveNoFolderPermission,  // this user may not create or replace a file in its folder
    kSafeSaveNoRoom,              // the disk or the user's quota is full
    kSafeSaveNameTooLong,         // the path, or a name in it, is longer than the system takes
    kSafeSaveNotRegularFile,      // the path names a folder, a device, a pipe...
    kSafeSaveNoFolder,            // the folder does not exist
    kSafeSaveFailed,              // anything else: no path, a link loop, an input/output error
};

// A short English text of the reason, for logs; never null.
const char* safeSaveReasonText(SafeSaveResult result);

// The system calls the save goes through; each behaves like its POSIX
// namesake (errors through errno).
struct SafeSaveOps {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, size_t count);
    int (*fsync)(int fd);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*fchmod)(int fd, mode_t mode);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};

// Installs ops (null restores the system's) and returns the previous ones.
const SafeSaveOps* safeSaveSetOps(const SafeSaveOps* ops);
const SafeSaveOps* safeSaveSystemOps(void);

// Temporary files are named kSafeSaveTemporaryPrefix, six letters or digits,
// kSafeSaveTemporarySuffix (".kvsave-Ab3xQ9.tmp"). A writer that empties a
// folder of its own files recognises a save's leftover (from a process that
// was killed mid-save) by the name alone.
extern const char kSafeSaveTemporaryPrefix[];
extern const char kSafeSaveTemporarySuffix[];
// 1 when name (a file name without folder) has the temporary files' form.
int safeSaveIsTemporaryName(const char* name);

// A save in progress, for writers that produce their bytes piece by piece.
struct SafeSave {
    int fd;                     // the temporary file, open for writing; -1 when none
    char temporary[PATH_MAX];   // its path
    char target[PATH_MAX];      // the file it will replace (links followed)
    int replacing;              // a file is there now; its attributes follow
    mode_t mode;
    uid_t owner;
    gid_t group;
};

// Checks the target and creates the temporary file. On kSafeSaveDone the
// writer writes through safeSaveWrite (or save->fd) and ends with
// safeSaveCommit or safeSaveAbort; on any other result nothing was created
// and save->fd is -1.
SafeSaveResult safeSaveBegin(SafeSave* save, const char* path);
// Writes all size bytes to the temporary file (short writes continued).
SafeSaveResult safeSaveWrite(SafeSave* save, const void* data, size_t size);
// Syncs and closes the temporary file and renames it over the target. Any
// failure removes the temporary file. The save is finished either way.
SafeSaveResult safeSaveCommit(SafeSave* save);
// Closes and removes the temporary file; the target is untouched.
void safeSaveAbort(SafeSave* save);

// The whole save in one call: size bytes of data become the file at path.
SafeSaveResult safeSaveFile(const char* path, const void* data, size_t size);

// For a writer that made, wrote and synced its own new file (written, in the
// target's folder) and closed it: checks the target at path as
// safeSaveBegin does, puts the target's owner, group and mode on written and
// renames it over the target. Does not remove written on failure (its maker
// does). Sets errno to match a failure (EACCES, ENOSPC, ENAMETOOLONG...).
SafeSaveResult safeSaveReplaceWith(const char* written, const char* path);
