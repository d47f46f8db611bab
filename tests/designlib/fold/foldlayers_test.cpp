// Filing built pieces in the fold document: the layer tree and its keys,
// the outline group, print group numbering, a second build in the same
// document, and finding the layers again.
#include "designlib/fold/foldlayers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designlib/fold/folddoc.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/planar/chainlayer.h"
#include "support/layer_fixture.h"
#include "support/piece_builder.h"

namespace {

class FoldLayersTest : public layerfix::PoolTest {
protected:
    void SetUp() override
    {
        layerfix::PoolTest::SetUp();
        document = foldNewDesign();
    }
    void TearDown() override
    {
        foldFreeDesign(&document);
        foldReleasePools();
        layerfix::PoolTest::TearDown();
    }

    // A panel whose outline is the rectangle, with its outline layer.
    FoldPanel *panel(float x0, float x1)
    {
        FoldPanel *p = foldPanelNew();
        p->outline = piecefix::rectangle(x0, 0, x1, 50, 1, 2, 1, 2);
        layerBuild(p->outline, 1, &p->outsideLayer);
        return p;
    }

    // A structure of two panels appended to the document's list, as the
    // per-piece build leaves it before filing.
    FoldStructure *twoPanels()
    {
        FoldStructure *s = fstructNew();
        s->panels = panel(0, 40);
        s->panels->next = panel(40, 100);
        DesignElement *inside = layerfix::line(10, 10, 20, 10, 0, 1);
        s->panels->inside = inside;
        layerBuild(inside, 1, &s->panels->insideLayer);
        panelPrintGroupLayer(piecefix::layerOf(piecefix::rectangle(50, 10, 60, 20)), 1003, 10,
                             FOLD_GROUP_BACKPRINT, s->panels->next);
        fstructAppend(document, s);
        return s;
    }

    LayerNode *find(const char *path) { return layerFind(document, document->root, path); }

    Design *document = nullptr;
};

TEST_F(FoldLayersTest, FirstPieceLayersNamesAndKeys)
{
    FoldStructure *s = twoPanels();
    LayerNode *piece = piecefix::layerOf(piecefix::rectangle(0, 0, 100, 50));
    fstructFileLayers(document, s, piece);
    struct Case {
        const char *path;
        int key;
    } cases[] = {{"UNFOLDED", 100},
                 {"UNFOLDED:D1", 10},
                 {"UNFOLDED:D1:FACE1", 10},
                 {"UNFOLDED:D1:FACE2", 20},
                 {"UNFOLDED:D1:FACE1:OUTSIDE", 100},
                 {"UNFOLDED:D1:FACE1:INSIDE", 200},
                 {"UNFOLDED:D1:FACE1:PRINT", 300},
                 {"UNFOLDED:D1:FACE1:PRINT:JQ", 90},
                 {"UNFOLDED:D1:FACE2:OUTSIDE", 100},
                 {"UNFOLDED:D1:FACE2:PRINT:JQ", 90},
                 {"UNFOLDED:D1:FACE2:BACKPRINT", 400},
                 {"UNFOLDED:D1:FACE2:BACKPRINT:F1", 100}};
    for (const Case &c : cases) {
        LayerNode *layer = find(c.path);
        ASSERT_NE(layer, nullptr) << c.path;
        EXPECT_EQ(layer->lowKey, c.key) << c.path;
    }
    EXPECT_EQ(find("UNFOLDED:D1:FACE2:INSIDE"), nullptr);
    EXPECT_EQ(find("UNFOLDED:D1:FACE1:BACKPRINT"), nullptr);
    EXPECT_EQ(document->fold->unfoldedLayer, find("UNFOLDED"));
    EXPECT_EQ(document->fold->structureCount, 1);
    EXPECT_EQ(s->pieceLayer, find("UNFOLDED:D1"));

    // Panels point at their layers again, whatever moved during filing.
    FoldPanel *p1 = s->panels;
    EXPECT_EQ(p1->faceLayer, find("UNFOLDED:D1:FACE1"));
    EXPECT_EQ(p1->outsideLayer, find("UNFOLDED:D1:FACE1:OUTSIDE"));
    EXPECT_EQ(p1->insideLayer, find("UNFOLDED:D1:FACE1:INSIDE"));
    EXPECT_EQ(p1->printLayer, find("UNFOLDED:D1:FACE1:PRINT"));
    EXPECT_EQ(p1->next->backprintLayer, find("UNFOLDED:D1:FACE2:BACKPRINT"));
    EXPECT_EQ(elemCount(p1->outline), 4);
    EXPECT_EQ(p1->outlineKind, 1);
    ASSERT_NE(p1->inside, nullptr);
    EXPECT_EQ(p1->inside->line.seg.length, 10.0f);

    // The outline group: the outline's closed loop as type 14 pieces.
    LayerNode *jq = find("UNFOLDED:D1:FACE2:PRINT:JQ");
    EXPECT_EQ(jq->info->layerType, FOLD_OUTLINE_GROUP_TYPE);
    EXPECT_EQ(jq->info->attrCode, FOLD_GROUP_ATTR_CODE);
    DesignElement *loop = nullptr;
    nodeCollectElements(jq, &loop);
    EXPECT_EQ(elemCount(loop), 4);
    for (DesignElement *e = loop; e != nullptr; e = e->next)
        EXPECT_EQ(e->lineType, 14);
    EXPECT_NEAR(chainSignedArea(loop), 60 * 50, 1e-2);
}

TEST_F(FoldLayersTest, OutlineGroupLeavesHolesAndSpikesOut)
{
    FoldStructure *s = fstructNew();
    FoldPanel *p = foldPanelNew();
    // Outline with a spike on its bottom side and a hole.
    DesignElement *outline = nullptr, *tail = nullptr;
    piecefix::add(&outline, &tail, layerfix::line(0, 0, 5, 0));
    piecefix::add(&outline, &tail, layerfix::line(5, 0, 5, -3));
    piecefix::add(&outline, &tail, layerfix::line(5, -3, 5, 0));
    piecefix::add(&outline, &tail, layerfix::line(5, 0, 10, 0));
    piecefix::add(&outline, &tail, layerfix::line(10, 0, 10, 10));
    piecefix::add(&outline, &tail, layerfix::line(10, 10, 0, 10));
    piecefix::add(&outline, &tail, layerfix::line(0, 10, 0, 0));
    DesignElement *hole = piecefix::rectangle(3, 3, 6, 6);
    elemReverseList(&hole);
    elemConcat(hole, &outline);
    p->outline = outline;
    layerBuild(outline, 1, &p->outsideLayer);
    s->panels = p;
    fstructAppend(document, s);
    fstructFileLayers(document, s, nullptr);
    EXPECT_EQ(elemCount(s->panels->outline), 11) << "the outline itself is kept whole";
    DesignElement *loop = nullptr;
    nodeCollectElements(find("UNFOLDED:D1:FACE1:PRINT:JQ"), &loop);
    EXPECT_NEAR(chainSignedArea(loop), 100, 1e-3);
    float length = 0;
    for (DesignElement *e = loop; e != nullptr; e = e->next)
        length += e->line.seg.length;
    EXPECT_NEAR(length, 40, 1e-3);
}

TEST_F(FoldLayersTest, OutlineKindFromBridgesAndGaps)
{
    struct Case {
        const char *what;
        std::vector<std::vector<float>> lines;
        int lineTypeOfSecond;
        int expected;
    } cases[] = {
        {"closed", {{0, 0, 5, 0}, {5, 0, 5, 5}, {5, 5, 0, 0}}, 1, 1},
        {"one element", {{0, 0, 5, 0}}, 1, 1},
        {"a bridge", {{0, 0, 5, 0}, {5, 0, 5, 5}, {5, 5, 0, 0}}, 99, 2},
        {"a gap", {{0, 0, 5, 0}, {5, 0.01f, 5, 5}, {5, 5, 0, 0}}, 1, 2},
    };
    for (const Case &c : cases) {
        DesignElement *head = nullptr, *tail = nullptr;
        for (const auto &l : c.lines)
            piecefix::add(&head, &tail, layerfix::line(l[0], l[1], l[2], l[3]));
        if (head->next != nullptr)
            head->next->lineType = static_cast<int16_t>(c.lineTypeOfSecond);
        EXPECT_EQ(panelOutlineKind(head), c.expected) << c.what;
        elemFreeList(&head);
    }
}

TEST_F(FoldLayersTest, PrintGroupsAreNumberedUpToTheKeyLimit)
{
    FoldPanel *p = foldPanelNew();
    std::vector<std::string> names;
    for (int i = 0; i < 3; i++) {
        LayerNode *group = piecefix::layerOf(piecefix::rectangle(0, 0, 1, 1), "X");
        LayerInfo *info = panelPrintGroupLayer(group, 1005, 10, FOLD_GROUP_PRINT, p);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->layerType, 1005);
        names.push_back(std::string(info->name, 2));
    }
    EXPECT_EQ(names, std::vector<std::string>({"F1", "F2", "F3"}));
    EXPECT_EQ(layerLastKey(p->printLayer), 102);
    LayerInfo *back = panelPrintGroupLayer(piecefix::layerOf(piecefix::rectangle(0, 0, 1, 1)), 1003, 10,
                                           FOLD_GROUP_BACKPRINT, p);
    ASSERT_NE(p->backprintLayer, nullptr);
    EXPECT_EQ(std::string(back->name, 2), "F1");
    // The group keyed 28999 is made, the next one is not (and is freed).
    layerfix::sublayer(p->printLayer, "LAST", 28998);
    EXPECT_NE(panelPrintGroupLayer(piecefix::layerOf(piecefix::rectangle(0, 0, 1, 1)), 1005, 10,
                                   FOLD_GROUP_PRINT, p),
              nullptr);
    EXPECT_EQ(layerLastKey(p->printLayer), 28999);
    EXPECT_EQ(panelPrintGroupLayer(piecefix::layerOf(piecefix::rectangle(0, 0, 1, 1)), 1005, 10,
                                   FOLD_GROUP_PRINT, p),
              nullptr);
    EXPECT_EQ(layerLastKey(p->printLayer), 28999);
    nodeFreeTree(&p->printLayer);
    nodeFreeTree(&p->backprintLayer);
    foldPanelRelease(&p);
}

// A second build in the same document (after folding kept its structures
// out of the release) replaces the tree: one UNFOLDED, one D1, bound to the
// new panels.
TEST_F(FoldLayersTest, ASecondBuildReplacesTheUnfoldedTree)
{
    FoldStructure *first = twoPanels();
    fstructFileLayers(document, first, piecefix::layerOf(piecefix::rectangle(0, 0, 100, 50)));
    foldReleaseStructures(document);
    FoldStructure *second = twoPanels();
    fstructFileLayers(document, second, piecefix::layerOf(piecefix::rectangle(0, 0, 100, 50)));
    std::vector<const LayerNode *> top;
    layerfix::entries(document->root, &top);
    ASSERT_EQ(top.size(), 1u);
    LayerNode *unfolded = find("UNFOLDED");
    std::vector<const LayerNode *> pieces;
    layerfix::entries(unfolded, &pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(layerfix::name(pieces[0]), "D1");
    EXPECT_EQ(second->pieceLayer, pieces[0]);
    EXPECT_EQ(second->panels->outsideLayer, find("UNFOLDED:D1:FACE1:OUTSIDE"));
    DesignElement *outline = nullptr;
    nodeCollectElements(find("UNFOLDED:D1:FACE2:OUTSIDE"), &outline);
    EXPECT_EQ(second->panels->next->outline, outline);
}

TEST_F(FoldLayersTest, RelinkBorrowsAnEarlierLayerAndStopsAtTheFirst)
{
    FoldStructure *a = twoPanels();
    fstructFileLayers(document, a, piecefix::layerOf(piecefix::rectangle(0, 0, 100, 50)));
    // A second structure without a layer of its own borrows structure 1's.
    FoldStructure *b = fstructNew();
    b->pieceIndex = 2;
    fstructAppend(document, b);
    fstructRelinkLayers(document, nullptr);
    EXPECT_EQ(b->pieceLayer, find("UNFOLDED:D1"));
    EXPECT_EQ(b->pieceIndex, 1);

    // With structure 1's layer empty as well the search ends at 1.
    LayerNode *d1 = find("UNFOLDED:D1");
    nodeClear(d1);
    b->pieceIndex = 2;
    a->pieceIndex = 1;
    fstructRelinkLayers(document, nullptr);
    EXPECT_EQ(b->pieceIndex, 1);
    EXPECT_EQ(a->pieceIndex, 1);
    for (FoldPanel *p = a->panels; p != nullptr; p = p->next)
        EXPECT_EQ(p->faceLayer, nullptr);
}

}  // namespace
