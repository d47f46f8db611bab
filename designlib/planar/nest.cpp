// Contour nesting and hole bridging. Region intersection hands its result
// loops here; the loop finder's face-building mode nests its loops without
// merging them. Each pass takes the outermost remaining contour as an
// outline, gathers the contours inside it as holes (leaving islands and
// contours of other groups for later passes) and bridges the holes into it
// from right to left, so that a hole's ray may land on a hole bridged before.
#include "designlib/planar/nest.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/workbound.h"

#include <cmath>
#include <unordered_map>

#include "designlib/doc/chain.h"
#include "designlib/doc/curve.h"
#include "designlib/planar/cisect.h"
#include "designlib/planar/classify.h"
#include "designlib/planar/msplit.h"
#include "designlib/doc/query.h"
#include "designlib/core/xform.h"

// How far a bridge may land beyond the start of the element it hits when
// the ray meets the hit contour exactly at its first start: cutting there
// would leave nothing before the cut, and the hole could not be put between
// two pieces of the contour.
static const float kStartShift = 0.1f;

static bool isCurve(const DesignElement *e)
{
    return e != nullptr && (e->kind == ELEM_LINE || e->kind == ELEM_BEZIER);
}

static bool boxEmpty(const LayerNode *tree)
{
    return tree == nullptr || tree->box.xmin >= GEOM_BBOX_EMPTY_TEST;
}

void loopContourTakeTree(Contour *contour)
{
    if (contour == nullptr || contour->tree == nullptr)
        return;
    // The tree decides the order: the list links may have been reused by
    // whoever walked the tree last.
    nodeCollectElements(contour->tree, &contour->elements);
    nodeFreeTreeKeep(&contour->tree);
}

// The contour's elements in list order again (tree kept).
static void relink(Contour *contour)
{
    if (contour->tree != nullptr)
        nodeCollectElements(contour->tree, &contour->elements);
}

static void buildTree(Contour *contour)
{
    contour->tree = nullptr;
    if (contour->elements != nullptr)
        layerBuild(contour->elements, 0, &contour->tree);
}

// Frees the tree with its elements and takes the new chain.
static void replaceChain(Contour *contour, DesignElement *chain)
{
    if (contour->tree != nullptr)
        nodeFreeTree(&contour->tree);
    else
        elemFreeList(&contour->elements);
    contour->elements = chain;
    buildTree(contour);
}

// ---- List helpers -------------------------------------------------------------------

void loopContourMove(Contour *contour, Contour **from, Contour **to)
{
    if (contour == nullptr || from == nullptr || to == nullptr)
        return;
    contourUnlink(contour, from);
    contourAppend(contour, to);
}

void loopNumberContours(Contour *list, int16_t *counter)
{
    for (Contour *c = list; c != nullptr; c = c->next) {
        int next = *counter + 1;
        c->sequence = next * 1000;
        *counter = static_cast<int16_t>(next);
    }
}

void loopContourReverse(Contour *contour)
{
    if (contour == nullptr)
        return;
    loopContourTakeTree(contour);
    elemReverseList(&contour->elements);
    contour->orientationClass = static_cast<int16_t>(3 - contour->orientationClass);
    buildTree(contour);
}

void loopMergeBridged(Contour **list)
{
    if (list == nullptr)
        return;
    Contour *group = nullptr;
    DesignElement *tail = nullptr;
    for (Contour *c = *list; c != nullptr;) {
        Contour *next = c->next;
        if (group == nullptr || c->number >= NEST_GROUP_START) {
            loopContourTakeTree(c);
            group = c;
            elemLast(c->elements, &tail);
            c = next;
            continue;
        }
        loopContourTakeTree(c);
        if (c->elements != nullptr) {
            if (tail == nullptr)
                group->elements = c->elements;
            else
                tail->next = c->elements;
            elemLast(c->elements, &tail);
        }
        group->next = next;
        c->elements = nullptr;
        contourRelease(&c);
        c = next;
    }
}

// ---- Geometry -------------------------------------------------------------------------

bool loopTreeRightmost(LayerNode *tree, Point2 *point, DesignElement **element, float *parameter)
{
    *element = nullptr;
    *parameter = 0.0f;
    point->x = -1e10f;
    point->y = 0.0f;
    LayerNode *x = tree;
    while (x != nullptr && x->type != NODE_LEAF) {
        LayerNode *l = x->left, *r = x->right;
        if (l == nullptr || boxEmpty(l))
            x = r;
        else if (r == nullptr || boxEmpty(r))
            x = l;
        else
            x = l->box.xmax > r->box.xmax ? l : r;
    }
    if (x == nullptr || !isCurve(x->element))
        return false;
    DesignElement *e = x->element;
    CurveParam curve;
    curveFromElement(e, &curve);
    Point2 best;
    elemStart(e, &best);
    float bestT = 0.0f;
    Point2 end;
    elemEnd(e, &end);
    if (end.x > best.x) {
        best = end;
        bestT = 1.0f;
    }
    float params[CURVE_PARAM_MAX];
    int n = 0;
    loopCurveTurns(&curve, params, &n);
    for (int i = 0; i < n; i++) {
        Point2 p;
        curveParamPoint(&curve, params[i], &p);
        if (p.x > best.x) {
            best = p;
            bestT = params[i];
        }
    }
    *point = best;
    *element = e;
    *parameter = bestT;
    return true;
}

void loopRayRight(LayerNode *tree, const Point2 *point, bool *found, Point2 *hit, DesignElement **element,
                  float *parameter)
{
    *found = false;
    *element = nullptr;
    *parameter = 0.0f;
    if (boxEmpty(tree))
        return;
    Point2 end = {tree->box.xmax + 1.0f, point->y};
    // A point right of everything can see nothing to its right.
    if (end.x <= point->x)
        return;
    DesignElement *ray = elemNewLine(point, &end);
    const float lowest = point->x - GEOM_TOL;
    ElementQuery *q = nullptr;
    queryOpenLayer(tree, ray, GEOM_TOL, xformIdentity(), &q);
    DesignElement *e;
    while ((q = queryNext(&q, &e)) != nullptr) {
        if (!isCurve(e))
            continue;
        CurveHit hits[CURVE_HIT_MAX];
        int16_t count = 0;
        loopIntersect(ray, e, &count, hits);
        for (int i = 0; i < count; i++) {
            if (!(hits[i].x > lowest) || (*found && !(hits[i].x < hit->x)))
                continue;
            *found = true;
            hit->x = hits[i].x;
            hit->y = hits[i].y;
            *element = e;
            *parameter = hits[i].tB;
        }
    }
    elemFree(&ray);
}

bool loopContourInside(Contour *inner, Contour *outer)
{
    if (inner == nullptr || outer == nullptr || inner->tree == nullptr || outer->tree == nullptr)
        return false;
    const BBox &a = inner->tree->box, &b = outer->tree->box;
    if (!(a.xmin > b.xmin - GEOM_TOL && a.ymin > b.ymin - GEOM_TOL && a.xmax < b.xmax + GEOM_TOL &&
          a.ymax < b.ymax + GEOM_TOL))
        return false;
    relink(inner);
    const DesignElement *first = inner->elements;
    while (first != nullptr && !isCurve(first))
        first = first->next;
    if (first == nullptr)
        return false;
    Point2 start;
    elemStart(first, &start);
    int16_t startClass = loopClassifyPointEx(&start, outer->tree, nullptr, nullptr);
    if (startClass == LOOP_OUTSIDE || startClass == LOOP_NO_REGION)
        return false;
    Point2 right;
    DesignElement *rightElement;
    float rightParameter;
    if (!loopTreeRightmost(inner->tree, &right, &rightElement, &rightParameter))
        return false;
    int16_t rightClass = loopClassifyPointEx(&right, outer->tree, nullptr, nullptr);
    if (rightClass != LOOP_ON_BOUNDARY)
        return rightClass == LOOP_INSIDE;
    // The rightmost point touches the outer boundary (a hole touching its
    // outline's right side): a start that already lay inside settles it;
    // asking the rightmost point alone would throw such a hole out.
    if (startClass == LOOP_INSIDE)
        return true;
    relink(inner);
    for (const DesignElement *e = inner->elements; e != nullptr; e = e->next) {
        if (!isCurve(e))
            continue;
        Point2 p;
        elemEnd(e, &p);
        int16_t c = loopClassifyPointEx(&p, outer->tree, nullptr, nullptr);
        if (c != LOOP_ON_BOUNDARY)
            return c == LOOP_INSIDE;
    }
    // Every end lies on the outer boundary (a circle or a diamond inscribed
    // in a square): the ends cannot tell, the elements' middles can, or,
    // where every middle touches too (a half circle not split where it
    // touches the square), their quarter points. Each of them is asked: one
    // outside (a contour that leaves through a corner of the outer one and
    // comes back) says outside; a contour that runs along the boundary
    // everywhere (the outer one itself) stays outside too.
    for (float t : {0.5f, 0.25f}) {
        bool within = false;
        relink(inner);
        for (const DesignElement *e = inner->elements; e != nullptr; e = e->next) {
            if (!isCurve(e))
                continue;
            CurveParam curve;
            curveFromElement(e, &curve);
            Point2 p;
            curveParamPoint(&curve, t, &p);
            int16_t c = loopClassifyPointEx(&p, outer->tree, nullptr, nullptr);
            if (c == LOOP_OUTSIDE || c == LOOP_NO_REGION)
                return false;
            within = within || c == LOOP_INSIDE;
        }
        if (within)
            return true;
    }
    return false;
}

// ---- Nesting and bridging ------------------------------------------------------------------

// The contour of the list whose box reaches furthest right; a contour within
// 0.005 of it wins when the boxes overlap and it encloses more (by absolute
// area: the orientation of the input is arbitrary, and a clockwise outline
// must not lose to a counter-clockwise hole touching its right side).
static Contour *outermost(Contour *list, const std::unordered_map<Contour *, float> &area)
{
    Contour *best = list;
    for (Contour *c = list->next; c != nullptr; c = c->next) {
        float right = c->tree->box.xmax, bestRight = best->tree->box.xmax;
        if (right > bestRight + GEOM_TOL) {
            best = c;
        } else if (right >= bestRight - GEOM_TOL && geomBBoxOverlap(&c->tree->box, &best->tree->box) &&
                   area.at(c) > area.at(best)) {
            best = c;
        }
    }
    return best;
}

// Cuts the hole's chain at its rightmost point and starts it there; P
// receives the point. False when the hole has no curve to stand on.
static bool startAtRightmost(Contour *hole, Point2 *p)
{
    DesignElement *element;
    float parameter;
    if (!loopTreeRightmost(hole->tree, p, &element, &parameter))
        return false;
    relink(hole);
    DesignElement *before, *after;
    chainSplit(hole->elements, p, element, parameter, &before, &after);
    elemConcat(before, &after);
    replaceChain(hole, nullptr);
    hole->elements = after;  // the tree is rebuilt once the bridge is in
    return true;
}

// Splits w at the hit and puts the hole between the parts (or right behind
// w when the hit is at one of its ends). *hit may move onto the element's
// end or, at w's first start, a little along its first element.
static void insertAtHit(Contour *w, Contour *hole, Point2 *hit, DesignElement *element, float parameter)
{
    relink(w);
    DesignElement *first = w->elements;
    Point2 start;
    if (isCurve(first)) {
        elemStart(first, &start);
        if (geomSamePoint(hit, &start)) {
            float length = elemLength(first);
            float along = std::fmin(0.5f * length, kStartShift);
            element = first;
            parameter = length > 0.0f ? along / length : 0.0f;
            CurveParam curve;
            curveFromElement(first, &curve);
            curveParamPoint(&curve, parameter, hit);
        }
    }
    DesignElement *before, *after;
    chainSplit(w->elements, hit, element, parameter, &before, &after);
    loopStraightenBeziers(&before);
    loopStraightenBeziers(&after);
    if (before != nullptr && after != nullptr) {
        replaceChain(w, before);
        Contour *rest;
        contourNew(&rest);
        rest->state = w->state;
        for (int i = 0; i < CONTOUR_NAME_LEN; i++)
            rest->name[i] = w->name[i];
        rest->orientationClass = w->orientationClass;
        rest->sequence = w->sequence;
        rest->number = static_cast<int16_t>(w->number % 1000);
        rest->elements = after;
        buildTree(rest);
        rest->next = w->next;
        hole->next = rest;
    } else {
        replaceChain(w, before != nullptr ? before : after);
        hole->next = w->next;
    }
    w->next = hole;
}

// Bridges one hole into the group that starts at groupHead in the result
// list; frees the hole when its ray meets nothing.
static void bridgeHole(Contour *hole, Contour *groupHead)
{
    if (hole->orientationClass == 1)
        loopContourReverse(hole);
    hole->number = static_cast<int16_t>(hole->number % 1000);
    Point2 p;
    if (!startAtRightmost(hole, &p)) {
        contourFree(&hole);
        return;
    }
    bool any = false;
    Point2 hit = {0.0f, 0.0f};
    Contour *target = nullptr;
    DesignElement *hitElement = nullptr;
    float hitParameter = 0.0f;
    for (Contour *c = groupHead; c != nullptr; c = c->next) {
        bool found;
        Point2 h;
        DesignElement *e;
        float t;
        loopRayRight(c->tree, &p, &found, &h, &e, &t);
        if (found && (!any || h.x < hit.x)) {
            any = true;
            hit = h;
            target = c;
            hitElement = e;
            hitParameter = t;
        }
    }
    if (!any) {
        contourFree(&hole);
        return;
    }
    insertAtHit(target, hole, &hit, hitElement, hitParameter);
    DesignElement *in = elemNewLine(&p, &hit);
    in->lineType = kLineTypeBridge;
    in->line.penWeight = 0;
    DesignElement *out = elemCopy(in);
    geomSegReverse(&out->line.seg);
    elemAppend(&hole->elements, in);
    elemPush(&hole->elements, out);
    buildTree(hole);
}

// The hole of the list whose box reaches furthest right (first of equals).
static Contour *rightmostHole(Contour *holes)
{
    Contour *best = holes;
    for (Contour *c = holes->next; c != nullptr; c = c->next)
        if (c->tree->box.xmax > best->tree->box.xmax)
            best = c;
    return best;
}

// A contour-inside test of the nesting, counted against its bound; once
// past it every test answers no at once (the nesting still ends, and the
// fold build refuses the design).
static bool insideCounted(Contour *inner, Contour *outer, int64_t *tests, int64_t limit)
{
    if (*tests > limit)
        return false;
    if (++*tests > limit) {
        workBoundCharge(WORK_INSIDE_TESTS, *tests, limit);
        return false;
    }
    return loopContourInside(inner, outer);
}

void loopNestContours(int joining, Contour **list, int16_t *counter)
{
    (void)joining;
    if (list == nullptr || counter == nullptr)
        return;
    std::unordered_map<Contour *, float> area;
    Contour *input = nullptr, *inputTail = nullptr;
    for (Contour *c = *list; c != nullptr;) {
        Contour *next = c->next;
        c->next = nullptr;
        if (c->tree == nullptr)
            buildTree(c);
        if (boxEmpty(c->tree)) {
            contourFree(&c);
        } else {
            float a = chainSignedArea(c->elements);
            c->orientationClass = a >= 0.0f ? 1 : 2;
            area[c] = std::fabs(a);
            if (inputTail == nullptr)
                input = c;
            else
                inputTail->next = c;
            inputTail = c;
        }
        c = next;
    }
    int64_t tests = 0;
    const int64_t testLimit = workBoundLimit(WORK_INSIDE_TESTS, static_cast<int64_t>(area.size()));
    Contour *result = nullptr, *resultTail = nullptr;
    while (input != nullptr) {
        Contour *outline = outermost(input, area);
        contourUnlink(outline, &input);
        Contour *holes = nullptr;
        for (Contour *c = input; c != nullptr;) {
            Contour *next = c->next;
            if (insideCounted(c, outline, &tests, testLimit))
                loopContourMove(c, &input, &holes);
            c = next;
        }
        Contour *others = nullptr;
        for (Contour *h = holes; h != nullptr;) {
            Contour *next = h->next;
            bool other = h->number > 0 && outline->number > 0 && h->number != outline->number;
            for (Contour *g = holes; g != nullptr && !other; g = g->next)
                other = g != h && insideCounted(h, g, &tests, testLimit);
            if (other)
                loopContourMove(h, &holes, &others);
            h = next;
        }
        loopNumberContours(holes, counter);
        loopNumberContours(others, counter);
        while (others != nullptr)
            loopContourMove(others, &others, &input);

        if (outline->orientationClass == 2)
            loopContourReverse(outline);
        outline->next = nullptr;
        if (resultTail == nullptr)
            result = outline;
        else
            resultTail->next = outline;
        while (holes != nullptr) {
            Contour *hole = rightmostHole(holes);
            contourUnlink(hole, &holes);
            bridgeHole(hole, outline);
        }
        for (resultTail = outline; resultTail->next != nullptr;)
            resultTail = resultTail->next;
    }
    if (tests <= testLimit)
        workBoundCharge(WORK_INSIDE_TESTS, tests, testLimit);
    *list = result;
}

void loopNestAndBridge(Contour **list, int16_t *counter)
{
    loopNestContours(1, list, counter);
    loopMergeBridged(list);
}
