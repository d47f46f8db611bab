// Special-rule expansion. The fold engine hands every special line it
// collects through a query to ruleExpandElement; lines that continue each
// other are held as a run in the query and laid out together when the run
// ends, so that a wave or perforation goes on across joints without
// restarting. Patterns come from the rule table (rule.cpp) in the rule's own
// coordinates and are scaled and mirrored by the query's transform.
#include "designlib/doc/ruleexp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "designlib/doc/chain.h"
#include "designlib/doc/curve.h"
#include "designlib/core/xform.h"
#include "designlib/doc/elemcurve.h"

// ---- Rule helpers ----------------------------------------------------------------

float ruleMirrorSign(float value, const ElementQuery *query)
{
    return queryMirrors(query) ? -value : value;
}

void ruleAddLine(const Point2 *a, const Point2 *b, int16_t lineType, int16_t penWeight, uint8_t auxType,
                 DesignElement **out, DesignElement **list)
{
    DesignElement *piece = nullptr;
    ruleNewPiece(&piece);
    if (out != nullptr)
        *out = piece;
    if (piece == nullptr)
        return;
    piece->lineType = lineType;
    piece->line.penWeight = penWeight;
    piece->line.auxType = auxType;
    piece->line.seg.start = *a;
    piece->line.seg.end = *b;
    geomSegUpdate(&piece->line.seg);
    elemAppend(list, piece);
}

void ruleAddLineLike(const Point2 *a, const Point2 *b, const DesignElement *reference, DesignElement **list)
{
    DesignElement *piece = nullptr;
    ruleAddLine(a, b, reference->lineType, reference->line.penWeight, reference->line.auxType, &piece, list);
    if (piece != nullptr)
        piece->orderKey = reference->orderKey;
}

// ---- The design's bound ----------------------------------------------------------------

int64_t ruleExpansionBudget(const Design *design)
{
    if (design == nullptr)
        return 0;
    return RULE_DESIGN_PIECES_BASE + RULE_PIECES_PER_LINE * design->ruleLines;
}

bool ruleExpandsTooFar(const Design *design)
{
    return design != nullptr && design->ruleTooFar != 0;
}

void ruleResetExpansion(Design *design)
{
    if (design == nullptr)
        return;
    design->ruleLines = 0;
    design->rulePieces = 0;
    design->ruleTooFar = 0;
}

// Whether an expansion of about `pieces` pieces still fits the design's
// bound; when it does not, the design is marked and every later expansion
// of it is refused too (the design is refused as a whole, so laying more of
// it is wasted work). Without a design there is nothing to count against.
static bool withinBudget(Design *design, double pieces)
{
    if (design == nullptr)
        return true;
    if (design->ruleTooFar == 0 &&
        (double)design->rulePieces + pieces <= (double)ruleExpansionBudget(design))
        return true;
    design->ruleTooFar = 1;
    return false;
}

static void countPieces(Design *design, const DesignElement *pieces)
{
    if (design == nullptr)
        return;
    for (const DesignElement *p = pieces; p != nullptr; p = p->next)
        design->rulePieces++;
}

// ---- Runs ----------------------------------------------------------------------------------

static void unitTangent(const DesignElement *element, float t, Point2 *out)
{
    Point2 tangent;
    elemTangentAt(element, t, &tangent);
    float length = std::sqrt(tangent.x * tangent.x + tangent.y * tangent.y);
    *out = length > 0.0f ? Point2{tangent.x / length, tangent.y / length} : Point2{0.0f, 0.0f};
}

void ruleNoteElement(ElementQuery *query, const DesignElement *element)
{
    query->ruleLastType = element->lineType;
    elemEnd(element, &query->ruleEnd);
    elemStart(element, &query->ruleStart);
    unitTangent(element, 1.0f, &query->ruleTangent);
}

// A third line at the joint (other than lines of types 220 and 221, the
// run's last element and the element itself) ends the run: the pattern must
// not run on across a crossing.
int ruleRunContinues(ElementQuery *query, const DesignElement *element)
{
    Point2 start;
    elemStart(element, &start);
    if (!geomSamePoint(&start, &query->ruleEnd))
        return 1;
    Point2 tangent;
    unitTangent(element, 0.0f, &tangent);
    float dot = tangent.x * query->ruleTangent.x + tangent.y * query->ruleTangent.y;
    RuleType *rule = ruleFind(query->design, element->lineType);
    float limit = rule != nullptr && rule->ruleClass == RULE_SIDE_BEVEL ? -0.95f : 0.95f;
    if (dot < limit)
        return 1;

    const DesignElement *last = query->ruleRun;  // newest first
    float q = queryScale(query);
    float reach = q > 0.0f ? 0.79375f / q : 0.79375f;
    // The second query walks the same scope with the same filter and
    // transform; its region is the square around the joint in the tree's
    // own coordinates.
    Point2 joint;
    xformPointInverse(start.x, start.y, queryXform(query), &joint);
    ElementQuery *near = nullptr;
    queryOpen(&query->openScope, nullptr, 0.0f, &query->region->filter, 0, &query->xform, true, &near);
    if (near == nullptr)
        return 0;
    queryNearPoint(&joint, reach, near);
    near->markerMode = 0;
    int result = 0;
    DesignElement *other = nullptr;
    while ((near = queryNext(&near, &other)) != nullptr) {
        if (other == nullptr)
            continue;
        bool counts = (other->kind == ELEM_LINE || other->kind == ELEM_BEZIER) && other->lineType != 220 &&
                      other->lineType != 221 && !elemCoincide(other, element) &&
                      (last == nullptr || !elemCoincide(other, last));
        if (counts) {
            Point2 a, b;
            elemStart(other, &a);
            elemEnd(other, &b);
            if (geomDistance(a.x, a.y, start.x, start.y) < reach ||
                geomDistance(b.x, b.y, start.x, start.y) < reach)
                result = 1;
        }
        elemFree(&other);
        if (result) {
            queryClose(&near);
            break;
        }
    }
    return result;
}

static void retype(DesignElement *element, const RuleType *rule)
{
    if (rule->genericType != 32767)
        element->lineType = rule->genericType;
}

// Lays one pattern piece at position x along seg (from the element el).
static void layPiece(const DesignElement *piece, float x, const Segment *seg, const DesignElement *el,
                     int16_t landType, DesignElement **head, DesignElement **tail)
{
    DesignElement **lastOut = tail;
    Point2 a, b, start, end;
    elemStart(piece, &a);
    elemEnd(piece, &b);
    geomOffsetPoint(&a, x, seg, &start);
    geomOffsetPoint(&b, x, seg, &end);
    if (landType > 0 && piece->lineType == landType && *lastOut != nullptr &&
        (*lastOut)->lineType == landType && (*lastOut)->line.seg.radius < 0.0f &&
        geomSamePoint(&(*lastOut)->line.seg.end, &start)) {
        geomSegMoveEnd(1, &end, &(*lastOut)->line.seg);
        return;
    }
    DesignElement *laid = nullptr;
    ruleNewPiece(&laid);
    if (laid == nullptr)
        return;
    laid->lineType = piece->lineType;
    laid->orderKey = el->orderKey;
    laid->line.penWeight = el->line.penWeight;
    laid->line.auxType = el->line.auxType;
    if (piece->line.seg.radius > 0.0f || seg->radius > 0.0f) {
        Point2 m, middle;
        elemMidPoint(piece, &m);
        geomOffsetPoint(&m, x, seg, &middle);
        geomBulgeArc(&start, &end, &middle, laid);
    } else {
        laid->line.seg.start = start;
        laid->line.seg.end = end;
        geomSegUpdate(&laid->line.seg);
    }
    elemAppendTail(laid, head, tail);
}

static bool isCutLineType(int16_t lineType)
{
    return lineType == 1 || lineType == 4 || lineType == 7 || lineType == 9;
}

// Cuts that overhang a run's end (negative land) are tied to it: the first
// (which 0) or last (which 1) piece is made to start or end exactly at the
// end point when it is a cut that reaches it within the land; any other
// piece sitting at the end point gives way to its neighbour.
static void tieToEnd(DesignElement **pieces, int which, const Point2 *endPoint, float reach)
{
    DesignElement *piece = *pieces, *before = nullptr;
    if (which == 1) {
        while (piece->next != nullptr) {
            before = piece;
            piece = piece->next;
        }
    }
    Segment *seg = &piece->line.seg;
    Point2 foot;
    float along = 0.0f, offset = 0.0f;
    geomProject(endPoint, seg, &foot, &along, &offset);
    float gap = which == 0 ? -along : along - seg->length;
    if (isCutLineType(piece->lineType)) {
        if (gap >= -GEOM_TOL && gap <= reach + GEOM_TOL)
            geomSegMoveEnd(which, endPoint, seg);
        return;
    }
    const Point2 *own = which == 0 ? &seg->start : &seg->end;
    if (!geomSamePoint(own, endPoint))
        return;
    DesignElement *neighbour = which == 0 ? piece->next : before;
    if (neighbour == nullptr)
        return;
    if (which == 0) {
        *pieces = piece->next;
    } else {
        before->next = nullptr;
    }
    piece->next = nullptr;
    elemFree(&piece);
    geomSegMoveEnd(which, endPoint, &neighbour->line.seg);
}

// The phase of a cut rule's first period (may be positive: the land before
// it). Spread cuts (land end other than 1 and 2) also give their count in
// *cuts, else it is left alone.
static float cutPhase(const RuleType *rule, float q, float runLength, float *cuts)
{
    float g = rule->land * q, v = rule->period * q, w = rule->gap * q;
    float e, f;
    if (g < 0.0f) {
        e = g;
        if (e < GEOM_TOL - v)
            e += std::ceil((GEOM_TOL - v - e) / v) * v;
        f = w - e - v;
    } else {
        f = e = g;
    }
    if (rule->landEnd == 1)
        return f;
    if (rule->landEnd == 2) {
        float l = runLength - std::trunc(runLength / v) * v - f;
        if (l < 0.0f)
            l += std::ceil(-l / v) * v;
        float u = l + w;
        return v <= u ? u - v : u;
    }
    float sum = rule->cut + rule->gap;
    float reach = g < 0.0f ? runLength + 2.0f * e : runLength - 2.0f * e;
    float n = std::trunc((reach / q - rule->cut + GEOM_TOL) / sum) + 1.0f + (g < 0.0f ? 1.0f : 0.0f);
    *cuts = n;
    f = (runLength - n * q * sum + w) / 2.0f;
    if (g > 0.0f && f < g - GEOM_TOL)
        f += v / 2.0f;
    return f;
}

void ruleFlushRun(Design *design, ElementQuery *query, int mode, DesignElement **out)
{
    if (query == nullptr || query->ruleRun == nullptr)
        return;
    // The run is held newest first (appending stays O(1) on long runs).
    DesignElement *run = nullptr;
    for (DesignElement *e = query->ruleRun, *next; e != nullptr; e = next) {
        next = e->next;
        e->next = run;
        run = e;
    }
    query->ruleRun = nullptr;
    RuleType *rule = ruleFind(design != nullptr ? design : query->ruleRunDesign, run->lineType);
    if (rule == nullptr || rule->ruleClass == RULE_UNUSABLE) {
        elemConcat(run, out);
        return;
    }
    elemApproxBeziers(&run);
    if (rule->ruleClass == RULE_SIDE_BEVEL) {
        elemSetLineType(run, 1);
        elemConcat(run, out);
        return;
    }
    if (mode == RULE_MODE_BEVEL && rule->burnType == 2)
        mode = RULE_MODE_EXPAND;
    float q = queryScale(query);
    float v = rule->period * q;
    float runLength = elemListLength(run);
    // Checked before any laying: each element of the run can start a
    // period before its start and cut one at its end, and a clipped arc
    // may leave a piece on either side of the window.
    Design *owner = design != nullptr ? design : query->ruleRunDesign;
    bool lays = !(mode == RULE_MODE_BEVEL && rule->burnType < 2);
    double patternPieces = std::max(1, elemCount(rule->pattern));
    double estimate = lays ? ((double)runLength / v + 2.0 * elemCount(run) + 1.0) * patternPieces : 0.0;
    if (!(v >= 0.1f) || !(runLength / v <= (float)RULE_MAX_PERIODS) || !withinBudget(owner, estimate)) {
        for (DesignElement *e = run; e != nullptr; e = e->next)
            retype(e, rule);
        elemConcat(run, out);
        return;
    }
    bool slanted = rule->ruleClass >= RULE_SRULE && rule->ruleClass <= RULE_SLANTED;
    float step = slanted ? rule->patternLength * q : v;
    if (step <= 0.0f)
        step = v;

    DesignElement *pattern = elemCopyList(rule->pattern);
    AffineXform scale = {0.0f, 0.0f, q, 0.0f, 0.0f, queryMirrors(query) ? -q : q};
    xformElementList(&scale, pattern);

    // Spread cuts leave equal lands at both ends: the n-th cut is the last,
    // or the period after it would start in the closing land.
    float cuts = 1e30f;
    float first = rule->ruleClass == RULE_CUT ? cutPhase(rule, q, runLength, &cuts) : 0.0f;
    float laid = 0.0f;
    Point2 runStart, runEnd;
    chainEnds(run, &runStart, &runEnd);
    float phase = first;
    if (phase > 0.0f)
        phase -= std::ceil(phase / v) * v;
    DesignElement *pieces = nullptr, *tail = nullptr;
    bool firstElement = true;
    DesignElement *next = nullptr;
    for (DesignElement *el = run; el != nullptr; el = next) {
        next = el->next;
        el->next = nullptr;
        float length = elemLength(el);
        float s = phase;
        if (slanted && rule->patternLength > rule->period)
            s = (rule->period - rule->patternLength) * q;
        if (mode == RULE_MODE_BEVEL && rule->burnType < 2) {
            float d = rule->ruleClass == RULE_SCALLOP ? (rule->slot - 0.7112f) / 2.0f : 0.0f;
            el->lineType = 1;
            Segment *seg = &el->line.seg;
            Point2 a = {0.0f, d}, b = {seg->length, d};
            Segment old = *seg;
            geomOffsetPoint(&a, 0.0f, &old, &seg->start);
            geomOffsetPoint(&b, 0.0f, &old, &seg->end);
            if (old.radius > 0.0f)
                seg->radius = geomDistance(seg->start.x, seg->start.y, old.centre.x, old.centre.y);
            geomSegUpdate(seg);
            elemAppendTail(el, &pieces, &tail);
            firstElement = false;
            continue;
        }
        Segment seg = el->line.seg;
        float x = s;
        if (firstElement && rule->ruleClass == RULE_CUT && first > 0.0f) {
            x = first;
            if (rule->gapType >= 1) {
                float gap = rule->gap * q;
                DesignElement land{};
                land.kind = ELEM_LINE;
                land.line.seg.radius = -1.0f;
                if (rule->landEnd == 2 && first - gap > 0.0f) {
                    land.lineType = pattern != nullptr ? pattern->lineType : 1;
                    land.line.seg.end = Point2{first - gap, 0.0f};
                    layPiece(&land, 0.0f, &seg, el, rule->gapType, &pieces, &tail);
                    land.line.seg.start = Point2{first - gap, 0.0f};
                }
                land.lineType = rule->gapType;
                land.line.seg.end = Point2{first, 0.0f};
                layPiece(&land, 0.0f, &seg, el, rule->gapType, &pieces, &tail);
            }
        }
        // A phase from the file can lie any number of periods before the
        // start; periods that end before it draw nothing, so skip them
        // instead of stepping through them one by one.
        float extent = std::max(std::max(step, v), rule->patternLength * q);
        if (x < -extent)
            x += std::ceil((-extent - x) / v) * v;
        int periods = 0;
        for (; x < length - GEOM_TOL && periods <= RULE_MAX_PERIODS + 2; x += v, periods++) {
            if (laid >= cuts) {
                x = length + v;  // nothing more on this run
                break;
            }
            laid += 1.0f;
            for (const DesignElement *piece = pattern; piece != nullptr; piece = piece->next) {
                if (x < -GEOM_TOL || x > length - step) {
                    BBox window = {-x, -1000.0f, length - x, 1000.0f};
                    float whole = elemLength(piece);
                    DesignElement *clipped = nullptr;
                    elemClipToBox(elemCopy(piece), &window, &clipped);
                    for (DesignElement *c = clipped; c != nullptr; c = c->next) {
                        float l = elemLength(c);
                        if (l > GEOM_TOL && l <= whole + GEOM_TOL)
                            layPiece(c, x, &seg, el, rule->gapType, &pieces, &tail);
                    }
                    elemFreeList(&clipped);
                } else {
                    layPiece(piece, x, &seg, el, rule->gapType, &pieces, &tail);
                }
            }
        }
        phase = x - length - v;
        if (phase > v - step)
            phase -= std::ceil((phase - (v - step)) / v) * v;
        elemFree(&el);
        firstElement = false;
    }
    elemFreeList(&pattern);
    if (rule->ruleClass == RULE_CUT && rule->land < 0.0f && pieces != nullptr) {
        float reach = -rule->land * q;
        if (rule->landEnd == 0 || rule->landEnd == 1)
            tieToEnd(&pieces, 0, &runStart, reach);
        if (rule->landEnd == 0 || rule->landEnd == 2)
            tieToEnd(&pieces, 1, &runEnd, reach);
    }
    if (lays)
        countPieces(owner, pieces);
    elemConcat(pieces, out);
}

// ---- Tack break -------------------------------------------------------------------------------

static void expandTackBreak(const RuleType *rule, ElementQuery *query, DesignElement *element,
                            DesignElement **out)
{
    float q = queryScale(query);
    float p = rule->period * q, w = rule->width * q;
    float tl = rule->cut * q, tr = rule->gap * q;
    if (rule->width < 0.0f) {
        std::swap(tl, tr);
        w = -w;
    }
    retype(element, rule);
    float length = elemLength(element);
    if (!(length > p + GEOM_TOL)) {
        elemAppend(out, element);
        return;
    }
    Point2 a, b;
    CurveParam curve;
    float t0 = 0.0f, t1 = 1.0f;
    if (element->kind == ELEM_BEZIER) {
        curveFromElement(element, &curve);
        CurveDerivs d;
        curveDerivs(&curve, 0.5f, &d);
        if (d.speed < 1e-7f) {
            elemAppend(out, element);
            return;
        }
        t0 = 0.5f - p / (2.0f * d.speed);
        t1 = 0.5f + p / (2.0f * d.speed);
        for (int i = 0; i < 5; i++) {
            Point2 pa, pb;
            curveParamPoint(&curve, t0, &pa);
            curveParamPoint(&curve, t1, &pb);
            float gap = geomDistance(pa.x, pa.y, pb.x, pb.y);
            CurveDerivs da, db;
            curveDerivs(&curve, t0, &da);
            curveDerivs(&curve, t1, &db);
            float speed = (da.speed + db.speed) / 2.0f;
            if (speed < 1e-7f)
                break;
            float correction = (p - gap) / (2.0f * speed);
            t0 -= correction;
            t1 += correction;
        }
        t0 = std::clamp(t0, 0.0f, 1.0f);
        t1 = std::clamp(t1, 0.0f, 1.0f);
        curveParamPoint(&curve, t0, &a);
        curveParamPoint(&curve, t1, &b);
    } else {
        geomSegPointAt(&element->line.seg, (length - p) / 2.0f, &a);
        geomSegPointAt(&element->line.seg, (length + p) / 2.0f, &b);
    }
    Point2 u;
    float chord;
    geomUnitVector(&a, &b, &u, &chord);
    Point2 n = {-u.y, u.x};
    float inset = (p - w) / 2.0f;
    Point2 ends[2] = {{a.x + u.x * inset, a.y + u.y * inset}, {b.x - u.x * inset, b.y - u.y * inset}};
    bool left = tl >= GEOM_TOL, right = tr >= GEOM_TOL;
    DesignElement *tacks = nullptr;
    for (const Point2 &at : ends) {
        Point2 l = {at.x + n.x * tl, at.y + n.y * tl};
        Point2 r = {at.x - n.x * tr, at.y - n.y * tr};
        if (left && right && std::fabs(w - p) < GEOM_TOL) {
            ruleAddLineLike(&r, &l, element, &tacks);
            continue;
        }
        if (left)
            ruleAddLineLike(&at, &l, element, &tacks);
        if (right)
            ruleAddLineLike(&at, &r, element, &tacks);
    }
    DesignElement *after = elemCopy(element);
    if (after != nullptr)
        after->next = nullptr;
    if (element->kind == ELEM_BEZIER) {
        curvePiece(&curve, 0.0f, t0, element);
        if (after != nullptr)
            curvePiece(&curve, t1, 1.0f, after);
    } else {
        geomSegMoveEnd(1, &a, &element->line.seg);
        if (after != nullptr)
            geomSegMoveEnd(0, &b, &after->line.seg);
    }
    elemAppend(out, element);
    elemConcat(tacks, out);
    if (after != nullptr)
        elemAppend(out, after);
}

// ---- Zipper ---------------------------------------------------------------------------------------

// Maps a piece drawn in the element's own coordinates (x along it, y to its
// left) onto the element and appends it.
static void mapZipperPiece(const DesignElement *piece, const DesignElement *element, DesignElement **head,
                           DesignElement **tail)
{
    const Segment *seg = &element->line.seg;
    DesignElement *mapped = elemCopy(piece);
    if (mapped == nullptr)
        return;
    mapped->next = nullptr;
    Point2 a = piece->line.seg.start, b = piece->line.seg.end, start, end;
    geomOffsetPoint(&a, 0.0f, seg, &start);
    geomOffsetPoint(&b, 0.0f, seg, &end);
    if (piece->line.seg.radius > 0.0f || seg->radius > 0.0f) {
        Point2 m, middle;
        elemMidPoint(piece, &m);
        geomOffsetPoint(&m, 0.0f, seg, &middle);
        geomArcThrough(&start, &middle, &end, &mapped->line.seg);
    } else {
        mapped->line.seg.start = start;
        mapped->line.seg.end = end;
        mapped->line.seg.radius = -1.0f;
        geomSegUpdate(&mapped->line.seg);
    }
    elemAppendTail(mapped, head, tail);
}

// Teeth of flank, fillet and base along a line or arc; the element is
// consumed. Lines too short for one tooth, too narrow or with too short a
// period are left unchanged.
static void expandZipper(const RuleType *rule, ElementQuery *query, DesignElement *element,
                         DesignElement **out)
{
    float q = queryScale(query);
    float w = ruleMirrorSign(rule->width * q, query);
    float p = rule->period * q;
    float length = elemLength(element);
    if (element->kind != ELEM_LINE || std::fabs(w) < GEOM_TOL || !(p >= 0.1f) ||
        !(length / p <= (float)RULE_MAX_PERIODS)) {
        elemAppend(out, element);
        return;
    }
    float base = rule->cut * q, run = rule->gap * q, blend = rule->blend * q;
    float offset = rule->secondLength * q, land = rule->land * q;
    float offsetY = w < 0.0f ? -offset : offset;
    float free = p - base - run;
    // Clamped: run and land come from the file and may be anything, but no
    // more teeth than fit on the line are drawn.
    int teeth =
        (int)ruleClampInt(std::trunc((length + p - run - land + GEOM_TOL) / p), 0, (int32_t)(length / p) + 2);
    if (teeth < 1) {
        elemAppend(out, element);
        return;
    }
    float norm = std::sqrt(run * run + w * w);
    float c = run / norm, s = w / norm;
    float k = blend > 0.0f ? blend * (1.0f - c) / std::fabs(s) : 0.0f;
    float len, phi;
    geomPolar(c, s, &len, &phi);
    float e = blend - offset, a1 = base - k;
    float qq = e * e + a1 * a1;
    float h2 = qq - blend * blend;
    bool useOffset = !(h2 <= 0.0f || std::fabs(offset) < GEOM_TOL);
    float sweep = phi;
    float kx = a1, ky = 0.0f;  // K relative: (x - kx, ky)
    if (useOffset) {
        float h = std::sqrt(h2);
        float t = (blend * a1 - e * h) / qq;
        float u = std::sqrt(std::max(0.0f, 1.0f - t * t));
        float psi;
        geomPolar(u, t, &len, &psi);
        psi = geomAngleNorm(psi);
        if (w < 0.0f)
            psi = -psi;
        kx = h * u;
        ky = offset - t * h;
        if (w < 0.0f)
            ky = -ky;
        sweep = phi + psi;
    } else {
        offsetY = 0.0f;
    }
    sweep = geomAngleNorm(sweep);
    DesignElement *teethHead = nullptr, *teethTail = nullptr;
    DesignElement piece{};
    piece.kind = ELEM_LINE;
    piece.lineType = 1;
    piece.orderKey = element->orderKey;
    piece.line.penWeight = element->line.penWeight;
    piece.line.auxType = element->line.auxType;
    auto line = [&](float x1, float y1, float x2, float y2) {
        piece.line.seg = Segment{};
        piece.line.seg.radius = -1.0f;
        piece.line.seg.start = {x1, y1};
        piece.line.seg.end = {x2, y2};
        geomSegUpdate(&piece.line.seg);
        if (piece.line.seg.length > GEOM_TOL * 0.1f)
            mapZipperPiece(&piece, element, &teethHead, &teethTail);
    };
    float x = 0.0f;
    for (int i = 1; i <= teeth; i++) {
        x = base + run + (float)(i - 1) * p;
        Point2 flankEnd = {x - base - c * k, k * s};
        line(x - base - run, w, flankEnd.x, flankEnd.y);
        Point2 kPoint = {x - kx, ky};
        if (blend > 0.0f) {
            piece.line.seg = Segment{};
            piece.line.seg.start = flankEnd;
            piece.line.seg.end = kPoint;
            piece.line.seg.centre = {x - a1, w <= 0.0f ? -blend : blend};
            piece.line.seg.radius = blend;
            piece.line.seg.sweep = sweep;
            piece.line.seg.length = std::fabs(sweep) * blend;
            mapZipperPiece(&piece, element, &teethHead, &teethTail);
        }
        if (i < teeth) {
            line(kPoint.x, kPoint.y, x, offsetY);
            continue;
        }
        if (!useOffset) {
            line(kPoint.x, kPoint.y, length, 0.0f);
            break;
        }
        float span = x - kPoint.x;
        float f = span != 0.0f ? (length - kPoint.x) / span : 2.0f;
        if (f >= 0.0f && f <= 1.00001f) {
            line(kPoint.x, kPoint.y, length, kPoint.y + (offsetY - kPoint.y) * f);
        } else if (f > 1.00001f) {
            line(kPoint.x, kPoint.y, x, offsetY);
            if (length - x > free + 0.1f)
                line(x + free, 0.0f, length, 0.0f);
        }
    }
    elemConcat(teethHead, out);
    elemFree(&element);
}

// ---- Handing in ----------------------------------------------------------------------------------

static bool isSpecial(const DesignElement *element)
{
    return element != nullptr && (element->kind == ELEM_LINE || element->kind == ELEM_BEZIER) &&
           element->lineType >= 41 && element->lineType <= 79;
}

void ruleExpandElement(Design *design, ElementQuery *query, int mode, int keep, DesignElement **slot,
                       int *changed, int flush, void *spare)
{
    (void)spare;
    *changed = 0;
    DesignElement *element = *slot;
    if (element != nullptr)
        element->next = nullptr;
    DesignElement *out = nullptr;
    Design *lookup = design != nullptr ? design : (query != nullptr ? query->design : nullptr);

    if (!isSpecial(element)) {
        if (query != nullptr) {
            query->ruleType = 0;
            if (query->ruleRun != nullptr) {
                ruleFlushRun(lookup, query, mode, &out);
                if (element != nullptr)
                    elemAppend(&out, element);
                *slot = out;
                *changed = 1;
            }
        }
        return;
    }
    RuleType *rule = ruleFind(lookup, element->lineType);
    if (rule != nullptr && lookup != nullptr)
        lookup->ruleLines++;
    bool candidate =
        rule != nullptr && (mode == RULE_MODE_BEVEL ? rule->ruleClass == RULE_SIDE_BEVEL : mode > 100);
    if (rule == nullptr || !candidate || query == nullptr) {
        if (rule != nullptr) {
            retype(element, rule);
            *changed = 1;
        }
        if (query != nullptr && query->ruleRun != nullptr) {
            ruleFlushRun(lookup, query, mode, &out);
            *changed = 1;
        }
        elemAppend(&out, element);
        *slot = out;
        return;
    }
    if (query->ruleRun != nullptr) {
        bool same = query->ruleRunDesign == query->design && query->ruleType == element->lineType && !flush;
        if (!same || ruleRunContinues(query, element) != 0) {
            ruleFlushRun(lookup, query, mode, &out);
            *changed = 1;
        }
    }
    ruleNoteElement(query, element);
    query->ruleType = element->lineType;
    // ruleFind may have rebuilt the table while flushing.
    rule = ruleFind(lookup, element->lineType);
    if (rule == nullptr) {
        elemAppend(&out, element);
        *slot = out;
        return;
    }
    if (mode == RULE_MODE_RETYPE) {
        retype(element, rule);
        *changed = 1;
        elemAppend(&out, element);
        *slot = out;
        return;
    }
    Point2 start, end;
    elemStart(element, &start);
    elemEnd(element, &end);
    float length = elemLength(element);
    bool closedShort = geomSamePoint(&start, &end) && length < GEOM_TOL;
    if (rule->ruleClass == RULE_UNUSABLE || (keep && rule->ruleClass != RULE_TACK_BREAK) || closedShort) {
        elemAppend(&out, element);
        *slot = out;
        return;
    }
    *changed = 1;
    float q = queryScale(query);
    float v = rule->period * q;
    if (rule->ruleClass == RULE_TACK_BREAK || rule->ruleClass == RULE_ZIPPER) {
        ruleFlushRun(lookup, query, mode, &out);
        // A tack break makes the two parts and at most four tacks; a zipper
        // three pieces a tooth.
        bool tack = rule->ruleClass == RULE_TACK_BREAK;
        float p = rule->period * q;
        bool zips = element->kind == ELEM_LINE && p >= 0.1f && length / p <= (float)RULE_MAX_PERIODS;
        double estimate = tack ? 6.0 : zips ? ((double)length / p + 2.0) * 3.0 + 2.0 : 0.0;
        if (!withinBudget(lookup, estimate)) {
            retype(element, rule);
            elemAppend(&out, element);
            *slot = out;
            return;
        }
        DesignElement *made = nullptr;
        if (tack)
            expandTackBreak(rule, query, element, &made);
        else
            expandZipper(rule, query, element, &made);
        countPieces(lookup, made);
        elemConcat(made, &out);
        *slot = out;
        return;
    }
    bool bevelMode = mode == RULE_MODE_BEVEL && rule->burnType != 2;
    if ((rule->ruleClass == RULE_CUT && bevelMode && rule->slot == 0.0f) || !(v >= 0.1f) ||
        !(length / v <= (float)RULE_MAX_PERIODS)) {
        retype(element, rule);
        elemAppend(&out, element);
        *slot = out;
        return;
    }
    elemPush(&query->ruleRun, element);
    query->ruleRunDesign = query->design;
    *slot = out;
}
