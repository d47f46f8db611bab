// Drawing cartons through their panel groups: the tray with a checkerboard
// matches its reference picture, and where two coplanar panels overlap the
// head of their draw group shows, whatever their depth, until the other is
// brought forward.
#include "carton3d/D3_Camera.h"
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_PanelGroup.h"
#include "carton3d/D3_RenderOptions.h"
#include "carton_fixtures.h"
#include "gl_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace carton_render_test {

using glfixtures::At;
using glfixtures::Pixels;

TEST(CartonRendering, TrayMatchesTheReference)
{
    D3_Carton tray;
    cartonfix::BuildTray(tray);
    tray.SetTexture(glfixtures::NewCheckerboard(100), true);
    D3_EulerCamera camera(200, 200, 45);
    camera.up = tray.upVector;
    D3_Vector centre;
    double radius = 0;
    tray.GetBoundingSphere(centre, radius);
    camera.SetTarget(centre, radius, true);
    camera.SetAngles(30, 35);
    D3_RenderOptions options;
    options.diffuseLevel = 0.6;
    options.outlines = true;
    D3_OffscreenContext context(200, 200);
    ASSERT_TRUE(context.Begin());
    tray.Render(camera, options);
    context.End();
    const Pixels picture = glfixtures::ReadContext(context);
    glfixtures::ExpectMatchesReference(picture, "carton_tray.png");
    // The groups were built for drawing: one per panel of the tray.
    EXPECT_EQ(5u, tray.drawGroups.size());
}

// Red where flat u < 50, blue above, unlit.
D3_Texture* NewHalvesTexture()
{
    D3_Texture* texture = new D3_Texture;
    texture->Resize(64, 1, 3, false);
    uint8_t* pixels = texture->Pixels();
    for (int x = 0; x < 64; ++x) {
        pixels[3 * x] = x < 32 ? 255 : 0;
        pixels[3 * x + 1] = 0;
        pixels[3 * x + 2] = x < 32 ? 0 : 255;
    }
    texture->SetPlacement(0, 0, 100, 100, 0);
    texture->SetWrapMode(2);
    return texture;
}

TEST(CartonRendering, HeadOfTheGroupShowsWhereCoplanarPanelsOverlap)
{
    D3_Carton carton;
    // Both upright facing -y, overlapping over x 15..35. A lies 0.5 mm in
    // front of B and shows red (flat u 5..40), B blue (flat u 60..95).
    D3_CartonFlap* a = cartonfix::AddMappedPanel(
        carton, 1,
        cartonfix::PanelMap{5, 0, 40, 30, D3_Vector(-5, -0.5, 0), D3_Vector(1, 0, 0), D3_Vector(0, 0, 1)});
    D3_CartonFlap* b = cartonfix::AddMappedPanel(
        carton, 2,
        cartonfix::PanelMap{60, 0, 95, 30, D3_Vector(-45, 0, 0), D3_Vector(1, 0, 0), D3_Vector(0, 0, 1)});
    carton.SetTexture(NewHalvesTexture(), true);
    D3_PanelGroup* group = carton.FindPanelGroup(a);
    ASSERT_NE(nullptr, group);
    ASSERT_TRUE(group->Contains(b));
    ASSERT_EQ(a, group->members.front());

    D3_EulerCamera camera(64, 64, 45);
    camera.up = D3_Vector(0, 0, 1);
    camera.SetTarget(D3_Vector(25, 0, 15), 40, true);
    camera.SetAngles(0, 0);  // eye on the -y side, looking along +y
    D3_RenderOptions options;
    options.diffuseLevel = 0;
    D3_OffscreenContext context(64, 64);
    auto centreColour = [&]() {
        EXPECT_TRUE(context.Begin());
        carton.Render(camera, options);
        context.End();
        return At(glfixtures::ReadContext(context), 32, 32);
    };
    const uint32_t red = 0xFF0000, blue = 0x0000FF;
    EXPECT_EQ(red, centreColour());
    // B in front in the drawing order although it lies behind A.
    group->BringForward(b);
    EXPECT_EQ(blue, centreColour());
    // Seen from behind, the tail is drawn last: A's back, highlighted.
    options.highlightId = 1;
    options.highlightColour[0] = 0;
    options.highlightColour[2] = 0;
    camera.SetAngles(180, 0);
    EXPECT_EQ(0x00FF00u, centreColour());
    group->SendBackward(b);
    EXPECT_EQ(0xFFFFFFu, centreColour());  // B's plain back
}

}  // namespace carton_render_test
