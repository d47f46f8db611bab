// A model texture whose pixels live in a host memory block ("3DMvd Raster")
// rather than in this plug-in's heap, so that another plug-in that receives
// it (through "Kelvra 3D Suite") can delete it through its virtual
// destructor whatever heap it uses. It also holds the two halves of the
// artwork rasteriser that touch pixels: drawing the art into a host image
// at twice the texture's resolution, and halving that image into the
// texture.
//
// The class adds no members and no virtual operations to D3_Texture: the
// receiving plug-in knows only D3_Texture's layout and slot order.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "carton3d/D3_Texture.h"
#include "platform/hostapi/admtypes.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/messages.h"

// What Allocate throws when the host refuses the pixel block.
constexpr int kD3_RefusedBlock = -1;

class D3_SPBlockTexture : public D3_Texture {
public:
    D3_SPBlockTexture() = default;
    // Slots 0, 1: the pixel block goes back to the host first.
    ~D3_SPBlockTexture() override;
    // Slot 2: a new block of that many bytes named "3DMvd Raster" (a
    // previous one is freed first); throws kD3_RefusedBlock (an int) when
    // the host refuses it.
    void Allocate(size_t byteCount) override;
    // Slot 3: frees the block, when there is one, and clears the pointer.
    void FreeBuffer() override;

    // The art of the set drawn by the host into a new white image of the
    // rectangle's size (its top and left are 0), artwork point `originX`,
    // `originY` at the image's top left corner and `resolution` pixels per
    // inch; the caller destroys it. Null when the image cannot be made
    // (after telling the user) or a host drawing call fails.
    static ADMImageRef RasterizeToImage(AIArtSet art, const AIRect& pixels, float originX, float originY,
                                        float resolution);
    // Halves the image (4 bytes a pixel, red, green, blue in bytes 1 to 3)
    // into the texture's pixels from its top left corner: each texel the
    // truncated mean of a 2 x 2 block; a last odd row is paired with
    // itself, a last odd column averages its own two pixels. Offsets other
    // than (0, 0) are not handled and leave the texture as it is; so does a
    // texture too small for the halved image.
    static void AverageImage(ADMImageRef image, D3_SPBlockTexture* texture, int32_t offsetX, int32_t offsetY);
};
