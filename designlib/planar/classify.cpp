// Point-in-region classification by winding angle. A chain's angle seen
// from the point is summed element by element; a straight element or arc
// contributes the polar-angle difference of its ends, taken on the branch
// that its geometry allows (left or right of a chord, inside or outside an
// arc's circle), and a Bezier is cut at its x and y extrema so that each
// piece is monotone and its branch can be found by bisection. A point within
// the tolerance of an element is on the boundary and stops the summing.
#include "designlib/planar/classify.h"

#include <cmath>

#include "designlib/doc/curve.h"
#include "designlib/planar/cisect.h"
#include "designlib/core/xform.h"
#include "designlib/doc/elemcurve.h"

static const float kPi = (float)GEOM_PI;
static const float kHalfPi = (float)GEOM_HALF_PI;

// ---- Work list ----------------------------------------------------------------------

static void loopWorkAppend(WindingWork *work, DesignElement *element)
{
    element->next = nullptr;
    if (work->tail != nullptr) {
        Point2 end, start;
        elemEnd(work->tail, &end);
        elemStart(element, &start);
        if (!geomSamePoint(&end, &start))
            work->notOneChain = 1;
        work->tail->next = element;
    } else {
        work->head = element;
    }
    work->tail = element;
}

static void workListFree(WindingWork *work)
{
    elemFreeList(&work->head);
    work->tail = nullptr;
}

static bool boxMeets(const BBox *node, const BBox *box)
{
    return !(node->xmin > box->xmax || box->xmin > node->xmax || node->ymin > box->ymax ||
             box->ymin > node->ymax);
}

static bool isCurve(const DesignElement *e)
{
    return e != nullptr && (e->kind == ELEM_LINE || e->kind == ELEM_BEZIER);
}

// The subtree's chord, when it is far from the point. The chord and the
// subtree's chain close a curve inside the box, which winds zero around a
// point outside it.
static void appendChord(WindingWork *work, const LayerNode *node)
{
    const LayerNode *first = node;
    while (first != nullptr && first->type != NODE_LEAF)
        first = first->left;
    const LayerNode *last = node;
    while (last != nullptr && last->type != NODE_LEAF)
        last = last->right != nullptr ? last->right : last->left;
    if (first == nullptr || last == nullptr || !isCurve(first->element) || !isCurve(last->element))
        return;
    Point2 start, end;
    elemStart(first->element, &start);
    elemEnd(last->element, &end);
    if (!geomSamePoint(&start, &end))
        loopWorkAppend(work, elemNewLine(&start, &end));
}

// Left before right, with a stack of its own: the caller's tree may be a
// long chain (a run of equal keys inserted one by one).
void loopCollectNear(WindingWork *work, const LayerNode *node)
{
    NodeStack stack;
    nodeStackInit(&stack);
    nodeStackPush(&stack, const_cast<LayerNode *>(node));
    while (stack.count > 0) {
        const LayerNode *x = nodeStackPop(&stack);
        if (x == nullptr)
            continue;
        if (!boxMeets(&x->box, &work->box)) {
            appendChord(work, x);
        } else if (x->type == NODE_LEAF) {
            if (isCurve(x->element))
                loopWorkAppend(work, elemCopy(x->element));
        } else {
            nodeStackPush(&stack, x->right);
            nodeStackPush(&stack, x->left);
        }
    }
    nodeStackFree(&stack);
}

// ---- Angle pass ---------------------------------------------------------------------

static float polarFrom(const Point2 *p, float x, float y)
{
    Point2 q = {x, y};
    float length, angle;
    geomPolarTo(p, &q, &length, &angle);
    return angle;
}

// Signed offset of p from the chord a -> b, positive on its right.
static float chordOffset(const Point2 *p, const Point2 *a, const Point2 *b, float length)
{
    return ((p->x - a->x) * (b->y - a->y) - (p->y - a->y) * (b->x - a->x)) / length;
}

static float lineArcBranch(WindingWork *work, const DesignElement *e, const Point2 *prev, const Point2 *next)
{
    const Point2 *p = work->point;
    const Segment *seg = &e->line.seg;
    float tol = work->tolerance;
    float m = seg->radius < 0.0f ? seg->length : geomDistance(prev->x, prev->y, next->x, next->y);
    float u = m >= GEOM_TOL ? chordOffset(p, prev, next, m) : 0.0f;
    if (seg->radius < 0.0f) {
        BBox chord;
        geomBBoxOfPoints(prev, next, &chord);
        if (m < GEOM_TOL || !boxMeets(&chord, &work->box))
            return 0.0f;
        if (u < -tol)
            return kHalfPi;
        if (u > tol)
            return -kHalfPi;
        work->onBoundary = 1;
        return 0.0f;
    }
    bool positive = seg->sweep > 0.0f;
    if (m < GEOM_TOL)
        u = std::fabs(seg->sweep) >= kPi ? 1.0f : -1e10f;
    else if (seg->sweep < 0.0f)
        u = -u;
    if (u < -tol)
        return positive ? kHalfPi : -kHalfPi;
    float d = geomDistance(seg->centre.x, seg->centre.y, p->x, p->y);
    float r = seg->radius;
    if (r - tol > d)
        return positive ? 3.0f * kHalfPi : -3.0f * kHalfPi;
    if (d <= r + tol) {
        work->onBoundary = 1;
        return 0.0f;
    }
    return positive ? -kHalfPi : kHalfPi;
}

// Branch of a monotone Bezier piece whose box meets the tolerance box:
// bisect until the piece passes the box on one side or comes within it.
static float bezierPieceBranch(WindingWork *work, const WindingSample *e1, const WindingSample *e2)
{
    const BBox *box = &work->box;
    int J = e2->x > e1->x ? 1 : -1;
    int K = e2->y > e1->y ? 1 : -1;
    int L = J * K;
    float t1 = e1->t, t2 = e2->t;
    Point2 p1 = {e1->x, e1->y}, p2 = {e2->x, e2->y};
    // Halving the parameter reaches float resolution well before this.
    for (int guard = 0; guard < 200; guard++) {
        float tm = (t1 + t2) * 0.5f;
        Point2 mid;
        curveParamPoint(&work->curve, tm, &mid);
        int X = mid.x < box->xmin ? J : (mid.x > box->xmax ? -J : 0);
        int Y = mid.y < box->ymin ? K : (mid.y > box->ymax ? -K : 0);
        if (X + Y == 0) {
            if (X == L && X != 0)
                return -kPi;
            if (X == -L && X != 0)
                return kPi;
            work->onBoundary = 1;
            return 0.0f;
        }
        if (X + Y > 0) {
            t1 = tm;
            p1 = mid;
        } else {
            t2 = tm;
            p2 = mid;
        }
        bool closeX = std::fabs(p1.x - p2.x) < GEOM_TOL;
        bool closeY = std::fabs(p1.y - p2.y) < GEOM_TOL;
        if ((closeX && (X == 0 || closeY)) || (!closeX && closeY && Y == 0)) {
            work->onBoundary = 1;
            return 0.0f;
        }
    }
    work->onBoundary = 1;
    return 0.0f;
}

static float bezierContribution(WindingWork *work, const DesignElement *e, const Point2 *prev, float aPrev,
                                const Point2 *next, float aNext)
{
    const Point2 *p = work->point;
    curveFromElement(e, &work->curve);
    work->samples[0] = {0.0f, prev->x, prev->y, aPrev};
    work->samples[1] = {1.0f, next->x, next->y, aNext};
    work->sampleCount = 2;
    float params[CURVE_PARAM_MAX];
    int n = 0;
    loopCurveTurns(&work->curve, params, &n);
    for (int i = 0; i < n && work->sampleCount < WINDING_SAMPLE_MAX; i++) {
        Point2 q;
        curveParamPoint(&work->curve, params[i], &q);
        int at = 0;
        while (at < work->sampleCount && !(work->samples[at].t > params[i]))
            at++;
        Point2 before = {work->samples[at - 1].x, work->samples[at - 1].y};
        if (geomSamePoint(&q, &before))
            continue;
        if (at < work->sampleCount) {
            Point2 after = {work->samples[at].x, work->samples[at].y};
            if (geomSamePoint(&q, &after))
                continue;
        }
        for (int k = work->sampleCount; k > at; k--)
            work->samples[k] = work->samples[k - 1];
        work->samples[at] = {params[i], q.x, q.y, polarFrom(p, q.x, q.y)};
        work->sampleCount++;
    }
    if (work->sampleCount < 2)
        return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i + 1 < work->sampleCount && !work->onBoundary; i++) {
        const WindingSample *e1 = &work->samples[i], *e2 = &work->samples[i + 1];
        Point2 a = {e1->x, e1->y}, b = {e2->x, e2->y};
        BBox chord;
        geomBBoxOfPoints(&a, &b, &chord);
        float A;
        if (!boxMeets(&chord, &work->box)) {
            float length = geomDistance(a.x, a.y, b.x, b.y);
            float u = length > 0.0f ? chordOffset(p, &a, &b, length) : 0.0f;
            A = u >= 0.0f ? -kHalfPi : kHalfPi;
        } else {
            A = bezierPieceBranch(work, e1, e2);
            if (work->onBoundary)
                return 0.0f;
        }
        sum += A + geomAngleNorm(e2->angle - e1->angle - A);
    }
    return sum;
}

void loopWindingAngle(WindingWork *work)
{
    const DesignElement *first = work->head;
    if (first == nullptr)
        return;
    const Point2 *p = work->point;
    Point2 prev;
    elemStart(first, &prev);
    float aPrev = polarFrom(p, prev.x, prev.y);
    for (const DesignElement *e = first; e != nullptr && !work->onBoundary; e = e->next) {
        Point2 next;
        elemEnd(e, &next);
        float aNext = polarFrom(p, next.x, next.y);
        float c;
        if (e->kind == ELEM_BEZIER) {
            c = bezierContribution(work, e, &prev, aPrev, &next, aNext);
        } else {
            float v = lineArcBranch(work, e, &prev, &next);
            c = v + geomAngleNorm(aNext - aPrev - v);
        }
        if (work->onBoundary)
            break;
        *work->angleSum += c;
        prev = next;
        aPrev = aNext;
    }
}

// ---- Chain state --------------------------------------------------------------------

// Continuity of a subtree is cached in its nodes (LayerNode::chainState) and
// cleared by every change of the tree, so a region classified at many points
// is checked once. A subtree is continuous when it is a leaf holding an
// element, a node whose only (left) child is continuous, or a branch with
// two continuous children where the left one's last element ends at the
// right one's first start: exactly when linking its elements in tree order
// finds no break. Anything else (an empty leaf or branch, a lone right
// child) counts as broken, which only sends the classifier the general way.

static const DesignElement *firstElement(const LayerNode *x)
{
    while (x->type != NODE_LEAF)
        x = x->left;
    return x->element;
}

static const DesignElement *lastElement(const LayerNode *x)
{
    while (x->type != NODE_LEAF)
        x = x->right != nullptr ? x->right : x->left;
    return x->element;
}

// Both children known. The ends of continuous children are found by
// descending, which costs their heights: O(n) over a balanced tree.
static uint8_t branchState(const LayerNode *x)
{
    const LayerNode *l = x->left, *r = x->right;
    if (l == nullptr)
        return NODE_CHAIN_BROKEN;
    if (r == nullptr)
        return l->chainState;
    if (l->chainState != NODE_CHAIN_CONTINUOUS || r->chainState != NODE_CHAIN_CONTINUOUS)
        return NODE_CHAIN_BROKEN;
    Point2 end, start;
    elemEnd(lastElement(l), &end);
    elemStart(firstElement(r), &start);
    return geomSamePoint(&end, &start) ? NODE_CHAIN_CONTINUOUS : NODE_CHAIN_BROKEN;
}

// Bottom up over the nodes whose state is unknown; known subtrees are not
// entered (an unknown node has only unknown ancestors).
static uint8_t treeChainState(LayerNode *tree)
{
    if (tree->chainState != NODE_CHAIN_UNKNOWN)
        return tree->chainState;
    NodeStack stack;
    nodeStackInit(&stack);
    nodeStackPush(&stack, tree);
    while (stack.count > 0) {
        LayerNode *x = stack.items[stack.count - 1];
        if (x->type == NODE_LEAF) {
            x->chainState = x->element != nullptr ? NODE_CHAIN_CONTINUOUS : NODE_CHAIN_BROKEN;
            nodeStackPop(&stack);
            continue;
        }
        bool waiting = false;
        if (x->right != nullptr && x->right->chainState == NODE_CHAIN_UNKNOWN) {
            nodeStackPush(&stack, x->right);
            waiting = true;
        }
        if (x->left != nullptr && x->left->chainState == NODE_CHAIN_UNKNOWN) {
            nodeStackPush(&stack, x->left);
            waiting = true;
        }
        if (waiting)
            continue;
        x->chainState = branchState(x);
        nodeStackPop(&stack);
    }
    nodeStackFree(&stack);
    return tree->chainState;
}

// ---- Classification -----------------------------------------------------------------

// One loop of the region (elements from..to of the linked list): copied,
// given its own tree so that far parts collapse to chords, and summed.
static void windLoop(WindingWork *work, DesignElement *from, DesignElement *to)
{
    DesignElement *after = to->next;
    to->next = nullptr;
    DesignElement *copy = elemCopyList(from);
    to->next = after;
    LayerNode *tree = nullptr;
    layerBuild(copy, 1, &tree);
    loopCollectNear(work, tree);
    nodeFreeTree(&tree);
    if (work->head != nullptr) {
        loopWindingAngle(work);
        workListFree(work);
    }
}

static int16_t windingResult(WindingWork *work, bool *notOneChain)
{
    if (notOneChain != nullptr)
        *notOneChain = work->notOneChain != 0;
    workListFree(work);
    if (work->onBoundary)
        return LOOP_ON_BOUNDARY;
    return std::fabs(*work->angleSum) > (float)GEOM_PI ? LOOP_INSIDE : LOOP_OUTSIDE;
}

int16_t loopWinding(const Point2 *point, LayerNode *tree, float tolerance, float *angle, bool *notOneChain)
{
    float localAngle;
    if (angle == nullptr)
        angle = &localAngle;
    WindingWork work{};
    work.point = point;
    work.angleSum = angle;
    work.tolerance = tolerance;
    work.box = {point->x - tolerance, point->y - tolerance, point->x + tolerance, point->y + tolerance};
    *angle = 0.0f;
    if (notOneChain != nullptr)
        *notOneChain = false;
    if (tree == nullptr)
        return LOOP_NO_REGION;
    if (treeChainState(tree) == NODE_CHAIN_CONTINUOUS) {
        // No break to find: the region's own tree is walked as it is.
        loopCollectNear(&work, tree);
        loopWindingAngle(&work);
        return windingResult(&work, notOneChain);
    }
    DesignElement *first;
    nodeCollectElements(tree, &first);
    if (first == nullptr)
        return LOOP_NO_REGION;
    bool broken = false;
    DesignElement *loopStart = first;
    for (DesignElement *e = first; e->next != nullptr && !work.onBoundary; e = e->next) {
        Point2 end, start;
        elemEnd(e, &end);
        elemStart(e->next, &start);
        if (geomSamePoint(&end, &start))
            continue;
        work.notOneChain = 1;
        broken = true;
        windLoop(&work, loopStart, e);
        loopStart = e->next;
    }
    if (!work.onBoundary) {
        if (broken) {
            DesignElement *last = loopStart;
            while (last->next != nullptr)
                last = last->next;
            windLoop(&work, loopStart, last);
        } else {
            loopCollectNear(&work, tree);
            loopWindingAngle(&work);
        }
    }
    return windingResult(&work, notOneChain);
}

int16_t loopClassifyPointEx(const Point2 *point, LayerNode *tree, float *angle, bool *notOneChain)
{
    return loopWinding(point, tree, GEOM_TOL, angle, notOneChain);
}

int16_t loopClassifyPoint(const Point2 *point, LayerNode *tree, float tolerance)
{
    return loopWinding(point, tree, tolerance, nullptr, nullptr);
}
