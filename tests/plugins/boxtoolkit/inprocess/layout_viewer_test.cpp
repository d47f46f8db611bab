// The basic box generator's layout view in a test dialog: the net fitted
// and centred in the control, the markers around and on the panels as the
// icon draws record them, clicks on release attaching and detaching panels
// in the model, and the cursors over the markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fold_dialog_fixture.h"
#include "platform/hostapi/admtypes.h"
#include "plugins/boxtoolkit/ui/QX_LayoutViewer.h"
#include "plugins/boxtoolkit/geometry/QX_BasicBox.h"

namespace {

constexpr int16_t kLayoutTop = 30, kLayoutLeft = 20;
constexpr int kLayoutWidth = 321, kLayoutHeight = 221;
constexpr int32_t kLayoutAddIcon = 16010, kLayoutRemoveIcon = 16009;

bool LayoutRectEq(const ADMRect& a, const ADMRect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

::testing::AssertionResult LayoutRectIs(const ADMRect& actual, int top, int left, int bottom, int right)
{
    if (LayoutRectEq(actual, {int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)}))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.top << ", " << actual.left << ", " << actual.bottom << ", " << actual.right
           << ") instead of (" << top << ", " << left << ", " << bottom << ", " << right << ")";
}

ADMPoint LayoutCentreOf(const ADMRect& r)
{
    return {int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2)};
}

class LayoutViewerTest : public folddialog::FoldDialogTest {
protected:
    // Runs a dialog holding a layout view of 321 x 221 pixels on the model.
    void RunLayout(QX_BasicBox& box, std::function<void(standin::DialogDriver&)> script)
    {
        folddialog::FoldTestDialog dialog;
        dialog.onCreate = [&](folddialog::FoldTestDialog& d) { view = new QX_LayoutViewer(&d, &box); };
        dialog.onLayout = [&](folddialog::FoldTestDialog&) {
            view->SetBoundsRect({kLayoutTop, kLayoutLeft, int16_t(kLayoutTop + kLayoutHeight),
                                 int16_t(kLayoutLeft + kLayoutWidth)});
        };
        current = &dialog;
        RunDialog(dialog, [&](standin::DialogDriver& driver) {
            driver.Settle();
            script(driver);
            changed = dialog.changedItems;
            dialog.EndModal(1, true);
        });
    }

    // Draws the view alone: what it drew goes to `records`.
    standin::Raster DrawLayout()
    {
        standin::Raster picture = standin::Dialogs(host).DrawItem(Record(view));
        records = standin::Dialogs(host).DrawRecords();
        return picture;
    }
    std::vector<standin::DrawRecord> Icons(int32_t id) const
    {
        std::vector<standin::DrawRecord> out;
        for (const standin::DrawRecord& r : records)
            if (r.kind == standin::DrawRecord::kIcon && r.icon == id)
                out.push_back(r);
        return out;
    }
    // The rectangle the view filled in the colour (a panel).
    std::vector<ADMRect> Fills(ADMRGBColor colour) const
    {
        std::vector<ADMRect> out;
        for (const standin::DrawRecord& r : records)
            if (r.kind == standin::DrawRecord::kFill && r.colour.red == colour.red &&
                r.colour.green == colour.green && r.colour.blue == colour.blue)
                out.push_back(r.rect);
        return out;
    }
    // A released click at a point of the view.
    void ClickAt(standin::DialogDriver& driver, ADMPoint point)
    {
        driver.Track(Record(view), kADMButtonDownAction, point);
        driver.Track(Record(view), kADMButtonUpAction, point);
    }
    // A released click on the add marker of that panel and edge.
    void ClickAdd(standin::DialogDriver& driver, int panel, int edge)
    {
        DrawLayout();
        for (const LayoutMarker& m : view->AddMarkers())
            if (m.panel == panel && m.edge == edge) {
                ClickAt(driver, LayoutCentreOf(m.rect));
                return;
            }
        ADD_FAILURE() << "no add marker on edge " << edge << " of panel " << panel;
    }

    QX_LayoutViewer* view = nullptr;
    folddialog::FoldTestDialog* current = nullptr;
    std::vector<standin::DrawRecord> records;
    std::vector<JQADM_Item*> changed;
};

const ADMRGBColor kLayoutFront = {0xbebe, 0xe0e0, 0xf6f6};
const ADMRGBColor kLayoutBase = {0xffff, 0xbe3d, 0xffff};
const ADMRGBColor kLayoutWhite = {0xffff, 0xffff, 0xffff};

// A new box: the front panel alone, 135 pixels square in the middle of the
// view (two thirds of the 200 pixels that fit within the 21-pixel margin),
// light blue with its label; four 16-pixel add markers 2 pixels off its
// sides, centred on them; no remove marker; the arrow cursor away from the
// markers, the add cursor over one.
TEST_F(LayoutViewerTest, FrontPanelAloneIsCentredWithFourAddMarkers)
{
    QX_BasicBox box(100, 100, 100);
    RunLayout(box, [&](standin::DialogDriver& driver) {
        standin::Raster picture = DrawLayout();
        const std::vector<ADMRect> front = Fills(kLayoutFront);
        ASSERT_EQ(1u, front.size());
        EXPECT_TRUE(LayoutRectIs(front[0], 44, 94, 179, 229));
        // Fitted: 160.5 -/+ 67 across, 110.5 -/+ 67 down, right and bottom one
        // more; the drawing takes halves away from zero.
        EXPECT_EQ(93.5f, view->PanelRect(0).x1);
        EXPECT_EQ(43.5f, view->PanelRect(0).y1);
        EXPECT_EQ(228.5f, view->PanelRect(0).x2);
        EXPECT_EQ(178.5f, view->PanelRect(0).y2);

        // Sides top, right, bottom, left: edge j of the unturned panel on side j.
        const std::vector<standin::DrawRecord> adds = Icons(kLayoutAddIcon);
        ASSERT_EQ(4u, adds.size());
        EXPECT_TRUE(LayoutRectIs(adds[0].rect, 26, 153, 42, 169));
        EXPECT_TRUE(LayoutRectIs(adds[1].rect, 103, 231, 119, 247));
        EXPECT_TRUE(LayoutRectIs(adds[2].rect, 181, 153, 197, 169));
        EXPECT_TRUE(LayoutRectIs(adds[3].rect, 103, 76, 119, 92));
        EXPECT_TRUE(Icons(kLayoutRemoveIcon).empty());
        EXPECT_TRUE(view->RemoveMarkers().empty());

        bool labelled = false;
        for (const standin::DrawRecord& r : records)
            labelled = labelled || (r.kind == standin::DrawRecord::kText && r.text == "Front Panel" &&
                                    r.from.h > 94 && r.from.h + r.width < 229);
        EXPECT_TRUE(labelled);
        // Inside the panel light blue, outside white, the add icon green.
        EXPECT_EQ(0xbee0f6u, picture.At(120, 60));
        EXPECT_EQ(0xffffffu, picture.At(30, 30));
        EXPECT_EQ(0x209030u, picture.At(153 + 2, 26 + 8));

        driver.Track(Record(view), kADMMouseMovedDownAction, {5, 5});
        EXPECT_EQ(-4, driver.CursorID(Record(view)));
        driver.Track(Record(view), kADMMouseMovedDownAction, {161, 42});
        EXPECT_EQ(16016, driver.CursorID(Record(view)));
    });
    EXPECT_TRUE(changed.empty());
}

// The net of the create dialog's script: top, bottom, right and left of
// the front panel, then below the base. Each click joins the panel across
// that side with that side's turn; the new panel is a leaf with a remove
// marker, and its parent loses its own; the dialog hears of every change.
TEST_F(LayoutViewerTest, AddMarkersBuildTheNetAndRemoveMarkersFollowTheLeaves)
{
    QX_BasicBox box(100, 50, 30);
    struct Step {
        int panel, edge;    // the add marker clicked
        int attached;       // the panel it joins
        int turns;          // that panel's quarter turns
        size_t removables;  // remove markers afterwards
        size_t adds;        // add markers afterwards
    };
    const Step steps[] = {
        // Add markers: one per free side of each placed panel.
        {0, 0, 3, 0, 1, 3 + 3},
        {0, 2, 4, 0, 2, 2 + 3 + 3},
        {0, 1, 1, 0, 3, 1 + 1 + 2 + 2},
        {0, 3, 2, 0, 4, 0 + 1 + 1 + 1 + 1},
        {4, 2, 5, 0, 4, 0},
    };
    RunLayout(box, [&](standin::DialogDriver& driver) {
        for (const Step& s : steps) {
            SCOPED_TRACE("edge " + std::to_string(s.edge) + " of panel " + std::to_string(s.panel));
            ClickAdd(driver, s.panel, s.edge);
            EXPECT_TRUE(box.placed[s.attached]);
            EXPECT_EQ(s.turns, box.turns[s.attached]);
            DrawLayout();
            EXPECT_EQ(s.removables, Icons(kLayoutRemoveIcon).size());
            EXPECT_EQ(s.adds, Icons(kLayoutAddIcon).size());
        }
        // The base (4) now joins two panels: no remove marker on it.
        for (const LayoutMarker& m : view->RemoveMarkers())
            EXPECT_NE(4, m.panel);
        // Removing a leaf through its marker: the panel goes, its parent
        // (the base) becomes a leaf again.
        const auto five = std::find_if(view->RemoveMarkers().begin(), view->RemoveMarkers().end(),
                                       [](const LayoutMarker& m) { return m.panel == 5; });
        ASSERT_NE(view->RemoveMarkers().end(), five);
        ClickAt(driver, LayoutCentreOf(five->rect));
        EXPECT_FALSE(box.placed[5]);
        DrawLayout();
        EXPECT_EQ(4u, view->RemoveMarkers().size());
    });
    ASSERT_EQ(6u, changed.size());
    for (JQADM_Item* item : changed)
        EXPECT_EQ(static_cast<JQADM_Item*>(view), item);
}

// The base panel: pink, labelled, its remove marker 15 pixels above the
// centred position with the bottom kept; on a thin base the lift stops at
// the panel's top edge.
TEST_F(LayoutViewerTest, BaseRemoveMarkerSitsHigherButInsideThePanel)
{
    struct Case {
        double depth;
        bool clamped;
    };
    for (const Case& c : {Case{100, false}, Case{10, true}}) {
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        QX_BasicBox box(100, 100, c.depth);
        ASSERT_TRUE(box.AttachPanel(0, 2));
        RunLayout(box, [&](standin::DialogDriver&) {
            DrawLayout();
            const std::vector<ADMRect> base = Fills(kLayoutBase);
            ASSERT_EQ(1u, base.size());
            const ADMRect& panel = base[0];
            const std::vector<standin::DrawRecord> removes = Icons(kLayoutRemoveIcon);
            ASSERT_EQ(1u, removes.size());
            const int centreV = panel.top + (panel.bottom - panel.top) / 2;
            ASSERT_EQ(1u, view->RemoveMarkers().size());
            const ADMRect marker = view->RemoveMarkers()[0].rect;
            EXPECT_EQ(centreV + 8, marker.bottom);
            EXPECT_EQ(c.clamped ? int(panel.top) : centreV - 8 - 15, marker.top);
            if (!c.clamped) {  // the sums for the 321 x 221 view, by hand
                EXPECT_TRUE(LayoutRectIs(marker, 122, 153, 153, 169));
            }
            // The icon is drawn at the marker's top-left corner.
            EXPECT_EQ(marker.top, removes[0].rect.top);
            EXPECT_EQ(marker.left, removes[0].rect.left);
            bool labelled = false;
            for (const standin::DrawRecord& r : records)
                labelled = labelled || (r.kind == standin::DrawRecord::kText && r.text == "Base Panel");
            EXPECT_TRUE(labelled);
        });
    }
}

// A click acts on the release only. Where an add marker and a remove
// marker overlap (a panel 0.1 mm deep), the add marker wins: the panel
// beyond is attached, the thin one stays.
TEST_F(LayoutViewerTest, ReleaseActsAndAddWinsOverRemove)
{
    QX_BasicBox box(100, 100, 0.1);
    ASSERT_TRUE(box.AttachPanel(0, 0));  // panel 3, width x depth, on top
    RunLayout(box, [&](standin::DialogDriver& driver) {
        DrawLayout();
        ASSERT_EQ(1u, view->RemoveMarkers().size());
        const ADMRect remove = view->RemoveMarkers()[0].rect;
        const LayoutMarker* above = nullptr;
        for (const LayoutMarker& m : view->AddMarkers())
            if (m.panel == 3 && m.edge == 0)
                above = &m;
        ASSERT_NE(nullptr, above);
        const ADMRect add = above->rect;
        ASSERT_GE(add.bottom, remove.top) << "the two markers overlap";
        const ADMPoint both = {int16_t((remove.left + remove.right) / 2),
                               int16_t((remove.top + add.bottom) / 2)};
        driver.Track(Record(view), kADMButtonDownAction, both);
        EXPECT_FALSE(box.placed[5]) << "a press alone changes nothing";
        EXPECT_TRUE(current->changedItems.empty());
        driver.Track(Record(view), kADMButtonUpAction, both);
        EXPECT_TRUE(box.placed[3]);
        EXPECT_TRUE(box.placed[5]);
        EXPECT_EQ(16016, driver.CursorID(Record(view)));
    });
    EXPECT_EQ(1u, changed.size());
}

}  // namespace
