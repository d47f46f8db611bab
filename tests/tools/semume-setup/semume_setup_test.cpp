#include "tools/semume-setup/semume_setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <grp.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "support/temp_dir.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

const char kNeeded[] = "a change to /etc/sysctl.conf is needed.\n";
const char kInOrder[] = "no change to /etc/sysctl.conf is needed.\n";
const char kCreated[] = "/etc/sysctl.conf file created\n";
const char kCreateFailed[] = "Failed to create /etc/sysctl.conf.\n";
const char kWriteFailed[] = "Failed to open /etc/sysctl.conf for writing.\n";
const char kAdded[] = "'kern.sysv.semume=20' has been added to /etc/sysctl.conf\n";
const char kUnchanged[] = "no change to /etc/sysctl.conf was needed\n";

struct Case {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    bool checkOnly;
    int exitCode;
    const char* message;
    std::optional<std::string> after;  // nullopt: no file afterwards
};

const Case kCases[] = {
    {"missing, no argument", std::nullopt, false, 1, kCreated, "kern.sysv.semume=20\n"},
    {"missing, check only", std::nullopt, true, 1, kNeeded, std::nullopt},
    {"value 20", "kern.sysv.semume=20\n", false, 0, kUnchanged, "kern.sysv.semume=20\n"},
    {"value 20, check only", "kern.sysv.semume=20\n", true, 0, kInOrder, "kern.sysv.semume=20\n"},
    {"64 with blanks round =", "kern.sysv.semume = 64\n", false, 0, kUnchanged, "kern.sysv.semume = 64\n"},
    {"25 with blanks round number", "kern.sysv.semume=  25  \n", false, 0, kUnchanged,
     "kern.sysv.semume=  25  \n"},
    {"19 replaced", "a=1\nkern.sysv.semume=19\nb=2\n", false, 1, kAdded, "a=1\nkern.sysv.semume=20\nb=2\n"},
    {"19, check only changes nothing", "kern.sysv.semume=19\n", true, 1, kNeeded, "kern.sysv.semume=19\n"},
    {"no equals sign", "kern.sysv.semume 40\n", false, 1, kAdded, "kern.sysv.semume=20\n"},
    {"nothing after equals", "kern.sysv.semume=\n", false, 1, kAdded, "kern.sysv.semume=20\n"},
    {"letters after equals", "kern.sysv.semume=abc\n", false, 1, kAdded, "kern.sysv.semume=20\n"},
    {"number then letters", "kern.sysv.semume=30x # big\n", false, 0, kUnchanged,
     "kern.sysv.semume=30x # big\n"},
    {"negative", "kern.sysv.semume=-40\n", false, 1, kAdded, "kern.sysv.semume=20\n"},
    {"huge value saturates high", "kern.sysv.semume=99999999999999999999\n", false, 0, kUnchanged,
     "kern.sysv.semume=99999999999999999999\n"},
    {"comment line with 10 stays, the active line is added", "# kern.sysv.semume=10 was too small\n", false, 1,
     kAdded, "# kern.sysv.semume=10 was too small\n\nkern.sysv.semume=20"},
    {"commented-out good value is not the setting, check only", "# kern.sysv.semume=64\n", true, 1, kNeeded,
     "# kern.sysv.semume=64\n"},
    {"commented-out good value, indented", "  \t# kern.sysv.semume=64\nkern.sysv.semume=30", false, 0, kUnchanged,
     "  \t# kern.sysv.semume=64\nkern.sysv.semume=30"},
    {"a longer name is another setting", "kern.sysv.semume_max=5\n", false, 1, kAdded,
     "kern.sysv.semume_max=5\n\nkern.sysv.semume=20"},
    {"a longer name does not count as present, check only", "kern.sysv.semumex=64\n", true, 1, kNeeded,
     "kern.sysv.semumex=64\n"},
    {"a longer name beside the setting", "kern.sysv.semume_max=5\nkern.sysv.semume=8\n", false, 1, kAdded,
     "kern.sysv.semume_max=5\nkern.sysv.semume=20\n"},
    {"indented key, tab before =", " \tkern.sysv.semume\t= 25\n", false, 0, kUnchanged,
     " \tkern.sysv.semume\t= 25\n"},
    {"the key alone", "kern.sysv.semume\n", false, 1, kAdded, "kern.sysv.semume=20\n"},
    {"the key inside another text", "x.kern.sysv.semume=64\n", false, 1, kAdded,
     "x.kern.sysv.semume=64\n\nkern.sysv.semume=20"},
    {"trailing comment lost on replace", "kern.sysv.semume=5 # old\n", false, 1, kAdded,
     "kern.sysv.semume=20\n"},
    {"other settings, final line feed", "a=1\nb=2\n", false, 1, kAdded, "a=1\nb=2\n\nkern.sysv.semume=20"},
    {"other settings, no final line feed", "a=1\nb=2", false, 1, kAdded, "a=1\nb=2\nkern.sysv.semume=20"},
    {"empty file", "", false, 1, kAdded, "\nkern.sysv.semume=20"},
    {"in order, byte for byte", "# header\r\n\tx = 1\nkern.sysv.semume=20\n\n", false, 0, kUnchanged,
     "# header\r\n\tx = 1\nkern.sysv.semume=20\n\n"},
    {"30 then 10", "kern.sysv.semume=30\nkern.sysv.semume=10\n", false, 1, kAdded,
     "kern.sysv.semume=30\nkern.sysv.semume=20\n"},
};

TEST(SemumeSetup, CasesTable)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = dir.file("sysctl.conf");
        if (c.before)
            WriteFile(path, *c.before);
        std::ostringstream out;
        EXPECT_EQ(semume::Run(path, c.checkOnly, out), c.exitCode);
        EXPECT_EQ(out.str(), c.message);
        if (c.after) {
            EXPECT_EQ(ReadFile(path), *c.after);
        } else {
            EXPECT_NE(access(path.c_str(), F_OK), 0);
        }
    }
}

TEST(SemumeSetup, TrimsPosixWhiteSpace)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {" \t\n\v\f\r", ""}, {"  a b  ", "a b"}, {"\r\nx", "x"}, {"x", "x"}};
    for (const auto& [input, expected] : cases) {
        std::string text = input;
        semume::RemoveLeadingAndTrailingWhiteSpaces(text);
        EXPECT_EQ(text, expected) << "input '" << input << "'";
    }
}

TEST(SemumeSetup, RewriteKeepsModeAndLeavesNoTemporaryFile)
{
    TempDir dir;
    std::string path = dir.file("sysctl.conf");
    WriteFile(path, "kern.sysv.semume=1\n");
    chmod(path.c_str(), 0640);
    std::ostringstream out;
    EXPECT_EQ(semume::Run(path, false, out), 1);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    int entries = 0;
    std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(dir.path().c_str()), closedir);
    while (struct dirent* entry = readdir(folder.get()))
        if (entry->d_name[0] != '.' || std::string(entry->d_name).size() > 2)
            ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(SemumeSetup, SymbolicLinkKeepsPointingAtRewrittenTarget)
{
    TempDir dir;
    std::string target = dir.file("real.conf");
    std::string link = dir.file("sysctl.conf");
    WriteFile(target, "kern.sysv.semume=3\n");
    ASSERT_EQ(symlink("real.conf", link.c_str()), 0);
    std::ostringstream out;
    EXPECT_EQ(semume::Run(link, false, out), 1);
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadFile(target), "kern.sysv.semume=20\n");
}

TEST(SemumeSetup, FolderIsNotAReadableFile)
{
    TempDir dir;
    std::string path = dir.file("sysctl.conf");
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    std::ostringstream out;
    EXPECT_EQ(semume::Run(path, false, out), 2);
    EXPECT_EQ(out.str(), kCreateFailed);
}

// The unprivileged caller of the permission tests: the kernel's overflow
// "nobody" ids, used by number so that no test needs a user database entry
// or one made for it. Another user and group that the caller is not: ids no
// system gives out.
const uid_t kUserId = 65534;
const gid_t kUserGroup = 65534;
const uid_t kOtherId = 4242;
const gid_t kOtherGroup = 4242;

// Gives up the rights of root for good: the supplementary groups first
// (root's group 0 would otherwise still open a group-writable root file),
// then the group, then the user.
bool DropRootRights()
{
    return setgroups(0, nullptr) == 0 && setgid(kUserGroup) == 0 && setuid(kUserId) == 0 &&
           geteuid() == kUserId && getegid() == kUserGroup;
}

// Runs `body` in a child that is killed after a few seconds, so that a run
// that would block fails the test instead of hanging it; with dropRights
// the child gives up the rights of root first. Returns the exit code (-1
// when killed) and what the body printed.
std::pair<int, std::string> RunInChild(const std::function<int(std::ostream&)>& body, bool dropRights)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {-1, "pipe failed"};
    pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        alarm(5);
        if (dropRights && !DropRootRights())
            _exit(99);
        std::ostringstream out;
        int code = body(out);
        std::string text = out.str();
        if (write(pipeFds[1], text.data(), text.size()) < 0)
            _exit(98);
        _exit(code);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[256];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, got);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

TEST(SemumeSetup, AFifoIsAFileThatCannotBeReadAndIsNeverCreatedOver)
{
    // Opening a FIFO for reading waits for a writer that never comes.
    const struct {
        bool checkOnly;
        int exitCode;
        const char* message;
    } cases[] = {{true, 1, kNeeded}, {false, 2, kCreateFailed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checkOnly ? "check only" : "fix");
        TempDir dir;
        std::string path = dir.file("sysctl.conf");
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        auto [code, message] =
            RunInChild([&](std::ostream& out) { return semume::Run(path, c.checkOnly, out); }, false);
        EXPECT_EQ(code, c.exitCode);
        EXPECT_EQ(message, c.message);
        struct stat info;
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    }
}

// Runs `body` without the rights of root, so that permission tests mean the
// same when the suite runs as root (as CI does). Returns the exit code and
// what the body printed.
std::pair<int, std::string> RunUnprivileged(const std::function<int(std::ostream&)>& body)
{
    if (geteuid() != 0) {
        std::ostringstream out;
        int code = body(out);
        return {code, out.str()};
    }
    return RunInChild(body, true);
}

TEST(SemumeSetup, ReadOnlyFolderReportsWriteFailureAndKeepsOriginal)
{
    TempDir dir;
    std::string path = dir.file("sysctl.conf");
    const std::string original = "a=1\nkern.sysv.semume=2\n";
    WriteFile(path, original);
    chmod(path.c_str(), 0644);
    chmod(dir.path().c_str(), 0555);
    auto [code, message] = RunUnprivileged([&](std::ostream& out) { return semume::Run(path, false, out); });
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(message, kWriteFailed);
    EXPECT_EQ(ReadFile(path), original);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST(SemumeSetup, UnreadableExistingFileIsNeverOverwritten)
{
    TempDir dir;
    std::string path = dir.file("sysctl.conf");
    const std::string original = "secret=1\n";
    WriteFile(path, original);
    chmod(path.c_str(), 0000);
    chmod(dir.path().c_str(), 0777);
    auto [code, message] = RunUnprivileged([&](std::ostream& out) { return semume::Run(path, false, out); });
    chmod(dir.path().c_str(), 0755);
    chmod(path.c_str(), 0644);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(message, kCreateFailed);
    EXPECT_EQ(ReadFile(path), original);
}

TEST(SemumeSetup, CreateFailsInReadOnlyFolder)
{
    TempDir dir;
    std::string path = dir.file("sysctl.conf");
    chmod(dir.path().c_str(), 0555);
    auto [code, message] = RunUnprivileged([&](std::ostream& out) { return semume::Run(path, false, out); });
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(message, kCreateFailed);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// Who may change the file is the file's own write permission for the
// caller, never its folder's; a replacement renamed over the file is used
// only when it keeps the file's owner, group and mode, and otherwise the
// file is written in place. Each row runs the tool as root or, in a child
// that gave up root's rights, as an ordinary user.
TEST(SemumeSetup, PermissionTable)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the table sets owners and groups, which needs root";
    enum Caller { kAsUser, kAsRoot };
    const struct {
        const char* name;
        Caller caller;
        uid_t owner;
        gid_t group;
        mode_t mode;
        mode_t folderMode;
        int exitCode;
    } cases[] = {
        {"user's own file, writable folder", kAsUser, kUserId, kUserGroup, 0644, 0777, 1},
        {"user's own file, read-only folder", kAsUser, kUserId, kUserGroup, 0644, 0555, 1},
        {"user's own locked file, writable folder", kAsUser, kUserId, kUserGroup, 0444, 0777, 3},
        {"user's own locked file, read-only folder", kAsUser, kUserId, kUserGroup, 0444, 0555, 3},
        {"user's own file, another group", kAsUser, kUserId, kOtherGroup, 0640, 0777, 1},
        {"root's group-writable file, user's group, read-only folder", kAsUser, 0, kUserGroup, 0664, 0555, 1},
        {"root's group-writable file, user's group, writable folder", kAsUser, 0, kUserGroup, 0664, 0777, 1},
        {"root's world-writable file, read-only folder", kAsUser, 0, 0, 0666, 0555, 1},
        {"root's file, writable folder", kAsUser, 0, 0, 0644, 0777, 3},
        {"root's file, user's group may only read", kAsUser, 0, kUserGroup, 0644, 0777, 3},
        {"root's group-writable file, root's group", kAsUser, 0, 0, 0664, 0777, 3},
        {"another user's file, writable folder", kAsUser, kOtherId, kOtherGroup, 0644, 0777, 3},
        {"root's own file", kAsRoot, 0, 0, 0644, 0755, 1},
        {"root's own locked file", kAsRoot, 0, 0, 0444, 0755, 1},
        {"root's own locked file, read-only folder", kAsRoot, 0, 0, 0444, 0555, 1},
        {"another user's locked file", kAsRoot, kOtherId, kOtherGroup, 0400, 0755, 1},
        {"the ordinary user's file", kAsRoot, kUserId, kUserGroup, 0664, 0777, 1},
    };
    const std::string original = "a=1\nkern.sysv.semume=4\nb=2\n";
    const std::string rewritten = "a=1\nkern.sysv.semume=20\nb=2\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = dir.file("sysctl.conf");
        WriteFile(path, original);
        ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        ASSERT_EQ(chmod(dir.path().c_str(), c.folderMode), 0);
        auto [code, message] =
            RunInChild([&](std::ostream& out) { return semume::Run(path, false, out); }, c.caller == kAsUser);
        chmod(dir.path().c_str(), 0755);
        EXPECT_EQ(code, c.exitCode);
        EXPECT_EQ(message, c.exitCode == 1 ? kAdded : kWriteFailed);
        EXPECT_EQ(ReadFile(path), c.exitCode == 1 ? rewritten : original);
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_gid, c.group);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        int entries = 0;
        std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(dir.path().c_str()), closedir);
        while (struct dirent* entry = readdir(folder.get()))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                ++entries;
        EXPECT_EQ(entries, 1) << "a temporary file was left behind";
    }
}

}  // namespace
