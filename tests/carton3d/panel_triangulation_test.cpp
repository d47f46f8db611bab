// Panel triangulation: the fill rule that cuts overlapping coplanar panels
// apart. For every member, the four runs give the parts covered by no other
// member, only by later ones, only by earlier ones and by both; GEOS gives
// the same parts as differences and intersections.
#include "carton3d/D3_PanelTriangulation.h"

#include "triangulation_oracle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tri_oracle;

Loop PanelRectangle(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Loop Tilted(double cx, double cy, double half, double angle)
{
    Loop loop;
    for (int i = 0; i < 4; ++i) {
        const double a = angle + i * M_PI / 2;
        loop.push_back({cx + half * std::sqrt(2.0) * std::cos(a), cy + half * std::sqrt(2.0) * std::sin(a)});
    }
    return loop;
}

TEST(D3PanelTriangulation, FillRuleTable)
{
    D3_PanelTriangulation triangulation(D3_Vector(0, 0, 1));
    triangulation.contourCount = 4;
    struct Case {
        int32_t panel;
        bool before, after;
        uint8_t inside[4];
        bool filled;
    } cases[] = {
        {1, false, false, {0, 1, 0, 0}, true},
        {1, false, false, {1, 1, 0, 0}, false},
        {1, false, false, {0, 0, 0, 0}, false},
        {1, true, false, {1, 1, 0, 0}, true},
        {1, true, false, {1, 1, 0, 1}, false},
        {1, false, true, {0, 1, 0, 1}, true},
        {1, false, true, {0, 1, 1, 0}, true},
        {1, true, true, {1, 1, 1, 0}, true},
        {1, true, true, {1, 0, 1, 0}, false},  // the panel itself is not there
        {0, false, false, {1, 0, 0, 0}, true},
        {0, true, false, {1, 0, 0, 0}, false},   // nothing lies before the head
        {3, true, false, {0, 0, 1, 1}, true},    // nothing lies after the tail
        {4, false, false, {1, 1, 1, 1}, false},  // no such member
    };
    for (const Case& c : cases) {
        triangulation.currentPanel = c.panel;
        triangulation.wantBefore = c.before;
        triangulation.wantAfter = c.after;
        EXPECT_EQ(c.filled, triangulation.IsFilled(c.inside))
            << "panel " << c.panel << " before " << c.before << " after " << c.after;
    }
}

struct GroupCase {
    std::string name;
    std::vector<Loop> members;
};

// A wall of 30 teeth, moved by (dx, dy): with its neighbours' teeth it puts
// many edges of several contours on the sweep line at once.
Loop SerratedPanel(double dx, double dy)
{
    Loop loop{{dx, dy}, {30 + dx, dy}, {30 + dx, 1 + dy}};
    for (int i = 30; i > 0; --i) {
        loop.push_back({i - 0.5 + dx, 2 + dy});
        loop.push_back({i - 1.0 + dx, 1 + dy});
    }
    return loop;
}

TEST(D3PanelTriangulation, FourRunsTileEachMemberLikeGeos)
{
    const std::vector<GroupCase> cases{
        {"three squares",
         {PanelRectangle(0, 0, 4, 4), PanelRectangle(2, 1, 6.5, 5), PanelRectangle(1, 3, 5.5, 7.5)}},
        {"three tilted squares",
         {Tilted(0, 0, 2, 0.3), Tilted(1.5, 1, 2.2, 1.1), Tilted(0.5, 2.2, 1.8, 0.7)}},
        {"three serrated walls, teeth across teeth",
         {SerratedPanel(0, 0), SerratedPanel(0.3, 0.45), SerratedPanel(0.6, -0.35)}},
        {"nested and apart",
         {PanelRectangle(0, 0, 10, 10), PanelRectangle(2, 2, 5, 5), PanelRectangle(12, 1, 14, 3)}},
    };
    for (const GroupCase& group : cases) {
        SCOPED_TRACE(group.name);
        PlanarInput input;
        for (size_t k = 0; k < group.members.size(); ++k)
            input.AddLoop(static_cast<int32_t>(k), group.members[k]);
        // One triangulation for the whole group, as the carton uses it.
        D3_PanelTriangulation triangulation(D3_Vector(0, 0, 1));
        input.Feed(triangulation, false);

        const int32_t memberCount = static_cast<int32_t>(group.members.size());
        for (int32_t k = 0; k < memberCount; ++k) {
            SCOPED_TRACE("member " + std::to_string(k));
            Geom member = input.ContourRegion(k);
            Geom before = Empty(), after = Empty();
            for (int32_t j = 0; j < memberCount; ++j) {
                Geom other = input.ContourRegion(j);
                if (j < k)
                    before = Union(before.get(), other.get());
                else if (j > k)
                    after = Union(after.get(), other.get());
            }
            Geom coveredBefore = Intersection(member.get(), before.get());
            Geom coveredAfter = Intersection(member.get(), after.get());
            Geom expected[4] = {
                Difference(Difference(member.get(), before.get()).get(), after.get()),
                Difference(coveredAfter.get(), before.get()),
                Difference(coveredBefore.get(), after.get()),
                Intersection(coveredBefore.get(), after.get()),
            };
            const bool runs[4][2] = {{false, false}, {false, true}, {true, false}, {true, true}};
            size_t first = 0;
            double total = 0;
            for (int run = 0; run < 4; ++run) {
                SCOPED_TRACE("run " + std::to_string(run));
                const int32_t count = triangulation.TriangulatePanel(k, runs[run][0], runs[run][1], run > 0);
                ASSERT_GE(count, static_cast<int32_t>(first));
                const std::vector<Triangle2D> part = TrianglesOf(triangulation, first, count);
                const double area = AreaOf(part), expectedArea = Area(expected[run].get());
                EXPECT_NEAR(expectedArea, area, 1e-9 * Area(member.get()));
                EXPECT_TRUE(Covers(part, expected[run].get(), input.contours, 40 + run));
                total += area;
                first = count;
            }
            EXPECT_TRUE(NearlyEqual(total, Area(member.get()), 1e-9));
            EXPECT_GT(first, 0u);
        }
    }
}

TEST(D3PanelTriangulation, PerturbedRetrySucceedsWhereCollinearSidesFail)
{
    // Member 1's side runs along member 0's side; where member 0's bottom edge
    // meets it they swap, and the two sides then lie on one line in the wrong
    // contour order.
    PlanarInput plain, perturbed;
    for (PlanarInput* input : {&plain, &perturbed}) {
        input->AddLoop(0, PanelRectangle(0, 0.5, 2, 1.5));
        input->AddLoop(1, PanelRectangle(2, 0, 4, 2));
    }
    {
        D3_PanelTriangulation triangulation(D3_Vector(0, 0, 1));
        plain.Feed(triangulation, false);
        EXPECT_EQ(-1, triangulation.TriangulatePanel(0, false, false, false));
        EXPECT_TRUE(triangulation.output.empty());
    }
    D3_PanelTriangulation triangulation(D3_Vector(0, 0, 1));
    perturbed.Feed(triangulation, true);
    const double areas[2] = {2, 4};
    for (int32_t k = 0; k < 2; ++k) {
        int32_t count = 0;
        const bool runs[4][2] = {{false, false}, {false, true}, {true, false}, {true, true}};
        for (int run = 0; run < 4; ++run) {
            count = triangulation.TriangulatePanel(k, runs[run][0], runs[run][1], run > 0);
            ASSERT_GE(count, 0) << "member " << k << " run " << run;
        }
        EXPECT_GT(count, 0);
        // Areas of the unperturbed vertices: within the perturbation's reach.
        EXPECT_NEAR(areas[k], AreaOf(TrianglesOf(triangulation)), 0.02) << "member " << k;
    }
}

}  // namespace
