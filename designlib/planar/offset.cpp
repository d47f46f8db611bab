// Chain offsetting. The outline is cut into OffsetChains (runs of end-to-end
// elements); each chain's elements are moved sideways (elemOffset) and the
// offsets joined corner by corner. Offsets of tight features cross each
// other, so the offsets of crossing chains are pooled and their outline is
// walked (traceContour, mode 3) again and again; each walked loop that runs
// the wanted way is kept and the pool pieces it covered are cut away.
//
// Callers: face building (thin-face test), the fold structure builder
// (offsTreesCross).
#include "designlib/planar/offset.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "designlib/doc/chain.h"
#include "designlib/core/pool.h"
#include "designlib/doc/curve.h"
#include "designlib/doc/filter.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/contourwalk.h"
#include "designlib/planar/pointcell.h"
#include "designlib/core/isect.h"
#include "designlib/core/xform.h"

static const float kTol = GEOM_TOL;

// The pool of offset pieces of the group being assembled, and the list of
// finished loops.
static DesignElement *s_pool;
static DesignElement *s_result;
static RecordPool s_chainPool = RECORD_POOL_OF(OffsetChain, next);

// ---- OffsetChain pool ----------------------------------------------------------------

static OffsetChain *offsChainNew(void)
{
    return poolTakeOf<OffsetChain>(&s_chainPool);
}

static void offsChainFree(OffsetChain **slot)
{
    OffsetChain *c = *slot;
    if (c == nullptr)
        return;
    elemFreeList(&c->list);
    nodeFreeTree(&c->tree);
    poolGive(&s_chainPool, c);
    *slot = nullptr;
}

// Unlinks c from the list and returns it to the pool.
static void offsChainRemove(OffsetChain *c, OffsetChain **head)
{
    for (OffsetChain **link = head; *link != nullptr; link = &(*link)->next) {
        if (*link == c) {
            *link = c->next;
            offsChainFree(&c);
            return;
        }
    }
}

int offsChainPoolCount(void)
{
    return poolWaiting(&s_chainPool);
}

static void refreshEnds(OffsetChain *c)
{
    chainEnds(c->list, &c->start, &c->end);
}

// ---- Corner operations ------------------------------------------------------------------

static void offsCornerGeometry(OffsetCorner *k)
{
    const Segment *s1 = &k->cur->line.seg;
    const Segment *s2 = &k->nxt->line.seg;
    k->corner = s1->end;
    if (s1->length >= kTol && s2->length >= kTol) {
        geomSegTangent(s1, &s1->end, &k->tA);
        geomSegTangent(s2, &s2->start, &k->tB);
        k->angularTol = elemAngleTolerance(s1) + elemAngleTolerance(s2);
        k->dot = geomDot(k->tA.x, k->tA.y, k->tB.x, k->tB.y);
        k->cross = geomCross(&k->tA, &k->tB);
        k->convex = std::fabs(k->cross) >= k->angularTol && ((k->cross > 0.0f) == (k->d > 0.0f)) ? 1 : 0;
    } else {
        k->angularTol = 0.5f;
        k->dot = 1.0f;
        k->cross = 0.0f;
        k->convex = 0;
    }
}

// The crossings of the last offsTrimPair, kept for the open chain's end
// joints, which move an end to a crossing the trim could not use.
struct TrimCrossings {
    int count;
    Point2 onA[2];
    Point2 onB[2];
    float alongA[2];
    float alongB[2];
    float lenA;
    float lenB;
};

static TrimCrossings s_trim;

// Trims A and B to their crossing. Returns false when they do not cross
// within the tolerances. A or B may be freed (trimmed to a point).
static bool offsTrimPair(DesignElement **a, DesignElement **b, float tolerance, uint8_t *flags)
{
    IsectState *st = isectState();
    st->a = (*a)->line.seg;
    st->b = (*b)->line.seg;
    st->aUnbounded = 0;
    st->bUnbounded = 0;
    st->tolerance = kTol;
    isectCompute();
    // Read everything out of the shared state before anything else runs.
    TrimCrossings *x = &s_trim;
    x->count = st->status > 0 ? st->status : 0;
    x->onA[0] = st->p1A;
    x->onA[1] = st->p2A;
    x->onB[0] = st->p1B;
    x->onB[1] = st->p2B;
    x->alongA[0] = st->alongA1;
    x->alongA[1] = st->alongA2;
    x->alongB[0] = st->alongB1;
    x->alongB[1] = st->alongB2;
    x->lenA = (*a)->line.seg.length;
    x->lenB = (*b)->line.seg.length;
    float lenA = x->lenA, lenB = x->lenB;
    bool valid[2] = {false, false};
    for (int i = 0; i < 2; i++) {
        bool forA = i < x->count && x->alongA[i] < lenA + tolerance && x->alongA[i] >= -kTol &&
                    x->alongB[i] > -tolerance;
        bool forB = i < x->count && x->alongB[i] < lenB + kTol;
        if (flags != nullptr) {
            flags[2 * i] = forA ? 1 : 0;
            flags[2 * i + 1] = forB ? 1 : 0;
        }
        valid[i] = forA && forB;
    }
    int chosen = -1;
    if (valid[0] && valid[1]) {
        bool firstBeyond = x->alongA[0] > lenA, secondBeyond = x->alongA[1] > lenA;
        float nearFirst = std::fabs(x->alongA[0] - lenA), nearSecond = std::fabs(x->alongA[1] - lenA);
        bool firstAtStart = x->alongA[0] < kTol, secondAtStart = x->alongA[1] < kTol;
        if ((firstBeyond && secondBeyond && nearFirst < nearSecond) ||
            (!firstAtStart && (secondAtStart || nearFirst < nearSecond)))
            chosen = 0;
        else
            chosen = 1;
    } else if (valid[0]) {
        chosen = 0;
    } else if (valid[1]) {
        chosen = 1;
    }
    if (chosen < 0)
        return false;
    Point2 p = x->onA[chosen];
    if (geomSamePoint(&p, &(*a)->line.seg.start))
        elemFree(a);
    else
        geomSegMoveEnd(1, &p, &(*a)->line.seg);
    if (geomSamePoint(&p, &(*b)->line.seg.end))
        elemFree(b);
    else
        geomSegMoveEnd(0, &p, &(*b)->line.seg);
    return true;
}

static bool trimCorner(OffsetCorner *k, float tolerance)
{
    return offsTrimPair(&k->a, &k->b, tolerance, k->crossed);
}

static DesignElement *newPiece(const DesignElement *style)
{
    DesignElement *e;
    elemNew(&e, ELEM_LINE);
    if (style != nullptr) {
        e->lineType = style->lineType;
        e->line.penWeight = style->line.penWeight;
        e->line.auxType = style->line.auxType;
    }
    return e;
}

static DesignElement *straightConnector(const Point2 *from, const Point2 *to, const DesignElement *style)
{
    DesignElement *e = newPiece(style);
    e->line.seg.radius = -1.0f;
    e->line.seg.start = *from;
    e->line.seg.end = *to;
    e->line.seg.length = geomDistance(from->x, from->y, to->x, to->y);
    return e;
}

static void appendPending(OffsetCorner *k, DesignElement *piece)
{
    if (piece == nullptr)
        return;
    if (piece->line.seg.length < kTol) {
        elemFree(&piece);
        return;
    }
    piece->next = nullptr;
    if (k->extA == nullptr)
        k->extA = piece;
    else if (k->connector == nullptr)
        k->connector = piece;
    else
        k->extB = piece;
}

// Without B the last pending corner piece takes B's place, so that the
// pieces after it join on to it.
static void pendingBecomesB(OffsetCorner *k)
{
    DesignElement **slots[3] = {&k->extB, &k->connector, &k->extA};
    for (DesignElement **slot : slots)
        if (*slot != nullptr) {
            k->b = *slot;
            *slot = nullptr;
            return;
        }
}

// The turning angle of the corner: the polar angle of (dot, cross), taken
// clockwise (minus a full turn) for a negative distance. A turn away from
// the offset side therefore comes out near a full turn.
static float turnSweep(const OffsetCorner *k)
{
    float len, angle;
    geomPolar(k->dot, k->cross, &len, &angle);
    if (k->d < 0.0f)
        angle -= static_cast<float>(GEOM_TWO_PI);
    return angle;
}

static bool sweepTooLarge(float sweep)
{
    return std::fabs(sweep) > 4.71238898f;
}

// Round corner of radius |d| around the corner point, trimmed against A
// (or taking its place) and then against B (or taking its place).
static void offsFilletArc(OffsetCorner *k)
{
    float sweep = turnSweep(k);
    DesignElement *e = newPiece(k->a != nullptr ? k->a : k->b);
    Segment *s = &e->line.seg;
    s->start = k->aEnd;
    s->end = k->bStart;
    if (sweepTooLarge(sweep) || std::fabs(sweep) < 1e-6f) {
        s->radius = -1.0f;
        s->length = geomDistance(s->start.x, s->start.y, s->end.x, s->end.y);
    } else {
        s->centre = k->corner;
        s->radius = std::fabs(k->d);
        s->sweep = sweep;
        s->length = std::fabs(sweep) * s->radius;
    }
    if (s->length < kTol) {
        elemFree(&e);
        return;
    }
    if (k->a == nullptr) {
        k->a = e;
        if (k->b != nullptr)
            trimCorner(k, kTol);
        return;
    }
    offsTrimPair(&k->a, &e, kTol, nullptr);
    if (e == nullptr)
        return;
    if (k->b == nullptr) {
        k->b = e;
        return;
    }
    offsTrimPair(&e, &k->b, kTol, nullptr);
    appendPending(k, e);
}

// Cut-off corner: both offsets extended by |d| and joined by a small arc,
// or a straight connector when the extended ends lie too far apart.
static void offsMitreArc(OffsetCorner *k)
{
    if (geomSamePoint(&k->aEnd, &k->bStart))
        return;
    float ad = std::fabs(k->d);
    Point2 ma = {k->aEnd.x + ad * k->tA.x, k->aEnd.y + ad * k->tA.y};
    Point2 mb = {k->bStart.x - ad * k->tB.x, k->bStart.y - ad * k->tB.y};
    float unmoved = geomDistance(k->aEnd.x, k->aEnd.y, k->bStart.x, k->bStart.y);
    float f = k->d * geomDistance(ma.x, ma.y, mb.x, mb.y) / unmoved;
    float sweep = turnSweep(k);
    const DesignElement *style = k->a != nullptr ? k->a : k->b;
    // A turn away from the offset side has no mitre: the ends are joined
    // straight, as the fillet does.
    if (std::fabs(f) > ad + kTol || sweepTooLarge(sweep)) {
        appendPending(k, straightConnector(&k->aEnd, &k->bStart, style));
        return;
    }
    appendPending(k, straightConnector(&k->aEnd, &ma, style));
    DesignElement *arcPiece = newPiece(style);
    Segment *s = &arcPiece->line.seg;
    s->start = ma;
    s->end = mb;
    float r = std::fabs(f);
    float nx = sweep > 0.0f ? -k->tA.y : k->tA.y, ny = sweep > 0.0f ? k->tA.x : -k->tA.x;
    s->centre = {ma.x + r * nx, ma.y + r * ny};
    s->radius = r;
    s->sweep = sweep;
    if (r > kTol)
        geomSegFitArc(s);
    else
        geomSegUpdate(s);
    appendPending(k, arcPiece);
    appendPending(k, straightConnector(&mb, &k->bStart, style));
}

static void fillOrMitre(OffsetCorner *k, bool mitre)
{
    if (mitre)
        offsMitreArc(k);
    else
        offsFilletArc(k);
}

// An open chain's first joint: B starts at a crossing lying on it and A
// goes; the last joint: A ends at a crossing lying on it and B goes.
static bool moveOpenEndJoint(OffsetCorner *k)
{
    if (k->closed)
        return false;
    const TrimCrossings *x = &s_trim;
    if (k->firstJoint) {
        for (int i = 0; i < x->count && i < 2; i++) {
            if (x->alongB[i] < -kTol || x->alongB[i] > x->lenB + kTol)
                continue;
            if (geomSamePoint(&x->onB[i], &k->b->line.seg.end))
                elemFree(&k->b);
            else
                geomSegMoveEnd(0, &x->onB[i], &k->b->line.seg);
            elemFree(&k->a);
            return true;
        }
    }
    if (k->lastJoint) {
        for (int i = 0; i < x->count && i < 2; i++) {
            if (x->alongA[i] < -kTol || x->alongA[i] > x->lenA + kTol)
                continue;
            if (geomSamePoint(&x->onA[i], &k->a->line.seg.start))
                elemFree(&k->a);
            else
                geomSegMoveEnd(1, &x->onA[i], &k->a->line.seg);
            elemFree(&k->b);
            return true;
        }
    }
    return false;
}

// Joins A (the offset before the corner) and B (the offset after it; none
// when it vanished). k->aEnd and k->bStart hold where the offsets of the
// corner's own source elements end and start.
static void offsJoinCorner(OffsetCorner *k)
{
    if (k->b != nullptr && std::fabs(k->aEnd.x - k->bStart.x) < k->gap &&
        std::fabs(k->aEnd.y - k->bStart.y) < k->gap) {
        Point2 foot;
        float along, offset;
        geomProject(&k->aEnd, &k->b->line.seg, &foot, &along, &offset);
        if (std::fabs(offset) < kTol) {
            if (k->a == nullptr || geomSamePoint(&k->a->line.seg.end, &k->aEnd)) {
                geomSegMoveEnd(0, &k->aEnd, &k->b->line.seg);
                return;
            }
            // A is an earlier piece ending elsewhere: the corner starts
            // where A really ends.
            k->aEnd = k->a->line.seg.end;
        }
    }
    if (k->a == nullptr)
        return;
    if (k->b == nullptr) {
        if (geomSamePoint(&k->a->line.seg.end, &k->bStart))
            return;
        fillOrMitre(k, k->angularTol < 0.01f);
        if (k->b == nullptr)
            pendingBecomesB(k);
        return;
    }
    bool nearlyStraight = std::fabs(k->cross) < k->angularTol;
    if (nearlyStraight) {
        if (!trimCorner(k, kTol))
            fillOrMitre(k, k->angularTol < 0.01f);
        return;
    }
    if (k->convex) {
        if (!trimCorner(k, k->tolWide))
            fillOrMitre(k, k->dot < -0.5f);
        return;
    }
    if (trimCorner(k, kTol) || moveOpenEndJoint(k))
        return;
    // Overlapping offsets that do not cross: a straight connector keeps the
    // pieces end to end; the outline walk removes the overlap.
    appendPending(k, straightConnector(&k->a->line.seg.end, &k->b->line.seg.start, k->a));
}

// Moves the pending corner pieces to the result.
static void offsFlushCorner(OffsetCorner *k, std::vector<DesignElement *> *out)
{
    DesignElement *pieces[3] = {k->extA, k->connector, k->extB};
    for (DesignElement *p : pieces)
        if (p != nullptr)
            out->push_back(p);
    k->extA = k->connector = k->extB = nullptr;
}

static void projectOnto(const Point2 *p, const DesignElement *e, Point2 *out)
{
    float along, offset;
    geomProject(p, &e->line.seg, out, &along, &offset);
}

// Offsets the chain's elements and joins them; the chain's list is replaced
// by the offset (possibly empty). Returns true when an open chain's offset
// crossed itself end to start.
static bool offsOffsetChain(float d, OffsetChain *chain, int style, bool closed)
{
    (void)style;
    chainMergeBothWays(chain->list, kTol);
    elemStraightenFlat(chain->list);
    std::vector<DesignElement *> src;
    for (DesignElement *e = chain->list; e != nullptr; e = e->next)
        src.push_back(e);
    size_t n = src.size();
    std::vector<DesignElement *> offs(n, nullptr);
    std::vector<Point2> offStart(n), offEnd(n);
    std::vector<bool> collapsed(n, false);
    for (size_t i = 0; i < n; i++) {
        elemOffset(src[i], d, true, 0.015f, &offs[i], &offStart[i], &offEnd[i]);
        if (offs[i] != nullptr) {
            offs[i]->next = nullptr;
            collapsed[i] = src[i]->line.seg.radius > 0.0f && offs[i]->line.seg.radius < 0.0f;
        }
    }
    OffsetCorner k{};
    k.d = d;
    k.cornerStyle = 1;
    k.closed = closed ? 1 : 0;
    k.gap = 0.01f * std::fabs(d) + 0.015f;
    k.tolWide = 4.0f * std::fabs(d);
    k.tolNarrow = 0.25f * std::fabs(d);

    std::vector<DesignElement *> result;
    std::vector<bool> resultCollapsed;
    std::vector<DesignElement *> pending;
    auto push = [&](DesignElement *e, bool isCollapsed) {
        result.push_back(e);
        resultCollapsed.push_back(isCollapsed);
    };
    auto flush = [&]() {
        pending.clear();
        offsFlushCorner(&k, &pending);
        for (DesignElement *p : pending)
            push(p, false);
    };
    // The first offset is held for closing up; it heads the result once a
    // piece after it exists.
    DesignElement *first = n > 0 ? offs[0] : nullptr;
    bool firstPushed = false;
    DesignElement *a = first;
    bool aCollapsed = n > 0 && collapsed[0];
    for (size_t j = 0; j + 1 < n; j++) {
        k.cur = src[j];
        k.nxt = src[j + 1];
        offsCornerGeometry(&k);
        k.firstJoint = j == 0 ? 1 : 0;
        k.lastJoint = !closed && j + 2 == n ? 1 : 0;
        k.a = a;
        k.b = offs[j + 1];
        k.aEnd = offEnd[j];
        k.bStart = offStart[j + 1];
        if (k.a != nullptr)
            offsJoinCorner(&k);
        bool bCollapsed = k.b != nullptr && k.b == offs[j + 1] && collapsed[j + 1];
        if (a == first && k.a == nullptr)
            first = nullptr;
        a = k.a;
        if (a != nullptr && k.b != nullptr) {
            push(a, aCollapsed);
            if (a == first)
                firstPushed = true;
        }
        flush();
        if (k.b != nullptr) {
            a = k.b;
            aCollapsed = bCollapsed;
        }
    }
    if (closed && n > 0) {
        // The corner from the last source element round to the first.
        DesignElement *b = firstPushed ? first : nullptr;
        if (a != nullptr && b != nullptr && a != b) {
            k.cur = src[n - 1];
            k.nxt = src[0];
            offsCornerGeometry(&k);
            k.firstJoint = 0;
            k.lastJoint = 1;
            k.a = a;
            k.b = b;
            projectOnto(&offEnd[n - 1], a, &k.aEnd);
            projectOnto(&offStart[0], b, &k.bStart);
            offsJoinCorner(&k);
            if (k.b == nullptr) {
                // The first offset was trimmed away.
                result.erase(result.begin());
                resultCollapsed.erase(resultCollapsed.begin());
            }
            a = k.a;
        } else if (a != nullptr && b == nullptr && a != first) {
            k.cur = src[n - 1];
            k.nxt = src[0];
            offsCornerGeometry(&k);
            k.firstJoint = 0;
            k.lastJoint = 1;
            k.a = a;
            k.b = nullptr;
            k.aEnd = offEnd[n - 1];
            k.bStart = offStart[0];
            offsJoinCorner(&k);
            a = k.a;
            b = k.b;  // a corner piece that took the vanished first offset's place
        }
        if (a != nullptr)
            push(a, aCollapsed);
        flush();
        if (b != nullptr && b != first)
            push(b, false);
        a = nullptr;
    }
    if (a != nullptr)
        push(a, aCollapsed);

    bool closedItself = false;
    if (!closed && result.size() >= 3) {
        int count = 0;
        isectSegments(&result.back()->line.seg, &result.front()->line.seg, &count, nullptr, nullptr);
        closedItself = count > 0;
    }
    // A collapsed arc offset between two neighbours that cross: they meet at
    // their crossing and the collapsed piece goes. Every collapsed offset is
    // handled, however many there are.
    for (size_t i = 0; i < result.size(); i++) {
        if (!resultCollapsed[i] || result.size() < 3)
            continue;
        size_t p = (i + result.size() - 1) % result.size(), q = (i + 1) % result.size();
        if (!closed && (i == 0 || i + 1 == result.size()))
            continue;
        int count = 0;
        Point2 p1, p2;
        isectSegments(&result[p]->line.seg, &result[q]->line.seg, &count, &p1, &p2);
        if (count < 1)
            continue;
        Point2 mid;
        elemMidPoint(result[i], &mid);
        Point2 at = p1;
        if (count == 2 && geomDistance(p2.x, p2.y, mid.x, mid.y) < geomDistance(p1.x, p1.y, mid.x, mid.y))
            at = p2;
        geomSegMoveEnd(1, &at, &result[p]->line.seg);
        geomSegMoveEnd(0, &at, &result[q]->line.seg);
        elemFree(&result[i]);
        result.erase(result.begin() + static_cast<long>(i));
        resultCollapsed.erase(resultCollapsed.begin() + static_cast<long>(i));
        i--;
    }
    elemFreeList(&chain->list);
    DesignElement *head = nullptr, *tail = nullptr;
    for (DesignElement *e : result) {
        if (e->line.seg.length < kTol) {
            elemFree(&e);
            continue;
        }
        elemAppendTail(e, &head, &tail);
    }
    chain->list = head;
    return closedItself;
}

// ---- Crossing trees ---------------------------------------------------------------------

static bool boxesNear(const BBox *a, const BBox *b)
{
    return a->xmin - kTol <= b->xmax + kTol && b->xmin - kTol <= a->xmax + kTol &&
           a->ymin - kTol <= b->ymax + kTol && b->ymin - kTol <= a->ymax + kTol;
}

// Pairs wait on a heap stack: trees of shared keys can be chains far deeper
// than the call stack allows.
bool offsTreesCross(const LayerNode *a, const LayerNode *b)
{
    std::vector<std::pair<const LayerNode *, const LayerNode *>> pairs = {{a, b}};
    while (!pairs.empty()) {
        auto [x, y] = pairs.back();
        pairs.pop_back();
        if (x == nullptr || y == nullptr)
            continue;
        if (x->box.xmin >= GEOM_BBOX_EMPTY_TEST || y->box.xmin >= GEOM_BBOX_EMPTY_TEST ||
            !boxesNear(&x->box, &y->box))
            continue;
        if (x->type != NODE_LEAF) {
            pairs.push_back({x->right, y});
            pairs.push_back({x->left, y});
            continue;
        }
        if (y->type != NODE_LEAF) {
            pairs.push_back({x, y->right});
            pairs.push_back({x, y->left});
            continue;
        }
        const DesignElement *ea = x->element, *eb = y->element;
        if (ea == nullptr || eb == nullptr || ea->kind != ELEM_LINE || eb->kind != ELEM_LINE)
            continue;
        int count = 0;
        isectSegments(&ea->line.seg, &eb->line.seg, &count, nullptr, nullptr);
        if (count > 0)
            return true;
    }
    return false;
}

// ---- Assembly ------------------------------------------------------------------------------

// p (with box pbox) runs along pool piece q, inside it, the same way.
static bool coversPiece(const Segment *ps, const BBox *pbox, const DesignElement *q, float t, float t2)
{
    const Segment *qs = &q->line.seg;
    if (qs->length < kTol)
        return false;
    BBox qbox;
    elemBBox(q, &qbox);
    if (pbox->xmin > qbox.xmax + t || qbox.xmin > pbox->xmax + t || pbox->ymin > qbox.ymax + t ||
        qbox.ymin > pbox->ymax + t)
        return false;
    if (std::fabs(ps->radius - qs->radius) > t)
        return false;
    if (qs->radius > 0.0f && (ps->sweep > 0.0f) != (qs->sweep > 0.0f))
        return false;
    Point2 footS, footE;
    float alongS, offS, alongE, offE;
    geomProject(&ps->start, qs, &footS, &alongS, &offS);
    geomProject(&ps->end, qs, &footE, &alongE, &offE);
    if (std::fabs(offS) >= t || std::fabs(offE) >= t)
        return false;
    // A whole circle ends where it starts: it covers its full length. Its
    // end projects a hair before or after its start, as float rounding
    // falls.
    if (segIsFullCircle(ps, t) && alongE <= alongS + t)
        alongE = alongS + ps->length;
    return alongS >= -t2 && alongE > alongS && alongE < qs->length + t2;
}

// Replaces pool piece q (at *link) by its parts before p's start and after
// p's end that are longer than 0.015.
static void cutCovered(const Segment *ps, DesignElement *q, DesignElement **link, float t)
{
    const Segment *qs = &q->line.seg;
    Point2 footS, footE;
    float alongS, offS, alongE, offE;
    geomProject(&ps->start, qs, &footS, &alongS, &offS);
    geomProject(&ps->end, qs, &footE, &alongE, &offE);
    if (segIsFullCircle(ps, t) && alongE <= alongS + t)
        alongE = alongS + ps->length;
    DesignElement *before = nullptr, *after = nullptr;
    if (alongS > 0.015f) {
        before = elemCopy(q);
        before->next = nullptr;
        geomSegMoveEnd(1, &footS, &before->line.seg);
    }
    if (qs->length - alongE > 0.015f) {
        after = elemCopy(q);
        after->next = nullptr;
        geomSegMoveEnd(0, &footE, &after->line.seg);
    }
    *link = q->next;
    q->next = nullptr;
    elemFree(&q);
    if (after != nullptr) {
        after->next = *link;
        *link = after;
    }
    if (before != nullptr) {
        before->next = *link;
        *link = before;
    }
}

// Cuts the pool pieces that the walked contour covers: for each contour
// piece the first pool piece it covers. Returns whether any was cut.
static bool offsRemoveCovered(const DesignElement *contour, bool coarse)
{
    float t = coarse ? 0.1f : kTol, t2 = coarse ? 0.115f : 0.015f;
    bool cut = false;
    // The contour usually runs along the pool in the pool's own order, so
    // each search resumes after the last cut piece and wraps round once.
    DesignElement **resume = &s_pool;
    for (const DesignElement *p = contour; p != nullptr; p = p->next) {
        const Segment *ps = &p->line.seg;
        BBox pbox;
        elemBBox(p, &pbox);
        for (int pass = 0; pass < 2; pass++) {
            DesignElement **from = pass == 0 ? resume : &s_pool;
            DesignElement *stop = pass == 0 ? nullptr : *resume;
            bool done = false;
            for (DesignElement **link = from; *link != nullptr && *link != stop; link = &(*link)->next) {
                DesignElement *q = *link;
                if (!coversPiece(ps, &pbox, q, t, t2))
                    continue;
                cutCovered(ps, q, link, t);
                resume = link;
                cut = true;
                done = true;
                break;
            }
            if (done)
                break;
        }
    }
    return cut;
}

bool offsJointTurnsLeft(const DesignElement *s, const DesignElement *q)
{
    float c = 10.0f;
    if (s->line.seg.radius > 0.0f)
        c = std::fmin(c, s->line.seg.radius);
    if (q->line.seg.radius > 0.0f)
        c = std::fmin(c, q->line.seg.radius);
    DesignElement *sc = elemCopy(s), *qc = elemCopy(q);
    sc->next = nullptr;
    qc->next = nullptr;
    if (sc->line.seg.length > c) {
        Point2 p;
        geomSegReverse(&sc->line.seg);
        geomSegPointAt(&sc->line.seg, c, &p);
        geomSegReverse(&sc->line.seg);
        geomSegMoveEnd(0, &p, &sc->line.seg);
    }
    if (qc->line.seg.length > c) {
        Point2 p;
        geomSegPointAt(&qc->line.seg, c, &p);
        geomSegMoveEnd(1, &p, &qc->line.seg);
    }
    DesignElement *closing = straightConnector(&qc->line.seg.end, &sc->line.seg.start, nullptr);
    sc->next = qc;
    qc->next = closing;
    bool left = chainSignedArea(sc) > 0.0f;
    elemFreeList(&sc);
    return left;
}

// The walked contour's innermost closed sub-loop ending at its end point:
// from the last piece that starts there (the whole contour when it closes on
// its start and passes that point nowhere else); null when it has none. The
// loop is unlinked from *contour.
static DesignElement *detachLoop(DesignElement **contour)
{
    if (*contour == nullptr)
        return nullptr;
    Point2 start, end;
    chainEnds(*contour, &start, &end);
    DesignElement **found = nullptr;
    for (DesignElement **link = contour; *link != nullptr; link = &(*link)->next) {
        Point2 s;
        elemStart(*link, &s);
        // A single piece is a loop only as a whole circle, not as a tiny
        // piece whose ends lie within the point tolerance.
        if (geomSamePoint(&s, &end) && ((*link)->next != nullptr || elemIsFullCircle(*link)))
            found = link;
    }
    if (found == nullptr)
        return nullptr;
    DesignElement *loop = *found;
    *found = nullptr;
    return loop;
}

// The joints (a piece and the one after it) of the kept result, by the
// 0.01 grid cell of their common point, for the vertex test of later loops.
struct JointIndex {
    struct Joint {
        const DesignElement *s;
        const DesignElement *q;
    };
    std::unordered_map<uint64_t, std::vector<Joint>> cells;

    static void cellOf(const Point2 *p, long *cx, long *cy)
    {
        *cx = static_cast<long>(pointCellOf(p->x, 0.01));
        *cy = static_cast<long>(pointCellOf(p->y, 0.01));
    }
    static uint64_t key(long cx, long cy) { return pointCellKey(cx, cy); }
    void add(const DesignElement *s, const DesignElement *q)
    {
        long cx, cy;
        cellOf(&s->line.seg.end, &cx, &cy);
        cells[key(cx, cy)].push_back({s, q});
    }
    // Adds every joint of a kept piece run; a closed loop also its joint
    // from the last piece round to the first.
    void addRun(const DesignElement *run, bool closed)
    {
        const DesignElement *last = nullptr;
        for (const DesignElement *e = run; e != nullptr; e = e->next) {
            if (e->next != nullptr)
                add(e, e->next);
            last = e;
        }
        if (closed && last != nullptr && last != run)
            add(last, run);
    }
    // A joint of the kept result at the same vertex as s->q that turns the
    // other way.
    bool turnsDifferently(const DesignElement *s, const DesignElement *q) const
    {
        long cx, cy;
        cellOf(&s->line.seg.end, &cx, &cy);
        int turn = -1;
        for (long dx = -1; dx <= 1; dx++)
            for (long dy = -1; dy <= 1; dy++) {
                auto it = cells.find(key(cx + dx, cy + dy));
                if (it == cells.end())
                    continue;
                for (const Joint &j : it->second) {
                    if (!geomSamePoint(&j.s->line.seg.end, &s->line.seg.end))
                        continue;
                    if (turn < 0)
                        turn = offsJointTurnsLeft(s, q) ? 1 : 0;
                    if ((offsJointTurnsLeft(j.s, j.q) ? 1 : 0) != turn)
                        return true;
                }
            }
        return false;
    }
    // A closed loop meets the kept result at a vertex where the two turn
    // differently.
    bool loopClashes(const DesignElement *loop) const
    {
        if (cells.empty())
            return false;
        const DesignElement *last = nullptr;
        for (const DesignElement *e = loop; e != nullptr; e = e->next) {
            if (e->next != nullptr && turnsDifferently(e, e->next))
                return true;
            last = e;
        }
        return last != nullptr && last != loop && turnsDifferently(last, loop);
    }
};

// Detaches the contour's closed sub-loops one by one and keeps each that
// runs the wanted way, has length and does not clash with the kept result.
static void keepLoops(DesignElement **contour, bool wantPositive, JointIndex *joints, DesignElement **result)
{
    for (DesignElement *loop = detachLoop(contour); loop != nullptr; loop = detachLoop(contour)) {
        float area = chainSignedArea(loop);
        if ((area > 0.0f) == wantPositive && area != 0.0f && elemListLength(loop) > 0.0f &&
            !joints->loopClashes(loop)) {
            joints->addRun(loop, true);
            elemConcat(loop, result);
        } else {
            elemFreeList(&loop);
        }
    }
}

static DesignElement *traceOver(const DesignElement *pool, Point2 start, int side, bool fromRightmost)
{
    DesignElement *copy = elemCopyList(pool);
    if (copy != nullptr && copy->next == nullptr) {
        if (copy->line.seg.length >= kTol)
            return copy;
        elemFreeList(&copy);
        return nullptr;
    }
    LayerNode *tree = nullptr;
    layerBuild(copy, 1, &tree);
    if (fromRightmost) {
        Segment seg;
        nodeRightmost(tree, &start, &seg);
    }
    LayerScope scope;
    scopeInit(nullptr, tree, &scope);
    QueryFilter filter;
    filterInit(&filter);
    DesignElement *contour =
        traceContour(scope, &filter, &start, static_cast<float>(GEOM_PI), &start, side, 3, 0.015f);
    nodeFreeTree(&tree);
    return contour;
}

static bool sameStart(const Point2 *p, const Point2 *q)
{
    return geomSamePoint(p, q);
}

static int offsAssemble(OffsetChain **chains, int style, DesignElement **result, float d)
{
    (void)style;
    int status = OFFS_DONE;
    int side = d > 0.0f ? 1 : 0;
    JointIndex joints;
    while (*chains != nullptr) {
        // Group the chains whose offsets cross.
        std::vector<OffsetChain *> group{*chains};
        std::vector<OffsetChain *> rest;
        for (OffsetChain *c = (*chains)->next; c != nullptr; c = c->next)
            rest.push_back(c);
        for (bool grown = true; grown;) {
            grown = false;
            for (size_t i = 0; i < rest.size(); i++) {
                bool joins = false;
                for (OffsetChain *m : group)
                    if (offsTreesCross(m->tree, rest[i]->tree)) {
                        joins = true;
                        break;
                    }
                if (joins) {
                    group.push_back(rest[i]);
                    rest.erase(rest.begin() + static_cast<long>(i));
                    grown = true;
                    i--;
                }
            }
        }
        bool wantPositive = d < 0.0f;
        bool hasClosed = false, sideMatches = false;
        for (OffsetChain *c : group) {
            if (c->closed) {
                hasClosed = true;
                if ((c->side != 0) == wantPositive)
                    sideMatches = true;
            }
        }
        if (hasClosed && !sideMatches)
            wantPositive = !wantPositive;

        elemFreeList(&s_pool);
        for (OffsetChain *c : group)
            elemConcat(elemCopyList(c->list), &s_pool);
        Point2 recent[2] = {{1e30f, 1e30f}, {1e30f, 1e30f}};
        int repeats = 0;
        if (hasClosed) {
            while (s_pool != nullptr) {
                Point2 start;
                Segment seg;
                {
                    DesignElement *copy = elemCopyList(s_pool);
                    LayerNode *tree = nullptr;
                    layerBuild(copy, 1, &tree);
                    nodeRightmost(tree, &start, &seg);
                    nodeFreeTree(&tree);
                }
                if ((sameStart(&start, &recent[0]) || sameStart(&start, &recent[1])) && ++repeats > 4) {
                    status = OFFS_NO_PROGRESS;
                    break;
                }
                recent[1] = recent[0];
                recent[0] = start;
                DesignElement *contour = traceOver(s_pool, start, side, false);
                if (contour == nullptr) {
                    // No walk covers nothing.
                    status = OFFS_NOTHING_COVERED;
                    break;
                }
                if (!offsRemoveCovered(contour, false) && !offsRemoveCovered(contour, true)) {
                    elemFreeList(&contour);
                    status = OFFS_NOTHING_COVERED;
                    break;
                }
                keepLoops(&contour, wantPositive, &joints, result);
                elemFreeList(&contour);
            }
        } else {
            std::vector<OffsetChain *> open = group;
            while (s_pool != nullptr && !open.empty()) {
                Point2 start = open.front()->start;
                if ((sameStart(&start, &recent[0]) || sameStart(&start, &recent[1])) && ++repeats > 4) {
                    status = OFFS_NO_PROGRESS;
                    break;
                }
                recent[1] = recent[0];
                recent[0] = start;
                DesignElement *contour = traceOver(s_pool, start, side, false);
                if (contour == nullptr)
                    contour = traceOver(s_pool, start, side, true);
                if (contour == nullptr) {
                    status = OFFS_NOTHING_COVERED;
                    break;
                }
                if (!offsRemoveCovered(contour, false) && !offsRemoveCovered(contour, true)) {
                    elemFreeList(&contour);
                    status = OFFS_NOTHING_COVERED;
                    break;
                }
                Point2 cs, ce;
                chainEnds(contour, &cs, &ce);
                keepLoops(&contour, wantPositive, &joints, result);
                bool kept = false;
                for (size_t i = 0; i < open.size(); i++) {
                    if (geomSamePoint(&open[i]->end, &ce)) {
                        open.erase(open.begin() + static_cast<long>(i));
                        kept = true;
                        break;
                    }
                }
                if (kept && contour != nullptr) {
                    joints.addRun(contour, false);
                    elemConcat(contour, result);
                } else {
                    elemFreeList(&contour);
                }
            }
        }
        elemFreeList(&s_pool);
        for (OffsetChain *c : group)
            offsChainRemove(c, chains);
        if (status != OFFS_DONE)
            break;
    }
    while (*chains != nullptr) {
        OffsetChain *c = *chains;
        offsChainRemove(c, chains);
    }
    return status;
}

// ---- Lists ----------------------------------------------------------------------------------

int offsOffsetList(float distance, int mode, int keepLonger, DesignElement **list)
{
    (void)keepLonger;
    if (list == nullptr)
        return OFFS_NOTHING_LEFT;
    elemFreeList(&s_result);
    // Cut into chains of end-to-end lines and arcs.
    OffsetChain *chains = nullptr;
    OffsetChain **tailLink = &chains;
    DesignElement *e = *list;
    *list = nullptr;
    OffsetChain *cur = nullptr;
    DesignElement *curTail = nullptr;
    while (e != nullptr) {
        DesignElement *next = e->next;
        e->next = nullptr;
        if (e->kind != ELEM_LINE) {
            elemFree(&e);
            e = next;
            continue;
        }
        bool continues = false;
        if (cur != nullptr && !cur->closed) {
            Point2 s;
            elemStart(e, &s);
            continues = geomSamePoint(&s, &cur->end) || (e->line.auxType == 'e' && e->lineType == 32767);
        }
        if (!continues) {
            cur = offsChainNew();
            *tailLink = cur;
            tailLink = &cur->next;
            cur->list = e;
            elemStart(e, &cur->start);
        } else {
            curTail->next = e;
        }
        curTail = e;
        elemEnd(e, &cur->end);
        bool several = cur->list->next != nullptr;
        cur->closed = (several || elemIsFullCircle(e)) && geomSamePoint(&cur->start, &cur->end) ? 1 : 0;
        e = next;
    }
    // Join open chains that continue one another.
    for (bool joined = true; joined;) {
        joined = false;
        for (OffsetChain *a = chains; a != nullptr && !joined; a = a->next) {
            if (a->closed)
                continue;
            for (OffsetChain *b = chains; b != nullptr; b = b->next) {
                if (b == a || b->closed || !geomSamePoint(&a->end, &b->start))
                    continue;
                elemConcat(b->list, &a->list);
                b->list = nullptr;
                refreshEnds(a);
                a->closed = geomSamePoint(&a->start, &a->end) ? 1 : 0;
                offsChainRemove(b, &chains);
                joined = true;
                break;
            }
        }
    }
    for (OffsetChain *c = chains; c != nullptr;) {
        OffsetChain *next = c->next;
        c->side = c->closed ? (chainSignedArea(c->list) > 0.0f ? 1 : 0) : (distance < 0.0f ? 1 : 0);
        chainMergeBothWays(c->list, kTol);
        bool closedItself = offsOffsetChain(distance, c, mode, c->closed != 0);
        if (c->list == nullptr) {
            offsChainRemove(c, &chains);
            c = next;
            continue;
        }
        refreshEnds(c);
        if (!c->closed && closedItself) {
            c->closed = 1;
            c->side = chainSignedArea(c->list) > 0.0f ? 1 : 0;
        }
        DesignElement *copy = elemCopyList(c->list);
        layerBuild(copy, 1, &c->tree);
        c = next;
    }
    DesignElement *result = nullptr;
    int status = chains != nullptr ? offsAssemble(&chains, mode, &result, distance) : OFFS_NOTHING_LEFT;
    if (status == OFFS_DONE && result == nullptr)
        status = OFFS_NOTHING_LEFT;
    if (status != OFFS_DONE) {
        elemFreeList(&result);
        return status;
    }
    *list = result;
    return OFFS_DONE;
}

DesignElement *offsOffsetOutline(float distance, int mode, int keepLonger, const DesignElement *list)
{
    if (std::fabs(distance) <= kTol)
        return elemCopyList(list);
    DesignElement *copy = elemCopyList(list);
    if (offsOffsetList(distance, mode, keepLonger, &copy) == OFFS_DONE && copy != nullptr) {
        if (distance < 0.0f || elemListLength(copy) > elemListLength(list))
            return copy;
        elemFreeList(&copy);
    }
    DesignElement *half = elemCopyList(list);
    if (offsOffsetList(0.5f * distance, mode, keepLonger, &half) != OFFS_DONE || half == nullptr)
        return nullptr;
    if (offsOffsetList(0.5f * distance, mode, keepLonger, &half) != OFFS_DONE)
        return nullptr;
    return half;
}
