// Leaf index: the leaves of a layer tree filed by their boxes, for the fold
// passes' region searches. A design's trees are balanced over its key order,
// and where the keys do not follow the drawing every subtree's box spans the
// sheet, so that a region query down the tree prunes nothing until the
// leaves; the index finds the same leaves from a grid of their boxes and
// hands them out in the tree's order, so that what the passes do with them
// does not change.
#pragma once

#include <unordered_map>
#include <vector>

#include "designlib/core/elem.h"
#include "designlib/core/geom.h"
#include "designlib/doc/layer.h"
#include "designlib/fold/boxgrid.h"

class TreeLeafIndex {
public:
    // Files every leaf below root. A tree that places another design is not
    // indexed (usable() is then false and callers query the tree).
    explicit TreeLeafIndex(LayerNode *root);
    bool usable() const { return usable_; }
    // Whether the tree holds no layer at all (as layerBuild makes one).
    bool plain() const { return plain_; }
    LayerNode *root() const { return root_; }
    // The leaves a region query with this box examines as candidates, in
    // the tree's order: those whose own box and every ancestor's box up to
    // the root meet it (strictly, as the query's pruning has it) or are
    // unbounded.
    std::vector<LayerNode *> leavesMeeting(const BBox &region) const;
    // The indexed leaf of the element, or null.
    LayerNode *leafOf(const DesignElement *element) const;
    // Files the leaf again under its present box, after its element moved.
    void refresh(LayerNode *leaf);

private:
    bool reached(const LayerNode *leaf, const BBox &region) const;

    LayerNode *root_;
    bool usable_ = true;
    bool plain_ = true;
    std::vector<LayerNode *> leaves_;  // in the tree's order
    std::unordered_map<const LayerNode *, int> rank_;
    std::unordered_map<const DesignElement *, LayerNode *> leafByElement_;
    BoxGrid<int> grid_;
};
