// Loop tracing: rings come out counter-clockwise whatever direction the
// lines were drawn in, holes are traced from their own rightmost point,
// dead ends are given back as open pieces without breaking the ring, tiny
// loops are dropped, and the turn rule prefers right over straight over
// left.
#include "designlib/loops/looptrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "designlib/doc/chain.h"
#include "designlib/planar/chainlayer.h"
#include "support/layer_lines_fixture.h"

namespace {

using linefix::Graph;
using linefix::line;
using linefix::list;

const float kTwoPi = 6.2831853f;

struct Traced {
    std::vector<float> ringAreas;  // signed, in ring order
    std::vector<float> ringLengths;
    std::vector<int> openElementCounts;
    std::vector<float> openLengths;
    int ringCount = 0;
    int openCount = 0;
    bool ringsClosed = true;
    bool graphEmpty = false;
};

// Traces the layer's graph and measures the rings and open pieces.
Traced trace(DesignElement *elements)
{
    Graph g(elements);
    LoopRecord *rings = nullptr, *open = nullptr;
    loopTraceLoops(&g.edges, &g.nodes, &rings, &open);
    Traced t;
    t.graphEmpty = g.edges == nullptr && g.nodes == nullptr;
    for (LoopRecord *r = rings; r != nullptr; r = r->next) {
        DesignElement *copy;
        loopRingElements(r, &copy);
        t.ringAreas.push_back(chainSignedArea(copy));
        t.ringLengths.push_back(elemListLength(copy));
        Point2 s, e;
        chainEnds(copy, &s, &e);
        if (chainHasGap(copy) || !geomSamePoint(&s, &e))
            t.ringsClosed = false;
        elemFreeList(&copy);
        t.ringCount++;
    }
    for (LoopRecord *r = open; r != nullptr; r = r->next) {
        int n = 0;
        float length = 0;
        for (LoopEdge *h = r->edges; h != nullptr; h = h->next) {
            n += linefix::length(h->elements);
            length += elemListLength(h->elements);
        }
        t.openElementCounts.push_back(n);
        t.openLengths.push_back(length);
        t.openCount++;
    }
    loopRecordFreeList(&rings);
    loopRecordFreeList(&open);
    return t;
}

TEST(LoopTrace, ClosedOutlinesGiveOneCounterClockwiseRingWhicheverWayDrawn)
{
    struct Case {
        const char *what;
        DesignElement *outline;
        float area;
    };
    Case cases[] = {
        {"rectangle counter-clockwise", regionfix::rectangle(0, 0, 40, 20), 800},
        {"rectangle clockwise", regionfix::polygon({{0, 0}, {0, 20}, {40, 20}, {40, 0}}), 800},
        {"circle counter-clockwise", layerfix::arc(5, 5, 10, 1.0f, kTwoPi), 314.159f},
        {"circle clockwise", layerfix::arc(5, 5, 10, 1.0f, -kTwoPi), 314.159f},
        {"lens of Beziers clockwise",
         list({regionfix::bezier({0, 0}, {10, -10}, {20, -10}, {30, 0}),
               regionfix::bezier({30, 0}, {20, 10}, {10, 10}, {0, 0})}),
         -1},
        {"triangle with the rightmost point at an element joint",
         regionfix::polygon({{0, 0}, {0, 10}, {10, 5}}), 50},
        {"concave outline, rightmost corner inside a chain",
         regionfix::polygon({{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}),
         700},
    };
    for (Case &c : cases) {
        Traced t = trace(c.outline);
        ASSERT_EQ(t.ringCount, 1) << c.what;
        EXPECT_EQ(t.openCount, 0) << c.what;
        EXPECT_TRUE(t.ringsClosed) << c.what;
        EXPECT_TRUE(t.graphEmpty) << c.what;
        if (c.area > 0)
            EXPECT_NEAR(t.ringAreas[0], c.area, c.area * 1e-3) << c.what;
        else
            EXPECT_GT(t.ringAreas[0], 100.0f) << c.what;
    }
}

TEST(LoopTrace, RectangleWithCreaseAcrossGivesTheOutlineAndOneOpenPiece)
{
    // The sides are split where the crease meets them.
    Traced t =
        trace(list({line(0, 0, 100, 0), line(100, 0, 100, 25), line(100, 25, 100, 50), line(100, 50, 0, 50),
                    line(0, 50, 0, 25), line(0, 25, 0, 0), line(0, 25, 100, 25, 0, 2)}));
    ASSERT_EQ(t.ringCount, 1);
    EXPECT_NEAR(t.ringAreas[0], 5000, 0.5);
    ASSERT_EQ(t.openCount, 1);
    EXPECT_EQ(t.openElementCounts[0], 1);
    EXPECT_NEAR(t.openLengths[0], 100, 1e-3);
}

TEST(LoopTrace, SeparateHoleIsASecondRingTracedFromItsOwnRightmostPoint)
{
    Traced t = trace(list(
        {regionfix::rectangle(0, 0, 100, 60), regionfix::polygon({{40, 20}, {40, 40}, {60, 40}, {60, 20}})}));
    ASSERT_EQ(t.ringCount, 2);
    EXPECT_EQ(t.openCount, 0);
    EXPECT_NEAR(t.ringAreas[0], 6000, 0.5) << "the outline first";
    EXPECT_NEAR(t.ringAreas[1], 400, 0.05) << "the hole, also counter-clockwise";
}

TEST(LoopTrace, LoopOfAtMostFiveThousandthsIsDropped)
{
    for (float circumference : {0.004f, 0.005f, 0.02f}) {
        float r = circumference / kTwoPi;
        Traced t = trace(list({layerfix::arc(50, 50, r, 0, kTwoPi), regionfix::rectangle(0, 0, 10, 10)}));
        EXPECT_EQ(t.ringCount, circumference > 0.0051f ? 2 : 1) << circumference;
        EXPECT_NEAR(t.ringAreas.back(), 100, 0.01);
        EXPECT_TRUE(t.graphEmpty);
    }
}

TEST(LoopTrace, DanglingLinesAreGivenBackWithoutBreakingTheRing)
{
    struct Case {
        const char *what;
        DesignElement *spur;
        std::vector<int> openCounts;
    };
    Case cases[] = {
        {"spur outward from the top", line(50, 50, 50, 70), {1}},
        {"spur inward from the top", line(50, 50, 50, 30), {1}},
        {"two-line spur inward", list({line(50, 50, 50, 30), line(50, 30, 60, 20)}), {2}},
        {"forked spur inward",
         list({line(50, 50, 50, 30), line(50, 30, 60, 20), line(50, 30, 40, 20)}),
         {1, 1, 1}},
    };
    for (Case &c : cases) {
        Traced t = trace(list({line(0, 0, 100, 0), line(100, 0, 100, 50), line(100, 50, 50, 50),
                               line(50, 50, 0, 50), line(0, 50, 0, 0), c.spur}));
        ASSERT_EQ(t.ringCount, 1) << c.what;
        EXPECT_NEAR(t.ringAreas[0], 5000, 0.5) << c.what;
        EXPECT_TRUE(t.ringsClosed) << c.what;
        EXPECT_EQ(t.openElementCounts, c.openCounts) << c.what;
        EXPECT_TRUE(t.graphEmpty) << c.what;
    }
}

TEST(LoopTrace, LollipopGivesTheLoopAndTheStick)
{
    // A stick from the right leads into a square: the ring is the square,
    // the stick comes back as an open piece once the ring has closed.
    Traced t = trace(
        list({line(40, 5, 20, 5), regionfix::polygon({{20, 5}, {20, 10}, {10, 10}, {10, 0}, {20, 0}})}));
    ASSERT_EQ(t.ringCount, 1);
    EXPECT_NEAR(t.ringAreas[0], 100, 0.01);
    ASSERT_EQ(t.openCount, 1);
    EXPECT_NEAR(t.openLengths[0], 20, 1e-3);
}

TEST(LoopTrace, TurnRuleTakesRightBeforeStraightBeforeLeft)
{
    struct Case {
        const char *what;
        bool withRight, withStraight;
        float expectedAngle;
    };
    const Case cases[] = {
        {"right, straight and left", true, true, 4.712389f},
        {"straight and left", false, true, 0.0f},
        {"right and left", true, false, 4.712389f},
    };
    for (const Case &c : cases) {
        // The incoming line comes first, so its half holds it from west to
        // east.
        DesignElement *lines = line(-10, 0, 0, 0);
        elemConcat(line(0, 0, 0, 10), &lines);  // left
        if (c.withStraight)
            elemConcat(line(0, 0, 10, 0), &lines);
        if (c.withRight)
            elemConcat(line(0, -10, 0, 0), &lines);  // drawn towards the node
        Graph g(lines);
        LoopEdge *incoming = g.holding(-10, 0, 0, 0);
        ASSERT_NE(incoming, nullptr) << c.what;
        // As in the walk, the way back is gone.
        loopEdgeDetach(incoming->partner);
        LoopEdge *out = nullptr;
        loopNextEdge(incoming, g.at(0, 0), &out);
        ASSERT_NE(out, nullptr) << c.what;
        float angle;
        loopEdgeAngle(out, &angle);
        EXPECT_NEAR(geomAngleNorm(angle - c.expectedAngle), 0.0f, 1e-3) << c.what;
    }
}

TEST(LoopTrace, EdgeAngleOfAnEmptyHalfIsItsPartnerReversed)
{
    Graph g(list({line(0, 0, 10, 10), line(10, 10, 20, 10)}));
    LoopEdge *holder = g.edges;
    ASSERT_NE(holder->elements, nullptr);
    float forward, backward;
    loopEdgeAngle(holder, &forward);
    loopEdgeAngle(holder->partner, &backward);
    EXPECT_NEAR(forward, 0.785398f, 1e-3);
    EXPECT_NEAR(backward, 3.141593f, 1e-3);
}

TEST(LoopTrace, CubicMaxXAndJointTurn)
{
    DesignElement *bulge = regionfix::bezier({0, 0}, {10, 0}, {10, 10}, {0, 10});
    float t = loopCubicMaxX(bulge);
    EXPECT_NEAR(t, 0.5f, 1e-3);
    DesignElement *flat = regionfix::bezier({0, 0}, {1, 0}, {2, 0}, {3, 0});
    EXPECT_NEAR(loopCubicMaxX(flat), 1.0f, 1e-6);
    DesignElement *east = line(0, 0, 10, 0), *north = line(10, 0, 10, 10), *south = line(10, 0, 10, -10);
    EXPECT_FALSE(loopJointTurn(east, north));
    EXPECT_TRUE(loopJointTurn(east, south));
    for (DesignElement *e : {bulge, flat, east, north, south})
        elemFree(&e);
}

TEST(LoopTrace, TraceStartLeavesTheRightmostPointUpward)
{
    // Square drawn clockwise from (0,0) up: the rightmost point is a joint
    // inside the chain where it turns right, so the walk takes the partner,
    // which leaves (0,0) eastward and runs up the right side.
    Graph g(regionfix::polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
    LoopVertex *node;
    LoopEdge *start;
    loopTraceStart(g.edges, &node, &start);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(node, start->vertex);
    float angle;
    loopEdgeAngle(start, &angle);
    EXPECT_NEAR(angle, 0.0f, 1e-3);
    EXPECT_EQ(start->elements, nullptr);
    EXPECT_EQ(start, g.edges->partner);
    loopTraceStart(nullptr, &node, &start);
    EXPECT_EQ(start, nullptr);
    EXPECT_EQ(node, nullptr);
}

TEST(LoopTrace, ManySeparateSquaresComeOutInRightEdgeOrder)
{
    // A row of squares, drawn left to right: rings come from the rightmost
    // first, each counter-clockwise.
    DesignElement *all = nullptr;
    for (int i = 0; i < 50; i++)
        elemConcat(
            regionfix::polygon({{i * 20.0f, 0}, {i * 20.0f, 10}, {i * 20.0f + 10, 10}, {i * 20.0f + 10, 0}}),
            &all);
    Graph g(all);
    LoopRecord *rings = nullptr, *open = nullptr;
    loopTraceLoops(&g.edges, &g.nodes, &rings, &open);
    EXPECT_EQ(open, nullptr);
    int n = 0;
    float lastX = 1e9f;
    for (LoopRecord *r = rings; r != nullptr; r = r->next, n++) {
        DesignElement *copy;
        loopRingElements(r, &copy);
        BBox box;
        elemListBBox(copy, &box);
        EXPECT_LT(box.xmax, lastX);
        lastX = box.xmax;
        EXPECT_NEAR(chainSignedArea(copy), 100, 0.01);
        elemFreeList(&copy);
    }
    EXPECT_EQ(n, 50);
    loopRecordFreeList(&rings);
}

}  // namespace
