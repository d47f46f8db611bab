/*
 * Trim and extend on a path's anchors: targets, edits and dashes.
 */
#include "plugins/boxtoolkit/geometry/TrimExtend.h"

#include <algorithm>
#include <cmath>

namespace {

const double kHandleTolerance = 0.01;

BezPoint ToD(Point2 p)
{
    return BezPoint{p.x, p.y};
}

Point2 ToF(BezPoint p)
{
    return Point2{(float)p.x, (float)p.y};
}

bool Within(Point2 a, Point2 b, double tolerance)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
}

bool HandleOn(Point2 handle, Point2 anchor)
{
    return Within(handle, anchor, kHandleTolerance);
}

BezPoint EndAnchor(const AnchorPath& path, bool atStart)
{
    return ToD(path.anchors[atStart ? 0 : path.anchors.size() - 1].p);
}

/* The first of the points nearest to the cursor. */
bool Nearest(const PointList& points, BezPoint cursor, BezPoint* out)
{
    if (points.empty())
        return false;
    BezPoint best = points[0];
    double bestDistance = PointDistance(cursor, best);
    for (size_t i = 1; i < points.size(); i++) {
        double d = PointDistance(cursor, points[i]);
        if (d < bestDistance) {
            best = points[i];
            bestDistance = d;
        }
    }
    *out = best;
    return true;
}

}  // namespace

bool EndTangentPiece(const AnchorPath& path, bool atStart, PathPiece* out)
{
    return EndTangentFromAnchors(path.anchors.data(), (int)path.anchors.size(), path.closed, atStart, out);
}

bool PathToPieces(const AnchorPath& path, PieceList& list)
{
    return AnchorsToPieces(path.anchors.data(), (int)path.anchors.size(), path.closed, list);
}

bool CursorBeyondEnd(const AnchorPath& path, bool atStart, BezPoint cursor)
{
    PathPiece tangent;
    if (!EndTangentPiece(path, atStart, &tangent))
        return false;
    return PieceParameter(ProjectPointOnPiece(cursor, tangent), tangent) >= 1.0;
}

bool ExtendPointTowardCursor(const AnchorPath& path, bool atStart, BezPoint cursor, BezPoint* out)
{
    PathPiece tangent;
    if (!EndTangentPiece(path, atStart, &tangent))
        return false;
    BezPoint foot = ProjectPointOnPiece(cursor, tangent);
    *out = PieceParameter(foot, tangent) >= 1.0 ? foot : EndAnchor(path, atStart);
    return true;
}

bool FindExtendTarget(const AnchorPath& path, bool atStart, const PieceList& boundary, BezPoint cursor,
                      BezPoint* out)
{
    PathPiece tangent;
    if (!EndTangentPiece(path, atStart, &tangent))
        return false;
    *out = EndAnchor(path, atStart);
    PointList crossings;
    IntersectWithExtendedPath(tangent, boundary, crossings);
    if (crossings.empty())
        return false;
    BezPoint best = crossings[0];
    for (size_t i = 1; i < crossings.size(); i++)
        if (PointDistance(cursor, crossings[i]) < PointDistance(cursor, best) &&
            PieceParameter(crossings[i], tangent) >= 1.0)
            best = crossings[i];
    /* A first crossing behind the end that stays nearest leaves none. */
    if (PieceParameter(best, tangent) < 1.0)
        return false;
    *out = best;
    return true;
}

bool FindTrimTarget(const AnchorPath& path, bool atStart, const PieceList& boundary, BezPoint cursor,
                    BezPoint* out)
{
    PieceList pieces;
    if (!PathToPieces(path, pieces))
        return false;
    return FindTrimTarget(pieces, atStart, boundary, cursor, out);
}

bool FindTrimTarget(const PieceList& pieces, bool atStart, const PieceList& boundary, BezPoint cursor,
                    BezPoint* out)
{
    if (pieces.pieces.empty())
        return false;
    PointList crossings;
    IntersectPaths(pieces, boundary, crossings, atStart ? EXTEND_BEFORE_START : EXTEND_AFTER_END);
    return Nearest(crossings, cursor, out);
}

bool FindTrimPointNearCursor(const AnchorPath& path, bool atStart, BezPoint cursor, BezPoint* out)
{
    if (path.anchors.empty())
        return false;
    *out = EndAnchor(path, atStart);
    PieceList pieces;
    if (!PathToPieces(path, pieces))
        return false;
    PointList candidates;
    const std::vector<PathPiece>& list = pieces.pieces;
    for (size_t i = 0; i < list.size(); i++) {
        BezPoint foot = ProjectPointOnPiece(cursor, list[i]);
        double t = PieceParameter(foot, list[i]);
        if (t >= 0.0 && t <= 1.0) {
            candidates.push_back(foot);
        } else if (t > 1.0 && i + 1 < list.size()) {
            BezPoint next = ProjectPointOnPiece(cursor, list[i + 1]);
            if (PieceParameter(next, list[i + 1]) < 0.0)
                candidates.push_back(list[i + 1].p[0]);
        }
    }
    return Nearest(candidates, cursor, out);
}

static double Distance2(BezPoint a, BezPoint b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

bool ChooseBoundaryTarget(const BoundaryTargets& targets, BezPoint cursor, BezPoint* target, bool* extend)
{
    if (!targets.hasExtend && !targets.hasTrim)
        return false;
    *extend = !targets.hasTrim ||
              (targets.hasExtend && !(Distance2(cursor, targets.trim) < Distance2(cursor, targets.extend)));
    *target = *extend ? targets.extend : targets.trim;
    return true;
}

bool ReleaseExtends(const BoundaryTargets* boundary, bool beyond, BezPoint cursor)
{
    if (!boundary || (!boundary->hasExtend && !boundary->hasTrim))
        return beyond;
    if (!boundary->hasExtend)
        return false;
    return !boundary->hasTrim || Distance2(cursor, boundary->trim) >= Distance2(cursor, boundary->extend);
}

bool ExtendAnchorsTo(AnchorPath& path, bool atStart, BezPoint target)
{
    int count = (int)path.anchors.size();
    if (path.closed || count < 2)
        return false;
    int e = atStart ? 0 : count - 1;
    int n = InwardNeighbour(path.anchors.data(), count, atStart);
    if (n < 0)
        return false;
    PathAnchor& end = path.anchors[e];
    const PathAnchor& neighbour = path.anchors[n];
    Point2 p = ToF(target);
    if (p.x == end.p.x && p.y == end.p.y)
        return false;
    bool straight = HandleOn(end.in, end.p) && HandleOn(end.out, end.p) &&
                    HandleOn(atStart ? neighbour.in : neighbour.out, neighbour.p);
    if (straight) {
        /* The end slides along its line and stays the kind of anchor it was. */
        end.p = end.in = end.out = p;
        return true;
    }
    if (atStart)
        end.in = end.p;
    else
        end.out = end.p;
    PathAnchor added{p, p, p, true};
    if (atStart)
        path.anchors.insert(path.anchors.begin(), added);
    else
        path.anchors.push_back(added);
    return true;
}

bool TrimAnchorsAt(AnchorPath& path, BezPoint target, bool atStart, const CubicDivider& divide)
{
    int count = (int)path.anchors.size();
    if (path.closed || count < 2)
        return false;
    Point2 p = ToF(target);
    const Point2& other = path.anchors[atStart ? count - 1 : 0].p;
    if (p.x == other.x && p.y == other.y)
        return false;
    for (int i = 0; i + 1 < count; i++) {
        const PathAnchor& a = path.anchors[i];
        const PathAnchor& b = path.anchors[i + 1];
        const Point2 curve[4] = {a.p, a.out, b.in, b.p};
        if (!PointOnCurve(curve, p))
            continue;
        double t = NearestCurveParameter(curve, p);
        if (atStart && (t >= 1.0 || (p.x == b.p.x && p.y == b.p.y))) {
            /* The cut falls on the piece's end anchor (pieces are tested from
             * the first, so an interior anchor is found as the end of the
             * piece before it): that anchor becomes the first one as it is.
             * A new anchor at the cut would lie on it, a piece of no length
             * left at the start of the user's path. */
            path.anchors.erase(path.anchors.begin(), path.anchors.begin() + i + 1);
            path.anchors.front().in = path.anchors.front().p;
            return true;
        }
        const BezPoint c[4] = {ToD(a.p), ToD(a.out), ToD(b.in), ToD(b.p)};
        BezPoint left[4], right[4];
        divide(c, t, left, right);
        if (atStart) {
            bool corner = a.corner;
            path.anchors.erase(path.anchors.begin(), path.anchors.begin() + i + 1);
            path.anchors.front().in = ToF(right[2]);
            path.anchors.insert(path.anchors.begin(), PathAnchor{p, p, ToF(right[1]), corner});
        } else {
            path.anchors.resize(i + 2);
            path.anchors[i].out = ToF(left[1]);
            PathAnchor& cut = path.anchors[i + 1];
            cut.p = p;
            cut.in = ToF(left[2]);
            cut.out = ToF(left[3]);
        }
        return true;
    }
    return false;
}

std::vector<PixelDash> DashedLine(PixelPoint from, PixelPoint to)
{
    std::vector<PixelDash> dashes;
    double dh = to.h - from.h, dv = to.v - from.v;
    double length = std::hypot(dh, dv);
    if (length == 0.0)
        return dashes;
    double step = 8.0 / length;
    PixelPoint previous = from;
    bool dash = true;
    for (double t = 0.0; t < 1.0;) {
        t = std::min(1.0, t + step);
        PixelPoint next{(int)(from.h + dh * t), (int)(from.v + dv * t)};
        if (dash)
            dashes.push_back({previous, next});
        dash = !dash;
        previous = next;
    }
    return dashes;
}
