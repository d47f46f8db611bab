// The artwork rasteriser: the art of a set inside a rectangle of the
// document, drawn by the host at twice the texture's resolution and halved
// into a new texture placed on the design's flat layout (millimetres), so
// that the panels' flat texture coordinates address it. The palette calls
// it for the model's texture and "Kelvra 3D Suite" for the other plug-ins.
#pragma once

#include <stdint.h>

#include "platform/hostapi/handles.h"

class D3_SPBlockTexture;
class QX_CadDocumentHolder;

// The rectangle is in artwork points (y up, top above bottom); the texture
// is at most `maxPixels` a side in storage (its usable part 6 pixels less,
// and never more than 1018). With `placeInDesign` the texture is placed
// and turned through the document's placed design (the holder's CAD
// document), else at the artwork's own millimetres.
//
// Null, and nothing left behind, when the rectangle or the maximum cannot
// give a texture (not finite, empty, maximum below 7), the set is empty or
// cannot be counted, the host cannot draw it, the design placement cannot
// be read, or the host refuses the pixel block. The caller owns the
// texture and deletes it through its virtual destructor.
D3_SPBlockTexture* RasterizeArtToTexture(QX_CadDocumentHolder* holder, AIArtSet art, float left, float top,
                                         float right, float bottom, int32_t maxPixels, bool placeInDesign);
