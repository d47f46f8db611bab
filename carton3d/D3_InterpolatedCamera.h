// A camera on its way from one orbiting camera to another, for the fold
// animations: the target and distance move with a smooth start and stop,
// the orientation turns along the shorter arc between the two frames, and
// when the view direction changes much the camera pulls back mid-way so the
// model stays in the picture while it turns.
#pragma once

#include "carton3d/D3_Camera.h"
#include "carton3d/D3_Quaternion.h"

class D3_InterpolatedCamera : public D3_Camera {
public:
    // Camera A (blend 0) and camera B (blend 1); not owned, and read at every
    // GetFrame, so they must outlive this camera.
    const D3_EulerCamera* fromCamera;
    const D3_EulerCamera* toCamera;
    D3_Quaternion fromOrientation;  // of A's frame at construction
    D3_Quaternion toOrientation;    // of B's frame at construction
    double blend;                   // t: 0 = A, 1 = B
    // The distance the pull-back aims at when the views differ most.
    double peakDistance;

    // Takes A's size and field of view.
    D3_InterpolatedCamera(const D3_EulerCamera* a, const D3_EulerCamera* b, double peak, double t);

    void GetFrame(D3_Vector& eye, D3_Vector& right, D3_Vector& up, D3_Vector& back) const override;
    // Near and far blended with the unsmoothed t. The far plane starts at
    // three times A's, so a camera pulled back early does not cut off the
    // back of the model.
    void GetNearFar(double& nearPlane, double& farPlane) const override;
};
