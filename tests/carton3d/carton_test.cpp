// The carton: its two groupings of panels, levelling of the up vector,
// stored priorities, picking across groups, clones and the artifact-free
// copy for export (areas kept, triangles cut at every other member's
// outline, checked with GEOS), and panels that have no triangles.
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_Guide.h"
#include "carton3d/D3_PanelGroup.h"
#include "carton3d/D3_Texture.h"
#include "carton_fixtures.h"
#include "triangulation_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace carton_test {

using cartonfix::AddLevelPanel;

std::vector<int32_t> GroupIds(const D3_PanelGroup* group)
{
    std::vector<int32_t> ids;
    if (group)
        for (const D3_CartonFlap* member : group->members)
            ids.push_back(member->id);
    return ids;
}

struct LevelPanelSpec {
    double x0, y0, x1, y1, z;
    bool up;
};

// Panel ids 1, 2, ... in order.
void BuildLevelPanels(D3_Carton& carton, const std::vector<LevelPanelSpec>& specs)
{
    int32_t id = 1;
    for (const LevelPanelSpec& s : specs)
        AddLevelPanel(carton, id++, s.x0, s.y0, s.x1, s.y1, s.z, s.up);
}

TEST(CartonGroups, DrawAndCoplanarGroups)
{
    const struct {
        const char* name;
        std::vector<LevelPanelSpec> panels;
        int32_t probe;                       // panel whose groups are checked
        std::vector<int32_t> drawGroup;      // head first
        std::vector<int32_t> coplanarGroup;  // in group order
        size_t drawGroupCount, coplanarGroupCount;
    } cases[] = {
        {"two same-facing panels in one plane",
         {{0, 0, 100, 100, 0, true}, {50, 50, 120, 120, 0, true}},
         1,
         {1, 2},
         {1, 2},
         1,
         1},
        // Bounding radius about 71: draw tolerance 2.1 mm, coplanar 7.1 mm.
        {"0.5 mm apart", {{0, 0, 100, 100, 0, true}, {0, 0, 100, 100, 0.5, true}}, 1, {2, 1}, {1, 2}, 1, 1},
        {"4 mm apart", {{0, 0, 100, 100, 0, true}, {0, 0, 100, 100, 4, true}}, 1, {1}, {1, 2}, 2, 1},
        // The glue flap joins the side panel's draw group after the
        // same-facing members, but not its coplanar group.
        {"glue flap under a side panel",
         {{0, 0, 100, 100, 1, true}, {0, 0, 100, 100, 0, true}, {10, 10, 40, 40, 0.5, false}},
         3,
         {1, 2, 3},
         {3},
         1,
         2},
        {"tray", {}, 1, {1}, {1}, 5, 5},
    };
    for (const auto& c : cases) {
        D3_Carton carton;
        if (c.panels.empty())
            cartonfix::BuildTray(carton);
        else
            BuildLevelPanels(carton, c.panels);
        D3_CartonFlap* probe = carton.FindPanel(c.probe);
        D3_PanelGroup* drawGroup = carton.FindPanelGroup(probe);
        EXPECT_EQ(c.drawGroup, GroupIds(drawGroup)) << c.name;
        EXPECT_EQ(drawGroup, probe->drawGroup) << c.name;
        std::vector<int32_t> coplanar = GroupIds(carton.FindCoplanarGroup(probe));
        std::sort(coplanar.begin(), coplanar.end());
        std::vector<int32_t> expectedCoplanar = c.coplanarGroup;
        std::sort(expectedCoplanar.begin(), expectedCoplanar.end());
        EXPECT_EQ(expectedCoplanar, coplanar) << c.name;
        EXPECT_EQ(c.drawGroupCount, carton.drawGroups.size()) << c.name;
        EXPECT_EQ(c.coplanarGroupCount, carton.coplanarGroups.size()) << c.name;
        // Every panel in exactly one group of each list.
        for (D3_Surface* surface : carton.surfaces) {
            D3_CartonFlap* panel = static_cast<D3_CartonFlap*>(surface);
            int inDraw = 0, inCoplanar = 0;
            for (D3_PanelGroup* g : carton.drawGroups)
                inDraw += g->Contains(panel) ? 1 : 0;
            for (D3_PanelGroup* g : carton.coplanarGroups)
                inCoplanar += g->Contains(panel) ? 1 : 0;
            EXPECT_EQ(1, inDraw) << c.name << " panel " << panel->id;
            EXPECT_EQ(1, inCoplanar) << c.name << " panel " << panel->id;
        }
        // The flap view agrees with the coplanar groups.
        std::vector<int32_t> flapIds;
        for (D3_Flap* flap : carton.GetCoplanarFlaps(probe))
            flapIds.push_back(flap->id);
        EXPECT_EQ(expectedCoplanar, flapIds) << c.name;
    }
}

TEST(CartonGroups, PanelWithoutTrianglesStaysOutOfEveryGroup)
{
    D3_Carton carton;
    cartonfix::BuildTray(carton);
    D3_CartonFlap* empty = new D3_CartonFlap(&carton, 6, 0);
    ASSERT_EQ(6, carton.GetFlapCount());
    EXPECT_EQ(empty, carton.GetFlap(5));
    EXPECT_EQ(nullptr, carton.FindPanelGroup(empty));
    EXPECT_EQ(nullptr, carton.FindCoplanarGroup(empty));
    EXPECT_EQ(5u, carton.drawGroups.size());
    EXPECT_FALSE(carton.AreCoplanar(empty, carton.FindPanel(1)));
    // No plane: the map stays zero instead of reading a missing triangle.
    const D3_Vector normal = empty->GetNormal();
    EXPECT_EQ(0, normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    double dx = 1, dy = 1;
    EXPECT_FALSE(empty->GetFlatHorizontal(dx, dy));
    // Priorities still have an entry for it.
    int32_t* priorities = carton.GetPanelPriorities();
    ASSERT_NE(nullptr, priorities);
    EXPECT_EQ(0, priorities[5]);
    std::free(priorities);
    // The artifact-free copy keeps every id.
    std::unique_ptr<D3_Solid> copy(carton.MakeArtifactFreeCopy(true, 3));
    ASSERT_NE(nullptr, copy);
    D3_Carton* copied = static_cast<D3_Carton*>(copy.get());
    for (int32_t id = 1; id <= 6; ++id)
        EXPECT_NE(nullptr, copied->FindPanel(id)) << id;
}

TEST(CartonGroups, ClearedGroupsLeaveNoPanelPointingAtThem)
{
    D3_Carton carton;
    BuildLevelPanels(carton, {{0, 0, 20, 20, 0.2, true}, {5, 5, 15, 15, 0, true}});
    D3_CartonFlap* under = carton.FindPanel(2);
    ASSERT_NE(nullptr, carton.FindPanelGroup(under));
    EXPECT_FALSE(under->IsVisible(under->GetTriangle(0), false));
    carton.ClearPanelGroups();
    EXPECT_EQ(nullptr, under->drawGroup);
    // Without a group the surface's own flags answer.
    EXPECT_TRUE(under->IsVisible(under->GetTriangle(0), false));
}

TEST(CartonLevelling, DominantAxisNearTheUpVector)
{
    const double untouched = -99;
    const struct {
        const char* name;
        double tilt;  // degrees of the up vector off the box's z axis; NAN: tie case
        bool levelled;
        double degrees;  // untouched: not written
        bool withEmptyPanel;
    } cases[] = {
        {"2 degrees off", 2, true, 2, false},
        {"2 degrees off, a panel without triangles", 2, true, 2, true},
        {"4.9 degrees off", 4.9, true, 4.9, false},
        {"7 degrees off", 7, false, 7, false},
        {"already level", 0, false, untouched, false},
    };
    for (const auto& c : cases) {
        D3_Carton carton;
        cartonfix::BuildClosedBox(carton, 60, 40, 30);
        if (c.withEmptyPanel)
            new D3_CartonFlap(&carton, 7, 0);
        const D3_Vector tilted = cartonfix::Rotated(
            D3_Vector(0, 0, 1), cartonfix::Rotated(D3_Vector(1, 0, 0), D3_Vector(0, 0, 1), 30), c.tilt);
        carton.SetUpVector(tilted);
        double degrees = untouched;
        EXPECT_EQ(c.levelled, carton.LevelUpVector(degrees)) << c.name;
        EXPECT_NEAR(c.degrees, degrees, 1e-6) << c.name;
        const D3_Vector expectedUp = c.levelled ? D3_Vector(0, 0, 1) : tilted;
        EXPECT_NEAR(expectedUp.x, carton.upVector.x, 1e-12) << c.name;
        EXPECT_NEAR(expectedUp.y, carton.upVector.y, 1e-12) << c.name;
        EXPECT_NEAR(expectedUp.z, carton.upVector.z, 1e-12) << c.name;
    }
}

TEST(CartonLevelling, TwoEqualCandidatesTie)
{
    // Two unconnected panels tilted 3 degrees either way about x: both
    // normals are candidates of weight 1.
    D3_Carton carton;
    for (int32_t k = 0; k < 2; ++k) {
        const double degrees = k == 0 ? 3 : -3;
        const D3_Vector along = cartonfix::Rotated(D3_Vector(0, 1, 0), D3_Vector(1, 0, 0), degrees);
        cartonfix::AddMappedPanel(
            carton, k + 1,
            cartonfix::PanelMap{0, 0, 10, 10, D3_Vector(0, 0, 20.0 * k), D3_Vector(1, 0, 0), along});
    }
    carton.SetUpVector(D3_Vector(0, 0, 1));
    double degrees = -99;
    EXPECT_FALSE(carton.LevelUpVector(degrees));
    EXPECT_EQ(-99, degrees);
    EXPECT_EQ(1, carton.upVector.z);
    // A third panel like the first breaks the tie.
    const D3_Vector along = cartonfix::Rotated(D3_Vector(0, 1, 0), D3_Vector(1, 0, 0), 3);
    cartonfix::AddMappedPanel(
        carton, 3, cartonfix::PanelMap{0, 0, 10, 10, D3_Vector(0, 0, 50), D3_Vector(1, 0, 0), along});
    EXPECT_TRUE(carton.LevelUpVector(degrees));
    EXPECT_NEAR(3, degrees, 1e-9);
}

// Side, inner wall and glue flap in one draw group; a separate lid above.
void BuildLayeredCarton(D3_Carton& carton)
{
    BuildLevelPanels(carton, {{0, 0, 100, 100, 1, true},
                              {0, 0, 100, 100, 0, true},
                              {10, 10, 40, 40, 0.5, false},
                              {0, 0, 100, 100, 40, true}});
}

TEST(CartonPriorities, RoundTripThroughStoredValues)
{
    D3_Carton carton;
    BuildLayeredCarton(carton);
    D3_PanelGroup* group = carton.FindPanelGroup(carton.FindPanel(1));
    ASSERT_EQ((std::vector<int32_t>{1, 2, 3}), GroupIds(group));
    group->BringForward(carton.FindPanel(2));
    ASSERT_EQ((std::vector<int32_t>{2, 1, 3}), GroupIds(group));
    int32_t* stored = carton.GetPanelPriorities();
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ((std::vector<int32_t>{1, 2, 0, 0}), std::vector<int32_t>(stored, stored + 4));

    // A fresh carton of the same panels takes the stored order.
    D3_Carton reloaded;
    BuildLayeredCarton(reloaded);
    EXPECT_TRUE(reloaded.SetPanelPriorities(stored));
    EXPECT_EQ((std::vector<int32_t>{2, 1, 3}), GroupIds(reloaded.FindPanelGroup(reloaded.FindPanel(1))));
    std::free(stored);

    // -1 is also "no stored value": a panel facing against its group one
    // step from the tail stores -1 and keeps its own priority on reload.
    group->SendBackward(carton.FindPanel(3));
    ASSERT_EQ((std::vector<int32_t>{2, 3, 1}), GroupIds(group));
    stored = carton.GetPanelPriorities();
    EXPECT_EQ((std::vector<int32_t>{0, 2, -1, 0}), std::vector<int32_t>(stored, stored + 4));
    D3_Carton second;
    BuildLayeredCarton(second);
    second.SetPanelPriorities(stored);
    EXPECT_EQ(0, second.FindPanel(3)->priority);
    std::free(stored);

    // All -1: the panels keep their priorities and the groups are only
    // re-sorted by them (equal ones keep their order).
    D3_Carton third;
    BuildLayeredCarton(third);
    third.BuildPanelGroups();
    third.FindPanel(1)->SetPriority(0);
    third.FindPanel(2)->SetPriority(1);
    third.FindPanel(3)->SetPriority(0);
    const int32_t none[4] = {-1, -1, -1, -1};
    EXPECT_TRUE(third.SetPanelPriorities(none));
    EXPECT_EQ(0, third.FindPanel(1)->priority);
    EXPECT_EQ(1, third.FindPanel(2)->priority);
    EXPECT_EQ(0, third.FindPanel(3)->priority);
    EXPECT_EQ((std::vector<int32_t>{2, 1, 3}), GroupIds(third.FindPanelGroup(third.FindPanel(1))));
}

TEST(CartonPriorities, OrderSurvivesTransformAndClone)
{
    D3_Carton carton;
    BuildLayeredCarton(carton);
    D3_Texture* texture = new D3_Texture;
    carton.SetTexture(texture, true);
    carton.FindPanelGroup(carton.FindPanel(1))->BringForward(carton.FindPanel(2));
    carton.Transform(D3_Matrix(0, -1, 0, 1, 0, 0, 0, 0, 1), D3_Vector(5, 5, 5));
    EXPECT_EQ((std::vector<int32_t>{2, 1, 3}), GroupIds(carton.FindPanelGroup(carton.FindPanel(1))));
    carton.AddGuide(new D3_Guide(&carton, D3_Vector(0, 0, 1), 10));

    std::unique_ptr<D3_Solid> clone(carton.Clone(false));
    D3_Carton* copy = static_cast<D3_Carton*>(clone.get());
    ASSERT_EQ(4, copy->GetFlapCount());
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(carton.GetPanel(i)->id, copy->GetPanel(i)->id);
    EXPECT_EQ((std::vector<int32_t>{2, 1, 3}), GroupIds(copy->FindPanelGroup(copy->FindPanel(1))));
    EXPECT_TRUE(copy->guides.empty());
    // The clone shows the texture without owning it.
    EXPECT_EQ(texture, copy->texture);
    EXPECT_FALSE(copy->ownsTexture);
    EXPECT_TRUE(carton.ownsTexture);
}

TEST(CartonPicking, GroupsByFirstHitAndLayersWithinAGroup)
{
    const struct {
        const char* name;
        D3_Vector origin, direction;
        bool bringWallForward;
        std::vector<int32_t> picked;
        int32_t top;  // 0: nothing
    } cases[] = {
        {"from above", D3_Vector(20, 20, 100), D3_Vector(0, 0, -1), false, {4, 1, 2, 3}, 4},
        // Layer order inside the group, not distance: the wall lies below
        // the side panel but was brought in front of it.
        {"from above, wall brought forward",
         D3_Vector(20, 20, 100),
         D3_Vector(0, 0, -1),
         true,
         {4, 2, 1, 3},
         4},
        {"from below", D3_Vector(20, 20, -100), D3_Vector(0, 0, 1), false, {3, 2, 1, 4}, 3},
        {"from between the lid and the side",
         D3_Vector(20, 20, 20),
         D3_Vector(0, 0, -1),
         false,
         {1, 2, 3},
         1},
        {"beside the glue flap from below", D3_Vector(80, 80, -100), D3_Vector(0, 0, 1), false, {2, 1, 4}, 2},
        {"missing everything", D3_Vector(200, 20, 100), D3_Vector(0, 0, -1), false, {}, 0},
    };
    for (const auto& c : cases) {
        D3_Carton carton;
        BuildLayeredCarton(carton);
        D3_PanelGroup* group = carton.FindPanelGroup(carton.FindPanel(1));
        if (c.bringWallForward)
            group->BringForward(carton.FindPanel(2));
        std::vector<int32_t> picked;
        for (const D3_FlapHit& hit : carton.PickFlaps(c.origin, c.direction))
            picked.push_back(hit.flap->id);
        EXPECT_EQ(c.picked, picked) << c.name;
        D3_CartonFlap* panel = nullptr;
        D3_Triangle sentinel;
        D3_Triangle* triangle = &sentinel;
        const double t = carton.RayIntersectTop(c.origin, c.direction, panel, triangle);
        if (c.top == 0) {
            EXPECT_EQ(-1, t) << c.name;
            EXPECT_EQ(nullptr, panel) << c.name;
            EXPECT_EQ(&sentinel, triangle) << c.name;
        } else {
            ASSERT_NE(nullptr, panel) << c.name;
            EXPECT_EQ(c.top, panel->id) << c.name;
            EXPECT_GT(t, 0) << c.name;
        }
    }
}

// The projected (x, y) outline of a level triangle for GEOS.
tri_oracle::Geom TriangleShape(const D3_Triangle* t)
{
    return tri_oracle::PolygonOf({{t->a->position.x, t->a->position.y},
                                  {t->b->position.x, t->b->position.y},
                                  {t->c->position.x, t->c->position.y}});
}

tri_oracle::Geom PanelShape(const D3_CartonFlap* panel)
{
    tri_oracle::Geom shape = tri_oracle::Empty();
    for (int32_t i = 0; i < panel->triangleCount; ++i) {
        tri_oracle::Geom piece = TriangleShape(panel->GetTriangle(i));
        shape = tri_oracle::Union(shape.get(), piece.get());
    }
    return shape;
}

TEST(CartonArtifactFreeCopy, KeepsPanelsAndCutsOverlapsApart)
{
    D3_Carton carton;
    // A side panel, an inner wall reaching past it, a glue flap facing the
    // other way under both, a strip across all three, and a lid alone.
    BuildLevelPanels(carton, {{0, 0, 100, 100, 1, true},
                              {30, -20, 130, 60, 0, true},
                              {10, 10, 60, 70, 0.5, false},
                              {-10, 40, 140, 55, 0.2, true},
                              {0, 0, 100, 100, 40, true}});
    carton.FindPanelGroup(carton.FindPanel(1))->BringForward(carton.FindPanel(4));
    D3_Texture* texture = new D3_Texture;
    carton.SetTexture(texture, true);
    carton.SetUpVector(D3_Vector(0, 0, 1));
    int32_t* before = carton.GetPanelPriorities();

    std::unique_ptr<D3_Solid> made(carton.MakeArtifactFreeCopy(true, 10));
    ASSERT_NE(nullptr, made);
    D3_Carton* copy = static_cast<D3_Carton*>(made.get());
    EXPECT_EQ(texture, copy->texture);
    EXPECT_FALSE(copy->ownsTexture);
    EXPECT_EQ(1, copy->upVector.z);
    ASSERT_EQ(5, copy->GetFlapCount());
    int32_t* after = copy->GetPanelPriorities();
    for (int32_t id = 1; id <= 5; ++id) {
        D3_CartonFlap* original = carton.FindPanel(id);
        D3_CartonFlap* split = copy->FindPanel(id);
        ASSERT_NE(nullptr, split) << id;
        EXPECT_EQ(before[id - 1], after[id - 1]) << id;
        EXPECT_NEAR(original->GetArea(), split->GetArea(), 1e-9 * original->GetArea()) << id;
        tri_oracle::Geom originalShape = PanelShape(original), splitShape = PanelShape(split);
        tri_oracle::Geom lost = tri_oracle::Difference(originalShape.get(), splitShape.get());
        EXPECT_LT(tri_oracle::Area(lost.get()), 1e-6) << id;
        EXPECT_GT(D3_Dot(split->GetNormal(), original->GetNormal()), 0.999999) << id;
    }
    std::free(before);
    std::free(after);
    // The copy's draw order is the original's.
    EXPECT_EQ(GroupIds(carton.FindPanelGroup(carton.FindPanel(1))),
              GroupIds(copy->FindPanelGroup(copy->FindPanel(1))));

    // Every triangle of a member lies wholly inside or wholly outside the
    // members before it, and likewise of the members after it, so that one
    // visibility test at its centroid holds for all of it: the
    // front-visible triangles of the same-facing members never overlap and
    // together cover their union.
    for (D3_PanelGroup* group : copy->drawGroups) {
        std::vector<D3_CartonFlap*> members(group->members.begin(), group->members.end());
        tri_oracle::Geom visibleSoFar = tri_oracle::Empty();
        tri_oracle::Geom sameFacingUnion = tri_oracle::Empty();
        for (size_t k = 0; k < members.size(); ++k) {
            D3_CartonFlap* member = members[k];
            tri_oracle::Geom before = tri_oracle::Empty(), after = tri_oracle::Empty();
            for (size_t j = 0; j < members.size(); ++j) {
                tri_oracle::Geom shape = PanelShape(members[j]);
                if (j < k)
                    before = tri_oracle::Union(before.get(), shape.get());
                else if (j > k)
                    after = tri_oracle::Union(after.get(), shape.get());
            }
            for (int32_t i = 0; i < member->triangleCount; ++i) {
                tri_oracle::Geom piece = TriangleShape(member->GetTriangle(i));
                const double area = tri_oracle::Area(piece.get());
                for (const GEOSGeometry* side : {before.get(), after.get()}) {
                    tri_oracle::Geom common = tri_oracle::Intersection(piece.get(), side);
                    const double share = tri_oracle::Area(common.get()) / area;
                    EXPECT_TRUE(share < 1e-6 || share > 1 - 1e-6)
                        << "panel " << member->id << " triangle " << i << " covered " << share
                        << (side == before.get() ? " by earlier members" : " by later members");
                }
            }
            if (D3_Dot(member->GetNormal(), group->normal) <= 0)
                continue;
            tri_oracle::Geom shape = PanelShape(member);
            sameFacingUnion = tri_oracle::Union(sameFacingUnion.get(), shape.get());
            for (int32_t i = 0; i < member->triangleCount; ++i) {
                const D3_Triangle* t = member->GetTriangle(i);
                if (!member->IsVisible(t, false))
                    continue;
                tri_oracle::Geom piece = TriangleShape(t);
                tri_oracle::Geom overlap = tri_oracle::Intersection(piece.get(), visibleSoFar.get());
                EXPECT_LT(tri_oracle::Area(overlap.get()), 1e-6)
                    << "panel " << member->id << " triangle " << i;
                visibleSoFar = tri_oracle::Union(visibleSoFar.get(), piece.get());
            }
        }
        EXPECT_NEAR(tri_oracle::Area(sameFacingUnion.get()), tri_oracle::Area(visibleSoFar.get()), 1e-6);
    }
}

TEST(CartonArtifactFreeCopy, EmptyCarton)
{
    D3_Carton carton;
    EXPECT_EQ(nullptr, carton.FindPanelGroup(nullptr));
    EXPECT_EQ(nullptr, carton.GetPanelPriorities());
    double degrees = -99;
    EXPECT_FALSE(carton.LevelUpVector(degrees));
    EXPECT_EQ(-99, degrees);
    std::unique_ptr<D3_Solid> copy(carton.MakeArtifactFreeCopy(true, 1));
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(copy->surfaces.empty());
}

}  // namespace carton_test
