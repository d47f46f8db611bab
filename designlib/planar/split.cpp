// Overlap splitting, called by the fold structure build on the cut and
// crease lines of a structure before gaps, loops and faces are searched, and
// by the panel contents to take out of one tree what lies on another.
//
// A paired descent over the two trees prunes by boxes widened by only the
// tolerance plus 0.005, so far-apart parts are never compared. A shortened
// leaf updates only its own box (its ancestors' boxes stay larger, which is
// safe for pruning); a split refreshes upwards. Marked elements are purged
// in one pass at the end.
#include "designlib/planar/split.h"

#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

#include "designlib/doc/curve.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/leafpairs.h"
#include "designlib/planar/workbound.h"
#include "designlib/core/xform.h"
#include "designlib/doc/elemcurve.h"

// The free-key search stops here: keys up to 29999 are handed out by the
// numbering, and key + 1, key + 2, ... must not wrap past 32767.
#define SPLIT_KEY_LIMIT 30000

static float splitTolerance;
static float splitWideTolerance;
static bool splitOverlapFlag;
// Elements split in two so far (each a new leaf, the only way the traversal
// makes nodes).
static unsigned long splitPiecesMade;

// The work of the running call against its bounds (see workbound.h). The
// bounds need the number of lines of the two trees, which is counted only
// once the work passes the bounds' floors: the calls of real designs
// mostly never get there and never pay for the count.
static LayerNode *splitRootA, *splitRootB;
static int64_t splitPairsUsed, splitPiecesUsed;
static int64_t splitPairsLimit, splitPiecesLimit;  // 0 while not known
static int64_t splitLines;                         // -1 while not counted
static bool splitStopped;                          // a bound was reached

static int64_t countLines(LayerNode *root)
{
    int64_t n = 0;
    NodeStack stack;
    nodeStackInit(&stack);
    nodeStackPush(&stack, root);
    while (stack.count > 0) {
        LayerNode *x = nodeStackPop(&stack);
        if (x == nullptr)
            continue;
        if (x->type == NODE_LEAF) {
            n += x->element != nullptr && x->element->kind == ELEM_LINE;
            continue;
        }
        if (x->type == NODE_INSTANCE || (x->info != nullptr && x->info->instance != nullptr))
            continue;
        nodeStackPush(&stack, x->right);
        nodeStackPush(&stack, x->left);
    }
    nodeStackFree(&stack);
    return n;
}

static int64_t splitBound(WorkBoundKind kind)
{
    if (splitLines < 0)
        splitLines = countLines(splitRootA) + (splitRootB != splitRootA ? countLines(splitRootB) : 0);
    return workBoundLimit(kind, splitLines);
}

// Counts one unit of work of the kind; false (and the call stopped) once
// its bound is passed.
static bool splitSpend(WorkBoundKind kind, int64_t *used, int64_t *limit)
{
    ++*used;
    if (*limit == 0) {
        if (*used <= workBoundLimit(kind, 0))
            return true;
        *limit = splitBound(kind);
    }
    if (*used <= *limit)
        return true;
    workBoundCharge(kind, *used, *limit);
    splitStopped = true;
    return false;
}

void splitSetTolerance(float tolerance)
{
    splitTolerance = tolerance;
    splitWideTolerance = static_cast<float>(static_cast<double>(tolerance) + 0.005);
    splitOverlapFlag = false;
}

bool splitOverlapFound(void)
{
    return splitOverlapFlag;
}

// The traversal tests every node pair it meets: kept inline there, and
// without early outs, since which pairs are near is as good as random to
// the branch predictor (the four tests are evaluated alike either way).
static inline bool nodesNear(const BBox *a, const BBox *b)
{
    float m = splitWideTolerance;
    return (b->xmax > a->xmin - m) & (b->xmin < a->xmax + m) & (b->ymax > a->ymin - m) & (b->ymin < a->ymax + m);
}

bool splitNodesNear(const BBox *a, const BBox *b)
{
    return nodesNear(a, b);
}

bool splitSameScope(const LayerScope *a, const LayerScope *b)
{
    if (a->node != b->node || a->pathCount != b->pathCount)
        return false;
    for (int i = 0; i < a->pathCount && i < SCOPE_PATH_MAX; i++)
        if (a->path[i] != b->path[i])
            return false;
    return true;
}

// ---- Coincidence -----------------------------------------------------------------

static bool alongInside(float along, float length)
{
    return along > -GEOM_TOL && along < length + GEOM_TOL;
}

// Whether p may lie within the tolerance of s's circle, as geomProject
// measures it: only a distance clearly beyond it (by far more than the
// rounding of a float projection) says no.
static inline bool mayLieOnCircle(const Point2 *p, const Segment *s, float tolerance)
{
    const double dx = (double)p->x - s->centre.x, dy = (double)p->y - s->centre.y;
    const double offset = std::sqrt(dx * dx + dy * dy) - s->radius;
    const double slack = 1e-3 + 1e-5 * (std::fabs((double)p->x) + std::fabs((double)p->y) +
                                        std::fabs((double)s->centre.x) + std::fabs((double)s->centre.y) +
                                        std::fabs((double)s->radius));
    return !(std::fabs(offset) > tolerance + slack);
}

bool splitArcsCoincide(const Segment *x, const Segment *y, float tolerance)
{
    // The overlap needs two ends inside the other arc, each within the
    // tolerance of its circle (an end inside but further off fails the
    // test below): fewer than two ends near the other circle settle it
    // without the angles, which a crowd of arcs round one spot asks of
    // every pair.
    if (mayLieOnCircle(&x->start, y, tolerance) + mayLieOnCircle(&x->end, y, tolerance) +
            mayLieOnCircle(&y->start, x, tolerance) + mayLieOnCircle(&y->end, x, tolerance) <
        2)
        return false;
    float lo = 1e10f, hi = -1e10f, dev = 0;
    Point2 foot;
    float along, offset;
    const Point2 *xEnds[2] = {&x->start, &x->end};
    for (const Point2 *p : xEnds) {
        geomProject(p, y, &foot, &along, &offset);
        if (alongInside(along, y->length)) {
            lo = std::fmin(lo, along);
            hi = std::fmax(hi, along);
            dev = std::fmax(dev, std::fabs(offset));
        }
    }
    const Point2 *yEnds[2] = {&y->start, &y->end};
    const float yAt[2] = {0, y->length};
    for (int i = 0; i < 2; i++) {
        geomProject(yEnds[i], x, &foot, &along, &offset);
        if (alongInside(along, x->length)) {
            lo = std::fmin(lo, yAt[i]);
            hi = std::fmax(hi, yAt[i]);
            dev = std::fmax(dev, std::fabs(offset));
        }
    }
    if (hi - GEOM_TOL <= lo)
        return false;
    Point2 middle;
    geomSegPointAt(y, (lo + hi) / 2, &middle);
    geomProject(&middle, x, &foot, &along, &offset);
    if (alongInside(along, x->length))
        dev = std::fmax(dev, std::fabs(offset));
    return dev <= tolerance && std::fabs(offset) < tolerance;
}

bool splitLinesCoincide(const Segment *x, const Segment *y, float tolerance)
{
    Point2 foot;
    float a1, a2, o1, o2;
    geomProject(&x->start, y, &foot, &a1, &o1);
    geomProject(&x->end, y, &foot, &a2, &o2);
    float dev = std::fmax(std::fabs(o1), std::fabs(o2));
    float span = std::fabs(a1 - a2);
    // Parallel within 1 in 50 over the common part.
    return dev < tolerance && std::fmax(a1, a2) > tolerance && std::fmin(a1, a2) < y->length - tolerance &&
           span > 50 * std::fabs(std::fabs(o1) - std::fabs(o2)) && span > GEOM_TOL;
}

bool splitCoincident(const Segment *x, const Segment *y, float tolerance)
{
    bool xStraight = x->radius < 0, yStraight = y->radius < 0;
    if (xStraight != yStraight)
        return false;
    return xStraight ? splitLinesCoincide(x, y, tolerance) : splitArcsCoincide(x, y, tolerance);
}

// ---- Classification ----------------------------------------------------------------

// Short pieces: a short y is deleted when it lies along x (not across it);
// a short x never cuts a long y.
static int classifyShort(const Segment *x, const Segment *y)
{
    float t = splitTolerance;
    float lx = x->length, ly = y->length;
    if (ly >= t)
        return SPLIT_NONE;
    Point2 foot;
    float a1, a2, o1, o2;
    if (lx >= t) {
        geomProject(&y->start, x, &foot, &a1, &o1);
        geomProject(&y->end, x, &foot, &a2, &o2);
        bool on = std::fabs(o1) < GEOM_TOL && std::fabs(o2) < GEOM_TOL && alongInside(a1, lx) &&
                  alongInside(a2, lx);
        return on && std::fabs(a1 - a2) > 0.9f * ly - GEOM_TOL ? SPLIT_DELETE : SPLIT_NONE;
    }
    if ((geomSamePoint(&y->start, &x->start) && geomSamePoint(&y->end, &x->end)) ||
        (geomSamePoint(&y->start, &x->end) && geomSamePoint(&y->end, &x->start)))
        return SPLIT_DELETE;
    if (lx <= GEOM_TOL || ly <= GEOM_TOL)
        return SPLIT_NONE;
    geomProject(&y->start, x, &foot, &a1, &o1);
    geomProject(&y->end, x, &foot, &a2, &o2);
    bool on = std::fabs(o1) < t && std::fabs(o2) < t && alongInside(a1, lx) && alongInside(a2, lx);
    return on ? SPLIT_DELETE : SPLIT_NONE;
}

void splitClassify(const Segment *x, const Segment *y, int *code, Point2 *p1, Point2 *p2)
{
    float t = splitTolerance;
    *code = SPLIT_NONE;
    *p1 = y->start;
    *p2 = y->end;
    float lx = x->length, ly = y->length;
    if (lx < t || ly < t) {
        *code = classifyShort(x, y);
    } else if (splitCoincident(x, y, t)) {
        Point2 f1, f2;
        float a1, a2, o1, o2;
        geomProject(&x->start, y, &f1, &a1, &o1);
        geomProject(&x->end, y, &f2, &a2, &o2);
        if (std::fabs(o1) > t || std::fabs(o2) > t)
            return;
        if (y->radius >= 0) {
            // On a circle the projection of one end may have gone round the
            // other way (past y's start); trust the other end and x's length.
            bool sameTurn = (x->sweep > 0) == (y->sweep > 0);
            float f = sameTurn ? lx : -lx;
            float d = f - a2 + a1;
            if (std::fabs(d) > 2 * t) {
                if ((d <= 0) == (a1 > ly - t))
                    a2 = a1 + f;
                else
                    a1 = a2 - f;
            }
        }
        float e = ly - t;
        if (a1 < t) {
            if (a2 > e) {
                *code = SPLIT_DELETE;
            } else if (a2 >= t) {
                *code = SPLIT_KEEP;
                *p1 = f2;
            }
        } else if (a1 > e) {
            if (a2 < t) {
                *code = SPLIT_DELETE;
            } else if (a2 <= e) {
                *code = SPLIT_KEEP;
                *p2 = f2;
            }
        } else if (a2 > a1) {
            if (a2 < e) {
                *code = SPLIT_HOLE;
                *p1 = f1;
                *p2 = f2;
            } else {
                *code = SPLIT_KEEP;
                *p2 = f1;
            }
        } else if (a2 <= t) {
            *code = SPLIT_KEEP;
            *p1 = f1;
        } else {
            *code = SPLIT_HOLE;
            *p1 = f2;
            *p2 = f1;
        }
    }
    if (*code != SPLIT_NONE)
        splitOverlapFlag = true;
}

// ---- Cutting -------------------------------------------------------------------------

void splitLeafBounds(LayerNode *leaf)
{
    DesignElement *e = leaf->element;
    if (e == nullptr)
        return;
    geomSegUpdate(&e->line.seg);
    geomBBoxEmpty(&leaf->box);
    elemBBox(e, &leaf->box);
}

LayerNode *splitNewLeaf(DesignElement *element, LayerNode *parent)
{
    LayerNode *leaf = nodeNew();
    leaf->type = NODE_LEAF;
    leaf->parent = parent;
    leaf->info = nullptr;
    leaf->element = element;
    leaf->right = nullptr;
    leaf->unbounded = 0;
    leaf->lowKey = leaf->highKey = element->orderKey;
    splitLeafBounds(leaf);
    return leaf;
}

void splitShiftKeys(LayerNode *node, int16_t from, int16_t upTo)
{
    NodeStack stack;
    nodeStackInit(&stack);
    nodeStackPush(&stack, node);
    while (stack.count > 0) {
        LayerNode *x = nodeStackPop(&stack);
        if (x == nullptr || x->highKey < from || x->lowKey >= upTo)
            continue;
        if (x->lowKey >= from)
            x->lowKey++;
        if (x->highKey < upTo)
            x->highKey++;
        if (x->type == NODE_LEAF) {
            if (x->element != nullptr)
                x->element->orderKey = x->highKey;
            continue;
        }
        if (x->info != nullptr)
            continue;
        nodeStackPush(&stack, x->right);
        nodeStackPush(&stack, x->left);
    }
    nodeStackFree(&stack);
}

// Moves one end of e to p; a no-op when p is that end already (an arc
// trimmed at its own end would otherwise be re-derived through an angle
// difference and a full circle would collapse).
static void trimTo(int mode, const Point2 *p, DesignElement *e)
{
    const Point2 *end = mode == 1 ? &e->line.seg.end : &e->line.seg.start;
    if (end->x == p->x && end->y == p->y)
        return;
    elemTrimAt(mode, p, e);
}

static void splitInTwo(LayerNode *leaf, const Point2 *p1, const Point2 *p2)
{
    DesignElement *e = leaf->element;
    LayerNode *s = nullptr;
    for (LayerNode *x = leaf->parent; x != nullptr; x = x->parent) {
        s = x;
        if (x->info != nullptr)
            break;
    }
    const LayerNode *keys = s != nullptr ? s : leaf;
    int key = e->orderKey;
    int free = 0;
    for (int k = key + 1; k <= SPLIT_KEY_LIMIT; k++) {
        int found;
        layerKeyAtOrAfter(keys, k, &found);
        if (found != k) {
            free = k;
            break;
        }
    }
    if (free == 0)
        return;
    if (!splitSpend(WORK_OVERLAP_PIECES, &splitPiecesUsed, &splitPiecesLimit))
        return;
    splitPiecesMade++;
    if (free > key + 1 && s != nullptr) {
        splitShiftKeys(s->left, static_cast<int16_t>(key + 1), static_cast<int16_t>(free));
        splitShiftKeys(s->right, static_cast<int16_t>(key + 1), static_cast<int16_t>(free));
    }
    DesignElement *copy = elemCopy(e);
    copy->next = nullptr;
    copy->orderKey = static_cast<int16_t>(key + 1);
    trimTo(1, p1, e);
    trimTo(2, p2, copy);
    // The copy may hang on the layer's free right side only when nothing in
    // the layer's left side comes after e; elsewhere that would put key + 1
    // to the right of higher keys, so the leaf itself becomes the branch.
    LayerNode *receiver;
    if (s != nullptr && s->right == nullptr && s->left != nullptr && s->left->highKey <= key) {
        s->right = splitNewLeaf(copy, s);
        receiver = s;
        splitLeafBounds(leaf);
        nodeChainForget(leaf);
    } else {
        LayerNode *left = splitNewLeaf(e, leaf);
        LayerNode *right = splitNewLeaf(copy, leaf);
        leaf->type = NODE_BRANCH;
        leaf->left = left;
        leaf->right = right;
        receiver = leaf;
    }
    nodeRefreshUp(receiver->left);
}

void splitCut(LayerNode *leaf, int code, const Point2 *p1, const Point2 *p2)
{
    if (leaf == nullptr || leaf->type != NODE_LEAF || leaf->element == nullptr)
        return;
    DesignElement *e = leaf->element;
    if (e->kind != ELEM_LINE || e->lineType == SPLIT_REMOVAL_MARK)
        return;
    switch (code) {
    case SPLIT_DELETE:
        e->lineType = SPLIT_REMOVAL_MARK;
        break;
    case SPLIT_KEEP:
        trimTo(2, p1, e);
        trimTo(1, p2, e);
        splitLeafBounds(leaf);
        // The ancestors keep their (larger) boxes, but not a chain state
        // that the moved ends may have broken.
        nodeChainForget(leaf);
        break;
    case SPLIT_HOLE:
        splitInTwo(leaf, p1, p2);
        break;
    default:
        break;
    }
}

// ---- Traversal -----------------------------------------------------------------------

// Asked of every node the traversal goes into: inline.
static inline bool layerSkipped(const LayerNode *node)
{
    const LayerInfo *info = node->info;
    if (info == nullptr)
        return false;
    if (info->instance != nullptr || node->type == NODE_INSTANCE)
        return true;
    int type = info->layerType;
    if (type == 11 || type == 99 || type == 991)
        return true;
    return type >= 1000 && type <= 1999 && info->attrCode > 0;
}

// The smaller of the box's sides as fminf gives it (a side that is not a
// number gives way to the other), without the call into libm that fminf
// is: the traversal asks it of nearly every node pair. Only compared, so
// which zero of two is of no account.
static inline float smallerSide(const BBox *box)
{
    const float w = box->xmax - box->xmin, h = box->ymax - box->ymin;
    if (std::isnan(w))
        return h;
    if (std::isnan(h))
        return w;
    return h < w ? h : w;
}

static thread_local const LeafPairsProbe *traversalProbe = nullptr;

void splitSetProbe(const LeafPairsProbe *probe)
{
    traversalProbe = probe;
}

// Whether the traversal compares the elements of a leaf pair (B's, A's):
// two different lines.
static inline bool linesCompared(const DesignElement *eb, const DesignElement *ea)
{
    return eb != nullptr && ea != nullptr && eb->kind == ELEM_LINE && ea->kind == ELEM_LINE && eb != ea;
}

// How one line of a compared pair must be cut because the other lies on it:
// in a tree against itself the one of the larger line type gives way, else
// A's. True when that is B's.
static inline bool classifyPair(const SplitWork *work, const DesignElement *eb, const DesignElement *ea, int *code,
                                Point2 *p1, Point2 *p2)
{
    if (work->sameTree && eb->lineType > ea->lineType) {
        splitClassify(&ea->line.seg, &eb->line.seg, code, p1, p2);
        return true;
    }
    splitClassify(&eb->line.seg, &ea->line.seg, code, p1, p2);
    return false;
}

static void compareLeaves(const SplitWork *work, const LeafPairsProbe *probe, LayerNode *leafB, LayerNode *leafA)
{
    DesignElement *eb = leafB->element, *ea = leafA->element;
    if (!linesCompared(eb, ea))
        return;
    if (__builtin_expect(probe != nullptr, 0) && probe->met != nullptr)
        probe->met(probe->context, eb, ea);
    if (eb->lineType == SPLIT_REMOVAL_MARK || splitStopped)
        return;
    if (!splitSpend(WORK_OVERLAP_PAIRS, &splitPairsUsed, &splitPairsLimit))
        return;
    int code;
    Point2 p1, p2;
    const bool cutsB = classifyPair(work, eb, ea, &code, &p1, &p2);
    if (code != SPLIT_NONE)
        splitCut(cutsB ? leafB : leafA, code, &p1, &p2);
}

// One step of the paired descent. A node being descended is paired first
// with its left child and then, in a later step, with its right child as it
// is by then: a cut may have turned a leaf into a branch or given a layer a
// right child, and those pieces take part in the comparisons still to come.
struct PairStep {
    LayerNode *b;
    LayerNode *a;
    // 0 compare the pair, 1 pair b's right child, 2 a's right child. As wide
    // as the padding it sits in: a byte written and the step then copied
    // whole stalls the copy on every push.
    intptr_t rightOf;
};

// A step written in place, field by field: built aside and copied in, its
// halves are stored apart and then loaded as one, which stalls the copy on
// every push.
static inline void pushStep(std::vector<PairStep> *steps, LayerNode *b, LayerNode *a, intptr_t rightOf)
{
    steps->emplace_back();
    PairStep &s = steps->back();
    s.b = b;
    s.a = a;
    s.rightOf = rightOf;
}

// Once the traversal has taken the leaf-pair list, each step has one of
// these on a stack of its own (the steps stay as small as without the
// list): the slice of the list below the pair and (in a step waiting for a
// right child) where in it the right child's pairs start (see msplit.cpp's
// pushChild).
struct StepSlice {
    uint32_t begin, end, rest;
    // The places of a and b in the list (kLeafPairsNoPlace where it does
    // not know them; else their pairs lie below them).
    uint32_t placeA, placeB;
    // In a step waiting for a right child: the left child was a left one
    // the list knows, of a node that had a right one, so the pairs past
    // rest lie below the right child (see leafPairsIsLeft).
    uint8_t pastLeft;
};

// Node pairs with no listed leaf pair below them are passed over like pairs
// whose boxes are apart: the same leaf pairs are compared, in the same
// order. The list is taken only after as many steps as SPLIT_PAIRS_AFTER
// (and asked for again at four, sixteen, ... times as many): where the
// boxes prune well (keys in drawing order) it would cost more than it
// saves (see DESCENT_PAIRS_AFTER) ...
#define SPLIT_PAIRS_AFTER 1024
// ... and only when by then more than this many node pairs were met for
// every pair of leaves compared (see DESCENT_PAIRS_PER_LEAF_PAIR).
#define SPLIT_PAIRS_PER_LEAF_PAIR 64
// Giving the steps already waiting their slices costs a pass over each
// one's parent slice (see msplit.cpp).
#define SPLIT_SLICE_WORK_PER_PAIR 16

struct SplitTraversal {
    const SplitWork *work;
    const LeafPairsProbe *probe;  // the tests' (splitSetProbe), as at the start
    LayerNode *rootA, *rootB;
    LeafPairs *pairs;  // the near leaf pairs, or null
    // No layer below the roots is one the traversal passes over (see
    // traverseToPair), once the list is taken.
    bool noneSkippedBelow;
    unsigned long piecesAtList;  // splitPiecesMade when the list was taken
    std::vector<LayerNode *> pathA, pathB;
    std::vector<PairStep> steps;
    std::vector<StepSlice> slices;  // in step with steps once the list is taken
    uint64_t visits;
    long pairCount, leafPairs;  // steps and leaf pairs met before the list
};

// Gives every waiting step (the one in hand pushed back last) the slice of
// the list just taken, each narrowed from the one below it (a step's pair
// lies below the pairs of the steps under it). A side whose node is the
// one of the step below keeps its slice and place; else the node is
// sought next to that one's place (a child of it), or looked up. A step
// waiting for its right child whose next step is its left child pair keeps
// the right child's pairs past that one's, as the traversal does. False
// once that costs more than a few passes over the list.
static bool sliceWaitingSteps(LeafPairs *pairs, const std::vector<PairStep> &steps, std::vector<StepSlice> *slices)
{
    uint64_t work = 0, bound = SPLIT_SLICE_WORK_PER_PAIR * (uint64_t)pairs->pairs.size() + 65536;
    uint32_t begin = 0, end = (uint32_t)pairs->pairs.size();
    slices->resize(steps.size());
    for (size_t i = 0; i < steps.size(); i++) {
        StepSlice &slice = (*slices)[i];
        slice.begin = slice.rest = begin;
        slice.pastLeft = 0;
        if (i == 0) {
            slice.placeA = leafPairsRootPlace(pairs, LEAF_PAIRS_A, steps[0].a);
            slice.placeB = leafPairsRootPlace(pairs, LEAF_PAIRS_B, steps[0].b);
            // The roots the list was built from hold every pair.
            if (slice.placeA == kLeafPairsNoPlace || slice.placeB == kLeafPairsNoPlace) {
                work += 2 * (uint64_t)(end - begin);
                end = leafPairsNarrowChild(pairs, LEAF_PAIRS_A, steps[0].a, kLeafPairsLookUp, begin, end,
                                           &slice.placeA);
                end = leafPairsNarrowChild(pairs, LEAF_PAIRS_B, steps[0].b, kLeafPairsLookUp, begin, end,
                                           &slice.placeB);
            }
            slice.end = end;
            continue;
        }
        const PairStep &below = steps[i - 1];
        StepSlice &under = (*slices)[i - 1];
        bool sameA = steps[i].a == below.a, sameB = steps[i].b == below.b;
        slice.placeA = under.placeA;
        slice.placeB = under.placeB;
        uint32_t place = kLeafPairsNoPlace;
        for (LeafPairsSide side : {LEAF_PAIRS_A, LEAF_PAIRS_B}) {
            if (side == LEAF_PAIRS_A ? sameA : sameB)
                continue;
            work += (uint64_t)(end - begin);
            if (work > bound)
                return false;
            uint32_t &own = side == LEAF_PAIRS_A ? slice.placeA : slice.placeB;
            const uint32_t from = own == kLeafPairsNoPlace ? kLeafPairsLookUp : own;
            end = leafPairsNarrowChild(pairs, side, side == LEAF_PAIRS_A ? steps[i].a : steps[i].b, from, begin, end,
                                       &own);
            place = own;
        }
        slice.end = end;
        // The step below waits for the right child on the side its next
        // step went down into the left one of.
        const LeafPairsSide waited = below.rightOf == 1 ? LEAF_PAIRS_B : LEAF_PAIRS_A;
        if (below.rightOf != 0 && (waited == LEAF_PAIRS_A ? sameB && !sameA : sameA && !sameB) &&
            place != kLeafPairsNoPlace) {
            const uint32_t parentPlace = waited == LEAF_PAIRS_A ? under.placeA : under.placeB;
            if (leafPairsIsLeft(pairs, waited, parentPlace, place)) {
                under.rest = end;
                under.pastLeft = 1;
            }
        }
    }
    return true;
}

// The slice of a child pair, narrowed on the side it went down from the
// parent's slice past from (for a right child, the parent's rest); *known
// says whether the list knows the child (else it keeps the parent's whole
// slice), *isLeft whether it is the left child of the parent's node there.
// Inline at both its calls, as msplit.cpp's pushChild.
static inline __attribute__((always_inline)) StepSlice childSlice(LeafPairs *pairs, const StepSlice &parent,
                                                                  bool intoB, LayerNode *child, bool right,
                                                                  bool *known, bool *isLeft)
{
    StepSlice s = parent;
    s.rest = s.begin;
    s.pastLeft = 0;
    const LeafPairsSide side = intoB ? LEAF_PAIRS_B : LEAF_PAIRS_A;
    uint32_t &place = intoB ? s.placeB : s.placeA;
    const uint32_t parentPlace = place, from = right ? parent.rest : parent.begin;
    uint32_t end =
        leafPairsNarrowChild(pairs, side, child, parentPlace, from, parent.end, &place, right && parent.pastLeft);
    *known = place != kLeafPairsNoPlace;
    *isLeft = *known && !right && leafPairsIsLeft(pairs, side, parentPlace, place);
    if (*known) {
        s.begin = s.rest = from;
        s.end = end;
    }
    return s;
}

// A pair whose slice holds one leaf pair compares that pair or nothing:
// straight, where the boxes nest and no layer below could be passed over
// (see msplit.cpp's descentToPair), else down the parent links to the two
// leaves, with the tests and choices the steps would make. False when the
// leaves have since been cut. The steps down compare the pair unless a box
// test fails on the way, which where boxes nest happens exactly when the
// leaves' own test fails, or a node they would go into is a layer passed
// over: only the step's own nodes can be, where no layer below the roots
// is.
static bool traverseToPair(SplitTraversal *t, const PairStep &step, const StepSlice &slice)
{
    const LeafPairs::Pair pair = t->pairs->pairs[slice.begin];
    LayerNode *leafA = leafPairsLeaf(t->pairs, LEAF_PAIRS_A, pair.a);
    LayerNode *leafB = leafPairsLeaf(t->pairs, LEAF_PAIRS_B, pair.b);
    if (leafA == nullptr || leafB == nullptr || leafA->type != NODE_LEAF || leafB->type != NODE_LEAF)
        return false;
    const bool straight = t->pairs->nested && t->noneSkippedBelow && slice.placeA != kLeafPairsNoPlace &&
                          slice.placeB != kLeafPairsNoPlace;
    if (!straight &&
        (!leafPairsPathDown(step.a, leafA, &t->pathA) || !leafPairsPathDown(step.b, leafB, &t->pathB)))
        return false;
    if (leafA == leafB)
        return true;  // a line never takes itself out
    if (straight) {
        t->visits++;
        bool entered = (step.a->type == NODE_LEAF || !layerSkipped(step.a)) &&
                       (step.b->type == NODE_LEAF || !layerSkipped(step.b));
        if (entered && nodesNear(&leafA->box, &leafB->box))
            compareLeaves(t->work, t->probe, leafB, leafA);
        return true;
    }
    size_t i = 0, j = 0;
    for (;;) {
        LayerNode *b = t->pathB[j], *a = t->pathA[i];
        if (i + j > 0) {
            t->visits++;
            if (!nodesNear(&a->box, &b->box))
                return true;
        }
        bool bInner = b->type != NODE_LEAF, aInner = a->type != NODE_LEAF;
        if (!bInner && !aInner) {
            compareLeaves(t->work, t->probe, b, a);
            return true;
        }
        bool descendB = bInner && (!aInner || smallerSide(&b->box) > smallerSide(&a->box));
        if (layerSkipped(descendB ? b : a))
            return true;
        if (descendB)
            j++;
        else
            i++;
    }
}

// A slice this long or shorter is looked through for pairs other than of a
// line with itself; longer ones seldom hold so few.
#define SPLIT_SELF_PAIRS_CHECKED 16

// Of a pair of a tree against itself below two nodes the list knows, while
// no line was split in two since the list was taken (so every node is one
// the list knows, and every leaf is whole): how many pairs of its slice are
// not of a line with itself, 0 or 1 (that one moved to the slice's front);
// else 2. A line never takes itself out, so the pair compares what it
// would with only the other pair, or nothing.
static int pairsBesideSelfPairs(const SplitTraversal *t, const StepSlice &slice)
{
    LeafPairs *list = t->pairs;
    if (!list->oneTree || splitPiecesMade != t->piecesAtList || slice.placeA == kLeafPairsNoPlace ||
        slice.placeB == kLeafPairsNoPlace || slice.end - slice.begin < 2 ||
        slice.end - slice.begin > SPLIT_SELF_PAIRS_CHECKED)
        return 2;
    LeafPairs::Pair *p = list->pairs.data();
    uint32_t other = slice.begin;
    int count = 0;
    for (uint32_t i = slice.begin; i < slice.end; i++)
        if (p[i].a != p[i].b) {
            if (++count > 1)
                return 2;
            other = i;
        }
    if (count == 1) {
        const LeafPairs::Pair x = p[other];
        p[other] = p[slice.begin];
        p[slice.begin] = x;
    }
    return count;
}

// No layer below the roots of the list is one the traversal passes over.
static bool noneSkippedBelow(const LeafPairs *list)
{
    for (const LayerNode *layer : list->layers)
        if (layerSkipped(layer))
            return false;
    return true;
}

// Of a traversal that has cut nothing so far, by the list just taken of
// its trees: where no listed pair of lines overlaps (the usual case: few
// lines of a design lie on another), the whole traversal compares the
// listed pairs whose leaves' boxes are near, cuts nothing, and so leaves
// every leaf and box as it is, whatever its order: those it has not yet
// compared are only counted against the work bound, as it would count
// them. Where the boxes nest and no layer is passed over, those are the
// pairs it compares (see traverseToPair). False, with nothing changed,
// where a pair overlaps or the list cannot tell.
static bool pairsWithoutOverlap(SplitTraversal *t, const LeafPairs *list)
{
    if (!list->nested || !noneSkippedBelow(list))
        return false;
    for (const LayerNode *root : {t->rootA, t->rootB})
        if (root->type != NODE_LEAF && layerSkipped(root))
            return false;
    const bool flagged = splitOverlapFlag;
    int64_t compared = 0;
    for (const LeafPairs::Pair &pair : list->pairs) {
        LayerNode *leafA = leafPairsLeaf(list, LEAF_PAIRS_A, pair.a);
        LayerNode *leafB = leafPairsLeaf(list, LEAF_PAIRS_B, pair.b);
        if (leafA == leafB || !nodesNear(&leafA->box, &leafB->box))
            continue;
        // compareLeaves's tests, up to the spending.
        const DesignElement *eb = leafB->element, *ea = leafA->element;
        if (!linesCompared(eb, ea) || eb->lineType == SPLIT_REMOVAL_MARK)
            continue;
        int code;
        Point2 p1, p2;
        classifyPair(t->work, eb, ea, &code, &p1, &p2);
        // An overlap found here flags the call only once the traversal
        // meets it.
        if (code != SPLIT_NONE) {
            splitOverlapFlag = flagged;
            return false;
        }
        compared++;
    }
    // Every pair compared so far is one of these (none was cut).
    while (splitPairsUsed < compared && splitSpend(WORK_OVERLAP_PAIRS, &splitPairsUsed, &splitPairsLimit)) {
    }
    t->visits += list->pairs.size();
    return true;
}

// The traversal's loop, by the boxes alone (listed false: compiled as if
// there were no list, since every node pair passes through it) or with the
// list. Without the list it returns true where it has just taken it, the
// step in hand back on the stack, for the loop with the list to go on.
template <bool listed>
static bool traverseSteps(SplitTraversal *t, LeafPairs *list, long *nextAsk, bool *listable)
{
    // Every node pair passes through here: the stacks and counters are
    // locals, kept in registers rather than reloaded after each call.
    std::vector<PairStep> steps = std::move(t->steps);
    std::vector<StepSlice> slices = std::move(t->slices);
    const SplitWork *work = t->work;
    const LeafPairsProbe *probe = t->probe;
    LeafPairs *pairs = t->pairs;
    uint64_t visits = 0;
    long pairCount = t->pairCount, leafPairs = t->leafPairs, ask = *nextAsk;
    bool taken = false;
    while (!steps.empty() && !splitStopped) {
        PairStep step = steps.back();
        steps.pop_back();
        StepSlice slice = {0, 0, 0, kLeafPairsNoPlace, kLeafPairsNoPlace, 0};
        if constexpr (listed) {
            slice = slices.back();
            slices.pop_back();
        } else if (++pairCount == ask) {
            // The list is taken once the boxes have shown that they prune
            // badly; pieces cut after it lie inside the leaves it was taken
            // from.
            ask *= 4;
            if (*listable && (probe != nullptr || pairCount > SPLIT_PAIRS_PER_LEAF_PAIR * leafPairs)) {
                steps.push_back(step);
                *listable = leafPairsBuild(list, t->rootA, t->rootB, splitWideTolerance);
                // Nothing overlapped so far, and the list shows that nothing
                // will: the rest is only counted.
                if (*listable && probe == nullptr && !splitOverlapFlag && pairsWithoutOverlap(t, list)) {
                    steps.clear();
                    break;
                }
                if (*listable && sliceWaitingSteps(list, steps, &slices)) {
                    t->pairs = list;
                    t->piecesAtList = splitPiecesMade;
                    t->noneSkippedBelow = noneSkippedBelow(list);
                    taken = true;
                    break;
                }
                steps.pop_back();
            }
        }
        LayerNode *b = step.b, *a = step.a;
        bool known, isLeft;
        if (step.rightOf != 0) {
            const bool intoB = step.rightOf == 1;
            LayerNode *node = intoB ? b : a;
            if (node->type != NODE_LEAF && node->right != nullptr) {
                if constexpr (listed) {
                    // A child pair with no listed pair below it is met
                    // (counted) and passed over before its boxes are read.
                    StepSlice right = childSlice(pairs, slice, intoB, node->right, true, &known, &isLeft);
                    if (right.begin == right.end) {
                        visits++;
                        continue;
                    }
                    slices.push_back(right);
                }
                pushStep(&steps, intoB ? b->right : b, intoB ? a : a->right, 0);
            }
            continue;
        }
        visits++;
        int beside = 2;
        if constexpr (listed) {
            if (slice.begin == slice.end)
                continue;
            beside = pairsBesideSelfPairs(t, slice);
            if (beside == 0)
                continue;
        }
        if (b == nullptr || a == nullptr || !nodesNear(&a->box, &b->box))
            continue;
        if constexpr (listed) {
            StepSlice lone = slice;
            lone.end = lone.begin + 1;
            if ((slice.end - slice.begin == 1 || beside == 1) && traverseToPair(t, step, lone))
                continue;
        }
        bool bInner = b->type != NODE_LEAF, aInner = a->type != NODE_LEAF;
        if (!bInner && !aInner) {
            leafPairs++;
            compareLeaves(work, probe, b, a);
            continue;
        }
        bool descendB = bInner && (!aInner || smallerSide(&b->box) > smallerSide(&a->box));
        LayerNode *node = descendB ? b : a;
        if (layerSkipped(node))
            continue;
        pushStep(&steps, b, a, descendB ? 1 : 2);
        if constexpr (listed) {
            StepSlice left = childSlice(pairs, slice, descendB, node->left, false, &known, &isLeft);
            StepSlice waiting = slice;
            waiting.rest = known ? left.end : slice.begin;
            waiting.pastLeft = isLeft ? 1 : 0;
            slices.push_back(waiting);
            if (left.begin == left.end) {
                visits++;
                continue;
            }
            slices.push_back(left);
        }
        if (descendB)
            pushStep(&steps, b->left, a, 0);
        else
            pushStep(&steps, b, a->left, 0);
    }
    t->steps = std::move(steps);
    t->slices = std::move(slices);
    t->visits += visits;
    t->pairCount = pairCount;
    t->leafPairs = leafPairs;
    *nextAsk = ask;
    return taken;
}

static void splitTraverse(const SplitWork *work, LayerNode *rootB, LayerNode *rootA)
{
    LeafPairsLease lease;
    LeafPairs &list = *lease.get();
    SplitTraversal t = {work, traversalProbe, rootA, rootB, nullptr, false, 0, {}, {}, {}, {}, 0, 0, 0};
    long nextAsk = SPLIT_PAIRS_AFTER;
    if (t.probe != nullptr)
        nextAsk = t.probe->listAfter > 0 ? t.probe->listAfter : -1;
    bool listable = true;  // no instance, shared node or endless box
    t.steps.push_back({rootB, rootA, 0});
    if (traverseSteps<false>(&t, &list, &nextAsk, &listable))
        traverseSteps<true>(&t, &list, &nextAsk, &listable);
    leafPairsCountVisits(t.visits);
}

// ---- Purge ---------------------------------------------------------------------------

static bool isMarked(const LayerNode *x)
{
    return x->type == NODE_LEAF && x->element != nullptr && x->element->kind == ELEM_LINE &&
           x->element->lineType == SPLIT_REMOVAL_MARK;
}

// Each marked element goes through its own leaf, so an unmarked item that
// shares its key (layers allow duplicates) stays, and the whole purge is one
// walk plus one unlink per element. Unlinking a leaf moves its sibling's
// contents into the parent node when the parent is a plain branch; a
// sibling leaf still waiting for removal is followed there.
void splitPurgeMarked(LayerNode *root)
{
    if (root == nullptr)
        return;
    std::vector<LayerNode *> marked;
    NodeStack stack;
    nodeStackInit(&stack);
    nodeStackPush(&stack, root);
    while (stack.count > 0) {
        LayerNode *x = nodeStackPop(&stack);
        if (x == nullptr)
            continue;
        if (x->type == NODE_LEAF) {
            if (isMarked(x))
                marked.push_back(x);
            continue;
        }
        if (x->type == NODE_INSTANCE || (x->info != nullptr && x->info->instance != nullptr))
            continue;
        nodeStackPush(&stack, x->right);
        nodeStackPush(&stack, x->left);
    }
    nodeStackFree(&stack);

    std::unordered_map<LayerNode *, size_t> waiting;
    for (size_t i = 0; i < marked.size(); i++)
        waiting[marked[i]] = i;
    for (size_t i = 0; i < marked.size(); i++) {
        LayerNode *leaf = marked[i];
        waiting.erase(leaf);
        LayerNode *parent = leaf->parent;
        if (parent == nullptr) {
            elemFree(&leaf->element);
            leaf->type = NODE_LAYERS;
            leaf->left = nullptr;
            leaf->right = nullptr;
            geomBBoxEmpty(&leaf->box);
            nodeChainForget(leaf);
            continue;
        }
        LayerNode *sibling = parent->left == leaf ? parent->right : parent->left;
        bool siblingMoves = sibling != nullptr && parent->info == nullptr;
        nodeRemove(leaf);
        nodeFreeTree(&leaf);
        if (siblingMoves) {
            auto it = waiting.find(sibling);
            if (it != waiting.end()) {
                size_t index = it->second;
                waiting.erase(it);
                marked[index] = parent;
                waiting[parent] = index;
            }
        }
    }
}

// ---- The operation ---------------------------------------------------------------------

void splitOverlaps(LayerNode *a, LayerNode *b, float tolerance)
{
    splitSetTolerance(tolerance);
    // A build that has reached a work bound is refused: nothing more to do.
    if (a == nullptr || b == nullptr || workBoundReached())
        return;
    SplitWork *work = static_cast<SplitWork *>(std::calloc(1, sizeof(SplitWork)));
    if (work == nullptr)
        return;
    scopeInit(nullptr, a, &work->scopeA);
    scopeInit(nullptr, b, &work->scopeB);
    work->sameTree = splitSameScope(&work->scopeA, &work->scopeB);
    splitRootA = a;
    splitRootB = b;
    splitPairsUsed = splitPiecesUsed = 0;
    splitPairsLimit = splitPiecesLimit = 0;
    splitLines = -1;
    splitStopped = false;
    splitTraverse(work, b, a);
    // The fractions of a call that stayed within its bounds, for the
    // measurement of how far real designs are from them.
    if (!splitStopped) {
        if (splitPairsLimit != 0 || splitPairsUsed > workBoundLimit(WORK_OVERLAP_PAIRS, 0) / 10)
            workBoundCharge(WORK_OVERLAP_PAIRS, splitPairsUsed, splitBound(WORK_OVERLAP_PAIRS));
        if (splitPiecesUsed > 0)
            workBoundCharge(WORK_OVERLAP_PIECES, splitPiecesUsed, splitBound(WORK_OVERLAP_PIECES));
    }
    splitRootA = splitRootB = nullptr;
    if (splitOverlapFlag)
        splitPurgeMarked(a);
    std::free(work);
}
