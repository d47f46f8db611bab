// Turning the whole current document by quarter turns for the 3D preview,
// and the preview rotation kept in the document's dictionary. These live
// with the dialogs, apart from the placement data (QX_CadDocument), because
// a failed turn is shown to the user through the dialog manager.
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/hostapi/aigeometry.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

class QX_CadDocumentRotation {
public:
    QX_CadDocumentRotation() = delete;

    static ASErr GetPreviewRotate(int32_t* value);
    static ASErr SetPreviewRotate(int32_t value);
    static ASErr GetPageCenter(double* x, double* y);
    // The turn about the page centre; identity for any other angle.
    static ASErr GetRotationMatrix(int32_t angle, AIRealMatrix* matrix);
    // Makes every sublayer (at any depth) editable and visible, noting those
    // it changed.
    static ASErr UnlockAndShowSublayers(AILayerHandle layer, std::vector<AILayerHandle>* unlocked,
                                        std::vector<AILayerHandle>* shown);
    // Moves every object of the document, or none.
    static ASErr TransformAllArt(const AIRealMatrix& matrix);
    // Turns the art and the page borders and margins, or neither.
    static ASErr RotateAllArt(int32_t angle);
    // Turns the document by 0, 90, 180 or 270 degrees counter-clockwise,
    // keeps the view on the same artwork, and records the preview rotation
    // and the new design angle; on failure shows "Cannot rotate file" and
    // changes nothing.
    static ASErr RotateDocument(int32_t angle, int32_t previewRotate);
};
