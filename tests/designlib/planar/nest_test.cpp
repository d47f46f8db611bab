// Contour nesting and hole bridging: outlines with holes become single
// closed chains (checked for continuity, closure, area and the keyhole
// bridges), groups and islands stay apart, and the geometric helpers
// (inside test, rightmost point, ray) on small fixtures.
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/nest.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "designlib/doc/chain.h"
#include "designlib/doc/curve.h"
#include "designlib/planar/msplit.h"
#include "support/region_fixture.h"

namespace {

using regionfix::polygon;
using regionfix::rectangle;

Contour *contour(DesignElement *chain, int number = 1000)
{
    Contour *c;
    contourNew(&c);
    c->elements = chain;
    c->number = static_cast<int16_t>(number);
    layerBuild(chain, 0, &c->tree);
    return c;
}

Contour *list(std::vector<Contour *> contours)
{
    Contour *head = nullptr;
    for (size_t i = contours.size(); i-- > 0;) {
        contours[i]->next = head;
        head = contours[i];
    }
    return head;
}

std::vector<Contour *> nestItems(Contour *head)
{
    std::vector<Contour *> out;
    for (Contour *c = head; c != nullptr; c = c->next)
        out.push_back(c);
    return out;
}

Point2 nestStartOf(const DesignElement *e)
{
    Point2 p;
    elemStart(e, &p);
    return p;
}

Point2 nestEndOf(const DesignElement *e)
{
    Point2 p;
    elemEnd(e, &p);
    return p;
}

// Every element starts where the one before ends, and the chain closes.
void nestExpectClosedChain(const DesignElement *head, const char *what)
{
    ASSERT_NE(head, nullptr) << what;
    const DesignElement *e = head;
    for (; e->next != nullptr; e = e->next) {
        Point2 a = nestEndOf(e), b = nestStartOf(e->next);
        EXPECT_TRUE(geomSamePoint(&a, &b)) << what << ": gap at (" << a.x << ", " << a.y << ")";
    }
    Point2 a = nestEndOf(e), b = nestStartOf(head);
    EXPECT_TRUE(geomSamePoint(&a, &b)) << what << ": not closed";
}

int nestBridgeCount(const DesignElement *head)
{
    int n = 0;
    for (const DesignElement *e = head; e != nullptr; e = e->next)
        if (e->lineType == kLineTypeBridge) {
            EXPECT_EQ(e->line.penWeight, 0);
            EXPECT_LT(e->line.seg.radius, 0.0f);
            n++;
        }
    return n;
}

void expectPoint(const Point2 &p, float x, float y, const char *what)
{
    EXPECT_NEAR(p.x, x, 1e-3) << what;
    EXPECT_NEAR(p.y, y, 1e-3) << what;
}

TEST(NestAndBridge, SquareWithSquareHoleIsOneKeyholeChain)
{
    // The hole is drawn counter-clockwise: bridging must turn it round.
    Contour *head = list({contour(rectangle(0, 0, 10, 10)), contour(rectangle(4, 3, 6, 7))});
    int16_t counter = 0;
    loopNestAndBridge(&head, &counter);
    std::vector<Contour *> out = nestItems(head);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->tree, nullptr);
    EXPECT_EQ(out[0]->orientationClass, 1);
    EXPECT_EQ(counter, 1);
    std::vector<DesignElement *> chain = layerfix::listOf(out[0]->elements);
    nestExpectClosedChain(out[0]->elements, "keyhole");
    EXPECT_NEAR(chainSignedArea(out[0]->elements), 100 - 8, 1e-3);
    EXPECT_EQ(nestBridgeCount(out[0]->elements), 2);
    // Outline from its start along the bottom and up the right side to the
    // hit, the bridge in, the hole (four sides, clockwise), the bridge back,
    // the rest of the outline.
    ASSERT_EQ(chain.size(), 11u);
    expectPoint(nestStartOf(chain[0]), 0, 0, "outline start");
    expectPoint(nestEndOf(chain[0]), 10, 0, "bottom");
    float hitY = nestEndOf(chain[1]).y;
    EXPECT_TRUE(hitY == 3 || hitY == 7) << hitY;  // a right corner of the hole
    expectPoint(nestEndOf(chain[1]), 10, hitY, "hit on the right side");
    EXPECT_EQ(chain[2]->lineType, kLineTypeBridge);
    expectPoint(nestEndOf(chain[2]), 6, hitY, "bridge in ends at the hole's rightmost point");
    DesignElement *holePart = nullptr;
    for (int i = 3; i < 7; i++)
        elemAppend(&holePart, elemCopy(chain[i]));
    EXPECT_NEAR(chainSignedArea(holePart), -8, 1e-3) << "hole clockwise";
    elemFreeList(&holePart);
    EXPECT_EQ(chain[7]->lineType, kLineTypeBridge);
    expectPoint(nestStartOf(chain[7]), 6, hitY, "bridge back");
    expectPoint(nestEndOf(chain[7]), 10, hitY, "bridge back");
    expectPoint(nestEndOf(chain[8]), 10, 10, "rest of the right side");
    expectPoint(nestEndOf(chain[10]), 0, 0, "outline closes");
    contourFreeList(&head);
}

TEST(NestAndBridge, ClockwiseOutlineAndHolesSideBySide)
{
    // The left hole's ray ends on the right hole (bridged first); the
    // outline is drawn clockwise and comes out counter-clockwise.
    DesignElement *outline = rectangle(0, 0, 20, 10);
    elemReverseList(&outline);
    Contour *head =
        list({contour(rectangle(3, 3, 7, 7)), contour(outline), contour(rectangle(12, 2, 16, 8))});
    int16_t counter = 5;
    loopNestAndBridge(&head, &counter);
    std::vector<Contour *> out = nestItems(head);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(counter, 7);
    nestExpectClosedChain(out[0]->elements, "two holes");
    EXPECT_NEAR(chainSignedArea(out[0]->elements), 200 - 16 - 24, 1e-3);
    EXPECT_EQ(nestBridgeCount(out[0]->elements), 4);
    // The left hole's bridge lands on x = 12 (the right hole), not on the
    // outline at x = 20.
    bool leftBridgeOnHole = false;
    for (DesignElement *e = out[0]->elements; e != nullptr; e = e->next)
        if (e->lineType == kLineTypeBridge && std::fabs(e->line.seg.start.x - 12) < 1e-3 &&
            std::fabs(e->line.seg.end.x - 7) < 1e-3)
            leftBridgeOnHole = true;
    EXPECT_TRUE(leftBridgeOnHole);
    contourFreeList(&head);
}

TEST(NestAndBridge, GroupsAndIslandsStayApart)
{
    struct Case {
        const char *name;
        int innerNumber;
        int outlines;    // contours after merging
        float areas[2];  // in list order
    } cases[] = {
        {"same group: bridged", 1000, 1, {100 - 4, 0}},
        {"unnumbered: bridged", 0, 1, {100 - 4, 0}},
        {"other group: an outline of its own", 1001, 2, {100, 4}},
    };
    for (const Case &c : cases) {
        Contour *head =
            list({contour(rectangle(0, 0, 10, 10), 1000), contour(rectangle(4, 4, 6, 6), c.innerNumber)});
        int16_t counter = 0;
        loopNestAndBridge(&head, &counter);
        std::vector<Contour *> out = nestItems(head);
        ASSERT_EQ((int)out.size(), c.outlines) << c.name;
        for (size_t i = 0; i < out.size(); i++) {
            EXPECT_NEAR(chainSignedArea(out[i]->elements), c.areas[i], 1e-3) << c.name;
            EXPECT_EQ(out[i]->orientationClass, 1) << c.name;
            nestExpectClosedChain(out[i]->elements, c.name);
        }
        contourFreeList(&head);
    }

    // An island in a hole is an outline of a later pass, with its own group.
    Contour *head = list({contour(rectangle(10, 10, 20, 20)), contour(rectangle(0, 0, 30, 30)),
                          contour(rectangle(5, 5, 25, 25))});
    int16_t counter = 0;
    loopNestContours(1, &head, &counter);
    std::vector<Contour *> out = nestItems(head);
    // Outline piece up to the hit, the hole, the outline's rest, the island.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0]->number, 1000);
    EXPECT_EQ(out[1]->number, 0);
    EXPECT_EQ(out[1]->orientationClass, 2);
    EXPECT_NE(out[1]->tree, nullptr);
    EXPECT_EQ(out[2]->number, 0);
    EXPECT_EQ(out[3]->number, 1000);
    EXPECT_EQ(out[3]->orientationClass, 1);
    EXPECT_NEAR(chainSignedArea(out[3]->elements), 100, 1e-3);
    EXPECT_EQ(out[1]->sequence, 1000);  // the hole was numbered first,
    EXPECT_EQ(out[3]->sequence, 2000);  // then the island on its way back
    loopMergeBridged(&head);
    out = nestItems(head);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(chainSignedArea(out[0]->elements), 900 - 400, 1e-3);
    EXPECT_NEAR(chainSignedArea(out[1]->elements), 100, 1e-3);
    contourFreeList(&head);
}

TEST(NestAndBridge, RayAtTheOutlineStartLandsFurtherAlong)
{
    // The outline starts at (10, 5), exactly where the hole's ray meets it;
    // the bridge lands 0.1 along the first element instead.
    Contour *outline = contour(polygon({{10, 5}, {10, 10}, {0, 10}, {0, 0}, {10, 0}}));
    Contour *hole = contour(polygon({{2, 4}, {6, 5}, {2, 6}}));
    Contour *head = list({outline, hole});
    int16_t counter = 0;
    loopNestContours(1, &head, &counter);
    std::vector<Contour *> out = nestItems(head);
    ASSERT_EQ(out.size(), 3u);
    DesignElement *bridgeIn = out[1]->elements;
    ASSERT_EQ(bridgeIn->lineType, kLineTypeBridge);
    expectPoint(nestStartOf(bridgeIn), 10, 5.1f, "landing point");
    expectPoint(nestEndOf(bridgeIn), 6, 5, "hole's rightmost point");
    expectPoint(nestEndOf(out[0]->elements), 10, 5.1f, "first piece ends at the landing");
    expectPoint(nestStartOf(out[2]->elements), 10, 5.1f, "second piece starts there");
    EXPECT_EQ(out[2]->number, 0);
    loopMergeBridged(&head);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->next, nullptr);
    nestExpectClosedChain(head->elements, "merged");
    EXPECT_NEAR(chainSignedArea(head->elements), 100 - 4, 1e-3);
    contourFreeList(&head);
}

TEST(NestAndBridge, HoleTouchingTheRightSideIsBridged)
{
    // The hole's tip touches the outline's right side; its start lies
    // inside. Drawn clockwise, the outline must still win the choice of the
    // outermost contour over the counter-clockwise hole of the same reach.
    for (bool clockwise : {false, true}) {
        DesignElement *outline = rectangle(0, 0, 10, 10);
        if (clockwise)
            elemReverseList(&outline);
        Contour *head = list({contour(polygon({{6, 4}, {10, 5}, {6, 6}})), contour(outline)});
        int16_t counter = 0;
        loopNestAndBridge(&head, &counter);
        std::vector<Contour *> out = nestItems(head);
        ASSERT_EQ(out.size(), 1u) << clockwise;
        nestExpectClosedChain(out[0]->elements, "touching hole");
        EXPECT_NEAR(chainSignedArea(out[0]->elements), 100 - 4, 1e-3) << clockwise;
        EXPECT_EQ(nestBridgeCount(out[0]->elements), 2);
        contourFreeList(&head);
    }
}

TEST(NestAndBridge, ContoursWithoutTreeOrElements)
{
    Contour *bare;
    contourNew(&bare);
    bare->elements = rectangle(0, 0, 10, 10);
    bare->number = 1000;
    Contour *empty;
    contourNew(&empty);
    Contour *head = list({empty, bare, contour(rectangle(2, 2, 3, 3))});
    int16_t counter = 0;
    loopNestAndBridge(&head, &counter);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->next, nullptr);
    EXPECT_NEAR(chainSignedArea(head->elements), 99, 1e-3);
    contourFreeList(&head);

    Contour *none = nullptr;
    loopNestAndBridge(&none, &counter);
    EXPECT_EQ(none, nullptr);
}

TEST(ContourInside, Cases)
{
    struct Case {
        const char *name;
        std::vector<Point2> inner;
        bool inside;
    } cases[] = {
        {"well inside", {{2, 2}, {4, 2}, {4, 4}, {2, 4}}, true},
        {"disjoint", {{12, 2}, {14, 2}, {14, 4}, {12, 4}}, false},
        {"crossing the outline", {{8, 2}, {12, 2}, {12, 4}, {8, 4}}, false},
        {"identical", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false},
        {"tip on the right side, start inside", {{6, 4}, {10, 5}, {6, 6}}, true},
        {"starting on the boundary, rightmost inside", {{0, 2}, {3, 2}, {3, 4}, {0, 4}}, true},
        {"start and rightmost on the boundary, a later end inside",
         {{0, 2}, {10, 2}, {10, 4}, {5, 6}, {0, 4}},
         true},
        // Every end on the boundary: the middles of the sides decide.
        {"a strip across, every end on the boundary", {{0, 2}, {10, 2}, {10, 4}, {0, 4}}, true},
        {"inscribed diamond", {{10, 5}, {5, 10}, {0, 5}, {5, 0}}, true},
        {"inscribed diamond, drawn clockwise", {{10, 5}, {5, 0}, {0, 5}, {5, 10}}, true},
        {"on the boundary all round", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, false},
        {"in the notch of an L (boxes nest)", {{6, 6}, {9, 6}, {9, 9}, {6, 9}}, false},
        {"in the notch of an L, every corner on the L", {{5, 5}, {10, 5}, {5, 10}}, false},
        {"in the notch of an L, along its sides first", {{10, 5}, {5, 5}, {5, 10}}, false},
    };
    // An L: the square 0..10 without its upper right quarter 5..10.
    Contour *ell = contour(polygon({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}));
    Contour *square = contour(rectangle(0, 0, 10, 10));
    for (const Case &c : cases) {
        Contour *inner = contour(polygon(c.inner));
        Contour *outer = std::string(c.name).find("L") != std::string::npos ? ell : square;
        EXPECT_EQ(loopContourInside(inner, outer), c.inside) << c.name;
        EXPECT_FALSE(loopContourInside(outer, inner)) << c.name << " (reversed roles)";
        contourFree(&inner);
    }
    // A circle inscribed in the square, in quarter arcs from one point where
    // it touches the square to the next: every end on the boundary, and the
    // arcs' middles inside.
    const Point2 touches[4] = {{10, 5}, {5, 10}, {0, 5}, {5, 0}};
    DesignElement *circle = nullptr;
    for (int k = 0; k < 4; k++)
        elemAppend(&circle, regionfix::arcThrough(touches[k], touches[(k + 1) % 4], (float)(M_PI / 2)));
    Contour *inscribed = contour(circle);
    EXPECT_TRUE(loopContourInside(inscribed, square)) << "inscribed circle";
    EXPECT_FALSE(loopContourInside(square, inscribed)) << "inscribed circle (reversed roles)";
    contourFree(&inscribed);
    contourFree(&ell);
    contourFree(&square);
}

// Seeded polygons whose every corner lies on a star-shaped outline (the
// outline split there, as the loop finder's input is): inside when their
// sides run inside it, not when one runs outside, as Boost.Geometry sees
// the two polygons. Polygons with a side that leaves the outline and comes
// back are not drawn: a contour the loop finder hands over never crosses
// another.
TEST(ContourInside, SeededPolygonsWithEveryCornerOnTheOutline)
{
    namespace bg = boost::geometry;
    using BPoint = bg::model::d2::point_xy<double>;
    using BPolygon = bg::model::polygon<BPoint, false>;
    using BLine = bg::model::linestring<BPoint>;
    std::mt19937 rng(2205);
    std::uniform_real_distribution<double> unit(0, 1);
    int inside = 0, outside = 0;
    for (int trial = 0; trial < 400; trial++) {
        const int n = 3 + (int)(unit(rng) * 10);
        const bool convex = trial % 3 == 0;
        std::vector<Point2> outline;
        for (int i = 0; i < n; i++) {
            double a = (i + 0.1 + 0.8 * unit(rng)) * 2 * M_PI / n;
            double r = convex ? 10 : 4 + 8 * unit(rng);
            outline.push_back({(float)(r * std::cos(a)), (float)(r * std::sin(a))});
        }
        // Corners of the inner polygon: on the outline's sides, at their
        // ends or inside them, in the outline's order.
        const int k = 3 + (int)(unit(rng) * 4);
        std::vector<std::pair<double, Point2>> marks;
        for (int j = 0; j < k; j++) {
            int side = (int)(unit(rng) * n);
            float f = unit(rng) < 0.3 ? 0.0f : (float)(0.1 + 0.8 * unit(rng));
            const Point2 &p = outline[side], &q = outline[(side + 1) % n];
            marks.push_back({side + f, {p.x + f * (q.x - p.x), p.y + f * (q.y - p.y)}});
        }
        std::sort(marks.begin(), marks.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        marks.erase(std::unique(marks.begin(), marks.end(),
                                [](const auto &a, const auto &b) { return a.first == b.first; }),
                    marks.end());
        if (marks.size() < 3)
            continue;
        std::vector<Point2> split, inner;
        size_t next = 0;
        for (int i = 0; i < n; i++) {
            split.push_back(outline[i]);
            for (; next < marks.size() && marks[next].first < i + 1; next++)
                if (marks[next].first > i)
                    split.push_back(marks[next].second);
        }
        for (const auto &m : marks)
            inner.push_back(m.second);
        BPolygon outer, in;
        for (const Point2 &p : outline)
            bg::append(outer.outer(), BPoint(p.x, p.y));
        for (const Point2 &p : inner)
            bg::append(in.outer(), BPoint(p.x, p.y));
        bg::correct(outer);
        bg::correct(in);
        if (!bg::is_valid(in) || bg::area(in) < 1e-3)
            continue;
        // Each side of the inner polygon wholly inside the outline, or with
        // its middle part wholly outside, or along the outline (it says
        // nothing); at least one inside and none outside is inside.
        BLine ring;
        for (size_t j = 0; j <= outline.size(); j++)
            bg::append(ring, BPoint(outline[j % n].x, outline[j % n].y));
        bool clean = true, anyInside = false, anyOutside = false;
        for (size_t j = 0; j < inner.size() && clean; j++) {
            const Point2 &a = inner[j], &b = inner[(j + 1) % inner.size()];
            if (bg::distance(BPoint((a.x + b.x) / 2.0, (a.y + b.y) / 2.0), ring) < 1e-3)
                continue;
            BLine side;
            bg::append(side, BPoint(a.x + 1e-4 * (b.x - a.x), a.y + 1e-4 * (b.y - a.y)));
            bg::append(side, BPoint(b.x - 1e-4 * (b.x - a.x), b.y - 1e-4 * (b.y - a.y)));
            bool in_ = bg::within(side, outer), out_ = bg::disjoint(side, outer);
            clean = in_ || out_;
            anyInside = anyInside || in_;
            anyOutside = anyOutside || out_;
        }
        if (!clean)
            continue;
        const bool allInside = anyInside && !anyOutside;
        const bool expected = allInside;
        Contour *o = contour(polygon(split));
        Contour *c = contour(polygon(inner));
        EXPECT_EQ(loopContourInside(c, o), expected) << "trial " << trial;

        Contour *backwards = contour(polygon(std::vector<Point2>(inner.rbegin(), inner.rend())));
        EXPECT_EQ(loopContourInside(backwards, o), expected) << "trial " << trial << ", drawn the other way";
        (expected ? inside : outside)++;
        contourFree(&o);
        contourFree(&c);
        contourFree(&backwards);
    }
    EXPECT_GT(inside, 60);
    EXPECT_GT(outside, 30);
}

TEST(RightmostAndRay, ArcsBeziersAndLines)
{
    // Right half of a circle: the rightmost point is its quarter angle.
    DesignElement *arc = layerfix::arc(0, 0, 5, -1.5707963f, 3.1415927f);
    LayerNode *tree = regionfix::tree(arc);
    Point2 p;
    DesignElement *e;
    float t;
    ASSERT_TRUE(loopTreeRightmost(tree, &p, &e, &t));
    EXPECT_EQ(e, arc);
    expectPoint(p, 5, 0, "arc");
    EXPECT_NEAR(t, 0.5f, 1e-4);
    nodeFreeTree(&tree);

    DesignElement *bez = regionfix::bezier({0, 0}, {6, 0}, {6, 4}, {0, 4});
    elemAppend(&bez, layerfix::line(0, 4, 0, 0));
    tree = regionfix::tree(bez);
    ASSERT_TRUE(loopTreeRightmost(tree, &p, &e, &t));
    EXPECT_EQ(e->kind, ELEM_BEZIER);
    expectPoint(p, 4.5f, 2, "Bezier extremum");
    EXPECT_NEAR(t, 0.5f, 1e-4);

    // Rays from left of, inside and right of the region.
    bool found;
    Point2 hit;
    Point2 from = {-3, 1};
    loopRayRight(tree, &from, &found, &hit, &e, &t);
    ASSERT_TRUE(found);
    EXPECT_EQ(e->kind, ELEM_LINE) << "the nearest hit, x = 0";
    expectPoint(hit, 0, 1, "line hit");
    EXPECT_NEAR(t, 0.75f, 1e-4);
    from = {1, 1};
    loopRayRight(tree, &from, &found, &hit, &e, &t);
    ASSERT_TRUE(found);
    EXPECT_EQ(e->kind, ELEM_BEZIER);
    EXPECT_GT(hit.x, 1);
    from = {5, 1};
    loopRayRight(tree, &from, &found, &hit, &e, &t);
    EXPECT_FALSE(found);
    nodeFreeTree(&tree);

    ASSERT_FALSE(loopTreeRightmost(nullptr, &p, &e, &t));
    EXPECT_EQ(e, nullptr);
}

TEST(ContourLists, NumberReverseAndMerge)
{
    Contour *head = list({contour(rectangle(0, 0, 1, 1), 0), contour(rectangle(0, 0, 1, 1), 3)});
    int16_t counter = 41;
    loopNumberContours(head, &counter);
    EXPECT_EQ(head->sequence, 42000);
    EXPECT_EQ(head->next->sequence, 43000);
    EXPECT_EQ(counter, 43);

    head->orientationClass = 1;
    loopContourReverse(head);
    EXPECT_EQ(head->orientationClass, 2);
    EXPECT_NEAR(chainSignedArea(head->elements), -1, 1e-5);
    ASSERT_NE(head->tree, nullptr);
    nestExpectClosedChain(head->elements, "reversed");

    // The first contour starts a group even when numbered below 1000.
    Contour *third = contour(rectangle(5, 5, 6, 6), 1000);
    Contour *fourth = contour(rectangle(5, 5, 6, 6), 999);
    head->next->next = third;
    third->next = fourth;
    Contour *moved = nullptr;
    loopContourMove(third, &head, &moved);
    EXPECT_EQ(moved, third);
    EXPECT_EQ(head->next->next, fourth);
    loopContourMove(third, &moved, &head);
    EXPECT_EQ(fourth->next, third);
    loopMergeBridged(&head);
    std::vector<Contour *> out = nestItems(head);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(layerfix::listOf(out[0]->elements).size(), 12u);
    EXPECT_EQ(layerfix::listOf(out[1]->elements).size(), 4u);
    EXPECT_EQ(out[0]->tree, nullptr);
    EXPECT_EQ(out[1]->tree, nullptr);
    contourFreeList(&head);
}

}  // namespace
