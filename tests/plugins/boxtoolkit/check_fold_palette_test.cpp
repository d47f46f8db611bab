// The check-and-fold palette end to end in a host of generation 15 with the
// toolkit and the import plug-in loaded: shown and hidden from its menu
// item, following the person's selections, checking the hand-drawn box for
// its gap and its doubled edge, asking about the double line 400 ms later,
// walking the marks in the document window, keeping each document's marks,
// and its flyout entries. Snapshots of the palette in each selection state
// and after the check are compared with stored references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "check_fold_fixture.h"
#include "platform/host/preferences.h"
#include "platform/hostapi/admitem.h"

namespace {

using checkfold::CheckFoldTest;
using standin::Art;
using standin::WindowDrawRecord;

constexpr int32_t kSelectAllPicture = 16027;
constexpr int32_t kDeletePicture = 16024;
constexpr int32_t kNextPicture = 16005;
constexpr int32_t kPreviousPicture = 16006;
constexpr int32_t kHidePicture = 16020;
constexpr int32_t kGapIcon = 16023;
constexpr int32_t kDoubleLineIcon = 16022;

class CheckFoldPalette : public CheckFoldTest {
protected:
    // The text of the show/hide item after the host's update.
    std::string ShowItemText()
    {
        AIMenuItemHandle item = host->FindMenuItem("Show Plyview 3D Make", "Kelvra Plyview 3D RV");
        EXPECT_NE(nullptr, item);
        AIMenuMessage message{};
        message.menuItem = item;
        host->Send(tktest::kToolkitName, kAIMenuCaller, "AI Update", &message.d);
        const std::string tree = host->MenuTree();
        size_t at = tree.find("item \"Show Plyview 3D Make\" text \"");
        if (at == std::string::npos)
            return "";
        at = tree.find("text \"", at) + 6;
        return tree.substr(at, tree.find('"', at) - at);
    }
    void ChooseShowHide()
    {
        EXPECT_EQ(0, host->ChooseMenu(host->FindMenuItem("Show Plyview 3D Make", "Kelvra Plyview 3D RV")));
    }
    // Selects every cut and crease with the palette's own button.
    void SelectAllWithTheButton()
    {
        ASSERT_TRUE(Driver()->Click(Picture(kSelectAllPicture)));
        host->Broadcast(checkfold::kSelectionNotifier);
    }
    std::vector<WindowDrawRecord> WindowRecords(WindowDrawRecord::Kind kind)
    {
        std::vector<WindowDrawRecord> found;
        for (const WindowDrawRecord& r : standin::Window(*host).records)
            if (r.kind == kind)
                found.push_back(r);
        return found;
    }
    int IconsOf(int32_t icon)
    {
        int n = 0;
        for (const WindowDrawRecord& r : WindowRecords(WindowDrawRecord::kIcon))
            n += r.icon == icon;
        return n;
    }
    // The count of cut paths lying on the doubled edge's line.
    int PathsOnDoubledEdge()
    {
        const standin::PathSegment a = drawing.doubled->segments[0];
        const standin::PathSegment b = drawing.doubled->segments[1];
        int n = 0;
        for (Art* art = drawing.layer->firstChild; art; art = art->next) {
            if (art->type != kAIPathArt || art->disposed || art->segments.size() != 2)
                continue;
            const AIRealPoint p = art->segments[0].p, q = art->segments[1].p;
            auto same = [](AIRealPoint u, AIRealPoint v) {
                return std::fabs(u.h - v.h) < 0.01 && std::fabs(u.v - v.v) < 0.01;
            };
            n += (same(p, a.p) && same(q, b.p)) || (same(p, b.p) && same(q, a.p));
        }
        return n;
    }
    // Check after selecting everything; the question not yet asked.
    void CheckEverything()
    {
        SelectAllWithTheButton();
        ASSERT_TRUE(Driver()->Click(Button("Check")));
    }
};

TEST_F(CheckFoldPalette, StartsHiddenAndItsMenuItemShowsAndHidesIt)
{
    Start();
    standin::AdmDialog* palette = Palette();
    ASSERT_NE(nullptr, palette);
    EXPECT_FALSE(palette->visible);
    EXPECT_EQ(210, palette->Width());
    EXPECT_EQ("Show Plyview 3D Make", ShowItemText());
    ChooseShowHide();
    EXPECT_TRUE(palette->visible);
    EXPECT_EQ("Hide Plyview 3D Make", ShowItemText());
    ChooseShowHide();
    EXPECT_FALSE(palette->visible);
    EXPECT_EQ("Show Plyview 3D Make", ShowItemText());
}

// A stored "Visible" shows the palette at the start; hiding it and quitting
// leaves the stored value as it was: the palette writes no preference.
TEST_F(CheckFoldPalette, AStoredVisibleShowsItAtTheStartAndIsNeverWritten)
{
    Start(true, [](standin::Host& h) {
        standin::PreferenceValue visible;
        visible.kind = standin::PreferenceValue::kBoolean;
        visible.integer = 1;
        standin::SetPreference(h, "QX_CheckAndFoldDialog", "Visible", visible);
    });
    ASSERT_NE(nullptr, Palette());
    EXPECT_TRUE(Palette()->visible);
    EXPECT_EQ("Hide Plyview 3D Make", ShowItemText());
    ChooseShowHide();
    EXPECT_FALSE(Palette()->visible);
    QuitHost();
    standin::PreferenceValue stored;
    ASSERT_TRUE(standin::FindPreference(*host, "QX_CheckAndFoldDialog", "Visible", &stored));
    EXPECT_EQ(1, stored.integer);
}

// Selection -> swatch row, message, its lines, Check and Fold... enabled;
// each state's picture against its reference.
TEST_F(CheckFoldPalette, FollowsTheSelection)
{
    Start();
    ChooseShowHide();
    const int oneLine = MessageLabel()->bounds.bottom - MessageLabel()->bounds.top;
    const int checkTopOneLine = Button("Check")->bounds.top;
    struct Case {
        const char* name;
        std::vector<Art*> selected;
        int swatchRow;
        const char* message;
        int lines;
        bool enabled;
    };
    const std::string select = "Selection should only contain objects with a 'cut' or 'crease' stroke";
    const Case cases[] = {
        {"two_cuts", {drawing.cuts[1], drawing.cuts[2]}, 0, "Click 'Check' or 'Fold'", 1, true},
        {"two_creases", {drawing.creases[0], drawing.creases[1]}, 1, "Click 'Check' or 'Fold'", 1, true},
        {"cut_crease", {drawing.cuts[1], drawing.creases[0]}, -1, "Click 'Check' or 'Fold'", 1, true},
        {"with_text", {drawing.cuts[1], drawing.creases[0], drawing.text}, -1, select.c_str(), 2, false},
        {"nothing", {}, -1, "No objects are selected", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.selected);
        EXPECT_EQ(c.swatchRow, SelectedRow(SwatchList()));
        ASSERT_EQ(2u, SwatchList()->list->entries.size());
        EXPECT_EQ(c.message, MessageLabel()->TextUtf8());
        EXPECT_EQ(c.lines * oneLine, MessageLabel()->bounds.bottom - MessageLabel()->bounds.top);
        EXPECT_EQ(checkTopOneLine + (c.lines - 1) * oneLine, Button("Check")->bounds.top) << "rows below";
        EXPECT_EQ(c.enabled, Button("Check")->enabled);
        EXPECT_EQ(c.enabled, Button("Fold...")->enabled);
        auto driver = Driver();
        ExpectSnapshot(*driver, std::string("make_palette_") + c.name);
    }

    // Without a document: nothing selected, nothing to select or hide.
    Select({drawing.cuts[1]});
    standin::CloseDocumentAndAnnounce(*host, doc);
    host->Broadcast(checkfold::kSelectionNotifier);
    EXPECT_EQ("No objects are selected", MessageLabel()->TextUtf8());
    EXPECT_FALSE(Button("Check")->enabled);
    EXPECT_FALSE(Picture(kSelectAllPicture)->enabled);
    EXPECT_FALSE(Picture(kHidePicture, kADMPictureCheckBoxType)->enabled);
}

// Check on the whole drawing: one gap and one double line marked; a second
// Check within the 400 ms does nothing; the question then, "No" keeping
// the records; the marks drawn in the window; a second round with "Yes"
// leaves the doubled edge drawn once.
TEST_F(CheckFoldPalette, CheckMarksTheGapAndTheDoubleLineAndAsksLater)
{
    Start();
    ChooseShowHide();
    EXPECT_FALSE(MarkersLabel()->visible);
    EXPECT_FALSE(MarkerList()->enabled);
    EXPECT_EQ(2, PathsOnDoubledEdge());
    CheckEverything();
    EXPECT_EQ("Inspect marked inaccuracies!", MessageLabel()->TextUtf8());
    ASSERT_EQ(2u, MarkerList()->list->entries.size());
    EXPECT_EQ((std::vector<std::string>{"Gaps < 1.5 mm", "1"}), RowTexts(MarkerList(), 0));
    EXPECT_EQ((std::vector<std::string>{"Double Lines", "1"}), RowTexts(MarkerList(), 1));
    EXPECT_TRUE(MarkersLabel()->visible);
    for (int32_t picture : {kDeletePicture, kNextPicture, kPreviousPicture})
        EXPECT_TRUE(Picture(picture)->enabled) << picture;
    {
        auto driver = Driver();
        ExpectSnapshot(*driver, "make_palette_checked");
    }

    // Clicked again before the question, on a clean selection: nothing
    // happens, the first check's marks stay.
    Select({drawing.creases[0], drawing.creases[1]});
    ASSERT_TRUE(Driver()->Click(Button("Check")));
    EXPECT_EQ("Click 'Check' or 'Fold'", MessageLabel()->TextUtf8());
    EXPECT_EQ(2u, MarkerList()->list->entries.size());
    dialogs().AdvanceClock(399);
    EXPECT_TRUE(dialogs().Alerts().empty()) << "not before 400 ms";

    dialogs().QueueAlertAnswer(0);
    dialogs().AdvanceClock(1);
    ASSERT_EQ(1u, dialogs().Alerts().size());
    EXPECT_EQ("yesno", dialogs().Alerts()[0].kind);
    EXPECT_EQ("Double lines were found.  Do you want to clean them up automatically?",
              dialogs().Alerts()[0].TextUtf8());
    EXPECT_TRUE(dialogs().Timers(Palette()).empty());
    EXPECT_EQ(2u, MarkerList()->list->entries.size()) << "No keeps the records";
    EXPECT_EQ(2, PathsOnDoubledEdge());

    // The window: both marks' icons; once the gap row is active, the
    // current gap's circle in the highlight colour.
    ASSERT_EQ(0, host->Redraw());
    EXPECT_EQ(1, IconsOf(kGapIcon));
    EXPECT_EQ(1, IconsOf(kDoubleLineIcon));
    EXPECT_TRUE(WindowRecords(WindowDrawRecord::kOval).empty());
    ASSERT_TRUE(Driver()->ChooseEntry(MarkerList(), 0));
    ASSERT_EQ(0, host->Redraw());
    std::vector<WindowDrawRecord> ovals = WindowRecords(WindowDrawRecord::kOval);
    ASSERT_EQ(1u, ovals.size());
    EXPECT_EQ(60909, ovals[0].colour.red);
    EXPECT_EQ(7196, ovals[0].colour.green);
    EXPECT_EQ(9252, ovals[0].colour.blue);

    // The second round, answered "Yes": the doubled edge is drawn once.
    CheckEverything();
    dialogs().QueueAlertAnswer(1);
    LetTheQuestionCome();
    ASSERT_EQ(2u, dialogs().Alerts().size());
    EXPECT_EQ(1, PathsOnDoubledEdge());
    ASSERT_EQ(1u, MarkerList()->list->entries.size()) << "the double line is gone";
    EXPECT_EQ("Gaps < 1.5 mm", RowTexts(MarkerList(), 0).at(0));
    ASSERT_EQ(0, host->Redraw());
    EXPECT_EQ(0, IconsOf(kDoubleLineIcon));
}

// A check of a clean selection says so and marks nothing.
TEST_F(CheckFoldPalette, ACleanSelectionHasNothingToMark)
{
    Start();
    ChooseShowHide();
    Select({drawing.creases[0], drawing.creases[1]});
    ASSERT_TRUE(Driver()->Click(Button("Check")));
    EXPECT_EQ("No double lines and no gaps found.", MessageLabel()->TextUtf8());
    EXPECT_TRUE(MarkerList()->list->entries.empty());
    EXPECT_FALSE(MarkersLabel()->visible);
    LetTheQuestionCome();
    EXPECT_TRUE(dialogs().Alerts().empty()) << "no double line, no question";
}

// The marker list: the first choice of a row activates its marks, a
// further one moves the window onto the current mark; Next stays on the
// last; Hide toggles both annotators; Delete empties both lists.
TEST_F(CheckFoldPalette, TheMarkerListWalksTheMarksInTheWindow)
{
    Start();
    ChooseShowHide();
    CheckEverything();
    dialogs().QueueAlertAnswer(0);
    LetTheQuestionCome();
    const standin::View before = View();

    ASSERT_TRUE(Driver()->ChooseEntry(MarkerList(), 0));
    EXPECT_EQ(0, SelectedRow(MarkerList()));
    EXPECT_EQ(before.zoom, View().zoom) << "the first choice only activates";
    EXPECT_EQ("1/1", RowTexts(MarkerList(), 0).at(1));
    ASSERT_EQ(0, host->Redraw());
    const std::vector<WindowDrawRecord> ovals = WindowRecords(WindowDrawRecord::kOval);
    ASSERT_EQ(1u, ovals.size());
    const double radius = (ovals[0].rect.right - ovals[0].rect.left) / 2.0 / before.zoom;
    const double ovalH = (ovals[0].rect.left + ovals[0].rect.right) / 2.0;
    const double ovalV = (ovals[0].rect.top + ovals[0].rect.bottom) / 2.0;
    const AIRealPoint drawnCentre = {before.offset.h + ovalH / before.zoom,
                                     before.offset.v - ovalV / before.zoom};

    ASSERT_TRUE(Driver()->ChooseEntry(MarkerList(), 0));
    // The window is centred on the mark, which lies on the gap: between
    // the shortened end of the first cut line and where it should end.
    const AIRealPoint centre = View().centre;
    EXPECT_NEAR(drawnCentre.h, centre.h, 1.0);
    EXPECT_NEAR(drawnCentre.v, centre.v, 1.0);
    const AIRealPoint shortEnd = drawing.gapLine->segments[1].p;
    const QX_BasicBox box = foldboxes::BasicBoxExample();
    const BoxLayoutLine& line = GapLine(box);
    const AIRealPoint trueEnd = checkfold::Points(line.x2, line.y2);
    const double gapLength = std::hypot(trueEnd.h - shortEnd.h, trueEnd.v - shortEnd.v);
    const double along = ((centre.h - shortEnd.h) * (trueEnd.h - shortEnd.h) +
                          (centre.v - shortEnd.v) * (trueEnd.v - shortEnd.v)) /
                         gapLength;
    const double across = std::fabs((centre.h - shortEnd.h) * (trueEnd.v - shortEnd.v) -
                                    (centre.v - shortEnd.v) * (trueEnd.h - shortEnd.h)) /
                          gapLength;
    EXPECT_GE(along, -0.01);
    EXPECT_LE(along, gapLength + 0.01);
    EXPECT_LT(across, 0.01);
    // Zoomed so that the mark's circle fills the smaller side of the window.
    const double width = before.width / before.zoom, height = before.height / before.zoom;
    EXPECT_NEAR(before.zoom * std::min(width, height) / (2 * radius), View().zoom, View().zoom * 0.02);

    // Next on the only (last) mark keeps it and zooms to it again.
    View().zoom = 1;
    ASSERT_TRUE(Driver()->Click(Picture(kNextPicture)));
    EXPECT_EQ("1/1", RowTexts(MarkerList(), 0).at(1));
    EXPECT_NEAR(centre.h, View().centre.h, 1e-9);
    EXPECT_GT(View().zoom, 1);

    // The double line: its row chosen twice, the window on its middle.
    ASSERT_TRUE(Driver()->ChooseEntry(MarkerList(), 1));
    ASSERT_TRUE(Driver()->ChooseEntry(MarkerList(), 1));
    const AIRealPoint a = drawing.doubled->segments[0].p, b = drawing.doubled->segments[1].p;
    EXPECT_NEAR((a.h + b.h) / 2, View().centre.h, 0.01);
    EXPECT_NEAR((a.v + b.v) / 2, View().centre.v, 0.01);
    ASSERT_TRUE(Driver()->Click(Picture(kPreviousPicture)));
    EXPECT_EQ(1, SelectedRow(MarkerList()));
    // Back to the gaps while the double lines are active: the gap row is
    // made anew twice (gaps on, double lines off) and stays the chosen one.
    ASSERT_TRUE(Driver()->ChooseEntry(MarkerList(), 0));
    EXPECT_EQ(0, SelectedRow(MarkerList()));
    EXPECT_EQ("1/1", RowTexts(MarkerList(), 0).at(1));

    // Hide, then show again: both kinds of mark go and come back (the
    // window shows the whole drawing again).
    View() = before;
    ASSERT_TRUE(Driver()->MouseClick(Picture(kHidePicture, kADMPictureCheckBoxType)));
    ASSERT_EQ(0, host->Redraw());
    EXPECT_EQ(0, IconsOf(kGapIcon) + IconsOf(kDoubleLineIcon));
    EXPECT_EQ(0, SelectedRow(MarkerList())) << "the chosen row stays chosen";
    ASSERT_TRUE(Driver()->MouseClick(Picture(kHidePicture, kADMPictureCheckBoxType)));
    ASSERT_EQ(0, host->Redraw());
    EXPECT_EQ(1, IconsOf(kGapIcon));
    EXPECT_EQ(1, IconsOf(kDoubleLineIcon));

    ASSERT_TRUE(Driver()->Click(Picture(kDeletePicture)));
    EXPECT_TRUE(MarkerList()->list->entries.empty());
    EXPECT_FALSE(MarkersLabel()->visible);
    EXPECT_FALSE(Picture(kDeletePicture)->enabled);
    ASSERT_EQ(0, host->Redraw());
    EXPECT_EQ(0, IconsOf(kGapIcon) + IconsOf(kDoubleLineIcon));
}

// The threshold "ShowGapsUpTo" (mm) -> the gap row's text.
TEST_F(CheckFoldPalette, TheGapRowShowsTheThresholdToTwoDigits)
{
    Start();
    ChooseShowHide();
    const std::pair<double, const char*> cases[] = {
        {1.5, "Gaps < 1.5 mm"}, {12.25, "Gaps < 12 mm"}, {0.5, "Gaps < 0.5 mm"}};
    SelectAllWithTheButton();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        standin::SetRealPreference(*host, "Crevo", "ShowGapsUpTo", c.first);
        ASSERT_TRUE(Driver()->Click(Button("Check")));
        dialogs().QueueAlertAnswer(0);
        LetTheQuestionCome();
        ASSERT_FALSE(MarkerList()->list->entries.empty());
        EXPECT_EQ(c.second, RowTexts(MarkerList(), 0).at(0));
    }
}

// Two documents keep their own marks; closing the one behind keeps the
// current one's; closing the current one drops its marks; a switch between
// Check and its tick drops the question.
TEST_F(CheckFoldPalette, EachDocumentKeepsItsMarks)
{
    Start();
    ChooseShowHide();
    standin::Document* first = doc;
    CheckEverything();
    dialogs().QueueAlertAnswer(0);
    LetTheQuestionCome();
    ASSERT_EQ(2u, MarkerList()->list->entries.size());

    Drawing second;
    standin::Document& other = standin::NewDocument(*host);
    DrawBox(other, &second);
    standin::SwitchToDocument(*host, &other);
    EXPECT_TRUE(MarkerList()->list->entries.empty()) << "the new document has no marks";
    standin::SwitchToDocument(*host, first);
    EXPECT_EQ(2u, MarkerList()->list->entries.size());

    // Check here, switch before the tick: nothing is asked, the marks stay.
    ASSERT_TRUE(Driver()->Click(Button("Check")));
    standin::SwitchToDocument(*host, &other);
    LetTheQuestionCome();
    EXPECT_EQ(1u, dialogs().Alerts().size()) << "only the first Check's question";
    standin::SwitchToDocument(*host, first);
    EXPECT_EQ(2u, MarkerList()->list->entries.size());
    EXPECT_EQ(2, PathsOnDoubledEdge());

    // Closing the document behind keeps the current marks.
    standin::CloseDocument(*host, &other);
    host->Broadcast("AI Document Closed Notifier", standin::HandleOf(&other));
    EXPECT_EQ(2u, MarkerList()->list->entries.size());
    ASSERT_EQ(0, host->Redraw());
    EXPECT_EQ(1, IconsOf(kGapIcon));

    // Closing the current one drops its marks.
    standin::CloseDocumentAndAnnounce(*host, first);
    EXPECT_TRUE(MarkerList()->list->entries.empty());
    EXPECT_FALSE(Picture(kHidePicture, kADMPictureCheckBoxType)->enabled);
}

// A host that does not say which document closed: the slots of the
// documents it no longer lists go, the current one's stay.
TEST_F(CheckFoldPalette, ClosingWithoutNamingTheDocumentDropsOnlyClosedOnes)
{
    Start();
    ChooseShowHide();
    standin::Document* first = doc;
    Drawing second;
    standin::Document& other = standin::NewDocument(*host);
    DrawBox(other, &second);
    standin::SwitchToDocument(*host, &other);
    for (Art* art : second.cuts)
        art->attributes |= kAIArtSelected;
    host->Broadcast(checkfold::kSelectionNotifier);
    ASSERT_TRUE(Driver()->Click(Button("Check")));
    dialogs().QueueAlertAnswer(0);
    LetTheQuestionCome();
    const size_t marked = MarkerList()->list->entries.size();
    ASSERT_GT(marked, 0u);

    standin::CloseDocument(*host, first);
    host->Broadcast("AI Document Closed Notifier");
    EXPECT_EQ(marked, MarkerList()->list->entries.size());
    standin::CloseDocument(*host, &other);
    host->Broadcast("AI Document Closed Notifier");
    EXPECT_TRUE(MarkerList()->list->entries.empty());
}

// The flyout: removing double lines tells only when there were some;
// splitting cuts a path at its corners; Configure Check stores its field
// in millimetres, which the next Check takes.
TEST_F(CheckFoldPalette, FlyoutEntries)
{
    Start();
    ChooseShowHide();
    Select({drawing.cuts[1], drawing.doubled});
    ASSERT_TRUE(ChooseFlyout("Remove Double Lines"));
    ASSERT_EQ(1u, dialogs().Alerts().size());
    EXPECT_EQ("Double lines were found and removed.", dialogs().Alerts()[0].TextUtf8());
    EXPECT_EQ(1, PathsOnDoubledEdge());
    Select({drawing.creases[0], drawing.creases[1]});
    ASSERT_TRUE(ChooseFlyout("Remove Double Lines"));
    EXPECT_EQ(1u, dialogs().Alerts().size()) << "nothing to remove, nothing said";

    // An L of two sides drawn as one path comes apart at its corner.
    Art* corner = standin::DocumentBuilder(*doc).PathThrough(
        drawing.layer, "corner",
        {checkfold::Points(200, 0), checkfold::Points(240, 0), checkfold::Points(240, 30)});
    corner->strokePaint = true;
    corner->stroke = drawing.cuts[0]->stroke;
    Select({corner});
    auto newPaths = [&] {
        std::vector<Art*> made;
        for (Art* art = drawing.layer->firstChild; art; art = art->next)
            if (!art->disposed && art->type == kAIPathArt && art->name.empty())
                made.push_back(art);
        return made;
    };
    const std::vector<Art*> madeBefore = newPaths();
    ASSERT_TRUE(ChooseFlyout("Split Paths"));
    std::vector<Art*> pieces;
    for (Art* art : newPaths())
        if (std::find(madeBefore.begin(), madeBefore.end(), art) == madeBefore.end())
            pieces.push_back(art);
    ASSERT_EQ(2u, pieces.size()) << "one piece per side of the corner";
    for (Art* piece : pieces)
        EXPECT_EQ(2u, piece->segments.size());

    // Configure Check: 10 points typed, 10 x 0.3527... mm stored.
    dialogs().QueueModalScript([](standin::DialogDriver& driver) {
        EXPECT_EQ("Configure Check", driver.Title());
        driver.EnterText(driver.Find(kADMTextEditType), "10 pt");
        driver.Click(driver.Find(kADMTextPushButtonType, "OK"));
    });
    ASSERT_TRUE(ChooseFlyout("Configure Check..."));
    double stored = 0;
    ASSERT_TRUE(standin::FindRealPreference(*host, "Crevo", "ShowGapsUpTo", &stored));
    EXPECT_NEAR(10 * checkfold::kMmPerPoint, stored, 1e-6);
    SelectAllWithTheButton();
    ASSERT_TRUE(Driver()->Click(Button("Check")));
    dialogs().QueueAlertAnswer(0);
    LetTheQuestionCome();
    ASSERT_FALSE(MarkerList()->list->entries.empty());
    EXPECT_EQ("Gaps < 3.5 mm", RowTexts(MarkerList(), 0).at(0));
}

}  // namespace
