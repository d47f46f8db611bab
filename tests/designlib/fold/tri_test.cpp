// Panel outline and triangulation: fixtures (small polygons, L, combs,
// hinge runs, windows joined by bridge pairs side by side and one behind
// another, polygons far below a millimetre, fewer than three points, long
// and serrated outlines), and seeded panels with windows, combs, tiny stars
// and outlines whose points repeat, checked against Boost.Geometry and for
// the triangulation's own contract: n - 2 triangles over the positions,
// every position a corner, each outline side an edge of exactly one
// triangle and every other edge shared by two (the border the carton finds
// is the outline), no triangle without area, the same triangles every time.
#include "designlib/fold/tri.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <geos_c.h>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "designlib/doc/chain.h"
#include "designlib/fold/folddoc.h"
#include "designlib/fold/foldrec.h"
#include "designlib/fold/structbuild.h"
#include "designlib/fold/structlayer.h"
#include "designlib/planar/msplit.h"
#include "designlib/planar/nest.h"
#include "designlib/doc/elemcurve.h"
#include "support/layer_fixture.h"
#include "support/panel_shapes.h"
#include "support/piece_builder.h"
#include "support/region_fixture.h"

namespace {

using regionfix::polygon;
using regionfix::rectangle;

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BCcwPolygon = bg::model::polygon<BPoint, false>;
using BMulti = bg::model::multi_polygon<BCcwPolygon>;

Point2 triStartOf(const DesignElement *e)
{
    Point2 p;
    elemStart(e, &p);
    return p;
}

std::vector<Point2> starts(const DesignElement *chain)
{
    std::vector<Point2> pts;
    for (const DesignElement *e = chain; e != nullptr; e = e->next)
        pts.push_back(triStartOf(e));
    return pts;
}

struct Triangles {
    std::vector<std::array<int32_t, 3>> list;
};

Triangles triangulate(const std::vector<Point2> &pts)
{
    int count = -1;
    int32_t *t = fstructTriangulate(pts.data(), (int)pts.size(), 0, &count);
    Triangles out;
    for (int i = 0; i < count; i++)
        out.list.push_back({t[3 * i], t[3 * i + 1], t[3 * i + 2]});
    std::free(t);
    return out;
}

double signedArea(const Point2 &a, const Point2 &b, const Point2 &c)
{
    return 0.5 * (((double)b.x - a.x) * ((double)c.y - a.y) - ((double)b.y - a.y) * ((double)c.x - a.x));
}

// A panel: its outline and windows as drawn (counter-clockwise rings), and
// the outline chain that contour nesting and the outline preparation make
// of them.
struct Panel {
    std::vector<Point2> outline;
    std::vector<std::vector<Point2>> windows;
    DesignElement *chain = nullptr;
    int added = 0;  // vertices the outline preparation added
};

Panel makePanel(std::vector<Point2> outline, std::vector<std::vector<Point2>> windows, bool prepare = true)
{
    Panel panel{outline, windows, nullptr, 0};
    Contour *head = nullptr;
    Contour **slot = &head;
    std::vector<std::vector<Point2>> rings = {outline};
    rings.insert(rings.end(), windows.begin(), windows.end());
    for (const std::vector<Point2> &ring : rings) {
        Contour *c;
        contourNew(&c);
        c->elements = polygon(ring);
        c->number = 1000;
        *slot = c;
        slot = &c->next;
    }
    int16_t counter = 0;
    loopNestAndBridge(&head, &counter);
    EXPECT_NE(head, nullptr);
    if (head != nullptr) {
        EXPECT_EQ(head->next, nullptr) << "one bridged outline";
        panel.chain = head->elements;
        head->elements = nullptr;
    }
    contourFreeList(&head);
    int before = elemCount(panel.chain);
    if (prepare)
        fstructPanelOutline(panel.chain);
    panel.added = elemCount(panel.chain) - before;
    return panel;
}

BCcwPolygon triToBoost(const Panel &panel)
{
    BCcwPolygon poly;
    for (const Point2 &p : panel.outline)
        bg::append(poly.outer(), BPoint(p.x, p.y));
    for (const std::vector<Point2> &w : panel.windows) {
        poly.inners().emplace_back();
        for (const Point2 &p : w)
            bg::append(poly.inners().back(), BPoint(p.x, p.y));
    }
    bg::correct(poly);
    return poly;
}

// The contract that holds for any outline, simple or not: n - 2
// triangles of three different positions, every position a corner of one,
// and the same triangles from a second call.
void expectWellFormed(const std::vector<Point2> &pts, const Triangles &t)
{
    ASSERT_EQ(t.list.size(), pts.size() - 2);
    std::vector<char> used(pts.size(), 0);
    for (const auto &tri : t.list) {
        for (int32_t i : tri) {
            ASSERT_TRUE(i >= 0 && i < (int32_t)pts.size()) << i;
            used[(size_t)i] = 1;
        }
        EXPECT_TRUE(tri[0] != tri[1] && tri[1] != tri[2] && tri[0] != tri[2])
            << tri[0] << " " << tri[1] << " " << tri[2];
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), 1), (long)pts.size()) << "every position a corner";
    EXPECT_EQ(triangulate(pts).list, t.list) << "the same triangles again";
}

// The triangles make a disc whose border is the outline: each outline side
// (position i to i + 1, in the outline's direction) is an edge of exactly
// one triangle, and every other edge is met once each way.
void expectOutlineIsBorder(const std::vector<Point2> &pts, const Triangles &t)
{
    const int n = (int)pts.size();
    std::map<std::pair<int32_t, int32_t>, int> directed;
    for (const auto &tri : t.list)
        for (int k = 0; k < 3; k++)
            directed[{tri[k], tri[(k + 1) % 3]}]++;
    int sides = 0;
    for (const auto &entry : directed) {
        int32_t a = entry.first.first, b = entry.first.second;
        EXPECT_EQ(entry.second, 1) << "edge " << a << "-" << b << " twice the same way";
        if (b == (a + 1) % n) {
            sides++;
            continue;
        }
        EXPECT_EQ(directed.count({b, a}), 1u) << "edge " << a << "-" << b << " on the border";
    }
    EXPECT_EQ(sides, n) << "every outline side on the border";
}

// The whole contract for a panel: well formed, the outline as border,
// every triangle counter-clockwise with area (strictly: the float points'
// orientation is exact in double) and inside the panel as Boost.Geometry
// sees it, their areas adding up to the panel's.
void expectTriangulates(const Panel &panel, const std::vector<Point2> &pts, const Triangles &t,
                        const std::string &what, size_t boostChecks = SIZE_MAX)
{
    SCOPED_TRACE(what);
    expectWellFormed(pts, t);
    expectOutlineIsBorder(pts, t);
    if (t.list.size() != pts.size() - 2)
        return;
    BCcwPolygon poly = triToBoost(panel);
    double total = 0, panelArea = bg::area(poly);
    // With the outline as border and every triangle counter-clockwise, the
    // triangles cannot overlap or leave the panel; Boost.Geometry checks that
    // again on every triangle, or on about boostChecks of them evenly spread
    // (each check costs a pass over the panel's outline).
    const size_t stride = std::max<size_t>(1, t.list.size() / std::max<size_t>(1, boostChecks));
    for (size_t k = 0; k < t.list.size(); k++) {
        const auto &tri = t.list[k];
        const Point2 &a = pts[tri[0]], &b = pts[tri[1]], &c = pts[tri[2]];
        double area = signedArea(a, b, c);
        EXPECT_GT(area, 0) << "triangle " << tri[0] << " " << tri[1] << " " << tri[2];
        total += area;
        if (area <= 0 || k % stride != 0)
            continue;
        BCcwPolygon tp;
        for (const Point2 *p : {&a, &b, &c})
            bg::append(tp.outer(), BPoint(p->x, p->y));
        bg::correct(tp);
        BMulti inside;
        bg::intersection(tp, poly, inside);
        EXPECT_NEAR(bg::area(inside), area, 1e-6 * panelArea)
            << "triangle " << tri[0] << " " << tri[1] << " " << tri[2] << " leaves the panel";
    }
    // The margins: the outline preparation's vertex lies on its element to
    // float precision, not on the line drawn.
    EXPECT_LE(std::fabs(panelArea - total) / panelArea, 1e-7) << panelArea << " vs " << total;
}

// A polygon without windows, checked as a panel.
void expectPolygonTriangulates(const std::vector<Point2> &pts, const std::string &what,
                               size_t boostChecks = SIZE_MAX)
{
    Panel panel{pts, {}, nullptr, 0};
    expectTriangulates(panel, pts, triangulate(pts), what, boostChecks);
}

std::vector<Point2> square(float x0, float y0, float x1, float y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

using panelshapes::serratedWall;

TEST(PanelTriangulate, SmallPolygons)
{
    struct Case {
        const char *name;
        std::vector<Point2> pts;
    } cases[] = {
        {"triangle", {{0, 0}, {4, 0}, {1, 3}}},
        {"convex quadrilateral", {{0, 0}, {10, -6}, {12, 4}, {-1, 9}}},
        {"square with a side cut in four", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 4}, {0, 4}}},
        // Every point of a side in line: the hinge points are fanned from the
        // corners across, never joined along their line.
        {"rectangle with hinge points on two sides",
         {{0, 0}, {2.5f, 0}, {5, 0}, {7.5f, 0}, {10, 0}, {10, 5}, {7.5f, 5}, {5, 5}, {2.5f, 5}, {0, 5}}},
        {"triangle with points on every side", {{0, 0}, {2, 0}, {4, 0}, {3, 1.5f}, {2, 3}, {1, 1.5f}}},
        {"arrow", {{0, 0}, {6, 3}, {0, 6}, {2, 3}}},
        {"horizontal zig-zag", {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {4, 3}, {0, 3}}},
        {"vertical edges in line", {{0, 0}, {3, 0}, {3, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {0, 3}}},
        {"wall with hinge pieces", serratedWall(7, 9)},
        // Points that nearly repeat across a slit narrower than the point
        // tolerance: still a simple polygon.
        {"slit 0.004 wide",
         {{0, 0}, {10, 0}, {10, 10}, {5.002f, 10}, {5.002f, 2}, {4.998f, 2}, {4.998f, 10}, {0, 10}}},
    };
    for (const Case &c : cases)
        expectPolygonTriangulates(c.pts, c.name);
}

// Two notches whose tips meet: the outline touches itself at a point and
// is two polygons joined there, each holding that point twice, so each has
// one triangle that cannot have area; the rest of the contract holds.
TEST(PanelTriangulate, OutlineTouchingItselfAtAPoint)
{
    std::vector<Point2> pts = {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 5},
                               {4, 10}, {0, 10}, {0, 6}, {5, 5}, {0, 4}};
    Triangles t = triangulate(pts);
    expectWellFormed(pts, t);
    expectOutlineIsBorder(pts, t);
    double total = 0;
    int flat = 0;
    for (const auto &tri : t.list) {
        double area = signedArea(pts[tri[0]], pts[tri[1]], pts[tri[2]]);
        EXPECT_GE(area, 0);
        flat += area > 0 ? 0 : 1;
        total += area;
    }
    EXPECT_EQ(flat, 2);
    EXPECT_NEAR(total, 100 - 2.5 - 5, 1e-9);
}

// GEOS, for regions whose windows touch each other or the outline at
// points: its overlay takes holes that touch, where Boost.Geometry's gives
// intersections larger than the triangle.
class GeosReference {
public:
    GeosReference() : h_(GEOS_init_r()) {}
    ~GeosReference()
    {
        for (GEOSGeometry *g : owned_)
            GEOSGeom_destroy_r(h_, g);
        GEOS_finish_r(h_);
    }
    GeosReference(const GeosReference &) = delete;
    GeosReference &operator=(const GeosReference &) = delete;

    GEOSGeometry *polygon(const std::vector<Point2> &outline, const std::vector<std::vector<Point2>> &windows)
    {
        std::vector<GEOSGeometry *> holes;
        for (const std::vector<Point2> &w : windows)
            holes.push_back(ring(w));
        return keep(GEOSGeom_createPolygon_r(h_, ring(outline), holes.data(), (unsigned)holes.size()));
    }
    GEOSGeometry *triangle(const Point2 &a, const Point2 &b, const Point2 &c)
    {
        return keep(GEOSGeom_createPolygon_r(h_, ring({a, b, c}), nullptr, 0));
    }
    // The union of the polygons, which it takes over.
    GEOSGeometry *unionOf(std::vector<GEOSGeometry *> parts)
    {
        for (GEOSGeometry *g : parts)
            owned_.erase(std::find(owned_.begin(), owned_.end(), g));
        GEOSGeometry *all =
            GEOSGeom_createCollection_r(h_, GEOS_GEOMETRYCOLLECTION, parts.data(), (unsigned)parts.size());
        GEOSGeometry *merged = GEOSUnaryUnion_r(h_, all);
        GEOSGeom_destroy_r(h_, all);
        return keep(merged);
    }
    GEOSGeometry *intersection(const GEOSGeometry *a, const GEOSGeometry *b)
    {
        return keep(GEOSIntersection_r(h_, a, b));
    }
    double area(const GEOSGeometry *g)
    {
        double a = -1;
        GEOSArea_r(h_, g, &a);
        return a;
    }
    std::string invalidity(const GEOSGeometry *g)
    {
        if (GEOSisValid_r(h_, g) == 1)
            return "";
        char *why = GEOSisValidReason_r(h_, g);
        std::string text = why != nullptr ? why : "invalid";
        GEOSFree_r(h_, why);
        return text;
    }

private:
    GEOSGeometry *ring(const std::vector<Point2> &pts)
    {
        GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h_, (unsigned)pts.size() + 1, 2);
        for (size_t i = 0; i <= pts.size(); i++) {
            const Point2 &p = pts[i % pts.size()];
            GEOSCoordSeq_setX_r(h_, seq, (unsigned)i, p.x);
            GEOSCoordSeq_setY_r(h_, seq, (unsigned)i, p.y);
        }
        return GEOSGeom_createLinearRing_r(h_, seq);
    }
    GEOSGeometry *keep(GEOSGeometry *g)
    {
        EXPECT_NE(g, nullptr);
        if (g != nullptr)
            owned_.push_back(g);
        return g;
    }

    GEOSContextHandle_t h_;
    std::vector<GEOSGeometry *> owned_;
};

// The triangles of an outline that touches itself at points (windows
// meeting at a corner, a window meeting the outline) tile the region GEOS
// makes of the outline and its windows: every triangle is inside it, their
// areas add up to its area, and so does their union. Triangles without area
// are the one kind a touch needs, two corners at the touching point; flats
// counts them when it is not -1.
void expectTilesTouching(const std::vector<Point2> &pts, const std::vector<Point2> &outline,
                         const std::vector<std::vector<Point2>> &windows, int flats, const std::string &what)
{
    SCOPED_TRACE(what);
    Triangles t = triangulate(pts);
    expectWellFormed(pts, t);
    expectOutlineIsBorder(pts, t);
    GeosReference geos;
    GEOSGeometry *region = geos.polygon(outline, windows);
    EXPECT_EQ(geos.invalidity(region), "");
    const double regionArea = geos.area(region);
    double total = 0;
    int flat = 0;
    std::vector<GEOSGeometry *> cover;
    for (const auto &tri : t.list) {
        const Point2 &a = pts[tri[0]], &b = pts[tri[1]], &c = pts[tri[2]];
        double area = signedArea(a, b, c);
        EXPECT_GE(area, 0) << "triangle " << tri[0] << " " << tri[1] << " " << tri[2];
        total += area;
        if (area == 0) {
            flat++;
            auto same = [](const Point2 &p, const Point2 &q) { return p.x == q.x && p.y == q.y; };
            EXPECT_TRUE(same(a, b) || same(b, c) || same(a, c))
                << "a triangle without area away from a touch: " << tri[0] << " " << tri[1] << " " << tri[2];
            continue;
        }
        GEOSGeometry *piece = geos.triangle(a, b, c);
        EXPECT_NEAR(geos.area(geos.intersection(piece, region)), std::fabs(area), 1e-7 * regionArea)
            << "triangle " << tri[0] << " " << tri[1] << " " << tri[2] << " leaves the region";
        cover.push_back(piece);
    }
    if (flats >= 0) {
        EXPECT_EQ(flat, flats);
    }
    EXPECT_NEAR(total, regionArea, 1e-7 * regionArea);
    EXPECT_NEAR(geos.area(geos.unionOf(cover)), regionArea, 1e-7 * regionArea) << "the triangles overlap";
}

// Outlines that touch themselves at a point other than a bridge's ends: the
// sweep cuts the outline there into rings that touch only at that point,
// one triangle without area giving back each side the cut took away.
TEST(PanelTriangulate, OutlineTouchingItselfAwayFromItsBridges)
{
    const std::vector<Point2> kSquare = square(0, 0, 20, 20);
    struct Case {
        const char *name;
        std::vector<Point2> outline;
        std::vector<std::vector<Point2>> windows;
        std::vector<Point2> ring;  // as given; empty: made by contour nesting from the rest
        int flats;                 // -1: not counted
    } cases[] = {
        // Each window joined to a corner of the outline by its own bridge:
        // the pass round one window holds the other window's corner too.
        {"windows touching at a corner, as one ring",
         kSquare,
         {square(5, 5, 8, 8), square(8, 8, 11, 11)},
         {{0, 0}, {5, 5}, {5, 8}, {8, 8}, {8, 5}, {5, 5}, {0, 0}, {20, 0},
          {20, 20}, {11, 11}, {11, 8}, {8, 8}, {8, 11}, {11, 11}, {20, 20}, {0, 20}},
         2},
        {"windows touching at a corner", kSquare, {square(5, 5, 8, 8), square(8, 8, 11, 11)}, {}, -1},
        {"windows touching at a corner, the other diagonal",
         kSquare,
         {square(5, 8, 8, 11), square(8, 5, 11, 8)},
         {},
         -1},
        {"a window touching the outline at its corner",
         {{0, 0}, {10, 0}, {20, 0}, {20, 20}, {0, 20}},
         {{{10, 0}, {13, 4}, {10, 8}, {7, 4}}},
         {},
         -1},
        {"three windows meeting at one point",
         kSquare,
         {{{10, 10}, {14, 10}, {12, 13.5f}},
          {{10, 10}, {8, 13.5f}, {6, 10}},
          {{10, 10}, {8, 6.5f}, {12, 6.5f}}},
         {},
         -1},
        {"a row of windows touching corner to corner",
         square(0, 0, 40, 20),
         {square(4, 4, 8, 8), square(8, 8, 12, 12), square(12, 4, 16, 8), square(16, 8, 20, 12)},
         {},
         -1},
    };
    for (Case &c : cases) {
        std::vector<Point2> pts = c.ring;
        Panel panel;
        if (pts.empty()) {
            panel = makePanel(c.outline, c.windows);
            pts = starts(panel.chain);
        }
        expectTilesTouching(pts, c.outline, c.windows, c.flats, c.name);
        std::vector<Point2> backwards(pts.rbegin(), pts.rend());
        Triangles t = triangulate(backwards);
        expectWellFormed(backwards, t);
        double total = 0;
        for (const auto &tri : t.list) {
            double area = signedArea(backwards[tri[0]], backwards[tri[1]], backwards[tri[2]]);
            EXPECT_LE(area, 0) << c.name << ": read backwards";
            total += area;
        }
        EXPECT_NEAR(-total, bg::area(triToBoost(Panel{c.outline, c.windows, nullptr, 0})), 1e-6)
            << c.name << ": read backwards";
        elemFreeList(&panel.chain);
    }
}

std::string drawing(const std::vector<Point2> &outline, const std::vector<std::vector<Point2>> &windows)
{
    std::string text = "outline";
    char buffer[64];
    for (const Point2 &p : outline) {
        std::snprintf(buffer, sizeof buffer, " (%.9g,%.9g)", p.x, p.y);
        text += buffer;
    }
    for (const std::vector<Point2> &w : windows) {
        text += "\nwindow";
        for (const Point2 &p : w) {
            std::snprintf(buffer, sizeof buffer, " (%.9g,%.9g)", p.x, p.y);
            text += buffer;
        }
    }
    return text;
}

// Seeded panels whose windows touch each other and the outline at points:
// diamonds on a jittered lattice, each with its corners on the midpoints
// of its cell's sides, so that windows in neighbouring cells meet at the
// point between them and windows in the rim's cells meet the outline, which
// runs through every corner and side midpoint of the rim.
TEST(PanelTriangulate, SeededPanelsWithTouchingWindows)
{
    std::mt19937 rng(8113);
    std::uniform_real_distribution<double> unit(0, 1);
    int touching = 0;
    for (int trial = 0; trial < 80; trial++) {
        const int cols = 2 + (int)(unit(rng) * 5), rows = 2 + (int)(unit(rng) * 4);
        const double size = 2 + 18 * unit(rng), ox = 100 * unit(rng), oy = 100 * unit(rng);
        // Lattice points on a grid of half cells: (2i, 2j) corners, one odd
        // coordinate a side's midpoint.
        std::vector<Point2> grid((size_t)(2 * cols + 1) * (2 * rows + 1));
        auto at = [&](int i, int j) -> Point2 & { return grid[(size_t)j * (2 * cols + 1) + i]; };
        for (int j = 0; j <= 2 * rows; j++)
            for (int i = 0; i <= 2 * cols; i++)
                at(i, j) = {(float)(ox + size * (0.5 * i + 0.3 * (unit(rng) - 0.5))),
                            (float)(oy + size * (0.5 * j + 0.3 * (unit(rng) - 0.5)))};
        // Windows are taken in a random order while their touches, with
        // each other and with the outline, make no cycle: a cycle would
        // cut the panel in two.
        std::vector<char> chosen((size_t)cols * rows, 0);
        std::vector<int> group((size_t)cols * rows + 1), cells((size_t)cols * rows);
        for (size_t k = 0; k < group.size(); k++)
            group[k] = (int)k;
        std::function<int(int)> root = [&](int k) { return group[k] == k ? k : group[k] = root(group[k]); };
        for (size_t k = 0; k < cells.size(); k++)
            cells[k] = (int)k;
        std::shuffle(cells.begin(), cells.end(), rng);
        const int rim = cols * rows;
        for (int c : cells) {
            if (unit(rng) > 0.7)
                continue;
            const int i = c % cols, j = c / cols;
            std::vector<int> meets;
            if (i > 0 && chosen[c - 1])
                meets.push_back(root(c - 1));
            if (i + 1 < cols && chosen[c + 1])
                meets.push_back(root(c + 1));
            if (j > 0 && chosen[c - cols])
                meets.push_back(root(c - cols));
            if (j + 1 < rows && chosen[c + cols])
                meets.push_back(root(c + cols));
            for (bool onRim : {i == 0, i + 1 == cols, j == 0, j + 1 == rows})
                if (onRim)
                    meets.push_back(root(rim));
            std::vector<int> distinct = meets;
            std::sort(distinct.begin(), distinct.end());
            if (std::unique(distinct.begin(), distinct.end()) != distinct.end())
                continue;
            chosen[c] = 1;
            for (int g : meets)
                group[g] = c;
        }
        std::vector<Point2> outline;
        for (int i = 0; i < 2 * cols; i++)
            outline.push_back(at(i, 0));
        for (int j = 0; j < 2 * rows; j++)
            outline.push_back(at(2 * cols, j));
        for (int i = 2 * cols; i > 0; i--)
            outline.push_back(at(i, 2 * rows));
        for (int j = 2 * rows; j > 0; j--)
            outline.push_back(at(0, j));
        std::vector<std::vector<Point2>> windows;
        for (int j = 0; j < rows; j++)
            for (int i = 0; i < cols; i++)
                if (chosen[j * cols + i])
                    windows.push_back({at(2 * i + 1, 2 * j), at(2 * i + 2, 2 * j + 1), at(2 * i + 1, 2 * j + 2),
                                       at(2 * i, 2 * j + 1)});
        if (windows.empty())
            continue;
        touching += windows.size() > 1 ? 1 : 0;
        for (bool prepare : {true, false}) {
            Panel panel = makePanel(outline, windows, prepare);
            std::vector<Point2> pts = starts(panel.chain);
            expectTilesTouching(pts, outline, windows, -1,
                                "panel " + std::to_string(trial) + (prepare ? "" : ", not prepared"));
            elemFreeList(&panel.chain);
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << "trial " << trial << ":\n" << drawing(outline, windows);
                return;
            }
        }
    }
    EXPECT_GT(touching, 50);
}

// The same ring with a bow tie in its top side: the outline crosses itself
// and goes to the ear clipper, which takes the rings cut at the touching
// corner too, so that no triangle lies over a window.
TEST(PanelTriangulate, ClipperCutsNoEarOverTouchingWindows)
{
    const std::vector<Point2> ring = {{0, 0},   {5, 5},   {5, 8},   {8, 8},   {8, 5},   {5, 5},   {0, 0},
                                      {20, 0},  {20, 20}, {11, 11}, {11, 8},  {8, 8},   {8, 11},  {11, 11},
                                      {20, 20}, {16, 20}, {12, 24}, {16, 24}, {12, 20}, {0, 20}};
    GeosReference geos;
    GEOSGeometry *windows[2] = {geos.polygon(square(5, 5, 8, 8), {}), geos.polygon(square(8, 8, 11, 11), {})};
    // Every start along the ring: the clipper's first ear moves with it.
    for (size_t shift = 0; shift < ring.size(); shift++) {
        SCOPED_TRACE(shift);
        std::vector<Point2> pts(ring.begin() + shift, ring.end());
        pts.insert(pts.end(), ring.begin(), ring.begin() + shift);
        Triangles t = triangulate(pts);
        expectWellFormed(pts, t);
        expectOutlineIsBorder(pts, t);
        for (const auto &tri : t.list) {
            const Point2 &a = pts[tri[0]], &b = pts[tri[1]], &c = pts[tri[2]];
            if (signedArea(a, b, c) == 0)
                continue;
            GEOSGeometry *piece = geos.triangle(a, b, c);
            for (GEOSGeometry *w : windows)
                EXPECT_NEAR(geos.area(geos.intersection(piece, w)), 0, 1e-9)
                    << "triangle " << tri[0] << " " << tri[1] << " " << tri[2] << " over a window";
        }
    }
}

// The same through the structure build, as the fold interface hands a
// panel out: a 100 x 50 sheet creased at x = 50, the right panel holding
// two square windows that meet at (70, 20).
class BuiltPanelTriangulate : public layerfix::PoolTest {
protected:
    void SetUp() override
    {
        layerfix::PoolTest::SetUp();
        document = foldNewDesign();
        design = piecefix::newDesign();
    }
    void TearDown() override
    {
        elemFreeList(&rest);
        elemFreeList(&closed);
        elemFreeList(&openGaps);
        fstructReleaseModuleLists();
        piecefix::freeDesign(&design);
        foldFreeDesign(&document);
        foldReleasePools();
        layerfix::PoolTest::TearDown();
    }
    void add(DesignElement *e) { layerfix::insert(design->root, e); }
    void box(float x0, float y0, float x1, float y1, int key)
    {
        add(layerfix::line(x0, y0, x1, y0, key, 1));
        add(layerfix::line(x1, y0, x1, y1, key + 1, 1));
        add(layerfix::line(x1, y1, x0, y1, key + 2, 1));
        add(layerfix::line(x0, y1, x0, y0, key + 3, 1));
    }
    FoldStructure *build()
    {
        FstructBuildRequest request;
        request.document = document;
        request.design = design;
        request.allItems = true;
        request.strict = 1;
        request.gaps = &gaps;
        FstructBuildResult built = fstructBuild(request);
        code = built.code;
        rest = built.rest;
        closed = built.closedGaps;
        openGaps = built.openGaps;
        return built.first;
    }

    Design *document = nullptr;
    Design *design = nullptr;
    GapSettings gaps = {1.5625f, 3.175f, 1.5875f};
    int32_t code = -1;
    DesignElement *rest = nullptr, *closed = nullptr, *openGaps = nullptr;
};

TEST_F(BuiltPanelTriangulate, WindowsTouchingAtACorner)
{
    box(0, 0, 100, 50, 100);
    add(layerfix::line(50, 0, 50, 50, 200, 2));
    const std::vector<std::vector<Point2>> windows = {square(60, 10, 70, 20), square(70, 20, 80, 30)};
    box(60, 10, 70, 20, 300);
    box(70, 20, 80, 30, 400);
    FoldStructure *s = build();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(s->panelCount, 2);
    int checked = 0;
    for (FoldPanel *p = s->panels; p != nullptr; p = p->next) {
        BBox box;
        elemListBBox(p->outline, &box);
        if (box.xmin < 49)
            continue;
        // What the fold interface does with a panel's outline.
        DesignElement *polygon = elemCopyList(p->outline);
        fstructPanelOutline(polygon);
        std::vector<Point2> pts = starts(polygon);
        elemFreeList(&polygon);
        expectTilesTouching(pts, square(50, 0, 100, 50), windows, -1, "right panel");
        checked++;
    }
    EXPECT_EQ(checked, 1);
}

TEST(PanelTriangulate, ClockwiseOutlineGetsClockwiseTriangles)
{
    std::vector<Point2> pts = serratedWall(5, 6);
    std::reverse(pts.begin(), pts.end());
    Triangles t = triangulate(pts);
    expectWellFormed(pts, t);
    double total = 0;
    for (const auto &tri : t.list) {
        double area = signedArea(pts[tri[0]], pts[tri[1]], pts[tri[2]]);
        EXPECT_LT(area, 0);
        total += area;
    }
    long double outline = 0;
    for (size_t i = 0; i < pts.size(); i++) {
        const Point2 &a = pts[i], &b = pts[(i + 1) % pts.size()];
        outline += 0.5L * ((long double)a.x * b.y - (long double)b.x * a.y);
    }
    EXPECT_NEAR(total, (double)outline, 1e-9);
    expectOutlineIsBorder(pts, t);
}

const std::vector<Point2> kNotch = {{0, 0},     {10, 0}, {11, 9},  {11.5f, 9},
                                    {10.5f, 0}, {20, 0}, {20, 10}, {0, 10}};

TEST(PanelTriangulate, Fixtures)
{
    struct Case {
        const char *name;
        std::vector<Point2> outline;
        std::vector<std::vector<Point2>> windows;
        // Vertices fstructPanelOutline adds. A window bridged through another
        // counts that one as part of its hole, so their leftmost corner is
        // one and the same and gets one vertex.
        int added;
        bool prepare = true;
    } cases[] = {
        {"L hexagon", {{0, 0}, {20, 0}, {20, 8}, {8, 8}, {8, 20}, {0, 20}}, {}, 0},
        {"comb",
         {{0, 0},
          {30, 0},
          {30, 10},
          {25, 10},
          {25, 2},
          {20, 2},
          {20, 10},
          {15, 10},
          {15, 2},
          {10, 2},
          {10, 10},
          {5, 10},
          {5, 2},
          {0, 2}},
         {},
         0},
        {"square with a window", square(0, 0, 10, 10), {square(4, 3, 6, 7)}, 1},
        {"window touching the left level of a corner", square(0, 0, 10, 10), {square(3, 5, 6, 7)}, 1},
        {"two windows side by side", square(0, 0, 30, 10), {square(4, 3, 8, 7), square(18, 3, 22, 7)}, 1},
        {"two windows one above the other",
         square(0, 0, 10, 30),
         {square(3, 4, 7, 8), square(4, 18, 6, 24)},
         2},
        {"three windows in a row, each bridged to the next",
         square(0, 0, 40, 10),
         {square(3, 3, 7, 7), square(15, 2, 19, 8), square(27, 4, 31, 6)},
         2},
        {"window behind a taller window",
         square(0, 0, 30, 20),
         {square(4, 8, 8, 12), square(14, 2, 18, 18)},
         1},
        {"window in an L",
         {{0, 0}, {30, 0}, {30, 10}, {12, 10}, {12, 30}, {0, 30}},
         {square(3, 20, 8, 25)},
         1},
        // A slanted notch from the bottom almost to the top separates two
        // windows. Without the prepared vertex, the window on the right finds
        // the other window's corner level with it first; that cut would run
        // through the notch, outside the panel, so it is passed over.
        {"notch between windows", kNotch, {square(4, 3.6f, 9, 4.4f), square(12, 4, 14, 6)}, 2},
        {"notch between windows, outline not prepared",
         kNotch,
         {square(4, 3.6f, 9, 4.4f), square(12, 4, 14, 6)},
         0,
         false},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        Panel panel = makePanel(c.outline, c.windows, c.prepare);
        std::vector<Point2> pts = starts(panel.chain);
        int bridges = 0;
        for (DesignElement *e = panel.chain; e != nullptr; e = e->next)
            bridges += e->lineType == kLineTypeBridge ? 1 : 0;
        EXPECT_EQ(bridges, 2 * (int)c.windows.size());
        // The outline preparation put a vertex on the outline's left side
        // level with the leftmost corner of the windows.
        EXPECT_EQ(panel.added, c.added);
        if (!c.windows.empty() && c.prepare) {
            float left = 1e9f, outlineLeft = 1e9f;
            for (const std::vector<Point2> &w : c.windows)
                for (const Point2 &corner : w)
                    left = std::min(left, corner.x);
            for (const Point2 &p : c.outline)
                outlineLeft = std::min(outlineLeft, p.x);
            bool level = false;
            for (const std::vector<Point2> &w : c.windows)
                for (const Point2 &corner : w)
                    for (const Point2 &p : pts)
                        level = level ||
                                (corner.x == left && p.x == outlineLeft && std::fabs(p.y - corner.y) < 1e-4f);
            EXPECT_TRUE(level);
        }
        expectTriangulates(panel, pts, triangulate(pts), c.name);
        elemFreeList(&panel.chain);
    }
}

TEST(PanelTriangulate, FewerThanThreePointsGiveNoTriangles)
{
    for (int n = 0; n < 3; n++) {
        // Exactly n points on the heap: a read past them would be caught.
        Point2 *pts = n > 0 ? static_cast<Point2 *>(std::malloc(sizeof(Point2) * n)) : nullptr;
        for (int i = 0; i < n; i++)
            pts[i] = {(float)i, (float)(i * i)};
        int count = -1;
        int32_t *t = fstructTriangulate(pts, n, 0, &count);
        EXPECT_EQ(count, 0) << n;
        std::free(t);
        std::free(pts);
    }
}

}  // namespace

namespace {

// A seeded star-shaped polygon of n vertices round (cx, cy): angles evenly
// spread with jitter, radii from rmin to rmin + spread.
std::vector<Point2> star(std::mt19937 &rng, int n, float cx, float cy, double rmin, double spread)
{
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Point2> pts;
    for (int i = 0; i < n; i++) {
        double a = (i + 0.1 + 0.8 * unit(rng)) * 2 * M_PI / n;
        double r = rmin + spread * unit(rng);
        pts.push_back({(float)(cx + r * std::cos(a)), (float)(cy + r * std::sin(a))});
    }
    return pts;
}

// A comb of about n vertices.
std::vector<Point2> comb(int n)
{
    return panelshapes::comb(n / 4 + 1);
}

TEST(PanelTriangulate, PolygonsFarBelowAMillimetre)
{
    // An L a hundredth of a millimetre wide, its reflex corner at position 1.
    expectPolygonTriangulates(
        {{0.01f, 0.005f}, {0.005f, 0.005f}, {0.005f, 0.01f}, {0, 0.01f}, {0, 0}, {0.01f, 0}}, "L of 0.01");
    // Star-shaped polygons of 0.002 to 0.034: below every point tolerance of
    // the library, and still simple polygons to be triangulated exactly.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int trial = 0; trial < 1500; trial++) {
        int n = 4 + trial % 9;
        double size = 0.004 + 0.03 * unit(rng);
        expectPolygonTriangulates(star(rng, n, 0, 0, 0.15 * size, 0.85 * size), "tiny " + std::to_string(trial));
    }
}

// Regular polygons and combs of 5 to 240 vertices, and serrated walls
// whose hinge is cut into as many pieces as the free edge (the thin panels
// of a tray with zig-zag edges).
TEST(PanelTriangulate, RegularPolygonsCombsAndSerratedWalls)
{
    for (int n : {5, 16, 57, 100, 240}) {
        std::vector<Point2> regular;
        for (int i = 0; i < n; i++)
            regular.push_back(
                {(float)(100 * std::cos(2 * M_PI * i / n)), (float)(100 * std::sin(2 * M_PI * i / n))});
        expectPolygonTriangulates(regular, "regular " + std::to_string(n));
        expectPolygonTriangulates(comb(n), "comb " + std::to_string(n));
        expectPolygonTriangulates(serratedWall(n, n), "wall " + std::to_string(n));
        expectPolygonTriangulates(serratedWall(1, n, 100, 0.75f), "wall, hinge in one piece " + std::to_string(n));
    }
}

// Points that repeat, or lie just inside or outside the point tolerance of
// another (0.005 in x and y), anywhere along the outline and at large
// coordinates: most of these outlines cross themselves, and still get
// their n - 2 triangles over all their positions.
TEST(PanelTriangulate, RepeatedAndNearlyRepeatedPoints)
{
    std::mt19937 rng(1103);
    std::uniform_real_distribution<double> unit(0, 1);
    const float offsets[] = {0.0f, 0.0049f, -0.0049f, 0.0051f, -0.0051f, 0.004999f, 0.02f, -0.0199f};
    for (int trial = 0; trial < 300; trial++) {
        SCOPED_TRACE(trial);
        int n = 6 + (int)(unit(rng) * 60);
        float shift = trial % 3 == 0 ? 0.0f : trial % 3 == 1 ? 0.01f * (float)(int)(unit(rng) * 7) : 40000.0f;
        std::vector<Point2> pts = star(rng, n, shift, shift, 10, 20);
        int copies = 1 + (int)(unit(rng) * 6);
        for (int c = 0; c < copies; c++) {
            int from = (int)(unit(rng) * n), to = (int)(unit(rng) * n);
            float dx = offsets[(int)(unit(rng) * 8)], dy = offsets[(int)(unit(rng) * 8)];
            pts[to] = {pts[from].x + dx, pts[from].y + dy};
        }
        expectWellFormed(pts, triangulate(pts));
    }
    // Every point on one column, every point the same, a point not finite.
    std::vector<Point2> column, same;
    for (int i = 0; i < 40; i++) {
        column.push_back({0.0f + 0.001f * (i % 3), (float)(i < 20 ? i : 40 - i) * 0.003f});
        same.push_back({1.0f, 2.0f});
    }
    expectWellFormed(column, triangulate(column));
    expectWellFormed(same, triangulate(same));
    // Four thousand points at random: crossing itself everywhere, and
    // still its triangles, over every position.
    std::vector<Point2> scattered;
    for (int i = 0; i < 4000; i++)
        scattered.push_back({(float)(100 * unit(rng)), (float)(100 * unit(rng))});
    expectWellFormed(scattered, triangulate(scattered));
    std::vector<Point2> broken = serratedWall(4, 5);
    broken[3].x = std::nanf("");
    expectWellFormed(broken, triangulate(broken));
}

// A 200 x 100 rectangle drawn with 10,000 straight lines: outlines are not
// flattened, so nothing caps their length, and the parts are kept on a work
// stack, not on the call stack.
TEST(PanelTriangulate, TenThousandLineOutline)
{
    std::vector<Point2> pts;
    const int perSide = 2500;
    const Point2 corners[4] = {{0, 0}, {200, 0}, {200, 100}, {0, 100}};
    for (int side = 0; side < 4; side++)
        for (int i = 0; i < perSide; i++) {
            const Point2 &a = corners[side], &b = corners[(side + 1) % 4];
            float t = (float)i / perSide;
            pts.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    expectPolygonTriangulates(pts, "10,000 lines", 64);
}

// Seeded panels: star-shaped outlines of 4 to 800 vertices with up to three
// windows, bridged by contour nesting and prepared, checked against
// Boost.Geometry.
TEST(PanelTriangulate, AgreesWithBoostGeometry)
{
    std::mt19937 rng(2113);
    std::uniform_real_distribution<double> unit(0, 1);
    int windowed = 0, large = 0;
    for (int trial = 0; trial < 300; trial++) {
        // Log-uniform: most panels are small, some reach 800 vertices.
        int n = std::min(800, (int)std::lround(4 * std::pow(200.0, unit(rng))));
        float cx = (float)(100 * unit(rng)), cy = (float)(100 * unit(rng));
        std::vector<Point2> outline;
        double rmin = 20 + 10 * unit(rng);
        for (int i = 0; i < n; i++) {
            double a = (i + 0.1 + 0.8 * unit(rng)) * 2 * M_PI / n;
            double r = rmin + 30 * unit(rng);
            outline.push_back({(float)(cx + r * std::cos(a)), (float)(cy + r * std::sin(a))});
        }
        double inradius = 1e30;
        for (int i = 0; i < n; i++) {
            const Point2 &p = outline[i], &q = outline[(i + 1) % n];
            double dx = q.x - p.x, dy = q.y - p.y;
            double t =
                std::max(0.0, std::min(1.0, ((cx - p.x) * dx + (cy - p.y) * dy) / (dx * dx + dy * dy)));
            inradius = std::min(inradius, std::hypot(cx - p.x - t * dx, cy - p.y - t * dy));
        }
        int windowCount = n < 8 ? 0 : (int)(unit(rng) * 4);
        std::vector<std::vector<Point2>> windows;
        double turn = 2 * M_PI * unit(rng);
        for (int w = 0; w < windowCount; w++) {
            double a = turn + w * 2 * M_PI / 3;
            double wx = cx + 0.5 * inradius * std::cos(a), wy = cy + 0.5 * inradius * std::sin(a);
            int corners = 3 + (int)(unit(rng) * 6);
            std::vector<Point2> window;
            for (int i = 0; i < corners; i++) {
                double b = (i + 0.1 + 0.8 * unit(rng)) * 2 * M_PI / corners;
                double r = inradius * (0.08 + 0.12 * unit(rng));
                window.push_back({(float)(wx + r * std::cos(b)), (float)(wy + r * std::sin(b))});
            }
            windows.push_back(window);
        }
        Panel panel = makePanel(outline, windows);
        std::vector<Point2> pts = starts(panel.chain);
        // V distinct vertices and h windows give V + 2h points: each bridge
        // repeats its two ends.
        std::vector<std::pair<float, float>> distinct;
        for (const Point2 &p : pts)
            distinct.push_back({p.x, p.y});
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        EXPECT_EQ(pts.size(), distinct.size() + 2 * windows.size()) << trial;
        expectTriangulates(panel, pts, triangulate(pts), "panel " + std::to_string(trial));
        elemFreeList(&panel.chain);
        windowed += windowCount > 0 ? 1 : 0;
        large += n >= 400 ? 1 : 0;
    }
    EXPECT_GT(windowed, 150);
    EXPECT_GT(large, 20);
}

// Star-shaped panels of up to 400 vertices with up to three star-shaped
// windows, bridged by contour nesting, with and without the outline
// preparation's level vertex (the sweep needs none).
TEST(PanelTriangulate, SeededPanelsWithStarWindows)
{
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> unit(0, 1);
    int windowed = 0;
    for (int trial = 0; trial < 150; trial++) {
        int n = std::min(400, (int)std::lround(4 * std::pow(100.0, unit(rng))));
        float cx = (float)(100 * unit(rng)), cy = (float)(100 * unit(rng));
        double rmin = 20 + 10 * unit(rng);
        std::vector<Point2> outline = star(rng, n, cx, cy, rmin, 30);
        int windowCount = n < 8 ? 0 : (int)(unit(rng) * 4);
        std::vector<std::vector<Point2>> windows;
        double turn = 2 * M_PI * unit(rng);
        for (int w = 0; w < windowCount; w++) {
            double a = turn + w * 2 * M_PI / 3;
            float wx = (float)(cx + 0.5 * rmin * std::cos(a)), wy = (float)(cy + 0.5 * rmin * std::sin(a));
            windows.push_back(star(rng, 3 + (int)(unit(rng) * 6), wx, wy, 0.08 * rmin, 0.1 * rmin));
        }
        windowed += windowCount > 0;
        for (bool prepare : {true, false}) {
            Panel panel = makePanel(outline, windows, prepare);
            std::vector<Point2> pts = starts(panel.chain);
            expectTriangulates(panel, pts, triangulate(pts),
                               "panel " + std::to_string(trial) + (prepare ? "" : ", not prepared"), 64);
            elemFreeList(&panel.chain);
        }
    }
    EXPECT_GT(windowed, 60);
}

}  // namespace
