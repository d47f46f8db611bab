// Chain offsetting: outlines built by code, offset, and the result checked
// against the exact offset geometry (sides, radii, areas) and for being made
// of closed loops running the wanted way.
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/offset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/layer_fixture.h"
#include "support/region_fixture.h"
#include "designlib/doc/curve.h"
#include "designlib/core/xform.h"

namespace {

using layerfix::arc;
using layerfix::line;

struct ListFree {
    DesignElement *list;
    ~ListFree() { elemFreeList(&list); }
};

DesignElement *polyline(const std::vector<Point2> &pts, bool closed)
{
    DesignElement *head = nullptr, *tail = nullptr;
    size_t n = pts.size();
    size_t count = closed ? n : n - 1;
    for (size_t i = 0; i < count; i++) {
        const Point2 &a = pts[i], &b = pts[(i + 1) % n];
        elemAppendTail(line(a.x, a.y, b.x, b.y), &head, &tail);
    }
    return head;
}

DesignElement *offsetCircle(float r)
{
    return arc(0, 0, r, -static_cast<float>(M_PI_2), static_cast<float>(2 * M_PI));
}

// Closed loops: split at breaks, each loop's end meets its start.
std::vector<std::vector<const DesignElement *>> loops(const DesignElement *list)
{
    std::vector<std::vector<const DesignElement *>> out;
    std::vector<const DesignElement *> cur;
    for (const DesignElement *e = list; e != nullptr; e = e->next) {
        cur.push_back(e);
        Point2 s, end;
        elemStart(cur.front(), &s);
        elemEnd(e, &end);
        if (geomSamePoint(&s, &end)) {
            out.push_back(cur);
            cur.clear();
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

float loopArea(const std::vector<const DesignElement *> &loop)
{
    std::vector<DesignElement *> copies;
    DesignElement *head = nullptr, *tail = nullptr;
    for (const DesignElement *e : loop) {
        DesignElement *c = elemCopy(e);
        c->next = nullptr;
        elemAppendTail(c, &head, &tail);
    }
    float area = chainSignedArea(head);
    elemFreeList(&head);
    return area;
}

void expectSameList(const DesignElement *a, const DesignElement *b)
{
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        EXPECT_EQ(a->line.seg.start.x, b->line.seg.start.x);
        EXPECT_EQ(a->line.seg.start.y, b->line.seg.start.y);
        EXPECT_EQ(a->line.seg.end.x, b->line.seg.end.x);
        EXPECT_EQ(a->line.seg.end.y, b->line.seg.end.y);
        EXPECT_EQ(a->line.seg.radius, b->line.seg.radius);
    }
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

// The rectangle by both signs: sides move exactly and the corners stay
// sharp (every vertex is a corner of the expected rectangle).
TEST(OffsetOutline, RectangleBothWays)
{
    struct Case {
        float d;
        float x0, y0, x1, y1;
    } cases[] = {{-5, 5, 5, 95, 45}, {5, -5, -5, 105, 55}};
    for (const Case &c : cases) {
        ListFree source{polyline({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, true)};
        ListFree before{elemCopyList(source.list)};
        ListFree result{offsOffsetOutline(c.d, 1, 1, source.list)};
        expectSameList(source.list, before.list);
        ASSERT_NE(result.list, nullptr) << "d " << c.d;
        auto ls = loops(result.list);
        ASSERT_EQ(ls.size(), 1u);
        EXPECT_NEAR(loopArea(ls[0]), (c.x1 - c.x0) * (c.y1 - c.y0), 1e-2) << "d " << c.d;
        EXPECT_EQ(ls[0].size(), 4u) << "d " << c.d;
        for (const DesignElement *e : ls[0]) {
            const Point2 &p = e->line.seg.start;
            bool cornerX = std::fabs(p.x - c.x0) < 1e-4 || std::fabs(p.x - c.x1) < 1e-4;
            bool cornerY = std::fabs(p.y - c.y0) < 1e-4 || std::fabs(p.y - c.y1) < 1e-4;
            EXPECT_TRUE(cornerX && cornerY) << "d " << c.d << " vertex " << p.x << "," << p.y;
        }
    }
}

TEST(OffsetOutline, CircleShrinksOrVanishes)
{
    {
        ListFree source{offsetCircle(4)};
        ListFree result{offsOffsetOutline(-3, 1, 1, source.list)};
        ASSERT_NE(result.list, nullptr);
        EXPECT_EQ(result.list->next, nullptr);
        EXPECT_NEAR(result.list->line.seg.radius, 1.0f, 1e-4);
        EXPECT_NEAR(loopArea({result.list}), static_cast<float>(M_PI), 1e-3);
    }
    {
        ListFree source{offsetCircle(4)};
        ListFree result{offsOffsetOutline(-5, 1, 1, source.list)};
        EXPECT_EQ(result.list, nullptr);
    }
}

// A whole circle of radius 4, drawn from any start angle and either way
// round, grows or shrinks to one circle of the offset radius (or to
// nothing). Its end lands a hair off its start in float, either side.
TEST(OffsetOutline, CircleFromAnyStartAngle)
{
    struct Case {
        float sweep;
        float d;
        float radius;  // -1: nothing left
    } cases[] = {
        {1, -3, 1}, {1, -1, 3}, {1, 1, 5}, {1, 5, 9}, {-1, -3, 7}, {-1, 1, 3}, {-1, 5, -1},
    };
    for (float a0 : {0.0f, 1.0f, static_cast<float>(M_PI_2), static_cast<float>(M_PI),
                     -static_cast<float>(M_PI_2), 2.5f}) {
        for (const Case &c : cases) {
            ListFree source{arc(0, 0, 4, a0, c.sweep * static_cast<float>(2 * M_PI))};
            ListFree before{elemCopyList(source.list)};
            ListFree result{offsOffsetOutline(c.d, 1, 1, source.list)};
            expectSameList(source.list, before.list);
            if (c.radius < 0) {
                EXPECT_EQ(result.list, nullptr) << "start " << a0 << " sweep " << c.sweep << " d " << c.d;
                continue;
            }
            ASSERT_NE(result.list, nullptr) << "start " << a0 << " sweep " << c.sweep << " d " << c.d;
            EXPECT_EQ(result.list->next, nullptr) << "start " << a0 << " sweep " << c.sweep << " d " << c.d;
            EXPECT_NEAR(result.list->line.seg.radius, c.radius, 1e-4) << "start " << a0 << " d " << c.d;
            EXPECT_NEAR(std::fabs(loopArea({result.list})), static_cast<float>(M_PI) * c.radius * c.radius,
                        1e-3f * c.radius * c.radius)
                << "start " << a0 << " sweep " << c.sweep << " d " << c.d;
        }
    }
}

TEST(OffsetOutline, TinyDistanceCopies)
{
    for (float d : {0.0f, 0.005f, -0.005f}) {
        ListFree source{polyline({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, true)};
        ListFree result{offsOffsetOutline(d, 1, 1, source.list)};
        expectSameList(source.list, result.list);
        EXPECT_NE(source.list, result.list);
    }
}

// An open chain goes to one side and stays open.
TEST(OffsetOutline, OpenChainStaysOpen)
{
    ListFree source{polyline({{0, 0}, {50, 0}, {50, 30}}, false)};
    ListFree before{elemCopyList(source.list)};
    ListFree result{offsOffsetOutline(-2, 1, 1, source.list)};
    expectSameList(source.list, before.list);
    ASSERT_NE(result.list, nullptr);
    Point2 s, e;
    chainEnds(result.list, &s, &e);
    EXPECT_NEAR(s.x, 0, 1e-4);
    EXPECT_NEAR(s.y, 2, 1e-4);
    EXPECT_NEAR(e.x, 48, 1e-4);
    EXPECT_NEAR(e.y, 30, 1e-4);
    EXPECT_FALSE(geomSamePoint(&s, &e));
}

// An open U whose offset crosses itself end to start closes into a loop.
TEST(OffsetOutline, OpenChainClosingOnItself)
{
    ListFree source{polyline({{0, 0}, {50, 0}, {50, 30}, {0, 30}, {0, 2}}, false)};
    ListFree result{offsOffsetOutline(-5, 1, 1, source.list)};
    ASSERT_NE(result.list, nullptr);
    auto ls = loops(result.list);
    ASSERT_EQ(ls.size(), 1u);
    Point2 s, e;
    elemStart(ls[0].front(), &s);
    elemEnd(ls[0].back(), &e);
    EXPECT_TRUE(geomSamePoint(&s, &e));
    EXPECT_NEAR(loopArea(ls[0]), 40.0f * 20.0f, 0.05f);
}

// Two 40 mm squares joined by a 6 mm corridor, shrunk by 5: the corridor
// closes and two counter-clockwise 30 mm squares remain.
TEST(OffsetOutline, DumbbellSplitsInTwo)
{
    ListFree source{polyline({{0, 0},
                              {40, 0},
                              {40, 17},
                              {60, 17},
                              {60, 0},
                              {100, 0},
                              {100, 40},
                              {60, 40},
                              {60, 23},
                              {40, 23},
                              {40, 40},
                              {0, 40}},
                             true)};
    ListFree result{offsOffsetOutline(-5, 1, 1, source.list)};
    ASSERT_NE(result.list, nullptr);
    auto ls = loops(result.list);
    ASSERT_EQ(ls.size(), 2u);
    for (const auto &loop : ls) {
        EXPECT_NEAR(loopArea(loop), 900.0f, 0.05f);
        for (const DesignElement *e : loop) {
            EXPECT_FALSE(e->line.seg.start.x > 36 && e->line.seg.start.x < 64) << e->line.seg.start.x;
        }
    }
}

TEST(OffsetOutline, LShapeGrows)
{
    ListFree source{polyline({{0, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 50}, {0, 50}}, true)};
    float area = chainSignedArea(source.list);
    ListFree result{offsOffsetOutline(5, 1, 1, source.list)};
    ASSERT_NE(result.list, nullptr);
    auto ls = loops(result.list);
    ASSERT_EQ(ls.size(), 1u);
    EXPECT_GT(loopArea(ls[0]), area);
    // Exact mitred grow: (70 x 30) + (30 x 35) minus nothing = 2100 + 1050.
    EXPECT_NEAR(loopArea(ls[0]), 70.0f * 30.0f + 30.0f * 30.0f, 0.05f);
}

TEST(OffsJointTurnsLeft, Table)
{
    struct Case {
        const char *name;
        DesignElement *s, *q;
        bool left;
    } cases[] = {
        {"east then north", line(0, 0, 30, 0), line(30, 0, 30, 30), true},
        {"east then south", line(0, 0, 30, 0), line(30, 0, 30, -30), false},
        {"arc bending left then straight", arc(0, 5, 5, -static_cast<float>(M_PI_2), 1.0f),
         line(5 * std::sin(1.0f), 5 - 5 * std::cos(1.0f), 0, 10), true},
    };
    for (Case &c : cases) {
        EXPECT_EQ(offsJointTurnsLeft(c.s, c.q), c.left) << c.name;
        elemFree(&c.s);
        elemFree(&c.q);
    }
}

TEST(OffsTreesCross, Table)
{
    struct Case {
        const char *name;
        std::vector<DesignElement *> a, b;
        bool expected;
    };
    auto bezier = [](float x) {
        DesignElement *e;
        elemNew(&e, ELEM_BEZIER);
        e->bezier.p[0] = {x, 0};
        e->bezier.p[1] = {x + 1, 5};
        e->bezier.p[2] = {x + 2, 5};
        e->bezier.p[3] = {x + 3, 0};
        return e;
    };
    std::vector<Case> cases = {
        {"crossing", {line(0, 0, 10, 10), line(20, 0, 30, 0)}, {line(0, 10, 10, 0)}, true},
        {"touching within 0.005", {line(0, 0, 10, 0)}, {line(5, 0.004f, 5, 10)}, true},
        {"boxes apart", {line(0, 0, 10, 0)}, {line(0, 0.02f, 10, 0.02f), line(11, 0, 20, 0)}, false},
        {"beziers only", {bezier(0)}, {bezier(1)}, false},
    };
    for (Case &c : cases) {
        LayerNode *ta = nullptr, *tb = nullptr;
        DesignElement *ha = nullptr, *hb = nullptr, *t = nullptr;
        for (DesignElement *e : c.a)
            elemAppendTail(e, &ha, &t);
        t = nullptr;
        for (DesignElement *e : c.b)
            elemAppendTail(e, &hb, &t);
        layerBuild(ha, 1, &ta);
        layerBuild(hb, 1, &tb);
        EXPECT_EQ(offsTreesCross(ta, tb), c.expected) << c.name;
        nodeFreeTree(&ta);
        nodeFreeTree(&tb);
    }
}

// Trees of one key are chains as deep as they are long; the descent must
// not run out of stack on them.
TEST(OffsTreesCross, ChainDeepTrees)
{
    const int n = 60000;
    DesignElement *teeth = nullptr;
    for (int i = 0; i < n; i++)
        elemAppend(&teeth, line(i, -1, i, 1));
    LayerNode *comb = layerfix::insertOneByOne(teeth, 100, 0);
    ASSERT_GT(layerfix::treeDepth(comb), n / 2);
    LayerNode *far = nullptr, *beside = nullptr;
    layerBuild(line(n - 1.5f, 0, n, 0), 1, &far);
    layerBuild(line(n - 0.9f, 0, n - 0.1f, 0), 1, &beside);
    EXPECT_TRUE(offsTreesCross(comb, far));
    EXPECT_TRUE(offsTreesCross(far, comb));
    EXPECT_FALSE(offsTreesCross(comb, beside));
    nodeFreeTree(&comb);
    nodeFreeTree(&far);
    nodeFreeTree(&beside);
}

// Open chains whose first or last offset is used up by a concave turn: the
// surviving offset ends at the crossing of the two, not where it was.
TEST(OffsetOutline, OpenChainEndJointsMoveToTheCrossing)
{
    struct Case {
        const char *name;
        std::vector<Point2> pts;
        Point2 start, end;
    } cases[] = {
        {"short first element", {{0, 0}, {1, 0}, {1, 30}}, {-1, 2}, {-1, 30}},
        {"short last element", {{-30, 0}, {0, 0}, {0, 1}}, {-30, 2}, {-2, 2}},
    };
    for (const Case &c : cases) {
        ListFree source{polyline(c.pts, false)};
        ListFree result{offsOffsetOutline(-2, 1, 1, source.list)};
        ASSERT_NE(result.list, nullptr) << c.name;
        EXPECT_EQ(result.list->next, nullptr) << c.name;
        Point2 s, e;
        chainEnds(result.list, &s, &e);
        EXPECT_NEAR(s.x, c.start.x, 1e-4) << c.name;
        EXPECT_NEAR(s.y, c.start.y, 1e-4) << c.name;
        EXPECT_NEAR(e.x, c.end.x, 1e-4) << c.name;
        EXPECT_NEAR(e.y, c.end.y, 1e-4) << c.name;
    }
}

// A 100 x 50 rectangle with corners rounded by 2: shrinking by 1 keeps
// arcs of radius 1; by 2 the arcs vanish to points and the sides meet
// there; by 3 they turn inside out and the sides are trimmed to their
// crossing; growing by 2 gives arcs of radius 4. Each result is one closed
// counter-clockwise loop with the exact area.
TEST(OffsetOutline, RoundedRectangle)
{
    struct Case {
        float d;
        size_t pieces;
        float arcRadius;  // -1: no arcs
        float area;
    } cases[] = {
        {-1, 8, 1, 98.0f * 48.0f - (4.0f - static_cast<float>(M_PI))},
        {-2, 4, -1, 96.0f * 46.0f},
        {-3, 4, -1, 94.0f * 44.0f},
        {2, 8, 4, 104.0f * 54.0f - (4.0f - static_cast<float>(M_PI)) * 16.0f},
    };
    for (const Case &c : cases) {
        const float r = 2, h = static_cast<float>(M_PI_2);
        DesignElement *head = nullptr, *tail = nullptr;
        elemAppendTail(line(r, 0, 100 - r, 0), &head, &tail);
        elemAppendTail(arc(100 - r, r, r, -h, h), &head, &tail);
        elemAppendTail(line(100, r, 100, 50 - r), &head, &tail);
        elemAppendTail(arc(100 - r, 50 - r, r, 0, h), &head, &tail);
        elemAppendTail(line(100 - r, 50, r, 50), &head, &tail);
        elemAppendTail(arc(r, 50 - r, r, h, h), &head, &tail);
        elemAppendTail(line(0, 50 - r, 0, r), &head, &tail);
        elemAppendTail(arc(r, r, r, 2 * h, h), &head, &tail);
        ListFree source{head};
        ListFree result{offsOffsetOutline(c.d, 1, 1, source.list)};
        ASSERT_NE(result.list, nullptr) << "d " << c.d;
        auto ls = loops(result.list);
        ASSERT_EQ(ls.size(), 1u) << "d " << c.d;
        EXPECT_EQ(ls[0].size(), c.pieces) << "d " << c.d;
        EXPECT_NEAR(loopArea(ls[0]), c.area, 0.02f) << "d " << c.d;
        for (size_t i = 0; i < ls[0].size(); i++) {
            const Segment &s = ls[0][i]->line.seg;
            const Segment &n = ls[0][(i + 1) % ls[0].size()]->line.seg;
            EXPECT_TRUE(geomSamePoint(&s.end, &n.start)) << "d " << c.d << " piece " << i;
            if (s.radius > 0)
                EXPECT_NEAR(s.radius, c.arcRadius, 1e-4) << "d " << c.d;
            else
                EXPECT_TRUE(std::fabs(s.start.x - s.end.x) < 1e-4 || std::fabs(s.start.y - s.end.y) < 1e-4)
                    << "d " << c.d << " piece " << i << " is not a side";
        }
    }
}

// A regular 30-gon (apothem 30) with every corner rounded by an arc of
// radius 2, shrunk by 3: each of the 30 arcs' offsets turns inside out into
// a straight piece, far more than a small fixed table of them would hold.
// Every one goes and its neighbours meet at their crossing: the sharp
// 30-gon inset by 3, with no stray straight piece at any corner.
TEST(OffsetOutline, ManyCollapsedCornerArcs)
{
    const int n = 30;
    const double apothem = 30, r = 2, half = M_PI / n;
    // Corner k of the regular 30-gon of the given apothem, at angle
    // (2k + 1) half. The rounding arcs are centred on the corners of the
    // 30-gon of apothem 30 - r.
    auto polygonCorner = [&](int k, double distance) {
        double a = (2 * k + 1) * half;
        double rr = distance / std::cos(half);
        return Point2{static_cast<float>(rr * std::cos(a)), static_cast<float>(rr * std::sin(a))};
    };
    DesignElement *head = nullptr, *tail = nullptr;
    for (int k = 0; k < n; k++) {
        Point2 c = polygonCorner(k, apothem - r);
        Point2 cNext = polygonCorner(k + 1, apothem - r);
        float a0 = static_cast<float>((2 * k) * half);  // the side's outward normal before the corner
        float a1 = static_cast<float>((2 * k + 2) * half);
        DesignElement *corner = arc(c.x, c.y, static_cast<float>(r), a0, a1 - a0);
        Point2 from = corner->line.seg.end;
        Point2 to = {static_cast<float>(cNext.x + r * std::cos(a1)),
                     static_cast<float>(cNext.y + r * std::sin(a1))};
        elemAppendTail(corner, &head, &tail);
        elemAppendTail(line(from.x, from.y, to.x, to.y), &head, &tail);
    }
    ListFree source{head};
    ListFree result{offsOffsetOutline(-3, 1, 1, source.list)};
    ASSERT_NE(result.list, nullptr);
    auto ls = loops(result.list);
    ASSERT_EQ(ls.size(), 1u);
    EXPECT_EQ(ls[0].size(), static_cast<size_t>(n));
    const double insetCornerDistance = (apothem - 3) / std::cos(half);
    for (size_t i = 0; i < ls[0].size(); i++) {
        const Segment &s = ls[0][i]->line.seg;
        const Segment &next = ls[0][(i + 1) % ls[0].size()]->line.seg;
        EXPECT_LT(s.radius, 0.0f) << "piece " << i;
        EXPECT_TRUE(geomSamePoint(&s.end, &next.start)) << "piece " << i;
        // Every vertex is a corner of the inset 30-gon.
        EXPECT_NEAR(std::hypot(s.start.x, s.start.y), insetCornerDistance, 1e-3) << "piece " << i;
    }
    double insetArea = n * (apothem - 3) * (apothem - 3) * std::tan(half);
    EXPECT_NEAR(loopArea(ls[0]), insetArea, 0.05);
}

// A circle of radius 20 drawn as 1,000 sides of 0.126 mm: every joint is
// nearly straight. Grown by 5, the offsets' ends lie a few hundredths apart
// on each other's lines and are joined end to end; shrunk by 5, the sides
// are trimmed to their crossings. Either way one closed loop of 1,000
// straight sides with the area of the exact offset.
TEST(OffsetOutline, FinelyDividedCircle)
{
    const int n = 1000;
    std::vector<Point2> pts;
    for (int i = 0; i < n; i++) {
        double a = 2 * M_PI * i / n;
        pts.push_back({static_cast<float>(20 * std::cos(a)), static_cast<float>(20 * std::sin(a))});
    }
    double apothem = 20 * std::cos(M_PI / n);
    double side = 40 * std::sin(M_PI / n);
    double area = 0.5 * n * side * apothem;
    struct Case {
        float d;
        double area;
    } cases[] = {
        {5, area + 5 * n * side + 25 * M_PI},
        {-5, n * (apothem - 5) * (apothem - 5) * std::tan(M_PI / n)},
    };
    for (const Case &c : cases) {
        ListFree source{polyline(pts, true)};
        ListFree result{offsOffsetOutline(c.d, 1, 1, source.list)};
        ASSERT_NE(result.list, nullptr) << "d " << c.d;
        auto ls = loops(result.list);
        ASSERT_EQ(ls.size(), 1u) << "d " << c.d;
        EXPECT_EQ(ls[0].size(), static_cast<size_t>(n)) << "d " << c.d;
        for (size_t i = 0; i < ls[0].size(); i++) {
            const Segment &s = ls[0][i]->line.seg;
            const Segment &next = ls[0][(i + 1) % ls[0].size()]->line.seg;
            EXPECT_TRUE(geomSamePoint(&s.end, &next.start)) << "d " << c.d << " piece " << i;
            EXPECT_LT(s.radius, 0.0f) << "d " << c.d << " piece " << i;
        }
        EXPECT_NEAR(loopArea(ls[0]), c.area, 0.05) << "d " << c.d;
    }
}

// A 20 mm square whose corner at (20, 0) is cut by an arc of radius 2 from
// (19, 0) to (20, 1), meeting both sides at a kink. Offsets by -1 and +2
// keep an arc of radius 1 or 4 trimmed to the offset sides; by -2 the arc's
// offset vanishes into its centre and the pieces either side are joined
// across it; by -3 it turns inside out and goes. Each result is one closed
// loop whose area is the offset square's less the corner the arc cuts off.
TEST(OffsetOutline, KinkedCornerArc)
{
    const Point2 centre = {18.177124f, 1.822876f};  // of the arc through (19, 0) and (20, 1)
    // The corner of the square [lo, hi]^2 at (hi, lo) cut by a circle of
    // radius r around centre (the figure is symmetric about x + y = 20): the
    // right triangle the circle cuts off less the circular segment over its
    // hypotenuse.
    auto cornerCut = [&](double hi, double lo, double r) {
        double cy = centre.y - lo;
        double leg = hi - (centre.x + std::sqrt(r * r - cy * cy));
        double chord = leg * std::sqrt(2.0);
        double angle = 2 * std::asin(chord / (2 * r));
        return 0.5 * leg * leg - 0.5 * r * r * (angle - std::sin(angle));
    };
    struct Case {
        float d;
        size_t pieces;
        float arcRadius;  // -1: no arc left
        double area;
    } cases[] = {
        {-1, 5, 1, 18.0 * 18.0 - cornerCut(19, 1, 1)},
        {-2, 4, -1, 16.0 * 16.0},
        {-3, 4, -1, 14.0 * 14.0},
        {2, 5, 4, 24.0 * 24.0 - cornerCut(22, -2, 4)},
    };
    for (const Case &c : cases) {
        DesignElement *head = nullptr, *tail = nullptr;
        elemAppendTail(line(0, 0, 19, 0), &head, &tail);
        elemAppendTail(regionfix::arcThrough({19, 0}, {20, 1}, 0.7227342f), &head, &tail);
        elemAppendTail(line(20, 1, 20, 20), &head, &tail);
        elemAppendTail(line(20, 20, 0, 20), &head, &tail);
        elemAppendTail(line(0, 20, 0, 0), &head, &tail);
        ListFree source{head};
        ListFree result{offsOffsetOutline(c.d, 1, 1, source.list)};
        ASSERT_NE(result.list, nullptr) << "d " << c.d;
        auto ls = loops(result.list);
        ASSERT_EQ(ls.size(), 1u) << "d " << c.d;
        EXPECT_EQ(ls[0].size(), c.pieces) << "d " << c.d;
        EXPECT_NEAR(loopArea(ls[0]), c.area, 0.005) << "d " << c.d;
        int arcs = 0;
        for (size_t i = 0; i < ls[0].size(); i++) {
            const Segment &s = ls[0][i]->line.seg;
            const Segment &n = ls[0][(i + 1) % ls[0].size()]->line.seg;
            EXPECT_TRUE(geomSamePoint(&s.end, &n.start)) << "d " << c.d << " piece " << i;
            if (s.radius > 0) {
                arcs++;
                EXPECT_NEAR(s.radius, c.arcRadius, 1e-4) << "d " << c.d;
                EXPECT_NEAR(s.centre.x, centre.x, 1e-4) << "d " << c.d;
                EXPECT_NEAR(s.centre.y, centre.y, 1e-4) << "d " << c.d;
            }
        }
        EXPECT_EQ(arcs, c.arcRadius > 0 ? 1 : 0) << "d " << c.d;
    }
}

// Two overlapping outlines grown together: walking their offsets also
// closes a loop round the overlap, running the wanted way too, but it meets
// the outline already kept at vertices where the two turn differently, so
// only the outline of the union remains.
TEST(OffsetOutline, OverlapLoopDropped)
{
    struct Case {
        const char *name;
        std::vector<Point2> first, second;
        float d;
        float area;
    } cases[] = {
        {"offset rectangles by 1",
         {{0, 0}, {20, 0}, {20, 10}, {0, 10}},
         {{10, 5}, {30, 5}, {30, 15}, {10, 15}},
         1,
         22.0f * 12.0f * 2 - 12.0f * 7.0f},
        {"offset rectangles by 3",
         {{0, 0}, {20, 0}, {20, 10}, {0, 10}},
         {{10, 5}, {30, 5}, {30, 15}, {10, 15}},
         3,
         26.0f * 16.0f * 2 - 16.0f * 11.0f},
        {"cross by 1",
         {{0, 0}, {20, 0}, {20, 20}, {0, 20}},
         {{10, -5}, {15, -5}, {15, 25}, {10, 25}},
         1,
         22.0f * 22.0f + 7.0f * 32.0f - 7.0f * 22.0f},
    };
    for (const Case &c : cases) {
        DesignElement *head = polyline(c.first, true);
        elemConcat(polyline(c.second, true), &head);
        ListFree source{head};
        ListFree result{offsOffsetOutline(c.d, 1, 1, source.list)};
        ASSERT_NE(result.list, nullptr) << c.name;
        auto ls = loops(result.list);
        ASSERT_EQ(ls.size(), 1u) << c.name;
        EXPECT_NEAR(loopArea(ls[0]), c.area, 0.01f) << c.name;
    }
}

// A small arc of radius 0.5 leaving the bottom side at a 30 degree kink to
// the right: shrunk by 0.5, the arc's offset vanishes into its centre and
// the corner is rounded round the kink instead, by a fillet of radius 0.5
// that takes the vanished offset's place and meets the offset right side.
TEST(OffsetOutline, FilletReplacesVanishedArc)
{
    const float h = 0.4330127f;  // 0.5 sin 60
    DesignElement *head = nullptr, *tail = nullptr;
    elemAppendTail(line(0, 0, 19, 0), &head, &tail);
    elemAppendTail(arc(19.25f, h, 0.5f, -2.0943951f, 2.0943951f), &head, &tail);
    elemAppendTail(line(19.75f, h, 19.75f, 20), &head, &tail);
    elemAppendTail(line(19.75f, 20, 0, 20), &head, &tail);
    elemAppendTail(line(0, 20, 0, 0), &head, &tail);
    ListFree source{head};
    ListFree result{offsOffsetOutline(-0.5f, 1, 1, source.list)};
    ASSERT_NE(result.list, nullptr);
    auto ls = loops(result.list);
    ASSERT_EQ(ls.size(), 1u);
    ASSERT_EQ(ls[0].size(), 5u);
    const DesignElement *fillet = nullptr;
    for (size_t i = 0; i < ls[0].size(); i++) {
        const Segment &s = ls[0][i]->line.seg;
        const Segment &n = ls[0][(i + 1) % ls[0].size()]->line.seg;
        EXPECT_TRUE(geomSamePoint(&s.end, &n.start)) << "piece " << i;
        if (s.radius > 0)
            fillet = ls[0][i];
    }
    ASSERT_NE(fillet, nullptr);
    const Segment &f = fillet->line.seg;
    EXPECT_NEAR(f.radius, 0.5f, 1e-4);
    EXPECT_NEAR(f.centre.x, 19.0f, 1e-4);
    EXPECT_NEAR(f.centre.y, 0.0f, 1e-4);
    EXPECT_NEAR(f.sweep, -static_cast<float>(M_PI / 6), 1e-4);
    EXPECT_NEAR(f.start.x, 19.0f, 1e-4);
    EXPECT_NEAR(f.start.y, 0.5f, 1e-4);
    EXPECT_NEAR(f.end.x, 19.25f, 1e-4);
    EXPECT_NEAR(f.end.y, h, 1e-4);
    // The inset rectangle [0.5, 19.25] x [0.5, 19.5] and the sliver under
    // its bottom side between the fillet and the right side.
    double theta = M_PI / 6;
    double sliver = 0.5 * 0.25 * (0.5 - h) - 0.5 * 0.25 * (theta - std::sin(theta));
    EXPECT_NEAR(loopArea(ls[0]), 18.75 * 19.0 + sliver, 1e-3);
}

}  // namespace
