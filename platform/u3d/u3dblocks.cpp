// The block encoders: one function per block type, fields in the order the
// file format lays them out, every field through the bit writer. Only the
// base mesh continuation has compressed fields (face shading identifiers and
// the per-corner indices); the other blocks are plain little-endian values.
#include "platform/u3d/u3dblocks.h"

#include "platform/u3d/u3dbits.h"

#include <cstring>

namespace u3d {

namespace {

// Values of the lit-texture shader the export has no call for.
constexpr uint32_t kAlphaTestAlways = 0x00000617;
constexpr uint32_t kColorBlendAlpha = 0x00000606;
constexpr uint8_t kTextureRepeatBoth = 0x03;

constexpr uint32_t kMeshExcludeNormals = 0x00000001;

// Quality factors and parameters of a mesh sent whole as its base mesh:
// they matter to a reader only for progressive continuations, of which
// there are none.
constexpr uint32_t kQualityFactor = 1000;
constexpr float kInverseQuantization = 1.0f / 1024.0f;
constexpr float kNormalCrease = 0.9f;
constexpr float kNormalUpdate = 0.5f;
constexpr float kNormalTolerance = 0.985f;

Bytes frame(uint32_t type, BitWriter& bits)
{
    if (!bits.ok())
        return Bytes();
    return bits.block(type);
}

void writeParents(BitWriter& bits, const std::vector<NamedParent>& parents)
{
    bits.writeU32(static_cast<uint32_t>(parents.size()));
    for (const NamedParent& parent : parents) {
        bits.writeString(parent.name);
        for (float value : parent.matrix)
            bits.writeF32(value);
    }
}

void writeRgb(BitWriter& bits, const std::array<float, 4>& rgba)
{
    for (int i = 0; i < 3; ++i)
        bits.writeF32(rgba[i]);
}

}  // namespace

Bytes blockFileHeader(uint32_t declarationSize, uint64_t fileSize)
{
    BitWriter bits;
    bits.writeU16(0);  // major version
    bits.writeU16(0);  // minor version
    bits.writeU32(0);  // profile: base profile, compression on, no units
    bits.writeU32(declarationSize);
    bits.writeU64(fileSize);
    bits.writeU32(kCharacterEncodingUtf8);
    return frame(kBlockFileHeader, bits);
}

Bytes blockPriorityUpdate(uint32_t priority)
{
    BitWriter bits;
    bits.writeU32(priority);
    return frame(kBlockPriorityUpdate, bits);
}

Bytes blockModifierChain(const std::string& name, uint32_t chainType, const std::vector<Bytes>& modifiers)
{
    BitWriter bits;
    bits.writeString(name);
    bits.writeU32(chainType);
    bits.writeU32(0);  // attributes: no bounds
    // Pad so that the contained blocks start on a four-byte boundary.
    const size_t written = 2 + name.size() + 8;
    for (size_t pad = (4 - written % 4) % 4; pad > 0; --pad)
        bits.writeU8(0);
    bits.writeU32(static_cast<uint32_t>(modifiers.size()));
    for (const Bytes& block : modifiers)
        for (uint8_t byte : block)
            bits.writeU8(byte);
    return frame(kBlockModifierChain, bits);
}

Bytes blockGroupNode(const std::string& name, const std::vector<NamedParent>& parents)
{
    BitWriter bits;
    bits.writeString(name);
    writeParents(bits, parents);
    return frame(kBlockGroupNode, bits);
}

Bytes blockModelNode(const std::string& name, const std::vector<NamedParent>& parents,
                     const std::string& resourceName)
{
    BitWriter bits;
    bits.writeString(name);
    writeParents(bits, parents);
    bits.writeString(resourceName);
    bits.writeU32(1);  // visibility: front faces
    return frame(kBlockModelNode, bits);
}

Bytes blockLightNode(const std::string& name, const std::vector<NamedParent>& parents,
                     const std::string& resourceName)
{
    BitWriter bits;
    bits.writeString(name);
    writeParents(bits, parents);
    bits.writeString(resourceName);
    return frame(kBlockLightNode, bits);
}

Bytes blockViewNode(const std::string& name, const std::vector<NamedParent>& parents,
                    const std::string& resourceName, const ViewNode& view)
{
    BitWriter bits;
    bits.writeString(name);
    writeParents(bits, parents);
    bits.writeString(resourceName);
    bits.writeU32(view.attributes);  // bit 0: viewport in window fractions; perspective
    bits.writeF32(view.nearClip);
    bits.writeF32(view.farClip);
    bits.writeF32(view.fieldOfView);
    bits.writeF32(view.viewport[2]);  // width
    bits.writeF32(view.viewport[3]);  // height
    bits.writeF32(view.viewport[0]);  // horizontal position
    bits.writeF32(view.viewport[1]);  // vertical position
    bits.writeU32(0);                 // backdrops
    bits.writeU32(0);                 // overlays
    return frame(kBlockViewNode, bits);
}

Bytes blockClodMeshDeclaration(const std::string& name, const MeshData& mesh)
{
    const U3DMeshDescriptor& d = mesh.descriptor;
    BitWriter bits;
    bits.writeString(name);
    bits.writeU32(0);  // chain index
    bits.writeU32(d.normalCount ? 0 : kMeshExcludeNormals);
    bits.writeU32(d.faceCount);
    bits.writeU32(d.positionCount);
    bits.writeU32(d.normalCount);
    bits.writeU32(0);  // diffuse colours
    bits.writeU32(0);  // specular colours
    bits.writeU32(d.texCoordCount);
    bits.writeU32(static_cast<uint32_t>(mesh.materials.size()));
    for (const U3DMeshMaterial& material : mesh.materials) {
        bits.writeU32(0);  // shading attributes: no vertex colours
        bits.writeU32(material.textureLayerCount);
        for (uint32_t layer = 0; layer < material.textureLayerCount; ++layer)
            bits.writeU32(material.texCoordDimensions[layer]);
        bits.writeU32(material.originalMaterialId);
    }
    // The whole mesh is the base mesh: no resolution to add.
    bits.writeU32(d.positionCount);  // minimum resolution
    bits.writeU32(d.positionCount);  // final maximum resolution
    for (int i = 0; i < 3; ++i)
        bits.writeU32(kQualityFactor);
    for (int i = 0; i < 5; ++i)
        bits.writeF32(kInverseQuantization);
    bits.writeF32(kNormalCrease);
    bits.writeF32(kNormalUpdate);
    bits.writeF32(kNormalTolerance);
    bits.writeU32(0);  // bones
    return frame(kBlockClodMeshDeclaration, bits);
}

// The positions, normals and texture coordinates, then every face's shading
// and corner indices: the bulk of a mesh file, coded in one run that keeps
// the coder in registers across it.
static void writeMeshBody(BitWriter& bits, const MeshData& mesh)
{
    const U3DMeshDescriptor& d = mesh.descriptor;
    BitWriter::Run run(bits);
    for (const std::vector<float>* values : {&mesh.positions, &mesh.normals, &mesh.texCoords}) {
        for (float value : *values) {
            uint32_t word;
            std::memcpy(&word, &value, sizeof word);
            run.writeU32(word);
        }
    }
    const uint32_t positionContext = staticContext(d.positionCount);
    const uint32_t normalContext = staticContext(d.normalCount);
    const uint32_t texContext = staticContext(d.texCoordCount);
    for (uint32_t face = 0; face < d.faceCount; ++face) {
        const uint32_t shading = mesh.faceMaterials[face];
        const U3DMeshMaterial& material = mesh.materials[shading];
        run.writeCompressed(kContextShading, shading, 4);
        const U3DMeshFace& p = mesh.positionFaces[face];
        const uint32_t corners[3] = {p.a, p.b, p.c};
        for (int corner = 0; corner < 3; ++corner) {
            run.writeCompressed(positionContext, corners[corner], 4);
            if (d.normalCount) {
                const U3DMeshFace& n = mesh.normalFaces[face];
                run.writeCompressed(normalContext, corner == 0 ? n.a : corner == 1 ? n.b : n.c, 4);
            }
            for (uint32_t layer = 0; layer < material.textureLayerCount; ++layer) {
                const U3DMeshFace& t = mesh.texFaces[layer][face];
                run.writeCompressed(texContext, corner == 0 ? t.a : corner == 1 ? t.b : t.c, 4);
            }
        }
    }
}

Bytes blockBaseMeshContinuation(const std::string& name, const MeshData& mesh)
{
    const U3DMeshDescriptor& d = mesh.descriptor;
    BitWriter bits;
    // Plain values, then at most four bytes for each index of each corner.
    bits.reserve(name.size() + 32 +
                 4 * (mesh.positions.size() + mesh.normals.size() + mesh.texCoords.size()) +
                 size_t(d.faceCount) * 4 * (1 + 3 * (2 + mesh.materials[0].textureLayerCount)));
    bits.writeString(name);
    bits.writeU32(0);  // chain index
    bits.writeU32(d.faceCount);
    bits.writeU32(d.positionCount);
    bits.writeU32(d.normalCount);
    bits.writeU32(0);
    bits.writeU32(0);
    bits.writeU32(d.texCoordCount);
    writeMeshBody(bits, mesh);
    return frame(kBlockBaseMeshContinuation, bits);
}

Bytes blockShadingModifier(const std::string& name, uint32_t chainIndex,
                           const std::vector<std::vector<std::string>>& shaderLists)
{
    BitWriter bits;
    bits.writeString(name);
    bits.writeU32(chainIndex);
    bits.writeU32(1);  // shading attributes: meshes
    bits.writeU32(static_cast<uint32_t>(shaderLists.size()));
    for (const std::vector<std::string>& list : shaderLists) {
        bits.writeU32(static_cast<uint32_t>(list.size()));
        for (const std::string& shader : list)
            bits.writeString(shader);
    }
    return frame(kBlockShadingModifier, bits);
}

Bytes blockLightResource(const std::string& name, const LightResource& light)
{
    BitWriter bits;
    bits.writeString(name);
    bits.writeU32(1);  // attributes: enabled
    bits.writeU8(static_cast<uint8_t>(light.type));
    writeRgb(bits, light.color);
    bits.writeF32(light.color[3]);  // reserved
    bits.writeF32(1.0f);            // attenuation: constant
    bits.writeF32(0.0f);            // linear
    bits.writeF32(0.0f);            // quadratic
    bits.writeF32(180.0f);          // spot angle
    bits.writeF32(light.intensity);
    return frame(kBlockLightResource, bits);
}

Bytes blockViewResource(const std::string& name, const std::string& rootNodeName)
{
    BitWriter bits;
    bits.writeString(name);
    bits.writeU32(1);  // passes
    bits.writeString(rootNodeName);
    bits.writeU32(0);  // render attributes
    bits.writeU32(0);  // fog mode
    for (int i = 0; i < 4; ++i)
        bits.writeF32(0.0f);  // fog colour
    bits.writeF32(0.0f);      // fog near
    bits.writeF32(1000.0f);   // fog far
    return frame(kBlockViewResource, bits);
}

Bytes blockLitTextureShader(const std::string& name, const ShaderLitTexture& shader,
                            const std::string& materialName, const std::vector<std::string>& textureNames)
{
    BitWriter bits;
    bits.writeString(name);
    bits.writeU32(1);  // attributes: lighting on
    bits.writeF32(0.0f);
    bits.writeU32(kAlphaTestAlways);
    bits.writeU32(kColorBlendAlpha);
    bits.writeU32(1);  // render pass 0
    bits.writeU32(shader.channels);
    bits.writeU32(0);  // alpha texture channels
    bits.writeString(materialName);
    size_t next = 0;
    for (uint32_t layer = 0; layer < IFXShaderLitTexture::MAX_LAYERS; ++layer) {
        if (!(shader.channels & (1u << layer)))
            continue;
        if (next >= textureNames.size())
            return Bytes();
        const ShaderLitTexture::Layer& l = shader.layers[layer];
        bits.writeString(textureNames[next++]);
        bits.writeF32(1.0f);  // intensity
        bits.writeU8(static_cast<uint8_t>(l.blendFunction));
        bits.writeU8(static_cast<uint8_t>(l.blendSource));
        bits.writeF32(0.5f);  // blend constant
        bits.writeU8(static_cast<uint8_t>(l.mode));
        for (int i = 0; i < 16; ++i)
            bits.writeF32(i % 5 == 0 ? 1.0f : 0.0f);  // texture transform
        for (int i = 0; i < 16; ++i)
            bits.writeF32(i % 5 == 0 ? 1.0f : 0.0f);  // wrap transform
        bits.writeU8(kTextureRepeatBoth);
    }
    return frame(kBlockLitTextureShader, bits);
}

Bytes blockMaterialResource(const std::string& name, const MaterialResource& m)
{
    BitWriter bits;
    bits.writeString(name);
    bits.writeU32(0x3F);  // every value present
    writeRgb(bits, m.ambient);
    writeRgb(bits, m.diffuse);
    writeRgb(bits, m.specular);
    writeRgb(bits, m.emission);
    bits.writeF32(m.reflectivity);
    bits.writeF32(m.opacity);
    return frame(kBlockMaterialResource, bits);
}

Bytes blockTextureDeclaration(const std::string& name, const TextureObject& t, uint32_t imageBytes)
{
    BitWriter bits;
    bits.writeString(name);
    bits.writeU32(t.height);
    bits.writeU32(t.width);
    bits.writeU8(static_cast<uint8_t>(t.format == IFXTextureObject::FORMAT_RGBA ? 0x0F : 0x0E));
    bits.writeU32(1);  // continuation images
    bits.writeU8(static_cast<uint8_t>(t.compression));
    bits.writeU8(static_cast<uint8_t>(t.channels));
    bits.writeU16(0);  // attributes: data in this file
    bits.writeU32(imageBytes);
    return frame(kBlockTextureDeclaration, bits);
}

// The compressed image, one plain byte after another, in one run.
static void writeImageBytes(BitWriter& bits, const Bytes& image)
{
    BitWriter::Run run(bits);
    for (uint8_t byte : image)
        run.writeU8(byte);
}

Bytes blockTextureContinuation(const std::string& name, const Bytes& image)
{
    BitWriter bits;
    bits.reserve(name.size() + 8 + image.size());
    bits.writeString(name);
    bits.writeU32(0);  // continuation image index
    writeImageBytes(bits, image);
    return frame(kBlockTextureContinuation, bits);
}

}  // namespace u3d
