// D3_Guide: the plane of a 3D guide and its sections through the panels.
#include "carton3d/D3_Guide.h"

#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_VertexList.h"

#include <cmath>

namespace {

D3_Vector GuideUnit(const D3_Vector& v)
{
    const double length = std::sqrt(D3_Dot(v, v));
    return length != 0 ? (1 / length) * v : v;
}

}  // namespace

D3_Guide::D3_Guide(D3_Carton* cartonModel, const D3_Vector& planeNormal, double planeDistance)
    : carton(cartonModel), normal(planeNormal), distance(planeDistance)
{
    ComputeSections();
}

D3_Guide::D3_Guide(D3_Carton* cartonModel, D3_CartonFlap* panel, const D3_Vector& p1, const D3_Vector& p2)
    : carton(cartonModel), distance(0)
{
    const D3_Triangle* first = panel ? panel->GetTriangle(0) : nullptr;
    if (carton && first && first->IsSet()) {
        const D3_Vector up = carton->upVector;
        const D3_Vector faceNormal = first->normal;
        if (std::fabs(D3_Dot(up, faceNormal)) > 0.99) {
            normal = GuideUnit(D3_CrossProduct(p2 - p1, up));
        } else {
            const D3_Vector along = GuideUnit(p2 - p1);
            if (std::fabs(D3_Dot(up, along)) >= 0.5)
                normal = GuideUnit(D3_CrossProduct(along, faceNormal));
            else
                normal = up;
        }
        distance = D3_Dot(p1, normal);
    }
    ComputeSections();
}

D3_Guide::~D3_Guide()
{
    ClearSections();
}

void D3_Guide::ClearSections()
{
    for (D3_VertexList* section : sections)
        delete section;
    sections.clear();
}

bool D3_Guide::ComputeSections()
{
    if (!carton)
        return false;
    ClearSections();
    // A zero normal is no plane: every point would lie "in" it.
    if (normal.x == 0 && normal.y == 0 && normal.z == 0)
        return true;
    for (D3_Surface* surface : carton->surfaces) {
        D3_VertexList* section = new D3_VertexList(surface, 16);
        if (surface->IntersectPlane(normal, distance, *section))
            sections.push_back(section);
        else
            delete section;
    }
    return true;
}
