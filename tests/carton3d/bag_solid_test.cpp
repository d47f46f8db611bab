// The bag solid and its flaps on bags built by hand: glue-group visibility,
// picking through the flaps' flat rectangles, coplanar bounds through the
// flaps' anchors and directions, the 3D outline of a flap and its survival
// through Clone.
#include "carton3d/D3_Bag.h"
#include "carton3d/D3_BagFlap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace bag_solid_test {

// A flat 100 mm square in the plane z = height whose flat coordinates equal
// x and y: one surface of two triangles.
D3_Surface* AddSquare(D3_Bag& bag, double height, int32_t glueGroup = -1, int32_t priority = 0)
{
    D3_Vertex* corners[4];
    const double xy[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    for (int i = 0; i < 4; ++i)
        corners[i] = bag.vertices.Add(xy[i][0], xy[i][1], height, xy[i][0], xy[i][1], 0, 0, 1);
    // No add call follows: handing the bag to the constructor is what the tests rely on to make
    // the surface part of it, so surfaces are numbered in the order they are built.
    D3_Surface* surface = new D3_Surface(&bag, 2, true);
    const D3_Vector up(0, 0, 1);
    // Both triangles share the diagonal from (0, 0) to (100, 100), the line y = x. A flap side
    // that crosses it is cut in two, and the outline test counts those pieces.
    surface->SetSmoothTriangle(0, corners[0], corners[2], corners[1], up, up, up);
    surface->SetSmoothTriangle(1, corners[0], corners[3], corners[2], up, up, up);
    surface->SetGlueGroup(glueGroup);
    surface->SetPriority(priority);
    return surface;
}

// Squares must be in the bag before a flap that needs a 3D outline is added; one added earlier has
// no edges. By default flaps share face 1, with anchor (0, 0) and direction (1, 0), which leaves
// flat coordinates unturned.
D3_BagFlap* AddFlap(D3_Bag& bag, int32_t id, double left, double bottom, double right, double top,
                    int32_t face = 1, double anchorX = 0, double anchorY = 0, double directionX = 1,
                    double directionY = 0)
{
    D3_BagFlap* flap = new D3_BagFlap(&bag, id, "flap", left, bottom, right, top, face, anchorX, anchorY,
                                      directionX, directionY);
    bag.AddFlap(flap);
    return flap;
}

// Summing the pieces makes the result independent of their order and of how many triangles a side
// was cut by.
double OutlineLength(const D3_Flap& flap)
{
    double total = 0;
    for (int32_t i = 0; i < flap.Get3DEdgeCount(); ++i) {
        D3_Vector start, end;
        flap.Get3DEdge(i, start, end);
        total += std::sqrt(D3_Dot(end - start, end - start));
    }
    return total;
}

// Entry i of priorities and of shown describes the same surface, so both lists need the same
// length.
struct GlueCase {
    const char* what;
    int32_t group;
    std::vector<int32_t> priorities;
    std::vector<bool> shown;
};

TEST(BagSolid, GlueGroupsShowTheTopLayerOfEachSide)
{
    // In the first case 5 is the greatest positive priority and occurs twice, so the earlier
    // surface, index 1, wins; of -2 and -1 the latter is nearer zero, so index 4 shows as well. In
    // the last case no positive exists, so only -3 shows, and 0 stays hidden because the group has
    // other priorities.
    const GlueCase cases[] = {
        {"first of the greatest positive and the negative nearest zero",
         4,
         {3, 5, 5, -2, -1},
         {false, true, false, false, true}},
        {"all priorities 0", 2, {0, 0}, {true, true}},
        {"no group", -1, {5, -3, 0}, {true, true, true}},
        {"priority 0 in a prioritised group stays hidden", 7, {0, 5, 0}, {false, true, false}},
        {"only negatives", 1, {-3, 0, -7}, {true, false, false}},
    };
    for (const GlueCase& c : cases) {
        SCOPED_TRACE(c.what);
        D3_Bag bag;
        std::vector<D3_Surface*> surfaces;
        for (int32_t priority : c.priorities) {
            surfaces.push_back(AddSquare(bag, 0, c.group, priority));
            // Starting from the opposite of the expected value means that a surface the update
            // fails to write makes the test fail, whether it should end up shown or hidden.
            surfaces.back()->frontVisible = !c.shown[surfaces.size() - 1];
        }
        bag.UpdateGlueVisibility();
        for (size_t i = 0; i < surfaces.size(); ++i) {
            EXPECT_EQ(surfaces[i]->frontVisible, c.shown[i]) << "surface " << i;
            EXPECT_FALSE(surfaces[i]->backVisible) << "surface " << i;
        }
    }
}

TEST(BagSolid, GroupsAreDecidedApart)
{
    D3_Bag bag;
    // The two members of group 1 are built with group 2 between them. Priority 9 beats 5 there,
    // while b shows with only 3 because it competes with nobody.
    D3_Surface* a = AddSquare(bag, 0, 1, 5);
    D3_Surface* b = AddSquare(bag, 0, 2, 3);
    D3_Surface* c = AddSquare(bag, 0, 1, 9);
    bag.UpdateGlueVisibility();
    EXPECT_FALSE(a->frontVisible);
    EXPECT_TRUE(b->frontVisible);  // the top of its own group
    EXPECT_TRUE(c->frontVisible);
}

TEST(BagSolid, PickingReportsEveryFlapHoldingTheHitInDistanceOrder)
{
    D3_Bag bag;
    AddSquare(bag, 0);
    // Rays start at z = 20 and point straight down, so the two layers are hit at distances 20 and
    // 30.
    AddSquare(bag, -10);
    D3_BagFlap* left = AddFlap(bag, 1, 0, 0, 60, 100);
    D3_BagFlap* right = AddFlap(bag, 2, 40, 0, 100, 100);
    const D3_Vector down(0, 0, -1);

    // (50, 30) lies in both rectangles: each layer reports both flaps.
    std::vector<D3_FlapHit> overlap = bag.PickFlaps(D3_Vector(50, 30, 20), down);
    // Two layers times two flaps give four hits: nearer layer first, and within the first layer
    // the flaps in the order they were added.
    ASSERT_EQ(overlap.size(), 4u);
    EXPECT_EQ(overlap[0].flap, left);
    EXPECT_EQ(overlap[1].flap, right);
    EXPECT_DOUBLE_EQ(overlap[0].distance, 20);
    EXPECT_DOUBLE_EQ(overlap[1].distance, 20);
    EXPECT_DOUBLE_EQ(overlap[2].distance, 30);
    EXPECT_DOUBLE_EQ(overlap[3].distance, 30);

    // x = 80 lies beyond the left flap's limit of 60, so only the right flap is reported, once for
    // each layer.
    std::vector<D3_FlapHit> one = bag.PickFlaps(D3_Vector(80, 50, 20), down);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].flap, right);

    EXPECT_TRUE(bag.PickFlaps(D3_Vector(500, 50, 20), down).empty());  // misses the bag
    // The rectangles now cover x from 0 to 10 and from 90 to 100, leaving x = 50 free. Picking has
    // to read the current limits, not those given at construction.
    bag.flaps[0]->xmax = 10;
    bag.flaps[1]->xmin = 90;
    EXPECT_TRUE(bag.PickFlaps(D3_Vector(50, 30, 20), down).empty());  // hits, but in no flap
}

TEST(BagSolid, CoplanarBoundsPlaceEachFlapOfTheFaceByAnchorAndDirection)
{
    D3_Bag bag;
    D3_BagFlap* a = AddFlap(bag, 1, 0, 0, 10, 20, 1, 0, 0, 1, 0);
    // Anchor (100, 0) lands on (0, 0) and direction (0, 1) on (1, 0): a
    // quarter turn clockwise, (x, y) -> (y, 100 - x).
    D3_BagFlap* b = AddFlap(bag, 2, 100, 0, 110, 5, 1, 100, 0, 0, 1);
    // This flap lies on another face; if it were counted, the bounds would grow to 500 on each
    // side.
    D3_BagFlap* other = AddFlap(bag, 3, -500, -500, 500, 500, 2);
    D3_BagFlap* alone = AddFlap(bag, 4, 3, 4, 7, 9, 3);

    double xmin, ymin, xmax, ymax;
    // In the frame of a, the corners (100, 0) and (110, 5) of b land on (0, 0) and (5, -10).
    // Joined with a's own 0 to 10 by 0 to 20, that gives y from -10 to 20 and leaves x at 0 to 10.
    ASSERT_TRUE(bag.GetCoplanarBounds2D(a).Get(xmin, ymin, xmax, ymax));
    EXPECT_NEAR(xmin, 0, 1e-9);
    EXPECT_NEAR(ymin, -10, 1e-9);
    EXPECT_NEAR(xmax, 10, 1e-9);
    EXPECT_NEAR(ymax, 20, 1e-9);

    ASSERT_TRUE(bag.GetCoplanarBounds2D(alone).Get(xmin, ymin, xmax, ymax));
    EXPECT_NEAR(xmin, 3, 1e-12);
    EXPECT_NEAR(ymin, 4, 1e-12);
    EXPECT_NEAR(xmax, 7, 1e-12);
    EXPECT_NEAR(ymax, 9, 1e-12);

    EXPECT_TRUE(bag.AreCoplanar(a, b));
    EXPECT_FALSE(bag.AreCoplanar(a, other));
    // The list includes the flap asked about and keeps the order of adding, so a comes first even
    // when b is asked.
    EXPECT_EQ(bag.GetCoplanarFlaps(b), (std::vector<D3_Flap*>{a, b}));
}

TEST(BagFlap, OutlineIsTheRectangleMappedThroughTheTriangles)
{
    D3_Bag bag;
    AddSquare(bag, 5);
    // The diagonal y = x meets the bottom side at (20, 20) and the top side at (80, 80), splitting
    // each in two.
    D3_BagFlap* inside = AddFlap(bag, 1, 10, 20, 90, 80);
    D3_BagFlap* outside = AddFlap(bag, 2, 200, 200, 300, 300);
    // Two of the rectangle's sides cross the diagonal of the square: 6 pieces.
    EXPECT_EQ(inside->Get3DEdgeCount(), 6);
    EXPECT_NEAR(OutlineLength(*inside), 2 * (80 + 60), 1e-9);
    for (int32_t i = 0; i < inside->Get3DEdgeCount(); ++i) {
        D3_Vector start, end;
        inside->Get3DEdge(i, start, end);
        EXPECT_DOUBLE_EQ(start.z, 5);
        EXPECT_TRUE(start.x >= 10 - 1e-9 && start.x <= 90 + 1e-9 && start.y >= 20 - 1e-9 &&
                    start.y <= 80 + 1e-9);
    }
    EXPECT_EQ(outside->Get3DEdgeCount(), 0);

    // The outputs start at 1 so that the zeros written for index 4, one past the last side, can be
    // told from untouched values.
    double x1 = 1, y1 = 1, x2 = 1, y2 = 1;
    inside->Get2DEdge(4, x1, y1, x2, y2);
    EXPECT_EQ(x1 + y1 + x2 + y2, 0);
    // Side 1 is the right one, running from bottom to top.
    inside->Get2DEdge(1, x1, y1, x2, y2);
    EXPECT_EQ(std::vector<double>({x1, y1, x2, y2}), std::vector<double>({90, 20, 90, 80}));
}

TEST(BagFlap, APanelBeforeTheMeshGetsNoOutline)
{
    D3_Bag bag;
    D3_BagFlap* early = AddFlap(bag, 1, 10, 10, 90, 90);
    AddSquare(bag, 0);
    // The square added afterwards does not give the flap edges: the outline is not worked out
    // again when it is asked for.
    EXPECT_EQ(early->Get3DEdgeCount(), 0);
}

TEST(BagSolid, CloneKeepsSurfacesFlapsAndEachFlapsOutline)
{
    D3_Bag bag;
    // Priority 5 beats 2 within group 3, so the surfaces differ in visibility and the copy has to
    // carry over both states.
    AddSquare(bag, 0, 3, 5);
    AddSquare(bag, -1, 3, 2);
    // Anchor and direction differ from the helper's defaults, so a copy that dropped them would be
    // noticed.
    AddFlap(bag, 1, 10, 20, 90, 80, 1, 50, 50, 0, 1);
    AddFlap(bag, 2, 0, 0, 40, 40, 2);
    bag.flatShading = false;
    bag.UpdateGlueVisibility();

    std::unique_ptr<D3_Solid> copy(bag.Clone(false));
    D3_Bag* clone = dynamic_cast<D3_Bag*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->flatShading);
    ASSERT_EQ(clone->surfaces.size(), 2u);
    EXPECT_TRUE(clone->surfaces[0]->frontVisible);
    EXPECT_FALSE(clone->surfaces[1]->frontVisible);
    ASSERT_EQ(clone->GetFlapCount(), 2);
    for (int32_t f = 0; f < 2; ++f) {
        const D3_BagFlap* original = bag.flaps[size_t(f)];
        const D3_BagFlap* copied = clone->flaps[size_t(f)];
        // A copied flap must point to the new bag, not to the one it was copied from.
        EXPECT_EQ(copied->GetSolid(), clone);
        EXPECT_EQ(copied->id, original->id);
        EXPECT_EQ(copied->GetFace(), original->GetFace());
        EXPECT_EQ(copied->anchorX, original->anchorX);
        EXPECT_EQ(copied->directionY, original->directionY);
        // Without this check, two empty outlines would compare equal and the loop below would test
        // nothing.
        ASSERT_GT(original->Get3DEdgeCount(), 0);
        ASSERT_EQ(copied->Get3DEdgeCount(), original->Get3DEdgeCount());
        for (int32_t i = 0; i < copied->Get3DEdgeCount(); ++i) {
            D3_Vector a0, a1, b0, b1;
            original->Get3DEdge(i, a0, a1);
            copied->Get3DEdge(i, b0, b1);
            // A tolerance of 0 asks for identical end points, not merely close ones.
            EXPECT_TRUE(a0.IsNear(b0, 0) && a1.IsNear(b1, 0)) << "flap " << f << " edge " << i;
        }
    }
    // The copy stands alone: the original's flaps and surfaces can go.
    bag.flaps.front()->xmax = 11;
    EXPECT_EQ(clone->flaps.front()->xmax, 90);
}

TEST(BagSolid, WhatABagIsNot)
{
    D3_Bag bag;
    AddFlap(bag, 1, 0, 0, 1, 1);
    EXPECT_FALSE(bag.IsCarton());
    EXPECT_FALSE(bag.CanMakeArtifactFreeCopy());
    EXPECT_EQ(bag.MakeArtifactFreeCopy(true, 3), nullptr);
    // GetFlap takes a position and FindFlap an id: the single flap has id 1 but position 0, so
    // positions 1 and -1 are both out of range and give null.
    EXPECT_EQ(bag.GetFlap(1), nullptr);
    EXPECT_EQ(bag.GetFlap(-1), nullptr);
    EXPECT_EQ(bag.FindFlap(1), bag.GetFlap(0));
}

}  // namespace bag_solid_test
