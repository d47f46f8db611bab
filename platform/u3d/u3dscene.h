// The components of the U3D library as the writer reads them: scene graph
// and palettes, nodes, resources, shaders, textures, author meshes and the
// model resources compiled from them. Implemented in u3dscene.cpp,
// u3dmesh.cpp, u3dtexture.cpp; the write manager (u3dwriter.cpp) and the
// standard-file write buffer (u3dstdio.cpp) come on top.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/system/safesave.h"
#include "platform/u3d/u3dcom.h"

namespace u3d {

class SceneGraph;

constexpr uint32_t kMaxNameBytes = 0xFFFF;
constexpr uint32_t kPaletteCount = 10;

class Palette final : public Component<IFXPalette> {
public:
    struct Entry {
        std::string name;
        Ref<IFXUnknown> resource;
    };
    Palette(uint32_t number, IFXUnknown* world);
    Kind kind() const override { return Kind::Palette; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult Add(const char* name, uint32_t* entry) override;
    U3DResult Find(const char* name, uint32_t* entry) override;
    U3DResult SetResourcePtr(uint32_t entry, IFXUnknown* resource) override;
    U3DResult GetResourcePtr(uint32_t entry, U3DInterfaceId id, void** out) override;
    uint32_t GetCount() override { return static_cast<uint32_t>(entries_.size()); }

    uint32_t number() const { return number_; }
    const std::vector<Entry>& entries() const { return entries_; }
    // The kind of component the palette holds.
    bool accepts(Kind kind) const;

private:
    uint32_t number_;
    std::vector<Entry> entries_;
    std::map<std::string, uint32_t> byName_;
};

class SceneGraph final : public Component<IFXSceneGraph> {
public:
    SceneGraph();
    Kind kind() const override { return Kind::SceneGraph; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult GetPalette(uint32_t palette, IFXPalette** out) override;
    U3DResult Mark() override
    {
        marked_ = true;
        return U3D_OK;
    }
    bool marked() const { return marked_; }
    // Null for a palette number the library does not have.
    Palette* palette(uint32_t number) const;

private:
    std::array<Ref<Palette>, kPaletteCount> palettes_;
    bool marked_ = false;
};

class CoreServices final : public Component<IFXCoreServices> {
public:
    Kind kind() const override { return Kind::CoreServices; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult Initialize(uint32_t flags) override;
    U3DResult GetSceneGraph(IFXSceneGraph** out) override;
    SceneGraph* sceneGraph() const { return sceneGraph_.get(); }

private:
    Ref<SceneGraph> sceneGraph_;
};

// What every marker keeps: the scene graph (not owned: the scene graph's
// palettes own the markers, so owning it back would be a cycle) and the
// priority.
template <class Iface>
class Marker : public Component<Iface> {
public:
    U3DResult SetSceneGraph(IFXSceneGraph* sceneGraph) override;
    U3DResult SetPriority(uint32_t priority) override
    {
        priority_ = priority;
        return U3D_OK;
    }
    uint32_t GetPriority() override { return priority_; }
    SceneGraph* sceneGraph() const { return sceneGraph_; }
    uint32_t priority() const { return priority_; }

protected:
    // The palette of the scene graph; null before SetSceneGraph.
    Palette* palette(uint32_t number) const { return sceneGraph_ ? sceneGraph_->palette(number) : nullptr; }
    // Checks an entry given for a palette: within its count and, when it holds
    // a resource already, of the palette's kind.
    U3DResult checkEntry(uint32_t number, uint32_t entry, bool allowZero) const;

private:
    SceneGraph* sceneGraph_ = nullptr;
    uint32_t priority_ = 0;
};

struct ParentLink {
    uint32_t entry;
    std::array<float, 16> matrix;
};

template <class Iface>
class Node : public Marker<Iface> {
public:
    U3DResult AddParent(uint32_t nodeEntry, uint32_t* parentIndex) override;
    U3DResult SetMatrix(uint32_t parentIndex, const float matrix[16]) override;
    const std::vector<ParentLink>& parents() const { return parents_; }

private:
    std::vector<ParentLink> parents_;
};

// The world: entry 0 of the node palette, never written itself.
class World final : public Node<IFXNode> {
public:
    Kind kind() const override { return Kind::World; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
};

class GroupNode final : public Node<IFXNode> {
public:
    Kind kind() const override { return Kind::GroupNode; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
};

class ViewNode final : public Node<IFXView> {
public:
    Kind kind() const override { return Kind::ViewNode; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult SetViewResourceID(uint32_t entry) override;
    U3DResult SetViewport(float x, float y, float width, float height) override;
    U3DResult SetProjection(float fieldOfViewDegrees) override;
    U3DResult SetAttributes(uint32_t attributes) override;

    uint32_t resourceEntry = 0;
    std::array<float, 4> viewport{{0.0f, 0.0f, 1.0f, 1.0f}};  // x, y, width, height
    float fieldOfView = 45.0f;
    uint32_t attributes = 0;
    float nearClip = 0.01f;
    float farClip = 1000.0f;
};

class LightNode final : public Node<IFXLight> {
public:
    Kind kind() const override { return Kind::LightNode; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult SetLightResourceID(uint32_t entry) override;
    uint32_t resourceEntry = 0;
};

class ModifierChain final : public Component<IFXModifierChain> {
public:
    Kind kind() const override { return Kind::ModifierChain; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult AppendModifier(IFXUnknown* modifier) override;
    std::vector<Ref<IFXUnknown>> modifiers;
};

class ModelNode final : public Node<IFXModel> {
public:
    ModelNode();
    Kind kind() const override { return Kind::ModelNode; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult SetResourceIndex(uint32_t entry) override;
    U3DResult GetModifierChain(IFXModifierChain** out) override;
    uint32_t resourceEntry = 0;
    Ref<ModifierChain> chain;
};

class ViewResource final : public Marker<IFXViewResource> {
public:
    Kind kind() const override { return Kind::ViewResource; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult SetRootNode(uint32_t nodeEntry, uint32_t instance) override;
    uint32_t rootEntry = 0;
};

class LightResource final : public Marker<IFXLightResource> {
public:
    Kind kind() const override { return Kind::LightResource; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult SetType(uint32_t type) override;
    U3DResult SetColor(const float rgba[4]) override;
    U3DResult SetIntensity(float intensity) override;
    uint32_t type = AMBIENT;
    std::array<float, 4> color{{1.0f, 1.0f, 1.0f, 1.0f}};
    float intensity = 1.0f;
};

class MaterialResource final : public Marker<IFXMaterialResource> {
public:
    Kind kind() const override { return Kind::MaterialResource; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult SetAmbient(const float rgba[4]) override { return copy(ambient, rgba); }
    U3DResult SetDiffuse(const float rgba[4]) override { return copy(diffuse, rgba); }
    U3DResult SetSpecular(const float rgba[4]) override { return copy(specular, rgba); }
    U3DResult SetEmission(const float rgba[4]) override { return copy(emission, rgba); }
    U3DResult SetOpacity(float value) override;
    U3DResult SetReflectivity(float value) override;
    std::array<float, 4> ambient{{0.75f, 0.75f, 0.75f, 1.0f}};
    std::array<float, 4> diffuse{{0.0f, 0.0f, 0.0f, 1.0f}};
    std::array<float, 4> specular{{0.0f, 0.0f, 0.0f, 1.0f}};
    std::array<float, 4> emission{{0.0f, 0.0f, 0.0f, 1.0f}};
    float opacity = 1.0f;
    float reflectivity = 0.0f;

private:
    static U3DResult copy(std::array<float, 4>& to, const float rgba[4]);
};

class ShaderLitTexture final : public Marker<IFXShaderLitTexture> {
public:
    struct Layer {
        uint32_t textureEntry = 0;
        uint32_t blendFunction = BLEND_MULTIPLY;
        uint32_t blendSource = SOURCE_ALPHA;
        uint32_t mode = MODE_NONE;
    };
    Kind kind() const override { return Kind::ShaderLitTexture; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult SetMaterialID(uint32_t materialEntry) override;
    U3DResult SetTextureID(uint32_t layer, uint32_t textureEntry) override;
    U3DResult SetBlendFunction(uint32_t layer, uint32_t function) override;
    U3DResult SetBlendSource(uint32_t layer, uint32_t source) override;
    U3DResult SetTextureMode(uint32_t layer, uint32_t mode) override;
    U3DResult SetChannels(uint32_t channels) override;
    uint32_t materialEntry = 0;
    std::array<Layer, MAX_LAYERS> layers;
    uint32_t channels = 0;
};

class ShaderList final : public Component<IFXShaderList> {
public:
    Kind kind() const override { return Kind::ShaderList; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult Allocate(uint32_t count) override;
    U3DResult SetShader(uint32_t index, uint32_t shaderEntry) override;
    std::vector<uint32_t> shaders;
};

class ShadingModifier final : public Marker<IFXShadingModifier> {
public:
    Kind kind() const override { return Kind::ShadingModifier; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult SetElementShaderList(uint32_t element, IFXShaderList* list) override;
    std::vector<std::vector<uint32_t>> elementLists;
};

class TextureObject final : public Marker<IFXTextureObject> {
public:
    Kind kind() const override { return Kind::TextureObject; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult SetRawImage(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t format) override;
    U3DResult SetCompressionProperties(uint32_t compression, uint32_t channels) override;
    U3DResult SetQuality(uint32_t quality) override;
    // The continuation image bytes (JPEG or PNG) or false with nothing set.
    bool encode(std::vector<uint8_t>* out) const;

    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0, format = 0;
    uint32_t compression = 0, channels = 0;
    uint32_t quality = 75;
};

struct MeshData {
    U3DMeshDescriptor descriptor;
    std::vector<float> positions;  // 3 per position
    std::vector<float> normals;    // 3 per normal
    std::vector<float> texCoords;  // 4 per coordinate
    std::vector<U3DMeshFace> positionFaces, normalFaces;
    std::array<std::vector<U3DMeshFace>, 8> texFaces;  // per layer, sized on first use
    std::vector<U3DMeshMaterial> materials;
    std::vector<uint32_t> faceMaterials;
};

class AuthorMesh final : public Component<IFXAuthorMesh> {
public:
    Kind kind() const override { return Kind::AuthorMesh; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult Allocate(const U3DMeshDescriptor& descriptor) override;
    U3DResult GetDescriptor(U3DMeshDescriptor* out) override;
    U3DResult SetPosition(uint32_t index, const float xyz[3]) override;
    U3DResult SetPositionFace(uint32_t face, const U3DMeshFace& indices) override;
    U3DResult SetNormal(uint32_t index, const float xyz[3]) override;
    U3DResult SetNormalFace(uint32_t face, const U3DMeshFace& indices) override;
    U3DResult SetTexCoord(uint32_t index, const float uvst[4]) override;
    U3DResult SetTexFace(uint32_t layer, uint32_t face, const U3DMeshFace& indices) override;
    U3DResult SetMaterial(uint32_t index, const U3DMeshMaterial& material) override;
    U3DResult SetFaceMaterial(uint32_t face, uint32_t material) override;
    bool allocated = false;
    MeshData mesh;
};

class ModelResource final : public Marker<IFXMarker> {
public:
    Kind kind() const override { return Kind::ModelResource; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    MeshData mesh;
    std::vector<uint32_t> parameters;
};

class GeomCompiler final : public Component<IFXAuthorGeomCompiler> {
public:
    Kind kind() const override { return Kind::GeomCompiler; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult SetSceneGraph(IFXSceneGraph* sceneGraph) override;
    U3DResult Compile(const char* name, IFXAuthorMesh* mesh, const uint32_t* parameters,
                      size_t parameterWords, IFXUnknown** modelResource) override;

private:
    SceneGraph* sceneGraph_ = nullptr;
};

class StdioBuffer;

class WriteManager final : public Component<IFXWriteManager> {
public:
    Kind kind() const override { return Kind::WriteManager; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult Initialize(IFXCoreServices* coreServices) override;
    U3DResult Write(IFXUnknown* writeBuffer, uint32_t mask) override;

private:
    Ref<IFXCoreServices> core_;
};

class StdioBuffer final : public Component<IFXStdio> {
public:
    ~StdioBuffer() override;
    Kind kind() const override { return Kind::StdioBuffer; }
    U3DResult QueryInterface(U3DInterfaceId id, void** out) override;
    U3DResult Open(const char* path) override;
    U3DResult Close() override;
    // Appends the pieces, in order, to the temporary file; a failure
    // poisons the buffer.
    U3DResult write(const std::vector<std::vector<uint8_t>>& pieces);
    void markComplete() { complete_ = !failed_; }
    // Gives up the write in progress: the temporary file goes at once, and
    // Close reports the failure.
    void abandon();
    bool isOpen() const { return save_.fd >= 0; }

private:
    void discard();
    SafeSave save_ = {-1, {}, {}, 0, 0, 0, 0};
    bool failed_ = false, complete_ = false;
};

// The whole file for a marked scene graph as pieces to be written one after
// another, or a negative code with nothing.
U3DResult buildFile(const SceneGraph& sceneGraph, std::vector<std::vector<uint8_t>>* pieces);

// Template members shared by every marker and node.

template <class Iface>
U3DResult Marker<Iface>::SetSceneGraph(IFXSceneGraph* sceneGraph)
{
    SceneGraph* graph = objectAs<SceneGraph>(sceneGraph, Kind::SceneGraph);
    if (!graph)
        return U3D_E_INVALID_ARGUMENT;
    sceneGraph_ = graph;
    return U3D_OK;
}

template <class Iface>
U3DResult Marker<Iface>::checkEntry(uint32_t number, uint32_t entry, bool allowZero) const
{
    Palette* p = palette(number);
    if (!p)
        return U3D_E_NOT_INITIALIZED;
    if (entry >= p->GetCount() || (entry == 0 && !allowZero))
        return U3D_E_INVALID_ARGUMENT;
    const Object* held = objectOf(p->entries()[entry].resource.get());
    if (held && !p->accepts(held->kind()))
        return U3D_E_WRONG_KIND;
    return U3D_OK;
}

template <class Iface>
U3DResult Node<Iface>::AddParent(uint32_t nodeEntry, uint32_t* parentIndex)
{
    if (!parentIndex)
        return U3D_E_INVALID_ARGUMENT;
    const U3DResult checked = this->checkEntry(U3D_PALETTE_NODES, nodeEntry, true);
    if (checked < 0)
        return checked;
    // A parent must be a node already there: a later name could not be
    // ordered before this node in the file.
    if (!this->palette(U3D_PALETTE_NODES)->entries()[nodeEntry].resource)
        return U3D_E_WRONG_KIND;
    ParentLink link{nodeEntry, {}};
    for (int i = 0; i < 16; ++i)
        link.matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    parents_.push_back(link);
    *parentIndex = static_cast<uint32_t>(parents_.size() - 1);
    return U3D_OK;
}

template <class Iface>
U3DResult Node<Iface>::SetMatrix(uint32_t parentIndex, const float matrix[16])
{
    if (!matrix || parentIndex >= parents_.size())
        return U3D_E_INVALID_ARGUMENT;
    for (int i = 0; i < 16; ++i)
        parents_[parentIndex].matrix[i] = matrix[i];
    return U3D_OK;
}

}  // namespace u3d
