// Fold structure build: result codes and marker lists of small designs,
// the mirrored view, and repeated builds in one fold document.
#include "designlib/fold/structbuild.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "designlib/core/xform.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/doc/query.h"
#include "designlib/fold/structlayer.h"
#include "support/layer_fixture.h"
#include "support/piece_builder.h"

namespace {

using layerfix::line;

class StructBuildTest : public layerfix::PoolTest {
protected:
    void SetUp() override
    {
        layerfix::PoolTest::SetUp();
        document = foldNewDesign();
        design = piecefix::newDesign();
    }
    void TearDown() override
    {
        freeMarkers();
        fstructReleaseModuleLists();
        piecefix::freeDesign(&design);
        foldFreeDesign(&document);
        foldReleasePools();
        layerfix::PoolTest::TearDown();
    }
    void freeMarkers()
    {
        elemFreeList(&rest);
        elemFreeList(&closed);
        elemFreeList(&openGaps);
    }
    void add(DesignElement *e) { layerfix::insert(design->root, e); }
    void cutBox(float x0, float y0, float x1, float y1, int key = 100)
    {
        add(line(x0, y0, x1, y0, key, 1));
        add(line(x1, y0, x1, y1, key + 1, 1));
        add(line(x1, y1, x0, y1, key + 2, 1));
        add(line(x0, y1, x0, y0, key + 3, 1));
    }
    // A 100 x 50 outline with a gap in the bottom edge from x = 49.
    void boxWithGap(float gap)
    {
        add(line(0, 0, 49, 0, 100, 1));
        add(line(49 + gap, 0, 100, 0, 101, 1));
        add(line(100, 0, 100, 50, 102, 1));
        add(line(100, 50, 0, 50, 103, 1));
        add(line(0, 50, 0, 0, 104, 1));
    }
    FoldStructure *build(int strict = 1)
    {
        freeMarkers();
        FstructBuildRequest request;
        request.document = document;
        request.design = design;
        request.allItems = true;
        request.strict = strict;
        request.gaps = &gaps;
        FstructBuildResult built = fstructBuild(request);
        code = built.code;
        rest = built.rest;
        closed = built.closedGaps;
        openGaps = built.openGaps;
        hasCreases = built.hasCreases;
        return built.first;
    }
    static int count(const DesignElement *e)
    {
        int n = 0;
        for (; e != nullptr; e = e->next)
            n++;
        return n;
    }

    Design *document = nullptr;
    Design *design = nullptr;
    GapSettings gaps = {1.5625f, 3.175f, 1.5875f};
    int32_t code = -1;
    DesignElement *rest = nullptr, *closed = nullptr, *openGaps = nullptr;
    uint8_t hasCreases = 0;
};

TEST_F(StructBuildTest, NoCutLineGivesCodeSixAndNoMarkers)
{
    // A crease alone would become a cut line; a line of type 14 stays.
    add(line(0, 0, 100, 0, 100, 14));
    EXPECT_EQ(build(), nullptr);
    EXPECT_EQ(code, 6);
    EXPECT_EQ(count(rest) + count(closed) + count(openGaps), 0);
    EXPECT_EQ(document->fold->structures, nullptr);
}

TEST_F(StructBuildTest, TooManyCutElementsGiveCodeSix)
{
    for (int i = 0; i < 30000; i++) {
        float x = static_cast<float>(i % 200), y = static_cast<float>(i / 200);
        add(line(x, y, x + 0.5f, y, static_cast<int16_t>(100 + i % 29000), 1));
    }
    EXPECT_EQ(build(), nullptr);
    EXPECT_EQ(code, 6);
    EXPECT_EQ(count(rest) + count(closed) + count(openGaps), 0);
}

TEST_F(StructBuildTest, SmallGapIsClosedAndRinged)
{
    boxWithGap(1);
    FoldStructure *s = build();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(count(closed), 1);
    EXPECT_EQ(closed->lineType, 2);
    EXPECT_TRUE(elemIsFullCircle(closed));
    EXPECT_NEAR(closed->line.seg.radius, 0.014f * 100, 1e-4);
    EXPECT_NEAR(closed->line.seg.centre.x, 49.5f, 0.05f);
    EXPECT_EQ(count(openGaps), 0);
    EXPECT_EQ(count(rest), 0);
    // The panel's outline runs through the closing line.
    ASSERT_NE(s->panels, nullptr);
    bool joined = false;
    for (DesignElement *e = s->panels->outline; e != nullptr; e = e->next) {
        float lo = std::fmin(e->line.seg.start.x, e->line.seg.end.x);
        float hi = std::fmax(e->line.seg.start.x, e->line.seg.end.x);
        joined = joined || (std::fabs(e->line.seg.start.y) < 1e-3 && lo <= 49.01f && hi >= 49.99f);
    }
    EXPECT_TRUE(joined);
    EXPECT_FLOAT_EQ(document->fold->closeGaps, 1.5625f);
}

// The outline analysis of the same rectangle files the closing line in the
// structure layer as a cut layer "JOINLINES" (keyed after the outline's
// last key, 104); the piece is the whole layer.
TEST_F(StructBuildTest, SmallGapClosingLineIsAJoinLinesCutLayer)
{
    boxWithGap(1);
    LayerNode *layer = fstructCollectStructure(design, design->root, document, nullptr, &gaps, nullptr, 0);
    ASSERT_NE(layer, nullptr);
    FstructPiecesRequest find;
    find.document = document;
    find.design = design;
    find.layer = &layer;
    find.analyseOutline = true;
    find.strictChecks = true;
    find.gaps = &gaps;
    FstructPiecesResult found = fstructFindPieces(find);
    code = found.code;
    FoldPanel *pieces = found.pieces;
    DesignElement *markers = found.markers;
    EXPECT_EQ(code, 0);
    ASSERT_NE(pieces, nullptr);
    EXPECT_EQ(pieces->next, nullptr);
    EXPECT_EQ(pieces->faceLayer, layer);
    ASSERT_EQ(count(markers), 1);
    EXPECT_EQ(markers->lineType, 2);

    LayerNode *joins = layerFind(nullptr, layer, "JOINLINES");
    ASSERT_NE(joins, nullptr);
    EXPECT_EQ(joins->lowKey, 105);
    std::vector<Segment> joinLines;
    ElementQuery *q = nullptr;
    queryOpenLayer(joins, nullptr, 0.005f, xformIdentity(), &q);
    ASSERT_NE(q, nullptr);
    q->markerMode = 0;
    DesignElement *e;
    while ((q = queryNext(&q, &e)) != nullptr) {
        if (e == nullptr)
            continue;
        EXPECT_EQ(e->lineType, 1);
        EXPECT_EQ(e->line.penWeight, 2);
        joinLines.push_back(e->line.seg);
    }
    ASSERT_EQ(joinLines.size(), 1u);
    const Segment &j = joinLines[0];
    EXPECT_LT(j.radius, 0.0f);
    EXPECT_NEAR(std::fmin(j.start.x, j.end.x), 49, 0.01f);
    EXPECT_NEAR(std::fmax(j.start.x, j.end.x), 50, 0.01f);
    EXPECT_NEAR(j.start.y, 0, 0.01f);
    EXPECT_NEAR(j.end.y, 0, 0.01f);

    for (FoldPanel *p = pieces; p != nullptr; p = p->next) {
        if (p->faceLayer == layer) {
            p->faceLayer = nullptr;
            p->outsideLayer = nullptr;
        }
    }
    while (pieces != nullptr) {
        FoldPanel *p = pieces;
        pieces = p->next;
        p->next = nullptr;
        if (p->outsideLayer != p->faceLayer)
            nodeFreeTree(&p->outsideLayer);
        nodeFreeTree(&p->faceLayer);
        foldPanelRelease(&p);
    }
    nodeFreeTree(&layer);
    elemFreeList(&markers);
}

TEST_F(StructBuildTest, WideGapIsShownWithCodeTen)
{
    boxWithGap(2);
    EXPECT_EQ(build(), nullptr);
    EXPECT_EQ(code, 10);
    ASSERT_GE(count(openGaps), 1);
    for (DesignElement *m = openGaps; m != nullptr; m = m->next) {
        EXPECT_EQ(m->lineType, 3);
        EXPECT_NEAR(m->line.seg.centre.x, 50, 0.05f);
        EXPECT_NEAR(m->line.seg.centre.y, 0, 0.05f);
    }
    EXPECT_EQ(count(closed), 0);
    EXPECT_EQ(document->fold->structures, nullptr);
}

TEST_F(StructBuildTest, SeveralOutlinesGiveCodeTwelve)
{
    struct Case {
        const char *what;
        int bigSides;  // lines per side of the first outline
    } cases[] = {{"two boxes", 1}, {"6,000-line outline beside a small box", 1500}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        int key = 100;
        float step = 100.0f / c.bigSides;
        for (int side = 0; side < 4; side++)
            for (int i = 0; i < c.bigSides; i++) {
                float a = i * step, b = (i + 1) * step;
                float x0[] = {a, 100, 100 - a, 0}, y0[] = {0, a, 100, 100 - a};
                float x1[] = {b, 100, 100 - b, 0}, y1[] = {0, b, 100, 100 - b};
                add(line(x0[side], y0[side], x1[side], y1[side], key++ % 29000 + 100, 1));
            }
        cutBox(150, 0, 200, 50, 29500);
        EXPECT_EQ(build(), nullptr);
        EXPECT_EQ(code, 12);
        EXPECT_EQ(document->fold->structures, nullptr);
    }
}

// The two splits of the cut lines have budgets (500 crossings for the first
// split, 10,000 for the self-crossing test of each loop) that count only
// hits cutting an element. A 100 x 100 outline of 6,000 lines meets itself
// at 6,000 junctions, end to end, and its two left-hand corners overshoot by
// 0.5 into crossings: the first split must still reach both corners (spent
// on junctions, it would leave them crossed and the outline open), and the
// self-crossing test must not take the junctions for crossings (its marked
// pieces would drop the loop, leaving one piece beside a small box). With
// all four corners overshooting, the piece's right-most point is the free
// end of an overshoot: the square still folds.
TEST_F(StructBuildTest, SplitBudgetsCountCrossingsNotJunctions)
{
    struct Case {
        const char *what;
        bool besideBox;
        int code;
        bool allCorners;
    } cases[] = {{"alone", false, 0, false},
                 {"beside a small box", true, 12, false},
                 {"four corners overshooting", false, 0, true}};
    const int perSide = 1500;
    const float step = 100.0f / perSide, over = 0.5f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        int key = 100;
        for (int side = 0; side < 4; side++)
            for (int i = 0; i < perSide; i++) {
                float a = i * step, b = (i + 1) * step;
                // The left-hand corners overshoot: the bottom and top lines
                // run on past the left side, which runs on past both.
                if (i == 0 && (c.allCorners || side == 0 || side == 3))
                    a = -over;
                if (i == perSide - 1 && (c.allCorners || side == 2 || side == 3))
                    b = 100 + over;
                float x0[] = {a, 100, 100 - a, 0}, y0[] = {0, a, 100, 100 - a};
                float x1[] = {b, 100, 100 - b, 0}, y1[] = {0, b, 100, 100 - b};
                add(line(x0[side], y0[side], x1[side], y1[side], key++ % 29000 + 100, 1));
            }
        if (c.besideBox)
            cutBox(150, 0, 200, 50, 29500);
        FoldStructure *s = build();
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(count(rest) + count(closed) + count(openGaps), 0);
        if (c.code != 0) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->panels, nullptr);
        // The panel is the square itself.
        BBox box;
        geomBBoxEmpty(&box);
        for (const FoldPanel *p = s->panels; p != nullptr; p = p->next)
            for (const DesignElement *e = p->outline; e != nullptr; e = e->next) {
                BBox b;
                elemBBox(e, &b);
                geomBBoxUnion(&b, &box);
            }
        EXPECT_NEAR(box.xmin, 0, 0.01f);  // the ends beyond the corners are not in it
        EXPECT_NEAR(box.ymin, 0, 0.01f);
        EXPECT_NEAR(box.xmax, 100, 0.01f);
        EXPECT_NEAR(box.ymax, 100, 0.01f);
    }
}

TEST_F(StructBuildTest, LooseCutLinesDependOnStrictness)
{
    struct Case {
        const char *what;
        float x0, x1;  // a free cut line at y = 80
        int strict;
        int wantCode;
        int wantRest;
    } cases[] = {
        {"long free cut, strict", 0, 10, 1, 11, 1},
        {"long free cut, lax", 0, 10, 0, 0, 0},
        {"short cut far away widens the extent", 300, 302, 1, 11, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        cutBox(0, 0, 100, 50);
        add(line(c.x0, 80, c.x1, 80, 200, 1));
        FoldStructure *s = build(c.strict);
        EXPECT_EQ(code, c.wantCode);
        EXPECT_EQ(s != nullptr, c.wantCode == 0);
        EXPECT_EQ(count(rest), c.wantRest);
        for (DesignElement *m = rest; m != nullptr; m = m->next)
            EXPECT_EQ(m->lineType, 1);
    }
}

// Forgiving the loose cuts takes out the cuts alone: a closed gap's circle
// stays a marker.
TEST_F(StructBuildTest, ForgivenLooseCutsLeaveTheGapCircles)
{
    for (int strict : {1, 0}) {
        SCOPED_TRACE(strict);
        TearDown();
        SetUp();
        boxWithGap(1.0f);
        add(line(0, 80, 10, 80, 200, 1));
        build(strict);
        EXPECT_EQ(code, strict ? 11 : 0);
        EXPECT_EQ(count(rest), strict ? 1 : 0);
        ASSERT_EQ(count(closed), 1);
        EXPECT_EQ(closed->lineType, 2);
    }
}

TEST_F(StructBuildTest, SlitsAndFullCirclesBuildWithoutMarkers)
{
    struct Case {
        const char *what;
        bool circle;
    } cases[] = {{"slit inside the outline", false}, {"only a full circle", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.circle) {
            add(layerfix::arc(50, 50, 30, 0, 6.28318531f, 100, 1));
        } else {
            cutBox(0, 0, 100, 50);
            add(line(30, 25, 60, 25, 200, 1));
        }
        FoldStructure *s = build();
        EXPECT_EQ(code, 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(count(rest) + count(closed) + count(openGaps), 0);
        EXPECT_GE(s->panelCount, 1);
    }
}

// Corners whose cut lines run on past each other fold like corners that
// meet: the right-most point of the piece may be the free end of such an
// overshoot, which is no edge of the piece.
TEST_F(StructBuildTest, OvershootingCornersBuild)
{
    struct Case {
        const char *what;
        std::vector<std::array<float, 4>> lines;
    } cases[] = {
        {"one corner", {{-1, 0, 100, 0}, {100, 0, 100, 50}, {100, 50, 0, 50}, {0, 50, 0, -1}}},
        // Half a millimetre on at every corner: the eight ends stay within
        // the loose cuts that a clean outline may have.
        {"four corners", {{-.5f, 0, 100.5f, 0}, {100, -.5f, 100, 50.5f}, {100.5f, 50, -.5f, 50}, {0, 50.5f, 0, -.5f}}},
        {"four corners, drawn the other way round",
         {{100.5f, 0, -.5f, 0}, {100, 50.5f, 100, -.5f}, {-.5f, 50, 100.5f, 50}, {0, -.5f, 0, 50.5f}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        int16_t key = 100;
        for (const auto &l : c.lines)
            add(line(l[0], l[1], l[2], l[3], key++, 1));
        FoldStructure *s = build();
        EXPECT_EQ(code, 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(count(rest) + count(closed) + count(openGaps), 0);
        ASSERT_EQ(s->panelCount, 1);
        BBox box;
        geomBBoxEmpty(&box);
        for (const DesignElement *e = s->panels->outline; e != nullptr; e = e->next) {
            BBox b;
            elemBBox(e, &b);
            geomBBoxUnion(&b, &box);
        }
        EXPECT_NEAR(box.xmin, 0, 0.01f);
        EXPECT_NEAR(box.ymin, 0, 0.01f);
        EXPECT_NEAR(box.xmax, 100, 0.01f);
        EXPECT_NEAR(box.ymax, 50, 0.01f);
        // The open fold lies on the outline's right side or on a corner's edge.
        ASSERT_NE(s->folds, nullptr);
        EXPECT_LE(std::fmax(s->folds->start[0], s->folds->end[0]), 100.01f);
    }
}

TEST_F(StructBuildTest, MirroredDesignKeepsMarkersInItsCoordinates)
{
    // Drawn counter-clockwise like any design: the mirrored view sees it
    // clockwise.
    add(line(0, 0, 49, 0, 100, 1));
    add(line(50, 0, 100, 0, 101, 1));
    add(line(100, 0, 100, 50, 102, 1));
    add(line(100, 50, 0, 50, 103, 1));
    add(line(0, 50, 0, 0, 104, 1));
    dvarSetNumber(design, "SIDE", -1);
    FoldStructure *s = build();
    ASSERT_NE(s, nullptr) << code;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(hasCreases, 0);
    ASSERT_EQ(count(closed), 1);
    EXPECT_NEAR(closed->line.seg.centre.x, 49.5f, 0.05f);
    // Without creases every panel is turned over about the y axis.
    ASSERT_NE(s->panels, nullptr);
    EXPECT_NEAR(s->panels->placement[0], -1, 1e-5);
    EXPECT_NEAR(s->panels->placement[4], 1, 1e-5);
    EXPECT_NEAR(s->panels->placement[8], -1, 1e-5);
}

TEST_F(StructBuildTest, FailedPieceBuildKeepsOnlyItsMarkers)
{
    cutBox(0, 0, 100, 50);
    // A curved crease from the bottom to the top edge.
    add(layerfix::arc(30, 25, 25, -1.57079633f, 3.14159265f, 200, 2));
    EXPECT_EQ(build(), nullptr);
    EXPECT_EQ(code, 9);
    EXPECT_EQ(document->fold->structures, nullptr);
    EXPECT_EQ(document->fold->creaseNames, nullptr);
    ASSERT_GE(count(rest), 1);
    EXPECT_EQ(rest->lineType, 100);
}

TEST_F(StructBuildTest, ThreeHundredNamedCreasesTakeTheirOwnAngles)
{
    cutBox(0, 0, 301, 50, 29000);
    dvarSetNumber(design, "FOLDA.NFOLDS", 300);
    for (int i = 1; i <= 300; i++) {
        add(line(static_cast<float>(i), 0, static_cast<float>(i), 50, 200 + i, 2));
        char name[32], value[32];
        std::snprintf(name, sizeof name, "FOLDA.I%d$", i);
        std::snprintf(value, sizeof value, "(,%4.2f)", (200 + i) / 100.0);
        dvarSetString(design, name, value);
        std::snprintf(name, sizeof name, "FOLDA.A%d", i);
        dvarSetNumber(design, name, 1.0f + i * 0.001f);
    }
    FoldStructure *s = build();
    ASSERT_NE(s, nullptr) << code;
    EXPECT_EQ(s->foldCount, 300);
    std::vector<int> seen(301, 0);
    for (FoldLine *f = s->folds; f != nullptr; f = f->next) {
        int x = static_cast<int>(std::lround(f->start[0]));
        ASSERT_GE(x, 1);
        ASSERT_LE(x, 300);
        seen[x]++;
        EXPECT_NEAR(std::fabs(f->angle), 1.0f + x * 0.001f, 1e-5) << x;
        ASSERT_NE(f->name, nullptr);
        char want[32];
        std::snprintf(want, sizeof want, "(,%4.2f)", (200 + x) / 100.0);
        EXPECT_STREQ(f->name, want);
    }
    for (int x = 1; x <= 300; x++)
        EXPECT_EQ(seen[x], 1) << x;
}

TEST_F(StructBuildTest, HundredBuildsKeepThePoolsFlat)
{
    cutBox(0, 0, 100, 50);
    add(line(40, 0, 40, 50, 200, 2));
    build();
    ASSERT_EQ(code, 0);
    int lines = elemPoolCount(ELEM_LINE), nodes = nodePoolCount();
    for (int i = 0; i < 100; i++) {
        FoldStructure *s = build();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(code, 0);
    }
    EXPECT_LE(elemPoolCount(ELEM_LINE), lines + 200);
    EXPECT_LE(nodePoolCount(), nodes + 200);
    EXPECT_EQ(document->fold->structures->next, nullptr);
}

}  // namespace
