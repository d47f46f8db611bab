// Overlap splitting: a table of small layer fixtures, each run and then
// compared piece by piece with what must remain; every result tree is also
// checked for key order, leaf keys, parent links and box containment.
#include "designlib/planar/split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "designlib/planar/leafpairs.h"
#include "designlib/planar/workbound.h"
#include "support/layer_fixture.h"
#include "support/serrated_ring.h"

namespace {

using layerfix::arc;
using layerfix::insert;
using layerfix::line;
using layerfix::sublayer;

struct Piece {
    int key;
    int lineType;
    float x1, y1, x2, y2;
};

// Every element below the layer, in tree order, nested layers included.
void collect(const LayerNode *node, std::vector<const DesignElement *> *out)
{
    if (node == nullptr)
        return;
    if (node->type == NODE_LEAF) {
        if (node->element != nullptr)
            out->push_back(node->element);
        return;
    }
    collect(node->left, out);
    collect(node->right, out);
}

std::vector<Piece> splitPieces(const LayerNode *layer)
{
    std::vector<const DesignElement *> elements;
    collect(layer, &elements);
    std::vector<Piece> out;
    for (const DesignElement *e : elements) {
        const Segment &s = e->line.seg;
        out.push_back({e->orderKey, e->lineType, s.start.x, s.start.y, s.end.x, s.end.y});
    }
    return out;
}

std::string splitDescribe(const std::vector<Piece> &list)
{
    std::string text;
    char buffer[128];
    for (const Piece &p : list) {
        std::snprintf(buffer, sizeof(buffer), "[%d t%d (%.3f,%.3f)-(%.3f,%.3f)] ", p.key, p.lineType, p.x1,
                      p.y1, p.x2, p.y2);
        text += buffer;
    }
    return text;
}

bool samePieces(const std::vector<Piece> &got, const std::vector<Piece> &want)
{
    if (got.size() != want.size())
        return false;
    for (size_t i = 0; i < got.size(); i++) {
        const Piece &g = got[i], &w = want[i];
        if (g.key != w.key || g.lineType != w.lineType)
            return false;
        if (std::fabs(g.x1 - w.x1) > 1e-3f || std::fabs(g.y1 - w.y1) > 1e-3f ||
            std::fabs(g.x2 - w.x2) > 1e-3f || std::fabs(g.y2 - w.y2) > 1e-3f)
            return false;
    }
    return true;
}

bool contains(const BBox &outer, const BBox &inner)
{
    const float slack = 1e-4f;
    return outer.xmin <= inner.xmin + slack && outer.ymin <= inner.ymin + slack &&
           outer.xmax >= inner.xmax - slack && outer.ymax >= inner.ymax - slack;
}

// What the splitting promises of a tree: keys in order, leaves carrying
// their element's key and box, parents linked, every box holding its
// children's (shortened leaves may leave their ancestors larger).
int checkSplitTree(const LayerNode *node)
{
    int faults = 0;
    if (node->type == NODE_LEAF) {
        if (node->element == nullptr)
            return 0;
        if (node->lowKey != node->element->orderKey || node->highKey != node->element->orderKey) {
            ADD_FAILURE() << "leaf key " << node->lowKey << " vs element " << node->element->orderKey;
            faults++;
        }
        BBox box;
        geomBBoxEmpty(&box);
        geomSegBBox(&node->element->line.seg, &box);
        if (!contains(node->box, box)) {
            ADD_FAILURE() << "leaf box misses its element at key " << node->lowKey;
            faults++;
        }
        return faults;
    }
    const LayerNode *l = node->left, *r = node->right;
    for (const LayerNode *c : {l, r}) {
        if (c == nullptr)
            continue;
        if (c->parent != node) {
            ADD_FAILURE() << "parent link";
            faults++;
        }
        if (!contains(node->box, c->box)) {
            ADD_FAILURE() << "box misses a child at keys " << node->lowKey;
            faults++;
        }
        faults += checkSplitTree(c);
    }
    if (l != nullptr && r != nullptr && l->highKey >= r->lowKey) {
        ADD_FAILURE() << "keys out of order: " << l->highKey << " >= " << r->lowKey;
        faults++;
    }
    if (node->info == nullptr && l != nullptr) {
        int hi = r != nullptr ? r->highKey : l->highKey;
        if (node->lowKey != l->lowKey || node->highKey != hi) {
            ADD_FAILURE() << "branch keys " << node->lowKey << ".." << node->highKey;
            faults++;
        }
    }
    return faults;
}

class SplitTest : public layerfix::PoolTest {};

struct SplitCase {
    const char *name;
    std::function<void(LayerNode *a)> build;  // one tree: a is split against itself
    std::vector<Piece> expected;
    float tolerance = 0.005f;
};

const float kPi = 3.14159265f;

TEST_F(SplitTest, OneTreeTable)
{
    const SplitCase cases[] = {
        {"types 1 and 2: the 2 goes",
         [](LayerNode *a) {
             insert(a, line(0, 0, 10, 0, 100, 2));
             insert(a, line(0, 0, 10, 0, 200, 1));
         },
         {{200, 1, 0, 0, 10, 0}}},
        {"equal types: one stays",
         [](LayerNode *a) {
             insert(a, line(0, 0, 10, 0, 100, 1));
             insert(a, line(10, 0, 0, 0, 200, 1));
         },
         {{200, 1, 10, 0, 0, 0}}},
        // Shorter than the tolerance (0.01 here, as the engine uses in one
        // place): along the long line it goes, across it it stays.
        {"short line on a long one goes",
         [](LayerNode *a) {
             insert(a, line(0, 0, 10, 0, 100, 1));
             insert(a, line(4, 0.001f, 4.008f, 0.001f, 200, 1));
         },
         {{100, 1, 0, 0, 10, 0}},
         0.01f},
        {"short line across a long one stays",
         [](LayerNode *a) {
             insert(a, line(0, 0, 10, 0, 100, 1));
             insert(a, line(4, -0.004f, 4, 0.004f, 200, 1));
         },
         {{100, 1, 0, 0, 10, 0}, {200, 1, 4, -0.004f, 4, 0.004f}},
         0.01f},
        {"end overlap: shortened to the covering line's end",
         [](LayerNode *a) {
             insert(a, line(0, 0, 10, 0, 100, 2));
             insert(a, line(6, 0, 15, 0, 200, 1));
         },
         {{100, 2, 0, 0, 6, 0}, {200, 1, 6, 0, 15, 0}}},
        {"covered middle: two pieces, the second with the next key",
         [](LayerNode *a) {
             insert(a, line(3, 0, 6, 0, 100, 1));
             insert(a, line(0, 0, 10, 0, 200, 2));
         },
         {{100, 1, 3, 0, 6, 0}, {200, 2, 0, 0, 3, 0}, {201, 2, 6, 0, 10, 0}}},
        {"covered middle, reversed cover",
         [](LayerNode *a) {
             insert(a, line(6, 0, 3, 0, 100, 1));
             insert(a, line(0, 0, 10, 0, 200, 2));
         },
         {{100, 1, 6, 0, 3, 0}, {200, 2, 0, 0, 3, 0}, {201, 2, 6, 0, 10, 0}}},
        {"a line never lies on an arc",
         [](LayerNode *a) {
             // Within 0.002 of the line all along, yet never cut.
             insert(a, arc(0, -1000, 1000, kPi / 2 + 0.002f, -0.004f, 100, 2));
             insert(a, line(-5, 0, 5, 0, 200, 1));
         },
         {{100, 2, -2, -0.002f, 2, -0.002f}, {200, 1, -5, 0, 5, 0}}},
        {"crossing lines stay whole",
         [](LayerNode *a) {
             insert(a, line(0, 0, 10, 10, 100, 1));
             insert(a, line(0, 10, 10, 0, 200, 2));
         },
         {{100, 1, 0, 0, 10, 10}, {200, 2, 0, 10, 10, 0}}},
        {"parallel lines apart stay",
         [](LayerNode *a) {
             insert(a, line(0, 0, 10, 0, 100, 1));
             insert(a, line(0, 0.01f, 10, 0.01f, 200, 2));
         },
         {{100, 1, 0, 0, 10, 0}, {200, 2, 0, 0.01f, 10, 0.01f}}},
    };
    for (const SplitCase &c : cases) {
        LayerNode *a = layerNewNamed("A");
        c.build(a);
        splitOverlaps(a, a, c.tolerance);
        std::vector<Piece> got = splitPieces(a);
        EXPECT_TRUE(samePieces(got, c.expected)) << c.name << ": " << splitDescribe(got);
        EXPECT_EQ(checkSplitTree(a), 0) << c.name;
        nodeFreeTree(&a);
    }
}

// An arc lying on a longer arc of the same circle and running on past the
// longer arc's start: the start of the short arc projects near the long
// arc's end, and only the wrap-around correction cuts the right part.
TEST_F(SplitTest, ArcWrappingPastTheLongerArcsStart)
{
    const float r = 10;
    LayerNode *a = layerNewNamed("A");
    insert(a, arc(0, 0, r, 0, 5.5f, 100, 2));     // long arc, angles 0 .. 5.5
    insert(a, arc(0, 0, r, 5.7f, 1.1f, 200, 1));  // 5.7 .. 6.8 (past 2 pi to 0.517)
    splitOverlaps(a, a, 0.005f);
    std::vector<const DesignElement *> elements;
    collect(a, &elements);
    ASSERT_EQ(elements.size(), 2u);
    const Segment &y = elements[0]->line.seg;
    float end = 5.7f + 1.1f - 2 * kPi;
    EXPECT_NEAR(y.start.x, r * std::cos(end), 1e-3);
    EXPECT_NEAR(y.start.y, r * std::sin(end), 1e-3);
    EXPECT_NEAR(y.end.x, r * std::cos(5.5f), 1e-3);
    EXPECT_NEAR(y.end.y, r * std::sin(5.5f), 1e-3);
    EXPECT_NEAR(y.sweep, 5.5f - end, 1e-3);
    EXPECT_NEAR(y.length, r * (5.5f - end), 1e-2);
    EXPECT_EQ(checkSplitTree(a), 0);
    nodeFreeTree(&a);
}

TEST_F(SplitTest, ClassifyCodes)
{
    splitSetTolerance(0.005f);
    DesignElement *y = line(0, 0, 10, 0);
    const struct {
        float x1, y1, x2, y2;
        int code;
        float p1x, p2x;
    } cases[] = {
        {-1, 0, 11, 0, SPLIT_DELETE, 0, 10},
        {11, 0, -1, 0, SPLIT_DELETE, 0, 10},
        {-1, 0, 4, 0, SPLIT_KEEP, 4, 10},
        {4, 0, -1, 0, SPLIT_KEEP, 4, 10},
        {4, 0, 12, 0, SPLIT_KEEP, 0, 4},
        {12, 0, 4, 0, SPLIT_KEEP, 0, 4},
        {3, 0, 6, 0, SPLIT_HOLE, 3, 6},
        {6, 0, 3, 0, SPLIT_HOLE, 3, 6},
        {-4, 0, 0, 0, SPLIT_NONE, 0, 10},
        {10, 0, 14, 0, SPLIT_NONE, 0, 10},
        {3, 0.006f, 6, 0.006f, SPLIT_NONE, 0, 10},
    };
    for (const auto &c : cases) {
        DesignElement *x = line(c.x1, c.y1, c.x2, c.y2);
        int code;
        Point2 p1, p2;
        splitClassify(&x->line.seg, &y->line.seg, &code, &p1, &p2);
        EXPECT_EQ(code, c.code) << c.x1 << ".." << c.x2;
        EXPECT_NEAR(p1.x, c.p1x, 1e-4) << c.x1 << ".." << c.x2;
        EXPECT_NEAR(p2.x, c.p2x, 1e-4) << c.x1 << ".." << c.x2;
        elemFree(&x);
    }
    elemFree(&y);
}

TEST_F(SplitTest, TwoTreesCutOnlyTreeA)
{
    LayerNode *a = layerNewNamed("A");
    LayerNode *b = layerNewNamed("B");
    insert(a, line(2, 0, 5, 0, 100, 1));   // wholly on B: goes
    insert(a, line(8, 0, 14, 0, 200, 1));  // half on B: shortened
    insert(a, line(0, 5, 10, 5, 300, 1));  // B's short line lies on it
    insert(b, line(0, 0, 10, 0, 100, 9));
    insert(b, line(0, 5, 1, 5, 200, 9));  // B never gives way, whatever its type
    std::vector<Piece> before = splitPieces(b);
    splitOverlaps(a, b, 0.005f);
    EXPECT_TRUE(samePieces(splitPieces(b), before)) << splitDescribe(splitPieces(b));
    std::vector<Piece> want = {{200, 1, 10, 0, 14, 0}, {300, 1, 1, 5, 10, 5}};
    EXPECT_TRUE(samePieces(splitPieces(a), want)) << splitDescribe(splitPieces(a));
    EXPECT_EQ(checkSplitTree(a), 0);
    nodeFreeTree(&a);
    nodeFreeTree(&b);
}

TEST_F(SplitTest, SkippedLayerKindsNeitherCutNorCut)
{
    LayerInstance instance = {};
    const struct {
        int layerType;
        int attrCode;
        bool isInstance;
        bool skipped;
    } cases[] = {
        {11, 0, false, true},    {99, 0, false, true}, {991, 0, false, true}, {1500, 1, false, true},
        {1500, 0, false, false}, {0, 0, true, true},   {5, 3, false, false},
    };
    for (const auto &c : cases) {
        LayerNode *a = layerNewNamed("A");
        insert(a, line(0, 0, 10, 0, 100, 1));
        LayerNode *s = sublayer(a, "S", 200, c.layerType, c.attrCode);
        if (c.isInstance)
            s->info->instance = &instance;
        insert(s, line(2, 0, 6, 0, 100, 2));    // would go
        insert(s, line(-3, 0, 20, 0, 200, 2));  // would cut the main line away
        splitOverlaps(a, a, 0.005f);
        std::vector<Piece> got = splitPieces(a);
        if (c.skipped) {
            EXPECT_EQ(got.size(), 3u) << c.layerType << " " << splitDescribe(got);
            EXPECT_TRUE(samePieces({got[0]}, {{100, 1, 0, 0, 10, 0}})) << splitDescribe(got);
        } else {
            // The long type-2 line gives way to the main line: two pieces
            // stay outside it; the short one is deleted.
            EXPECT_EQ(got.size(), 3u) << c.layerType << " " << splitDescribe(got);
            EXPECT_TRUE(
                samePieces(got, {{100, 1, 0, 0, 10, 0}, {200, 2, -3, 0, 0, 0}, {201, 2, 10, 0, 20, 0}}))
                << c.layerType << " " << splitDescribe(got);
        }
        s->info->instance = nullptr;
        nodeFreeTree(&a);
    }
}

TEST_F(SplitTest, PriorRemovalMark)
{
    // No overlap anywhere: the marked element stays (no purge).
    LayerNode *a = layerNewNamed("A");
    insert(a, line(0, 0, 10, 0, 100, SPLIT_REMOVAL_MARK));
    insert(a, line(0, 0, 10, 0, 200, 1));  // lies on it, but a marked element is never cut...
    insert(a, line(0, 5, 10, 5, 300, 1));
    splitOverlaps(a, a, 0.005f);
    // ...and meeting it counts as an overlap, so the purge removes it.
    std::vector<Piece> got = splitPieces(a);
    EXPECT_TRUE(samePieces(got, {{200, 1, 0, 0, 10, 0}, {300, 1, 0, 5, 10, 5}})) << splitDescribe(got);
    nodeFreeTree(&a);

    a = layerNewNamed("A");
    insert(a, line(50, 50, 60, 50, 100, SPLIT_REMOVAL_MARK));
    insert(a, line(0, 5, 10, 5, 300, 1));
    splitOverlaps(a, a, 0.005f);
    EXPECT_EQ(splitPieces(a).size(), 2u);
    // With an overlap elsewhere, the far marked element is purged too.
    insert(a, line(0, 5, 10, 5, 400, 2));
    splitOverlaps(a, a, 0.005f);
    got = splitPieces(a);
    EXPECT_TRUE(samePieces(got, {{300, 1, 0, 5, 10, 5}})) << splitDescribe(got);
    EXPECT_EQ(checkSplitTree(a), 0);
    nodeFreeTree(&a);
}

TEST_F(SplitTest, DenseKeysAreShiftedNestedKeysAreNot)
{
    LayerNode *a = layerNewNamed("A");
    insert(a, line(3, 0, 6, 0, 50, 1));
    insert(a, line(0, 0, 10, 0, 100, 2));
    insert(a, line(0, 10, 1, 10, 101, 1));
    insert(a, line(0, 20, 1, 20, 102, 1));
    insert(a, line(0, 30, 1, 30, 103, 1));
    LayerNode *inner = sublayer(a, "IN", 104);
    insert(inner, line(0, 40, 1, 40, 101, 1));
    insert(inner, line(0, 50, 1, 50, 102, 1));
    insert(a, line(0, 60, 1, 60, 105, 1));
    insert(a, line(0, 70, 1, 70, 200, 1));
    splitOverlaps(a, a, 0.005f);
    EXPECT_EQ(layerfix::entryKeys(a), (std::vector<int>{50, 100, 101, 102, 103, 104, 105, 106, 200}));
    // Insertions may move a layer into another node: look it up again.
    inner = layerFind(nullptr, a, "IN");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(layerfix::entryKeys(inner), (std::vector<int>{101, 102}));
    std::vector<Piece> got = splitPieces(a);
    ASSERT_EQ(got.size(), 10u);
    EXPECT_TRUE(samePieces({got[1], got[2], got[3]},
                           {{100, 2, 0, 0, 3, 0}, {101, 2, 6, 0, 10, 0}, {102, 1, 0, 10, 1, 10}}))
        << splitDescribe(got);
    EXPECT_EQ(checkSplitTree(a), 0);
    nodeFreeTree(&a);
}

// A layer holding only the split element takes the second piece as its
// right child; a layer with items after it has the leaf split in place.
TEST_F(SplitTest, SplitInALayerOfOneElement)
{
    LayerNode *a = layerNewNamed("A");
    LayerNode *s = sublayer(a, "S", 100);
    insert(s, line(0, 0, 10, 0, 100, 2));
    insert(a, line(3, 0, 6, 0, 200, 1));
    splitOverlaps(a, a, 0.005f);
    s = layerFind(nullptr, a, "S");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(layerfix::entryKeys(s), (std::vector<int>{100, 101}));
    std::vector<Piece> got = splitPieces(a);
    EXPECT_TRUE(samePieces(got, {{100, 2, 0, 0, 3, 0}, {101, 2, 6, 0, 10, 0}, {200, 1, 3, 0, 6, 0}}))
        << splitDescribe(got);
    EXPECT_EQ(checkSplitTree(a), 0);
    nodeFreeTree(&a);
}

TEST_F(SplitTest, NoFreeKeyLeavesTheElementWhole)
{
    LayerNode *a = layerNewNamed("A");
    insert(a, line(3, 0, 6, 0, 50, 1));
    insert(a, line(0, 0, 10, 0, 29998, 2));
    insert(a, line(0, 10, 1, 10, 29999, 1));
    insert(a, line(0, 20, 1, 20, 30000, 1));
    std::vector<Piece> before = splitPieces(a);
    splitOverlaps(a, a, 0.005f);
    EXPECT_TRUE(samePieces(splitPieces(a), before)) << splitDescribe(splitPieces(a));
    EXPECT_EQ(checkSplitTree(a), 0);
    nodeFreeTree(&a);
}

TEST_F(SplitTest, DuplicateKeysTheMarkedOneGoes)
{
    LayerNode *a = layerNewNamed("A");
    insert(a, line(0, 50, 10, 50, 100, 1));  // same key, unmarked, elsewhere
    insert(a, line(0, 0, 10, 0, 100, 2));    // covered: marked
    insert(a, line(0, 0, 10, 0, 300, 1));
    splitOverlaps(a, a, 0.005f);
    std::vector<Piece> got = splitPieces(a);
    EXPECT_TRUE(samePieces(got, {{100, 1, 0, 50, 10, 50}, {300, 1, 0, 0, 10, 0}})) << splitDescribe(got);
    nodeFreeTree(&a);
}

// Many covered elements removed in one call: every one goes, nothing else,
// and the tree stays sound (the purge follows leaves that unlinking moves).
TEST_F(SplitTest, ManyDoubleLinesPurged)
{
    DesignElement *list = nullptr;
    for (int i = 0; i < 200; i++) {
        float y = static_cast<float>(i);
        elemAppend(&list, line(0, y, 10, y, 0, 1));
        elemAppend(&list, line(0, y, 10, y, 0, 2));
        elemAppend(&list, line(20, y, 20, y + 0.5f, 0, 1));
    }
    LayerNode *tree;
    layerBuild(list, 1, &tree);
    splitOverlaps(tree, tree, 0.005f);
    std::vector<Piece> got = splitPieces(tree);
    EXPECT_EQ(got.size(), 400u);
    for (const Piece &p : got)
        EXPECT_EQ(p.lineType, 1);
    EXPECT_EQ(checkSplitTree(tree), 0);
    nodeFreeTree(&tree);
}

}  // namespace

namespace {

// Every line of a serrated ring drawn twice (every other one backwards):
// with the lines shuffled every subtree's box spans the ring and the
// traversal goes by the list of near leaf pairs. One of each double goes,
// whatever the order, and the node pairs met stay about those of the ring
// in drawing order.
TEST_F(SplitTest, ShuffledDoubleLinesGoAsInDrawingOrder)
{
    auto design = [] {
        std::vector<DesignElement *> lines = serratedring::ring(1500), twice;
        for (DesignElement *e : lines) {
            twice.push_back(e);
            const Segment &s = e->line.seg;
            twice.push_back(twice.size() % 4 == 1 ? line(s.end.x, s.end.y, s.start.x, s.start.y, 0, 1)
                                                  : line(s.start.x, s.start.y, s.end.x, s.end.y, 0, 1));
        }
        return twice;
    };
    std::vector<std::vector<std::array<float, 4>>> kept(2);
    uint64_t visits[2];
    for (int shuffled = 0; shuffled < 2; shuffled++) {
        LayerNode *tree = serratedring::treeOf(design(), shuffled == 1, 29);
        const uint64_t before = leafPairsNodeVisits();
        splitOverlaps(tree, tree, GEOM_TOL);
        visits[shuffled] = leafPairsNodeVisits() - before;
        for (const Piece &p : splitPieces(tree)) {
            std::array<float, 4> k = {p.x1, p.y1, p.x2, p.y2};
            if (std::make_pair(k[2], k[3]) < std::make_pair(k[0], k[1]))
                k = {k[2], k[3], k[0], k[1]};
            kept[shuffled].push_back(k);
        }
        std::sort(kept[shuffled].begin(), kept[shuffled].end());
        EXPECT_EQ(checkSplitTree(tree), 0);
        nodeFreeTree(&tree);
    }
    std::vector<std::array<float, 4>> once;
    for (DesignElement *e : serratedring::ring(1500)) {
        const Segment &s = e->line.seg;
        std::array<float, 4> k = {s.start.x, s.start.y, s.end.x, s.end.y};
        if (std::make_pair(k[2], k[3]) < std::make_pair(k[0], k[1]))
            k = {k[2], k[3], k[0], k[1]};
        once.push_back(k);
        elemFree(&e);
    }
    std::sort(once.begin(), once.end());
    EXPECT_EQ(kept[0], once);
    EXPECT_EQ(kept[1], once);
    EXPECT_LT(visits[1], 3 * visits[0]) << visits[1] << " node pairs shuffled, " << visits[0] << " in order";
}

// The same doubled ring in a layer with two sub-layers holding third copies
// of a hundred of its lines: those of a layer of type 11 are neither cut
// nor cut anything, those of type 2 in a plain sub-layer give way. Keys in
// ring order or shuffled, the layer's tree grown one insertion at a time
// (deeper than a balanced one; with layers below, a lone pair is reached
// down its parent links). By the boxes alone the shuffled ring meets tens
// of times the node pairs of the ring in order.
TEST_F(SplitTest, ShuffledDoubleLinesInLayersGoAsInDrawingOrder)
{
    std::vector<std::vector<std::array<float, 4>>> kept(2);
    uint64_t visits[2];
    for (int shuffled = 0; shuffled < 2; shuffled++) {
        std::vector<DesignElement *> ring = serratedring::ring(1500), twice;
        for (DesignElement *e : ring) {
            twice.push_back(e);
            const Segment &s = e->line.seg;
            twice.push_back(line(s.start.x, s.start.y, s.end.x, s.end.y, 0, 1));
        }
        std::vector<int> keys(twice.size());
        for (size_t i = 0; i < keys.size(); i++)
            keys[i] = 100 + 2 * (int)i;
        std::mt19937 rng(31);
        std::vector<size_t> arrival(twice.size());
        for (size_t i = 0; i < arrival.size(); i++)
            arrival[i] = i;
        std::shuffle(arrival.begin(), arrival.end(), rng);
        if (shuffled == 1)
            std::shuffle(keys.begin(), keys.end(), rng);
        LayerNode *a = layerNewNamed("A");
        const int last = 100 + 2 * (int)twice.size();
        LayerNode *kept11 = sublayer(a, "S", last + 10, 11);
        LayerNode *plain = sublayer(a, "T", last + 20, 5);
        for (int i = 0; i < 100; i++) {
            const Segment &s = ring[15 * i]->line.seg;
            insert(kept11, line(s.start.x, s.start.y, s.end.x, s.end.y, 100 + i, 0));
            insert(plain, line(s.end.x, s.end.y, s.start.x, s.start.y, 100 + i, 2));
        }
        for (size_t i : arrival) {
            twice[i]->orderKey = (int16_t)keys[i];
            insert(a, twice[i]);
        }
        ASSERT_EQ(checkSplitTree(a), 0);
        const uint64_t before = leafPairsNodeVisits();
        splitOverlaps(a, a, GEOM_TOL);
        visits[shuffled] = leafPairsNodeVisits() - before;
        int ofType[3] = {0, 0, 0};
        for (const Piece &p : splitPieces(a)) {
            ASSERT_TRUE(p.lineType >= 0 && p.lineType <= 2) << p.lineType;
            ofType[p.lineType]++;
            std::array<float, 4> k = {p.x1, p.y1, p.x2, p.y2};
            if (std::make_pair(k[2], k[3]) < std::make_pair(k[0], k[1]))
                k = {k[2], k[3], k[0], k[1]};
            kept[shuffled].push_back(k);
        }
        EXPECT_EQ(ofType[0], 100);
        EXPECT_EQ(ofType[1], 1500);
        EXPECT_EQ(ofType[2], 0);
        std::sort(kept[shuffled].begin(), kept[shuffled].end());
        EXPECT_EQ(checkSplitTree(a), 0);
        nodeFreeTree(&a);
    }
    EXPECT_EQ(kept[0], kept[1]);
    EXPECT_LT(visits[1], 5 * visits[0]) << visits[1] << " node pairs shuffled, " << visits[0] << " in order";
}

// The list of near leaf pairs only passes over node pairs with none below
// them: taken at the first step, after a few, or deep in the traversal
// (the steps then waiting given their slices), the traversal compares the
// very lines it compares by the boxes alone, in the same order, and leaves
// the same pieces. A serrated ring with lines doubled, some backwards and
// some only over a part, in drawing order and shuffled; one tree against
// itself and two trees.
struct MetLines {
    std::vector<std::array<float, 8>> pairs;
    static void note(void *context, const DesignElement *b, const DesignElement *a)
    {
        const Segment &sb = b->line.seg, &sa = a->line.seg;
        static_cast<MetLines *>(context)->pairs.push_back(
            {sb.start.x, sb.start.y, sb.end.x, sb.end.y, sa.start.x, sa.start.y, sa.end.x, sa.end.y});
    }
};

TEST_F(SplitTest, TheListComparesTheLinesTheBoxesCompareInTheirOrder)
{
    auto doubles = [] {
        std::vector<DesignElement *> ring = serratedring::ring(300), twice;
        for (size_t i = 0; i < ring.size(); i++) {
            const Segment &g = ring[i]->line.seg;
            const float t = i % 3 == 0 ? 0.0f : 0.3f;
            const Point2 p = {g.start.x + t * (g.end.x - g.start.x), g.start.y + t * (g.end.y - g.start.y)};
            twice.push_back(i % 4 == 1 ? line(g.end.x, g.end.y, p.x, p.y, 0, 1 + (int)(i % 2))
                                       : line(p.x, p.y, g.end.x, g.end.y, 0, 1 + (int)(i % 2)));
        }
        return std::make_pair(ring, twice);
    };
    for (bool shuffled : {false, true})
        for (bool twoTrees : {false, true}) {
            SCOPED_TRACE(std::string(shuffled ? "shuffled" : "in drawing order") +
                         (twoTrees ? ", two trees" : ", one tree"));
            auto run = [&](long listAfter, std::vector<Piece> *pieces) {
                auto [ring, twice] = doubles();
                if (!twoTrees)
                    ring.insert(ring.end(), twice.begin(), twice.end());
                LayerNode *a = serratedring::treeOf(ring, shuffled, 41);
                LayerNode *b = twoTrees ? serratedring::treeOf(twice, shuffled, 42) : a;
                MetLines met;
                const LeafPairsProbe probe = {listAfter, &MetLines::note, &met};
                splitSetProbe(&probe);
                splitOverlaps(a, b, GEOM_TOL);
                splitSetProbe(nullptr);
                *pieces = splitPieces(a);
                if (twoTrees)
                    nodeFreeTree(&b);
                nodeFreeTree(&a);
                return met.pairs;
            };
            std::vector<Piece> byBoxes;
            const std::vector<std::array<float, 8>> expected = run(0, &byBoxes);
            ASSERT_GT(expected.size(), 0u);
            for (long listAfter : {1L, 3L, 40L, 700L}) {
                SCOPED_TRACE("list after " + std::to_string(listAfter) + " steps");
                std::vector<Piece> pieces;
                const std::vector<std::array<float, 8>> met = run(listAfter, &pieces);
                ASSERT_EQ(met.size(), expected.size());
                for (size_t i = 0; i < met.size(); i++)
                    ASSERT_EQ(met[i], expected[i]) << "pair " << i;
                ASSERT_EQ(splitDescribe(pieces), splitDescribe(byBoxes));
            }
        }
}

// Where nothing overlaps, a traversal that takes the list counts the pairs
// left instead of comparing them: it leaves what the boxes alone leave, bit
// for bit, and spends the same work on the same bound, reached or not;
// where a pair overlaps, or a layer is passed over, it goes on comparing.
// Shuffled serrated rings and random outlines, whose boxes prune so badly
// that the list is taken; one tree and two.
TEST_F(SplitTest, CountingThePairsLeftSpendsWhatComparingThemSpends)
{
    const struct {
        const char *what;
        bool doubled, twoTrees, skippedLayer;
        double scale;  // of the pair bound: far, or reached half way
        unsigned stars = 0;  // random outlines of this seed instead of the ring
    } cases[] = {
        {"one tree", false, false, false, 1.0 / 32},
        {"one tree, the bound reached", false, false, false, 1.0 / 128},
        {"two trees", false, true, false, 1.0 / 32},
        {"two trees, the bound reached", false, true, false, 1.0 / 256},
        {"one tree, some lines doubled", true, false, false, 1.0 / 32},
        {"two trees, some lines doubled", true, true, false, 1.0 / 32},
        {"one tree, a layer passed over", false, false, true, 1.0 / 32},
        {"random outlines, one tree", false, false, false, 1.0 / 32, 11},
        {"random outlines, two trees", false, true, false, 1.0 / 32, 12},
        {"random outlines, one tree, some lines doubled", true, false, false, 1.0 / 32, 13},
        {"random outlines, two trees, some lines doubled", true, true, false, 1.0 / 32, 14},
    };
    struct Outcome {
        std::vector<Piece> pieces;
        double fraction;
        bool reached, overlap;
    };
    auto run = [](const auto &c, bool byBoxes) {
        std::vector<DesignElement *> ring = c.stars != 0 ? serratedring::stars(20, 75, c.stars)
                                                         : serratedring::ring(1500),
                                     other;
        for (size_t i = 0; i < ring.size(); i++) {
            const Segment &g = ring[i]->line.seg;
            // Beside each line (moved square to it), or (some) on it.
            const float shift = c.doubled && i % 97 == 0 ? 0.0f : 0.1f / g.length;
            const float dx = -(g.end.y - g.start.y) * shift, dy = (g.end.x - g.start.x) * shift;
            other.push_back(
                line(g.start.x + dx, g.start.y + dy, g.end.x + dx, g.end.y + dy, 0, 1 + (int)(i % 2)));
        }
        if (!c.twoTrees)
            ring.insert(ring.end(), other.begin(), other.end());
        LayerNode *a = serratedring::treeOf(ring, true, 43);
        LayerNode *b = c.twoTrees ? serratedring::treeOf(other, true, 44) : a;
        if (c.skippedLayer) {
            layerAdd(a, "A", 0, nullptr);
            LayerNode *passed = sublayer(a, "S", 32000, 11);
            // Beside lines of the ring, on the other side: near, never cut.
            for (int i = 0; i < 50; i++) {
                const Segment &g = ring[30 * i]->line.seg;
                const float shift = -0.05f / g.length;
                const float dx = -(g.end.y - g.start.y) * shift, dy = (g.end.x - g.start.x) * shift;
                insert(passed, line(g.start.x + dx, g.start.y + dy, g.end.x + dx, g.end.y + dy, 1 + i, 1));
            }
        }
        workBoundSetScale(WORK_OVERLAP_PAIRS, c.scale);
        double fractions[WORK_BOUND_KINDS];
        workBoundTakeFractions(fractions);
        workBoundReset();
        const LeafPairsProbe never = {0, nullptr, nullptr};
        splitSetProbe(byBoxes ? &never : nullptr);
        splitOverlaps(a, b, GEOM_TOL);
        splitSetProbe(nullptr);
        Outcome out = {splitPieces(a), 0, workBoundReached(), splitOverlapFound()};
        workBoundTakeFractions(fractions);
        out.fraction = fractions[WORK_OVERLAP_PAIRS];
        workBoundSetScale(WORK_OVERLAP_PAIRS, 1);
        workBoundReset();
        if (c.twoTrees)
            nodeFreeTree(&b);
        nodeFreeTree(&a);
        return out;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome boxes = run(c, true), counted = run(c, false);
        EXPECT_GT(boxes.fraction, 0.1) << "the pairs are counted against the bound";
        EXPECT_EQ(counted.fraction, boxes.fraction);
        EXPECT_EQ(counted.reached, boxes.reached);
        EXPECT_EQ(boxes.reached, c.scale < 1.0 / 64);
        EXPECT_EQ(counted.overlap, boxes.overlap);
        EXPECT_EQ(boxes.overlap, c.doubled && !boxes.reached);
        ASSERT_EQ(counted.pieces.size(), boxes.pieces.size());
        for (size_t i = 0; i < boxes.pieces.size(); i++) {
            const Piece &g = counted.pieces[i], &w = boxes.pieces[i];
            ASSERT_TRUE(g.key == w.key && g.lineType == w.lineType && g.x1 == w.x1 && g.y1 == w.y1 &&
                        g.x2 == w.x2 && g.y2 == w.y2)
                << "piece " << i;
        }
    }
}

}  // namespace
