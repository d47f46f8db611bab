// Segment intersection, used by the rectangle cuts, dimension trimming,
// rule-type expansion, the fold engine's face and hinge building and the
// contour walk (which fills the shared state and calls the core itself).
//
// The core works in double and stores float: the records are float, but the
// cross products of coordinates in the thousands lose too much in float for
// crossings of nearly parallel lines to be placed within the tolerance.
#include "designlib/core/isect.h"

#include <cmath>

static IsectState g_isect;

#define ISECT_TOL 0.005
#define ISECT_SNAP 0.0025

IsectState *isectState(void)
{
    return &g_isect;
}

namespace {

struct Vec {
    double x, y;
};

Vec vecOf(const Point2 &p)
{
    return {p.x, p.y};
}

Point2 pointOf(double x, double y)
{
    return {(float)x, (float)y};
}

double cross(Vec u, Vec v)
{
    return u.x * v.y - u.y * v.x;
}

double dot(Vec u, Vec v)
{
    return u.x * v.x + u.y * v.y;
}

bool isStraight(const Segment *s)
{
    return s->radius < 0.0f;
}

// The fields of one operand in the state, so that the line/arc case can be
// written once and run with the roles exchanged.
struct Side {
    const Segment *seg;
    Point2 *p1, *p2;
    float *along1, *along2;
};

Side sideA(IsectState *st)
{
    return {&st->a, &st->p1A, &st->p2A, &st->alongA1, &st->alongA2};
}

Side sideB(IsectState *st)
{
    return {&st->b, &st->p1B, &st->p2B, &st->alongB1, &st->alongB2};
}

void projectOnto(const Point2 *p, const Segment *seg, Point2 *foot, float *along)
{
    float offset;
    geomProject(p, seg, foot, along, &offset);
}

// projectOnto an arc whose start angle (geomArcStartAngle) is known.
void projectOntoArc(const Point2 *p, const Segment *arc, float startAngle, Point2 *foot, float *along)
{
    float offset;
    geomProjectArcFrom(p, arc, startAngle, foot, along, &offset);
}

void isectLines(IsectState *st)
{
    const Segment *A = &st->a, *B = &st->b;
    double la = A->length, lb = B->length;
    if (la < ISECT_TOL || lb < ISECT_TOL) {
        st->status = ISECT_NONE;
        return;
    }
    Vec da = {((double)A->end.x - A->start.x) / la, ((double)A->end.y - A->start.y) / la};
    Vec db = {((double)B->end.x - B->start.x) / lb, ((double)B->end.y - B->start.y) / lb};
    Vec w = {(double)B->start.x - A->start.x, (double)B->start.y - A->start.y};
    double den = cross(da, db);
    if (std::fabs(den) < 1e-5) {
        double gap = std::fabs(cross(w, db));
        st->status = gap >= st->tolerance + (la + lb) * 1e-5 ? ISECT_NONE : ISECT_UNDEFINED;
        return;
    }
    double sa = cross(w, db) / den;
    double sb = cross(w, da) / den;
    st->status = ISECT_ONE;
    st->alongA1 = (float)sa;
    st->alongB1 = (float)sb;
    st->p1A = pointOf(A->start.x + sa * da.x, A->start.y + sa * da.y);
    st->p1B = st->p1A;
}

// A line against an arc; the line's results go to the line's own fields.
void isectLineArc(IsectState *st, Side line, Side arc)
{
    const Segment *L = line.seg, *C = arc.seg;
    double T = st->tolerance;
    Vec start = vecOf(L->start);
    double lx = (double)L->end.x - start.x, ly = (double)L->end.y - start.y;
    double la = std::sqrt(lx * lx + ly * ly);
    Vec d = la < ISECT_TOL ? Vec{0, 0} : Vec{lx / la, ly / la};
    Vec w = {(double)C->centre.x - start.x, (double)C->centre.y - start.y};
    double dist = std::fabs(cross(w, d));
    double r = C->radius;

    if (la < ISECT_TOL) {
        // A point-like line has no direction, so the distance above would be
        // 0 wherever it lies. It meets the arc only where its point lies on
        // the circle (or on a point-like arc's centre).
        double fromCentre = std::sqrt(w.x * w.x + w.y * w.y);
        if (r < ISECT_TOL) {
            if (fromCentre >= ISECT_TOL) {
                st->status = ISECT_NONE;
                return;
            }
            st->status = ISECT_ONE;
            *arc.p1 = C->centre;
            *line.p1 = C->centre;
            *arc.along1 = 0.0f;
            *line.along1 = 0.0f;
            return;
        }
        if (std::fabs(fromCentre - r) > T) {
            st->status = ISECT_NONE;
            return;
        }
        st->status = ISECT_ONE;
        *line.p1 = L->start;
        *line.along1 = 0.0f;
        projectOnto(&L->start, C, arc.p1, arc.along1);
        return;
    }
    if (r < ISECT_TOL) {
        // A point-like arc meets the line where its centre lies on it.
        if (dist >= ISECT_TOL) {
            st->status = ISECT_NONE;
            return;
        }
        st->status = ISECT_ONE;
        *arc.p1 = C->centre;
        *arc.along1 = 0.0f;
        projectOnto(&C->centre, L, line.p1, line.along1);
        return;
    }
    if (dist > r + T) {
        st->status = ISECT_NONE;
        return;
    }
    double h = 0.0;
    double h2 = r * r - dist * dist;
    if (std::fabs(r - dist) >= ISECT_SNAP && h2 > 0.0 && std::sqrt(h2) > ISECT_SNAP) {
        h = std::sqrt(h2);
        st->status = ISECT_TWO;
    } else {
        st->status = ISECT_ONE;  // touching, or passing just outside within T
    }
    double m = dot(w, d);
    double s1 = m - h, s2 = m + h;
    *line.along1 = (float)s1;
    *line.p1 = pointOf(start.x + s1 * d.x, start.y + s1 * d.y);
    // Both points go onto the same arc: its start angle is taken once.
    float startAngle = geomArcStartAngle(C);
    projectOntoArc(line.p1, C, startAngle, arc.p1, arc.along1);
    if (st->status == ISECT_TWO) {
        *line.along2 = (float)s2;
        *line.p2 = pointOf(start.x + s2 * d.x, start.y + s2 * d.y);
        projectOntoArc(line.p2, C, startAngle, arc.p2, arc.along2);
    }
}

void isectArcs(IsectState *st)
{
    const Segment *A = &st->a, *B = &st->b;
    double ra = A->radius, rb = B->radius, T = st->tolerance;
    Vec ca = vecOf(A->centre), cb = vecOf(B->centre);
    Vec v = {cb.x - ca.x, cb.y - ca.y};
    double c = std::sqrt(v.x * v.x + v.y * v.y);
    double x = 0.0, h = 0.0;
    if (c < ISECT_TOL) {
        if (ra > ISECT_TOL || rb > ISECT_TOL) {
            st->status = ISECT_UNDEFINED;  // concentric
            return;
        }
        st->status = ISECT_ONE;
    } else {
        if (c - (ra + rb) >= T) {
            st->status = ISECT_NONE;
            return;
        }
        double big = ra > rb ? ra : rb, small = ra > rb ? rb : ra;
        x = (c * c - big * big + small * small) / (2.0 * c);  // from the smaller circle's centre
        double h2 = small * small - x * x;
        if (rb <= ra)
            x = c - x;  // now from A's centre towards B's
        double g = c - std::fabs(ra - rb);
        if (g > 0.0) {
            st->status = ISECT_TWO;
            h = h2 > 0.0 ? std::sqrt(h2) : 0.0;
        } else if (g >= -ISECT_TOL) {
            st->status = ISECT_ONE;  // internal touching
            x = x > 0.0 ? ra : -ra;
            h = 0.0;
        } else {
            st->status = ISECT_NONE;  // one circle inside the other
            return;
        }
    }
    Vec u = c >= ISECT_TOL ? Vec{v.x / c, v.y / c} : v;
    Vec f = {ca.x + x * u.x, ca.y + x * u.y};
    if (h <= ISECT_SNAP || st->status == ISECT_ONE) {
        h = 0.0;
        st->status = ISECT_ONE;
    }
    st->p1A = pointOf(f.x + h * u.y, f.y - h * u.x);
    st->p2A = pointOf(f.x - h * u.y, f.y + h * u.x);
    int points = st->status;
    Point2 *onA[2] = {&st->p1A, &st->p2A};
    Point2 *onB[2] = {&st->p1B, &st->p2B};
    float *alongA[2] = {&st->alongA1, &st->alongA2};
    float *alongB[2] = {&st->alongB1, &st->alongB2};
    float startA = ra >= ISECT_TOL ? geomArcStartAngle(A) : 0.0f;
    float startB = rb < ISECT_TOL ? 0.0f : geomArcStartAngle(B);
    for (int k = 0; k < points; k++) {
        if (ra >= ISECT_TOL) {
            Point2 foot;
            projectOntoArc(onA[k], A, startA, &foot, alongA[k]);  // the point itself stays
        } else {
            *alongA[k] = 0.0f;
        }
        if (rb < ISECT_TOL) {
            *onB[k] = *onA[k];
            *alongB[k] = 0.0f;
        } else {
            projectOntoArc(onA[k], B, startB, onB[k], alongB[k]);
        }
    }
}

void movePoint2To1(IsectState *st)
{
    st->p1A = st->p2A;
    st->p1B = st->p2B;
    st->alongA1 = st->alongA2;
    st->alongB1 = st->alongB2;
}

// The end snaps of isectSegments for one point (k = 1 or 2) that lies out of
// bounds: an end of one Segment lying within 0.0025 of the other Segment
// (and strictly within its length widened by 0.005) takes the point's place.
// The conditions are tried in order and each snap clears the conditions it
// settles; the point changes only when all are settled.
bool isectSnap(IsectState *st, int k)
{
    const Segment *A = &st->a, *B = &st->b;
    float la = A->length, lb = B->length;
    float ea = la + (float)ISECT_TOL, eb = lb + (float)ISECT_TOL;
    float alongA = k == 1 ? st->alongA1 : st->alongA2;
    float alongB = k == 1 ? st->alongB1 : st->alongB2;
    bool a1 = alongA<-(float)ISECT_TOL, a2 = alongA> ea;
    bool b1 = alongB<-(float)ISECT_TOL, b2 = alongB> eb;
    Point2 pa = k == 1 ? st->p1A : st->p2A;
    Point2 pb = k == 1 ? st->p1B : st->p2B;

    // Whether q projects onto s within the snap distance and inside its length.
    auto snapsOnto = [](const Point2 *q, const Segment *s, Point2 *foot, float *along) {
        float offset;
        geomProject(q, s, foot, along, &offset);
        return std::fabs(offset) <= (float)ISECT_SNAP && *along > -(float)ISECT_TOL &&
               *along < s->length + (float)ISECT_TOL;
    };
    Point2 foot;
    float along;
    if (a1 && snapsOnto(&A->start, B, &foot, &along)) {
        pa = A->start;
        pb = foot;
        alongA = 0.0f;
        alongB = along;
        a1 = b1 = b2 = false;
    }
    if (a2 && snapsOnto(&A->end, B, &foot, &along)) {
        pa = A->end;
        pb = foot;
        alongA = la;
        alongB = along;
        a1 = a2 = b1 = b2 = false;
    }
    if (b1 && snapsOnto(&B->start, A, &foot, &along)) {
        pa = foot;
        pb = B->start;
        alongA = along;
        alongB = 0.0f;
        b1 = false;
    }
    if (b2 && snapsOnto(&B->end, A, &foot, &along)) {
        pa = foot;
        pb = B->end;
        alongA = along;
        alongB = lb;
        b2 = false;
    }
    if (a1 || a2 || b1 || b2)
        return false;
    if (k == 1) {
        st->p1A = pa, st->p1B = pb, st->alongA1 = alongA, st->alongB1 = alongB;
    } else {
        st->p2A = pa, st->p2B = pb, st->alongA2 = alongA, st->alongB2 = alongB;
    }
    return true;
}

bool inside(float along, float limit, float tol)
{
    return along >= -tol && along <= limit;
}

void copyOut(const IsectState *st, int *count, Point2 *p1, Point2 *p2)
{
    if (count != nullptr)
        *count = st->status;
    if (p1 != nullptr)
        *p1 = st->p1A;
    if (p2 != nullptr)
        *p2 = st->p2A;
}

void setOperands(IsectState *st, const Segment *a, const Segment *b, float tolerance)
{
    st->a = *a;
    st->b = *b;
    st->aUnbounded = 0;
    st->bUnbounded = 0;
    st->tolerance = tolerance;
}

}  // namespace

void isectCompute(void)
{
    IsectState *st = &g_isect;
    st->status = ISECT_NONE;
    st->p1A = st->p1B = st->p2A = st->p2B = Point2{0.0f, 0.0f};
    st->alongA1 = st->alongB1 = st->alongA2 = st->alongB2 = 0.0f;
    bool lineA = isStraight(&st->a), lineB = isStraight(&st->b);
    if (lineA && lineB)
        isectLines(st);
    else if (lineA)
        isectLineArc(st, sideA(st), sideB(st));
    else if (lineB)
        isectLineArc(st, sideB(st), sideA(st));
    else
        isectArcs(st);
}

// Bounds with end snapping. A point 2 out of bounds is dropped; when point 1
// is out of bounds too and none of its snaps holds, point 2's snaps are
// tried as well, so that a crossing found near an end does not depend on
// which of the two circle points the computation happened to call point 1
// (an arc pair and its mirror image give the same count).
int isectSegments(const Segment *a, const Segment *b, int *count, Point2 *p1, Point2 *p2)
{
    IsectState *st = &g_isect;
    setOperands(st, a, b, (float)ISECT_TOL);
    isectCompute();
    float tol = (float)ISECT_TOL;
    float ea = a->length + tol, eb = b->length + tol;
    bool point2Out = false;
    if (st->status == ISECT_TWO) {
        if (!inside(st->alongA2, ea, tol) || !inside(st->alongB2, eb, tol)) {
            point2Out = true;
            st->status = ISECT_ONE;
        }
    }
    if (st->status >= ISECT_ONE && (!inside(st->alongA1, ea, tol) || !inside(st->alongB1, eb, tol))) {
        if (st->status == ISECT_TWO) {
            movePoint2To1(st);
            st->status = ISECT_ONE;
        } else if (isectSnap(st, 1)) {
            st->status = ISECT_ONE;
        } else if (point2Out && isectSnap(st, 2)) {
            movePoint2To1(st);
            st->status = ISECT_ONE;
        } else {
            st->status = ISECT_NONE;
        }
    }
    copyOut(st, count, p1, p2);
    return st->status;
}

int isectSegmentsTol(const Segment *a, const Segment *b, float tolerance, int *count, Point2 *p1, Point2 *p2)
{
    IsectState *st = &g_isect;
    float t = std::fabs(tolerance);
    setOperands(st, a, b, t);
    isectCompute();
    float ea = a->length + t, eb = b->length + t;
    if (st->status == ISECT_TWO && (!inside(st->alongA2, ea, t) || !inside(st->alongB2, eb, t)))
        st->status = ISECT_ONE;
    if (st->status >= ISECT_ONE && (!inside(st->alongA1, ea, t) || !inside(st->alongB1, eb, t))) {
        if (st->status == ISECT_TWO) {
            movePoint2To1(st);
            st->status = ISECT_ONE;
        } else {
            st->status = ISECT_NONE;
        }
    }
    copyOut(st, count, p1, p2);
    return st->status;
}

bool isectWithinBounds(float limitA, float limitB, float alongA, float alongB)
{
    const IsectState *st = &g_isect;
    float t = st->tolerance;
    return (st->aUnbounded || (alongA >= -t && alongA <= limitA)) &&
           (st->bUnbounded || (alongB >= -t && alongB <= limitB));
}

void isectComputeOpen(void)
{
    IsectState *st = &g_isect;
    if (st->a.length < ISECT_TOL || st->b.length < ISECT_TOL) {
        st->status = ISECT_UNDEFINED;
        return;
    }
    isectCompute();
    if (st->status < ISECT_ONE)
        return;
    float T = st->tolerance;
    float limA = st->a.length + T, limB = st->b.length + T;
    if (st->status == ISECT_TWO && !isectWithinBounds(limA, limB, st->alongA2, st->alongB2))
        st->status = ISECT_ONE;
    if (isectWithinBounds(limA, limB, st->alongA1, st->alongB1))
        return;
    if (!st->aUnbounded && (st->alongA1 > limA || st->alongA1 < -T)) {
        bool atEnd = st->alongA1 > limA;
        const Point2 *end = atEnd ? &st->a.end : &st->a.start;
        Point2 foot;
        float along, offset;
        geomProject(end, &st->b, &foot, &along, &offset);
        if (std::fabs(offset) < (float)ISECT_TOL) {
            st->p1A = *end;
            st->p1B = foot;
            st->alongA1 = atEnd ? st->a.length : 0.0f;
            st->alongB1 = along;
            if (isectWithinBounds(limA, limB, st->alongA1, st->alongB1))
                return;
        }
    }
    if (st->status == ISECT_TWO) {
        movePoint2To1(st);
        st->status = ISECT_ONE;
    } else {
        st->status = ISECT_NONE;
    }
}
