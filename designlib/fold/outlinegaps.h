// Gaps in the outline of a fold structure: the places where the cut lines
// of a structure layer come close without meeting, closed with new cut lines
// (and ringed with circles of line type 2) or only ringed (line type 3) so
// that the user sees them.
#pragma once

#include "designlib/core/elem.h"
#include "designlib/doc/layer.h"
#include "designlib/loops/gapclose.h"

// Finds the joins between open ends of the layer's lines of line type 1 or
// 19 that lie at most distance + 0.005 apart, and returns one marker circle
// per join not shorter than shortest. With keep (may be null) the gaps are
// closed: the joins (cut lines, pen weight 2) are added to the layer as
// "JOINLINES" with the layer's last key + 1, a copy of them is appended to
// *keep, and the circles get line type 2; without it nothing changes and
// the circles get line type 3.
DesignElement *fstructFindGaps(DesignElement **keep, LayerNode *layer, float shortest, float distance);
// The same, and with split given: where split->kept, the lines split there
// (by an earlier call on a layer of the same lines) stand in for the
// layer's, and are used up; else the split of the layer's lines is kept
// there for a later call.
DesignElement *fstructFindGapsKept(DesignElement **keep, LayerNode *layer, float shortest, float distance,
                                   LoopGapSplit *split);
