/*
 * Path pieces: the geometry of the trim and extend tool.
 *
 * A host path (anchors with in and out handles, single precision) becomes a
 * list of cubic pieces in double precision; the functions here answer what
 * the tool asks of them: straight or curved, where pieces or their chord
 * lines cross, where a point lies along a piece, the nearest point of a
 * piece, and the crossings of pieces and paths prolonged beyond their ends.
 * The thin wrappers over the Bezier kernel (32-bit curves in, the kernel's
 * forms inside) serve the double-line check and the 3D fold view as well.
 *
 * Free functions over plain records, no state of their own; main thread only
 * (the kernel keeps its tolerance in a module static). Nothing here reads the
 * host: the host-reading forms hand their segments to the functions below.
 */
#pragma once

#include "designlib/core/geom.h"
#include "designlib/toolkit/bezpol.h"

#include <vector>

/* ------------------------------------------------------------ records */

/* One anchor as the host's path suite gives it. */
struct PathAnchor {
    Point2 p;
    Point2 in;
    Point2 out;
    bool corner;
};

/* Start anchor, its out handle, the end anchor's in handle, the end anchor. */
struct PathPiece {
    BezPoint p[4];
};

typedef std::vector<BezPoint> PointList;

struct PieceList {
    std::vector<PathPiece> pieces;
    bool firstSeen = false;
    BezPoint first{0.0, 0.0};
    BezPoint lastOut{0.0, 0.0};
};

/* Left (least x), top (greatest y), right (greatest x), bottom (least y). */
struct CurveRect {
    float left;
    float top;
    float right;
    float bottom;
};

/* ------------------------------------------------------ kernel wrappers */

/* Segments a[0]-a[1] and b[0]-b[1] at the kernel tolerance 0.01. The
 * parameter and point arrays take four entries each (an overlap fills
 * several). Returns the kernel's count. */
int IntersectLineSegments(const Point2* a, const Point2* b, double* paramsA, double* paramsB, Point2* points);

/* Curves of degree 1 to 3 at the kernel tolerance 0.01. The arrays take
 * BEZ_MAX_HITS entries. Points are copied for a positive result, two for an
 * overlap (-1). Returns the kernel's result. */
int IntersectPolyCurves(const Point2* a, int degreeA, const Point2* b, int degreeB, double* paramsA,
                        double* paramsB, Point2* points);

void SubCurve(const Point2* curve, double t0, double t1, Point2* out);
Point2 NearestPointOnCurve(Point2 point, const Point2* curve);
CurveRect CurveBounds(const Point2* curve);
double NearestCurveParameter(const Point2* curve, Point2 point);
double NearestCurveParameter(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                             Point2 point);
/* Closer than 0.01 to the curve. */
bool PointOnCurve(const Point2* curve, Point2 point);
bool PointOnCurve(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                  Point2 point);

/* ------------------------------------------------------ piece operations */

/* A straight piece from a to b (handles on their anchors). */
PathPiece StraightPiece(BezPoint a, BezPoint b);
/* The piece's control points as the kernel's 32-bit curve. */
void PieceToCurve(const PathPiece& piece, Point2* curve);

double PointDistance(BezPoint a, BezPoint b);
bool PieceIsCurved(const PathPiece& piece);
bool PointOnChordLine(const PathPiece& piece, BezPoint point);
bool ChordsParallel(const PathPiece& a, const PathPiece& b);
/* Where the point lies along the piece: 0..1 on it; for a curved piece,
 * below 0 on the start tangent before the start, above 1 on the end tangent
 * past the end. */
double PieceParameter(BezPoint point, const PathPiece& piece);
BezPoint ProjectPointOnPiece(BezPoint point, const PathPiece& piece);

/* Each appends to `points` and never clears it; true when something was
 * appended. */
bool IntersectChordLines(const PathPiece& a, const PathPiece& b, PointList& points);
bool IntersectCurvedPieces(const PathPiece& a, const PathPiece& b, PointList& points);
/* Crossings of curved `curve` with the whole chord line of straight `line`. */
bool IntersectCurveWithLine(const PathPiece& curve, const PathPiece& line, PointList& points);
bool IntersectPieces(const PathPiece& a, const PathPiece& b, PointList& points);

/* The start tangent runs from P0 toward P1 (P2 when P1 sits on P0); the end
 * tangent from P2 (P1 when P2 sits on P3) to P3. */
PathPiece StartTangent(const PathPiece& piece);
PathPiece EndTangent(const PathPiece& piece);

/* The straight piece from the tangent source to the worked end anchor of an
 * open path; parameters above 1 lie beyond that end. False for a closed path,
 * fewer than two anchors, or an end whose every neighbour duplicates it. */
bool EndTangentFromAnchors(const PathAnchor* anchors, int count, bool closed, bool atStart, PathPiece* out);
/* Index of the anchor next to the worked end that is no duplicate of it, or
 * -1 when every other anchor is one. */
int InwardNeighbour(const PathAnchor* anchors, int count, bool atStart);

void AddAnchorToPieces(PieceList& list, BezPoint anchor, BezPoint in, BezPoint out);
/* Clears the list, then appends every anchor (anchor 0 once more when
 * closed). False for fewer than two anchors. */
bool AnchorsToPieces(const PathAnchor* anchors, int count, bool closed, PieceList& list);

/* Crossings of x with b prolonged at both ends; true when `points` is not
 * empty. */
bool IntersectWithExtendedPath(const PathPiece& x, const PieceList& b, PointList& points);

enum ExtensionKind {
    EXTEND_NONE = 0,
    EXTEND_BEFORE_START = 1,
    EXTEND_AFTER_END = 2,
    EXTEND_BOTH = 3
};

/* Crossings of a (prolonged as `kind` asks) with b (prolonged at both ends).
 * When a and b are the same path, the crossings at its own joints are
 * dropped. True when `points` is not empty. */
bool IntersectPaths(const PieceList& a, const PieceList& b, PointList& points, int kind);

/* 1 on the path, 2 on the prolongation before its start, 3 on the one after
 * its end, 0 elsewhere. */
int ClassifyPointOnPieces(BezPoint point, const PieceList& list);

/* First point equal to `point` within 0.00001 in x and y, or `last`. */
PointList::iterator FindPoint(PointList::iterator first, PointList::iterator last, BezPoint point);
