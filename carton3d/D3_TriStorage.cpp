// D3_Triangulation's storage: the left-to-right list of active edges with
// the tree over it that finds a place among them, and the buffers and pools
// that a thread's triangulations hand on to each other.
#include "carton3d/D3_Triangulation.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// Active edges

D3_Triangulation::EdgeList::EdgeList()
{
    sentinel.previous = sentinel.next = &sentinel;
}

void D3_Triangulation::EdgeList::Replace(ActiveNode* node, ActiveNode* with)
{
    ActiveNode* parent = node->parent;
    if (!parent)
        root = with;
    else if (parent->left == node)
        parent->left = with;
    else
        parent->right = with;
    if (with)
        with->parent = parent;
}

void D3_Triangulation::EdgeList::Rotate(ActiveNode* child)
{
    // child moves up over its parent, the in-order sequence unchanged.
    ActiveNode* parent = child->parent;
    Replace(parent, child);
    if (parent->left == child) {
        parent->left = child->right;
        if (child->right)
            child->right->parent = parent;
        child->right = parent;
    } else {
        parent->right = child->left;
        if (child->left)
            child->left->parent = parent;
        child->left = parent;
    }
    parent->parent = child;
}

D3_Triangulation::EdgeList::iterator D3_Triangulation::EdgeList::insert(iterator position)
{
    ActiveNode* node = spare;
    if (node) {
        spare = node->next;
    } else {
        node = new (nodes.Take()) ActiveNode;
        node->slot = used;
        ++used;
        // The parity bytes grow a block at a time as well.
        if (parity.size() < static_cast<size_t>(used) * parityStride)
            parity.resize(nodes.Capacity() * parityStride);
    }
    node->edge = D3_TriEdge();
    node->inUse = true;
    node->left = node->right = nullptr;
    // xorshift: the tree's shape must not depend on anything outside.
    randomState ^= randomState << 13;
    randomState ^= randomState >> 17;
    randomState ^= randomState << 5;
    node->priority = randomState;
    ActiveNode* after = position.node;
    ActiveNode* before = after->previous;
    ++count;
    if (KeepTree()) {
        // In the tree: the left child of the node it goes before, or where
        // that has one, the right child of its predecessor (which then has
        // none).
        if (!root) {
            root = node;
            node->parent = nullptr;
        } else if (after != &sentinel && !after->left) {
            after->left = node;
            node->parent = after;
        } else {
            before->right = node;
            node->parent = before;
        }
        while (node->parent && node->parent->priority < node->priority)
            Rotate(node);
    }
    node->next = after;
    node->previous = before;
    before->next = node;
    after->previous = node;
    return iterator(node);
}

void D3_Triangulation::EdgeList::erase(iterator position)
{
    ActiveNode* node = position.node;
    --count;
    if (KeepTree()) {
        // Down to a leaf, keeping the priority order, then off the tree.
        while (node->left || node->right) {
            ActiveNode* child = !node->right                                   ? node->left
                                : !node->left                                  ? node->right
                                : node->left->priority > node->right->priority ? node->left
                                                                               : node->right;
            Rotate(child);
        }
        Replace(node, nullptr);
    }
    node->inUse = false;
    node->previous->next = node->next;
    node->next->previous = node->previous;
    node->next = spare;
    spare = node;
}

void D3_Triangulation::EdgeList::clear(size_t parityBytes)
{
    for (ActiveNode* node = sentinel.next; node != &sentinel; node = node->next)
        node->inUse = false;
    sentinel.previous = sentinel.next = &sentinel;
    root = nullptr;
    treeValid = true;
    sinceLookup = 0;
    count = 0;
    used = 0;
    nodes.Reset();
    spare = nullptr;
    parityStride = parityBytes;
}

bool D3_Triangulation::EdgeList::KeepTree()
{
    if (!treeValid)
        return false;
    // Past this many changes without a lookup, rebuilding the tree at the
    // next lookup costs less than keeping it.
    if (++sinceLookup > std::max<int32_t>(32, count / 4))
        treeValid = false;
    return treeValid;
}

void D3_Triangulation::EdgeList::BuildTree()
{
    // The tree of the list's order and the nodes' priorities is one tree
    // (the priorities differ): the one that keeping it would have given.
    // Built left to right, holding the path down the right side.
    spine.clear();
    for (ActiveNode* node = sentinel.next; node != &sentinel; node = node->next) {
        ActiveNode* below = nullptr;
        while (!spine.empty() && spine.back()->priority < node->priority) {
            below = spine.back();
            spine.pop_back();
        }
        node->left = below;
        if (below)
            below->parent = node;
        node->right = nullptr;
        node->parent = spine.empty() ? nullptr : spine.back();
        if (node->parent)
            node->parent->right = node;
        spine.push_back(node);
    }
    root = spine.empty() ? nullptr : spine.front();
    treeValid = true;
}

bool D3_Triangulation::EdgeList::Precedes(const ActiveNode* a, const ActiveNode* b)
{
    UseTree();
    // Ranks from the root: the path to each node read as left / right turns.
    // Treap depth is O(log k), so the paths are short.
    const auto depth = [](const ActiveNode* n) {
        int32_t d = 0;
        for (; n->parent; n = n->parent)
            ++d;
        return d;
    };
    int32_t depthA = depth(a), depthB = depth(b);
    const ActiveNode* fromA = nullptr;  // the child of the common ancestor on a's side
    const ActiveNode* fromB = nullptr;
    while (depthA > depthB) {
        fromA = a;
        a = a->parent;
        --depthA;
    }
    while (depthB > depthA) {
        fromB = b;
        b = b->parent;
        --depthB;
    }
    while (a != b) {
        fromA = a;
        fromB = b;
        a = a->parent;
        b = b->parent;
    }
    // a is the common ancestor now.
    if (!fromA)
        return fromB == a->right;  // a itself, b below it
    if (!fromB)
        return fromA == a->left;  // b itself, a below it
    return fromA == a->left;
}

// ---------------------------------------------------------------------------
// Storage kept between triangulations

struct D3_Triangulation::Recycled {
    std::vector<D3_Triangle> output;
    std::vector<D3_TriEvent*> events, pendingEvents, swept, mergeScratch;
    std::vector<uint8_t> flags;
    D3_TriPool<D3_TriEvent, kEventBlock> eventPool;
    D3_TriPool<D3_TriChain, 8> chainPool;
    D3_TriPool<D3_TriPathNode, 32> nodePool;
    D3_TriPool<ActiveNode, 16> activeNodes;
    std::vector<uint8_t> activeParity;
    std::vector<ActiveNode*> activeSpine;
    std::vector<QueuedCrossing> crossings;
    bool inUse = false;  // a live triangulation holds the buffers
};

namespace {

// One set a thread, kept while it is no larger than this: a one-off sweep of
// a hundred thousand points gives its memory back.
constexpr size_t kRecycledBytes = size_t(8) << 20;

template <typename T>
size_t BytesOf(const std::vector<T>& v)
{
    return v.capacity() * sizeof(T);
}

}  // namespace

void D3_Triangulation::EdgeList::SwapStorage(D3_TriPool<ActiveNode, 16>& otherNodes,
                                             std::vector<uint8_t>& otherParity,
                                             std::vector<ActiveNode*>& otherSpine)
{
    nodes.Swap(otherNodes);
    parity.swap(otherParity);
    spine.swap(otherSpine);
    used = 0;
    spare = nullptr;
}

// Exchanges this object's buffers and pools with the kept ones; what this
// object held is emptied first, so the kept set never holds records.
void D3_Triangulation::SwapStorage(Recycled& with)
{
    output.clear();
    events.clear();
    pendingEvents.clear();
    swept.clear();
    mergeScratch.clear();
    flags.clear();
    crossingQueue.clear();
    output.swap(with.output);
    events.swap(with.events);
    pendingEvents.swap(with.pendingEvents);
    swept.swap(with.swept);
    mergeScratch.swap(with.mergeScratch);
    flags.swap(with.flags);
    eventPool.Swap(with.eventPool);
    chainPool.Swap(with.chainPool);
    nodePool.Swap(with.nodePool);
    crossingQueue.SwapEntries(with.crossings);
    spareNodes = nullptr;
    active.SwapStorage(with.activeNodes, with.activeParity, with.activeSpine);
}

thread_local std::unique_ptr<D3_Triangulation::Recycled> D3_Triangulation::recycled;

void D3_Triangulation::TakeRecycled(D3_Triangulation& triangulation)
{
    if (recycled && !recycled->inUse) {
        triangulation.SwapStorage(*recycled);
        recycled->inUse = true;
        triangulation.tookRecycled = true;
    }
}

void D3_Triangulation::GiveRecycled(D3_Triangulation& triangulation)
{
    if (!triangulation.tookRecycled) {
        if (recycled)
            return;  // the thread keeps a set already
        recycled.reset(new (std::nothrow) Recycled);
        if (!recycled)
            return;
    }
    // The kept set goes back with what this triangulation grew it to.
    triangulation.SwapStorage(*recycled);
    recycled->inUse = false;
    const Recycled& kept = *recycled;
    const size_t bytes =
        BytesOf(kept.output) + BytesOf(kept.events) + BytesOf(kept.pendingEvents) + BytesOf(kept.swept) +
        BytesOf(kept.mergeScratch) + BytesOf(kept.flags) + BytesOf(kept.crossings) +
        kept.eventPool.Capacity() * sizeof(D3_TriEvent) + kept.chainPool.Capacity() * sizeof(D3_TriChain) +
        kept.nodePool.Capacity() * sizeof(D3_TriPathNode) + kept.activeNodes.Capacity() * sizeof(ActiveNode) +
        BytesOf(kept.activeParity) + BytesOf(kept.activeSpine);
    if (bytes > kRecycledBytes)
        recycled.reset();
}
