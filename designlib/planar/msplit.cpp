// Mutual splitting: a double descent of two layer trees pruned by boxes
// widened by 0.005, which intersects leaf pairs and cuts both elements at
// their crossings in place (a cut leaf becomes the subtree of its pieces).
// Piece classification then walks the cut list, carrying the class of the
// previous piece's end so that only marked pieces need fresh point tests.
#include "designlib/planar/msplit.h"

#include <cmath>
#include <vector>

#include "designlib/doc/curve.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/classify.h"
#include "designlib/planar/leafpairs.h"
#include "designlib/doc/query.h"
#include "designlib/core/xform.h"
#include "designlib/doc/elemcurve.h"

// ---- Beziers and bridge lines ----------------------------------------------------

DesignElement *loopBezierToLine(const DesignElement *bezier)
{
    if (bezier == nullptr || bezier->kind != ELEM_BEZIER)
        return nullptr;
    const Point2 *p = bezier->bezier.p;
    float a = geomDistance(p[0].x, p[0].y, p[3].x, p[3].y);
    if (a >= GEOM_TOL) {
        Point2 u = {(p[3].x - p[0].x) / a, (p[3].y - p[0].y) / a};
        Point2 d1 = {p[1].x - p[0].x, p[1].y - p[0].y};
        Point2 d2 = {p[2].x - p[0].x, p[2].y - p[0].y};
        if (std::fabs(geomCross(&u, &d1)) >= GEOM_TOL || std::fabs(geomCross(&u, &d2)) >= GEOM_TOL)
            return nullptr;
    }
    DesignElement *line = elemNewLine(&p[0], &p[3]);
    line->line.seg.radius = -1.0f;
    line->line.seg.length = a;
    line->lineType = bezier->lineType;
    line->orderKey = bezier->orderKey;
    line->line.penWeight = bezier->bezier.penWeight;
    line->line.auxType = bezier->bezier.auxType;
    return line;
}

void loopStraightenBeziers(DesignElement **head)
{
    for (DesignElement **slot = head; slot != nullptr && *slot != nullptr; slot = &(*slot)->next) {
        DesignElement *line = loopBezierToLine(*slot);
        if (line == nullptr)
            continue;
        DesignElement *old = *slot;
        line->next = old->next;
        *slot = line;
        old->next = nullptr;
        elemFree(&old);
    }
}

void loopMarkBridgePairs(DesignElement *list)
{
    // No fixed table: every bridge line of the list takes part.
    std::vector<DesignElement *> bridges;
    for (DesignElement *e = list; e != nullptr; e = e->next)
        if (e->kind == ELEM_LINE && e->lineType == kLineTypeBridge)
            bridges.push_back(e);
    for (size_t i = 0; i < bridges.size(); i++) {
        const Segment *s = &bridges[i]->line.seg;
        for (size_t j = i + 1; j < bridges.size(); j++) {
            const Segment *t = &bridges[j]->line.seg;
            if (geomSamePoint(&t->start, &s->end) && geomSamePoint(&t->end, &s->start)) {
                bridges[i]->lineType = LOOP_BRIDGE_PAIR_TYPE;
                bridges[j]->lineType = LOOP_BRIDGE_PAIR_TYPE;
            }
        }
    }
}

void loopHitsSwap(CurveHit *hits, int count)
{
    for (int i = 0; i < count; i++) {
        float t = hits[i].tA;
        hits[i].tA = hits[i].tB;
        hits[i].tB = t;
    }
    for (int i = 0; i < count; i++)
        for (int j = i + 1; j < count; j++)
            if (hits[j].tA < hits[i].tA) {
                CurveHit h = hits[i];
                hits[i] = hits[j];
                hits[j] = h;
            }
}

// ---- Cutting a leaf -------------------------------------------------------------------

static bool isCurve(const DesignElement *e)
{
    return e != nullptr && (e->kind == ELEM_LINE || e->kind == ELEM_BEZIER);
}

static bool isMarked(const DesignElement *e)
{
    return e->lineType >= LOOP_SPLIT_MARK && e->lineType < LOOP_BRIDGE_PAIR_TYPE;
}

static void mark(DesignElement *e)
{
    if (e->lineType <= LOOP_SPLIT_MARK_MAX_TYPE)
        e->lineType = (int16_t)(e->lineType + LOOP_SPLIT_MARK);
}

static void unmark(DesignElement *e)
{
    if (isMarked(e))
        e->lineType = (int16_t)(e->lineType - LOOP_SPLIT_MARK);
}

static void leafBounds(LayerNode *leaf)
{
    geomBBoxEmpty(&leaf->box);
    elemBBox(leaf->element, &leaf->box);
}

struct SplitPoint {
    float t;
    Point2 p;
};

// The ends of a line or a Bezier, read in place.
static inline void curveEnds(const DesignElement *e, Point2 *start, Point2 *end)
{
    if (e->kind == ELEM_LINE) {
        *start = e->line.seg.start;
        *end = e->line.seg.end;
    } else {
        *start = e->bezier.p[0];
        *end = e->bezier.p[3];
    }
}

// Takes the next cut point, in order along the element: one too close to the
// previous in t is dropped, and of two at one place the later is kept (the
// start always stays).
static inline void acceptSplitPoint(const SplitPoint *next, SplitPoint *accepted, int *n)
{
    SplitPoint *last = &accepted[*n - 1];
    if (!(next->t > last->t + 1e-6f) || next->t > 1.0f)
        return;
    if (geomSamePoint(&next->p, &last->p)) {
        if (next->t > 0.5f && *n > 1)
            *last = *next;
        return;
    }
    accepted[(*n)++] = *next;
}

// Leaves cut by the descents of this thread.
static thread_local unsigned long leavesCut = 0;

// Cuts the leaf's element at the accepted points (pieces >= 2 of them).
// Kept out of line: most leaves cut nothing.
[[gnu::noinline]] static void cutLeaf(const SplitPoint *accepted, int pieces, bool marked, LayerNode *leaf)
{
    leavesCut++;
    DesignElement *e = leaf->element;
    CurveParam curve;
    curveFromElement(e, &curve);
    std::vector<DesignElement *> copies;
    for (int i = 1; i < pieces; i++)
        copies.push_back(elemCopy(e));
    curvePiece(&curve, accepted[0].t, accepted[1].t, e);
    elemSetEnds(&accepted[0].p, &accepted[1].p, e);
    leafBounds(leaf);
    LayerNode *parent = leaf->parent;
    leaf->parent = nullptr;
    DesignElement *previous = e;
    int leafKey = leaf->lowKey;
    for (int i = 1; i < pieces; i++) {
        DesignElement *piece = copies[i - 1];
        curvePiece(&curve, accepted[i].t, accepted[i + 1].t, piece);
        elemSetEnds(&accepted[i].p, &accepted[i + 1].p, piece);
        piece->next = previous->next;
        previous->next = piece;
        previous = piece;
        int16_t ownKey = piece->orderKey;
        int key = leafKey + i;
        piece->orderKey = (int16_t)(key > 32767 ? 32767 : key);
        layerInsertElement(piece, leaf, nullptr);
        piece->orderKey = ownKey;
        if (marked)
            mark(piece);
    }
    leaf->parent = parent;
    nodeRefreshUp(leaf);
}

// Most hits of the descents lie at a line's end (every junction of a drawing
// split at its junctions), where nothing is cut: such a hit leaves the cut
// points as they are, so only the hits past it are taken. A straight line's
// direction is the one geomProject divides out, once for all the hits. The
// points the hits cut the element at go to accepted, in order along it,
// the start first; returns how many (one: no hit is taken).
static inline __attribute__((always_inline)) int takenPoints(const CurveHit *hits, int count, const DesignElement *e,
                                                             SplitPoint *accepted)
{
    const Segment *seg = &e->line.seg;
    bool lineOrArc = e->kind == ELEM_LINE;
    bool straight = lineOrArc && seg->radius < 0.0f && !(seg->length < GEOM_TOL);
    Point2 u = {0.0f, 0.0f};
    if (straight)
        u = {(seg->end.x - seg->start.x) / seg->length, (seg->end.y - seg->start.y) / seg->length};
    Point2 start, end;
    curveEnds(e, &start, &end);
    accepted[0] = {0.0f, start};
    int n = 1;
    for (int i = 0; i < count; i++) {
        SplitPoint next = {hits[i].tA, {hits[i].x, hits[i].y}};
        if (lineOrArc) {
            float along;
            if (straight) {
                along = geomDot(next.p.x - seg->start.x, next.p.y - seg->start.y, u.x, u.y);
            } else {
                Point2 foot;
                float offset;
                geomProjectArc(&next.p, seg, &foot, &along, &offset);
            }
            if (along < GEOM_TOL || along > seg->length - GEOM_TOL)
                continue;
        }
        acceptSplitPoint(&next, accepted, &n);
    }
    return n;
}

// An element whose hits take no cut point (mode 1): marked, unless it ends
// where it starts (one piece is never cut).
static inline void markTouched(DesignElement *e)
{
    Point2 start, end;
    curveEnds(e, &start, &end);
    if (!geomSamePoint(&end, &start))
        mark(e);
}

// A leaf none of whose hits is taken is only marked (mode 1).
void loopSplitLeaf(const CurveHit *hits, int count, int mode, LayerNode *leaf)
{
    if (leaf == nullptr || leaf->type != NODE_LEAF || !isCurve(leaf->element))
        return;
    DesignElement *e = leaf->element;
    SplitPoint accepted[CURVE_HIT_MAX + 2];
    int n = takenPoints(hits, count, e, accepted);
    if (n == 1) {
        if (mode == 1)
            markTouched(e);
        return;
    }
    Point2 start, end;
    curveEnds(e, &start, &end);
    SplitPoint last = {1.0f, end};
    acceptSplitPoint(&last, accepted, &n);
    int pieces = n - 1;
    bool marked = mode == 1 ? n >= 2 : pieces >= 2;
    if (pieces >= 2)
        cutLeaf(accepted, pieces, marked, leaf);
    if (marked)
        mark(e);
}

// ---- Descents -----------------------------------------------------------------------

static inline float boxSize(const LayerNode *node)
{
    return (node->box.xmax - node->box.xmin) + (node->box.ymax - node->box.ymin);
}

static bool isBranch(const LayerNode *node)
{
    return node->type != NODE_LEAF;
}

// Collinear lines or arcs: where B's ends project on A within 0.005, the
// stretch of A between them (at least 0.005 long) gives two hits.
static int overlapHits(const DesignElement *a, const DesignElement *b, CurveHit *hits)
{
    const Segment *sa = &a->line.seg, *sb = &b->line.seg;
    if (sa->length < GEOM_TOL || sb->length < GEOM_TOL)
        return 0;
    Point2 foot;
    float d1, d2, o1, o2;
    geomProject(&sb->start, sa, &foot, &d1, &o1);
    geomProject(&sb->end, sa, &foot, &d2, &o2);
    if (!(std::fabs(o1) < GEOM_TOL && std::fabs(o2) < GEOM_TOL))
        return 0;
    if (d1 > d2) {
        float t = d1;
        d1 = d2;
        d2 = t;
    }
    d1 = d1 < 0.0f ? 0.0f : (d1 > sa->length ? sa->length : d1);
    d2 = d2 < 0.0f ? 0.0f : (d2 > sa->length ? sa->length : d2);
    if (d2 - d1 < GEOM_TOL)
        return 0;
    float d[2] = {d1, d2};
    for (int i = 0; i < 2; i++) {
        Point2 p;
        geomSegPointAt(sa, d[i], &p);
        float alongB, offB;
        geomProject(&p, sb, &foot, &alongB, &offB);
        hits[i] = {p.x, p.y, d[i] / sa->length, alongB / sb->length};
    }
    return 2;
}

enum DescentKind {
    DESCENT_CROSS,
    DESCENT_BUDGET,
    DESCENT_OVERLAP,
    DESCENT_TOL
};

// One call of the double descent. Trees of equal keys can be chains
// thousands of nodes deep, so the descent keeps its calls on a heap stack:
// a frame goes down its first child, then (reading the second child only
// then, since a cut below may have reshaped the tree) its second.
struct DescentFrame {
    LayerNode *a, *b;
    int budget;   // what the call may still handle (budget kinds)
    int handled;  // crossings handled by its first child
    // The slice of the leaf-pair list below the call, once the descent has
    // taken the list, and where in it the second child's pairs start (past
    // the first child's, when the first child is a node the list knows).
    uint32_t begin, end, rest;
    // The places of a and b in the list (kLeafPairsNoPlace where it does
    // not know them; else their pairs lie below them).
    uint32_t placeA, placeB;
    uint8_t stage;  // 0 entry, 1 first child done, 2 second child done
    uint8_t intoA;  // goes down A (else B)
    // The first child was the left one of a node the list knows (on the
    // side gone down), which had a right one: the pairs past rest lie below
    // that.
    uint8_t pastLeft;
};

// A call at its entry.
static inline void setFrame(DescentFrame *f, LayerNode *a, LayerNode *b, int budget, uint32_t begin, uint32_t end,
                            uint32_t placeA, uint32_t placeB)
{
    f->a = a;
    f->b = b;
    f->budget = budget;
    f->handled = 0;
    f->begin = begin;
    f->end = end;
    f->rest = begin;
    f->stage = 0;
    f->intoA = 0;
    f->pastLeft = 0;
    f->placeA = placeA;
    f->placeB = placeB;
}

struct Descent {
    DescentKind kind;
    float tolerance;
    bool found;  // DESCENT_CROSS: a crossing was seen
    LeafPairs *pairs;  // the near leaf pairs, or null
    std::vector<LayerNode *> pathA, pathB;
    uint64_t visits;
    // DESCENT_TOL with a bound: the crossings it may still split (-1
    // unbounded), and whether the bound was passed (the descent then ends).
    int64_t cutsLeft = -1;
    bool stopped = false;
    // The tests' probe (loopSetDescentProbe), as at the descent's start.
    const LeafPairsProbe *probe = nullptr;
    // A crossing was handled (the budget kinds), and the leaves cut by this
    // thread's descents when this one started.
    bool handledAny = false;
    unsigned long cutAtStart = 0;
    // The elements pairsOnlyTouch marks.
    std::vector<DesignElement *> touched;
};

// Whether a hit point lies inside the element, away from both its ends.
static bool insideElement(const DesignElement *e, const Point2 *p)
{
    Point2 start, end;
    curveEnds(e, &start, &end);
    return !geomSamePoint(p, &start) && !geomSamePoint(p, &end);
}

// The hits that cut one of the two elements. Elements that only meet at
// their ends (every junction of a drawing split at its junctions) are
// touched, not crossed: counted, they would use up a budget meant for
// crossings on any drawing of a few thousand lines.
static int cuttingHits(const DesignElement *a, const DesignElement *b, const CurveHit *hits, int count)
{
    int cutting = 0;
    for (int i = 0; i < count; i++) {
        Point2 p = {hits[i].x, hits[i].y};
        if (insideElement(a, &p) || insideElement(b, &p))
            cutting++;
    }
    return cutting;
}

static thread_local const LeafPairsProbe *descentProbe = nullptr;

void loopSetDescentProbe(const LeafPairsProbe *probe)
{
    descentProbe = probe;
}

// Leaf pair: the crossings handled (budget kinds), else 0. The descents
// come in two builds, with the tests' probe (probed) and without, so that
// the probe costs the descents as built nothing.
template <bool probed>
static int descentLeaves(Descent *d, int budget, LayerNode *a, LayerNode *b)
{
    DesignElement *ea = a->element, *eb = b->element;
    if (!isCurve(ea) || !isCurve(eb))
        return 0;
    if constexpr (probed)
        if (d->probe->met != nullptr && (ea != eb || d->kind == DESCENT_CROSS))
            d->probe->met(d->probe->context, ea, eb);
    CurveHit hits[CURVE_HIT_MAX];
    int16_t count;
    if (d->kind == DESCENT_CROSS) {
        loopIntersect(ea, eb, &count, hits);
        if (count > 0)
            d->found = true;
        return 0;
    }
    if (ea == eb)
        return 0;
    if (d->kind == DESCENT_TOL) {
        loopIntersectTol(ea, eb, d->tolerance, &count, hits);
        if (count <= 0)
            return 0;
        if (d->cutsLeft >= 0) {
            if (d->cutsLeft < count) {
                d->stopped = true;
                return 0;
            }
            d->cutsLeft -= count;
        }
        loopSplitLeaf(hits, count, 1, a);
        loopHitsSwap(hits, count);
        loopSplitLeaf(hits, count, 1, b);
        return 0;
    }
    bool overlaps = d->kind == DESCENT_OVERLAP;
    // Tiny marked pieces of earlier cuts meet only at their ends.
    if (!overlaps && isMarked(ea) && isMarked(eb) && elemLength(ea) < 0.1f && elemLength(eb) < 0.1f)
        return 0;
    loopIntersect(ea, eb, &count, hits);
    if (count == 0 && overlaps && ea->kind == ELEM_LINE && eb->kind == ELEM_LINE)
        count = (int16_t)overlapHits(ea, eb, hits);
    if (count <= 0)
        return 0;
    int mode = overlaps && budget >= 101 ? 2 : 1;
    int cutting = cuttingHits(ea, eb, hits, count);
    loopSplitLeaf(hits, count, mode, a);
    loopHitsSwap(hits, count);
    loopSplitLeaf(hits, count, mode, b);
    if (cutting > 0)
        d->handledAny = true;
    return cutting;
}

// Whether the call goes into A rather than B; leaves of both give neither.
static inline bool descentIntoA(const Descent *d, LayerNode *a, LayerNode *b)
{
    if (!isBranch(a))
        return false;
    if (d->kind != DESCENT_TOL)
        return !isBranch(b) || boxSize(b) <= boxSize(a);
    float sizeA = boxSize(a), sizeB = boxSize(b);
    return !isBranch(b) || a == b || std::fabs(sizeA - sizeB) < 0.001f || sizeA >= sizeB;
}

// Whether a call ends at once: nothing to do, or the work is already done.
static inline bool descentSkips(Descent *d, int budget, const LayerNode *a, const LayerNode *b)
{
    if (a == nullptr || b == nullptr || d->stopped)
        return true;
    if (d->kind == DESCENT_CROSS && d->found)
        return true;
    if ((d->kind == DESCENT_BUDGET || d->kind == DESCENT_OVERLAP) && budget <= 0)
        return true;
    return !splitBoxesOverlap(&a->box, &b->box, d->tolerance);
}

// Whether a call, its first child done, goes on into its second.
static bool descentGoesOn(const Descent *d, const DescentFrame *f)
{
    switch (d->kind) {
    case DESCENT_CROSS:
        return !d->found;
    case DESCENT_TOL:
        return true;
    default:
        return f->handled < f->budget;
    }
}

// A descent takes the leaf-pair list only after this many node pairs, since
// where the boxes prune well (keys in drawing order) it would cost more than
// it saves, and asks again at four, sixteen, ... times as many. The ratio
// below keeps drawing order off the list from the first ask; where keys do
// not follow the drawing every node pair before it misses the cache, and
// on a sheet of 3,000 lines an ask at 4096 came after a tenth of the pairs
// the whole descent with the list meets ...
#define DESCENT_PAIRS_AFTER 1024
// ... and only when by then the boxes have met more than this many node
// pairs for every pair of leaves compared. Keys in drawing order give 4 to
// about 25 (a die of many short cuts), keys that do not follow the drawing
// 500 and more; below it the list's build and its slices cost more than
// the node pairs it passes over. A descent of a tree against itself runs
// down its diagonal first and compares many leaves early, hence the
// second and later asks.
#define DESCENT_PAIRS_PER_LEAF_PAIR 64
// Giving the calls already open their slices costs a pass over each one's
// parent slice; on a chain thousands of nodes deep that is not worth it.
#define DESCENT_SLICE_WORK_PER_PAIR 16

// Pushes the call of a child pair of the call on top, its slice narrowed on
// the side it went down. The first child's pairs go to the front of the
// parent's slice, and the second child's (of a known node: the two hold
// different leaves) are sought only past them. A child of a known node with
// no listed pair below it is not pushed (false): its call would end at once
// with nothing handled, before its boxes were read. The frame is written in
// place, field by field, rather than built aside and copied in, and kept
// inline at both its calls: a call of its own cost as much as the frame.
static inline __attribute__((always_inline)) bool pushChild(const Descent *d,
                                                            std::vector<DescentFrame> *stack, bool intoA,
                                                            LayerNode *child, int budget)
{
    DescentFrame &parent = stack->back();
    LayerNode *a = intoA ? child : parent.a, *b = intoA ? parent.b : child;
    if (d->pairs == nullptr) {
        stack->emplace_back();
        setFrame(&stack->back(), a, b, budget, 0, 0, kLeafPairsNoPlace, kLeafPairsNoPlace);
        return true;
    }
    const bool first = parent.stage == 1;
    const uint32_t from = first ? parent.begin : parent.rest;
    const LeafPairsSide side = intoA ? LEAF_PAIRS_A : LEAF_PAIRS_B;
    const uint32_t parentPlace = intoA ? parent.placeA : parent.placeB;
    uint32_t place;
    const uint32_t end =
        leafPairsNarrowChild(d->pairs, side, child, parentPlace, from, parent.end, &place, !first && parent.pastLeft);
    const bool known = place != kLeafPairsNoPlace;
    if (first) {
        parent.rest = known ? end : parent.begin;
        parent.pastLeft = known && leafPairsIsLeft(d->pairs, side, parentPlace, place) ? 1 : 0;
    }
    if (known && end == from)
        return false;
    const uint32_t begin = known ? from : parent.begin, sliceEnd = known ? end : parent.end;
    const uint32_t placeA = intoA ? place : parent.placeA, placeB = intoA ? parent.placeB : place;
    stack->emplace_back();
    setFrame(&stack->back(), a, b, budget, begin, sliceEnd, placeA, placeB);
    return true;
}

// Gives every open call its slice of the list just taken. The calls on the
// stack are the roots' and then each a child of the one below it, on the
// side that one went down: so each is narrowed on that side alone, from
// its parent's slice and next to its parent's place, and a call in its
// first child leaves the second child's pairs past it, as pushChild does.
// False, and the list dropped, once that costs more than a few passes over
// the list.
static bool sliceOpenCalls(LeafPairs *pairs, std::vector<DescentFrame> *stack)
{
    uint64_t work = 0, bound = DESCENT_SLICE_WORK_PER_PAIR * (uint64_t)pairs->pairs.size() + 65536;
    const uint32_t all = (uint32_t)pairs->pairs.size();
    DescentFrame *parent = nullptr;
    for (DescentFrame &f : *stack) {
        f.rest = 0;
        f.pastLeft = 0;
        if (parent == nullptr) {
            f.begin = 0;
            f.end = all;
            f.placeA = leafPairsRootPlace(pairs, LEAF_PAIRS_A, f.a);
            f.placeB = leafPairsRootPlace(pairs, LEAF_PAIRS_B, f.b);
            // The roots the list was built from hold every pair.
            if (f.placeA == kLeafPairsNoPlace || f.placeB == kLeafPairsNoPlace) {
                work += 2 * (uint64_t)all;
                f.end = leafPairsNarrowChild(pairs, LEAF_PAIRS_A, f.a, kLeafPairsLookUp, 0, f.end, &f.placeA);
                f.end = leafPairsNarrowChild(pairs, LEAF_PAIRS_B, f.b, kLeafPairsLookUp, 0, f.end, &f.placeB);
            }
            parent = &f;
            continue;
        }
        const bool intoA = parent->intoA != 0, first = parent->stage == 1;
        const LeafPairsSide side = intoA ? LEAF_PAIRS_A : LEAF_PAIRS_B;
        work += (uint64_t)(parent->end - parent->begin);
        if (work > bound)
            return false;
        uint32_t parentPlace = intoA ? parent->placeA : parent->placeB;
        if (parentPlace == kLeafPairsNoPlace)
            parentPlace = kLeafPairsLookUp;
        uint32_t place;
        const uint32_t end = leafPairsNarrowChild(pairs, side, intoA ? f.a : f.b, parentPlace, parent->begin,
                                                  parent->end, &place);
        const bool known = place != kLeafPairsNoPlace;
        f.placeA = intoA ? place : parent->placeA;
        f.placeB = intoA ? parent->placeB : place;
        f.begin = parent->begin;
        f.end = known ? end : parent->end;
        if (first) {
            parent->rest = known ? end : parent->begin;
            parent->pastLeft = known && leafPairsIsLeft(pairs, side, parentPlace, place) ? 1 : 0;
        } else {
            parent->rest = parent->begin;
        }
        f.rest = f.begin;
        parent = &f;
    }
    return true;
}

// A call whose slice holds one leaf pair compares that pair or nothing.
// Where every node's box holds its children's, the frames down to the pair
// would pass their box tests exactly when the pair passes its own, so it
// goes straight to the pair; else it follows the parent links down to the
// two leaves, making the choices and box tests the frames would make. False
// when the pair's leaves have since been cut (or lie elsewhere): the frames
// go on.
template <bool probed>
static bool descentToPair(Descent *d, const DescentFrame *f, int *result)
{
    const LeafPairs::Pair pair = d->pairs->pairs[f->begin];
    LayerNode *leafA = leafPairsLeaf(d->pairs, LEAF_PAIRS_A, pair.a);
    LayerNode *leafB = leafPairsLeaf(d->pairs, LEAF_PAIRS_B, pair.b);
    if (leafA == nullptr || leafB == nullptr || isBranch(leafA) || isBranch(leafB))
        return false;
    const bool straight = d->pairs->nested && f->placeA != kLeafPairsNoPlace && f->placeB != kLeafPairsNoPlace;
    if (!straight && (!leafPairsPathDown(f->a, leafA, &d->pathA) || !leafPairsPathDown(f->b, leafB, &d->pathB)))
        return false;
    *result = 0;
    // A leaf against itself cuts nothing; only the crossing test looks.
    if (leafA == leafB && d->kind != DESCENT_CROSS)
        return true;
    if (straight) {
        d->visits++;
        if (!descentSkips(d, f->budget, leafA, leafB))
            *result = descentLeaves<probed>(d, f->budget, leafA, leafB);
        return true;
    }
    size_t i = 0, j = 0;
    for (;;) {
        LayerNode *a = d->pathA[i], *b = d->pathB[j];
        if (i + j > 0) {
            d->visits++;
            if (descentSkips(d, f->budget, a, b))
                return true;
        }
        bool intoA = descentIntoA(d, a, b);
        if (!intoA && !isBranch(b)) {
            *result = descentLeaves<probed>(d, f->budget, a, b);
            return true;
        }
        if (intoA)
            i++;
        else
            j++;
    }
}

// A slice this long or shorter is looked through for pairs other than of a
// leaf with itself; longer ones seldom hold none.
#define DESCENT_SELF_PAIRS_CHECKED 16

// Whether a call of a tree against itself, below two nodes the list knows,
// holds only pairs of a leaf with itself, each leaf still whole: such a pair
// cuts nothing (descentToPair), and nothing else below the call is listed,
// so no leaves would be compared below it (pieces are made only by cutting
// a listed leaf, and lie below it). The crossing test, which looks at a
// leaf against itself too, goes on.
static bool onlyWholeSelfPairs(const Descent *d, const DescentFrame &f)
{
    const LeafPairs *list = d->pairs;
    if (d->kind == DESCENT_CROSS || !list->oneTree || f.placeA == kLeafPairsNoPlace ||
        f.placeB == kLeafPairsNoPlace || f.end - f.begin > DESCENT_SELF_PAIRS_CHECKED)
        return false;
    const LeafPairs::Pair *p = list->pairs.data();
    for (uint32_t i = f.begin; i < f.end; i++)
        if (p[i].a != p[i].b)
            return false;
    for (uint32_t i = f.begin; i < f.end; i++) {
        const LayerNode *leaf = leafPairsLeaf(list, LEAF_PAIRS_A, p[i].a);
        if (leaf == nullptr || isBranch(leaf))
            return false;
    }
    return true;
}

// Of a crossing split by budget that has cut nothing so far, by the list
// just taken of its trees: where every listed pair whose boxes overlap
// meets only at ends, taking no cut point in either element (the usual
// case: a drawing split at its junctions), the whole descent handles no
// crossing and cuts nothing, and only marks the elements that meet
// another, whatever its order: those marks are made and the descent ends.
// Where the boxes nest, those are the pairs it compares (see
// descentToPair); a pair it passes over as two tiny marked pieces is
// looked at here too, and marks nothing not marked. False, with nothing
// changed, where a pair would cut or the list cannot tell.
static bool pairsOnlyTouch(Descent *d, const LeafPairs *list, int budget)
{
    if (!list->nested || budget <= 0)
        return false;
    std::vector<DesignElement *> &touched = d->touched;
    touched.clear();
    CurveHit hits[CURVE_HIT_MAX];
    SplitPoint accepted[CURVE_HIT_MAX + 2];
    for (const LeafPairs::Pair &pair : list->pairs) {
        LayerNode *leafA = leafPairsLeaf(list, LEAF_PAIRS_A, pair.a);
        LayerNode *leafB = leafPairsLeaf(list, LEAF_PAIRS_B, pair.b);
        if (leafA == leafB || !splitBoxesOverlap(&leafA->box, &leafB->box, d->tolerance))
            continue;
        DesignElement *ea = leafA->element, *eb = leafB->element;
        if (!isCurve(ea) || !isCurve(eb) || ea == eb)
            continue;
        int16_t count;
        loopIntersect(ea, eb, &count, hits);
        if (count <= 0)
            continue;
        if (cuttingHits(ea, eb, hits, count) > 0 || takenPoints(hits, count, ea, accepted) > 1)
            return false;
        loopHitsSwap(hits, count);
        if (takenPoints(hits, count, eb, accepted) > 1)
            return false;
        touched.push_back(ea);
        touched.push_back(eb);
    }
    for (DesignElement *e : touched)
        markTouched(e);
    d->visits += list->pairs.size();
    return true;
}

template <bool probed>
static int descentRun(Descent *d, int budget, LayerNode *a, LayerNode *b)
{
    // The list only passes over node pairs with no near leaves below them:
    // the leaf pairs met, and their order, are what the boxes alone give. It
    // may be taken in the middle of the descent: pieces cut later lie inside
    // the leaves it was taken from.
    LeafPairsLease lease;
    LeafPairs &list = *lease.get();
    long pairs = 0, leafPairs = 0, nextAsk = DESCENT_PAIRS_AFTER;
    if constexpr (probed)
        nextAsk = d->probe->listAfter > 0 ? d->probe->listAfter : -1;
    bool listable = true;  // no instance, shared node or endless box
    d->pairs = nullptr;
    d->visits = 0;
    d->handledAny = false;
    d->cutAtStart = leavesCut;
    std::vector<DescentFrame> stack;
    stack.emplace_back();
    setFrame(&stack.back(), a, b, budget, 0, 0, kLeafPairsNoPlace, kLeafPairsNoPlace);
    int ret = 0;  // the result of the call that ended last
    while (!stack.empty()) {
        // The call on top, read in place: a copy of the whole frame at each
        // of its three visits cost more than the few fields a visit reads.
        // Only pushChild moves the stack, and f is not read after it.
        const size_t top = stack.size() - 1;
        DescentFrame *f = &stack[top];
        if (f->stage == 0) {
            if (++pairs == nextAsk) {
                nextAsk *= 4;
                if (d->pairs == nullptr && listable &&
                    (probed || pairs > DESCENT_PAIRS_PER_LEAF_PAIR * leafPairs)) {
                    listable = leafPairsBuild(&list, a, b, d->tolerance);
                    // Nothing cut so far, and the list shows that nothing
                    // will be: the marks are all that is left to make.
                    if (listable && !probed && d->kind == DESCENT_BUDGET && !d->handledAny &&
                        leavesCut == d->cutAtStart && pairsOnlyTouch(d, &list, budget)) {
                        stack.clear();
                        ret = 0;
                        continue;
                    }
                    if (listable && sliceOpenCalls(&list, &stack))
                        d->pairs = &list;
                }
            }
            if ((d->pairs != nullptr && (f->begin == f->end || onlyWholeSelfPairs(d, *f))) ||
                descentSkips(d, f->budget, f->a, f->b)) {
                ret = 0;
                stack.pop_back();
                continue;
            }
            if (d->pairs != nullptr && f->end - f->begin == 1 && descentToPair<probed>(d, f, &ret)) {
                leafPairs++;
                stack.pop_back();
                continue;
            }
            bool intoA = descentIntoA(d, f->a, f->b);
            if (!intoA && !isBranch(f->b)) {
                leafPairs++;
                ret = descentLeaves<probed>(d, f->budget, f->a, f->b);
                stack.pop_back();
                continue;
            }
            f->stage = 1;
            f->intoA = intoA ? 1 : 0;
            // A child not pushed ended at once (its node pair counted; the
            // asks for the list are over once it is taken).
            if (!pushChild(d, &stack, intoA, intoA ? f->a->left : f->b->left, f->budget)) {
                pairs++;
                ret = 0;
            }
        } else if (f->stage == 1) {
            f->handled = ret;
            if (!descentGoesOn(d, f)) {
                stack.pop_back();
                continue;
            }
            f->stage = 2;
            const int rest = f->budget - f->handled;
            if (!pushChild(d, &stack, f->intoA, f->intoA ? f->a->right : f->b->right, rest)) {
                pairs++;
                ret = 0;
            }
        } else {
            ret += f->handled;
            stack.pop_back();
        }
    }
    d->pairs = nullptr;
    leafPairsCountVisits(d->visits + (uint64_t)pairs);
    return ret;
}

// The descent, probed where a test has set a probe.
static int descentStart(Descent *d, int budget, LayerNode *a, LayerNode *b)
{
    d->probe = descentProbe;
    return d->probe != nullptr ? descentRun<true>(d, budget, a, b) : descentRun<false>(d, budget, a, b);
}

void loopTreesCross(LayerNode *a, LayerNode *b, bool *found)
{
    if (*found)
        return;
    Descent d = {DESCENT_CROSS, GEOM_TOL, false, nullptr, {}, {}, 0};
    descentStart(&d, 0, a, b);
    *found = d.found;
}

int loopSplitTreesBudget(int budget, LayerNode *a, LayerNode *b)
{
    Descent d = {DESCENT_BUDGET, GEOM_TOL, false, nullptr, {}, {}, 0};
    return descentStart(&d, budget, a, b);
}

int loopSplitTreesOverlap(int budget, LayerNode *a, LayerNode *b)
{
    Descent d = {DESCENT_OVERLAP, GEOM_TOL, false, nullptr, {}, {}, 0};
    return descentStart(&d, budget, a, b);
}

void loopSplitTreesTol(LayerNode *a, LayerNode *b, float tolerance)
{
    Descent d = {DESCENT_TOL, tolerance, false, nullptr, {}, {}, 0};
    descentStart(&d, 0, a, b);
}

bool loopSplitTreesBounded(LayerNode *a, LayerNode *b, int64_t limit, int64_t *used)
{
    Descent d = {DESCENT_TOL, GEOM_TOL, false, nullptr, {}, {}, 0};
    d.cutsLeft = limit;
    descentStart(&d, 0, a, b);
    *used = limit - d.cutsLeft;
    return !d.stopped;
}

void loopSplitTrees(LayerNode *a, LayerNode *b)
{
    loopSplitTreesTol(a, b, GEOM_TOL);
}

// ---- Piece classification -----------------------------------------------------------

static int classOf(LayerNode *region, const Point2 *p, float tolerance)
{
    return loopClassifyPoint(p, region, tolerance);
}

static bool isVanishing(const DesignElement *e)
{
    if (e->kind == ELEM_BEZIER) {
        const Point2 *p = e->bezier.p;
        return geomSamePoint(&p[0], &p[3]) && geomSamePoint(&p[0], &p[1]) && geomSamePoint(&p[2], &p[3]);
    }
    return e->line.seg.length < GEOM_TOL;
}

// A piece on the boundary by its midpoint may run along a slit (two
// coincident region edges running opposite ways): then the region lies on
// both sides alike, and the probes beside it tell which.
static int midpointClass(LayerNode *region, const DesignElement *e)
{
    CurveParam curve;
    curveFromElement(e, &curve);
    Point2 mid;
    curveParamPoint(&curve, 0.5f, &mid);
    int c = classOf(region, &mid, GEOM_TOL);
    if (c != 0 || e->kind != ELEM_LINE)
        return c;
    Point2 s, t;
    elemStart(e, &s);
    elemEnd(e, &t);
    Point2 unit;
    float length;
    geomUnitVector(&s, &t, &unit, &length);
    if (length <= 0.0f)
        return 0;
    Point2 left = {mid.x - unit.y * 0.01f, mid.y + unit.x * 0.01f};
    Point2 right = {mid.x + unit.y * 0.01f, mid.y - unit.x * 0.01f};
    DesignElement *probe = elemNewLine(&left, &right);
    ElementQuery *q = nullptr;
    queryOpenLayer(region, probe, 0.005f, xformIdentity(), &q);
    DesignElement *found[2] = {nullptr, nullptr};
    int foundCount = 0;
    DesignElement *x;
    while ((q = queryNext(&q, &x)) != nullptr) {
        if (x == nullptr || x->kind != ELEM_LINE)
            continue;
        if (foundCount < 2)
            found[foundCount] = x;
        foundCount++;
    }
    elemFree(&probe);
    if (foundCount != 2 || found[0]->line.seg.radius >= 0.0f || found[1]->line.seg.radius >= 0.0f)
        return 0;
    Point2 u0, u1;
    float l0, l1;
    geomUnitVector(&found[0]->line.seg.start, &found[0]->line.seg.end, &u0, &l0);
    geomUnitVector(&found[1]->line.seg.start, &found[1]->line.seg.end, &u1, &l1);
    if (std::fabs(u0.x + u1.x) > 1e-5f || std::fabs(u0.y + u1.y) > 1e-5f)
        return 0;
    int cl = classOf(region, &left, GEOM_TOL), cr = classOf(region, &right, GEOM_TOL);
    return cl == cr ? cl : 0;
}

int loopClassifyPieces(LayerNode *region, int unused, DesignElement *list)
{
    (void)unused;
    DesignElement *last = nullptr;
    for (DesignElement *e = list; e != nullptr; e = e->next)
        if (isCurve(e))
            last = e;
    if (last == nullptr)
        return 0;
    Point2 previousEnd;
    elemEnd(last, &previousEnd);
    int running = classOf(region, &previousEnd, GEOM_TOL);
    for (DesignElement *e = list; e != nullptr; e = e->next) {
        if (!isCurve(e))
            continue;
        Point2 s, t;
        elemStart(e, &s);
        elemEnd(e, &t);
        bool continues = geomSamePoint(&s, &previousEnd);
        previousEnd = t;
        int cls;
        if (isVanishing(e)) {
            cls = geomDistance(s.x, s.y, t.x, t.y) < 0.0005f ? LOOP_CLASS_VANISHING : LOOP_CLASS_BOUNDARY;
            if (!continues)
                running = classOf(region, &t, GEOM_TOL);
            unmark(e);
        } else if (e->lineType == LOOP_BRIDGE_PAIR_TYPE) {
            cls = LOOP_CLASS_BRIDGE;
            running = classOf(region, &t, GEOM_TOL);
        } else {
            int f = continues ? running : classOf(region, &s, GEOM_TOL);
            if (isMarked(e) || f == 0) {
                int g = classOf(region, &t, f == 0 ? 0.0075f : GEOM_TOL);
                running = g;
                unmark(e);
                if (g != 0 && (f == g || f == 0))
                    cls = g;
                else
                    cls = midpointClass(region, e);
            } else {
                // Whole, and its start is clear of the boundary: the piece
                // lies on one side, which its end shares for the next piece.
                cls = f;
                running = f;
            }
        }
        e->orderKey = (int16_t)cls;
    }
    return 0;
}
