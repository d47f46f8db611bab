// Shared by the U3D export tests: the models they export (the folded cube
// carton with its artwork, the bag-model cube with its reflection map), the
// manual view, and checks of a decoded file against the model, with the
// floor point and frames computed here in long double, apart from the
// export's own code.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "carton3d/D3_Bag.h"
#include "carton3d/D3_Camera.h"
#include "carton3d/D3_Carton.h"
#include "carton3d/QX_LoadedModel.h"
#include "carton3d/QX_ReflectionMap.h"
#include "framework/plugin/QXW_Resources.h"
#include "platform/u3d/u3d.h"
#include "platform/u3d/u3dtesthook.h"
#include "plugins/viewer3d/core/QX_U3DExporter.h"
#include "support/bag_xml_writer.h"
#include "support/carton_designs.h"
#include "support/closed_solid.h"
#include "support/png_builder.h"
#include "support/temp_dir.h"
#include "support/u3d_reader.h"

namespace u3dexport {

using LongVector = std::array<long double, 3>;

inline LongVector Long(const D3_Vector& v)
{
    return {v.x, v.y, v.z};
}
inline LongVector Minus(const LongVector& a, const LongVector& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline LongVector Scaled(long double s, const LongVector& a)
{
    return {s * a[0], s * a[1], s * a[2]};
}
inline long double Dot(const LongVector& a, const LongVector& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline LongVector Cross(const LongVector& a, const LongVector& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

inline std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

inline u3dtest::Walk WalkExported(const std::string& path)
{
    const u3dtest::Walk walk = u3dtest::walkFile(u3dtest::readWholeFile(path));
    for (const std::string& error : walk.errors)
        ADD_FAILURE() << path << ": " << error;
    return walk;
}

inline std::vector<uint8_t> DecodeExportedJpeg(const std::vector<uint8_t>& bytes, uint32_t& width,
                                               uint32_t& height)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), bytes.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = info.output_width;
    height = info.output_height;
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &pixels[size_t(info.output_scanline) * width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

inline std::vector<uint8_t> DecodeExportedPng(const std::vector<uint8_t>& bytes, uint32_t& width,
                                              uint32_t& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    width = image.width;
    height = image.height;
    return pixels;
}

// The artwork texture as the palette makes it for a die: 1020 x 511 pixels
// used in a 1024 x 512 buffer, laid over the flat layout from its top left
// corner, rows running down. The picture is smooth so that JPEG keeps it
// close.
inline std::unique_ptr<D3_Texture> MakeArtwork(const D3_Solid& model, int32_t usedWidth = 1020,
                                               int32_t usedHeight = 511)
{
    auto texture = std::make_unique<D3_Texture>();
    texture->Resize(usedWidth, usedHeight, 3, false);
    const int32_t w = texture->GetWidth(), h = texture->GetHeight();
    uint8_t* pixels = texture->Pixels();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = pixels + (size_t(y) * w + x) * 3;
            p[0] = uint8_t(255 * x / w);
            p[1] = uint8_t(255 * y / h);
            p[2] = uint8_t(128 + 100 * std::sin(x / 40.0) * std::cos(y / 30.0));
        }
    double umin = 0, vmin = 0, umax = 0, vmax = 0;
    model.GetTexCoordBounds(umin, vmin, umax, vmax);
    texture->SetPlacement(umin, vmax, (umax - umin) * w / usedWidth, -(vmax - vmin) * h / usedHeight, 0);
    return texture;
}

// The export model as the export makes it: a copy sharing the texture,
// turned so that the model's up vector is +y.
inline std::unique_ptr<D3_Solid> UprightCopy(D3_Solid& model)
{
    std::unique_ptr<D3_Solid> copy(model.Clone(false));
    D3_Vector u = model.upVector;
    const double length = std::sqrt(D3_Dot(u, u));
    u = (1 / length) * u;
    if (u.IsNear(D3_Vector(0, 1, 0), 1e-12))
        return copy;
    D3_Vector a =
        u.IsNear(D3_Vector(0, -1, 0), 1e-12) ? D3_Vector(1, 0, 0) : D3_CrossProduct(u, D3_Vector(0, 1, 0));
    a = (1 / std::sqrt(D3_Dot(a, a))) * a;
    if (a.x < 0)
        a = -1.0 * a;
    const D3_Vector b = D3_CrossProduct(a, u);
    copy->Transform(D3_Matrix(a.x, a.y, a.z, u.x, u.y, u.z, b.x, b.y, b.z), D3_Vector(0, 0, 0));
    copy->upVector = D3_Vector(0, 1, 0);
    return copy;
}

// The manual view of the export settings: yaw 30, pitch 20, field of view
// 35, fitted to the model's bounding sphere.
struct ManualView {
    static constexpr double kYaw = 30, kPitch = 20, kFieldOfView = 35;
    explicit ManualView(D3_Solid& model) : camera(100, 100, 45)
    {
        camera.SetAngles(kYaw, kPitch);
        camera.fieldOfView = kFieldOfView;
        D3_Vector centre;
        double radius = 0;
        model.GetBoundingSphere(centre, radius);
        camera.SetTarget(centre, radius, true);
        camera.up = D3_Vector(0, 1, 0);
    }
    D3_EulerCamera camera;
};

inline D3_RenderOptions ExportOptions(bool artwork, int32_t overlapMode)
{
    D3_RenderOptions options;
    options.textureMode = artwork ? 1 : 0;
    options.overlapMode = overlapMode;
    return options;
}

// The folded reverse tuck-end cube (60 mm), upright, with its artwork.
class U3DCubeCarton {
public:
    U3DCubeCarton()
    {
        cartons::TuckEndOptions cube;
        cube.width = cube.depth = cube.height = 60;
        const std::string path = folder.file("cube.box");
        std::ofstream(path, std::ios::binary) << cartons::tuckEndDesign(cube).bytes;
        holder = std::make_unique<QX_LoadedModel>(path.c_str());
        model = UprightCopy(*holder->model);
        artwork = MakeArtwork(*model);
        model->SetTexture(artwork.get(), false);
    }
    D3_Carton& carton() { return *dynamic_cast<D3_Carton*>(model.get()); }

    testsupport::TempDir folder;
    std::unique_ptr<QX_LoadedModel> holder;
    std::unique_ptr<D3_Solid> model;
    std::unique_ptr<D3_Texture> artwork;
};

// The bag-model cube with its glossy reflection map, whose long-lat image
// (RGBA) comes from a resources folder of the test's own. Both sides of its
// surfaces are shown, so that it has an inside model.
class U3DCubeBag {
public:
    U3DCubeBag()
    {
        for (const char* name : {"LOCALE_PATH", "LANG"}) {
            const char* value = getenv(name);
            saved.emplace_back(name, value ? std::unique_ptr<std::string>(new std::string(value)) : nullptr);
        }
        const std::string textures = folder.file("Textures");
        mkdir(textures.c_str(), 0700);
        testsupport::WritePngFile(
            textures + "/" + kQX_LongLatHighlightsGlossyImage,
            testsupport::PngPicture::Make(32, 16, PNG_COLOR_TYPE_RGBA, 8, [](uint32_t x, uint32_t y, int c) {
                return c == 3 ? int(8 * x) : int(40 + 10 * y + c);
            }));
        SetLocalePath(folder.path().c_str());
        const std::string path = folder.file("cube.bag");
        testsupport::WriteFile(path, testsupport::WriteBagModel(testsupport::CubeBagModel()));
        bool ok = false;
        bag.reset(BuildBagFromBagFile(path.c_str(), ok));
        if (bag)
            for (D3_Surface* surface : bag->surfaces)
                surface->backVisible = true;
    }
    ~U3DCubeBag()
    {
        SetLocalePath("");
        for (const auto& variable : saved) {
            if (variable.second)
                setenv(variable.first, variable.second->c_str(), 1);
            else
                unsetenv(variable.first);
        }
    }
    // The long-lat texture the export hands over.
    std::unique_ptr<D3_Texture> LongLat() const
    {
        return std::unique_ptr<D3_Texture>(
            QX_ReflectionMap::CreateLongLatTexture(*dynamic_cast<QX_ReflectionMap*>(bag->reflectionMap)));
    }

    testsupport::TempDir folder;
    std::vector<std::pair<const char*, std::unique_ptr<std::string>>> saved;
    std::unique_ptr<D3_Bag> bag;
};

inline bool ExportModel(D3_Solid& model, const std::string& path, const D3_RenderOptions& options)
{
    ManualView view(model);
    QX_U3DExporter exporter(&model, &view.camera, options);
    return exporter.Write(path.c_str());
}

// The floor point computed apart: the lowest vertex along the unit up
// vector, right below the bounding-sphere centre.
inline LongVector FloorPointOf(D3_Solid& model)
{
    D3_Vector centre;
    double radius = 0;
    model.GetBoundingSphere(centre, radius);
    LongVector up = Long(model.upVector);
    up = Scaled(1 / std::sqrt(Dot(up, up)), up);
    long double lowest = Dot(Long(centre), up);
    for (int32_t i = 0; i < model.GetVertexCount(false); ++i)
        lowest = std::min(lowest, Dot(Long(model.GetVertex(i)->position), up));
    return Minus(Long(centre), Scaled(Dot(Long(centre), up) - lowest, up));
}

inline const u3dtest::MeshContents* MeshOf(const u3dtest::Walk& walk, const std::string& node)
{
    const auto found = walk.nodes.find(node);
    if (found == walk.nodes.end())
        return nullptr;
    const auto mesh = walk.meshes.find(found->second.resource);
    return mesh == walk.meshes.end() ? nullptr : &mesh->second;
}

struct TakenTriangle {
    const D3_Triangle* triangle;
    bool cornerNormals;
};

// The triangles a side takes, in surface and triangle order.
inline std::vector<TakenTriangle> TakenOf(D3_Solid& model, bool inside, int32_t overlapMode)
{
    std::vector<TakenTriangle> taken;
    for (D3_Surface* surface : model.surfaces)
        for (int32_t i = 0; i < surface->triangleCount; ++i) {
            const D3_Triangle* t = surface->GetTriangle(i);
            const bool take = overlapMode == 1 ? surface->IsVisible(t, inside)
                                               : (inside ? surface->backVisible : surface->frontVisible);
            if (take)
                taken.push_back({t, surface->smooth && !model.flatShading});
        }
    return taken;
}

inline LongVector DecodedPosition(const u3dtest::MeshContents& mesh, uint32_t index)
{
    return {mesh.positions[3 * size_t(index)], mesh.positions[3 * size_t(index) + 1],
            mesh.positions[3 * size_t(index) + 2]};
}

// Checks a decoded side against the model: every main-pool position at
// (p - F) / 1000, the taken triangles as faces in the written winding with
// their normals, and (outside with artwork) the texture coordinates.
inline void CheckSide(D3_Solid& model, const u3dtest::MeshContents& mesh, bool inside, int32_t overlapMode,
                      const D3_Texture* artwork)
{
    const LongVector floor = FloorPointOf(model);
    const int32_t vertexCount = model.GetVertexCount(false);
    ASSERT_EQ(mesh.positionCount, uint32_t(vertexCount));
    for (int32_t i = 0; i < vertexCount; ++i) {
        const LongVector expected = Scaled(0.001L, Minus(Long(model.GetVertex(i)->position), floor));
        const LongVector written = DecodedPosition(mesh, uint32_t(i));
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(double(written[k]), double(expected[k]), 1e-6) << "position " << i;
    }

    const std::vector<TakenTriangle> taken = TakenOf(model, inside, overlapMode);
    ASSERT_EQ(mesh.faceCount, taken.size());
    ASSERT_EQ(mesh.normalCount, 3 * taken.size());
    for (size_t f = 0; f < taken.size(); ++f) {
        const D3_Triangle& t = *taken[f].triangle;
        // Outside faces go out as b, a, c (counter-clockwise); inside ones as a, b, c.
        const D3_Vertex* corners[3] = {inside ? t.a : t.b, inside ? t.b : t.a, t.c};
        const int normalSlot[3] = {inside ? 0 : 1, inside ? 1 : 0, 2};
        LongVector at[3];
        for (int k = 0; k < 3; ++k) {
            at[k] = DecodedPosition(mesh, mesh.positionIndices[3 * f + k]);
            const LongVector expected = Scaled(0.001L, Minus(Long(corners[k]->position), floor));
            for (int j = 0; j < 3; ++j)
                ASSERT_NEAR(double(at[k][j]), double(expected[j]), 1e-6) << "face " << f << " corner " << k;
        }
        const LongVector geometric = Cross(Minus(at[1], at[0]), Minus(at[2], at[0]));
        for (int k = 0; k < 3; ++k) {
            const uint32_t n = mesh.normalIndices[3 * f + k];
            ASSERT_EQ(n, 3 * f + k);
            const LongVector written = {mesh.normals[3 * n], mesh.normals[3 * n + 1],
                                        mesh.normals[3 * n + 2]};
            // A triangle of no area (the artifact-free copy's cuts leave
            // some) has no geometric normal to agree with.
            if (t.GetArea() > 1e-6) {
                EXPECT_GT(Dot(written, geometric), 0) << "face " << f << " corner " << k;
            }
            const D3_Vector& source = taken[f].cornerNormals ? t.cornerNormals[normalSlot[k]] : t.normal;
            const LongVector expected = Scaled(inside ? -1 : 1, Long(source));
            for (int j = 0; j < 3; ++j)
                ASSERT_NEAR(double(written[j]), double(expected[j]), 1e-6) << "face " << f << " normal " << k;
        }
    }

    if (!artwork) {
        EXPECT_EQ(mesh.texCoordCount, 0u);
        EXPECT_TRUE(mesh.texIndices.empty() || mesh.texIndices[0].empty());
        return;
    }
    ASSERT_EQ(mesh.texCoordCount, uint32_t(vertexCount));
    for (int32_t i = 0; i < vertexCount; ++i) {
        double pixelX = 0, pixelY = 0;
        artwork->ModelToPixel(model.GetVertex(i)->u, model.GetVertex(i)->v, pixelX, pixelY);
        EXPECT_NEAR(mesh.texCoords[4 * size_t(i)], pixelX / artwork->GetWidth(), 1e-6) << i;
        EXPECT_NEAR(mesh.texCoords[4 * size_t(i) + 1], pixelY / artwork->GetHeight(), 1e-6) << i;
        EXPECT_EQ(mesh.texCoords[4 * size_t(i) + 2], 0.0f);
        EXPECT_EQ(mesh.texCoords[4 * size_t(i) + 3], 0.0f);
    }
    EXPECT_EQ(mesh.texIndices[0], mesh.positionIndices);
}

inline std::string U3DGoldenPath()
{
    const char* source = getenv("KV_SOURCE_DIR");
    return std::string(source ? source : ".") +
           "/tests/plugins/viewer3d/reference/u3d_cube_carton_listing.txt";
}

inline std::string ReadWholeText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The view an Euler camera about up +y gives at yaw and pitch (degrees),
// fitted to a sphere with the field of view: right, up and back (from the
// target toward the eye) and the eye.
struct U3DLongView {
    LongVector right, up, back, eye;
};
inline U3DLongView EulerViewAboutY(long double yawDegrees, long double pitchDegrees, long double fieldOfView,
                                   const D3_Vector& centre, long double radius)
{
    const long double pi = 3.141592653589793238462643383279502884L;
    const long double yaw = yawDegrees * pi / 180, pitch = pitchDegrees * pi / 180;
    U3DLongView view;
    view.right = {std::cos(yaw), 0, std::sin(yaw)};
    view.back = {-std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    view.up = Cross(view.back, view.right);
    const long double distance = radius / std::sin(fieldOfView / 2 * pi / 180);
    view.eye = {centre.x + distance * view.back[0], centre.y + distance * view.back[1],
                centre.z + distance * view.back[2]};
    return view;
}

// The camera node holds the view's axes as its columns and the eye from
// the floor point in metres, as a rotation (determinant +1).
inline void CheckCameraNode(const u3dtest::Walk& walk, const U3DLongView& view, const LongVector& floor,
                            float fieldOfView)
{
    ASSERT_EQ(walk.nodes.count("Plyview 3D Camera"), 1u);
    const u3dtest::NodeRecord& camera = walk.nodes.at("Plyview 3D Camera");
    ASSERT_EQ(camera.parents.size(), 1u);
    EXPECT_EQ(camera.parents[0].name, "");
    const float* m = camera.parents[0].matrix;
    const LongVector columns[4] = {view.right, view.up, view.back, Scaled(0.001L, Minus(view.eye, floor))};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(m[4 * column + row], double(columns[column][row]), 1e-6) << column << "," << row;
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[7], 0.0f);
    EXPECT_EQ(m[11], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
    const LongVector r = {m[0], m[1], m[2]}, u = {m[4], m[5], m[6]}, b = {m[8], m[9], m[10]};
    EXPECT_NEAR(double(Dot(Cross(r, u), b)), 1.0, 1e-6);
    EXPECT_EQ(camera.resource, "CameraResource1");
    EXPECT_EQ(camera.fieldOfView, fieldOfView);
    EXPECT_EQ(camera.viewAttributes, 1u);
    const float viewport[4] = {1, 1, 0, 0};  // width, height, x, y
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(camera.viewport[i], viewport[i]);
}

}  // namespace u3dexport
