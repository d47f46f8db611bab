// The leaf-pair index of the pair descents (msplit.cpp, split.cpp): the
// leaves of each tree ranked left to right, every node's range of ranks,
// and the near pairs found through a bounding-volume tree over the B side's
// leaves in Morton order of their box centres, so that finding them costs
// about n log n plus the pairs, whatever the keys.
#include "designlib/planar/leafpairs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

std::atomic<uint64_t> nodeVisits{0};

size_t slotOf(const LayerNode *node, size_t mask)
{
    uint64_t h = (uint64_t)(uintptr_t)node;
    h ^= h >> 29;
    h *= 0x9E3779B97F4A7C15ull;
    return (size_t)(h >> 20) & mask;
}

// The slot of node, or of the free slot where it would go.
size_t findSlot(const LeafPairs::Side *side, const LayerNode *node)
{
    const size_t mask = side->slots.size() - 1;
    size_t i = slotOf(node, mask);
    while (side->slots[i].node != nullptr && side->slots[i].node != node)
        i = (i + 1) & mask;
    return i;
}

bool finiteBox(const BBox &b)
{
    return std::isfinite(b.xmin) && std::isfinite(b.xmax) && std::isfinite(b.ymin) && std::isfinite(b.ymax);
}

bool contains(const BBox &outer, const BBox &inner)
{
    return outer.xmin <= inner.xmin && outer.ymin <= inner.ymin && outer.xmax >= inner.xmax &&
           outer.ymax >= inner.ymax;
}

// Ranks the leaves below root left to right and gives every node its range;
// notes a node whose box does not hold a child's, and a layer below root.
// False where the tree places an instance (another design's tree, shared
// with other places), reaches a node twice, or holds a leaf box that is not
// finite.
struct RankFrame {
    LayerNode *node;
    uint32_t rightOf;  // for a right child, its parent's place; else kLeafPairsNoPlace
};

bool rankSide(LeafPairs::Side *side, LayerNode *root, LeafPairs *index, std::vector<RankFrame> *work)
{
    std::vector<LeafPairs::Place> &places = side->places;
    places.clear();
    side->hashed = false;
    side->leaves.clear();
    // The stack as plain storage: a push is a store and a count, with no
    // call into the vector's growth on the way.
    std::vector<RankFrame> &stack = *work;
    if (stack.size() < 64)
        stack.resize(64);
    size_t depth = 0;
    stack[depth++] = {root, kLeafPairsNoPlace};
    uint32_t rank = 0;
    while (depth > 0) {
        const RankFrame f = stack[--depth];
        LayerNode *x = f.node;
        if (x == nullptr)
            continue;
        if (f.rightOf != kLeafPairsNoPlace)
            places[f.rightOf].right = (uint32_t)places.size();
        if (x->type == NODE_INSTANCE || (x->info != nullptr && x->info->instance != nullptr))
            return false;
        if (x->type == NODE_LEAF) {
            if (!finiteBox(x->box))
                return false;
            places.push_back({x, rank, rank + 1, kLeafPairsNoPlace, 1});
            side->leaves.push_back(x);
            rank++;
            continue;
        }
        // A node reached twice is a child of a node its parent link does
        // not name (or both children of one).
        if (x->left == x->right && x->left != nullptr)
            return false;
        for (const LayerNode *child : {x->left, x->right}) {
            if (child == nullptr)
                continue;
            if (child->parent != x)
                return false;
            if (!contains(x->box, child->box))
                index->nested = false;
        }
        if (x != root && x->info != nullptr) {
            index->layersBelow = true;
            index->layers.push_back(x);
        }
        // Such a layer lends its box alone to a branch over it and a leaf.
        if (x->info != nullptr && x->info->layerType == 991)
            index->nested = false;
        // hi is filled in below, once the ranks of the subtree are known:
        // until then it says whether a left child follows.
        places.push_back({x, rank, x->left != nullptr ? kLeafPairsNoPlace : rank, kLeafPairsNoPlace, 0});
        if (depth + 2 > stack.size())
            stack.resize(2 * stack.size());
        stack[depth++] = {x->right, (uint32_t)places.size() - 1};
        stack[depth++] = {x->left, kLeafPairsNoPlace};
    }
    // A node's leaves end where its right child's do, or else its left
    // child's (the next place); children come after their parent.
    for (size_t p = places.size(); p-- > 0;) {
        LeafPairs::Place &place = places[p];
        if (place.right != kLeafPairsNoPlace)
            place.hi = places[place.right].hi;
        else if (place.hi == kLeafPairsNoPlace)
            place.hi = places[p + 1].hi;
    }
    return true;
}

// Fills the hash of a side's places (no node is at two: see rankSide).
void hashPlaces(LeafPairs::Side *side)
{
    size_t slots = 1024;
    while (slots < 2 * side->places.size())
        slots *= 2;
    side->slots.assign(slots, {nullptr, 0});
    for (size_t p = 0; p < side->places.size(); p++)
        side->slots[findSlot(side, side->places[p].node)] = {side->places[p].node, (uint32_t)p};
    side->hashed = true;
}

struct WideBox {
    double xmin, ymin, xmax, ymax;
};

bool meet(const WideBox &a, const WideBox &b)
{
    return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

void unite(WideBox *into, const WideBox &b)
{
    into->xmin = std::min(into->xmin, b.xmin);
    into->ymin = std::min(into->ymin, b.ymin);
    into->xmax = std::max(into->xmax, b.xmax);
    into->ymax = std::max(into->ymax, b.ymax);
}

// A box a descent's test can accept: of a leaf whose element has a box. The
// empty box (unbounded leaves, elements without one) lies at 1e11 and
// meets no box of a drawing.
bool usable(const BBox &b)
{
    return b.xmin <= b.xmax && b.ymin <= b.ymax && std::fabs(b.xmin) < GEOM_BBOX_EMPTY_TEST &&
           std::fabs(b.xmax) < GEOM_BBOX_EMPTY_TEST && std::fabs(b.ymin) < GEOM_BBOX_EMPTY_TEST &&
           std::fabs(b.ymax) < GEOM_BBOX_EMPTY_TEST;
}

uint32_t spread(uint32_t v)
{
    v &= 0xFFFF;
    v = (v | (v << 8)) & 0x00FF00FF;
    v = (v | (v << 4)) & 0x0F0F0F0F;
    v = (v | (v << 2)) & 0x33333333;
    v = (v | (v << 1)) & 0x55555555;
    return v;
}

// Sorts Morton code << 32 | rank entries that arrive in rank order: a
// stable radix sort on the code alone leaves equal codes in rank order, so
// the result is what sorting the whole entries gives, in a few linear
// passes instead of n log n compares (the list is taken several times in
// every pass of the fold build).
void sortByCode(std::vector<uint64_t> *entries, std::vector<uint64_t> *work, std::vector<uint32_t> *counts)
{
    constexpr int kDigit = 11;
    constexpr uint32_t kBuckets = 1u << kDigit;
    if (entries->size() < 256) {
        std::sort(entries->begin(), entries->end());
        return;
    }
    std::vector<uint64_t> &into = *work;
    into.resize(entries->size());
    std::vector<uint32_t> &start = *counts;
    start.resize(kBuckets + 1);
    for (int shift = 32; shift < 64; shift += kDigit) {
        std::fill(start.begin(), start.end(), 0);
        for (uint64_t e : *entries)
            start[((e >> shift) & (kBuckets - 1)) + 1]++;
        for (uint32_t i = 1; i <= kBuckets; i++)
            start[i] += start[i - 1];
        for (uint64_t e : *entries)
            into[start[(e >> shift) & (kBuckets - 1)]++] = e;
        entries->swap(into);
    }
}

// Leaves per node at the bottom of the volume tree.
constexpr size_t kBucket = 4;

// The bounding-volume tree: a side's leaves in Morton order of their box
// centres, in buckets of kBucket, and above them levels of pairs up to one
// root. Boxes are widened by the build's amount.
struct VolumeTree {
    std::vector<uint32_t> ranks;
    std::vector<WideBox> boxes;                // of ranks[i], widened
    std::vector<std::vector<WideBox>> levels;  // levels[0]: buckets; the first depth in use
    size_t depth = 0;
    // Working storage, kept with the tree from one build to the next.
    std::vector<uint64_t> order, sortWork;  // Morton code << 32 | rank
    std::vector<uint32_t> sortCounts;
    std::vector<WideBox> wide;

    // The next level up, emptied (its storage kept).
    std::vector<WideBox> &newLevel()
    {
        if (levels.size() == depth)
            levels.emplace_back();
        levels[depth].clear();
        return levels[depth++];
    }

    void build(const std::vector<LayerNode *> &leaves, double widen)
    {
        WideBox all = {1e300, 1e300, -1e300, -1e300};
        ranks.clear();
        boxes.clear();
        depth = 0;
        order.clear();
        wide.resize(leaves.size());
        for (size_t r = 0; r < leaves.size(); r++) {
            const BBox &b = leaves[r]->box;
            if (!usable(b))
                continue;
            wide[r] = {b.xmin - widen, b.ymin - widen, b.xmax + widen, b.ymax + widen};
            unite(&all, wide[r]);
            order.push_back(r);
        }
        if (order.empty())
            return;
        double w = all.xmax - all.xmin, h = all.ymax - all.ymin;
        for (uint64_t &o : order) {
            const WideBox &b = wide[(uint32_t)o];
            double cx = w > 0 ? ((b.xmin + b.xmax) / 2 - all.xmin) / w : 0;
            double cy = h > 0 ? ((b.ymin + b.ymax) / 2 - all.ymin) / h : 0;
            uint32_t ix = (uint32_t)std::min(65535.0, std::max(0.0, cx * 65535));
            uint32_t iy = (uint32_t)std::min(65535.0, std::max(0.0, cy * 65535));
            o |= (uint64_t)(spread(ix) | (spread(iy) << 1)) << 32;
        }
        sortByCode(&order, &sortWork, &sortCounts);
        for (uint64_t o : order) {
            ranks.push_back((uint32_t)o);
            boxes.push_back(wide[(uint32_t)o]);
        }
        std::vector<WideBox> &level = newLevel();
        for (size_t i = 0; i < boxes.size(); i += kBucket) {
            WideBox b = boxes[i];
            for (size_t j = i + 1; j < std::min(boxes.size(), i + kBucket); j++)
                unite(&b, boxes[j]);
            level.push_back(b);
        }
        while (levels[depth - 1].size() > 1) {
            std::vector<WideBox> &up = newLevel();
            const std::vector<WideBox> &below = levels[depth - 2];
            for (size_t i = 0; i < below.size(); i += 2) {
                WideBox b = below[i];
                if (i + 1 < below.size())
                    unite(&b, below[i + 1]);
                up.push_back(b);
            }
        }
    }

    size_t bucketEnd(uint32_t bucket) const { return std::min(boxes.size(), (size_t)(bucket + 1) * kBucket); }

    // Appends (rankA, each rank of this tree whose box meets box).
    void query(uint32_t rankA, const WideBox &box, std::vector<LeafPairs::Pair> *out,
               std::vector<std::pair<uint32_t, uint32_t>> *stack) const
    {
        stack->clear();
        stack->push_back({(uint32_t)depth - 1, 0});
        while (!stack->empty()) {
            auto [level, index] = stack->back();
            stack->pop_back();
            if (!meet(levels[level][index], box))
                continue;
            if (level > 0) {
                for (uint32_t child = 2 * index; child < 2 * index + 2 && child < levels[level - 1].size();
                     child++)
                    stack->push_back({level - 1, child});
                continue;
            }
            for (size_t i = (size_t)index * kBucket; i < bucketEnd(index); i++)
                if (meet(boxes[i], box))
                    out->push_back({rankA, ranks[i]});
        }
    }

    // Every ordered pair of this tree's leaves whose boxes meet, each leaf
    // with itself too: the tree against itself, node pair by node pair, so
    // that a pair of far nodes is set aside once for all their leaves.
    struct NodePair {
        uint32_t level, i, j;  // i <= j
    };

    void selfJoin(std::vector<LeafPairs::Pair> *out, std::vector<NodePair> *work) const
    {
        std::vector<NodePair> &stack = *work;
        stack.clear();
        stack.push_back({(uint32_t)depth - 1, 0, 0});
        while (!stack.empty()) {
            NodePair p = stack.back();
            stack.pop_back();
            const std::vector<WideBox> &at = levels[p.level];
            if (p.i != p.j && !meet(at[p.i], at[p.j]))
                continue;
            if (p.level > 0) {
                const uint32_t below = (uint32_t)levels[p.level - 1].size();
                for (uint32_t ci = 2 * p.i; ci < 2 * p.i + 2 && ci < below; ci++)
                    for (uint32_t cj = p.i == p.j ? ci : 2 * p.j; cj < 2 * p.j + 2 && cj < below; cj++)
                        stack.push_back({p.level - 1, ci, cj});
                continue;
            }
            for (size_t x = (size_t)p.i * kBucket; x < bucketEnd(p.i); x++)
                for (size_t y = p.i == p.j ? x : (size_t)p.j * kBucket; y < bucketEnd(p.j); y++) {
                    if (x != y && !meet(boxes[x], boxes[y]))
                        continue;
                    out->push_back({ranks[x], ranks[y]});
                    if (x != y)
                        out->push_back({ranks[y], ranks[x]});
                }
        }
    }
};

// A list a build of this thread made while lists were kept: its pairs in
// the order the build gave them and what they follow from alone, the
// leaves' boxes rank by rank on each side and the margin.
struct KeptList {
    bool oneTree;
    float margin;
    double largest;  // coordinate of the boxes, as the build took it
    std::vector<BBox> boxesA, boxesB;
    std::vector<LeafPairs::Pair> pairs;
};

WideBox widened(const BBox &b, double widen)
{
    return {b.xmin - widen, b.ymin - widen, b.xmax + widen, b.ymax + widen};
}

// The pairs of a kept list of a wider margin that a build at this one
// finds (widen as the build works it out): a leaf with itself, and leaves
// whose boxes meet widened as the build widens them.
void narrowKept(const KeptList &kept, double widen, std::vector<LeafPairs::Pair> *out)
{
    out->clear();
    if (kept.oneTree) {
        const double half = widen / 2;
        for (const LeafPairs::Pair &p : kept.pairs)
            if (p.a == p.b || meet(widened(kept.boxesA[p.b], half), widened(kept.boxesA[p.a], half)))
                out->push_back(p);
        return;
    }
    for (const LeafPairs::Pair &p : kept.pairs)
        if (meet(widened(kept.boxesB[p.b], widen), widened(kept.boxesA[p.a], 0)))
            out->push_back(p);
}

// The working storage of the builds of one thread, kept from one build to
// the next: a fold build takes the list many times, each time of trees of
// much the same size.
struct BuildWork {
    std::vector<RankFrame> rankStack;
    VolumeTree volumes, order;
    std::vector<std::pair<uint32_t, uint32_t>> queryStack;
    std::vector<VolumeTree::NodePair> joinStack;
    std::vector<BBox> boxesA, boxesB;
    // While a scope keeps lists (LeafPairsKeptScope): the last few lists,
    // and which goes next.
    int keeping = 0;
    KeptList kept[4];
    size_t keptCount = 0, keptNext = 0;
};

thread_local BuildWork buildWork;

void boxesOf(const std::vector<LayerNode *> &leaves, std::vector<BBox> *boxes)
{
    boxes->resize(leaves.size());
    for (size_t r = 0; r < leaves.size(); r++)
        (*boxes)[r] = leaves[r]->box;
}

bool sameBoxes(const std::vector<BBox> &a, const std::vector<BBox> &b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(BBox)) == 0);
}

// Lists given back by the descents of this thread, for the next to take.
thread_local std::vector<std::unique_ptr<LeafPairs>> spareLists;

// A list whose storage has grown past this goes when given back, rather
// than stay with the thread.
constexpr size_t kSpareBytes = 64u << 20;

size_t storageBytes(const LeafPairs &list)
{
    size_t bytes = list.pairs.capacity() * sizeof(LeafPairs::Pair) + list.layers.capacity() * sizeof(void *);
    for (const LeafPairs::Side &side : list.sides)
        bytes += side.places.capacity() * sizeof(LeafPairs::Place) + side.slots.capacity() * sizeof(LeafPairs::Slot) +
                 side.leaves.capacity() * sizeof(LayerNode *);
    return bytes;
}

}  // namespace

LeafPairsLease::LeafPairsLease()
{
    if (spareLists.empty()) {
        list_ = new LeafPairs;
        return;
    }
    list_ = spareLists.back().release();
    spareLists.pop_back();
}

LeafPairsLease::~LeafPairsLease()
{
    std::unique_ptr<LeafPairs> list(list_);
    list->built = false;
    if (spareLists.size() < 4 && storageBytes(*list) <= kSpareBytes)
        spareLists.push_back(std::move(list));
}

bool leafPairsBuild(LeafPairs *index, LayerNode *a, LayerNode *b, float margin)
{
    index->built = false;
    index->pairs.clear();
    index->oneTree = a == b;
    index->nested = true;
    index->layersBelow = false;
    index->layers.clear();
    if (a == nullptr || b == nullptr)
        return false;
    BuildWork &work = buildWork;
    if (!rankSide(&index->sides[LEAF_PAIRS_A], a, index, &work.rankStack))
        return false;
    if (!index->oneTree && !rankSide(&index->sides[LEAF_PAIRS_B], b, index, &work.rankStack))
        return false;
    const std::vector<LayerNode *> &leavesA = index->sides[LEAF_PAIRS_A].leaves;
    const std::vector<LayerNode *> &leavesB = index->sides[index->oneTree ? LEAF_PAIRS_A : LEAF_PAIRS_B].leaves;
    // The descents test in float (x + margin against y); the list is taken
    // wider by a few units of the last place of the largest coordinate, and
    // so holds every pair they accept, pieces cut later included.
    double largest = 0;
    for (const std::vector<LayerNode *> *leaves : {&leavesA, &leavesB}) {
        if (leaves == &leavesB && index->oneTree)
            break;  // the same leaves
        for (const LayerNode *leaf : *leaves)
            if (usable(leaf->box))
                largest = std::max({largest, std::fabs((double)leaf->box.xmin), std::fabs((double)leaf->box.xmax),
                                    std::fabs((double)leaf->box.ymin), std::fabs((double)leaf->box.ymax)});
    }
    double widen = (double)margin + 1e-4 + 1e-5 * largest;
    // The pairs follow from the leaves' boxes in rank order and the margin
    // alone: a build over the same boxes (the same trees, unchanged since,
    // or a copy of them) takes a kept list's pairs as that build gave them,
    // or, where the kept list's margin was wider, those of its pairs that
    // meet at this one, tested as a build tests them.
    if (work.keeping > 0) {
        boxesOf(leavesA, &work.boxesA);
        work.boxesB.clear();
        if (!index->oneTree)
            boxesOf(leavesB, &work.boxesB);
        for (size_t k = 0; k < work.keptCount; k++) {
            const KeptList &kept = work.kept[k];
            if (kept.oneTree != index->oneTree || !(kept.margin >= margin) || !sameBoxes(kept.boxesA, work.boxesA) ||
                !sameBoxes(kept.boxesB, work.boxesB))
                continue;
            if (std::memcmp(&kept.margin, &margin, sizeof margin) == 0)
                index->pairs.assign(kept.pairs.begin(), kept.pairs.end());
            else
                narrowKept(kept, (double)margin + 1e-4 + 1e-5 * kept.largest, &index->pairs);
            index->built = true;
            return true;
        }
    }
    VolumeTree &volumes = work.volumes;
    if (index->oneTree) {
        // Each box widened by half the margin on both sides of a pair.
        volumes.build(leavesA, widen / 2);
        if (volumes.depth > 0)
            volumes.selfJoin(&index->pairs, &work.joinStack);
    } else {
        volumes.build(leavesB, widen);
        // The A side's leaves asked in Morton order too, so that one
        // question goes down much the way of the one before.
        VolumeTree &order = work.order;
        order.build(leavesA, 0);
        if (volumes.depth > 0)
            for (size_t i = 0; i < order.ranks.size(); i++)
                volumes.query(order.ranks[i], order.boxes[i], &index->pairs, &work.queryStack);
    }
    if (work.keeping > 0) {
        KeptList &kept = work.kept[work.keptNext];
        work.keptNext = (work.keptNext + 1) % std::size(work.kept);
        work.keptCount = std::min(work.keptCount + 1, std::size(work.kept));
        kept.oneTree = index->oneTree;
        kept.margin = margin;
        kept.largest = largest;
        kept.boxesA.swap(work.boxesA);
        kept.boxesB.swap(work.boxesB);
        kept.pairs.assign(index->pairs.begin(), index->pairs.end());
    }
    index->built = true;
    return true;
}

LeafPairsKeptScope::LeafPairsKeptScope()
{
    buildWork.keeping++;
}

LeafPairsKeptScope::~LeafPairsKeptScope()
{
    BuildWork &work = buildWork;
    if (--work.keeping > 0)
        return;
    // The kept lists go with the scope, storage and all.
    for (KeptList &kept : work.kept)
        kept = KeptList();
    work.keptCount = 0;
    work.keptNext = 0;
}

// One step of the partition: the pair at i swapped with the one at middle,
// which advances past it when its rank (at shift in the pair's bits) lies
// in [lo, lo + width). Word indices, so that no step widens a count.
static inline __attribute__((always_inline)) size_t partitionStep(LeafPairs::Pair *p, size_t i, size_t middle,
                                                                   unsigned shift, uint32_t lo, uint32_t width)
{
    const LeafPairs::Pair x = p[i];
    p[i] = p[middle];
    p[middle] = x;
    uint64_t word;
    std::memcpy(&word, &x, sizeof word);
    return middle + ((uint32_t)(word >> shift) - lo < width ? 1 : 0);
}

uint32_t leafPairsPartition(LeafPairs *index, LeafPairsSide side, const LeafPairs::Place &place, uint32_t begin,
                            uint32_t end)
{
    const uint32_t lo = place.lo, width = place.hi - place.lo;
    // A pair read as one word, the rank of a side at its offset: one loop
    // for both sides, unrolled, the loop's own count and test paid once
    // every four pairs.
    static_assert(sizeof(LeafPairs::Pair) == sizeof(uint64_t) && offsetof(LeafPairs::Pair, b) == 4,
                  "a pair is two ranks in one word");
    LeafPairs::Pair *p = index->pairs.data();
    const unsigned shift = (side == LEAF_PAIRS_A) == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) ? 0 : 32;
    size_t middle = begin, i = begin;
    for (; i + 4 <= end; i += 4) {
        middle = partitionStep(p, i, middle, shift, lo, width);
        middle = partitionStep(p, i + 1, middle, shift, lo, width);
        middle = partitionStep(p, i + 2, middle, shift, lo, width);
        middle = partitionStep(p, i + 3, middle, shift, lo, width);
    }
    for (; i < end; i++)
        middle = partitionStep(p, i, middle, shift, lo, width);
    return (uint32_t)middle;
}

uint32_t leafPairsPlaceByHash(LeafPairs::Side *side, const LayerNode *node)
{
    if (!side->hashed)
        hashPlaces(side);
    const LeafPairs::Slot &slot = side->slots[findSlot(side, node)];
    return slot.node != nullptr ? slot.place : kLeafPairsNoPlace;
}

uint32_t leafPairsNarrow(LeafPairs *index, LeafPairsSide side, const LayerNode *node, uint32_t begin, uint32_t end,
                         bool *known)
{
    uint32_t place;
    const uint32_t middle = leafPairsNarrowChild(index, side, node, kLeafPairsLookUp, begin, end, &place);
    if (known != nullptr)
        *known = place != kLeafPairsNoPlace;
    return middle;
}

bool leafPairsPathDown(const LayerNode *node, LayerNode *leaf, std::vector<LayerNode *> *path)
{
    path->clear();
    for (LayerNode *x = leaf; x != nullptr; x = x->parent) {
        path->push_back(x);
        if (x == node) {
            std::reverse(path->begin(), path->end());
            return true;
        }
        LayerNode *up = x->parent;
        if (up != nullptr && (up->type == NODE_LEAF || (up->left != x && up->right != x)))
            return false;
    }
    return false;
}

uint64_t leafPairsNodeVisits(void)
{
    return nodeVisits.load(std::memory_order_relaxed);
}

void leafPairsCountVisits(uint64_t visits)
{
    nodeVisits.fetch_add(visits, std::memory_order_relaxed);
}
