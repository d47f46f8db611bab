// Edge graph of a layer for the loop finder: the points where cut and
// crease lines meet are vertices (LoopVertex), each maximal chain of
// elements between two such points is an edge, kept as two LoopEdge halves
// (partners). The half leaving the chain's start holds copies of the
// chain's elements in their own direction; its partner, leaving the chain's
// end, holds none and stands for the same elements reversed. Loop tracing
// and gap closing work on this graph; the edges can also be turned back into
// a layer with one sub-layer per edge.
//
// The layer's elements must already be split at their crossings and carry
// non-zero order keys (trees built by layerBuild do): an element whose order
// key is 0 counts as taken by an earlier build and never enters the graph.
// Building marks every element it takes with order key 0, so a layer can be
// turned into a graph once.
//
// Group markers: the number of a group (begin) marker is the layer type of
// its layer (a LayerInfo's first attribute); numbers 1001 to 1999 are group
// numbers of the loop finder.
//
// Records come from the loop pools (loop.h); not re-entrant.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "designlib/doc/contour.h"
#include "designlib/core/elem.h"
#include "designlib/planar/loop.h"
#include "designlib/core/geom.h"
#include "designlib/doc/layer.h"

// Group number when the layer holds no group marker of 1001 to 1999.
#define LOOP_GROUP_NONE 1000
#define LOOP_GROUP_FIRST 1001
#define LOOP_GROUP_LAST 1999
// Positions per block layer of a large edge layer.
#define LOOP_EDGE_LAYER_BLOCK 10000

// ---- Element marks --------------------------------------------------------------

// Whether an element of this line type may be chained in either direction;
// the directed types 10, 12 and 41..80 chain only head to tail. A split mark
// on the type is looked through.
bool loopTypeUndirected(int16_t lineType);
// A bridge line of hole bridging that the graph leaves out: line type 99
// (split mark looked through) with a pen weight other than 32767.
bool loopIsLeftOutBridge(const DesignElement *element);
// Removes the split mark (LOOP_SPLIT_MARK added to the line type) from every
// element of the list; the bridge-pair type 32767 is no mark.
void loopClearSplitMarks(DesignElement *list);

// ---- The layer walk ---------------------------------------------------------------

// The curve elements of a layer in layer order, with the group marker met
// before each, and an index of their end points. One walk serves one graph
// build: the next free element is found by resuming where the last search
// stopped (elements never become free again), and the candidates at a chain
// end come from the index instead of a tree query, in the same order.
struct LoopLayerWalk;

// Collects the layer (one whole-layer query in marker mode; the markers are
// freed). Null for a null tree or when memory runs out.
LoopLayerWalk *loopLayerWalkOpen(LayerNode *tree);
void loopLayerWalkClose(LoopLayerWalk **walk);

// The next curve element of the layer whose order key is not 0, or null.
// Every element passed loses its split mark; a left-out bridge line passed
// gets order key 0. Group markers of 1001..1999 passed set *group.
DesignElement *loopNextFree(LoopLayerWalk *walk, int16_t *group);

// The elements of the tree with an end at point (geomSamePoint), other than
// excluded: *count counts them all; those with a non-zero order key that are
// no left-out bridge and fit the direction (a directed element must start at
// the point when searching forward and end there when searching backward)
// are linked, in layer order, through their own next links into
// *candidates. With a walk of the same tree the walk's index answers,
// otherwise a query of the tree near the point (margin 0.005).
void loopCandidatesAt(LayerNode *tree, LoopLayerWalk *walk, const Point2 *point, bool backward,
                      const DesignElement *excluded, DesignElement **candidates, int *count);

// Marks a layer element taken (order key 0) and returns a copy of it (null
// when memory runs out). The copy carries order key 0 too.
DesignElement *loopTakeCandidate(DesignElement *element);

// ---- Building and editing the graph ------------------------------------------------

// Attaches edge at the vertex at point (the first vertex of *nodes at the
// same point is reused, otherwise a new one is pushed on the front of
// *nodes): the edge goes on the front of the vertex's list, its vertex is
// set and the degree rises by one. Returns the vertex (null when memory ran
// out). The builder's point index speeds the search; loopNodeAttach alone
// scans the list.
LoopVertex *loopNodeAttach(LoopEdge *edge, const Point2 *point, LoopVertex **nodes);

// Builds the graph of the layer into *edges and *nodes (both start empty;
// edges pushed in pairs, the element-holding half first). *group starts at
// 1000 and takes the number of the last group marker of 1001 to 1999 in the
// layer. one is always 1. Split marks are removed from the layer's elements.
// Vertex labels number the connected components from 1 (the label as
// merged while building; a vertex's word holds it unclipped, its label is
// clipped to 32767).
void loopBuildGraph(LayerNode *tree, int one, int16_t *group, LoopEdge **edges, LoopVertex **nodes);

// Detaches the edge from its start vertex (degree down by one) and clears
// its next-around link; its vertex field keeps the vertex it left from.
void loopEdgeDetach(LoopEdge *edge);
// Removing many edges in one pass over the list: each edge's halves lose
// their elements and their vertices and are noted in the set; the sweep
// then unlinks every noted half and gives it back to the pool.
void loopEdgeRemoveDeferred(LoopEdge *edge, std::unordered_set<LoopEdge *> *removed);
void loopEdgeSweepRemoved(LoopEdge **edges, const std::unordered_set<LoopEdge *> &removed);
// Unlinks the edge from the graph's list (linked through next); nothing
// happens when it is not in the list.
void loopEdgeUnlink(LoopEdge *edge, LoopEdge **edges);
// Removes the whole edge (the half and its partner): both element lists
// freed, both halves detached and unlinked, records back to the pool.
// Vertices left without edges stay in the vertex list.
void loopEdgeRemove(LoopEdge *edge, LoopEdge **edges);

// Removes duplicated edges: of two edges between the same two vertices
// with the same length (within 0.005) enclosing (almost) no area, not
// crossing each other, the later one at the vertex goes. At most one removal
// per vertex and call; *count receives the number removed.
void loopRemoveDuplicateEdges(LoopEdge **edges, LoopVertex **nodes, int *count);

// A new layer tree (new root) with one sub-layer per element-holding half,
// named "F%d" with n and keyed n (n its 1-based position in the list). A
// list longer than LAYER_KEY_MAX halves, whose positions do not fit the
// keys, is laid out in block layers "B1", "B2", ... (keyed 1, 2, ...) of
// LOOP_EDGE_LAYER_BLOCK positions each, the sub-layers keyed from 1 inside
// each block; layer order stays list order. The sub-layers' trees are built
// over the halves' own element lists (shared, not copied). *count receives
// the number of halves; *root is null for an empty list.
void loopEdgesToLayer(LoopEdge *edges, LayerNode **root, int *count);

// Gives the whole graph back to the pools (element lists freed when
// freeElements is set) and clears both heads.
void loopGraphRelease(LoopEdge **edges, LoopVertex **nodes, bool freeElements);

// ---- Contours --------------------------------------------------------------------

// Concatenates the element lists of the contour list, in order, into one
// list (returned, owned by the caller) and releases the contours; their
// trees are freed keeping the elements. *contours is cleared.
DesignElement *loopContoursToList(Contour **contours);
