// Panel outlines made by code for the triangulation's tests and benchmark:
// combs and the walls of trays with serrated edges.
#pragma once

#include <vector>

#include "designlib/core/geom.h"

namespace panelshapes {

// A bar 2 x teeth long with teeth 8 high on top (4 points a tooth, 2 + 4
// teeth - 1 in all), counter-clockwise.
inline std::vector<Point2> comb(int teeth)
{
    std::vector<Point2> pts = {{0, 0}, {(float)(teeth * 2), 0}};
    for (int k = teeth - 1; k >= 0; k--) {
        float x = k * 2.0f;
        pts.push_back({x + 2, 10});
        pts.push_back({x + 1, 10});
        pts.push_back({x + 1, 2});
        if (k > 0)
            pts.push_back({x, 2});
    }
    pts.push_back({0, 10});
    return pts;
}

// A wall panel: its hinge from (0, 0) to (length, 0) cut into hingePieces
// (the points its neighbour's hinge has too), its free edge zig-zagging
// 0.5 deep back at the height in teeth pieces; hingePieces + teeth + 2
// points, counter-clockwise.
inline std::vector<Point2> serratedWall(int hingePieces, int teeth, float length = 100, float height = 20)
{
    std::vector<Point2> pts;
    for (int i = 0; i <= hingePieces; i++)
        pts.push_back({length * i / hingePieces, 0});
    for (int i = 0; i < teeth; i++)
        pts.push_back({length * (teeth - i) / teeth, height - ((i % 2) ? 0.5f : 0.0f)});
    pts.push_back({0, height});
    return pts;
}

}  // namespace panelshapes
