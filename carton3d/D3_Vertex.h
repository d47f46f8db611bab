// Vertices of the 3D model and the chunked pool that stores a solid's
// vertices. A vertex pairs a point of the folded model with its position in
// the flat layout (u, v in millimetres), which is also its texture coordinate.
#pragma once

#include "carton3d/D3_Vector.h"

#include <cmath>
#include <cstdint>
#include <memory>

class D3_Vertex {
public:
    D3_Vector position;
    D3_Vector normal;  // zero when none was given
    double u, v;

    D3_Vertex() : u(0), v(0) {}
    D3_Vertex(const D3_Vertex&) = default;
    D3_Vertex& operator=(const D3_Vertex&) = default;

    void SetPosition(double x, double y, double z) { position = D3_Vector(x, y, z); }
    void SetNormal(double x, double y, double z) { normal = D3_Vector(x, y, z); }
    void SetTexCoord(double uv, double vv)
    {
        u = uv;
        v = vv;
    }
    void GetTexCoord(double& outU, double& outV) const
    {
        outU = u;
        outV = v;
    }
    // this := blend of p and q at t; the blended normal is renormalised.
    // Inline: the sweep blends two edges at every crossing it splits.
    void Interpolate(const D3_Vertex& p, const D3_Vertex& q, double t)
    {
        position = (1 - t) * p.position + t * q.position;
        u = (1 - t) * p.u + t * q.u;
        v = (1 - t) * p.v + t * q.v;
        normal = (1 - t) * p.normal + t * q.normal;
        const double squared = D3_Dot(normal, normal);
        if (squared > 0)
            normal = (1 / std::sqrt(squared)) * normal;
    }
};

class D3_VertexPoolExactIndex;

// Vertices live in chunks of 256 that never move, so triangles keep plain
// pointers for the life of the pool. Index k is slot k % 256 of chunk k / 256.
class D3_VertexPool {
public:
    static constexpr int32_t kChunkSize = 256;

    // Cache-line aligned: a 64-byte vertex then sits in one line.
    struct alignas(64) Chunk {
        D3_Vertex slots[kChunkSize];
        Chunk* next = nullptr;
        int32_t used = 0;
    };

    int32_t count = 0;
    Chunk* firstChunk = nullptr;
    Chunk* lastChunk = nullptr;

    D3_VertexPool();
    ~D3_VertexPool();
    D3_VertexPool(const D3_VertexPool&) = delete;
    D3_VertexPool& operator=(const D3_VertexPool&) = delete;

    // Appends a vertex; null only when memory runs out.
    D3_Vertex* Add(double x, double y, double z, double u, double v, double nx, double ny, double nz);

    // The first vertex in pool order whose position and normal lie within
    // tolerance of the given ones (component by component, inclusive) and whose
    // u and v are equal; else a new vertex when add is true, else null.
    // Tolerance 0 (surface cloning, carton building) is answered from a hash of
    // the eight values, so re-creating a mesh stays linear; other tolerances scan.
    D3_Vertex* FindOrAdd(bool add, double x, double y, double z, double u, double v, double nx, double ny,
                         double nz, double tolerance);

    D3_Vertex* Get(int32_t index) const;
    // Compared by address; -1 for a vertex of another pool.
    int32_t IndexOf(const D3_Vertex* vertex) const;
    // Extremes of position.d; outputs untouched when the pool is empty.
    void GetExtent(const D3_Vector& d, double& outMin, double& outMax) const;
    // Extremes of u and v; outputs untouched when the pool is empty.
    void GetTexCoordBounds(double& umin, double& vmin, double& umax, double& vmax) const;
    // position := m.position + offset, normal := m.normal (not renormalised).
    void Transform(const D3_Matrix& m, const D3_Vector& offset);
    void Clear();
    // Near-minimal enclosing sphere of the pool; an empty pool gives radius 0
    // and leaves the centre as it was.
    void ComputeBoundingSphere(D3_Vector& centre, double& radius) const;

    // The exact-match index of FindOrAdd follows Add, Transform and Clear. Code
    // that edits pool vertices in place through their pointers after a
    // tolerance-0 lookup must call this so that the index is rebuilt.
    void ForgetExactIndex();

private:
    std::unique_ptr<D3_VertexPoolExactIndex> exactIndex;
};
