// The crease side of the box design file writer: the fold test that finds
// creases lying on a fold's hinge line, the pending crease chain of one fold
// and its flush (a special rule type for dashed or shortened creases, the
// crease names that carry the fold angles back), the cut lines held back
// until a flush, and the holes of the design that cut creases crossing them.
//
// Called only from boxwrite.cpp's drawing calls and group ends.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "designlib/core/geom.h"
#include "designlib/core/xform.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/doc/layer.h"
#include "designlib/planar/clip.h"
#include "designlib/loops/loopfind.h"
#include "designlib/planar/msplit.h"
#include "designlib/toolkit/boxwrite.h"

namespace {

const float kTol = 0.005f;
// Shorter lines are never matched to a fold: too short to tell a direction.
const float kShortestCandidate = 0.5f;
// A chain covering less than this share of its fold keeps its own pieces.
const float kShortChainShare = 0.15f;
const float kLoopTolerance = 0.01f;
// Clipping that leaves less than this keeps the crease whole.
const float kShortestClipped = 1.0f;

bool isCreaseType(int lineType)
{
    return lineType == 2 || lineType == 3 || lineType == 4 || lineType == 5 || lineType == 6 ||
           lineType == 15;
}

bool onHinge(const Segment *hinge, const Point2 *p)
{
    Point2 foot;
    float along = 0.0f;
    float offset = 0.0f;
    geomProject(p, hinge, &foot, &along, &offset);
    return std::fabs(offset) < kTol && along > -kTol && along < hinge->length + kTol;
}

float alongHinge(const Segment *hinge, const Point2 *p)
{
    Point2 foot;
    float along = 0.0f;
    float offset = 0.0f;
    geomProject(p, hinge, &foot, &along, &offset);
    return along;
}

bool runsFromTo(const DesignElement *e, const Point2 *from, const Point2 *to)
{
    Point2 start, end;
    elemStart(e, &start);
    elemEnd(e, &end);
    return geomSamePoint(&start, from) && geomSamePoint(&end, to);
}

// The last held line (kind 1) running from one point to the other, or null.
DesignElement *lastHeldLine(DesignElement *held, const Point2 *from, const Point2 *to)
{
    DesignElement *found = nullptr;
    for (DesignElement *e = held; e != nullptr; e = e->next)
        if (e->kind == ELEM_LINE && runsFromTo(e, from, to))
            found = e;
    return found;
}

int16_t pointageOf(const DesignElement *e)
{
    return e->kind == ELEM_BEZIER ? e->bezier.penWeight : e->line.penWeight;
}

// "(" + the group path without its leading ":" + "," + key / 100 + ")".
char *creaseName(const BoxWriter *w, int32_t key)
{
    const char *path = w->groupPath[0] == ':' ? w->groupPath + 1 : w->groupPath;
    char number[32];
    std::snprintf(number, sizeof number, ",%4.2f)", key * 0.01);
    std::string name = std::string("(") + path + number;
    return strdup(name.c_str());
}

void setName(FoldRecord *f, char *name)
{
    std::free(f->creaseName);
    f->creaseName = name;
}

// Writes every piece with its own style and a key of its own; the fold
// keeps no crease name.
void writePieces(BoxWriter *w, DesignElement *chain)
{
    for (DesignElement *e = chain; e != nullptr; e = e->next)
        boxWriteElement(w, e, boxNextKey(w));
}

struct Classified {
    int32_t kind;
    int32_t gapType;
    float cut;
    float gap;
    bool isShort;
};

Classified classify(const DesignElement *chain, const FoldRecord *fold)
{
    Classified c = {0, 0, 0.0f, 0.0f, false};
    float foldLength = fold->hinge.length;
    if (chain->next != nullptr) {
        float longestGap = 0.0f;
        float longestOther = 0.0f;
        int lastOtherType = 0;
        for (const DesignElement *e = chain; e != nullptr; e = e->next) {
            float length = elemLength(e);
            if (e->lineType == 2) {
                if (length > longestGap)
                    longestGap = length;
            } else {
                if (length > longestOther)
                    longestOther = length;
                lastOtherType = e->lineType;
            }
        }
        if (longestGap > 0.0f) {
            c.kind = lastOtherType == 4 ? 4 : 5;
            c.gapType = 2;
            c.cut = longestOther;
            c.gap = longestGap;
        } else {
            c.kind = lastOtherType == 4 ? 15 : 3;
            c.gapType = 0;
            c.cut = longestOther;
            Point2 firstEnd, secondStart;
            elemEnd(chain, &firstEnd);
            elemStart(chain->next, &secondStart);
            c.gap = alongHinge(&fold->hinge, &secondStart) - alongHinge(&fold->hinge, &firstEnd);
        }
    } else {
        float length = elemLength(chain);
        c.kind = chain->lineType == 1 ? 3 : chain->lineType;
        c.gapType = 0;
        c.cut = length;
        c.gap = (foldLength - length) / 2.0f;
    }
    c.isShort = elemListLength(chain) < kShortChainShare * foldLength;
    return c;
}

// The special code for the pattern: the last record with the same kind and
// lengths, else one past the largest; 0 when that would leave 41..79.
int32_t specialCodeFor(const BoxWriter *w, const Classified *c)
{
    int32_t match = 0;
    int32_t largest = 0;
    for (int32_t i = 0; i < w->foldCount; ++i) {
        const FoldRecord *f = &w->folds[i];
        if (f->specialCode > largest)
            largest = f->specialCode;
        if (f->specialCode > 0 && f->ruleKind == c->kind && std::fabs(f->cutLength - c->cut) <= kTol &&
            std::fabs(f->gapLength - c->gap) <= kTol)
            match = f->specialCode;
    }
    if (match > 0)
        return match;
    int32_t code = largest > 0 ? largest + 1 : BOX_FIRST_SPECIAL;
    return code <= BOX_LAST_SPECIAL ? code : 0;
}

// Writes the crease element (step 6): clipped by the holes, its longest
// piece named after its key for fold F (and the twin), every further piece
// a fold record of its own.
void writeNamedCrease(BoxWriter *w, DesignElement *element)
{
    int32_t foldIndex = w->chainFold;
    int32_t key = boxNextKey(w);
    w->lineType = element->lineType;
    w->pointage = pointageOf(element);
    boxClipByLoops(w, &element);
    if (!element)
        return;
    DesignElement *longest = element;
    for (DesignElement *e = element; e != nullptr; e = e->next)
        if (elemLength(e) > elemLength(longest))
            longest = e;
    boxWriteElement(w, longest, key);
    setName(&w->folds[foldIndex], creaseName(w, key));
    if (w->twinFold >= 0)
        setName(&w->folds[w->twinFold], creaseName(w, key));
    for (DesignElement *e = element; e != nullptr; e = e->next) {
        if (e == longest)
            continue;
        int32_t pieceKey = boxNextKey(w);
        boxWriteElement(w, e, pieceKey);
        FoldRecord copy = w->folds[foldIndex];
        copy.creaseName = creaseName(w, pieceKey);
        if (boxAppendFold(w, &copy) < 0)
            boxSetFailed(w);
        std::free(copy.creaseName);
    }
    elemFreeList(&element);
}

}  // namespace

namespace {

void appendWithTail(DesignElement **head, DesignElement **tail, DesignElement *element)
{
    if (element == nullptr)
        return;
    element->next = nullptr;
    if (*head == nullptr) {
        *head = element;
    } else {
        if (*tail == nullptr)
            elemLast(*head, tail);
        (*tail)->next = element;
    }
    *tail = element;
}

}  // namespace

void boxHoldElement(BoxWriter *w, DesignElement *element)
{
    appendWithTail(&w->held, &w->heldTail, element);
}

void boxChainElement(BoxWriter *w, DesignElement *element)
{
    appendWithTail(&w->chain, &w->chainTail, element);
}

int32_t boxAppendFold(BoxWriter *w, const FoldRecord *record)
{
    if (w->foldCount >= BOX_MAX_FOLDS)
        return -1;
    if (w->foldCount == w->foldCapacity) {
        int32_t capacity = w->foldCapacity < 8 ? 8 : 2 * w->foldCapacity;
        auto *grown = static_cast<FoldRecord *>(std::realloc(w->folds, sizeof(FoldRecord) * capacity));
        if (!grown)
            return -1;
        w->folds = grown;
        w->foldCapacity = capacity;
    }
    FoldRecord *f = &w->folds[w->foldCount];
    *f = *record;
    f->creaseName = record->creaseName ? strdup(record->creaseName) : nullptr;
    return w->foldCount++;
}

bool boxMatchFoldLine(BoxWriter *w, const DesignElement *line)
{
    const Segment *seg = &line->line.seg;
    if (seg->length < kShortestCandidate)
        return false;
    bool candidate = isCreaseType(line->lineType) || (line->lineType == 1 && w->chain != nullptr);
    if (!candidate)
        return false;
    Point2 points[3];
    geomSegPointAt(seg, seg->length * 0.5f, &points[0]);
    geomSegPointAt(seg, seg->length * 0.25f, &points[1]);
    geomSegPointAt(seg, seg->length * 0.75f, &points[2]);
    int32_t found = -1;
    int32_t twin = -1;
    for (int32_t j = 0; j < w->foldCount; ++j) {
        const Segment *hinge = &w->folds[j].hinge;
        if (!onHinge(hinge, &points[0]) || !onHinge(hinge, &points[1]) || !onHinge(hinge, &points[2]))
            continue;
        if (found < 0)
            found = j;
        else
            twin = j;
    }
    if (w->chain != nullptr && found != w->chainFold)
        boxFlushCreases(w);
    if (found < 0)
        return false;
    boxChainElement(w, elemCopy(line));
    w->chainFold = found;
    w->twinFold = twin;
    return line->lineType != 1;
}

void boxFlushCreases(BoxWriter *w)
{
    if (w->chain == nullptr) {
        boxWriteHeldLines(w);
        return;
    }
    if (w->held != nullptr) {
        boxLinkHeldCuts(w);
        if (!w->loopsBuilt)
            boxBuildLoops(w);
    }
    int16_t savedType = w->lineType;
    int16_t savedPointage = w->pointage;
    const FoldRecord *fold = &w->folds[w->chainFold];
    Classified c = classify(w->chain, fold);
    int32_t code = 0;
    if (c.cut > kTol && c.gap > kTol && !c.isShort)
        code = specialCodeFor(w, &c);
    if (code > 0) {
        FoldRecord *f = &w->folds[w->chainFold];
        f->ruleKind = c.kind;
        f->gapType = c.gapType;
        f->cutLength = c.cut;
        f->gapLength = c.gap;
        f->specialCode = code;
        DesignElement *element = w->chain;
        w->chain = element->next;
        element->next = nullptr;
        elemFreeList(&w->chain);
        if (element->kind != ELEM_LINE) {
            // Only lines reach a chain; keep the record kind a hinge fits.
            elemFree(&element);
            elemNew(&element, ELEM_LINE);
        }
        element->line.seg = f->hinge;
        element->lineType = static_cast<int16_t>(code);
        writeNamedCrease(w, element);
    } else if (w->chain->next != nullptr || c.isShort) {
        writePieces(w, w->chain);
        elemFreeList(&w->chain);
    } else {
        DesignElement *element = w->chain;
        w->chain = nullptr;
        writeNamedCrease(w, element);
    }
    elemFreeList(&w->chain);
    w->chainTail = nullptr;
    boxWriteHeldLines(w);
    w->lineType = savedType;
    w->pointage = savedPointage;
    w->chainFold = -1;
    w->twinFold = -1;
}

void boxWriteHeldLines(BoxWriter *w)
{
    int16_t savedType = w->lineType;
    int16_t savedPointage = w->pointage;
    for (DesignElement *e = w->held; e != nullptr; e = e->next) {
        if (e->kind != ELEM_LINE)
            continue;
        w->lineType = e->lineType;
        w->pointage = e->line.penWeight;
        boxWriteElement(w, e, boxNextKey(w));
    }
    elemFreeList(&w->held);
    w->heldTail = nullptr;
    w->lineType = savedType;
    w->pointage = savedPointage;
}

// Only held lines take part: the Bezier copies are held for the loops and
// their curves are in the stream already.
void boxLinkHeldCuts(BoxWriter *w)
{
    w->heldTail = nullptr;
    w->chainTail = nullptr;
    for (DesignElement *p = w->chain; p != nullptr; p = p->next) {
        Point2 start, end;
        elemStart(p, &start);
        elemEnd(p, &end);
        DesignElement *same = lastHeldLine(w->held, &start, &end);
        if (same) {
            elemDelete(&w->held, &same);
            continue;
        }
        DesignElement *next = p->next;
        if (!next)
            continue;
        Point2 nextStart;
        elemStart(next, &nextStart);
        DesignElement *bridge = lastHeldLine(w->held, &end, &nextStart);
        if (!bridge)
            continue;
        DesignElement *copy = elemCopy(bridge);
        elemDelete(&w->held, &bridge);
        if (!copy) {
            boxSetFailed(w);
            continue;
        }
        copy->next = next;
        p->next = copy;
        p = copy;  // the bridge joins pieces already looked at
    }
    if (w->chain == nullptr || w->chainFold < 0)
        return;
    const Segment *hinge = &w->folds[w->chainFold].hinge;
    Point2 first, last;
    chainEnds(w->chain, &first, &last);
    DesignElement *next;
    for (DesignElement *e = w->held; e != nullptr; e = next) {
        next = e->next;
        if (e->kind != ELEM_LINE)
            continue;
        bool before = runsFromTo(e, &hinge->start, &first);
        bool after = runsFromTo(e, &last, &hinge->end);
        if (!before && !after)
            continue;
        elemUnlink(e, &w->held);
        e->next = nullptr;
        if (before)
            elemPush(&w->chain, e);
        else
            elemAppend(&w->chain, e);
    }
}

// Holes only: an outline as the clip region would cut a crease that merely
// overhangs it down to its stubs.
void boxBuildLoops(BoxWriter *w)
{
    w->loopsBuilt = 1;
    DesignElement *cuts = elemCopyType(1, w->held);
    if (!cuts)
        return;
    LayerNode *tree = nullptr;
    layerBuild(cuts, 0, &tree);
    // The loop finder takes only elements that meet at their ends.
    loopSplitTrees(tree, tree);
    Contour *contours = nullptr;
    DesignElement *gaps = nullptr;
    float areaSum = 0.0f, areaDiff = 0.0f;
    int16_t outer = 0, count = 0, level = 0;
    loopFindLoops(LOOP_MODE_DEPTH, kLoopTolerance, &tree, &gaps, &areaSum, &areaDiff, &outer, &contours,
                  &count, &level);
    nodeFreeTree(&tree);
    elemFreeList(&gaps);
    while (contours != nullptr) {
        Contour *c = contours;
        contours = c->next;
        c->next = nullptr;
        if (c->orientationClass != LOOP_CLASS_HOLE) {
            contourFree(&c);
            continue;
        }
        c->next = w->loops;
        w->loops = c;
    }
}

void boxClipByLoops(BoxWriter *w, DesignElement **element)
{
    if (w->loops == nullptr || *element == nullptr)
        return;
    DesignElement *saved = elemCopy(*element);
    for (Contour *loop = w->loops; loop != nullptr && *element != nullptr; loop = loop->next) {
        BBox loopBox, box;
        geomBBoxEmpty(&loopBox);
        for (DesignElement *e = loop->elements; e != nullptr; e = e->next) {
            BBox one;
            elemBBox(e, &one);
            geomBBoxUnion(&one, &loopBox);
        }
        geomBBoxEmpty(&box);
        for (DesignElement *e = *element; e != nullptr; e = e->next) {
            BBox one;
            elemBBox(e, &one);
            geomBBoxUnion(&one, &box);
        }
        if (!geomBBoxOverlap(&loopBox, &box))
            continue;
        loopClipToRegion(loop->elements, nullptr, 0, 0, 0, element);
    }
    if (elemListLength(*element) < kShortestClipped) {
        elemFreeList(element);
        *element = saved;
        return;
    }
    elemFree(&saved);
    // Clipping marks its pieces' classes in their keys; the writer keys
    // them itself, and the style is the crease's own.
    for (DesignElement *e = *element; e != nullptr; e = e->next)
        e->orderKey = 0;
}
