// "ADM Entry Suite": one entry of a list or menu.
#pragma once

#include "platform/hostapi/admtypes.h"

#define kADMEntrySuite "ADM Entry Suite"
constexpr int32_t kADMEntrySuiteVersion = 6;

struct ADMEntrySuite {
    // Removes the entry from its list (its destroy procedure first).
    void (*Destroy)(ADMEntryRef entry);
    ADMUserData (*GetUserData)(ADMEntryRef entry);
    void (*SetUserData)(ADMEntryRef entry, ADMUserData userData);
    void (*SetNotifyProc)(ADMEntryRef entry, ADMEntryNotifyProc proc);
    void (*SetDestroyProc)(ADMEntryRef entry, ADMEntryDestroyProc proc);
    void (*DefaultNotify)(ADMEntryRef entry, ADMNotifierRef notifier);
    ADMListRef (*GetList)(ADMEntryRef entry);
    // The entry's position in its list, -1 for an unknown entry.
    int32_t (*GetIndex)(ADMEntryRef entry);
    void (*SetTextW)(ADMEntryRef entry, const ASUnicode* text);
    // Copies at most maxLength - 1 code units and a terminator.
    void (*GetTextW)(ADMEntryRef entry, ASUnicode* text, int32_t maxLength);
    int32_t (*GetTextLengthW)(ADMEntryRef entry);
    void (*SetID)(ADMEntryRef entry, int32_t id);
    int32_t (*GetID)(ADMEntryRef entry);
    void (*SetSeparator)(ADMEntryRef entry, ASBoolean separator);
    ASBoolean (*IsSeparator)(ADMEntryRef entry);
    // Selecting makes the entry the list's active entry; deselecting the
    // active entry leaves the list without one. Nothing is notified.
    void (*Select)(ADMEntryRef entry, ASBoolean select);
    ASBoolean (*IsSelected)(ADMEntryRef entry);
    void (*SetTrackProc)(ADMEntryRef entry, ADMEntryTrackProc proc);
    // On a button-down the entry is selected (alone in a single-select list,
    // toggled in a multi-select one) and made active; true then.
    ASBoolean (*DefaultTrack)(ADMEntryRef entry, ADMTrackerRef tracker);
    // The procedure that draws the entry's row, and the list's own look of
    // a row, which that procedure may call.
    void (*SetDrawProc)(ADMEntryRef entry, ADMEntryDrawProc proc);
    void (*DefaultDraw)(ADMEntryRef entry, ADMDrawerRef drawer);
    // A disabled entry is shown greyed and cannot be chosen.
    void (*Enable)(ADMEntryRef entry, ASBoolean enable);
    ASBoolean (*IsEnabled)(ADMEntryRef entry);
};
