// The reflection map of a bag model's surface finish: a sphere map of black
// shadows under white highlights, composed from the grey images of a
// textures folder (the viewer's resources' "Textures") with the finish's
// strengths, and the
// longitude-latitude highlight texture the U3D export writes as the model's
// reflection texture.
//
// Missing or unreadable images count as empty: the map is built from what
// loaded (without a shadow image a 1 x 1 transparent map). Nothing is shown
// and nothing is thrown.
#pragma once

#include <string>

#include "carton3d/D3_Texture.h"

class QX_ReflectionMap : public D3_SphereMap {
public:
    // Builds the map at once from the images in `texturesFolder` (none
    // when it is empty). Exactly "Glossy" selects the glossy images,
    // anything else (a null finish too) the medium ones.
    QX_ReflectionMap(double shadowFactor, double highlightFactor, const char* finish,
                     const std::string& texturesFolder);
    ~QX_ReflectionMap() override;

    // The finish's long-lat highlight image of the map's textures folder,
    // rows in file order, every byte
    // scaled by 0.3 times the map's highlight factor; a new texture the
    // caller owns. Empty unless the image is RGBA, since the export hands its
    // pixels over as 4 bytes a pixel.
    static D3_Texture* CreateLongLatTexture(const QX_ReflectionMap& map);

    double GetShadowFactor() const { return shadowFactor; }
    double GetHighlightFactor() const { return highlightFactor; }
    const std::string& GetFinish() const { return finish; }
    bool IsGlossy() const { return finish == "Glossy"; }
    const std::string& GetTexturesFolder() const { return textures; }

private:
    double shadowFactor;
    double highlightFactor;
    std::string finish;
    std::string textures;  // where its images came from, and the long-lat one comes
};

// The file names of the images in the textures folder.
extern const char* const kQX_ReflectionShadowsImage;
extern const char* const kQX_ReflectionHighlightsGlossyImage;
extern const char* const kQX_ReflectionHighlightsMediumImage;
extern const char* const kQX_LongLatHighlightsGlossyImage;
extern const char* const kQX_LongLatHighlightsMediumImage;
