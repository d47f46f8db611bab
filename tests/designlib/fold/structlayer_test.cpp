// Structure layer and crease preparation: what the walk keeps, drops and
// names, crease joining, extension, splitting, crease-gap markers, the view
// transform and the marker circle.
#include "designlib/fold/structlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "designlib/core/xform.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/query.h"
#include "designlib/doc/rule.h"
#include "support/layer_fixture.h"
#include "support/piece_builder.h"

namespace {

using layerfix::line;

class StructLayerTest : public layerfix::PoolTest {
protected:
    void SetUp() override
    {
        layerfix::PoolTest::SetUp();
        document = foldNewDesign();
        design = piecefix::newDesign();
    }
    void TearDown() override
    {
        nodeFreeTree(&structure);
        fstructReleaseModuleLists();
        if (design != nullptr)
            ruleFreeList(&design->ruleTypes);
        piecefix::freeDesign(&design);
        foldFreeDesign(&document);
        foldReleasePools();
        layerfix::PoolTest::TearDown();
    }

    void add(DesignElement *e, LayerNode *layer = nullptr)
    {
        layerfix::insert(layer != nullptr ? layer : design->root, e);
    }
    // Cut rectangle on the root.
    void cutBox(float x0, float y0, float x1, float y1, int key = 100)
    {
        add(line(x0, y0, x1, y0, key, 1));
        add(line(x1, y0, x1, y1, key + 1, 1));
        add(line(x1, y1, x0, y1, key + 2, 1));
        add(line(x0, y1, x0, y0, key + 3, 1));
    }

    LayerNode *collect(const GapSettings *settings, int keepNames = 1, const AffineXform *view = nullptr)
    {
        nodeFreeTree(&structure);
        structure =
            fstructCollectStructure(design, design->root, document, nullptr, settings, view, keepNames);
        return structure;
    }

    // Elements of a layer (originals, markers off), all kinds.
    static std::vector<DesignElement *> elements(LayerNode *layer, int kind = -1)
    {
        std::vector<DesignElement *> out;
        if (layer == nullptr)
            return out;
        ElementQuery *q = nullptr;
        queryOpenLayer(layer, nullptr, 0.005f, xformIdentity(), &q);
        q->markerMode = 0;
        DesignElement *e;
        while ((q = queryNext(&q, &e)) != nullptr)
            if (e != nullptr && (kind < 0 || e->kind == kind))
                out.push_back(e);
        return out;
    }
    std::vector<DesignElement *> creases()
    {
        return elements(layerFind(document, structure, "CREASES"), ELEM_LINE);
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (DesignElement *t = document->fold->creaseNames; t != nullptr; t = t->next)
            out.push_back(t->text.text != nullptr ? t->text.text : "");
        return out;
    }

    Design *document = nullptr;
    Design *design = nullptr;
    LayerNode *structure = nullptr;
    GapSettings gaps = {1.5625f, 3.175f, 1.5875f};
};

// ---- Joining, extension, splitting ---------------------------------------------

struct JoinCase {
    const char *what;
    float gapStart, gapEnd;  // the second crease runs from gapEnd, the first ends at gapStart
    bool cutInGap;
    size_t creaseCount;
};

TEST_F(StructLayerTest, CollinearCreasesJoinAcrossSmallFreeGaps)
{
    const JoinCase cases[] = {
        {"3 mm apart", 40, 43, false, 1},
        {"12 mm apart", 40, 52, false, 2},
        {"3 mm apart, a cut across the gap", 40, 43, true, 2},
    };
    for (const JoinCase &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        cutBox(0, 0, 100, 50);
        add(line(0, 25, c.gapStart, 25, 200, 2));
        add(line(c.gapEnd, 25, 100, 25, 210, 2));
        if (c.cutInGap)
            add(line((c.gapStart + c.gapEnd) / 2, 20, (c.gapStart + c.gapEnd) / 2, 30, 220, 1));
        collect(&gaps);
        std::vector<DesignElement *> got = creases();
        ASSERT_EQ(got.size(), c.creaseCount);
        if (c.creaseCount == 1) {
            const Segment &s = got[0]->line.seg;
            EXPECT_NEAR(std::fmin(s.start.x, s.end.x), 0, 1e-3);
            EXPECT_NEAR(std::fmax(s.start.x, s.end.x), 100, 1e-3);
            EXPECT_EQ(got[0]->lineType, 2);
        }
    }
}

TEST_F(StructLayerTest, CreasesExtendToCutsWithinTheExtensionDistance)
{
    struct Case {
        float extend;
        float wantEnd;
    } cases[] = {{8, 50}, {4, 45}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extend);
        TearDown();
        SetUp();
        cutBox(0, 0, 50, 50);
        add(line(0, 25, 45, 25, 200, 2));
        GapSettings s = {1.5625f, 3.175f, c.extend};
        collect(&s);
        std::vector<DesignElement *> got = creases();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0]->lineType, 2);
        EXPECT_NEAR(std::fmax(got[0]->line.seg.start.x, got[0]->line.seg.end.x), c.wantEnd, 1e-3);
        EXPECT_NEAR(got[0]->line.seg.length, c.wantEnd, 1e-3);
        EXPECT_FLOAT_EQ(document->fold->extendCreases, c.extend);
    }
}

TEST_F(StructLayerTest, ExtensionDistanceWithoutSettingsComesFromTheDesign)
{
    cutBox(0, 0, 50, 50);
    add(line(0, 25, 45, 25, 200, 2));
    dvarSetNumber(design, "FOLDA.EXTCR", 8);
    collect(nullptr);
    std::vector<DesignElement *> got = creases();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0]->line.seg.length, 50, 1e-3);
}

TEST_F(StructLayerTest, CreaseReachingNothingBecomesACut)
{
    cutBox(0, 0, 100, 50);
    add(line(20, 25, 30, 25, 200, 2));
    collect(&gaps);
    std::vector<DesignElement *> got = creases();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->lineType, 1);
    EXPECT_NEAR(got[0]->line.seg.length, 10, 1e-4);
}

TEST_F(StructLayerTest, CreasesSplitAtMiddleCrossingsNotAtTheirEnds)
{
    struct Case {
        const char *what;
        float verticalTop;
        size_t pieces;
        size_t verticalPieces;
    } cases[] = {
        {"crossing in the middle", 100, 4, 2},
        {"vertical ends on the horizontal", 50, 3, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        cutBox(0, 0, 100, 100);
        add(line(0, 50, 100, 50, 200, 2));
        add(line(50, 0, 50, c.verticalTop, 210, 2));
        collect(&gaps);
        std::vector<DesignElement *> got = creases();
        EXPECT_EQ(got.size(), c.pieces);
        size_t vertical = 0;
        float total = 0;
        for (DesignElement *e : got) {
            total += e->line.seg.length;
            if (std::fabs(e->line.seg.start.x - e->line.seg.end.x) < 1e-3)
                vertical++;
        }
        EXPECT_EQ(vertical, c.verticalPieces);
        EXPECT_NEAR(total, 100 + c.verticalTop, 1e-2);
    }
}

// No split leaves a piece shorter than the library's tolerance, with any
// closing distance (0 once let a crease split at its own start for ever).
TEST_F(StructLayerTest, SplitsLeaveNoPieceShorterThanTheTolerance)
{
    struct Case {
        const char *what;
        float closeGaps;
        float x0, y0, x1, y1;  // the crease, in the cut box (0,0)-(100,100)
        float crossX;          // a cut (line type 1) or crease across it at this x, none when < 0
        int crossType;
        size_t pieces;
    } cases[] = {
        {"start a hair inside the cut, closing 0", 0, 1e-6f, 50, 100, 50, -1, 1, 1},
        {"start a hair outside the cut, closing 0", 0, -7.4e-7f, 33.3f, 100, 33.3f, -1, 1, 1},
        {"slanted, ends on the cuts, closing 0", 0, 0, 12.34f, 100, 87.65f, -1, 1, 1},
        {"a cut across the middle, closing 0", 0, 0, 50, 100, 50, 50, 1, 2},
        {"a cut across the middle, closing 1.5625", 1.5625f, 0, 50, 100, 50, 50, 1, 2},
        {"a cut 0.004 from the end, closing 0", 0, 0, 50, 100, 50, 99.996f, 1, 1},
        {"a crease across a crease 0.009 long", 1.5625f, 50, 50, 50.009f, 50, 50.0045f, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        cutBox(0, 0, 100, 100);
        add(line(c.x0, c.y0, c.x1, c.y1, 200, 2));
        if (c.crossX >= 0)
            add(line(c.crossX, 0, c.crossX, 100, 210, c.crossType));
        GapSettings settings = {c.closeGaps, 3.175f, 0};
        collect(&settings);
        EXPECT_FALSE(fstructCreaseSplitsSpent());
        size_t pieces = 0;
        for (DesignElement *e : creases()) {
            if (e->lineType == 1 || std::fabs(e->line.seg.start.x - e->line.seg.end.x) < 1e-3f)
                continue;  // the crossing line
            pieces++;
            EXPECT_GE(e->line.seg.length, GEOM_TOL);
        }
        EXPECT_EQ(pieces, c.pieces);
    }
}

// ---- The walk ----------------------------------------------------------------------

TEST_F(StructLayerTest, CreasesAreNamedWithTheirLayerPathAndKey)
{
    cutBox(0, 0, 100, 50);
    LayerNode *p = layerfix::sublayer(design->root, "P", 500);
    add(line(30, 0, 30, 50, 200, 2), p);
    add(line(60, 0, 60, 50, 200, 2));
    collect(&gaps);
    std::vector<std::string> got = names();
    ASSERT_EQ(got.size(), 2u);
    // Query order: the root's element with key 200 before the layer at 500.
    EXPECT_EQ(got[0], "(,2.00)");
    EXPECT_EQ(got[1], "(P,2.00)");
    EXPECT_EQ(document->fold->variablesSource, design);
    for (DesignElement *e : creases())
        EXPECT_EQ(e->line.creaseNumber, std::fabs(e->line.seg.start.x - 60) < 1e-3 ? 1 : 2);
}

TEST_F(StructLayerTest, WithoutKeepNamesNoNamesButNumbers)
{
    cutBox(0, 0, 100, 50);
    add(line(30, 0, 30, 50, 200, 2));
    collect(&gaps, 0);
    EXPECT_TRUE(names().empty());
    std::vector<DesignElement *> got = creases();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->line.creaseNumber, 1);
}

TEST_F(StructLayerTest, ExpandedCreaseRuleNamesEveryPiece)
{
    dvarSetNumber(design, "TYPES.NTYPE", 1);
    dvarSetNumber(design, "TYPES.TP1.TCODE", 45);
    dvarSetNumber(design, "TYPES.TP1.GENTP", 3);
    dvarSetNumber(design, "TYPES.TP1.SPERF", 4);
    dvarSetNumber(design, "TYPES.TP1.WIDTH", 2);
    dvarSetNumber(design, "TYPES.TP1.CUTLEN", 1);
    dvarSetString(design, "TYPES.TP1.NAME$", "R");
    cutBox(0, -10, 6, 10, 100);
    add(line(0, 0, 6, 0, 300, 45));
    collect(&gaps);
    EXPECT_EQ(names(), (std::vector<std::string>{"(,3.00)", "(,3.01)", "(,3.02)"}));
    // The pieces (the perforation's cuts) are set aside in "SPRULES",
    // numbered 1 to 3.
    std::vector<DesignElement *> pieces = elements(layerFind(document, structure, "SPRULES"), ELEM_LINE);
    ASSERT_EQ(pieces.size(), 3u);
    for (size_t i = 0; i < pieces.size(); i++) {
        EXPECT_EQ(pieces[i]->lineType, 1);
        EXPECT_EQ(pieces[i]->line.creaseNumber, static_cast<int>(i) + 1);
    }
}

TEST_F(StructLayerTest, SpecialLayerEntersUntouched)
{
    cutBox(0, 0, 100, 50);
    LayerNode *k = layerfix::sublayer(design->root, "K", 500, 1500);
    add(line(20, 0, 20, 50, 100, 2), k);
    add(line(10, 10, 10.001f, 10, 110, 1), k);  // too short elsewhere
    DesignElement *r = layerfix::rect(50, 25, 4, 4);
    r->orderKey = 120;
    add(r, k);
    collect(&gaps);
    EXPECT_EQ(layerFind(document, structure, "CREASES"), nullptr);
    LayerNode *kept = layerFind(document, structure, "K");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->info->layerType, 1500);
    std::vector<DesignElement *> inside = elements(kept);
    ASSERT_EQ(inside.size(), 3u);
    EXPECT_EQ(inside[0]->lineType, 2);
    EXPECT_EQ(inside[0]->line.creaseNumber, 0);
    EXPECT_EQ(inside[2]->kind, ELEM_RECT);
    EXPECT_TRUE(names().empty());
}

TEST_F(StructLayerTest, KindsAndLineTypesAreSorted)
{
    add(line(0, 0, 100, 0, 100, 99));
    add(line(100, 0, 100, 50, 110, 1));
    add(line(100, 50, 0, 50, 120, 7));  // not a folding type: dropped
    add(line(0, 50, 0, 0, 130, 1));
    add(line(5, 5, 5.002f, 5, 140, 1));  // shorter than 0.005: dropped
    add(layerfix::text(10, 10, 150));
    add(layerfix::guide(0, 0, 1, 0, 0, 160));
    add(layerfix::rect(50, 25, 4, 4));
    DesignElement *arrow = nullptr;
    elemNew(&arrow, ELEM_ARROW);
    arrow->orderKey = 170;
    arrow->arrow.a = {1, 1};
    arrow->arrow.b = {2, 2};
    add(arrow);
    DesignElement *dim = nullptr;
    elemNew(&dim, ELEM_DIM_LINEAR);
    dim->orderKey = 180;
    dim->dim.p1 = {1, 1};
    dim->dim.p2 = {9, 1};
    add(dim);
    collect(&gaps);
    std::vector<DesignElement *> all = elements(structure);
    std::vector<int> kinds, types;
    for (DesignElement *e : all) {
        kinds.push_back(e->kind);
        types.push_back(e->lineType);
    }
    EXPECT_EQ(kinds, (std::vector<int>{ELEM_LINE, ELEM_LINE, ELEM_LINE, ELEM_TEXT}));
    EXPECT_EQ(types, (std::vector<int>{1, 1, 1, 0}));
}

TEST_F(StructLayerTest, CreaseEndingShortOfACutGivesOneGapCircle)
{
    cutBox(0, 0, 100, 50);
    add(line(0, 25, 98, 25, 200, 2));
    collect(&gaps);
    int count = 0;
    for (DesignElement *m = fstructCreaseGapMarkers(); m != nullptr; m = m->next) {
        count++;
        ASSERT_EQ(m->kind, ELEM_LINE);
        EXPECT_TRUE(elemIsFullCircle(m));
        EXPECT_NEAR(m->line.seg.radius, 1.4f, 1e-4);
        EXPECT_NEAR(m->line.seg.centre.x, 99, 1e-3);
        EXPECT_NEAR(m->line.seg.centre.y, 25, 1e-3);
    }
    EXPECT_EQ(count, 1);
}

TEST_F(StructLayerTest, ThreeHundredCreasesKeepTheirOwnNumbers)
{
    cutBox(0, 0, 301, 50);
    for (int i = 1; i <= 300; i++)
        add(line(static_cast<float>(i), 0, static_cast<float>(i), 50, static_cast<int16_t>(200 + i), 2));
    collect(&gaps);
    std::vector<DesignElement *> got = creases();
    ASSERT_EQ(got.size(), 300u);
    std::vector<int> seen(301, 0);
    for (DesignElement *e : got) {
        ASSERT_GE(e->line.creaseNumber, 1);
        ASSERT_LE(e->line.creaseNumber, 300);
        EXPECT_NEAR(e->line.seg.start.x, static_cast<float>(e->line.creaseNumber), 1e-3);
        seen[e->line.creaseNumber]++;
    }
    for (int i = 1; i <= 300; i++)
        EXPECT_EQ(seen[i], 1) << i;
    std::vector<std::string> n = names();
    ASSERT_EQ(n.size(), 300u);
    EXPECT_EQ(n[299], "(,5.00)");
}

TEST_F(StructLayerTest, DeepLayerPathNamesItsCreasesWhole)
{
    cutBox(0, 0, 100, 50);
    LayerNode *layer = design->root;
    std::string want;
    for (int i = 1; i <= 50; i++) {
        std::string n = "LEVEL" + std::to_string(i);
        layer = layerfix::sublayer(layer, n.c_str(), 500);
        want += (i > 1 ? ":" : "") + n;
    }
    add(line(30, 0, 30, 50, 100, 2), layer);
    collect(&gaps);
    EXPECT_EQ(names(), (std::vector<std::string>{"(" + want + ",1.00)"}));
}

TEST_F(StructLayerTest, MirroredViewCarriesTheCopies)
{
    cutBox(0, 0, 100, 50);
    dvarSetNumber(design, "SIDE", -1);
    AffineXform view;
    ASSERT_TRUE(fstructViewTransform(design, &view));
    collect(&gaps, 1, &view);
    BBox box = structure->box;
    EXPECT_NEAR(box.xmin, -100, 1e-3);
    EXPECT_NEAR(box.xmax, 0, 1e-3);
}

// ---- Small helpers ---------------------------------------------------------------

TEST_F(StructLayerTest, ViewTransformMirrorsOnlyForNegativeSide)
{
    struct Case {
        bool set;
        float side;
        bool mirrored;
    } cases[] = {{false, 0, false}, {true, 1, false}, {true, 0, false}, {true, -1, true}};
    for (const Case &c : cases) {
        if (c.set)
            dvarSetNumber(design, "SIDE", c.side);
        AffineXform x;
        EXPECT_EQ(fstructViewTransform(design, &x), c.mirrored);
        EXPECT_EQ(x.a, c.mirrored ? -1.0f : 1.0f);
        EXPECT_EQ(x.d, 1.0f);
        AffineXform id;
        EXPECT_FALSE(fstructIdentityTransform(design, &id));
        EXPECT_TRUE(xformIsIdentity(&id));
    }
    AffineXform x;
    EXPECT_FALSE(fstructViewTransform(nullptr, &x));
    EXPECT_TRUE(xformIsIdentity(&x));
}

TEST_F(StructLayerTest, MarkerCircleSurroundsTheMidpoint)
{
    cutBox(10, 20, 60, 100);  // 50 x 80
    EXPECT_NEAR(fstructMarkerRadius(design->root), 0.014f * 80, 1e-5);
    EXPECT_EQ(fstructMarkerRadius(nullptr), 0.0f);
    DesignElement *e = line(0, 0, 4, 2);
    elemMakeMarkerCircle(e, 1.5f);
    const Segment &s = e->line.seg;
    EXPECT_NEAR(s.centre.x, 2, 1e-6);
    EXPECT_NEAR(s.centre.y, 1, 1e-6);
    EXPECT_NEAR(s.start.y, -0.5f, 1e-6);
    EXPECT_NEAR(s.end.x, 2, 1e-6);
    EXPECT_NEAR(s.sweep, 6.28318531f, 1e-6);
    EXPECT_NEAR(s.length, 1.5f * 6.28318531f, 1e-5);
    EXPECT_TRUE(elemIsFullCircle(e));
    elemFree(&e);
}

TEST_F(StructLayerTest, CollectLinesTakesFoldingTypesOfPlainLayers)
{
    cutBox(0, 0, 100, 50);
    add(line(30, 0, 30, 50, 200, 2));
    add(line(40, 0, 40, 50, 210, 7));
    add(layerfix::text(1, 1, 220));
    LayerNode *skipped = layerfix::sublayer(design->root, "X", 900, 50);
    add(line(60, 0, 60, 50, 100, 2), skipped);
    DesignElement *list = fstructCollectLines(design, design->root);
    int count = 0;
    for (DesignElement *e = list; e != nullptr; e = e->next) {
        count++;
        EXPECT_EQ(e->kind, ELEM_LINE);
        EXPECT_NE(e->lineType, 7);
    }
    EXPECT_EQ(count, 5);
    elemFreeList(&list);
}

TEST_F(StructLayerTest, RepeatedBuildsKeepThePoolsFlat)
{
    cutBox(0, 0, 100, 50);
    add(line(0, 25, 40, 25, 200, 2));
    add(line(43, 25, 100, 25, 210, 2));
    add(line(50, 0, 50, 50, 220, 2));
    collect(&gaps);
    nodeFreeTree(&structure);
    int nodes = nodePoolCount(), lines = elemPoolCount(ELEM_LINE);
    for (int i = 0; i < 100; i++) {
        collect(&gaps);
        nodeFreeTree(&structure);
        fstructReleaseModuleLists();
    }
    EXPECT_LE(nodePoolCount(), nodes + 64);
    EXPECT_LE(elemPoolCount(ELEM_LINE), lines + 64);
}

// What the region query over the tree hands out around the segment: the
// line/arc elements, in its order.
std::vector<DesignElement *> queriedLines(LayerNode *root, const Segment &seg, float margin)
{
    std::vector<DesignElement *> out;
    DesignElement *region = nullptr;
    elemNew(&region, ELEM_LINE);
    region->line.seg = seg;
    ElementQuery *q = nullptr;
    queryOpenLayer(root, region, margin, xformIdentity(), &q);
    if (q != nullptr) {
        q->markerMode = 0;
        DesignElement *e;
        while ((q = queryNext(&q, &e)) != nullptr)
            if (e != nullptr && e->kind == ELEM_LINE)
                out.push_back(e);
    }
    elemFree(&region);
    return out;
}

// The line index answers as the tree query does, in its order, on a tree
// whose keys do not follow the drawing, with sub-layers (one of the type
// that lends its box to a branch), texts and a guide (never pruned), after
// lines moved in place, and for searches too wide for its cells.
TEST_F(StructLayerTest, LineIndexAnswersAsTheTreeQuery)
{
    std::mt19937 random(71);
    auto coordinate = [&](float size) { return static_cast<float>(random() % 10000) * size / 10000.0f; };
    LayerNode *root = layerNewNamed(" ");
    LayerNode *layers[] = {root, layerfix::sublayer(root, "A", 3000), layerfix::sublayer(root, "B", 6000, 991)};
    std::vector<DesignElement *> lines;
    for (int i = 0; i < 600; i++) {
        float x = coordinate(400), y = coordinate(300);
        DesignElement *e = i % 5 == 4 ? layerfix::arc(x, y, 2 + coordinate(6), coordinate(6), 1.5f)
                                      : line(x, y, x + coordinate(20) - 10, y + coordinate(20) - 10);
        e->orderKey = static_cast<int16_t>(random() % 9000);
        lines.push_back(e);
        layerfix::insert(layers[random() % 3], e);
    }
    for (int i = 0; i < 40; i++) {
        DesignElement *t = layerfix::text(coordinate(400), coordinate(300));
        t->orderKey = static_cast<int16_t>(random() % 9000);
        layerfix::insert(layers[random() % 3], t);
    }
    DesignElement *guide = layerfix::guide(100, 0, 0, 1);
    guide->orderKey = 4500;
    layerfix::insert(layers[1], guide);
    structure = root;

    TreeLineIndex index(root);
    std::vector<Segment> probes;
    for (int i = 0; i < 150; i++) {
        float x = coordinate(400), y = coordinate(300);
        DesignElement *probe = line(x, y, x + coordinate(30) - 15, y + coordinate(30) - 15);
        probes.push_back(probe->line.seg);
        elemFree(&probe);
    }
    DesignElement *special[] = {line(50, 50, 50, 50), line(-1e6f, 10, 1e6f, 20), layerfix::arc(200, 150, 40, 0, 4)};
    for (DesignElement *&e : special) {
        probes.push_back(e->line.seg);
        elemFree(&e);
    }
    auto compareAll = [&](const char *when) {
        int found = 0;
        for (const Segment &seg : probes)
            for (float margin : {0.0f, 1.0f, 1.5f}) {
                std::vector<DesignElement *> expected = queriedLines(root, seg, margin);
                found += static_cast<int>(expected.size());
                EXPECT_EQ(index.linesNear(&seg, margin), expected)
                    << when << ": (" << seg.start.x << ", " << seg.start.y << ") margin " << margin;
            }
        EXPECT_GT(found, 300) << when << ": the probes meet lines";
    };
    compareAll("as built");

    // Lines lengthened in place, as the extension pass does, here with their
    // leaves' boxes (which that pass leaves as they were).
    for (size_t i = 0; i < lines.size(); i += 7) {
        DesignElement *e = lines[i];
        if (e->line.seg.radius >= 0)
            continue;
        BBox old;
        geomSegBBox(&e->line.seg, &old);
        LayerNode *leaf = index.leafOf(e, &old);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->element, e);
        Point2 farther = {e->line.seg.end.x + 25, e->line.seg.end.y + 5};
        geomSegMoveEnd(1, &farther, &e->line.seg);
        geomSegBBox(&e->line.seg, &leaf->box);
        nodeRefreshUp(leaf);
        index.refresh(leaf);
    }
    compareAll("after moves");

    BBox far = {5000, 5000, 5001, 5001};
    EXPECT_EQ(index.leafOf(lines[0], &far), nullptr) << "a box away from the line finds no leaf";
}

}  // namespace
