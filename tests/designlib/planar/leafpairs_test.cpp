// The leaf-pair index of the pair descents, checked against every leaf pair
// of serrated rings (keys in ring order or shuffled) tested one by one the
// way the descents test boxes: the list holds each near pair once and no
// pair far apart; a slice narrowed to two nodes holds exactly the listed
// pairs below both, also where a child's slice is found from its parent's
// place; a list built in kept storage is the fresh one, and so is a list
// taken from those a scope keeps; the way down from a node to a leaf
// follows the links.
#include "designlib/planar/leafpairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "designlib/core/elem.h"
#include "designlib/doc/elemcurve.h"
#include "support/serrated_ring.h"

namespace {

using serratedring::leavesOf;

// The descents' test: boxes within margin of each other, in float.
bool near(const LayerNode *a, const LayerNode *b, float margin)
{
    return a->box.xmin < b->box.xmax + margin && b->box.xmin < a->box.xmax + margin &&
           a->box.ymin < b->box.ymax + margin && b->box.ymin < a->box.ymax + margin;
}

void nodesOf(const LayerNode *node, std::vector<const LayerNode *> *out)
{
    if (node == nullptr)
        return;
    out->push_back(node);
    if (node->type == NODE_LEAF)
        return;
    nodesOf(node->left, out);
    nodesOf(node->right, out);
}

bool below(const LayerNode *leaf, const LayerNode *node)
{
    for (const LayerNode *x = leaf; x != nullptr; x = x->parent)
        if (x == node)
            return true;
    return false;
}

// Short lines scattered over the ring's box, some across its teeth.
std::vector<DesignElement *> scattered(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> x(0, 100), y(0, 60), d(-3, 3);
    std::vector<DesignElement *> lines;
    for (int i = 0; i < n; i++) {
        Point2 p = {x(rng), y(rng)};
        Point2 q = {p.x + d(rng), p.y + d(rng)};
        DesignElement *e = elemNewLine(&p, &q);
        e->lineType = 1;
        lines.push_back(e);
    }
    return lines;
}

TEST(LeafPairs, ListHoldsEveryNearPairOnceAndNoFarOne)
{
    const struct Case {
        const char *name;
        bool shuffled;
        float margin;
        bool twoTrees;
    } cases[] = {
        {"one tree in ring order, no margin", false, 0.0f, false},
        {"one tree shuffled, no margin", true, 0.0f, false},
        {"one tree shuffled, the descents' margin", true, 0.005f, false},
        {"one tree shuffled, a wide margin", true, 2.0f, false},
        {"two trees in order", false, 0.005f, true},
        {"two trees shuffled", true, 0.005f, true},
        {"two trees shuffled, a wide margin", true, 1.0f, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LayerNode *a = serratedring::treeOf(serratedring::ring(500), c.shuffled, 71);
        LayerNode *b = c.twoTrees ? serratedring::treeOf(scattered(300, 5), c.shuffled, 72) : a;
        LeafPairs index;
        ASSERT_TRUE(leafPairsBuild(&index, a, b, c.margin));
        std::vector<const LayerNode *> leavesA, leavesB;
        leavesOf(a, &leavesA);
        leavesOf(b, &leavesB);
        for (size_t r = 0; r < leavesA.size(); r++)
            ASSERT_EQ(leafPairsLeaf(&index, LEAF_PAIRS_A, (uint32_t)r), leavesA[r]) << "ranks run left to right";
        for (size_t r = 0; r < leavesB.size(); r++)
            ASSERT_EQ(leafPairsLeaf(&index, LEAF_PAIRS_B, (uint32_t)r), leavesB[r]);

        std::set<std::pair<uint32_t, uint32_t>> listed;
        for (const LeafPairs::Pair &p : index.pairs) {
            ASSERT_LT(p.a, leavesA.size());
            ASSERT_LT(p.b, leavesB.size());
            EXPECT_TRUE(listed.insert({p.a, p.b}).second) << "pair listed twice";
            // A little wider than the descents' test, never much.
            EXPECT_TRUE(near(leavesA[p.a], leavesB[p.b], c.margin + 0.01f)) << "far pair listed";
        }
        size_t nearPairs = 0;
        for (size_t i = 0; i < leavesA.size(); i++)
            for (size_t j = 0; j < leavesB.size(); j++)
                if (near(leavesA[i], leavesB[j], c.margin)) {
                    nearPairs++;
                    EXPECT_TRUE(listed.count({(uint32_t)i, (uint32_t)j})) << "near pair missing: " << i << ", " << j;
                }
        // The ring: with a margin every line meets itself and its two
        // neighbours (without, boxes that only touch are apart).
        if (!c.twoTrees && c.margin > 0 && c.margin < 1) {
            EXPECT_EQ(nearPairs, 3 * leavesA.size());
        }
        if (b != a)
            nodeFreeTree(&b);
        nodeFreeTree(&a);
    }
}

// A slice narrowed on A to one node and on B to another holds exactly the
// listed pairs with their A leaf below the first and their B leaf below the
// second, whatever was narrowed before; a node made after the list keeps
// the whole slice.
TEST(LeafPairs, NarrowedSlicesHoldThePairsBelowBothNodes)
{
    LayerNode *a = serratedring::treeOf(serratedring::ring(400), true, 3);
    LayerNode *b = serratedring::treeOf(scattered(250, 9), true, 4);
    for (LayerNode *other : {a, b}) {
        SCOPED_TRACE(other == a ? "one tree" : "two trees");
        LeafPairs index;
        ASSERT_TRUE(leafPairsBuild(&index, a, other, 1.0f));
        std::vector<const LayerNode *> nodesA, nodesB;
        nodesOf(a, &nodesA);
        nodesOf(other, &nodesB);
        const uint32_t all = (uint32_t)index.pairs.size();
        ASSERT_GT(all, 0u);
        for (size_t x = 0; x < nodesA.size(); x += 7)
            for (size_t y = 0; y < nodesB.size(); y += 11) {
                uint32_t end = leafPairsNarrow(&index, LEAF_PAIRS_A, nodesA[x], 0, all);
                end = leafPairsNarrow(&index, LEAF_PAIRS_B, nodesB[y], 0, end);
                std::multiset<std::pair<uint32_t, uint32_t>> inSlice, expected;
                for (uint32_t i = 0; i < end; i++)
                    inSlice.insert({index.pairs[i].a, index.pairs[i].b});
                for (const LeafPairs::Pair &p : index.pairs)
                    if (below(leafPairsLeaf(&index, LEAF_PAIRS_A, p.a), nodesA[x]) &&
                        below(leafPairsLeaf(&index, LEAF_PAIRS_B, p.b), nodesB[y]))
                        expected.insert({p.a, p.b});
                ASSERT_EQ(inSlice, expected);
            }
        LayerNode *made = nodeNew();
        bool known = true;
        EXPECT_EQ(leafPairsNarrow(&index, LEAF_PAIRS_A, made, 3, all, &known), all);
        EXPECT_FALSE(known);
        nodeFreeTree(&made);
    }
    nodeFreeTree(&a);
    nodeFreeTree(&b);
}

// Narrowing a slice inside the list only reorders that slice: the pairs
// before and after it stay where they were, the slice keeps its pairs, and
// those below the node come first.
TEST(LeafPairs, NarrowingAnInnerSliceReordersOnlyThatSlice)
{
    LayerNode *a = serratedring::treeOf(scattered(300, 5), true, 3);
    LeafPairs index;
    ASSERT_TRUE(leafPairsBuild(&index, a, a, 1.0f));
    std::vector<const LayerNode *> nodes;
    nodesOf(a, &nodes);
    const uint32_t all = (uint32_t)index.pairs.size();
    ASSERT_GT(all, 8u);
    const uint32_t begin = all / 4, end = all - all / 4;
    for (size_t x = 0; x < nodes.size(); x += 5)
        for (LeafPairsSide side : {LEAF_PAIRS_A, LEAF_PAIRS_B}) {
            const std::vector<LeafPairs::Pair> before = index.pairs;
            const uint32_t middle = leafPairsNarrow(&index, side, nodes[x], begin, end);
            ASSERT_GE(middle, begin);
            ASSERT_LE(middle, end);
            std::multiset<std::pair<uint32_t, uint32_t>> was, is;
            for (uint32_t i = 0; i < all; i++) {
                if (i < begin || i >= end) {
                    ASSERT_EQ(index.pairs[i].a, before[i].a);
                    ASSERT_EQ(index.pairs[i].b, before[i].b);
                    continue;
                }
                was.insert({before[i].a, before[i].b});
                is.insert({index.pairs[i].a, index.pairs[i].b});
                const uint32_t rank = side == LEAF_PAIRS_A ? index.pairs[i].a : index.pairs[i].b;
                ASSERT_EQ(i < middle, below(leafPairsLeaf(&index, side, rank), nodes[x])) << i;
            }
            ASSERT_EQ(was, is);
        }
    nodeFreeTree(&a);
}

// The pairs of the slice [begin, end) whose leaf on side lies below node.
std::multiset<std::pair<uint32_t, uint32_t>> pairsBelow(const LeafPairs &index, LeafPairsSide side,
                                                        const LayerNode *node, uint32_t begin, uint32_t end)
{
    std::multiset<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t i = begin; i < end; i++) {
        const LeafPairs::Pair &p = index.pairs[i];
        if (below(leafPairsLeaf(&index, side, side == LEAF_PAIRS_A ? p.a : p.b), node))
            out.insert({p.a, p.b});
    }
    return out;
}

std::multiset<std::pair<uint32_t, uint32_t>> slicePairs(const LeafPairs &index, uint32_t begin, uint32_t end)
{
    std::multiset<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t i = begin; i < end; i++)
        out.insert({index.pairs[i].a, index.pairs[i].b});
    return out;
}

// Goes down one side the way a descent does, narrowing each child's slice
// from its parent's place; a right child takes what its left sibling left
// (without a pass where leafPairsIsLeft says so). Every slice must hold
// exactly the pairs below its node, and every place be the node's own.
void walkDown(LeafPairs *index, LeafPairsSide side, const LayerNode *node, uint32_t place, uint32_t begin,
              uint32_t end, int *rightsPassedOver)
{
    if (node->type == NODE_LEAF)
        return;
    uint32_t leftPlace = kLeafPairsNoPlace, rightPlace = kLeafPairsNoPlace;
    bool isLeft = false;
    uint32_t middle = begin;
    if (node->left != nullptr) {
        const auto expected = pairsBelow(*index, side, node->left, begin, end);
        middle = leafPairsNarrowChild(index, side, node->left, place, begin, end, &leftPlace);
        ASSERT_NE(leftPlace, kLeafPairsNoPlace);
        ASSERT_EQ(slicePairs(*index, begin, middle), expected);
        isLeft = leafPairsIsLeft(index, side, place, leftPlace);
        EXPECT_EQ(isLeft, node->right != nullptr) << "a left child of a node with two";
    }
    if (node->right != nullptr) {
        const auto expected = pairsBelow(*index, side, node->right, middle, end);
        const std::vector<LeafPairs::Pair> before = index->pairs;
        const uint32_t rightEnd =
            leafPairsNarrowChild(index, side, node->right, place, middle, end, &rightPlace, isLeft);
        ASSERT_NE(rightPlace, kLeafPairsNoPlace);
        EXPECT_FALSE(leafPairsIsLeft(index, side, place, rightPlace)) << "a right child is not a left one";
        ASSERT_EQ(slicePairs(*index, middle, rightEnd), expected);
        if (isLeft) {
            // Everything past the left child's pairs is below the right
            // child, and stays where it was.
            EXPECT_EQ(rightEnd, end);
            for (uint32_t i = middle; i < end; i++)
                ASSERT_TRUE(index->pairs[i].a == before[i].a && index->pairs[i].b == before[i].b);
            ++*rightsPassedOver;
        }
        walkDown(index, side, node->right, rightPlace, middle, rightEnd, rightsPassedOver);
    }
    if (node->left != nullptr)
        walkDown(index, side, node->left, leftPlace, begin, middle, rightsPassedOver);
}

TEST(LeafPairs, ChildSlicesFoundFromTheParentsPlaceHoldThePairsBelowThem)
{
    LayerNode *a = serratedring::treeOf(serratedring::ring(300), true, 12);
    LayerNode *b = serratedring::treeOf(scattered(200, 13), true, 14);
    for (LayerNode *other : {a, b})
        for (LeafPairsSide side : {LEAF_PAIRS_A, LEAF_PAIRS_B}) {
            SCOPED_TRACE(std::string(other == a ? "one tree" : "two trees") + (side == LEAF_PAIRS_A ? ", A" : ", B"));
            LeafPairs index;
            ASSERT_TRUE(leafPairsBuild(&index, a, other, 1.0f));
            const LayerNode *root = side == LEAF_PAIRS_A ? a : other;
            uint32_t rootPlace;
            const uint32_t all = (uint32_t)index.pairs.size();
            ASSERT_EQ(leafPairsNarrowChild(&index, side, root, kLeafPairsLookUp, 0, all, &rootPlace), all);
            ASSERT_NE(rootPlace, kLeafPairsNoPlace);
            EXPECT_EQ(leafPairsRootPlace(&index, side, root), rootPlace);
            EXPECT_EQ(leafPairsRootPlace(&index, side, root->left), kLeafPairsNoPlace);
            int rightsPassedOver = 0;
            walkDown(&index, side, root, rootPlace, 0, all, &rightsPassedOver);
            EXPECT_GT(rightsPassedOver, 0);
            // A node made after the list, under a known parent, is unknown.
            LayerNode *made = nodeNew();
            uint32_t madePlace = 0;
            EXPECT_EQ(leafPairsNarrowChild(&index, side, made, rootPlace, 0, all, &madePlace, true), all);
            EXPECT_EQ(madePlace, kLeafPairsNoPlace);
            // Below a node the list does not know, or below a leaf of the
            // build, lie pieces cut since: unknown, keeping the whole slice.
            madePlace = 0;
            EXPECT_EQ(leafPairsNarrowChild(&index, side, root->left, kLeafPairsNoPlace, 0, all, &madePlace), all);
            EXPECT_EQ(madePlace, kLeafPairsNoPlace);
            const LayerNode *leaf = root;
            while (leaf->type != NODE_LEAF)
                leaf = leaf->left != nullptr ? leaf->left : leaf->right;
            uint32_t leafPlace;
            leafPairsNarrowChild(&index, side, leaf, kLeafPairsLookUp, 0, all, &leafPlace);
            ASSERT_NE(leafPlace, kLeafPairsNoPlace);
            madePlace = 0;
            EXPECT_EQ(leafPairsNarrowChild(&index, side, made, leafPlace, 0, all, &madePlace), all);
            EXPECT_EQ(madePlace, kLeafPairsNoPlace);
            nodeFreeTree(&made);
        }
    nodeFreeTree(&a);
    nodeFreeTree(&b);
}

// A list built in the storage an earlier, larger list left holds what a
// fresh list holds, in the same order.
TEST(LeafPairs, ListInKeptStorageIsTheFreshList)
{
    LayerNode *large = serratedring::treeOf(serratedring::ring(600), true, 21);
    LayerNode *small = serratedring::treeOf(serratedring::ring(90), true, 22);
    LayerNode *other = serratedring::treeOf(scattered(70, 23), true, 24);
    {
        LeafPairsLease lease;
        ASSERT_TRUE(leafPairsBuild(lease.get(), large, large, 0.005f));
        ASSERT_TRUE(leafPairsBuild(lease.get(), large, other, 0.5f));
    }
    for (LayerNode *b : {small, other}) {
        LeafPairs fresh;
        ASSERT_TRUE(leafPairsBuild(&fresh, small, b, 0.5f));
        LeafPairsLease lease;
        LeafPairs *kept = lease.get();
        ASSERT_TRUE(leafPairsBuild(kept, small, b, 0.5f));
        EXPECT_EQ(kept->oneTree, fresh.oneTree);
        EXPECT_EQ(kept->nested, fresh.nested);
        ASSERT_EQ(kept->pairs.size(), fresh.pairs.size());
        for (size_t i = 0; i < fresh.pairs.size(); i++)
            ASSERT_TRUE(kept->pairs[i].a == fresh.pairs[i].a && kept->pairs[i].b == fresh.pairs[i].b) << i;
        for (LeafPairsSide side : {LEAF_PAIRS_A, LEAF_PAIRS_B})
            for (uint32_t r = 0; r < 100; r++)
                ASSERT_EQ(leafPairsLeaf(kept, side, r), leafPairsLeaf(&fresh, side, r));
    }
    nodeFreeTree(&large);
    nodeFreeTree(&small);
    nodeFreeTree(&other);
}

// Within a kept-lists scope a build over leaves with the boxes of a list
// made before takes that list's pairs, or those of a list of a wider margin
// that meet at its own: each build there gives the pairs a fresh build
// outside gives (in any order: the descents only count a slice's pairs and
// take a lone one), whether it met the same tree again, a copy of it,
// another tree in between, a narrower or a wider margin, or a leaf's box
// changed since.
TEST(LeafPairs, ListsKeptInAScopeAreTheFreshListsOfTheSameBoxes)
{
    LayerNode *ring = serratedring::treeOf(serratedring::ring(300), true, 31);
    LayerNode *copy = serratedring::treeOf(serratedring::ring(300), true, 31);
    LayerNode *other = serratedring::treeOf(scattered(80, 32), true, 33);
    std::vector<const LayerNode *> leaves;
    leavesOf(ring, &leaves);
    LayerNode *moved = const_cast<LayerNode *>(leaves[17]);
    const BBox at = moved->box;
    using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
    auto sorted = [](const LeafPairs &list) {
        Pairs pairs;
        for (const LeafPairs::Pair &p : list.pairs)
            pairs.emplace_back(p.a, p.b);
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    };
    auto pairsOf = [&](LayerNode *a, LayerNode *b, float margin) {
        LeafPairs list;
        EXPECT_TRUE(leafPairsBuild(&list, a, b, margin));
        return sorted(list);
    };
    const Pairs self = pairsOf(ring, ring, 0.005f), wide = pairsOf(ring, ring, 0.8f), mid = pairsOf(ring, ring, 0.3f),
                across = pairsOf(ring, other, 0.5f), acrossNarrow = pairsOf(ring, other, 0.05f);
    auto move = [&] { moved->box = {at.xmin - 3, at.ymin - 3, at.xmax + 3, at.ymax + 3}; };
    move();
    const Pairs afterMove = pairsOf(ring, ring, 0.005f);
    moved->box = at;
    ASSERT_NE(self, afterMove) << "the moved leaf meets other leaves";
    ASSERT_NE(self, wide);
    ASSERT_NE(mid, wide);
    ASSERT_NE(across, acrossNarrow);
    {
        LeafPairsKeptScope scope;
        const struct {
            LayerNode *a, *b;
            float margin;
            bool move;
            const Pairs &want;
        } builds[] = {
            {ring, ring, 0.005f, false, self},  {ring, other, 0.5f, false, across},
            {ring, ring, 0.005f, false, self},  {copy, copy, 0.005f, false, self},
            {ring, ring, 0.8f, false, wide},    {copy, copy, 0.3f, false, mid},
            {ring, ring, 0.005f, true, afterMove},
            {ring, ring, 0.005f, false, self},  {ring, other, 0.05f, false, acrossNarrow},
            {ring, other, 0.5f, false, across},
        };
        int step = 0;
        for (const auto &build : builds) {
            SCOPED_TRACE(step++);
            if (build.move)
                move();
            LeafPairsLease lease;
            ASSERT_TRUE(leafPairsBuild(lease.get(), build.a, build.b, build.margin));
            EXPECT_EQ(sorted(*lease.get()), build.want);
            // A descent reorders its list: the kept pairs stay as built.
            std::reverse(lease.get()->pairs.begin(), lease.get()->pairs.end());
            moved->box = at;
        }
    }
    nodeFreeTree(&ring);
    nodeFreeTree(&copy);
    nodeFreeTree(&other);
}

TEST(LeafPairs, PathDownFollowsTheLinks)
{
    LayerNode *a = serratedring::treeOf(serratedring::ring(100), true, 8);
    std::vector<const LayerNode *> leaves;
    leavesOf(a, &leaves);
    std::vector<LayerNode *> path;
    for (const LayerNode *leaf : leaves) {
        LayerNode *l = const_cast<LayerNode *>(leaf);
        ASSERT_TRUE(leafPairsPathDown(a, l, &path));
        ASSERT_EQ(path.front(), a);
        ASSERT_EQ(path.back(), l);
        for (size_t i = 1; i < path.size(); i++)
            ASSERT_TRUE(path[i - 1]->left == path[i] || path[i - 1]->right == path[i]);
        ASSERT_TRUE(leafPairsPathDown(l, l, &path));
        EXPECT_EQ(path.size(), 1u);
    }
    // A leaf is not below its sibling's subtree.
    LayerNode *l = const_cast<LayerNode *>(leaves.front());
    LayerNode *sibling = l->parent->left == l ? l->parent->right : l->parent->left;
    EXPECT_FALSE(leafPairsPathDown(sibling, l, &path));
    nodeFreeTree(&a);
}

// Boxes that nest let a descent go straight to a lone pair; a node whose
// box misses part of a child's does not.
TEST(LeafPairs, NestedOnlyWhereEveryBoxHoldsItsChildren)
{
    LayerNode *a = serratedring::treeOf(serratedring::ring(64), true, 5);
    LeafPairs index;
    ASSERT_TRUE(leafPairsBuild(&index, a, a, 0.005f));
    EXPECT_TRUE(index.nested);
    EXPECT_FALSE(index.layersBelow);
    LayerNode *inner = a->left;
    ASSERT_NE(inner->type, NODE_LEAF);
    inner->box.xmax -= 1;
    ASSERT_TRUE(leafPairsBuild(&index, a, a, 0.005f));
    EXPECT_FALSE(index.nested);
    nodeFreeTree(&a);
}

// No list where a box is not finite: the descents then go by their boxes.
TEST(LeafPairs, NoListForABoxThatIsNotFinite)
{
    std::vector<DesignElement *> lines = serratedring::ring(50);
    Point2 p = {0, 0}, q = {std::numeric_limits<float>::infinity(), 1};
    lines.push_back(elemNewLine(&p, &q));
    LayerNode *a = serratedring::treeOf(lines, true, 2);
    LeafPairs index;
    EXPECT_FALSE(leafPairsBuild(&index, a, a, 0.005f));
    nodeFreeTree(&a);
}

}  // namespace
