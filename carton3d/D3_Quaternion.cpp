// Quaternions; see D3_Quaternion.h.
#include "carton3d/D3_Quaternion.h"

#include <cmath>

void D3_Quaternion::Assign(double wv, double x, double y, double z)
{
    w = wv;
    v = D3_Vector(x, y, z);
}

void D3_Quaternion::ToMatrix(double m[4][4]) const
{
    const double x = v.x, y = v.y, z = v.z;
    m[0][0] = w * w + x * x - y * y - z * z;
    m[0][1] = 2 * x * y - 2 * w * z;
    m[0][2] = 2 * w * y + 2 * x * z;
    m[1][0] = 2 * x * y + 2 * w * z;
    m[1][1] = w * w - x * x + y * y - z * z;
    m[1][2] = 2 * y * z - 2 * w * x;
    m[2][0] = 2 * x * z - 2 * w * y;
    m[2][1] = 2 * y * z + 2 * w * x;
    m[2][2] = w * w - x * x - y * y + z * z;
    m[0][3] = m[1][3] = m[2][3] = 0;
    m[3][0] = m[3][1] = m[3][2] = 0;
    m[3][3] = 1;
}

void D3_Quaternion::ToAxes(D3_Vector& a, D3_Vector& b, D3_Vector& c) const
{
    double m[4][4];
    ToMatrix(m);
    a = D3_Vector(m[0][0], m[1][0], m[2][0]);
    b = D3_Vector(m[0][1], m[1][1], m[2][1]);
    c = D3_Vector(m[0][2], m[1][2], m[2][2]);
}

void D3_Quaternion::Normalize()
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + w * w);
    if (length > 1e-9) {
        w /= length;
        v = (1 / length) * v;
    }
}

void D3_Quaternion::FromMatrix(const double m[4][4])
{
    const double trace = 1 + m[0][0] + m[1][1] + m[2][2];
    if (trace > 1e-6) {
        const double s = 2 * std::sqrt(trace);
        v = D3_Vector((m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s);
        w = s / 4;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = 2 * std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]);
        v = D3_Vector(s / 4, (m[0][1] + m[1][0]) / s, (m[2][0] + m[0][2]) / s);
        w = (m[1][2] - m[2][1]) / s;
    } else if (m[1][1] > m[2][2]) {
        const double s = 2 * std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]);
        v = D3_Vector((m[0][1] + m[1][0]) / s, s / 4, (m[1][2] + m[2][1]) / s);
        w = (m[2][0] - m[0][2]) / s;
    } else {
        const double s = 2 * std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]);
        v = D3_Vector((m[2][0] + m[0][2]) / s, (m[1][2] + m[2][1]) / s, s / 4);
        w = (m[0][1] - m[1][0]) / s;
    }
    Normalize();
}

void D3_Quaternion::FromAxes(const D3_Vector& a, const D3_Vector& b, const D3_Vector& c)
{
    const double m[4][4] = {{a.x, a.y, a.z, 0}, {b.x, b.y, b.z, 0}, {c.x, c.y, c.z, 0}, {0, 0, 0, 1}};
    FromMatrix(m);
}

D3_Quaternion D3_Quaternion::Blend(const D3_Quaternion& q1, const D3_Quaternion& q2, double s)
{
    D3_Quaternion other = q2;
    if (q1.w * q2.w + D3_Dot(q1.v, q2.v) < 0) {
        other.w = -other.w;
        other.v = -1 * other.v;
    }
    D3_Quaternion result((1 - s) * q1.w + s * other.w, (1 - s) * q1.v.x + s * other.v.x,
                         (1 - s) * q1.v.y + s * other.v.y, (1 - s) * q1.v.z + s * other.v.z);
    result.Normalize();
    return result;
}
