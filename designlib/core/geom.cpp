// Geometry primitives: the plane arithmetic under every other module of the
// design library and the fold engine (elements, queries, intersection,
// splitting, folding). Records come in by pointer, nothing is allocated and
// nothing is kept. Transforms are in xform.cpp.
//
// Several operations compare angles with the decimal constants 6.28318531,
// 3.14159265 and 1.57079632. They do that in double and store float: the
// results at the boundaries (the float nearest pi normalising to about
// -3.1415926, arcs starting exactly at a quarter turn) depend on it, and
// callers that compare angles elsewhere expect the same answers.
#include "designlib/core/geom.h"

#include <cmath>

// ---- Points and vectors ----------------------------------------------------

float geomDistance(float x1, float y1, float x2, float y2)
{
    float dx = std::fabs(x1 - x2);
    float dy = std::fabs(y1 - y2);
    if (dx <= (dy + GEOM_TOL) * 1e-6f)
        return dy;
    if (dy <= (dx + GEOM_TOL) * 1e-6f)
        return dx;
    return std::sqrt(dx * dx + dy * dy);
}

// The length geomPolar gives, shared with geomArcOffset so that a caller
// rejecting on the offset alone sees the very value a projection computes.
static inline float polarLength(float dx, float dy)
{
    return std::sqrt(dx * dx + dy * dy);
}

void geomPolar(float dx, float dy, float *length, float *angle)
{
    float len = polarLength(dx, dy);
    *length = len;
    if (len < 1e-6f) {
        *angle = 1.5707964f;
        return;
    }
    double a = std::atan2((double)dy, (double)dx);
    if (a < 0.0)
        a += GEOM_TWO_PI;
    *angle = (float)a;
}

void geomPolarTo(const Point2 *from, const Point2 *to, float *length, float *angle)
{
    geomPolar(to->x - from->x, to->y - from->y, length, angle);
}

void geomUnitVector(const Point2 *a, const Point2 *b, Point2 *unit, float *length)
{
    float dx = b->x - a->x;
    float dy = b->y - a->y;
    float len = std::sqrt(dx * dx + dy * dy);
    *length = len;
    if (len < GEOM_TOL) {
        unit->x = 0.0f;
        unit->y = 0.0f;
    } else {
        unit->x = dx / len;
        unit->y = dy / len;
    }
}

void geomPointAdd(const Point2 *origin, float vx, float vy, float s, Point2 *out)
{
    out->x = origin->x + s * vx;
    out->y = origin->y + s * vy;
}

void geomVector(const Point2 *a, const Point2 *b, Point2 *out)
{
    out->x = b->x - a->x;
    out->y = b->y - a->y;
}

float geomAngleNorm(float angle)
{
    double a = angle;
    a -= GEOM_TWO_PI * std::trunc(a / GEOM_TWO_PI);
    if (a <= -GEOM_PI)
        a += GEOM_TWO_PI;
    else if (a > GEOM_PI)
        a -= GEOM_TWO_PI;
    return (float)a;
}

void geomPointOnCircle(const Point2 *centre, float r, float angle, Point2 *out)
{
    out->x = centre->x + r * std::cos(angle);
    out->y = centre->y + r * std::sin(angle);
}

// ---- Boxes -----------------------------------------------------------------

// Both sides are tested independently so that a point grows the empty box
// into that point.
void geomBBoxAddPoint(const Point2 *p, BBox *box)
{
    if (p->x < box->xmin)
        box->xmin = p->x;
    if (p->x > box->xmax)
        box->xmax = p->x;
    if (p->y < box->ymin)
        box->ymin = p->y;
    if (p->y > box->ymax)
        box->ymax = p->y;
}

bool geomBBoxEqual(const BBox *a, const BBox *b)
{
    return a->xmin == b->xmin && a->ymin == b->ymin && a->xmax == b->xmax && a->ymax == b->ymax;
}

bool geomSameBBox(const BBox *a, const BBox *b)
{
    return !(std::fabs(a->xmin - b->xmin) > GEOM_TOL || std::fabs(a->ymin - b->ymin) > GEOM_TOL ||
             std::fabs(a->xmax - b->xmax) > GEOM_TOL || std::fabs(a->ymax - b->ymax) > GEOM_TOL);
}

// ---- Segments --------------------------------------------------------------

void geomSegUpdate(Segment *seg)
{
    if (seg->radius > 0.0f)
        geomSegFitArc(seg);
    else
        seg->length = geomDistance(seg->start.x, seg->start.y, seg->end.x, seg->end.y);
}

// Re-fits an arc after its ends moved: the centre slides onto the chord's
// perpendicular bisector, radius and sweep follow, and the old turning sense
// is kept. Coinciding ends (a full circle too) make the segment straight with
// length 0, since no unique arc passes through one point.
void geomSegFitArc(Segment *seg)
{
    if (geomSamePoint(&seg->start, &seg->end)) {
        seg->radius = -1.0f;
        seg->length = 0.0f;
        return;
    }
    Point2 u;
    float chord;
    geomUnitVector(&seg->start, &seg->end, &u, &chord);
    float ds = geomDot(seg->start.x - seg->centre.x, seg->start.y - seg->centre.y, u.x, u.y);
    float de = geomDot(seg->end.x - seg->centre.x, seg->end.y - seg->centre.y, u.x, u.y);
    float shift = 0.5f * (ds + de);
    seg->centre.x += shift * u.x;
    seg->centre.y += shift * u.y;

    float radius, a0, r1, a1;
    geomPolarTo(&seg->centre, &seg->start, &radius, &a0);
    geomPolarTo(&seg->centre, &seg->end, &r1, &a1);
    double sweep = geomAngleNorm(a1 - a0);
    if (seg->sweep > 0.0f && sweep < 0.0)
        sweep += GEOM_TWO_PI;
    else if (seg->sweep <= 0.0f && sweep > 0.0)
        sweep -= GEOM_TWO_PI;
    seg->radius = radius;
    seg->sweep = (float)sweep;
    seg->length = std::fabs(seg->sweep) * radius;
}

void geomSegReverse(Segment *seg)
{
    Point2 t = seg->start;
    seg->start = seg->end;
    seg->end = t;
    if (seg->radius >= 0.0f)
        seg->sweep = -seg->sweep;
}

// A zero-length straight segment or an arc whose start sits on its centre has
// no direction to walk along; both answer the start instead of dividing by 0.
void geomSegPointAt(const Segment *seg, float s, Point2 *out)
{
    if (seg->radius < 0.0f) {
        if (seg->length <= 0.0f) {
            *out = seg->start;
            return;
        }
        float f = s / seg->length;
        out->x = seg->start.x + (seg->end.x - seg->start.x) * f;
        out->y = seg->start.y + (seg->end.y - seg->start.y) * f;
        return;
    }
    float r, a;
    geomPolarTo(&seg->centre, &seg->start, &r, &a);
    if (r <= 0.0f) {
        *out = seg->start;
        return;
    }
    float angle = seg->sweep > 0.0f ? a + s / r : a - s / r;
    geomPointOnCircle(&seg->centre, r, angle, out);
}

float geomArcStartAngle(const Segment *seg)
{
    if (seg->radius < 0.0f)
        return 0.0f;
    float r0, a0;
    geomPolarTo(&seg->centre, &seg->start, &r0, &a0);
    return a0;
}

float geomArcOffset(const Point2 *p, const Segment *seg)
{
    return polarLength(p->x - seg->centre.x, p->y - seg->centre.y) - seg->radius;
}

void geomProjectArc(const Point2 *p, const Segment *seg, Point2 *foot, float *along, float *offset)
{
    geomProjectArcFrom(p, seg, geomArcStartAngle(seg), foot, along, offset);
}

void geomProjectArcFrom(const Point2 *p, const Segment *seg, float startAngle, Point2 *foot, float *along,
                        float *offset)
{
    if (seg->radius < 0.0f) {
        *foot = seg->start;
        *along = 0.0f;
        *offset = geomDistance(p->x, p->y, seg->start.x, seg->start.y);
        return;
    }
    float a0 = startAngle;
    float rp, ap;
    geomPolarTo(&seg->centre, p, &rp, &ap);
    *offset = rp - seg->radius;
    if (rp < GEOM_TOL) {
        *along = 0.0f;
        *foot = seg->start;
        return;
    }
    float diff = ap - a0;
    float c = GEOM_TOL / rp;
    float s;
    if (seg->sweep > 0.0f) {
        if (diff < -c)
            diff += (float)GEOM_TWO_PI;
        s = seg->radius * diff;
    } else {
        if (diff > c)
            diff -= (float)GEOM_TWO_PI;
        s = -seg->radius * diff;
    }
    float circumference = (float)GEOM_TWO_PI * seg->radius;
    if (s > seg->length && s - seg->length > circumference - s)
        s -= circumference;
    *along = s;
    float k = seg->radius / rp;
    foot->x = seg->centre.x + (p->x - seg->centre.x) * k;
    foot->y = seg->centre.y + (p->y - seg->centre.y) * k;
}

void geomSegTangent(const Segment *seg, const Point2 *p, Point2 *t)
{
    if (seg->radius < 0.0f) {
        if (seg->length <= 0.0f) {
            t->x = 0.0f;
            t->y = 0.0f;
            return;
        }
        t->x = (seg->end.x - seg->start.x) / seg->length;
        t->y = (seg->end.y - seg->start.y) / seg->length;
        return;
    }
    float tx = (seg->centre.y - p->y) / seg->radius;
    float ty = (p->x - seg->centre.x) / seg->radius;
    if (seg->sweep < 0.0f) {
        tx = -tx;
        ty = -ty;
    }
    t->x = tx;
    t->y = ty;
}

// The arc is walked counter-clockwise from angle a to e = a + |sweep| and an
// extreme counts when e reaches it (in this turn or the next).
void geomSegBBoxArc(const Segment *seg, BBox *box)
{
    const Point2 *from = seg->sweep > 0.0f ? &seg->start : &seg->end;
    float r, af;
    geomPolarTo(&seg->centre, from, &r, &af);
    double a = af;
    double e = a + std::fabs((double)seg->sweep);
    const Point2 *c = &seg->centre;
    if (e >= GEOM_TWO_PI)
        box->xmax = geomFmax(box->xmax, c->x + r);
    if (e >= 7.85398163 || (a < 1.57079632 && e > 1.57079632))
        box->ymax = geomFmax(box->ymax, c->y + r);
    if (e >= 9.42477796 || (a < 3.14159265 && e > 3.14159265))
        box->xmin = geomFmin(box->xmin, c->x - r);
    if (e >= 10.99557428 || (a < 4.71238897 && e > 4.71238897))
        box->ymin = geomFmin(box->ymin, c->y - r);
}

// Moves one end of a segment (which = 1 the end, anything else the start).
// An arc keeps centre and radius; when the moved end crosses back over the
// other end of a short arc (less than a quarter turn), the arc is taken to
// have collapsed and becomes a straight segment.
void geomSegMoveEnd(int which, const Point2 *p, Segment *seg)
{
    if (which == 1)
        seg->end = *p;
    else
        seg->start = *p;
    if (seg->radius <= 0.0f) {
        seg->length = geomDistance(seg->start.x, seg->start.y, seg->end.x, seg->end.y);
        return;
    }
    float rs, as, re, ae;
    geomPolarTo(&seg->centre, &seg->start, &rs, &as);
    geomPolarTo(&seg->centre, &seg->end, &re, &ae);
    double n = geomAngleNorm(ae - as);
    double old = seg->sweep;
    double sweep = n;
    bool straight = false;
    if (old > 0.0 && n < 0.0) {
        if (n > -0.01 && old < GEOM_HALF_PI)
            straight = true;
        else
            sweep = n + GEOM_TWO_PI;
    } else if (old < 0.0 && n > 0.0) {
        if (n < 0.01 && old > -GEOM_HALF_PI)
            straight = true;
        else
            sweep = n - GEOM_TWO_PI;
    }
    if (straight) {
        seg->radius = -1.0f;
        seg->length = geomDistance(seg->start.x, seg->start.y, seg->end.x, seg->end.y);
        return;
    }
    seg->sweep = (float)sweep;
    seg->length = std::fabs(seg->sweep) * seg->radius;
}

// ---- Arcs and Beziers ------------------------------------------------------

void geomBezierReverse(Point2 *p)
{
    Point2 t = p[0];
    p[0] = p[3];
    p[3] = t;
    t = p[1];
    p[1] = p[2];
    p[2] = t;
}

// The chord direction u3 is normalised without the 0.005 cut-off of
// geomUnitVector: when start and end nearly meet but the turn at the middle
// is still measurable, the centre must come from the real chord direction,
// not from the chord's midpoint alone (which would put it on the end point).
void geomArcThrough(const Point2 *start, const Point2 *middle, const Point2 *end, Segment *seg)
{
    Point2 u1, u2;
    float a, b;
    geomUnitVector(start, middle, &u1, &a);
    geomUnitVector(middle, end, &u2, &b);
    float cx = end->x - start->x;
    float cy = end->y - start->y;
    float c = std::sqrt(cx * cx + cy * cy);
    Point2 u3 = {0.0f, 0.0f};
    if (c > 0.0f) {
        u3.x = cx / c;
        u3.y = cy / c;
    }

    float cosT = 1.0f;
    float sinT = 0.0f;
    if (a >= GEOM_TOL && b >= GEOM_TOL) {
        cosT = geomDot(u1.x, u1.y, u2.x, u2.y);
        sinT = geomCross(&u1, &u2);
    }
    float unused, theta;
    geomPolar(cosT, sinT, &unused, &theta);

    seg->start = *start;
    seg->end = *end;
    if (std::fabs(sinT) >= 1e-5f && c > 0.0f) {
        Point2 n;
        double th = theta;
        if (th > GEOM_PI) {
            th -= GEOM_TWO_PI;
            n = {u3.y, -u3.x};
        } else {
            n = {-u3.y, u3.x};
        }
        seg->sweep = (float)(2.0 * th);
        seg->radius = c / (2.0f * std::fabs(sinT));
        float k = cosT * seg->radius;
        seg->centre.x = 0.5f * (start->x + end->x) + k * n.x;
        seg->centre.y = 0.5f * (start->y + end->y) + k * n.y;
        seg->length = std::fabs(seg->sweep) * seg->radius;
    } else if (cosT > 0.0f) {
        seg->radius = -1.0f;
        seg->sweep = 0.0f;
        seg->centre = {0.0f, 0.0f};
        seg->length = geomDistance(start->x, start->y, end->x, end->y);
    } else {
        // The path turns back on itself: the circle on start and middle.
        seg->radius = a / 2.0f;
        seg->centre.x = 0.5f * (start->x + middle->x);
        seg->centre.y = 0.5f * (start->y + middle->y);
        seg->sweep = (float)GEOM_TWO_PI;
        seg->length = (float)GEOM_TWO_PI * seg->radius;
    }
}

bool geomCloserThan(const Point2 *p, const Point2 *q, float value)
{
    return geomDistance(p->x, p->y, q->x, q->y) < value;
}

void geomArcSweep(float direction, Segment *seg)
{
    if (std::fabs(seg->start.x - seg->end.x) + std::fabs(seg->start.y - seg->end.y) <= GEOM_TOL) {
        seg->sweep = 0.0f;
        return;
    }
    float r, a0, a1;
    geomPolarTo(&seg->centre, &seg->start, &r, &a0);
    geomPolarTo(&seg->centre, &seg->end, &r, &a1);
    double sweep = (double)a1 - (double)a0;
    if (sweep < 0.0)
        sweep += GEOM_TWO_PI;
    if (direction < 0.0f)
        sweep -= GEOM_TWO_PI;
    seg->sweep = (float)sweep;
}

void geomOffsetPoint(const Point2 *along, float extra, const Segment *seg, Point2 *out)
{
    float x = along->x + extra;
    float d = along->y;
    if (seg->radius < 0.0f) {
        float length = seg->length;
        float ux = 0.0f, uy = 0.0f;
        if (length > 0.0f) {
            ux = (seg->end.x - seg->start.x) / length;
            uy = (seg->end.y - seg->start.y) / length;
        }
        out->x = seg->start.x + x * ux - d * uy;
        out->y = seg->start.y + x * uy + d * ux;
        return;
    }
    float r = seg->radius, rr, a0;
    geomPolarTo(&seg->centre, &seg->start, &rr, &a0);
    if (r <= 0.0f) {
        *out = seg->start;
        return;
    }
    if (seg->sweep > 0.0f)
        geomPointOnCircle(&seg->centre, r - d, a0 + x / r, out);
    else
        geomPointOnCircle(&seg->centre, r + d, a0 - x / r, out);
}

// ---- Curves ----------------------------------------------------------------

void curveCubicFromControls(const Point2 *p, CurveCubic *c)
{
    float tx = 3.0f * (p[1].x - p[0].x);
    float ty = 3.0f * (p[1].y - p[0].y);
    float sx = 3.0f * (p[2].x - p[1].x) - tx;
    float sy = 3.0f * (p[2].y - p[1].y) - ty;
    c->p0x = p[0].x;
    c->p0y = p[0].y;
    c->cx = tx;
    c->cy = ty;
    c->bx = sx;
    c->by = sy;
    c->ax = p[3].x - p[0].x - tx - sx;
    c->ay = p[3].y - p[0].y - ty - sy;
}

void curveEval(const CurveParam *curve, float t, CurveSample *sample)
{
    sample->t = t;
    switch (curve->kind) {
    case CURVE_LINE: {
        const CurveLine *l = &curve->line;
        sample->x = l->originX + t * l->deltaX;
        sample->y = l->originY + t * l->deltaY;
        sample->tangentX = l->unitX;
        sample->tangentY = l->unitY;
        sample->speed = l->length;
        break;
    }
    case CURVE_ARC: {
        const CurveArc *a = &curve->arc;
        float angle = t * a->sweep + a->startAngle;
        float cs = std::cos(angle);
        float sn = std::sin(angle);
        sample->x = a->centreX + a->radius * cs;
        sample->y = a->centreY + a->radius * sn;
        sample->speed = std::fabs(a->radius * a->sweep);
        if (a->sweep > 0.0f) {
            sample->tangentX = -sn;
            sample->tangentY = cs;
        } else {
            sample->tangentX = sn;
            sample->tangentY = -cs;
        }
        break;
    }
    default: {
        const CurveCubic *c = &curve->cubic;
        sample->x = ((c->ax * t + c->bx) * t + c->cx) * t + c->p0x;
        sample->y = ((c->ay * t + c->by) * t + c->cy) * t + c->p0y;
        float dx = (3.0f * c->ax * t + 2.0f * c->bx) * t + c->cx;
        float dy = (3.0f * c->ay * t + 2.0f * c->by) * t + c->cy;
        float speed = std::sqrt(dx * dx + dy * dy);
        sample->speed = speed;
        if (speed > 1e-7f) {
            sample->tangentX = dx / speed;
            sample->tangentY = dy / speed;
        } else {
            sample->tangentX = 0.0f;
            sample->tangentY = 0.0f;
        }
        break;
    }
    }
}
