// Region intersection: mutual splitting, piece classification, and a loop
// closer that strings the kept pieces together along the shared boundary.
// The closer works on open chains (LoopChain records of the chain pool):
// kept chains run inside the other region, boundary chains lie on both
// boundaries. Everything it builds is made of copies, so the split inputs
// can be freed with their trees before the loops are closed.
#include "designlib/planar/loopregion.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "designlib/doc/chain.h"
#include "designlib/doc/curve.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/classify.h"
#include "designlib/planar/msplit.h"
#include "designlib/planar/nest.h"
#include "designlib/core/xform.h"
#include "designlib/doc/elemcurve.h"

// Ends of chains closer than this meet; the overlap merge and the loop
// closer look this far for a chain to continue with.
#define REGION_JOIN_TOL 0.02f
// A loop that cannot be continued still counts as closed when its ends are
// this close in x and in y.
#define REGION_CLOSE_TOL 0.015f
// Area per millimetre of outline below which a loop is a sliver.
#define REGION_SLIVER_RATIO (0.75f * GEOM_TOL)
// Joints that overshoot the next start by less than this are trimmed.
#define REGION_TRIM_TOL 0.01f

static bool isCurve(const DesignElement *e)
{
    return e != nullptr && (e->kind == ELEM_LINE || e->kind == ELEM_BEZIER);
}

static DesignElement *listTail(DesignElement *head)
{
    if (head == nullptr)
        return nullptr;
    while (head->next != nullptr)
        head = head->next;
    return head;
}

static void chainRefresh(LoopChain *chain)
{
    if (chain->first != nullptr)
        chainEnds(chain->first, &chain->start, &chain->end);
}

static LoopChain *chainNew(DesignElement *elements)
{
    LoopChain *chain = nullptr;
    loopChainTake(&chain);
    if (chain == nullptr)
        return nullptr;
    chain->first = elements;
    chainRefresh(chain);
    return chain;
}

// Frees the chain's elements and gives the record back.
static void chainDrop(LoopChain *chain)
{
    elemFreeList(&chain->first);
    loopChainGive(&chain);
}

static void chainUnlink(LoopChain *chain, LoopChain **list)
{
    for (LoopChain **slot = list; *slot != nullptr; slot = &(*slot)->next)
        if (*slot == chain) {
            *slot = chain->next;
            chain->next = nullptr;
            return;
        }
}

static void chainListDrop(LoopChain **list)
{
    while (*list != nullptr) {
        LoopChain *chain = *list;
        *list = chain->next;
        chainDrop(chain);
    }
}

static float pointDistance(const Point2 *a, const Point2 *b)
{
    return geomDistance(a->x, a->y, b->x, b->y);
}

// Distance from p to the nearest point of the chain, and how far along the
// chain that point lies; 1e10 when the chain has no element to measure.
static float distanceToChain(DesignElement *chain, const Point2 *p, float *along)
{
    Point2 foot;
    float position = 0.0f;
    if (chainNearest(chain, p, &foot, &position) == nullptr) {
        if (along != nullptr)
            *along = 0.0f;
        return 1e10f;
    }
    if (along != nullptr)
        *along = position;
    return pointDistance(p, &foot);
}

void loopChainAppend(LoopChain *chain, LoopChain **list)
{
    chain->next = nullptr;
    LoopChain **slot = list;
    while (*slot != nullptr)
        slot = &(*slot)->next;
    *slot = chain;
}

int loopChainCount(const LoopChain *list)
{
    int count = 0;
    for (; list != nullptr; list = list->next)
        count++;
    return count;
}

// ---- Collecting --------------------------------------------------------------------

// Boundary runs that meet end to start are grouped; a group that closes
// becomes one ring, the identical-regions case needs it whole.
static void groupBoundary(LoopChain **pending, LoopChain **boundary)
{
    while (*pending != nullptr) {
        LoopChain *head = *pending;
        *pending = head->next;
        head->next = nullptr;
        std::vector<LoopChain *> group{head};
        Point2 end = head->end;
        bool closed = geomSamePoint(&end, &head->start);
        while (!closed) {
            LoopChain *found = nullptr;
            for (LoopChain *c = *pending; c != nullptr; c = c->next)
                if (geomSamePoint(&c->start, &end)) {
                    found = c;
                    break;
                }
            if (found == nullptr)
                break;
            chainUnlink(found, pending);
            group.push_back(found);
            end = found->end;
            closed = geomSamePoint(&end, &head->start);
        }
        if (closed && group.size() > 1) {
            DesignElement *tail = listTail(head->first);
            for (size_t i = 1; i < group.size(); i++) {
                tail->next = group[i]->first;
                tail = listTail(tail);
                group[i]->first = nullptr;
                loopChainGive(&group[i]);
            }
            chainRefresh(head);
            group.resize(1);
        }
        for (LoopChain *c : group)
            loopChainAppend(c, boundary);
    }
}

void loopCollectChains(DesignElement *list, int keptClass, LoopChain **kept, LoopChain **boundary)
{
    LoopChain *pending = nullptr;
    LoopChain *current = nullptr;
    DesignElement *currentTail = nullptr;
    int previous = LOOP_CLASS_BRIDGE;
    for (DesignElement *e = list; e != nullptr; e = e->next) {
        if (!isCurve(e))
            continue;
        int d = e->orderKey;
        int carried = d == LOOP_CLASS_VANISHING ? previous : d;
        if (d == keptClass || d == LOOP_CLASS_BOUNDARY) {
            DesignElement *copy = elemCopy(e);
            copy->next = nullptr;
            Point2 start;
            elemStart(copy, &start);
            if (current != nullptr && d == previous && geomSamePoint(&start, &current->end)) {
                currentTail->next = copy;
            } else {
                LoopChain *chain = nullptr;
                loopChainTake(&chain);
                chain->first = copy;
                chain->start = start;
                loopChainAppend(chain, d != LOOP_CLASS_BOUNDARY ? kept : &pending);
                current = chain;
            }
            currentTail = copy;
            elemEnd(copy, &current->end);
        }
        previous = carried;
    }
    groupBoundary(&pending, boundary);
}

// ---- Closing -----------------------------------------------------------------------

void loopJoinUnique(LoopChain **list)
{
    for (LoopChain *chain = *list; chain != nullptr; chain = chain->next) {
        for (;;) {
            if (geomSamePoint(&chain->start, &chain->end))
                break;
            LoopChain *found = nullptr;
            int count = 0;
            for (LoopChain *c = *list; c != nullptr; c = c->next)
                if (c != chain && geomSamePoint(&c->start, &chain->end)) {
                    found = c;
                    count++;
                }
            if (count != 1)
                break;
            chainUnlink(found, list);
            listTail(chain->first)->next = found->first;
            chain->end = found->end;
            found->first = nullptr;
            loopChainGive(&found);
        }
    }
}

void loopSetStart(const Point2 *point, DesignElement *element)
{
    if (element->kind == ELEM_BEZIER) {
        element->bezier.p[0] = *point;
        return;
    }
    if (element->kind != ELEM_LINE)
        return;
    if (elemIsFullCircle(element))
        return;  // starts and ends at one point: moving the start would leave nothing of it
    Segment *seg = &element->line.seg;
    seg->start = *point;
    if (seg->radius < 0.0f) {
        seg->length = geomDistance(seg->start.x, seg->start.y, seg->end.x, seg->end.y);
        return;
    }
    if (geomSamePoint(&seg->start, &seg->end)) {
        seg->radius = -1.0f;
        seg->length = geomDistance(seg->start.x, seg->start.y, seg->end.x, seg->end.y);
        return;
    }
    geomSegFitArc(seg);
}

void loopDropSeamSpike(DesignElement **list, bool *dropped)
{
    *dropped = false;
    DesignElement *first = *list;
    if (first == nullptr || first->next == nullptr)
        return;
    DesignElement *last = listTail(first);
    if (first->kind != last->kind)
        return;
    Point2 firstEnd, lastStart;
    elemEnd(first, &firstEnd);
    elemStart(last, &lastStart);
    if (!geomSamePoint(&firstEnd, &lastStart))
        return;
    bool retrace = false;
    if (first->kind == ELEM_BEZIER) {
        retrace = geomSamePoint(&first->bezier.p[1], &last->bezier.p[2]) &&
                  geomSamePoint(&first->bezier.p[2], &last->bezier.p[1]);
    } else if (first->kind == ELEM_LINE) {
        const Segment *a = &first->line.seg, *b = &last->line.seg;
        bool lineA = a->radius < 0.0f, lineB = b->radius < 0.0f;
        if (lineA && lineB) {
            retrace = true;
        } else if (!lineA && !lineB && std::fabs(a->radius - b->radius) < GEOM_TOL) {
            float sum = std::fabs(a->sweep + b->sweep);
            if (sum > (float)GEOM_TWO_PI) {
                *dropped = true;
                return;
            }
            retrace = sum < 1e-5f;
        }
    }
    if (!retrace)
        return;
    elemFreeFirst(list);
    elemFreeLast(list);
    *dropped = true;
}

void loopTrimJoints(DesignElement *list)
{
    for (DesignElement *e = list; e != nullptr; e = e->next) {
        if (!isCurve(e) || elemIsFullCircle(e))
            continue;
        const DesignElement *next = e->next != nullptr ? e->next : list;
        Point2 end, start;
        elemEnd(e, &end);
        elemStart(next, &start);
        float gap = pointDistance(&end, &start);
        if (gap > 0.0f && gap < REGION_TRIM_TOL)
            elemTrimAt(1, &start, e);
    }
}

// Closed boundary rings: a ring that both regions trace the same way is
// where they coincide and belongs to the result once; traced opposite ways
// it is a line the regions only touch along.
static void closeBoundaryRings(LoopChain **kept, LoopChain **boundary)
{
    LoopChain **slot = boundary;
    while (*slot != nullptr) {
        LoopChain *ring = *slot;
        if (!geomSamePoint(&ring->start, &ring->end)) {
            slot = &ring->next;
            continue;
        }
        *slot = ring->next;
        ring->next = nullptr;
        LoopChain *twin = nullptr;
        for (LoopChain *c = *slot; c != nullptr; c = c->next)
            if (geomSamePoint(&c->start, &c->end) && elemListCoveredBy(ring->first, c->first)) {
                twin = c;
                break;
            }
        if (twin == nullptr) {
            chainDrop(ring);
            continue;
        }
        float a = chainSignedArea(ring->first), b = chainSignedArea(twin->first);
        chainUnlink(twin, slot);
        chainDrop(twin);
        if ((a > 0.0f) == (b > 0.0f))
            loopChainAppend(ring, kept);
        else
            chainDrop(ring);
    }
}

// Cuts each boundary chain once, at its first joint where a kept chain
// starts or ends, so that the loop closer can leave it there.
static void cutBoundaryAtKept(LoopChain *kept, LoopChain *boundary)
{
    for (LoopChain *chain = boundary; chain != nullptr; chain = chain->next) {
        DesignElement *before = chain->first;
        if (before == nullptr)
            continue;
        for (DesignElement *e = before->next; e != nullptr; before = e, e = e->next) {
            Point2 joint;
            elemStart(e, &joint);
            bool meets = false;
            for (LoopChain *k = kept; k != nullptr && !meets; k = k->next)
                meets = geomSamePoint(&joint, &k->start) || geomSamePoint(&joint, &k->end);
            if (!meets)
                continue;
            before->next = nullptr;
            LoopChain *rest = chainNew(e);
            chainRefresh(chain);
            rest->next = chain->next;
            chain->next = rest;
            chain = rest;  // not examined again
            break;
        }
    }
}

static void boxInEnds(LoopChain *chain)
{
    BBox box;
    geomBBoxEmpty(&box);
    elemListBBox(chain->first, &box);
    chain->start = {box.xmin, box.ymin};
    chain->end = {box.xmax, box.ymax};
}

// After a merge: joints trimmed onto each other, pieces that fit one line or
// arc merged.
static void tidyMerged(LoopChain *chain)
{
    for (DesignElement *e = chain->first; e != nullptr && e->next != nullptr; e = e->next) {
        Point2 start;
        elemStart(e->next, &start);
        elemTrimAt(1, &start, e);
    }
    if (chain->first != nullptr)
        chainMerge(chain->first, GEOM_TOL, 1);
}

// One pair of the overlap merge; true when F was merged into P (F's record
// then given back by the caller, its elements used or freed).
static bool mergePair(LoopChain *p, LoopChain *f)
{
    Point2 ps, pe, fs, fe;
    chainEnds(p->first, &ps, &pe);
    chainEnds(f->first, &fs, &fe);
    float dFs = distanceToChain(p->first, &fs, nullptr);
    float dFe = distanceToChain(p->first, &fe, nullptr);
    float dPs = distanceToChain(f->first, &ps, nullptr);
    float dPe = distanceToChain(f->first, &pe, nullptr);
    const float t = REGION_JOIN_TOL;
    if (dFs < t && dFe < t) {
        elemFreeList(&f->first);
        return true;
    }
    if (dFs < t && dPe < t) {
        DesignElement *after = chainSplitNearest(&pe, &f->first);
        elemFreeList(&f->first);
        if (after != nullptr)
            listTail(p->first)->next = after;
        return true;
    }
    if (dFe < t && dPs < t) {
        DesignElement *after = chainSplitNearest(&ps, &f->first);
        elemFreeList(&after);
        if (f->first == nullptr) {
            f->first = p->first;
        } else {
            listTail(f->first)->next = p->first;
        }
        p->first = f->first;
        f->first = nullptr;
        return true;
    }
    if (dFs >= t && dFe >= t && dPs < t && dPe < t) {
        elemFreeList(&p->first);
        p->first = f->first;
        f->first = nullptr;
        return true;
    }
    return false;
}

// Boundary chains that lie along each other (the two regions' copies of a
// shared edge, or pieces of it) become one.
static void mergeOverlaps(LoopChain **boundary)
{
    for (LoopChain *c = *boundary; c != nullptr; c = c->next)
        boxInEnds(c);
    bool merged = true;
    while (merged) {
        merged = false;
        for (LoopChain *p = *boundary; p != nullptr && !merged; p = p->next) {
            BBox pbox = {p->start.x, p->start.y, p->end.x, p->end.y};
            geomBBoxGrow(&pbox, REGION_JOIN_TOL, &pbox);
            for (LoopChain *f = p->next; f != nullptr; f = f->next) {
                BBox fbox = {f->start.x, f->start.y, f->end.x, f->end.y};
                if (!geomBBoxOverlap(&pbox, &fbox))
                    continue;
                if (!mergePair(p, f))
                    continue;
                chainUnlink(f, boundary);
                elemFreeList(&f->first);
                loopChainGive(&f);
                tidyMerged(p);
                boxInEnds(p);
                merged = true;
                break;
            }
        }
    }
    for (LoopChain **slot = boundary; *slot != nullptr;) {
        LoopChain *c = *slot;
        if (c->first == nullptr) {
            *slot = c->next;
            loopChainGive(&c);
            continue;
        }
        chainRefresh(c);
        slot = &c->next;
    }
}

// A piece of boundary chain that continues the loop from end to target: the
// chain itself when it runs just from there to there, else a cut copy, or a
// straight line when the copy has nothing between the two points.
static LoopChain *boundaryPiece(LoopChain *chain, LoopChain **boundary, const Point2 *end, float alongEnd,
                                const Point2 *target, float alongTarget)
{
    float length = elemListLength(chain->first);
    if (alongEnd <= GEOM_TOL && alongTarget >= length - GEOM_TOL) {
        chainUnlink(chain, boundary);
        return chain;
    }
    DesignElement *copy = elemCopyList(chain->first);
    DesignElement *piece = chainSplitNearest(end, &copy);
    elemFreeList(&copy);
    DesignElement *rest = chainSplitNearest(target, &piece);
    elemFreeList(&rest);
    if (piece == nullptr)
        piece = elemNewLine(end, target);
    return chainNew(piece);
}

// The next chain of a loop from start h at end l: the kept chain starting
// nearest to l, else a boundary piece leading from l to h or to a kept
// chain's start. Null when there is none.
static LoopChain *findNext(const Point2 *h, const Point2 *l, LoopChain **kept, LoopChain **boundary)
{
    LoopChain *nearest = nullptr;
    float best = REGION_JOIN_TOL;
    for (LoopChain *k = *kept; k != nullptr; k = k->next) {
        float d = pointDistance(&k->start, l);
        if (d < best) {
            best = d;
            nearest = k;
        }
    }
    if (nearest != nullptr) {
        chainUnlink(nearest, kept);
        return nearest;
    }
    for (LoopChain *b = *boundary; b != nullptr; b = b->next) {
        float alongL;
        if (distanceToChain(b->first, l, &alongL) >= REGION_JOIN_TOL)
            continue;
        if (!(alongL < elemListLength(b->first) - GEOM_TOL))
            continue;
        float alongT;
        const Point2 *target = nullptr;
        if (distanceToChain(b->first, h, &alongT) < REGION_JOIN_TOL) {
            target = h;
        } else {
            for (LoopChain *k = *kept; k != nullptr; k = k->next)
                if (distanceToChain(b->first, &k->start, &alongT) < REGION_JOIN_TOL) {
                    target = &k->start;
                    break;
                }
        }
        if (target == nullptr)
            continue;
        Point2 targetPoint = *target;
        return boundaryPiece(b, boundary, l, alongL, &targetPoint, alongT);
    }
    return nullptr;
}

// Strings kept and boundary chains into one loop starting with first; null
// when the loop could not be closed. *steps counts the joining steps of all
// loops against budget.
static DesignElement *buildLoop(LoopChain *first, LoopChain **kept, LoopChain **boundary, int *steps,
                                int budget)
{
    DesignElement *loop = first->first;
    Point2 h = first->start, l = first->end;
    first->first = nullptr;
    loopChainGive(&first);
    // Each join remembers the loop's last element before it, for undoing.
    std::vector<DesignElement *> joins;
    while (!geomSamePoint(&h, &l)) {
        LoopChain *next = nullptr;
        if (*steps < budget) {
            (*steps)++;
            next = findNext(&h, &l, kept, boundary);
        }
        if (next != nullptr) {
            loopSetStart(&l, next->first);
            DesignElement *tail = listTail(loop);
            joins.push_back(tail);
            tail->next = next->first;
            next->first = nullptr;
            Point2 end;
            elemEnd(listTail(tail), &end);
            l = end;
            loopChainGive(&next);
            continue;
        }
        if (std::fabs(h.x - l.x) < REGION_CLOSE_TOL && std::fabs(h.y - l.y) < REGION_CLOSE_TOL)
            break;
        if (joins.empty() || *steps >= budget) {
            elemFreeList(&loop);
            return nullptr;
        }
        DesignElement *tail = joins.back();
        joins.pop_back();
        elemFreeList(&tail->next);
        elemEnd(tail, &l);
    }
    return loop;
}

// A closed loop as a result contour, or freed when it is a sliver.
static void fileLoop(DesignElement *loop, Contour **out)
{
    bool dropped = false;
    loopDropSeamSpike(&loop, &dropped);
    if (loop == nullptr)
        return;
    if (!dropped) {
        Point2 end;
        elemEnd(listTail(loop), &end);
        loopSetStart(&end, loop);
    }
    float area = chainSignedArea(loop);
    float length = elemListLength(loop);
    if (std::fabs(area) < REGION_SLIVER_RATIO * length) {
        elemFreeList(&loop);
        return;
    }
    loopTrimJoints(loop);
    Contour *contour = nullptr;
    contourNew(&contour);
    std::memcpy(contour->name, LOOP_REGION_NAME, CONTOUR_NAME_LEN);
    contour->number = LOOP_REGION_NUMBER;
    contour->elements = loop;
    layerBuild(loop, 1, &contour->tree);
    contourAppend(contour, out);
}

void loopCloseChains(LoopChain **kept, LoopChain **boundary, Contour **out)
{
    closeBoundaryRings(kept, boundary);
    cutBoundaryAtKept(*kept, *boundary);
    loopJoinUnique(kept);
    mergeOverlaps(boundary);

    int budget = loopChainCount(*kept) + loopChainCount(*boundary) + 6;
    int steps = 0;
    while (*kept != nullptr) {
        LoopChain *first = *kept;
        *kept = first->next;
        first->next = nullptr;
        DesignElement *loop = buildLoop(first, kept, boundary, &steps, budget);
        if (loop != nullptr)
            fileLoop(loop, out);
    }
    chainListDrop(boundary);
}

// ---- Entry points ------------------------------------------------------------------

void loopRegionOp(DesignElement *listA, DesignElement *listB, LayerNode *treeB, int operation, Contour **out)
{
    (void)operation;
    DesignElement *copyA = elemCopyList(listA);
    LayerNode *treeA = nullptr;
    layerBuild(copyA, 1, &treeA);
    loopMarkBridgePairs(copyA);
    loopMarkBridgePairs(listB);

    loopSplitTrees(treeA, treeB);
    nodeFreeTreeKeep(&treeA);
    nodeFreeTreeKeep(&treeB);
    loopStraightenBeziers(&copyA);
    loopStraightenBeziers(&listB);
    layerBuild(copyA, 1, &treeA);
    layerBuild(listB, 1, &treeB);

    loopClassifyPieces(treeB, 0, copyA);
    loopClassifyPieces(treeA, 0, listB);

    LoopChain *kept = nullptr, *boundary = nullptr;
    loopCollectChains(copyA, LOOP_CLASS_INSIDE, &kept, &boundary);
    loopCollectChains(listB, LOOP_CLASS_INSIDE, &kept, &boundary);
    nodeFreeTree(&treeA);
    nodeFreeTree(&treeB);
    loopCloseChains(&kept, &boundary, out);
}

static void regionGeneral(DesignElement *listA, DesignElement *listB, LayerNode *treeB, Contour **out)
{
    loopRegionOp(listA, listB, treeB, 0, out);
    if (*out != nullptr) {
        int16_t counter = 0;
        loopNestAndBridge(out, &counter);
    }
}

static void regionWhole(DesignElement *elements, Contour **out)
{
    Contour *contour = nullptr;
    contourNew(&contour);
    contour->elements = elements;
    contourAppend(contour, out);
}

void loopRegionIntersect(DesignElement *listA, LayerNode *treeA, DesignElement *listB, LayerNode *treeB,
                         int operation, Contour **out)
{
    (void)operation;
    *out = nullptr;
    if (listB == nullptr) {
        nodeFreeTree(&treeB);
        return;
    }
    if (listA == nullptr || treeA == nullptr) {
        // Nothing to intersect with: B is used up all the same.
        if (treeB != nullptr)
            nodeFreeTree(&treeB);
        else
            elemFreeList(&listB);
        return;
    }
    if (treeB == nullptr)
        layerBuild(listB, 1, &treeB);

    bool cross = false;
    loopTreesCross(treeA, treeB, &cross);
    if (cross) {
        regionGeneral(listA, listB, treeB, out);
        return;
    }

    int16_t classB = LOOP_ON_BOUNDARY;
    for (DesignElement *e = listB; e != nullptr; e = e->next) {
        if (!isCurve(e))
            continue;
        Point2 start;
        elemStart(e, &start);
        float angle;
        bool notOneChain = false;
        classB = loopClassifyPointEx(&start, treeA, &angle, &notOneChain);
        if (notOneChain) {
            regionGeneral(listA, listB, treeB, out);
            return;
        }
        if (classB != LOOP_ON_BOUNDARY)
            break;
    }
    if (classB == LOOP_INSIDE) {
        nodeFreeTreeKeep(&treeB);
        regionWhole(listB, out);
        return;
    }
    int16_t classA = LOOP_ON_BOUNDARY;
    for (DesignElement *e = listA; e != nullptr; e = e->next) {
        if (!isCurve(e))
            continue;
        Point2 start;
        elemStart(e, &start);
        classA = loopClassifyPoint(&start, treeB, GEOM_TOL);
        if (classA != LOOP_ON_BOUNDARY)
            break;
    }
    if (classA == LOOP_INSIDE) {
        nodeFreeTree(&treeB);
        regionWhole(elemCopyList(listA), out);
    } else if (classA == LOOP_ON_BOUNDARY && classB == LOOP_ON_BOUNDARY) {
        nodeFreeTreeKeep(&treeB);
        regionWhole(listB, out);
    } else {
        nodeFreeTree(&treeB);
    }
}
