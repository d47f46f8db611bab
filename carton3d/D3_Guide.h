// A 3D guide: a plane through the folded carton and the section lines it
// leaves on the panels, which the carton view draws over the model and the
// annotators and the guide tool show on the flat artwork. Sections are cut
// once, at construction; a guide does not follow later changes of the
// carton. The carton owns its guides.
#pragma once

#include "carton3d/D3_Vector.h"

#include <list>

class D3_Carton;
class D3_CartonFlap;
class D3_VertexList;

class D3_Guide {
public:
    D3_Carton* carton;                   // not owned
    D3_Vector normal;                    // unit; zero for a guide that got no plane
    double distance;                     // the plane is p . normal = distance
    std::list<D3_VertexList*> sections;  // owned; one per crossed panel, panel order

    // The plane as given.
    D3_Guide(D3_Carton* cartonModel, const D3_Vector& planeNormal, double planeDistance);
    // The plane from a line dragged from p1 to p2 on the panel: vertical
    // through the line on a horizontal panel, perpendicular to an upright
    // panel through a steep line, else horizontal through p1. A line that
    // fixes no plane (p1 = p2 on a horizontal panel, a panel without
    // triangles) leaves the normal zero and the guide without sections.
    D3_Guide(D3_Carton* cartonModel, D3_CartonFlap* panel, const D3_Vector& p1, const D3_Vector& p2);
    ~D3_Guide();
    D3_Guide(const D3_Guide&) = delete;
    D3_Guide& operator=(const D3_Guide&) = delete;

    // Cuts every panel with the plane; false without a carton.
    bool ComputeSections();
    // OpenGL side: one line per section from its first to its last point.
    void Draw() const;

private:
    void ClearSections();
};
