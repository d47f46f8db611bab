// Per-piece fold build: folds and panels of small pieces, result codes,
// the fold table, bridging cuts, fold sorting and the release of failed
// builds.
#include "designlib/fold/piecebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <cstring>
#include <string>
#include <vector>

#include "designlib/core/xform.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/doc/query.h"
#include "designlib/fold/flatten.h"
#include "designlib/fold/foldlayers.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/leafindex.h"
#include "support/region_fixture.h"
#include "support/fold_doc_fixture.h"
#include "support/layer_fixture.h"
#include "support/piece_builder.h"

namespace {

// Holds what a build takes and gives back: the piece layer, the gap settings, the result code, the
// offending elements and a structure that was not filed. Tests use build() for the whole path or
// folds() for the fold step alone, or fill piece and loose by hand; TearDown() frees what was not
// handed over to the document.
class PieceBuildTest : public foldfix::FoldDocTest {
protected:
    void SetUp() override
    {
        foldfix::FoldDocTest::SetUp();
        gaps = {1.5625f, 3.175f, 8.0f};
    }
    void TearDown() override
    {
        // The fixture's own objects go before the base class tears down. The loose structure goes
        // ahead of the piece because its folds can point at elements of the piece, as f->crease
        // does in the tests that make folds by hand.
        releaseLoose();
        nodeFreeTree(&piece);
        elemFreeList(&results);
        foldfix::FoldDocTest::TearDown();
    }

    // Runs the whole build on a layer made from list. On success the document takes the layer, so
    // piece is cleared to keep TearDown() from freeing it twice. On failure the result is null and
    // piece stays with the fixture, which lets a test look inside it for "NONFOL".
    FoldStructure *build(DesignElement *list, int strict = 1)
    {
        piece = piecefix::layerOf(list);
        FoldStructure *s =
            fstructBuildPiece(document, design, piece, 0.5f, 0.1f, &gaps, "", strict, &code, &results);
        if (s != nullptr)
            piece = nullptr;  // now the document's "UNFOLDED"
        return s;
    }

    // pieceBuildFolds alone: the structure is not filed.
    FoldStructure *folds(DesignElement *list, int strict = 1)
    {
        piece = piecefix::layerOf(list);
        // Kept in loose rather than returned alone, so that releaseLoose() can free it. A test
        // that calls folds() in a loop must call releaseLoose() and free piece before the next
        // pass, or the previous pair is lost.
        loose = fstructNew();
        int16_t oc, ic;
        code = pieceBuildFolds(document, design, piece, loose, strict, &gaps, &oc, &ic);
        return loose;
    }

    void releaseLoose()
    {
        // Tests call this at the end of a loop pass and TearDown() calls it again, so a second
        // call must find nothing to do; clearing loose at the end ensures that.
        if (loose == nullptr)
            return;
        // The four layers are freed while the panels can still be walked, since releasing the
        // structure comes after and the panel pointers are gone from then on.
        for (FoldPanel *p = loose->panels; p != nullptr; p = p->next) {
            nodeFreeTree(&p->outsideLayer);
            nodeFreeTree(&p->insideLayer);
            nodeFreeTree(&p->printLayer);
            nodeFreeTree(&p->backprintLayer);
        }
        fstructReleaseList(loose, 0);
        loose = nullptr;
    }

    // The line/arc elements of a layer (not copies), in query order.
    static std::vector<DesignElement *> lines(LayerNode *layer)
    {
        // The vector is a snapshot of pointers into the layer. A caller may add bridges to the
        // layer afterwards without disturbing its loop, but the pointers die with nodeFreeTree()
        // on that layer.
        std::vector<DesignElement *> out;
        ElementQuery *q = nullptr;
        queryOpenLayer(layer, nullptr, 0.005f, xformIdentity(), &q);
        q->markerMode = 0;
        DesignElement *e;
        // queryNext() advances q and returns null at the end, which leaves no query open after the
        // loop. An element is checked for null before its kind is read.
        while ((q = queryNext(&q, &e)) != nullptr)
            if (e != nullptr && e->kind == ELEM_LINE)
                out.push_back(e);
        return out;
    }

    static int count(const FoldPanel *p)
    {
        // A null list counts as 0.
        int n = 0;
        for (; p != nullptr; p = p->next)
            n++;
        return n;
    }

    // Belongs to the fixture until a successful build passes it to the document.
    LayerNode *piece = nullptr;
    // Elements the build blames for a failure; the fixture frees the list.
    DesignElement *results = nullptr;
    GapSettings gaps;
    // Starts at -1, a value no test expects, so a check for 0 cannot pass unless a build wrote the
    // code. It is not reset between the passes of a loop.
    int code = -1;
    // A structure outside the document, made by folds() or directly by a test, and freed by
    // releaseLoose().
    FoldStructure *loose = nullptr;
};

TEST_F(PieceBuildTest, OneCreaseGivesTwoPanelsAndOneFold)
{
    // Strips of 40 and 60 by 50 high give panel areas of 40 * 50 = 2000 and 60 * 50 = 3000, which
    // tells the two sides of the fold apart.
    FoldStructure *s = build(piecefix::cartonPiece({40, 60}, 50));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(s->panelCount, 2);
    EXPECT_EQ(s->foldCount, 1);
    FoldLine *f = s->folds;
    ASSERT_NE(f->panelA, nullptr);
    ASSERT_NE(f->panelB, nullptr);
    EXPECT_NE(f->panelA, f->panelB);
    EXPECT_EQ(f->open, 0);
    EXPECT_FLOAT_EQ(f->angle, 3.14159265f);
    EXPECT_NEAR(std::fabs(chainSignedArea(f->panelA->outline)), 2000, 0.01);
    EXPECT_NEAR(std::fabs(chainSignedArea(f->panelB->outline)), 3000, 0.01);
    // The first panel in the list owns the layers under FACE1, so the panel pointer and the lookup
    // by path must reach the same node.
    EXPECT_EQ(s->panels->outsideLayer, layerFind(document, document->root, "UNFOLDED:D1:FACE1:OUTSIDE"));
    EXPECT_NE(layerFind(document, document->root, "UNFOLDED:D1:FACE2:PRINT:JQ"), nullptr);
    EXPECT_EQ(s->outsideMaterial.colour, 0xC8C8C8);
    EXPECT_EQ(s->insideMaterial.colour, 0xB3BFC6);
    EXPECT_STREQ(s->sourcePath, "/designs/test.box");
    // The piece layer's elements are gone: the fold keeps its edge as crease.
    EXPECT_EQ(f->crease, f->edgeA);
    ASSERT_NE(f->crease, nullptr);
    EXPECT_EQ(f->crease->lineType, 2);
}

TEST_F(PieceBuildTest, NoCreasesGiveOneOpenFoldOnTheRightmostSegment)
{
    FoldStructure *s = build(piecefix::rectangle(0, 0, 100, 50));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(s->foldCount, 1);
    FoldLine *f = s->folds;
    EXPECT_EQ(f->open, 1);
    EXPECT_EQ(f->crease, nullptr);
    EXPECT_EQ(f->direction[0], 0.0f);
    EXPECT_EQ(f->direction[1], 1.0f);
    // A segment holding the right-most point (x = 100), at full length.
    EXPECT_EQ(std::fmax(f->start[0], f->end[0]), 100.0f);
    // Three sides of the rectangle touch x = 100: the right one, 50 long, and the top and bottom,
    // 100 long. Any of them may carry the fold, hence two accepted lengths.
    float length = std::hypot(f->end[0] - f->start[0], f->end[1] - f->start[1]);
    EXPECT_TRUE(length == 50.0f || length == 100.0f) << length;
    EXPECT_FLOAT_EQ(f->middle[0], (f->start[0] + f->end[0]) / 2);
    // With a single panel the open fold has nothing on its B side, and that panel serves as the
    // base.
    EXPECT_EQ(s->panelCount, 1);
    EXPECT_EQ(f->panelA, s->panels);
    EXPECT_EQ(f->panelB, nullptr);
    EXPECT_EQ(s->basePanel, s->panels);
    EXPECT_TRUE(s->noCreases);
}

TEST_F(PieceBuildTest, OutlineDrawnEitherWayBuildsTheSamePanels)
{
    // A mirrored view of a design sees its outline clockwise: the panels
    // must not depend on which way the cuts were drawn.
    struct Case {
        const char *name;
        int shape;  // 0 carton of two panels, 1 rectangle, 2 full circle
        int panels;
        int folds;
        std::vector<float> areas;  // by size
        float tolerance;
    } cases[] = {
        {"one crease", 0, 2, 1, {2000, 3000}, 0.01f},
        {"no creases", 1, 1, 1, {5000}, 0.01f},
        // One element: its hinge has no length to head along.
        {"full circle", 2, 1, 1, {1963.5f}, 2.0f},
    };
    for (const Case &c : cases) {
        for (bool clockwise : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (clockwise ? ", clockwise" : ", counter-clockwise"));
            // The circle starts and ends at (50, 25), so its one element has no start-to-end
            // direction. Its area is pi * 25 * 25 = 1963.5, and the tolerance of 2 allows about
            // 0.1 percent.
            DesignElement *list = c.shape == 0   ? piecefix::cartonPiece({40, 60}, 50)
                                  : c.shape == 1 ? piecefix::rectangle(0, 0, 100, 50)
                                                 : layerfix::arc(50, 50, 25, -1.57079633f, 6.28318531f);
            // Reversing turns the counter-clockwise list into a clockwise one with the same
            // geometry, so the expected numbers hold for both passes.
            if (clockwise)
                elemReverseList(&list);
            FoldStructure *s = build(list);
            ASSERT_NE(s, nullptr) << code;
            EXPECT_EQ(code, 0);
            EXPECT_EQ(s->panelCount, c.panels);
            EXPECT_EQ(s->foldCount, c.folds);
            // Areas are sorted before the comparison because the order of the panels in the list
            // is not part of what is promised here.
            std::vector<float> areas;
            for (FoldPanel *p = s->panels; p != nullptr; p = p->next) {
                // Every panel outline runs counter-clockwise, whatever the drawing.
                EXPECT_GT(chainSignedArea(p->outline), 0);
                areas.push_back(std::fabs(chainSignedArea(p->outline)));
            }
            std::sort(areas.begin(), areas.end());
            ASSERT_EQ(areas.size(), c.areas.size());
            for (size_t i = 0; i < areas.size(); i++)
                EXPECT_NEAR(areas[i], c.areas[i], c.tolerance) << i;
            FoldLine *f = s->folds;
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->panelA != nullptr, true);
            // A creased piece has a closed fold with a panel on both sides; the other shapes get
            // an open fold with panel A alone.
            bool crease = c.shape == 0;
            EXPECT_EQ(f->panelB != nullptr, crease);
            EXPECT_EQ(f->open, crease ? 0 : 1);
            if (!crease) {
                EXPECT_EQ(s->basePanel, s->panels);
            }
            nodeFreeTree(&piece);
        }
    }
}

TEST_F(PieceBuildTest, ShortCreasesMakeNoFold)
{
    // The crease rises from the bottom cut at (50, 0). At 0.59 it is demoted to line type 0, at
    // 0.7 it stays type 2, so the limit lies between those lengths.
    struct Case {
        float length;
        int lineType;
    } cases[] = {{0.59f, 0}, {0.3f, 0}, {0.7f, 2}};
    for (const Case &c : cases) {
        DesignElement *list = piecefix::rectangle(0, 0, 100, 50);
        elemAppend(&list, layerfix::line(50, 0, 50, c.length, 0, 2));
        FoldStructure *s = folds(list);
        // Without this flag the type check would pass unnoticed if the search matched no element.
        bool seen = false;
        for (DesignElement *e : lines(piece))
            if (e->line.seg.start.x == 50 && e->line.seg.start.y == 0 && e->line.seg.end.x == 50) {
                EXPECT_EQ(e->lineType, c.lineType) << c.length;
                seen = true;
            }
        EXPECT_TRUE(seen);
        // Once its lone crease is demoted the piece counts as having none, and its fold is the
        // open one without a crease, just as for a plain rectangle.
        if (c.lineType == 0) {
            EXPECT_TRUE(s->noCreases) << c.length;
            EXPECT_EQ(s->folds->crease, nullptr);
        } else {
            EXPECT_FALSE(s->noCreases) << c.length;
        }
        releaseLoose();
        nodeFreeTree(&piece);
    }
}

// Crease names come from the names list by crease number; the fold table
// gives angle and order of the first entry with that name.
TEST_F(PieceBuildTest, FoldTableEntryGivesAngleAndOrder)
{
    // The position in this list is the crease number, counted from 1: number 1 gives "(A,1.00)"
    // and number 3 gives "(C,3.00)".
    const char *names[] = {"(A,1.00)", "(B,2.00)", "(C,3.00)"};
    for (const char *n : names) {
        DesignElement *t = layerfix::text(0, 0);
        t->text.text = strdup(n);
        elemAppend(&document->fold->creaseNames, t);
    }
    // The table holds entries 1 to 4 as name I, angle A and order O. Entry 2 names no crease, and
    // entries 3 and 4 share a name, so crease 3 must take 1.25 and 7 from entry 3 and never 2.5
    // from entry 4.
    dvarSetNumber(design, "FOLDA.NFOLDS", 4.4f);
    dvarSetString(design, "FOLDA.I1$", "(A,1.00)");
    dvarSetString(design, "FOLDA.I2$", "(Q,1.00)");
    dvarSetString(design, "FOLDA.I3$", "(C,3.00)");
    dvarSetNumber(design, "FOLDA.A3", 1.25f);
    dvarSetNumber(design, "FOLDA.O3", 7);
    dvarSetString(design, "FOLDA.I4$", "(C,3.00)");
    dvarSetNumber(design, "FOLDA.A4", 2.5f);
    // The name in entry 1 matches, but its angle is not a number, so the fold falls back to pi. No
    // order was set for it, which reads as 0.
    dvarSetNumber(design, "FOLDA.A1", NAN);
    // Widths 30, 30 and 40 put the creases at x = 30 and x = 60; they get numbers 1 and 3.
    DesignElement *list = piecefix::cartonPiece({30, 30, 40}, 50);
    for (DesignElement *e = list; e != nullptr; e = e->next)
        if (e->lineType == 2)
            e->line.creaseNumber = e->line.seg.start.x == 30 ? 1 : 3;
    FoldStructure *s = build(list);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(document->fold->foldTableUsed, 1);
    int seen = 0;
    for (FoldLine *f = s->folds; f != nullptr; f = f->next) {
        ASSERT_NE(f->name, nullptr);
        if (std::string(f->name) == "(C,3.00)") {
            EXPECT_FLOAT_EQ(f->angle, 1.25f);
            EXPECT_EQ(f->order, 7);
            seen++;
        } else {
            EXPECT_EQ(std::string(f->name), "(A,1.00)");
            EXPECT_FLOAT_EQ(f->angle, 3.14159265f) << "a NaN angle counts as missing";
            EXPECT_EQ(f->order, 0);
            seen++;
        }
    }
    EXPECT_EQ(seen, 2);
    // Order 0 means unordered, so 7 comes ahead of it although it is the larger number.
    EXPECT_EQ(s->folds->order, 7) << "the ordered fold sorts first";
}

// Crease numbers past 255 keep their own names (the flag byte would wrap).
TEST_F(PieceBuildTest, ThreeHundredNumberedCreasesKeepTheirOwnAngles)
{
    const int creases = 300;
    // 301 strips of width 2 put crease i at x = 2 * i, so half of x gives the crease number back,
    // both here and when the folds are checked.
    std::vector<float> widths(creases + 1, 2.0f);
    // Crease i gets the angle 0.001 * i, different for each crease. A number cut to one byte would
    // show at once: 257 would become 1 and bring 0.001 in place of 0.257.
    for (int i = 1; i <= creases; i++) {
        char text[32];
        std::snprintf(text, sizeof text, "(K,%d.00)", i);
        DesignElement *t = layerfix::text(0, 0);
        t->text.text = strdup(text);
        elemAppend(&document->fold->creaseNames, t);
        char name[32];
        std::snprintf(name, sizeof name, "FOLDA.I%d$", i);
        dvarSetString(design, name, text);
        std::snprintf(name, sizeof name, "FOLDA.A%d", i);
        dvarSetNumber(design, name, 0.001f * i);
    }
    dvarSetNumber(design, "FOLDA.NFOLDS", creases);
    DesignElement *list = piecefix::cartonPiece(widths, 20);
    for (DesignElement *e = list; e != nullptr; e = e->next)
        if (e->lineType == 2)
            e->line.creaseNumber = static_cast<int32_t>(std::lround(e->line.seg.start.x / 2));
    FoldStructure *s = build(list);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->foldCount, creases);
    EXPECT_EQ(s->panelCount, creases + 1);
    int checked = 0;
    for (FoldLine *f = s->folds; f != nullptr; f = f->next) {
        // The folds may come in any order after sorting, so the number is recovered from the
        // position and not from a running count. Rounding absorbs float error in the middle point.
        int number = static_cast<int>(std::lround(f->middle[0] / 2));
        EXPECT_FLOAT_EQ(f->angle, 0.001f * number) << number;
        // The comparison adds 1 for each of these three numbers. The final count of 3 proves that
        // the creases past one byte were really among those checked.
        checked += number == 256 || number == 257 || number == 300;
    }
    EXPECT_EQ(checked, 3);
}

TEST_F(PieceBuildTest, AbsurdFoldTableCountsReturnAtOnce)
{
    // No entry name is set in the table, so whatever the count, no entry can match. The crease
    // still gets its name, which comes from the names list, along with the default angle of pi.
    const float counts[] = {1e9f, NAN, -5.0f, INFINITY};
    for (float n : counts) {
        DesignElement *t = layerfix::text(0, 0);
        t->text.text = strdup("(A,1.00)");
        // Assigned and not appended: the list is freed at the end of the pass, so each pass starts
        // with an empty one.
        document->fold->creaseNames = t;
        dvarSetNumber(design, "FOLDA.NFOLDS", n);
        DesignElement *list = piecefix::cartonPiece({30, 30}, 50);
        for (DesignElement *e = list; e != nullptr; e = e->next)
            if (e->lineType == 2)
                e->line.creaseNumber = 1;
        FoldStructure *s = folds(list);
        ASSERT_NE(s->folds, nullptr);
        EXPECT_EQ(code, 0) << n;
        EXPECT_STREQ(s->folds->name, "(A,1.00)");
        EXPECT_FLOAT_EQ(s->folds->angle, 3.14159265f);
        releaseLoose();
        nodeFreeTree(&piece);
        elemFreeList(&document->fold->creaseNames);
    }
}

TEST_F(PieceBuildTest, CrossingAndCurvedCreasesGiveTheirCodes)
{
    // The third row crosses at (50, 49), 1 from the end of both creases, and is allowed; the first
    // crosses at (50, 25), far from the ends. The last row also has that middle crossing, yet
    // expects 9 and not 8, so a curved crease decides the code first.
    struct Case {
        const char *what;
        std::vector<std::vector<float>> creases;  // x1 y1 x2 y2
        bool arc;
        int strict;
        int code;
        int offenders;
    } cases[] = {
        {"middles cross, strict", {{50, 0, 50, 50}, {0, 25, 100, 25}}, false, 1, 8, 2},
        {"middles cross, lax", {{50, 0, 50, 50}, {0, 25, 100, 25}}, false, 0, 0, 0},
        {"crossing near both ends", {{50, 0, 50, 50}, {49, 49, 70, 49}}, false, 1, 0, 0},
        {"overshooting the cut", {{50, -1, 50, 50}}, false, 1, 0, 0},
        // The arc itself (made type 100) and its copy in "NONFOL".
        {"a curved crease", {{50, 0, 50, 50}, {0, 25, 100, 25}}, true, 1, 9, 2},
    };
    for (const Case &c : cases) {
        DesignElement *list = piecefix::rectangle(0, 0, 100, 50);
        for (const auto &l : c.creases)
            elemAppend(&list, layerfix::line(l[0], l[1], l[2], l[3], 0, 2));
        if (c.arc)
            elemAppend(&list, layerfix::arc(75, 40, 5, 0, 1.5f, 0, 2));
        FoldStructure *s = build(list, c.strict);
        EXPECT_EQ(code, c.code) << c.what;
        // A null structure and a non-zero code must go together; neither may come without the
        // other.
        EXPECT_EQ(s == nullptr, c.code != 0) << c.what;
        EXPECT_EQ(elemCount(results), c.offenders) << c.what;
        for (DesignElement *e = results; e != nullptr; e = e->next)
            EXPECT_EQ(e->lineType, 100) << c.what;
        // After a failure the piece still belongs to the fixture, so "NONFOL" is looked up beneath
        // it, without the document.
        if (c.code != 0) {
            LayerNode *nonfol = layerFind(nullptr, piece, "NONFOL");
            ASSERT_NE(nonfol, nullptr) << c.what;
            EXPECT_EQ(nonfol->lowKey, FOLD_NONFOL_KEY);
            EXPECT_EQ(document->fold->structures, nullptr) << "the failed structure is cut off";
        }
        // A full reset per case gives the next one an empty document, which the check on
        // fold->structures depends on. The closing SetUp() is balanced by the TearDown() that the
        // test framework runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F(PieceBuildTest, CreaseEndsBridgeToNearCuts)
{
    // The cut lies on y = 0, so gap is the distance from the crease end to it. An end 0.004 away
    // gets no bridge, 1.9 is still bridged, and 2.0 is already too far.
    struct Case {
        float gap;
        bool bridged;
    } cases[] = {{1.0f, true}, {0.004f, false}, {2.0f, false}, {1.9f, true}};
    for (const Case &c : cases) {
        piece = piecefix::layerOf(layerfix::line(0, 0, 100, 0, 0, 1));
        Point2 end = {40, c.gap};
        foldBridgeToCut(piece, &end);
        std::vector<DesignElement *> all = lines(piece);
        ASSERT_EQ(all.size(), c.bridged ? 2u : 1u) << c.gap;
        if (c.bridged) {
            // The bridge follows the cut in query order. It is a cut itself, type 1, told apart by
            // its pen weight, and runs from the crease end straight down to the nearest point of
            // the cut.
            DesignElement *b = all[1];
            EXPECT_EQ(b->lineType, 1);
            EXPECT_EQ(b->line.penWeight, FOLD_BRIDGE_PEN);
            EXPECT_EQ(b->line.seg.start.y, c.gap);
            EXPECT_NEAR(b->line.seg.end.x, 40, 1e-5);
            EXPECT_NEAR(b->line.seg.end.y, 0, 1e-5);
        }
        nodeFreeTree(&piece);
    }
    // Beyond the cut's end the bridge goes to the end point.
    piece = piecefix::layerOf(layerfix::line(0, 0, 100, 0, 0, 1));
    // The nearest point of the cut is its end (100, 0), about 1.41 away and so within reach; a
    // perpendicular from x = 101 would miss the cut.
    Point2 past = {101, 1};
    foldBridgeToCut(piece, &past);
    std::vector<DesignElement *> all = lines(piece);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]->line.seg.end.x, 100.0f);
}

// A 100 x 50 piece whose cut edges come in 1 mm lines numbered in a
// shuffled order (so that region queries down its tree prune nothing
// until the leaves), with the creases given.
static LayerNode *scatteredPiece(const std::vector<std::array<float, 4>> &creases)
{
    std::vector<DesignElement *> cuts;
    // Bottom and top give 200 lines, the two sides below another 100. Their directions together
    // run counter-clockwise round the piece.
    for (int i = 0; i < 100; i++) {
        cuts.push_back(layerfix::line(float(i), 0, float(i + 1), 0, 0, 1));
        cuts.push_back(layerfix::line(float(i + 1), 50, float(i), 50, 0, 1));
    }
    for (int i = 0; i < 50; i++) {
        cuts.push_back(layerfix::line(100, float(i), 100, float(i + 1), 0, 1));
        cuts.push_back(layerfix::line(0, float(i + 1), 0, float(i), 0, 1));
    }
    // The generator is made afresh with a fixed seed, so two calls in one run shuffle alike. The
    // comparison of found results relies on that; the order itself may differ between standard
    // libraries.
    std::shuffle(cuts.begin(), cuts.end(), std::mt19937(5));
    DesignElement *list = nullptr;
    for (DesignElement *e : cuts)
        elemAppend(&list, e);
    for (const auto &c : creases)
        elemAppend(&list, layerfix::line(c[0], c[1], c[2], c[3], 0, 2));
    return piecefix::layerOf(list);
}

// Over a scattered piece, the crossing test and the bridge searches that
// take the layer's leaves from one index find what they find by querying
// the tree: the same crossing copies, the same bridges in the same order,
// a bridge to a bridge made just before included (the index is filed
// again after each).
TEST_F(PieceBuildTest, QueriesFromThePieceLeavesAreTheTreeQueries)
{
    const std::vector<std::array<float, 4>> creases = {
        {50, 1, 50, 49}, {-10, 20, 110, 20}, {20, -5, 20, 30}, {70.5f, 10, 70.5f, 48.7f}};
    const Point2 ends[] = {{50, 1}, {50.5f, 1.2f}, {50, 49}, {70.5f, 10}, {70.5f, 48.7f}, {71, 48.9f}, {30, 25}};
    // Index 0 holds the results of the tree queries, index 1 those taken from the leaf index.
    std::vector<std::vector<float>> found[2];
    int copies[2] = {0, 0};
    for (int indexed = 0; indexed < 2; indexed++) {
        piece = scatteredPiece(creases);
        // Guards the premise of the test: the piece must really count as scattered.
        ASSERT_TRUE(TreeLeafIndex::scattered(piece));
        PieceLeaves leaves(piece);
        PieceLeaves *with = indexed ? &leaves : nullptr;
        loose = fstructNew();
        // lines() has finished its query before the loop starts. Each crease gets a fold put at
        // the head of both lists, folds and foldOrder, as the crossing test is given a structure
        // with both filled.
        for (DesignElement *e : lines(piece))
            if (e->lineType == 2) {
                FoldLine *f = foldLineNew();
                f->crease = e;
                f->orderNext = loose->foldOrder;
                loose->foldOrder = f;
                f->next = loose->folds;
                loose->folds = f;
            }
        DesignElement *crossing = nullptr;
        copies[indexed] = pieceCrossingCreases(piece, loose, &gaps, &crossing, with);
        elemFreeList(&crossing);
        // The order of the ends matters. (50.5, 1.2) is 1.2 from the bottom cut but about 0.54
        // from (50, 1), where the first bridge starts, so it must attach there. An index not
        // updated after the first bridge would lead to the cut instead.
        for (const Point2 &end : ends)
            foldBridgeToCut(piece, &end, with);
        // Read after the bridging, so the bridges are included, and in query order, so a
        // difference in sequence fails as well as a difference in geometry.
        for (DesignElement *e : lines(piece)) {
            const Segment &g = e->line.seg;
            found[indexed].push_back(
                {float(e->lineType), float(e->line.penWeight), g.start.x, g.start.y, g.end.x, g.end.y});
        }
        releaseLoose();
        nodeFreeTree(&piece);
    }
    EXPECT_EQ(copies[1], copies[0]);
    EXPECT_GT(copies[0], 0) << "creases cross";
    EXPECT_EQ(found[1], found[0]);
    std::vector<std::vector<float>> bridges;
    for (const std::vector<float> &l : found[0])
        if (l[1] == float(FOLD_BRIDGE_PEN))
            bridges.push_back(l);
    // The two ends left alone are (70.5, 10) and (30, 25), both at least 10 from the cuts. The
    // other five lie within 1.3 of one.
    EXPECT_EQ(bridges.size(), 5u) << "every end but the two far from any cut";
    const std::vector<float> toTheFirst = {1, float(FOLD_BRIDGE_PEN), 50.5f, 1.2f, 50, 1};
    EXPECT_NE(std::find(bridges.begin(), bridges.end(), toTheFirst), bridges.end())
        << "the second search found the first bridge nearest";
}

TEST_F(PieceBuildTest, FoldsSortByOrderThenOpenLast)
{
    struct FoldEntry {
        int order;
        bool open;
        float length;
    };
    // In the last row 10 against 20 is a ratio of 0.5, below 0.8, so the longer fold moves ahead.
    // 10 against 11 is about 0.91, too close to matter, and those two keep their given order. In
    // the second row the open fold goes last although it is the longest.
    struct Case {
        const char *what;
        std::vector<FoldEntry> folds;
        std::vector<int> expected;  // indices into folds
    } cases[] = {
        {"orders 3, 1, 2", {{3, false, 10}, {1, false, 10}, {2, false, 10}}, {1, 2, 0}},
        {"open last", {{0, true, 50}, {2, false, 10}, {0, false, 10}}, {1, 2, 0}},
        {"ordered before unordered", {{0, false, 90}, {5, false, 10}}, {1, 0}},
        {"longer first beyond the 0.8 rule", {{0, false, 10}, {0, false, 20}, {0, false, 11}}, {1, 0, 2}},
    };
    for (const Case &c : cases) {
        std::vector<FoldLine *> made;
        FoldLine *head = nullptr, **tail = &head;
        for (const FoldEntry &sp : c.folds) {
            FoldLine *f = foldLineNew();
            f->order = static_cast<int16_t>(sp.order);
            f->open = sp.open;
            f->angle = 3.14159265f;
            // The start stays at the origin, so the y of the end is the length of the fold.
            f->end[1] = sp.length;
            made.push_back(f);
            *tail = f;
            tail = &f->next;
        }
        foldSortFolds(1, &head);
        std::vector<int> got;
        // Nodes are recognised by address, so got holds their original positions. A node lost or
        // linked twice by the sort would change its length and fail the comparison.
        for (FoldLine *f = head; f != nullptr; f = f->next)
            for (size_t i = 0; i < made.size(); i++)
                if (made[i] == f)
                    got.push_back(static_cast<int>(i));
        EXPECT_EQ(got, c.expected) << c.what;
        foldLineReleaseList(&head);
    }
}

// Two crease pieces on one hinge join the same two panels: after the build
// both take the angle the fold table gave one of them.
TEST_F(PieceBuildTest, FoldsBetweenTheSamePanelsShareOneAngle)
{
    DesignElement *t = layerfix::text(0, 0);
    t->text.text = strdup("(H,1.00)");
    document->fold->creaseNames = t;
    dvarSetNumber(design, "FOLDA.NFOLDS", 1);
    dvarSetString(design, "FOLDA.I1$", "(H,1.00)");
    dvarSetNumber(design, "FOLDA.A1", 1.5f);
    DesignElement *list = piecefix::rectangle(0, 0, 100, 50, 1, 1, 1, 1);
    // The bottom and top cuts meet the hinge at x = 40.
    DesignElement *cuts = nullptr, *tail = nullptr;
    piecefix::add(&cuts, &tail, layerfix::line(0, 0, 40, 0, 0, 1));
    piecefix::add(&cuts, &tail, layerfix::line(40, 0, 100, 0, 0, 1));
    piecefix::add(&cuts, &tail, layerfix::line(100, 0, 100, 50, 0, 1));
    piecefix::add(&cuts, &tail, layerfix::line(100, 50, 40, 50, 0, 1));
    piecefix::add(&cuts, &tail, layerfix::line(40, 50, 0, 50, 0, 1));
    piecefix::add(&cuts, &tail, layerfix::line(0, 50, 0, 0, 0, 1));
    // The hinge at x = 40 is split at y = 20. The lower part has number 1 and so finds 1.5 in the
    // table; the upper part is given no number and can get that angle only through the panels it
    // shares.
    DesignElement *lower = layerfix::line(40, 0, 40, 20, 0, 2);
    lower->line.creaseNumber = 1;
    piecefix::add(&cuts, &tail, lower);
    piecefix::add(&cuts, &tail, layerfix::line(40, 20, 40, 50, 0, 2));
    elemFreeList(&list);
    FoldStructure *s = build(cuts);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->panelCount, 2);
    ASSERT_EQ(s->foldCount, 2);
    for (FoldLine *f = s->folds; f != nullptr; f = f->next)
        EXPECT_FLOAT_EQ(f->angle, 1.5f);
}

TEST_F(PieceBuildTest, ReversedRuleOnPlainAndFlutedBoard)
{
    // Types 8 and 224 are reversed on both boards and type 2 on neither. Types 4 and 9 trade
    // places: 9 is reversed on plain board, 4 on fluted.
    struct Case {
        int lineType;
        bool fluted;
        int reversed;
    } cases[] = {{2, false, 0}, {8, false, 1}, {9, false, 1}, {224, false, 1}, {4, false, 0},
                 {4, true, 1},  {9, true, 0},  {8, true, 1},  {224, true, 1},  {2, true, 0}};
    for (const Case &c : cases) {
        FoldLine f = {};
        foldSetReversed(&f, c.lineType, c.fluted);
        EXPECT_EQ(f.reversed, c.reversed) << c.lineType << " " << c.fluted;
    }
}

TEST_F(PieceBuildTest, EdgeTypeIsTheClosestOutlineElementsType)
{
    FoldPanel *p = foldPanelNew();
    // The second side, at x = 40, has type 5 and the others type 1, so a wrong choice of side
    // shows in the result.
    p->outline = piecefix::rectangle(0, 0, 40, 50, 1, 5, 1, 1);
    FoldLine f = {};
    EXPECT_EQ(foldEdgeType(&f), 2) << "no panel A";
    f.panelA = p;
    // The fold runs from (40.01, 0) to (40, 50), slightly off the side, so an exact match of end
    // points would not find it.
    f.start[0] = 40.01f;
    f.end[0] = 40;
    f.end[1] = 50;
    EXPECT_EQ(foldEdgeType(&f), 5);
    elemFreeList(&p->outline);
    foldPanelRelease(&p);
}

// A damaged file can give an arc any radius or sweep, a Bezier any control
// point: the piece count stays bounded instead of overflowing its integer.
TEST_F(PieceBuildTest, FlatteningCountsOfDamagedCurvesStayBounded)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *what;
        float mode, radius, sweep;
    } cases[] = {
        {"fine, huge radius", -1, 1e30f, 3.0f},
        {"coarse, infinite sweep", 0, 5, inf},
        {"chord, huge ratio", 1e-30f, 1e30f, 1},
        {"chord, not a number", 0.25f, 4, nan},
    };
    for (const Case &c : cases) {
        DesignElement *a = layerfix::arc(0, 0, 4, 0, 1);
        // The values are overwritten after the arc is made, with the length kept equal to radius
        // times sweep. In the third row radius over tolerance is 1e60, beyond what a float can
        // hold.
        a->line.seg.radius = c.radius;
        a->line.seg.sweep = c.sweep;
        a->line.seg.length = c.radius * c.sweep;
        int n = elemFlattenCount(c.mode, a);
        // Converting a float that is out of range or not a number to int is undefined in C++, so
        // the count must be limited before the conversion. At least one piece is needed to have a
        // curve at all.
        EXPECT_GE(n, 1) << c.what;
        EXPECT_LE(n, 65536) << c.what;
        elemFree(&a);
    }
    DesignElement *b = regionfix::bezier({0, 0}, {1e30f, 0}, {0, inf}, {1, 1});
    int n = elemFlattenCount(0.25f, b);
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 65536);
    elemFree(&b);
}

TEST_F(PieceBuildTest, FlatteningCountsFollowRadiusSweepAndTolerance)
{
    // Expected counts are cut to whole numbers, then 1 is added. Fine: (8 + 2) * 1 gives 11.
    // Coarse takes 1.3 for the radius: 4.6 gives 5. Chord: 4 / 0.25 = 16, so (4 + 0.3) * 2 = 8.6
    // gives 9. For the large radius the ratio stops at 60: about 8.05 * 2.78 = 22.4 gives 23.
    struct Case {
        const char *what;
        float mode;
        float radius;
        float sweep;
        int pieces;
    } cases[] = {
        {"fine", -1, 4, 1.0f, static_cast<int>((4 * 2 + 2) * 1.0f) + 1},
        {"coarse", 0, 4, 1.0f, static_cast<int>((1.3f * 2 + 2) * 1.0f) + 1},
        {"tiny radius", -1, 0.09f, 3.0f, 1},
        {"chord tolerance", 0.25f, 4, 2.0f, static_cast<int>((std::sqrt(16.0f) + 0.3f) * 2.0f) + 1},
        {"large radius", 0.3f, 100, 0.5f,
         static_cast<int>((std::sqrt(60.0f) + 0.3f) * (50 / (60 * 0.3f))) + 1},
    };
    for (const Case &c : cases) {
        DesignElement *a = layerfix::arc(0, 0, c.radius, 0, c.sweep);
        EXPECT_EQ(elemFlattenCount(c.mode, a), c.pieces) << c.what;
        DesignElement *flat = elemFlatten(c.mode, a);
        EXPECT_EQ(elemCount(flat), c.pieces) << c.what;
        Point2 s, e;
        chainEnds(flat, &s, &e);
        // Flattening must keep the end points, or neighbouring elements of an outline would no
        // longer join.
        EXPECT_TRUE(geomSamePoint(&s, &a->line.seg.start)) << c.what;
        EXPECT_TRUE(geomSamePoint(&e, &a->line.seg.end)) << c.what;
        for (DesignElement *x = flat; x != nullptr; x = x->next) {
            Point2 m;
            elemMidPoint(x, &m);
            // The arc is centred on the origin, so this is the distance of a chord's middle from
            // the centre; a chord never leaves its circle, apart from rounding.
            EXPECT_LE(std::hypot(m.x, m.y), c.radius + 1e-4) << c.what;
        }
        elemFreeList(&flat);
        elemFree(&a);
    }
    // Past 800 pieces the outline is made again with tolerance 0.3, then
    // 0.8, which is kept whatever its size.
    struct Cap {
        float radius, sweep;
        int arcs;
        float kept;
    } caps[] = {{10, 1.0f, 60, 0.3f}, {1000, 0.15f, 41, 0.8f}, {10, 1.0f, 50, -1}};
    for (const Cap &c : caps) {
        DesignElement *big = nullptr;
        for (int i = 0; i < c.arcs; i++)
            elemAppend(&big, layerfix::arc(0, 0, c.radius, c.sweep * i / 8, c.sweep));
        DesignElement *capped = elemFlattenCapped(-1, big);
        DesignElement *expected = elemFlatten(c.kept, big);
        EXPECT_EQ(elemCount(capped), elemCount(expected)) << c.radius << " " << c.arcs;
        elemFreeList(&expected);
        elemFreeList(&capped);
        elemFreeList(&big);
    }
}

// Makes a panel with a rectangular outline and an outside layer built from it. The caller must
// link it into loose->panels, since that is how releaseLoose() reaches it.
FoldPanel *outlinePanel(float x0, float y0, float x1, float y1, int16_t fallback)
{
    FoldPanel *p = foldPanelNew();
    p->outline = piecefix::rectangle(x0, y0, x1, y1);
    p->outlineKind = 1;
    p->fallback = fallback;
    layerBuild(p->outline, 1, &p->outsideLayer);
    return p;
}

// A fallback panel inside another one becomes part of its outline; the
// folds on it move over with their edges.
TEST_F(PieceBuildTest, FallbackPanelsMergeIntoTheirEnclosingPanel)
{
    loose = fstructNew();
    FoldPanel *host = outlinePanel(0, 0, 100, 50, 0);
    FoldPanel *other = outlinePanel(100, 0, 150, 50, 0);
    FoldPanel *fallback = outlinePanel(20, 10, 30, 20, 1);
    loose->panels = host;
    host->next = fallback;
    fallback->next = other;
    // This fold keeps host and other in the structure: a panel that no fold joins to another would
    // be removed in the same call.
    FoldLine *joining = foldLineNew();
    joining->panelA = host;
    joining->panelB = other;
    FoldLine *onFallback = foldLineNew();
    // This fold has no panel B. It survives because its panel A becomes host, which the other fold
    // joins to a neighbour.
    onFallback->panelA = fallback;
    onFallback->edgeA = fallback->outline->next;  // (30, 10) to (30, 20)
    onFallback->next = joining;
    loose->folds = onFallback;
    pieceMergeFallbackPanels(loose);
    ASSERT_EQ(count(loose->panels), 2);
    EXPECT_EQ(loose->panels, host);
    EXPECT_EQ(host->next, other);
    EXPECT_EQ(host->outlineKind, 2);
    // Four sides of the host and four of the fallback panel.
    EXPECT_EQ(elemCount(host->outline), 8);
    DesignElement *leaves = nullptr;
    nodeCollectElements(host->outsideLayer, &leaves);
    EXPECT_EQ(elemCount(leaves), 8) << "the copies are numbered into the outline layer";
    EXPECT_EQ(onFallback->panelA, host);
    ASSERT_NE(onFallback->edgeA, nullptr);
    // The edge is checked by its coordinates and not by address, as the fallback panel it was
    // taken from is gone from the list.
    EXPECT_EQ(onFallback->edgeA->line.seg.start.x, 30.0f);
    EXPECT_EQ(onFallback->edgeA->line.seg.start.y, 10.0f);
    EXPECT_EQ(onFallback->edgeA->line.seg.end.y, 20.0f);
}

// A panel that no fold joins to another goes with the last fold naming it;
// an earlier fold naming it is left without that panel.
TEST_F(PieceBuildTest, UnjoinedPanelsAreRemoved)
{
    loose = fstructNew();
    FoldPanel *a = outlinePanel(0, 0, 10, 10, 0);
    FoldPanel *b = outlinePanel(10, 0, 20, 10, 0);
    FoldPanel *c = outlinePanel(30, 0, 40, 10, 0);
    loose->panels = a;
    a->next = b;
    b->next = c;
    FoldLine *ab = foldLineNew(), *c1 = foldLineNew(), *c2 = foldLineNew();
    ab->panelA = a;
    ab->panelB = b;
    // Neither c1 nor c2 has a second panel, so nothing joins c to another one. c1 also holds an
    // edge from the outline of c, which must be cleared along with the panel, or it would point
    // into freed memory.
    c1->panelA = c;
    c1->edgeA = c->outline;
    c2->panelB = c;
    loose->folds = ab;
    ab->next = c1;
    c1->next = c2;
    pieceMergeFallbackPanels(loose);
    ASSERT_EQ(count(loose->panels), 2);
    EXPECT_EQ(loose->panels->next, b);
    ASSERT_EQ(loose->folds, ab);
    ASSERT_EQ(ab->next, c1);
    EXPECT_EQ(c1->next, nullptr) << "the last fold naming the panel is released";
    EXPECT_EQ(c1->panelA, nullptr);
    EXPECT_EQ(c1->edgeA, nullptr);
}

TEST_F(PieceBuildTest, CreasesCrossingCutsAreCopiedPerCut)
{
    // The cuts crossed are at y = 0 and y = 50. From -10 to 60 passes both by 10 and gives two
    // copies, -10 to 30 gives one, and an overshoot of 1 at both ends gives none.
    struct Case {
        const char *what;
        float y0, y1;
        int copies;
    } cases[] = {
        {"through both cuts", -10, 60, 2},
        {"ending on the cuts", 0, 50, 0},
        {"overshooting within the margin", -1, 51, 0},
        {"through one cut", -10, 30, 1},
    };
    for (const Case &c : cases) {
        DesignElement *list = piecefix::rectangle(0, 0, 100, 50);
        DesignElement *crease = layerfix::line(50, c.y0, 50, c.y1, 0, 2);
        elemAppend(&list, crease);
        piece = piecefix::layerOf(list);
        loose = fstructNew();
        FoldLine *f = foldLineNew();
        // The fold just borrows the crease, which belongs to the piece, so the structure is
        // released first and the piece after it.
        f->crease = crease;
        loose->folds = loose->foldOrder = f;
        DesignElement *copies = nullptr;
        EXPECT_EQ(pieceCrossingCreases(piece, loose, &gaps, &copies), c.copies) << c.what;
        EXPECT_EQ(elemCount(copies), c.copies) << c.what;
        elemFreeList(&copies);
        releaseLoose();
        nodeFreeTree(&piece);
    }
}

TEST_F(PieceBuildTest, RightmostCutSkipsCreasesAndSkippedLayers)
{
    DesignElement *list = piecefix::rectangle(0, 0, 100, 50);
    // Two decoys lie to the right of the rectangle: this crease at x = 150 and, in the sublayer, a
    // cut at x = 200. Passing over one but not the other still fails.
    elemAppend(&list, layerfix::line(150, 0, 150, 50, 0, 2));
    piece = piecefix::layerOf(list);
    LayerNode *skipped = layerfix::sublayer(piece, "SKIP", 20000, 992);
    layerfix::insert(skipped, layerfix::line(200, 0, 200, 50, 100, 1));
    DesignElement *cut = layerRightmostCut(document, piece);
    ASSERT_NE(cut, nullptr);
    // Both ends must be at 100: the top and bottom cuts also reach x = 100, but with one end only.
    EXPECT_EQ(cut->line.seg.start.x, 100.0f);
    EXPECT_EQ(cut->line.seg.end.x, 100.0f);
}

}  // namespace
