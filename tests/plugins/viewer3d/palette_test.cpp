// The 3D view palette driven as the person drives it: its stored place,
// size, dock and view options across two hosts, its layout at several
// widths, the flyout rows with and without the box toolkit and their
// enabling, the orientation radios turning the document, the place link,
// and the view letting go of its picture when the palette is hidden. The
// viewer runs from its host-15 shared object, except where a test reaches
// into the model (a chosen panel), which runs it in process.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "carton3d/D3X_Solid.h"
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_PanelGroup.h"
#include "platform/host/preferences.h"
#include "platform/host/userdriver.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"
#include "support/image_compare.h"
#include "palette_fixture.h"

namespace {

using palettetest::ChooseFlyout;
using palettetest::ChooseShowHide;
using palettetest::FindPalette;
using palettetest::FlyoutEntry;
using palettetest::FlyoutRow;
using palettetest::FlyoutRows;
using palettetest::Height;
using palettetest::ItemsOfType;
using palettetest::ItemWithText;
using palettetest::Width;
using palettetest::WriteFoldedCube;
using viewertest::Mode;
using viewertest::PlacementArt;
using viewertest::ViewerWorld;

// The preference section that these tests seed before a start and read after a quit. It holds the
// palette's "Size", "Location" and view option keys, along with the "HasShownPatentNotice" flag.
constexpr const char* kPalSection = "QX_ActionDlg";
constexpr const char* kUserType = "ADM User Type";

// Makes a stored point for either meaning the palette gives one: width and height under "Size",
// left and top under "Location". PalPoint(9, 500) under "Size" is 9 wide and 500 high.
standin::PreferenceValue PalPoint(int32_t h, int32_t v)
{
    standin::PreferenceValue value;
    value.kind = standin::PreferenceValue::kPoint;
    value.h = h;
    value.v = v;
    return value;
}

// A Boolean preference sits in the integer field as 1 or 0, the same field the patent notice check
// reads back.
standin::PreferenceValue PalBool(bool on)
{
    standin::PreferenceValue value;
    value.kind = standin::PreferenceValue::kBoolean;
    value.integer = on ? 1 : 0;
    return value;
}

// A null item reads as off, just like an unchecked one. That would let an EXPECT_FALSE pass on an
// item that isn't there, so callers assert the number of items before they look at the values.
bool PalValue(standin::AdmItem* item)
{
    return item && item->value != 0;
}

// The three view toggles, in the order transparent, outlines, guides.
std::vector<standin::AdmItem*> PalToggles(standin::AdmDialog* palette)
{
    return ItemsOfType(palette, kADMPictureCheckBoxType);
}

// The view is the first user-type item of the palette, or null when there is none.
standin::AdmItem* PalView(standin::AdmDialog* palette)
{
    std::vector<standin::AdmItem*> views = ItemsOfType(palette, kUserType);
    return views.empty() ? nullptr : views[0];
}

// What the view options read on a palette.
struct PalViewStates {
    // Each flag is true when that part of the picture is being shown, whatever the wording of its
    // flyout row.
    bool guides, outlines, transparent, faceOutlines;
};

PalViewStates ReadViewStates(standin::AdmDialog* palette)
{
    // A flyout row names what choosing it will do, so "Hide Outlines" in the menu means the
    // outlines are on now. A row that is missing or reads "Show ..." gives a negative index and so
    // false. The braces fill the fields by position, so their order must follow the struct.
    return {FlyoutRow(palette, "Hide 3D Guides") >= 0, FlyoutRow(palette, "Hide Outlines") >= 0,
            FlyoutRow(palette, "Hide Transparent Panels") >= 0,
            FlyoutRow(palette, "Hide Face Outlines") >= 0};
}

// --- Preferences ---------------------------------------------------------------

TEST(PalettePreferences, FirstStartAndStoredValuesThatAreNoPlaceOrSize)
{
    struct Case {
        const char* name;
        // The seeded values are each bad in one half only: a width of 9 beside a height of 500,
        // and a left of -1 beside a top of 50. Both cases expect the same defaults, which shows
        // that a bad half throws out the whole point.
        bool seedJunk;
    } cases[] = {{"no preferences", false}, {"size 9, location h -1, transparent on", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerWorld w(Mode::kSharedObject);
        // Seeding has to come before Start, because the palette takes its place, size and options
        // from the preferences when the plug-in starts.
        if (c.seedJunk) {
            standin::SetPreference(w.host, kPalSection, "Size", PalPoint(9, 500));
            standin::SetPreference(w.host, kPalSection, "Location", PalPoint(-1, 50));
            standin::SetPreference(w.host, kPalSection, "QX_3DShowTransparent", PalBool(true));
        }
        ASSERT_TRUE(w.Start());
        standin::AdmDialog* palette = FindPalette(w.host);
        ASSERT_NE(nullptr, palette);
        EXPECT_EQ(400, palette->Width());
        // 450 is the default height. The seeded 500 is dropped together with the bad width and not
        // kept on its own.
        EXPECT_EQ(450, palette->Height());
        EXPECT_EQ(0, palette->bounds.left) << "not moved";
        EXPECT_EQ(0, palette->bounds.top);
        EXPECT_FALSE(palette->visible);
        EXPECT_EQ("", palette->dockGroup);
        PalViewStates states = ReadViewStates(palette);
        EXPECT_TRUE(states.guides);
        EXPECT_TRUE(states.outlines);
        // In the second case "QX_3DShowTransparent" was seeded as true, yet the panels come up
        // solid: the stored value isn't taken over at a start.
        EXPECT_FALSE(states.transparent);
        EXPECT_FALSE(states.faceOutlines);
        std::vector<standin::AdmItem*> toggles = PalToggles(palette);
        // The toggles show three of the options that the flyout rows show too, so the two are
        // checked against each other. The count is asserted first because the items are then
        // picked by index.
        ASSERT_EQ(3u, toggles.size());
        EXPECT_FALSE(PalValue(toggles[0])) << "transparent";
        EXPECT_TRUE(PalValue(toggles[1])) << "outlines";
        EXPECT_TRUE(PalValue(toggles[2])) << "guides";
    }
}

TEST(PalettePreferences, PlaceSizeDockAndViewOptionsComeBackInANewHost)
{
    // The folder is declared outside the inner block so that the preferences file outlives the
    // first host and can be loaded into the second.
    testsupport::TempDir keep;
    const std::string prefsFile = keep.file("preferences");
    {
        // This block destroys the first world before the second is made, so the saved file is the
        // one thing handed from one host to the other.
        ViewerWorld w(Mode::kSharedObject);
        ASSERT_TRUE(w.Start());
        standin::AdmDialog* palette = FindPalette(w.host);
        ASSERT_NE(nullptr, palette);
        // A first start leaves the palette hidden. Showing it makes visibility a changed value, so
        // finding it visible in the second host proves that it was stored.
        ChooseShowHide(w);
        EXPECT_TRUE(palette->visible);
        standin::DialogManager& dialogs = standin::Dialogs(w.host);
        dialogs.MoveDialog(palette, 120, 80);
        standin::DialogDriver(dialogs, palette).ResizeAsUser(320, 380);
        // The person docks it into a group of the host.
        palette->dockGroup = "Right Dock";
        palette->dockCode = 0x10002;
        // Each of the three choices flips an option away from its default: guides off, face
        // outlines on, transparent panels on. The outlines are left alone, to show that an
        // untouched option comes back as it was.
        ASSERT_TRUE(ChooseFlyout(w.host, palette, "Hide 3D Guides"));
        ASSERT_TRUE(ChooseFlyout(w.host, palette, "Show Face Outlines"));
        ASSERT_TRUE(ChooseFlyout(w.host, palette, "Show Transparent Panels"));
        // Saving comes after Quit, so the file also holds whatever the palette writes up to and
        // during its closing. Saving first could miss part of that.
        w.host.Quit();
        EXPECT_EQ(nullptr, FindPalette(w.host)) << "the host closes the palette when it quits";
        std::string error;
        ASSERT_TRUE(standin::SavePreferences(w.host, prefsFile, &error)) << error;
    }
    ViewerWorld w(Mode::kSharedObject);
    std::string error;
    // The load comes before Start for the same reason as seeding does: the palette reads its
    // preferences while starting.
    ASSERT_TRUE(standin::LoadPreferences(w.host, prefsFile, &error)) << error;
    ASSERT_TRUE(w.Start());
    standin::AdmDialog* palette = FindPalette(w.host);
    ASSERT_NE(nullptr, palette);
    EXPECT_EQ(120, palette->bounds.left);
    EXPECT_EQ(80, palette->bounds.top);
    EXPECT_EQ(320, palette->Width());
    EXPECT_EQ(380, palette->Height());
    EXPECT_TRUE(palette->visible);
    EXPECT_EQ("Right Dock", palette->dockGroup);
    EXPECT_EQ(0x10002, palette->dockCode);
    PalViewStates states = ReadViewStates(palette);
    EXPECT_FALSE(states.guides);
    EXPECT_TRUE(states.outlines);
    EXPECT_TRUE(states.faceOutlines);
    EXPECT_FALSE(states.transparent) << "transparent panels always start off";
    standin::PreferenceValue notice;
    // The key has to exist as well as be 0. If it were missing, the assert would fail here and the
    // default value of an empty PreferenceValue couldn't pass for a stored one.
    ASSERT_TRUE(standin::FindPreference(w.host, kPalSection, "HasShownPatentNotice", &notice));
    EXPECT_EQ(0, notice.integer);
}

// --- Layout ----------------------------------------------------------------------

TEST(PaletteLayout, SliderTogglesAndLabelFollowTheWidth)
{
    // Each width sits in a different state of the button row. At 120 there is room for neither
    // label nor toggles, at 180 for the label and one toggle, and from 234 for all three. The
    // slider is 40 wide up to there, 101 at 300 and 120 at 400.
    struct Case {
        int width;
        int slider;
        bool labelShown;
        int togglesShown;
    } cases[] = {
        {120, 40, false, 0}, {180, 40, true, 1}, {234, 40, true, 3}, {300, 101, true, 3}, {400, 120, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        ViewerWorld w(Mode::kSharedObject);
        // The width comes in as a stored size, so this checks the layout made at start. The next
        // test covers the one made when the user resizes.
        standin::SetPreference(w.host, kPalSection, "Size", PalPoint(c.width, 450));
        ASSERT_TRUE(w.Start());
        standin::AdmDialog* palette = FindPalette(w.host);
        ASSERT_NE(nullptr, palette);
        // A stored size that was refused would leave the palette 400 wide and make the numbers
        // below meaningless. Asserting the width also shows that 120 is still accepted, unlike the
        // 9 of the preferences test.
        ASSERT_EQ(c.width, palette->Width());

        std::vector<standin::AdmItem*> sliders = ItemsOfType(palette, kADMSliderType);
        ASSERT_EQ(1u, sliders.size());
        EXPECT_EQ(c.slider, Width(sliders[0]->bounds));

        standin::AdmItem* label = ItemWithText(palette, kADMTextStaticType, "Orientation:");
        ASSERT_NE(nullptr, label);
        EXPECT_EQ(c.labelShown, label->visible);
        // A hidden label is also placed at or beyond the left edge of the palette, so its position
        // and its visible flag must tell the same story.
        EXPECT_EQ(label->visible, label->bounds.left > 0);

        std::vector<standin::AdmItem*> buttons = ItemsOfType(palette, kADMPicturePushButtonType);
        ASSERT_EQ(1u, buttons.size());
        const ADMRect refresh = buttons[0]->bounds;
        EXPECT_EQ(2, refresh.left);
        // Palette coordinates grow downwards. With a height of 450 the button's bottom is 448, and
        // its 16 pixels put the top at 432.
        EXPECT_EQ(450 - 2, refresh.bottom);
        EXPECT_EQ(16, Height(refresh));
        int shown = 0;
        for (standin::AdmItem* toggle : PalToggles(palette)) {
            EXPECT_EQ(32, Width(toggle->bounds));
            // A toggle is visible exactly when its left edge lies right of the refresh button, so
            // one that the layout has pushed back to the button or past it must be hidden.
            EXPECT_EQ(toggle->visible, toggle->bounds.left > refresh.right);
            // A visible toggle adds 1 and a hidden one 0, so the sum is the number shown.
            shown += toggle->visible;
        }
        EXPECT_EQ(c.togglesShown, shown);

        // Radios at the top right, the view from below them to one pixel
        // into the button row, across the content.
        std::vector<standin::AdmItem*> radios = ItemsOfType(palette, kADMPictureRadioButtonType);
        ASSERT_EQ(4u, radios.size());
        EXPECT_EQ(c.width - 2, radios[3]->bounds.right);
        EXPECT_EQ(2, radios[3]->bounds.top);
        // The radios touch edge to edge with no gap. Together with the last one's right edge,
        // fixed above, this ties the whole row to the right side at every width.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(radios[i + 1]->bounds.left, radios[i]->bounds.right);
        standin::AdmItem* view = PalView(palette);
        ASSERT_NE(nullptr, view);
        EXPECT_EQ(2, view->bounds.left);
        EXPECT_EQ(c.width - 2, view->bounds.right);
        EXPECT_EQ(radios[0]->bounds.bottom + 3, view->bounds.top);
        // The refresh button's top is at 432, so the view ends at 433 and overlaps the button row
        // by a single pixel.
        EXPECT_EQ(refresh.top + 1, view->bounds.bottom);
    }
}

TEST(PaletteLayout, AfterTheUserResizesTheEmptyStateIsCentredInTheView)
{
    ViewerWorld w(Mode::kSharedObject);
    // "Create a Basic Box." is visible only with the box toolkit, so the recording suite has to be
    // in place before the start or the visibility check below would fail.
    palettetest::InstallRecordingFoldSuite(w.host);
    ASSERT_TRUE(w.Start());
    standin::NewDocument(w.host);
    standin::AdmDialog* palette = FindPalette(w.host);
    ASSERT_NE(nullptr, palette);
    ChooseShowHide(w);
    // The palette goes from its default 400 by 450 to 300 by 300, so the positions checked below
    // must come from the resize and not from the layout made at start.
    standin::DialogDriver(standin::Dialogs(w.host), palette).ResizeAsUser(300, 300);
    standin::AdmItem* view = PalView(palette);
    standin::AdmItem* link = ItemWithText(palette, kADMTextStaticType, "Place a box file.");
    standin::AdmItem* basic = ItemWithText(palette, kADMTextStaticType, "Create a Basic Box.");
    standin::AdmItem* empty =
        ItemWithText(palette, kADMTextStaticType, "The document does not have an Plyview 3D box file.");
    ASSERT_TRUE(view && link && basic && empty);
    EXPECT_TRUE(link->visible && basic->visible && empty->visible);
    // The sum of two opposite edges is twice the centre, which avoids halving odd numbers. A
    // difference of 1 is therefore half a pixel of rounding: a view from 2 to 298 gives 300, and a
    // link from 100 to 199 gives 299.
    EXPECT_LE(std::abs((view->bounds.top + view->bounds.bottom) - (link->bounds.top + link->bounds.bottom)),
              1);
    EXPECT_LE(std::abs((view->bounds.left + view->bounds.right) - (link->bounds.left + link->bounds.right)),
              1);
    // The place link alone is centred vertically. The message ends 20 pixels above it, and the
    // basic box line has to start somewhere below it.
    EXPECT_EQ(link->bounds.top - 20, empty->bounds.bottom);
    EXPECT_GT(basic->bounds.top, link->bounds.bottom);
    EXPECT_LE(std::abs((basic->bounds.left + basic->bounds.right) - (link->bounds.left + link->bounds.right)),
              1);
}

// --- Flyout ----------------------------------------------------------------------

TEST(PaletteFlyout, RowsLinksAndTheBoxToolkitsEntries)
{
    for (bool withToolkit : {true, false}) {
        SCOPED_TRACE(withToolkit ? "with the box toolkit" : "without it");
        ViewerWorld w(Mode::kSharedObject);
        if (withToolkit)
            palettetest::InstallRecordingFoldSuite(w.host);
        ASSERT_TRUE(w.Start());
        standin::NewDocument(w.host);
        standin::AdmDialog* palette = FindPalette(w.host);
        ASSERT_NE(nullptr, palette);
        ChooseShowHide(w);

        std::vector<std::string> expected = {"Refresh",
                                             "",
                                             "Show Transparent Panels",
                                             "Hide Outlines",
                                             "Hide 3D Guides",
                                             "",
                                             "Turn Box...",
                                             "Bring Panel Forward",
                                             "Send Panel Backward",
                                             "Fold Plyview 3D Box File...",
                                             "",
                                             "Export...",
                                             "",
                                             "Distribute Selection",
                                             "Undistribute",
                                             "Expand",
                                             "",
                                             "Fit Panel in Document Window",
                                             "Show Face Outlines"};
        // Index 9 is "Fold Plyview 3D Box File...", counting the empty rows. A row added above it
        // in the list moves it, and this index has to move along. Without the toolkit the row is
        // absent from the menu, not just disabled.
        if (!withToolkit)
            expected.erase(expected.begin() + 9);
        EXPECT_EQ(expected, FlyoutRows(palette));

        standin::AdmItem* basic = ItemWithText(palette, kADMTextStaticType, "Create a Basic Box.");
        standin::AdmItem* link = ItemWithText(palette, kADMTextStaticType, "Place a box file.");
        ASSERT_TRUE(basic && link);
        EXPECT_TRUE(link->visible);
        // The basic box line is part of the palette in both cases, as the assert above shows. What
        // depends on the toolkit is whether it can be seen.
        EXPECT_EQ(withToolkit, basic->visible);
        if (!withToolkit)
            continue;
        standin::DialogDriver driver(standin::Dialogs(w.host), palette);
        ASSERT_TRUE(driver.Click(basic));
        // The two entries are counted apart to catch crossed wiring: this click raises
        // createBasicBox from 0 to 1 and leaves foldBoxFile at 0, and the fold row later does the
        // reverse.
        EXPECT_EQ(1, palettetest::RecordedFoldCalls().createBasicBox);
        EXPECT_EQ(0, palettetest::RecordedFoldCalls().foldBoxFile);

        // With a carton the fold row is enabled and calls the first entry.
        EXPECT_FALSE(FlyoutEntry(palette, "Fold Plyview 3D Box File...")->enabled);
        // The palette isn't told to update by hand here. Placing the carton must by itself be
        // enough to enable the fold row.
        ASSERT_EQ(0, w.Place(WriteFoldedCube(w)));
        EXPECT_TRUE(FlyoutEntry(palette, "Fold Plyview 3D Box File...")->enabled);
        ASSERT_TRUE(ChooseFlyout(w.host, palette, "Fold Plyview 3D Box File..."));
        EXPECT_EQ(1, palettetest::RecordedFoldCalls().foldBoxFile);
        EXPECT_EQ(1, palettetest::RecordedFoldCalls().createBasicBox);
    }
}

TEST(PaletteFlyout, TurnBoxRunsTheTurnDialogForThePickedPanel)
{
    ViewerWorld w(Mode::kSharedObject);
    ASSERT_TRUE(w.Start());
    standin::Document& doc = standin::NewDocument(w.host);
    standin::AdmDialog* palette = FindPalette(w.host);
    ASSERT_NE(nullptr, palette);
    ChooseShowHide(w);
    ASSERT_EQ(0, w.Place(WriteFoldedCube(w)));
    EXPECT_FALSE(FlyoutEntry(palette, "Turn Box...")->enabled) << "no panel picked";
    standin::AdmItem* view = PalView(palette);
    // The point is in the view's own coordinates, so half the width and height give its middle
    // without adding the item's place in the palette.
    const int16_t x = int16_t(Width(view->bounds) / 2), y = int16_t(Height(view->bounds) / 2);
    // A drag with a single point is a press and release in one spot, which the view takes as
    // picking a panel and not as turning the model.
    standin::DialogDriver(standin::Dialogs(w.host), palette).Drag(view, {{x, y}});
    ASSERT_TRUE(FlyoutEntry(palette, "Turn Box...")->enabled) << "the picked panel enables it";

    // This is a copy of the text, taken before the dialog runs, so a change to the tag can't
    // change it too.
    const std::string upBefore = PlacementArt(doc)->tags["QPF_CG_UpVector"];
    bool sawPanelChoice = false;
    // The script has to be queued before the row is chosen, because the modal dialog opens and
    // closes inside ChooseFlyout. For the same reason it may capture locals by reference: it has
    // run by the time that call returns.
    standin::Dialogs(w.host).QueueModalScript([&](standin::DialogDriver& d) {
        sawPanelChoice = d.Items(kADMTextRadioButtonType).size() == 2;
        d.Click(d.Find(kADMTextPushButtonType, "Cancel"));
    });
    ASSERT_TRUE(ChooseFlyout(w.host, palette, "Turn Box..."));
    // No script left waiting means that the dialog really opened and used it up. The log is then
    // asserted not to be empty, since back() on an empty one is undefined.
    EXPECT_EQ(0u, standin::Dialogs(w.host).PendingScripts());
    ASSERT_FALSE(standin::Dialogs(w.host).ModalLog().empty());
    EXPECT_EQ("Turn Box", standin::Dialogs(w.host).ModalLog().back().title);
    EXPECT_TRUE(sawPanelChoice);
    EXPECT_EQ(upBefore, PlacementArt(doc)->tags["QPF_CG_UpVector"]) << "cancelled: nothing stored";
}

// The rows whose enabling follows the document, the model and the selected
// panel, and the refresh button with them.
const char* const kPalEnabledRows[] = {
    "Refresh",
    "Export...",
    "Distribute Selection",
    "Turn Box...",
    "Bring Panel Forward",
    "Send Panel Backward",
    "Undistribute",
    "Expand",
    "Fit Panel in Document Window",
    "Fold Plyview 3D Box File...",
};

struct PalEnabling {
    const char* state;
    // Expected states in the order of kPalEnabledRows, whose length this must match. Empty braces
    // set all ten to false.
    bool rows[10];
    bool radios;
};

// Reads the enabling in the order of kPalEnabledRows. A row that can't be found is reported and
// still adds a false, so the later entries keep their index and are compared with the right
// expectation.
std::vector<bool> PalEnabledNow(standin::AdmDialog* palette)
{
    std::vector<bool> enabled;
    for (const char* row : kPalEnabledRows) {
        standin::AdmEntry* entry = FlyoutEntry(palette, row);
        EXPECT_NE(nullptr, entry) << row;
        enabled.push_back(entry && entry->enabled);
    }
    return enabled;
}

void ExpectPalEnabling(standin::AdmDialog* palette, const PalEnabling& expected)
{
    SCOPED_TRACE(expected.state);
    std::vector<bool> enabled = PalEnabledNow(palette);
    for (size_t i = 0; i < enabled.size(); ++i)
        EXPECT_EQ(expected.rows[i], enabled[i]) << kPalEnabledRows[i];
    // The refresh button has no expectation of its own: it must agree with the "Refresh" row,
    // which is entry 0.
    EXPECT_EQ(expected.rows[0], ItemsOfType(palette, kADMPicturePushButtonType)[0]->enabled)
        << "refresh button";
    for (standin::AdmItem* radio : ItemsOfType(palette, kADMPictureRadioButtonType))
        EXPECT_EQ(expected.radios, radio->enabled) << "orientation radio";
}

// A draw-order group of three panels of a folded tuck-end carton, in the
// order the panels of a bottom (or top) closure overlap.
D3_PanelGroup* PalGroupOfThree(D3_Carton* carton)
{
    // The first match in the order of the carton's panels is returned, or null when no group has
    // exactly three members, which callers assert against.
    for (int32_t i = 0; i < carton->GetFlapCount(); ++i) {
        auto* panel = static_cast<D3_CartonFlap*>(carton->GetFlap(i));
        D3_PanelGroup* group = carton->FindPanelGroup(panel);
        if (group && group->members.size() == 3)
            return group;
    }
    return nullptr;
}

// Whether bringing the panel forward (or sending it backward) moves it in
// its group: the model's own move, undone afterwards.
bool PalMoves(D3_PanelGroup* group, D3_CartonFlap* panel, bool forward)
{
    // The copy holds the panel pointers in their order, so comparing lists compares orders. A
    // panel already at the end it is moved towards leaves the list unchanged and gives false.
    // Putting the copy back lets a caller ask about both directions from the same starting order.
    const std::list<D3_CartonFlap*> before = group->members;
    if (forward)
        group->BringForward(panel);
    else
        group->SendBackward(panel);
    const bool moved = group->members != before;
    group->members = before;
    return moved;
}

TEST(PaletteFlyout, EnablingFollowsTheDocumentTheModelAndTheSelectedPanel)
{
    ViewerWorld w(Mode::kInProcess);
    palettetest::InstallRecordingFoldSuite(w.host);
    ASSERT_TRUE(w.Start());
    QX_ActionDlg* dialog = w.Viewer()->GetPalette();
    standin::AdmDialog* palette = FindPalette(w.host);
    ASSERT_TRUE(dialog && palette);
    ChooseShowHide(w);

    const PalEnabling none = {"no document", {}, false};
    // Without a document even the radios are off. An empty document turns them on while all ten
    // rows stay off, so the two states differ in the radios alone.
    ExpectPalEnabling(palette, none);
    EXPECT_FALSE(PalView(palette)->visible);

    standin::NewDocument(w.host);
    // The test changes the state behind the palette's back, so it asks for the update itself and
    // doesn't depend on when the palette would next do so.
    dialog->UpdateState();
    const PalEnabling empty = {"document without a model", {}, true};
    ExpectPalEnabling(palette, empty);

    cartons::TuckEndOptions tuck;
    tuck.foldTable.write = true;
    ASSERT_EQ(0, w.Place(w.WriteDesign("tuck.box", cartons::tuckEndDesign(tuck).bytes)));
    auto* carton = static_cast<D3_Carton*>(dialog->GetModel());
    ASSERT_NE(nullptr, carton);
    ASSERT_TRUE(carton->IsCarton());
    EXPECT_TRUE(PalView(palette)->visible);
    // Refresh, Export, Distribute and Fold need no more than a carton. The six rows between them
    // in the list wait for a selected panel or for a distributed selection.
    const PalEnabling nothingSelected = {
        "carton, nothing selected", {true, true, true, false, false, false, false, false, false, true}, true};
    ExpectPalEnabling(palette, nothingSelected);

    D3_PanelGroup* group = PalGroupOfThree(carton);
    ASSERT_NE(nullptr, group);
    int frontEnds = 0, rearEnds = 0;
    // The loop runs over a copy because PalMoves reassigns group->members, which would invalidate
    // iterators into the list itself.
    for (D3_CartonFlap* panel : std::vector<D3_CartonFlap*>(group->members.begin(), group->members.end())) {
        // The selection is written straight into the model, with no click in the view, so each
        // panel of the group can be tried even if another one covers it.
        carton->selectedFlap = panel;
        dialog->UpdateState();
        // The expected state of the two move rows is worked out from the model and not written
        // down per panel. The middle panel gets true for both, and each end panel gets false for
        // one of them.
        const bool forward = PalMoves(group, panel, true), backward = PalMoves(group, panel, false);
        frontEnds += !forward;
        rearEnds += !backward;
        // Undistribute and Expand stay off even with a panel selected, as nothing has been
        // distributed.
        const PalEnabling selected = {"panel of a group of three",
                                      {true, true, true, true, forward, backward, false, false, true, true},
                                      true};
        ExpectPalEnabling(palette, selected);
    }
    // These counts guard the expectation itself. If BringForward did nothing, forward would be
    // false for all three panels and disabled rows would still match, but frontEnds would be 3.
    EXPECT_EQ(1, frontEnds) << "one frontmost panel";
    EXPECT_EQ(1, rearEnds) << "one rearmost panel";
    carton->selectedFlap = nullptr;
}

TEST(PaletteFlyout, MovingAPanelStoresEveryPanelsPriority)
{
    ViewerWorld w(Mode::kInProcess);
    ASSERT_TRUE(w.Start());
    QX_ActionDlg* dialog = w.Viewer()->GetPalette();
    standin::AdmDialog* palette = FindPalette(w.host);
    ChooseShowHide(w);
    standin::Document& doc = standin::NewDocument(w.host);
    cartons::TuckEndOptions tuck;
    tuck.foldTable.write = true;
    ASSERT_EQ(0, w.Place(w.WriteDesign("tuck.box", cartons::tuckEndDesign(tuck).bytes)));
    auto* carton = static_cast<D3_Carton*>(dialog->GetModel());
    ASSERT_NE(nullptr, carton);
    D3_PanelGroup* group = PalGroupOfThree(carton);
    ASSERT_NE(nullptr, group);
    // The middle panel can go either way.
    D3_CartonFlap* middle = *std::next(group->members.begin());
    carton->selectedFlap = middle;
    dialog->UpdateState();

    // The order of the two rows doesn't matter to whether they work. The first takes the middle
    // panel to one end of the three, and the second takes it back from there, so both are real
    // moves.
    for (const char* row : {"Bring Panel Forward", "Send Panel Backward"}) {
        SCOPED_TRACE(row);
        const std::list<D3_CartonFlap*> before = group->members;
        ASSERT_TRUE(ChooseFlyout(w.host, palette, row));
        EXPECT_NE(before, group->members) << "the panel moved";
        // Each call returns a new array with one entry per panel, which the caller must release
        // with free, not delete. It is fetched again on each pass because the order has changed.
        int32_t* priorities = carton->GetStoredPanelPriorities();
        ASSERT_NE(nullptr, priorities);
        // The tags are numbered from 1 and the array from 0, so "QPF_CG_Priority1" is compared
        // with priorities[0]. All the carton's panels are checked, not just the three in the moved
        // group.
        for (int32_t k = 1; k <= carton->GetFlapCount(); ++k)
            EXPECT_EQ(std::to_string(priorities[k - 1]),
                      PlacementArt(doc)->tags["QPF_CG_Priority" + std::to_string(k)])
                << "panel " << k;
        free(priorities);
    }
    carton->selectedFlap = nullptr;
}

// Looks the panel up by its id, which is not its index in the carton. Null means that no panel has
// this id or that none of the groups holds it.
D3_PanelGroup* PalGroupOf(D3_Carton* carton, int32_t id)
{
    for (int32_t i = 0; i < carton->GetFlapCount(); ++i) {
        auto* panel = static_cast<D3_CartonFlap*>(carton->GetFlap(i));
        if (panel->id == id)
            return carton->FindPanelGroup(panel);
    }
    return nullptr;
}

// A tray whose walls are folded flat over its base: one draw group, the
// base (1) facing along it and the four walls (2 to 5) against it, in the
// order the group was built, 1 2 3 4 5.
struct PalFlatTray {
    // Keeps a reference to the world and doesn't own it, so the world must be declared first and
    // outlive the tray.
    explicit PalFlatTray(ViewerWorld& world) : w(world) {}

    D3_Carton* Place()
    {
        cartons::TrayOptions tray;
        tray.foldTable.angleDegrees = 0;
        // EXPECT is used because gtest's ASSERT macros return without a value and so can't stand
        // in a function that returns one. Callers assert the returned pointer instead.
        EXPECT_EQ(0, w.Place(w.WriteDesign("flat.box", cartons::trayDesign(tray).bytes)));
        return Carton();
    }
    // The model is asked for anew at each call and not kept, because a reload may replace it. A
    // pointer taken before Reloaded shouldn't be used after it.
    D3_Carton* Carton() { return static_cast<D3_Carton*>(w.Viewer()->GetPalette()->GetModel()); }
    // The ids of the group holding panel 1, head first.
    std::vector<int32_t> Order()
    {
        // With no model or no group the result is an empty list, so a failed load shows up as a
        // wrong order in the comparison and not as a crash.
        std::vector<int32_t> ids;
        D3_Carton* carton = Carton();
        D3_PanelGroup* group = carton ? PalGroupOf(carton, 1) : nullptr;
        if (group)
            for (D3_CartonFlap* member : group->members)
                ids.push_back(member->id);
        return ids;
    }
    // Loaded again, as "Kelvra Box Tags Added" does.
    std::vector<int32_t> Reloaded()
    {
        w.host.Broadcast(kKelvraBoxTagsAddedNotifier);
        return Order();
    }

    ViewerWorld& w;
};

// A wall facing against its group, moved one place from the group's tail
// (where the signed priority would be -1, the value that means none), keeps
// its place through the document: stored, reloaded, drawn in the same order.
TEST(PaletteFlyout, APanelFacingAgainstItsGroupKeepsItsPlaceThroughAReload)
{
    ViewerWorld w(Mode::kInProcess);
    ASSERT_TRUE(w.Start());
    standin::AdmDialog* palette = FindPalette(w.host);
    ChooseShowHide(w);
    standin::Document& doc = standin::NewDocument(w.host);
    PalFlatTray tray(w);
    D3_Carton* carton = tray.Place();
    ASSERT_NE(nullptr, carton);
    ASSERT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5}), tray.Order());
    D3_PanelGroup* group = PalGroupOf(carton, 5);
    ASSERT_NE(nullptr, group);
    // The last member is the tail of the group, here wall 5. The two asserts that follow pin down
    // the starting point, since the rest means something only for a wall that faces against its
    // group.
    D3_CartonFlap* wall = group->members.back();
    ASSERT_EQ(5, wall->id);
    ASSERT_TRUE(group->FacesAgainst(wall));
    carton->selectedFlap = wall;
    w.Viewer()->GetPalette()->UpdateState();
    // Seen from its own side the wall is in front: backward is towards the
    // group's head.
    ASSERT_TRUE(ChooseFlyout(w.host, palette, "Send Panel Backward"));
    const std::vector<int32_t> moved = {1, 2, 3, 5, 4};
    ASSERT_EQ(moved, tray.Order());
    // Each panel's place counted from the tail.
    const std::pair<int, const char*> stored[] = {{1, "4"}, {2, "3"}, {3, "2"}, {5, "1"}, {4, "0"}};
    // With five members, the one at index p from the head stores 4 - p. Panel 1 at index 0 stores
    // 4, and wall 5 at index 3 stores 1, without the minus sign that would have made it read as
    // none.
    for (const auto& [panel, value] : stored)
        EXPECT_EQ(value, PlacementArt(doc)->tags["QPF_CG_Priority" + std::to_string(panel)]) << panel;
    EXPECT_EQ(moved, tray.Reloaded());
}

// Documents saved before kept the sign (walls facing against the group
// negative, -1 standing for none): they read as they did.
TEST(PaletteFlyout, PrioritiesSavedWithTheirSignReadAsBefore)
{
    const struct {
        const char* what;
        std::vector<std::pair<int, const char*>> tags;
        // The order follows the priorities without their sign, largest first. In the first case 1,
        // 0, 4, 3 and 2 for panels 1 to 5 put panel 3 at the head, then 4, 5, 1 and 2.
        std::vector<int32_t> order;
    } cases[] = {
        // The base one place from the tail, the walls before it.
        {"signed, no -1", {{1, "1"}, {2, "0"}, {3, "-4"}, {4, "-3"}, {5, "-2"}}, {3, 4, 5, 1, 2}},
        // 1 2 3 5 4 as saved with the sign: wall 5's -1 counts as none, it
        // keeps the priority it was loaded with (0, as wall 4's), and the
        // group keeps its built order there.
        {"signed, with -1", {{1, "4"}, {2, "-3"}, {3, "-2"}, {5, "-1"}, {4, "0"}}, {1, 2, 3, 4, 5}},
        {"no priorities", {}, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerWorld w(Mode::kInProcess);
        ASSERT_TRUE(w.Start());
        ChooseShowHide(w);
        standin::Document& doc = standin::NewDocument(w.host);
        PalFlatTray tray(w);
        // The tray has to be placed before the tags are written, because they live on the
        // placement art. Writing them afterwards also replaces any priorities stored by the
        // placing.
        ASSERT_NE(nullptr, tray.Place());
        for (const auto& [panel, value] : c.tags)
            PlacementArt(doc)->tags["QPF_CG_Priority" + std::to_string(panel)] = value;
        // The tags were changed without the palette knowing, so the order is read after a reload.
        // The case without tags shows that the reload alone doesn't disturb the built order.
        EXPECT_EQ(c.order, tray.Reloaded());
    }
}

// --- Orientation radios -------------------------------------------------------------

TEST(PaletteRadios, ShowThePreviewRotationAndTurnTheDocument)
{
    // Preview rotation r shows radio (720 - r) / 90 mod 4; pressing radio i
    // turns the document to 360 - 90 i.
    const struct {
        int32_t rotation;
        int radio;
    } shown[] = {{0, 0}, {270, 1}, {180, 2}, {90, 3}};
    // All sixteen pairs of starting rotation and pressed radio are run, each in a new world. As an
    // example of the formula, rotation 270 gives (720 - 270) / 90 = 5, and 5 mod 4 is radio 1.
    for (const auto& s : shown) {
        for (int pressed = 0; pressed < 4; ++pressed) {
            SCOPED_TRACE("rotation " + std::to_string(s.rotation) + ", radio " + std::to_string(pressed));
            ViewerWorld w(Mode::kSharedObject);
            ASSERT_TRUE(w.Start());
            standin::Document& doc = standin::NewDocument(w.host);
            standin::DocumentBuilder(doc).AddView(1, {0, 792}, {306, 396});
            viewertest::WritePlacement(doc, WriteFoldedCube(w));
            // The document as an earlier turn for the preview left it.
            PlacementArt(doc)->tags["QPF_CG_MvdAngle"] = std::to_string(s.rotation);
            // The rotation is kept in two places, as text in the placement's tag and as a number
            // in the document's dictionary. Both are set before the palette is shown, so that it
            // starts from a consistent document.
            doc.dictionary["QX_PREVIEW_ROTATE"] = s.rotation;
            standin::Layer* structure = doc.FindLayer("Structure");
            ASSERT_NE(nullptr, structure);
            AIRealRect before{};
            // The bounds of the same layer group are measured before and after the click, so the
            // turn has to move the existing art of that layer.
            ASSERT_TRUE(standin::ArtBounds(structure->group, nullptr, &before));

            standin::AdmDialog* palette = FindPalette(w.host);
            ASSERT_NE(nullptr, palette);
            ChooseShowHide(w);
            std::vector<standin::AdmItem*> radios = ItemsOfType(palette, kADMPictureRadioButtonType);
            ASSERT_EQ(4u, radios.size());
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(i == s.radio, PalValue(radios[i])) << "radio " << i;

            standin::DialogDriver(standin::Dialogs(w.host), palette).Click(radios[pressed]);
            // Radio 1 gives 270 and radio 3 gives 90. The remainder turns the 360 of radio 0 into
            // 0, the form in which it is stored.
            const int32_t target = (360 - 90 * pressed) % 360;
            // The turn still to be made from the present rotation. Adding 360 keeps the remainder
            // from going negative: from 270 to 90 it is 90 - 270 + 360 = 180.
            const int32_t turn = (target - s.rotation + 360) % 360;
            EXPECT_EQ(target, doc.dictionary["QX_PREVIEW_ROTATE"]);
            EXPECT_EQ(std::to_string(target), PlacementArt(doc)->tags["QPF_CG_MvdAngle"]);
            AIRealRect after{};
            ASSERT_TRUE(standin::ArtBounds(structure->group, nullptr, &after));
            // Art coordinates grow upwards, unlike those of the palette, so the height is top
            // minus bottom.
            const double wBefore = before.right - before.left, hBefore = before.top - before.bottom;
            const double wAfter = after.right - after.left, hAfter = after.top - after.bottom;
            // A turn of 90 or 270 swaps width and height, while 0 and 180 keep them. Pressing the
            // radio that is already on gives 0, so the art must keep its size.
            const bool quarter = turn % 180 != 0;
            EXPECT_NEAR(quarter ? hBefore : wBefore, wAfter, 1e-6) << "turned by " << turn;
            EXPECT_NEAR(quarter ? wBefore : hBefore, hAfter, 1e-6);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(i == pressed, PalValue(radios[i])) << "radio " << i << " after the turn";
        }
    }
}

// --- Place link ------------------------------------------------------------------------

TEST(PalettePlaceLink, PlacesTheChosenFileThroughTheImportPlugIn)
{
    enum class Answer {
        kChoose,
        kCancel,
        kNoSuite
    };
    const struct {
        const char* name;
        Answer answer;
        bool placed;
    } cases[] = {
        {"chosen", Answer::kChoose, true},
        {"cancelled", Answer::kCancel, false},
        {"no import plug-in", Answer::kNoSuite, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerWorld w(Mode::kSharedObject);
        ASSERT_TRUE(w.Start());
        standin::Document& doc = standin::NewDocument(w.host);
        // The file dialog is expected to start in the document's folder, so the document needs a
        // path before the link is clicked.
        doc.filePath = w.files.file("design.ai");
        const std::string cube = WriteFoldedCube(w);
        standin::AdmDialog* palette = FindPalette(w.host);
        ASSERT_NE(nullptr, palette);
        ChooseShowHide(w);
        standin::AdmItem* link = ItemWithText(palette, kADMTextStaticType, "Place a box file.");
        ASSERT_TRUE(link && link->visible);

        standin::UserDriver& user = standin::User(w.host);
        // The answer is queued ahead because the file dialog opens during the click. Without an
        // import plug-in a file is chosen all the same, so that case fails later than the
        // cancelled one, after the dialog.
        user.answers.push_back(c.answer == Answer::kCancel ? standin::DialogAnswer::Cancel()
                                                           : standin::DialogAnswer::Choose(cube));
        // The suite is made to fail after Start, so the plug-in starts as usual and meets the
        // missing suite when it needs it for the link.
        if (c.answer == Answer::kNoSuite)
            w.host.FailAcquire(kKelvraDurUvivozSuite, kSPSuiteNotFoundError);
        ASSERT_TRUE(standin::DialogDriver(standin::Dialogs(w.host), palette).Click(link));

        // One dialog is expected in all three cases, even without the import plug-in, and the
        // queued answer must have been used up by it.
        ASSERT_EQ(1u, user.shown.size());
        const standin::ShownDialog& shown = user.shown[0];
        EXPECT_FALSE(shown.save);
        EXPECT_EQ("Place", shown.title);
        EXPECT_EQ(w.files.path() + "/", shown.startFolder) << "the document's folder";
        ASSERT_EQ(1u, shown.filters.size());
        EXPECT_EQ("*.box", shown.filters[0].name);
        EXPECT_TRUE(user.answers.empty());
        EXPECT_TRUE(user.unexpected.empty());

        // Placed art, a visible view and a hidden link have to come together. A cancelled or
        // failed placing must leave the empty state as it was, with the link ready for another
        // try.
        EXPECT_EQ(c.placed, PlacementArt(doc) != nullptr);
        EXPECT_EQ(c.placed, PalView(palette)->visible) << "the broadcast loaded the model";
        EXPECT_EQ(!c.placed, link->visible);
        // Without a placement there is no art to read a tag from, so the stored path is checked
        // just for the case that placed the file.
        if (c.placed) {
            EXPECT_EQ(cube, PlacementArt(doc)->tags["QPF_CG_MvdSpec"]);
        }
    }
}

// --- The view while hidden -----------------------------------------------------------

TEST(PaletteView, HidingThePaletteReleasesTheViewsContext)
{
    ViewerWorld w(Mode::kSharedObject);
    ASSERT_TRUE(w.Start());
    standin::NewDocument(w.host);
    standin::AdmDialog* palette = FindPalette(w.host);
    ASSERT_NE(nullptr, palette);
    ChooseShowHide(w);
    ASSERT_EQ(0, w.Place(WriteFoldedCube(w)));
    standin::DialogManager& dialogs = standin::Dialogs(w.host);
    // Counted after the placing but before the view is drawn, so the one image more after Update
    // is the view's own.
    const size_t imagesBefore = dialogs.ImageCount();
    standin::DialogDriver(dialogs, palette).Update();
    EXPECT_EQ(imagesBefore + 1, dialogs.ImageCount()) << "the view rendered into its image";
    // ChooseShowHide toggles: the first call showed the palette, this one hides it and the next
    // shows it again.
    ChooseShowHide(w);
    EXPECT_FALSE(palette->visible);
    EXPECT_EQ(imagesBefore, dialogs.ImageCount()) << "hidden, the view keeps no image";
    ChooseShowHide(w);
    standin::DialogDriver(dialogs, palette).Update();
    EXPECT_EQ(imagesBefore + 1, dialogs.ImageCount()) << "shown again, it renders anew";
}

// --- Pictures -----------------------------------------------------------------------

std::string PalReference(const std::string& name)
{
    // The references lie in a folder next to this source file. If the path has no slash,
    // find_last_of gives npos, adding 1 wraps it to 0, and the name becomes relative to the
    // working directory.
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + "reference/" + name + ".png";
}

// The palette as the person sees it, flyout open beside it, against its
// stored reference. The view renders at its second drawing (the first
// makes its image at the new size).
void ExpectPalettePicture(standin::Host& host, standin::AdmDialog* palette, const std::string& name)
{
    standin::DialogManager& dialogs = standin::Dialogs(host);
    standin::Raster ignored;
    std::string error;
    // The ASSERT leaves this helper and not the test that called it, so after a failed drawing the
    // test is marked as failed but goes on.
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_TRUE(dialogs.DrawDialog(palette, &ignored, &error)) << error;
    // Holds the drawn picture until the comparison is done and must therefore live to the end of
    // the function.
    testsupport::TempDir folder;
    const std::string actual = folder.file(name + ".png");
    ASSERT_TRUE(dialogs.DrawToPng(palette, actual, &error)) << error;
    const testsupport::ImageCheck check = testsupport::CompareWithReference(actual, PalReference(name));
    EXPECT_TRUE(check.ok) << check.message;
}

TEST(PalettePictures, EmptyStateWithAndWithoutTheBoxToolkit)
{
    for (bool withToolkit : {true, false}) {
        SCOPED_TRACE(withToolkit ? "with the box toolkit" : "without it");
        ViewerWorld w(Mode::kSharedObject);
        // The size is fixed by a preference so that the drawing has the same dimensions as the
        // stored reference. A new size here needs new reference pictures.
        standin::SetPreference(w.host, kPalSection, "Size", PalPoint(300, 320));
        if (withToolkit)
            palettetest::InstallRecordingFoldSuite(w.host);
        ASSERT_TRUE(w.Start());
        standin::NewDocument(w.host);
        standin::AdmDialog* palette = FindPalette(w.host);
        ASSERT_NE(nullptr, palette);
        ChooseShowHide(w);
        // The two states have a reference each, as the basic box line is visible in one and hidden
        // in the other.
        ExpectPalettePicture(w.host, palette, withToolkit ? "palette_empty_toolkit" : "palette_empty");
    }
}

TEST(PalettePictures, ModelWithTheFrontPanelSelected)
{
    ViewerWorld w(Mode::kSharedObject);
    standin::SetPreference(w.host, kPalSection, "Size", PalPoint(300, 320));
    ASSERT_TRUE(w.Start());
    standin::NewDocument(w.host);
    standin::AdmDialog* palette = FindPalette(w.host);
    ASSERT_NE(nullptr, palette);
    ChooseShowHide(w);
    ASSERT_EQ(0, w.Place(WriteFoldedCube(w)));
    standin::AdmItem* view = PalView(palette);
    ASSERT_TRUE(view && view->visible);
    standin::Raster ignored;
    std::string error;
    ASSERT_TRUE(standin::Dialogs(w.host).DrawDialog(palette, &ignored, &error)) << error;
    // The person clicks the middle of the view: the panel facing them.
    const int16_t x = int16_t(Width(view->bounds) / 2), y = int16_t(Height(view->bounds) / 2);
    standin::DialogDriver(standin::Dialogs(w.host), palette).Drag(view, {{x, y}});
    // Hidden and shown again, the palette is up to date with the selection
    // whatever the view told it.
    ChooseShowHide(w);
    // Hiding made the view drop its image, so the two drawings in ExpectPalettePicture build it
    // anew with the selected panel in it.
    ChooseShowHide(w);
    ExpectPalettePicture(w.host, palette, "palette_model_selected");
}

}  // namespace
