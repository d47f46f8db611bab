// Panel outline and triangulation: fixtures (convex quadrilateral, L,
// windows joined by bridge pairs side by side and one behind another, a
// polygon too small for any diagonal test, fewer than three points, a long
// outline), and seeded panels with windows checked against Boost.Geometry
// for count, orientation, containment and area.
#include "designlib/fold/tri.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "designlib/doc/chain.h"
#include "designlib/fold/interior.h"
#include "designlib/fold/msplit.h"
#include "designlib/fold/nest.h"
#include "designlib/doc/elemcurve.h"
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

// Count n - 2, every triangle counter-clockwise or degenerate and inside
// the panel (its intersection with the panel keeps its area within 1e-6 of
// the panel's area), and the areas adding up to the panel's. The margin is
// the panel's: a diagonal may pass a vertex that lies within 0.004 of its
// end on the wrong side, which leaves a sliver of some 1e-5 mm2 (a few
// millionths of a triangle) outside.
void expectTriangulates(const Panel &panel, const std::vector<Point2> &pts, const Triangles &t,
                        const std::string &what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(t.list.size(), pts.size() - 2);
    BCcwPolygon poly = triToBoost(panel);
    double total = 0, panelArea = bg::area(poly);
    for (const auto &tri : t.list) {
        for (int32_t i : tri)
            ASSERT_TRUE(i >= 0 && i < (int32_t)pts.size());
        const Point2 &a = pts[tri[0]], &b = pts[tri[1]], &c = pts[tri[2]];
        double area = signedArea(a, b, c);
        EXPECT_GE(area, -1e-6) << "clockwise triangle " << tri[0] << " " << tri[1] << " " << tri[2];
        total += area;
        if (area <= 1e-9)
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
    EXPECT_LE(std::fabs(panelArea - total) / panelArea, 1e-5) << panelArea << " vs " << total;
}

std::vector<Point2> square(float x0, float y0, float x1, float y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST(PanelTriangulate, ConvexQuadrilateralSplitsFromNearestVertexToApex)
{
    // The interior point lies near vertex 1's corner: the first diagonal
    // runs from 1 to 3, not the fallback's 0 to 2.
    std::vector<Point2> pts = {{0, 0}, {10, -6}, {12, 4}, {-1, 9}};
    Triangles t = triangulate(pts);
    ASSERT_EQ(t.list.size(), 2u);

    DesignElement *edges = polygon(pts);
    LayerNode *tree = regionfix::tree(edges);
    Point2 inner;
    loopInteriorPoint(tree, &inner);
    nodeFreeTree(&tree);
    int nearest = 0;
    for (int i = 1; i < 4; i++)
        if (std::hypot(pts[i].x - inner.x, pts[i].y - inner.y) <
            std::hypot(pts[nearest].x - inner.x, pts[nearest].y - inner.y))
            nearest = i;
    int across = (nearest + 2) % 4;
    int p = std::min(nearest, across), q = std::max(nearest, across);
    EXPECT_EQ(t.list[0], (std::array<int32_t, 3>{p, p + 1, q})) << "first part runs p..q";
    Panel panel{pts, {}, nullptr, 0};
    expectTriangulates(panel, pts, t, "quadrilateral");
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
            bridges += e->lineType == LOOP_BRIDGE_TYPE ? 1 : 0;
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

// Triangles of a polygon far below a millimetre: area checks relative to the
// polygon's own size.
void expectTinyTriangulates(const std::vector<Point2> &pts, const std::string &what)
{
    SCOPED_TRACE(what);
    Triangles t = triangulate(pts);
    ASSERT_EQ(t.list.size(), pts.size() - 2);
    Panel panel{pts, {}, nullptr, 0};
    BCcwPolygon poly = triToBoost(panel);
    double polygonArea = bg::area(poly), total = 0;
    for (const auto &tri : t.list) {
        const Point2 &a = pts[tri[0]], &b = pts[tri[1]], &c = pts[tri[2]];
        double area = signedArea(a, b, c);
        EXPECT_GE(area, -1e-6 * polygonArea) << "clockwise " << tri[0] << " " << tri[1] << " " << tri[2];
        total += area;
        if (area <= 1e-9 * polygonArea)
            continue;
        BCcwPolygon tp;
        for (const Point2 *p : {&a, &b, &c})
            bg::append(tp.outer(), BPoint(p->x, p->y));
        bg::correct(tp);
        BMulti inside;
        bg::intersection(tp, poly, inside);
        EXPECT_NEAR(bg::area(inside), area, 1e-4 * area)
            << "outside: " << tri[0] << " " << tri[1] << " " << tri[2];
    }
    EXPECT_NEAR(total, polygonArea, 1e-4 * polygonArea);
}

TEST(PanelTriangulate, PolygonsTooSmallForTheDiagonalTests)
{
    // An L a hundredth of a millimetre wide, its reflex corner at position 1:
    // an ear cut at (0, 1, 2) would lie outside it.
    expectTinyTriangulates(
        {{0.01f, 0.005f}, {0.005f, 0.005f}, {0.005f, 0.01f}, {0, 0.01f}, {0, 0}, {0.01f, 0}}, "L of 0.01");
    // Star-shaped polygons of 0.004 to 0.034. At this size every vertex lies
    // within the diagonal tests' tolerances of its neighbours' edges, and
    // some parts defeat every diagonal, so that ears are cut. Whatever the
    // parts, every polygon gets its n - 2 triangles of valid indices.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int trial = 0; trial < 3000; trial++) {
        int n = 4 + trial % 7;
        float size = (float)(0.004 + 0.03 * unit(rng));
        std::vector<Point2> pts;
        for (int i = 0; i < n; i++) {
            double a = (i + 0.1 + 0.8 * unit(rng)) * 2 * M_PI / n;
            double r = size * (0.15 + 0.85 * unit(rng));
            pts.push_back({(float)(r * std::cos(a)), (float)(r * std::sin(a))});
        }
        Triangles t = triangulate(pts);
        ASSERT_EQ(t.list.size(), pts.size() - 2) << trial;
        for (const auto &tri : t.list) {
            for (int32_t i : tri)
                ASSERT_TRUE(i >= 0 && i < n) << trial;
            EXPECT_TRUE(tri[0] != tri[1] && tri[1] != tri[2] && tri[0] != tri[2]) << trial;
        }
    }
}

}  // namespace

namespace {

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
    Triangles t = triangulate(pts);
    ASSERT_EQ(t.list.size(), pts.size() - 2);
    double total = 0;
    for (const auto &tri : t.list) {
        double area = signedArea(pts[tri[0]], pts[tri[1]], pts[tri[2]]);
        EXPECT_GE(area, -1e-6);
        total += area;
    }
    EXPECT_NEAR(total, 20000, 1e-5 * 20000);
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

}  // namespace
