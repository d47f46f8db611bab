// Hand-built carton panels for the carton tests. A panel is a flat rectangle
// [u0, u1] x [v0, v1] of the layout placed in 3D by an affine map
// P = origin + u xAxis + v yAxis; its front faces along xAxis x yAxis. The
// tray is what folding a cross-shaped net at 90 degrees gives: bottom
// (0, 0)-(100, 60) of the design, four 20 mm walls, flat coordinates (-x, y)
// as the fold interface mirrors them, every face normal out of the tray.
#pragma once

#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"

#include <array>
#include <cmath>
#include <vector>

namespace cartonfix {

struct PanelMap {
    double u0, v0, u1, v1;  // flat rectangle
    D3_Vector origin, xAxis, yAxis;

    D3_Vector At(double u, double v) const { return origin + u * xAxis + v * yAxis; }
};

inline D3_Vertex* CornerVertex(D3_Solid& solid, const PanelMap& map, double u, double v)
{
    const D3_Vector p = map.At(u, v);
    return solid.vertices.FindOrAdd(true, p.x, p.y, p.z, u, v, 0, 0, 0, 0);
}

// Two triangles over the rectangle, front along xAxis x yAxis.
inline D3_CartonFlap* AddMappedPanel(D3_Solid& solid, int32_t id, const PanelMap& map)
{
    D3_CartonFlap* panel = new D3_CartonFlap(&solid, id, 2);
    D3_Vertex* q0 = CornerVertex(solid, map, map.u0, map.v0);
    D3_Vertex* q1 = CornerVertex(solid, map, map.u1, map.v0);
    D3_Vertex* q2 = CornerVertex(solid, map, map.u1, map.v1);
    D3_Vertex* q3 = CornerVertex(solid, map, map.u0, map.v1);
    // Counter-clockwise in the layout seen from the front; clockwise front
    // faces for the model.
    panel->SetTriangle(0, q0, q2, q1);
    panel->SetTriangle(1, q0, q3, q2);
    return panel;
}

// A panel in the plane z = height facing +z (or -z), flat coordinates equal
// to x, y (mirrored in u when facing down, so that the front stays the
// front).
inline D3_CartonFlap* AddLevelPanel(D3_Solid& solid, int32_t id, double x0, double y0, double x1, double y1,
                                    double height, bool facingUp = true)
{
    if (facingUp)
        return AddMappedPanel(
            solid, id,
            PanelMap{x0, y0, x1, y1, D3_Vector(0, 0, height), D3_Vector(1, 0, 0), D3_Vector(0, 1, 0)});
    return AddMappedPanel(
        solid, id,
        PanelMap{-x1, y0, -x0, y1, D3_Vector(0, 0, height), D3_Vector(-1, 0, 0), D3_Vector(0, 1, 0)});
}

// The tray's five panels as flat rectangles (u = -x) and their maps.
inline std::array<PanelMap, 5> TrayMaps(double wall = 20)
{
    return {{
        // bottom: (x, y) -> (x, y, 0)
        {-100, 0, 0, 60, D3_Vector(0, 0, 0), D3_Vector(-1, 0, 0), D3_Vector(0, 1, 0)},
        // wall y < 0: (x, y) -> (x, 0, -y)
        {-100, -wall, 0, 0, D3_Vector(0, 0, 0), D3_Vector(-1, 0, 0), D3_Vector(0, 0, -1)},
        // wall x > 100: (x, y) -> (100, y, x - 100)
        {-100 - wall, 0, -100, 60, D3_Vector(100, 0, -100), D3_Vector(0, 0, -1), D3_Vector(0, 1, 0)},
        // wall y > 60: (x, y) -> (x, 60, y - 60)
        {-100, 60, 0, 60 + wall, D3_Vector(0, 60, -60), D3_Vector(-1, 0, 0), D3_Vector(0, 0, 1)},
        // wall x < 0: (x, y) -> (0, y, -x)
        {0, 0, wall, 60, D3_Vector(0, 0, 0), D3_Vector(0, 0, 1), D3_Vector(0, 1, 0)},
    }};
}

// The tray with up (0, 0, 1), panels 1 (bottom) to 5.
inline void BuildTray(D3_Carton& carton)
{
    int32_t id = 1;
    for (const PanelMap& map : TrayMaps())
        AddMappedPanel(carton, id++, map);
    carton.SetUpVector(D3_Vector(0, 0, 1));
}

// A closed box [0, sx] x [0, sy] x [0, sz], one panel a side, outward
// fronts; flat coordinates are each side's own (they need not join).
inline void BuildClosedBox(D3_Carton& carton, double sx, double sy, double sz)
{
    const PanelMap maps[6] = {
        {0, 0, sx, sy, D3_Vector(0, 0, sz), D3_Vector(1, 0, 0), D3_Vector(0, 1, 0)},    // top +z
        {-sx, 0, 0, sy, D3_Vector(0, 0, 0), D3_Vector(-1, 0, 0), D3_Vector(0, 1, 0)},   // bottom -z
        {0, 0, sx, sz, D3_Vector(0, 0, 0), D3_Vector(1, 0, 0), D3_Vector(0, 0, 1)},     // -y
        {-sx, 0, 0, sz, D3_Vector(0, sy, 0), D3_Vector(-1, 0, 0), D3_Vector(0, 0, 1)},  // +y
        {0, 0, sy, sz, D3_Vector(sx, 0, 0), D3_Vector(0, 1, 0), D3_Vector(0, 0, 1)},    // +x
        {-sy, 0, 0, sz, D3_Vector(0, 0, 0), D3_Vector(0, -1, 0), D3_Vector(0, 0, 1)},   // -x
    };
    int32_t id = 1;
    for (const PanelMap& map : maps)
        AddMappedPanel(carton, id++, map);
}

// v rotated by the angle (degrees) about the unit axis, right-handed.
inline D3_Vector Rotated(const D3_Vector& v, const D3_Vector& axis, double degrees)
{
    const double a = degrees * 3.141592653589793 / 180, c = std::cos(a), s = std::sin(a);
    const D3_Vector cross = D3_CrossProduct(axis, v);
    return c * v + s * cross + ((1 - c) * D3_Dot(axis, v)) * axis;
}

inline double Length(const D3_Vector& v)
{
    return std::sqrt(D3_Dot(v, v));
}

}  // namespace cartonfix
