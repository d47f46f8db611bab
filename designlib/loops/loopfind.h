// The loop finder: the closed loops drawn in a layer of cut and crease lines
// (the outlines of a design's pieces, the holes in them) and the open lines
// left over. It builds the edge graph of the layer, removes doubled edges,
// closes small gaps, traces the loops and hands them back as Contours,
// classified by nesting depth or nested and bridged for face building,
// depending on the mode. Face building calls it directly and through
// loopFindLoopsLayer, which files the loops back into the layer as
// sub-layers.
//
// Precondition: the layer's elements are split at their crossings and carry
// non-zero order keys (callers pass trees built by layerBuild). An element
// whose order key is already 0 counts as taken by an earlier graph build
// and silently never enters the graph.
//
// Work records come from the loop pools; not re-entrant.
#pragma once

#include <cstdint>

#include "designlib/doc/contour.h"
#include "designlib/core/elem.h"
#include "designlib/loops/gapclose.h"
#include "designlib/planar/loop.h"
#include "designlib/doc/layer.h"

enum {
    LOOP_MODE_FACE = 0,   // loops for face building: numbered by group, nested and bridged
                          // (mode 4, LOOP_MODE_GAPS, gives only the lines closing the gaps)
    LOOP_MODE_DEPTH = 7,  // loops classed by nesting depth
    LOOP_MODE_OPEN = 8    // depth classes, open chains as class 3, the outer check
};

// Contour classes of the results.
enum {
    LOOP_CLASS_OUTLINE = 1,  // counter-clockwise, odd nesting depth
    LOOP_CLASS_HOLE = 2,     // clockwise, even nesting depth
    LOOP_CLASS_OPEN = 3      // an open chain (mode 8)
};

// Level of a contour whose number is a real group number.
#define LOOP_GROUP_LEVEL 10

// Finds the loops of *tree (see the precondition above).
// - Modes 0, 7, 8 free the layer's elements and leave its root in place as an
//   empty branch with an empty box (LayerInfo kept), ready for sub-layers;
//   mode 4 frees the tree and clears *tree. A null *tree finds nothing.
// - *gapLines: mode 4's new gap lines (owned by the caller), else null.
// - *areaSum, *areaDiff: 0. *outerFlag: 1 in mode 8 when the outer check
//   fails, else 0.
// - *contours (owned by the caller, each with its tree) and *count: the
//   number of rings turned into contours (tiny ones dropped afterwards still
//   count; mode 0 counts on as the nesting's sequence counter); in mode 8 the
//   number of contours in the list; 0 when nothing was found. The count
//   stops at 32767 (the list is not cut short).
// - *level: 10 in mode 0, 0 otherwise.
// Mode 0: contours numbered by the layer's group number (1000 without a
// group marker of 1001..1999), level 10 for a real group; two or more are
// nested and bridged without merging. Mode 7: classes 1 and 2 by depth,
// sequence = depth, holes first. Mode 8: also the open chains (class 3,
// between holes and outlines) and the outer check. Other modes find
// nothing and leave *tree as it is.
void loopFindLoops(int mode, float tolerance, LayerNode **tree, DesignElement **gapLines, float *areaSum,
                   float *areaDiff, int16_t *outerFlag, Contour **contours, int16_t *count, int16_t *level);

// Each ring, in order, becomes a new contour pushed on the front of
// *contours: the elements of its edges concatenated, a tree over them
// (automatic key step), the number, level 10 when the number is neither
// below 1 nor 1000 (else 0), and the class. Edge and ring records go back to
// their pools; *rings is cleared. *count (may be null) counts the contours
// made, up to 32767.
void loopRingsToContours(LoopRecord **rings, int16_t number, int16_t orientationClass, Contour **contours,
                         int16_t *count);

// Frees the contours without elements or whose element lengths total 0.01
// or less.
void loopDropTinyContours(Contour **contours);

// The contour with the largest box width + height (the first of equals);
// null for an empty list.
Contour *loopLargestContour(Contour *contours);

// Whether the largest contour encloses the others: 0 when it does; 1 when it
// is open (its first start is not its last end; it is then closed by a
// straight line for the test) or the list is empty; 2 when at least as many
// other contours start outside it as inside (and some do). An open contour
// whose start lies on the boundary is judged by its end.
int loopOuterCheck(Contour *contours);

// Stable sort by class: 2 first, then 3, then 1, then any other class.
void loopSortByClass(Contour **contours);

// Reverses the contour's chain when the class its signed area gives (1 for
// a positive area, 2 otherwise) differs from its class; the class stays.
void loopMatchOrientation(Contour *contour);

// ---- Writing the loops back --------------------------------------------------------

// loopFindLoops on the layer; when the layer tree still exists afterwards
// (modes 0, 7 and 8) the contours become its sub-layers (loopWriteSubLayers,
// "OUTSIDEN" chosen in mode 8 when the outer flag is set). Mode 4 only
// returns the gap lines. Nothing else is handed back: the contour records
// are released, their elements and trees stay in the layer.
void loopFindLoopsLayer(int mode, float tolerance, LayerNode **tree, DesignElement **gapLines, float *areaSum,
                        float *areaDiff, int16_t *outerFlag);

// Files *contours under layer as sub-layers named "F<n>" (outlines), "H<n>"
// (class 2) or "N<n>" (class 3); in mode 8 grouped, in list order, under
// group layers "OUTSIDE" (or "OUTSIDEN" when outsideNotClosed is set),
// "NONLOOPS" and "INSIDE" keyed k0 + 100, k0 + 200, ... (k0 the layer's
// highest key), each restarting positions at 1 and keys at the step;
// otherwise directly under the layer with keys k0 + step, k0 + 2 step, ...
// Keys never pass LAYER_KEY_MAX (later ones share it, in order). A sub-layer's
// first attribute is number % 1000 + 1000 (0 for number 0), its second the
// contour's level when level is not 0. Every contour record is released
// (*contours cleared); elements and trees stay in the layer. With count 0
// nothing is filed and the contours are freed. unused is always 0.
void loopWriteSubLayers(LayerNode *layer, int16_t level, int mode, int outsideNotClosed, int unused,
                        Contour **contours, int16_t count);
