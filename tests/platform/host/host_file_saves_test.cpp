// The stand-in host's own files (the preferences file, the document a save
// action writes) are replaced through the safe save: a locked file stays as
// it was, a replaced one keeps its mode, a link stays a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/host/actions.h"
#include "platform/host/document.h"
#include "platform/host/host.h"
#include "platform/host/preferences.h"
#include "platform/hostapi/aiactionmanager.h"
#include "support/temp_dir.h"

namespace hostfilesaves {

const char kEarlier[] = "the earlier file\n";

struct Writer {
    const char* what;
    // Writes the host's file at path; true when it was written.
    std::function<bool(standin::Host&, const std::string&)> save;
};

TEST(HostFileSaves, LockedFilesStayAndReplacedOnesKeepModeAndLinks)
{
    const Writer writers[] = {
        {"preferences",
         [](standin::Host& host, const std::string& path) {
             std::string error;
             bool saved = standin::SavePreferences(host, path, &error);
             EXPECT_EQ(saved, error.empty()) << error;
             if (!saved) {
                 EXPECT_NE(std::string::npos, error.find("locked")) << error;
             }
             return saved;
         }},
        {"document save action",
         [](standin::Host& host, const std::string& path) {
             standin::Document& document = standin::NewDocument(host);
             document.filePath = path;
             auto* actions =
                 static_cast<const AIActionManagerSuite*>(host.FindSuite(kAIActionManagerSuite, 1003));
             return actions && actions->PlayActionEvent(kHostSaveDocumentAction, 3, nullptr) == 0;
         }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        testsupport::TempDir dir;
        const std::string path = dir.file("file");
        testsupport::WriteFile(path, kEarlier);
        standin::Host host;

        ASSERT_EQ(0, chmod(path.c_str(), 0444));
        EXPECT_FALSE(w.save(host, path));
        EXPECT_EQ(kEarlier, testsupport::ReadFile(path));

        ASSERT_EQ(0, chmod(path.c_str(), 0604));
        ASSERT_EQ(0, symlink("file", dir.file("link").c_str()));
        EXPECT_TRUE(w.save(host, dir.file("link")));
        EXPECT_NE(kEarlier, testsupport::ReadFile(path));
        struct stat info;
        ASSERT_EQ(0, lstat(dir.file("link").c_str(), &info));
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        ASSERT_EQ(0, stat(path.c_str(), &info));
        EXPECT_EQ(0604u, info.st_mode & 07777);
    }
}

}  // namespace hostfilesaves
