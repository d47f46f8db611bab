/*
 * Trim and extend on a path's anchors: which point a trim or an extension
 * goes to, the edits themselves, and the dashes of a prolongation line.
 *
 * The tool reads the path art's anchors from the host into an AnchorPath,
 * asks these functions, and writes the edited anchors back; they hold the
 * geometry so that it can be checked without a host. The worked end is the
 * path's first anchor when `atStart`, else its last.
 */
#pragma once

#include "plugins/boxtoolkit/geometry/PathPieces.h"

#include <functional>
#include <vector>

struct AnchorPath {
    std::vector<PathAnchor> anchors;
    bool closed = false;
};

/* Splits the cubic c at t into the parts before and after it (the host's
 * real Bezier division in the tool). */
typedef std::function<void(const BezPoint* c, double t, BezPoint* left, BezPoint* right)> CubicDivider;

bool EndTangentPiece(const AnchorPath& path, bool atStart, PathPiece* out);
bool PathToPieces(const AnchorPath& path, PieceList& list);

/* The cursor's foot on the end tangent lies at or beyond the worked end. */
bool CursorBeyondEnd(const AnchorPath& path, bool atStart, BezPoint cursor);
/* The foot when it lies at or beyond the end, else the end anchor; false
 * without an end tangent. */
bool ExtendPointTowardCursor(const AnchorPath& path, bool atStart, BezPoint cursor, BezPoint* out);
/* The crossing of the end tangent, beyond the end, with the boundary
 * prolonged at both ends that is nearest to the cursor; false (out: the end
 * anchor) when there is none. */
bool FindExtendTarget(const AnchorPath& path, bool atStart, const PieceList& boundary, BezPoint cursor,
                      BezPoint* out);
/* The crossing of the path, prolonged beyond its worked end, with the
 * boundary prolonged at both ends that is nearest to the cursor. */
bool FindTrimTarget(const AnchorPath& path, bool atStart, const PieceList& boundary, BezPoint cursor,
                    BezPoint* out);
/* The same over the path's pieces built once (a drag asks on every move). */
bool FindTrimTarget(const PieceList& pieces, bool atStart, const PieceList& boundary, BezPoint cursor,
                    BezPoint* out);
/* The point of the path nearest to the cursor, or the joint when the cursor
 * lies in the corner outside it; false (out: the worked end) when none. */
bool FindTrimPointNearCursor(const AnchorPath& path, bool atStart, BezPoint cursor, BezPoint* out);

/* The candidates over a boundary under the cursor; either may be missing. */
struct BoundaryTargets {
    bool hasExtend = false;
    BezPoint extend{0, 0};
    bool hasTrim = false;
    BezPoint trim{0, 0};
};

/* The target shown while dragging over a boundary: the trim target when it
 * is strictly nearer to the cursor, else the extension. False when there is
 * neither. */
bool ChooseBoundaryTarget(const BoundaryTargets& targets, BezPoint cursor, BezPoint* target, bool* extend);
/* Whether a release extends (else trims): over a boundary (null: none) the
 * nearer candidate, ties extending; without a candidate, extend when the
 * cursor is beyond the end. */
bool ReleaseExtends(const BoundaryTargets* boundary, bool beyond, BezPoint cursor);

/* Moves a straight end along its line to `target`, or adds a straight piece
 * from a curved end to it (the curve keeps its shape). False when nothing
 * changed: a closed path, fewer than two anchors, no inward neighbour, or a
 * target on the end anchor. */
bool ExtendAnchorsTo(AnchorPath& path, bool atStart, BezPoint target);
/* Cuts the path at `target` on it and drops the part beyond, toward the
 * worked end. A cut on an anchor keeps that anchor as the new end, never a
 * second anchor on top of it. False when nothing changed. */
bool TrimAnchorsAt(AnchorPath& path, BezPoint target, bool atStart, const CubicDivider& divide);

struct PixelPoint {
    int h;
    int v;
};
struct PixelDash {
    PixelPoint from;
    PixelPoint to;
};

/* Dashes of about 8 pixels with gaps as long between two view points;
 * none between equal points. */
std::vector<PixelDash> DashedLine(PixelPoint from, PixelPoint to);
