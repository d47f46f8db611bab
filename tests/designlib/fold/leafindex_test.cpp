// Leaf index over a layer tree: when a tree counts as scattered, and walks
// that gather from the index against the same walks querying the tree.
#include "designlib/planar/leafindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "designlib/planar/contourwalk.h"
#include "designlib/doc/query.h"
#include "designlib/core/xform.h"
#include "designlib/fold/foldmat.h"
#include "support/layer_fixture.h"
#include "support/region_fixture.h"

namespace {

using layerfix::line;

// A 100 x 60 outline in drawing order: a serrated bottom edge (teeth of
// 1 mm), the other edges in 1 mm pieces, counter-clockwise.
std::vector<DesignElement *> serratedOutline()
{
    std::vector<DesignElement *> out;
    for (int i = 0; i < 100; i++) {
        float x = static_cast<float>(i);
        out.push_back(line(x, 0, x + 0.5f, 0.6f));
        out.push_back(line(x + 0.5f, 0.6f, x + 1, 0));
    }
    for (int i = 0; i < 60; i++)
        out.push_back(line(100, static_cast<float>(i), 100, static_cast<float>(i + 1)));
    for (int i = 100; i > 0; i--)
        out.push_back(line(static_cast<float>(i), 60, static_cast<float>(i - 1), 60));
    for (int i = 60; i > 0; i--)
        out.push_back(line(0, static_cast<float>(i), 0, static_cast<float>(i - 1)));
    return out;
}

LayerNode *treeOf(const std::vector<DesignElement *> &elements)
{
    DesignElement *head = nullptr, *tail = nullptr;
    for (DesignElement *e : elements) {
        e->next = nullptr;
        elemAppendTail(e, &head, &tail);
    }
    LayerNode *tree = nullptr;
    layerBuild(head, 0, &tree);
    return tree;
}

std::vector<DesignElement *> shuffled(std::vector<DesignElement *> elements, unsigned seed)
{
    std::mt19937 random(seed);
    std::shuffle(elements.begin(), elements.end(), random);
    return elements;
}

TEST(LeafIndex, ScatteredTellsKeysAgainstTheDrawing)
{
    EXPECT_FALSE(TreeLeafIndex::scattered(nullptr));
    const struct {
        const char *what;
        int order;  // 0 drawing order, 1 reversed, 2 shuffled
        bool scattered;
    } cases[] = {{"drawing order", 0, false}, {"reversed", 1, false}, {"shuffled", 2, true}};
    for (const auto &c : cases) {
        std::vector<DesignElement *> elements = serratedOutline();
        if (c.order == 1)
            std::reverse(elements.begin(), elements.end());
        if (c.order == 2)
            elements = shuffled(elements, 71);
        LayerNode *tree = treeOf(elements);
        EXPECT_EQ(TreeLeafIndex::scattered(tree), c.scattered) << c.what;
        nodeFreeTree(&tree);
    }
    // No extent to judge by: a single line, and lines all through one point.
    LayerNode *one = treeOf({line(0, 0, 5, 0)});
    EXPECT_FALSE(TreeLeafIndex::scattered(one));
    nodeFreeTree(&one);
    std::vector<DesignElement *> dots;
    for (int i = 0; i < 40; i++)
        dots.push_back(line(3, 3, 3, 3));
    LayerNode *point = treeOf(dots);
    EXPECT_FALSE(TreeLeafIndex::scattered(point));
    nodeFreeTree(&point);
}

bool sameChain(const DesignElement *a, const DesignElement *b)
{
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        if (a->kind != b->kind || a->lineType != b->lineType)
            return false;
        if (a->kind == ELEM_LINE) {
            const Segment &s = a->line.seg, &t = b->line.seg;
            if (s.start.x != t.start.x || s.start.y != t.start.y || s.end.x != t.end.x || s.end.y != t.end.y ||
                s.radius != t.radius || s.sweep != t.sweep)
                return false;
        }
    }
    return a == nullptr && b == nullptr;
}

// The serrated outline and what the walks over it must get past: a crease
// across the panel, a line of a type the panel search's filter drops, a
// line reaching far past every gather box and a Bezier corner.
std::vector<DesignElement *> leafIndexSample()
{
    std::vector<DesignElement *> elements = serratedOutline();
    elements.push_back(line(-50, 30, 150, 30.5f, 0, 2));
    elements.push_back(line(40, -20, 41, 80, 0, 99));
    elements.push_back(line(-1000, -1000, 1000, 1000));
    elements.push_back(regionfix::bezier({60, 60}, {70, 70}, {80, 70}, {90, 60}));
    return elements;
}

// Every walk of a table, on both sides and with the plain and the panel
// search's filter, queried over the tree and walked by `walk` (which walks
// like traceContour without the scope): the same chains from the same start
// points. Returns how many of the queried walks closed.
template <typename Walk>
int expectTheQueriedWalks(LayerNode *tree, Walk walk, const char *what)
{
    QueryFilter all, creases;
    filterInit(&all);
    foldCreaseFilter(2, &creases);
    const struct {
        Point2 start;
        float angle, size;
    } walks[] = {{{50.25f, 0.3f}, 0.0f, 0.127f},  {{50.25f, 0.3f}, 0.0f, 1.5875f}, {{100, 10}, 1.5708f, 0.127f},
                 {{20, 60}, 3.1416f, 0.795f},    {{0, 45}, -1.5708f, 3.0f},      {{75, 30.4f}, 0.0f, 0.127f}};
    int closed = 0;
    for (const QueryFilter *filter : {&all, &creases})
        for (const auto &w : walks)
            for (int side = 0; side < 2; side++) {
                LayerScope scope;
                scopeInit(nullptr, tree, &scope);
                Point2 p = w.start, q = w.start;
                DesignElement *queried = traceContour(scope, filter, &p, w.angle, &p, side, 0, w.size);
                DesignElement *walked = walk(scope, filter, &q, w.angle, side, w.size);
                EXPECT_TRUE(sameChain(queried, walked)) << what << ": walk from (" << w.start.x << ", "
                                                        << w.start.y << ") size " << w.size << " side " << side;
                EXPECT_EQ(p.x, q.x);
                EXPECT_EQ(p.y, q.y);
                closed += queried != nullptr ? 1 : 0;
                elemFreeList(&queried);
                elemFreeList(&walked);
            }
    filterReset(&creases);
    return closed;
}

// Walks over a scattered tree gather the same elements from the index as
// from the tree, so they give the same chains.
TEST(LeafIndex, WalksGatheringFromTheIndexAreTheQueriedWalks)
{
    LayerNode *tree = treeOf(shuffled(leafIndexSample(), 7));
    TreeLeafIndex index(tree);
    ASSERT_TRUE(index.usable() && index.plain());
    int closed = expectTheQueriedWalks(
        tree,
        [&](LayerScope scope, const QueryFilter *filter, Point2 *q, float angle, int side, float size) {
            return traceContourIndexed(&index, scope, filter, q, angle, q, side, 0, size);
        },
        "tree index");
    EXPECT_GE(closed, 4) << "several walks close";
    nodeFreeTree(&tree);
}

// Walks over a list index gather what the queries over the tree of the
// elements' copies hand out, whatever order the list is in: the same
// chains.
TEST(LeafIndex, WalksOverAListAreTheQueriedWalksOverItsCopies)
{
    std::vector<DesignElement *> elements = leafIndexSample();
    for (unsigned seed : {0u, 7u}) {
        std::vector<DesignElement *> list = seed == 0 ? elements : shuffled(elements, seed);
        std::vector<const DesignElement *> listed(list.begin(), list.end());
        ListLeafIndex index(listed);
        ASSERT_TRUE(index.usable());
        DesignElement *head = nullptr, *tail = nullptr;
        for (const DesignElement *e : listed)
            elemAppendTail(elemCopy(e), &head, &tail);
        LayerNode *tree = nullptr;
        layerBuild(head, 0, &tree);
        int closed = expectTheQueriedWalks(
            tree,
            [&](LayerScope, const QueryFilter *filter, Point2 *q, float angle, int side, float size) {
                return traceContourListed(&index, filter, q, angle, q, side, 0, size);
            },
            seed == 0 ? "list in drawing order" : "shuffled list");
        EXPECT_GE(closed, 4) << "several walks close";
        nodeFreeTree(&tree);
    }
    for (DesignElement *e : elements)
        elemFree(&e);
}

// The list index finds exactly the elements whose boxes meet a region
// (strictly), in list order, for regions small and large, touching a box
// only at its edge, not a number or turned inside out (which the crease's
// box still spans); it refuses a box that is not a number and anything
// but lines and Beziers.
TEST(LeafIndex, AListIndexFindsTheBoxesMeetingARegionInListOrder)
{
    std::vector<DesignElement *> elements = shuffled(serratedOutline(), 3);
    elements.push_back(line(-1000, 5, 1000, 5));
    elements.push_back(line(-50, 30, 150, 30.5f, 0, 2));
    std::vector<const DesignElement *> listed(elements.begin(), elements.end());
    ListLeafIndex index(listed);
    ASSERT_TRUE(index.usable());
    const BBox regions[] = {{10.2f, -0.1f, 10.4f, 0.2f}, {-5, -5, 200, 200},  {100, 20, 101, 21},
                            {99.5f, 59.5f, 100, 60},    {40, 30, 41, 31},     {7, 3, 6, 4},
                            {NAN, 0, 1, 1},             {0.5f, 0.6f, 0.5f, 0.6f}, {60, 30.4f, 50, 30.1f}};
    for (const BBox &r : regions) {
        std::vector<int> expected, found;
        for (size_t i = 0; i < listed.size(); i++) {
            BBox b;
            elemBBox(listed[i], &b);
            if (geomBBoxOverlap(&b, &r))
                expected.push_back(static_cast<int>(i));
        }
        index.meeting(r, &found);
        EXPECT_EQ(found, expected) << r.xmin << " " << r.ymin << " " << r.xmax << " " << r.ymax;
    }
    DesignElement *broken = line(NAN, 0, NAN, 1);
    DesignElement *guide;
    elemNew(&guide, ELEM_GUIDE);
    EXPECT_FALSE(ListLeafIndex({listed[0], broken}).usable());
    EXPECT_FALSE(ListLeafIndex({guide, listed[0]}).usable());
    std::vector<int> none = {1};
    ListLeafIndex({broken}).meeting({-5, -5, 5, 5}, &none);
    EXPECT_TRUE(none.empty());
    elemFree(&broken);
    elemFree(&guide);
    for (DesignElement *e : elements)
        elemFree(&e);
}

// What a query hands out, element by element: walked over the tree, or
// through treeLeafIndexEach with the index.
std::vector<const DesignElement *> queried(LayerNode *tree, const TreeLeafIndex *index, const DesignElement *region,
                                           float margin, const QueryFilter *filter, int markerMode = -1)
{
    LayerScope scope;
    scopeInit(nullptr, tree, &scope);
    ElementQuery *q = nullptr;
    queryOpen(&scope, region, margin, filter, 0, nullptr, false, &q);
    if (markerMode >= 0)
        q->markerMode = static_cast<uint8_t>(markerMode);
    // Layer markers are made for the caller: one record stands for each kind.
    static DesignElement markers[2];
    std::vector<const DesignElement *> out;
    auto take = [&](DesignElement *e) {
        if (e != nullptr && (e->kind == ELEM_GROUP || e->kind == ELEM_GROUP_END)) {
            out.push_back(&markers[e->kind == ELEM_GROUP ? 0 : 1]);
            elemFree(&e);
            return;
        }
        out.push_back(e);
    };
    if (index == nullptr) {
        DesignElement *e;
        while ((q = queryNext(&q, &e)) != nullptr)
            take(e);
    } else {
        treeLeafIndexEach(index, q, take);
    }
    return out;
}

// A scattered piece layer: the sample in shuffled order under a layer, and
// sub-layers of several types (one of type 991, which lends its box alone
// to a branch over it and a leaf, one special) holding lines, a guide and
// more.
LayerNode *scatteredPieceLayer()
{
    LayerNode *tree = treeOf(shuffled(leafIndexSample(), 19));
    layerAdd(tree, "PIECE", 0, nullptr);
    const struct {
        const char *name;
        int key, type;
    } subs[] = {{"SUB", 30000, 0}, {"TYPE5", 30100, 5}, {"LENDS", 30200, 991}, {"SPECIAL", 30300, 992}};
    float y = 10;
    for (const auto &sub : subs) {
        LayerNode *layer = layerfix::sublayer(tree, sub.name, sub.key, sub.type);
        for (int i = 0; i < 5; i++)
            layerfix::insert(layer, line(10.0f * i, y, 10.0f * i + 8, y + 5 + i, sub.key + 1 + i, 1 + i % 2));
        y += 10;
        layer = layerFind(nullptr, tree, sub.name);
        if (sub.type == 991)
            layerfix::insert(layer, line(55, 0.2f, 56, 0.4f, sub.key + 9, 1));
    }
    DesignElement *guide;
    elemNew(&guide, ELEM_GUIDE);
    guide->guide.point = {30, 30};
    guide->guide.vector = {1, 0};
    layerfix::insert(tree, guide);
    return tree;
}

// Point, segment and arc queries over a scattered layer hand out the same
// elements in the same order from the index as by walking the tree, with
// the plain filter and one of cut lines only, at every margin; queries the
// index cannot stand in for (a layer type criterion, the crease filter's
// special-layer mode, layer markers) walk the tree. Shown with an index left stale on purpose: a line added since is
// missed where the index stands in and found where the query walks.
TEST(LeafIndex, QueriesTakenFromTheIndexAreTheWalkedQueries)
{
    LayerNode *tree = scatteredPieceLayer();
    TreeLeafIndex index(tree);
    ASSERT_TRUE(index.usable());
    ASSERT_FALSE(index.plainBelowRoot());
    QueryFilter all, cuts, creases;
    filterInit(&all);
    filterInit(&cuts);
    cuts.criteria = filterParseRanges("1", CRIT_LINE_TYPE);
    foldCreaseFilter(2, &creases);
    std::vector<DesignElement *> regions = {
        line(40, 0.3f, 40, 0.3f),  line(0, 0, 0, 0),     line(14, 22.5f, 14, 22.5f), line(55.5f, 0.3f, 55.5f, 0.3f),
        line(50, -10, 50, 70),     line(-5, 30, 120, 31), line(99, 59, 101, 61),  layerfix::arc(50, 30, 20, 0, 3),
        line(14, 42.5f, 14, 42.5f), line(500, 500, 500, 500)};
    size_t handedOut = 0;
    for (const QueryFilter *filter : {&all, &cuts})
        for (const DesignElement *region : regions)
            for (float margin : {0.0f, 0.005f, 1.0f, 2.0f, 40.0f}) {
                std::vector<const DesignElement *> walked = queried(tree, nullptr, region, margin, filter);
                EXPECT_EQ(queried(tree, &index, region, margin, filter), walked)
                    << region->line.seg.start.x << ", " << region->line.seg.start.y << " margin " << margin;
                handedOut += walked.size();
            }
    EXPECT_GT(handedOut, 200u) << "the queries find something";

    QueryFilter layerTypes, noSpecials;
    filterInit(&layerTypes);
    layerTypes.criteria = filterParseRanges("0..2", CRIT_LAYER_TYPE);
    filterInit(&noSpecials);
    noSpecials.layerMode = 2;
    DesignElement *added = layerfix::line(20, 21, 21, 21, 31000, 1);
    layerfix::insert(tree, added);
    DesignElement *near = line(20.5f, 21, 20.5f, 21);
    auto has = [&](const std::vector<const DesignElement *> &v) {
        return std::find(v.begin(), v.end(), added) != v.end();
    };
    EXPECT_FALSE(has(queried(tree, &index, near, 1, &all))) << "taken from the stale index";
    const struct {
        const char *what;
        const QueryFilter *filter;
        int markerMode;
    } walks[] = {{"layer types", &layerTypes, -1},
                 {"special layers left out", &noSpecials, -1},
                 {"the crease filter", &creases, -1},
                 {"markers", &all, 1}};
    for (const auto &w : walks)
        for (const DesignElement *region : regions)
            for (float margin : {0.0f, 2.0f}) {
                std::vector<const DesignElement *> walked = queried(tree, nullptr, region, margin, w.filter, w.markerMode);
                EXPECT_EQ(queried(tree, &index, region, margin, w.filter, w.markerMode), walked) << w.what;
            }
    EXPECT_TRUE(has(queried(tree, &index, near, 1, &layerTypes))) << "walked";
    DesignElement *inTypeFive = line(14, 22.5f, 14, 22.5f);
    EXPECT_LT(queried(tree, nullptr, inTypeFive, 2, &layerTypes).size(),
              queried(tree, nullptr, inTypeFive, 2, &all).size())
        << "the criterion keeps the type 5 layer out";
    DesignElement *inSpecial = line(14, 42.5f, 14, 42.5f);
    EXPECT_LT(queried(tree, nullptr, inSpecial, 2, &noSpecials).size(),
              queried(tree, nullptr, inSpecial, 2, &all).size())
        << "the mode keeps the special layer's contents out";
    elemFree(&inSpecial);

    elemFree(&inTypeFive);
    elemFree(&near);
    for (DesignElement *r : regions)
        elemFree(&r);
    filterReset(&all);
    filterReset(&cuts);
    filterReset(&creases);
    filterReset(&layerTypes);
    filterReset(&noSpecials);
    nodeFreeTree(&tree);
}

}  // namespace
