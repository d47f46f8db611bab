// The create and fold commands end to end: the toolkit and the import
// plug-in loaded from their folders into the stand-in host, a document
// open, the menus chosen, the dialogs driven as the user would (clicks on
// the markers the layout view drew, the fold animation's timer ticking on
// the dialog clock), the Save As dialog answered, and the saved box design
// file placed by the import plug-in. The saved file is read back through
// the fold engine and the design reader.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "designlib/boxfile/boxkey.h"
#include "designlib/fold/foldiface.h"
#include "designlib/toolkit/foldext.h"
#include "inprocess/box_readback.h"
#include "platform/dialogs/dialogdriver.h"
#include "platform/host/admhost.h"
#include "platform/host/document.h"
#include "platform/host/preferences.h"
#include "platform/host/userdriver.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"
#include "dialog_reference.h"
#include "toolkit_fixture.h"

namespace {

const ADMRGBColor kFlowFront = {0xbebe, 0xe0e0, 0xf6f6};
const ADMRGBColor kFlowBase = {0xffff, 0xbe3d, 0xffff};

std::string FlowImportSo(int version)
{
    return std::string(KV_TOOLKIT_PLUGINS_DIR) + "/" + std::to_string(version) +
           "/Vantrelis/MorvexCADImport.plugin/Contents/MorvexCADImport.so";
}

std::string FlowFolders(std::string base, std::initializer_list<const char*> parts)
{
    for (const char* part : parts) {
        base += part;
        mkdir(base.c_str(), 0700);
    }
    return base;
}

bool FlowSameColour(const ADMRGBColor& a, const ADMRGBColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Where the layout view filled a panel in that colour, item-local.
bool FlowPanel(const std::vector<standin::DrawRecord>& records, const ADMRGBColor& colour, ADMRect* out)
{
    for (const standin::DrawRecord& r : records)
        if (r.kind == standin::DrawRecord::kFill && FlowSameColour(r.colour, colour)) {
            *out = r.rect;
            return true;
        }
    return false;
}

// The centre of the add marker the view drew on that side (0 top, 1 right,
// 2 bottom, 3 left) of the panel.
bool FlowMarkerBeside(const std::vector<standin::DrawRecord>& records, const ADMRect& panel, int side,
                      ADMPoint* out)
{
    for (const standin::DrawRecord& r : records) {
        if (r.kind != standin::DrawRecord::kIcon || r.icon != 16010)
            continue;
        const int h = (r.rect.left + r.rect.right) / 2, v = (r.rect.top + r.rect.bottom) / 2;
        const bool acrossPanel = h > panel.left && h < panel.right;
        const bool alongPanel = v > panel.top && v < panel.bottom;
        const bool found = (side == 0 && acrossPanel && r.rect.bottom <= panel.top) ||
                           (side == 1 && alongPanel && r.rect.left >= panel.right) ||
                           (side == 2 && acrossPanel && r.rect.top >= panel.bottom) ||
                           (side == 3 && alongPanel && r.rect.right <= panel.left);
        if (found) {
            *out = {int16_t(h), int16_t(v)};
            return true;
        }
    }
    return false;
}

double FlowLength(const crevotest::ReadBack& file, int lineType)
{
    double total = 0;
    for (const crevotest::ReadElement& e : file.elements)
        if (e.lineType == lineType && e.kind == 'L')
            total += std::hypot(double(e.p[2]) - e.p[0], double(e.p[3]) - e.p[1]);
    return total;
}

class CreateAndFoldFlow : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        const char* old = getenv("TMPDIR");
        oldTmp = old ? old : "";
        hadTmp = old != nullptr;
        setenv("TMPDIR", temporary.path().c_str(), 1);
    }
    void TearDown() override
    {
        if (hadTmp)
            setenv("TMPDIR", oldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    std::string TempItems() const
    {
        return temporary.path() + "/TemporaryItems." + std::to_string(static_cast<unsigned long>(getuid())) +
               "/";
    }
    static bool Exists(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }
    // The dialog timer runs the fold animation; the clock moves on until it
    // stops.
    static void FinishAnimation(standin::DialogManager& dialogs, standin::DialogDriver& driver)
    {
        for (int tick = 0; tick < 2000 && !dialogs.Timers(driver.Dialog()).empty(); ++tick)
            driver.AdvanceClock(10);
        EXPECT_TRUE(dialogs.Timers(driver.Dialog()).empty());
    }
    static void ExpectSnapshot(standin::DialogDriver& driver, const std::string& actual,
                               const std::string& name)
    {
        toolkittest::ExpectDialogSnapshot(driver, actual, name);
    }

    testsupport::TempDir temporary;
    testsupport::TempDir files;
    std::string oldTmp;
    bool hadTmp = false;
};

// Create Basic Box: the worked-example net clicked on the drawn markers,
// "Continue" (tmp0.box), "Go Back", "Continue" (tmp1.box), the animation to
// its end, "Save As..." as box.box, "Yes": the import plug-in places it.
// The file holds the same cut and crease lengths as the preview, folds into
// 13 panels based on the panel at (80, 65) with every fold at 90; the
// preferences hold the box, and the reopened dialog shows it again. Then
// the fold command on it: straight to the angles page, saved under the
// placed path without a question.
TEST_P(CreateAndFoldFlow, CreateSavesPlacesAndFoldsTheBox)
{
    const int version = GetParam();
    tktest::ToolkitHost t(version);
    const std::string plugins = t.plugins.path();
    const std::string toolkit =
        FlowFolders(plugins, {"/Vantrelis", "/ZentrioToolkitForBoxes.plugin", "/Contents"});
    ASSERT_EQ(0,
              symlink(tktest::ToolkitSo(version).c_str(), (toolkit + "/ZentrioToolkitForBoxes.so").c_str()));
    const std::string import = FlowFolders(plugins, {"/Vantrelis", "/MorvexCADImport.plugin", "/Contents"});
    ASSERT_EQ(0, symlink(FlowImportSo(version).c_str(), (import + "/MorvexCADImport.so").c_str()));
    tktest::WriteToolkitCatalogue(plugins, "");
    standin::DialogManager& dialogs = standin::Dialogs(t.host);
    dialogs.SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    dialogs.SetRedrawAfterActions(true);
    t.host.SetStepClock(100);

    std::vector<standin::LoadResult> loaded;
    std::string error;
    ASSERT_TRUE(t.host.LoadFolder(plugins, &loaded, &error)) << error;
    ASSERT_EQ(2u, loaded.size());
    for (const standin::LoadResult& r : loaded)
        ASSERT_TRUE(r.loaded) << r.name << ": " << r.error;
    t.host.AppStarted();
    standin::Document& document = standin::NewDocument(t.host);

    const std::string snapshot = files.file("net.png");
    dialogs.QueueModalScript([&](standin::DialogDriver& driver) {
        driver.Settle();
        ASSERT_EQ("Create Basic Box", driver.Title());
        driver.EnterText(driver.Find(kADMTextEditType, nullptr, 0), "100");
        driver.EnterText(driver.Find(kADMTextEditType, nullptr, 1), "50");
        driver.EnterText(driver.Find(kADMTextEditType, nullptr, 2), "30");
        standin::AdmItem* view = driver.Find("ADM User Type", nullptr, 0);
        struct Click {
            bool onBase;
            int side;
        } clicks[] = {{false, 0}, {false, 2}, {false, 1}, {false, 3}, {true, 2}};
        for (const Click& c : clicks) {
            dialogs.DrawItem(view);
            const std::vector<standin::DrawRecord> records = dialogs.DrawRecords();
            ADMRect panel;
            ASSERT_TRUE(FlowPanel(records, c.onBase ? kFlowBase : kFlowFront, &panel));
            ADMPoint marker;
            ASSERT_TRUE(FlowMarkerBeside(records, panel, c.side, &marker)) << "side " << c.side;
            driver.Track(view, kADMButtonDownAction, marker);
            driver.Track(view, kADMButtonUpAction, marker);
        }
        ASSERT_NE(nullptr, driver.Find(kADMTextStaticType, "6/6"));
        ExpectSnapshot(driver, snapshot, "create_box_net");
        driver.Click(driver.Find(kADMTextPushButtonType, "Continue"));
        EXPECT_TRUE(Exists(TempItems() + "tmp0.box"));
        FinishAnimation(dialogs, driver);
        driver.Click(driver.Find(kADMTextPushButtonType, "Go Back"));
        driver.Click(driver.Find(kADMTextPushButtonType, "Continue"));
        EXPECT_TRUE(Exists(TempItems() + "tmp1.box"));
        FinishAnimation(dialogs, driver);
        driver.Click(driver.Find(kADMTextPushButtonType, "Save As..."));
    });
    // The document has no placed design: asked before placing.
    dialogs.QueueModalScript(
        [](standin::DialogDriver& driver) { driver.Click(driver.Find(kADMTextPushButtonType, "Yes")); });
    const std::string saved = files.file("box.box");
    standin::User(t.host).answers.push_back(standin::DialogAnswer::Choose(saved));
    AIMenuItemHandle create = t.host.FindMenuItem("Create Basic Box...", "Actions");
    ASSERT_NE(nullptr, create);
    EXPECT_EQ(0, t.host.ChooseMenu(create));
    EXPECT_EQ(0u, dialogs.PendingScripts());

    // Placed: the data layer names the saved file.
    std::string placed;
    for (standin::Layer* layer : document.TopLayers()) {
        auto type = layer->group->tags.find("QPF_CG_LayerType");
        if (type != layer->group->tags.end() && type->second == "MorvexCAD" &&
            layer->group->tags.count("QPF_CG_MvdSpec"))
            placed = layer->group->tags.at("QPF_CG_MvdSpec");
    }
    EXPECT_EQ(saved, placed);

    // The saved design against the preview it was folded from.
    const crevotest::ReadBack preview = crevotest::ReadBoxFile(TempItems() + "tmp0.box");
    const crevotest::ReadBack file = crevotest::ReadBoxFile(saved);
    ASSERT_TRUE(preview.opened);
    ASSERT_TRUE(file.opened);
    EXPECT_NEAR(FlowLength(preview, 1), FlowLength(file, 1), 0.01) << "cuts";
    EXPECT_NEAR(FlowLength(preview, 2), FlowLength(file, 2), 0.01) << "creases";
    FoldSession session;
    foldInit(&session);
    ASSERT_EQ(1, foldOpen(&session, BOX_DESIGN_KEY, saved.c_str()));
    EXPECT_EQ(0, foldCompute(&session));
    EXPECT_EQ(13, foldPanelCount(&session));
    EXPECT_EQ(foldPanelAtPoint(&session, 80, 65), foldBasePanel(&session));
    for (int k = 1; k <= foldFoldCount(&session); ++k) {
        FoldLineInfo line = {};
        ASSERT_EQ(1, foldGetFoldLine(&session, k, &line));
        float degrees = 0;
        ASSERT_EQ(1, foldGetAngleOfLine(&session, &line, &degrees));
        EXPECT_NEAR(90, degrees, 1e-3) << "fold " << k;
    }
    foldCleanup(&session);

    standin::PreferenceValue value;
    ASSERT_TRUE(standin::FindPreference(t.host, "Crevo", "BoxDefined", &value));
    EXPECT_EQ(1, value.integer);
    double points = 0;
    ASSERT_TRUE(standin::FindRealPreference(t.host, "Crevo", "BoxHeight", &points));
    EXPECT_NEAR(50 * 72 / 25.4, points, 1e-3);
    int creaseKeys = 0;
    for (int panel = 0; panel < 6; ++panel)
        for (int edge = 0; edge < 4; ++edge)
            creaseKeys += standin::FindPreference(
                t.host, "Crevo", "Crease(" + std::to_string(panel) + "," + std::to_string(edge) + ")",
                &value);
    EXPECT_EQ(24, creaseKeys);

    // Reopened: the same sizes and net.
    dialogs.QueueModalScript([&](standin::DialogDriver& driver) {
        driver.Settle();
        EXPECT_EQ("50.000 mm", driver.Find(kADMTextEditType, nullptr, 1)->TextUtf8());
        ExpectSnapshot(driver, files.file("again.png"), "create_box_net");
        driver.Click(driver.Find(kADMTextPushButtonType, "Cancel"));
    });
    EXPECT_EQ(0, t.host.ChooseMenu(create));

    // The fold command on the placed file: the angles page at once; saved
    // under the placed path it is placed again without a question.
    const size_t modals = dialogs.ModalLog().size();
    dialogs.QueueModalScript([&](standin::DialogDriver& driver) {
        driver.Settle();
        EXPECT_EQ("Fold Plyview 3D Box File", driver.Title());
        FinishAnimation(dialogs, driver);
        driver.Click(driver.Find(kADMTextPushButtonType, "Save As..."));
    });
    standin::User(t.host).answers.push_back(standin::DialogAnswer::Choose(saved));
    AIMenuItemHandle fold = t.host.FindMenuItem("Fold Plyview 3D Box File...", "Actions");
    ASSERT_NE(nullptr, fold);
    EXPECT_EQ(0, t.host.ChooseMenu(fold));
    EXPECT_EQ(modals + 1, dialogs.ModalLog().size()) << "no question";
    EXPECT_EQ(0u, dialogs.PendingScripts());
    EXPECT_TRUE(standin::User(t.host).unexpected.empty());
    t.host.Quit();
}

INSTANTIATE_TEST_SUITE_P(Hosts, CreateAndFoldFlow, ::testing::Values(15, 14, 13));

}  // namespace
