// Grid covers of work-tree nodes for the pair descents (msplit.cpp,
// split.cpp): a 64 x 64 grid over the trees' box, one word a row, each node's
// rows the union of its leaves' widened boxes.
#include "designlib/fold/cover.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr int kGrid = 64;
// The fine grid, and the most fine cells a node keeps: beyond them its
// leaves are too many or too long for the list to prune cheaply.
constexpr int kFine = kGrid * 8;
constexpr int kFineMax = 256;
constexpr uint16_t kFineNone = 0xFFFF;

int countLeaves(const LayerNode *root, int limit)
{
    int leaves = 0;
    std::vector<const LayerNode *> stack = {root};
    while (!stack.empty() && leaves < limit) {
        const LayerNode *x = stack.back();
        stack.pop_back();
        if (x == nullptr)
            continue;
        if (x->type == NODE_LEAF) {
            leaves++;
            continue;
        }
        stack.push_back(x->left);
        stack.push_back(x->right);
    }
    return leaves;
}

// Monotonic in v, so boxes that overlap get cell ranges that overlap.
int cellOf(float v, float origin, float size, int grid = kGrid)
{
    float c = std::floor((v - origin) / size);
    if (!(c >= 0))
        return 0;
    return c >= grid ? grid - 1 : (int)c;
}

size_t slotOf(const LayerNode *node, size_t mask)
{
    uint64_t h = (uint64_t)(uintptr_t)node;
    h ^= h >> 29;
    h *= 0x9E3779B97F4A7C15ull;
    return (size_t)(h >> 20) & mask;
}

const NodeCover::Rows *findRows(const NodeCover *cover, const LayerNode *node)
{
    if (cover->keys.empty())
        return nullptr;
    const size_t mask = cover->keys.size() - 1;
    for (size_t i = slotOf(node, mask);; i = (i + 1) & mask) {
        if (cover->keys[i] == node)
            return &cover->rows[i];
        if (cover->keys[i] == nullptr)
            return nullptr;
    }
}

void insertRows(NodeCover *cover, const LayerNode *node, NodeCover::Rows value)
{
    if (2 * (cover->count + 1) > cover->keys.size()) {
        std::vector<const LayerNode *> oldKeys(cover->keys.empty() ? 1024 : 2 * cover->keys.size(), nullptr);
        std::vector<NodeCover::Rows> oldRows(oldKeys.size());
        oldKeys.swap(cover->keys);
        oldRows.swap(cover->rows);
        cover->count = 0;
        for (size_t i = 0; i < oldKeys.size(); i++)
            if (oldKeys[i] != nullptr)
                insertRows(cover, oldKeys[i], oldRows[i]);
    }
    const size_t mask = cover->keys.size() - 1;
    size_t i = slotOf(node, mask);
    while (cover->keys[i] != nullptr && cover->keys[i] != node)
        i = (i + 1) & mask;
    if (cover->keys[i] == nullptr)
        cover->count++;
    cover->keys[i] = node;
    cover->rows[i] = value;
}

struct Builder {
    NodeCover *cover;
    float margin;
    uint64_t scratch[kGrid];
    std::vector<uint32_t> fineScratch, merged;
    bool fineKnown = false;

    // Post-order: a node's rows are its children's, or'ed.
    void build(const LayerNode *root)
    {
        struct Frame {
            const LayerNode *node;
            bool childrenDone;
        };
        std::vector<Frame> stack = {{root, false}};
        while (!stack.empty()) {
            Frame f = stack.back();
            stack.pop_back();
            const LayerNode *x = f.node;
            if (x == nullptr || findRows(cover, x) != nullptr)
                continue;
            // Instances place another design's tree, and guides and
            // rectangles are never pruned by their boxes: no cells, so
            // neither they nor their ancestors are ever passed over.
            if (x->type == NODE_INSTANCE || x->unbounded)
                continue;
            if (x->type == NODE_LEAF) {
                if (x->element == nullptr)
                    continue;
                std::fill(scratch, scratch + kGrid, 0);
                fineScratch.clear();
                fineKnown = true;
                const BBox &b = x->box;
                if (b.xmin <= b.xmax && b.ymin <= b.ymax) {
                    int c0 = cellOf(b.xmin - margin, cover->x0, cover->cellW);
                    int c1 = cellOf(b.xmax + margin, cover->x0, cover->cellW);
                    int r0 = cellOf(b.ymin - margin, cover->y0, cover->cellH);
                    int r1 = cellOf(b.ymax + margin, cover->y0, cover->cellH);
                    uint64_t bits = (c1 - c0 == 63 ? ~0ull : ((1ull << (c1 - c0 + 1)) - 1)) << c0;
                    for (int r = r0; r <= r1; r++)
                        scratch[r] = bits;
                    float fw = cover->cellW / (kFine / kGrid), fh = cover->cellH / (kFine / kGrid);
                    int f0 = cellOf(b.xmin - margin, cover->x0, fw, kFine);
                    int f1 = cellOf(b.xmax + margin, cover->x0, fw, kFine);
                    int g0 = cellOf(b.ymin - margin, cover->y0, fh, kFine);
                    int g1 = cellOf(b.ymax + margin, cover->y0, fh, kFine);
                    if ((long)(f1 - f0 + 1) * (g1 - g0 + 1) > kFineMax) {
                        fineKnown = false;
                    } else {
                        for (int r = g0; r <= g1; r++)
                            for (int c = f0; c <= f1; c++)
                                fineScratch.push_back((uint32_t)r * kFine + (uint32_t)c);
                    }
                }
                store(x);
                continue;
            }
            if (!f.childrenDone) {
                stack.push_back({x, true});
                stack.push_back({x->left, false});
                stack.push_back({x->right, false});
                continue;
            }
            std::fill(scratch, scratch + kGrid, 0);
            fineScratch.clear();
            fineKnown = true;
            bool known = true;
            for (const LayerNode *child : {x->left, x->right}) {
                if (child == nullptr)
                    continue;
                const NodeCover::Rows *rows = findRows(cover, child);
                if (rows == nullptr) {
                    known = false;
                    break;
                }
                for (int r = 0; r < rows->count; r++)
                    scratch[rows->first + r] |= cover->words[rows->offset + r];
                if (rows->fineCount == kFineNone)
                    fineKnown = false;
                if (fineKnown)
                    mergeFine(rows);
            }
            if (known)
                store(x);
        }
    }

    // Unites the child's fine cells with those gathered so far.
    void mergeFine(const NodeCover::Rows *rows)
    {
        const uint32_t *c = cover->fine.data() + rows->fineOffset;
        merged.clear();
        std::set_union(fineScratch.begin(), fineScratch.end(), c, c + rows->fineCount, std::back_inserter(merged));
        if (merged.size() > (size_t)kFineMax)
            fineKnown = false;
        else
            fineScratch.swap(merged);
    }

    void store(const LayerNode *x)
    {
        int first = 0, last = kGrid - 1;
        while (first < kGrid && scratch[first] == 0)
            first++;
        while (last >= first && scratch[last] == 0)
            last--;
        NodeCover::Rows rows{(uint32_t)cover->words.size(), (uint8_t)(first < kGrid ? first : 0),
                             (uint8_t)(first < kGrid ? last - first + 1 : 0), kFineNone,
                             (uint32_t)cover->fine.size()};
        if (fineKnown) {
            rows.fineCount = (uint16_t)fineScratch.size();
            cover->fine.insert(cover->fine.end(), fineScratch.begin(), fineScratch.end());
        }
        for (int r = first; r <= last; r++)
            cover->words.push_back(scratch[r]);
        insertRows(cover, x, rows);
    }
};


}  // namespace

void coverBuild(NodeCover *cover, const LayerNode *a, const LayerNode *b, float margin, int minLeaves)
{
    cover->keys.clear();
    cover->rows.clear();
    cover->count = 0;
    cover->words.clear();
    cover->fine.clear();
    if (a == nullptr)
        return;
    if (b == a)
        b = nullptr;
    // A small tree against a large one prunes well by its own box, and a
    // cover of the large one on every such call would cost its size each
    // time.
    if (countLeaves(a, minLeaves) < minLeaves || (b != nullptr && countLeaves(b, minLeaves) < minLeaves))
        return;
    BBox box = a->box;
    if (b != nullptr) {
        box.xmin = std::min(box.xmin, b->box.xmin);
        box.ymin = std::min(box.ymin, b->box.ymin);
        box.xmax = std::max(box.xmax, b->box.xmax);
        box.ymax = std::max(box.ymax, b->box.ymax);
    }
    if (!(box.xmin <= box.xmax && box.ymin <= box.ymax) || !std::isfinite(box.xmin) ||
        !std::isfinite(box.xmax) || !std::isfinite(box.ymin) || !std::isfinite(box.ymax))
        return;
    cover->x0 = box.xmin - margin;
    cover->y0 = box.ymin - margin;
    // Cells a little wider than the grid needs, so that a rounded cell index
    // never falls off it; a tree of no width gets cells of width 1.
    float w = (box.xmax - box.xmin + 2 * margin) / kGrid * 1.0001f;
    float h = (box.ymax - box.ymin + 2 * margin) / kGrid * 1.0001f;
    cover->cellW = w > 0 ? w : 1;
    cover->cellH = h > 0 ? h : 1;
    Builder builder{cover, margin, {}, {}, {}, false};
    builder.build(a);
    if (b != nullptr)
        builder.build(b);
}

bool coverMayMeet(NodeCover *cover, const LayerNode *a, const LayerNode *b)
{
    if (cover->empty())
        return true;
    const NodeCover::Rows *ra = findRows(cover, a);
    if (ra == nullptr)
        return true;
    const NodeCover::Rows *rb = findRows(cover, b);
    if (rb == nullptr)
        return true;
    // Either cover alone holds every leaf pair that may meet: where both
    // nodes keep their fine cells those answer, else the rows do.
    if (ra->fineCount != kFineNone && rb->fineCount != kFineNone) {
        const uint32_t *p = cover->fine.data() + ra->fineOffset, *pe = p + ra->fineCount;
        const uint32_t *q = cover->fine.data() + rb->fineOffset, *qe = q + rb->fineCount;
        while (p != pe && q != qe) {
            if (*p == *q)
                return true;
            if (*p < *q)
                p++;
            else
                q++;
        }
        return false;
    }
    int first = std::max(ra->first, rb->first);
    int last = std::min(ra->first + ra->count, rb->first + rb->count) - 1;
    const uint64_t *words = cover->words.data();
    for (int r = first; r <= last; r++)
        if (words[ra->offset + (r - ra->first)] & words[rb->offset + (r - rb->first)])
            return true;
    return false;
}
