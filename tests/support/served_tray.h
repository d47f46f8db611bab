// A generated tray for the carton benchmarks: four walls with serrated free
// edges (hinge edges cut into as many pieces, so that they still match the
// bottom's), made as the fold interface would hand the folded panels over,
// and a table of fold calls that serves whatever `served` holds.
#pragma once

#include <stdint.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "carton3d/QX_FoldCalls.h"

namespace servedtray {

// One panel as flat (u, v) points, the 3D point of each, and triangles
// counter-clockwise in (u, v) (the interface's order).
struct GeneratedPanel {
    std::vector<float> placed, flat;
    std::vector<int32_t> triangles;
};

struct Affine {
    // P = origin + u xAxis + v yAxis
    double ox, oy, oz, xx, xy, xz, yx, yy, yz;
};

inline void AddPoint(GeneratedPanel& panel, const Affine& map, double u, double v)
{
    panel.flat.insert(panel.flat.end(), {float(u), float(v), 0.0f});
    panel.placed.insert(panel.placed.end(),
                        {float(map.ox + u * map.xx + v * map.yx), float(map.oy + u * map.xy + v * map.yy),
                         float(map.oz + u * map.xz + v * map.yz)});
}

inline void AddTriangle(GeneratedPanel& panel, int32_t a, int32_t b, int32_t c)
{
    const float* p = panel.flat.data();
    const double area = (p[3 * b] - p[3 * a]) * (p[3 * c + 1] - p[3 * a + 1]) -
                        (p[3 * c] - p[3 * a]) * (p[3 * b + 1] - p[3 * a + 1]);
    if (area < 0)
        std::swap(b, c);
    panel.triangles.insert(panel.triangles.end(), {a, b, c});
}

// A wall over the flat hinge from a to b, rising along the flat unit
// direction `out` to the wall height, with teeth of 2 mm on its free edge;
// `pieces` segments each.
inline GeneratedPanel Wall(const Affine& map, const double a[2], const double b[2], const double out[2],
                           double height, int pieces)
{
    GeneratedPanel panel;
    for (int i = 0; i <= pieces; ++i) {
        const double t = double(i) / pieces;
        const double u = a[0] + t * (b[0] - a[0]), v = a[1] + t * (b[1] - a[1]);
        const double rise = height + (i % 2 ? 2 : 0);
        AddPoint(panel, map, u, v);
        AddPoint(panel, map, u + rise * out[0], v + rise * out[1]);
    }
    for (int i = 0; i < pieces; ++i) {
        const int32_t b0 = 2 * i, t0 = 2 * i + 1, b1 = 2 * i + 2, t1 = 2 * i + 3;
        AddTriangle(panel, b0, b1, t1);
        AddTriangle(panel, b0, t1, t0);
    }
    return panel;
}

// The bottom (x, y) -> (x, y, 0), flat (-x, y): its edges cut like the
// walls' hinges, fanned from the middle.
inline GeneratedPanel Bottom(double length, double width, int pieces)
{
    const Affine map{0, 0, 0, -1, 0, 0, 0, 1, 0};
    GeneratedPanel panel;
    AddPoint(panel, map, -length / 2, width / 2);
    const double corners[5][2] = {{0, 0}, {-length, 0}, {-length, width}, {0, width}, {0, 0}};
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < pieces; ++i) {
            const double t = double(i) / pieces;
            AddPoint(panel, map, corners[side][0] + t * (corners[side + 1][0] - corners[side][0]),
                     corners[side][1] + t * (corners[side + 1][1] - corners[side][1]));
        }
    const int32_t ring = 4 * pieces;
    for (int32_t i = 0; i < ring; ++i)
        AddTriangle(panel, 0, 1 + i, 1 + (i + 1) % ring);
    return panel;
}

// Bottom (0, 0)-(100, 60) of the design, walls `height` mm folded up, flat
// coordinates (-x, y) as the fold interface mirrors them.
inline std::vector<GeneratedPanel> SerratedTray(int pieces, double height)
{
    const double origin[2] = {0, 0}, right[2] = {-100, 0}, far[2] = {-100, 60}, top[2] = {0, 60};
    const double down[2] = {0, -1}, up[2] = {0, 1}, plus[2] = {1, 0}, minus[2] = {-1, 0};
    return {
        Bottom(100, 60, pieces),
        Wall(Affine{0, 0, 0, -1, 0, 0, 0, 0, -1}, right, origin, down, height, pieces),    // y < 0
        Wall(Affine{0, 60, -60, -1, 0, 0, 0, 0, 1}, far, top, up, height, pieces),         // y > 60
        Wall(Affine{0, 0, 0, 0, 0, 1, 0, 1, 0}, origin, top, plus, height, pieces),        // x < 0
        Wall(Affine{100, 0, -100, 0, 0, -1, 0, 1, 0}, right, far, minus, height, pieces),  // x > 100
    };
}

// The panels the calls below hand out.
inline std::vector<GeneratedPanel> served;

inline int SeamInit(FoldSession*)
{
    return 1;
}
inline int SeamOpen(FoldSession*, const char*, const char*)
{
    return 1;
}
inline int SeamCompute(FoldSession*)
{
    return 0;
}
inline int SeamPanelCount(FoldSession*)
{
    return int(served.size());
}
inline int SeamBasePanel(FoldSession*)
{
    return 1;
}
inline int SeamFromPanel(FoldSession*, int)
{
    return 1;
}
inline void SeamSetAllAngles(FoldSession*, float)
{}
inline int SeamGetPanelGeometry(FoldSession*, int n, int placed, PanelGeometry* out)
{
    const GeneratedPanel& panel = served[size_t(n - 1)];
    const std::vector<float>& points = placed ? panel.placed : panel.flat;
    out->pointCount = int32_t(points.size() / 3);
    out->triangleCount = int32_t(panel.triangles.size() / 3);
    out->points = static_cast<float*>(std::malloc(points.size() * sizeof(float)));
    out->triangles = static_cast<int32_t*>(std::malloc(panel.triangles.size() * sizeof(int32_t)));
    std::memcpy(out->points, points.data(), points.size() * sizeof(float));
    std::memcpy(out->triangles, panel.triangles.data(), panel.triangles.size() * sizeof(int32_t));
    return out->triangleCount;
}
inline void SeamFree(FoldSession*, PanelGeometry* geometry)
{
    std::free(geometry->points);
    std::free(geometry->triangles);
}
inline void SeamCleanup(FoldSession*)
{}

inline const QX_FoldCalls kSeamCalls = {SeamInit,      SeamOpen,      SeamCompute,      SeamPanelCount,
                                        SeamBasePanel, SeamFromPanel, SeamSetAllAngles, SeamGetPanelGeometry,
                                        SeamFree,      SeamCleanup};

}  // namespace servedtray
