// Chain and layer helpers of the planar kernel, which the loop finder and
// the fold engine use too: the signed area of a chain, out-and-back spikes,
// walking the order keys of a layer tree, the parameter tolerance of an arc,
// the margin box test, and whether one element list lies along another.
// They hold no state between calls.
#pragma once

#include "designlib/core/elem.h"
#include "designlib/core/geom.h"
#include "designlib/doc/layer.h"
#include "designlib/planar/chainlayer.h"

// Signed area enclosed by a chain of lines, arcs and Beziers, counter-
// clockwise positive; an open chain is closed by the straight line from its
// end back to its start. Other kinds are skipped; 0 for an empty list.
float chainSignedArea(const DesignElement *list);

// True when y, following x in a chain, retraces x backwards.
bool elemIsReverseOf(const DesignElement *x, const DesignElement *y);

// Removes out-and-back pairs in place, freeing them; the pieces that then
// meet are tested again. The closing pair of a closed chain is not tested.
void chainDropSpikes(DesignElement **list);

// *out receives the smallest order key at least key among the tree's items
// (elements, and nested layers by their own key); LAYER_KEY_NONE when there
// is none, 0 for a null tree.
void layerKeyAtOrAfter(const LayerNode *tree, int key, int *out);
// layerKeyAtOrAfter for key + 1: walk a layer's items in key order from 0
// until the answer exceeds 30000.
void layerKeyAfter(const LayerNode *tree, int key, int *out);

// A parameter tolerance equal to 0.005 along the segment: 0.005 over the
// radius (the length for a straight segment) plus 0.00001.
float elemAngleTolerance(const Segment *seg);

// Strict overlap of two boxes each widened by margin. Inline and without
// early outs: the pair descents ask it of every node pair they meet, and
// which pairs overlap is as good as random to the branch predictor.
inline bool splitBoxesOverlap(const BBox *a, const BBox *b, float margin)
{
    return (a->xmin < b->xmax + margin) & (b->xmin < a->xmax + margin) & (a->ymin < b->ymax + margin) &
           (b->ymin < a->ymax + margin);
}

// Line or arc: the point's offset from the element's line or circle is
// below tolerance (how far along is not tested). Bezier: its distance to the
// curve is below tolerance. Other kinds: false.
bool elemPointNear(const Point2 *point, const DesignElement *element, float tolerance);

// Start, end and middle point of x all lie near y (the end and middle are
// tested only when the start passes).
bool elemLiesOn(const DesignElement *x, const DesignElement *y, float tolerance);

// Searches the tree below node (within box) for an item on which e lies or
// which lies on e: the shorter must lie on the longer. *found receives it
// or stays as it was.
void elemCoverSearch(const DesignElement *e, const BBox *box, LayerNode *node, float tolerance,
                     DesignElement **found);

// True when every element of list is closed or lies along an element of
// other (within 0.0254). The order keys of other's lines, arcs and Beziers
// are renumbered from 100 in steps of 1; its links are not changed.
bool elemListCoveredBy(const DesignElement *list, DesignElement *other);
