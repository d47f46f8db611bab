// Per-piece fold build: folds and panels of small pieces, result codes,
// the fold table, bridging cuts, fold sorting and the release of failed
// builds.
#include "designlib/fold/piecebuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "designlib/doc/dvar.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/doc/query.h"
#include "designlib/fold/foldchain.h"
#include "designlib/fold/foldlayers.h"
#include "support/layer_fixture.h"
#include "support/piece_builder.h"

namespace {

class PieceBuildTest : public layerfix::PoolTest {
protected:
    void SetUp() override
    {
        layerfix::PoolTest::SetUp();
        document = foldNewDesign();
        document->fold->closeGaps = 1.5625f;
        design = piecefix::newDesign();
        document->fold->variablesSource = design;
        gaps = {1.5625f, 3.175f, 8.0f};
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

    FoldStructure *build(DesignElement *list, int strict = 1)
    {
        piece = piecefix::layerOf(list);
        FoldStructure *s =
            fstructBuildPiece(document, design, piece, 0.5f, 0.1f, &gaps, "", strict, &code, &results);
        if (s != nullptr)
            piece = nullptr;  // now the document's "UNFOLDED"
        return s;
    }

    static int count(const FoldPanel *p)
    {
        int n = 0;
        for (; p != nullptr; p = p->next)
            n++;
        return n;
    }

    Design *document = nullptr;
    Design *design = nullptr;
    LayerNode *piece = nullptr;
    DesignElement *results = nullptr;
    GapSettings gaps;
    int code = -1;
};

TEST_F(PieceBuildTest, OneCreaseGivesTwoPanelsAndOneFold)
{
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
    EXPECT_EQ(s->panels->outsideLayer, layerFind(document, document->root, "UNFOLDED:D1:FACE1:OUTSIDE"));
    EXPECT_NE(layerFind(document, document->root, "UNFOLDED:D1:FACE2:PRINT:JQ"), nullptr);
    EXPECT_EQ(s->outsideMaterial.colour, 0xC8C8C8);
    EXPECT_EQ(s->insideMaterial.colour, 0xB3BFC6);
    EXPECT_STREQ(s->sourcePath, "/designs/test.box");
}

}  // namespace
