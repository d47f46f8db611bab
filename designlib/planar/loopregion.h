// Region intersection of the loop and region module: the panel contents
// clip print groups to panels with it. Two regions, each a closed chain of
// lines, arcs and Beziers (or several, bridged into one), are cut at their
// mutual crossings; the pieces of each that lie inside the other, and the
// pieces both boundaries share, are joined into closed loops, which contour
// nesting then turns into bridged outlines. Regions that do not cross are
// answered by point tests alone.
//
// Trees: both trees handed in must be built with layerBuild over their own
// lists, in list order. The point classifier relinks the elements of a region
// that is not one continuous chain in tree order, which for such a tree is
// the list's own order; any other tree would reorder list A.
#pragma once

#include <cstdint>

#include "designlib/doc/contour.h"
#include "designlib/core/elem.h"
#include "designlib/planar/loop.h"
#include "designlib/doc/layer.h"

// Name and number of a contour made by the loop closer.
#define LOOP_REGION_NAME "H         "
#define LOOP_REGION_NUMBER 1000

// The intersection of region A (listA, treeA) and region B (listB, treeB)
// into *out (set to the list of contours made, possibly empty; the caller
// owns them). operation must be 0. List and tree A are not changed. List and
// tree B belong to the call in every branch: split and freed, or handed over
// to the result — when B lies inside A (or coincides with it) the one
// contour returned holds list B itself, the same element records, without a
// tree. When A lies inside B the contour holds a copy of list A. Contours of
// crossing regions come out of contour nesting: closed chains, holes bridged
// in, named LOOP_REGION_NAME and numbered LOOP_REGION_NUMBER.
void loopRegionIntersect(DesignElement *listA, LayerNode *treeA, DesignElement *listB, LayerNode *treeB,
                         int operation, Contour **out);

// The general path for regions that cross: appends to *out one contour per
// closed loop of the intersection (each with its tree), before nesting. List
// A is copied; list and tree B are consumed.
void loopRegionOp(DesignElement *listA, DesignElement *listB, LayerNode *treeB, int operation, Contour **out);

// ---- Helpers (open chains from the chain pool) -------------------------------------

// Copies the pieces of list whose class (order key) is keptClass or 0 into
// open chains: runs of kept pieces go to the end of *kept, runs of boundary
// pieces, grouped into closed rings where they meet, to the end of
// *boundary. A vanishing piece (class 98) does not break a run.
void loopCollectChains(DesignElement *list, int keptClass, LoopChain **kept, LoopChain **boundary);

// Joins kept and boundary chains into closed loops and appends each loop
// that is not a sliver to *out as a contour with its tree. Every chain of
// both lists is used or freed; both heads are cleared.
void loopCloseChains(LoopChain **kept, LoopChain **boundary, Contour **out);

// Each chain, in list order, takes over the chain that starts where it ends
// while exactly one such chain exists.
void loopJoinUnique(LoopChain **list);

// When the first and the last element of the closed chain retrace each other
// at the seam, both are freed and *dropped set; two arcs that add up to more
// than a full turn only set *dropped.
void loopDropSeamSpike(DesignElement **list, bool *dropped);

// Trims each element (full circles apart) whose end overshoots the next
// element's start by less than 0.01 at that start.
void loopTrimJoints(DesignElement *list);

// Moves the element's start onto point: a Bezier's first control point, a
// line's start (length recomputed), an arc's start (refitted; a straight
// line when the start now equals its end). A full circle is left as it is.
void loopSetStart(const Point2 *point, DesignElement *element);

// Appends chain at the end of *list.
void loopChainAppend(LoopChain *chain, LoopChain **list);
int loopChainCount(const LoopChain *list);
