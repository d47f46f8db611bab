// Panel contents: the print walk over a piece layer, the distribution of
// what it collects onto the panels, and panel cleaning. See panelcontents.h.
#include "designlib/fold/panelcontents.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "designlib/core/xform.h"
#include "designlib/doc/chain.h"
#include "designlib/doc/curve.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/doc/query.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/classify.h"
#include "designlib/planar/clip.h"
#include "designlib/fold/flatten.h"
#include "designlib/fold/foldlayers.h"
#include "designlib/loops/loopfind.h"
#include "designlib/planar/loopregion.h"
#include "designlib/planar/msplit.h"
#include "designlib/fold/panelsearch.h"
#include "designlib/planar/split.h"

// ---- The walk --------------------------------------------------------------------

static bool isCurve(const DesignElement *e)
{
    return e->kind == ELEM_LINE || e->kind == ELEM_BEZIER;
}

// Whether a print layer's group begin marks the board colour: named "JQ"
// followed by nothing or a number of at least 1 (blanks ignored), with
// attribute code 10.
static bool isBoardColourLayer(const DesignElement *group, int16_t attrCode)
{
    if (attrCode != 10 || group->group.name[0] != 'J' || group->group.name[1] != 'Q')
        return false;
    long number = 0;
    bool digits = false;
    for (int i = 2; i < ELEM_GROUP_NAME_LEN; i++) {
        char c = group->group.name[i];
        if (c == ' ' || c == '\0')
            continue;
        if (c < '0' || c > '9')
            return false;
        digits = true;
        number = number * 10 + (c - '0');
    }
    return !digits || number >= 1;
}

static void collect(PrintWalk *walk, DesignElement *copy)
{
    elemAppendTail(copy, &walk->collected, &walk->collectedTail);
}

static bool takenInOutsidePasses(const DesignElement *e)
{
    int t = e->lineType;
    bool special = t == 100 || t == 15 || t == 205 || t == 206 || t == 223 || t == 224;
    if (faceIsStraightCrease(e) || t == 7 || t < 1 || t > 9)
        return special;
    return true;
}

static void walkElement(PrintWalk *walk, const DesignElement *e)
{
    if (walk->groupDepth > 0) {
        if (e->lineType == 98)
            return;
        DesignElement *copy = elemCopy(e);
        copy->line.penWeight = 0;
        copy->line.auxType = 0;
        if (copy->lineType < 20)
            copy->lineType = 14;
        collect(walk, copy);
        return;
    }
    int16_t counter = e->line.penWeight;
    if (!(walk->mode > 1 || counter > 0 || e->lineType == 100) || elemLength(e) <= 0.005f)
        return;
    if (walk->mode <= 1 && !takenInOutsidePasses(e))
        return;
    DesignElement *copy = elemCopy(e);
    if (walk->mode <= 1) {
        copy->line.penWeight = 0;
        copy->line.auxType = 0;
    }
    if (copy->lineType == 100)
        copy->lineType = 3;
    collect(walk, copy);
}

// Returns whether the layer's contents are to be skipped.
static bool walkGroupBegin(PrintWalk *walk, const DesignElement *g, int level, int16_t *outsideClass,
                           int16_t *insideClass)
{
    int c = g->lineType;
    bool printPass = walk->mode == PRINT_WALK_PRINT || walk->mode == PRINT_WALK_PIECES_PRINT;
    if (c == PRINT_CLASS_INSIDE_SECTION) {
        walk->insideDepth = level;
        if (printPass)
            walk->section = 2;
        return false;
    }
    if (c == PRINT_CLASS_SKIPPED)
        return true;
    if (c < PRINT_CLASS_FIRST || c > PRINT_CLASS_LAST)
        return false;
    int16_t attrCode = c > PRINT_CLASS_FIRST ? g->group.attr.code : 0;
    if (c > PRINT_CLASS_FIRST && attrCode > 0) {
        panelFlushGroup(walk);
        if (walk->groupAttrCode == 0 && attrCode % 10 > 0) {
            walk->groupAttrCode = attrCode;
            walk->groupClass = static_cast<int16_t>(c);
            walk->groupAttrSize = g->group.attr.size;
        }
        walk->groupDepth = level;
    }
    walk->currentClass = static_cast<int16_t>(c);
    if (walk->firstPrintDepth == 0)
        walk->firstPrintDepth = level;
    if (walk->mode <= 1 && isBoardColourLayer(g, attrCode)) {
        if (walk->insideDepth > 0)
            *insideClass = static_cast<int16_t>(c);
        else
            *outsideClass = static_cast<int16_t>(c);
        return true;
    }
    return false;
}

static void walkGroupEnd(PrintWalk *walk, int level)
{
    bool printPass = walk->mode == PRINT_WALK_PRINT || walk->mode == PRINT_WALK_PIECES_PRINT;
    if (walk->insideDepth > 0 && level == walk->insideDepth) {
        walk->insideDepth = 0;
        if (printPass)
            walk->section = 1;
    }
    if (walk->groupDepth > 0 && level == walk->groupDepth) {
        panelFlushGroup(walk);
        walk->groupDepth = 0;
        walk->groupAttrCode = 0;
        if (level == walk->firstPrintDepth) {
            walk->currentClass = PRINT_CLASS_FIRST;
            walk->firstPrintDepth = 0;
        }
    }
}

void piecePrintWalk(Design *document, LayerNode *pieceLayer, FoldPanel *panels, int mode,
                    int16_t *outsideClass, int16_t *insideClass)
{
    *outsideClass = 0;
    *insideClass = 0;
    PrintWalk walk = {};
    walk.document = document;
    walk.mode = mode;
    walk.section = (mode == PRINT_WALK_PRINT || mode == PRINT_WALK_PIECES_PRINT) ? 1 : 0;
    walk.cutLinesOnly = mode >= PRINT_WALK_PIECES_OUTSIDE;
    walk.panels = panels;
    walk.currentClass = PRINT_CLASS_FIRST;
    if (pieceLayer == nullptr)
        return;
    ElementQuery *q = nullptr;
    queryOpenLayer(pieceLayer, nullptr, GEOM_TOL, xformIdentity(), &q);
    if (q == nullptr)
        return;
    q->markerMode = 1;
    DesignElement *e;
    while ((q = queryNext(&q, &e)) != nullptr) {
        if (e == nullptr)
            continue;
        if (e->kind == ELEM_GROUP) {
            // The marker's level is the layer's own; its end comes at the same level.
            if (walkGroupBegin(&walk, e, queryLayerLevel(q), outsideClass, insideClass))
                queryLeaveLayer(q);
            elemFree(&e);
        } else if (e->kind == ELEM_GROUP_END) {
            walkGroupEnd(&walk, queryLayerLevel(q));
            elemFree(&e);
        } else if (isCurve(e)) {
            walkElement(&walk, e);
        }
    }
    panelFlushGroup(&walk);
}

void panelFlushGroup(PrintWalk *walk)
{
    DesignElement *collection = walk->collected;
    walk->collected = nullptr;
    walk->collectedTail = nullptr;
    if (walk->groupDepth == 0 || walk->section == 0 || walk->groupAttrCode == 0)
        panelTakeGroup(walk, collection, walk->currentClass);
    else
        panelTakeGroup(walk, collection, walk->groupClass);
}

// ---- Distribution ------------------------------------------------------------------

static void listBox(const DesignElement *list, BBox *box)
{
    geomBBoxEmpty(box);
    for (const DesignElement *e = list; e != nullptr; e = e->next) {
        BBox b;
        elemBBox(e, &b);
        geomBBoxUnion(&b, box);
    }
}

static bool hasType(const DesignElement *list, int lineType)
{
    for (const DesignElement *e = list; e != nullptr; e = e->next)
        if (e->lineType == lineType)
            return true;
    return false;
}

static bool hasOtherThan(const DesignElement *list, int lineType)
{
    for (const DesignElement *e = list; e != nullptr; e = e->next)
        if (e->lineType != lineType)
            return true;
    return false;
}

// Files each contour as a print group of the panel; consumes the list.
static void fileContours(Contour *contours, int16_t layerClass, int section, FoldPanel *panel)
{
    while (contours != nullptr) {
        Contour *c = contours;
        contours = c->next;
        DesignElement *elements = c->elements;
        if (c->tree != nullptr)
            nodeFreeTreeKeep(&c->tree);
        contourRelease(&c);
        LayerNode *layer = nullptr;
        layerBuild(elements, 1, &layer);
        if (layer != nullptr)
            panelPrintGroupLayer(layer, layerClass, 10, section, panel);
    }
}

// The intersection of region (copied) with list (consumed).
static Contour *intersect(const DesignElement *region, DesignElement *list)
{
    Contour *out = nullptr;
    DesignElement *a = elemCopyList(region);
    if (a == nullptr || list == nullptr) {
        elemFreeList(&a);
        elemFreeList(&list);
        return nullptr;
    }
    LayerNode *treeA = nullptr, *treeB = nullptr;
    layerBuild(a, 0, &treeA);
    layerBuild(list, 0, &treeB);
    loopRegionIntersect(a, treeA, list, treeB, 0, &out);
    nodeFreeTree(&treeA);
    return out;
}

static void takePrintGroup(PrintWalk *walk, const DesignElement *collection, int16_t layerClass,
                           FoldPanel *panel)
{
    DesignElement *copy = elemCopyList(collection);
    Contour *pieces = nullptr;
    if (!chainHasGap(copy) && !chainHasGap(panel->outline)) {
        if (hasType(panel->outline, kLineTypeBridge)) {
            DesignElement *loops = chainClosedLoopElements(panel->outline);
            pieces = intersect(loops, copy);
            elemFreeList(&loops);
        } else {
            pieces = intersect(panel->outline, copy);
        }
    } else {
        DesignElement *regionSource = panel->outline;
        DesignElement *cuts = nullptr;
        if (walk->cutLinesOnly && hasOtherThan(panel->outline, 1)) {
            cuts = elemCopyType(1, panel->outline);
            regionSource = cuts;
        }
        DesignElement *region = chainClosedLoopElements(regionSource);
        elemFreeList(&cuts);
        Contour *loops = chainClosedLoops(copy);
        elemFreeList(&copy);
        for (Contour *l = loops; l != nullptr; l = l->next) {
            Contour *part = intersect(region, elemCopyList(l->elements));
            while (part != nullptr) {
                Contour *c = part;
                part = c->next;
                c->next = nullptr;
                contourAppend(c, &pieces);
            }
        }
        contourFreeList(&loops);
        elemFreeList(&region);
    }
    fileContours(pieces, layerClass, walk->section, panel);
}

// An arc piece that only doubles an outline element (a rounded corner
// seen from inside).
static bool doublesOutline(const DesignElement *piece, const DesignElement *outline)
{
    if (piece->kind != ELEM_LINE || piece->line.seg.radius <= 0 || std::fabs(piece->line.seg.sweep) >= 0.5f)
        return false;
    Point2 ps, pe, pm;
    elemStart(piece, &ps);
    elemEnd(piece, &pe);
    elemMidPoint(piece, &pm);
    for (const DesignElement *o = outline; o != nullptr; o = o->next) {
        Point2 os, oe, om;
        elemStart(o, &os);
        elemEnd(o, &oe);
        bool same = (geomSamePoint(&ps, &os) && geomSamePoint(&pe, &oe)) ||
                    (geomSamePoint(&ps, &oe) && geomSamePoint(&pe, &os));
        if (!same)
            continue;
        elemMidPoint(o, &om);
        if (geomDistance(pm.x, pm.y, om.x, om.y) < 0.1f)
            return true;
    }
    return false;
}

static void takeInsideElements(const DesignElement *collection, FoldPanel *panel)
{
    DesignElement *copy = elemCopyList(collection);
    loopClipToRegion(panel->outline, nullptr, 1, 0, 0, &copy);
    DesignElement **link = &copy;
    while (*link != nullptr) {
        DesignElement *e = *link;
        if (doublesOutline(e, panel->outline)) {
            *link = e->next;
            e->next = nullptr;
            elemFree(&e);
        } else {
            link = &e->next;
        }
    }
    elemConcat(copy, &panel->inside);
}

void panelTakeGroup(PrintWalk *walk, DesignElement *collection, int16_t layerClass)
{
    bool printGroup = walk->groupDepth > 0;
    if (collection == nullptr || printGroup != (walk->section > 0)) {
        elemFreeList(&collection);
        return;
    }
    BBox box;
    listBox(collection, &box);
    if (printGroup && chainSignedArea(collection) < 0)
        elemReverseList(&collection);
    for (FoldPanel *p = walk->panels; p != nullptr; p = p->next) {
        if (p->fallback)
            continue;
        BBox pb;
        listBox(p->outline, &pb);
        if (!geomBBoxOverlap(&pb, &box))
            continue;
        if (printGroup)
            takePrintGroup(walk, collection, layerClass, p);
        else
            takeInsideElements(collection, p);
    }
    elemFreeList(&collection);
}

// ---- Panels and points ----------------------------------------------------------------

FoldPanel *panelAtPoint(FoldPanel *first, const Point2 *point)
{
    for (FoldPanel *p = first; p != nullptr; p = p->next) {
        if (p->fallback || p->outsideLayer == nullptr)
            continue;
        float angle;
        bool notOneChain;
        if (loopClassifyPointEx(point, p->outsideLayer, &angle, &notOneChain) == LOOP_INSIDE)
            return p;
    }
    return nullptr;
}

static bool sameEnds(const DesignElement *e, const Point2 *s, const Point2 *t)
{
    Point2 a, b;
    elemStart(e, &a);
    elemEnd(e, &b);
    return (geomSamePoint(&a, s) && geomSamePoint(&b, t)) || (geomSamePoint(&a, t) && geomSamePoint(&b, s));
}

void elemFindSameEnds(DesignElement **element, DesignElement *list)
{
    if (*element == nullptr) {
        return;
    }
    Point2 s, t;
    elemStart(*element, &s);
    elemEnd(*element, &t);
    *element = nullptr;
    for (DesignElement *e = list; e != nullptr; e = e->next)
        if (isCurve(e) && sameEnds(e, &s, &t)) {
            *element = e;
            return;
        }
}

// ---- Cleaning ------------------------------------------------------------------------

namespace {

// A fold edge on a panel whose outline elements are about to be replaced.
struct EdgeRef {
    DesignElement **slot;
    Point2 start, end;
};

void recordEdges(FoldStructure *structure, FoldPanel *panel, std::vector<EdgeRef> *edges)
{
    for (FoldLine *f = structure != nullptr ? structure->folds : nullptr; f != nullptr; f = f->next) {
        DesignElement **slots[2] = {f->panelA == panel ? &f->edgeA : nullptr,
                                    f->panelB == panel ? &f->edgeB : nullptr};
        for (DesignElement **slot : slots) {
            if (slot == nullptr || *slot == nullptr)
                continue;
            EdgeRef r;
            r.slot = slot;
            elemStart(*slot, &r.start);
            elemEnd(*slot, &r.end);
            edges->push_back(r);
        }
    }
}

void remapEdges(const std::vector<EdgeRef> &edges, DesignElement *outline)
{
    for (const EdgeRef &r : edges) {
        *r.slot = nullptr;
        for (DesignElement *e = outline; e != nullptr; e = e->next)
            if (isCurve(e) && sameEnds(e, &r.start, &r.end)) {
                *r.slot = e;
                break;
            }
    }
}

// The elements of a tree as a list; the tree's nodes are freed.
DesignElement *takeElements(LayerNode **tree)
{
    DesignElement *list = nullptr;
    nodeCollectElements(*tree, &list);
    nodeFreeTreeKeep(tree);
    return list;
}

// Removes from list what lies on region (region not changed), or overlaps
// within list itself when region is null.
void removeCovered(DesignElement **list, LayerNode *region, float tolerance)
{
    if (*list == nullptr)
        return;
    LayerNode *tree = nullptr;
    layerBuild(*list, 0, &tree);
    splitOverlaps(tree, region != nullptr ? region : tree, tolerance);
    *list = takeElements(&tree);
}

// Children of a layer in key order.
std::vector<LayerNode *> childLayers(LayerNode *layer)
{
    std::vector<LayerNode *> children;
    int key = -32769;
    for (;;) {
        int next = 0;
        layerKeyAfter(layer, key, &next);
        if (next == LAYER_KEY_NONE || next <= key || next > 30000)
            break;
        key = next;
        LayerNode *child = nullptr;
        layerFindKey(layer, key, &child);
        if (child != nullptr)
            children.push_back(child);
    }
    return children;
}

bool startsWith(const LayerNode *layer, const char *prefix)
{
    return layer->info != nullptr && std::strncmp(layer->info->name, prefix, std::strlen(prefix)) == 0;
}

// Files the cut lines by loops and sorts their elements into holes and
// open pieces (copies); the cuts are consumed.
void fileCuts(DesignElement *cuts, DesignElement **holes, DesignElement **open)
{
    bool beziers = false;
    for (DesignElement *e = cuts; e != nullptr; e = e->next)
        beziers = beziers || e->kind == ELEM_BEZIER;
    DesignElement *spare = beziers ? elemCopyList(cuts) : nullptr;
    LayerNode *tree = nullptr;
    for (int attempt = 0; attempt < 2; attempt++) {
        layerBuild(cuts, 0, &tree);
        if (tree == nullptr)
            break;
        loopSplitTrees(tree, tree);
        DesignElement *gaps = nullptr;
        float areaSum, areaDiff;
        int16_t outer;
        loopFindLoopsLayer(LOOP_MODE_OPEN, 0.01f, &tree, &gaps, &areaSum, &areaDiff, &outer);
        elemFreeList(&gaps);
        if (!nodeIsEmpty(tree) || spare == nullptr)
            break;
        nodeFreeTree(&tree);
        elemApproxBeziers(&spare);
        cuts = spare;
        spare = nullptr;
    }
    elemFreeList(&spare);
    if (tree == nullptr)
        return;
    for (LayerNode *group : childLayers(tree)) {
        DesignElement *all = nullptr;
        if (group->type == NODE_LEAF) {
            elemConcat(elemCopy(group->element), open);
            continue;
        }
        bool closed = false;
        if (startsWith(group, "INSIDE") || startsWith(group, "OUTSIDE")) {
            std::vector<LayerNode *> loops = childLayers(group);
            if (!loops.empty()) {
                DesignElement *first = nullptr;
                nodeCollectElements(loops[0], &first);
                Point2 s, t;
                chainEnds(first, &s, &t);
                closed = first != nullptr && geomSamePoint(&s, &t);
            }
        }
        nodeCollectElements(group, &all);
        elemConcat(elemCopyList(all), closed ? holes : open);
    }
    nodeFreeTree(&tree);
}

// Drops runs of connected pieces shorter than 0.5 in total.
void dropShortRuns(DesignElement **list)
{
    DesignElement *kept = nullptr, *keptTail = nullptr;
    DesignElement *e = *list;
    *list = nullptr;
    while (e != nullptr) {
        DesignElement *runStart = e, *runEnd = e;
        float length = elemLength(e);
        while (runEnd->next != nullptr) {
            Point2 a, b;
            elemEnd(runEnd, &a);
            elemStart(runEnd->next, &b);
            if (!geomSamePoint(&a, &b))
                break;
            runEnd = runEnd->next;
            length += elemLength(runEnd);
        }
        e = runEnd->next;
        runEnd->next = nullptr;
        if (length < 0.5f) {
            elemFreeList(&runStart);
        } else {
            if (kept == nullptr)
                kept = runStart;
            else
                keptTail->next = runStart;
            keptTail = runEnd;
        }
    }
    *list = kept;
}

}  // namespace

void panelReplaceOutline(FoldStructure *structure, FoldPanel *panel, DesignElement *outline)
{
    std::vector<EdgeRef> edges;
    recordEdges(structure, panel, &edges);
    nodeFreeTree(&panel->outsideLayer);
    panel->outline = outline;
    layerBuild(outline, 1, &panel->outsideLayer);
    remapEdges(edges, outline);
}

void panelClean(FoldStructure *structure, FoldPanel *panel)
{
    if (panel->inside == nullptr && panel->outlineKind != 2)
        return;
    bool noCreases = structure != nullptr && structure->noCreases;
    DesignElement *inside = panel->inside;
    panel->inside = nullptr;
    if (panel->insideLayer != nullptr) {
        // The list lives in the layer's leaves: take it out of them.
        nodeFreeTreeKeep(&panel->insideLayer);
    }
    removeCovered(&inside, panel->outsideLayer, 0.005f);
    DesignElement *cuts = elemTakeType(1, &inside);
    removeCovered(&inside, nullptr, 0.005f);

    DesignElement *holes = nullptr, *open = nullptr;
    fileCuts(cuts, &holes, &open);
    elemConcat(inside, &open);
    dropShortRuns(&open);

    std::vector<EdgeRef> edges;
    recordEdges(structure, panel, &edges);
    if (holes != nullptr) {
        removeCovered(&holes, panel->outsideLayer, 0.005f);
        DesignElement *outline = takeElements(&panel->outsideLayer);
        elemConcat(holes, &outline);
        panel->outline = outline;
        layerBuild(outline, 1, &panel->outsideLayer);
    }
    if (holes != nullptr || panel->outlineKind == 2) {
        DesignElement *gaps = nullptr;
        float areaSum, areaDiff;
        int16_t outer;
        loopFindLoopsLayer(LOOP_MODE_FACE, 0.01f, &panel->outsideLayer, &gaps, &areaSum, &areaDiff, &outer);
        elemFreeList(&gaps);
        int loops = 0;
        for (LayerNode *child : childLayers(panel->outsideLayer)) {
            if (child->info != nullptr && child->info->layerType == 1000)
                loops++;
            if (loops >= 2) {
                nodeRemove(child);
                nodeFreeTree(&child);
            }
        }
        DesignElement *outline = nullptr;
        nodeCollectElements(panel->outsideLayer, &outline);
        panel->outline = outline;
        panel->outlineKind = 2;
        remapEdges(edges, panel->outline);
    }

    removeCovered(&open, nullptr, 0.01f);
    DesignElement *flat = elemFlatten(noCreases ? -1.0f : 0.0f, open);
    elemFreeList(&open);
    panel->inside = flat;
    if (flat != nullptr)
        layerBuild(flat, 0, &panel->insideLayer);
}
