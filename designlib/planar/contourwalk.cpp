// Contour walk. A step probes the current piece against copies of the
// elements near it (the neighbour cache), keeps the nearest crossings ahead
// (TraceHit records), ranks the directions leaving there by how sharply they
// turn to the walk's side, and either turns, bridges a small gap, goes
// straight on or circles round a crowded junction (a detour circle). The walk
// ends when a piece passes the start point again; a clean-up then replaces
// the marker pieces (bridges, detours, reversed guides) by real geometry.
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
#include "designlib/core/isect.h"
#include "designlib/doc/query.h"
#include "designlib/core/region.h"
#include "designlib/core/xform.h"

// ---- Walk state ----------------------------------------------------------------------

// The neighbour cache in the order of how far along one direction each
// element's box begins, with a range-maximum over where the boxes end: a
// straight piece heading that way reaches its cached elements nearest first
// and stops at the first one beyond its nearest crossing.
struct ProbeOrder {
    unsigned generation;  // of the cache it sorts; 0 when unused
    unsigned lastUse;
    Point2 dir;
    std::vector<int> item;     // cache positions, by low
    std::vector<float> low;    // where each box begins along dir, ascending
    std::vector<float> high;   // and where it ends
    std::vector<float> reach;  // range maxima of high (a heap over the positions)
    size_t leaves;
};

struct ProbedElement;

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

// The grid cells a box covers, columns c0 to c1 and rows r0 to r1.
struct CellSpan {
    int c0, r0, c1, r1;
};

// Boxes of the cached elements, in cache order, a grid of cells over them,
// and a few sorted orders (a walk keeps coming back to the same few
// directions).
struct ProbeIndex {
    unsigned generation;  // of the cache the boxes belong to; 0 before any
    std::vector<const DesignElement *> item;
    std::vector<BBox> box;
    std::vector<uint8_t> open;  // guides: no box
    std::vector<int> openItems;
    float extent;  // largest coordinate magnitude of the boxes
    BBox bounds;   // of all the boxes
    int columns, rows;
    float cellWidth, cellHeight;
    std::vector<int> cellStart;  // per cell (one more at the end): where its entries begin
    std::vector<int> cellItem;   // cache positions whose boxes meet each cell, cell by cell
    std::vector<unsigned> seen;  // per cache position: the last gathering that took it
    unsigned gathering;
    unsigned uses;
    ProbeOrder orders[4];
    // What the probes work in, kept from one probe to the next.
    std::vector<int> found;
    std::vector<CellSpan> spans;
    std::vector<size_t> behind;
    std::vector<ProbedElement> probed;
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
    ProbeIndex probeIndex;     // its boxes and sorted orders, built when a probe asks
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

// A segment's box for the probe indexes: an arc counts as its whole circle,
// never smaller than the arc's own box.
static void segmentSearchBox(const Segment *seg, BBox *b)
{
    if (seg->radius > 0.0f) {
        b->xmin = seg->centre.x - seg->radius;
        b->xmax = seg->centre.x + seg->radius;
        b->ymin = seg->centre.y - seg->radius;
        b->ymax = seg->centre.y + seg->radius;
    } else {
        geomBBoxOfPoints(&seg->start, &seg->end, b);
    }
}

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

static bool isGuide(const DesignElement *e)
{
    return e->kind == ELEM_GUIDE;
}

static bool isStraightGuide(const DesignElement *e)
{
    return e->kind == ELEM_GUIDE && e->guide.type == 0;
}

// The Segment a piece or cached element is walked and intersected as.
static void pieceSeg(const DesignElement *e, Segment *seg)
{
    if (isGuide(e))
        elemGuideToSegment(&e->guide, seg);
    else
        *seg = e->line.seg;
}

static bool isDetour(const DesignElement *e)
{
    return e->kind == ELEM_LINE && e->lineType == TRACE_LT_DETOUR;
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
    if (isGuide(piece)) {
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

struct Crossing {
    Point2 pA;
    float alongA;
    Point2 pB;
    float alongB;
};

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
        segmentSearchBox(&e->line.seg, &b);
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

// A walked line/arc on which a detour-circle crossing lies: the detour's own
// starting piece up to the near distance beyond the detour start, or any
// piece walked before it. A long chain is looked up by cells rather than
// gone over from its start at every crossing of every detour circle.
static bool onWalkedChain(TraceWalk *w, const Point2 *p)
{
    if (!s_indexed || w->walked.size() < kWalkedIndexMin) {
        for (DesignElement *e = w->chain; e != nullptr; e = e->next) {
            if (e == w->detourPiece) {
                Point2 foot;
                float along, offset, startAlong, startOffset;
                geomProject(p, &e->line.seg, &foot, &along, &offset);
                geomProject(&w->detourPoint, &e->line.seg, &foot, &startAlong, &startOffset);
                return std::fabs(offset) < kTol && along >= -kTol && along <= startAlong + w->near;
            }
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
    const DesignElement *e = w->detourPiece;
    Point2 foot;
    float along, offset, startAlong, startOffset;
    geomProject(p, &e->line.seg, &foot, &along, &offset);
    geomProject(&w->detourPoint, &e->line.seg, &foot, &startAlong, &startOffset);
    return std::fabs(offset) < kTol && along >= -kTol && along <= startAlong + w->near;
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
        if (isDetour(piece)) {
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
    if (isGuide(crossed)) {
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

// ---- Probe -------------------------------------------------------------------------------

static void sineOfCrossing(const Segment *a, const Point2 *pa, const Segment *b, const Point2 *pb, float *s)
{
    Point2 ta, tb;
    geomSegTangent(a, pa, &ta);
    geomSegTangent(b, pb, &tb);
    *s = std::fabs(geomCross(&ta, &tb));
}

// An end of one bounded Segment lying within tolerance of the other (and, on
// a bounded other, no further than tolerance beyond its ends).
// Inlined, as the compiler would not: four calls for every pair a probe
// examines, most of which return at the first test.
static inline __attribute__((always_inline)) void touchPoint(const Point2 *end, const Segment *other,
                                                             bool otherBounded, float tolerance, bool endIsOnA,
                                                             float endAlong, Crossing *out, int *count,
                                                             int capacity)
{
    Point2 foot;
    float along, offset;
    geomProject(end, other, &foot, &along, &offset);
    if (std::fabs(offset) > tolerance)
        return;
    if (otherBounded && (along < -tolerance || along > other->length + tolerance))
        return;
    if (*count >= capacity)
        return;
    Crossing *x = &out[(*count)++];
    if (endIsOnA) {
        x->pA = *end;
        x->alongA = endAlong;
        x->pB = foot;
        x->alongB = along;
    } else {
        x->pA = foot;
        x->alongA = along;
        x->pB = *end;
        x->alongB = endAlong;
    }
}

static void takeIsect(Crossing *xs, int *count)
{
    IsectState *st = isectState();
    if (st->status >= 1) {
        xs[*count] = {st->p1A, st->alongA1, st->p1B, st->alongB1};
        (*count)++;
    }
    if (st->status == 2) {
        xs[*count] = {st->p2A, st->alongA2, st->p2B, st->alongB2};
        (*count)++;
    }
}

static void runOpen(const Segment *a, bool aUnbounded, const Segment *b, bool bUnbounded)
{
    // Nothing may run another intersection between filling the shared state
    // and reading its crossings (takeIsect right after).
    IsectState *st = isectState();
    st->a = *a;
    st->b = *b;
    st->aUnbounded = aUnbounded ? 1 : 0;
    st->bUnbounded = bUnbounded ? 1 : 0;
    st->tolerance = kTol;
    isectComputeOpen();
}

// ---- Far pairs -------------------------------------------------------------------------
// A detour circle is probed against every cached element near its box, most
// of which pass well inside or well outside it (the neighbouring teeth of a
// serrated edge), and each costs an intersection whose projections onto the
// circle take arc tangents before it is found out of bounds. The probe of a
// detour circle records only the points the intersection finds within its
// tolerance of both the circle and the element (it takes no end touches),
// so an element that stays further than a margin from the circle, far above
// the tolerance and the float noise, records nothing and is left out first.

// The margin (mm), with a part of the coordinates' size.
static const double kFarMargin = 0.05;
static const double kFarMarginPerSize = 0.0001;

// Whether the detour circle a can record nothing with the straight element
// b: b's stored length is its ends' distance (the intersection bounds it by
// the stored one) and b stays inside the circle or outside it by the margin.
static bool detourMissesElement(const Segment *a, const Segment *b)
{
    if (!(b->radius < 0.0f) || !(b->length >= kTol))
        return false;
    double sx = b->start.x, sy = b->start.y;
    double ex = static_cast<double>(b->end.x) - sx, ey = static_cast<double>(b->end.y) - sy;
    double lengthSquared = ex * ex + ey * ey, stored = b->length;
    if (!(std::fabs(lengthSquared - stored * stored) <= 0.0002 * stored * stored))
        return false;
    double cx = static_cast<double>(a->centre.x) - sx, cy = static_cast<double>(a->centre.y) - sy;
    double r = a->radius;
    double margin = kFarMargin + kFarMarginPerSize * (std::fabs(sx) + std::fabs(sy) + r);
    // Squared distances from the centre to b's ends and to b's nearest point.
    double toStart = cx * cx + cy * cy;
    double fx = cx - ex, fy = cy - ey;
    double toEnd = fx * fx + fy * fy;
    double t = (cx * ex + cy * ey) / lengthSquared;
    double nearest;
    if (t <= 0.0) {
        nearest = toStart;
    } else if (t >= 1.0) {
        nearest = toEnd;
    } else {
        double px = cx - t * ex, py = cy - t * ey;
        nearest = px * px + py * py;
    }
    double outside = r + margin, inside = r - margin;
    double farthest = toStart > toEnd ? toStart : toEnd;
    return nearest > outside * outside || (inside > 0.0 && farthest < inside * inside);
}

// The crossings of the piece (Segment a) with one cached element (its
// Segment in *bOut), as traceRecordHit takes them; touches nothing of the
// walk but the shared intersection state.
static int probeCrossings(const TraceWalk *w, const DesignElement *piece, const Segment *a,
                          const DesignElement *cached, float tolerance, Segment *bOut, Crossing *xs)
{
    Segment &b = *bOut;
    pieceSeg(cached, &b);
    bool aGuide = isGuide(piece), bGuide = isGuide(cached);
    // The full probe (traceSetIndexed(false)) keeps every pair, for the
    // tests that compare the two.
    if (s_indexed && !bGuide && isDetour(piece) && detourMissesElement(a, &b))
        return 0;
    bool aBounded = !aGuide, bBounded = !bGuide;
    int count = 0;
    bool searchEnded = false;
    bool identical = false;

    bool bothStraight = a->radius < 0.0f && b.radius < 0.0f;
    if (geomSamePoint(&a->start, &b.start) && geomSamePoint(&a->end, &b.end) &&
        std::fabs(a->radius - b.radius) < kTol &&
        (a->radius < 0.0f || std::fabs(a->sweep - b.sweep) < 0.00001f)) {
        xs[count++] = {a->start, 0.0f, b.start, 0.0f};
        xs[count++] = {a->end, a->length, b.end, b.length};
        identical = true;
        searchEnded = true;
    } else if (a->length < kTol || b.length < kTol) {
        return 0;
    } else if (aGuide || bGuide) {
        runOpen(a, !aBounded, &b, !bBounded);
        takeIsect(xs, &count);
    } else {
        const Point2 *shared = nullptr;
        float alongA = 0.0f, alongB = 0.0f;
        if (geomSamePoint(&b.start, &a->end)) {
            shared = &a->end;
            alongA = a->length;
        } else if (geomSamePoint(&b.end, &a->end)) {
            shared = &a->end;
            alongA = a->length;
            alongB = b.length;
        } else if (geomSamePoint(&b.start, &a->start)) {
            shared = &a->start;
        } else if (geomSamePoint(&b.end, &a->start)) {
            shared = &a->start;
            alongB = b.length;
        }
        if (shared != nullptr) {
            Point2 foot;
            float along, offset;
            geomProject(&a->end, &b, &foot, &along, &offset);
            if (shared == &a->start && alongB == 0.0f && b.length > a->length &&
                std::fabs(b.radius - a->radius) < kTol && std::fabs(offset) < kTol && along > kTol)
                xs[count++] = {a->end, a->length, foot, along};
            else
                xs[count++] = {*shared, alongA, *shared, alongB};
            bool turnsBack = false;
            if (!bothStraight && (a->radius < 0.0f) != (b.radius < 0.0f)) {
                const Segment *arc = a->radius > 0.0f ? a : &b;
                const Segment *line = a->radius > 0.0f ? &b : a;
                if (std::fabs(arc->sweep) < 2.45f) {
                    // The line leaves the shared point away from the arc's
                    // chord side: it cannot meet the short arc again.
                    Point2 other = geomSamePoint(&arc->start, shared) ? arc->end : arc->start;
                    Point2 lineFar = geomSamePoint(&line->start, shared) ? line->end : line->start;
                    Point2 u = {lineFar.x - shared->x, lineFar.y - shared->y};
                    Point2 v = {other.x - shared->x, other.y - shared->y};
                    Point2 m = {arc->centre.x - shared->x, arc->centre.y - shared->y};
                    turnsBack = geomDot(u.x, u.y, m.x, m.y) <= 0.0f || geomCross(&u, &v) == 0.0f;
                }
            }
            // Two arcs of one circle meet only where they share an end and
            // where one runs out along the other; the near-tangent search
            // below would merge those meetings into one (the sine between
            // them is nil) and lose the piece's far end, where a walk round
            // a circle past its element's own start must find it again.
            bool sameCircle = a->radius > 0.0f && b.radius > 0.0f && std::fabs(a->radius - b.radius) < kTol &&
                              geomSamePoint(&a->centre, &b.centre);
            if (bothStraight || turnsBack || sameCircle) {
                searchEnded = true;
            } else if (geomSegNearBox(&b, false, kTol, &w->gatherBox)) {
                runOpen(a, false, &b, false);
                takeIsect(xs, &count);
            }
        } else if (geomSegNearBox(&b, false, kTol, &w->gatherBox)) {
            runOpen(a, false, &b, false);
            takeIsect(xs, &count);
        }
    }

    // Near-tangent meetings and gaps: end points lying near the other Segment.
    int allowed = bothStraight ? 1 : 2;
    bool arcInvolved = (a->radius > 0.0f || b.radius > 0.0f) && !aGuide && !bGuide;
    if (!searchEnded && (count < allowed || arcInvolved)) {
        Crossing cand[12];
        int n = 0;
        bool found = count > 0;
        for (int i = 0; i < count; i++)
            cand[n++] = xs[i];
        if (!isDetour(piece)) {
            if (aBounded) {
                touchPoint(&a->start, &b, bBounded, tolerance, true, 0.0f, cand, &n, 12);
                touchPoint(&a->end, &b, bBounded, tolerance, true, a->length, cand, &n, 12);
            }
            if (bBounded) {
                touchPoint(&b.start, a, aBounded, tolerance, false, 0.0f, cand, &n, 12);
                touchPoint(&b.end, a, aBounded, tolerance, false, b.length, cand, &n, 12);
            }
        }
        for (int i = 1; i < n; i++)
            for (int j = i; j > 0 && cand[j].alongA < cand[j - 1].alongA; j--) {
                Crossing t = cand[j];
                cand[j] = cand[j - 1];
                cand[j - 1] = t;
            }
        count = 0;
        if (n == 1) {
            xs[count++] = cand[0];
        } else if (n > 1) {
            float dx = cand[n - 1].pA.x - cand[0].pA.x, dy = cand[n - 1].pA.y - cand[0].pA.y;
            float limit = 0.000025f;
            if (found) {
                float s;
                sineOfCrossing(a, &cand[0].pA, &b, &cand[0].pB, &s);
                float q = s < 0.00001f ? 500.0f : kTol / s;
                limit = (2.0f * q) * (2.0f * q);
            }
            if (dx * dx + dy * dy < limit) {
                int best = 0;
                float bestD = 1e30f;
                for (int i = 0; i < n; i++) {
                    float ex = cand[i].pA.x - cand[i].pB.x, ey = cand[i].pA.y - cand[i].pB.y;
                    float d = ex * ex + ey * ey;
                    if (d < bestD) {
                        bestD = d;
                        best = i;
                    }
                }
                xs[count++] = cand[best];
            } else {
                xs[count++] = cand[0];
                xs[count++] = cand[n - 1];
            }
        }
    }

    if (count == 2 && std::fabs(xs[1].alongA - xs[0].alongA) < kTol) {
        bool firstOutside = xs[0].alongA < -kTol || (aBounded && xs[0].alongA > a->length + kTol) ||
                            (bBounded && (xs[0].alongB < -kTol || xs[0].alongB > b.length + kTol));
        if (firstOutside)
            xs[0] = xs[1];
        count = 1;
    }
    for (int i = 0; i < count; i++) {
        if (!identical) {
            if (aBounded)
                xs[i].alongA = geomFmin(geomFmax(xs[i].alongA, 0.0f), a->length);
            if (bBounded)
                xs[i].alongB = geomFmin(geomFmax(xs[i].alongB, 0.0f), b.length);
        }
    }
    return count;
}

static void probeOne(TraceWalk *w, const DesignElement *piece, const Segment *a, bool aFull,
                     const DesignElement *cached, float tolerance)
{
    Segment b;
    Crossing xs[8];
    int count = probeCrossings(w, piece, a, cached, tolerance, &b, xs);
    for (int i = 0; i < count; i++)
        traceRecordHit(w, piece, a, aFull, cached, &b, &xs[i]);
}

// ---- Nearest-first probe ---------------------------------------------------------------
// A straight piece along a long line (an outline edge with many creases
// ending on it) has a cache of every element along that line, and a walk
// round such an outline takes a step at each of them: probing the whole
// cache at every step grows with the square of the line's elements. Only the
// crossings nearest along the piece survive a probe, so the elements are
// probed nearest first and those that cannot come near enough are left out;
// the survivors are then recorded in cache order, which gives exactly the
// hits, nearest distance and crossing point the full probe gives.

// Caches smaller than this are probed whole.
static const size_t kIndexedCacheMin = 24;
// Two directions this close share a sorted order (the slack covers it).
static const float kOrderDirSlack = 0.0001f;

// The grid has at most this many cells a side, none smaller than the minimum
// (mm); a probe whose box meets at most kGridProbeCells cells takes its
// elements from the grid, a longer one goes nearest first along its way.
static const int kGridSide = 64;
static const float kGridCellMin = 0.5f;
static const int kGridProbeCells = 12;

// Columns or rows of the cache grid: 1 to kGridSide, whatever the bounds
// (a damaged coordinate can make them huge or not a number).
static int gridCount(float v)
{
    if (!(v >= 1.0f))
        return 1;
    if (v >= static_cast<float>(kGridSide))
        return kGridSide;
    return static_cast<int>(v);
}

static void cellRange(const ProbeIndex *ix, const BBox *b, int *c0, int *r0, int *c1, int *r1)
{
    *c0 = LeafCells::clampCell((b->xmin - ix->bounds.xmin) / ix->cellWidth, ix->columns);
    *c1 = LeafCells::clampCell((b->xmax - ix->bounds.xmin) / ix->cellWidth, ix->columns);
    *r0 = LeafCells::clampCell((b->ymin - ix->bounds.ymin) / ix->cellHeight, ix->rows);
    *r1 = LeafCells::clampCell((b->ymax - ix->bounds.ymin) / ix->cellHeight, ix->rows);
}

static bool boxesMeet(const BBox *a, const BBox *b)
{
    return a->xmin <= b->xmax && b->xmin <= a->xmax && a->ymin <= b->ymax && b->ymin <= a->ymax;
}

static void indexBoxes(TraceWalk *w)
{
    ProbeIndex *ix = &w->probeIndex;
    ix->generation = w->cacheGeneration;
    ix->item.clear();
    ix->box.clear();
    ix->open.clear();
    ix->extent = 0.0f;
    for (const DesignElement *c = w->cache; c != nullptr; c = c->next) {
        BBox b;
        bool open = isGuide(c);
        if (!open) {
            segmentSearchBox(&c->line.seg, &b);
            float m = geomFmax(geomFmax(std::fabs(b.xmin), std::fabs(b.xmax)),
                                geomFmax(std::fabs(b.ymin), std::fabs(b.ymax)));
            ix->extent = geomFmax(ix->extent, m);
        } else {
            geomBBoxEmpty(&b);
        }
        ix->item.push_back(c);
        ix->box.push_back(b);
        ix->open.push_back(open ? 1 : 0);
    }
    for (ProbeOrder &o : ix->orders)
        o.generation = 0;
    ix->openItems.clear();
    geomBBoxEmpty(&ix->bounds);
    for (size_t i = 0; i < ix->item.size(); i++) {
        if (ix->open[i])
            ix->openItems.push_back(static_cast<int>(i));
        else
            geomBBoxUnion(&ix->box[i], &ix->bounds);
    }
    ix->seen.assign(ix->item.size(), 0);
    ix->gathering = 0;
    ix->columns = ix->rows = 0;
    if (ix->item.size() < kIndexedCacheMin || ix->bounds.xmin >= GEOM_BBOX_EMPTY_TEST)
        return;
    // About two cells an element, shaped like the boxes' bounds.
    float width = std::fmax(ix->bounds.xmax - ix->bounds.xmin, kGridCellMin);
    float height = std::fmax(ix->bounds.ymax - ix->bounds.ymin, kGridCellMin);
    float cellCount = 2.0f * static_cast<float>(ix->item.size());
    float side = std::sqrt(width * height / cellCount);
    ix->columns = gridCount(width / std::fmax(side, kGridCellMin));
    ix->rows = gridCount(height / std::fmax(side, kGridCellMin));
    ix->cellWidth = width / static_cast<float>(ix->columns);
    ix->cellHeight = height / static_cast<float>(ix->rows);
    size_t cells = static_cast<size_t>(ix->columns) * static_cast<size_t>(ix->rows);
    ix->cellStart.assign(cells + 1, 0);
    // Each box's cell range, counted into the cells' starts first.
    std::vector<CellSpan> &spans = ix->spans;
    spans.resize(ix->item.size());
    for (size_t i = 0; i < ix->item.size(); i++) {
        if (ix->open[i])
            continue;
        CellSpan &g = spans[i];
        cellRange(ix, &ix->box[i], &g.c0, &g.r0, &g.c1, &g.r1);
        for (int r = g.r0; r <= g.r1; r++)
            for (int c = g.c0; c <= g.c1; c++)
                ix->cellStart[static_cast<size_t>(r) * static_cast<size_t>(ix->columns) + static_cast<size_t>(c) + 1]++;
    }
    for (size_t c = 0; c < cells; c++)
        ix->cellStart[c + 1] += ix->cellStart[c];
    ix->cellItem.resize(static_cast<size_t>(ix->cellStart[cells]));
    for (size_t i = 0; i < ix->item.size(); i++) {
        if (ix->open[i])
            continue;
        const CellSpan &g = spans[i];
        for (int r = g.r0; r <= g.r1; r++)
            for (int c = g.c0; c <= g.c1; c++) {
                size_t cell = static_cast<size_t>(r) * static_cast<size_t>(ix->columns) + static_cast<size_t>(c);
                ix->cellItem[static_cast<size_t>(ix->cellStart[cell]++)] = static_cast<int>(i);
            }
    }
    // Filling moved each start onto the next cell's: move them back.
    for (size_t c = cells; c > 0; c--)
        ix->cellStart[c] = ix->cellStart[c - 1];
    ix->cellStart[0] = 0;
}

static void buildOrder(const ProbeIndex *ix, const Point2 *dir, ProbeOrder *o)
{
    size_t n = ix->item.size();
    std::vector<std::pair<float, int>> keyed(n);
    std::vector<float> highOf(n);
    for (size_t i = 0; i < n; i++) {
        float lo = -1e30f, hi = 1e30f;
        if (!ix->open[i]) {
            const BBox *b = &ix->box[i];
            lo =
                (dir->x >= 0.0f ? b->xmin : b->xmax) * dir->x + (dir->y >= 0.0f ? b->ymin : b->ymax) * dir->y;
            hi =
                (dir->x >= 0.0f ? b->xmax : b->xmin) * dir->x + (dir->y >= 0.0f ? b->ymax : b->ymin) * dir->y;
        }
        keyed[i] = {lo, static_cast<int>(i)};
        highOf[i] = hi;
    }
    std::sort(keyed.begin(), keyed.end());
    o->generation = ix->generation;
    o->dir = *dir;
    o->item.resize(n);
    o->low.resize(n);
    o->high.resize(n);
    for (size_t k = 0; k < n; k++) {
        o->item[k] = keyed[k].second;
        o->low[k] = keyed[k].first;
        o->high[k] = highOf[keyed[k].second];
    }
    o->leaves = 1;
    while (o->leaves < n)
        o->leaves *= 2;
    o->reach.assign(2 * o->leaves, -1e30f);
    for (size_t k = 0; k < n; k++)
        o->reach[o->leaves + k] = o->high[k];
    for (size_t k = o->leaves - 1; k >= 1; k--)
        o->reach[k] = geomFmax(o->reach[2 * k], o->reach[2 * k + 1]);
}

static ProbeOrder *orderFor(ProbeIndex *ix, const Point2 *dir)
{
    ProbeOrder *best = nullptr, *oldest = &ix->orders[0];
    float bestDrift = kOrderDirSlack;
    for (ProbeOrder &o : ix->orders) {
        if (o.generation != ix->generation) {
            if (oldest->generation == ix->generation)
                oldest = &o;
            continue;
        }
        float drift = std::fabs(o.dir.x - dir->x) + std::fabs(o.dir.y - dir->y);
        if (drift <= bestDrift) {
            bestDrift = drift;
            best = &o;
        }
        if (oldest->generation == ix->generation && o.lastUse < oldest->lastUse)
            oldest = &o;
    }
    if (best == nullptr) {
        best = oldest;
        buildOrder(ix, dir, best);
    }
    best->lastUse = ++ix->uses;
    return best;
}

// Sorted positions below end whose boxes reach beyond limit, in sorted order.
static void reachingBeyond(const ProbeOrder *o, size_t node, size_t from, size_t width, size_t end,
                           float limit, std::vector<size_t> *out)
{
    if (from >= end || o->reach[node] <= limit)
        return;
    if (width == 1) {
        out->push_back(from);
        return;
    }
    reachingBeyond(o, 2 * node, from, width / 2, end, limit, out);
    reachingBeyond(o, 2 * node + 1, from + width / 2, width / 2, end, limit, out);
}

// The probe of a line or arc piece that meets few cells of the grid: every
// element that can cross it has a box within the slack of the piece's box,
// and the others record nothing. Returns false, with nothing recorded, when
// the piece is not short enough for it (or the cache too small).
static bool probeFromGrid(TraceWalk *w, const DesignElement *piece, const Segment *a, bool full,
                          float tolerance)
{
    if (piece->kind != ELEM_LINE)
        return false;
    ProbeIndex *ix = &w->probeIndex;
    if (ix->generation != w->cacheGeneration)
        indexBoxes(w);
    if (ix->columns == 0)
        return false;
    BBox near;
    segmentSearchBox(a, &near);
    float extent = ix->extent + geomFmax(geomFmax(std::fabs(near.xmin), std::fabs(near.xmax)),
                                          geomFmax(std::fabs(near.ymin), std::fabs(near.ymax)));
    float slack = 2.0f * tolerance + 0.05f + 0.0002f * extent;
    near.xmin -= slack;
    near.ymin -= slack;
    near.xmax += slack;
    near.ymax += slack;
    int c0, r0, c1, r1;
    cellRange(ix, &near, &c0, &r0, &c1, &r1);
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > kGridProbeCells)
        return false;
    unsigned stamp = ++ix->gathering;
    std::vector<int> &found = ix->found;
    found.assign(ix->openItems.begin(), ix->openItems.end());
    for (int r = r0; r <= r1; r++)
        for (int c = c0; c <= c1; c++) {
            size_t cell = static_cast<size_t>(r) * static_cast<size_t>(ix->columns) + static_cast<size_t>(c);
            for (int k = ix->cellStart[cell]; k < ix->cellStart[cell + 1]; k++) {
                int i = ix->cellItem[static_cast<size_t>(k)];
                size_t at = static_cast<size_t>(i);
                if (ix->seen[at] == stamp || !boxesMeet(&ix->box[at], &near))
                    continue;
                ix->seen[at] = stamp;
                found.push_back(i);
            }
        }
    std::sort(found.begin(), found.end());
    for (int i : found) {
        Segment b;
        Crossing xs[8];
        const DesignElement *e = ix->item[static_cast<size_t>(i)];
        int count = probeCrossings(w, piece, a, e, tolerance, &b, xs);
        for (int j = 0; j < count; j++)
            traceRecordHit(w, piece, a, full, e, &b, &xs[j]);
    }
    return true;
}

struct ProbedElement {
    int position;  // in the cache
    const DesignElement *element;
    Segment seg;
    int count;
    Crossing xs[8];
};

// The probe of a straight piece, nearest first. Returns false, with nothing
// recorded, when the piece or the cache does not suit it or when the hits
// could depend on elements it left out; the caller then probes the whole
// cache.
static bool probeNearestFirst(TraceWalk *w, const DesignElement *piece, const Segment *a, float tolerance)
{
    if (piece->kind != ELEM_LINE || a->radius >= 0.0f || w->mode == 3 || a->length < 0.1f)
        return false;
    ProbeIndex *ix = &w->probeIndex;
    if (ix->generation != w->cacheGeneration)
        indexBoxes(w);
    size_t n = ix->item.size();
    if (n < kIndexedCacheMin)
        return false;
    // The direction geomProject and the intersections measure along with.
    Point2 u = {(a->end.x - a->start.x) / a->length, (a->end.y - a->start.y) / a->length};
    if (std::fabs(u.x * u.x + u.y * u.y - 1.0f) > 0.00001f)
        return false;
    ProbeOrder *o = orderFor(ix, &u);
    // Every crossing lies within tolerance (a little more along the piece)
    // of the crossed element's box; the slack adds float noise, the sorted
    // direction's drift from u and a length not quite matching the ends.
    float drift = std::fabs(u.x - o->dir.x) + std::fabs(u.y - o->dir.y);
    float extent = ix->extent + std::fabs(a->start.x) + std::fabs(a->start.y);
    float slack = 2.0f * tolerance + 0.05f + (drift + 0.0001f) * 2.0f * extent;
    float base = a->start.x * o->dir.x + a->start.y * o->dir.y;
    BBox near;
    geomBBoxOfPoints(&a->start, &a->end, &near);
    near.xmin -= slack;
    near.ymin -= slack;
    near.xmax += slack;
    near.ymax += slack;
    auto lowest = [&](size_t k) {
        // The least distance along the piece a crossing with the element at
        // sorted position k can be recorded at (distances are clamped to
        // the piece).
        float lb = o->low[k] - base - slack;
        return geomFmin(geomFmax(lb, 0.0f), a->length);
    };

    std::vector<ProbedElement> &probed = ix->probed;
    probed.clear();
    float nearest = 1e30f;
    auto probeAt = [&](size_t k) {
        ProbedElement p;
        p.position = o->item[k];
        if (!ix->open[static_cast<size_t>(p.position)] &&
            !boxesMeet(&ix->box[static_cast<size_t>(p.position)], &near))
            return;
        p.element = ix->item[p.position];
        p.count = probeCrossings(w, piece, a, p.element, tolerance, &p.seg, p.xs);
        for (int i = 0; i < p.count; i++)
            if (p.xs[i].alongA > kTol)
                nearest = geomFmin(nearest, p.xs[i].alongA);
        probed.push_back(p);
    };
    // Elements whose boxes begin behind the start: only those reaching past
    // it can cross the piece beyond where a crossing counts.
    size_t ahead = static_cast<size_t>(std::upper_bound(o->low.begin(), o->low.end(), base + slack + kTol) -
                                       o->low.begin());
    std::vector<size_t> &behind = ix->behind;
    behind.clear();
    reachingBeyond(o, 1, 0, o->leaves, ahead, base - slack + kTol, &behind);
    for (size_t k : behind)
        probeAt(k);
    size_t k = ahead;
    for (; k < n && lowest(k) < nearest; k++)
        probeAt(k);
    // And those close enough behind the nearest to be recorded with it.
    float limit = nearest < 1e29f ? nearest + 4.0f * kTol : 1e30f;
    for (; k < n && lowest(k) < limit; k++)
        probeAt(k);
    std::sort(probed.begin(), probed.end(),
              [](const ProbedElement &x, const ProbedElement &y) { return x.position < y.position; });
    if (nearest < 1e29f) {
        // In cache order the nearest crossing must drop every hit before it
        // (they lie further than kTol beyond it); otherwise a left-out
        // element might have kept one.
        float before = 1e30f;
        bool reached = false;
        for (const ProbedElement &p : probed) {
            for (int i = 0; i < p.count && !reached; i++) {
                float c = p.xs[i].alongA;
                if (c <= kTol)
                    continue;
                if (c == nearest)
                    reached = true;
                else
                    before = geomFmin(before, c);
            }
            if (reached)
                break;
        }
        if (before <= nearest + 4.0f * kTol)
            return false;
    }
    for (const ProbedElement &p : probed)
        for (int i = 0; i < p.count; i++) {
            Crossing x = p.xs[i];
            traceRecordHit(w, piece, a, false, p.element, &p.seg, &x);
        }
    return true;
}

static void traceProbe(TraceWalk *w, const DesignElement *piece, float tolerance)
{
    releaseHits(w);
    w->nearest = 1e11f;
    Segment a;
    pieceSeg(piece, &a);
    bool full = segIsFullCircle(&a, w->size) || (isGuide(piece) && piece->guide.type != 0);
    if (s_indexed && (probeFromGrid(w, piece, &a, full, tolerance) ||
                      (!full && probeNearestFirst(w, piece, &a, tolerance))))
        return;
    for (DesignElement *c = w->cache; c != nullptr; c = c->next)
        probeOne(w, piece, &a, full, c, tolerance);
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
        pieceSeg(e, &seg);
        Point2 foot;
        float along, offset;
        geomProject(start, &seg, &foot, &along, &offset);
        if (std::fabs(offset) > acceptance)
            continue;
        Point2 t;
        geomSegTangent(&seg, &foot, &t);
        float len, angle;
        geomPolar(t.x, t.y, &len, &angle);
        bool both = segIsFullCircle(&seg, w->size) || isGuide(e);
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
        if (isGuide(piece)) {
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
    pieceSeg(piece, &seg);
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
    traceGather(w, piece, isDetour(piece) ? kDetourGatherFactor * w->size : w->size);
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
    pieceSeg(piece, &cur);
    if (w->hits == nullptr) {
        if (piece->kind == ELEM_LINE && w->mode == TRACE_MODE_TURN_BACK && !isDetour(piece)) {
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
            if (isDetour(piece)) {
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
            if (w->mode == TRACE_MODE_TURN_BACK && !isDetour(piece)) {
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
    int16_t curPen = isGuide(piece) ? 2 : piece->line.penWeight;
    uint8_t curAux = isGuide(piece) ? 0 : piece->line.auxType;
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
static bool repeatsEarlier(const TraceWalk *w, const DesignElement *last)
{
    long cx, cy;
    cellOf(&last->line.seg.start, &cx, &cy);
    for (long dx = -1; dx <= 1; dx++)
        for (long dy = -1; dy <= 1; dy++) {
            auto repeats = [last](const DesignElement *e) {
                return e != last && samePiece(&e->line.seg, &last->line.seg);
            };
            if (w->byStart.any(cellKey(cx + dx, cy + dy), repeats))
                return true;
        }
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
            if (!isDetour(piece) && std::fabs(offset) < kTol && (along > kTol || full) &&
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
            detourRun = isDetour(piece) ? detourRun + 1 : 0;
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
