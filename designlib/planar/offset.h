// Chain offsetting: an outline of lines and arcs moved sideways by a signed
// distance (positive to the right of the direction of travel, so a negative
// distance shrinks a counter-clockwise outline). Each element is offset, the
// corners are joined by trimming, fillets or mitre arcs, and the offsets are
// cleaned of self-overlaps by walking their outline together and keeping the
// loops that run the wanted way. Face building uses it to tell thin faces;
// the fold structure builder uses offsTreesCross.
//
// Work state (the result list, the chain pool) lives in statics: not
// re-entrant.
#pragma once

#include <cstdint>

#include "designlib/core/elem.h"
#include "designlib/core/geom.h"
#include "designlib/doc/layer.h"

// Status of offsOffsetList.
enum {
    OFFS_DONE = 0,
    OFFS_NO_PROGRESS = 1,
    OFFS_NOTHING_COVERED = 2,
    OFFS_NOTHING_LEFT = 3
};

// One run of end-to-end elements of the outline being offset.
struct OffsetChain {
    DesignElement *list;
    LayerNode *tree;  // over list (key step 1) once offset
    uint8_t closed;
    Point2 start;
    Point2 end;
    uint8_t side;  // closed: counter-clockwise; open: distance < 0
    OffsetChain *next;
};

// Work record of offsetting one chain.
struct OffsetCorner {
    float d;
    uint8_t cornerStyle;  // always 1
    uint8_t closed;
    DesignElement *cur;  // current and next source element
    DesignElement *nxt;
    DesignElement *a;  // their offsets
    DesignElement *b;
    DesignElement *extA;  // pending corner pieces
    DesignElement *connector;
    DesignElement *extB;
    DesignElement *result;
    Point2 tA;       // unit tangent at the end of cur
    Point2 tB;       // unit tangent at the start of nxt
    uint8_t convex;  // the turn bends toward the offset side
    uint8_t firstJoint;
    uint8_t lastJoint;
    uint8_t crossed[4];
    float tolWide;    // 4|d|
    float tolNarrow;  // 0.25|d|
    float dot;
    float cross;
    Point2 corner;  // end of the current source element
    Point2 aEnd;
    Point2 bStart;
    float angularTol;
    float gap;  // 0.01|d| + 0.015
};

// A new list holding the outline offset by distance, or null. The given list
// is not changed; |distance| <= 0.005 gives a copy. A result that fails (or,
// for distance >= 0, is no longer than the given list) is retried as two
// half steps. mode and keepLonger are 1.
DesignElement *offsOffsetOutline(float distance, int mode, int keepLonger, const DesignElement *list);

// Offsets *list in place. Returns an OFFS_ status; on a non-zero status the
// list is freed and *list cleared.
int offsOffsetList(float distance, int mode, int keepLonger, DesignElement **list);

// True when a line or arc of tree a crosses or touches (within 0.005) one of
// tree b.
bool offsTreesCross(const LayerNode *a, const LayerNode *b);

// Whether s followed by q turns left where s ends (the loop of s's last and
// q's first few millimetres, closed by a line, runs counter-clockwise).
bool offsJointTurnsLeft(const DesignElement *s, const DesignElement *q);

// Records on the OffsetChain free list (a diagnostic).
int offsChainPoolCount(void);
