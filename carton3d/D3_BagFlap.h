// A flat face of a bag model: a rectangle of the flat layout (millimetres)
// placed by an anchor point and a direction, on which artwork is put. Its 3D
// outline is the part of each rectangle edge that falls on the bag's
// triangles, mapped through them; it is derived when the flap is made, for
// the bag it is made for (a copy derives it again from its new bag).
#pragma once

#include "carton3d/D3_Flap.h"
#include "carton3d/D3_Vector.h"

#include <cstdint>
#include <string>
#include <vector>

class D3_Bag;

class D3_BagFlap : public D3_Flap {
public:
    struct Edge3D {
        D3_Vector start;
        D3_Vector end;
    };

    D3_Bag* bag;  // not owned
    std::string name;
    int32_t face;
    double xmin, ymin, xmax, ymax;
    double anchorX, anchorY;
    double directionX, directionY;  // not necessarily unit
    std::vector<Edge3D> edges3D;

    D3_BagFlap(D3_Bag* ownerBag, int32_t flapId, const char* flapName, double left, double bottom,
               double right, double top, int32_t faceNumber, double anchorx, double anchory,
               double directionx, double directiony);
    // A copy of source for newBag; the 3D outline comes from newBag's
    // surfaces, which must be there already.
    D3_BagFlap(const D3_BagFlap& source, D3_Bag* newBag);
    D3_BagFlap(const D3_BagFlap&) = delete;
    D3_BagFlap& operator=(const D3_BagFlap&) = delete;
    ~D3_BagFlap() override;

    // Carries the anchor onto other's anchor and the direction onto other's
    // direction. Another kind of flap gets the identity.
    void GetPlacementRelativeTo(const D3_Flap* other, double& angle, double& dx, double& dy) const override;
    int32_t Get3DEdgeCount() const override;
    // Zeros for an index outside the outline.
    void Get3DEdge(int32_t i, D3_Vector& start, D3_Vector& end) const override;
    int32_t Get2DEdgeCount() const override;
    // The rectangle's sides, counter-clockwise from (xmin, ymin); zeros for
    // any other index.
    void Get2DEdge(int32_t i, double& x1, double& y1, double& x2, double& y2) const override;
    D3X_Solid* GetSolid() const override;

    // Bounds included.
    bool Contains2D(double x, double y) const;
    int32_t GetFace() const { return face; }

private:
    void Derive3DEdges();
};
