// The smart targets of the stand-in host ("AI Cursor Snap Suite",
// aicursorsnap.cpp): whether the user has them on, and every snap a
// plug-in asked for, so that a test can switch them and see what was asked.
//
// With smart targets on, a point snaps to the nearest anchor point of a
// path on a visible layer of the current document that lies within
// kSnapPixels view pixels of it (in x and in y); with none that near, the
// point stays.
#pragma once

#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/hostapi/messages.h"

namespace standin {

// One snap call as the plug-in made it.
struct SnapCall {
    AIRealPoint location{0, 0};
    AIRealPoint result{0, 0};
    std::string control;
    bool withEvent = false;
};

struct CursorSnapState {
    static constexpr double kSnapPixels = 4;
    bool smartTargets = false;  // the host's default: off
    std::vector<SnapCall> calls;
};

inline CursorSnapState& CursorSnap(Host& host)
{
    return host.Extension<CursorSnapState>();
}

}  // namespace standin
