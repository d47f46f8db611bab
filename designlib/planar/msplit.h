// Mutual splitting and piece classification of the loop and region module.
// Region operations and loop finding first cut every element where it
// crosses another (elements of two layer trees, or of one tree against
// itself), so that pieces meet only at their ends, and then label each piece
// inside, outside or on the boundary of a region. Also here: nearly straight
// Beziers replaced by lines, and doubled bridge lines marked.
//
// Marks carried in line types: a piece made at a crossing gets
// LOOP_SPLIT_MARK added (only when its line type is at most 2766) until
// loopClassifyPieces removes it; 99 is a bridge line, 32767 a bridge line
// whose reverse twin is in the same list. Classes go into order keys.
#pragma once

#include <cstdint>

#include "designlib/core/elem.h"
#include "designlib/planar/cisect.h"
#include "designlib/doc/layer.h"
#include "designlib/planar/leafpairs.h"

#define LOOP_SPLIT_MARK 30000
#define LOOP_SPLIT_MARK_MAX_TYPE 2766
// The bridge line: joins a hole into its outline by a keyhole (two twin
// lines), and in a design's own lines stands for a cut.
constexpr int16_t kLineTypeBridge = 99;
#define LOOP_BRIDGE_PAIR_TYPE 32767

enum {
    LOOP_CLASS_BOUNDARY = 0,
    LOOP_CLASS_INSIDE = 1,
    LOOP_CLASS_OUTSIDE = 2,
    LOOP_CLASS_VANISHING = 98,
    LOOP_CLASS_BRIDGE = 99
};

// A new straight line for a Bezier whose control points lie within 0.005 of
// its chord (or whose ends are closer than 0.005); null when it stays a curve.
DesignElement *loopBezierToLine(const DesignElement *bezier);
// Replaces such Beziers of the list in place and frees them.
void loopStraightenBeziers(DesignElement **head);

// Sets *found when any element of a crosses any element of b.
void loopTreesCross(LayerNode *a, LayerNode *b, bool *found);
// Gives every pair of twin bridge lines (type 99, one running back along
// the other) line type 32767.
void loopMarkBridgePairs(DesignElement *list);
// A hit list for (A, B) made into one for (B, A), sorted by the new tA.
void loopHitsSwap(CurveHit *hits, int count);
// Splits the leaf's element at the hits' tA (sorted ascending). mode 1 marks
// every piece once any point past the start was accepted (so an element
// touched only at its end is marked too); mode 2 only when it was cut.
void loopSplitLeaf(const CurveHit *hits, int count, int mode, LayerNode *leaf);

// Splitting at mutual crossings; a and b may be the same tree. The budget
// variants return the crossings handled (hits inside one of the two
// elements; elements meeting only at their ends do not count) and stop once
// the budget is used.
int loopSplitTreesBudget(int budget, LayerNode *a, LayerNode *b);
int loopSplitTreesOverlap(int budget, LayerNode *a, LayerNode *b);
void loopSplitTreesTol(LayerNode *a, LayerNode *b, float tolerance);
void loopSplitTrees(LayerNode *a, LayerNode *b);

// The tests' probe of the pair descents of this thread (leafpairs.h): met
// is told the pairs (A's element, B's) the descents compare, a leaf against
// itself only by the crossing test. Null: the descents as built.
void loopSetDescentProbe(const LeafPairsProbe *probe);
// loopSplitTrees splitting at most limit crossings (hits of a pair counted
// alike, at their ends too); *used the crossings split. False when the next
// pair would pass the limit: the descent ends there, the trees consistent,
// with the pieces cut so far.
bool loopSplitTreesBounded(LayerNode *a, LayerNode *b, int64_t limit, int64_t *used);

// Writes each element's class against the region into its order key and
// removes split marks. The second argument is always 0; the result carries
// no meaning.
int loopClassifyPieces(LayerNode *region, int unused, DesignElement *list);
