// Edge-adjacency hash: triangles go in edge by edge, an edge met a second time
// cancels out and links the two triangles as neighbours, and the edges left
// over are the border of the triangle set (or, fed only eye-facing triangles,
// its silhouette). Vertices are found by address, never by position.
//
// The enumeration order follows vertex addresses and bucket growth; it changes
// from run to run and nothing may rely on it beyond "every unmatched edge once".
#pragma once

#include <cstdint>

class D3_Vertex;
class D3_Triangle;

// One slot of a bucket: the edge's two vertices ordered by address (a null
// lowVertex marks an empty slot), the triangle that entered it and which of
// its edges it is (0: a-b, 1: b-c, 2: c-a). The four values of a slot share a
// cache line, so matching or placing an edge touches one line.
struct D3_EdgeSlot {
    D3_Vertex* lowVertex;
    D3_Vertex* highVertex;
    D3_Triangle* triangle;
    uint8_t edgeIndex;
};

// The first 16 slots of a bucket live inside it, next to its counts, so that
// finding an edge usually touches one stretch of memory; a bucket that
// outgrows them moves its slots to an array of its own.
struct D3_EdgeBucket {
    static constexpr int32_t kInlineSlots = 16;

    int32_t liveCount = 0;  // occupied slots
    int32_t capacity = kInlineSlots;
    int32_t firstFree = 0;  // lowest empty slot
    // Slots past this one have never been used; scans stop here.
    int32_t highWater = 0;
    D3_EdgeSlot* slots = inlineSlots;
    D3_EdgeSlot inlineSlots[kInlineSlots];

    D3_EdgeBucket() = default;
    D3_EdgeBucket(const D3_EdgeBucket&) = delete;
    D3_EdgeBucket& operator=(const D3_EdgeBucket&) = delete;
    ~D3_EdgeBucket() { Free(); }

    bool Grow();
    void Free();
};

class D3_EdgeTable {
public:
    int32_t bucketCount = 0;
    D3_EdgeBucket* buckets = nullptr;

    // Starts with bucketCount buckets of capacity 16 and spreads the edges over
    // more buckets once they hold more than a few edges each, so that large
    // meshes stay linear.
    explicit D3_EdgeTable(int32_t initialBucketCount);
    ~D3_EdgeTable();
    D3_EdgeTable(const D3_EdgeTable&) = delete;
    D3_EdgeTable& operator=(const D3_EdgeTable&) = delete;

    // Empties every bucket; storage is kept for the next pass.
    void Reset();
    // Adds the edges (a, b), (b, c), (c, a) with indices 0, 1, 2.
    void AddTriangle(D3_Triangle* triangle);
    // AddTriangle for every triangle of the array, in order. Large meshes are
    // bound by memory latency (each edge lands in a random bucket), so this
    // fetches the buckets of the triangles a few places ahead.
    void AddTriangles(D3_Triangle* triangles, int32_t count);
    int32_t GetEdgeCount() const;
    // The i-th unmatched edge (0 <= i < GetEdgeCount()); false outside. Reading
    // the edges in ascending i is linear overall.
    bool GetEdge(int32_t i, D3_Vertex*& outLow, D3_Vertex*& outHigh) const;
    // The triangle that entered the i-th unmatched edge and which of its
    // edges it is (0: a-b, 1: b-c, 2: c-a), numbered as GetEdge numbers
    // them; false outside. What a caller that needs a stable order sorts by.
    bool GetEdgeSource(int32_t i, D3_Triangle*& outTriangle, uint8_t& outIndex) const;
    // Lighting off, one line per unmatched edge.
    void Draw() const;

private:
    static constexpr int32_t kLoadLimit = 10;  // live edges per bucket before spreading
    int32_t totalLive = 0;
    // Where the last GetEdge found its bucket, so that a sequential read does
    // not rescan the buckets before it.
    mutable int32_t cursorBucket = 0;
    mutable int32_t cursorFirst = 0;

    void AddEdge(D3_Vertex* p, D3_Vertex* q, D3_Triangle* triangle, uint8_t index);
    // The slot of the i-th unmatched edge, or null outside.
    const D3_EdgeSlot* LiveSlot(int32_t i) const;
    bool Place(D3_EdgeBucket& bucket, D3_Vertex* low, D3_Vertex* high, D3_Triangle* triangle, uint8_t index);
    int32_t BucketOf(D3_Vertex* p, D3_Vertex* q) const;
    void PrefetchBuckets(const D3_Triangle& triangle, bool slotsToo) const;
    void Spread();
    void ResetCursor() const
    {
        cursorBucket = 0;
        cursorFirst = 0;
    }
};
