// "AI Art Suite": the art tree of a document.
#pragma once

#include <stdint.h>

#include "platform/hostapi/aigeometry.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

#define kAIArtSuite "AI Art Suite"

// Art types; every type not listed here is handled like kAIOtherArt15.
enum : int16_t {
    kAIUnknownArt = 0,
    kAIGroupArt = 1,
    kAIPathArt = 2,
    kAICompoundPathArt = 3,
    kAIPlacedArt = 7,
    kAIPluginArt = 10,
    kAITextFrameArt = 12,
    kAISymbolArt = 13,
    kAIOtherArt14 = 14,
    kAIOtherArt15 = 15,
};

// User attribute bits.
constexpr int32_t kAIArtSelected = 0x1;
constexpr int32_t kAIArtLocked = 0x2;
constexpr int32_t kAIArtHidden = 0x4;

struct AIArtSuite {
    ASErr (*GetArtType)(AIArtHandle art, int16_t* type);
    // The art's attribute bits within `mask`.
    ASErr (*GetArtUserAttr)(AIArtHandle art, int32_t mask, int32_t* attributes);
    // Tree links; null when there is none (a layer's group has no parent).
    ASErr (*GetArtParent)(AIArtHandle art, AIArtHandle* parent);
    ASErr (*GetArtFirstChild)(AIArtHandle art, AIArtHandle* child);
    ASErr (*GetArtSibling)(AIArtHandle art, AIArtHandle* sibling);
    // The group that holds a layer's art.
    ASErr (*GetFirstArtOfLayer)(AILayerHandle layer, AIArtHandle* art);
    // True for the art the host made to show another art's style.
    ASBoolean (*IsArtStyledArt)(AIArtHandle art);
    // True for art of unknown type whose children may be looked at.
    ASBoolean (*ArtCanHaveChildren)(AIArtHandle art);
    // The art's bounds (y up) through the matrix (null: none); `flags` as the
    // host's bounds options (kVisibleBounds). Art without points: all zero.
    ASErr (*GetArtTransformBounds)(AIArtHandle art, const AIRealMatrix* matrix, int32_t flags,
                                   AIRealRect* bounds);
    // Whether the group is a layer's own group.
    ASErr (*IsArtLayerGroup)(AIArtHandle art, ASBoolean* answer);
    // New art (group or path) placed by `paintOrder` relative to `prep`.
    ASErr (*NewArt)(int16_t type, int16_t paintOrder, AIArtHandle prep, AIArtHandle* art);
    // Removes the art and everything it holds; its handle is dead after.
    ASErr (*DisposeArt)(AIArtHandle art);
    // A copy of the art and everything it holds (geometry, tags, attributes).
    ASErr (*DuplicateArt)(AIArtHandle art, int16_t paintOrder, AIArtHandle prep, AIArtHandle* copy);
    // Sets the bits of `mask` to those of `attributes`. Locked or hidden art,
    // and art on a locked or hidden layer, never takes the selected bit.
    ASErr (*SetArtUserAttr)(AIArtHandle art, int32_t mask, int32_t attributes);
    // The layer whose tree holds the art.
    ASErr (*GetLayerOfArt)(AIArtHandle art, AILayerHandle* layer);
    // Moves the art (with all it holds) by `paintOrder` relative to `prep`,
    // into another group or layer too. A layer's own group does not move, and
    // art cannot go inside itself; on failure it stays where it was.
    ASErr (*ReorderArt)(AIArtHandle art, int16_t paintOrder, AIArtHandle prep);
    // The art's name into a string the caller made. Art the user never named
    // answers the host's default name for its type ("<Path>", "<Group>", ...)
    // with `isDefaultName` set (the flag may be null).
    ASErr (*GetArtName)(AIArtHandle art, AIUnicodeStringRef name, ASBoolean* isDefaultName);
    // Names the art; an empty text gives it back its default name.
    ASErr (*SetArtName)(AIArtHandle art, AIUnicodeStringRef name);
};

// Paint orders: where new or moved art goes relative to a prep art. Within
// a container the first child is on top.
enum : int16_t {
    kPlaceAbove = 1,
    kPlaceBelow = 2,
    kPlaceInsideOnTop = 3,
    kPlaceInsideOnBottom = 4,
    kPlaceAboveAll = 5,
    kPlaceBelowAll = 6,
};

// Bounds options.
constexpr int32_t kVisibleBounds = 0x2;
