// D3_Surface: panel and bag-surface meshes. Border edges (panel outlines,
// guide sections) come from the edge-adjacency table and are cached; picking
// goes through the ray-hit list.
#include "carton3d/D3_Surface.h"

#include "carton3d/D3_EdgeTable.h"
#include "carton3d/D3_RayHitList.h"
#include "carton3d/D3_Solid.h"
#include "carton3d/D3_VertexList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Source vertex -> re-created vertex, by address: open addressing with linear
// probing, doubled at half load.
class SourceVertexRemap {
public:
    SourceVertexRemap() : entries(1024) {}

    // The remembered target of `from` (null when new); the reference stays
    // valid until the next call.
    D3_Vertex*& Slot(const D3_Vertex* from)
    {
        if ((used + 1) * 2 > entries.size())
            Grow();
        Entry& entry = Probe(from);
        if (!entry.from) {
            entry.from = from;
            ++used;
        }
        return entry.to;
    }

    void Prefetch(const D3_Vertex* from) const
    {
        __builtin_prefetch(&entries[Hash(from) & (entries.size() - 1)]);
    }

private:
    struct Entry {
        const D3_Vertex* from = nullptr;
        D3_Vertex* to = nullptr;
    };
    std::vector<Entry> entries;
    size_t used = 0;

    static size_t Hash(const D3_Vertex* vertex)
    {
        uint64_t z = reinterpret_cast<uintptr_t>(vertex);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<size_t>(z ^ (z >> 31));
    }

    Entry& Probe(const D3_Vertex* from)
    {
        const size_t mask = entries.size() - 1;
        size_t i = Hash(from) & mask;
        while (entries[i].from && entries[i].from != from)
            i = (i + 1) & mask;
        return entries[i];
    }

    void Grow()
    {
        std::vector<Entry> old(entries.size() * 2);
        old.swap(entries);
        for (const Entry& entry : old)
            if (entry.from)
                Probe(entry.from) = entry;
    }
};

double SquaredDistance(const D3_Vector& p, const D3_Vector& q)
{
    const D3_Vector d = p - q;
    return D3_Dot(d, d);
}
}  // namespace

D3_Surface::D3_Surface(D3_Solid* ownerSolid, int32_t count, bool smoothSurface)
    : owner(ownerSolid), triangles(nullptr), triangleCount(0), smooth(smoothSurface)
{
    if (count > 0) {
        triangles = new (std::nothrow) D3_Triangle[count];
        if (triangles)
            triangleCount = count;
    }
    if (owner)
        owner->AddSurface(this);
}

D3_Surface::D3_Surface(const D3_Surface& source, D3_Solid* ownerSolid, bool recreateVertices)
    : D3_Surface(ownerSolid, source.triangleCount, source.smooth)
{
    frontVisible = source.frontVisible;
    backVisible = source.backVisible;
    priority = source.priority;
    glueGroup = source.glueGroup;
    CopyTrianglesFrom(source, recreateVertices);
}

D3_Surface* D3_Surface::Clone(D3_Solid* target, bool recreateVertices) const
{
    return new D3_Surface(*this, target, recreateVertices);
}

D3_Surface::~D3_Surface()
{
    ClearBlocks();
    if (owner)
        owner->RemoveSurface(this);
    delete[] triangles;
    delete[] borderEdges;
}

bool D3_Surface::IsVisible(const D3_Triangle*, bool backSide) const
{
    return backSide ? backVisible : frontVisible;
}

void D3_Surface::ReleaseCaches()
{
    // Border edges depend on which vertices the triangles share, not on where
    // the vertices are, so they survive a move.
}

void D3_Surface::Transform(const D3_Matrix& m)
{
    auto update = [&](D3_Triangle& triangle) {
        triangle.UpdateNormal(true);
        if (smooth)
            for (D3_Vector& cornerNormal : triangle.cornerNormals)
                cornerNormal = m.Multiply(cornerNormal);
    };
    for (int32_t i = 0; i < triangleCount; ++i)
        update(triangles[i]);
    const int32_t tiles = GetTileCount();
    for (int32_t block = 0; block < tiles; ++block)
        for (int32_t i = 0, n = GetBlockTriangleCount(block); i < n; ++i)
            update(*GetBlockTriangle(block, i));
}

bool D3_Surface::SetTriangle(int32_t i, D3_Vertex* a, D3_Vertex* b, D3_Vertex* c)
{
    if (!triangles || i < 0 || i >= triangleCount)
        return false;
    if (smooth)
        return SetSmoothTriangle(i, a, b, c, D3_Vector(), D3_Vector(), D3_Vector());
    triangles[i].Set(a, b, c);
    DropBorderEdges();
    return true;
}

bool D3_Surface::SetSmoothTriangle(int32_t i, D3_Vertex* a, D3_Vertex* b, D3_Vertex* c, const D3_Vector& na,
                                   const D3_Vector& nb, const D3_Vector& nc)
{
    if (!triangles || i < 0 || i >= triangleCount)
        return false;
    D3_Triangle& triangle = triangles[i];
    triangle.Set(a, b, c);
    triangle.cornerNormals[0] = na;
    triangle.cornerNormals[1] = nb;
    triangle.cornerNormals[2] = nc;
    DropBorderEdges();
    return true;
}

D3_Triangle* D3_Surface::GetTriangle(int32_t i) const
{
    if (!triangles || i < 0 || i >= triangleCount)
        return nullptr;
    return &triangles[i];
}

int32_t D3_Surface::GetTileCount() const
{
    return owner ? owner->textureGrid.GetBlockCount() : 0;
}

int32_t D3_Surface::GetBlockTriangleCount(int32_t block) const
{
    if (block == -1)
        return triangleCount;
    if (!blockStarts || block < 0 || block >= GetTileCount())
        return 0;
    return blockStarts[block + 1] - blockStarts[block];
}

D3_Triangle* D3_Surface::GetBlockTriangle(int32_t block, int32_t i) const
{
    if (block == -1)
        return GetTriangle(i);
    if (i < 0 || i >= GetBlockTriangleCount(block))
        return nullptr;
    return &blockTriangles[blockStarts[block] + i];
}

bool D3_Surface::HasBlockTriangles(int32_t block) const
{
    return GetBlockTriangleCount(block) > 0;
}

void D3_Surface::ClearBlocks()
{
    delete[] blockTriangles;
    delete[] blockStarts;
    blockTriangles = nullptr;
    blockStarts = nullptr;
}

void D3_Surface::SetName(const char* text)
{
    if (!text) {
        name[0] = '\0';
        return;
    }
    size_t length = std::strlen(text);
    if (length > kNameCapacity - 1) {
        length = kNameCapacity - 1;
        // Step back over continuation bytes so that no character is cut.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(name, text, length);
    name[length] = '\0';
}

void D3_Surface::DropBorderEdges()
{
    delete[] borderEdges;
    borderEdges = nullptr;
    borderEdgeCount = 0;
    borderEdgesBuilt = false;
}

void D3_Surface::BuildBorderEdges()
{
    if (borderEdgesBuilt)
        return;
    D3_EdgeTable table(256);
    table.AddTriangles(triangles, triangleCount);
    const int32_t count = table.GetEdgeCount();
    if (count > 0) {
        // The table hands its edges out in the order of the vertices'
        // addresses, which differ from run to run. The list follows the
        // triangles instead, each edge running as its triangle winds:
        // the artifact-free copy feeds it to a perturbed triangulation whose
        // offsets go to the points in the order they come, so an order by
        // address gave one export in a few another mesh.
        std::unique_ptr<int64_t[]> keys(new (std::nothrow) int64_t[size_t(count)]);
        borderEdges = new (std::nothrow) D3_VertexPair[count];
        if (!keys || !borderEdges) {
            delete[] borderEdges;
            borderEdges = nullptr;
            return;  // asked again next time
        }
        int32_t found = 0;
        for (int32_t i = 0; i < count; ++i) {
            D3_Triangle* triangle = nullptr;
            uint8_t edge = 0;
            if (table.GetEdgeSource(i, triangle, edge) && edge < 3)
                keys[found++] = 3 * int64_t(triangle - triangles) + edge;
        }
        std::sort(keys.get(), keys.get() + found);
        for (int32_t i = 0; i < found; ++i) {
            const D3_Triangle& triangle = triangles[keys[i] / 3];
            D3_Vertex* const corners[4] = {triangle.a, triangle.b, triangle.c, triangle.a};
            const int64_t edge = keys[i] % 3;
            borderEdges[i].first = corners[edge];
            borderEdges[i].second = corners[edge + 1];
        }
        borderEdgeCount = found;
    }
    borderEdgesBuilt = true;
}

int32_t D3_Surface::GetBorderEdgeCount()
{
    BuildBorderEdges();
    return borderEdgeCount;
}

bool D3_Surface::GetBorderEdge(int32_t i, D3_Vertex*& outFirst, D3_Vertex*& outSecond)
{
    BuildBorderEdges();
    if (i < 0 || i >= borderEdgeCount)
        return false;
    outFirst = borderEdges[i].first;
    outSecond = borderEdges[i].second;
    return true;
}

bool D3_Surface::HasBorderEdge(const D3_Vertex* p, const D3_Vertex* q)
{
    BuildBorderEdges();
    for (int32_t i = 0; i < borderEdgeCount; ++i) {
        const D3_Vector& s = borderEdges[i].first->position;
        const D3_Vector& t = borderEdges[i].second->position;
        if ((SquaredDistance(s, p->position) < 1e-6 && SquaredDistance(t, q->position) < 1e-6) ||
            (SquaredDistance(s, q->position) < 1e-6 && SquaredDistance(t, p->position) < 1e-6))
            return true;
    }
    return false;
}

double D3_Surface::GetArea() const
{
    double area = 0;
    for (int32_t i = 0; i < triangleCount; ++i)
        if (triangles[i].IsSet())
            area += triangles[i].GetArea();
    return area;
}

void D3_Surface::GetExtent(const D3_Vector& d, double& outMin, double& outMax) const
{
    bool any = false;
    for (int32_t i = 0; i < triangleCount; ++i) {
        if (!triangles[i].IsSet())
            continue;
        double low, high;
        triangles[i].GetExtent(d, low, high);
        if (!any || low < outMin)
            outMin = low;
        if (!any || high > outMax)
            outMax = high;
        any = true;
    }
}

D3_Triangle* D3_Surface::FindTriangleAtTexCoord(double u, double v) const
{
    for (int32_t i = 0; i < triangleCount; ++i)
        if (triangles[i].IsSet() && triangles[i].ContainsTexCoord(u, v))
            return &triangles[i];
    return nullptr;
}

bool D3_Surface::CollectRayHits(D3_RayHitList& hits)
{
    for (int32_t i = 0; i < triangleCount; ++i) {
        if (!triangles[i].IsSet())
            continue;
        const double t = triangles[i].IntersectRay(hits.GetOrigin(), hits.GetDirection());
        if (t > 0)
            hits.Add(this, &triangles[i], t);
    }
    return hits.hitCount > 0;
}

double D3_Surface::RayCast(const D3_Vector& origin, const D3_Vector& direction, D3_Triangle*& outTriangle)
{
    D3_RayHitList hits(origin, direction);
    if (CollectRayHits(hits)) {
        outTriangle = hits.triangle[0];
        return hits.distance[0];
    }
    outTriangle = nullptr;
    return -1;
}

bool D3_Surface::IntersectPlane(const D3_Vector& n, double k, D3_VertexList& out)
{
    if (GetBorderEdgeCount() == 0)
        return false;
    for (int32_t i = 0; i < borderEdgeCount; ++i) {
        const D3_Vertex& p = *borderEdges[i].first;
        const D3_Vertex& q = *borderEdges[i].second;
        const double dp = D3_Dot(n, p.position), dq = D3_Dot(n, q.position);
        if ((dp - k > 0.001 && dq - k > 0.001) || (k - dp > 0.001 && k - dq > 0.001) ||
            (std::fabs(dp - k) < 1e-4 && std::fabs(dq - k) < 1e-4))
            continue;
        if (dq == dp)
            continue;  // parallel to the plane and not in it: no crossing
        const double t = (k - dp) / (dq - dp);
        if (t > 0 && t < 1) {
            D3_Vertex point;
            point.Interpolate(p, q, t);
            out.Append(point);
        } else if (std::fabs(t) < 1e-4) {
            out.Append(p);
        } else if (std::fabs(1 - t) < 1e-4) {
            out.Append(q);
        }
    }
    out.SortAlongLine();
    return out.count > 0;
}

void D3_Surface::CopyTrianglesFrom(const D3_Surface& source, bool recreateVertices)
{
    const int32_t count = source.triangleCount < triangleCount ? source.triangleCount : triangleCount;
    D3_VertexPool* pool = recreateVertices && owner ? &owner->vertices : nullptr;
    // Every corner re-created from one source vertex gets the same answer from
    // FindOrAdd (the first match in pool order, and later additions come after
    // it), so each source vertex is looked up once and remembered by address.
    // The address is known without touching the vertex, so the memory the
    // remap needs is fetched a few triangles ahead.
    SourceVertexRemap remap;
    constexpr int32_t kEntryAhead = 8;
    for (int32_t i = 0; i < count; ++i) {
        if (pool && i + kEntryAhead < count) {
            const D3_Triangle& ahead = source.triangles[i + kEntryAhead];
            remap.Prefetch(ahead.a);
            remap.Prefetch(ahead.b);
            remap.Prefetch(ahead.c);
        }
        const D3_Triangle& from = source.triangles[i];
        D3_Vertex* corners[3] = {from.a, from.b, from.c};
        if (pool)
            for (D3_Vertex*& corner : corners) {
                if (!corner)
                    continue;
                D3_Vertex*& target = remap.Slot(corner);
                if (!target)
                    target = pool->FindOrAdd(true, corner->position.x, corner->position.y, corner->position.z,
                                             corner->u, corner->v, corner->normal.x, corner->normal.y,
                                             corner->normal.z, 0);
                corner = target;
            }
        if (smooth)
            SetSmoothTriangle(i, corners[0], corners[1], corners[2], from.cornerNormals[0],
                              from.cornerNormals[1], from.cornerNormals[2]);
        else
            SetTriangle(i, corners[0], corners[1], corners[2]);
    }
}
