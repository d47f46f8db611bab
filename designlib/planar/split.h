// Overlap splitting: removes double lines. Wherever a line or arc of one
// layer tree lies on a line or arc of another tree (or of the same tree)
// within a tolerance, the covered part of one of the two is taken out: a
// wholly covered element is deleted, one covered at an end is shortened,
// one covered in its middle is split in two. Lines that merely cross stay
// whole. Elements are cut in place; boxes, key ranges and order keys of the
// trees are consistent again afterwards.
//
// Module statics hold the tolerances and the overlap flag of the running
// call; not re-entrant.
#pragma once

#include <cstdint>

#include "designlib/core/elem.h"
#include "designlib/core/geom.h"
#include "designlib/doc/layer.h"
#include "designlib/planar/leafpairs.h"

// The line type given to an element found wholly covered; such elements
// are removed by the purge at the end of the call.
#define SPLIT_REMOVAL_MARK 32767

enum {
    SPLIT_NONE = 0,    // nothing to cut
    SPLIT_DELETE = 1,  // y is wholly covered
    SPLIT_KEEP = 2,    // keep only y from p1 to p2
    SPLIT_HOLE = 3     // keep y from its start to p1 and from p2 to its end
};

struct SplitWork {
    LayerScope scopeA;
    LayerScope scopeB;
    bool sameTree;
};

// Removes from tree a what lies on tree b (a and b may be the same tree:
// then of two coincident pieces the one with the larger line type gives
// way, with equal line types the one met on the A side). Tree b is never
// changed when it differs from a. Layers that are instances, of layer type
// 11, 99 or 991, or of type 1000..1999 with a positive attribute code are
// neither cut nor used to cut; only line/arc elements take part.
void splitOverlaps(LayerNode *a, LayerNode *b, float tolerance);

// The tests' probe of the overlap split's traversals of this thread
// (leafpairs.h): met is told the pairs of lines compared (B's, A's).
// Null: the traversals as built.
void splitSetProbe(const LeafPairsProbe *probe);

// How y must be cut because x lies on it (codes above); p1 and p2 start as
// y's start and end. Uses the tolerance of the running call (set by
// splitSetTolerance or splitOverlaps); a non-zero code sets the overlap flag.
void splitClassify(const Segment *x, const Segment *y, int *code, Point2 *p1, Point2 *p2);
bool splitCoincident(const Segment *x, const Segment *y, float tolerance);
bool splitArcsCoincide(const Segment *x, const Segment *y, float tolerance);
bool splitLinesCoincide(const Segment *x, const Segment *y, float tolerance);

// Applies a code to the element of a leaf. A split needs a free order key
// after the element's key in its enclosing layer (the following keys are
// shifted up by one to make room); when no key up to 30000 is free the
// element stays whole, as a double line left is harmless and a lost piece
// would open an outline.
void splitCut(LayerNode *leaf, int code, const Point2 *p1, const Point2 *p2);
// Raises by one the keys in [from, upTo) below node; nested layers keep
// their items' keys.
void splitShiftKeys(LayerNode *node, int16_t from, int16_t upTo);
LayerNode *splitNewLeaf(DesignElement *element, LayerNode *parent);
void splitLeafBounds(LayerNode *leaf);
// Removes every marked line/arc element of the tree (instances are not
// entered), each through its own leaf.
void splitPurgeMarked(LayerNode *root);
// The pruning test: box a (A side) and box b (B side) overlap when widened
// by the wide tolerance of the running call.
bool splitNodesNear(const BBox *a, const BBox *b);
bool splitSameScope(const LayerScope *a, const LayerScope *b);

// Sets the tolerance statics as splitOverlaps does and clears the overlap
// flag; for callers of splitClassify outside a run.
void splitSetTolerance(float tolerance);
bool splitOverlapFound(void);
