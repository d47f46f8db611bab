// "AI Hit Test Suite": what lies under a point of the artwork.
#pragma once

#include <stdint.h>

#include "platform/hostapi/handles.h"
#include "platform/hostapi/messages.h"
#include "platform/hostapi/sptypes.h"

#define kAIHitTestSuite "AI Hit Test Suite"

typedef struct AIHitRec* AIHitRef;

// Requests.
enum : int32_t {
    kSegmentHitRequest = 2,  // an anchor of the art
    kCurveHitRequest = 3,    // the nearest point on the art's path
    kAnyHitRequest = 9,      // the topmost art at the point
};

// Kinds of hit.
enum : int32_t {
    kSegmentType = 0,  // an anchor
    kCurveType = 1,    // a point on a segment of the path
};

struct AIToolHitData {
    ASBoolean hit;
    int32_t type;
    AIArtHandle object;
    int16_t segment;  // the anchor, or the segment's first anchor
    double t;         // along the segment, 0 to 1
    AIRealPoint point;
};

struct AIHitTestSuite {
    // Tests `art` (null: the whole document) at the artwork point within the
    // host's tolerance. The hit is the caller's until released.
    ASErr (*HitTest)(AIArtHandle art, const AIRealPoint* point, int32_t request, AIHitRef* hit);
    ASErr (*GetHitData)(AIHitRef hit, AIToolHitData* data);
    ASErr (*ReleaseHit)(AIHitRef hit);
    // HitTest within `tolerance` points instead of the host's own.
    ASErr (*HitTestEx)(AIArtHandle art, const AIRealPoint* point, int32_t request, double tolerance,
                       AIHitRef* hit);
};
