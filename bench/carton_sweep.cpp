// The carton model's plane sweep near its limits, each against a yardstick
// measured in the same run.
//
// Walls of teeth across the sweep line (every tooth's edges active at once):
// teeth with level tips, uneven tips, tilted a little against the sweep
// line, teeth on both sides, and a zigzag band, each against the same wall
// turned a quarter (the sweep then meets only a few edges at a time), at 751
// and 2,999 points. Targets: drawn within 2x of turned, and 2,999 / 751
// points within 5.5x (n log n gives 4.8).
//
// Real-looking outlines (tests/carton3d/outlines/real: thousands of points,
// holes touching, shared vertices, collinear runs) against mapbox's public
// ear clipper (bench/third_party/mapbox, header only) on the same rings, the
// first ring the shell and the rest its holes. Targets: the median outline
// within 1.5x of the ear clipper, the worst within 8x. Then the growth of
// both over two sizes of one coast (a Koch snowflake of 768 and 3,072
// points with a lake of 192 and 768), and for information the edge cases of
// the outline test set one folder up (a few points each, where a fixed cost
// per call counts; no target).
//
// Processor time of this thread, the best of several batches, the two sides
// of every comparison measured in alternate rounds so that a change in the
// machine's load hits both. Quote figures from a quiet release build on one
// pinned core (taskset -c N).
#include "bench/third_party/mapbox/earcut.hpp"
#include "carton3d/D3_Triangulation.h"
#include "support/outline_set.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Point = std::array<double, 2>;
using Loop = std::vector<Point>;

double Now()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + 1e-9 * now.tv_nsec;
}

size_t VertexCount(const std::vector<Loop>& loops)
{
    size_t count = 0;
    for (const Loop& loop : loops)
        count += loop.size();
    return count;
}

// Triangulations of about this many vertices that fill roughly 20 ms.
int PerBatch(size_t vertices)
{
    return std::max(1, static_cast<int>(20000 / (1 + vertices)));
}

// Our sweep: a new object, its edges (every ring on contour 0), one sweep;
// microseconds per triangulation, the best of `batches`.
class Ours {
public:
    explicit Ours(const std::vector<Loop>& loops)
    {
        for (const Loop& loop : loops) {
            std::vector<D3_Vertex*> ring;
            for (const Point& p : loop)
                ring.push_back(pool.Add(p[0], p[1], 0, p[0], p[1], 0, 0, 1));
            corners.push_back(ring);
        }
        perBatch = PerBatch(VertexCount(loops));
    }
    double Micros(int batches)
    {
        double best = 1e30;
        for (int batch = 0; batch < batches; ++batch) {
            const double start = Now();
            for (int i = 0; i < perBatch; ++i) {
                D3_Triangulation triangulation(D3_Vector(0, 0, 1));
                for (const auto& ring : corners)
                    for (size_t k = 0; k < ring.size(); ++k)
                        triangulation.AddEdge(ring[k], ring[(k + 1) % ring.size()], 0, false);
                triangles = triangulation.Triangulate(false);
            }
            best = std::min(best, (Now() - start) / perBatch);
        }
        return best * 1e6;
    }
    int32_t triangles = 0;

private:
    D3_VertexPool pool;
    std::vector<std::vector<D3_Vertex*>> corners;
    int perBatch = 1;
};

// The ear clipper on the same rings.
class EarClipper {
public:
    explicit EarClipper(const std::vector<Loop>& loops) : rings(loops), perBatch(PerBatch(VertexCount(loops))) {}
    double Micros(int batches)
    {
        double best = 1e30;
        for (int batch = 0; batch < batches; ++batch) {
            const double start = Now();
            for (int i = 0; i < perBatch; ++i)
                triangles = static_cast<int32_t>(mapbox::earcut<uint32_t>(rings).size() / 3);
            best = std::min(best, (Now() - start) / perBatch);
        }
        return best * 1e6;
    }
    int32_t triangles = 0;

private:
    std::vector<Loop> rings;
    int perBatch;
};

struct Pair {
    double first = 1e30, second = 1e30;
};

// Alternate rounds of two timings.
template <typename A, typename B>
Pair Alternately(A& a, B& b, int rounds)
{
    Pair best;
    for (int round = 0; round < rounds; ++round) {
        best.first = std::min(best.first, a.Micros(3));
        best.second = std::min(best.second, b.Micros(3));
    }
    return best;
}

// Walls along x with `teeth` teeth on top, 2 * teeth + 3 points: level tips
// (shape 0), uneven tips (1), the wall tilted a little against the sweep
// line (2). Shape 3 puts half as many teeth on each side, shape 4 is a
// zigzag band of even width, 2 * teeth + 2 points.
Loop Wall(int teeth, int shape)
{
    Loop loop;
    if (shape == 3) {  // teeth on both sides
        const int half = teeth / 2;
        for (int i = 0; i < half; ++i) {
            loop.push_back({double(i), 0});
            loop.push_back({i + 0.5, -1});
        }
        loop.push_back({double(half), 0});
        for (int i = half; i > 0; --i) {
            loop.push_back({i - 0.5, 2});
            loop.push_back({i - 1.0, 1});
        }
        return loop;
    }
    if (shape == 4) {  // a zigzag band of even width
        for (int i = 0; i <= teeth; ++i)
            loop.push_back({double(i), (i % 2) ? 1.0 : 0.0});
        for (int i = teeth; i >= 0; --i)
            loop.push_back({double(i), (i % 2) ? 2.0 : 1.0});
        return loop;
    }
    loop = {{0, 0}, {double(teeth), 0}, {double(teeth), 1}};
    uint32_t seed = 1;
    for (int i = teeth; i > 0; --i) {
        double tip = 2;
        if (shape == 1) {
            seed = seed * 1103515245u + 12345u;
            tip += ((seed >> 16) % 1000) / 100.0;
        }
        loop.push_back({i - 0.5, tip});
        loop.push_back({i - 1.0, 1});
    }
    if (shape == 2)
        for (Point& p : loop)
            p[1] -= p[0] * 1e-4;
    return loop;
}

Loop Turned(Loop loop)
{
    for (Point& p : loop)
        p = {-p[1], p[0]};
    return loop;
}

// A Koch snowflake of 3 * 4^level points, `scale` across, counter-clockwise
// (clockwise for a lake).
Loop Koch(int level, double scale, bool reversed)
{
    Loop points{{0, 0}, {1, 0}, {0.5, std::sqrt(3.0) / 2}};
    for (int l = 0; l < level; ++l) {
        Loop next;
        for (size_t k = 0; k < points.size(); ++k) {
            const Point a = points[k], b = points[(k + 1) % points.size()];
            const double dx = (b[0] - a[0]) / 3, dy = (b[1] - a[1]) / 3;
            const Point p1{a[0] + dx, a[1] + dy}, p2{a[0] + 2 * dx, a[1] + 2 * dy};
            const Point peak{p1[0] + dx / 2 + dy * std::sqrt(3.0) / 2, p1[1] + dy / 2 - dx * std::sqrt(3.0) / 2};
            next.insert(next.end(), {a, p1, peak, p2});
        }
        points = next;
    }
    for (Point& p : points)
        p = {scale * (p[0] - 0.5), scale * (p[1] - 0.29)};
    if (reversed)
        std::reverse(points.begin(), points.end());
    return points;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Every outline of a folder against the ear clipper; the ratios come back.
std::vector<double> OutlinesAgainstEarClipper(const std::string& folder, bool print)
{
    std::vector<double> ratios;
    for (const std::string& name : testsupport::outlines::Names(folder)) {
        const std::vector<Loop> loops = testsupport::outlines::Read(folder + "/" + name);
        if (loops.empty())
            continue;
        Ours ours(loops);
        EarClipper ear(loops);
        const Pair best = Alternately(ours, ear, 3);
        ratios.push_back(best.first / best.second);
        if (print)
            std::printf("  %-30s %5zu points, %3zu rings: ours %9.2f us (%5d triangles), ear clipper %9.2f us "
                        "(%5d): %5.2fx\n",
                        name.c_str(), VertexCount(loops), loops.size(), best.first, ours.triangles, best.second,
                        ear.triangles, ratios.back());
    }
    return ratios;
}

}  // namespace

int main()
{
    bool met = true;
    std::printf("Walls of teeth across the sweep line, drawn against turned a quarter:\n");
    const char* shapes[5] = {"level tips", "uneven tips", "tilted", "teeth on both sides", "zigzag band"};
    for (int shape = 0; shape < 5; ++shape) {
        double drawnMicros[2] = {0, 0};
        size_t points[2] = {0, 0};
        const int teeth[2] = {374, 1498};
        for (int s = 0; s < 2; ++s) {
            const Loop wall = Wall(teeth[s], shape);
            Ours drawn({wall}), turned({Turned(wall)});
            const Pair best = Alternately(drawn, turned, 5);
            const double ratio = best.first / best.second;
            drawnMicros[s] = best.first;
            points[s] = wall.size();
            std::printf("  %-20s %5zu points: drawn %8.2f us, turned %8.2f us (%d triangles): drawn / turned "
                        "%.2f (at most 2: %s)\n",
                        shapes[shape], wall.size(), best.first, best.second, drawn.triangles, ratio,
                        ratio <= 2 ? "yes" : "NO");
            met = met && ratio <= 2 && drawn.triangles == turned.triangles;
        }
        const double growth = drawnMicros[1] / drawnMicros[0];
        std::printf("  %-20s %zu / %zu points drawn: %.2f (at most 5.5: %s)\n", shapes[shape], points[1], points[0],
                    growth, growth <= 5.5 ? "yes" : "NO");
        met = met && growth <= 5.5;
    }

    std::printf("Real-looking outlines against the ear clipper:\n");
    const std::vector<double> real = OutlinesAgainstEarClipper(std::string(KV_OUTLINE_DIR) + "/real", true);
    const double median = Median(real);
    const double worst = real.empty() ? 0 : *std::max_element(real.begin(), real.end());
    std::printf("  median %.2fx (at most 1.5: %s), worst %.2fx (at most 8: %s)\n", median,
                median <= 1.5 ? "yes" : "NO", worst, worst <= 8 ? "yes" : "NO");
    met = met && !real.empty() && median <= 1.5 && worst <= 8;

    double oursMicros[2], earMicros[2];
    size_t coastPoints[2];
    for (int s = 0; s < 2; ++s) {
        const std::vector<Loop> coast{Koch(4 + s, 300, false), Koch(3 + s, 60, true)};
        Ours ours(coast);
        EarClipper ear(coast);
        const Pair best = Alternately(ours, ear, 3);
        oursMicros[s] = best.first;
        earMicros[s] = best.second;
        coastPoints[s] = VertexCount(coast);
        std::printf("  Koch coast %5zu points: ours %9.2f us, ear clipper %9.2f us: %.2fx\n", coastPoints[s],
                    best.first, best.second, best.first / best.second);
    }
    std::printf("  Koch coast %zu / %zu points: ours %.2f, ear clipper %.2f\n", coastPoints[1], coastPoints[0],
                oursMicros[1] / oursMicros[0], earMicros[1] / earMicros[0]);

    const std::vector<double> edges = OutlinesAgainstEarClipper(KV_OUTLINE_DIR, false);
    if (!edges.empty())
        std::printf("Edge cases of the outline test set (%zu outlines, no target): median %.2fx, worst %.2fx of the "
                    "ear clipper\n",
                    edges.size(), Median(edges), *std::max_element(edges.begin(), edges.end()));
    std::printf("every target met: %s\n", met ? "yes" : "NO");
    return met ? 0 : 1;
}
