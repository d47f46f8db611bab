// "Fold..." of the check-and-fold palette end to end: the hand-drawn box
// selected, the wizard "Fold Selection" scripted as the person works it
// (the gap closed, the base panel clicked in the 2D view, the fold animated
// to its end, Save As), the saved file placed by the import plug-in in
// place of the drawing, and read back through the fold engine. Also what
// stays when placing fails or the person cancels, the placing question for
// a name that differs only in letter case, and the double-line question of
// a Check just before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check_fold_fixture.h"
#include "designlib/boxfile/boxkey.h"
#include "designlib/fold/foldiface.h"
#include "designlib/toolkit/foldext.h"
#include "platform/hostapi/aiartset.h"
#include "plugins/shared/Kelvra3DSuite.h"
#include "plugins/shared/KelvraDurUvivozSuite.h"

namespace {

using checkfold::CheckFoldTest;
using standin::Art;
using standin::DialogDriver;

constexpr int32_t kFoldSelectAllPicture = 16027;

// What the stand-in 3D suite was asked for.
struct RasterizeCall {
    float left = 0, top = 0, right = 0, bottom = 0;
    std::vector<std::string> art;
    bool placeInDesign = true;
    int calls = 0;
};

RasterizeCall& RecordedRasterize()
{
    static RasterizeCall call;
    return call;
}

D3_SPBlockTexture* RecordRasterize(AIArtSet art, float left, float top, float right, float bottom, int32_t,
                                   bool placeInDesign)
{
    RasterizeCall& call = RecordedRasterize();
    ++call.calls;
    call.left = left;
    call.top = top;
    call.right = right;
    call.bottom = bottom;
    call.placeInDesign = placeInDesign;
    call.art.clear();
    auto* sets = static_cast<const AIArtSetSuite*>(standin::Host::Current()->FindSuite(kAIArtSetSuite, 1006));
    size_t count = 0;
    sets->CountArtSet(art, &count);
    for (size_t i = 0; i < count; ++i) {
        AIArtHandle handle = nullptr;
        sets->IndexArtSet(art, i, &handle);
        call.art.push_back(reinterpret_cast<Art*>(handle)->name);
    }
    return nullptr;
}

const Kelvra3DSuite kRecording3DSuite = {RecordRasterize};

// The import plug-in's suite as a host without a file format for the file
// answers it.
int gPlaceCalls = 0;
ASErr RefusePlace(const char*)
{
    ++gPlaceCalls;
    return kKelvraNoFileFormatError;
}
ASErr RefuseOpen(const char*)
{
    return kKelvraNoFileFormatError;
}
const KelvraDurUvivozSuite kRefusingImportSuite = {RefusePlace, RefuseOpen};

class FoldSelection : public CheckFoldTest {
protected:
    void StartWith3D(bool withImport = true, const KelvraDurUvivozSuite* import = nullptr)
    {
        RecordedRasterize() = RasterizeCall();
        gPlaceCalls = 0;
        Start(withImport, [import](standin::Host& h) {
            h.AddSuite(kKelvra3DSuite, kKelvra3DSuiteVersion, &kRecording3DSuite);
            if (import)
                h.AddSuite(kKelvraDurUvivozSuite, kKelvraDurUvivozSuiteVersion2, import);
        });
        EXPECT_EQ(0, host->ChooseMenu(host->FindMenuItem("Show Plyview 3D Make", "Kelvra Plyview 3D RV")));
    }
    void SelectAllWithTheButton()
    {
        ASSERT_TRUE(Driver()->Click(Picture(kFoldSelectAllPicture)));
        host->Broadcast(checkfold::kSelectionNotifier);
    }
    // The edit right of the label of that text.
    static standin::AdmItem* FieldBeside(DialogDriver& driver, const char* label)
    {
        standin::AdmItem* text = driver.Find(kADMTextStaticType, label);
        if (!text)
            return nullptr;
        standin::AdmItem* best = nullptr;
        for (standin::AdmItem* edit : driver.Items(kADMTextEditType)) {
            const int middle = (edit->bounds.top + edit->bounds.bottom) / 2;
            if (middle >= text->bounds.top && middle <= text->bounds.bottom &&
                edit->bounds.left >= text->bounds.left && (!best || edit->bounds.left < best->bounds.left))
                best = edit;
        }
        return best;
    }
    static bool GapWarningShown(DialogDriver& driver)
    {
        for (standin::AdmItem* text : driver.Items(kADMTextStaticType))
            if (text->visible && text->TextUtf8().find("Unable to find faces due to gaps") == 0)
                return true;
        return false;
    }
    // Clicks the panel under the design point (millimetres) in the 2D view,
    // whose drawing is found by what it painted: the design's extent,
    // x from -3 to 163 and y from 0 to 163, fitted into the view with y up.
    void ClickDesignPoint(DialogDriver& driver, double x, double y)
    {
        standin::AdmItem* view = driver.Find("ADM User Type", nullptr, 0);
        ASSERT_NE(nullptr, view);
        const standin::Raster picture = dialogs().DrawItem(view);
        const uint32_t background = picture.At(4, 4);
        int left = picture.width, right = -1, top = picture.height, bottom = -1;
        for (int v = 2; v < picture.height - 2; ++v)
            for (int h = 2; h < picture.width - 2; ++h)
                if (picture.At(h, v) != background) {
                    left = std::min(left, h);
                    right = std::max(right, h);
                    top = std::min(top, v);
                    bottom = std::max(bottom, v);
                }
        ASSERT_LT(left, right);
        const ADMPoint at = {int16_t(left + (x + 3) / 166.0 * (right - left)),
                             int16_t(bottom - y / 163.0 * (bottom - top))};
        driver.Track(view, kADMButtonDownAction, at);
        driver.Track(view, kADMButtonUpAction, at);
    }
    static void FinishAnimation(standin::DialogManager& manager, DialogDriver& driver)
    {
        for (int tick = 0; tick < 2000 && !manager.Timers(driver.Dialog()).empty(); ++tick)
            driver.AdvanceClock(10);
        EXPECT_TRUE(manager.Timers(driver.Dialog()).empty());
    }
    // The wizard worked through to Save As: the gap closed at 1.5 mm, the
    // base panel picked, the fold animated. The gap is reported while the
    // closing distance is the default one; a wizard that closed it at 1.5
    // mm before has stored that distance.
    void QueueWizardToSaveAs(const std::string& snapshot = "", bool gapReported = true)
    {
        dialogs().QueueModalScript([this, snapshot, gapReported](DialogDriver& driver) {
            driver.Settle();
            EXPECT_EQ("Fold Selection", driver.Title());
            EXPECT_EQ(gapReported, GapWarningShown(driver));
            if (!snapshot.empty())
                ExpectSnapshot(driver, snapshot);
            standin::AdmItem* close = FieldBeside(driver, "Close gaps smaller than:");
            ASSERT_NE(nullptr, close);
            driver.EnterText(close, "1.5 mm");
            EXPECT_FALSE(GapWarningShown(driver));
            ClickDesignPoint(driver, 80, 65);
            driver.Click(driver.Find(kADMTextPushButtonType, "Continue"));
            FinishAnimation(dialogs(), driver);
            driver.Click(driver.Find(kADMTextPushButtonType, "Save As..."));
        });
    }
    void QueueAnswer(const char* button)
    {
        const std::string text = button;
        dialogs().QueueModalScript([text](DialogDriver& driver) {
            driver.Click(driver.Find(kADMTextPushButtonType, text.c_str()));
        });
    }
    bool Exists(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }
    int DisposedLines()
    {
        int n = 0;
        for (Art* art : AllLines())
            n += art->disposed;
        return n + drawing.doubled->disposed;
    }
    std::string PlacedPath()
    {
        for (standin::Layer* layer : doc->TopLayers()) {
            auto type = layer->group->tags.find("QPF_CG_LayerType");
            if (type != layer->group->tags.end() && type->second == "MorvexCAD" &&
                layer->group->tags.count("QPF_CG_MvdSpec"))
                return layer->group->tags.at("QPF_CG_MvdSpec");
        }
        return "";
    }
    std::vector<std::string> ModalTitles()
    {
        std::vector<std::string> titles;
        for (const standin::ModalRecord& r : dialogs().ModalLog())
            titles.push_back(r.title);
        return titles;
    }
};

TEST_F(FoldSelection, FoldsSavesAndPlacesTheDrawingInItsStead)
{
    StartWith3D();
    SelectAllWithTheButton();
    ASSERT_TRUE(Button("Fold...")->enabled);
    const std::string saved = files.file("hand.box");
    QueueWizardToSaveAs("fold_selection_gapped");
    standin::User(*host).answers.push_back(standin::DialogAnswer::Choose(saved));
    QueueAnswer("Yes");
    ASSERT_TRUE(Driver()->Click(Button("Fold...")));
    EXPECT_EQ(0u, dialogs().PendingScripts());

    // The 3D viewer was asked for the selection's extent and for the art
    // behind it: the text of the drawing's layer.
    const RasterizeCall& asked = RecordedRasterize();
    EXPECT_EQ(1, asked.calls);
    EXPECT_EQ(std::vector<std::string>{"text"}, asked.art);
    EXPECT_NEAR(checkfold::Points(-3, 0).h, asked.left, 0.01);
    EXPECT_NEAR(checkfold::Points(163, 0).h, asked.right, 0.01);
    EXPECT_NEAR(checkfold::Points(0, 163).v, asked.top, 0.01);
    EXPECT_NEAR(0, asked.bottom, 0.01);
    EXPECT_FALSE(asked.placeInDesign);

    // Placed: the design's tagged layers name the file; the hand-drawn
    // lines are gone, the text stays.
    EXPECT_EQ(saved, PlacedPath());
    EXPECT_EQ(int(AllLines().size()) + 1, DisposedLines());
    EXPECT_FALSE(drawing.text->disposed);

    // The file: its gap settings, a fold without problems, 13 panels on
    // the base picked.
    FoldSession session;
    foldInit(&session);
    ASSERT_EQ(1, foldOpen(&session, BOX_DESIGN_KEY, saved.c_str()));
    float closeGaps = 0, extend = 0;
    EXPECT_NE(0, foldReadGapSettings(&session, &closeGaps, &extend));
    EXPECT_NEAR(1.5, closeGaps, 1e-3);
    EXPECT_EQ(0, foldCompute(&session));
    EXPECT_EQ(13, foldPanelCount(&session));
    EXPECT_EQ(foldPanelAtPoint(&session, 80, 65), foldBasePanel(&session));
    foldCleanup(&session);

    // A second drawing saved under the placed name in other letters: that
    // is another file here, so the question comes; "No" places nothing.
    Drawing again;
    DrawBox(*doc, &again);
    for (Art* art = again.layer->firstChild; art; art = art->next)
        if (art != again.text)
            art->attributes |= kAIArtSelected;
    host->Broadcast(checkfold::kSelectionNotifier);
    const size_t modals = dialogs().ModalLog().size();
    QueueWizardToSaveAs("", false);
    standin::User(*host).answers.push_back(standin::DialogAnswer::Choose(files.file("Hand.box")));
    QueueAnswer("No");
    ASSERT_TRUE(Driver()->Click(Button("Fold...")));
    EXPECT_EQ(0u, dialogs().PendingScripts());
    ASSERT_EQ(modals + 2, dialogs().ModalLog().size()) << "the wizard, then the question";
    EXPECT_EQ(saved, PlacedPath());
    EXPECT_TRUE(Exists(files.file("Hand.box")));
    EXPECT_FALSE(again.doubled->disposed) << "declined: the drawing stays";
}

// The import plug-in cannot place the file ('FMT?'): the file is written
// and the hand-drawn design stays.
TEST_F(FoldSelection, AFileThatCannotBePlacedLeavesTheDrawing)
{
    StartWith3D(false, &kRefusingImportSuite);
    SelectAllWithTheButton();
    const std::string saved = files.file("hand.box");
    QueueWizardToSaveAs();
    standin::User(*host).answers.push_back(standin::DialogAnswer::Choose(saved));
    QueueAnswer("Yes");
    ASSERT_TRUE(Driver()->Click(Button("Fold...")));
    EXPECT_EQ(1, gPlaceCalls);
    EXPECT_TRUE(Exists(saved));
    EXPECT_EQ(0, DisposedLines());
}

// Save As cancelled: the wizard again, on the same design (straight to
// its angles page); cancelled there, nothing is saved or deleted.
TEST_F(FoldSelection, CancellingSaveAsReopensTheWizardWhoseCancelEndsIt)
{
    StartWith3D();
    SelectAllWithTheButton();
    QueueWizardToSaveAs();
    standin::User(*host).answers.push_back(standin::DialogAnswer::Cancel());
    dialogs().QueueModalScript([](DialogDriver& driver) {
        driver.Settle();
        EXPECT_EQ("Fold Selection", driver.Title());
        EXPECT_NE(nullptr, driver.Find(kADMTextPushButtonType, "Save As...")) << "on the angles page";
        driver.Click(driver.Find(kADMTextPushButtonType, "Cancel"));
    });
    ASSERT_TRUE(Driver()->Click(Button("Fold...")));
    EXPECT_EQ(0u, dialogs().PendingScripts());
    EXPECT_EQ((std::vector<std::string>{"Fold Selection", "Fold Selection"}), ModalTitles());
    EXPECT_EQ(0, DisposedLines());
    EXPECT_EQ("", PlacedPath());
}

// No private temporary folder can be had: a check that could not run does
// not call the selection clean, and Fold... says it once and opens nothing.
TEST_F(FoldSelection, WithoutATemporaryFolderNothingRunsAndFoldSaysSoOnce)
{
    StartWith3D();
    const std::string items =
        temporary.path() + "/TemporaryItems." + std::to_string(static_cast<unsigned long>(getuid()));
    ASSERT_EQ(0, mkdir(items.c_str(), 0755));
    Select({drawing.creases[0], drawing.creases[1]});
    ASSERT_TRUE(Driver()->Click(Button("Check")));
    EXPECT_EQ("Click 'Check' or 'Fold'", MessageLabel()->TextUtf8());
    LetTheQuestionCome();
    EXPECT_TRUE(dialogs().Alerts().empty());

    SelectAllWithTheButton();
    ASSERT_TRUE(Driver()->Click(Button("Fold...")));
    ASSERT_EQ(1u, dialogs().Alerts().size());
    EXPECT_EQ("Failed to write temporary file.", dialogs().Alerts()[0].TextUtf8());
    EXPECT_TRUE(dialogs().ModalLog().empty());
    EXPECT_EQ(0, DisposedLines());
}

// Fold... while the question of a Check waits: the question first, then
// the wizard, whose changes reach the palette; the palette's timer is gone
// and asks nothing later.
TEST_F(FoldSelection, AWaitingDoubleLineQuestionComesBeforeTheWizard)
{
    StartWith3D();
    SelectAllWithTheButton();
    ASSERT_TRUE(Driver()->Click(Button("Check")));
    ASSERT_TRUE(dialogs().Alerts().empty());
    dialogs().QueueAlertAnswer(0);
    size_t alertsWhenTheWizardOpened = 0;
    dialogs().QueueModalScript([&](DialogDriver& driver) {
        alertsWhenTheWizardOpened = dialogs().Alerts().size();
        EXPECT_TRUE(dialogs().Timers(Palette()).empty()) << "the palette's timer does not run on";
        // A change in the wizard has the palette rebuild its marks, which
        // asks the document window to draw them again.
        driver.Settle();
        const int invalidations = standin::Window(*host).invalidationCount;
        driver.EnterText(FieldBeside(driver, "Close gaps smaller than:"), "1.5 mm");
        EXPECT_GT(standin::Window(*host).invalidationCount, invalidations);
        driver.Click(driver.Find(kADMTextPushButtonType, "Cancel"));
    });
    ASSERT_TRUE(Driver()->Click(Button("Fold...")));
    EXPECT_EQ(1u, alertsWhenTheWizardOpened);
    dialogs().AdvanceClock(1000);
    EXPECT_EQ(1u, dialogs().Alerts().size()) << "asked once";
}

}  // namespace
