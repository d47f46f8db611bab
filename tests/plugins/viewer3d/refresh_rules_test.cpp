// The rules of the refresh and the load: which placed paths count as a box
// design file, paths too long for the path buffer, the panel order stored
// in the document, and the messages of loads that fail inside the fold
// interface (driven in process through fold-interface tables that fail).
#include <dirent.h>
#include <string.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include <string>
#include <vector>

#include "carton3d/D3_Carton.h"
#include "carton3d/D3_Surface.h"
#include "carton3d/QX_FoldCalls.h"
#include "carton3d/QX_LoadedModel.h"
#include "plugins/shared/IsBoxFile.h"
#include "framework/plugin/QX_CadDocument.h"
#include "plugins/viewer3d/core/ViewerLimits.h"
#include "plugins/viewer3d/ui/QX_3DMessages.h"
#include "plugins/viewer3d/ui/QX_PlacedDesignReader.h"
#include "support/box_file_builder.h"
#include "support/carton_designs.h"
#include "support/fold_never_ends.h"
#include "platform/host/actions.h"
#include "support/time_limits.h"
#include "viewer_fixture.h"

namespace {

using viewertest::Mode;
using viewertest::PlacementArt;
using viewertest::ViewerWorld;

int RefreshRulesOpenDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

std::string RefreshRulesStateMarkedFile()
{
    testsupport::BoxFileBuilder b;
    b.Line(1, 1);
    b.VarString("UNI$", "MM");
    b.BeginVarGroup("STATE.");
    b.VarNumber("CURX", 1);
    b.EndVarGroup();
    return b.Finish();
}

// A path of exactly `length` bytes ending in `name`, its folders made below
// `base`.
std::string RefreshRulesPathOfLength(const std::string& base, size_t length, const std::string& name)
{
    std::string path = base;
    while (length - path.size() > name.size() + 1 + 200) {
        path += "/" + std::string(200, 'd');
        mkdir(path.c_str(), 0700);
    }
    std::string filler(length - path.size() - 1 - name.size(), 'f');
    return path + "/" + filler + name;
}

class RefreshRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, getcwd(cwd_, sizeof cwd_));
        ASSERT_EQ(0, chdir(w.files.path().c_str()));
    }
    void TearDown() override { EXPECT_EQ(0, chdir(cwd_)); }

    ViewerWorld w{Mode::kInProcess};
    char cwd_[4096];
};

TEST_F(RefreshRules, OnlyAnOpenableBlockDesignWithoutStateMarkIsABoxFile)
{
    const std::string cube = cartons::cubeNetDesign().bytes;
    testsupport::WriteFile("abcd", cube);
    testsupport::WriteFile(".box", cube);
    testsupport::WriteFile("a.box", cube);
    testsupport::WriteFile("A.BoX", cube);
    testsupport::WriteFile("text.box", "I-code but nothing more");
    testsupport::WriteFile("object.box", std::string("\x00\xAB\xCD\xE5", 4) + std::string(200, '\0'));
    testsupport::WriteFile("state.box", RefreshRulesStateMarkedFile());
    const std::string longPath = RefreshRulesPathOfLength(w.files.path(), 1100, ".box");
    testsupport::WriteFile(longPath, cube);
    struct Case {
        std::string path;
        bool accepted;
    };
    const Case cases[] = {
        {"abcd", false},      {".box", false},        {"a.box", true},
        {"A.BoX", true},      {"text.box", false},    {"object.box", false},
        {"state.box", false}, {"missing.box", false}, {w.files.file("A.BoX"), true},
        {"", false},
    };
    const int before = RefreshRulesOpenDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.accepted, IsBoxFile(nullptr, c.path.c_str()));
        EXPECT_EQ(before, RefreshRulesOpenDescriptors()) << "the file is closed on every path";
    }
    EXPECT_FALSE(IsBoxFile(nullptr, nullptr));
    // The design reader opens no path longer than its file names allow.
    EXPECT_FALSE(IsBoxFile(nullptr, longPath.c_str()));
    EXPECT_EQ(before, RefreshRulesOpenDescriptors());
}

// The refresh reads the placed file again only when the file changed: the
// same path with the same device, inode, size and modification time keeps
// the model; a file rewritten, replaced (even with one of the same size and
// time) or removed is noticed at the next refresh.
TEST_F(RefreshRules, AChangedPlacedFileIsNoticedAtTheNextRefresh)
{
    ASSERT_TRUE(w.Start());
    const std::string cube = cartons::cubeNetDesign().bytes;
    const std::string path = w.WriteDesign("cube.box", cube);
    standin::Document& doc = standin::NewDocument(w.host);
    viewertest::WritePlacement(doc, path);
    PlacementArt(doc)->tags["QPF_CG_Fold90"] = "1";
    // Same size as the cube's file, not a block design file.
    const std::string notADesign(cube.size(), 'x');
    auto refresh = [&] {
        w.host.Broadcast("AI Art Selection Changed Notifier");
        return w.Viewer()->GetCurrentModel();
    };
    auto reload = [&] {
        testsupport::WriteFile(path, cube);
        w.host.Broadcast(kKelvraBoxTagsAddedNotifier);
        return w.Viewer()->GetCurrentModel();
    };
    struct stat loaded;
    const struct Case {
        const char* what;
        std::function<void()> change;
        bool kept;
    } cases[] = {
        {"unchanged", [] {}, true},
        {"rewritten in place with a state mark", [&] { testsupport::WriteFile(path, RefreshRulesStateMarkedFile()); },
         false},
        {"replaced by a file of the same size and time",
         [&] {
             const std::string other = path + ".new";
             testsupport::WriteFile(other, notADesign);
             const timespec times[2] = {loaded.st_atim, loaded.st_mtim};
             ASSERT_EQ(0, utimensat(AT_FDCWD, other.c_str(), times, 0));
             ASSERT_EQ(0, rename(other.c_str(), path.c_str()));
         },
         false},
        {"removed", [&] { ASSERT_EQ(0, unlink(path.c_str())); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QX_LoadedModel* model = reload();
        ASSERT_NE(nullptr, model);
        ASSERT_EQ(0, stat(path.c_str(), &loaded));
        ASSERT_EQ(model, refresh()) << "reused before any change";
        c.change();
        QX_LoadedModel* after = refresh();
        if (c.kept)
            EXPECT_EQ(model, after);
        else
            EXPECT_EQ(nullptr, after);
    }
}

TEST_F(RefreshRules, ThePlacedPathIsReadWholeOrNotAtAll)
{
    ASSERT_TRUE(w.Start());
    char buffer[kQX3DPathSize];
    QX_PlacedDesignReader reader;
    memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(kAINoDocumentError, reader.GetPlacedPath(buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);

    standin::Document& doc = standin::NewDocument(w.host);
    memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(kQX_NoCadError, reader.GetPlacedPath(buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);

    // 1023 bytes and the terminator fit; one more would be cut, and a cut
    // path can name another file: refused whole.
    const std::string fits(1023, 'p');
    viewertest::WritePlacement(doc, fits);
    EXPECT_EQ(0, reader.GetPlacedPath(buffer, sizeof buffer));
    EXPECT_EQ(fits, buffer);
    PlacementArt(doc)->tags["QPF_CG_MvdSpec"] = fits + "p";
    EXPECT_EQ(kQX3DPathTooLong, reader.GetPlacedPath(buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);

    // The refresh treats such a document as one without a design.
    PlacementArt(doc)->tags["QPF_CG_MvdSpec"] = std::string(1100, 'x') + ".box";
    w.host.Broadcast(kKelvraBoxTagsAddedNotifier);
    EXPECT_EQ(nullptr, w.Viewer()->GetCurrentModel());
    EXPECT_TRUE(w.messages.empty());
}

TEST_F(RefreshRules, StoredPanelPrioritiesOverrideOnlyTheirPanels)
{
    ASSERT_TRUE(w.Start());
    const std::string path = w.WriteDesign("cube.box", cartons::cubeNetDesign().bytes);
    auto prioritiesOf = [&](const std::vector<std::pair<std::string, std::string>>& tags) {
        standin::Document& doc = standin::NewDocument(w.host);
        viewertest::WritePlacement(doc, path);
        PlacementArt(doc)->tags["QPF_CG_Fold90"] = "1";
        for (const auto& [key, value] : tags)
            PlacementArt(doc)->tags[key] = value;
        w.host.Broadcast("AI Art Selection Changed Notifier");
        std::vector<int32_t> priorities;
        QX_LoadedModel* model = w.Viewer()->GetCurrentModel();
        EXPECT_NE(nullptr, model);
        if (!model)
            return priorities;
        auto* carton = static_cast<D3_Carton*>(model->model);
        for (D3_Surface* surface : carton->surfaces)
            priorities.push_back(surface->priority);
        return priorities;
    };
    const std::vector<int32_t> own = prioritiesOf({});
    ASSERT_EQ(6u, own.size());
    std::vector<int32_t> expected = own;
    expected[1] = 5;
    EXPECT_EQ(expected, prioritiesOf({{"QPF_CG_Priority2", "5"}}));
    expected[5] = 7;
    EXPECT_EQ(expected, prioritiesOf({{"QPF_CG_Priority2", "5"}, {"QPF_CG_Priority6", "7"}}));
    // A panel number the carton does not have is never asked for.
    EXPECT_EQ(own, prioritiesOf({{"QPF_CG_Priority7", "3"}, {"QPF_CG_Priority0", "3"}}));
}

TEST(RefreshRulesText, EachHolderCodeHasItsMessage)
{
    const char kConvert[] = "The Plyview 3D box file cannot be converted to 3D";
    struct Case {
        int code;
        const char* message;
        const char* secondary;
    };
    const Case cases[] = {
        {1, "The structural design file cannot be opened",
         "Kelvra Plyview 3D is unable to read in the structural design file that is placed in the host "
         "document"},
        {2, kConvert,
         "The Plyview 3D box file that is placed in the host document contains gaps in the boundary."},
        {6, kConvert, "The cut lines of the Plyview 3D box file do not form a loop."},
        {9, kConvert,
         "The Plyview 3D box file that is placed in the host document contains curved creases. Curved "
         "creases are "
         "not supported in Kelvra Plyview 3D."},
        {3, kConvert,
         "Kelvra Plyview 3D is unable to make a 3 dimensional model of the Plyview 3D box file that is "
         "placed in "
         "the host document."},
        {-1, kConvert,
         "Kelvra Plyview 3D is unable to make a 3 dimensional model of the Plyview 3D box file that is "
         "placed in "
         "the host document."},
        // A format: the file's name goes in when it is shown.
        {14, kConvert,
         "The structural design file %s expands too far: its special rules make more lines than Kelvra "
         "Plyview 3D can fold."},
    };
    for (const Case& c : cases) {
        const char* message = nullptr;
        const char* secondary = nullptr;
        QX_3DLoadFailureText(c.code, &message, &secondary);
        EXPECT_STREQ(c.message, message) << c.code;
        EXPECT_STREQ(c.secondary, secondary) << c.code;
    }
}

// Fold-interface tables that fail where the fold engine would for a file
// it cannot open, for cut lines that form no piece, or for a design whose
// special rules expand too far.
QX_FoldCalls RefreshRulesFailingCalls(bool open, bool tooFar = false)
{
    QX_FoldCalls calls = QX_FoldEngineCalls();
    if (open)
        calls.open = [](FoldSession*, const char*, const char*) { return 0; };
    else if (tooFar)
        calls.compute = [](FoldSession*) { return int(FOLD_EXPANDS_TOO_FAR); };
    else
        calls.compute = [](FoldSession*) { return 6; };
    return calls;
}

TEST_F(RefreshRules, FoldInterfaceFailuresAreToldUnlessQuiet)
{
    const QX_FoldCalls cannotOpen = RefreshRulesFailingCalls(true);
    const QX_FoldCalls noPiece = RefreshRulesFailingCalls(false);
    const QX_FoldCalls tooFar = RefreshRulesFailingCalls(false, true);
    ASSERT_TRUE(w.Start());
    const std::string path = w.WriteDesign("cube.box", cartons::cubeNetDesign().bytes);
    struct Case {
        const QX_FoldCalls* calls;
        std::string secondary;
    };
    const Case cases[] = {
        {&cannotOpen, "Kelvra Plyview 3D is unable to read in the structural design file that is placed in "
                      "the host document"},
        {&noPiece, "The cut lines of the Plyview 3D box file do not form a loop."},
        {&tooFar, "The structural design file " + path +
                      " expands too far: its special rules make more lines than Kelvra Plyview 3D can fold."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondary);
        QX_3DMvdPlugin::SetFoldCalls(c.calls);
        w.messages.clear();
        standin::NewDocument(w.host);
        w.AnswerMessage();
        w.Place(path);
        ASSERT_EQ(1u, w.messages.size());
        EXPECT_EQ(c.secondary, w.messages[0].secondary);
        EXPECT_EQ(nullptr, w.Viewer()->GetCurrentModel());
        EXPECT_FALSE(w.UpdateAndIsEnabled("Export...", "Actions"));
        // Quiet: the selection change of another such document says nothing.
        standin::Document& quiet = standin::NewDocument(w.host);
        viewertest::WritePlacement(quiet, path);
        w.host.Broadcast("AI Art Selection Changed Notifier");
        EXPECT_EQ(1u, w.messages.size());
        EXPECT_EQ(nullptr, w.Viewer()->GetCurrentModel());
    }
}

// A design the fold refuses at its work bounds: the user is told, by the
// file's path, as soon as the refusal comes, and the document keeps what
// it held (no up vector, fold-90 flag or panel order written for it).
TEST_F(RefreshRules, AFoldRefusedAtItsWorkBoundsIsToldByItsPath)
{
    const double kLimitMs = testsupport::TimeLimit(2.0) * 1000;
    const std::string fixture = foldfixture::FoldNeverEnds2Path();
    ASSERT_FALSE(fixture.empty()) << "KV_SOURCE_DIR names the source tree";
    ASSERT_TRUE(w.Start());
    const std::string path = w.WriteDesign("never ends.box", testsupport::ReadFile(fixture));
    standin::Document& doc = standin::NewDocument(w.host);
    viewertest::WritePlacement(doc, path);
    const std::string before = standin::DumpDocument(doc);
    w.messages.clear();
    w.AnswerMessage();
    const auto t0 = std::chrono::steady_clock::now();
    w.host.Broadcast(kKelvraBoxTagsAddedNotifier);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(ms, kLimitMs);
    ASSERT_EQ(1u, w.messages.size());
    EXPECT_EQ("The Plyview 3D box file cannot be converted to 3D", w.messages[0].message);
    EXPECT_EQ("The design " + path + " could not be folded: it needs more work than the fold allows.",
              w.messages[0].secondary);
    EXPECT_EQ(QX_3DLoadFailureSecondary(QX_LoadedModel::kWorkBound, path.c_str()), w.messages[0].secondary);
    EXPECT_EQ(nullptr, w.Viewer()->GetCurrentModel());
    EXPECT_EQ(before, standin::DumpDocument(doc));
    EXPECT_FALSE(w.UpdateAndIsEnabled("Export...", "Actions"));
    EXPECT_EQ(0u, w.PendingScripts());
}

// The refusal's text takes the path as it is: a path holding printf
// conversions is shown, not read as a format.
TEST(RefreshRulesText, TheRefusalNamesAnyPathAsItIs)
{
    for (const std::string path : {"/tmp/box.box", "/tmp/100%s %d %n.box", ""}) {
        const std::string expected =
            "The design " + path + " could not be folded: it needs more work than the fold allows.";
        EXPECT_EQ(expected, QX_3DLoadFailureSecondary(QX_LoadedModel::kWorkBound, path.c_str()));
    }
    const std::string longPath = "/" + std::string(kQX3DPathSize - 2, 'p');
    EXPECT_NE(std::string::npos, QX_3DLoadFailureSecondary(QX_LoadedModel::kWorkBound, longPath.c_str()).find(longPath));
}

// A translation of the refusal is used only when it reads the one path the
// text is given; one asking for other arguments is passed over.
TEST(RefreshRulesText, TheRefusalIsTranslatedOnlyWithTheSameArguments)
{
    const struct {
        const char* translation;
        std::string expected;
    } cases[] = {
        {"Der Entwurf %s ist nicht faltbar\\.", "Der Entwurf /tmp/a.box ist nicht faltbar."},
        {"Der Entwurf %d ist nicht faltbar\\.",
         "The design /tmp/a.box could not be folded: it needs more work than the fold allows."},
        {"Der Entwurf %s %s ist nicht faltbar\\.",
         "The design /tmp/a.box could not be folded: it needs more work than the fold allows."},
        {"Der Entwurf %n ist nicht faltbar\\.",
         "The design /tmp/a.box could not be folded: it needs more work than the fold allows."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.translation);
        ViewerWorld w{Mode::kInProcess};
        std::string resources = w.plugins.path();
        for (const char* part : {"/Vantrelis", "/KelvraPlyview3D.plugin", "/Contents", "/Resources"}) {
            resources += part;
            mkdir(resources.c_str(), 0700);
        }
        testsupport::WriteFile(resources + "/3_dq.asc",
                               std::string("\"The design %s could not be folded: it needs more work than the "
                                           "fold allows\\.\": \"") +
                                   c.translation + "\"\n");
        ASSERT_TRUE(w.Start());
        EXPECT_EQ(c.expected, QX_3DLoadFailureSecondary(QX_LoadedModel::kWorkBound, "/tmp/a.box"));
    }
}

}  // namespace
