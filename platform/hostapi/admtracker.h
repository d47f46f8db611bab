// "ADM Tracker Suite": what a mouse event handed to a track procedure is.
#pragma once

#include "platform/hostapi/admtypes.h"

#define kADMTrackerSuite "ADM Tracker Suite"
constexpr int32_t kADMTrackerSuiteVersion = 2;

struct ADMTrackerSuite {
    // kADMButtonDownAction, kADMMouseMovedDownAction, kADMButtonUpAction,
    // kADMKeyDownAction.
    int32_t (*GetAction)(ADMTrackerRef tracker);
    // kADMDoubleClickModifier and the keys held (kADMShiftKeyModifier, ...).
    uint32_t (*GetModifiers)(ADMTrackerRef tracker);
    // Where the event happened, local to the item.
    void (*GetPoint)(ADMTrackerRef tracker, ADMPoint* point);
    // The ADM virtual key of a kADMKeyDownAction, 0 for any other action.
    int32_t (*GetVirtualKey)(ADMTrackerRef tracker);
};
