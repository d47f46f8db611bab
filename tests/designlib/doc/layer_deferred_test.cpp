// Building a design's tree with the boxes deferred, as the reader does: the
// tree left by the one pass at the end is the tree that refreshing on every
// insertion leaves, node for node and bit for bit, whatever the keys (the
// reader's keys wrap around every ~655 items), the nesting of sub-layers, the
// unbounded leaves, the trees built apart and hung in, and -0 coordinates.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "support/layer_fixture.h"

using namespace layerfix;

namespace {

class LayerDeferredBoxes : public PoolTest {};

// One step of a design as a reader meets it.
struct Item {
    enum Kind { Line, Guide, Group, GroupEnd, Annotation } kind;
    float x0, y0, x1, y1;
    int16_t key;
    int16_t layerType;
};

std::vector<Item> designItems(unsigned seed, int count, bool negativeZeros)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f);
    std::vector<Item> items;
    int16_t key = 0;
    int depth = 0;
    float x = 0, y = 0;
    for (int i = 0; i < count; i++) {
        // The reader numbers items 100 apart in 16 bits.
        key = static_cast<int16_t>(key + 100);
        unsigned pick = random() % 100;
        Item item{Item::Line, 0, 0, 0, 0, key, 0};
        if (pick < 3) {
            item.kind = Item::Group;
            item.layerType = static_cast<int16_t>(pick == 0 ? 991 : pick);
            depth++;
        } else if (pick < 6 && depth > 0) {
            item.kind = Item::GroupEnd;
            depth--;
        } else if (pick < 8) {
            item.kind = Item::Guide;
        } else if (pick < 10) {
            item.kind = Item::Annotation;
        }
        // A drawn outline: each line starts where the last ended, now and
        // then a jump elsewhere on the sheet.
        if (random() % 16 == 0) {
            x = coordinate(random);
            y = coordinate(random);
        }
        float nx = x + coordinate(random) / 50, ny = y + coordinate(random) / 50;
        if (negativeZeros && random() % 8 == 0)
            (random() % 2 == 0 ? nx : ny) = (random() % 2 == 0) ? -0.0f : 0.0f;
        item.x0 = x, item.y0 = y, item.x1 = nx, item.y1 = ny;
        x = nx, y = ny;
        items.push_back(item);
    }
    return items;
}

// The reader's loop over the items: groups become sub-layers entered until
// their end, annotations trees built apart and hung in under their key.
LayerNode *build(const std::vector<Item> &items, bool deferred)
{
    std::vector<LayerNode *> layers{layerNewNamed(" ")};
    if (deferred)
        layerDeferBoxes(layers[0]);
    for (const Item &item : items) {
        switch (item.kind) {
        case Item::Line:
            insert(layers.back(), line(item.x0, item.y0, item.x1, item.y1, item.key));
            break;
        case Item::Guide:
            insert(layers.back(), guide(item.x0, item.y0, 0, 1, 0, item.key));
            break;
        case Item::Group: {
            DesignElement *g = elemNewGroup();
            g->orderKey = item.key;
            g->lineType = item.layerType;
            std::memset(g->group.name, ' ', ELEM_GROUP_NAME_LEN);
            g->group.name[0] = 'G';
            g->group.box = {item.x0, item.y0, item.x0, item.y0};
            LayerNode *node = nullptr;
            nodeInsertElement(nullptr, g, layers.back(), &node);
            layers.push_back(node);
            break;
        }
        case Item::GroupEnd:
            layers.pop_back();
            break;
        case Item::Annotation: {
            DesignElement *strokes = line(item.x0, item.y0, item.x1, item.y0);
            elemAppend(&strokes, line(item.x1, item.y0, item.x1, item.y1));
            elemAppend(&strokes, line(item.x1, item.y1, item.x0, item.y1));
            LayerNode *tree = nullptr;
            layerBuild(strokes, 0, &tree);
            layerAdd(tree, "T", item.key, layers.back());
            break;
        }
        }
    }
    if (deferred)
        layerRefreshDeferredBoxes();
    return layers[0];
}

// Walks both trees side by side; the number of nodes that differ in shape,
// keys, type, flags, names or any bit of their boxes.
int differences(const LayerNode *a, const LayerNode *b, int *nodes)
{
    int faults = 0;
    *nodes = 0;
    std::vector<std::pair<const LayerNode *, const LayerNode *>> stack{{a, b}};
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        if ((x == nullptr) != (y == nullptr)) {
            faults++;
            continue;
        }
        if (x == nullptr)
            continue;
        ++*nodes;
        bool same = x->type == y->type && x->lowKey == y->lowKey && x->highKey == y->highKey &&
                    x->unbounded == y->unbounded && std::memcmp(&x->box, &y->box, sizeof x->box) == 0 &&
                    (x->info == nullptr) == (y->info == nullptr);
        if (same && x->info != nullptr)
            same = std::memcmp(x->info->name, y->info->name, LAYER_NAME_LEN) == 0 &&
                   x->info->layerType == y->info->layerType;
        if (!same) {
            faults++;
            continue;
        }
        if (x->type == NODE_LEAF)
            continue;
        stack.push_back({x->left, y->left});
        stack.push_back({x->right, y->right});
    }
    return faults;
}

TEST_F(LayerDeferredBoxes, TheEndPassLeavesTheTreeInsertionLeaves)
{
    struct Case {
        unsigned seed;
        int count;
        bool negativeZeros;
    } cases[] = {{1, 40, false}, {2, 700, false}, {3, 3000, false}, {4, 3000, true}, {5, 200, true}};
    for (const Case &c : cases) {
        std::vector<Item> items = designItems(c.seed, c.count, c.negativeZeros);
        LayerNode *deferred = build(items, true);
        LayerNode *inserted = build(items, false);
        int nodes = 0;
        EXPECT_EQ(differences(deferred, inserted, &nodes), 0) << "seed " << c.seed;
        EXPECT_GE(nodes, c.count) << "seed " << c.seed;
        EXPECT_EQ(checkTree(deferred), 0) << "seed " << c.seed;
        nodeFreeTree(&deferred);
        nodeFreeTree(&inserted);
    }
}

// A -0 met where a +0 was: the box below compares equal to the old one, so
// insertion stops there and the boxes above keep the +0. The deferral ends
// at the -0 and gives the same.
TEST_F(LayerDeferredBoxes, ANegativeZeroEndsTheDeferral)
{
    const float zero = 0.0f, negativeZero = -0.0f;
    for (float later : {negativeZero, zero}) {
        std::vector<Item> items;
        // The last line goes in left of the first, below the root; nothing
        // after it changes a box up to the root.
        int16_t keys[] = {200, 300, 400, 500, 100};
        float xs[] = {zero, 5, 7, 9, later};
        for (int i = 0; i < 5; i++)
            items.push_back({Item::Line, xs[i], 1, xs[i] + 1, 2, keys[i], 0});
        LayerNode *deferred = build(items, true);
        LayerNode *inserted = build(items, false);
        int nodes = 0;
        EXPECT_EQ(differences(deferred, inserted, &nodes), 0) << later;
        EXPECT_GE(nodes, 5);
        nodeFreeTree(&deferred);
        nodeFreeTree(&inserted);
    }
}

// With the refresh done, insertion refreshes boxes again as it goes.
TEST_F(LayerDeferredBoxes, InsertionRefreshesAgainAfterTheEndPass)
{
    LayerNode *root = layerNewNamed(" ");
    layerDeferBoxes(root);
    insert(root, line(0, 0, 1, 1, 100));
    insert(root, line(5, 5, 6, 6, 200));
    layerRefreshDeferredBoxes();
    EXPECT_TRUE(sameBox(root->box, BBox{0, 0, 6, 6}));
    insert(root, line(-3, 2, 1, 9, 150));
    EXPECT_TRUE(sameBox(root->box, BBox{-3, 0, 6, 9}));
    EXPECT_EQ(checkTree(root), 0);
    nodeFreeTree(&root);
}

}  // namespace
