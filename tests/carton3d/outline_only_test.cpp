// Outline-only drawing: a box seen straight at one side shows its far
// side's border lines through the near side, the middle of the near side is
// background, and with faces on the same places show the face instead.
#include "carton3d/D3_Camera.h"
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_RenderOptions.h"
#include "gl_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

glfixtures::Pixels OutlineRender(D3_Solid& box, const D3_EulerCamera& view, bool outlineOnly)
{
    D3_EulerCamera camera(view.width, view.height, view.fieldOfView);
    camera.CopyFrom(view);
    D3_OffscreenContext context(camera.width, camera.height);
    EXPECT_TRUE(context.Begin());
    D3_RenderOptions options;
    options.outlines = true;
    options.outlineOnly = outlineOnly;
    options.frontColour[0] = 0.2f;
    options.frontColour[1] = 0.6f;
    options.frontColour[2] = 0.3f;
    box.Render(camera, options);
    context.End();
    return glfixtures::ReadContext(context);
}

// A dark pixel within one pixel of where the point projects.
bool OutlineDrawnNear(const glfixtures::Pixels& picture, const D3_EulerCamera& camera, const D3_Vector& p)
{
    double x = 0, y = 0;
    if (!camera.ProjectToPixel(p, x, y))
        return false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = int(std::floor(x)) + dx, py = int(std::floor(y)) + dy;
            if (px >= 0 && py >= 0 && px < picture.width && py < picture.height &&
                testsupport::imagecompare::ChannelDistance(glfixtures::At(picture, px, py), 0x000000) < 64)
                return true;
        }
    return false;
}

}  // namespace

TEST(OutlineOnly, BorderLinesWithoutFaces)
{
    D3_Solid box;
    glfixtures::BuildPanelBox(box, 10, 10, 10);
    D3_EulerCamera camera(120, 120, 45);
    camera.SetTarget(D3_Vector(0, 0, 0), 18, true);
    camera.SetAngles(0, 0);  // looking down -z at the +z side

    const glfixtures::Pixels lines = OutlineRender(box, camera, true);
    const glfixtures::Pixels faces = OutlineRender(box, camera, false);
    const uint32_t background = 0xFFFFFF;
    EXPECT_EQ(background, glfixtures::At(lines, 60, 60));
    EXPECT_NE(background, glfixtures::At(faces, 60, 60));

    const D3_Vector nearEdge(0, 10, 10), farEdge(0, 10, -10), farSide(-10, 0, -10);
    EXPECT_TRUE(OutlineDrawnNear(lines, camera, nearEdge));
    EXPECT_TRUE(OutlineDrawnNear(faces, camera, nearEdge));
    // The far side's edges show through where no face hides them.
    EXPECT_TRUE(OutlineDrawnNear(lines, camera, farEdge));
    EXPECT_TRUE(OutlineDrawnNear(lines, camera, farSide));
    EXPECT_FALSE(OutlineDrawnNear(faces, camera, farEdge));

    // Without outlines there is nothing left to draw.
    D3_OffscreenContext context(120, 120);
    ASSERT_TRUE(context.Begin());
    D3_RenderOptions nothing;
    nothing.outlineOnly = true;
    box.Render(camera, nothing);
    context.End();
    const glfixtures::Pixels blank = glfixtures::ReadContext(context);
    for (uint32_t pixel : blank.rgb)
        ASSERT_EQ(background, pixel);
}
