// Quaternions against Rodrigues' rotation formula in long double: the matrix
// of a unit quaternion, every branch of reading one back from a frame (half
// turns about each axis drive the three branches that avoid a vanishing
// trace), and the blend along the shorter arc.
#include "carton3d/D3_Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using QuatLongMatrix = long double[3][3];

// Rotation by theta about the unit axis n: I + sin K + (1 - cos) K^2.
void QuatRodrigues(long double nx, long double ny, long double nz, long double theta, QuatLongMatrix r)
{
    const long double s = std::sin(theta), c = std::cos(theta), k = 1 - c;
    r[0][0] = c + nx * nx * k;
    r[0][1] = nx * ny * k - nz * s;
    r[0][2] = nx * nz * k + ny * s;
    r[1][0] = ny * nx * k + nz * s;
    r[1][1] = c + ny * ny * k;
    r[1][2] = ny * nz * k - nx * s;
    r[2][0] = nz * nx * k - ny * s;
    r[2][1] = nz * ny * k + nx * s;
    r[2][2] = c + nz * nz * k;
}

struct QuatRotation {
    long double nx, ny, nz, theta;
};

// 1,000 seeded rotations (axis uniform on the sphere, angle in (-pi, pi]),
// then half turns about x, y and z and about two diagonal axes.
std::vector<QuatRotation> QuatRotations()
{
    std::vector<QuatRotation> rotations;
    std::mt19937_64 random(50133);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> angle(-M_PI, M_PI);
    while (rotations.size() < 1000) {
        const long double x = normal(random), y = normal(random), z = normal(random);
        const long double length = std::sqrt(x * x + y * y + z * z);
        if (length < 1e-3L)
            continue;
        rotations.push_back({x / length, y / length, z / length, angle(random)});
    }
    const long double pi = 3.141592653589793238462643383279502884L;
    const long double half = std::sqrt(0.5L);
    for (QuatRotation r : {QuatRotation{1, 0, 0, pi}, QuatRotation{0, 1, 0, pi}, QuatRotation{0, 0, 1, pi},
                           QuatRotation{half, half, 0, pi}, QuatRotation{0, -half, half, pi}})
        rotations.push_back(r);
    return rotations;
}

D3_Quaternion QuatOf(const QuatRotation& r)
{
    const long double s = std::sin(r.theta / 2);
    return D3_Quaternion(double(std::cos(r.theta / 2)), double(r.nx * s), double(r.ny * s), double(r.nz * s));
}

void QuatExpectMatrix(const QuatLongMatrix expected, const D3_Quaternion& q, const char* what, size_t i)
{
    double m[4][4];
    q.ToMatrix(m);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            ASSERT_NEAR(double(expected[row][col]), m[row][col], 1e-12)
                << what << " rotation " << i << " entry " << row << col;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(0, m[3][k]);
        EXPECT_EQ(0, m[k][3]);
    }
    EXPECT_EQ(1, m[3][3]);
}

}  // namespace

TEST(Quaternion, MatrixIsRodriguesRotation)
{
    const std::vector<QuatRotation> rotations = QuatRotations();
    for (size_t i = 0; i < rotations.size(); ++i) {
        QuatLongMatrix r;
        QuatRodrigues(rotations[i].nx, rotations[i].ny, rotations[i].nz, rotations[i].theta, r);
        QuatExpectMatrix(r, QuatOf(rotations[i]), "ToMatrix", i);
        // The axes are the matrix columns.
        D3_Vector a, b, c;
        QuatOf(rotations[i]).ToAxes(a, b, c);
        const D3_Vector columns[3] = {a, b, c};
        for (int col = 0; col < 3; ++col) {
            EXPECT_NEAR(double(r[0][col]), columns[col].x, 1e-12);
            EXPECT_NEAR(double(r[1][col]), columns[col].y, 1e-12);
            EXPECT_NEAR(double(r[2][col]), columns[col].z, 1e-12);
        }
    }
}

TEST(Quaternion, FrameReadBackInEveryBranch)
{
    const std::vector<QuatRotation> rotations = QuatRotations();
    for (size_t i = 0; i < rotations.size(); ++i) {
        QuatLongMatrix r;
        QuatRodrigues(rotations[i].nx, rotations[i].ny, rotations[i].nz, rotations[i].theta, r);
        // The frame of the rotation: its columns.
        const D3_Vector a{double(r[0][0]), double(r[1][0]), double(r[2][0])};
        const D3_Vector b{double(r[0][1]), double(r[1][1]), double(r[2][1])};
        const D3_Vector c{double(r[0][2]), double(r[1][2]), double(r[2][2])};
        D3_Quaternion q;
        q.FromAxes(a, b, c);
        QuatExpectMatrix(r, q, "FromAxes", i);
        EXPECT_NEAR(1, q.w * q.w + D3_Dot(q.v, q.v), 1e-14);

        // FromAxes(ToAxes(q)) gives q or -q, the same rotation.
        const D3_Quaternion original = QuatOf(rotations[i]);
        D3_Vector ta, tb, tc;
        original.ToAxes(ta, tb, tc);
        D3_Quaternion back;
        back.FromAxes(ta, tb, tc);
        const double sign = back.w * original.w + D3_Dot(back.v, original.v) < 0 ? -1 : 1;
        EXPECT_NEAR(original.w, sign * back.w, 1e-12) << i;
        EXPECT_TRUE(original.v.IsNear(sign * back.v, 1e-12)) << i;
    }
}

TEST(Quaternion, FromMatrixReadsTheTransposeOfItsRows)
{
    // Rows a, b, c of the matrix are the frame, so the matrix handed in is
    // the transpose of the rotation: a quarter turn about z written with its
    // images of x and y as rows.
    const double quarter[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    D3_Quaternion q;
    q.FromMatrix(quarter);
    const double h = std::sqrt(0.5);
    EXPECT_NEAR(h, q.w, 1e-15);
    EXPECT_TRUE(q.v.IsNear(D3_Vector(0, 0, h), 1e-15));
}

TEST(Quaternion, NormalizeAndBlend)
{
    D3_Quaternion q(2, 0, 0, 0);
    q.Normalize();
    EXPECT_EQ(1, q.w);
    // Too short to have a direction: left alone rather than blown up.
    D3_Quaternion tiny(1e-10, 0, 0, 0);
    tiny.Normalize();
    EXPECT_EQ(1e-10, tiny.w);

    const std::vector<QuatRotation> rotations = QuatRotations();
    for (size_t i = 0; i < rotations.size(); i += 97) {
        const D3_Quaternion p = QuatOf(rotations[i]);
        const D3_Quaternion minus(-p.w, -p.v.x, -p.v.y, -p.v.z);
        for (double s : {0.0, 0.3, 0.5, 1.0}) {
            const D3_Quaternion blend = D3_Quaternion::Blend(p, minus, s);
            EXPECT_NEAR(p.w, blend.w, 1e-15) << i << " at " << s;
            EXPECT_TRUE(p.v.IsNear(blend.v, 1e-15)) << i << " at " << s;
        }
        const D3_Quaternion other = QuatOf(rotations[i + 1]);
        const D3_Quaternion start = D3_Quaternion::Blend(p, other, 0);
        EXPECT_TRUE(start.v.IsNear(p.v, 1e-15));
        EXPECT_NEAR(p.w, start.w, 1e-15);
        // The end is `other` or its negation, whichever lies on p's side.
        const D3_Quaternion end = D3_Quaternion::Blend(p, other, 1);
        const double sign = p.w * other.w + D3_Dot(p.v, other.v) < 0 ? -1 : 1;
        EXPECT_NEAR(sign * other.w, end.w, 1e-15);
        EXPECT_TRUE(end.v.IsNear(sign * other.v, 1e-15));
        // Half way the blend is of unit length and equally far from both.
        const D3_Quaternion mid = D3_Quaternion::Blend(p, other, 0.5);
        EXPECT_NEAR(1, mid.w * mid.w + D3_Dot(mid.v, mid.v), 1e-14);
        const double toP = mid.w * p.w + D3_Dot(mid.v, p.v);
        const double toOther = sign * (mid.w * other.w + D3_Dot(mid.v, other.v));
        EXPECT_NEAR(toP, toOther, 1e-14);
    }
}
