// Outline flattening: see flatten.h. The piece counts follow the radius
// and sweep so that large arcs get more pieces; a chord tolerance takes
// over when the coarse passes of elemFlattenCapped need fewer.
#include "designlib/fold/flatten.h"

#include <cmath>

#include "designlib/core/geom.h"
#include "designlib/doc/elemcurve.h"

// Piece counts come from the file's radii, sweeps and lengths: a damaged
// value (huge, infinite, not a number) gives the most pieces an outline
// could use rather than an integer overflow or a flood of pieces.
static const double kMostPieces = 65536;

static int pieceCount(double n)
{
    if (!(n < kMostPieces))
        return static_cast<int>(kMostPieces);
    return n > 0 ? static_cast<int>(n) + 1 : 1;
}

static int arcCount(float mode, const Segment *s)
{
    double sweep = std::fabs(s->sweep);
    double r = s->radius;
    if (mode <= 0) {
        double k = mode < 0 ? 4.0 : 1.3;
        return r > 0.1 ? pieceCount((k * std::sqrt(r) + 2) * sweep) : 1;
    }
    if (r <= 0)
        return 1;
    double ratio = r / mode;
    if (ratio > 60 || ratio < 0)
        return pieceCount((std::sqrt(60.0) + 0.3) * std::fabs(s->length / (60.0 * mode)));
    return pieceCount((std::sqrt(ratio) + 0.3) * sweep);
}

static double distanceToLine(const Point2 *p, const Point2 *a, const Point2 *b)
{
    double dx = b->x - a->x, dy = b->y - a->y;
    double length = std::sqrt(dx * dx + dy * dy);
    return std::fabs((p->x - a->x) * dy - (p->y - a->y) * dx) / length;
}

static int bezierCount(float mode, const Point2 *p)
{
    double tol = mode > 0 ? mode : 0.25;
    double c = geomDistance(p[0].x, p[0].y, p[3].x, p[3].y);
    double h1, h2;
    if (c > 1) {
        h1 = distanceToLine(&p[1], &p[0], &p[3]);
        h2 = distanceToLine(&p[2], &p[0], &p[3]);
    } else {
        h1 = geomDistance(p[1].x, p[1].y, p[0].x, p[0].y);
        h2 = geomDistance(p[3].x, p[3].y, p[2].x, p[2].y);
    }
    return pieceCount(std::sqrt((c / 2 + h1 + h2) / tol) * 0.5);
}

int elemFlattenCount(float mode, const DesignElement *e)
{
    if (e->kind == ELEM_LINE && e->line.seg.radius > 0)
        return arcCount(mode, &e->line.seg);
    if (e->kind == ELEM_BEZIER)
        return bezierCount(mode, e->bezier.p);
    return 1;
}

static void appendPieces(float mode, const DesignElement *e, DesignElement **head, DesignElement **tail)
{
    bool arc = e->kind == ELEM_LINE && e->line.seg.radius > 0;
    if (!arc && e->kind != ELEM_BEZIER) {
        elemAppendTail(elemCopy(e), head, tail);
        return;
    }
    int n = elemFlattenCount(mode, e);
    CurveParam curve = {};
    Point2 from, to;
    elemStart(e, &from);
    if (e->kind == ELEM_BEZIER) {
        curve.kind = CURVE_CUBIC;
        curveCubicFromControls(e->bezier.p, &curve.cubic);
    }
    float startAngle = 0;
    if (arc)
        startAngle = std::atan2(from.y - e->line.seg.centre.y, from.x - e->line.seg.centre.x);
    for (int i = 1; i <= n; i++) {
        if (i == n) {
            elemEnd(e, &to);
        } else if (arc) {
            geomPointOnCircle(&e->line.seg.centre, e->line.seg.radius,
                              startAngle + e->line.seg.sweep * static_cast<float>(i) / n, &to);
        } else {
            CurveSample sample;
            curveEval(&curve, static_cast<float>(i) / n, &sample);
            to = {sample.x, sample.y};
        }
        DesignElement *piece = elemNewLine(&from, &to);
        piece->lineType = e->lineType;
        piece->orderKey = e->orderKey;
        piece->line.penWeight = e->line.penWeight;
        piece->line.auxType = e->line.auxType;
        elemAppendTail(piece, head, tail);
        from = to;
    }
}

DesignElement *elemFlatten(float mode, const DesignElement *list)
{
    DesignElement *head = nullptr, *tail = nullptr;
    for (const DesignElement *e = list; e != nullptr; e = e->next)
        appendPieces(mode, e, &head, &tail);
    return head;
}

DesignElement *elemFlattenCapped(float mode, const DesignElement *list)
{
    DesignElement *flat = elemFlatten(mode, list);
    static const float kCoarser[] = {0.3f, 0.8f};
    for (float tolerance : kCoarser) {
        if (elemCount(flat) <= FLATTEN_ELEMENT_CAP)
            break;
        elemFreeList(&flat);
        flat = elemFlatten(tolerance, list);
    }
    return flat;
}
