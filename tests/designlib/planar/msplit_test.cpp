// Mutual splitting and piece classification: small fixtures cut and
// classified, pieces compared with what must result, trees checked for
// consistency after every cut.
#include "designlib/planar/msplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "designlib/planar/classify.h"
#include "designlib/planar/leafpairs.h"
#include "support/region_fixture.h"
#include "support/serrated_ring.h"

namespace {

using layerfix::line;
using regionfix::bezier;
using regionfix::polygon;
using regionfix::rectangle;
using regionfix::tree;

// Every leaf below node, left to right; boxes of branches contain their
// children's, and every child points back to its parent.
void leaves(const LayerNode *node, std::vector<const DesignElement *> *out)
{
    if (node == nullptr)
        return;
    if (node->type == NODE_LEAF) {
        out->push_back(node->element);
        return;
    }
    for (const LayerNode *c : {node->left, node->right}) {
        if (c == nullptr)
            continue;
        EXPECT_EQ(c->parent, node);
        EXPECT_LE(node->box.xmin, c->box.xmin + 1e-4f);
        EXPECT_GE(node->box.xmax, c->box.xmax - 1e-4f);
        EXPECT_LE(node->box.ymin, c->box.ymin + 1e-4f);
        EXPECT_GE(node->box.ymax, c->box.ymax - 1e-4f);
        leaves(c, out);
    }
}

void expectSame(const Point2 &p, float x, float y, const std::string &what)
{
    EXPECT_NEAR(p.x, x, 0.001) << what;
    EXPECT_NEAR(p.y, y, 0.001) << what;
}

TEST(MutualSplit, CrossingLinesBecomeFourMarkedPieces)
{
    DesignElement *a = line(0, 0, 10, 10, 0, 2);
    DesignElement *b = line(0, 10, 10, 0, 0, 1);
    DesignElement *list = a;
    elemAppend(&list, b);
    LayerNode *t = tree(list);
    int handled = loopSplitTreesBudget(100, t, t);
    EXPECT_GE(handled, 1);
    std::vector<DesignElement *> pieces = layerfix::listOf(list);
    ASSERT_EQ(pieces.size(), 4u);
    std::vector<const DesignElement *> inTree;
    leaves(t, &inTree);
    EXPECT_EQ(inTree.size(), 4u);
    // Chain order: each element is followed by its own second piece.
    expectSame(pieces[0]->line.seg.end, 5, 5, "first half of a");
    expectSame(pieces[1]->line.seg.start, 5, 5, "second half of a");
    expectSame(pieces[1]->line.seg.end, 10, 10, "second half of a");
    EXPECT_NEAR(pieces[1]->line.seg.length, std::sqrt(50.0f), 1e-3);
    for (DesignElement *p : pieces)
        EXPECT_GE(p->lineType, LOOP_SPLIT_MARK);
    EXPECT_EQ(pieces[0]->lineType, 30002);
    EXPECT_EQ(pieces[2]->lineType, 30001);
    // Classification against a region around the X gives the types back.
    DesignElement *regionList = rectangle(-1, -1, 11, 11);
    LayerNode *region = tree(regionList);
    loopClassifyPieces(region, 0, list);
    for (size_t i = 0; i < pieces.size(); i++) {
        EXPECT_EQ(pieces[i]->lineType, i < 2 ? 2 : 1);
        EXPECT_EQ(pieces[i]->orderKey, LOOP_CLASS_INSIDE);
    }
    nodeFreeTree(&region);
    nodeFreeTree(&t);
}

TEST(MutualSplit, MarkModesOnATee)
{
    // The stem ends on the bar: the bar is cut, the stem is touched only at
    // its own end. Mode 1 marks the stem; mode 2 (overlap splitting with a
    // budget of at least 101) does not, the cut bar is marked in both.
    for (int budget : {100, 5000}) {
        DesignElement *bar = line(0, 0, 10, 0, 0, 1);
        DesignElement *stem = line(5, 0, 5, 5, 0, 1);
        DesignElement *list = bar;
        elemAppend(&list, stem);
        LayerNode *t = tree(list);
        loopSplitTreesOverlap(budget, t, t);
        std::vector<DesignElement *> pieces = layerfix::listOf(list);
        ASSERT_EQ(pieces.size(), 3u) << budget;
        EXPECT_GE(pieces[0]->lineType, LOOP_SPLIT_MARK);
        EXPECT_GE(pieces[1]->lineType, LOOP_SPLIT_MARK);
        expectSame(pieces[2]->line.seg.start, 5, 0, "stem not cut");
        expectSame(pieces[2]->line.seg.end, 5, 5, "stem not cut");
        EXPECT_EQ(pieces[2]->lineType, budget >= 101 ? 1 : 30001) << budget;
        nodeFreeTree(&t);
    }
    // The crossing budget variant always marks in mode 1.
    DesignElement *bar = line(0, 0, 10, 0, 0, 1);
    DesignElement *stem = line(5, 0, 5, 5, 0, 1);
    DesignElement *list = bar;
    elemAppend(&list, stem);
    LayerNode *t = tree(list);
    loopSplitTreesBudget(5000, t, t);
    EXPECT_EQ(layerfix::listOf(list).size(), 3u);
    EXPECT_EQ(layerfix::listOf(list)[2]->lineType, 30001);
    nodeFreeTree(&t);
}

// One leaf cut at its hits. A line's or an arc's hits within 0.005 of its
// ends along it cut nothing (the junctions of a drawing split at its
// junctions), a Bezier's hits count by t, and of two points at one place the
// later is kept. The pieces run between the hit points exactly. Mode 1 marks
// every piece of a leaf it reaches (a point-like one excepted), mode 2 only
// the pieces of a cut one.
TEST(MutualSplit, LeafCutAtItsHits)
{
    struct Hit {
        float x, y, t;
    };
    struct Case {
        const char *name;
        std::function<DesignElement *()> make;
        std::vector<Hit> hits;
        std::vector<std::array<float, 4>> pieces;  // start and end of each, in chain order
        bool pointLike;
    };
    const float kPi = 3.14159265f;
    auto bar = [] { return line(0, 0, 10, 0); };
    auto quarter = [kPi] { return layerfix::arc(0, 0, 10, 0, kPi / 2); };
    auto curve = [] { return bezier({0, 0}, {3, 4}, {7, 4}, {10, 0}); };
    // The quarter's end as the builder makes it, and points on it by angle.
    DesignElement *q = quarter();
    const Point2 qEnd = q->line.seg.end;
    elemFree(&q);
    auto onArc = [](float a) { return Hit{10 * std::cos(a), 10 * std::sin(a), a / (3.14159265f / 2)}; };
    auto offArc = [](float a) { return Hit{10.006f * std::cos(a), 10.006f * std::sin(a), a / (3.14159265f / 2)}; };
    Point2 mid;
    {
        DesignElement *b = curve();
        CurveParam c;
        curveFromElement(b, &c);
        curveParamPoint(&c, 0.5f, &mid);
        elemFree(&b);
    }
    const Hit arcInside = onArc(kPi / 6), arcNearStart = onArc(0.0004f), arcNearEnd = onArc(kPi / 2 - 0.0004f);
    const Hit arcPastStart = onArc(0.0007f);
    const std::vector<Case> cases = {
        {"line, hit at its start", bar, {{0, 0, 0}}, {{0, 0, 10, 0}}, false},
        {"line, hit at its end", bar, {{10, 0, 1}}, {{0, 0, 10, 0}}, false},
        {"line, hits within 0.005 of both ends",
         bar,
         {{0.004f, 0, 0.0004f}, {9.996f, 0, 0.9996f}},
         {{0, 0, 10, 0}},
         false},
        {"line, hits off it by its ends",
         bar,
         {{0.004f, 0.006f, 0.0004f}, {9.996f, -0.006f, 0.9996f}},
         {{0, 0, 10, 0}},
         false},
        {"line, hit just past the tolerance", bar, {{0.006f, 0, 0.0006f}}, {{0, 0, 0.006f, 0}, {0.006f, 0, 10, 0}}, false},
        {"line, hit off it within the tolerance", bar, {{4, 0.004f, 0.4f}}, {{0, 0, 4, 0.004f}, {4, 0.004f, 10, 0}}, false},
        {"line, ends and two inside",
         bar,
         {{0, 0, 0}, {3, 0, 0.3f}, {7, 0, 0.7f}, {10, 0, 1}},
         {{0, 0, 3, 0}, {3, 0, 7, 0}, {7, 0, 10, 0}},
         false},
        {"line, two hits at one place", bar, {{5, 0, 0.5f}, {5.001f, 0, 0.5001f}}, {{0, 0, 5.001f, 0}, {5.001f, 0, 10, 0}}, false},
        {"line, hits out of order", bar, {{6, 0, 0.6f}, {3, 0, 0.3f}}, {{0, 0, 6, 0}, {6, 0, 10, 0}}, false},
        {"point-like line", [] { return line(3, 3, 3, 3); }, {{3, 3, 0.5f}}, {{3, 3, 3, 3}}, true},
        {"arc, hits within 0.005 of both ends", quarter, {arcNearStart, arcNearEnd}, {{10, 0, qEnd.x, qEnd.y}}, false},
        {"arc, hits off it by its ends",
         quarter,
         {offArc(0.0004f), offArc(kPi / 2 - 0.0004f)},
         {{10, 0, qEnd.x, qEnd.y}},
         false},
        {"arc, hit just past the tolerance",
         quarter,
         {arcPastStart},
         {{10, 0, arcPastStart.x, arcPastStart.y}, {arcPastStart.x, arcPastStart.y, qEnd.x, qEnd.y}},
         false},
        {"arc, hit inside",
         quarter,
         {arcNearStart, arcInside},
         {{10, 0, arcInside.x, arcInside.y}, {arcInside.x, arcInside.y, qEnd.x, qEnd.y}},
         false},
        {"Bezier, hits at its ends", curve, {{0, 0, 0}, {10, 0, 1}}, {{0, 0, 10, 0}}, false},
        {"Bezier, hit by its end before t = 1", curve, {{9.999f, 0.001f, 0.9999f}}, {{0, 0, 10, 0}}, false},
        {"Bezier, hit past t = 1", curve, {{mid.x, mid.y, 1.5f}}, {{0, 0, 10, 0}}, false},
        {"Bezier, hit at its middle", curve, {{mid.x, mid.y, 0.5f}}, {{0, 0, mid.x, mid.y}, {mid.x, mid.y, 10, 0}}, false},
    };
    for (const Case &c : cases)
        for (int mode : {1, 2}) {
            std::string what = std::string(c.name) + ", mode " + std::to_string(mode);
            DesignElement *e = c.make();
            e->orderKey = 7;
            DesignElement *slot = e;
            LayerNode *leaf = nodeFromElement(&slot);
            std::vector<CurveHit> hits;
            for (const Hit &h : c.hits)
                hits.push_back({h.x, h.y, h.t, 0.0f});
            loopSplitLeaf(hits.data(), static_cast<int>(hits.size()), mode, leaf);
            std::vector<DesignElement *> pieces = layerfix::listOf(e);
            ASSERT_EQ(pieces.size(), c.pieces.size()) << what;
            std::vector<const DesignElement *> inTree;
            leaves(leaf, &inTree);
            EXPECT_EQ(inTree.size(), pieces.size()) << what;
            bool cut = pieces.size() > 1;
            for (size_t i = 0; i < pieces.size(); i++) {
                Point2 s, t;
                elemStart(pieces[i], &s);
                elemEnd(pieces[i], &t);
                EXPECT_EQ(s.x, c.pieces[i][0]) << what << ", piece " << i;
                EXPECT_EQ(s.y, c.pieces[i][1]) << what << ", piece " << i;
                EXPECT_EQ(t.x, c.pieces[i][2]) << what << ", piece " << i;
                EXPECT_EQ(t.y, c.pieces[i][3]) << what << ", piece " << i;
                bool marked = mode == 1 ? !c.pointLike : cut;
                EXPECT_EQ(pieces[i]->lineType, marked ? 1 + LOOP_SPLIT_MARK : 1) << what << ", piece " << i;
                EXPECT_EQ(pieces[i]->orderKey, 7) << what << ", piece " << i;
            }
            nodeFreeTree(&leaf);
        }
}

TEST(MutualSplit, TouchingLineIsNotCut)
{
    // The stem stops 0.003 short of the bar: within the tolerance, so the
    // bar is cut but the stem keeps its single piece.
    DesignElement *bar = line(0, 0, 10, 0);
    DesignElement *stem = line(5, 0.003f, 5, 5);
    LayerNode *ta = tree(bar);
    LayerNode *tb = tree(stem);
    loopSplitTrees(ta, tb);
    EXPECT_EQ(layerfix::listOf(bar).size(), 2u);
    EXPECT_EQ(layerfix::listOf(stem).size(), 1u);
    nodeFreeTree(&ta);
    nodeFreeTree(&tb);
}

TEST(MutualSplit, CollinearOverlaps)
{
    struct Case {
        float shift;  // b starts this far before a's end
        size_t piecesA, piecesB;
    } cases[] = {{10, 2, 2}, {0.004f, 1, 1}};
    for (const Case &c : cases) {
        DesignElement *a = line(0, 0, 30, 0);
        DesignElement *b = line(30 - c.shift, 0, 60 - c.shift, 0);
        LayerNode *ta = tree(a);
        LayerNode *tb = tree(b);
        loopSplitTreesOverlap(1000, ta, tb);
        EXPECT_EQ(layerfix::listOf(a).size(), c.piecesA) << c.shift;
        EXPECT_EQ(layerfix::listOf(b).size(), c.piecesB) << c.shift;
        if (c.piecesA == 2) {
            expectSame(layerfix::listOf(a)[0]->line.seg.end, 20, 0, "a cut at b's start");
            expectSame(layerfix::listOf(b)[0]->line.seg.end, 30, 0, "b cut at a's end");
        }
        std::vector<const DesignElement *> inTree;
        leaves(ta, &inTree);
        EXPECT_EQ(inTree.size(), c.piecesA);
        nodeFreeTree(&ta);
        nodeFreeTree(&tb);
    }
}

// Lines written as Beziers (control points on the chord) crossed by a line
// at a shallow angle, or lying on one: both are cut where they meet.
TEST(MutualSplit, StraightBeziersAreCut)
{
    const float c = 60 * std::cos(0.005f), s = 60 * std::sin(0.005f);
    struct Case {
        const char *name;
        Point2 p1, p2;          // inner control points of the Bezier (0,0)-(100,0)
        float x0, y0, x1, y1;   // the line
        std::vector<float> cutsX;  // x of the cuts in the Bezier
    } cases[] = {
        {"thirds, crossed at 0.005 rad", {100.0f / 3, 0}, {200.0f / 3, 0}, 50 - c, -s, 50 + c, s, {50}},
        {"uneven, crossed at 0.005 rad", {10, 0}, {80, 0}, 50 - c, -s, 50 + c, s, {50}},
        {"thirds, on the line", {100.0f / 3, 0}, {200.0f / 3, 0}, 20, 0, 150, 0, {20}},
        {"uneven, on the line", {10, 0}, {80, 0}, 20, 0, 150, 0, {20}},
    };
    for (const Case &k : cases) {
        DesignElement *b = bezier({0, 0}, k.p1, k.p2, {100, 0});
        DesignElement *l = line(k.x0, k.y0, k.x1, k.y1);
        LayerNode *tb = tree(b);
        LayerNode *tl = tree(l);
        loopSplitTrees(tb, tl);
        std::vector<DesignElement *> pieces = layerfix::listOf(b);
        ASSERT_EQ(pieces.size(), k.cutsX.size() + 1) << k.name;
        for (size_t i = 0; i < k.cutsX.size(); i++) {
            Point2 end;
            elemEnd(pieces[i], &end);
            EXPECT_NEAR(end.x, k.cutsX[i], 0.1) << k.name;
            EXPECT_NEAR(end.y, 0, 0.005) << k.name;
        }
        EXPECT_EQ(layerfix::listOf(l).size(), 2u) << k.name;
        nodeFreeTree(&tb);
        nodeFreeTree(&tl);
    }
}

TEST(MutualSplit, BudgetStopsTheDescent)
{
    // A comb of ten teeth across one bar: ten crossings, a budget of three.
    DesignElement *bar = line(0, 0, 100, 0);
    DesignElement *teeth = nullptr;
    for (int i = 0; i < 10; i++)
        elemAppend(&teeth, line(5 + 10 * i, -5, 5 + 10 * i, 5));
    LayerNode *ta = tree(bar);
    LayerNode *tb = tree(teeth);
    int handled = loopSplitTreesBudget(3, ta, tb);
    EXPECT_EQ(handled, 3);
    EXPECT_EQ(layerfix::listOf(bar).size(), 4u);
    nodeFreeTree(&ta);
    nodeFreeTree(&tb);
}

TEST(MutualSplit, BeziersNearlyStraight)
{
    struct Case {
        float off;
        bool becomesLine;
    } cases[] = {{0.004f, true}, {0.006f, false}, {-0.004f, true}, {-0.006f, false}};
    for (const Case &c : cases) {
        DesignElement *list = bezier({0, 0}, {3, c.off}, {7, 0}, {10, 0}, 7);
        list->bezier.penWeight = 3;
        loopStraightenBeziers(&list);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->kind, c.becomesLine ? ELEM_LINE : ELEM_BEZIER) << c.off;
        if (c.becomesLine) {
            EXPECT_EQ(list->lineType, 7);
            EXPECT_EQ(list->line.penWeight, 3);
            EXPECT_LT(list->line.seg.radius, 0);
            EXPECT_FLOAT_EQ(list->line.seg.length, 10);
        }
        elemFreeList(&list);
    }
    // Ends closer than 0.005 always become a line.
    DesignElement *loop = bezier({0, 0}, {5, 5}, {-5, 5}, {0, 0.001f});
    DesignElement *l = loopBezierToLine(loop);
    ASSERT_NE(l, nullptr);
    elemFree(&l);
    elemFree(&loop);
}

TEST(MutualSplit, BridgePairs)
{
    // Region: a square with a square hole, joined by a bridge pair.
    DesignElement *list = line(0, 5, 3, 5, 0, kLineTypeBridge);
    elemAppend(&list, line(3, 5, 0, 5, 0, kLineTypeBridge));
    elemAppend(&list, line(20, 20, 25, 25, 0, kLineTypeBridge));  // no twin
    loopMarkBridgePairs(list);
    std::vector<DesignElement *> es = layerfix::listOf(list);
    EXPECT_EQ(es[0]->lineType, LOOP_BRIDGE_PAIR_TYPE);
    EXPECT_EQ(es[1]->lineType, LOOP_BRIDGE_PAIR_TYPE);
    EXPECT_EQ(es[2]->lineType, kLineTypeBridge);
    LayerNode *region = tree(rectangle(-10, -10, 10, 10));
    loopClassifyPieces(region, 0, list);
    EXPECT_EQ(es[0]->orderKey, LOOP_CLASS_BRIDGE);
    EXPECT_EQ(es[1]->orderKey, LOOP_CLASS_BRIDGE);
    EXPECT_EQ(es[2]->orderKey, LOOP_CLASS_OUTSIDE);
    nodeFreeTree(&region);
    elemFreeList(&list);

    // More than 500 bridge lines are all paired.
    list = nullptr;
    for (int i = 0; i < 600; i++) {
        elemAppend(&list, line(i, 0, i, 1, 0, kLineTypeBridge));
        elemAppend(&list, line(i, 1, i, 0, 0, kLineTypeBridge));
    }
    loopMarkBridgePairs(list);
    int paired = 0;
    for (DesignElement *e = list; e != nullptr; e = e->next)
        paired += e->lineType == LOOP_BRIDGE_PAIR_TYPE;
    EXPECT_EQ(paired, 1200);
    elemFreeList(&list);
}

TEST(MutualSplit, ClassesOfPieces)
{
    // Region: 10 x 10 square with a slit from (0, 5) to (5, 5) and back
    // (a notch of zero width).
    DesignElement *regionList = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {5, 5}, {0, 5}});
    LayerNode *region = tree(regionList);
    struct Case {
        const char *name;
        float x1, y1, x2, y2;
        int lineType;
        int expected;
    } cases[] = {
        {"inside", 6, 2, 8, 2, 1, LOOP_CLASS_INSIDE},
        {"outside", 12, 2, 14, 2, 1, LOOP_CLASS_OUTSIDE},
        {"on the outline", 2, 0, 8, 0, 1, LOOP_CLASS_BOUNDARY},
        {"on the slit", 1, 5, 4, 5, 1, LOOP_CLASS_INSIDE},
        {"vanishing", 3, 3, 3.0001f, 3, 30001, LOOP_CLASS_VANISHING},
        {"tiny but not vanishing", 3, 3, 3.003f, 3, 1, LOOP_CLASS_BOUNDARY},
    };
    for (const Case &c : cases) {
        DesignElement *e = line(c.x1, c.y1, c.x2, c.y2, 0, c.lineType);
        e->lineType = (int16_t)c.lineType;
        if (c.lineType >= LOOP_SPLIT_MARK)
            e->line.seg.length = geomDistance(c.x1, c.y1, c.x2, c.y2);
        loopClassifyPieces(region, 0, e);
        EXPECT_EQ(e->orderKey, c.expected) << c.name;
        EXPECT_LT(e->lineType, LOOP_SPLIT_MARK) << c.name;
        elemFree(&e);
    }
    nodeFreeTree(&region);
}

}  // namespace

namespace {

// Teeth at x = 0, 1, 2, ... under one key: a chain as deep as the comb.
LayerNode *deepComb(int count, DesignElement **teeth)
{
    *teeth = nullptr;
    for (int i = 0; i < count; i++)
        elemAppend(teeth, line(i, -1, i, 1));
    return layerfix::insertOneByOne(*teeth, 100, 0);
}

TEST(MutualSplit, DescentsOfAChainDeepTree)
{
    const int n = 60000;
    DesignElement *teeth;
    LayerNode *comb = deepComb(n, &teeth);
    ASSERT_GT(layerfix::treeDepth(comb), n / 2);

    // A bar across the last three teeth, at the chain's far end.
    DesignElement *bar = line(n - 3.5f, 0, n - 0.5f, 0);
    LayerNode *bars = tree(bar);
    bool found = false;
    loopTreesCross(comb, bars, &found);
    EXPECT_TRUE(found);

    EXPECT_EQ(loopSplitTreesBudget(2, comb, bars), 2);
    EXPECT_EQ(layerfix::listOf(bar).size(), 3u);

    loopSplitTrees(comb, bars);  // the third crossing, the two cut teeth untouched
    EXPECT_EQ(layerfix::listOf(bar).size(), 4u);
    size_t leafCount = 0;
    layerfix::treeDepth(comb, &leafCount);
    EXPECT_EQ(leafCount, static_cast<size_t>(n) + 3);

    // Self-crossings of the comb: none, its teeth are apart.
    EXPECT_EQ(loopSplitTreesOverlap(1000, comb, comb), 0);
    nodeFreeTree(&comb);
    nodeFreeTree(&bars);
}

}  // namespace

namespace {

// A zig-zag of 12,000 lines meets itself at 11,999 junctions, end to end:
// touches, not crossings, so the budget of 10,000 is not touched. A comb of
// real crossings counts each one.
TEST(MutualSplit, BudgetCountsCrossingsNotJunctions)
{
    DesignElement *zigzag = nullptr;
    for (int i = 0; i < 12000; i++)
        elemAppend(&zigzag, line(i, (i % 2) * 5.0f, i + 1, ((i + 1) % 2) * 5.0f));
    LayerNode *t = tree(zigzag);
    EXPECT_EQ(loopSplitTreesBudget(10000, t, t), 0);
    EXPECT_EQ(layerfix::listOf(zigzag).size(), 12000u);
    nodeFreeTree(&t);

    DesignElement *bar = line(0, 0, 100, 0);
    DesignElement *teeth = nullptr;
    for (int i = 0; i < 10; i++)  // five crossing the bar, five ending on it
        elemAppend(&teeth, line(5 + 10 * i, -5, 5 + 10 * i, i < 5 ? 5.0f : 0.0f));
    LayerNode *ta = tree(bar);
    LayerNode *tb = tree(teeth);
    EXPECT_EQ(loopSplitTreesBudget(100, ta, tb), 10);  // the five T-ends cut the bar too
    EXPECT_EQ(layerfix::listOf(bar).size(), 11u);
    EXPECT_EQ(loopSplitTreesBudget(100, ta, tb), 0);  // now all meet at ends
    nodeFreeTree(&ta);
    nodeFreeTree(&tb);
}

}  // namespace

namespace {

struct Seg {
    long double x0, y0, x1, y1;
};

long double orient(long double ax, long double ay, long double bx, long double by, long double cx, long double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Proper crossings (inside both segments, not at an end), in long double;
// *nearEnd is set when one falls within 0.01 of a segment's end.
int properCrossings(const std::vector<Seg> &segs, bool *nearEnd)
{
    int count = 0;
    for (size_t i = 0; i < segs.size(); i++)
        for (size_t j = i + 1; j < segs.size(); j++) {
            const Seg &p = segs[i], &q = segs[j];
            long double d1 = orient(p.x0, p.y0, p.x1, p.y1, q.x0, q.y0);
            long double d2 = orient(p.x0, p.y0, p.x1, p.y1, q.x1, q.y1);
            long double d3 = orient(q.x0, q.y0, q.x1, q.y1, p.x0, p.y0);
            long double d4 = orient(q.x0, q.y0, q.x1, q.y1, p.x1, p.y1);
            if (!((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) || !((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
                continue;
            count++;
            long double t = d3 / (d3 - d4);
            long double x = p.x0 + t * (p.x1 - p.x0), y = p.y0 + t * (p.y1 - p.y0);
            for (const Seg *s : {&p, &q})
                for (long double ex : {s->x0, s->x1})
                    for (long double ey : {s->y0, s->y1})
                        if (std::hypot((double)(x - ex), (double)(y - ey)) < 0.01 &&
                            ((ex == s->x0 && ey == s->y0) || (ex == s->x1 && ey == s->y1)))
                            *nearEnd = true;
        }
    return count;
}

// The pieces as segments.
std::vector<Seg> piecesOf(DesignElement *list)
{
    std::vector<Seg> out;
    for (DesignElement *e = list; e != nullptr; e = e->next) {
        Point2 s, t;
        elemStart(e, &s);
        elemEnd(e, &t);
        out.push_back({s.x, s.y, t.x, t.y});
    }
    return out;
}

// Whether every piece of one list has a piece of the other with the same
// ends within 0.002, either way round (cut points found in another order
// may differ in their last places).
bool samePieces(const std::vector<Seg> &a, const std::vector<Seg> &b)
{
    if (a.size() != b.size())
        return false;
    std::vector<bool> used(b.size(), false);
    auto close = [](long double x0, long double y0, long double x1, long double y1) {
        return std::fabs((double)(x0 - x1)) < 0.002 && std::fabs((double)(y0 - y1)) < 0.002;
    };
    for (const Seg &p : a) {
        bool found = false;
        for (size_t k = 0; k < b.size() && !found; k++) {
            const Seg &q = b[k];
            if (used[k])
                continue;
            if ((close(p.x0, p.y0, q.x0, q.y0) && close(p.x1, p.y1, q.x1, q.y1)) ||
                (close(p.x0, p.y0, q.x1, q.y1) && close(p.x1, p.y1, q.x0, q.y0)))
                used[k] = found = true;
        }
        if (!found)
            return false;
    }
    return true;
}

// With its lines shuffled a ring's every subtree spans the ring, the boxes
// prune nothing, and the descent goes by the list of near leaf pairs: it
// still cuts every line at every crossing, into the pieces the ring in
// drawing order gives, and meets about as many node pairs. So it does with
// the lines numbered in strides round the ring, as a reader that wraps its
// numbers does: there the diagonal of the tree against itself compares
// almost no lines, and the descent takes the list at its first ask.
TEST(MutualSplit, ShuffledLinesAreCutAsInDrawingOrder)
{
    // Eight chords across, apart from each other, each moved along until it
    // crosses the ring nowhere near a tooth's end (a hit there is an end,
    // not a cut).
    std::vector<Seg> segs;
    for (DesignElement *e : serratedring::ring(1200)) {
        segs.push_back({e->line.seg.start.x, e->line.seg.start.y, e->line.seg.end.x, e->line.seg.end.y});
        elemFree(&e);
    }
    const size_t ringLines = segs.size();
    for (int k = 0; k < 8; k++) {
        for (float shift = 0;; shift += 0.013f) {
            ASSERT_LT(shift, 1.0f);
            float c = 3.3f + 7.1f * k + shift;
            Seg chord = {3, c, 97, c + 0.37f};
            std::vector<Seg> trial(segs.begin(), segs.begin() + ringLines);
            trial.push_back(chord);
            bool nearEnd = false;
            properCrossings(trial, &nearEnd);
            if (!nearEnd) {
                segs.push_back(chord);
                break;
            }
        }
    }
    bool nearEnd = false;
    const int crossings = properCrossings(segs, &nearEnd);
    ASSERT_FALSE(nearEnd);
    ASSERT_GE(crossings, 16);
    auto design = [&segs, ringLines] {
        std::vector<DesignElement *> lines = serratedring::ring(1200);
        for (size_t i = ringLines; i < segs.size(); i++)
            lines.push_back(line((float)segs[i].x0, (float)segs[i].y0, (float)segs[i].x1, (float)segs[i].y1, 0, 1));
        return lines;
    };

    const struct {
        const char *name;
        std::function<void(LayerNode *)> run;
    } searches[] = {
        {"budget", [](LayerNode *t) { loopSplitTreesBudget(10000, t, t); }},
        {"tolerance", [](LayerNode *t) { loopSplitTrees(t, t); }},
    };
    for (const auto &search : searches) {
        SCOPED_TRACE(search.name);
        // In drawing order, shuffled, in strides of 300.
        std::vector<Seg> pieces[3];
        uint64_t visits[3];
        for (int order = 0; order < 3; order++) {
            std::vector<DesignElement *> lines = design();
            if (order == 2) {
                std::vector<DesignElement *> strided;
                for (size_t start = 0; start < 300; start++)
                    for (size_t i = start; i < lines.size(); i += 300)
                        strided.push_back(lines[i]);
                lines = strided;
            }
            DesignElement *list = nullptr;
            LayerNode *t = serratedring::treeOf(lines, order == 1, 17, &list);
            const uint64_t before = leafPairsNodeVisits();
            search.run(t);
            visits[order] = leafPairsNodeVisits() - before;
            pieces[order] = piecesOf(list);
            EXPECT_EQ(pieces[order].size(), segs.size() + 2 * (size_t)crossings);
            std::vector<const DesignElement *> inTree;
            leaves(t, &inTree);
            EXPECT_EQ(inTree.size(), pieces[order].size());
            nodeFreeTree(&t);
        }
        for (int order = 1; order < 3; order++) {
            EXPECT_TRUE(samePieces(pieces[0], pieces[order])) << order;
            EXPECT_LT(visits[order], 3 * visits[0])
                << visits[order] << " node pairs out of order, " << visits[0] << " in order";
        }
    }
}

// The list of near leaf pairs only passes over node pairs with none below
// them: taken at the first node pair, after a few, or deep in the descent
// (the calls then open given their slices), the descents compare the very
// pairs of elements they compare by the boxes alone, in the same order,
// and cut the same pieces. Rings with chords across and lines doubled
// along them, in drawing order and shuffled, one tree against itself and
// two trees; budgets that stop a descent half way included.
struct MetPairs {
    std::vector<std::array<float, 8>> pairs;
    static void note(void *context, const DesignElement *a, const DesignElement *b)
    {
        Point2 p[4];
        elemStart(a, &p[0]);
        elemEnd(a, &p[1]);
        elemStart(b, &p[2]);
        elemEnd(b, &p[3]);
        static_cast<MetPairs *>(context)->pairs.push_back(
            {p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y});
    }
};

std::vector<DesignElement *> chordsAndDoubles(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> x(0, 100), y(0, 60), u(0, 1);
    std::vector<DesignElement *> lines;
    for (int i = 0; i < 40; i++)
        lines.push_back(line(x(rng), y(rng), x(rng), y(rng), 0, 1 + i % 3));
    // Lines along others, partly over them: overlaps to cut.
    std::vector<DesignElement *> ring = serratedring::ring(200);
    for (size_t i = 0; i < ring.size(); i += 7) {
        const Segment &g = ring[i]->line.seg;
        const float t = 0.25f + 0.5f * u(rng);
        lines.push_back(line(g.start.x + t * (g.end.x - g.start.x), g.start.y + t * (g.end.y - g.start.y),
                             g.end.x + t * (g.end.x - g.start.x), g.end.y + t * (g.end.y - g.start.y), 0, 2));
    }
    for (DesignElement *e : ring)
        elemFree(&e);
    return lines;
}

TEST(MutualSplit, TheListMeetsThePairsTheBoxesMeetInTheirOrder)
{
    const struct {
        const char *name;
        std::function<void(LayerNode *, LayerNode *)> run;
    } searches[] = {
        {"crossing test", [](LayerNode *a, LayerNode *b) { bool found = false; loopTreesCross(a, b, &found); }},
        {"budget", [](LayerNode *a, LayerNode *b) { loopSplitTreesBudget(100000, a, b); }},
        {"budget stopping half way", [](LayerNode *a, LayerNode *b) { loopSplitTreesBudget(25, a, b); }},
        {"overlaps", [](LayerNode *a, LayerNode *b) { loopSplitTreesOverlap(101, a, b); }},
        {"tolerance", [](LayerNode *a, LayerNode *b) { loopSplitTreesTol(a, b, 0.02f); }},
        {"bounded", [](LayerNode *a, LayerNode *b) {
             int64_t used = 0;
             loopSplitTreesBounded(a, b, 30, &used);
         }},
    };
    const long asks[] = {1, 3, 40, 700};
    for (const auto &search : searches)
        for (bool shuffled : {false, true})
            for (bool twoTrees : {false, true}) {
                SCOPED_TRACE(std::string(search.name) + (shuffled ? ", shuffled" : ", in drawing order") +
                             (twoTrees ? ", two trees" : ", one tree"));
                auto run = [&](long listAfter, std::vector<Seg> *pieces) {
                    std::vector<DesignElement *> lines = serratedring::ring(400), more = chordsAndDoubles(31);
                    if (!twoTrees)
                        lines.insert(lines.end(), more.begin(), more.end());
                    DesignElement *listA = nullptr, *listB = nullptr;
                    LayerNode *a = serratedring::treeOf(lines, shuffled, 5, &listA);
                    LayerNode *b = twoTrees ? serratedring::treeOf(more, shuffled, 6, &listB) : a;
                    MetPairs met;
                    const LeafPairsProbe probe = {listAfter, &MetPairs::note, &met};
                    loopSetDescentProbe(&probe);
                    search.run(a, b);
                    loopSetDescentProbe(nullptr);
                    *pieces = piecesOf(listA);
                    if (twoTrees) {
                        const std::vector<Seg> piecesB = piecesOf(listB);
                        pieces->insert(pieces->end(), piecesB.begin(), piecesB.end());
                        nodeFreeTree(&b);
                    }
                    nodeFreeTree(&a);
                    return met.pairs;
                };
                std::vector<Seg> byBoxes;
                const std::vector<std::array<float, 8>> expected = run(0, &byBoxes);
                ASSERT_GT(expected.size(), 0u);
                for (long listAfter : asks) {
                    SCOPED_TRACE("list after " + std::to_string(listAfter) + " node pairs");
                    std::vector<Seg> pieces;
                    const std::vector<std::array<float, 8>> met = run(listAfter, &pieces);
                    ASSERT_EQ(met.size(), expected.size());
                    for (size_t i = 0; i < met.size(); i++)
                        ASSERT_EQ(met[i], expected[i]) << "pair " << i;
                    ASSERT_EQ(pieces.size(), byBoxes.size());
                    for (size_t i = 0; i < pieces.size(); i++)
                        ASSERT_TRUE(pieces[i].x0 == byBoxes[i].x0 && pieces[i].y0 == byBoxes[i].y0 &&
                                    pieces[i].x1 == byBoxes[i].x1 && pieces[i].y1 == byBoxes[i].y1)
                            << "piece " << i;
                }
            }
}

// Where the lines listed only meet at their ends, a crossing split by
// budget that takes the list makes the marks and ends instead of going on
// down: it leaves the pieces, marks and answer the descent by the boxes
// alone leaves. Where a line crosses another or ends on one (on either
// tree), where crossings were split before the list was taken, or where
// the budget is spent, the descent goes on. Serrated rings and random
// outlines in shuffled order (which take the list), with some lines in tiny
// marked pieces (which the descent passes over in pairs), one tree and two
// (every other line on each).
TEST(MutualSplit, PairsThatOnlyTouchAreMarkedAsTheDescentMarksThem)
{
    enum Extra { NONE, CHORDS, STEMS, FIRST_CROSS };
    const struct {
        const char *what;
        Extra extra;
        bool twoTrees;
        int budget;
        unsigned stars = 0;  // random outlines of this seed instead of the ring
    } cases[] = {
        {"one tree", NONE, false, 100000},
        {"two trees", NONE, true, 100000},
        {"one tree, chords crossing", CHORDS, false, 100000},
        {"two trees, chords crossing", CHORDS, true, 100000},
        {"one tree, lines ending on others", STEMS, false, 100000},
        {"two trees, lines ending on others", STEMS, true, 100000},
        {"one tree, a crossing split first", FIRST_CROSS, false, 100000},
        {"one tree, chords crossing, a budget of 3", CHORDS, false, 3},
        {"one tree, no budget", NONE, false, 0},
        {"random outlines, one tree", NONE, false, 100000, 21},
        {"random outlines, two trees", NONE, true, 100000, 22},
        {"random outlines, one tree, chords crossing", CHORDS, false, 100000, 23},
        {"random outlines, two trees, lines ending on others", STEMS, true, 100000, 24},
    };
    struct Outcome {
        int handled;
        std::vector<std::array<float, 5>> elements;  // line type, ends
    };
    auto run = [](const auto &c, bool byBoxes) {
        std::vector<DesignElement *> ring = c.stars != 0 ? serratedring::stars(20, 75, c.stars)
                                                         : serratedring::ring(1500),
                                     lines, other;
        for (size_t i = 0; i < ring.size(); i++) {
            std::vector<DesignElement *> &into = c.twoTrees && i % 2 == 1 ? other : lines;
            const Segment g = ring[i]->line.seg;
            // A line ending on the middle of this one, from the other tree.
            if (c.extra == STEMS && i % 100 == 3) {
                const Point2 m = {(g.start.x + g.end.x) / 2, (g.start.y + g.end.y) / 2};
                (&into == &lines && c.twoTrees ? other : lines)
                    .push_back(line(m.x, m.y, m.x + (50 - m.x) / 20, m.y + (30 - m.y) / 20, 0, 2));
            }
            if (i % 50 != 7) {
                into.push_back(ring[i]);
                continue;
            }
            // In three tiny pieces, marked as earlier cuts leave them.
            elemFree(&ring[i]);
            Point2 at[4];
            for (int k = 0; k < 4; k++)
                at[k] = {g.start.x + (g.end.x - g.start.x) * k / 3, g.start.y + (g.end.y - g.start.y) * k / 3};
            at[3] = g.end;
            for (int k = 0; k < 3; k++) {
                DesignElement *piece = line(at[k].x, at[k].y, at[k + 1].x, at[k + 1].y, 0, 1);
                piece->lineType = (int16_t)(piece->lineType + LOOP_SPLIT_MARK);
                into.push_back(piece);
            }
        }
        if (c.extra == CHORDS)
            for (int i = 0; i < 6; i++)
                other.push_back(line(20.0f + 10 * i, 0, 30.0f + 8 * i, 60, 0, 2));
        if (!c.twoTrees)
            lines.insert(lines.end(), other.begin(), other.end());
        std::mt19937 rng(7);
        std::shuffle(lines.begin(), lines.end(), rng);
        std::shuffle(other.begin(), other.end(), rng);
        // Two lines crossing inside the ring, first in key order: the
        // descent down the tree's first leaves splits them before it asks
        // for the list.
        if (c.extra == FIRST_CROSS) {
            lines.insert(lines.begin(), line(48, 28, 52, 32, 0, 2));
            lines.insert(lines.begin(), line(48, 32, 52, 28, 0, 2));
        }
        DesignElement *listA = nullptr, *listB = nullptr;
        LayerNode *a = serratedring::treeOf(lines, false, 0, &listA);
        LayerNode *b = c.twoTrees ? serratedring::treeOf(other, false, 0, &listB) : a;
        const LeafPairsProbe never = {0, nullptr, nullptr};
        loopSetDescentProbe(byBoxes ? &never : nullptr);
        Outcome out = {loopSplitTreesBudget(c.budget, a, b), {}};
        loopSetDescentProbe(nullptr);
        for (DesignElement *list : {listA, listB})
            for (DesignElement *e = list; e != nullptr; e = e->next) {
                Point2 s, t;
                elemStart(e, &s);
                elemEnd(e, &t);
                out.elements.push_back({float(e->lineType), s.x, s.y, t.x, t.y});
            }
        if (c.twoTrees)
            nodeFreeTree(&b);
        nodeFreeTree(&a);
        return out;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome boxes = run(c, true), listed = run(c, false);
        EXPECT_EQ(listed.handled, boxes.handled);
        EXPECT_EQ(boxes.handled > 0, c.extra != NONE && c.budget > 0);
        ASSERT_EQ(listed.elements.size(), boxes.elements.size());
        size_t marked = 0;
        for (size_t i = 0; i < boxes.elements.size(); i++) {
            ASSERT_EQ(listed.elements[i], boxes.elements[i]) << "element " << i;
            marked += boxes.elements[i][0] >= LOOP_SPLIT_MARK ? 1 : 0;
        }
        if (c.budget > 3)
            EXPECT_GT(marked, 1500u) << "lines meeting others are marked";
    }
}

}  // namespace
