// The loop finder and the filing of its loops as sub-layers. Face building
// runs it on the cut and crease lines of a design (mode 0 for faces, mode 8
// for a piece's outline, its holes and its loose lines), the box file writer
// in mode 7, and gap display in mode 4. The graph, the gap step and the
// tracing live in edgegraph, gapclose and looptrace; nesting and bridging in
// nest. What is decided here: which loops come back, in which order and
// class, and how they are filed.
#include "designlib/loops/loopfind.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "designlib/doc/curve.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/classify.h"
#include "designlib/loops/edgegraph.h"
#include "designlib/loops/looptrace.h"
#include "designlib/planar/nest.h"
#include "designlib/planar/workbound.h"
#include "designlib/core/xform.h"
#include "designlib/doc/elemcurve.h"

// A loop shorter than this in total is noise (a closed fleck of a gap line).
static const float kTinyContour = 0.01f;
// Depth-pass box index: a box covering more cells than this is tested
// against every contour instead of being entered cell by cell.
static const int kIndexBigCells = 64;
static const int kIndexMaxSide = 512;

static bool isCurve(const DesignElement *e)
{
    return e != nullptr && (e->kind == ELEM_LINE || e->kind == ELEM_BEZIER);
}

// The contour's list in tree order again (the tree's walkers may reuse the
// links).
static void relink(Contour *contour)
{
    if (contour->tree != nullptr)
        nodeCollectElements(contour->tree, &contour->elements);
}

static int16_t levelOf(int number)
{
    return number >= 1 && number != LOOP_GROUP_NONE ? LOOP_GROUP_LEVEL : 0;
}

// ---- Rings to contours -----------------------------------------------------------------

void loopRingsToContours(LoopRecord **rings, int16_t number, int16_t orientationClass, Contour **contours,
                         int16_t *count)
{
    if (rings == nullptr)
        return;
    LoopRecord *ring = *rings;
    *rings = nullptr;
    while (ring != nullptr) {
        LoopRecord *nextRing = ring->next;
        DesignElement *head = nullptr, *tail = nullptr;
        for (LoopEdge *edge = ring->edges; edge != nullptr;) {
            LoopEdge *nextEdge = edge->next;
            if (edge->elements != nullptr) {
                if (tail == nullptr)
                    head = edge->elements;
                else
                    tail->next = edge->elements;
                elemLast(edge->elements, &tail);
                edge->elements = nullptr;
            }
            loopEdgeGive(&edge);
            edge = nextEdge;
        }
        ring->edges = nullptr;
        // Tracing leaves these empty; whatever a caller put there goes too.
        nodeFreeTree(&ring->tree);
        elemFreeList(&ring->elements);
        loopRecordGive(&ring);

        Contour *c;
        contourNew(&c);
        c->elements = head;
        if (head != nullptr)
            layerBuild(head, 0, &c->tree);
        c->number = number;
        c->level = levelOf(number);
        c->orientationClass = orientationClass;
        c->next = contours != nullptr ? *contours : nullptr;
        if (contours != nullptr)
            *contours = c;
        else
            contourFree(&c);
        if (count != nullptr && *count < INT16_MAX)
            (*count)++;
        ring = nextRing;
    }
}

void loopDropTinyContours(Contour **contours)
{
    if (contours == nullptr)
        return;
    for (Contour **link = contours; *link != nullptr;) {
        Contour *c = *link;
        relink(c);
        if (c->elements == nullptr || elemListLength(c->elements) <= kTinyContour) {
            *link = c->next;
            contourFree(&c);
            continue;
        }
        link = &c->next;
    }
}

// ---- Depth, outer check, order ------------------------------------------------------------

// Candidates for "X lies inside Y": Y's box (widened by the inside test's
// 0.005) must hold the centre of X's box. Boxes go into the cells of a grid
// they cover, so that a grid of many separate pieces costs a few tests per
// contour instead of one per pair.
struct DepthIndex {
    float x0, y0, cellW, cellH;
    int nx, ny;
    std::vector<std::vector<int>> cells;
    std::vector<int> big;
};

static void indexCells(const DepthIndex *index, const BBox &box, int *ix0, int *iy0, int *ix1, int *iy1)
{
    auto cell = [](float v, float origin, float size, int n) {
        float f = (v - origin) / size;
        if (!(f > 0.0f))
            return 0;
        if (f >= (float)(n - 1))
            return n - 1;
        return (int)f;
    };
    *ix0 = cell(box.xmin, index->x0, index->cellW, index->nx);
    *ix1 = cell(box.xmax, index->x0, index->cellW, index->nx);
    *iy0 = cell(box.ymin, index->y0, index->cellH, index->ny);
    *iy1 = cell(box.ymax, index->y0, index->cellH, index->ny);
}

static void indexBuild(const std::vector<Contour *> &items, DepthIndex *index)
{
    BBox all;
    geomBBoxEmpty(&all);
    for (Contour *c : items)
        geomBBoxUnion(&c->tree->box, &all);
    int side = (int)std::ceil(std::sqrt((double)items.size()));
    side = std::max(1, std::min(side, kIndexMaxSide));
    index->nx = index->ny = side;
    index->x0 = all.xmin - 2 * GEOM_TOL;
    index->y0 = all.ymin - 2 * GEOM_TOL;
    index->cellW = std::max((all.xmax - all.xmin + 4 * GEOM_TOL) / side, 1e-3f);
    index->cellH = std::max((all.ymax - all.ymin + 4 * GEOM_TOL) / side, 1e-3f);
    index->cells.assign((size_t)side * side, std::vector<int>());
    index->big.clear();
    for (size_t i = 0; i < items.size(); i++) {
        BBox grown;
        geomBBoxGrow(&items[i]->tree->box, 2 * GEOM_TOL, &grown);
        int ix0, iy0, ix1, iy1;
        indexCells(index, grown, &ix0, &iy0, &ix1, &iy1);
        if ((ix1 - ix0 + 1) * (iy1 - iy0 + 1) > kIndexBigCells) {
            index->big.push_back((int)i);
            continue;
        }
        for (int y = iy0; y <= iy1; y++)
            for (int x = ix0; x <= ix1; x++)
                index->cells[(size_t)y * side + x].push_back((int)i);
    }
}

// Nesting depth of every contour: passes j = 1, 2, ... move each contour at
// depth j lying inside another at depth j one deeper, until a pass moves
// none. A contour moved in this pass no longer counts as being at depth j.
static void depthPasses(const std::vector<Contour *> &items, std::vector<int> *depth)
{
    depth->assign(items.size(), 1);
    if (items.size() < 2)
        return;
    DepthIndex index;
    indexBuild(items, &index);
    std::vector<int> candidates;
    // The tests are counted against their bound; past it the passes end
    // (the fold build then refuses the design).
    int64_t tests = 0;
    const int64_t limit = workBoundLimit(WORK_INSIDE_TESTS, static_cast<int64_t>(items.size()));
    for (int j = 1; j <= (int)items.size() && tests <= limit; j++) {
        bool changed = false;
        for (size_t i = 0; i < items.size(); i++) {
            if ((*depth)[i] != j)
                continue;
            const BBox &b = items[i]->tree->box;
            BBox centre = {(b.xmin + b.xmax) * 0.5f, (b.ymin + b.ymax) * 0.5f, 0, 0};
            centre.xmax = centre.xmin;
            centre.ymax = centre.ymin;
            int ix0, iy0, ix1, iy1;
            indexCells(&index, centre, &ix0, &iy0, &ix1, &iy1);
            const std::vector<int> &cell = index.cells[(size_t)iy0 * index.nx + ix0];
            candidates.assign(cell.begin(), cell.end());
            candidates.insert(candidates.end(), index.big.begin(), index.big.end());
            // Index order is list order: the first containing contour met is
            // the same whichever way the candidates were found.
            std::sort(candidates.begin(), candidates.end());
            for (int k : candidates) {
                if ((size_t)k == i || (*depth)[k] != j)
                    continue;
                if (++tests > limit)
                    break;
                if (loopContourInside(items[i], items[k])) {
                    (*depth)[i] = j + 1;
                    changed = true;
                    break;
                }
            }
        }
        if (!changed)
            break;
    }
    workBoundCharge(WORK_INSIDE_TESTS, tests, limit);
}

Contour *loopLargestContour(Contour *contours)
{
    Contour *best = nullptr;
    float bestSize = 0.0f;
    for (Contour *c = contours; c != nullptr; c = c->next) {
        BBox box;
        if (c->tree != nullptr) {
            box = c->tree->box;
        } else {
            relink(c);
            elemListBBox(c->elements, &box);
        }
        float size = box.xmin >= GEOM_BBOX_EMPTY_TEST ? -1.0f : (box.xmax - box.xmin) + (box.ymax - box.ymin);
        if (best == nullptr || size > bestSize) {
            best = c;
            bestSize = size;
        }
    }
    return best;
}

static bool firstCurve(const DesignElement *list, Point2 *start)
{
    for (const DesignElement *e = list; e != nullptr; e = e->next)
        if (isCurve(e)) {
            elemStart(e, start);
            return true;
        }
    return false;
}

static bool lastCurve(const DesignElement *list, Point2 *end)
{
    bool any = false;
    for (const DesignElement *e = list; e != nullptr; e = e->next)
        if (isCurve(e)) {
            elemEnd(e, end);
            any = true;
        }
    return any;
}

// A loop whose start lies on the region's boundary (a hole touching its
// outline at the node its ring starts from) is placed by its other ends, in
// order, and when every end lies on the boundary by its elements' middles:
// one outside puts it outside, else one inside puts it inside.
static int16_t classifyLoopOnBoundary(const Contour *c, LayerNode *region)
{
    for (const DesignElement *e = c->elements; e != nullptr; e = e->next) {
        if (!isCurve(e))
            continue;
        Point2 p;
        elemEnd(e, &p);
        int16_t cls = loopClassifyPointEx(&p, region, nullptr, nullptr);
        if (cls != LOOP_ON_BOUNDARY)
            return cls;
    }
    int16_t found = LOOP_ON_BOUNDARY;
    for (const DesignElement *e = c->elements; e != nullptr; e = e->next) {
        if (!isCurve(e))
            continue;
        CurveParam curve;
        curveFromElement(e, &curve);
        Point2 p;
        curveParamPoint(&curve, 0.5f, &p);
        int16_t cls = loopClassifyPointEx(&p, region, nullptr, nullptr);
        if (cls == LOOP_OUTSIDE || cls == LOOP_NO_REGION)
            return cls;
        if (cls == LOOP_INSIDE)
            found = cls;
    }
    return found;
}

int loopOuterCheck(Contour *contours)
{
    Contour *largest = loopLargestContour(contours);
    if (largest == nullptr)
        return 1;
    relink(largest);
    int result = 0;
    Point2 start, end;
    bool ends = firstCurve(largest->elements, &start) && lastCurve(largest->elements, &end);
    LayerNode *region = largest->tree;
    LayerNode *closedCopy = nullptr;
    if (!ends || !geomSamePoint(&start, &end) || region == nullptr) {
        // Closed by a straight line for the test, on copies: the contour's
        // own elements stay in its own tree.
        DesignElement *copy = elemCopyList(largest->elements);
        if (ends)
            elemPush(&copy, elemNewLine(&end, &start));
        layerBuild(copy, 1, &closedCopy);
        region = closedCopy;
        result = 1;
    }
    int inside = 0, outside = 0;
    for (Contour *c = contours; c != nullptr; c = c->next) {
        if (c == largest)
            continue;
        relink(c);
        Point2 p;
        if (!firstCurve(c->elements, &p)) {
            outside++;
            continue;
        }
        int16_t cls = loopClassifyPointEx(&p, region, nullptr, nullptr);
        if (cls == LOOP_ON_BOUNDARY && c->orientationClass == LOOP_CLASS_OPEN && lastCurve(c->elements, &p))
            cls = loopClassifyPointEx(&p, region, nullptr, nullptr);
        else if (cls == LOOP_ON_BOUNDARY && c->orientationClass != LOOP_CLASS_OPEN)
            cls = classifyLoopOnBoundary(c, region);
        if (cls == LOOP_INSIDE)
            inside++;
        else
            outside++;
    }
    if (outside >= inside && outside != 0)
        result = 2;
    nodeFreeTree(&closedCopy);
    return result;
}

static int classRank(int16_t cls)
{
    switch (cls) {
    case LOOP_CLASS_HOLE:
        return 0;
    case LOOP_CLASS_OPEN:
        return 1;
    case LOOP_CLASS_OUTLINE:
        return 2;
    default:
        return 3;
    }
}

void loopSortByClass(Contour **contours)
{
    if (contours == nullptr || *contours == nullptr)
        return;
    Contour *heads[4] = {nullptr, nullptr, nullptr, nullptr};
    Contour *tails[4] = {nullptr, nullptr, nullptr, nullptr};
    for (Contour *c = *contours; c != nullptr;) {
        Contour *next = c->next;
        int r = classRank(c->orientationClass);
        c->next = nullptr;
        if (tails[r] == nullptr)
            heads[r] = c;
        else
            tails[r]->next = c;
        tails[r] = c;
        c = next;
    }
    Contour **link = contours;
    for (int r = 0; r < 4; r++) {
        if (heads[r] == nullptr)
            continue;
        *link = heads[r];
        link = &tails[r]->next;
    }
    *link = nullptr;
}

void loopMatchOrientation(Contour *contour)
{
    if (contour == nullptr)
        return;
    relink(contour);
    int16_t byArea = chainSignedArea(contour->elements) > 0.0f ? LOOP_CLASS_OUTLINE : LOOP_CLASS_HOLE;
    if (byArea == contour->orientationClass)
        return;
    int16_t keep = contour->orientationClass;
    loopContourReverse(contour);
    contour->orientationClass = keep;
}

// Modes 7 and 8: depth classes and orientation.
static void classifyByDepth(Contour *contours)
{
    std::vector<Contour *> items;
    for (Contour *c = contours; c != nullptr; c = c->next)
        items.push_back(c);
    std::vector<int> depth;
    depthPasses(items, &depth);
    for (size_t i = 0; i < items.size(); i++) {
        Contour *c = items[i];
        bool odd = depth[i] % 2 == 1;
        c->sequence = depth[i];
        c->orientationClass = odd ? LOOP_CLASS_OUTLINE : LOOP_CLASS_HOLE;
        relink(c);
        float area = chainSignedArea(c->elements);
        if ((!odd && area > 0.0f) || (odd && !(area > 0.0f))) {
            loopContourReverse(c);
            c->orientationClass = odd ? LOOP_CLASS_OUTLINE : LOOP_CLASS_HOLE;
        }
    }
}

// The root keeps its place (and LayerInfo) as an empty branch: the loops
// come back into it as sub-layers.
static void emptyRoot(LayerNode *root)
{
    if (root->type == NODE_LEAF) {
        elemFree(&root->element);
        root->type = NODE_BRANCH;
        root->left = nullptr;
        root->right = nullptr;
    } else {
        nodeFreeTree(&root->left);
        nodeFreeTree(&root->right);
    }
    root->unbounded = 0;
    geomBBoxEmpty(&root->box);
}

void loopFindLoops(int mode, float tolerance, LayerNode **tree, DesignElement **gapLines, float *areaSum,
                   float *areaDiff, int16_t *outerFlag, Contour **contours, int16_t *count, int16_t *level)
{
    *gapLines = nullptr;
    *areaSum = 0.0f;
    *areaDiff = 0.0f;
    *outerFlag = 0;
    *contours = nullptr;
    *count = 0;
    *level = mode == LOOP_MODE_FACE ? LOOP_GROUP_LEVEL : 0;
    if (tree == nullptr || *tree == nullptr)
        return;
    if (mode == LOOP_MODE_GAPS) {
        *gapLines = loopFindGapLines(tree, tolerance);
        return;
    }
    if (mode != LOOP_MODE_FACE && mode != LOOP_MODE_DEPTH && mode != LOOP_MODE_OPEN)
        return;

    int16_t group = LOOP_GROUP_NONE;
    LoopEdge *edges = nullptr;
    LoopVertex *nodes = nullptr;
    loopBuildGraph(*tree, 1, &group, &edges, &nodes);
    emptyRoot(*tree);
    if (edges != nullptr) {
        int removed = 0;
        loopRemoveDuplicateEdges(&edges, &nodes, &removed);
        if (tolerance > LOOP_GAP_MIN_TOLERANCE) {
            DesignElement *lines = nullptr;
            loopGapClose(mode, tolerance, &edges, &nodes, &lines);
            elemFreeList(&lines);
        }
        loopRemoveTinySelfLoops(&edges, &nodes);
    }
    if (edges == nullptr) {
        loopGraphRelease(&edges, &nodes, true);
        return;
    }

    LoopRecord *rings = nullptr, *openPieces = nullptr;
    loopTraceLoops(&edges, &nodes, &rings, &openPieces);
    loopGraphRelease(&edges, &nodes, true);
    int16_t number = mode == LOOP_MODE_FACE ? group : 0;
    loopRingsToContours(&rings, number, LOOP_CLASS_OUTLINE, contours, count);
    loopDropTinyContours(contours);
    if (mode != LOOP_MODE_OPEN)
        loopRecordFreeList(&openPieces);

    if (mode == LOOP_MODE_FACE) {
        if (*contours == nullptr || (*contours)->next == nullptr)
            loopSortByClass(contours);
        else
            loopNestContours(1, contours, count);
        return;
    }
    if (*contours != nullptr)
        classifyByDepth(*contours);
    if (mode == LOOP_MODE_OPEN) {
        // Open pieces go behind the loops (in the order the front pushes
        // leave them).
        Contour *open = nullptr;
        loopRingsToContours(&openPieces, 0, LOOP_CLASS_OPEN, &open, nullptr);
        Contour **link = contours;
        while (*link != nullptr)
            link = &(*link)->next;
        *link = open;
        int n = 0;
        for (Contour *c = *contours; c != nullptr && n < INT16_MAX; c = c->next)
            n++;
        *count = (int16_t)n;
        int t = loopOuterCheck(*contours);
        if (t != 0) {
            *outerFlag = 1;
            Contour *largest = loopLargestContour(*contours);
            for (Contour *c = *contours; c != nullptr; c = c->next) {
                if (c == largest)
                    c->orientationClass = (int16_t)t;
                else if (c->orientationClass == LOOP_CLASS_OUTLINE || c->orientationClass == LOOP_CLASS_HOLE)
                    c->orientationClass = LOOP_CLASS_HOLE;
            }
        }
    }
    loopSortByClass(contours);
}

// ---- Sub-layers ------------------------------------------------------------------------------

static int16_t clampKey(long key)
{
    if (key > LAYER_KEY_MAX)
        return LAYER_KEY_MAX;
    if (key < 1)
        return 1;
    return (int16_t)key;
}

static void subLayerName(int16_t cls, int position, char *name, size_t size)
{
    std::snprintf(name, size, "F%d", position);
    if (cls == LOOP_CLASS_HOLE)
        name[0] = 'H';
    else if (cls == LOOP_CLASS_OPEN)
        name[0] = 'N';
}

void loopWriteSubLayers(LayerNode *layer, int16_t level, int mode, int outsideNotClosed, int unused,
                        Contour **contours, int16_t count)
{
    (void)unused;
    if (contours == nullptr)
        return;
    if (layer == nullptr || count == 0) {
        contourFreeList(contours);
        return;
    }
    const bool grouped = mode == LOOP_MODE_OPEN;
    const long k0 = layerLastKey(layer);
    const long step = std::max(1, layerKeyStep((int)k0 + 10, 29900, count));
    LayerNode *parent = layer;
    long key = grouped ? 0 : k0;
    int position = 0;
    int groups = 0;
    int16_t previous = -1;
    for (Contour *c = *contours; c != nullptr;) {
        Contour *next = c->next;
        if (grouped) {
            if (c->orientationClass == LOOP_CLASS_OUTLINE || c->orientationClass == LOOP_CLASS_HOLE)
                loopMatchOrientation(c);
            if (c->orientationClass != previous) {
                previous = c->orientationClass;
                groups++;
                const char *name = c->orientationClass == LOOP_CLASS_HOLE   ? "INSIDE"
                                   : c->orientationClass == LOOP_CLASS_OPEN ? "NONLOOPS"
                                   : outsideNotClosed                       ? "OUTSIDEN"
                                                                            : "OUTSIDE";
                parent = nodeNew();
                layerAdd(parent, name, clampKey(k0 + 100L * groups), layer);
                position = 0;
                key = 0;
            }
        }
        key += step;
        relink(c);
        if (c->elements != nullptr) {
            position++;
            loopClearSplitMarks(c->elements);
            if (c->tree == nullptr)
                layerBuild(c->elements, 0, &c->tree);
            char name[16];
            subLayerName(c->orientationClass, position, name, sizeof name);
            LayerNode *sub = c->tree;
            layerAdd(sub, name, clampKey(key), parent);
            if (sub->info != nullptr) {
                sub->info->layerType = c->number != 0 ? (int16_t)(c->number % 1000 + 1000) : 0;
                sub->info->attrCode = level != 0 ? c->level : 0;
            }
        }
        c->tree = nullptr;
        c->elements = nullptr;
        contourRelease(&c);
        c = next;
    }
    *contours = nullptr;
}

void loopFindLoopsLayer(int mode, float tolerance, LayerNode **tree, DesignElement **gapLines, float *areaSum,
                        float *areaDiff, int16_t *outerFlag)
{
    Contour *contours = nullptr;
    int16_t count = 0, level = 0;
    loopFindLoops(mode, tolerance, tree, gapLines, areaSum, areaDiff, outerFlag, &contours, &count, &level);
    if (tree != nullptr && *tree != nullptr && mode != LOOP_MODE_GAPS)
        loopWriteSubLayers(*tree, level, mode, mode == LOOP_MODE_OPEN && *outerFlag == 1, 0, &contours,
                           count);
    contourFreeList(&contours);
}
