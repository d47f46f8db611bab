// Chain offsetting against an independent reference: Boost.Geometry's
// buffer with mitre joins on seeded convex polygons (edges of 20 mm or more,
// corners of 30 degrees or more). Shrinking such a polygon by 2 mm leaves one
// polygon whose vertices and area both implementations must agree on.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <cmath>
#include <random>
#include <vector>

#include "designlib/core/elem.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/offset.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BCcwPolygon = bg::model::polygon<BPoint, false>;  // counter-clockwise
using BMulti = bg::model::multi_polygon<BCcwPolygon>;

std::vector<Point2> convexPolygon(std::mt19937 *rng)
{
    std::uniform_int_distribution<int> countDist(3, 8);
    std::uniform_real_distribution<double> gapDist(0.4, 2.6), startDist(0, 2 * M_PI);
    const double radius = 60.0;
    for (;;) {
        int n = countDist(*rng);
        std::vector<double> gaps(n);
        double sum = 0;
        for (double &g : gaps) {
            g = gapDist(*rng);
            sum += g;
        }
        bool ok = true;
        for (double &g : gaps) {
            g *= 2 * M_PI / sum;
            // chord >= 20 and interior angles >= 30 degrees
            if (2 * radius * std::sin(g / 2) < 20.0 || g > 5 * M_PI / 6)
                ok = false;
        }
        if (!ok)
            continue;
        std::vector<Point2> pts;
        double a = startDist(*rng);
        for (double g : gaps) {
            pts.push_back({static_cast<float>(100 + radius * std::cos(a)),
                           static_cast<float>(80 + radius * std::sin(a))});
            a += g;
        }
        return pts;
    }
}

TEST(OffsetReference, ConvexPolygonsAgainstBoostBuffer)
{
    std::mt19937 rng(20261217);
    for (int round = 0; round < 20; round++) {
        std::vector<Point2> pts = convexPolygon(&rng);
        DesignElement *head = nullptr, *tail = nullptr;
        BCcwPolygon poly;
        for (size_t i = 0; i < pts.size(); i++) {
            const Point2 &a = pts[i], &b = pts[(i + 1) % pts.size()];
            DesignElement *e;
            elemNew(&e, ELEM_LINE);
            e->lineType = 1;
            e->line.seg.radius = -1;
            e->line.seg.start = a;
            e->line.seg.end = b;
            e->line.seg.length = geomDistance(a.x, a.y, b.x, b.y);
            elemAppendTail(e, &head, &tail);
            bg::append(poly.outer(), BPoint(a.x, a.y));
        }
        bg::append(poly.outer(), BPoint(pts[0].x, pts[0].y));

        DesignElement *result = offsOffsetOutline(-2.0f, 1, 1, head);
        BMulti reference;
        bg::buffer(poly, reference, bg::strategy::buffer::distance_symmetric<double>(-2.0),
                   bg::strategy::buffer::side_straight(), bg::strategy::buffer::join_miter(10.0),
                   bg::strategy::buffer::end_flat(), bg::strategy::buffer::point_circle(36));
        ASSERT_EQ(reference.size(), 1u) << "round " << round;
        ASSERT_NE(result, nullptr) << "round " << round;
        double refArea = bg::area(reference[0]);
        EXPECT_NEAR(chainSignedArea(result), refArea, 1e-4 * refArea) << "round " << round;
        // Every reference vertex is a vertex of ours and the counts agree.
        const auto &ring = reference[0].outer();
        size_t refCount = ring.size() - 1;
        size_t ours = 0;
        for (DesignElement *e = result; e != nullptr; e = e->next)
            ours++;
        EXPECT_EQ(ours, refCount) << "round " << round;
        for (size_t i = 0; i < refCount; i++) {
            double x = bg::get<0>(ring[i]), y = bg::get<1>(ring[i]);
            double best = 1e30;
            for (DesignElement *e = result; e != nullptr; e = e->next)
                best = std::fmin(best, std::hypot(e->line.seg.start.x - x, e->line.seg.start.y - y));
            EXPECT_LT(best, 1e-4 * std::hypot(x, y)) << "round " << round << " vertex " << i;
        }
        elemFreeList(&result);
        elemFreeList(&head);
    }
}

}  // namespace
