// The distance from a point to a line segment, as the plug-ins pick lines
// with the mouse: a point beside the segment measures to its foot on the
// segment, a point beyond either end counts as far away, so that a pick
// near the end of one line does not steal it from the line that continues
// there. Compiled into each plug-in that picks lines.
#pragma once

#include "platform/hostapi/messages.h"

// |p - (a + t (b - a))| for the foot t of the perpendicular from p, in the
// points' units; 1e6 when t < 0 or t > 1. A segment of zero length (a = b)
// gives |p - a|.
double DistanceToSegment(const AIRealPoint& p, const AIRealPoint& a, const AIRealPoint& b);
