// Region intersection: a table of region pairs (overlap, containment both
// ways, disjoint, shared edges, slivers, identical regions, rings, arcs and
// a circular window) checked for contour count, area, bridges, what became
// of list B and that list A is untouched; the helpers on small fixtures; and
// seeded polygon pairs, some with holes, against Boost.Geometry.
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/loopregion.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "designlib/doc/chain.h"
#include "designlib/doc/curve.h"
#include "designlib/planar/msplit.h"
#include "designlib/planar/nest.h"
#include "designlib/doc/elemcurve.h"
#include "support/region_fixture.h"

namespace {

using layerfix::line;
using regionfix::polygon;
using regionfix::rectangle;

Point2 startOf(const DesignElement *e)
{
    Point2 p;
    elemStart(e, &p);
    return p;
}

Point2 endOf(const DesignElement *e)
{
    Point2 p;
    elemEnd(e, &p);
    return p;
}

std::vector<Contour *> items(Contour *head)
{
    std::vector<Contour *> out;
    for (Contour *c = head; c != nullptr; c = c->next)
        out.push_back(c);
    return out;
}

// What list A looked like: records, links and contents byte for byte.
struct Snapshot {
    std::vector<DesignElement *> records;
    std::vector<DesignElement *> links;
    std::vector<std::vector<unsigned char>> bytes;
};

Snapshot snapshot(DesignElement *list)
{
    Snapshot s;
    for (DesignElement *e = list; e != nullptr; e = e->next) {
        s.records.push_back(e);
        s.links.push_back(e->next);
        const unsigned char *p = reinterpret_cast<const unsigned char *>(e);
        size_t size = elemRecordSize(e->kind);
        s.bytes.emplace_back(p + sizeof(DesignElement *), p + size);
    }
    return s;
}

void expectUnchanged(const Snapshot &before, DesignElement *list, const std::string &what)
{
    Snapshot after = snapshot(list);
    EXPECT_EQ(after.records, before.records) << what;
    EXPECT_EQ(after.links, before.links) << what;
    EXPECT_TRUE(after.bytes == before.bytes) << what << ": contents changed";
}

void expectClosedChain(const DesignElement *head, const std::string &what)
{
    ASSERT_NE(head, nullptr) << what;
    const DesignElement *e = head;
    for (; e->next != nullptr; e = e->next) {
        Point2 a = endOf(e), b = startOf(e->next);
        EXPECT_TRUE(geomSamePoint(&a, &b)) << what << ": gap at (" << a.x << ", " << a.y << ")";
    }
    Point2 a = endOf(e), b = startOf(head);
    EXPECT_TRUE(geomSamePoint(&a, &b)) << what << ": not closed";
}

int bridgeCount(const DesignElement *head)
{
    int n = 0;
    for (const DesignElement *e = head; e != nullptr; e = e->next)
        n += e->lineType == kLineTypeBridge ? 1 : 0;
    return n;
}

// An outline with one hole: both as one list (two rings, not one chain), or
// bridged into one keyhole chain by contour nesting.
DesignElement *withHole(DesignElement *outline, DesignElement *hole, bool bridged)
{
    if (!bridged) {
        elemReverseList(&hole);
        elemConcat(hole, &outline);
        return outline;
    }
    Contour *a, *b;
    contourNew(&a);
    contourNew(&b);
    a->elements = outline;
    a->number = 1000;
    b->elements = hole;
    b->number = 1000;
    a->next = b;
    int16_t counter = 0;
    loopNestAndBridge(&a, &counter);
    EXPECT_EQ(a->next, nullptr);
    DesignElement *chain = a->elements;
    a->elements = nullptr;
    contourFreeList(&a);
    return chain;
}

DesignElement *circle(float cx, float cy, float r, bool clockwise)
{
    return layerfix::arc(cx, cy, r, 0, clockwise ? -6.2831853f : 6.2831853f);
}

enum BExpect {
    B_SPLIT,
    B_ITSELF,
    B_FREED
};

TEST(RegionIntersect, Cases)
{
    const float pi = 3.14159265f;
    struct Case {
        const char *name;
        DesignElement *a;
        DesignElement *b;
        size_t contours;
        double area;  // sum of the contours' signed areas
        int bridges;
        BExpect b_fate;
        bool exactCorners;  // every joint on a corner of the overlap (5, 5)-(10, 10)
    } cases[] = {
        {"overlapping rectangles", rectangle(0, 0, 10, 10), rectangle(5, 5, 15, 15), 1, 25, 0, B_SPLIT, true},
        {"B inside A", rectangle(0, 0, 10, 10), rectangle(2, 2, 4, 4), 1, 4, 0, B_ITSELF, false},
        {"A inside B", rectangle(2, 2, 4, 4), rectangle(0, 0, 10, 10), 1, 4, 0, B_FREED, false},
        {"disjoint", rectangle(0, 0, 10, 10), rectangle(20, 0, 30, 10), 0, 0, 0, B_FREED, false},
        {"touching along an edge only", rectangle(0, 0, 10, 10), rectangle(10, 0, 20, 10), 0, 0, 0, B_SPLIT,
         false},
        {"shared top and bottom edges", rectangle(0, 0, 10, 10), rectangle(5, 0, 15, 10), 1, 50, 0, B_SPLIT,
         false},
        {"B inside A on three shared sides", rectangle(0, 0, 10, 10), rectangle(0, 0, 5, 10), 1, 50, 0,
         B_SPLIT, false},
        {"sliver 0.007 wide dropped", rectangle(0, 0, 10, 10), rectangle(9.993f, -5, 20, 15), 0, 0, 0,
         B_SPLIT, false},
        {"strip 0.009 wide kept", rectangle(0, 0, 10, 10), rectangle(9.991f, -5, 20, 15), 1, 0.09, 0, B_SPLIT,
         false},
        {"identical regions", rectangle(0, 0, 10, 10), rectangle(0, 0, 10, 10), 1, 100, 0, B_SPLIT, false},
        {"ring (two rings in A) cut by a region over the hole",
         withHole(rectangle(0, 0, 30, 30), rectangle(10, 10, 20, 20), false), rectangle(5, 5, 25, 25), 1, 300,
         2, B_SPLIT, false},
        {"ring (keyhole A) cut by a region over the hole",
         withHole(rectangle(0, 0, 30, 30), rectangle(10, 10, 20, 20), true), rectangle(5, 5, 25, 25), 1, 300,
         2, B_SPLIT, false},
        {"keyhole A inside B", withHole(rectangle(0, 0, 30, 30), rectangle(10, 10, 20, 20), true),
         rectangle(-5, -5, 35, 35), 1, 800, 2, B_FREED, false},
        {"half a disc", rectangle(0, 0, 10, 10), circle(10, 5, 3, false), 1, 4.5 * pi, 0, B_SPLIT, false},
        {"strip with a round window (B two rings)", rectangle(0, 0, 10, 10),
         withHole(rectangle(-5, 2, 15, 8), circle(5, 5, 1, false), false), 1, 60 - pi, 2, B_SPLIT, false},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        LayerNode *treeA = regionfix::tree(c.a);
        LayerNode *treeB = regionfix::tree(c.b);
        Snapshot beforeA = snapshot(c.a);
        std::vector<DesignElement *> recordsB = layerfix::listOf(c.b);
        int poolBefore = elemPoolCount(ELEM_LINE);
        Contour *out = reinterpret_cast<Contour *>(1);
        loopRegionIntersect(c.a, treeA, c.b, treeB, 0, &out);
        expectUnchanged(beforeA, c.a, c.name);

        std::vector<Contour *> got = items(out);
        ASSERT_EQ(got.size(), c.contours);
        double area = 0;
        for (Contour *k : got) {
            expectClosedChain(k->elements, c.name);
            area += chainSignedArea(k->elements);
        }
        EXPECT_NEAR(area, c.area, 1e-3 + 1e-4 * std::fabs(c.area));
        if (c.b_fate == B_ITSELF) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(layerfix::listOf(got[0]->elements), recordsB) << "the same element records";
            EXPECT_EQ(got[0]->tree, nullptr);
        }
        if (c.b_fate == B_FREED) {
            // B's elements went back to the element pool, none were copied.
            EXPECT_EQ(elemPoolCount(ELEM_LINE) - poolBefore,
                      (int)recordsB.size() -
                          (int)(got.empty() ? 0 : layerfix::listOf(got[0]->elements).size()));
            for (Contour *k : got)
                for (DesignElement *e : layerfix::listOf(k->elements))
                    for (DesignElement *a : beforeA.records)
                        EXPECT_NE(e, a) << "a copy of A, not A itself";
        }
        if (c.b_fate == B_SPLIT && c.contours > 0 && c.b_fate != B_ITSELF) {
            for (Contour *k : got) {
                EXPECT_EQ(std::string(k->name, CONTOUR_NAME_LEN), "H         ");
                EXPECT_EQ(k->number, 1000);
                EXPECT_EQ(bridgeCount(k->elements), c.bridges);
            }
        }
        if (c.exactCorners) {
            for (DesignElement *e : layerfix::listOf(got[0]->elements)) {
                Point2 p = startOf(e);
                EXPECT_TRUE((p.x == 5 || p.x == 10) && (p.y == 5 || p.y == 10)) << p.x << ", " << p.y;
            }
        }
        contourFreeList(&out);
        nodeFreeTree(&treeA);
    }
}

TEST(RegionIntersect, WithoutListBNothingComesOut)
{
    DesignElement *a = rectangle(0, 0, 10, 10);
    LayerNode *treeA = regionfix::tree(a);
    Contour *out = reinterpret_cast<Contour *>(1);
    loopRegionIntersect(a, treeA, nullptr, nullptr, 0, &out);
    EXPECT_EQ(out, nullptr);
    nodeFreeTree(&treeA);
}

// ---- Helpers --------------------------------------------------------------------

LoopChain *openChain(DesignElement *elements)
{
    LoopChain *c = nullptr;
    loopChainTake(&c);
    c->first = elements;
    chainEnds(elements, &c->start, &c->end);
    return c;
}

void freeChains(LoopChain **list)
{
    while (*list != nullptr) {
        LoopChain *c = *list;
        *list = c->next;
        elemFreeList(&c->first);
        loopChainGive(&c);
    }
}

TEST(RegionHelpers, CollectChainsByClass)
{
    // Classes along a closed square cut into eight pieces: a kept run
    // interrupted by a vanishing piece, boundary pieces that close a ring
    // only together, an outside piece.
    std::vector<Point2> pts = {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}};
    DesignElement *list = polygon(pts);
    int classes[] = {1, 1, 2, 0, 0, 1, 98, 1};
    int i = 0;
    for (DesignElement *e = list; e != nullptr; e = e->next)
        e->orderKey = (int16_t)classes[i++];
    LoopChain *kept = nullptr, *boundary = nullptr;
    loopCollectChains(list, 1, &kept, &boundary);
    // Kept: pieces 0-1, then 5 (a new chain after the boundary run), then 7:
    // the vanishing piece 6 carries the class on but is not copied, so 7
    // does not start where 5 ends.
    ASSERT_EQ(loopChainCount(kept), 3);
    EXPECT_EQ(elemCount(kept->first), 2);
    EXPECT_EQ(elemCount(kept->next->first), 1);
    EXPECT_EQ(elemCount(kept->next->next->first), 1);
    ASSERT_EQ(loopChainCount(boundary), 1);
    EXPECT_EQ(elemCount(boundary->first), 2);
    EXPECT_EQ(boundary->start.x, 10);
    EXPECT_EQ(boundary->start.y, 5);
    EXPECT_EQ(boundary->end.x, 5);
    EXPECT_EQ(boundary->end.y, 10);
    freeChains(&kept);
    freeChains(&boundary);
    elemFreeList(&list);

    // Boundary runs that meet end to start become one closed ring.
    DesignElement *ring = rectangle(0, 0, 4, 4);
    int ringClasses[] = {0, 2, 0, 0};
    i = 0;
    for (DesignElement *e = ring; e != nullptr; e = e->next)
        e->orderKey = (int16_t)ringClasses[i++];
    loopCollectChains(ring, 1, &kept, &boundary);
    EXPECT_EQ(kept, nullptr);
    ASSERT_EQ(loopChainCount(boundary), 2);
    elemFreeList(&ring);
    freeChains(&boundary);

    for (int k = 0; k < 4; k++) {
        DesignElement *square = rectangle(0, 0, 4, 4);
        for (DesignElement *e = square; e != nullptr; e = e->next)
            e->orderKey = 0;
        // Run order: piece k first, so the ring is found from the middle.
        loopCollectChains(square, 1, &kept, &boundary);
        ASSERT_EQ(loopChainCount(boundary), 1);
        EXPECT_EQ(elemCount(boundary->first), 4);
        EXPECT_TRUE(geomSamePoint(&boundary->start, &boundary->end));
        freeChains(&boundary);
        elemFreeList(&square);
    }
}

TEST(RegionHelpers, JoinUniqueAndCount)
{
    LoopChain *list = nullptr;
    loopChainAppend(openChain(line(0, 0, 1, 0)), &list);
    loopChainAppend(openChain(line(2, 0, 3, 0)), &list);
    loopChainAppend(openChain(line(1, 0, 2, 0)), &list);
    // Two chains start at (5, 0): neither is taken.
    loopChainAppend(openChain(line(4, 0, 5, 0)), &list);
    loopChainAppend(openChain(line(5, 0, 6, 1)), &list);
    loopChainAppend(openChain(line(5, 0, 6, -1)), &list);
    EXPECT_EQ(loopChainCount(list), 6);
    loopJoinUnique(&list);
    ASSERT_EQ(loopChainCount(list), 4);
    EXPECT_EQ(elemCount(list->first), 3);
    EXPECT_EQ(list->end.x, 3);
    EXPECT_EQ(elemCount(list->next->first), 1);
    freeChains(&list);
}

TEST(RegionHelpers, SeamSpikeSetStartAndTrim)
{
    // A path out along the bottom, up, back down and home again: the first
    // and the last line retrace each other at the seam.
    DesignElement *spike = line(0, 0, 5, 0);
    elemAppend(&spike, line(5, 0, 5, 5));
    elemAppend(&spike, line(5, 5, 5, 0));
    elemAppend(&spike, line(5, 0, 0, 0));
    struct Case {
        const char *name;
        DesignElement *list;
        bool dropped;
        int left;
    } cases[] = {
        {"lines", spike, true, 2},
        {"no spike", rectangle(0, 0, 4, 4), false, 4},
    };
    for (Case &c : cases) {
        bool dropped = !c.dropped;
        loopDropSeamSpike(&c.list, &dropped);
        EXPECT_EQ(dropped, c.dropped) << c.name;
        EXPECT_EQ(elemCount(c.list), c.left) << c.name;
        elemFreeList(&c.list);
    }
    // Arcs: retracing (sweeps cancel) dropped; more than a full turn only flagged.
    DesignElement *arcs = layerfix::arc(0, 0, 5, 0, 1.0f);
    elemAppend(&arcs, line(5 * std::cos(1.0f), 5 * std::sin(1.0f), 0, 0));
    DesignElement *back = layerfix::arc(0, 0, 5, 1.0f, -1.0f);
    elemAppend(&arcs, back);
    bool dropped = false;
    // back starts at the first arc's end: the seam pair is (first, last).
    loopDropSeamSpike(&arcs, &dropped);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(elemCount(arcs), 1);
    elemFreeList(&arcs);
    DesignElement *turns = layerfix::arc(0, 0, 5, 0, 4.0f);
    elemAppend(&turns, layerfix::arc(0, 0, 5, 4.0f, 3.0f));
    loopDropSeamSpike(&turns, &dropped);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(elemCount(turns), 2);
    elemFreeList(&turns);

    // loopSetStart: a line gets its new length, an arc is refitted through
    // the new start, an arc whose start lands on its end becomes straight.
    DesignElement *l = line(0, 0, 3, 4);
    Point2 p = {0, 1};
    loopSetStart(&p, l);
    EXPECT_EQ(l->line.seg.start.y, 1);
    EXPECT_NEAR(l->line.seg.length, std::hypot(3.0, 3.0), 1e-5);
    elemFree(&l);
    DesignElement *a = layerfix::arc(0, 0, 5, 0, 1.5f);
    p = {5.01f, 0};
    loopSetStart(&p, a);
    EXPECT_EQ(a->line.seg.start.x, 5.01f);
    EXPECT_NEAR(geomDistance(a->line.seg.centre.x, a->line.seg.centre.y, 5.01f, 0), a->line.seg.radius, 1e-4);
    EXPECT_NEAR(
        geomDistance(a->line.seg.centre.x, a->line.seg.centre.y, a->line.seg.end.x, a->line.seg.end.y),
        a->line.seg.radius, 1e-4);
    EXPECT_GT(a->line.seg.sweep, 0);
    p = a->line.seg.end;
    loopSetStart(&p, a);
    EXPECT_LT(a->line.seg.radius, 0);
    elemFree(&a);
    DesignElement *whole = circle(0, 0, 2, false);
    p = {2.01f, 0};
    loopSetStart(&p, whole);
    EXPECT_TRUE(elemIsFullCircle(whole)) << "a full circle keeps its turn";
    elemFree(&whole);

    // loopTrimJoints: an overshoot below 0.01 is cut back, a wider one stays.
    DesignElement *tri = line(0, 0, 10.008f, 0);
    elemAppend(&tri, line(10, 0, 0, 10.02f));
    elemAppend(&tri, line(0, 10, 0, 0));
    loopTrimJoints(tri);
    EXPECT_EQ(tri->line.seg.end.x, 10);
    EXPECT_EQ(tri->next->line.seg.end.y, 10.02f);
    elemFreeList(&tri);
}

// ---- Boost.Geometry reference ------------------------------------------------------

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BCcwPolygon = bg::model::polygon<BPoint, false>;
using BMulti = bg::model::multi_polygon<BCcwPolygon>;

struct Region {
    std::vector<Point2> outline;  // counter-clockwise
    std::vector<Point2> hole;     // counter-clockwise too; empty for none
};

double ringDistance(const Point2 &p, const std::vector<Point2> &ring);

std::vector<Point2> star(std::mt19937 &rng, float cx, float cy, float rmin, float rmax, int n)
{
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Point2> pts;
    for (int i = 0; i < n; i++) {
        double a = (i + 0.1 + 0.8 * unit(rng)) * 2 * M_PI / n;
        double r = rmin + (rmax - rmin) * unit(rng);
        pts.push_back({(float)(cx + r * std::cos(a)), (float)(cy + r * std::sin(a))});
    }
    return pts;
}

Region randomRegion(std::mt19937 &rng, bool hole)
{
    std::uniform_real_distribution<double> unit(0, 1);
    Region r;
    // Deep notches between the spikes make intersections of several parts.
    float cx = (float)(30 + 40 * unit(rng)), cy = (float)(30 + 40 * unit(rng));
    r.outline = star(rng, cx, cy, 8, 35, 4 + (int)(unit(rng) * 11));
    if (hole) {
        // Within the outline's edges, which pass closer to the centre than
        // its vertices.
        double inradius = ringDistance({cx, cy}, r.outline);
        r.hole =
            star(rng, cx, cy, (float)(0.3 * inradius), (float)(0.7 * inradius), 3 + (int)(unit(rng) * 5));
    }
    return r;
}

double regionPointSegDistance(const Point2 &p, const Point2 &a, const Point2 &b)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double ringDistance(const Point2 &p, const std::vector<Point2> &ring)
{
    double best = 1e30;
    for (size_t i = 0; i < ring.size(); i++)
        best = std::min(best, regionPointSegDistance(p, ring[i], ring[(i + 1) % ring.size()]));
    return best;
}

// Every vertex of one region at least 0.05 from every edge of the other.
bool wellApart(const Region &a, const Region &b)
{
    for (const Region *x : {&a, &b}) {
        const Region *y = x == &a ? &b : &a;
        for (const std::vector<Point2> *ring : {&x->outline, &x->hole})
            for (const Point2 &p : *ring) {
                if (ringDistance(p, y->outline) < 0.05)
                    return false;
                if (!y->hole.empty() && ringDistance(p, y->hole) < 0.05)
                    return false;
            }
    }
    return true;
}

BCcwPolygon toBoost(const Region &r)
{
    BCcwPolygon poly;
    for (const Point2 &p : r.outline)
        bg::append(poly.outer(), BPoint(p.x, p.y));
    if (!r.hole.empty()) {
        poly.inners().resize(1);
        for (const Point2 &p : r.hole)
            bg::append(poly.inners()[0], BPoint(p.x, p.y));
    }
    bg::correct(poly);
    return poly;
}

DesignElement *toChain(const Region &r)
{
    DesignElement *outline = polygon(r.outline);
    if (r.hole.empty())
        return outline;
    return withHole(outline, polygon(r.hole), true);
}

TEST(RegionIntersect, AgreesWithBoostGeometry)
{
    std::mt19937 rng(2204);
    std::uniform_real_distribution<double> unit(0, 1);
    int pairs = 0, withContours = 0, multi = 0;
    while (pairs < 200) {
        Region ra = randomRegion(rng, unit(rng) < 0.3);
        Region rb = randomRegion(rng, unit(rng) < 0.3);
        if (!wellApart(ra, rb))
            continue;
        pairs++;
        SCOPED_TRACE("pair " + std::to_string(pairs));
        BMulti expected;
        bg::intersection(toBoost(ra), toBoost(rb), expected);
        double expectedArea = bg::area(expected);

        DesignElement *a = toChain(ra);
        DesignElement *b = toChain(rb);
        LayerNode *treeA = regionfix::tree(a);
        LayerNode *treeB = regionfix::tree(b);
        Snapshot beforeA = snapshot(a);
        Contour *out = nullptr;
        loopRegionIntersect(a, treeA, b, treeB, 0, &out);
        expectUnchanged(beforeA, a, "list A");
        double area = 0;
        size_t count = 0;
        for (Contour *c = out; c != nullptr; c = c->next) {
            area += std::fabs(chainSignedArea(c->elements));
            count++;
        }
        EXPECT_NEAR(area, expectedArea, 1e-4 * std::max(expectedArea, 1.0));
        EXPECT_EQ(count, expected.size());
        withContours += count > 0 ? 1 : 0;
        multi += count > 1 ? 1 : 0;
        contourFreeList(&out);
        nodeFreeTree(&treeA);
    }
    // The seeds must reach the interesting paths.
    EXPECT_GT(withContours, 100);
    EXPECT_GT(multi, 3);
}

}  // namespace
