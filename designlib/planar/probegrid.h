// Probe grid: the crossings of the contour walk's current piece with the
// elements of its neighbour cache, found without trying every pair. The
// cached elements' boxes are filed in a grid of cells and sorted along the
// few directions a walk keeps taking; a short piece takes its candidates
// from the cells, a long straight one goes nearest first along its way, a
// detour circle leaves out the elements that stay clear of it, and whatever
// suits none of these probes the whole cache. Every way hands the walk the
// crossings a probe of the whole cache would, in cache order.
//
// Caller: the contour walk (contourwalk.cpp), which owns the cache, the hits
// and the index between its steps.
#pragma once

#include <memory>

#include "designlib/core/elem.h"
#include "designlib/core/geom.h"
#include "designlib/core/xform.h"
#include "designlib/planar/contourwalk.h"

// One crossing: where it lies on the probed piece (A) and on the crossed
// element (B), and how far along each.
struct Crossing {
    Point2 pA;
    float alongA;
    Point2 pB;
    float alongB;
};

inline bool probeIsGuide(const DesignElement *e)
{
    return e->kind == ELEM_GUIDE;
}

// The Segment a piece or cached element is walked and intersected as.
inline void probePieceSeg(const DesignElement *e, Segment *seg)
{
    if (probeIsGuide(e))
        elemGuideToSegment(&e->guide, seg);
    else
        *seg = e->line.seg;
}

inline bool probeIsDetour(const DesignElement *e)
{
    return e->kind == ELEM_LINE && e->lineType == TRACE_LT_DETOUR;
}

// A segment's box for the probe indexes: an arc counts as its whole circle,
// never smaller than the arc's own box.
void probeSearchBox(const Segment *seg, BBox *b);

// The boxes, cells and sorted orders of one neighbour cache, kept from one
// probe to the next until the cache changes. A walk keeps one while it runs.
struct ProbeIndex;
struct ProbeIndexFree {
    void operator()(ProbeIndex *index) const;
};
typedef std::unique_ptr<ProbeIndex, ProbeIndexFree> ProbeIndexPtr;
ProbeIndexPtr probeIndexNew(void);

// Receives one crossing of the piece (its Segment pieceSegment; pieceFull:
// a full circle or a circular guide) with a cached element (its Segment
// crossedSeg).
typedef void (*ProbeRecordFn)(void *walk, const DesignElement *piece, const Segment *pieceSegment,
                              bool pieceFull, const DesignElement *crossed, const Segment *crossedSeg,
                              const Crossing *x);

// The walk as the probes see it.
struct ProbeWalk {
    const DesignElement *cache;  // the neighbour cache
    unsigned cacheGeneration;    // changes whenever the cache does
    BBox gatherBox;              // what the last gather asked for
    int mode;                    // the walk's mode (traceContour)
    bool indexed;                // false (traceSetIndexed): every pair is probed
    ProbeIndex *probeIndex;      // the cache's index, rebuilt when the generation moves on
    ProbeRecordFn record;
    void *walk;  // handed to record
};

// Probes the piece (its Segment a) against the cached elements with the
// end-touch tolerance, handing every crossing to w->record.
void probeCache(const ProbeWalk *w, const DesignElement *piece, const Segment *a, bool full, float tolerance);
