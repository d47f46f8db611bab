// Tests of the path and temporary-file services.
#include "designlib/toolkit/pfs.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/system/volumes.h"
#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

// A mount table holding a share whose mount point has a blank ("\040"), an
// NFS export and a local disk that the volume table must skip.
const char kMounts[] = "36 25 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                       "40 36 0:50 / /mnt/my\\040share rw,relatime shared:2 - cifs //SRV/share rw,vers=3.0\n"
                       "41 36 0:51 / /mnt/nfs rw,relatime - nfs4 Files.Example:/export/home rw\n"
                       "42 36 8:2 / /data rw,relatime - ext4 /dev/sdb1 rw\n";

// SetUp and TearDown both clear these names, so neither the environment nor an earlier test can
// define a device or turn on debugging. A test that sets another variable has to add it here;
// TMPDIR is handled apart because its old value must come back.
const char* const kVariables[] = {"PFS_DEBUG", "JQ_TMP", "WORK",     "WORK_URL", "AA",
                                  "BB",        "C",      "NOPE_DEV", "Disk"};

// Grows with each call of CaptureOutput, so a test that checks several messages clears it between
// them.
std::string pfsCaptured;
// Has the shape of printf so that it can be installed as the debug output. The return value is the
// full formatted length, while text beyond 4095 characters is cut from what is captured.
int CaptureOutput(const char* format, ...)
{
    char line[4096];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    pfsCaptured += line;
    return length;
}

// Gives each test the same starting point: no logical names, the injected mount table, a boot
// volume called "Disk" and freshly reset module state. Tests that change the mount text or
// PFS_DEBUG afterwards mostly call pfsResetForTest again so that the new input takes effect.
class Pfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : kVariables)
            unsetenv(name);
        // The value is copied because a later setenv or unsetenv may invalidate the pointer from
        // getenv. An unset variable is saved as an empty string, so hadTmpdir_ has to tell the two
        // apart.
        savedTmpdir_ = getenv("TMPDIR") ? getenv("TMPDIR") : "";
        hadTmpdir_ = getenv("TMPDIR") != nullptr;
        // The mounts and the boot volume name go in before the reset, so whatever the module reads
        // after it comes from the injected data. The machine name is asked for last.
        UseMounts(kMounts);
        volSetBootVolumeName("Disk");
        pfsResetForTest();
        char name[1536];
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with an empty
        // machine_.
        ASSERT_EQ(pfsMachineName(name, sizeof name), 1);
        machine_ = name;
        pfsCaptured.clear();
    }
    void TearDown() override
    {
        for (const char* name : kVariables)
            unsetenv(name);
        // A variable that was set but empty is put back as empty, and one that was absent is
        // removed again.
        if (hadTmpdir_) {
            setenv("TMPDIR", savedTmpdir_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        // Tests never read the machine's mounts: the table stays injected.
        UseMounts("");
        volSetBootVolumeName(nullptr);
        pfsResetForTest();
    }
    // Replaces only the text. A table that was already read stays in use until pfsResetForTest or
    // until a volume lookup misses, which VolumeMissRescansOnce relies on.
    static void UseMounts(const char* text) { volSetMountTableText(text); }

    // Returns the local name as a string and passes the status out through error. Callers check
    // error in a statement of its own after the call, because the arguments of one expression have
    // no fixed order of evaluation.
    static std::string Local(const char* name, const char* base, int* error)
    {
        char result[PFS_TEXT_MAX + 1];
        *error = PFSToLocalName(result, sizeof result, name, base);
        return result;
    }

    // Expected host for volumes of this computer. It comes from pfsMachineName itself, so the
    // tests hold on a machine of whatever name.
    std::string machine_;
    std::string savedTmpdir_;
    bool hadTmpdir_ = false;
};

// Turns a null part into "-", which the tables use for "absent". An empty string is not converted,
// so a part that is "" instead of null fails the comparison.
const char* Or(const char* part)
{
    return part ? part : "-";
}

// ---------------------------------------------------------------------------
// Splitting
// ---------------------------------------------------------------------------

struct SplitCase {
    // A std::string and not a pointer, because one case is built at run time from 1600 characters.
    std::string text;
    // With 1 the last component belongs to the folder: "//srv/share/dir/f.txt" gives folder
    // "dir/f.txt" and no file, while 0 gives folder "dir" and file "f.txt".
    int folderOnly;
    // Expected return value. The cases with 0 also expect PFS_NONE and no parts at all, so a
    // failed split leaves nothing half filled.
    int ok;
    int kind;
    const char* host;
    const char* volume;
    const char* folder;
    const char* file;
};

// Runs one table through pfsSplitPath and compares kind and parts. Splitting only takes the text
// apart: ".." stays in the folder, and a volume such as "Vol" need not exist.
TEST_F(Pfs, SplitsEveryForm)
{
    const std::string tooLong(1600, 'a');
    // Folders come out joined by "/", so a slash inside a name is held as a line feed:
    // "Disk:Users:a/b:c.box" gives "Users/a\nb", and "%2F" in a file URL does the same. Mount
    // points match without regard to case but keep the caller's spelling, as "/MNT/My Share/x"
    // shows. "/data/x" falls to volume "/" because its ext4 mount is not in the volume table.
    const SplitCase cases[] = {
        {"", 0, 1, PFS_REL, "-", "-", "-", "-"},
        {"./a", 0, 1, PFS_REL, "-", "-", ".", "a"},
        {"../x/y", 0, 1, PFS_REL, "-", "-", "../x", "y"},
        {"..\\x\\y", 0, 1, PFS_REL, "-", "-", "../x", "y"},
        {"./a/", 0, 1, PFS_REL, "-", "-", "./a", "-"},
        {"./a/b", 1, 1, PFS_REL, "-", "-", "./a/b", "-"},
        {"///Vol/x", 0, 1, PFS_REL, "-", "Vol", "-", "x"},
        {"///Vol", 0, 1, PFS_REL, "-", "Vol", "-", "-"},
        {"///Vol/a/b/c", 0, 1, PFS_REL, "-", "Vol", "a/b", "c"},
        {"/./x", 0, 1, PFS_REL, "-", "-", "-", "x"},
        {"\\\\srv\\share\\dir\\f.txt", 0, 1, PFS_UNC, "srv", "share", "dir", "f.txt"},
        {"//srv/share/dir/f.txt", 0, 1, PFS_URL, "srv", "share", "dir", "f.txt"},
        {"//srv/share//dir//sub/f.txt", 0, 1, PFS_URL, "srv", "share", "dir/sub", "f.txt"},
        {"//srv/share/dir/f.txt", 1, 1, PFS_URL, "srv", "share", "dir/f.txt", "-"},
        {"//srv/share", 0, 1, PFS_URL, "srv", "share", "-", "-"},
        {"//srv", 0, 0, PFS_NONE, "-", "-", "-", "-"},
        {"\\\\srv", 0, 0, PFS_NONE, "-", "-", "-", "-"},
        {"/Users/a/b.box", 0, 1, PFS_LOC, "-", "/", "Users/a", "b.box"},
        {"/f", 0, 1, PFS_LOC, "-", "/", "-", "f"},
        {"/Users/a/", 1, 1, PFS_LOC, "-", "/", "Users/a", "-"},
        {"/mnt/my share/dir/f.box", 0, 1, PFS_LOC, "-", "/mnt/my share", "dir", "f.box"},
        {"/mnt/my share", 0, 1, PFS_LOC, "-", "/mnt/my share", "-", "-"},
        {"/MNT/My Share/x", 0, 1, PFS_LOC, "-", "/MNT/My Share", "-", "x"},
        {"/data/x", 0, 1, PFS_LOC, "-", "/", "data", "x"},
        {"Disk:Users:a:b.box", 0, 1, PFS_LOC, "-", "Disk", "Users/a", "b.box"},
        {"Disk:Users:a/b:c.box", 0, 1, PFS_LOC, "-", "Disk", "Users/a\nb", "c.box"},
        {"Disk:Users:", 0, 1, PFS_LOC, "-", "Disk", "Users", "-"},
        {"[a.b]c.txt", 0, 1, PFS_V9, "-", "-", "a/b", "c.txt"},
        {"[.a.b]c.txt", 0, 1, PFS_V9, "-", "-", "./a/b", "c.txt"},
        {"[-.a]c", 0, 1, PFS_V9, "-", "-", "../a", "c"},
        {"<a>c", 0, 1, PFS_V9, "-", "-", "a", "c"},
        {"[a.b", 0, 0, PFS_NONE, "-", "-", "-", "-"},
        {"WORK:f.box", 0, 1, PFS_V9, "-", "WORK", "-", "f.box"},
        {"WORK:[a.b]f.box", 0, 1, PFS_V9, "-", "WORK", "a/b", "f.box"},
        {"WORK:[a.b", 0, 0, PFS_NONE, "-", "-", "-", "-"},
        {"C:\\dir\\f.txt", 0, 1, PFS_V9, "-", "C", "-", "\\dir\\f.txt"},
        {"f.box", 0, 1, PFS_REL, "-", "-", "-", "f.box"},
        {"file:/Users/a/b%20c.box", 0, 1, PFS_LOC, "-", "/", "Users/a", "b c.box"},
        {"file:///Disk/Users/a/b%20c.box", 0, 1, PFS_REL, "-", "Disk", "Users/a", "b c.box"},
        {"file:a+b/c%2Fd", 0, 1, PFS_REL, "-", "-", "./a b", "c\nd"},
        {"file:x%00y", 0, 0, PFS_NONE, "-", "-", "-", "-"},
        {"file:100%", 0, 1, PFS_REL, "-", "-", "-", "100%"},
        {tooLong, 0, 0, PFS_NONE, "-", "-", "-", "-"},
    };
    // One object serves all cases, so parts left over from the case before would show up wherever
    // "-" is expected.
    std::unique_ptr<SplitPath> split(new SplitPath);
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        EXPECT_EQ(pfsSplitPath(c.text.c_str(), split.get(), c.folderOnly), c.ok);
        EXPECT_EQ(split->kind, c.kind);
        EXPECT_STREQ(Or(split->host), c.host);
        EXPECT_STREQ(Or(split->volume), c.volume);
        EXPECT_STREQ(Or(split->folder), c.folder);
        EXPECT_STREQ(Or(split->file), c.file);
        // The split never separates the extension; "b.box" stays whole in file. Only the making of
        // a local name looks at extensions.
        EXPECT_EQ(split->extension, nullptr);
    }
}

TEST_F(Pfs, KindNamesAndSplitDebugLine)
{
    const char* const names[] = {"???", "LOC", "URL", "UNC", "V9", "REL", "UNIX", "???"};
    for (int kind = 0; kind <= 7; ++kind)
        EXPECT_STREQ(pfsKindName(kind), names[kind]);
    EXPECT_STREQ(pfsKindName(-1), "???");

    setenv("PFS_DEBUG", "3", 1);
    // The level is set before the reset and the output function after it. The other tests that
    // capture debug text keep the same order.
    pfsResetForTest();
    pfsSetDebugOutput(CaptureOutput);
    std::unique_ptr<SplitPath> split(new SplitPath);
    // The resolve call writes exactly one line here, and a UNC path stays UNC because the last
    // argument is 1.
    ASSERT_EQ(pfsResolveSplitPath(split.get(), "\\\\srv\\share\\f.txt", 0, 0, 1), 0);
    EXPECT_EQ(pfsDebugLevel(), 3);
    EXPECT_EQ(pfsCaptured, "split \\\\srv\\share\\f.txt = srv + share + nodir + f.txt = UNC\n");
    pfsCaptured.clear();
    pfsSplitPath("x", split.get(), 0);
    // Absent parts are written as "nohost", "nodev" and "nodir", so each line keeps the same
    // number of fields.
    EXPECT_EQ(pfsCaptured, "split x = nohost + nodev + nodir + x = REL\n");
}

// ---------------------------------------------------------------------------
// Resolving and local names
// ---------------------------------------------------------------------------

struct LocalCase {
    std::string name;
    // The name that a relative name is completed from, or null for none. Only a trailing "/" makes
    // the last component a folder: "/p/q/" is folder q, while "/a/b.box" is file b.box in /a.
    const char* base;
    // 0 for success. In this table 102 goes with a device name that has no definition, and 101
    // with names that cannot be split, placed on a known volume or held in the buffer.
    int error;
    // Empty for each case that fails, so a caller never sees part of a name.
    const char* result;
};

// Follows names through splitting, completion from the base and mapping of shares back to mount
// points, down to the path the system can open.
TEST_F(Pfs, LocalNames)
{
    const std::string tooLong(1600, 'a');
    // For "../x/y" on "/p/q/r/", the ".." removes r and leaves "/p/q/x/y". Surplus ".." stop at
    // the root of an absolute base, so "../../../../x" on "/p/q/" gives "/x", but they stay on a
    // relative one: "../../x" on "./a/" gives "../x". An NFS export can span several components:
    // "/export/home" as a whole is replaced by "/mnt/nfs".
    const LocalCase cases[] = {
        {"file:/Users/a/b%20c.box", nullptr, 0, "/Users/a/b c.box"},
        {"file:///Disk/Users/a/b%20c.box", nullptr, 0, "/Users/a/b c.box"},
        {"file:/tmp/a%2Fb", nullptr, 0, "/tmp/a/b"},
        {"file:a+b/c", nullptr, 0, "a b/c"},
        {"Disk:Users:a:b.box", nullptr, 0, "/Users/a/b.box"},
        {"Disk:x", nullptr, 0, "/x"},  // one colon: the device names the boot volume
        {"/Users/a/b.box", nullptr, 0, "/Users/a/b.box"},
        {"/mnt/my share/dir/f.box", nullptr, 0, "/mnt/my share/dir/f.box"},
        {"../x/y", "/p/q/r/", 0, "/p/q/x/y"},
        {"../../../../x", "/p/q/", 0, "/x"},
        {"./s/t.box", "/p/q/", 0, "/p/q/s/t.box"},
        {"x/y", "/p/", 0, "/p/x/y"},
        {"x", "/a/b.box", 0, "/a/x.box"},        // the extension defaults to the base's
        {".txt", "/a/b.box", 0, "/a/b.txt"},     // and so does the file name
        {"/file.txt", "/p/q/", 0, "/file.txt"},  // an absolute name keeps its own folder
        {"../x", "./a/", 0, "x"},
        {"../../x", "./a/", 0, "../x"},
        {"./a", nullptr, 0, "a"},
        {"../x/y", nullptr, 0, "../x/y"},
        {"/./x", nullptr, 0, "x"},
        {"[a.b]c.txt", nullptr, 0, "a/b/c.txt"},
        {"///Disk/x", nullptr, 0, "/x"},
        {"//srv/share/dir/f.txt", nullptr, 0, "/mnt/my share/dir/f.txt"},
        {"\\\\SRV\\Share\\dir\\f.txt", nullptr, 0, "/mnt/my share/dir/f.txt"},
        {"//files.example/export/home/u/f", nullptr, 0, "/mnt/nfs/u/f"},
        {"//other/x/f", nullptr, 101, ""},
        {"///Vol/x", nullptr, 101, ""},
        {"Nowhere:a:b", nullptr, 101, ""},
        {"", nullptr, 101, ""},
        {"[a.b", nullptr, 101, ""},
        {"//srv", nullptr, 101, ""},
        {"NOPE_DEV:f.box", nullptr, 102, ""},
        {tooLong, nullptr, 101, ""},
        {"x", tooLong.c_str(), 101, ""},
    };
    for (const LocalCase& c : cases) {
        // The name is cut to 60 characters so that the 1600-character cases do not flood the
        // failure output.
        SCOPED_TRACE(c.name.substr(0, 60) + " on " + (c.base ? std::string(c.base).substr(0, 60) : "-"));
        int error = -1;
        EXPECT_EQ(Local(c.name.c_str(), c.base, &error), c.result);
        EXPECT_EQ(error, c.error);
    }
}

// A path needs its length plus one byte for the terminator. With less room the call fails and
// empties the buffer, because a shortened path could name another file.
TEST_F(Pfs, ResultThatDoesNotFitIsRefusedNotCut)
{
    // Filled beforehand so that the empty string checked below must have been written by the call.
    char small[8] = "junk";
    EXPECT_EQ(PFSToLocalName(small, sizeof small, "/Users/a/b.box", nullptr), PFS_ERR_UNRESOLVED);
    EXPECT_STREQ(small, "");
    // With size 0 there is no room even for a terminator, so only the status can report the
    // failure.
    EXPECT_EQ(PFSToLocalName(small, 0, "/a", nullptr), PFS_ERR_UNRESOLVED);
    // "/a/b.c" has 6 characters, so 7 bytes are just enough.
    char exact[7];
    EXPECT_EQ(PFSToLocalName(exact, sizeof exact, "/a/b.c", nullptr), 0);
    EXPECT_STREQ(exact, "/a/b.c");
}

// Resolving leaves "b.tar.gz" in one piece; the extension matters only when PFSToLocalName fills
// in missing parts from the base.
TEST_F(Pfs, ExtensionSplitOnlyInLocalNames)
{
    std::unique_ptr<SplitPath> split(new SplitPath);
    ASSERT_EQ(pfsResolveSplitPath(split.get(), "/a/b.tar.gz", 0, 0, 1), 0);
    EXPECT_STREQ(split->file, "b.tar.gz");
    int error;
    // Names that would change if split and joined again stay whole.
    EXPECT_EQ(Local("/a/b.", nullptr, &error), "/a/b.");
    // The base has the extension ".box", yet ".." must not receive it: it is a folder reference,
    // and "/a/...box" would be a different name.
    EXPECT_EQ(Local("/a/..", "/x/y.box", &error), "/a/..");
    EXPECT_EQ(Local("/a/.profile", nullptr, &error), "/a/.profile");
}

// With 0 as the last argument pfsResolveSplitPath rewrites a local path as host and share, using
// the volume table. Other tests pass 1 and get the path without this step.
TEST_F(Pfs, ResolvingTurnsLocalPathsIntoShares)
{
    std::unique_ptr<SplitPath> split(new SplitPath);
    // The mount point "/mnt/my share" has the value "//srv/share", which supplies host and volume,
    // and the rest "d/f.box" is carried over unchanged.
    ASSERT_EQ(pfsResolveSplitPath(split.get(), "/mnt/my share/d/f.box", 0, 0, 0), 0);
    EXPECT_EQ(split->kind, PFS_URL);
    EXPECT_STREQ(split->host, "srv");
    EXPECT_STREQ(split->volume, "share");
    EXPECT_STREQ(split->folder, "d");
    EXPECT_STREQ(split->file, "f.box");

    ASSERT_EQ(pfsResolveSplitPath(split.get(), "/Users/f", 0, 0, 0), 0);
    EXPECT_EQ(split->kind, PFS_URL);
    // "/Users/f" lies on the root volume, whose value is made of this machine's name and the boot
    // volume name.
    EXPECT_EQ(std::string(split->host), machine_);
    EXPECT_STREQ(split->volume, "Disk");

    // A volume nothing knows becomes the machine's administrative share.
    ASSERT_EQ(pfsResolveSplitPath(split.get(), "Nowhere:a:b", 0, 0, 0), 0);
    EXPECT_EQ(split->kind, PFS_URL);
    EXPECT_STREQ(split->volume, "Nowhere$");

    // Relative to the current folder: a volume gets this machine as host,
    // nothing at all cannot be resolved.
    ASSERT_EQ(pfsResolveSplitPath(split.get(), "///Vol/x", 0, 1, 1), 0);
    EXPECT_EQ(std::string(split->host), machine_);
    EXPECT_EQ(pfsResolveSplitPath(split.get(), "", 0, 1, 1), PFS_ERR_UNRESOLVED);
    // The same empty text succeeds once the fourth argument is 0, because no volume is then
    // required.
    EXPECT_EQ(pfsResolveSplitPath(split.get(), "", 0, 0, 1), 0);
    EXPECT_EQ(pfsResolveSplitPath(split.get(), "[a.b", 0, 0, 1), PFS_ERR_UNRESOLVED);

    // "./" alone leaves a folder "." that resolving drops.
    ASSERT_EQ(pfsResolveSplitPath(split.get(), "./x", 0, 0, 1), 0);
    EXPECT_EQ(split->folder, nullptr);
}

// Joins each resolved path into a file URL and reads it back. The URL may be spelled differently
// from the input, but both must lead to the same local name.
TEST_F(Pfs, URLFormReadsBackToTheSameLocalName)
{
    const char* const texts[] = {"/tmp/a.box",
                                 "/mnt/my share/d/f",
                                 "//srv/share/d/f.txt",
                                 "///Disk/u/f",
                                 "Disk:u:v:f.box",
                                 "\\\\srv\\share\\f",
                                 "/./x/y",
                                 "../a/b"};
    const char* const urls[] = {"file:/tmp/a.box",
                                "file:/mnt/my share/d/f",
                                "file://srv/share/d/f.txt",
                                "file:///Disk/u/f",
                                "file:///Disk/u/v/f.box",
                                "file://srv/share/f",
                                "file:x/y",
                                "file:../a/b"};
    std::unique_ptr<SplitPath> split(new SplitPath);
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
        SCOPED_TRACE(texts[i]);
        ASSERT_EQ(pfsResolveSplitPath(split.get(), texts[i], 0, 0, 1), 0);
        char url[PFS_TEXT_MAX + 1];
        ASSERT_EQ(pfsJoinURL(split.get(), url, sizeof url), 0);
        EXPECT_STREQ(url, urls[i]);
        int error;
        // The name made straight from the original text is the reference for the one made from the
        // URL.
        std::string direct = Local(texts[i], nullptr, &error);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(Local(url, nullptr, &error), direct);
        EXPECT_EQ(error, 0);
    }
}

// ---------------------------------------------------------------------------
// Logical names
// ---------------------------------------------------------------------------

TEST_F(Pfs, LogicalNameListPicksFirstExistingElseFirst)
{
    TempDir dir;
    std::string one = dir.file("one"), two = dir.file("two");
    // The value is a comma-separated list of folders. Neither exists yet, so the first item is
    // used, which lets a caller create a new file there.
    setenv("WORK", (one + "," + two).c_str(), 1);
    int error;
    EXPECT_EQ(Local("WORK:f.box", nullptr, &error), one + "/f.box");
    EXPECT_EQ(error, 0);
    mkdir(two.c_str(), 0700);
    WriteFile(two + "/f.box", "x");
    EXPECT_EQ(Local("WORK:f.box", nullptr, &error), two + "/f.box");
    mkdir(one.c_str(), 0700);
    WriteFile(one + "/f.box", "x");
    // Both folders now hold the file, so the order of the list decides. The lower-case spelling
    // shows that the variable is found without regard to case.
    EXPECT_EQ(Local("work:f.box", nullptr, &error), one + "/f.box");
    // No item holds a/b/g.txt, so the choice falls back to the first one, and the bracketed
    // folders are added below it.
    EXPECT_EQ(Local("WORK:[a.b]g.txt", nullptr, &error), one + "/a/b/g.txt");
    EXPECT_EQ(error, 0);
    // A file URL item is a path too.
    setenv("WORK_URL", ("file:" + two).c_str(), 1);
    EXPECT_EQ(Local("WORK_URL:f.box", nullptr, &error), two + "/f.box");
}

// A variable counts as a device only if its whole value is a list of absolute paths. Otherwise the
// name is reported as an undefined device and is not resolved in part.
TEST_F(Pfs, LogicalNamesThatAreNoPathListStayUndefined)
{
    struct Case {
        const char* name;
        const char* value;
    };
    // The value "/tmp/one," ends in an empty item, which spoils the list just as a relative path
    // does.
    const Case cases[] = {
        {"WORK", "WORK:x"},           // names itself
        {"WORK", "/tmp/one,WORK:x"},  // one bad item spoils the list
        {"WORK", "hello"},            // no path at all
        {"WORK", "relative/dir"},    {"WORK", "file:./x"},
        {"WORK", "/tmp/one,"},       {"C", "/tmp"},  // a one-letter device is a drive, never a variable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        // Resets before each case, so nothing remembered from the previous definition can decide
        // this one.
        pfsResetForTest();
        setenv(c.name, c.value, 1);
        int error = 0;
        EXPECT_EQ(Local((std::string(c.name) + ":f.box").c_str(), nullptr, &error), "");
        EXPECT_EQ(error, PFS_ERR_NODEVICE);
        unsetenv(c.name);
    }
    // A cycle through two variables ends at once too.
    setenv("AA", "BB:x", 1);
    setenv("BB", "AA:x", 1);
    int error = 0;
    EXPECT_EQ(Local("AA:f", nullptr, &error), "");
    EXPECT_EQ(error, PFS_ERR_NODEVICE);
}

// ---------------------------------------------------------------------------
// Finding files
// ---------------------------------------------------------------------------

TEST_F(Pfs, FindFileOnATemporaryTree)
{
    TempDir dir;
    std::string file = dir.file("a.box"), folder = dir.file("sub");
    WriteFile(file, "x");
    mkdir(folder.c_str(), 0700);
    char result[PFS_TEXT_MAX + 1];

    // The return value tells whether something exists under the name, and result receives the name
    // in its final form.
    EXPECT_EQ(PFS_find_file(result, sizeof result, file.c_str(), nullptr), 1);
    EXPECT_EQ(result, file);
    // A trailing "/" on a plain file is dropped and the file is still found. pfsFileMode is
    // stricter and gives 0 for the same text.
    EXPECT_EQ(PFS_find_file(result, sizeof result, (file + "/").c_str(), nullptr), 1);
    EXPECT_EQ(result, file);
    // A folder comes back with "/" added, so a file name can be appended directly.
    EXPECT_EQ(PFS_find_file(result, sizeof result, folder.c_str(), nullptr), 1);
    EXPECT_EQ(result, folder + "/");
    EXPECT_EQ(PFS_find_file(result, sizeof result, "a.box", (dir.path() + "/").c_str()), 1);
    EXPECT_EQ(result, file);
    // The root already ends in "/" and must not become "//".
    EXPECT_EQ(PFS_find_file(result, sizeof result, "/", nullptr), 1);
    EXPECT_STREQ(result, "/");

    // A missing file gives 0 but still leaves the resolved name in result, so the caller can
    // create it. Names that cannot be resolved, as below, leave it empty.
    EXPECT_EQ(PFS_find_file(result, sizeof result, dir.file("tmp0.box").c_str(), nullptr), 0);
    EXPECT_EQ(result, dir.file("tmp0.box"));
    EXPECT_EQ(PFS_find_file(result, sizeof result, "", nullptr), 0);
    EXPECT_EQ(PFS_find_file(result, sizeof result, "NOPE_DEV:x", nullptr), 0);
    EXPECT_STREQ(result, "");
    // The folder's "/" must fit too.
    std::vector<char> tight(folder.size() + 1);
    // The buffer holds the path and its terminator, but the added "/" would need one byte more, so
    // an existing folder is reported as not found.
    EXPECT_EQ(PFS_find_file(tight.data(), tight.size(), folder.c_str(), nullptr), 0);
}

// Checks the message written at level 1, the one for local names at level 2, and that an installed
// hook takes over the search.
TEST_F(Pfs, FindFileDebugLineAndHook)
{
    setenv("PFS_DEBUG", "1", 1);
    pfsResetForTest();
    pfsSetDebugOutput(CaptureOutput);
    char result[64];
    PFS_find_file(result, sizeof result, "/nonexistent-pfs/x", nullptr);
    // The comparison is exact: two blanks before the equals sign and one before the line feed are
    // part of the expected text.
    EXPECT_EQ(pfsCaptured, "PFS_find_file /nonexistent-pfs/x  = /nonexistent-pfs/x \n");
    pfsCaptured.clear();
    MakeDirSpec(result, sizeof result, "/tmp/d");
    EXPECT_EQ(pfsCaptured, "MakeDirSpec /tmp/d /tmp/d/\n");

    setenv("PFS_DEBUG", "2", 1);
    pfsResetForTest();
    pfsSetDebugOutput(CaptureOutput);
    pfsCaptured.clear();
    char local[64];
    PFSToLocalName(local, sizeof local, "../x/y", "/p/q/r/");
    EXPECT_EQ(pfsCaptured, "PFSToLocalName ../x/y /p/q/r/ -> /p/q/x/y\n");

    // Static because a lambda without captures is needed to convert to a plain function pointer.
    // It is set to 0 separately so that a repeated run in the same process starts afresh.
    static int hookCalls;
    hookCalls = 0;
    pfsSetFindHook([](char* out, size_t size, const char* name, const char* base) -> int {
        ++hookCalls;
        // While the hook runs it is uninstalled, so calling back searches.
        return PFS_find_file(out, size, name, base) + 10;
    });
    // The real search for "/" returns 1 and the hook adds 10. The sum 11 proves that both ran, and
    // the count of 1 that the inner call did not enter the hook again.
    EXPECT_EQ(PFS_find_file(result, sizeof result, "/", nullptr), 11);
    EXPECT_EQ(hookCalls, 1);
    pfsSetFindHook(nullptr);
}

// Covers the mode queries, where 0 stands for "nothing there", and MakeDirSpec, which turns a name
// into a folder path ending in "/".
TEST_F(Pfs, FileModesAndDirSpec)
{
    TempDir dir;
    std::string file = dir.file("f"), readOnly = dir.file("r");
    WriteFile(file, "x");
    WriteFile(readOnly, "x");
    // Set with chmod after writing, because the file has to be writable while its content is put
    // in.
    chmod(readOnly.c_str(), 0444);
    EXPECT_TRUE(S_ISREG(pfsFileMode(file.c_str())));
    EXPECT_TRUE(S_ISDIR(pfsFileMode(dir.path().c_str())));
    EXPECT_EQ(pfsFileMode(dir.file("missing").c_str()), 0u);
    EXPECT_EQ(pfsFileMode(""), 0u);
    EXPECT_TRUE(S_ISDIR(pfsFileMode((dir.path() + "/").c_str())));
    EXPECT_EQ(pfsFileMode((file + "/").c_str()), 0u);  // a file is no folder, with "/" or "//"
    EXPECT_EQ(pfsExists(file.c_str()), 1);
    EXPECT_EQ(pfsIsFolder(file.c_str()), 0);
    EXPECT_EQ(pfsIsFolder(dir.path().c_str()), 1);
    EXPECT_EQ(pfsIsFolderOrWritable(file.c_str()), 1);
    EXPECT_EQ(pfsIsFolderOrWritable(readOnly.c_str()), 0);
    EXPECT_EQ(pfsIsFolderOrWritable(dir.path().c_str()), 1);

    char result[PFS_TEXT_MAX + 1];
    EXPECT_EQ(MakeDirSpec(result, sizeof result, "/tmp/x"), 1);
    EXPECT_STREQ(result, "/tmp/x/");
    // The last colon already closes the folder, so only one "/" appears at the end.
    EXPECT_EQ(MakeDirSpec(result, sizeof result, "Disk:a:b:"), 1);
    EXPECT_STREQ(result, "/a/b/");
    EXPECT_EQ(MakeDirSpec(result, sizeof result, ""), 0);
    // "/tmp/x/" has 7 characters and needs 8 bytes, so 7 are refused and the buffer is emptied.
    char small[7];
    EXPECT_EQ(MakeDirSpec(small, sizeof small, "/tmp/x"), 0);
    EXPECT_STREQ(small, "");
}

// A FileRef made from a path must give back the resolved path: the "/./" put in below has to
// disappear.
TEST_F(Pfs, RefToPath)
{
    TempDir dir;
    WriteFile(dir.file("f"), "x");
    FileRef ref;
    ASSERT_EQ(fileRefFromPath((dir.path() + "/./f").c_str(), &ref), 0);
    // The expected value comes from realpath because the temporary folder may itself lie behind a
    // symbolic link. With a null second argument realpath allocates the result, hence the free at
    // the end.
    char* real = realpath(dir.file("f").c_str(), nullptr);
    char buffer[PATH_MAX];
    EXPECT_EQ(pfsRefToPath(&ref, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, real);
    // Length plus terminator is enough; the next buffer is one byte shorter and is refused. It is
    // filled with 'x', so the '\0' found in it must come from the call.
    std::vector<char> exact(strlen(real) + 1);
    EXPECT_EQ(pfsRefToPath(&ref, exact.data(), exact.size()), 1);
    std::vector<char> small(strlen(real), 'x');
    EXPECT_EQ(pfsRefToPath(&ref, small.data(), small.size()), 0);
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(pfsRefToPath(&ref, buffer, 0), 0);
    EXPECT_EQ(pfsRefToPath(&ref, nullptr, 10), 0);
    EXPECT_EQ(pfsRefToPath(nullptr, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    FileRef empty;
    EXPECT_NE(fileRefFromPath(dir.file("missing").c_str(), &empty), 0);
    EXPECT_EQ(pfsRefToPath(&empty, buffer, sizeof buffer), 0);
    free(real);
}

// ---------------------------------------------------------------------------
// Temporary folder
// ---------------------------------------------------------------------------

TEST_F(Pfs, TempFolderFromJQTmpWithoutItsSlash)
{
    TempDir dir;
    // JQ_TMP is given with a trailing "/", and the folder is expected without it.
    setenv("JQ_TMP", (dir.path() + "/").c_str(), 1);
    char buffer[PATH_MAX];
    ASSERT_EQ(pfsGetTempFolder(sizeof buffer, buffer), 1);
    EXPECT_EQ(buffer, dir.path());
    // Cached: a later change of JQ_TMP is not seen.
    setenv("JQ_TMP", "/", 1);
    ASSERT_EQ(pfsGetTempFolder(sizeof buffer, buffer), 1);
    EXPECT_EQ(buffer, dir.path());
    char small[4];
    // The size is checked for the remembered folder too, so a buffer of 4 bytes fails even though
    // the answer is known.
    EXPECT_EQ(pfsGetTempFolder(sizeof small, small), 0);
}

// When JQ_TMP names a folder that does not exist, the choice falls back to a folder below TMPDIR
// whose name ends in the user id.
TEST_F(Pfs, MissingJQTmpGivesThePrivateFolderCreated0700)
{
    TempDir dir;
    setenv("TMPDIR", dir.path().c_str(), 1);
    setenv("JQ_TMP", dir.file("missing").c_str(), 1);
    std::string expected = dir.path() + "/TemporaryItems." + std::to_string(getuid());
    char buffer[PATH_MAX];
    ASSERT_EQ(pfsGetTempFolder(sizeof buffer, buffer), 1);
    // Unlike a folder taken from JQ_TMP, the private one is returned with a trailing "/".
    EXPECT_EQ(buffer, expected + "/");
    struct stat info;
    // lstat looks at the entry itself, so a symbolic link to a folder would not pass as the
    // folder.
    ASSERT_EQ(lstat(expected.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Existing and sound: used again.
    ASSERT_EQ(pfsUserTempFolder(sizeof buffer, buffer), 1);
    EXPECT_EQ(buffer, expected + "/");
}

// Puts a different obstacle at the expected path each time: a link, a folder open to others, a
// folder of another user and a plain file. Each must be refused with 0, and none is repaired or
// replaced.
TEST_F(Pfs, UnsafePrivateFolderIsRefused)
{
    TempDir dir, outside;
    setenv("TMPDIR", dir.path().c_str(), 1);
    std::string folder = dir.path() + "/TemporaryItems." + std::to_string(getuid());
    char buffer[PATH_MAX];

    // The target is a real folder of the same user, so only a check of the link itself can refuse
    // it.
    ASSERT_EQ(symlink(outside.path().c_str(), folder.c_str()), 0);
    EXPECT_EQ(pfsUserTempFolder(sizeof buffer, buffer), 0);
    EXPECT_STREQ(buffer, "");
    unlink(folder.c_str());

    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // A separate chmod is needed because mkdir applies the umask; with a umask of 022, a request
    // for 0777 would give only 0755.
    chmod(folder.c_str(), 0777);
    EXPECT_EQ(pfsUserTempFolder(sizeof buffer, buffer), 0);
    // Back at 0700 the same folder is accepted, which shows that the mode alone caused the
    // refusal.
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(pfsUserTempFolder(sizeof buffer, buffer), 1);

    // Only root may give a folder to another user, so this part is left out in ordinary runs.
    if (getuid() == 0) {
        ASSERT_EQ(chown(folder.c_str(), 12345, 12345), 0);
        EXPECT_EQ(pfsUserTempFolder(sizeof buffer, buffer), 0);
    }
    rmdir(folder.c_str());
    WriteFile(folder, "not a folder");
    EXPECT_EQ(pfsUserTempFolder(sizeof buffer, buffer), 0);
}

// ---------------------------------------------------------------------------
// Deleting folders
// ---------------------------------------------------------------------------

TEST_F(Pfs, DeleteTreeRemovesLinksNotTheirTargets)
{
    TempDir dir, outside;
    WriteFile(outside.file("keep.txt"), "precious");
    std::string tree = dir.file("tree");
    mkdir(tree.c_str(), 0700);
    mkdir((tree + "/sub").c_str(), 0700);
    mkdir((tree + "/sub/deeper").c_str(), 0700);
    WriteFile(tree + "/sub/deeper/f", "x");
    WriteFile(tree + "/g", "x");
    // One link leads to a folder and one to a file, both outside the tree. Following either would
    // destroy keep.txt.
    ASSERT_EQ(symlink(outside.path().c_str(), (tree + "/sub/link").c_str()), 0);
    ASSERT_EQ(symlink(outside.file("keep.txt").c_str(), (tree + "/filelink").c_str()), 0);

    // The trailing "/" is accepted here, although the entry to be removed is the folder itself.
    EXPECT_EQ(pfsDeleteFolder((tree + "/").c_str()), 1);
    EXPECT_FALSE(pfsExists(tree.c_str()));
    EXPECT_EQ(testsupport::ReadFile(outside.file("keep.txt")), "precious");

    EXPECT_EQ(pfsDeleteFolder(tree.c_str()), 0);  // gone already
}

// Lists the names that must be refused before anything is removed. The checks on files left behind
// matter as much as the return value, since a late refusal could already have emptied the folder.
TEST_F(Pfs, DeleteRefusesVolumesAndLinks)
{
    TempDir dir, outside;
    EXPECT_EQ(pfsDeleteFolder(""), 0);
    EXPECT_EQ(pfsDeleteFolder("/"), 0);
    EXPECT_EQ(pfsDeleteFolder("//"), 0);
    EXPECT_EQ(pfsDeleteFolder("Disk:"), 0);
    // The current folder and its parent are never emptied.
    mkdir(dir.file("cwd").c_str(), 0700);
    WriteFile(dir.file("cwd/f"), "x");
    char saved[PATH_MAX];
    // The current folder belongs to the whole process, so it is saved here and restored before the
    // test goes on. The calls in between use EXPECT and not ASSERT, so a failure still reaches the
    // chdir back.
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(dir.file("cwd").c_str()), 0);
    EXPECT_EQ(pfsDeleteFolder("."), 0);
    EXPECT_EQ(pfsDeleteFolder("./"), 0);
    EXPECT_EQ(pfsDeleteFolder(".."), 0);
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_TRUE(pfsExists(dir.file("cwd/f").c_str()));

    // A mount point of the volume table is a whole volume.
    std::string mount = dir.file("mnt");
    mkdir(mount.c_str(), 0700);
    WriteFile(mount + "/f", "x");
    // The added line makes an ordinary temporary folder look like a mounted share. The reset below
    // is needed for the new text to be read.
    std::string table = std::string(kMounts) + "50 36 0:60 / " + mount + " rw - cifs //srv/other rw\n";
    UseMounts(table.c_str());
    pfsResetForTest();
    EXPECT_EQ(pfsDeleteFolder(mount.c_str()), 0);
    EXPECT_TRUE(pfsExists((mount + "/f").c_str()));

    // The folder named must itself be a folder, not a link to one.
    WriteFile(outside.file("keep"), "x");
    std::string link = dir.file("link");
    // The target could be deleted if named directly; it is the link in last position that causes
    // the refusal.
    ASSERT_EQ(symlink(outside.path().c_str(), link.c_str()), 0);
    EXPECT_EQ(pfsDeleteFolder(link.c_str()), 0);
    EXPECT_TRUE(pfsExists(outside.file("keep").c_str()));
}

// Installs no output function, so the messages take the default way. Capturing starts after the
// setup so that only the deletion is recorded.
TEST_F(Pfs, DeleteMessagesGoToStandardOutput)
{
    TempDir dir;
    std::string tree = dir.file("t");
    mkdir(tree.c_str(), 0700);
    WriteFile(tree + "/f", "x");
    setenv("PFS_DEBUG", "1", 1);
    pfsResetForTest();
    testing::internal::CaptureStdout();
    EXPECT_EQ(pfsDeleteFolder(tree.c_str()), 1);
    std::string out = testing::internal::GetCapturedStdout();
    // The order of the lines follows the work: the contents go first, because a folder can be
    // removed only when it is empty.
    EXPECT_EQ(out, "Delete contents of " + tree + " ...\nDeleted " + tree + "/f\nDeleted " + tree + "\n");
}

// ---------------------------------------------------------------------------
// Volume table
// ---------------------------------------------------------------------------

TEST_F(Pfs, VolumeTableFromMountTable)
{
    struct Case {
        const char* key;
        const char* value;  // null: not in the table
    };
    // The root volume has no share in the mount table, so its value is built from the machine name
    // and the boot volume name.
    const std::string root = "//" + machine_ + "/Disk";
    // Keys are the decoded mount points, so the raw text with "\040" is not found. Hosts are
    // stored in lower case and both sources take one form: "Files.Example:/export/home" becomes
    // "//files.example/export/home".
    const Case cases[] = {
        {"/mnt/my share", "//srv/share"},
        {"/MNT/MY SHARE", "//srv/share"},
        {"/mnt/nfs", "//files.example/export/home"},
        {"/data", nullptr},
        {"/mnt/my\\040share", nullptr},
        {"/", root.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const char* value = pfsVolumeValue(c.key);
        if (c.value) {
            ASSERT_NE(value, nullptr);
            EXPECT_STREQ(value, c.value);
        } else {
            EXPECT_EQ(value, nullptr);
        }
    }
}

// Each bad line has one defect of its own. The good line comes last and has no line feed, so the
// reader must carry on past the bad ones and also accept an unfinished last line.
TEST_F(Pfs, MalformedMountLinesAreSkipped)
{
    UseMounts("garbage\n"
              "1 2 3\n"
              "40 36 0:50 / /mnt/a rw - cifs\n"                    // no source
              "41 36 0:50 / /mnt/b rw shared:2 cifs //srv/b rw\n"  // no separator
              "42 36 0:50 / /mnt/c\\012x rw - cifs //srv/c rw\n"   // line feed in the name
              "43 36 0:50 / /mnt/d rw - cifs //srv rw\n"           // no share
              "44 36 0:50 / /mnt/e rw - nfs noexport rw\n"
              "45 36 0:50 / /mnt/ok rw - smb3 //Srv/ok rw");
    pfsResetForTest();
    // "/mnt/c\nx" is what "\012" decodes to; looking up that form shows that the line was dropped
    // and not merely stored under its decoded name.
    for (const char* key : {"/mnt/a", "/mnt/b", "/mnt/c\nx", "/mnt/d", "/mnt/e"}) {
        EXPECT_EQ(pfsVolumeValue(key), nullptr) << key;
    }
    ASSERT_NE(pfsVolumeValue("/mnt/ok"), nullptr);
    EXPECT_STREQ(pfsVolumeValue("/mnt/ok"), "//srv/ok");
}

// Here no reset follows the change of the mount text, because a reset would hide the rescan that
// the test is about.
TEST_F(Pfs, VolumeMissRescansOnce)
{
    // Fills the table from the first text, so the lookup below misses in a table that has really
    // been read.
    pfsScanVolumes();
    EXPECT_EQ(pfsVolumeValue("/mnt/late"), nullptr);
    std::string table = std::string(kMounts) + "60 36 0:70 / /mnt/late rw - cifs //srv/late rw\n";
    UseMounts(table.c_str());
    // The Mac path names a volume the table does not hold yet: the lookup
    // misses, the table is read again and the share is found.
    std::unique_ptr<SplitPath> split(new SplitPath);
    ASSERT_EQ(pfsResolveSplitPath(split.get(), "Late:dir:f", 0, 0, 0), 0);
    EXPECT_EQ(split->kind, PFS_URL);
    EXPECT_STREQ(split->host, "srv");
    EXPECT_STREQ(split->volume, "late");
    ASSERT_NE(pfsVolumeValue("/mnt/late"), nullptr);
    int error;
    // The way back works as well: the volume "Late" finds "/mnt/late" without regard to case, and
    // the path takes the spelling of the mount point.
    EXPECT_EQ(Local("Late:dir:f", nullptr, &error), "/mnt/late/dir/f");
}

// The name must be in lower case, like the hosts in the volume table, so that both can be compared
// directly.
TEST_F(Pfs, MachineName)
{
    char buffer[1536];
    ASSERT_EQ(pfsMachineName(buffer, sizeof buffer), 1);
    for (const char* c = buffer; *c; ++c)
        EXPECT_FALSE(isupper(static_cast<unsigned char>(*c)));
    // One byte holds only the terminator, so even the shortest name does not fit.
    char small[1];
    EXPECT_EQ(pfsMachineName(small, sizeof small), 0);
}

// ---------------------------------------------------------------------------
// Abort
// ---------------------------------------------------------------------------

int receivedStatus = 0;
// Global, as is the status, because the callback is a plain function pointer and has no object to
// store its result in.
int receivedCalls = 0;
void RecordingAbort(int status)
{
    receivedStatus = status;
    ++receivedCalls;
}

// Depends on the reset in SetUp for the starting status 0. The default handler only records: 7 is
// kept as passed, and pfsAbort stores its own status -4.
TEST_F(Pfs, DefaultAbortRecordsStatusAndReturns)
{
    EXPECT_EQ(pfsAbortStatus(), 0);
    pfsInvokeAbort(7);
    EXPECT_EQ(pfsAbortStatus(), 7);
    pfsAbort();  // still running afterwards: the default never ends the process
    EXPECT_EQ(pfsAbortStatus(), -4);
}

TEST_F(Pfs, ReplacedAbortReceivesStatusUntilRestored)
{
    receivedCalls = 0;
    // The earlier handler is returned and has to be kept, because it is the only means used here
    // to restore the default.
    PfsAbortFn previous = pfsSetAbortCallback(RecordingAbort);
    pfsAbort();
    EXPECT_EQ(receivedCalls, 1);
    EXPECT_EQ(receivedStatus, -4);
    // Restoring returns the handler being replaced, which confirms that RecordingAbort was still
    // the installed one.
    EXPECT_EQ(pfsSetAbortCallback(previous), &RecordingAbort);
    pfsAbort();
    // The count stays at 1 after the second abort, so the replaced handler is no longer called and
    // the default records the status again.
    EXPECT_EQ(receivedCalls, 1);
    EXPECT_EQ(pfsAbortStatus(), -4);
}

}  // namespace
