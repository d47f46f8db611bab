// The basic box model and its flat layout; see QX_BasicBox.h. The panel
// and adjacency tables describe one plain box: every panel meets each of
// the four others it touches across exactly one edge, and the turns say how
// a neighbour unfolded across an edge lies relative to the panel.
#include "plugins/boxtoolkit/geometry/QX_BasicBox.h"

#include <algorithm>
#include <memory>

#include "designlib/boxfile/boxkey.h"
#include "designlib/toolkit/boxwrite.h"

namespace {

// (neighbour, turn) for each edge of each panel, edges in edge order.
constexpr int kAdjacency[QX_BasicBox::kPanelCount][QX_BasicBox::kEdgesPerPanel][2] = {
    {{3, 0}, {1, 0}, {4, 0}, {2, 0}},  // 0 front
    {{3, 1}, {5, 2}, {4, 3}, {0, 0}},  // 1 side
    {{3, 3}, {0, 0}, {4, 1}, {5, 2}},  // 2 side
    {{5, 0}, {1, 3}, {0, 0}, {2, 1}},  // 3 opposite of the base
    {{0, 0}, {1, 1}, {5, 0}, {2, 3}},  // 4 base
    {{4, 0}, {1, 2}, {3, 0}, {2, 2}},  // 5 back
};

// Layout sides: 0 top, 1 right, 2 bottom, 3 left.
constexpr int kSideCount = 4;

// The flap's slanted ends rise at 60 degrees: inset = depth / tan 60.
constexpr double kTan60 = 1.7321;

bool ValidPanel(int panel)
{
    return panel >= 0 && panel < QX_BasicBox::kPanelCount;
}

bool ValidEdge(int edge)
{
    return edge >= 0 && edge < QX_BasicBox::kEdgesPerPanel;
}

// Turns as the layout uses them; the dialog writes the field directly.
int QuarterTurns(int turns)
{
    // C++ `%` keeps the sign of a negative operand, so -1 % 4 is -1; adding 4 and reducing again
    // gives 3. The result stays in 0..3 and can serve in index arithmetic.
    return ((turns % 4) + 4) % 4;
}

}  // namespace

// Starts with only the front panel placed and every link open. The front is the root from which
// `AttachPanel` grows the flat layout and from which `LayoutPanel` walks it.
QX_BasicBox::QX_BasicBox(double boxWidth, double boxHeight, double boxDepth)
    : baseCentre{0, 0}, basePanel(4), panelCount(kPanelCount), edgesPerPanel(kEdgesPerPanel), width(boxWidth),
      height(boxHeight), depth(boxDepth)
{
    for (int panel = 0; panel < kPanelCount; ++panel) {
        for (int edge = 0; edge < kEdgesPerPanel; ++edge)
            panels[panel][edge] = BoxEdgeLink{kAdjacency[panel][edge][0], kAdjacency[panel][edge][1], 0};
        placed[panel] = panel == 0;
        turns[panel] = 0;
    }
}

// The product is cut to a whole number, so areas differing only in the fraction count as equal:
// 10.5 by 10.3 gives 108, not 108.15. An unknown panel has area 0.
double QX_BasicBox::PanelArea(int panel) const
{
    switch (panel) {
    case 0:
    case 5:
        return static_cast<double>(static_cast<long long>(width * height));
    case 1:
    case 2:
        return static_cast<double>(static_cast<long long>(depth * height));
    case 3:
    case 4:
        return static_cast<double>(static_cast<long long>(depth * width));
    default:
        return 0;
    }
}

// Of two panels meeting at an open edge, the one with the smaller area carries the flap; on a tie
// the lower index does. With width 100, height 200 and depth 50, the base (5000) carries it
// against both the front (20000) and a side (10000). The comparison gives opposite answers from
// the two panels, so an edge never gets two flaps.
bool QX_BasicBox::HasGlueFlap(int panel, int edge) const
{
    if (!ValidPanel(panel) || !ValidEdge(edge))
        return false;
    const BoxEdgeLink& link = panels[panel][edge];
    if (link.connected)
        return false;
    double own = PanelArea(panel);
    double other = PanelArea(link.neighbour);
    return own < other || (own == other && panel < link.neighbour);
}

// Finds the edge of `neighbour` that leads back to `panel`. The last edge is returned without a
// test, so the two panels must really touch. From front 0 to side 1, edges 0 to 2 of panel 1 lead
// to 3, 5 and 4, which leaves edge 3.
int QX_BasicBox::ReverseEdge(int panel, int neighbour) const
{
    for (int edge = 0; edge < kEdgesPerPanel - 1; ++edge)
        if (panels[neighbour][edge].neighbour == panel)
            return edge;
    return kEdgesPerPanel - 1;
}

int QX_BasicBox::ConnectionCount(int panel) const
{
    int count = 0;
    for (int edge = 0; edge < kEdgesPerPanel; ++edge)
        if (panels[panel][edge].connected)
            ++count;
    return count;
}

bool QX_BasicBox::AttachPanel(int panel, int edge)
{
    // A new panel can only hang on one already placed, and the next test demands that it is not
    // placed itself. The joined panels therefore form a tree rooted at the front, without loops.
    if (!ValidPanel(panel) || !ValidEdge(edge) || !placed[panel])
        return false;
    BoxEdgeLink& link = panels[panel][edge];
    if (link.connected || !ValidPanel(link.neighbour) || placed[link.neighbour])
        return false;
    int neighbour = link.neighbour;
    link.connected = 1;
    // Both directions of the joint are marked, because `HasGlueFlap`, `ConnectionCount` and the
    // layout each read the link from their own panel's side.
    panels[neighbour][ReverseEdge(panel, neighbour)].connected = 1;
    placed[neighbour] = true;
    // Turns add up along the chain from the front. Panel 3 joined to the front has turn 0; panel 1
    // joined to panel 3 across its edge 1 then gets (0 + 3) % 4 = 3.
    turns[neighbour] = (turns[panel] + link.turn) % 4;
    return true;
}

bool QX_BasicBox::DetachPanel(int panel)
{
    // Only a leaf may go: a panel with two or more joints still carries others, which would be cut
    // off from the front. The front itself stays as the root.
    if (!ValidPanel(panel) || panel == 0 || !placed[panel] || ConnectionCount(panel) != 1)
        return false;
    for (int edge = 0; edge < kEdgesPerPanel; ++edge) {
        BoxEdgeLink& link = panels[panel][edge];
        if (!link.connected)
            continue;
        link.connected = 0;
        if (ValidPanel(link.neighbour))
            panels[link.neighbour][ReverseEdge(panel, link.neighbour)].connected = 0;
        break;
    }
    placed[panel] = false;
    return true;
}

void QX_BasicBox::PanelSize(int panel, double* across, double* up, double* missing) const
{
    double w = width, h = height, d = depth;
    switch (panel) {
    case 1:
    case 2:
        w = depth, h = height, d = width;
        break;
    case 3:
    case 4:
        w = width, h = depth, d = height;
        break;
    default:
        break;
    }
    // A quarter or three-quarter turn swaps the two extents; the third box dimension is
    // unaffected. A side of depth 50 and height 200 turned once lies 200 across and 50 up.
    bool odd = QuarterTurns(turns[panel]) % 2 == 1;
    *across = odd ? h : w;
    *up = odd ? w : h;
    *missing = d;
}

// (x, y) is the panel's top left corner, with y growing upward. `visited` needs kPanelCount
// entries, all false before the first call.
void QX_BasicBox::LayoutPanel(int panel, double x, double y, bool* visited)
{
    if (!ValidPanel(panel) || visited[panel])
        return;
    double w = 0, h = 0, d = 0;
    PanelSize(panel, &w, &h, &d);
    const double xr = x + w;
    const double yb = y - h;
    // Top left corners for a neighbour on each side. Above and to the left, the corner lies one
    // neighbour's extent away, and that extent is this panel's missing dimension `d`.
    const BoxLayoutPoint origins[kSideCount] = {{x, y + d}, {xr, y}, {x, yb}, {x - d, y}};
    if (panel == basePanel)
        baseCentre = BoxLayoutPoint{x + w * 0.5, y - h * 0.5};

    // Flap depth is a tenth of the shorter side: a 100 by 50 panel gets depth 5 and an inset of
    // about 2.89 at each end.
    const double l = (w > h ? h : w) / 10;
    const double m = l / kTan60;
    const int turn = QuarterTurns(turns[panel]);
    const BoxLayoutLine sideLines[kSideCount] = {
        {x, y, xr, y, 0}, {xr, y, xr, yb, 0}, {xr, yb, x, yb, 0}, {x, yb, x, y, 0}};
    const BoxLayoutPoint flapPoints[kSideCount][4] = {
        {{x, y}, {x + m, y + l}, {xr - m, y + l}, {xr, y}},
        {{xr, y}, {xr + l, y - m}, {xr + l, yb + m}, {xr, yb}},
        {{xr, yb}, {xr - m, yb - l}, {x + m, yb - l}, {x, yb}},
        {{x, yb}, {x - l, yb + m}, {x - l, y - m}, {x, y}},
    };
    for (int side = 0; side < kSideCount; ++side) {
        // Inverse of the (edge + turn) % 4 used for the origins below: with turn 1, the top side
        // shows edge 3, and edge 3 maps back to side 0.
        const int edge = (4 + side - turn) % 4;
        const BoxEdgeLink& link = panels[panel][edge];
        // A crease between two joined panels belongs to the one laid out first.
        if (link.connected && ValidPanel(link.neighbour) && visited[link.neighbour])
            continue;
        BoxLayoutLine line = sideLines[side];
        line.crease = link.connected ? 1 : 0;
        lines.push_back(line);
        if (HasGlueFlap(panel, edge)) {
            // Three segments join the four flap points; the fourth side of the outline is the
            // panel line just added.
            for (int i = 0; i < 3; ++i)
                flaps.push_back(BoxLayoutLine{flapPoints[side][i].x, flapPoints[side][i].y,
                                              flapPoints[side][i + 1].x, flapPoints[side][i + 1].y, 0});
            // The flap hinges on this side.
            lines.back().crease = 1;
        }
    }
    // Set before the recursion, so that a neighbour skips the shared crease and does not walk back
    // into this panel.
    visited[panel] = true;
    for (int edge = 0; edge < kEdgesPerPanel; ++edge) {
        const BoxEdgeLink& link = panels[panel][edge];
        if (link.connected && ValidPanel(link.neighbour) && !visited[link.neighbour]) {
            const BoxLayoutPoint& origin = origins[(edge + turn) % 4];
            LayoutPanel(link.neighbour, origin.x, origin.y, visited);
        }
    }
}

void QX_BasicBox::Layout()
{
    lines.clear();
    flaps.clear();
    bool visited[kPanelCount] = {};
    LayoutPanel(0, 0.0, 0.0, visited);
    // The panel lines decide the shift; glue flaps on the left or bottom
    // border keep negative coordinates.
    double minX = 0, minY = 0;
    // The front's top left corner is at (0, 0), so starting both minima at 0 is harmless. A side
    // of depth 50 joined to the front's left edge gives minX = -50, and everything moves right by
    // 50.
    for (const BoxLayoutLine& line : lines) {
        minX = std::min(minX, std::min(line.x1, line.x2));
        minY = std::min(minY, std::min(line.y1, line.y2));
    }
    for (std::vector<BoxLayoutLine>* list : {&lines, &flaps}) {
        for (BoxLayoutLine& line : *list) {
            line.x1 -= minX, line.x2 -= minX;
            line.y1 -= minY, line.y2 -= minY;
        }
    }
    // The centre was recorded in unshifted coordinates, so it has to move with the lines.
    baseCentre.x -= minX;
    baseCentre.y -= minY;
}

void QX_BasicBox::WriteLines(BoxWriter* writer) const
{
    constexpr int kCut = 1, kCrease = 2, kPointage = 2;
    for (const BoxLayoutLine& line : lines) {
        boxSetLineStyle(writer, line.crease ? kCrease : kCut, kPointage);
        boxAddLine(writer, static_cast<float>(line.x1), static_cast<float>(line.y1),
                   static_cast<float>(line.x2), static_cast<float>(line.y2));
    }
    // Flap outlines are all cuts, so one style serves the whole list; their hinges were already
    // written as creases among the panel lines.
    boxSetLineStyle(writer, kCut, kPointage);
    for (const BoxLayoutLine& line : flaps)
        boxAddLine(writer, static_cast<float>(line.x1), static_cast<float>(line.y1),
                   static_cast<float>(line.x2), static_cast<float>(line.y2));
}

bool QX_BasicBox::WriteBoxFile(const char* path)
{
    // A box with a panel still unplaced is refused before the writer is opened, so no output is
    // begun for it.
    for (int panel = 0; panel < kPanelCount; ++panel)
        if (!placed[panel])
            return false;
    if (!path)
        return false;
    // The writer's record is large; it lives on the heap, zeroed as its
    // callers give it.
    std::unique_ptr<BoxWriter> writer(new BoxWriter());
    boxOpen(writer.get(), BOX_DESIGN_KEY, path, 0, 0);
    Layout();
    boxBeginLayer(writer.get(), "", 0);
    WriteLines(writer.get());
    // The result is taken before `boxDestroy` ends the writer's use; the memory of the record
    // itself is released by the unique_ptr on return.
    bool written = boxFinish(writer.get()) != 0;
    boxDestroy(writer.get());
    return written;
}
