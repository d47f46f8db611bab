// Point-to-segment distance; see DistanceToSegment.h.
#include "plugins/shared/DistanceToSegment.h"

#include <cmath>

double DistanceToSegment(const AIRealPoint& p, const AIRealPoint& a, const AIRealPoint& b)
{
    const double vx = b.h - a.h, vy = b.v - a.v;
    const double wx = p.h - a.h, wy = p.v - a.v;
    const double lengthSquared = vx * vx + vy * vy;
    // A zero-length segment has no direction: t would be 0 / 0.
    if (lengthSquared == 0)
        return std::hypot(wx, wy);
    const double t = (vx * wx + vy * wy) / lengthSquared;
    if (t < 0 || t > 1)
        return 1e6;
    return std::hypot(wx - t * vx, wy - t * vy);
}
