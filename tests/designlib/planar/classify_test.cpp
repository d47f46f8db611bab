// Point-in-region classification: a table of edge cases, and seeded regions
// with arcs, Beziers and holes checked point by point against
// Boost.Geometry's within on the regions flattened to 0.001.
#include "designlib/planar/classify.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <algorithm>
#include <random>
#include <string>

#include "designlib/planar/msplit.h"
#include "support/region_fixture.h"
#include "designlib/doc/elemcurve.h"

namespace {

using regionfix::arcThrough;
using regionfix::bezier;
using regionfix::polygon;
using regionfix::rectangle;
using regionfix::tree;

struct Probe {
    float x, y;
    int expected;
};

struct Case {
    std::string name;
    DesignElement *region;
    std::vector<Probe> probes;
};

DesignElement *join(DesignElement *a, DesignElement *b)
{
    elemConcat(b, &a);
    return a;
}

// Near a flat extreme the bisection resolves the curve to 0.005 in x and in
// y, so points between 0.005 and about 0.01 above it may still come back on
// the boundary; the probes stay out of that band.
// A 10 x 10 square whose bottom edge is a Bezier bulging down to y = -3 at
// x = 5 (its vertical extreme at t = 0.5).
DesignElement *bezierSquare()
{
    DesignElement *head = nullptr;
    elemAppend(&head, bezier({0, 0}, {3, -4}, {7, -4}, {10, 0}));
    elemAppend(&head, layerfix::line(10, 0, 10, 10));
    elemAppend(&head, layerfix::line(10, 10, 0, 10));
    elemAppend(&head, layerfix::line(0, 10, 0, 0));
    return head;
}

TEST(ClassifyPoint, EdgeCases)
{
    std::vector<Case> cases;
    cases.push_back({"square edges",
                     rectangle(0, 0, 10, 10),
                     {{5, 5, 1},
                      {5, 0.004f, 0},
                      {5, -0.004f, 0},
                      {5, 0.006f, 1},
                      {5, -0.006f, 2},
                      {10.006f, 5, 2},
                      {0, 0, 0},
                      {20, 5, 2},
                      {-3, -3, 2}}});
    Point2 origin = {0, 0};
    DesignElement *circle = elemNewCircle(&origin, 20, 1);
    cases.push_back({"full circle", circle, {{0, 0, 1}, {9.997f, 0, 0}, {0, 10.006f, 2}, {0, 9.99f, 1}}});
    cases.push_back({"hole against the outline",
                     join(rectangle(0, 0, 10, 10), polygon({{3, 3}, {3, 7}, {7, 7}, {7, 3}})),
                     {{5, 5, 2}, {1, 1, 1}, {3, 5, 0}, {2.99f, 5, 1}}});
    cases.push_back({"hole with the outline",
                     join(rectangle(0, 0, 10, 10), rectangle(3, 3, 7, 7)),
                     {{5, 5, 1}, {1, 1, 1}}});
    cases.push_back({"Bezier at its vertical extreme",
                     bezierSquare(),
                     {{5, -2.996f, 0},
                      {5, -3.004f, 0},
                      {5, -3.006f, 2},
                      {5, -3.01f, 2},
                      {5, -2.99f, 1},
                      {5, 0, 1},
                      {1.5f, -1, 1}}});
    // Half disc: arc over the top and the diameter back.
    DesignElement *half = nullptr;
    elemAppend(&half, arcThrough({10, 0}, {-10, 0}, 3.14159265f));
    elemAppend(&half, layerfix::line(-10, 0, 10, 0));
    cases.push_back({"half disc",
                     half,
                     {{0, 5, 1}, {0, 10.003f, 0}, {0, -1, 2}, {0, 11, 2}, {9, 5, 2}, {9, 4, 1}, {-5, 0, 0}}});
    for (Case &c : cases) {
        LayerNode *t = tree(c.region);
        for (const Probe &p : c.probes) {
            Point2 pt = {p.x, p.y};
            float angle = 0;
            bool flag = true;
            EXPECT_EQ(loopClassifyPointEx(&pt, t, &angle, &flag), p.expected)
                << c.name << " at " << p.x << "," << p.y;
            EXPECT_EQ(loopClassifyPoint(&pt, t, GEOM_TOL), p.expected) << c.name;
        }
        nodeFreeTree(&t);
    }
}

TEST(ClassifyPoint, AngleSumAndFlags)
{
    // Hole with the outline: the angles add to 4 pi; against it, to 0.
    DesignElement *same = join(rectangle(0, 0, 10, 10), rectangle(3, 3, 7, 7));
    LayerNode *t = tree(same);
    Point2 centre = {5, 5};
    float angle;
    bool flag = false;
    EXPECT_EQ(loopClassifyPointEx(&centre, t, &angle, &flag), 1);
    EXPECT_NEAR(angle, 4 * 3.14159265, 1e-3);
    EXPECT_TRUE(flag);
    nodeFreeTree(&t);

    // An open chain: three sides of a square, not closed. The flag stays off.
    DesignElement *open = nullptr;
    elemAppend(&open, layerfix::line(0, 0, 10, 0));
    elemAppend(&open, layerfix::line(10, 0, 10, 10));
    elemAppend(&open, layerfix::line(10, 10, 0, 10));
    t = tree(open);
    Point2 inside = {7, 5}, outside = {20, 5};
    flag = true;
    EXPECT_EQ(loopClassifyPointEx(&inside, t, &angle, &flag), 1);
    EXPECT_FALSE(flag);
    EXPECT_EQ(loopClassifyPointEx(&outside, t, &angle, &flag), 2);
    EXPECT_FALSE(flag);
    nodeFreeTree(&t);

    // Empty regions.
    Point2 p = {0, 0};
    EXPECT_EQ(loopClassifyPoint(&p, nullptr, GEOM_TOL), 3);
    LayerNode *none = nullptr;
    layerBuild(nullptr, 1, &none);
    EXPECT_EQ(loopClassifyPointEx(&p, none, &angle, &flag), 3);
}

TEST(ClassifyPoint, StartElementDoesNotMatter)
{
    std::vector<Point2> pts = {{0, 0}, {8, 1}, {12, 6}, {6, 4}, {3, 9}, {-2, 5}};
    std::vector<Point2> probes = {{4, 3}, {6, 5}, {10, 5}, {1, 6}, {3, 8}, {-1, 1}};
    std::vector<int> first;
    for (size_t shift = 0; shift < pts.size(); shift++) {
        std::vector<Point2> rotated(pts.begin() + shift, pts.end());
        rotated.insert(rotated.end(), pts.begin(), pts.begin() + shift);
        LayerNode *t = tree(polygon(rotated));
        for (size_t i = 0; i < probes.size(); i++) {
            int r = loopClassifyPoint(&probes[i], t, GEOM_TOL);
            if (shift == 0)
                first.push_back(r);
            else
                EXPECT_EQ(r, first[i]) << "shift " << shift << " probe " << i;
        }
        nodeFreeTree(&t);
    }
    // Even-odd crossing count as the reference.
    for (size_t i = 0; i < probes.size(); i++) {
        bool in = false;
        for (size_t k = 0; k < pts.size(); k++) {
            const Point2 &a = pts[k], &b = pts[(k + 1) % pts.size()];
            if ((a.y > probes[i].y) != (b.y > probes[i].y) &&
                probes[i].x < a.x + (probes[i].y - a.y) * (b.x - a.x) / (b.y - a.y))
                in = !in;
        }
        EXPECT_EQ(first[i], in ? 1 : 2) << "probe " << i;
    }
}

// ---- Boost.Geometry reference ------------------------------------------------

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;

using Ring = std::vector<std::array<double, 2>>;

// A star-shaped chain around (cx, cy): radii between rMin and rMax at sorted
// angles, every third edge an outward arc, every third a Bezier, the rest
// straight. reverse makes it clockwise.
DesignElement *starChain(std::mt19937 &rng, double cx, double cy, double rMin, double rMax, bool reverse)
{
    std::uniform_real_distribution<double> unit(0, 1);
    int n = 5 + (int)(unit(rng) * 8);
    std::vector<Point2> pts;
    for (int i = 0; i < n; i++) {
        double a = (i + 0.2 + 0.6 * unit(rng)) * 2 * M_PI / n;
        double r = rMin + (rMax - rMin) * unit(rng);
        pts.push_back({(float)(cx + r * std::cos(a)), (float)(cy + r * std::sin(a))});
    }
    if (reverse)
        std::reverse(pts.begin(), pts.end());
    DesignElement *head = nullptr;
    for (int i = 0; i < n; i++) {
        Point2 p = pts[i], q = pts[(i + 1) % n];
        // Bulges stay small against the spacing of the star's points, so the
        // chain stays simple; the bulge is to the right (outward for a
        // counter-clockwise chain).
        double dx = q.x - p.x, dy = q.y - p.y;
        double bulge = 0.1 + 0.15 * unit(rng);
        switch (i % 3) {
        case 0:
            elemAppend(&head, arcThrough(p, q, (float)(reverse ? -0.5 : 0.5)));
            break;
        case 1: {
            double nx = dy * bulge, ny = -dx * bulge;
            Point2 c1 = {(float)(p.x + dx / 3 + nx), (float)(p.y + dy / 3 + ny)};
            Point2 c2 = {(float)(p.x + 2 * dx / 3 - nx * 0.5), (float)(p.y + 2 * dy / 3 - ny * 0.5)};
            elemAppend(&head, bezier(p, c1, c2, q));
            break;
        }
        default:
            elemAppend(&head, layerfix::line(p.x, p.y, q.x, q.y));
        }
    }
    return head;
}

Ring flattenChain(const DesignElement *head)
{
    Ring ring;
    for (const DesignElement *e = head; e != nullptr; e = e->next)
        regionfix::flatten(e, 400, &ring);
    return ring;
}

double segDistance(double px, double py, const std::array<double, 2> &a, const std::array<double, 2> &b)
{
    double dx = b[0] - a[0], dy = b[1] - a[1];
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - a[0]) * dx + (py - a[1]) * dy) / len2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(px - a[0] - t * dx, py - a[1] - t * dy);
}

TEST(ClassifyPoint, AgreesWithBoostGeometry)
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int poly = 0; poly < 20; poly++) {
        DesignElement *outline = starChain(rng, 50, 50, 25, 45, false);
        std::vector<Ring> rings = {flattenChain(outline)};
        int holes = poly % 3;
        for (int h = 0; h < holes; h++) {
            // Holes sit inside the outline's smallest radius, apart.
            double hx = 50 + (h == 0 ? -9 : 9);
            DesignElement *hole = starChain(rng, hx, 50, 3, 7, true);
            rings.push_back(flattenChain(hole));
            elemConcat(hole, &outline);
        }
        BPolygon ref;
        for (auto &p : rings[0])
            bg::append(ref.outer(), BPoint(p[0], p[1]));
        ref.inners().resize(rings.size() - 1);
        for (size_t k = 1; k < rings.size(); k++)
            for (auto &p : rings[k])
                bg::append(ref.inners()[k - 1], BPoint(p[0], p[1]));
        bg::correct(ref);
        std::string why;
        ASSERT_TRUE(bg::is_valid(ref, why)) << "polygon " << poly << ": " << why;

        LayerNode *t = tree(outline);
        int checked = 0, inside = 0;
        while (checked < 1000) {
            double x = unit(rng) * 100, y = unit(rng) * 100;
            double nearest = 1e9;
            for (auto &ring : rings)
                for (size_t i = 0; i < ring.size(); i++)
                    nearest = std::min(nearest, segDistance(x, y, ring[i], ring[(i + 1) % ring.size()]));
            if (nearest < 0.01)
                continue;
            Point2 p = {(float)x, (float)y};
            int expected = bg::within(BPoint(x, y), ref) ? 1 : 2;
            inside += expected == 1;
            ASSERT_EQ(loopClassifyPoint(&p, t, GEOM_TOL), expected)
                << "polygon " << poly << " point " << x << "," << y;
            checked++;
        }
        EXPECT_GT(inside, 100);
        nodeFreeTree(&t);
    }
}

// ---- Cached chain state ------------------------------------------------------

// Every node's chain state, left to right.
std::vector<int> chainStates(const LayerNode *root)
{
    std::vector<int> out;
    std::vector<const LayerNode *> stack{root};
    while (!stack.empty()) {
        const LayerNode *x = stack.back();
        stack.pop_back();
        out.push_back(x->chainState);
        if (x->type == NODE_LEAF)
            continue;
        if (x->right != nullptr)
            stack.push_back(x->right);
        if (x->left != nullptr)
            stack.push_back(x->left);
    }
    return out;
}

DesignElement *ngon(int n, float r)
{
    std::vector<Point2> pts;
    for (int i = 0; i < n; i++) {
        double a = 2 * M_PI * i / n;
        pts.push_back({(float)(r * std::cos(a)), (float)(r * std::sin(a))});
    }
    DesignElement *head = nullptr, *tail = nullptr;
    for (int i = 0; i < n; i++) {
        const Point2 &a = pts[i], &b = pts[(i + 1) % n];
        elemAppendTail(layerfix::line(a.x, a.y, b.x, b.y), &head, &tail);
    }
    return head;
}

struct Answer {
    int code;
    bool flag;
    float angle;
};

Answer classify(LayerNode *t, Point2 p)
{
    Answer a{};
    a.code = loopClassifyPointEx(&p, t, &a.angle, &a.flag);
    return a;
}

// The same elements, in the same order, in a tree built afresh.
Answer classifyFresh(LayerNode *t, Point2 p)
{
    DesignElement *first;
    nodeCollectElements(t, &first);
    LayerNode *fresh = tree(elemCopyList(first));
    Answer a = classify(fresh, p);
    nodeFreeTree(&fresh);
    return a;
}

// After each kind of edit the tree answers as a tree built afresh over its
// elements: the state found at the first classification does not outlive
// the shape it was found for.
TEST(ClassifyPoint, ChainStateFollowsEdits)
{
    LayerNode *t = tree(ngon(200, 50));
    const std::vector<Point2> probes = {{0, 0}, {49.9f, 0}, {60, 0}, {0, -49.97f}, {30, 30}};
    auto expectFresh = [&](const char *edit, bool flag) {
        for (const Point2 &p : probes) {
            Answer a = classify(t, p), f = classifyFresh(t, p);
            EXPECT_EQ(a.code, f.code) << edit << " at " << p.x << "," << p.y;
            EXPECT_EQ(a.flag, f.flag) << edit;
            EXPECT_EQ(a.flag, flag) << edit;
            EXPECT_NEAR(a.angle, f.angle, 1e-3) << edit;
        }
        EXPECT_EQ(t->chainState, flag ? NODE_CHAIN_BROKEN : NODE_CHAIN_CONTINUOUS) << edit;
    };
    expectFresh("none", false);
    std::vector<int> states = chainStates(t);
    EXPECT_EQ(std::count(states.begin(), states.end(), (int)NODE_CHAIN_CONTINUOUS), (long)states.size());

    // A leaf taken out leaves a gap; a bridging line put in at its key closes it.
    LayerNode *leaf = nullptr;
    layerFindKey(t, 150, &leaf);
    ASSERT_NE(leaf, nullptr);
    Point2 s, e;
    elemStart(leaf->element, &s);
    elemEnd(leaf->element, &e);
    nodeRemove(leaf);
    nodeFreeTree(&leaf);
    expectFresh("removed", true);
    DesignElement *bridge = elemNewLine(&s, &e);
    bridge->orderKey = 150;
    layerInsertElement(bridge, t, &leaf);
    expectFresh("bridged", false);

    // An end moved in place, followed by the refresh of its leaf.
    Point2 moved = {e.x + 0.1f, e.y};
    elemSetEnds(&s, &moved, bridge);
    nodeRefreshUp(leaf);
    expectFresh("end moved", true);
    elemSetEnds(&s, &e, bridge);
    nodeRefreshUp(leaf);
    expectFresh("end restored", false);

    // Cut at its middle the leaf becomes two pieces of the same chain.
    CurveHit hit = {(s.x + e.x) / 2, (s.y + e.y) / 2, 0.5f, 0.5f};
    loopSplitLeaf(&hit, 1, 1, leaf);
    ASSERT_EQ(leaf->type, NODE_BRANCH);
    expectFresh("split", false);

    // A stray element after the last key.
    Point2 a = {0, 0}, b = {1, 1};
    DesignElement *stray = elemNewLine(&a, &b);
    stray->orderKey = 5000;
    layerInsertElement(stray, t, nullptr);
    expectFresh("stray", true);
    nodeFreeTree(&t);
}

// The region's own tree is walked only when linking its elements would find
// no break (ends apart by 0.005 or more), and then it answers exactly as the
// general way does; seeded outlines with gaps, second loops and gaps below
// the tolerance.
TEST(ClassifyPoint, OwnTreeOnlyForOneChain)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> unit(0, 1);
    int fast = 0, general = 0;
    for (int region = 0; region < 40; region++) {
        DesignElement *list = starChain(rng, 50, 50, 25, 45, false);
        int kind = region % 4;  // 0 closed, 1 gap 0.01, 2 gap 0.004, 3 with a hole
        if (kind == 1 || kind == 2) {
            DesignElement *e = list->next->next;  // every third element is straight
            Point2 start, end;
            elemStart(e, &start);
            elemEnd(e, &end);
            start.x += kind == 1 ? 0.01f : 0.004f;
            elemSetEnds(&start, &end, e);
        } else if (kind == 3) {
            elemConcat(starChain(rng, 50, 50, 3, 7, true), &list);
        }
        bool broken = false;
        for (DesignElement *e = list; e->next != nullptr; e = e->next) {
            Point2 end, start;
            elemEnd(e, &end);
            elemStart(e->next, &start);
            broken =
                broken || std::fabs(end.x - start.x) >= GEOM_TOL || std::fabs(end.y - start.y) >= GEOM_TOL;
        }
        LayerNode *t = tree(list);
        for (int i = 0; i < 25; i++) {
            Point2 p = {(float)(unit(rng) * 100), (float)(unit(rng) * 100)};
            Answer a = classify(t, p);
            ASSERT_EQ(t->chainState, broken ? NODE_CHAIN_BROKEN : NODE_CHAIN_CONTINUOUS) << region;
            if (broken) {
                EXPECT_TRUE(a.flag) << region;
                general++;
                continue;
            }
            // Forced the general way: link, find no break, walk the tree.
            t->chainState = NODE_CHAIN_BROKEN;
            Answer g = classify(t, p);
            t->chainState = NODE_CHAIN_UNKNOWN;
            EXPECT_EQ(a.code, g.code) << region;
            EXPECT_EQ(a.flag, g.flag) << region;
            EXPECT_EQ(a.angle, g.angle) << region;
            fast++;
        }
        nodeFreeTree(&t);
    }
    EXPECT_GT(fast, 200);
    EXPECT_GT(general, 200);
}

// A region tree that is one long chain (a run of equal keys inserted one by
// one): classification neither recurses down it nor copies it.
TEST(ClassifyPoint, DeepTreeOfOneChain)
{
    const int n = 100000;
    LayerNode *t = layerfix::insertOneByOne(ngon(n, 1000), 100, 0);
    ASSERT_GT(layerfix::treeDepth(t), n / 2);
    Point2 centre = {0, 0}, outside = {1001, 0}, edge = {1000, 0};
    EXPECT_EQ(classify(t, centre).code, 1);
    EXPECT_FALSE(classify(t, centre).flag);
    EXPECT_EQ(t->chainState, NODE_CHAIN_CONTINUOUS);
    EXPECT_EQ(classify(t, outside).code, 2);
    EXPECT_EQ(classify(t, edge).code, 0);
    nodeFreeTree(&t);
}

}  // namespace
