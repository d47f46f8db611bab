// Off-screen OpenGL context over the platform's OSMesa contexts; see
// D3_OffscreenContext.h.
#include "carton3d/D3_OffscreenContext.h"

#include "carton3d/D3_Texture.h"

#include <GL/gl.h>

#include <cstdlib>

D3_OffscreenContext::D3_OffscreenContext(int32_t w, int32_t h) : width(w), height(h)
{
    if (w > 0 && h > 0 && int64_t(w) * h <= (int64_t(1) << 28)) {
        pixels = static_cast<uint8_t*>(std::calloc(size_t(w) * size_t(h), 4));
        ownsPixels = pixels != nullptr;
        rowBytes = w * 4;
    }
    Create();
}

D3_OffscreenContext::D3_OffscreenContext(uint8_t* memory, int32_t w, int32_t h, int32_t bytesPerRow,
                                         bool argbLayout)
    : pixels(memory), rowBytes(bytesPerRow), argb(argbLayout), width(w), height(h)
{
    Create();
}

void D3_OffscreenContext::Create()
{
    if (!pixels || width <= 0 || height <= 0 || rowBytes % 4 != 0 || rowBytes / 4 < width)
        return;
    context = offglCreate(argb ? kOffglARGB : kOffglBGRA);
    valid = context != nullptr;
    if (!valid)
        return;
    // OSMesa copies its whole colour buffer over the memory when drawing
    // ends, and nothing else clears it: a first frame that only draws where
    // the model is (a transparent background) would show whatever the buffer
    // held. So the new context starts cleared.
    if (!Begin()) {
        offglDestroy(context);
        context = nullptr;
        valid = false;
        return;
    }
    DisableTexturing();
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    End();
}

D3_OffscreenContext::~D3_OffscreenContext()
{
    if (begun)
        End();
    offglDestroy(context);
    if (ownsPixels)
        std::free(pixels);
}

bool D3_OffscreenContext::Begin()
{
    if (!valid || begun)
        return false;
    previousContext = offglGetCurrent();
    previousCache = D3_TextureCache::Current();
    if (!offglMakeCurrent(context, pixels, width, height, rowBytes))
        return false;
    begun = true;
    // After the switch: deleting the queued names needs this context current.
    textureCache.MakeCurrent();
    return true;
}

void D3_OffscreenContext::End()
{
    if (!begun)
        return;
    glFinish();
    begun = false;
    offglRestore(previousContext);
    // The default cache when nothing was begun outside this context; the
    // outer context's cache when contexts are nested.
    if (previousCache && previousContext.context)
        previousCache->MakeCurrent();
    else
        D3_TextureCache::SelectDefault();
}

void D3_OffscreenContext::GetPixelLayout(uint8_t*& red, uint8_t*& green, uint8_t*& blue, int32_t& size,
                                         int32_t& rows) const
{
    if (argb) {
        red = pixels ? pixels + 1 : nullptr;
        green = pixels ? pixels + 2 : nullptr;
        blue = pixels ? pixels + 3 : nullptr;
    } else {
        red = pixels ? pixels + 2 : nullptr;
        green = pixels ? pixels + 1 : nullptr;
        blue = pixels;
    }
    size = pixelSize;
    rows = rowBytes;
}
