// Contour walk: small drawings built by code, walked from a point, and the
// walked chain checked piece by piece (ends, kinds, line types) and as a
// whole (closure, signed area against the drawing's own area).
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/contourwalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "support/layer_fixture.h"
#include "designlib/doc/elemcurve.h"

namespace {

using layerfix::arc;
using layerfix::guide;
using layerfix::line;

// A layer tree over the given elements (ownership passes to the tree).
struct Drawing {
    LayerNode *tree = nullptr;
    explicit Drawing(std::vector<DesignElement *> elements)
    {
        DesignElement *head = nullptr, *tail = nullptr;
        for (DesignElement *e : elements)
            elemAppendTail(e, &head, &tail);
        layerBuild(head, 1, &tree);
    }
    ~Drawing() { nodeFreeTree(&tree); }
    DesignElement *walk(Point2 start, float angle, int side, int mode, float size = 0.015f,
                        Point2 *startOut = nullptr)
    {
        LayerScope scope;
        scopeInit(nullptr, tree, &scope);
        QueryFilter filter;
        filterInit(&filter);
        Point2 p = start;
        DesignElement *chain = traceContour(scope, &filter, &p, angle, &p, side, mode, size);
        if (startOut != nullptr)
            *startOut = p;
        return chain;
    }
};

struct ChainFree {
    DesignElement *chain;
    ~ChainFree() { elemFreeList(&chain); }
};

std::vector<const DesignElement *> pieces(const DesignElement *chain)
{
    std::vector<const DesignElement *> out;
    for (const DesignElement *e = chain; e != nullptr; e = e->next)
        out.push_back(e);
    return out;
}

// Ends of consecutive pieces meet (and, for a closed walk, the last meets
// the first); no marker line type is left.
void expectWellFormed(const DesignElement *chain, bool closed)
{
    std::vector<const DesignElement *> ps = pieces(chain);
    ASSERT_FALSE(ps.empty());
    for (size_t i = 0; i < ps.size(); i++) {
        EXPECT_EQ(ps[i]->kind, ELEM_LINE);
        EXPECT_LT(ps[i]->lineType, TRACE_LT_BRIDGE) << "piece " << i;
        EXPECT_GE(ps[i]->line.seg.length, 0.005f);
        if (i + 1 < ps.size()) {
            EXPECT_NEAR(ps[i]->line.seg.end.x, ps[i + 1]->line.seg.start.x, 0.005f) << "piece " << i;
            EXPECT_NEAR(ps[i]->line.seg.end.y, ps[i + 1]->line.seg.start.y, 0.005f) << "piece " << i;
        }
    }
    if (closed) {
        EXPECT_NEAR(ps.back()->line.seg.end.x, ps.front()->line.seg.start.x, 0.005f);
        EXPECT_NEAR(ps.back()->line.seg.end.y, ps.front()->line.seg.start.y, 0.005f);
    }
}

std::vector<DesignElement *> rectangle(float w, float h, int lineType = 1)
{
    return {line(0, 0, w, 0, 0, lineType), line(w, 0, w, h, 0, lineType), line(w, h, 0, h, 0, lineType),
            line(0, h, 0, 0, 0, lineType)};
}

TEST(TracePseudoAngle, GrowsOverTheFourQuadrants)
{
    float previous = -1.0f;
    for (int i = 0; i < 720; i++) {
        double angle = i * M_PI / 360.0;
        float v = tracePseudoAngle(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 8.0f);
        EXPECT_GT(v, previous) << "angle step " << i;
        previous = v;
    }
    // Quarter turns land on the even values.
    EXPECT_FLOAT_EQ(tracePseudoAngle(1, 0), 0.0f);
    EXPECT_FLOAT_EQ(tracePseudoAngle(0, 1), 2.0f);
    EXPECT_FLOAT_EQ(tracePseudoAngle(-1, 0), 4.0f);
    EXPECT_FLOAT_EQ(tracePseudoAngle(0, -1), 6.0f);
}

TEST(SegIsFullCircle, LengthAgainstCircumference)
{
    Segment circle{};
    circle.radius = 10;
    circle.length = 62.82f;
    EXPECT_TRUE(segIsFullCircle(&circle, 0.015f));
    circle.length = 60.0f;
    EXPECT_FALSE(segIsFullCircle(&circle, 0.015f));
    circle.radius = -1;
    EXPECT_FALSE(segIsFullCircle(&circle, 0.015f));
}

// Both walking senses around a rectangle: the chain closes exactly at the
// start point and encloses the rectangle's area with the walk's sign.
TEST(TraceContour, RectangleBothWays)
{
    struct Case {
        float angle;
        int side;
        float area;
    } cases[] = {{0.0f, 0, 5000.0f}, {static_cast<float>(M_PI), 1, -5000.0f}};
    for (const Case &c : cases) {
        Drawing d(rectangle(100, 50));
        Point2 start{};
        ChainFree walked{d.walk({30, 0.002f}, c.angle, c.side, 0, 0.015f, &start)};
        ASSERT_NE(walked.chain, nullptr) << "side " << c.side;
        expectWellFormed(walked.chain, true);
        EXPECT_NEAR(start.x, 30, 1e-4);
        EXPECT_NEAR(start.y, 0, 1e-4);
        std::vector<const DesignElement *> ps = pieces(walked.chain);
        EXPECT_EQ(ps.size(), 5u);
        EXPECT_EQ(ps.front()->line.seg.start.x, start.x);
        EXPECT_EQ(ps.front()->line.seg.start.y, start.y);
        EXPECT_EQ(ps.back()->line.seg.end.x, start.x);
        EXPECT_EQ(ps.back()->line.seg.end.y, start.y);
        EXPECT_NEAR(chainSignedArea(walked.chain), c.area, 0.01f);
    }
}

// An open walk along the elements' own directions that enters a square
// through a tail never comes back to its start: once round the square it
// meets a piece it walked already and stops there as a repetition (rather
// than circling to the step cap), keeping what it walked up to then.
TEST(TraceContour, OpenWalkRoundALoopOffTheStartStopsAtTheRepetition)
{
    Drawing d({line(-10, 5, 0, 5), line(0, 5, 0, 0), line(0, 0, 10, 0), line(10, 0, 10, 10), line(10, 10, 0, 10),
               line(0, 10, 0, 5), line(10, 5, 20, 5)});
    for (float angle : {0.0f, 3.14159265f}) {
        ChainFree open{d.walk({-8, 5}, angle, 0, 3)};
        EXPECT_EQ(traceLastFailure(), TRACE_FAIL_REPEAT) << "heading " << angle;
        ASSERT_NE(open.chain, nullptr) << "heading " << angle;
        expectWellFormed(open.chain, false);
        std::vector<const DesignElement *> ps = pieces(open.chain);
        EXPECT_LT(ps.size(), 20u) << "stopped on the first repetition";
        for (const DesignElement *e : ps)
            EXPECT_LE(e->line.seg.end.x, 10.0f + 1e-4f) << "the walk stays off the right-hand tail";
    }
}

// A dangling line whose free end has nothing near: no closed walk, but an
// open walk gives the pieces up to that end.
TEST(TraceContour, DanglingLine)
{
    Drawing d({line(0, 0, 50, 0), line(50, 0, 50, 30)});
    ChainFree closed{d.walk({10, 0}, 0.0f, 0, 0)};
    EXPECT_EQ(closed.chain, nullptr);
    EXPECT_EQ(traceLastFailure(), TRACE_FAIL_DEAD_END);
    ChainFree open{d.walk({10, 0}, 0.0f, 0, 3)};
    ASSERT_NE(open.chain, nullptr);
    expectWellFormed(open.chain, false);
    std::vector<const DesignElement *> ps = pieces(open.chain);
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_NEAR(ps[1]->line.seg.end.x, 50, 1e-4);
    EXPECT_NEAR(ps[1]->line.seg.end.y, 30, 1e-4);
}

// In the turn-back mode a free end sends the walk back along the piece it
// came by: a slit from a rectangle's edge (straight, or a hook of two
// pieces) becomes a spike of the closed walk, walked there and back, and
// the walk still closes at its start. Lines that bound nothing come back as
// a closed walk round them that encloses no area.
TEST(TraceContour, TurnBackModeWalksSlitsThereAndBack)
{
    struct Case {
        const char *name;
        std::vector<DesignElement *> slit;
        size_t spikePieces;
    };
    std::vector<Case> cases;
    cases.push_back({"straight slit", {line(60, 50, 60, 35)}, 2});
    cases.push_back({"hooked slit", {line(60, 50, 60, 35), line(60, 35, 70, 30)}, 4});
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DesignElement *> all = {line(0, 0, 100, 0), line(100, 0, 100, 50), line(100, 50, 0, 50),
                                            line(0, 50, 0, 0)};
        all.insert(all.end(), c.slit.begin(), c.slit.end());
        Drawing d(all);
        ChainFree plain{d.walk({10, 0}, 0.0f, 0, 0)};
        EXPECT_EQ(plain.chain, nullptr);
        ChainFree back{d.walk({10, 0}, 0.0f, 0, TRACE_MODE_TURN_BACK)};
        ASSERT_NE(back.chain, nullptr);
        expectWellFormed(back.chain, true);
        std::vector<const DesignElement *> ps = pieces(back.chain);
        // Four sides, the top one cut at the slit, and the spike.
        ASSERT_EQ(ps.size(), 6u + c.spikePieces);
        for (size_t i = 0; i < c.spikePieces / 2; i++) {
            const Segment &out = ps[3 + i]->line.seg, &in = ps[3 + c.spikePieces - 1 - i]->line.seg;
            EXPECT_TRUE(geomSamePoint(&out.start, &in.end));
            EXPECT_TRUE(geomSamePoint(&out.end, &in.start));
        }
        EXPECT_NEAR(chainSignedArea(back.chain), 5000, 0.01);
    }
    Drawing lone({line(0, 0, 50, 0), line(50, 0, 50, 30)});
    ChainFree tree{lone.walk({10, 0}, 0.0f, 0, TRACE_MODE_TURN_BACK)};
    ASSERT_NE(tree.chain, nullptr);
    expectWellFormed(tree.chain, true);
    EXPECT_NEAR(chainSignedArea(tree.chain), 0, 1e-3);
    // Out to the dangling end and back, then on past the start, where the
    // walk closes.
    EXPECT_NEAR(elemListLength(tree.chain), 2 * (40 + 30), 1e-3);
}

// Gaps smaller than the size are stepped over: the result closes, and a
// joining piece carries the line type of the piece before it.
TEST(TraceContour, GapsSteppedOver)
{
    struct Case {
        const char *name;
        std::vector<DesignElement *> (*make)();
    } cases[] = {
        {"end short of the next line's start",
         [] {
             return std::vector<DesignElement *>{line(0, 0, 100, 0, 0, 2), line(100, 0.01f, 100, 50, 0, 3),
                                                 line(100, 50, 0, 50, 0, 4), line(0, 50, 0, 0, 0, 5)};
         }},
        {"end short of a crossing line",
         [] {
             return std::vector<DesignElement *>{line(0, 0, 99.99f, 0, 0, 2), line(100, -10, 100, 50, 0, 3),
                                                 line(100, 50, 0, 50, 0, 4), line(0, 50, 0, 0, 0, 5)};
         }},
        {"parallel shift",
         [] {
             return std::vector<DesignElement *>{line(0, 0, 60, 0, 0, 2), line(60, 0.008f, 100, 0.008f, 0, 6),
                                                 line(100, 0.008f, 100, 50, 0, 3), line(100, 50, 0, 50, 0, 4),
                                                 line(0, 50, 0, 0, 0, 5)};
         }},
    };
    for (const Case &c : cases) {
        Drawing d(c.make());
        ChainFree walked{d.walk({30, 0}, 0.0f, 0, 0, 0.02f)};
        ASSERT_NE(walked.chain, nullptr) << c.name;
        expectWellFormed(walked.chain, true);
        EXPECT_NEAR(chainSignedArea(walked.chain), 5000.0f, 1.0f) << c.name;
        // Line types come from the drawing: every joining piece took the
        // type of the piece before it, so types never go backwards 2..6.
        std::vector<const DesignElement *> ps = pieces(walked.chain);
        EXPECT_EQ(ps.front()->lineType, 2) << c.name;
        for (size_t i = 1; i < ps.size(); i++) {
            int t = ps[i]->lineType;
            EXPECT_TRUE(t >= 2 && t <= 6) << c.name << " piece " << i << " type " << t;
            if (i + 1 < ps.size()) {
                EXPECT_GE(t, ps[i - 1]->lineType == 6 ? 3 : ps[i - 1]->lineType) << c.name << " piece " << i;
            }
        }
    }
}

// A line tangent to an arc at a junction: the curvature terms decide. Side
// 0 takes the arc bending left, side 1 the straight line.
TEST(TraceContour, TangentArcOrderedByCurvature)
{
    struct Case {
        int side;
        bool expectArc;
    } cases[] = {{0, true}, {1, false}};
    for (const Case &c : cases) {
        Drawing d({line(0, 0, 50, 0), line(50, 0, 100, 0),
                   arc(50, 10, 10, -static_cast<float>(M_PI_2), static_cast<float>(M_PI_2))});
        ChainFree walked{d.walk({10, 0}, 0.0f, c.side, 3)};
        ASSERT_NE(walked.chain, nullptr);
        std::vector<const DesignElement *> ps = pieces(walked.chain);
        ASSERT_GE(ps.size(), 2u);
        EXPECT_EQ(ps[1]->line.seg.radius > 0, c.expectArc) << "side " << c.side;
        expectWellFormed(walked.chain, false);
    }
}

// Every other element at a mid-piece crossing turns the wrong way: the walk
// keeps to the current element.
TEST(TraceContour, StraightOnPastWrongTurns)
{
    Drawing d({line(0, 0, 100, 0), line(50, 0, 50, -30), line(40, 0.5f, 60, -20)});
    ChainFree walked{d.walk({10, 0}, 0.0f, 0, 3)};
    ASSERT_NE(walked.chain, nullptr);
    expectWellFormed(walked.chain, false);
    for (const DesignElement *e : pieces(walked.chain))
        EXPECT_NEAR(e->line.seg.start.y, 0.0f, 1e-4);
    DesignElement *last = nullptr;
    elemLast(walked.chain, &last);
    EXPECT_NEAR(last->line.seg.end.x, 100, 1e-4);
}

// Mode 3 follows elements only their own way; mode 0 may go against it.
TEST(TraceContour, OpenWalkKeepsElementDirections)
{
    auto make = [] {
        return std::vector<DesignElement *>{line(0, 0, 50, 0), line(50, 30, 50, 0), line(50, 0, 50, -30)};
    };
    Drawing d(make());
    ChainFree walked{d.walk({10, 0}, 0.0f, 0, 3)};
    ASSERT_NE(walked.chain, nullptr);
    std::vector<const DesignElement *> ps = pieces(walked.chain);
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_NEAR(ps[1]->line.seg.end.y, -30, 1e-4);
    // Against the direction: an open walk starting backwards finds nothing.
    ChainFree backwards{d.walk({10, 0}, static_cast<float>(M_PI), 0, 3)};
    if (backwards.chain != nullptr) {
        for (const DesignElement *e : pieces(backwards.chain))
            EXPECT_GT(e->line.seg.end.x - e->line.seg.start.x + e->line.seg.start.y - e->line.seg.end.y, 0);
    }
}

TEST(TraceContour, StepCap)
{
    Drawing d(rectangle(100, 50));
    traceSetStepCap(2);
    ChainFree closed{d.walk({30, 0}, 0.0f, 0, 0)};
    int closedFailure = traceLastFailure();
    ChainFree open{d.walk({30, 0}, 0.0f, 0, 3)};
    traceSetStepCap(0);
    EXPECT_EQ(closed.chain, nullptr);
    EXPECT_EQ(closedFailure, TRACE_FAIL_STEP_CAP);
    ASSERT_NE(open.chain, nullptr);
    EXPECT_EQ(pieces(open.chain).size(), 2u);
    expectWellFormed(open.chain, false);
    ChainFree again{d.walk({30, 0}, 0.0f, 0, 0)};
    EXPECT_NE(again.chain, nullptr);
}

// Guides are walked by their displayable Segments: four straight guides
// make a rectangle, a circular guide a full circle.
TEST(TraceContour, Guides)
{
    {
        Drawing d({guide(0, 0, 1, 0), guide(100, 0, 0, 1), guide(0, 50, 1, 0), guide(0, 0, 0, 1)});
        ChainFree walked{d.walk({30, 0}, 0.0f, 0, 0)};
        ASSERT_NE(walked.chain, nullptr);
        expectWellFormed(walked.chain, true);
        EXPECT_NEAR(chainSignedArea(walked.chain), 5000.0f, 0.05f);
        for (const DesignElement *e : pieces(walked.chain))
            EXPECT_EQ(e->lineType, 1);
    }
    {
        Drawing d({guide(0, 0, 10, 0, 1)});
        ChainFree walked{d.walk({10, 0}, static_cast<float>(M_PI_2), 0, 0)};
        ASSERT_NE(walked.chain, nullptr);
        expectWellFormed(walked.chain, true);
        EXPECT_NEAR(chainSignedArea(walked.chain), static_cast<float>(M_PI * 100), 0.5f);
    }
}

// A circle of radius 10 met at (10, 0) by a line leaving it or by a second
// circle touching it, the circle drawn from any start angle: the walk round
// it goes straight on past the meeting and closes on the circle alone. When
// the meeting is the circle's own start, the piece after it starts where its
// element starts and must still find the element again at its far end.
TEST(TraceContour, CircleMetAtItsOwnStart)
{
    struct Case {
        const char *name;
        DesignElement *(*other)();
    } cases[] = {
        {"line leaving", [] { return line(10, 0, 20, 0); }},
        {"circle touching",
         [] { return arc(20, 0, 10, static_cast<float>(M_PI), static_cast<float>(2 * M_PI)); }},
    };
    struct Start {
        Point2 point;
        float angle;
    } starts[] = {{{0, 10}, static_cast<float>(M_PI)}, {{-10, 0}, -static_cast<float>(M_PI_2)}};
    for (const Case &c : cases) {
        for (float a0 : {0.0f, 1.0f, static_cast<float>(M_PI_2), -static_cast<float>(M_PI_2)}) {
            for (const Start &s : starts) {
                Drawing d({arc(0, 0, 10, a0, static_cast<float>(2 * M_PI)), c.other()});
                ChainFree walked{d.walk(s.point, s.angle, 0, 0)};
                ASSERT_NE(walked.chain, nullptr) << c.name << " circle from " << a0 << " start " << s.point.x;
                expectWellFormed(walked.chain, true);
                EXPECT_NEAR(chainSignedArea(walked.chain), static_cast<float>(M_PI * 100), 0.05f)
                    << c.name << " circle from " << a0 << " start " << s.point.x;
                for (const DesignElement *e : pieces(walked.chain)) {
                    EXPECT_NEAR(e->line.seg.radius, 10.0f, 1e-4) << c.name << " circle from " << a0;
                    EXPECT_NEAR(e->line.seg.centre.x, 0.0f, 1e-4) << c.name << " circle from " << a0;
                }
            }
        }
    }
}

// A short stub across the next edge, closer to the corner than the near
// distance: the walk circles round the junction and carries on along the
// edge; the circle leaves no piece behind.
TEST(TraceContour, DetourRoundCrowdedJunction)
{
    std::vector<DesignElement *> elements = rectangle(100, 50);
    elements.push_back(line(99, 0.5f, 101, 0.5f, 0, 7));
    Drawing d(elements);
    ChainFree walked{d.walk({30, 0}, 0.0f, 0, 0, 1.0f)};
    ASSERT_NE(walked.chain, nullptr);
    expectWellFormed(walked.chain, true);
    EXPECT_NEAR(chainSignedArea(walked.chain), 5000.0f, 0.5f);
    for (const DesignElement *e : pieces(walked.chain)) {
        EXPECT_LT(e->line.seg.radius, 0.0f);
        EXPECT_NE(e->lineType, 7);
    }
}

TEST(TraceContour, NoStartElement)
{
    Drawing d(rectangle(100, 50));
    ChainFree walked{d.walk({30, 5}, 0.0f, 0, 0)};
    EXPECT_EQ(walked.chain, nullptr);
    EXPECT_EQ(traceLastFailure(), TRACE_FAIL_NO_START);
}

// The clean-up on hand-made walked chains (marker line types 32764..32767
// between real pieces): each case lists the expected pieces as
// (start, end, line type).
TEST(TraceCleanChain, MarkedPiecesReplaced)
{
    struct Piece {
        float x0, y0, x1, y1;
        int lineType;
    };
    struct Case {
        const char *name;
        std::vector<Piece> walked;
        std::vector<Piece> expected;
    };
    const int B = TRACE_LT_BRIDGE, D = TRACE_LT_DETOUR;
    std::vector<Case> cases = {
        {"neighbours meet at their crossing beyond the gap",
         {{0, 0, 9.995f, 0, 2}, {9.995f, 0, 10, 0.01f, B}, {10, 0.01f, 10, 10, 3}},
         {{0, 0, 10, 0, 2}, {10, 0, 10, 10, 3}}},
        {"no crossing near the gap: a straight piece with the type before it",
         {{0, 0, 10, 0, 2}, {10, 0, 10, 0.015f, B}, {10, 0.015f, 0, 0.015f, 3}},
         {{0, 0, 10, 0, 2}, {10, 0, 10, 0.015f, 2}, {10, 0.015f, 0, 0.015f, 3}}},
        {"a run of markers reduced to its first",
         {{0, 0, 10, 0, 2},
          {10, 0, 10, 0.01f, B},
          {10, 0.01f, 10.01f, 0.01f, D},
          {10.01f, 0.01f, 10.01f, 0.015f, D},
          {10.01f, 0.015f, 0, 0.015f, 3}},
         {{0, 0, 10, 0, 2}, {10, 0, 10.01f, 0.015f, 2}, {10.01f, 0.015f, 0, 0.015f, 3}}},
        // The piece after a bridge was entered the wrong way: it is walked
        // back from its far end, the bridge reaching that end, and meets
        // the next piece near its old start.
        {"piece after a bridge turned round",
         {{0, 0, 10, 0, 2},
          {10, 0, 10.008f, 0, B},
          {10.008f, 0, 10.018f, 0, 4},
          {10.018f, 0, 10.008f, 0.002f, D},
          {10.008f, 0.002f, 10.008f, 10, 3}},
         {{0, 0, 10, 0, 2},
          {10, 0, 10.018f, 0, 2},
          {10.018f, 0, 10.008f, 0, 4},
          {10.008f, 0, 10.008f, 10, 3}}},
        // A spur: a short piece runs out along the next piece and back; the
        // spur goes and the walk takes the next piece's way from the spur's
        // start.
        {"spur folded into the next piece",
         {{0, 0, 10, 0, 2},
          {10, 0, 10, -0.012f, 4},
          {10, -0.012f, 10.003f, -0.012f, D},
          {10.003f, -0.012f, 10.003f, 10, 3}},
         {{0, 0, 10, 0, 2}, {10, 0, 10.003f, 10, 4}}},
        // Between two markers, the piece whose end faces the walk is walked
        // the other way.
        {"piece between two markers reversed",
         {{0, 0, 10, 0, 2}, {10, 0, 10, 1, D}, {10, 5, 10, 1, 3}, {10, 1, 12, 0, D}, {12, 0, 20, 0, 5}},
         {{0, 0, 10, 0, 2}, {10, 0, 10, 1, 2}, {10, 1, 10, 5, 3}, {10, 5, 12, 0, 3}, {12, 0, 20, 0, 5}}},
        {"a marked last piece stays and takes the type before it",
         {{0, 0, 10, 0, 2}, {10, 0, 10, 1, D}},
         {{0, 0, 10, 0, 2}, {10, 0, 10, 1, 2}}},
        {"a marked last piece that does not follow on goes, however long",
         {{0, 0, 10, 0, 2}, {7, 3, 10, 1, D}},
         {{0, 0, 10, 0, 2}}},
    };
    for (const Case &c : cases) {
        DesignElement *head = nullptr, *tail = nullptr;
        for (const Piece &p : c.walked)
            elemAppendTail(line(p.x0, p.y0, p.x1, p.y1, 0, p.lineType), &head, &tail);
        ChainFree cleaned{traceCleanChain(head, 0.02f)};
        std::vector<const DesignElement *> ps = pieces(cleaned.chain);
        EXPECT_EQ(ps.size(), c.expected.size()) << c.name;
        if (ps.size() != c.expected.size())
            continue;
        for (size_t i = 0; i < ps.size(); i++) {
            const Piece &e = c.expected[i];
            const Segment &s = ps[i]->line.seg;
            EXPECT_NEAR(s.start.x, e.x0, 1e-4) << c.name << " piece " << i;
            EXPECT_NEAR(s.start.y, e.y0, 1e-4) << c.name << " piece " << i;
            EXPECT_NEAR(s.end.x, e.x1, 1e-4) << c.name << " piece " << i;
            EXPECT_NEAR(s.end.y, e.y1, 1e-4) << c.name << " piece " << i;
            EXPECT_NEAR(s.length, std::hypot(e.x1 - e.x0, e.y1 - e.y0), 1e-4) << c.name << " piece " << i;
            EXPECT_EQ(ps[i]->lineType, e.lineType) << c.name << " piece " << i;
        }
    }
}

// A lead-in line ending inside a dense grid of crossings (spacing 0.25,
// far below the size): every piece meets something closer than the near
// distance, the walk circles round the grid's corner from detour to detour
// and, with nothing to follow in mode 3 on the far side, gives up after 11
// of them in a row, returning the pieces walked so far.
TEST(TraceContour, ElevenDetoursInARow)
{
    std::vector<DesignElement *> elements;
    for (int i = 0; i <= 16; i++) {
        float v = 0.25f * static_cast<float>(i);
        elements.push_back(line(v, 0, v, 4, 0, 7));
        elements.push_back(line(0, v, 4, v, 0, 7));
    }
    elements.push_back(line(-10, 2.0625f, 2.0625f, 2.0625f, 0, 3));
    Drawing d(elements);
    ChainFree walked{d.walk({-5, 2.0625f}, 0.0f, 0, 3, 1.0f)};
    EXPECT_EQ(traceLastFailure(), TRACE_FAIL_DETOURS);
    ASSERT_NE(walked.chain, nullptr);
    expectWellFormed(walked.chain, false);
    EXPECT_NEAR(walked.chain->line.seg.start.x, -5, 1e-4);
    // A walk that does get round: no failure is reported.
    Drawing rect(rectangle(100, 50));
    ChainFree closed{rect.walk({30, 0}, 0.0f, 0, 0)};
    EXPECT_NE(closed.chain, nullptr);
    EXPECT_EQ(traceLastFailure(), TRACE_FAIL_NONE);
}

// Four circles of radius 2.9 through one junction, each drawn from there,
// met by a lead-in line just beside it, walked turning right: every detour
// circle round the junction contains the point where all the circles start,
// so every way off it leads back in and the walk goes on round detour after
// detour. After 11 in a row a closed walk fails; an open walk returns what
// it walked.
TEST(TraceContour, ElevenDetoursAroundAJunctionOfCircles)
{
    const float radius = 2.9f, leadY = 0.1f;
    for (int mode : {0, 3}) {
        std::vector<DesignElement *> elements;
        for (int i = 0; i < 4; i++) {
            float a = static_cast<float>(M_PI_2) * static_cast<float>(i) + 0.1f;
            elements.push_back(arc(radius * std::cos(a), radius * std::sin(a), radius,
                                   a + static_cast<float>(M_PI), static_cast<float>(2 * M_PI)));
        }
        elements.push_back(line(-10, leadY, 0, leadY, 0, 3));
        Drawing d(elements);
        ChainFree walked{d.walk({-5, leadY}, 0.0f, 1, mode, 1.0f)};
        EXPECT_EQ(traceLastFailure(), TRACE_FAIL_DETOURS) << "mode " << mode;
        if (mode == 0) {
            EXPECT_EQ(walked.chain, nullptr);
        } else {
            ASSERT_NE(walked.chain, nullptr);
            expectWellFormed(walked.chain, false);
            EXPECT_NEAR(walked.chain->line.seg.start.x, -5, 1e-4);
        }
    }
}

}  // namespace

namespace {

// A box whose hinges are drawn as dashes 1 mm long with 1 mm gaps, crossed
// by a crease, with slanted cuts, a rounded tab and a guide: the walks round it run along
// edges that dozens of dashes end on, turn at crowded junctions and walk
// chains of hundreds of pieces, so the probes and the detour test take their
// indexed paths. Walks with the indexes and without must agree piece by
// piece, bit for bit.
std::vector<DesignElement *> dashedHingeBox(int hinges, bool slanted)
{
    float w = 10.0f * static_cast<float>(hinges + 1), h = 41.0f;
    std::vector<DesignElement *> out = {line(0, 0, w, 0, 0, 1), line(w, 0, w, h, 0, 1),
                                        line(w, h, 0, h, 0, 1), line(0, h, 0, 0, 0, 1),
                                        line(0, 20.5f, w, 20.5f, 0, 2)};
    for (int i = 1; i <= hinges; i++)
        for (int j = 0; j < 20; j++) {
            float x = 10.0f * static_cast<float>(i), y = 2.0f * static_cast<float>(j);
            out.push_back(line(x, y, x, y + 1, 0, 2));
        }
    // Long slanted cuts across the bottom edge between hinges: a piece along
    // the edge from a hinge meets one whose box begins behind its start.
    for (float x : {55.0f, 105.0f, 155.0f})
        if (slanted)
            out.push_back(line(x - 14, -1, x + 14, 1, 0, 1));
    out.push_back(arc(w, 30, 5, static_cast<float>(-M_PI_2), static_cast<float>(M_PI)));
    out.push_back(guide(0, 35, 1, 0));
    return out;
}

std::string walkText(const DesignElement *chain)
{
    std::string out;
    char buf[160];
    for (const DesignElement *e = chain; e != nullptr; e = e->next) {
        const Segment &s = e->line.seg;
        std::snprintf(buf, sizeof buf, "%a %a %a %a %a %a %a %d\n", s.start.x, s.start.y, s.end.x, s.end.y,
                      s.radius, s.sweep, s.length, e->lineType);
        out += buf;
    }
    return out;
}

// Walks the drawing with the probes' indexes and with the full probe, which
// must agree piece by piece, bit for bit, and in the failure they report;
// the full walk's chain goes to the caller.
DesignElement *walkIndexedAndFull(Drawing &d, Point2 at, float angle, int side, int mode, float size)
{
    traceSetIndexed(false);
    DesignElement *full = d.walk(at, angle, side, mode, size);
    int fullFailure = traceLastFailure();
    traceSetIndexed(true);
    ChainFree indexed{d.walk(at, angle, side, mode, size)};
    EXPECT_EQ(traceLastFailure(), fullFailure);
    EXPECT_EQ(walkText(indexed.chain), walkText(full));
    return full;
}

// How long the walks of a test went, and how many ended in a chain.
struct WalkTally {
    size_t longest = 0;
    int walks = 0;
};

// walkIndexedAndFull from the start at every size, on both sides, closed
// and open (mode 0 and 3); false after the first walk the two disagree on.
bool walkEveryWay(Drawing &d, Point2 at, float angle, std::initializer_list<float> sizes, const std::string &what,
                  WalkTally *tally)
{
    for (float size : sizes)
        for (int side : {0, 1})
            for (int mode : {0, 3}) {
                SCOPED_TRACE(::testing::Message() << what << "start (" << at.x << ", " << at.y << ") angle " << angle
                                                  << " size " << size << " side " << side << " mode " << mode);
                ChainFree full{walkIndexedAndFull(d, at, angle, side, mode, size)};
                if (::testing::Test::HasFailure())
                    return false;
                tally->longest = std::max(tally->longest, pieces(full.chain).size());
                tally->walks += full.chain != nullptr ? 1 : 0;
            }
    return true;
}

TEST(TraceContour, IndexedProbesWalkAsTheFullProbe)
{
    struct Start {
        Point2 at;
        float angle;
    } starts[] = {{{105, 10}, static_cast<float>(M_PI_2)},
                  {{105, 10}, static_cast<float>(-M_PI_2)},
                  {{100, 25}, static_cast<float>(M_PI_2)},
                  {{155, 0}, 0.0f},
                  {{155, 41}, static_cast<float>(M_PI)}};
    WalkTally tally;
    for (bool slanted : {false, true}) {
        Drawing d(dashedHingeBox(30, slanted));
        for (const Start &st : starts)
            ASSERT_TRUE(walkEveryWay(d, st.at, st.angle, {0.013f, 0.127f, 0.8f, 1.5625f},
                                     slanted ? "slanted cuts, " : "", &tally));
    }
    // The drawing is big enough for the indexed paths: long walks happen.
    EXPECT_GT(tally.longest, 150u);
    EXPECT_GT(tally.walks, 60);
}

}  // namespace

namespace {

// A rectangle whose top edge zig-zags in teeth 0.5 mm deep at a pitch below
// the walk sizes, with stray short lines inside and outside near it: a walk
// along the teeth meets crossings nearer than its size at every tooth and
// goes round detour circles there, whose probes meet teeth passing through
// the circle, inside it and outside it.
std::vector<DesignElement *> serratedRectangle(float pitch)
{
    const float w = 20.0f, h = 10.0f, depth = 0.5f;
    std::vector<DesignElement *> out = {line(0, h, 0, 0, 0, 1), line(0, 0, w, 0, 0, 1), line(w, 0, w, h, 0, 1)};
    int teeth = static_cast<int>(w / pitch);
    for (int i = teeth; i > 0; i--) {
        float x0 = w * static_cast<float>(i) / static_cast<float>(teeth);
        float x1 = w * static_cast<float>(i - 1) / static_cast<float>(teeth);
        float y0 = (i % 2 == 0) ? h : h - depth, y1 = (i % 2 == 0) ? h - depth : h;
        out.push_back(line(x0, y0, x1, y1, 0, 1));
    }
    for (float x : {3.0f, 9.5f, 14.25f}) {
        out.push_back(line(x, h - 0.8f, x + 0.1f, h - 0.7f, 0, 2));
        out.push_back(line(x, h + 0.3f, x + 0.15f, h + 0.3f, 0, 2));
    }
    return out;
}

TEST(TraceContour, DetourProbesOnTeethWalkAsTheFullProbe)
{
    int closed = 0;
    for (float pitch : {0.134f, 0.3f})
        for (float size : {0.0127f, 0.127f, 0.7f}) {
            Drawing d(serratedRectangle(pitch));
            for (int side : {0, 1})
                for (int mode : {0, 3}) {
                    SCOPED_TRACE(::testing::Message() << "pitch " << pitch << " size " << size << " side " << side
                                                      << " mode " << mode);
                    float angle = side == 0 ? 0.0f : static_cast<float>(M_PI);
                    ChainFree full{walkIndexedAndFull(d, {10, 0}, angle, side, mode, size)};
                    ASSERT_FALSE(::testing::Test::HasFailure());
                    if (mode == 0 && full.chain != nullptr) {
                        expectWellFormed(full.chain, true);
                        closed++;
                    }
                }
        }
    // Walks round the teeth close.
    EXPECT_GT(closed, 4);
}

}  // namespace

namespace {

// A rectangle crowded with short random lines, a few of them chained end to
// end, some whose stored length is not their ends' distance (a damaged
// file's, or a piece's moved in float), a few arcs and a guide: the probes
// meet many straight pairs near each other and apart from each other, and
// the walks cross the crowd at every size.
std::vector<DesignElement *> crowdedRectangle(unsigned seed, bool stretched)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float w = 12.0f, h = 7.0f;
    std::vector<DesignElement *> out = rectangle(w, h);
    Point2 last = {w / 2, h / 2};
    for (int i = 0; i < 160; i++) {
        Point2 from = unit(rng) < 0.3f ? last : Point2{0.3f + (w - 0.6f) * unit(rng), 0.3f + (h - 0.6f) * unit(rng)};
        float angle = static_cast<float>(2.0 * M_PI) * unit(rng), length = 0.05f + 1.2f * unit(rng);
        Point2 to = {from.x + length * std::cos(angle), from.y + length * std::sin(angle)};
        DesignElement *e = line(from.x, from.y, to.x, to.y, 0, unit(rng) < 0.5f ? 1 : 2);
        float stretch = unit(rng);
        if (stretched && stretch < 0.08f)
            e->line.seg.length *= 1.6f;
        else if (stretched && stretch < 0.16f)
            e->line.seg.length *= 0.7f;
        out.push_back(e);
        last = to;
    }
    for (int i = 0; i < 4; i++)
        out.push_back(arc(1 + (w - 2) * unit(rng), 1 + (h - 2) * unit(rng), 0.2f + 0.6f * unit(rng),
                          static_cast<float>(2.0 * M_PI) * unit(rng), 1.0f + 2.0f * unit(rng)));
    out.push_back(guide(0, h * unit(rng), 1, 0.05f));
    return out;
}

TEST(TraceContour, CrowdedRandomLinesWalkAsTheFullProbe)
{
    WalkTally tally;
    for (bool stretched : {false, true})
        for (unsigned seed = 1; seed <= 8; seed++) {
            std::vector<DesignElement *> elements = crowdedRectangle(seed, stretched);
            // Starts on the outline and on lines of the crowd.
            std::vector<std::pair<Point2, float>> starts = {{{6, 0}, 0.0f},
                                                            {{12, 3.5f}, static_cast<float>(M_PI_2)}};
            for (size_t k : {5u, 40u, 90u}) {
                const Segment &s = elements[k]->line.seg;
                starts.push_back({{(s.start.x + s.end.x) / 2, (s.start.y + s.end.y) / 2},
                                  std::atan2(s.end.y - s.start.y, s.end.x - s.start.x)});
            }
            Drawing d(elements);
            const std::string what = std::string(stretched ? "stretched lengths, " : "") + "seed " +
                                     std::to_string(seed) + ", ";
            for (const auto &st : starts)
                ASSERT_TRUE(walkEveryWay(d, st.first, st.second, {0.013f, 0.127f, 0.7f}, what, &tally));
        }
    // The walks go far enough through the crowd for the probes' indexes.
    EXPECT_GT(tally.longest, 60u);
    EXPECT_GT(tally.walks, 100);
}

}  // namespace
