// Planar triangulation of regions bounded by several closed contours that may
// overlap, touch and cross. A line sweeps the plane in ascending y (then x);
// the edges it meets are kept left to right, every region between two
// neighbouring edges is asked through the virtual fill rule whether it is
// filled (given the parity of every contour there), and filled regions grow
// as monotone chains that emit triangles as soon as they turn convex. Edges
// of different contours, or of different rings of one contour, or of one
// ring inside both, that cross are split at a new vertex. A point that
// repeats its neighbour on a ring is dropped before the sweep, and a ring
// that passes a place exactly twice is taken as two rings touching there;
// a contour whose rings touch themselves or run along themselves, or that
// the sweep cannot order otherwise, is rebuilt (D3_TriRings.cpp), so that
// every input either gets triangles of positive area covering exactly the
// region its fill rule selects or fails.
//
// Output triangles are clockwise in the sweep plane, so their face normals
// point along the plane normal given to the constructor.
#pragma once

#include "carton3d/D3_Triangle.h"
#include "carton3d/D3_Vertex.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <random>
#include <unordered_map>
#include <vector>

class D3_Triangulation;
class D3_TriEdge;

// Raw storage for a block of pooled records, each constructed only when it
// is handed out: a small outline uses few of a block's slots, and building
// all of them up front would cost more than the sweep. The records are
// trivially destructible.
struct D3_TriRawDelete {
    void operator()(void* memory) const { ::operator delete(memory); }
};
template <typename T>
using D3_TriBlock = std::unique_ptr<T[], D3_TriRawDelete>;
template <typename T>
D3_TriBlock<T> D3_TriNewBlock(size_t count)
{
    return D3_TriBlock<T>(static_cast<T*>(::operator new(count * sizeof(T))));
}

// Slots for records handed out one at a time, from blocks that double in
// size from `First` records: a small outline allocates one small block, a
// large sweep a few, not one for every few records. Reset hands the same
// slots out again in the same order; the caller constructs each record in
// its slot.
template <typename T, size_t First>
class D3_TriPool {
public:
    void* Take()
    {
        if (current == blocks.size())
            blocks.push_back(D3_TriNewBlock<T>(BlockSize(current)));
        T* slot = &blocks[current][inBlock];
        if (++inBlock == BlockSize(current)) {
            ++current;
            inBlock = 0;
        }
        return slot;
    }
    void Reset() { current = inBlock = 0; }
    // Exchanges the blocks with another pool's; both start over.
    void Swap(D3_TriPool& other)
    {
        blocks.swap(other.blocks);
        Reset();
        other.Reset();
    }
    // Slots in all blocks allocated so far.
    size_t Capacity() const
    {
        const size_t doubled = std::min(blocks.size(), kDoublings);
        return First * ((size_t(1) << doubled) - 1) + BlockSize(kDoublings) * (blocks.size() - doubled);
    }

private:
    static constexpr size_t kDoublings = 3;  // the largest block holds First << 3 records
    static size_t BlockSize(size_t block) { return First << std::min(block, kDoublings); }
    std::vector<D3_TriBlock<T>> blocks;
    size_t current = 0;  // the block the next slot comes from
    size_t inBlock = 0;  // slots handed out of it
};

// One point of the sweep: a contour vertex, or one half of a crossing.
//
// Kinds: 0 start (both neighbours come later; firstNeighbour is the left one),
// 1 pass (firstNeighbour earlier, secondNeighbour later), 2 end (both earlier;
// firstNeighbour is the left one), 3 and 4 the two events of a crossing
// (kind 3 on the first edge's contour, kind 4 on the second's; firstNeighbour
// is the start of the lower part, secondNeighbour the end of the upper part).
class D3_TriEvent {
public:
    double sweepX = 0, sweepY = 0;
    D3_TriEvent* firstNeighbour = nullptr;
    D3_TriEvent* secondNeighbour = nullptr;
    int32_t kind = 0;
    D3_Vertex* vertex = nullptr;
    int32_t contour = 0;
    // The closed ring of the contour this event lies on, numbered from 0 per
    // triangulation; -1 until the sweep numbers it. Rings of one contour are
    // told apart by it wherever contours are by their number: at one place
    // the lower ring comes first, on an edge the point of a lower ring lies
    // left of it, so that rings that touch resolve as if slightly apart.
    int32_t ring = -1;
    // The order the triangulation made its events in. Where a choice between
    // two events must not depend on memory, it goes by this: the blocks of
    // events need not lie in memory in the order they were made.
    int32_t serial = -1;
    // The active edges that end here, as the sweep last set them (at most
    // two: both edges of an end event); stale once an edge moved on, which
    // the sweep tells by the edge's end. Overflow: a third was wanted, and
    // the edge is looked up by a scan instead.
    D3_TriEdge* endingEdges[2] = {nullptr, nullptr};
    bool endingOverflow = false;

    // Sweep order of a point (x, y, contour, ring) against an event: by y,
    // then x, then contour number, then ring (a ring below 0 leaves rings out).
    // IsAfter: the point comes after the event.
    static bool IsAfter(const D3_TriEvent* event, double x, double y, int32_t contour, int32_t ring = -1);
    static bool IsBefore(const D3_TriEvent* event, double x, double y, int32_t contour, int32_t ring = -1);
    // Records other as a neighbour of e along their contour and, with the
    // second neighbour, settles e's kind and which neighbour is the left one.
    static void Link(D3_TriEvent* e, D3_TriEvent* other);
};

// Contour first, then ring within one contour; a ring below 0 (a point given
// from outside the sweep) compares by contour alone.
inline bool D3_TriRankBelow(int32_t contour1, int32_t ring1, int32_t contour2, int32_t ring2)
{
    if (contour1 != contour2 || ring1 < 0 || ring2 < 0)
        return contour1 < contour2;
    return ring1 < ring2;
}

// Sign of (b - a) x (c - a), exactly: +1 counter-clockwise, -1 clockwise,
// 0 on one line (at once where two of the points are equal).
int D3_TriOrient(double ax, double ay, double bx, double by, double cx, double cy);

inline bool D3_TriEvent::IsAfter(const D3_TriEvent* event, double x, double y, int32_t contour, int32_t ring)
{
    if (y != event->sweepY)
        return y > event->sweepY;
    if (x != event->sweepX)
        return x > event->sweepX;
    return D3_TriRankBelow(event->contour, event->ring, contour, ring);
}

inline bool D3_TriEvent::IsBefore(const D3_TriEvent* event, double x, double y, int32_t contour, int32_t ring)
{
    if (y != event->sweepY)
        return y < event->sweepY;
    if (x != event->sweepX)
        return x < event->sweepX;
    return D3_TriRankBelow(contour, ring, event->contour, event->ring);
}

// The other event comes after the event in sweep order.
inline bool D3_TriComesAfter(const D3_TriEvent* event, const D3_TriEvent* other)
{
    return D3_TriEvent::IsAfter(event, other->sweepX, other->sweepY, other->contour, other->ring);
}

class D3_TriChain;

// An edge that crosses the sweep line.
class D3_TriEdge {
public:
    D3_TriEvent* from = nullptr;
    D3_TriEvent* to = nullptr;
    // x = slope * y + intercept; for a horizontal edge (dy = 0) the two x
    // values of its ends instead, from first.
    double slope = 0, intercept = 0;
    double firstX = 0, secondX = 0;
    bool horizontal = false;
    D3_TriChain* leftChain = nullptr;   // null: the region to the left is not filled
    D3_TriChain* rightChain = nullptr;  // null: the region to the right is not filled
    int32_t contour = 0;                // the contour of `to`
    int32_t ring = 0;                   // the ring of `to`

    void Set(D3_TriEvent* fromEvent, D3_TriEvent* toEvent);
    // True when the edge passes to the right of the point; a point on the edge
    // counts as left of it when its contour number (then ring) is lower than
    // the edge's, the same tie rule as the event order.
    bool IsRightOf(double x, double y, int32_t pointContour, int32_t pointRing = -1) const;
};

// One event on a chain's path.
struct D3_TriPathNode {
    D3_TriEvent* event;
    D3_TriPathNode* previous;
    D3_TriPathNode* next;
};

// A monotone region under construction: its path of events from front
// (left boundary) to back (right boundary), the part of the region below
// this path being triangulated already. Path nodes come from the owning
// triangulation's pool.
class D3_TriChain {
public:
    D3_TriPathNode* front = nullptr;
    D3_TriPathNode* back = nullptr;
    int32_t size = 0;
    D3_Triangulation* owner = nullptr;
    bool open = true;

    // Adds v on the left boundary and emits the triangles that became convex.
    static void AddFront(D3_TriChain* chain, D3_TriEvent* v);
    // Adds v on the right boundary and emits the triangles that became convex.
    static void AddBack(D3_TriChain* chain, D3_TriEvent* v);
    // D and B meet at v from left and right; D takes over B's path. B is left
    // empty for the caller to close.
    static void Merge(D3_TriChain* d, D3_TriChain* b, D3_TriEvent* v);
    // v starts an unfilled region inside J: J keeps the part left of v, the
    // returned new chain the part right of it. Null when memory runs out.
    static D3_TriChain* Split(D3_TriChain* j, D3_TriEvent* v);

private:
    // False (and the run marked as failed) for a closed chain.
    static bool Usable(D3_TriChain* chain);
    void Unlink(D3_TriPathNode* node);
};

class D3_Triangulation {
public:
    // Every event in sweep order; see SortedEvents.
    std::vector<D3_TriEvent*> events;
    D3_Vector uAxis, vAxis;  // both zero: the sweep works in texture coordinates
    int32_t contourCount = 0;
    bool checkCrossings = false;
    D3_VertexPool extraVertices;                 // made at edge crossings
    std::vector<D3_Triangle> output;             // the result
    D3_Vector projOrigin, projAxisU, projAxisV;  // projAxisU zero: no texture projection

    // Contour numbers run from 0 to kMaxContour; edges outside are ignored
    // (the parity flags take one byte per contour).
    static constexpr int32_t kMaxContour = (1 << 20) - 1;

    explicit D3_Triangulation(const D3_Vector& normal);
    virtual ~D3_Triangulation();
    D3_Triangulation(const D3_Triangulation&) = delete;
    D3_Triangulation& operator=(const D3_Triangulation&) = delete;

    // Fill rule: inside holds one parity byte per contour (contourCount of
    // them), set where the region lies inside that contour. The base rule
    // fills what lies inside contour 0, whatever other contours do.
    virtual bool IsFilled(const uint8_t* inside) const;

    // Every contour is given as its edges, each once, in any order; each vertex
    // of a contour joins exactly two of them. An edge from a vertex to itself
    // bounds nothing and is ignored, as is a contour outside 0..kMaxContour.
    // With perturb, each new event moves by at most 0.001 in x and y, each
    // triangulation its own way: the perturbed triangulations made after a
    // RestartPerturbations move their points as those made after the one
    // before did.
    void AddEdge(D3_Vertex* p, D3_Vertex* q, int32_t contour, bool perturb);
    // The event of the vertex on the contour that still waits for its second
    // edge, else a new one.
    D3_TriEvent* AddPoint(D3_Vertex* vertex, int32_t contour, bool perturb);
    static void RestartPerturbations();
    void SetTextureProjection(const D3_Vector& origin, const D3_Vector& axisU, const D3_Vector& axisV);

    // Runs the sweep; without append the output is emptied first. Returns the
    // number of triangles in output: triangles of positive area whose union
    // is the region the fill rule selects, 0 where that region is empty (or
    // no larger than rounding of the coordinates can tell from nothing).
    // Where rings touch or coincide, triangles of no area are left out, so
    // the count may fall below n + 2h - 2. -1 on failure, which empties
    // output (the triangles of earlier appended runs too): a point with no
    // finite position, a contour that is not closed, or rings that neither
    // the sweep nor their rebuild can order (crossings that do not settle,
    // edges out of order by more than rounding). Crossing events made by a
    // run stay for later runs, which need no crossing tests after the first
    // successful one. Points repeated on one ring that splitting it where
    // it passes a place twice does not part, or a sweep that fails, make the
    // events be rebuilt once (RebuildRings) and the sweep run again before
    // the run counts as failed.
    int32_t Triangulate(bool append);

    // Output triangle i, or with a texture projection set, a copy moved onto
    // the projection plane with texture coordinates in its axes. The copy and
    // its vertices belong to this object and stay valid until the next call.
    // Null when i is out of range.
    const D3_Triangle* GetTriangle(int32_t i);

    // The events in sweep order, with every point added so far in place.
    const std::vector<D3_TriEvent*>& SortedEvents();
    // (x, y) of a vertex in the sweep plane.
    void Project(const D3_Vertex* vertex, double& x, double& y) const;

private:
    friend class D3_TriChain;

    // The sweep's left-to-right order of active edges: a ring around a
    // sentinel for stepping to neighbours, and over it a treap (a binary
    // search tree balanced by random priorities) for finding a place among
    // k edges in O(log k). Each node keeps the parity of every contour in
    // the region right of its edge, so that no event rescans the edges left
    // of it. Nodes are pooled for the life of the object, so that a run
    // allocates nothing once the pool has grown.
    struct ActiveNode {
        D3_TriEdge edge;  // first: an edge pointer is its node's address
        ActiveNode* previous = nullptr;
        ActiveNode* next = nullptr;
        ActiveNode* parent = nullptr;
        ActiveNode* left = nullptr;
        ActiveNode* right = nullptr;
        uint32_t priority = 0;
        int32_t slot = 0;  // its place in the pool, and so in the parity bytes
        bool inUse = false;
    };
    class EdgeList {
    public:
        class iterator {
        public:
            using iterator_category = std::bidirectional_iterator_tag;
            using value_type = D3_TriEdge;
            using difference_type = std::ptrdiff_t;
            using pointer = D3_TriEdge*;
            using reference = D3_TriEdge&;
            iterator() = default;
            explicit iterator(ActiveNode* n) : node(n) {}
            D3_TriEdge& operator*() const { return node->edge; }
            D3_TriEdge* operator->() const { return &node->edge; }
            iterator& operator++()
            {
                node = node->next;
                return *this;
            }
            iterator& operator--()
            {
                node = node->previous;
                return *this;
            }
            bool operator==(const iterator& other) const { return node == other.node; }
            bool operator!=(const iterator& other) const { return node != other.node; }
            ActiveNode* node = nullptr;
        };
        EdgeList();
        EdgeList(const EdgeList&) = delete;
        EdgeList& operator=(const EdgeList&) = delete;
        iterator begin() { return iterator(sentinel.next); }
        iterator end() { return iterator(&sentinel); }
        // A new node with an empty edge before position.
        iterator insert(iterator position);
        void erase(iterator position);
        // Empties the list; every node then keeps `parityBytes` parity bytes.
        void clear(size_t parityBytes);
        // The first edge, from the left, for which rightOf holds, given that
        // it holds for every edge after that one too; end() for none.
        template <typename RightOf>
        iterator FirstRightOf(const RightOf& rightOf)
        {
            UseTree();
            ActiveNode* found = &sentinel;
            for (ActiveNode* node = root; node;) {
                if (rightOf(node->edge)) {
                    found = node;
                    node = node->left;
                } else {
                    node = node->right;
                }
            }
            return iterator(found);
        }
        // True when a comes before b from the left (both active).
        bool Precedes(const ActiveNode* a, const ActiveNode* b);
        // The parity bytes of the region right of the node's edge.
        uint8_t* Parity(const ActiveNode* node) { return parity.data() + node->slot * parityStride; }
        // Exchanges the node blocks and buffers with those kept aside; only
        // while the list is empty.
        void SwapStorage(D3_TriPool<ActiveNode, 16>& otherNodes, std::vector<uint8_t>& otherParity,
                           std::vector<ActiveNode*>& otherSpine);

    private:
        ActiveNode sentinel;
        ActiveNode* root = nullptr;
        D3_TriPool<ActiveNode, 16> nodes;
        int32_t used = 0;             // nodes handed out of the pool
        ActiveNode* spare = nullptr;  // erased nodes, linked through next
        uint32_t randomState = 0x9E3779B9u;
        std::vector<uint8_t> parity;
        size_t parityStride = 0;

        void Rotate(ActiveNode* child);
        void Replace(ActiveNode* node, ActiveNode* with);

        // The tree is kept while lookups come often. A long stretch of
        // changes without one (a row of start events beside each other, each
        // placed next to the last) leaves it stale instead, and the next
        // lookup rebuilds it from the list in one pass, which the changes
        // since the last lookup pay for.
        bool treeValid = true;
        int32_t sinceLookup = 0;  // changes since the last lookup
        int32_t count = 0;        // nodes in the list
        std::vector<ActiveNode*> spine;
        // True when a change must keep the tree; counts the change.
        bool KeepTree();
        void BuildTree();
        void UseTree()
        {
            if (!treeValid)
                BuildTree();
            sinceLookup = 0;
        }
    };

    // Up to this many events may wait for their second edge before the
    // lookup switches from a scan to a hash table; a caller that gives each
    // ring's edges in order keeps two per ring.
    static constexpr size_t kOpenScan = 16;
    struct OpenKey {
        const D3_Vertex* vertex;
        int32_t contour;
        bool operator==(const OpenKey& other) const
        {
            return vertex == other.vertex && contour == other.contour;
        }
    };
    struct OpenKeyHash {
        size_t operator()(const OpenKey& key) const;
    };

    // Events are never freed singly; the first block holds a panel's.
    static constexpr int32_t kEventBlock = 100;
    D3_TriPool<D3_TriEvent, kEventBlock> eventPool;
    int32_t eventCount = 0;
    // Points added since the list was last put in order, in the order added.
    std::vector<D3_TriEvent*> pendingEvents;
    int32_t pointEventCount = 0;  // events of contour points, not of crossings
    int64_t crossingCount = 0;
    int32_t highestContour = 0;
    bool invalidInput = false;  // a point that projects to no finite position
    int32_t ringCount = 0;      // rings numbered so far
    static constexpr int32_t kFirstRing = 1 << 30;

    // An edge as given (its two events' positions and vertices), which
    // RebuildRings reads back from the events.
    struct InputEdge {
        double x1, y1, x2, y2;
        D3_Vertex* p;
        D3_Vertex* q;
        int32_t contour;
    };
    bool ringsRebuilt = false;    // the events come from RebuildRings already
    bool perturbedInput = false;  // some event sweeps off its vertex's place
    // The events of (vertex, contour) that may still take a second edge: a
    // short list, or the table once the list grew past kOpenScan.
    std::vector<D3_TriEvent*> openList;
    std::unordered_map<OpenKey, D3_TriEvent*, OpenKeyHash> openEvents;
    // Its own generator, so that a perturbed retry does not depend on what
    // else the process draws; seeded on first use (AddEdge).
    std::unique_ptr<std::mt19937> perturbRandom;

    // State of one run. Chains and path nodes are pooled like events and
    // handed out again by every run.
    D3_TriPool<D3_TriChain, 8> chainPool;
    D3_TriPool<D3_TriPathNode, 32> nodePool;
    D3_TriPathNode* spareNodes = nullptr;  // freed nodes, linked through next
    std::vector<D3_TriEvent*> mergeScratch;
    int32_t openChainCount = 0;
    bool chainFault = false;
    size_t expectedTriangles = 0;  // what the output holds room for by this run's estimate

    // Where the sweep stands in the event order. A crossing found during a
    // run goes after the current event and before every later event at its
    // place or beyond, but never between the two events of another
    // crossing. Inserting it into the list of events would move the rest of
    // the list each time; instead the crossings wait in a queue of their
    // own, ordered by place and, at one place, the one found last first,
    // and the sweep takes from the queue or from the list, whichever comes
    // first (the queue on a tie). That is the same order exactly as long as
    // the list is in order of place, which it is unless crossings of an
    // earlier run were rounded out of place; such a list takes its
    // crossings directly.
    struct QueuedCrossing {
        double y, x;          // the place, read without touching the events
        D3_TriEvent* first;   // kind 3
        D3_TriEvent* second;  // kind 4, taken right after first
        int32_t next;         // the entry after it in its run; -1 for none
    };
    // Crossings are found in a few runs that each go up in sweep order (the
    // crossings right and left of each tooth of a serrated wall, met tooth
    // by tooth), so the queue keeps up to kRuns such runs as lists through
    // its entries: a crossing joins the run it follows, and the next one is
    // the first of the few runs' fronts. One that follows no run starts a
    // run, or past kRuns goes into the first one in its place.
    class CrossingQueue {
    public:
        bool empty() const { return runCount == 0; }
        // The crossing that comes first; the queue must not be empty.
        const QueuedCrossing& front() const { return entries[head[firstRun]]; }
        void push(const QueuedCrossing& crossing);
        void pop();
        void clear();
        void reserve(size_t count) { entries.reserve(count); }
        // Exchanges the entries' buffer with another; the queue is empty after.
        void SwapEntries(std::vector<QueuedCrossing>& other)
        {
            clear();
            entries.swap(other);
        }

    private:
        static constexpr int32_t kRuns = 4;
        std::vector<QueuedCrossing> entries;
        int32_t head[kRuns] = {};
        int32_t tail[kRuns] = {};
        int32_t runCount = 0;
        int32_t firstRun = 0;  // the run whose front comes first

        // a comes before b in sweep order.
        static bool Before(const QueuedCrossing& a, const QueuedCrossing& b)
        {
            if (a.y != b.y)
                return a.y < b.y;
            if (a.x != b.x)
                return a.x < b.x;
            return a.first->serial > b.first->serial;  // at one place the one found last comes first
        }
        void FindFirstRun();
    };
    CrossingQueue crossingQueue;
    size_t sweepNext = 0;                    // index in events of the next event the list gives
    D3_TriEvent* queuedSecond = nullptr;     // the second event of a crossing whose first was taken
    bool listKeepsNext = false;              // events[sweepNext] (the second of a crossing) comes next
    // How the run's crossings join the events: not settled until the first.
    enum class CrossingMode : uint8_t { Unsettled, Queued, Direct };
    CrossingMode crossingMode = CrossingMode::Unsettled;
    bool recordSwept = false;                // crossings were queued: swept holds every event taken so far
    std::vector<D3_TriEvent*> swept;         // the events in the order taken, once the queue was used
    std::vector<uint8_t> flags;
    EdgeList active;
    ActiveNode* lastStartEdge = nullptr;      // the right edge the last start event made
    ActiveNode* lastStartLeftEdge = nullptr;  // and its left edge
    // Past this many contours the parity bytes per active edge would cost
    // more memory than the rescans from the left that they save.
    static constexpr size_t kStoredParityLimit = 1024;
    bool storedParity = true;  // the nodes keep their regions' parity this run

    // The face normal of every output triangle (uAxis x vAxis); zero when
    // the sweep works in texture coordinates, where each is worked out.
    D3_Vector faceNormal;
    D3_Triangle emitted;  // the record every output triangle is copied from

    // GetTriangle's copies.
    D3_Vertex projectedCorners[3];
    D3_Triangle projectedTriangle;

    // A new event; the caller sets its place, vertex and contour. Inline,
    // as the node functions below: the sweep makes two at every crossing,
    // and the chains take and give back a node for every corner.
    D3_TriEvent* NewEvent()
    {
        // The slots stay when the events are rebuilt, and are used again.
        D3_TriEvent* event = new (eventPool.Take()) D3_TriEvent;
        event->serial = eventCount;
        ++eventCount;
        return event;
    }
    D3_TriEvent* FindOpenEvent(const D3_Vertex* vertex, int32_t contour) const;
    void ForgetOpenEvent(D3_TriEvent* event);
    D3_TriPathNode* NewNode(D3_TriEvent* event)
    {
        D3_TriPathNode* node = spareNodes;
        if (node)
            spareNodes = node->next;
        else
            node = new (nodePool.Take()) D3_TriPathNode;
        node->event = event;
        node->previous = node->next = nullptr;
        return node;
    }
    void FreeNode(D3_TriPathNode* node)
    {
        node->next = spareNodes;
        spareNodes = node;
    }
    void ResetRunStorage();
    // The buffers and pools of a triangulation that has ended, kept for the
    // next one the thread makes: a sweep of thousands of points needs a
    // megabyte or two, and handing it back to the allocator at every end
    // lets the heap shrink and grow again each time, page by page, which
    // can cost more than the sweep. Taken by the constructor, given back
    // (emptied) by the destructor.
    struct Recycled;
    static thread_local std::unique_ptr<Recycled> recycled;
    bool tookRecycled = false;  // this object holds the thread's kept buffers
    void SwapStorage(Recycled& with);
    static void TakeRecycled(D3_Triangulation& triangulation);
    static void GiveRecycled(D3_Triangulation& triangulation);
    // Numbers the rings of the pending events, then sorts them into the list.
    void MergePendingEvents();
    void NumberRing(D3_TriEvent* start);
    // True when two events of one ring lie at one place (a repeated point).
    bool HasRepeatedRingPoint() const;
    // Drops every contour point that repeats its neighbour along the ring (a
    // closing point written twice, any run of one point), so that only
    // rings that pass one place twice need the rebuild. A ring left with
    // all its points at one place bounds nothing and goes whole.
    void DropRepeatedPoints();
    // Takes out every pair of equal edges of one contour (two windows drawn
    // at one place, bays sharing a side, a flap drawn twice), joining the
    // rings they belonged to. Under any fill rule the pair bounds nothing:
    // crossing it turns its contour's parity over twice. A pair that shares
    // a further edge, or an edge of no length, is left to the rebuild.
    void CancelCoincidentEdges();
    // Removes the events marked dropped from the list.
    void RemoveDroppedEvents();
    // Gives the loop through start a fresh ring number; a loop of two
    // events (an edge out and back) is marked dropped instead, and true.
    bool NumberLoop(D3_TriEvent* start);
    // Where a ring passes a place exactly twice, joins its four edges there
    // the other way round, so that it falls into two rings that touch there
    // (an edge out and back, a ring of two points, goes whole): the sweep
    // takes rings that touch at a point, and only what is left repeated
    // needs the rebuild.
    void SplitRingsWherePassedTwice();
    // Replaces the events by rings that the sweep can take: per contour,
    // points at one place merged, edges split where they cross or touch
    // edges of the same contour, edges that cancel under the odd-even rule
    // dropped, and the rest traced into rings that do not cross; where
    // corners of them share a place, each sweeps a hair inside its own
    // sector (its vertex stays). The odd-even region of every contour stays
    // as it was. False, with nothing changed, when a contour is not closed or
    // the splitting does not settle.
    bool RebuildRings();
    int32_t RunSweep();
    D3_TriChain* NewChain();
    void CloseChain(D3_TriChain* chain);
    void Emit(D3_TriEvent* a, D3_TriEvent* b, D3_TriEvent* c);
    // False for a triangle whose vertices (not their sweep places) are on one
    // line.
    bool HasArea(const D3_TriEvent* a, const D3_TriEvent* b, const D3_TriEvent* c) const;
    // Re-labels the region right of `start`: every edge from `start` on takes
    // `replacement` as left chain, and as right chain while that was `old`.
    static void RelabelRight(EdgeList::iterator start, EdgeList::iterator end, D3_TriChain* old,
                             D3_TriChain* replacement);
    // Records the node as an active edge that ends at its edge's end event.
    static void RegisterEnd(D3_TriEdge* edge);
    // The first active edge from the left that ends at v; end() for none.
    EdgeList::iterator EdgeEndingAt(D3_TriEvent* v);
    // The parity of every contour in the region right of the edge (or left
    // of every edge, at end()), into flags.
    void ParityRightOf(EdgeList::iterator edge);
    bool StartEvent(D3_TriEvent* v);
    bool PassEvent(D3_TriEvent* v, EdgeList::iterator w);
    bool EndEvent(D3_TriEvent* v, EdgeList::iterator w);
    bool CrossingEvent(D3_TriEvent* v, EdgeList::iterator w);
    // Tests two neighbouring active edges for a crossing and splits them at
    // it. False when they overlap on one line and cannot be ordered, when
    // they are out of order by more than rounding, or when crossings run
    // away: the run cannot be trusted then.
    bool CheckCrossing(D3_TriEdge* e1, D3_TriEdge* e2);
    bool CheckLeft(EdgeList::iterator edge);
    bool CheckRight(EdgeList::iterator edge);
    // Splits both edges at (x, y), t1 and t2 along them, with a new vertex
    // blended from both. False when crossings run away or memory runs out.
    bool SplitAt(double x, double y, double t1, double t2, D3_TriEdge* e1, D3_TriEdge* e2);
    void InsertCrossing(double x, double y, D3_Vertex* vertex, D3_TriEdge* e1, D3_TriEdge* e2);
    // The event the sweep handles next, without taking it; null past the last.
    D3_TriEvent* PeekEvent() const;
    // Takes the next event in sweep order; null past the last. Until the
    // run queues a crossing, that is the next one of the list.
    D3_TriEvent* TakeEvent()
    {
        if (!recordSwept)
            return sweepNext < events.size() ? events[sweepNext++] : nullptr;
        return TakeFromQueueOrList();
    }
    D3_TriEvent* TakeFromQueueOrList();
    // True when the queued crossing comes next rather than events[sweepNext].
    bool QueueFirst() const
    {
        if (crossingQueue.empty())
            return false;
        const QueuedCrossing& front = crossingQueue.front();
        return sweepNext >= events.size() || !D3_TriEvent::IsAfter(events[sweepNext], front.x, front.y, -1);
    }
    // Puts every event of the run, crossings included, into events in the
    // order the sweep took (or would take) them.
    void SettleEventOrder();
    // Ends a failed sweep, leaving the output to the caller.
    int32_t AbortRun();
    int32_t Fail();
};
