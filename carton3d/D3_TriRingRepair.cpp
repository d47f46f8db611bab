// D3_Triangulation's ring repairs before the sweep: a point that repeats its
// neighbour goes, equal edges of one contour cancel (joining their rings),
// and a ring that passes a place exactly twice falls into two rings that
// touch there. They leave every contour's odd-even region as it was and
// spare most outlines drawn that way the ring rebuild (D3_TriRings.cpp).
#include "carton3d/D3_Triangulation.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool SamePosition(const D3_TriEvent* a, double x, double y)
{
    return a->sweepX == x && a->sweepY == y;
}

}  // namespace

bool D3_Triangulation::HasRepeatedRingPoint() const
{
    for (size_t i = 1; i < events.size(); ++i) {
        const D3_TriEvent* a = events[i - 1];
        const D3_TriEvent* b = events[i];
        if (a->sweepX == b->sweepX && a->sweepY == b->sweepY && a->contour == b->contour &&
            a->ring == b->ring)
            return true;
    }
    return false;
}

namespace {

// The neighbour of e along its ring other than `not`.
D3_TriEvent* OtherNeighbour(const D3_TriEvent* e, const D3_TriEvent* not_)
{
    return e->firstNeighbour == not_ ? e->secondNeighbour : e->firstNeighbour;
}

// Settles e's kind and neighbour order again for its two neighbours.
void Relink(D3_TriEvent* e, D3_TriEvent* first, D3_TriEvent* second)
{
    e->firstNeighbour = e->secondNeighbour = nullptr;
    e->kind = 0;
    D3_TriEvent::Link(e, first);
    D3_TriEvent::Link(e, second);
}

// Points e's link to `from` at `to` instead.
void Redirect(D3_TriEvent* e, const D3_TriEvent* from, D3_TriEvent* to)
{
    if (e->firstNeighbour == from)
        e->firstNeighbour = to;
    else if (e->secondNeighbour == from)
        e->secondNeighbour = to;
}

constexpr int32_t kDroppedEvent = -1;

}  // namespace

void D3_Triangulation::DropRepeatedPoints()
{
    // Dropped events are marked and leave the list at the end.
    bool dropped = false;
    // Drops e, which repeats its ring neighbour f (one place, one contour,
    // one ring; complete contour points only), f taking its place on the
    // ring. 0: not dropped; 1: the ring bounded nothing and went whole; 2:
    // f took e's place.
    const auto dropRepeat = [this, &dropped](D3_TriEvent* e, D3_TriEvent* f) {
        if (e->kind >= 3 || f->kind >= 3 || e->kind < 0 || f->kind < 0 ||
            !SamePosition(f, e->sweepX, e->sweepY) || e->contour != f->contour || e->ring != f->ring ||
            !e->secondNeighbour || !f->secondNeighbour)
            return 0;
        if (e->firstNeighbour != f && e->secondNeighbour != f)
            return 0;                           // the ring passes here twice: the rebuild's work
        D3_TriEvent* g = OtherNeighbour(e, f);  // e's other side
        D3_TriEvent* h = OtherNeighbour(f, e);  // f's other side
        if (g->kind >= 3 || h->kind >= 3 || !g->secondNeighbour)
            return 0;
        dropped = true;
        e->kind = kDroppedEvent;
        --pointEventCount;
        if (g == f || g == h) {
            // Two or three points in all: the ring bounds nothing.
            for (D3_TriEvent* rest : {f, g})
                if (rest->kind != kDroppedEvent) {
                    rest->kind = kDroppedEvent;
                    --pointEventCount;
                }
            return 1;
        }
        // f takes e's place on the ring.
        Relink(g, OtherNeighbour(g, e), f);
        Relink(f, h, g);
        return 2;
    };
    for (size_t i = 1; i < events.size(); ++i) {
        // Equal points sort next to each other; in a run of more than two,
        // f may repeat its new neighbour still: it moves up to be compared
        // with the event after it (equal events may stand in any order
        // among themselves).
        if (dropRepeat(events[i], events[i - 1]) == 2)
            std::swap(events[i], events[i - 1]);
    }
    // That walk compares neighbours in the list only: a run of three or
    // more points at one place, in the list in another order than along the
    // ring, can leave two of them that repeat each other, which would send
    // the outline to the rebuild. Every place of three or more events is
    // tried pair by pair until no such pair is left.
    {
        const auto samePoint = [](const D3_TriEvent* a, const D3_TriEvent* b) {
            return SamePosition(a, b->sweepX, b->sweepY) && a->contour == b->contour && a->ring == b->ring;
        };
        for (size_t start = 0; start < events.size();) {
            size_t end = start + 1;
            while (end < events.size() && samePoint(events[end], events[start]))
                ++end;
            for (bool again = end - start > 2; again;) {
                again = false;
                for (size_t j = start; j < end && !again; ++j)
                    for (size_t k = j + 1; k < end && !again; ++k)
                        again = dropRepeat(events[k], events[j]) != 0;
            }
            start = end;
        }
    }
    if (dropped)
        RemoveDroppedEvents();
}

void D3_Triangulation::RemoveDroppedEvents()
{
    events.erase(std::remove_if(events.begin(), events.end(),
                                [](const D3_TriEvent* e) { return e->kind == kDroppedEvent; }),
                 events.end());
}

bool D3_Triangulation::NumberLoop(D3_TriEvent* start)
{
    const int32_t ring = kFirstRing - ringCount++;
    const size_t limit = events.size();
    size_t count = 0;
    D3_TriEvent* previous = nullptr;
    D3_TriEvent* current = start;
    do {
        current->ring = ring;
        ++count;
        D3_TriEvent* next = previous ? OtherNeighbour(current, previous) : current->firstNeighbour;
        previous = current;
        current = next;
    } while (current && current != start && count <= limit);
    if (count > 2)
        return false;
    // Out along one edge and back: the two edges cancel.
    D3_TriEvent* other = start->firstNeighbour;
    for (D3_TriEvent* gone : {start, other})
        if (gone->kind != kDroppedEvent) {
            gone->kind = kDroppedEvent;
            --pointEventCount;
        }
    return true;
}

void D3_Triangulation::CancelCoincidentEdges()
{
    for (const D3_TriEvent* e : events)
        if (e->kind >= 3 || !e->secondNeighbour)
            return;  // crossings of an earlier run, or an open ring: the rebuild's work
    const auto drop = [this](D3_TriEvent* e) {
        e->kind = kDroppedEvent;
        --pointEventCount;
    };
    const auto samePlace = [](const D3_TriEvent* e, const D3_TriEvent* f) {
        return SamePosition(e, f->sweepX, f->sweepY);
    };
    // Cancels the edge p-q against p2-q2 (p at p2's place, q at q2's), both
    // of one contour: p takes p2's other edge and q takes q2's, which joins
    // what is left of the rings through them. Crossing the pair turns the
    // contour's parity over twice, so every fill rule selects what it did.
    const auto cancel = [&](D3_TriEvent* p, D3_TriEvent* q, D3_TriEvent* p2, D3_TriEvent* q2) {
        D3_TriEvent* a = OtherNeighbour(p, q);
        D3_TriEvent* b = OtherNeighbour(p2, q2);
        if (q == q2) {
            // A spike p-q-p2: q goes, p takes p2's place.
            for (const D3_TriEvent* e : {a, b})
                if (e == p || e == p2 || e == q)
                    return false;
            drop(q);
            drop(p2);
            Redirect(b, p2, p);
            Relink(p, a, b);
            if (a != b)
                Relink(b, OtherNeighbour(b, p), p);
            NumberLoop(p);
            return true;
        }
        D3_TriEvent* c = OtherNeighbour(q, p);
        D3_TriEvent* d = OtherNeighbour(q2, p2);
        for (const D3_TriEvent* e : {a, b, c, d})
            if (e == p || e == p2 || e == q || e == q2)
                return false;  // the pair shares a further edge: the rebuild's work
        drop(p2);
        drop(q2);
        Redirect(b, p2, p);
        Redirect(d, q2, q);
        Relink(p, a, b);
        Relink(q, c, d);
        if (a != b)
            Relink(b, OtherNeighbour(b, p), p);
        if (c != d)
            Relink(d, OtherNeighbour(d, q), q);
        // The rest falls into one loop or two.
        const int32_t before = q->ring;
        NumberLoop(p);
        if (q->kind != kDroppedEvent && q->ring == before)
            NumberLoop(q);
        return true;
    };
    bool changed = true, any = false;
    while (changed) {
        changed = false;
        size_t start = 0;
        for (size_t i = 1; i <= events.size(); ++i) {
            // Events of one place and one contour stand together.
            if (i < events.size() && events[i]->contour == events[start]->contour &&
                samePlace(events[i], events[start]))
                continue;
            for (size_t j = start; j < i; ++j)
                for (size_t k = j + 1; k < i; ++k) {
                    D3_TriEvent* p = events[j];
                    D3_TriEvent* p2 = events[k];
                    if (p->kind == kDroppedEvent || p2->kind == kDroppedEvent)
                        continue;
                    bool done = false;
                    for (D3_TriEvent* q : {p->firstNeighbour, p->secondNeighbour}) {
                        for (D3_TriEvent* q2 : {p2->firstNeighbour, p2->secondNeighbour})
                            if (samePlace(q, q2) && !samePlace(p, q) && cancel(p, q, p2, q2)) {
                                done = true;
                                break;
                            }
                        if (done)
                            break;
                    }
                    changed |= done;
                }
            start = i;
        }
        any |= changed;
    }
    if (!any)
        return;
    RemoveDroppedEvents();
    // The new ring numbers order the events at the joined places.
    std::stable_sort(events.begin(), events.end(), [](const D3_TriEvent* p, const D3_TriEvent* q) {
        return D3_TriEvent::IsBefore(q, p->sweepX, p->sweepY, p->contour, p->ring);
    });
}

void D3_Triangulation::SplitRingsWherePassedTwice()
{
    for (const D3_TriEvent* e : events)
        if (e->kind >= 3 || !e->secondNeighbour)
            return;  // crossings of an earlier run, or an open ring: the rebuild's work
    const size_t limit = events.size();
    bool dropped = false;
    for (size_t i = 1; i < events.size(); ++i) {
        D3_TriEvent* a = events[i - 1];
        D3_TriEvent* b = events[i];
        if (a->kind < 0 || b->kind < 0 || !SamePosition(a, b->sweepX, b->sweepY) || a->contour != b->contour ||
            a->ring != b->ring)
            continue;
        // Only a place the ring passes exactly twice.
        const auto samePoint = [a](const D3_TriEvent* e) {
            return SamePosition(e, a->sweepX, a->sweepY) && e->contour == a->contour && e->ring == a->ring;
        };
        if ((i >= 2 && samePoint(events[i - 2])) || (i + 1 < events.size() && samePoint(events[i + 1])))
            continue;
        // The ring runs a1 a a2 ... b1 b b2 ... back to a1. Joined a to b2
        // and b to a2 instead, it falls into the loop b a2 ... b1 and the
        // loop a b2 ... a1. Every event keeps the same two edges, so every
        // contour keeps its odd-even region.
        D3_TriEvent* a1 = a->firstNeighbour;
        D3_TriEvent* a2 = a->secondNeighbour;
        D3_TriEvent* b1 = b->firstNeighbour;
        D3_TriEvent* b2 = b->secondNeighbour;
        if (a1 == b || a2 == b || b1 == a || b2 == a)
            continue;  // neighbours: left for the rebuild
        // Which of b's neighbours comes after b on the way from a through a2,
        // and the size of each loop. A loop within a hair of rounding of its
        // coordinates is left to the rebuild, which tells a region that
        // rounding cannot tell from nothing.
        const auto walk = [limit, a](D3_TriEvent* from, D3_TriEvent* first, const D3_TriEvent* to,
                                     D3_TriEvent*& last, bool& small) {
            double x0 = a->sweepX, x1 = a->sweepX, y0 = a->sweepY, y1 = a->sweepY;
            D3_TriEvent* previous = from;
            D3_TriEvent* current = first;
            for (size_t step = 0; current && current != to && current != from && step <= limit; ++step) {
                x0 = std::min(x0, current->sweepX);
                x1 = std::max(x1, current->sweepX);
                y0 = std::min(y0, current->sweepY);
                y1 = std::max(y1, current->sweepY);
                D3_TriEvent* next = OtherNeighbour(current, previous);
                previous = current;
                current = next;
            }
            last = previous;
            const double largest = std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)});
            small = !(std::max(x1 - x0, y1 - y0) > 1e-9 * largest);
            return current == to;
        };
        bool small1 = false, small2 = false;
        D3_TriEvent* last = nullptr;
        if (!walk(a, a2, b, b1, small1))
            continue;
        b2 = OtherNeighbour(b, b1);
        if (!walk(b, b2, a, last, small2) || small1 || small2)
            continue;
        Redirect(a2, a, b);
        Redirect(b2, b, a);
        Relink(a, a1, b2);
        Relink(b, b1, a2);
        for (D3_TriEvent* loop : {a, b})
            dropped |= NumberLoop(loop);
    }
    if (dropped)
        RemoveDroppedEvents();
    // The new ring numbers order the events at the split places.
    std::stable_sort(events.begin(), events.end(), [](const D3_TriEvent* p, const D3_TriEvent* q) {
        return D3_TriEvent::IsBefore(q, p->sweepX, p->sweepY, p->contour, p->ring);
    });
}
