// Base panel and folding on structures made by hand: the hinge offset for
// board thickness, fold order with cycles and twins, placements of panels
// about their hinges, the base-panel choice from the design's words and
// the stored base placement.
#include "designlib/fold/basepanel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "designlib/doc/dvar.h"
#include "support/fold_doc_fixture.h"
#include "support/layer_builders.h"

namespace {

const float kRightAngle = 1.5707961f;  // 90 x 0.01745329, as the interface stores it

struct HingeOffsetCase {
    const char *what;
    float angle;
    int lineType;
    float caliper;
    float liner;
    int fluted;
    float expected;
};

TEST(BasePanelHingeOffset, FollowsAngleCreaseTypeAndBoard)
{
    const HingeOffsetCase cases[] = {
        // 0.5 x (0.5 - 0.1 / 0.5)
        {"plain crease upright", kRightAngle, 2, 0.5f, 0.1f, 0, 0.15f},
        // g = 1: 0.25 x 1 x 2 = 0.5 of the caliper
        {"plain crease folded flat back", 0.0f, 2, 0.5f, 0.1f, 0, 0.25f},
        {"plain crease unfolded", 3.14159265f, 2, 0.5f, 0.1f, 0, 0.15f},
        // g = 0.5: 0.25 x 0.25 x 1.5 + 0.5 x 0.3 = 0.24375
        {"plain crease at 45 degrees", 0.78539816f, 2, 0.5f, 0.1f, 0, 0.121875f},
        // the scored factor 0.43 stays above v = 0.30875
        {"scored crease at 45 degrees", 0.78539816f, 4, 0.5f, 0.1f, 0, 0.215f},
        // at 0 the curve's 0.5 is above 0.43 and wins
        {"scored crease folded flat back", 0.0f, 4, 0.5f, 0.1f, 0, 0.25f},
        // negative angle: g = 0.5, -0.25 x 0.25 x 1.5
        {"plain crease turned back 45 degrees", -0.78539816f, 2, 0.5f, 0.1f, 0, -0.046875f},
        {"plain crease turned back 115 degrees", -2.0f, 2, 0.5f, 0.1f, 0, 0.0f},
        // below -3.125884239 the angle comes round to about +pi
        {"plain crease at minus pi", -3.14159265f, 2, 0.5f, 0.1f, 0, 0.15f},
        // reversed: the angle is negated and so is the offset
        {"reversed crease upright", -kRightAngle, 8, 0.5f, 0.1f, 0, -0.15f},
        // reversed 0 becomes -1e-7: g = 1, f = -0.5, negated
        {"reversed scored crease at 0", 0.0f, 9, 0.5f, 0.1f, 0, 0.25f},
        // on fluted board 9 is not reversed and 4 is
        {"fluted 9 unfolded", 3.14159265f, 9, 0.5f, 0.1f, 1, 0.215f},
        {"fluted 4 upright the other way", -kRightAngle, 4, 0.5f, 0.1f, 1, -0.215f},
        {"thin board unfolded", 3.14159265f, 2, 0.004f, 0.0f, 0, 0.0f},
    };
    for (const HingeOffsetCase &c : cases)
        EXPECT_NEAR(foldHingeOffset(c.angle, c.lineType, c.caliper, c.liner, c.fluted), c.expected, 1e-5)
            << c.what;
}

class BasePanelTest : public foldfix::FoldDocTest {
protected:
    void TearDown() override
    {
        elemFreeList(&edges);
        foldfix::FoldDocTest::TearDown();
    }

    // A structure of n panels filed in the document, each placed at the
    // identity, as the build leaves them.
    FoldStructure *makeStructure(int n)
    {
        s = fstructNew();
        fstructAppend(document, s);
        panels.clear();
        FoldPanel **link = &s->panels;
        for (int i = 0; i < n; i++) {
            FoldPanel *p = foldPanelNew();
            faceIdentity(p->placement);
            *link = p;
            link = &p->next;
            panels.push_back(p);
        }
        s->panelCount = static_cast<int16_t>(n);
        return s;
    }

    // A fold from panel a (0-based, on the left of start -> end) to panel b,
    // with edge elements of the line type on both sides.
    FoldLine *addFold(int a, int b, float x0, float y0, float x1, float y1, float angle = kRightAngle,
                      int edgeType = 2, const char *name = nullptr)
    {
        FoldLine *f = foldLineNew();
        f->panelA = a >= 0 ? panels[a] : nullptr;
        f->panelB = b >= 0 ? panels[b] : nullptr;
        f->start[0] = x0;
        f->start[1] = y0;
        f->end[0] = x1;
        f->end[1] = y1;
        f->middle[0] = (x0 + x1) / 2;
        f->middle[1] = (y0 + y1) / 2;
        float length = std::hypot(x1 - x0, y1 - y0);
        f->direction[0] = (x1 - x0) / length;
        f->direction[1] = (y1 - y0) / length;
        f->angle = angle;
        f->edgeA = layerfix::line(x0, y0, x1, y1, 0, edgeType);
        f->edgeB = layerfix::line(x1, y1, x0, y0, 0, edgeType);
        elemAppend(&edges, f->edgeA);
        elemAppend(&edges, f->edgeB);
        if (name != nullptr) {
            f->name = static_cast<char *>(std::malloc(std::strlen(name) + 1));
            std::strcpy(f->name, name);
        }
        FoldLine **link = &s->folds;
        while (*link != nullptr)
            link = &(*link)->next;
        *link = f;
        s->foldCount++;
        return f;
    }

    // A tray: base (0,0)-(100,60) and walls 30 deep. The bottom and top
    // folds are drawn from the wall's side, so ordering has to turn them.
    void makeTray()
    {
        makeStructure(5);  // base, bottom, right, top, left
        addFold(1, 0, 100, 0, 0, 0);
        addFold(0, 2, 100, 0, 100, 60);
        addFold(3, 0, 0, 60, 100, 60);
        addFold(0, 4, 0, 60, 0, 0);
    }

    static std::array<float, 3> place(const FoldPanel *p, float x, float y)
    {
        const float flat[3] = {x, y, 0};
        std::array<float, 3> out;
        faceTransformPoint(flat, p->placement, out.data());
        return out;
    }

    static void expectAt(const FoldPanel *p, float x, float y, std::array<float, 3> want, const char *what)
    {
        std::array<float, 3> got = place(p, x, y);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(got[i], want[i], 1e-3) << what << " (" << x << ", " << y << ") axis " << i;
    }

    static int countOpen(const FoldStructure *st)
    {
        int n = 0;
        for (const FoldLine *f = st->folds; f != nullptr; f = f->next)
            n += f->open;
        return n;
    }

    FoldStructure *s = nullptr;
    std::vector<FoldPanel *> panels;
    DesignElement *edges = nullptr;
};

// ---- Placing panels ----------------------------------------------------------------

TEST_F(BasePanelTest, TrayWallsStandAboutTheirHingesAtEachAngle)
{
    makeTray();
    document->fold->applyThickness = 0;
    foldSetLastBuild(s);
    ASSERT_EQ(fstructFoldFromPanel(document, s, panels[0]), 1);
    EXPECT_EQ(foldLastBuild(), nullptr);  // taken over from the engine
    EXPECT_EQ(s->basePanel, panels[0]);
    EXPECT_EQ(countOpen(s), 0);
    for (const FoldLine *f = s->folds; f != nullptr; f = f->next)
        EXPECT_EQ(f->panelA, panels[0]) << "every fold turned to run from the base";

    struct Corner {
        int panel;
        float x, y;
        std::array<float, 3> at90, at120;
    };
    const Corner corners[] = {
        {0, 100, 60, {100, 60, 0}, {100, 60, 0}},        {1, 0, -30, {0, 0, 30}, {0, -15, 25.981f}},
        {3, 100, 90, {100, 60, 30}, {100, 75, 25.981f}}, {4, -30, 60, {0, 60, 30}, {-15, 60, 25.981f}},
        {2, 130, 0, {100, 0, 30}, {115, 0, 25.981f}},
    };
    for (const Corner &c : corners)
        expectAt(panels[c.panel], c.x, c.y, c.at90, "at 90");

    for (FoldLine *f = s->folds; f != nullptr; f = f->next)
        f->angle = static_cast<float>(120 * 0.01745329);
    fstructPlacePanels(document, s);
    for (const Corner &c : corners)
        expectAt(panels[c.panel], c.x, c.y, c.at120, "at 120");

    // Flat (pi) leaves every wall in the base's plane; a reversed angle
    // turns it below.
    for (FoldLine *f = s->folds; f != nullptr; f = f->next)
        f->angle = 3.14159265f;
    fstructPlacePanels(document, s);
    expectAt(panels[1], 0, -30, {0, -30, 0}, "flat");
    for (FoldLine *f = s->folds; f != nullptr; f = f->next)
        f->angle = -kRightAngle;
    fstructPlacePanels(document, s);
    expectAt(panels[1], 0, -30, {0, 0, -30}, "reversed");
    expectAt(panels[2], 130, 0, {100, 0, -30}, "reversed");
}

TEST_F(BasePanelTest, PanelsComposeOutwardAlongAChain)
{
    makeTray();
    // A lid on the bottom wall, hinged at y = -30, 20 deep.
    panels.push_back(foldPanelNew());
    faceIdentity(panels[5]->placement);
    panels[4]->next = panels[5];
    s->panelCount = 6;
    addFold(1, 5, 0, -30, 100, -30);
    document->fold->applyThickness = 0;
    fstructFoldFromPanel(document, s, panels[0]);
    expectAt(panels[5], 0, -50, {0, 20, 30}, "lid over the base");
    expectAt(panels[5], 100, -40, {100, 10, 30}, "lid over the base");
    // Folding from the lid keeps the lid flat and carries the base.
    fstructFoldFromPanel(document, s, panels[5]);
    expectAt(panels[5], 0, -50, {0, -50, 0}, "lid as base");
    EXPECT_EQ(s->folds->panelA, panels[5]);
    // Each rotation stays orthonormal after the chain.
    for (const FoldPanel *p : panels) {
        const float *m = p->placement;
        for (int a = 0; a < 3; a++)
            for (int b = 0; b < 3; b++) {
                float dot = m[3 * a] * m[3 * b] + m[3 * a + 1] * m[3 * b + 1] + m[3 * a + 2] * m[3 * b + 2];
                EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-5);
            }
    }
}

TEST_F(BasePanelTest, ThicknessRaisesTheHingeOnlyWhileAskedForAndOnThickBoard)
{
    makeTray();
    s->caliper = 0.5f;
    s->linerThickness = 0.1f;
    document->fold->applyThickness = 1;
    fstructFoldFromPanel(document, s, panels[0]);
    // The bottom wall's hinge point (0, 0) is raised by 0.15 along the base's z.
    // The wall turns about its hinge line lifted 0.15 off both panels.
    expectAt(panels[1], 0, 0, {0, -0.15f, 0.15f}, "raised hinge");
    expectAt(panels[1], 0, -30, {0, -0.15f, 30.15f}, "raised wall");

    s->caliper = 0.1f;  // not above 0.1: no offset
    fstructPlacePanels(document, s);
    expectAt(panels[1], 0, -30, {0, 0, 30}, "thin board");
    s->caliper = 0.5f;
    document->fold->applyThickness = 0;
    fstructPlacePanels(document, s);
    expectAt(panels[1], 0, -30, {0, 0, 30}, "offsets off");
}

// ---- Fold order ---------------------------------------------------------------------

TEST_F(BasePanelTest, RingOfFourLeavesItsLastFoldOpenWithoutTwin)
{
    // A 2 x 2 grid of 10 mm squares, folds between neighbours all round.
    makeStructure(4);
    addFold(0, 1, 10, 0, 10, 10);
    addFold(1, 2, 20, 10, 10, 10);
    addFold(2, 3, 10, 20, 10, 10);
    addFold(3, 0, 0, 10, 10, 10);
    for (FoldLine *f = s->folds; f != nullptr; f = f->next)
        f->edgeA->lineType = f->edgeB->lineType = 14;
    fstructFoldFromPanel(document, s, panels[0]);
    EXPECT_EQ(countOpen(s), 1);
    const FoldLine *last = s->folds;
    while (last->next != nullptr)
        last = last->next;
    EXPECT_TRUE(last->open) << "the fold that closes the ring comes last";
    EXPECT_EQ(last->twin, nullptr);
    EXPECT_EQ(last->edgeA->lineType, 14) << "an open fold without twin keeps its edges";
    for (const FoldPanel *p : panels)
        EXPECT_TRUE(p->reached);
    for (const FoldLine *f = s->folds; f != nullptr; f = f->next) {
        if (!f->open) {
            EXPECT_EQ(f->edgeA->lineType, 2);
        }
    }
    EXPECT_TRUE(s->propagated);
    // The order list follows the fold list.
    int n = 0;
    for (const FoldLine *f = s->foldOrder; f != nullptr; f = f->orderNext)
        n++;
    EXPECT_EQ(n, 4);
}

TEST_F(BasePanelTest, SecondCreaseOnOneHingeBecomesTheFirstsTwin)
{
    makeStructure(2);
    FoldLine *lower = addFold(0, 1, 10, 0, 10, 40, kRightAngle, 14);
    FoldLine *upper = addFold(1, 0, 10, 60, 10, 45, kRightAngle, 14);  // drawn from the other side
    fstructFoldFromPanel(document, s, panels[0]);
    // The longer hinge is ordered first; the other closes a cycle.
    EXPECT_FALSE(lower->open);
    EXPECT_TRUE(upper->open);
    EXPECT_EQ(upper->twin, lower);
    EXPECT_EQ(lower->twin, nullptr);
    for (const FoldLine *f : {lower, upper}) {
        EXPECT_EQ(f->edgeA->lineType, 2);
        EXPECT_EQ(f->edgeB->lineType, 2);
    }
    EXPECT_EQ(foldFindTwin(upper, s->folds), lower);
    EXPECT_EQ(foldFindTwin(lower, upper), upper) << "panels matched in either order";
}

TEST_F(BasePanelTest, ShortHingesAndMissingPanelsOrEdgesNeverFold)
{
    makeStructure(5);
    FoldLine *shortHinge = addFold(0, 1, 10, 0, 10, 1.2f);
    FoldLine *noEdge = addFold(0, 2, 0, 0, 10, 0);
    noEdge->edgeB = nullptr;
    FoldLine *sameSides = addFold(0, 0, 0, 10, 0, 0);
    FoldLine *fine = addFold(0, 3, 0, 10, 10, 10);
    FoldLine *toNothing = addFold(0, -1, 5, 5, 5, 8);
    for (FoldPanel *p : panels)
        p->placement[9] = 77;  // marks a placement nobody set
    fstructFoldFromPanel(document, s, panels[0]);
    EXPECT_TRUE(shortHinge->open);
    EXPECT_TRUE(noEdge->open);
    EXPECT_TRUE(sameSides->open);
    EXPECT_TRUE(toNothing->open);
    EXPECT_FALSE(fine->open);
    EXPECT_FALSE(panels[1]->reached);
    EXPECT_EQ(panels[1]->placement[9], 77);
    EXPECT_EQ(panels[2]->placement[9], 77);
    EXPECT_EQ(panels[4]->placement[9], 77) << "a panel reached by no fold keeps its placement";
    EXPECT_NE(panels[3]->placement[9], 77);
    EXPECT_EQ(panels[0]->placement[9], 0) << "single build: the base at the identity";
}

TEST_F(BasePanelTest, FoldsNeverReachedFollowTheOrderedOnes)
{
    makeStructure(5);
    FoldLine *island = addFold(2, 3, 50, 0, 50, 10);
    FoldLine *reach = addFold(0, 1, 10, 0, 10, 10);
    fstructFoldFromPanel(document, s, panels[0]);
    EXPECT_EQ(s->folds, reach);
    EXPECT_EQ(s->folds->next, island);
    EXPECT_FALSE(island->open);
    EXPECT_EQ(s->foldsLeft, nullptr);
    // A base no fold touches leaves the order as it was.
    fstructOrderFolds(s, panels[4], 1);
    EXPECT_EQ(s->folds, reach);
    EXPECT_EQ(s->basePanel, panels[4]);
}

// ---- Base-panel choice -----------------------------------------------------------

class BasePanelChoiceTest : public BasePanelTest {
protected:
    // Five panels in a strip, folds A..D between neighbours, fold-table
    // entries 1..4 naming them.
    void makeStrip()
    {
        makeStructure(5);
        const char *names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; i++) {
            float x = 10.0f * (i + 1);
            addFold(i, i + 1, x, 0, x, 10, kRightAngle, 2, names[i]);
            std::string entry = "FOLDA.I" + std::to_string(i + 1) + "$";
            dvarSetString(design, entry.c_str(), names[i]);
        }
        document->fold->foldTableUsed = 1;
        foldSetLastBuild(s);
    }

    int choose(int *result = nullptr)
    {
        FoldPanel *p = nullptr;
        int r = fstructChooseBasePanel(document, &p);
        if (result != nullptr)
            *result = r;
        return facePanelIndex(s, p);
    }
};

TEST_F(BasePanelChoiceTest, ListedFoldsChooseThePanelTheyShare)
{
    struct Case {
        std::string words;
        int expected;  // 1-based, 0 none
    };
    const Case cases[] = {
        {"2 3", 3},      // B and C share panel 3; threshold 2
        {"2\t\n3", 3},   // control characters separate words too
        {"1 2 3", 2},    // three listed: threshold 2; panel 2 first of the pair
        {"1 3 4", 4},    // C and D share panel 4
        {"1 2 3 4", 0},  // four listed: threshold 3, no panel has three
        {"1", 1},        // one listed: threshold 1, the first of its panels
        {"9 7", 0},      // entries that do not exist
        {"", 0},         // no words
        {"1 1", 1},      // a fold listed twice counts twice
    };
    for (const Case &c : cases) {
        makeStrip();
        dvarSetString(design, "FOLDA.BASEF$", c.words.c_str());
        int r = 0;
        EXPECT_EQ(choose(&r), c.expected) << c.words;
        EXPECT_EQ(r, 1) << c.words;
        if (c.expected > 0) {
            EXPECT_EQ(s->basePanel, panels[c.expected - 1]) << c.words;
        }
        foldReleaseStructures(document);
        elemFreeList(&edges);
    }
}

TEST_F(BasePanelChoiceTest, NoFoldTableMatchOrSeveralStructuresGiveNoBase)
{
    makeStrip();
    dvarSetString(design, "FOLDA.BASEF$", "2 3");
    document->fold->foldTableUsed = 0;
    int r = -1;
    EXPECT_EQ(choose(&r), 0);
    EXPECT_EQ(r, 0);

    document->fold->foldTableUsed = 1;
    FoldStructure *other = fstructNew();
    s->next = other;  // the last build made two structures
    EXPECT_EQ(choose(&r), 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(document->fold->foldTableUsed, 0);
}

TEST_F(BasePanelChoiceTest, RatioPicksTheSideOfASingleFold)
{
    struct Case {
        bool bFirst;  // panel B stands first in the panel list
        bool hasRatio;
        float ratio;
        char expected;  // 'A' or 'B'
    };
    const Case cases[] = {
        {false, true, 1, 'B'}, {false, true, 0, 'A'}, {false, false, 0, 'A'},
        {true, true, 1, 'B'},  {true, true, 0, 'A'},  {true, false, 0, 'B'},
    };
    for (const Case &c : cases) {
        makeStructure(2);
        int a = c.bFirst ? 1 : 0, b = c.bFirst ? 0 : 1;
        addFold(a, b, 10, 0, 10, 10, kRightAngle, 2, "ONLY");
        dvarSetString(design, "FOLDA.I1$", "ONLY");
        dvarSetString(design, "FOLDA.BASEF$", "1");
        if (c.hasRatio)
            dvarSetNumber(design, "FOLDA.BASEFR", c.ratio);
        document->fold->foldTableUsed = 1;
        foldSetLastBuild(s);
        int got = choose();
        EXPECT_EQ(got, facePanelIndex(s, c.expected == 'A' ? panels[a] : panels[b]))
            << "B first " << c.bFirst << " ratio " << c.hasRatio << "/" << c.ratio;
        foldReleaseStructures(document);
        elemFreeList(&edges);
        dvarFreeTree(design->vars);
        design->vars = nullptr;
    }
}

TEST_F(BasePanelChoiceTest, StoredPlacementPlacesTheBaseExactly)
{
    makeStrip();
    dvarSetString(design, "FOLDA.BASEF$", "2 3");
    // A quarter turn about z, shifted.
    const char *names[] = {"X1", "Y1", "Z1", "X2",     "Y2",     "Z2",
                           "X3", "Y3", "Z3", "SHIFTX", "SHIFTY", "SHIFTZ"};
    const float values[] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 6, 7};
    for (int i = 0; i < 12; i++)
        dvarSetNumber(design, (std::string("FOLDA.BS1.") + names[i]).c_str(), values[i]);
    ASSERT_EQ(choose(), 3);
    EXPECT_TRUE(fstructStoredBasePlacement());
    fstructFoldFromPanel(document, s, panels[2]);
    EXPECT_FALSE(fstructStoredBasePlacement()) << "consumed by the folding";
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(panels[2]->placement[i], values[i]) << i;
    // Its neighbours hang off the placed base: panel 2's corner (10, 0)
    // stands at (20, 0, 10) above the base, which is then turned and shifted.
    expectAt(panels[1], 10, 0, {5, 26, 17}, "neighbour of a stored base");
    EXPECT_EQ(document->fold->foldTableUsed, 0);
}

TEST_F(BasePanelChoiceTest, UnsoundStoredPlacementFallsBackToIdentity)
{
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, float>> values;
    };
    const Case cases[] = {
        {"zero first row", {{"X1", 0}, {"Y1", 1}, {"Z1", 0}, {"X2", 0}, {"Y2", 0}, {"Z2", 1}}},
        {"only X1 given", {{"X1", 1}}},
        {"stretched", {{"X1", 2}, {"Y2", 1}, {"Z3", 1}}},
        {"sheared", {{"X1", 1}, {"Y2", 1}, {"X2", 0.5f}, {"Z3", 1}}},
    };
    for (const Case &c : cases) {
        makeStrip();
        dvarSetString(design, "FOLDA.BASEF$", "2 3");
        for (const auto &v : c.values)
            dvarSetNumber(design, (std::string("FOLDA.BS1.") + v.first).c_str(), v.second);
        ASSERT_EQ(choose(), 3) << c.what;
        fstructFoldFromPanel(document, s, panels[2]);
        float identity[FOLD_PLACEMENT_SIZE];
        faceIdentity(identity);
        for (int i = 0; i < 12; i++)
            EXPECT_EQ(panels[2]->placement[i], identity[i]) << c.what << " " << i;
        for (const FoldPanel *p : panels)
            for (int i = 0; i < 12; i++)
                EXPECT_TRUE(std::isfinite(p->placement[i])) << c.what;
        expectAt(panels[1], 10, 0, {20, 0, 10}, c.what);
        foldReleaseStructures(document);
        elemFreeList(&edges);
        dvarFreeTree(design->vars);
        design->vars = nullptr;
    }
}

TEST_F(BasePanelChoiceTest, WithoutStoredPlacementTheSingleBuildBaseIsIdentity)
{
    makeStrip();
    dvarSetString(design, "FOLDA.BASEF$", "2 3");
    panels[2]->placement[9] = 40;
    ASSERT_EQ(choose(), 3);
    EXPECT_FALSE(fstructStoredBasePlacement());
    fstructFoldFromPanel(document, s, panels[2]);
    EXPECT_EQ(panels[2]->placement[9], 0);
    expectAt(panels[3], 40, 10, {30, 10, 10}, "neighbour standing up");
}

}  // namespace
