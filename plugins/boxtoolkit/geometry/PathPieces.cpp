/*
 * Path pieces: conversion of host anchors into cubic pieces, the questions
 * the trim and extend tool asks of them, and the wrappers that call the
 * Bezier kernel at the tolerance these questions need.
 */
#include "plugins/boxtoolkit/geometry/PathPieces.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const double kHandleTolerance = 0.01; /* handle on anchor, duplicate anchor */
const double kKernelTolerance = 0.01; /* coincidence inside the kernel */
const double kChordTolerance = 0.005; /* point on a chord line */
const double kCoincident = 0.00001;   /* coincident points, rounding step */
const double kParallel = 0.0001;      /* cross product of parallel chords */
const double kBoxMargin = 0.01;       /* a curve's box, widened */

// Compares x and y separately, so the tolerance is a square around the point and not a circle. The
// limit itself does not count as within.
bool Within(BezPoint a, BezPoint b, double tolerance)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
}

// Not the exact opposite of Within: a difference equal to the tolerance is neither within nor
// different.
bool Differs(BezPoint a, BezPoint b, double tolerance)
{
    return std::fabs(a.x - b.x) > tolerance || std::fabs(a.y - b.y) > tolerance;
}

BezPoint ToD(Point2 p)
{
    return BezPoint{p.x, p.y};
}

Point2 ToF(BezPoint p)
{
    return Point2{(float)p.x, (float)p.y};
}

/* Halves away from zero, as line crossings are reported. */
double RoundToStep(double v)
{
    return std::round(v / kCoincident) * kCoincident;
}

/* y = m x + b through the chord; only for a chord that is not vertical. */
void ChordLine(const PathPiece& piece, double* m, double* b)
{
    const BezPoint& p0 = piece.p[0];
    const BezPoint& p3 = piece.p[3];
    double dx = p3.x - p0.x;
    *m = (p3.y - p0.y) / dx;
    *b = (p3.x * p0.y - p0.x * p3.y) / dx;
}

/* Sets the kernel tolerance for the life of the object and puts the caller's
 * back afterwards, so the other users of the kernel see no change. */
class KernelTolerance {
public:
    // saved_ is filled before the body changes the tolerance. Objects that nest therefore unwind
    // in reverse order, each restoring what it found.
    explicit KernelTolerance(double tolerance) : saved_(bezTolerance) { bezSetTolerance(tolerance); }
    ~KernelTolerance() { bezSetTolerance(saved_); }
    KernelTolerance(const KernelTolerance&) = delete;
    KernelTolerance& operator=(const KernelTolerance&) = delete;

private:
    double saved_;
};

/* Appends the kernel's crossings of a curve (degree 3) with a curve of the
 * given degree as the curve-curve crossing reports them: an overlap adds
 * nothing. */
bool AppendCurveCrossings(const Point2* a, int degreeA, const Point2* b, int degreeB, PointList& points)
{
    double paramsA[BEZ_MAX_HITS], paramsB[BEZ_MAX_HITS];
    Point2 hits[BEZ_MAX_HITS];
    int n = IntersectPolyCurves(a, degreeA, b, degreeB, paramsA, paramsB, hits);
    // For an overlap the count is -1, so the loop does not run and the result is false, although
    // the wrapper has filled two points.
    for (int i = 0; i < n; i++)
        points.push_back(ToD(hits[i]));
    return n > 0;
}

/* Clips the line through a and b to the rectangle; false when it misses it.
 * A line that only touches the rectangle gives two equal ends. */
bool ClipLine(BezPoint a, BezPoint b, double left, double bottom, double right, double top, BezPoint* from,
              BezPoint* to)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    // Each edge limits the parameter along a + t(b - a): edges the line enters by raise lo, edges
    // it leaves by lower hi. The line through (0,0) and (1,1) against x 2..4, y 1..3 gets lo =
    // max(2, 1) and hi = min(4, 3), so the ends are (2,2) and (3,3).
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    const double d[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - left, right - a.x, a.y - bottom, top - a.y};
    for (int i = 0; i < 4; i++) {
        // The line runs parallel to this edge: it either lies wholly outside it or is not limited
        // by it, and dividing would fail.
        if (d[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        double r = q[i] / d[i];
        if (d[i] < 0.0)
            lo = std::max(lo, r);
        else
            hi = std::min(hi, r);
    }
    // An end that is still infinite means no edge limited the line, as when a and b are the same
    // point.
    if (lo > hi || std::isinf(lo) || std::isinf(hi))
        return false;
    *from = BezPoint{a.x + lo * dx, a.y + lo * dy};
    *to = BezPoint{a.x + hi * dx, a.y + hi * dy};
    return true;
}

// Compares control points in order, so the same curve run backwards does not agree.
bool PiecesAgree(const PathPiece& a, const PathPiece& b)
{
    for (int i = 0; i < 4; i++)
        if (!Within(a.p[i], b.p[i], kCoincident))
            return false;
    return true;
}

bool InRange(double t, double lo, double hi)
{
    return t >= lo && t <= hi;
}

/* Crossings of `piece` (by its parameter along itself within lo..hi) with b
 * prolonged at both ends, appended to points. */
void CollectAlong(const PathPiece& piece, const PieceList& b, double lo, double hi, PointList& points)
{
    PointList local;
    IntersectWithExtendedPath(piece, b, local);
    for (const BezPoint& p : local)
        if (InRange(PieceParameter(p, piece), lo, hi))
            points.push_back(p);
}

/* Where a piece can meet others: a curved piece within its control box, a
 * straight one anywhere on its chord line. Lets the crossing of one piece
 * with a long path skip, before any kernel call, the pieces it cannot meet. */
struct Reach {
    bool everywhere = false; /* a chord of one point: no cheap test */
    bool line = false;
    BezPoint a{0, 0}, b{0, 0};
    double left = 0, bottom = 0, right = 0, top = 0;
};

// A Bezier curve stays inside the hull of its control points, so this box holds the piece without
// evaluating it. It may be larger than the curve, which only costs a needless crossing test.
void ControlBox(const PathPiece& piece, double* left, double* bottom, double* right, double* top)
{
    *left = *right = piece.p[0].x;
    *bottom = *top = piece.p[0].y;
    for (int i = 1; i < 4; i++) {
        *left = std::min(*left, piece.p[i].x);
        *right = std::max(*right, piece.p[i].x);
        *bottom = std::min(*bottom, piece.p[i].y);
        *top = std::max(*top, piece.p[i].y);
    }
    *left -= kBoxMargin;
    *bottom -= kBoxMargin;
    *right += kBoxMargin;
    *top += kBoxMargin;
}

Reach ReachOf(const PathPiece& piece)
{
    Reach reach;
    if (PieceIsCurved(piece)) {
        ControlBox(piece, &reach.left, &reach.bottom, &reach.right, &reach.top);
    } else if (piece.p[0].x == piece.p[3].x && piece.p[0].y == piece.p[3].y) {
        reach.everywhere = true;
    } else {
        // A straight piece reaches along its whole chord line because IntersectPieces crosses it
        // as an endless line, not as a segment.
        reach.line = true;
        reach.a = piece.p[0];
        reach.b = piece.p[3];
    }
    return reach;
}

/* False only when no crossing of the reach with the piece can lie on the
 * piece: its box (widened like the reach's) is missed. */
bool MayMeet(const Reach& reach, const PathPiece& piece)
{
    if (reach.everywhere)
        return true;
    double left, bottom, right, top;
    ControlBox(piece, &left, &bottom, &right, &top);
    if (!reach.line)
        return !(reach.right < left || right < reach.left || reach.top < bottom || top < reach.bottom);
    double dx = reach.b.x - reach.a.x, dy = reach.b.y - reach.a.y;
    const BezPoint corners[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
    int above = 0, below = 0;
    for (const BezPoint& c : corners) {
        // The sign tells on which side of the line the corner lies. For the line (0,0) to (10,0)
        // and a box with y 1..3, the values are 10, 10, 30 and 30, so above is 4 and the box is
        // missed. A corner on the line counts for neither side, so touching still counts as
        // meeting.
        double side = dx * (c.y - reach.a.y) - dy * (c.x - reach.a.x);
        above += side > 0;
        below += side < 0;
    }
    return above < 4 && below < 4;
}

}  // namespace

/* ------------------------------------------------------ kernel wrappers */

int IntersectLineSegments(const Point2* a, const Point2* b, double* paramsA, double* paramsB, Point2* points)
{
    BezPoint da[2] = {ToD(a[0]), ToD(a[1])};
    BezPoint db[2] = {ToD(b[0]), ToD(b[1])};
    BezPoint hits[4] = {};
    int n;
    {
        KernelTolerance tolerance(kKernelTolerance);
        n = bezIntersectSegments(da, db, paramsA, paramsB, hits);
    }
    // Four entries are written whatever n is, so points must have room for four; the entries past
    // the hits are not crossings.
    for (int i = 0; i < 4; i++)
        points[i] = ToF(hits[i]);
    return n;
}

int IntersectPolyCurves(const Point2* a, int degreeA, const Point2* b, int degreeB, double* paramsA,
                        double* paramsB, Point2* points)
{
    // The loops stop at four points, so a degree above 3 would not bring in more than a cubic's
    // control points.
    BezPoint da[4] = {}, db[4] = {};
    for (int i = 0; i <= degreeA && i < 4; i++)
        da[i] = ToD(a[i]);
    for (int i = 0; i <= degreeB && i < 4; i++)
        db[i] = ToD(b[i]);
    BezPoint hits[BEZ_MAX_HITS] = {};
    BezCurvePair pair{da, degreeA, db, degreeB, paramsA, paramsB, hits};
    int n;
    {
        KernelTolerance tolerance(kKernelTolerance);
        n = bezIntersectCurves(pair);
    }
    // -1 stands for an overlap, whose two points are copied as well. The return value stays the
    // kernel's own, so callers must test its sign before using it as a count. points needs room
    // for BEZ_MAX_HITS entries.
    int copied = n > 0 ? std::min(n, (int)BEZ_MAX_HITS) : (n == -1 ? 2 : 0);
    for (int i = 0; i < copied; i++)
        points[i] = ToF(hits[i]);
    return n;
}

void SubCurve(const Point2* curve, double t0, double t1, Point2* out)
{
    bezSubCurve(curve, t0, t1, out);
}

Point2 NearestPointOnCurve(Point2 point, const Point2* curve)
{
    double t, dist2;
    bezNearestPoint(curve, point, &t, &dist2);
    return bezEvalCubic(curve, t);
}

CurveRect CurveBounds(const Point2* curve)
{
    BezBounds b = bezBounds(curve);
    // y grows upwards here, so the larger y goes into the top of the rectangle.
    return CurveRect{b.minX, b.maxY, b.maxX, b.minY};
}

double NearestCurveParameter(const Point2* curve, Point2 point)
{
    double t, dist2;
    bezNearestPoint(curve, point, &t, &dist2);
    return t;
}

double NearestCurveParameter(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                             Point2 point)
{
    const Point2 curve[4] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}};
    return NearestCurveParameter(curve, point);
}

bool PointOnCurve(const Point2* curve, Point2 point)
{
    double t, dist2;
    bezNearestPoint(curve, point, &t, &dist2);
    // The kernel gives a squared distance, so the tolerance is squared too: 0.01 becomes 0.0001.
    return dist2 < kHandleTolerance * kHandleTolerance;
}

bool PointOnCurve(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                  Point2 point)
{
    const Point2 curve[4] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}};
    return PointOnCurve(curve, point);
}

/* ------------------------------------------------------ piece operations */

PathPiece StraightPiece(BezPoint a, BezPoint b)
{
    // Each handle lies on its own anchor, which is the form PieceIsCurved takes for straight.
    return PathPiece{{a, a, b, b}};
}

void PieceToCurve(const PathPiece& piece, Point2* curve)
{
    for (int i = 0; i < 4; i++)
        curve[i] = ToF(piece.p[i]);
}

double PointDistance(BezPoint a, BezPoint b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Only the handles decide: a piece with a handle away from its anchor counts as curved even if all
// four points lie on one line, and then takes the kernel route.
bool PieceIsCurved(const PathPiece& piece)
{
    return Differs(piece.p[1], piece.p[0], kHandleTolerance) ||
           Differs(piece.p[2], piece.p[3], kHandleTolerance);
}

/* Measured vertically (horizontally for a vertical chord), so a point near a
 * steep chord can be off it while its perpendicular distance is small. */
bool PointOnChordLine(const PathPiece& piece, BezPoint point)
{
    const BezPoint& p0 = piece.p[0];
    const BezPoint& p3 = piece.p[3];
    double off;
    // For the chord (0,0) to (1,100), the point (0.001, 0) is only about 0.001 from the line, yet
    // off is -0.1 and the point is refused.
    if (p3.x != p0.x) {
        double m, b;
        ChordLine(piece, &m, &b);
        off = point.y - (m * point.x + b);
    } else {
        off = point.x - p0.x;
    }
    return off >= -kChordTolerance && off <= kChordTolerance;
}

bool ChordsParallel(const PathPiece& a, const PathPiece& b)
{
    // A chord of one point has no direction; its cross product would be near zero and make it look
    // parallel to everything.
    if (Within(a.p[0], a.p[3], kCoincident) || Within(b.p[0], b.p[3], kCoincident))
        return false;
    // The product is not divided by the chord lengths, so long chords must agree more closely in
    // direction. For two chords of length 10 the limit of 0.0001 means a sine below 0.000001.
    double cross =
        (a.p[3].y - a.p[0].y) * (b.p[3].x - b.p[0].x) - (b.p[3].y - b.p[0].y) * (a.p[3].x - a.p[0].x);
    return cross > -kParallel && cross < kParallel;
}

// Position along the chord, not clamped: for a chord from x = 2 to x = 6, a point at x = 8 gives
// 1.5 and one at x = 0 gives -0.5. Only one coordinate is used, so the caller must know that the
// point is on the line.
static double StraightParameter(BezPoint point, const PathPiece& piece)
{
    const BezPoint& p0 = piece.p[0];
    const BezPoint& p3 = piece.p[3];
    if (p3.x != p0.x)
        return (point.x - p0.x) / (p3.x - p0.x);
    if (p3.y != p0.y)
        return (point.y - p0.y) / (p3.y - p0.y);
    return 0.0; /* a chord of one point: every point is at its start */
}

// Runs from the start into the curve, so points on the prolongation before the start have negative
// parameters. A handle lying on the start gives no direction, and the other handle is used
// instead.
PathPiece StartTangent(const PathPiece& piece)
{
    const BezPoint& toward = Within(piece.p[1], piece.p[0], kCoincident) ? piece.p[2] : piece.p[1];
    return StraightPiece(piece.p[0], toward);
}

// Runs out of the curve to its end, so points on the prolongation past the end have parameters
// above 1.
PathPiece EndTangent(const PathPiece& piece)
{
    const BezPoint& from = Within(piece.p[2], piece.p[3], kCoincident) ? piece.p[1] : piece.p[2];
    return StraightPiece(from, piece.p[3]);
}

// On a curve this is the Bezier parameter; off it, the position along the end tangents, negative
// before the start and above 1 past the end. The two scales differ, so only the ranges below 0, 0
// to 1 and above 1 compare. A curved piece also gives 0 for a point on neither, so 0 alone does
// not prove the point is at the start.
double PieceParameter(BezPoint point, const PathPiece& piece)
{
    if (!PieceIsCurved(piece))
        return StraightParameter(point, piece);
    Point2 curve[4];
    PieceToCurve(piece, curve);
    Point2 p = ToF(point);
    if (PointOnCurve(curve, p))
        return NearestCurveParameter(curve, p);
    PathPiece start = StartTangent(piece);
    if (PointOnChordLine(start, point)) {
        double r = StraightParameter(point, start);
        return r < 0.0 ? r : 0.0;
    }
    PathPiece end = EndTangent(piece);
    if (PointOnChordLine(end, point)) {
        double r = StraightParameter(point, end);
        return r > 1.0 ? r : 0.0;
    }
    return 0.0;
}

BezPoint ProjectPointOnPiece(BezPoint point, const PathPiece& piece)
{
    if (PieceIsCurved(piece)) {
        Point2 curve[4];
        PieceToCurve(piece, curve);
        return ToD(NearestPointOnCurve(ToF(point), curve));
    }
    const BezPoint& p0 = piece.p[0];
    const BezPoint& p3 = piece.p[3];
    // The perpendicular of a horizontal chord is vertical and has no slope, so the foot is taken
    // directly.
    if (p3.y == p0.y)
        return BezPoint{point.x, p0.y};
    // A second point on the perpendicular through the point. For the chord (0,0) to (4,2) and the
    // point (0,5) the slope is -2, so along is (1,3) and the foot is (2,1). The foot is on the
    // chord's line and may lie beyond the piece's ends.
    BezPoint along{point.x + 1.0, point.y - (p3.x - p0.x) / (p3.y - p0.y)};
    PointList feet;
    IntersectPieces(StraightPiece(point, along), piece, feet);
    // Without a crossing the point comes back unmoved.
    if (feet.empty())
        return point;
    BezPoint best = feet[0];
    double bestDistance = PointDistance(point, best);
    for (size_t i = 1; i < feet.size(); i++) {
        double d = PointDistance(point, feet[i]);
        if (d < bestDistance) {
            best = feet[i];
            bestDistance = d;
        }
    }
    return best;
}

// Crosses the endless lines through both chords, so the result may lie outside either piece;
// callers filter it by parameter. Parallel lines add nothing, even when they coincide.
bool IntersectChordLines(const PathPiece& a, const PathPiece& b, PointList& points)
{
    if (ChordsParallel(a, b))
        return false;
    bool aVertical = a.p[3].x == a.p[0].x;
    bool bVertical = b.p[3].x == b.p[0].x;
    BezPoint crossing;
    if (!aVertical && !bVertical) {
        double mA, bA, mB, bB;
        ChordLine(a, &mA, &bA);
        ChordLine(b, &mB, &bB);
        // Equal slopes can still arrive here, because ChordsParallel does not judge chords shorter
        // than its tolerance; the division below needs them apart.
        if (mA == mB)
            return false;
        // For y = x and y = -x + 4 this gives x = 4 / 2 = 2 and, below, y = (1 * 4 - 0) / 2 = 2.
        crossing.x = RoundToStep((bB - bA) / (mA - mB));
        crossing.y = RoundToStep((mA * bB - bA * mB) / (mA - mB));
    } else if (bVertical) {
        if (aVertical)
            return false;
        double mA, bA;
        ChordLine(a, &mA, &bA);
        // The x of a vertical chord is exact and is taken unrounded; only y is computed.
        crossing.x = b.p[0].x;
        crossing.y = RoundToStep(mA * crossing.x + bA);
    } else {
        double mB, bB;
        ChordLine(b, &mB, &bB);
        crossing.x = a.p[0].x;
        crossing.y = RoundToStep(mB * crossing.x + bB);
    }
    points.push_back(crossing);
    return true;
}

bool IntersectCurvedPieces(const PathPiece& a, const PathPiece& b, PointList& points)
{
    Point2 ca[4], cb[4];
    PieceToCurve(a, ca);
    PieceToCurve(b, cb);
    return AppendCurveCrossings(ca, 3, cb, 3, points);
}

/* The chord line is clipped to the curve's box (widened a little, so that a
 * crossing on the box's edge stays inside) and crossed with the curve as a
 * segment: every crossing is on the curve, and a line through the box's
 * corners loses none. */
bool IntersectCurveWithLine(const PathPiece& curve, const PathPiece& line, PointList& points)
{
    // A chord of one point gives no line to clip.
    if (line.p[0].x == line.p[3].x && line.p[0].y == line.p[3].y)
        return false;
    Point2 q[4];
    PieceToCurve(curve, q);
    CurveRect box = CurveBounds(q);
    BezPoint from, to;
    if (!ClipLine(line.p[0], line.p[3], box.left - kBoxMargin, box.bottom - kBoxMargin,
                  box.right + kBoxMargin, box.top + kBoxMargin, &from, &to))
        return false;
    // The line only grazes the widened box, so there is no segment to hand to the kernel. The one
    // point is kept if it lies on the curve itself.
    if (!Differs(from, to, kCoincident)) {
        if (!PointOnCurve(q, ToF(from)))
            return false;
        points.push_back(from);
        return true;
    }
    // The segment comes from the whole chord line, so crossings beyond the line piece's own ends
    // are reported too.
    const Point2 segment[2] = {ToF(from), ToF(to)};
    return AppendCurveCrossings(segment, 1, q, 3, points);
}

// A curved piece is met only on itself, a straight one anywhere on its line, whichever argument it
// is. Callers that want crossings on a straight piece must test PieceParameter afterwards. New
// points are appended and earlier ones kept.
bool IntersectPieces(const PathPiece& a, const PathPiece& b, PointList& points)
{
    bool aCurved = PieceIsCurved(a), bCurved = PieceIsCurved(b);
    if (aCurved && bCurved)
        return IntersectCurvedPieces(a, b, points);
    if (aCurved)
        return IntersectCurveWithLine(a, b, points);
    if (bCurved)
        return IntersectCurveWithLine(b, a, points);
    return IntersectChordLines(a, b, points);
}

// Finds the nearest anchor that differs from the end one in position or in the handle facing
// inwards. With four anchors whose last two are duplicates, the search from the end skips index 2
// and returns 1. The result is -1 when all are duplicates.
int InwardNeighbour(const PathAnchor* anchors, int count, bool atStart)
{
    const PathAnchor& e = anchors[atStart ? 0 : count - 1];
    for (int k = 1; k < count; k++) {
        const PathAnchor& n = anchors[atStart ? k : count - 1 - k];
        bool duplicate = atStart ? Within(ToD(n.p), ToD(e.p), kHandleTolerance) &&
                                       Within(ToD(n.out), ToD(e.out), kHandleTolerance)
                                 : Within(ToD(n.p), ToD(e.p), kHandleTolerance) &&
                                       Within(ToD(n.in), ToD(e.in), kHandleTolerance);
        if (!duplicate)
            return atStart ? k : count - 1 - k;
    }
    return -1;
}

bool EndTangentFromAnchors(const PathAnchor* anchors, int count, bool closed, bool atStart, PathPiece* out)
{
    if (closed || count < 2)
        return false;
    int ni = InwardNeighbour(anchors, count, atStart);
    if (ni < 0)
        return false;
    const PathAnchor& e = anchors[atStart ? 0 : count - 1];
    const PathAnchor& n = anchors[ni];
    BezPoint end = ToD(e.p);
    // Candidates in order of preference: the end's inward handle, the neighbour's handle facing
    // it, the neighbour itself, and its far handle. The first one away from the end gives the
    // direction; the last is taken untested when the others fail. At either end of the path the
    // piece runs outwards and finishes at the end anchor.
    const Point2 sources[4] = {atStart ? e.out : e.in, atStart ? n.in : n.out, n.p, atStart ? n.out : n.in};
    BezPoint source = ToD(sources[3]);
    for (int i = 0; i < 3; i++) {
        if (Differs(ToD(sources[i]), end, kHandleTolerance)) {
            source = ToD(sources[i]);
            break;
        }
    }
    *out = StraightPiece(source, end);
    return true;
}

void AddAnchorToPieces(PieceList& list, BezPoint anchor, BezPoint in, BezPoint out)
{
    if (!list.pieces.empty()) {
        // An anchor repeating the last end, with its in handle on the last out handle, would make
        // a piece of no length, so none is added.
        BezPoint lastEnd = list.pieces.back().p[3];
        if (!Within(anchor, lastEnd, kCoincident) || !Within(in, list.lastOut, kCoincident))
            list.pieces.push_back(PathPiece{{lastEnd, list.lastOut, in, anchor}});
    } else if (!list.firstSeen ||
               (Within(anchor, list.first, kCoincident) && Within(in, list.lastOut, kCoincident))) {
        // Also reached by duplicates of the first anchor, so leading repeats collapse into one
        // start.
        list.firstSeen = true;
        list.first = anchor;
    } else {
        list.pieces.push_back(PathPiece{{list.first, list.lastOut, in, anchor}});
    }
    // Updated even when no piece was added, so the next piece leaves by the out handle of the
    // latest duplicate.
    list.lastOut = out;
}

bool AnchorsToPieces(const PathAnchor* anchors, int count, bool closed, PieceList& list)
{
    // The list is emptied even when the call then fails. Success does not promise pieces: anchors
    // that all coincide, handles included, leave it empty.
    list = PieceList();
    if (count < 2)
        return false;
    for (int i = 0; i < count; i++)
        AddAnchorToPieces(list, ToD(anchors[i].p), ToD(anchors[i].in), ToD(anchors[i].out));
    // Feeding the first anchor again makes the closing piece; if the path already ends on it with
    // matching handles, nothing is added.
    if (closed)
        AddAnchorToPieces(list, ToD(anchors[0].p), ToD(anchors[0].in), ToD(anchors[0].out));
    return true;
}

bool IntersectWithExtendedPath(const PathPiece& x, const PieceList& b, PointList& points)
{
    const double inf = std::numeric_limits<double>::infinity();
    size_t count = b.pieces.size();
    Reach reach = ReachOf(x);
    for (size_t i = 0; i < count; i++) {
        const PathPiece& piece = b.pieces[i];
        bool isFirst = i == 0, isLast = i + 1 == count;
        /* A middle piece keeps only crossings on itself. */
        if (!isFirst && !isLast && !MayMeet(reach, piece))
            continue;
        bool curved = PieceIsCurved(piece);
        PointList local;
        IntersectPieces(x, piece, local);
        // The first piece is open before its start and the last one after its end; a path of one
        // piece is open both ways. Middle pieces keep 0 to 1. A curved middle piece needs no test,
        // as its crossings already lie on it.
        double lo = isFirst ? -inf : 0.0;
        double hi = isLast ? inf : 1.0;
        for (const BezPoint& p : local)
            if ((curved && !isFirst && !isLast) || InRange(PieceParameter(p, piece), lo, hi))
                points.push_back(p);
        // A curve cannot be prolonged by its own parameter, so its tangent stands in beyond the
        // end. The strict comparison leaves a crossing at the start itself to the piece above.
        if (curved && isFirst) {
            PathPiece tangent = StartTangent(piece);
            PointList along;
            IntersectPieces(x, tangent, along);
            if (!along.empty() && PieceParameter(along.back(), tangent) < 0.0)
                points.push_back(along.back());
        }
        if (curved && isLast) {
            PathPiece tangent = EndTangent(piece);
            PointList along;
            IntersectPieces(x, tangent, along);
            if (!along.empty() && PieceParameter(along.back(), tangent) > 1.0)
                points.push_back(along.back());
        }
    }
    return !points.empty();
}

bool IntersectPaths(const PieceList& a, const PieceList& b, PointList& points, int kind)
{
    const double inf = std::numeric_limits<double>::infinity();
    // InRange includes its limits, so these are the nearest normal value below 0 and the next
    // double above 1: the tangents then leave out the end points, which the pieces themselves
    // cover.
    const double below0 = -std::numeric_limits<double>::min();
    const double above1 = std::nextafter(1.0, 2.0);
    if (a.pieces.empty())
        return !points.empty();
    const PathPiece& first = a.pieces.front();
    const PathPiece& last = a.pieces.back();
    if (kind == EXTEND_BEFORE_START || kind == EXTEND_BOTH) {
        CollectAlong(first, b, -inf, 0.0, points);
        if (PieceIsCurved(first))
            CollectAlong(StartTangent(first), b, -inf, below0, points);
    }
    // The limits are included for each piece, so a crossing at a joint can be found by both
    // neighbours and appear twice.
    for (const PathPiece& piece : a.pieces)
        CollectAlong(piece, b, 0.0, 1.0, points);
    if (kind == EXTEND_AFTER_END || kind == EXTEND_BOTH) {
        CollectAlong(last, b, 1.0, inf, points);
        if (PieceIsCurved(last))
            CollectAlong(EndTangent(last), b, above1, inf, points);
    }

    bool samePath = a.pieces.size() == b.pieces.size();
    for (size_t i = 0; samePath && i < a.pieces.size(); i++)
        samePath = PiecesAgree(a.pieces[i], b.pieces[i]);
    // A path crossed with itself meets itself at each inner joint, which is no real crossing. Up
    // to two matching points are taken out per joint, one for each neighbouring piece.
    if (samePath) {
        for (size_t i = 1; i < a.pieces.size(); i++) {
            BezPoint joint = a.pieces[i].p[0];
            for (int twice = 0; twice < 2; twice++) {
                auto found = FindPoint(points.begin(), points.end(), joint);
                if (found != points.end())
                    points.erase(found);
                if (points.empty())
                    return false;
            }
        }
    }
    // Points the caller already had in the list count too.
    return !points.empty();
}

// Gives 1 on the path, 2 on the prolongation before its start, 3 on that after its end, and 0
// elsewhere. Pieces are tried in path order and the first match decides, so a point before the
// start gives 2 even if a later piece passes through it.
int ClassifyPointOnPieces(BezPoint point, const PieceList& list)
{
    size_t count = list.pieces.size();
    for (size_t i = 0; i < count; i++) {
        const PathPiece& piece = list.pieces[i];
        bool isFirst = i == 0, isLast = i + 1 == count;
        if (PieceIsCurved(piece)) {
            Point2 curve[4];
            PieceToCurve(piece, curve);
            if (PointOnCurve(curve, ToF(point)))
                return 1;
            PathPiece start = StartTangent(piece);
            if (isFirst && PointOnChordLine(start, point) && StraightParameter(point, start) < 0.0)
                return 2;
            PathPiece end = EndTangent(piece);
            if (isLast && PointOnChordLine(end, point) && StraightParameter(point, end) > 1.0)
                return 3;
        } else if (PointOnChordLine(piece, point)) {
            // On the line but outside a middle piece, the search goes on: for a piece from x = 0
            // to 10, a point at x = 12 has t = 1.2 and gives 3 only if the piece is the last.
            double t = StraightParameter(point, piece);
            if (t >= 0.0 && t <= 1.0)
                return 1;
            if (isFirst && t < 0.0)
                return 2;
            if (isLast && t > 1.0)
                return 3;
        }
    }
    return 0;
}

// Returns last when no point matches, so callers must compare before erasing.
PointList::iterator FindPoint(PointList::iterator first, PointList::iterator last, BezPoint point)
{
    return std::find_if(first, last, [&](const BezPoint& p) { return Within(p, point, kCoincident); });
}
