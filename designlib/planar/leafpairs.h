// The leaf pairs of one or two work trees whose boxes come near each other,
// found by place, not by key. The pair descents of the fold build (crossing
// splits, overlap splits) walk trees balanced over the design's key order;
// where key order is not drawing order (a file numbered by the reader,
// wrapping every ~655 elements, or items renumbered) every subtree's box
// spans the sheet and box tests prune nothing until the leaves. The index
// lists every pair of leaves whose widened boxes meet, by the leaves' ranks
// in the trees' left-to-right order, so that a descent can pass over a node
// pair with no listed pair below it: such a pair compares no leaves, so the
// descent meets the same leaf pairs in the same order as by boxes alone.
//
// A descent keeps, per node pair, the slice of the list below it, and
// narrows it when it goes into a child (a partition in place: the slices of
// the calls still open are nested, so narrowing one reorders only within
// it). Pieces cut from a leaf later lie inside it: a node the index does
// not know (made after the build) keeps its parent's slice.
#pragma once

#include <cstdint>
#include <vector>

#include "designlib/doc/layer.h"

struct LeafPairs {
    struct Pair {
        uint32_t a, b;  // leaf ranks on the A and the B side
    };
    // Every node of a side in the order of a walk down its tree (a node
    // before its left and then its right subtree): the ranks [lo, hi) of the
    // leaves below it and where its right child's place is (kLeafPairsNoPlace
    // for none), so that a descent that knows a node's place finds its
    // children's next to it, or nearby, rather than by a hash look-up.
    // A leaf at the build is marked: whatever lies below it since is the
    // pieces it was cut into, which the list does not know.
    struct Place {
        const LayerNode *node;
        uint32_t lo, hi;
        uint32_t right;
        uint8_t leaf;
    };
    // Node -> its place, open addressing (a power of two of slots, a null
    // key free), for nodes whose parent's place is not at hand. Filled at
    // the first such look-up only: a descent knows the places of the nodes
    // it goes into from their parents', and most never look one up.
    struct Slot {
        const LayerNode *node;
        uint32_t place;
    };
    struct Side {
        std::vector<Place> places;
        std::vector<Slot> slots;
        std::vector<LayerNode *> leaves;
        bool hashed = false;
    };
    Side sides[2];
    bool oneTree = false;  // a and b the same tree: side B is side A
    // Every node's box holds its children's (as every cut keeps it) and no
    // layer of type 991 (which lends its box alone to a branch over it and a
    // leaf) is in the trees, so a pair of leaves whose boxes meet is reached
    // through nodes whose boxes meet; and whether any node below the roots
    // is a layer, and which.
    bool nested = true;
    bool layersBelow = false;
    std::vector<const LayerNode *> layers;
    std::vector<Pair> pairs;
    bool built = false;
};

enum LeafPairsSide {
    LEAF_PAIRS_A = 0,
    LEAF_PAIRS_B = 1
};

// Lists the leaf pairs (one leaf below a, one below b; b may be a) whose
// boxes come within margin of each other, tested in double and a little
// wider than the descents' float tests, so that the list holds every pair
// they can accept. False, and no index, where the trees place instances,
// share a node, or hold a box that is not finite: a descent then goes by its
// boxes alone.
bool leafPairsBuild(LeafPairs *index, LayerNode *a, LayerNode *b, float margin);

// A list for one descent, whose storage an earlier descent of the same
// thread left (a fold build runs many, of trees of much the same size):
// taken at construction, given back at destruction.
class LeafPairsLease {
public:
    LeafPairsLease();
    ~LeafPairsLease();
    LeafPairsLease(const LeafPairsLease &) = delete;
    LeafPairsLease &operator=(const LeafPairsLease &) = delete;
    LeafPairs *get() const { return list_; }

private:
    LeafPairs *list_;
};

// While one of these lives, the list builds of its thread keep the last
// few lists they made, and a build over leaves whose boxes (rank by rank)
// are those of a kept list takes its pairs instead of finding them again:
// all of them at the same margin, those that meet at its own from a list of
// a wider margin. A fold build takes the list of the same trees, unchanged
// or copied, many times, at the crossing and at the overlap margins. The
// kept lists go when the last scope ends.
class LeafPairsKeptScope {
public:
    LeafPairsKeptScope();
    ~LeafPairsKeptScope();
    LeafPairsKeptScope(const LeafPairsKeptScope &) = delete;
    LeafPairsKeptScope &operator=(const LeafPairsKeptScope &) = delete;
};

// Narrows the slice [begin, end) of the list to the pairs whose leaf on
// the given side lies below node, moving them to its front, and returns
// their end. A node the index does not know keeps the whole slice (and
// *known, when given, says which).
uint32_t leafPairsNarrow(LeafPairs *index, LeafPairsSide side, const LayerNode *node, uint32_t begin,
                         uint32_t end, bool *known = nullptr);

// A place no node has: the node is not known to the list.
constexpr uint32_t kLeafPairsNoPlace = 0xFFFFFFFFu;
// Given as a parent's place where none is at hand: the node is looked up.
constexpr uint32_t kLeafPairsLookUp = 0xFFFFFFFEu;

// The same, for a child of the node at place parent (kLeafPairsLookUp where
// the parent's place is not at hand, or node is not a child of it): *place
// becomes the node's place, or kLeafPairsNoPlace where the list does not
// know it. A node below one the list does not know (parent
// kLeafPairsNoPlace) is a piece cut since, and not known either.
// With pastLeft, [begin, end) is what is left of a slice below the parent
// once its left child's pairs went to the front (see leafPairsIsLeft): for
// its right child they all stay, and none is moved or tested.
// Inline, as the look-up of the child's place next to its parent's: the
// descents narrow a slice at nearly every node pair they meet, most slices
// hold a few pairs, and the call cost about as much as the narrowing. The
// partition itself stays a call (inline at every narrowing, it cost more).
inline uint32_t leafPairsNarrowChild(LeafPairs *index, LeafPairsSide side, const LayerNode *node, uint32_t parent,
                                     uint32_t begin, uint32_t end, uint32_t *place, bool pastLeft = false);

// The place of node by the hash of the nodes' places (kLeafPairsNoPlace
// where the list does not know it); the first look-up fills the hash.
uint32_t leafPairsPlaceByHash(LeafPairs::Side *side, const LayerNode *node);

// The place of node: next to its parent's (a left child, or a right child
// where there is no left), at the parent's right, none below a leaf or a
// node the list does not know, or else by the hash.
inline uint32_t leafPairsPlaceOf(LeafPairs::Side *s, const LayerNode *node, uint32_t parent)
{
    if (node == nullptr || parent == kLeafPairsNoPlace)
        return kLeafPairsNoPlace;
    const size_t count = s->places.size();
    if (parent < count) {
        if (parent + 1 < count && s->places[parent + 1].node == node)
            return parent + 1;
        const uint32_t right = s->places[parent].right;
        if (right < count && s->places[right].node == node)
            return right;
        if (s->places[parent].leaf)
            return kLeafPairsNoPlace;
    }
    return leafPairsPlaceByHash(s, node);
}

// Moves the pairs of [begin, end) whose leaf on the side lies in the
// place's ranks to the front; returns their end. Which pairs lie below a
// node is as good as random to the branch predictor (a slice holds the
// pairs of a region, the ranks follow the keys), so the partition swaps
// every pair and advances by the test's outcome. The order within a part
// is free: a descent only counts a slice's pairs and takes a lone one.
uint32_t leafPairsPartition(LeafPairs *index, LeafPairsSide side, const LeafPairs::Place &place, uint32_t begin,
                            uint32_t end);

inline uint32_t leafPairsNarrowChild(LeafPairs *index, LeafPairsSide side, const LayerNode *node, uint32_t parent,
                                     uint32_t begin, uint32_t end, uint32_t *place, bool pastLeft)
{
    LeafPairs::Side *s = &index->sides[index->oneTree ? LEAF_PAIRS_A : side];
    *place = leafPairsPlaceOf(s, node, parent);
    if (*place == kLeafPairsNoPlace || begin == end)
        return end;
    if (pastLeft && parent < s->places.size() && *place == s->places[parent].right)
        return end;
    return leafPairsPartition(index, side, s->places[*place], begin, end);
}

// Whether the node at place child was, at the build, the left child of the
// node at place parent, and that node had a right child too: then the two
// split its leaves' ranks between them, and a pair below the parent that is
// not below the left child is below the right one.
inline bool leafPairsIsLeft(const LeafPairs *index, LeafPairsSide side, uint32_t parent, uint32_t child)
{
    const LeafPairs::Side *s = &index->sides[index->oneTree ? LEAF_PAIRS_A : side];
    if (parent >= s->places.size() || child != parent + 1)
        return false;
    const uint32_t right = s->places[parent].right;
    return right != kLeafPairsNoPlace && right != child;
}

// The place of the root a side was built from (kLeafPairsNoPlace for any
// other node): every listed pair lies below it.
inline uint32_t leafPairsRootPlace(const LeafPairs *index, LeafPairsSide side, const LayerNode *node)
{
    const LeafPairs::Side *s = &index->sides[index->oneTree ? LEAF_PAIRS_A : side];
    return !s->places.empty() && s->places[0].node == node ? 0 : kLeafPairsNoPlace;
}

// The leaf of a rank on a side, as at the build (it may since have been cut
// into a subtree of its pieces). Inline: asked for every lone pair.
inline LayerNode *leafPairsLeaf(const LeafPairs *index, LeafPairsSide side, uint32_t rank)
{
    const LeafPairs::Side *s = &index->sides[index->oneTree ? LEAF_PAIRS_A : side];
    return rank < s->leaves.size() ? s->leaves[rank] : nullptr;
}

// The way down from node to leaf, node first, leaf last, by the parent
// links (each checked against its parent's children); false when leaf is
// not below node.
bool leafPairsPathDown(const LayerNode *node, LayerNode *leaf, std::vector<LayerNode *> *path);

// How the searches that take the list (the pair descents, the overlap
// split) take it on this thread, for the tests that hold what they compare
// with it to what they compare by the boxes alone: the first ask after
// listAfter node pairs (0: never), taken whatever the boxes have shown, and
// again at four, sixteen, ... times as many; met, when given, is told every
// pair of elements compared, in order, as the search names them. Each
// search has its setter (loopSetDescentProbe, splitSetProbe).
struct LeafPairsProbe {
    long listAfter;
    void (*met)(void *context, const DesignElement *first, const DesignElement *second);
    void *context;
};

// Node pairs met by the pair descents of this process (each descent adds
// its count when it ends): the benches' measure of how well they prune.
uint64_t leafPairsNodeVisits(void);
void leafPairsCountVisits(uint64_t visits);
