// Leaf index over a layer tree: see leafindex.h.
#include "designlib/fold/leafindex.h"

#include <algorithm>

TreeLeafIndex::TreeLeafIndex(LayerNode *root) : root_(root)
{
    // The query's walk: down the left child first, layers entered.
    std::vector<LayerNode *> stack = {root};
    while (!stack.empty()) {
        LayerNode *n = stack.back();
        stack.pop_back();
        if (n == nullptr)
            continue;
        if (n->type == NODE_INSTANCE || (n->info != nullptr && n->info->instance != nullptr)) {
            usable_ = false;
            leaves_.clear();
            rank_.clear();
            leafByElement_.clear();
            return;
        }
        if (n->info != nullptr)
            plain_ = false;
        if (n->type == NODE_LEAF) {
            int rank = static_cast<int>(leaves_.size());
            rank_[n] = rank;
            if (n->element != nullptr)
                leafByElement_[n->element] = n;
            leaves_.push_back(n);
            grid_.add(rank, n->box);
            continue;
        }
        stack.push_back(n->right);
        stack.push_back(n->left);
    }
}

std::vector<LayerNode *> TreeLeafIndex::leavesMeeting(const BBox &region) const
{
    std::vector<int> found;
    auto consider = [&](int rank) {
        if (reached(leaves_[rank], region))
            found.push_back(rank);
    };
    if (!grid_.visit(region, 0, consider))
        for (int rank = 0; rank < static_cast<int>(leaves_.size()); rank++)
            consider(rank);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<LayerNode *> out;
    out.reserve(found.size());
    for (int rank : found)
        out.push_back(leaves_[rank]);
    return out;
}

LayerNode *TreeLeafIndex::leafOf(const DesignElement *element) const
{
    auto it = leafByElement_.find(element);
    return it == leafByElement_.end() ? nullptr : it->second;
}

void TreeLeafIndex::refresh(LayerNode *leaf)
{
    auto it = rank_.find(leaf);
    if (it != rank_.end())
        grid_.add(it->second, leaf->box);
}

// Whether the query's walk reaches the leaf and examines it: no node on
// the way down, the leaf included, prunes it.
bool TreeLeafIndex::reached(const LayerNode *leaf, const BBox &region) const
{
    for (const LayerNode *n = leaf; n != nullptr; n = n->parent) {
        if (!n->unbounded && !geomBBoxOverlap(&n->box, &region))
            return false;
        if (n == root_)
            return true;
    }
    return false;
}
