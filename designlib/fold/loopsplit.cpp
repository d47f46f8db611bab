// Tools of the outline analysis on loops of cut lines, and the numbering
// of structures and folds that ends a build.
#include "designlib/fold/loopsplit.h"

#include <cmath>
#include <set>
#include <vector>

#include "designlib/core/xform.h"
#include "designlib/doc/chain.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/offset.h"

float contourListLength(const Contour *list)
{
    float total = 0;
    for (const Contour *c = list; c != nullptr; c = c->next)
        total += elemListLength(c->elements);
    return total;
}

void contourDropSmall(float size, float factor, Contour **list)
{
    Contour **link = list;
    while (*link != nullptr) {
        Contour *c = *link;
        BBox box;
        elemListBBox(c->elements, &box);
        float w = box.xmax - box.xmin, h = box.ymax - box.ymin;
        bool small = c->elements == nullptr || w < size || h < size ||
                     std::fabs(chainSignedArea(c->elements)) < (w + h) * factor;
        if (small) {
            *link = c->next;
            c->next = nullptr;
            contourFree(&c);
        } else {
            link = &c->next;
        }
    }
}

void chainRotateToPoint(const Point2 *p, DesignElement **chain)
{
    if (chain == nullptr || *chain == nullptr)
        return;
    float fraction = 0;
    Point2 foot;
    DesignElement *e = chainNearestElem(*chain, p, &fraction, &foot);
    if (e == nullptr)
        return;
    DesignElement *before = nullptr, *after = nullptr;
    chainSplit(*chain, &foot, e, fraction, &before, &after);
    elemFreeList(chain);
    elemConcat(before, &after);
    *chain = after;
}

bool chainIsNarrow(const DesignElement *chain)
{
    DesignElement *copy = elemCopyList(chain);
    float area = chainSignedArea(copy);
    if (area < 0)
        elemReverseList(&copy);
    DesignElement *inner = offsOffsetOutline(-5.0f, 1, 1, copy);
    bool narrow = inner == nullptr || std::fabs(area) > 2.0f * std::fabs(chainSignedArea(inner));
    elemFreeList(&inner);
    elemFreeList(&copy);
    return narrow;
}

bool loopSplitAtTouch(Contour *loop)
{
    if (loop == nullptr || loop->elements == nullptr)
        return false;
    std::vector<DesignElement *> items;
    for (DesignElement *e = loop->elements; e != nullptr; e = e->next)
        items.push_back(e);
    int n = static_cast<int>(items.size());
    int a = -1, b = -1;
    for (int i = n - 2; i >= 0 && a < 0; i--) {
        Point2 ea;
        elemEnd(items[i], &ea);
        for (int j = n - 1; j > i; j--) {
            Point2 eb;
            elemEnd(items[j], &eb);
            if (geomSamePoint(&ea, &eb)) {
                a = i;
                b = j;
                break;
            }
        }
    }
    if (a < 0)
        return false;
    nodeFreeTreeKeep(&loop->tree);
    // New loop: a+1 .. b; this loop: 0 .. a, b+1 .. n-1.
    for (int i = a + 1; i < b; i++)
        items[i]->next = items[i + 1];
    items[b]->next = nullptr;
    items[a]->next = b + 1 < n ? items[b + 1] : nullptr;
    Contour *cut = nullptr;
    contourNew(&cut);
    cut->elements = items[a + 1];
    cut->orientationClass = loop->orientationClass;
    layerBuild(cut->elements, 0, &cut->tree);
    layerBuild(loop->elements, 0, &loop->tree);
    cut->next = loop->next;
    loop->next = cut;
    return true;
}

int fstructPiecesFromLoops(Contour **loops, FoldPanel **pieces)
{
    int count = 0;
    FoldPanel **tail = pieces;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    for (Contour *c = *loops; c != nullptr; c = c->next) {
        if (c->elements == nullptr) {
            nodeFreeTree(&c->tree);
            continue;
        }
        FoldPanel *p = foldPanelNew();
        p->outline = c->elements;
        p->outsideLayer = c->tree;
        p->faceLayer = c->tree;
        p->fallback = 0;
        c->elements = nullptr;
        c->tree = nullptr;
        *tail = p;
        tail = &p->next;
        count++;
    }
    contourReleaseList(loops);
    return count;
}

void fstructNumberStructures(Design *document)
{
    if (document == nullptr || document->fold == nullptr)
        return;
    int position = 1;
    for (FoldStructure *s = document->fold->structures; s != nullptr; s = s->next, position++) {
        if (s->layerOwner != nullptr)
            continue;
        s->layerOwner = s;
        s->pieceIndex = static_cast<int16_t>(position);
    }
}

void fstructNumberFolds(Design *document)
{
    if (document == nullptr || document->fold == nullptr)
        return;
    for (FoldStructure *s = document->fold->structures; s != nullptr; s = s->next) {
        int high = 0;
        for (FoldLine *f = s->foldOrder; f != nullptr; f = f->orderNext)
            if (!f->open && f->order > high)
                high = f->order;
        for (FoldLine *f = s->foldOrder; f != nullptr; f = f->orderNext)
            if (!f->open && f->order < 1)
                f->order = static_cast<int16_t>(++high);
        std::set<int> seen;
        for (FoldLine *f = s->foldOrder; f != nullptr; f = f->orderNext) {
            if (f->open)
                continue;
            if (!seen.insert(f->order).second)
                f->order = static_cast<int16_t>(++high);
            seen.insert(f->order);
        }
    }
}
