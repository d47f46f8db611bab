// Loop tracing of the loop finder: walks the edge graph (edgegraph.h) from
// the rightmost point of the drawing, leaving upward, and at every vertex
// takes the outgoing edge with the sharpest turn to the right, so that the
// outer boundary of a connected drawing is followed counter-clockwise with
// the outside on its right. Every edge is used once. A walk that comes back
// to a vertex on its path closes a loop there; a walk that runs into a dead
// end gives back its last edges as open pieces. What is left (holes drawn
// as separate loops, for instance) is traced by later walks from the
// rightmost remaining point.
//
// Angles are polar angles in [0, 2pi) of tangents: leaving a vertex at
// parameter 0.001 of the first element, arriving at 0.999 of the last.
#pragma once

#include "designlib/core/elem.h"
#include "designlib/planar/loop.h"
#include "designlib/core/geom.h"

// Rings of total length up to this are dropped as noise.
#define LOOP_RING_MIN_LENGTH 0.005f

// Angle of the element's tangent at parameter 0.001.
void loopStartAngle(const DesignElement *element, float *angle);
// Angle leaving the edge's start vertex: of its first element, or for a half
// without elements of a reversed copy of its partner's last element.
void loopEdgeAngle(const LoopEdge *edge, float *angle);
// Whether the chain a followed by b turns right (clockwise) where a ends;
// a straight joint counts as a right turn.
bool loopJointTurn(const DesignElement *a, const DesignElement *b);
// Parameter of the Bezier's largest x: the best of 0, 1 and the roots of
// x'(t) = 0 clamped to [0, 1] (the first of equals).
float loopCubicMaxX(const DesignElement *bezier);

// The half-edge a fresh walk starts on and its start vertex: the one through
// the rightmost point of all elements, leaving upward. Null outputs for an
// empty list.
void loopTraceStart(LoopEdge *edges, LoopVertex **node, LoopEdge **edge);
// The half-edge leaving node with the sharpest turn to the right after the
// incoming half (which holds its elements); the only one when there is one;
// null when none leaves.
void loopNextEdge(const LoopEdge *incoming, const LoopVertex *node, LoopEdge **out);

// Copies of the ring's elements, edge by edge, in order (owned by caller).
void loopRingElements(const LoopRecord *ring, DesignElement **list);
// Unlinks the vertex from the list and gives it back to the pool.
void loopNodeRemove(LoopVertex *node, LoopVertex **nodes);

// Traces the whole graph: consumes *edges and *nodes (both empty after, the
// records back in the pools) and appends the closed loops to *rings and the
// open pieces to *openPieces. A ring's edges are linked through next in walk
// order and hold their elements in walk direction; an open piece holds one
// edge and its end vertex as reference (given back to the pool already:
// compare, do not follow). Rings of total length up to 0.005 are freed.
// The vertices' word serves the walk as scratch.
void loopTraceLoops(LoopEdge **edges, LoopVertex **nodes, LoopRecord **rings, LoopRecord **openPieces);
