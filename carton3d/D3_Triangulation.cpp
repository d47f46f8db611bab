// D3_Triangulation: the plane sweep itself. The carton's panel
// re-triangulation feeds it the border edges of coplanar panels as separate
// contours; GetTriangle then hands the result back with the texture frame of
// the panel being rebuilt.
//
// Order matters throughout: events are handled in sweep order (y, x, contour),
// a crossing's two events stay next to each other, and the contour number
// breaks every tie, so that shared points and touching contours resolve the
// same way in the event list and in the active edge list.
//
// Beside it: the active edge list and the storage a thread's triangulations
// hand on (D3_TriStorage.cpp), the ring repairs before the sweep
// (D3_TriRingRepair.cpp), the ring rebuild it falls back on
// (D3_TriRings.cpp) and the chains (D3_TriChain.cpp).
#include "carton3d/D3_Triangulation.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Events and edges

namespace {

bool SamePosition(const D3_TriEvent* a, double x, double y)
{
    return a->sweepX == x && a->sweepY == y;
}

bool IsZero(const D3_Vector& v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

D3_Vector Normalised(const D3_Vector& v)
{
    const double length = std::sqrt(D3_Dot(v, v));
    return length > 0 ? (1 / length) * v : v;
}

// Points an end event's link that led to `across` at `crossing` instead. The
// upper link is tried first at the lower end and the lower link at the upper
// end, which only matters for a contour of two points.
void RedirectLower(D3_TriEvent* lower, D3_TriEvent* across, D3_TriEvent* crossing)
{
    if (lower->secondNeighbour == across)
        lower->secondNeighbour = crossing;
    else if (lower->firstNeighbour == across)
        lower->firstNeighbour = crossing;
}

void RedirectUpper(D3_TriEvent* upper, D3_TriEvent* across, D3_TriEvent* crossing)
{
    if (upper->firstNeighbour == across)
        upper->firstNeighbour = crossing;
    else if (upper->secondNeighbour == across)
        upper->secondNeighbour = crossing;
}

// Whether the closed segments ab and cd have a point in common.
bool SegmentsMeet(const D3_TriEvent* a, const D3_TriEvent* b, const D3_TriEvent* c, const D3_TriEvent* d)
{
    const auto side = [](const D3_TriEvent* o, const D3_TriEvent* p, const D3_TriEvent* q) {
        const double turn = (p->sweepX - o->sweepX) * (q->sweepY - o->sweepY) -
                            (p->sweepY - o->sweepY) * (q->sweepX - o->sweepX);
        return (turn > 0) - (turn < 0);
    };
    const int o1 = side(a, b, c), o2 = side(a, b, d), o3 = side(c, d, a), o4 = side(c, d, b);
    if (o1 * o2 > 0 || o3 * o4 > 0)
        return false;
    if (o1 != 0 || o2 != 0 || o3 != 0 || o4 != 0)
        return true;
    return std::max(a->sweepX, b->sweepX) >= std::min(c->sweepX, d->sweepX) &&
           std::max(c->sweepX, d->sweepX) >= std::min(a->sweepX, b->sweepX) &&
           std::max(a->sweepY, b->sweepY) >= std::min(c->sweepY, d->sweepY) &&
           std::max(c->sweepY, d->sweepY) >= std::min(a->sweepY, b->sweepY);
}

// Segments ab and cd cross at a point inside both, exactly.
bool CrossInside(const D3_TriEvent* a, const D3_TriEvent* b, const D3_TriEvent* c, const D3_TriEvent* d)
{
    const auto orient = [](const D3_TriEvent* p, const D3_TriEvent* q, const D3_TriEvent* r) {
        return D3_TriOrient(p->sweepX, p->sweepY, q->sweepX, q->sweepY, r->sweepX, r->sweepY);
    };
    return orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0;
}

// No end of ab or cd lies within a hair of the other segment's line: only
// there is a crossing point computed in floating point sure to lie on the
// right side of every end, so that no triangle at it turns over.
bool ClearOfRounding(const D3_TriEvent* a, const D3_TriEvent* b, const D3_TriEvent* c, const D3_TriEvent* d)
{
    // Pairwise rather than through a list: the list is built and walked at
    // every crossing the sweep splits.
    const double scale =
        std::max(std::max(std::max(std::fabs(a->sweepX), std::fabs(a->sweepY)),
                          std::max(std::fabs(b->sweepX), std::fabs(b->sweepY))),
                 std::max(std::max(std::fabs(c->sweepX), std::fabs(c->sweepY)),
                          std::max(std::fabs(d->sweepX), std::fabs(d->sweepY))));
    const double hair = 1e-9 * scale;
    const auto clear = [hair](const D3_TriEvent* p, const D3_TriEvent* q, const D3_TriEvent* r) {
        const double dx = q->sweepX - p->sweepX, dy = q->sweepY - p->sweepY;
        const double area = dx * (r->sweepY - p->sweepY) - dy * (r->sweepX - p->sweepX);
        return area * area > hair * hair * (dx * dx + dy * dy);
    };
    return clear(a, b, c) && clear(a, b, d) && clear(c, d, a) && clear(c, d, b);
}

// The contour point that an event stands for: itself, or for a crossing
// event at the place of a point of its ring (a crossing snapped onto an
// end), that point, reached along the edge through events at that place.
const D3_TriEvent* RingPointAt(const D3_TriEvent* e)
{
    for (const D3_TriEvent* down = e; down; down = down->firstNeighbour) {
        if (down->kind < 3)
            return down;
        if (!down->firstNeighbour || !SamePosition(down->firstNeighbour, e->sweepX, e->sweepY))
            break;
    }
    for (const D3_TriEvent* up = e; up; up = up->secondNeighbour) {
        if (up->kind < 3)
            return up;
        if (!up->secondNeighbour || !SamePosition(up->secondNeighbour, e->sweepX, e->sweepY))
            break;
    }
    return e;
}

// Parity bytes are few (one per contour of a plane): a call to memmove
// would cost more than copying them one by one.
void CopyParity(uint8_t* to, const uint8_t* from, size_t size)
{
    if (size > 16) {
        std::copy(from, from + size, to);
        return;
    }
    for (size_t i = 0; i < size; ++i)
        to[i] = from[i];
}

// The parameter of the point of the edge from `from` along (dx, dy) nearest
// to (x, y), within [0, 1].
double ParameterAlong(const D3_TriEvent* from, double dx, double dy, double x, double y)
{
    const double length2 = dx * dx + dy * dy;
    if (!(length2 > 0))
        return 0;
    const double t = ((x - from->sweepX) * dx + (y - from->sweepY) * dy) / length2;
    return std::max(0.0, std::min(1.0, t));
}

}  // namespace

void D3_TriEvent::Link(D3_TriEvent* e, D3_TriEvent* other)
{
    if (!e->firstNeighbour) {
        e->firstNeighbour = other;
        return;
    }
    if (e->secondNeighbour)
        return;  // both edges of this vertex are known
    D3_TriEvent* p = e->firstNeighbour;
    const bool otherAfter = D3_TriComesAfter(e, other);
    const bool pAfter = D3_TriComesAfter(e, p);
    if (otherAfter && !pAfter) {
        e->secondNeighbour = other;
        e->kind = 1;
        return;
    }
    if (pAfter && !otherAfter) {
        e->firstNeighbour = other;
        e->secondNeighbour = p;
        e->kind = 1;
        return;
    }
    e->kind = otherAfter ? 0 : 2;
    // Both go the same way from e: the one further left comes first. The
    // comparison is of slopes dx/|dy| without dividing.
    const double dp = p->sweepY - e->sweepY, dOther = other->sweepY - e->sweepY;
    bool pFirst;
    if (dp != 0)
        pFirst = std::fabs(dOther) * (e->sweepX - p->sweepX) > std::fabs(dp) * (e->sweepX - other->sweepX);
    else if (dOther != 0)
        pFirst = p->sweepX < e->sweepX;
    else
        pFirst = p->sweepX < other->sweepX;
    if (pFirst) {
        e->secondNeighbour = other;
    } else {
        e->firstNeighbour = other;
        e->secondNeighbour = p;
    }
}

void D3_TriEdge::Set(D3_TriEvent* fromEvent, D3_TriEvent* toEvent)
{
    from = fromEvent;
    to = toEvent;
    contour = toEvent->contour;
    ring = toEvent->ring;
    const double dy = toEvent->sweepY - fromEvent->sweepY;
    horizontal = dy == 0;
    if (horizontal) {
        firstX = fromEvent->sweepX;
        secondX = toEvent->sweepX;
        slope = intercept = 0;
    } else {
        slope = (toEvent->sweepX - fromEvent->sweepX) / dy;
        intercept = fromEvent->sweepX - slope * fromEvent->sweepY;
    }
}

bool D3_TriEdge::IsRightOf(double x, double y, int32_t pointContour, int32_t pointRing) const
{
    if (horizontal) {
        if (firstX > x)
            return true;
        if (x > secondX)
            return false;
        return D3_TriRankBelow(pointContour, pointRing, contour, ring);
    }
    const double xAt = y == from->sweepY ? from->sweepX : slope * y + intercept;
    if (xAt != x)
        return xAt > x;
    return D3_TriRankBelow(pointContour, pointRing, contour, ring);
}

// ---------------------------------------------------------------------------
// Building the events

D3_Triangulation::D3_Triangulation(const D3_Vector& normal)
{
    TakeRecycled(*this);
    if (IsZero(normal))
        return;
    const double length = std::sqrt(D3_Dot(normal, normal));
    D3_Vector reference(0, 1, 0);
    if (std::fabs(normal.y) / length > 0.8)
        reference = D3_Vector(1, 0, 0);
    uAxis = Normalised(D3_CrossProduct(reference, normal));
    vAxis = Normalised(D3_CrossProduct(normal, uAxis));
    faceNormal = D3_CrossProduct(uAxis, vAxis);
}

D3_Triangulation::~D3_Triangulation()
{
    GiveRecycled(*this);
}

size_t D3_Triangulation::OpenKeyHash::operator()(const OpenKey& key) const
{
    const size_t h = std::hash<const void*>()(key.vertex);
    return h ^ (static_cast<size_t>(key.contour) * 0x9E3779B97F4A7C15ull);
}

bool D3_Triangulation::IsFilled(const uint8_t* inside) const
{
    return inside[0] != 0;
}

void D3_Triangulation::Project(const D3_Vertex* vertex, double& x, double& y) const
{
    if (IsZero(faceNormal)) {
        x = vertex->u;
        y = vertex->v;
    } else {
        x = D3_Dot(uAxis, vertex->position);
        y = D3_Dot(vAxis, vertex->position);
    }
}

void D3_Triangulation::AddEdge(D3_Vertex* p, D3_Vertex* q, int32_t contour, bool perturb)
{
    if (!p || !q || p == q || contour < 0 || contour > kMaxContour)
        return;
    contourCount = std::max(contourCount, contour + 1);
    // Edges of one contour may cross and touch as well as those of two, so
    // every new input is tested; the tests cost little on a simple outline.
    checkCrossings = true;
    D3_TriEvent* e = AddPoint(p, contour, perturb);
    D3_TriEvent* f = AddPoint(q, contour, perturb);
    D3_TriEvent::Link(e, f);
    D3_TriEvent::Link(f, e);
    if (pendingEvents.capacity() == 0)
        pendingEvents.reserve(kEventBlock);  // one allocation for a panel, not one per doubling
    ringsRebuilt = false;
    // A complete event is never reused: forget it, so that the lookup holds
    // only the open ends of contours being built.
    if (e->secondNeighbour)
        ForgetOpenEvent(e);
    if (f->secondNeighbour)
        ForgetOpenEvent(f);
}

// Each perturbed triangulation takes the next seed of this sequence: a
// retry after a failed pass must move the points otherwise than the pass
// before, and the retries started anew give the same results again.
static std::mt19937 sPerturbSeeds(4135u);

void D3_Triangulation::RestartPerturbations()
{
    sPerturbSeeds.seed(4135u);
}

D3_TriEvent* D3_Triangulation::AddPoint(D3_Vertex* vertex, int32_t contour, bool perturb)
{
    if (!vertex || contour < 0 || contour > kMaxContour)
        return nullptr;
    double x, y;
    Project(vertex, x, y);
    if (perturb) {
        perturbedInput = true;
        if (!perturbRandom)
            perturbRandom.reset(new std::mt19937(sPerturbSeeds()));
        // x first, then y: the order of the draws is part of the result.
        const double scale = static_cast<double>(std::mt19937::max());
        x += (2 * ((*perturbRandom)() / scale) - 1) / 1000;
        y += (2 * ((*perturbRandom)() / scale) - 1) / 1000;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) {
        // Kept in the list at a harmless place so that sorting stays sound;
        // the next run fails.
        invalidInput = true;
        x = y = 0;
    }
    D3_TriEvent* open = FindOpenEvent(vertex, contour);
    if (open && !open->secondNeighbour)
        return open;

    D3_TriEvent* event = NewEvent();
    event->sweepX = x;
    event->sweepY = y;
    event->vertex = vertex;
    event->contour = contour;
    highestContour = std::max(highestContour, contour);
    ++pointEventCount;
    pendingEvents.push_back(event);
    if (!openEvents.empty() || openList.size() == kOpenScan) {
        for (D3_TriEvent* listed : openList)
            openEvents[OpenKey{listed->vertex, listed->contour}] = listed;
        openList.clear();
        openEvents[OpenKey{vertex, contour}] = event;
    } else {
        if (open)
            ForgetOpenEvent(open);  // complete already: this one replaces it
        openList.push_back(event);
    }
    return event;
}

D3_TriEvent* D3_Triangulation::FindOpenEvent(const D3_Vertex* vertex, int32_t contour) const
{
    if (!openEvents.empty()) {
        auto found = openEvents.find(OpenKey{vertex, contour});
        return found != openEvents.end() ? found->second : nullptr;
    }
    // Newest first: the edge before usually ended where this one starts.
    // That one is tried on its own, before the loop, so that it is the loop,
    // not its exit, that an edge with a new end runs through.
    if (openList.empty())
        return nullptr;
    D3_TriEvent* newest = openList.back();
    if (newest->vertex == vertex && newest->contour == contour)
        return newest;
    for (auto e = openList.rbegin() + 1; e != openList.rend(); ++e)
        if ((*e)->vertex == vertex && (*e)->contour == contour)
            return *e;
    return nullptr;
}

void D3_Triangulation::ForgetOpenEvent(D3_TriEvent* event)
{
    if (!openEvents.empty()) {
        auto found = openEvents.find(OpenKey{event->vertex, event->contour});
        if (found != openEvents.end() && found->second == event)
            openEvents.erase(found);
        return;
    }
    for (size_t i = openList.size(); i-- > 0;)
        if (openList[i] == event) {
            openList[i] = openList.back();
            openList.pop_back();
            return;
        }
}

void D3_Triangulation::NumberRing(D3_TriEvent* start)
{
    // Numbered downwards, so that at one place a ring added later comes
    // first, as a point added later does. The ring is walked both ways from
    // start (it may still be open); one that reaches an event numbered
    // before takes that number instead.
    const int32_t fresh = kFirstRing - ringCount;
    int32_t older = -1;
    start->ring = fresh;
    const auto walk = [start](D3_TriEvent* first, int32_t from, int32_t to) {
        D3_TriEvent* previous = start;
        D3_TriEvent* current = first;
        while (current && current->ring == from) {
            current->ring = to;
            D3_TriEvent* next =
                current->firstNeighbour == previous ? current->secondNeighbour : current->firstNeighbour;
            previous = current;
            current = next;
        }
        return current;
    };
    D3_TriEvent* stop = walk(start->secondNeighbour, -1, fresh);
    if (stop != start) {
        if (stop && stop->ring != fresh)
            older = stop->ring;
        stop = walk(start->firstNeighbour, -1, fresh);
        if (stop && stop != start && stop->ring != fresh)
            older = stop->ring;
    }
    if (older < 0) {
        ++ringCount;
        return;
    }
    start->ring = older;
    walk(start->secondNeighbour, fresh, older);
    walk(start->firstNeighbour, fresh, older);
}

void D3_Triangulation::MergePendingEvents()
{
    if (pendingEvents.empty())
        return;
    for (D3_TriEvent* event : pendingEvents)
        if (event->ring < 0)
            NumberRing(event);
    // A point added later goes before equal events added earlier: reversed
    // and stably sorted, then merged into the list as if inserted one by one.
    std::reverse(pendingEvents.begin(), pendingEvents.end());
    std::stable_sort(pendingEvents.begin(), pendingEvents.end(),
                     [](const D3_TriEvent* a, const D3_TriEvent* b) {
                         return D3_TriEvent::IsBefore(b, a->sweepX, a->sweepY, a->contour, a->ring);
                     });
    if (events.empty()) {
        events.swap(pendingEvents);
    } else {
        mergeScratch.clear();
        mergeScratch.reserve(events.size() + pendingEvents.size());
        size_t old = 0;
        for (D3_TriEvent* event : pendingEvents) {
            while (old < events.size() && D3_TriComesAfter(events[old], event))
                mergeScratch.push_back(events[old++]);
            mergeScratch.push_back(event);
        }
        mergeScratch.insert(mergeScratch.end(), events.begin() + old, events.end());
        events.swap(mergeScratch);
    }
    pendingEvents.clear();
}

const std::vector<D3_TriEvent*>& D3_Triangulation::SortedEvents()
{
    MergePendingEvents();
    return events;
}

void D3_Triangulation::SetTextureProjection(const D3_Vector& origin, const D3_Vector& axisU,
                                            const D3_Vector& axisV)
{
    projOrigin = origin;
    projAxisU = axisU;
    projAxisV = axisV;
}

// ---------------------------------------------------------------------------
// Chains

D3_TriChain* D3_Triangulation::NewChain()
{
    D3_TriChain* chain = new (chainPool.Take()) D3_TriChain;
    chain->owner = this;
    ++openChainCount;
    return chain;
}

void D3_Triangulation::ResetRunStorage()
{
    active.clear(storedParity ? flags.size() : 0);
    chainPool.Reset();
    nodePool.Reset();
    lastStartEdge = lastStartLeftEdge = nullptr;
    spareNodes = nullptr;
    openChainCount = 0;
}

void D3_Triangulation::RegisterEnd(D3_TriEdge* edge)
{
    D3_TriEvent* end = edge->to;
    if (!end)
        return;
    for (D3_TriEdge*& slot : end->endingEdges)
        if (slot == edge)
            return;
    for (D3_TriEdge*& slot : end->endingEdges) {
        const ActiveNode* node = reinterpret_cast<const ActiveNode*>(slot);
        if (!slot || !node->inUse || slot->to != end) {
            slot = edge;
            return;
        }
    }
    end->endingOverflow = true;
}

D3_Triangulation::EdgeList::iterator D3_Triangulation::EdgeEndingAt(D3_TriEvent* v)
{
    if (v->endingOverflow) {
        auto w = active.begin();
        while (w != active.end() && w->to != v)
            ++w;
        return w;
    }
    ActiveNode* found = nullptr;
    for (D3_TriEdge* slot : v->endingEdges) {
        ActiveNode* node = reinterpret_cast<ActiveNode*>(slot);
        if (!slot || !node->inUse || slot->to != v)
            continue;
        // Both edges of an end event are neighbours as a rule: their order
        // is then known without the tree.
        if (!found || found->previous == node || (found->next != node && active.Precedes(node, found)))
            found = node;
    }
    return found ? EdgeList::iterator(found) : active.end();
}

void D3_Triangulation::ParityRightOf(EdgeList::iterator edge)
{
    if (edge == active.end()) {
        std::fill(flags.begin(), flags.end(), 0);
    } else if (storedParity) {
        CopyParity(flags.data(), active.Parity(edge.node), flags.size());
    } else {
        std::fill(flags.begin(), flags.end(), 0);
        for (auto w = active.begin();; ++w) {
            flags[w->contour] ^= 1;
            if (w == edge)
                break;
        }
    }
}

void D3_Triangulation::CloseChain(D3_TriChain* chain)
{
    if (!chain->open) {
        chainFault = true;
        return;
    }
    chain->open = false;
    // Give the path's nodes back now: a long sweep closes many chains, and
    // the next ones reuse them.
    for (D3_TriPathNode *node = chain->front, *next; node; node = next) {
        next = node->next;
        FreeNode(node);
    }
    chain->front = chain->back = nullptr;
    chain->size = 0;
    --openChainCount;
}

bool D3_Triangulation::HasArea(const D3_TriEvent* a, const D3_TriEvent* b, const D3_TriEvent* c) const
{
    // Rebuilt rings sweep corners that share a place a hair apart, and a
    // perturbed retry sweeps every point a little off its place, but the
    // triangles take the corners' own vertices: where two of them are one
    // vertex (a ring passing a place twice) or three lie on one line (rings
    // touching, running along each other), the triangle would have no area
    // and carry no normal. It covers nothing, so leaving it out keeps the
    // cover exact.
    if (a->vertex == b->vertex || b->vertex == c->vertex || a->vertex == c->vertex)
        return false;
    double ax, ay, bx, by, cx, cy;
    Project(a->vertex, ax, ay);
    Project(b->vertex, bx, by);
    Project(c->vertex, cx, cy);
    return D3_TriOrient(ax, ay, bx, by, cx, cy) != 0;
}

void D3_Triangulation::Emit(D3_TriEvent* a, D3_TriEvent* b, D3_TriEvent* c)
{
    // Every triangle runs clockwise in the sweep plane, so it faces along
    // the plane normal, worked out once (emitted has it); in texture space
    // each triangle works out its own. Copying the prepared record is also
    // much cheaper than building a new one for every triangle. Where every
    // event sweeps at its vertex's place, the chains emit no triangle of no
    // area; elsewhere the vertices are asked.
    if ((ringsRebuilt || perturbedInput) && !HasArea(a, b, c))
        return;
    // The corners go into the copy, not into the record first: copying a
    // record whose fields were just written stalls on them.
    output.push_back(emitted);
    D3_Triangle& triangle = output.back();
    triangle.a = a->vertex;
    triangle.b = b->vertex;
    triangle.c = c->vertex;
    if (IsZero(faceNormal))
        triangle.UpdateNormal(true);
}

void D3_Triangulation::RelabelRight(EdgeList::iterator start, EdgeList::iterator end, D3_TriChain* old,
                                    D3_TriChain* replacement)
{
    for (auto edge = start; edge != end; ++edge) {
        edge->leftChain = replacement;
        if (edge->rightChain != old)
            break;
        edge->rightChain = replacement;
    }
}

// ---------------------------------------------------------------------------
// The sweep

int32_t D3_Triangulation::Triangulate(bool append)
{
    if (!append)
        output.clear();
    MergePendingEvents();
    if (invalidInput)
        return Fail();
    const size_t kept = output.size();
    if (checkCrossings && !ringsRebuilt) {
        DropRepeatedPoints();
        CancelCoincidentEdges();
    }
    if (checkCrossings && !ringsRebuilt && HasRepeatedRingPoint())
        SplitRingsWherePassedTwice();
    if (checkCrossings && !ringsRebuilt && HasRepeatedRingPoint() && !RebuildRings())
        return Fail();
    int32_t result = RunSweep();
    if (result < 0 && !ringsRebuilt) {
        // Rings that touch, overlap or cross themselves, or a contour whose
        // rings meet in a way the sweep cannot order: rebuilt once into
        // rings it can take, which leaves every contour's region as it was.
        output.resize(kept);
        if (!RebuildRings())
            return Fail();
        result = RunSweep();
    }
    return result < 0 ? Fail() : result;
}

int32_t D3_Triangulation::RunSweep()
{
    // A region of n corners and h holes gives n + 2h - 2 triangles, fewer
    // where triangles of no area at touching rings are left out, and a hole
    // has at least three corners: at most 5n/3 for n events, crossings
    // included. Growing a large output by copies would cost more than the
    // sweep.
    expectedTriangles = output.size() + events.size() * 5 / 3 + 1;
    if (output.capacity() < expectedTriangles)
        output.reserve(std::max(expectedTriangles, 2 * output.capacity()));
    flags.assign(static_cast<size_t>(std::max(contourCount, highestContour + 1)) + 1, 0);
    storedParity = flags.size() <= kStoredParityLimit;
    ResetRunStorage();
    for (D3_TriEvent* event : events) {
        event->endingEdges[0] = event->endingEdges[1] = nullptr;
        event->endingOverflow = false;
    }
    emitted = D3_Triangle();
    emitted.normal = faceNormal;
    chainFault = false;

    sweepNext = 0;
    queuedSecond = nullptr;
    listKeepsNext = false;
    crossingQueue.clear();
    recordSwept = false;
    swept.clear();
    crossingMode = CrossingMode::Unsettled;
    while (D3_TriEvent* v = TakeEvent()) {
        bool ok = true;
        if (v->kind == 0) {
            ok = StartEvent(v);
        } else {
            // The first edge from the left that ends at v.
            auto w = EdgeEndingAt(v);
            if (w == active.end())
                continue;  // its edge was never opened: nothing to close
            if (v->kind == 1)
                ok = PassEvent(v, w);
            else if (v->kind == 2)
                ok = EndEvent(v, w);
            else
                ok = CrossingEvent(v, w);
        }
        if (!ok || chainFault) {
            SettleEventOrder();
            return AbortRun();
        }
    }
    SettleEventOrder();
    if (openChainCount != 0)
        return AbortRun();
    checkCrossings = false;
    ResetRunStorage();
    return static_cast<int32_t>(output.size());
}

D3_TriEvent* D3_Triangulation::PeekEvent() const
{
    if (!recordSwept)
        return sweepNext < events.size() ? events[sweepNext] : nullptr;
    if (queuedSecond)
        return queuedSecond;
    if (!listKeepsNext && QueueFirst())
        return crossingQueue.front().first;
    return sweepNext < events.size() ? events[sweepNext] : nullptr;
}

void D3_Triangulation::CrossingQueue::FindFirstRun()
{
    firstRun = 0;
    for (int32_t r = 1; r < runCount; ++r)
        if (Before(entries[head[r]], entries[head[firstRun]]))
            firstRun = r;
}

void D3_Triangulation::CrossingQueue::push(const QueuedCrossing& crossing)
{
    const int32_t added = static_cast<int32_t>(entries.size());
    entries.push_back(crossing);
    entries.back().next = -1;
    // The run whose last entry is the latest that comes before it.
    int32_t best = -1;
    for (int32_t r = 0; r < runCount; ++r)
        if (Before(entries[tail[r]], crossing) && (best < 0 || Before(entries[tail[best]], entries[tail[r]])))
            best = r;
    // The first one of the queue changes only if the added one comes first.
    const bool comesFirst = runCount == 0 || Before(crossing, entries[head[firstRun]]);
    int32_t run = best;
    if (best >= 0) {
        entries[tail[best]].next = added;
        tail[best] = added;
    } else if (runCount < kRuns) {
        run = runCount;
        head[runCount] = tail[runCount] = added;
        ++runCount;
    } else {
        // It comes before the last entry of every run: into the first run
        // in its place.
        run = 0;
        int32_t* link = &head[0];
        while (Before(entries[*link], crossing))
            link = &entries[*link].next;
        entries[added].next = *link;
        *link = added;
    }
    if (comesFirst)
        firstRun = run;
}

void D3_Triangulation::CrossingQueue::pop()
{
    const int32_t taken = head[firstRun];
    head[firstRun] = entries[taken].next;
    if (head[firstRun] < 0) {
        --runCount;
        head[firstRun] = head[runCount];
        tail[firstRun] = tail[runCount];
        if (runCount == 0)
            entries.clear();
    }
    FindFirstRun();
}

void D3_Triangulation::CrossingQueue::clear()
{
    entries.clear();
    runCount = 0;
    firstRun = 0;
}

D3_TriEvent* D3_Triangulation::TakeFromQueueOrList()
{
    D3_TriEvent* taken;
    if (queuedSecond) {
        taken = queuedSecond;
        queuedSecond = nullptr;
    } else if (!listKeepsNext && QueueFirst()) {
        taken = crossingQueue.front().first;
        queuedSecond = crossingQueue.front().second;
        crossingQueue.pop();
    } else if (sweepNext < events.size()) {
        taken = events[sweepNext++];
    } else {
        return nullptr;
    }
    // The second event of a crossing in the list stays next to its first:
    // a crossing found meanwhile goes after it.
    listKeepsNext = !queuedSecond && sweepNext < events.size() && events[sweepNext]->kind == 4 && !QueueFirst();
    swept.push_back(taken);
    return taken;
}

void D3_Triangulation::SettleEventOrder()
{
    if (!recordSwept)
        return;  // the list is the order already
    while (TakeEvent()) {
    }
    events.swap(swept);
    swept.clear();
    recordSwept = false;
}

int32_t D3_Triangulation::AbortRun()
{
    ResetRunStorage();
    return -1;
}

int32_t D3_Triangulation::Fail()
{
    AbortRun();
    output.clear();
    return -1;
}

bool D3_Triangulation::StartEvent(D3_TriEvent* v)
{
    if (!v->firstNeighbour || !v->secondNeighbour)
        return false;  // an open contour bounds no region
    // Edges of other rings of v's contour that leave v's place go by their
    // heading against v's left edge: rings that touch there go in side by
    // side, where the tie rule would put them out of order and crossings
    // at the place would swap them one by one.
    const D3_TriEvent* left = v->firstNeighbour;
    const auto rightOf = [v, left](const D3_TriEdge& edge) {
        if (edge.contour == v->contour && edge.ring != v->ring && SamePosition(edge.from, v->sweepX, v->sweepY) &&
            !SamePosition(edge.to, v->sweepX, v->sweepY)) {
            const int turn =
                D3_TriOrient(v->sweepX, v->sweepY, left->sweepX, left->sweepY, edge.to->sweepX, edge.to->sweepY);
            if (turn != 0)
                return turn < 0;
        }
        return edge.IsRightOf(v->sweepX, v->sweepY, v->contour, v->ring);
    };
    // Start events side by side (a row of teeth met left to right, or
    // right to left where the row leans against the sweep line) put their
    // edges next to each other: the places right of the last start's right
    // edge and left of its left edge are tried before the tree. Each is the
    // place the tree finds wherever it is one: the edge before it is left
    // of v and the edge after it is not.
    EdgeList::iterator p;
    const EdgeList::iterator finger(lastStartEdge);
    const EdgeList::iterator leftFinger(lastStartLeftEdge);
    if (lastStartEdge && lastStartEdge->inUse && !rightOf(*finger) &&
        (std::next(finger) == active.end() || rightOf(*std::next(finger))))
        p = std::next(finger);
    else if (lastStartLeftEdge && lastStartLeftEdge->inUse && rightOf(*leftFinger) &&
             (leftFinger == active.begin() || !rightOf(*std::prev(leftFinger))))
        p = leftFinger;
    else
        p = active.FirstRightOf(rightOf);
    // The region v lies in, left of p; inside the new edges v's contour
    // turns over.
    ParityRightOf(p == active.begin() ? active.end() : std::prev(p));
    flags[v->contour] ^= 1;
    const bool filled = IsFilled(flags.data());
    D3_TriChain* enclosing = p != active.end() ? p->leftChain : nullptr;

    D3_TriChain *outerLeft = nullptr, *middle = nullptr, *outerRight = nullptr;
    if (filled && !enclosing) {
        middle = NewChain();
        middle->front = middle->back = NewNode(v);
        middle->size = 1;
    } else if (filled) {
        // Inside a filled region that stays filled: these edges change nothing.
        outerLeft = middle = outerRight = enclosing;
    } else if (enclosing) {
        D3_TriChain* split = D3_TriChain::Split(enclosing, v);
        if (!split)
            return false;
        RelabelRight(p, active.end(), enclosing, split);
        outerLeft = enclosing;
        outerRight = split;
    }
    // The edges are set up in their nodes: copying a record whose fields
    // were just written would stall on them.
    auto leftEdge = active.insert(p);
    auto rightEdge = active.insert(p);
    leftEdge->Set(v, v->firstNeighbour);
    leftEdge->leftChain = outerLeft;
    leftEdge->rightChain = middle;
    rightEdge->Set(v, v->secondNeighbour);
    rightEdge->leftChain = middle;
    rightEdge->rightChain = outerRight;
    RegisterEnd(&*leftEdge);
    RegisterEnd(&*rightEdge);
    lastStartEdge = rightEdge.node;
    lastStartLeftEdge = leftEdge.node;
    if (storedParity) {
        CopyParity(active.Parity(leftEdge.node), flags.data(), flags.size());
        flags[v->contour] ^= 1;
        CopyParity(active.Parity(rightEdge.node), flags.data(), flags.size());
    }
    if (checkCrossings)
        return CheckLeft(leftEdge) && CheckRight(rightEdge);
    return true;
}

bool D3_Triangulation::PassEvent(D3_TriEvent* v, EdgeList::iterator w)
{
    if (!v->secondNeighbour)
        return false;
    w->Set(v, v->secondNeighbour);
    RegisterEnd(&*w);
    if (w->leftChain != w->rightChain) {
        if (w->leftChain)
            D3_TriChain::AddBack(w->leftChain, v);
        if (w->rightChain)
            D3_TriChain::AddFront(w->rightChain, v);
    }
    if (checkCrossings)
        return CheckLeft(w) && CheckRight(w);
    return true;
}

bool D3_Triangulation::EndEvent(D3_TriEvent* v, EdgeList::iterator w)
{
    auto q = std::next(w);
    const bool partnerEndsHere = q != active.end() && q->to == v;
    if (w->leftChain != w->rightChain && w->rightChain) {
        // The region between w and q closes at v.
        D3_TriChain* closing = w->rightChain;
        D3_TriChain::AddFront(closing, v);
        if (!partnerEndsHere || q->leftChain != closing || q->leftChain == q->rightChain)
            return false;
        CloseChain(closing);
    }
    D3_TriChain* leftRegion = w->leftChain != w->rightChain ? w->leftChain : nullptr;
    if (!partnerEndsHere)
        return false;
    if (leftRegion && q->leftChain != q->rightChain) {
        // The regions left of w and right of q meet at v and go on as one.
        D3_TriChain* rightRegion = q->rightChain;
        if (!rightRegion)
            return false;
        D3_TriChain::Merge(leftRegion, rightRegion, v);
        RelabelRight(std::next(q), active.end(), rightRegion, leftRegion);
        CloseChain(rightRegion);
    }
    bool ok = true;
    if (checkCrossings && w != active.begin() && std::next(q) != active.end())
        ok = CheckCrossing(&*std::prev(w), &*std::next(q));
    active.erase(w);
    active.erase(q);
    return ok;
}

bool D3_Triangulation::CrossingEvent(D3_TriEvent* v, EdgeList::iterator w)
{
    auto l = std::next(w);
    D3_TriEvent* partner = PeekEvent();
    if (l == active.end() || !partner)
        return false;
    if (l->to != partner || w->rightChain != l->leftChain)
        return false;
    if (!partner->secondNeighbour || !v->secondNeighbour)
        return false;
    TakeEvent();  // both events of the crossing are handled here

    D3_TriChain* outerLeft = w->leftChain;
    D3_TriChain* middleBelow = w->rightChain;
    D3_TriChain* outerRight = l->rightChain;
    if (middleBelow && middleBelow != outerLeft && middleBelow != outerRight) {
        // The region between the two edges closes at the crossing.
        D3_TriChain::AddFront(middleBelow, v);
        CloseChain(middleBelow);
        middleBelow = nullptr;
    }

    // The edges change places; above the crossing each continues its own line.
    const int32_t leftContour = w->contour, rightContour = l->contour;
    ParityRightOf(w);  // the region between them, below the crossing
    std::swap(*w, *l);
    w->from = partner;
    w->to = partner->secondNeighbour;
    l->from = v;
    l->to = v->secondNeighbour;
    RegisterEnd(&*w);
    RegisterEnd(&*l);
    flags[leftContour] ^= 1;
    flags[rightContour] ^= 1;
    if (storedParity)
        CopyParity(active.Parity(w.node), flags.data(), flags.size());
    const bool filled = IsFilled(flags.data());

    D3_TriChain* middleAbove = nullptr;
    if (filled) {
        if (outerLeft && !outerRight) {
            middleAbove = outerLeft;
        } else if (!outerLeft && outerRight) {
            middleAbove = outerRight;
        } else if (!outerLeft && !outerRight) {
            middleAbove = NewChain();
            middleAbove->front = middleAbove->back = NewNode(v);
            middleAbove->size = 1;
        } else if (outerLeft == outerRight) {
            middleAbove = outerLeft;
        } else {
            D3_TriChain::Merge(outerLeft, outerRight, v);
            RelabelRight(std::next(l), active.end(), outerRight, outerLeft);
            CloseChain(outerRight);
            middleAbove = outerLeft;
            outerRight = outerLeft;
        }
    } else if (outerLeft && outerLeft == outerRight) {
        D3_TriChain* split = D3_TriChain::Split(outerLeft, v);
        if (!split)
            return false;
        RelabelRight(std::next(l), active.end(), outerRight, split);
        outerRight = split;
    }
    w->leftChain = outerLeft;
    w->rightChain = middleAbove;
    l->leftChain = middleAbove;
    l->rightChain = outerRight;

    if (middleBelow == middleAbove) {
        // The filled side turns a corner at the crossing.
        if (outerLeft && outerLeft != outerRight)
            D3_TriChain::AddBack(outerLeft, v);
        if (outerRight && outerRight != outerLeft)
            D3_TriChain::AddFront(outerRight, v);
    }
    if (checkCrossings)
        return CheckLeft(w) && CheckRight(l);
    return true;
}

// ---------------------------------------------------------------------------
// Crossings

bool D3_Triangulation::CheckLeft(EdgeList::iterator edge)
{
    if (edge == active.begin())
        return true;
    return CheckCrossing(&*std::prev(edge), &*edge);
}

bool D3_Triangulation::CheckRight(EdgeList::iterator edge)
{
    auto next = std::next(edge);
    if (next == active.end())
        return true;
    return CheckCrossing(&*edge, &*next);
}

bool D3_Triangulation::CheckCrossing(D3_TriEdge* e1, D3_TriEdge* e2)
{
    if (e1->to == e2->to || e1->from == e2->from)
        return true;
    // Most neighbours lie apart: the left edge wholly left of the right one
    // can neither cross nor touch it, nor be out of order.
    if (std::max(e1->from->sweepX, e1->to->sweepX) < std::min(e2->from->sweepX, e2->to->sweepX))
        return true;
    D3_TriEvent* from1 = e1->from;
    D3_TriEvent* to1 = e1->to;
    D3_TriEvent* from2 = e2->from;
    D3_TriEvent* to2 = e2->to;
    // The two halves of one crossing already: recomputing the intersection
    // from the rounded crossing point must not split these edges again.
    if (to1->vertex == to2->vertex && to1->kind == 3 && to2->kind == 4)
        return true;
    // Edges of one ring that cross inside both are split like edges of two
    // rings: the ring's parity turns over twice there, and no tie rule is
    // needed. Where they only leave one point of the ring (rings of one
    // contour that met there were swapped into order by crossings at it),
    // the general tests order them. Every other meeting (an end on the
    // other edge, edges along each other, a crossing that rounding puts at
    // an end) has no order of its own edges that is right: the rings are
    // rebuilt.
    bool sameRing = false, sharedStart = false;
    if (e1->contour == e2->contour && e1->ring == e2->ring) {
        if (!SegmentsMeet(from1, to1, from2, to2))
            return true;
        sameRing = true;
        const int o1 = D3_TriOrient(from1->sweepX, from1->sweepY, to1->sweepX, to1->sweepY, from2->sweepX,
                                    from2->sweepY);
        const int o2 =
            D3_TriOrient(from1->sweepX, from1->sweepY, to1->sweepX, to1->sweepY, to2->sweepX, to2->sweepY);
        const int o3 = D3_TriOrient(from2->sweepX, from2->sweepY, to2->sweepX, to2->sweepY, from1->sweepX,
                                    from1->sweepY);
        const int o4 =
            D3_TriOrient(from2->sweepX, from2->sweepY, to2->sweepX, to2->sweepY, to1->sweepX, to1->sweepY);
        const bool proper = o1 * o2 < 0 && o3 * o4 < 0 && ClearOfRounding(from1, to1, from2, to2);
        if (!proper) {
            // An edge of no length at a point of the ring where the other
            // edge ends or starts: it ends there at once.
            const bool point1 = SamePosition(from1, to1->sweepX, to1->sweepY);
            const bool point2 = SamePosition(from2, to2->sweepX, to2->sweepY);
            if (point1 != point2) {
                const D3_TriEvent* at = point1 ? from1 : from2;
                const D3_TriEvent* otherFrom = point1 ? from2 : from1;
                const D3_TriEvent* otherTo = point1 ? to2 : to1;
                for (const D3_TriEvent* end : {otherFrom, otherTo})
                    if (SamePosition(end, at->sweepX, at->sweepY) && RingPointAt(end) == RingPointAt(at))
                        return true;
            }
            sharedStart = SamePosition(from1, from2->sweepX, from2->sweepY) &&
                          RingPointAt(from1) == RingPointAt(from2) && !SamePosition(to1, to2->sweepX, to2->sweepY);
            if (sharedStart && (SamePosition(from1, to1->sweepX, to1->sweepY) ||
                                SamePosition(from2, to2->sweepX, to2->sweepY)))
                return true;  // an edge of no length at the point ends there at once
            // Meeting only where both end, at one point of the ring, they
            // are in order below it: out of order they would have crossed.
            if (o1 != 0 && SamePosition(to1, to2->sweepX, to2->sweepY) &&
                !SamePosition(from1, from2->sweepX, from2->sweepY) && RingPointAt(to1) == RingPointAt(to2))
                return true;
            if (!sharedStart || o2 == 0)
                return false;
        }
    }

    const double d1x = to1->sweepX - from1->sweepX, d1y = to1->sweepY - from1->sweepY;
    const double d2x = to2->sweepX - from2->sweepX, d2y = to2->sweepY - from2->sweepY;
    const double cross = d1x * d2y - d1y * d2x;
    if ((e1->horizontal || e2->horizontal || e1->slope != e2->slope) && cross != 0) {
        const double ex = from2->sweepX - from1->sweepX, ey = from2->sweepY - from1->sweepY;
        double t1 = (ex * d2y - ey * d2x) / cross;
        double t2 = (ex * d1y - ey * d1x) / cross;
        if (!(t1 >= -0.1 && t1 <= 1.1 && t2 >= -0.1 && t2 <= 1.1))
            return true;
        // Rings of one contour that cross within a hair of an end go to the
        // rebuild as well, which snaps such crossings onto the end.
        if (!sameRing && e1->contour == e2->contour && !ClearOfRounding(from1, to1, from2, to2) &&
            CrossInside(from1, to1, from2, to2))
            return false;
        double x = from1->sweepX + t1 * d1x, y = from1->sweepY + t1 * d1y;
        // Where the edges meet at an end, that end is the intersection
        // exactly: the equality tests below rely on it. The same holds for an
        // intersection within rounding of an end.
        const D3_TriEvent* ends[4] = {from1, to1, from2, to2};
        const D3_TriEvent* snap = nullptr;
        for (int i = 0; i < 2 && !snap; ++i)
            for (int j = 2; j < 4 && !snap; ++j)
                if (ends[i]->sweepX == ends[j]->sweepX && ends[i]->sweepY == ends[j]->sweepY)
                    snap = ends[i];
        const double nearEnd = 1e-12;
        if (!snap) {
            // Only onto an end that the other edge reaches: the line of a
            // nearly horizontal edge passes close to many points beside it,
            // and moving the meeting point there could carry it past the
            // edge's start in sweep order.
            const bool onFirst = t1 >= -nearEnd && t1 <= 1 + nearEnd;
            const bool onSecond = t2 >= -nearEnd && t2 <= 1 + nearEnd;
            if (std::fabs(t1) <= nearEnd && onSecond)
                snap = from1;
            else if (std::fabs(t1 - 1) <= nearEnd && onSecond)
                snap = to1;
            else if (std::fabs(t2) <= nearEnd && onFirst)
                snap = from2;
            else if (std::fabs(t2 - 1) <= nearEnd && onFirst)
                snap = to2;
        }
        bool moved = false;
        if (snap) {
            x = snap->sweepX;
            y = snap->sweepY;
            moved = true;
        }
        const int32_t contour1 = e1->contour, contour2 = e2->contour;
        const int32_t ring1 = e1->ring, ring2 = e2->ring;
        const bool firstRanksLower = D3_TriRankBelow(contour1, ring1, contour2, ring2);
        // Sweep order and the place along an edge agree except on nearly
        // horizontal edges, where rounding of the meeting point's y can put
        // it on either side of an end: there the parameters decide.
        const bool pastAnEnd = !moved && (t1 > 1 + nearEnd || t2 > 1 + nearEnd);
        const bool beforeAStart = !moved && (t1 < -nearEnd || t2 < -nearEnd);
        if (sameRing && !sharedStart &&
            (moved || pastAnEnd || beforeAStart || SamePosition(from1, x, y) || SamePosition(from2, x, y) ||
             SamePosition(to1, x, y) || SamePosition(to2, x, y)))
            return false;
        if (pastAnEnd || D3_TriEvent::IsAfter(to1, x, y, contour1, ring1) ||
            D3_TriEvent::IsAfter(to2, x, y, contour2, ring2))
            return !sameRing;
        if (beforeAStart || D3_TriEvent::IsBefore(from1, x, y, contour1, ring1) ||
            D3_TriEvent::IsBefore(from2, x, y, contour2, ring2)) {
            if (sameRing)
                return false;
            // The lines meet below where the edges both exist. That is no
            // crossing while the right edge heads right of the left one. When
            // it heads left of it, the edges are out of order right above the
            // later start: where that start lies on the other edge within
            // rounding they cross there; further off, the order went wrong
            // earlier and the run cannot be trusted.
            if (!(cross > 0))
                return true;
            const bool laterIsFirst =
                D3_TriEvent::IsBefore(from1, from2->sweepX, from2->sweepY, from2->contour, from2->ring);
            const D3_TriEvent* later = laterIsFirst ? from1 : from2;
            const D3_TriEvent* lineStart = laterIsFirst ? from2 : from1;
            const double lx = laterIsFirst ? d2x : d1x, ly = laterIsFirst ? d2y : d1y;
            const double offLine = std::fabs(lx * (later->sweepY - lineStart->sweepY) -
                                             ly * (later->sweepX - lineStart->sweepX)) /
                                   std::sqrt(lx * lx + ly * ly);
            const double scale = std::sqrt(d1x * d1x + d1y * d1y) + std::sqrt(d2x * d2x + d2y * d2y);
            if (!(offLine <= 1e-9 * scale))
                return false;
            x = later->sweepX;
            y = later->sweepY;
            moved = true;
        }
        const bool atTo1 = SamePosition(to1, x, y), atTo2 = SamePosition(to2, x, y);
        if (atTo1 && ((atTo2 && to1->kind == 3 && to2->kind == 4) || (to2->kind == 2 && firstRanksLower)))
            return true;
        if (atTo2 && !atTo1 && to2->kind == 2 && firstRanksLower)
            return true;
        if (!atTo1 && !atTo2 && (SamePosition(from1, x, y) || SamePosition(from2, x, y)) &&
            (e2->horizontal || (!e1->horizontal && d1x * d2y < d1y * d2x)))
            return true;  // they leave a common point already in order

        if (moved) {
            // Moved onto an end: the new vertex follows, so that its position
            // agrees with its events.
            t1 = ParameterAlong(from1, d1x, d1y, x, y);
            t2 = ParameterAlong(from2, d2x, d2y, x, y);
        }
        return SplitAt(x, y, t1, t2, e1, e2);
    }
    if (sameRing)
        return false;  // crossing, yet too near parallel to tell where
    const bool zeroLength1 = d1x == 0 && d1y == 0, zeroLength2 = d2x == 0 && d2y == 0;
    if (zeroLength1 || zeroLength2)
        return true;
    // Parallel: only overlapping edges on one line matter. Their order in the
    // active list must agree with the contour tie rule, or the sweep cannot
    // tell which one bounds which region.
    const double offset = (from1->sweepX - from2->sweepX) * d2y - (from1->sweepY - from2->sweepY) * d2x;
    if (offset != 0)
        return true;
    if (e1->contour == e2->contour) {
        // Rings of one contour along each other are ordered by the ring tie
        // rule, as edges of two contours are by theirs: the stretch between
        // them has no width, and the chains, whose corners sweep at their
        // own places, make no triangle there. Rings that merely meet end to
        // end are in order. A ring along itself has no order that is right
        // there: it is rebuilt.
        const double along1 = d1x * d1x + d1y * d1y;
        const double a = (from2->sweepX - from1->sweepX) * d1x + (from2->sweepY - from1->sweepY) * d1y;
        const double b = (to2->sweepX - from1->sweepX) * d1x + (to2->sweepY - from1->sweepY) * d1y;
        if (std::min(along1, std::max(a, b)) <= std::max(0.0, std::min(a, b)))
            return true;
        if (e1->ring != e2->ring && D3_TriRankBelow(e1->contour, e1->ring, e2->contour, e2->ring))
            return true;
        return false;
    }
    // Overlapping edges of two contours can be ordered only by the tie rule.
    return e1->contour < e2->contour;
}

bool D3_Triangulation::SplitAt(double x, double y, double t1, double t2, D3_TriEdge* e1, D3_TriEdge* e2)
{
    // A cascade of re-splits on nearly parallel edges must not run away:
    // n contour edges cross each other fewer than n^2 times.
    const int64_t edgeCount = pointEventCount;
    if (++crossingCount > edgeCount * edgeCount)
        return false;
    // Each crossing adds two events, and about a triangle for each: the
    // output grows at the first crossings, while it holds few triangles,
    // rather than by copying every triangle made once it fills up.
    expectedTriangles += 2;
    if (output.capacity() < expectedTriangles)
        output.reserve(std::max(expectedTriangles, 2 * output.capacity()));
    D3_Vertex along1, along2, middle;
    along1.Interpolate(*e1->from->vertex, *e1->to->vertex, t1);
    along2.Interpolate(*e2->from->vertex, *e2->to->vertex, t2);
    middle.Interpolate(along1, along2, 0.5);
    D3_Vertex* vertex = extraVertices.Add(middle.position.x, middle.position.y, middle.position.z, middle.u,
                                          middle.v, middle.normal.x, middle.normal.y, middle.normal.z);
    if (!vertex)
        return false;
    InsertCrossing(x, y, vertex, e1, e2);
    return true;
}

void D3_Triangulation::InsertCrossing(double x, double y, D3_Vertex* vertex, D3_TriEdge* e1, D3_TriEdge* e2)
{
    D3_TriEvent* first = NewEvent();
    D3_TriEvent* second = NewEvent();
    D3_TriEdge* edges[2] = {e1, e2};
    D3_TriEvent* made[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        D3_TriEvent* event = made[i];
        D3_TriEdge* edge = edges[i];
        event->sweepX = x;
        event->sweepY = y;
        event->firstNeighbour = edge->from;
        event->secondNeighbour = edge->to;
        event->kind = 3 + i;
        event->vertex = vertex;
        event->contour = edge->contour;
        event->ring = edge->ring;
        RedirectLower(edge->from, edge->to, event);
        RedirectUpper(edge->to, edge->from, event);
        edge->to = event;
        event->endingEdges[0] = edge;  // RegisterEnd on a new event
    }
    if (crossingMode == CrossingMode::Unsettled) {
        // The first crossing of the run: the queue gives the list's order
        // only if the rest of the list is in order of place.
        crossingMode = CrossingMode::Queued;
        for (size_t i = sweepNext + 1; i < events.size(); ++i) {
            const D3_TriEvent* a = events[i - 1];
            const D3_TriEvent* b = events[i];
            if (!(a->sweepY < b->sweepY || (a->sweepY == b->sweepY && a->sweepX <= b->sweepX))) {
                crossingMode = CrossingMode::Direct;
                break;
            }
        }
    }
    if (crossingMode == CrossingMode::Queued) {
        if (!recordSwept) {
            // Until now the list gave every event. Room for as many
            // crossings as there are events: one allocation each, not one
            // per doubling.
            swept.reserve(2 * events.size());
            crossingQueue.reserve(events.size() / 2);
            swept.assign(events.begin(), events.begin() + sweepNext);
            recordSwept = true;
            // Every event so far came from the list, the last one with the
            // queue empty.
            listKeepsNext = sweepNext < events.size() && events[sweepNext]->kind == 4;
        }
        crossingQueue.push(QueuedCrossing{y, x, first, second, -1});
        return;
    }
    // After the current event and before the first later one that the point
    // does not come after, but never between the two events of another
    // crossing.
    // The later events are in sweep order, so the point comes after a run
    // of them from the current event on: found by doubling steps and
    // halving, as walls whose teeth cross the sweep line together put their
    // crossings hundreds of events ahead.
    size_t position = sweepNext;
    const auto pointAfter = [&](size_t at) {
        return at < events.size() && D3_TriEvent::IsAfter(events[at], x, y, -1);
    };
    if (pointAfter(position)) {
        size_t step = 1;
        while (pointAfter(position + step)) {
            position += step;
            step *= 2;
        }
        // events[position] comes before the point; events[position + step]
        // does not, or lies past the end.
        size_t last = std::min(position + step, events.size());
        ++position;
        while (position < last) {
            const size_t middle = position + (last - position) / 2;
            if (pointAfter(middle))
                position = middle + 1;
            else
                last = middle;
        }
    }
    if (position < events.size() && events[position]->kind == 4)
        ++position;
    D3_TriEvent* pair[2] = {first, second};
    events.insert(events.begin() + position, pair, pair + 2);
}

// ---------------------------------------------------------------------------
// Results

const D3_Triangle* D3_Triangulation::GetTriangle(int32_t i)
{
    if (i < 0 || static_cast<size_t>(i) >= output.size())
        return nullptr;
    const D3_Triangle& source = output[i];
    if (IsZero(projAxisU))
        return &source;
    projectedCorners[0] = *source.a;
    projectedCorners[1] = *source.b;
    projectedCorners[2] = *source.c;
    bool exchange = false;
    if (IsZero(uAxis) && IsZero(vAxis)) {
        for (D3_Vertex& corner : projectedCorners)
            corner.position = projOrigin + corner.u * projAxisU + corner.v * projAxisV;
    } else {
        const D3_Vector m = D3_CrossProduct(uAxis, vAxis);
        const D3_Vector k = D3_CrossProduct(projAxisU, projAxisV);
        const double km = D3_Dot(k, m);
        exchange = km <= 0;
        for (D3_Vertex& corner : projectedCorners) {
            // Along m onto the projection plane; a plane that contains m
            // cannot be reached that way, and the corner stays where it is.
            if (km != 0)
                corner.position = corner.position + (D3_Dot(k, projOrigin - corner.position) / km) * m;
            const D3_Vector offset = corner.position - projOrigin;
            corner.u = D3_Dot(offset, projAxisU);
            corner.v = D3_Dot(offset, projAxisV);
        }
    }
    if (exchange)
        projectedTriangle.Set(&projectedCorners[0], &projectedCorners[2], &projectedCorners[1]);
    else
        projectedTriangle.Set(&projectedCorners[0], &projectedCorners[1], &projectedCorners[2]);
    return &projectedTriangle;
}
