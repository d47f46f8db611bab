// A grid of items filed by their boxes, for the fold passes' searches
// around an element that must not depend on the order the items are kept
// in.
#pragma once

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "designlib/core/geom.h"

// Items filed by their boxes in square cells, so that a search looks only
// at the items filed where its box lies. An item's earlier cells are not
// cleared when it is filed again: searchers test the present box.
template <typename Item>
class BoxGrid {
public:
    void add(Item item, const BBox &b)
    {
        long x0, y0, x1, y1;
        if (!cells(b, 0, &x0, &y0, &x1, &y1)) {
            // Too long (or not finite) to file by cells: every search looks
            // at it, which a handful of such items can afford.
            if (wide_.insert(item).second)
                wideList_.push_back(item);
            return;
        }
        for (long x = x0; x <= x1; x++)
            for (long y = y0; y <= y1; y++)
                grid_[key(x, y)].push_back(item);
    }
    // Calls visit for every item filed where the box grown by margin lies
    // (some more than once); false, visiting none, when that box covers too
    // many cells to look at and the caller must look at every item.
    template <typename Visit>
    bool visit(const BBox &box, float margin, Visit visit) const
    {
        long x0, y0, x1, y1;
        if (!cells(box, margin, &x0, &y0, &x1, &y1))
            return false;
        for (long x = x0; x <= x1; x++)
            for (long y = y0; y <= y1; y++) {
                auto cell = grid_.find(key(x, y));
                if (cell == grid_.end())
                    continue;
                for (Item item : cell->second)
                    visit(item);
            }
        for (Item item : wideList_)
            visit(item);
        return true;
    }

private:
    static constexpr float kCell = 16.0f;
    static uint64_t key(long x, long y)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
    }
    // The cells a box covers; false when it covers more than kMaxCells or its
    // corners are not finite, so that a far-reaching item never makes the
    // grid huge nor overflows the cell numbers.
    static bool cells(const BBox &b, float margin, long *x0, long *y0, long *x1, long *y1)
    {
        double lo[2] = {std::floor((double(b.xmin) - margin) / kCell),
                        std::floor((double(b.ymin) - margin) / kCell)};
        double hi[2] = {std::floor((double(b.xmax) + margin) / kCell),
                        std::floor((double(b.ymax) + margin) / kCell)};
        for (int i = 0; i < 2; i++)
            if (!std::isfinite(lo[i]) || !std::isfinite(hi[i]) || hi[i] < lo[i] ||
                std::fabs(lo[i]) > kMaxCoord || std::fabs(hi[i]) > kMaxCoord)
                return false;
        if ((hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) > kMaxCells)
            return false;
        *x0 = static_cast<long>(lo[0]);
        *y0 = static_cast<long>(lo[1]);
        *x1 = static_cast<long>(hi[0]);
        *y1 = static_cast<long>(hi[1]);
        return true;
    }
    static constexpr double kMaxCells = 4096;
    static constexpr double kMaxCoord = 1e9;
    std::unordered_map<uint64_t, std::vector<Item>> grid_;
    std::unordered_set<Item> wide_;
    std::vector<Item> wideList_;  // in the order they were filed
};
