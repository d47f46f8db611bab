// Panel triangulation by plane sweep. The sweep runs down the polygon in
// the order of y (then x), keeping the edges that have the polygon's inside
// to their right in a search tree, and adds a diagonal at every vertex where
// the polygon stops being monotone (a vertex with both neighbours below that
// turns outwards, or both above); the pieces that come out are monotone in
// y, and each is triangulated in one pass along its two chains. Both steps
// test only orientations of three points, computed exactly in double from
// the float input, so collinear runs (hinge points) are seen as straight and
// never make a triangle.
//
// A panel with windows arrives as one ring whose bridges run there and back
// over the same points. The sweep treats such a ring as the simple polygon
// it becomes when every vertex moves inwards, along the bisector of its
// corner, by an infinitesimal step: ties between points that coincide are
// decided by that step (the first and then second order terms of the
// moved orientation), so the two sides of a bridge never meet. Where the
// ring passes a point twice other than along a bridge (two windows meeting
// at a corner, a window meeting the outline), the passes' corners can
// overlap, and no step separates them: the ring is first rewired there into
// rings that meet only at that point (rewireTouches), and a side of no
// length is left out of the ring; a triangle without area stands for each
// side that rewiring or leaving out took away.
//
// An outline that crosses itself has no such pieces; when the sweep finds
// its state inconsistent it gives the polygon to an ear clipper instead,
// which always ends with n - 2 triangles (quadratic, with a bound on its
// work, and only for outlines that are not simple). The sweep's search tree
// only ever compares the edge going in, or the vertex being swept, with the
// edges already in it, so an inconsistent outline can misplace edges in it
// but never break it.
//
// The carton model has a sweep of its own, over its own vertex records;
// this library sits below it and cannot use it, and its triangles must come
// out over the outline's positions as they are.
#include "designlib/fold/tri.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "designlib/core/isect.h"
#include "designlib/core/xform.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/planar/msplit.h"

// ---- Outline preparation -----------------------------------------------------------

static bool isBridge(const DesignElement *e)
{
    return e->kind == ELEM_LINE && e->lineType == kLineTypeBridge;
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


// ---- Orientation ---------------------------------------------------------------------

namespace {

struct Vec {
    double x, y;
};

double cross(const Vec &a, const Vec &b)
{
    return a.x * b.y - a.y * b.x;
}

Vec minus(const Vec &a, const Vec &b)
{
    return {a.x - b.x, a.y - b.y};
}

int signOf(double v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

enum VertexType : uint8_t { VERTEX_START, VERTEX_END, VERTEX_SPLIT, VERTEX_MERGE, VERTEX_REGULAR };

// Reported when the sweep meets a state a simple polygon cannot give.
struct NotSimple {};

// The polygon as the sweep sees it: points by ring position (turned
// counter-clockwise), each vertex's inward bisector (the direction of its
// infinitesimal step), its rank in sweep order and its type.
struct Ring {
    int n = 0;
    std::vector<Vec> point;
    std::vector<Vec> bisector;
    std::vector<int32_t> rank;  // 0: the first vertex the sweep meets
    std::vector<uint8_t> type;
    // Positions holding the same point: the position of the point's first
    // holder in sweep order; -1 for a point held once.
    std::vector<int32_t> twin;
    // The outline order where it was rewired where it touches itself (see
    // rewireTouches); empty for the ring as drawn.
    std::vector<int32_t> next, prev;
    // Rings the rewiring made of the outline, and for each of its swaps the
    // two positions and their successors before the swap.
    int cycles = 1;
    std::vector<std::array<int32_t, 4>> swaps;

    int succ(int v) const { return next.empty() ? (v + 1 == n ? 0 : v + 1) : next[(size_t)v]; }
    int pred(int v) const { return prev.empty() ? (v == 0 ? n - 1 : v - 1) : prev[(size_t)v]; }

    // Sign of the turn a -> b -> c: exact for float input (the differences
    // and products fit a double; the rounded difference keeps its sign).
    int orient(int a, int b, int c) const
    {
        return signOf(cross(minus(point[b], point[a]), minus(point[c], point[a])));
    }

    // The same turn after the infinitesimal inward step: where the points
    // are on one line, the sign of the first term of the step that does not
    // vanish.
    int orientMoved(int a, int b, int c) const
    {
        const Vec ab = minus(point[b], point[a]), ac = minus(point[c], point[a]);
        int exact = signOf(cross(ab, ac));
        if (exact != 0)
            return exact;
        const Vec db = minus(bisector[b], bisector[a]), dc = minus(bisector[c], bisector[a]);
        int first = signOf(cross(ab, dc) + cross(db, ac));
        if (first != 0)
            return first;
        return signOf(cross(db, dc));
    }
};

// Positions of the previous and the next point that differ from the point at
// v, -1 when every point is the same.
int distinctNeighbour(const Ring &ring, int v, int step)
{
    const Vec &p = ring.point[v];
    for (int k = 1, w = v; k < ring.n; k++) {
        w = step > 0 ? ring.succ(w) : ring.pred(w);
        if (w == v)
            break;
        if (ring.point[w].x != p.x || ring.point[w].y != p.y)
            return w;
    }
    return -1;
}

Vec unit(Vec v)
{
    double length = std::hypot(v.x, v.y);
    return length > 0 ? Vec{v.x / length, v.y / length} : Vec{0, 0};
}

// The inward bisector: the sum of the two edges' left normals (the inside
// is on the left of a counter-clockwise ring). At a corner that turns back
// on itself, the tip of a slit, the inside is all round but the slit, and
// the step goes straight on.
Vec bisectorBetween(const Vec &before, const Vec &at, const Vec &after)
{
    Vec in = unit(minus(at, before));
    Vec out = unit(minus(after, at));
    Vec sum = {-in.y - out.y, in.x + out.x};
    if (std::hypot(sum.x, sum.y) < 1e-9)
        sum = in;
    return unit(sum);
}

void setBisector(Ring *ring, int v)
{
    int before = distinctNeighbour(*ring, v, -1), after = distinctNeighbour(*ring, v, 1);
    ring->bisector[v] = before < 0 || after < 0
                            ? Vec{0, 0}
                            : bisectorBetween(ring->point[before], ring->point[v], ring->point[after]);
}

// Sweep order: falling y, then rising x (the sweep line leans a little),
// then the step.
struct SweepLess {
    const Vec *pt, *bis;
    explicit SweepLess(const Ring *ring) : pt(ring->point.data()), bis(ring->bisector.data()) {}
    bool operator()(int32_t a, int32_t b) const
    {
        if (pt[a].y != pt[b].y)
            return pt[a].y > pt[b].y;
        if (pt[a].x != pt[b].x)
            return pt[a].x < pt[b].x;
        if (bis[a].y != bis[b].y)
            return bis[a].y > bis[b].y;
        if (bis[a].x != bis[b].x)
            return bis[a].x < bis[b].x;
        return a < b;
    }
};

// Directions round a point, counter-clockwise from east; exact for the
// differences of float points.
bool belowEast(const Vec &v)
{
    return v.y < 0 || (v.y == 0 && v.x < 0);
}

bool turnsBefore(const Vec &a, const Vec &b)
{
    bool ha = belowEast(a), hb = belowEast(b);
    if (ha != hb)
        return hb;
    return cross(a, b) > 0;
}

bool sameDirection(const Vec &a, const Vec &b)
{
    return belowEast(a) == belowEast(b) && cross(a, b) == 0;
}

// Where the outline passes one point more than once, each pass holds the
// corner between the side it leaves by and the side it came in by
// (counter-clockwise, the inside on its left). Two windows touching at a
// corner, or a window touching the outline, are often joined so that these
// corners overlap: the pass along one window's sides holds the other
// window's corner too, and no small inward step separates the passes. Read
// round the point, the sides there still alternate, leaving and coming in,
// and pairing each side that leaves with the next one that comes in gives
// corners that do not overlap: the outline is rewired so, which cuts it at
// the point into rings that touch there and nowhere else. Each rewiring is
// a series of swaps of two passes' successors; each swap must cut a ring in
// two, and every ring must wind counter-clockwise, or the outline is left
// as it is (one that crosses itself). Returns whether it was rewired.
bool rewireTouches(Ring *ring, std::vector<int32_t> &order)
{
    const int n = ring->n;
    const std::vector<Vec> &pt = ring->point;
    struct Side {
        Vec direction;
        int32_t pass;
        bool leaves;
    };
    std::vector<Side> sides;
    std::vector<int32_t> next, groups;  // groups: [from, to) of order, in pairs
    std::vector<std::array<int32_t, 4>> swaps;
    for (int from = 0; from < n;) {
        int to = from + 1;
        const Vec &p = pt[order[(size_t)from]];
        while (to < n && pt[order[(size_t)to]].x == p.x && pt[order[(size_t)to]].y == p.y)
            to++;
        const int passes = to - from;
        const int first = from;
        from = to;
        if (passes < 2)
            continue;
        if (passes == 2) {
            // The common case, a bridge's end: the two corners follow each
            // other round the point, out a, in a, out b, in b (in first
            // where two sides run the same way), and nothing changes.
            const int32_t a = order[(size_t)first], b = order[(size_t)first + 1];
            const Vec oa = minus(pt[ring->succ(a)], p), ia = minus(pt[ring->pred(a)], p);
            const Vec ob = minus(pt[ring->succ(b)], p), ib = minus(pt[ring->pred(b)], p);
            auto upper = [&oa](const Vec &v) {
                double c = cross(oa, v);
                return c < 0 || (c == 0 && oa.x * v.x + oa.y * v.y < 0);
            };
            auto same = [&](const Vec &u, const Vec &v) { return upper(u) == upper(v) && cross(u, v) == 0; };
            auto before = [&](const Vec &u, const Vec &v) {
                bool hu = upper(u), hv = upper(v);
                return hu != hv ? hv : cross(u, v) > 0;
            };
            const bool nonzero = (oa.x != 0 || oa.y != 0) && (ia.x != 0 || ia.y != 0) &&
                                 (ob.x != 0 || ob.y != 0) && (ib.x != 0 || ib.y != 0);
            if (nonzero && !same(ia, oa) && !same(ob, oa) && !same(ob, ib) && !before(ob, ia) &&
                (same(ib, oa) || before(ob, ib)))
                continue;
        }
        sides.clear();
        bool usable = true;
        for (int k = first; k < to && usable; k++) {
            int32_t v = order[(size_t)k];
            Vec leave = minus(pt[ring->succ(v)], p), come = minus(pt[ring->pred(v)], p);
            usable = (leave.x != 0 || leave.y != 0) && (come.x != 0 || come.y != 0);
            sides.push_back({leave, v, true});
            sides.push_back({come, v, false});
        }
        if (!usable)
            continue;
        // At one direction a side coming in goes first: the corner before
        // it closes where the next one opens (a bridge's two sides).
        std::sort(sides.begin(), sides.end(), [](const Side &a, const Side &b) {
            if (sameDirection(a.direction, b.direction))
                return !a.leaves && b.leaves;
            return turnsBefore(a.direction, b.direction);
        });
        const size_t m = sides.size();
        for (size_t t = 0; t < m && usable; t++) {
            const Side &a = sides[t], &b = sides[(t + 1) % m];
            usable = a.leaves != b.leaves &&
                     !(sameDirection(a.direction, b.direction) && (a.pass == b.pass || a.leaves));
        }
        if (!usable)
            continue;
        bool rewired = false;
        for (size_t t = 0; t < m; t++)
            if (sides[t].leaves && sides[(t + 1) % m].pass != sides[t].pass)
                rewired = true;
        if (!rewired)
            continue;
        if (next.empty()) {
            next.resize((size_t)n);
            for (int v = 0; v < n; v++)
                next[(size_t)v] = ring->succ(v);
        }
        // The pass coming in after each side that leaves goes on along it.
        for (size_t t = 0; t < m; t++) {
            if (!sides[t].leaves)
                continue;
            int32_t target = ring->succ(sides[t].pass), pass = sides[(t + 1) % m].pass;
            if (next[pass] == target)
                continue;
            int32_t holder = first;
            while (next[order[(size_t)holder]] != target)
                holder++;
            int32_t other = order[(size_t)holder];
            swaps.push_back({pass, next[pass], other, next[other]});
            std::swap(next[pass], next[other]);
        }
        groups.push_back(first);
        groups.push_back(to);
    }
    if (swaps.empty())
        return false;
    std::vector<char> seen((size_t)n, 0);
    int cycles = 0;
    for (int start = 0; start < n; start++) {
        if (seen[start])
            continue;
        double area = 0;
        for (int v = start; !seen[v]; v = next[v]) {
            seen[v] = 1;
            area += cross(pt[v], pt[next[v]]);
        }
        if (!(area > 0))
            return false;
        cycles++;
    }
    if (cycles != 1 + (int)swaps.size())
        return false;
    ring->next = next;
    ring->prev.resize((size_t)n);
    for (int v = 0; v < n; v++)
        ring->prev[next[v]] = v;
    ring->cycles = cycles;
    ring->swaps = swaps;
    for (size_t g = 0; g < groups.size(); g += 2) {
        for (int k = groups[g]; k < groups[g + 1]; k++)
            setBisector(ring, order[(size_t)k]);
        std::sort(order.begin() + groups[g], order.begin() + groups[g + 1], SweepLess{ring});
    }
    return true;
}

void makeRing(Ring *ring, const Point2 *points, int n, bool reversed)
{
    ring->n = n;
    ring->point.resize((size_t)n);
    for (int i = 0; i < n; i++) {
        const Point2 &p = points[reversed ? n - 1 - i : i];
        ring->point[(size_t)i] = {(double)p.x, (double)p.y};
    }
    const std::vector<Vec> &pt = ring->point;
    ring->bisector.resize((size_t)n);
    for (int v = 0; v < n; v++) {
        const int before = v == 0 ? n - 1 : v - 1, after = v + 1 == n ? 0 : v + 1;
        const bool repeated = (pt[before].x == pt[v].x && pt[before].y == pt[v].y) ||
                              (pt[after].x == pt[v].x && pt[after].y == pt[v].y);
        if (repeated)
            setBisector(ring, v);
        else
            ring->bisector[v] = bisectorBetween(pt[before], pt[v], pt[after]);
    }
    std::vector<int32_t> order((size_t)n);
    for (int i = 0; i < n; i++)
        order[(size_t)i] = i;
    std::sort(order.begin(), order.end(), SweepLess{ring});
    auto findTwins = [&] {
        bool any = false;
        ring->twin.assign((size_t)n, -1);
        for (int i = 1; i < n; i++) {
            const Vec &a = pt[order[(size_t)i - 1]], &b = pt[order[(size_t)i]];
            if (a.x == b.x && a.y == b.y) {
                int32_t first = ring->twin[order[(size_t)i - 1]];
                if (first < 0)
                    first = ring->twin[order[(size_t)i - 1]] = order[(size_t)i - 1];
                ring->twin[order[(size_t)i]] = first;
                any = true;
            }
        }
        return any;
    };
    if (findTwins() && rewireTouches(ring, order))
        findTwins();
    ring->rank.resize((size_t)n);
    for (int i = 0; i < n; i++)
        ring->rank[(size_t)order[(size_t)i]] = i;
    ring->type.resize((size_t)n);
    for (int v = 0; v < n; v++) {
        int u = ring->pred(v), w = ring->succ(v);
        bool prevBelow = ring->rank[u] > ring->rank[v], nextBelow = ring->rank[w] > ring->rank[v];
        if (prevBelow != nextBelow) {
            ring->type[v] = VERTEX_REGULAR;
            continue;
        }
        int turn = ring->orient(u, v, w);
        if (turn == 0) {
            const Vec a = minus(pt[u], pt[v]), c = minus(pt[w], pt[v]);
            bool spike = (a.x != 0 || a.y != 0) && (c.x != 0 || c.y != 0);
            // Both neighbours on one side and in line: the tip of a slit.
            turn = spike ? -1 : ring->orientMoved(u, v, w);
        }
        bool convex = turn > 0;
        if (prevBelow)
            ring->type[v] = convex ? VERTEX_START : VERTEX_SPLIT;
        else
            ring->type[v] = convex ? VERTEX_END : VERTEX_MERGE;
    }
}

// ---- Cutting into monotone pieces ----------------------------------------------------

// The ring as linked nodes: a diagonal cuts a piece in two by giving both of
// its ends a second node, one in each piece.
struct Pieces {
    std::vector<int32_t> vertex, next, prev;
    std::vector<int32_t> edge;  // node -> the status edge leaving it, -1 when none
    int diagonals = 0;

    int addNode(int32_t position)
    {
        vertex.push_back(position);
        next.push_back(-1);
        prev.push_back(-1);
        edge.push_back(-1);
        return (int)vertex.size() - 1;
    }

    // Cuts along the diagonal from node x to node y: x and y stay in the
    // piece x -> y -> ... -> x, their copies in y' -> x' -> ... -> y'. The
    // edge leaving x now leaves x'. Returns x'.
    int addDiagonal(const Ring &ring, int x, int y)
    {
        // A diagonal between two positions of one point (where the outline
        // touches itself other than along a bridge) would be a triangle
        // without area.
        const Vec &a = ring.point[vertex[x]], &b = ring.point[vertex[y]];
        if (x == y || next[x] == y || prev[x] == y || (a.x == b.x && a.y == b.y))
            throw NotSimple{};
        int xc = addNode(vertex[x]), yc = addNode(vertex[y]);
        int nx = next[x], py = prev[y];
        next[xc] = nx;
        prev[nx] = xc;
        prev[xc] = yc;
        next[yc] = xc;
        prev[yc] = py;
        next[py] = yc;
        next[x] = y;
        prev[y] = x;
        edge[xc] = edge[x];
        edge[x] = -1;
        diagonals++;
        return xc;
    }
};

// The edges the sweep line crosses that have the inside on their right,
// west to east. An edge is kept by number; it runs from its upper to its
// lower end and has a helper, the node the next diagonal into the region on
// its right would start from.
struct Sweep {
    const Ring *ring;
    Pieces pieces;
    std::vector<int32_t> upper, lower, helper;
    int current = 0;     // position of the vertex being swept
    int inserting = -1;  // the edge going in, which starts at current

    static constexpr int kProbe = -2;

    // Sign of the side of position v to the edge: 1 when v lies east of it.
    int side(int e, int v) const { return ring->orientMoved(upper[e], lower[e], v); }

    // Whether the edge going in (its upper end at current) lies west of e.
    bool newWestOf(int fresh, int e) const
    {
        int s = side(e, current);
        if (s != 0)
            return s < 0;
        s = side(e, lower[fresh]);
        if (s != 0)
            return s < 0;
        s = side(fresh, lower[e]);
        if (s != 0)
            return s > 0;
        return fresh < e;
    }

    // a west of b. The tree compares only the edge going in, or the probe
    // at the vertex being swept, with edges already in it, so the order
    // is always read at the sweep line's place.
    bool westOf(int a, int b) const
    {
        if (a == b)
            return false;
        if (a == kProbe)
            return side(b, current) < 0;
        if (b == kProbe)
            return side(a, current) > 0;
        if (a == inserting)
            return newWestOf(a, b);
        if (b == inserting)
            return !newWestOf(b, a);
        return a < b;
    }
};

struct SweepOrder {
    const Sweep *sweep;
    bool operator()(int a, int b) const { return sweep->westOf(a, b); }
};

using Status = std::set<int, SweepOrder>;

struct SweepRun {
    Sweep sweep;
    Status status;
    std::vector<Status::iterator> where;  // edge -> its place in the status

    SweepRun() : status(SweepOrder{&sweep}) {}

    void insert(int owner, int helperNode)
    {
        Pieces &p = sweep.pieces;
        int e = (int)sweep.upper.size();
        sweep.upper.push_back(p.vertex[owner]);
        sweep.lower.push_back(p.vertex[p.next[owner]]);
        sweep.helper.push_back(helperNode);
        sweep.inserting = e;
        auto placed = status.insert(e);
        sweep.inserting = -1;
        where.push_back(placed.first);
        p.edge[owner] = e;
    }

    // The edge entering node (from the node before it), taken out.
    int takeEdgeInto(int node)
    {
        Pieces &p = sweep.pieces;
        int before = p.prev[node];
        int e = p.edge[before];
        if (e < 0)
            throw NotSimple{};
        status.erase(where[(size_t)e]);
        p.edge[before] = -1;
        return e;
    }

    // The edge directly west of the vertex being swept.
    int westEdge()
    {
        auto it = status.lower_bound(Sweep::kProbe);
        if (it == status.begin())
            throw NotSimple{};
        return *--it;
    }

    bool helperMerges(int e) const
    {
        const Pieces &p = sweep.pieces;
        return sweep.ring->type[p.vertex[sweep.helper[e]]] == VERTEX_MERGE;
    }

    void run()
    {
        const Ring &ring = *sweep.ring;
        const int n = ring.n;
        Pieces &p = sweep.pieces;
        for (int i = 0; i < n; i++)
            p.addNode(i);
        for (int i = 0; i < n; i++) {
            p.next[i] = ring.succ(i);
            p.prev[i] = ring.pred(i);
        }
        std::vector<int32_t> order((size_t)n);
        for (int i = 0; i < n; i++)
            order[(size_t)ring.rank[i]] = i;
        for (int v : order) {
            sweep.current = v;
            const int node = v;  // a vertex gets copies only once it is swept
            switch (ring.type[v]) {
            case VERTEX_START:
                insert(node, node);
                break;
            case VERTEX_END: {
                int e = takeEdgeInto(node);
                if (helperMerges(e))
                    p.addDiagonal(ring, node, sweep.helper[e]);
                break;
            }
            case VERTEX_SPLIT: {
                int west = westEdge();
                int copy = p.addDiagonal(ring, node, sweep.helper[west]);
                sweep.helper[west] = node;
                insert(copy, copy);
                break;
            }
            case VERTEX_MERGE: {
                int e = takeEdgeInto(node);
                int below = node;
                if (helperMerges(e))
                    below = p.addDiagonal(ring, node, sweep.helper[e]);
                int west = westEdge();
                if (helperMerges(west))
                    p.addDiagonal(ring, below, sweep.helper[west]);
                sweep.helper[west] = below;
                break;
            }
            default:
                if (ring.rank[ring.succ(v)] > ring.rank[v]) {
                    // On a west chain: the inside is to the east.
                    int e = takeEdgeInto(node);
                    int from = node;
                    if (helperMerges(e))
                        from = p.addDiagonal(ring, node, sweep.helper[e]);
                    insert(from, from);
                } else {
                    int west = westEdge();
                    if (helperMerges(west))
                        p.addDiagonal(ring, node, sweep.helper[west]);
                    sweep.helper[west] = node;
                }
                break;
            }
        }
    }
};

// ---- Triangulating a monotone piece --------------------------------------------------

struct Output {
    const Ring *ring;
    std::vector<int32_t> triangles;  // ring positions, counter-clockwise

    void add(int a, int b, int c)
    {
        if (ring->orient(a, b, c) < 0)
            std::swap(b, c);
        triangles.push_back(a);
        triangles.push_back(b);
        triangles.push_back(c);
    }
};

// Triangulates the piece (ring positions in counter-clockwise order,
// monotone in sweep order) along its two chains: each vertex, taken in
// sweep order, cuts off every corner of the pending chain it sees.
void triangulateMonotone(const Ring &ring, const std::vector<int32_t> &piece, Output *out)
{
    const int m = (int)piece.size();
    if (m == 3) {
        out->add(piece[0], piece[1], piece[2]);
        return;
    }
    int top = 0, bottom = 0;
    for (int i = 1; i < m; i++) {
        if (ring.rank[piece[i]] < ring.rank[piece[top]])
            top = i;
        if (ring.rank[piece[i]] > ring.rank[piece[bottom]])
            bottom = i;
    }
    // Going on from the top runs down the west chain, going back down the
    // east one; each must fall all the way.
    std::vector<int32_t> west, east;
    for (int i = (top + 1) % m, last = top; i != bottom; last = i, i = (i + 1) % m) {
        if (ring.rank[piece[i]] < ring.rank[piece[last]])
            throw NotSimple{};
        west.push_back(piece[i]);
    }
    for (int i = (top + m - 1) % m, last = top; i != bottom; last = i, i = (i + m - 1) % m) {
        if (ring.rank[piece[i]] < ring.rank[piece[last]])
            throw NotSimple{};
        east.push_back(piece[i]);
    }
    if (!west.empty() && ring.rank[piece[bottom]] < ring.rank[west.back()])
        throw NotSimple{};
    if (!east.empty() && ring.rank[piece[bottom]] < ring.rank[east.back()])
        throw NotSimple{};
    struct Entry {
        int32_t position;
        bool westChain;
    };
    std::vector<Entry> sorted;
    sorted.reserve((size_t)m);
    sorted.push_back({piece[top], true});
    size_t a = 0, b = 0;
    while (a < west.size() || b < east.size()) {
        if (b == east.size() || (a < west.size() && ring.rank[west[a]] < ring.rank[east[b]]))
            sorted.push_back({west[a++], true});
        else
            sorted.push_back({east[b++], false});
    }
    sorted.push_back({piece[bottom], true});

    std::vector<Entry> stack = {sorted[0], sorted[1]};
    for (int j = 2; j < m - 1; j++) {
        const Entry u = sorted[(size_t)j];
        if (u.westChain != stack.back().westChain) {
            for (size_t k = 0; k + 1 < stack.size(); k++)
                out->add(u.position, stack[k].position, stack[k + 1].position);
            Entry last = stack.back();
            stack.clear();
            stack.push_back(last);
            stack.push_back(u);
        } else {
            Entry last = stack.back();
            stack.pop_back();
            // The corner at last can go when it turns inwards, strictly: a
            // vertex in line with its neighbours stays for the far chain.
            while (!stack.empty()) {
                int turn = u.westChain ? ring.orient(stack.back().position, last.position, u.position)
                                       : ring.orient(u.position, last.position, stack.back().position);
                if (turn <= 0)
                    break;
                out->add(u.position, last.position, stack.back().position);
                last = stack.back();
                stack.pop_back();
            }
            stack.push_back(last);
            stack.push_back(u);
        }
    }
    const int32_t end = sorted[(size_t)m - 1].position;
    for (size_t k = 0; k + 1 < stack.size(); k++)
        out->add(end, stack[k].position, stack[k + 1].position);
}

// Sweeps the ring into monotone pieces and triangulates each.
void triangulateBySweep(const Ring &ring, Output *out)
{
    SweepRun run;
    run.sweep.ring = &ring;
    run.run();
    const Pieces &p = run.sweep.pieces;
    const int nodes = (int)p.vertex.size();
    std::vector<char> seen((size_t)nodes, 0);
    std::vector<int32_t> stamp((size_t)ring.n, -1);
    std::vector<int32_t> piece;
    std::vector<std::pair<int32_t, int32_t>> twins;  // (first holder, place in the piece)
    int pieceCount = 0;
    for (int start = 0; start < nodes; start++) {
        if (seen[start])
            continue;
        piece.clear();
        twins.clear();
        for (int v = start; !seen[v]; v = p.next[v]) {
            seen[v] = 1;
            const int32_t position = p.vertex[v];
            if (stamp[position] == pieceCount)
                throw NotSimple{};
            stamp[position] = pieceCount;
            if (ring.twin[position] >= 0)
                twins.push_back({ring.twin[position], (int32_t)piece.size()});
            piece.push_back(position);
        }
        const int m = (int)piece.size();
        if (m < 3)
            throw NotSimple{};
        // One point twice in a piece, other than along a side of no length,
        // is a place where the outline touches itself: a triangle there would
        // have no area.
        std::sort(twins.begin(), twins.end());
        for (size_t k = 1; k < twins.size(); k++) {
            int gap = twins[k].second - twins[k - 1].second;
            if (twins[k].first == twins[k - 1].first && gap != 1 && gap != m - 1)
                throw NotSimple{};
        }
        triangulateMonotone(ring, piece, out);
        pieceCount++;
    }
    if (pieceCount != p.diagonals + ring.cycles)
        throw NotSimple{};
}

// ---- Corner by corner ----------------------------------------------------------------

bool strictlyInTriangle(const Ring &ring, int v, int a, int b, int c)
{
    return ring.orient(a, b, v) > 0 && ring.orient(b, c, v) > 0 && ring.orient(c, a, v) > 0;
}

// Whether the segments p-q and r-s cross at a point inside both.
bool crossProperly(const Ring &ring, int p, int q, int r, int s)
{
    return ring.orient(p, q, r) * ring.orient(p, q, s) < 0 && ring.orient(r, s, p) * ring.orient(r, s, q) < 0;
}

// Whether the direction from v to w lies strictly inside the corner at v
// (between the sides to after and from before, counter-clockwise).
bool insideCorner(const Ring &ring, int before, int v, int after, int w)
{
    if (ring.orient(before, v, after) >= 0)
        return ring.orient(v, after, w) > 0 && ring.orient(before, v, w) > 0;
    return !(ring.orient(v, after, w) <= 0 && ring.orient(before, v, w) <= 0);
}

// Ear clipping for outlines the sweep cannot take: a corner that turns
// inwards is cut off when its closing side runs inside the corners at both
// its ends, crosses no side and has no vertex inside its triangle; when a
// whole round finds none, the corner at hand is cut all the same.
// Quadratic per ear: it serves only outlines that are not simple, and
// once it has looked at kEarWork vertices it cuts every corner left without
// looking, so that a long outline that crosses itself everywhere still ends
// in a fraction of a second.
constexpr long kEarWork = 10000000;

void triangulateByEars(const Ring &ring, Output *out)
{
    const int n = ring.n;
    std::vector<int32_t> before((size_t)n), after((size_t)n);
    for (int i = 0; i < n; i++) {
        before[(size_t)i] = ring.pred(i);
        after[(size_t)i] = ring.succ(i);
    }
    long work = 0;
    auto isEar = [&](int a, int b, int c) {
        if (work > kEarWork)
            return true;
        if (ring.orient(a, b, c) <= 0)
            return false;
        if (!insideCorner(ring, before[a], a, b, c) || !insideCorner(ring, b, c, after[c], a))
            return false;
        for (int v = after[c]; v != a; v = after[v], work++)
            if (strictlyInTriangle(ring, v, a, b, c))
                return false;
        for (int v = after[c]; v != before[a]; v = after[v], work++)
            if (crossProperly(ring, a, c, v, after[v]))
                return false;
        return true;
    };
    // Ring by ring, where the outline was cut where it touches itself.
    std::vector<char> taken((size_t)n, 0);
    for (int first = 0; first < n; first++) {
        if (taken[first])
            continue;
        int left = 0;
        for (int v = first; !taken[v]; v = after[v]) {
            taken[v] = 1;
            left++;
        }
        int corner = first, misses = 0;
        while (left > 3) {
            int a = before[corner], b = corner, c = after[corner];
            if (misses >= left || isEar(a, b, c)) {
                out->triangles.insert(out->triangles.end(), {a, b, c});
                after[a] = c;
                before[c] = a;
                left--;
                corner = c;
                misses = 0;
            } else {
                corner = c;
                misses++;
            }
        }
        out->triangles.insert(out->triangles.end(), {before[corner], corner, after[corner]});
    }
}

// Where the outline was cut at a point it touches itself, the two sides the
// swap took away come back as triangles without area, one on each: the
// triangles then still number n - 2 and have the outline as their border.
void addTouchTriangles(const Ring &ring, Output *out)
{
    for (const std::array<int32_t, 4> &s : ring.swaps)
        out->triangles.insert(out->triangles.end(), {s[0], s[1], s[2], s[2], s[3], s[0]});
}

}  // namespace

// ---- Entry ---------------------------------------------------------------------------

int32_t *fstructTriangulate(const Point2 *points, int n, int mode, int *count)
{
    (void)mode;
    *count = 0;
    if (points == nullptr || n < 3)
        return nullptr;
    double area = 0;
    bool finite = true;
    int repeats = 0;
    for (int i = 0; i < n; i++) {
        const Point2 &a = points[i], &b = points[(i + 1) % n];
        finite = finite && std::isfinite(a.x) && std::isfinite(a.y);
        area += (double)a.x * b.y - (double)b.x * a.y;
        repeats += a.x == b.x && a.y == b.y ? 1 : 0;
    }
    // A side of no length (a point repeated at once: the bridge between two
    // windows that touch where the bridge's ray meets the other) has no
    // direction for the sweep to read. The ring is made of the positions
    // that differ from the one before; each one left out comes back as a
    // triangle without area on its two sides, (before, it, next kept).
    std::vector<Point2> kept;
    std::vector<int32_t> keptFrom;
    if (repeats > 0 && repeats <= n - 3) {
        for (int i = 0; i < n; i++) {
            const Point2 &a = points[(i + n - 1) % n], &b = points[i];
            if (a.x != b.x || a.y != b.y) {
                kept.push_back(b);
                keptFrom.push_back(i);
            }
        }
    }
    const bool compact = !kept.empty();
    const int m = compact ? (int)kept.size() : n;
    // The sweep works on a counter-clockwise ring; a clockwise outline is
    // read backwards, and its triangles are turned back at the end.
    const bool reversed = area < 0;
    Ring ring;
    makeRing(&ring, compact ? kept.data() : points, m, reversed);
    Output out{&ring, {}};
    out.triangles.reserve(3 * (size_t)(n - 2));
    bool swept = false;
    if (finite) {
        try {
            triangulateBySweep(ring, &out);
            addTouchTriangles(ring, &out);
            swept = out.triangles.size() == 3 * (size_t)(m - 2);
        } catch (const NotSimple &) {
            swept = false;
        }
    }
    if (!swept) {
        out.triangles.clear();
        triangulateByEars(ring, &out);
        addTouchTriangles(ring, &out);
    }
    // The largest triangle goes first: callers take the first triangle's
    // normal as the panel's (the carton's up vector is the base panel's), and
    // a sliver of a fan along a hinge would give it with float noise.
    const int made = (int)(out.triangles.size() / 3);
    int largest = 0;
    double largestArea = -1;
    for (int t = 0; t < made; t++) {
        const int32_t *c = &out.triangles[3 * (size_t)t];
        double area = std::fabs(cross(minus(ring.point[c[1]], ring.point[c[0]]), minus(ring.point[c[2]], ring.point[c[0]])));
        if (area > largestArea) {
            largestArea = area;
            largest = t;
        }
    }
    if (largest > 0)
        std::swap_ranges(out.triangles.begin(), out.triangles.begin() + 3,
                         out.triangles.begin() + 3 * (size_t)largest);
    int32_t *triangles = static_cast<int32_t *>(std::malloc(sizeof(int32_t) * 3 * (size_t)(n - 2)));
    if (triangles == nullptr)
        return nullptr;
    int written = 0;
    for (int t = 0; t < made && written < n - 2; t++) {
        int32_t corners[3];
        for (int k = 0; k < 3; k++) {
            int32_t position = out.triangles[3 * (size_t)t + (size_t)k];
            position = reversed ? m - 1 - position : position;
            corners[k] = compact ? keptFrom[(size_t)position] : position;
        }
        if (reversed)
            std::swap(corners[1], corners[2]);
        std::copy(corners, corners + 3, triangles + 3 * written++);
    }
    if (compact) {
        auto repeated = [&](int i) {
            const Point2 &a = points[(i + n - 1) % n], &b = points[i];
            return a.x == b.x && a.y == b.y;
        };
        std::vector<int32_t> after((size_t)n, -1);
        for (int k = 2 * n - 1, next = -1; k >= 0; k--) {
            const int i = k % n;
            if (k < n)
                after[(size_t)i] = next;
            if (!repeated(i))
                next = i;
        }
        for (int i = 0; i < n && written < n - 2; i++) {
            if (!repeated(i))
                continue;
            const int32_t flat[3] = {(i + n - 1) % n, i, after[(size_t)i]};
            std::copy(flat, flat + 3, triangles + 3 * written++);
        }
    }
    *count = written;
    return triangles;
}
