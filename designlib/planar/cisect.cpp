// Curve intersection for the loop and region module. Lines and arcs are
// handed to the design library's segment intersection; anything with a
// Bezier is split into pieces that are monotone in x and y and free of
// inflections (so the box of a piece's ends is its bounding box), pieces are
// paired by their boxes, and crossings are refined by Newton iterations.
// Near-parallel or tiny pieces go to a close-range solver that tells a
// tangent touch, a near miss, a double crossing and an overlap apart.
#include "designlib/planar/cisect.h"

#include <cmath>

#include "designlib/core/isect.h"
#include "designlib/core/xform.h"
#include "designlib/planar/chainlayer.h"

// ---- Split parameters ------------------------------------------------------------

static void recordParam(float t, float *params, int *n)
{
    if (t > 1e-6f && t < 0.999999f && *n < CURVE_PARAM_MAX - 1)
        params[(*n)++] = t;
}

void loopQuadRoots(float a, float b, float c, float *params, int *n)
{
    if (std::fabs(a) < 1e-8f) {
        if (std::fabs(b) <= 1e-8f)
            return;
        recordParam(-c / b, params, n);
        return;
    }
    float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f)
        return;
    float root = std::sqrt(disc);
    recordParam((root - b) / (2.0f * a), params, n);
    recordParam((-b - root) / (2.0f * a), params, n);
}

void loopCurveTurns(const CurveParam *curve, float *params, int *n)
{
    if (curve->kind == CURVE_ARC) {
        const CurveArc *arc = &curve->arc;
        if (std::fabs(arc->sweep) <= 1e-8f)
            return;
        const float quarter = (float)GEOM_HALF_PI;
        float angle = arc->sweep > 0.0f ? (std::trunc(arc->startAngle / quarter) + 1.0f) * quarter
                                        : std::trunc(arc->startAngle / quarter) * quarter;
        float t = (angle - arc->startAngle) / arc->sweep;
        float step = std::fabs(quarter / arc->sweep);
        while (t < 1.0f && *n < CURVE_PARAM_MAX - 1) {
            params[(*n)++] = t;
            t += step;
        }
        return;
    }
    if (curve->kind == CURVE_CUBIC) {
        const CurveCubic *c = &curve->cubic;
        loopQuadRoots(3.0f * c->ax, 2.0f * c->bx, c->cx, params, n);
        loopQuadRoots(3.0f * c->ay, 2.0f * c->by, c->cy, params, n);
    }
}

void loopCurveInflections(const CurveParam *curve, float *params, int *n)
{
    if (curve->kind != CURVE_CUBIC)
        return;
    const CurveCubic *c = &curve->cubic;
    // a3 = ax, a2 = bx, a1 = cx; b likewise from the y words.
    loopQuadRoots(3.0f * (c->bx * c->ay - c->by * c->ax), 3.0f * (c->cx * c->ay - c->cy * c->ax),
                  c->by * c->cx - c->bx * c->cy, params, n);
}

void loopSortParams(float *params, int *n)
{
    for (int i = 0; i < *n; i++)
        for (int j = i + 1; j < *n; j++)
            if (params[j] < params[i]) {
                float t = params[i];
                params[i] = params[j];
                params[j] = t;
            }
    params[(*n)++] = 1.0f;
}

void loopCurveAccel(const CurveParam *curve, const CurveSample *sample, Point2 *accel)
{
    switch (curve->kind) {
    case CURVE_ARC: {
        float sq = curve->arc.sweep * curve->arc.sweep;
        accel->x = (curve->arc.centreX - sample->x) * sq;
        accel->y = (curve->arc.centreY - sample->y) * sq;
        break;
    }
    case CURVE_CUBIC:
        accel->x = 6.0f * curve->cubic.ax * sample->t + 2.0f * curve->cubic.bx;
        accel->y = 6.0f * curve->cubic.ay * sample->t + 2.0f * curve->cubic.by;
        break;
    default:
        accel->x = 0.0f;
        accel->y = 0.0f;
        break;
    }
}

// ---- The hit list ----------------------------------------------------------------

void loopHitAdd(CurveHitWork *work, const Point2 *point, float tA, float tB)
{
    Point2 p = *point;
    if (work->clamp) {
        if (tA < 0.0f) {
            tA = 0.0f;
            elemStart(work->a, &p);
        } else if (tA > 1.0f) {
            tA = 1.0f;
            elemEnd(work->a, &p);
        }
        if (tB < 0.0f) {
            tB = 0.0f;
            elemStart(work->b, &p);
        } else if (tB > 1.0f) {
            tB = 1.0f;
            elemEnd(work->b, &p);
        }
    }
    int count = *work->count;
    if (count >= CURVE_HIT_MAX)
        return;
    int at = 0;
    while (at < count && work->hits[at].tA <= tA)
        at++;
    if (at > 0) {
        Point2 q = {work->hits[at - 1].x, work->hits[at - 1].y};
        if (geomSamePoint(&p, &q))
            return;
    }
    if (at < count) {
        Point2 q = {work->hits[at].x, work->hits[at].y};
        if (geomSamePoint(&p, &q))
            return;
    }
    for (int i = count; i > at; i--)
        work->hits[i] = work->hits[i - 1];
    work->hits[at] = {p.x, p.y, tA, tB};
    *work->count = (int16_t)(count + 1);
}

bool loopHitAddIfMeet(CurveHitWork *work, float ta, float tb)
{
    CurveSample sa, sb;
    curveEval(&work->curveA, ta, &sa);
    curveEval(&work->curveB, tb, &sb);
    Point2 pa = {sa.x, sa.y}, pb = {sb.x, sb.y};
    if (!geomSamePoint(&pa, &pb))
        return false;
    loopHitAdd(work, &pa, ta, tb);
    return true;
}

// ---- Newton refinement -------------------------------------------------------------

static float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

void loopHitNewton(bool windowMode, CurveHitWork *work, float a0, float a1, float b0, float b1)
{
    float m = (a0 + a1) * 0.5f;
    float l = (b0 + b1) * 0.5f;
    CurveSample sa, sb;
    curveEval(&work->curveA, m, &sa);
    curveEval(&work->curveB, l, &sb);
    for (int iter = 1; iter <= 6; iter++) {
        Point2 pa = {sa.x, sa.y}, pb = {sb.x, sb.y};
        // Once the points meet, two more steps polish the parameters.
        if (iter <= 4 && geomSamePoint(&pa, &pb))
            iter = 5;
        float dx = sb.x - sa.x, dy = sb.y - sa.y;
        float c = sa.tangentX * sb.tangentY - sa.tangentY * sb.tangentX;
        if (std::fabs(c) < 1e-12f || sa.speed < 1e-12f || sb.speed < 1e-12f)
            break;
        float stepA = (dx * sb.tangentY - dy * sb.tangentX) / c / sa.speed;
        float stepB = (dx * sa.tangentY - dy * sa.tangentX) / c / sb.speed;
        float oldM = m, oldL = l;
        m = clampf(m + stepA, a0, a1);
        l = clampf(l + stepB, b0, b1);
        curveEval(&work->curveA, m, &sa);
        curveEval(&work->curveB, l, &sb);
        if (iter >= 3) {
            bool pinnedA = m == oldM && std::fabs(stepA) > 0.005f;
            bool pinnedB = l == oldL && std::fabs(stepB) > 0.005f;
            if (pinnedA || pinnedB || (m == oldM && l == oldL))
                break;
        }
    }
    Point2 pa = {sa.x, sa.y}, pb = {sb.x, sb.y};
    if (!geomSamePoint(&pa, &pb))
        return;
    if (windowMode && !(work->loA < m && m < work->hiA && work->loB < l && l < work->hiB))
        return;
    loopHitAdd(work, &pa, m, l);
}

// ---- Close-range solver --------------------------------------------------------------

struct CloseState {
    CurveSample sa, sb;
    float along, normal, s, q, dot;
    float dx, dy;
};

static void closeEval(CurveHitWork *work, float m, float l, CloseState *st)
{
    curveEval(&work->curveA, m, &st->sa);
    curveEval(&work->curveB, l, &st->sb);
    st->dx = st->sb.x - st->sa.x;
    st->dy = st->sb.y - st->sa.y;
    const CurveSample &a = st->sa, &b = st->sb;
    st->along = st->dx * a.tangentX + st->dy * a.tangentY;
    st->normal = st->dx * a.tangentY - st->dy * a.tangentX;
    st->dot = b.tangentX * a.tangentX + b.tangentY * a.tangentY;
    st->s = b.speed * st->dot;
    float cr = b.tangentX * a.tangentY - b.tangentY * a.tangentX;
    st->q = st->dot != 0.0f ? cr / st->dot : 1e10f;
}

static void closeRange(const CurveSample *a0, const CurveSample *a1, const CurveSample *b0,
                       const CurveSample *b1, CurveHitWork *work)
{
    work->clamp = 1;
    float spanA = a1->t - a0->t;
    float spanB = b1->t - b0->t;
    float midA = (a0->t + a1->t) * 0.5f;
    float midB = (b0->t + b1->t) * 0.5f;
    float m = midA, l = midB;
    float best = 1e10f;
    int phase = 1;
    int iterations = 0;
    bool converged = false;
    CloseState st;
    float H = 0.0f, K = 0.0f;
    for (;;) {
        closeEval(work, m, l, &st);
        float vA = st.sa.speed, vB = st.sb.speed;
        if (phase == 1) {
            Point2 accA, accB;
            loopCurveAccel(&work->curveA, &st.sa, &accA);
            loopCurveAccel(&work->curveB, &st.sb, &accB);
            if (vA == 0.0f || st.s == 0.0f)
                break;
            H = (st.sa.tangentY * accA.x - st.sa.tangentX * accA.y) / vA;
            K = (st.sa.tangentY * accB.x - st.sa.tangentX * accB.y) / st.s;
            float det = H * st.s - vA * K;
            if ((std::fabs(H * st.s) + std::fabs(vA * K)) * 1e-6f >= std::fabs(det))
                break;
            if (std::fabs(st.along) < 0.005f && vB != 0.0f && std::fabs(st.q / vB) < 1e-5f) {
                converged = true;
                break;
            }
            float r1 = st.q + H * m - K * l;
            float r2 = st.along + vA * m - st.s * l;
            float newM = (st.s * r1 - K * r2) / det;
            float newL = (vA * r1 - H * r2) / det;
            if (std::fabs(newM - midA) > spanA || std::fabs(newL - midB) > spanB ||
                !(std::fabs(st.along) < best)) {
                phase = 2;
                m = midA;
                l = midB;
                iterations = 0;
                continue;
            }
            best = std::fabs(st.along);
            m = newM;
            l = newL;
            if (++iterations > 5)
                break;
        } else {
            if (std::fabs(st.q) < 1e-10f || st.s == 0.0f || vA == 0.0f)
                break;
            float dB = -st.normal / (st.q * st.s);
            float dA = (st.along + st.s * dB) / vA;
            l += dB;
            m += dA;
            if (std::fabs(vA * dA) < 0.005f && std::fabs(st.s * dB) < 0.005f) {
                converged = true;
                break;
            }
            if (++iterations > 5 || std::fabs(dA) > spanA || std::fabs(dB) > spanB)
                break;
        }
    }
    if (!converged) {
        work->clamp = 0;
        return;
    }
    if (phase == 2)
        closeEval(work, m, l, &st);
    float vA = st.sa.speed;
    float wA = std::fabs(0.005f / vA);
    float wB = std::fabs(0.005f / st.s);
    work->loA = -wA;
    work->hiA = 1.0f + wA;
    work->loB = -wB;
    work->hiB = 1.0f + wB;

    if (phase == 1 && std::fabs(st.normal) >= 0.005f) {
        // Near a tangency with a gap: the curves cross twice or not at all.
        float E = vA * H - vA * vA * K / st.s;
        float r = std::fabs(E) >= 1e-10f ? 2.0f * st.normal / E : -1.0f;
        if (r >= 0.0f) {
            float o = std::sqrt(r);
            float p = vA * o / st.s;
            float g = H * o - K * p;
            if (std::fabs(g) > 0.02f) {
                float ap = std::fabs(p);
                loopHitNewton(true, work, m - 1.3f * o, m - 0.7f * o, l - p - 0.3f * ap, l - p + 0.3f * ap);
                loopHitNewton(true, work, m + 0.7f * o, m + 1.3f * o, l + p - 0.3f * ap, l + p + 0.3f * ap);
            } else {
                for (int sign = -1; sign <= 1; sign += 2) {
                    float ta = m + sign * o, tb = l + sign * p;
                    if (work->loA < ta && ta < work->hiA && work->loB < tb && tb < work->hiB) {
                        CurveSample sa;
                        curveEval(&work->curveA, ta, &sa);
                        Point2 pa = {sa.x, sa.y};
                        loopHitAdd(work, &pa, ta, tb);
                    }
                }
            }
        }
        work->clamp = 0;
        return;
    }
    if (work->loA < m && m < work->hiA && work->loB < l && l < work->hiB) {
        closeEval(work, m, l, &st);
        if (st.sb.speed >= 1e-10f) {
            // Move B's parameter to the foot of A's point along B's tangent.
            l -= (st.dx * st.sb.tangentX + st.dy * st.sb.tangentY) / st.sb.speed;
            closeEval(work, m, l, &st);
        }
        const CurveSample &a = st.sa, &b = st.sb;
        float dot = a.tangentX * b.tangentX + a.tangentY * b.tangentY;
        bool overlap = std::fabs(a.tangentX - b.tangentX * dot) < 1e-5f &&
                       std::fabs(a.tangentY - b.tangentY * dot) < 1e-5f && a.speed > 1e-10f &&
                       b.speed > 1e-10f;
        bool ended = false;
        if (overlap) {
            float k = a.speed * dot / b.speed;
            float ta1 = m - l / k, tb1 = 0.0f;
            if (ta1 < 0.0f) {
                ta1 = 0.0f;
                tb1 = l - m * k;
            } else if (ta1 > 1.0f) {
                ta1 = 1.0f;
                tb1 = (1.0f - m) * k + l;
            }
            float ta2 = m + (1.0f - l) / k, tb2 = 1.0f;
            if (ta2 < 0.0f) {
                ta2 = 0.0f;
                tb2 = l - m * k;
            } else if (ta2 > 1.0f) {
                ta2 = 1.0f;
                tb2 = (1.0f - m) * k + l;
            }
            if (loopHitAddIfMeet(work, ta1, tb1) && loopHitAddIfMeet(work, ta2, tb2)) {
                work->stop = 1;
                ended = true;
            }
        }
        if (!ended) {
            Point2 pa = {a.x, a.y};
            loopHitAdd(work, &pa, m, l);
        }
    }
    work->clamp = 0;
}

// ---- Piece pairing ---------------------------------------------------------------------

static float crossUnit(const CurveSample *a, const CurveSample *b)
{
    return a->tangentX * b->tangentY - a->tangentY * b->tangentX;
}

static void sampleBox(const CurveSample *p, const CurveSample *q, BBox *box)
{
    Point2 a = {p->x, p->y}, b = {q->x, q->y};
    geomBBoxOfPoints(&a, &b, box);
}

void loopHitPieces(const CurveSample *a0, const CurveSample *a1, const BBox *boxA, const CurveSample *b0,
                   const CurveSample *b1, const BBox *boxB, CurveHitWork *work)
{
    if (work->stop || !splitBoxesOverlap(boxA, boxB, GEOM_TOL))
        return;
    float sizeA = (boxA->xmax - boxA->xmin) + (boxA->ymax - boxA->ymin);
    float sizeB = (boxB->xmax - boxB->xmin) + (boxB->ymax - boxB->ymin);
    if (sizeA < GEOM_TOL && sizeB < GEOM_TOL) {
        closeRange(a0, a1, b0, b1, work);
        return;
    }
    float c[4] = {crossUnit(a0, b0), crossUnit(a0, b1), crossUnit(a1, b0), crossUnit(a1, b1)};
    bool allPositive = true, allNegative = true, allParallel = true;
    for (float v : c) {
        allPositive = allPositive && v > 0.02f;
        allNegative = allNegative && v < -0.02f;
        allParallel = allParallel && std::fabs(v) < 0.15f;
    }
    if (allPositive || allNegative) {
        loopHitNewton(false, work, a0->t, a1->t, b0->t, b1->t);
        return;
    }
    if (allParallel) {
        closeRange(a0, a1, b0, b1, work);
        return;
    }
    CurveSample mid;
    BBox first, second;
    if (sizeA > sizeB) {
        curveEval(&work->curveA, (a0->t + a1->t) * 0.5f, &mid);
        sampleBox(a0, &mid, &first);
        sampleBox(&mid, a1, &second);
        loopHitPieces(a0, &mid, &first, b0, b1, boxB, work);
        loopHitPieces(&mid, a1, &second, b0, b1, boxB, work);
    } else {
        curveEval(&work->curveB, (b0->t + b1->t) * 0.5f, &mid);
        sampleBox(b0, &mid, &first);
        sampleBox(&mid, b1, &second);
        loopHitPieces(a0, a1, boxA, b0, &mid, &first, work);
        loopHitPieces(a0, a1, boxA, &mid, b1, &second, work);
    }
}

// ---- Entry points ---------------------------------------------------------------------------

static void splitParams(const CurveParam *curve, float *params, int *n)
{
    *n = 0;
    loopCurveTurns(curve, params, n);
    loopCurveInflections(curve, params, n);
    loopSortParams(params, n);
}

static void lineArcPair(const DesignElement *a, const DesignElement *b, float tolerance, CurveHitWork *work)
{
    const Segment *sa = &a->line.seg, *sb = &b->line.seg;
    if (sa->length < GEOM_TOL || sb->length < GEOM_TOL)
        return;
    int count = 0;
    Point2 p1, p2;
    if (tolerance > GEOM_TOL)
        isectSegmentsTol(sa, sb, tolerance, &count, &p1, &p2);
    else
        isectSegments(sa, sb, &count, &p1, &p2);
    if (count <= 0)
        return;
    // Read the distances before any other intersection call overwrites them.
    const IsectState *st = isectState();
    float a1 = st->alongA1, b1 = st->alongB1, a2 = st->alongA2, b2 = st->alongB2;
    work->clamp = 1;
    loopHitAdd(work, &p1, a1 / sa->length, b1 / sb->length);
    if (count >= 2)
        loopHitAdd(work, &p2, a2 / sa->length, b2 / sb->length);
    work->clamp = 0;
}

void loopIntersectTol(const DesignElement *a, const DesignElement *b, float tolerance, int16_t *count,
                      CurveHit *hits)
{
    *count = 0;
    if (a == nullptr || b == nullptr)
        return;
    bool curveA = a->kind == ELEM_LINE || a->kind == ELEM_BEZIER;
    bool curveB = b->kind == ELEM_LINE || b->kind == ELEM_BEZIER;
    if (!curveA || !curveB)
        return;
    CurveHitWork work;
    work.a = a;
    work.b = b;
    work.count = count;
    work.hits = hits;
    work.loA = work.loB = 0.0f;
    work.hiA = work.hiB = 1.0f;
    work.clamp = 0;
    work.stop = 0;
    if (a->kind == ELEM_LINE && b->kind == ELEM_LINE) {
        lineArcPair(a, b, tolerance, &work);
        return;
    }
    curveFromElement(a, &work.curveA);
    curveFromElement(b, &work.curveB);
    float paramsA[CURVE_PARAM_MAX], paramsB[CURVE_PARAM_MAX];
    int countA, countB;
    splitParams(&work.curveA, paramsA, &countA);
    splitParams(&work.curveB, paramsB, &countB);
    CurveSample a0, a1, b0, b1;
    curveEval(&work.curveA, 0.0f, &a0);
    for (int i = 0; i < countA; i++, a0 = a1) {
        curveEval(&work.curveA, paramsA[i], &a1);
        Point2 pa0 = {a0.x, a0.y}, pa1 = {a1.x, a1.y};
        if (geomSamePoint(&pa0, &pa1))
            continue;
        BBox boxA;
        sampleBox(&a0, &a1, &boxA);
        curveEval(&work.curveB, 0.0f, &b0);
        for (int j = 0; j < countB && !work.stop; j++, b0 = b1) {
            curveEval(&work.curveB, paramsB[j], &b1);
            Point2 pb0 = {b0.x, b0.y}, pb1 = {b1.x, b1.y};
            if (geomSamePoint(&pb0, &pb1))
                continue;
            BBox boxB;
            sampleBox(&b0, &b1, &boxB);
            loopHitPieces(&a0, &a1, &boxA, &b0, &b1, &boxB, &work);
        }
    }
}

void loopIntersect(const DesignElement *a, const DesignElement *b, int16_t *count, CurveHit *hits)
{
    loopIntersectTol(a, b, GEOM_TOL, count, hits);
}
