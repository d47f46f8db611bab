// The interpolated camera of the fold animations: two orbiting cameras 90
// degrees apart about one up axis at distances 10 and 20 with a peak of 30,
// checked against the closed forms of the smooth step, the blend's turn
// (tan(phi / 2) = s sin 45 / (1 - s + s cos 45)) and the pull-back, plus the
// ends, no pull-back without a turn or without room, and the planes.
#include "carton3d/D3_InterpolatedCamera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kInterpPi = 3.14159265358979323846;

struct InterpCameras {
    D3_EulerCamera a{300, 200, 45};
    D3_EulerCamera b{300, 200, 45};
    InterpCameras()
    {
        a.SetTarget(D3_Vector(1, 2, 3), 4, false);
        a.distance = 10;
        a.SetAngles(30, 0);
        b.SetTarget(D3_Vector(-5, 0, 7), 6, false);
        b.distance = 20;
        b.SetAngles(120, 0);
    }
};

double InterpLength(const D3_Vector& v)
{
    return std::sqrt(D3_Dot(v, v));
}

}  // namespace

TEST(InterpolatedCamera, TurnsAndPullsBackAsTheTable)
{
    InterpCameras cameras;
    D3_InterpolatedCamera camera(&cameras.a, &cameras.b, 30, 0);
    EXPECT_EQ(300, camera.width);
    EXPECT_EQ(200, camera.height);
    EXPECT_EQ(45, camera.fieldOfView);
    D3_Vector eyeA, rightA, upA, backA;
    cameras.a.GetFrame(eyeA, rightA, upA, backA);

    const struct {
        double t, s, phi, distance;
    } table[] = {
        {0, 0, 0, 10},           {0.25, 0.15625, 13.209, 15.9129},
        {0.5, 0.5, 45, 23.2496}, {0.75, 0.84375, 76.791, 22.7879},
        {1, 1, 90, 20},
    };
    const double c45 = std::sqrt(0.5);
    // |back A - back B| = sqrt 2 for a quarter turn; the peak's room over
    // the distances is 17.5 (30 - (0.75 * 10 + 0.25 * 20)).
    const double pull = 17.5 * std::sqrt(2.0) / 3;
    for (const auto& row : table) {
        camera.blend = row.t;
        D3_Vector eye, right, up, back;
        camera.GetFrame(eye, right, up, back);
        const double s = row.s;
        const D3_Vector target = (1 - s) * cameras.a.target + s * cameras.b.target;
        const double distance = (1 - s) * 10 + s * 20 + 4 * s * (1 - s) * pull;
        EXPECT_NEAR(row.distance, distance, 1e-4) << "closed form at " << row.t;
        EXPECT_TRUE(eye.IsNear(target + distance * back, 1e-9)) << row.t;
        EXPECT_NEAR(row.distance, InterpLength(eye - target), 1e-4) << row.t;

        // The turn stays about the shared up axis.
        EXPECT_TRUE(up.IsNear(D3_Vector(0, 1, 0), 1e-12)) << row.t;
        // The angle turned from A's direction (yaw turns clockwise about up,
        // so the sign is not the test's business).
        const double phi =
            std::fabs(std::atan2(D3_Dot(D3_CrossProduct(backA, back), up), D3_Dot(backA, back)));
        const double expected = 2 * std::atan2(s * c45, 1 - s + s * c45);
        EXPECT_NEAR(expected, phi, 1e-12) << row.t;
        EXPECT_NEAR(row.phi, phi * 180 / kInterpPi, 1e-3) << row.t;
        EXPECT_NEAR(1, InterpLength(right), 1e-12);
        EXPECT_NEAR(0, D3_Dot(right, back), 1e-12);
    }
}

TEST(InterpolatedCamera, EndsAreTheTwoCamerasFrames)
{
    InterpCameras cameras;
    cameras.a.SetAngles(300, -40);
    cameras.b.SetAngles(75, 65);
    cameras.b.up = D3_Vector(0, 0.6, 0.8);
    D3_InterpolatedCamera camera(&cameras.a, &cameras.b, 50, 0);
    for (double t : {0.0, 1.0}) {
        camera.blend = t;
        const D3_EulerCamera& expected = t == 0 ? cameras.a : cameras.b;
        D3_Vector eye, right, up, back, eyeE, rightE, upE, backE;
        camera.GetFrame(eye, right, up, back);
        expected.GetFrame(eyeE, rightE, upE, backE);
        EXPECT_TRUE(eye.IsNear(eyeE, 1e-12)) << t;
        EXPECT_TRUE(right.IsNear(rightE, 1e-12)) << t;
        EXPECT_TRUE(up.IsNear(upE, 1e-12)) << t;
        EXPECT_TRUE(back.IsNear(backE, 1e-12)) << t;
    }
}

TEST(InterpolatedCamera, NoPullBackWithoutTurnOrRoom)
{
    InterpCameras cameras;
    // The same view direction, peak far beyond: straight blend.
    cameras.b.SetAngles(30, 0);
    D3_InterpolatedCamera same(&cameras.a, &cameras.b, 1000, 0);
    // A turn, but a peak no further than the cameras: straight blend.
    InterpCameras turning;
    D3_InterpolatedCamera low(&turning.a, &turning.b, 10, 0);
    for (D3_InterpolatedCamera* camera : {&same, &low})
        for (double t : {0.1, 0.25, 0.5, 0.9}) {
            camera->blend = t;
            const double s = 3 * t * t - 2 * t * t * t;
            D3_Vector eye, right, up, back;
            camera->GetFrame(eye, right, up, back);
            const D3_Vector target = (1 - s) * camera->fromCamera->target + s * camera->toCamera->target;
            EXPECT_NEAR((1 - s) * 10 + s * 20, InterpLength(eye - target), 1e-9) << t;
        }
}

TEST(InterpolatedCamera, PlanesBlendWithTheRawParameter)
{
    InterpCameras cameras;
    double nearA = 0, farA = 0, nearB = 0, farB = 0;
    cameras.a.GetNearFar(nearA, farA);  // 6 and 14
    cameras.b.GetNearFar(nearB, farB);  // 14 and 26
    D3_InterpolatedCamera camera(&cameras.a, &cameras.b, 30, 0);
    const struct {
        double t, nearPlane, farPlane;
    } cases[] = {{0, 6, 42}, {0.25, 8, 38}, {0.5, 10, 34}, {1, 14, 26}};
    for (const auto& c : cases) {
        camera.blend = c.t;
        double n = 0, f = 0;
        camera.GetNearFar(n, f);
        EXPECT_NEAR(c.nearPlane, n, 1e-12) << c.t;
        EXPECT_NEAR(c.farPlane, f, 1e-12) << c.t;
    }
    EXPECT_EQ(6, nearA);
    EXPECT_EQ(26, farB);
}
