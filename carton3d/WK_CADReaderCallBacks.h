// What the bag-model reader hands over while it reads a file: the CAD
// edges, the vertex pool, the surfaces with their triangles, the finish, the
// floor, the colours, the graphics placement, the panels and the errors.
// The bag builder implements it; tests record the calls. Values arrive in
// file order; nothing is handed over twice.
#pragma once

#include "carton3d/D3_Vector.h"

#include <cstdint>

class WK_CADReaderCallBacks {
public:
    virtual ~WK_CADReaderCallBacks() = default;

    virtual void BeginCAD() = 0;
    virtual void Edge(double x1, double y1, double x2, double y2, int32_t kind) = 0;
    virtual void EndCAD() = 0;
    virtual void BeginVertexPool(int32_t count) = 0;
    virtual void Vertex(double x, double y, double z) = 0;
    virtual void EndVertexPool() = 0;
    // The RenderSolid's up vector and total triangle count (-1 when absent).
    virtual void UpVector(double x, double y, double z, int32_t triangleCount) = 0;
    virtual void BeginSurface(const char* name, int32_t triangleCount, int32_t priority,
                              int32_t glueGroup) = 0;
    // Indices are 0-based into the vertex pool and always below its size;
    // uva, uvb, uvc are the flat (u, v) of the three vertex records.
    virtual void Triangle(int32_t a, int32_t b, int32_t c, const D3_Vector& na, const D3_Vector& nb,
                          const D3_Vector& nc, const double uva[2], const double uvb[2],
                          const double uvc[2]) = 0;
    virtual void EndSurface() = 0;
    virtual void EndSurfaces() = 0;
    virtual void ReflectionMap(const char* finish, double shadows, double highlights) = 0;
    virtual void Floor(double reflection) { (void)reflection; }
    virtual void SceneColor(double red, double green, double blue)
    {
        (void)red;
        (void)green;
        (void)blue;
    }
    virtual void SubstrateColor(double red, double green, double blue)
    {
        (void)red;
        (void)green;
        (void)blue;
    }
    virtual void Graphics(const char* name, bool active, double originU, double originV, double rotation,
                          double scale)
    {
        (void)name;
        (void)active;
        (void)originU;
        (void)originV;
        (void)rotation;
        (void)scale;
    }
    virtual void Panel(const char* name, double left, double bottom, double right, double top, int32_t face,
                       double reference0, double reference1, double reference2, double reference3) = 0;
    // code: 1 the file cannot be opened, 2 a parse or format error, 3 other.
    virtual void Error(int32_t code, const char* message)
    {
        (void)code;
        (void)message;
    }
};
