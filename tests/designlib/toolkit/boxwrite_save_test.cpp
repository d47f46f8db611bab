// Box writer: putting the file in place. A failed save at any step leaves
// the file it would have replaced byte for byte and no temporary file; a
// good save keeps the replaced file's permissions and a link stays a link.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "boxwrite_support.h"
#include "platform/system/safesave.h"
#include "support/temp_dir.h"

namespace {

// Which step of the save the injected operations fail.
int g_failStep37 = 0;
// Values for g_failStep37. kFailNone is zero, so the initial value and the reset in TearDown both
// let the wrappers pass straight through; kFailShortWrites is the one value that slows a save
// without reporting an error.
enum {
    kFailNone,
    kFailOpen,
    kFailWrite,
    kFailShortWrites,
    kFailSync,
    kFailClose,
    kFailRename
};

int FailingOpen37(const char* path, int flags, mode_t mode)
{
    // The real open is not called in this case, so nothing is created on disk.
    if (g_failStep37 == kFailOpen) {
        errno = EACCES;
        return -1;
    }
    return safeSaveSystemOps()->open(path, flags, mode);
}
ssize_t FailingWrite37(int fd, const void* data, size_t count)
{
    if (g_failStep37 == kFailWrite) {
        errno = ENOSPC;
        return -1;
    }
    // The caller sees fewer bytes taken than it offered and has to call again with the rest: a
    // 250-byte buffer goes out as 100, 100 and 50.
    if (g_failStep37 == kFailShortWrites)  // a disk that takes 100 bytes at a time
        count = count > 100 ? 100 : count;
    return safeSaveSystemOps()->write(fd, data, count);
}
int FailingSync37(int fd)
{
    if (g_failStep37 == kFailSync) {
        errno = EIO;
        return -1;
    }
    return safeSaveSystemOps()->fsync(fd);
}
int FailingClose37(int fd)
{
    // The real close runs first even when a failure is reported, so the test does not leak the
    // descriptor; only the result is falsified.
    int result = safeSaveSystemOps()->close(fd);
    if (g_failStep37 == kFailClose) {
        errno = EIO;
        return -1;
    }
    return result;
}
int FailingRename37(const char* from, const char* to)
{
    // The source file is still in place when this fails, so removing it is left to the code that
    // called rename.
    if (g_failStep37 == kFailRename) {
        errno = EXDEV;
        return -1;
    }
    return safeSaveSystemOps()->rename(from, to);
}

// The ownership, mode and unlink entries are the real ones, so clean-up after an injected failure
// acts on the real folder.
const SafeSaveOps kFailingOps37 = {FailingOpen37,
                                   FailingWrite37,
                                   FailingSync37,
                                   safeSaveSystemOps()->fchown,
                                   safeSaveSystemOps()->fchmod,
                                   FailingClose37,
                                   FailingRename37,
                                   safeSaveSystemOps()->unlink};

class BoxWriteSave : public ::testing::Test {
protected:
    // The table that was active is kept so that TearDown can put it back; otherwise later tests
    // would run through these wrappers.
    void SetUp() override { previous_ = safeSaveSetOps(&kFailingOps37); }
    void TearDown() override
    {
        safeSaveSetOps(previous_);
        g_failStep37 = kFailNone;
    }
    // Writes a small design over path; returns boxFinish's result.
    static int WriteDesign(const std::string& path, int lines)
    {
        BoxWriter w;
        boxOpen(&w, BOX_DESIGN_KEY, path.c_str(), 0, 0);
        boxBeginLayer(&w, "Outline", 0);
        boxSetLineStyle(&w, 1, 2);
        // Line i runs from (0, i) to (50, i). The lines are parallel and apart, so a complete file
        // holds exactly as many items as were asked for.
        for (int i = 0; i < lines; ++i)
            boxAddLine(&w, 0, static_cast<float>(i), 50, static_cast<float>(i));
        int result = boxFinish(&w);
        boxDestroy(&w);
        return result;
    }
    const SafeSaveOps* previous_ = nullptr;
};

TEST_F(BoxWriteSave, EveryFailedStepKeepsTheOriginalAndLeavesNoTemporary)
{
    struct Case {
        const char* what;
        int step;
    } cases[] = {{"no new file", kFailOpen},
                 {"write", kFailWrite},
                 {"sync", kFailSync},
                 {"close", kFailClose},
                 {"rename", kFailRename}};
    // Each step gets its own folder, so a temporary file left by one case cannot show up in the
    // listing of the next.
    for (const Case& k : cases) {
        testsupport::TempDir dir;
        std::string path = dir.file("tray.box");
        testsupport::WriteFile(path, "the designer's earlier file");
        g_failStep37 = k.step;
        EXPECT_EQ(0, WriteDesign(path, 40)) << k.what;
        EXPECT_EQ("the designer's earlier file", testsupport::ReadFile(path)) << k.what;
        // The listing must equal this one name, so a leftover temporary file under any name fails
        // the check.
        EXPECT_EQ(std::vector<std::string>{"tray.box"}, testsupport::FolderEntries(dir.path())) << k.what;
    }
}

TEST_F(BoxWriteSave, ShortWritesStillWriteTheWholeFile)
{
    testsupport::TempDir dir;
    std::string path = dir.file("tray.box");
    g_failStep37 = kFailShortWrites;
    ASSERT_EQ(1, WriteDesign(path, 200));
    std::string bytes = testsupport::ReadFile(path);
    // Walking the records shows whether the pieces were joined at the right offsets; a repeated or
    // dropped piece would give errors or a wrong item count.
    boxlisting::Listing l = boxlisting::Walk(bytes);
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    EXPECT_EQ(200u, l.items().size());
    EXPECT_EQ(std::vector<std::string>{"tray.box"}, testsupport::FolderEntries(dir.path()));
}

TEST_F(BoxWriteSave, ReadOnlyFolderIsReportedAndChangesNothing)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user; the injected open failure covers this path";
    testsupport::TempDir dir;
    std::string path = dir.file("tray.box");
    testsupport::WriteFile(path, "kept");
    // Only the folder loses its write permission. The file itself stays writable, so a save that
    // wrote into it directly would succeed here and fail the test.
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0555));
    EXPECT_EQ(0, WriteDesign(path, 3));
    // Write permission comes back so that the folder can be emptied afterwards.
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ("kept", testsupport::ReadFile(path));
    EXPECT_EQ(std::vector<std::string>{"tray.box"}, testsupport::FolderEntries(dir.path()));
}

TEST_F(BoxWriteSave, ADesignMadeReadOnlyIsNeverReplaced)
{
    // By its owner and by the super-user alike: the lock is the owner's word.
    testsupport::TempDir dir;
    std::string path = dir.file("tray.box");
    testsupport::WriteFile(path, "the designer's locked file");
    // The folder stays writable, and a rename would be allowed to replace a read-only file, so the
    // refusal has to come from looking at the file's own mode.
    ASSERT_EQ(0, chmod(path.c_str(), 0444));
    EXPECT_EQ(0, WriteDesign(path, 3));
    EXPECT_EQ("the designer's locked file", testsupport::ReadFile(path));
    struct stat info;
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_EQ(0444u, info.st_mode & 07777);
    EXPECT_EQ(std::vector<std::string>{"tray.box"}, testsupport::FolderEntries(dir.path()));
}

TEST_F(BoxWriteSave, ReplacementKeepsPermissionsAndALinkStaysALink)
{
    testsupport::TempDir dir;
    std::string target = dir.file("real.box");
    std::string link = dir.file("link.box");
    testsupport::WriteFile(target, "old");
    ASSERT_EQ(0, chmod(target.c_str(), 0640));
    // The link's text is relative and resolves against the folder that holds the link.
    ASSERT_EQ(0, symlink("real.box", link.c_str()));
    ASSERT_EQ(1, WriteDesign(link, 5));
    struct stat info;
    // lstat describes the link itself, while the stat below follows it to the target.
    ASSERT_EQ(0, lstat(link.c_str(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(0, stat(target.c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 07777);
    EXPECT_EQ(5u, boxlisting::Walk(testsupport::ReadFile(target)).items().size());

    // A new file: 0666 less the umask.
    mode_t mask = umask(027);
    std::string fresh = dir.file("fresh.box");
    ASSERT_EQ(1, WriteDesign(fresh, 1));
    umask(mask);
    ASSERT_EQ(0, stat(fresh.c_str(), &info));
    // 0666 without the bits of 027 is 0640.
    EXPECT_EQ(0640u, info.st_mode & 07777);
    EXPECT_EQ(3u, testsupport::FolderEntries(dir.path()).size());
}

TEST_F(BoxWriteSave, MissingFolderGivesZero)
{
    testsupport::TempDir dir;
    // The real open fails here without any injected step, and the empty listing shows that no part
    // of the missing path was created.
    EXPECT_EQ(0, WriteDesign(dir.file("no/such/folder/tray.box"), 1));
    EXPECT_TRUE(testsupport::FolderEntries(dir.path()).empty());
}

}  // namespace
