// Gap closing of the loop finder. Die lines drawn by hand often miss each
// other by a fraction of a millimetre, so that an outline does not close.
// Before tracing, every dead end (vertex of degree 1) of the edge graph is
// joined to the nearest line within the gap tolerance: snapped to that
// line's end when the end is about as near as the line itself, otherwise by
// a short new line to the foot, which cuts the target line. Short spurs that
// merely run back along a neighbouring line are retired (line type 99, pen
// weight 0) instead. The gap mode (4) of the loop finder only returns the
// new lines; face building obtains them through loopGapLines.
#pragma once

#include "designlib/core/elem.h"
#include "designlib/planar/loop.h"
#include "designlib/doc/layer.h"

// The loop finder's gap mode.
#define LOOP_MODE_GAPS 4
// Tolerances up to this close nothing.
#define LOOP_GAP_MIN_TOLERANCE 0.005f
// Mode 4 gives a layer up when splitting it handles this many crossings.
#define LOOP_GAP_CROSSING_BUDGET 10000

// The gap step on a built graph (duplicates already removed); nothing
// happens unless tolerance exceeds 0.005. Mode 4: the gap lines found are
// pushed on *gapLines (caller owns them) and the whole graph is released
// with its elements, whatever was found. Other modes: the gap
// lines, the cut-off parts of cut lines and the rest of the graph are built
// into a new graph (split at crossings, duplicates removed) that replaces
// *edges and *nodes; *gapLines is left empty. The group number of the
// layer is not touched. Without dead ends, or when nothing changes, the
// graph stays as it was (but for mode 4). A dead end joins its own edge
// (either half) only more than five tolerances along it, and its edge's
// other end only when the edge is longer than five tolerances.
void loopGapClose(int mode, float tolerance, LoopEdge **edges, LoopVertex **nodes, DesignElement **gapLines);

// Removes every edge whose two halves start at the same vertex and whose
// elements total less than 0.005 (the final step after gap closing, run in
// every mode).
void loopRemoveTinySelfLoops(LoopEdge **edges, LoopVertex **nodes);

// The loop finder's mode 4 on a tree: the tree is split at its own
// crossings (given up at 10000 crossings: no lines), the graph built and
// the tree freed (*tree cleared), duplicates removed and the gap step run.
// Returns the gap lines (owned by the caller) or null.
DesignElement *loopFindGapLines(LayerNode **tree, float tolerance);

// A tree as loopFindGapLines split it, kept for another gap step over the
// same lines: splitting costs far more than the graph and the gap step, and
// gives the same pieces whatever tolerance the gaps are closed with.
struct LoopGapSplit {
    LayerNode *tree = nullptr;  // a copy of the split tree, or null
    bool kept = false;          // tree (or the split giving up) stands for the lines
};
// loopFindGapLines that, with kept given, also keeps a copy of the split
// tree there (kept->kept false when it could not be copied).
DesignElement *loopFindGapLinesKept(LayerNode **tree, float tolerance, LoopGapSplit *kept);
// What loopFindGapLines would give, with this tolerance, on a new tree of
// the lines kept->tree was split from; the kept tree is used up.
DesignElement *loopGapLinesOfKept(LoopGapSplit *kept, float tolerance);
void loopGapSplitFree(LoopGapSplit *kept);

// A new tree (automatic key step) of copies of the layer's lines, arcs and
// Beziers of the cut and crease line types (1..9, 13, 15, 16, 223, 224),
// followed by copies of extra; with typesOneAndNineteen set, of line types
// 1 and 19 only and no extra. Null when none. The layer is read with its
// sub-layers, group markers off.
LayerNode *loopLayerCutTree(Design *design, LayerNode *layer, const DesignElement *extra,
                            int typesOneAndNineteen);

// Lines that close the gaps of a layer's cut and crease lines (with the
// extra list, e.g. creases, taken in), then of its type-1 and type-19 lines
// alone, joined, tiny ones dropped and split at their mutual crossings; a
// new list owned by the caller, or null. Without a layer, the items of the
// design's root layer up to key 10199 whose first attribute (layer type) is
// at most 2 give the lines. unused is always 0.
DesignElement *loopGapLines(Design *design, LayerNode *layer, const DesignElement *extra, int unused,
                            float tolerance);
