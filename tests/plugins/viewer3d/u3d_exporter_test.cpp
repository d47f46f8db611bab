// The U3D export of a model (QX_U3DExporter) over real models: a folded
// cube carton, the bag-model cube and generated spheres. Every file is read
// back by the independent test reader and checked against the model:
// positions, faces, normals and texture coordinates of both sides, the
// camera and lights against frames computed here in long double, the
// shaders and textures of each combination of artwork and reflection map,
// the overlap modes, and failures that must leave nothing behind.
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
#include "plugins/viewer3d/QX_U3DExporter.h"
#include "support/bag_xml_writer.h"
#include "support/carton_designs.h"
#include "support/closed_solid.h"
#include "support/png_builder.h"
#include "support/temp_dir.h"
#include "support/u3d_reader.h"

namespace u3dexport {

using LongVector = std::array<long double, 3>;

LongVector Long(const D3_Vector& v)
{
    return {v.x, v.y, v.z};
}
LongVector Minus(const LongVector& a, const LongVector& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
LongVector Scaled(long double s, const LongVector& a)
{
    return {s * a[0], s * a[1], s * a[2]};
}
long double Dot(const LongVector& a, const LongVector& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
LongVector Cross(const LongVector& a, const LongVector& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

std::vector<std::string> FolderEntries(const std::string& folder)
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

u3dtest::Walk WalkExported(const std::string& path)
{
    const u3dtest::Walk walk = u3dtest::walkFile(u3dtest::readWholeFile(path));
    for (const std::string& error : walk.errors)
        ADD_FAILURE() << path << ": " << error;
    return walk;
}

std::vector<uint8_t> DecodeExportedJpeg(const std::vector<uint8_t>& bytes, uint32_t& width, uint32_t& height)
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

std::vector<uint8_t> DecodeExportedPng(const std::vector<uint8_t>& bytes, uint32_t& width, uint32_t& height)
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
std::unique_ptr<D3_Texture> MakeArtwork(const D3_Solid& model, int32_t usedWidth = 1020,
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
std::unique_ptr<D3_Solid> UprightCopy(D3_Solid& model)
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

D3_RenderOptions ExportOptions(bool artwork, int32_t overlapMode)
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

bool ExportModel(D3_Solid& model, const std::string& path, const D3_RenderOptions& options)
{
    ManualView view(model);
    QX_U3DExporter exporter(&model, &view.camera, options);
    return exporter.Write(path.c_str());
}

// The floor point computed apart: the lowest vertex along the unit up
// vector, right below the bounding-sphere centre.
LongVector FloorPointOf(D3_Solid& model)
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

const u3dtest::MeshContents* MeshOf(const u3dtest::Walk& walk, const std::string& node)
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
std::vector<TakenTriangle> TakenOf(D3_Solid& model, bool inside, int32_t overlapMode)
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

LongVector DecodedPosition(const u3dtest::MeshContents& mesh, uint32_t index)
{
    return {mesh.positions[3 * size_t(index)], mesh.positions[3 * size_t(index) + 1],
            mesh.positions[3 * size_t(index) + 2]};
}

// Checks a decoded side against the model: every main-pool position at
// (p - F) / 1000, the taken triangles as faces in the written winding with
// their normals, and (outside with artwork) the texture coordinates.
void CheckSide(D3_Solid& model, const u3dtest::MeshContents& mesh, bool inside, int32_t overlapMode,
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
            EXPECT_GT(Dot(written, geometric), 0) << "face " << f << " corner " << k;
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

std::string U3DGoldenPath()
{
    const char* source = getenv("KV_SOURCE_DIR");
    return std::string(source ? source : ".") +
           "/tests/plugins/viewer3d/reference/u3d_cube_carton_listing.txt";
}

std::string ReadWholeText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---------------------------------------------------------------------------

TEST(U3DExporter, CubeCartonWithArtworkListsAsTheGolden)
{
    U3DCubeCarton cube;
    const std::string path = cube.folder.file("cube.u3d");
    ASSERT_TRUE(ExportModel(*cube.model, path, ExportOptions(true, 1)));
    const u3dtest::Walk walk = WalkExported(path);
    const std::string golden = ReadWholeText(U3DGoldenPath());
    EXPECT_EQ(walk.listing, golden);
    if (walk.listing != golden) {
        const std::string actual = ::testing::TempDir() + "u3d_cube_carton_listing.actual.txt";
        std::ofstream(actual) << walk.listing;
        ADD_FAILURE() << "listing differs from " << U3DGoldenPath() << "; written to " << actual;
    }
}

TEST(U3DExporter, BothSidesOfTheCartonMatchTheModel)
{
    U3DCubeCarton cube;
    for (int32_t overlapMode : {1, 2}) {
        SCOPED_TRACE(overlapMode);
        const std::string path = cube.folder.file("sides.u3d");
        ASSERT_TRUE(ExportModel(*cube.model, path, ExportOptions(true, overlapMode)));
        const u3dtest::Walk walk = WalkExported(path);
        const u3dtest::MeshContents* outside = MeshOf(walk, "Outside");
        const u3dtest::MeshContents* inside = MeshOf(walk, "Inside");
        ASSERT_NE(outside, nullptr);
        ASSERT_NE(inside, nullptr);
        CheckSide(*cube.model, *outside, false, overlapMode, cube.artwork.get());
        CheckSide(*cube.model, *inside, true, overlapMode, nullptr);

        // The artwork at its power-of-two size, close to the texture's pixels.
        ASSERT_EQ(walk.images.count("texture 0"), 1u);
        uint32_t width = 0, height = 0;
        const std::vector<uint8_t> decoded = DecodeExportedJpeg(walk.images.at("texture 0"), width, height);
        ASSERT_EQ(width, 1024u);
        ASSERT_EQ(height, 512u);
        double error[3] = {0, 0, 0};
        const uint8_t* source = cube.artwork->Buffer();
        for (size_t i = 0; i < decoded.size(); ++i)
            error[i % 3] += std::abs(int(decoded[i]) - int(source[i]));
        for (double channel : error)
            EXPECT_LE(channel / (1024.0 * 512.0), 3.0);
    }
}

TEST(U3DExporter, SmoothBagWritesCornerNormalsAndItsReflectionMapExactly)
{
    U3DCubeBag cube;
    ASSERT_NE(cube.bag, nullptr);
    ASSERT_FALSE(cube.bag->flatShading);
    const std::string path = cube.folder.file("bag.u3d");
    ASSERT_TRUE(ExportModel(*cube.bag, path, ExportOptions(true, 2)));
    const u3dtest::Walk walk = WalkExported(path);
    const u3dtest::MeshContents* outside = MeshOf(walk, "Outside");
    const u3dtest::MeshContents* inside = MeshOf(walk, "Inside");
    ASSERT_NE(outside, nullptr);
    ASSERT_NE(inside, nullptr);
    CheckSide(*cube.bag, *outside, false, 2, nullptr);
    CheckSide(*cube.bag, *inside, true, 2, nullptr);

    const std::unique_ptr<D3_Texture> longLat = cube.LongLat();
    ASSERT_TRUE(longLat->HasPixels());
    ASSERT_EQ(walk.images.count("Reflection Map"), 1u);
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> decoded = DecodeExportedPng(walk.images.at("Reflection Map"), width, height);
    EXPECT_EQ(width, uint32_t(longLat->GetWidth()));
    EXPECT_EQ(height, uint32_t(longLat->GetHeight()));
    EXPECT_EQ(decoded, std::vector<uint8_t>(longLat->Buffer(), longLat->Buffer() + longLat->GetByteCount()));
}

TEST(U3DExporter, ModelStandsOnTheOriginInMetres)
{
    const struct {
        const char* what;
        D3_Vector centre;
        double radius;
    } cases[] = {
        {"lowest point 20 mm below the centre", D3_Vector(0, 0, 0), 20},
        {"off the origin", D3_Vector(35, 140, -12.5), 20},
        {"small", D3_Vector(-3, -8, 2), 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::SphereOptions options;
        options.centre = c.centre;
        options.radius = c.radius;
        std::unique_ptr<D3_Solid> sphere = testsupport::MakeClosedSphere(options);
        testsupport::TempDir folder;
        const std::string path = folder.file("sphere.u3d");
        ASSERT_TRUE(ExportModel(*sphere, path, ExportOptions(false, 2)));
        const u3dtest::Walk walk = WalkExported(path);
        const u3dtest::MeshContents* outside = MeshOf(walk, "Outside");
        ASSERT_NE(outside, nullptr);
        CheckSide(*sphere, *outside, false, 2, nullptr);
        float lowest = 1e9f, highest = -1e9f, sumX = 0, sumZ = 0;
        for (uint32_t i = 0; i < outside->positionCount; ++i) {
            lowest = std::min(lowest, outside->positions[3 * i + 1]);
            highest = std::max(highest, outside->positions[3 * i + 1]);
            sumX += outside->positions[3 * i];
            sumZ += outside->positions[3 * i + 2];
        }
        EXPECT_NEAR(lowest, 0, 1e-7);
        EXPECT_NEAR(highest, 2 * c.radius / 1000, 1e-6);
        // Right below the centre: the sphere is centred on the y axis.
        EXPECT_NEAR(sumX / outside->positionCount, 0, 1e-6);
        EXPECT_NEAR(sumZ / outside->positionCount, 0, 1e-6);
    }
}

TEST(U3DExporter, CameraAndLightsAreTheFramesComputedApart)
{
    testsupport::SphereOptions options;
    options.centre = D3_Vector(10, 20, 30);
    std::unique_ptr<D3_Solid> sphere = testsupport::MakeClosedSphere(options);
    testsupport::TempDir folder;
    const std::string path = folder.file("view.u3d");
    ASSERT_TRUE(ExportModel(*sphere, path, ExportOptions(false, 2)));
    const u3dtest::Walk walk = WalkExported(path);

    const std::vector<std::string> order = {
        "Plyview 3D Camera", "AmbientLight1",     "MorvexPointLight0", "MorvexPointLight1",
        "MorvexPointLight2", "Plyview 3D Object", "Outside",           "Inside"};
    EXPECT_EQ(walk.nodeOrder, order);

    // The camera: the Euler frame of yaw 30 and pitch 20 about up +y, at the
    // fitting distance from the sphere's centre, measured from the floor.
    const long double pi = 3.141592653589793238462643383279502884L;
    const long double yaw = ManualView::kYaw * pi / 180, pitch = ManualView::kPitch * pi / 180;
    const LongVector right = {std::cos(yaw), 0, std::sin(yaw)};
    const LongVector back = {-std::sin(yaw) * std::cos(pitch), std::sin(pitch),
                             std::cos(yaw) * std::cos(pitch)};
    const LongVector up = Cross(back, right);
    D3_Vector centre;
    double radius = 0;
    sphere->GetBoundingSphere(centre, radius);
    const long double distance = radius / std::sin(ManualView::kFieldOfView / 2 * pi / 180);
    const LongVector eye = {centre.x + distance * back[0], centre.y + distance * back[1],
                            centre.z + distance * back[2]};
    const LongVector translation = Scaled(0.001L, Minus(eye, FloorPointOf(*sphere)));
    const LongVector columns[4] = {right, up, back, translation};

    const u3dtest::NodeRecord& camera = walk.nodes.at("Plyview 3D Camera");
    ASSERT_EQ(camera.parents.size(), 1u);
    EXPECT_EQ(camera.parents[0].name, "");
    const float* m = camera.parents[0].matrix;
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
    EXPECT_EQ(camera.fieldOfView, 35.0f);
    EXPECT_EQ(camera.viewAttributes, 1u);
    const float viewport[4] = {1, 1, 0, 0};  // width, height, x, y
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(camera.viewport[i], viewport[i]);

    // The directional lights: R = Rz . Rx . T, column-major, no translation.
    const long double elevation = 0.959931L;
    for (int light = 0; light < 3; ++light) {
        SCOPED_TRACE(light);
        const long double a = 2 * pi * light / 3;
        const long double rz[3][3] = {
            {std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}};
        const long double rx[3][3] = {{1, 0, 0},
                                      {0, std::cos(elevation), std::sin(elevation)},
                                      {0, -std::sin(elevation), std::cos(elevation)}};
        const long double t[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
        long double rotation[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    for (int l = 0; l < 3; ++l)
                        rotation[i][j] += rz[i][k] * rx[k][l] * t[l][j];
        const u3dtest::NodeRecord& node = walk.nodes.at("MorvexPointLight" + std::to_string(light));
        ASSERT_EQ(node.parents.size(), 1u);
        EXPECT_EQ(node.parents[0].name, "");
        const float* lm = node.parents[0].matrix;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(lm[4 * column + row], double(rotation[row][column]), 1e-6)
                    << row << "," << column;
        for (int i : {3, 7, 11, 12, 13, 14})
            EXPECT_EQ(lm[i], 0.0f) << i;
        EXPECT_EQ(lm[15], 1.0f);
        EXPECT_EQ(node.resource, "pointLightResource" + std::to_string(light));
        const u3dtest::LightRecord& resource = walk.lights.at(node.resource);
        EXPECT_EQ(resource.type, 1u);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(resource.colour[i], 77 / 255.0, 1e-7);
        EXPECT_EQ(resource.colour[3], 1.0f);
        EXPECT_EQ(resource.intensity, 1.0f);
    }
    const u3dtest::LightRecord& ambient = walk.lights.at(walk.nodes.at("AmbientLight1").resource);
    EXPECT_EQ(walk.nodes.at("AmbientLight1").resource, "LightResourceAmbient1");
    EXPECT_EQ(ambient.type, 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(ambient.colour[i], 179 / 255.0, 1e-7);
    EXPECT_EQ(ambient.colour[3], 1.0f);

    // The group under the world and the model under the group, unmoved.
    for (const char* name : {"Plyview 3D Object", "Outside", "Inside", "AmbientLight1"}) {
        const u3dtest::NodeRecord& node = walk.nodes.at(name);
        ASSERT_EQ(node.parents.size(), 1u) << name;
        const bool model = std::string(name) == "Outside" || std::string(name) == "Inside";
        EXPECT_EQ(node.parents[0].name, model ? "Plyview 3D Object" : "") << name;
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(node.parents[0].matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << name << " " << i;
    }
}

TEST(U3DExporter, ShaderLayersFollowArtworkAndReflection)
{
    U3DCubeCarton carton;
    U3DCubeBag bag;
    ASSERT_NE(bag.bag, nullptr);
    std::unique_ptr<D3_Texture> bagArtwork = MakeArtwork(*bag.bag, 60, 30);

    struct Layer {
        int layer;
        const char* texture;
        uint32_t mode;
    };
    const struct {
        const char* what;
        bool bagModel, artwork;
        std::vector<Layer> layers;
        uint32_t outsideChannels;
    } cases[] = {
        {"carton with artwork", false, true, {{0, "texture 0", 0}}, 1},
        {"carton without artwork", false, false, {}, 0},
        {"bag with its reflection map", true, false, {{0, "Reflection Map", 4}}, 1},
        {"bag with artwork and reflection map",
         true,
         true,
         {{0, "texture 0", 0}, {1, "Reflection Map", 4}},
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        D3_Solid& model = c.bagModel ? static_cast<D3_Solid&>(*bag.bag) : *carton.model;
        if (c.bagModel)
            bag.bag->SetTexture(c.artwork ? bagArtwork.get() : nullptr, false);
        const std::string path = bag.folder.file("shaders.u3d");
        ASSERT_TRUE(ExportModel(model, path, ExportOptions(c.artwork, 2)));
        const u3dtest::Walk walk = WalkExported(path);

        const u3dtest::NodeRecord& outside = walk.nodes.at("Outside");
        const u3dtest::NodeRecord& inside = walk.nodes.at("Inside");
        const std::string outsideHex = outside.resource.substr(std::string("ModelResource0x").size());
        const std::string insideHex = inside.resource.substr(std::string("ModelResource0x").size());
        ASSERT_EQ(walk.shaders.count("ShaderLitTexture0x" + outsideHex), 1u);
        ASSERT_EQ(walk.shaders.count("ShaderLitTexture0x" + insideHex), 1u);
        const u3dtest::ShaderRecord& outer = walk.shaders.at("ShaderLitTexture0x" + outsideHex);
        const u3dtest::ShaderRecord& inner = walk.shaders.at("ShaderLitTexture0x" + insideHex);
        EXPECT_EQ(outer.material, "MaterialFor0x" + outsideHex);
        EXPECT_EQ(inner.material, "MaterialFor0x" + insideHex);
        EXPECT_EQ(outer.channels, c.outsideChannels);
        EXPECT_EQ(inner.channels, 0u);
        ASSERT_EQ(outer.layers.size(), c.layers.size());
        for (const Layer& expected : c.layers) {
            const u3dtest::ShaderLayer& layer = outer.layers.at(expected.layer);
            EXPECT_EQ(layer.texture, expected.texture) << expected.layer;
            EXPECT_EQ(layer.mode, expected.mode) << expected.layer;
            EXPECT_EQ(layer.blend, 0u) << expected.layer;
            EXPECT_EQ(layer.source, 0u) << expected.layer;
        }
        EXPECT_EQ(walk.images.count("texture 0"), c.artwork ? 1u : 0u);
        EXPECT_EQ(walk.images.count("Reflection Map"), c.bagModel ? 1u : 0u);
        EXPECT_EQ(MeshOf(walk, "Outside")->texCoordCount,
                  c.artwork ? MeshOf(walk, "Outside")->positionCount : 0u);
    }
    bag.bag->SetTexture(nullptr, false);
}

// A texture whose pixel layout is not the one its format needs is left
// out, rather than read past its buffer.
TEST(U3DExporter, TextureOfAnotherLayoutIsLeftOut)
{
    U3DCubeCarton cube;
    D3_Texture withAlpha;
    withAlpha.Resize(64, 32, 3, true);
    withAlpha.SetPlacement(0, 0, 100, -100, 0);
    cube.model->SetTexture(&withAlpha, false);
    const std::string path = cube.folder.file("alpha.u3d");
    ASSERT_TRUE(ExportModel(*cube.model, path, ExportOptions(true, 2)));
    const u3dtest::Walk walk = WalkExported(path);
    EXPECT_EQ(walk.images.count("texture 0"), 0u);
    EXPECT_EQ(MeshOf(walk, "Outside")->texCoordCount, 0u);
    cube.model->SetTexture(nullptr, false);
}

TEST(U3DExporter, AvoidingArtifactsLeavesOutTheCoveredGlueFlap)
{
    U3DCubeCarton cube;
    // The glue flap: the panel whose flat layout lies beyond the second side.
    const D3_Surface* glue = nullptr;
    for (const D3_Surface* surface : cube.model->surfaces) {
        bool beyond = surface->triangleCount > 0;
        for (int32_t i = 0; i < surface->triangleCount; ++i)
            for (const D3_Vertex* v :
                 {surface->GetTriangle(i)->a, surface->GetTriangle(i)->b, surface->GetTriangle(i)->c})
                beyond = beyond && std::fabs(v->u) >= 240 - 1e-6;
        if (beyond)
            glue = surface;
    }
    ASSERT_NE(glue, nullptr);

    // The outside faces that are the glue flap's triangles, found by where
    // their corners are written.
    auto glueFacesWritten = [&](int32_t overlapMode, uint32_t& faces) {
        const std::string path = cube.folder.file("overlap.u3d");
        EXPECT_TRUE(ExportModel(*cube.model, path, ExportOptions(false, overlapMode)));
        const u3dtest::Walk walk = WalkExported(path);
        const u3dtest::MeshContents* outside = MeshOf(walk, "Outside");
        faces = outside ? outside->faceCount : 0;
        int found = 0;
        if (!outside)
            return found;
        for (int32_t i = 0; i < glue->triangleCount; ++i) {
            const D3_Triangle* t = glue->GetTriangle(i);
            const uint32_t b = uint32_t(cube.model->GetVertexIndex(t->b)),
                           a = uint32_t(cube.model->GetVertexIndex(t->a)),
                           c = uint32_t(cube.model->GetVertexIndex(t->c));
            for (uint32_t f = 0; f < outside->faceCount; ++f)
                if (outside->positionIndices[3 * f] == b && outside->positionIndices[3 * f + 1] == a &&
                    outside->positionIndices[3 * f + 2] == c)
                    ++found;
        }
        return found;
    };
    uint32_t allFaces = 0, visibleFaces = 0;
    EXPECT_EQ(glueFacesWritten(2, allFaces), glue->triangleCount);
    EXPECT_EQ(glueFacesWritten(1, visibleFaces), 0);
    EXPECT_LE(visibleFaces + uint32_t(glue->triangleCount), allFaces);
}

TEST(U3DExporter, HiddenSidesGiveNoModel)
{
    U3DCubeCarton cube;
    const struct {
        const char* what;
        bool front, back;
        std::vector<std::string> models;
    } cases[] = {
        {"every back side hidden", true, false, {"Outside"}},
        {"every front side hidden", false, true, {"Inside"}},
        {"nothing visible", false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (D3_Surface* surface : cube.model->surfaces) {
            surface->frontVisible = c.front;
            surface->backVisible = c.back;
        }
        const std::string path = cube.folder.file("hidden.u3d");
        ASSERT_TRUE(ExportModel(*cube.model, path, ExportOptions(true, 2)));
        const u3dtest::Walk walk = WalkExported(path);
        std::vector<std::string> expected = {"Plyview 3D Camera", "AmbientLight1",     "MorvexPointLight0",
                                             "MorvexPointLight1", "MorvexPointLight2", "Plyview 3D Object"};
        expected.insert(expected.end(), c.models.begin(), c.models.end());
        EXPECT_EQ(walk.nodeOrder, expected);
        EXPECT_EQ(walk.meshes.size(), c.models.size());
        EXPECT_EQ(walk.shaders.size(), c.models.size());
        // The textures still go out with the scene.
        EXPECT_EQ(walk.images.count("texture 0"), 1u);
    }
}

TEST(U3DExporter, TrianglesOfNoAreaGiveNoModel)
{
    // A flat sliver of 0.0009 square millimetres in all.
    D3_Solid sliver;
    D3_Vertex* a = sliver.vertices.Add(0, 0, 0, 0, 0, 0, 0, 0);
    D3_Vertex* b = sliver.vertices.Add(0.03, 0, 0, 0.03, 0, 0, 0, 0);
    D3_Vertex* c = sliver.vertices.Add(0, 0.06, 0, 0, 0.06, 0, 0, 0);
    D3_Surface* surface = new D3_Surface(&sliver, 1, false);
    surface->SetTriangle(0, a, b, c);
    ASSERT_NEAR(surface->GetArea(), 0.0009, 1e-12);
    testsupport::TempDir folder;
    const std::string path = folder.file("sliver.u3d");
    ASSERT_TRUE(ExportModel(sliver, path, ExportOptions(false, 2)));
    const u3dtest::Walk walk = WalkExported(path);
    EXPECT_EQ(walk.nodes.count("Outside"), 0u);
    EXPECT_EQ(walk.nodes.count("Inside"), 0u);
    EXPECT_TRUE(walk.meshes.empty());
}

TEST(U3DExporter, MissingFolderFailsAndLeavesNothing)
{
    U3DCubeCarton cube;
    testsupport::TempDir target;
    const std::string path = target.file("no such folder/cube.u3d");
    EXPECT_FALSE(ExportModel(*cube.model, path, ExportOptions(true, 1)));
    EXPECT_TRUE(FolderEntries(target.path()).empty());
    // No start of the component system is left behind.
    EXPECT_EQ(U3DShutDown(), U3D_E_NOT_STARTED);
}

// Every library call that can fail for want of memory or disk is failed in
// turn: the export reports it, keeps the file it was to replace, leaves no
// temporary file and no start behind, and the next export is byte for byte
// a first one.
TEST(U3DExporter, CallFailingHalfWayKeepsThePreviousFileAndLeavesNothing)
{
    U3DCubeBag cube;
    ASSERT_NE(cube.bag, nullptr);
    std::unique_ptr<D3_Texture> artwork = MakeArtwork(*cube.bag, 60, 30);
    cube.bag->SetTexture(artwork.get(), false);
    testsupport::TempDir folder;
    const std::string fresh = folder.file("fresh.u3d");

    U3DTestFailCall(0);
    ASSERT_TRUE(ExportModel(*cube.bag, fresh, ExportOptions(true, 2)));
    const uint32_t calls = U3DTestFailCall(0);
    const std::vector<uint8_t> first = u3dtest::readWholeFile(fresh);
    const u3dtest::Walk walk = WalkExported(fresh);
    ASSERT_EQ(walk.images.size(), 2u);
    ASSERT_EQ(walk.meshes.size(), 2u);
    ASSERT_TRUE(ExportModel(*cube.bag, fresh, ExportOptions(true, 2)));
    EXPECT_EQ(u3dtest::readWholeFile(fresh), first) << "the same export twice";

    const std::string target = folder.file("target.u3d");
    const std::string previous = "the previous export";
    // Counted calls: the core services, camera and its resource, four
    // lights with theirs, the group, two textures, per model its node, mesh,
    // material, compiler, shader, shader list and shading modifier, the
    // write manager, the file buffer and the file's write.
    ASSERT_EQ(calls, 1 + 2 + 8 + 1 + 2 + 2 * 7 + 2 + 1u);
    for (uint32_t call = 1; call <= calls; ++call) {
        SCOPED_TRACE(call);
        std::ofstream(target, std::ios::binary) << previous;
        U3DTestFailCall(call);
        EXPECT_FALSE(ExportModel(*cube.bag, target, ExportOptions(true, 2)));
        EXPECT_EQ(U3DTestFailCall(0), call) << "the export went on after the failed call";
        EXPECT_EQ(ReadWholeText(target), previous);
        std::vector<std::string> entries = FolderEntries(folder.path());
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"fresh.u3d", "target.u3d"}));
        EXPECT_EQ(U3DShutDown(), U3D_E_NOT_STARTED);
    }
    ASSERT_TRUE(ExportModel(*cube.bag, target, ExportOptions(true, 2)));
    EXPECT_EQ(u3dtest::readWholeFile(target), first);
    cube.bag->SetTexture(nullptr, false);
}

}  // namespace u3dexport
