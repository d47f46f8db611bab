// KvArtPartner: a plug-in of the family that uses the 3D viewer's
// "Kelvra 3D Suite" as the box toolkit does. When the host has started it
// rasterises the art of the current document's first layer inside
// (0, 100)-(100, 0) points into a texture of at most 256 texels a side,
// placed at the artwork's own millimetres; reads the texels under the
// probe points; draws the texture once in an OpenGL context of its own;
// and releases it with D3_ReleaseTexture. What it saw goes into the host
// preferences "KvArtPartner"/<key>, where the test reads it:
//   "suite"       1 when the suite was found
//   "texture"     1 when a texture came back
//   "probe<i>"    0xRRGGBB of the texel under probe point i (-1: outside)
//   "cached"      1 when its own context's cache held the texture
//   "forgotten"   1 when the cache no longer held it after the release
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_Texture.h"
#include "carton3d/D3_TextureCache.h"
#include "framework/plugin/QXW_AIPlugin.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_PluginEntry.h"
#include "plugins/shared/Kelvra3DSuite.h"

#include <string>

namespace {

constexpr const char kSection[] = "KvArtPartner";
// Artwork points under which the test expects known colours.
constexpr double kProbes[][2] = {{25, 75}, {70, 30}, {90, 90}, {70, 10}};

void Put(const std::string& key, int32_t value)
{
    if (sAIPreference)
        sAIPreference->PutIntegerPreference(kSection, key.c_str(), value);
}

// The texel under an artwork point, 0xRRGGBB; -1 outside the texture.
int32_t TexelUnder(const D3_Texture* texture, double x, double y)
{
    double px = 0, py = 0;
    constexpr double kMillimetresPerPoint = 25.4 / 72;
    if (!texture->ModelToPixel(x * kMillimetresPerPoint, y * kMillimetresPerPoint, px, py) ||
        px >= texture->GetWidth() || py >= texture->GetHeight())
        return -1;
    const uint8_t* texel =
        texture->Buffer() + (static_cast<size_t>(py) * texture->GetWidth() + static_cast<size_t>(px)) * 3;
    return int32_t(texel[0]) << 16 | int32_t(texel[1]) << 8 | texel[2];
}

void Rasterise()
{
    const void* found = nullptr;
    if (!sSPBasic || sSPBasic->AcquireSuite(kKelvra3DSuite, kKelvra3DSuiteVersion, &found) != 0 || !found) {
        Put("suite", 0);
        return;
    }
    Put("suite", 1);
    auto* suite = static_cast<const Kelvra3DSuite*>(found);
    AIArtSet set = nullptr;
    AILayerHandle layer = nullptr;
    AIArtHandle art = nullptr;
    if (sAIArtSet->NewArtSet(&set) == 0 && sAILayer->GetFirstLayer(&layer) == 0 &&
        sAIArt->GetFirstArtOfLayer(layer, &art) == 0)
        sAIArtSet->AddArtToArtSet(set, art);
    // The texture's layout is D3_Texture's: that is the contract between
    // the plug-ins, which know the class only by name.
    D3_Texture* texture = reinterpret_cast<D3_Texture*>(suite->RasterizeArt(set, 0, 100, 100, 0, 256, false));
    sAIArtSet->DisposeArtSet(&set);
    Put("texture", texture ? 1 : 0);
    if (texture) {
        for (size_t i = 0; i < sizeof kProbes / sizeof kProbes[0]; ++i)
            Put("probe" + std::to_string(i), TexelUnder(texture, kProbes[i][0], kProbes[i][1]));
        D3_OffscreenContext context(8, 8);
        uint32_t name = 0;
        if (context.Begin()) {
            texture->Use();
            context.End();
        }
        Put("cached", context.textureCache.Lookup(texture, name) ? 1 : 0);
        D3_ReleaseTexture(texture);
        Put("forgotten", context.textureCache.Lookup(texture, name) ? 0 : 1);
    }
    sSPBasic->ReleaseSuite(kKelvra3DSuite, kKelvra3DSuiteVersion);
}

class ArtPartner : public QXW_AIPlugin {
public:
    explicit ArtPartner(SPMessageData* message) : QXW_AIPlugin(message)
    {
        for (const char* name :
             {kSPBasicSuite, kAIPreferenceSuite, kAIArtSetSuite, kAILayerSuite, kAIArtSuite})
            RequireSuite(name);
        SetStartupError(AcquireSuites());
    }
    ASErr OnApplicationStarted() override
    {
        Rasterise();
        return 0;
    }
};

}  // namespace

QXW_AIPlugin* CreatePluginObject(SPMessageData* message)
{
    return new ArtPartner(message);
}
