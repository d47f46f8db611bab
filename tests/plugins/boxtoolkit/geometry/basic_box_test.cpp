// The basic box model: the nets the user can build (attach and detach
// rules), the flat layout of every net of the cube at three sizes checked
// against panels placed edge to edge by the test itself and against
// Boost.Geometry for overlaps, the glue-flap rule, and the written box
// design file read back by the design reader and folded by the fold engine.
#include "plugins/boxtoolkit/geometry/QX_BasicBox.h"

#include <boost/geometry.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <vector>

#include "designlib/boxfile/boxkey.h"
#include "designlib/boxfile/dsgnread.h"
#include "designlib/fold/foldiface.h"
#include "designlib/toolkit/foldext.h"
#include "support/temp_dir.h"

namespace {

namespace bg = boost::geometry;
using BasicBoxPoint = bg::model::d2::point_xy<double>;
using BasicBoxPolygon = bg::model::polygon<BasicBoxPoint>;

// The net of the worked example: lid on top of the front, base below it,
// sides left and right, back below the base.
void BasicBoxExampleNet(QX_BasicBox* box)
{
    ASSERT_TRUE(box->AttachPanel(0, 0));  // panel 3
    ASSERT_TRUE(box->AttachPanel(0, 2));  // panel 4
    ASSERT_TRUE(box->AttachPanel(0, 1));  // panel 1
    ASSERT_TRUE(box->AttachPanel(0, 3));  // panel 2
    ASSERT_TRUE(box->AttachPanel(4, 2));  // panel 5
}

int BasicBoxCountCreases(const std::vector<BoxLayoutLine>& lines)
{
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [](const BoxLayoutLine& l) { return l.crease; }));
}

double BasicBoxLineLength(const BoxLayoutLine& l)
{
    return std::hypot(l.x2 - l.x1, l.y2 - l.y1);
}

TEST(BasicBoxModel, WorkedExampleLayout)
{
    QX_BasicBox box(100, 50, 30);
    BasicBoxExampleNet(&box);
    for (int panel = 0; panel < 6; ++panel)
        EXPECT_EQ(0, box.turns[panel]) << panel;
    box.Layout();

    EXPECT_EQ(19u, box.lines.size());
    EXPECT_EQ(12, BasicBoxCountCreases(box.lines));
    ASSERT_EQ(21u, box.flaps.size());
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const BoxLayoutLine& l : box.lines) {
        minX = std::min({minX, l.x1, l.x2});
        maxX = std::max({maxX, l.x1, l.x2});
        minY = std::min({minY, l.y1, l.y2});
        maxY = std::max({maxY, l.y1, l.y2});
    }
    EXPECT_DOUBLE_EQ(0, minX);
    EXPECT_DOUBLE_EQ(160, maxX);
    EXPECT_DOUBLE_EQ(0, minY);
    EXPECT_DOUBLE_EQ(160, maxY);
    EXPECT_DOUBLE_EQ(80, box.baseCentre.x);
    EXPECT_DOUBLE_EQ(65, box.baseCentre.y);

    // Seven flaps, each three lines from one end of its hinge to the other,
    // all 3 deep with ends inset by 3 / tan 60 degrees.
    double flapMinX = 1e9;
    for (size_t f = 0; f < 7; ++f) {
        SCOPED_TRACE(f);
        const BoxLayoutLine& a = box.flaps[3 * f];
        const BoxLayoutLine& b = box.flaps[3 * f + 1];
        const BoxLayoutLine& c = box.flaps[3 * f + 2];
        EXPECT_EQ(a.x2, b.x1);
        EXPECT_EQ(a.y2, b.y1);
        EXPECT_EQ(b.x2, c.x1);
        EXPECT_EQ(b.y2, c.y1);
        // The hinge runs from a's start to c's end; b is parallel to it.
        double hx = c.x2 - a.x1, hy = c.y2 - a.y1;
        double hinge = std::hypot(hx, hy);
        double depthOfFlap = std::fabs((b.x1 - a.x1) * hy - (b.y1 - a.y1) * hx) / hinge;
        EXPECT_NEAR(3, depthOfFlap, 1e-9);
        double inset = ((b.x1 - a.x1) * hx + (b.y1 - a.y1) * hy) / hinge;
        EXPECT_NEAR(1.732, inset, 1e-3);
        EXPECT_NEAR(hinge - 2 * inset, BasicBoxLineLength(b), 1e-9);
        flapMinX = std::min({flapMinX, a.x1, b.x1, c.x1, c.x2});
    }
    EXPECT_DOUBLE_EQ(-3, flapMinX);
    for (const BoxLayoutLine& l : box.flaps)
        EXPECT_FALSE(l.crease);
}

TEST(BasicBoxModel, AttachAndDetachRefusals)
{
    QX_BasicBox box(100, 50, 30);
    EXPECT_TRUE(box.lines.empty());
    EXPECT_TRUE(box.flaps.empty());
    EXPECT_EQ(4, box.basePanel);
    for (int panel = 0; panel < 6; ++panel)
        EXPECT_EQ(panel == 0, box.placed[panel]) << panel;

    struct Case {
        const char* name;
        char op;  // 'a' attach (panel, edge), 'd' detach (panel)
        int panel, edge;
        bool done;
    };
    const Case cases[] = {
        {"panel below 0", 'a', -1, 0, false},
        {"panel 6", 'a', 6, 0, false},
        {"edge below 0", 'a', 0, -1, false},
        {"edge 4", 'a', 0, 4, false},
        {"unplaced panel", 'a', 3, 0, false},
        {"panel 3 on the front's top", 'a', 0, 0, true},
        {"edge already joined", 'a', 0, 0, false},
        {"joined edge from the other side", 'a', 3, 2, false},
        {"panel 2 onto the lid", 'a', 3, 3, true},
        {"panel 2 again, from the front", 'a', 0, 3, false},
        {"detach panel 0", 'd', 0, 0, false},
        {"detach an unplaced panel", 'd', 5, 0, false},
        {"detach out of range", 'd', 7, 0, false},
        {"panel 5 on the lid", 'a', 3, 0, true},
        {"detach the lid holding two panels", 'd', 3, 0, false},
        {"detach a leaf", 'd', 5, 0, true},
        {"detach it again", 'd', 5, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QX_BasicBox before = box;
        bool done = c.op == 'a' ? box.AttachPanel(c.panel, c.edge) : box.DetachPanel(c.panel);
        EXPECT_EQ(c.done, done);
        if (!done) {
            for (int p = 0; p < 6; ++p) {
                EXPECT_EQ(before.placed[p], box.placed[p]);
                EXPECT_EQ(before.turns[p], box.turns[p]);
                for (int e = 0; e < 4; ++e)
                    EXPECT_EQ(before.panels[p][e].connected, box.panels[p][e].connected);
            }
        }
    }
    // Panel 2 hangs on edge 3 of the lid with turn 1; edge 1 of panel 2
    // leads back to the front, edge 0 to the lid.
    EXPECT_EQ(1, box.turns[2]);
    EXPECT_TRUE(box.panels[3][3].connected);
    EXPECT_TRUE(box.panels[2][0].connected);
    EXPECT_FALSE(box.panels[2][1].connected);

    // Detached and attached again through another edge, a panel takes that
    // edge's turn; its old turn stays until then.
    ASSERT_TRUE(box.DetachPanel(2));
    EXPECT_EQ(1, box.turns[2]);
    EXPECT_FALSE(box.panels[3][3].connected);
    EXPECT_FALSE(box.panels[2][0].connected);
    ASSERT_TRUE(box.AttachPanel(0, 3));
    EXPECT_EQ(0, box.turns[2]);
    ASSERT_TRUE(box.AttachPanel(3, 0));  // panel 5 behind the lid
    ASSERT_TRUE(box.DetachPanel(2));
    ASSERT_TRUE(box.AttachPanel(5, 3));  // panel 2 on the back's edge 3: turn 2
    EXPECT_EQ(2, box.turns[2]);
}

TEST(BasicBoxModel, GlueFlapRule)
{
    struct Case {
        const char* name;
        double width, height, depth;
        int panel, edge;
        bool flap;
    };
    const Case cases[] = {
        // Front 5000, sides 1500, lid and base 3000.
        {"front above the smaller lid", 100, 50, 30, 0, 0, false},
        {"lid below the larger front", 100, 50, 30, 3, 2, true},
        {"side beside the front", 100, 50, 30, 1, 3, true},
        {"cube: the lower-numbered panel", 50, 50, 50, 0, 0, true},
        {"cube: the higher-numbered panel", 50, 50, 50, 3, 2, false},
        // 10 x 10.25 = 102.5 and 10.29 x 10 = 102.9: equal whole areas.
        {"fractions only: lower number", 10, 10.25, 10.29, 0, 0, true},
        {"fractions only: higher number", 10, 10.25, 10.29, 3, 2, false},
        // 10 x 10.35 = 103.5 against 102.9: the lid is smaller.
        {"whole areas differ", 10, 10.35, 10.29, 3, 2, true},
        {"bad panel", 100, 50, 30, 6, 0, false},
        {"bad edge", 100, 50, 30, 0, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QX_BasicBox box(c.width, c.height, c.depth);
        EXPECT_EQ(c.flap, box.HasGlueFlap(c.panel, c.edge));
    }
    QX_BasicBox box(100, 50, 30);
    ASSERT_TRUE(box.AttachPanel(0, 0));
    EXPECT_FALSE(box.HasGlueFlap(3, 2)) << "a joined edge carries no flap";
    EXPECT_EQ(5000, box.PanelArea(0));
    EXPECT_EQ(1500, box.PanelArea(2));
    EXPECT_EQ(3000, box.PanelArea(4));
    EXPECT_EQ(0, box.PanelArea(6));
}

// ---- Every net of the cube --------------------------------------------------

struct BasicBoxRect {
    double left, bottom, right, top;
};

// The box faces' sizes unturned, across and up, written from the box itself:
// front and back width x height, sides depth x height, lid and base width x
// depth.
void BasicBoxFaceSize(const QX_BasicBox& box, int panel, double* across, double* up)
{
    const double sizes[6][2] = {{box.width, box.height}, {box.depth, box.height}, {box.depth, box.height},
                                {box.width, box.depth},  {box.width, box.depth},  {box.width, box.height}};
    bool odd = box.turns[panel] % 2 == 1;
    *across = sizes[panel][odd ? 1 : 0];
    *up = sizes[panel][odd ? 0 : 1];
}

// A segment as a sortable key (end points ordered, rounded to 1e-6 mm).
using BasicBoxSegmentKey = std::tuple<long long, long long, long long, long long>;
BasicBoxSegmentKey BasicBoxKey(double x1, double y1, double x2, double y2)
{
    auto r = [](double v) { return std::llround(v * 1e6); };
    auto a = std::make_pair(r(x1), r(y1));
    auto b = std::make_pair(r(x2), r(y2));
    if (b < a)
        std::swap(a, b);
    return {a.first, a.second, b.first, b.second};
}

// The four sides of a rectangle by layout side: top, right, bottom, left.
BasicBoxSegmentKey BasicBoxSide(const BasicBoxRect& r, int side)
{
    switch (side) {
    case 0:
        return BasicBoxKey(r.left, r.top, r.right, r.top);
    case 1:
        return BasicBoxKey(r.right, r.top, r.right, r.bottom);
    case 2:
        return BasicBoxKey(r.left, r.bottom, r.right, r.bottom);
    default:
        return BasicBoxKey(r.left, r.bottom, r.left, r.top);
    }
}

// The twelve box edges as (panel, edge) with panel below its neighbour.
std::vector<std::pair<int, int>> BasicBoxEdges(const QX_BasicBox& box)
{
    std::vector<std::pair<int, int>> edges;
    for (int p = 0; p < 6; ++p)
        for (int e = 0; e < 4; ++e)
            if (p < box.panels[p][e].neighbour)
                edges.push_back({p, e});
    return edges;
}

int BasicBoxBackEdge(const QX_BasicBox& box, int panel, int neighbour)
{
    for (int e = 0; e < 4; ++e)
        if (box.panels[neighbour][e].neighbour == panel)
            return e;
    return -1;
}

// Builds the net of the chosen box edges through AttachPanel, breadth first
// from panel 0; false when the edges are no spanning tree.
bool BasicBoxBuildNet(QX_BasicBox* box, const std::vector<std::pair<int, int>>& chosen)
{
    std::vector<bool> used(chosen.size(), false);
    bool grew = true;
    while (grew) {
        grew = false;
        for (size_t i = 0; i < chosen.size(); ++i) {
            if (used[i])
                continue;
            int p = chosen[i].first, e = chosen[i].second;
            int n = box->panels[p][e].neighbour;
            if (box->placed[p] && !box->placed[n]) {
                if (!box->AttachPanel(p, e))
                    return false;
            } else if (box->placed[n] && !box->placed[p]) {
                if (!box->AttachPanel(n, BasicBoxBackEdge(*box, p, n)))
                    return false;
            } else {
                continue;
            }
            used[i] = grew = true;
        }
    }
    return std::all_of(used.begin(), used.end(), [](bool u) { return u; });
}

// Checks one laid-out net against panels the test places edge to edge.
void BasicBoxCheckNet(QX_BasicBox& box)
{
    box.Layout();
    ASSERT_EQ(19u, box.lines.size());
    EXPECT_EQ(12, BasicBoxCountCreases(box.lines));
    ASSERT_EQ(21u, box.flaps.size());

    // Place panel 0, then every joined neighbour flush against the side the
    // joining edge lies on.
    BasicBoxRect rects[6];
    bool done[6] = {true, false, false, false, false, false};
    double w0, h0;
    BasicBoxFaceSize(box, 0, &w0, &h0);
    rects[0] = {0, -h0, w0, 0};
    for (int round = 0; round < 6; ++round) {
        for (int p = 0; p < 6; ++p) {
            if (!done[p])
                continue;
            for (int e = 0; e < 4; ++e) {
                const BoxEdgeLink& link = box.panels[p][e];
                int n = link.neighbour;
                if (!link.connected || done[n])
                    continue;
                int side = (e + box.turns[p]) % 4;
                const BasicBoxRect& r = rects[p];
                double wn, hn;
                BasicBoxFaceSize(box, n, &wn, &hn);
                // The shared edge has one length on both panels, and the
                // neighbour's edge back lies on the facing side.
                if (side % 2 == 0)
                    EXPECT_DOUBLE_EQ(r.right - r.left, wn) << p << "-" << n;
                else
                    EXPECT_DOUBLE_EQ(r.top - r.bottom, hn) << p << "-" << n;
                EXPECT_EQ((side + 2) % 4, (BasicBoxBackEdge(box, p, n) + box.turns[n]) % 4) << p << "-" << n;
                switch (side) {
                case 0:
                    rects[n] = {r.left, r.top, r.left + wn, r.top + hn};
                    break;
                case 1:
                    rects[n] = {r.right, r.top - hn, r.right + wn, r.top};
                    break;
                case 2:
                    rects[n] = {r.left, r.bottom - hn, r.left + wn, r.bottom};
                    break;
                default:
                    rects[n] = {r.left - wn, r.top - hn, r.left, r.top};
                    break;
                }
                done[n] = true;
            }
        }
    }
    double minX = 0, minY = 0;
    for (const BasicBoxRect& r : rects) {
        minX = std::min(minX, r.left);
        minY = std::min(minY, r.bottom);
    }
    for (BasicBoxRect& r : rects) {
        r.left -= minX, r.right -= minX;
        r.bottom -= minY, r.top -= minY;
    }

    // The layout's panel lines are exactly the rectangles' sides, a joined
    // side once.
    std::multiset<BasicBoxSegmentKey> expected, actual;
    std::map<BasicBoxSegmentKey, bool> creaseOf;
    for (const BoxLayoutLine& l : box.lines) {
        BasicBoxSegmentKey k = BasicBoxKey(l.x1, l.y1, l.x2, l.y2);
        actual.insert(k);
        creaseOf[k] = l.crease != 0;
    }
    for (int p = 0; p < 6; ++p)
        for (int e = 0; e < 4; ++e) {
            int n = box.panels[p][e].neighbour;
            if (box.panels[p][e].connected && n < p)
                continue;
            expected.insert(BasicBoxSide(rects[p], (e + box.turns[p]) % 4));
        }
    EXPECT_EQ(expected, actual);

    // Each joined edge is a crease; each free edge is drawn on both of its
    // panels with one length, and exactly one of the two is a flap's crease.
    std::set<BasicBoxSegmentKey> flapHinges;
    for (size_t f = 0; f + 2 < box.flaps.size(); f += 3)
        flapHinges.insert(
            BasicBoxKey(box.flaps[f].x1, box.flaps[f].y1, box.flaps[f + 2].x2, box.flaps[f + 2].y2));
    EXPECT_EQ(7u, flapHinges.size());
    for (auto [p, e] : BasicBoxEdges(box)) {
        int n = box.panels[p][e].neighbour;
        BasicBoxSegmentKey mine = BasicBoxSide(rects[p], (e + box.turns[p]) % 4);
        BasicBoxSegmentKey theirs = BasicBoxSide(rects[n], (BasicBoxBackEdge(box, p, n) + box.turns[n]) % 4);
        if (box.panels[p][e].connected) {
            EXPECT_EQ(mine, theirs) << p << "-" << n;
            EXPECT_TRUE(creaseOf[mine]) << p << "-" << n;
            continue;
        }
        auto length = [](const BasicBoxSegmentKey& k) {
            return std::hypot(double(std::get<2>(k) - std::get<0>(k)),
                              double(std::get<3>(k) - std::get<1>(k)));
        };
        EXPECT_NEAR(length(mine), length(theirs), 1) << p << "-" << n;  // in 1e-6 mm
        EXPECT_NE(creaseOf[mine], creaseOf[theirs]) << p << "-" << n;
        EXPECT_EQ(creaseOf[mine], flapHinges.count(mine) == 1) << p << "-" << n;
        EXPECT_EQ(creaseOf[theirs], flapHinges.count(theirs) == 1) << p << "-" << n;
    }

    // No two panels overlap.
    BasicBoxPolygon polygons[6];
    for (int p = 0; p < 6; ++p) {
        const BasicBoxRect& r = rects[p];
        bg::append(polygons[p].outer(), BasicBoxPoint(r.left, r.bottom));
        bg::append(polygons[p].outer(), BasicBoxPoint(r.left, r.top));
        bg::append(polygons[p].outer(), BasicBoxPoint(r.right, r.top));
        bg::append(polygons[p].outer(), BasicBoxPoint(r.right, r.bottom));
        bg::append(polygons[p].outer(), BasicBoxPoint(r.left, r.bottom));
        bg::correct(polygons[p]);
    }
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b) {
            std::vector<BasicBoxPolygon> common;
            bg::intersection(polygons[a], polygons[b], common);
            double area = 0;
            for (const BasicBoxPolygon& piece : common)
                area += bg::area(piece);
            EXPECT_NEAR(0, area, 1e-9) << a << " and " << b;
        }

    // The base centre is the centre of the base panel's rectangle.
    const BasicBoxRect& base = rects[box.basePanel];
    EXPECT_NEAR((base.left + base.right) / 2, box.baseCentre.x, 1e-9);
    EXPECT_NEAR((base.bottom + base.top) / 2, box.baseCentre.y, 1e-9);
}

TEST(BasicBoxModel, EveryNetOfTheCubeAtThreeSizes)
{
    const double sizes[][3] = {{100, 50, 30}, {100, 100, 100}, {30, 70, 110}};
    for (const auto& size : sizes) {
        QX_BasicBox probe(size[0], size[1], size[2]);
        std::vector<std::pair<int, int>> edges = BasicBoxEdges(probe);
        ASSERT_EQ(12u, edges.size());
        int nets = 0;
        // Every choice of 5 of the 12 edges that joins all six panels.
        for (unsigned mask = 0; mask < (1u << 12); ++mask) {
            if (__builtin_popcount(mask) != 5)
                continue;
            std::vector<std::pair<int, int>> chosen;
            for (int i = 0; i < 12; ++i)
                if (mask & (1u << i))
                    chosen.push_back(edges[i]);
            QX_BasicBox box(size[0], size[1], size[2]);
            if (!BasicBoxBuildNet(&box, chosen))
                continue;
            ++nets;
            SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]) + " x " +
                         std::to_string(size[2]) + ", edges " + std::to_string(mask));
            BasicBoxCheckNet(box);
            if (::testing::Test::HasFailure())
                return;
        }
        // The cube's faces have 384 spanning trees.
        EXPECT_EQ(384, nets);
    }
}

// ---- The written file -------------------------------------------------------

struct BasicBoxReadLine {
    int lineType, pointage;
    float x1, y1, x2, y2;
};

std::vector<BasicBoxReadLine> BasicBoxReadLines(const std::string& path, int* others)
{
    std::vector<BasicBoxReadLine> out;
    *others = 0;
    DesignReader reader;
    dsgnInitReader(&reader);
    EXPECT_EQ(DSGN_FORMAT_BOX, dsgnOpenFile(&reader, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_FOLD));
    while (dsgnNextElement(&reader)) {
        const DesignElement& e = reader.element;
        if (e.kind == ELEM_GROUP_END && reader.level == 0)
            break;
        if (e.kind == ELEM_LINE && e.line.seg.radius < 0) {
            const Segment& s = e.line.seg;
            out.push_back({e.lineType, e.line.penWeight, s.start.x, s.start.y, s.end.x, s.end.y});
        } else if (e.kind != ELEM_GROUP && e.kind != ELEM_GROUP_END) {
            ++*others;
        }
    }
    dsgnClose(&reader);
    return out;
}

TEST(BasicBoxFile, WrittenOnlyForACompleteNet)
{
    testsupport::TempDir dir;
    std::string path = dir.file("box.box");
    QX_BasicBox box(100, 50, 30);
    EXPECT_FALSE(box.WriteBoxFile(path.c_str()));
    ASSERT_TRUE(box.AttachPanel(0, 0));
    ASSERT_TRUE(box.AttachPanel(0, 2));
    ASSERT_TRUE(box.AttachPanel(0, 1));
    ASSERT_TRUE(box.AttachPanel(0, 3));
    EXPECT_FALSE(box.WriteBoxFile(path.c_str()));
    struct stat st;
    EXPECT_NE(0, stat(path.c_str(), &st)) << "nothing written for five panels";
    EXPECT_TRUE(box.lines.empty()) << "no layout either";

    ASSERT_TRUE(box.AttachPanel(4, 2));
    EXPECT_FALSE(box.WriteBoxFile(nullptr));
    EXPECT_FALSE(box.WriteBoxFile(dir.file("no such folder/box.box").c_str()));
    EXPECT_TRUE(box.WriteBoxFile(path.c_str()));
    EXPECT_EQ(0, stat(path.c_str(), &st));
}

TEST(BasicBoxFile, ReadBackAndFolded)
{
    testsupport::TempDir dir;
    std::string path = dir.file("basic.box");
    QX_BasicBox box(100, 50, 30);
    BasicBoxExampleNet(&box);
    ASSERT_TRUE(box.WriteBoxFile(path.c_str()));

    int others = 0;
    std::vector<BasicBoxReadLine> read = BasicBoxReadLines(path, &others);
    EXPECT_EQ(0, others);
    ASSERT_EQ(40u, read.size());
    std::multiset<std::tuple<int, BasicBoxSegmentKey>> expected, actual;
    for (const BoxLayoutLine& l : box.lines)
        expected.insert({l.crease ? 2 : 1, BasicBoxKey(float(l.x1), float(l.y1), float(l.x2), float(l.y2))});
    for (const BoxLayoutLine& l : box.flaps)
        expected.insert({1, BasicBoxKey(float(l.x1), float(l.y1), float(l.x2), float(l.y2))});
    int creases = 0;
    for (const BasicBoxReadLine& l : read) {
        EXPECT_TRUE(l.lineType == 1 || l.lineType == 2) << l.lineType;
        EXPECT_EQ(2, l.pointage);
        creases += l.lineType == 2;
        actual.insert({l.lineType, BasicBoxKey(l.x1, l.y1, l.x2, l.y2)});
    }
    EXPECT_EQ(12, creases);
    EXPECT_EQ(expected, actual);

    FoldSession s;
    foldInit(&s);
    ASSERT_EQ(1, foldOpen(&s, BOX_DESIGN_KEY, path.c_str()));
    EXPECT_EQ(0, foldCompute(&s));
    // Six panels and seven glue flaps.
    EXPECT_EQ(13, foldPanelCount(&s));
    int base = foldPanelAtPoint(&s, float(box.baseCentre.x), float(box.baseCentre.y));
    ASSERT_GT(base, 0);
    // The panel found there is the base: 100 x 30 around the base centre
    // (the flat geometry comes back in the design's own coordinates).
    PanelGeometry g{};
    ASSERT_GT(foldGetPanelGeometry(&s, base, 0, &g), 0);
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (int i = 0; i < g.pointCount; ++i) {
        left = std::min(left, g.points[3 * i]);
        right = std::max(right, g.points[3 * i]);
        bottom = std::min(bottom, g.points[3 * i + 1]);
        top = std::max(top, g.points[3 * i + 1]);
    }
    foldFreePanelGeometry(&s, &g);
    EXPECT_NEAR(30, left, 1e-3);
    EXPECT_NEAR(130, right, 1e-3);
    EXPECT_NEAR(50, bottom, 1e-3);
    EXPECT_NEAR(80, top, 1e-3);
    EXPECT_EQ(1, foldFromPanel(&s, base));
    foldCleanup(&s);
}

}  // namespace
