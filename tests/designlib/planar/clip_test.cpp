// Clipping an element list to a region: fixtures for the boundary rules,
// and seeded line sets clipped to seeded polygons compared with
// Boost.Geometry's intersection and difference.
#include "designlib/planar/clip.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <algorithm>
#include <random>
#include <vector>

#include "designlib/doc/curve.h"
#include "designlib/planar/classify.h"
#include "designlib/planar/msplit.h"
#include "support/region_fixture.h"
#include "designlib/doc/elemcurve.h"

namespace {

using layerfix::line;
using regionfix::polygon;
using regionfix::rectangle;

TEST(ClipToRegion, CreaseAcrossTheOutline)
{
    DesignElement *region = rectangle(0, 0, 10, 10);
    for (int keepInside : {1, 0}) {
        DesignElement *list = line(-5, 5, 5, 5, 0, 2);
        loopClipToRegion(region, nullptr, (uint8_t)keepInside, 0, 0, &list);
        std::vector<DesignElement *> kept = layerfix::listOf(list);
        ASSERT_EQ(kept.size(), 1u) << keepInside;
        const Segment &s = kept[0]->line.seg;
        float from = keepInside ? 0 : -5, to = keepInside ? 5 : 0;
        EXPECT_NEAR(s.start.x, from, 1e-3);
        EXPECT_NEAR(s.end.x, to, 1e-3);
        EXPECT_EQ(kept[0]->orderKey, keepInside ? LOOP_CLASS_INSIDE : LOOP_CLASS_OUTSIDE);
        EXPECT_EQ(kept[0]->lineType, 2);
        elemFreeList(&list);
    }
    elemFreeList(&region);
}

TEST(ClipToRegion, BoundaryPiecesAndNearCrossings)
{
    DesignElement *region = rectangle(0, 0, 10, 10);
    struct Case {
        const char *name;
        float x1, y1, x2, y2;
        int lineType;
        size_t kept;
        float keptEndX;  // x of the last kept piece's end, or -99
    } cases[] = {
        {"cut on the boundary goes", 2, 0, 8, 0, 1, 0, -99},
        {"crease on the boundary stays", 2, 0, 8, 0, 2, 1, 8},
        {"crease stopping 0.015 short of the outline is cut there", 5, 5, 9.985f, 5, 2, 1, 9.985f},
        {"cut ending 0.015 beyond the outline loses the stub", 5, 5, 10.015f, 5, 1, 1, 10},
        {"cut wholly outside goes", 12, 5, 14, 5, 1, 0, -99},
    };
    for (const Case &c : cases) {
        DesignElement *list = line(c.x1, c.y1, c.x2, c.y2, 0, c.lineType);
        loopClipToRegion(region, nullptr, 1, 0, 0, &list);
        std::vector<DesignElement *> kept = layerfix::listOf(list);
        EXPECT_EQ(kept.size(), c.kept) << c.name;
        if (!kept.empty() && c.keptEndX > -90) {
            EXPECT_NEAR(kept.back()->line.seg.end.x, c.keptEndX, 0.006) << c.name;
        }
        elemFreeList(&list);
    }
    // The region itself is never changed.
    std::vector<DesignElement *> sides = layerfix::listOf(region);
    ASSERT_EQ(sides.size(), 4u);
    EXPECT_EQ(sides[0]->line.seg.start.x, 0);
    EXPECT_EQ(sides[0]->line.seg.end.x, 10);
    EXPECT_EQ(sides[0]->lineType, 1);
    elemFreeList(&region);
}

TEST(ClipToRegion, EmptyListLeavesEverythingAlone)
{
    DesignElement *region = rectangle(0, 0, 10, 10);
    DesignElement *list = nullptr;
    loopClipToRegion(region, nullptr, 1, 0, 0, &list);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(layerfix::listOf(region).size(), 4u);
    for (DesignElement *e : layerfix::listOf(region))
        EXPECT_EQ(e->orderKey, 0);
    elemFreeList(&region);
}

// ---- Boost.Geometry reference ------------------------------------------------

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BLine = bg::model::linestring<BPoint>;
using BLines = bg::model::multi_linestring<BLine>;

double pointSegDistance(double px, double py, const Point2 &a, const Point2 &b)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((px - a.x) * dx + (py - a.y) * dy) / (dx * dx + dy * dy);
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(px - a.x - t * dx, py - a.y - t * dy);
}

TEST(ClipToRegion, AgreesWithBoostGeometry)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int trial = 0; trial < 20; trial++) {
        int n = 5 + trial % 7;
        std::vector<Point2> pts;
        for (int i = 0; i < n; i++) {
            double a = (i + 0.2 + 0.6 * unit(rng)) * 2 * M_PI / n;
            double r = 20 + 20 * unit(rng);
            pts.push_back({(float)(50 + r * std::cos(a)), (float)(50 + r * std::sin(a))});
        }
        BPolygon ref;
        for (const Point2 &p : pts)
            bg::append(ref.outer(), BPoint(p.x, p.y));
        bg::correct(ref);

        // Lines whose crossings keep 0.05 from every vertex and whose ends
        // keep 0.05 from every edge.
        DesignElement *list = nullptr;
        BLines refLines;
        while (refLines.size() < 30) {
            Point2 a = {(float)(100 * unit(rng)), (float)(100 * unit(rng))};
            Point2 b = {(float)(100 * unit(rng)), (float)(100 * unit(rng))};
            BLine l{BPoint(a.x, a.y), BPoint(b.x, b.y)};
            std::vector<BPoint> crossings;
            bg::intersection(l, ref.outer(), crossings);
            bool clear = true;
            for (const BPoint &c : crossings)
                for (const Point2 &v : pts)
                    clear = clear && std::hypot(c.x() - v.x, c.y() - v.y) >= 0.05;
            for (size_t i = 0; i < pts.size(); i++)
                for (const Point2 &e : {a, b})
                    clear = clear && pointSegDistance(e.x, e.y, pts[i], pts[(i + 1) % pts.size()]) >= 0.05;
            if (!clear)
                continue;
            refLines.push_back(l);
            elemAppend(&list, line(a.x, a.y, b.x, b.y, 0, 1));
        }
        BLines in, out;
        bg::intersection(refLines, ref, in);
        bg::difference(refLines, ref, out);
        double refIn = bg::length(in), refOut = bg::length(out);
        EXPECT_GT(refIn, 10);
        EXPECT_GT(refOut, 10);

        DesignElement *region = polygon(pts);
        for (int keepInside : {1, 0}) {
            DesignElement *clipped = elemCopyList(list);
            loopClipToRegion(region, nullptr, (uint8_t)keepInside, 0, 0, &clipped);
            double kept = elemListLength(clipped);
            double expected = keepInside ? refIn : refOut;
            EXPECT_NEAR(kept, expected, 1e-4 * expected + 1e-4)
                << "trial " << trial << " inside " << keepInside;
            for (DesignElement *e = clipped; e != nullptr; e = e->next) {
                Point2 mid = {(e->line.seg.start.x + e->line.seg.end.x) / 2,
                              (e->line.seg.start.y + e->line.seg.end.y) / 2};
                EXPECT_EQ(bg::within(BPoint(mid.x, mid.y), ref), keepInside == 1) << "trial " << trial;
            }
            elemFreeList(&clipped);
        }
        elemFreeList(&region);
        elemFreeList(&list);
    }
}

}  // namespace
