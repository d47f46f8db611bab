// Which textures have an OpenGL texture name in one context. Every context
// that draws textures owns a cache; a static default cache without texture
// objects serves drawing outside them. Names are deleted only while their own
// cache is current, so a texture that changes elsewhere queues them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class D3_BaseTexture;

class D3_TextureCache {
public:
    explicit D3_TextureCache(bool useTextureObjects);
    // Unlinks the cache; its names go away with their context.
    ~D3_TextureCache();
    D3_TextureCache(const D3_TextureCache&) = delete;
    D3_TextureCache& operator=(const D3_TextureCache&) = delete;

    bool Lookup(const D3_BaseTexture* texture, uint32_t& outName) const;
    // Every cache that holds the texture queues its name and drops it.
    static void ForgetTexture(const D3_BaseTexture* texture);
    static void SelectDefault();
    static D3_TextureCache* Current();
    static D3_TextureCache* Default();

    bool UsesTextureObjects() const { return usesTextureObjects; }
    size_t GetTextureCount() const { return names.size(); }
    const std::vector<uint32_t>& GetDeletionQueue() const { return deletionQueue; }

    // OpenGL side (defined with the renderer). MakeCurrent deletes the queued
    // names, so its context must be current already.
    void MakeCurrent();
    void Bind(D3_BaseTexture* texture);
    void FlushDeletions();

private:
    std::map<const D3_BaseTexture*, uint32_t> names;
    std::vector<uint32_t> deletionQueue;
    bool usesTextureObjects;
    // Live caches in creation order. Plain pointers, so that the list stays
    // usable while statics are torn down at unload.
    D3_TextureCache* previousCache = nullptr;
    D3_TextureCache* nextCache = nullptr;

    static D3_TextureCache* firstCache;
    static D3_TextureCache* lastCache;
    static D3_TextureCache* currentCache;
    static D3_TextureCache defaultCache;
};

// Releases a texture that another plug-in made and handed over: this
// plug-in's caches forget it first, then its creator's destructor runs (which
// reaches only the creator's own caches). Deleting such a texture directly
// would leave its address in this plug-in's caches, and a later texture at
// that address would draw the old image.
void D3_ReleaseTexture(D3_BaseTexture* texture);
