// Chain and layer helpers shared by the face building, the panel outlines,
// the overlap splitting, the contour walk and the loop and face finding.

#include <cmath>
#include <vector>

#include "designlib/doc/curve.h"
#include "designlib/core/xform.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/planar/chainlayer.h"

// ---- Areas ---------------------------------------------------------------------

static double cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// Below this sweep the arc's own term r^2 theta and the chord term cancel
// badly, so the flat-arc series takes over.
#define AREA_FLAT_SWEEP 0.176278229

float chainSignedArea(const DesignElement *list)
{
    const DesignElement *e = list;
    while (e != nullptr && e->kind != ELEM_LINE && e->kind != ELEM_BEZIER)
        e = e->next;
    if (e == nullptr)
        return 0;
    Point2 first;
    elemStart(e, &first);
    double fx = first.x, fy = first.y;
    double sum = 0;
    for (; e != nullptr; e = e->next) {
        if (e->kind == ELEM_LINE) {
            const Segment *s = &e->line.seg;
            double sx = s->start.x - fx, sy = s->start.y - fy;
            double ex = s->end.x - fx, ey = s->end.y - fy;
            if (s->radius < 0) {
                sum += cross(sx, sy, ex, ey);
            } else if (std::fabs(s->sweep) > AREA_FLAT_SWEEP) {
                double r = s->radius;
                sum += r * r * s->sweep + cross(s->start.x - s->end.x, s->start.y - s->end.y,
                                                s->centre.x - fx, s->centre.y - fy);
            } else {
                double length = s->length;
                sum += cross(sx, sy, ex, ey) + s->sweep * length * length / 6.0;
            }
        } else if (e->kind == ELEM_BEZIER) {
            const Point2 *p = e->bezier.p;
            double x0 = p[0].x, y0 = p[0].y;
            double mx = 3.0 * (p[1].x - x0), my = 3.0 * (p[1].y - y0);
            double dx = 3.0 * (p[2].x - p[1].x) - mx, dy = 3.0 * (p[2].y - p[1].y) - my;
            double ox = p[3].x - x0 - mx - dx, oy = p[3].y - y0 - my - dy;
            sum += (x0 - fx) * (my + dy + oy) + (fy - y0) * (mx + dx + ox) + (dx * oy - ox * dy) / 5.0 +
                   (oy * mx - ox * my) / 2.0 + (dy * mx - my * dx) / 3.0;
        }
    }
    return static_cast<float>(sum / 2.0);
}

// ---- Spikes ----------------------------------------------------------------------

bool elemIsReverseOf(const DesignElement *x, const DesignElement *y)
{
    if (x == nullptr || y == nullptr || x->kind != y->kind)
        return false;
    if (x->kind == ELEM_LINE) {
        const Segment *a = &x->line.seg;
        const Segment *b = &y->line.seg;
        if (!geomSamePoint(&a->start, &b->end))
            return false;
        if (!(std::fabs(a->radius - b->radius) < GEOM_TOL))
            return false;
        return a->radius < 0 || std::fabs(a->sweep + b->sweep) < 0.00001f;
    }
    if (x->kind == ELEM_BEZIER) {
        const Point2 *a = x->bezier.p;
        const Point2 *b = y->bezier.p;
        return geomSamePoint(&a[0], &b[3]) && geomSamePoint(&a[1], &b[2]) && geomSamePoint(&a[2], &b[1]);
    }
    return false;
}

void chainDropSpikes(DesignElement **list)
{
    if (list == nullptr)
        return;
    // Links passed on the way, so that a removal can step back one element.
    std::vector<DesignElement **> passed;
    DesignElement **link = list;
    while (*link != nullptr && (*link)->next != nullptr) {
        DesignElement *p = *link;
        DesignElement *q = p->next;
        if (elemIsReverseOf(p, q)) {
            *link = q->next;
            p->next = nullptr;
            q->next = nullptr;
            elemFree(&p);
            elemFree(&q);
            if (!passed.empty()) {
                link = passed.back();
                passed.pop_back();
            }
            continue;
        }
        passed.push_back(link);
        link = &p->next;
    }
}

// ---- Order keys ------------------------------------------------------------------

// The smallest item key >= key, over every shape of tree: a branch with a
// lone child, a lone anonymous branch below a layer, and nested layers
// (which stand for their own key only). Items are visited in tree order and
// branches whose whole range lies below key are skipped, so on an ordered
// tree the first item found is the answer and the walk costs its depth.
void layerKeyAtOrAfter(const LayerNode *tree, int key, int *out)
{
    if (tree == nullptr) {
        *out = 0;
        return;
    }
    *out = LAYER_KEY_NONE;
    if (tree->type == NODE_LEAF) {
        if (tree->element != nullptr && tree->lowKey >= key)
            *out = tree->lowKey;
        return;
    }
    NodeStack stack;
    nodeStackInit(&stack);
    nodeStackPush(&stack, tree->right);
    nodeStackPush(&stack, tree->left);
    LayerNode *x;
    while (stack.count > 0) {
        x = nodeStackPop(&stack);
        if (x == nullptr)
            continue;
        if (x->type == NODE_LEAF || x->info != nullptr) {
            bool item = x->type != NODE_LEAF || x->element != nullptr;
            if (item && x->lowKey >= key && x->lowKey < *out) {
                *out = x->lowKey;
                break;
            }
            continue;
        }
        if (x->highKey < key)
            continue;
        nodeStackPush(&stack, x->right);
        nodeStackPush(&stack, x->left);
    }
    nodeStackFree(&stack);
}

void layerKeyAfter(const LayerNode *tree, int key, int *out)
{
    layerKeyAtOrAfter(tree, key + 1, out);
}

// ---- Tolerances and boxes ----------------------------------------------------------

float elemAngleTolerance(const Segment *seg)
{
    float size = seg->radius < 0 ? seg->length : seg->radius;
    // A degenerate segment has no parameter scale; treat it as 1e-6 long
    // rather than divide by zero.
    if (!(size > 1e-6f))
        size = 1e-6f;
    return GEOM_TOL / size + 0.00001f;
}

// ---- Covering ----------------------------------------------------------------------

bool elemPointNear(const Point2 *point, const DesignElement *element, float tolerance)
{
    if (element->kind == ELEM_LINE) {
        Point2 foot;
        float along, offset;
        geomProject(point, &element->line.seg, &foot, &along, &offset);
        return std::fabs(offset) < tolerance;
    }
    if (element->kind == ELEM_BEZIER) {
        float t;
        Point2 foot;
        float squared = curveBezierNearest(point, tolerance, element->bezier.p, &t, &foot);
        return std::sqrt(squared) < tolerance;
    }
    return false;
}

bool elemLiesOn(const DesignElement *x, const DesignElement *y, float tolerance)
{
    Point2 p;
    elemStart(x, &p);
    if (!elemPointNear(&p, y, tolerance))
        return false;
    elemEnd(x, &p);
    if (!elemPointNear(&p, y, tolerance))
        return false;
    elemMidPoint(x, &p);
    return elemPointNear(&p, y, tolerance);
}

void elemCoverSearch(const DesignElement *e, const BBox *box, LayerNode *node, float tolerance,
                     DesignElement **found)
{
    NodeStack stack;
    nodeStackInit(&stack);
    nodeStackPush(&stack, node);
    while (stack.count > 0) {
        LayerNode *x = nodeStackPop(&stack);
        if (x == nullptr || !splitBoxesOverlap(&x->box, box, tolerance))
            continue;
        if (x->type == NODE_LEAF) {
            DesignElement *y = x->element;
            if (y == nullptr)
                continue;
            bool eShorter = elemLength(e) <= elemLength(y);
            if (eShorter ? elemLiesOn(e, y, tolerance) : elemLiesOn(y, e, tolerance)) {
                *found = y;
                break;
            }
            continue;
        }
        nodeStackPush(&stack, x->right);
        nodeStackPush(&stack, x->left);
    }
    nodeStackFree(&stack);
}

// How far an element may stray from the one it lies along (0.001 inch).
#define COVER_TOL 0.0254f

bool elemListCoveredBy(const DesignElement *list, DesignElement *other)
{
    // Only curves can cover; putting other kinds in the tree would turn a
    // group begin into a layer and free it out of the caller's list.
    LayerNode *tree = nullptr;
    int16_t counter = 99;
    for (DesignElement *o = other; o != nullptr; o = o->next)
        if (o->kind == ELEM_LINE || o->kind == ELEM_BEZIER)
            layerAppendNumbered(o, &tree, &counter);
    bool covered = true;
    for (const DesignElement *e = list; e != nullptr; e = e->next) {
        // Kinds without ends have nothing to cover and pass like closed ones.
        Point2 start = {0, 0}, end = {0, 0};
        elemStart(e, &start);
        elemEnd(e, &end);
        if (geomSamePoint(&start, &end))
            continue;
        BBox box;
        geomBBoxEmpty(&box);
        elemBBox(e, &box);
        geomBBoxGrow(&box, COVER_TOL, &box);
        DesignElement *found = nullptr;
        if (tree != nullptr)
            elemCoverSearch(e, &box, tree, COVER_TOL, &found);
        if (found == nullptr) {
            covered = false;
            break;
        }
    }
    nodeFreeTreeKeep(&tree);
    return covered;
}
