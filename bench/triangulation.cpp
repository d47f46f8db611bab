// Scaling of the planar triangulation: a tall strip whose two sides are
// y-monotone saw-teeth, with diamond holes stacked in one column down its
// middle, so that a sweep line meets a bounded number of edges whatever the
// size. For 10^4 and 10^5 vertices it prints the best time of several runs
// (adding the edges and sweeping), the triangle count against n + 2h - 2 and
// the area deviation against the exact area, GEOS's constrained Delaunay
// triangulation of the 10^4 polygon as a yardstick, and the 10^5 / 10^4 time
// ratio, which stays near 10 when the sweep is linear in practice (the target
// is at most 15). Then the cost of one small outline, as a carton panel
// gives it: microseconds per triangulation (a new object, its edges, one
// sweep) for a 15-vertex outline, a 68-vertex panel with rounded corners and
// notches (targets: at most 1.5 and 6 microseconds) and the same panel with
// a window. Then outlines whose cost the strip cannot show: a serrated wall
// with its teeth across the sweep line (every tooth's edges active at once)
// against the same wall turned 90 degrees, at 751, 1,499 and 2,999 points
// (targets: drawn within 3x of turned, 2,999 / 751 points within 6x); the
// 68-vertex panel with its closing point written twice against it as given
// (target: within 1.5x); and every outline of the test set under
// tests/carton3d/outlines, as drawn, against a simple ring of as many
// vertices (target: at most 3x), slowest first. GEOS's constrained Delaunay
// triangulation of each polygon runs beside it as the yardstick. Quote
// figures from a quiet release build, on one core. Given `--outline NAME`,
// it times only that outline of the test set, the best of many runs, so that
// a profiler sees nothing else.
#include "carton3d/D3_Triangulation.h"
#include "support/outline_set.h"

#include <geos_c.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using Point = std::array<double, 2>;
using Loop = std::vector<Point>;

// Processor time of this thread: the machine is often shared, and time spent
// waiting for a processor is not ours.
double Now()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + 1e-9 * now.tv_nsec;
}

// The strip of about `vertices` vertices: each side takes a quarter, the
// holes (four corners each) the other half.
struct Strip {
    Loop outline;
    std::vector<Loop> holes;

    explicit Strip(int vertices)
    {
        const int sidePoints = vertices / 4;
        const int holeCount = (vertices - 2 * sidePoints) / 4;
        for (int i = 0; i < sidePoints; ++i)  // right side, upwards
            outline.push_back({i % 2 ? 9.0 : 10.0, double(i)});
        for (int i = sidePoints - 1; i >= 0; --i)  // left side, downwards
            outline.push_back({i % 2 ? 1.0 : 0.0, double(i) + 0.5});
        const double pitch = (sidePoints - 2.0) / holeCount;
        for (int h = 0; h < holeCount; ++h) {
            const double cy = 1.25 + h * pitch, r = 0.3 * pitch;
            holes.push_back({{5, cy - r}, {5 + 2 * r, cy}, {5, cy + r}, {5 - 2 * r, cy}});
        }
    }

    int VertexCount() const
    {
        int count = static_cast<int>(outline.size());
        for (const Loop& hole : holes)
            count += static_cast<int>(hole.size());
        return count;
    }

    static long double LoopArea(const Loop& loop)
    {
        long double twice = 0;
        for (size_t i = 0; i < loop.size(); ++i) {
            const Point& a = loop[i];
            const Point& b = loop[(i + 1) % loop.size()];
            twice += static_cast<long double>(a[0]) * b[1] - static_cast<long double>(b[0]) * a[1];
        }
        return std::fabs(twice) / 2;
    }

    long double Area() const
    {
        long double area = LoopArea(outline);
        for (const Loop& hole : holes)
            area -= LoopArea(hole);
        return area;
    }
};

struct Result {
    double seconds = 1e30;
    int32_t triangles = 0;
    double areaDeviation = 0;
};

// One run on fresh vertices: every loop is contour 0.
void RunOnce(const Strip& strip, Result& result)
{
    D3_VertexPool pool;
    std::vector<std::vector<D3_Vertex*>> loops;
    auto add = [&](const Loop& loop) {
        std::vector<D3_Vertex*> corners;
        for (const Point& p : loop)
            corners.push_back(pool.Add(p[0], p[1], 0, p[0], p[1], 0, 0, 1));
        loops.push_back(corners);
    };
    add(strip.outline);
    for (const Loop& hole : strip.holes)
        add(hole);

    const double start = Now();
    D3_Triangulation triangulation(D3_Vector(0, 0, 1));
    for (const auto& corners : loops)
        for (size_t i = 0; i < corners.size(); ++i)
            triangulation.AddEdge(corners[i], corners[(i + 1) % corners.size()], 0, false);
    const int32_t count = triangulation.Triangulate(false);
    const double seconds = Now() - start;

    result.seconds = std::min(result.seconds, seconds);
    result.triangles = count;
    long double area = 0;
    for (const D3_Triangle& t : triangulation.output)
        area += t.GetArea();
    result.areaDeviation = static_cast<double>(std::fabs(area - strip.Area()) / strip.Area());
}

// A GEOS polygon of a shell and its holes; the caller destroys it.
GEOSGeometry* GeosPolygon(GEOSContextHandle_t geos, const Loop& shell, const std::vector<Loop>& holes)
{
    auto ring = [geos](const Loop& loop) {
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos, static_cast<unsigned>(loop.size() + 1), 2);
        for (size_t i = 0; i <= loop.size(); ++i)
            GEOSCoordSeq_setXY_r(geos, sequence, static_cast<unsigned>(i), loop[i % loop.size()][0],
                                 loop[i % loop.size()][1]);
        return GEOSGeom_createLinearRing_r(geos, sequence);
    };
    std::vector<GEOSGeometry*> holeRings;
    for (const Loop& hole : holes)
        holeRings.push_back(ring(hole));
    return GEOSGeom_createPolygon_r(geos, ring(shell), holeRings.data(),
                                    static_cast<unsigned>(holeRings.size()));
}

// GEOS's constrained Delaunay triangulation of the same polygon.
double GeosTime(const Strip& strip, int runs)
{
    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSGeometry* polygon = GeosPolygon(geos, strip.outline, strip.holes);
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        const double start = Now();
        GEOSGeometry* triangles = GEOSConstrainedDelaunayTriangulation_r(geos, polygon);
        best = std::min(best, Now() - start);
        if (!triangles)
            std::fprintf(stderr, "GEOS could not triangulate the strip\n");
        else
            GEOSGeom_destroy_r(geos, triangles);
    }
    GEOSGeom_destroy_r(geos, polygon);
    GEOS_finish_r(geos);
    return best;
}

// A panel outline with four rounded corners (arcs of `arcPoints` points,
// radius 6) and rectangular notches along its bottom and top edges.
Loop RoundedPanel(double width, double height, int arcPoints, int notchesBottom, int notchesTop)
{
    const double radius = 6;
    Loop loop;
    auto arc = [&](double cx, double cy, double start) {
        for (int i = 0; i < arcPoints; ++i) {
            const double a = start + (M_PI / 2) * i / (arcPoints - 1);
            loop.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
        }
    };
    auto notches = [&](int count, double y, double depth, bool rightwards) {
        // Notches 4 wide, spread evenly between the corner arcs.
        const double span = width - 2 * radius;
        for (int k = 0; k < count; ++k) {
            const int i = rightwards ? k : count - 1 - k;
            const double middle = radius + span * (i + 1) / (count + 1);
            const double a = rightwards ? middle - 2 : middle + 2, b = rightwards ? middle + 2 : middle - 2;
            loop.push_back({a, y});
            loop.push_back({a, y + depth});
            loop.push_back({b, y + depth});
            loop.push_back({b, y});
        }
    };
    arc(radius, radius, M_PI);                 // bottom left
    notches(notchesBottom, 0, 3, true);        // bottom, left to right
    arc(width - radius, radius, 1.5 * M_PI);   // bottom right
    arc(width - radius, height - radius, 0);   // top right
    notches(notchesTop, height, -3, false);    // top, right to left
    arc(radius, height - radius, 0.5 * M_PI);  // top left
    return loop;
}

// A tuck-flap outline of 15 corners.
Loop TuckFlap()
{
    return {{0, 0},   {80, 0},  {80, 10}, {78, 25}, {74, 32}, {66, 36}, {55, 38}, {40, 39},
            {25, 38}, {14, 36}, {6, 32},  {2, 25},  {0, 10},  {-3, 6},  {-3, 2}};
}

// Microseconds per triangulation of rings given as lists of points, all on
// contour 0, on fresh objects and the same vertices: the best of `batches`
// batches of `perBatch`. The triangle count and, when asked, the summed
// triangle area of the first run come back for the printout.
double RingsMicroseconds(const std::vector<Loop>& loops, int perBatch, int batches, int32_t& triangles,
                         long double* area = nullptr)
{
    D3_VertexPool pool;
    std::vector<std::vector<D3_Vertex*>> corners;
    for (const Loop& loop : loops) {
        std::vector<D3_Vertex*> ring;
        for (const Point& p : loop)
            ring.push_back(pool.Add(p[0], p[1], 0, p[0], p[1], 0, 0, 1));
        corners.push_back(ring);
    }
    double best = 1e30;
    for (int batch = 0; batch < batches; ++batch) {
        const double start = Now();
        for (int i = 0; i < perBatch; ++i) {
            D3_Triangulation triangulation(D3_Vector(0, 0, 1));
            for (const auto& ring : corners)
                for (size_t k = 0; k < ring.size(); ++k)
                    triangulation.AddEdge(ring[k], ring[(k + 1) % ring.size()], 0, false);
            triangles = triangulation.Triangulate(false);
            if (area && i == 0 && batch == 0) {
                *area = 0;
                for (const D3_Triangle& t : triangulation.output)
                    *area += t.GetArea();
            }
        }
        best = std::min(best, (Now() - start) / perBatch);
    }
    return best * 1e6;
}

// Best microseconds per triangulation over several batches; each
// triangulation builds a new object on the same vertices, as the carton's
// re-triangulation does for every panel group.
double SmallOutlineMicroseconds(const std::vector<Loop>& loops, int32_t& triangles, double& areaDeviation)
{
    long double exactArea = 0, area = 0;
    for (size_t l = 0; l < loops.size(); ++l)
        exactArea += (l == 0 ? 1 : -1) * Strip::LoopArea(loops[l]);
    const double micros = RingsMicroseconds(loops, 2000, 15, triangles, &area);
    areaDeviation = static_cast<double>(std::fabs(area - exactArea) / exactArea);
    return micros;
}

// GEOS's constrained Delaunay of the rings as one polygon (the first ring
// the shell, the others holes), microseconds per run; negative where GEOS
// refuses the polygon.
double GeosMicroseconds(const std::vector<Loop>& loops, int perBatch, int batches)
{
    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSGeometry* polygon = GeosPolygon(geos, loops[0], std::vector<Loop>(loops.begin() + 1, loops.end()));
    double best = 1e30;
    for (int batch = 0; batch < batches && best > 0; ++batch) {
        const double start = Now();
        for (int i = 0; i < perBatch; ++i) {
            GEOSGeometry* triangles = GEOSConstrainedDelaunayTriangulation_r(geos, polygon);
            if (!triangles) {
                best = -1;
                break;
            }
            GEOSGeom_destroy_r(geos, triangles);
        }
        if (best > 0)
            best = std::min(best, (Now() - start) / perBatch);
    }
    GEOSGeom_destroy_r(geos, polygon);
    GEOS_finish_r(geos);
    return best > 0 ? best * 1e6 : -1;
}

// Runs enough triangulations of an outline of about this many vertices to
// fill roughly 20 ms a batch.
int PerBatch(size_t vertices)
{
    return std::max(1, static_cast<int>(20000 / (1 + vertices)));
}

// A wall 1 high along x with `teeth` teeth 1 high on its top edge, one
// tooth per unit: 2 * teeth + 3 points, the teeth crossing the sweep line
// together. Turned: the same wall rotated 90 degrees, so that the sweep
// meets only a few of its edges at a time.
Loop SerratedWall(int teeth, bool turned)
{
    Loop loop{{0, 0}, {double(teeth), 0}, {double(teeth), 1}};
    for (int i = teeth; i > 0; --i) {
        loop.push_back({i - 0.5, 2});
        loop.push_back({i - 1.0, 1});  // the last valley is the wall's corner
    }
    if (turned)
        for (Point& p : loop)
            p = {-p[1], p[0]};
    return loop;
}

// A simple convex ring of this many vertices.
Loop SimpleRing(size_t vertices)
{
    Loop loop;
    for (size_t i = 0; i < vertices; ++i) {
        const double a = 2 * M_PI * double(i) / double(vertices);
        loop.push_back({10 * std::cos(a), 10 * std::sin(a)});
    }
    return loop;
}

size_t VertexCount(const std::vector<Loop>& loops)
{
    size_t count = 0;
    for (const Loop& loop : loops)
        count += loop.size();
    return count;
}

void PrintAgainstGeos(double micros, const std::vector<Loop>& loops)
{
    const double geos = GeosMicroseconds(loops, PerBatch(VertexCount(loops)), 5);
    if (geos > 0)
        std::printf(", GEOS %9.2f us (ours %.3fx)", geos, micros / geos);
    else
        std::printf(", GEOS refuses it");
}

}  // namespace

int main(int argc, char** argv)
{
    // One outline of the test set alone, over and over: for a profiler.
    if (argc == 3 && std::string(argv[1]) == "--outline") {
        const std::vector<Loop> loops = testsupport::outlines::Read(std::string(KV_OUTLINE_DIR) + "/" + argv[2]);
        if (loops.empty()) {
            std::fprintf(stderr, "no outline %s\n", argv[2]);
            return 1;
        }
        int32_t triangles = 0;
        double best = 1e30;
        for (int round = 0; round < 20; ++round)
            best = std::min(best, RingsMicroseconds(loops, PerBatch(VertexCount(loops)), 3, triangles));
        std::printf("%s: %.2f us, %d triangles\n", argv[2], best, triangles);
        return 0;
    }
    const int sizes[2] = {10000, 100000};
    const int runs[2] = {25, 9};
    Result results[2];
    double geosSeconds = 0;
    for (int s = 0; s < 2; ++s) {
        const Strip strip(sizes[s]);
        for (int run = 0; run < runs[s]; ++run)
            RunOnce(strip, results[s]);
        const int expected = strip.VertexCount() + 2 * static_cast<int>(strip.holes.size()) - 2;
        std::printf(
            "%6d vertices, %5zu holes: %9.3f ms, %6d triangles (n + 2h - 2 = %d), area deviation %.2e\n",
            strip.VertexCount(), strip.holes.size(), results[s].seconds * 1e3, results[s].triangles, expected,
            results[s].areaDeviation);
        if (s == 0) {
            geosSeconds = GeosTime(strip, 3);
            std::printf("GEOS constrained Delaunay of the %d-vertex strip: %.3f ms\n", strip.VertexCount(),
                        geosSeconds * 1e3);
        }
    }
    const double ratio = results[1].seconds / results[0].seconds;
    std::printf("time ratio 10^5 / 10^4: %.2f (at most 15: %s)\n", ratio, ratio <= 15 ? "yes" : "NO");

    struct Small {
        const char* name;
        std::vector<Loop> loops;
        double limit;  // microseconds, 0 for none
    };
    const Loop panel = RoundedPanel(120, 80, 6, 6, 5);
    const Loop window = RoundedPanel(40, 24, 4, 0, 0);
    Loop shiftedWindow;
    for (const Point& p : window)
        shiftedWindow.push_back({p[0] + 40, p[1] + 28});
    const Small smalls[] = {
        {"15-vertex outline", {TuckFlap()}, 1.5},
        {"68-vertex panel", {panel}, 6},
        {"68-vertex panel with a window", {panel, shiftedWindow}, 0},
    };
    bool fast = true;
    for (const Small& small : smalls) {
        int32_t triangles = 0;
        double deviation = 0;
        const double micros = SmallOutlineMicroseconds(small.loops, triangles, deviation);
        int vertices = 0;
        for (const Loop& loop : small.loops)
            vertices += static_cast<int>(loop.size());
        std::printf("%-30s %3d vertices: %6.2f us per triangulation, %3d triangles, area deviation %.1e",
                    small.name, vertices, micros, triangles, deviation);
        if (small.limit > 0) {
            std::printf(" (at most %.1f: %s)", small.limit, micros <= small.limit ? "yes" : "NO");
            fast = fast && micros <= small.limit;
        }
        std::printf("\n");
    }

    // The serrated wall, as drawn and turned.
    bool walls = true;
    double drawnMicros[3] = {0, 0, 0};
    const int teethCounts[3] = {374, 748, 1498};
    for (int s = 0; s < 3; ++s) {
        const std::vector<Loop> drawn{SerratedWall(teethCounts[s], false)};
        const std::vector<Loop> turned{SerratedWall(teethCounts[s], true)};
        const int perBatch = std::max(1, 20000 / teethCounts[s] / 4);
        int32_t drawnTriangles = 0, turnedTriangles = 0;
        // Alternately, so that a change in the machine's load hits both.
        double drawnBest = 1e30, turnedBest = 1e30;
        for (int round = 0; round < 3; ++round) {
            drawnBest = std::min(drawnBest, RingsMicroseconds(drawn, perBatch, 3, drawnTriangles));
            turnedBest = std::min(turnedBest, RingsMicroseconds(turned, perBatch, 3, turnedTriangles));
        }
        drawnMicros[s] = drawnBest;
        const double ratio = drawnBest / turnedBest;
        std::printf(
            "serrated wall %4zu points: drawn %9.2f us (%d triangles), turned %9.2f us (%d triangles), "
            "drawn / turned %.2f (at most 3: %s)",
            drawn[0].size(), drawnBest, drawnTriangles, turnedBest, turnedTriangles, ratio,
            ratio <= 3 ? "yes" : "NO");
        PrintAgainstGeos(drawnBest, drawn);
        std::printf("\n");
        walls = walls && ratio <= 3;
    }
    const double wallScaling = drawnMicros[2] / drawnMicros[0];
    std::printf("serrated wall drawn, 2999 / 751 points: %.2f (at most 6: %s)\n", wallScaling,
                wallScaling <= 6 ? "yes" : "NO");
    walls = walls && wallScaling <= 6;

    // The closing point written twice.
    Loop closedTwice = panel;
    closedTwice.push_back(panel.front());
    int32_t plainTriangles = 0, twiceTriangles = 0;
    double plainBest = 1e30, twiceBest = 1e30;
    for (int round = 0; round < 3; ++round) {
        plainBest = std::min(plainBest, RingsMicroseconds({panel}, 2000, 5, plainTriangles));
        twiceBest = std::min(twiceBest, RingsMicroseconds({closedTwice}, 2000, 5, twiceTriangles));
    }
    const double closingRatio = twiceBest / plainBest;
    std::printf("68-vertex panel closed twice: %.2f us (%d triangles) against %.2f us (%d triangles): %.2fx "
                "(at most 1.5: %s)",
                twiceBest, twiceTriangles, plainBest, plainTriangles, closingRatio,
                closingRatio <= 1.5 ? "yes" : "NO");
    PrintAgainstGeos(twiceBest, {closedTwice});
    std::printf("\n");

    // The test set, slowest against its simple ring first.
    struct SetResult {
        std::string name;
        size_t vertices;
        double micros, simpleMicros;
        int32_t triangles;
        std::vector<Loop> loops;
    };
    std::vector<SetResult> set;
    for (const std::string& name : testsupport::outlines::Names(KV_OUTLINE_DIR)) {
        const std::vector<Loop> loops = testsupport::outlines::Read(std::string(KV_OUTLINE_DIR) + "/" + name);
        if (loops.empty())
            continue;
        const size_t vertices = VertexCount(loops);
        const int perBatch = PerBatch(vertices);
        SetResult result{name, vertices, 1e30, 1e30, 0, loops};
        int32_t simpleTriangles = 0;
        const std::vector<Loop> simple{SimpleRing(vertices)};
        for (int round = 0; round < 3; ++round) {
            result.micros = std::min(result.micros, RingsMicroseconds(loops, perBatch, 3, result.triangles));
            result.simpleMicros =
                std::min(result.simpleMicros, RingsMicroseconds(simple, perBatch, 3, simpleTriangles));
        }
        set.push_back(result);
    }
    std::sort(set.begin(), set.end(), [](const SetResult& a, const SetResult& b) {
        return a.micros / a.simpleMicros > b.micros / b.simpleMicros;
    });
    bool setFast = true;
    for (size_t i = 0; i < set.size(); ++i) {
        const SetResult& r = set[i];
        const double ratio = r.micros / r.simpleMicros;
        std::printf("%-34s %5zu vertices: %9.2f us, %5d triangles, simple ring %9.2f us: %5.2fx%s",
                    r.name.c_str(), r.vertices, r.micros, r.triangles, r.simpleMicros, ratio,
                    ratio <= 3 ? "" : " (over 3)");
        if (i < 5)
            PrintAgainstGeos(r.micros, r.loops);
        std::printf("\n");
        setFast = setFast && ratio <= 3;
    }
    std::printf("test set: every outline within 3x of a simple ring: %s\n", setFast ? "yes" : "NO");
    return ratio <= 15 && fast && walls && closingRatio <= 1.5 && setFast ? 0 : 1;
}
