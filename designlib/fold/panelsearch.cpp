// Panel search from fold lines: see panelsearch.h.
#include "designlib/fold/panelsearch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "designlib/core/xform.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/doc/query.h"
#include "designlib/doc/rule.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/classify.h"
#include "designlib/planar/contourwalk.h"
#include "designlib/planar/interior.h"
#include "designlib/fold/foldmat.h"

// First step of every search, and the finer one tried when it fails.
#define FACE_FIRST_STEP 0.127f
#define FACE_FINE_STEP 0.0127f
// A retrace that leaves less room than this is no walkable slit.
#define FACE_SLIT_WIDTH 1.5875f

bool faceIsStraightCrease(const DesignElement *element)
{
    return element != nullptr && element->kind == ELEM_LINE && ruleIsFoldType(element->lineType) &&
           element->line.seg.radius < 0;
}

int faceStepList(float g, float *steps)
{
    static const float kSteps[] = {0.795f, 1.5875f, 2.0f, 2.5f, 3.0f};
    int n = 0;
    for (float s : kSteps)
        if (s <= g)
            steps[n++] = s;
    steps[n++] = g;
    return n;
}

void chainCentroid(const DesignElement *list, Point2 *centre, float *totalLength)
{
    double sx = 0, sy = 0, total = 0;
    for (const DesignElement *e = list; e != nullptr; e = e->next) {
        if (e->kind != ELEM_LINE && e->kind != ELEM_BEZIER)
            continue;
        Point2 a, b;
        elemStart(e, &a);
        elemEnd(e, &b);
        double length = elemLength(e);
        sx += (static_cast<double>(a.x) + b.x) * length;
        sy += (static_cast<double>(a.y) + b.y) * length;
        total += length;
    }
    *totalLength = static_cast<float>(total);
    if (total > 0) {
        centre->x = static_cast<float>(sx / (2 * total));
        centre->y = static_cast<float>(sy / (2 * total));
    } else {
        *centre = {0, 0};
    }
}

bool elemRetracedBy(const DesignElement *e, const DesignElement *f)
{
    if (e == nullptr || f == nullptr || e->kind != f->kind)
        return false;
    Point2 from, fStart;
    if (e->kind == ELEM_BEZIER)
        from = e->bezier.p[3];
    else
        elemEnd(e, &from);
    elemStart(f, &fStart);
    return geomSamePoint(&from, &fStart) && elemIsReverseOf(e, f);
}

bool chainSlitTooNarrow(const DesignElement *loop, float distance, const DesignElement *e,
                        const DesignElement *eNext, const DesignElement *f, const DesignElement *fPrev)
{
    if (e == nullptr || e->kind != ELEM_LINE)
        return false;
    if (e == fPrev && f == eNext)
        return false;
    if ((f != nullptr && elemCoincide(e, f)) ||
        (eNext != nullptr && fPrev != nullptr && elemCoincide(eNext, fPrev)))
        return false;
    Point2 eEnd;
    elemEnd(e, &eEnd);
    const DesignElement *four[] = {e, eNext, f, fPrev};
    for (const DesignElement *g = loop; g != nullptr; g = g->next) {
        if (g->kind != ELEM_LINE || g == e || g == eNext || g == f || g == fPrev)
            continue;
        bool coincides = false;
        for (const DesignElement *x : four)
            if (x != nullptr && elemCoincide(g, x))
                coincides = true;
        if (coincides)
            continue;
        Point2 gEnd;
        elemEnd(g, &gEnd);
        if (geomDistance(gEnd.x, gEnd.y, eEnd.x, eEnd.y) < distance)
            return true;
    }
    return false;
}

// Tangents of the chain's first and last elements at the probe.
static bool endsTurnBack(const DesignElement *first, const DesignElement *last, const Point2 *probe)
{
    Point2 t1, t2;
    geomSegTangent(&first->line.seg, probe, &t1);
    geomSegTangent(&last->line.seg, probe, &t2);
    return geomDot(t1.x, t1.y, t2.x, t2.y) < 0;
}

namespace {

// Start points of a chain's curve elements filed in square cells at least
// as wide as the point tolerance, so that a point's equals lie in its own
// cell or the eight around it. A point too far out for the cell numbers
// (or not finite) is filed nowhere: such a start goes on a list every
// search looks at, and such a search looks at every start. The cells are
// one sorted array of (cell key, index) rather than a map of lists: a
// chain is filed once and searched once per element, and a column's three
// neighbouring cells are then one run of keys.
class StartGrid {
public:
    static constexpr double kCell = 4 * GEOM_TOL;
    static bool cellOf(const Point2 &p, long *cx, long *cy)
    {
        double x = std::floor(p.x / kCell), y = std::floor(p.y / kCell);
        if (!(std::fabs(x) < kMaxCell) || !(std::fabs(y) < kMaxCell))
            return false;
        *cx = static_cast<long>(x);
        *cy = static_cast<long>(y);
        return true;
    }
    // Cell numbers shifted to be positive, so that the keys of the cells
    // up a column follow one another.
    static uint64_t key(long cx, long cy)
    {
        return (static_cast<uint64_t>(cx + kShift) << 32) | static_cast<uint64_t>(cy + kShift);
    }
    void add(const Point2 &p, int index)
    {
        long cx, cy;
        if (cellOf(p, &cx, &cy))
            filed_.push_back({key(cx, cy), index});
        else
            unfiled_.push_back(index);
        sorted_ = false;
    }
    // Indices whose start may equal p (a superset, in no set order), or
    // false when p itself is filed nowhere and every index must be tried.
    bool near(const Point2 &p, std::vector<int> *out)
    {
        long cx, cy;
        if (!cellOf(p, &cx, &cy))
            return false;
        if (!sorted_) {
            std::sort(filed_.begin(), filed_.end());
            sorted_ = true;
        }
        for (long dx = -1; dx <= 1; dx++) {
            uint64_t low = key(cx + dx, cy - 1), high = key(cx + dx, cy + 1);
            auto at = std::lower_bound(filed_.begin(), filed_.end(), std::make_pair(low, INT_MIN));
            for (; at != filed_.end() && at->first <= high; ++at)
                out->push_back(at->second);
        }
        out->insert(out->end(), unfiled_.begin(), unfiled_.end());
        return true;
    }

private:
    // Cell numbers stay well inside 32 bits, shifted or not, so that
    // neighbours never wrap.
    static constexpr double kMaxCell = 1e9;
    static constexpr long kShift = 1L << 31;
    std::vector<std::pair<uint64_t, int>> filed_;
    std::vector<int> unfiled_;
    bool sorted_ = true;
};

}  // namespace

std::vector<ChainRetrace> chainRetraces(DesignElement *chain)
{
    std::vector<DesignElement *> items;
    for (DesignElement *e = chain; e != nullptr; e = e->next)
        items.push_back(e);
    std::vector<ChainRetrace> out;
    int count = static_cast<int>(items.size());
    // The last element is never the retracing one (the seam test covers it).
    int lastRetracing = count - 2;
    StartGrid starts;
    for (int j = 1; j <= lastRetracing; j++) {
        const DesignElement *f = items[j];
        if (f->kind != ELEM_LINE && f->kind != ELEM_BEZIER)
            continue;  // retraces only lines, arcs and Beziers
        Point2 start;
        elemStart(f, &start);
        starts.add(start, j);
    }
    std::vector<int> candidates;
    for (int i = 0; i < count; i++) {
        DesignElement *e = items[i];
        if (e->kind != ELEM_LINE && e->kind != ELEM_BEZIER)
            continue;
        Point2 from;
        elemEnd(e, &from);
        candidates.clear();
        if (!starts.near(from, &candidates))
            for (int j = i + 1; j <= lastRetracing; j++)
                candidates.push_back(j);
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (int j : candidates)
            if (j > i && j <= lastRetracing && elemRetracedBy(e, items[j]))
                out.push_back({e, items[j], items[j - 1]});
    }
    return out;
}

// Steps 6 to 8 of a trace: the candidate's seam and retraces; sets the
// crease-met flag on the way.
static bool seamAndSlitsRejected(LoopSearch *search, DesignElement *chain)
{
    DesignElement *last = elemLast(chain, nullptr);
    if (chain->kind == ELEM_LINE && last->kind == ELEM_LINE && endsTurnBack(chain, last, &search->probe))
        return true;
    if (chain != last && elemRetracedBy(last, chain))
        return true;
    for (const ChainRetrace &r : chainRetraces(chain)) {
        if (faceIsStraightCrease(r.e) || faceIsStraightCrease(r.f))
            search->creaseMet = 1;
        if (chainSlitTooNarrow(chain, FACE_SLIT_WIDTH, r.e, r.e->next, r.f, r.fPrev))
            return true;
        if (r.e == chain && chainSlitTooNarrow(chain, FACE_SLIT_WIDTH, r.f, r.f->next, r.e, r.e->next))
            return true;
    }
    return false;
}

// Whether line/arc y runs back along x within the point tolerance. The two
// pieces of a walk there and back are cut at the same points, but their
// sweeps are worked out from distances along each, which differ in the last
// bits.
static bool walksBackAlong(const DesignElement *x, const DesignElement *y)
{
    if (x->kind != ELEM_LINE || y->kind != ELEM_LINE)
        return false;
    const Segment *a = &x->line.seg, *b = &y->line.seg;
    if (!geomSamePoint(&a->start, &b->end) || !geomSamePoint(&a->end, &b->start) ||
        !(std::fabs(a->radius - b->radius) < GEOM_TOL))
        return false;
    return a->radius < 0 || (a->sweep * b->sweep < 0 && std::fabs(a->sweep + b->sweep) * a->radius < GEOM_TOL);
}

// A walk that turned back at the free end of a crease or another rule: a
// crease short of everything divides no panel, and the turn-back is for
// slits (cut lines) only.
static bool turnsBackOnNonCut(const DesignElement *chain)
{
    for (const DesignElement *e = chain; e != nullptr && e->next != nullptr; e = e->next)
        if (e->lineType != RULE_CUT && walksBackAlong(e, e->next))
            return true;
    return false;
}

// Takes the spikes of the turn-backs out of a loop: every piece followed by
// its own way back, innermost first, so that a branching slit goes whole.
static void dropTurnBacks(DesignElement **list)
{
    std::vector<DesignElement **> passed;
    DesignElement **link = list;
    while (*link != nullptr && (*link)->next != nullptr) {
        DesignElement *p = *link;
        DesignElement *q = p->next;
        if (walksBackAlong(p, q)) {
            *link = q->next;
            p->next = nullptr;
            q->next = nullptr;
            elemFree(&p);
            elemFree(&q);
            if (!passed.empty()) {
                link = passed.back();
                passed.pop_back();
            }
            continue;
        }
        passed.push_back(link);
        link = &p->next;
    }
}

void faceTraceLoop(LoopSearch *search, float step)
{
    search->result = nullptr;
    search->creaseMet = 0;
    Point2 start = search->probe;
    DesignElement *chain;
    int mode = search->turnBack ? TRACE_MODE_TURN_BACK : 0;
    if (search->candidates != nullptr) {
        chain = traceContourListed(search->candidates, &search->filter, &start, search->heading, &start, 0, mode,
                                   step);
    } else {
        LayerScope scope;
        scopeInit(search->design, search->layer, &scope);
        chain = traceContourIndexed(search->layerIndex, scope, &search->filter, &start, search->heading, &start, 0,
                                    mode, step);
    }
    if (chain == nullptr)
        return;
    int count = elemCount(chain);
    bool rejected = false;
    if (count < 2)
        rejected = !(search->singleArc && count == 1 && chain->kind == ELEM_LINE &&
                     std::fabs(chain->line.seg.sweep) > FACE_SINGLE_ARC_SWEEP);
    Point2 first, last;
    if (!rejected) {
        chainEnds(chain, &first, &last);
        rejected = !geomSamePoint(&first, &last);
    }
    float area = 0;
    if (!rejected) {
        area = chainSignedArea(chain);
        search->clockwiseFlag = area < 0;
        if (search->reverse && area < 0) {
            elemReverseList(&chain);
            area = -area;
            search->clockwiseFlag = 0;
        }
        rejected = std::fabs(area) < 10 * step;
    }
    if (!rejected && search->turnBack)
        rejected = turnsBackOnNonCut(chain);
    if (!rejected)
        rejected = seamAndSlitsRejected(search, chain);
    if (rejected) {
        elemFreeList(&chain);
        return;
    }
    if (!search->clockwiseFlag) {
        search->result = chain;
        return;
    }
    if (search->clockwise != nullptr || search->spiky != nullptr) {
        elemFreeList(&chain);
        return;
    }
    float before = elemListLength(chain);
    chainDropSpikes(&chain);
    if (before - elemListLength(chain) > 0.1f)
        search->spiky = chain;
    else
        search->clockwise = chain;
}

// The piece layer's lines and Beziers that the filter lets through (group
// markers left out), in the order a query hands them out.
static std::vector<DesignElement *> layerCurves(Design *design, LayerNode *pieceLayer, const QueryFilter *filter)
{
    std::vector<DesignElement *> out;
    LayerScope scope;
    scopeInit(design, pieceLayer, &scope);
    ElementQuery *q = nullptr;
    queryOpen(&scope, nullptr, GEOM_TOL, filter, 0, nullptr, false, &q);
    if (q != nullptr) {
        q->markerMode = 0;
        DesignElement *e;
        while ((q = queryNext(&q, &e)) != nullptr) {
            if (e == nullptr || (e->kind != ELEM_LINE && e->kind != ELEM_BEZIER))
                continue;
            out.push_back(e);
        }
    }
    return out;
}

FacePieceElements::FacePieceElements(Design *design, LayerNode *pieceLayer) : design_(design), pieceLayer_(pieceLayer)
{
}

FacePieceElements::~FacePieceElements() = default;

const ListLeafIndex &FacePieceElements::candidates()
{
    if (candidates_ == nullptr) {
        QueryFilter creases;
        foldCreaseFilter(2, &creases);
        std::vector<DesignElement *> found = layerCurves(design_, pieceLayer_, &creases);
        filterReset(&creases);
        candidates_.reset(new ListLeafIndex(std::vector<const DesignElement *>(found.begin(), found.end())));
    }
    return *candidates_;
}

const std::vector<DesignElement *> &FacePieceElements::curves()
{
    if (!curvesTaken_) {
        QueryFilter filter;
        filterInit(&filter);
        filter.layerMode = 2;
        curves_ = layerCurves(design_, pieceLayer_, &filter);
        curvesTaken_ = true;
    }
    return curves_;
}

// Copies of the elements in a tree of their own, for walks over elements
// the list index cannot stand for.
static LayerNode *treeOfCopies(const std::vector<const DesignElement *> &elements)
{
    DesignElement *head = nullptr, *tail = nullptr;
    for (const DesignElement *e : elements)
        elemAppendTail(elemCopy(e), &head, &tail);
    LayerNode *tree = nullptr;
    layerBuild(head, 0, &tree);
    return tree;
}

// Traces with the step and keeps the smaller of the earlier result and the
// new one (the earlier unless it is more than 1 % larger).
static void traceKeepingSmaller(LoopSearch *search, float step)
{
    DesignElement *earlier = search->result;
    faceTraceLoop(search, step);
    if (earlier == nullptr)
        return;
    if (search->result == nullptr) {
        search->result = earlier;
        return;
    }
    if (std::fabs(chainSignedArea(earlier)) > 1.01f * std::fabs(chainSignedArea(search->result))) {
        elemFreeList(&earlier);
    } else {
        elemFreeList(&search->result);
        search->result = earlier;
    }
}

// Steps 3 and 4: the first step, the finer one, then the gap steps.
static void traceSteps(LoopSearch *search, const FoldStructure *structure, float g)
{
    faceTraceLoop(search, FACE_FIRST_STEP);
    if (search->result == nullptr)
        faceTraceLoop(search, FACE_FINE_STEP);
    if (structure->noCreases)
        return;
    float steps[6];
    int n = faceStepList(g, steps);
    for (int i = 0; i < n; i++) {
        if (search->result == nullptr || search->creaseMet)
            traceKeepingSmaller(search, steps[i]);
        if (steps[i] >= g && search->result != nullptr)
            break;
    }
}

static void chainBox(const DesignElement *list, BBox *box)
{
    geomBBoxEmpty(box);
    for (const DesignElement *e = list; e != nullptr; e = e->next) {
        BBox b;
        elemBBox(e, &b);
        geomBBoxUnion(&b, box);
    }
}

// Whether a piece of the refined loop runs through the inside of the result:
// where the result is narrower than the refine size the walk steps across
// it, and the loop then cuts the panel in two instead of dropping a detour.
static bool runsThrough(const DesignElement *loop, const std::vector<const DesignElement *> &result)
{
    LayerNode *tree = treeOfCopies(result);
    bool through = false;
    for (const DesignElement *e = loop; e != nullptr && !through; e = e->next) {
        Point2 mid;
        elemMidPoint(e, &mid);
        through = loopClassifyPoint(&mid, tree, GEOM_TOL) == LOOP_INSIDE;
    }
    nodeFreeTree(&tree);
    return through;
}

// Step 8: a finer walk round the result itself, which drops detours the
// coarse steps took; kept only when it encloses a sensible part of it.
static void refineResult(LoopSearch *search)
{
    std::vector<const DesignElement *> pieces;
    pieces.reserve(static_cast<size_t>(elemCount(search->result)));
    for (const DesignElement *e = search->result; e != nullptr; e = e->next)
        pieces.push_back(e);
    ListLeafIndex index(std::move(pieces));
    float area = chainSignedArea(search->result);
    BBox box;
    chainBox(search->result, &box);
    float step = 0.02f * ((box.xmax - box.xmin) + (box.ymax - box.ymin));
    if (step > 0.7f)
        step = 0.7f;
    QueryFilter all;
    filterInit(&all);
    Point2 start = search->probe;
    DesignElement *loop;
    if (index.usable()) {
        loop = traceContourListed(&index, &all, &start, search->heading, &start, 0, 0, step);
    } else {
        LayerNode *tree = treeOfCopies(index.elements());
        LayerScope scope;
        scopeInit(search->design, tree, &scope);
        loop = traceContour(scope, &all, &start, search->heading, &start, 0, 0, step);
        nodeFreeTree(&tree);
    }
    if (loop == nullptr)
        return;
    float refined = chainSignedArea(loop);
    if (refined > 0.01f * area && refined < 0.95f * area && !runsThrough(loop, index.elements())) {
        elemFreeList(&search->result);
        search->result = loop;
    } else {
        elemFreeList(&loop);
    }
}

// Whether a point inside the result lies inside the panel's outline: two
// thin panels side by side pass the box, centre and area tests as one.
static bool sameRegion(const std::vector<const DesignElement *> &result, Point2 *inside, bool *found,
                       const FoldPanel *panel)
{
    if (!*found) {
        LayerNode *tree = treeOfCopies(result);
        loopInteriorPoint(tree, inside);
        nodeFreeTree(&tree);
        *found = true;
    }
    return panel->outsideLayer == nullptr ||
           loopClassifyPoint(inside, panel->outsideLayer, GEOM_TOL) != LOOP_OUTSIDE;
}

static bool isDuplicate(const FoldStructure *structure, const DesignElement *result)
{
    std::vector<const DesignElement *> pieces;
    Point2 inside = {0, 0};
    bool found = false;
    BBox box;
    chainBox(result, &box);
    Point2 centre;
    float length;
    chainCentroid(result, &centre, &length);
    float area = std::fabs(chainSignedArea(result));
    for (const FoldPanel *p = structure->panels; p != nullptr; p = p->next) {
        BBox pb;
        chainBox(p->outline, &pb);
        if (std::fabs(pb.xmin - box.xmin) > 0.5f || std::fabs(pb.ymin - box.ymin) > 0.5f ||
            std::fabs(pb.xmax - box.xmax) > 0.5f || std::fabs(pb.ymax - box.ymax) > 0.5f)
            continue;
        Point2 pc;
        float pl;
        chainCentroid(p->outline, &pc, &pl);
        if (geomDistance(pc.x, pc.y, centre.x, centre.y) >= 1.0f)
            continue;
        float panelArea = std::fabs(chainSignedArea(p->outline));
        if (panelArea <= 0)
            continue;
        float ratio = area / panelArea;
        if (!(ratio > 0.9f && ratio < 1.1f))
            continue;
        if (pieces.empty())
            for (const DesignElement *e = result; e != nullptr; e = e->next)
                pieces.push_back(e);
        if (sameRegion(pieces, &inside, &found, p))
            return true;
    }
    return false;
}

static int16_t counterOf(const DesignElement *e)
{
    return (e->kind == ELEM_LINE || e->kind == ELEM_BEZIER) ? e->line.penWeight : 0;
}

// Step 12: each straight crease of the outline is an edge of the fold made
// from the same piece element.
static void matchFolds(FoldStructure *structure, FoldPanel *panel)
{
    for (DesignElement *e = panel->outline; e != nullptr; e = e->next) {
        int16_t counter = counterOf(e);
        if (!faceIsStraightCrease(e) || e->line.seg.length <= 0.5f || counter <= 0)
            continue;
        for (FoldLine *f = structure->folds; f != nullptr; f = f->next) {
            if (f->crease == nullptr || counterOf(f->crease) != counter)
                continue;
            float hinge = geomDistance(f->start[0], f->start[1], f->end[0], f->end[1]);
            const Segment *s = &e->line.seg;
            if (s->length < 0.1f * hinge)
                break;
            float dot = (f->end[0] - f->start[0]) * (s->end.x - s->start.x) +
                        (f->end[1] - f->start[1]) * (s->end.y - s->start.y);
            if (dot <= 0) {
                if (f->edgeB == nullptr || f->edgeB->line.seg.length < s->length) {
                    f->edgeB = e;
                    f->panelB = panel;
                }
            } else if (f->edgeA == nullptr || f->edgeA->line.seg.length < s->length) {
                f->edgeA = e;
                f->panelA = panel;
                f->start[0] = s->start.x;
                f->start[1] = s->start.y;
                f->end[0] = s->end.x;
                f->end[1] = s->end.y;
                f->direction[0] = (s->end.x - s->start.x) / s->length;
                f->direction[1] = (s->end.y - s->start.y) / s->length;
            }
            break;
        }
    }
}

// The outline's elements by crease counter, in outline order within a
// counter: one array sorted by (counter, position), a counter's elements a
// run in it.
struct OutlineEntry {
    int16_t counter;
    int position;
    const DesignElement *element;
};
typedef std::vector<OutlineEntry> OutlineByCounter;

static bool entryBefore(const OutlineEntry &x, const OutlineEntry &y)
{
    return x.counter != y.counter ? x.counter < y.counter : x.position < y.position;
}

static bool outlineHasTwin(const OutlineByCounter &outline, const DesignElement *e)
{
    int16_t counter = counterOf(e);
    auto same = std::lower_bound(outline.begin(), outline.end(), counter,
                                 [](const OutlineEntry &x, int16_t c) { return x.counter < c; });
    for (; same != outline.end() && same->counter == counter; ++same) {
        const DesignElement *o = same->element;
        if (o->lineType != e->lineType || o->kind != e->kind)
            continue;
        if (e->kind != ELEM_LINE)
            return true;
        Point2 a, b, foot;
        float along, d1, d2;
        elemStart(o, &a);
        elemEnd(o, &b);
        elemNearest(&a, e, &foot, &along, &d1);
        elemNearest(&b, e, &foot, &along, &d2);
        if (d1 < 0.01f && d2 < 0.01f)
            return true;
    }
    return false;
}

// Step 13: piece elements that became part of this outline are used up.
// The outline is looked up by counter, since every piece element of a
// sheet-sized wall would otherwise be compared with its every outline
// element.
static void consumeCutLines(FacePieceElements *piece, const DesignElement *outline)
{
    OutlineByCounter byCounter;
    int position = 0;
    for (const DesignElement *o = outline; o != nullptr; o = o->next)
        byCounter.push_back({counterOf(o), position++, o});
    std::sort(byCounter.begin(), byCounter.end(), entryBefore);
    for (DesignElement *e : piece->curves()) {
        if (counterOf(e) <= 0 || faceIsStraightCrease(e))
            continue;
        if (outlineHasTwin(byCounter, e))
            e->line.penWeight = 0;
    }
}

void faceFindPanel(Design *document, Design *design, LayerNode *pieceLayer, FoldStructure *structure,
                   const Point2 *start, const Point2 *end, const Point2 *probe, int mode, int *failed,
                   DesignElement **rejected, FacePieceElements *pieceElements)
{
    std::unique_ptr<FacePieceElements> own;
    if (pieceElements == nullptr) {
        own.reset(new FacePieceElements(design, pieceLayer));
        pieceElements = own.get();
    }
    LoopSearch search = {};
    search.design = design;
    search.probe = *probe;
    float hinge;
    geomPolarTo(start, end, &hinge, &search.heading);
    search.singleArc = hinge < 0.005f;
    search.reverse = static_cast<uint8_t>(mode);
    foldCreaseFilter(2, &search.filter);
    // The traces walk the candidates in place, filed by their boxes,
    // unless a box would spoil the tree of their copies they stand for.
    const ListLeafIndex &candidates = pieceElements->candidates();
    std::unique_ptr<TreeLeafIndex> candidateIndex;
    if (candidates.usable()) {
        search.candidates = &candidates;
    } else {
        search.layer = treeOfCopies(candidates.elements());
        // The copies' tree is balanced over the piece layer's key order:
        // where that does not follow the drawing, the traces' gathers go to
        // an index.
        if (TreeLeafIndex::scattered(search.layer))
            candidateIndex.reset(new TreeLeafIndex(search.layer));
        search.layerIndex = candidateIndex.get();
    }

    float g = document != nullptr && document->fold != nullptr ? document->fold->closeGaps : 0;
    traceSteps(&search, structure, g);
    if (search.result == nullptr) {
        // A slit (a cut with a free end) reaching into the panel further
        // than the steps jump ends every walk: walk back from its free end,
        // so that it becomes a spike of the outline (dropped below).
        search.turnBack = 1;
        traceSteps(&search, structure, g);
    }
    filterReset(&search.filter);
    search.candidates = nullptr;
    search.layerIndex = nullptr;
    nodeFreeTree(&search.layer);
    int16_t fallback = search.result == nullptr ? 1 : 0;
    if (search.result == nullptr) {
        DesignElement *line = elemNewLine(start, end);
        line->lineType = FACE_REJECTED_TYPE;
        elemAppend(rejected, line);
        DesignElement **stand = search.clockwise != nullptr ? &search.clockwise : &search.spiky;
        if (hinge > 1.5f) {
            search.result = *stand;
            *stand = nullptr;
        }
    }
    elemFreeList(&search.clockwise);
    elemFreeList(&search.spiky);
    if (search.result == nullptr) {
        if (failed != nullptr)
            (*failed)++;
        return;
    }
    refineResult(&search);
    if (search.turnBack)
        dropTurnBacks(&search.result);
    if (isDuplicate(structure, search.result)) {
        elemFreeList(&search.result);
        return;
    }
    DesignElement *firstElem = search.result;
    DesignElement *lastElem = elemLast(search.result, nullptr);
    if (firstElem != lastElem && counterOf(firstElem) > 0 && counterOf(firstElem) == counterOf(lastElem) &&
        firstElem->kind == ELEM_LINE && lastElem->kind == ELEM_LINE) {
        // The walk started in the middle of one piece element: join its
        // two halves again.
        geomSegMoveEnd(0, &lastElem->line.seg.start, &firstElem->line.seg);
        elemFreeLast(&search.result);
        chainDropSpikes(&search.result);
    }
    FoldPanel *panel = foldPanelNew();
    panel->outline = search.result;
    panel->outlineKind = 1;
    panel->fallback = fallback;
    faceIdentity(panel->placement);
    FoldPanel **link = &structure->panels;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = panel;
    matchFolds(structure, panel);
    consumeCutLines(pieceElements, panel->outline);
    for (DesignElement *e = panel->outline; e != nullptr; e = e->next)
        if (e->kind == ELEM_LINE || e->kind == ELEM_BEZIER)
            e->line.penWeight = 0;
    layerBuild(panel->outline, 1, &panel->outsideLayer);
}
