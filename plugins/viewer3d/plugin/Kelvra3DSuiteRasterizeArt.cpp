// Entry 0 of "Kelvra 3D Suite"; see Kelvra3DSuiteRasterizeArt.h.
#include "plugins/viewer3d/plugin/Kelvra3DSuiteRasterizeArt.h"

#include "plugins/viewer3d/ui/QX_CadDocumentHolder.h"
#include "plugins/viewer3d/ui/RasterizeArtToTexture.h"

D3_SPBlockTexture* Kelvra3DSuiteRasterizeArt(AIArtSet art, float left, float top, float right, float bottom,
                                             int32_t maxPixels, bool placeInDesign)
{
    // Called from another plug-in's code: nothing may be thrown back to it.
    try {
        QX_CadDocumentHolder holder;
        return RasterizeArtToTexture(&holder, art, left, top, right, bottom, maxPixels, placeInDesign);
    } catch (...) {
        return nullptr;
    }
}
