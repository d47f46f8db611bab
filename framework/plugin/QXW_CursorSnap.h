// The host's smart targets, read through the cursor snap suite of the host
// generation this plug-in is built for: host 15 takes the cursor point of
// the snap call by pointer, hosts 14 and 13 by value. Code compiled once
// for every generation snaps here.
#pragma once

#include "platform/hostapi/handles.h"
#include "platform/hostapi/messages.h"
#include "platform/hostapi/sptypes.h"

// Whether the user has smart targets on for the view; false without the
// cursor snap suite.
bool QXW_UseSmartTargets(AIDocumentViewHandle view);
// The point the host snaps `location` to in the view for the event and the
// snap control text; the host's error, 1 without the cursor snap suite.
ASErr QXW_SnapPoint(AIDocumentViewHandle view, const AIRealPoint& location, const AIEvent* event,
                    const char* control, AIRealPoint* result);
