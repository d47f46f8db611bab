// Contour walk. A step probes the current piece against copies of the
// elements near it (the neighbour cache, filed for the probes by
// probegrid), keeps the nearest crossings ahead (TraceHit records), ranks
// the directions leaving there by how sharply they turn to the walk's side,
// and either turns, bridges a small gap, goes straight on or circles round a
// crowded junction (a detour circle). The walk ends when a piece passes the
// start point again; a clean-up then replaces the marker pieces (bridges,
// detours, reversed guides) by real geometry.
//
// Callers: the fold engine's panel outlines and the offsetter's assembly.
#include "designlib/planar/contourwalk.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "designlib/doc/chain.h"
#include "designlib/core/pool.h"
#include "designlib/doc/curve.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/leafindex.h"
#include "designlib/planar/pointcell.h"
#include "designlib/planar/probegrid.h"
#include "designlib/core/isect.h"
#include "designlib/doc/query.h"
#include "designlib/core/region.h"
#include "designlib/core/xform.h"

// ---- Walk state ----------------------------------------------------------------------

// Walked pieces filed by a cell key of their starts: an open-addressed
// table of keys, each the head of a list of its pieces, so that filing a
// piece allocates nothing once the table has grown.
class PiecesByKey {
public:
    void clear()
    {
        std::fill(heads_.begin(), heads_.end(), -1);
        entries_.clear();
        keysUsed_ = 0;
    }
    void add(uint64_t key, DesignElement *piece)
    {
        if (2 * (keysUsed_ + 1) > heads_.size())
            grow();
        size_t slot = find(key);
        if (heads_[slot] < 0) {
            keys_[slot] = key;
            keysUsed_++;
        }
        entries_.push_back({piece, heads_[slot]});
        heads_[slot] = static_cast<int>(entries_.size() - 1);
    }
    // Whether test holds for a piece filed under the key.
    template <typename Test>
    bool any(uint64_t key, Test test) const
    {
        if (heads_.empty())
            return false;
        for (int at = heads_[find(key)]; at >= 0; at = entries_[static_cast<size_t>(at)].next)
            if (test(entries_[static_cast<size_t>(at)].piece))
                return true;
        return false;
    }

private:
    struct Entry {
        DesignElement *piece;
        int next;  // the entry filed before it under the same key, or -1
    };
    // The key's slot, or the empty slot it would take.
    size_t find(uint64_t key) const
    {
        size_t mask = heads_.size() - 1;
        size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (heads_[slot] >= 0 && keys_[slot] != key)
            slot = (slot + 1) & mask;
        return slot;
    }
    void grow()
    {
        std::vector<uint64_t> keys = std::move(keys_);
        std::vector<int> heads = std::move(heads_);
        size_t size = heads.empty() ? 64 : 2 * heads.size();
        keys_.assign(size, 0);
        heads_.assign(size, -1);
        for (size_t i = 0; i < heads.size(); i++)
            if (heads[i] >= 0) {
                size_t slot = find(keys[i]);
                keys_[slot] = keys[i];
                heads_[slot] = heads[i];
            }
    }
    std::vector<uint64_t> keys_;
    std::vector<int> heads_;  // per slot: the last entry filed under its key, or -1 for an empty slot
    std::vector<Entry> entries_;
    size_t keysUsed_ = 0;
};

// Everything one walk works on. traceContour makes one on its stack and hands
// it to every step, so one walk never sees another's cache, chain or hits.
struct TraceWalk {
    LayerScope scope;
    QueryFilter filter;
    const TreeLeafIndex *candidates;  // the scope's plain tree by box, or null: gathers query the tree
    const ListLeafIndex *listed;      // or the elements in place of a tree, by box
    std::vector<int> meeting;         // what a gather from listed found
    std::vector<uint8_t> listedPasses;  // per listed element: the filter's verdict, or kFilterUntested
    DesignElement *cache;      // neighbour cache: copies of the elements near the piece
    BBox window;               // what the cache covers
    unsigned cacheGeneration;  // changes whenever the cache does
    ProbeIndexPtr probeIndex;  // its boxes and sorted orders, made when a probe asks
    BBox gatherBox;            // what the last gather asked for
    // The walked chain, its tail, and its pieces by the 0.01 grid cell of
    // their start, so that appending and the repetition test do not rescan
    // the chain (a walk round an outline of many thousand pieces stays linear).
    DesignElement *chain;
    DesignElement *chainTail;
    PiecesByKey byStart;
    // The walked pieces in order and, for the detour test (once it is
    // asked), by the kWalkedCell cells their boxes meet.
    std::vector<DesignElement *> walked;
    std::unordered_map<uint64_t, std::vector<int>> walkedCells;
    std::vector<int> walkedWide;  // pieces too long (or not finite) for cells
    size_t walkedIndexed;
    int detourSeq;  // position of detourPiece among the walked pieces
    int mode;
    int side;
    float startAngle;
    float size;
    float near;  // crossings nearer than this go round a detour circle
    float detourRadius;
    Point2 detourPoint;          // where the detour circle crosses the walked chain
    DesignElement *detourPiece;  // the walked piece it crosses there
    TraceHit *hits;              // the nearest crossings ahead of the piece
    float nearest;               // their distance along the piece
    Point2 crossPoint;           // and where the nearest lies
    int failure;                 // TRACE_FAIL_
};

// Shared by all walks: the hit records' pool, the step cap tests set, and
// what the last walk reports (its failure, its side for traceCurvature).
static RecordPool s_hitPool = RECORD_POOL_OF(TraceHit, next);
static int s_stepCap = TRACE_STEP_CAP_DEFAULT;
static bool s_indexed = true;
static int s_failure = TRACE_FAIL_NONE;
static int s_lastSide = 0;

static const float kTol = GEOM_TOL;
// A listed element the walk has not put to its filter yet.
static const uint8_t kFilterUntested = 2;

// ---- Step thresholds ----------------------------------------------------------------
// Distances scale with the walk's size (the gaps and features that may be
// stepped over); ranks are pseudo-angles (tracePseudoAngle), 8 to a turn.

// A crossing nearer than this to where the piece starts is a crowded
// junction: the walk circles round it rather than choosing among its lines.
static const double kDetourNearFactor = 1.3;
// A little beyond the near distance, so the circle crosses each line of the
// junction clear of the junction itself.
static const double kDetourRadiusFactor = 1.4;
// A detour circle already spans the junction: its neighbours lie within
// half a size of it.
static const float kDetourGatherFactor = 0.5f;
// The neighbour cache reaches this far (mm) past what a step asked for, so
// that the next steps along the outline find their neighbours without a query.
static const float kCacheMargin = 4.0f;
// The start point may lie off its element by drawing noise: the nearest
// elements are looked for in widening rings (margin) and the start element
// must pass within the ring's acceptance.
static const float kStartMargins[3] = {0.005f, 0.015f, 0.04f};
static const float kStartAcceptance[3] = {0.02f, 0.06f, 0.16f};
// Rank of going straight on: a best way ranked above it turns less sharply
// than the piece itself runs on, so the walk goes on past the crossing
// (unless the piece ends there).
static const float kStraightOnRank = 4.0f;
static const float kFullTurnRank = 8.0f;
// Rank given to a way that leads back into the junction a detour avoids:
// beyond any real turn, so it is chosen only when nothing else is there.
static const float kIntoJunctionRank = 9.0f;
// A way ranked within this of a full turn back doubles back on itself.
static const float kTurnBackSlack = 0.001f;
// Float noise in ranks must not flip a choice between two ways.
static const float kRankSlack = 0.00001f;
// The clean-up joins two walked pieces at their crossing when it lies no
// more than this many sizes back from the first one's end or on from the
// second one's start.
static const float kMeetFactor = 0.2f;

static void cleanChain(TraceWalk *w);
static void chainReset(TraceWalk *w);

void traceSetStepCap(int cap)
{
    s_stepCap = cap > 0 ? cap : TRACE_STEP_CAP_DEFAULT;
}

void traceSetIndexed(bool on)
{
    s_indexed = on;
}

int traceLastFailure(void)
{
    return s_failure;
}

DesignElement *traceCleanChain(DesignElement *chain, float size)
{
    TraceWalk walk{};
    walk.chain = chain;
    walk.size = size;
    cleanChain(&walk);
    return walk.chain;
}

int traceHitPoolCount(void)
{
    return poolWaiting(&s_hitPool);
}

void traceReleasePool(void)
{
    poolReleaseAll(&s_hitPool);
}

// ---- Small geometry ------------------------------------------------------------------

float tracePseudoAngle(float x, float y)
{
    if (x >= 0.0f && y >= 0.0f)
        return 1.0f + y - x;
    if (x < 0.0f && y >= 0.0f)
        return 3.0f - y - x;
    if (x <= 0.0f && y < 0.0f)
        return 5.0f - y + x;
    return 7.0f + y + x;
}

static float arcCurvature(const Segment *arc, int side)
{
    float k = arc->radius > 1.0f ? 1.0f / arc->radius : 2.0f - arc->radius;
    if (arc->sweep < 0.0f)
        k = -k;
    return k * (side == 0 ? -0.1f : 0.1f);
}

float traceCurvature(const Segment *arc)
{
    return arcCurvature(arc, s_lastSide);
}

static float curvatureOf(const TraceWalk *w, const Segment *seg)
{
    return seg->radius > 0.0f ? arcCurvature(seg, w->side) : 0.0f;
}

bool segIsFullCircle(const Segment *seg, float tolerance)
{
    return seg->radius >= 0.0f && seg->length + tolerance > 6.28318531f * seg->radius;
}

void traceGuideToLine(DesignElement **element)
{
    if (element == nullptr || *element == nullptr || (*element)->kind != ELEM_GUIDE)
        return;
    DesignElement *line;
    elemNew(&line, ELEM_LINE);
    elemGuideToSegment(&(*element)->guide, &line->line.seg);
    line->lineType = 1;
    line->line.penWeight = 2;
    line->next = (*element)->next;
    elemFree(element);
    *element = line;
}

static bool isStraightGuide(const DesignElement *e)
{
    return e->kind == ELEM_GUIDE && e->guide.type == 0;
}

static bool isMarked(const DesignElement *e)
{
    // TRACE_LT_DETOUR is the largest line type there is.
    return e->lineType >= TRACE_LT_BRIDGE;
}

// The point lies on seg: offset below 0.005 and along within the length
// (0.005 either way).
static bool pointOnSeg(const Point2 *p, const Segment *seg)
{
    // Most arcs tried lie nowhere near p: their offset settles it before the
    // projection takes the arc tangents.
    if (!(seg->radius < 0.0f) && !(std::fabs(geomArcOffset(p, seg)) < kTol))
        return false;
    Point2 foot;
    float along, offset;
    geomProject(p, seg, &foot, &along, &offset);
    return std::fabs(offset) < kTol && along >= -kTol && along <= seg->length + kTol;
}

// Starting a piece at a point d along it: the length and sweep follow.
static void traceBeginAt(DesignElement *e, const Point2 *p, bool fullCircle, bool reverse, float d)
{
    Segment *seg = &e->line.seg;
    if (reverse)
        geomSegReverse(seg);
    seg->start = *p;
    if (fullCircle) {
        seg->end = *p;
        seg->length = 6.28318531f * seg->radius;
    } else {
        seg->length = reverse ? d : seg->length - d;
        if (seg->length < 0.0f)
            seg->length = 0.0f;
    }
    if (seg->radius > 0.0f)
        seg->sweep = std::copysign(seg->length / seg->radius, seg->sweep);
}

// Ends a line/arc piece at a point c along it.
static void traceFinishPiece(DesignElement *e, const Point2 *p, float c)
{
    Segment *seg = &e->line.seg;
    seg->end = *p;
    seg->length = c;
    if (seg->radius > 0.0f)
        seg->sweep = std::copysign(c / seg->radius, seg->sweep);
}

// A straight guide piece becomes the line from its base point to the
// crossing.
static DesignElement *guidePieceToLine(const DesignElement *guide, const Point2 *end)
{
    DesignElement *line = elemNewLine(&guide->guide.point, end);
    line->lineType = 1;
    line->line.penWeight = 2;
    return line;
}

static uint64_t cellKey(long cx, long cy)
{
    return pointCellKey(cx, cy);
}

static void cellOf(const Point2 *p, long *cx, long *cy)
{
    *cx = static_cast<long>(pointCellOf(p->x, 0.01));
    *cy = static_cast<long>(pointCellOf(p->y, 0.01));
}

static void chainAppend(TraceWalk *w, DesignElement *piece)
{
    piece->next = nullptr;
    if (w->chainTail == nullptr)
        w->chain = piece;
    else
        w->chainTail->next = piece;
    w->chainTail = piece;
    w->walked.push_back(piece);
}

static void chainIndex(TraceWalk *w, DesignElement *piece)
{
    long cx, cy;
    cellOf(&piece->line.seg.start, &cx, &cy);
    w->byStart.add(cellKey(cx, cy), piece);
}

static DesignElement *chainLast(const TraceWalk *w)
{
    DesignElement *last = nullptr;
    elemLast(w->chain, &last);
    return last;
}

static void chainReset(TraceWalk *w)
{
    w->chain = nullptr;
    w->chainTail = nullptr;
    w->byStart.clear();
    w->walked.clear();
    w->walkedCells.clear();
    w->walkedWide.clear();
    w->walkedIndexed = 0;
    w->detourSeq = -1;
}

// ---- Neighbour cache -----------------------------------------------------------------

static void freeCache(TraceWalk *w)
{
    elemFreeList(&w->cache);
    geomBBoxEmpty(&w->window);
    w->cacheGeneration++;
}

static bool boxInside(const BBox *inner, const BBox *outer)
{
    return inner->xmin >= outer->xmin && inner->ymin >= outer->ymin && inner->xmax <= outer->xmax &&
           inner->ymax <= outer->ymax;
}

// Keeps the useful kinds of one queried copy in front of the cache.
static void cacheTake(TraceWalk *w, DesignElement *e, int *bezierNumber)
{
    e->next = nullptr;
    if (e->kind == ELEM_LINE) {
        if (e->line.seg.length < kTol) {
            elemFree(&e);
            return;
        }
        e->orderKey = 0;
        elemPush(&w->cache, e);
    } else if (e->kind == ELEM_BEZIER) {
        DesignElement *pieces = e;
        elemApproxBeziers(&pieces);
        (*bezierNumber)++;
        DesignElement *last = nullptr;
        for (DesignElement *p = pieces; p != nullptr; p = p->next) {
            p->orderKey = static_cast<int16_t>(*bezierNumber);
            last = p;
        }
        if (last != nullptr) {
            last->next = w->cache;
            w->cache = pieces;
        }
    } else if (e->kind == ELEM_GUIDE) {
        e->orderKey = 0;
        elemPush(&w->cache, e);
    } else {
        elemFree(&e);
    }
}

// The box a query with the rectangle hands out from (grown by kTol).
static BBox gatherRegion(const ElemRect *r)
{
    float hx = r->width / 2.0f + kTol;
    float hy = r->height / 2.0f + kTol;
    return {r->centre.x - hx, r->centre.y - hy, r->centre.x + hx, r->centre.y + hy};
}

// One leaf a box query examines: taken, as a copy, when the filter lets it
// through and, for a line reaching past the box, where it meets the box
// (the walk's transform is the identity).
static void takeLeaf(TraceWalk *w, const BBox &box, const DesignElement *e, const BBox *leafBox, bool unbounded,
                     int *bezierNumber)
{
    bool beyond = leafBox->xmin < box.xmin || leafBox->ymin < box.ymin || leafBox->xmax > box.xmax ||
                  leafBox->ymax > box.ymax;
    if (e->kind == ELEM_LINE && beyond && !unbounded && !geomSegMeetsBox(&e->line.seg, &box))
        return;
    cacheTake(w, elemCopy(e), bezierNumber);
}

static void gatherLeaf(TraceWalk *w, bool designFlag, const BBox &box, const DesignElement *e, const BBox *leafBox,
                       bool unbounded, int *bezierNumber)
{
    if (e != nullptr && filterTestElement(designFlag, &w->filter, e))
        takeLeaf(w, box, e, leafBox, unbounded, bezierNumber);
}

// What a box query with the rectangle over the walk's plain tree hands
// out, taken from the tree's leaf index in the same order: the leaves the
// query examines.
static void gatherIndexed(TraceWalk *w, const ElemRect *r, int *bezierNumber)
{
    BBox box = gatherRegion(r);
    bool designFlag = scopeDesign(&w->scope) != nullptr;
    for (const LayerNode *leaf : w->candidates->leavesMeeting(box))
        gatherLeaf(w, designFlag, box, leaf->element, &leaf->box, leaf->unbounded != 0, bezierNumber);
}

// The same from the listed elements, in list order, as the query over the
// tree of their copies hands them out (its root is no layer, so that the
// filter tests them without a design).
static void gatherListed(TraceWalk *w, const ElemRect *r, int *bezierNumber)
{
    BBox box = gatherRegion(r);
    w->listed->meeting(box, &w->meeting);
    // The listed elements stay as they are while the walk runs, and the
    // windows of successive gathers overlap: each is tested once a walk.
    if (w->listedPasses.empty())
        w->listedPasses.assign(w->listed->elements().size(), kFilterUntested);
    for (int i : w->meeting) {
        const DesignElement *e = w->listed->element(i);
        uint8_t &passes = w->listedPasses[static_cast<size_t>(i)];
        if (passes == kFilterUntested)
            passes = filterTestElement(false, &w->filter, e) ? 1 : 0;
        if (passes == 1)
            takeLeaf(w, box, e, &w->listed->box(i), false, bezierNumber);
    }
}

static void traceGather(TraceWalk *w, const DesignElement *piece, float margin)
{
    DesignElement *region = nullptr;
    if (probeIsGuide(piece)) {
        freeCache(w);
        geomBBoxEmpty(&w->gatherBox);
        region = elemCopy(piece);
    } else {
        BBox box;
        elemBBox(piece, &box);
        geomBBoxGrow(&box, margin, &w->gatherBox);
        if (w->cache != nullptr && w->window.xmin < GEOM_BBOX_EMPTY_TEST &&
            boxInside(&w->gatherBox, &w->window))
            return;
        freeCache(w);
        geomBBoxGrow(&w->gatherBox, kCacheMargin, &w->window);
        elemNew(&region, ELEM_RECT);
        region->rect.centre.x = 0.5f * (w->window.xmin + w->window.xmax);
        region->rect.centre.y = 0.5f * (w->window.ymin + w->window.ymax);
        region->rect.dir.x = 1.0f;
        region->rect.dir.y = 0.0f;
        region->rect.width = w->window.xmax - w->window.xmin;
        region->rect.height = w->window.ymax - w->window.ymin;
    }
    int bezierNumber = 0;
    if (w->listed != nullptr) {
        // Listed lines and Beziers leave no guide in the cache, so that a
        // listed walk never walks along one (nor gathers along it).
        if (region->kind == ELEM_RECT)
            gatherListed(w, &region->rect, &bezierNumber);
        elemFree(&region);
        return;
    }
    if (w->candidates != nullptr && region->kind == ELEM_RECT) {
        gatherIndexed(w, &region->rect, &bezierNumber);
        elemFree(&region);
        return;
    }
    ElementQuery *q = nullptr;
    queryOpen(&w->scope, region, kTol, &w->filter, 1, xformIdentity(), true, &q);
    DesignElement *e = nullptr;
    while ((q = queryNext(&q, &e)) != nullptr) {
        if (e != nullptr)
            cacheTake(w, e, &bezierNumber);
    }
    elemFree(&region);
}

// ---- Hits ------------------------------------------------------------------------------

static void releaseHits(TraceWalk *w)
{
    while (w->hits != nullptr) {
        TraceHit *h = w->hits;
        w->hits = h->next;
        poolGive(&s_hitPool, h);
    }
}

static TraceHit *newHit(void)
{
    return poolTakeOf<TraceHit>(&s_hitPool);
}

// Cell size (mm) of the walked pieces' index.
static const float kWalkedCell = 8.0f;
// Chains shorter than this are gone over whole.
static const size_t kWalkedIndexMin = 48;

// Beyond this many cells a piece is kept apart and always looked at.
static const double kWalkedCellsMost = 4096;
// Cell numbers are clamped here; a coordinate this far out meets no cell
// piece anyway, and the clamp keeps the conversion defined.
static const double kWalkedCellLimit = 1e12;

static long walkedCellOf(float v)
{
    double c = std::floor(static_cast<double>(v) / kWalkedCell);
    if (!(c > -kWalkedCellLimit))
        return static_cast<long>(-kWalkedCellLimit);
    return static_cast<long>(std::fmin(c, kWalkedCellLimit));
}

// Files the pieces walked since the last call by the cells their boxes
// (grown by the on-piece tolerance) meet.
static void indexWalked(TraceWalk *w)
{
    for (; w->walkedIndexed < w->walked.size(); w->walkedIndexed++) {
        const DesignElement *e = w->walked[w->walkedIndexed];
        if (e->kind != ELEM_LINE)
            continue;
        BBox b;
        probeSearchBox(&e->line.seg, &b);
        float grow = 2.0f * kTol;
        long x0 = walkedCellOf(b.xmin - grow), x1 = walkedCellOf(b.xmax + grow);
        long y0 = walkedCellOf(b.ymin - grow), y1 = walkedCellOf(b.ymax + grow);
        bool finite =
            std::isfinite(b.xmin) && std::isfinite(b.xmax) && std::isfinite(b.ymin) && std::isfinite(b.ymax);
        if (!finite ||
            (static_cast<double>(x1) - x0 + 1) * (static_cast<double>(y1) - y0 + 1) > kWalkedCellsMost) {
            w->walkedWide.push_back(static_cast<int>(w->walkedIndexed));
            continue;
        }
        for (long cx = x0; cx <= x1; cx++)
            for (long cy = y0; cy <= y1; cy++)
                w->walkedCells[cellKey(cx, cy)].push_back(static_cast<int>(w->walkedIndexed));
    }
}

// p lies on the detour's own starting piece, from before its start up to
// the near distance beyond the detour start. Both points go onto the one
// piece, so its start angle is taken once, and the detour start only when p
// is on the piece at all.
static bool onDetourPiece(const TraceWalk *w, const Point2 *p)
{
    const Segment *seg = &w->detourPiece->line.seg;
    float startAngle = geomArcStartAngle(seg);
    Point2 foot;
    float along, offset, startAlong, startOffset;
    geomProjectFrom(p, seg, startAngle, &foot, &along, &offset);
    if (!(std::fabs(offset) < kTol && along >= -kTol))
        return false;
    geomProjectFrom(&w->detourPoint, seg, startAngle, &foot, &startAlong, &startOffset);
    return along <= startAlong + w->near;
}

// A walked line/arc on which a detour-circle crossing lies: the detour's own
// starting piece up to the near distance beyond the detour start, or any
// piece walked before it. A long chain is looked up by cells rather than
// gone over from its start at every crossing of every detour circle.
static bool onWalkedChain(TraceWalk *w, const Point2 *p)
{
    if (!s_indexed || w->walked.size() < kWalkedIndexMin) {
        for (DesignElement *e = w->chain; e != nullptr; e = e->next) {
            if (e == w->detourPiece)
                return onDetourPiece(w, p);
            if (e->kind == ELEM_LINE && pointOnSeg(p, &e->line.seg))
                return true;
        }
        return false;
    }
    indexWalked(w);
    int limit =
        w->detourPiece != nullptr && w->detourSeq >= 0 ? w->detourSeq : static_cast<int>(w->walked.size());
    auto cell = w->walkedCells.find(cellKey(walkedCellOf(p->x), walkedCellOf(p->y)));
    if (cell != w->walkedCells.end())
        for (int i : cell->second)
            if (i < limit && pointOnSeg(p, &w->walked[static_cast<size_t>(i)]->line.seg))
                return true;
    for (int i : w->walkedWide)
        if (i < limit && pointOnSeg(p, &w->walked[static_cast<size_t>(i)]->line.seg))
            return true;
    if (w->detourPiece == nullptr || w->detourSeq < 0)
        return false;
    return onDetourPiece(w, p);
}

static void traceRecordHit(TraceWalk *w, const DesignElement *piece, const Segment *pieceSegment,
                           bool pieceFull, const DesignElement *crossed, const Segment *crossedSeg,
                           const Crossing *x)
{
    float c = x->alongA;
    if (c <= kTol) {
        if (!pieceFull)
            return;
        c += pieceSegment->length;
        if (c <= kTol)
            return;
    }
    bool push = false;
    if (c < w->nearest) {
        bool handled = false;
        if (probeIsDetour(piece)) {
            float dx = x->pB.x - pieceSegment->centre.x, dy = x->pB.y - pieceSegment->centre.y;
            if (std::sqrt(dx * dx + dy * dy) < pieceSegment->radius - kTol) {
                push = true;
                handled = true;
            } else if (crossed->kind == ELEM_LINE && onWalkedChain(w, &x->pB)) {
                handled = true;
                float further = c + pieceSegment->length;
                if (further < w->nearest) {
                    releaseHits(w);
                    w->nearest = further;
                    w->crossPoint = x->pA;
                    push = true;
                }
            }
        } else if (w->mode == 3 && x->alongB >= crossedSeg->length - kTol &&
                   pieceSegment->length > crossedSeg->length) {
            handled = true;
        }
        if (!handled) {
            if (c < w->nearest - kTol)
                releaseHits(w);
            w->nearest = c;
            w->crossPoint = x->pA;
            push = true;
        }
    } else if (c < w->nearest + kTol) {
        push = true;
    }
    if (!push)
        return;
    TraceHit *h = newHit();
    h->seg = *crossedSeg;
    h->straightGuide = isStraightGuide(crossed) ? 1 : 0;
    h->pointOnPiece = x->pA;
    h->alongPiece = x->alongA;
    h->pointOnCrossed = x->pB;
    h->alongCrossed = x->alongB;
    if (probeIsGuide(crossed)) {
        h->lineType = 1;
        h->penWeight = 2;
        h->auxType = 0;
        h->flags = 0;
    } else {
        h->lineType = crossed->lineType;
        h->penWeight = crossed->line.penWeight;
        h->auxType = crossed->line.auxType;
        h->flags = crossed->line.flags;
    }
    h->next = w->hits;
    w->hits = h;
}

// ---- Probe (probegrid) ---------------------------------------------------------------

static void recordProbed(void *walk, const DesignElement *piece, const Segment *pieceSegment, bool pieceFull,
                         const DesignElement *crossed, const Segment *crossedSeg, const Crossing *x)
{
    traceRecordHit(static_cast<TraceWalk *>(walk), piece, pieceSegment, pieceFull, crossed, crossedSeg, x);
}

static void traceProbe(TraceWalk *w, const DesignElement *piece, float tolerance)
{
    releaseHits(w);
    w->nearest = 1e11f;
    Segment a;
    probePieceSeg(piece, &a);
    bool full = segIsFullCircle(&a, w->size) || (probeIsGuide(piece) && piece->guide.type != 0);
    if (!w->probeIndex)
        w->probeIndex = probeIndexNew();
    ProbeWalk probe = {w->cache, w->cacheGeneration, w->gatherBox, w->mode, s_indexed, w->probeIndex.get(),
                       recordProbed, w};
    probeCache(&probe, piece, &a, full, tolerance);
}

// ---- Start piece ---------------------------------------------------------------------------

static DesignElement *traceStartPiece(TraceWalk *w, Point2 *start)
{
    DesignElement *probe = elemNewLine(start, start);
    float acceptance = kStartAcceptance[2];
    for (int i = 0; i < 3; i++) {
        freeCache(w);
        traceGather(w, probe, kStartMargins[i]);
        acceptance = kStartAcceptance[i];
        if (w->cache != nullptr)
            break;
    }
    elemFree(&probe);

    const DesignElement *best = nullptr;
    bool bestBackward = false;
    float bestDiff = 1e30f, bestAlong = 0.0f;
    Point2 bestFoot = *start;
    for (const DesignElement *e = w->cache; e != nullptr; e = e->next) {
        Segment seg;
        probePieceSeg(e, &seg);
        if (!(seg.radius < 0.0f) && std::fabs(geomArcOffset(start, &seg)) > acceptance)
            continue;
        Point2 foot;
        float along, offset;
        geomProject(start, &seg, &foot, &along, &offset);
        if (std::fabs(offset) > acceptance)
            continue;
        Point2 t;
        geomSegTangent(&seg, &foot, &t);
        float len, angle;
        geomPolar(t.x, t.y, &len, &angle);
        bool both = segIsFullCircle(&seg, w->size) || probeIsGuide(e);
        bool forward = both || (along > -kTol && along < seg.length - kTol);
        bool backward = w->mode != 3 && (both || (along > kTol && along < seg.length + kTol));
        for (int dir = 0; dir < 2; dir++) {
            if ((dir == 0 && !forward) || (dir == 1 && !backward))
                continue;
            float a = dir == 0 ? angle : angle + static_cast<float>(GEOM_PI);
            float diff = std::fabs(geomAngleNorm(a - w->startAngle));
            if (diff < bestDiff) {
                bestDiff = diff;
                best = e;
                bestBackward = dir == 1;
                bestAlong = along;
                bestFoot = foot;
            }
        }
    }
    if (best == nullptr)
        return nullptr;
    DesignElement *piece = elemCopy(best);
    piece->next = nullptr;
    if (isStraightGuide(piece)) {
        piece->guide.point = bestFoot;
        if (bestBackward) {
            piece->guide.vector.x = -piece->guide.vector.x;
            piece->guide.vector.y = -piece->guide.vector.y;
        }
    } else {
        bool full = false;
        if (probeIsGuide(piece)) {
            traceGuideToLine(&piece);
            full = true;
        } else {
            full = segIsFullCircle(&piece->line.seg, w->size);
        }
        float along = bestAlong;
        if (full && along < 0.0f)
            along += piece->line.seg.length;
        traceBeginAt(piece, &bestFoot, full, bestBackward, along);
    }
    *start = bestFoot;
    return piece;
}

// ---- Step ------------------------------------------------------------------------------------

struct Choice {
    const TraceHit *hit;
    bool backward;
    float value;
};

static bool insideCircle(const Point2 *p, const Segment *circle)
{
    float dx = p->x - circle->centre.x, dy = p->y - circle->centre.y;
    return std::sqrt(dx * dx + dy * dy) < circle->radius - kTol;
}

static float rankValue(const TraceWalk *w, const Point2 *in, const Point2 *cand, float kCur, float kCrossed,
                       bool backward, float t)
{
    float d = geomDot(in->x, in->y, cand->x, cand->y);
    float c = geomCross(in, cand);
    if (w->side == 0)
        c = -c;
    float v =
        backward ? tracePseudoAngle(d, c) + kCur - kCrossed : tracePseudoAngle(-d, -c) + kCur + kCrossed;
    while (v <= t)
        v += kFullTurnRank;
    while (v > t + kFullTurnRank)
        v -= kFullTurnRank;
    return v;
}

// Sorts one candidate direction into the best or the second-best class.
static void traceConsider(const TraceWalk *w, const DesignElement *piece, const Segment *pieceSegment,
                          const TraceHit *hit, bool backward, float value, Choice *best, Choice *second)
{
    bool wrongSide = false;
    if (!geomSamePoint(&hit->pointOnCrossed, &hit->pointOnPiece)) {
        Point2 foot;
        float along, offset;
        geomProject(&hit->pointOnCrossed, pieceSegment, &foot, &along, &offset);
        if (pieceSegment->radius > 0.0f && pieceSegment->sweep > 0.0f)
            offset = -offset;
        wrongSide = w->side == 0 ? offset < -kTol : offset > kTol;
    }
    (void)piece;
    if (wrongSide) {
        if (pointOnSeg(&pieceSegment->start, &hit->seg))
            return;
        if (second->hit == nullptr || value < second->value)
            *second = {hit, backward, value};
        return;
    }
    if (best->hit == nullptr || value < best->value)
        *best = {hit, backward, value};
}

static DesignElement *makeDetourCircle(TraceWalk *w, const DesignElement *piece)
{
    Segment seg;
    probePieceSeg(piece, &seg);
    Point2 lowest = {seg.start.x, seg.start.y - w->detourRadius};
    DesignElement *circle;
    elemNew(&circle, ELEM_LINE);
    Segment *c = &circle->line.seg;
    c->centre = seg.start;
    c->radius = w->detourRadius;
    c->start = lowest;
    c->end = lowest;
    c->sweep = w->side == 0 ? -6.28318531f : 6.28318531f;
    c->length = 6.28318531f * w->detourRadius;
    circle->lineType = TRACE_LT_DETOUR;
    circle->line.penWeight = 0;
    // Restart the circle where it crosses the walked chain, searched from
    // the last walked piece backwards.
    int count = 0;
    const std::vector<DesignElement *> &walked = w->walked;
    for (size_t from = walked.size(); from > 0; from--) {
        DesignElement *e = walked[from - 1];
        if (e->kind != ELEM_LINE)
            continue;
        Point2 p1, p2;
        isectSegments(&e->line.seg, c, &count, &p1, &p2);
        if (count < 1)
            continue;
        Point2 at = p1;
        if (count == 2 && isectState()->alongA2 > isectState()->alongA1)
            at = p2;
        c->start = at;
        c->end = at;
        w->detourPoint = at;
        w->detourPiece = e;
        w->detourSeq = static_cast<int>(from - 1);
        return circle;
    }
    elemFree(&circle);
    return nullptr;
}

// A piece whose end is free is walked to its end and back along itself
// (ownership passes in): the piece joins the chain, its reverse comes back.
static DesignElement *turnedBack(TraceWalk *w, DesignElement *piece)
{
    DesignElement *back = elemCopy(piece);
    back->next = nullptr;
    geomSegReverse(&back->line.seg);
    chainAppend(w, piece);
    return back;
}

// One step from the current piece (ownership passes in): the piece ends up in
// the chain (or freed) and *next receives the following piece or null.
// Returns false when the step fails.
static bool traceStep(TraceWalk *w, DesignElement *piece, DesignElement **next)
{
    *next = nullptr;
    traceGather(w, piece, probeIsDetour(piece) ? kDetourGatherFactor * w->size : w->size);
    traceProbe(w, piece, w->size);

    if (w->hits != nullptr && w->nearest < w->near && piece->kind == ELEM_LINE) {
        DesignElement *circle = makeDetourCircle(w, piece);
        if (circle != nullptr) {
            traceFinishPiece(piece, &w->crossPoint, w->nearest);
            chainAppend(w, piece);
            piece = circle;
            traceGather(w, piece, kDetourGatherFactor * w->size);
            traceProbe(w, piece, w->size);
        }
    }

    Segment cur;
    probePieceSeg(piece, &cur);
    if (w->hits == nullptr) {
        if (piece->kind == ELEM_LINE && w->mode == TRACE_MODE_TURN_BACK && !probeIsDetour(piece)) {
            *next = turnedBack(w, piece);
            return true;
        }
        if (piece->kind == ELEM_LINE) {
            elemFree(&piece);
            return false;
        }
        DesignElement *back;
        elemNew(&back, ELEM_LINE);
        elemGuideToSegment(&piece->guide, &back->line.seg);
        geomSegReverse(&back->line.seg);
        back->lineType = TRACE_LT_GUIDE_BACK;
        back->line.penWeight = 0;
        elemFree(&piece);
        *next = back;
        return true;
    }

    Point2 in;
    geomSegTangent(&cur, &w->crossPoint, &in);
    float kCur = curvatureOf(w, &cur);
    Choice best = {nullptr, false, 0.0f}, second = {nullptr, false, 0.0f};
    for (const TraceHit *h = w->hits; h != nullptr; h = h->next) {
        Point2 t;
        geomSegTangent(&h->seg, &h->pointOnCrossed, &t);
        float kCrossed = curvatureOf(w, &h->seg);
        float tol = elemAngleTolerance(&h->seg);
        bool full = segIsFullCircle(&h->seg, w->size) && !h->straightGuide;
        bool guideCircle = h->lineType == 1 && h->seg.radius > 0.0f && full;
        bool forward, backward;
        if (h->straightGuide || full || guideCircle) {
            forward = true;
            backward = h->straightGuide || w->mode != 3;
        } else {
            forward = h->alongCrossed < h->seg.length - kTol;
            backward = w->mode != 3 && h->alongCrossed > kTol;
        }
        for (int dir = 0; dir < 2; dir++) {
            if ((dir == 0 && !forward) || (dir == 1 && !backward))
                continue;
            float v = rankValue(w, &in, &t, kCur, kCrossed, dir == 1, tol);
            // Retracing the element the piece runs on is no way on: a dead
            // end stops the walk instead of doubling back along it.
            if (dir == 1 && v > tol + kFullTurnRank - kTurnBackSlack && pointOnSeg(&cur.start, &h->seg) &&
                pointOnSeg(&cur.end, &h->seg))
                continue;
            if (probeIsDetour(piece)) {
                // The far point of the candidate lies inside the circle: it
                // leads back into the junction being avoided.
                Point2 far = dir == 0 ? h->seg.end : h->seg.start;
                if (!h->straightGuide && insideCircle(&far, &cur))
                    v = kIntoJunctionRank;
            }
            traceConsider(w, piece, &cur, h, dir == 1, v, &best, &second);
        }
    }
    Choice chosen = best;
    if (best.hit == nullptr) {
        chosen = second;
    } else if (second.hit != nullptr) {
        const TraceHit *h = second.hit;
        Point2 dirv;
        float len;
        geomUnitVector(&h->pointOnPiece, &h->pointOnCrossed, &dirv, &len);
        float v = rankValue(w, &in, &dirv, kCur, 0.0f, false, elemAngleTolerance(&h->seg));
        if (v < best.value - kRankSlack)
            chosen = second;
    }

    float b = chosen.hit != nullptr ? chosen.value : 1e11f;
    bool isLine = piece->kind == ELEM_LINE;
    bool take;
    if (isLine)
        take = b <= kStraightOnRank - 2.0f * std::fabs(kCur) - kRankSlack ||
               w->nearest >= cur.length - kTol || b < kStraightOnRank + 2.0f * kCur;
    else
        take = b <= kStraightOnRank + kCur;
    if (chosen.hit == nullptr)
        take = false;

    if (!take) {
        if (chosen.hit == nullptr && isLine && w->nearest >= cur.length - kTol) {
            // Nothing leaves the end of the piece: the walk ends here.
            traceFinishPiece(piece, &w->crossPoint, w->nearest);
            if (w->mode == TRACE_MODE_TURN_BACK && !probeIsDetour(piece)) {
                *next = turnedBack(w, piece);
                return true;
            }
            chainAppend(w, piece);
            return true;
        }
        if (isLine) {
            DesignElement *rest = elemCopy(piece);
            rest->next = nullptr;
            traceBeginAt(rest, &w->crossPoint, false, false, w->nearest);
            traceFinishPiece(piece, &w->crossPoint, w->nearest);
            chainAppend(w, piece);
            *next = rest;
        } else {
            DesignElement *line = guidePieceToLine(piece, &w->crossPoint);
            DesignElement *rest = elemCopy(piece);
            rest->next = nullptr;
            rest->guide.point = w->crossPoint;
            elemFree(&piece);
            chainAppend(w, line);
            *next = rest;
        }
        return true;
    }

    const TraceHit *h = chosen.hit;
    int16_t curLineType = piece->lineType;
    int16_t curPen = probeIsGuide(piece) ? 2 : piece->line.penWeight;
    uint8_t curAux = probeIsGuide(piece) ? 0 : piece->line.auxType;
    if (isLine) {
        traceFinishPiece(piece, &w->crossPoint, w->nearest);
        chainAppend(w, piece);
    } else {
        chainAppend(w, guidePieceToLine(piece, &w->crossPoint));
        elemFree(&piece);
    }
    Point2 begin = w->crossPoint;
    if (!geomSamePoint(&h->pointOnCrossed, &w->crossPoint)) {
        // traceBridge: the gap is crossed by a marked straight piece.
        DesignElement *bridge = elemNewLine(&w->crossPoint, &h->pointOnCrossed);
        bridge->lineType = TRACE_LT_BRIDGE;
        bridge->line.penWeight = curPen;
        bridge->line.auxType = curAux;
        chainAppend(w, bridge);
        begin = h->pointOnCrossed;
    }
    (void)curLineType;
    DesignElement *n;
    if (h->straightGuide) {
        elemNew(&n, ELEM_GUIDE);
        n->guide.type = 0;
        n->guide.point = begin;
        Point2 t;
        geomSegTangent(&h->seg, &begin, &t);
        n->guide.vector = chosen.backward ? Point2{-t.x, -t.y} : t;
        n->lineType = 1;
    } else {
        elemNew(&n, ELEM_LINE);
        n->line.seg = h->seg;
        n->lineType = h->lineType;
        n->line.penWeight = h->penWeight;
        n->line.auxType = static_cast<uint8_t>(h->auxType);
        n->line.flags = 0;
        bool full = segIsFullCircle(&h->seg, w->size);
        traceBeginAt(n, &begin, full, chosen.backward, h->alongCrossed);
    }
    *next = n;
    return true;
}

// ---- Walk --------------------------------------------------------------------------------

static bool samePiece(const Segment *a, const Segment *b)
{
    if (!geomSamePoint(&a->start, &b->start) || !geomSamePoint(&a->end, &b->end))
        return false;
    if (std::fabs(a->radius - b->radius) > kTol)
        return false;
    return a->radius < 0.0f || std::fabs(a->sweep - b->sweep) <= 0.00001f;
}

// The piece repeats an earlier walked piece (same ends, radius and sweep).
// A start within the tolerance of this one lies in the cells that the
// tolerance round it reaches (a little wider, for the rounding): the cells
// being twice the tolerance wide, two a side rather than the whole ring
// round its own cell.
static bool repeatsEarlier(const TraceWalk *w, const DesignElement *last)
{
    const Point2 &p = last->line.seg.start;
    const double reach = 1.01 * kTol;
    long cx, cy;
    cellOf(&p, &cx, &cy);
    // Kept within the ring round the start's own cell and holding that cell,
    // which coordinates too large for cells (all in cell 0) would upset.
    auto from = [](long own, double v) {
        return std::min(own, std::max(own - 1, static_cast<long>(pointCellOf(v, 0.01))));
    };
    auto to = [](long own, double v) {
        return std::max(own, std::min(own + 1, static_cast<long>(pointCellOf(v, 0.01))));
    };
    const long x0 = from(cx, p.x - reach), x1 = to(cx, p.x + reach);
    const long y0 = from(cy, p.y - reach), y1 = to(cy, p.y + reach);
    auto repeats = [last](const DesignElement *e) { return e != last && samePiece(&e->line.seg, &last->line.seg); };
    for (long x = x0; x <= x1; x++)
        for (long y = y0; y <= y1; y++)
            if (w->byStart.any(cellKey(x, y), repeats))
                return true;
    return false;
}

static void straightPiece(DesignElement *marked, const DesignElement *a, const DesignElement *n)
{
    Point2 from, to;
    elemEnd(a, &from);
    elemStart(n, &to);
    marked->line.seg.radius = -1.0f;
    marked->line.seg.start = from;
    marked->line.seg.end = to;
    marked->line.seg.length = geomDistance(from.x, from.y, to.x, to.y);
    marked->line.seg.sweep = 0.0f;
}

// The crossings of two walked pieces, read out of the shared intersection
// state (nothing else may run in between).
struct PieceCrossings {
    int status;
    Point2 at[2];
    float alongA[2];
    float alongN[2];
};

static void crossPieces(const DesignElement *a, const DesignElement *n, PieceCrossings *x)
{
    IsectState *st = isectState();
    st->a = a->line.seg;
    st->b = n->line.seg;
    st->aUnbounded = 0;
    st->bUnbounded = 0;
    st->tolerance = kTol;
    isectCompute();
    x->status = st->status;
    x->at[0] = st->p1A;
    x->at[1] = st->p2A;
    x->alongA[0] = st->alongA1;
    x->alongA[1] = st->alongA2;
    x->alongN[0] = st->alongB1;
    x->alongN[1] = st->alongB2;
}

// a runs back along n: both its ends lie within j of n and it heads the
// other way.
static bool runsBackAlong(const DesignElement *a, const DesignElement *n, float j)
{
    const Segment *sa = &a->line.seg, *sn = &n->line.seg;
    const Point2 *ends[2] = {&sa->start, &sa->end};
    for (const Point2 *p : ends) {
        Point2 foot;
        float along, offset;
        geomProject(p, sn, &foot, &along, &offset);
        if (std::fabs(offset) > j || along < -j || along > sn->length + j)
            return false;
    }
    Point2 ta, tn, foot;
    float along, offset;
    geomSegTangent(sa, &sa->start, &ta);
    geomProject(&sa->start, sn, &foot, &along, &offset);
    geomSegTangent(sn, &foot, &tn);
    return geomDot(ta.x, ta.y, tn.x, tn.y) < 0.0f;
}

static void unlinkFree(DesignElement *after)
{
    DesignElement *drop = after->next;
    after->next = drop->next;
    drop->next = nullptr;
    elemFree(&drop);
}

// Replaces the marker pieces by real geometry. For every marked piece m
// between a walked piece a and the piece n after it: the two meet at their
// crossing; or a piece entered through a bridge the wrong way round is turned
// to meet n; or a spur (a running back along n) is folded away; otherwise a
// straight piece joins them.
static void cleanChain(TraceWalk *w)
{
    DesignElement *pre = nullptr;  // the piece before a
    DesignElement *a = nullptr;
    for (DesignElement *m = w->chain; m != nullptr;) {
        if (!isMarked(m) || a == nullptr || m->next == nullptr) {
            pre = a;
            a = m;
            m = m->next;
            continue;
        }
        while (m->next != nullptr && isMarked(m->next))
            unlinkFree(m);
        DesignElement *n = m->next;
        if (n == nullptr) {
            pre = a;
            a = m;
            m = nullptr;
            continue;
        }
        PieceCrossings x;
        crossPieces(a, n, &x);
        float j = kMeetFactor * w->size + kTol;
        float la = a->line.seg.length;
        int met = -1;
        for (int i = 0; i < x.status && i < 2 && met < 0; i++)
            if (x.alongA[i] >= la - j && x.alongA[i] <= la + w->size && x.alongN[i] >= -w->size &&
                x.alongN[i] <= j)
                met = i;
        if (met >= 0) {
            geomSegMoveEnd(1, &x.at[met], &a->line.seg);
            geomSegMoveEnd(0, &x.at[met], &n->line.seg);
            unlinkFree(a);
            m = n;
            continue;
        }
        // The bridge before a led onto a the wrong way: a and n cross near
        // both their starts. a is walked the other way, the bridge reaching
        // its new start.
        int turned = -1;
        if (pre != nullptr && pre->lineType == TRACE_LT_BRIDGE)
            for (int i = 0; i < x.status && i < 2 && turned < 0; i++)
                if (x.alongA[i] < kTol && x.alongA[i] > -w->size && x.alongN[i] < kTol &&
                    x.alongN[i] > -w->size)
                    turned = i;
        if (turned >= 0) {
            geomSegReverse(&a->line.seg);
            geomSegMoveEnd(1, &a->line.seg.start, &pre->line.seg);
            geomSegMoveEnd(1, &x.at[turned], &a->line.seg);
            geomSegMoveEnd(0, &x.at[turned], &n->line.seg);
            unlinkFree(a);
            m = n;
            continue;
        }
        if (x.status <= 0 && runsBackAlong(a, n, j)) {
            // A spur walked out and back: a takes n's way on from a's start.
            geomSegMoveEnd(0, &a->line.seg.start, &n->line.seg);
            a->line.seg = n->line.seg;
            unlinkFree(a);  // the marked piece
            unlinkFree(a);  // n
            m = a->next;
            continue;
        }
        if (n->next != nullptr && isMarked(n->next)) {
            Point2 aEnd = a->line.seg.end;
            const Segment *sn = &n->line.seg;
            if (geomDistance(aEnd.x, aEnd.y, sn->end.x, sn->end.y) <
                geomDistance(aEnd.x, aEnd.y, sn->start.x, sn->start.y))
                geomSegReverse(&n->line.seg);
        }
        straightPiece(m, a, n);
        pre = a;
        a = m;
        m = n;
    }
    // A short last piece that does not follow on is a leftover of a gap; a
    // marker left last (a detour circle an open walk failed on) has nothing
    // after it to be joined to and, not following on, would leave the chain
    // with a jump back to where the circle crossed the walk.
    DesignElement *last = chainLast(w);
    if (last != nullptr && last != w->chain) {
        DesignElement *before = w->chain;
        while (before->next != last)
            before = before->next;
        Point2 end, start;
        elemEnd(before, &end);
        elemStart(last, &start);
        if (!geomSamePoint(&end, &start) && (last->line.seg.length <= w->size + kTol || isMarked(last)))
            elemFreeLast(&w->chain);
    }
    DesignElement *prev = nullptr;
    for (DesignElement *e = w->chain; e != nullptr; e = e->next) {
        if (isMarked(e)) {
            if (prev != nullptr) {
                e->lineType = prev->lineType;
                e->line.penWeight = prev->line.penWeight;
                e->line.auxType = prev->line.auxType;
            } else {
                e->lineType = 1;
            }
        }
        prev = e;
    }
    elemDropShorter(&w->chain, nullptr, kTol);
}

// The walk of traceContour on a cleared context; the failure reason is left
// in w->failure.
static DesignElement *walkContour(TraceWalk *w, const LayerScope *scope, const QueryFilter *filter,
                                  Point2 *start, float startAngle, Point2 *startOut, int side, int mode,
                                  float size)
{
    w->failure = TRACE_FAIL_NONE;
    if (start == nullptr) {
        w->failure = TRACE_FAIL_NO_START;
        return nullptr;
    }
    s_lastSide = side;
    const int stepCap = s_stepCap;
    scopeCopy(scope, &w->scope);
    if (filter != nullptr)
        w->filter = *filter;
    else
        filterInit(&w->filter);
    w->cache = nullptr;
    geomBBoxEmpty(&w->window);
    w->cacheGeneration++;
    chainReset(w);
    w->mode = mode;
    w->side = side;
    w->startAngle = geomAngleNorm(startAngle);
    w->size = size;
    w->near = static_cast<float>(kDetourNearFactor * static_cast<double>(size));
    w->detourRadius = static_cast<float>(kDetourRadiusFactor * static_cast<double>(size));
    w->detourPiece = nullptr;
    w->hits = nullptr;

    Point2 startPoint = *start;
    DesignElement *current = traceStartPiece(w, &startPoint);
    if (current == nullptr) {
        freeCache(w);
        w->failure = TRACE_FAIL_NO_START;
        return nullptr;
    }
    *start = startPoint;
    if (startOut != nullptr)
        *startOut = startPoint;

    bool failed = false;
    bool closed = false;
    int steps = 0;
    int detourRun = 0;  // detour circles in a row at the chain's end
    while (current != nullptr) {
        if (++steps > stepCap) {
            elemFree(&current);
            failed = true;
            w->failure = TRACE_FAIL_STEP_CAP;
            break;
        }
        DesignElement *next = nullptr;
        DesignElement *before = w->chainTail;
        bool ok = traceStep(w, current, &next);
        current = nullptr;
        if (!ok) {
            failed = true;
            w->failure = TRACE_FAIL_DEAD_END;
        }
        // A step may append its finished piece and a bridge after it: the
        // closing and repetition tests look at each of them.
        DesignElement *fresh = before != nullptr ? before->next : w->chain;
        for (DesignElement *piece = fresh; !failed && piece != nullptr; piece = piece->next) {
            Segment *seg = &piece->line.seg;
            Point2 foot;
            float along, offset;
            geomProject(&startPoint, seg, &foot, &along, &offset);
            bool full = segIsFullCircle(seg, w->size);
            if (!probeIsDetour(piece) && std::fabs(offset) < kTol && (along > kTol || full) &&
                along < seg->length + kTol) {
                if (!geomSamePoint(&seg->end, &startPoint))
                    geomSegMoveEnd(1, &startPoint, seg);
                else
                    seg->end = startPoint;
                elemFreeList(&piece->next);
                w->chainTail = piece;
                closed = true;
                break;
            }
            if (detourRun >= TRACE_DETOUR_RUN_LIMIT) {
                failed = true;
                w->failure = TRACE_FAIL_DETOURS;
            } else if (piece->lineType != TRACE_LT_BRIDGE && repeatsEarlier(w, piece)) {
                failed = true;
                w->failure = TRACE_FAIL_REPEAT;
            }
            detourRun = probeIsDetour(piece) ? detourRun + 1 : 0;
            chainIndex(w, piece);
            if (failed) {
                // The chain so far ends at the failing piece: a detour
                // circle the same step began after it would stay behind
                // in an open walk's result as a stray loop.
                elemFreeList(&piece->next);
                w->chainTail = piece;
            }
        }
        if (closed) {
            elemFree(&next);
            break;
        }
        if (failed) {
            elemFree(&next);
            break;
        }
        current = next;
    }
    releaseHits(w);
    freeCache(w);
    (void)closed;
    if (failed && mode != 3) {
        elemFreeList(&w->chain);
        return nullptr;
    }
    if ((mode == 0 || mode == TRACE_MODE_TURN_BACK) && !closed) {
        w->failure = TRACE_FAIL_DEAD_END;
        elemFreeList(&w->chain);
        return nullptr;
    }
    cleanChain(w);
    DesignElement *result = w->chain;
    chainReset(w);
    return result;
}

DesignElement *traceContour(LayerScope scope, const QueryFilter *filter, Point2 *start, float startAngle,
                            Point2 *startOut, int side, int mode, float size)
{
    return traceContourIndexed(nullptr, scope, filter, start, startAngle, startOut, side, mode, size);
}

DesignElement *traceContourIndexed(const TreeLeafIndex *candidates, LayerScope scope, const QueryFilter *filter,
                                   Point2 *start, float startAngle, Point2 *startOut, int side, int mode,
                                   float size)
{
    TraceWalk walk{};
    if (candidates != nullptr && candidates->usable() && candidates->plain() && candidates->root() == scope.node &&
        !scope.xformFlag && scope.pathCount == 0)
        walk.candidates = candidates;
    DesignElement *result = walkContour(&walk, &scope, filter, start, startAngle, startOut, side, mode, size);
    s_failure = walk.failure;
    return result;
}

DesignElement *traceContourListed(const ListLeafIndex *elements, const QueryFilter *filter, Point2 *start,
                                  float startAngle, Point2 *startOut, int side, int mode, float size)
{
    TraceWalk walk{};
    walk.listed = elements;
    // The tree's root is no layer: the filter tests the elements without a
    // design, as the query over the tree would.
    LayerScope scope;
    scopeInit(nullptr, nullptr, &scope);
    DesignElement *result = walkContour(&walk, &scope, filter, start, startAngle, startOut, side, mode, size);
    s_failure = walk.failure;
    return result;
}
