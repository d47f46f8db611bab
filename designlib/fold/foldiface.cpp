// The fold interface: a FoldSession opens a box design file, has the engine
// build and check its fold structure, replaces the design's creases by the
// pieces the build cut them into, picks the base panel, folds, and hands
// out each panel as triangles placed in 3D or flat. Triangles depend only
// on a panel's flat outline, so each panel's are kept until the next
// compute: the toolkit's animation asks for every panel on every tick.
#include "designlib/fold/foldiface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "designlib/core/xform.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/doc/query.h"
#include "designlib/doc/ruleexp.h"
#include "designlib/fold/basepanel.h"
#include "designlib/planar/msplit.h"
#include "designlib/fold/panelsearch.h"
#include "designlib/fold/structbuild.h"
#include "designlib/fold/structlayer.h"
#include "designlib/fold/tri.h"

static_assert(FOLD_WORK_BOUND == FSTRUCT_WORK_BOUND, "the interface passes the build's refusal on as it is");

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

// What a compute leaves for the next one to find: the infos of the "CR<key>"
// layers it made. Layer nodes move between records as the tree is edited;
// their infos stay.
struct FoldReplacedCreases {
    std::vector<const LayerInfo *> layers;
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

// The creases a recompute put back from their layers: each group stands for
// one crease as drawn (its pieces, at the crease's key).
struct RestoredCreases {
    std::vector<std::vector<DesignElement *>> groups;
    std::unordered_map<const DesignElement *, int> groupOf;
};

// Replaces each straight crease of the design that the build cut into
// pieces by a layer "CR<key>" of those pieces, under the crease's key in the
// crease's layer, styled as the crease. A crease without pieces (in a layer
// the item filter left out, or joined across a gap into a piece lying
// between the halves) stays as the designer drew it: the toolkit saves
// this very design. One walk in query order; each piece goes to the first
// crease it lies on. The pieces a recompute put back count as the one
// crease they came from: its new pieces go into one layer again. The infos
// of the layers made are noted in replaced.
void replaceCreases(Design *design, const RestoredCreases &restored, FoldReplacedCreases *replaced)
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
    std::vector<bool> groupDone(restored.groups.size(), false);
    std::vector<DesignElement *> drawn;
    for (DesignElement *crease : creases) {
        drawn.assign(1, crease);
        auto restoredGroup = restored.groupOf.find(crease);
        if (restoredGroup != restored.groupOf.end()) {
            if (groupDone[restoredGroup->second])
                continue;
            groupDone[restoredGroup->second] = true;
            drawn.clear();
            for (DesignElement *member : restored.groups[restoredGroup->second])
                if (leaves.count(member) > 0)
                    drawn.push_back(member);
        }
        group.clear();
        auto consider = [&](int i, const DesignElement *line) {
            if (taken[i])
                return;
            Point2 foot;
            float along = 0, distance = 0;
            elemNearest(&middles[i], line, &foot, &along, &distance);
            if (distance < kCreaseReach && std::find(group.begin(), group.end(), i) == group.end())
                group.push_back(i);
        };
        for (const DesignElement *line : drawn) {
            const Segment &seg = line->line.seg;
            float x0 = std::fmin(seg.start.x, seg.end.x) - kCreaseReach;
            float x1 = std::fmax(seg.start.x, seg.end.x) + kCreaseReach;
            float y0 = std::fmin(seg.start.y, seg.end.y) - kCreaseReach;
            float y1 = std::fmax(seg.start.y, seg.end.y) + kCreaseReach;
            int64_t cx0 = cellOf(x0), cx1 = cellOf(x1), cy0 = cellOf(y0), cy1 = cellOf(y1);
            double span = (static_cast<double>(cx1 - cx0) + 1) * (static_cast<double>(cy1 - cy0) + 1);
            if (span > static_cast<double>(cells.size())) {
                // A crease across more cells than hold pieces: look at the pieces.
                for (int i = 0; i < static_cast<int>(pieces.size()); i++)
                    if (middles[i].x >= x0 && middles[i].x <= x1 && middles[i].y >= y0 && middles[i].y <= y1)
                        consider(i, line);
            } else {
                for (int64_t cx = cx0; cx <= cx1; cx++)
                    for (int64_t cy = cy0; cy <= cy1; cy++) {
                        auto found = cells.find(cellKey(cx, cy));
                        if (found != cells.end())
                            for (int i : found->second)
                                consider(i, line);
                    }
            }
        }
        if (group.empty())
            continue;
        // Edits move leaves between node records; the map follows the moves
        // it knows of, the search covers any other.
        auto leafOf = [&](DesignElement *line) {
            LayerNode *leaf = leaves[line];
            if (leaf == nullptr || leaf->type != NODE_LEAF || leaf->element != line)
                leaf = findLeaf(design->root, line);
            return leaf;
        };
        LayerNode *first = leafOf(crease);
        LayerNode *layer = first != nullptr ? enclosingLayer(first) : nullptr;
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
        for (DesignElement *line : drawn) {
            LayerNode *leaf = leafOf(line);
            if (leaf == nullptr)
                continue;
            LayerNode *parent = leaf->parent;
            nodeRemove(leaf);
            nodeFreeTree(&leaf);
            leaves.erase(line);
            remapLeaf(parent, &leaves);
        }
        LayerNode *tree = nullptr;
        layerBuild(head, 0, &tree);
        char name[16];
        std::snprintf(name, sizeof name, "CR%d", key);
        layerAdd(tree, name, key, layer);
        replaced->layers.push_back(tree->info);
        if (tree->parent != nullptr)
            remapLeaf(tree->parent->left == tree ? tree->parent->right : tree->parent->left, &leaves);
    }
    for (size_t i = 0; i < pieces.size(); i++)
        if (!taken[i])
            elemFree(&pieces[i]);
}

void freeReplacedCreases(FoldSession *s)
{
    delete s->replacedCreases;
    s->replacedCreases = nullptr;
}

// Leaves in key order joined into one subtree; null for none.
LayerNode *joinLeaves(std::vector<LayerNode *> nodes)
{
    while (nodes.size() > 1) {
        std::vector<LayerNode *> joined;
        for (size_t i = 0; i + 1 < nodes.size(); i += 2)
            joined.push_back(nodeJoin(nodes[i], nodes[i + 1]));
        if (nodes.size() % 2 == 1)
            joined.push_back(nodes.back());
        nodes.swap(joined);
    }
    return nodes.empty() ? nullptr : nodes[0];
}

// Before a recompute: every "CR<key>" layer the last compute made gives way,
// in its own slot of the tree, to its pieces at the crease's key, so that
// the build sees the crease where it was drawn, as far as the last build
// cut and extended it: the pieces' own layer and keys would name them apart
// from the fold table, and crease layers at the root would join the item
// filter and hide a drawing made at the root. A layer that is no longer
// there, or no longer the one made, is left as it stands. The pieces put
// back, one group per layer, are handed to the crease replacement.
void restoreCreases(FoldSession *s, RestoredCreases *restored)
{
    if (s->replacedCreases == nullptr || s->design == nullptr)
        return;
    std::unordered_map<const LayerInfo *, LayerNode *> layers;
    for (const LayerInfo *info : s->replacedCreases->layers)
        layers[info] = nullptr;
    std::vector<LayerNode *> stack = {s->design->root};
    while (!stack.empty()) {
        LayerNode *n = stack.back();
        stack.pop_back();
        if (n == nullptr || n->type == NODE_LEAF)
            continue;
        if (n->info != nullptr) {
            auto found = layers.find(n->info);
            if (found != layers.end()) {
                found->second = n;
                continue;
            }
            if (n->info->instance != nullptr)
                continue;
        }
        stack.push_back(n->right);
        stack.push_back(n->left);
    }
    // Each layer node is swapped for a subtree of new nodes in its parent's
    // slot: no other node record moves, so the nodes found above stay valid.
    for (const LayerInfo *info : s->replacedCreases->layers) {
        LayerNode *layer = layers[info];
        layers[info] = nullptr;
        if (layer == nullptr || layer->parent == nullptr)
            continue;
        char name[16];
        std::snprintf(name, sizeof name, "CR%d", layer->lowKey);
        char padded[LAYER_NAME_LEN];
        std::memset(padded, ' ', sizeof padded);
        std::memcpy(padded, name, std::min(std::strlen(name), sizeof padded));
        if (std::memcmp(info->name, padded, sizeof padded) != 0)
            continue;
        int16_t key = layer->lowKey;
        DesignElement *first = nullptr;
        nodeCollectElements(layer, &first);
        std::vector<LayerNode *> leaves;
        std::vector<DesignElement *> members;
        for (DesignElement *e = first, *next; e != nullptr; e = next) {
            next = e->next;
            e->next = nullptr;
            e->orderKey = key;
            members.push_back(e);
            DesignElement *slot = e;
            leaves.push_back(nodeFromElement(&slot));
        }
        LayerNode *parent = layer->parent;
        LayerNode *subtree = joinLeaves(leaves);
        if (subtree == nullptr)
            continue;
        (parent->left == layer ? parent->left : parent->right) = subtree;
        subtree->parent = parent;
        layer->parent = nullptr;
        nodeFreeTreeKeep(&layer);
        nodeRefreshUp(subtree);
        int groupIndex = static_cast<int>(restored->groups.size());
        for (DesignElement *e : members)
            restored->groupOf[e] = groupIndex;
        restored->groups.push_back(std::move(members));
    }
    freeReplacedCreases(s);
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
    RestoredCreases restored;
    restoreCreases(s, &restored);

    // Each run replaces the structure, its layers and the result lists,
    // also those that folding took over from the engine.
    freeTriangleCache(s);
    for (DesignElement *&list : s->resultLists)
        elemFreeList(&list);
    s->structure = nullptr;
    if (state->structures != nullptr)
        foldSetLastBuild(state->structures);

    GapSettings gaps = {state->closeGaps, foldShowGapsUpTo, state->extendCreases};
    FstructBuildRequest request;
    request.document = s->foldDesign;
    request.design = s->design;
    request.strict = foldStrictChecks;
    request.gaps = &gaps;
    // Each build expands the design's special rules afresh.
    ruleResetExpansion(s->design);
    FstructBuildResult built = fstructBuild(request);
    if (ruleExpandsTooFar(s->design)) {
        // Lines past the bound were built with their generic type: what
        // was built is not the design, so none of it is kept.
        if (built.first != nullptr) {
            foldSetLastBuild(built.first);
            foldReleaseLastBuild(s->foldDesign);
            built.first = nullptr;
        }
        built.code = FOLD_EXPANDS_TOO_FAR;
    }
    s->structure = built.first;
    s->resultLists[0] = built.rest;
    s->resultLists[1] = built.closedGaps;
    s->resultLists[2] = built.openGaps;
    int32_t code = built.code;
    // One mark per gap: a gap left open can be marked both as the open end
    // of its loop and as a gap wider than the closing distance, at the same
    // centre with the same radius; and a gap that was closed is not open.
    foldDropDuplicateArcs(s->resultLists[1], &s->resultLists[2]);
    for (int list = 1; list <= 2; list++)
        foldDropRepeatedArcs(&s->resultLists[list]);
    for (DesignElement *list : s->resultLists)
        foldDropDuplicateArcs(list, fstructCreaseGapMarkerList());
    s->replacedCreases = new FoldReplacedCreases();
    // A refused build collected no line list: replacing the creases by it
    // would take every crease out of the design. The design stays as read.
    if (code == FSTRUCT_WORK_BOUND) {
        elemFreeList(fstructCreaseGapMarkerList());
        return code;
    }
    replaceCreases(s->design, restored, s->replacedCreases);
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
    freeReplacedCreases(s);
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

namespace {

struct MarkerCircle {
    Point2 centre;
    float radius;
    int position;  // in its list
};

// The circles of a list (line and arc elements), by centre x.
std::vector<MarkerCircle> markerCircles(const DesignElement *list)
{
    std::vector<MarkerCircle> circles;
    int position = 0;
    for (const DesignElement *e = list; e != nullptr; e = e->next, position++)
        if (e->kind == ELEM_LINE)
            circles.push_back({e->line.seg.centre, e->line.seg.radius, position});
    std::sort(circles.begin(), circles.end(),
              [](const MarkerCircle &a, const MarkerCircle &b) { return a.centre.x < b.centre.x; });
    return circles;
}

// Whether a circle standing before position has seg's centre and, within
// 0.01, its radius.
bool repeatsCircle(const std::vector<MarkerCircle> &circles, const Segment &seg, int before)
{
    auto first = std::lower_bound(circles.begin(), circles.end(), seg.centre.x - 0.005f,
                                  [](const MarkerCircle &c, float x) { return c.centre.x < x; });
    for (auto c = first; c != circles.end() && c->centre.x <= seg.centre.x + 0.005f; ++c)
        if (c->position < before && std::fabs(c->radius - seg.radius) < 0.01f &&
            geomSamePoint(&c->centre, &seg.centre))
            return true;
    return false;
}

// Deletes every circle of *markers that repeats one of circles standing
// before its own position (all of them: INT_MAX). When any does, the marker
// lines of the bridge line's type go too, as they always have: the pass
// used to delete its repeats by giving them that type.
void dropRepeats(const std::vector<MarkerCircle> &circles, DesignElement **markers, bool earlierOnly)
{
    std::unordered_set<const DesignElement *> repeats;
    int position = 0;
    for (const DesignElement *m = *markers; m != nullptr; m = m->next, position++)
        if (m->kind == ELEM_LINE && repeatsCircle(circles, m->line.seg, earlierOnly ? position : INT_MAX))
            repeats.insert(m);
    if (repeats.empty())
        return;
    elemDeleteIf(
        markers,
        [](const DesignElement *m, const void *context) {
            const auto *repeated = static_cast<const std::unordered_set<const DesignElement *> *>(context);
            return m->kind == ELEM_LINE && (m->lineType == kLineTypeBridge || repeated->count(m) > 0);
        },
        &repeats);
}

}  // namespace

void foldDropDuplicateArcs(DesignElement *list, DesignElement **markers)
{
    if (list == nullptr || markers == nullptr || *markers == nullptr)
        return;
    dropRepeats(markerCircles(list), markers, false);
}

void foldDropRepeatedArcs(DesignElement **markers)
{
    if (markers == nullptr || *markers == nullptr)
        return;
    dropRepeats(markerCircles(*markers), markers, true);
}
