// Writes a 3D model as a Universal 3D (ECMA-363) file for other
// applications: one camera, an ambient and three directional lights, and a
// group holding an "Outside" and an "Inside" model with their materials,
// lit-texture shaders and up to two textures (the artwork and the
// reflection map). Lengths go out in metres with the model standing on the
// origin. Built over the U3D library's component interface only; the
// library is started and shut down around each write.
#pragma once

#include <cstdint>
#include <vector>

#include "carton3d/D3_RenderOptions.h"
#include "carton3d/D3_Vector.h"

class D3_Camera;
class D3_Solid;

class QX_U3DExporter {
public:
    D3_Solid* model;    // not owned
    D3_Camera* camera;  // not owned; its frame and field of view make the view
    // Of the copied options two fields count: textureMode (non-zero: the
    // artwork texture goes out) and overlapMode (1: the triangles each
    // surface's visibility test accepts; 2: the sides its flags show).
    D3_RenderOptions options;

    QX_U3DExporter(D3_Solid* exportModel, D3_Camera* viewCamera, const D3_RenderOptions& renderOptions);

    // Writes the scene to path. The library writes into a temporary file
    // beside it and puts it in place only when everything went out, so on
    // false an existing file is as it was. Every component made is released
    // and the library shut down on either result.
    bool Write(const char* path);

    // Appends a face to the mesh being built: three position indices and
    // the normal of each corner, in the order they are written.
    void AddFace(uint32_t a, uint32_t b, uint32_t c, const D3_Vector& na, const D3_Vector& nb,
                 const D3_Vector& nc);

private:
    friend class QX_U3DSceneBuild;

    // The mesh of the model being built, rebuilt for each of the two.
    std::vector<uint32_t> facePositions;  // three per face
    // Three per face, 3i .. 3i + 2 for face i, as the floats handed over.
    std::vector<float> faceNormals;
};
