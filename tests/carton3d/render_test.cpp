// Drawing a solid: the reference picture of a textured, lit, outlined box,
// the options that the renderer adjusts (texture modes, see-through mode,
// the mirrored floor), the background's depth, the order of outlines and
// the silhouette edges. Pictures come from contexts in own memory; what
// OpenGL was asked to draw comes from its feedback mode.
#include "carton3d/D3_Camera.h"
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_RenderOptions.h"
#include "carton3d/D3_Solid.h"
#include "gl_fixtures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using glfixtures::At;
using glfixtures::Pixels;

// A box, its camera at yaw 30 and pitch 25 at the fit distance, and a
// context of the camera's size in own memory.
struct Scene {
    D3_Solid box;
    D3_EulerCamera camera;
    D3_OffscreenContext context;

    explicit Scene(int size = 64, bool shared = false) : camera(size, size, 45), context(size, size)
    {
        if (shared)
            glfixtures::BuildSharedBox(box, 30, 20, 15);
        else
            glfixtures::BuildPanelBox(box, 30, 20, 15);
        D3_Vector centre;
        double radius = 0;
        box.GetBoundingSphere(centre, radius);
        camera.SetTarget(centre, radius, true);
        camera.SetAngles(30, 25);
    }

    Pixels Render(const D3_RenderOptions& options)
    {
        EXPECT_TRUE(context.Begin());
        box.Render(camera, options);
        context.End();
        return glfixtures::ReadContext(context);
    }
};

D3_RenderOptions Unlit(float r, float g, float b)
{
    D3_RenderOptions options;
    options.diffuseLevel = 0;
    options.frontColour[0] = r;
    options.frontColour[1] = g;
    options.frontColour[2] = b;
    return options;
}

uint32_t Rgb(int r, int g, int b)
{
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// A 2 x 2 texture of one colour, placed over the whole layout.
D3_Texture* NewPlainTexture(uint8_t r, uint8_t g, uint8_t b)
{
    D3_Texture* texture = new D3_Texture;
    const uint8_t rgba[4] = {r, g, b, 255};
    texture->FillRGBA(2, 2, rgba);
    texture->SetPlacement(0, 0, 1000, 1000, 0);
    // Clamping would blend in the black border near the edges.
    texture->SetWrapMode(2);
    return texture;
}

TEST(SolidRendering, TexturedBoxMatchesTheReference)
{
    Scene scene(256);
    scene.box.SetTexture(glfixtures::NewCheckerboard(20), true);
    D3_RenderOptions options;
    options.flatShading = true;
    options.diffuseLevel = 0.6;
    options.outlines = true;
    const Pixels picture = scene.Render(options);
    glfixtures::ExpectMatchesReference(picture, "box_textured.png");
    // Corners are background (white); the middle is the box.
    for (int corner : {0, 255})
        for (int other : {0, 255})
            EXPECT_EQ(Rgb(255, 255, 255), At(picture, corner, other));
    EXPECT_NE(Rgb(255, 255, 255), At(picture, 128, 128));
}

TEST(SolidRendering, TextureModes)
{
    const uint32_t front = Rgb(51, 102, 153);
    const struct {
        const char* name;
        int mode;
        bool texture;
        bool tiling;
        uint32_t centre;
    } cases[] = {
        {"mode 0 ignores the texture", 0, true, false, front},
        {"mode 1 without texture is untextured", 1, false, false, front},
        {"mode 1 with texture", 1, true, false, Rgb(51, 0, 0)},
        {"mode 2 without tiling uses the model texture", 2, true, false, Rgb(51, 0, 0)},
    };
    for (const auto& c : cases) {
        Scene scene;
        if (c.texture)
            scene.box.SetTexture(NewPlainTexture(255, 0, 0), true);
        D3_RenderOptions options = Unlit(0.2f, 0.4f, 0.6f);
        options.textureMode = c.mode;
        const Pixels picture = scene.Render(options);
        // Unlit: exactly the front colour, modulated by the texture.
        EXPECT_EQ(c.centre, At(picture, 32, 32)) << c.name;
        EXPECT_EQ(Rgb(255, 255, 255), At(picture, 0, 0)) << c.name;
    }
}

TEST(SolidRendering, GhostIsLitAtLeastAtPointThreeAndDrawsEverySide)
{
    for (double level : {0.0, 0.1, 0.3, 0.7}) {
        Scene scene;
        for (D3_Surface* surface : scene.box.surfaces)
            surface->frontVisible = surface->backVisible = false;
        D3_RenderOptions options;
        options.diffuseLevel = level;
        options.ghost = true;
        options.drawBackFaces = false;
        ASSERT_TRUE(scene.context.Begin());
        scene.box.Render(scene.camera, options);
        float diffuse[4] = {}, ambient[4] = {};
        glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
        const bool light0 = glIsEnabled(GL_LIGHT0), lighting = glIsEnabled(GL_LIGHTING);
        scene.context.End();
        const float expected = float(std::max(level, 0.3));
        EXPECT_FLOAT_EQ(expected, diffuse[0]) << level;
        EXPECT_FLOAT_EQ(1 - expected, ambient[0]) << level;
        EXPECT_TRUE(light0 && lighting) << level;
        // Hidden sides drawn all the same, additively over black.
        const Pixels picture = glfixtures::ReadContext(scene.context);
        EXPECT_EQ(Rgb(0, 0, 0), At(picture, 0, 0)) << level;
        EXPECT_NE(Rgb(0, 0, 0), At(picture, 32, 32)) << level;
    }
    // The same hidden sides without see-through: nothing but background, and
    // a level of 0 leaves light 0 off.
    Scene scene;
    for (D3_Surface* surface : scene.box.surfaces)
        surface->frontVisible = surface->backVisible = false;
    D3_RenderOptions options;
    options.diffuseLevel = 0;
    ASSERT_TRUE(scene.context.Begin());
    scene.box.Render(scene.camera, options);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    scene.context.End();
    EXPECT_EQ(Rgb(255, 255, 255), At(glfixtures::ReadContext(scene.context), 32, 32));
}

TEST(SolidRendering, MirroredFloorOnlyWithTheEyeAboveIt)
{
    const struct {
        double pitch;
        bool mirror;
    } cases[] = {{25, true}, {-40, false}};
    for (const auto& c : cases) {
        Scene scene;
        scene.camera.SetAngles(30, c.pitch);
        scene.camera.distance *= 1.5;
        D3_RenderOptions options = Unlit(0.9f, 0.1f, 0.1f);
        const Pixels plain = scene.Render(options);
        options.floorReflection = 0.5;
        options.floorNormal = D3_Vector(0, 1, 0);
        options.floorOffset = -25;
        const Pixels mirrored = scene.Render(options);
        int differing = 0;
        for (size_t i = 0; i < plain.rgb.size(); ++i)
            differing += plain.rgb[i] != mirrored.rgb[i];
        if (c.mirror)
            EXPECT_GT(differing, 50) << "pitch " << c.pitch;
        else
            EXPECT_EQ(0, differing) << "pitch " << c.pitch;
    }
    // No floor normal, no floor.
    Scene scene;
    D3_RenderOptions options = Unlit(0.9f, 0.1f, 0.1f);
    const Pixels plain = scene.Render(options);
    options.floorReflection = 0.5;
    EXPECT_EQ(plain.rgb, scene.Render(options).rgb);
}

TEST(SolidRendering, TransparentBackgroundKeepsColourAndDepth)
{
    const struct {
        float alpha;
        float depth;
        uint32_t corner;
    } cases[] = {{0, 0.5f, Rgb(0, 0, 255)}, {1, 1.0f, Rgb(255, 255, 0)}};
    for (const auto& c : cases) {
        D3_Solid empty;
        D3_EulerCamera camera(16, 16, 45);
        D3_OffscreenContext context(16, 16);
        ASSERT_TRUE(context.Begin());
        glClearColor(0, 0, 1, 1);
        glClearDepth(0.5);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearDepth(1);
        D3_RenderOptions options;
        options.backgroundColour[0] = options.backgroundColour[1] = 1;
        options.backgroundColour[2] = 0;
        options.backgroundColour[3] = c.alpha;
        empty.Render(camera, options);
        float depth = -1;
        glReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        context.End();
        EXPECT_FLOAT_EQ(c.depth, depth) << "alpha " << c.alpha;
        EXPECT_EQ(c.corner, At(glfixtures::ReadContext(context), 3, 3)) << "alpha " << c.alpha;
    }
}

// What OpenGL was asked to draw, in order: 'P' for a polygon that survived
// culling and clipping, 'L' for a line.
std::string Feedback(Scene& scene, const D3_RenderOptions& options)
{
    std::vector<GLfloat> buffer(1 << 16);
    EXPECT_TRUE(scene.context.Begin());
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    scene.box.Render(scene.camera, options);
    const GLint count = glRenderMode(GL_RENDER);
    scene.context.End();
    EXPECT_GT(count, 0);
    std::string tokens;
    for (GLint i = 0; i < count;) {
        const GLint token = GLint(buffer[i++]);
        if (token == GL_POLYGON_TOKEN) {
            const GLint corners = GLint(buffer[i++]);
            tokens += 'P';
            i += 3 * corners;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            tokens += 'L';
            i += 6;
        } else if (token == GL_POINT_TOKEN) {
            i += 3;
        } else {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return tokens;
}

TEST(SolidRendering, OutlinesPerSurfaceOrAtTheEnd)
{
    D3_RenderOptions options = Unlit(1, 1, 1);
    options.backgroundColour[3] = 0;
    options.outlines = true;
    {
        Scene scene;
        const std::string tokens = Feedback(scene, options);
        // Each side's four border lines twice (before and after its depth),
        // right after that side.
        EXPECT_EQ(6 * 4 * 2, std::count(tokens.begin(), tokens.end(), 'L')) << tokens;
        EXPECT_LT(tokens.find('L'), tokens.rfind('P')) << tokens;
    }
    for (int mode : {2}) {
        Scene scene;
        options.overlapMode = mode;
        const std::string tokens = Feedback(scene, options);
        EXPECT_EQ(6 * 4, std::count(tokens.begin(), tokens.end(), 'L')) << tokens;
        EXPECT_GT(tokens.find('L'), tokens.rfind('P')) << tokens;
    }
    // See-through mode has no hidden-line treatment either.
    Scene scene;
    options.overlapMode = 0;
    options.ghost = true;
    const std::string tokens = Feedback(scene, options);
    EXPECT_EQ(6 * 4, std::count(tokens.begin(), tokens.end(), 'L')) << tokens;
    EXPECT_GT(tokens.find('L'), tokens.rfind('P')) << tokens;
}

TEST(SolidRendering, TrianglesNotSetYetAreSkipped)
{
    // A surface made for two triangles of which only the first is set.
    Scene scene;
    D3_Surface* surface = scene.box.surfaces.front();
    D3_Surface* partial = new D3_Surface(&scene.box, 2, false);
    partial->SetTriangle(0, surface->GetTriangle(0)->a, surface->GetTriangle(0)->b,
                         surface->GetTriangle(0)->c);
    D3_RenderOptions options = Unlit(1, 1, 1);
    options.backgroundColour[3] = 0;
    options.outlines = true;
    options.silhouette = true;
    options.flatShading = false;
    const std::string tokens = Feedback(scene, options);
    EXPECT_NE(std::string::npos, tokens.find('P'));
}

TEST(SolidRendering, SilhouetteOfAClosedBox)
{
    const struct {
        double yaw, pitch;
        long edges;
    } cases[] = {
        {45, 35.26, 6},  // along a diagonal: three sides
        {45, 0, 6},      // two sides
        {0, 0, 4},       // one side
    };
    for (const auto& c : cases) {
        Scene scene(64, true);
        scene.camera.SetAngles(c.yaw, c.pitch);
        D3_RenderOptions options = Unlit(1, 1, 1);
        options.backgroundColour[3] = 0;
        options.silhouette = true;
        const std::string tokens = Feedback(scene, options);
        EXPECT_EQ(c.edges, std::count(tokens.begin(), tokens.end(), 'L')) << c.yaw << ", " << c.pitch;
    }
}

}  // namespace
