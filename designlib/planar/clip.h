// Clipping an element list to a region: face building keeps the lines of a
// design that fall inside a face (or outside it, for the box file writer).
#pragma once

#include <cstdint>

#include "designlib/core/elem.h"
#include "designlib/doc/layer.h"

// Cuts *list in place at the boundary of the region given by its closed
// chains regionList (copied; the caller's list is not changed) and frees
// the pieces on the unwanted side: keepInside 1 keeps class 1 pieces, 0 the
// class 2 ones; pieces on the boundary stay only when their line type is a
// fold type. Kept pieces carry their class in their order key. Crossings
// count within 0.02. regionTree must be null; retype and lineType are
// accepted for the callers' sake and change nothing. An empty list stays
// empty.
void loopClipToRegion(DesignElement *regionList, LayerNode *regionTree, uint8_t keepInside, int retype,
                      int lineType, DesignElement **list);
