// A panel of a model as the viewer, the 3D guides and the art distribution see
// it: its number, its outline in 3D and in the flat layout, and where its flat
// artwork lands on another flap. Carton panels and bag flaps implement it.
#pragma once

#include "carton3d/D3_Rect2D.h"
#include "carton3d/D3_Vector.h"

#include <cstdint>

class D3X_Solid;

class D3_Flap {
public:
    int32_t id;  // panel number, from 1

    explicit D3_Flap(int32_t flapId = 0) : id(flapId) {}

    // Virtual operations, in this order.
    virtual ~D3_Flap();
    // The rotation and translation that carry this flap's flat coordinates onto
    // other's: (x, y) lands at (x cos a - y sin a + dx, x sin a + y cos a + dy).
    virtual void GetPlacementRelativeTo(const D3_Flap* other, double& angle, double& dx,
                                        double& dy) const = 0;
    virtual int32_t Get3DEdgeCount() const = 0;
    virtual void Get3DEdge(int32_t i, D3_Vector& start, D3_Vector& end) const = 0;
    // One GL line per 3D edge; lighting and 2D texturing are left off.
    virtual void DrawOutline();
    virtual int32_t Get2DEdgeCount() const = 0;
    virtual void Get2DEdge(int32_t i, double& x1, double& y1, double& x2, double& y2) const = 0;
    // Union of the rectangles spanned by each flat edge; empty without edges.
    virtual D3_Rect2D Get2DBounds() const;
    virtual D3X_Solid* GetSolid() const = 0;

    int32_t GetId() const { return id; }
};
