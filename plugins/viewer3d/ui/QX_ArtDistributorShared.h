// What the two halves of the art distribution manager share: an art set
// owned for one scope, a flap group's target numbers, the overlap test of
// art bounds against a panel's bounds, and the message shown when tagging
// fails.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/hostapi/aigeometry.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

#define kQX3DTagFailureText "Failed to add distribution tags to the art object"

// A new art set, disposed of at the end of the scope; `error` says whether
// it could be made.
struct QX_ArtSetHolder {
    QX_ArtSetHolder();
    ~QX_ArtSetHolder();
    QX_ArtSetHolder(const QX_ArtSetHolder&) = delete;
    QX_ArtSetHolder& operator=(const QX_ArtSetHolder&) = delete;
    // The set's art in order.
    ASErr Arts(std::vector<AIArtHandle>* arts) const;

    AIArtSet set;
    ASErr error;
};

class D3_FlapCopyGroup;

// The panel numbers a group of flaps copies onto, owned; null when the group
// has none (such a group serves no panel).
std::unique_ptr<int32_t[]> QX_GroupTargetIds(const D3_FlapCopyGroup& group, int32_t* count);

// Art bounds (y up) against panel bounds {xmin, ymin, xmax, ymax}: bounds
// that only touch overlap.
bool QX_RectsOverlap(const AIRealRect& art, const double panel[4]);
