// Leaf index: the leaves of a layer tree filed by their boxes, for the fold
// passes' region searches. A design's trees are balanced over its key order,
// and where the keys do not follow the drawing every subtree's box spans the
// sheet, so that a region query down the tree prunes nothing until the
// leaves; the index finds the same leaves from a grid of their boxes and
// hands them out in the tree's order, so that what the passes do with them
// does not change.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "designlib/core/elem.h"
#include "designlib/core/geom.h"
#include "designlib/doc/filter.h"
#include "designlib/doc/layer.h"
#include "designlib/doc/query.h"
#include "designlib/planar/boxgrid.h"

// Numbered items filed by their boxes in a grid of cells over the boxes'
// bounds, about two cells an item and at most kMaxSide a side, so that a
// sheet of many thousand small teeth gets cells of a few teeth each. An
// item without a box, with a box not finite or over more than
// kMaxItemCells cells (a line along the sheet) is looked at by every
// search instead of filling the grid.
class LeafCells {
public:
    static const int kMaxSide = 1024;
    static const int kMaxItemCells = 256;

    // Files the items 0 to count - 1 by the box boxOf(i) points at (null for
    // an unbounded item).
    template <typename BoxOf>
    void file(size_t count, BoxOf boxOf);
    // Calls consider(i) for every item filed where the region lies and every
    // item each search looks at, some more than once, in no set order.
    template <typename Consider>
    void visit(const BBox &region, Consider consider) const;
    // The cell of a coordinate v cells from the grid's start, 0 to count - 1
    // (a coordinate not a number goes to the first); the contour walk's
    // probe grid files by the same rule.
    static int clampCell(float v, int count)
    {
        if (!(v > 0.0f))
            return 0;
        if (v >= static_cast<float>(count - 1))
            return count - 1;
        return static_cast<int>(v);
    }

private:
    static bool finiteBox(const BBox &b)
    {
        return std::isfinite(b.xmin) && std::isfinite(b.ymin) && std::isfinite(b.xmax) && std::isfinite(b.ymax);
    }
    // Cells a side for a span of v cells: 1 to kMaxSide, whatever the bounds
    // (a damaged coordinate can make v huge or not a number).
    static int sideCount(double v)
    {
        if (!(v >= 1.0))
            return 1;
        return v >= kMaxSide ? kMaxSide : static_cast<int>(v);
    }
    void cellRange(const BBox &b, int *c0, int *r0, int *c1, int *r1) const
    {
        *c0 = clampCell((b.xmin - bounds_.xmin) / cellWidth_, columns_);
        *c1 = clampCell((b.xmax - bounds_.xmin) / cellWidth_, columns_);
        *r0 = clampCell((b.ymin - bounds_.ymin) / cellHeight_, rows_);
        *r1 = clampCell((b.ymax - bounds_.ymin) / cellHeight_, rows_);
    }

    BBox bounds_ = {0, 0, 0, 0};
    int columns_ = 0, rows_ = 0;
    float cellWidth_ = 1, cellHeight_ = 1;
    std::vector<int> cellStart_, cellItem_;  // each cell's items in cellItem from cellStart[cell]
    std::vector<int> wide_;
};

template <typename BoxOf>
void LeafCells::file(size_t count, BoxOf boxOf)
{
    geomBBoxEmpty(&bounds_);
    size_t bounded = 0;
    for (size_t i = 0; i < count; i++) {
        const BBox *b = boxOf(i);
        if (b != nullptr && finiteBox(*b)) {
            geomBBoxUnion(b, &bounds_);
            bounded++;
        }
    }
    columns_ = rows_ = 0;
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
    cellItem_.clear();
    wide_.clear();
    // Each filed item's cell range, counted into the cells' starts first.
    struct Range {
        int item, c0, r0, c1, r1;
    };
    std::vector<Range> filed;
    filed.reserve(count);
    for (size_t i = 0; i < count; i++) {
        const BBox *b = boxOf(i);
        if (cells == 0 || b == nullptr || !finiteBox(*b)) {
            wide_.push_back(static_cast<int>(i));
            continue;
        }
        Range g = {static_cast<int>(i), 0, 0, 0, 0};
        cellRange(*b, &g.c0, &g.r0, &g.c1, &g.r1);
        if ((g.c1 - g.c0 + 1) * (g.r1 - g.r0 + 1) > kMaxItemCells) {
            wide_.push_back(g.item);
            continue;
        }
        filed.push_back(g);
        for (int r = g.r0; r <= g.r1; r++)
            for (int c = g.c0; c <= g.c1; c++)
                cellStart_[static_cast<size_t>(r) * static_cast<size_t>(columns_) + static_cast<size_t>(c) + 1]++;
    }
    for (size_t c = 0; c < cells; c++)
        cellStart_[c + 1] += cellStart_[c];
    cellItem_.resize(static_cast<size_t>(cellStart_[cells]));
    for (const Range &g : filed)
        for (int r = g.r0; r <= g.r1; r++)
            for (int c = g.c0; c <= g.c1; c++) {
                size_t cell = static_cast<size_t>(r) * static_cast<size_t>(columns_) + static_cast<size_t>(c);
                cellItem_[static_cast<size_t>(cellStart_[cell]++)] = g.item;
            }
    // Filling moved each start onto the next cell's: move them back.
    for (size_t c = cells; c > 0; c--)
        cellStart_[c] = cellStart_[c - 1];
    cellStart_[0] = 0;
}

template <typename Consider>
void LeafCells::visit(const BBox &region, Consider consider) const
{
    for (int i : wide_)
        consider(i);
    // A region not a number meets no box; one turned inside out (its
    // minimum above its maximum) still meets the boxes that span it across
    // from its maximum to its minimum.
    if (std::isnan(region.xmin) || std::isnan(region.ymin) || std::isnan(region.xmax) || std::isnan(region.ymax) ||
        columns_ == 0)
        return;
    BBox span = region;
    if (span.xmin > span.xmax)
        std::swap(span.xmin, span.xmax);
    if (span.ymin > span.ymax)
        std::swap(span.ymin, span.ymax);
    int c0, r0, c1, r1;
    cellRange(span, &c0, &r0, &c1, &r1);
    for (int r = r0; r <= r1; r++)
        for (int c = c0; c <= c1; c++) {
            size_t cell = static_cast<size_t>(r) * static_cast<size_t>(columns_) + static_cast<size_t>(c);
            for (int k = cellStart_[cell]; k < cellStart_[cell + 1]; k++)
                consider(cellItem_[static_cast<size_t>(k)]);
        }
}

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
    // Whether no node below the root is a layer (the root may be one).
    bool plainBelowRoot() const { return plainBelowRoot_; }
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
    bool inAncestors(const LayerNode *leaf) const;
    bool reached(int rank, const BBox &region) const;

    LayerNode *root_;
    bool usable_ = true;
    bool plain_ = true;
    bool plainBelowRoot_ = true;
    std::vector<LayerNode *> leaves_;  // in the tree's order
    // Per leaf: its box lies inside every ancestor's, so that meeting the
    // region itself is meeting it all the way down (a layer of type 991
    // lends a branch its own box alone, which need not hold the leaf).
    std::vector<uint8_t> inAncestors_;
    // The leaves by their boxes when indexed; leaves filed again after a
    // move go to moved_.
    LeafCells cells_;
    BoxGrid<int> moved_;
    // Made when refresh or leafOf first asks.
    std::unordered_map<const LayerNode *, int> rank_;
    std::unordered_map<const DesignElement *, LayerNode *> leafByElement_;
};

// Whether every layer below the start of the query q passes its layer
// tests, so that the walk enters each one as it would a branch: no layer
// type criterion, no special-layer mode, no depth limit (instances aside).
inline bool queryLayersAllPass(const ElementQuery *q)
{
    const QueryFilter &filter = q->region->filter;
    if (q->layerMode != 0 || filter.maxDepth > 0)
        return false;
    for (const QueryCriterion *c = filter.criteria; c != nullptr; c = c->nextCrit)
        if (c->code == CRIT_LAYER_TYPE)
            return false;
    return true;
}

// Hands take every element the query q hands out, in the same order, and
// closes q. A point, segment or arc query (as queryOpen left it, not yet
// walked) over the index's tree, whose layers below the root all pass (see
// queryLayersAllPass), without a transform, copies, layer markers or level
// ranges, takes the leaves from the index instead of walking the tree: over
// keys that do not follow the drawing the walk prunes nothing until the
// leaves. Any other query walks the tree, as does any with a null index.
// The index must be of the tree as it is now: a change of the tree's shape
// or of a leaf's box since it was made leaves it stale.
template <typename Take>
void treeLeafIndexEach(const TreeLeafIndex *index, ElementQuery *q, Take take)
{
    if (q == nullptr)
        return;
    const bool indexed = index != nullptr && index->usable() && q->firstCall && q->depth == 1 &&
                         q->nodes[0] == index->root() &&
                         (q->regionType == QUERY_POINT || q->regionType == QUERY_SEGMENT ||
                          q->regionType == QUERY_ARC) &&
                         !q->copy && !q->markerMode && !q->partialReport && q->levelRangeCount == 0 &&
                         !q->scope.xformFlag && q->scope.pathCount == 0 &&
                         (index->plainBelowRoot() || queryLayersAllPass(q));
    if (!indexed) {
        DesignElement *e;
        while ((q = queryNext(&q, &e)) != nullptr)
            take(e);
        return;
    }
    // What the walk's candidate test asks of a leaf's element.
    const QueryFilter *filter = &q->region->filter;
    const bool designFlag = q->design != nullptr;
    for (LayerNode *leaf : index->leavesMeeting(q->region->box)) {
        DesignElement *e = leaf->element;
        if (e == nullptr || (e->kind != ELEM_LINE && e->kind != ELEM_GUIDE && e->kind != ELEM_BEZIER))
            continue;
        if (filterTestElement(designFlag, filter, e))
            take(e);
    }
    queryClose(&q);
}

// The leaves of the plain tree layerBuild makes of copies of a list of lines
// and Beziers, without the tree: a region query over that tree hands out
// the leaves whose boxes meet the region (each branch's box is the union of
// its children's, so it never prunes a leaf that meets the region), in list
// order, which this index gives from a grid of the elements' boxes. It
// keeps pointers to the elements, which must outlive it unchanged in place.
class ListLeafIndex {
public:
    // Not usable (every search then finds nothing) when the list holds
    // anything but lines and Beziers, or a box that is not a number.
    explicit ListLeafIndex(std::vector<const DesignElement *> elements);
    bool usable() const { return usable_; }
    const std::vector<const DesignElement *> &elements() const { return elements_; }
    const DesignElement *element(int i) const { return elements_[static_cast<size_t>(i)]; }
    // The box the tree's leaf would carry.
    const BBox &box(int i) const { return boxes_[static_cast<size_t>(i)]; }
    // The list positions of the elements whose boxes meet the region
    // (strictly), ascending, into *out.
    void meeting(const BBox &region, std::vector<int> *out) const;

private:
    std::vector<const DesignElement *> elements_;
    std::vector<BBox> boxes_;
    bool usable_ = true;
    LeafCells cells_;
};
