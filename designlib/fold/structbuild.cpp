// The fold structure build and its outline analysis. The analysis works on
// the cut lines alone: it splits them at their crossings, closes the small
// gaps, finds the loops, sorts them into outlines, holes, open chains and
// dangling chains, splits outlines along inner chains that run from edge to
// edge (through holes on the way), and decides the result code.
#include "designlib/fold/structbuild.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/workbound.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "designlib/core/xform.h"
#include "designlib/doc/chain.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/doc/filter.h"
#include "designlib/doc/query.h"
#include "designlib/fold/boardfit.h"
#include "designlib/planar/classify.h"
#include "designlib/loops/edgegraph.h"
#include "designlib/fold/flatten.h"
#include "designlib/planar/leafpairs.h"
#include "designlib/fold/foldmat.h"
#include "designlib/loops/loopfind.h"
#include "designlib/fold/loopsplit.h"
#include "designlib/planar/msplit.h"
#include "designlib/planar/offset.h"
#include "designlib/fold/outlinegaps.h"
#include "designlib/fold/panelcontents.h"
#include "designlib/fold/piecebuild.h"
#include "designlib/planar/split.h"
#include "designlib/fold/structlayer.h"

namespace {

// Distance within which two points count as touching. The chain walk, the hole cutting and the
// closed-loop test share it, so a chain accepted as ending on an edge in one step is still on that
// edge in the next.
const float kTol = 0.005f;
// Checked twice in the outline analysis, after the crossing split and again after flattening,
// because both steps can multiply the elements. Above it the analysis returns without a piece and
// leaves its code at zero; the build then reports that no piece was found.
const int kMaxCutElements = 29900;

BBox chainBox(const DesignElement *chain)
{
    BBox b;
    elemListBBox(chain, &b);
    return b;
}

// The boxes are widened by tol, so boxes a hair apart still pass: with a ending at x 10, b
// starting at 10.004 and tol 0.005, 9.999 <= 10 holds. It is a cheap filter ahead of the exact
// chain distances.
bool boxesOverlap(const BBox &a, const BBox &b, float tol)
{
    return a.xmin - tol <= b.xmax && b.xmin - tol <= a.xmax && a.ymin - tol <= b.ymax &&
           b.ymin - tol <= a.ymax;
}

bool boxHoldsPoint(const BBox &b, const Point2 &p, float tol)
{
    return p.x >= b.xmin - tol && p.x <= b.xmax + tol && p.y >= b.ymin - tol && p.y <= b.ymax + tol;
}

// Point halfway along the chain by length. Side tests use it instead of an end point, since the
// ends of an inner chain usually lie on the outline itself, where inside and outside cannot be
// told apart.
Point2 chainMid(DesignElement *chain)
{
    Point2 p = {0, 0};
    chainPointAt(chain, elemListLength(chain) / 2, &p);
    return p;
}

float distToChain(const Point2 &p, DesignElement *chain)
{
    Point2 foot;
    float along;
    // With no nearest point the distance is huge, so comparisons against kTol treat the chain as
    // untouched.
    if (chainNearest(chain, &p, &foot, &along) == nullptr)
        return 1e30f;
    return geomDistance(p.x, p.y, foot.x, foot.y);
}

// Trees are built on demand. A step that reverses, rotates or extends a contour's elements drops
// the tree first, and the null pointer makes the next classification build a fresh one.
void ensureTree(Contour *c)
{
    if (c->tree == nullptr && c->elements != nullptr)
        layerBuild(c->elements, 0, &c->tree);
}

// The old tree goes but its elements stay, because the new tree is made from the same element
// list. Needed after a change to c->elements, as this replaces a tree that ensureTree would keep.
void rebuildTree(Contour *c)
{
    nodeFreeTreeKeep(&c->tree);
    if (c->elements != nullptr)
        layerBuild(c->elements, 0, &c->tree);
}

// Callers read 1 as inside the contour and 2 as outside it; a test for less than 2 therefore means
// not outside.
int16_t classify(const Point2 &p, Contour *c)
{
    ensureTree(c);
    Point2 q = p;
    return loopClassifyPoint(&q, c->tree, kTol);
}

void pushFront(Contour *c, Contour **list)
{
    c->next = *list;
    *list = c;
}

// A negative signed area marks a clockwise loop, which is reversed. The tree is released before
// the reversal and rebuilt in either case, so the contour leaves here with a tree that matches its
// elements.
void makeCounterClockwise(Contour *c)
{
    if (chainSignedArea(c->elements) < 0) {
        nodeFreeTreeKeep(&c->tree);
        elemReverseList(&c->elements);
    }
    rebuildTree(c);
}

// The new contour takes over the chain, which the caller must not free afterwards.
Contour *contourOf(DesignElement *chain)
{
    Contour *c = nullptr;
    contourNew(&c);
    c->elements = chain;
    layerBuild(chain, 0, &c->tree);
    return c;
}

// Closest pair of element start points of two chains: distance, and the
// point of the second chain.
float closestStarts(DesignElement *a, DesignElement *b, Point2 *pointOfB)
{
    // If either chain is empty the result stays at 1e30 and pointOfB is not written. Only element
    // start points are compared, so two chains that touch in the middle of an element are not seen
    // as close.
    float best = 1e30f;
    for (DesignElement *x = a; x != nullptr; x = x->next) {
        Point2 px;
        elemStart(x, &px);
        for (DesignElement *y = b; y != nullptr; y = y->next) {
            Point2 py;
            elemStart(y, &py);
            float d = geomDistance(px.x, px.y, py.x, py.y);
            if (d < best) {
                best = d;
                *pointOfB = py;
            }
        }
    }
    return best;
}

// One step of the walk across a loop. The flag decides how the step is used: an open chain is
// followed from its start to its end, a hole along its rim from the entry point to the exit point.
struct WalkPiece {
    Contour *contour;
    bool hole;
};

}  // namespace

// ---- Inner chains ----------------------------------------------------------------------

Contour *loopFindInnerChain(Contour *loop, Contour *piece, Contour *holes, Contour **open)
{
    BBox pieceBox = chainBox(piece->elements);
    Point2 pieceStart = {0, 0};
    if (piece->elements != nullptr)
        elemStart(piece->elements, &pieceStart);
    for (Contour *w = *open; w != nullptr; w = w->next) {
        if (w->elements == nullptr || !boxesOverlap(chainBox(w->elements), pieceBox, kTol))
            continue;
        Point2 mid = chainMid(w->elements);
        if (classify(mid, loop) != 1)
            continue;
        // When continuing from a chain or hole, the candidate must lie outside that piece, so a
        // chain running within a hole is not taken as the way out of it.
        if (piece != loop && classify(mid, piece) != 2)
            continue;
        Point2 s, e;
        chainEnds(w->elements, &s, &e);
        float ds = distToChain(s, piece->elements), de = distToChain(e, piece->elements);
        // One end on the piece is enough. The nearer end becomes the start, and the walk then
        // looks at the far end to see where it leads.
        bool endNearer = de < ds;
        if (std::fmin(ds, de) > kTol)
            continue;
        // A chain meeting piece at the point where piece itself starts would lead the walk back to
        // where it came from, so it is passed over.
        if (piece != loop && geomSamePoint(endNearer ? &e : &s, &pieceStart))
            continue;
        // Given a hole list, only chains with an end on one of those holes are accepted. Callers
        // ask this way first and then again with null, which makes routes through holes win over
        // other chains.
        if (holes != nullptr) {
            bool bridge = false;
            for (Contour *h = holes; h != nullptr && !bridge; h = h->next)
                bridge = distToChain(s, h->elements) <= kTol || distToChain(e, h->elements) <= kTol;
            if (!bridge)
                continue;
        }
        // The tree is dropped before the elements may be reversed; classify builds a new one when
        // it needs it.
        nodeFreeTreeKeep(&w->tree);
        if (endNearer)
            elemReverseList(&w->elements);
        contourUnlink(w, open);
        w->next = nullptr;
        return w;
    }
    return nullptr;
}

// Divides loop in two along a walk that begins with chain and goes on through holes and further
// open chains until it reaches the loop again. On success loop keeps one half, the other half
// follows it in the list, and the walked pieces have been consumed or turned into loops. On
// failure the pieces, chain included, go back to the open and hole lists. The caller must have
// unlinked chain beforehand.
bool loopSplitByChain(Contour *loop, Contour *chain, Contour **loops, Contour **holes, Contour **open,
                      Contour **used)
{
    if (loop == nullptr || chain == nullptr || chain->elements == nullptr)
        return false;
    Point2 p, q = {0, 0};
    Point2 unused;
    // P is where the walk leaves the loop; Q, set when the walk closes, is where it meets the loop
    // again.
    chainEnds(chain->elements, &p, &unused);
    std::vector<WalkPiece> walk;
    walk.push_back({chain, false});
    bool closed = false;
    int guard = 100000;
    while (!closed && guard-- > 0) {
        // This reference is fetched anew in each round, because the push_back at the end of the
        // round may move the vector's storage.
        WalkPiece &cur = walk.back();
        if (!cur.hole) {
            Point2 s, e;
            chainEnds(cur.contour->elements, &s, &e);
            // The walk closes when the far end of an open chain lies on the loop. This is tested
            // before looking for a hole or another chain, so the walk stops at the first edge it
            // reaches.
            if (distToChain(e, loop->elements) <= kTol) {
                q = e;
                closed = true;
                break;
            }
        } else {
            Point2 at;
            // A hole closes the walk when one of its element start points coincides with one of
            // the loop's; Q is then the hole's point.
            if (closestStarts(loop->elements, cur.contour->elements, &at) <= kTol) {
                q = at;
                closed = true;
                break;
            }
        }
        Contour *next = nullptr;
        bool nextHole = false;
        if (!cur.hole) {
            Point2 s, e;
            chainEnds(cur.contour->elements, &s, &e);
            for (Contour *h = *holes; h != nullptr; h = h->next) {
                if (boxHoldsPoint(chainBox(h->elements), e, kTol) && distToChain(e, h->elements) <= kTol) {
                    next = h;
                    break;
                }
            }
            if (next != nullptr) {
                contourUnlink(next, holes);
                next->next = nullptr;
                nodeFreeTreeKeep(&next->tree);
                // The hole is rotated to begin where the chain enters it. The later split at the
                // exit point relies on this to yield the stretches from entry to exit and from
                // exit back to entry.
                chainRotateToPoint(&e, &next->elements);
                nextHole = true;
            }
        }
        if (next == nullptr) {
            // Chains that reach another hole are tried first, then chains in general. What is
            // found leaves the open list, so the walk cannot take the same chain twice.
            next = loopFindInnerChain(loop, cur.contour, *holes, open);
            if (next == nullptr)
                next = loopFindInnerChain(loop, cur.contour, nullptr, open);
        }
        if (next == nullptr)
            break;
        walk.push_back({next, nextHole});
    }
    // The walk stopped without reaching the loop. The loop has not been altered yet, so giving
    // back the pieces restores the state, apart from their list order, direction and the starting
    // element of holes.
    if (!closed) {
        // Everything taken goes back; the first chain was the caller's.
        for (size_t i = 1; i < walk.size(); i++) {
            ensureTree(walk[i].contour);
            pushFront(walk[i].contour, walk[i].hole ? holes : open);
        }
        pushFront(chain, open);
        ensureTree(chain);
        return false;
    }

    // The second loop runs along the walk, the first one back along it.
    DesignElement *forward = nullptr;
    std::vector<DesignElement *> backParts(walk.size(), nullptr);
    for (size_t i = 0; i < walk.size(); i++) {
        Contour *c = walk[i].contour;
        if (!walk[i].hole) {
            elemConcat(elemCopyList(c->elements), &forward);
            // An open chain borders both halves, so each half gets its own copy, one of them
            // reversed.
            DesignElement *back = elemCopyList(c->elements);
            elemReverseList(&back);
            backParts[i] = back;
            continue;
        }
        // The exit from a hole is the start of the next walked chain, or Q when the hole ends the
        // walk. A hole is followed by a chain and never directly by another hole, so taking that
        // chain's start is valid.
        Point2 exit = q;
        if (i + 1 < walk.size()) {
            Point2 e;
            chainEnds(walk[i + 1].contour->elements, &exit, &e);
        }
        DesignElement *part = elemCopyList(c->elements);
        // The two halves pass the hole on opposite sides. The forward one takes the rim from entry
        // to exit; the rest already runs from exit to entry, so it fits the backward half without
        // being reversed.
        DesignElement *rest = chainSplitNearest(&exit, &part);
        elemConcat(part, &forward);
        backParts[i] = rest;
    }
    DesignElement *backward = nullptr;
    // The parts are joined from last to first, which makes the backward list run from Q to P.
    for (size_t i = walk.size(); i-- > 0;)
        elemConcat(backParts[i], &backward);

    DesignElement *outline = elemCopyList(loop->elements);
    // With the outline starting at P and cut at Q, each half closes: backward Q to P is followed
    // by the outline P to Q, and forward P to Q by the remainder Q to P.
    chainRotateToPoint(&p, &outline);
    DesignElement *fromQ = chainSplitNearest(&q, &outline);  // outline: P..Q

    // The loop's old elements are freed with its tree, since both halves were made from copies.
    // The contour object itself is reused, so pointers to it and its place in the list stay valid.
    nodeFreeTree(&loop->tree);
    loop->elements = nullptr;
    elemConcat(outline, &backward);
    loop->elements = backward;
    rebuildTree(loop);
    elemConcat(fromQ, &forward);
    Contour *second = contourOf(forward);
    second->orientationClass = loop->orientationClass;
    second->next = loop->next;
    loop->next = second;
    (void)loops;

    for (size_t i = 0; i + 1 < walk.size(); i++) {
        Contour *c = walk[i].contour;
        // A hole the walk passed through becomes a loop of its own, counterclockwise, unless it is
        // narrow; narrow holes and open chains go to the used list. The last piece is left for the
        // steps below.
        if (walk[i].hole && !chainIsNarrow(c->elements)) {
            makeCounterClockwise(c);
            c->next = second->next;
            second->next = c;
        } else {
            pushFront(c, used);
        }
    }
    WalkPiece last = walk.back();
    if (last.hole) {
        if (!chainIsNarrow(last.contour->elements)) {
            // A copy becomes the loop here because the contour itself still goes to the used list
            // at the end, and one contour cannot be linked into two lists.
            Contour *copy = contourOf(elemCopyList(last.contour->elements));
            makeCounterClockwise(copy);
            copy->next = loop->next;
            loop->next = copy;
        }
        loopSplitAtTouch(loop);
        loopSplitAtTouch(second);
    }
    pushFront(last.contour, used);
    return true;
}

// ---- Outline analysis ------------------------------------------------------------

namespace {

// Gap limit used when the caller passes no settings. A missing variable and a stored zero both
// give the default, so a design cannot set the limit to zero this way.
float designGap(Design *design)
{
    float value = 0;
    if (design == nullptr || !dvarGetNumber(design, "FOLDA.FIXGAP", &value) || value == 0.0f)
        return 0.396875f;
    return value;
}

// Splits the hole into runs ending where it touches F; returns the runs
// (with trees) or null when it does not touch F. The hole is consumed when
// runs are returned.
Contour *cutHoleAtLoop(Contour *hole, Contour *loop)
{
    std::vector<DesignElement *> items;
    for (DesignElement *e = hole->elements; e != nullptr; e = e->next)
        items.push_back(e);
    std::vector<size_t> cuts;
    for (size_t i = 0; i < items.size(); i++) {
        Point2 end;
        elemEnd(items[i], &end);
        // The index of each element whose end lies on the loop is noted. With six elements and
        // touches after elements 1 and 4, run 0 becomes 5, 0, 1 and run 1 becomes 2, 3, 4, so both
        // runs start and end on the loop.
        if (distToChain(end, loop->elements) <= kTol)
            cuts.push_back(i);
    }
    if (cuts.empty())
        return nullptr;
    nodeFreeTreeKeep(&hole->tree);
    // The elements are detached first; otherwise joining one to a run would bring along the rest
    // of the hole that still hangs on its next pointer.
    for (DesignElement *e : items)
        e->next = nullptr;
    // Run 0 is the stretch after the last cut round to the first cut; the
    // others lie between consecutive cuts.
    std::vector<DesignElement *> runs(cuts.size(), nullptr);
    for (size_t i = cuts.back() + 1; i < items.size(); i++)
        elemConcat(items[i], &runs[0]);
    for (size_t i = 0; i <= cuts[0]; i++)
        elemConcat(items[i], &runs[0]);
    for (size_t k = 1; k < cuts.size(); k++)
        for (size_t i = cuts[k - 1] + 1; i <= cuts[k]; i++)
            elemConcat(items[i], &runs[k]);
    // The elements now belong to the runs, so the hole lets go of them before it is released.
    hole->elements = nullptr;
    contourRelease(&hole);
    Contour *head = nullptr, **tail = &head;
    for (DesignElement *run : runs) {
        Contour *c = contourOf(run);
        c->orientationClass = LOOP_CLASS_OPEN;
        *tail = c;
        tail = &c->next;
    }
    return head;
}

// Splits the loops until nothing more fits. Each round first uses up the open chains that cross a
// loop, then cuts up holes that touch a loop. Cutting holes adds new open chains, and splits add
// new loops, so the two phases are repeated three times.
void innerChains(Contour **loops, Contour **holes, Contour **open, Contour **used, Contour **dangling)
{
    for (int round = 0; round < 3; round++) {
        bool again = true;
        while (again) {
            again = false;
            for (Contour *f = *loops; f != nullptr && !again; f = f->next) {
                Contour *w = loopFindInnerChain(f, f, *holes, open);
                if (w == nullptr && *holes != nullptr)
                    w = loopFindInnerChain(f, f, nullptr, open);
                // A successful split changes the loop list, so the scan restarts from its head. A
                // failed one puts the chain back and moves on to the next loop, which keeps the
                // while loop from running forever on a chain that leads nowhere.
                if (w != nullptr && loopSplitByChain(f, w, loops, holes, open, used))
                    again = true;
            }
        }
        again = true;
        while (again) {
            again = false;
            for (Contour *f = *loops; f != nullptr && !again; f = f->next) {
                BBox fb = chainBox(f->elements);
                Contour *candidate = nullptr;
                Contour *h = *holes;
                while (h != nullptr) {
                    // The successor is read before the hole is unlinked, because the hole may be
                    // consumed below.
                    Contour *next = h->next;
                    if (boxesOverlap(chainBox(h->elements), fb, 0)) {
                        contourUnlink(h, holes);
                        h->next = nullptr;
                        Contour *runs = cutHoleAtLoop(h, f);
                        if (runs == nullptr) {
                            // Untouched: back in its place.
                            h->next = next;
                            Contour **link = holes;
                            while (*link != nullptr && *link != next)
                                link = &(*link)->next;
                            *link = h;
                        } else if (runs->next == nullptr) {
                            contourFree(&runs);
                        } else {
                            // The first run of the first hole cut becomes the chain to split
                            // along. It goes into the open list with the others and is unlinked
                            // again below, so the remaining runs are available to the walk as
                            // further chains.
                            if (candidate == nullptr)
                                candidate = runs;
                            Contour *r = runs;
                            while (r != nullptr) {
                                Contour *rn = r->next;
                                pushFront(r, open);
                                r = rn;
                            }
                        }
                    }
                    h = next;
                }
                if (candidate != nullptr) {
                    contourUnlink(candidate, open);
                    candidate->next = nullptr;
                    nodeFreeTreeKeep(&candidate->tree);
                    if (loopSplitByChain(f, candidate, loops, holes, open, dangling))
                        again = true;
                }
            }
        }
    }
}

void freeContours(Contour **list)
{
    contourFreeList(list);
}

// Copies of the cut lines of the structure layer l, outside layers of
// layer type 19, in query order; *cutCount counts them, and *hasCreases is
// set when the layer holds any other admitted line.
DesignElement *collectCuts(Design *design, LayerNode *l, int *cutCount, bool *hasCreases)
{
    QueryFilter filter;
    filterForTypes("0..2,19,100..", "1..6,8..9,15,206,223,224", &filter);
    LayerScope scope;
    scopeInit(design, l, &scope);
    ElementQuery *q = nullptr;
    queryOpen(&scope, nullptr, kTol, &filter, 0, xformIdentity(), true, &q);
    DesignElement *cuts = nullptr, *cutsTail = nullptr;
    if (q != nullptr) {
        // Layer starts and ends are delivered as group elements in this mode, which is how the
        // loop learns that it is inside a layer of type 19.
        q->markerMode = 1;
        bool in19 = false;
        DesignElement *e;
        while ((q = queryNext(&q, &e)) != nullptr) {
            if (e == nullptr)
                continue;
            if (e->kind == ELEM_GROUP || e->kind == ELEM_GROUP_END) {
                // Only markers at level 1 switch the state, so a nested layer neither starts nor
                // ends the exclusion.
                if (queryLayerLevel(q) == 1)
                    in19 = e->kind == ELEM_GROUP && e->lineType == 19;
                elemFree(&e);
                continue;
            }
            if (e->kind != ELEM_LINE && e->kind != ELEM_BEZIER) {
                elemFree(&e);
                continue;
            }
            if (e->lineType == 1) {
                if (in19) {
                    elemFree(&e);
                    continue;
                }
                elemAppendTail(e, &cuts, &cutsTail);
                (*cutCount)++;
                continue;
            }
            *hasCreases = true;
            elemFree(&e);
        }
    }
    filterFreeCriteria(&filter.criteria);
    return cuts;
}

// Holes: smaller loops inside a larger one move from *loops to *holes.
// The loops do not change while they are sorted, so their boxes are taken
// once.
void moveHoles(Contour **loops, Contour **holes)
{
    std::vector<std::pair<Contour *, BBox>> boxes;
    for (Contour *c = *loops; c != nullptr; c = c->next)
        boxes.push_back({c, chainBox(c->elements)});
    // Size is width plus height. A loop of 20 by 10 has 30 and can be a hole of one of 100 by 60,
    // which has 160. The comparison is strict, so two loops of equal size cannot swallow each
    // other.
    auto size = [](const BBox &b) { return (b.xmax - b.xmin) + (b.ymax - b.ymin); };
    bool moved = true;
    while (moved) {
        moved = false;
        for (size_t i = 0; i < boxes.size() && !moved; i++) {
            Contour *o = boxes[i].first;
            const BBox ob = boxes[i].second;
            for (size_t j = 0; j < boxes.size(); j++) {
                Contour *f = boxes[j].first;
                const BBox &fb = boxes[j].second;
                if (f == o || !boxesOverlap(ob, fb, 0) || !(size(fb) < size(ob)))
                    continue;
                if (classify(chainMid(f->elements), o) != 1)
                    continue;
                // The inner loop leaves the box list too, so it no longer counts as a container
                // for others. The search then starts over, as the erase has shifted the indices.
                contourUnlink(f, loops);
                f->next = nullptr;
                contourAppend(f, holes);
                boxes.erase(boxes.begin() + static_cast<long>(j));
                moved = true;
                break;
            }
        }
    }
}

// Loops crossing themselves more than a little are dropped; *dropped and
// *kept add up the lengths of the loops dropped and kept.
void dropSelfCrossing(Contour **loops, float *dropped, float *kept)
{
    Contour **link = loops;
    while (*link != nullptr) {
        Contour *f = *link;
        float length = elemListLength(f->elements);
        DesignElement *copy = elemCopyList(f->elements);
        loopClearSplitMarks(copy);
        LayerNode *t = nullptr;
        layerBuild(copy, 0, &t);
        int marked = 0;
        if (t != nullptr && loopSplitTreesOverlap(10000, t, t) > 0) {
            DesignElement *pieces = nullptr;
            nodeCollectElements(t, &pieces);
            for (DesignElement *e = pieces; e != nullptr; e = e->next)
                if (e->lineType > 29999)
                    marked++;
        }
        // Frees the collected pieces as well, because they still belong to the tree.
        nodeFreeTree(&t);
        if (marked > 3) {
            *dropped += length;
            *link = f->next;
            f->next = nullptr;
            contourFree(&f);
        } else {
            *kept += length;
            link = &f->next;
        }
    }
}

}  // namespace

// Finds the piece in the collected structure layer. Without outline analysis the whole layer is
// the piece. Otherwise the result carries either pieces or a code, and markers may come with both.
// The layer is freed and the caller's pointer cleared only in the final path, where the piece gets
// a layer of its own.
FstructPiecesResult fstructFindPieces(const FstructPiecesRequest &request)
{
    Design *document = request.document;
    Design *design = request.design;
    LayerNode **layer = request.layer;
    const GapSettings *settings = request.gaps;
    FstructPiecesResult result;
    LayerNode *l = *layer;
    FoldPanel *piece = foldPanelNew();
    piece->faceLayer = l;
    piece->outsideLayer = l;
    if (!request.analyseOutline) {
        result.pieces = piece;
        return result;
    }

    int cutCount = 0;
    DesignElement *cuts = collectCuts(design, l, &cutCount, &result.hasCreases);
    if (cuts == nullptr) {
        foldPanelRelease(&piece);
        return result;
    }
    // Judged before splitting and flattening, after which the element count no longer tells
    // whether the drawing was one circle.
    bool singleFullCircle = cutCount == 1 && elemIsFullCircle(cuts);

    LayerNode *split = nullptr;
    layerBuild(cuts, 0, &split);
    loopSplitTreesBudget(500, split, split);
    DesignElement *first = nullptr;
    nodeCollectElements(split, &first);
    // The list is copied because the collected elements are freed together with the split tree.
    cuts = elemCopyList(first);
    nodeFreeTree(&split);
    loopClearSplitMarks(cuts);
    if (elemCount(cuts) > kMaxCutElements) {
        elemFreeList(&cuts);
        foldPanelRelease(&piece);
        return result;
    }
    DesignElement *flat = elemFlattenCapped(0.0f, cuts);
    elemFreeList(&cuts);
    if (elemCount(flat) > kMaxCutElements) {
        elemFreeList(&flat);
        foldPanelRelease(&piece);
        return result;
    }
    // The gap search adds joining lines to the layer built from flat, so an untouched copy is kept
    // for the later search for wider gaps.
    DesignElement *keptCopy = elemCopyList(flat);
    LayerNode *y = nullptr;
    layerBuild(flat, 0, &y);
    // Box of the cut lines before joins are added; it is compared with the box of the loops
    // further down.
    BBox yBox = y->box;
    float yRadius = fstructMarkerRadius(y);

    float g = settings != nullptr ? settings->closeGapsUpTo : designGap(design);
    // The limit is recorded only while the document has no structures, so later builds in the same
    // document do not overwrite it.
    FoldState *state = document != nullptr ? document->fold : nullptr;
    if (state != nullptr && state->structures == nullptr)
        state->closeGaps = g;

    // The gaps shown further on are sought among the same lines: their
    // split is kept for that search.
    const bool showsGaps = settings != nullptr && settings->showGapsUpTo > g + kTol;
    LoopGapSplit ySplit;
    DesignElement *joins = nullptr;
    // Gaps from the tolerance up to g are closed here, before the loop search, which would
    // otherwise find open chains where the outline is slightly broken.
    elemConcat(fstructFindGapsKept(&joins, y, kTol, g, showsGaps ? &ySplit : nullptr), &result.markers);

    Contour *all = nullptr;
    DesignElement *gapLines = nullptr;
    float areaSum = 0, areaDiff = 0;
    int16_t outer = 0, count = 0, level = 0;
    loopFindLoops(LOOP_MODE_OPEN, 0.01f, &y, &gapLines, &areaSum, &areaDiff, &outer, &all, &count, &level);
    nodeFreeTree(&y);
    elemFreeList(&gapLines);
    Contour *loops = nullptr, **loopsTail = &loops;
    Contour *open = nullptr, *holes = nullptr, *used = nullptr, *dangling = nullptr;
    while (all != nullptr) {
        Contour *c = all;
        all = c->next;
        c->next = nullptr;
        ensureTree(c);
        if (c->orientationClass == LOOP_CLASS_OPEN) {
            pushFront(c, &open);
        } else {
            *loopsTail = c;
            loopsTail = &c->next;
        }
    }

    // Holes are separated first, because the chain walk needs them as places to pass through.
    moveHoles(&loops, &holes);

    innerChains(&loops, &holes, &open, &used, &dangling);

    // Open chains left: outside every loop or inside a hole they dangle; a
    // slit inside a loop is dropped.
    while (open != nullptr) {
        Contour *c = open;
        open = c->next;
        c->next = nullptr;
        Point2 mid = chainMid(c->elements);
        bool inLoop = false;
        for (Contour *f = loops; f != nullptr && !inLoop; f = f->next)
            inLoop = classify(mid, f) < 2;
        bool inHole = false;
        for (Contour *h = holes; h != nullptr && !inHole; h = h->next)
            inHole = classify(mid, h) == 1;
        if (!inLoop || inHole)
            pushFront(c, &dangling);
        else
            contourFree(&c);
    }

    // Unclosed loops get a closing cut line and a circle.
    DesignElement *found = nullptr;
    DesignElement *looseCuts = nullptr;  // the dangling chains, marked as cut lines
    bool unclosed = false;
    for (Contour *f = loops; f != nullptr; f = f->next) {
        Point2 s, e;
        chainEnds(f->elements, &s, &e);
        // A loop whose ends are further apart than the tolerance is reported even though it is
        // closed here. The circle at the middle of the gap has line type 3 when the gap exceeds g
        // plus the tolerance, otherwise 2; the caller sorts the markers by these types.
        float gap = geomDistance(s.x, s.y, e.x, e.y);
        if (gap <= kTol)
            continue;
        unclosed = true;
        nodeFreeTreeKeep(&f->tree);
        DesignElement *closing = elemNewLine(&s, &e);
        closing->lineType = 1;
        elemConcat(closing, &f->elements);
        rebuildTree(f);
        Point2 mid = {(s.x + e.x) / 2, (s.y + e.y) / 2};
        elemConcat(elemNewCircle(&mid, 2 * yRadius, gap > g + kTol ? 3 : 2), &found);
    }
    float loopLength = contourListLength(loops);
    if (loopLength < 0.1f || unclosed) {
        // Nearly no loop length means there is no usable outline. Otherwise loose cuts may total
        // up to 2 percent of it: with loops of 1000, 20 passes and 21 is refused.
        result.code = FSTRUCT_OUTLINE_GAPS;
    } else if (contourListLength(dangling) > 0.02f * loopLength) {
        result.code = FSTRUCT_LOOSE_CUTS;
        looseCuts = loopContoursToList(&dangling);
        elemSetLineType(looseCuts, 1);
    }
    freeContours(&holes);
    freeContours(&open);
    freeContours(&used);
    freeContours(&dangling);

    if (result.code == 0) {
        BBox lb;
        geomBBoxEmpty(&lb);
        for (Contour *f = loops; f != nullptr; f = f->next) {
            BBox b = chainBox(f->elements);
            geomBBoxUnion(&b, &lb);
        }
        float ySize = (yBox.xmax - yBox.xmin) + (yBox.ymax - yBox.ymin);
        float lSize = loops != nullptr ? (lb.xmax - lb.xmin) + (lb.ymax - lb.ymin) : 0;
        // Catches cut lines that ended up in no loop and reach well beyond them. For cuts spanning
        // 100 by 60 the limit is 160 * 0.97 - 0.005 = 155.195, so loops spanning 150 in all are
        // refused and 156 pass.
        if (ySize * 0.97f - kTol > lSize)
            result.code = FSTRUCT_LOOSE_CUTS;
    }
    if (!request.strictChecks && result.code == FSTRUCT_LOOSE_CUTS) {
        // Forgiven: the loose cuts are no marker. Only their lines go, as
        // always; a Bezier among them stays.
        result.code = 0;
        elemDeleteIf(
            &looseCuts, [](const DesignElement *e, const void *) { return e->kind == ELEM_LINE; }, nullptr);
    }
    elemConcat(looseCuts, &found);
    elemConcat(found, &result.markers);
    if (result.code != 0)
        freeContours(&loops);

    // This comes before the return for a non-zero code, so a refused outline still shows its wider
    // gaps.
    if (showsGaps) {
        // keptCopy holds the lines y was built from, as they were before the
        // joins went in: their cut tree is the one split above.
        LayerNode *copyLayer = nullptr;
        layerBuild(keptCopy, 0, &copyLayer);
        keptCopy = nullptr;
        if (copyLayer != nullptr) {
            elemConcat(fstructFindGapsKept(nullptr, copyLayer, g, settings->showGapsUpTo, &ySplit),
                       &result.markers);
            nodeFreeTree(&copyLayer);
        }
    }
    // The kept split is released only now, since the search above may reuse it. The copied list is
    // freed here when that search was skipped; otherwise its pointer is already null.
    loopGapSplitFree(&ySplit);
    elemFreeList(&keptCopy);
    if (result.code != 0) {
        elemFreeList(&joins);
        foldPanelRelease(&piece);
        return result;
    }

    contourDropSmall(2, 0.5f, &loops);

    float dropped = 0, kept = 0;
    dropSelfCrossing(&loops, &dropped, &kept);

    FoldPanel *pieces = nullptr;
    int n = fstructPiecesFromLoops(&loops, &pieces);
    // The joins go into the structure layer after its last key, so the fold build sees the closed
    // outline when that layer becomes the piece.
    if (joins != nullptr) {
        LayerNode *joinLayer = nullptr;
        layerBuild(joins, 0, &joinLayer);
        layerAdd(joinLayer, "JOINLINES", static_cast<int16_t>(layerLastKey(l) + 1), l);
    }
    // With fewer than two pieces the full layer is used, and likewise when the dropped loops reach
    // a fifth of the kept length, for example 20 against 100. A drawing of one full circle is
    // excepted.
    if ((n < 2 || dropped >= 0.2f * kept) && !singleFullCircle) {
        // The whole structure layer is the piece.
        while (pieces != nullptr) {
            FoldPanel *p = pieces;
            pieces = p->next;
            p->next = nullptr;
            nodeFreeTree(&p->faceLayer);
            foldPanelRelease(&p);
        }
        piece->faceLayer = l;
        piece->outsideLayer = l;
        result.pieces = piece;
        return result;
    }
    foldPanelRelease(&piece);
    if (n >= 2) {
        result.pieces = pieces;  // several pieces: the build gives them up unused
        return result;
    }
    int16_t oc, ic;
    // Reached only for a drawing of one full circle. The first walk collects the contents of the
    // piece, which join the outline in a new face layer; the second distributes the print. Both
    // read the structure layer, so it is freed after them.
    piecePrintWalk(document, l, pieces, PRINT_WALK_PIECES_OUTSIDE, &oc, &ic);
    for (FoldPanel *p = pieces; p != nullptr; p = p->next) {
        // Only the tree nodes go; the outline elements are kept and built into the new tree
        // together with the contents.
        nodeFreeTreeKeep(&p->faceLayer);
        elemConcat(p->inside, &p->outline);
        p->inside = nullptr;
        LayerNode *t = nullptr;
        layerBuild(p->outline, 0, &t);
        p->faceLayer = t;
        p->outsideLayer = t;
    }
    piecePrintWalk(document, l, pieces, PRINT_WALK_PIECES_PRINT, &oc, &ic);
    nodeFreeTree(layer);
    result.pieces = pieces;
    return result;
}

// ---- The build ------------------------------------------------------------------------

namespace {

// The outside layer is often the same tree as the face layer, and is freed separately only when it
// differs. Layers handed over to someone else must have been set to null before this call.
void freePieces(FoldPanel **pieces)
{
    while (*pieces != nullptr) {
        FoldPanel *p = *pieces;
        *pieces = p->next;
        p->next = nullptr;
        if (p->outsideLayer != p->faceLayer)
            nodeFreeTree(&p->outsideLayer);
        nodeFreeTree(&p->faceLayer);
        nodeFreeTree(&p->printLayer);
        nodeFreeTree(&p->backprintLayer);
        nodeFreeTree(&p->insideLayer);
        elemFreeList(&p->inside);
        foldPanelRelease(&p);
    }
}

}  // namespace

namespace {

// Runs the whole build: collect the structure layer, find its piece, build the folds, then finish
// the structures. The code starts at zero from the caller, and after each costly stage the work
// bound is checked and overrides it. Markers are handed out even when no structure results, except
// after a work bound refusal.
FoldStructure *buildStructures(const FstructBuildRequest &request, int32_t *code, DesignElement **markersOut,
                               uint8_t *hasCreases)
{
    Design *document = request.document;
    Design *design = request.design;
    const GapSettings *settings = request.gaps;
    const int32_t strict = request.strict;
    foldReleaseLastBuild(document);

    BoardSettings board;
    boardRead(design, &board);
    AffineXform view;
    bool mirrored = fstructViewTransform(design, &view);

    QueryFilter filter;
    filterInit(&filter);
    if (!request.allItems)
        foldItemFilter(design, foldCurrentItem(design), &filter);
    QueryCriterion *types = filterParseRanges("0..2,8,12,17,100..899,991..", 25);
    QueryCriterion **crit = &filter.criteria;
    // The type ranges are appended behind the item criteria, so both apply to the collection.
    while (*crit != nullptr)
        crit = &(*crit)->nextCrit;
    *crit = types;

    workBoundReset();
    LayerNode *layer =
        fstructCollectStructure(design, design->root, document, &filter, settings, &view, request.keepNames);
    DesignElement *markers = nullptr;
    FoldPanel *pieces = nullptr;
    FoldStructure *result = nullptr;
    if (workBoundReached()) {
        fstructSetLineList(nullptr);
    } else if (fstructCreaseSplitsSpent()) {
        // Creases crossing so often that splitting them ran out of its bound:
        // as with too many cut elements, no piece is built of it.
        fstructSetLineList(fstructCollectLines(design, layer));
        *code = FSTRUCT_NO_PIECE;
    } else {
        // Overlapping lines are split before the line list is taken, so the list and the outline
        // analysis see the same elements.
        splitOverlaps(layer, layer, 0.005f);
        fstructSetLineList(fstructCollectLines(design, layer));
        if (!workBoundReached()) {
            FstructPiecesRequest find;
            find.document = document;
            find.design = design;
            find.layer = &layer;
            find.analyseOutline = true;
            find.strictChecks = strict != 0;
            find.gaps = settings;
            FstructPiecesResult found = fstructFindPieces(find);
            pieces = found.pieces;
            *code = found.code;
            elemConcat(found.markers, &markers);
            if (found.hasCreases)
                *hasCreases = 1;
        }
    }
    if (workBoundReached())
        *code = FSTRUCT_WORK_BOUND;
    if (*code == 0) {
        if (pieces == nullptr) {
            *code = FSTRUCT_NO_PIECE;
        } else if (pieces->next != nullptr) {
            *code = FSTRUCT_SEVERAL_PIECES;
        } else {
            FoldPanel *p = pieces;
            LayerNode *face = p->faceLayer;
            // The line list is taken again from the piece's own layer, replacing the one of the
            // whole structure layer.
            fstructSetLineList(fstructCollectLines(design, face));
            if (p->printLayer != nullptr) {
                p->printLayer->info->layerType = 8;
                layerAdd(p->printLayer, "PRINT", 29999, face);
                p->printLayer->info->layerType = 8;
                // The face layer owns the print layer from here on; clearing the pointer keeps
                // freePieces from freeing it a second time. The same holds for the backprint
                // below.
                p->printLayer = nullptr;
            }
            if (p->backprintLayer != nullptr) {
                LayerNode *b = p->backprintLayer;
                layerAdd(b, "BACKPRINT", 30000, face);
                b->info->layerType = 17;
                p->backprintLayer = nullptr;
            }
            int32_t pieceCode = 0;
            result = fstructBuildPiece(document, design, face, board.caliper, board.linerThickness, settings,
                                       board.flute, strict, &pieceCode, &markers);
            if (*code == 0)
                *code = pieceCode;
            // The bound may be reached inside a build that still returned a structure; that
            // structure is then given up further down.
            if (workBoundReached())
                *code = FSTRUCT_WORK_BOUND;
            if (result != nullptr) {
                // The face layer now belongs to the document.
                if (layer == face)
                    layer = nullptr;
                p->faceLayer = nullptr;
                p->outsideLayer = nullptr;
            }
        }
    }
    // When the build failed and the piece is the whole structure layer, both pointers name the
    // same tree. The piece lets go of it, and the layer is freed once, by the call after
    // freePieces.
    if (pieces != nullptr && pieces->faceLayer == layer) {
        pieces->faceLayer = nullptr;
        pieces->outsideLayer = nullptr;
    }
    freePieces(&pieces);
    nodeFreeTree(&layer);

    elemFreeList(&document->fold->creaseNames);
    filterFreeCriteria(&filter.criteria);
    if (*code > 0 && result != nullptr) {
        // The release works on the structure filed as the last build, so the refused one is filed
        // first and then released.
        foldSetLastBuild(result);
        foldReleaseLastBuild(document);
        result = nullptr;
    }

    if (result != nullptr) {
        if (mirrored && *hasCreases == 0) {
            const float axis[3] = {0, 1, 0};
            float turn[FOLD_PLACEMENT_SIZE];
            faceFoldRotation(axis, 0, turn);
            for (FoldStructure *s = document->fold->structures; s != nullptr; s = s->next) {
                for (FoldPanel *p = s->panels; p != nullptr; p = p->next)
                    faceComposePlacements(p->placement, turn, p->placement);
                if (s->basePanel != nullptr)
                    std::memcpy(s->basePlacement, s->basePanel->placement, sizeof s->basePlacement);
            }
        }
        for (FoldStructure *s = result; s != nullptr; s = s->next) {
            boardApply(&board, s);
            fstructFlutePitch(s);
        }
        fstructNumberStructures(document);
        fstructNumberFolds(document);
        // The path is stored only when this structure is the only one in the document. A path that
        // is too long is cut off, and the text stays terminated.
        if (result->next == nullptr && document->fold->structures == result)
            std::snprintf(result->sourcePath, sizeof result->sourcePath, "%s", design->fullPath);
        foldSetLastBuild(result);

        bool several = false, single = false;
        for (FoldStructure *s = document->fold->structures; s != nullptr; s = s->next) {
            several = several || s->panelCount > 1;
            single = single || s->panelCount == 1;
        }
        // Only a mix of both kinds matters. A structure of one panel whose lines cross those of a
        // structure with several panels loses its base panel; one lying clear of them keeps it.
        if (several && single) {
            for (FoldStructure *s = document->fold->structures; s != nullptr; s = s->next) {
                if (s->panelCount != 1 || s->basePanel == nullptr)
                    continue;
                for (FoldStructure *t = document->fold->structures; t != nullptr; t = t->next) {
                    if (t->panelCount > 1 && offsTreesCross(s->pieceLayer, t->pieceLayer)) {
                        s->basePanel = nullptr;
                        break;
                    }
                }
            }
        }
    }

    // A refused build shows nothing: its markers tell of work it gave up.
    if (*code == FSTRUCT_WORK_BOUND) {
        elemFreeList(&markers);
        fstructSetLineList(nullptr);
    }
    // The markers were found in the coordinates of the transformed view, so they are put through
    // the view transform before they are handed out.
    xformElementList(&view, markers);
    *markersOut = markers;
    // The flag stays clear outside a build: no later caller of the bounded
    // loops is stopped by a refusal it had no part in.
    workBoundReset();
    return result;
}

}  // namespace

// Entry point of the build. Without a document, its fold data or a design it returns an empty
// result. Otherwise the markers are sorted by line type: 2 for gaps that were closed, 3 for gaps
// left open, and the remainder, such as loose cuts and offending creases, in rest. The two types
// must be taken out first, because rest receives whatever is still in the list.
FstructBuildResult fstructBuild(const FstructBuildRequest &request)
{
    FstructBuildResult out;
    if (request.document == nullptr || request.document->fold == nullptr || request.design == nullptr)
        return out;
    int32_t code = 0;
    uint8_t hasCreases = 0;
    DesignElement *markers = nullptr;
    {
        // The build's pair descents take the leaf-pair list of the same
        // trees again and again; what one found serves the next until the
        // build ends.
        LeafPairsKeptScope keptLists;
        out.first = buildStructures(request, &code, &markers, &hasCreases);
    }
    out.code = code;
    out.hasCreases = hasCreases != 0;
    out.closedGaps = elemTakeType(2, &markers);
    out.openGaps = elemTakeType(3, &markers);
    out.rest = markers;
    return out;
}
