// The safe save: a table of targets (own, locked, another user's, in a
// read-only folder, behind a link, too long, not a file, on a full disk),
// each saved by the super-user or by an unprivileged user, and what became
// of the file and its folder. Run as root, the unprivileged saver is a forked
// child that switches to "nobody"; run as an ordinary user, that user saves
// and the rows that need the super-user are skipped.
#include "platform/system/safesave.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace safesavetest {

const char kOldBytes[] = "the designer's earlier file";
const char kNewBytes[] = "the new bytes, longer than the old ones were";

enum class Saver { kRoot, kUser };
enum class Fixture {
    kNew,                  // no file yet
    kOwn,                  // the saver's own file
    kOthers,               // another user's file, another user's group, in a folder all may write
    kOthersOurGroup,       // the same, the file's group being the saver's
    kReadOnlyFolder,       // the saver's own file in the saver's folder of mode 0555
    kLink,                 // a link to the saver's own file
    kTooLongName,          // a file name of 300 bytes
    kTooLongPath,          // short names, PATH_MAX bytes in all
    kFolder,               // the name is a folder
    kFifo,                 // the name is a FIFO (opening it would block)
    kMissingFolder,        // a folder of the path does not exist
    kFullDisk,             // the saver's own file; the disk fills after 10 bytes
    kFullOnClose,          // the saver's own file; the quota is found full at close
};
enum class Owner { kKept, kSaverGroupKept };

struct Case {
    const char* what;
    Saver saver;
    Fixture fixture;
    mode_t mode;  // of the file there before
    SafeSaveResult expected;
    Owner owner;  // after a good save
};

struct Identity {
    uid_t uid;
    gid_t gid;
};

Identity Nobody()
{
    const passwd* entry = getpwnam("nobody");
    return entry ? Identity{entry->pw_uid, entry->pw_gid} : Identity{65534, 65534};
}

// The injected failures of the full-disk rows.
int g_writeBudget = -1;     // bytes the disk still takes; -1: no limit
bool g_failClose = false;

ssize_t FillingWrite(int fd, const void* data, size_t count)
{
    if (g_writeBudget >= 0) {
        if (g_writeBudget == 0) {
            errno = ENOSPC;
            return -1;
        }
        count = std::min(count, static_cast<size_t>(g_writeBudget));
        g_writeBudget -= static_cast<int>(count);
    }
    return safeSaveSystemOps()->write(fd, data, count);
}
int QuotaClose(int fd)
{
    int result = safeSaveSystemOps()->close(fd);
    if (g_failClose) {
        errno = EDQUOT;
        return -1;
    }
    return result;
}

// Runs the save as who: in this process, or in a child that becomes who
// first. The child's answer comes back as its exit status; 99 means the
// child could not reach the folder (a private TMPDIR).
int SaveAs(const Identity& who, const std::string& path, const std::string& reach)
{
    if (who.uid == geteuid())
        return safeSaveFile(path.c_str(), kNewBytes, sizeof kNewBytes - 1);
    pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(who.gid) != 0 || setuid(who.uid) != 0)
            _exit(98);
        if (access(reach.c_str(), X_OK) != 0)
            _exit(99);
        _exit(safeSaveFile(path.c_str(), kNewBytes, sizeof kNewBytes - 1));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class SafeSaveCases : public ::testing::Test {
protected:
    void SetUp() override
    {
        mask_ = umask(027);
        previous_ = safeSaveSetOps(&ops_);
    }
    void TearDown() override
    {
        safeSaveSetOps(previous_);
        umask(mask_);
        g_writeBudget = -1;
        g_failClose = false;
    }
    // Empty when the case can run here, else why not.
    static std::string Unrunnable(const Case& k)
    {
        bool root = geteuid() == 0;
        if (k.saver == Saver::kRoot && !root)
            return "needs the super-user";
        if (!root && (k.fixture == Fixture::kOthers || k.fixture == Fixture::kOthersOurGroup))
            return "another user's file can be made only by the super-user";
        return std::string();
    }
    void Run(const Case& k);

    SafeSaveOps ops_ = {safeSaveSystemOps()->open,  FillingWrite,
                        safeSaveSystemOps()->fsync, safeSaveSystemOps()->fchown,
                        safeSaveSystemOps()->fchmod, QuotaClose,
                        safeSaveSystemOps()->rename, safeSaveSystemOps()->unlink};
    const SafeSaveOps* previous_ = nullptr;
    mode_t mask_ = 022;
};

void SafeSaveCases::Run(const Case& k)
{
    SCOPED_TRACE(k.what);
    std::string why = Unrunnable(k);
    if (!why.empty()) {
        std::printf("  skipped \"%s\": %s\n", k.what, why.c_str());
        return;
    }
    bool root = geteuid() == 0;
    Identity saver = k.saver == Saver::kRoot ? Identity{0, 0} : root ? Nobody() : Identity{geteuid(), getegid()};
    Identity other = saver.uid == 0 ? Nobody() : Identity{0, 0};

    testsupport::TempDir dir;
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
    std::string folder = dir.file("work");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    bool shared = k.fixture == Fixture::kOthers || k.fixture == Fixture::kOthersOurGroup;
    Identity folderOwner = shared ? other : saver;
    if (root) {
        ASSERT_EQ(0, chown(folder.c_str(), folderOwner.uid, folderOwner.gid));
    }
    if (shared) {
        ASSERT_EQ(0, chmod(folder.c_str(), 0777));
    }

    std::string file = folder + "/design.box";
    std::string path = file;
    bool hasFile = true;
    Identity fileOwner = shared ? other : saver;
    if (k.fixture == Fixture::kOthersOurGroup)
        fileOwner.gid = saver.gid;
    switch (k.fixture) {
    case Fixture::kNew:
    case Fixture::kMissingFolder:
    case Fixture::kTooLongName:
    case Fixture::kTooLongPath:
        hasFile = false;
        break;
    case Fixture::kFolder:
        ASSERT_EQ(0, mkdir(file.c_str(), 0755));
        hasFile = false;
        break;
    case Fixture::kFifo:
        ASSERT_EQ(0, mkfifo(file.c_str(), 0666));
        hasFile = false;
        break;
    default:
        break;
    }
    if (hasFile) {
        testsupport::WriteFile(file, kOldBytes);
        if (root) {
            ASSERT_EQ(0, chown(file.c_str(), fileOwner.uid, fileOwner.gid));
        }
        ASSERT_EQ(0, chmod(file.c_str(), k.mode));
    }
    if (k.fixture == Fixture::kLink) {
        path = folder + "/link.box";
        ASSERT_EQ(0, symlink("design.box", path.c_str()));
        if (root) {
            ASSERT_EQ(0, lchown(path.c_str(), saver.uid, saver.gid));
        }
    }
    if (k.fixture == Fixture::kMissingFolder)
        path = folder + "/no/such/design.box";
    if (k.fixture == Fixture::kTooLongName)
        path = folder + "/" + std::string(300, 'n') + ".box";
    if (k.fixture == Fixture::kTooLongPath) {
        path = folder;
        while (path.size() < PATH_MAX)
            path += "/sub";
    }
    if (k.fixture == Fixture::kFullDisk)
        g_writeBudget = 10;
    if (k.fixture == Fixture::kFullOnClose)
        g_failClose = true;
    if (k.fixture == Fixture::kReadOnlyFolder) {
        ASSERT_EQ(0, chmod(folder.c_str(), 0555));
    }
    std::vector<std::string> before = testsupport::FolderEntries(folder);
    struct stat old {};
    if (hasFile) {
        ASSERT_EQ(0, stat(file.c_str(), &old));
    }

    int result = SaveAs(saver, path, folder);
    chmod(folder.c_str(), 0755);
    if (result == 99) {
        std::printf("  skipped \"%s\": the unprivileged user cannot reach %s\n", k.what, folder.c_str());
        return;
    }
    EXPECT_EQ(k.expected, result) << safeSaveReasonText(static_cast<SafeSaveResult>(result));

    // No temporary file is ever left, and a link stays a link.
    std::vector<std::string> after = testsupport::FolderEntries(folder);
    if (k.expected == kSafeSaveDone && k.fixture == Fixture::kNew)
        EXPECT_EQ(std::vector<std::string>{"design.box"}, after);
    else
        EXPECT_EQ(before, after);
    struct stat now {};
    if (k.fixture == Fixture::kLink) {
        ASSERT_EQ(0, lstat(path.c_str(), &now));
        EXPECT_TRUE(S_ISLNK(now.st_mode));
    }

    if (k.expected != kSafeSaveDone) {
        if (hasFile) {
            EXPECT_EQ(kOldBytes, testsupport::ReadFile(file));
            ASSERT_EQ(0, stat(file.c_str(), &now));
            EXPECT_EQ(old.st_ino, now.st_ino);
            EXPECT_EQ(old.st_mode, now.st_mode);
            EXPECT_EQ(old.st_uid, now.st_uid);
        }
        return;
    }
    EXPECT_EQ(kNewBytes, testsupport::ReadFile(file));
    ASSERT_EQ(0, stat(file.c_str(), &now));
    EXPECT_TRUE(S_ISREG(now.st_mode));
    if (!hasFile) {
        EXPECT_EQ(0640u, now.st_mode & 07777);  // 0666 under the umask 027
        EXPECT_EQ(saver.uid, now.st_uid);
        return;
    }
    EXPECT_EQ(k.mode, now.st_mode & 07777);
    EXPECT_EQ(k.owner == Owner::kKept ? fileOwner.uid : saver.uid, now.st_uid);
    EXPECT_EQ(fileOwner.gid, now.st_gid);
}

TEST_F(SafeSaveCases, EachTargetIsSavedOrRefusedUntouched)
{
    const Case cases[] = {
        {"a new file", Saver::kUser, Fixture::kNew, 0, kSafeSaveDone, Owner::kKept},
        {"a new file, by root", Saver::kRoot, Fixture::kNew, 0, kSafeSaveDone, Owner::kKept},
        {"the saver's own 0640 file", Saver::kUser, Fixture::kOwn, 0640, kSafeSaveDone, Owner::kKept},
        {"an executable 0750 file keeps its mode", Saver::kUser, Fixture::kOwn, 0750, kSafeSaveDone, Owner::kKept},
        {"the saver's own locked 0444 file", Saver::kUser, Fixture::kOwn, 0444, kSafeSaveLocked, Owner::kKept},
        {"root's own locked 0444 file, by root", Saver::kRoot, Fixture::kOwn, 0444, kSafeSaveLocked, Owner::kKept},
        {"a colleague's locked 0444 file, by root", Saver::kRoot, Fixture::kOthers, 0444, kSafeSaveLocked,
         Owner::kKept},
        {"a colleague's 0640 file, by root, stays the colleague's", Saver::kRoot, Fixture::kOthers, 0640,
         kSafeSaveDone, Owner::kKept},
        {"another user's 0644 file in a folder all may write", Saver::kUser, Fixture::kOthers, 0644,
         kSafeSaveNoFilePermission, Owner::kKept},
        {"another user's 0664 file of the saver's group", Saver::kUser, Fixture::kOthersOurGroup, 0664,
         kSafeSaveDone, Owner::kSaverGroupKept},
        {"a writable file in a read-only folder", Saver::kUser, Fixture::kReadOnlyFolder, 0644,
         kSafeSaveNoFolderPermission, Owner::kKept},
        {"a link to the saver's 0640 file", Saver::kUser, Fixture::kLink, 0640, kSafeSaveDone, Owner::kKept},
        {"a link to root's 0600 file, by root", Saver::kRoot, Fixture::kLink, 0600, kSafeSaveDone, Owner::kKept},
        {"a file name of 300 bytes", Saver::kUser, Fixture::kTooLongName, 0, kSafeSaveNameTooLong, Owner::kKept},
        {"a path of PATH_MAX bytes", Saver::kUser, Fixture::kTooLongPath, 0, kSafeSaveNameTooLong, Owner::kKept},
        {"a folder", Saver::kUser, Fixture::kFolder, 0, kSafeSaveNotRegularFile, Owner::kKept},
        {"a FIFO", Saver::kUser, Fixture::kFifo, 0, kSafeSaveNotRegularFile, Owner::kKept},
        {"a missing folder", Saver::kUser, Fixture::kMissingFolder, 0, kSafeSaveNoFolder, Owner::kKept},
        {"a full disk", Saver::kUser, Fixture::kFullDisk, 0644, kSafeSaveNoRoom, Owner::kKept},
        {"a full disk, by root", Saver::kRoot, Fixture::kFullDisk, 0644, kSafeSaveNoRoom, Owner::kKept},
        {"a quota found full at close", Saver::kUser, Fixture::kFullOnClose, 0644, kSafeSaveNoRoom,
         Owner::kKept},
    };
    for (const Case& k : cases)
        Run(k);
}

TEST(SafeSavePieces, TemporaryFilesBesideTheTargetAreRecognisedAndRemovedOnAbort)
{
    testsupport::TempDir dir;
    ASSERT_EQ(0, mkdir(dir.file("real").c_str(), 0755));
    testsupport::WriteFile(dir.file("real/design.box"), kOldBytes);
    ASSERT_EQ(0, symlink("real/design.box", dir.file("link.box").c_str()));

    // Through the link, the new file is made beside the link's target.
    SafeSave save;
    ASSERT_EQ(kSafeSaveDone, safeSaveBegin(&save, dir.file("link.box").c_str()));
    std::vector<std::string> during = testsupport::FolderEntries(dir.file("real"));
    ASSERT_EQ(2u, during.size());
    std::string temporary = during[0] == "design.box" ? during[1] : during[0];
    EXPECT_TRUE(safeSaveIsTemporaryName(temporary.c_str())) << temporary;
    EXPECT_EQ(dir.file("real/") + temporary, save.temporary);
    EXPECT_EQ(kSafeSaveDone, safeSaveWrite(&save, "part", 4));
    safeSaveAbort(&save);
    EXPECT_EQ(std::vector<std::string>{"design.box"}, testsupport::FolderEntries(dir.file("real")));
    EXPECT_EQ(kOldBytes, testsupport::ReadFile(dir.file("real/design.box")));

    // Written in pieces and committed.
    ASSERT_EQ(kSafeSaveDone, safeSaveBegin(&save, dir.file("link.box").c_str()));
    EXPECT_EQ(kSafeSaveDone, safeSaveWrite(&save, "one ", 4));
    EXPECT_EQ(kSafeSaveDone, safeSaveWrite(&save, "two", 3));
    EXPECT_EQ(kSafeSaveDone, safeSaveCommit(&save));
    EXPECT_EQ("one two", testsupport::ReadFile(dir.file("link.box")));
    EXPECT_EQ(std::vector<std::string>{"design.box"}, testsupport::FolderEntries(dir.file("real")));
    EXPECT_EQ(-1, save.fd);

    struct NameCase {
        const char* name;
        int expected;
    } names[] = {{".kvsave-Ab3xQ9.tmp", 1}, {".kvsave-Ab3xQ.tmp", 0},  {".kvsave-Ab3xQ9!.tmp", 0},
                 {".kvsave-Ab3-Q9.tmp", 0}, {"kvsave-Ab3xQ9.tmp", 0},  {".kvsave-Ab3xQ9.tmpx", 0},
                 {"design.box", 0},         {"", 0}};
    for (const NameCase& n : names)
        EXPECT_EQ(n.expected, safeSaveIsTemporaryName(n.name)) << n.name;
    EXPECT_EQ(0, safeSaveIsTemporaryName(nullptr));
}

TEST(SafeSavePieces, ReplacingWithAWrittenFileKeepsTheTargetsModeAndRefusesALockedOne)
{
    testsupport::TempDir dir;
    std::string target = dir.file("drawing.obj");
    std::string written = dir.file("drawing.ob$");
    testsupport::WriteFile(target, kOldBytes);
    ASSERT_EQ(0, chmod(target.c_str(), 0604));
    testsupport::WriteFile(written, kNewBytes);
    ASSERT_EQ(0, chmod(written.c_str(), 0600));
    EXPECT_EQ(kSafeSaveDone, safeSaveReplaceWith(written.c_str(), target.c_str()));
    EXPECT_EQ(kNewBytes, testsupport::ReadFile(target));
    struct stat info;
    ASSERT_EQ(0, stat(target.c_str(), &info));
    EXPECT_EQ(0604u, info.st_mode & 07777);
    EXPECT_NE(0, access(written.c_str(), F_OK));

    testsupport::WriteFile(written, "newer");
    ASSERT_EQ(0, chmod(target.c_str(), 0444));
    errno = 0;
    EXPECT_EQ(kSafeSaveLocked, safeSaveReplaceWith(written.c_str(), target.c_str()));
    EXPECT_EQ(EPERM, errno);
    EXPECT_EQ(kNewBytes, testsupport::ReadFile(target));
    EXPECT_EQ("newer", testsupport::ReadFile(written));  // its maker removes it

    EXPECT_EQ(kSafeSaveNameTooLong,
              safeSaveReplaceWith(written.c_str(), (dir.path() + "/" + std::string(300, 'x')).c_str()));
    EXPECT_EQ(ENAMETOOLONG, errno);
}

TEST(SafeSavePieces, ReasonsHaveTexts)
{
    for (int r = kSafeSaveDone; r <= kSafeSaveFailed; ++r)
        EXPECT_GT(std::string(safeSaveReasonText(static_cast<SafeSaveResult>(r))).size(), 4u);
    EXPECT_EQ(kSafeSaveFailed, safeSaveFile(nullptr, "x", 1));
    EXPECT_EQ(kSafeSaveFailed, safeSaveFile("", "x", 1));
}

}  // namespace safesavetest
