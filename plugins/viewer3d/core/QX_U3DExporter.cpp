// QX_U3DExporter: builds the export scene through the U3D library's
// components and has the library's write manager write it.
//
// Every library call is checked; the first negative result ends the build.
// Whatever ended it, every pointer the library handed out is released and
// the component system shut down, so a failed export leaves no start and no
// components behind and the next export is the same as a first one.
#include "plugins/viewer3d/core/QX_U3DExporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>

#include "carton3d/D3_Camera.h"
#include "carton3d/D3_Solid.h"
#include "carton3d/QX_ReflectionMap.h"
#include "platform/u3d/u3d.h"

namespace {

constexpr uint32_t kU3DMarkerPriority = 1000;
// Square millimetres: a side whose taken triangles cover less gets no model.
constexpr double kU3DMinimumArea = 0.001;

const float kU3DIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kU3DAmbientColour[4] = {179 / 255.0f, 179 / 255.0f, 179 / 255.0f, 1.0f};
const float kU3DLightColour[4] = {77 / 255.0f, 77 / 255.0f, 77 / 255.0f, 1.0f};
const float kU3DWhite[4] = {1, 1, 1, 1};
const float kU3DBlack[4] = {0, 0, 0, 1};

// The three directional lights: azimuths 0, 120 and 240 degrees, all at an
// elevation of 55 degrees (in radians).
constexpr double kU3DPi = 3.14159265358979323846;
const double kU3DLightAzimuths[3] = {0.0, 2.0 * kU3DPi / 3.0, 4.0 * kU3DPi / 3.0};
constexpr double kU3DLightElevation = 0.959931;

// The geometry compiler's parameter record, handed over unchanged; its
// meaning is the library's. Floats are given by their IEEE bits:
// 0x37480000 = 1.1920929e-05, 0xBF800000 = -1.0, 0x42960000 = 75.0,
// 0x3F800000 = 1.0, 0x3F000000 = 0.5.
// clang-format off
const uint32_t kU3DCompilerRecord[] = {
    0, 0, 1, 1, 0x37480000u, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0xBF800000u, 3, 0x42960000u, 1, 1, 1000,
    0, 250, 0, 250, 0, 250, 0, 250, 0, 250,
    1, 999999999u, 1, 0x3F800000u, 0, 0x3F000000u, 1, 0x3F800000u, 0, 256, 0, 0, 0};
// clang-format on
static_assert(sizeof kU3DCompilerRecord / sizeof kU3DCompilerRecord[0] ==
                  IFXAuthorGeomCompiler::PARAMETER_WORDS,
              "the record has a word for every parameter");

// Texture objects as they go out: bytes per pixel, compression, channel
// mask, quality.
struct U3DTextureKind {
    uint32_t format, compression, channels, quality;
};
const U3DTextureKind kU3DArtworkKind = {
    IFXTextureObject::FORMAT_RGB, IFXTextureObject::COMPRESSION_JPEG24,
    IFXTextureObject::CHANNEL_RED | IFXTextureObject::CHANNEL_GREEN | IFXTextureObject::CHANNEL_BLUE, 90};
const U3DTextureKind kU3DReflectionKind = {IFXTextureObject::FORMAT_RGBA, IFXTextureObject::COMPRESSION_PNG,
                                           IFXTextureObject::CHANNEL_RED | IFXTextureObject::CHANNEL_GREEN |
                                               IFXTextureObject::CHANNEL_BLUE |
                                               IFXTextureObject::CHANNEL_ALPHA,
                                           100};

// The numbers of a pool's vertices from their addresses: one range per
// chunk, sorted by address, so that a triangle's corner is numbered with a
// binary search instead of a walk through the chunks for every corner.
class U3DVertexNumbering {
public:
    explicit U3DVertexNumbering(const D3_VertexPool& pool)
    {
        int64_t base = 0;
        for (const D3_VertexPool::Chunk* chunk = pool.firstChunk; chunk; chunk = chunk->next) {
            ranges.push_back({chunk->slots, chunk->slots + chunk->used, base});
            base += chunk->used;
        }
        std::sort(ranges.begin(), ranges.end(), [](const Range& p, const Range& q) {
            return std::less<const D3_Vertex*>()(p.first, q.first);
        });
    }

    // The vertex's index in the pool, or -1 for any other vertex.
    int64_t IndexOf(const D3_Vertex* vertex) const
    {
        auto after =
            std::upper_bound(ranges.begin(), ranges.end(), vertex, [](const D3_Vertex* v, const Range& r) {
                return std::less<const D3_Vertex*>()(v, r.first);
            });
        if (after == ranges.begin())
            return -1;
        const Range& range = *(after - 1);
        if (!std::less<const D3_Vertex*>()(vertex, range.end))
            return -1;
        return range.base + (vertex - range.first);
    }

private:
    struct Range {
        const D3_Vertex* first;
        const D3_Vertex* end;
        int64_t base;
    };
    std::vector<Range> ranges;
};

// The pointers one part of the build was handed, released together (last
// first) when that part is done or abandoned.
class U3DHeld {
public:
    U3DHeld() = default;
    U3DHeld(const U3DHeld&) = delete;
    U3DHeld& operator=(const U3DHeld&) = delete;
    ~U3DHeld()
    {
        for (auto it = pointers.rbegin(); it != pointers.rend(); ++it)
            (*it)->Release();
    }

    template <class T>
    U3DResult Create(U3DClassId classId, U3DInterfaceId interfaceId, T** out)
    {
        void* made = nullptr;
        const U3DResult result = U3DCreateComponent(classId, interfaceId, &made);
        if (U3DFailed(result))
            return result;
        *out = Keep(static_cast<T*>(made));
        return result;
    }

    // A palette entry's component, asked for by interface.
    template <class T>
    U3DResult Entry(IFXPalette* palette, uint32_t entry, U3DInterfaceId interfaceId, T** out)
    {
        void* found = nullptr;
        const U3DResult result = palette->GetResourcePtr(entry, interfaceId, &found);
        if (U3DFailed(result))
            return result;
        *out = Keep(static_cast<T*>(found));
        return result;
    }

    template <class T>
    T* Keep(T* pointer)
    {
        pointers.push_back(pointer);
        return pointer;
    }

private:
    std::vector<IFXUnknown*> pointers;
};

#define QX_U3D_STEP(call)                                                                                    \
    do {                                                                                                     \
        const U3DResult stepResult = (call);                                                                 \
        if (U3DFailed(stepResult))                                                                           \
            return stepResult;                                                                               \
    } while (0)

void QX_U3DFillColumns(float matrix[16], const D3_Vector& c0, const D3_Vector& c1, const D3_Vector& c2,
                       const D3_Vector& translation)
{
    const D3_Vector* columns[4] = {&c0, &c1, &c2, &translation};
    for (int column = 0; column < 4; ++column) {
        matrix[4 * column + 0] = static_cast<float>(columns[column]->x);
        matrix[4 * column + 1] = static_cast<float>(columns[column]->y);
        matrix[4 * column + 2] = static_cast<float>(columns[column]->z);
        matrix[4 * column + 3] = column == 3 ? 1.0f : 0.0f;
    }
}

// The rotation of directional light i: R = Rz . Rx . T, with Rz turning by
// the light's azimuth about z, Rx lifting it by the elevation about x, and
// T taking the light's own -z axis into the horizontal plane. Returned
// column-major, as the library takes it.
void QX_U3DLightMatrix(int light, float matrix[16])
{
    const double ca = std::cos(kU3DLightAzimuths[light]), sa = std::sin(kU3DLightAzimuths[light]);
    const double ce = std::cos(kU3DLightElevation), se = std::sin(kU3DLightElevation);
    const double rz[3][3] = {{ca, sa, 0}, {-sa, ca, 0}, {0, 0, 1}};
    const double rx[3][3] = {{1, 0, 0}, {0, ce, se}, {0, -se, ce}};
    const double t[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    double zx[3][3], r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            zx[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                zx[i][j] += rz[i][k] * rx[k][j];
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                r[i][j] += zx[i][k] * t[k][j];
        }
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            matrix[4 * column + row] =
                column < 3 && row < 3 ? static_cast<float>(r[row][column]) : (row == column ? 1.0f : 0.0f);
}

void QX_U3DPoint(const D3_Vector& v, float out[3])
{
    out[0] = static_cast<float>(v.x);
    out[1] = static_cast<float>(v.y);
    out[2] = static_cast<float>(v.z);
}

}  // namespace

// One write: the components of the scene as they are made, and the values
// the models share (floor point, palette entries of the group and textures).
class QX_U3DSceneBuild {
public:
    explicit QX_U3DSceneBuild(QX_U3DExporter& owner) : exporter(owner), model(*owner.model) {}

    U3DResult Run(const char* path);

private:
    U3DResult BuildView();
    U3DResult AddLight(const char* nodeName, const char* resourceName, uint32_t type, const float colour[4],
                       const float* matrix);
    U3DResult BuildGroup();
    U3DResult AddTexture(const char* name, const D3_BaseTexture& texture, const U3DTextureKind& kind,
                         uint32_t* entry);
    U3DResult BuildTextures();
    U3DResult BuildModel(int pass);

    QX_U3DExporter& exporter;
    D3_Solid& model;
    U3DHeld held;
    D3_Vector floor;
    IFXCoreServices* core = nullptr;
    IFXSceneGraph* graph = nullptr;
    IFXPalette* materials = nullptr;
    IFXPalette* modelResources = nullptr;
    IFXPalette* shaders = nullptr;
    IFXPalette* textures = nullptr;
    IFXPalette* nodes = nullptr;
    IFXPalette* viewResources = nullptr;
    IFXPalette* lightResources = nullptr;
    IFXNode* group = nullptr;
    uint32_t groupEntry = 0;
    uint32_t artworkEntry = 0;     // 0: no artwork texture
    uint32_t reflectionEntry = 0;  // 0: no reflection texture
};

U3DResult QX_U3DSceneBuild::Run(const char* path)
{
    // The floor point: the lowest plane across the model along its up
    // vector, right below the bounding sphere's centre.
    D3_Vector up = model.upVector;
    const double upLength = std::sqrt(D3_Dot(up, up));
    if (upLength > 0)
        up = (1.0 / upLength) * up;
    D3_Vector centre;
    double radius = 0;
    model.GetBoundingSphere(centre, radius);
    double lowest = D3_Dot(centre, up), highest = lowest;
    model.vertices.GetExtent(up, lowest, highest);
    floor = centre - (D3_Dot(centre, up) - lowest) * up;

    QX_U3D_STEP(held.Create(CID_CIFXCoreServices, IID_IFXCoreServices, &core));
    QX_U3D_STEP(core->Initialize(0));
    QX_U3D_STEP(core->GetSceneGraph(&graph));
    held.Keep(graph);
    const uint32_t numbers[7] = {
        U3D_PALETTE_MATERIALS, U3D_PALETTE_MODEL_RESOURCES, U3D_PALETTE_SHADERS,        U3D_PALETTE_TEXTURES,
        U3D_PALETTE_NODES,     U3D_PALETTE_VIEW_RESOURCES,  U3D_PALETTE_LIGHT_RESOURCES};
    IFXPalette** palettes[7] = {&materials, &modelResources, &shaders,       &textures,
                                &nodes,     &viewResources,  &lightResources};
    for (int i = 0; i < 7; ++i) {
        QX_U3D_STEP(graph->GetPalette(numbers[i], palettes[i]));
        held.Keep(*palettes[i]);
    }

    QX_U3D_STEP(BuildView());
    QX_U3D_STEP(AddLight("AmbientLight1", "LightResourceAmbient1", IFXLightResource::AMBIENT,
                         kU3DAmbientColour, nullptr));
    for (int light = 0; light < 3; ++light) {
        char nodeName[32], resourceName[32];
        std::snprintf(nodeName, sizeof nodeName, "MorvexPointLight%d", light);
        std::snprintf(resourceName, sizeof resourceName, "pointLightResource%d", light);
        float matrix[16];
        QX_U3DLightMatrix(light, matrix);
        QX_U3D_STEP(AddLight(nodeName, resourceName, IFXLightResource::DIRECTIONAL, kU3DLightColour, matrix));
    }
    QX_U3D_STEP(BuildGroup());
    QX_U3D_STEP(BuildTextures());
    QX_U3D_STEP(BuildModel(0));
    QX_U3D_STEP(BuildModel(1));

    // The group is parented last, as the models were entered under it.
    uint32_t parent = 0;
    QX_U3D_STEP(group->AddParent(0, &parent));
    QX_U3D_STEP(group->SetMatrix(parent, kU3DIdentity));

    IFXWriteManager* writer = nullptr;
    QX_U3D_STEP(held.Create(CID_CIFXWriteManager, IID_IFXWriteManager, &writer));
    QX_U3D_STEP(writer->Initialize(core));
    IFXStdio* file = nullptr;
    QX_U3D_STEP(held.Create(CID_CIFXStdioWriteBufferX, IID_IFXStdio, &file));
    QX_U3D_STEP(file->Open(path));
    QX_U3D_STEP(graph->Mark());
    QX_U3D_STEP(writer->Write(file, IFXWriteManager::WRITE_ALL));
    return file->Close();
}

U3DResult QX_U3DSceneBuild::BuildView()
{
    D3_Vector eye, right, up, back;
    exporter.camera->GetFrame(eye, right, up, back);

    IFXView* view = nullptr;
    QX_U3D_STEP(held.Create(CID_CIFXView, IID_IFXView, &view));
    QX_U3D_STEP(view->SetSceneGraph(graph));
    IFXNode* world = nullptr;
    QX_U3D_STEP(held.Entry(nodes, 0, IID_IFXNode, &world));
    uint32_t parent = 0, entry = 0;
    QX_U3D_STEP(view->AddParent(0, &parent));
    QX_U3D_STEP(nodes->Add("Plyview 3D Camera", &entry));
    QX_U3D_STEP(nodes->SetResourcePtr(entry, view));
    // The camera's own frame: right, up and back (from the target toward the
    // eye) are a rotation, so the view looks along -back at the model.
    float matrix[16];
    QX_U3DFillColumns(matrix, right, up, back, (1.0 / 1000.0) * (eye - floor));
    QX_U3D_STEP(view->SetMatrix(parent, matrix));

    IFXViewResource* resource = nullptr;
    QX_U3D_STEP(held.Create(CID_CIFXViewResource, IID_IFXViewResource, &resource));
    QX_U3D_STEP(resource->SetSceneGraph(graph));
    uint32_t resourceEntry = 0;
    QX_U3D_STEP(viewResources->Add("CameraResource1", &resourceEntry));
    QX_U3D_STEP(viewResources->SetResourcePtr(resourceEntry, resource));
    QX_U3D_STEP(view->SetViewResourceID(resourceEntry));
    QX_U3D_STEP(resource->SetRootNode(0, 0));
    QX_U3D_STEP(view->SetViewport(0, 0, 1, 1));
    QX_U3D_STEP(view->SetProjection(static_cast<float>(exporter.camera->fieldOfView)));
    return view->SetAttributes(1);
}

// A light node under the world with its own resource; matrix null keeps the
// identity transform.
U3DResult QX_U3DSceneBuild::AddLight(const char* nodeName, const char* resourceName, uint32_t type,
                                     const float colour[4], const float* matrix)
{
    IFXLight* light = nullptr;
    QX_U3D_STEP(held.Create(CID_CIFXLight, IID_IFXLight, &light));
    QX_U3D_STEP(light->SetSceneGraph(graph));
    uint32_t parent = 0, entry = 0;
    QX_U3D_STEP(light->AddParent(0, &parent));
    QX_U3D_STEP(nodes->Add(nodeName, &entry));
    QX_U3D_STEP(nodes->SetResourcePtr(entry, light));
    if (matrix)
        QX_U3D_STEP(light->SetMatrix(parent, matrix));

    IFXLightResource* resource = nullptr;
    QX_U3D_STEP(held.Create(CID_CIFXLightResource, IID_IFXLightResource, &resource));
    QX_U3D_STEP(resource->SetSceneGraph(graph));
    uint32_t resourceEntry = 0;
    QX_U3D_STEP(lightResources->Add(resourceName, &resourceEntry));
    QX_U3D_STEP(lightResources->SetResourcePtr(resourceEntry, resource));
    QX_U3D_STEP(light->SetLightResourceID(resourceEntry));
    QX_U3D_STEP(resource->SetType(type));
    QX_U3D_STEP(resource->SetColor(colour));
    if (type == IFXLightResource::DIRECTIONAL)
        QX_U3D_STEP(resource->SetIntensity(1.0f));
    return U3D_OK;
}

U3DResult QX_U3DSceneBuild::BuildGroup()
{
    static const char kGroupName[] = "Plyview 3D Object";
    if (!U3DFailed(nodes->Find(kGroupName, &groupEntry))) {
        return held.Entry(nodes, groupEntry, IID_IFXNode, &group);
    }
    QX_U3D_STEP(held.Create(CID_CIFXGroup, IID_IFXNode, &group));
    QX_U3D_STEP(group->SetSceneGraph(graph));
    QX_U3D_STEP(nodes->Add(kGroupName, &groupEntry));
    return nodes->SetResourcePtr(groupEntry, group);
}

// The library copies width x height x bytes-per-pixel bytes from the
// buffer, so the texture's own layout must be the one the kind names.
U3DResult QX_U3DSceneBuild::AddTexture(const char* name, const D3_BaseTexture& texture,
                                       const U3DTextureKind& kind, uint32_t* entry)
{
    IFXTextureObject* object = nullptr;
    QX_U3D_STEP(held.Create(CID_CIFXTextureObject, IID_IFXTextureObject, &object));
    QX_U3D_STEP(object->SetSceneGraph(graph));
    QX_U3D_STEP(object->SetRawImage(texture.Buffer(), static_cast<uint32_t>(texture.GetWidth()),
                                    static_cast<uint32_t>(texture.GetHeight()), kind.format));
    QX_U3D_STEP(object->SetCompressionProperties(kind.compression, kind.channels));
    QX_U3D_STEP(object->SetPriority(kU3DMarkerPriority));
    QX_U3D_STEP(object->SetQuality(kind.quality));
    QX_U3D_STEP(textures->Add(name, entry));
    return textures->SetResourcePtr(*entry, object);
}

U3DResult QX_U3DSceneBuild::BuildTextures()
{
    // A texture of another pixel layout than the format needs is left out
    // rather than read past its buffer; the shader then has a layer less.
    const D3_Texture* artwork = model.texture;
    if (exporter.options.textureMode != 0 && artwork && artwork->HasPixels() &&
        uint32_t(artwork->GetBytesPerPixel()) == kU3DArtworkKind.format)
        QX_U3D_STEP(AddTexture("texture 0", *artwork, kU3DArtworkKind, &artworkEntry));

    const QX_ReflectionMap* map = dynamic_cast<const QX_ReflectionMap*>(model.reflectionMap);
    if (map && map->HasPixels()) {
        const std::unique_ptr<D3_Texture> longLat(QX_ReflectionMap::CreateLongLatTexture(*map));
        if (longLat && longLat->HasPixels() &&
            uint32_t(longLat->GetBytesPerPixel()) == kU3DReflectionKind.format)
            QX_U3D_STEP(AddTexture("Reflection Map", *longLat, kU3DReflectionKind, &reflectionEntry));
    }
    return U3D_OK;
}

// Pass 0 is the outside model, pass 1 the inside one.
U3DResult QX_U3DSceneBuild::BuildModel(int pass)
{
    const bool inside = pass == 1;
    struct Taken {
        const D3_Triangle* triangle;
        bool cornerNormals;
    };
    std::vector<Taken> taken;
    double area = 0;
    const bool vertexNormals = !model.flatShading;
    for (D3_Surface* surface : model.surfaces) {
        const bool sideShown = inside ? surface->backVisible : surface->frontVisible;
        for (int32_t i = 0; i < surface->triangleCount; ++i) {
            const D3_Triangle* triangle = surface->GetTriangle(i);
            bool take = false;
            if (exporter.options.overlapMode == 1)
                take = surface->IsVisible(triangle, inside);
            else if (exporter.options.overlapMode == 2)
                take = sideShown;
            if (!take)
                continue;
            taken.push_back({triangle, vertexNormals && surface->smooth});
            area += triangle->GetArea();
        }
    }
    if (taken.empty() || area < kU3DMinimumArea)
        return U3D_OK;

    U3DHeld parts;  // released when this model is done
    IFXModel* node = nullptr;
    QX_U3D_STEP(parts.Create(CID_CIFXModel, IID_IFXModel, &node));
    QX_U3D_STEP(node->SetSceneGraph(graph));
    uint32_t parent = 0, nodeEntry = 0;
    QX_U3D_STEP(node->AddParent(groupEntry, &parent));
    QX_U3D_STEP(nodes->Add(inside ? "Inside" : "Outside", &nodeEntry));
    QX_U3D_STEP(nodes->SetResourcePtr(nodeEntry, node));
    QX_U3D_STEP(node->SetMatrix(parent, kU3DIdentity));
    IFXAuthorMesh* mesh = nullptr;
    QX_U3D_STEP(parts.Create(CID_CIFXAuthorMesh, IID_IFXAuthorMesh, &mesh));

    // The faces of the taken triangles, their corners numbered in the main
    // pool.
    const D3_VertexPool& pool = model.vertices;
    const U3DVertexNumbering numbering(pool);
    const bool withTexCoords = !inside && artworkEntry != 0;
    exporter.facePositions.clear();
    exporter.faceNormals.clear();
    exporter.facePositions.reserve(taken.size() * 3);
    exporter.faceNormals.reserve(taken.size() * 9);
    for (const Taken& entry : taken) {
        const D3_Triangle& t = *entry.triangle;
        const int64_t a = numbering.IndexOf(t.a), b = numbering.IndexOf(t.b), c = numbering.IndexOf(t.c);
        // A corner outside the main pool has no position to point to.
        if (a < 0 || b < 0 || c < 0)
            return U3D_E_INVALID_ARGUMENT;
        const D3_Vector& na = entry.cornerNormals ? t.cornerNormals[0] : t.normal;
        const D3_Vector& nb = entry.cornerNormals ? t.cornerNormals[1] : t.normal;
        const D3_Vector& nc = entry.cornerNormals ? t.cornerNormals[2] : t.normal;
        // Front sides run clockwise; written faces run counter-clockwise
        // around their normals, so the outside swaps two corners and the
        // inside (the back sides) keeps the order with the normals turned.
        if (!inside)
            exporter.AddFace(uint32_t(b), uint32_t(a), uint32_t(c), nb, na, nc);
        else
            exporter.AddFace(uint32_t(a), uint32_t(b), uint32_t(c), -1.0 * na, -1.0 * nb, -1.0 * nc);
    }

    const uint32_t faceCount = static_cast<uint32_t>(taken.size());
    const uint32_t positionCount = static_cast<uint32_t>(pool.count);
    U3DMeshDescriptor descriptor;
    descriptor.faceCount = faceCount;
    descriptor.positionCount = positionCount;
    descriptor.normalCount = 3 * faceCount;
    descriptor.texCoordCount = withTexCoords ? positionCount : 0;
    descriptor.materialCount = 1;
    QX_U3D_STEP(mesh->Allocate(descriptor));
    // Every vertex of the main pool, in metres from the floor point, handed
    // over as the pool is walked (no copy of the whole mesh on the way);
    // with the artwork, its flat position as a fraction of the texture.
    const D3_Texture* artwork = model.texture;
    uint32_t index = 0;
    for (const D3_VertexPool::Chunk* chunk = pool.firstChunk; chunk; chunk = chunk->next)
        for (int32_t slot = 0; slot < chunk->used; ++slot, ++index) {
            const D3_Vertex& vertex = chunk->slots[slot];
            float point[3];
            QX_U3DPoint((1.0 / 1000.0) * (vertex.position - floor), point);
            QX_U3D_STEP(mesh->SetPosition(index, point));
            if (withTexCoords) {
                double u = 0, v = 0, pixelX = 0, pixelY = 0;
                vertex.GetTexCoord(u, v);
                artwork->ModelToPixel(u, v, pixelX, pixelY);
                const float uvst[4] = {static_cast<float>(pixelX / artwork->GetWidth()),
                                       static_cast<float>(pixelY / artwork->GetHeight()), 0, 0};
                QX_U3D_STEP(mesh->SetTexCoord(index, uvst));
            }
        }
    const std::vector<uint32_t>& corners = exporter.facePositions;
    for (uint32_t face = 0; face < faceCount; ++face) {
        const size_t at = 3 * size_t(face);
        QX_U3D_STEP(mesh->SetPositionFace(face, U3DMeshFace{corners[at], corners[at + 1], corners[at + 2]}));
    }
    for (uint32_t i = 0; i < 3 * faceCount; ++i)
        QX_U3D_STEP(mesh->SetNormal(i, &exporter.faceNormals[3 * size_t(i)]));
    for (uint32_t face = 0; face < faceCount; ++face)
        QX_U3D_STEP(mesh->SetNormalFace(face, U3DMeshFace{3 * face, 3 * face + 1, 3 * face + 2}));
    U3DMeshMaterial material;
    if (withTexCoords) {
        for (uint32_t face = 0; face < faceCount; ++face) {
            const size_t at = 3 * size_t(face);
            QX_U3D_STEP(
                mesh->SetTexFace(0, face, U3DMeshFace{corners[at], corners[at + 1], corners[at + 2]}));
        }
        material.textureLayerCount = 1;
        material.texCoordDimensions[0] = 2;
    }
    material.originalMaterialId = 1;
    material.diffuseColors = false;
    material.specularColors = false;
    material.normals = true;
    QX_U3D_STEP(mesh->SetMaterial(0, material));
    for (uint32_t face = 0; face < faceCount; ++face)
        QX_U3D_STEP(mesh->SetFaceMaterial(face, 0));

    // The three names of one model share its node-palette entry.
    char materialName[40], resourceName[40], shaderName[40];
    std::snprintf(materialName, sizeof materialName, "MaterialFor0x%0X", nodeEntry);
    std::snprintf(resourceName, sizeof resourceName, "ModelResource0x%0X", nodeEntry);
    std::snprintf(shaderName, sizeof shaderName, "ShaderLitTexture0x%0X", nodeEntry);

    IFXMaterialResource* materialResource = nullptr;
    QX_U3D_STEP(parts.Create(CID_CIFXMaterialResource, IID_IFXMaterialResource, &materialResource));
    QX_U3D_STEP(materialResource->SetSceneGraph(graph));
    QX_U3D_STEP(materialResource->SetAmbient(kU3DWhite));
    QX_U3D_STEP(materialResource->SetDiffuse(kU3DWhite));
    QX_U3D_STEP(materialResource->SetSpecular(kU3DBlack));
    QX_U3D_STEP(materialResource->SetEmission(kU3DBlack));
    QX_U3D_STEP(materialResource->SetOpacity(1.0f));
    QX_U3D_STEP(materialResource->SetReflectivity(0.0f));
    QX_U3D_STEP(materialResource->SetPriority(kU3DMarkerPriority));
    uint32_t materialEntry = 0;
    QX_U3D_STEP(materials->Add(materialName, &materialEntry));
    QX_U3D_STEP(materials->SetResourcePtr(materialEntry, materialResource));

    IFXAuthorGeomCompiler* compiler = nullptr;
    QX_U3D_STEP(parts.Create(CID_CIFXAuthorGeomCompiler, IID_IFXAuthorGeomCompiler, &compiler));
    QX_U3D_STEP(compiler->SetSceneGraph(graph));
    IFXUnknown* modelResource = nullptr;
    QX_U3D_STEP(compiler->Compile(resourceName, mesh, kU3DCompilerRecord,
                                  IFXAuthorGeomCompiler::PARAMETER_WORDS, &modelResource));
    parts.Keep(modelResource);
    uint32_t resourceEntry = 0;
    QX_U3D_STEP(modelResources->Add(resourceName, &resourceEntry));
    QX_U3D_STEP(modelResources->SetResourcePtr(resourceEntry, modelResource));
    QX_U3D_STEP(node->SetResourceIndex(resourceEntry));

    IFXShaderLitTexture* shader = nullptr;
    QX_U3D_STEP(parts.Create(CID_CIFXShaderLitTexture, IID_IFXShaderLitTexture, &shader));
    QX_U3D_STEP(shader->SetSceneGraph(graph));
    QX_U3D_STEP(shader->SetPriority(kU3DMarkerPriority));
    QX_U3D_STEP(shader->SetMaterialID(materialEntry));
    uint32_t shaderEntry = 0;
    QX_U3D_STEP(shaders->Add(shaderName, &shaderEntry));
    QX_U3D_STEP(shaders->SetResourcePtr(shaderEntry, shader));
    const bool artworkLayer = !inside && artworkEntry != 0;
    uint32_t channels = artworkLayer ? 1u : 0u;
    QX_U3D_STEP(shader->SetTextureID(0, artworkLayer ? artworkEntry : 0));
    if (!inside && reflectionEntry != 0) {
        const uint32_t layer = artworkLayer ? 1 : 0;
        QX_U3D_STEP(shader->SetTextureID(layer, reflectionEntry));
        QX_U3D_STEP(shader->SetBlendFunction(layer, IFXShaderLitTexture::BLEND_MULTIPLY));
        QX_U3D_STEP(shader->SetBlendSource(layer, IFXShaderLitTexture::SOURCE_ALPHA));
        QX_U3D_STEP(shader->SetTextureMode(layer, IFXShaderLitTexture::MODE_REFLECTION));
        channels |= 1u << layer;
    }
    QX_U3D_STEP(shader->SetChannels(channels));

    IFXShaderList* list = nullptr;
    QX_U3D_STEP(parts.Create(CID_CIFXShaderList, IID_IFXShaderList, &list));
    QX_U3D_STEP(list->Allocate(1));
    QX_U3D_STEP(list->SetShader(0, shaderEntry));
    IFXShadingModifier* shading = nullptr;
    QX_U3D_STEP(parts.Create(CID_CIFXShadingModifier, IID_IFXShadingModifier, &shading));
    QX_U3D_STEP(shading->SetSceneGraph(graph));
    QX_U3D_STEP(shading->SetElementShaderList(0, list));
    IFXModifierChain* chain = nullptr;
    QX_U3D_STEP(node->GetModifierChain(&chain));
    parts.Keep(chain);
    QX_U3D_STEP(chain->AppendModifier(shading));

    exporter.facePositions.clear();
    exporter.faceNormals.clear();
    return U3D_OK;
}

#undef QX_U3D_STEP

QX_U3DExporter::QX_U3DExporter(D3_Solid* exportModel, D3_Camera* viewCamera,
                               const D3_RenderOptions& renderOptions)
    : model(exportModel), camera(viewCamera), options(renderOptions)
{}

void QX_U3DExporter::AddFace(uint32_t a, uint32_t b, uint32_t c, const D3_Vector& na, const D3_Vector& nb,
                             const D3_Vector& nc)
{
    facePositions.push_back(a);
    facePositions.push_back(b);
    facePositions.push_back(c);
    for (const D3_Vector* normal : {&na, &nb, &nc}) {
        faceNormals.push_back(static_cast<float>(normal->x));
        faceNormals.push_back(static_cast<float>(normal->y));
        faceNormals.push_back(static_cast<float>(normal->z));
    }
}

bool QX_U3DExporter::Write(const char* path)
{
    if (!model || !camera || !path || U3DFailed(U3DStart()))
        return false;
    U3DResult built = U3D_E_OUT_OF_MEMORY;
    try {
        QX_U3DSceneBuild build(*this);
        built = build.Run(path);
    } catch (const std::bad_alloc&) {
        built = U3D_E_OUT_OF_MEMORY;
    }
    // The build has released its pointers; the shut down frees whatever
    // the scene still held, after a failure as after success.
    const U3DResult shut = U3DShutDown();
    facePositions.clear();
    faceNormals.clear();
    return !U3DFailed(built) && !U3DFailed(shut);
}
