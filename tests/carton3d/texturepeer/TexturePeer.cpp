// A stand-in for a plug-in that shares textures with another: built twice as
// separate shared objects, each with its own copy of the 3D model (and so
// its own texture caches), and loaded RTLD_LOCAL by the texture tests. The
// calls are C entry points so that the test can find them with dlsym.
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_Texture.h"
#include "carton3d/D3_TextureCache.h"

#include <cstdint>

#define PEER_EXPORT extern "C" __attribute__((visibility("default")))

PEER_EXPORT D3_BaseTexture* PeerMakeTexture(uint8_t value)
{
    D3_Texture* texture = new D3_Texture;
    const uint8_t rgba[4] = {value, value, value, 255};
    texture->FillRGBA(4, 4, rgba);
    return texture;
}

PEER_EXPORT void* PeerNewContext()
{
    return new D3_OffscreenContext(8, 8);
}

PEER_EXPORT void PeerDeleteContext(void* context)
{
    delete static_cast<D3_OffscreenContext*>(context);
}

PEER_EXPORT bool PeerBegin(void* context)
{
    return static_cast<D3_OffscreenContext*>(context)->Begin();
}

PEER_EXPORT void PeerEnd(void* context)
{
    static_cast<D3_OffscreenContext*>(context)->End();
}

PEER_EXPORT void PeerUse(D3_BaseTexture* texture)
{
    texture->Use();
}

// The texture's name in the context's cache, 0 when it has none there.
PEER_EXPORT uint32_t PeerNameOf(void* context, const D3_BaseTexture* texture)
{
    uint32_t name = 0;
    return static_cast<D3_OffscreenContext*>(context)->textureCache.Lookup(texture, name) ? name : 0;
}

PEER_EXPORT void PeerRelease(D3_BaseTexture* texture)
{
    D3_ReleaseTexture(texture);
}

PEER_EXPORT void PeerDelete(D3_BaseTexture* texture)
{
    delete texture;
}
