// Leaf index over a layer tree: see leafindex.h.
#include "designlib/fold/leafindex.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// About two cells a leaf, at most this many a side, so that a sheet of many
// thousand small teeth gets cells of a few teeth each.
const int kMaxSide = 1024;
// A leaf over more cells than this (a line along the sheet) is looked at by
// every search instead of filling the grid.
const int kMaxItemCells = 256;

bool finiteBox(const BBox &b)
{
    return std::isfinite(b.xmin) && std::isfinite(b.ymin) && std::isfinite(b.xmax) && std::isfinite(b.ymax);
}

// Cells a side for a span of v cells: 1 to kMaxSide, whatever the bounds (a
// damaged coordinate can make v huge or not a number).
int sideCount(double v)
{
    if (!(v >= 1.0))
        return 1;
    return v >= kMaxSide ? kMaxSide : static_cast<int>(v);
}

int clampCell(float v, int count)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= static_cast<float>(count - 1))
        return count - 1;
    return static_cast<int>(v);
}

}  // namespace

bool TreeLeafIndex::scattered(const LayerNode *root)
{
    const double kScatteredRatio = 6;
    const int kLevels = 4;
    if (root == nullptr || root->type == NODE_LEAF)
        return false;
    auto halfPerimeter = [](const LayerNode *n) {
        return static_cast<double>(n->box.xmax - n->box.xmin) + static_cast<double>(n->box.ymax - n->box.ymin);
    };
    std::vector<const LayerNode *> level = {root};
    for (int depth = 0; depth < kLevels; depth++) {
        std::vector<const LayerNode *> below;
        for (const LayerNode *n : level) {
            if (n->type == NODE_LEAF || n->left == nullptr) {
                below.push_back(n);
                continue;
            }
            below.push_back(n->left);
            if (n->right != nullptr)
                below.push_back(n->right);
        }
        level.swap(below);
    }
    double sum = 0;
    for (const LayerNode *n : level)
        sum += halfPerimeter(n);
    // Not finite or no extent: nothing to judge by, and a query is no worse.
    double whole = halfPerimeter(root);
    return whole > 0 && std::isfinite(whole) && sum > kScatteredRatio * whole;
}

TreeLeafIndex::TreeLeafIndex(LayerNode *root) : root_(root)
{
    // The query's walk: down the left child first, layers entered. Each
    // entry carries the common part of its ancestors' boxes (unbounded ones
    // left out), which a leaf's box must lie in for inAncestors_.
    struct Entry {
        LayerNode *node;
        BBox common;
        bool broken;  // an ancestor's box is not a number: leaves take the full test
    };
    BBox everywhere = {-INFINITY, -INFINITY, INFINITY, INFINITY};
    std::vector<Entry> stack = {{root, everywhere, false}};
    geomBBoxEmpty(&bounds_);
    size_t bounded = 0;
    while (!stack.empty()) {
        Entry entry = stack.back();
        stack.pop_back();
        LayerNode *n = entry.node;
        if (n == nullptr)
            continue;
        if (n->type == NODE_INSTANCE || (n->info != nullptr && n->info->instance != nullptr)) {
            usable_ = false;
            leaves_.clear();
            inAncestors_.clear();
            return;
        }
        if (n->info != nullptr)
            plain_ = false;
        if (n->type == NODE_LEAF) {
            const BBox &b = n->box;
            const BBox &c = entry.common;
            bool inside =
                !entry.broken && c.xmin <= b.xmin && c.ymin <= b.ymin && c.xmax >= b.xmax && c.ymax >= b.ymax;
            leaves_.push_back(n);
            inAncestors_.push_back(inside ? 1 : 0);
            if (!n->unbounded && finiteBox(b)) {
                geomBBoxUnion(&b, &bounds_);
                bounded++;
            }
            continue;
        }
        BBox common = entry.common;
        bool broken = entry.broken;
        if (!n->unbounded) {
            const BBox &b = n->box;
            broken = broken || std::isnan(b.xmin) || std::isnan(b.ymin) || std::isnan(b.xmax) || std::isnan(b.ymax);
            common.xmin = std::fmax(common.xmin, n->box.xmin);
            common.ymin = std::fmax(common.ymin, n->box.ymin);
            common.xmax = std::fmin(common.xmax, n->box.xmax);
            common.ymax = std::fmin(common.ymax, n->box.ymax);
        }
        stack.push_back({n->right, common, broken});
        stack.push_back({n->left, common, broken});
    }
    if (bounded > 0) {
        float width = std::fmax(bounds_.xmax - bounds_.xmin, 0.01f);
        float height = std::fmax(bounds_.ymax - bounds_.ymin, 0.01f);
        double side = std::sqrt(double(width) * height / (2.0 * static_cast<double>(bounded)));
        columns_ = sideCount(width / side);
        rows_ = sideCount(height / side);
        cellWidth_ = width / static_cast<float>(columns_);
        cellHeight_ = height / static_cast<float>(rows_);
    }
    size_t cells = static_cast<size_t>(columns_) * static_cast<size_t>(rows_);
    cellStart_.assign(cells + 1, 0);
    std::vector<uint8_t> filed(leaves_.size(), 0);
    for (int pass = 0; pass < 2; pass++) {
        for (size_t i = 0; i < leaves_.size(); i++) {
            const LayerNode *leaf = leaves_[i];
            if (pass == 0) {
                if (cells == 0 || leaf->unbounded || !finiteBox(leaf->box)) {
                    wide_.push_back(static_cast<int>(i));
                    continue;
                }
            } else if (!filed[i]) {
                continue;
            }
            int c0, r0, c1, r1;
            cellRange(leaf->box, &c0, &r0, &c1, &r1);
            if (pass == 0 && (c1 - c0 + 1) * (r1 - r0 + 1) > kMaxItemCells) {
                wide_.push_back(static_cast<int>(i));
                continue;
            }
            filed[i] = 1;
            for (int r = r0; r <= r1; r++)
                for (int c = c0; c <= c1; c++) {
                    size_t cell = static_cast<size_t>(r) * static_cast<size_t>(columns_) + static_cast<size_t>(c);
                    if (pass == 0)
                        cellStart_[cell + 1]++;
                    else
                        cellItem_[static_cast<size_t>(cellStart_[cell]++)] = static_cast<int>(i);
                }
        }
        if (pass == 0) {
            for (size_t c = 0; c < cells; c++)
                cellStart_[c + 1] += cellStart_[c];
            cellItem_.resize(static_cast<size_t>(cellStart_[cells]));
        } else {
            // Filling moved each start onto the next cell's: move them back.
            for (size_t c = cells; c > 0; c--)
                cellStart_[c] = cellStart_[c - 1];
            cellStart_[0] = 0;
        }
    }
}

void TreeLeafIndex::cellRange(const BBox &b, int *c0, int *r0, int *c1, int *r1) const
{
    *c0 = clampCell((b.xmin - bounds_.xmin) / cellWidth_, columns_);
    *c1 = clampCell((b.xmax - bounds_.xmin) / cellWidth_, columns_);
    *r0 = clampCell((b.ymin - bounds_.ymin) / cellHeight_, rows_);
    *r1 = clampCell((b.ymax - bounds_.ymin) / cellHeight_, rows_);
}

bool TreeLeafIndex::inAncestors(const LayerNode *leaf) const
{
    const BBox &b = leaf->box;
    for (const LayerNode *a = leaf->parent; a != nullptr; a = a->parent) {
        if (!a->unbounded && !(a->box.xmin <= b.xmin && a->box.ymin <= b.ymin && a->box.xmax >= b.xmax &&
                               a->box.ymax >= b.ymax))
            return false;
        if (a == root_)
            return true;
    }
    return false;
}

std::vector<LayerNode *> TreeLeafIndex::leavesMeeting(const BBox &region) const
{
    std::vector<int> found;
    auto consider = [&](int rank) {
        if (reached(rank, region))
            found.push_back(rank);
    };
    for (int rank : wide_)
        consider(rank);
    if (!(region.xmin <= region.xmax && region.ymin <= region.ymax)) {
        // An empty or not-a-number region meets no bounded box.
    } else if (columns_ > 0) {
        int c0, r0, c1, r1;
        cellRange(region, &c0, &r0, &c1, &r1);
        for (int r = r0; r <= r1; r++)
            for (int c = c0; c <= c1; c++) {
                size_t cell = static_cast<size_t>(r) * static_cast<size_t>(columns_) + static_cast<size_t>(c);
                for (int k = cellStart_[cell]; k < cellStart_[cell + 1]; k++)
                    consider(cellItem_[static_cast<size_t>(k)]);
            }
    }
    if (!moved_.visit(region, 0, consider))
        for (auto &entry : rank_)
            consider(entry.second);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<LayerNode *> out;
    out.reserve(found.size());
    for (int rank : found)
        out.push_back(leaves_[static_cast<size_t>(rank)]);
    return out;
}

void TreeLeafIndex::numberLeaves()
{
    if (!rank_.empty() || leaves_.empty())
        return;
    for (size_t i = 0; i < leaves_.size(); i++) {
        rank_[leaves_[i]] = static_cast<int>(i);
        if (leaves_[i]->element != nullptr)
            leafByElement_[leaves_[i]->element] = leaves_[i];
    }
}

LayerNode *TreeLeafIndex::leafOf(const DesignElement *element)
{
    numberLeaves();
    auto it = leafByElement_.find(element);
    return it == leafByElement_.end() ? nullptr : it->second;
}

void TreeLeafIndex::refresh(LayerNode *leaf)
{
    numberLeaves();
    auto it = rank_.find(leaf);
    if (it == rank_.end())
        return;
    inAncestors_[static_cast<size_t>(it->second)] = inAncestors(leaf) ? 1 : 0;
    moved_.add(it->second, leaf->box);
}

// Whether the query's walk reaches the leaf and examines it: no node on
// the way down, the leaf included, prunes it.
bool TreeLeafIndex::reached(int rank, const BBox &region) const
{
    const LayerNode *leaf = leaves_[static_cast<size_t>(rank)];
    if (inAncestors_[static_cast<size_t>(rank)])
        return leaf->unbounded || geomBBoxOverlap(&leaf->box, &region);
    for (const LayerNode *n = leaf; n != nullptr; n = n->parent) {
        if (!n->unbounded && !geomBBoxOverlap(&n->box, &region))
            return false;
        if (n == root_)
            return true;
    }
    return false;
}
