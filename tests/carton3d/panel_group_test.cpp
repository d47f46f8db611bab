// Panel groups: which panels a group takes (distance and angle tolerances,
// facing), where a new panel goes in the drawing order, priorities and the
// user's bring-forward and send-backward steps, and picking, visibility and
// flat bounds through the order. Panels are level rectangles built by hand.
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_PanelGroup.h"
#include "carton3d/D3_Triangulation.h"
#include "carton_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace panel_group_test {

using cartonfix::AddLevelPanel;

struct LevelSpec {
    double x0, y0, x1, y1, z;
    bool up;
};

D3_CartonFlap* AddSpec(D3_Carton& carton, int32_t id, const LevelSpec& s)
{
    return AddLevelPanel(carton, id, s.x0, s.y0, s.x1, s.y1, s.z, s.up);
}

std::vector<int32_t> Order(const D3_PanelGroup& group)
{
    std::vector<int32_t> ids;
    for (const D3_CartonFlap* member : group.members)
        ids.push_back(member->id);
    return ids;
}

// A panel tilted by the angle about the x axis through (0, 0, z).
D3_CartonFlap* AddTiltedPanel(D3_Carton& carton, int32_t id, double size, double z, double degrees)
{
    const D3_Vector along = cartonfix::Rotated(D3_Vector(0, 1, 0), D3_Vector(1, 0, 0), degrees);
    return cartonfix::AddMappedPanel(
        carton, id, cartonfix::PanelMap{0, 0, size, size, D3_Vector(0, 0, z), D3_Vector(1, 0, 0), along});
}

TEST(PanelGroupMembership, TolerancesAndFacing)
{
    const LevelSpec base{0, 0, 100, 60, 0, true};
    const struct {
        const char* name;
        LevelSpec panel;
        double tilt;  // degrees; 0 uses panel as given
        bool twoSided;
        double angle, distance;
        bool accepted;
    } cases[] = {
        {"0.5 mm above, 3 mm draw tolerance", {10, 10, 50, 50, 0.5, true}, 0, true, 1.5, 3, true},
        {"4 mm above, 3 mm draw tolerance", {10, 10, 50, 50, 4, true}, 0, true, 1.5, 3, false},
        {"tilted 2 degrees, draw group", {}, 2, true, 1.5, 3, false},
        {"tilted 2 degrees, coplanar group", {}, 2, false, 8, 10, true},
        {"facing the other way, two-sided", {10, 10, 50, 50, 0.5, false}, 0, true, 1.5, 3, true},
        {"facing the other way, one-sided", {10, 10, 50, 50, 0.5, false}, 0, false, 8, 10, false},
    };
    for (const auto& c : cases) {
        D3_Carton carton;
        D3_CartonFlap* first = AddSpec(carton, 1, base);
        D3_CartonFlap* second =
            c.tilt != 0 ? AddTiltedPanel(carton, 2, 10, 0.2, c.tilt) : AddSpec(carton, 2, c.panel);
        D3_PanelGroup group(first, c.twoSided, c.angle, c.distance);
        const D3_Vector sumBefore = group.normalSum, normalBefore = group.normal;
        EXPECT_EQ(c.accepted, group.TryAdd(second)) << c.name;
        EXPECT_EQ(c.accepted, group.Contains(second)) << c.name;
        EXPECT_EQ(c.accepted ? 2u : 1u, group.members.size()) << c.name;
        if (!c.accepted) {
            // Refused without side effects.
            EXPECT_EQ(sumBefore.z, group.normalSum.z) << c.name;
            EXPECT_EQ(normalBefore.y, group.normal.y) << c.name;
        } else {
            // Area times normal, negated for a panel facing the other way, so
            // that the sum keeps pointing along the group normal.
            const D3_Vector n2 = second->GetNormal();
            const double sign = D3_Dot(n2, normalBefore) < 0 ? -1 : 1;
            const D3_Vector expected = 6000.0 * first->GetNormal() + (sign * second->GetArea()) * n2;
            EXPECT_NEAR(expected.x, group.normalSum.x, 1e-9) << c.name;
            EXPECT_NEAR(expected.y, group.normalSum.y, 1e-9) << c.name;
            EXPECT_NEAR(expected.z, group.normalSum.z, 1e-9) << c.name;
            EXPECT_GT(expected.z, 6000) << c.name;
        }
    }
}

TEST(PanelGroupOrder, WhereANewPanelGoes)
{
    const struct {
        const char* name;
        std::vector<LevelSpec> panels;  // ids 1, 2, ... added in order
        std::vector<int32_t> expected;  // head first
    } cases[] = {
        {"a higher panel goes in front", {{0, 0, 50, 50, 0, true}, {0, 0, 50, 50, 1, true}}, {2, 1}},
        {"a lower panel goes behind", {{0, 0, 50, 50, 1, true}, {0, 0, 50, 50, 0, true}}, {1, 2}},
        // Placed by its own height: above every member, so the head, not
        // between the two (the middle of the widened group would be 1.5).
        {"above a group that already spans some height",
         {{0, 0, 50, 50, 2, true}, {0, 0, 50, 50, 0, true}, {0, 0, 50, 50, 3, true}},
         {3, 1, 2}},
        {"between two members",
         {{0, 0, 50, 50, 2, true}, {0, 0, 50, 50, 0, true}, {0, 0, 50, 50, 1, true}},
         {1, 3, 2}},
        {"equal height: the larger first", {{0, 0, 10, 10, 1, true}, {0, 0, 50, 50, 1, true}}, {2, 1}},
        {"equal height: the smaller after", {{0, 0, 50, 50, 1, true}, {0, 0, 10, 10, 1, true}}, {1, 2}},
        // A glue flap facing the other way goes after every same-facing
        // member, even when it lies between them.
        {"glue flap under a side panel",
         {{0, 0, 50, 50, 1, true}, {0, 0, 50, 50, 0, true}, {5, 5, 20, 20, 0.5, false}},
         {1, 2, 3}},
        {"glue flap first, then a panel facing the other way",
         {{5, 5, 20, 20, 0.5, false}, {0, 0, 50, 50, 1, true}},
         {1, 2}},
    };
    for (const auto& c : cases) {
        D3_Carton carton;
        std::vector<D3_CartonFlap*> panels;
        for (size_t i = 0; i < c.panels.size(); ++i)
            panels.push_back(AddSpec(carton, int32_t(i + 1), c.panels[i]));
        D3_PanelGroup group(panels[0], true, 1.5, 5);
        for (size_t i = 1; i < panels.size(); ++i)
            ASSERT_TRUE(group.TryAdd(panels[i])) << c.name;
        EXPECT_EQ(c.expected, Order(group)) << c.name;
        // The head faces along the group normal.
        EXPECT_GT(D3_Dot(group.members.front()->GetNormal(), group.normal), 0) << c.name;
    }
}

// Side panel (head), inner wall, glue flap facing the other way (tail).
struct GlueGroup {
    D3_Carton carton;
    D3_CartonFlap* side;
    D3_CartonFlap* wall;
    D3_CartonFlap* glue;
    std::unique_ptr<D3_PanelGroup> group;

    GlueGroup()
    {
        side = AddLevelPanel(carton, 1, 0, 0, 50, 50, 1, true);
        wall = AddLevelPanel(carton, 2, 0, 0, 50, 50, 0, true);
        glue = AddLevelPanel(carton, 3, 5, 5, 20, 20, 0.5, false);
        group.reset(new D3_PanelGroup(side, true, 1.5, 5));
        group->TryAdd(wall);
        group->TryAdd(glue);
    }
};

TEST(PanelGroupOrder, BringForwardAndSendBackward)
{
    const struct {
        const char* name;
        int panel;  // 1 side, 2 wall, 3 glue
        bool forward;
        bool allowed;
        std::vector<int32_t> expected;
    } cases[] = {
        {"wall forward", 2, true, true, {2, 1, 3}},
        {"side forward at the head", 1, true, false, {1, 2, 3}},
        {"side backward", 1, false, true, {2, 1, 3}},
        // Facing against the normal: forward is towards the tail.
        {"glue forward at the tail", 3, true, false, {1, 2, 3}},
        {"glue backward", 3, false, true, {1, 3, 2}},
    };
    for (const auto& c : cases) {
        GlueGroup g;
        ASSERT_EQ((std::vector<int32_t>{1, 2, 3}), Order(*g.group));
        D3_CartonFlap* panel = c.panel == 1 ? g.side : c.panel == 2 ? g.wall : g.glue;
        EXPECT_EQ(c.allowed, c.forward ? g.group->CanBringForward(panel) : g.group->CanSendBackward(panel))
            << c.name;
        if (c.forward)
            g.group->BringForward(panel);
        else
            g.group->SendBackward(panel);
        EXPECT_EQ(c.expected, Order(*g.group)) << c.name;
    }
}

TEST(PanelGroupOrder, PrioritiesStoreAndRestoreTheOrder)
{
    GlueGroup g;
    g.group->AssignPrioritiesFromOrder();
    EXPECT_EQ(2, g.side->priority);
    EXPECT_EQ(1, g.wall->priority);
    EXPECT_EQ(0, g.glue->priority);  // -(3 - 1 - 2)
    g.group->MoveStep(g.side, false);
    g.group->MoveStep(g.side, false);
    g.group->AssignPrioritiesFromOrder();
    EXPECT_EQ(0, g.side->priority);
    EXPECT_EQ(-1, g.glue->priority);  // against the normal: negated
    EXPECT_EQ((std::vector<int32_t>{2, 3, 1}), Order(*g.group));
    // Stored priorities put a scrambled group back in their order.
    g.group->MoveStep(g.side, true);
    g.group->MoveStep(g.side, true);
    g.group->SortByPriority();
    EXPECT_EQ((std::vector<int32_t>{2, 3, 1}), Order(*g.group));

    // Same-facing priorities 0, 2, 1 head to tail sort to 2, 1, 0; equal
    // ones keep their order.
    D3_Carton carton;
    D3_CartonFlap* a = AddLevelPanel(carton, 1, 0, 0, 10, 10, 0.2);
    D3_CartonFlap* b = AddLevelPanel(carton, 2, 0, 0, 10, 10, 0.1);
    D3_CartonFlap* c = AddLevelPanel(carton, 3, 0, 0, 10, 10, 0);
    D3_PanelGroup group(a, true, 1.5, 5);
    group.TryAdd(b);
    group.TryAdd(c);
    ASSERT_EQ((std::vector<int32_t>{1, 2, 3}), Order(group));
    a->SetPriority(0);
    b->SetPriority(2);
    c->SetPriority(1);
    group.SortByPriority();
    EXPECT_EQ((std::vector<int32_t>{2, 3, 1}), Order(group));
    a->SetPriority(5);
    b->SetPriority(5);
    c->SetPriority(5);
    group.SortByPriority();
    EXPECT_EQ((std::vector<int32_t>{2, 3, 1}), Order(group));
}

// A large panel above a small one lying wholly under it.
struct CoverGroup {
    D3_Carton carton;
    D3_CartonFlap* top;
    D3_CartonFlap* under;
    std::unique_ptr<D3_PanelGroup> group;

    CoverGroup()
    {
        under = AddLevelPanel(carton, 1, 5, 5, 15, 15, 0);
        top = AddLevelPanel(carton, 2, 0, 0, 20, 20, 1);
        group.reset(new D3_PanelGroup(under, true, 1.5, 5));
        group->TryAdd(top);
        for (D3_Surface* s : carton.surfaces)
            static_cast<D3_CartonFlap*>(s)->drawGroup = group.get();
    }
};

TEST(PanelGroupPicking, TopmostFromEitherSide)
{
    CoverGroup g;
    ASSERT_EQ((std::vector<int32_t>{2, 1}), Order(*g.group));
    const struct {
        const char* name;
        D3_Vector origin, direction;
        std::vector<int32_t> layers;
    } cases[] = {
        {"from above", D3_Vector(10, 10, 50), D3_Vector(0, 0, -1), {2, 1}},
        {"from below", D3_Vector(10, 10, -50), D3_Vector(0, 0, 1), {1, 2}},
        {"from above beside the small panel", D3_Vector(2, 2, 50), D3_Vector(0, 0, -1), {2}},
        {"missing both", D3_Vector(30, 30, 50), D3_Vector(0, 0, -1), {}},
    };
    for (const auto& c : cases) {
        D3_CartonFlap* panel = nullptr;
        D3_Triangle* triangle = nullptr;
        const double t = g.group->RayIntersectTop(c.origin, c.direction, panel, triangle);
        std::vector<int32_t> picked;
        for (const D3_FlapHit& hit : g.group->PickFlaps(c.origin, c.direction))
            picked.push_back(hit.flap->id);
        EXPECT_EQ(c.layers, picked) << c.name;
        if (c.layers.empty()) {
            EXPECT_EQ(-1, t) << c.name;
            EXPECT_EQ(nullptr, panel) << c.name;
        } else {
            ASSERT_NE(nullptr, panel) << c.name;
            EXPECT_EQ(c.layers.front(), panel->id) << c.name;
            ASSERT_NE(nullptr, triangle) << c.name;
            const D3_Vector hit = c.origin + t * c.direction;
            EXPECT_NEAR(panel->GetPlaneOffset(), D3_Dot(hit, panel->GetNormal()), 1e-9) << c.name;
        }
    }
}

TEST(PanelGroupPicking, CoveredTrianglesAreHiddenFromTheFrontOnly)
{
    CoverGroup g;
    for (int32_t i = 0; i < g.under->triangleCount; ++i) {
        const D3_Triangle* triangle = g.under->GetTriangle(i);
        EXPECT_FALSE(g.group->IsTriangleVisible(g.under, triangle, false)) << i;
        EXPECT_TRUE(g.group->IsTriangleVisible(g.under, triangle, true)) << i;
        // The panel's own test goes through its draw group.
        EXPECT_FALSE(g.under->IsVisible(triangle, false)) << i;
        EXPECT_TRUE(g.top->IsVisible(g.top->GetTriangle(i), false)) << i;
    }
}

TEST(PanelGroupBounds, MembersInAPanelsFlatCoordinates)
{
    D3_Carton carton;
    D3_CartonFlap* a = AddLevelPanel(carton, 1, 0, 0, 10, 10, 0, true);
    D3_CartonFlap* b = AddLevelPanel(carton, 2, 5, -5, 20, 8, 0.5, false);  // mirrored flat u
    D3_PanelGroup group(a, true, 1.5, 5);
    ASSERT_TRUE(group.TryAdd(b));
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    ASSERT_TRUE(group.GetBounds2DIn(a).Get(xmin, ymin, xmax, ymax));
    EXPECT_NEAR(0, xmin, 1e-9);
    EXPECT_NEAR(-5, ymin, 1e-9);
    EXPECT_NEAR(20, xmax, 1e-9);
    EXPECT_NEAR(10, ymax, 1e-9);
    ASSERT_TRUE(group.GetBounds2DIn(b).Get(xmin, ymin, xmax, ymax));
    EXPECT_NEAR(-20, xmin, 1e-9);
    EXPECT_NEAR(0, xmax, 1e-9);
}

TEST(PanelGroupSplit, SeparateMembersKeepIdsPrioritiesAndAreas)
{
    // Without texture coordinates asked for, the corners are still made in
    // the copy's own pool: nothing may point back into the triangulation.
    for (bool keep : {true, false}) {
        D3_Carton carton;
        D3_CartonFlap* a = AddLevelPanel(carton, 4, 0, 0, 10, 10, 0);
        D3_CartonFlap* b = AddLevelPanel(carton, 7, 20, 0, 35, 12, 0);
        D3_PanelGroup group(a, true, 1.5, 5);
        ASSERT_TRUE(group.TryAdd(b));
        std::unique_ptr<D3_Carton> copy(new D3_Carton);
        ASSERT_TRUE(group.SplitIntoCarton(copy.get(), keep, false));
        ASSERT_EQ(2u, copy->surfaces.size());
        for (D3_CartonFlap* original : group.members) {
            D3_CartonFlap* made = copy->FindPanel(original->id);
            ASSERT_NE(nullptr, made) << original->id;
            EXPECT_EQ(original->priority, made->priority);
            EXPECT_NEAR(original->GetArea(), made->GetArea(), 1e-9 * original->GetArea());
            // Same side up, and the corners carry the panel's flat coordinates.
            EXPECT_GT(D3_Dot(made->GetNormal(), original->GetNormal()), 0.999999);
            for (int32_t i = 0; i < made->triangleCount; ++i) {
                const D3_Triangle* t = made->GetTriangle(i);
                for (const D3_Vertex* corner : {t->a, t->b, t->c}) {
                    EXPECT_NEAR(corner->position.x, corner->u, 1e-9);
                    EXPECT_NEAR(corner->position.y, corner->v, 1e-9);
                    EXPECT_GE(copy->vertices.IndexOf(corner), 0);
                }
            }
        }
        // The copy outlives the source and the triangulation.
        const double before = copy->FindPanel(7)->GetArea();
        carton.DeleteSurfaces();
        EXPECT_NEAR(15.0 * 12, before, 1e-9);
        EXPECT_NEAR(before, copy->FindPanel(7)->GetArea(), 1e-12);
    }
}

// The positions of a split panel's triangles, corner by corner, in order.
std::vector<double> TriangleCorners(const D3_CartonFlap& panel)
{
    std::vector<double> corners;
    for (int32_t i = 0; i < panel.triangleCount; ++i) {
        const D3_Triangle* t = panel.GetTriangle(i);
        for (const D3_Vertex* corner : {t->a, t->b, t->c})
            for (double value : {corner->position.x, corner->position.y, corner->position.z})
                corners.push_back(value);
    }
    return corners;
}

// The split of overlapping members, plain and perturbed, is the same
// whichever way round their vertices lie in memory. The second carton
// enters the corners last first before the panels take them, so that every
// comparison of vertex addresses comes out the other way. The perturbed
// split (the artifact-free copy's retry, which the main job's folded box
// needs) hands its offsets to the corners in the order their edges come;
// with the edges in address order its mesh changed from run to run.
TEST(PanelGroupSplit, SameMeshWhereverTheVerticesLie)
{
    const LevelSpec specs[] = {
        {0, 0, 100, 60, 0, true}, {30, -20, 130, 40, 0.5, true}, {10, 10, 70, 90, 0.2, false}};
    for (bool perturb : {false, true}) {
        std::vector<std::vector<double>> meshes[2];
        for (int layout = 0; layout < 2; ++layout) {
            SCOPED_TRACE(std::string(perturb ? "perturbed" : "plain") +
                         (layout ? ", corners entered last first" : ""));
            D3_Carton carton;
            std::vector<D3_Vertex*> entered;
            if (layout == 1) {
                // The corners AddLevelPanel asks for (q0 to q3 of each panel
                // in turn), entered from the last one.
                for (size_t s = std::size(specs); s-- > 0;) {
                    const LevelSpec& p = specs[s];
                    // As AddLevelPanel maps it: u mirrored when facing down.
                    cartonfix::PanelMap map{
                        p.x0, p.y0, p.x1, p.y1, D3_Vector(0, 0, p.z), D3_Vector(1, 0, 0), D3_Vector(0, 1, 0)};
                    if (!p.up) {
                        map.u0 = -p.x1;
                        map.u1 = -p.x0;
                        map.xAxis = D3_Vector(-1, 0, 0);
                    }
                    entered.push_back(cartonfix::CornerVertex(carton, map, map.u0, map.v1));
                    entered.push_back(cartonfix::CornerVertex(carton, map, map.u1, map.v1));
                    entered.push_back(cartonfix::CornerVertex(carton, map, map.u1, map.v0));
                    entered.push_back(cartonfix::CornerVertex(carton, map, map.u0, map.v0));
                }
                ASSERT_TRUE(std::less<D3_Vertex*>()(entered.front(), entered.back()));
            }
            std::vector<D3_CartonFlap*> panels;
            for (size_t s = 0; s < std::size(specs); ++s)
                panels.push_back(AddSpec(carton, int32_t(s + 1), specs[s]));
            // No new vertex: the panels took the corners entered first.
            ASSERT_EQ(12, carton.vertices.count);
            D3_PanelGroup group(panels[0], true, 1.5, 5);
            for (size_t s = 1; s < panels.size(); ++s)
                ASSERT_TRUE(group.TryAdd(panels[s]));
            std::unique_ptr<D3_Carton> copy(new D3_Carton);
            // Both layouts' retries move the points the same ways.
            D3_Triangulation::RestartPerturbations();
            ASSERT_TRUE(group.SplitIntoCarton(copy.get(), true, perturb));
            for (size_t s = 0; s < panels.size(); ++s) {
                const D3_CartonFlap* made = copy->FindPanel(int32_t(s + 1));
                ASSERT_NE(nullptr, made);
                // Perturbed, an outline may move by 0.001 mm and take
                // a sliver along it: at most perimeter x 0.002, under 1 mm2.
                EXPECT_NEAR(panels[s]->GetArea(), made->GetArea(),
                            perturb ? 1.0 : 1e-6 * panels[s]->GetArea());
                meshes[layout].push_back(TriangleCorners(*made));
            }
        }
        ASSERT_EQ(meshes[0].size(), meshes[1].size());
        for (size_t s = 0; s < meshes[0].size(); ++s)
            EXPECT_TRUE(meshes[0][s] == meshes[1][s])
                << (perturb ? "perturbed" : "plain") << " split of panel " << s + 1 << ": "
                << meshes[0][s].size() / 9 << " and " << meshes[1][s].size() / 9 << " triangles";
    }
}

}  // namespace panel_group_test
