// D3_TextureCache, memory side: the list of live caches, the default and the
// current cache, and forgetting a texture that changed. Binding, uploading
// and deleting names live with the renderer.
#include "carton3d/D3_TextureCache.h"

#include "carton3d/D3_Texture.h"

D3_TextureCache* D3_TextureCache::firstCache = nullptr;
D3_TextureCache* D3_TextureCache::lastCache = nullptr;
D3_TextureCache* D3_TextureCache::currentCache = &D3_TextureCache::defaultCache;
D3_TextureCache D3_TextureCache::defaultCache(false);

D3_TextureCache::D3_TextureCache(bool useTextureObjects) : usesTextureObjects(useTextureObjects)
{
    previousCache = lastCache;
    if (lastCache)
        lastCache->nextCache = this;
    else
        firstCache = this;
    lastCache = this;
}

D3_TextureCache::~D3_TextureCache()
{
    if (previousCache)
        previousCache->nextCache = nextCache;
    else
        firstCache = nextCache;
    if (nextCache)
        nextCache->previousCache = previousCache;
    else
        lastCache = previousCache;
    // A context that goes away while current leaves the default cache in charge.
    if (currentCache == this)
        currentCache = this == &defaultCache ? nullptr : &defaultCache;
}

bool D3_TextureCache::Lookup(const D3_BaseTexture* texture, uint32_t& outName) const
{
    auto found = names.find(texture);
    if (found == names.end())
        return false;
    outName = found->second;
    return true;
}

void D3_TextureCache::ForgetTexture(const D3_BaseTexture* texture)
{
    for (D3_TextureCache* cache = firstCache; cache; cache = cache->nextCache) {
        auto found = cache->names.find(texture);
        if (found == cache->names.end())
            continue;
        cache->deletionQueue.push_back(found->second);
        cache->names.erase(found);
        cache->FlushDeletions();
    }
}

void D3_TextureCache::SelectDefault()
{
    currentCache = &defaultCache;
}

D3_TextureCache* D3_TextureCache::Current()
{
    return currentCache;
}

D3_TextureCache* D3_TextureCache::Default()
{
    return &defaultCache;
}

void D3_ReleaseTexture(D3_BaseTexture* texture)
{
    if (!texture)
        return;
    D3_TextureCache::ForgetTexture(texture);
    delete texture;
}
