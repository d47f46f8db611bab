// Probe grid. The walk's neighbour cache, filed for the probes: each
// cached element's box (an arc's whole circle), a grid of cells over the
// boxes, and sorted orders along directions with a range maximum over where
// the boxes end. A probe takes the pair crossings of the piece with the
// elements it cannot rule out; the crossings of one pair are the walk's
// intersection rules (shared ends, near-tangent touches, gaps within the
// tolerance), whichever way the pair was found.
//
// Caller: the contour walk (contourwalk.cpp).
#include "designlib/planar/probegrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "designlib/core/isect.h"
#include "designlib/core/region.h"
#include "designlib/planar/leafindex.h"

static const float kTol = GEOM_TOL;

// The neighbour cache in the order of how far along one direction each
// element's box begins, with a range-maximum over where the boxes end: a
// straight piece heading that way reaches its cached elements nearest first
// and stops at the first one beyond its nearest crossing.
struct ProbeOrder {
    unsigned generation;  // of the cache it sorts; 0 when unused
    unsigned lastUse;
    Point2 dir;
    std::vector<int> item;     // cache positions, by low
    std::vector<float> low;    // where each box begins along dir, ascending
    std::vector<float> high;   // and where it ends
    std::vector<float> reach;  // range maxima of high (a heap over the positions)
    size_t leaves;
};

struct ProbedElement;

// The grid cells a box covers, columns c0 to c1 and rows r0 to r1.
struct CellSpan {
    int c0, r0, c1, r1;
};

// Boxes of the cached elements, in cache order, a grid of cells over them,
// and a few sorted orders (a walk keeps coming back to the same few
// directions).
struct ProbeIndex {
    unsigned generation;  // of the cache the boxes belong to; 0 before any
    std::vector<const DesignElement *> item;
    std::vector<BBox> box;
    std::vector<uint8_t> open;  // guides: no box
    std::vector<uint8_t> trueLength;  // straight, the stored length the ends' distance (lengthIsTrue)
    std::vector<int> openItems;
    float extent;  // largest coordinate magnitude of the boxes
    BBox bounds;   // of all the boxes
    int columns, rows;
    float cellWidth, cellHeight;
    std::vector<int> cellStart;  // per cell (one more at the end): where its entries begin
    std::vector<int> cellItem;   // cache positions whose boxes meet each cell, cell by cell
    std::vector<unsigned> seen;  // per cache position: the last gathering that took it
    unsigned gathering;
    unsigned uses;
    ProbeOrder orders[4];
    // What the probes work in, kept from one probe to the next.
    std::vector<int> found;
    std::vector<CellSpan> spans;
    std::vector<size_t> behind;
    std::vector<ProbedElement> probed;
};

// A segment's box for the probe indexes: an arc counts as its whole circle,
// never smaller than the arc's own box.
void probeSearchBox(const Segment *seg, BBox *b)
{
    if (seg->radius > 0.0f) {
        b->xmin = seg->centre.x - seg->radius;
        b->xmax = seg->centre.x + seg->radius;
        b->ymin = seg->centre.y - seg->radius;
        b->ymax = seg->centre.y + seg->radius;
    } else {
        geomBBoxOfPoints(&seg->start, &seg->end, b);
    }
}

ProbeIndexPtr probeIndexNew(void)
{
    return ProbeIndexPtr(new ProbeIndex());
}

void ProbeIndexFree::operator()(ProbeIndex *index) const
{
    delete index;
}

// ---- Probe -------------------------------------------------------------------------------

static void sineOfCrossing(const Segment *a, const Point2 *pa, const Segment *b, const Point2 *pb, float *s)
{
    Point2 ta, tb;
    geomSegTangent(a, pa, &ta);
    geomSegTangent(b, pb, &tb);
    *s = std::fabs(geomCross(&ta, &tb));
}

// An end of one bounded Segment lying within tolerance of the other (and, on
// a bounded other, no further than tolerance beyond its ends).
// Inlined, as the compiler would not: four calls for every pair a probe
// examines, most of which return at the first test.
static inline __attribute__((always_inline)) void touchPoint(const Point2 *end, const Segment *other,
                                                             bool otherBounded, float tolerance, bool endIsOnA,
                                                             float endAlong, Crossing *out, int *count,
                                                             int capacity)
{
    Point2 foot;
    float along, offset;
    geomProject(end, other, &foot, &along, &offset);
    if (std::fabs(offset) > tolerance)
        return;
    if (otherBounded && (along < -tolerance || along > other->length + tolerance))
        return;
    if (*count >= capacity)
        return;
    Crossing *x = &out[(*count)++];
    if (endIsOnA) {
        x->pA = *end;
        x->alongA = endAlong;
        x->pB = foot;
        x->alongB = along;
    } else {
        x->pA = foot;
        x->alongA = along;
        x->pB = *end;
        x->alongB = endAlong;
    }
}

static void takeIsect(Crossing *xs, int *count)
{
    IsectState *st = isectState();
    if (st->status >= 1) {
        xs[*count] = {st->p1A, st->alongA1, st->p1B, st->alongB1};
        (*count)++;
    }
    if (st->status == 2) {
        xs[*count] = {st->p2A, st->alongA2, st->p2B, st->alongB2};
        (*count)++;
    }
}

static void runOpen(const Segment *a, bool aUnbounded, const Segment *b, bool bUnbounded)
{
    // Nothing may run another intersection between filling the shared state
    // and reading its crossings (takeIsect right after).
    IsectState *st = isectState();
    st->a = *a;
    st->b = *b;
    st->aUnbounded = aUnbounded ? 1 : 0;
    st->bUnbounded = bUnbounded ? 1 : 0;
    st->tolerance = kTol;
    isectComputeOpen();
}

// ---- Far pairs -------------------------------------------------------------------------
// A detour circle is probed against every cached element near its box, most
// of which pass well inside or well outside it (the neighbouring teeth of a
// serrated edge), and each costs an intersection whose projections onto the
// circle take arc tangents before it is found out of bounds. The probe of a
// detour circle records only the points the intersection finds within its
// tolerance of both the circle and the element (it takes no end touches),
// so an element that stays further than a margin from the circle, far above
// the tolerance and the float noise, records nothing and is left out first.

// The margin (mm), with a part of the coordinates' size.
static const double kFarMargin = 0.05;
static const double kFarMarginPerSize = 0.0001;

// Whether the detour circle a can record nothing with the straight element
// b: b's stored length is its ends' distance (the intersection bounds it by
// the stored one) and b stays inside the circle or outside it by the margin.
static bool detourMissesElement(const Segment *a, const Segment *b)
{
    if (!(b->radius < 0.0f) || !(b->length >= kTol))
        return false;
    double sx = b->start.x, sy = b->start.y;
    double ex = static_cast<double>(b->end.x) - sx, ey = static_cast<double>(b->end.y) - sy;
    double lengthSquared = ex * ex + ey * ey, stored = b->length;
    if (!(std::fabs(lengthSquared - stored * stored) <= 0.0002 * stored * stored))
        return false;
    double cx = static_cast<double>(a->centre.x) - sx, cy = static_cast<double>(a->centre.y) - sy;
    double r = a->radius;
    double margin = kFarMargin + kFarMarginPerSize * (std::fabs(sx) + std::fabs(sy) + r);
    // Squared distances from the centre to b's ends and to b's nearest point.
    double toStart = cx * cx + cy * cy;
    double fx = cx - ex, fy = cy - ey;
    double toEnd = fx * fx + fy * fy;
    double t = (cx * ex + cy * ey) / lengthSquared;
    double nearest;
    if (t <= 0.0) {
        nearest = toStart;
    } else if (t >= 1.0) {
        nearest = toEnd;
    } else {
        double px = cx - t * ex, py = cy - t * ey;
        nearest = px * px + py * py;
    }
    double outside = r + margin, inside = r - margin;
    double farthest = toStart > toEnd ? toStart : toEnd;
    return nearest > outside * outside || (inside > 0.0 && farthest < inside * inside);
}

// ---- Straight pairs apart ---------------------------------------------------------------
// Most pairs a probe of a short piece examines are two straight lines that
// share no end and pass each other further off than anything the pair can
// record: the neighbouring teeth of a serrated edge, lines across a wide
// step. Each still costs four projections and often an intersection. Where
// both lines' stored lengths are their ends' distances, what a pair records
// lies near both lines: an intersection point within the intersection
// tolerance of each (so the lines come within twice it of each other), an
// end touch at most the tolerance off the other line and the tolerance
// beyond its ends (within sqrt(2) times it of the other's box). A pair
// whose boxes lie further apart than that, by a margin far above the
// rounding, records nothing, or no intersection. A stored length that
// differs from the ends' distance stretches the projections: such a line
// is examined as before.

// Whether the Segment is straight and its stored length its ends'
// distance, to a part in 100,000.
static bool lengthIsTrue(const Segment *s)
{
    if (!(s->radius < 0.0f) || !(s->length >= kTol))
        return false;
    double ex = static_cast<double>(s->end.x) - s->start.x, ey = static_cast<double>(s->end.y) - s->start.y;
    double stored = s->length;
    return std::fabs(ex * ex + ey * ey - stored * stored) <= 0.00002 * stored * stored;
}

// Where a straight Segment whose stored length L is not its ends' distance
// D can record anything, as a box: the projections onto it measure along
// and off it in units stretched by L / D, so an end within the tolerance of
// it lies up to the tolerance times L / D off its line and reaches L^2 / D
// along it, and its intersections run out to the intersection tolerance
// times D / L beyond its ends. False where its direction is lost in the
// rounding (its ends all but the same point).
static bool stretchedReach(const Segment *s, float tolerance, BBox *reach)
{
    double ex = static_cast<double>(s->end.x) - s->start.x, ey = static_cast<double>(s->end.y) - s->start.y;
    double ends = std::sqrt(ex * ex + ey * ey), stored = s->length, tol = tolerance, crossTol = kTol;
    double size = std::fabs(s->start.x) + std::fabs(s->start.y) + 1.0;
    if (!(ends > 1e-5 * size) || !(stored >= kTol) || !(tol >= 0.0) || !(tol <= 1e30))
        return false;
    double r = ends / stored;
    double behind = std::fmax(tol / r, crossTol * r), ahead = std::fmax((stored + tol) / r, ends + crossTol * r);
    double off = tol / r;
    double ux = ex / ends, uy = ey / ends;
    double x0 = s->start.x - behind * ux, y0 = s->start.y - behind * uy;
    double x1 = s->start.x + ahead * ux, y1 = s->start.y + ahead * uy;
    double margin = off + kTol + 0.0002 * (std::fabs(x0) + std::fabs(y0) + std::fabs(x1) + std::fabs(y1));
    reach->xmin = static_cast<float>(std::fmin(x0, x1) - margin);
    reach->xmax = static_cast<float>(std::fmax(x0, x1) + margin);
    reach->ymin = static_cast<float>(std::fmin(y0, y1) - margin);
    reach->ymax = static_cast<float>(std::fmax(y0, y1) + margin);
    return std::isfinite(reach->xmin) && std::isfinite(reach->xmax) && std::isfinite(reach->ymin) &&
           std::isfinite(reach->ymax);
}

// How far apart two boxes lie: the larger of the gaps along x and y,
// negative where they overlap.
static float boxGap(const BBox *a, const BBox *b)
{
    float x = b->xmin - a->xmax, x2 = a->xmin - b->xmax, y = b->ymin - a->ymax, y2 = a->ymin - b->ymax;
    x = x2 > x ? x2 : x;
    y = y2 > y ? y2 : y;
    return y > x ? y : x;
}

// The crossings of the piece (Segment a) with one cached element (its
// Segment in *bOut), as w->record takes them; touches nothing of the
// walk but the shared intersection state.
static int probeCrossings(const ProbeWalk *w, const DesignElement *piece, const Segment *a,
                          const DesignElement *cached, float tolerance, Segment *bOut, Crossing *xs,
                          bool mayCross = true)
{
    Segment &b = *bOut;
    probePieceSeg(cached, &b);
    bool aGuide = probeIsGuide(piece), bGuide = probeIsGuide(cached);
    // The full probe (traceSetIndexed(false)) keeps every pair, for the
    // tests that compare the two.
    if (w->indexed && !bGuide && probeIsDetour(piece) && detourMissesElement(a, &b))
        return 0;
    bool aBounded = !aGuide, bBounded = !bGuide;
    int count = 0;
    bool searchEnded = false;
    bool identical = false;

    bool bothStraight = a->radius < 0.0f && b.radius < 0.0f;
    // Two straight lines the grid found too far apart to share an end or
    // intersect (see lengthIsTrue): only their end touches are looked for.
    if (!mayCross) {
    } else if (geomSamePoint(&a->start, &b.start) && geomSamePoint(&a->end, &b.end) &&
        std::fabs(a->radius - b.radius) < kTol &&
        (a->radius < 0.0f || std::fabs(a->sweep - b.sweep) < 0.00001f)) {
        xs[count++] = {a->start, 0.0f, b.start, 0.0f};
        xs[count++] = {a->end, a->length, b.end, b.length};
        identical = true;
        searchEnded = true;
    } else if (a->length < kTol || b.length < kTol) {
        return 0;
    } else if (aGuide || bGuide) {
        runOpen(a, !aBounded, &b, !bBounded);
        takeIsect(xs, &count);
    } else {
        const Point2 *shared = nullptr;
        float alongA = 0.0f, alongB = 0.0f;
        if (geomSamePoint(&b.start, &a->end)) {
            shared = &a->end;
            alongA = a->length;
        } else if (geomSamePoint(&b.end, &a->end)) {
            shared = &a->end;
            alongA = a->length;
            alongB = b.length;
        } else if (geomSamePoint(&b.start, &a->start)) {
            shared = &a->start;
        } else if (geomSamePoint(&b.end, &a->start)) {
            shared = &a->start;
            alongB = b.length;
        }
        if (shared != nullptr) {
            Point2 foot;
            float along, offset;
            geomProject(&a->end, &b, &foot, &along, &offset);
            if (shared == &a->start && alongB == 0.0f && b.length > a->length &&
                std::fabs(b.radius - a->radius) < kTol && std::fabs(offset) < kTol && along > kTol)
                xs[count++] = {a->end, a->length, foot, along};
            else
                xs[count++] = {*shared, alongA, *shared, alongB};
            bool turnsBack = false;
            if (!bothStraight && (a->radius < 0.0f) != (b.radius < 0.0f)) {
                const Segment *arc = a->radius > 0.0f ? a : &b;
                const Segment *line = a->radius > 0.0f ? &b : a;
                if (std::fabs(arc->sweep) < 2.45f) {
                    // The line leaves the shared point away from the arc's
                    // chord side: it cannot meet the short arc again.
                    Point2 other = geomSamePoint(&arc->start, shared) ? arc->end : arc->start;
                    Point2 lineFar = geomSamePoint(&line->start, shared) ? line->end : line->start;
                    Point2 u = {lineFar.x - shared->x, lineFar.y - shared->y};
                    Point2 v = {other.x - shared->x, other.y - shared->y};
                    Point2 m = {arc->centre.x - shared->x, arc->centre.y - shared->y};
                    turnsBack = geomDot(u.x, u.y, m.x, m.y) <= 0.0f || geomCross(&u, &v) == 0.0f;
                }
            }
            // Two arcs of one circle meet only where they share an end and
            // where one runs out along the other; the near-tangent search
            // below would merge those meetings into one (the sine between
            // them is nil) and lose the piece's far end, where a walk round
            // a circle past its element's own start must find it again.
            bool sameCircle = a->radius > 0.0f && b.radius > 0.0f && std::fabs(a->radius - b.radius) < kTol &&
                              geomSamePoint(&a->centre, &b.centre);
            if (bothStraight || turnsBack || sameCircle) {
                searchEnded = true;
            } else if (geomSegNearBox(&b, false, kTol, &w->gatherBox)) {
                runOpen(a, false, &b, false);
                takeIsect(xs, &count);
            }
        } else if (geomSegNearBox(&b, false, kTol, &w->gatherBox)) {
            runOpen(a, false, &b, false);
            takeIsect(xs, &count);
        }
    }

    // Near-tangent meetings and gaps: end points lying near the other Segment.
    int allowed = bothStraight ? 1 : 2;
    bool arcInvolved = (a->radius > 0.0f || b.radius > 0.0f) && !aGuide && !bGuide;
    if (!searchEnded && (count < allowed || arcInvolved)) {
        Crossing cand[12];
        int n = 0;
        bool found = count > 0;
        for (int i = 0; i < count; i++)
            cand[n++] = xs[i];
        if (!probeIsDetour(piece)) {
            if (aBounded) {
                touchPoint(&a->start, &b, bBounded, tolerance, true, 0.0f, cand, &n, 12);
                touchPoint(&a->end, &b, bBounded, tolerance, true, a->length, cand, &n, 12);
            }
            if (bBounded) {
                touchPoint(&b.start, a, aBounded, tolerance, false, 0.0f, cand, &n, 12);
                touchPoint(&b.end, a, aBounded, tolerance, false, b.length, cand, &n, 12);
            }
        }
        for (int i = 1; i < n; i++)
            for (int j = i; j > 0 && cand[j].alongA < cand[j - 1].alongA; j--) {
                Crossing t = cand[j];
                cand[j] = cand[j - 1];
                cand[j - 1] = t;
            }
        count = 0;
        if (n == 1) {
            xs[count++] = cand[0];
        } else if (n > 1) {
            float dx = cand[n - 1].pA.x - cand[0].pA.x, dy = cand[n - 1].pA.y - cand[0].pA.y;
            float limit = 0.000025f;
            if (found) {
                float s;
                sineOfCrossing(a, &cand[0].pA, &b, &cand[0].pB, &s);
                float q = s < 0.00001f ? 500.0f : kTol / s;
                limit = (2.0f * q) * (2.0f * q);
            }
            if (dx * dx + dy * dy < limit) {
                int best = 0;
                float bestD = 1e30f;
                for (int i = 0; i < n; i++) {
                    float ex = cand[i].pA.x - cand[i].pB.x, ey = cand[i].pA.y - cand[i].pB.y;
                    float d = ex * ex + ey * ey;
                    if (d < bestD) {
                        bestD = d;
                        best = i;
                    }
                }
                xs[count++] = cand[best];
            } else {
                xs[count++] = cand[0];
                xs[count++] = cand[n - 1];
            }
        }
    }

    if (count == 2 && std::fabs(xs[1].alongA - xs[0].alongA) < kTol) {
        bool firstOutside = xs[0].alongA < -kTol || (aBounded && xs[0].alongA > a->length + kTol) ||
                            (bBounded && (xs[0].alongB < -kTol || xs[0].alongB > b.length + kTol));
        if (firstOutside)
            xs[0] = xs[1];
        count = 1;
    }
    for (int i = 0; i < count; i++) {
        if (!identical) {
            if (aBounded)
                xs[i].alongA = geomFmin(geomFmax(xs[i].alongA, 0.0f), a->length);
            if (bBounded)
                xs[i].alongB = geomFmin(geomFmax(xs[i].alongB, 0.0f), b.length);
        }
    }
    return count;
}

static void probeOne(const ProbeWalk *w, const DesignElement *piece, const Segment *a, bool aFull,
                     const DesignElement *cached, float tolerance)
{
    Segment b;
    Crossing xs[8];
    int count = probeCrossings(w, piece, a, cached, tolerance, &b, xs);
    for (int i = 0; i < count; i++)
        w->record(w->walk, piece, a, aFull, cached, &b, &xs[i]);
}

// ---- Nearest-first probe ---------------------------------------------------------------
// A straight piece along a long line (an outline edge with many creases
// ending on it) has a cache of every element along that line, and a walk
// round such an outline takes a step at each of them: probing the whole
// cache at every step grows with the square of the line's elements. Only the
// crossings nearest along the piece survive a probe, so the elements are
// probed nearest first and those that cannot come near enough are left out;
// the survivors are then recorded in cache order, which gives exactly the
// hits, nearest distance and crossing point the full probe gives.

// Caches smaller than this are probed whole.
static const size_t kIndexedCacheMin = 24;
// Two directions this close share a sorted order (the slack covers it).
static const float kOrderDirSlack = 0.0001f;

// The grid has at most this many cells a side, none smaller than the minimum
// (mm); a probe whose box meets at most kGridProbeCells cells takes its
// elements from the grid, a longer one goes nearest first along its way.
static const int kGridSide = 64;
static const float kGridCellMin = 0.5f;
static const int kGridProbeCells = 12;

// Columns or rows of the cache grid: 1 to kGridSide, whatever the bounds
// (a damaged coordinate can make them huge or not a number).
static int gridCount(float v)
{
    if (!(v >= 1.0f))
        return 1;
    if (v >= static_cast<float>(kGridSide))
        return kGridSide;
    return static_cast<int>(v);
}

static void cellRange(const ProbeIndex *ix, const BBox *b, int *c0, int *r0, int *c1, int *r1)
{
    *c0 = LeafCells::clampCell((b->xmin - ix->bounds.xmin) / ix->cellWidth, ix->columns);
    *c1 = LeafCells::clampCell((b->xmax - ix->bounds.xmin) / ix->cellWidth, ix->columns);
    *r0 = LeafCells::clampCell((b->ymin - ix->bounds.ymin) / ix->cellHeight, ix->rows);
    *r1 = LeafCells::clampCell((b->ymax - ix->bounds.ymin) / ix->cellHeight, ix->rows);
}

static bool boxesMeet(const BBox *a, const BBox *b)
{
    return a->xmin <= b->xmax && b->xmin <= a->xmax && a->ymin <= b->ymax && b->ymin <= a->ymax;
}

static void indexBoxes(const ProbeWalk *w)
{
    ProbeIndex *ix = w->probeIndex;
    ix->generation = w->cacheGeneration;
    ix->item.clear();
    ix->box.clear();
    ix->open.clear();
    ix->trueLength.clear();
    ix->extent = 0.0f;
    for (const DesignElement *c = w->cache; c != nullptr; c = c->next) {
        BBox b;
        // A line whose stored length is not its ends' distance records
        // beyond its box (see stretchedReach): it is probed by every piece,
        // as a guide is.
        bool open = probeIsGuide(c) || (c->line.seg.radius < 0.0f && !lengthIsTrue(&c->line.seg));
        if (!open) {
            probeSearchBox(&c->line.seg, &b);
            float m = geomFmax(geomFmax(std::fabs(b.xmin), std::fabs(b.xmax)),
                                geomFmax(std::fabs(b.ymin), std::fabs(b.ymax)));
            ix->extent = geomFmax(ix->extent, m);
        } else {
            geomBBoxEmpty(&b);
        }
        ix->item.push_back(c);
        ix->box.push_back(b);
        ix->open.push_back(open ? 1 : 0);
        ix->trueLength.push_back(!open && c->line.seg.radius < 0.0f ? 1 : 0);
    }
    for (ProbeOrder &o : ix->orders)
        o.generation = 0;
    ix->openItems.clear();
    geomBBoxEmpty(&ix->bounds);
    for (size_t i = 0; i < ix->item.size(); i++) {
        if (ix->open[i])
            ix->openItems.push_back(static_cast<int>(i));
        else
            geomBBoxUnion(&ix->box[i], &ix->bounds);
    }
    ix->seen.assign(ix->item.size(), 0);
    ix->gathering = 0;
    ix->columns = ix->rows = 0;
    if (ix->item.size() < kIndexedCacheMin || ix->bounds.xmin >= GEOM_BBOX_EMPTY_TEST)
        return;
    // About two cells an element, shaped like the boxes' bounds.
    float width = std::fmax(ix->bounds.xmax - ix->bounds.xmin, kGridCellMin);
    float height = std::fmax(ix->bounds.ymax - ix->bounds.ymin, kGridCellMin);
    float cellCount = 2.0f * static_cast<float>(ix->item.size());
    float side = std::sqrt(width * height / cellCount);
    ix->columns = gridCount(width / std::fmax(side, kGridCellMin));
    ix->rows = gridCount(height / std::fmax(side, kGridCellMin));
    ix->cellWidth = width / static_cast<float>(ix->columns);
    ix->cellHeight = height / static_cast<float>(ix->rows);
    size_t cells = static_cast<size_t>(ix->columns) * static_cast<size_t>(ix->rows);
    ix->cellStart.assign(cells + 1, 0);
    // Each box's cell range, counted into the cells' starts first.
    std::vector<CellSpan> &spans = ix->spans;
    spans.resize(ix->item.size());
    for (size_t i = 0; i < ix->item.size(); i++) {
        if (ix->open[i])
            continue;
        CellSpan &g = spans[i];
        cellRange(ix, &ix->box[i], &g.c0, &g.r0, &g.c1, &g.r1);
        for (int r = g.r0; r <= g.r1; r++)
            for (int c = g.c0; c <= g.c1; c++)
                ix->cellStart[static_cast<size_t>(r) * static_cast<size_t>(ix->columns) + static_cast<size_t>(c) + 1]++;
    }
    for (size_t c = 0; c < cells; c++)
        ix->cellStart[c + 1] += ix->cellStart[c];
    ix->cellItem.resize(static_cast<size_t>(ix->cellStart[cells]));
    for (size_t i = 0; i < ix->item.size(); i++) {
        if (ix->open[i])
            continue;
        const CellSpan &g = spans[i];
        for (int r = g.r0; r <= g.r1; r++)
            for (int c = g.c0; c <= g.c1; c++) {
                size_t cell = static_cast<size_t>(r) * static_cast<size_t>(ix->columns) + static_cast<size_t>(c);
                ix->cellItem[static_cast<size_t>(ix->cellStart[cell]++)] = static_cast<int>(i);
            }
    }
    // Filling moved each start onto the next cell's: move them back.
    for (size_t c = cells; c > 0; c--)
        ix->cellStart[c] = ix->cellStart[c - 1];
    ix->cellStart[0] = 0;
}

static void buildOrder(const ProbeIndex *ix, const Point2 *dir, ProbeOrder *o)
{
    size_t n = ix->item.size();
    std::vector<std::pair<float, int>> keyed(n);
    std::vector<float> highOf(n);
    for (size_t i = 0; i < n; i++) {
        float lo = -1e30f, hi = 1e30f;
        if (!ix->open[i]) {
            const BBox *b = &ix->box[i];
            lo =
                (dir->x >= 0.0f ? b->xmin : b->xmax) * dir->x + (dir->y >= 0.0f ? b->ymin : b->ymax) * dir->y;
            hi =
                (dir->x >= 0.0f ? b->xmax : b->xmin) * dir->x + (dir->y >= 0.0f ? b->ymax : b->ymin) * dir->y;
        }
        keyed[i] = {lo, static_cast<int>(i)};
        highOf[i] = hi;
    }
    std::sort(keyed.begin(), keyed.end());
    o->generation = ix->generation;
    o->dir = *dir;
    o->item.resize(n);
    o->low.resize(n);
    o->high.resize(n);
    for (size_t k = 0; k < n; k++) {
        o->item[k] = keyed[k].second;
        o->low[k] = keyed[k].first;
        o->high[k] = highOf[keyed[k].second];
    }
    o->leaves = 1;
    while (o->leaves < n)
        o->leaves *= 2;
    o->reach.assign(2 * o->leaves, -1e30f);
    for (size_t k = 0; k < n; k++)
        o->reach[o->leaves + k] = o->high[k];
    for (size_t k = o->leaves - 1; k >= 1; k--)
        o->reach[k] = geomFmax(o->reach[2 * k], o->reach[2 * k + 1]);
}

static ProbeOrder *orderFor(ProbeIndex *ix, const Point2 *dir)
{
    ProbeOrder *best = nullptr, *oldest = &ix->orders[0];
    float bestDrift = kOrderDirSlack;
    for (ProbeOrder &o : ix->orders) {
        if (o.generation != ix->generation) {
            if (oldest->generation == ix->generation)
                oldest = &o;
            continue;
        }
        float drift = std::fabs(o.dir.x - dir->x) + std::fabs(o.dir.y - dir->y);
        if (drift <= bestDrift) {
            bestDrift = drift;
            best = &o;
        }
        if (oldest->generation == ix->generation && o.lastUse < oldest->lastUse)
            oldest = &o;
    }
    if (best == nullptr) {
        best = oldest;
        buildOrder(ix, dir, best);
    }
    best->lastUse = ++ix->uses;
    return best;
}

// Sorted positions below end whose boxes reach beyond limit, in sorted order.
static void reachingBeyond(const ProbeOrder *o, size_t node, size_t from, size_t width, size_t end,
                           float limit, std::vector<size_t> *out)
{
    if (from >= end || o->reach[node] <= limit)
        return;
    if (width == 1) {
        out->push_back(from);
        return;
    }
    reachingBeyond(o, 2 * node, from, width / 2, end, limit, out);
    reachingBeyond(o, 2 * node + 1, from + width / 2, width / 2, end, limit, out);
}

// The probe of a line or arc piece that meets few cells of the grid: every
// element that can cross it has a box within the slack of the piece's box,
// and the others record nothing. Returns false, with nothing recorded, when
// the piece is not short enough for it (or the cache too small).
static bool probeFromGrid(const ProbeWalk *w, const DesignElement *piece, const Segment *a, bool full,
                          float tolerance)
{
    if (piece->kind != ELEM_LINE)
        return false;
    ProbeIndex *ix = w->probeIndex;
    if (ix->generation != w->cacheGeneration)
        indexBoxes(w);
    if (ix->columns == 0)
        return false;
    BBox near;
    probeSearchBox(a, &near);
    float extent = ix->extent + geomFmax(geomFmax(std::fabs(near.xmin), std::fabs(near.xmax)),
                                          geomFmax(std::fabs(near.ymin), std::fabs(near.ymax)));
    // A detour circle records only where it meets an element within the
    // intersection tolerance (it takes no end touches): its own circle's
    // box is all it reaches.
    float reach = probeIsDetour(piece) ? kTol : tolerance;
    float slack = 2.0f * reach + 0.05f + 0.0002f * extent;
    near.xmin -= slack;
    near.ymin -= slack;
    near.xmax += slack;
    near.ymax += slack;
    // A piece cut from a line keeps the length it was cut to, which may
    // differ from its ends' distance: what it can record then reaches
    // beyond the slack.
    const bool trueLengthPiece = lengthIsTrue(a);
    if (a->radius < 0.0f && !trueLengthPiece) {
        BBox stretched;
        if (!stretchedReach(a, tolerance, &stretched))
            return false;
        geomBBoxUnion(&stretched, &near);
    }
    int c0, r0, c1, r1;
    cellRange(ix, &near, &c0, &r0, &c1, &r1);
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > kGridProbeCells)
        return false;
    // A straight piece leaves out the straight lines too far off to record
    // anything with it, and intersects only those near enough (see
    // lengthIsTrue); the margin takes the largest coordinates of them all.
    const bool apartTested = trueLengthPiece && tolerance >= 0.0f && tolerance <= 1e30f;
    BBox own = {0.0f, 0.0f, 0.0f, 0.0f};
    float recordReach = 0.0f, crossReach = 0.0f;
    if (apartTested) {
        geomBBoxOfPoints(&a->start, &a->end, &own);
        float margin = kTol + 0.0002f * extent;
        recordReach = geomFmax(1.5f * tolerance, 2.0f * kTol) + margin;
        crossReach = 2.0f * kTol + margin;
    }
    // Each position found is kept doubled, plus one where the pair cannot
    // intersect: sorted, they keep the cache order.
    unsigned stamp = ++ix->gathering;
    std::vector<int> &found = ix->found;
    found.clear();
    for (int i : ix->openItems)
        found.push_back(2 * i);
    for (int r = r0; r <= r1; r++)
        for (int c = c0; c <= c1; c++) {
            size_t cell = static_cast<size_t>(r) * static_cast<size_t>(ix->columns) + static_cast<size_t>(c);
            for (int k = ix->cellStart[cell]; k < ix->cellStart[cell + 1]; k++) {
                int i = ix->cellItem[static_cast<size_t>(k)];
                size_t at = static_cast<size_t>(i);
                if (ix->seen[at] == stamp || !boxesMeet(&ix->box[at], &near))
                    continue;
                ix->seen[at] = stamp;
                int apart = 0;
                if (apartTested && ix->trueLength[at]) {
                    float gap = boxGap(&own, &ix->box[at]);
                    if (gap > recordReach)
                        continue;
                    apart = gap > crossReach ? 1 : 0;
                }
                found.push_back(2 * i + apart);
            }
        }
    std::sort(found.begin(), found.end());
    for (int kept : found) {
        Segment b;
        Crossing xs[8];
        const DesignElement *e = ix->item[static_cast<size_t>(kept / 2)];
        int count = probeCrossings(w, piece, a, e, tolerance, &b, xs, kept % 2 == 0);
        for (int j = 0; j < count; j++)
            w->record(w->walk, piece, a, full, e, &b, &xs[j]);
    }
    return true;
}

struct ProbedElement {
    int position;  // in the cache
    const DesignElement *element;
    Segment seg;
    int count;
    Crossing xs[8];
};

// The probe of a straight piece, nearest first. Returns false, with nothing
// recorded, when the piece or the cache does not suit it or when the hits
// could depend on elements it left out; the caller then probes the whole
// cache.
static bool probeNearestFirst(const ProbeWalk *w, const DesignElement *piece, const Segment *a,
                              float tolerance)
{
    if (piece->kind != ELEM_LINE || a->radius >= 0.0f || w->mode == 3 || a->length < 0.1f)
        return false;
    ProbeIndex *ix = w->probeIndex;
    if (ix->generation != w->cacheGeneration)
        indexBoxes(w);
    size_t n = ix->item.size();
    if (n < kIndexedCacheMin)
        return false;
    // The direction geomProject and the intersections measure along with.
    Point2 u = {(a->end.x - a->start.x) / a->length, (a->end.y - a->start.y) / a->length};
    if (std::fabs(u.x * u.x + u.y * u.y - 1.0f) > 0.00001f)
        return false;
    ProbeOrder *o = orderFor(ix, &u);
    // Every crossing lies within tolerance (a little more along the piece)
    // of the crossed element's box; the slack adds float noise, the sorted
    // direction's drift from u and a length not quite matching the ends.
    float drift = std::fabs(u.x - o->dir.x) + std::fabs(u.y - o->dir.y);
    float extent = ix->extent + std::fabs(a->start.x) + std::fabs(a->start.y);
    float slack = 2.0f * tolerance + 0.05f + (drift + 0.0001f) * 2.0f * extent;
    float base = a->start.x * o->dir.x + a->start.y * o->dir.y;
    BBox near;
    geomBBoxOfPoints(&a->start, &a->end, &near);
    near.xmin -= slack;
    near.ymin -= slack;
    near.xmax += slack;
    near.ymax += slack;
    auto lowest = [&](size_t k) {
        // The least distance along the piece a crossing with the element at
        // sorted position k can be recorded at (distances are clamped to
        // the piece).
        float lb = o->low[k] - base - slack;
        return geomFmin(geomFmax(lb, 0.0f), a->length);
    };

    std::vector<ProbedElement> &probed = ix->probed;
    probed.clear();
    float nearest = 1e30f;
    auto probeAt = [&](size_t k) {
        ProbedElement p;
        p.position = o->item[k];
        if (!ix->open[static_cast<size_t>(p.position)] &&
            !boxesMeet(&ix->box[static_cast<size_t>(p.position)], &near))
            return;
        p.element = ix->item[p.position];
        p.count = probeCrossings(w, piece, a, p.element, tolerance, &p.seg, p.xs);
        for (int i = 0; i < p.count; i++)
            if (p.xs[i].alongA > kTol)
                nearest = geomFmin(nearest, p.xs[i].alongA);
        probed.push_back(p);
    };
    // Elements whose boxes begin behind the start: only those reaching past
    // it can cross the piece beyond where a crossing counts.
    size_t ahead = static_cast<size_t>(std::upper_bound(o->low.begin(), o->low.end(), base + slack + kTol) -
                                       o->low.begin());
    std::vector<size_t> &behind = ix->behind;
    behind.clear();
    reachingBeyond(o, 1, 0, o->leaves, ahead, base - slack + kTol, &behind);
    for (size_t k : behind)
        probeAt(k);
    size_t k = ahead;
    for (; k < n && lowest(k) < nearest; k++)
        probeAt(k);
    // And those close enough behind the nearest to be recorded with it.
    float limit = nearest < 1e29f ? nearest + 4.0f * kTol : 1e30f;
    for (; k < n && lowest(k) < limit; k++)
        probeAt(k);
    std::sort(probed.begin(), probed.end(),
              [](const ProbedElement &x, const ProbedElement &y) { return x.position < y.position; });
    if (nearest < 1e29f) {
        // In cache order the nearest crossing must drop every hit before it
        // (they lie further than kTol beyond it); otherwise a left-out
        // element might have kept one.
        float before = 1e30f;
        bool reached = false;
        for (const ProbedElement &p : probed) {
            for (int i = 0; i < p.count && !reached; i++) {
                float c = p.xs[i].alongA;
                if (c <= kTol)
                    continue;
                if (c == nearest)
                    reached = true;
                else
                    before = geomFmin(before, c);
            }
            if (reached)
                break;
        }
        if (before <= nearest + 4.0f * kTol)
            return false;
    }
    for (const ProbedElement &p : probed)
        for (int i = 0; i < p.count; i++) {
            Crossing x = p.xs[i];
            w->record(w->walk, piece, a, false, p.element, &p.seg, &x);
        }
    return true;
}

void probeCache(const ProbeWalk *w, const DesignElement *piece, const Segment *a, bool full, float tolerance)
{
    if (w->indexed && (probeFromGrid(w, piece, a, full, tolerance) ||
                       (!full && probeNearestFirst(w, piece, a, tolerance))))
        return;
    for (const DesignElement *c = w->cache; c != nullptr; c = c->next)
        probeOne(w, piece, a, full, c, tolerance);
}
