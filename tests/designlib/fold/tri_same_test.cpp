// The triangulation against its straightforward form, kept here as the
// reference: every part's edge layer made of new lines and the repeated
// points found by comparing every pair. The library lends each edge line to
// every layer that needs it and finds repeated points through a grid; both
// must give the same triangles in the same order for every polygon. Seeded
// shapes: star-shaped panels with bridged windows, regular polygons and
// combs (whose thin parts lose one ear per split), tiny polygons that fall
// back to ears, and outlines whose points repeat or nearly repeat around
// the point tolerance and across the grid's cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "designlib/core/elem.h"
#include "designlib/doc/contour.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/doc/layer.h"
#include "designlib/fold/interior.h"
#include "designlib/fold/nest.h"
#include "designlib/fold/tri.h"
#include "support/region_fixture.h"

namespace {

// ---- The straightforward form ---------------------------------------------------

#define TRI_FIRST_PASS_TOL 0.01f
#define TRI_SECOND_PASS_TOL 0.004f
#define TRI_PARTNER_TOL 0.01f
#define TRI_PARTNER_TRIES 6

struct TriWork;
struct Work;

struct OracleState {
    const Point2 *points;
    int32_t *triangles;
    int32_t triangleCount;
    int32_t capacity;
    Work *work;
};

struct TriWork {
    std::vector<int32_t> list;
    std::vector<TriPair> pairs;
    bool holes;  // still to be cut at its windows
};

struct Work {
    std::vector<TriWork> items;
};

const Point2 *pointAt(const OracleState *state, const int32_t *list, int position)
{
    return &state->points[list[position]];
}

// Parts are queued second first, so that the first part is split next: the
// triangles come in the order of a depth-first recursion.
void queuePart(OracleState *state, std::vector<int32_t> &&list, std::vector<TriPair> &&pairs, bool holes)
{
    state->work->items.push_back(TriWork{std::move(list), std::move(pairs), holes});
}

void appendTriangle(OracleState *state, int32_t a, int32_t b, int32_t c)
{
    if (state->triangleCount >= state->capacity)
        return;
    int32_t *t = state->triangles + 3 * state->triangleCount;
    t[0] = a;
    t[1] = b;
    t[2] = c;
    state->triangleCount++;
}

// A layer of the polygon's edges: a line from each vertex to the next, the
// last back to the first.
LayerNode *edgeLayer(const OracleState *state, const int32_t *list, int n)
{
    DesignElement *head = nullptr, *tail = nullptr;
    for (int i = 0; i < n; i++) {
        DesignElement *edge = elemNewLine(pointAt(state, list, i), pointAt(state, list, (i + 1) % n));
        edge->lineType = 1;
        elemAppendTail(edge, &head, &tail);
    }
    LayerNode *tree = nullptr;
    layerBuild(head, 1, &tree);
    return tree;
}

bool neighbours(int p, int q, int n)
{
    int d = std::abs(p - q);
    return d == 1 || d == n - 1;
}

double cornerTurn(const Point2 *a, const Point2 *b, const Point2 *c)
{
    return ((double)b->x - a->x) * ((double)c->y - b->y) - ((double)b->y - a->y) * ((double)c->x - b->x);
}

bool inTriangle(const Point2 *p, const Point2 *a, const Point2 *b, const Point2 *c, double sense)
{
    double d1 = cornerTurn(a, b, p) * sense, d2 = cornerTurn(b, c, p) * sense,
           d3 = cornerTurn(c, a, p) * sense;
    return d1 >= 0 && d2 >= 0 && d3 >= 0;
}

// The first ear in list order: a corner turning the outline's way whose
// triangle holds no other vertex. Position 0 when there is none.
int firstEar(const OracleState *state, const int32_t *list, int n)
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

void oracleSplitPolygon(OracleState *state, const int32_t *list, int n)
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
    TriState view{state->points, nullptr, 0, 0, nullptr};
    int apex = triPickApex(&view, list, n, &inner, start);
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
    nodeFreeTree(&tree);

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
int windowPartner(OracleState *state, const int32_t *list, int n, int hole)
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
        nodeFreeTree(&tree);
    return partner;
}

void oracleSplitAtHoles(OracleState *state, const int32_t *list, int n, const TriPair *pairs, int pairCount)
{
    if (pairCount <= 0 || n < 4) {
        oracleSplitPolygon(state, list, n);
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
        oracleSplitPolygon(state, list, n);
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
        oracleSplitPolygon(state, list, n);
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

// Positions holding the same point twice, neither neighbours nor the two
// ends of the list; at most n / 2.
std::vector<TriPair> coincidingPairs(const Point2 *points, int n)
{
    std::vector<TriPair> pairs;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) {
            if (!geomSamePoint(&points[j], &points[i]))
                continue;
            if (j == i + 1)
                break;
            if (i == 0 && j == n - 1)
                continue;
            if ((int)pairs.size() < n / 2)
                pairs.push_back({i, j});
        }
    return pairs;
}

int32_t *oracleTriangulate(const Point2 *points, int n, int mode, int *count)
{
    (void)mode;
    *count = 0;
    if (points == nullptr || n < 3)
        return nullptr;
    int32_t *triangles = static_cast<int32_t *>(std::malloc(sizeof(int32_t) * 3 * (size_t)(n - 2)));
    if (triangles == nullptr)
        return nullptr;
    Work work;
    OracleState state{points, triangles, 0, n - 2, &work};
    std::vector<int32_t> list(n);
    for (int i = 0; i < n; i++)
        list[i] = i;
    std::vector<TriPair> pairs = coincidingPairs(points, n);
    queuePart(&state, std::move(list), std::move(pairs), true);
    while (!work.items.empty()) {
        TriWork item = std::move(work.items.back());
        work.items.pop_back();
        if (item.holes)
            oracleSplitAtHoles(&state, item.list.data(), (int)item.list.size(), item.pairs.data(),
                               (int)item.pairs.size());
        else
            oracleSplitPolygon(&state, item.list.data(), (int)item.list.size());
    }
    *count = state.triangleCount;
    return triangles;
}

// ---- Comparison ------------------------------------------------------------------

std::vector<int32_t> library(const std::vector<Point2> &pts, int *count)
{
    int32_t *t = fstructTriangulate(pts.data(), (int)pts.size(), 0, count);
    std::vector<int32_t> out(t, t + (t ? 3 * *count : 0));
    std::free(t);
    return out;
}

std::vector<int32_t> reference(const std::vector<Point2> &pts, int *count)
{
    int32_t *t = oracleTriangulate(pts.data(), (int)pts.size(), 0, count);
    std::vector<int32_t> out(t, t + (t ? 3 * *count : 0));
    std::free(t);
    return out;
}

void expectSameTriangles(const std::vector<Point2> &pts, const std::string &what)
{
    int expectedCount = -1, count = -1;
    std::vector<int32_t> expected = reference(pts, &expectedCount);
    std::vector<int32_t> got = library(pts, &count);
    EXPECT_EQ(expectedCount, count) << what;
    EXPECT_EQ(expected, got) << what;
}

std::vector<Point2> star(std::mt19937 &rng, int n, float cx, float cy, double rmin, double spread)
{
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Point2> pts;
    for (int i = 0; i < n; i++) {
        double a = (i + 0.1 + 0.8 * unit(rng)) * 2 * M_PI / n;
        double r = rmin + spread * unit(rng);
        pts.push_back({(float)(cx + r * std::cos(a)), (float)(cy + r * std::sin(a))});
    }
    return pts;
}

// The outline's points after contour nesting bridged the windows in and the
// outline preparation gave each window its level vertex.
std::vector<Point2> bridged(const std::vector<Point2> &outline,
                            const std::vector<std::vector<Point2>> &windows)
{
    Contour *head = nullptr;
    Contour **slot = &head;
    std::vector<std::vector<Point2>> rings = {outline};
    rings.insert(rings.end(), windows.begin(), windows.end());
    for (const std::vector<Point2> &ring : rings) {
        Contour *c;
        contourNew(&c);
        c->elements = regionfix::polygon(ring);
        c->number = 1000;
        *slot = c;
        slot = &c->next;
    }
    int16_t counter = 0;
    loopNestAndBridge(&head, &counter);
    std::vector<Point2> pts;
    if (head != nullptr) {
        fstructPanelOutline(head->elements);
        for (DesignElement *e = head->elements; e != nullptr; e = e->next) {
            Point2 p;
            elemStart(e, &p);
            pts.push_back(p);
        }
    }
    contourFreeList(&head);
    return pts;
}

TEST(PanelTriangulateSameAsStraightforward, SeededPanelsWithWindows)
{
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> unit(0, 1);
    int windowed = 0;
    for (int trial = 0; trial < 150; trial++) {
        int n = std::min(400, (int)std::lround(4 * std::pow(100.0, unit(rng))));
        float cx = (float)(100 * unit(rng)), cy = (float)(100 * unit(rng));
        double rmin = 20 + 10 * unit(rng);
        std::vector<Point2> outline = star(rng, n, cx, cy, rmin, 30);
        int windowCount = n < 8 ? 0 : (int)(unit(rng) * 4);
        std::vector<std::vector<Point2>> windows;
        double turn = 2 * M_PI * unit(rng);
        for (int w = 0; w < windowCount; w++) {
            double a = turn + w * 2 * M_PI / 3;
            float wx = (float)(cx + 0.5 * rmin * std::cos(a)), wy = (float)(cy + 0.5 * rmin * std::sin(a));
            windows.push_back(star(rng, 3 + (int)(unit(rng) * 6), wx, wy, 0.08 * rmin, 0.1 * rmin));
        }
        windowed += windowCount > 0;
        expectSameTriangles(bridged(outline, windows), "panel " + std::to_string(trial));
    }
    EXPECT_GT(windowed, 60);
}

TEST(PanelTriangulateSameAsStraightforward, ThinPartsAndEars)
{
    // Regular polygons and combs: after the first splits their parts are
    // thin, and each split cuts off one ear.
    for (int n : {5, 16, 57, 100, 240}) {
        std::vector<Point2> regular;
        for (int i = 0; i < n; i++)
            regular.push_back(
                {(float)(100 * std::cos(2 * M_PI * i / n)), (float)(100 * std::sin(2 * M_PI * i / n))});
        expectSameTriangles(regular, "regular " + std::to_string(n));
        int teeth = n / 4 + 1;
        std::vector<Point2> comb = {{0, 0}, {(float)(teeth * 2), 0}};
        for (int k = teeth - 1; k >= 0; k--) {
            float x = k * 2.0f;
            comb.push_back({x + 2, 10});
            comb.push_back({x + 1, 10});
            comb.push_back({x + 1, 2});
            if (k > 0)
                comb.push_back({x, 2});
        }
        comb.push_back({0, 10});
        expectSameTriangles(comb, "comb " + std::to_string(n));
    }
    // Polygons of hundredths of a millimetre, where diagonal tests fail and
    // ears are cut.
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int trial = 0; trial < 400; trial++)
        expectSameTriangles(star(rng, 4 + trial % 9, 0, 0, 0.002, 0.03 * unit(rng) + 0.002),
                            "tiny " + std::to_string(trial));
}

// Points that repeat, or lie just inside or outside the point tolerance of
// another (0.005 in x and y), anywhere along the outline, on both sides of
// the grid's cell borders and at large coordinates.
TEST(PanelTriangulateSameAsStraightforward, RepeatedAndNearlyRepeatedPoints)
{
    std::mt19937 rng(1103);
    std::uniform_real_distribution<double> unit(0, 1);
    const float offsets[] = {0.0f, 0.0049f, -0.0049f, 0.0051f, -0.0051f, 0.004999f, 0.02f, -0.0199f};
    for (int trial = 0; trial < 300; trial++) {
        int n = 6 + (int)(unit(rng) * 60);
        float shift = trial % 3 == 0 ? 0.0f : trial % 3 == 1 ? 0.01f * (float)(int)(unit(rng) * 7) : 40000.0f;
        std::vector<Point2> pts = star(rng, n, shift, shift, 10, 20);
        int copies = 1 + (int)(unit(rng) * 6);
        for (int c = 0; c < copies; c++) {
            int from = (int)(unit(rng) * n), to = (int)(unit(rng) * n);
            float dx = offsets[(int)(unit(rng) * 8)], dy = offsets[(int)(unit(rng) * 8)];
            pts[to] = {pts[from].x + dx, pts[from].y + dy};
        }
        expectSameTriangles(pts, "outline " + std::to_string(trial));
    }
    // Every point on one column of the grid, and every point the same.
    std::vector<Point2> column, same;
    for (int i = 0; i < 40; i++) {
        column.push_back({0.0f + 0.001f * (i % 3), (float)(i < 20 ? i : 40 - i) * 0.003f});
        same.push_back({1.0f, 2.0f});
    }
    expectSameTriangles(column, "column");
    expectSameTriangles(same, "same point");
}

}  // namespace
