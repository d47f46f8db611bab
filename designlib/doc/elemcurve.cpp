// Element tools of the curve tools and chains: counting, dropping, taking
// and copying elements of a list by line type, reversing, lengths and the
// dropping of tiny pieces, the nearest point of an element, trimming an
// element at a point, offsetting it, new line and circle elements, and
// clipping an element to a box. The chain tools, the rule expansion and the
// fold engine call these; the curve tools' own element helpers (flattening,
// arcs instead of Beziers, rightmost points) stay in curve.cpp, below this.
#include "designlib/doc/elemcurve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "designlib/core/isect.h"
#include "designlib/core/region.h"
#include "designlib/core/xform.h"
#include "designlib/doc/curve.h"

// ---- Lists by line type --------------------------------------------------------

int elemCount(const DesignElement *head)
{
    int n = 0;
    for (const DesignElement *e = head; e != nullptr; e = e->next)
        n++;
    return n;
}

void elemDeleteIf(DesignElement **slot, bool (*drop)(const DesignElement *element, const void *context),
                  const void *context)
{
    DesignElement **link = slot;
    while (link != nullptr && *link != nullptr) {
        DesignElement *e = *link;
        if (drop(e, context)) {
            *link = e->next;
            elemFree(&e);
        } else {
            link = &e->next;
        }
    }
}

void elemDeleteType(int16_t lineType, DesignElement **slot)
{
    elemDeleteIf(
        slot,
        [](const DesignElement *e, const void *type) {
            return e->kind == ELEM_LINE && e->lineType == *static_cast<const int16_t *>(type);
        },
        &lineType);
}

void elemSetLineType(DesignElement *head, int16_t lineType)
{
    for (DesignElement *e = head; e != nullptr; e = e->next)
        e->lineType = lineType;
}

DesignElement *elemTakeType(int16_t lineType, DesignElement **slot)
{
    DesignElement *taken = nullptr;
    DesignElement *tail = nullptr;
    DesignElement **link = slot;
    while (link != nullptr && *link != nullptr) {
        DesignElement *e = *link;
        if ((e->kind == ELEM_LINE || e->kind == ELEM_BEZIER) && e->lineType == lineType) {
            *link = e->next;
            e->next = nullptr;
            elemAppendTail(e, &taken, &tail);
        } else {
            link = &e->next;
        }
    }
    return taken;
}

DesignElement *elemCopyType(int16_t lineType, const DesignElement *head)
{
    DesignElement *copies = nullptr;
    DesignElement *tail = nullptr;
    for (const DesignElement *e = head; e != nullptr; e = e->next) {
        if (e->lineType != lineType)
            continue;
        DesignElement *c = elemCopy(e);
        if (c != nullptr)
            elemAppendTail(c, &copies, &tail);
    }
    return copies;
}

// ---- Direction -----------------------------------------------------------------

void elemReverse(DesignElement *element)
{
    if (element->kind == ELEM_LINE)
        elemReverseSeg(element);
    else if (element->kind == ELEM_BEZIER)
        geomBezierReverse(element->bezier.p);
}

void elemReverseList(DesignElement **slot)
{
    DesignElement *reversed = nullptr;
    DesignElement *e = *slot;
    while (e != nullptr) {
        DesignElement *next = e->next;
        elemReverse(e);
        e->next = reversed;
        reversed = e;
        e = next;
    }
    *slot = reversed;
}

// ---- Lengths and tiny pieces --------------------------------------------------

// A point of the power-basis cubic, evaluated as the curve tools do, so that
// lengths agree with their pieces bit for bit.
static void cubicPoint(const CurveCubic *c, float t, Point2 *out)
{
    out->x = ((c->ax * t + c->bx) * t + c->cx) * t + c->p0x;
    out->y = ((c->ay * t + c->by) * t + c->cy) * t + c->p0y;
}

// Beyond this chord count the refinement of bezierLength stops; only curves
// with a near-cusp (speed almost 0 at a sharp turn) get there.
#define BEZIER_LENGTH_MAX_CHORDS (20 * 4096)
// Largest curvature correction (as a fraction of a chord) that the chord
// method is trusted with.
#define BEZIER_LENGTH_MAX_CORRECTION 0.1f

// Sum of n chords, each lengthened by (1 + e^2 / 6) where e is half the
// turning angle over the chord: the arc-over-chord ratio of a circle. The
// largest correction met goes to *maxCorrection. With capCorrection the
// factor is held at 1.1 (only used once the chord count cannot grow).
static float bezierChordSum(const CurveParam *curve, int n, bool capCorrection, float *maxCorrection)
{
    float total = 0.0f;
    float largest = 0.0f;
    Point2 prev;
    cubicPoint(&curve->cubic, 0.0f, &prev);
    for (int j = 1; j <= n; j++) {
        Point2 next;
        cubicPoint(&curve->cubic, (float)j / (float)n, &next);
        float dx = next.x - prev.x;
        float dy = next.y - prev.y;
        float chord = std::sqrt(dx * dx + dy * dy);
        CurveDerivs d;
        curveDerivs(curve, ((float)j - 0.5f) / (float)n, &d);
        float e = 0.0f;
        if (d.speed > 1e-10f)
            e = (1.0f / (float)n) * 0.5f * d.cross / d.speedSq;
        float correction = e * e / 6.0f;
        if (correction > largest)
            largest = correction;
        if (capCorrection && correction > BEZIER_LENGTH_MAX_CORRECTION)
            correction = BEZIER_LENGTH_MAX_CORRECTION;
        total += chord * (1.0f + correction);
        prev = next;
    }
    *maxCorrection = largest;
    return total;
}

// The step count comes from the curvature at six parameters: 5 to 20 chords.
// The correction assumes the curvature stays nearly constant over a chord;
// where it would add more than 10 % (a hairpin turn packed into one chord,
// where it measured 9334 for a true 1500), the chords are doubled until it
// no longer does.
static float bezierLength(const Point2 *ctrl)
{
    CurveParam curve;
    curve.kind = CURVE_CUBIC;
    curveCubicFromControls(ctrl, &curve.cubic);
    float h = 1.0f;
    for (int i = 0; i <= 5; i++) {
        CurveDerivs d;
        curveDerivs(&curve, 0.2f * (float)i, &d);
        if (d.cross > 1e-10f) {
            float s = d.speed;
            float step = std::pow(0.254f * s * s / (d.cross * s), 0.25f);
            if (step < h)
                h = step;
        }
    }
    int n;
    if (h < 0.05f) {
        n = 20;
    } else {
        n = (int)(1.0f / h + 0.9f);
        if (n < 5)
            n = 5;
    }
    float maxCorrection;
    float length = bezierChordSum(&curve, n, false, &maxCorrection);
    while (maxCorrection > BEZIER_LENGTH_MAX_CORRECTION) {
        n *= 2;
        bool last = n >= BEZIER_LENGTH_MAX_CHORDS;
        length = bezierChordSum(&curve, n, last, &maxCorrection);
        if (last)
            break;
    }
    return length;
}

float elemLength(const DesignElement *element)
{
    if (element == nullptr)
        return 0.0f;
    if (element->kind == ELEM_LINE)
        return element->line.seg.length;
    if (element->kind == ELEM_BEZIER)
        return bezierLength(element->bezier.p);
    return 0.0f;
}

float elemListLength(const DesignElement *head)
{
    float total = 0.0f;
    for (const DesignElement *e = head; e != nullptr; e = e->next)
        total += elemLength(e);
    return total;
}

void elemDropShorter(DesignElement **slot, int *count, float minimum)
{
    int dropped = 0;
    DesignElement **link = slot;
    while (link != nullptr && *link != nullptr) {
        DesignElement *e = *link;
        if ((e->kind == ELEM_LINE || e->kind == ELEM_BEZIER) && elemLength(e) < minimum) {
            *link = e->next;
            elemFree(&e);
            dropped++;
        } else {
            link = &e->next;
        }
    }
    if (count != nullptr)
        *count = dropped;
}

void elemDropTiny(DesignElement **slot)
{
    elemDropShorter(slot, nullptr, GEOM_TOL);
}

void elemDropTinyCount(DesignElement **slot, int *count)
{
    elemDropShorter(slot, count, GEOM_TOL);
}

// ---- Nearest point, trimming and offsetting -----------------------------------

void elemNearest(const Point2 *p, const DesignElement *element, Point2 *foot, float *along, float *distance)
{
    float length;
    float s;
    float d;
    Point2 f;
    if (element->kind == ELEM_LINE) {
        float offset;
        geomProject(p, &element->line.seg, &f, &s, &offset);
        d = std::fabs(offset);
        length = element->line.seg.length;
    } else if (element->kind == ELEM_BEZIER) {
        float t;
        d = std::sqrt(curveBezierNearest(p, CURVE_NEAREST_TOL, element->bezier.p, &t, &f));
        length = elemLength(element);
        s = length * t;
    } else {
        *distance = 1e10f;
        *along = 0.0f;
        return;
    }
    if (s <= 0.0f) {
        elemStart(element, &f);
        s = 0.0f;
        d = geomDistance(p->x, p->y, f.x, f.y);
    } else if (s >= length) {
        elemEnd(element, &f);
        s = length;
        d = geomDistance(p->x, p->y, f.x, f.y);
    }
    *foot = f;
    *along = s;
    *distance = d;
}

void elemTrimAt(int mode, const Point2 *p, DesignElement *element)
{
    bool keepStart;
    if (mode == 1 || mode == 3)
        keepStart = true;
    else if (mode == 2 || mode == 4)
        keepStart = false;
    else
        return;
    if (element->kind == ELEM_LINE) {
        geomSegMoveEnd(keepStart ? 1 : 0, p, &element->line.seg);
        return;
    }
    if (element->kind != ELEM_BEZIER)
        return;
    float t;
    curveBezierNearest(p, CURVE_NEAREST_TOL, element->bezier.p, &t, nullptr);
    Point2 first = element->bezier.p[0];
    Point2 last = element->bezier.p[3];
    CurveParam curve;
    curveFromElement(element, &curve);
    if (keepStart) {
        curvePiece(&curve, 0.0f, t, element);
        element->bezier.p[0] = first;
        element->bezier.p[3] = *p;
    } else {
        curvePiece(&curve, t, 1.0f, element);
        element->bezier.p[0] = *p;
        element->bezier.p[3] = last;
    }
}

void elemOffset(const DesignElement *element, float distance, bool keep, float minimum, DesignElement **copy,
                Point2 *newStart, Point2 *newEnd)
{
    if (copy != nullptr)
        *copy = nullptr;
    if (element == nullptr || element->kind != ELEM_LINE) {
        if (element != nullptr) {
            if (newStart != nullptr)
                elemStart(element, newStart);
            if (newEnd != nullptr)
                elemEnd(element, newEnd);
        }
        return;
    }
    DesignElement *c = elemCopy(element);
    c->next = nullptr;
    float d = distance;
    if (element->line.auxType == 'e' && element->lineType == 32767)
        d = 0.0f;
    // Only the moved copy is judged by its length, below: a tiny arc moved
    // outwards grows, and dropping it for the original's length would leave
    // a gap in the offset outline.
    bool drop = false;
    Segment *s = &c->line.seg;
    if (s->radius > 0.0f) {
        float r = s->radius;
        float rNew = s->sweep > 0.0f ? r + d : r - d;
        float f = rNew / r;
        s->start.x = s->centre.x + (s->start.x - s->centre.x) * f;
        s->start.y = s->centre.y + (s->start.y - s->centre.y) * f;
        s->end.x = s->centre.x + (s->end.x - s->centre.x) * f;
        s->end.y = s->centre.y + (s->end.y - s->centre.y) * f;
        s->radius = rNew;
        s->length = std::fabs(s->sweep) * rNew;
        if (minimum > s->length || minimum > rNew) {
            s->radius = -1.0f;
            s->length = geomDistance(s->start.x, s->start.y, s->end.x, s->end.y);
            c->line.flags = ELEM_FLAG_STRAIGHTENED;
            if (!keep)
                drop = true;
        }
    } else {
        Point2 u;
        float len;
        geomUnitVector(&s->start, &s->end, &u, &len);
        s->start.x += d * u.y;
        s->start.y -= d * u.x;
        s->end.x += d * u.y;
        s->end.y -= d * u.x;
        s->length = geomDistance(s->start.x, s->start.y, s->end.x, s->end.y);
    }
    if (newStart != nullptr)
        *newStart = s->start;
    if (newEnd != nullptr)
        *newEnd = s->end;
    if (s->length < GEOM_TOL)
        drop = true;
    if (drop)
        elemFree(&c);
    else if (copy != nullptr)
        *copy = c;
    else
        elemFree(&c);
}

// ---- New elements ----------------------------------------------------------------

DesignElement *elemNewLine(const Point2 *start, const Point2 *end)
{
    DesignElement *e;
    elemNew(&e, ELEM_LINE);
    e->lineType = 14;
    e->line.penWeight = 0;
    Segment *s = &e->line.seg;
    s->radius = -1.0f;
    s->start = *start;
    s->end = *end;
    s->length = geomDistance(start->x, start->y, end->x, end->y);
    return e;
}

DesignElement *elemNewCircle(const Point2 *centre, float diameter, int16_t lineType)
{
    DesignElement *e;
    elemNew(&e, ELEM_LINE);
    e->lineType = lineType;
    e->line.penWeight = 0;
    Segment *s = &e->line.seg;
    s->radius = diameter / 2.0f;
    s->centre = *centre;
    s->start = {centre->x, centre->y - s->radius};
    s->end = s->start;
    s->sweep = 6.2831855f;
    s->length = s->radius * (float)GEOM_TWO_PI;
    return e;
}

// ---- Clipping --------------------------------------------------------------------------

static bool insideBox(const Point2 *p, const BBox *box)
{
    return p->x >= box->xmin && p->x <= box->xmax && p->y >= box->ymin && p->y <= box->ymax;
}

// Clips the straight segment ab to the box (x range, then y range); false
// when nothing is left.
static bool clipStraight(Point2 *a, Point2 *b, const BBox *box)
{
    for (int axis = 0; axis < 2; axis++) {
        float lo = axis == 0 ? box->xmin : box->ymin;
        float hi = axis == 0 ? box->xmax : box->ymax;
        Point2 *p = a, *q = b;
        float pv = axis == 0 ? p->x : p->y, qv = axis == 0 ? q->x : q->y;
        if (pv > qv) {
            std::swap(p, q);
            std::swap(pv, qv);
        }
        if (qv < lo || pv > hi)
            return false;
        float span = qv - pv;
        if (pv < lo && span > 0.0f) {
            float f = (lo - pv) / span;
            p->x += (q->x - p->x) * f;
            p->y += (q->y - p->y) * f;
            if (axis == 0)
                p->x = lo;
            else
                p->y = lo;
        }
        if (qv > hi && span > 0.0f) {
            float f = (qv - hi) / span;
            q->x += (p->x - q->x) * f;
            q->y += (p->y - q->y) * f;
            if (axis == 0)
                q->x = hi;
            else
                q->y = hi;
        }
    }
    return true;
}

static void clipArc(DesignElement *element, const BBox *box, DesignElement **out)
{
    const Segment arc = element->line.seg;
    if (arc.length < GEOM_TOL) {
        if (insideBox(&arc.start, box))
            elemAppend(out, element);
        else
            elemFree(&element);
        return;
    }
    float positions[16];  // 0, up to two crossings per edge, the length
    int count = 0;
    positions[count++] = 0.0f;
    const Point2 corners[4] = {
        {box->xmin, box->ymin}, {box->xmax, box->ymin}, {box->xmax, box->ymax}, {box->xmin, box->ymax}};
    for (int i = 0; i < 4; i++) {
        Segment edge{};
        edge.radius = -1.0f;
        edge.start = corners[i];
        edge.end = corners[(i + 1) % 4];
        geomSegUpdate(&edge);
        int n = 0;
        Point2 p[2];
        isectSegments(&arc, &edge, &n, &p[0], &p[1]);
        for (int k = 0; k < n && k < 2 && count < 15; k++) {
            Point2 foot;
            float along, offset;
            geomProject(&p[k], &arc, &foot, &along, &offset);
            if (along > 0.0f && along < arc.length)
                positions[count++] = along;
        }
    }
    positions[count++] = arc.length;
    std::sort(positions, positions + count);
    float turn = arc.sweep >= 0.0f ? 1.0f : -1.0f;
    for (int i = 0; i + 1 < count; i++) {
        float s0 = positions[i], s1 = positions[i + 1];
        if (s1 - s0 < GEOM_TOL)
            continue;
        Point2 middle;
        geomSegPointAt(&arc, (s0 + s1) / 2.0f, &middle);
        if (!insideBox(&middle, box))
            continue;
        DesignElement *piece = elemCopy(element);
        if (piece == nullptr)
            continue;
        piece->next = nullptr;
        Segment *seg = &piece->line.seg;
        geomSegPointAt(&arc, s0, &seg->start);
        geomSegPointAt(&arc, s1, &seg->end);
        seg->sweep = turn * (s1 - s0) / arc.radius;
        seg->length = s1 - s0;
        elemAppend(out, piece);
    }
    elemFree(&element);
}

static float coord(const CurveSample *s, int axis)
{
    return axis == 0 ? s->x : s->y;
}

// The parameter in [t0, t1] where the curve's coordinate on axis reaches
// value, by bisection with secant steps; the ends must bracket it.
static float bezierEdge(const CurveParam *curve, int axis, float value, float t0, float t1)
{
    CurveSample s;
    curveEval(curve, t0, &s);
    float d0 = coord(&s, axis) - value;
    curveEval(curve, t1, &s);
    float d1 = coord(&s, axis) - value;
    float t = t0;
    for (int step = 0; step < 20; step++) {
        t = d1 != d0 ? t0 - d0 * (t1 - t0) / (d1 - d0) : (t0 + t1) / 2.0f;
        if (!(t > t0 && t < t1))
            t = (t0 + t1) / 2.0f;
        curveEval(curve, t, &s);
        float d = coord(&s, axis) - value;
        if (std::fabs(d) < 1e-8f || t1 - t0 < GEOM_TOL * 1e-3f)
            break;
        if ((d < 0.0f) == (d0 < 0.0f)) {
            t0 = t;
            d0 = d;
        } else {
            t1 = t;
            d1 = d;
        }
        // A bisection step as well keeps a one-sided secant from crawling.
        float mid = (t0 + t1) / 2.0f;
        curveEval(curve, mid, &s);
        float dm = coord(&s, axis) - value;
        if ((dm < 0.0f) == (d0 < 0.0f)) {
            t0 = mid;
            d0 = dm;
        } else {
            t1 = mid;
            d1 = dm;
        }
    }
    return t;
}

static void clipBezier(DesignElement *element, const BBox *box, DesignElement **out)
{
    CurveParam curve;
    curveFromElement(element, &curve);
    const CurveCubic *c = &curve.cubic;
    float params[24];
    int count = 0;
    params[count++] = 0.0f;
    params[count++] = 1.0f;
    // Extremes: roots of 3a t^2 + 2b t + c per axis.
    for (int axis = 0; axis < 2; axis++) {
        double a = 3.0 * (axis == 0 ? c->ax : c->ay);
        double b = 2.0 * (axis == 0 ? c->bx : c->by);
        double k = axis == 0 ? c->cx : c->cy;
        double roots[2];
        int n = 0;
        if (std::fabs(a) < 1e-8) {
            if (std::fabs(b) > 1e-8)
                roots[n++] = -k / b;
        } else {
            double disc = b * b - 4.0 * a * k;
            if (disc >= 0.0) {
                double r = std::sqrt(disc);
                roots[n++] = (-b - r) / (2.0 * a);
                roots[n++] = (-b + r) / (2.0 * a);
            }
        }
        for (int i = 0; i < n; i++)
            if (roots[i] > 1e-8 && roots[i] < 1.0 - 1e-8)
                params[count++] = (float)roots[i];
    }
    std::sort(params, params + count);
    BBox curveBox;
    geomBBoxEmpty(&curveBox);
    for (int i = 0; i < count; i++) {
        CurveSample s;
        curveEval(&curve, params[i], &s);
        Point2 p = {s.x, s.y};
        geomBBoxAddPoint(&p, &curveBox);
    }
    if (curveBox.xmax < box->xmin || curveBox.xmin > box->xmax || curveBox.ymax < box->ymin ||
        curveBox.ymin > box->ymax) {
        elemFree(&element);
        return;
    }
    // Between consecutive extremes the curve is monotone in x and y: at
    // most one crossing per edge.
    int extremes = count;
    const float edges[4] = {box->xmin, box->xmax, box->ymin, box->ymax};
    const bool beyond[4] = {curveBox.xmin<box->xmin, curveBox.xmax> box->xmax,
                            curveBox.ymin<box->ymin, curveBox.ymax> box->ymax};
    for (int e = 0; e < 4; e++) {
        if (!beyond[e])
            continue;
        int axis = e < 2 ? 0 : 1;
        for (int i = 0; i + 1 < extremes && count < 24; i++) {
            CurveSample s0, s1;
            curveEval(&curve, params[i], &s0);
            curveEval(&curve, params[i + 1], &s1);
            float d0 = coord(&s0, axis) - edges[e], d1 = coord(&s1, axis) - edges[e];
            if ((d0 < 0.0f) != (d1 < 0.0f))
                params[count++] = bezierEdge(&curve, axis, edges[e], params[i], params[i + 1]);
        }
    }
    std::sort(params, params + count);
    for (int i = 0; i + 1 < count; i++) {
        float t0 = params[i], t1 = params[i + 1];
        if (t1 - t0 < 1e-7f)
            continue;
        CurveSample s;
        curveEval(&curve, (t0 + t1) / 2.0f, &s);
        Point2 middle = {s.x, s.y};
        if (!insideBox(&middle, box))
            continue;
        DesignElement *piece = elemCopy(element);
        if (piece == nullptr)
            continue;
        piece->next = nullptr;
        curvePiece(&curve, t0, t1, piece);
        elemAppend(out, piece);
    }
    elemFree(&element);
}

void elemClipToBox(DesignElement *element, const BBox *box, DesignElement **out)
{
    if (element == nullptr)
        return;
    element->next = nullptr;
    int kind = element->kind;
    if (kind < 0 || kind >= ELEM_KIND_COUNT + 1 || ((0x15f5 >> kind) & 1)) {
        elemAppend(out, element);
        return;
    }
    if (kind == ELEM_TEXT || kind == ELEM_GUIDE) {
        elemFree(&element);
        return;
    }
    if (kind == ELEM_BEZIER) {
        clipBezier(element, box, out);
        return;
    }
    Segment *seg = &element->line.seg;
    if (!geomSegNearBox(seg, false, 0.0f, box)) {
        elemFree(&element);
        return;
    }
    if (seg->radius > 0.0f) {
        clipArc(element, box, out);
        return;
    }
    if (!clipStraight(&seg->start, &seg->end, box)) {
        elemFree(&element);
        return;
    }
    seg->length = geomDistance(seg->start.x, seg->start.y, seg->end.x, seg->end.y);
    elemAppend(out, element);
}
