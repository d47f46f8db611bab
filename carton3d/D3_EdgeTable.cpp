// D3_EdgeTable: border edges of surfaces (outlines of panels, plane sections)
// and the silhouette pass of the renderer, which reuses one table per frame.
#include "carton3d/D3_EdgeTable.h"

#include "carton3d/D3_Triangle.h"

#include <algorithm>
#include <new>

bool D3_EdgeBucket::Grow()
{
    const int32_t newCapacity = capacity * 2;
    D3_EdgeSlot* grown = new (std::nothrow) D3_EdgeSlot[newCapacity]();
    if (!grown)
        return false;
    std::copy(slots, slots + capacity, grown);
    Free();
    slots = grown;
    capacity = newCapacity;
    return true;
}

void D3_EdgeBucket::Free()
{
    if (slots != inlineSlots)
        delete[] slots;
    slots = inlineSlots;
    capacity = kInlineSlots;
}

D3_EdgeTable::D3_EdgeTable(int32_t initialBucketCount)
{
    bucketCount = std::max<int32_t>(1, initialBucketCount);
    // Value-initialised: every inline slot starts empty.
    buckets = new D3_EdgeBucket[bucketCount]();
}

D3_EdgeTable::~D3_EdgeTable()
{
    delete[] buckets;
}

void D3_EdgeTable::Reset()
{
    for (int32_t i = 0; i < bucketCount; ++i) {
        D3_EdgeBucket& bucket = buckets[i];
        for (int32_t slot = 0; slot < bucket.highWater; ++slot)
            bucket.slots[slot].lowVertex = nullptr;
        bucket.liveCount = 0;
        bucket.firstFree = 0;
        bucket.highWater = 0;
    }
    totalLive = 0;
    ResetCursor();
}

void D3_EdgeTable::AddTriangle(D3_Triangle* triangle)
{
    if (!triangle->IsSet())
        return;  // a triangle that was never set has no edges
    AddEdge(triangle->a, triangle->b, triangle, 0);
    AddEdge(triangle->b, triangle->c, triangle, 1);
    AddEdge(triangle->c, triangle->a, triangle, 2);
}

void D3_EdgeTable::AddTriangles(D3_Triangle* triangles, int32_t count)
{
    constexpr int32_t kHeaderDistance = 8, kSlotDistance = 4;
    for (int32_t i = 0; i < count; ++i) {
        if (i + kHeaderDistance < count)
            PrefetchBuckets(triangles[i + kHeaderDistance], false);
        if (i + kSlotDistance < count)
            PrefetchBuckets(triangles[i + kSlotDistance], true);
        AddTriangle(&triangles[i]);
    }
}

void D3_EdgeTable::PrefetchBuckets(const D3_Triangle& triangle, bool slotsToo) const
{
    if (!triangle.a || !triangle.b || !triangle.c)
        return;
    D3_Vertex* const corners[4] = {triangle.a, triangle.b, triangle.c, triangle.a};
    for (int k = 0; k < 3; ++k) {
        const D3_EdgeBucket& bucket = buckets[BucketOf(corners[k], corners[k + 1])];
        __builtin_prefetch(slotsToo ? static_cast<const void*>(bucket.slots) : &bucket);
    }
}

int32_t D3_EdgeTable::BucketOf(D3_Vertex* p, D3_Vertex* q) const
{
    // Full addresses: a 64-bit pointer cut to 32 bits would mix unrelated
    // vertices. The hash is symmetric in p and q.
    const uintptr_t sum = reinterpret_cast<uintptr_t>(p) / 64 + reinterpret_cast<uintptr_t>(q) / 64;
    return static_cast<int32_t>(sum % static_cast<uintptr_t>(bucketCount));
}

void D3_EdgeTable::AddEdge(D3_Vertex* p, D3_Vertex* q, D3_Triangle* triangle, uint8_t index)
{
    ResetCursor();
    const uintptr_t pa = reinterpret_cast<uintptr_t>(p), qa = reinterpret_cast<uintptr_t>(q);
    D3_Vertex* low = pa < qa ? p : q;
    D3_Vertex* high = pa < qa ? q : p;
    if (!low)
        return;  // a triangle without corners has no edges to pair
    D3_EdgeBucket& bucket = buckets[BucketOf(p, q)];
    for (int32_t slot = 0; slot < bucket.highWater; ++slot) {
        D3_EdgeSlot& entry = bucket.slots[slot];
        if (entry.lowVertex != low || entry.highVertex != high)
            continue;
        D3_Triangle* other = entry.triangle;
        triangle->neighbours[index] = other;
        other->neighbours[entry.edgeIndex] = triangle;
        entry.lowVertex = nullptr;
        bucket.firstFree = std::min(bucket.firstFree, slot);
        --bucket.liveCount;
        --totalLive;
        while (bucket.highWater > 0 && !bucket.slots[bucket.highWater - 1].lowVertex)
            --bucket.highWater;
        return;
    }
    if (!Place(bucket, low, high, triangle, index))
        return;
    if (totalLive > kLoadLimit * bucketCount)
        Spread();
}

bool D3_EdgeTable::Place(D3_EdgeBucket& bucket, D3_Vertex* low, D3_Vertex* high, D3_Triangle* triangle,
                         uint8_t index)
{
    if (bucket.firstFree + 1 >= bucket.capacity && !bucket.Grow())
        return false;  // out of memory: the edge is lost rather than the process
    const int32_t slot = bucket.firstFree;
    bucket.slots[slot] = D3_EdgeSlot{low, high, triangle, index};
    ++bucket.liveCount;
    ++totalLive;
    bucket.highWater = std::max(bucket.highWater, slot + 1);
    int32_t next = slot + 1;
    while (next < bucket.highWater && bucket.slots[next].lowVertex)
        ++next;
    bucket.firstFree = next;
    return true;
}

void D3_EdgeTable::Spread()
{
    if (bucketCount > INT32_MAX / 2)
        return;
    const int32_t newCount = bucketCount * 2;
    D3_EdgeBucket* fresh = new (std::nothrow) D3_EdgeBucket[newCount]();
    if (!fresh)
        return;  // keep working with longer buckets
    D3_EdgeBucket* old = buckets;
    const int32_t oldCount = bucketCount;
    buckets = fresh;
    bucketCount = newCount;
    totalLive = 0;
    // Live edges are distinct (a second copy would have matched), so they are
    // placed without matching.
    for (int32_t i = 0; i < oldCount; ++i) {
        const D3_EdgeBucket& from = old[i];
        for (int32_t slot = 0; slot < from.highWater; ++slot)
            if (const D3_EdgeSlot& entry = from.slots[slot]; entry.lowVertex)
                Place(buckets[BucketOf(entry.lowVertex, entry.highVertex)], entry.lowVertex, entry.highVertex,
                      entry.triangle, entry.edgeIndex);
    }
    delete[] old;
    ResetCursor();
}

int32_t D3_EdgeTable::GetEdgeCount() const
{
    return totalLive;
}

const D3_EdgeSlot* D3_EdgeTable::LiveSlot(int32_t i) const
{
    if (i < 0 || i >= totalLive)
        return nullptr;
    if (i < cursorFirst)
        ResetCursor();
    while (cursorBucket < bucketCount && i >= cursorFirst + buckets[cursorBucket].liveCount) {
        cursorFirst += buckets[cursorBucket].liveCount;
        ++cursorBucket;
    }
    if (cursorBucket >= bucketCount)
        return nullptr;
    const D3_EdgeBucket& bucket = buckets[cursorBucket];
    // Each bucket is read from its last live slot back.
    int32_t wanted = i - cursorFirst;
    for (int32_t slot = bucket.highWater - 1; slot >= 0; --slot) {
        if (!bucket.slots[slot].lowVertex)
            continue;
        if (wanted-- == 0)
            return &bucket.slots[slot];
    }
    return nullptr;
}

bool D3_EdgeTable::GetEdge(int32_t i, D3_Vertex*& outLow, D3_Vertex*& outHigh) const
{
    const D3_EdgeSlot* entry = LiveSlot(i);
    if (!entry)
        return false;
    outLow = entry->lowVertex;
    outHigh = entry->highVertex;
    return true;
}

bool D3_EdgeTable::GetEdgeSource(int32_t i, D3_Triangle*& outTriangle, uint8_t& outIndex) const
{
    const D3_EdgeSlot* entry = LiveSlot(i);
    if (!entry)
        return false;
    outTriangle = entry->triangle;
    outIndex = entry->edgeIndex;
    return true;
}
