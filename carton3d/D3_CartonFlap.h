// One panel of a folded carton: a triangle mesh that is also a flap. It knows
// the affine map between its 3D plane and the flat layout (its texture
// coordinates, millimetres with x mirrored), the horizontal and vertical
// directions of the panel for the carton's up vector, and the draw group the
// carton put it in. The plane map and the level axes are computed on first
// use; a zero normal or zero flat direction means "not computed yet".
//
// A panel without triangles (a fold outline that yields none) has no plane:
// its map stays zero, it joins no panel group and levelling leaves it out.
#pragma once

#include "carton3d/D3_Flap.h"
#include "carton3d/D3_Surface.h"
#include "carton3d/D3_Vector.h"

#include <cstdint>

class D3_PanelGroup;
class D3_Solid;

class D3_CartonFlap : public D3_Surface, public D3_Flap {
public:
    D3_Vector planeNormal;  // zero: the plane map is not computed yet
    D3_Vector flatXAxis;    // 3D displacement of 1 mm along flat u
    D3_Vector flatYAxis;    // 3D displacement of 1 mm along flat v
    D3_Vector flatOrigin;   // 3D point of flat (0, 0)
    D3_Vector levelHorizontal;
    D3_Vector levelVertical;
    double flatHorizontal[2] = {0, 0};  // (0, 0): level axes not computed yet
    double flatVertical[2] = {0, 0};
    D3_PanelGroup* drawGroup = nullptr;  // not owned; set by the carton

    // A panel of `carton` with `count` unset triangles, registered as its
    // next surface.
    D3_CartonFlap(D3_Solid* carton, int32_t panelId, int32_t count);
    // The surface copy into target (corners re-created there with
    // copyVertices), then id, plane map and level axes; no draw group.
    D3_CartonFlap(const D3_CartonFlap& source, D3_Solid* target, bool copyVertices);

    D3_CartonFlap* Clone(D3_Solid* target, bool copyVertices) const override;
    ~D3_CartonFlap() override;
    // Through the draw group; the surface's own answer without one.
    bool IsVisible(const D3_Triangle* triangle, bool backSide) const override;
    void ReleaseCaches() override;

    D3X_Solid* GetSolid() const override;
    void GetPlacementRelativeTo(const D3_Flap* other, double& angle, double& dx, double& dy) const override;
    int32_t Get3DEdgeCount() const override;
    void Get3DEdge(int32_t i, D3_Vector& start, D3_Vector& end) const override;
    int32_t Get2DEdgeCount() const override;
    void Get2DEdge(int32_t i, double& x1, double& y1, double& x2, double& y2) const override;

    // True when some triangle is set: only such a panel has a plane.
    bool HasTriangles() const;

    D3_Vector GetNormal();
    void GetPlaneFrame(D3_Vector& origin, D3_Vector& xAxis, D3_Vector& yAxis);
    double GetPlaneOffset();
    void FlatToPlane(double u, double v, D3_Vector& point);
    void PlaneToFlat(const D3_Vector& point, double& u, double& v);
    // Where flat (u, v) of this panel lands in other's flat coordinates,
    // moving along the bisector of the two normals so that artwork continues
    // across a fold.
    void MapFlatToPanel(D3_CartonFlap* other, double u, double v, double& outU, double& outV);

    // False (and (0, 0)) for a horizontal panel without an upright neighbour.
    bool GetFlatHorizontal(double& dx, double& dy);
    bool GetFlatVertical(double& dx, double& dy);
    bool IsMoreHorizontal(const D3_Vector& p1, const D3_Vector& p2);
    bool ComputeLevelAxes();
    // The longest border edge of this panel that an upright panel of the
    // carton shares; false when none.
    bool FindLongestUprightEdge(D3_Vector& start, D3_Vector& end);

    // Drops the cached level axes (the carton's up vector changed).
    void ForgetLevelAxes();
    void UpdatePlaneMapping();

    // The carton panel behind a flap pointer; null for another kind of flap.
    static D3_CartonFlap* FromFlap(D3_Flap* flap);
    static const D3_CartonFlap* FromFlap(const D3_Flap* flap);

private:
    void EnsurePlaneMapping();
};
