// One triangle mesh of a solid: a carton panel (through D3_CartonFlap) or one
// surface of a bag. It owns its triangles, refers to vertices in its solid's
// pools, finds and caches its border edges, casts rays and cuts itself with
// planes. The block lists hold its triangles split at the tiles of the
// solid's texture tiling; block -1 always means the plain list.
#pragma once

#include "carton3d/D3_Triangle.h"

#include <cstdint>

class D3_Solid;
class D3_RayHitList;
class D3_VertexList;
class D3_EdgeTable;

struct D3_VertexPair {
    D3_Vertex* first;
    D3_Vertex* second;
};

class D3_Surface {
public:
    static constexpr int32_t kNameCapacity = 256;

    D3_Solid* owner;  // not owned
    D3_Triangle* triangles;
    int32_t triangleCount;
    bool smooth;  // every triangle carries corner normals
    int32_t priority = 0;
    int32_t glueGroup = -1;
    char name[kNameCapacity] = {};
    D3_VertexPair* borderEdges = nullptr;
    int32_t borderEdgeCount = 0;
    bool borderEdgesBuilt = false;  // also true when the surface has none
    bool frontVisible = true;
    bool backVisible = true;
    D3_Triangle* blockTriangles = nullptr;
    int32_t* blockStarts = nullptr;  // one entry per tile plus one

    // Registers with the owner; the triangles are unset until SetTriangle.
    D3_Surface(D3_Solid* ownerSolid, int32_t count, bool smoothSurface);
    // A copy of source's triangles and attributes in ownerSolid; with
    // recreateVertices the corners are re-created in ownerSolid's main pool.
    D3_Surface(const D3_Surface& source, D3_Solid* ownerSolid, bool recreateVertices);
    D3_Surface(const D3_Surface&) = delete;
    D3_Surface& operator=(const D3_Surface&) = delete;

    // Virtual operations, in this order.
    virtual D3_Surface* Clone(D3_Solid* target, bool recreateVertices) const;
    virtual ~D3_Surface();
    virtual bool IsVisible(const D3_Triangle* triangle, bool backSide) const;
    virtual void ReleaseCaches();
    virtual void Transform(const D3_Matrix& m);

    bool SetTriangle(int32_t i, D3_Vertex* a, D3_Vertex* b, D3_Vertex* c);
    bool SetSmoothTriangle(int32_t i, D3_Vertex* a, D3_Vertex* b, D3_Vertex* c, const D3_Vector& na,
                           const D3_Vector& nb, const D3_Vector& nc);
    D3_Triangle* GetTriangle(int32_t i) const;

    int32_t GetBlockTriangleCount(int32_t block) const;
    // Null when i is outside the block.
    D3_Triangle* GetBlockTriangle(int32_t block, int32_t i) const;
    bool HasBlockTriangles(int32_t block) const;
    void ClearBlocks();

    void SetPriority(int32_t value) { priority = value; }
    void SetGlueGroup(int32_t value) { glueGroup = value; }
    // Keeps at most 255 bytes, never cutting a UTF-8 character in two.
    void SetName(const char* text);

    int32_t GetBorderEdgeCount();
    // The edges used by one triangle only, in the order of the triangles
    // (a-b, b-c, c-a within one), each from the corner its triangle winds
    // from: the same list in every run, whatever the vertices' addresses.
    bool GetBorderEdge(int32_t i, D3_Vertex*& outFirst, D3_Vertex*& outSecond);
    // Compares positions (within 1e-3 mm), in either orientation.
    bool HasBorderEdge(const D3_Vertex* p, const D3_Vertex* q);

    double GetArea() const;
    // Untouched outputs for a surface without triangles.
    void GetExtent(const D3_Vector& d, double& outMin, double& outMax) const;
    D3_Triangle* FindTriangleAtTexCoord(double u, double v) const;
    bool CollectRayHits(D3_RayHitList& hits);
    // Ray parameter of the nearest hit with t > 0 and its triangle; -1 and
    // null when nothing is hit.
    double RayCast(const D3_Vector& origin, const D3_Vector& direction, D3_Triangle*& outTriangle);
    // Section of the surface's border with the plane n.x = k, sorted along its
    // line; false when there is no point.
    bool IntersectPlane(const D3_Vector& n, double k, D3_VertexList& out);
    void CopyTrianglesFrom(const D3_Surface& source, bool recreateVertices);

    // OpenGL side (defined with the renderer).
    void DrawTriangles(bool flatShading, bool front, bool back, int32_t block, bool visibleOnly);
    void DrawBorderEdges();
    void AddFacingTriangles(const D3_Vector& eye, D3_EdgeTable& table);

private:
    void BuildBorderEdges();
    void DropBorderEdges();
    int32_t GetTileCount() const;
};
