// How a solid is drawn: lighting, see-through mode, textures, outlines,
// background, mirrored floor and silhouettes. A plain copyable record that
// every rendering of a solid takes; the renderer works on a copy.
#pragma once

#include "carton3d/D3_Vector.h"

#include <cstdint>

class D3_BaseTexture;

class D3_RenderOptions {
public:
    // Face normals instead of vertex or corner normals.
    bool flatShading = true;
    // Back sides of surfaces whose backVisible is set.
    bool drawBackFaces = true;
    // See-through: additive blending, no depth test, both sides of every surface.
    bool ghost = false;
    // 0 none, 1 the solid's model texture, 2 the tiles of its texture tiling.
    int32_t textureMode = 1;
    // > 0: light 0 diffuse at this level, ambient 1 - level; 0: unlit.
    double diffuseLevel = 0.3;
    bool useReflectionMap = false;
    // The panels' border lines.
    bool outlines = false;
    // No faces at all: with outlines the model is drawn as its border lines
    // only (nothing hides them), without outlines nothing is drawn.
    bool outlineOnly = false;
    // Alpha 0 without a background texture: no background quad at all.
    float backgroundColour[4] = {1, 1, 1, 1};
    float backColour[4] = {1, 1, 1, 1};
    float frontColour[4] = {1, 1, 1, 1};
    D3_BaseTexture* backgroundTexture = nullptr;  // not owned
    // 0 plain; 1 only the triangles the surface's IsVisible accepts; 2 polygon
    // offset on filled faces and outlines drawn after everything.
    int32_t overlapMode = 0;
    // Strength of the mirrored image below the floor plane; 0 none.
    double floorReflection = 0;
    D3_Vector floorNormal{0, 0, 0};  // unit; zero: no floor
    double floorOffset = 0;          // floor: floorNormal . x = floorOffset
    bool silhouette = false;
    int32_t highlightId = -1;  // panel drawn in highlightColour
    float highlightColour[4] = {1, 1, 1, 1};
};
