/*
 * Segment overlaps of the double-line check; see SegmentOverlap.h.
 */
#include "plugins/boxtoolkit/geometry/SegmentOverlap.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

/* A box covering more grid cells than this is tested against every box
 * instead of being entered cell by cell (a long slanted line would fill a
 * square of cells). */
constexpr int64_t kMaxCellsPerBox = 64;

struct WideBox {
    double left, bottom, right, top;
};

WideBox Widen(const SegmentBox& b)
{
    return WideBox{b.left - kOverlapBoxMargin, b.bottom - kOverlapBoxMargin, b.right + kOverlapBoxMargin,
                   b.top + kOverlapBoxMargin};
}

bool Meet(const WideBox& a, const WideBox& b)
{
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

int64_t CellKey(int64_t cx, int64_t cy)
{
    return (int64_t)(((uint64_t)cx << 32) ^ ((uint64_t)cy & 0xFFFFFFFFu));
}

}  // namespace

OverlapSegment SegmentBetween(const PathAnchor& a, const PathAnchor& b)
{
    OverlapSegment s;
    s.p[0] = a.p;
    s.p[1] = a.out;
    s.p[2] = b.in;
    s.p[3] = b.p;
    s.straight = a.out.x == a.p.x && a.out.y == a.p.y && b.in.x == b.p.x && b.in.y == b.p.y;
    return s;
}

SegmentBox SegmentBoxOf(const OverlapSegment& s)
{
    if (s.straight)
        return SegmentBox{std::min(s.p[0].x, s.p[3].x), std::min(s.p[0].y, s.p[3].y),
                          std::max(s.p[0].x, s.p[3].x), std::max(s.p[0].y, s.p[3].y)};
    CurveRect r = CurveBounds(s.p);
    return SegmentBox{r.left, r.bottom, r.right, r.top};
}

bool SegmentBoxesOverlap(const SegmentBox& a, const SegmentBox& b)
{
    return Meet(Widen(a), Widen(b));
}

bool TestSegmentPair(const OverlapSegment& a, const OverlapSegment& b, SegmentOverlapResult* out)
{
    if (!SegmentBoxesOverlap(SegmentBoxOf(a), SegmentBoxOf(b)))
        return false;
    double paramsA[BEZ_MAX_HITS] = {}, paramsB[BEZ_MAX_HITS] = {};
    Point2 points[BEZ_MAX_HITS] = {};
    int result;
    if (a.straight && b.straight) {
        const Point2 lineA[2] = {a.p[0], a.p[3]};
        const Point2 lineB[2] = {b.p[0], b.p[3]};
        result = IntersectLineSegments(lineA, lineB, paramsA, paramsB, points);
    } else {
        const Point2 lineA[2] = {a.p[0], a.p[3]};
        const Point2 lineB[2] = {b.p[0], b.p[3]};
        result = IntersectPolyCurves(a.straight ? lineA : a.p, a.straight ? 1 : 3, b.straight ? lineB : b.p,
                                     b.straight ? 1 : 3, paramsA, paramsB, points);
    }
    if (result != -1 && result != -2)
        return false;
    const double dx = (double)points[1].x - points[0].x;
    const double dy = (double)points[1].y - points[0].y;
    if (dx * dx + dy * dy < kOverlapMinLength * kOverlapMinLength)
        return false;
    out->paramsA[0] = paramsA[0];
    out->paramsA[1] = paramsA[1];
    out->paramsB[0] = paramsB[0];
    out->paramsB[1] = paramsB[1];
    out->points[0] = points[0];
    out->points[1] = points[1];
    out->bothStraight = a.straight && b.straight;
    return true;
}

std::vector<std::pair<int32_t, int32_t>> FindNearSegmentPairs(const std::vector<SegmentBox>& boxes,
                                                              const std::vector<int32_t>& owners)
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    const int32_t count = (int32_t)boxes.size();
    if (count < 2)
        return pairs;
    std::vector<WideBox> wide(boxes.size());
    std::vector<double> extents(boxes.size());
    for (int32_t i = 0; i < count; ++i) {
        wide[i] = Widen(boxes[i]);
        extents[i] = std::max(wide[i].right - wide[i].left, wide[i].top - wide[i].bottom);
    }
    // Cells about as large as a typical widened box: most boxes then cover
    // one to four cells and a cell holds a segment's near neighbours.
    std::nth_element(extents.begin(), extents.begin() + count / 2, extents.end());
    const double cell = std::max(1.0, extents[count / 2]);

    std::unordered_map<int64_t, std::vector<int32_t>> grid;
    std::vector<int32_t> large;
    auto cellOf = [cell](double v) { return (int64_t)std::floor(v / cell); };
    for (int32_t i = 0; i < count; ++i) {
        const WideBox& b = wide[i];
        if (!std::isfinite(b.left) || !std::isfinite(b.right) || !std::isfinite(b.bottom) ||
            !std::isfinite(b.top)) {
            large.push_back(i);
            continue;
        }
        const int64_t x0 = cellOf(b.left), x1 = cellOf(b.right), y0 = cellOf(b.bottom), y1 = cellOf(b.top);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerBox) {
            large.push_back(i);
            continue;
        }
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y)
                grid[CellKey(x, y)].push_back(i);
    }
    for (const auto& entry : grid) {
        const std::vector<int32_t>& members = entry.second;
        for (size_t m = 0; m < members.size(); ++m) {
            const int32_t i = members[m];
            for (size_t n = m + 1; n < members.size(); ++n) {
                const int32_t j = members[n];
                if (owners[i] == owners[j] || !Meet(wide[i], wide[j]))
                    continue;
                // A pair sharing several cells is reported from one of them:
                // the cell of the lower left corner of where the boxes meet.
                const double cornerX = std::max(wide[i].left, wide[j].left);
                const double cornerY = std::max(wide[i].bottom, wide[j].bottom);
                if (CellKey(cellOf(cornerX), cellOf(cornerY)) != entry.first)
                    continue;
                pairs.emplace_back(std::min(i, j), std::max(i, j));
            }
        }
    }
    std::vector<bool> isLarge(boxes.size(), false);
    for (int32_t i : large)
        isLarge[i] = true;
    for (int32_t i : large)
        for (int32_t j = 0; j < count; ++j) {
            if (j == i || owners[i] == owners[j] || (isLarge[j] && j < i))
                continue;
            if (Meet(wide[i], wide[j]))
                pairs.emplace_back(std::min(i, j), std::max(i, j));
        }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}
