// An OpenGL rendering target that is not a window: a block of 32-bit pixels
// in memory, top row first. The 3D view item renders straight into the
// memory of a dialog manager image (bytes A, R, G, B); the TIFF export into
// memory the context allocates (bytes B, G, R, A, see GetPixelLayout). Each
// context carries its own texture-name cache, since texture objects belong
// to one OpenGL context.
//
// Every OpenGL call runs between Begin and End. Begin remembers the context
// and texture cache that were current and End makes them current again, so
// nested contexts must end in the reverse order of beginning.
#pragma once

#include "carton3d/D3_TextureCache.h"
#include "platform/gl/offscreengl.h"

#include <cstdint>

class D3_OffscreenContext {
public:
    uint8_t* pixels = nullptr;  // first row = top row of the image
    bool ownsPixels = false;
    int32_t rowBytes = 0;
    int32_t pixelSize = 4;
    OffglContext* context = nullptr;  // null when creation failed
    OffglCurrent previousContext;     // current when Begin ran
    bool argb = false;                // bytes A, R, G, B (else B, G, R, A)
    bool valid = false;
    int32_t width = 0;
    int32_t height = 0;
    D3_TextureCache textureCache{true};

    // Own pixel memory of width x height x 4 bytes, bytes B, G, R, A.
    D3_OffscreenContext(int32_t width, int32_t height);
    // Renders for the caller's memory (not owned); `argbLayout` asks for the
    // dialog manager's byte order A, R, G, B, else B, G, R, A.
    D3_OffscreenContext(uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, bool argbLayout);
    ~D3_OffscreenContext();
    D3_OffscreenContext(const D3_OffscreenContext&) = delete;
    D3_OffscreenContext& operator=(const D3_OffscreenContext&) = delete;

    // False (and nothing made current) for a context that is not valid.
    bool Begin();
    // Finishes drawing, which puts the picture into `pixels`, and makes the
    // previous context and texture cache current again.
    void End();
    bool IsBegun() const { return begun; }

    // Where red, green and blue of the first pixel lie, the pixel size and
    // the row length in bytes.
    void GetPixelLayout(uint8_t*& red, uint8_t*& green, uint8_t*& blue, int32_t& size, int32_t& rows) const;

private:
    bool begun = false;
    D3_TextureCache* previousCache = nullptr;

    void Create();
};
