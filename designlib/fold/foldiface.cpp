// The fold interface: a FoldSession opens a box design file, has the engine
// build and check its fold structure, replaces the design's creases by the
// pieces the build cut them into, picks the base panel, folds, and hands
// out each panel as triangles placed in 3D or flat. Triangles depend only
// on a panel's flat outline, so each panel's are kept until the next
// compute: the toolkit's animation asks for every panel on every tick.
#include "designlib/fold/foldiface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "designlib/core/xform.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/doc/query.h"
#include "designlib/fold/basepanel.h"
#include "designlib/fold/panelsearch.h"
#include "designlib/fold/structbuild.h"
#include "designlib/fold/structlayer.h"
#include "designlib/fold/tri.h"

int32_t foldStrictChecks = 1;
float foldShowGapsUpTo = 3.175f;

// One panel's flat polygon and its triangles (first and third index
// already exchanged), made on the first request after a compute.
struct FoldPanelTriangles {
    bool made = false;
    std::vector<Point2> points;
    std::vector<int32_t> triangles;
};

struct FoldTriangleCache {
    std::vector<FoldPanelTriangles> panels;
};

namespace {

void freeTriangleCache(FoldSession *s)
{
    delete s->triangleCache;
    s->triangleCache = nullptr;
}

FoldPanel *panelNumber(FoldSession *s, int n)
{
    if (s->structure == nullptr || n < 1)
        return nullptr;
    FoldPanel *p = s->structure->panels;
    for (int i = 1; i < n && p != nullptr; i++)
        p = p->next;
    return p;
}

// ---- Crease replacement ---------------------------------------------------------

const float kCreaseReach = 0.02f;
const float kCellSize = 4.0f;

int64_t cellKey(int64_t cx, int64_t cy)
{
    return static_cast<int64_t>((static_cast<uint64_t>(cx) << 32) ^ static_cast<uint32_t>(cy));
}

// Cells of far-off or broken coordinates are clamped: a cell index must be
// a number, and a crease's cell range must stay countable.
int64_t cellOf(float v)
{
    double c = std::floor(static_cast<double>(v) / kCellSize);
    if (!(c > -1e9))
        return -1000000000;
    if (c > 1e9)
        return 1000000000;
    return static_cast<int64_t>(c);
}

bool boxHolds(const LayerNode *node, const Point2 *p)
{
    const float t = 0.01f;
    return node->unbounded || (p->x >= node->box.xmin - t && p->x <= node->box.xmax + t &&
                               p->y >= node->box.ymin - t && p->y <= node->box.ymax + t);
}

// The leaf holding the element, found through the boxes on the way down
// (instance layers place another design and are not entered); null when
// the element is not in the tree. Removing leaves moves nodes, so the leaf
// is looked up again at each removal.
LayerNode *findLeaf(LayerNode *root, const DesignElement *element)
{
    if (root == nullptr)
        return nullptr;
    Point2 p;
    elemStart(element, &p);
    std::vector<LayerNode *> stack = {root};
    while (!stack.empty()) {
        LayerNode *n = stack.back();
        stack.pop_back();
        if (n == nullptr)
            continue;
        if (n->type == NODE_LEAF) {
            if (n->element == element)
                return n;
            continue;
        }
        if (n->info != nullptr && n->info->instance != nullptr)
            continue;
        if (!boxHolds(n, &p))
            continue;
        stack.push_back(n->right);
        stack.push_back(n->left);
    }
    return nullptr;
}

// Where each element of the tree sits (instance layers not entered).
void mapLeaves(LayerNode *root, std::unordered_map<const DesignElement *, LayerNode *> *leaves)
{
    std::vector<LayerNode *> stack = {root};
    while (!stack.empty()) {
        LayerNode *n = stack.back();
        stack.pop_back();
        if (n == nullptr)
            continue;
        if (n->type == NODE_LEAF) {
            if (n->element != nullptr)
                (*leaves)[n->element] = n;
            continue;
        }
        if (n->info != nullptr && n->info->instance != nullptr)
            continue;
        stack.push_back(n->right);
        stack.push_back(n->left);
    }
}

// Notes a leaf that an edit of the tree moved into another node record.
void remapLeaf(LayerNode *node, std::unordered_map<const DesignElement *, LayerNode *> *leaves)
{
    if (node != nullptr && node->type == NODE_LEAF && node->element != nullptr)
        (*leaves)[node->element] = node;
}

LayerNode *enclosingLayer(LayerNode *leaf)
{
    LayerNode *n = leaf->parent;
    while (n != nullptr && n->info == nullptr)
        n = n->parent;
    return n;
}

// Replaces each straight crease of the design that the build cut into
// pieces by a layer "CR<key>" of those pieces, under the crease's key in the
// crease's layer, styled as the crease. A crease without pieces (in a layer
// the item filter left out, or joined across a gap into a piece lying
// between the halves) stays as the designer drew it: the toolkit saves
// this very design. One walk in query order; each piece goes to the first
// crease it lies on.
void replaceCreases(Design *design)
{
    if (design == nullptr || design->root == nullptr)
        return;
    DesignElement *copies = nullptr, *tail = nullptr;
    for (const DesignElement *e = fstructLineList(); e != nullptr; e = e->next)
        if (faceIsStraightCrease(e))
            elemAppendTail(elemCopy(e), &copies, &tail);
    AffineXform view;
    if (fstructViewTransform(design, &view))
        xformElementList(&view, copies);

    std::vector<DesignElement *> pieces;
    std::vector<Point2> middles;
    std::unordered_map<int64_t, std::vector<int>> cells;
    for (DesignElement *e = copies; e != nullptr; e = e->next) {
        Point2 m;
        elemMidPoint(e, &m);
        cells[cellKey(cellOf(m.x), cellOf(m.y))].push_back(static_cast<int>(pieces.size()));
        pieces.push_back(e);
        middles.push_back(m);
    }
    for (DesignElement *e : pieces)
        e->next = nullptr;
    std::vector<bool> taken(pieces.size(), false);

    std::vector<DesignElement *> creases;
    std::unordered_map<const DesignElement *, LayerNode *> leaves;
    if (!pieces.empty()) {
        mapLeaves(design->root, &leaves);
        ElementQuery *q = nullptr;
        queryOpenLayer(design->root, nullptr, 0.005f, xformIdentity(), &q);
        if (q != nullptr) {
            q->markerMode = 0;
            DesignElement *e;
            while ((q = queryNext(&q, &e)) != nullptr)
                if (e != nullptr && faceIsStraightCrease(e) && leaves.count(e) > 0)
                    creases.push_back(e);
        }
    }

    std::vector<int> group;
    for (DesignElement *crease : creases) {
        group.clear();
        const Segment &seg = crease->line.seg;
        float x0 = std::fmin(seg.start.x, seg.end.x) - kCreaseReach;
        float x1 = std::fmax(seg.start.x, seg.end.x) + kCreaseReach;
        float y0 = std::fmin(seg.start.y, seg.end.y) - kCreaseReach;
        float y1 = std::fmax(seg.start.y, seg.end.y) + kCreaseReach;
        auto consider = [&](int i) {
            if (taken[i])
                return;
            Point2 foot;
            float along = 0, distance = 0;
            elemNearest(&middles[i], crease, &foot, &along, &distance);
            if (distance < kCreaseReach)
                group.push_back(i);
        };
        int64_t cx0 = cellOf(x0), cx1 = cellOf(x1), cy0 = cellOf(y0), cy1 = cellOf(y1);
        double span = (static_cast<double>(cx1 - cx0) + 1) * (static_cast<double>(cy1 - cy0) + 1);
        if (span > static_cast<double>(cells.size())) {
            // A crease across more cells than hold pieces: look at the pieces.
            for (int i = 0; i < static_cast<int>(pieces.size()); i++)
                if (middles[i].x >= x0 && middles[i].x <= x1 && middles[i].y >= y0 && middles[i].y <= y1)
                    consider(i);
        } else {
            for (int64_t cx = cx0; cx <= cx1; cx++)
                for (int64_t cy = cy0; cy <= cy1; cy++) {
                    auto found = cells.find(cellKey(cx, cy));
                    if (found != cells.end())
                        for (int i : found->second)
                            consider(i);
                }
        }
        if (group.empty())
            continue;
        // Edits move leaves between node records; the map follows the moves
        // it knows of, the search covers any other.
        LayerNode *leaf = leaves[crease];
        if (leaf == nullptr || leaf->type != NODE_LEAF || leaf->element != crease)
            leaf = findLeaf(design->root, crease);
        LayerNode *layer = leaf != nullptr ? enclosingLayer(leaf) : nullptr;
        if (layer == nullptr)
            continue;
        std::sort(group.begin(), group.end());
        DesignElement *head = nullptr, *last = nullptr;
        for (int i : group) {
            taken[i] = true;
            elemAppendTail(pieces[i], &head, &last);
        }
        int16_t key = crease->orderKey;
        elemSetStyle(head, crease->line.penWeight, crease->lineType);
        LayerNode *parent = leaf->parent;
        nodeRemove(leaf);
        nodeFreeTree(&leaf);
        leaves.erase(crease);
        remapLeaf(parent, &leaves);
        LayerNode *tree = nullptr;
        layerBuild(head, 0, &tree);
        char name[16];
        std::snprintf(name, sizeof name, "CR%d", key);
        layerAdd(tree, name, key, layer);
        if (tree->parent != nullptr)
            remapLeaf(tree->parent->left == tree ? tree->parent->right : tree->parent->left, &leaves);
    }
    for (size_t i = 0; i < pieces.size(); i++)
        if (!taken[i])
            elemFree(&pieces[i]);
}

}  // namespace

// ---- Operations ---------------------------------------------------------------------

int foldInit(FoldSession *s)
{
    std::memset(static_cast<void *>(s), 0, sizeof *s);
    dsgnInitReader(&s->reader);
    return 1;
}

int foldOpen(FoldSession *s, const char *key, const char *path)
{
    // A second design would leave the first one and its fold document
    // without an owner.
    if (s->design != nullptr || key == nullptr || path == nullptr)
        return 0;
    int format = dsgnOpen(&s->reader, key, path, DSGN_OPEN_FOLD);
    if (format == 0) {
        dsgnClose(&s->reader);
        if (s->reader.design != nullptr)
            dsgnFreeDesign(&s->reader.design);
        return 0;
    }
    dsgnBuildDesign(&s->reader);
    char baseFace[260];
    dsgnReadFoldSettings(&s->reader, baseFace, sizeof baseFace, &s->settings);
    dsgnClose(&s->reader);
    s->design = s->reader.design;
    s->reader.design = nullptr;
    return s->design != nullptr ? 1 : 0;
}

int foldReadGapSettings(FoldSession *s, float *closeGaps, float *extendCreases)
{
    if (s->foldDesign == nullptr)
        s->foldDesign = foldNewDesign();
    float fix = 0, extend = 0;
    int haveFix = s->design != nullptr && dvarGetNumber(s->design, "FOLDA.FIXGAP", &fix);
    int haveExtend = s->design != nullptr && dvarGetNumber(s->design, "FOLDA.EXTCR", &extend);
    if (!haveFix)
        fix = 1.5625f;
    if (!haveExtend)
        extend = 8.0f;
    *closeGaps = fix;
    *extendCreases = extend;
    if (s->foldDesign != nullptr && s->foldDesign->fold != nullptr) {
        s->foldDesign->fold->closeGaps = fix;
        s->foldDesign->fold->extendCreases = extend;
    }
    return haveFix && haveExtend ? 1 : 0;
}

int foldCompute(FoldSession *s)
{
    // Nothing opened: no cut line forms a piece.
    if (s->design == nullptr)
        return FSTRUCT_NO_PIECE;
    if (s->foldDesign == nullptr) {
        float closeGaps, extendCreases;
        foldReadGapSettings(s, &closeGaps, &extendCreases);
    }
    if (s->foldDesign == nullptr || s->foldDesign->fold == nullptr)
        return FSTRUCT_NO_PIECE;
    FoldState *state = s->foldDesign->fold;

    // Each run replaces the structure, its layers and the result lists,
    // also those that folding took over from the engine.
    freeTriangleCache(s);
    for (DesignElement *&list : s->resultLists)
        elemFreeList(&list);
    s->structure = nullptr;
    if (state->structures != nullptr)
        foldSetLastBuild(state->structures);

    GapSettings gaps = {state->closeGaps, foldShowGapsUpTo, state->extendCreases};
    int32_t code = 0, reserved = 0;
    uint8_t hasCreases = 0;
    s->structure =
        fstructBuild(s->foldDesign, s->design, 0, 1, foldStrictChecks, 2, &gaps, &code, &s->resultLists[0],
                     &s->resultLists[1], &s->resultLists[2], &hasCreases, &reserved);
    for (DesignElement *list : s->resultLists)
        foldDropDuplicateArcs(list, fstructCreaseGapMarkerList());
    replaceCreases(s->design);
    return code;
}

int foldPanelCount(FoldSession *s)
{
    if (s->structure == nullptr)
        return 0;
    int n = 0;
    for (const FoldPanel *p = s->structure->panels; p != nullptr; p = p->next)
        n++;
    return n;
}

int foldBasePanel(FoldSession *s)
{
    if (s->structure == nullptr)
        return 0;
    if (s->basePanelChosen)
        return facePanelIndex(s->structure, s->structure->basePanel);
    FoldPanel *panel = nullptr;
    int chosen = fstructChooseBasePanel(s->foldDesign, &panel);
    s->basePanelChosen = 1;
    if (chosen != 1 || panel == nullptr)
        return 0;
    return facePanelIndex(s->structure, panel);
}

int foldFromPanel(FoldSession *s, int n)
{
    FoldPanel *panel = panelNumber(s, n);
    if (panel == nullptr || s->foldDesign == nullptr || s->foldDesign->fold == nullptr)
        return 0;
    s->foldDesign->fold->applyThickness = 0;
    fstructFoldFromPanel(s->foldDesign, s->structure, panel);
    return 1;
}

void foldSetAngle(FoldLine *fold, float radians)
{
    if (!fold->reversed)
        fold->angle = radians;
    else if (radians == 0.0f)
        fold->angle = -0.0000001f;
    else
        fold->angle = -radians;
}

void foldSetAllAngles(FoldSession *s, float degrees)
{
    if (s->structure == nullptr)
        return;
    float radians = static_cast<float>(static_cast<double>(degrees) * 0.01745329);
    for (FoldLine *f = s->structure->folds; f != nullptr; f = f->next)
        foldSetAngle(f, radians);
    fstructPlacePanels(s->foldDesign, s->structure);
}

int foldGetPanelGeometry(FoldSession *s, int n, int placed, PanelGeometry *out)
{
    out->pointCount = 0;
    out->triangleCount = 0;
    out->points = nullptr;
    out->triangles = nullptr;
    FoldPanel *panel = panelNumber(s, n);
    if (panel == nullptr)
        return 0;
    if (s->foldDesign != nullptr && s->foldDesign->fold != nullptr && s->foldDesign->fold->applyThickness) {
        s->foldDesign->fold->applyThickness = 0;
        fstructPlacePanels(s->foldDesign, s->structure);
    }

    if (s->triangleCache == nullptr)
        s->triangleCache = new FoldTriangleCache();
    std::vector<FoldPanelTriangles> &cache = s->triangleCache->panels;
    if (cache.size() < static_cast<size_t>(n))
        cache.resize(static_cast<size_t>(n));
    FoldPanelTriangles &entry = cache[static_cast<size_t>(n - 1)];
    if (!entry.made) {
        DesignElement *polygon = elemCopyList(panel->outline);
        fstructPanelOutline(polygon);
        for (const DesignElement *e = polygon; e != nullptr; e = e->next) {
            Point2 p;
            elemStart(e, &p);
            entry.points.push_back(p);
        }
        elemFreeList(&polygon);
        int count = 0;
        int32_t *triangles =
            fstructTriangulate(entry.points.data(), static_cast<int>(entry.points.size()), 0, &count);
        if (triangles != nullptr) {
            for (int t = 0; t < count; t++)
                std::swap(triangles[3 * t], triangles[3 * t + 2]);
            entry.triangles.assign(triangles, triangles + 3 * count);
        }
        std::free(triangles);
        entry.made = true;
    }

    size_t m = entry.points.size();
    size_t count = entry.triangles.size() / 3;
    float *points = static_cast<float *>(std::malloc(std::max<size_t>(1, m) * 3 * sizeof(float)));
    int32_t *triangles =
        static_cast<int32_t *>(std::malloc(std::max<size_t>(1, count) * 3 * sizeof(int32_t)));
    if (points == nullptr || triangles == nullptr) {
        std::free(points);
        std::free(triangles);
        return 0;
    }
    for (size_t i = 0; i < m; i++) {
        const float flat[3] = {entry.points[i].x, entry.points[i].y, 0};
        float *q = points + 3 * i;
        if (placed) {
            faceTransformPoint(flat, panel->placement, q);
        } else {
            q[0] = -flat[0];
            q[1] = flat[1];
            q[2] = 0;
        }
    }
    if (count > 0)
        std::memcpy(triangles, entry.triangles.data(), count * 3 * sizeof(int32_t));
    out->pointCount = static_cast<int32_t>(m);
    out->triangleCount = static_cast<int32_t>(count);
    out->points = points;
    out->triangles = triangles;
    return out->triangleCount;
}

void foldFreePanelGeometry(FoldSession *s, PanelGeometry *geometry)
{
    (void)s;
    if (geometry == nullptr)
        return;
    std::free(geometry->points);
    std::free(geometry->triangles);
    geometry->points = nullptr;
    geometry->triangles = nullptr;
    geometry->pointCount = 0;
    geometry->triangleCount = 0;
}

void foldCleanup(FoldSession *s)
{
    freeTriangleCache(s);
    if (s->foldDesign != nullptr) {
        if (s->foldDesign->fold != nullptr)
            for (FoldStructure *t = s->foldDesign->fold->structures; t != nullptr; t = t->next)
                if (t == foldLastBuild()) {
                    foldSetLastBuild(nullptr);
                    break;
                }
        foldFreeDesign(&s->foldDesign);
    }
    if (s->design != nullptr)
        dsgnFreeDesign(&s->design);
    s->structure = nullptr;
    elemFreeList(&s->walkList);
    s->walkCursor = nullptr;
    for (DesignElement *&list : s->resultLists)
        elemFreeList(&list);
    fstructReleaseModuleLists();
    fstructClearStoredBasePlacement();
    foldReleasePools();
    layerInfoReleasePool();
    nodeReleasePool();
    elemReleasePools();
    dsgnDestroyReader(&s->reader);
    if (s->reader.design != nullptr)
        dsgnFreeDesign(&s->reader.design);
    s->basePanelChosen = 0;
}

void foldDropDuplicateArcs(DesignElement *list, DesignElement **markers)
{
    if (list == nullptr || markers == nullptr || *markers == nullptr)
        return;
    struct Circle {
        Point2 centre;
        float radius;
    };
    std::vector<Circle> circles;
    for (const DesignElement *e = list; e != nullptr; e = e->next)
        if (e->kind == ELEM_LINE)
            circles.push_back({e->line.seg.centre, e->line.seg.radius});
    std::sort(circles.begin(), circles.end(),
              [](const Circle &a, const Circle &b) { return a.centre.x < b.centre.x; });
    bool any = false;
    for (DesignElement *m = *markers; m != nullptr; m = m->next) {
        if (m->kind != ELEM_LINE)
            continue;
        const Segment &seg = m->line.seg;
        auto first = std::lower_bound(circles.begin(), circles.end(), seg.centre.x - 0.005f,
                                      [](const Circle &c, float x) { return c.centre.x < x; });
        for (auto c = first; c != circles.end() && c->centre.x <= seg.centre.x + 0.005f; ++c)
            if (std::fabs(c->radius - seg.radius) < 0.01f && geomSamePoint(&c->centre, &seg.centre)) {
                m->lineType = 99;
                any = true;
                break;
            }
    }
    if (any)
        elemDeleteType(99, markers);
}
