// Contour nesting and hole bridging of the loop and region module. Region
// intersection and loop finding hand over unordered lists of closed
// contours (outlines, holes, islands in holes); face building wants every
// outline as one closed chain that already runs around its holes. This
// module orders such a list from the outside in, turns outlines counter-
// clockwise and holes clockwise, and joins each hole into the outline around
// it by a keyhole: two coincident straight lines of line type 99 (one each
// way) from the hole's rightmost point to the nearest boundary to its right.
//
// Groups: a contour numbered 1000 or more starts a group of its own, one
// numbered 999 or less belongs to the group before it. Bridging keeps the
// pieces of a group as separate contours in chain order; merging concatenates
// them.
//
// Every contour handled here carries a layer tree over its elements (one is
// built where missing). The tree's leaves own the elements: freeing a
// contour's tree frees its chain.
#pragma once

#include <cstdint>

#include "designlib/doc/contour.h"
#include "designlib/core/elem.h"
#include "designlib/core/geom.h"
#include "designlib/doc/layer.h"

// Number at which a contour starts a group of its own.
#define NEST_GROUP_START 1000

// Nests and bridges *list in place (loopNestContours), then merges each
// group into one contour (loopMergeBridged). Afterwards every contour of the
// list is one closed chain without a tree. *counter is the caller's sequence
// counter, counted on.
void loopNestAndBridge(Contour **list, int16_t *counter);

// The nesting and bridging step alone: *list is replaced by the ordered,
// bridged list, each contour keeping (or getting) its tree. Outlines come
// counter-clockwise (class 1), each followed by the pieces and holes of its
// group; an island in a hole and a differently numbered contour inside an
// outline become outlines of their own. A hole whose ray to the right meets
// nothing is dropped and freed. joining is always 1 (accepted for the
// callers' sake). Contours without elements are freed.
void loopNestContours(int joining, Contour **list, int16_t *counter);

// True when inner lies inside outer: its box within outer's box widened by
// 0.005, its first start not outside, and the last of its start, its
// rightmost point and (when both lie on outer's boundary) its element ends
// that is not on the boundary classifies inside. A contour lying wholly on
// the other's boundary is not inside it. Both need trees.
bool loopContourInside(Contour *inner, Contour *outer);

// Rightmost point of the tree's elements: the walk follows the child whose
// box reaches further right (the left one only when strictly further) and
// compares, at the leaf, the element's start, its end and its turning points;
// the first of equals wins. *element and *parameter (a parameter of the
// element's CurveParam) tell where the point lies. False, element null, for a
// tree without curve elements.
bool loopTreeRightmost(LayerNode *tree, Point2 *point, DesignElement **element, float *parameter);

// The crossing nearest to *point of the ray from *point to the right (as far
// as the tree's box reaches, plus 1) with the tree's elements, among those
// whose x lies above point->x - 0.005. *found tells whether there is one;
// then *hit, *element and *parameter (on the element) describe it.
void loopRayRight(LayerNode *tree, const Point2 *point, bool *found, Point2 *hit, DesignElement **element,
                  float *parameter);

// ---- Contour lists ---------------------------------------------------------------

// Unlinks the contour from *from and appends it at the end of *to.
void loopContourMove(Contour *contour, Contour **from, Contour **to);
// Each contour's sequence becomes (*counter + 1) x 1000 as *counter counts up.
void loopNumberContours(Contour *list, int16_t *counter);
// Reverses the contour's chain (the tree is rebuilt over it, automatic key
// step) and sets its class to 3 - class.
void loopContourReverse(Contour *contour);
// For the list's first contour and every contour numbered 1000 or more: the
// following contours numbered 999 or less are appended to its chain and
// released. Every remaining contour is left without a tree.
void loopMergeBridged(Contour **list);

// Puts the contour's elements into one list in tree order and frees its tree
// keeping them: for callers that edit the chain of a contour with a tree.
void loopContourTakeTree(Contour *contour);
