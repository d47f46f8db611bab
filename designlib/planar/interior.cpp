// Interior point by probing: a horizontal line through the box centre gives
// the middle x of the region's extent on that line; a vertical line there
// gives spans between consecutive crossings, and the first span whose middle
// classifies inside is the answer.
#include "designlib/planar/interior.h"

#include <vector>

#include "designlib/doc/curve.h"
#include "designlib/planar/cisect.h"
#include "designlib/planar/classify.h"
#include "designlib/doc/query.h"
#include "designlib/core/xform.h"
#include "designlib/doc/elemcurve.h"

// Crossings of the probe with every curve element of the tree near it.
template <typename Visit>
static void probeCrossings(LayerNode *tree, const Point2 *from, const Point2 *to, float margin, Visit visit)
{
    DesignElement *probe = elemNewLine(from, to);
    ElementQuery *q = nullptr;
    queryOpenLayer(tree, probe, margin, xformIdentity(), &q);
    DesignElement *e;
    while ((q = queryNext(&q, &e)) != nullptr) {
        if (e == nullptr || (e->kind != ELEM_LINE && e->kind != ELEM_BEZIER))
            continue;
        CurveHit hits[CURVE_HIT_MAX];
        int16_t count;
        loopIntersect(probe, e, &count, hits);
        for (int i = 0; i < count; i++)
            visit(hits[i]);
    }
    elemFree(&probe);
}

int loopInteriorPoint(LayerNode *tree, Point2 *out)
{
    if (tree == nullptr) {
        *out = {0.0f, 0.0f};
        return 0;
    }
    const BBox box = tree->box;
    Point2 centre = {(box.xmin + box.xmax) * 0.5f, (box.ymin + box.ymax) * 0.5f};
    *out = centre;
    if (box.xmin >= GEOM_BBOX_EMPTY_TEST)
        return 0;

    Point2 left = {box.xmin, centre.y}, right = {box.xmax, centre.y};
    float lowX = 1e30f, highX = -1e30f;
    probeCrossings(tree, &left, &right, 0.005f, [&](const CurveHit &h) {
        lowX = h.x < lowX ? h.x : lowX;
        highX = h.x > highX ? h.x : highX;
    });
    if (lowX > highX) {
        lowX = box.xmin;
        highX = box.xmax;
    }
    float x0 = (lowX + highX) * 0.5f;

    // No fixed table: a comb-like region may give any number of crossings.
    std::vector<float> ys;
    for (int position = 0; position < 30; position++) {
        ys.clear();
        Point2 bottom = {x0, box.ymin - 0.1f}, top = {x0, box.ymax + 0.1f};
        probeCrossings(tree, &bottom, &top, 0.01f, [&](const CurveHit &h) {
            size_t at = 0;
            while (at < ys.size() && ys[at] < h.y)
                at++;
            if (at > 0 && h.y - ys[at - 1] < GEOM_TOL)
                return;
            if (at < ys.size() && ys[at] - h.y < GEOM_TOL)
                return;
            ys.insert(ys.begin() + (long)at, h.y);
        });
        if (ys.size() >= 2)
            break;
        x0 += 0.01f * (box.xmax - box.xmin);
    }
    if (ys.size() < 2)
        return 0;
    *out = {x0, (ys[0] + ys[1]) * 0.5f};
    if (ys.size() >= 3) {
        for (size_t i = 0; i + 1 < ys.size(); i++) {
            Point2 mid = {x0, (ys[i] + ys[i + 1]) * 0.5f};
            if (loopClassifyPoint(&mid, tree, GEOM_TOL) == LOOP_INSIDE) {
                *out = mid;
                break;
            }
        }
    }
    return 0;
}
