// The bag builder behind the bag-model reader.
#include "carton3d/PlicadReader.h"

#include "carton3d/D3_Bag.h"
#include "carton3d/D3_BagFlap.h"
#include "carton3d/QX_ReflectionMap.h"

void PlicadReader::BeginCAD()
{}

void PlicadReader::Edge(double, double, double, double, int32_t)
{}

void PlicadReader::EndCAD()
{}

void PlicadReader::BeginVertexPool(int32_t)
{}

void PlicadReader::Vertex(double x, double y, double z)
{
    fileVertices.push_back(bag->vertices.Add(x, y, z, 0, 0, 0, 0, 0));
}

void PlicadReader::EndVertexPool()
{}

void PlicadReader::UpVector(double x, double y, double z, int32_t)
{
    bag->upVector = D3_Vector(x, y, z);
}

void PlicadReader::BeginSurface(const char* name, int32_t triangleCount, int32_t priority, int32_t glueGroup)
{
    D3_Surface* surface = new D3_Surface(bag, triangleCount, true);
    surface->SetName(name);
    surface->SetPriority(priority);
    surface->SetGlueGroup(glueGroup);
    currentSurface = surface;
    triangleCounter = 0;
}

void PlicadReader::Triangle(int32_t a, int32_t b, int32_t c, const D3_Vector& na, const D3_Vector& nb,
                            const D3_Vector& nc, const double uva[2], const double uvb[2],
                            const double uvc[2])
{
    if (!currentSurface)
        return;
    const int32_t count = int32_t(fileVertices.size());
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count)
        return;
    D3_Vertex* va = fileVertices[size_t(a)];
    D3_Vertex* vb = fileVertices[size_t(b)];
    D3_Vertex* vc = fileVertices[size_t(c)];
    if (!va || !vb || !vc)
        return;
    currentSurface->SetSmoothTriangle(triangleCounter, va, vb, vc, na, nb, nc);
    ++triangleCounter;
    va->SetTexCoord(uva[0], uva[1]);
    vb->SetTexCoord(uvb[0], uvb[1]);
    vc->SetTexCoord(uvc[0], uvc[1]);
}

void PlicadReader::EndSurface()
{}

void PlicadReader::EndSurfaces()
{}

void PlicadReader::ReflectionMap(const char* finish, double shadows, double highlights)
{
    if (bag->reflectionMap)
        return;
    bag->SetReflectionMap(new QX_ReflectionMap(shadows, highlights, finish, textures), true);
}

void PlicadReader::Panel(const char* name, double left, double bottom, double right, double top, int32_t face,
                         double reference0, double reference1, double reference2, double reference3)
{
    ++panelCounter;
    bag->AddFlap(new D3_BagFlap(bag, panelCounter, name, left, bottom, right, top, face, reference0,
                                reference1, reference2, reference3));
}
