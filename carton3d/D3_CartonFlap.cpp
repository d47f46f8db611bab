// D3_CartonFlap: a carton panel's plane map, its level axes and its flap
// view (outline edges in 3D and flat, placement relative to another panel).
#include "carton3d/D3_CartonFlap.h"

#include "carton3d/D3X_Solid.h"
#include "carton3d/D3_PanelGroup.h"
#include "carton3d/D3_SharedEdges.h"
#include "carton3d/D3_Solid.h"

#include <cmath>
#include <vector>

namespace {

// Normalised; a zero vector stays zero.
D3_Vector Unit(const D3_Vector& v)
{
    const double length = std::sqrt(D3_Dot(v, v));
    return length != 0 ? (1 / length) * v : v;
}

bool IsZeroVector(const D3_Vector& v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

}  // namespace

D3_CartonFlap::D3_CartonFlap(D3_Solid* carton, int32_t panelId, int32_t count)
    : D3_Surface(carton, count, false), D3_Flap(panelId)
{}

D3_CartonFlap::D3_CartonFlap(const D3_CartonFlap& source, D3_Solid* target, bool copyVertices)
    : D3_Surface(source, target, copyVertices), D3_Flap(source.id), planeNormal(source.planeNormal),
      flatXAxis(source.flatXAxis), flatYAxis(source.flatYAxis), flatOrigin(source.flatOrigin),
      levelHorizontal(source.levelHorizontal), levelVertical(source.levelVertical)
{
    flatHorizontal[0] = source.flatHorizontal[0];
    flatHorizontal[1] = source.flatHorizontal[1];
    flatVertical[0] = source.flatVertical[0];
    flatVertical[1] = source.flatVertical[1];
}

D3_CartonFlap* D3_CartonFlap::Clone(D3_Solid* target, bool copyVertices) const
{
    return new D3_CartonFlap(*this, target, copyVertices);
}

D3_CartonFlap::~D3_CartonFlap() = default;

bool D3_CartonFlap::IsVisible(const D3_Triangle* triangle, bool backSide) const
{
    if (!drawGroup)
        return D3_Surface::IsVisible(triangle, backSide);
    return drawGroup->IsTriangleVisible(const_cast<D3_CartonFlap*>(this), triangle, backSide);
}

void D3_CartonFlap::ReleaseCaches()
{
    D3_Surface::ReleaseCaches();
    planeNormal = D3_Vector(0, 0, 0);
}

D3X_Solid* D3_CartonFlap::GetSolid() const
{
    return dynamic_cast<D3X_Solid*>(owner);
}

D3_CartonFlap* D3_CartonFlap::FromFlap(D3_Flap* flap)
{
    return dynamic_cast<D3_CartonFlap*>(flap);
}

const D3_CartonFlap* D3_CartonFlap::FromFlap(const D3_Flap* flap)
{
    return dynamic_cast<const D3_CartonFlap*>(flap);
}

bool D3_CartonFlap::HasTriangles() const
{
    for (int32_t i = 0; i < triangleCount; ++i)
        if (triangles[i].IsSet())
            return true;
    return false;
}

void D3_CartonFlap::UpdatePlaneMapping()
{
    const D3_Triangle* largest = nullptr;
    double largestArea = 0;
    for (int32_t i = 0; i < triangleCount; ++i) {
        if (!triangles[i].IsSet())
            continue;
        const double area = triangles[i].GetArea();
        if (!largest || area > largestArea) {
            largest = &triangles[i];
            largestArea = area;
        }
    }
    if (!largest)
        return;  // no plane; the map stays zero
    // Slightly off the centroid, as the map was always taken; the weights
    // only pick the point the axes start from.
    const double wb = 0.333, wc = 0.333;
    double uc = 0, vc = 0;
    largest->GetTexCoordFromWeights(wc, wb, uc, vc);
    D3_Vector centre, alongU, alongV;
    largest->GetPositionFromWeights(wc, wb, centre);
    largest->GetPositionAtTexCoord(uc + 1, vc, alongU);
    largest->GetPositionAtTexCoord(uc, vc + 1, alongV);
    flatXAxis = alongU - centre;
    flatYAxis = alongV - centre;
    planeNormal = largest->normal;
    const double tolerance = 0.001;
    if (std::fabs(D3_Dot(flatXAxis, flatXAxis) - 1) > tolerance ||
        std::fabs(D3_Dot(flatYAxis, flatYAxis) - 1) > tolerance ||
        std::fabs(D3_Dot(flatXAxis, flatYAxis)) > tolerance ||
        std::fabs(D3_Dot(flatXAxis, planeNormal)) > tolerance ||
        std::fabs(D3_Dot(flatYAxis, planeNormal)) > tolerance) {
        // A distorted panel: the orthonormal frame closest to its flat axes.
        planeNormal = D3_CrossProduct(flatXAxis, flatYAxis);
        flatYAxis = D3_CrossProduct(planeNormal, flatXAxis);
        planeNormal = Unit(planeNormal);
        flatXAxis = Unit(flatXAxis);
        flatYAxis = Unit(flatYAxis);
    }
    flatOrigin = centre - uc * flatXAxis - vc * flatYAxis;
}

void D3_CartonFlap::EnsurePlaneMapping()
{
    if (IsZeroVector(planeNormal))
        UpdatePlaneMapping();
}

D3_Vector D3_CartonFlap::GetNormal()
{
    EnsurePlaneMapping();
    return planeNormal;
}

void D3_CartonFlap::GetPlaneFrame(D3_Vector& origin, D3_Vector& xAxis, D3_Vector& yAxis)
{
    EnsurePlaneMapping();
    origin = flatOrigin;
    xAxis = flatXAxis;
    yAxis = flatYAxis;
}

double D3_CartonFlap::GetPlaneOffset()
{
    EnsurePlaneMapping();
    return D3_Dot(flatOrigin, planeNormal);
}

void D3_CartonFlap::FlatToPlane(double u, double v, D3_Vector& point)
{
    EnsurePlaneMapping();
    point = flatOrigin + u * flatXAxis + v * flatYAxis;
}

void D3_CartonFlap::PlaneToFlat(const D3_Vector& point, double& u, double& v)
{
    EnsurePlaneMapping();
    const D3_Vector offset = point - flatOrigin;
    u = D3_Dot(offset, flatXAxis);
    v = D3_Dot(offset, flatYAxis);
}

void D3_CartonFlap::MapFlatToPanel(D3_CartonFlap* other, double u, double v, double& outU, double& outV)
{
    D3_Vector point;
    FlatToPlane(u, v, point);
    const D3_Vector otherNormal = other->GetNormal();
    D3_Vector along = GetNormal() + otherNormal;
    double across = D3_Dot(along, otherNormal);
    if (std::fabs(across) < 1e-9) {
        // Opposite normals have no bisector: go straight onto the other plane.
        along = otherNormal;
        across = D3_Dot(otherNormal, otherNormal);
    }
    if (across != 0)
        point = point + ((other->GetPlaneOffset() - D3_Dot(point, otherNormal)) / across) * along;
    other->PlaneToFlat(point, outU, outV);
}

void D3_CartonFlap::GetPlacementRelativeTo(const D3_Flap* other, double& angle, double& dx, double& dy) const
{
    angle = 0;
    dx = 0;
    dy = 0;
    D3_CartonFlap* target = const_cast<D3_CartonFlap*>(FromFlap(other));
    if (!target)
        return;
    D3_CartonFlap* self = const_cast<D3_CartonFlap*>(this);
    double x1 = 0, y1 = 0;
    self->MapFlatToPanel(target, 0, 0, dx, dy);
    self->MapFlatToPanel(target, 1, 0, x1, y1);
    angle = std::atan2(y1 - dy, x1 - dx);
}

int32_t D3_CartonFlap::Get3DEdgeCount() const
{
    return const_cast<D3_CartonFlap*>(this)->GetBorderEdgeCount();
}

void D3_CartonFlap::Get3DEdge(int32_t i, D3_Vector& start, D3_Vector& end) const
{
    D3_Vertex *first = nullptr, *second = nullptr;
    if (const_cast<D3_CartonFlap*>(this)->GetBorderEdge(i, first, second)) {
        start = first->position;
        end = second->position;
    } else {
        start = end = D3_Vector();
    }
}

int32_t D3_CartonFlap::Get2DEdgeCount() const
{
    return const_cast<D3_CartonFlap*>(this)->GetBorderEdgeCount();
}

void D3_CartonFlap::Get2DEdge(int32_t i, double& x1, double& y1, double& x2, double& y2) const
{
    D3_Vertex *first = nullptr, *second = nullptr;
    if (const_cast<D3_CartonFlap*>(this)->GetBorderEdge(i, first, second)) {
        x1 = first->u;
        y1 = first->v;
        x2 = second->u;
        y2 = second->v;
    } else {
        x1 = y1 = x2 = y2 = 0;
    }
}

void D3_CartonFlap::ForgetLevelAxes()
{
    flatHorizontal[0] = flatHorizontal[1] = 0;
    flatVertical[0] = flatVertical[1] = 0;
}

bool D3_CartonFlap::FindLongestUprightEdge(D3_Vector& start, D3_Vector& end)
{
    if (!owner || !HasTriangles())
        return false;
    const D3_Vector up = owner->upVector;
    std::vector<D3_Surface*> upright(owner->surfaces.size(), nullptr);
    for (size_t s = 0; s < owner->surfaces.size(); ++s) {
        D3_CartonFlap* panel = dynamic_cast<D3_CartonFlap*>(owner->surfaces[s]);
        if (!panel || panel == this || !panel->HasTriangles())
            continue;
        if (std::fabs(D3_Dot(up, panel->GetNormal())) <= 0.9)
            upright[s] = panel;
    }
    const D3_SharedEdgeIndex index(upright);
    std::vector<int32_t> sharing;
    double best = 0;
    bool found = false;
    for (const D3_EdgeEnds& edge : D3_SortedBorderEdges(*this)) {
        const D3_Vector d = edge.end - edge.start;
        const double squared = D3_Dot(d, d);
        if (squared <= best)
            continue;
        index.FindSharing(edge.start, edge.end, -1, sharing);
        if (sharing.empty())
            continue;
        best = squared;
        start = edge.start;
        end = edge.end;
        found = true;
    }
    return found;
}

bool D3_CartonFlap::ComputeLevelAxes()
{
    if (!owner || !HasTriangles())
        return false;
    const D3_Vector up = owner->upVector;
    const D3_Vector normal = GetNormal();
    D3_Vector horizontal;
    if (std::fabs(D3_Dot(up, normal)) > 0.9) {
        D3_Vector start, end;
        if (!FindLongestUprightEdge(start, end))
            return false;
        horizontal = Unit(end - start);
    } else {
        horizontal = Unit(D3_CrossProduct(normal, up));
    }
    levelHorizontal = horizontal;
    levelVertical = Unit(D3_CrossProduct(normal, horizontal));
    const double hx = D3_Dot(horizontal, flatXAxis), hy = D3_Dot(horizontal, flatYAxis);
    flatHorizontal[0] = hx;
    flatHorizontal[1] = hy;
    flatVertical[0] = hy;
    flatVertical[1] = -hx;
    return true;
}

bool D3_CartonFlap::GetFlatHorizontal(double& dx, double& dy)
{
    bool ok = true;
    if (flatHorizontal[0] == 0 && flatHorizontal[1] == 0)
        ok = ComputeLevelAxes();
    dx = flatHorizontal[0];
    dy = flatHorizontal[1];
    return ok;
}

bool D3_CartonFlap::GetFlatVertical(double& dx, double& dy)
{
    bool ok = true;
    if (flatVertical[0] == 0 && flatVertical[1] == 0)
        ok = ComputeLevelAxes();
    dx = flatVertical[0];
    dy = flatVertical[1];
    return ok;
}

bool D3_CartonFlap::IsMoreHorizontal(const D3_Vector& p1, const D3_Vector& p2)
{
    if (flatVertical[0] == 0 && flatVertical[1] == 0)
        ComputeLevelAxes();
    const D3_Vector d = Unit(p2 - p1);
    return std::fabs(D3_Dot(d, levelHorizontal)) > 0.9 || std::fabs(D3_Dot(d, levelVertical)) <= 0.9;
}
