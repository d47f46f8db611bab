// D3_Triangulation::RebuildRings: the fallback of the plane sweep for
// outlines as they come out of real die lines and clipping: windows that
// touch the outline or each other, a hole lying on the outer edge, a ring
// equal to another, a ring that passes one place twice, a ring that crosses
// itself. The sweep takes most of these itself: it tells rings of one
// contour apart like contours (rings that touch at a point, or run along
// each other in the order of their numbers), splits a ring where it crosses
// itself inside two edges, and before it a point that repeats its neighbour
// is dropped, equal edges of one contour cancel (joining their rings), and a
// ring that passes a place exactly twice falls into two rings touching
// there. What it cannot order comes here: a ring whose point
// lies on its own edge or that runs along itself, rings along each other
// out of the order of their numbers, a place passed more than twice, a
// crossing that rounding puts at an end, and any other first sweep that
// fails. The contours are rebuilt: points at one place become one, edges
// are split wherever they cross or touch another
// edge of the contour, pairs of equal edges drop out (under the odd-even
// rule they bound nothing), and what is left is traced into rings that do
// not cross. Where corners of these rings share a place, each corner sweeps
// from a point a hair inside its own sector, so that the sweep meets no
// touching at all; the corner's vertex, and so every output triangle, stays
// where it was; the triangles that this leaves with no area (three corners
// on one line) are left out of the output. Every contour keeps its odd-even
// region, up to the rounding of crossing points and slivers of that hair's
// width.
//
// Only edges of one contour are put through each other: where contours
// cross, the sweep's own crossing events decide, as they always did.
#include "carton3d/D3_Triangulation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

struct Place {
    double x, y;
};

// ---------------------------------------------------------------------------
// Exact orientation. The splitting must agree with itself: a point found on
// an edge here is on it for every later test, or a ring could be traced
// through a touch that the next test calls a crossing.

void TwoSum(double a, double b, double& sum, double& error)
{
    sum = a + b;
    const double bVirtual = sum - a;
    const double aVirtual = sum - bVirtual;
    error = (a - aVirtual) + (b - bVirtual);
}

void TwoDiff(double a, double b, double& difference, double& error)
{
    difference = a - b;
    const double bVirtual = a - difference;
    const double aVirtual = difference + bVirtual;
    error = (a - aVirtual) + (bVirtual - b);
}

// Adds term to the expansion (non-overlapping, growing in magnitude).
void GrowExpansion(double* expansion, int& length, double term)
{
    double q = term;
    for (int i = 0; i < length; ++i) {
        double sum, error;
        TwoSum(q, expansion[i], sum, error);
        expansion[i] = error;
        q = sum;
    }
    expansion[length++] = q;
}

}  // namespace

int D3_TriOrient(double ax, double ay, double bx, double by, double cx, double cy)
{
    // Two equal points, the most common degenerate case by far (segments
    // that share an end), are on a line without any arithmetic.
    if ((ax == bx && ay == by) || (ax == cx && ay == cy) || (bx == cx && by == cy))
        return 0;
    // The determinant is left - right with left = (bx - ax)(cy - ay) and
    // right = (by - ay)(cx - ax). The sign of a difference of doubles is
    // exact, so each product's sign is too: where either is zero or they
    // differ in sign (axis-parallel edges, the usual case in die lines), the
    // answer needs no magnitudes.
    const auto sign = [](double a, double b) { return (a > b) - (a < b); };
    const int leftSign = sign(bx, ax) * sign(cy, ay), rightSign = sign(by, ay) * sign(cx, ax);
    if (leftSign == 0 || rightSign == 0 || leftSign != rightSign)
        return leftSign != 0 ? leftSign : -rightSign;
    const double left = (bx - ax) * (cy - ay);
    const double right = (by - ay) * (cx - ax);
    const double determinant = left - right;
    // Error bound of the plain evaluation (Shewchuk's ccwerrboundA).
    const double bound = 3.3306690738754716e-16 * (std::fabs(left) + std::fabs(right));
    if (determinant > bound)
        return 1;
    if (-determinant > bound)
        return -1;
    double bxHi, bxLo, cyHi, cyLo, byHi, byLo, cxHi, cxLo;
    TwoDiff(bx, ax, bxHi, bxLo);
    TwoDiff(cy, ay, cyHi, cyLo);
    TwoDiff(by, ay, byHi, byLo);
    TwoDiff(cx, ax, cxHi, cxLo);
    const double first[2] = {bxHi, bxLo}, second[2] = {cyHi, cyLo};
    const double third[2] = {byHi, byLo}, fourth[2] = {cxHi, cxLo};
    double expansion[17];
    int length = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            // Differences that were exact have no lower part: those products
            // add nothing.
            if ((first[i] == 0 || second[j] == 0) && (third[i] == 0 || fourth[j] == 0))
                continue;
            double product = first[i] * second[j];
            GrowExpansion(expansion, length, product);
            GrowExpansion(expansion, length, std::fma(first[i], second[j], -product));
            product = third[i] * fourth[j];
            GrowExpansion(expansion, length, -product);
            GrowExpansion(expansion, length, -std::fma(third[i], fourth[j], -product));
        }
    for (int i = length - 1; i >= 0; --i)
        if (expansion[i] != 0)
            return expansion[i] > 0 ? 1 : -1;
    return 0;
}

namespace {

int Orient(const Place& a, const Place& b, const Place& c)
{
    return D3_TriOrient(a.x, a.y, b.x, b.y, c.x, c.y);
}

// c lies strictly between a and b, all three on one line.
bool StrictlyBetween(const Place& a, const Place& b, const Place& c)
{
    if (a.x != b.x)
        return (a.x < c.x && c.x < b.x) || (b.x < c.x && c.x < a.x);
    return (a.y < c.y && c.y < b.y) || (b.y < c.y && c.y < a.y);
}

struct PlaceHash {
    size_t operator()(const std::pair<double, double>& p) const
    {
        // + 0.0 makes -0 and 0, which compare equal, hash alike.
        const double px = p.first + 0.0, py = p.second + 0.0;
        uint64_t x, y;
        std::memcpy(&x, &px, sizeof x);
        std::memcpy(&y, &py, sizeof y);
        return std::hash<uint64_t>()(x * 0x9E3779B97F4A7C15ull ^ (y + 0x632BE59BD9B4E019ull));
    }
};

struct CellHash {
    size_t operator()(const std::pair<int64_t, int64_t>& c) const
    {
        return std::hash<uint64_t>()(static_cast<uint64_t>(c.first) * 0x9E3779B97F4A7C15ull ^
                                     static_cast<uint64_t>(c.second));
    }
};

struct Segment {
    int32_t a, b;  // point indices, a != b
};

// The places and edges of one contour while it is taken apart.
class ContourPlan {
public:
    std::vector<Place> places;
    std::vector<D3_Vertex*> vertices;  // one per place
    std::vector<Segment> segments;

    ContourPlan(D3_VertexPool& extra, double tolerance) : extraVertices(extra), snap(tolerance) {}

    // The index of the place (x, y), merging equal places.
    int32_t PlaceOf(double x, double y, D3_Vertex* vertex)
    {
        const int32_t found = FindExact(x, y);
        return found >= 0 ? found : Enter(x, y, vertex);
    }

    // Splits the segments until none crosses or touches another except at
    // ends. False when that does not settle.
    bool Split()
    {
        fresh.assign(segments.size(), 1);
        // n segments that each meet every other at most once, at a point or
        // along a stretch, leave fewer than n^2 pieces. Far more means that
        // crossings snapped onto places just off nearly collinear segments
        // keep cutting them again (points a few units of the last place off
        // one line): that does not settle, and each round would cost more
        // than the last.
        const size_t given = segments.size();
        const size_t pieceLimit = 4 * given * given + 16;
        for (int round = 0; round < 12; ++round) {
            if (!SplitRound())
                return true;
            if (segments.size() > pieceLimit)
                return false;
        }
        return false;
    }

    // Drops equal segments in pairs.
    void Cancel()
    {
        for (Segment& s : segments)
            if (s.a > s.b)
                std::swap(s.a, s.b);
        std::sort(segments.begin(), segments.end(),
                  [](const Segment& p, const Segment& q) { return p.a != q.a ? p.a < q.a : p.b < q.b; });
        std::vector<Segment> kept;
        for (size_t i = 0; i < segments.size();) {
            size_t j = i;
            while (j < segments.size() && segments[j].a == segments[i].a && segments[j].b == segments[i].b)
                ++j;
            if ((j - i) % 2)
                kept.push_back(segments[i]);
            i = j;
        }
        segments.swap(kept);
    }

    // One corner of a traced ring: its place and, where several rings or
    // several passes of one ring meet, the direction into the corner's own
    // sector (the angle between its two edges that holds no other edge).
    struct Corner {
        int32_t place;
        bool shared;
        double intoX, intoY;
    };

    // Traces the segments into rings. At each place the segments are paired
    // with their neighbours by angle, so that rings do not cross there; a
    // ring may pass a place more than once. False when a place has an odd
    // number of segments.
    bool Trace(std::vector<std::vector<Corner>>& rings) const
    {
        struct End {
            int32_t place;
            double angle;
            int32_t segment;
        };
        std::vector<End> ends;
        ends.reserve(2 * segments.size());
        for (size_t s = 0; s < segments.size(); ++s) {
            const Place& a = places[segments[s].a];
            const Place& b = places[segments[s].b];
            ends.push_back({segments[s].a, std::atan2(b.y - a.y, b.x - a.x), static_cast<int32_t>(s)});
            ends.push_back({segments[s].b, std::atan2(a.y - b.y, a.x - b.x), static_cast<int32_t>(s)});
        }
        std::sort(ends.begin(), ends.end(), [](const End& p, const End& q) {
            return p.place != q.place ? p.place < q.place : p.angle < q.angle;
        });
        // For the end `side` (0 at a, 1 at b) of segment s, slot 2s + side:
        // the segment paired with it there, and the corner they make.
        std::vector<int32_t> partner(2 * segments.size(), -1);
        std::vector<Corner> corner(2 * segments.size());
        for (size_t i = 0; i < ends.size();) {
            size_t j = i;
            while (j < ends.size() && ends[j].place == ends[i].place)
                ++j;
            if ((j - i) % 2)
                return false;
            for (size_t k = i; k < j; k += 2) {
                const End& p = ends[k];
                const End& q = ends[k + 1];
                // No other edge lies between p and q counter-clockwise.
                // Only a shared corner sweeps off its place, along this.
                const bool shared = j - i > 2;
                const double into = (p.angle + q.angle) / 2;
                const Corner made{p.place, shared, shared ? std::cos(into) : 0.0, shared ? std::sin(into) : 0.0};
                const int32_t pSlot = 2 * p.segment + (segments[p.segment].a == p.place ? 0 : 1);
                const int32_t qSlot = 2 * q.segment + (segments[q.segment].a == q.place ? 0 : 1);
                partner[pSlot] = q.segment;
                partner[qSlot] = p.segment;
                corner[pSlot] = corner[qSlot] = made;
            }
            i = j;
        }
        std::vector<char> used(segments.size(), 0);
        std::vector<Corner> ring;  // traced here, then copied at its size
        ring.reserve(segments.size());
        for (size_t first = 0; first < segments.size(); ++first) {
            if (used[first])
                continue;
            ring.clear();
            int32_t segment = static_cast<int32_t>(first);
            int32_t at = segments[first].a;
            while (!used[segment]) {
                used[segment] = 1;
                const int32_t next = segments[segment].a == at ? segments[segment].b : segments[segment].a;
                const int32_t slot = 2 * segment + (segments[segment].a == next ? 0 : 1);
                ring.push_back(corner[slot]);
                at = next;
                segment = partner[slot];
            }
            if (ring.size() >= 3)
                rings.emplace_back(ring.begin(), ring.end());
        }
        return true;
    }

private:
    D3_VertexPool& extraVertices;
    double snap;  // a crossing this close to a place is that place
    // The places by position and by cell of the snap grid, made only once
    // a contour has more places than a scan of them all costs: most
    // contours that come here have a few dozen.
    static constexpr size_t kScanLimit = 48;
    std::unordered_map<std::pair<double, double>, int32_t, PlaceHash> exact;
    std::unordered_map<std::pair<int64_t, int64_t>, std::vector<int32_t>, CellHash> near;
    size_t indexed = 0;  // places entered into both maps
    // SplitRound's buffers.
    struct Box {
        int32_t c0, r0, c1, r1;
    };
    struct Cut {
        int32_t segment, place;
    };
    std::vector<Box> boxes;
    std::vector<size_t> cellStart, fill;
    std::vector<int32_t> cellItems;
    std::vector<Cut> cuts;
    std::vector<Segment> pieces;
    std::vector<std::pair<double, int32_t>> order;
    // Per segment: made by the last round's cuts (or given). Two segments
    // that both came through a round uncut were tested against each other
    // in it and met at their ends at most: no later round needs that pair.
    std::vector<char> fresh, freshPieces;

    std::pair<int64_t, int64_t> CellOf(double x, double y) const
    {
        return {static_cast<int64_t>(std::floor(x / (2 * snap))),
                static_cast<int64_t>(std::floor(y / (2 * snap)))};
    }

    int32_t Enter(double x, double y, D3_Vertex* vertex)
    {
        const int32_t index = static_cast<int32_t>(places.size());
        places.push_back({x, y});
        vertices.push_back(vertex);
        return index;
    }

    void IndexPlaces()
    {
        for (; indexed < places.size(); ++indexed) {
            const int32_t index = static_cast<int32_t>(indexed);
            exact[{places[indexed].x, places[indexed].y}] = index;
            if (snap > 0)
                near[CellOf(places[indexed].x, places[indexed].y)].push_back(index);
        }
    }

    // The place at exactly (x, y), or -1.
    int32_t FindExact(double x, double y)
    {
        if (places.size() <= kScanLimit) {
            for (size_t k = 0; k < places.size(); ++k)
                if (places[k].x == x && places[k].y == y)
                    return static_cast<int32_t>(k);
            return -1;
        }
        IndexPlaces();
        auto found = exact.find({x, y});
        return found != exact.end() ? found->second : -1;
    }

    // A place within the snap distance of (x, y), or -1: of those, the
    // first in the cells around (x, y) taken row by row, each cell's places
    // in the order they were made, so that a scan and the grid agree.
    int32_t FindNear(double x, double y)
    {
        if (!(snap > 0) || !std::isfinite(x) || !std::isfinite(y))
            return -1;
        const std::pair<int64_t, int64_t> cell = CellOf(x, y);
        if (places.size() <= kScanLimit) {
            int32_t best = -1;
            int64_t bestRank = 0;
            for (size_t k = 0; k < places.size(); ++k) {
                if (!(std::fabs(places[k].x - x) <= snap && std::fabs(places[k].y - y) <= snap))
                    continue;
                const std::pair<int64_t, int64_t> at = CellOf(places[k].x, places[k].y);
                const int64_t rank = (at.first - cell.first + 1) * 3 + (at.second - cell.second + 1);
                if (best < 0 || rank < bestRank) {
                    best = static_cast<int32_t>(k);
                    bestRank = rank;
                }
            }
            return best;
        }
        IndexPlaces();
        for (int64_t i = -1; i <= 1; ++i)
            for (int64_t j = -1; j <= 1; ++j) {
                auto list = near.find({cell.first + i, cell.second + j});
                if (list == near.end())
                    continue;
                for (int32_t index : list->second)
                    if (std::fabs(places[index].x - x) <= snap && std::fabs(places[index].y - y) <= snap)
                        return index;
            }
        return -1;
    }

    // A crossing point: an existing place within the snap distance, else a
    // new place with a vertex blended from both edges.
    int32_t CrossingPlace(const Segment& s, const Segment& t)
    {
        const Place& a = places[s.a];
        const Place& b = places[s.b];
        const Place& c = places[t.a];
        const Place& d = places[t.b];
        // In long double, so that edges through one point mostly round to
        // the same place.
        const long double dcx = (long double)d.x - c.x, dcy = (long double)d.y - c.y;
        const long double sideA = dcx * ((long double)a.y - c.y) - dcy * ((long double)a.x - c.x);
        const long double sideB = dcx * ((long double)b.y - c.y) - dcy * ((long double)b.x - c.x);
        const long double along = sideA / (sideA - sideB);
        const double x = static_cast<double>(a.x + along * ((long double)b.x - a.x));
        const double y = static_cast<double>(a.y + along * ((long double)b.y - a.y));
        const int32_t found = FindExact(x, y);
        if (found >= 0)
            return found;
        const int32_t close = FindNear(x, y);
        if (close >= 0)
            return close;
        const double lengthT2 = (double)(dcx * dcx + dcy * dcy);
        const double alongT =
            lengthT2 > 0 ? (double)(((long double)x - c.x) * dcx + ((long double)y - c.y) * dcy) / lengthT2
                         : 0;
        D3_Vertex onS, onT, middle;
        onS.Interpolate(*vertices[s.a], *vertices[s.b], static_cast<double>(along));
        onT.Interpolate(*vertices[t.a], *vertices[t.b], std::max(0.0, std::min(1.0, alongT)));
        middle.Interpolate(onS, onT, 0.5);
        D3_Vertex* vertex =
            extraVertices.Add(middle.position.x, middle.position.y, middle.position.z, middle.u, middle.v,
                              middle.normal.x, middle.normal.y, middle.normal.z);
        if (!vertex)
            return -1;
        return Enter(x, y, vertex);
    }

    // One pass over all pairs of segments that share a grid cell; true when
    // some segment was split.
    bool SplitRound()
    {
        const size_t count = segments.size();
        if (count < 2)
            return false;
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const Segment& s : segments)
            for (int32_t p : {s.a, s.b}) {
                x0 = std::min(x0, places[p].x);
                y0 = std::min(y0, places[p].y);
                x1 = std::max(x1, places[p].x);
                y1 = std::max(y1, places[p].y);
            }
        const int32_t side = std::max(1, std::min(1024, static_cast<int32_t>(std::sqrt(double(count)))));
        const double width = std::max(x1 - x0, 1e-300), height = std::max(y1 - y0, 1e-300);
        const auto column = [&](double x) {
            return std::max(0, std::min(side - 1, static_cast<int32_t>((x - x0) / width * side)));
        };
        const auto row = [&](double y) {
            return std::max(0, std::min(side - 1, static_cast<int32_t>((y - y0) / height * side)));
        };
        // The cells' lists in one array (counted, then filled), and every
        // buffer kept from round to round: a small contour's rounds would
        // otherwise cost more in allocations than in tests.
        const size_t cellCount = static_cast<size_t>(side) * side;
        boxes.resize(count);
        cellStart.assign(cellCount + 1, 0);
        for (size_t i = 0; i < count; ++i) {
            const Place& a = places[segments[i].a];
            const Place& b = places[segments[i].b];
            Box& box = boxes[i];
            box = {column(std::min(a.x, b.x)), row(std::min(a.y, b.y)), column(std::max(a.x, b.x)),
                   row(std::max(a.y, b.y))};
            for (int32_t r = box.r0; r <= box.r1; ++r)
                for (int32_t c = box.c0; c <= box.c1; ++c)
                    ++cellStart[static_cast<size_t>(r) * side + c + 1];
        }
        for (size_t k = 0; k < cellCount; ++k)
            cellStart[k + 1] += cellStart[k];
        cellItems.resize(cellStart[cellCount]);
        fill.assign(cellStart.begin(), cellStart.end() - 1);
        for (size_t i = 0; i < count; ++i) {
            const Box& box = boxes[i];
            for (int32_t r = box.r0; r <= box.r1; ++r)
                for (int32_t c = box.c0; c <= box.c1; ++c)
                    cellItems[fill[static_cast<size_t>(r) * side + c]++] = static_cast<int32_t>(i);
        }
        cuts.clear();
        cuts.reserve(count);
        bool any = false;
        for (int32_t r = 0; r < side; ++r)
            for (int32_t c = 0; c < side; ++c) {
                const size_t cell = static_cast<size_t>(r) * side + c;
                for (size_t m = cellStart[cell]; m < cellStart[cell + 1]; ++m)
                    for (size_t n = m + 1; n < cellStart[cell + 1]; ++n) {
                        const int32_t i = cellItems[m], j = cellItems[n];
                        // Each pair once: in the first cell both boxes share.
                        if (std::max(boxes[i].c0, boxes[j].c0) != c ||
                            std::max(boxes[i].r0, boxes[j].r0) != r || !(fresh[i] | fresh[j]))
                            continue;
                        any = Meet(i, j) || any;
                    }
            }
        if (!any)
            return false;
        // The cuts by segment, each segment's in the order they were found.
        std::stable_sort(cuts.begin(), cuts.end(),
                         [](const Cut& p, const Cut& q) { return p.segment < q.segment; });
        pieces.clear();
        pieces.reserve(count + count / 2);
        freshPieces.clear();
        size_t nextCut = 0;
        for (size_t i = 0; i < count; ++i) {
            const Segment s = segments[i];
            if (nextCut == cuts.size() || cuts[nextCut].segment != static_cast<int32_t>(i)) {
                pieces.push_back(s);
                freshPieces.push_back(0);
                continue;
            }
            const Place& a = places[s.a];
            const double dx = places[s.b].x - a.x, dy = places[s.b].y - a.y;
            order.clear();
            for (; nextCut < cuts.size() && cuts[nextCut].segment == static_cast<int32_t>(i); ++nextCut) {
                const int32_t p = cuts[nextCut].place;
                order.push_back({(places[p].x - a.x) * dx + (places[p].y - a.y) * dy, p});
            }
            std::sort(order.begin(), order.end());
            // The pieces run from a through the cuts to b whatever the cuts'
            // order: a crossing snapped onto a place just off the segment
            // can sort at or before a, and a path that started there would
            // leave a and that place with an odd number of edges (a contour
            // that no longer closes, or rings traced through the wrong
            // places).
            int32_t previous = s.a;
            for (const auto& cut : order) {
                if (cut.second == previous)
                    continue;
                pieces.push_back({previous, cut.second});
                previous = cut.second;
            }
            if (previous != s.b)
                pieces.push_back({previous, s.b});
            freshPieces.resize(pieces.size(), 1);
        }
        segments.swap(pieces);
        fresh.swap(freshPieces);
        return true;
    }

    // Records where segments i and j cut each other; true when either is cut.
    bool Meet(int32_t i, int32_t j)
    {
        const Segment s = segments[i], t = segments[j];
        if ((s.a == t.a && s.b == t.b) || (s.a == t.b && s.b == t.a))
            return false;  // equal: they cancel later
        const Place &a = places[s.a], &b = places[s.b], &c = places[t.a], &d = places[t.b];
        // Segments whose boxes lie apart have no point in common (the
        // grid's cells are far coarser than the boxes).
        if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
            std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y))
            return false;
        // Segments from one common end meet elsewhere only when they run
        // along each other, which they cannot while heading apart: the
        // pieces of one cut segment, the most common pair here, need no
        // orientation (collinear to rounding, those would take the slow,
        // exact path). Where the sign of this product is in doubt the
        // segments are near right angles and meet only at that end anyway.
        const int32_t common = s.a == t.a || s.a == t.b ? s.a : s.b == t.a || s.b == t.b ? s.b : -1;
        if (common >= 0) {
            const Place& p = places[common];
            const Place& away1 = places[common == s.a ? s.b : s.a];
            const Place& away2 = places[common == t.a ? t.b : t.a];
            if ((away1.x - p.x) * (away2.x - p.x) + (away1.y - p.y) * (away2.y - p.y) <= 0)
                return false;
        }
        const int o1 = Orient(a, b, c), o2 = Orient(a, b, d);
        if (o1 * o2 > 0)
            return false;
        const int o3 = Orient(c, d, a), o4 = Orient(c, d, b);
        if (o3 * o4 > 0)
            return false;
        bool cut = false;
        const auto cutAt = [&](int32_t segment, const Segment& on, int32_t place) {
            if (place == on.a || place == on.b)
                return;
            cuts.push_back({segment, place});
            cut = true;
        };
        if (o1 == 0 && o2 == 0) {
            // On one line: each end inside the other segment cuts it.
            if (StrictlyBetween(a, b, c))
                cutAt(i, s, t.a);
            if (StrictlyBetween(a, b, d))
                cutAt(i, s, t.b);
            if (StrictlyBetween(c, d, a))
                cutAt(j, t, s.a);
            if (StrictlyBetween(c, d, b))
                cutAt(j, t, s.b);
            return cut;
        }
        if (o1 == 0 || o2 == 0 || o3 == 0 || o4 == 0) {
            // An end of one on the other (shared ends cut nothing).
            if (o1 == 0 && StrictlyBetween(a, b, c))
                cutAt(i, s, t.a);
            if (o2 == 0 && StrictlyBetween(a, b, d))
                cutAt(i, s, t.b);
            if (o3 == 0 && StrictlyBetween(c, d, a))
                cutAt(j, t, s.a);
            if (o4 == 0 && StrictlyBetween(c, d, b))
                cutAt(j, t, s.b);
            return cut;
        }
        const int32_t place = CrossingPlace(s, t);
        if (place < 0)
            return false;
        cutAt(i, s, place);
        cutAt(j, t, place);
        return cut;
    }
};

// True when the traced rings of a contour enclose, all together, no more
// than rounding of its coordinates can tell from nothing: a ring folded
// back on itself a few units of the last place apart. Its region is empty
// as far as floating point can tell, and sweeping it would only meet
// corners that the hair inside their sectors moves across other edges.
// The same holds for a contour that lies within the snap distance of one
// place: every crossing of it snaps onto one of its own points, so its
// traced rings are no picture of its region, and the hair is longer than
// the contour is wide.
bool BelowResolution(const ContourPlan& plan, const std::vector<std::vector<ContourPlan::Corner>>& rings,
                     double snap)
{
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    long double enclosed = 0;
    for (const std::vector<ContourPlan::Corner>& ring : rings) {
        long double twice = 0;
        const Place& origin = plan.places[ring[0].place];
        for (size_t k = 0; k < ring.size(); ++k) {
            const Place& a = plan.places[ring[k].place];
            const Place& b = plan.places[ring[(k + 1) % ring.size()].place];
            twice += ((long double)a.x - origin.x) * ((long double)b.y - origin.y) -
                     ((long double)b.x - origin.x) * ((long double)a.y - origin.y);
            x0 = std::min(x0, a.x);
            y0 = std::min(y0, a.y);
            x1 = std::max(x1, a.x);
            y1 = std::max(y1, a.y);
        }
        enclosed += std::fabs(twice) / 2;
    }
    // A strip one unit of the last place wide (of the largest coordinate)
    // along the contour's extent, a few times over.
    const double largest = std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)});
    const double extent = std::max(x1 - x0, y1 - y0);
    return !rings.empty() && (enclosed <= 8.0L * DBL_EPSILON * largest * extent || extent <= snap);
}

// True when every place lies within one unit of the last place (of the
// largest coordinate) of the line through the first place and the one
// farthest from it: a ring folded back on one line, its corners a hair
// apart. Whatever the splitting gives, the region lies in that strip, whose
// area along the contour is below what BelowResolution calls empty; the
// splitting of such nearly parallel edges is the dearest the rebuild does.
bool WithinResolutionOfALine(const std::vector<Place>& places)
{
    if (places.size() < 3)
        return false;
    const Place& a = places[0];
    const Place* far = &a;
    double farthest = 0, largest = 0;
    for (const Place& p : places) {
        const double dx = p.x - a.x, dy = p.y - a.y;
        if (dx * dx + dy * dy > farthest) {
            farthest = dx * dx + dy * dy;
            far = &p;
        }
        largest = std::max({largest, std::fabs(p.x), std::fabs(p.y)});
    }
    if (!(farthest > 0))
        return false;
    const double ux = far->x - a.x, uy = far->y - a.y;
    const double limit = DBL_EPSILON * largest * std::sqrt(farthest);
    for (const Place& p : places)
        if (!(std::fabs(ux * (p.y - a.y) - uy * (p.x - a.x)) <= limit))
            return false;
    return true;
}

}  // namespace

bool D3_Triangulation::RebuildRings()
{
    // The edges as given: from every contour point along both its links,
    // through the crossing events that earlier runs put on the edge, to the
    // point at its other end; each edge once, from its end made first (by
    // address it would start from either end as the blocks happen to lie).
    std::vector<InputEdge> inputEdges;
    for (D3_TriEvent* e : events) {
        if (e->kind >= 3)
            continue;
        for (D3_TriEvent* link : {e->firstNeighbour, e->secondNeighbour}) {
            D3_TriEvent* previous = e;
            D3_TriEvent* current = link;
            for (int32_t step = 0; current && current->kind >= 3 && step < eventCount; ++step) {
                D3_TriEvent* next =
                    current->firstNeighbour == previous ? current->secondNeighbour : current->firstNeighbour;
                previous = current;
                current = next;
            }
            if (current && current->kind < 3 && e->serial < current->serial)
                inputEdges.push_back({e->sweepX, e->sweepY, current->sweepX, current->sweepY, e->vertex,
                                      current->vertex, e->contour});
        }
    }
    if (inputEdges.empty())
        return false;
    double scale = 0;
    for (const InputEdge& e : inputEdges)
        scale = std::max({scale, std::fabs(e.x1), std::fabs(e.y1), std::fabs(e.x2), std::fabs(e.y2)});
    if (!std::isfinite(scale))
        return false;
    // Crossing points within rounding of a place are that place; corners
    // that share a place sweep this far apart, far above rounding and far
    // below what the output's area notices.
    const double tolerance = 1e-12 * scale;
    const double apart = 1e-11 * scale;

    std::vector<const InputEdge*> byContour;
    byContour.reserve(inputEdges.size());
    for (const InputEdge& e : inputEdges)
        byContour.push_back(&e);
    std::stable_sort(byContour.begin(), byContour.end(),
                     [](const InputEdge* a, const InputEdge* b) { return a->contour < b->contour; });

    struct Ring {
        int32_t contour;
        std::vector<Place> places;
        std::vector<D3_Vertex*> vertices;
    };
    std::vector<Ring> rings;
    for (size_t i = 0; i < byContour.size();) {
        const int32_t contour = byContour[i]->contour;
        ContourPlan plan(extraVertices, tolerance);
        // Room for the contour's points and, for a start, as many crossings:
        // growing these one by one costs more than a small contour's tests.
        size_t contourEdges = 0;
        while (i + contourEdges < byContour.size() && byContour[i + contourEdges]->contour == contour)
            ++contourEdges;
        plan.places.reserve(2 * contourEdges);
        plan.vertices.reserve(2 * contourEdges);
        plan.segments.reserve(contourEdges);
        std::vector<int32_t> degree;
        degree.reserve(2 * contourEdges);
        for (; i < byContour.size() && byContour[i]->contour == contour; ++i) {
            const InputEdge& e = *byContour[i];
            const int32_t a = plan.PlaceOf(e.x1, e.y1, e.p);
            const int32_t b = plan.PlaceOf(e.x2, e.y2, e.q);
            degree.resize(plan.places.size(), 0);
            ++degree[a];
            ++degree[b];
            if (a != b)
                plan.segments.push_back({a, b});
        }
        // Every place of a closed contour is passed an even number of times.
        for (int32_t d : degree)
            if (d % 2)
                return false;
        // A contour within the snap distance of one place is empty within
        // rounding whatever its splitting would give (see BelowResolution).
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const Place& place : plan.places) {
            x0 = std::min(x0, place.x);
            y0 = std::min(y0, place.y);
            x1 = std::max(x1, place.x);
            y1 = std::max(y1, place.y);
        }
        if (!plan.places.empty() && std::max(x1 - x0, y1 - y0) <= tolerance)
            continue;
        if (WithinResolutionOfALine(plan.places))
            continue;
        if (!plan.Split())
            return false;
        plan.Cancel();
        std::vector<std::vector<ContourPlan::Corner>> traced;
        if (!plan.Trace(traced))
            return false;
        if (BelowResolution(plan, traced, tolerance))
            continue;  // the contour's region is empty within rounding
        for (const std::vector<ContourPlan::Corner>& ring : traced) {
            Ring made{contour, {}, {}};
            made.places.reserve(ring.size());
            made.vertices.reserve(ring.size());
            for (const ContourPlan::Corner& corner : ring) {
                Place at = plan.places[corner.place];
                if (corner.shared) {
                    // Where rings of one contour meet, each corner sweeps a
                    // hair inside its own sector: the rings then neither
                    // touch nor cross, and the sweep needs no tie there.
                    // The vertex stays where it is.
                    at.x += apart * corner.intoX;
                    at.y += apart * corner.intoY;
                }
                made.places.push_back(at);
                made.vertices.push_back(plan.vertices[corner.place]);
            }
            rings.push_back(std::move(made));
        }
    }

    // The new events replace every old one, crossing events of earlier runs
    // included.
    events.clear();
    pendingEvents.clear();
    openEvents.clear();
    openList.clear();
    eventPool.Reset();
    eventCount = 0;
    pointEventCount = 0;
    crossingCount = 0;
    size_t ringPoints = 0;
    for (const Ring& ring : rings)
        ringPoints += ring.places.size();
    pendingEvents.reserve(ringPoints);
    for (const Ring& ring : rings) {
        const int32_t number = kFirstRing - ringCount++;
        const size_t n = ring.places.size();
        D3_TriEvent* first = nullptr;
        D3_TriEvent* previous = nullptr;
        for (size_t k = 0; k < n; ++k) {
            D3_TriEvent* event = NewEvent();
            event->sweepX = ring.places[k].x;
            event->sweepY = ring.places[k].y;
            event->vertex = ring.vertices[k];
            event->contour = ring.contour;
            event->ring = number;
            ++pointEventCount;
            pendingEvents.push_back(event);
            if (previous) {
                D3_TriEvent::Link(previous, event);
                D3_TriEvent::Link(event, previous);
            } else {
                first = event;
            }
            previous = event;
        }
        D3_TriEvent::Link(previous, first);
        D3_TriEvent::Link(first, previous);
    }
    MergePendingEvents();
    ringsRebuilt = true;
    checkCrossings = true;
    return true;
}
