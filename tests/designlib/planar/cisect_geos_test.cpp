// Curve intersection against GEOS: seeded lines laid across straight and
// bulging Beziers at angles from 20 degrees down to 0.01 degree, through a
// point of the curve or grazing it. GEOS intersects the line with the
// Bezier flattened to a fine polyline; every crossing it finds must be
// reported, and every reported point must lie within the tolerance of both
// curves. Near a shallow crossing the curves stay within the tolerance of
// each other over a stretch, and two crossings with such a stretch between
// them may come back as one touch: a crossing counts as found when a hit
// lies on the same stretch.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "designlib/core/elem.h"
#include "designlib/planar/cisect.h"
#include "support/layer_fixture.h"
#include "support/region_fixture.h"

namespace cisect_geos {

using Point = std::array<double, 2>;

GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t handle = GEOS_init_r();
    return handle;
}

struct GeomDeleter {
    void operator()(GEOSGeometry *g) const { GEOSGeom_destroy_r(geos(), g); }
};
using Geom = std::unique_ptr<GEOSGeometry, GeomDeleter>;

Geom lineString(const std::vector<Point> &pts)
{
    GEOSCoordSequence *seq = GEOSCoordSeq_create_r(geos(), static_cast<unsigned>(pts.size()), 2);
    for (size_t i = 0; i < pts.size(); i++)
        GEOSCoordSeq_setXY_r(geos(), seq, static_cast<unsigned>(i), pts[i][0], pts[i][1]);
    return Geom(GEOSGeom_createLineString_r(geos(), seq));
}

Geom pointAt(double x, double y)
{
    return Geom(GEOSGeom_createPointFromXY_r(geos(), x, y));
}

double distance(const GEOSGeometry *a, const GEOSGeometry *b)
{
    double d = 0;
    GEOSDistance_r(geos(), a, b, &d);
    return d;
}

// The points GEOS's intersection holds: crossing points, and the ends of
// any stretch the two share.
void collectPoints(const GEOSGeometry *g, std::vector<Point> *out)
{
    if (GEOSisEmpty_r(geos(), g) == 1)
        return;
    int type = GEOSGeomTypeId_r(geos(), g);
    if (type == GEOS_POINT) {
        double x, y;
        GEOSGeomGetX_r(geos(), g, &x);
        GEOSGeomGetY_r(geos(), g, &y);
        out->push_back({x, y});
    } else if (type == GEOS_LINESTRING) {
        const GEOSCoordSequence *seq = GEOSGeom_getCoordSeq_r(geos(), g);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(geos(), seq, &n);
        for (unsigned i : {0u, n - 1}) {
            double x, y;
            GEOSCoordSeq_getXY_r(geos(), seq, i, &x, &y);
            out->push_back({x, y});
        }
    } else {
        int count = GEOSGetNumGeometries_r(geos(), g);
        for (int i = 0; i < count; i++)
            collectPoints(GEOSGetGeometryN_r(geos(), g, i), out);
    }
}

// The Bezier as stored (float control points), evaluated in double.
struct Cubic {
    Point p[4];
    Point at(double t) const
    {
        double u = 1 - t;
        double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
        Point r = {0, 0};
        for (int i = 0; i < 4; i++) {
            r[0] += w[i] * p[i][0];
            r[1] += w[i] * p[i][1];
        }
        return r;
    }
    Point tangent(double t) const
    {
        double u = 1 - t;
        double w[3] = {3 * u * u, 6 * u * t, 3 * t * t};
        Point r = {0, 0};
        for (int i = 0; i < 3; i++) {
            r[0] += w[i] * (p[i + 1][0] - p[i][0]);
            r[1] += w[i] * (p[i + 1][1] - p[i][1]);
        }
        double len = std::hypot(r[0], r[1]);
        return {r[0] / len, r[1] / len};
    }
};

const int kSteps = 8000;

double segmentDistance(const Point &p, const Point &a, const Point &b)
{
    double dx = b[0] - a[0], dy = b[1] - a[1];
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

struct Drawing {
    Cubic cubic;
    Point l0, l1;
    bool lineFirst;
    std::string describe() const
    {
        std::ostringstream s;
        s.precision(9);
        s << "Bezier";
        for (const Point &q : cubic.p)
            s << " (" << q[0] << ", " << q[1] << ")";
        s << " line (" << l0[0] << ", " << l0[1] << ")-(" << l1[0] << ", " << l1[1] << ")"
          << (lineFirst ? " line first" : " Bezier first");
        return s.str();
    }
};

// Checks one drawing; returns an empty text when it passes, else what failed.
std::string check(const Drawing &d)
{
    DesignElement *bez = regionfix::bezier({(float)d.cubic.p[0][0], (float)d.cubic.p[0][1]},
                                           {(float)d.cubic.p[1][0], (float)d.cubic.p[1][1]},
                                           {(float)d.cubic.p[2][0], (float)d.cubic.p[2][1]},
                                           {(float)d.cubic.p[3][0], (float)d.cubic.p[3][1]});
    DesignElement *lin = layerfix::line((float)d.l0[0], (float)d.l0[1], (float)d.l1[0], (float)d.l1[1]);
    CurveHit hits[CURVE_HIT_MAX];
    int16_t count = 0;
    if (d.lineFirst)
        loopIntersect(lin, bez, &count, hits);
    else
        loopIntersect(bez, lin, &count, hits);
    elemFree(&bez);
    elemFree(&lin);

    std::vector<Point> flat(kSteps + 1);
    for (int i = 0; i <= kSteps; i++)
        flat[i] = d.cubic.at((double)i / kSteps);
    Geom curve = lineString(flat);
    Geom line = lineString({d.l0, d.l1});
    Geom meet(GEOSIntersection_r(geos(), curve.get(), line.get()));
    std::vector<Point> crossings;
    collectPoints(meet.get(), &crossings);

    // Nearest vertex of the flattened curve: the crossing's place on it.
    auto placeOf = [&](const Point &p) {
        int best = 0;
        double bestDist = 1e30;
        for (int i = 0; i <= kSteps; i++) {
            double dd = std::hypot(flat[i][0] - p[0], flat[i][1] - p[1]);
            if (dd < bestDist) {
                bestDist = dd;
                best = i;
            }
        }
        return best;
    };
    // The stretch test: the curve stays within the tolerance of the line
    // between the two places (a little slack for float input).
    auto sameStretch = [&](int i, int j) {
        if (i > j)
            std::swap(i, j);
        for (int k = i; k <= j; k++)
            if (segmentDistance(flat[k], d.l0, d.l1) > 0.0052)
                return false;
        return true;
    };

    std::ostringstream fail;
    std::vector<int> hitPlaces;
    for (int h = 0; h < count; h++) {
        Geom p = pointAt(hits[h].x, hits[h].y);
        double toCurve = distance(p.get(), curve.get());
        double toLine = distance(p.get(), line.get());
        if (toCurve > 0.005 || toLine > 0.005)
            fail << " hit (" << hits[h].x << ", " << hits[h].y << ") lies " << toCurve << " from the Bezier and "
                 << toLine << " from the line;";
        hitPlaces.push_back(placeOf({hits[h].x, hits[h].y}));
    }
    for (const Point &x : crossings) {
        int place = placeOf(x);
        bool found = false;
        for (int h = 0; h < count && !found; h++)
            found = std::hypot(hits[h].x - x[0], hits[h].y - x[1]) < 0.005 || sameStretch(place, hitPlaces[h]);
        if (!found)
            fail << " crossing (" << x[0] << ", " << x[1] << ") not found;";
    }
    if (fail.str().empty())
        return "";
    return d.describe() + ": " + std::to_string(count) + " hits, " + std::to_string(crossings.size()) +
           " crossings:" + fail.str();
}

// A Bezier of 5 to 150 mm in any direction: straight (control points on the
// chord, at its thirds or anywhere along it in either order) or bulging
// (control points off the chord by up to a third of its length, one or both
// sides).
Cubic randomCubic(std::mt19937 *rng, bool straight)
{
    std::uniform_real_distribution<double> unit(0, 1), coord(-100, 100), len(5, 150), angle(0, 2 * M_PI);
    Point p0 = {coord(*rng), coord(*rng)};
    double a = angle(*rng), L = len(*rng);
    Point dir = {std::cos(a), std::sin(a)}, nrm = {-std::sin(a), std::cos(a)};
    double s1, s2, o1 = 0, o2 = 0;
    if (straight && unit(*rng) < 0.4) {
        s1 = 1.0 / 3;
        s2 = 2.0 / 3;
    } else {
        // In either order along the chord: reversed, a straight Bezier
        // nearly stops or turns back on itself inside.
        s1 = unit(*rng);
        s2 = unit(*rng);
    }
    if (!straight) {
        o1 = (unit(*rng) * 2 - 1) * L / 3;
        o2 = unit(*rng) < 0.5 ? o1 * unit(*rng) : (unit(*rng) * 2 - 1) * L / 3;
    }
    Cubic c;
    auto put = [&](double s, double o) {
        return Point{(double)(float)(p0[0] + s * L * dir[0] + o * nrm[0]),
                     (double)(float)(p0[1] + s * L * dir[1] + o * nrm[1])};
    };
    c.p[0] = put(0, 0);
    c.p[1] = put(s1, o1);
    c.p[2] = put(s2, o2);
    c.p[3] = put(1, 0);
    return c;
}

// A line through a point of the curve, or passing up to 0.03 beside it, at
// an angle to the curve's tangent there of 0.01 to 20 degrees (log-uniform).
Drawing randomDrawing(std::mt19937 *rng)
{
    std::uniform_real_distribution<double> unit(0, 1), reach(5, 120);
    Drawing d;
    d.cubic = randomCubic(rng, unit(*rng) < 0.5);
    double t = 0.05 + 0.9 * unit(*rng);
    Point at = d.cubic.at(t), u = d.cubic.tangent(t);
    double degrees = std::pow(10.0, -2 + unit(*rng) * std::log10(2000.0));
    double a = degrees * M_PI / 180 * (unit(*rng) < 0.5 ? -1 : 1);
    Point dir = {u[0] * std::cos(a) - u[1] * std::sin(a), u[0] * std::sin(a) + u[1] * std::cos(a)};
    if (unit(*rng) < 0.3) {
        double off = (unit(*rng) * 2 - 1) * 0.03;
        at = {at[0] - u[1] * off, at[1] + u[0] * off};
    }
    double back = reach(*rng), ahead = reach(*rng);
    d.l0 = {(double)(float)(at[0] - back * dir[0]), (double)(float)(at[1] - back * dir[1])};
    d.l1 = {(double)(float)(at[0] + ahead * dir[0]), (double)(float)(at[1] + ahead * dir[1])};
    d.lineFirst = unit(*rng) < 0.5;
    return d;
}

TEST(CurveIntersectGeos, ShallowLinesAcrossBeziers)
{
    std::mt19937 rng(81201);
    int failures = 0;
    for (int trial = 0; trial < 3000; trial++) {
        std::string result = check(randomDrawing(&rng));
        if (!result.empty() && ++failures <= 10)
            ADD_FAILURE() << "trial " << trial << ": " << result;
    }
    EXPECT_EQ(failures, 0);
}

// The drawings of the defects, by name: a line grazing a bulging Bezier
// (two crossings 0.009 apart at most, of which the quadratic estimate put
// one 0.018 off the line), straight Beziers crossed at a shallow angle, and
// two drawings of the seeded check that gave no crossing.
TEST(CurveIntersectGeos, Fixtures)
{
    auto thirds = [](double length) {
        Cubic c;
        c.p[0] = {0, 0};
        c.p[1] = {(double)(float)(length / 3), 0};
        c.p[2] = {(double)(float)(2 * length / 3), 0};
        c.p[3] = {length, 0};
        return c;
    };
    Cubic graze;
    graze.p[0] = {0, 0};
    graze.p[1] = {5.87716007f, -32.097168f};
    graze.p[2] = {9.84810162f, -59.4959946f};
    graze.p[3] = {17.0889683f, -98.5290146f};
    // A Bezier turning through parallel with the line before its
    // inflection, crossing it once; the solver's tangency search ran off
    // the piece to a tangency of the curve's extension.
    Cubic inflected;
    inflected.p[0] = {51.9154015f, -84.6186676f};
    inflected.p[1] = {56.3278313f, -82.2259445f};
    inflected.p[2] = {57.782299f, -80.9462357f};
    inflected.p[3] = {88.7118149f, -58.1911392f};
    // A straight Bezier whose control points run back along its chord (its
    // speed nearly vanishes inside), crossed at 0.06 degree: the crossing
    // search from the midpoints needs more than five steps.
    Cubic reversed;
    reversed.p[0] = {34.1958618f, -47.7248688f};
    reversed.p[1] = {-20.8070621f, -149.80867f};
    reversed.p[2] = {32.9703941f, -49.9992981f};
    reversed.p[3] = {-30.801384f, -168.357849f};
    const double a = 0.005;
    struct Case {
        const char *name;
        Drawing drawing;
    } cases[] = {
        {"graze", {graze, {0.887883365f, -4.40414381f}, {10.9351587f, -63.5569305f}, false}},
        {"graze, line first", {graze, {0.887883365f, -4.40414381f}, {10.9351587f, -63.5569305f}, true}},
        {"straight Bezier at 0.005 rad",
         {thirds(100), {50 - 60 * std::cos(a), -60 * std::sin(a)}, {50 + 60 * std::cos(a), 60 * std::sin(a)}, false}},
        {"straight Bezier at 0.005 rad, line first",
         {thirds(100), {50 - 60 * std::cos(a), -60 * std::sin(a)}, {50 + 60 * std::cos(a), 60 * std::sin(a)}, true}},
        {"tangency off the piece", {inflected, {48.1462708f, -86.179985f}, {77.6034088f, -69.642334f}, false}},
        {"tangency off the piece, line first",
         {inflected, {48.1462708f, -86.179985f}, {77.6034088f, -69.642334f}, true}},
        {"reversed control points",
         {reversed, {34.2974739f, -47.3678513f}, {-13.9189882f, -137.082016f}, false}},
        {"reversed control points, line first",
         {reversed, {34.2974739f, -47.3678513f}, {-13.9189882f, -137.082016f}, true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(check(c.drawing), "") << c.name;
}

}  // namespace cisect_geos
