// Which carton panels share a border edge. Levelling and the level axes of a
// horizontal panel ask, per border edge, which other panels have the same
// edge (ends within 1e-3 mm, either orientation, as D3_Surface::HasBorderEdge
// compares). Asking every panel in turn costs the square of all edges; this
// index of edge end points in 1e-3 mm cells answers each edge from the few
// cells around its first end. It is built per question and holds plain
// copies of the positions, so it must not outlive a change of the panels.
//
// Border edges come out of the edge table in an order that follows vertex
// addresses; the sorted lists here give every caller one order that depends
// on positions only.
#pragma once

#include "carton3d/D3_Vector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class D3_Surface;

struct D3_EdgeEnds {
    D3_Vector start;
    D3_Vector end;
};

// The border edges of the surface, each with its ends in lexicographic order
// of (x, y, z), the list sorted by (start, end).
std::vector<D3_EdgeEnds> D3_SortedBorderEdges(D3_Surface& surface);

class D3_SharedEdgeIndex {
public:
    // Indexes the border edges of the surfaces; a surface is named by its
    // position in the vector. Null entries are skipped.
    explicit D3_SharedEdgeIndex(const std::vector<D3_Surface*>& surfaces);

    // Every surface other than `skip` with a border edge whose ends match p
    // and q (each within 1e-3 mm, either orientation), each surface once, in
    // ascending order.
    void FindSharing(const D3_Vector& p, const D3_Vector& q, int32_t skip, std::vector<int32_t>& out) const;

private:
    struct CellKey {
        int64_t x, y, z;
        bool operator==(const CellKey& other) const { return x == other.x && y == other.y && z == other.z; }
    };
    struct Entry {
        D3_EdgeEnds ends;
        int32_t surface;
    };
    // One end of an entry filed under its cell; sorted by cell so that the
    // ends of one cell lie together.
    struct Filed {
        CellKey cell;
        int32_t entry;
    };
    std::vector<Entry> entries;
    std::vector<Filed> filed;
    // Open addressing, linear probing: the start of a cell's run in `filed`
    // (-1 empty). Four bytes a slot, so that the many probes of empty cells
    // stay in cache.
    std::vector<int32_t> slots;  // a power of two, at most half full

    static CellKey CellOf(const D3_Vector& p);
    static size_t Hash(const CellKey& key);
    // The start of the cell's run in `filed`, or -1.
    int32_t Find(const CellKey& key) const;
};
