// A save that cannot be written: in a child process whose file-size limit
// lies below the design's size, the toolkit's save answers 1 after its
// message box, which is drawn and compared with a stored picture; the file
// the user saved earlier keeps every byte, and nothing is left beside it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crevo_fixture.h"
#include "designlib/boxfile/boxkey.h"
#include "designlib/toolkit/foldext.h"
#include "platform/dialogs/dialogdriver.h"
#include "platform/hostapi/admitem.h"
#include "support/carton_designs.h"
#include "support/image_compare.h"

namespace {

std::string SaveFailureReference(const std::string& name)
{
    const char* source = getenv("KV_SOURCE_DIR");
    if (source && *source)
        return std::string(source) + "/tests/plugins/boxtoolkit/reference/" + name + ".png";
    std::string here = __FILE__;
    here = here.substr(0, here.find_last_of('/'));
    return here.substr(0, here.find_last_of('/') + 1) + "reference/" + name + ".png";
}

std::vector<std::string> SaveFailureListing(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// What the child reports in its exit status.
enum : int {
    kChildSaveFailed = 0,  // answered 1 after the message box
    kChildNoFile = 10,
    kChildNoOpen,
    kChildWrongResult,
    kChildNoDialog,
    kChildWrongTexts,
    kChildNoPicture,
};

using SaveFailure = crevotest::CrevoTest;

TEST_F(SaveFailure, AFileTooLargeToWriteKeepsTheEarlierFileAndShowsTheMessage)
{
    testsupport::TempDir dir;
    std::string design = dir.file("tray.box");
    testsupport::WriteFile(design, cartons::trayDesign().bytes);
    std::string target = dir.file("carton.box");
    const std::string earlier = "the carton saved earlier";
    testsupport::WriteFile(target, earlier);
    std::string picture = dir.file("failed.png");

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FoldSession session;
        foldInit(&session);
        if (foldOpen(&session, BOX_DESIGN_KEY, design.c_str()) != 1 || foldCompute(&session) != 0)
            _exit(kChildNoOpen);
        standin::DialogManager& dialogs = standin::Dialogs(host);
        std::vector<std::string> texts, buttons;
        bool drawn = false;
        rlimit unlimited{};
        getrlimit(RLIMIT_FSIZE, &unlimited);
        dialogs.QueueModalScript([&](standin::DialogDriver& d) {
            // The save has failed by now: the picture may be written.
            setrlimit(RLIMIT_FSIZE, &unlimited);
            for (standin::AdmItem* item : d.Items(kADMTextStaticType))
                texts.push_back(item->TextUtf8());
            for (standin::AdmItem* item : d.Items(kADMTextPushButtonType))
                buttons.push_back(item->TextUtf8());
            std::string error;
            drawn = dialogs.DrawToPng(d.Dialog(), picture, &error);
            d.PressReturn();
        });
        // Every write beyond 1000 bytes fails (EFBIG) instead of ending the
        // process; the limit holds for root as well.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, unlimited.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
        ASErr result = -1;
        InMessage([&] { result = plugin->GetSaver().WriteFoldSessionToBoxFile(target.c_str(), &session); });
        foldCleanup(&session);
        if (result != 1)
            _exit(kChildWrongResult);
        if (dialogs.PendingScripts() != 0)
            _exit(kChildNoDialog);
        if (texts.size() < 2 || texts[0] != "Failed to save the file" ||
            texts[1] !=
                "The file could not be saved.  Perhaps you do not have permission to overwrite the file." ||
            buttons != std::vector<std::string>{"OK"})
            _exit(kChildWrongTexts);
        _exit(drawn ? kChildSaveFailed : kChildNoPicture);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(kChildSaveFailed, WEXITSTATUS(status));

    EXPECT_EQ(earlier, testsupport::ReadFile(target));
    std::vector<std::string> left = SaveFailureListing(dir.path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ((std::vector<std::string>{"carton.box", "failed.png", "tray.box"}), left);
    testsupport::ImageCheck check =
        testsupport::CompareWithReference(picture, SaveFailureReference("save_failed"));
    EXPECT_TRUE(check.ok) << check.message;
}

TEST_F(SaveFailure, AFolderThatCannotBeWrittenKeepsTheEarlierFile)
{
    // The same through the writer's own failure: a target in a folder that
    // does not exist.
    testsupport::TempDir dir;
    std::string design = dir.file("tray.box");
    testsupport::WriteFile(design, cartons::trayDesign().bytes);
    FoldSession session;
    foldInit(&session);
    ASSERT_EQ(1, foldOpen(&session, BOX_DESIGN_KEY, design.c_str()));
    ASSERT_EQ(0, foldCompute(&session));
    standin::DialogManager& dialogs = standin::Dialogs(host);
    dialogs.QueueModalScript([](standin::DialogDriver& d) { d.PressReturn(); });
    ASErr result = -1;
    std::string target = dir.file("missing/carton.box");
    InMessage([&] { result = plugin->GetSaver().WriteFoldSessionToBoxFile(target.c_str(), &session); });
    foldCleanup(&session);
    EXPECT_EQ(1, result);
    EXPECT_EQ(0u, dialogs.PendingScripts());
    EXPECT_EQ(std::vector<std::string>{"tray.box"}, SaveFailureListing(dir.path()));
}

}  // namespace
