// D3_SharedEdgeIndex: shared border edges of carton panels by position.
#include "carton3d/D3_SharedEdges.h"

#include "carton3d/D3_Surface.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCellSize = 1e-3;  // the match distance: neighbours suffice

bool LexLess(const D3_Vector& a, const D3_Vector& b)
{
    if (a.x != b.x)
        return a.x < b.x;
    if (a.y != b.y)
        return a.y < b.y;
    return a.z < b.z;
}

bool Near(const D3_Vector& a, const D3_Vector& b)
{
    const D3_Vector d = a - b;
    return D3_Dot(d, d) < 1e-6;
}

// Cells of nearby points differ in their low bits only; every bit of the
// key must reach the low bits the table uses, or neighbouring cells pile up
// in one probe run.
uint64_t MixBits(uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

std::vector<D3_EdgeEnds> D3_SortedBorderEdges(D3_Surface& surface)
{
    std::vector<D3_EdgeEnds> edges;
    const int32_t count = surface.GetBorderEdgeCount();
    edges.reserve(count > 0 ? size_t(count) : 0);
    for (int32_t i = 0; i < count; ++i) {
        D3_Vertex *first = nullptr, *second = nullptr;
        if (!surface.GetBorderEdge(i, first, second))
            continue;
        D3_EdgeEnds ends{first->position, second->position};
        if (LexLess(ends.end, ends.start))
            std::swap(ends.start, ends.end);
        edges.push_back(ends);
    }
    std::sort(edges.begin(), edges.end(), [](const D3_EdgeEnds& a, const D3_EdgeEnds& b) {
        if (LexLess(a.start, b.start))
            return true;
        if (LexLess(b.start, a.start))
            return false;
        return LexLess(a.end, b.end);
    });
    return edges;
}

size_t D3_SharedEdgeIndex::Hash(const CellKey& key)
{
    return size_t(MixBits(uint64_t(key.x) ^ MixBits(uint64_t(key.y) ^ MixBits(uint64_t(key.z)))));
}

D3_SharedEdgeIndex::CellKey D3_SharedEdgeIndex::CellOf(const D3_Vector& p)
{
    return CellKey{int64_t(std::floor(p.x / kCellSize)), int64_t(std::floor(p.y / kCellSize)),
                   int64_t(std::floor(p.z / kCellSize))};
}

D3_SharedEdgeIndex::D3_SharedEdgeIndex(const std::vector<D3_Surface*>& surfaces)
{
    for (size_t s = 0; s < surfaces.size(); ++s) {
        D3_Surface* surface = surfaces[s];
        if (!surface)
            continue;
        const int32_t count = surface->GetBorderEdgeCount();
        for (int32_t i = 0; i < count; ++i) {
            D3_Vertex *first = nullptr, *second = nullptr;
            if (!surface->GetBorderEdge(i, first, second))
                continue;
            const int32_t at = int32_t(entries.size());
            entries.push_back(Entry{{first->position, second->position}, int32_t(s)});
            // Under both ends, so that a question by either end finds it.
            const CellKey a = CellOf(first->position), b = CellOf(second->position);
            filed.push_back(Filed{a, at});
            if (!(b == a))
                filed.push_back(Filed{b, at});
        }
    }
    std::sort(filed.begin(), filed.end(), [](const Filed& p, const Filed& q) {
        if (p.cell.x != q.cell.x)
            return p.cell.x < q.cell.x;
        if (p.cell.y != q.cell.y)
            return p.cell.y < q.cell.y;
        if (p.cell.z != q.cell.z)
            return p.cell.z < q.cell.z;
        return p.entry < q.entry;
    });
    size_t size = 16;
    while (size < 2 * filed.size())
        size *= 2;
    slots.assign(size, -1);
    const size_t mask = size - 1;
    for (size_t i = 0; i < filed.size();) {
        size_t end = i + 1;
        while (end < filed.size() && filed[end].cell == filed[i].cell)
            ++end;
        size_t at = Hash(filed[i].cell) & mask;
        while (slots[at] >= 0)
            at = (at + 1) & mask;
        slots[at] = int32_t(i);
        i = end;
    }
}

int32_t D3_SharedEdgeIndex::Find(const CellKey& key) const
{
    const size_t mask = slots.size() - 1;
    for (size_t at = Hash(key) & mask;; at = (at + 1) & mask) {
        const int32_t start = slots[at];
        if (start < 0 || filed[size_t(start)].cell == key)
            return start;
    }
}

void D3_SharedEdgeIndex::FindSharing(const D3_Vector& p, const D3_Vector& q, int32_t skip,
                                     std::vector<int32_t>& out) const
{
    out.clear();
    const CellKey centre = CellOf(p);
    for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dz = -1; dz <= 1; ++dz) {
                const CellKey cell{centre.x + dx, centre.y + dy, centre.z + dz};
                const int32_t start = Find(cell);
                if (start < 0)
                    continue;
                for (size_t k = size_t(start); k < filed.size() && filed[k].cell == cell; ++k) {
                    const Entry& entry = entries[size_t(filed[k].entry)];
                    if (entry.surface == skip)
                        continue;
                    const D3_Vector& s = entry.ends.start;
                    const D3_Vector& t = entry.ends.end;
                    if ((Near(s, p) && Near(t, q)) || (Near(s, q) && Near(t, p)))
                        out.push_back(entry.surface);
                }
            }
    if (out.size() > 1) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
}
