// Cameras: angle keeping, frames, near and far planes, the matrices they
// give OpenGL against the textbook ones, picking rays against un-projection,
// and tiles of a crop camera against the whole picture.
#include "carton3d/D3_Camera.h"
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_RenderOptions.h"
#include "gl_fixtures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;

using Matrix4 = std::array<double, 16>;  // column-major, as OpenGL

// Column-vector order: the product applies b first, then a, so Multiply(projection, view) carries
// world points to clip space. Entry (row, col) sits at col * 4 + row in all three matrices.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b)
{
    Matrix4 r{};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            for (int k = 0; k < 4; ++k)
                r[col * 4 + row] += a[k * 4 + row] * b[col * 4 + k];
    return r;
}

// Gauss-Jordan with partial pivoting.
Matrix4 Inverse(const Matrix4& m)
{
    // Holds m on the left and the identity on the right. The row operations that turn the left
    // half into the identity leave the inverse in the right half. The matrix must be invertible,
    // or no non-zero pivot is found for some column.
    double a[4][8];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            a[row][col] = m[col * 4 + row];
            a[row][col + 4] = row == col ? 1 : 0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col]))
                pivot = row;
        // Brings the largest remaining entry of the column onto the diagonal, which avoids
        // dividing by a zero or tiny pivot. Rows above col are already reduced and stay put.
        std::swap(a[col], a[pivot]);
        // A copy is needed: the loop overwrites a[col][col] with 1, and the rest of the row must
        // still be divided by the old value.
        const double p = a[col][col];
        for (double& v : a[col])
            v /= p;
        for (int row = 0; row < 4; ++row)
            if (row != col) {
                // Copied for the same reason as the pivot: the step at k == col clears a[row][col]
                // while later columns still need the factor.
                const double f = a[row][col];
                for (int k = 0; k < 8; ++k)
                    a[row][k] -= f * a[col][k];
            }
    }
    Matrix4 r{};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r[col * 4 + row] = a[row][col + 4];
    return r;
}

// The edges l, r, b and t are measured on the near plane. Each group of four values is a column,
// so the -1 ends the third column and puts -z into w for the perspective divide. For a window
// centred on the axis the (r + l) and (t + b) terms vanish, which gives the symmetric case.
Matrix4 TextbookFrustum(double l, double r, double b, double t, double n, double f)
{
    return {2 * n / (r - l),
            0,
            0,
            0,
            0,
            2 * n / (t - b),
            0,
            0,
            (r + l) / (r - l),
            (t + b) / (t - b),
            -(f + n) / (f - n),
            -1,
            0,
            0,
            -2 * f * n / (f - n),
            0};
}

Matrix4 TextbookPerspective(double fovDegrees, double aspect, double n, double f)
{
    // The angle is the full vertical field of view, so kPi / 360 halves it and converts to radians
    // at once: 45 degrees gives 1 / tan(22.5 degrees), about 2.414.
    const double cot = 1 / std::tan(fovDegrees * kPi / 360);
    return {cot / aspect, 0, 0, 0, 0, cot, 0, 0, 0, 0, (f + n) / (n - f), -1, 0, 0, 2 * f * n / (n - f), 0};
}

// Rows right, up, back, then the translation by -eye.
Matrix4 TextbookView(const D3_Camera& camera)
{
    // The frame comes from the camera itself, so a comparison with this matrix shows that Apply
    // agrees with GetFrame. Whether the frame is right is checked by the orbit test.
    D3_Vector eye, right, up, back;
    camera.GetFrame(eye, right, up, back);
    return {right.x,
            up.x,
            back.x,
            0,
            right.y,
            up.y,
            back.y,
            0,
            right.z,
            up.z,
            back.z,
            0,
            -D3_Dot(right, eye),
            -D3_Dot(up, eye),
            -D3_Dot(back, eye),
            1};
}

Matrix4 GlMatrix(GLenum which)
{
    // Needs a current OpenGL context. OpenGL returns the sixteen values column by column, so they
    // land in Matrix4 without a transpose.
    Matrix4 m{};
    glGetDoublev(which, m.data());
    return m;
}

void ExpectMatrixNear(const Matrix4& expected, const Matrix4& actual, const char* what)
{
    // The tolerance follows the largest expected entry, because translations and depth terms can
    // be far bigger than the rotation entries. It also leaves room for an OpenGL that keeps its
    // matrices in single precision.
    double scale = 0;
    for (double v : expected)
        scale = std::max(scale, std::fabs(v));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-6 * scale) << what << " entry " << i;
}

double Length(const D3_Vector& v)
{
    return std::sqrt(D3_Dot(v, v));
}

void ExpectOrthonormal(const D3_Vector& right, const D3_Vector& up, const D3_Vector& back)
{
    // Unit lengths and zero dot products would also accept a mirrored frame; only the cross
    // product at the end rules that out.
    EXPECT_NEAR(1, Length(right), 1e-12);
    EXPECT_NEAR(1, Length(up), 1e-12);
    EXPECT_NEAR(1, Length(back), 1e-12);
    EXPECT_NEAR(0, D3_Dot(right, up), 1e-12);
    EXPECT_NEAR(0, D3_Dot(right, back), 1e-12);
    EXPECT_NEAR(0, D3_Dot(up, back), 1e-12);
    // Right-handed: right x up = back.
    EXPECT_TRUE(D3_CrossProduct(right, up).IsNear(back, 1e-12));
}

TEST(EulerCamera, DefaultsAndAngleKeeping)
{
    D3_EulerCamera camera(100, 80, 45);
    EXPECT_EQ(100, camera.width);
    EXPECT_EQ(80, camera.height);
    EXPECT_EQ(45, camera.yaw);
    EXPECT_EQ(0, camera.pitch);
    EXPECT_EQ(10, camera.distance);
    EXPECT_EQ(1, camera.radius);
    EXPECT_TRUE(camera.up.IsNear(D3_Vector(0, 1, 0), 0));

    // Yaw wraps into [0, 360) while pitch is clamped to [-90, 90]: -30 + 360 = 330, 725 - 2 * 360
    // = 5, and 360 itself becomes 0. Pitch 120 stops at 90 and -95 at -90.
    const struct {
        double yaw, pitch, keptYaw, keptPitch;
    } cases[] = {
        {-30, 120, 330, 90},
        {725, -95, 5, -90},
        {360, 0, 0, 0},
        {0, 90, 0, 90},
        {-720, 45, 0, 45},
        {359.5, -90, 359.5, -90},
        {1e6, 10, std::fmod(1e6, 360), 10},
    };
    for (const auto& c : cases) {
        camera.SetAngles(c.yaw, c.pitch);
        // Wrapping may round, so yaw gets a tolerance; a clamped or untouched pitch must match
        // exactly.
        EXPECT_NEAR(c.keptYaw, camera.yaw, 1e-9) << c.yaw;
        EXPECT_EQ(c.keptPitch, camera.pitch) << c.pitch;
        EXPECT_GE(camera.yaw, 0);
        EXPECT_LT(camera.yaw, 360);
    }
    // A yaw that no number of turns brings into range is not taken (adding
    // or subtracting 360 would never end); the pitch still is.
    camera.SetAngles(30, 0);
    for (double bad : {INFINITY, -INFINITY, NAN}) {
        camera.SetAngles(bad, 12);
        EXPECT_EQ(30, camera.yaw);
        EXPECT_EQ(12, camera.pitch);
    }
}

TEST(EulerCamera, NearFarAndFitDistance)
{
    D3_EulerCamera camera(100, 100, 45);
    // Far is distance + radius and near is distance - radius, as in 100 - 10 = 90. Where that
    // difference is zero or negative, the expected near plane is a hundredth of far: 50 - 60 is
    // negative, so 110 / 100 = 1.1, and 10 - 10 gives 20 / 100 = 0.2. A perspective projection
    // needs a near plane above zero.
    const struct {
        double radius, distance, nearPlane, farPlane;
    } cases[] = {{60, 50, 1.1, 110}, {10, 100, 90, 110}, {10, 10, 0.2, 20}};
    for (const auto& c : cases) {
        camera.radius = c.radius;
        camera.distance = c.distance;
        double n = 0, f = 0;
        camera.GetNearFar(n, f);
        EXPECT_NEAR(c.nearPlane, n, 1e-12) << c.radius << " at " << c.distance;
        EXPECT_NEAR(c.farPlane, f, 1e-12);
    }
    for (double radius : {1.0, 25.0, 300.0}) {
        // Undoes the fit of the previous round, so that the check without a reset starts from a
        // known distance.
        camera.distance = 10;
        camera.SetTarget(D3_Vector(1, 2, 3), radius, false);
        EXPECT_EQ(10, camera.distance);  // no reset asked
        camera.SetTarget(D3_Vector(1, 2, 3), radius, true);
        // The ratio is 1 / sin(22.5 degrees): at that distance the sphere just touches the cone of
        // a 45 degree view. It holds for each radius because the fit scales with it.
        EXPECT_NEAR(2.6131259, camera.distance / radius, 1e-6);
        EXPECT_EQ(camera.distance, camera.GetFitDistance());
    }
}

TEST(EulerCamera, FramesAreOrthonormalAndOrbitTheTarget)
{
    D3_EulerCamera camera(100, 100, 45);
    camera.SetTarget(D3_Vector(5, -3, 2), 4, true);
    // With up (0, 1, 0): back = (-sin yaw cos pitch, sin pitch, cos yaw cos pitch).
    for (double yaw : {0.0, 30.0, 90.0, 200.0})
        for (double pitch : {-90.0, -25.0, 0.0, 60.0}) {
            // At pitch -90 back lies along the up vector, where a cross product of the two would
            // vanish. The frame must still be orthonormal there, with its turn given by yaw.
            camera.SetAngles(yaw, pitch);
            D3_Vector eye, right, up, back;
            camera.GetFrame(eye, right, up, back);
            const double y = yaw * kPi / 180, p = pitch * kPi / 180;
            const D3_Vector expected(-std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p));
            EXPECT_TRUE(back.IsNear(expected, 1e-12)) << yaw << ", " << pitch;
            ExpectOrthonormal(right, up, back);
            EXPECT_TRUE(eye.IsNear(camera.target + camera.distance * back, 1e-12));
        }
    // An up vector along x takes the other reference axis.
    const D3_Vector ups[] = {D3_Vector(1, 0, 0), D3_Vector(-1, 0, 0), D3_Vector(0.9, std::sqrt(0.19), 0)};
    // All three vectors have unit length (0.81 + 0.19 = 1 for the last), which the comparison of
    // the camera's up with them at pitch 0 relies on.
    for (const D3_Vector& up : ups) {
        camera.up = up;
        for (double yaw : {0.0, 45.0, 300.0}) {
            camera.SetAngles(yaw, 20);
            D3_Vector eye, right, cameraUp, back;
            camera.GetFrame(eye, right, cameraUp, back);
            ExpectOrthonormal(right, cameraUp, back);
            // The view turns about the up vector: pitch 0 keeps back across it.
            camera.SetAngles(yaw, 0);
            camera.GetFrame(eye, right, cameraUp, back);
            EXPECT_NEAR(0, D3_Dot(back, up), 1e-12);
            EXPECT_TRUE(cameraUp.IsNear(up, 1e-12));
        }
    }
}

class CameraGlTest : public ::testing::Test {
protected:
    D3_OffscreenContext context{64, 48};
    // A fatal failure here makes GoogleTest skip the test body, so no OpenGL query runs without a
    // context.
    void SetUp() override { ASSERT_TRUE(context.Begin()); }
    void TearDown() override { context.End(); }
};

TEST_F(CameraGlTest, AppliedMatricesAreTheTextbookOnes)
{
    D3_EulerCamera camera(640, 480, 45);
    camera.SetTarget(D3_Vector(10, 20, -5), 60, true);
    camera.SetAngles(30, 25);
    camera.up = D3_Vector(0, 0.8, 0.6);
    camera.Apply();
    // Apply has to leave the model-view matrix selected, or transforms issued by later drawing
    // code would change the projection.
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(GL_MODELVIEW, mode);
    double n = 0, f = 0;
    camera.GetNearFar(n, f);
    ExpectMatrixNear(TextbookPerspective(45, 640.0 / 480.0, n, f), GlMatrix(GL_PROJECTION_MATRIX),
                     "projection");
    ExpectMatrixNear(TextbookView(camera), GlMatrix(GL_MODELVIEW_MATRIX), "model-view");
    D3_Vector eye, right, up, back;
    camera.GetFrame(eye, right, up, back);
    EXPECT_TRUE(D3_GetLastEyePoint().IsNear(eye, 0));

    D3_CropCamera crop(&camera);
    crop.SetSize(100, 50);
    crop.SetOffset(-120, 35);
    crop.Apply();
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(GL_MODELVIEW, mode);
    // Height of one pixel of the whole picture at distance 1 from the eye: 2 * tan(22.5 degrees) /
    // 480, about 0.001726. The crop's own size of 100 x 50 does not enter.
    const double pixel = 2 * std::tan(45 * kPi / 360) / 480;
    EXPECT_NEAR(pixel, crop.pixelAngle, 1e-15);
    // The offset is the crop's centre, in pixels from the centre of the whole picture. The crop
    // thus spans -170 to -70 across and 10 to 60 upward; pixel scales this to distance 1 and n to
    // the near plane.
    ExpectMatrixNear(TextbookFrustum((-120 - 50) * pixel * n, (-120 + 50) * pixel * n, (35 - 25) * pixel * n,
                                     (35 + 25) * pixel * n, n, f),
                     GlMatrix(GL_PROJECTION_MATRIX), "crop projection");
    // A crop shifts only the frustum. Eye and orientation stay those of the inner camera, which is
    // what lets tiles join.
    ExpectMatrixNear(TextbookView(camera), GlMatrix(GL_MODELVIEW_MATRIX), "crop model-view");
}

TEST_F(CameraGlTest, PixelRaysGoThroughTheUnprojectedPixelCentres)
{
    D3_EulerCamera camera(320, 200, 40);
    camera.SetTarget(D3_Vector(-4, 7, 12), 25, true);
    camera.SetAngles(250, -35);
    double n = 0, f = 0;
    camera.GetNearFar(n, f);
    // Inverts projection times view, so it leads from clip space straight back to world
    // coordinates, independently of GetPixelRay.
    const Matrix4 inverse =
        Inverse(Multiply(TextbookPerspective(40, 320.0 / 200.0, n, f), TextbookView(camera)));
    auto unproject = [&](double wx, double wy, double depth) {
        // Maps window coordinates and a depth of 0 to 1 onto the cube from -1 to 1; wx = 160 in a
        // width of 320 gives 0.
        const double ndc[4] = {2 * wx / camera.width - 1, 2 * wy / camera.height - 1, 2 * depth - 1, 1};
        double p[4] = {};
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                p[row] += inverse[k * 4 + row] * ndc[k];
        // The inverse yields homogeneous coordinates, so the point appears only after dividing by
        // w.
        return D3_Vector(p[0] / p[3], p[1] / p[3], p[2] / p[3]);
    };
    // The fixed seed repeats the same pixels on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(36);
    // The distribution includes both ends, hence the - 1.
    std::uniform_int_distribution<int> xs(0, camera.width - 1), ys(0, camera.height - 1);
    for (int i = 0; i < 50; ++i) {
        const int x = xs(random), y = ys(random);
        D3_Vector eye, direction;
        camera.GetPixelRay(x, y, eye, direction, true);
        // Window rows count upward; the ray's y counts downward from the top.
        const double wx = x + 0.5, wy = camera.height - (y + 0.5);
        // Depth 0 is the near plane and depth 1 the far plane; the line between the two points is
        // the pixel's line of sight. For y = 0 the window height is 199.5, the middle of the top
        // row.
        const D3_Vector nearPoint = unproject(wx, wy, 0), farPoint = unproject(wx, wy, 1);
        D3_Vector expected = farPoint - nearPoint;
        expected = (1 / Length(expected)) * expected;
        EXPECT_TRUE(direction.IsNear(expected, 1e-9)) << x << ", " << y;
        // The ray starts at the eye and passes the near-plane point.
        D3_Vector toNear = nearPoint - eye;
        // With both vectors at unit length the cross product's length is the sine of the angle
        // between them, so the tolerance does not depend on how far the near plane is.
        EXPECT_NEAR(0, Length(D3_CrossProduct(direction, (1 / Length(toNear)) * toNear)), 1e-9);
    }
    // The centre of an even viewport looks straight at the target.
    D3_EulerCamera even(100, 60, 45);
    even.SetTarget(D3_Vector(3, 3, 3), 2, true);
    even.SetAngles(10, 10);
    D3_Vector eye, direction;
    // Pixel centres lie half a pixel in, so 49.5 + 0.5 = 50 and 29.5 + 0.5 = 30 are exactly half
    // of 100 and 60.
    even.GetPixelRay(49.5, 29.5, eye, direction, false);
    D3_Vector toTarget = even.target - eye;
    EXPECT_TRUE(direction.IsNear((1 / Length(toTarget)) * toTarget, 1e-12));
}

// Renders the panel box lit and outlined through the camera into a context
// of the camera's size.
glfixtures::Pixels RenderBox(D3_Camera& camera, D3_Solid& box)
{
    D3_OffscreenContext context(camera.width, camera.height);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
    // return pixels.
    EXPECT_TRUE(context.Begin());
    D3_RenderOptions options;
    options.diffuseLevel = 0.6;
    options.outlines = true;
    options.frontColour[0] = 0.9f;
    options.frontColour[1] = 0.5f;
    options.frontColour[2] = 0.2f;
    options.backgroundColour[2] = 0.8f;
    box.Render(camera, options);
    context.End();
    return glfixtures::ReadContext(context);
}

TEST(CropCamera, FourTilesMakeTheWholePicture)
{
    D3_Solid box;
    glfixtures::BuildPanelBox(box, 30, 20, 15);
    D3_Vector centre;
    double radius = 0;
    box.GetBoundingSphere(centre, radius);
    D3_EulerCamera camera(100, 100, 45);
    camera.SetTarget(centre, radius, true);
    camera.SetAngles(30, 25);
    const glfixtures::Pixels whole = RenderBox(camera, box);

    int differing = 0;
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 2; ++tx) {
            D3_CropCamera crop(&camera);
            // A 50 pixel tile centred at -25 covers -50 to 0 across, and one centred at +25 upward
            // covers 0 to 50, so tile (0, 0) is the top left quarter.
            crop.SetSize(50, 50);
            // Tile (tx, ty) counts from the top left; offsets count upward.
            crop.SetOffset(tx == 0 ? -25 : 25, ty == 0 ? 25 : -25);
            const glfixtures::Pixels tile = RenderBox(crop, box);
            // Compares each tile pixel with its place in the whole picture: pixel (3, 4) of tile
            // (1, 0) belongs at (53, 4). Only a channel distance above 8 counts.
            for (int y = 0; y < 50; ++y)
                for (int x = 0; x < 50; ++x)
                    if (testsupport::imagecompare::ChannelDistance(
                            glfixtures::At(tile, x, y), glfixtures::At(whole, tx * 50 + x, ty * 50 + y)) > 8)
                        ++differing;
        }
    // Allows 16 of the 10000 pixels to differ, a margin for edges and outlines rasterised slightly
    // differently under another projection. A tile shifted by a pixel would move whole outlines.
    EXPECT_LE(differing, 16);
    // Not a blank picture: the box covers the centre, the corners are background.
    EXPECT_NE(glfixtures::At(whole, 0, 0), glfixtures::At(whole, 50, 50));
}

}  // namespace
