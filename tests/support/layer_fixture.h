// Builders and checkers shared by the layer, numbering and query tests:
// elements made by code (layer_builders.h), and an independent walk that
// checks every invariant a layer tree promises (order, boxes, key ranges,
// parent links).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "designlib/doc/contour.h"
#include "designlib/core/elem.h"
#include "designlib/doc/filter.h"
#include "designlib/core/geom.h"
#include "designlib/doc/layer.h"
#include "layer_builders.h"

namespace layerfix {

// A sub-layer named name with key, inserted into parent. The record returned
// is the sub-layer only until the next insertion into parent, which may
// split it and move the layer into a new node: fill it first, or find it
// again by name.
inline LayerNode *sublayer(LayerNode *parent, const char *name, int key, int layerType = 0, int attrCode = 0,
                           float attrSize = 0)
{
    LayerNode *n = layerNewNamed(name);
    n->lowKey = n->highKey = static_cast<int16_t>(key);
    n->info->layerType = static_cast<int16_t>(layerType);
    n->info->attrCode = static_cast<int16_t>(attrCode);
    n->info->attrSize = attrSize;
    nodeInsert(n, parent);
    return n;
}

inline LayerNode *insert(LayerNode *layer, DesignElement *e)
{
    LayerNode *leaf;
    nodeInsertElement(nullptr, e, layer, &leaf);
    return leaf;
}

inline std::string name(const LayerNode *layer)
{
    std::string s(layer->info->name, LAYER_NAME_LEN);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// The entries of a layer in tree order (leaves and sub-layer nodes), not
// looking inside sub-layers.
inline void entries(const LayerNode *layer, std::vector<const LayerNode *> *out)
{
    std::vector<const LayerNode *> stack;
    if (layer->type == NODE_LEAF) {
        if (layer->element != nullptr)
            out->push_back(layer);
        return;
    }
    stack.push_back(layer->right);
    stack.push_back(layer->left);
    while (!stack.empty()) {
        const LayerNode *x = stack.back();
        stack.pop_back();
        if (x == nullptr)
            continue;
        if (x->type == NODE_LEAF || x->info != nullptr) {
            out->push_back(x);
            continue;
        }
        stack.push_back(x->right);
        stack.push_back(x->left);
    }
}

inline std::vector<int> entryKeys(const LayerNode *layer)
{
    std::vector<const LayerNode *> list;
    entries(layer, &list);
    std::vector<int> keys;
    for (const LayerNode *x : list)
        keys.push_back(x->lowKey);
    return keys;
}

inline bool sameBox(const BBox &a, const BBox &b)
{
    return a.xmin == b.xmin && a.ymin == b.ymin && a.xmax == b.xmax && a.ymax == b.ymax;
}

// Checks every node below (and including) root: parent links, the keys of
// anonymous branches, boxes by the union rule (with the 991 exception),
// unbounded flags, types, and that the sub-layers name their layer. Returns
// the number of faults found (each also reported).
inline int checkTree(const LayerNode *root)
{
    int faults = 0;
    struct Item {
        const LayerNode *node;
        const LayerNode *layer;  // the layer whose tree holds node
    };
    std::vector<Item> stack{{root, nullptr}};
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        const LayerNode *x = item.node;
        if (x->info != nullptr && x != root && x->info->parentLayer != item.layer) {
            ADD_FAILURE() << "sub-layer " << name(x) << " names the wrong parent layer";
            faults++;
        }
        if (x->type == NODE_LEAF)
            continue;
        const LayerNode *l = x->left;
        const LayerNode *r = x->right;
        const LayerNode *inner = x->info != nullptr ? x : item.layer;
        if (l == nullptr) {
            if (r != nullptr) {
                ADD_FAILURE() << "right child without left";
                faults++;
            }
            continue;
        }
        if (l->parent != x || (r != nullptr && r->parent != x)) {
            ADD_FAILURE() << "child's parent link wrong at keys " << x->lowKey;
            faults++;
        }
        BBox box = l->box;
        bool unbounded = l->unbounded;
        if (r != nullptr) {
            if (!(l->info != nullptr && l->info->layerType == 991 && r->type == NODE_LEAF))
                geomBBoxUnion(&r->box, &box);
            unbounded = unbounded || r->unbounded;
            if (l->highKey > r->lowKey) {
                ADD_FAILURE() << "left keys above right keys: " << l->highKey << " > " << r->lowKey;
                faults++;
            }
        }
        if (!sameBox(box, x->box)) {
            ADD_FAILURE() << "stale box at keys " << x->lowKey << ".." << x->highKey;
            faults++;
        }
        if (unbounded != (x->unbounded != 0)) {
            ADD_FAILURE() << "unbounded flag wrong";
            faults++;
        }
        bool layersBelow = l->type > NODE_BRANCH || (r != nullptr && r->type > NODE_BRANCH);
        int wantType = (layersBelow || x->info != nullptr) ? NODE_LAYERS : NODE_BRANCH;
        if (x->type != wantType) {
            ADD_FAILURE() << "type " << x->type << " where " << wantType << " is due";
            faults++;
        }
        if (x->info == nullptr) {
            int lo = l->lowKey;
            int hi = r != nullptr ? r->highKey : l->highKey;
            if (x->lowKey != lo || x->highKey != hi) {
                ADD_FAILURE() << "branch keys " << x->lowKey << ".." << x->highKey << " where " << lo << ".."
                              << hi;
                faults++;
            }
        }
        if (r != nullptr)
            stack.push_back({r, inner});
        stack.push_back({l, inner});
    }
    return faults;
}

// The elements of a list, in list order.
inline std::vector<DesignElement *> listOf(DesignElement *head)
{
    std::vector<DesignElement *> v;
    for (DesignElement *e = head; e != nullptr; e = e->next)
        v.push_back(e);
    return v;
}

// Line i runs from (i, 0) to (i + 1, 1): its start x names it.
inline DesignElement *lineList(int count)
{
    DesignElement *head = nullptr, *tail = nullptr;
    for (int i = 0; i < count; i++)
        elemAppendTail(line(static_cast<float>(i), 0, static_cast<float>(i + 1), 1), &head, &tail);
    return head;
}

// A tree over the list made by inserting its elements one by one, keys
// from `key` up by `step` (capped at the last key). Step 0 gives every
// element one key: the tree is then a chain as deep as the list is long.
inline LayerNode *insertOneByOne(DesignElement *list, int key, int step)
{
    DesignElement *e = list, *next = e->next;
    e->orderKey = static_cast<int16_t>(key);
    LayerNode *tree = nodeFromElement(&e);
    for (e = next; e != nullptr; e = next) {
        next = e->next;
        key = std::min(key + step, LAYER_KEY_MAX);
        e->orderKey = static_cast<int16_t>(key);
        layerInsertElement(e, tree, nullptr);
    }
    return tree;
}

// Depth (a leaf alone is 1) and number of leaves, without recursion.
inline int treeDepth(const LayerNode *root, size_t *leafCount = nullptr)
{
    int deepest = 0;
    size_t leaves = 0;
    std::vector<std::pair<const LayerNode *, int>> stack{{root, 1}};
    while (!stack.empty()) {
        auto [x, d] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, d);
        if (x->type == NODE_LEAF) {
            leaves++;
            continue;
        }
        if (x->left != nullptr)
            stack.push_back({x->left, d + 1});
        if (x->right != nullptr)
            stack.push_back({x->right, d + 1});
    }
    if (leafCount != nullptr)
        *leafCount = leaves;
    return deepest;
}

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override { releasePools(); }
    void TearDown() override { releasePools(); }
};

}  // namespace layerfix
