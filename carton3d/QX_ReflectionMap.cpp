// QX_ReflectionMap: composing the sphere map from the shadow and highlight
// images, and the long-lat highlight texture.
#include "carton3d/QX_ReflectionMap.h"

#include "carton3d/D3_PngLoader.h"

const char* const kQX_ReflectionShadowsImage = "reflection_shadows.png";
const char* const kQX_ReflectionHighlightsGlossyImage = "reflection_highlights_glossy.png";
const char* const kQX_ReflectionHighlightsMediumImage = "reflection_highlights_medium.png";
const char* const kQX_LongLatHighlightsGlossyImage = "longlat_highlights_glossy.png";
const char* const kQX_LongLatHighlightsMediumImage = "longlat_highlights_medium.png";

namespace {

constexpr size_t kTexturePathSize = 1024;

// Loads the image `fileName` of the textures folder into `texture`; a
// missing or unreadable image leaves the texture empty, and so does a path
// too long for the resources' buffers (cut, it would name another file).
bool LoadTextureImage(const std::string& folder, const char* fileName, D3_BaseTexture& texture, bool flipRows)
{
    const std::string path = folder + '/' + fileName;
    bool loaded = false;
    if (!folder.empty() && path.size() < kTexturePathSize) {
        D3_PngLoader loader;
        loader.path = path.c_str();
        loader.target = &texture;
        loaded = loader.Load(flipRows);
    }
    // A read that failed half-way leaves a resized, partly filled texture.
    if (!loaded && texture.HasPixels())
        texture.Reset();
    return loaded;
}

}  // namespace

QX_ReflectionMap::QX_ReflectionMap(double shadows, double highlights, const char* finishName,
                                   const std::string& texturesFolder)
    : shadowFactor(shadows), highlightFactor(highlights), finish(finishName ? finishName : ""),
      textures(texturesFolder)
{
    D3_SphereMap shadowImage;
    D3_SphereMap highlightImage;
    LoadTextureImage(texturesFolder, kQX_ReflectionShadowsImage, shadowImage, true);
    LoadTextureImage(texturesFolder,
                     IsGlossy() ? kQX_ReflectionHighlightsGlossyImage : kQX_ReflectionHighlightsMediumImage,
                     highlightImage, true);

    const uint8_t transparentBlack[4] = {0, 0, 0, 0};
    FillRGBA(shadowImage.GetWidth(), shadowImage.GetHeight(), transparentBlack);

    D3_SphereMap shadowLayer;
    const uint8_t black[3] = {0, 0, 0};
    shadowLayer.FillRGBWithAlphaOf(shadowImage, black, shadowFactor);
    D3_SphereMap highlightLayer;
    const uint8_t white[3] = {255, 255, 255};
    highlightLayer.FillRGBWithAlphaOf(highlightImage, white, highlightFactor);

    // Highlights over shadows; a layer of another size is left out.
    CompositeFrom(shadowLayer);
    CompositeFrom(highlightLayer);
}

QX_ReflectionMap::~QX_ReflectionMap() = default;

D3_Texture* QX_ReflectionMap::CreateLongLatTexture(const QX_ReflectionMap& map)
{
    D3_Texture* texture = new D3_Texture;
    LoadTextureImage(map.textures,
                     map.IsGlossy() ? kQX_LongLatHighlightsGlossyImage : kQX_LongLatHighlightsMediumImage,
                     *texture, false);
    if (texture->HasPixels() && texture->GetBytesPerPixel() != 4)
        texture->Reset();
    texture->Scale(0.3 * map.highlightFactor);
    return texture;
}
