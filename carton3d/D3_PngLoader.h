// Reads one PNG file into a texture through libpng: every grey and RGB kind,
// with or without alpha, any bit depth, interlaced or not, becomes 8-bit
// luminance or RGB (alpha added for an alpha channel or a transparency
// chunk). Palette images are refused. The images that ship in the resources
// folder (reflection and highlight maps) come in this way.
//
// The caller fills path and target, sets the millimetre fields (0 when the
// file states no pixel size), calls Load and reads the results. Failures are
// reported only through status and the false result.
#pragma once

#include <cstdint>

class D3_BaseTexture;

enum : int32_t {
    kD3_PngLoaded = 0,
    // libpng could not be set up, or reported an error while reading; also
    // an image beyond kD3_PngMaxSide a side or a texture that cannot be had.
    kD3_PngReadError = 1,
    kD3_PngCannotOpen = 2,
    kD3_PngNotPng = 3,
    // Only grey, RGB, grey with alpha and RGB with alpha are read.
    kD3_PngUnsupportedColour = 4,
};

// Wider or taller images are refused: no texture of the model needs more,
// and a forged header must not make the loader allocate gigabytes.
constexpr uint32_t kD3_PngMaxSide = 8192;

struct D3_PngLoader {
    const char* path = nullptr;        // input, not owned
    D3_BaseTexture* target = nullptr;  // input, receives the image, not owned
    double millimetresPerPixelX = 0;   // output only when the file gives metres
    double millimetresPerPixelY = 0;
    int32_t height = 0;              // output: image rows
    int32_t width = 0;               // output: image columns
    int32_t status = kD3_PngLoaded;  // output

    // True on success. With flipRows the file's first row becomes the last
    // image row of the texture, so the image stands upright under OpenGL's
    // bottom-up texture coordinates. After a failure the target is untouched,
    // except after an error while reading the rows (resized, partly filled).
    bool Load(bool flipRows);
};
