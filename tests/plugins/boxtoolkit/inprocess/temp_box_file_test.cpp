// Temporary box design files: the next free tmpN.box, made exclusively and
// private in a private temporary-items folder that is made when missing.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "plugins/boxtoolkit/core/CrevoTempBoxFile.h"
#include "support/product_fixture.h"
#include "support/temp_dir.h"

namespace {

class TempBoxFile : public ::testing::Test {
protected:
    void SetUp() override { setenv("TMPDIR", tmp.path().c_str(), 1); }
    std::string Items() const
    {
        return tmp.path() + "/TemporaryItems." + std::to_string(static_cast<unsigned long>(getuid()));
    }
    static mode_t ModeOf(const std::string& path)
    {
        struct stat info;
        return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    fwtest::SavedEnvironment environment_{{"TMPDIR"}};
    testsupport::TempDir tmp;
};

TEST_F(TempBoxFile, MakesThePrivateFolderAndTheNextFreeName)
{
    char path[1024];
    ASSERT_EQ(1, CreateTempBoxFile(path, sizeof path));
    EXPECT_EQ(Items() + "/tmp0.box", path);
    EXPECT_EQ(0700u, ModeOf(Items()));
    EXPECT_EQ(0600u, ModeOf(path));

    // Names taken by anything, a dangling link too, are passed over.
    ASSERT_EQ(0, symlink("/nonexistent/target", (Items() + "/tmp1.box").c_str()));
    testsupport::WriteFile(Items() + "/tmp2.box", "earlier");
    ASSERT_EQ(1, CreateTempBoxFile(path, sizeof path));
    EXPECT_EQ(Items() + "/tmp3.box", path);
    EXPECT_EQ("earlier", testsupport::ReadFile(Items() + "/tmp2.box"));
    struct stat info;
    EXPECT_NE(0, lstat("/nonexistent/target", &info));
}

TEST_F(TempBoxFile, RefusesAFolderThatIsNotPrivateAndAShortBuffer)
{
    ASSERT_EQ(0, mkdir(Items().c_str(), 0755));
    char path[1024] = "stale";
    EXPECT_EQ(0, CreateTempBoxFile(path, sizeof path));
    EXPECT_STREQ("", path);

    ASSERT_EQ(0, chmod(Items().c_str(), 0700));
    char small[8] = "stale";
    EXPECT_EQ(0, CreateTempBoxFile(small, sizeof small));
    EXPECT_STREQ("", small);
    EXPECT_EQ(1, CreateTempBoxFile(path, sizeof path));
    EXPECT_EQ(Items() + "/tmp0.box", path);
}

}  // namespace
