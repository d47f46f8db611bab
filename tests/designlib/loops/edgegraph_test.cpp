// Edge graph of a layer: junctions become vertices, chains between them
// edges; directed and bridge lines, taken elements, group numbers and
// component labels; duplicate removal, the edge layer and contour lists.
#include "designlib/loops/edgegraph.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "designlib/doc/chain.h"
#include "designlib/core/xform.h"
#include "designlib/doc/query.h"
#include "designlib/planar/msplit.h"
#include "support/layer_builders.h"
#include "support/layer_lines_fixture.h"

namespace {

using linefix::Graph;
using linefix::line;
using linefix::list;
using linefix::typed;

TEST(EdgeGraph, ThreeLinesAtOnePointGiveThreeEdgesAndOneVertexOfDegreeThree)
{
    Graph g(list({line(0, 0, 10, 0), line(0, 0, 0, 10), line(-10, -10, 0, 0)}));
    EXPECT_EQ(g.halves().size(), 6u);
    EXPECT_EQ(g.vertices().size(), 4u);
    LoopVertex *centre = g.at(0, 0);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->edgeCount, 3);
    EXPECT_EQ(linefix::edgeCount(centre), 3);
    for (LoopVertex *v : g.vertices())
        EXPECT_EQ(v->label, 1);
    // Halves come in pairs, the element-holding one first, each pair's
    // halves leaving the two ends of the chain.
    std::vector<LoopEdge *> h = g.halves();
    for (size_t i = 0; i < h.size(); i += 2) {
        ASSERT_NE(h[i]->elements, nullptr);
        EXPECT_EQ(h[i + 1]->elements, nullptr);
        EXPECT_EQ(h[i]->partner, h[i + 1]);
        EXPECT_EQ(h[i + 1]->partner, h[i]);
        Point2 s, e;
        chainEnds(h[i]->elements, &s, &e);
        EXPECT_TRUE(geomSamePoint(&h[i]->vertex->point, &s));
        EXPECT_TRUE(geomSamePoint(&h[i + 1]->vertex->point, &e));
    }
}

TEST(EdgeGraph, RectangleOfFourLinesIsOneEdgeFromCornerToCorner)
{
    // Drawn with the second side reversed: the chain reverses it.
    Graph g(list({line(0, 0, 10, 0), line(10, 5, 10, 0), line(10, 5, 0, 5), line(0, 5, 0, 0)}));
    ASSERT_EQ(g.halves().size(), 2u);
    ASSERT_EQ(g.vertices().size(), 1u);
    EXPECT_EQ(g.nodes->edgeCount, 2);
    LoopEdge *h = g.edges;
    EXPECT_EQ(linefix::length(h->elements), 4);
    EXPECT_FALSE(chainHasGap(h->elements));
    Point2 s, e;
    chainEnds(h->elements, &s, &e);
    EXPECT_TRUE(geomSamePoint(&s, &e));
    EXPECT_NEAR(std::fabs(chainSignedArea(h->elements)), 50.0f, 1e-3);
    // Every layer element is taken; the edge holds copies.
    for (DesignElement *x = h->elements; x != nullptr; x = x->next)
        EXPECT_EQ(x->orderKey, 0);
}

TEST(EdgeGraph, ChainStopsWhereThreeMeetAndWhereNothingContinues)
{
    // A path of three lines, then a fork: chain A-B-C-D, D forks to E and F.
    Graph g(list({line(0, 0, 10, 0), line(10, 0, 20, 0), line(20, 0, 30, 0), line(30, 0, 40, 10),
                  line(30, 0, 40, -10)}));
    EXPECT_EQ(g.halves().size(), 6u);
    LoopEdge *path = g.holding(0, 0, 10, 0);
    if (path == nullptr)
        path = g.holding(30, 0, 20, 0);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(linefix::length(path->elements), 3);
    EXPECT_EQ(g.at(30, 0)->edgeCount, 3);
}

struct DirectedCase {
    int lineType;
    bool reversed;  // the second line runs against the chain
    int edges;      // expected number of edges
};

TEST(EdgeGraph, DirectedLinesChainOnlyHeadToTail)
{
    const DirectedCase cases[] = {
        {10, false, 1}, {10, true, 2}, {12, true, 2}, {41, true, 2},
        {80, true, 2},  {81, true, 1}, {1, true, 1},  {LOOP_SPLIT_MARK + 10, true, 2},
    };
    for (const DirectedCase &c : cases) {
        DesignElement *second =
            c.reversed ? typed(20, 0, 10, 0, c.lineType) : typed(10, 0, 20, 0, c.lineType);
        Graph g(list({typed(0, 0, 10, 0, c.lineType), second}));
        EXPECT_EQ((int)g.halves().size(), 2 * c.edges) << "type " << c.lineType << " reversed " << c.reversed;
    }
}

TEST(EdgeGraph, BridgeLinesAreLeftOutUnlessPaired)
{
    for (int pen : {0, 1, LOOP_BRIDGE_PAIR_TYPE}) {
        DesignElement *bridge = typed(10, 0, 20, 0, kLineTypeBridge, pen);
        Graph g(list({line(0, 0, 10, 0), bridge}));
        int elements = 0;
        for (LoopEdge *h : g.halves())
            elements += linefix::length(h->elements);
        if (pen == LOOP_BRIDGE_PAIR_TYPE) {
            EXPECT_EQ(elements, 2);
        } else {
            EXPECT_EQ(elements, 1) << "pen " << pen;
            EXPECT_EQ(g.halves().size(), 2u);
            EXPECT_EQ(bridge->orderKey, 0) << "passed-over bridge counts as taken";
        }
    }
}

TEST(EdgeGraph, ElementWithKeyZeroNeverEntersTheGraph)
{
    DesignElement *middle = line(10, 0, 20, 0);
    DesignElement *all = list({line(0, 0, 10, 0), middle, line(20, 0, 30, 0)});
    LayerNode *tree = nullptr;
    layerBuild(all, 1, &tree);
    middle->orderKey = 0;
    LoopEdge *edges = nullptr;
    LoopVertex *nodes = nullptr;
    int16_t group;
    loopBuildGraph(tree, 1, &group, &edges, &nodes);
    int halves = 0, elements = 0;
    for (LoopEdge *h = edges; h != nullptr; h = h->next, halves++)
        elements += linefix::length(h->elements);
    EXPECT_EQ(halves, 4);
    EXPECT_EQ(elements, 2);
    std::set<int> labels;
    for (LoopVertex *v = nodes; v != nullptr; v = v->next)
        labels.insert(v->label);
    EXPECT_EQ(labels, (std::set<int>{1, 2}));
    loopGraphRelease(&edges, &nodes, true);
    nodeFreeTree(&tree);
}

TEST(EdgeGraph, SplitMarksAreRemovedFromLayerAndCopies)
{
    DesignElement *a = typed(0, 0, 10, 0, LOOP_SPLIT_MARK + 2);
    DesignElement *b = typed(10, 0, 20, 0, LOOP_SPLIT_MARK + 1);
    DesignElement *pair = typed(20, 0, 30, 0, LOOP_BRIDGE_PAIR_TYPE);
    Graph g(list({a, b, pair}));
    EXPECT_EQ(a->lineType, 2);
    EXPECT_EQ(b->lineType, 1);
    EXPECT_EQ(pair->lineType, LOOP_BRIDGE_PAIR_TYPE) << "32767 is no split mark";
    std::vector<int> copied;
    for (DesignElement *x = g.edges->elements; x != nullptr; x = x->next)
        copied.push_back(x->lineType);
    EXPECT_EQ(copied, (std::vector<int>{2, 1, LOOP_BRIDGE_PAIR_TYPE}));
}

TEST(EdgeGraph, GroupNumberIsTheLastMarkerOfTheLayer)
{
    struct Case {
        std::vector<int> layerTypes;
        int expected;
    };
    const Case cases[] = {{{}, 1000},           {{1234}, 1234}, {{1500, 1234}, 1234},
                          {{1234, 2000}, 1234}, {{1000}, 1000}, {{1999, 5}, 1999}};
    for (const Case &c : cases) {
        LayerNode *root = layerNewNamed("ROOT");
        int key = 100;
        float y = 0;
        for (int type : c.layerTypes) {
            LayerNode *sub = layerfix::sublayer(root, "G", key, type);
            layerfix::insert(sub, line(0, y, 10, y, key + 1));
            layerfix::insert(sub, line(10, y, 10, y + 5, key + 2));
            key += 10;
            y += 20;
        }
        layerfix::insert(root, line(50, 0, 60, 0, key + 100));
        LoopEdge *edges = nullptr;
        LoopVertex *nodes = nullptr;
        int16_t group = 0;
        loopBuildGraph(root, 1, &group, &edges, &nodes);
        EXPECT_EQ(group, c.expected);
        int halves = 0;
        for (LoopEdge *h = edges; h != nullptr; h = h->next)
            halves++;
        EXPECT_EQ(halves, 2 * ((int)c.layerTypes.size() + 1));
        loopGraphRelease(&edges, &nodes, true);
        nodeFreeTree(&root);
    }
}

TEST(EdgeGraph, ComponentsMergedLateShareOneLabel)
{
    // Two stars built first as separate components, then a line joining
    // them: every vertex of both must end with one label, a third star
    // apart keeps its own.
    Graph g(list({line(0, 0, 10, 0), line(0, 0, 0, 10), line(0, 0, -10, 0),          // star at (0,0)
                  line(100, 0, 110, 0), line(100, 0, 100, 10), line(100, 0, 90, 5),  // star at (100,0)
                  line(300, 0, 310, 0), line(300, 0, 300, 10), line(300, 0, 290, 0), line(0, 0, 50, -50),
                  line(50, -50, 100, 0)}));  // joins the first two
    int first = g.at(0, 0)->label;
    EXPECT_GE(first, 1);
    for (LoopVertex *v : g.vertices()) {
        if (v->point.x < 200)
            EXPECT_EQ(v->label, first);
        else
            EXPECT_NE(v->label, first);
    }
}

TEST(EdgeGraph, CandidateIndexAnswersAsTheTreeQuery)
{
    // A point where lines of every kind meet: undirected, directed both
    // ways, a left-out bridge, a taken element and one passing nearby.
    DesignElement *taken = line(0, 0, 0, -10);
    DesignElement *all = list({line(0, 0, 10, 0), typed(0, 0, 0, 10, 10), typed(-10, 0, 0, 0, 10),
                               typed(0, 0, -5, 5, kLineTypeBridge, 1), taken, line(-3, -3, 0, 0.002f),
                               line(1, 1, 5, 5), regionfix::bezier({0, 0}, {3, 1}, {5, 3}, {7, 7})});
    LayerNode *tree = nullptr;
    layerBuild(all, 1, &tree);
    taken->orderKey = 0;
    LoopLayerWalk *walk = loopLayerWalkOpen(tree);
    ASSERT_NE(walk, nullptr);
    const Point2 point = {0, 0};
    for (bool backward : {false, true}) {
        for (DesignElement *excluded : {(DesignElement *)nullptr, all}) {
            std::vector<DesignElement *> fromQuery, fromIndex;
            DesignElement *c;
            int countQuery, countIndex;
            loopCandidatesAt(tree, nullptr, &point, backward, excluded, &c, &countQuery);
            for (; c != nullptr; c = c->next)
                fromQuery.push_back(c);
            loopCandidatesAt(tree, walk, &point, backward, excluded, &c, &countIndex);
            for (; c != nullptr; c = c->next)
                fromIndex.push_back(c);
            EXPECT_EQ(countQuery, countIndex);
            EXPECT_EQ(fromQuery, fromIndex);
            // Counted: all seven touching the point, less the excluded one.
            EXPECT_EQ(countIndex, excluded == nullptr ? 7 : 6);
            // Candidates: undirected ones, the directed one that fits.
            EXPECT_EQ(fromIndex.size(), excluded == nullptr ? 4u : 3u) << "backward " << backward;
        }
    }
    loopLayerWalkClose(&walk);
    nodeFreeTree(&tree);
}

// The index files ends in cells of twice the tolerance, and the square
// searched around a point is a little wider than a cell: next to a cell's
// edge it meets three cells on an axis, and an end within tolerance in the
// third must still be found. Each case: a point just past a cell's middle
// and an end just inside the next cell but one, within 0.005 of it.
TEST(EdgeGraph, CandidateIndexFindsEndsInTheThirdCellItsSquareMeets)
{
    struct Case {
        float px, py, qx, qy;
    };
    const Case cases[] = {
        {0.01502f, 0.5f, 0.02001f, 0.5f},      // third cell to the right
        {0.02001f, 0.5f, 0.01502f, 0.5f},      // and from the far end
        {0.5f, 0.01502f, 0.5f, 0.02001f},      // upwards
        {-0.01502f, 0.5f, -0.02001f, 0.5f},    // left of zero
        {0.01502f, 0.01502f, 0.02001f, 0.02001f},  // both axes at once
    };
    for (const Case &k : cases) {
        DesignElement *all = list({line(k.px, k.py, 5, 5), line(k.qx, k.qy, -5, 5)});
        LayerNode *tree = nullptr;
        layerBuild(all, 1, &tree);
        LoopLayerWalk *walk = loopLayerWalkOpen(tree);
        ASSERT_NE(walk, nullptr);
        for (const Point2 probe : {Point2{k.px, k.py}, Point2{k.qx, k.qy}}) {
            DesignElement *c;
            int countQuery, countIndex;
            loopCandidatesAt(tree, nullptr, &probe, false, nullptr, &c, &countQuery);
            loopCandidatesAt(tree, walk, &probe, false, nullptr, &c, &countIndex);
            EXPECT_EQ(countQuery, 2) << probe.x << ", " << probe.y;
            EXPECT_EQ(countIndex, countQuery) << probe.x << ", " << probe.y;
        }
        loopLayerWalkClose(&walk);
        nodeFreeTree(&tree);
        // The graph joins the two ends into one vertex of two edges.
        Graph g(list({line(k.px, k.py, 5, 5), line(k.qx, k.qy, -5, 5), line(5, 5, -5, 5)}));
        EXPECT_EQ(g.vertices().size(), 1u) << k.px << ", " << k.py;
    }
}

// The curve elements in the order the whole-layer query gives them (the
// markers it makes are freed); non-curves are left out as the walk does.
std::vector<DesignElement *> queryOrder(LayerNode *tree)
{
    std::vector<DesignElement *> out;
    ElementQuery *q = nullptr;
    queryOpenLayer(tree, nullptr, GEOM_TOL, xformIdentity(), &q);
    DesignElement *e;
    while ((q = queryNext(&q, &e)) != nullptr) {
        if (e == nullptr)
            continue;
        if (e->kind == ELEM_GROUP || e->kind == ELEM_GROUP_END)
            elemFree(&e);
        else if (e->kind == ELEM_LINE || e->kind == ELEM_BEZIER)
            out.push_back(e);
    }
    return out;
}

std::vector<DesignElement *> walkOrder(LayerNode *tree)
{
    std::vector<DesignElement *> out;
    LoopLayerWalk *walk = loopLayerWalkOpen(tree);
    int16_t group = LOOP_GROUP_NONE;
    for (DesignElement *e; (e = loopNextFree(walk, &group)) != nullptr;)
        out.push_back(e);
    loopLayerWalkClose(&walk);
    return out;
}

TEST(EdgeGraph, LayerWalkMeetsTheElementsInQueryOrder)
{
    // A tree built in one go, one with a sub-layer (walked by the query
    // itself), and trees cut about by hand: a branch without a left child
    // (the query does not go below it), a leaf without an element, a text.
    auto lines = [](int n, float y) {
        DesignElement *all = nullptr;
        for (int i = 0; i < n; i++)
            elemAppend(&all, line(float(i), y, float(i + 1), y + 1));
        return all;
    };
    std::vector<LayerNode *> trees;
    LayerNode *plain = nullptr;
    layerBuild(lines(37, 0), 0, &plain);
    trees.push_back(plain);

    LayerNode *withLayer = nullptr;
    layerBuild(lines(9, 5), 0, &withLayer);
    LayerNode *sub = nullptr;
    layerBuild(lines(4, 9), 0, &sub);
    layerAdd(sub, "S", 150, withLayer);
    trees.push_back(withLayer);

    LayerNode *cut = nullptr;
    layerBuild(lines(12, 20), 0, &cut);
    LayerNode *orphan = nullptr;
    layerBuild(lines(3, 30), 0, &orphan);
    LayerNode *leftless = nodeNew();
    leftless->type = NODE_BRANCH;
    leftless->right = orphan;
    orphan->parent = leftless;
    LayerNode *joined = nodeJoin(cut, leftless);
    DesignElement *text = layerfix::text(1, 1, 100);
    LayerNode *textLeaf = nodeFromElement(&text);
    LayerNode *empty = nodeNew();
    trees.push_back(nodeJoin(nodeJoin(textLeaf, empty), joined));

    for (LayerNode *tree : trees) {
        std::vector<DesignElement *> expected = queryOrder(tree);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(walkOrder(tree), expected);
    }
    for (LayerNode *tree : trees)
        nodeFreeTree(&tree);
}

// Walks one after another, a large one before a small one, and a walk
// opened while another is open: each meets its own tree's elements, all
// of them, in query order, and the open walk's candidate index still
// answers after the inner one closed.
TEST(EdgeGraph, LayerWalksInTurnAndNestedMeetTheirOwnElements)
{
    auto lines = [](int n, float y) {
        DesignElement *all = nullptr;
        for (int i = 0; i < n; i++)
            elemAppend(&all, line(float(i), y, float(i + 1), y));
        return all;
    };
    LayerNode *large = nullptr, *small = nullptr;
    layerBuild(lines(3000, 0), 0, &large);
    layerBuild(lines(5, 10), 0, &small);
    const std::vector<DesignElement *> largeOrder = queryOrder(large);
    const std::vector<DesignElement *> smallOrder = queryOrder(small);
    ASSERT_EQ(largeOrder.size(), 3000u);
    ASSERT_EQ(smallOrder.size(), 5u);
    EXPECT_EQ(walkOrder(large), largeOrder);
    EXPECT_EQ(walkOrder(small), smallOrder);
    EXPECT_EQ(walkOrder(large), largeOrder);

    LoopLayerWalk *outer = loopLayerWalkOpen(large);
    ASSERT_NE(outer, nullptr);
    int16_t group = LOOP_GROUP_NONE;
    std::vector<DesignElement *> outerOrder;
    for (int i = 0; i < 100; i++)
        outerOrder.push_back(loopNextFree(outer, &group));
    EXPECT_EQ(walkOrder(small), smallOrder);
    EXPECT_EQ(walkOrder(large), largeOrder);
    const Point2 joint = {2500, 0};
    DesignElement *c;
    int count;
    loopCandidatesAt(large, outer, &joint, false, nullptr, &c, &count);
    EXPECT_EQ(count, 2);
    for (DesignElement *e; (e = loopNextFree(outer, &group)) != nullptr;)
        outerOrder.push_back(e);
    loopLayerWalkClose(&outer);
    EXPECT_EQ(outerOrder, largeOrder);
    nodeFreeTree(&large);
    nodeFreeTree(&small);
}

TEST(EdgeGraph, IdenticalLinesBetweenJunctionsLoseOneEdge)
{
    Graph g(list({line(0, 0, 10, 0), line(0, 0, -5, 5), line(0, 0, 10, 0), line(10, 0, 15, 5)}));
    ASSERT_EQ(g.halves().size(), 8u);
    int removed = -1;
    loopRemoveDuplicateEdges(&g.edges, &g.nodes, &removed);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(g.halves().size(), 6u);
    EXPECT_EQ(g.at(0, 0)->edgeCount, 2);
    EXPECT_EQ(g.at(10, 0)->edgeCount, 2);
    EXPECT_EQ(linefix::edgeCount(g.at(10, 0)), 2);
}

TEST(EdgeGraph, DistinctEdgesBetweenTheSameVerticesStay)
{
    struct Case {
        const char *what;
        DesignElement *first;
        DesignElement *second;
    };
    // Both edges of each case run from (0,0) to (10,0).
    Case cases[] = {
        {"line and arc bulging 1 mm", line(0, 0, 10, 0), regionfix::arcThrough({0, 0}, {10, 0}, 0.8f)},
        {"line and two lines via (5,1)", line(0, 0, 10, 0), list({line(0, 0, 5, 1), line(5, 1, 10, 0)})},
        {"mirrored arcs of equal length", regionfix::arcThrough({0, 0}, {10, 0}, 0.8f),
         regionfix::arcThrough({0, 0}, {10, 0}, -0.8f)},
    };
    for (Case &c : cases) {
        Graph g(list({c.first, line(0, 0, -5, 5), c.second, line(10, 0, 15, 5)}));
        size_t before = g.halves().size();
        ASSERT_EQ(before, 8u) << c.what;
        int removed = -1;
        loopRemoveDuplicateEdges(&g.edges, &g.nodes, &removed);
        EXPECT_EQ(removed, 0) << c.what;
        EXPECT_EQ(g.halves().size(), before) << c.what;
    }
    // The two halves of one closed edge are no pair of duplicates, however
    // small the loop.
    Graph tiny(list({layerfix::arc(0, 0, 0.002f, 0, 6.2831853f)}));
    ASSERT_EQ(tiny.halves().size(), 2u);
    int removed = -1;
    loopRemoveDuplicateEdges(&tiny.edges, &tiny.nodes, &removed);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(tiny.halves().size(), 2u);
}

TEST(EdgeGraph, EdgeRemoveTakesBothHalvesOffListAndVertices)
{
    Graph g(list({line(0, 0, 10, 0), line(0, 0, 0, 10), line(-10, -10, 0, 0)}));
    LoopEdge *h = g.holding(0, 0, 10, 0);
    ASSERT_NE(h, nullptr);
    loopEdgeRemove(h, &g.edges);
    EXPECT_EQ(g.halves().size(), 4u);
    EXPECT_EQ(g.at(0, 0)->edgeCount, 2);
    EXPECT_EQ(g.at(10, 0)->edgeCount, 0);
    EXPECT_EQ(g.at(10, 0)->edges, nullptr);
}

TEST(EdgeGraph, EdgeLayerHasOneNamedSubLayerPerHoldingHalf)
{
    Graph g(list({line(0, 0, 10, 0), line(0, 0, 0, 10), line(-10, -10, 0, 0)}));
    LayerNode *root = nullptr;
    int count = 0;
    loopEdgesToLayer(g.edges, &root, &count);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(count, 6);
    std::vector<const LayerNode *> entries;
    layerfix::entries(root, &entries);
    ASSERT_EQ(entries.size(), 3u);
    const char *names[] = {"F1", "F3", "F5"};
    int position = 1;
    for (size_t i = 0; i < entries.size(); i++, position += 2) {
        ASSERT_NE(entries[i]->info, nullptr);
        EXPECT_EQ(layerfix::name(entries[i]), names[i]);
        EXPECT_EQ(entries[i]->lowKey, position);
    }
    // The sub-layers hold the halves' own elements.
    DesignElement *first = nullptr;
    nodeCollectElements(const_cast<LayerNode *>(entries[0]), &first);
    EXPECT_EQ(first, g.edges->elements);
    nodeFreeTreeKeep(&root);
}

TEST(EdgeGraph, ContoursBecomeOneListAndAreReleased)
{
    Contour *contours = nullptr;
    DesignElement *first = regionfix::rectangle(0, 0, 10, 10);
    DesignElement *second = regionfix::rectangle(20, 0, 30, 10);
    for (DesignElement *elements : {first, second}) {
        Contour *c;
        contourNew(&c);
        c->elements = elements;
        layerBuild(elements, 1, &c->tree);
        contourAppend(c, &contours);
    }
    int poolBefore = contourPoolCount();
    DesignElement *all = loopContoursToList(&contours);
    EXPECT_EQ(contours, nullptr);
    EXPECT_EQ(contourPoolCount(), poolBefore + 2);
    EXPECT_EQ(linefix::length(all), 8);
    EXPECT_EQ(all, first);
    elemFreeList(&all);
    EXPECT_EQ(loopContoursToList(&contours), nullptr);
}

TEST(EdgeGraph, ClearSplitMarksLeavesOtherTypes)
{
    DesignElement *l = list({typed(0, 0, 1, 0, LOOP_SPLIT_MARK + 5), typed(0, 0, 1, 0, LOOP_BRIDGE_PAIR_TYPE),
                             typed(0, 0, 1, 0, 99), typed(0, 0, 1, 0, LOOP_SPLIT_MARK + 2766)});
    loopClearSplitMarks(l);
    std::vector<int> types;
    for (DesignElement *e = l; e != nullptr; e = e->next)
        types.push_back(e->lineType);
    EXPECT_EQ(types, (std::vector<int>{5, LOOP_BRIDGE_PAIR_TYPE, 99, 2766}));
    elemFreeList(&l);
}

TEST(EdgeGraph, EmptyAndNullLayersGiveNoGraph)
{
    LoopEdge *edges = nullptr;
    LoopVertex *nodes = nullptr;
    int16_t group = 0;
    loopBuildGraph(nullptr, 1, &group, &edges, &nodes);
    EXPECT_EQ(group, 1000);
    EXPECT_EQ(edges, nullptr);
    EXPECT_EQ(nodes, nullptr);
    LayerNode *root = layerNewNamed("EMPTY");
    layerfix::insert(root, layerfix::text(0, 0, 100));
    loopBuildGraph(root, 1, &group, &edges, &nodes);
    EXPECT_EQ(edges, nullptr);
    nodeFreeTree(&root);
    int count = -1;
    loopRemoveDuplicateEdges(&edges, &nodes, &count);
    EXPECT_EQ(count, 0);
    LayerNode *layer = nullptr;
    loopEdgesToLayer(nullptr, &layer, &count);
    EXPECT_EQ(layer, nullptr);
}

}  // namespace

namespace {

TEST(EdgeGraph, LargeEdgeLayerGoesIntoBlocksKeepingListOrder)
{
    // 16,000 separate lines: 32,000 halves, more positions than keys.
    DesignElement *lines = nullptr;
    DesignElement *tail = nullptr;
    for (int i = 0; i < 16000; i++)
        elemAppendTail(line((i % 400) * 3.0f, (i / 400) * 3.0f, (i % 400) * 3.0f + 1, (i / 400) * 3.0f),
                       &lines, &tail);
    Graph g(lines);
    LayerNode *root = nullptr;
    int count = 0;
    loopEdgesToLayer(g.edges, &root, &count);
    EXPECT_EQ(count, 32000);
    std::vector<const LayerNode *> blocks;
    layerfix::entries(root, &blocks);
    ASSERT_EQ(blocks.size(), 4u);
    for (size_t b = 0; b < blocks.size(); b++) {
        EXPECT_EQ(layerfix::name(blocks[b]), "B" + std::to_string(b + 1));
        EXPECT_EQ(blocks[b]->lowKey, (int)b + 1);
    }
    std::vector<const LayerNode *> last;
    layerfix::entries(blocks[3], &last);
    ASSERT_EQ(last.size(), 1000u);
    EXPECT_EQ(layerfix::name(last.back()), "F31999");
    EXPECT_EQ(last.back()->lowKey, 1999);
    // The layer walks in list order: a graph built from it has the same
    // chains in the same order.
    std::vector<Point2> before;
    for (LoopEdge *h = g.edges; h != nullptr; h = h->next)
        if (h->elements != nullptr)
            before.push_back(h->elements->line.seg.start);
    LoopEdge *edges = nullptr;
    LoopVertex *nodes = nullptr;
    int16_t group;
    loopBuildGraph(root, 1, &group, &edges, &nodes);
    std::vector<Point2> after;
    for (LoopEdge *h = edges; h != nullptr; h = h->next)
        if (h->elements != nullptr)
            after.push_back(h->elements->line.seg.start);
    ASSERT_EQ(after.size(), before.size());
    // Both lists were pushed on their fronts: the second is the first
    // reversed.
    for (size_t i = 0; i < before.size(); i++)
        EXPECT_TRUE(geomSamePoint(&before[i], &after[after.size() - 1 - i])) << i;
    loopGraphRelease(&edges, &nodes, true);
    nodeFreeTreeKeep(&root);
}

}  // namespace
