// Arcs as cubic Bezier curves: tangent directions of lines and arcs, the
// inner control points of one arc piece, an arc split into up to four
// pieces, and an element list whose arcs are replaced by their pieces. The
// toolkit hands arcs to the host, which draws Beziers only; the import
// plug-in links these helpers without the fold engine, so this file needs
// nothing of it.
#pragma once

#include "designlib/core/elem.h"
#include "designlib/core/geom.h"

// One Bezier piece of an arc: start, the two inner control points, end.
struct CurvePiece {
    Point2 start;
    Point2 control1;
    Point2 control2;
    Point2 end;
};

// Direction of travel at the start or the end of a line (negative radius)
// or an arc, in (-pi, pi].
float curveStartTangentAngle(const Segment *seg);
float curveEndTangentAngle(const Segment *seg);
// The inner control points of the Bezier standing for one arc piece (a
// straight piece: the usual thirds).
void curveArcToBezier(const Segment *piece, Point2 *control1, Point2 *control2);
// Splits the arc into 1 to 4 pieces (more for larger sweeps) written to
// pieces, which must hold four; returns their number.
int curveSplitArcToBeziers(const Segment *arc, CurvePiece *pieces);
// Replaces every arc of the list in place by its Bezier pieces (kind 11,
// the arc's line type and pointage, order key 0); the arcs are freed.
void curveListArcsToBeziers(DesignElement **list);
