// Panel search from fold lines: panels on both sides of creases, the gap
// steps, duplicates, rejected hinges, clockwise loops and outline mode.
#include "designlib/fold/panelsearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "designlib/doc/elemcurve.h"
#include "designlib/fold/folddoc.h"
#include "designlib/planar/chainlayer.h"
#include "support/layer_fixture.h"
#include "support/piece_builder.h"
#include "support/region_fixture.h"

namespace {

class PanelSearchTest : public layerfix::PoolTest {
protected:
    void SetUp() override
    {
        layerfix::PoolTest::SetUp();
        document = foldNewDesign();
        document->fold->closeGaps = 1.5625f;
        design = piecefix::newDesign();
        structure = fstructNew();
        failed = 0;
    }
    void TearDown() override
    {
        for (FoldPanel *p = structure->panels; p != nullptr; p = p->next)
            nodeFreeTree(&p->outsideLayer);
        FoldStructure *s = structure;
        fstructReleaseList(s, 0);
        nodeFreeTree(&piece);
        elemFreeList(&rejected);
        piecefix::freeDesign(&design);
        foldFreeDesign(&document);
        foldReleasePools();
        layerfix::PoolTest::TearDown();
    }

    // Numbers the elements (crease counters), makes a fold of every straight
    // crease and builds the piece layer.
    void usePiece(DesignElement *list)
    {
        int16_t counter = 0;
        for (DesignElement *e = list; e != nullptr; e = e->next)
            e->line.penWeight = ++counter;
        piece = piecefix::layerOf(list);
        DesignElement *all = nullptr;
        nodeCollectElements(piece, &all);
        for (DesignElement *e = all; e != nullptr; e = e->next) {
            if (!faceIsStraightCrease(e))
                continue;
            FoldLine *f = foldLineNew();
            f->crease = e;
            f->start[0] = e->line.seg.start.x;
            f->start[1] = e->line.seg.start.y;
            f->end[0] = e->line.seg.end.x;
            f->end[1] = e->line.seg.end.y;
            f->next = structure->folds;
            structure->folds = f;
        }
    }

    FoldLine *foldAtX(float x)
    {
        for (FoldLine *f = structure->folds; f != nullptr; f = f->next)
            if (f->start[0] == x)
                return f;
        return nullptr;
    }

    void search(Point2 start, Point2 end, int mode = FACE_MODE_FOLD)
    {
        Point2 probe = {(start.x + end.x) / 2, (start.y + end.y) / 2};
        faceFindPanel(document, design, piece, structure, &start, &end, &probe, mode, &failed, &rejected);
    }

    int panelCount()
    {
        int n = 0;
        for (FoldPanel *p = structure->panels; p != nullptr; p = p->next)
            n++;
        return n;
    }

    Design *document = nullptr;
    Design *design = nullptr;
    FoldStructure *structure = nullptr;
    LayerNode *piece = nullptr;
    DesignElement *rejected = nullptr;
    int failed = 0;
};

// 100 x 50 cut with creases (line type 2, upwards) at x = 40 and x = 70.
DesignElement *twoCreases()
{
    DesignElement *list = piecefix::cartonPiece({40, 30, 30}, 50);
    return list;
}

TEST_F(PanelSearchTest, BothSidesOfCreasesGiveOnePanelEach)
{
    usePiece(twoCreases());
    FoldLine *left = foldAtX(40), *right = foldAtX(70);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    search({40, 0}, {40, 50});  // towards the left: panel 0..40
    search({40, 50}, {40, 0});  // the middle panel from the left crease
    search({70, 0}, {70, 50});  // the middle panel again: a duplicate
    search({70, 50}, {70, 0});  // panel 70..100
    ASSERT_EQ(panelCount(), 3);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(rejected, nullptr);
    struct Case {
        float xmin, xmax;
    } cases[] = {{0, 40}, {40, 70}, {70, 100}};
    FoldPanel *p = structure->panels;
    for (const Case &c : cases) {
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(chainSignedArea(p->outline), (c.xmax - c.xmin) * 50, 1e-2) << c.xmin;
        EXPECT_EQ(p->fallback, 0);
        EXPECT_NE(p->outsideLayer, nullptr);
        for (DesignElement *e = p->outline; e != nullptr; e = e->next)
            EXPECT_EQ(e->line.penWeight, 0) << "counters are cleared";
        p = p->next;
    }
    FoldPanel *first = structure->panels, *middle = first->next, *last = middle->next;
    // The crease upwards runs down the middle panel's left side: B there.
    EXPECT_EQ(left->panelA, first);
    EXPECT_EQ(left->panelB, middle);
    EXPECT_EQ(right->panelA, middle);
    EXPECT_EQ(right->panelB, last);
    ASSERT_NE(left->edgeA, nullptr);
    EXPECT_GT(left->edgeA->line.seg.end.y, left->edgeA->line.seg.start.y);
    EXPECT_LT(left->edgeB->line.seg.end.y, left->edgeB->line.seg.start.y);
    EXPECT_NEAR(left->edgeA->line.seg.length, 50, 1e-3) << "the probe's two halves are joined";
}

// Searches sharing one piece's elements find what each finds with its own:
// the same outlines element by element, the same fold edges, and the piece
// lines a panel used up are used up (pen weight 0) for the searches after
// it, as read in place.
TEST_F(PanelSearchTest, SearchesSharingThePieceElementsFindWhatEachFindsAlone)
{
    const Point2 hinges[][2] = {{{40, 0}, {40, 50}}, {{40, 50}, {40, 0}}, {{70, 0}, {70, 50}}, {{70, 50}, {70, 0}}};
    struct Run {
        LayerNode *piece;
        FoldStructure *structure;
    } runs[2];
    for (int shared = 0; shared < 2; shared++) {
        usePiece(twoCreases());
        FacePieceElements elements(design, piece);
        for (const auto &h : hinges) {
            Point2 probe = {(h[0].x + h[1].x) / 2, (h[0].y + h[1].y) / 2};
            faceFindPanel(document, design, piece, structure, &h[0], &h[1], &probe, FACE_MODE_FOLD, &failed,
                          &rejected, shared ? &elements : nullptr);
        }
        runs[shared] = {piece, structure};
        piece = nullptr;
        structure = fstructNew();
    }
    int panels = 0;
    for (FoldPanel *p = runs[0].structure->panels, *q = runs[1].structure->panels; p != nullptr || q != nullptr;
         p = p->next, q = q->next, panels++) {
        ASSERT_TRUE(p != nullptr && q != nullptr);
        const DesignElement *e = p->outline, *f = q->outline;
        for (; e != nullptr && f != nullptr; e = e->next, f = f->next) {
            EXPECT_EQ(e->lineType, f->lineType);
            EXPECT_EQ(e->line.seg.start.x, f->line.seg.start.x);
            EXPECT_EQ(e->line.seg.start.y, f->line.seg.start.y);
            EXPECT_EQ(e->line.seg.end.x, f->line.seg.end.x);
            EXPECT_EQ(e->line.seg.end.y, f->line.seg.end.y);
        }
        EXPECT_TRUE(e == nullptr && f == nullptr) << "outlines of one length";
    }
    EXPECT_EQ(panels, 3);
    for (FoldLine *f = runs[0].structure->folds, *g = runs[1].structure->folds; f != nullptr && g != nullptr;
         f = f->next, g = g->next) {
        EXPECT_EQ(f->edgeA != nullptr, g->edgeA != nullptr);
        EXPECT_EQ(f->edgeB != nullptr, g->edgeB != nullptr);
    }
    DesignElement *mine = nullptr, *theirs = nullptr;
    nodeCollectElements(runs[0].piece, &mine);
    nodeCollectElements(runs[1].piece, &theirs);
    int usedUp = 0;
    for (; mine != nullptr && theirs != nullptr; mine = mine->next, theirs = theirs->next) {
        EXPECT_EQ(mine->line.penWeight, theirs->line.penWeight);
        usedUp += mine->line.penWeight == 0 ? 1 : 0;
    }
    EXPECT_GT(usedUp, 0);
    for (Run &r : runs) {
        for (FoldPanel *p = r.structure->panels; p != nullptr; p = p->next)
            nodeFreeTree(&p->outsideLayer);
        fstructReleaseList(r.structure, 0);
        nodeFreeTree(&r.piece);
    }
}

TEST_F(PanelSearchTest, StepListsFollowTheGapDistance)
{
    struct Case {
        float g;
        std::vector<float> steps;
    } cases[] = {
        {0.5f, {0.5f}},
        {2.2f, {0.795f, 1.5875f, 2.0f, 2.2f}},
        {5.0f, {0.795f, 1.5875f, 2.0f, 2.5f, 3.0f, 5.0f}},
        {0.795f, {0.795f, 0.795f}},
    };
    for (const Case &c : cases) {
        float steps[6];
        int n = faceStepList(c.g, steps);
        EXPECT_EQ(std::vector<float>(steps, steps + n), c.steps) << c.g;
    }
}

TEST_F(PanelSearchTest, SmallOrMissingLoopsRejectTheHinge)
{
    struct Case {
        const char *what;
        std::vector<std::vector<float>> cuts;
        Point2 start, end;
    } cases[] = {
        // 0.3 x 0.3: below 10 x step at every step.
        {"too small", {{0, 0, 0.3f, 0}, {0.3f, 0.3f, 0, 0.3f}, {0, 0.3f, 0, 0}}, {0.3f, 0}, {0.3f, 0.3f}},
        {"no loop", {{0, 0, 10, 0}, {10, 10, 0, 10}}, {10, 0}, {10, 1}},
    };
    for (const Case &c : cases) {
        DesignElement *list = nullptr, *tail = nullptr;
        for (const auto &l : c.cuts)
            piecefix::add(&list, &tail, layerfix::line(l[0], l[1], l[2], l[3]));
        piecefix::add(&list, &tail, layerfix::line(c.start.x, c.start.y, c.end.x, c.end.y, 0, 2));
        usePiece(list);
        search(c.start, c.end);
        EXPECT_EQ(panelCount(), 0) << c.what;
        EXPECT_EQ(failed, 1) << c.what;
        ASSERT_NE(rejected, nullptr) << c.what;
        EXPECT_EQ(rejected->lineType, FACE_REJECTED_TYPE);
        EXPECT_EQ(rejected->line.seg.start.x, c.start.x);
        EXPECT_EQ(rejected->line.seg.end.y, c.end.y);
        TearDown();
        SetUp();
    }
}

// Heading down the right-hand cut and turning left walks round the piece
// clockwise: a stand-in panel for a long hinge, nothing for a short one;
// outline mode turns it round and takes it as the result.
TEST_F(PanelSearchTest, ClockwiseLoopsStandInOnlyForLongHingesOrReverseInOutlineMode)
{
    struct Case {
        const char *what;
        float y0, y1;
        int mode;
        int panels;
        int fallback;
        bool rejectedLine;
    } cases[] = {
        {"long hinge", 50, 0, FACE_MODE_FOLD, 1, 1, true},
        {"short hinge", 30, 29, FACE_MODE_FOLD, 0, 0, true},
        {"outline mode", 50, 0, FACE_MODE_OUTLINE, 1, 0, false},
    };
    for (const Case &c : cases) {
        usePiece(piecefix::rectangle(0, 0, 100, 50));
        search({100, c.y0}, {100, c.y1}, c.mode);
        ASSERT_EQ(panelCount(), c.panels) << c.what;
        EXPECT_EQ(rejected != nullptr, c.rejectedLine) << c.what;
        if (c.panels == 1) {
            EXPECT_EQ(structure->panels->fallback, c.fallback) << c.what;
            float area = chainSignedArea(structure->panels->outline);
            EXPECT_NEAR(std::fabs(area), 5000, 1e-2) << c.what;
            EXPECT_EQ(area > 0, c.mode == FACE_MODE_OUTLINE) << c.what;
        } else {
            EXPECT_EQ(failed, 1) << c.what;
        }
        TearDown();
        SetUp();
    }
}

TEST_F(PanelSearchTest, CentroidAndRetraceHelpers)
{
    DesignElement *list = piecefix::rectangle(0, 0, 4, 2);
    Point2 centre;
    float length;
    chainCentroid(list, &centre, &length);
    EXPECT_FLOAT_EQ(centre.x, 2);
    EXPECT_FLOAT_EQ(centre.y, 1);
    EXPECT_FLOAT_EQ(length, 12);
    DesignElement *back = layerfix::line(4, 0, 0, 0);
    EXPECT_TRUE(elemRetracedBy(list, back));
    EXPECT_FALSE(elemRetracedBy(list, list->next));
    DesignElement *arc = layerfix::arc(0, 0, 1, 0, 1);
    EXPECT_FALSE(elemRetracedBy(list, arc)) << "an arc does not retrace a line";
    // Adjacent pair, and an element that is not a line/arc.
    EXPECT_FALSE(chainSlitTooNarrow(list, 1.5875f, list, list->next, list->next, list));
    DesignElement *text = layerfix::text(0, 0);
    EXPECT_FALSE(chainSlitTooNarrow(list, 1.5875f, text, nullptr, back, nullptr));
    elemFree(&text);
    elemFree(&arc);
    elemFree(&back);
    elemFreeList(&list);
}

// Retraces are found through a grid of start points: every pair the plain
// scan of all pairs finds, in its order, however the ends sit across the
// grid's cells, and also where the points are too far out to be filed.
std::vector<std::vector<int>> retraceIndices(DesignElement *chain)
{
    std::vector<DesignElement *> items = layerfix::listOf(chain);
    auto indexOf = [&](const DesignElement *e) {
        return static_cast<int>(std::find(items.begin(), items.end(), e) - items.begin());
    };
    std::vector<std::vector<int>> out;
    for (const ChainRetrace &r : chainRetraces(chain))
        out.push_back({indexOf(r.e), indexOf(r.f), indexOf(r.fPrev)});
    return out;
}

// The definition: f after e, f not the chain's last, f retracing e.
std::vector<std::vector<int>> retracesByEveryPair(DesignElement *chain)
{
    std::vector<DesignElement *> items = layerfix::listOf(chain);
    std::vector<std::vector<int>> out;
    int count = static_cast<int>(items.size());
    for (int i = 0; i < count; i++)
        for (int j = i + 1; j < count - 1; j++)
            if (elemRetracedBy(items[i], items[j]))
                out.push_back({i, j, j - 1});
    return out;
}

// Lines through the points, then back through them with each point moved
// by (dx, dy).
DesignElement *outAndBack(const std::vector<Point2> &points, float dx, float dy)
{
    DesignElement *head = nullptr;
    for (size_t i = 0; i + 1 < points.size(); i++)
        elemAppend(&head, layerfix::line(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y));
    for (size_t i = points.size() - 1; i > 0; i--)
        elemAppend(&head, layerfix::line(points[i].x + dx, points[i].y + dy, points[i - 1].x + dx,
                                         points[i - 1].y + dy));
    return head;
}

TEST_F(PanelSearchTest, RetracesAreThoseOfTheScanOverEveryPair)
{
    // Teeth whose corners sit on and beside the grid's cell borders (a
    // multiple of four point tolerances), walked out and back.
    std::vector<Point2> teeth;
    for (int i = 0; i < 40; i++)
        teeth.push_back({0.02f * i + (i % 3 == 0 ? 0.0f : 0.0001f * (i % 7)), i % 2 ? 0.02f : -0.0399f});
    std::vector<Point2> far;
    for (int i = 0; i < 6; i++)
        far.push_back({3e12f + 1e9f * i, -7e11f * (i % 2)});
    const struct {
        const char *what;
        std::vector<Point2> points;
        float dx, dy;
        int expected;  // -1: only as the scan finds
    } cases[] = {
        // The last element retraces the first, which is the seam's business.
        {"exact out and back", teeth, 0, 0, 38},
        {"back a little less than the tolerance off", teeth, 0.0049f, -0.0049f, 38},
        {"back across a cell border the other way", teeth, -0.0049f, 0.0049f, 38},
        {"back a little more than the tolerance off", teeth, 0.0052f, 0, 0},
        {"points past the grid's reach", far, 0, 0, 4},
    };
    for (const auto &c : cases) {
        DesignElement *chain = outAndBack(c.points, c.dx, c.dy);
        std::vector<std::vector<int>> found = retraceIndices(chain);
        EXPECT_EQ(found, retracesByEveryPair(chain)) << c.what;
        if (c.expected >= 0) {
            EXPECT_EQ(static_cast<int>(found.size()), c.expected) << c.what;
        }
        elemFreeList(&chain);
    }

    // Seeded chains of lines, Beziers, texts and lines with an
    // infinite end between a few shared points, so that one end meets many
    // starts and several retraces share elements.
    std::mt19937 random(71);
    const Point2 corners[] = {{0, 0}, {0.0199f, 0}, {0.0201f, 0.004f}, {1, 1}, {1.004f, 0.996f}, {-5, 2}};
    const float inf = std::numeric_limits<float>::infinity();
    for (int round = 0; round < 20; round++) {
        DesignElement *chain = nullptr;
        for (int k = 0; k < 150; k++) {
            Point2 a = corners[random() % 6], b = corners[random() % 6];
            switch (random() % 6) {
            case 0:
                elemAppend(&chain, regionfix::bezier(a, {a.x, b.y}, {b.x, a.y}, b));
                break;
            case 1:
                elemAppend(&chain, layerfix::text(a.x, a.y));
                break;
            case 2:
                elemAppend(&chain, layerfix::line(a.x, a.y, inf, b.y));
                break;
            default:
                elemAppend(&chain, layerfix::line(a.x, a.y, b.x, b.y));
                break;
            }
        }
        std::vector<std::vector<int>> expected = retracesByEveryPair(chain);
        EXPECT_FALSE(expected.empty()) << "round " << round;
        EXPECT_EQ(retraceIndices(chain), expected) << "round " << round;
        elemFreeList(&chain);
    }
}

}  // namespace
