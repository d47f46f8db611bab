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

}  // namespace
