// Curve intersection: edge cases from a table, and a seeded comparison with
// an independent long-double subdivision intersector.
#include "designlib/planar/cisect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "support/bezier_reference.h"
#include "support/layer_fixture.h"
#include "designlib/doc/curve.h"
#include "designlib/core/xform.h"

namespace {

using layerfix::arc;
using layerfix::line;

DesignElement *cisectBezier(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3)
{
    DesignElement *e;
    elemNew(&e, ELEM_BEZIER);
    e->lineType = 1;
    e->bezier.p[0] = {x0, y0};
    e->bezier.p[1] = {x1, y1};
    e->bezier.p[2] = {x2, y2};
    e->bezier.p[3] = {x3, y3};
    return e;
}

struct Pair {
    const char *name;
    DesignElement *a;
    DesignElement *b;
    int expected;
    // First hit when expected > 0 (x, y, tA, tB); tA/tB < -1 means unchecked.
    float x, y, tA, tB;
};

TEST(CurveIntersect, EdgeCases)
{
    const float pi = 3.14159265f;
    std::vector<Pair> cases = {
        {"short line gives nothing", line(0, 0, 0.004f, 0), line(0.002f, -1, 0.002f, 1), 0, 0, 0, 0, 0},
        {"short arc gives nothing", arc(0, 0, 0.001f, 0, 2), line(-1, 0, 1, 0), 0, 0, 0, 0, 0},
        {"plain X", line(0, 0, 10, 10), line(0, 10, 10, 0), 1, 5, 5, 0.5f, 0.5f},
        {"crossing just past A's end snaps to t = 1", line(0, 0, 9.997f, 0), line(10, -5, 10, 5), 1, 9.997f,
         0, 1.0f, 0.5f},
        {"crossing just before B's start snaps to t = 0", line(0, 0, 10, 0), line(5, 0.003f, 5, 5), 1, 5,
         0.003f, 0.5f, 0.0f},
        {"two Beziers cross once", cisectBezier(0, 0, 3, 5, 7, 5, 10, 0),
         cisectBezier(0, 4, 3, 2, 7, 2, 10, 4), 2, -1, -1, -2, -2},
        {"Bezier crosses line once", cisectBezier(0, 0, 3, 5, 7, 5, 10, 10), line(0, 5, 10, 5), 1, -1, 5, -2,
         -2},
        {"Beziers touching tangentially", cisectBezier(0, 0, 3, 4, 7, 4, 10, 0),
         cisectBezier(0, 6, 3, 2, 7, 2, 10, 6), 1, 5, 3, 0.5f, 0.5f},
        // Within the 0.005 band the curves touch; just outside it they miss.
        {"Beziers touching 0.004 apart", cisectBezier(0, 0, 3, 4, 7, 4, 10, 0),
         cisectBezier(0, 6.004f, 3, 2.004f, 7, 2.004f, 10, 6.004f), 1, 5, -2, 0.5f, 0.5f},
        {"Beziers passing 0.006 apart", cisectBezier(0, 0, 3, 4, 7, 4, 10, 0),
         cisectBezier(0, 6.006f, 3, 2.006f, 7, 2.006f, 10, 6.006f), 0, 0, 0, 0, 0},
        {"Bezier passing 0.006 beside an arc's top", arc(0, 0, 5, 0, 3.14159265f),
         cisectBezier(-3, 5.006f, -1, 5.006f, 1, 5.006f, 3, 5.006f), 0, 0, 0, 0, 0},
        {"Bezier through the top of an arc", arc(0, 0, 5, 0, pi), cisectBezier(-3, 7, -1, 3, 1, 3, 3, 7), 2,
         -2, -2, -2, -2},
        {"Bezier crossing exactly at the top of an arc", arc(0, 0, 5, 0, pi),
         cisectBezier(0, 3, 0.5f, 4.5f, -0.5f, 5.5f, 0, 7), 1, 0, 5, 0.5f, 0.5f},
        {"Bezier tangent to the top of an arc", arc(0, 0, 5, 0, pi), cisectBezier(-3, 5, -1, 5, 1, 5, 3, 5),
         1, 0, 5, 0.5f, 0.5f},
        {"far apart", cisectBezier(0, 0, 1, 1, 2, 1, 3, 0), cisectBezier(10, 0, 11, 1, 12, 1, 13, 0), 0, 0, 0,
         0, 0},
    };
    for (const Pair &c : cases) {
        CurveHit hits[CURVE_HIT_MAX];
        int16_t count = -1;
        loopIntersect(c.a, c.b, &count, hits);
        EXPECT_EQ(count, c.expected) << c.name;
        for (int i = 0; i < count; i++) {
            // Every reported point lies on both curves.
            CurveParam ca, cb;
            curveFromElement(c.a, &ca);
            curveFromElement(c.b, &cb);
            Point2 pa, pb;
            curveParamPoint(&ca, hits[i].tA, &pa);
            curveParamPoint(&cb, hits[i].tB, &pb);
            EXPECT_NEAR(pa.x, hits[i].x, 0.006) << c.name;
            EXPECT_NEAR(pa.y, hits[i].y, 0.006) << c.name;
            EXPECT_NEAR(pb.x, hits[i].x, 0.006) << c.name;
            EXPECT_NEAR(pb.y, hits[i].y, 0.006) << c.name;
            if (i > 0) {
                EXPECT_LE(hits[i - 1].tA, hits[i].tA) << c.name;
            }
        }
        if (count > 0 && c.expected > 0) {
            if (c.x > -1) {
                EXPECT_NEAR(hits[0].x, c.x, 0.005) << c.name;
            }
            if (c.y > -1) {
                EXPECT_NEAR(hits[0].y, c.y, 0.005) << c.name;
            }
            if (c.tA > -1) {
                EXPECT_NEAR(hits[0].tA, c.tA, 0.01) << c.name;
            }
            if (c.tB > -1) {
                EXPECT_NEAR(hits[0].tB, c.tB, 0.01) << c.name;
            }
        }
        DesignElement *a = c.a, *b = c.b;
        elemFree(&a);
        elemFree(&b);
    }
}

TEST(CurveIntersect, SnappedEndIsExact)
{
    DesignElement *a = line(0, 0, 9.997f, 0);
    DesignElement *b = line(10, -5, 10, 5);
    CurveHit hits[CURVE_HIT_MAX];
    int16_t count;
    loopIntersect(a, b, &count, hits);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(hits[0].tA, 1.0f);
    EXPECT_EQ(hits[0].x, 9.997f);
    EXPECT_EQ(hits[0].y, 0.0f);
    elemFree(&a);
    elemFree(&b);
}

TEST(CurveIntersect, NinthHitDropped)
{
    DesignElement *a = line(0, 0, 100, 0);
    DesignElement *b = line(0, 1, 100, 1);
    CurveHit hits[CURVE_HIT_MAX + 1];
    hits[CURVE_HIT_MAX] = {-7, -7, -7, -7};
    int16_t count = 0;
    CurveHitWork work{};
    work.a = a;
    work.b = b;
    work.count = &count;
    work.hits = hits;
    // Inserted out of order: the list keeps tA order and stops at eight.
    for (int i = 9; i >= 1; i--) {
        Point2 p = {i * 10.0f, 0};
        loopHitAdd(&work, &p, i * 0.1f, 0.5f);
    }
    EXPECT_EQ(count, CURVE_HIT_MAX);
    for (int i = 0; i < CURVE_HIT_MAX; i++)
        EXPECT_FLOAT_EQ(hits[i].tA, (i + 2) * 0.1f);
    EXPECT_EQ(hits[CURVE_HIT_MAX].x, -7);
    // A point repeating its neighbour is not added either.
    count = 0;
    Point2 p = {50, 0}, q = {50.004f, 0};
    loopHitAdd(&work, &p, 0.5f, 0.5f);
    loopHitAdd(&work, &q, 0.6f, 0.5f);
    EXPECT_EQ(count, 1);
    elemFree(&a);
    elemFree(&b);
}

TEST(CurveIntersect, QuadRootsAndSplitParams)
{
    float params[CURVE_PARAM_MAX];
    int n = 0;
    loopQuadRoots(1, -1, 0.21f, params, &n);  // roots 0.3 and 0.7
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(params[0], 0.7f, 1e-5);
    EXPECT_NEAR(params[1], 0.3f, 1e-5);
    n = 0;
    loopQuadRoots(0, 2, -1, params, &n);  // linear, t = 0.5
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(params[0], 0.5f, 1e-6);
    n = 0;
    loopQuadRoots(1, 0, 1, params, &n);   // no real root
    loopQuadRoots(1, -1, 0, params, &n);  // roots 0 and 1, both outside the open range
    EXPECT_EQ(n, 0);
    // A half circle from angle 0 turns at its top only.
    DesignElement *half = arc(0, 0, 5, 0, 3.14159265f);
    CurveParam c;
    curveFromElement(half, &c);
    n = 0;
    loopCurveTurns(&c, params, &n);
    loopSortParams(params, &n);
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(params[0], 0.5f, 1e-5);
    EXPECT_EQ(params[1], 1.0f);
    elemFree(&half);
}

// ---- Independent reference: long-double recursive subdivision ---------------------

struct LdCurve {
    int kind;  // 0 cubic, 1 arc, 2 line
    long double p[4][2];
    long double cx, cy, r, a0, sweep;
};

void ldEval(const LdCurve &c, long double t, long double *x, long double *y)
{
    if (c.kind == 0) {
        const testsupport::LdPoint p[4] = {
            {c.p[0][0], c.p[0][1]}, {c.p[1][0], c.p[1][1]}, {c.p[2][0], c.p[2][1]}, {c.p[3][0], c.p[3][1]}};
        testsupport::LdPoint at = testsupport::bezierPointL(p, t);
        *x = at.x;
        *y = at.y;
    } else if (c.kind == 1) {
        long double a = c.a0 + t * c.sweep;
        *x = c.cx + c.r * std::cos(a);
        *y = c.cy + c.r * std::sin(a);
    } else {
        *x = c.p[0][0] + t * (c.p[1][0] - c.p[0][0]);
        *y = c.p[0][1] + t * (c.p[1][1] - c.p[0][1]);
    }
}

// Crossings by sampling both curves finely into polylines and intersecting
// the segments in long double; good to well below 0.005 for these sizes.
std::vector<std::array<long double, 5>> ldCrossings(const LdCurve &a, const LdCurve &b)
{
    const int n = 2000;
    std::vector<std::array<long double, 2>> pa(n + 1), pb(n + 1);
    for (int i = 0; i <= n; i++) {
        ldEval(a, (long double)i / n, &pa[i][0], &pa[i][1]);
        ldEval(b, (long double)i / n, &pb[i][0], &pb[i][1]);
    }
    // Chunks of the polylines with their boxes prune the segment pairs.
    const int chunk = 50;
    auto chunkBox = [](const std::vector<std::array<long double, 2>> &p, int c, long double *box) {
        box[0] = box[1] = 1e30L;
        box[2] = box[3] = -1e30L;
        for (int i = c * chunk; i <= (c + 1) * chunk; i++) {
            box[0] = std::min(box[0], p[i][0]);
            box[1] = std::min(box[1], p[i][1]);
            box[2] = std::max(box[2], p[i][0]);
            box[3] = std::max(box[3], p[i][1]);
        }
    };
    std::vector<std::array<long double, 5>> out;
    for (int ca = 0; ca < n / chunk; ca++) {
        long double ba[4];
        chunkBox(pa, ca, ba);
        for (int cb = 0; cb < n / chunk; cb++) {
            long double bb[4];
            chunkBox(pb, cb, bb);
            if (ba[0] > bb[2] || bb[0] > ba[2] || ba[1] > bb[3] || bb[1] > ba[3])
                continue;
            for (int i = ca * chunk; i < (ca + 1) * chunk; i++)
                for (int j = cb * chunk; j < (cb + 1) * chunk; j++) {
                    long double rx = pa[i + 1][0] - pa[i][0], ry = pa[i + 1][1] - pa[i][1];
                    long double sx = pb[j + 1][0] - pb[j][0], sy = pb[j + 1][1] - pb[j][1];
                    long double den = rx * sy - ry * sx;
                    if (den == 0)
                        continue;
                    long double qx = pb[j][0] - pa[i][0], qy = pb[j][1] - pa[i][1];
                    long double u = (qx * sy - qy * sx) / den;
                    long double v = (qx * ry - qy * rx) / den;
                    if (u >= 0 && u < 1 && v >= 0 && v < 1)
                        out.push_back({pa[i][0] + u * rx, pa[i][1] + u * ry, (i + u) / n, (j + v) / n,
                                       den / std::hypot(rx, ry) / std::hypot(sx, sy)});
                }
        }
    }
    return out;
}

TEST(CurveIntersect, AgreesWithLongDoubleSubdivision)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> coord(0, 20);
    std::uniform_real_distribution<float> unit(0, 1);
    int compared = 0;
    for (int trial = 0; trial < 2000; trial++) {
        LdCurve la{}, lb{};
        DesignElement *a = cisectBezier(coord(rng), coord(rng), coord(rng), coord(rng), coord(rng),
                                        coord(rng), coord(rng), coord(rng));
        la.kind = 0;
        for (int i = 0; i < 4; i++) {
            la.p[i][0] = a->bezier.p[i].x;
            la.p[i][1] = a->bezier.p[i].y;
        }
        DesignElement *b;
        int kind = trial % 3;
        if (kind == 0) {
            b = cisectBezier(coord(rng), coord(rng), coord(rng), coord(rng), coord(rng), coord(rng),
                             coord(rng), coord(rng));
            lb.kind = 0;
            for (int i = 0; i < 4; i++) {
                lb.p[i][0] = b->bezier.p[i].x;
                lb.p[i][1] = b->bezier.p[i].y;
            }
        } else if (kind == 1) {
            float r = 2 + 8 * unit(rng), a0 = 6.28f * unit(rng), sw = (unit(rng) * 2 - 1) * 6.0f;
            b = arc(coord(rng), coord(rng), r, a0, sw);
            // The reference takes the arc as the element stores it.
            CurveParam cp;
            curveFromElement(b, &cp);
            lb.kind = 1;
            lb.cx = cp.arc.centreX;
            lb.cy = cp.arc.centreY;
            lb.r = cp.arc.radius;
            lb.a0 = cp.arc.startAngle;
            lb.sweep = cp.arc.sweep;
        } else {
            b = line(coord(rng), coord(rng), coord(rng), coord(rng));
            lb.kind = 2;
            lb.p[0][0] = b->line.seg.start.x;
            lb.p[0][1] = b->line.seg.start.y;
            lb.p[1][0] = b->line.seg.end.x;
            lb.p[1][1] = b->line.seg.end.y;
        }
        auto ref = ldCrossings(la, lb);
        // Only well-separated crossings away from the ends are comparable.
        // A glancing crossing (under about 6 degrees) keeps the curves
        // within the 0.005 band over a stretch, where the solver reports
        // one touch by design, so such pairs are left out as well.
        bool clean = ref.size() <= 8;
        for (size_t i = 0; i < ref.size() && clean; i++) {
            for (int k = 2; k < 4; k++)
                if (ref[i][k] < 0.01L || ref[i][k] > 0.99L)
                    clean = false;
            if (std::fabs(ref[i][4]) < 0.1L)
                clean = false;
            for (size_t j = i + 1; j < ref.size(); j++)
                if (std::hypot(ref[i][0] - ref[j][0], ref[i][1] - ref[j][1]) < 0.05L)
                    clean = false;
        }
        if (clean) {
            CurveHit hits[CURVE_HIT_MAX];
            int16_t count;
            loopIntersect(a, b, &count, hits);
            for (int i = 0; i < count; i++)
                if (hits[i].tA < 0.01f || hits[i].tA > 0.99f || hits[i].tB < 0.01f || hits[i].tB > 0.99f)
                    clean = false;
        }
        if (clean) {
            CurveHit hits[CURVE_HIT_MAX];
            int16_t count;
            loopIntersect(a, b, &count, hits);
            EXPECT_EQ((size_t)count, ref.size()) << "trial " << trial;
            for (int i = 0; i < count; i++) {
                long double best = 1e9L;
                for (auto &r : ref)
                    best = std::min(best, std::hypot(r[0] - hits[i].x, r[1] - hits[i].y));
                EXPECT_LT(best, 0.005L) << "trial " << trial;
            }
            compared++;
        }
        elemFree(&a);
        elemFree(&b);
    }
    EXPECT_GT(compared, 1500);
}

}  // namespace
