// Points and corner anchors written short, and a point comparison within a
// tolerance, for the path geometry tests.
#pragma once

#include <cmath>

#include "plugins/boxtoolkit/geometry/PathPieces.h"

namespace geometry_test {

inline BezPoint P(double x, double y)
{
    return BezPoint{x, y};
}

inline PathAnchor Corner(float x, float y)
{
    return PathAnchor{{x, y}, {x, y}, {x, y}, true};
}

inline bool Near(BezPoint a, BezPoint b, double tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

}  // namespace geometry_test
