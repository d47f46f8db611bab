// The cube bag drawn with its reflection map: the bag file is loaded through
// the model holder with a resources folder whose "Textures" hold a blank
// shadow image and a highlight image with one soft peak at its centre. The
// picture is compared with its reference; besides, the background keeps its
// colour, and the brightest spot lies where OpenGL's sphere mapping, worked
// out here from the camera frame and the front face's corners, puts the
// centre of the highlight image.
#include "carton3d/D3_Bag.h"
#include "carton3d/D3_Camera.h"
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_RenderOptions.h"
#include "carton3d/QX_LoadedModel.h"
#include "carton3d/QX_ReflectionMap.h"
#include "framework/plugin/QXW_Resources.h"
#include "gl_fixtures.h"
#include "support/bag_xml_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace bag_render_test {

using glfixtures::At;
using glfixtures::Pixels;

constexpr int kSize = 200;

// Grey images as RGB with equal channels: the map takes the first byte.
Pixels GreyImage(int side, double sigma)
{
    Pixels image;
    image.width = image.height = side;
    const double centre = (side - 1) / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double r2 = (x - centre) * (x - centre) + (y - centre) * (y - centre);
            const uint32_t g =
                sigma > 0 ? uint32_t(std::lround(255 * std::exp(-r2 / (2 * sigma * sigma)))) : 0;
            image.rgb.push_back(g << 16 | g << 8 | g);
        }
    return image;
}

// OpenGL's sphere-map coordinates of a vertex: u = the eye-space position,
// r = u - 2 (n . u) n, m = 2 |r + (0, 0, 1)|, (s, t) = (rx / m + 1/2, ry / m + 1/2).
void SphereMapCoords(const D3_Vector& p, const D3_Vector& n, const D3_Vector& eye, const D3_Vector& right,
                     const D3_Vector& up, const D3_Vector& back, double& s, double& t)
{
    const D3_Vector d = p - eye;
    D3_Vector u(D3_Dot(d, right), D3_Dot(d, up), D3_Dot(d, back));
    const double length = std::sqrt(D3_Dot(u, u));
    u = (1 / length) * u;
    const D3_Vector ne(D3_Dot(n, right), D3_Dot(n, up), D3_Dot(n, back));
    const D3_Vector r = u - (2 * D3_Dot(ne, u)) * ne;
    const double m = 2 * std::sqrt(r.x * r.x + r.y * r.y + (r.z + 1) * (r.z + 1));
    s = r.x / m + 0.5;
    t = r.y / m + 0.5;
}

TEST(BagRendering, CubeBagWithItsReflectionMap)
{
    testsupport::TempDir resources;
    const std::string textures = resources.path() + "/Textures";
    ASSERT_EQ(0, mkdir(textures.c_str(), 0700));
    ASSERT_TRUE(
        testsupport::imagecompare::WritePng(textures + "/" + kQX_ReflectionShadowsImage, GreyImage(64, 0)));
    ASSERT_TRUE(testsupport::imagecompare::WritePng(textures + "/" + kQX_ReflectionHighlightsGlossyImage,
                                                    GreyImage(64, 5)));
    const char* saved = std::getenv("LOCALE_PATH");
    const std::string savedPath = saved ? saved : "";
    ASSERT_EQ(0, SetLocalePath(resources.path().c_str()));

    const std::string bagPath = resources.file("cube.bag");
    testsupport::WriteFile(bagPath, testsupport::WriteBagModel(testsupport::CubeBagModel()));
    const std::string savedTextures = QX_LoadedModel::GetTexturesFolder();
    QX_LoadedModel::SetTexturesFolder(textures);
    QX_LoadedModel holder(bagPath.c_str());
    QX_LoadedModel::SetTexturesFolder(savedTextures);
    SetLocalePath(savedPath.c_str());
    D3_Bag* bag = dynamic_cast<D3_Bag*>(holder.model);
    ASSERT_NE(bag, nullptr);
    ASSERT_NE(bag->reflectionMap, nullptr);
    ASSERT_TRUE(bag->reflectionMap->HasPixels());

    D3_EulerCamera camera(kSize, kSize, 45);
    D3_Vector centre;
    double radius = 0;
    bag->GetBoundingSphere(centre, radius);
    camera.SetTarget(centre, radius, true);
    // Nearly head-on: the mirror direction of the view then meets the front
    // face itself, off its centre.
    camera.SetAngles(5, 4);
    D3_OffscreenContext context(kSize, kSize);
    D3_RenderOptions options;
    options.flatShading = false;
    options.useReflectionMap = true;
    options.diffuseLevel = 0.4;
    const float body[4] = {0.3f, 0.35f, 0.5f, 1};
    for (int i = 0; i < 4; ++i)
        options.frontColour[i] = options.backColour[i] = body[i];
    const float background[4] = {0.9f, 0.8f, 0.7f, 1};
    for (int i = 0; i < 4; ++i)
        options.backgroundColour[i] = background[i];
    ASSERT_TRUE(context.Begin());
    bag->Render(camera, options);
    context.End();
    const Pixels picture = glfixtures::ReadContext(context);
    glfixtures::ExpectMatchesReference(picture, "bag_cube_reflection.png");

    // Background: every pixel whose ray misses the cube.
    const uint32_t backgroundRgb = uint32_t(std::lround(0.9 * 255)) << 16 |
                                   uint32_t(std::lround(0.8 * 255)) << 8 | uint32_t(std::lround(0.7 * 255));
    int missed = 0, wrongBackground = 0;
    for (int y = 0; y < kSize; y += 3)
        for (int x = 0; x < kSize; x += 3) {
            D3_Vector eye, direction;
            camera.GetPixelRay(x + 0.5, y + 0.5, eye, direction, true);
            D3_Surface* surface = nullptr;
            D3_Triangle* triangle = nullptr;
            // Two pixels of margin around the silhouette for rasterisation.
            bool nearCube = false;
            for (int dy = -2; dy <= 2 && !nearCube; dy += 2)
                for (int dx = -2; dx <= 2 && !nearCube; dx += 2) {
                    camera.GetPixelRay(x + 0.5 + dx, y + 0.5 + dy, eye, direction, true);
                    nearCube = bag->RayIntersect(eye, direction, surface, triangle) > 0;
                }
            if (nearCube)
                continue;
            ++missed;
            const uint32_t pixel = At(picture, x, y);
            for (int shift = 0; shift <= 16; shift += 8)
                if (std::abs(int((pixel >> shift) & 0xFF) - int((backgroundRgb >> shift) & 0xFF)) > 1) {
                    ++wrongBackground;
                    break;
                }
        }
    EXPECT_GT(missed, 1000);
    EXPECT_EQ(wrongBackground, 0);

    // Where the front face's interpolated sphere-map coordinates are
    // (1/2, 1/2): solve on each of its triangles for the weights, in 3D.
    D3_Vector eye, right, up, back;
    camera.GetFrame(eye, right, up, back);
    const D3_Surface* outside = bag->surfaces[0];
    D3_Vector peak;
    bool found = false;
    for (int32_t i = 0; i < 2 && !found; ++i) {  // the front face: triangles 0 and 1
        const D3_Triangle* tri = outside->GetTriangle(i);
        double s[3], t[3];
        const D3_Vertex* corners[3] = {tri->a, tri->b, tri->c};
        for (int k = 0; k < 3; ++k)
            SphereMapCoords(corners[k]->position, tri->cornerNormals[k], eye, right, up, back, s[k], t[k]);
        // (1/2, 1/2) = corner a + wb (b - a) + wc (c - a) in (s, t).
        const double e1 = s[1] - s[0], e2 = t[1] - t[0], f1 = s[2] - s[0], f2 = t[2] - t[0];
        const double q1 = 0.5 - s[0], q2 = 0.5 - t[0], det = e1 * f2 - f1 * e2;
        const double wb = (q1 * f2 - f1 * q2) / det, wc = (e1 * q2 - e2 * q1) / det;
        if (wb >= 0 && wc >= 0 && wb + wc <= 1) {
            peak = tri->a->position + wb * (tri->b->position - tri->a->position) +
                   wc * (tri->c->position - tri->a->position);
            found = true;
        }
    }
    ASSERT_TRUE(found);
    // The pixel whose ray meets the front plane nearest the peak.
    double best = 1e30;
    int peakX = -1, peakY = -1;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            D3_Vector origin, direction;
            camera.GetPixelRay(x + 0.5, y + 0.5, origin, direction, true);
            if (direction.z >= 0)
                continue;
            const D3_Vector hit = origin + ((50 - origin.z) / direction.z) * direction;
            const D3_Vector gap = hit - peak;
            if (D3_Dot(gap, gap) < best) {
                best = D3_Dot(gap, gap);
                peakX = x;
                peakY = y;
            }
        }
    // The brightest pixels of the picture, by their centre.
    int brightest = -1;
    for (uint32_t pixel : picture.rgb)
        brightest =
            std::max(brightest, int((pixel >> 16) & 0xFF) + int((pixel >> 8) & 0xFF) + int(pixel & 0xFF));
    double sumX = 0, sumY = 0;
    int count = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const uint32_t pixel = At(picture, x, y);
            if (int((pixel >> 16) & 0xFF) + int((pixel >> 8) & 0xFF) + int(pixel & 0xFF) >= brightest - 3) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    ASSERT_GT(count, 0);
    EXPECT_NEAR(sumX / count, peakX, 4) << "peak expected at " << peakX << ", " << peakY;
    EXPECT_NEAR(sumY / count, peakY, 4) << "peak expected at " << peakX << ", " << peakY;
    // The highlight lifts the spot well above the body colour.
    EXPECT_GT(brightest, 3 * 200);
}

}  // namespace bag_render_test
