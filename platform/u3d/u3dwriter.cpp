// The write manager: turns a marked scene graph into the bytes of one U3D
// file and hands them to a standard-file write buffer.
//
// Layout: the file header, then every declaration, then every continuation.
// The header's declaration size spans the header and the declarations;
// priority update blocks belong to what follows that span (readers check
// that none comes earlier), so the declarations are written in priority
// order without them, and the continuations begin at priority 0 with a
// priority update block wherever the priority changes. Within one priority
// the elements go in a fixed kind order (nodes, model resources, light
// resources, view resources, shaders, materials, textures), each kind in
// palette order. Nodes come after their parents. Nothing else decides the
// order, so the same calls always give the same bytes.
#include <algorithm>

#include "platform/u3d/u3dblocks.h"
#include "platform/u3d/u3dscene.h"

namespace u3d {

namespace {

struct Element {
    uint32_t priority;
    Bytes declaration;
    Bytes continuation;  // empty when the element has none
};

class FileBuilder {
public:
    explicit FileBuilder(const SceneGraph& graph) : graph_(graph) {}
    U3DResult build(std::vector<Bytes>* pieces);

private:
    const Palette& palette(uint32_t number) const { return *graph_.palette(number); }
    // The component of a palette entry when it is of the kind, else null.
    template <class T>
    T* resource(uint32_t number, uint32_t entry, Kind kind) const
    {
        const Palette& p = palette(number);
        if (entry >= p.entries().size())
            return nullptr;
        return objectAs<T>(p.entries()[entry].resource.get(), kind);
    }
    const std::string& name(uint32_t number, uint32_t entry) const
    {
        return palette(number).entries()[entry].name;
    }

    U3DResult nodes();
    U3DResult nodeElement(uint32_t entry, Element* out);
    U3DResult modelResources();
    U3DResult lightResources();
    U3DResult viewResources();
    U3DResult shaders();
    U3DResult materials();
    U3DResult textures();
    U3DResult add(uint32_t priority, Bytes declaration, Bytes continuation = Bytes());

    const SceneGraph& graph_;
    std::vector<Element> elements_;
};

U3DResult FileBuilder::add(uint32_t priority, Bytes declaration, Bytes continuation)
{
    if (declaration.empty())
        return U3D_E_INVALID_ARGUMENT;
    elements_.push_back(Element{priority, std::move(declaration), std::move(continuation)});
    return U3D_OK;
}

template <class NodeType>
std::vector<NamedParent> namedParents(const NodeType& node, const Palette& nodes)
{
    std::vector<NamedParent> parents;
    for (const ParentLink& link : node.parents())
        parents.push_back(NamedParent{nodes.entries()[link.entry].name, link.matrix});
    return parents;
}

U3DResult FileBuilder::nodeElement(uint32_t entry, Element* out)
{
    const Palette& nodes = palette(U3D_PALETTE_NODES);
    IFXUnknown* held = nodes.entries()[entry].resource.get();
    const std::string& nodeName = nodes.entries()[entry].name;
    std::vector<Bytes> chain;
    uint32_t priority = 0;
    if (auto* group = objectAs<GroupNode>(held, Kind::GroupNode)) {
        chain.push_back(blockGroupNode(nodeName, namedParents(*group, nodes)));
        priority = group->priority();
    } else if (auto* view = objectAs<ViewNode>(held, Kind::ViewNode)) {
        if (!resource<ViewResource>(U3D_PALETTE_VIEW_RESOURCES, view->resourceEntry, Kind::ViewResource))
            return U3D_E_WRONG_KIND;
        chain.push_back(blockViewNode(nodeName, namedParents(*view, nodes),
                                      name(U3D_PALETTE_VIEW_RESOURCES, view->resourceEntry), *view));
        priority = view->priority();
    } else if (auto* light = objectAs<LightNode>(held, Kind::LightNode)) {
        if (!resource<LightResource>(U3D_PALETTE_LIGHT_RESOURCES, light->resourceEntry, Kind::LightResource))
            return U3D_E_WRONG_KIND;
        chain.push_back(blockLightNode(nodeName, namedParents(*light, nodes),
                                       name(U3D_PALETTE_LIGHT_RESOURCES, light->resourceEntry)));
        priority = light->priority();
    } else if (auto* model = objectAs<ModelNode>(held, Kind::ModelNode)) {
        if (!resource<ModelResource>(U3D_PALETTE_MODEL_RESOURCES, model->resourceEntry, Kind::ModelResource))
            return U3D_E_WRONG_KIND;
        chain.push_back(blockModelNode(nodeName, namedParents(*model, nodes),
                                       name(U3D_PALETTE_MODEL_RESOURCES, model->resourceEntry)));
        priority = model->priority();
        uint32_t chainIndex = 1;
        for (const Ref<IFXUnknown>& modifier : model->chain.get()->modifiers) {
            auto* shading = objectAs<ShadingModifier>(modifier.get(), Kind::ShadingModifier);
            if (!shading)
                return U3D_E_WRONG_KIND;
            std::vector<std::vector<std::string>> lists;
            for (const std::vector<uint32_t>& list : shading->elementLists) {
                lists.emplace_back();
                for (uint32_t shaderEntry : list) {
                    if (!resource<ShaderLitTexture>(U3D_PALETTE_SHADERS, shaderEntry, Kind::ShaderLitTexture))
                        return U3D_E_WRONG_KIND;
                    lists.back().push_back(name(U3D_PALETTE_SHADERS, shaderEntry));
                }
            }
            chain.push_back(blockShadingModifier(nodeName, chainIndex++, lists));
        }
    } else {
        return U3D_E_WRONG_KIND;  // a name without a node
    }
    for (const Bytes& block : chain)
        if (block.empty())
            return U3D_E_INVALID_ARGUMENT;
    out->priority = priority;
    out->declaration = blockModifierChain(nodeName, kChainNode, chain);
    return U3D_OK;
}

// Nodes in palette order, each once all its parents are out; a loop of
// parents cannot be written and fails the write.
U3DResult FileBuilder::nodes()
{
    const Palette& nodes = palette(U3D_PALETTE_NODES);
    const size_t count = nodes.entries().size();
    std::vector<bool> done(count, false);
    done[0] = true;  // the world
    size_t left = count - 1;
    while (left > 0) {
        size_t emitted = 0;
        for (uint32_t entry = 1; entry < count; ++entry) {
            if (done[entry])
                continue;
            const std::vector<ParentLink>* parents = nullptr;
            IFXUnknown* held = nodes.entries()[entry].resource.get();
            if (auto* g = objectAs<GroupNode>(held, Kind::GroupNode))
                parents = &g->parents();
            else if (auto* v = objectAs<ViewNode>(held, Kind::ViewNode))
                parents = &v->parents();
            else if (auto* l = objectAs<LightNode>(held, Kind::LightNode))
                parents = &l->parents();
            else if (auto* m = objectAs<ModelNode>(held, Kind::ModelNode))
                parents = &m->parents();
            else
                return U3D_E_WRONG_KIND;
            bool ready = true;
            for (const ParentLink& link : *parents)
                ready = ready && done[link.entry];
            if (!ready)
                continue;
            Element element;
            const U3DResult result = nodeElement(entry, &element);
            if (result < 0)
                return result;
            elements_.push_back(std::move(element));
            done[entry] = true;
            ++emitted;
            --left;
        }
        if (emitted == 0)
            return U3D_E_INVALID_ARGUMENT;
    }
    return U3D_OK;
}

U3DResult FileBuilder::modelResources()
{
    const Palette& p = palette(U3D_PALETTE_MODEL_RESOURCES);
    for (uint32_t entry = 1; entry < p.entries().size(); ++entry) {
        auto* model = resource<ModelResource>(U3D_PALETTE_MODEL_RESOURCES, entry, Kind::ModelResource);
        if (!model)
            return U3D_E_WRONG_KIND;
        const std::string& resourceName = p.entries()[entry].name;
        Bytes declaration = blockClodMeshDeclaration(resourceName, model->mesh);
        Bytes continuation = blockBaseMeshContinuation(resourceName, model->mesh);
        if (declaration.empty() || continuation.empty())
            return U3D_E_INVALID_ARGUMENT;
        const U3DResult r =
            add(model->priority(), blockModifierChain(resourceName, kChainModelResource, {declaration}),
                std::move(continuation));
        if (r < 0)
            return r;
    }
    return U3D_OK;
}

U3DResult FileBuilder::lightResources()
{
    const Palette& p = palette(U3D_PALETTE_LIGHT_RESOURCES);
    for (uint32_t entry = 1; entry < p.entries().size(); ++entry) {
        auto* light = resource<LightResource>(U3D_PALETTE_LIGHT_RESOURCES, entry, Kind::LightResource);
        if (!light)
            return U3D_E_WRONG_KIND;
        const U3DResult r = add(light->priority(), blockLightResource(p.entries()[entry].name, *light));
        if (r < 0)
            return r;
    }
    return U3D_OK;
}

U3DResult FileBuilder::viewResources()
{
    const Palette& p = palette(U3D_PALETTE_VIEW_RESOURCES);
    const Palette& nodes = palette(U3D_PALETTE_NODES);
    for (uint32_t entry = 1; entry < p.entries().size(); ++entry) {
        auto* view = resource<ViewResource>(U3D_PALETTE_VIEW_RESOURCES, entry, Kind::ViewResource);
        if (!view)
            return U3D_E_WRONG_KIND;
        if (view->rootEntry >= nodes.entries().size() || !nodes.entries()[view->rootEntry].resource)
            return U3D_E_WRONG_KIND;
        const U3DResult r = add(view->priority(), blockViewResource(p.entries()[entry].name,
                                                                    nodes.entries()[view->rootEntry].name));
        if (r < 0)
            return r;
    }
    return U3D_OK;
}

U3DResult FileBuilder::shaders()
{
    const Palette& p = palette(U3D_PALETTE_SHADERS);
    for (uint32_t entry = 1; entry < p.entries().size(); ++entry) {
        auto* shader = resource<ShaderLitTexture>(U3D_PALETTE_SHADERS, entry, Kind::ShaderLitTexture);
        if (!shader)
            return U3D_E_WRONG_KIND;
        if (!resource<MaterialResource>(U3D_PALETTE_MATERIALS, shader->materialEntry, Kind::MaterialResource))
            return U3D_E_WRONG_KIND;
        std::vector<std::string> textureNames;
        for (uint32_t layer = 0; layer < IFXShaderLitTexture::MAX_LAYERS; ++layer) {
            if (!(shader->channels & (1u << layer)))
                continue;
            const uint32_t textureEntry = shader->layers[layer].textureEntry;
            if (!resource<TextureObject>(U3D_PALETTE_TEXTURES, textureEntry, Kind::TextureObject))
                return U3D_E_WRONG_KIND;
            textureNames.push_back(name(U3D_PALETTE_TEXTURES, textureEntry));
        }
        const U3DResult r =
            add(shader->priority(),
                blockLitTextureShader(p.entries()[entry].name, *shader,
                                      name(U3D_PALETTE_MATERIALS, shader->materialEntry), textureNames));
        if (r < 0)
            return r;
    }
    return U3D_OK;
}

U3DResult FileBuilder::materials()
{
    const Palette& p = palette(U3D_PALETTE_MATERIALS);
    for (uint32_t entry = 1; entry < p.entries().size(); ++entry) {
        auto* material = resource<MaterialResource>(U3D_PALETTE_MATERIALS, entry, Kind::MaterialResource);
        if (!material)
            return U3D_E_WRONG_KIND;
        const U3DResult r =
            add(material->priority(), blockMaterialResource(p.entries()[entry].name, *material));
        if (r < 0)
            return r;
    }
    return U3D_OK;
}

U3DResult FileBuilder::textures()
{
    const Palette& p = palette(U3D_PALETTE_TEXTURES);
    for (uint32_t entry = 1; entry < p.entries().size(); ++entry) {
        auto* texture = resource<TextureObject>(U3D_PALETTE_TEXTURES, entry, Kind::TextureObject);
        if (!texture)
            return U3D_E_WRONG_KIND;
        Bytes image;
        if (!texture->encode(&image) || image.size() > 0x7FFFFFFF)
            return U3D_E_INVALID_ARGUMENT;
        const std::string& textureName = p.entries()[entry].name;
        Bytes declaration =
            blockTextureDeclaration(textureName, *texture, static_cast<uint32_t>(image.size()));
        if (declaration.empty())
            return U3D_E_INVALID_ARGUMENT;
        const U3DResult r =
            add(texture->priority(), blockModifierChain(textureName, kChainTexture, {declaration}),
                blockTextureContinuation(textureName, image));
        if (r < 0)
            return r;
    }
    return U3D_OK;
}

U3DResult FileBuilder::build(std::vector<Bytes>* pieces)
{
    using Step = U3DResult (FileBuilder::*)();
    for (Step step : {&FileBuilder::nodes, &FileBuilder::modelResources, &FileBuilder::lightResources,
                      &FileBuilder::viewResources, &FileBuilder::shaders, &FileBuilder::materials,
                      &FileBuilder::textures}) {
        const U3DResult r = (this->*step)();
        if (r < 0)
            return r;
    }
    std::stable_sort(elements_.begin(), elements_.end(),
                     [](const Element& a, const Element& b) { return a.priority < b.priority; });

    // The file goes out as the blocks are, one after another, never copied
    // into one image: a large mesh's blocks are most of the file. The
    // header's sizes are known only at the end: keep its place, fill it last.
    std::vector<Bytes>& out = *pieces;
    out.clear();
    out.reserve(1 + 4 * elements_.size());
    out.emplace_back();
    uint64_t size = blockFileHeader(0, 0).size();
    auto emit = [&](Bytes& block) {
        size += block.size();
        out.push_back(std::move(block));
    };
    for (Element& e : elements_)
        emit(e.declaration);
    const uint64_t declarationSize = size;  // the header's own bytes too
    uint32_t current = 0;
    for (Element& e : elements_) {
        if (e.continuation.empty())
            continue;
        if (e.priority != current) {
            Bytes update = blockPriorityUpdate(e.priority);
            emit(update);
            current = e.priority;
        }
        emit(e.continuation);
    }
    if (declarationSize > 0xFFFFFFFFu)
        return U3D_E_OUT_OF_MEMORY;
    out.front() = blockFileHeader(static_cast<uint32_t>(declarationSize), size);
    return U3D_OK;
}

}  // namespace

U3DResult buildFile(const SceneGraph& graph, std::vector<Bytes>* pieces)
{
    if (!graph.marked())
        return U3D_E_NOT_INITIALIZED;
    try {
        FileBuilder builder(graph);
        return builder.build(pieces);
    } catch (const std::bad_alloc&) {
        return U3D_E_OUT_OF_MEMORY;
    }
}

U3DResult WriteManager::QueryInterface(U3DInterfaceId id, void** out)
{
    if (id == IID_IFXUnknown || id == IID_IFXWriteManager)
        return give(static_cast<IFXWriteManager*>(this), out);
    return U3D_E_UNSUPPORTED;
}

U3DResult WriteManager::Initialize(IFXCoreServices* coreServices)
{
    CoreServices* core = objectAs<CoreServices>(coreServices, Kind::CoreServices);
    if (!core)
        return U3D_E_INVALID_ARGUMENT;
    if (!core->sceneGraph())
        return U3D_E_NOT_INITIALIZED;
    core_.set(coreServices);
    return U3D_OK;
}

U3DResult WriteManager::Write(IFXUnknown* writeBuffer, uint32_t mask)
{
    if (!core_)
        return U3D_E_NOT_INITIALIZED;
    StdioBuffer* buffer = objectAs<StdioBuffer>(writeBuffer, Kind::StdioBuffer);
    if (!buffer)
        return U3D_E_INVALID_ARGUMENT;
    if (!buffer->isOpen())
        return U3D_E_NOT_INITIALIZED;
    // Any failure from here on abandons the buffer's temporary file at once:
    // an export that stops without closing must not leave it behind.
    if (mask != WRITE_ALL) {
        buffer->abandon();
        return U3D_E_INVALID_ARGUMENT;
    }
    std::vector<Bytes> pieces;
    const U3DResult built = buildFile(*static_cast<CoreServices*>(core_.get())->sceneGraph(), &pieces);
    if (built < 0) {
        buffer->abandon();
        return built;
    }
    const U3DResult written = buffer->write(pieces);
    if (written < 0)
        return written;
    buffer->markComplete();
    return U3D_OK;
}

}  // namespace u3d
