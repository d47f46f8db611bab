// The "3D Guide" palette as the person uses it beside the guide tool: opened
// and closed from the tool's icon, following the selection, moving and
// copying the selected guide by a typed distance, in the document's ruler
// units; and the pictures of the tool at work (the document window while a
// guide is dragged and after it is stored, the palette, the 3D view) against
// stored references.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/host/preferences.h"
#include "platform/host/window.h"
#include "platform/hostapi/admitem.h"
#include "platform/hostapi/aidocument.h"
#include "plugins/viewer3d/plugin/QX_3DMvdNotifiers.h"
#include "guide_fixture.h"
#include "palette_fixture.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"

namespace {

using guidetest::GuideWorld;
using guidetest::Offset;
using guidetest::StoredGroups;
using viewertest::Mode;

// The probing runs on the first call and its result is kept for the whole process, so the tests
// below share one probe. A failed probe is kept as well, which is why each caller asserts ok
// before using its points.
const guidetest::Probe& PaletteProbe()
{
    static const guidetest::Probe probe = guidetest::ProbeCube(0);
    return probe;
}

// Finds the palette by its title among the host's non-modal dialogs; the first match wins. The
// search does not look at visibility, so a hidden palette is still returned, and nullptr means
// that none has been created yet.
standin::AdmDialog* GuidePalette(standin::Host& host)
{
    for (standin::AdmDialog* dialog : standin::Dialogs(host).Dialogs())
        if (!dialog->modal && dialog->TitleUtf8() == "3D Guide")
            return dialog;
    return nullptr;
}

// The palette's controls, in creation order.
struct GuidePaletteItems {
    standin::AdmItem *upPicture = nullptr, *acrossPicture = nullptr;
    standin::AdmItem *position = nullptr, *distance = nullptr;
    standin::AdmItem *move = nullptr, *copy = nullptr, *noGuide = nullptr;
    explicit GuidePaletteItems(standin::AdmDialog* palette)
    {
        std::vector<standin::AdmItem*> pictures = palettetest::ItemsOfType(palette, kADMPictureStaticType);
        std::vector<standin::AdmItem*> edits = palettetest::ItemsOfType(palette, kADMTextEditType);
        // The pictures and edit fields have no text to find them by, so their creation order tells
        // them apart. Unless there are exactly two of a kind, the pointers stay null and
        // complete() fails, instead of a test driving the wrong control.
        if (pictures.size() == 2) {
            upPicture = pictures[0];
            acrossPicture = pictures[1];
        }
        if (edits.size() == 2) {
            position = edits[0];
            distance = edits[1];
        }
        move = palettetest::ItemWithText(palette, kADMTextPushButtonType, "Move");
        copy = palettetest::ItemWithText(palette, kADMTextPushButtonType, "Copy");
        noGuide = palettetest::ItemWithText(palette, kADMTextStaticType, "No 3D guide is selected.");
    }
    // The across picture is not checked by itself: it is set together with upPicture, so one
    // cannot be null without the other.
    bool complete() const { return upPicture && position && distance && move && copy && noGuide; }
};

void DeselectGuideLines(standin::Document& doc)
{
    // The group and line records are const, but line.art points at the document's own art, so
    // clearing the bit changes the document. No notifier is sent from here; a caller that wants
    // the palette to follow has to broadcast.
    for (const guidetest::StoredGroup& group : StoredGroups(doc))
        for (const guidetest::StoredLine& line : group.lines)
            line.art->attributes &= ~kAIArtSelected;
}

// The person selects the line with the host's selection tool.
void SelectLine(GuideWorld& g, standin::Art* line)
{
    // The order matters: the old selection is cleared and the new one set before the notifier goes
    // out, so whoever answers it finds this line as the one selected guide line.
    DeselectGuideLines(*g.doc);
    line->attributes |= kAIArtSelected;
    g.w.host.Broadcast(kAIArtSelectionChangedNotifier);
}

// The stored line through the point, with its group.
standin::Art* LineArtThrough(standin::Document& doc, AIRealPoint p, standin::Art** group = nullptr)
{
    for (const guidetest::StoredGroup& g : StoredGroups(doc))
        for (const guidetest::StoredLine& line : g.lines) {
            // A line whose two ends coincide has length 0; the divisions below then give NaN, both
            // comparisons fail and the line is passed over.
            const double length = std::hypot(line.b.h - line.a.h, line.b.v - line.a.v);
            // The cross product divided by the length is the distance of p from the endless line.
            // For a line from (0, 0) to (10, 0) and p = (5, 0.03) it is |5 * 0 - 0.03 * 10| / 10 =
            // 0.03, within the 0.05 allowed.
            const double across = std::fabs((p.h - line.a.h) * (line.b.v - line.a.v) -
                                            (p.v - line.a.v) * (line.b.h - line.a.h)) /
                                  length;
            // The place of p along the line as a fraction, 0 at a and 1 at b. For the line from
            // (0, 0) to (10, 0), p = (5, 0) gives 50 / 100 = 0.5, and p = (12, 0) gives 1.2,
            // beyond the end and refused. The small slack lets the ends themselves count.
            const double along =
                ((p.h - line.a.h) * (line.b.h - line.a.h) + (p.v - line.a.v) * (line.b.v - line.a.v)) /
                (length * length);
            if (across < 0.05 && along > -1e-6 && along < 1 + 1e-6) {
                // The group is written on a match alone; without one the caller's pointer keeps
                // its value, so callers set it to nullptr first.
                if (group)
                    *group = g.art;
                return line.art;
            }
        }
    return nullptr;
}

// A guide across the probe's side through the point, stored, nothing
// selected after.
void MakeGuide(GuideWorld& g, AIRealPoint at)
{
    // The stroke starts 3 to the left of the point and ends on it, a sideways movement. A failure
    // here is recorded but does not stop the calling test, so callers assert on the line or group
    // they need afterwards.
    EXPECT_EQ(0, g.Stroke(Offset(at, -3, 0), {at}));
    DeselectGuideLines(*g.doc);
}

// Each options message flips the visibility: shown, hidden, shown. The palette must still be found
// while hidden, so hiding may not destroy it.
TEST(GuidePalette, TheToolsIconOpensItThenHidesItThenShowsIt)
{
    GuideWorld g(Mode::kSharedObject);
    ASSERT_TRUE(g.ready);
    EXPECT_EQ(nullptr, GuidePalette(g.w.host));
    for (bool visible : {true, false, true}) {
        EXPECT_EQ(0, g.Send(kAIEditOptionsSelector));
        standin::AdmDialog* palette = GuidePalette(g.w.host);
        ASSERT_NE(nullptr, palette);
        EXPECT_EQ(visible, palette->visible);
    }
    // Counts hidden palettes too, so a second one created by a later message would show up here
    // even if it were not visible.
    EXPECT_EQ(1u, [&] {
        size_t n = 0;
        for (standin::AdmDialog* dialog : standin::Dialogs(g.w.host).Dialogs())
            n += dialog->TitleUtf8() == "3D Guide";
        return n;
    }()) << "one palette for the plug-in's life";
}

// Follows one guide through the palette: nothing selected, its line selected, a copy made at a
// distance, the copy selected, and at last a line without a direction. Each step relies on the
// selection the previous one left.
TEST(GuidePalette, ASelectedGuideLineShowsItsOffsetAndCopyAddsOneAtTheDistance)
{
    const guidetest::Probe& probe = PaletteProbe();
    ASSERT_TRUE(probe.ok);
    GuideWorld g(Mode::kSharedObject);
    ASSERT_TRUE(g.ready);
    const AIRealPoint at = probe.side;
    MakeGuide(g, at);
    ASSERT_EQ(0, g.Send(kAIEditOptionsSelector));
    standin::AdmDialog* palette = GuidePalette(g.w.host);
    ASSERT_NE(nullptr, palette);
    GuidePaletteItems items(palette);
    ASSERT_TRUE(items.complete());
    EXPECT_TRUE(items.noGuide->visible) << "nothing selected";
    EXPECT_FALSE(items.position->enabled);

    standin::Art* line = LineArtThrough(*g.doc, at);
    ASSERT_NE(nullptr, line);
    SelectLine(g, line);
    EXPECT_FALSE(items.noGuide->visible);
    EXPECT_TRUE(items.position->enabled);
    // Across the window: the offset is the line's height, the across
    // picture shown.
    EXPECT_NEAR(at.v, items.position->value, 1e-3);
    EXPECT_TRUE(items.acrossPicture->visible);
    EXPECT_FALSE(items.upPicture->visible);

    standin::DialogDriver driver(standin::Dialogs(g.w.host), palette);
    // The position field is left as the selection filled it, so the copy lands at the shown
    // position plus the distance: at.v + 20.
    ASSERT_TRUE(driver.EnterText(items.distance, "20"));
    ASSERT_TRUE(driver.Click(items.copy));
    ASSERT_EQ(2u, StoredGroups(*g.doc).size());
    EXPECT_NE(nullptr, LineArtThrough(*g.doc, at)) << "the copied guide stays";
    const AIRealPoint copied = Offset(at, 0, 20);
    standin::Art* copy = LineArtThrough(*g.doc, copied);
    ASSERT_NE(nullptr, copy);
    EXPECT_NEAR(20, items.distance->value, 1e-6) << "the distance is kept";
    SelectLine(g, copy);
    EXPECT_NEAR(at.v + 20, items.position->value, 1e-3);

    // A line drawn down to a point has no direction: no guide is selected.
    copy->segments[1].p = copy->segments[0].p;
    // Changing the segment sends no notifier. The line is selected already, but selecting it again
    // broadcasts the change, and that makes the palette look at the line anew.
    SelectLine(g, copy);
    EXPECT_TRUE(items.noGuide->visible);
    EXPECT_FALSE(items.position->enabled);
}

// A selected guide line whose group cannot be read: the palette says so as
// soon as the selection reaches it, not only on "Move".
TEST(GuidePalette, ASelectedLineWithoutAReadableGroupIsToldOnTheSelection)
{
    const guidetest::Probe& probe = PaletteProbe();
    ASSERT_TRUE(probe.ok);
    GuideWorld g(Mode::kSharedObject);
    ASSERT_TRUE(g.ready);
    MakeGuide(g, probe.side);
    ASSERT_EQ(0, g.Send(kAIEditOptionsSelector));
    ASSERT_NE(nullptr, GuidePalette(g.w.host));
    standin::Art* line = LineArtThrough(*g.doc, probe.side);
    ASSERT_NE(nullptr, line);
    // Counted just before the selection, so that alerts raised while setting up do not matter.
    const size_t before = standin::Dialogs(g.w.host).Alerts().size();
    // Armed as the last step before the selection, so that the palette's own lookup of the line's
    // group meets the failure and not a call made during the setup.
    g.w.host.FailCall("GetArtParent", kSPBadParameterError, 1);
    SelectLine(g, line);
    const auto& alerts = standin::Dialogs(g.w.host).Alerts();
    // An assertion rather than an expectation, because back() on the next line needs at least one
    // alert.
    ASSERT_EQ(before + 1, alerts.size());
    EXPECT_EQ("Selected art is not part of a guide group", alerts.back().TextUtf8());
    // Readable again: the selection shows the guide without a word.
    SelectLine(g, line);
    EXPECT_EQ(before + 1, standin::Dialogs(g.w.host).Alerts().size());
}

TEST(GuidePalette, MoveKeepsTheGroupAndTheAxisAndLeavesNothingWhereNoPanelLies)
{
    const guidetest::Probe& probe = PaletteProbe();
    ASSERT_TRUE(probe.ok);
    // This palette test also reads the plug-in's own objects, through Tool() and Carton(), and
    // runs in process; the other tests in this file go through the host and use the shared object
    // mode.
    GuideWorld g(Mode::kInProcess);
    ASSERT_TRUE(g.ready);
    const AIRealPoint at = probe.side;
    MakeGuide(g, at);
    // An Option press elsewhere leaves the tool's axis turned; a guide
    // selected with the host's selection tool keeps its own when moved.
    const AIRealPoint elsewhere = Offset(at, -20 * probe.sideUp.h, -20 * probe.sideUp.v);
    g.w.host.HoldOption(true);
    EXPECT_EQ(0, g.Press(elsewhere));
    EXPECT_EQ(0, g.Release(elsewhere));
    g.w.host.HoldOption(false);
    // The precondition of the "still across" check below: if the tool's axis were still
    // horizontal, a move that wrongly took the tool's axis would pass unnoticed.
    ASSERT_FALSE(g.Tool()->IsHorizontal());

    ASSERT_EQ(0, g.Send(kAIEditOptionsSelector));
    standin::AdmDialog* palette = GuidePalette(g.w.host);
    ASSERT_NE(nullptr, palette);
    GuidePaletteItems items(palette);
    ASSERT_TRUE(items.complete());
    standin::DialogDriver driver(standin::Dialogs(g.w.host), palette);
    standin::Art* group = nullptr;
    standin::Art* line = LineArtThrough(*g.doc, at, &group);
    ASSERT_NE(nullptr, line);
    SelectLine(g, line);
    ASSERT_TRUE(driver.EnterText(items.distance, "10"));
    ASSERT_TRUE(driver.Click(items.move));
    std::vector<guidetest::StoredGroup> groups = StoredGroups(*g.doc);
    ASSERT_EQ(1u, groups.size());
    // Compares the art pointers, so the group has to be the same object as before the move, not a
    // new one with equal content.
    EXPECT_EQ(group, groups[0].art) << "the moved guide keeps its group";
    standin::Art* movedGroup = nullptr;
    standin::Art* moved = LineArtThrough(*g.doc, Offset(at, 0, 10), &movedGroup);
    ASSERT_NE(nullptr, moved);
    EXPECT_NEAR(moved->segments[0].p.v, moved->segments[1].p.v, 0.01) << "still across";
    EXPECT_EQ(nullptr, LineArtThrough(*g.doc, at));
    // The carton's list has to follow the document: a guide left behind at the old place would
    // make it 2.
    EXPECT_EQ(1u, g.Carton()->guides.size());

    // To a position where no panel lies: the guide goes, nothing comes.
    SelectLine(g, moved);
    // With the distance at 0 the typed position alone decides the target, -5000.
    ASSERT_TRUE(driver.EnterText(items.distance, "0"));
    ASSERT_TRUE(driver.EnterText(items.position, "-5000"));
    ASSERT_TRUE(driver.Click(items.move));
    EXPECT_TRUE(StoredGroups(*g.doc).empty());
    EXPECT_TRUE(g.Carton()->guides.empty());

    // Without a selection: told, nothing changes.
    const size_t alerts = standin::Dialogs(g.w.host).Alerts().size();
    // No deselecting is needed first: the selected line went away with its guide in the step
    // before.
    ASSERT_TRUE(driver.Click(items.move));
    ASSERT_EQ(alerts + 1, standin::Dialogs(g.w.host).Alerts().size());
    EXPECT_EQ("No guide is selected.", standin::Dialogs(g.w.host).Alerts().back().TextUtf8());
    EXPECT_TRUE(StoredGroups(*g.doc).empty());
}

// One palette goes through all the units in turn, so each case also checks that the unit before it
// is replaced. The larger units carry more decimals, from 5 for inches down to 3 for points and
// millimetres.
TEST(GuidePalette, FieldsShowTheRulerUnitWithItsDecimals)
{
    GuideWorld g(Mode::kSharedObject);
    ASSERT_TRUE(g.ready);
    ASSERT_EQ(0, g.Send(kAIEditOptionsSelector));
    standin::AdmDialog* palette = GuidePalette(g.w.host);
    ASSERT_NE(nullptr, palette);
    GuidePaletteItems items(palette);
    ASSERT_TRUE(items.complete());
    const struct {
        const char* what;
        int16_t ruler;
        int32_t unit, decimals;
    } cases[] = {
        {"inches", kInchesUnits, kADMInchUnits, 5},
        {"centimetres", kCentimetersUnits, kADMCentimeterUnits, 4},
        {"picas", kPicasUnits, kADMPicaUnits, 4},
        {"points", kPointsUnits, kADMPointUnits, 3},
        {"millimetres", kMillimetersUnits, kADMMillimeterUnits, 3},
    };
    standin::DialogDriver driver(standin::Dialogs(g.w.host), palette);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g.doc->rulerUnits = c.ruler;
        // Setting rulerUnits on the document sends nothing to the palette; activating it is what
        // makes it read the unit again.
        driver.Activate();
        for (standin::AdmItem* field : {items.position, items.distance}) {
            EXPECT_EQ(c.unit, field->units);
            EXPECT_EQ(c.decimals, field->precision);
        }
    }
}

// Each location gets a world of its own, and the preference is stored before the first options
// message, because that message creates the palette and so decides where it opens.
TEST(GuidePalette, AStoredLocationIsRestoredOnlyWhenItIsNotNegative)
{
    for (int left : {40, -99}) {
        SCOPED_TRACE(left);
        GuideWorld g(Mode::kSharedObject);
        ASSERT_TRUE(g.ready);
        standin::PreferenceValue location;
        location.kind = standin::PreferenceValue::kPoint;
        location.h = left;
        location.v = 60;
        standin::SetPreference(g.w.host, "QX_3DGuideDlg", "Location", location);
        ASSERT_EQ(0, g.Send(kAIEditOptionsSelector));
        standin::AdmDialog* palette = GuidePalette(g.w.host);
        ASSERT_NE(nullptr, palette);
        if (left >= 0) {
            EXPECT_EQ(40, palette->bounds.left);
            EXPECT_EQ(60, palette->bounds.top);
        } else {
            // Where the palette goes instead is left open; the test just rules out the stored
            // negative value.
            EXPECT_NE(-99, palette->bounds.left);
        }
    }
}

// --- Pictures -------------------------------------------------------------------

std::string GuideReference(const std::string& name)
{
    // The references lie in a folder beside this source file, so "guide_palette_mm" becomes
    // reference/guide_palette_mm.png there. If __FILE__ holds no slash, npos + 1 wraps to 0 and
    // the path is relative to the working directory.
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + "reference/" + name + ".png";
}

void ExpectMatchesReference(const std::string& actual, const std::string& name)
{
    // A mismatch is recorded without stopping the test, so a test with several pictures still
    // compares the later ones.
    const testsupport::ImageCheck check = testsupport::CompareWithReference(actual, GuideReference(name));
    EXPECT_TRUE(check.ok) << check.message;
}

void ExpectWindowPicture(GuideWorld& g, const std::string& name)
{
    // Redrawn first, so that the picture shows the document as the last tool message left it.
    ASSERT_EQ(0, g.w.host.Redraw());
    testsupport::TempDir folder;
    const std::string actual = folder.file(name + ".png");
    std::string error;
    ASSERT_TRUE(standin::WindowToPng(g.w.host, actual, &error)) << error;
    ExpectMatchesReference(actual, name);
}

void ExpectDialogPicture(GuideWorld& g, standin::AdmDialog* dialog, const std::string& name)
{
    standin::DialogManager& dialogs = standin::Dialogs(g.w.host);
    standin::Raster ignored;
    std::string error;
    // A 3D view drawn at a new size makes its image first, renders next.
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_TRUE(dialogs.DrawDialog(dialog, &ignored, &error)) << error;
    testsupport::TempDir folder;
    const std::string actual = folder.file(name + ".png");
    // This is the third drawing, and the one compared; the two before it only bring a 3D view to
    // its final state.
    ASSERT_TRUE(dialogs.DrawToPng(dialog, actual, &error)) << error;
    ExpectMatchesReference(actual, name);
}

TEST(GuidePictures, TheWindowWhileDraggingAndAfterTheRelease)
{
    const guidetest::Probe& probe = PaletteProbe();
    ASSERT_TRUE(probe.ok);
    GuideWorld g(Mode::kSharedObject);
    ASSERT_TRUE(g.ready);
    const AIRealPoint at = probe.side;
    // The view is set once, before the press, so both pictures have the same framing and differ by
    // what the tool did.
    g.ShowAround(at, 0.5);
    EXPECT_EQ(0, g.Press(at));
    EXPECT_EQ(0, g.Drag(Offset(at, 6, 0)));
    // Taken between the drag and the release, while the guide is still pending. The release then
    // comes at the same point as the drag, so the stored guide can be compared with the dragged
    // one.
    ExpectWindowPicture(g, "guide_window_dragging");
    EXPECT_EQ(0, g.Release(Offset(at, 6, 0)));
    ExpectWindowPicture(g, "guide_window_stored");
}

// The same selected guide is shown in both pictures; between them just the document's ruler unit
// changes.
TEST(GuidePictures, ThePaletteInMillimetresAndInInches)
{
    const guidetest::Probe& probe = PaletteProbe();
    ASSERT_TRUE(probe.ok);
    GuideWorld g(Mode::kSharedObject);
    ASSERT_TRUE(g.ready);
    MakeGuide(g, probe.side);
    ASSERT_EQ(0, g.Send(kAIEditOptionsSelector));
    standin::AdmDialog* palette = GuidePalette(g.w.host);
    ASSERT_NE(nullptr, palette);
    standin::Art* line = LineArtThrough(*g.doc, probe.side);
    ASSERT_NE(nullptr, line);
    SelectLine(g, line);
    standin::DialogDriver driver(standin::Dialogs(g.w.host), palette);
    for (const auto& [ruler, name] : {std::pair<int16_t, const char*>{kMillimetersUnits, "guide_palette_mm"},
                                      std::pair<int16_t, const char*>{kInchesUnits, "guide_palette_inch"}}) {
        SCOPED_TRACE(name);
        g.doc->rulerUnits = ruler;
        driver.Activate();
        ExpectDialogPicture(g, palette, name);
    }
}

TEST(GuidePictures, TheViewShowsStoredGuidesAndThePendingOne)
{
    const guidetest::Probe& probe = PaletteProbe();
    ASSERT_TRUE(probe.ok);
    GuideWorld g(Mode::kSharedObject);
    ASSERT_TRUE(g.ready);
    palettetest::ChooseShowHide(g.w);
    standin::AdmDialog* view = palettetest::FindPalette(g.w.host);
    ASSERT_NE(nullptr, view);
    const AIRealPoint up = probe.sideUp;
    // The two stored guides lie 20 to either side of the probe's point along its side's up
    // direction, which leaves the middle free for the pending one.
    MakeGuide(g, Offset(probe.side, 20 * up.h, 20 * up.v));
    MakeGuide(g, Offset(probe.side, -20 * up.h, -20 * up.v));
    EXPECT_EQ(0, g.Press(probe.side));
    EXPECT_EQ(0, g.Drag(Offset(probe.side, 6, 0)));
    ExpectDialogPicture(g, view, "guide_view_pending");
    // Ends the drag after the picture is taken, so the world is not torn down in the middle of a
    // stroke.
    EXPECT_EQ(0, g.Release(Offset(probe.side, 6, 0)));
}

}  // namespace
