// Carton panels: the plane map between 3D and the flat layout (exact and
// distorted panels), artwork carried across folds and between coplanar
// panels, level axes for the carton's up vector, the shared-edge index
// against the surface's own edge test, and the outline drawn as GL lines.
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_SharedEdges.h"
#include "carton_fixtures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace carton_flap_test {

using cartonfix::AddMappedPanel;
using cartonfix::PanelMap;

void ExpectVectorNear(const D3_Vector& expected, const D3_Vector& actual, double tolerance,
                      const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

TEST(CartonFlapPlaneMap, ExactAndDistortedPanels)
{
    const double s = std::sqrt(0.5);
    const struct {
        const char* name;
        PanelMap map;
        bool exact;  // the 3D shape is a rigid copy of the flat one
    } cases[] = {
        {"level, mirrored like the fold interface",
         {-100, 0, 0, 60, D3_Vector(0, 0, 0), D3_Vector(-1, 0, 0), D3_Vector(0, 1, 0)},
         true},
        {"tilted 45 degrees about x",
         {0, 0, 40, 30, D3_Vector(5, 5, 5), D3_Vector(1, 0, 0), D3_Vector(0, s, s)},
         true},
        {"stretched twice along u",
         {0, 0, 40, 30, D3_Vector(0, 0, 0), D3_Vector(2, 0, 0), D3_Vector(0, 1, 0)},
         false},
        {"sheared", {0, 0, 40, 30, D3_Vector(1, 2, 3), D3_Vector(1, 0, 0), D3_Vector(0.3, 1, 0)}, false},
    };
    for (const auto& c : cases) {
        D3_Carton carton;
        D3_CartonFlap* panel = AddMappedPanel(carton, 1, c.map);
        const D3_Vector normal = panel->GetNormal();
        const D3_Vector faceNormal = panel->GetTriangle(0)->normal;
        D3_Vector origin, xAxis, yAxis;
        panel->GetPlaneFrame(origin, xAxis, yAxis);
        if (c.exact) {
            // The largest triangle's face normal, and the map itself.
            EXPECT_EQ(faceNormal.x, normal.x) << c.name;
            EXPECT_EQ(faceNormal.y, normal.y) << c.name;
            EXPECT_EQ(faceNormal.z, normal.z) << c.name;
            ExpectVectorNear(c.map.xAxis, xAxis, 1e-9, c.name);
            ExpectVectorNear(c.map.yAxis, yAxis, 1e-9, c.name);
            for (const std::array<double, 2>& uv :
                 {std::array<double, 2>{c.map.u0, c.map.v0}, std::array<double, 2>{c.map.u1, c.map.v1}}) {
                D3_Vector p;
                panel->FlatToPlane(uv[0], uv[1], p);
                ExpectVectorNear(c.map.At(uv[0], uv[1]), p, 1e-9, c.name);
            }
        } else {
            // An orthonormal frame whose normal is xAxis x yAxis, which for a
            // distorted panel is not exactly the face normal's computation.
            EXPECT_NEAR(1, cartonfix::Length(xAxis), 1e-12) << c.name;
            EXPECT_NEAR(1, cartonfix::Length(yAxis), 1e-12) << c.name;
            EXPECT_NEAR(0, D3_Dot(xAxis, yAxis), 1e-12) << c.name;
            ExpectVectorNear(D3_CrossProduct(xAxis, yAxis), normal, 1e-12, c.name);
            // The u axis keeps the direction of the flat u axis in 3D.
            const double along = D3_Dot(xAxis, c.map.xAxis) / cartonfix::Length(c.map.xAxis);
            EXPECT_NEAR(1, along, 1e-9) << c.name;
        }
        // Round trip through the plane for a point of the panel.
        double u = 0, v = 0;
        const D3_Vector inside = c.map.At(0.5 * (c.map.u0 + c.map.u1), 0.25 * c.map.v0 + 0.75 * c.map.v1);
        panel->PlaneToFlat(inside, u, v);
        D3_Vector back;
        panel->FlatToPlane(u, v, back);
        ExpectVectorNear(inside, back, 1e-9, c.name);
        EXPECT_NEAR(D3_Dot(inside, normal), panel->GetPlaneOffset(), 1e-9) << c.name;
    }
}

TEST(CartonFlapPlaneMap, ReleaseCachesRecomputesAfterAMove)
{
    D3_Carton carton;
    D3_CartonFlap* panel = cartonfix::AddLevelPanel(carton, 1, 0, 0, 10, 10, 0);
    EXPECT_NEAR(0, panel->GetPlaneOffset(), 1e-12);
    // Turn the carton a quarter about x: the panel now faces -y.
    carton.Transform(D3_Matrix(1, 0, 0, 0, 0, -1, 0, 1, 0), D3_Vector(0, 0, 0));
    ExpectVectorNear(D3_Vector(0, -1, 0), panel->GetNormal(), 1e-12, "after the turn");
}

// Artwork continues across a fold: a flat point beyond the hinge of panel A
// lands, on panel B, at the same flat coordinates, whatever the fold angle
// (the bisector keeps the distance to the hinge).
TEST(CartonFlapArtwork, FlatPointsContinueAcrossAFold)
{
    for (double angle : {30.0, 90.0, 150.0}) {
        D3_Carton carton;
        // A: the level panel u in [0, 50], v in [0, 40]; B: folded up about
        // the hinge v = 40 by the angle, its flat v continuing from A's.
        D3_CartonFlap* a = AddMappedPanel(
            carton, 1, PanelMap{0, 0, 50, 40, D3_Vector(0, 0, 0), D3_Vector(1, 0, 0), D3_Vector(0, 1, 0)});
        const D3_Vector along = cartonfix::Rotated(D3_Vector(0, 1, 0), D3_Vector(1, 0, 0), angle);
        D3_CartonFlap* b = AddMappedPanel(
            carton, 2, PanelMap{0, 40, 50, 70, D3_Vector(0, 40, 0) - 40 * along, D3_Vector(1, 0, 0), along});
        for (const std::array<double, 2>& point :
             {std::array<double, 2>{10, 45}, std::array<double, 2>{33, 60}}) {
            double u = 0, v = 0;
            a->MapFlatToPanel(b, point[0], point[1], u, v);
            EXPECT_NEAR(point[0], u, 1e-9) << angle;
            EXPECT_NEAR(point[1], v, 1e-9) << angle;
        }
    }
}

TEST(CartonFlapArtwork, PlacementRelativeToACoplanarPanel)
{
    const struct {
        const char* name;
        double degrees;
        double tu, tv;  // B's flat = rotate(A's flat) + t
    } cases[] = {
        {"same flat mapping", 0, 0, 0},
        {"shifted", 0, 12.5, -3},
        {"quarter turn and shift", 90, 100, 20},
        {"against the clock", -30, -5, 7},
    };
    for (const auto& c : cases) {
        D3_Carton carton;
        D3_CartonFlap* a = cartonfix::AddLevelPanel(carton, 1, 0, 0, 40, 30, 0);
        // B lies over the same plane; its flat axes are A's rotated by the
        // angle, so A's flat (u, v) is B's R (u, v) + t.
        const double r = c.degrees * 3.141592653589793 / 180, co = std::cos(r), si = std::sin(r);
        const D3_Vector xAxis(co, -si, 0), yAxis(si, co, 0);  // inverse rotation in 3D
        const D3_Vector origin = -c.tu * xAxis - c.tv * yAxis;
        D3_CartonFlap* b = AddMappedPanel(carton, 2, PanelMap{-20, -20, 20, 20, origin, xAxis, yAxis});
        double angle = 0, dx = 0, dy = 0;
        a->GetPlacementRelativeTo(b, angle, dx, dy);
        EXPECT_NEAR(r, angle, 1e-9) << c.name;
        EXPECT_NEAR(c.tu, dx, 1e-9) << c.name;
        EXPECT_NEAR(c.tv, dy, 1e-9) << c.name;
    }
}

TEST(CartonFlapArtwork, OppositeNormalsMoveStraightAcross)
{
    D3_Carton carton;
    D3_CartonFlap* up = cartonfix::AddLevelPanel(carton, 1, 0, 0, 10, 10, 0, true);
    D3_CartonFlap* down = cartonfix::AddLevelPanel(carton, 2, 0, 0, 10, 10, 1, false);
    double u = NAN, v = NAN;
    up->MapFlatToPanel(down, 3, 4, u, v);
    // Straight down the normal: (3, 4, 0) -> (3, 4, 1), which is flat (-3, 4)
    // on the mirrored panel.
    EXPECT_NEAR(-3, u, 1e-12);
    EXPECT_NEAR(4, v, 1e-12);
}

TEST(CartonFlapLevelAxes, SidesAndTopOfABox)
{
    D3_Carton carton;
    cartonfix::BuildClosedBox(carton, 60, 40, 30);  // 1 top, 3 the -y side
    carton.SetUpVector(D3_Vector(0, 0, 1));
    D3_CartonFlap* top = carton.FindPanel(1);
    D3_CartonFlap* side = carton.FindPanel(3);

    ASSERT_TRUE(side->ComputeLevelAxes());
    EXPECT_NEAR(0, side->levelHorizontal.z, 1e-12);  // horizontal: no z
    EXPECT_NEAR(1, std::fabs(side->levelVertical.z), 1e-12);
    double dx = 0, dy = 0;
    EXPECT_TRUE(side->GetFlatHorizontal(dx, dy));
    // The side's flat u runs along x: its horizontal is flat (+-1, 0).
    EXPECT_NEAR(1, std::fabs(dx), 1e-12);
    EXPECT_NEAR(0, dy, 1e-12);

    // The top takes its horizontal from the longest edge it shares with an
    // upright panel: the 60 mm edges along x.
    ASSERT_TRUE(top->ComputeLevelAxes());
    EXPECT_NEAR(1, std::fabs(top->levelHorizontal.x), 1e-12);
    D3_Vector start, end;
    ASSERT_TRUE(top->FindLongestUprightEdge(start, end));
    EXPECT_NEAR(60, cartonfix::Length(end - start), 1e-12);
    // The answer does not depend on the order of the edge table: the 60 mm
    // edge at y = 0 comes first by position.
    EXPECT_NEAR(0, start.y, 1e-12);
    EXPECT_NEAR(0, end.y, 1e-12);
}

TEST(CartonFlapLevelAxes, HorizontalPanelWithoutUprightNeighbour)
{
    D3_Carton carton;
    D3_CartonFlap* lone = cartonfix::AddLevelPanel(carton, 1, 0, 0, 10, 10, 0);
    carton.SetUpVector(D3_Vector(0, 0, 1));
    double dx = 7, dy = 7;
    EXPECT_FALSE(lone->GetFlatHorizontal(dx, dy));
    EXPECT_EQ(0, dx);
    EXPECT_EQ(0, dy);
    EXPECT_FALSE(lone->GetFlatVertical(dx, dy));
    // The zero axes fail the vertical test: every line is "more horizontal".
    EXPECT_TRUE(lone->IsMoreHorizontal(D3_Vector(0, 0, 0), D3_Vector(0, 5, 0)));
}

TEST(CartonFlapLevelAxes, NewUpVectorForgetsTheAxes)
{
    D3_Carton carton;
    cartonfix::BuildClosedBox(carton, 60, 40, 30);
    carton.SetUpVector(D3_Vector(0, 0, 1));
    D3_CartonFlap* side = carton.FindPanel(5);  // +x side
    double dx = 0, dy = 0;
    ASSERT_TRUE(side->GetFlatHorizontal(dx, dy));
    const double before[2] = {dx, dy};
    // Up along y: the +x side's horizontal turns from its flat u to its flat v.
    carton.SetUpVector(D3_Vector(0, 1, 0));
    EXPECT_EQ(0, side->flatHorizontal[0]);
    ASSERT_TRUE(side->GetFlatHorizontal(dx, dy));
    EXPECT_NEAR(1, std::fabs(before[0]), 1e-12);
    EXPECT_NEAR(1, std::fabs(dy), 1e-12);
    // A line along z is vertical on the +x side with up z, horizontal with up y.
    EXPECT_TRUE(side->IsMoreHorizontal(D3_Vector(60, 0, 0), D3_Vector(60, 0, 10)));
}

// The index must answer exactly as D3_Surface::HasBorderEdge does: ends
// within 1e-3 mm (squared distance below 1e-6), either orientation, also
// across cell boundaries.
TEST(CartonFlapSharedEdges, IndexAgreesWithTheSurfaceTest)
{
    const double offsets[] = {0, 0.0004, -0.0007, 0.00099, -0.00099, 0.00101, 0.002};
    const double bases[] = {0.0005, 0.001, 12.3456789, -7.0009999};
    for (double base : bases)
        for (double offset : offsets) {
            D3_Carton carton;
            D3_CartonFlap* a = AddMappedPanel(
                carton, 1,
                PanelMap{0, 0, 10, 5, D3_Vector(base, base, 0), D3_Vector(1, 0, 0), D3_Vector(0, 1, 0)});
            // B shares A's edge at v = 0 (x from base to base + 10) up to the
            // offset, folded down, its edge running the other way.
            D3_CartonFlap* b =
                AddMappedPanel(carton, 2,
                               PanelMap{0, 0, 10, 5, D3_Vector(base + 10 + offset, base + offset, 0),
                                        D3_Vector(-1, 0, 0), D3_Vector(0, 0, -1)});
            const D3_SharedEdgeIndex index({a, b});
            std::vector<int32_t> sharing;
            for (int32_t i = 0; i < a->GetBorderEdgeCount(); ++i) {
                D3_Vertex *p = nullptr, *q = nullptr;
                ASSERT_TRUE(a->GetBorderEdge(i, p, q));
                index.FindSharing(p->position, q->position, 0, sharing);
                const bool expected = b->HasBorderEdge(p, q);
                EXPECT_EQ(expected, !sharing.empty()) << base << " " << offset << " edge " << i;
            }
            // Exactly one shared edge while the offset stays inside 1e-3.
            int shared = 0;
            for (int32_t i = 0; i < a->GetBorderEdgeCount(); ++i) {
                D3_Vertex *p = nullptr, *q = nullptr;
                a->GetBorderEdge(i, p, q);
                shared += b->HasBorderEdge(p, q) ? 1 : 0;
            }
            EXPECT_EQ(std::fabs(offset) * std::sqrt(2.0) < 1e-3 ? 1 : 0, shared) << base << " " << offset;
        }
}

TEST(CartonFlapOutline, DrawsOneLinePerBorderEdge)
{
    D3_Carton carton;
    D3_CartonFlap* panel = cartonfix::AddLevelPanel(carton, 1, -1, -1, 1, 1, 0);
    D3_OffscreenContext context(32, 32);
    ASSERT_TRUE(context.Begin());
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    static_cast<D3_Flap*>(panel)->DrawOutline();
    const bool lighting = glIsEnabled(GL_LIGHTING), texturing = glIsEnabled(GL_TEXTURE_2D);
    const GLint count = glRenderMode(GL_RENDER);
    context.End();
    int lines = 0;
    for (GLint i = 0; i < count;) {
        const GLint token = GLint(buffer[i++]);
        ASSERT_TRUE(token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) << token;
        ++lines;
        i += 6;
    }
    EXPECT_EQ(4, lines);  // the square's outline, not the diagonal
    EXPECT_FALSE(lighting);
    EXPECT_FALSE(texturing);
}

}  // namespace carton_flap_test
