// Contour walk: the boundary of the region next to a point, found by walking
// the lines and arcs of a layer from that point and turning as sharply as
// possible to one side at every meeting, without splitting the drawing or
// building a graph first. The fold engine takes panel outlines with it
// (mode 0, closed walks only) and the offsetter follows offset pieces with it
// (mode 3, open walks along the elements' own directions).
//
// Each walk keeps its work state (neighbour cache, walked chain, detour
// state, hits) in a context record of its own. Shared between walks: the
// TraceHit pool, the step cap, and what the last walk reports
// (traceLastFailure, the side traceCurvature ranks for); like the element
// store and the query under it, the walk is for one thread.
#pragma once

#include <cstdint>

#include "designlib/core/elem.h"
#include "designlib/doc/filter.h"
#include "designlib/core/geom.h"
#include "designlib/doc/layer.h"

// Line types that mark walked pieces while a walk runs; none survives in a
// returned chain.
#define TRACE_LT_BRIDGE 32764
#define TRACE_LT_GUIDE_BACK 32765
#define TRACE_LT_ENTERED 32766
#define TRACE_LT_DETOUR 32767

// Far above any real walk: only a walk that never meets its start again gets
// there (the repetition test compares float geometry and may miss a cycle).
#define TRACE_STEP_CAP_DEFAULT 100000

// A walk that circles round this many crowded junctions in a row is stuck.
#define TRACE_DETOUR_RUN_LIMIT 11

// Why the last traceContour gave null (or, in mode 3, stopped early).
enum {
    TRACE_FAIL_NONE = 0,
    TRACE_FAIL_NO_START = 1,  // no element passes near the start point
    TRACE_FAIL_DEAD_END = 2,  // a piece with nothing ahead, or a walk that did not close (mode 0)
    TRACE_FAIL_REPEAT = 3,    // a walked piece came again
    TRACE_FAIL_DETOURS = 4,   // TRACE_DETOUR_RUN_LIMIT detour circles in a row
    TRACE_FAIL_STEP_CAP = 5
};

// One crossing found ahead of the current piece.
struct TraceHit {
    Segment seg;            // the crossed element's Segment (a guide's displayable one)
    uint8_t straightGuide;  // a straight guide: may be followed either way
    Point2 pointOnPiece;
    float alongPiece;
    Point2 pointOnCrossed;  // differs from pointOnPiece across a gap
    float alongCrossed;
    int16_t lineType;   // 1 for a guide
    int16_t penWeight;  // 2 for a guide
    int16_t auxType;    // 0 for a guide
    int16_t flags;      // 0 for a guide
    TraceHit *next;
};

// Walk modes besides 0 and 3: as mode 0, but a piece whose end is free
// (nothing there to turn onto) is walked back along itself, so that a slit
// or a dangling line becomes a spike of the closed walk instead of ending it.
#define TRACE_MODE_TURN_BACK 4

// Walks the layer of scope over the elements that filter lets through,
// starting on the element through *start heading at startAngle, turning left
// (side 0) or right (side 1) at each meeting. mode 0: only a walk that comes
// back to its start counts; mode 3: follows elements only in their own
// direction and an open walk is a result. size (mm) is the scale of gaps and
// features that may be stepped over. *startOut (callers pass start again)
// receives the start point moved onto the start element. Returns a new chain
// of lines and arcs owned by the caller, or null when the walk fails.
DesignElement *traceContour(LayerScope scope, const QueryFilter *filter, Point2 *start, float startAngle,
                            Point2 *startOut, int side, int mode, float size);

class TreeLeafIndex;
// traceContour over a scope whose node is the root of candidates, a tree
// without layers (as layerBuild makes one) filed in a leaf index: the
// walk's box gathers take its elements from the index, exactly as the
// region queries over the tree would hand them out, so that a tree balanced
// over an order other than the drawing's is not walked whole at every
// gather. With any other scope (or null candidates) the walk queries.
DesignElement *traceContourIndexed(const TreeLeafIndex *candidates, LayerScope scope, const QueryFilter *filter,
                                   Point2 *start, float startAngle, Point2 *startOut, int side, int mode,
                                   float size);

class ListLeafIndex;
// traceContour over the plain tree layerBuild would make of copies of the
// listed elements, without that tree: every gather takes the elements from
// the index in list order, as the region queries over that tree would hand
// them out. An index that is not usable gives no elements (and no walk).
DesignElement *traceContourListed(const ListLeafIndex *elements, const QueryFilter *filter, Point2 *start,
                                  float startAngle, Point2 *startOut, int side, int mode, float size);

// Pseudo-angle of a unit direction: grows with the polar angle over [0, 8).
float tracePseudoAngle(float x, float y);
// Turning term of an arc for the candidate ranking, for the side of the walk
// started last (left before any walk). 0 makes no sense for a line; callers
// pass arcs only.
float traceCurvature(const Segment *arc);
bool segIsFullCircle(const Segment *seg, float tolerance);
// Replaces a guide by a line/arc with its displayable Segment, line type 1,
// pen weight 2; the guide is freed.
void traceGuideToLine(DesignElement **element);

// Step cap of the walk (tests lower it); 0 restores the default.
void traceSetStepCap(int cap);
// Whether probes and the detour test use their indexes (the default) or go
// over the whole neighbour cache and walked chain; both give the same walks
// (tests compare them).
void traceSetIndexed(bool on);
// Records on the TraceHit free list (a diagnostic).
int traceHitPoolCount(void);
// Gives the hit pool's memory back once all its records are back.
void traceReleasePool(void);
// TRACE_FAIL_ reason of the last walk (a diagnostic).
int traceLastFailure(void);
// Runs the walk's clean-up on a walked chain (ownership passes in and back
// out): the marker pieces (line types TRACE_LT_BRIDGE to TRACE_LT_DETOUR)
// are replaced by real geometry as at the end of a walk of the given size.
DesignElement *traceCleanChain(DesignElement *chain, float size);
