// Leaf index: the leaves of a layer tree filed by their boxes, for the fold
// passes' region searches. A design's trees are balanced over its key order,
// and where the keys do not follow the drawing every subtree's box spans the
// sheet, so that a region query down the tree prunes nothing until the
// leaves; the index finds the same leaves from a grid of their boxes and
// hands them out in the tree's order, so that what the passes do with them
// does not change.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "designlib/core/elem.h"
#include "designlib/core/geom.h"
#include "designlib/doc/layer.h"
#include "designlib/fold/boxgrid.h"

class TreeLeafIndex {
public:
    // Whether region queries down the tree would walk far more of it than
    // they hand out: the half-perimeters of the nodes four levels below the
    // root add up to more than kScatteredRatio times the root's (a tree
    // balanced over an order that follows the drawing stays near 1, or 2
    // for elements round an outline; one over scattered keys near 16). An
    // index pays for its filing only there.
    static bool scattered(const LayerNode *root);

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
    LayerNode *leafOf(const DesignElement *element);
    // Files the leaf again under its present box, after its element moved
    // (the tree's shape must not have changed).
    void refresh(LayerNode *leaf);

private:
    void numberLeaves();
    void cellRange(const BBox &b, int *c0, int *r0, int *c1, int *r1) const;
    bool inAncestors(const LayerNode *leaf) const;
    bool reached(int rank, const BBox &region) const;

    LayerNode *root_;
    bool usable_ = true;
    bool plain_ = true;
    std::vector<LayerNode *> leaves_;  // in the tree's order
    // Per leaf: its box lies inside every ancestor's, so that meeting the
    // region itself is meeting it all the way down (a layer of type 991
    // lends a branch its own box alone, which need not hold the leaf).
    std::vector<uint8_t> inAncestors_;
    // The grid: columns x rows cells over the bounded leaves' boxes, each
    // cell's leaves in cellItem from cellStart[cell]; leaves over more cells
    // than kMaxItemCells, unbounded or not finite, are looked at by every
    // search (wide_), and leaves filed again after a move go to moved_.
    BBox bounds_;
    int columns_ = 0, rows_ = 0;
    float cellWidth_ = 1, cellHeight_ = 1;
    std::vector<int> cellStart_, cellItem_;
    std::vector<int> wide_;
    BoxGrid<int> moved_;
    // Made when refresh or leafOf first asks.
    std::unordered_map<const LayerNode *, int> rank_;
    std::unordered_map<const DesignElement *, LayerNode *> leafByElement_;
};
