// Leaf index over a layer tree: see leafindex.h.
#include "designlib/planar/leafindex.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "designlib/core/xform.h"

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
        if (n->info != nullptr) {
            plain_ = false;
            plainBelowRoot_ = plainBelowRoot_ && n == root;
        }
        if (n->type == NODE_LEAF) {
            const BBox &b = n->box;
            const BBox &c = entry.common;
            bool inside =
                !entry.broken && c.xmin <= b.xmin && c.ymin <= b.ymin && c.xmax >= b.xmax && c.ymax >= b.ymax;
            leaves_.push_back(n);
            inAncestors_.push_back(inside ? 1 : 0);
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
    cells_.file(leaves_.size(), [this](size_t i) -> const BBox * {
        const LayerNode *leaf = leaves_[i];
        return leaf->unbounded ? nullptr : &leaf->box;
    });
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
    cells_.visit(region, consider);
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

ListLeafIndex::ListLeafIndex(std::vector<const DesignElement *> elements) : elements_(std::move(elements))
{
    boxes_.resize(elements_.size());
    for (size_t i = 0; i < elements_.size(); i++) {
        const DesignElement *e = elements_[i];
        if (e == nullptr || (e->kind != ELEM_LINE && e->kind != ELEM_BEZIER)) {
            usable_ = false;
            return;
        }
        BBox &b = boxes_[i];
        elemBBox(e, &b);
        // A box not a number would spoil its ancestors' boxes in the tree,
        // which then prune leaves this index hands out.
        if (std::isnan(b.xmin) || std::isnan(b.ymin) || std::isnan(b.xmax) || std::isnan(b.ymax)) {
            usable_ = false;
            return;
        }
    }
    cells_.file(boxes_.size(), [this](size_t i) { return &boxes_[i]; });
}

void ListLeafIndex::meeting(const BBox &region, std::vector<int> *out) const
{
    out->clear();
    if (!usable_)
        return;
    cells_.visit(region, [&](int i) {
        if (geomBBoxOverlap(&boxes_[static_cast<size_t>(i)], &region))
            out->push_back(i);
    });
    std::sort(out->begin(), out->end());
    out->erase(std::unique(out->begin(), out->end()), out->end());
}
