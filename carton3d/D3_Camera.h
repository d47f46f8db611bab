// The cameras that look at a solid. D3_EulerCamera orbits a target point
// (yaw, pitch and distance around it, near and far planes hugging the
// model's bounding sphere) and gives the ray through a pixel for picking;
// D3_CropCamera renders one tile of another camera's picture, so that an
// image larger than one off-screen buffer can be put together tile by tile.
// Cameras only set the matrices of the current OpenGL context.
//
// Angles are in degrees, lengths in model units, sizes in pixels.
#pragma once

#include "carton3d/D3_Vector.h"

#include <cstdint>

class D3_Camera {
public:
    int32_t width;
    int32_t height;
    double fieldOfView;  // vertical opening angle

    D3_Camera(int32_t w, int32_t h, double fov) : width(w), height(h), fieldOfView(fov) {}
    virtual ~D3_Camera() = default;
    // The eye and three unit axes; back points from the target to the eye.
    virtual void GetFrame(D3_Vector& eye, D3_Vector& right, D3_Vector& up, D3_Vector& back) const = 0;
    virtual void GetNearFar(double& nearPlane, double& farPlane) const = 0;
    // Projection and model-view of the current context, model-view left as
    // the current matrix mode; records the eye as the last eye point.
    virtual void Apply();

    void SetSize(int32_t w, int32_t h)
    {
        width = w;
        height = h;
    }
    // The world size of one pixel on a plane at distance d in front of the
    // eye: 2 d tan(fov / 2) / height.
    double GetPixelSize(double d) const;
};

// The eye of the camera applied last ((0, 0, 0) before any): panel groups
// decide from it which of their sides is seen.
const D3_Vector& D3_GetLastEyePoint();
void D3_SetLastEyePoint(const D3_Vector& eye);

class D3_EulerCamera : public D3_Camera {
public:
    D3_Vector target{0, 0, 0};
    double radius = 1;
    D3_Vector up{0, 1, 0};
    double pitch = 0;  // kept in [-90, 90]
    double yaw = 45;   // kept in [0, 360)
    double distance = 10;

    D3_EulerCamera(int32_t w, int32_t h, double fov) : D3_Camera(w, h, fov) {}

    void GetFrame(D3_Vector& eye, D3_Vector& right, D3_Vector& upAxis, D3_Vector& back) const override;
    // near = distance - radius (far / 100 when that is not positive),
    // far = distance + radius.
    void GetNearFar(double& nearPlane, double& farPlane) const override;

    void SetAngles(double newYaw, double newPitch);
    void SetTarget(const D3_Vector& centre, double newRadius, bool reset);
    // The distance at which the bounding sphere fills the vertical opening.
    double GetFitDistance() const;
    // The ray through the centre of pixel (x, y), x to the right and y
    // downward from the top left corner; it starts at the eye.
    void GetPixelRay(double x, double y, D3_Vector& eye, D3_Vector& direction, bool normalise) const;
    // Where a point falls in the picture, x to the right and y downward from
    // the top left corner as for GetPixelRay (pixel i spans [i, i + 1), so
    // GetPixelRay's ray through pixel (i, j) projects to (i + 0.5, j + 0.5)).
    // False, with x and y unchanged, when the point is not in front of the
    // eye (at most 1e-7 ahead of it).
    bool ProjectToPixel(const D3_Vector& point, double& x, double& y) const;
    // Target, radius, size, field of view, pitch, yaw, up vector and
    // distance of the other camera.
    void CopyFrom(const D3_EulerCamera& other);
};

class D3_CropCamera : public D3_Camera {
public:
    D3_Camera* camera;  // not owned; must outlive this one
    double pixelAngle;  // height of one pixel of the whole picture at distance 1
    double offsetX = 0;
    double offsetY = 0;

    // Takes the size and field of view of `whole`, whose picture is cut into
    // tiles; the tile size is then set with SetSize.
    explicit D3_CropCamera(D3_Camera* whole);

    void GetFrame(D3_Vector& eye, D3_Vector& right, D3_Vector& upAxis, D3_Vector& back) const override;
    void GetNearFar(double& nearPlane, double& farPlane) const override;
    void Apply() override;

    // The tile's centre relative to the centre of the whole picture, in its
    // pixels, x to the right and y upward.
    void SetOffset(double x, double y)
    {
        offsetX = x;
        offsetY = y;
    }
};
