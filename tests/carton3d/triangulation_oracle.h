// Test support for the planar triangulation: contour builders, GEOS as the
// independent reference for filled regions and their areas, and the coverage
// check (seeded points away from every input edge lie in exactly one output
// triangle when GEOS puts them inside the region, and in none otherwise).
#pragma once

#include "carton3d/D3_Triangulation.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tri_oracle {
// Internal to each file that includes it: the files of a test executable
// compile at different optimisation levels (the long reference checks at
// -O1, the rest at -O0 in the sanitizer tree), and shared inline copies
// would let the linker keep an -O0 one for all of them.
namespace {

using Point = std::array<double, 2>;
using Loop = std::vector<Point>;

// One reentrant GEOS context for the test process.
inline GEOSContextHandle_t Geos()
{
    static GEOSContextHandle_t handle = GEOS_init_r();
    return handle;
}

struct GeomDeleter {
    void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(Geos(), g); }
};
using Geom = std::unique_ptr<GEOSGeometry, GeomDeleter>;

inline Geom PolygonOf(const Loop& loop)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(Geos(), static_cast<unsigned>(loop.size() + 1), 2);
    for (size_t i = 0; i <= loop.size(); ++i) {
        const Point& p = loop[i % loop.size()];
        GEOSCoordSeq_setXY_r(Geos(), sequence, static_cast<unsigned>(i), p[0], p[1]);
    }
    GEOSGeometry* ring = GEOSGeom_createLinearRing_r(Geos(), sequence);
    return Geom(GEOSGeom_createPolygon_r(Geos(), ring, nullptr, 0));
}

inline Geom Empty()
{
    return Geom(GEOSGeom_createEmptyPolygon_r(Geos()));
}

inline Geom Union(const GEOSGeometry* a, const GEOSGeometry* b)
{
    return Geom(GEOSUnion_r(Geos(), a, b));
}
inline Geom Intersection(const GEOSGeometry* a, const GEOSGeometry* b)
{
    return Geom(GEOSIntersection_r(Geos(), a, b));
}
inline Geom Difference(const GEOSGeometry* a, const GEOSGeometry* b)
{
    return Geom(GEOSDifference_r(Geos(), a, b));
}

inline double Area(const GEOSGeometry* g)
{
    double area = 0;
    GEOSArea_r(Geos(), g, &area);
    return area;
}

inline bool IsValidLoop(const Loop& loop)
{
    if (loop.size() < 3)
        return false;
    Geom polygon = PolygonOf(loop);
    return polygon && GEOSisValid_r(Geos(), polygon.get()) == 1 && Area(polygon.get()) > 0;
}

// The even-odd region of several loops: their symmetric difference.
inline Geom EvenOdd(const std::vector<Loop>& loops)
{
    Geom region = Empty();
    for (const Loop& loop : loops) {
        Geom polygon = PolygonOf(loop);
        region = Geom(GEOSSymDifference_r(Geos(), region.get(), polygon.get()));
    }
    return region;
}

// Contours made of loops; vertices at (x, y, 0) with texture coordinates
// (x, y), one vertex per loop corner.
struct PlanarInput {
    std::vector<std::vector<Loop>> contours;
    D3_VertexPool pool;

    void AddLoop(int32_t contour, const Loop& loop)
    {
        if (contours.size() <= static_cast<size_t>(contour))
            contours.resize(contour + 1);
        contours[contour].push_back(loop);
    }

    void Feed(D3_Triangulation& triangulation, bool perturb)
    {
        for (size_t c = 0; c < contours.size(); ++c)
            for (const Loop& loop : contours[c]) {
                std::vector<D3_Vertex*> corners;
                for (const Point& p : loop)
                    corners.push_back(pool.Add(p[0], p[1], 0, p[0], p[1], 0, 0, 0));
                for (size_t i = 0; i < corners.size(); ++i)
                    triangulation.AddEdge(corners[i], corners[(i + 1) % corners.size()],
                                          static_cast<int32_t>(c), perturb);
            }
    }

    Geom ContourRegion(size_t c) const { return c < contours.size() ? EvenOdd(contours[c]) : Empty(); }

    Geom UnionOfContours() const
    {
        Geom region = Empty();
        for (size_t c = 0; c < contours.size(); ++c) {
            Geom part = ContourRegion(c);
            region = Union(region.get(), part.get());
        }
        return region;
    }

    // The loops as text, for failure messages.
    std::string Describe() const
    {
        std::ostringstream text;
        for (size_t c = 0; c < contours.size(); ++c)
            for (const Loop& loop : contours[c]) {
                text << "contour " << c << ":";
                for (const Point& p : loop)
                    text << " (" << p[0] << ", " << p[1] << ")";
                text << "\n";
            }
        return text.str();
    }

    int VertexCount() const
    {
        int count = 0;
        for (const auto& loops : contours)
            for (const Loop& loop : loops)
                count += static_cast<int>(loop.size());
        return count;
    }
};

struct Triangle2D {
    Point a, b, c;
};

// Output triangles [first, last) in the plane z = 0 (positions x, y).
inline std::vector<Triangle2D> TrianglesOf(const D3_Triangulation& triangulation, size_t first = 0,
                                           size_t last = SIZE_MAX)
{
    std::vector<Triangle2D> triangles;
    last = std::min(last, triangulation.output.size());
    for (size_t i = first; i < last; ++i) {
        const D3_Triangle& t = triangulation.output[i];
        triangles.push_back({{t.a->position.x, t.a->position.y},
                             {t.b->position.x, t.b->position.y},
                             {t.c->position.x, t.c->position.y}});
    }
    return triangles;
}

// Summed area, long double; output triangles are clockwise, so each area is
// the negated counter-clockwise signed area.
inline double AreaOf(const std::vector<Triangle2D>& triangles)
{
    long double sum = 0;
    for (const Triangle2D& t : triangles) {
        const long double cross = (static_cast<long double>(t.b[0]) - t.a[0]) * (t.c[1] - t.a[1]) -
                                  (static_cast<long double>(t.b[1]) - t.a[1]) * (t.c[0] - t.a[0]);
        sum += -cross / 2;
    }
    return static_cast<double>(sum);
}

inline double SegmentDistance(const Point& p, const Point& a, const Point& b)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    const double ex = a[0] + t * dx - p[0], ey = a[1] + t * dy - p[1];
    return std::sqrt(ex * ex + ey * ey);
}

inline bool StrictlyInside(const Triangle2D& t, const Point& p)
{
    const auto side = [](const Point& a, const Point& b, const Point& q) {
        return (b[0] - a[0]) * (q[1] - a[1]) - (b[1] - a[1]) * (q[0] - a[0]);
    };
    const double s0 = side(t.a, t.b, p), s1 = side(t.b, t.c, p), s2 = side(t.c, t.a, p);
    return (s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0);
}

// A uniform grid over a bounding box that lists, per cell, the items whose
// boxes touch it.
class Buckets {
public:
    Buckets(double x0, double y0, double x1, double y1, int cells)
        : left(x0), bottom(y0), width(std::max(x1 - x0, 1e-9)), height(std::max(y1 - y0, 1e-9)), n(cells),
          lists(static_cast<size_t>(cells) * cells)
    {}
    void Add(int item, double xmin, double ymin, double xmax, double ymax)
    {
        const int i0 = Cell(xmin, left, width), i1 = Cell(xmax, left, width);
        const int j0 = Cell(ymin, bottom, height), j1 = Cell(ymax, bottom, height);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                lists[static_cast<size_t>(j) * n + i].push_back(item);
    }
    const std::vector<int>& At(const Point& p) const
    {
        return lists[static_cast<size_t>(Cell(p[1], bottom, height)) * n + Cell(p[0], left, width)];
    }

private:
    double left, bottom, width, height;
    int n;
    std::vector<std::vector<int>> lists;
    int Cell(double value, double origin, double extent) const
    {
        const int cell = static_cast<int>((value - origin) / extent * n);
        return std::max(0, std::min(n - 1, cell));
    }
};

// The coverage check. Points within `margin` of an input edge are skipped.
inline ::testing::AssertionResult Covers(const std::vector<Triangle2D>& triangles, const GEOSGeometry* region,
                                         const std::vector<std::vector<Loop>>& contours, uint32_t seed,
                                         int samples = 10000, double margin = 1e-6)
{
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    std::vector<std::array<Point, 2>> edges;
    for (const auto& loops : contours)
        for (const Loop& loop : loops)
            for (size_t i = 0; i < loop.size(); ++i) {
                const Point& a = loop[i];
                const Point& b = loop[(i + 1) % loop.size()];
                edges.push_back({a, b});
                x0 = std::min(x0, a[0]);
                y0 = std::min(y0, a[1]);
                x1 = std::max(x1, a[0]);
                y1 = std::max(y1, a[1]);
            }
    if (edges.empty())
        return ::testing::AssertionFailure() << "no input edges";
    const double pad = 0.05 * std::max(x1 - x0, y1 - y0);
    x0 -= pad;
    y0 -= pad;
    x1 += pad;
    y1 += pad;
    Buckets edgeCells(x0, y0, x1, y1, 24), triangleCells(x0, y0, x1, y1, 24);
    for (size_t i = 0; i < edges.size(); ++i) {
        const auto& e = edges[i];
        edgeCells.Add(static_cast<int>(i), std::min(e[0][0], e[1][0]) - margin,
                      std::min(e[0][1], e[1][1]) - margin, std::max(e[0][0], e[1][0]) + margin,
                      std::max(e[0][1], e[1][1]) + margin);
    }
    for (size_t i = 0; i < triangles.size(); ++i) {
        const Triangle2D& t = triangles[i];
        triangleCells.Add(static_cast<int>(i), std::min({t.a[0], t.b[0], t.c[0]}),
                          std::min({t.a[1], t.b[1], t.c[1]}), std::max({t.a[0], t.b[0], t.c[0]}),
                          std::max({t.a[1], t.b[1], t.c[1]}));
    }
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(Geos(), region);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> xs(x0, x1), ys(y0, y1);
    int checked = 0, insideCount = 0;
    std::ostringstream failure;
    bool failed = false;
    for (int s = 0; s < samples && !failed; ++s) {
        const Point p{xs(random), ys(random)};
        bool nearEdge = false;
        for (int i : edgeCells.At(p))
            if (SegmentDistance(p, edges[i][0], edges[i][1]) < margin) {
                nearEdge = true;
                break;
            }
        if (nearEdge)
            continue;
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(Geos(), p[0], p[1]);
        const bool inside = GEOSPreparedContains_r(Geos(), prepared, point) == 1;
        GEOSGeom_destroy_r(Geos(), point);
        int hits = 0;
        for (int i : triangleCells.At(p))
            if (StrictlyInside(triangles[i], p))
                ++hits;
        ++checked;
        insideCount += inside;
        if (hits != (inside ? 1 : 0)) {
            failure.precision(17);
            failure << "point (" << p[0] << ", " << p[1] << ") " << (inside ? "inside" : "outside")
                    << " the region lies in " << hits << " triangles";
            failed = true;
        }
    }
    GEOSPreparedGeom_destroy_r(Geos(), prepared);
    if (failed)
        return ::testing::AssertionFailure() << failure.str();
    if (checked < samples / 2)
        return ::testing::AssertionFailure() << "only " << checked << " sample points away from the edges";
    return ::testing::AssertionSuccess() << checked << " points, " << insideCount << " inside";
}

// Odd-even point test over every ring (crossing number of a ray to +x).
inline bool InsideOddEven(const std::vector<Loop>& rings, const Point& p)
{
    bool inside = false;
    for (const Loop& ring : rings)
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const Point& a = ring[i];
            const Point& b = ring[j];
            if ((a[1] > p[1]) != (b[1] > p[1]) && p[0] < (b[0] - a[0]) * (p[1] - a[1]) / (b[1] - a[1]) + a[0])
                inside = !inside;
        }
    return inside;
}

// Area of the odd-even region of the rings, which may touch, overlap, repeat
// points and cross themselves: GEOS nodes all their lines and polygonizes
// the faces of the arrangement; a face counts when a point inside it lies
// inside an odd number of rings. NaN where GEOS cannot node the rings.
inline double OddEvenArea(const std::vector<Loop>& rings)
{
    std::vector<GEOSGeometry*> lines;
    for (const Loop& ring : rings) {
        if (ring.size() < 2)
            continue;
        GEOSCoordSequence* sequence =
            GEOSCoordSeq_create_r(Geos(), static_cast<unsigned>(ring.size() + 1), 2);
        for (size_t i = 0; i <= ring.size(); ++i)
            GEOSCoordSeq_setXY_r(Geos(), sequence, static_cast<unsigned>(i), ring[i % ring.size()][0],
                                 ring[i % ring.size()][1]);
        lines.push_back(GEOSGeom_createLineString_r(Geos(), sequence));
    }
    Geom all(GEOSGeom_createCollection_r(Geos(), GEOS_MULTILINESTRING, lines.data(),
                                         static_cast<unsigned>(lines.size())));
    Geom noded(GEOSNode_r(Geos(), all.get()));
    if (!noded)
        return NAN;  // GEOS cannot node lines this close to each other
    const GEOSGeometry* parts[1] = {noded.get()};
    Geom faces(GEOSPolygonize_r(Geos(), parts, 1));
    if (!faces)
        return NAN;
    long double area = 0;
    const int count = GEOSGetNumGeometries_r(Geos(), faces.get());
    for (int i = 0; i < count; ++i) {
        const GEOSGeometry* face = GEOSGetGeometryN_r(Geos(), faces.get(), i);
        Geom inner(GEOSPointOnSurface_r(Geos(), face));
        double x = 0, y = 0;
        GEOSGeomGetX_r(Geos(), inner.get(), &x);
        GEOSGeomGetY_r(Geos(), inner.get(), &y);
        if (InsideOddEven(rings, {x, y}))
            area += Area(face);
    }
    return static_cast<double>(area);
}

// Signed area (counter-clockwise positive) of a triangle, in long double.
inline long double SignedArea(const Triangle2D& t)
{
    return ((static_cast<long double>(t.b[0]) - t.a[0]) * (t.c[1] - t.a[1]) -
            (static_cast<long double>(t.b[1]) - t.a[1]) * (t.c[0] - t.a[0])) /
           2;
}

// The exact coverage check of an odd-even region: triangle areas sum to the
// region's area within `relative`, no triangle runs counter-clockwise (the
// output is clockwise) beyond rounding, and `samples` seeded points of the
// bounding box lie in exactly one triangle inside the region and in none
// outside, except within `margin` of an input edge.
inline ::testing::AssertionResult CoversOddEven(const std::vector<Triangle2D>& triangles,
                                                const std::vector<Loop>& rings, uint32_t seed,
                                                int samples = 10000, double margin = 1e-9,
                                                double relative = 1e-9)
{
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    std::vector<std::array<Point, 2>> edges;
    for (const Loop& ring : rings)
        for (size_t i = 0; i < ring.size(); ++i) {
            const Point& a = ring[i];
            const Point& b = ring[(i + 1) % ring.size()];
            edges.push_back({a, b});
            x0 = std::min(x0, a[0]);
            y0 = std::min(y0, a[1]);
            x1 = std::max(x1, a[0]);
            y1 = std::max(y1, a[1]);
        }
    if (edges.empty())
        return ::testing::AssertionFailure() << "no input edges";
    const double scale = std::max({x1 - x0, y1 - y0, 1e-300});
    const double expected = OddEvenArea(rings);
    long double area = 0;
    for (const Triangle2D& t : triangles) {
        const long double signedArea = SignedArea(t);
        if (signedArea > 1e-12 * scale * scale)
            return ::testing::AssertionFailure()
                   << "a triangle runs counter-clockwise, area " << (double)signedArea;
        area -= signedArea;
    }
    if (std::fabs(static_cast<double>(area) - expected) > relative * std::max(expected, scale * scale * 1e-3))
        return ::testing::AssertionFailure()
               << "triangles cover " << (double)area << ", the odd-even region " << expected;
    const double pad = 0.05 * scale;
    x0 -= pad;
    y0 -= pad;
    x1 += pad;
    y1 += pad;
    Buckets edgeCells(x0, y0, x1, y1, 24), triangleCells(x0, y0, x1, y1, 24);
    for (size_t i = 0; i < edges.size(); ++i) {
        const auto& e = edges[i];
        edgeCells.Add(static_cast<int>(i), std::min(e[0][0], e[1][0]) - margin,
                      std::min(e[0][1], e[1][1]) - margin, std::max(e[0][0], e[1][0]) + margin,
                      std::max(e[0][1], e[1][1]) + margin);
    }
    for (size_t i = 0; i < triangles.size(); ++i) {
        const Triangle2D& t = triangles[i];
        triangleCells.Add(static_cast<int>(i), std::min({t.a[0], t.b[0], t.c[0]}),
                          std::min({t.a[1], t.b[1], t.c[1]}), std::max({t.a[0], t.b[0], t.c[0]}),
                          std::max({t.a[1], t.b[1], t.c[1]}));
    }
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> xs(x0, x1), ys(y0, y1);
    int checked = 0;
    for (int s = 0; s < samples; ++s) {
        const Point p{xs(random), ys(random)};
        bool nearEdge = false;
        for (int i : edgeCells.At(p))
            if (SegmentDistance(p, edges[i][0], edges[i][1]) < margin) {
                nearEdge = true;
                break;
            }
        if (nearEdge)
            continue;
        const bool inside = InsideOddEven(rings, p);
        int hits = 0;
        for (int i : triangleCells.At(p))
            if (StrictlyInside(triangles[i], p))
                ++hits;
        ++checked;
        if (hits != (inside ? 1 : 0)) {
            std::ostringstream failure;
            failure.precision(17);
            failure << "point (" << p[0] << ", " << p[1] << ") " << (inside ? "inside" : "outside")
                    << " the region lies in " << hits << " triangles";
            return ::testing::AssertionFailure() << failure.str();
        }
    }
    if (checked < samples / 2)
        return ::testing::AssertionFailure() << "only " << checked << " sample points away from the edges";
    return ::testing::AssertionSuccess() << checked << " points";
}

// One triangulation of rings that all lie on contour 0 (one vertex per ring
// corner, as a caller that reads each ring on its own gives them) under the
// base rule: its result, triangles and the vertices its crossings made.
struct RingsRun {
    int32_t result = -1;
    std::vector<Triangle2D> triangles;
    int extraVertices = 0;
};

inline RingsRun TriangulateRings(const std::vector<Loop>& rings, bool perturb = false)
{
    PlanarInput input;
    for (const Loop& ring : rings)
        input.AddLoop(0, ring);
    D3_Triangulation triangulation(D3_Vector(0, 0, 1));
    input.Feed(triangulation, perturb);
    RingsRun run;
    run.result = triangulation.Triangulate(false);
    run.triangles = TrianglesOf(triangulation);
    run.extraVertices = triangulation.extraVertices.count;
    return run;
}

inline bool NearlyEqual(double actual, double expected, double relative)
{
    return std::fabs(actual - expected) <= relative * std::max(std::fabs(expected), 1e-300);
}

}  // namespace
}  // namespace tri_oracle
