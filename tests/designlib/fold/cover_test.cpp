// Grid covers of work-tree nodes: two nodes are passed over only when no
// leaf below one lies within the margin of a leaf below the other, checked
// against every leaf pair of seeded trees whose keys are in drawing order
// or scrambled (so that subtrees spread over the sheet), for margins from
// none to wide; small trees get no cover.
#include "designlib/fold/cover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "designlib/core/elem.h"
#include "designlib/doc/elemcurve.h"

namespace {

void collect(const LayerNode *x, std::vector<const LayerNode *> *nodes, std::vector<const LayerNode *> *leaves)
{
    if (x == nullptr)
        return;
    nodes->push_back(x);
    if (x->type == NODE_LEAF) {
        leaves->push_back(x);
        return;
    }
    collect(x->left, nodes, leaves);
    collect(x->right, nodes, leaves);
}

bool near(const LayerNode *a, const LayerNode *b, float margin)
{
    return a->box.xmin < b->box.xmax + margin && b->box.xmin < a->box.xmax + margin &&
           a->box.ymin < b->box.ymax + margin && b->box.ymin < a->box.ymax + margin;
}

TEST(NodeCover, PassesOverOnlyNodesWithoutNearLeaves)
{
    std::mt19937 rng(71);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int trial = 0; trial < 12; trial++) {
        SCOPED_TRACE(trial);
        const bool scrambled = trial % 2 == 1;
        const float margin = trial < 4 ? 0.0f : trial < 8 ? 0.005f : 2.0f;
        // A zig-zag ring of 300 short lines round a 100 x 60 box, as a
        // serrated outline is, with a few lines across it.
        std::vector<DesignElement *> lines;
        const int n = 300;
        for (int i = 0; i < n; i++) {
            double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
            float r0 = 40 + (i % 2) * 0.5f, r1 = 40 + ((i + 1) % 2) * 0.5f;
            Point2 p = {(float)(50 + r0 * std::cos(a0)), (float)(30 + 0.6 * r0 * std::sin(a0))};
            Point2 q = {(float)(50 + r1 * std::cos(a1)), (float)(30 + 0.6 * r1 * std::sin(a1))};
            lines.push_back(elemNewLine(&p, &q));
        }
        for (int i = 0; i < 5; i++) {
            Point2 p = {100 * unit(rng), 60 * unit(rng)}, q = {100 * unit(rng), 60 * unit(rng)};
            lines.push_back(elemNewLine(&p, &q));
        }
        std::vector<int> keys(lines.size());
        for (size_t i = 0; i < keys.size(); i++)
            keys[i] = 2 + 2 * (int)i;
        if (scrambled)
            std::shuffle(keys.begin(), keys.end(), rng);
        DesignElement *list = nullptr, *tail = nullptr;
        for (size_t i = 0; i < lines.size(); i++) {
            lines[i]->orderKey = (int16_t)keys[i];
            lines[i]->lineType = 1;
            elemAppendTail(lines[i], &list, &tail);
        }
        LayerNode *tree = nullptr;
        layerBuild(list, 1, &tree);
        ASSERT_NE(tree, nullptr);

        NodeCover cover;
        coverBuild(&cover, tree, tree, margin, 64);
        ASSERT_FALSE(cover.empty());
        std::vector<const LayerNode *> nodes, leaves;
        collect(tree, &nodes, &leaves);
        // The leaves below each node, by their place in the leaf list.
        std::vector<std::vector<int>> below(nodes.size());
        for (size_t k = 0; k < nodes.size(); k++) {
            std::vector<const LayerNode *> sub, subLeaves;
            collect(nodes[k], &sub, &subLeaves);
            for (const LayerNode *leaf : subLeaves)
                below[k].push_back((int)(std::find(leaves.begin(), leaves.end(), leaf) - leaves.begin()));
        }
        std::vector<std::vector<char>> leafNear(leaves.size(), std::vector<char>(leaves.size(), 0));
        for (size_t i = 0; i < leaves.size(); i++)
            for (size_t j = 0; j < leaves.size(); j++)
                leafNear[i][j] = near(leaves[i], leaves[j], margin);
        int passed = 0, pairs = 0;
        for (size_t x = 0; x < nodes.size(); x += 3)
            for (size_t y = 0; y < nodes.size(); y += 2) {
                pairs++;
                if (coverMayMeet(&cover, nodes[x], nodes[y]))
                    continue;
                passed++;
                for (int i : below[x])
                    for (int j : below[y])
                        ASSERT_FALSE(leafNear[i][j]) << "passed over two near leaves";
            }
        // The cover is of use: with scrambled keys too, most pairs far apart
        // are passed over.
        EXPECT_GT(passed, pairs / 10) << passed << " of " << pairs;
        nodeFreeTree(&tree);
    }
}

TEST(NodeCover, SmallTreesGetNone)
{
    Point2 p = {0, 0}, q = {1, 1};
    DesignElement *list = elemNewLine(&p, &q);
    list->lineType = 1;
    LayerNode *tree = nullptr;
    layerBuild(list, 1, &tree);
    NodeCover cover;
    coverBuild(&cover, tree, nullptr, 0.005f, 64);
    EXPECT_TRUE(cover.empty());
    EXPECT_TRUE(coverMayMeet(&cover, tree, tree));
    nodeFreeTree(&tree);
}

// Leaves in one cell of the 64 x 64 grid are still told apart by where they
// lie within it, and never where their boxes come within the margin.
TEST(NodeCover, LeavesInOneCellApartOrNear)
{
    struct Case {
        const char *name;
        Point2 b0, b1;
        float margin;
        bool meet;
    } cases[] = {
        {"four units apart in one cell", {104.2f, 100.2f}, {104.8f, 100.8f}, 0.0f, false},
        {"touching at an end", {100.8f, 100.8f}, {101.0f, 101.0f}, 0.005f, true},
        {"0.4 apart with a margin of 0.5", {101.2f, 100.2f}, {101.8f, 100.8f}, 0.5f, true},
        {"1.4 apart with a margin of 0.005", {102.2f, 100.2f}, {102.8f, 100.8f}, 0.005f, false},
        {"a cell's width apart vertically", {100.2f, 110.2f}, {100.8f, 110.8f}, 0.0f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Two lines across the sheet make the grid's cells 10 units wide.
        Point2 s0 = {0, 0}, s1 = {640, 0}, t0 = {0, 640}, t1 = {640, 640};
        Point2 a0 = {100.2f, 100.2f}, a1 = {100.8f, 100.8f};
        DesignElement *a = elemNewLine(&a0, &a1), *b = elemNewLine(&c.b0, &c.b1);
        DesignElement *all[] = {elemNewLine(&s0, &s1), a, b, elemNewLine(&t0, &t1)};
        DesignElement *list = nullptr, *tail = nullptr;
        for (int i = 0; i < 4; i++) {
            all[i]->orderKey = (int16_t)(2 + 2 * i);
            all[i]->lineType = 1;
            elemAppendTail(all[i], &list, &tail);
        }
        LayerNode *tree = nullptr;
        layerBuild(list, 1, &tree);
        ASSERT_NE(tree, nullptr);
        std::vector<const LayerNode *> nodes, leaves;
        collect(tree, &nodes, &leaves);
        const LayerNode *leafA = nullptr, *leafB = nullptr;
        for (const LayerNode *leaf : leaves) {
            if (leaf->element == a)
                leafA = leaf;
            if (leaf->element == b)
                leafB = leaf;
        }
        ASSERT_TRUE(leafA != nullptr && leafB != nullptr);
        ASSERT_EQ(near(leafA, leafB, c.margin), c.meet);
        NodeCover cover;
        coverBuild(&cover, tree, tree, c.margin, 1);
        ASSERT_FALSE(cover.empty());
        EXPECT_EQ(coverMayMeet(&cover, leafA, leafB), c.meet);
        EXPECT_EQ(coverMayMeet(&cover, leafB, leafA), c.meet);
        EXPECT_TRUE(coverMayMeet(&cover, leafA, leafA));
        nodeFreeTree(&tree);
    }
}

}  // namespace
