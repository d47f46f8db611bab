// Builds a D3_Bag from what the bag-model reader hands over: the vertices,
// the smooth surfaces with their flat texture coordinates, the up vector,
// the reflection map of the finish and one bag flap per panel. The CAD part,
// colours, floor and graphics placement are dropped, and so are the
// reader's error reports: the caller looks at the reader's result and at
// whether the bag got a surface.
#pragma once

#include "carton3d/WK_CADReaderCallBacks.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class D3_Bag;
class D3_Surface;
class D3_Vertex;

class PlicadReader : public WK_CADReaderCallBacks {
public:
    // The bag's reflection map takes its images from `texturesFolder`.
    PlicadReader(D3_Bag* target, std::string texturesFolder)
        : bag(target), textures(std::move(texturesFolder))
    {}

    void BeginCAD() override;
    void Edge(double x1, double y1, double x2, double y2, int32_t kind) override;
    void EndCAD() override;
    void BeginVertexPool(int32_t count) override;
    void Vertex(double x, double y, double z) override;
    void EndVertexPool() override;
    void UpVector(double x, double y, double z, int32_t triangleCount) override;
    void BeginSurface(const char* name, int32_t triangleCount, int32_t priority, int32_t glueGroup) override;
    // Ignored before the first surface and when a corner names no vertex of
    // the bag; beyond the surface's triangle count the triangle is dropped.
    void Triangle(int32_t a, int32_t b, int32_t c, const D3_Vector& na, const D3_Vector& nb,
                  const D3_Vector& nc, const double uva[2], const double uvb[2],
                  const double uvc[2]) override;
    void EndSurface() override;
    void EndSurfaces() override;
    // The first finish only; the bag owns the map.
    void ReflectionMap(const char* finish, double shadows, double highlights) override;
    // Panel ids run 1, 2, 3, ... in file order.
    void Panel(const char* name, double left, double bottom, double right, double top, int32_t face,
               double reference0, double reference1, double reference2, double reference3) override;

private:
    D3_Bag* bag;  // not owned
    std::string textures;
    D3_Surface* currentSurface = nullptr;
    int32_t triangleCounter = 0;
    int32_t panelCounter = 0;
    // The vertices in file order: the pool finds an index by walking its
    // chunks, which would make reading quadratic in the vertex count.
    std::vector<D3_Vertex*> fileVertices;
};
