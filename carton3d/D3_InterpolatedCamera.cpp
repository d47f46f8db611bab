// The interpolated camera; see D3_InterpolatedCamera.h.
#include "carton3d/D3_InterpolatedCamera.h"

#include <algorithm>
#include <cmath>

namespace {

D3_Quaternion OrientationOf(const D3_Camera& camera)
{
    D3_Vector eye, right, up, back;
    camera.GetFrame(eye, right, up, back);
    D3_Quaternion q;
    q.FromAxes(right, up, back);
    return q;
}

D3_Vector BackAxisOf(const D3_Camera& camera)
{
    D3_Vector eye, right, up, back;
    camera.GetFrame(eye, right, up, back);
    return back;
}

}  // namespace

D3_InterpolatedCamera::D3_InterpolatedCamera(const D3_EulerCamera* a, const D3_EulerCamera* b, double peak,
                                             double t)
    : D3_Camera(a->width, a->height, a->fieldOfView), fromCamera(a), toCamera(b),
      fromOrientation(OrientationOf(*a)), toOrientation(OrientationOf(*b)), blend(t), peakDistance(peak)
{}

void D3_InterpolatedCamera::GetFrame(D3_Vector& eye, D3_Vector& right, D3_Vector& up, D3_Vector& back) const
{
    const double t = blend;
    const double s = 3 * t * t - 2 * t * t * t;
    const D3_Vector target = (1 - s) * fromCamera->target + s * toCamera->target;
    const D3_Quaternion q = D3_Quaternion::Blend(fromOrientation, toOrientation, s);
    const double dA = fromCamera->distance, dB = toCamera->distance;
    double d = (1 - s) * dA + s * dB;

    // The pull-back: how far the peak lies beyond the straight blend of the
    // distances (at a quarter, half and three quarters of the way), scaled
    // by how much the view direction turns (|a - b| is 2 for opposite views).
    const double P = peakDistance;
    const double bump = std::max(0.0, std::min({P - (0.75 * dA + 0.25 * dB), 4 * (P - (dA + dB) / 2),
                                                4 * (P - (0.25 * dA + 0.75 * dB))}));
    const D3_Vector turn = BackAxisOf(*fromCamera) - BackAxisOf(*toCamera);
    const double u = std::min(1.0, std::sqrt(D3_Dot(turn, turn)) / 3) * bump;
    d += 4 * s * (1 - s) * u;

    q.ToAxes(right, up, back);
    eye = target + d * back;
}

void D3_InterpolatedCamera::GetNearFar(double& nearPlane, double& farPlane) const
{
    double nearA = 0, farA = 0, nearB = 0, farB = 0;
    fromCamera->GetNearFar(nearA, farA);
    toCamera->GetNearFar(nearB, farB);
    const double t = blend;
    nearPlane = (1 - t) * nearA + t * nearB;
    farPlane = 3 * (1 - t) * farA + t * farB;
}
