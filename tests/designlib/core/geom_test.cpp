// Geometry primitives: the documented edge values, and the arc operations
// against long-double references computed here.
#include "designlib/core/geom.h"

#include <gtest/gtest.h>

#include "support/bezier_reference.h"
#include "support/segment_builders.h"
#include "designlib/core/xform.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using segtest::kPi;

// Angles from geomPolar run from 0 up to 2 pi, counter-clockwise from the positive x axis, so (0,
// -1) gives 1.5 pi and not -pi / 2. The zero vector has no direction and is pinned to pi / 2 with
// length 0. A y just below zero must come out just under a full turn.
TEST(GeomPoints, PolarEdgeValues)
{
    struct Case {
        float dx, dy, length, angle;
    } cases[] = {
        {0, 0, 0, 1.5707964f},
        {-1, 0, 1, (float)kPi},
        {0, -1, 1, (float)(1.5 * kPi)},
        {1, 0, 1, 0},
        {3, 4, 5, (float)std::atan2(4.0, 3.0)},
        {1, -1e-7f, 1, (float)(2 * kPi - 1e-7)},
    };
    for (const Case &c : cases) {
        float length, angle;
        geomPolar(c.dx, c.dy, &length, &angle);
        EXPECT_FLOAT_EQ(length, c.length) << c.dx << "," << c.dy;
        EXPECT_FLOAT_EQ(angle, c.angle) << c.dx << "," << c.dy;
        // The range begins at 0, unlike that of geomAngleNorm, whose results lie on both sides of
        // zero.
        EXPECT_GE(angle, 0.0f);
    }
    // The angle is that of the step from the first point to the second: (0, 2) points straight up,
    // so pi / 2 and length 2. Swapping the arguments would give 1.5 pi.
    Point2 from = {1, 1}, to = {1, 3};
    float length, angle;
    geomPolarTo(&from, &to, &length, &angle);
    EXPECT_FLOAT_EQ(length, 2.0f);
    EXPECT_FLOAT_EQ(angle, (float)(kPi / 2));
}

// Whole turns of 6.28318531 are taken off or added until the angle lies within 3.14159265 of zero.
// For 20 that is three turns: 20 - 18.84955593 = 1.15044407.
TEST(GeomPoints, AngleNormUsesDecimalBounds)
{
    struct Case {
        float in;
        float expected;
    } cases[] = {
        {1.0f, 1.0f},
        {4.0f, (float)(4.0 - 6.28318531)},
        {-4.0f, (float)(-4.0 + 6.28318531)},
        {7.0f, (float)(7.0 - 6.28318531)},
        {-7.0f, (float)(-7.0 + 6.28318531)},
        {20.0f, (float)(20.0 - 3 * 6.28318531)},
        // The float nearest pi lies above 3.14159265 and wraps round.
        {3.1415927f, (float)(3.1415927410125732 - 6.28318531)},
        {-3.1415927f, (float)(-3.1415927410125732 + 6.28318531)},
        {0.0f, 0.0f},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(geomAngleNorm(c.in), c.expected) << c.in;
    // The same two wraps with plain numbers: the sign flips, because the float 3.1415927 is really
    // 3.14159274 and so lies outside the decimal bound on either side.
    EXPECT_NEAR(geomAngleNorm(3.1415927f), -3.1415926f, 1e-6f);
    EXPECT_NEAR(geomAngleNorm(-3.1415927f), 3.1415926f, 1e-6f);

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> any(-100.0f, 100.0f);
    for (int i = 0; i < 2000; i++) {
        float a = any(rng);
        float n = geomAngleNorm(a);
        // The slack is needed because the bound itself, written as a float, rounds to a value
        // slightly beyond 3.14159265.
        EXPECT_GT(n, -3.14159265f - 1e-6f);
        EXPECT_LE(n, 3.14159265f + 1e-6f);
        // Being in range is not enough; the result must also be the same direction. The difference
        // from the input, counted in turns, has to be a whole number, as 18.8495559 / 6.28318531 =
        // 3 is for an input of 20.
        long double turns = ((long double)a - n) / 6.28318531L;
        EXPECT_NEAR((double)turns, std::round((double)turns), 1e-4) << a;
    }
}

TEST(GeomPoints, DistanceAgainstLongDouble)
{
    // These must be exact, with no tolerance: a 3-4-5 triangle, a y difference whose square
    // (1e-18) vanishes beside 100, and a vertical step where only one coordinate differs.
    EXPECT_EQ(geomDistance(0, 0, 3, 4), 5.0f);
    EXPECT_EQ(geomDistance(0, 0, 10, 1e-9f), 10.0f);
    EXPECT_EQ(geomDistance(2, 7, 2, -1), 8.0f);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> coord(-1000.0f, 1000.0f);
    for (int i = 0; i < 5000; i++) {
        float x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
        long double ref = std::hypot((long double)x1 - x2, (long double)y1 - y2);
        // The relative part covers float rounding on long distances; the absolute part keeps the
        // tolerance from shrinking to nothing when the two points nearly meet.
        EXPECT_NEAR(geomDistance(x1, y1, x2, y2), (double)ref, 1e-6 * (double)ref + 1e-6);
    }
}

// The tolerance applies to each coordinate by itself and not to the distance: (0.004, 0.004) is
// about 0.0057 away and still the same point, while (0.004, 0.005) fails on y alone. A difference
// of 0.005 already counts as distinct.
TEST(GeomPoints, SamePointTolerance)
{
    Point2 o = {0, 0};
    struct Case {
        Point2 q;
        bool same;
    } cases[] = {
        {{0.004f, 0.004f}, true}, {{0.005f, 0.005f}, false}, {{0.004f, 0.005f}, false},
        {{-0.004f, 0.0f}, true},  {{0.0f, -0.0051f}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(geomSamePoint(&o, &c.q), c.same) << c.q.x << "," << c.q.y;
        // The answer must not depend on which point is given first.
        EXPECT_EQ(geomSamePoint(&c.q, &o), c.same);
    }
}

TEST(GeomPoints, UnitVectorAndHelpers)
{
    Point2 a = {1, 1}, b = {4, 5}, u;
    float length;
    geomUnitVector(&a, &b, &u, &length);
    EXPECT_FLOAT_EQ(length, 5.0f);
    EXPECT_FLOAT_EQ(u.x, 0.6f);
    EXPECT_FLOAT_EQ(u.y, 0.8f);
    // Points 0.003 apart count as the same, so there is no direction to give and the vector is
    // zero. The length is still the measured one, so a caller can't take a nonzero length as proof
    // of a usable direction.
    Point2 near = {1.003f, 1.0f};
    geomUnitVector(&a, &near, &u, &length);
    EXPECT_EQ(u.x, 0.0f);
    EXPECT_EQ(u.y, 0.0f);
    EXPECT_NEAR(length, 0.003f, 1e-6f);

    Point2 out;
    // The vector (2, -1) is scaled by 3 before it is added: 1 + 3 * 2 = 7 and 1 - 3 * 1 = -2.
    geomPointAdd(&a, 2, -1, 3, &out);
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.y, -2.0f);
    geomVector(&a, &b, &out);
    EXPECT_EQ(out.x, 3.0f);
    EXPECT_EQ(out.y, 4.0f);
    EXPECT_EQ(geomDot(1, 2, 3, 4), 11.0f);
    Point2 x = {1, 0}, y = {0, 1};
    // Positive when the second vector lies counter-clockwise of the first, so exchanging the
    // arguments changes the sign.
    EXPECT_EQ(geomCross(&x, &y), 1.0f);
    EXPECT_EQ(geomCross(&y, &x), -1.0f);
    geomPointOnCircle(&a, 2, (float)(kPi / 2), &out);
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
    EXPECT_NEAR(out.y, 3.0f, 1e-6f);
}

// The inline larger and smaller of two floats give the library's answer to
// the bit over every pair of zeros of both signs, infinities, a subnormal,
// and quiet and signalling NaNs of both signs.
TEST(GeomPoints, InlineMaxAndMinAreTheLibrarys)
{
    auto fromBits = [](uint32_t bits) {
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    };
    // Results are compared as bit patterns because float equality would accept -0 for +0 and would
    // reject a NaN that matches exactly.
    auto bitsOf = [](float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits;
    };
    const float values[] = {0.0f,          -0.0f,         1.0f,          -2.5f,         INFINITY,
                            -INFINITY,     1e-40f,        fromBits(0x7fc00001u), fromBits(0xffc00000u),
                            fromBits(0x7f800001u), fromBits(0xff900000u)};
    // Through volatile so that the compiler cannot fold the library calls.
    float (*volatile libMax)(float, float) = ::fmaxf;
    float (*volatile libMin)(float, float) = ::fminf;
    for (float x : values)
        for (float y : values) {
            // Volatile operands make the inline versions work on values read at run time as well,
            // so neither side of the comparison is settled during compilation.
            volatile float vx = x, vy = y;
            EXPECT_EQ(bitsOf(geomFmax(vx, vy)), bitsOf(libMax(vx, vy))) << std::hex << bitsOf(x) << " " << bitsOf(y);
            EXPECT_EQ(bitsOf(geomFmin(vx, vy)), bitsOf(libMin(vx, vy))) << std::hex << bitsOf(x) << " " << bitsOf(y);
        }
}

// An empty box has its limits reversed, the minimum at 1e11 and the maximum at -1e11. Any ordinary
// box or point joined to it therefore replaces all four limits, and it overlaps nothing, not even
// another empty box.
TEST(GeomBoxes, EmptyTouchingAndUnion)
{
    BBox empty, unit = {0, 0, 1, 1}, right = {1, 0, 2, 1}, inner = {0.5f, 0.5f, 0.6f, 0.6f};
    geomBBoxEmpty(&empty);
    EXPECT_EQ(empty.xmin, 1e11f);
    EXPECT_EQ(empty.xmax, -1e11f);
    EXPECT_FALSE(geomBBoxOverlap(&unit, &right));  // touching only
    EXPECT_FALSE(geomBBoxOverlap(&empty, &unit));
    EXPECT_FALSE(geomBBoxOverlap(&unit, &empty));
    EXPECT_FALSE(geomBBoxOverlap(&empty, &empty));
    EXPECT_TRUE(geomBBoxOverlap(&unit, &inner));

    BBox b = unit;
    // The union is written over the second box, whose address is returned. Joining an empty box
    // into it must leave it as it was.
    EXPECT_EQ(geomBBoxUnion(&empty, &b), &b);
    EXPECT_TRUE(geomBBoxEqual(&b, &unit));
    BBox e2;
    geomBBoxEmpty(&e2);
    // The other way round: here the empty box is the one written to, and it takes over the limits
    // of the box joined to it.
    geomBBoxUnion(&right, &e2);
    EXPECT_TRUE(geomBBoxEqual(&e2, &right));
    geomBBoxUnion(&unit, &e2);
    BBox both = {0, 0, 2, 1};
    EXPECT_TRUE(geomBBoxEqual(&e2, &both));

    BBox grown;
    geomBBoxEmpty(&grown);
    // A single point added to an empty box gives a box of no width or height at that point, so a
    // box can be built up from points with no special case for the first.
    Point2 p = {3, -2};
    geomBBoxAddPoint(&p, &grown);
    BBox point = {3, -2, 3, -2};
    EXPECT_TRUE(geomBBoxEqual(&grown, &point));

    geomBBoxGrow(&unit, 0.5f, &grown);
    BBox wide = {-0.5f, -0.5f, 1.5f, 1.5f};
    EXPECT_TRUE(geomBBoxEqual(&grown, &wide));

    // geomSameBBox allows small differences in each limit, geomBBoxEqual allows none. The first
    // box is off by at most 0.004 and passes the tolerant test only; the second has one limit off
    // by 0.006, which is enough to fail.
    BBox nearly = {0.004f, -0.004f, 1.004f, 1.0f}, apart = {0.0f, 0.0f, 1.0f, 1.006f};
    EXPECT_TRUE(geomSameBBox(&unit, &nearly));
    EXPECT_FALSE(geomSameBBox(&unit, &apart));
    EXPECT_FALSE(geomBBoxEqual(&unit, &nearly));

    // Neither point is the lower left corner: the first has the larger x and the smaller y, so the
    // limits must be sorted separately for each coordinate.
    Point2 q1 = {2, -1}, q2 = {-1, 3};
    geomBBoxOfPoints(&q1, &q2, &b);
    BBox spanned = {-1, -1, 2, 3};
    EXPECT_TRUE(geomBBoxEqual(&b, &spanned));
}

// An arc's box needs its two ends and also each axis direction the sweep passes. The arc about (5,
// 5) runs from 45 to 225 degrees: it passes 90 and 180, giving the top 7 and the left side 3,
// while its start sets the right side and its end the bottom.
TEST(GeomSegments, BBoxTable)
{
    struct Case {
        Segment seg;
        BBox expected;
    } cases[] = {
        {segtest::arc(0, 0, 1, 0, kPi / 2), {0, 0, 1, 1}},
        {segtest::arc(0, 0, 1, 0, -1.5 * kPi), {-1, -1, 1, 1}},
        {segtest::arc(0, 0, 1, 0, -kPi / 2), {0, -1, 1, 0}},
        {segtest::arc(5, 5, 2, kPi / 4, kPi),
         {5 - 2, 5 - 2 * std::sin(kPi / 4), 5 + 2 * std::cos(kPi / 4), 7}},
        {segtest::arc(0, 0, 1, 0.1, 2 * kPi), {-1, -1, 1, 1}},
        {segtest::line(3, -1, -2, 4), {-2, -1, 3, 4}},
    };
    for (const Case &c : cases) {
        BBox b;
        geomSegBBox(&c.seg, &b);
        EXPECT_NEAR(b.xmin, c.expected.xmin, 1e-5f) << c.seg.sweep;
        EXPECT_NEAR(b.ymin, c.expected.ymin, 1e-5f) << c.seg.sweep;
        EXPECT_NEAR(b.xmax, c.expected.xmax, 1e-5f) << c.seg.sweep;
        EXPECT_NEAR(b.ymax, c.expected.ymax, 1e-5f) << c.seg.sweep;
    }
}

// Every point of a random arc lies in its box and every side of the box is
// reached by the arc.
TEST(GeomSegments, BBoxOfRandomArcsAgainstSampling)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coord(-500, 500), radius(0.01, 300), angle(0, 2 * kPi),
        sweep(-2 * kPi, 2 * kPi);
    for (int i = 0; i < 500; i++) {
        Segment s =
            segtest::arc((float)coord(rng), (float)coord(rng), (float)radius(rng), angle(rng), sweep(rng));
        BBox b;
        geomSegBBox(&s, &b);
        long double lo[2] = {1e30L, 1e30L}, hi[2] = {-1e30L, -1e30L};
        long double r = s.radius;
        // The start angle is taken from the stored float coordinates and not from the angle drawn
        // above, so that the samples follow the segment geomSegBBox was given.
        long double a0 = std::atan2((long double)s.start.y - s.centre.y, (long double)s.start.x - s.centre.x);
        const int samples = 20000;
        for (int k = 0; k <= samples; k++) {
            long double a = a0 + (long double)s.sweep * k / samples;
            long double x = s.centre.x + r * std::cos(a), y = s.centre.y + r * std::sin(a);
            lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
            lo[1] = std::min(lo[1], y), hi[1] = std::max(hi[1], y);
        }
        // Rounding grows with the size of the coordinates, so the tolerance does too: a centre at
        // (500, 500) with radius 300 allows about 0.0027.
        double tol = 1e-4 + 2e-6 * (std::fabs(s.centre.x) + std::fabs(s.centre.y) + r);
        // All samples inside.
        EXPECT_LE(b.xmin, lo[0] + tol) << i;
        EXPECT_LE(b.ymin, lo[1] + tol) << i;
        EXPECT_GE(b.xmax, hi[0] - tol) << i;
        EXPECT_GE(b.ymax, hi[1] - tol) << i;
        // Every side reached: the dense sampling misses an extreme by at
        // most r (1 - cos(step / 2)).
        double miss = (double)r * (1 - std::cos(std::fabs(s.sweep) / samples)) + tol;
        // The allowance uses a whole step, which is more than the bound needs. With radius 300 and
        // a full turn it adds only about 1.5e-5, so tol makes up nearly all of it and the box
        // can't be loose by much more than rounding.
        EXPECT_GE(b.xmin, (double)lo[0] - miss) << i;
        EXPECT_GE(b.ymin, (double)lo[1] - miss) << i;
        EXPECT_LE(b.xmax, (double)hi[0] + miss) << i;
        EXPECT_LE(b.ymax, (double)hi[1] + miss) << i;
    }
}

TEST(GeomSegments, FitArc)
{
    // Ends that coincide make the segment straight.
    Segment full = segtest::arc(0, 0, 1, 0, 2 * kPi);
    // A full circle has its two ends in one place, so there is no chord to fit a centre to. A
    // radius of -1 is how a segment is marked as straight, and its length is then the distance
    // between the ends, here 0.
    geomSegFitArc(&full);
    EXPECT_EQ(full.radius, -1.0f);
    EXPECT_EQ(full.length, 0.0f);

    // Centre off the chord's bisector: it moves onto it, the turning sense
    // and the large sweep stay.
    struct Case {
        double sweep;
    } cases[] = {{kPi / 2}, {-kPi / 2}, {1.5 * kPi}, {-1.5 * kPi}};
    for (const Case &c : cases) {
        Segment s = segtest::arc(0, 0, 5, 0.3, c.sweep);
        // Moving the end and the centre separately leaves the centre at unequal distances from the
        // two ends, so radius, sweep and length no longer agree until the fit.
        s.end.x += 0.2f;  // the end moved
        s.centre.y += 0.4f;
        geomSegFitArc(&s);
        long double rs = std::hypot((long double)s.start.x - s.centre.x, (long double)s.start.y - s.centre.y);
        long double re = std::hypot((long double)s.end.x - s.centre.x, (long double)s.end.y - s.centre.y);
        EXPECT_NEAR((double)rs, (double)re, 1e-4);
        EXPECT_NEAR(s.radius, (double)rs, 1e-4);
        // The same chord and radius can be joined by four arcs, short or long and in either sense.
        // These two checks make sure the fit keeps to the kind of arc it was given.
        EXPECT_EQ(s.sweep > 0, c.sweep > 0);
        EXPECT_EQ(std::fabs(s.sweep) > kPi, std::fabs(c.sweep) > kPi);
        EXPECT_NEAR(s.length, std::fabs(s.sweep) * s.radius, 1e-4);
        // The fitted arc really reaches the end.
        long double a0 = std::atan2((long double)s.start.y - s.centre.y, (long double)s.start.x - s.centre.x);
        EXPECT_NEAR((double)(s.centre.x + rs * std::cos(a0 + s.sweep)), s.end.x, 1e-3);
        EXPECT_NEAR((double)(s.centre.y + rs * std::sin(a0 + s.sweep)), s.end.y, 1e-3);
    }
}

// The distance along is not cut off at the ends: it is negative before the start and exceeds the
// length past the end. For a line the offset is positive to the left of its direction; for an arc
// it is the distance from the centre less the radius, positive outside whichever way the arc
// turns.
TEST(GeomSegments, ProjectTable)
{
    struct Case {
        Segment seg;
        Point2 p;
        float along, offset;
        Point2 foot;
    } cases[] = {
        {segtest::line(0, 0, 10, 0), {3, 2}, 3, 2, {3, 0}},
        {segtest::line(0, 0, 10, 0), {-2, -1}, -2, -1, {-2, 0}},
        {segtest::line(0, 0, 10, 0), {12, 0}, 12, 0, {12, 0}},
        {segtest::line(1, 1, 1.003f, 1), {4, 5}, 0, 5, {1, 1}},  // too short to have a direction
        // Half circle counter-clockwise from (1, 0) to (-1, 0).
        {segtest::arc(0, 0, 1, 0, kPi), {0, 2}, (float)(kPi / 2), 1, {0, 1}},
        {segtest::arc(0, 0, 1, 0, kPi),
         {std::cos(-0.3f), std::sin(-0.3f)},
         -0.3f,
         0,
         {std::cos(-0.3f), std::sin(-0.3f)}},
        {segtest::arc(0, 0, 1, 0, kPi),
         {std::cos(kPi + 0.3f), std::sin(kPi + 0.3f)},
         (float)kPi + 0.3f,
         0,
         {std::cos(kPi + 0.3f), std::sin(kPi + 0.3f)}},
        // Clockwise quarter from (0, 2) to (2, 0) about the origin.
        {segtest::arc(0, 0, 2, kPi / 2, -kPi / 2),
         {1, 1},
         (float)(kPi / 2),
         (float)(std::sqrt(2.0) - 2),
         {(float)std::sqrt(2.0), (float)std::sqrt(2.0)}},
        {segtest::arc(0, 0, 2, kPi / 2, -kPi / 2), {-0.2f, 2}, -0.19933f, 0.00998f, {-0.19900f, 1.99007f}},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        Point2 foot;
        float along, offset;
        geomProject(&c.p, &c.seg, &foot, &along, &offset);
        EXPECT_NEAR(along, c.along, 1e-4) << i;
        EXPECT_NEAR(offset, c.offset, 1e-4) << i;
        EXPECT_NEAR(foot.x, c.foot.x, 1e-4) << i;
        EXPECT_NEAR(foot.y, c.foot.y, 1e-4) << i;
    }
}

// The arc projection as it was before the start angle could be passed in:
// the variants below must give exactly its bits.
static void projectArcReference(const Point2 *p, const Segment *seg, Point2 *foot, float *along, float *offset)
{
    // A negative radius marks a straight segment. It is handled here as a single point, its start,
    // with the plain distance as offset; that suits segments too short to have a direction, and
    // the test below leaves longer straight ones out of this comparison.
    if (seg->radius < 0.0f) {
        *foot = seg->start;
        *along = 0.0f;
        *offset = geomDistance(p->x, p->y, seg->start.x, seg->start.y);
        return;
    }
    float r0, a0, rp, ap;
    geomPolarTo(&seg->centre, &seg->start, &r0, &a0);
    geomPolarTo(&seg->centre, p, &rp, &ap);
    *offset = rp - seg->radius;
    // At the centre there is no direction to project along, and radius / rp further down would
    // divide by zero. The start is given as foot, while the offset, already set, stays close to
    // minus the radius.
    if (rp < GEOM_TOL) {
        *along = 0.0f;
        *foot = seg->start;
        return;
    }
    float diff = ap - a0;
    // The angle that GEOM_TOL spans at the distance of the point. A point that close before the
    // start keeps its small negative distance instead of being sent nearly a full turn ahead.
    float c = GEOM_TOL / rp;
    float s;
    if (seg->sweep > 0.0f) {
        // Both angles count from the x axis, so an arc that crosses it gives a negative
        // difference. With the start at 6.0 and the point at 0.5 the difference is -5.5, which a
        // full turn brings to about 0.78.
        if (diff < -c)
            diff += (float)GEOM_TWO_PI;
        s = seg->radius * diff;
    } else {
        if (diff > c)
            diff -= (float)GEOM_TWO_PI;
        s = -seg->radius * diff;
    }
    float circumference = (float)GEOM_TWO_PI * seg->radius;
    // A point in the gap between the end and the start belongs to the nearer of the two. On a unit
    // half circle from angle 0, a point at -0.3 first gives s = 5.983: 2.84 past the end but only
    // 0.3 short of the start, so it becomes -0.3.
    if (s > seg->length && s - seg->length > circumference - s)
        s -= circumference;
    *along = s;
    // The foot lies on the ray from the centre through the point, moved in or out to the radius.
    float k = seg->radius / rp;
    foot->x = seg->centre.x + (p->x - seg->centre.x) * k;
    foot->y = seg->centre.y + (p->y - seg->centre.y) * k;
}

// Equality on bits tells -0 from +0, which matters here because the sign of a zero y decides on
// which side of the cut an angle falls.
static uint32_t bitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Every way of projecting onto a segment with its start angle taken once
// agrees bit for bit with the projection that takes it each time: arcs of
// both senses, starts on the negative x axis (angle just below or at pi, by
// the sign of a zero y), signed zero coordinates, points on the arc, off it,
// on the centre, and short straight segments.
TEST(GeomSegments, ProjectWithStartAngleIsBitExact)
{
    std::vector<Segment> segs;
    std::vector<Point2> points;
    const float zeros[2] = {0.0f, -0.0f};
    // The start's y less the centre's y is a negative zero only for zy = -0 with zc = +0; atan2
    // then gives -pi where the other combinations give pi. Both signs of the sweep are tried with
    // each.
    for (float zy : zeros)
        for (float zc : zeros)
            for (int sense = -1; sense <= 1; sense += 2) {
                Segment s{};
                s.radius = 2.0f;
                s.centre = {zc, zc};
                s.start = {-2.0f, zy};  // on the cut of atan2
                s.end = {2.0f, zc};
                s.sweep = sense * (float)kPi;
                s.length = 2.0f * (float)kPi;
                segs.push_back(s);
            }
    segs.push_back(segtest::line(1, 1, 1.003f, 1));
    segs.push_back(segtest::line(-0.0f, 0.0f, 0.0f, -0.002f));
    segs.push_back(segtest::line(-0.0f, 0.0f, 10.0f, -0.0f));  // long enough to go straight
    std::mt19937 rng(3301);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 400; i++) {
        double r = 0.01 + 50.0 * unit(rng);
        double a0 = (unit(rng) * 2.0 - 1.0) * kPi;
        // Every fourth arc starts within 1e-7 of the negative x axis, by turns just below pi and
        // just above -pi, where rounding can put the start angle on either side of the cut.
        if (i % 4 == 0)
            a0 = (i % 8 == 0 ? 1.0 : -1.0) * (kPi - 1e-7 * unit(rng));
        double sweep = (0.001 + 2.0 * kPi * unit(rng)) * (i % 2 == 0 ? 1.0 : -1.0);
        segs.push_back(segtest::arc(2000.0 * unit(rng) - 1000.0, 2000.0 * unit(rng) - 1000.0, r, a0, sweep));
    }
    for (const Segment &s : segs) {
        points.clear();
        // The ends and the centre reach the special cases of the projection; the points after them
        // lie beside the centre, opposite the start, or have a negative zero as one coordinate.
        points.push_back(s.start);
        points.push_back(s.end);
        points.push_back(s.centre);
        points.push_back({s.centre.x + 0.001f, s.centre.y});
        points.push_back({-s.start.x, s.start.y});
        points.push_back({s.centre.x, -0.0f});
        points.push_back({-0.0f, s.centre.y});
        for (int k = 0; k < 12; k++) {
            double a = (unit(rng) * 2.0 - 1.0) * kPi;
            // Every third point lies in the direction of pi or -pi. Even values of k put the point
            // on the circle itself, odd ones between half and one and a half radii from the
            // centre.
            if (k % 3 == 0)
                a = (k % 2 == 0 ? 1.0 : -1.0) * kPi;
            double rr = std::fabs(s.radius) * (k % 2 == 0 ? 1.0 : 0.5 + unit(rng));
            points.push_back({(float)(s.centre.x + rr * std::cos(a)), (float)(s.centre.y + rr * std::sin(a))});
        }
        float startAngle = geomArcStartAngle(&s);
        for (const Point2 &p : points) {
            Point2 f0, f1, f2, f3;
            float al0, of0, al1, of1, al2, of2, al3, of3;
            projectArcReference(&p, &s, &f0, &al0, &of0);
            geomProjectArc(&p, &s, &f1, &al1, &of1);
            geomProjectArcFrom(&p, &s, startAngle, &f2, &al2, &of2);
            geomProjectFrom(&p, &s, startAngle, &f3, &al3, &of3);
            Point2 fr;
            float alr, ofr;
            geomProject(&p, &s, &fr, &alr, &ofr);
            const float got[4][4] = {{f1.x, f1.y, al1, of1}, {f2.x, f2.y, al2, of2}, {f3.x, f3.y, al3, of3},
                                     {fr.x, fr.y, alr, ofr}};
            const float want[4] = {f0.x, f0.y, al0, of0};
            // The reference treats any straight segment as its start point, so it is a fair
            // measure only for arcs and for straight segments shorter than GEOM_TOL. For longer
            // ones the first three rows are skipped.
            bool arcPath = !(s.radius < 0.0f) || s.length < GEOM_TOL;
            for (int v = 0; v < (arcPath ? 3 : 0); v++)
                for (int q = 0; q < 4; q++)
                    ASSERT_EQ(bitsOf(got[v][q]), bitsOf(want[q]))
                        << "variant " << v << " field " << q << " at (" << p.x << ", " << p.y << ")";
            // geomProjectFrom is geomProject with the angle given, straight or not.
            for (int q = 0; q < 4; q++)
                ASSERT_EQ(bitsOf(got[2][q]), bitsOf(got[3][q])) << q;
            // geomArcOffset is compared only on real arcs, where the offset is the distance from
            // the centre less the radius.
            if (!(s.radius < 0.0f)) {
                ASSERT_EQ(bitsOf(geomArcOffset(&p, &s)), bitsOf(of0)) << p.x << ", " << p.y;
            }
        }
    }
}

TEST(GeomSegments, PointAtAndTangent)
{
    Segment line = segtest::line(1, 1, 4, 5);
    Point2 p, t;
    // The position is a distance along the segment and not a fraction: the line is 5 long, so 2.5
    // is its middle.
    geomSegPointAt(&line, 2.5f, &p);
    EXPECT_FLOAT_EQ(p.x, 2.5f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    geomSegTangent(&line, &p, &t);
    EXPECT_FLOAT_EQ(t.x, 0.6f);
    EXPECT_FLOAT_EQ(t.y, 0.8f);

    for (double sweep : {1.0, -1.0}) {
        Segment arc = segtest::arc(2, 3, 4, 0.5, sweep);
        geomSegPointAt(&arc, 2.0f, &p);  // half-way: angle 0.5 +- 0.5
        double a = 0.5 + (sweep > 0 ? 0.5 : -0.5);
        EXPECT_NEAR(p.x, 2 + 4 * std::cos(a), 1e-5);
        EXPECT_NEAR(p.y, 3 + 4 * std::sin(a), 1e-5);
        geomSegTangent(&arc, &p, &t);
        // The tangent points the way the segment is travelled. Counter-clockwise that is (-sin a,
        // cos a), and a negative sweep turns it round.
        double sign = sweep > 0 ? 1 : -1;
        EXPECT_NEAR(t.x, -sign * std::sin(a), 1e-5);
        EXPECT_NEAR(t.y, sign * std::cos(a), 1e-5);
    }

    // A zero-length segment gives its start, not a NaN.
    Segment dot = segtest::line(7, 7, 7, 7);
    geomSegPointAt(&dot, 1.0f, &p);
    EXPECT_EQ(p.x, 7.0f);
    EXPECT_EQ(p.y, 7.0f);
}

TEST(GeomSegments, ReverseAndUpdate)
{
    Segment arc = segtest::arc(0, 0, 1, 0, 1.0);
    Segment r = arc;
    // Reversing swaps the ends and negates the sweep, so the same curve is run through the other
    // way.
    geomSegReverse(&r);
    EXPECT_EQ(r.start.x, arc.end.x);
    EXPECT_EQ(r.end.y, arc.start.y);
    EXPECT_EQ(r.sweep, -arc.sweep);
    Segment line = segtest::line(0, 0, 1, 0);
    geomSegReverse(&line);
    EXPECT_EQ(line.start.x, 1.0f);
    // Writing an end directly leaves the stored length behind; geomSegUpdate brings it back in
    // line. The reversed line starts at (1, 0), so its new length is 4.
    line.end = {1, 4};
    geomSegUpdate(&line);
    EXPECT_FLOAT_EQ(line.length, 4.0f);
}

// An arc keeps its sense when an end moves, and its sweep is worked out again from the new angle.
// An end that slips just behind the start would turn a short arc into nearly a full circle, so
// there the segment becomes straight instead.
TEST(GeomSegments, MoveEnd)
{
    struct Case {
        Segment seg;
        // 1 moves the end, 2 the start.
        int which;
        Point2 p;
        bool straight;
        double sweep;  // when still an arc
    } cases[] = {
        {segtest::line(0, 0, 1, 0), 1, {0, 3}, true, 0},
        // Quarter arc; move the end to half way.
        {segtest::arc(0, 0, 1, 0, kPi / 2),
         1,
         {(float)std::cos(kPi / 4), (float)std::sin(kPi / 4)},
         false,
         kPi / 4},
        // Move the start back past angle 0: sweep grows.
        {segtest::arc(0, 0, 1, 0, kPi / 2),
         2,
         {(float)std::cos(-0.5), (float)std::sin(-0.5)},
         false,
         kPi / 2 + 0.5},
        // Short arc whose end crosses just behind its start collapses.
        {segtest::arc(0, 0, 1, 0, 0.5), 1, {(float)std::cos(-0.005), (float)std::sin(-0.005)}, true, 0},
        {segtest::arc(0, 0, 1, 0, -0.5), 1, {(float)std::cos(0.005), (float)std::sin(0.005)}, true, 0},
        // A long arc does not collapse: it becomes nearly a full circle.
        {segtest::arc(0, 0, 1, 0, 2.0),
         1,
         {(float)std::cos(-0.005), (float)std::sin(-0.005)},
         false,
         2 * kPi - 0.005},
        // Well behind the start of a short arc: wraps round.
        {segtest::arc(0, 0, 1, 0, 0.5),
         1,
         {(float)std::cos(-0.5), (float)std::sin(-0.5)},
         false,
         2 * kPi - 0.5},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        Segment s = cases[i].seg;
        geomSegMoveEnd(cases[i].which, &cases[i].p, &s);
        const Point2 &moved = cases[i].which == 1 ? s.end : s.start;
        // The moved end must be stored exactly as given, not shifted onto a refitted circle, so
        // that segments sharing that point still meet.
        EXPECT_EQ(moved.x, cases[i].p.x) << i;
        EXPECT_EQ(moved.y, cases[i].p.y) << i;
        if (cases[i].straight) {
            EXPECT_LT(s.radius, 0.0f) << i;
            EXPECT_NEAR(s.length, std::hypot(s.end.x - s.start.x, s.end.y - s.start.y), 1e-6) << i;
        } else {
            EXPECT_GT(s.radius, 0.0f) << i;
            EXPECT_NEAR(s.sweep, cases[i].sweep, 1e-5) << i;
            EXPECT_NEAR(s.length, std::fabs(s.sweep) * s.radius, 1e-5) << i;
        }
    }
}

// The fields stand in the order tx, ty, a, b, c, d, with x' = a x + b y + tx and y' = c x + d y +
// ty. The classes are 0 for the identity, 1 for a shift only, 2 for scaling or mirroring along the
// axes, 3 for exchanged axes and 4 for the rest. The scale is the square root of |ad - bc|: 2 * 8
// = 16 gives 4.
TEST(GeomXform, ClassifyTable)
{
    struct Case {
        AffineXform xf;
        int xclass;
        float scale;
        bool identity;
    } cases[] = {
        {{0, 0, 1, 0, 0, 1}, 0, 1, true},
        {{0, 0, 1, 5, 0, 1}, 0, 1, true},  // b is not examined when c = 0
        {{0.004f, -0.004f, 1, 0, 0, 1}, 1, 1, true},
        {{3, 0, 1, 0, 0, 1}, 1, 1, false},
        {{0, 0, -1, 0, 0, 1}, 2, 1, false},
        {{1, 2, 2, 0, 0, 8}, 2, 4, false},
        {{0, 0, 0, -1, 1, 0}, 3, 1, false},
        {{0, 0, 0, 2, 2, 0}, 3, 2, false},
        {{0, 0, 0.6f, -0.8f, 0.8f, 0.6f}, 4, 1, false},
        {{0, 0, 1, 0, 1e-3f, 1}, 4, 1, false},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        // Neither output can validly be -1, so one that is left unset shows up as a failure.
        int xclass = -1;
        float scale = -1;
        xformClassify(&cases[i].xf, &xclass, &scale);
        EXPECT_EQ(xclass, cases[i].xclass) << i;
        EXPECT_FLOAT_EQ(scale, cases[i].scale) << i;
        EXPECT_EQ(xformIsIdentity(&cases[i].xf), cases[i].identity) << i;
    }
    // The entries off the diagonal count as well: 2 * 5 - 1 * 3 = 7.
    AffineXform s = {0, 0, 2, 1, 3, 5};
    EXPECT_FLOAT_EQ(xformScale(&s), std::sqrt(7.0f));
}

TEST(GeomXform, PointsComposeAndInverse)
{
    AffineXform xf = {3, -2, 0.6f, -0.8f, 0.8f, 0.6f};
    Point2 p, back;
    xformPoint(1, 2, &xf, &p);
    EXPECT_FLOAT_EQ(p.x, 0.6f - 1.6f + 3);
    EXPECT_FLOAT_EQ(p.y, 0.8f + 1.2f - 2);
    xformPointInverse(p.x, p.y, &xf, &back);
    EXPECT_NEAR(back.x, 1.0f, 1e-5f);
    EXPECT_NEAR(back.y, 2.0f, 1e-5f);

    // Compose: outer after inner, written over inner.
    AffineXform inner = {1, 2, 2, 0, 0, -1};
    AffineXform outer = xf;
    Point2 step, twice;
    xformPoint(5, 7, &inner, &step);
    xformPoint(step.x, step.y, &outer, &twice);
    AffineXform both = inner;
    // The result overwrites one of the operands, so xformCompose must not read an entry of it
    // after writing over it.
    xformCompose(&both, &outer, &both);
    Point2 once;
    xformPoint(5, 7, &both, &once);
    EXPECT_NEAR(once.x, twice.x, 1e-5f);
    EXPECT_NEAR(once.y, twice.y, 1e-5f);

    // Called twice on purpose: repeating the set-up must leave the shared identity intact.
    xformInitIdentity();
    xformInitIdentity();
    const AffineXform *id = xformIdentity();
    EXPECT_TRUE(xformIsIdentity(id));
    EXPECT_EQ(id->b, 0.0f);
    EXPECT_EQ(id->tx, 0.0f);
}

TEST(GeomXform, SegmentsAndBoxes)
{
    // A mirror image turns the other way, so the sweep changes sign while radius and length stay.
    // The inverse has to restore the sign as well as the points.
    AffineXform mirror = {0, 0, -1, 0, 0, 1};
    Segment arc = segtest::arc(2, 0, 1, 0, kPi / 2);
    Segment m = arc;
    xformSegment(&mirror, &m);
    EXPECT_FLOAT_EQ(m.sweep, -arc.sweep);
    EXPECT_FLOAT_EQ(m.radius, arc.radius);
    EXPECT_FLOAT_EQ(m.centre.x, -2.0f);
    EXPECT_FLOAT_EQ(m.length, arc.length);
    xformSegmentInverse(&mirror, &m);
    EXPECT_FLOAT_EQ(m.sweep, arc.sweep);
    EXPECT_NEAR(m.start.x, arc.start.x, 1e-6f);

    AffineXform scale = {1, 1, 2, 0, 0, 2};
    Segment line = segtest::line(0, 0, 3, 4);
    xformSegment(&scale, &line);
    EXPECT_FLOAT_EQ(line.length, 10.0f);
    // The -1 that marks a straight segment is not a measure and must not be scaled to -2.
    EXPECT_EQ(line.radius, -1.0f);
    Segment big = arc;
    xformSegment(&scale, &big);
    EXPECT_FLOAT_EQ(big.radius, 2.0f);
    EXPECT_FLOAT_EQ(big.sweep, arc.sweep);
    EXPECT_NEAR(big.length, kPi, 1e-5);

    // A quarter turn with x' = 10 - y and y' = x. The box's y range 0 to 1 becomes x from 9 to 10,
    // with its limits exchanged, so they have to be sorted again after mapping.
    AffineXform quarter = {10, 0, 0, -1, 1, 0};
    BBox box = {0, 0, 2, 1}, out, empty;
    xformBBox(&quarter, &box, &out);
    EXPECT_FLOAT_EQ(out.xmin, 9.0f);
    EXPECT_FLOAT_EQ(out.xmax, 10.0f);
    EXPECT_FLOAT_EQ(out.ymin, 0.0f);
    EXPECT_FLOAT_EQ(out.ymax, 2.0f);
    // Input and output are the same box, so all four limits must be read before any is written.
    xformBBoxInverse(&quarter, &out, &out);
    EXPECT_NEAR(out.xmin, 0.0f, 1e-6f);
    EXPECT_NEAR(out.xmax, 2.0f, 1e-6f);
    EXPECT_NEAR(out.ymax, 1.0f, 1e-6f);
    geomBBoxEmpty(&empty);
    // An empty box must stay empty. Mapping its reversed limits and sorting them would turn it
    // into an enormous box that overlaps everything.
    xformBBox(&quarter, &empty, &out);
    EXPECT_TRUE(geomBBoxEqual(&out, &empty));
}

// Evaluation against the Bernstein form and the circle, in long double.
TEST(GeomCurves, EvalLineArcCubic)
{
    CurveParam line{};
    line.kind = CURVE_LINE;
    // Start (1, 2), step (3, 4), length 5, and the unit tangent (0.6, 0.8) in the last two places.
    // Half the step added to the start gives (2.5, 4).
    line.line = {1, 2, 3, 4, 5, 0, 0.6f, 0.8f};
    CurveSample s;
    curveEval(&line, 0.5f, &s);
    EXPECT_FLOAT_EQ(s.x, 2.5f);
    EXPECT_FLOAT_EQ(s.y, 4.0f);
    EXPECT_FLOAT_EQ(s.tangentX, 0.6f);
    EXPECT_FLOAT_EQ(s.speed, 5.0f);
    EXPECT_FLOAT_EQ(s.t, 0.5f);

    for (float sweep : {2.0f, -2.0f}) {
        CurveParam arc{};
        arc.kind = CURVE_ARC;
        arc.arc.centreX = 1;
        arc.arc.centreY = -1;
        arc.arc.startAngle = 0.25f;
        arc.arc.radius = 3;
        arc.arc.sweep = sweep;
        curveEval(&arc, 0.75f, &s);
        long double a = 0.25L + 0.75L * sweep;
        EXPECT_NEAR(s.x, (double)(1 + 3 * std::cos(a)), 1e-5);
        EXPECT_NEAR(s.y, (double)(-1 + 3 * std::sin(a)), 1e-5);
        // Speed is the rate of movement per unit of t, radius times |sweep| = 3 * 2, and stays
        // positive for a clockwise arc; only the tangent shows the sense.
        EXPECT_FLOAT_EQ(s.speed, 6.0f);
        // The tangent follows the motion: a small step in t moves along it.
        CurveSample next;
        curveEval(&arc, 0.7501f, &next);
        EXPECT_GT((next.x - s.x) * s.tangentX + (next.y - s.y) * s.tangentY, 0.0f);
    }

    const long double P[4][2] = {{0, 0}, {1, 3}, {4, 3}, {5, 0}};
    const testsupport::LdPoint ctrl[4] = {
        {P[0][0], P[0][1]}, {P[1][0], P[1][1]}, {P[2][0], P[2][1]}, {P[3][0], P[3][1]}};
    CurveParam cubic{};
    cubic.kind = CURVE_CUBIC;
    long double coef[2][3];  // per coordinate: a (t^3), b (t^2), c (t)
    // The Bernstein form multiplied out into powers of t. In x the control values 0, 1, 4, 5 give
    // c = 3, b = 6 and a = -4, so t = 0.5 yields 1.5 + 1.5 - 0.5 = 2.5.
    for (int k = 0; k < 2; k++) {
        long double c = 3 * (P[1][k] - P[0][k]);
        long double b = 3 * (P[2][k] - P[1][k]) - c;
        coef[k][0] = P[3][k] - P[0][k] - b - c;
        coef[k][1] = b;
        coef[k][2] = c;
    }
    cubic.cubic.p0x = (float)P[0][0];
    cubic.cubic.p0y = (float)P[0][1];
    cubic.cubic.ax = (float)coef[0][0];
    cubic.cubic.ay = (float)coef[1][0];
    cubic.cubic.bx = (float)coef[0][1];
    cubic.cubic.by = (float)coef[1][1];
    cubic.cubic.cx = (float)coef[0][2];
    cubic.cubic.cy = (float)coef[1][2];
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        curveEval(&cubic, t, &s);
        testsupport::LdPoint pt = testsupport::bezierPointL(ctrl, t), d = testsupport::bezierDerivL(ctrl, t);
        long double speed = std::hypot(d.x, d.y);
        EXPECT_NEAR(s.x, (double)pt.x, 1e-5) << t;
        EXPECT_NEAR(s.y, (double)pt.y, 1e-5) << t;
        EXPECT_NEAR(s.speed, (double)speed, 1e-4) << t;
        EXPECT_NEAR(s.tangentX, (double)(d.x / speed), 1e-5) << t;
    }
    // A cusp has no tangent.
    CurveParam still{};
    // With every coefficient zero the derivative vanishes, and dividing by that speed would give
    // NaN; the tangent must be plain zeros.
    still.kind = CURVE_CUBIC;
    curveEval(&still, 0.5f, &s);
    EXPECT_EQ(s.speed, 0.0f);
    EXPECT_EQ(s.tangentX, 0.0f);
    EXPECT_EQ(s.tangentY, 0.0f);
}

}  // namespace
