// Planar triangulation of outlines as real die lines and clipped shapes give
// them: every ring of an outline with holes on contour 0 under the base
// (odd-even) rule, with holes that touch each other or the outline at a
// point or along an edge, rings equal to each other, rings that cross
// themselves and closing points written twice. Each result either covers
// exactly the odd-even region (area against GEOS's noded faces, orientation,
// and a point sample against an odd-even point test) or is a failure; it is
// never a wrong set of triangles.
#include "carton3d/D3_Triangulation.h"

#include "triangulation_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tri_oracle;

Loop OutlineRectangle(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Loop Mirrored(const Loop& loop, double axis)
{
    Loop mirrored;
    for (const Point& p : loop)
        mirrored.push_back({2 * axis - p[0], p[1]});
    return mirrored;
}

std::vector<Loop> Mirrored(const std::vector<Loop>& rings, double axis)
{
    std::vector<Loop> mirrored;
    for (const Loop& ring : rings)
        mirrored.push_back(Mirrored(ring, axis));
    return mirrored;
}

using RunResult = RingsRun;

RunResult Triangulate(const std::vector<Loop>& rings, bool perturb = false)
{
    return TriangulateRings(rings, perturb);
}

// Triangles whose corners GEOS's robust orientation test puts on one line:
// they cover nothing and would carry a zero normal into the model.
int ZeroAreaTriangles(const std::vector<Triangle2D>& triangles)
{
    int count = 0;
    for (const Triangle2D& t : triangles)
        count += GEOSOrientationIndex_r(Geos(), t.a[0], t.a[1], t.b[0], t.b[1], t.c[0], t.c[1]) == 0;
    return count;
}

// Thin triangles from one point fanning upwards, as holes in a square.
std::vector<Loop> Fan()
{
    const Point apex{10, 2};
    std::vector<Loop> rings{OutlineRectangle(0, 0, 20, 20)};
    for (double top : {3.0, 7.0, 11.0, 15.5})
        rings.push_back({apex, {top + 1, 18}, {top, 18}});
    return rings;
}

struct ClassCase {
    std::string name;
    std::vector<Loop> rings;
    double area;    // of the odd-even region, worked out by hand
    int triangles;  // -1: not fixed (where rings meet, the count depends on how they are taken apart)
};

std::vector<ClassCase> ClassCases()
{
    std::vector<ClassCase> cases{
        // 1. Holes touching each other or the outline at one point.
        {"two square holes sharing a corner",
         {OutlineRectangle(0, 0, 10, 10), OutlineRectangle(2, 2, 5, 5), OutlineRectangle(5, 5, 8, 8)},
         82,
         -1},
        {"thin holes fanning from one point", Fan(), 400 - 4 * 8, -1},
        {"thin holes fanning from one point, mirrored", Mirrored(Fan(), 10), 400 - 4 * 8, -1},
        {"a hole whose corner lies on the outline's edge",
         {OutlineRectangle(0, 0, 10, 10), {{5, 0}, {7, 2}, {5, 4}, {3, 2}}},
         92,
         -1},
        // 2. Rings touching along an edge, or passing one place twice.
        {"a hole along the outline's bottom edge",
         {OutlineRectangle(0, 0, 10, 10), OutlineRectangle(3, 0, 6, 4)},
         88,
         6},
        {"two holes sharing a side",
         {OutlineRectangle(0, 0, 10, 10), OutlineRectangle(2, 2, 5, 6), OutlineRectangle(5, 3, 8, 5)},
         82,
         -1},
        {"a ring passing one place twice", {{{0, 0}, {2, 2}, {4, 0}, {4, 4}, {2, 2}, {0, 4}}}, 8, -1},
        // 3. Coincident rings.
        {"a hole equal to the outline",
         {OutlineRectangle(0, 0, 10, 10), OutlineRectangle(0, 0, 10, 10)},
         0,
         0},
        {"a hole equal to the outline, the other way round",
         {OutlineRectangle(0, 0, 10, 10), {{0, 0}, {0, 10}, {10, 10}, {10, 0}}},
         0,
         0},
        {"two equal holes",
         {OutlineRectangle(0, 0, 10, 10), OutlineRectangle(2, 2, 4, 4), OutlineRectangle(2, 2, 4, 4)},
         100,
         2},
        // 4. Self-crossing rings.
        {"a bow-tie", {{{0, 0}, {4, 4}, {4, 0}, {0, 4}}}, 8, -1},
        {"a pentagram", {{{0, 0}, {5, 15}, {10, 0}, {-3, 9}, {13, 9}}}, -1, -1},
        // 5. The closing point repeated.
        {"a square with its first point repeated at the end",
         {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}},
         16,
         2},
        {"a square with a hole, both closed twice",
         {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, {{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}}},
         15,
         8},
    };
    return cases;
}

TEST(D3TriangulationOutlines, FiveClassesCoverTheOddEvenRegion)
{
    for (const ClassCase& c : ClassCases()) {
        SCOPED_TRACE(c.name);
        const RunResult run = Triangulate(c.rings);
        ASSERT_GE(run.result, 0);
        EXPECT_EQ(run.result, static_cast<int32_t>(run.triangles.size()));
        if (c.triangles >= 0) {
            EXPECT_EQ(c.triangles, run.result);
        }
        if (c.area >= 0) {
            EXPECT_NEAR(c.area, OddEvenArea(c.rings), 1e-9);
        }
        EXPECT_TRUE(CoversOddEven(run.triangles, c.rings, 57));
        EXPECT_EQ(0, ZeroAreaTriangles(run.triangles));
    }
}

// The self-crossing of a bow-tie becomes one new vertex, shared by both
// halves; the repeated closing point adds none.
TEST(D3TriangulationOutlines, CrossingsOfOneRingMakeOneVertexEach)
{
    EXPECT_EQ(1, Triangulate({{{0, 0}, {4, 4}, {4, 0}, {0, 4}}}).extraVertices);
    EXPECT_EQ(5, Triangulate({{{0, 0}, {5, 15}, {10, 0}, {-3, 9}, {13, 9}}}).extraVertices);
    EXPECT_EQ(0, Triangulate({{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}}).extraVertices);
}

// Rings that meet themselves the ways the sweep itself now takes (crossing
// inside two edges, passing one place exactly twice, going out along an
// edge and back) next to ways it still leaves to the rebuild (a place passed
// three times, a crossing within a hair of an end, a ring folded on a line),
// each as drawn, mirrored and reversed: every run covers the odd-even region
// with triangles of positive area.
TEST(D3TriangulationOutlines, RingsMeetingThemselvesCoverTheOddEvenRegion)
{
    std::vector<Point> heptagram;
    for (int k = 0; k < 7; ++k) {
        const double a = 2 * M_PI * (3 * k % 7) / 7;
        heptagram.push_back({10 * std::cos(a), 10 * std::sin(a)});
    }
    const struct {
        const char* name;
        Loop ring;
    } cases[] = {
        {"a seven-pointed star in one stroke", heptagram},
        {"passes crossing at the place passed twice",
         {{2, 0}, {2, 2}, {4, 2}, {4, 6}, {0, 6}, {0, 2}, {2, 2}, {2, 4}, {6, 4}, {6, -1}, {2, -1}}},
        {"two places passed twice", {{0, 0}, {2, 2}, {4, 0}, {6, 2}, {8, 0}, {8, 4}, {6, 2}, {4, 4}, {2, 2}, {0, 4}}},
        {"a place passed three times", {{0, 0}, {2, 2}, {4, 0}, {4, 1}, {2, 2}, {4, 3}, {4, 4}, {2, 2}, {0, 4}}},
        {"out along an edge and back", {{0, 0}, {4, 0}, {6, 0}, {4, 0}, {4, 4}, {0, 4}}},
        {"out into the region and back", {{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 1}, {2, 4}, {0, 4}}},
        {"a bow-tie crossing a hair from a corner", {{0, 0}, {4, 4}, {4, 0}, {0, 4e-10}}},
        {"a bow-tie with a wing a hair thin", {{0, 0}, {4, 1e-10}, {4, 0}, {0, 1e-10}}},
        // Far above rounding, yet folded on one line like the outline set's
        // near-resolution ring, which has nothing inside.
        {"a ring folded on a line, its corners a hair apart",
         {{0, 0}, {1, 1}, {0.5, 0.5 + 1e-9}, {1.5, 1.5}, {0.25, 0.25 - 1e-9}, {0.75, 0.75}}},
    };
    for (const auto& c : cases) {
        for (int variant = 0; variant < 3; ++variant) {
            Loop ring = variant == 1 ? Mirrored(c.ring, 0) : c.ring;
            if (variant == 2)
                std::reverse(ring.begin(), ring.end());
            SCOPED_TRACE(std::string(c.name) + (variant == 0 ? "" : variant == 1 ? ", mirrored" : ", reversed"));
            const RunResult run = Triangulate({ring});
            ASSERT_GE(run.result, 0);
            EXPECT_EQ(run.result, static_cast<int32_t>(run.triangles.size()));
            EXPECT_TRUE(CoversOddEven(run.triangles, {ring}, 71));
            EXPECT_EQ(0, ZeroAreaTriangles(run.triangles));
        }
    }
}

// A later run on the same object, which sweeps the first run's events with
// no new crossing tests, gives the same cover with no triangle of no area:
// rings along each other, crossings of one ring, a place passed twice and
// rings leaving one place.
TEST(D3TriangulationOutlines, ALaterRunGivesTheSameCover)
{
    const struct {
        const char* name;
        std::vector<Loop> rings;
    } cases[] = {
        {"a window along the outline's edge", {OutlineRectangle(0, 0, 10, 10), OutlineRectangle(3, 0, 6, 4)}},
        {"a pentagram", {{{0, 0}, {5, 15}, {10, 0}, {-3, 9}, {13, 9}}}},
        {"a ring passing one place twice", {{{0, 0}, {2, 2}, {4, 0}, {4, 4}, {2, 2}, {0, 4}}}},
        {"windows leaving one place",
         {OutlineRectangle(0, 0, 20, 20), {{10, 2}, {4, 18}, {3, 18}}, {{10, 2}, {8, 18}, {7, 18}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlanarInput input;
        for (const Loop& ring : c.rings)
            input.AddLoop(0, ring);
        D3_Triangulation triangulation(D3_Vector(0, 0, 1));
        input.Feed(triangulation, false);
        const int32_t first = triangulation.Triangulate(false);
        ASSERT_GT(first, 0);
        EXPECT_EQ(2 * first, triangulation.Triangulate(true));
        const std::vector<Triangle2D> again = TrianglesOf(triangulation, static_cast<size_t>(first));
        EXPECT_EQ(0, ZeroAreaTriangles(again));
        EXPECT_TRUE(CoversOddEven(again, c.rings, 5));
    }
}

// The perturbed retry of the carton keeps working on these outlines: its
// triangles stay within the perturbation of the region (corners keep their
// true places, so a sliver may turn over by as much as the perturbation:
// each corner the sweep saw moved by at most 0.001 in x and in y, which
// changes a triangle's area by at most half that move, 0.001 * sqrt 2,
// times its perimeter, and twice its square), and none of them has no area. Every retry moves
// the points its own way; each of these is the first of a copy's retries.
TEST(D3TriangulationOutlines, PerturbedInputStillTriangulates)
{
    auto perimeter = [](const Triangle2D& t) {
        auto side = [](const Point& p, const Point& q) { return std::hypot(q[0] - p[0], q[1] - p[1]); };
        return side(t.a, t.b) + side(t.b, t.c) + side(t.c, t.a);
    };
    for (const ClassCase& c : ClassCases()) {
        SCOPED_TRACE(c.name);
        D3_Triangulation::RestartPerturbations();
        const RunResult run = Triangulate(c.rings, true);
        ASSERT_GE(run.result, 0);
        long double area = 0;
        for (const Triangle2D& t : run.triangles) {
            EXPECT_LE(SignedArea(t), 0.00071 * perimeter(t) + 4e-6);
            area -= SignedArea(t);
        }
        EXPECT_NEAR(OddEvenArea(c.rings), static_cast<double>(area), 0.2);
        EXPECT_EQ(0, ZeroAreaTriangles(run.triangles));
    }
}

// Seeded polygons with holes on a small grid, so that rings touch at
// points and along edges, lie on the outline, repeat each other, cross
// themselves and repeat points.
class OutlineMaker {
public:
    explicit OutlineMaker(uint32_t seed) : random(seed) {}

    std::vector<Loop> Make(std::string& kinds)
    {
        std::vector<Loop> rings{Outline()};
        const int extra = 1 + Pick(4);
        for (int i = 0; i < extra; ++i) {
            switch (Pick(6)) {
            case 0:
                kinds += "rectangle ";
                rings.push_back(GridRectangle());
                break;
            case 1:
                kinds += "copy ";
                rings.push_back(Copy(rings[Pick(static_cast<int>(rings.size()))]));
                break;
            case 2:
                kinds += "self-crossing ";
                rings.push_back(Scribble());
                break;
            case 3:
                kinds += "fan ";
                rings.push_back(FanFrom(rings[Pick(static_cast<int>(rings.size()))]));
                break;
            case 4:
                kinds += "on-edge ";
                rings.push_back(OnEdge(rings[0]));
                break;
            default:
                kinds += "shared-side ";
                rings.push_back(SharedSide(rings[Pick(static_cast<int>(rings.size()))]));
                break;
            }
        }
        // Points written twice: a closing point, or any point.
        for (Loop& ring : rings) {
            const int repeat = Pick(6);
            if (repeat == 0) {
                ring.push_back(ring.front());
                kinds += "closed-twice ";
            } else if (repeat == 1) {
                const size_t at = Pick(static_cast<int>(ring.size()));
                ring.insert(ring.begin() + at, ring[at]);
                kinds += "repeated ";
            }
        }
        if (Pick(2))
            rings = Mirrored(rings, 4);
        return rings;
    }

private:
    std::mt19937 random;

    int Pick(int n) { return static_cast<int>(random() % n); }
    double Coordinate() { return Pick(9); }

    Loop Outline()
    {
        if (Pick(3))
            return OutlineRectangle(0, 0, 8, 8);
        // A grid polygon star-shaped from the middle, either way round.
        const int corners = 5 + Pick(5);
        std::vector<std::pair<double, Point>> byAngle;
        for (int i = 0; i < corners; ++i) {
            const Point p{Coordinate(), Coordinate()};
            if (p[0] == 4 && p[1] == 4)
                continue;
            byAngle.push_back({std::atan2(p[1] - 4, p[0] - 4), p});
        }
        std::sort(byAngle.begin(), byAngle.end());
        Loop loop;
        for (const auto& entry : byAngle)
            if (loop.empty() || entry.second != loop.back())
                loop.push_back(entry.second);
        if (loop.size() < 3)
            return OutlineRectangle(0, 0, 8, 8);
        if (Pick(2))
            std::reverse(loop.begin(), loop.end());
        return loop;
    }

    Loop GridRectangle()
    {
        double x0 = Coordinate(), x1 = Coordinate(), y0 = Coordinate(), y1 = Coordinate();
        if (x0 == x1)
            x1 = x0 == 8 ? 7 : x0 + 1;
        if (y0 == y1)
            y1 = y0 == 8 ? 7 : y0 + 1;
        Loop loop = OutlineRectangle(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
        if (Pick(2))
            std::reverse(loop.begin(), loop.end());
        return loop;
    }

    Loop Copy(const Loop& ring)
    {
        Loop loop = ring;
        std::rotate(loop.begin(), loop.begin() + Pick(static_cast<int>(loop.size())), loop.end());
        if (Pick(2))
            std::reverse(loop.begin(), loop.end());
        return loop;
    }

    Loop Scribble()
    {
        Loop loop;
        const int corners = 3 + Pick(5);
        for (int i = 0; i < corners; ++i)
            loop.push_back({Coordinate(), Coordinate()});
        return loop;
    }

    Loop FanFrom(const Loop& ring)
    {
        const Point apex = ring[Pick(static_cast<int>(ring.size()))];
        Point a{Coordinate(), Coordinate()};
        Point b{a[0] + (Pick(2) ? 1 : -1), a[1] + Pick(2)};
        return {apex, a, b};
    }

    // A rectangle with one side on a piece of the given ring's first edge
    // (the outline's), reaching in or out.
    Loop OnEdge(const Loop& ring)
    {
        const size_t i = Pick(static_cast<int>(ring.size()));
        const Point a = ring[i], b = ring[(i + 1) % ring.size()];
        const double t0 = Pick(3) / 4.0, t1 = t0 + (1 + Pick(2)) / 4.0;
        const Point p{a[0] + t0 * (b[0] - a[0]), a[1] + t0 * (b[1] - a[1])};
        const Point q{a[0] + t1 * (b[0] - a[0]), a[1] + t1 * (b[1] - a[1])};
        const double side = Pick(2) ? 0.5 : -0.5;
        const Point n{-(b[1] - a[1]) * side, (b[0] - a[0]) * side};
        return {p, q, {q[0] + n[0], q[1] + n[1]}, {p[0] + n[0], p[1] + n[1]}};
    }

    // A rectangle beside one side of an axis-parallel rectangle, or sharing
    // part of it.
    Loop SharedSide(const Loop& ring)
    {
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const Point& p : ring) {
            x0 = std::min(x0, p[0]);
            y0 = std::min(y0, p[1]);
            x1 = std::max(x1, p[0]);
            y1 = std::max(y1, p[1]);
        }
        const double width = 1 + Pick(3);
        const double low = y0 + Pick(3), high = std::max(low + 1, y1 - Pick(3));
        return Pick(2) ? OutlineRectangle(x1, low, x1 + width, high)
                       : OutlineRectangle(x1 - width, low, x1, high);
    }
};

TEST(D3TriangulationOutlines, SeededOutlinesCoverTheOddEvenRegionOrFail)
{
    std::map<std::string, int> failuresByKind;
    int failures = 0;
    const int cases = 3000;
    const uint32_t firstSeed =
        std::getenv("KV_OUTLINE_SEED") ? std::atoi(std::getenv("KV_OUTLINE_SEED")) : 57000;
    for (int round = 0; round < cases; ++round) {
        OutlineMaker maker(firstSeed + round);
        std::string kinds;
        const std::vector<Loop> rings = maker.Make(kinds);
        SCOPED_TRACE("round " + std::to_string(round) + ": " + kinds);
        const RunResult run = Triangulate(rings);
        if (run.result < 0) {
            ++failures;
            ++failuresByKind[kinds];
            EXPECT_TRUE(run.triangles.empty());
            continue;
        }
        PlanarInput described;
        for (const Loop& ring : rings)
            described.AddLoop(0, ring);
        ASSERT_TRUE(CoversOddEven(run.triangles, rings, round)) << described.Describe();
        ASSERT_EQ(0, ZeroAreaTriangles(run.triangles)) << described.Describe();
    }
    for (const auto& entry : failuresByKind)
        ADD_FAILURE() << entry.second << " failed: " << entry.first;
    EXPECT_EQ(0, failures) << "of " << cases;
}

}  // namespace
