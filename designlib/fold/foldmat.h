// Board materials of a piece, the crease type sets with which the fold
// engine queries cut and crease lines, and the filter that limits a build to
// the layers of the design's current item. The per-piece build and the fold
// structure build call these; they keep no state.
#pragma once

#include <cstdint>

#include "designlib/doc/filter.h"
#include "designlib/doc/layer.h"
#include "designlib/fold/foldrec.h"

// The board colour a piece gets when its print covers a face.
#define FOLD_PRINTED_COLOUR 0xC0C0C0

// Range lists of the two crease sets (line types), and the layer ranges
// both are used with.
#define FOLD_CREASE_TYPES "2..6,8..9,15,205..206,223..224"
#define FOLD_CUT_CREASE_TYPES "1..6,8..9,15,100,205..206,223..224"
#define FOLD_LAYER_TYPES "0..2,100.."

// At most this many layer keys go into an item filter; more drop them all.
#define FOLD_ITEM_KEY_MAX 100

// Each 8-bit channel of a packed colour multiplied by factor and truncated.
int32_t foldScaleColour(int32_t colour, float factor);
// Colour as given, ambient 0.3 of it, specular 0; the percentage stays.
void foldMaterialFromColour(int32_t colour, FoldMaterial *material);
// As foldMaterialFromColour, with specular white scaled by the material's
// own specular percentage.
void foldMaterialWithHighlight(int32_t colour, FoldMaterial *material);
// Specular percentage from the largest channel of the specular colour.
void foldMaterialUpdatePercent(FoldMaterial *material);

// The query filter of a crease set: set 1 creases only, any other value
// cuts and creases. The filter owns its criteria (filterReset frees them).
void foldCreaseFilter(int set, QueryFilter *filter);

// Outside and inside materials of a built piece from the design's board
// variables ("BRD.*"), its flute text and the print classes the print walk
// found (0 when none).
void fstructPieceMaterials(Design *design, FoldStructure *structure, const char *flute, int16_t outsideClass,
                           int16_t insideClass);

// 1-based index of the item whose "TYPES.I%d.ID" is id; 0 when a variable
// runs out before it.
int foldItemIndex(Design *design, int id);
// The current item's id; 1 whenever the item variables do not name one.
int foldCurrentItem(Design *design);
// *filter becomes a level filter over the layer keys of the item (its
// overlays, then the root's layers keyed 50 to 10100). Item ids below 1, or
// more than FOLD_ITEM_KEY_MAX keys, leave it without criteria. The filter
// owns its criteria.
void foldItemFilter(Design *design, int id, QueryFilter *filter);
