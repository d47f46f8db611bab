// D3_PngLoader: a PNG file into a texture through libpng's progressive-free
// reading interface (png_read_info, transformations, png_read_image).
//
// libpng reports errors by longjmp to the setjmp armed on its read structure.
// So that a jump skips no destructor and finds every resource, the function
// that arms it holds nothing but plain values, and everything to release
// lives in a record of the caller's frame.
#include "carton3d/D3_PngLoader.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

#include "carton3d/D3_Texture.h"

namespace {

constexpr size_t kSignatureSize = 8;

struct PngReadState {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    png_bytep* rows = nullptr;  // malloc'd, one pointer per image row
};

void ReleaseState(PngReadState& state)
{
    if (state.png)
        png_destroy_read_struct(&state.png, &state.info, &state.endInfo);
    std::free(state.rows);
    state.rows = nullptr;
    if (state.file)
        std::fclose(state.file);
    state.file = nullptr;
}

// Everything after the signature. Returns the status; the caller releases
// the state whatever the outcome.
int32_t ReadPngImage(PngReadState& state, D3_PngLoader& request, bool flipRows)
{
    png_structp png = state.png;
    png_infop info = state.info;
    if (setjmp(png_jmpbuf(png)))
        return kD3_PngReadError;

    // The IHDR check refuses larger sides with an error.
    png_set_user_limits(png, kD3_PngMaxSide, kD3_PngMaxSide);
    png_init_io(png, state.file);
    png_set_sig_bytes(png, static_cast<int>(kSignatureSize));
    png_read_info(png, info);

    png_uint_32 imageWidth = 0, imageHeight = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &imageWidth, &imageHeight, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (colourType != PNG_COLOR_TYPE_GRAY && colourType != PNG_COLOR_TYPE_RGB &&
        colourType != PNG_COLOR_TYPE_GRAY_ALPHA && colourType != PNG_COLOR_TYPE_RGB_ALPHA)
        return kD3_PngUnsupportedColour;

    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    bool hasAlpha = colourType == PNG_COLOR_TYPE_RGB_ALPHA || colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
        hasAlpha = true;
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    png_uint_32 pixelsPerUnitX = 0, pixelsPerUnitY = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    // A zero density states no size: it would give an infinite one.
    if (png_get_valid(png, info, PNG_INFO_pHYs) &&
        png_get_pHYs(png, info, &pixelsPerUnitX, &pixelsPerUnitY, &unit) && unit == PNG_RESOLUTION_METER &&
        pixelsPerUnitX > 0 && pixelsPerUnitY > 0) {
        request.millimetresPerPixelX = 1000.0 / pixelsPerUnitX;
        request.millimetresPerPixelY = 1000.0 / pixelsPerUnitY;
    }

    // Both sides are at most kD3_PngMaxSide here.
    const int32_t rowCount = static_cast<int32_t>(imageHeight);
    request.height = rowCount;
    request.width = static_cast<int32_t>(imageWidth);
    const bool colour = colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA;
    D3_BaseTexture& target = *request.target;
    if (!target.Resize(request.width, rowCount, colour ? 3 : 1, hasAlpha))
        return kD3_PngReadError;
    const size_t textureRow =
        static_cast<size_t>(target.GetWidth()) * static_cast<size_t>(target.GetBytesPerPixel());
    // libpng writes a whole decoded row into each row pointer.
    if (png_get_rowbytes(png, info) > textureRow)
        return kD3_PngReadError;

    state.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * static_cast<size_t>(rowCount)));
    if (!state.rows)
        return kD3_PngReadError;
    uint8_t* pixels = target.Pixels();
    for (int32_t i = 0; i < rowCount; ++i) {
        const int32_t textureRowIndex = flipRows ? rowCount - 1 - i : i;
        state.rows[i] = pixels + static_cast<size_t>(textureRowIndex) * textureRow;
    }
    png_read_image(png, state.rows);
    png_read_end(png, state.endInfo);
    return kD3_PngLoaded;
}

}  // namespace

bool D3_PngLoader::Load(bool flipRows)
{
    status = kD3_PngLoaded;
    PngReadState state;
    state.file = path ? std::fopen(path, "rb") : nullptr;
    if (!state.file) {
        status = kD3_PngCannotOpen;
        return false;
    }
    png_byte signature[kSignatureSize];
    if (std::fread(signature, 1, kSignatureSize, state.file) != kSignatureSize ||
        png_sig_cmp(signature, 0, kSignatureSize) != 0) {
        ReleaseState(state);
        status = kD3_PngNotPng;
        return false;
    }
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (state.png) {
        state.info = png_create_info_struct(state.png);
        state.endInfo = png_create_info_struct(state.png);
    }
    if (!target || !state.png || !state.info || !state.endInfo) {
        ReleaseState(state);
        status = kD3_PngReadError;
        return false;
    }
    status = ReadPngImage(state, *this, flipRows);
    ReleaseState(state);
    return status == kD3_PngLoaded;
}
