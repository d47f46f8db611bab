// Curve tools: arcs through three points, curve pieces, Bezier lengths and
// nearest points, trimming, offsetting, arcs instead of Beziers and
// ellipses, tiny pieces and rightmost points. Numeric results are checked
// against long-double references computed here, not against the code's own
// arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "designlib/doc/chain.h"
#include "designlib/doc/curve.h"
#include "designlib/doc/layer.h"
#include "designlib/core/xform.h"
#include "support/bezier_reference.h"
#include "support/layer_fixture.h"

using namespace layerfix;

namespace {

typedef long double LD;

using PointL = testsupport::LdPoint;
using testsupport::bezierDerivL;
using testsupport::bezierPointL;

LD speed(const Point2 *p, LD t)
{
    PointL d = bezierDerivL(p, t);
    return std::sqrt(d.x * d.x + d.y * d.y);
}

// Adaptive Simpson of the speed: the true arc length.
LD simpson(const Point2 *p, LD a, LD b, LD fa, LD fm, LD fb, LD whole, int depth)
{
    LD m = (a + b) / 2, lm = (a + m) / 2, rm = (m + b) / 2;
    LD flm = speed(p, lm), frm = speed(p, rm);
    LD left = (m - a) / 6 * (fa + 4 * flm + fm);
    LD right = (b - m) / 6 * (fm + 4 * frm + fb);
    if (depth > 40 || std::fabs(left + right - whole) < 1e-12L * (1 + std::fabs(whole)))
        return left + right;
    return simpson(p, a, m, fa, flm, fm, left, depth + 1) + simpson(p, m, b, fm, frm, fb, right, depth + 1);
}

LD trueLength(const Point2 *p)
{
    LD total = 0;
    for (int i = 0; i < 16; i++) {
        LD a = i / 16.0L, b = (i + 1) / 16.0L;
        LD fa = speed(p, a), fb = speed(p, b), fm = speed(p, (a + b) / 2);
        total += simpson(p, a, b, fa, fm, fb, (b - a) / 6 * (fa + 4 * fm + fb), 0);
    }
    return total;
}

// The written length method, in double: step estimate from the curvature
// at six parameters, then chords with the (1 + e^2/6) correction. Returns
// the largest correction through *maxCorr.
double writtenLength(const Point2 *p, double *maxCorr)
{
    auto d1 = [&](double t) {
        PointL d = bezierDerivL(p, t);
        return std::pair<double, double>((double)d.x, (double)d.y);
    };
    auto d2 = [&](double t) {
        double u = 1 - t;
        return std::pair<double, double>(
            6 * u * (p[2].x - 2 * p[1].x + p[0].x) + 6 * t * (p[3].x - 2 * p[2].x + p[1].x),
            6 * u * (p[2].y - 2 * p[1].y + p[0].y) + 6 * t * (p[3].y - 2 * p[2].y + p[1].y));
    };
    double h = 1;
    for (int i = 0; i <= 5; i++) {
        auto a = d1(0.2 * i);
        auto b = d2(0.2 * i);
        double cross = std::fabs(a.first * b.second - a.second * b.first);
        double s = std::hypot(a.first, a.second);
        if (cross > 1e-10)
            h = std::min(h, std::pow(0.254 * s * s / (cross * s), 0.25));
    }
    int n = h < 0.05 ? 20 : std::max(5, (int)(1 / h + 0.9));
    double total = 0;
    *maxCorr = 0;
    for (int j = 1; j <= n; j++) {
        PointL a = bezierPointL(p, (j - 1.0L) / n), b = bezierPointL(p, (LD)j / n);
        double chord = std::hypot((double)(b.x - a.x), (double)(b.y - a.y));
        double t = (j - 0.5) / n;
        auto v = d1(t);
        auto w = d2(t);
        double s2 = v.first * v.first + v.second * v.second;
        double e = std::sqrt(s2) <= 1e-10
                       ? 0
                       : (1.0 / n) * 0.5 * std::fabs(v.first * w.second - v.second * w.first) / s2;
        *maxCorr = std::max(*maxCorr, e * e / 6);
        total += chord * (1 + e * e / 6);
    }
    return total;
}

DesignElement *bezierElem(const Point2 *p, int lineType = 1, int pen = 3, uint8_t aux = 7)
{
    DesignElement *e;
    elemNew(&e, ELEM_BEZIER);
    e->lineType = static_cast<int16_t>(lineType);
    e->bezier.penWeight = static_cast<int16_t>(pen);
    e->bezier.auxType = aux;
    for (int i = 0; i < 4; i++)
        e->bezier.p[i] = p[i];
    return e;
}

// Distance from q to a Segment taken as the bounded piece it is.
LD segDistance(const Segment &s, LD qx, LD qy)
{
    auto dist = [](LD ax, LD ay, LD bx, LD by) { return std::hypot(ax - bx, ay - by); };
    LD dEnds = std::min(dist(qx, qy, s.start.x, s.start.y), dist(qx, qy, s.end.x, s.end.y));
    if (s.radius < 0) {
        LD dx = s.end.x - s.start.x, dy = s.end.y - s.start.y;
        LD len2 = dx * dx + dy * dy;
        if (len2 == 0)
            return dEnds;
        LD t = ((qx - s.start.x) * dx + (qy - s.start.y) * dy) / len2;
        if (t < 0 || t > 1)
            return dEnds;
        return dist(qx, qy, s.start.x + t * dx, s.start.y + t * dy);
    }
    LD a0 = std::atan2((LD)s.start.y - s.centre.y, (LD)s.start.x - s.centre.x);
    LD aq = std::atan2(qy - s.centre.y, qx - s.centre.x);
    LD rel = aq - a0;
    LD twoPi = 2 * 3.14159265358979323846L;
    if (s.sweep < 0)
        rel = -rel;
    rel = std::fmod(rel, twoPi);
    if (rel < 0)
        rel += twoPi;
    if (rel <= std::fabs((LD)s.sweep))
        return std::fabs(dist(qx, qy, s.centre.x, s.centre.y) - s.radius);
    return dEnds;
}

PointL segPoint(const Segment &s, LD f)
{
    if (s.radius < 0)
        return {s.start.x + f * (s.end.x - s.start.x), s.start.y + f * (s.end.y - s.start.y)};
    LD a0 = std::atan2((LD)s.start.y - s.centre.y, (LD)s.start.x - s.centre.x);
    LD a = a0 + f * s.sweep;
    return {s.centre.x + s.radius * std::cos(a), s.centre.y + s.radius * std::sin(a)};
}

// Distance from q to the curve: the nearest of a parameter grid, then a
// golden-section search on the two grid steps around it.
LD curveDistance(const Point2 *p, const std::vector<PointL> &grid, PointL q)
{
    size_t bestK = 0;
    LD best = 1e30L;
    for (size_t k = 0; k < grid.size(); k++) {
        LD d = std::hypot(grid[k].x - q.x, grid[k].y - q.y);
        if (d < best) {
            best = d;
            bestK = k;
        }
    }
    LD step = 1.0L / (grid.size() - 1);
    LD lo = std::max<LD>(0, bestK * step - step), hi = std::min<LD>(1, bestK * step + step);
    auto dist = [&](LD t) {
        PointL b = bezierPointL(p, t);
        return std::hypot(b.x - q.x, b.y - q.y);
    };
    const LD g = 0.6180339887498949L;
    for (int i = 0; i < 60; i++) {
        LD a = hi - g * (hi - lo), b = lo + g * (hi - lo);
        if (dist(a) < dist(b))
            hi = b;
        else
            lo = a;
    }
    return std::min(best, dist((lo + hi) / 2));
}

class CurveTest : public PoolTest {};

}  // namespace

// ---- Arcs through three points ----------------------------------------------------

TEST_F(CurveTest, ArcThroughThreePointsTable)
{
    struct Case {
        Point2 s, m, e;
        float radius;  // -1 straight
        Point2 centre;
        float sweep;
        float length;
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {{0, 0}, {1, 1}, {2, 0}, 1, {1, 0}, -pi, pi},         // clockwise half circle
        {{0, 0}, {1, -1}, {2, 0}, 1, {1, 0}, pi, pi},         // counter-clockwise
        {{0, 0}, {1, 0}, {3, 0}, -1, {0, 0}, 0, 3},           // straight on
        {{0, 0}, {2, 0}, {1, 0}, 1, {1, 0}, 2 * pi, 2 * pi},  // turns back: full circle
        {{5, 5}, {5, 5}, {8, 9}, -1, {0, 0}, 0, 5},           // start = middle: a line
        {{5, 5}, {5.002f, 5}, {8, 9}, -1, {0, 0}, 0, 5},      // closer than 0.005
        {{1, 0}, {0, 1}, {-1, 0}, 1, {0, 0}, pi, pi},
    };
    for (const Case &c : cases) {
        Segment s;
        geomArcThrough(&c.s, &c.m, &c.e, &s);
        SCOPED_TRACE(testing::Message() << "(" << c.s.x << "," << c.s.y << ") (" << c.m.x << "," << c.m.y
                                        << ") (" << c.e.x << "," << c.e.y << ")");
        EXPECT_EQ(s.start.x, c.s.x);
        EXPECT_EQ(s.end.y, c.e.y);
        if (c.radius < 0) {
            EXPECT_LT(s.radius, 0);
        } else {
            EXPECT_NEAR(s.radius, c.radius, 1e-5);
            EXPECT_NEAR(s.centre.x, c.centre.x, 1e-5);
            EXPECT_NEAR(s.centre.y, c.centre.y, 1e-5);
            EXPECT_NEAR(s.sweep, c.sweep, 1e-5);
        }
        EXPECT_NEAR(s.length, c.length, 1e-4);
    }
}

// Start and end 0.003 apart with the middle opposite: nearly the whole
// circle, centred between them and the middle (not on the end points).
TEST_F(CurveTest, ArcThroughNearlyClosedCircle)
{
    Point2 s = {10, 0}, m = {-10, 0}, e = {10, 0.003f};
    Segment seg;
    geomArcThrough(&s, &m, &e, &seg);
    EXPECT_NEAR(seg.radius, 10, 0.05);
    EXPECT_NEAR(seg.centre.x, 0, 0.05);
    EXPECT_NEAR(seg.centre.y, 0.0015, 0.001);
    EXPECT_NEAR(seg.sweep, -2 * 3.14159265 + 0.0003, 1e-4);
    EXPECT_NEAR(seg.length, 2 * 3.14159265 * 10, 0.5);
}

// Random triples against the circumcircle computed in long double: the
// centre, and the arc's sense must carry it through the middle point.
TEST_F(CurveTest, ArcThroughMatchesCircumcircle)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-50, 50);
    int arcs = 0;
    for (int i = 0; i < 500; i++) {
        Point2 p[3] = {{u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}};
        LD ax = p[0].x, ay = p[0].y, bx = p[1].x, by = p[1].y, cx = p[2].x, cy = p[2].y;
        LD d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
        if (std::fabs(d) < 1)  // nearly collinear: skip
            continue;
        LD ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) +
                 (cx * cx + cy * cy) * (ay - by)) /
                d;
        LD uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) +
                 (cx * cx + cy * cy) * (bx - ax)) /
                d;
        LD r = std::hypot(ax - ux, ay - uy);
        if (r > 1e4)
            continue;
        Segment s;
        geomArcThrough(&p[0], &p[1], &p[2], &s);
        ASSERT_GT(s.radius, 0);
        arcs++;
        EXPECT_NEAR(s.centre.x, (double)ux, 1e-3 * (1 + r / 100));
        EXPECT_NEAR(s.centre.y, (double)uy, 1e-3 * (1 + r / 100));
        EXPECT_NEAR(s.radius, (double)r, 1e-3 * (1 + r / 100));
        // The middle point lies on the arc itself, not on the rest of the circle.
        EXPECT_LT(segDistance(s, p[1].x, p[1].y), 1e-2);
        EXPECT_NEAR(s.length, std::fabs(s.sweep) * s.radius, 1e-3 * s.length);
    }
    EXPECT_GT(arcs, 400);
}

// ---- Pieces and derivatives --------------------------------------------------------

TEST_F(CurveTest, CurvePieceAgreesWithTheCurve)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-100, 100);
    std::uniform_real_distribution<float> tt(0, 1);
    for (int i = 0; i < 200; i++) {
        Point2 p[4] = {{u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}};
        float t0 = tt(rng), t1 = tt(rng);
        DesignElement *e = bezierElem(p);
        CurveParam c;
        curveFromElement(e, &c);
        curvePiece(&c, t0, t1, e);
        for (float s : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            PointL want = bezierPointL(p, t0 + (LD)s * (t1 - t0));
            PointL got = bezierPointL(e->bezier.p, s);
            EXPECT_NEAR((double)got.x, (double)want.x, 2e-3);
            EXPECT_NEAR((double)got.y, (double)want.y, 2e-3);
        }
        elemFree(&e);
    }
    // An arc piece keeps centre and radius and takes its share of the sweep.
    DesignElement *a = arc(3, 4, 10, 0.5f, 2.0f);
    CurveParam c;
    curveFromElement(a, &c);
    curvePiece(&c, 0.25f, 0.75f, a);
    EXPECT_NEAR(a->line.seg.sweep, 1.0f, 1e-6);
    EXPECT_NEAR(a->line.seg.length, 10.0f, 1e-5);
    EXPECT_NEAR(a->line.seg.start.x, 3 + 10 * std::cos(1.0), 1e-4);
    EXPECT_NEAR(a->line.seg.end.y, 4 + 10 * std::sin(2.0), 1e-4);
    EXPECT_EQ(a->line.seg.centre.x, 3);
    EXPECT_EQ(a->line.seg.radius, 10);
    DesignElement *l = line(0, 0, 10, 0);
    curveFromElement(l, &c);
    curvePiece(&c, 0.2f, 0.7f, l);
    EXPECT_FLOAT_EQ(l->line.seg.start.x, 2);
    EXPECT_FLOAT_EQ(l->line.seg.end.x, 7);
    EXPECT_FLOAT_EQ(l->line.seg.length, 5);
    EXPECT_LT(l->line.seg.radius, 0);
    // A cubic never lands on a line element and the other way round.
    Point2 p[4] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}};
    DesignElement *b = bezierElem(p);
    curvePiece(&c, 0, 0.5f, b);
    EXPECT_EQ(b->bezier.p[3].x, 3);
    elemFree(&a);
    elemFree(&l);
    elemFree(&b);
}

TEST_F(CurveTest, DerivativesOfACubic)
{
    Point2 p[4] = {{0, 0}, {1, 2}, {4, 2}, {5, -1}};
    DesignElement *e = bezierElem(p);
    CurveParam c;
    curveFromElement(e, &c);
    for (float t : {0.0f, 0.3f, 0.8f}) {
        CurveDerivs d;
        curveDerivs(&c, t, &d);
        PointL want = bezierDerivL(p, t);
        EXPECT_NEAR(d.d1.x, (double)want.x, 1e-4);
        EXPECT_NEAR(d.d1.y, (double)want.y, 1e-4);
        // Second derivative by central differences of the first.
        PointL a = bezierDerivL(p, t - 1e-4L), b = bezierDerivL(p, t + 1e-4L);
        EXPECT_NEAR(d.d2.x, (double)((b.x - a.x) / 2e-4L), 1e-3);
        EXPECT_NEAR(d.d2.y, (double)((b.y - a.y) / 2e-4L), 1e-3);
        EXPECT_NEAR(d.speed, std::hypot(d.d1.x, d.d1.y), 1e-5);
        EXPECT_NEAR(d.speedSq, d.speed * d.speed, 1e-3);
        EXPECT_NEAR(d.cross, std::fabs(d.d1.x * d.d2.y - d.d1.y * d.d2.x), 1e-3);
        EXPECT_NEAR(d.dot, std::fabs(d.d1.x * d.d2.x + d.d1.y * d.d2.y), 1e-3);
    }
    elemFree(&e);
}

// ---- Lengths -----------------------------------------------------------------------

TEST_F(CurveTest, BezierLengthFollowsTheChordMethodAndTheTrueLength)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0, 100);
    int compared = 0, written = 0;
    while (compared < 1000) {
        Point2 p[4] = {{u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}};
        // Without cusps: the speed never drops near zero against its peak.
        LD lo = 1e30L, hi = 0;
        for (int i = 0; i <= 200; i++) {
            LD s = speed(p, i / 200.0L);
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
        if (lo < 0.1L * hi)
            continue;
        DesignElement *e = bezierElem(p);
        float got = elemLength(e);
        LD truth = trueLength(p);
        EXPECT_NEAR(got, (double)truth, 0.04 * (double)truth);
        double maxCorr;
        double w = writtenLength(p, &maxCorr);
        if (maxCorr <= 0.1) {
            EXPECT_NEAR(got, w, 1e-5 * w + 1e-4);
            written++;
        }
        compared++;
        elemFree(&e);
    }
    EXPECT_GT(written, 600);
}

TEST_F(CurveTest, BezierLengthOfAHairpin)
{
    Point2 p[4] = {{0, 0}, {1000, 0}, {1000, 1}, {0, 1}};
    DesignElement *e = bezierElem(p);
    double truth = (double)trueLength(p);
    EXPECT_NEAR(truth, 1500, 2);
    EXPECT_NEAR(elemLength(e), truth, 0.05 * truth);
    elemFree(&e);
}

TEST_F(CurveTest, LengthsOfListsAndKinds)
{
    DesignElement *list = nullptr;
    elemAppend(&list, line(0, 0, 3, 4));
    elemAppend(&list, arc(0, 0, 2, 0, 1.5f));
    elemAppend(&list, text(1, 1));
    Point2 p[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    elemAppend(&list, bezierElem(p));
    EXPECT_NEAR(elemListLength(list), 5 + 3 + 3, 1e-4);
    EXPECT_EQ(elemLength(list->next->next), 0.0f);
    elemFreeList(&list);
}

TEST_F(CurveTest, DropTinyKeepsOtherKinds)
{
    DesignElement *list = nullptr;
    elemAppend(&list, line(0, 0, 0.001f, 0));  // tiny
    elemAppend(&list, text(0, 0));
    elemAppend(&list, elemNewGroup());
    elemAppend(&list, guide(0, 0, 1, 0));
    elemAppend(&list, line(0, 0, 1, 0));
    Point2 p[4] = {{0, 0}, {0.001f, 0}, {0.002f, 0}, {0.003f, 0}};
    elemAppend(&list, bezierElem(p));            // tiny
    elemAppend(&list, arc(0, 0, 1, 0, 0.004f));  // tiny arc
    int count = -1;
    elemDropTinyCount(&list, &count);
    EXPECT_EQ(count, 3);
    std::vector<int> kinds;
    for (DesignElement *e = list; e; e = e->next)
        kinds.push_back(e->kind);
    EXPECT_EQ(kinds, (std::vector<int>{ELEM_TEXT, ELEM_GROUP, ELEM_GUIDE, ELEM_LINE}));
    elemDropShorter(&list, &count, 2.0f);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list->kind, ELEM_TEXT);
    elemDropTiny(&list);
    EXPECT_EQ(list->next->next->next, nullptr);
    elemFreeList(&list);
}

// ---- Nearest point ---------------------------------------------------------------

TEST_F(CurveTest, BezierNearestAgreesWithDenseSampling)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0, 60);
    for (int i = 0; i < 300; i++) {
        Point2 p[4] = {{u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}};
        Point2 q = {u(rng), u(rng)};
        if (i % 3 == 0) {  // a point on the curve
            PointL on = bezierPointL(p, std::uniform_real_distribution<float>(0, 1)(rng));
            q = {(float)on.x, (float)on.y};
        }
        LD best = 1e30L;
        for (int k = 0; k <= 200000; k++) {
            PointL b = bezierPointL(p, k / 200000.0L);
            best = std::min(best, std::hypot(b.x - q.x, b.y - q.y));
        }
        float t;
        Point2 foot;
        float d2 = curveBezierNearest(&q, 0.001f, p, &t, &foot);
        EXPECT_NEAR(std::sqrt(d2), (double)best, 1e-3) << "case " << i;
        PointL at = bezierPointL(p, t);
        EXPECT_NEAR(foot.x, (double)at.x, 1e-3);
        EXPECT_NEAR(foot.y, (double)at.y, 1e-3);
    }
}

// A tight turn: the curve passes within 0.03 of the point at t = 0.0374
// again near t = 0.139, and the best of the coarse samples (t = 0.1) lies
// between the two. The search, the trim and the chain lookup built on it must
// all take the point's own place on the curve.
TEST_F(CurveTest, BezierNearestOnATightTurn)
{
    const Point2 p[4] = {{13.0747f, -6.34907f}, {18.6168f, -12.079f}, {-11.417f, 18.2064f}, {0.739679f, 5.56196f}};
    const LD onT = 0.0374L;
    PointL on = bezierPointL(p, onT);
    Point2 q = {(float)on.x, (float)on.y};
    float t = -1;
    Point2 foot;
    float d2 = curveBezierNearest(&q, CURVE_NEAREST_TOL, p, &t, &foot);
    EXPECT_NEAR(t, (double)onT, 0.003);
    EXPECT_LT(std::sqrt(d2), 0.005f);

    // The Bezier kept up to the point runs along the first 0.0374 of the
    // curve: its middle is the original's point at about half that.
    DesignElement *e = bezierElem(p);
    elemTrimAt(1, &q, e);
    PointL mid = bezierPointL(e->bezier.p, 0.5L);
    PointL want = bezierPointL(p, onT / 2);
    EXPECT_LT((double)std::hypot(mid.x - want.x, mid.y - want.y), 0.01);
    elemFree(&e);

    DesignElement *list = bezierElem(p);
    float fraction = -1;
    Point2 at;
    EXPECT_EQ(chainNearestElem(list, &q, &fraction, &at), list);
    EXPECT_NEAR(fraction, (double)onT, 0.005);
    elemFreeList(&list);
}

// Points on random curves at the trimming tolerance: the distance found is
// the oracle's within what the search's density promises, the parameter
// spacing of its last pass (under 1.25 / density) times the fastest speed of
// the curve, halved. The oracle is the nearest of dense samples and of the
// point's own parameter (about 0: the point is on the curve, rounded to
// float); the dense samples give the fastest speed.
TEST_F(CurveTest, BezierNearestFindsPointsOnRandomCurves)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-20, 20);
    std::uniform_real_distribution<float> unit(0, 1);
    const int dense = 500;
    int misses = 0;
    for (int i = 0; i < 20000; i++) {
        Point2 p[4] = {{u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}};
        LD onT = unit(rng);
        PointL on = bezierPointL(p, onT);
        Point2 q = {(float)on.x, (float)on.y};
        LD oracle = std::hypot(on.x - q.x, on.y - q.y);
        LD fastest = 0;
        for (int k = 0; k <= dense; k++) {
            PointL b = bezierPointL(p, (LD)k / dense);
            oracle = std::min(oracle, std::hypot(b.x - q.x, b.y - q.y));
            fastest = std::max(fastest, speed(p, (LD)k / dense));
        }
        LD legs = std::hypot((LD)p[1].x - p[0].x, (LD)p[1].y - p[0].y) +
                  std::hypot((LD)p[3].x - p[2].x, (LD)p[3].y - p[2].y) +
                  std::hypot((LD)p[3].x - p[0].x, (LD)p[3].y - p[0].y);
        LD density = 2 * legs / CURVE_NEAREST_TOL;
        LD allowed = fastest * 0.625L / density + 1e-4L;
        float t;
        Point2 foot;
        float d = std::sqrt(curveBezierNearest(&q, CURVE_NEAREST_TOL, p, &t, &foot));
        if (d > oracle + allowed) {
            ++misses;
            ADD_FAILURE() << "case " << i << " on t " << (double)onT << ": found t " << t << " at " << d
                          << ", allowed " << (double)(oracle + allowed);
        }
    }
    EXPECT_EQ(misses, 0);
}

TEST_F(CurveTest, BezierNearestEndsOnBadInput)
{
    const float inf = INFINITY;
    const float nan = NAN;
    Point2 bad[][4] = {
        {{0, 0}, {inf, 0}, {1, 1}, {2, 2}},
        {{nan, 0}, {1, 0}, {1, 1}, {2, 2}},
        {{0, 0}, {1e30f, -1e30f}, {1, 1}, {2, 2}},
    };
    Point2 q = {1, 1};
    for (auto &p : bad) {
        float t = -1;
        Point2 foot;
        curveBezierNearest(&q, 0.02f, p, &t, &foot);
        EXPECT_GE(t, 0.0f);
        EXPECT_LE(t, 1.0f);
    }
    Point2 p[4] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}};
    float t;
    Point2 foot;
    float d = curveBezierNearest(&q, 0.0f, p, &t, &foot);  // infinite density
    EXPECT_LT(d, 1.0f);
}

// ---- Trimming ------------------------------------------------------------------------

TEST_F(CurveTest, TrimAtKeepsTheEndExactlyAtThePoint)
{
    Point2 bp[4] = {{0, 0}, {10, 20}, {30, 20}, {40, 0}};
    PointL onB = bezierPointL(bp, 0.3L);
    struct Case {
        const char *name;
        int kind;  // 0 line, 1 arc, 2 Bezier
        Point2 point;
    };
    const Case cases[] = {
        {"line", 0, {4, 0}},
        {"arc", 1, {10 * std::cos(0.7f), 10 * std::sin(0.7f)}},
        {"bezier", 2, {(float)onB.x, (float)onB.y}},
    };
    for (const Case &c : cases) {
        for (int mode : {1, 2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << c.name << " mode " << mode);
            DesignElement *e = c.kind == 0   ? line(0, 0, 10, 0)
                               : c.kind == 1 ? arc(0, 0, 10, 0, 2)
                                             : bezierElem(bp);
            Point2 s0, e0;
            elemStart(e, &s0);
            elemEnd(e, &e0);
            elemTrimAt(mode, &c.point, e);
            Point2 s1, e1;
            elemStart(e, &s1);
            elemEnd(e, &e1);
            bool keepStart = mode == 1 || mode == 3;
            const Point2 &kept = keepStart ? e1 : s1;
            const Point2 &other = keepStart ? s1 : e1;
            const Point2 &otherWas = keepStart ? s0 : e0;
            EXPECT_EQ(kept.x, c.point.x);
            EXPECT_EQ(kept.y, c.point.y);
            EXPECT_EQ(other.x, otherWas.x);
            EXPECT_EQ(other.y, otherWas.y);
            if (c.kind == 1) {
                EXPECT_NEAR(e->line.seg.sweep, keepStart ? 0.7 : 1.3, 1e-5);
                EXPECT_NEAR(e->line.seg.length, keepStart ? 7 : 13, 1e-4);
            } else if (c.kind == 2) {
                // The kept part runs along the original curve.
                PointL mid = bezierPointL(e->bezier.p, 0.5L);
                LD best = 1e30L;
                for (int k = 0; k <= 20000; k++) {
                    PointL b = bezierPointL(bp, k / 20000.0L);
                    best = std::min(best, std::hypot(b.x - mid.x, b.y - mid.y));
                }
                EXPECT_LT((double)best, 0.05);
            } else {
                EXPECT_NEAR(e->line.seg.length, keepStart ? 4 : 6, 1e-6);
            }
            elemFree(&e);
        }
    }
    DesignElement *e = line(0, 0, 10, 0);
    Point2 q = {5, 0};
    elemTrimAt(0, &q, e);
    EXPECT_EQ(e->line.seg.end.x, 10);
    elemFree(&e);
}

// ---- Offsetting ------------------------------------------------------------------------

TEST_F(CurveTest, OffsetTable)
{
    struct Case {
        const char *name;
        DesignElement *(*make)();
        float distance;
        bool keep;
        float minimum;
        bool kept;          // a copy comes back
        float radius;       // of the copy; -1 straight
        Point2 start, end;  // expected new ends
        int flags;
    };
    auto ccw = []() { return arc(0, 0, 10, 0, 1.5707964f); };
    auto cw = []() { return arc(0, 0, 10, 1.5707964f, -1.5707964f); };
    auto horizontal = []() { return line(0, 0, 10, 0); };
    auto marked = []() {
        DesignElement *e = line(0, 0, 10, 0, 0, 32767);
        e->line.auxType = 'e';
        return e;
    };
    auto tiny = []() { return line(0, 0, 0.004f, 0); };
    // 0.003 long: its copy 0.4 further out is 0.123 long and must stay, or
    // the offset outline has a gap there.
    auto tinyArc = []() { return arc(0, 0, 0.01f, 0, 0.3f); };
    const Case cases[] = {
        {"ccw arc grows", ccw, 2, false, 0.015f, true, 12, {12, 0}, {0, 12}, 0},
        {"cw arc shrinks", cw, 2, false, 0.015f, true, 8, {0, 8}, {8, 0}, 0},
        {"ccw arc collapses, dropped", ccw, -9, false, 2, false, -1, {1, 0}, {0, 1}, 0},
        {"ccw arc collapses, kept", ccw, -9, true, 2, true, -1, {1, 0}, {0, 1}, ELEM_FLAG_STRAIGHTENED},
        {"line moves right", horizontal, 3, false, 0.015f, true, -1, {0, -3}, {10, -3}, 0},
        {"line moves left", horizontal, -3, false, 0.015f, true, -1, {0, 3}, {10, 3}, 0},
        {"marked line stays", marked, 3, false, 0.015f, true, -1, {0, 0}, {10, 0}, 0},
        {"tiny line dropped", tiny, 1, true, 0.015f, false, -1, {0, 0}, {0.004f, 0}, 0},
        {"tiny arc grows, kept", tinyArc, 0.4f, true, 0.015f, true, 0.41f, {0.41f, 0},
         {0.41f * std::cos(0.3f), 0.41f * std::sin(0.3f)}, 0},
        {"tiny arc grows, kept without the keep flag", tinyArc, 0.4f, false, 0.015f, true, 0.41f, {0.41f, 0},
         {0.41f * std::cos(0.3f), 0.41f * std::sin(0.3f)}, 0},
        // Inwards it stays tiny: straightened (0.0015 under the minimum),
        // then dropped for its length.
        {"tiny arc shrinks, dropped", tinyArc, -0.005f, true, 0.015f, false, -1, {0.005f, 0},
         {0.005f * std::cos(0.3f), 0.005f * std::sin(0.3f)}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DesignElement *e = c.make();
        e->next = e;  // the copy must not keep the source's link
        DesignElement *copy = reinterpret_cast<DesignElement *>(1);
        Point2 s, t;
        elemOffset(e, c.distance, c.keep, c.minimum, &copy, &s, &t);
        EXPECT_NEAR(s.x, c.start.x, 1e-4);
        EXPECT_NEAR(s.y, c.start.y, 1e-4);
        EXPECT_NEAR(t.x, c.end.x, 1e-4);
        EXPECT_NEAR(t.y, c.end.y, 1e-4);
        if (!c.kept) {
            EXPECT_EQ(copy, nullptr);
        } else {
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->next, nullptr);
            if (c.radius < 0) {
                EXPECT_LT(copy->line.seg.radius, 0);
                EXPECT_NEAR(copy->line.seg.length, std::hypot(t.x - s.x, t.y - s.y), 1e-4);
            } else {
                EXPECT_NEAR(copy->line.seg.radius, c.radius, 1e-5);
                EXPECT_NEAR(copy->line.seg.length, c.radius * std::fabs(e->line.seg.sweep), 1e-4);
            }
            EXPECT_EQ(copy->line.flags, c.flags);
            elemFree(&copy);
        }
        e->next = nullptr;
        elemFree(&e);
    }
}

// A full circle of radius 4 offset inward by 3 stays a circle of radius 1.
TEST_F(CurveTest, OffsetOfAFullCircle)
{
    Point2 c = {5, 5};
    DesignElement *circle = elemNewCircle(&c, 8, 1);
    DesignElement *copy;
    elemOffset(circle, -3, false, 0.015f, &copy, nullptr, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(copy->line.seg.radius, 1, 1e-6);
    EXPECT_NEAR(copy->line.seg.start.y, 4, 1e-6);
    EXPECT_TRUE(elemIsFullCircle(copy));
    elemFree(&copy);
    elemOffset(circle, -5, false, 0.015f, &copy, nullptr, nullptr);
    EXPECT_EQ(copy, nullptr);
    elemFree(&circle);
}

// ---- Arcs instead of Beziers ----------------------------------------------------------

TEST_F(CurveTest, StraightenFlatTable)
{
    struct Case {
        float radius, sweep;
        bool straight;
    };
    const Case cases[] = {
        {0.004f, 1.0f, true},  // tiny radius
        {1000, 0.001f, true},  // height 0.0005 over a chord of 1
        {1000, 0.1f, false},   // height 1.25
        {10, 0.01f, true},    {10, 0.1f, false},
        {0.01f, 4.0f, false},  // more than half a circle, long enough
        {0.001f, 6.0f, true},  // tiny: radius below 0.005
    };
    for (const Case &c : cases) {
        DesignElement *e = arc(0, 0, c.radius, 0.3f, c.sweep);
        DesignElement *l = line(0, 0, 1, 1);
        e->next = l;
        elemStraightenFlat(e);
        EXPECT_EQ(e->line.seg.radius < 0, c.straight) << c.radius << " " << c.sweep;
        if (c.straight) {
            EXPECT_NEAR(
                e->line.seg.length,
                std::hypot(e->line.seg.end.x - e->line.seg.start.x, e->line.seg.end.y - e->line.seg.start.y),
                1e-6);
        }
        EXPECT_LT(l->line.seg.radius, 0);
        elemFreeList(&e);
    }
}

TEST_F(CurveTest, BezierToArcsSpecialShapes)
{
    struct Case {
        const char *name;
        Point2 p[4];
    };
    const Case cases[] = {
        {"collinear", {{0, 0}, {3, 0}, {7, 0}, {10, 0}}},
        {"collinear slanted", {{0, 0}, {1, 2}, {3, 6}, {5, 10}}},
        {"both legs tiny", {{0, 0}, {0.001f, 0.003f}, {9.998f, 5.001f}, {10, 5}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DesignElement *list = reinterpret_cast<DesignElement *>(1);
        curveBezierToArcs(0.0635f, 1, 5, 42, 9, c.p, &list);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->next, nullptr);
        EXPECT_LT(list->line.seg.radius, 0);
        EXPECT_EQ(list->line.seg.start.x, c.p[0].x);
        EXPECT_EQ(list->line.seg.end.y, c.p[3].y);
        EXPECT_EQ(list->lineType, 42);
        EXPECT_EQ(list->line.penWeight, 5);
        EXPECT_EQ(list->line.auxType, 9);
        elemFreeList(&list);
    }
}

// Random Beziers against dense sampling of both the curve and the pieces.
TEST_F(CurveTest, BezierToArcsStaysWithinTolerance)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(0, 40);
    const float tol = 0.0635f;
    for (int i = 0; i < 1000; i++) {
        Point2 p[4] = {{u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}};
        DesignElement *list;
        curveBezierToArcs(tol, 0, 1, 2, 0, p, &list);
        std::vector<Segment> segs;
        for (DesignElement *e = list; e; e = e->next)
            segs.push_back(e->line.seg);
        elemFreeList(&list);
        SCOPED_TRACE(testing::Message() << "case " << i);
        ASSERT_FALSE(segs.empty());
        float d1 = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y);
        float d2 = std::hypot(p[3].x - p[2].x, p[3].y - p[2].y);
        int limit = (d1 + d2) / tol > 30 ? 30 : (int)((d1 + d2) / tol) + 1;
        EXPECT_LE((int)segs.size(), std::max(limit, 4));
        EXPECT_EQ(segs.front().start.x, p[0].x);
        EXPECT_EQ(segs.front().start.y, p[0].y);
        EXPECT_EQ(segs.back().end.x, p[3].x);
        EXPECT_EQ(segs.back().end.y, p[3].y);
        for (size_t k = 1; k < segs.size(); k++) {
            EXPECT_EQ(segs[k].start.x, segs[k - 1].end.x);
            EXPECT_EQ(segs[k].start.y, segs[k - 1].end.y);
        }
        // Curve to pieces.
        LD worst = 0;
        for (int k = 0; k <= 500; k++) {
            PointL b = bezierPointL(p, k / 500.0L);
            LD best = 1e30L;
            for (const Segment &s : segs)
                best = std::min(best, segDistance(s, b.x, b.y));
            worst = std::max(worst, best);
        }
        EXPECT_LE((double)worst, tol + 1e-4);
        // Pieces to curve: nearest curve point by a grid and a local search.
        std::vector<PointL> grid;
        for (int k = 0; k <= 500; k++)
            grid.push_back(bezierPointL(p, k / 500.0L));
        LD worstBack = 0;
        for (const Segment &s : segs) {
            for (int k = 0; k <= 8; k++) {
                PointL q = segPoint(s, k / 8.0L);
                worstBack = std::max(worstBack, curveDistance(p, grid, q));
            }
        }
        EXPECT_LE((double)worstBack, tol + 1e-4);
    }
}

// Control points from a damaged file: the work stays bounded and a list
// comes back.
TEST_F(CurveTest, BezierToArcsAndLengthOnBadControlPoints)
{
    const float inf = INFINITY;
    const float nan = NAN;
    Point2 bad[][4] = {
        {{0, 0}, {nan, 1}, {2, 2}, {3, 0}},
        {{0, 0}, {1, 1}, {2, inf}, {3, 0}},
        {{0, 0}, {1e30f, 1}, {-1e30f, 2}, {3, 0}},
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
    };
    for (auto &p : bad) {
        DesignElement *list = nullptr;
        curveBezierToArcs(0.0635f, 0, 1, 1, 0, p, &list);
        ASSERT_NE(list, nullptr);
        EXPECT_LE(elemCount(list), 30);
        elemFreeList(&list);
        DesignElement *e = bezierElem(p);
        elemLength(e);  // must return
        elemFree(&e);
    }
}

TEST_F(CurveTest, ApproxBeziersReplacesInPlace)
{
    Point2 p[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    DesignElement *list = nullptr;
    elemAppend(&list, text(0, 0));
    elemAppend(&list, bezierElem(p, 33, 4, 'x'));
    elemAppend(&list, line(10, 0, 20, 0));
    elemApproxBeziers(&list);
    ASSERT_EQ(list->kind, ELEM_TEXT);
    DesignElement *e = list->next;
    int pieces = 0;
    Point2 prevEnd = p[0];
    while (e->lineType == 33) {
        EXPECT_EQ(e->kind, ELEM_LINE);
        EXPECT_EQ(e->line.penWeight, 4);
        EXPECT_EQ(e->line.auxType, 'x');
        EXPECT_EQ(e->line.seg.start.x, prevEnd.x);
        prevEnd = e->line.seg.end;
        pieces++;
        e = e->next;
    }
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(prevEnd.x, 10);
    EXPECT_EQ(e->line.seg.end.x, 20);
    EXPECT_EQ(e->next, nullptr);
    elemFreeList(&list);
}

// ---- Ellipses ----------------------------------------------------------------------

TEST_F(CurveTest, EllipsePiecesTable)
{
    struct Case {
        float scale, sweep, a, b, tol;
        int minCount, maxCount;
    };
    const Case cases[] = {
        {1, 3.0f, 10, 10, 0.05f, 1, 1},          // circle
        {1, 1e-6f, 10, 5, 0.05f, 0, 0},          // tiny sweep
        {1, 3.0f, 0.001f, 0.004f, 0.05f, 0, 0},  // tiny ellipse
        {1, 6.28f, 10, 0, 0.05f, 1, CURVE_ELLIPSE_MAX_PIECES},
        {1, 6.28f, 1000, 1e-6f, 0.05f, 1, CURVE_ELLIPSE_MAX_PIECES},
        {1, 6.28f, 100, 50, 0.05f, 4, 400},
        {1, 6.28f, 100, 99.9999f, 0.05f, 1, 1},  // ratio above 0.99998
        {1, NAN, 100, 50, 0.05f, 0, 0},
    };
    for (const Case &c : cases) {
        float per = -1;
        int n = -1;
        curveEllipsePieces(c.scale, c.sweep, c.a, c.b, c.tol, &per, &n);
        EXPECT_GE(n, c.minCount) << c.a << " " << c.b << " " << c.sweep;
        EXPECT_LE(n, c.maxCount) << c.a << " " << c.b << " " << c.sweep;
        if (n > 0) {
            EXPECT_NEAR(per * n, c.sweep, 1e-4);
        }
    }
}

// An ellipse of axes 100 and 40, turned by 0.5 rad: every piece lies within
// the tolerance of the true ellipse, and the pieces run end to end.
TEST_F(CurveTest, EllipseArcsFollowTheEllipse)
{
    const float a = 100, w = 0.4f, tol = 0.05f, f = 0.5f;
    float per;
    int n;
    curveEllipsePieces(a, 5.0f, 1.0f, w, tol, &per, &n);
    ASSERT_GT(n, 1);
    AffineXform xf;
    xf.a = a * std::cos(f);
    xf.c = a * std::sin(f);
    xf.b = -w * a * std::sin(f);
    xf.d = w * a * std::cos(f);
    xf.tx = 20;
    xf.ty = -10;
    DesignElement *e = arc(0, 0, 1, 0.3f, 5.0f, 0, 8);
    DesignElement *tailMark = text(0, 0);
    e->next = tailMark;
    curveEllipseArcs(&xf, n, &e);
    int count = 0;
    Point2 prev;
    xformPoint(std::cos(0.3f), std::sin(0.3f), &xf, &prev);
    DesignElement *x = e;
    for (; x != tailMark; x = x->next) {
        ASSERT_EQ(x->kind, ELEM_LINE);
        EXPECT_EQ(x->lineType, 8);
        EXPECT_NEAR(x->line.seg.start.x, prev.x, 1e-3);
        prev = x->line.seg.end;
        // Distance to the true ellipse X(cos u, sin u): a grid over u, then a
        // golden-section search around the best grid point.
        for (int k = 0; k <= 20; k++) {
            PointL q = segPoint(x->line.seg, k / 20.0L);
            auto dist = [&](LD u) {
                LD ex = xf.a * std::cos(u) + xf.b * std::sin(u) + xf.tx;
                LD ey = xf.c * std::cos(u) + xf.d * std::sin(u) + xf.ty;
                return std::hypot(ex - q.x, ey - q.y);
            };
            const int grid = 3600;
            const LD twoPi = 2 * 3.14159265358979323846L;
            int bestI = 0;
            for (int g = 1; g < grid; g++)
                if (dist(twoPi * g / grid) < dist(twoPi * bestI / grid))
                    bestI = g;
            LD lo = twoPi * (bestI - 1) / grid, hi = twoPi * (bestI + 1) / grid;
            for (int it = 0; it < 60; it++) {
                LD m1 = hi - 0.6180339887L * (hi - lo), m2 = lo + 0.6180339887L * (hi - lo);
                if (dist(m1) < dist(m2))
                    hi = m2;
                else
                    lo = m1;
            }
            EXPECT_LT((double)dist((lo + hi) / 2), tol + 1e-3);
        }
        count++;
    }
    EXPECT_EQ(count, n);
    Point2 end;
    xformPoint(std::cos(5.3f), std::sin(5.3f), &xf, &end);
    EXPECT_NEAR(prev.x, end.x, 1e-3);
    EXPECT_NEAR(prev.y, end.y, 1e-3);
    elemFreeList(&e);

    // No pieces, or no arc: nothing changes.
    DesignElement *l = line(0, 0, 1, 0);
    curveEllipseArcs(&xf, 3, &l);
    EXPECT_EQ(l->line.seg.end.x, 1);
    EXPECT_EQ(l->next, nullptr);
    DesignElement *c = arc(0, 0, 1, 0, 1);
    curveEllipseArcs(&xf, 0, &c);
    EXPECT_EQ(c->line.seg.radius, 1);
    elemFree(&l);
    elemFree(&c);
}

// ---- New elements ---------------------------------------------------------------------

TEST_F(CurveTest, NewLineAndCircle)
{
    Point2 a = {1, 2}, b = {4, 6};
    DesignElement *l = elemNewLine(&a, &b);
    EXPECT_EQ(l->kind, ELEM_LINE);
    EXPECT_EQ(l->lineType, 14);
    EXPECT_EQ(l->line.penWeight, 0);
    EXPECT_LT(l->line.seg.radius, 0);
    EXPECT_FLOAT_EQ(l->line.seg.length, 5);
    EXPECT_EQ(l->line.seg.end.y, 6);
    DesignElement *c = elemNewCircle(&a, 6, 3);
    EXPECT_EQ(c->lineType, 3);
    EXPECT_EQ(c->line.seg.radius, 3);
    EXPECT_EQ(c->line.seg.start.x, 1);
    EXPECT_EQ(c->line.seg.start.y, -1);
    EXPECT_EQ(c->line.seg.end.y, -1);
    EXPECT_EQ(c->line.seg.sweep, 6.2831855f);
    EXPECT_FLOAT_EQ(c->line.seg.length, 3 * 6.28318531f);
    EXPECT_TRUE(elemIsFullCircle(c));
    elemFree(&l);
    elemFree(&c);

    Point2 p = {0, 0}, q = {3, 4};
    EXPECT_TRUE(geomCloserThan(&p, &q, 5.001f));
    EXPECT_FALSE(geomCloserThan(&p, &q, 5.0f));
}

// ---- Rightmost points -------------------------------------------------------------------

TEST_F(CurveTest, ElementRightmostTable)
{
    struct Case {
        const char *name;
        DesignElement *e;
        Point2 want;
    };
    Point2 bp[4] = {{0, 0}, {10, 5}, {10, 10}, {0, 15}};
    const Case cases[] = {
        {"line", line(5, 1, 2, 3), {5, 1}},
        {"line reversed", line(2, 3, 5, 1), {5, 1}},
        {"arc bulging right", arc(3, 4, 2, -1.5f, 3.0f), {5, 4}},
        {"arc on the left", arc(3, 4, 2, 2.0f, 2.0f), {3 + 2 * std::cos(2.0f), 4 + 2 * std::sin(2.0f)}},
        {"bezier", bezierElem(bp), {7.5f, 7.5f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Point2 p;
        Segment s;
        elemRightmost(c.e, &p, &s);
        EXPECT_NEAR(p.x, c.want.x, 1e-4);
        EXPECT_NEAR(p.y, c.want.y, 1e-4);
        Point2 start;
        elemStart(c.e, &start);
        EXPECT_EQ(s.start.x, start.x);
        DesignElement *e = c.e;
        elemFree(&e);
    }
}

TEST_F(CurveTest, TreeAndLayerRightmost)
{
    // A tree over a chain: the arc reaches furthest.
    DesignElement *list = nullptr;
    elemAppend(&list, line(0, 0, 10, 0, 0));
    elemAppend(&list, arc(10, 5, 5, -1.5707964f, 3.1415927f, 0));
    elemAppend(&list, line(10, 10, 0, 10, 0));
    elemAppend(&list, line(0, 10, 0, 0, 0));
    LayerNode *tree = nullptr;
    layerBuild(list, 0, &tree);
    Point2 p;
    Segment s;
    EXPECT_TRUE(nodeRightmost(tree, &p, &s));
    EXPECT_NEAR(p.x, 15, 1e-5);
    EXPECT_NEAR(p.y, 5, 1e-5);
    EXPECT_NEAR(s.radius, 5, 1e-6);
    nodeFreeTree(&tree);
    EXPECT_FALSE(nodeRightmost(nullptr, &p, &s));
    EXPECT_EQ(p.x, -1e10f);

    // Nested layers: a Bezier two levels down reaches furthest; a text further
    // right is ignored.
    LayerNode *root = layerNewNamed(" ");
    insert(root, line(0, 0, 20, 0, 100));
    LayerNode *sub = sublayer(root, "A", 200);
    insert(sub, arc(10, 10, 5, 0, 1, 100));
    LayerNode *deeper = sublayer(sub, "B", 300);
    Point2 bp[4] = {{20, 0}, {40, 10}, {40, 20}, {20, 30}};
    insert(deeper, bezierElem(bp, 1, 1, 0));
    insert(root, text(500, 0, 400));
    int markers = elemPoolCount(ELEM_GROUP) + elemPoolCount(ELEM_GROUP_END);
    EXPECT_TRUE(layerRightmost(root, &p, &s));
    EXPECT_NEAR(p.x, 35, 0.07);  // the curve's own extreme is 35 at y = 15
    EXPECT_NEAR(p.y, 15, 1.0);
    EXPECT_GT(s.radius, 0);  // a piece of the approximation
    // The query's layer markers went back to the pools.
    EXPECT_GT(elemPoolCount(ELEM_GROUP) + elemPoolCount(ELEM_GROUP_END), markers);
    nodeFreeTree(&root);

    LayerNode *empty = layerNewNamed("E");
    EXPECT_FALSE(layerRightmost(empty, &p, &s));
    EXPECT_EQ(p.x, -1e10f);
    nodeFreeTree(&empty);
}
