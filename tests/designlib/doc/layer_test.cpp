// Layer tree: insertion shapes, boxes and keys, equal keys, sub-layer
// splits, names, scopes and layer paths. checkTree (layer_fixture.h)
// recomputes every branch from its children independently of the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/layer_fixture.h"
#include "designlib/core/xform.h"

using namespace layerfix;

namespace {

class LayerTree : public PoolTest {};

// Leaves are compared by their elements: a split keeps the split node in
// place as the new branch and moves the leaf's element into a copy.
TEST_F(LayerTree, ThreeLeavesThenOneBetweenThenAnEqualKey)
{
    LayerNode *layer = layerNewNamed("L");
    DesignElement *e100 = line(0, 0, 1, 1, 100);
    DesignElement *e200 = line(5, 5, 6, 7, 200);
    DesignElement *e300 = line(-3, 2, -1, 4, 300);
    insert(layer, e100);
    insert(layer, e200);
    insert(layer, e300);

    EXPECT_EQ(layer->left->element, e100);
    LayerNode *right = layer->right;
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->type, NODE_BRANCH);
    EXPECT_EQ(right->lowKey, 200);
    EXPECT_EQ(right->highKey, 300);
    EXPECT_EQ(right->left->element, e200);
    EXPECT_EQ(right->right->element, e300);
    EXPECT_TRUE(sameBox(layer->box, BBox{-3, 0, 6, 7}));
    EXPECT_EQ(layer->lowKey, 0);  // a layer keeps its own keys
    EXPECT_EQ(layer->highKey, 0);

    DesignElement *e150 = line(2, 2, 3, 3, 150);
    insert(layer, e150);
    // The branch 200..300 keeps its node and now holds 150 and a copy of itself.
    EXPECT_EQ(layer->right, right);
    EXPECT_EQ(right->left->element, e150);
    ASSERT_NE(right->right, nullptr);
    EXPECT_EQ(right->right->left->element, e200);
    EXPECT_EQ(right->right->right->element, e300);
    EXPECT_EQ(right->lowKey, 150);
    EXPECT_EQ(right->right->lowKey, 200);
    EXPECT_EQ(entryKeys(layer), (std::vector<int>{100, 150, 200, 300}));

    DesignElement *second200 = line(9, 9, 10, 10, 200);
    insert(layer, second200);
    std::vector<const LayerNode *> list;
    entries(layer, &list);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[2]->element, e200);
    EXPECT_EQ(list[3]->element, second200);
    EXPECT_EQ(checkTree(layer), 0);
    nodeFreeTree(&layer);
    EXPECT_EQ(layer, nullptr);
}

// Key 50 before a sub-layer (key 100) that is the target's left child: the
// sub-layer's node becomes a plain branch and its info and contents move
// into a new node, which its own sub-layers must now name as their parent.
TEST_F(LayerTree, KeyBeforeASubLayerSplitsItsNode)
{
    LayerNode *target = layerNewNamed("T");
    LayerNode *sub = sublayer(target, "S", 100);
    insert(sub, line(0, 0, 1, 0, 10));
    LayerNode *inner = sublayer(sub, "I", 20);
    insert(inner, line(0, 0, 0, 1, 5));
    insert(target, line(4, 4, 5, 5, 300));
    ASSERT_EQ(target->left, sub);
    LayerInfo *info = sub->info;

    DesignElement *e50 = line(-1, -1, 0, 0, 50);
    insert(target, e50);
    EXPECT_EQ(target->left, sub);  // same record, now a branch
    EXPECT_EQ(sub->info, nullptr);
    EXPECT_EQ(sub->left->element, e50);
    LayerNode *moved = sub->right;
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->info, info);
    EXPECT_EQ(inner->info->parentLayer, moved);
    EXPECT_EQ(info->parentLayer, target);
    EXPECT_EQ(layerFind(nullptr, target, "S:I"), inner);
    EXPECT_EQ(entryKeys(target), (std::vector<int>{50, 100, 300}));
    EXPECT_EQ(checkTree(target), 0);
    nodeFreeTree(&target);
}

// An element with the key of a sub-layer stays in the parent layer, after
// the sub-layer, instead of sinking into the sub-layer's own tree.
TEST_F(LayerTree, ElementWithASubLayersKeyStaysOutsideIt)
{
    LayerNode *target = layerNewNamed("T");
    insert(target, line(0, 0, 1, 1, 100));
    LayerNode *sub = sublayer(target, "S", 200);
    insert(sub, line(0, 0, 1, 1, 150));
    insert(sub, line(0, 0, 1, 1, 250));
    LayerInfo *subInfo = sub->info;
    DesignElement *e200 = line(0, 0, 2, 2, 200);
    insert(target, e200);
    std::vector<const LayerNode *> list;
    entries(target, &list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]->info, subInfo);
    EXPECT_EQ(list[2]->element, e200);
    EXPECT_EQ(entryKeys(list[1]), (std::vector<int>{150, 250}));
    EXPECT_EQ(checkTree(target), 0);
    nodeFreeTree(&target);
}

// Two empty sub-layers added after a layer's items: the second one can
// split the first, which the walk reaches down the right-hand side, so the
// record the first insertion handed back is from then on an anonymous
// branch of the parent's tree and the sub-layer lives in a new node. The
// parent stays ordered; filling the sub-layers through their live nodes
// (found by name) keeps it so, whatever order the items came in. Filling
// through the stale record would put the sub-layer's keys into the
// parent's key space.
TEST_F(LayerTree, SubLayersAddedAfterTheItemsAreFilledThroughTheirLiveNodes)
{
    struct Case {
        const char *name;
        std::vector<int> itemKeys;
        int subKey;
    };
    std::vector<int> shuffled;
    for (int i = 0; i < 3000; i++)
        shuffled.push_back(100 + 2 * i);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(31));
    const Case cases[] = {
        {"three leaves", {100, 150, 200}, 300},
        {"3000 items in random key order", shuffled, 6110},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LayerNode *a = layerNewNamed("A");
        for (int key : c.itemKeys)
            insert(a, line(static_cast<float>(key), 0, static_cast<float>(key) + 1, 1, key));
        LayerNode *sRecord = sublayer(a, "S", c.subKey);
        LayerInfo *sInfo = sRecord->info;
        sublayer(a, "T", c.subKey + 10);
        EXPECT_EQ(checkTree(a), 0);

        LayerNode *s = layerFind(nullptr, a, "S");
        LayerNode *t = layerFind(nullptr, a, "T");
        ASSERT_NE(s, nullptr);
        ASSERT_NE(t, nullptr);
        EXPECT_NE(s, sRecord);  // the case shows the hazard
        EXPECT_EQ(sRecord->info, nullptr);
        EXPECT_EQ(s->info, sInfo);
        EXPECT_EQ(s->info->parentLayer, a);

        for (int i = 0; i < 10; i++) {
            insert(s, line(-10, static_cast<float>(i), -9, static_cast<float>(i) + 1, 100 + i));
            insert(t, line(-20, static_cast<float>(i), -19, static_cast<float>(i) + 1, 100 + i));
        }
        EXPECT_EQ(checkTree(a), 0);
        std::vector<int> want = c.itemKeys;
        std::sort(want.begin(), want.end());
        want.push_back(c.subKey);
        want.push_back(c.subKey + 10);
        EXPECT_EQ(entryKeys(a), want);
        std::vector<int> inside = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109};
        EXPECT_EQ(entryKeys(layerFind(nullptr, a, "S")), inside);
        EXPECT_EQ(entryKeys(layerFind(nullptr, a, "T")), inside);
        EXPECT_TRUE(sameBox(layerFind(nullptr, a, "S")->box, BBox{-10, 0, -9, 10}));
        nodeFreeTree(&a);
    }
}

TEST_F(LayerTree, GuideOnlyLayerIsEmptyAndUnboundedUpTheChain)
{
    LayerNode *root = layerNewNamed(" ");
    insert(root, line(0, 0, 1, 1, 100));
    LayerNode *sub = sublayer(root, "G", 200);
    LayerNode *leaf = insert(sub, guide(0, 0, 1, 0));
    EXPECT_EQ(leaf->box.xmin, GEOM_BBOX_EMPTY);
    EXPECT_TRUE(leaf->unbounded);
    EXPECT_GE(sub->box.xmin, GEOM_BBOX_EMPTY_TEST);
    EXPECT_TRUE(sub->unbounded);
    EXPECT_TRUE(root->unbounded);
    EXPECT_TRUE(sameBox(root->box, BBox{0, 0, 1, 1}));
    EXPECT_TRUE(nodeIsEmpty(sub) || sub->box.xmin >= GEOM_BBOX_EMPTY_TEST);
    EXPECT_EQ(checkTree(root), 0);
    nodeFreeTree(&root);
}

// The 991 rule: a layer of type 991 on the left lends its box alone to a
// branch whose right child is a leaf.
TEST_F(LayerTree, Type991LayerKeepsTheLeafSiblingsBoxOut)
{
    LayerNode *root = layerNewNamed(" ");
    LayerNode *special = sublayer(root, "S", 100, 991);
    insert(special, line(0, 0, 1, 1, 1));
    insert(root, line(50, 50, 60, 60, 200));
    ASSERT_EQ(root->left, special);
    ASSERT_EQ(root->right->type, NODE_LEAF);
    EXPECT_TRUE(sameBox(root->box, BBox{0, 0, 1, 1}));
    // A second leaf puts a branch on the right: the union rule holds again.
    insert(root, line(70, 70, 80, 80, 300));
    EXPECT_TRUE(sameBox(root->box, BBox{0, 0, 80, 80}));
    EXPECT_EQ(checkTree(root), 0);
    nodeFreeTree(&root);
}

TEST_F(LayerTree, PropertyRandomSmallKeyRangeKeepsOrderBoxesKeysAndParents)
{
    std::mt19937 rng(20261217);
    std::uniform_int_distribution<int> keyOf(0, 40);
    std::uniform_real_distribution<float> coord(-500, 500);
    LayerNode *root = layerNewNamed(" ");
    struct Entry {
        int key;
        int order;
        const void *id;
    };
    std::vector<Entry> expected;
    for (int i = 0; i < 5000; i++) {
        int key = keyOf(rng) * 10;
        const void *id;
        if (i % 250 == 7) {
            LayerNode *sub = sublayer(root, "S", key, (i % 500 == 7) ? 991 : 0);
            insert(sub, line(coord(rng), coord(rng), coord(rng), coord(rng), 1));
            id = sub->info;
        } else if (i % 97 == 3) {
            DesignElement *e = guide(coord(rng), coord(rng), 1, 0, 0, key);
            insert(root, e);
            id = e;
        } else {
            DesignElement *e = line(coord(rng), coord(rng), coord(rng), coord(rng), key);
            insert(root, e);
            id = e;
        }
        expected.push_back({key, i, id});
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Entry &a, const Entry &b) { return a.key < b.key; });
    std::vector<const LayerNode *> list;
    entries(root, &list);
    ASSERT_EQ(list.size(), expected.size());
    int mismatches = 0;
    for (size_t i = 0; i < list.size(); i++) {
        const void *id = list[i]->info != nullptr ? static_cast<const void *>(list[i]->info)
                                                  : static_cast<const void *>(list[i]->element);
        if (id != expected[i].id)
            mismatches++;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(checkTree(root), 0);
    nodeFreeTree(&root);
}

TEST_F(LayerTree, HundredThousandEqualKeysBuildWalkAndFree)
{
    LayerNode *root = layerNewNamed(" ");
    std::vector<DesignElement *> leaves;
    for (int i = 0; i < 100000; i++) {
        leaves.push_back(line(i % 300, i / 300, i % 300 + 0.5f, i / 300 + 0.5f, 100));
        insert(root, leaves.back());
    }
    std::vector<const LayerNode *> list;
    entries(root, &list);
    ASSERT_EQ(list.size(), leaves.size());
    for (size_t i = 0; i < list.size(); i++)
        ASSERT_EQ(list[i]->element, leaves[i]) << i;
    EXPECT_EQ(checkTree(root), 0);
    nodeFreeTree(&root);
}

// A copied tree matches node for node (shape, keys, boxes, parents), each
// leaf with its own copy, the copies linked as the originals are; a tree
// with a layer in it, or elements linked out of it, is not copied. Deep
// chains of equal keys copy without recursion.
TEST_F(LayerTree, CopyKeepsShapeAndLinksAndRefusesLayers)
{
    for (int count : {1, 7, 20000}) {
        DesignElement *list = lineList(count);
        LayerNode *tree = insertOneByOne(list, 100, count % 2);
        LayerNode *copy = nodeCopyTree(tree);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(checkTree(copy), 0);
        std::vector<const LayerNode *> a, b;
        std::vector<const LayerNode *> stackA = {tree}, stackB = {copy};
        while (!stackA.empty()) {
            const LayerNode *x = stackA.back(), *y = stackB.back();
            stackA.pop_back();
            stackB.pop_back();
            ASSERT_EQ(x->type, y->type);
            ASSERT_TRUE(sameBox(x->box, y->box));
            ASSERT_EQ(x->lowKey, y->lowKey);
            ASSERT_EQ(x->highKey, y->highKey);
            ASSERT_EQ(x->parent == nullptr, y->parent == nullptr);
            if (x->type == NODE_LEAF) {
                ASSERT_NE(x->element, y->element);
                ASSERT_EQ(0, std::memcmp(&x->element->line.seg, &y->element->line.seg, sizeof(Segment)));
                a.push_back(x);
                b.push_back(y);
                continue;
            }
            ASSERT_EQ(y->left->parent, y);
            ASSERT_EQ(y->right->parent, y);
            stackA.push_back(x->left);
            stackA.push_back(x->right);
            stackB.push_back(y->left);
            stackB.push_back(y->right);
        }
        ASSERT_EQ(a.size(), static_cast<size_t>(count));
        // The next links: where an original points, its copy points to that
        // element's copy.
        for (size_t i = 0; i < a.size(); i++) {
            const DesignElement *next = a[i]->element->next;
            const DesignElement *copyNext = b[i]->element->next;
            if (next == nullptr) {
                EXPECT_EQ(copyNext, nullptr);
                continue;
            }
            size_t j = 0;
            while (j < a.size() && a[j]->element != next)
                j++;
            ASSERT_LT(j, a.size());
            EXPECT_EQ(copyNext, b[j]->element);
            if (count > 100)
                break;  // one link is enough on the deep chain
        }
        nodeFreeTree(&copy);
        nodeFreeTree(&tree);
    }
    LayerNode *root = layerNewNamed(" ");
    insert(root, line(0, 0, 1, 1, 100));
    EXPECT_EQ(nodeCopyTree(root), nullptr);
    EXPECT_EQ(nodeCopyTree(nullptr), nullptr);
    nodeFreeTree(&root);
    DesignElement *outside = line(5, 5, 6, 6, 300);
    DesignElement *inside = line(0, 0, 1, 1, 100);
    inside->next = outside;
    LayerNode *leaf = nodeFromElement(&inside);
    EXPECT_EQ(nodeCopyTree(leaf), nullptr);
    nodeFreeTree(&leaf);
    elemFree(&outside);
}

TEST_F(LayerTree, CopyLinksFollowAnyOrderOfTheOriginals)
{
    // The leaves' elements relinked in an order unlike the leaves' (every
    // seventh element ends a chain): each copy still points where its
    // original points, into the copy.
    const int count = 500;
    DesignElement *list = lineList(count);
    LayerNode *tree = insertOneByOne(list, 100, 1);
    // A tree's leaves, in the same walk order for the original and its copy.
    auto leavesOf = [](LayerNode *root) {
        std::vector<LayerNode *> found;
        std::vector<LayerNode *> stack = {root};
        while (!stack.empty()) {
            LayerNode *x = stack.back();
            stack.pop_back();
            if (x->type == NODE_LEAF) {
                found.push_back(x);
                continue;
            }
            stack.push_back(x->left);
            stack.push_back(x->right);
        }
        return found;
    };
    std::vector<LayerNode *> leaves = leavesOf(tree);
    ASSERT_EQ(leaves.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        int j = (i * 211 + 37) % count;  // 211 is prime to 500: a permutation
        int k = ((i + 1) * 211 + 37) % count;
        leaves[j]->element->next = (i % 7 == 6 || i + 1 == count) ? nullptr : leaves[k]->element;
    }
    LayerNode *copy = nodeCopyTree(tree);
    ASSERT_NE(copy, nullptr);
    std::vector<LayerNode *> copied = leavesOf(copy);
    ASSERT_EQ(copied.size(), leaves.size());
    int links = 0;
    for (size_t i = 0; i < leaves.size(); i++) {
        const DesignElement *next = leaves[i]->element->next;
        if (next == nullptr) {
            EXPECT_EQ(copied[i]->element->next, nullptr);
            continue;
        }
        size_t j = 0;
        while (leaves[j]->element != next)
            j++;
        EXPECT_EQ(copied[i]->element->next, copied[j]->element) << "leaf " << i;
        links++;
    }
    EXPECT_GT(links, count / 2);
    nodeFreeTree(&copy);
    nodeFreeTree(&tree);
}

TEST_F(LayerTree, NamesOfNewLayers)
{
    struct Case {
        const char *text;
        const char *name;
    } cases[] = {
        {"UNFOLDED", "UNFOLDED  "},
        {" ", "          "},
        {"", "          "},
        {"ABCDEFGHIJKL", "ABCDEFGHIJ"},
    };
    for (const Case &c : cases) {
        LayerNode *n = layerNewNamed(c.text);
        EXPECT_EQ(std::string(n->info->name, 10), c.name) << c.text;
        EXPECT_EQ(n->type, NODE_LAYERS);
        nodeFreeTree(&n);
    }
    struct AddCase {
        const char *text;
        const char *name;
    } adds[] = {
        {"C100 extra", "C100      "},
        {"A\tB", "A         "},
        {"\xc3\xa9t\xc3\xa9", "          "},
        {"x~!\x7f", "x~!\x7f      "},
    };
    for (const AddCase &c : adds) {
        LayerNode *parent = layerNewNamed(" ");
        LayerNode *n = nodeNew();
        EXPECT_EQ(layerAdd(n, c.text, 7, parent), parent);
        EXPECT_EQ(std::string(n->info->name, 10), c.name) << c.text;
        EXPECT_EQ(n->info->parentLayer, parent);
        EXPECT_EQ(n->lowKey, 7);
        nodeFreeTree(&parent);
    }
}

// layerAdd on a leaf: its element moves into a new leaf below the layer.
TEST_F(LayerTree, LayerAddWrapsALeafsElement)
{
    LayerNode *parent = layerNewNamed(" ");
    DesignElement *e = line(0, 0, 3, 4, 9);
    LayerNode *leaf = nodeFromElement(&e);
    EXPECT_EQ(e, leaf->element);
    layerAdd(leaf, "W", 100, parent);
    ASSERT_NE(leaf->left, nullptr);
    EXPECT_EQ(leaf->left->type, NODE_LEAF);
    EXPECT_EQ(leaf->left->element, e);
    EXPECT_EQ(leaf->left->parent, leaf);
    EXPECT_EQ(leaf->type, NODE_LAYERS);
    EXPECT_EQ(name(leaf), "W");
    nodeFreeTree(&parent);
}

TEST_F(LayerTree, GroupElementBecomesALayerNode)
{
    DesignElement *g = elemNewGroup();
    std::memcpy(g->group.name, "C7        ", 10);
    g->lineType = 5;
    g->orderKey = 700;
    g->group.attr.code = 11;
    g->group.attr.size = 2.5f;
    g->group.box = {1, 2, 3, 4};
    LayerNode *n = nodeFromElement(&g);
    EXPECT_EQ(g, nullptr);
    ASSERT_NE(n->info, nullptr);
    EXPECT_EQ(name(n), "C7");
    EXPECT_EQ(n->info->layerType, 5);
    EXPECT_EQ(n->info->attrCode, 11);
    EXPECT_EQ(n->info->attrSize, 2.5f);
    EXPECT_EQ(n->lowKey, 700);
    EXPECT_TRUE(sameBox(n->box, BBox{1, 2, 3, 4}));
    EXPECT_EQ(elemPoolCount(ELEM_GROUP), 1);
    nodeFreeTree(&n);
}

TEST_F(LayerTree, PoolsReuseMostRecentlyReleasedFirst)
{
    LayerNode *a = nodeNew();
    LayerNode *b = nodeNew();
    LayerNode *keepA = a;
    LayerNode *keepB = b;
    nodeRelease(&a);
    nodeRelease(&b);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(nodeNew(), keepB);
    LayerNode *again = nodeNew();
    EXPECT_EQ(again, keepA);
    EXPECT_EQ(again->left, nullptr);
    EXPECT_GE(again->box.xmin, GEOM_BBOX_EMPTY_TEST);
    nodeRelease(&again);
    nodeRelease(&keepB);
    LayerInfo *i1 = layerInfoNew();
    LayerInfo *i2 = layerInfoNew();
    layerInfoRelease(i1);
    layerInfoRelease(i2);
    EXPECT_EQ(layerInfoPoolCount(), 2);
    LayerInfo *r = layerInfoNew();
    EXPECT_EQ(r, i2);
    EXPECT_EQ(r->parentLayer, nullptr);
    layerInfoRelease(r);
}

// ---- Scopes and paths ---------------------------------------------------------------

class LayerPaths : public PoolTest {
protected:
    void SetUp() override
    {
        PoolTest::SetUp();
        std::memset(&design, 0, sizeof design);
        design.root = layerNewNamed(" ");
        c100 = nodeNew();
        layerAdd(c100, "C100", 100, design.root);
        u1 = nodeNew();
        layerAdd(u1, "U1", 15000, c100);
        insert(c100, line(0, 0, 1, 1, 10));
        c200 = nodeNew();
        layerAdd(c200, "C200", 200, design.root);
    }
    void TearDown() override
    {
        nodeFreeTree(&design.root);
        PoolTest::TearDown();
    }
    std::string resolve(const char *text, LayerNode *from, LayerNode **found)
    {
        LayerScope scope, result;
        scopeInit(&design, from, &scope);
        scope.xformFlag = 1;
        char status[7] = {};
        layerResolvePath(text, static_cast<int>(std::strlen(text)), &scope, &result, status);
        *found = result.node;
        EXPECT_EQ(result.xformFlag, 0);
        return status;
    }
    std::string pathOf(LayerNode *node)
    {
        LayerScope scope;
        scopeInit(&design, node, &scope);
        char text[64];
        int length = -1;
        layerPathText(&scope, text, sizeof text, &length);
        return std::string(text, length);
    }
    Design design;
    LayerNode *c100, *u1, *c200;
};

TEST_F(LayerPaths, PathTexts)
{
    EXPECT_EQ(pathOf(design.root), ":");
    EXPECT_EQ(pathOf(c100), ":C100");
    EXPECT_EQ(pathOf(u1), ":C100:U1");
    EXPECT_EQ(pathOf(c200), ":C200");
}

TEST_F(LayerPaths, ResolveTable)
{
    struct Case {
        const char *text;
        const char *from;  // "root", "C100", "U1"
        const char *status;
        const char *found;  // expected node, for blank statuses
    } cases[] = {
        {":C100:U1", "root", "      ", "U1"},
        {":C100:U1", "U1", "      ", "U1"},
        {"^", "C100", "      ", "root"},
        {"^^", "C100", "USNNOT", nullptr},
        {"^:C200", "C100", "      ", "C200"},
        {"^^", "U1", "      ", "root"},
        {"U1", "C100", "      ", "U1"},
        {":", "U1", "      ", "root"},
        {"", "C100", "      ", "C100"},
        {"C100:", "root", "UISNAM", nullptr},
        {"Ab", "root", "UISNAM", nullptr},
        {"ABCDEFGHIJK", "root", "UISNAM", nullptr},
        {"ABCDEFGHIJKL", "root", "USNLNG", nullptr},
        {"C1-0", "root", "UISNAM", nullptr},
        {"C999", "root", "USNNOT", nullptr},
        {":U1", "root", "USNNOT", nullptr},  // only direct sub-layers
        {"::", "root", "UISNAM", nullptr},
    };
    for (const Case &c : cases) {
        LayerNode *from = std::strcmp(c.from, "root") == 0   ? design.root
                          : std::strcmp(c.from, "C100") == 0 ? c100
                                                             : u1;
        LayerNode *found = nullptr;
        EXPECT_EQ(resolve(c.text, from, &found), c.status) << c.text << " from " << c.from;
        if (c.found != nullptr) {
            LayerNode *want = std::strcmp(c.found, "root") == 0   ? design.root
                              : std::strcmp(c.found, "C100") == 0 ? c100
                              : std::strcmp(c.found, "C200") == 0 ? c200
                                                                  : u1;
            EXPECT_EQ(found, want) << c.text;
        }
    }
    EXPECT_EQ(layerFind(&design, design.root, ":C100:U1"), u1);
    EXPECT_EQ(layerFind(&design, design.root, "NOPE"), nullptr);
}

// Entering placed designs fills the scope's path; a full path reports
// "USNNOT" instead of writing past it.
TEST_F(LayerPaths, InstancesFillThePathUpToItsEnd)
{
    Design placed;
    std::memset(&placed, 0, sizeof placed);
    placed.root = layerNewNamed(" ");
    LayerNode *inner = nodeNew();
    layerAdd(inner, "P", 100, placed.root);
    LayerInstance instance{*xformIdentity(), &placed};
    LayerNode *holder = nodeNew();
    layerAdd(holder, "H", 300, design.root);
    holder->info->instance = &instance;
    // The placed design holds an instance of itself: any depth of path.
    LayerNode *self = nodeNew();
    layerAdd(self, "H", 50, placed.root);
    self->info->instance = &instance;

    LayerNode *found;
    EXPECT_EQ(resolve(":H:P", design.root, &found), "      ");
    EXPECT_EQ(found, inner);
    LayerScope scope, result;
    scopeInit(&design, design.root, &scope);
    char status[6];
    layerResolvePath(":H:H:P", 6, &scope, &result, status);
    EXPECT_EQ(std::string(status, 6), "      ");
    EXPECT_EQ(result.pathCount, 2);
    EXPECT_EQ(result.design, &placed);
    char text[64];
    int length;
    layerPathText(&result, text, sizeof text, &length);
    EXPECT_EQ(std::string(text, length), ":H:H:P");

    std::string deep;
    for (int i = 0; i < SCOPE_PATH_MAX; i++)
        deep += ":H";
    layerResolvePath(deep.c_str(), static_cast<int>(deep.size()), &scope, &result, status);
    EXPECT_EQ(std::string(status, 6), "      ");
    EXPECT_EQ(result.pathCount, SCOPE_PATH_MAX);
    std::string deeper = deep + ":H";
    layerResolvePath(deeper.c_str(), static_cast<int>(deeper.size()), &scope, &result, status);
    EXPECT_EQ(std::string(status, 6), "USNNOT");

    LayerScope copy;
    scopeCopy(&result, &copy);
    EXPECT_EQ(copy.pathCount, result.pathCount);
    EXPECT_EQ(copy.path[SCOPE_PATH_MAX - 1], result.path[SCOPE_PATH_MAX - 1]);
    layerPathText(&result, text, 5, &length);
    EXPECT_EQ(length, 5);  // cut at the capacity
    nodeFreeTree(&placed.root);
}

TEST_F(LayerPaths, ScopeBasics)
{
    LayerScope scope;
    scopeInit(&design, c100, &scope);
    EXPECT_EQ(scope.pathCount, 0);
    EXPECT_EQ(scope.xformFlag, 0);
    EXPECT_TRUE(xformIsIdentity(&scope.xform));
    EXPECT_EQ(scopeDesign(&scope), &design);
    scope.node = c100->left != nullptr && c100->left->info == nullptr ? c100->left : nullptr;
    EXPECT_EQ(scopeDesign(&scope), nullptr);
}

}  // namespace
