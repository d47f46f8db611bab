// Loop tools of the outline analysis and the numbering of structures and
// folds: lengths and sizes of contour lists, rotating chains, narrow holes,
// splitting a loop where it touches itself, pieces from loops.
#include "designlib/fold/loopsplit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "designlib/core/xform.h"
#include "designlib/doc/chain.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/fold/folddoc.h"
#include "designlib/planar/chainlayer.h"
#include "support/layer_fixture.h"
#include "support/piece_builder.h"

namespace {

Contour *loopOf(DesignElement *list, bool tree = true)
{
    Contour *c = nullptr;
    contourNew(&c);
    c->elements = list;
    if (tree)
        layerBuild(list, 0, &c->tree);
    return c;
}

int count(const Contour *c)
{
    int n = 0;
    for (; c != nullptr; c = c->next)
        n++;
    return n;
}

class LoopSplitTest : public layerfix::PoolTest {
protected:
    void TearDown() override
    {
        contourFreeList(&loops);
        foldFreeDesign(&document);
        foldReleasePools();
        contourReleasePool();
        layerfix::PoolTest::TearDown();
    }
    Contour *loops = nullptr;
    Design *document = nullptr;
};

TEST_F(LoopSplitTest, ListLengthAndSmallLoopsDropped)
{
    struct Case {
        float x1, y1;
        bool kept;
    } cases[] = {{10, 10, true}, {1.5f, 50, false}, {50, 1.5f, false}, {2.5f, 2.5f, false}, {4, 4, true}};
    float want = 0;
    for (const Case &c : cases) {
        contourAppend(loopOf(piecefix::rectangle(0, 0, c.x1, c.y1)), &loops);
        want += 2 * (c.x1 + c.y1);
    }
    EXPECT_NEAR(contourListLength(loops), want, 1e-3);
    EXPECT_EQ(contourListLength(nullptr), 0.0f);
    // Size 2 drops the thin ones; factor 2 drops 2.5 x 2.5 (6.25 < 10) and
    // keeps 4 x 4 (16, not below 16).
    contourDropSmall(2, 2.0f, &loops);
    std::vector<float> widths;
    for (Contour *c = loops; c != nullptr; c = c->next) {
        BBox b;
        elemListBBox(c->elements, &b);
        widths.push_back(b.xmax - b.xmin);
    }
    EXPECT_EQ(widths, (std::vector<float>{10, 4}));
}

TEST_F(LoopSplitTest, RotateStartsTheChainAtTheNearestPoint)
{
    DesignElement *chain = piecefix::rectangle(0, 0, 10, 10);
    Point2 p = {10.5f, 4};
    chainRotateToPoint(&p, &chain);
    Point2 s, e;
    chainEnds(chain, &s, &e);
    EXPECT_NEAR(s.x, 10, 1e-4);
    EXPECT_NEAR(s.y, 4, 1e-4);
    EXPECT_NEAR(e.x, 10, 1e-4);
    EXPECT_NEAR(e.y, 4, 1e-4);
    EXPECT_NEAR(elemListLength(chain), 40, 1e-3);
    EXPECT_NEAR(std::fabs(chainSignedArea(chain)), 100, 1e-2);
    elemFreeList(&chain);
}

TEST_F(LoopSplitTest, NarrowHolesAreThoseTheOffsetEats)
{
    struct Case {
        float w, h;
        bool narrow;
    } cases[] = {{8, 100, true}, {100, 100, false}, {30, 30, true}, {60, 60, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.w);
        DesignElement *chain = piecefix::rectangle(0, 0, c.w, c.h);
        EXPECT_EQ(chainIsNarrow(chain), c.narrow);
        // A clockwise copy gives the same answer and the chain is untouched.
        elemReverseList(&chain);
        EXPECT_EQ(chainIsNarrow(chain), c.narrow);
        EXPECT_NEAR(std::fabs(chainSignedArea(chain)), c.w * c.h, 1e-1);
        elemFreeList(&chain);
    }
}

TEST_F(LoopSplitTest, LoopTouchingItselfSplitsInTwo)
{
    // Two squares meeting at (10, 0): a figure eight drawn as one loop.
    DesignElement *head = nullptr, *tail = nullptr;
    float pts[][2] = {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 0}, {0, 10}, {0, 0}};
    for (int i = 0; i + 1 < 7; i++)
        piecefix::add(&head, &tail, layerfix::line(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], 0, 1));
    loops = loopOf(head);
    ASSERT_TRUE(loopSplitAtTouch(loops));
    ASSERT_EQ(count(loops), 2);
    EXPECT_EQ(elemCount(loops->elements), 3);
    EXPECT_EQ(elemCount(loops->next->elements), 3);
    EXPECT_NE(loops->tree, nullptr);
    EXPECT_NE(loops->next->tree, nullptr);
    for (Contour *c = loops; c != nullptr; c = c->next)
        EXPECT_FALSE(chainHasGap(c->elements));
    // A plain square does not touch itself.
    Contour *square = loopOf(piecefix::rectangle(0, 0, 5, 5));
    EXPECT_FALSE(loopSplitAtTouch(square));
    contourFree(&square);
}

TEST_F(LoopSplitTest, PiecesFromLoopsKeepOrderAndSkipEmptyLoops)
{
    contourAppend(loopOf(piecefix::rectangle(0, 0, 10, 10)), &loops);
    contourAppend(loopOf(nullptr, false), &loops);
    contourAppend(loopOf(piecefix::rectangle(20, 0, 30, 10)), &loops);
    FoldPanel *pieces = nullptr;
    EXPECT_EQ(fstructPiecesFromLoops(&loops, &pieces), 2);
    EXPECT_EQ(loops, nullptr);
    ASSERT_NE(pieces, nullptr);
    ASSERT_NE(pieces->next, nullptr);
    EXPECT_EQ(pieces->next->next, nullptr);
    EXPECT_NEAR(pieces->outline->line.seg.start.x, 0, 1e-6);
    EXPECT_NEAR(pieces->next->outline->line.seg.start.x, 20, 1e-6);
    for (FoldPanel *p = pieces; p != nullptr; p = p->next) {
        EXPECT_EQ(p->outsideLayer, p->faceLayer);
        EXPECT_NE(p->faceLayer, nullptr);
        EXPECT_EQ(p->fallback, 0);
        nodeFreeTree(&p->faceLayer);
    }
    foldPanelReleaseList(&pieces);
}

TEST_F(LoopSplitTest, FoldNumbersFillGapsAndRepeats)
{
    struct Case {
        std::vector<int> orders;
        std::vector<bool> open;
        std::vector<int> want;
    } cases[] = {
        {{0, 2, 0, 2}, {false, false, false, false}, {3, 2, 4, 5}},
        {{0, 0, 0}, {false, false, false}, {1, 2, 3}},
        {{5, -1, 7, 0}, {false, true, false, false}, {5, -1, 7, 8}},
        {{1, 1, 1}, {false, false, false}, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        foldFreeDesign(&document);
        document = foldNewDesign();
        FoldStructure *s = fstructNew();
        fstructAppend(document, s);
        FoldLine **link = &s->foldOrder;
        std::vector<FoldLine *> folds;
        for (size_t i = 0; i < c.orders.size(); i++) {
            FoldLine *f = foldLineNew();
            f->order = static_cast<int16_t>(c.orders[i]);
            f->open = c.open[i];
            f->next = s->folds;
            s->folds = f;
            *link = f;
            link = &f->orderNext;
            folds.push_back(f);
        }
        fstructNumberFolds(document);
        std::vector<int> got;
        for (FoldLine *f : folds)
            got.push_back(f->order);
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(LoopSplitTest, StructuresWithoutGroupNumberThemselves)
{
    document = foldNewDesign();
    FoldStructure *a = fstructNew(), *b = fstructNew(), *c = fstructNew();
    fstructAppend(document, a);
    fstructAppend(document, b);
    fstructAppend(document, c);
    b->layerOwner = a;
    b->pieceIndex = 1;
    fstructNumberStructures(document);
    EXPECT_EQ(a->layerOwner, a);
    EXPECT_EQ(a->pieceIndex, 1);
    EXPECT_EQ(b->layerOwner, a);
    EXPECT_EQ(b->pieceIndex, 1);
    EXPECT_EQ(c->layerOwner, c);
    EXPECT_EQ(c->pieceIndex, 3);
}

}  // namespace
