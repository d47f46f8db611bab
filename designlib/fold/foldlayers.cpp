// Filing a built piece in the fold document and finding its layers again:
// see foldlayers.h. Called at the end of the per-piece build and by the
// panel contents for print groups.
#include "designlib/fold/foldlayers.h"

#include <cstdio>

#include "designlib/doc/elemcurve.h"
#include "designlib/loops/loopfind.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/msplit.h"

// Line types at or above this mark pieces cut at a crossing.
#define FOLD_WORK_MARK 30000

LayerInfo *panelPrintGroupLayer(LayerNode *node, int16_t layerType, int16_t attrCode, int section,
                                FoldPanel *panel)
{
    if (node == nullptr || panel == nullptr)
        return nullptr;
    LayerNode **target = section == FOLD_GROUP_BACKPRINT ? &panel->backprintLayer : &panel->printLayer;
    if (*target == nullptr)
        *target = layerNewNamed(section == FOLD_GROUP_BACKPRINT ? "BACKPRINT" : "PRINT");
    char name[16];
    int key;
    if (section == FOLD_GROUP_OUTLINE) {
        std::snprintf(name, sizeof(name), "JQ");
        key = FOLD_OUTLINE_GROUP_KEY;
    } else {
        // The outline group (key 90) is filed after the print groups, so
        // the last key is a group's; the floor only guards odd layers.
        int m = layerLastKey(*target) - 98;
        if (m < 1)
            m = 1;
        key = 99 + m;
        std::snprintf(name, sizeof(name), "F%d", m);
    }
    if (key > FOLD_PRINT_GROUP_KEY_MAX) {
        nodeFreeTree(&node);
        return nullptr;
    }
    layerAdd(node, name, static_cast<int16_t>(key), *target);
    node->info->layerType = layerType;
    node->info->attrCode = attrCode;
    return node->info;
}

Contour *chainClosedLoops(const DesignElement *list)
{
    DesignElement *copy = elemCopyList(list);
    if (copy == nullptr)
        return nullptr;
    LayerNode *tree = nullptr;
    layerBuild(copy, 0, &tree);
    // The loop finder takes only elements that meet at their ends: a
    // window whose sides overshoot its corners would stay open otherwise.
    loopSplitTrees(tree, tree);
    Contour *contours = nullptr;
    DesignElement *gaps = nullptr;
    float areaSum = 0, areaDiff = 0;
    int16_t outer = 0, count = 0, level = 0;
    loopFindLoops(LOOP_MODE_OPEN, 0.005f, &tree, &gaps, &areaSum, &areaDiff, &outer, &contours, &count,
                  &level);
    nodeFreeTree(&tree);
    elemFreeList(&gaps);
    Contour *kept = nullptr;
    Contour **tail = &kept;
    while (contours != nullptr) {
        Contour *c = contours;
        contours = c->next;
        c->next = nullptr;
        if (c->orientationClass == LOOP_CLASS_OPEN || chainSignedArea(c->elements) < 0) {
            contourFree(&c);
            continue;
        }
        for (DesignElement *e = c->elements; e != nullptr; e = e->next)
            if (e->lineType >= FOLD_WORK_MARK)
                e->lineType = static_cast<int16_t>(e->lineType - FOLD_WORK_MARK);
        *tail = c;
        tail = &c->next;
    }
    return kept;
}

DesignElement *chainClosedLoopElements(const DesignElement *list)
{
    Contour *loops = chainClosedLoops(list);
    DesignElement *result = nullptr;
    for (Contour *c = loops; c != nullptr; c = c->next)
        elemConcat(elemCopyList(c->elements), &result);
    contourFreeList(&loops);
    return result;
}

int16_t panelOutlineKind(const DesignElement *outline)
{
    for (const DesignElement *e = outline; e != nullptr && e->next != nullptr; e = e->next) {
        if (e->next->lineType == kLineTypeBridge)
            return 2;
        Point2 end, start;
        elemEnd(e, &end);
        elemStart(e->next, &start);
        if (!geomSamePoint(&end, &start))
            return 2;
    }
    return 1;
}

static LayerNode *findChild(Design *document, LayerNode *parent, const char *format, int number)
{
    if (parent == nullptr)
        return nullptr;
    char path[32];
    std::snprintf(path, sizeof(path), format, number);
    return layerFind(document, parent, path);
}

static int structureCount(const FoldState *state)
{
    int n = 0;
    for (const FoldStructure *s = state->structures; s != nullptr; s = s->next)
        n++;
    return n;
}

// The crease elements of the folds live in the piece layer, which filing
// frees: each fold keeps the outline element lying on it instead, which
// carries the crease's line type.
static void detachCreases(FoldStructure *structure)
{
    for (FoldLine *f = structure->folds; f != nullptr; f = f->next)
        if (f->crease != nullptr)
            f->crease = f->edgeA != nullptr ? f->edgeA : f->edgeB;
}

static void addIfPresent(LayerNode *node, const char *name, int key, LayerNode *parent)
{
    if (node != nullptr && parent != nullptr)
        layerAdd(node, name, static_cast<int16_t>(key), parent);
}

void fstructFileLayers(Design *document, FoldStructure *structure, LayerNode *pieceLayer)
{
    if (document == nullptr || document->fold == nullptr || structure == nullptr)
        return;
    FoldState *state = document->fold;
    detachCreases(structure);
    int n = structureCount(state);
    int keyBase = 0;
    if (pieceLayer != nullptr && pieceLayer->parent != nullptr)
        nodeRemove(pieceLayer);
    LayerNode *unfolded = layerFind(document, document->root, "UNFOLDED");
    if (n <= 1) {
        // A build after folding meets the last build's tree, whose
        // structures the build released first: it goes, and the emptied
        // piece layer node takes its place.
        if (unfolded != nullptr) {
            nodeRemove(unfolded);
            nodeFreeTree(&unfolded);
        }
        if (pieceLayer != nullptr)
            nodeClear(pieceLayer);
        else
            pieceLayer = layerNewNamed("UNFOLDED");
        layerAdd(pieceLayer, "UNFOLDED", FOLD_UNFOLDED_KEY, document->root);
    } else {
        nodeFreeTree(&pieceLayer);
        if (unfolded == nullptr)
            layerAdd(layerNewNamed("UNFOLDED"), "UNFOLDED", FOLD_UNFOLDED_KEY, document->root);
        else
            keyBase = layerLastKey(unfolded);
    }
    unfolded = layerFind(document, document->root, "UNFOLDED");
    state->unfoldedLayer = unfolded;
    state->structureCount = n;
    char name[32];
    std::snprintf(name, sizeof(name), "D%d", n);
    layerAdd(layerNewNamed(name), name, static_cast<int16_t>(keyBase + 10), unfolded);
    int k = 1;
    for (FoldPanel *p = structure->panels; p != nullptr; p = p->next, k++) {
        LayerNode *piece = findChild(document, document->root, "UNFOLDED:D%d", n);
        std::snprintf(name, sizeof(name), "FACE%d", k);
        LayerNode *face = layerNewNamed(name);
        layerAdd(face, name, static_cast<int16_t>(10 * k), piece);
        face = findChild(document, piece, "FACE%d", k);
        DesignElement *outline = elemCopyList(p->outline);
        chainDropSpikes(&outline);
        DesignElement *loops = chainClosedLoopElements(outline);
        elemFreeList(&outline);
        for (DesignElement *e = loops; e != nullptr; e = e->next)
            if (e->lineType <= 98)
                e->lineType = 14;
        LayerNode *group = nullptr;
        layerBuild(loops, 0, &group);
        if (group != nullptr)
            panelPrintGroupLayer(group, FOLD_OUTLINE_GROUP_TYPE, FOLD_GROUP_ATTR_CODE, FOLD_GROUP_OUTLINE, p);
        addIfPresent(p->outsideLayer, "OUTSIDE", FOLD_OUTSIDE_KEY, face);
        addIfPresent(p->insideLayer, "INSIDE", FOLD_INSIDE_KEY, face);
        addIfPresent(p->printLayer, "PRINT", FOLD_PRINT_KEY, face);
        addIfPresent(p->backprintLayer, "BACKPRINT", FOLD_BACKPRINT_KEY, face);
    }
    fstructRelinkLayers(document, structure);
}

static void relinkPanel(Design *document, FoldPanel *panel)
{
    LayerNode *face = panel->faceLayer;
    panel->outsideLayer = face != nullptr ? layerFind(document, face, "OUTSIDE") : nullptr;
    DesignElement *outline = nullptr;
    nodeCollectElements(panel->outsideLayer, &outline);
    panel->outline = outline;
    panel->outlineKind = panelOutlineKind(outline);
    panel->insideLayer = face != nullptr ? layerFind(document, face, "INSIDE") : nullptr;
    DesignElement *inside = nullptr;
    nodeCollectElements(panel->insideLayer, &inside);
    panel->inside = inside;
    panel->printLayer = face != nullptr ? layerFind(document, face, "PRINT") : nullptr;
    panel->backprintLayer = face != nullptr ? layerFind(document, face, "BACKPRINT") : nullptr;
}

void fstructRelinkLayers(Design *document, FoldStructure *structure)
{
    if (document == nullptr || document->fold == nullptr)
        return;
    FoldState *state = document->fold;
    state->unfoldedLayer = layerFind(document, document->root, "UNFOLDED");
    int position = 1;
    for (FoldStructure *s = state->structures; s != nullptr; s = s->next, position++) {
        s->pieceLayer = findChild(document, state->unfoldedLayer, "D%d", position);
        if (s->pieceLayer == nullptr || nodeIsEmpty(s->pieceLayer)) {
            // Borrow an earlier structure's layer; the search ends at the
            // first structure even when its layer is empty too.
            int index = s->pieceIndex;
            for (;;) {
                FoldStructure *owner = fstructByNumber(document, index);
                LayerNode *layer = owner != nullptr ? owner->pieceLayer : nullptr;
                if (layer != nullptr && !nodeIsEmpty(layer)) {
                    s->pieceLayer = layer;
                    break;
                }
                if (index <= 1)
                    break;
                index--;
                s->pieceIndex = static_cast<int16_t>(index);
            }
        }
        int k = 1;
        for (FoldPanel *p = s->panels; p != nullptr; p = p->next, k++) {
            p->faceLayer = findChild(document, s->pieceLayer, "FACE%d", k);
            if (s == structure)
                relinkPanel(document, p);
        }
    }
}
