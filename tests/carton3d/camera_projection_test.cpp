// Projecting points into the picture: ProjectToPixel against a long-double
// projection through the matrices the camera leaves in OpenGL, the pixel
// size against the projection, the round trip with the picking ray, and the
// camera copy.
#include "carton3d/D3_Camera.h"
#include "carton3d/D3_OffscreenContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using ProjectionMatrix = long double[16];  // column-major, as OpenGL

// The window coordinates of p through a projection and model-view, with y
// turned to run downward.
bool ProjectionPixel(const D3_Camera& camera, const ProjectionMatrix projection,
                     const ProjectionMatrix modelView, const D3_Vector& p, long double& x, long double& y)
{
    const long double point[4] = {p.x, p.y, p.z, 1};
    long double eye[4] = {}, clip[4] = {};
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k)
            eye[row] += (long double)modelView[k * 4 + row] * point[k];
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k)
            clip[row] += (long double)projection[k * 4 + row] * eye[k];
    if (clip[3] <= 0)
        return false;
    x = (clip[0] / clip[3] + 1) / 2 * camera.width;
    y = camera.height - (clip[1] / clip[3] + 1) / 2 * camera.height;
    return true;
}

// The matrices the camera's Apply leaves in OpenGL.
void ProjectionFromGl(ProjectionMatrix projection, ProjectionMatrix modelView)
{
    double p[16], m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i) {
        projection[i] = p[i];
        modelView[i] = m[i];
    }
}

// The same matrices built in long double from the camera's frame and planes
// (glFrustum and a look-at from the eye), for the precision the driver's
// single-precision matrix store cannot keep.
void ProjectionTextbook(const D3_Camera& camera, ProjectionMatrix projection, ProjectionMatrix modelView)
{
    double n = 0, f = 0;
    camera.GetNearFar(n, f);
    D3_Vector eye, right, up, back;
    camera.GetFrame(eye, right, up, back);
    const long double pi = 3.141592653589793238462643383279502884L;
    const long double top = n * std::tan((long double)camera.fieldOfView * pi / 360);
    const long double aspect = (long double)camera.width / camera.height;
    const long double r = top * aspect;
    const long double frustum[16] = {n / r,
                                     0,
                                     0,
                                     0,
                                     0,
                                     n / top,
                                     0,
                                     0,
                                     0,
                                     0,
                                     -(f + n) / (long double)(f - n),
                                     -1,
                                     0,
                                     0,
                                     -2 * (long double)f * n / (f - n),
                                     0};
    const long double view[16] = {
        right.x,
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
        -((long double)right.x * eye.x + (long double)right.y * eye.y + (long double)right.z * eye.z),
        -((long double)up.x * eye.x + (long double)up.y * eye.y + (long double)up.z * eye.z),
        -((long double)back.x * eye.x + (long double)back.y * eye.y + (long double)back.z * eye.z),
        1};
    for (int i = 0; i < 16; ++i) {
        projection[i] = frustum[i];
        modelView[i] = view[i];
    }
}

}  // namespace

TEST(CameraProjection, MatchesTheAppliedMatrices)
{
    D3_OffscreenContext context(32, 32);
    ASSERT_TRUE(context.Begin());
    std::mt19937 random(7133);
    std::uniform_real_distribution<double> unit(-1, 1);
    const struct {
        int32_t width, height;
        double fov, yaw, pitch;
        D3_Vector up;
    } cameras[] = {
        {780, 500, 45, 45, 0, D3_Vector(0, 1, 0)},
        {100, 100, 45, 180, -90, D3_Vector(0, 0, 1)},
        {640, 480, 30, 250, 35, D3_Vector(0.6, 0.8, 0)},
    };
    for (const auto& c : cameras) {
        D3_EulerCamera camera(c.width, c.height, c.fov);
        camera.up = c.up;
        camera.SetTarget(D3_Vector(40, -20, 10), 80, true);
        camera.SetAngles(c.yaw, c.pitch);
        camera.Apply();
        ProjectionMatrix glProjection, glModelView, bookProjection, bookModelView;
        ProjectionFromGl(glProjection, glModelView);
        ProjectionTextbook(camera, bookProjection, bookModelView);
        // The textbook matrices are the ones the driver holds.
        for (int k = 0; k < 16; ++k) {
            EXPECT_NEAR(double(bookProjection[k]), double(glProjection[k]),
                        1e-6 * std::max(1.0L, std::fabs(bookProjection[k])));
            EXPECT_NEAR(double(bookModelView[k]), double(glModelView[k]),
                        1e-6 * std::max(1.0L, std::fabs(bookModelView[k])));
        }
        int inFront = 0;
        for (int i = 0; i < 400; ++i) {
            // Points around the target, out to three radii: some behind the eye.
            const D3_Vector p =
                camera.target + D3_Vector(240 * unit(random), 240 * unit(random), 240 * unit(random));
            long double gx = 0, gy = 0;
            double x = -1, y = -1;
            const bool projected = camera.ProjectToPixel(p, x, y);
            D3_Vector eye, right, upAxis, back;
            camera.GetFrame(eye, right, upAxis, back);
            const double ahead = -D3_Dot(p - eye, back);
            if (ahead <= 1e-7) {
                EXPECT_FALSE(projected) << "behind the eye, " << i;
                EXPECT_EQ(-1, x);
                continue;
            }
            // Points almost in the eye's plane land far outside the picture.
            if (ahead < 1)
                continue;
            ASSERT_TRUE(projected) << i;
            // The driver keeps its matrices in single precision: good to a few
            // parts in a million of the coordinates' size.
            ASSERT_TRUE(ProjectionPixel(camera, glProjection, glModelView, p, gx, gy));
            const double slack = 4e-6 * (std::fabs(double(gx)) + std::fabs(double(gy)) + c.width + c.height);
            // Far outside the picture the division by a small w magnifies
            // the driver's rounding; the long-double check below covers those.
            if (std::fabs(double(gx)) + std::fabs(double(gy)) < 3 * (c.width + c.height)) {
                EXPECT_NEAR(double(gx), x, slack) << i;
                EXPECT_NEAR(double(gy), y, slack) << i;
            }
            ASSERT_TRUE(ProjectionPixel(camera, bookProjection, bookModelView, p, gx, gy));
            EXPECT_NEAR(double(gx), x, 1e-6) << i;
            EXPECT_NEAR(double(gy), y, 1e-6) << i;
            ++inFront;
        }
        EXPECT_GT(inFront, 200);

        // The eye itself and a point beside it are not in front.
        D3_Vector eye, right, upAxis, back;
        camera.GetFrame(eye, right, upAxis, back);
        double x = 0, y = 0;
        EXPECT_FALSE(camera.ProjectToPixel(eye, x, y));
        EXPECT_FALSE(camera.ProjectToPixel(eye + 5 * right, x, y));
        EXPECT_TRUE(camera.ProjectToPixel(eye - 1e-3 * back, x, y));
    }
    context.End();
}

TEST(CameraProjection, PixelSizeAndRoundTripWithPickingRays)
{
    D3_EulerCamera camera(320, 240, 40);
    camera.SetTarget(D3_Vector(3, 1, -2), 10, true);
    camera.SetAngles(200, 25);
    D3_Vector eye, right, up, back;
    camera.GetFrame(eye, right, up, back);
    for (double d : {1.0, camera.distance, 500.0}) {
        // One pixel's size at distance d moves a point there by one pixel.
        const D3_Vector centre = eye - d * back;
        const double size = camera.GetPixelSize(d);
        EXPECT_NEAR(2 * d * std::tan(20 * M_PI / 180) / 240, size, 1e-15 * d);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_TRUE(camera.ProjectToPixel(centre, x0, y0));
        ASSERT_TRUE(camera.ProjectToPixel(centre + size * up + size * right, x1, y1));
        EXPECT_NEAR(160, x0, 1e-9);
        EXPECT_NEAR(120, y0, 1e-9);
        EXPECT_NEAR(1, x1 - x0, 1e-9);
        EXPECT_NEAR(-1, y1 - y0, 1e-9);  // up in the world is up the picture
    }
    // The picking ray through pixel (i, j) lands on that pixel's centre.
    for (const auto& pixel : {std::pair<int, int>{0, 0}, {319, 239}, {17, 200}, {160, 3}}) {
        D3_Vector start, direction;
        camera.GetPixelRay(pixel.first, pixel.second, start, direction, true);
        double x = 0, y = 0;
        ASSERT_TRUE(camera.ProjectToPixel(start + 37.5 * direction, x, y));
        EXPECT_NEAR(pixel.first + 0.5, x, 1e-9);
        EXPECT_NEAR(pixel.second + 0.5, y, 1e-9);
    }
}

TEST(CameraProjection, CopyTakesEveryViewValue)
{
    D3_EulerCamera source(640, 360, 30);
    source.SetTarget(D3_Vector(1, 2, 3), 7, true);
    source.SetAngles(123, -45);
    source.up = D3_Vector(0, 0, 1);
    source.distance = 99;
    D3_EulerCamera copy(100, 100, 45);
    copy.CopyFrom(source);
    EXPECT_EQ(640, copy.width);
    EXPECT_EQ(360, copy.height);
    EXPECT_EQ(30, copy.fieldOfView);
    EXPECT_EQ(7, copy.radius);
    EXPECT_EQ(99, copy.distance);
    EXPECT_EQ(123, copy.yaw);
    EXPECT_EQ(-45, copy.pitch);
    EXPECT_TRUE(copy.target.IsNear(source.target, 0));
    EXPECT_TRUE(copy.up.IsNear(source.up, 0));
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const D3_Vector p(4, 5, -6);
    ASSERT_EQ(source.ProjectToPixel(p, x0, y0), copy.ProjectToPixel(p, x1, y1));
    EXPECT_EQ(x0, x1);
    EXPECT_EQ(y0, y1);
}
