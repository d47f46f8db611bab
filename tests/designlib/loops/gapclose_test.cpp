// Gap closing: dead ends snap to near line ends or get a line to the foot
// (which cuts the target), never join their own edge close by, spurs along
// a neighbour are retired, an isolated short line gets one line from its
// nearer end; the gap lines of a layer ignore doubled lines.
#include "designlib/loops/gapclose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "designlib/doc/chain.h"
#include "designlib/loops/looptrace.h"
#include "designlib/planar/msplit.h"
#include "support/layer_lines_fixture.h"

namespace {

using linefix::Graph;
using linefix::line;
using linefix::list;
using linefix::typed;

struct Seg {
    Point2 a, b;
};

bool sameSeg(const Seg &s, const DesignElement *e)
{
    const Segment &g = e->line.seg;
    return (geomSamePoint(&s.a, &g.start) && geomSamePoint(&s.b, &g.end)) ||
           (geomSamePoint(&s.a, &g.end) && geomSamePoint(&s.b, &g.start));
}

std::string describe(const DesignElement *lines)
{
    std::string out;
    for (const DesignElement *e = lines; e != nullptr; e = e->next) {
        char text[96];
        std::snprintf(text, sizeof text, "(%g,%g)-(%g,%g) ", e->line.seg.start.x, e->line.seg.start.y,
                      e->line.seg.end.x, e->line.seg.end.y);
        out += text;
    }
    return out;
}

// The gap step in mode 4 on the graph of the lines: the gap lines.
DesignElement *gapLinesOf(DesignElement *lines, float tolerance)
{
    Graph g(lines);
    int removed;
    loopRemoveDuplicateEdges(&g.edges, &g.nodes, &removed);
    DesignElement *gaps = nullptr;
    loopGapClose(LOOP_MODE_GAPS, tolerance, &g.edges, &g.nodes, &gaps);
    EXPECT_EQ(g.edges, nullptr) << "mode 4 releases the graph";
    EXPECT_EQ(g.nodes, nullptr);
    return gaps;
}

struct TraceCount {
    int rings = 0, open = 0;
    std::vector<float> areas;
};

// The gap step in the loops mode, then the tiny self-loops, then tracing.
TraceCount closeAndTrace(DesignElement *lines, float tolerance, std::vector<int> *degrees = nullptr)
{
    Graph g(lines);
    int removed;
    loopRemoveDuplicateEdges(&g.edges, &g.nodes, &removed);
    DesignElement *gaps = nullptr;
    loopGapClose(7, tolerance, &g.edges, &g.nodes, &gaps);
    EXPECT_EQ(gaps, nullptr);
    loopRemoveTinySelfLoops(&g.edges, &g.nodes);
    if (degrees != nullptr)
        for (LoopVertex *v : g.vertices())
            degrees->push_back(v->edgeCount);
    LoopRecord *rings = nullptr, *open = nullptr;
    loopTraceLoops(&g.edges, &g.nodes, &rings, &open);
    TraceCount t;
    for (LoopRecord *r = rings; r != nullptr; r = r->next, t.rings++) {
        DesignElement *copy;
        loopRingElements(r, &copy);
        t.areas.push_back(chainSignedArea(copy));
        elemFreeList(&copy);
    }
    for (LoopRecord *r = open; r != nullptr; r = r->next)
        t.open++;
    loopRecordFreeList(&rings);
    loopRecordFreeList(&open);
    return t;
}

struct GapCase {
    const char *what;
    std::vector<Seg> drawn;
    float tolerance;
    std::vector<Seg> expected;
};

TEST(GapClose, DeadEndsJoinTheNearestLine)
{
    const GapCase cases[] = {
        {"ends 0.3 apart snap end to end",
         {{{0, 0}, {10, 0}}, {{10.2f, 0.2f}, {10.2f, 10}}},
         1,
         {{{10, 0}, {10.2f, 0.2f}}}},
        {"end near a line end snaps there, not to the foot",
         {{{0, 0}, {10, 0}}, {{9.8f, 0.3f}, {9.8f, 10}}},
         1,
         {{{9.8f, 0.3f}, {10, 0}}}},
        {"0.5 short of a middle: line to the foot",
         {{{0, 0}, {20, 0}}, {{10, 0.5f}, {10, 10}}},
         1,
         {{{10, 0.5f}, {10, 0}}}},
        {"beyond the tolerance", {{{0, 0}, {20, 0}}, {{10, 1.2f}, {10, 10}}}, 1, {}},
        {"tolerance 0.005 joins nothing", {{{0, 0}, {10, 0}}, {{10.002f, 0.002f}, {10.2f, 10}}}, 0.005f, {}},
        {"isolated short line: one line from the nearer end",
         {{{0, 0}, {50, 0}}, {{50.4f, 0.3f}, {50.4f, 0.9f}}},
         1,
         {{{50.4f, 0.3f}, {50, 0}}}},
        {"the same drawn the other way",
         {{{50.4f, 0.9f}, {50.4f, 0.3f}}, {{50, 0}, {0, 0}}},
         1,
         {{{50.4f, 0.3f}, {50, 0}}}},
        {"a long hook reaches back to its own edge far along it",
         {{{0, -10}, {0, 10}}, {{0, 10}, {0.8f, 10}}, {{0.8f, 10}, {0.8f, 0.5f}}},
         1,
         {{{0.8f, 0.5f}, {0, 0.5f}}}},
        {"a short hook does not: its own edge within five tolerances",
         {{{0, 0}, {0, 3}}, {{0, 3}, {0.8f, 3}}, {{0.8f, 3}, {0.8f, 2.5f}}},
         1,
         {}},
        {"a lone line never joins itself at either end", {{{0, 0}, {3, 0}}}, 1, {}},
        {"an outline drawn in one stroke closes its one gap",
         {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 10}}, {{0, 10}, {0, 0.3f}}},
         1,
         {{{0, 0.3f}, {0, 0}}}},
        {"a short edge is not doubled by a line to its own other end",
         {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{10, 0}, {10.5f, 0.5f}}},
         1,
         {}},
    };
    for (const GapCase &c : cases) {
        DesignElement *lines = nullptr;
        for (const Seg &s : c.drawn)
            elemAppend(&lines, line(s.a.x, s.a.y, s.b.x, s.b.y));
        DesignElement *gaps = gapLinesOf(lines, c.tolerance);
        EXPECT_EQ(linefix::length(gaps), (int)c.expected.size()) << c.what << ": " << describe(gaps);
        for (const Seg &s : c.expected) {
            bool found = false;
            for (DesignElement *e = gaps; e != nullptr; e = e->next)
                found = found || sameSeg(s, e);
            EXPECT_TRUE(found) << c.what << ": " << describe(gaps);
        }
        for (DesignElement *e = gaps; e != nullptr; e = e->next) {
            EXPECT_EQ(e->kind, ELEM_LINE);
            EXPECT_LT(e->line.seg.radius, 0);
            EXPECT_EQ(e->lineType, 0);
            EXPECT_EQ(e->line.penWeight, 0);
        }
        elemFreeList(&gaps);
    }
}

TEST(GapClose, LineToTheFootCutsTheTargetAndJoinsTheGraph)
{
    std::vector<int> degrees;
    TraceCount t = closeAndTrace(list({line(0, 0, 20, 0), line(10, 0.5f, 10, 10)}), 1, &degrees);
    std::sort(degrees.begin(), degrees.end());
    // (0,0), (20,0), (10,10) dead ends; (10,0) joins three edges.
    EXPECT_EQ(degrees, (std::vector<int>{1, 1, 1, 3}));
    EXPECT_EQ(t.rings, 0);
    EXPECT_EQ(t.open, 3);
}

TEST(GapClose, OutlineWithGapsBecomesOneRing)
{
    // A rectangle whose corners miss by 0.3 and 0.4 and whose top side
    // stops 0.5 short of the left side.
    TraceCount t = closeAndTrace(list({line(0, 0, 100, 0), line(100.3f, 0, 100.3f, 50),
                                       line(100, 50.3f, 0.5f, 50.3f), line(0, 50, 0, 0)}),
                                 1);
    ASSERT_EQ(t.rings, 1);
    EXPECT_EQ(t.open, 0);
    EXPECT_NEAR(t.areas[0], 100.3 * 50.3, 1);
    // Without the gap step nothing closes.
    TraceCount open = closeAndTrace(list({line(0, 0, 100, 0), line(100.3f, 0, 100.3f, 50),
                                          line(100, 50.3f, 0.5f, 50.3f), line(0, 50, 0, 0)}),
                                    0.005f);
    EXPECT_EQ(open.rings, 0);
    // Drawn in one stroke, the outline is a single edge whose two ends are
    // the dead ends: the line across its one gap closes it all the same.
    TraceCount stroke = closeAndTrace(list({line(0, 0.3f, 0, 0), line(0, 0, 100, 0), line(100, 0, 100, 50),
                                            line(100, 50, 0, 50), line(0, 50, 0, 0.6f)}),
                                      1);
    ASSERT_EQ(stroke.rings, 1);
    EXPECT_EQ(stroke.open, 0);
    EXPECT_NEAR(std::fabs(stroke.areas[0]), 5000, 1);
}

TEST(GapClose, SpurAlongANeighbourIsRetired)
{
    // A 0.8 mm spur from the corner back along the bottom side, 0.1 above
    // it; the bottom side drawn either way.
    for (bool bottomReversed : {false, true}) {
        DesignElement *bottom = bottomReversed ? line(100, 0, 0, 0) : line(0, 0, 100, 0);
        TraceCount t = closeAndTrace(list({bottom, line(100, 0, 100, 50), line(100, 50, 0, 50),
                                           line(0, 50, 0, 0), line(100, 0, 99.2f, 0.1f)}),
                                     1);
        ASSERT_EQ(t.rings, 1) << bottomReversed;
        EXPECT_NEAR(t.areas[0], 5000, 0.5) << bottomReversed;
        EXPECT_EQ(t.open, 0) << "the spur left the graph; bottom reversed " << bottomReversed;
        // Mode 4 makes no line for it either.
        bottom = bottomReversed ? line(100, 0, 0, 0) : line(0, 0, 100, 0);
        DesignElement *gaps = gapLinesOf(list({bottom, line(100, 0, 100, 50), line(100, 50, 0, 50),
                                               line(0, 50, 0, 0), line(100, 0, 99.2f, 0.1f)}),
                                         1);
        EXPECT_EQ(gaps, nullptr) << describe(gaps);
        elemFreeList(&gaps);
    }
    // A spur standing off both sides is joined to the nearer one instead.
    DesignElement *gaps = gapLinesOf(list({line(0, 0, 100, 0), line(100, 0, 100, 50), line(100, 50, 0, 50),
                                           line(0, 50, 0, 0), line(100, 0, 99.6f, 0.7f)}),
                                     1);
    ASSERT_EQ(linefix::length(gaps), 1) << describe(gaps);
    EXPECT_TRUE(sameSeg({{99.6f, 0.7f}, {100, 0.7f}}, gaps)) << describe(gaps);
    elemFreeList(&gaps);
}

TEST(GapClose, TinySelfLoopsAreRemoved)
{
    Graph g(list({layerfix::arc(0, 0, 0.0005f, 0, 6.2831853f), layerfix::arc(10, 0, 1, 0, 6.2831853f)}));
    ASSERT_EQ(g.halves().size(), 4u);
    loopRemoveTinySelfLoops(&g.edges, &g.nodes);
    ASSERT_EQ(g.halves().size(), 2u);
    EXPECT_NEAR(elemListLength(g.edges->elements), 6.2831853f, 1e-3);
    EXPECT_EQ(g.at(0.0005f, 0)->edgeCount, 0);
}

TEST(GapClose, FindGapLinesFreesTheTreeAndGivesUpAtTheCrossingBudget)
{
    LayerNode *tree = nullptr;
    layerBuild(list({line(0, 0, 10, 0), line(10.2f, 0.2f, 10.2f, 10)}), 1, &tree);
    DesignElement *gaps = loopFindGapLines(&tree, 0.005f);
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(gaps, nullptr);

    // 101 x 100 lines cross 10100 times: given up, no lines, tree freed.
    DesignElement *grid = nullptr;
    for (int i = 0; i < 101; i++)
        elemAppend(&grid, line(i, -1, i, 100));
    for (int j = 0; j < 100; j++)
        elemAppend(&grid, line(-1, j + 0.5f, 101, j + 0.5f));
    elemAppend(&grid, line(200, 0, 210, 0));
    elemAppend(&grid, line(210.3f, 0, 220, 0));
    layerBuild(grid, 1, &tree);
    gaps = loopFindGapLines(&tree, 1);
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(gaps, nullptr);
}

// A split kept from one gap search stands in for a fresh split of the same
// lines at any tolerance: the same gap lines, in the same order, both where
// the lines cross (pieces cut) and where the split gives up.
TEST(GapClose, KeptSplitGivesTheLinesOfAFreshSearch)
{
    auto drawing = [] {
        // A box with a crossing bar, two open corners and a dangling spur.
        return list({line(0, 0, 100, 0), line(100, 0, 100, 49.4f), line(99.3f, 50, 0, 50), line(0, 50, 0, 0.8f),
                     line(-5, 25, 105, 25.5f), line(50, 0, 52.1f, -3)});
    };
    for (float first : {0.005f, 1.0f, 3.0f}) {
        LayerNode *tree = nullptr;
        layerBuild(drawing(), 0, &tree);
        LoopGapSplit kept;
        DesignElement *gaps = loopFindGapLinesKept(&tree, first, &kept);
        EXPECT_EQ(tree, nullptr);
        ASSERT_TRUE(kept.kept);
        LayerNode *again = nullptr;
        layerBuild(drawing(), 0, &again);
        DesignElement *fresh = loopFindGapLines(&again, first);
        EXPECT_EQ(describe(gaps), describe(fresh));
        elemFreeList(&fresh);
        elemFreeList(&gaps);
        for (float second : {1.0f, 4.0f}) {
            LayerNode *other = nullptr;
            layerBuild(drawing(), 0, &other);
            fresh = loopFindGapLines(&other, second);
            LoopGapSplit copy;
            copy.tree = nodeCopyTree(kept.tree);
            copy.kept = true;
            DesignElement *fromKept = loopGapLinesOfKept(&copy, second);
            EXPECT_EQ(copy.tree, nullptr);
            ASSERT_NE(fresh, nullptr);
            EXPECT_EQ(describe(fromKept), describe(fresh)) << first << " then " << second;
            elemFreeList(&fresh);
            elemFreeList(&fromKept);
        }
        loopGapSplitFree(&kept);
        EXPECT_EQ(kept.tree, nullptr);
    }
    // Given up at the crossing budget: kept, with no tree, and no lines.
    DesignElement *grid = nullptr;
    for (int i = 0; i < 101; i++)
        elemAppend(&grid, line(i, -1, i, 100));
    for (int j = 0; j < 100; j++)
        elemAppend(&grid, line(-1, j + 0.5f, 101, j + 0.5f));
    LayerNode *tree = nullptr;
    layerBuild(grid, 1, &tree);
    LoopGapSplit kept;
    EXPECT_EQ(loopFindGapLinesKept(&tree, 1, &kept), nullptr);
    EXPECT_TRUE(kept.kept);
    EXPECT_EQ(kept.tree, nullptr);
    EXPECT_EQ(loopGapLinesOfKept(&kept, 1), nullptr);
}

// 12,000 lines end to end meet at 11,999 junctions: touches, which leave the
// crossing budget alone, so the one 0.5 gap in the zig-zag is still closed.
TEST(GapClose, JunctionsDoNotCountAsCrossings)
{
    DesignElement *zigzag = nullptr;
    for (int i = 0; i < 12000; i++) {
        float x0 = 3.0f * i, y0 = (i % 2) * 5.0f, x1 = 3.0f * (i + 1), y1 = ((i + 1) % 2) * 5.0f;
        if (i == 6000)  // ends 0.5 short of the next line's start
            y1 = 5.0f - 0.5f, x1 = x0 + 3.0f * (4.5f / 5.0f);
        elemAppend(&zigzag, line(x0, y0, x1, y1));
    }
    LayerNode *tree = nullptr;
    layerBuild(zigzag, 0, &tree);
    DesignElement *gaps = loopFindGapLines(&tree, 1);
    EXPECT_EQ(tree, nullptr);
    ASSERT_EQ(linefix::length(gaps), 1);
    EXPECT_NEAR(gaps->line.seg.length, std::hypot(0.3f, 0.5f), 1e-3);
    elemFreeList(&gaps);
}

// A layer (root "L") holding the lines.
LayerNode *layerOf(DesignElement *lines)
{
    LayerNode *root = layerNewNamed("L");
    int key = 100;
    for (DesignElement *e = lines; e != nullptr;) {
        DesignElement *next = e->next;
        e->next = nullptr;
        e->orderKey = static_cast<int16_t>(key++);
        layerfix::insert(root, e);
        e = next;
    }
    return root;
}

TEST(GapClose, CutTreeTakesCutAndCreaseTypes)
{
    LayerNode *layer = layerOf(
        list({typed(0, 0, 1, 0, 1), typed(0, 1, 1, 1, 2), typed(0, 2, 1, 2, 10), typed(0, 3, 1, 3, 19),
              typed(0, 4, 1, 4, 223), typed(0, 5, 1, 5, 16), typed(0, 6, 1, 6, 0)}));
    layerfix::insert(layer, layerfix::text(0, 0, 200));
    DesignElement *extra = typed(5, 5, 6, 6, 14);
    struct Case {
        int onlyOneAndNineteen;
        std::vector<int> types;
    };
    const Case cases[] = {{0, {1, 2, 223, 16, 14}}, {1, {1, 19}}};
    for (const Case &c : cases) {
        LayerNode *tree = loopLayerCutTree(nullptr, layer, extra, c.onlyOneAndNineteen);
        ASSERT_NE(tree, nullptr);
        DesignElement *first;
        nodeCollectElements(tree, &first);
        std::vector<int> types;
        for (DesignElement *e = first; e != nullptr; e = e->next)
            types.push_back(e->lineType);
        EXPECT_EQ(types, c.types);
        nodeFreeTree(&tree);
    }
    EXPECT_EQ(loopLayerCutTree(nullptr, nullptr, extra, 0), nullptr);
    elemFree(&extra);
    nodeFreeTree(&layer);
}

TEST(GapClose, DoubledLineGivesTheSameGapLinesAsASingleOne)
{
    auto gapsOf = [](bool doubled) {
        DesignElement *lines = list(
            {line(0, 0, 10, 0), line(10.2f, 0.2f, 10.2f, 10), line(20, 0, 20, 10), line(20.5f, 5, 30, 5)});
        if (doubled)
            elemAppend(&lines, line(0, 0, 10, 0));
        LayerNode *layer = layerOf(lines);
        DesignElement *gaps = loopGapLines(nullptr, layer, nullptr, 0, 1);
        nodeFreeTree(&layer);
        return gaps;
    };
    DesignElement *single = gapsOf(false);
    DesignElement *doubled = gapsOf(true);
    EXPECT_EQ(linefix::length(single), 2) << describe(single);
    ASSERT_EQ(linefix::length(doubled), linefix::length(single)) << describe(doubled);
    for (DesignElement *e = single; e != nullptr; e = e->next) {
        bool found = false;
        for (DesignElement *d = doubled; d != nullptr; d = d->next)
            found = found || sameSeg({e->line.seg.start, e->line.seg.end}, d);
        EXPECT_TRUE(found) << describe(single) << " vs " << describe(doubled);
    }
    elemFreeList(&single);
    elemFreeList(&doubled);
}

TEST(GapClose, GapLinesOfTypeNineteenLinesAndOfTheRootLayers)
{
    // Type-19 lines close only in the second pass; the first pass sees
    // the type-1 line alone.
    LayerNode *layer = layerOf(list({typed(0, 0, 10, 0, 1), typed(10.3f, 0, 20, 0, 19)}));
    DesignElement *gaps = loopGapLines(nullptr, layer, nullptr, 0, 1);
    EXPECT_EQ(linefix::length(gaps), 1) << describe(gaps);
    elemFreeList(&gaps);
    nodeFreeTree(&layer);

    // Without a layer: root layers of first attribute at most 2, keys up
    // to 10199.
    Design design{};
    design.root = layerNewNamed(" ");
    struct Sub {
        int key, layerType;
        float y;
    };
    for (const Sub &s : {Sub{100, 1, 0}, Sub{200, 3, 20}, Sub{10300, 0, 40}}) {
        LayerNode *sub = layerfix::sublayer(design.root, "S", s.key, s.layerType);
        layerfix::insert(sub, line(0, s.y, 10, s.y, 1));
        layerfix::insert(sub, line(10.4f, s.y, 20, s.y, 2));
    }
    gaps = loopGapLines(&design, nullptr, nullptr, 0, 1);
    ASSERT_EQ(linefix::length(gaps), 1) << describe(gaps);
    EXPECT_NEAR(gaps->line.seg.start.y, 0, 1e-4);
    elemFreeList(&gaps);
    nodeFreeTree(&design.root);
}

}  // namespace

namespace {

TEST(GapClose, LayerPastTheKeyRangeGivesItsGapLines)
{
    // 40,000 lines in rows, 1.2 apart end to start: more elements than
    // keys, and as many gap lines.
    DesignElement *lines = nullptr, *tail = nullptr;
    for (int i = 0; i < 40000; i++) {
        float x = (i % 200) * 3.0f, y = (i / 200) * 3.0f;
        elemAppendTail(line(x, y, x + 1.8f, y), &lines, &tail);
    }
    LayerNode *root = layerNewNamed("L");
    LayerNode *sub = nullptr;
    layerBuild(lines, 0, &sub);
    layerAdd(sub, "S", 100, root);
    DesignElement *gaps = loopGapLines(nullptr, root, nullptr, 0, 1.5625f);
    EXPECT_EQ(linefix::length(gaps), 200 * 199);
    for (DesignElement *e = gaps; e != nullptr; e = e->next)
        EXPECT_NEAR(e->line.seg.length, 1.2f, 1e-3);
    elemFreeList(&gaps);
    nodeFreeTree(&root);
}

}  // namespace

namespace {

TEST(GapClose, CurvedTargetsAreCutAtTheFoot)
{
    struct Case {
        const char *what;
        DesignElement *target;
        Point2 foot;
    };
    Case cases[] = {
        {"Bezier", regionfix::bezier({0, 0}, {10, 10}, {20, 10}, {30, 0}), {15, 7.5f}},
        {"arc", layerfix::arc(15, 0, 7.5f, 0.2f, 2.7f), {15, 7.5f}},
    };
    for (Case &c : cases) {
        std::vector<int> degrees;
        TraceCount t = closeAndTrace(list({c.target, line(15, 8.0f, 15, 20)}), 1, &degrees);
        std::sort(degrees.begin(), degrees.end());
        EXPECT_EQ(degrees, (std::vector<int>{1, 1, 1, 3})) << c.what;
        EXPECT_EQ(t.open, 3) << c.what;
    }
}

}  // namespace
