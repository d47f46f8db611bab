// The CAD document as the import plug-in uses it: the operations on the
// structural design layers of the current document. A layer is typed when
// its layer art carries a layer type; CAD art carries an art type. The guide
// layer is never locked, unlocked, selected or moved by these. Each answers
// the first host error it meets, 0 else. Compiled into the import plug-in
// only, once per host generation.
#pragma once

#include <stdint.h>

#include "plugins/caddoc/QX_CadDocumentToolkit.h"
#include "platform/hostapi/aigeometry.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

class QX_CadLayerOperations : public QX_CadDocumentToolkit {
public:
    // Typed other than as the guide layer, or a sublayer (at any depth) is.
    bool IsCadLayer(AILayerHandle layer);
    // The editable state of the layer when it is typed, not the guide layer
    // and holds CAD art; then of each sublayer alike.
    ASErr SetLayerCadEditable(AILayerHandle layer, bool editable);
    ASErr SetCadLayersEditable(bool editable);
    // Locks the layer again when it is typed, neither "Varnish" nor the guide
    // layer, holds CAD art and is editable, clearing `found`; then each
    // sublayer alike.
    ASErr RelockLayer(AILayerHandle layer, bool* found);
    // Sets `found`, then relocks every top-level layer; the caller tells the
    // user when `found` came back false.
    ASErr RelockCadLayers(bool* found);
    // Selects or deselects the CAD art of the layer (and what its groups
    // hold); of typed non-guide layers and their sublayers; of the document
    // after deselecting everything.
    ASErr SelectLayerCadArt(AILayerHandle layer, bool selected);
    ASErr SelectCadArtUnder(AILayerHandle layer, bool selected);
    ASErr SelectCadArt(bool selected);
    // Transforms the CAD art of the layer; of every typed non-guide top-level
    // layer; moves it by (dx, dy) artwork points.
    ASErr TransformLayerCadArt(AILayerHandle layer, const AIRealMatrix& matrix);
    ASErr TransformCadArt(const AIRealMatrix& matrix);
    ASErr MoveCadArt(double dx, double dy);
    // The union of the bounds (y up) of the bleed art of "CAD Bleed" layers
    // at or below the layer; of the whole document. All zero: none.
    ASErr GetBleedBounds(AILayerHandle layer, double* left, double* bottom, double* right, double* top);
    ASErr GetAllBleedBounds(double* left, double* bottom, double* right, double* top);
    // How imported lines of a line type are stroked while they are locked.
    struct LockedLineStyle {
        float red, green, blue;  // 0 to 1
        float dash[2];
        int32_t dashCount;  // 0: solid
        float width;
    };
    static LockedLineStyle GetLockedLineStyle(int32_t lineType);
    // The first top-level layer, or direct sublayer of one (a layer before
    // its sublayers), with that title and layer type; null (and 0) when none.
    ASErr FindTypedLayer(const char* title, const char* type, AILayerHandle* layer);
};
