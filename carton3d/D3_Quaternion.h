// Unit quaternions as camera orientations. A camera's frame (right, up,
// back) becomes a quaternion with FromAxes and comes back with ToAxes, so
// that two orientations can be blended along the shorter arc between them
// (Blend) without the gimbal trouble of blending yaw and pitch.
#pragma once

#include "carton3d/D3_Vector.h"

class D3_Quaternion {
public:
    double w = 1;
    D3_Vector v{0, 0, 0};  // the vector part x, y, z

    D3_Quaternion() = default;
    D3_Quaternion(double wv, double x, double y, double z) : w(wv), v(x, y, z) {}

    void Assign(double wv, double x, double y, double z);
    // The rotation matrix of a unit quaternion, row by row (m[row][column]),
    // acting on column vectors; the last row and column are those of the
    // identity.
    void ToMatrix(double m[4][4]) const;
    // The three columns of ToMatrix: the images of the x, y and z axes.
    void ToAxes(D3_Vector& a, D3_Vector& b, D3_Vector& c) const;
    // To unit length; a length of 1e-9 or less leaves it as it is.
    void Normalize();
    // Reads the rotation from the transpose of m's upper 3x3, so that
    // FromMatrix of a matrix with rows a, b, c undoes ToAxes. The branch is
    // chosen by the largest of w, x, y, z, which keeps the square root away
    // from zero for half turns.
    void FromMatrix(const double m[4][4]);
    // The rotation whose ToAxes gives a, b, c back (up to the sign of the
    // quaternion, which stands for the same rotation); a, b, c should be
    // an orthonormal right-handed frame.
    void FromAxes(const D3_Vector& a, const D3_Vector& b, const D3_Vector& c);
    // The normalised linear blend of q1 and q2 at s (0 gives q1, 1 gives
    // q2), taken along the shorter arc: q2 is negated first when the two
    // point into opposite half-spaces.
    static D3_Quaternion Blend(const D3_Quaternion& q1, const D3_Quaternion& q2, double s);
};
