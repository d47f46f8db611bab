// Planar triangulation: triangle counts from Euler's formula (n + 2h - 2 for a
// polygon of n vertices and h holes that touch nothing; where rings touch or
// coincide, triangles of no area are left out and the count may be lower,
// which the outline tests check by area instead), areas and point coverage
// against GEOS, crossings of overlapping contours, the plane axes,
// perturbation and the texture projection of GetTriangle.
#include "carton3d/D3_PanelTriangulation.h"
#include "carton3d/D3_Triangulation.h"

#include "triangulation_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tri_oracle;

const D3_Vector kUp(0, 0, 1);

// Filled where any contour lies.
class UnionTriangulation : public D3_Triangulation {
public:
    using D3_Triangulation::D3_Triangulation;
    bool IsFilled(const uint8_t* inside) const override
    {
        for (int32_t c = 0; c < contourCount; ++c)
            if (inside[c])
                return true;
        return false;
    }
};

Loop Rectangle(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Loop LShape()
{
    return {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
}

// Teeth [2i, 2i + 1] of height 10 on a base of height 1.
Loop Comb(int teeth)
{
    Loop loop{{0, 0}, {2.0 * teeth - 1, 0}};
    for (int i = teeth - 1; i >= 0; --i) {
        loop.push_back({2.0 * i + 1, 10});
        loop.push_back({2.0 * i, 10});
        if (i > 0) {
            loop.push_back({2.0 * i, 1});
            loop.push_back({2.0 * i - 1, 1});
        }
    }
    return loop;
}

// A polygon star-shaped from (cx, cy): sorted random angles, random radii.
// Random doubles leave no three vertices collinear.
Loop Star(std::mt19937& random, int points, double cx, double cy, double radius)
{
    std::uniform_real_distribution<double> angle(0, 2 * M_PI), length(0.3 * radius, radius);
    std::vector<double> angles(points);
    for (double& a : angles)
        a = angle(random);
    std::sort(angles.begin(), angles.end());
    Loop loop;
    for (double a : angles) {
        const double r = length(random);
        loop.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return loop;
}

Loop Diamond(double cx, double cy, double r)
{
    return {{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}};
}

struct PolygonCase {
    std::string name;
    std::vector<Loop> loops;  // all of contour 0; loops after the first are holes
};

std::vector<PolygonCase> PolygonCases()
{
    std::vector<PolygonCase> cases{
        {"unit square", {Rectangle(0, 0, 1, 1)}},
        {"L shape", {LShape()}},
        {"20-tooth comb", {Comb(20)}},
        {"square with two square holes",
         {Rectangle(0, 0, 10, 10), Rectangle(1, 1, 4, 4), Rectangle(6, 5, 9, 8)}},
        {"square with two tilted holes", {Rectangle(0, 0, 10, 10), Diamond(3, 3, 2), Diamond(7, 6.5, 2.2)}},
    };
    std::mt19937 random(4135);
    for (int i = 0; i < 30; ++i) {
        const int points = 5 + static_cast<int>(random() % 296);
        cases.push_back({"star " + std::to_string(i) + " of " + std::to_string(points),
                         {Star(random, points, 0, 0, 50)}});
    }
    return cases;
}

TEST(D3Triangulation, PolygonsMatchEulerCountGeosAreaAndCoverage)
{
    for (const PolygonCase& c : PolygonCases()) {
        SCOPED_TRACE(c.name);
        PlanarInput input;
        for (const Loop& loop : c.loops)
            input.AddLoop(0, loop);
        D3_Triangulation triangulation(kUp);
        input.Feed(triangulation, false);
        const int holes = static_cast<int>(c.loops.size()) - 1;
        const int expected = input.VertexCount() + 2 * holes - 2;
        ASSERT_EQ(expected, triangulation.Triangulate(false));
        EXPECT_EQ(0, triangulation.extraVertices.count);
        Geom region = input.ContourRegion(0);
        const std::vector<Triangle2D> triangles = TrianglesOf(triangulation);
        EXPECT_TRUE(NearlyEqual(AreaOf(triangles), Area(region.get()), 1e-12))
            << AreaOf(triangles) << " vs " << Area(region.get());
        for (const D3_Triangle& t : triangulation.output) {
            EXPECT_NEAR(0, t.normal.x, 1e-12);
            EXPECT_NEAR(0, t.normal.y, 1e-12);
            EXPECT_NEAR(1, t.normal.z, 1e-12);
        }
        EXPECT_TRUE(Covers(triangles, region.get(), input.contours, 24));
    }
}

TEST(D3Triangulation, UnitSquareGivesTwoTrianglesFacingTheNormal)
{
    PlanarInput input;
    input.AddLoop(0, Rectangle(0, 0, 1, 1));
    D3_Triangulation triangulation(kUp);
    input.Feed(triangulation, false);
    ASSERT_EQ(2, triangulation.Triangulate(false));
    double area = 0;
    for (int i = 0; i < 2; ++i) {
        const D3_Triangle* t = triangulation.GetTriangle(i);
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(0, t->normal.x);
        EXPECT_EQ(0, t->normal.y);
        EXPECT_EQ(1, t->normal.z);
        area += t->GetArea();
    }
    EXPECT_DOUBLE_EQ(1, area);
    EXPECT_EQ(nullptr, triangulation.GetTriangle(2));
    EXPECT_EQ(nullptr, triangulation.GetTriangle(-1));
}

// Contour 0 and contour 1 overlap; crossings become new vertices.
struct OverlapCase {
    std::string name;
    Loop first, second;
    int crossings;
};

// A wall along x with `teeth` teeth on its top edge, moved by (dx, dy):
// every tooth crosses the sweep line at once, so the active edges are many.
Loop SerratedWall(int teeth, double dx, double dy)
{
    Loop loop{{dx, dy}, {teeth + dx, dy}, {teeth + dx, 1 + dy}};
    for (int i = teeth; i > 0; --i) {
        loop.push_back({i - 0.5 + dx, 2 + dy});
        loop.push_back({i - 1.0 + dx, 1 + dy});
    }
    return loop;
}

std::vector<OverlapCase> OverlapCases()
{
    return {
        {"serrated walls teeth across teeth", SerratedWall(40, 0, 0), SerratedWall(40, 0.3, 0.45), -1},
        {"axis-parallel squares", Rectangle(0, 0, 2, 2), Rectangle(1, 1, 3, 3), 2},
        {"square and diamond", Rectangle(0, 0, 4, 4), Diamond(4, 2, 1.5), 2},
        {"diamond through a square", Rectangle(0, 0, 4, 4), Diamond(2, 2, 2.6), 8},
        {"cross of two bars", Rectangle(0, 1, 5, 2), Rectangle(2, 0, 3, 3), 4},
        {"tilted squares", {{0, 0}, {4, 1}, {3, 5}, {-1, 4}}, {{2, 2.5}, {6, 2}, {6.5, 6}, {2.5, 6.5}}, 2},
    };
}

// The points where the two rings' boundaries cross, by GEOS.
int BoundaryCrossings(const Loop& first, const Loop& second)
{
    Geom a = PolygonOf(first), b = PolygonOf(second);
    Geom boundaryA(GEOSBoundary_r(Geos(), a.get())), boundaryB(GEOSBoundary_r(Geos(), b.get()));
    Geom points(GEOSIntersection_r(Geos(), boundaryA.get(), boundaryB.get()));
    return GEOSGetNumGeometries_r(Geos(), points.get());
}

// Runs body for every overlap case, the case's two loops in input, with the
// second contour numbered 1 and 1500: contour numbers that far apart make
// the parity vector too long to keep with every active edge, and the sweep
// rescans from the left instead; the regions must not change.
void ForEachOverlap(const std::function<void(const OverlapCase&, PlanarInput&)>& body)
{
    for (const OverlapCase& c : OverlapCases())
        for (int32_t second : {1, 1500}) {
            SCOPED_TRACE(c.name + ", second contour " + std::to_string(second));
            PlanarInput input;
            input.AddLoop(0, c.first);
            input.AddLoop(second, c.second);
            body(c, input);
        }
}

TEST(D3Triangulation, OverlappingContoursBaseRuleKeepsContourZero)
{
    ForEachOverlap([](const OverlapCase& c, PlanarInput& input) {
        D3_Triangulation triangulation(kUp);
        input.Feed(triangulation, false);
        ASSERT_GT(triangulation.Triangulate(false), 0);
        Geom region = input.ContourRegion(0);
        const std::vector<Triangle2D> triangles = TrianglesOf(triangulation);
        EXPECT_TRUE(NearlyEqual(AreaOf(triangles), Area(region.get()), 1e-12));
        EXPECT_TRUE(Covers(triangles, region.get(), input.contours, 7));

        // One new vertex per crossing, as a kind-3 and a kind-4 event that
        // follow each other and sit at the crossing of their edges; GEOS
        // counts the crossings of the boundaries where the table does not.
        const int crossings = c.crossings >= 0 ? c.crossings : BoundaryCrossings(c.first, c.second);
        EXPECT_EQ(crossings, triangulation.extraVertices.count);
        std::map<D3_Vertex*, std::vector<int>> kindsByVertex;
        const std::vector<D3_TriEvent*>& events = triangulation.SortedEvents();
        for (auto it = events.begin(); it != events.end(); ++it) {
            const D3_TriEvent* e = *it;
            if (e->kind < 3)
                continue;
            kindsByVertex[e->vertex].push_back(e->kind);
            if (e->kind == 3) {
                auto next = std::next(it);
                ASSERT_NE(events.end(), next);
                EXPECT_EQ(4, (*next)->kind);
                EXPECT_EQ(e->vertex, (*next)->vertex);
            }
            EXPECT_NEAR(e->sweepX, e->vertex->position.x, 1e-12);
            EXPECT_NEAR(e->sweepY, e->vertex->position.y, 1e-12);
        }
        EXPECT_EQ(static_cast<size_t>(crossings), kindsByVertex.size());
        for (const auto& entry : kindsByVertex)
            EXPECT_EQ((std::vector<int>{3, 4}), entry.second);
    });
}

TEST(D3Triangulation, OverlappingContoursUnionRuleMatchesGeosUnion)
{
    ForEachOverlap([](const OverlapCase&, PlanarInput& input) {
        UnionTriangulation triangulation(kUp);
        input.Feed(triangulation, false);
        ASSERT_GT(triangulation.Triangulate(false), 0);
        Geom region = input.UnionOfContours();
        const std::vector<Triangle2D> triangles = TrianglesOf(triangulation);
        EXPECT_TRUE(NearlyEqual(AreaOf(triangles), Area(region.get()), 1e-12))
            << AreaOf(triangles) << " vs " << Area(region.get());
        EXPECT_TRUE(Covers(triangles, region.get(), input.contours, 8));
    });
}

// A square and a diamond through its sides, on two contours: eight
// crossings.
void AddSquareAndDiamond(PlanarInput& input)
{
    input.AddLoop(0, Rectangle(0, 0, 4, 4));
    input.AddLoop(1, Diamond(2, 2, 2.6));
}

TEST(D3Triangulation, LaterRunsReuseCrossingsWithoutNewTests)
{
    PlanarInput input;
    AddSquareAndDiamond(input);
    UnionTriangulation triangulation(kUp);
    input.Feed(triangulation, false);
    EXPECT_TRUE(triangulation.checkCrossings);
    const int32_t first = triangulation.Triangulate(false);
    ASSERT_GT(first, 0);
    EXPECT_FALSE(triangulation.checkCrossings);
    const size_t eventCount = triangulation.SortedEvents().size();
    const int32_t second = triangulation.Triangulate(true);
    EXPECT_EQ(2 * first, second);
    EXPECT_EQ(eventCount, triangulation.SortedEvents().size());
    EXPECT_EQ(8, triangulation.extraVertices.count);
    const std::vector<Triangle2D> again = TrianglesOf(triangulation, first);
    Geom region = input.UnionOfContours();
    EXPECT_TRUE(Covers(again, region.get(), input.contours, 9));
}

// Edges added after a run that made crossings: the next run tests them,
// and sweeps its new crossings among the first run's, which stay in the
// event list.
TEST(D3Triangulation, EdgesAddedAfterARunAreSweptAmongItsCrossings)
{
    PlanarInput input;
    AddSquareAndDiamond(input);
    UnionTriangulation triangulation(kUp);
    input.Feed(triangulation, false);
    ASSERT_GT(triangulation.Triangulate(false), 0);
    ASSERT_EQ(8, triangulation.extraVertices.count);
    PlanarInput more;
    more.AddLoop(2, Rectangle(1, -1, 3, 5));
    more.Feed(triangulation, false);
    EXPECT_TRUE(triangulation.checkCrossings);
    ASSERT_GT(triangulation.Triangulate(false), 0);
    EXPECT_LT(8, triangulation.extraVertices.count);
    input.AddLoop(2, Rectangle(1, -1, 3, 5));
    Geom region = input.UnionOfContours();
    const std::vector<Triangle2D> triangles = TrianglesOf(triangulation);
    EXPECT_TRUE(NearlyEqual(AreaOf(triangles), Area(region.get()), 1e-12));
    EXPECT_TRUE(Covers(triangles, region.get(), input.contours, 10));
}

// An appended run that finds crossings grows the output at them while it
// holds the earlier run's triangle, as the run's room was reckoned from
// its events before the crossings added theirs: the earlier triangle stays
// as it was, and the run adds what the same run gives into an emptied
// output, triangle for triangle.
TEST(D3Triangulation, AppendedRunWithNewCrossingsKeepsEarlierTriangles)
{
    const auto corners = [](const D3_Triangle& t) {
        return std::vector<double>{t.a->position.x, t.a->position.y, t.b->position.x,
                                   t.b->position.y, t.c->position.x, t.c->position.y};
    };
    PlanarInput input, more;
    input.AddLoop(0, {{10, 10}, {12, 10}, {11, 12}});
    more.AddLoop(1, Rectangle(0, 0, 4, 4));
    more.AddLoop(2, Diamond(2, 2, 2.6));
    UnionTriangulation appended(kUp), emptied(kUp);
    input.Feed(appended, false);
    input.Feed(emptied, false);
    ASSERT_EQ(1, appended.Triangulate(false));
    ASSERT_EQ(1, emptied.Triangulate(false));
    const std::vector<double> earlier = corners(appended.output[0]);
    more.Feed(appended, false);
    more.Feed(emptied, false);
    const int32_t total = appended.Triangulate(true);
    const int32_t alone = emptied.Triangulate(false);
    ASSERT_GT(alone, 1);
    ASSERT_EQ(1 + alone, total);
    EXPECT_EQ(8, appended.extraVertices.count);
    EXPECT_EQ(earlier, corners(appended.output[0]));
    for (int32_t i = 0; i < alone; ++i)
        EXPECT_EQ(corners(emptied.output[i]), corners(appended.output[1 + i])) << "triangle " << i;
}

// Contour 1 on the right of contour 0 along a shared vertical side. Where
// contour 0's bottom edge meets contour 1's side the edges swap places, which
// leaves contour 1's side left of contour 0's on one line: the left one's
// contour is not the lower, so they cannot be ordered.
void AddCollinearOverlap(PlanarInput& input)
{
    input.AddLoop(0, Rectangle(0, 0.5, 2, 1.5));
    input.AddLoop(1, Rectangle(2, 0, 4, 2));
}

TEST(D3Triangulation, CollinearOverlapOfOrderedContoursFails)
{
    {
        PlanarInput input;
        AddCollinearOverlap(input);
        D3_Triangulation triangulation(kUp);
        input.Feed(triangulation, false);
        EXPECT_EQ(-1, triangulation.Triangulate(false));
        EXPECT_TRUE(triangulation.output.empty());
    }
    {
        // A failed run also drops the triangles of an earlier appended run.
        D3_VertexPool pool;
        auto addLoop = [&pool](D3_Triangulation& t, const Loop& loop, int32_t contour) {
            std::vector<D3_Vertex*> corners;
            for (const Point& p : loop)
                corners.push_back(pool.Add(p[0], p[1], 0, p[0], p[1], 0, 0, 0));
            for (size_t i = 0; i < corners.size(); ++i)
                t.AddEdge(corners[i], corners[(i + 1) % corners.size()], contour, false);
        };
        D3_Triangulation triangulation(kUp);
        addLoop(triangulation, Rectangle(0, 0.5, 2, 1.5), 0);
        ASSERT_EQ(2, triangulation.Triangulate(false));
        addLoop(triangulation, Rectangle(2, 0, 4, 2), 1);
        EXPECT_TRUE(triangulation.checkCrossings);
        EXPECT_EQ(-1, triangulation.Triangulate(true));
        EXPECT_TRUE(triangulation.output.empty());
    }
    {
        // The contour numbers the other way round can be ordered.
        PlanarInput input;
        input.AddLoop(0, Rectangle(2, 0, 4, 2));
        input.AddLoop(1, Rectangle(0, 0.5, 2, 1.5));
        D3_Triangulation triangulation(kUp);
        input.Feed(triangulation, false);
        ASSERT_EQ(2, triangulation.Triangulate(false));
        Geom region = input.ContourRegion(0);
        EXPECT_TRUE(Covers(TrianglesOf(triangulation), region.get(), input.contours, 3));
    }
}

// The corners of every output triangle in order, as points.
std::vector<std::array<double, 6>> CornersOf(const D3_Triangulation& triangulation)
{
    std::vector<std::array<double, 6>> corners;
    for (const D3_Triangle& t : triangulation.output)
        corners.push_back({t.a->position.x, t.a->position.y, t.b->position.x, t.b->position.y, t.c->position.x,
                           t.c->position.y});
    return corners;
}

TEST(D3Triangulation, StorageKeptBetweenTriangulationsChangesNoResult)
{
    // A thread's triangulations hand their buffers on to the next one: a
    // large sweep's to a small one, a failed run's, two alive at once, the
    // panel rule's four runs. Each gives what a first triangulation gives.
    PlanarInput comb, square, overlap, squares;
    comb.AddLoop(0, Comb(400));
    square.AddLoop(0, Rectangle(0, 0, 10, 10));
    square.AddLoop(0, Diamond(5, 5, 2));
    AddCollinearOverlap(overlap);
    squares.AddLoop(0, Rectangle(0, 0, 4, 4));
    squares.AddLoop(1, Rectangle(2, 1, 6.5, 5));
    const auto run = [](PlanarInput& input) {
        D3_Triangulation triangulation(kUp);
        input.Feed(triangulation, false);
        const int32_t count = triangulation.Triangulate(false);
        return std::make_pair(count, CornersOf(triangulation));
    };
    const auto panelRuns = [](PlanarInput& input) {
        D3_PanelTriangulation triangulation(kUp);
        input.Feed(triangulation, false);
        std::vector<int32_t> counts;
        for (int32_t k = 0; k < 2; ++k)
            for (int r = 0; r < 4; ++r)
                counts.push_back(triangulation.TriangulatePanel(k, r >= 2, r % 2 == 1, r > 0));
        return std::make_pair(counts, CornersOf(triangulation));
    };
    const auto squareFirst = run(square);
    const auto squaresFirst = panelRuns(squares);
    ASSERT_EQ(8, squareFirst.first);
    const auto combFirst = run(comb);
    ASSERT_GT(combFirst.first, 1000);
    EXPECT_EQ(squareFirst, run(square));  // on the comb's buffers
    EXPECT_EQ(-1, run(overlap).first);
    EXPECT_EQ(squareFirst, run(square));  // after a failed run
    EXPECT_EQ(squaresFirst, panelRuns(squares));
    {
        // Two at once: the second makes its own; both give theirs back.
        D3_Triangulation outer(kUp);
        comb.Feed(outer, false);
        EXPECT_EQ(squareFirst, run(square));
        EXPECT_EQ(combFirst.first, outer.Triangulate(false));
        EXPECT_EQ(combFirst.second, CornersOf(outer));
    }
    EXPECT_EQ(combFirst, run(comb));
    EXPECT_EQ(squareFirst, run(square));
}

TEST(D3Triangulation, RunsOfRepeatedPointsCoverThePolygonWithoutThem)
{
    // Random star polygons whose points are written up to four times in a
    // row (and the closing point after the last), as exports give them:
    // every copy sorts to one place, in the event list in any order. The
    // triangles cover the polygon without the copies exactly: its count of
    // n - 2, GEOS's area, clockwise triangles of positive area.
    std::mt19937 random(83);
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const Loop star = Star(random, 5 + static_cast<int>(random() % 40), 0, 0, 20);
        Loop written;
        for (const Point& p : star)
            for (int copies = 1 + static_cast<int>(random() % 4); copies > 0; --copies)
                written.push_back(p);
        if (trial % 2)
            written.push_back(star.front());
        PlanarInput input, plain;
        input.AddLoop(0, written);
        plain.AddLoop(0, star);
        D3_Triangulation triangulation(kUp);
        input.Feed(triangulation, false);
        ASSERT_EQ(static_cast<int32_t>(star.size()) - 2, triangulation.Triangulate(false));
        const std::vector<Triangle2D> triangles = TrianglesOf(triangulation);
        Geom region = plain.ContourRegion(0);
        EXPECT_TRUE(NearlyEqual(AreaOf(triangles), Area(region.get()), 1e-12));
        for (const Triangle2D& t : triangles)
            EXPECT_LT((t.b[0] - t.a[0]) * (t.c[1] - t.a[1]) - (t.b[1] - t.a[1]) * (t.c[0] - t.a[0]), 0);
    }
}

TEST(D3Triangulation, ZeroNormalSweepsInTextureCoordinates)
{
    // Vertices at (u, v, 0): the same triangles as with the normal (0, 0, 1).
    PlanarInput a, b;
    a.AddLoop(0, LShape());
    b.AddLoop(0, LShape());
    D3_Triangulation inTexture(D3_Vector(0, 0, 0)), inPlane(kUp);
    a.Feed(inTexture, false);
    b.Feed(inPlane, false);
    EXPECT_TRUE(inTexture.uAxis.IsNear(D3_Vector(), 0) && inTexture.vAxis.IsNear(D3_Vector(), 0));
    ASSERT_EQ(4, inTexture.Triangulate(false));
    ASSERT_EQ(4, inPlane.Triangulate(false));
    for (int i = 0; i < 4; ++i) {
        const D3_Triangle& t = inTexture.output[i];
        const D3_Triangle& s = inPlane.output[i];
        EXPECT_EQ(a.pool.IndexOf(t.a), b.pool.IndexOf(s.a));
        EXPECT_EQ(a.pool.IndexOf(t.b), b.pool.IndexOf(s.b));
        EXPECT_EQ(a.pool.IndexOf(t.c), b.pool.IndexOf(s.c));
        EXPECT_EQ(1, t.normal.z);
    }
    // Positions play no part: a vertex far from (u, v) sweeps at (u, v).
    D3_VertexPool pool;
    D3_Vertex* odd = pool.Add(100, -7, 3, 0.25, 0.75, 0, 0, 0);
    D3_TriEvent* event = inTexture.AddPoint(odd, 0, false);
    EXPECT_EQ(0.25, event->sweepX);
    EXPECT_EQ(0.75, event->sweepY);
}

TEST(D3Triangulation, PlaneAxesAndFaceNormals)
{
    struct Case {
        D3_Vector normal;
        bool referenceIsX;  // |n.y| > 0.8 |n|
    } cases[] = {
        {{0, 0, 1}, false},       {{0, 0, -2}, false},       {{0, 1, 0}, true},
        {{0, -3, 0}, true},       {{0.6, 0.79, 0.1}, false}, {{0.55, 0.81, 0.2}, true},
        {{0.2, -0.9, 0.3}, true}, {{1, 0.2, 0.3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.normal.x) + " " + std::to_string(c.normal.y) + " " +
                     std::to_string(c.normal.z));
        D3_Triangulation triangulation(c.normal);
        const D3_Vector& u = triangulation.uAxis;
        const D3_Vector& v = triangulation.vAxis;
        const double length = std::sqrt(D3_Dot(c.normal, c.normal));
        const D3_Vector n = (1 / length) * c.normal;
        EXPECT_NEAR(1, D3_Dot(u, u), 1e-12);
        EXPECT_NEAR(1, D3_Dot(v, v), 1e-12);
        EXPECT_NEAR(0, D3_Dot(u, n), 1e-12);
        EXPECT_NEAR(0, D3_Dot(v, n), 1e-12);
        EXPECT_NEAR(0, D3_Dot(u, v), 1e-12);
        EXPECT_NEAR(1, D3_Dot(D3_CrossProduct(u, v), n), 1e-12);  // right-handed
        // u = r x n is perpendicular to the reference axis r.
        EXPECT_NEAR(0, c.referenceIsX ? u.x : u.y, 1e-15);

        // A quadrilateral in that plane: both triangles face along n.
        D3_VertexPool pool;
        const D3_Vector origin(1, 2, 3);
        const double corners[4][2] = {{0, 0}, {2, 0}, {2.5, 1.5}, {0, 1}};
        std::vector<D3_Vertex*> vertices;
        for (const auto& corner : corners) {
            const D3_Vector p = origin + corner[0] * u + corner[1] * v;
            vertices.push_back(pool.Add(p.x, p.y, p.z, 0, 0, 0, 0, 0));
        }
        for (int i = 0; i < 4; ++i)
            triangulation.AddEdge(vertices[i], vertices[(i + 1) % 4], 0, false);
        ASSERT_EQ(2, triangulation.Triangulate(false));
        double area = 0;
        for (const D3_Triangle& t : triangulation.output) {
            EXPECT_NEAR(1, D3_Dot(t.normal, n), 1e-12);
            area += t.GetArea();
        }
        EXPECT_NEAR(2.75, area, 1e-12);
    }
}

TEST(D3Triangulation, PointsAndEventsPerContour)
{
    D3_VertexPool pool;
    D3_Vertex* p = pool.Add(0, 0, 0, 0, 0, 0, 0, 0);
    D3_Vertex* q = pool.Add(1, 0, 0, 1, 0, 0, 0, 0);
    D3_Vertex* r = pool.Add(0, 1, 0, 0, 1, 0, 0, 0);
    D3_Vertex* s = pool.Add(-1, -1, 0, 0, 1, 0, 0, 0);
    D3_Triangulation triangulation(kUp);

    // A point added twice shares one event until it has both neighbours.
    D3_TriEvent* first = triangulation.AddPoint(p, 0, false);
    EXPECT_EQ(first, triangulation.AddPoint(p, 0, false));
    // The same vertex on another contour is another event.
    D3_TriEvent* other = triangulation.AddPoint(p, 1, false);
    EXPECT_NE(first, other);
    EXPECT_EQ(1, other->contour);
    EXPECT_EQ(2u, triangulation.SortedEvents().size());

    // A triangle (p, q, r) on contour 0 and one (p, r, s) on contour 1 share
    // p and r: one event per contour each.
    triangulation.AddEdge(p, q, 0, false);
    triangulation.AddEdge(q, r, 0, false);
    triangulation.AddEdge(r, p, 0, false);
    triangulation.AddEdge(p, r, 1, false);
    triangulation.AddEdge(r, s, 1, false);
    triangulation.AddEdge(s, p, 1, false);
    EXPECT_EQ(6u, triangulation.SortedEvents().size());
    EXPECT_EQ(0, first->kind);  // p starts contour 0 (lowest there)
    EXPECT_EQ(q, first->secondNeighbour->vertex);
    EXPECT_EQ(r, first->firstNeighbour->vertex);
    // Sweep order: s (y = -1), then p of contour 0 before p of contour 1.
    std::vector<std::pair<D3_Vertex*, int>> order;
    for (const D3_TriEvent* e : triangulation.SortedEvents())
        order.push_back({e->vertex, e->contour});
    const std::vector<std::pair<D3_Vertex*, int>> expected{{s, 1}, {p, 0}, {p, 1}, {q, 0}, {r, 0}, {r, 1}};
    EXPECT_EQ(expected, order);
    // A third use of p on contour 0 needs a new event: the first is complete.
    D3_TriEvent* third = triangulation.AddPoint(p, 0, false);
    EXPECT_NE(first, third);
    // A new point goes before the events equal to it (same place, same
    // contour), after those of lower contours at that place.
    D3_Vertex* twin = pool.Add(0, 0, 0, 0, 0, 0, 0, 0);
    D3_TriEvent* twinEvent = triangulation.AddPoint(twin, 0, false);
    std::vector<const D3_TriEvent*> atOrigin;
    for (const D3_TriEvent* e : triangulation.SortedEvents())
        if (e->sweepX == 0 && e->sweepY == 0)
            atOrigin.push_back(e);
    EXPECT_EQ((std::vector<const D3_TriEvent*>{twinEvent, third, first, other}), atOrigin);
}

TEST(D3Triangulation, BaseRuleIgnoresContoursInsideContourZero)
{
    // Contour 1 lies inside contour 0, contour 2 crosses nothing outside it:
    // their edges carry contour 0's chain on both sides and add no corner.
    PlanarInput input;
    input.AddLoop(0, Rectangle(0, 0, 10, 10));
    input.AddLoop(1, Rectangle(2, 2, 5, 5));
    input.AddLoop(2, Diamond(7, 6, 1.5));
    D3_Triangulation triangulation(kUp);
    input.Feed(triangulation, false);
    ASSERT_EQ(2, triangulation.Triangulate(false));
    EXPECT_EQ(0, triangulation.extraVertices.count);
    for (const D3_Triangle& t : triangulation.output)
        for (const D3_Vertex* corner : {t.a, t.b, t.c})
            EXPECT_LT(input.pool.IndexOf(corner), 4);
    EXPECT_DOUBLE_EQ(100, AreaOf(TrianglesOf(triangulation)));
}

TEST(D3Triangulation, EventKindsAndLeftNeighbour)
{
    // A diamond: bottom starts, sides pass, top ends; the left neighbour first.
    D3_VertexPool pool;
    D3_Vertex* bottom = pool.Add(0, -1, 0, 0, 0, 0, 0, 0);
    D3_Vertex* right = pool.Add(1, 0, 0, 0, 0, 0, 0, 0);
    D3_Vertex* top = pool.Add(0, 1, 0, 0, 0, 0, 0, 0);
    D3_Vertex* left = pool.Add(-1, 0.5, 0, 0, 0, 0, 0, 0);
    D3_Triangulation triangulation(kUp);
    // Edges in shuffled order and directions.
    triangulation.AddEdge(top, right, 0, false);
    triangulation.AddEdge(bottom, left, 0, false);
    triangulation.AddEdge(right, bottom, 0, false);
    triangulation.AddEdge(left, top, 0, false);
    std::map<D3_Vertex*, const D3_TriEvent*> byVertex;
    for (const D3_TriEvent* e : triangulation.SortedEvents())
        byVertex[e->vertex] = e;
    EXPECT_EQ(0, byVertex[bottom]->kind);
    EXPECT_EQ(left, byVertex[bottom]->firstNeighbour->vertex);
    EXPECT_EQ(1, byVertex[right]->kind);
    EXPECT_EQ(bottom, byVertex[right]->firstNeighbour->vertex);
    EXPECT_EQ(1, byVertex[left]->kind);
    EXPECT_EQ(top, byVertex[left]->secondNeighbour->vertex);
    EXPECT_EQ(2, byVertex[top]->kind);
    EXPECT_EQ(left, byVertex[top]->firstNeighbour->vertex);
    EXPECT_EQ(2, triangulation.Triangulate(false));
}

// The star of the perturbation tests, fed perturbed into a new
// triangulation as each pass of the artifact-free copy feeds its panels.
void FeedPerturbedStar(D3_VertexPool& pool, D3_Triangulation& triangulation)
{
    std::mt19937 random(77);
    const Loop star = Star(random, 40, 0, 0, 10);
    std::vector<D3_Vertex*> corners;
    for (const Point& p : star)
        corners.push_back(pool.Add(p[0], p[1], 0, p[0], p[1], 0, 0, 0));
    for (size_t i = 0; i < corners.size(); ++i)
        triangulation.AddEdge(corners[i], corners[(i + 1) % corners.size()], 0, true);
}

// The swept places of the events of `passes` successive triangulations of
// the star, made after the perturbations were restarted; with `drawRand`,
// the C library's generator is seeded and drawn from between them.
std::vector<std::vector<std::pair<double, double>>> PerturbedPasses(int passes, bool drawRand)
{
    D3_Triangulation::RestartPerturbations();
    std::vector<std::vector<std::pair<double, double>>> places;
    for (int pass = 0; pass < passes; ++pass) {
        if (drawRand) {
            std::srand(12345 + pass);
            for (int i = 0; i < 17; ++i)
                (void)std::rand();
        }
        D3_VertexPool pool;
        D3_Triangulation triangulation(kUp);
        FeedPerturbedStar(pool, triangulation);
        places.emplace_back();
        for (const D3_TriEvent* e : triangulation.SortedEvents()) {
            EXPECT_LE(std::fabs(e->sweepX - e->vertex->position.x), 0.001);
            EXPECT_LE(std::fabs(e->sweepY - e->vertex->position.y), 0.001);
            places.back().push_back({e->sweepX, e->sweepY});
        }
        EXPECT_EQ(38, triangulation.Triangulate(false)) << "pass " << pass;
    }
    return places;
}

TEST(D3Triangulation, PerturbationIsBoundedAndReproducible)
{
    // Each pass a new triangulation of the same points, as the retries of
    // the artifact-free copy make them: each moves the points its own way,
    // every event by at most 0.001 in x and in y.
    constexpr int kPasses = 10;  // as many as the export's copy tries
    const auto places = PerturbedPasses(kPasses, false);
    ASSERT_EQ(size_t(kPasses), places.size());
    for (int pass = 0; pass < kPasses; ++pass) {
        EXPECT_EQ(40u, places[pass].size());
        for (int other = 0; other < pass; ++other)
            EXPECT_NE(places[other], places[pass]) << "passes " << other << " and " << pass << " moved alike";
    }
    // Restarted, they move the same ways again, whatever the process draws
    // from the C library's generator meanwhile.
    EXPECT_EQ(places, PerturbedPasses(kPasses, true));
    EXPECT_EQ(places, PerturbedPasses(kPasses, false));

    // A reused event keeps the position of its first use.
    D3_VertexPool pool;
    D3_Vertex* p = pool.Add(5, 5, 0, 0, 0, 0, 0, 0);
    D3_Triangulation c(kUp);
    D3_TriEvent* e = c.AddPoint(p, 0, true);
    const double x = e->sweepX, y = e->sweepY;
    EXPECT_EQ(e, c.AddPoint(p, 0, true));
    EXPECT_EQ(x, e->sweepX);
    EXPECT_EQ(y, e->sweepY);
}

TEST(D3Triangulation, PerturbedRetryOfCollinearOverlapSucceeds)
{
    PlanarInput input;
    AddCollinearOverlap(input);
    D3_Triangulation triangulation(kUp);
    input.Feed(triangulation, true);
    ASSERT_GT(triangulation.Triangulate(false), 0);
    EXPECT_NEAR(2, AreaOf(TrianglesOf(triangulation)), 0.01);
}

// GetTriangle with a texture projection onto the plane through origin with
// axes U and V; expectations computed here in long double.
TEST(D3Triangulation, TextureProjectionOfATiltedPlane)
{
    struct Case {
        const char* name;
        D3_Vector axisU, axisV;
        bool exchanged;
    } cases[] = {
        {"same side", {1, 0, 0}, {0, 1, 0}, false},
        {"opposite side", {0, 1, 0}, {1, 0, 0}, true},
        {"scaled and tilted", {0.5, 0, 0.1}, {0, 2, 0.3}, false},
    };
    const D3_Vector normal(0.3, -0.2, 1);
    const D3_Vector origin(1, -2, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3_Triangulation triangulation(normal);
        D3_VertexPool pool;
        // An L in the tilted plane through (0, 0, 0).
        std::vector<D3_Vertex*> corners;
        for (const Point& p : LShape()) {
            const D3_Vector position = p[0] * triangulation.uAxis + p[1] * triangulation.vAxis;
            corners.push_back(pool.Add(position.x, position.y, position.z, 9, 9, 0, 0, 1));
        }
        for (size_t i = 0; i < corners.size(); ++i)
            triangulation.AddEdge(corners[i], corners[(i + 1) % corners.size()], 0, false);
        ASSERT_EQ(4, triangulation.Triangulate(false));
        triangulation.SetTextureProjection(origin, c.axisU, c.axisV);
        const D3_Vector m = D3_CrossProduct(triangulation.uAxis, triangulation.vAxis);
        const D3_Vector k = D3_CrossProduct(c.axisU, c.axisV);
        for (int i = 0; i < 4; ++i) {
            const D3_Triangle source = triangulation.output[i];
            const D3_Triangle* moved = triangulation.GetTriangle(i);
            ASSERT_NE(nullptr, moved);
            ASSERT_NE(&triangulation.output[i], moved);
            const D3_Vertex* sourceCorners[3] = {source.a, c.exchanged ? source.c : source.b,
                                                 c.exchanged ? source.b : source.c};
            const D3_Vertex* movedCorners[3] = {moved->a, moved->b, moved->c};
            for (int j = 0; j < 3; ++j) {
                const D3_Vector& p = sourceCorners[j]->position;
                const long double km =
                    (long double)k.x * m.x + (long double)k.y * m.y + (long double)k.z * m.z;
                const long double reach =
                    ((long double)k.x * (origin.x - p.x) + (long double)k.y * (origin.y - p.y) +
                     (long double)k.z * (origin.z - p.z)) /
                    km;
                const long double px = p.x + reach * m.x, py = p.y + reach * m.y, pz = p.z + reach * m.z;
                EXPECT_NEAR((double)px, movedCorners[j]->position.x, 1e-12);
                EXPECT_NEAR((double)py, movedCorners[j]->position.y, 1e-12);
                EXPECT_NEAR((double)pz, movedCorners[j]->position.z, 1e-12);
                const long double u =
                    (px - origin.x) * c.axisU.x + (py - origin.y) * c.axisU.y + (pz - origin.z) * c.axisU.z;
                const long double v =
                    (px - origin.x) * c.axisV.x + (py - origin.y) * c.axisV.y + (pz - origin.z) * c.axisV.z;
                EXPECT_NEAR((double)u, movedCorners[j]->u, 1e-12);
                EXPECT_NEAR((double)v, movedCorners[j]->v, 1e-12);
                EXPECT_EQ(sourceCorners[j]->normal.z, movedCorners[j]->normal.z);
            }
            // The recomputed face normal keeps facing the projection plane's
            // normal side: corners are exchanged exactly when m.k <= 0.
            EXPECT_GT(D3_Dot(moved->normal, k), 0);
        }
        // The output itself is untouched.
        EXPECT_EQ(9, triangulation.output[0].a->u);
    }
}

TEST(D3Triangulation, TextureProjectionInTextureSpace)
{
    PlanarInput input;
    input.AddLoop(0, LShape());
    D3_Triangulation triangulation(D3_Vector(0, 0, 0));
    input.Feed(triangulation, false);
    ASSERT_EQ(4, triangulation.Triangulate(false));
    const D3_Vector origin(10, 20, 30), axisU(0, 0, 2), axisV(1, 1, 0);
    triangulation.SetTextureProjection(origin, axisU, axisV);
    for (int i = 0; i < 4; ++i) {
        const D3_Triangle source = triangulation.output[i];
        const D3_Triangle* t = triangulation.GetTriangle(i);
        const D3_Vertex* pairs[3][2] = {{source.a, t->a}, {source.b, t->b}, {source.c, t->c}};
        for (const auto& pair : pairs) {
            EXPECT_EQ(pair[0]->u, pair[1]->u);
            EXPECT_EQ(pair[0]->v, pair[1]->v);
            const D3_Vector expected = origin + pair[0]->u * axisU + pair[0]->v * axisV;
            EXPECT_TRUE(expected.IsNear(pair[1]->position, 1e-12));
        }
    }
}

// Robustness: several small contours on an integer grid, so that they cross,
// touch, share points and run along each other; every run either fails or
// is right for its fill rule.
Loop GridContour(std::mt19937& random)
{
    std::uniform_int_distribution<int> coordinate(0, 8);
    for (;;) {
        Loop loop;
        switch (random() % 3) {
        case 0: {
            int x0 = coordinate(random), x1 = coordinate(random), y0 = coordinate(random),
                y1 = coordinate(random);
            if (x0 == x1 || y0 == y1)
                continue;
            loop = Rectangle(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
            break;
        }
        case 1: {
            const int n = 3 + static_cast<int>(random() % 3);
            for (int i = 0; i < n; ++i)
                loop.push_back({double(coordinate(random)), double(coordinate(random))});
            break;
        }
        default: {
            // A star snapped to the grid, in either direction.
            Loop star =
                Star(random, 4 + static_cast<int>(random() % 5), coordinate(random), coordinate(random), 4);
            for (Point& p : star)
                p = {std::round(p[0]), std::round(p[1])};
            if (random() % 2)
                std::reverse(star.begin(), star.end());
            loop = star;
            break;
        }
        }
        // Simple loops without repeated points only.
        bool repeated = false;
        for (size_t i = 0; i < loop.size(); ++i)
            for (size_t j = i + 1; j < loop.size(); ++j)
                repeated = repeated || loop[i] == loop[j];
        if (!repeated && IsValidLoop(loop))
            return loop;
    }
}

// The three fill rules of the robustness test: the base rule, the union, and
// the panel rule for one member and one kind of overlap.
struct RandomRule {
    int kind;  // 0 base, 1 union, 2 panel
    int32_t panel;
    bool before, after;
};

Geom RegionOf(const PlanarInput& input, const RandomRule& rule)
{
    if (rule.kind == 0)
        return input.ContourRegion(0);
    if (rule.kind == 1)
        return input.UnionOfContours();
    Geom region = input.ContourRegion(rule.panel);
    Geom before = Empty(), after = Empty();
    for (size_t j = 0; j < input.contours.size(); ++j) {
        Geom other = input.ContourRegion(j);
        if (static_cast<int32_t>(j) < rule.panel)
            before = Union(before.get(), other.get());
        else if (static_cast<int32_t>(j) > rule.panel)
            after = Union(after.get(), other.get());
    }
    region = rule.before ? Intersection(region.get(), before.get()) : Difference(region.get(), before.get());
    region = rule.after ? Intersection(region.get(), after.get()) : Difference(region.get(), after.get());
    return region;
}

D3_Triangulation* NewTriangulation(const RandomRule& rule)
{
    if (rule.kind == 0)
        return new D3_Triangulation(kUp);
    if (rule.kind == 1)
        return new UnionTriangulation(kUp);
    return new D3_PanelTriangulation(kUp);
}

int32_t RunRule(D3_Triangulation& triangulation, const RandomRule& rule)
{
    if (rule.kind == 2)
        return static_cast<D3_PanelTriangulation&>(triangulation)
            .TriangulatePanel(rule.panel, rule.before, rule.after, false);
    return triangulation.Triangulate(false);
}

TEST(D3Triangulation, RandomContoursFailOrCover)
{
    std::mt19937 random(24);
    int succeeded = 0;
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PlanarInput input;
        const int contours = 2 + static_cast<int>(random() % 3);
        for (int c = 0; c < contours; ++c)
            input.AddLoop(c, GridContour(random));
        RandomRule rule{round % 3, static_cast<int32_t>(random() % contours), random() % 2 == 1,
                        random() % 2 == 1};
        std::unique_ptr<D3_Triangulation> triangulation(NewTriangulation(rule));
        input.Feed(*triangulation, false);
        const int32_t result = RunRule(*triangulation, rule);
        if (result < 0) {
            EXPECT_EQ(-1, result);
            EXPECT_TRUE(triangulation->output.empty());
            // The caller's retry with perturbed points comes through, its
            // area within the perturbation's reach.
            std::unique_ptr<D3_Triangulation> retry(NewTriangulation(rule));
            PlanarInput again;
            again.contours = input.contours;
            again.Feed(*retry, true);
            ASSERT_GE(RunRule(*retry, rule), 0) << input.Describe();
            Geom region = RegionOf(input, rule);
            EXPECT_NEAR(Area(region.get()), AreaOf(TrianglesOf(*retry)), 0.05) << input.Describe();
            continue;
        }
        ++succeeded;
        Geom region = RegionOf(input, rule);
        const std::vector<Triangle2D> triangles = TrianglesOf(*triangulation);
        ASSERT_TRUE(Covers(triangles, region.get(), input.contours, round, 10000))
            << "rule " << rule.kind << " panel " << rule.panel << " before " << rule.before << " after "
            << rule.after << "\n"
            << input.Describe();
        EXPECT_NEAR(AreaOf(triangles), Area(region.get()), 1e-9 * (1 + Area(region.get())));
    }
    // Most inputs must come through; a failure is for the perturbed retry.
    EXPECT_GT(succeeded, 500);
}

// Serrated walls laid over each other, each with its teeth shifted and of its
// own height: the crossings of neighbouring teeth lie at many heights and
// are found tooth by tooth, left to right at the valleys, far out of sweep
// order. However they are found, they are swept in order: every run covers
// the odd-even region exactly.
TEST(D3Triangulation, CrossingsFoundOutOfSweepOrderAreSweptInOrder)
{
    const int teeth = 30;
    for (int walls : {2, 3, 6}) {
        SCOPED_TRACE(std::to_string(walls) + " walls");
        std::vector<Loop> rings;
        for (int w = 0; w < walls; ++w) {
            const double shift = 0.8 * w / walls, peak = 2 + 0.3 * w, margin = 1 + 0.1 * w;
            Loop ring{{-margin, -0.1 * w}, {teeth + margin, -0.1 * w}, {teeth + margin, 1}};
            for (int i = teeth - 1; i >= 0; --i) {
                ring.push_back({i + 0.5 + shift, peak});
                ring.push_back({i + shift, 1});
            }
            ring.push_back({-margin, 1});
            rings.push_back(ring);
        }
        const RingsRun run = TriangulateRings(rings);
        ASSERT_GT(run.result, 0);
        const double expected = OddEvenArea(rings);
        EXPECT_NEAR(expected, AreaOf(run.triangles), 1e-9 * expected);
        EXPECT_TRUE(CoversOddEven(run.triangles, rings, 41, 4000));
    }
}

// Equal edges of one contour bound nothing under any fill rule: the parity
// of their contour turns over twice across them. A window drawn twice in the
// panel, bays sharing a side, a flap drawn twice against the panel's edge, a
// contour drawn twice whole, and a panel along another's edge (edges of two
// contours, which must stay), under the three rules, every panel and every
// kind of overlap, run one after another on one object as the panel groups
// run them (the later runs reuse the first run's crossings).
TEST(D3Triangulation, EqualEdgesOfOneContourBoundNothingUnderEveryRule)
{
    const auto reversed = [](Loop loop) {
        std::reverse(loop.begin(), loop.end());
        return loop;
    };
    PlanarInput input;
    input.AddLoop(0, Rectangle(0, 0, 10, 10));
    input.AddLoop(0, Rectangle(2, 2, 5, 5));
    input.AddLoop(0, reversed(Rectangle(2, 2, 5, 5)));
    input.AddLoop(0, Rectangle(10, 2, 13, 8));
    input.AddLoop(0, Rectangle(10, 2, 13, 8));
    input.AddLoop(1, Rectangle(4, 4, 7, 7));
    input.AddLoop(1, reversed(Rectangle(7, 4, 12, 7)));
    input.AddLoop(1, Rectangle(0, 10, 10, 13));
    input.AddLoop(2, Rectangle(1, 6, 3, 12));
    input.AddLoop(2, reversed(Rectangle(1, 6, 3, 12)));
    std::vector<RandomRule> rules{{0, 0, false, false}, {1, 0, false, false}};
    for (int32_t panel = 0; panel < 3; ++panel)
        for (int overlap = 0; overlap < 4; ++overlap)
            rules.push_back({2, panel, overlap / 2 == 1, overlap % 2 == 1});
    std::unique_ptr<D3_Triangulation> panels;
    for (const RandomRule& rule : rules) {
        SCOPED_TRACE("rule " + std::to_string(rule.kind) + " panel " + std::to_string(rule.panel) + " before " +
                     std::to_string(rule.before) + " after " + std::to_string(rule.after));
        std::unique_ptr<D3_Triangulation> own;
        if (rule.kind < 2 || !panels) {
            own.reset(NewTriangulation(rule));
            input.Feed(*own, false);
        }
        if (rule.kind == 2 && !panels)
            panels = std::move(own);
        D3_Triangulation& triangulation = rule.kind == 2 ? *panels : *own;
        const int32_t result = RunRule(triangulation, rule);
        ASSERT_GE(result, 0);
        const std::vector<Triangle2D> triangles = TrianglesOf(triangulation);
        EXPECT_EQ(static_cast<size_t>(result), triangles.size());
        Geom region = RegionOf(input, rule);
        EXPECT_NEAR(AreaOf(triangles), Area(region.get()), 1e-9 * (1 + Area(region.get())));
        EXPECT_TRUE(Covers(triangles, region.get(), input.contours, 31, 3000));
    }
}

TEST(D3Triangulation, MalformedInputFailsWithoutHarm)
{
    D3_VertexPool pool;
    D3_Vertex* a = pool.Add(0, 0, 0, 0, 0, 0, 0, 0);
    D3_Vertex* b = pool.Add(1, 0, 0, 0, 0, 0, 0, 0);
    D3_Vertex* c = pool.Add(0, 1, 0, 0, 0, 0, 0, 0);
    D3_Vertex* bad = pool.Add(NAN, 0, 0, 0, 0, 0, 0, 0);
    {
        // An open chain bounds nothing.
        D3_Triangulation t(kUp);
        t.AddEdge(a, b, 0, false);
        t.AddEdge(b, c, 0, false);
        EXPECT_EQ(-1, t.Triangulate(false));
    }
    {
        // A position that is not a number.
        D3_Triangulation t(kUp);
        t.AddEdge(a, b, 0, false);
        t.AddEdge(b, bad, 0, false);
        t.AddEdge(bad, a, 0, false);
        EXPECT_EQ(-1, t.Triangulate(false));
    }
    {
        // Ignored: an edge from a vertex to itself, a negative contour.
        D3_Triangulation t(kUp);
        t.AddEdge(a, a, 0, false);
        t.AddEdge(a, b, -1, false);
        EXPECT_EQ(0, t.contourCount);
        EXPECT_TRUE(t.SortedEvents().empty());
        EXPECT_EQ(0, t.Triangulate(false));
        EXPECT_EQ(nullptr, t.AddPoint(a, -3, false));
    }
    {
        // A vertex used by three edges of one contour.
        D3_Vertex* d = pool.Add(1, 1, 0, 0, 0, 0, 0, 0);
        D3_Triangulation t(kUp);
        t.AddEdge(a, b, 0, false);
        t.AddEdge(b, c, 0, false);
        t.AddEdge(c, a, 0, false);
        t.AddEdge(a, d, 0, false);
        const int32_t result = t.Triangulate(false);
        EXPECT_TRUE(result == -1 || result >= 0);
    }
}

}  // namespace

namespace {

// The exact orientation against integer arithmetic: points on a grid of
// 2^-20 with coordinates below 2^30, so that the determinant of the grid
// integers fits 128 bits. Collinear and nearly collinear triples, equal
// points and axis-parallel ones are mixed in, where rounding would decide.
TEST(D3Triangulation, ExactOrientationAgreesWithIntegerDeterminant)
{
    std::mt19937_64 random(72);
    const double unit = std::ldexp(1.0, -20);
    const auto coordinate = [&]() {
        return static_cast<int64_t>(random() % (int64_t(1) << 50)) - (int64_t(1) << 49);
    };
    int collinear = 0;
    for (int round = 0; round < 20000; ++round) {
        int64_t p[3][2];
        for (auto& point : p)
            for (int64_t& v : point)
                v = coordinate();
        switch (round % 5) {
        case 1:  // on the line through the first two, give or take one grid step
            for (int k = 0; k < 2; ++k)
                p[2][k] = p[0][k] + 2 * (p[1][k] - p[0][k]);
            p[2][0] += static_cast<int64_t>(random() % 3) - 1;
            break;
        case 2:  // two equal points
            p[2][0] = p[0][0];
            p[2][1] = p[0][1];
            break;
        case 3:  // axis-parallel
            p[1][1] = p[0][1];
            p[2][0] = p[random() % 2][0];
            break;
        default:
            break;
        }
        const __int128 determinant = static_cast<__int128>(p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) -
                                     static_cast<__int128>(p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
        const int expected = (determinant > 0) - (determinant < 0);
        collinear += expected == 0;
        const int actual = D3_TriOrient(p[0][0] * unit, p[0][1] * unit, p[1][0] * unit, p[1][1] * unit,
                                        p[2][0] * unit, p[2][1] * unit);
        ASSERT_EQ(expected, actual) << "round " << round;
    }
    EXPECT_GT(collinear, 1000);
}

}  // namespace
