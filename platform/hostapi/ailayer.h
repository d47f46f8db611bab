// "AI Layer Suite": the layers of the current document.
#pragma once

#include <stdint.h>

#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

#define kAILayerSuite "AI Layer Suite"

// The colour the host marks a layer's selected art with, 16 bits a component.
struct AILayerColor {
    uint16_t red, green, blue;
};

struct AILayerSuite {
    // The top-level layers in order, front to back; null after the last.
    ASErr (*GetFirstLayer)(AILayerHandle* first);
    ASErr (*GetNextLayer)(AILayerHandle previous, AILayerHandle* next);
    // The title into a string the caller made, and back.
    ASErr (*GetLayerTitle)(AILayerHandle layer, AIUnicodeStringRef title);
    ASErr (*SetLayerTitle)(AILayerHandle layer, AIUnicodeStringRef title);
    ASErr (*GetLayerVisible)(AILayerHandle layer, ASBoolean* answer);
    ASErr (*GetLayerPreview)(AILayerHandle layer, ASBoolean* answer);
    ASErr (*GetLayerEditable)(AILayerHandle layer, ASBoolean* answer);
    ASErr (*GetLayerPrinted)(AILayerHandle layer, ASBoolean* answer);
    ASErr (*GetLayerDimPlacedImages)(AILayerHandle layer, ASBoolean* answer);
    ASErr (*GetLayerSelected)(AILayerHandle layer, ASBoolean* answer);
    ASErr (*LayerHasArt)(AILayerHandle layer, ASBoolean* answer);
    ASErr (*LayerHasSelectedArt)(AILayerHandle layer, ASBoolean* answer);
    ASErr (*GetLayerIsTemplate)(AILayerHandle layer, ASBoolean* answer);
    // The layer's first sublayer and the layer after it at its own level
    // (top-level or among its parent's sublayers); null when there is none.
    ASErr (*GetLayerFirstChild)(AILayerHandle layer, AILayerHandle* child);
    ASErr (*GetNextLayerSibling)(AILayerHandle layer, AILayerHandle* sibling);
    ASErr (*SetLayerEditable)(AILayerHandle layer, ASBoolean editable);
    ASErr (*SetLayerVisible)(AILayerHandle layer, ASBoolean visible);
    ASErr (*GetLayerColor)(AILayerHandle layer, AILayerColor* color);
    ASErr (*SetLayerColor)(AILayerHandle layer, const AILayerColor* color);
    // A new layer (visible, editable, printed, untitled): a top-level one
    // above or below `prep` (kPlaceAbove, kPlaceBelow), the frontmost with a
    // null `prep` (the backmost with kPlaceBelowAll); or a sublayer of `prep`, its first (kPlaceInsideOnTop) or
    // last (kPlaceInsideOnBottom).
    ASErr (*InsertLayer)(AILayerHandle prep, int16_t paintOrder, AILayerHandle* layer);
    // Deletes the layer (top-level or a sublayer) with all it holds.
    ASErr (*DeleteLayer)(AILayerHandle layer);
    // The layer new art goes into: the one made current last, else the first
    // top-level layer; null in a document without layers.
    ASErr (*GetCurrentLayer)(AILayerHandle* layer);
    ASErr (*SetCurrentLayer)(AILayerHandle layer);
    // The first layer, top-level or sublayer at any depth in layer order,
    // with that title; null when none has it.
    ASErr (*GetLayerByTitle)(AILayerHandle* layer, AIUnicodeStringRef title);
    ASErr (*SetLayerDimPlacedImages)(AILayerHandle layer, ASBoolean dim);
    // Clears the selected bit of every art on the layer, its sublayers'
    // included.
    ASErr (*DeselectArtOnLayer)(AILayerHandle layer);
};
