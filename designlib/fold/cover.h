// Where in the plane the leaves below each node of a work tree lie, as a
// grid of cells. The pair descents of the fold build (crossing splits,
// overlap splits) walk trees balanced over the design's key order; where key
// order is not drawing order (a file numbered by the reader, wrapping every
// ~655 elements, or items renumbered) every subtree's box spans the sheet
// and box tests prune nothing until the leaves. The cells prune by place:
// two nodes whose cells share none have no pair of leaves near each other,
// so the descent can pass them over without changing which leaf pairs it
// compares, or in which order.
#pragma once

#include <cstdint>
#include <vector>

#include "designlib/doc/layer.h"

// The cells of every node of one or two trees, taken when built. Pieces cut
// from a leaf later lie inside it, so the cells stay a cover of the subtree;
// nodes made later have no cells and are never passed over.
struct NodeCover {
    float x0 = 0, y0 = 0, cellW = 1, cellH = 1;
    // Per node: the first row and the row count, and where its rows start
    // in words (one 64-bit word a row, a bit a column).
    struct Rows {
        uint32_t offset;
        uint8_t first;
        uint8_t count;
        // The node's cells of a grid 8 times finer, sorted, where there are
        // few of them (kFineNone where there are more): nodes of a few
        // leaves whose coarse cells meet are told apart by these.
        uint16_t fineCount;
        uint32_t fineOffset;
    };
    // Node -> rows, open addressing (a power of two of slots, a null key
    // free): looked up for every node pair the descents test.
    std::vector<const LayerNode *> keys;
    std::vector<Rows> rows;
    size_t count = 0;
    std::vector<uint64_t> words;
    std::vector<uint32_t> fine;

    bool empty() const { return count == 0; }
};

// Builds the cover of the trees below a and b (b may be a or null), each
// leaf's box widened by margin. When either tree has fewer than minLeaves
// leaves there is no cover (nothing is passed over): the grid would cost
// more than it saves.
void coverBuild(NodeCover *cover, const LayerNode *a, const LayerNode *b, float margin, int minLeaves);

// False only when both nodes have cells and share none: then no leaf below
// one lies within the margin of a leaf below the other.
bool coverMayMeet(NodeCover *cover, const LayerNode *a, const LayerNode *b);
