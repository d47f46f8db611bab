// Panel contents through the per-piece build: windows become holes, short
// open cuts go, board-colour print layers report their class, print groups
// are cut along the panels, skipped layers add nothing; and builds that
// give every record back (failed ones, and many in one document).
#include "designlib/fold/panelcontents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "designlib/doc/elemcurve.h"
#include "designlib/doc/query.h"
#include "designlib/fold/foldlayers.h"
#include "designlib/fold/piecebuild.h"
#include "designlib/planar/chainlayer.h"
#include "support/layer_fixture.h"
#include "support/piece_builder.h"

namespace {

class PanelContentsTest : public layerfix::PoolTest {
protected:
    void SetUp() override
    {
        layerfix::PoolTest::SetUp();
        document = foldNewDesign();
        document->fold->closeGaps = 1.5625f;
        design = piecefix::newDesign();
        gaps = {1.5625f, 3.175f, 8.0f};
        // 100 x 50, crease at x = 40.
        piece = piecefix::layerOf(piecefix::cartonPiece({40, 60}, 50));
    }
    void TearDown() override
    {
        nodeFreeTree(&piece);
        elemFreeList(&results);
        piecefix::freeDesign(&design);
        foldFreeDesign(&document);
        foldReleasePools();
        layerfix::PoolTest::TearDown();
    }

    // A sub-layer of the piece holding the list.
    LayerNode *addLayer(LayerNode *parent, const char *name, int key, int layerType, int attrCode,
                        DesignElement *list)
    {
        LayerNode *layer = layerfix::sublayer(parent, name, key, layerType, attrCode);
        DesignElement *next;
        for (DesignElement *e = list; e != nullptr; e = next) {
            next = e->next;
            e->next = nullptr;
            e->orderKey = 100;
            layerfix::insert(layer, e);
        }
        return layerFind(nullptr, parent, name);
    }

    FoldStructure *build()
    {
        FoldStructure *s =
            fstructBuildPiece(document, design, piece, 0.5f, 0.1f, &gaps, "", 1, &code, &results);
        if (s != nullptr)
            piece = nullptr;
        return s;
    }

    // The panel whose outline box reaches x = 100.
    static FoldPanel *rightPanel(FoldStructure *s)
    {
        for (FoldPanel *p = s->panels; p != nullptr; p = p->next)
            for (DesignElement *e = p->outline; e != nullptr; e = e->next)
                if (e->line.seg.start.x > 99.9f)
                    return p;
        return nullptr;
    }

    LayerNode *find(const char *path) { return layerFind(document, document->root, path); }

    static float layerArea(LayerNode *layer)
    {
        DesignElement *list = nullptr;
        nodeCollectElements(layer, &list);
        return chainSignedArea(list);
    }

    Design *document = nullptr;
    Design *design = nullptr;
    LayerNode *piece = nullptr;
    DesignElement *results = nullptr;
    GapSettings gaps;
    int code = -1;
};

// The window's sides, overshooting its corners by the given amount.
DesignElement *window(float over)
{
    DesignElement *head = nullptr, *tail = nullptr;
    piecefix::add(&head, &tail, layerfix::line(60 - over, 20, 80 + over, 20));
    piecefix::add(&head, &tail, layerfix::line(80, 20 - over, 80, 35 + over));
    piecefix::add(&head, &tail, layerfix::line(80 + over, 35, 60 - over, 35));
    piecefix::add(&head, &tail, layerfix::line(60, 35 + over, 60, 20 - over));
    return head;
}

TEST_F(PanelContentsTest, AWindowBecomesAHole)
{
    // Overshoots (split off at the corners) are short runs that go too.
    const float overshoots[] = {0.0f, 0.2f};
    for (float over : overshoots) {
        DesignElement *next;
        for (DesignElement *e = window(over); e != nullptr; e = next) {
            next = e->next;
            e->next = nullptr;
            e->orderKey = 5000;
            layerfix::insert(piece, e);
        }
        FoldStructure *s = build();
        ASSERT_NE(s, nullptr) << over;
        ASSERT_EQ(s->panelCount, 2) << over;
        FoldPanel *p = rightPanel(s);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->outlineKind, 2) << over;
        EXPECT_NEAR(chainSignedArea(p->outline), 60 * 50 - 20 * 15, 0.05) << over;
        EXPECT_EQ(p->inside, nullptr) << over;
        // The outline was made again from loops: the fold's edge on this
        // panel is one of the new elements.
        FoldLine *f = s->folds;
        DesignElement *edge = f->panelA == p ? f->edgeA : f->edgeB;
        bool member = false;
        for (DesignElement *e = p->outline; e != nullptr; e = e->next)
            member = member || e == edge;
        EXPECT_TRUE(member) << over;
        EXPECT_EQ(edge->line.seg.start.x, 40.0f);
        for (FoldPanel *other = s->panels; other != nullptr; other = other->next)
            if (other != p) {
                EXPECT_EQ(other->outlineKind, 1);
            }
        TearDown();
        SetUp();
    }
}

TEST_F(PanelContentsTest, ShortOpenCutsGoLongerOnesStayInside)
{
    struct Case {
        float length;
        bool kept;
    } cases[] = {{0.4f, false}, {5.0f, true}};
    for (const Case &c : cases) {
        DesignElement *cut = layerfix::line(70, 10, 70 + c.length, 10);
        cut->orderKey = 5000;
        layerfix::insert(piece, cut);
        FoldStructure *s = build();
        ASSERT_NE(s, nullptr);
        FoldPanel *p = rightPanel(s);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->inside != nullptr, c.kept) << c.length;
        EXPECT_EQ(p->outlineKind, 1);
        EXPECT_EQ(find("UNFOLDED:D1:FACE1:INSIDE") != nullptr || find("UNFOLDED:D1:FACE2:INSIDE") != nullptr,
                  c.kept);
        if (c.kept) {
            EXPECT_NEAR(elemListLength(p->inside), c.length, 1e-4);
            EXPECT_EQ(p->inside->lineType, 1);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(PanelContentsTest, BoardColourLayersReportTheirClass)
{
    struct Case {
        const char *what;
        const char *name;
        int attrCode;
        bool insideSection;
        int16_t outsideColour, insideColour;
    } cases[] = {
        {"outside", "JQ", 10, false, 1, 0},
        {"numbered", "JQ 2", 10, false, 1, 0},
        {"inside section", "JQ", 10, true, 0, 1},
        {"other code", "JQ", 11, false, 0, 0},
        {"JQ0 is no board colour", "JQ0", 10, false, 0, 0},
    };
    for (const Case &c : cases) {
        LayerNode *parent = piece;
        if (c.insideSection)
            parent = addLayer(piece, "BACK", 20000, 17, 0, nullptr);
        addLayer(parent, c.name, 21000, 1005, c.attrCode, piecefix::rectangle(5, 5, 30, 30));
        FoldStructure *s = build();
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_EQ(s->outsideMaterial.colour == 0xC0C0C0, c.outsideColour == 1) << c.what;
        EXPECT_EQ(s->insideMaterial.colour == 0xC0C0C0, c.insideColour == 1) << c.what;
        bool board = c.outsideColour || c.insideColour;
        // Its artwork is not distributed; otherwise it is a print group.
        bool grouped = find("UNFOLDED:D1:FACE1:PRINT:F1") != nullptr ||
                       find("UNFOLDED:D1:FACE2:PRINT:F1") != nullptr ||
                       find("UNFOLDED:D1:FACE1:BACKPRINT:F1") != nullptr ||
                       find("UNFOLDED:D1:FACE2:BACKPRINT:F1") != nullptr;
        EXPECT_EQ(grouped, !board && c.attrCode > 0) << c.what;
        TearDown();
        SetUp();
    }
}

TEST_F(PanelContentsTest, APrintGroupIsCutAlongThePanels)
{
    struct Case {
        const char *what;
        bool insideSection;
        const char *layer;
    } cases[] = {{"outside", false, "PRINT"}, {"inside", true, "BACKPRINT"}};
    for (const Case &c : cases) {
        LayerNode *parent = piece;
        if (c.insideSection)
            parent = addLayer(piece, "BACK", 20000, 17, 0, nullptr);
        addLayer(parent, "ART", 21000, 1005, 11, piecefix::rectangle(20, 10, 70, 30, 14, 14, 14, 14));
        FoldStructure *s = build();
        ASSERT_NE(s, nullptr) << c.what;
        float total = 0;
        std::vector<float> areas;
        for (int k = 1; k <= 2; k++) {
            std::string path = "UNFOLDED:D1:FACE" + std::to_string(k) + ":" + c.layer;
            LayerNode *f1 = find((path + ":F1").c_str());
            ASSERT_NE(f1, nullptr) << c.what << " " << k;
            EXPECT_EQ(f1->lowKey, 100);
            EXPECT_EQ(f1->info->layerType, 1005);
            EXPECT_EQ(f1->info->attrCode, 10);
            EXPECT_EQ(find((path + ":F2").c_str()), nullptr);
            areas.push_back(layerArea(f1));
            total += areas.back();
        }
        EXPECT_NEAR(total, 50 * 20, 0.05) << c.what;
        std::sort(areas.begin(), areas.end());
        EXPECT_NEAR(areas[0], 20 * 20, 0.05) << c.what;
        EXPECT_NEAR(areas[1], 30 * 20, 0.05) << c.what;
        TearDown();
        SetUp();
    }
}

TEST_F(PanelContentsTest, SkippedLayersAddNothing)
{
    addLayer(piece, "SKIP", 20000, 992, 0, window(0));
    addLayer(piece, "SKIPART", 21000, 992, 0, nullptr);
    FoldStructure *s = build();
    ASSERT_NE(s, nullptr);
    for (FoldPanel *p = s->panels; p != nullptr; p = p->next) {
        EXPECT_EQ(p->outlineKind, 1);
        EXPECT_EQ(p->inside, nullptr);
    }
    EXPECT_NEAR(chainSignedArea(rightPanel(s)->outline), 3000, 0.05);
}

TEST_F(PanelContentsTest, PointsAndSameEnds)
{
    FoldStructure *s = build();
    ASSERT_NE(s, nullptr);
    Point2 inRight = {70, 25}, outside = {120, 25}, onCrease = {40, 25};
    EXPECT_EQ(panelAtPoint(s->panels, &inRight), rightPanel(s));
    EXPECT_EQ(panelAtPoint(s->panels, &outside), nullptr);
    EXPECT_EQ(panelAtPoint(s->panels, &onCrease), nullptr);
    rightPanel(s)->fallback = 1;
    EXPECT_EQ(panelAtPoint(s->panels, &inRight), nullptr) << "fallback panels are skipped";
    rightPanel(s)->fallback = 0;

    DesignElement *list = piecefix::rectangle(0, 0, 10, 10);
    DesignElement *probe = layerfix::line(10, 10, 10, 0);
    DesignElement *slot = probe;
    elemFindSameEnds(&slot, list);
    EXPECT_EQ(slot, list->next) << "found in either direction";
    slot = probe;
    elemFindSameEnds(&slot, nullptr);
    EXPECT_EQ(slot, nullptr);
    elemFree(&probe);
    elemFreeList(&list);
}

// Every record taken by the build comes back: a pool with a record still
// in use keeps its memory, so a non-zero count after the release is a leak.
void expectEverythingReturned()
{
    foldReleasePools();
    layerfix::releasePools();
    EXPECT_EQ(foldPoolCount(0), 0);
    EXPECT_EQ(foldPoolCount(1), 0);
    EXPECT_EQ(foldPoolCount(2), 0);
    EXPECT_EQ(nodePoolCount(), 0);
    EXPECT_EQ(layerInfoPoolCount(), 0);
    EXPECT_EQ(contourPoolCount(), 0);
    for (int kind = 0; kind < ELEM_KIND_COUNT; kind++)
        EXPECT_EQ(elemPoolCount(kind), 0) << kind;
}

TEST_F(PanelContentsTest, AFailedBuildGivesEverythingBack)
{
    elemFreeList(&results);
    layerfix::insert(piece, layerfix::line(0, 25, 100, 25, 5000, 2));
    FoldStructure *s = build();
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(code, 8);
    nodeFreeTree(&piece);
    elemFreeList(&results);
    foldFreeDesign(&document);
    piecefix::freeDesign(&design);
    expectEverythingReturned();
}

TEST_F(PanelContentsTest, AHundredBuildsInOneDocument)
{
    for (int i = 0; i < 100; i++) {
        if (piece == nullptr)
            piece = piecefix::layerOf(piecefix::cartonPiece({40, 60}, 50));
        addLayer(piece, "ART", 21000, 1005, 11, piecefix::rectangle(20, 10, 70, 30, 14, 14, 14, 14));
        layerfix::insert(piece, layerfix::line(70, 10, 75, 10, 5000));
        FoldStructure *s = build();
        ASSERT_NE(s, nullptr) << i;
    }
    std::vector<const LayerNode *> top, pieces;
    layerfix::entries(document->root, &top);
    EXPECT_EQ(top.size(), 1u);
    layerfix::entries(find("UNFOLDED"), &pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(document->fold->structures->pieceLayer, pieces[0]);
    EXPECT_EQ(document->fold->structures->next, nullptr);
    foldFreeDesign(&document);
    piecefix::freeDesign(&design);
    expectEverythingReturned();
}

}  // namespace
