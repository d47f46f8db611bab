// Drawings real dielines hold that once gave a wrong box: a sliver panel
// between converging creases, a slit reaching into a panel from its edge
// or from a crease, a crease across a window. Each is built whole through
// the fold structure build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "designlib/core/xform.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/fold/folddoc.h"
#include "designlib/fold/structbuild.h"
#include "designlib/fold/structlayer.h"
#include "designlib/fold/tri.h"
#include "designlib/planar/chainlayer.h"
#include "support/layer_fixture.h"
#include "support/piece_builder.h"

namespace {

using layerfix::line;

struct Seg {
    float x0, y0, x1, y1;
};

class AwkwardDrawingTest : public layerfix::PoolTest {
protected:
    void SetUp() override
    {
        layerfix::PoolTest::SetUp();
        document = foldNewDesign();
        design = piecefix::newDesign();
    }
    void TearDown() override
    {
        elemFreeList(&built.rest);
        elemFreeList(&built.closedGaps);
        elemFreeList(&built.openGaps);
        fstructReleaseModuleLists();
        piecefix::freeDesign(&design);
        foldFreeDesign(&document);
        foldReleasePools();
        layerfix::PoolTest::TearDown();
    }
    void add(const Seg &s, int type) { layerfix::insert(design->root, line(s.x0, s.y0, s.x1, s.y1, key++, type)); }
    void cutRectangle(float x0, float y0, float x1, float y1)
    {
        add({x0, y0, x1, y0}, 1);
        add({x1, y0, x1, y1}, 1);
        add({x1, y1, x0, y1}, 1);
        add({x0, y1, x0, y0}, 1);
    }
    FoldStructure *build()
    {
        FstructBuildRequest request;
        request.document = document;
        request.design = design;
        request.allItems = true;
        request.strict = 1;
        request.gaps = &gaps;
        built = fstructBuild(request);
        return built.first;
    }
    static std::vector<FoldPanel *> panels(FoldStructure *s)
    {
        std::vector<FoldPanel *> out;
        for (FoldPanel *p = s->panels; p != nullptr; p = p->next)
            out.push_back(p);
        return out;
    }
    // The triangles the fold interface hands out for the panel, their areas
    // summed unsigned.
    static double triangleArea(const FoldPanel *p)
    {
        DesignElement *copy = elemCopyList(p->outline);
        fstructPanelOutline(copy);
        std::vector<Point2> points;
        for (const DesignElement *e = copy; e != nullptr; e = e->next)
            points.push_back(e->line.seg.start);
        elemFreeList(&copy);
        int count = 0;
        int32_t *t = fstructTriangulate(points.data(), static_cast<int>(points.size()), 0, &count);
        double sum = 0;
        for (int i = 0; i < count; i++) {
            const Point2 &a = points[t[3 * i]], &b = points[t[3 * i + 1]], &c = points[t[3 * i + 2]];
            sum += std::fabs((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y)) / 2;
        }
        std::free(t);
        return sum;
    }

    Design *document = nullptr;
    Design *design = nullptr;
    int key = 100;
    GapSettings gaps = {1.5625f, 3.175f, 8.0f};
    FstructBuildResult built;
};

// Two creases converging on one cut line leave a sliver narrower than the
// refine step at its middle: it stays one panel, and each crease is the
// whole hinge of its fold with a panel on each side.
TEST_F(AwkwardDrawingTest, SliverBetweenConvergingCreasesIsOnePanel)
{
    const struct Case {
        const char *name;
        float width;
        Seg left, right;
        double sliver;
    } cases[] = {
        {"meeting on the top edge", 100.5f, {50, 0, 50.25f, 50}, {50.5f, 0, 50.25f, 50}, 12.5},
        {"narrowing to the top edge", 100.3f, {50, 0, 50.1f, 50}, {50.3f, 0, 50.15f, 50}, 8.75},
        {"meeting on the bottom edge", 100, {30, 0, 30, 50}, {30, 0, 31, 50}, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        cutRectangle(0, 0, c.width, 50);
        add(c.left, 2);
        add(c.right, 2);
        FoldStructure *s = build();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(built.code, 0);
        std::vector<FoldPanel *> ps = panels(s);
        ASSERT_EQ(ps.size(), 3u);
        double total = 0, smallest = 1e30;
        for (FoldPanel *p : ps) {
            double a = chainSignedArea(p->outline);
            total += a;
            smallest = std::fmin(smallest, a);
            EXPECT_NEAR(triangleArea(p), a, 1e-3 * a);
        }
        EXPECT_NEAR(smallest, c.sliver, 0.01);
        EXPECT_NEAR(total, c.width * 50.0, 0.05);
        int folds = 0;
        for (FoldLine *f = s->folds; f != nullptr; f = f->next, folds++) {
            EXPECT_NE(f->panelA, nullptr);
            EXPECT_NE(f->panelB, nullptr);
            EXPECT_NE(f->panelA, f->panelB);
            EXPECT_NEAR(geomDistance(f->start[0], f->start[1], f->end[0], f->end[1]), elemLength(f->crease),
                        0.01);
        }
        EXPECT_EQ(folds, 2);
    }
}

// Two strips under 0.5 mm wide side by side between three creases have
// boxes within 0.5 of each other, centres within 1 and equal areas: still
// two panels, not one found twice.
TEST_F(AwkwardDrawingTest, ThinStripsSideBySideAreTwoPanels)
{
    cutRectangle(0, 0, 60, 40);
    for (float x : {30.0f, 30.45f, 30.9f})
        add({x, 0, x, 40}, 2);
    FoldStructure *s = build();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(built.code, 0);
    std::vector<double> areas;
    for (FoldPanel *p : panels(s))
        areas.push_back(chainSignedArea(p->outline));
    std::sort(areas.begin(), areas.end());
    ASSERT_EQ(areas.size(), 4u);
    const double want[] = {18, 18, 1164, 1200};
    for (size_t i = 0; i < 4; i++)
        EXPECT_NEAR(areas[i], want[i], 0.01);
    for (FoldLine *f = s->folds; f != nullptr; f = f->next) {
        EXPECT_NE(f->panelA, nullptr);
        EXPECT_NE(f->panelB, nullptr);
        EXPECT_NE(f->panelA, f->panelB);
    }
}

// A cut from the outline or from a crease into a panel, longer than the
// gap-closing distance: the panel is found, the slit is one of its inside
// elements and no part of its outline, and its triangles cover it exactly.
TEST_F(AwkwardDrawingTest, SlitIntoAPanelIsAnInsideElement)
{
    const struct Case {
        const char *name;
        Seg slit;
    } cases[] = {
        {"from the top edge", {75, 50, 75, 40}},
        {"from the crease", {50, 20, 60, 20}},
        {"from the crease, hooked", {50, 20, 60, 20}},
    };
    for (size_t k = 0; k < std::size(cases); k++) {
        const Case &c = cases[k];
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        cutRectangle(0, 0, 100, 50);
        add({50, 0, 50, 50}, 2);
        add(c.slit, 1);
        float slitLength = geomDistance(c.slit.x0, c.slit.y0, c.slit.x1, c.slit.y1);
        if (k == 2) {
            add({60, 20, 70, 30}, 1);
            slitLength += geomDistance(60, 20, 70, 30);
        }
        FoldStructure *s = build();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(built.code, 0);
        std::vector<FoldPanel *> ps = panels(s);
        ASSERT_EQ(ps.size(), 2u);
        for (FoldLine *f = s->folds; f != nullptr; f = f->next) {
            EXPECT_NE(f->panelA, nullptr);
            EXPECT_NE(f->panelB, nullptr);
            EXPECT_NE(f->panelA, f->panelB);
        }
        FoldPanel *right = nullptr;
        for (FoldPanel *p : ps) {
            EXPECT_NEAR(chainSignedArea(p->outline), 2500, 0.01);
            EXPECT_NEAR(elemListLength(p->outline), 200, 0.01) << "the outline runs round the panel alone";
            EXPECT_NEAR(triangleArea(p), 2500, 0.01);
            BBox box;
            geomBBoxEmpty(&box);
            for (DesignElement *e = p->outline; e != nullptr; e = e->next) {
                BBox b;
                elemBBox(e, &b);
                geomBBoxUnion(&b, &box);
            }
            if (box.xmin > 49)
                right = p;
        }
        ASSERT_NE(right, nullptr);
        EXPECT_NEAR(elemListLength(right->inside), slitLength, 0.01);
        for (const DesignElement *e = right->inside; e != nullptr; e = e->next)
            EXPECT_EQ(e->lineType, 1);
    }
}

// A crease piece inside a window folds nothing: no panels fill the window.
// Across the window, the crease's two outer pieces join the two panels,
// each with its half of the window as a notch; within the window alone,
// the window is a hole of its panel. The crease stays in the piece layer.
TEST_F(AwkwardDrawingTest, CreaseInsideAWindowMakesNoPanels)
{
    const struct Case {
        const char *name;
        std::vector<Seg> creases;
        std::vector<double> areas;  // of the panels, in any order
        std::vector<Seg> folds;     // the hinges, either way round
        int inWindow;               // crease pieces in the window
    } cases[] = {
        {"crease across the window",
         {{50, 0, 50, 50}},
         {2450, 2450},
         {{50, 0, 50, 10}, {50, 20, 50, 50}},
         1},
        {"no crease in the window", {{30, 0, 30, 50}}, {1500, 3400}, {{30, 0, 30, 50}}, 0},
        {"crease within the window alone", {{30, 0, 30, 50}, {45, 15, 55, 15}}, {1500, 3400}, {{30, 0, 30, 50}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        cutRectangle(0, 0, 100, 50);
        for (const Seg &crease : c.creases)
            add(crease, 2);
        cutRectangle(45, 10, 55, 20);
        FoldStructure *s = build();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(built.code, 0);
        std::vector<FoldPanel *> ps = panels(s);
        ASSERT_EQ(ps.size(), c.areas.size());
        std::vector<double> got;
        for (FoldPanel *p : ps) {
            got.push_back(chainSignedArea(p->outline));
            EXPECT_NEAR(triangleArea(p), got.back(), 0.01);
        }
        std::sort(got.begin(), got.end());
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_NEAR(got[i], c.areas[i], 0.01);
        std::vector<const FoldLine *> folds;
        for (const FoldLine *f = s->folds; f != nullptr; f = f->next) {
            folds.push_back(f);
            EXPECT_NE(f->panelA, nullptr);
            EXPECT_NE(f->panelB, nullptr);
            EXPECT_NE(f->panelA, f->panelB);
        }
        ASSERT_EQ(folds.size(), c.folds.size());
        for (const Seg &want : c.folds) {
            bool found = false;
            for (const FoldLine *f : folds) {
                auto at = [](const float *p, float x, float y) { return std::fabs(p[0] - x) + std::fabs(p[1] - y) < 0.01f; };
                found = found || (at(f->start, want.x0, want.y0) && at(f->end, want.x1, want.y1)) ||
                        (at(f->start, want.x1, want.y1) && at(f->end, want.x0, want.y0));
            }
            EXPECT_TRUE(found) << "fold (" << want.x0 << "," << want.y0 << ")-(" << want.x1 << "," << want.y1 << ")";
        }
        // The engine's line list, from which the fold interface replaces
        // the design's creases, still holds the crease piece in the window.
        int creasesInPiece = 0;
        for (const DesignElement *e = fstructLineList(); e != nullptr; e = e->next)
            if (e->kind == ELEM_LINE && e->lineType == 2 && e->line.seg.start.x > 44 && e->line.seg.start.x < 56 &&
                e->line.seg.start.y > 9 && e->line.seg.start.y < 21 && e->line.seg.end.y > 9 && e->line.seg.end.y < 21)
                creasesInPiece++;
        EXPECT_EQ(creasesInPiece, c.inWindow)
            << "the crease piece in the window stays";
    }
}

}  // namespace
