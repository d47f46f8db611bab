// Curve tools: arcs through three points, pieces of parametric curves, curve
// lengths, the nearest point of a Bezier, trimming and offsetting of curve
// elements, arcs instead of Beziers and elliptical arcs, and rightmost points.
// The fold engine, the chain tools (chain.cpp), the special-rule expansion
// and the object-file import call these; none of them keeps state.
//
// Beziers and ellipses reach this module from object files, so every loop
// here is bounded whatever the control points hold (NaN, infinities, cusps).
#include "designlib/doc/curve.h"

#include <cmath>
#include <initializer_list>

#include "designlib/doc/query.h"
#include "designlib/core/xform.h"

// ---- Arcs and parametric pieces ---------------------------------------------

static void cubicPoint(const CurveCubic *c, float t, Point2 *out)
{
    out->x = ((c->ax * t + c->bx) * t + c->cx) * t + c->p0x;
    out->y = ((c->ay * t + c->by) * t + c->cy) * t + c->p0y;
}

void curveParamPoint(const CurveParam *curve, float t, Point2 *out)
{
    switch (curve->kind) {
    case CURVE_LINE:
        out->x = curve->line.originX + t * curve->line.deltaX;
        out->y = curve->line.originY + t * curve->line.deltaY;
        break;
    case CURVE_ARC: {
        const CurveArc *a = &curve->arc;
        double angle = (double)a->startAngle + (double)t * a->sweep;
        out->x = a->centreX + a->radius * (float)std::cos(angle);
        out->y = a->centreY + a->radius * (float)std::sin(angle);
        break;
    }
    default:
        cubicPoint(&curve->cubic, t, out);
        break;
    }
}

void curveDerivs(const CurveParam *curve, float t, CurveDerivs *out)
{
    if (curve->kind != CURVE_CUBIC) {
        *out = CurveDerivs{};
        return;
    }
    const CurveCubic *c = &curve->cubic;
    out->d1.x = (3.0f * c->ax * t + 2.0f * c->bx) * t + c->cx;
    out->d1.y = (3.0f * c->ay * t + 2.0f * c->by) * t + c->cy;
    out->d2.x = 6.0f * c->ax * t + 2.0f * c->bx;
    out->d2.y = 6.0f * c->ay * t + 2.0f * c->by;
    out->speedSq = out->d1.x * out->d1.x + out->d1.y * out->d1.y;
    out->speed = std::sqrt(out->speedSq);
    out->cross = std::fabs(geomCross(&out->d1, &out->d2));
    out->dot = std::fabs(geomDot(out->d1.x, out->d1.y, out->d2.x, out->d2.y));
}

void curvePiece(const CurveParam *curve, float t0, float t1, DesignElement *element)
{
    if (curve->kind == CURVE_CUBIC) {
        if (element->kind != ELEM_BEZIER)
            return;
        float delta = t1 - t0;
        CurveDerivs d0, d1;
        curveDerivs(curve, t0, &d0);
        curveDerivs(curve, t1, &d1);
        Point2 *p = element->bezier.p;
        cubicPoint(&curve->cubic, t0, &p[0]);
        cubicPoint(&curve->cubic, t1, &p[3]);
        p[1].x = p[0].x + d0.d1.x * delta / 3.0f;
        p[1].y = p[0].y + d0.d1.y * delta / 3.0f;
        p[2].x = p[3].x - d1.d1.x * delta / 3.0f;
        p[2].y = p[3].y - d1.d1.y * delta / 3.0f;
        return;
    }
    if (element->kind != ELEM_LINE)
        return;
    Segment *s = &element->line.seg;
    curveParamPoint(curve, t0, &s->start);
    curveParamPoint(curve, t1, &s->end);
    if (curve->kind == CURVE_ARC) {
        s->centre = {curve->arc.centreX, curve->arc.centreY};
        s->radius = curve->arc.radius;
        s->sweep = (t1 - t0) * curve->arc.sweep;
        s->length = std::fabs(s->sweep) * s->radius;
    } else {
        s->radius = -1.0f;
        s->length = geomDistance(s->start.x, s->start.y, s->end.x, s->end.y);
    }
}

// ---- Nearest point ---------------------------------------------------------------

// A safety net: each pass shrinks the window at least threefold, so a finite
// curve ends in far fewer; with an infinite density (tolerance 0, infinite
// control points) the window would never get small enough.
#define BEZIER_NEAREST_MAX_PASSES 40

void curveBezierSample(BezierSearch *search)
{
    Point2 p;
    cubicPoint(&search->cubic, search->t, &p);
    float dx = p.x - search->target.x;
    float dy = p.y - search->target.y;
    float d = dx * dx + dy * dy;
    if (d < search->bestDistSq) {
        search->bestDistSq = d;
        search->bestT = search->t;
        search->bestPoint = p;
    }
}

static float clampUnit(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// The steps a pass samples a window of that span in: what the density asks
// for, at least 2 (also for NaN) and at most 6; fewer than 6 means the
// window is fine enough to stop at.
static int bezierWindowSteps(double density, float span)
{
    double want = density * span + 0.5;
    int v;
    if (!(want >= 2.0))  // also NaN
        v = 2;
    else if (want > 1e9)
        v = 1000000000;
    else
        v = (int)want;
    return v < 6 ? v : 6;
}

// Samples the window [lo, hi], then windows around the new best, until the
// sample spacing reaches what the density asks for: at most 7 samples a pass.
static void bezierRefine(BezierSearch *s, float lo, float hi, double density)
{
    for (int pass = 0;; pass++) {
        float span = hi - lo;
        int k = bezierWindowSteps(density, span);
        for (int i = 0; i <= k; i++) {
            s->t = lo + span * (float)i / (float)k;
            curveBezierSample(s);
        }
        if (k < 6 || pass + 1 >= BEZIER_NEAREST_MAX_PASSES)
            break;
        float half = span / (float)k;
        lo = clampUnit(s->bestT - half);
        hi = clampUnit(s->bestT + half);
    }
}

static float bezierDistSq(const CurveCubic *c, float t, const Point2 *q)
{
    Point2 b;
    cubicPoint(c, t, &b);
    float dx = b.x - q->x;
    float dy = b.y - q->y;
    return dx * dx + dy * dy;
}

// A lower bound of the squared distance from q to the piece [t0, t1]: the
// piece lies in the hull of its own four control points (curvePiece's), and
// so in their box.
static float bezierPieceBound(const CurveCubic *c, float t0, float t1, const Point2 *q)
{
    Point2 a, b;
    cubicPoint(c, t0, &a);
    cubicPoint(c, t1, &b);
    float third = (t1 - t0) / 3.0f;
    float dax = (3.0f * c->ax * t0 + 2.0f * c->bx) * t0 + c->cx;
    float day = (3.0f * c->ay * t0 + 2.0f * c->by) * t0 + c->cy;
    float dbx = (3.0f * c->ax * t1 + 2.0f * c->bx) * t1 + c->cx;
    float dby = (3.0f * c->ay * t1 + 2.0f * c->by) * t1 + c->cy;
    const Point2 hull[4] = {a, {a.x + dax * third, a.y + day * third}, {b.x - dbx * third, b.y - dby * third}, b};
    float xmin = hull[0].x, xmax = hull[0].x, ymin = hull[0].y, ymax = hull[0].y;
    for (const Point2 &h : hull) {
        xmin = std::fmin(xmin, h.x);
        xmax = std::fmax(xmax, h.x);
        ymin = std::fmin(ymin, h.y);
        ymax = std::fmax(ymax, h.y);
    }
    float dx = std::fmax(std::fmax(xmin - q->x, q->x - xmax), 0.0f);
    float dy = std::fmax(std::fmax(ymin - q->y, q->y - ymax), 0.0f);
    return dx * dx + dy * dy;
}

// Windows kept per pass by bezierRefineBasins.
#define BEZIER_BASIN_WIDTH 2

// As bezierRefine, but a pass narrows around each sample that is nearer than
// its neighbours (the two nearest of them), not only around the best: on a
// turn tighter than the sample spacing the best sample of a pass can sit in
// the basin next to the nearest point's. The density rule and the 7 samples
// a window are bezierRefine's.
static void bezierRefineBasins(BezierSearch *s, float lo, float hi, double density)
{
    float windowLo[BEZIER_BASIN_WIDTH] = {lo};
    float windowHi[BEZIER_BASIN_WIDTH] = {hi};
    int windows = 1;
    for (int pass = 0; windows > 0 && pass < BEZIER_NEAREST_MAX_PASSES; pass++) {
        // The nearest local minima of this pass's samples, best first.
        float candT[BEZIER_BASIN_WIDTH];
        float candDist[BEZIER_BASIN_WIDTH];
        float candHalf[BEZIER_BASIN_WIDTH];
        int cands = 0;
        for (int w = 0; w < windows; w++) {
            float span = windowHi[w] - windowLo[w];
            int k = bezierWindowSteps(density, span);
            float sampleT[7];
            float sampleDist[7];
            for (int i = 0; i <= k; i++) {
                s->t = windowLo[w] + span * (float)i / (float)k;
                sampleT[i] = s->t;
                sampleDist[i] = bezierDistSq(&s->cubic, s->t, &s->target);
                curveBezierSample(s);
            }
            if (k < 6)
                continue;  // this window is fine enough
            for (int i = 0; i <= k; i++) {
                if ((i > 0 && sampleDist[i] > sampleDist[i - 1]) || (i < k && sampleDist[i] > sampleDist[i + 1]))
                    continue;
                // Insert by distance; a sample as near as one kept, within
                // half a spacing of it, is the same basin.
                float half = span / (float)k;
                bool same = false;
                for (int c = 0; c < cands; c++)
                    same = same || std::fabs(candT[c] - sampleT[i]) < 0.5f * half;
                if (same)
                    continue;
                int at = cands;
                while (at > 0 && sampleDist[i] < candDist[at - 1])
                    at--;
                if (at >= BEZIER_BASIN_WIDTH)
                    continue;
                for (int c = (cands < BEZIER_BASIN_WIDTH ? cands : BEZIER_BASIN_WIDTH - 1); c > at; c--) {
                    candT[c] = candT[c - 1];
                    candDist[c] = candDist[c - 1];
                    candHalf[c] = candHalf[c - 1];
                }
                candT[at] = sampleT[i];
                candDist[at] = sampleDist[i];
                candHalf[at] = half;
                if (cands < BEZIER_BASIN_WIDTH)
                    cands++;
            }
        }
        for (int c = 0; c < cands; c++) {
            windowLo[c] = clampUnit(candT[c] - candHalf[c]);
            windowHi[c] = clampUnit(candT[c] + candHalf[c]);
        }
        windows = cands;
    }
}

// (B(t) - q) . B'(t): half the derivative of the squared distance.
static float bezierDistSlope(const CurveCubic *c, float t, const Point2 *q)
{
    Point2 b;
    cubicPoint(c, t, &b);
    float dx = (3.0f * c->ax * t + 2.0f * c->bx) * t + c->cx;
    float dy = (3.0f * c->ay * t + 2.0f * c->by) * t + c->cy;
    return (b.x - q->x) * dx + (b.y - q->y) * dy;
}

// Coarse steps refined apart from the first search, at most.
#define BEZIER_NEAREST_BASINS 3

// Eleven coarse samples, then windows shrinking around the best of them.
// Where the curve passes near itself the best coarse sample can lie in the
// wrong basin (a point on the curve came out 1.5 away), so every coarse step
// in which the distance turns from falling to rising is refined as well and
// the nearest result wins; the result is never farther than the best
// coarse basin's.
//
// On a tight turn two basins can share one coarse step, or lie on both sides
// of the best coarse sample, with none of the slopes turning (a point on the
// curve came out 0.026 away, at t 0.139 for 0.037). So the coarse steps that
// can still hold a nearer point than the one found, by the box of their
// control points, are refined too, the nearest boxes first and at most
// three, each keeping two basins a pass. Their result replaces the one found
// only when it is nearer and lies in another basin (more than the windows'
// margin of 0.02 away): a second look at the same basin would only move the
// foot by the sample spacing.
float curveBezierNearest(const Point2 *p, float tolerance, const Point2 *ctrl, float *t, Point2 *foot)
{
    BezierSearch s;
    curveCubicFromControls(ctrl, &s.cubic);
    s.target = *p;
    s.bestDistSq = 1e22f;
    s.bestT = 0.0f;
    s.bestPoint = ctrl[0];
    float slope[11];
    float coarse[11];
    for (int i = 0; i <= 10; i++) {
        s.t = 0.1f * (float)i;
        coarse[i] = bezierDistSq(&s.cubic, s.t, p);
        curveBezierSample(&s);
        slope[i] = bezierDistSlope(&s.cubic, s.t, p);
    }
    double legs = geomDistance(ctrl[0].x, ctrl[0].y, ctrl[1].x, ctrl[1].y) +
                  geomDistance(ctrl[2].x, ctrl[2].y, ctrl[3].x, ctrl[3].y) +
                  geomDistance(ctrl[0].x, ctrl[0].y, ctrl[3].x, ctrl[3].y);
    double density = 2.0 * legs / tolerance;
    BezierSearch best = s;
    bezierRefine(&best, clampUnit(s.bestT - 0.07f), clampUnit(s.bestT + 0.07f), density);
    for (int i = 0; i < 10; i++) {
        float lo = 0.1f * (float)i;
        float hi = 0.1f * (float)(i + 1);
        if (!(slope[i] < 0.0f && slope[i + 1] >= 0.0f))
            continue;
        if (s.bestT >= lo - 0.03f && s.bestT <= hi + 0.03f)
            continue;  // the first search covered this step
        BezierSearch other = s;
        other.bestDistSq = 1e22f;
        bezierRefine(&other, clampUnit(lo - 0.02f), clampUnit(hi + 0.02f), density);
        if (other.bestDistSq < best.bestDistSq)
            best = other;
    }

    // The coarse steps by their bound, then by their nearer end.
    int order[10];
    float bound[10];
    for (int i = 0; i < 10; i++) {
        bound[i] = bezierPieceBound(&s.cubic, 0.1f * (float)i, 0.1f * (float)(i + 1), p);
        float nearEnd = std::fmin(coarse[i], coarse[i + 1]);
        int at = i;
        while (at > 0) {
            int j = order[at - 1];
            float jNear = std::fmin(coarse[j], coarse[j + 1]);
            if (!(bound[i] < bound[j] || (bound[i] == bound[j] && nearEnd < jNear)))
                break;
            order[at] = j;
            at--;
        }
        order[at] = i;
    }
    float foundT = best.bestT;
    for (int r = 0; r < BEZIER_NEAREST_BASINS; r++) {
        int i = order[r];
        if (!(bound[i] < best.bestDistSq))
            break;  // the later steps' bounds are no smaller
        BezierSearch other = s;
        other.bestDistSq = 1e22f;
        bezierRefineBasins(&other, clampUnit(0.1f * (float)i - 0.02f), clampUnit(0.1f * (float)(i + 1) + 0.02f),
                           density);
        if (other.bestDistSq < best.bestDistSq && std::fabs(other.bestT - foundT) > 0.02f)
            best = other;
    }
    if (t != nullptr)
        *t = best.bestT;
    if (foot != nullptr)
        *foot = best.bestPoint;
    return best.bestDistSq;
}

// ---- Trimming and offsetting ------------------------------------------------------

// ---- Arcs instead of Beziers and ellipses ---------------------------------------

// An arc is straight for every purpose when its height over the chord
// (about length^2 / 8r) stays within the tolerance; half circles and more
// keep their bulge however flat their numbers look, unless they are tiny.
void elemStraightenFlat(DesignElement *head)
{
    for (DesignElement *e = head; e != nullptr; e = e->next) {
        if (e->kind != ELEM_LINE)
            continue;
        Segment *s = &e->line.seg;
        if (s->radius < 0.0f)
            continue;
        float r = s->radius;
        float len = s->length;
        bool straight = r < GEOM_TOL;
        if (!straight)
            straight = GEOM_TOL + 5e-6f * r > len * len / (8.0f * r) &&
                       (std::fabs(s->sweep) < (float)GEOM_PI || len < GEOM_TOL);
        if (straight) {
            s->radius = -1.0f;
            s->length = geomDistance(s->start.x, s->start.y, s->end.x, s->end.y);
        }
    }
}

static DesignElement *newSegElement(const Segment *seg, int16_t penWeight, int16_t lineType, uint8_t auxType)
{
    DesignElement *e;
    elemNew(&e, ELEM_LINE);
    e->lineType = lineType;
    e->line.penWeight = penWeight;
    e->line.auxType = auxType;
    e->line.seg = *seg;
    return e;
}

// Unit direction of the leg from a to b, or of the fallback from fa to fb
// when the leg is shorter than the tolerance; false when neither exists.
static bool legDirection(const Point2 *a, const Point2 *b, const Point2 *fa, const Point2 *fb, Point2 *dir)
{
    float len;
    geomUnitVector(a, b, dir, &len);
    if (len >= GEOM_TOL)
        return true;
    geomUnitVector(fa, fb, dir, &len);
    return len > GEOM_TOL;
}

// Distance from q to a Segment taken as the bounded piece it is.
static float pieceDistance(const Point2 *q, const Segment *seg)
{
    Point2 foot;
    float along, offset;
    geomProject(q, seg, &foot, &along, &offset);
    if (along >= 0.0f && along <= seg->length)
        return std::fabs(offset);
    return std::fmin(geomDistance(q->x, q->y, seg->start.x, seg->start.y),
                     geomDistance(q->x, q->y, seg->end.x, seg->end.y));
}

// Distance from q to the curve between t0 and t1, taken as 16 chords.
static float subCurveDistance(const CurveCubic *c, float t0, float t1, const Point2 *q)
{
    Segment chord;
    chord.radius = -1.0f;
    cubicPoint(c, t0, &chord.end);
    float best = 1e30f;
    for (int k = 1; k <= 16; k++) {
        chord.start = chord.end;
        cubicPoint(c, t0 + (t1 - t0) * (float)k / 16.0f, &chord.end);
        chord.length = geomDistance(chord.start.x, chord.start.y, chord.end.x, chord.end.y);
        float d = pieceDistance(q, &chord);
        if (d < best)
            best = d;
    }
    return best;
}

// How far a piece strays from the curve between t0 and t1: the curve at
// sixteenths of the span against the piece (a sharp turn near a join hides
// between coarser samples), and the piece at its quarter points against the
// curve.
static float pieceDeviation(const CurveCubic *c, float t0, float t1, const Segment *seg)
{
    float worst = 0.0f;
    for (int k = 1; k < 16; k++) {
        Point2 q;
        cubicPoint(c, t0 + (t1 - t0) * (float)k / 16.0f, &q);
        worst = std::fmax(worst, pieceDistance(&q, seg));
    }
    for (float f : {0.25f, 0.5f, 0.75f}) {
        Point2 q;
        geomSegPointAt(seg, seg->length * f, &q);
        worst = std::fmax(worst, subCurveDistance(c, t0, t1, &q));
    }
    return worst;
}

// Pieces are arcs through three points of the curve; a pass with n pieces
// is accepted when the tangents agree at every join (and, for up to three
// pieces, at the curve's ends) and no piece strays more than the tolerance
// from the curve: the tangent tests alone let pieces 0.07 to 6 mm off pass
// (a hairpin or cusp inside a piece). Both tests are waived from n = N on,
// so a curve never gets more than max(N, 4) pieces.
void curveBezierToArcs(float tolerance, int mode, int16_t penWeight, int16_t lineType, uint8_t auxType,
                       const Point2 *ctrl, DesignElement **listOut)
{
    (void)mode;  // both of its settings count the pieces up by one
    *listOut = nullptr;
    const Point2 *p = ctrl;
    float d1 = geomDistance(p[0].x, p[0].y, p[1].x, p[1].y);
    float d2 = geomDistance(p[2].x, p[2].y, p[3].x, p[3].y);
    float ratio = (d1 + d2) / tolerance;
    int limit = ratio <= 30.0f ? (int)ratio + 1 : 30;  // NaN and infinity give 30

    Point2 t0, t3;
    bool haveT0 = legDirection(&p[0], &p[1], &p[0], &p[2], &t0);
    bool haveT3 = legDirection(&p[2], &p[3], &p[1], &p[3], &t3);
    if ((d1 < GEOM_TOL && d2 < GEOM_TOL) || !haveT0 || !haveT3) {
        Segment seg;
        seg.start = p[0];
        seg.end = p[3];
        seg.radius = -1.0f;
        seg.sweep = 0.0f;
        seg.centre = {0.0f, 0.0f};
        seg.length = geomDistance(p[0].x, p[0].y, p[3].x, p[3].y);
        *listOut = newSegElement(&seg, penWeight, lineType, auxType);
        elemStraightenFlat(*listOut);
        return;
    }

    CurveCubic cubic;
    curveCubicFromControls(p, &cubic);
    DesignElement *head = nullptr;
    for (int n = 1;; n++) {
        elemFreeList(&head);
        DesignElement *tail = nullptr;
        Point2 prev = p[0];
        float limitL = 0.2f;
        bool accepted = true;
        for (int j = 1; j <= n; j++) {
            Point2 mid, end;
            cubicPoint(&cubic, (float)(2 * j - 1) / (float)(2 * n), &mid);
            if (j == n)
                end = p[3];
            else
                cubicPoint(&cubic, (float)j / (float)n, &end);
            Segment seg;
            geomArcThrough(&prev, &mid, &end, &seg);
            float ta = (float)(j - 1) / (float)n;
            float tb = (float)j / (float)n;
            float deviation = pieceDeviation(&cubic, ta, tb, &seg);
            if (deviation > tolerance && n >= limit) {
                // No more pieces allowed: where the curve turns back inside a
                // piece (a cusp), the arc through its three points runs round
                // the wrong way; the chord is then the better piece.
                Segment chord;
                chord.start = prev;
                chord.end = end;
                chord.radius = -1.0f;
                chord.sweep = 0.0f;
                chord.centre = {0.0f, 0.0f};
                chord.length = geomDistance(prev.x, prev.y, end.x, end.y);
                if (pieceDeviation(&cubic, ta, tb, &chord) < deviation)
                    seg = chord;
            } else if (n < limit && !(deviation <= tolerance)) {  // NaN: waived at N too
                accepted = false;
                break;
            }
            if (j == 1) {
                limitL = seg.length < tolerance ? 0.2f : std::fmin(0.2f, 8.0f * tolerance / seg.length);
            } else if (n < limit) {
                Point2 tIn, tOut;
                geomSegTangent(&seg, &seg.start, &tIn);
                geomSegTangent(&tail->line.seg, &tail->line.seg.end, &tOut);
                if (!(std::fabs(geomCross(&tIn, &tOut)) <= 1.9f * limitL)) {
                    accepted = false;
                    break;
                }
            }
            elemAppendTail(newSegElement(&seg, penWeight, lineType, auxType), &head, &tail);
            prev = end;
        }
        if (accepted && n > 3)
            break;
        if (accepted) {
            bool ends = true;
            Point2 tan;
            if (d2 >= GEOM_TOL) {
                geomSegTangent(&tail->line.seg, &tail->line.seg.end, &tan);
                ends = std::fabs(geomCross(&t3, &tan)) <= limitL;
            }
            if (ends && d1 >= GEOM_TOL) {
                geomSegTangent(&head->line.seg, &head->line.seg.start, &tan);
                ends = std::fabs(geomCross(&t0, &tan)) <= limitL;
            }
            if (ends)
                break;
        }
    }
    elemStraightenFlat(head);
    *listOut = head;
}

void elemApproxBeziers(DesignElement **slot)
{
    DesignElement **link = slot;
    while (link != nullptr && *link != nullptr) {
        DesignElement *e = *link;
        if (e->kind != ELEM_BEZIER) {
            link = &e->next;
            continue;
        }
        DesignElement *pieces;
        curveBezierToArcs(CURVE_BEZIER_ARC_TOL, 0, e->bezier.penWeight, e->lineType, e->bezier.auxType,
                          e->bezier.p, &pieces);
        DesignElement *last = elemLast(pieces, nullptr);
        last->next = e->next;
        *link = pieces;
        link = &last->next;
        elemFree(&e);
    }
}

// The largest sweep per piece follows from the deviation of a circular arc
// from an ellipse of axis ratio q over that sweep. Non-finite figures give
// no pieces; a zero or vanishing minor axis is held to the bound.
void curveEllipsePieces(float scale, float sweep, float axis1, float axis2, float tolerance,
                        float *sweepPerPiece, int *count)
{
    *count = 0;
    *sweepPerPiece = 0.0f;
    float m1 = std::fabs(axis1);
    float m2 = std::fabs(axis2);
    float major = m1 > m2 ? m1 : m2;
    float minor = m1 > m2 ? m2 : m1;
    float radius = major * scale;
    if (!std::isfinite(radius) || !std::isfinite(sweep) || !std::isfinite(tolerance))
        return;
    if (radius < GEOM_TOL || std::fabs(sweep) < 1e-5f)
        return;
    float q = minor / major;
    if (q > 0.99998f) {
        *count = 1;
        *sweepPerPiece = sweep;
        return;
    }
    double w = std::cbrt((double)q * 256.0 * tolerance / (3.0 * radius * (1.0 - (double)q * q)));
    double phi = std::fabs((double)sweep);
    if (w >= phi) {
        *count = 1;
        *sweepPerPiece = sweep;
        return;
    }
    if (w > 1.57079632)
        w = 1.5708063;
    double pieces = phi / w + 1.0;
    int n = (pieces < (double)CURVE_ELLIPSE_MAX_PIECES) ? (int)pieces : CURVE_ELLIPSE_MAX_PIECES;
    *count = n;
    *sweepPerPiece = sweep / (float)n;
}

void curveEllipseArcs(const AffineXform *xf, int count, DesignElement **slot)
{
    if (slot == nullptr || *slot == nullptr || count < 1)
        return;
    DesignElement *e = *slot;
    if (e->kind != ELEM_LINE || e->line.seg.radius <= 0.0f)
        return;
    if (count > CURVE_ELLIPSE_MAX_PIECES)
        count = CURVE_ELLIPSE_MAX_PIECES;
    Segment arc = e->line.seg;
    float r, startAngle;
    geomPolarTo(&arc.centre, &arc.start, &r, &startAngle);
    double alpha = startAngle;
    double step = (double)arc.sweep / count;
    Point2 prev, last;
    xformPoint(arc.start.x, arc.start.y, xf, &prev);
    xformPoint(arc.end.x, arc.end.y, xf, &last);
    DesignElement *after = e->next;
    DesignElement *piece = e;
    for (int i = 1; i <= count; i++) {
        Point2 mid, end;
        double am = alpha + step / 2.0;
        xformPoint(arc.centre.x + r * (float)std::cos(am), arc.centre.y + r * (float)std::sin(am), xf, &mid);
        if (i == count) {
            end = last;
        } else {
            double ae = alpha + step;
            xformPoint(arc.centre.x + r * (float)std::cos(ae), arc.centre.y + r * (float)std::sin(ae), xf,
                       &end);
        }
        if (i > 1) {
            DesignElement *next = elemCopy(e);
            piece->next = next;
            piece = next;
        }
        geomArcThrough(&prev, &mid, &end, &piece->line.seg);
        prev = end;
        alpha += step;
    }
    piece->next = after;
}

// ---- New elements and rightmost points --------------------------------------------

// Rightmost point of a Bezier: its ends and the interior parameters where
// x' = 0 (a quadratic in t).
static void bezierRightmost(const Point2 *ctrl, Point2 *point)
{
    CurveCubic c;
    curveCubicFromControls(ctrl, &c);
    *point = ctrl[0].x >= ctrl[3].x ? ctrl[0] : ctrl[3];
    float ts[2];
    int n = 0;
    float qa = 3.0f * c.ax, qb = 2.0f * c.bx, qc = c.cx;
    if (std::fabs(qa) > 1e-12f) {
        float disc = qb * qb - 4.0f * qa * qc;
        if (disc >= 0.0f) {
            float root = std::sqrt(disc);
            ts[n++] = (-qb + root) / (2.0f * qa);
            ts[n++] = (-qb - root) / (2.0f * qa);
        }
    } else if (std::fabs(qb) > 1e-12f) {
        ts[n++] = -qc / qb;
    }
    for (int i = 0; i < n; i++) {
        if (!(ts[i] > 0.0f && ts[i] < 1.0f))
            continue;
        Point2 q;
        cubicPoint(&c, ts[i], &q);
        if (q.x > point->x)
            *point = q;
    }
}

void elemRightmost(const DesignElement *element, Point2 *point, Segment *seg)
{
    if (element->kind == ELEM_LINE) {
        const Segment *s = &element->line.seg;
        *point = s->end.x > s->start.x ? s->end : s->start;
        if (s->radius > 0.0f) {
            BBox box;
            geomSegBBox(s, &box);
            if (box.xmax > point->x + GEOM_TOL)
                *point = {s->centre.x + s->radius, s->centre.y};
        }
        if (seg != nullptr)
            *seg = *s;
        return;
    }
    if (element->kind == ELEM_BEZIER) {
        const Point2 *p = element->bezier.p;
        bezierRightmost(p, point);
        if (seg != nullptr) {
            seg->start = p[0];
            seg->end = p[3];
            seg->radius = -1.0f;
            seg->sweep = 0.0f;
            seg->centre = {0.0f, 0.0f};
            seg->length = geomDistance(p[0].x, p[0].y, p[3].x, p[3].y);
        }
        return;
    }
    *point = {-1e10f, 0.0f};
}

bool nodeRightmost(const LayerNode *tree, Point2 *point, Segment *seg)
{
    *point = {-1e10f, 0.0f};
    const LayerNode *node = tree;
    while (node != nullptr && node->type != NODE_LEAF) {
        const LayerNode *left = node->left;
        const LayerNode *right = node->right;
        if (left == nullptr)
            node = right;
        else if (right == nullptr)
            node = left;
        else
            node = left->box.xmax > right->box.xmax ? left : right;
    }
    if (node == nullptr || node->element == nullptr)
        return false;
    const DesignElement *e = node->element;
    if (e->kind != ELEM_LINE && e->kind != ELEM_BEZIER)
        return false;
    elemRightmost(e, point, seg);
    return true;
}

// A Bezier is measured through its arc pieces, so the Segment handed back is
// one a fold can stand on; only Beziers that might beat the best so far (by
// their box) are approximated.
bool layerRightmost(LayerNode *layer, Point2 *point, Segment *seg)
{
    *point = {-1e10f, 0.0f};
    bool found = false;
    if (layer == nullptr)
        return false;
    ElementQuery *q;
    queryOpenLayer(layer, nullptr, GEOM_TOL, xformIdentity(), &q);
    q->layerMode = 2;
    DesignElement *e;
    while ((q = queryNext(&q, &e)) != nullptr) {
        if (e == nullptr)
            continue;
        if (e->kind == ELEM_GROUP || e->kind == ELEM_GROUP_END) {
            elemFree(&e);  // the query's own layer markers
            continue;
        }
        if (e->kind == ELEM_LINE) {
            Point2 p;
            Segment s;
            elemRightmost(e, &p, &s);
            if (p.x > point->x) {
                *point = p;
                if (seg != nullptr)
                    *seg = s;
                found = true;
            }
        } else if (e->kind == ELEM_BEZIER) {
            BBox box;
            elemBBox(e, &box);
            if (!(box.xmax > point->x))
                continue;
            DesignElement *pieces = elemCopy(e);
            elemApproxBeziers(&pieces);
            for (DesignElement *piece = pieces; piece != nullptr; piece = piece->next) {
                Point2 p;
                Segment s;
                elemRightmost(piece, &p, &s);
                if (p.x > point->x) {
                    *point = p;
                    if (seg != nullptr)
                        *seg = s;
                    found = true;
                }
            }
            elemFreeList(&pieces);
        }
    }
    return found;
}
