// "AI Cursor Snap Suite": the host's smart targets, which pull the cursor
// onto nearby anchor points while a tool tracks or drags. Host 15 takes the
// cursor point of the snap call by pointer; hosts 14 and 13 take it by
// value, so each table is declared for the hosts it serves.
#pragma once

#include "platform/hostapi/handles.h"
#include "platform/hostapi/messages.h"
#include "platform/hostapi/sptypes.h"

#define kAICursorSnapSuite "AI Cursor Snap Suite"

// Served by host 15 (version 1003).
struct AICursorSnapSuite {
    // Whether the user has smart targets on for the view.
    ASBoolean (*UseSmartTargets)(AIDocumentViewHandle view);
    // The point the cursor snaps to from `location` (artwork points) in the
    // view, for the event (may be null) and the snap control text.
    ASErr (*SnapPoint)(AIDocumentViewHandle view, const AIRealPoint* location, const AIEvent* event,
                       const char* control, AIRealPoint* result);
};

// Served by hosts 14 (version 1003) and 13 (version 1002).
struct AICursorSnapSuiteByValue {
    ASBoolean (*UseSmartTargets)(AIDocumentViewHandle view);
    ASErr (*SnapPoint)(AIDocumentViewHandle view, AIRealPoint location, const AIEvent* event,
                       const char* control, AIRealPoint* result);
};
