// Panel triangulation by recursive diagonal splitting. A split tries the
// diagonals that run from the vertex nearest the polygon's interior point
// towards the vertex across from it first, so most splits halve the
// polygon; each candidate is tested against a layer of the polygon's edges.
// Windows are cut open first, along a diagonal from each window's leftmost
// vertex to the vertex that the outline preparation put level with it.
#include "designlib/fold/tri.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "designlib/doc/curve.h"
#include "designlib/fold/classify.h"
#include "designlib/fold/interior.h"
#include "designlib/fold/msplit.h"
#include "designlib/core/isect.h"
#include "designlib/doc/query.h"
#include "designlib/core/xform.h"
#include "designlib/doc/elemcurve.h"

// Diagonal tests: the first pass wants the midpoint clearly inside, the
// second accepts it on the boundary too (tiny or collinear parts).
#define TRI_FIRST_PASS_TOL 0.01f
#define TRI_SECOND_PASS_TOL 0.004f
// Meetings nearer than this to a diagonal's end never count; up to the
// wider distance they count only at an angle (an edge leaving the end).
#define TRI_END_IGNORE 0.004f
#define TRI_END_ZONE 0.012f
#define TRI_MIN_CROSS 0.1f
// The window partner search: the level tolerance starts small and grows,
// for a window whose leftmost corner got no vertex level with it.
#define TRI_PARTNER_TOL 0.01f
#define TRI_PARTNER_TRIES 6

struct TriWork {
    std::vector<int32_t> list;
    std::vector<TriPair> pairs;
    bool holes;  // still to be cut at its windows
};

// The parts still to split, and the edge lines of the polygon's layers.
// A part's layer is built anew for every split, and a thin part loses one
// ear per split, so the same edges come round again and again: each edge
// line is made once (the outline's sides by start position, diagonals by
// their two ends in order) and lent to every layer that needs it; layerBuild
// only relinks and renumbers them.
struct TriWorkStack {
    std::vector<TriWork> items;
    std::vector<DesignElement *> sides;                       // position a -> a + 1 (or back to 0)
    std::unordered_map<uint64_t, DesignElement *> diagonals;  // (from << 32) | to
    int pointCount = 0;

    TriWorkStack() = default;
    TriWorkStack(const TriWorkStack &) = delete;
    TriWorkStack &operator=(const TriWorkStack &) = delete;
    ~TriWorkStack()
    {
        for (DesignElement *&e : sides)
            elemFree(&e);
        for (auto &entry : diagonals)
            elemFree(&entry.second);
    }
};

static const Point2 *pointAt(const TriState *state, const int32_t *list, int position)
{
    return &state->points[list[position]];
}

// Parts are queued second first, so that the first part is split next: the
// triangles come in the order of a depth-first recursion.
static void queuePart(TriState *state, std::vector<int32_t> &&list, std::vector<TriPair> &&pairs, bool holes)
{
    state->work->items.push_back(TriWork{std::move(list), std::move(pairs), holes});
}

static void appendTriangle(TriState *state, int32_t a, int32_t b, int32_t c)
{
    if (state->triangleCount >= state->capacity)
        return;
    int32_t *t = state->triangles + 3 * state->triangleCount;
    t[0] = a;
    t[1] = b;
    t[2] = c;
    state->triangleCount++;
}

// The line from point a to point b, made on first use and kept by the work
// stack until the triangulation ends.
static DesignElement *edgeLine(const TriState *state, int32_t a, int32_t b)
{
    TriWorkStack *work = state->work;
    DesignElement **slot;
    if (work->pointCount > 0 && b == (a + 1) % work->pointCount) {
        if (work->sides.empty())
            work->sides.assign((size_t)work->pointCount, nullptr);
        slot = &work->sides[(size_t)a];
    } else {
        slot = &work->diagonals[((uint64_t)(uint32_t)a << 32) | (uint32_t)b];
    }
    if (*slot == nullptr) {
        *slot = elemNewLine(&state->points[a], &state->points[b]);
        (*slot)->lineType = 1;
    }
    return *slot;
}

// A layer of the polygon's edges: a line from each vertex to the next, the
// last back to the first. The lines belong to the work stack: free the
// layer with nodeFreeTreeKeep.
static LayerNode *edgeLayer(const TriState *state, const int32_t *list, int n)
{
    DesignElement *head = nullptr, *tail = nullptr;
    for (int i = 0; i < n; i++) {
        DesignElement *edge = edgeLine(state, list[i], list[(i + 1) % n]);
        edge->next = nullptr;
        elemAppendTail(edge, &head, &tail);
    }
    LayerNode *tree = nullptr;
    layerBuild(head, 1, &tree);
    return tree;
}

static bool neighbours(int p, int q, int n)
{
    int d = std::abs(p - q);
    return d == 1 || d == n - 1;
}

// ---- Outline preparation -----------------------------------------------------------

static bool isBridge(const DesignElement *e)
{
    return e->kind == ELEM_LINE && e->lineType == LOOP_BRIDGE_TYPE;
}

// The crossing of the leftward ray from (xh, yh) with an outer element
// nearest to the ray's start, when the element runs downwards across it.
static void nearestLeftCrossing(const DesignElement *e, const Segment *ray, float xh, float yh,
                                DesignElement **best, Point2 *bestPoint)
{
    if (e->kind != ELEM_LINE)
        return;
    const Segment *seg = &e->line.seg;
    if (!(seg->start.y > yh && seg->end.y < yh))
        return;
    int count = 0;
    Point2 p[2];
    isectSegments(seg, ray, &count, &p[0], &p[1]);
    for (int k = 0; k < count && k < 2; k++) {
        if (!(p[k].x < xh))
            continue;
        if (*best == nullptr || p[k].x > bestPoint->x) {
            *best = const_cast<DesignElement *>(e);
            *bestPoint = p[k];
        }
    }
}

void fstructPanelOutline(DesignElement *list)
{
    BBox box;
    elemListBBox(list, &box);
    for (DesignElement *p = list; p != nullptr; p = p->next) {
        if (!isBridge(p))
            continue;
        Point2 pStart;
        elemStart(p, &pStart);
        DesignElement *q = nullptr;
        for (DesignElement *e = p->next; e != nullptr; e = e->next) {
            Point2 end;
            elemEnd(e, &end);
            if (isBridge(e) && geomSamePoint(&end, &pStart)) {
                q = e;
                break;
            }
        }
        if (q == nullptr)
            continue;
        bool any = false;
        Point2 leftmost = {0, 0};
        for (DesignElement *e = p->next; e != q; e = e->next) {
            Point2 end;
            elemEnd(e, &end);
            if (!any || end.x < leftmost.x) {
                leftmost = end;
                any = true;
            }
        }
        if (!any || !(box.xmin < leftmost.x))
            continue;
        Segment ray{};
        ray.radius = -1.0f;
        ray.start = leftmost;
        ray.end = {box.xmin, leftmost.y};
        ray.length = leftmost.x - box.xmin;
        DesignElement *best = nullptr;
        Point2 hit = {0, 0};
        for (DesignElement *e = list; e != p; e = e->next)
            nearestLeftCrossing(e, &ray, leftmost.x, leftmost.y, &best, &hit);
        for (DesignElement *e = q->next; e != nullptr; e = e->next)
            nearestLeftCrossing(e, &ray, leftmost.x, leftmost.y, &best, &hit);
        if (best == nullptr)
            continue;
        Point2 foot;
        float along, offset;
        geomProject(&hit, &best->line.seg, &foot, &along, &offset);
        if (!(along > GEOM_TOL && along < best->line.seg.length - GEOM_TOL))
            continue;
        DesignElement *after = elemCopy(best);
        elemTrimAt(1, &hit, best);
        elemTrimAt(2, &hit, after);
        after->next = best->next;
        best->next = after;
    }
}

// ---- Diagonals ---------------------------------------------------------------------

bool triDiagonalInside(LayerNode *region, const Point2 *a, const Point2 *b, float tolerance)
{
    // The midpoint first: it costs a walk down the tree, where the crossing
    // test looks at every edge near the line, and in flat parts most
    // candidates fail on it.
    Point2 mid = {(a->x + b->x) * 0.5f, (a->y + b->y) * 0.5f};
    int16_t cls = loopClassifyPoint(&mid, region, tolerance);
    bool midpointInside =
        tolerance >= GEOM_TOL ? cls == LOOP_INSIDE : cls == LOOP_INSIDE || cls == LOOP_ON_BOUNDARY;
    if (!midpointInside)
        return false;

    DesignElement *line = elemNewLine(a, b);
    const Segment diagonal = line->line.seg;
    const float length = diagonal.length;
    bool valid = true;
    ElementQuery *q = nullptr;
    queryOpenLayer(region, line, GEOM_TOL, xformIdentity(), &q);
    DesignElement *e;
    while (valid && (q = queryNext(&q, &e)) != nullptr) {
        if (e == nullptr || e->kind != ELEM_LINE)
            continue;
        const Segment *edge = &e->line.seg;
        int count = 0;
        Point2 points[2];
        isectSegments(&diagonal, edge, &count, &points[0], &points[1]);
        const IsectState *state = isectState();
        float alongs[2] = {state->alongA1, state->alongA2};
        for (int k = 0; k < count && k < 2; k++) {
            float d = alongs[k];
            bool counts = d > TRI_END_ZONE && d < length - TRI_END_ZONE;
            bool nearEnd = (d > TRI_END_IGNORE && d <= TRI_END_ZONE) ||
                           (d >= length - TRI_END_ZONE && d < length - TRI_END_IGNORE);
            if (!counts && nearEnd) {
                Point2 t1, t2;
                geomSegTangent(&diagonal, &points[k], &t1);
                geomSegTangent(edge, &points[k], &t2);
                counts = std::fabs(geomCross(&t1, &t2)) > TRI_MIN_CROSS;
            }
            if (!counts)
                continue;
            bool atEnds = geomSamePoint(&edge->start, a) || geomSamePoint(&edge->start, b) ||
                          geomSamePoint(&edge->end, a) || geomSamePoint(&edge->end, b);
            if (!atEnds) {
                valid = false;
                break;
            }
        }
    }
    if (q != nullptr)
        queryClose(&q);
    elemFree(&line);
    return valid;
}

int triPickApex(const TriState *state, const int32_t *list, int n, const Point2 *point, int position)
{
    int apex = (position + n / 2) % n;
    Point2 u;
    float distance;
    geomUnitVector(pointAt(state, list, position), point, &u, &distance);
    float best = 1e11f;
    for (int v = 0; v < n; v++) {
        const Point2 *p = pointAt(state, list, v);
        Point2 w = {p->x - point->x, p->y - point->y};
        float a = w.x * u.x + w.y * u.y;
        float c = std::fabs(geomCross(&w, &u));
        if (a <= GEOM_TOL)
            continue;
        float score = a + 2.0f * c;
        if (a < c)
            score += 6.0f * c;
        if (score < best) {
            best = score;
            apex = v;
        }
    }
    return apex;
}

// ---- Splitting ---------------------------------------------------------------------

static double cornerTurn(const Point2 *a, const Point2 *b, const Point2 *c)
{
    return ((double)b->x - a->x) * ((double)c->y - b->y) - ((double)b->y - a->y) * ((double)c->x - b->x);
}

static bool inTriangle(const Point2 *p, const Point2 *a, const Point2 *b, const Point2 *c, double sense)
{
    double d1 = cornerTurn(a, b, p) * sense, d2 = cornerTurn(b, c, p) * sense,
           d3 = cornerTurn(c, a, p) * sense;
    return d1 >= 0 && d2 >= 0 && d3 >= 0;
}

// The first ear in list order: a corner turning the outline's way whose
// triangle holds no other vertex. Position 0 when there is none.
static int firstEar(const TriState *state, const int32_t *list, int n)
{
    double area = 0;
    for (int i = 0; i < n; i++) {
        const Point2 *p = pointAt(state, list, i), *q = pointAt(state, list, (i + 1) % n);
        area += (double)p->x * q->y - (double)q->x * p->y;
    }
    double sense = area >= 0 ? 1.0 : -1.0;
    for (int i = 0; i < n; i++) {
        const Point2 *a = pointAt(state, list, i);
        const Point2 *b = pointAt(state, list, (i + 1) % n);
        const Point2 *c = pointAt(state, list, (i + 2) % n);
        if (!(cornerTurn(a, b, c) * sense > 0))
            continue;
        bool empty = true;
        for (int v = 0; v < n && empty; v++) {
            if (v == i || v == (i + 1) % n || v == (i + 2) % n)
                continue;
            const Point2 *p = pointAt(state, list, v);
            if (geomSamePoint(p, a) || geomSamePoint(p, b) || geomSamePoint(p, c))
                continue;
            empty = !inTriangle(p, a, b, c, sense);
        }
        if (empty)
            return i;
    }
    return 0;
}

void triSplitPolygon(TriState *state, const int32_t *list, int n)
{
    if (n < 3)
        return;
    if (n == 3) {
        appendTriangle(state, list[0], list[1], list[2]);
        return;
    }
    LayerNode *tree = edgeLayer(state, list, n);
    Point2 inner;
    loopInteriorPoint(tree, &inner);
    int start = 0;
    float nearest = 1e30f;
    for (int i = 0; i < n; i++) {
        const Point2 *p = pointAt(state, list, i);
        float d = geomDistance(p->x, p->y, inner.x, inner.y);
        if (d < nearest) {
            nearest = d;
            start = i;
        }
    }
    int apex = triPickApex(state, list, n, &inner, start);
    // Twice the signed area of the chain from position 0 to each position,
    // so that the area of either part of a cut comes in constant time.
    std::vector<double> prefix(n + 1, 0.0);
    for (int i = 0; i < n; i++) {
        const Point2 *a = pointAt(state, list, i), *b = pointAt(state, list, (i + 1) % n);
        prefix[i + 1] = prefix[i] + ((double)a->x * b->y - (double)b->x * a->y);
    }
    const double sense = prefix[n] >= 0 ? 1.0 : -1.0;
    // A diagonal that runs outside the polygon makes a part that turns the
    // other way; the second pass would take such a diagonal when its midpoint
    // lies on the boundary, and its triangles would cover what is not panel.
    auto partsTurnRight = [&](int p, int q) {
        const Point2 *a = pointAt(state, list, p), *b = pointAt(state, list, q);
        double chord = (double)b->x * a->y - (double)a->x * b->y;
        double first = prefix[q] - prefix[p] + chord;
        double second = prefix[n] - first;
        double slack = 1e-9 * std::fabs(prefix[n]);
        return first * sense >= -slack && second * sense >= -slack;
    };
    int from = -1, to = -1;
    const float passes[2] = {TRI_FIRST_PASS_TOL, TRI_SECOND_PASS_TOL};
    for (int pass = 0; pass < 2 && from < 0; pass++)
        for (int j = 0; j < n && from < 0; j++) {
            int p = (start + j) % n;
            for (int k = 0; k < n; k++) {
                int q = (apex + k) % n;
                if (p == q || neighbours(p, q, n))
                    continue;
                if (!partsTurnRight(std::min(p, q), std::max(p, q)))
                    continue;
                if (triDiagonalInside(tree, pointAt(state, list, p), pointAt(state, list, q), passes[pass])) {
                    from = std::min(p, q);
                    to = std::max(p, q);
                    break;
                }
            }
        }
    nodeFreeTreeKeep(&tree);

    std::vector<int32_t> first, second;
    if (from >= 0) {
        first.assign(list + from, list + to + 1);
        second.assign(list, list + from + 1);
        second.insert(second.end(), list + to, list + n);
    } else {
        // No diagonal passes: cut off an ear that lies inside the outline.
        int ear = firstEar(state, list, n);
        first = {list[ear], list[(ear + 1) % n], list[(ear + 2) % n]};
        for (int i = 0; i < n; i++)
            if (i != (ear + 1) % n)
                second.push_back(list[i]);
    }
    queuePart(state, std::move(second), {}, false);
    queuePart(state, std::move(first), {}, false);
}

// The vertex that the window at position hole is cut open towards: of the
// vertices left of it and level with it (a tolerance that grows over the
// tries), the rightmost whose diagonal to it runs inside the polygon. -1
// when there is none.
static int windowPartner(TriState *state, const int32_t *list, int n, int hole)
{
    const Point2 *h = pointAt(state, list, hole);
    LayerNode *tree = nullptr;
    std::vector<char> rejected(n, 0);
    std::vector<int> candidates;
    int partner = -1;
    float tolerance = TRI_PARTNER_TOL;
    for (int attempt = 0; attempt < TRI_PARTNER_TRIES && partner < 0; attempt++) {
        candidates.clear();
        for (int v = 0; v < n; v++) {
            const Point2 *p = pointAt(state, list, v);
            if (!rejected[v] && p->x < h->x && std::fabs(p->y - h->y) < tolerance)
                candidates.push_back(v);
        }
        std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) {
            return pointAt(state, list, a)->x > pointAt(state, list, b)->x;
        });
        for (int v : candidates) {
            if (tree == nullptr)
                tree = edgeLayer(state, list, n);
            if (triDiagonalInside(tree, pointAt(state, list, v), h, TRI_FIRST_PASS_TOL)) {
                partner = v;
                break;
            }
            rejected[v] = 1;
        }
        tolerance = tolerance * 1.3f + 1.0f;
    }
    if (tree != nullptr)
        nodeFreeTreeKeep(&tree);
    return partner;
}

void triSplitAtHoles(TriState *state, const int32_t *list, int n, const TriPair *pairs, int pairCount)
{
    if (pairCount <= 0 || n < 4) {
        triSplitPolygon(state, list, n);
        return;
    }
    // Nested windows come as a run of pairs with falling second positions;
    // the innermost is cut first.
    int chosen = 0;
    while (chosen + 1 < pairCount && pairs[chosen + 1].second < pairs[chosen].second)
        chosen++;
    const TriPair pair = pairs[chosen];
    int hole = pair.first;
    for (int v = pair.first; v <= pair.second && v < n; v++)
        if (pointAt(state, list, v)->x < pointAt(state, list, hole)->x)
            hole = v;
    int partner = windowPartner(state, list, n, hole);
    if (partner < 0) {
        triSplitPolygon(state, list, n);
        return;
    }
    // Both parts hold the two ends of the diagonal.
    std::vector<int> firstPositions, secondPositions;
    int l = partner, h = hole;
    if (l < h) {
        for (int v = h; v < n; v++)
            firstPositions.push_back(v);
        for (int v = 0; v <= l; v++)
            firstPositions.push_back(v);
        for (int v = l; v <= h; v++)
            secondPositions.push_back(v);
    } else {
        for (int v = h; v <= l; v++)
            firstPositions.push_back(v);
        for (int v = 0; v <= h; v++)
            secondPositions.push_back(v);
        for (int v = l; v < n; v++)
            secondPositions.push_back(v);
    }
    if (firstPositions.size() < 3 || secondPositions.size() < 3) {
        triSplitPolygon(state, list, n);
        return;
    }
    // Old position -> new position in each part (-1: not in it).
    std::vector<int> inFirst(n, -1), inSecond(n, -1);
    for (size_t i = 0; i < firstPositions.size(); i++)
        inFirst[firstPositions[i]] = (int)i;
    for (size_t i = 0; i < secondPositions.size(); i++)
        inSecond[secondPositions[i]] = (int)i;
    std::vector<TriPair> firstPairs, secondPairs;
    for (int i = 0; i < pairCount; i++) {
        const TriPair &other = pairs[i];
        if (i == chosen || other.first <= pair.second)
            continue;
        if (inSecond[other.first] >= 0 && inSecond[other.second] >= 0) {
            int a = inSecond[other.first], b = inSecond[other.second];
            secondPairs.push_back({std::min(a, b), std::max(a, b)});
        } else if (inFirst[other.first] >= 0 && inFirst[other.second] >= 0) {
            int a = inFirst[other.first], b = inFirst[other.second];
            firstPairs.push_back({std::min(a, b), std::max(a, b)});
        }
    }
    auto byFirst = [](const TriPair &a, const TriPair &b) { return a.first < b.first; };
    std::stable_sort(firstPairs.begin(), firstPairs.end(), byFirst);
    std::stable_sort(secondPairs.begin(), secondPairs.end(), byFirst);
    std::vector<int32_t> first, second;
    for (int v : firstPositions)
        first.push_back(list[v]);
    for (int v : secondPositions)
        second.push_back(list[v]);
    queuePart(state, std::move(second), std::move(secondPairs), true);
    queuePart(state, std::move(first), std::move(firstPairs), true);
}

// ---- Entry -------------------------------------------------------------------------

// Positions holding the same point twice, neither neighbours nor the two
// ends of the list; at most n / 2. For each position in turn (none when its
// successor holds the same point), the later positions in order.
// Points are the same when both coordinates lie within GEOM_TOL, so only
// points in the neighbouring columns of a grid four times that wide, and
// within that of y, are compared: sorted by column, then y, they are found
// by binary search instead of comparing every pair.
static std::vector<TriPair> coincidingPairs(const Point2 *points, int n)
{
    const double cellWidth = 4.0 * GEOM_TOL;
    struct Entry {
        double column;
        float y;
        int index;
    };
    std::vector<Entry> byCell;
    byCell.reserve((size_t)n);
    // A point with a coordinate that is not finite is the same as no other.
    for (int i = 0; i < n; i++)
        if (std::isfinite(points[i].x) && std::isfinite(points[i].y))
            byCell.push_back({std::floor(points[i].x / cellWidth), points[i].y, i});
    auto before = [](const Entry &a, const Entry &b) {
        if (a.column != b.column)
            return a.column < b.column;
        if (a.y != b.y)
            return a.y < b.y;
        return a.index < b.index;
    };
    std::sort(byCell.begin(), byCell.end(), before);

    std::vector<TriPair> pairs;
    std::vector<int> same;
    const size_t most = (size_t)(n / 2);
    for (int i = 0; i < n && pairs.size() < most; i++) {
        if (i + 1 < n && geomSamePoint(&points[i + 1], &points[i]))
            continue;
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            continue;
        same.clear();
        const double column = std::floor(points[i].x / cellWidth);
        const double columns[3] = {column - 1, column, column + 1};
        const double low = (double)points[i].y - cellWidth, high = (double)points[i].y + cellWidth;
        for (int c = 0; c < 3; c++) {
            if (c > 0 && columns[c] == columns[c - 1])
                continue;  // columns too far out to tell apart
            Entry probe{columns[c], 0.0f, -1};
            auto it =
                std::lower_bound(byCell.begin(), byCell.end(), probe, [&](const Entry &e, const Entry &) {
                    return e.column < columns[c] || (e.column == columns[c] && (double)e.y < low);
                });
            for (; it != byCell.end() && it->column == columns[c] && (double)it->y <= high; ++it) {
                int j = it->index;
                if (j <= i + 1 || (i == 0 && j == n - 1))
                    continue;
                if (geomSamePoint(&points[j], &points[i]))
                    same.push_back(j);
            }
        }
        std::sort(same.begin(), same.end());
        for (int j : same)
            if (pairs.size() < most)
                pairs.push_back({i, j});
    }
    return pairs;
}

int32_t *fstructTriangulate(const Point2 *points, int n, int mode, int *count)
{
    (void)mode;
    *count = 0;
    if (points == nullptr || n < 3)
        return nullptr;
    int32_t *triangles = static_cast<int32_t *>(std::malloc(sizeof(int32_t) * 3 * (size_t)(n - 2)));
    if (triangles == nullptr)
        return nullptr;
    TriWorkStack work;
    work.pointCount = n;
    TriState state{points, triangles, 0, n - 2, &work};
    std::vector<int32_t> list(n);
    for (int i = 0; i < n; i++)
        list[i] = i;
    std::vector<TriPair> pairs = coincidingPairs(points, n);
    queuePart(&state, std::move(list), std::move(pairs), true);
    while (!work.items.empty()) {
        TriWork item = std::move(work.items.back());
        work.items.pop_back();
        if (item.holes)
            triSplitAtHoles(&state, item.list.data(), (int)item.list.size(), item.pairs.data(),
                            (int)item.pairs.size());
        else
            triSplitPolygon(&state, item.list.data(), (int)item.list.size());
    }
    *count = state.triangleCount;
    return triangles;
}
