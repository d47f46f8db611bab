// Small tools of the outline analysis on loops of cut lines: lengths and
// sizes of contour lists, turning and splitting chains, telling narrow holes,
// and the numbering of structures and folds after a build.
#pragma once

#include "designlib/core/elem.h"
#include "designlib/doc/contour.h"
#include "designlib/doc/layer.h"
#include "designlib/fold/foldrec.h"

// Sum of the element lengths of every contour of the list.
float contourListLength(const Contour *list);
// Drops (frees) every contour whose box is less than size wide or high, or
// whose absolute area is below (width + height) x factor.
void contourDropSmall(float size, float factor, Contour **list);
// Splits the chain at its point nearest to p and puts the first part behind
// the second: the chain then starts there.
void chainRotateToPoint(const Point2 *p, DesignElement **chain);
// A closed chain is narrow when its inward offset by 5 leaves nothing, or
// less than half of its area.
bool chainIsNarrow(const DesignElement *chain);
// Cuts off the last stretch of the loop that returns to a point it passed
// (the last element A with a later element B ending where A ends, the last
// such B): the elements after A up to B become a new loop inserted after
// this one. Both get fresh trees. Returns whether it split.
bool loopSplitAtTouch(Contour *loop);
// Each loop with elements becomes a piece record (outline = its elements,
// outside and face layer = its tree) appended to *pieces; the contour
// records go back to the pool and *loops is cleared. Returns the count.
int fstructPiecesFromLoops(Contour **loops, FoldPanel **pieces);
// Structures without a group become their own group, numbered by position.
void fstructNumberStructures(Design *document);
// Gives every closed fold without an order number the next numbers after
// the highest one, then renumbers repeated numbers past all given ones.
void fstructNumberFolds(Design *document);
