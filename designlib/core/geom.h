// Plane geometry records and the small operations every other module of the
// design library and the fold engine calls on them: points, boxes, the
// line-or-arc Segment, the 2D affine transform record (its operations are in
// xform.h) and the parametric curve.
//
// Everything is float32 in design units (millimetres); angles are radians.
// None of these functions allocates or keeps state.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// The coincidence tolerance of the whole library: points closer than this in
// x and in y are the same point, shorter vectors have no direction.
#define GEOM_TOL 0.005f

// The empty box sentinel; any box with xmin >= GEOM_BBOX_EMPTY_TEST is empty.
#define GEOM_BBOX_EMPTY 1e11f
#define GEOM_BBOX_EMPTY_TEST 1e10f

// Angle constants. The library normalises and compares angles against these
// decimal values in double precision, not against the exact pi; results on
// the boundaries depend on that (see geomAngleNorm).
#define GEOM_TWO_PI 6.28318531
#define GEOM_PI 3.14159265
#define GEOM_HALF_PI 1.57079632

struct Point2 {
    float x;
    float y;
};

struct BBox {
    float xmin;
    float ymin;
    float xmax;
    float ymax;
};

// One straight line or circular arc. radius < 0 (the library writes -1) marks
// a straight segment; centre and sweep are meaningful for arcs only. sweep is
// the signed angle from start to end, positive counter-clockwise.
struct Segment {
    float length;
    float radius;
    Point2 start;
    Point2 end;
    Point2 centre;
    float sweep;
};

// (x, y) maps to (a x + b y + tx, c x + d y + ty).
struct AffineXform {
    float tx;
    float ty;
    float a;
    float b;
    float c;
    float d;
};

enum {
    CURVE_LINE = 0,
    CURVE_ARC = 1,
    CURVE_CUBIC = 2
};

// The three coefficient layouts of a CurveParam. Each fills the same eight
// float words; the unused words keep the layouts the same size.
struct CurveLine {
    float originX, originY;
    float deltaX, deltaY;  // end minus start
    float length;
    float unused;        // lines leave this word unset
    float unitX, unitY;  // (0, 0) when length <= 1e-8
};

struct CurveArc {
    float centreX, centreY;
    float startAngle;
    float radius;
    float sweep;
    float unused[3];
};

// x(t) = ((ax t + bx) t + cx) t + p0x, likewise y.
struct CurveCubic {
    float p0x, p0y;
    float ax, ay;  // of t cubed
    float bx, by;  // of t squared
    float cx, cy;  // of t
};

struct CurveParam {
    int16_t kind;  // CURVE_LINE, CURVE_ARC or CURVE_CUBIC
    union {
        CurveLine line;
        CurveArc arc;
        CurveCubic cubic;
    };
};

struct CurveSample {
    float t;
    float x, y;
    float tangentX, tangentY;
    float speed;
};

// ---- Points and vectors ----------------------------------------------------

// Distance between two points. Nearly axis-parallel vectors (one difference
// below (other + 0.005) x 1e-6) return the larger difference without a root,
// so geomDistance(0, 0, 10, 1e-9) is exactly 10.
float geomDistance(float x1, float y1, float x2, float y2);

// Length and angle in [0, 2pi) of (dx, dy); a vector shorter than 1e-6 gets
// the angle pi/2.
void geomPolar(float dx, float dy, float *length, float *angle);
void geomPolarTo(const Point2 *from, const Point2 *to, float *length, float *angle);

// Unit vector from a to b and their distance; (0, 0) when closer than 0.005.
void geomUnitVector(const Point2 *a, const Point2 *b, Point2 *unit, float *length);

void geomPointAdd(const Point2 *origin, float vx, float vy, float s, Point2 *out);
void geomVector(const Point2 *a, const Point2 *b, Point2 *out);

// The angle reduced to (-3.14159265, 3.14159265], computed in double. Because
// the bounds are the decimal constants, the float nearest pi comes back as
// about -3.1415926.
float geomAngleNorm(float angle);

void geomPointOnCircle(const Point2 *centre, float r, float angle, Point2 *out);

// ---- Boxes -----------------------------------------------------------------

void geomBBoxAddPoint(const Point2 *p, BBox *box);
bool geomBBoxEqual(const BBox *a, const BBox *b);
bool geomSameBBox(const BBox *a, const BBox *b);

// ---- Segments --------------------------------------------------------------

void geomSegUpdate(Segment *seg);
void geomSegFitArc(Segment *seg);
void geomSegReverse(Segment *seg);
void geomSegPointAt(const Segment *seg, float s, Point2 *out);
void geomSegTangent(const Segment *seg, const Point2 *p, Point2 *t);
void geomSegMoveEnd(int which, const Point2 *p, Segment *seg);

// ---- Arcs and Beziers ------------------------------------------------------

// Swaps P0 with P3 and P1 with P2 of the control points p[0..3].
void geomBezierReverse(Point2 *p);

// The Segment from start to end through middle: an arc, a straight line when
// the points run straight on (or two of them coincide within 0.005), or the
// full circle (sweep +2pi) on start and middle when the path turns back.
void geomArcThrough(const Point2 *start, const Point2 *middle, const Point2 *end, Segment *seg);

bool geomCloserThan(const Point2 *p, const Point2 *q, float value);

// Sets the arc's signed sweep from start, end and centre: counter-clockwise
// for a direction of 0 or more, clockwise otherwise; 0 for coinciding ends.
void geomArcSweep(float direction, Segment *seg);

// The point at arc length along.x + extra along the line or arc, moved by
// along.y to its left.
void geomOffsetPoint(const Point2 *along, float extra, const Segment *seg, Point2 *out);

// ---- Curves ----------------------------------------------------------------

void curveEval(const CurveParam *curve, float t, CurveSample *sample);
// Power basis of the cubic Bezier with control points p[0..3], in float as
// every stored curve is, so that all callers agree bit for bit.
void curveCubicFromControls(const Point2 *p, CurveCubic *c);

// ---- Inline forms ----------------------------------------------------------
// The operations the fold engine calls millions of times on a sheet, where
// the call costs more than the arithmetic.

// The larger (smaller) of x and y exactly as std::fmax (std::fmin) gives
// it, without the library call. On x86-64 with the GNU C library that is:
// of two ordered values the first when it is greater (smaller), else the
// second, so that of +0 and -0 the second comes back; a quiet NaN gives way
// to the other operand; a signalling one, or x of two NaNs, comes back
// quietened (the library adds them, and the processor's sum of NaNs is its
// first operand). The NaN is made here bit by bit, since the compiler may
// add the other way round. Elsewhere these are the library functions.
inline float geomNanOperand(float x, float y)
{
    auto bitsOf = [](float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits;
    };
    auto quietened = [&](float v) {
        uint32_t bits = bitsOf(v) | 0x00400000u;
        float q;
        std::memcpy(&q, &bits, sizeof q);
        return q;
    };
    auto signalling = [&](float v) { return (bitsOf(v) & 0x00400000u) == 0; };
    if (y == y)
        return signalling(x) ? quietened(x) : y;
    if (x == x)
        return signalling(y) ? quietened(y) : x;
    return quietened(x);
}

inline float geomFmax(float x, float y)
{
#if defined(__x86_64__) && defined(__GLIBC__)
    if (__builtin_expect(x == x && y == y, 1))
        return x > y ? x : y;
    return geomNanOperand(x, y);
#else
    return std::fmax(x, y);
#endif
}

inline float geomFmin(float x, float y)
{
#if defined(__x86_64__) && defined(__GLIBC__)
    if (__builtin_expect(x == x && y == y, 1))
        return x < y ? x : y;
    return geomNanOperand(x, y);
#else
    return std::fmin(x, y);
#endif
}

inline float geomDot(float ax, float ay, float bx, float by)
{
    return ax * bx + ay * by;
}

inline float geomCross(const Point2 *u, const Point2 *v)
{
    return u->x * v->y - u->y * v->x;
}

// True when p and q differ by less than 0.005 in x and in y.
inline bool geomSamePoint(const Point2 *p, const Point2 *q)
{
    return std::fabs(p->x - q->x) < GEOM_TOL && std::fabs(p->y - q->y) < GEOM_TOL;
}

inline BBox *geomBBoxEmpty(BBox *box)
{
    box->xmin = GEOM_BBOX_EMPTY;
    box->ymin = GEOM_BBOX_EMPTY;
    box->xmax = -GEOM_BBOX_EMPTY;
    box->ymax = -GEOM_BBOX_EMPTY;
    return box;
}

inline void geomBBoxOfPoints(const Point2 *p, const Point2 *q, BBox *box)
{
    box->xmin = geomFmin(p->x, q->x);
    box->xmax = geomFmax(p->x, q->x);
    box->ymin = geomFmin(p->y, q->y);
    box->ymax = geomFmax(p->y, q->y);
}

inline BBox *geomBBoxUnion(const BBox *src, BBox *dst)
{
    if (src->xmin < dst->xmin)
        dst->xmin = src->xmin;
    if (src->ymin < dst->ymin)
        dst->ymin = src->ymin;
    if (src->xmax > dst->xmax)
        dst->xmax = src->xmax;
    if (src->ymax > dst->ymax)
        dst->ymax = src->ymax;
    return dst;
}

inline void geomBBoxGrow(const BBox *src, float margin, BBox *dst)
{
    dst->xmin = src->xmin - margin;
    dst->ymin = src->ymin - margin;
    dst->xmax = src->xmax + margin;
    dst->ymax = src->ymax + margin;
}

// Strict: boxes that only touch do not overlap; the empty box overlaps nothing.
inline bool geomBBoxOverlap(const BBox *a, const BBox *b)
{
    return a->xmax > b->xmin && b->xmax > a->xmin && a->ymax > b->ymin && b->ymax > a->ymin;
}

// geomProject on an arc, and on a straight segment shorter than 0.005.
void geomProjectArc(const Point2 *p, const Segment *seg, Point2 *foot, float *along, float *offset);

// The angle of an arc's start about its centre, from which geomProjectArc
// measures; 0 on a straight segment (which does not use it). Computing it
// once lets several points be projected onto one arc for one arc tangent
// each instead of two.
float geomArcStartAngle(const Segment *seg);

// geomProjectArc with the arc's start angle given (geomArcStartAngle of the
// same seg): the same results, bit for bit.
void geomProjectArcFrom(const Point2 *p, const Segment *seg, float startAngle, Point2 *foot, float *along,
                        float *offset);

// The offset geomProjectArc gives p on an arc (radius not negative), without
// the angles: a caller that rejects on the offset alone need not take them.
float geomArcOffset(const Point2 *p, const Segment *seg);

// Projects p onto the segment's line or circle. along is signed: negative
// before the start, beyond the length after the end; on an arc it follows
// the sweep sense, and a point outside the arc's span is placed before the
// start when it is nearer that way round. offset is positive to the left of
// a straight segment and outside an arc.
inline void geomProject(const Point2 *p, const Segment *seg, Point2 *foot, float *along, float *offset)
{
    if (!(seg->radius < 0.0f) || seg->length < GEOM_TOL) {
        geomProjectArc(p, seg, foot, along, offset);
        return;
    }
    Point2 u = {(seg->end.x - seg->start.x) / seg->length, (seg->end.y - seg->start.y) / seg->length};
    Point2 d = {p->x - seg->start.x, p->y - seg->start.y};
    float s = geomDot(d.x, d.y, u.x, u.y);
    *along = s;
    *offset = geomCross(&u, &d);
    foot->x = seg->start.x + s * u.x;
    foot->y = seg->start.y + s * u.y;
}

// geomProject with seg's start angle given (geomArcStartAngle of the same
// seg), for projecting several points onto one segment.
inline void geomProjectFrom(const Point2 *p, const Segment *seg, float startAngle, Point2 *foot, float *along,
                            float *offset)
{
    if (!(seg->radius < 0.0f) || seg->length < GEOM_TOL) {
        geomProjectArcFrom(p, seg, startAngle, foot, along, offset);
        return;
    }
    geomProject(p, seg, foot, along, offset);
}

// The extremes of the circle an arc passes, added to the box of its ends.
void geomSegBBoxArc(const Segment *seg, BBox *box);

// The box of the two ends, plus each axis extreme of the circle that an arc
// passes.
inline void geomSegBBox(const Segment *seg, BBox *box)
{
    geomBBoxOfPoints(&seg->start, &seg->end, box);
    if (!(seg->radius <= 0.0f))
        geomSegBBoxArc(seg, box);
}
