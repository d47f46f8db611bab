// Panel triangulation scaling: regular polygons, zig-zag combs and
// rectangles with 1, 4 and 16 windows (joined by bridge pairs and prepared
// as the fold interface does), each with 16, 100, 800 and 3,200 outline
// vertices. Prints the time per panel for every shape and size and the
// 800 / 100 ratio; targets: at most 25 for regular and windowed panels and
// at most 100 for combs. A step cubic in the vertex count would show as a
// ratio of about 500.
//
// Then the wall of a tray with serrated edges, 375 to 3,000 points (its
// hinge cut into as many pieces as its zig-zag free edge, 0.5 deep), against
// GEOS's constrained Delaunay triangulation of the same polygon in the same
// run; targets: at 1,499 points at most 0.1 times GEOS's time, and 3,000 /
// 375 points at most 14 (8 times the points; quadratic would be 64).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <geos_c.h>

#include "designlib/doc/chain.h"
#include "designlib/doc/contour.h"
#include "designlib/doc/curve.h"
#include "designlib/core/elem.h"
#include "designlib/planar/nest.h"
#include "designlib/fold/tri.h"
#include "designlib/doc/elemcurve.h"
#include "tests/support/panel_shapes.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<Point2> regular(int n)
{
    std::vector<Point2> pts;
    for (int i = 0; i < n; i++)
        pts.push_back({(float)(100 * std::cos(2 * M_PI * i / n)), (float)(100 * std::sin(2 * M_PI * i / n))});
    return pts;
}

// A comb; n rounded to what whole teeth give.
std::vector<Point2> comb(int n)
{
    return panelshapes::comb((n - 2) / 4);
}

DesignElement *ring(const std::vector<Point2> &pts)
{
    DesignElement *head = nullptr, *tail = nullptr;
    for (size_t i = 0; i < pts.size(); i++) {
        DesignElement *e = elemNewLine(&pts[i], &pts[(i + 1) % pts.size()]);
        e->lineType = 1;
        elemAppendTail(e, &head, &tail);
    }
    return head;
}

// A 200 x 100 rectangle whose sides carry n outline vertices in all, with
// a grid of square windows, nested, bridged and prepared.
std::vector<Point2> windowed(int n, int windows)
{
    std::vector<Point2> outline;
    int perSide = n / 4;
    const Point2 corners[4] = {{0, 0}, {200, 0}, {200, 100}, {0, 100}};
    for (int side = 0; side < 4; side++) {
        const Point2 &a = corners[side], &b = corners[(side + 1) % 4];
        int count = side < 3 ? perSide : n - 3 * perSide;
        for (int i = 0; i < count; i++) {
            float t = (float)i / count;
            outline.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    Contour *head = nullptr;
    contourNew(&head);
    head->elements = ring(outline);
    head->number = 1000;
    int columns = windows == 1 ? 1 : windows == 4 ? 2 : 4;
    int rows = windows / columns;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++) {
            float x = 200.0f * (c + 0.35f) / columns, y = 100.0f * (r + 0.3f) / rows;
            float w = 200.0f * 0.3f / columns, h = 100.0f * 0.35f / rows;
            Contour *window = nullptr;
            contourNew(&window);
            window->elements = ring({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
            window->number = 1000;
            contourAppend(window, &head);
        }
    int16_t counter = 0;
    loopNestAndBridge(&head, &counter);
    fstructPanelOutline(head->elements);
    std::vector<Point2> pts;
    for (DesignElement *e = head->elements; e != nullptr; e = e->next) {
        Point2 p;
        elemStart(e, &p);
        pts.push_back(p);
    }
    contourFreeList(&head);
    return pts;
}

// A wall panel 100 x 20 of n points: the hinge in pieces, the free edge
// zig-zagging back at the top in about half the points.
std::vector<Point2> serratedWall(int n)
{
    return panelshapes::serratedWall(n - n / 2 - 2, n / 2);
}

// Microseconds per GEOS constrained Delaunay triangulation of the polygon,
// repeated for at least 0.2 s.
double geosPerPanel(const std::vector<Point2> &pts)
{
    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSCoordSequence *sequence = GEOSCoordSeq_create_r(geos, (unsigned)(pts.size() + 1), 2);
    for (size_t i = 0; i <= pts.size(); i++)
        GEOSCoordSeq_setXY_r(geos, sequence, (unsigned)i, pts[i % pts.size()].x, pts[i % pts.size()].y);
    GEOSGeometry *polygon =
        GEOSGeom_createPolygon_r(geos, GEOSGeom_createLinearRing_r(geos, sequence), nullptr, 0);
    int runs = 0;
    auto start = Clock::now();
    double seconds = 0;
    do {
        GEOSGeometry *triangles = GEOSConstrainedDelaunayTriangulation_r(geos, polygon);
        if (triangles == nullptr) {
            std::fprintf(stderr, "GEOS could not triangulate the wall\n");
            std::exit(1);
        }
        GEOSGeom_destroy_r(geos, triangles);
        runs++;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (seconds < 0.2);
    GEOSGeom_destroy_r(geos, polygon);
    GEOS_finish_r(geos);
    return seconds / runs * 1e6;
}

// Microseconds per triangulation, repeated for at least 0.2 s.
double perPanel(const std::vector<Point2> &pts, int *triangles)
{
    int runs = 0;
    auto start = Clock::now();
    double seconds = 0;
    do {
        int count = 0;
        int32_t *t = fstructTriangulate(pts.data(), (int)pts.size(), 0, &count);
        *triangles = count;
        std::free(t);
        runs++;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (seconds < 0.2);
    return seconds / runs * 1e6;
}

}  // namespace

int main()
{
    struct Shape {
        std::string name;
        double limit;  // 800 / 100 ratio allowed
        std::vector<Point2> (*make)(int n, int windows);
        int windows;
    } shapes[] = {
        {"regular", 25, [](int n, int) { return regular(n); }, 0},
        {"comb", 100, [](int n, int) { return comb(n); }, 0},
        {"1 window", 25, windowed, 1},
        {"4 windows", 25, windowed, 4},
        {"16 windows", 25, windowed, 16},
    };
    const int sizes[] = {16, 100, 800, 3200};
    bool ok = true;
    std::printf("%-11s %8s %8s %12s\n", "shape", "vertices", "points", "us/panel");
    for (const Shape &shape : shapes) {
        double at100 = 0, at800 = 0;
        for (int n : sizes) {
            std::vector<Point2> pts = shape.make(n, shape.windows);
            int triangles = 0;
            double us = perPanel(pts, &triangles);
            std::printf("%-11s %8d %8zu %12.1f\n", shape.name.c_str(), n, pts.size(), us);
            if (triangles != (int)pts.size() - 2) {
                std::printf("  %d triangles for %zu points\n", triangles, pts.size());
                ok = false;
            }
            if (n == 100)
                at100 = us;
            if (n == 800)
                at800 = us;
        }
        double ratio = at800 / at100;
        bool within = ratio <= shape.limit;
        ok = ok && within;
        std::printf("%-11s 800/100 ratio %.1f (target at most %.0f)%s\n", shape.name.c_str(), ratio,
                    shape.limit, within ? "" : "  MISSED");
    }

    std::printf("\n%-11s %8s %12s %12s %8s\n", "shape", "points", "us/panel", "GEOS CDT us", "ratio");
    double at375 = 0, at3000 = 0;
    for (int n : {375, 750, 1499, 3000}) {
        std::vector<Point2> pts = serratedWall(n);
        int triangles = 0;
        double us = perPanel(pts, &triangles);
        double geos = geosPerPanel(pts);
        std::printf("%-11s %8zu %12.1f %12.1f %8.3f\n", "wall", pts.size(), us, geos, us / geos);
        if (triangles != (int)pts.size() - 2) {
            std::printf("  %d triangles for %zu points\n", triangles, pts.size());
            ok = false;
        }
        if (n == 1499) {
            bool within = us <= 0.1 * geos;
            ok = ok && within;
            std::printf("wall of 1,499 points at most 0.1 times GEOS: %s\n", within ? "ok" : "MISSED");
        }
        if (n == 375)
            at375 = us;
        if (n == 3000)
            at3000 = us;
    }
    double growth = at3000 / at375;
    ok = ok && growth <= 14;
    std::printf("wall 3,000/375 ratio %.1f (target at most 14)%s\n", growth, growth <= 14 ? "" : "  MISSED");
    return ok ? 0 : 1;
}
