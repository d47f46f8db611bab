// D3_Vertex and D3_VertexPool: the vertex store of every solid. Builders and
// clones add vertices through FindOrAdd so that triangles meeting at one point
// of one panel share a vertex, while panel seams (same point, other u or v)
// keep separate ones.
#include "carton3d/D3_Vertex.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

// Exact-match index for FindOrAdd at tolerance 0: the eight values (with -0
// folded into +0, as the comparisons treat them) lead to the first vertex in
// pool order that carries them. Values that are not finite never enter it:
// the scan's tolerance test cannot match them, so those lookups scan.
//
// Open addressing with linear probing over (hash, vertex) slots: one probe
// usually settles a lookup, and the vertex itself is read only when the
// stored hash agrees.
namespace {

struct ExactKey {
    double values[8];
};

// Every value goes through a full-avalanche mixer: the coordinates of real
// meshes are small integers or short decimals whose doubles differ only in a
// few high bits, which a plain multiply-and-xor hash folds together.
uint64_t Mix(uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t HashOf(const ExactKey& key)
{
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (double value : key.values) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        h = Mix(h + bits);
    }
    return h | 1;  // 0 marks an empty slot
}

bool MakeKey(double x, double y, double z, double u, double v, double nx, double ny, double nz, ExactKey& key)
{
    const double values[8] = {x, y, z, u, v, nx, ny, nz};
    for (int i = 0; i < 8; ++i) {
        if (!std::isfinite(values[i]))
            return false;
        key.values[i] = values[i] + 0.0;  // -0 becomes +0
    }
    return true;
}

bool KeyOf(const D3_Vertex& vertex, ExactKey& key)
{
    return MakeKey(vertex.position.x, vertex.position.y, vertex.position.z, vertex.u, vertex.v,
                   vertex.normal.x, vertex.normal.y, vertex.normal.z, key);
}

bool Matches(const D3_Vertex& vertex, const D3_Vector& position, double u, double v, const D3_Vector& normal,
             double tolerance)
{
    return vertex.position.IsNear(position, tolerance) && vertex.u == u && vertex.v == v &&
           vertex.normal.IsNear(normal, tolerance);
}

bool SameKey(const D3_Vertex& vertex, const ExactKey& key)
{
    return Matches(vertex, D3_Vector(key.values[0], key.values[1], key.values[2]), key.values[3],
                   key.values[4], D3_Vector(key.values[5], key.values[6], key.values[7]), 0);
}

}  // namespace

class D3_VertexPoolExactIndex {
public:
    struct Slot {
        uint64_t hash = 0;
        D3_Vertex* vertex = nullptr;
    };
    std::vector<Slot> slots;
    size_t used = 0;

    D3_VertexPoolExactIndex() : slots(64) {}

    // The first vertex entered with this key, or null. An entry whose hash
    // agrees but whose vertex no longer carries the key means that a vertex
    // was edited in place (64-bit hashes practically never collide): `stale`
    // tells the caller to rebuild.
    D3_Vertex* Find(const ExactKey& key, uint64_t hash, bool& stale) const
    {
        const size_t mask = slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots[i];
            if (slot.hash == 0)
                return nullptr;
            if (slot.hash == hash) {
                if (SameKey(*slot.vertex, key))
                    return slot.vertex;
                stale = true;
            }
        }
    }

    // Keeps an existing entry: the earlier vertex in pool order wins.
    void Enter(D3_Vertex* vertex)
    {
        ExactKey key;
        if (!KeyOf(*vertex, key))
            return;
        const uint64_t hash = HashOf(key);
        bool stale = false;
        if (Find(key, hash, stale))
            return;
        if ((used + 1) * 2 > slots.size())
            Grow();
        Place(hash, vertex);
    }

private:
    void Place(uint64_t hash, D3_Vertex* vertex)
    {
        const size_t mask = slots.size() - 1;
        size_t i = hash & mask;
        while (slots[i].hash != 0)
            i = (i + 1) & mask;
        slots[i].hash = hash;
        slots[i].vertex = vertex;
        ++used;
    }

    void Grow()
    {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        used = 0;
        for (const Slot& slot : old)
            if (slot.hash != 0)
                Place(slot.hash, slot.vertex);
    }
};

D3_VertexPool::D3_VertexPool() = default;

D3_VertexPool::~D3_VertexPool()
{
    Clear();
}

D3_Vertex* D3_VertexPool::Add(double x, double y, double z, double u, double v, double nx, double ny,
                              double nz)
{
    if (!lastChunk || lastChunk->used == kChunkSize) {
        Chunk* chunk = new (std::nothrow) Chunk;
        if (!chunk)
            return nullptr;
        if (lastChunk)
            lastChunk->next = chunk;
        else
            firstChunk = chunk;
        lastChunk = chunk;
    }
    D3_Vertex* vertex = &lastChunk->slots[lastChunk->used++];
    vertex->SetPosition(x, y, z);
    vertex->SetTexCoord(u, v);
    vertex->SetNormal(nx, ny, nz);
    ++count;
    if (exactIndex)
        exactIndex->Enter(vertex);
    return vertex;
}

D3_Vertex* D3_VertexPool::FindOrAdd(bool add, double x, double y, double z, double u, double v, double nx,
                                    double ny, double nz, double tolerance)
{
    const D3_Vector position(x, y, z), normal(nx, ny, nz);
    ExactKey key;
    if (tolerance == 0 && MakeKey(x, y, z, u, v, nx, ny, nz, key)) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!exactIndex) {
                exactIndex.reset(new D3_VertexPoolExactIndex);
                for (Chunk* chunk = firstChunk; chunk; chunk = chunk->next)
                    for (int32_t i = 0; i < chunk->used; ++i)
                        exactIndex->Enter(&chunk->slots[i]);
            }
            bool stale = false;
            D3_Vertex* found = exactIndex->Find(key, HashOf(key), stale);
            if (found)
                return found;
            if (!stale)
                break;
            // Someone edited a vertex in place: rebuild once and ask again.
            exactIndex.reset();
        }
        if (exactIndex)
            return add ? Add(x, y, z, u, v, nx, ny, nz) : nullptr;
    }
    for (Chunk* chunk = firstChunk; chunk; chunk = chunk->next)
        for (int32_t i = 0; i < chunk->used; ++i)
            if (Matches(chunk->slots[i], position, u, v, normal, tolerance))
                return &chunk->slots[i];
    return add ? Add(x, y, z, u, v, nx, ny, nz) : nullptr;
}

D3_Vertex* D3_VertexPool::Get(int32_t index) const
{
    if (index < 0 || index >= count)
        return nullptr;
    Chunk* chunk = firstChunk;
    for (int32_t skip = index / kChunkSize; skip > 0 && chunk; --skip)
        chunk = chunk->next;
    return chunk ? &chunk->slots[index % kChunkSize] : nullptr;
}

int32_t D3_VertexPool::IndexOf(const D3_Vertex* vertex) const
{
    // Each chunk is one array, so an address test per chunk is enough; the
    // comparisons go through uintptr_t because a pointer into another array
    // may not be compared with < in C++.
    const uintptr_t address = reinterpret_cast<uintptr_t>(vertex);
    int32_t base = 0;
    for (Chunk* chunk = firstChunk; chunk; chunk = chunk->next, base += kChunkSize) {
        const uintptr_t first = reinterpret_cast<uintptr_t>(&chunk->slots[0]);
        if (address >= first && address < first + sizeof(D3_Vertex) * chunk->used) {
            const uintptr_t offset = address - first;
            if (offset % sizeof(D3_Vertex) != 0)
                return -1;
            return base + static_cast<int32_t>(offset / sizeof(D3_Vertex));
        }
    }
    return -1;
}

void D3_VertexPool::GetExtent(const D3_Vector& d, double& outMin, double& outMax) const
{
    bool any = false;
    double low = 0, high = 0;
    for (Chunk* chunk = firstChunk; chunk; chunk = chunk->next)
        for (int32_t i = 0; i < chunk->used; ++i) {
            const double value = D3_Dot(chunk->slots[i].position, d);
            if (!any || value < low)
                low = value;
            if (!any || value > high)
                high = value;
            any = true;
        }
    if (any) {
        outMin = low;
        outMax = high;
    }
}

void D3_VertexPool::GetTexCoordBounds(double& umin, double& vmin, double& umax, double& vmax) const
{
    bool any = false;
    double lowU = 0, lowV = 0, highU = 0, highV = 0;
    for (Chunk* chunk = firstChunk; chunk; chunk = chunk->next)
        for (int32_t i = 0; i < chunk->used; ++i) {
            const D3_Vertex& vertex = chunk->slots[i];
            if (!any || vertex.u < lowU)
                lowU = vertex.u;
            if (!any || vertex.u > highU)
                highU = vertex.u;
            if (!any || vertex.v < lowV)
                lowV = vertex.v;
            if (!any || vertex.v > highV)
                highV = vertex.v;
            any = true;
        }
    if (any) {
        umin = lowU;
        vmin = lowV;
        umax = highU;
        vmax = highV;
    }
}

void D3_VertexPool::Transform(const D3_Matrix& m, const D3_Vector& offset)
{
    exactIndex.reset();
    for (Chunk* chunk = firstChunk; chunk; chunk = chunk->next)
        for (int32_t i = 0; i < chunk->used; ++i) {
            D3_Vertex& vertex = chunk->slots[i];
            vertex.position = m.Multiply(vertex.position) + offset;
            vertex.normal = m.Multiply(vertex.normal);
        }
}

void D3_VertexPool::Clear()
{
    exactIndex.reset();
    while (firstChunk) {
        Chunk* next = firstChunk->next;
        delete firstChunk;
        firstChunk = next;
    }
    lastChunk = nullptr;
    count = 0;
}

void D3_VertexPool::ForgetExactIndex()
{
    exactIndex.reset();
}
