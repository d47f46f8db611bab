// Edge graph of a layer for the loop finder (see edgegraph.h). The builder
// walks the layer once in layer order and chains each free element forwards
// and backwards through points where exactly one other element meets it;
// where the chain stops, it becomes an edge between two vertices.
//
// Layers of 10^5 elements go through here, so nothing scans the layer or
// the vertex list per element: the layer walk resumes where it stopped, the
// ends of the layer's elements and the builder's vertices are found through
// point hashes, and the connected-component labels are merged by union-find
// (a merge relabels every vertex of the absorbed label, exactly as walking
// all vertices would).
#include "designlib/loops/edgegraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "designlib/doc/chain.h"
#include "designlib/doc/curve.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/cisect.h"
#include "designlib/planar/msplit.h"
#include "designlib/planar/pointcell.h"
#include "designlib/doc/query.h"
#include "designlib/core/xform.h"

// ---- Element marks --------------------------------------------------------------------

static bool isCurve(const DesignElement *e)
{
    return e != nullptr && (e->kind == ELEM_LINE || e->kind == ELEM_BEZIER);
}

static int16_t unmarkedType(int16_t lineType)
{
    if (lineType >= LOOP_SPLIT_MARK && lineType < LOOP_BRIDGE_PAIR_TYPE)
        return static_cast<int16_t>(lineType - LOOP_SPLIT_MARK);
    return lineType;
}

static void clearMark(DesignElement *e)
{
    e->lineType = unmarkedType(e->lineType);
}

static int16_t penWeightOf(const DesignElement *e)
{
    if (e->kind == ELEM_LINE)
        return e->line.penWeight;
    if (e->kind == ELEM_BEZIER)
        return e->bezier.penWeight;
    return 0;
}

bool loopTypeUndirected(int16_t lineType)
{
    int16_t t = unmarkedType(lineType);
    return !(t == 10 || t == 12 || (t >= 41 && t <= 80));
}

bool loopIsLeftOutBridge(const DesignElement *element)
{
    return element != nullptr && unmarkedType(element->lineType) == kLineTypeBridge &&
           penWeightOf(element) != LOOP_BRIDGE_PAIR_TYPE;
}

void loopClearSplitMarks(DesignElement *list)
{
    for (DesignElement *e = list; e != nullptr; e = e->next)
        clearMark(e);
}

// ---- Point hashing ----------------------------------------------------------------------

// Cells of twice the coincidence tolerance: the points that are the same as
// p within 0.005 in x and in y lie in the cells met by the square of
// half-width `reach` around p (below). That square is a little wider than a
// cell, so it can meet three cells on an axis.
#define LOOP_CELL_SIZE (2.0 * GEOM_TOL)

// pointCellOf without the library floor: in the range where the cast is
// exact, truncating and stepping down below zero is the floor; elsewhere
// (and for NaN) pointCellOf itself answers.
static int64_t cellOf(double v)
{
    double q = v / LOOP_CELL_SIZE;
    if (!(q > -1e15 + 1 && q < 1e15))
        return pointCellOf(v, LOOP_CELL_SIZE);
    int64_t cell = static_cast<int64_t>(q);
    if (static_cast<double>(cell) > q)
        cell--;
    return cell;
}

static uint64_t cellKey(int64_t cx, int64_t cy)
{
    return pointCellKey(cx, cy);
}

static uint64_t pointKey(const Point2 *p)
{
    return cellKey(cellOf(p->x), cellOf(p->y));
}

template <typename Visit>
static void visitNeighbourCells(const Point2 *p, Visit visit)
{
    // A little wider than the tolerance: the point test rounds in float.
    const double reach = 1.01 * GEOM_TOL;
    int64_t x0 = cellOf(p->x - reach), x1 = cellOf(p->x + reach);
    int64_t y0 = cellOf(p->y - reach), y1 = cellOf(p->y + reach);
    for (int64_t cx = x0; cx <= x1; cx++)
        for (int64_t cy = y0; cy <= y1; cy++)
            visit(cellKey(cx, cy));
}

// Values filed by cell: one table slot per cell heading a chain of entries
// in a flat array. The table is open-addressed (linear probing over a power
// of two slots, kept at most half full), so filing 10^5 points costs no
// allocation per cell and dropping the index frees two arrays; a slot keeps
// its key and head together, an entry its value and link, so that a probe
// and a step along a chain read one place each.
struct CellChains {
    struct Slot {
        uint64_t key;
        int head;  // first entry, -1 for a free slot
    };
    struct Entry {
        int value;
        int next;
    };
    std::vector<Slot> slots;
    std::vector<Entry> entries;
    size_t cellCount = 0;
    int bits = 0;

    // Room for about `cells` cells without growing.
    void reserve(size_t cells)
    {
        int want = 6;
        while ((size_t(1) << want) < 2 * cells + 2)
            want++;
        if (want > bits)
            rehash(want);
        entries.reserve(cells);
    }
    void add(uint64_t key, int v)
    {
        if (2 * (cellCount + 1) > slots.size())
            rehash(bits < 6 ? 6 : bits + 1);
        Slot &slot = slots[find(key)];
        if (slot.head < 0) {
            slot.key = key;
            cellCount++;
        }
        entries.push_back({v, slot.head});
        slot.head = static_cast<int>(entries.size()) - 1;
    }
    template <typename Visit>
    void visit(uint64_t key, Visit visit) const
    {
        if (slots.empty())
            return;
        for (int i = slots[find(key)].head; i >= 0; i = entries[i].next)
            visit(entries[i].value);
    }

private:
    // The key's slot, or the free slot where it would go.
    size_t find(uint64_t key) const
    {
        const size_t mask = slots.size() - 1;
        size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        while (slots[i].head >= 0 && slots[i].key != key)
            i = (i + 1) & mask;
        return i;
    }
    void rehash(int newBits)
    {
        std::vector<Slot> old;
        old.swap(slots);
        bits = newBits;
        slots.assign(size_t(1) << bits, Slot{0, -1});
        for (const Slot &s : old)
            if (s.head >= 0)
                slots[find(s.key)] = s;
    }
};

// ---- The layer walk ----------------------------------------------------------------------

struct LoopWalkItem {
    DesignElement *element;  // null for a group marker
    int16_t group;           // the marker's number
    Point2 start, end;       // the element's ends
};

struct LoopLayerWalk {
    LayerNode *tree;
    std::vector<LoopWalkItem> items;
    size_t cursor;
    // End points of the curve elements: cell -> positions in items.
    CellChains ends;
    std::vector<int> found;  // scratch of loopCandidatesAt
};

static void collectByQuery(LayerNode *tree, std::vector<LoopWalkItem> *items);

static LoopWalkItem curveItem(DesignElement *e)
{
    LoopWalkItem item = {e, 0, {0, 0}, {0, 0}};
    elemStart(e, &item.start);
    elemEnd(e, &item.end);
    return item;
}

// The curve elements of a tree without layers, in the order the
// whole-layer query gives them: with no layer node there are no markers,
// nothing is pruned and its default filter passes every element but a
// group end, so the query is a walk of the leaves, left before right, that
// does not go below a branch without a left child. False (the items left
// as they were) for a tree the query must walk: one with a layer node, or a
// group element in a leaf.
static bool collectPlainTree(LayerNode *tree, std::vector<LoopWalkItem> *items)
{
    const size_t first = items->size();
    std::vector<LayerNode *> stack{tree};
    while (!stack.empty()) {
        LayerNode *x = stack.back();
        stack.pop_back();
        if (x->info != nullptr) {
            items->resize(first);
            return false;
        }
        if (x->type == NODE_LEAF) {
            DesignElement *e = x->element;
            if (e == nullptr)
                continue;
            if (e->kind == ELEM_GROUP || e->kind == ELEM_GROUP_END) {
                items->resize(first);
                return false;
            }
            if (isCurve(e))
                items->push_back(curveItem(e));
            continue;
        }
        if (x->left == nullptr)
            continue;
        if (x->right != nullptr)
            stack.push_back(x->right);
        stack.push_back(x->left);
    }
    return true;
}

// The items' storage of the last walk closed on this thread: a graph build
// opens a walk over thousands of elements many times per fold, and growing
// the list from empty each time copies it a dozen times over. A walk opened
// while another is open finds it taken and grows its own.
static thread_local std::vector<LoopWalkItem> tSpareItems;

LoopLayerWalk *loopLayerWalkOpen(LayerNode *tree)
{
    if (tree == nullptr)
        return nullptr;
    LoopLayerWalk *walk = new (std::nothrow) LoopLayerWalk();
    if (walk == nullptr)
        return nullptr;
    walk->tree = tree;
    walk->cursor = 0;
    walk->items.swap(tSpareItems);
    walk->items.clear();
    if (!collectPlainTree(tree, &walk->items))
        collectByQuery(tree, &walk->items);
    size_t curves = 0;
    for (const LoopWalkItem &item : walk->items)
        curves += item.element != nullptr;
    walk->ends.reserve(curves * 2);
    for (size_t position = 0; position < walk->items.size(); position++) {
        const LoopWalkItem &item = walk->items[position];
        if (item.element == nullptr)
            continue;
        uint64_t ks = pointKey(&item.start);
        uint64_t kt = pointKey(&item.end);
        walk->ends.add(ks, static_cast<int>(position));
        if (kt != ks)
            walk->ends.add(kt, static_cast<int>(position));
    }
    return walk;
}

// The curve elements and group markers of the layer by the whole-layer
// query (markers made by the query are freed).
static void collectByQuery(LayerNode *tree, std::vector<LoopWalkItem> *items)
{
    ElementQuery *q = nullptr;
    queryOpenLayer(tree, nullptr, GEOM_TOL, xformIdentity(), &q);
    DesignElement *e;
    while ((q = queryNext(&q, &e)) != nullptr) {
        if (e == nullptr)
            continue;
        if (e->kind == ELEM_GROUP || e->kind == ELEM_GROUP_END) {
            // Markers are made by the query for us; only a group begin
            // carries a number.
            if (e->kind == ELEM_GROUP)
                items->push_back({nullptr, e->lineType, {0, 0}, {0, 0}});
            elemFree(&e);
            continue;
        }
        if (isCurve(e))
            items->push_back(curveItem(e));
    }
}

void loopLayerWalkClose(LoopLayerWalk **walk)
{
    if (walk == nullptr || *walk == nullptr)
        return;
    std::vector<LoopWalkItem> &items = (*walk)->items;
    if (items.capacity() > tSpareItems.capacity())
        items.swap(tSpareItems);
    delete *walk;
    *walk = nullptr;
}

DesignElement *loopNextFree(LoopLayerWalk *walk, int16_t *group)
{
    if (walk == nullptr)
        return nullptr;
    while (walk->cursor < walk->items.size()) {
        LoopWalkItem &item = walk->items[walk->cursor++];
        if (item.element == nullptr) {
            if (item.group >= LOOP_GROUP_FIRST && item.group <= LOOP_GROUP_LAST && group != nullptr)
                *group = item.group;
            continue;
        }
        DesignElement *e = item.element;
        clearMark(e);
        if (loopIsLeftOutBridge(e)) {
            e->orderKey = 0;
            continue;
        }
        if (e->orderKey != 0)
            return e;
    }
    return nullptr;
}

// Whether an element with ends s and t has an end at p.
static bool touchesAt(const Point2 &s, const Point2 &t, const Point2 *p, bool *startsHere, bool *endsHere)
{
    *startsHere = geomSamePoint(&s, p);
    *endsHere = geomSamePoint(&t, p);
    return *startsHere || *endsHere;
}

static bool isCandidate(const DesignElement *e, bool startsHere, bool endsHere, bool backward)
{
    if (e->orderKey == 0 || loopIsLeftOutBridge(e))
        return false;
    if (loopTypeUndirected(e->lineType))
        return true;
    return backward ? endsHere : startsHere;
}

void loopCandidatesAt(LayerNode *tree, LoopLayerWalk *walk, const Point2 *point, bool backward,
                      const DesignElement *excluded, DesignElement **candidates, int *count)
{
    *candidates = nullptr;
    *count = 0;
    DesignElement *tail = nullptr;
    auto consider = [&](DesignElement *e, const Point2 &s, const Point2 &t) {
        if (e == excluded || !isCurve(e))
            return;
        bool startsHere, endsHere;
        if (!touchesAt(s, t, point, &startsHere, &endsHere))
            return;
        (*count)++;
        if (!isCandidate(e, startsHere, endsHere, backward))
            return;
        e->next = nullptr;
        if (tail == nullptr)
            *candidates = e;
        else
            tail->next = e;
        tail = e;
    };
    if (walk != nullptr && walk->tree == tree) {
        std::vector<int> &positions = walk->found;
        positions.clear();
        visitNeighbourCells(point, [&](uint64_t key) {
            walk->ends.visit(key, [&](int position) { positions.push_back(position); });
        });
        // Layer order, each element once (both of its ends may be listed).
        // The lists are a handful long: sorted by insertion.
        for (size_t i = 1; i < positions.size(); i++) {
            int v = positions[i];
            size_t j = i;
            for (; j > 0 && positions[j - 1] > v; j--)
                positions[j] = positions[j - 1];
            positions[j] = v;
        }
        int previous = -1;
        for (int position : positions) {
            if (position == previous)
                continue;
            previous = position;
            const LoopWalkItem &item = walk->items[position];
            consider(item.element, item.start, item.end);
        }
        return;
    }
    if (tree == nullptr)
        return;
    DesignElement *probe = elemNewLine(point, point);
    if (probe == nullptr)
        return;
    ElementQuery *q = nullptr;
    queryOpenLayer(tree, probe, GEOM_TOL, xformIdentity(), &q);
    DesignElement *e;
    while ((q = queryNext(&q, &e)) != nullptr) {
        if (e == nullptr)
            continue;
        Point2 s = {0, 0}, t = {0, 0};
        elemStart(e, &s);
        elemEnd(e, &t);
        consider(e, s, t);
    }
    elemFree(&probe);
}

DesignElement *loopTakeCandidate(DesignElement *element)
{
    if (element == nullptr)
        return nullptr;
    element->orderKey = 0;
    DesignElement *copy = elemCopy(element);
    if (copy != nullptr)
        copy->next = nullptr;
    return copy;
}

// ---- Vertices ----------------------------------------------------------------------------

// The builder's vertices by cell, each with its creation number, so that of
// several vertices at one point the newest (the first in the list) is found.
struct NodeIndex {
    CellChains cells;                // cell -> creation number
    std::vector<LoopVertex *> made;  // by creation number
};

static LoopVertex *findNode(LoopVertex *nodes, const Point2 *point, NodeIndex *index)
{
    if (index == nullptr) {
        for (LoopVertex *v = nodes; v != nullptr; v = v->next)
            if (geomSamePoint(&v->point, point))
                return v;
        return nullptr;
    }
    int best = -1;
    visitNeighbourCells(point, [&](uint64_t key) {
        index->cells.visit(key, [&](int number) {
            if (number > best && geomSamePoint(&index->made[number]->point, point))
                best = number;
        });
    });
    return best >= 0 ? index->made[best] : nullptr;
}

static LoopVertex *attach(LoopEdge *edge, const Point2 *point, LoopVertex **nodes, NodeIndex *index)
{
    LoopVertex *v = findNode(*nodes, point, index);
    if (v == nullptr) {
        loopVertexTake(&v);
        if (v == nullptr)
            return nullptr;
        v->point = *point;
        v->next = *nodes;
        *nodes = v;
        if (index != nullptr) {
            index->cells.add(pointKey(point), static_cast<int>(index->made.size()));
            index->made.push_back(v);
        }
    }
    edge->vertex = v;
    edge->nextAtVertex = v->edges;
    v->edges = edge;
    if (v->edgeCount < INT16_MAX)
        v->edgeCount++;
    return v;
}

LoopVertex *loopNodeAttach(LoopEdge *edge, const Point2 *point, LoopVertex **nodes)
{
    if (edge == nullptr || point == nullptr || nodes == nullptr)
        return nullptr;
    return attach(edge, point, nodes, nullptr);
}

// ---- Building ------------------------------------------------------------------------------

// Union-find over the component labels; the working label of a vertex is
// kept in its word while building.
struct Labels {
    std::vector<int> parent{0};  // label 0 = none

    int find(int label)
    {
        while (parent[label] != label) {
            parent[label] = parent[parent[label]];
            label = parent[label];
        }
        return label;
    }
    int fresh()
    {
        parent.push_back(static_cast<int>(parent.size()));
        return static_cast<int>(parent.size()) - 1;
    }
};

static void labelEdge(LoopVertex *s, LoopVertex *e, Labels *labels)
{
    int a = s->word > 0 ? labels->find(s->word) : 0;
    int b = e->word > 0 ? labels->find(e->word) : 0;
    if (a <= 0 && b >= 1) {
        s->word = b;
    } else if (a > 0) {
        e->word = a;
        if (b >= 1 && b != a)
            labels->parent[b] = a;
    } else {
        int label = labels->fresh();
        s->word = label;
        e->word = label;
    }
}

// Pushes the edge's two halves on the list, attached at S and E.
static bool makeEdge(DesignElement *chain, const Point2 *s, const Point2 *e, LoopEdge **edges,
                     LoopVertex **nodes, NodeIndex *index, Labels *labels)
{
    LoopEdge *h1 = nullptr, *h2 = nullptr;
    loopEdgeTake(&h1);
    loopEdgeTake(&h2);
    if (h1 == nullptr || h2 == nullptr) {
        loopEdgeGive(&h1);
        loopEdgeGive(&h2);
        elemFreeList(&chain);
        return false;
    }
    LoopVertex *vs = attach(h1, s, nodes, index);
    LoopVertex *ve = vs != nullptr ? attach(h2, e, nodes, index) : nullptr;
    h1->elements = chain;
    h1->partner = h2;
    h2->partner = h1;
    h2->next = *edges;
    h1->next = h2;
    *edges = h1;
    if (vs == nullptr || ve == nullptr)
        return false;
    labelEdge(vs, ve, labels);
    return true;
}

void loopBuildGraph(LayerNode *tree, int one, int16_t *group, LoopEdge **edges, LoopVertex **nodes)
{
    (void)one;
    if (group != nullptr)
        *group = LOOP_GROUP_NONE;
    if (edges == nullptr || nodes == nullptr)
        return;
    LoopLayerWalk *walk = loopLayerWalkOpen(tree);
    if (walk == nullptr)
        return;
    NodeIndex index;
    Labels labels;
    int16_t groupNumber = LOOP_GROUP_NONE;
    DesignElement *current = loopNextFree(walk, &groupNumber);
    while (current != nullptr) {
        DesignElement *chain = loopTakeCandidate(current);
        if (chain == nullptr)
            break;
        DesignElement *chainTail = chain;
        Point2 s, e;
        elemStart(chain, &s);
        elemEnd(chain, &e);

        // Forward through points where exactly one other element meets.
        DesignElement *lastAtEnd = current;
        DesignElement *leftover = nullptr;
        for (;;) {
            DesignElement *candidates;
            int count;
            loopCandidatesAt(tree, walk, &e, false, lastAtEnd, &candidates, &count);
            loopClearSplitMarks(candidates);
            if (candidates == nullptr || count != 1) {
                leftover = candidates;
                break;
            }
            DesignElement *copy = loopTakeCandidate(candidates);
            if (copy == nullptr)
                break;
            Point2 ce;
            elemEnd(copy, &ce);
            if (geomSamePoint(&ce, &e))
                elemReverse(copy);
            chainTail->next = copy;
            chainTail = copy;
            elemEnd(copy, &e);
            lastAtEnd = candidates;
        }

        // Backward from the chain's start.
        DesignElement *lastAtStart = current;
        for (;;) {
            DesignElement *candidates;
            int count;
            loopCandidatesAt(tree, walk, &s, true, lastAtStart, &candidates, &count);
            loopClearSplitMarks(candidates);
            if (candidates == nullptr || count != 1)
                break;
            DesignElement *copy = loopTakeCandidate(candidates);
            if (copy == nullptr)
                break;
            Point2 cs;
            elemStart(copy, &cs);
            if (geomSamePoint(&cs, &s))
                elemReverse(copy);
            copy->next = chain;
            chain = copy;
            elemStart(copy, &s);
            lastAtStart = candidates;
        }

        if (!makeEdge(chain, &s, &e, edges, nodes, &index, &labels))
            break;
        if (leftover != nullptr && leftover->orderKey != 0)
            current = leftover;
        else
            current = loopNextFree(walk, &groupNumber);
    }
    // The walk runs to the layer's end so that the last marker counts and
    // every element loses its split mark.
    while (loopNextFree(walk, &groupNumber) != nullptr) {}
    loopLayerWalkClose(&walk);
    for (LoopVertex *v = *nodes; v != nullptr; v = v->next) {
        int label = v->word > 0 ? labels.find(v->word) : 0;
        v->word = label;
        v->label = static_cast<int16_t>(label > INT16_MAX ? INT16_MAX : label);
    }
    if (group != nullptr)
        *group = groupNumber;
}

// ---- Editing ----------------------------------------------------------------------------

void loopEdgeDetach(LoopEdge *edge)
{
    if (edge == nullptr || edge->vertex == nullptr)
        return;
    LoopVertex *v = edge->vertex;
    for (LoopEdge **link = &v->edges; *link != nullptr; link = &(*link)->nextAtVertex) {
        if (*link == edge) {
            *link = edge->nextAtVertex;
            if (v->edgeCount > 0)
                v->edgeCount--;
            break;
        }
    }
    edge->nextAtVertex = nullptr;
}

void loopEdgeUnlink(LoopEdge *edge, LoopEdge **edges)
{
    if (edge == nullptr || edges == nullptr)
        return;
    for (LoopEdge **link = edges; *link != nullptr; link = &(*link)->next) {
        if (*link == edge) {
            *link = edge->next;
            edge->next = nullptr;
            return;
        }
    }
}

void loopEdgeRemove(LoopEdge *edge, LoopEdge **edges)
{
    if (edge == nullptr)
        return;
    LoopEdge *partner = edge->partner;
    elemFreeList(&edge->elements);
    loopEdgeDetach(edge);
    loopEdgeUnlink(edge, edges);
    if (partner != nullptr && partner != edge) {
        elemFreeList(&partner->elements);
        loopEdgeDetach(partner);
        loopEdgeUnlink(partner, edges);
        loopEdgeGive(&partner);
    }
    loopEdgeGive(&edge);
}

// The records stay in the list until the sweep, so that removing many
// edges costs one pass over the list.
void loopEdgeRemoveDeferred(LoopEdge *edge, std::unordered_set<LoopEdge *> *removed)
{
    LoopEdge *halves[2] = {edge, edge->partner};
    for (LoopEdge *h : halves) {
        if (h == nullptr || removed->count(h) != 0)
            continue;
        elemFreeList(&h->elements);
        loopEdgeDetach(h);
        removed->insert(h);
    }
}

void loopEdgeSweepRemoved(LoopEdge **edges, const std::unordered_set<LoopEdge *> &removed)
{
    if (removed.empty())
        return;
    LoopEdge **link = edges;
    while (*link != nullptr) {
        LoopEdge *h = *link;
        if (removed.count(h) != 0) {
            *link = h->next;
            loopEdgeGive(&h);
        } else {
            link = &h->next;
        }
    }
}

// Copies of the half's chain in its own direction (the partner's reversed
// when it holds none).
static DesignElement *chainCopy(const LoopEdge *edge)
{
    if (edge->elements != nullptr)
        return elemCopyList(edge->elements);
    if (edge->partner == nullptr)
        return nullptr;
    DesignElement *copy = elemCopyList(edge->partner->elements);
    elemReverseList(&copy);
    return copy;
}

static bool nonAdjacentCross(DesignElement *loop)
{
    std::vector<DesignElement *> items;
    std::vector<BBox> boxes;
    for (DesignElement *e = loop; e != nullptr; e = e->next) {
        BBox box;
        geomBBoxEmpty(&box);
        elemBBox(e, &box);
        items.push_back(e);
        boxes.push_back(box);
    }
    size_t m = items.size();
    for (size_t i = 0; i < m; i++) {
        for (size_t j = i + 2; j < m; j++) {
            if (i == 0 && j == m - 1)
                continue;
            // Touching boxes still count: loopIntersect reports touching ends.
            if (!splitBoxesOverlap(&boxes[i], &boxes[j], GEOM_TOL))
                continue;
            CurveHit hits[CURVE_HIT_MAX];
            int16_t count = 0;
            loopIntersect(items[i], items[j], &count, hits);
            if (count > 0)
                return true;
        }
    }
    return false;
}

static bool isDuplicate(const LoopEdge *h1, const LoopEdge *h2)
{
    DesignElement *l1 = chainCopy(h1);
    DesignElement *l2 = chainCopy(h2);
    elemReverseList(&l2);
    bool duplicate = false;
    if (l1 != nullptr && l2 != nullptr) {
        float length1 = elemListLength(l1);
        float length2 = elemListLength(l2);
        BBox box2;
        elemListBBox(l2, &box2);
        DesignElement *loop = l1;
        elemConcat(l2, &loop);
        l2 = nullptr;
        l1 = loop;
        if (std::fabs(length1 - length2) < GEOM_TOL &&
            std::fabs(chainSignedArea(loop)) < GEOM_TOL * length1 && !nonAdjacentCross(loop)) {
            BBox loopBox;
            elemListBBox(loop, &loopBox);
            duplicate = geomSameBBox(&loopBox, &box2);
        }
    }
    elemFreeList(&l1);
    elemFreeList(&l2);
    return duplicate;
}

void loopRemoveDuplicateEdges(LoopEdge **edges, LoopVertex **nodes, int *count)
{
    if (count != nullptr)
        *count = 0;
    if (edges == nullptr || nodes == nullptr)
        return;
    std::unordered_set<LoopEdge *> removed;
    int removedCount = 0;
    for (LoopVertex *v = *nodes; v != nullptr; v = v->next) {
        bool done = false;
        for (LoopEdge *h1 = v->edges; h1 != nullptr && !done; h1 = h1->nextAtVertex) {
            if (h1->partner == nullptr)
                continue;
            for (LoopEdge *h2 = h1->nextAtVertex; h2 != nullptr; h2 = h2->nextAtVertex) {
                // Two halves of one closed edge are no duplicate of each other.
                if (h2 == h1->partner || h2->partner == nullptr)
                    continue;
                if (h1->partner->vertex != h2->partner->vertex)
                    continue;
                if (!isDuplicate(h1, h2))
                    continue;
                loopEdgeRemoveDeferred(h2, &removed);
                removedCount++;
                done = true;
                break;
            }
        }
    }
    loopEdgeSweepRemoved(edges, removed);
    if (count != nullptr)
        *count = removedCount;
}

// ---- Layers ------------------------------------------------------------------------------

void loopEdgesToLayer(LoopEdge *edges, LayerNode **root, int *count)
{
    *root = nullptr;
    if (count != nullptr)
        *count = 0;
    if (edges == nullptr)
        return;
    int halves = 0;
    for (LoopEdge *h = edges; h != nullptr; h = h->next)
        halves++;
    // Keys are 16-bit: past LAYER_KEY_MAX positions the sub-layers go into
    // block layers, keyed from 1 inside each block. Sharing one saturated
    // key instead would chain the tree (equal keys are inserted one below
    // the other), and the splitting of the edge layer recurses along it.
    bool blocks = halves > LAYER_KEY_MAX;
    LayerNode *top = nodeNew();
    LayerNode *parent = top;
    int position = 0;
    for (LoopEdge *h = edges; h != nullptr; h = h->next) {
        position++;
        int key = position;
        if (blocks) {
            int block = (position - 1) / LOOP_EDGE_LAYER_BLOCK + 1;
            key = position - (block - 1) * LOOP_EDGE_LAYER_BLOCK;
            if (key == 1) {
                char blockName[16];
                std::snprintf(blockName, sizeof blockName, "B%d", block);
                parent = layerNewNamed(blockName);
                parent->lowKey = parent->highKey = static_cast<int16_t>(block);
                nodeInsert(parent, top);
            }
        }
        if (h->elements == nullptr)
            continue;
        LayerNode *sub = nullptr;
        layerBuild(h->elements, 1, &sub);
        if (sub == nullptr)
            continue;
        char name[16];
        std::snprintf(name, sizeof name, "F%d", position);
        layerAdd(sub, name, static_cast<int16_t>(key), parent);
    }
    *root = top;
    if (count != nullptr)
        *count = position;
}

void loopGraphRelease(LoopEdge **edges, LoopVertex **nodes, bool freeElements)
{
    if (edges != nullptr) {
        if (freeElements)
            for (LoopEdge *h = *edges; h != nullptr; h = h->next)
                elemFreeList(&h->elements);
        loopEdgeGiveList(edges);
    }
    if (nodes != nullptr)
        loopVertexGiveList(nodes);
}

// ---- Contours --------------------------------------------------------------------------

DesignElement *loopContoursToList(Contour **contours)
{
    if (contours == nullptr)
        return nullptr;
    DesignElement *head = nullptr;
    DesignElement *tail = nullptr;
    Contour *c = *contours;
    *contours = nullptr;
    while (c != nullptr) {
        Contour *next = c->next;
        // The tree's leaves hold the same records as the list.
        nodeFreeTreeKeep(&c->tree);
        DesignElement *list = c->elements;
        c->elements = nullptr;
        if (list != nullptr) {
            if (tail == nullptr)
                head = list;
            else
                tail->next = list;
            tail = list;
            while (tail->next != nullptr)
                tail = tail->next;
        }
        contourRelease(&c);
        c = next;
    }
    return head;
}
