// Scene graph, palettes, nodes, resources, shaders and shading modifiers of
// the U3D library, and the factory that creates components by class. Every
// setter checks its arguments and changes nothing when it refuses them.
#include "platform/u3d/u3dscene.h"

#include <cmath>
#include <cstring>

namespace u3d {

namespace {

// Names go into the file as UTF-8 (the header says so): refuse any other
// byte sequence rather than write a file that lies about its text.
bool validUtf8(const char* text, size_t length)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = s[i];
        size_t extra;
        uint32_t code;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            code = lead & 0x07;
        } else
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if (i + k >= length || (s[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool finite4(const float v[4])
{
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

}  // namespace

// ---- palettes and scene graph ----

Palette::Palette(uint32_t number, IFXUnknown* world) : number_(number)
{
    // Entry 0: the world in the node palette, the unnamed default elsewhere.
    entries_.emplace_back();
    if (world)
        entries_[0].resource.set(world);
    byName_[""] = 0;
}

bool Palette::accepts(Kind kind) const
{
    switch (number_) {
    case U3D_PALETTE_MATERIALS:
        return kind == Kind::MaterialResource;
    case U3D_PALETTE_MODEL_RESOURCES:
        return kind == Kind::ModelResource;
    case U3D_PALETTE_SHADERS:
        return kind == Kind::ShaderLitTexture;
    case U3D_PALETTE_TEXTURES:
        return kind == Kind::TextureObject;
    case U3D_PALETTE_NODES:
        return kind == Kind::ViewNode || kind == Kind::LightNode || kind == Kind::GroupNode ||
               kind == Kind::ModelNode || kind == Kind::World;
    case U3D_PALETTE_VIEW_RESOURCES:
        return kind == Kind::ViewResource;
    case U3D_PALETTE_LIGHT_RESOURCES:
        return kind == Kind::LightResource;
    default:
        return false;
    }
}

U3DResult Palette::QueryInterface(U3DInterfaceId id, void** out)
{
    if (id == IID_IFXUnknown || id == IID_IFXPalette)
        return give(static_cast<IFXPalette*>(this), out);
    return U3D_E_UNSUPPORTED;
}

U3DResult Palette::Add(const char* name, uint32_t* entry)
{
    if (!name || !entry)
        return U3D_E_INVALID_ARGUMENT;
    const size_t length = std::strlen(name);
    if (length == 0 || length > kMaxNameBytes || !validUtf8(name, length))
        return U3D_E_INVALID_ARGUMENT;
    if (byName_.count(name))
        return U3D_E_INVALID_ARGUMENT;
    if (entries_.size() >= 0x7FFFFFFF)
        return U3D_E_OUT_OF_MEMORY;
    entries_.emplace_back();
    entries_.back().name = name;
    *entry = static_cast<uint32_t>(entries_.size() - 1);
    byName_[name] = *entry;
    return U3D_OK;
}

U3DResult Palette::Find(const char* name, uint32_t* entry)
{
    if (!name || !entry)
        return U3D_E_INVALID_ARGUMENT;
    auto found = byName_.find(name);
    if (found == byName_.end())
        return U3D_E_INVALID_ARGUMENT;
    *entry = found->second;
    return U3D_OK;
}

U3DResult Palette::SetResourcePtr(uint32_t entry, IFXUnknown* resource)
{
    if (entry == 0 || entry >= entries_.size() || !resource)
        return U3D_E_INVALID_ARGUMENT;
    const Object* object = objectOf(resource);
    if (!object || !accepts(object->kind()) || object->kind() == Kind::World)
        return U3D_E_WRONG_KIND;
    // One component under one name: a second entry would write it twice.
    for (const Entry& other : entries_)
        if (other.resource.get() == resource && &other != &entries_[entry])
            return U3D_E_INVALID_ARGUMENT;
    entries_[entry].resource.set(resource);
    return U3D_OK;
}

U3DResult Palette::GetResourcePtr(uint32_t entry, U3DInterfaceId id, void** out)
{
    if (entry >= entries_.size() || !out)
        return U3D_E_INVALID_ARGUMENT;
    IFXUnknown* resource = entries_[entry].resource.get();
    if (!resource)
        return U3D_E_WRONG_KIND;
    return resource->QueryInterface(id, out);
}

SceneGraph::SceneGraph()
{
    World* world = new World();
    for (uint32_t number :
         {U3D_PALETTE_MATERIALS, U3D_PALETTE_MODEL_RESOURCES, U3D_PALETTE_SHADERS, U3D_PALETTE_TEXTURES,
          U3D_PALETTE_NODES, U3D_PALETTE_VIEW_RESOURCES, U3D_PALETTE_LIGHT_RESOURCES})
        palettes_[number] = Ref<Palette>(new Palette(number, number == U3D_PALETTE_NODES ? world : nullptr));
    world->SetSceneGraph(this);
    world->Release();  // the node palette holds it
}

U3DResult SceneGraph::QueryInterface(U3DInterfaceId id, void** out)
{
    if (id == IID_IFXUnknown || id == IID_IFXSceneGraph)
        return give(static_cast<IFXSceneGraph*>(this), out);
    return U3D_E_UNSUPPORTED;
}

Palette* SceneGraph::palette(uint32_t number) const
{
    return number < kPaletteCount ? palettes_[number].get() : nullptr;
}

U3DResult SceneGraph::GetPalette(uint32_t number, IFXPalette** out)
{
    Palette* p = palette(number);
    if (!p || !out)
        return U3D_E_INVALID_ARGUMENT;
    p->AddRef();
    *out = p;
    return U3D_OK;
}

U3DResult CoreServices::QueryInterface(U3DInterfaceId id, void** out)
{
    if (id == IID_IFXUnknown || id == IID_IFXCoreServices)
        return give(static_cast<IFXCoreServices*>(this), out);
    return U3D_E_UNSUPPORTED;
}

U3DResult CoreServices::Initialize(uint32_t flags)
{
    if (flags != 0)
        return U3D_E_INVALID_ARGUMENT;
    if (sceneGraph_)
        return U3D_E_INVALID_ARGUMENT;  // once only
    sceneGraph_ = Ref<SceneGraph>(new SceneGraph());
    return U3D_OK;
}

U3DResult CoreServices::GetSceneGraph(IFXSceneGraph** out)
{
    if (!out)
        return U3D_E_INVALID_ARGUMENT;
    if (!sceneGraph_)
        return U3D_E_NOT_INITIALIZED;
    sceneGraph_.get()->AddRef();
    *out = sceneGraph_.get();
    return U3D_OK;
}

// ---- nodes ----

#define U3D_NODE_INTERFACES(Iface)                                                                           \
    if (id == IID_IFXUnknown || id == IID_IFXMarker)                                                         \
        return give(static_cast<IFXMarker*>(this), out);                                                     \
    if (id == IID_IFXNode)                                                                                   \
        return give(static_cast<IFXNode*>(this), out);                                                       \
    if (id == IID_##Iface)                                                                                   \
        return give(static_cast<Iface*>(this), out);                                                         \
    return U3D_E_UNSUPPORTED;

U3DResult World::QueryInterface(U3DInterfaceId id, void** out){
    U3D_NODE_INTERFACES(IFXNode)} U3DResult GroupNode::QueryInterface(U3DInterfaceId id, void** out){
    U3D_NODE_INTERFACES(IFXNode)} U3DResult ViewNode::QueryInterface(U3DInterfaceId id, void** out){
    U3D_NODE_INTERFACES(IFXView)} U3DResult LightNode::QueryInterface(U3DInterfaceId id, void** out){
    U3D_NODE_INTERFACES(IFXLight)} U3DResult ModelNode::QueryInterface(U3DInterfaceId id, void** out){
    U3D_NODE_INTERFACES(IFXModel)}

U3DResult ViewNode::SetViewResourceID(uint32_t entry)
{
    const U3DResult checked = checkEntry(U3D_PALETTE_VIEW_RESOURCES, entry, false);
    if (checked < 0)
        return checked;
    resourceEntry = entry;
    return U3D_OK;
}

U3DResult ViewNode::SetViewport(float x, float y, float width, float height)
{
    const float v[4] = {x, y, width, height};
    if (!finite4(v) || width <= 0.0f || height <= 0.0f)
        return U3D_E_INVALID_ARGUMENT;
    viewport = {{x, y, width, height}};
    return U3D_OK;
}

U3DResult ViewNode::SetProjection(float degrees)
{
    if (!std::isfinite(degrees) || degrees <= 0.0f || degrees >= 180.0f)
        return U3D_E_INVALID_ARGUMENT;
    fieldOfView = degrees;
    return U3D_OK;
}

U3DResult ViewNode::SetAttributes(uint32_t value)
{
    if (value > 1)
        return U3D_E_INVALID_ARGUMENT;
    attributes = value;
    return U3D_OK;
}

U3DResult LightNode::SetLightResourceID(uint32_t entry)
{
    const U3DResult checked = checkEntry(U3D_PALETTE_LIGHT_RESOURCES, entry, false);
    if (checked < 0)
        return checked;
    resourceEntry = entry;
    return U3D_OK;
}

U3DResult ModifierChain::QueryInterface(U3DInterfaceId id, void** out)
{
    if (id == IID_IFXUnknown || id == IID_IFXModifierChain)
        return give(static_cast<IFXModifierChain*>(this), out);
    return U3D_E_UNSUPPORTED;
}

U3DResult ModifierChain::AppendModifier(IFXUnknown* modifier)
{
    if (!objectAs<ShadingModifier>(modifier, Kind::ShadingModifier))
        return U3D_E_WRONG_KIND;
    for (const Ref<IFXUnknown>& held : modifiers)
        if (held.get() == modifier)
            return U3D_E_INVALID_ARGUMENT;
    modifiers.emplace_back();
    modifiers.back().set(modifier);
    return U3D_OK;
}

ModelNode::ModelNode() : chain(new ModifierChain())
{}

U3DResult ModelNode::SetResourceIndex(uint32_t entry)
{
    const U3DResult checked = checkEntry(U3D_PALETTE_MODEL_RESOURCES, entry, false);
    if (checked < 0)
        return checked;
    resourceEntry = entry;
    return U3D_OK;
}

U3DResult ModelNode::GetModifierChain(IFXModifierChain** out)
{
    if (!out)
        return U3D_E_INVALID_ARGUMENT;
    chain.get()->AddRef();
    *out = chain.get();
    return U3D_OK;
}

// ---- resources ----

#define U3D_MARKER_INTERFACES(Iface)                                                                         \
    if (id == IID_IFXUnknown || id == IID_IFXMarker)                                                         \
        return give(static_cast<IFXMarker*>(this), out);                                                     \
    if (id == IID_##Iface)                                                                                   \
        return give(static_cast<Iface*>(this), out);                                                         \
    return U3D_E_UNSUPPORTED;

U3DResult ViewResource::QueryInterface(U3DInterfaceId id, void** out){
    U3D_MARKER_INTERFACES(IFXViewResource)} U3DResult LightResource::QueryInterface(U3DInterfaceId id,
                                                                                    void** out){
    U3D_MARKER_INTERFACES(IFXLightResource)} U3DResult MaterialResource::QueryInterface(U3DInterfaceId id,
                                                                                        void** out){
    U3D_MARKER_INTERFACES(IFXMaterialResource)} U3DResult ShaderLitTexture::QueryInterface(U3DInterfaceId id,
                                                                                           void** out){
    U3D_MARKER_INTERFACES(IFXShaderLitTexture)} U3DResult ShadingModifier::QueryInterface(U3DInterfaceId id,
                                                                                          void** out){
    U3D_MARKER_INTERFACES(IFXShadingModifier)}

U3DResult ViewResource::SetRootNode(uint32_t nodeEntry, uint32_t instance)
{
    // The file names the root node only: other instances cannot be written.
    if (instance != 0)
        return U3D_E_INVALID_ARGUMENT;
    const U3DResult checked = checkEntry(U3D_PALETTE_NODES, nodeEntry, true);
    if (checked < 0)
        return checked;
    rootEntry = nodeEntry;
    return U3D_OK;
}

U3DResult LightResource::SetType(uint32_t value)
{
    if (value != AMBIENT && value != DIRECTIONAL)
        return U3D_E_INVALID_ARGUMENT;
    type = value;
    return U3D_OK;
}

U3DResult LightResource::SetColor(const float rgba[4])
{
    if (!rgba || !finite4(rgba))
        return U3D_E_INVALID_ARGUMENT;
    for (int i = 0; i < 4; ++i)
        color[i] = rgba[i];
    return U3D_OK;
}

U3DResult LightResource::SetIntensity(float value)
{
    if (!std::isfinite(value) || value < 0.0f)
        return U3D_E_INVALID_ARGUMENT;
    intensity = value;
    return U3D_OK;
}

U3DResult MaterialResource::copy(std::array<float, 4>& to, const float rgba[4])
{
    if (!rgba || !finite4(rgba))
        return U3D_E_INVALID_ARGUMENT;
    for (int i = 0; i < 4; ++i)
        to[i] = rgba[i];
    return U3D_OK;
}

U3DResult MaterialResource::SetOpacity(float value)
{
    if (!std::isfinite(value) || value < 0.0f || value > 1.0f)
        return U3D_E_INVALID_ARGUMENT;
    opacity = value;
    return U3D_OK;
}

U3DResult MaterialResource::SetReflectivity(float value)
{
    if (!std::isfinite(value) || value < 0.0f || value > 1.0f)
        return U3D_E_INVALID_ARGUMENT;
    reflectivity = value;
    return U3D_OK;
}

// ---- shaders ----

U3DResult ShaderLitTexture::SetMaterialID(uint32_t entry)
{
    const U3DResult checked = checkEntry(U3D_PALETTE_MATERIALS, entry, false);
    if (checked < 0)
        return checked;
    materialEntry = entry;
    return U3D_OK;
}

U3DResult ShaderLitTexture::SetTextureID(uint32_t layer, uint32_t entry)
{
    if (layer >= MAX_LAYERS)
        return U3D_E_INVALID_ARGUMENT;
    // Entry 0 is the empty default: a layer the channels leave off.
    const U3DResult checked = checkEntry(U3D_PALETTE_TEXTURES, entry, true);
    if (checked < 0)
        return checked;
    layers[layer].textureEntry = entry;
    return U3D_OK;
}

U3DResult ShaderLitTexture::SetBlendFunction(uint32_t layer, uint32_t function)
{
    if (layer >= MAX_LAYERS || function > BLEND_BLEND)
        return U3D_E_INVALID_ARGUMENT;
    layers[layer].blendFunction = function;
    return U3D_OK;
}

U3DResult ShaderLitTexture::SetBlendSource(uint32_t layer, uint32_t source)
{
    if (layer >= MAX_LAYERS || source > SOURCE_CONSTANT)
        return U3D_E_INVALID_ARGUMENT;
    layers[layer].blendSource = source;
    return U3D_OK;
}

U3DResult ShaderLitTexture::SetTextureMode(uint32_t layer, uint32_t mode)
{
    if (layer >= MAX_LAYERS || mode > MODE_REFLECTION)
        return U3D_E_INVALID_ARGUMENT;
    layers[layer].mode = mode;
    return U3D_OK;
}

U3DResult ShaderLitTexture::SetChannels(uint32_t value)
{
    if (value >= (1u << MAX_LAYERS))
        return U3D_E_INVALID_ARGUMENT;
    channels = value;
    return U3D_OK;
}

U3DResult ShaderList::QueryInterface(U3DInterfaceId id, void** out)
{
    if (id == IID_IFXUnknown || id == IID_IFXShaderList)
        return give(static_cast<IFXShaderList*>(this), out);
    return U3D_E_UNSUPPORTED;
}

U3DResult ShaderList::Allocate(uint32_t count)
{
    if (count == 0 || count > 1024)
        return U3D_E_INVALID_ARGUMENT;
    shaders.assign(count, 0);
    return U3D_OK;
}

U3DResult ShaderList::SetShader(uint32_t index, uint32_t shaderEntry)
{
    if (index >= shaders.size() || shaderEntry == 0)
        return U3D_E_INVALID_ARGUMENT;
    shaders[index] = shaderEntry;
    return U3D_OK;
}

U3DResult ShadingModifier::SetElementShaderList(uint32_t element, IFXShaderList* list)
{
    ShaderList* shaderList = objectAs<ShaderList>(list, Kind::ShaderList);
    if (!shaderList || shaderList->shaders.empty())
        return U3D_E_INVALID_ARGUMENT;
    if (element > elementLists.size() || element >= 1024)
        return U3D_E_INVALID_ARGUMENT;
    Palette* shadersPalette = palette(U3D_PALETTE_SHADERS);
    if (!shadersPalette)
        return U3D_E_NOT_INITIALIZED;
    for (uint32_t entry : shaderList->shaders) {
        const U3DResult checked = checkEntry(U3D_PALETTE_SHADERS, entry, false);
        if (checked < 0)
            return checked;
    }
    if (element == elementLists.size())
        elementLists.emplace_back();
    elementLists[element] = shaderList->shaders;
    return U3D_OK;
}

// ---- the factory ----

}  // namespace u3d

U3DResult U3DCreateComponent(U3DClassId classId, U3DInterfaceId interfaceId, void** out)
{
    using namespace u3d;
    if (!out)
        return U3D_E_INVALID_ARGUMENT;
    *out = nullptr;
    if (!systemStarted())
        return U3D_E_NOT_STARTED;
    if (injectedFailure())
        return U3D_E_OUT_OF_MEMORY;
    IFXUnknown* created = nullptr;
    switch (classId) {
    case CID_CIFXCoreServices:
        created = new CoreServices();
        break;
    case CID_CIFXView:
        created = static_cast<IFXView*>(new ViewNode());
        break;
    case CID_CIFXLight:
        created = static_cast<IFXLight*>(new LightNode());
        break;
    case CID_CIFXGroup:
        created = static_cast<IFXNode*>(new GroupNode());
        break;
    case CID_CIFXModel:
        created = static_cast<IFXModel*>(new ModelNode());
        break;
    case CID_CIFXViewResource:
        created = static_cast<IFXViewResource*>(new ViewResource());
        break;
    case CID_CIFXLightResource:
        created = static_cast<IFXLightResource*>(new LightResource());
        break;
    case CID_CIFXMaterialResource:
        created = static_cast<IFXMaterialResource*>(new MaterialResource());
        break;
    case CID_CIFXShaderLitTexture:
        created = static_cast<IFXShaderLitTexture*>(new ShaderLitTexture());
        break;
    case CID_CIFXShaderList:
        created = new ShaderList();
        break;
    case CID_CIFXShadingModifier:
        created = static_cast<IFXShadingModifier*>(new ShadingModifier());
        break;
    case CID_CIFXTextureObject:
        created = static_cast<IFXTextureObject*>(new TextureObject());
        break;
    case CID_CIFXAuthorMesh:
        created = new AuthorMesh();
        break;
    case CID_CIFXAuthorGeomCompiler:
        created = new GeomCompiler();
        break;
    case CID_CIFXWriteManager:
        created = new WriteManager();
        break;
    case CID_CIFXStdioWriteBufferX:
        created = new StdioBuffer();
        break;
    default:
        return U3D_E_UNSUPPORTED;
    }
    const U3DResult result = created->QueryInterface(interfaceId, out);
    created->Release();  // the caller keeps the reference QueryInterface gave, if any
    if (result < 0)
        *out = nullptr;
    return result;
}
