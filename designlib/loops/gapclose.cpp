// Gap closing of the loop finder (see gapclose.h); the loop finder runs it
// after building the edge graph and removing duplicate edges, face building
// reaches it through loopGapLines.
//
// The dead ends search the edges' elements near them. The edge layer
// (loopEdgesToLayer) is what the rebuilt graph comes from; the search runs
// on a box hierarchy over the same elements and visits the hits in layer
// order (edge position, then place in the edge), so the first of equally
// near candidates is the one a query of the edge layer would give.
#include "designlib/loops/gapclose.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "designlib/doc/chain.h"
#include "designlib/doc/curve.h"
#include "designlib/loops/edgegraph.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/msplit.h"
#include "designlib/planar/workbound.h"
#include "designlib/planar/pointcell.h"
#include "designlib/planar/split.h"
#include "designlib/doc/query.h"
#include "designlib/core/xform.h"

// A dead end may join its own edge only this many tolerances along it.
#define GAP_OWN_EDGE_FACTOR 5.0f
// How far the snapped end may be compared with the foot: 1.5 q + 0.005.
#define GAP_END_FACTOR 1.5f
// A spur: s = 0.3 x length + 0.005, and its far end may stick out 0.1
// beyond the target's ends.
#define GAP_SPUR_FACTOR 0.3f
#define GAP_SPUR_OVERHANG 0.1f
// Highest root-layer key whose layers give lines when no layer is named.
#define GAP_ROOT_KEY_LAST 10199

// ---- Search over the edges' elements --------------------------------------------------

namespace {

struct GapItem {
    BBox box;
    int position;  // of the element-holding half in the graph's list
    int index;     // of the element in that half's list
    DesignElement *element;
    LoopEdge *half;  // the element-holding half
};

struct BoxNode {
    BBox box;
    int left, right;  // children, or -1 for a leaf
    int lo, hi;       // items of a leaf
};

struct GapIndex {
    std::vector<GapItem> items;
    std::vector<BoxNode> nodes;
};

}  // namespace

static void boxUnion(const BBox &a, BBox *b)
{
    b->xmin = std::min(a.xmin, b->xmin);
    b->ymin = std::min(a.ymin, b->ymin);
    b->xmax = std::max(a.xmax, b->xmax);
    b->ymax = std::max(a.ymax, b->ymax);
}

// Builds the hierarchy over items[lo, hi) and returns its node.
static int buildBoxes(GapIndex *index, int lo, int hi)
{
    BoxNode node;
    geomBBoxEmpty(&node.box);
    for (int i = lo; i < hi; i++)
        boxUnion(index->items[i].box, &node.box);
    node.left = node.right = -1;
    node.lo = lo;
    node.hi = hi;
    int at = static_cast<int>(index->nodes.size());
    index->nodes.push_back(node);
    if (hi - lo <= 8)
        return at;
    bool alongX = node.box.xmax - node.box.xmin >= node.box.ymax - node.box.ymin;
    int mid = lo + (hi - lo) / 2;
    std::nth_element(index->items.begin() + lo, index->items.begin() + mid, index->items.begin() + hi,
                     [alongX](const GapItem &a, const GapItem &b) {
                         return alongX ? a.box.xmin + a.box.xmax < b.box.xmin + b.box.xmax
                                       : a.box.ymin + a.box.ymax < b.box.ymin + b.box.ymax;
                     });
    int left = buildBoxes(index, lo, mid);
    int right = buildBoxes(index, mid, hi);
    index->nodes[at].left = left;
    index->nodes[at].right = right;
    return at;
}

static bool boxesMeet(const BBox &a, const BBox &b)
{
    return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// The items whose boxes meet the box, in layer order.
static void searchBoxes(const GapIndex &index, const BBox &box, std::vector<const GapItem *> *hits)
{
    hits->clear();
    if (index.nodes.empty())
        return;
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const BoxNode &node = index.nodes[stack.back()];
        stack.pop_back();
        if (!boxesMeet(node.box, box))
            continue;
        if (node.left < 0) {
            for (int i = node.lo; i < node.hi; i++)
                if (boxesMeet(index.items[i].box, box))
                    hits->push_back(&index.items[i]);
            continue;
        }
        stack.push_back(node.right);
        stack.push_back(node.left);
    }
    std::sort(hits->begin(), hits->end(), [](const GapItem *a, const GapItem *b) {
        return a->position != b->position ? a->position < b->position : a->index < b->index;
    });
}

// ---- Gap lines -------------------------------------------------------------------------

static bool sameLine(const DesignElement *line, const Point2 *a, const Point2 *b)
{
    const Segment &seg = line->line.seg;
    return (geomSamePoint(&seg.start, a) && geomSamePoint(&seg.end, b)) ||
           (geomSamePoint(&seg.start, b) && geomSamePoint(&seg.end, a));
}

// Cells of ten tolerances: a line's ends are found in the cell of the point
// looked up or a neighbour.
static uint64_t pointCell(const Point2 *p)
{
    const double size = 10.0 * GEOM_TOL;
    return pointCellKey(pointCellOf(p->x, size), pointCellOf(p->y, size));
}

namespace {

// The gap lines made so far, found by either end.
struct GapLines {
    DesignElement **list;
    std::unordered_map<uint64_t, std::vector<DesignElement *>> byEnd;

    void index(DesignElement *line)
    {
        byEnd[pointCell(&line->line.seg.start)].push_back(line);
        byEnd[pointCell(&line->line.seg.end)].push_back(line);
    }
    DesignElement *find(const Point2 *a, const Point2 *b)
    {
        DesignElement *found = nullptr;
        for (int dx = -1; dx <= 1 && found == nullptr; dx++) {
            for (int dy = -1; dy <= 1 && found == nullptr; dy++) {
                Point2 probe = {a->x + dx * 10.0f * GEOM_TOL, a->y + dy * 10.0f * GEOM_TOL};
                auto cell = byEnd.find(pointCell(&probe));
                if (cell == byEnd.end())
                    continue;
                for (DesignElement *line : cell->second)
                    if (sameLine(line, a, b)) {
                        found = line;
                        break;
                    }
            }
        }
        return found;
    }
};

}  // namespace

// ---- The gap step ------------------------------------------------------------------------

// Distance along the dead end's edge (elements from D on) to the foot on
// element target, or a value above limit once the elements before it exceed
// the limit.
static float distanceAlong(const DesignElement *edgeElements, const DesignElement *target, float along,
                           float limit)
{
    float run = 0.0f;
    for (const DesignElement *e = edgeElements; e != nullptr; e = e->next) {
        if (e == target)
            return run + along;
        run += elemLength(e);
        if (run > limit)
            return run;
    }
    return run + along;
}

// Position of the point's projection along the element, measured from the
// element's nearer end once past its middle (negative beyond an end).
static float positionFromNearerEnd(const Point2 *p, const DesignElement *element)
{
    float along, length;
    if (element->kind == ELEM_LINE) {
        Point2 foot;
        float offset;
        geomProject(p, &element->line.seg, &foot, &along, &offset);
        length = element->line.seg.length;
    } else {
        Point2 foot;
        float distance;
        elemNearest(p, element, &foot, &along, &distance);
        length = elemLength(element);
    }
    return along > 0.5f * length ? length - along : along;
}

static bool spurLiesAlong(const DesignElement *edgeElements, const Point2 *farEnd,
                          const DesignElement *target, float s)
{
    if (!elemPointNear(farEnd, target, s))
        return false;
    if (!(positionFromNearerEnd(farEnd, target) > -GAP_SPUR_OVERHANG))
        return false;
    for (const DesignElement *e = edgeElements; e != nullptr; e = e->next) {
        Point2 mid, end;
        elemMidPoint(e, &mid);
        elemEnd(e, &end);
        if (!elemPointNear(&mid, target, s) || !elemPointNear(&end, target, s))
            return false;
    }
    return true;
}

static DesignElement *newGapLine(const Point2 *from, const Point2 *to)
{
    DesignElement *line = elemNewLine(from, to);
    if (line != nullptr) {
        line->lineType = 0;
        line->line.penWeight = 0;
    }
    return line;
}

namespace {

struct DeadEndResult {
    int splits = 0;
    int lines = 0;
    int retired = 0;
};

}  // namespace

// Steps 2.1 to 2.5 for one dead end.
static void closeDeadEnd(LoopVertex *dead, float tolerance, const GapIndex &index, GapLines *gaps,
                         DesignElement **splitPieces, DeadEndResult *result,
                         std::vector<const GapItem *> *hits)
{
    LoopEdge *edge = dead->edges;
    if (edge == nullptr || edge->partner == nullptr)
        return;
    const Point2 h = dead->point;
    LoopEdge *holder = edge->elements != nullptr ? edge : edge->partner;
    bool reversed = holder != edge;
    // The edge's elements in the direction away from D, for the search.
    if (reversed)
        elemReverseList(&holder->elements);
    DesignElement *edgeElements = holder->elements;
    LoopVertex *far = edge->partner->vertex;
    const Point2 farPoint = far != nullptr ? far->point : h;

    BBox square = {h.x - tolerance - GEOM_TOL, h.y - tolerance - GEOM_TOL, h.x + tolerance + GEOM_TOL,
                   h.y + tolerance + GEOM_TOL};
    searchBoxes(index, square, hits);
    float best = 1e30f;
    const GapItem *found = nullptr;
    Point2 target = h;
    bool targetIsEnd = false;
    for (const GapItem *item : *hits) {
        DesignElement *e = item->element;
        if (elemLength(e) < GEOM_TOL)
            continue;
        Point2 foot;
        float along, q;
        elemNearest(&h, e, &foot, &along, &q);
        if (!(q <= tolerance) || !(q < best))
            continue;
        // The dead end's own edge counts only well away from the dead end.
        if (item->half == holder && !(distanceAlong(edgeElements, e, along, GAP_OWN_EDGE_FACTOR * tolerance) >
                                      GAP_OWN_EDGE_FACTOR * tolerance))
            continue;
        Point2 chosen = foot;
        float distance = q;
        bool isEnd = false;
        Point2 ends[2];
        elemEnd(e, &ends[0]);
        elemStart(e, &ends[1]);
        for (const Point2 &end : ends) {
            float d = geomDistance(h.x, h.y, end.x, end.y);
            if (d < GAP_END_FACTOR * q + GEOM_TOL && d <= best) {
                chosen = end;
                distance = d;
                isEnd = true;
            }
        }
        best = distance;
        found = item;
        target = chosen;
        targetIsEnd = isEnd;
    }

    if (found != nullptr) {
        DesignElement *targetElement = found->element;
        // Whether the edge is a spur lying along the target is judged
        // against the whole target: after the cut below only the part before
        // the foot is left, and a spur reaching towards the cut-off part
        // would then seem to stick out past it.
        float edgeLength = elemListLength(edgeElements);
        bool spur = false;
        if (edgeLength < tolerance) {
            float s = GAP_SPUR_FACTOR * edgeLength + GEOM_TOL;
            if (elemPointNear(&h, targetElement, s)) {
                spur = true;
                if (spurLiesAlong(edgeElements, &farPoint, targetElement, s)) {
                    elemSetStyle(edgeElements, 0, kLineTypeBridge);
                    result->retired++;
                }
            }
        }
        if (!targetIsEnd) {
            DesignElement *after = elemCopy(targetElement);
            if (after != nullptr) {
                after->next = nullptr;
                elemTrimAt(1, &target, targetElement);
                elemTrimAt(2, &target, after);
                elemPush(splitPieces, after);
                result->splits++;
            }
        }
        // A line to E's own other end would only double a short edge; a
        // long edge whose ends nearly meet is an outline drawn in one stroke
        // with one gap, the very gap this step is for.
        bool doublesEdge =
            geomSamePoint(&target, &farPoint) && !(edgeLength > GAP_OWN_EDGE_FACTOR * tolerance);
        if (!spur && !gaps->find(&h, &target) && !doublesEdge) {
            DesignElement *pair = far != nullptr && far != dead && far->edgeCount == 1
                                      ? gaps->find(&farPoint, &target)
                                      : nullptr;
            if (pair != nullptr) {
                float farDistance = geomDistance(farPoint.x, farPoint.y, target.x, target.y);
                float nearDistance = geomDistance(h.x, h.y, target.x, target.y);
                if (farDistance > nearDistance) {
                    elemSetEnds(&target, &h, pair);
                    gaps->index(pair);
                }
            } else {
                DesignElement *line = newGapLine(&h, &target);
                if (line != nullptr) {
                    elemPush(gaps->list, line);
                    gaps->index(line);
                    result->lines++;
                }
            }
        }
    }
    if (reversed)
        elemReverseList(&holder->elements);
}

void loopGapClose(int mode, float tolerance, LoopEdge **edges, LoopVertex **nodes, DesignElement **gapLines)
{
    if (edges == nullptr || nodes == nullptr || gapLines == nullptr)
        return;
    if (!(tolerance > LOOP_GAP_MIN_TOLERANCE)) {
        if (mode == LOOP_MODE_GAPS)
            loopGraphRelease(edges, nodes, true);
        return;
    }
    // Dead ends leave the vertex list; a dead end's far vertex may be one
    // too, which is why they are told apart by degree, not by list.
    LoopVertex *deadEnds = nullptr;
    for (LoopVertex **link = nodes; *link != nullptr;) {
        LoopVertex *v = *link;
        if (v->edgeCount == 1) {
            *link = v->next;
            v->next = deadEnds;
            deadEnds = v;
        } else {
            link = &v->next;
        }
    }
    if (deadEnds == nullptr) {
        if (mode == LOOP_MODE_GAPS)
            loopGraphRelease(edges, nodes, true);
        return;
    }
    LayerNode *edgeLayer = nullptr;
    int halfCount = 0;
    loopEdgesToLayer(*edges, &edgeLayer, &halfCount);

    GapIndex index;
    int position = 0;
    for (LoopEdge *h = *edges; h != nullptr; h = h->next) {
        position++;
        int k = 0;
        for (DesignElement *e = h->elements; e != nullptr; e = e->next, k++) {
            if (e->kind != ELEM_LINE && e->kind != ELEM_BEZIER)
                continue;
            GapItem item;
            geomBBoxEmpty(&item.box);
            elemBBox(e, &item.box);
            item.position = position;
            item.index = k;
            item.element = e;
            item.half = h;
            index.items.push_back(item);
        }
    }
    if (!index.items.empty())
        buildBoxes(&index, 0, static_cast<int>(index.items.size()));

    GapLines gaps;
    gaps.list = gapLines;
    DesignElement *splitPieces = nullptr;
    DeadEndResult result;
    std::vector<const GapItem *> hits;
    for (LoopVertex *dead = deadEnds; dead != nullptr; dead = dead->next)
        closeDeadEnd(dead, tolerance, index, &gaps, &splitPieces, &result, &hits);

    bool changed = result.splits > 0 || result.lines > 0 || result.retired > 0;
    if (!changed) {
        LoopVertex *last = deadEnds;
        while (last->next != nullptr)
            last = last->next;
        last->next = *nodes;
        *nodes = deadEnds;
        nodeFreeTreeKeep(&edgeLayer);
        if (mode == LOOP_MODE_GAPS)
            loopGraphRelease(edges, nodes, true);
        return;
    }
    if (mode == LOOP_MODE_GAPS) {
        elemFreeList(&splitPieces);
        loopGraphRelease(edges, nodes, false);
        loopVertexGiveList(&deadEnds);
        nodeFreeTree(&edgeLayer);
        return;
    }

    // The gap lines and cut-off pieces join the edges' elements, and the
    // whole is split and built into a new graph.
    elemConcat(splitPieces, gapLines);
    int16_t counter = layerLastKey(edgeLayer);
    int64_t added = 0;
    for (DesignElement *e = *gapLines; e != nullptr; added++) {
        DesignElement *next = e->next;
        e->next = nullptr;
        layerAppendNumbered(e, &edgeLayer, &counter);
        e = next;
    }
    *gapLines = nullptr;
    loopGraphRelease(edges, nodes, false);
    loopVertexGiveList(&deadEnds);
    // The gap lines may cross the rest anywhere, and the rest may cross
    // itself still (the outline search splits only its first crossings): a
    // pile of curves crossing everywhere would make pieces without end for
    // the tracing and the nesting that follow. Past the bound the loop
    // finder gets no graph, and the fold build refuses the design.
    const int64_t lines = static_cast<int64_t>(index.items.size()) + added;
    const int64_t limit = workBoundLimit(WORK_CROSSING_PIECES, lines);
    int64_t used = 0;
    const bool within = loopSplitTreesBounded(edgeLayer, edgeLayer, limit, &used);
    workBoundCharge(WORK_CROSSING_PIECES, within ? used : limit + 1, limit);
    if (!within) {
        nodeFreeTree(&edgeLayer);
        return;
    }
    int16_t group;
    loopBuildGraph(edgeLayer, 1, &group, edges, nodes);
    nodeFreeTree(&edgeLayer);
    int removed = 0;
    loopRemoveDuplicateEdges(edges, nodes, &removed);
    if (removed > 0) {
        loopEdgesToLayer(*edges, &edgeLayer, &halfCount);
        loopGraphRelease(edges, nodes, false);
        loopBuildGraph(edgeLayer, 1, &group, edges, nodes);
        nodeFreeTree(&edgeLayer);
    }
}

void loopRemoveTinySelfLoops(LoopEdge **edges, LoopVertex **nodes)
{
    (void)nodes;
    if (edges == nullptr)
        return;
    // One pass finds them all: removing an edge makes no other edge a
    // self-loop or shorter.
    std::unordered_set<LoopEdge *> doomed;
    for (LoopEdge *h = *edges; h != nullptr; h = h->next) {
        if (h->partner == nullptr || h->elements == nullptr || doomed.count(h) != 0)
            continue;
        if (h->vertex != h->partner->vertex || !(elemListLength(h->elements) < GEOM_TOL))
            continue;
        loopEdgeRemoveDeferred(h, &doomed);
    }
    loopEdgeSweepRemoved(edges, doomed);
}

// ---- Gap lines of a layer ----------------------------------------------------------------

// The graph and gap step of mode 4 on a tree already split (freed here).
static DesignElement *gapLinesOfSplit(LayerNode **tree, float tolerance)
{
    LoopEdge *edges = nullptr;
    LoopVertex *nodes = nullptr;
    int16_t group;
    loopBuildGraph(*tree, 1, &group, &edges, &nodes);
    nodeFreeTree(tree);
    DesignElement *gapLines = nullptr;
    if (edges != nullptr) {
        int removed;
        loopRemoveDuplicateEdges(&edges, &nodes, &removed);
        loopGapClose(LOOP_MODE_GAPS, tolerance, &edges, &nodes, &gapLines);
    }
    loopGraphRelease(&edges, &nodes, true);
    return gapLines;
}

DesignElement *loopFindGapLinesKept(LayerNode **tree, float tolerance, LoopGapSplit *kept)
{
    if (kept != nullptr) {
        kept->tree = nullptr;
        kept->kept = false;
    }
    if (tree == nullptr || *tree == nullptr)
        return nullptr;
    if (loopSplitTreesBudget(LOOP_GAP_CROSSING_BUDGET, *tree, *tree) >= LOOP_GAP_CROSSING_BUDGET) {
        nodeFreeTree(tree);
        if (kept != nullptr)
            kept->kept = true;
        return nullptr;
    }
    if (kept != nullptr) {
        // Taken before the graph build, which marks the tree's elements.
        kept->tree = nodeCopyTree(*tree);
        kept->kept = kept->tree != nullptr;
    }
    return gapLinesOfSplit(tree, tolerance);
}

DesignElement *loopFindGapLines(LayerNode **tree, float tolerance)
{
    return loopFindGapLinesKept(tree, tolerance, nullptr);
}

DesignElement *loopGapLinesOfKept(LoopGapSplit *kept, float tolerance)
{
    kept->kept = false;
    if (kept->tree == nullptr)
        return nullptr;
    return gapLinesOfSplit(&kept->tree, tolerance);
}

void loopGapSplitFree(LoopGapSplit *kept)
{
    nodeFreeTree(&kept->tree);
    kept->kept = false;
}

static bool isCutOrCreaseType(int16_t lineType, bool onlyOneAndNineteen)
{
    if (onlyOneAndNineteen)
        return lineType == 1 || lineType == 19;
    return (lineType >= 1 && lineType <= 9) || lineType == 13 || lineType == 15 || lineType == 16 ||
           lineType == 223 || lineType == 224;
}

// Appends copies of the layer's cut or crease lines to *list.
static void copyCutLines(Design *design, LayerNode *layer, bool onlyOneAndNineteen, DesignElement **list)
{
    LayerScope scope;
    scopeInit(design, layer, &scope);
    ElementQuery *q = nullptr;
    queryOpen(&scope, nullptr, GEOM_TOL, nullptr, 1, xformIdentity(), false, &q);
    if (q == nullptr)
        return;
    q->markerMode = 0;
    DesignElement *tail = elemLast(*list, nullptr);
    DesignElement *e;
    while ((q = queryNext(&q, &e)) != nullptr) {
        if (e == nullptr || (e->kind != ELEM_LINE && e->kind != ELEM_BEZIER))
            continue;
        if (!isCutOrCreaseType(e->lineType, onlyOneAndNineteen))
            continue;
        DesignElement *copy = elemCopy(e);
        if (copy == nullptr)
            continue;
        copy->next = nullptr;
        if (tail == nullptr)
            *list = copy;
        else
            tail->next = copy;
        tail = copy;
    }
}

// A tree over the list (automatic key step).
static LayerNode *treeOver(DesignElement *list)
{
    LayerNode *tree = nullptr;
    layerBuild(list, 0, &tree);
    return tree;
}

LayerNode *loopLayerCutTree(Design *design, LayerNode *layer, const DesignElement *extra,
                            int typesOneAndNineteen)
{
    if (layer == nullptr)
        return nullptr;
    DesignElement *list = nullptr;
    copyCutLines(design, layer, typesOneAndNineteen != 0, &list);
    if (typesOneAndNineteen == 0 && extra != nullptr)
        elemConcat(elemCopyList(extra), &list);
    return treeOver(list);
}

// Split mode 4 on a tree: double lines out, then the gap lines.
static DesignElement *gapLinesOfTree(LayerNode **tree, float tolerance)
{
    if (*tree == nullptr)
        return nullptr;
    splitOverlaps(*tree, *tree, GEOM_TOL);
    return loopFindGapLines(tree, tolerance);
}

DesignElement *loopGapLines(Design *design, LayerNode *layer, const DesignElement *extra, int unused,
                            float tolerance)
{
    (void)unused;
    LayerNode *tree = nullptr;
    if (layer != nullptr) {
        tree = loopLayerCutTree(design, layer, extra, 0);
    } else if (design != nullptr && design->root != nullptr) {
        DesignElement *list = nullptr;
        int key = 0;
        for (;;) {
            int next;
            layerKeyAfter(design->root, key, &next);
            if (next > GAP_ROOT_KEY_LAST || next <= key)
                break;
            key = next;
            LayerNode *item = nullptr;
            layerFindKey(design->root, key, &item);
            if (item != nullptr && item->info != nullptr && item->info->layerType <= 2)
                copyCutLines(design, item, false, &list);
        }
        tree = treeOver(list);
    }
    DesignElement *lines = gapLinesOfTree(&tree, tolerance);
    if (layer != nullptr && !workBoundReached()) {
        LayerNode *typeTree = loopLayerCutTree(design, layer, nullptr, 1);
        elemConcat(gapLinesOfTree(&typeTree, tolerance), &lines);
    }
    elemDropTiny(&lines);
    if (lines == nullptr)
        return nullptr;
    // Both passes may close the same gap: the doubles go.
    LayerNode *joined = treeOver(lines);
    splitOverlaps(joined, joined, GEOM_TOL);
    DesignElement *result = nullptr;
    nodeCollectElements(joined, &result);
    nodeFreeTreeKeep(&joined);
    return result;
}
