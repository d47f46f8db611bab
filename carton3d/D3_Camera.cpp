// Cameras; see D3_Camera.h.
#include "carton3d/D3_Camera.h"

#include <GL/gl.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

D3_Vector lastEyePoint;

double Length(const D3_Vector& v)
{
    return std::sqrt(D3_Dot(v, v));
}

D3_Vector Normalised(const D3_Vector& v)
{
    const double length = Length(v);
    return length > 0 ? (1 / length) * v : v;
}

}  // namespace

const D3_Vector& D3_GetLastEyePoint()
{
    return lastEyePoint;
}

void D3_SetLastEyePoint(const D3_Vector& eye)
{
    lastEyePoint = eye;
}

void D3_Camera::Apply()
{
    double nearPlane = 0, farPlane = 0;
    GetNearFar(nearPlane, farPlane);
    // The textbook perspective: top = near tan(fov / 2), right = top * aspect.
    const double top = nearPlane * std::tan(fieldOfView * kPi / 360);
    const double aspect = height != 0 ? double(width) / double(height) : 1;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-top * aspect, top * aspect, -top, top, nearPlane, farPlane);

    D3_Vector eye, right, up, back;
    GetFrame(eye, right, up, back);
    // Rows right, up, back; OpenGL reads the array column by column.
    const double view[16] = {right.x, up.x, back.x, 0, right.y, up.y, back.y, 0,
                             right.z, up.z, back.z, 0, 0,       0,    0,      1};
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(view);
    glTranslated(-eye.x, -eye.y, -eye.z);
    lastEyePoint = eye;
}

double D3_Camera::GetPixelSize(double d) const
{
    return 2 * d * std::tan(fieldOfView * kPi / 360) / height;
}

void D3_EulerCamera::GetFrame(D3_Vector& eye, D3_Vector& right, D3_Vector& upAxis, D3_Vector& back) const
{
    const D3_Vector h =
        std::fabs(D3_Dot(up, D3_Vector(1, 0, 0))) > 0.8 ? D3_Vector(0, 0, 1) : D3_Vector(1, 0, 0);
    const D3_Vector back0 = Normalised(D3_CrossProduct(h, up));
    const D3_Vector right0 = D3_CrossProduct(up, back0);
    right = right0;
    right.RotateAboutAxis(up, yaw);
    D3_Vector back1 = back0;
    back1.RotateAboutAxis(up, yaw);
    back = back1;
    back.RotateAboutAxis(right, pitch);
    upAxis = D3_CrossProduct(back, right);
    eye = target + distance * back;
}

void D3_EulerCamera::GetNearFar(double& nearPlane, double& farPlane) const
{
    nearPlane = distance - radius;
    farPlane = distance + radius;
    if (nearPlane <= 0)
        nearPlane = farPlane / 100;
}

void D3_EulerCamera::SetAngles(double newYaw, double newPitch)
{
    pitch = newPitch < -90 ? -90 : newPitch > 90 ? 90 : newPitch;
    // A NaN would never leave the loops below.
    if (!std::isfinite(newYaw))
        return;
    yaw = std::fmod(newYaw, 360.0);
    while (yaw < 0)
        yaw += 360;
    while (yaw >= 360)
        yaw -= 360;
}

void D3_EulerCamera::SetTarget(const D3_Vector& centre, double newRadius, bool reset)
{
    target = centre;
    radius = newRadius;
    if (reset)
        distance = GetFitDistance();
}

double D3_EulerCamera::GetFitDistance() const
{
    return radius / std::sin(fieldOfView * kPi / 360);
}

void D3_EulerCamera::GetPixelRay(double x, double y, D3_Vector& eye, D3_Vector& direction,
                                 bool normalise) const
{
    D3_Vector right, upAxis, back;
    GetFrame(eye, right, upAxis, back);
    const double t = std::tan(fieldOfView * kPi / 360);
    const double a = t * (double(width) / double(height)) * ((x + 0.5) * 2 / width - 1);
    const double b = t * (1 - (y + 0.5) * 2 / height);
    direction = -1 * back + a * right + b * upAxis;
    if (normalise)
        direction = Normalised(direction);
}

bool D3_EulerCamera::ProjectToPixel(const D3_Vector& point, double& x, double& y) const
{
    D3_Vector eye, right, upAxis, back;
    GetFrame(eye, right, upAxis, back);
    D3_Vector v = point - eye;
    const double c = D3_Dot(v, back);
    if (c > -1e-7)
        return false;
    v = (1 / -c) * v;
    const double pixel = GetPixelSize(1);
    x = width / 2.0 + D3_Dot(v, right) / pixel;
    y = height / 2.0 - D3_Dot(v, upAxis) / pixel;
    return true;
}

void D3_EulerCamera::CopyFrom(const D3_EulerCamera& other)
{
    target = other.target;
    radius = other.radius;
    SetSize(other.width, other.height);
    fieldOfView = other.fieldOfView;
    pitch = other.pitch;
    yaw = other.yaw;
    up = other.up;
    distance = other.distance;
}

D3_CropCamera::D3_CropCamera(D3_Camera* whole) : D3_Camera(10, 10, 45), camera(whole)
{
    width = camera->width;
    height = camera->height;
    fieldOfView = camera->fieldOfView;
    pixelAngle = 2 * std::tan(fieldOfView * kPi / 360) / height;
}

void D3_CropCamera::GetFrame(D3_Vector& eye, D3_Vector& right, D3_Vector& upAxis, D3_Vector& back) const
{
    camera->GetFrame(eye, right, upAxis, back);
}

void D3_CropCamera::GetNearFar(double& nearPlane, double& farPlane) const
{
    camera->GetNearFar(nearPlane, farPlane);
}

void D3_CropCamera::Apply()
{
    camera->Apply();
    double n = 0, f = 0;
    GetNearFar(n, f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum((offsetX - width / 2.0) * pixelAngle * n, (offsetX + width / 2.0) * pixelAngle * n,
              (offsetY - height / 2.0) * pixelAngle * n, (offsetY + height / 2.0) * pixelAngle * n, n, f);
    // Model-view current again, as after the base camera: whatever the
    // caller multiplies next (the floor mirror, an overlay) belongs there.
    glMatrixMode(GL_MODELVIEW);
}
