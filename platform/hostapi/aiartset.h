// "AI Art Set Suite": unordered collections of art made for one task.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

#define kAIArtSetSuite "AI Art Set Suite"

// One kind of art a matching set takes: its type (kAIAnyArt: every type)
// and the user attribute bits of `whichAttr` that must equal those of `attr`.
constexpr int16_t kAIAnyArt = -1;
struct AIArtSpec {
    int16_t type;
    int32_t whichAttr;
    int32_t attr;
};

struct AIArtSetSuite {
    ASErr (*NewArtSet)(AIArtSet* set);
    // Disposes of the set and clears the caller's handle.
    ASErr (*DisposeArtSet)(AIArtSet* set);
    ASErr (*CountArtSet)(AIArtSet set, size_t* count);
    ASErr (*IndexArtSet)(AIArtSet set, size_t index, AIArtHandle* art);
    // Adds the art at the end; art already in the set is not added again.
    ASErr (*AddArtToArtSet)(AIArtSet set, AIArtHandle art);
    // Fills the set with the current document's selected art, in document
    // order (the set is emptied first).
    ASErr (*SelectedArtSet)(AIArtSet set);
    // Takes the art out of the set; art not in it leaves the set as it is.
    ASErr (*RemoveArtFromArtSet)(AIArtSet set, AIArtHandle art);
    // Fills the set (emptied first) with every art in the current document's
    // layers that fits one of the specs, in document order (a container
    // before what it holds); the layers' own groups are not taken.
    ASErr (*MatchingArtSet)(const AIArtSpec* specs, int16_t count, AIArtSet set);
};
