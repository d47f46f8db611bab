// Loop tracing of the loop finder (see looptrace.h); run by the loop finder
// on the graph of edgegraph.cpp after gap closing.
//
// The walk keeps its path in an array with a map from each path edge's start
// vertex to its place, finds fresh starts from a list of all elements sorted
// by their box's right edge (an element whose edge has been used is passed
// over), and leaves used edges and emptied vertices to one sweep at the end:
// a graph of 10^5 edges is traced in O(n log n), with the same choices as
// scanning the graph each time.
#include "designlib/loops/looptrace.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "designlib/doc/chain.h"
#include "designlib/doc/curve.h"
#include "designlib/planar/cisect.h"
#include "designlib/loops/edgegraph.h"
#include "designlib/planar/offset.h"
#include "designlib/core/xform.h"

// Parameters at which tangents are taken: just inside the element, so that
// a tangent at a cusp-free end is not disturbed by rounding at t = 0 or 1.
#define LOOP_LEAVE_PARAM 0.001f
#define LOOP_ARRIVE_PARAM 0.999f

static float tangentAngle(const DesignElement *element, float t)
{
    CurveParam curve;
    curveFromElement(element, &curve);
    CurveSample sample;
    curveEval(&curve, t, &sample);
    float length, angle;
    geomPolar(sample.tangentX, sample.tangentY, &length, &angle);
    return angle;
}

void loopStartAngle(const DesignElement *element, float *angle)
{
    *angle = tangentAngle(element, LOOP_LEAVE_PARAM);
}

static DesignElement *lastOf(DesignElement *list)
{
    if (list == nullptr)
        return nullptr;
    while (list->next != nullptr)
        list = list->next;
    return list;
}

void loopEdgeAngle(const LoopEdge *edge, float *angle)
{
    *angle = 0.0f;
    if (edge == nullptr)
        return;
    if (edge->elements != nullptr) {
        loopStartAngle(edge->elements, angle);
        return;
    }
    if (edge->partner == nullptr || edge->partner->elements == nullptr)
        return;
    DesignElement *copy = elemCopy(lastOf(edge->partner->elements));
    if (copy == nullptr)
        return;
    copy->next = nullptr;
    elemReverse(copy);
    loopStartAngle(copy, angle);
    elemFree(&copy);
}

bool loopJointTurn(const DesignElement *a, const DesignElement *b)
{
    if (a->kind == ELEM_LINE && b->kind == ELEM_LINE)
        return !offsJointTurnsLeft(a, b);
    // The joint test reads segments: a Bezier is judged by the arcs that
    // approximate it, the last piece of a against the first of b.
    DesignElement *before = elemCopy(a);
    DesignElement *after = elemCopy(b);
    if (before == nullptr || after == nullptr) {
        elemFree(&before);
        elemFree(&after);
        return false;
    }
    before->next = nullptr;
    after->next = nullptr;
    elemApproxBeziers(&before);
    elemApproxBeziers(&after);
    DesignElement *last = lastOf(before);
    bool right = last != nullptr && after != nullptr && last->kind == ELEM_LINE && after->kind == ELEM_LINE
                     ? !offsJointTurnsLeft(last, after)
                     : false;
    elemFreeList(&before);
    elemFreeList(&after);
    return right;
}

float loopCubicMaxX(const DesignElement *bezier)
{
    CurveParam curve;
    curveFromElement(bezier, &curve);
    if (curve.kind != CURVE_CUBIC)
        return 0.0f;
    const CurveCubic &c = curve.cubic;
    float params[CURVE_PARAM_MAX] = {0.0f, 1.0f};
    int n = 2;
    loopQuadRoots(3.0f * c.ax, 2.0f * c.bx, c.cx, params, &n);  // x'(t) = 0
    float best = 0.0f, bestX = -1e30f;
    for (int i = 0; i < n; i++) {
        Point2 p;
        curveParamPoint(&curve, params[i], &p);
        if (p.x > bestX) {
            bestX = p.x;
            best = params[i];
        }
    }
    return best;
}

// ---- Start of a walk ------------------------------------------------------------------

static float rightEdge(const DesignElement *e)
{
    BBox box;
    geomBBoxEmpty(&box);
    elemBBox(e, &box);
    return box.xmax;
}

// Whether the element runs upward at its rightmost point, that point lying
// inside it.
static bool runsUpward(const DesignElement *e)
{
    if (e->kind == ELEM_BEZIER) {
        CurveParam curve;
        curveFromElement(e, &curve);
        CurveSample sample;
        curveEval(&curve, loopCubicMaxX(e), &sample);
        return !(sample.tangentY < 0.0f);
    }
    const Segment &seg = e->line.seg;
    if (seg.radius >= 0.0f)
        return !(seg.sweep < 0.0f);
    return !(seg.start.y > seg.end.y);
}

// The half leaving the vertex with the smallest leaving angle (the first of
// equals): at the rightmost vertex, the one leaving most steeply upward.
static LoopEdge *steepestUp(const LoopVertex *v)
{
    LoopEdge *best = nullptr;
    float bestAngle = 0.0f;
    for (LoopEdge *h = v != nullptr ? v->edges : nullptr; h != nullptr; h = h->nextAtVertex) {
        float angle;
        loopEdgeAngle(h, &angle);
        if (best == nullptr || angle < bestAngle) {
            best = h;
            bestAngle = angle;
        }
    }
    return best;
}

// The start given the rightmost element e of half h (previous element in
// h's list, or null for h's first) and its box's right edge.
static LoopEdge *startAt(LoopEdge *h, const DesignElement *e, const DesignElement *previous, float right)
{
    Point2 s, t;
    elemStart(e, &s);
    elemEnd(e, &t);
    LoopEdge *twin = h->partner != nullptr ? h->partner : h;
    if (s.x < right - GEOM_TOL && t.x < right - GEOM_TOL)
        return runsUpward(e) ? h : twin;
    if (s.x > t.x && previous != nullptr)
        return loopJointTurn(previous, e) ? twin : h;
    if (t.x >= s.x && e->next != nullptr)
        return loopJointTurn(e, e->next) ? twin : h;
    // The rightmost point is a vertex: h's start (the start of h's first
    // element) or the partner's start (the end of h's last element).
    return steepestUp(s.x > t.x ? h->vertex : twin->vertex);
}

void loopTraceStart(LoopEdge *edges, LoopVertex **node, LoopEdge **edge)
{
    *node = nullptr;
    *edge = nullptr;
    LoopEdge *bestHalf = nullptr;
    DesignElement *best = nullptr, *bestPrevious = nullptr;
    float bestRight = 0.0f;
    for (LoopEdge *h = edges; h != nullptr; h = h->next) {
        DesignElement *previous = nullptr;
        for (DesignElement *e = h->elements; e != nullptr; previous = e, e = e->next) {
            float right = rightEdge(e);
            if (best == nullptr || right > bestRight) {
                best = e;
                bestPrevious = previous;
                bestHalf = h;
                bestRight = right;
            }
        }
    }
    if (best == nullptr)
        return;
    *edge = startAt(bestHalf, best, bestPrevious, bestRight);
    if (*edge != nullptr)
        *node = (*edge)->vertex;
}

void loopNextEdge(const LoopEdge *incoming, const LoopVertex *node, LoopEdge **out)
{
    *out = nullptr;
    if (node == nullptr || node->edges == nullptr)
        return;
    if (node->edges->nextAtVertex == nullptr || incoming == nullptr || incoming->elements == nullptr) {
        *out = node->edges;
        return;
    }
    float arrive = tangentAngle(lastOf(incoming->elements), LOOP_ARRIVE_PARAM);
    float bestTurn = 0.0f;
    for (LoopEdge *h = node->edges; h != nullptr; h = h->nextAtVertex) {
        float leave;
        loopEdgeAngle(h, &leave);
        float turn = geomAngleNorm(leave - arrive);
        if (*out == nullptr || turn < bestTurn) {
            *out = h;
            bestTurn = turn;
        }
    }
}

void loopRingElements(const LoopRecord *ring, DesignElement **list)
{
    *list = nullptr;
    if (ring == nullptr)
        return;
    DesignElement *tail = nullptr;
    for (const LoopEdge *h = ring->edges; h != nullptr; h = h->next) {
        DesignElement *copy = elemCopyList(h->elements);
        if (copy == nullptr)
            continue;
        if (tail == nullptr)
            *list = copy;
        else
            tail->next = copy;
        tail = lastOf(copy);
    }
}

void loopNodeRemove(LoopVertex *node, LoopVertex **nodes)
{
    if (node == nullptr || nodes == nullptr)
        return;
    for (LoopVertex **link = nodes; *link != nullptr; link = &(*link)->next) {
        if (*link == node) {
            *link = node->next;
            node->next = nullptr;
            loopVertexGiveList(&node);
            return;
        }
    }
}

// ---- The walk -------------------------------------------------------------------------

namespace {

struct StartEntry {
    float right;
    int position;  // of the half in the graph's list
    int index;     // of the element in the half's list
    LoopEdge *half;
    DesignElement *element;
    DesignElement *previous;
};

// A vertex's word holds 1 + the place on the path of the path edge that
// leaves it, 0 when none does; the halves of an edge still in the graph are
// each other's partners, and a half taken loses its partner (the partner
// of a half taken goes back to the pool still naming the taken half, which
// no longer names it). No map is needed for either question.
struct Trace {
    std::vector<LoopEdge *> order;  // the graph's list as it was
    int liveEdges = 0;
    std::vector<StartEntry> starts;
    size_t startCursor = 0;
    std::vector<LoopEdge *> path;
};

}  // namespace

static bool isAlive(const LoopEdge *h)
{
    return h->partner != nullptr && h->partner != h && h->partner->partner == h;
}

static size_t pathPlace(const LoopVertex *v)
{
    return v != nullptr && v->word > 0 ? static_cast<size_t>(v->word) : 0;
}

static void setPathPlace(LoopVertex *v, size_t place)
{
    if (v != nullptr)
        v->word = static_cast<int32_t>(place);
}

// loopTraceStart over the remaining graph, from the sorted element list.
static LoopEdge *nextStart(Trace *trace)
{
    while (trace->startCursor < trace->starts.size()) {
        const StartEntry &entry = trace->starts[trace->startCursor];
        if (!isAlive(entry.half)) {
            trace->startCursor++;
            continue;
        }
        return startAt(entry.half, entry.element, entry.previous, entry.right);
    }
    return nullptr;
}

static float ringLength(const LoopEdge *edges)
{
    float total = 0.0f;
    for (const LoopEdge *h = edges; h != nullptr; h = h->next)
        total += elemListLength(h->elements);
    return total;
}

static void freeHalves(LoopEdge *edges)
{
    while (edges != nullptr) {
        LoopEdge *next = edges->next;
        elemFreeList(&edges->elements);
        loopEdgeGive(&edges);
        edges = next;
    }
}

// Takes g: detached from its start, its elements in walk direction, its
// partner gone from the graph. Returns the vertex reached.
static LoopVertex *takeHalf(Trace *trace, LoopEdge *g)
{
    loopEdgeDetach(g);
    LoopEdge *twin = g->partner;
    g->partner = nullptr;
    g->next = nullptr;
    trace->liveEdges--;
    if (twin == nullptr || twin == g)
        return g->vertex;
    if (g->elements == nullptr) {
        g->elements = twin->elements;
        twin->elements = nullptr;
        elemReverseList(&g->elements);
    }
    trace->liveEdges--;
    LoopVertex *reached = twin->vertex;
    loopEdgeDetach(twin);
    elemFreeList(&twin->elements);
    loopEdgeGive(&twin);
    return reached;
}

void loopTraceLoops(LoopEdge **edges, LoopVertex **nodes, LoopRecord **rings, LoopRecord **openPieces)
{
    if (edges == nullptr || nodes == nullptr || rings == nullptr || openPieces == nullptr)
        return;
    Trace trace;
    int position = 0;
    for (LoopEdge *h = *edges; h != nullptr; h = h->next, position++) {
        trace.order.push_back(h);
        trace.liveEdges++;
        DesignElement *previous = nullptr;
        int index = 0;
        for (DesignElement *e = h->elements; e != nullptr; previous = e, e = e->next, index++)
            trace.starts.push_back({rightEdge(e), position, index, h, e, previous});
    }
    // Largest right edge first; of equals the first in the graph's order.
    std::sort(trace.starts.begin(), trace.starts.end(), [](const StartEntry &a, const StartEntry &b) {
        if (a.right != b.right)
            return a.right > b.right;
        if (a.position != b.position)
            return a.position < b.position;
        return a.index < b.index;
    });

    // Appending walks to the end of a list: keep the ends at hand.
    LoopRecord **ringTail = rings;
    while (*ringTail != nullptr)
        ringTail = &(*ringTail)->next;
    LoopRecord **openTail = openPieces;
    while (*openTail != nullptr)
        openTail = &(*openTail)->next;

    for (LoopVertex *v = *nodes; v != nullptr; v = v->next)
        setPathPlace(v, 0);

    LoopVertex *at = nullptr;
    while (!trace.path.empty() || trace.liveEdges > 0) {
        LoopEdge *g = nullptr;
        if (trace.path.empty())
            g = nextStart(&trace);
        else
            loopNextEdge(trace.path.back(), at, &g);
        if (g == nullptr)
            break;
        LoopVertex *from = g->vertex;
        LoopVertex *reached = takeHalf(&trace, g);
        bool deadEnd = reached == nullptr || reached->edges == nullptr;
        trace.path.push_back(g);
        setPathPlace(from, trace.path.size());

        size_t closing = pathPlace(reached);
        if (closing > 0 && closing <= trace.path.size() && trace.path[closing - 1]->vertex == reached) {
            size_t first = closing - 1;
            LoopEdge *ring = trace.path[first];
            for (size_t i = first; i < trace.path.size(); i++) {
                setPathPlace(trace.path[i]->vertex, 0);
                trace.path[i]->next = i + 1 < trace.path.size() ? trace.path[i + 1] : nullptr;
            }
            trace.path.resize(first);
            if (ringLength(ring) > LOOP_RING_MIN_LENGTH) {
                LoopRecord *record = loopRecordAppend(ring, nullptr, ringTail);
                if (record == nullptr)
                    freeHalves(ring);
                else
                    ringTail = &record->next;
            } else {
                freeHalves(ring);
            }
            if (first == 0)
                deadEnd = false;
        }
        at = reached;

        // Give back edges into the dead end until a vertex with edges left.
        LoopVertex *endVertex = reached;
        while (deadEnd && !trace.path.empty()) {
            LoopEdge *last = trace.path.back();
            trace.path.pop_back();
            setPathPlace(last->vertex, 0);
            last->next = nullptr;
            LoopRecord *record = loopRecordAppend(last, endVertex, openTail);
            if (record == nullptr)
                freeHalves(last);
            else
                openTail = &record->next;
            at = last->vertex;
            if (at != nullptr && at->edges != nullptr)
                break;
            endVertex = at;
        }
    }

    // Whatever the walk could not take (only after running out of memory)
    // goes back with its elements. The graph's own links are not followed:
    // the walk has reused the next links of the halves it took.
    for (LoopEdge *h : trace.order) {
        if (!isAlive(h))
            continue;
        loopEdgeDetach(h);
        elemFreeList(&h->elements);
        loopEdgeGive(&h);
    }
    for (LoopEdge *h : trace.path)
        h->next = nullptr;
    for (LoopEdge *h : trace.path)
        freeHalves(h);
    *edges = nullptr;
    LoopVertex **link = nodes;
    while (*link != nullptr) {
        LoopVertex *v = *link;
        if (v->edges == nullptr) {
            *link = v->next;
            v->next = nullptr;
            loopVertexGiveList(&v);
        } else {
            link = &v->next;
        }
    }
}
