// Files written through the library's interface, read back by the test
// walker: the golden cube, byte-identical repeats, failures that must leave
// no file or the previous one, and the refusals of every call.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "platform/u3d/u3dscene.h"
#include "platform/u3d/u3dtesthook.h"
#include "support/temp_dir.h"
#include "support/u3d_cube.h"
#include "support/u3d_reader.h"

namespace {

using u3dtest::Walk;

bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

size_t filesIn(const std::string& folder)
{
    size_t count = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> list(popen(("ls -A '" + folder + "' | wc -l").c_str(), "r"),
                                               pclose);
    if (list && fscanf(list.get(), "%zu", &count) != 1)
        count = 0;
    return count;
}

std::string goldenPath()
{
    const char* source = std::getenv("KV_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/platform/u3d/cube_listing.txt";
}

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Walk walkChecked(const std::string& path)
{
    const Walk walk = u3dtest::walkFile(u3dtest::readWholeFile(path));
    for (const std::string& error : walk.errors)
        ADD_FAILURE() << path << ": " << error;
    return walk;
}

std::vector<uint8_t> decodePng(const std::vector<uint8_t>& bytes, uint32_t* width, uint32_t* height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    *width = image.width;
    *height = image.height;
    return pixels;
}

std::vector<uint8_t> decodeJpeg(const std::vector<uint8_t>& bytes, uint32_t* width, uint32_t* height)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), bytes.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    *width = info.output_width;
    *height = info.output_height;
    std::vector<uint8_t> pixels(size_t(info.output_width) * info.output_height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &pixels[size_t(info.output_scanline) * info.output_width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

TEST(U3DExport, GoldenCube)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("cube.u3d");
    const u3dtest::SceneInput in = u3dtest::cubeInput();
    ASSERT_EQ(u3dtest::exportScene(path, in), 0);
    const Walk walk = walkChecked(path);

    const std::string golden = readText(goldenPath());
    EXPECT_EQ(walk.listing, golden);
    if (walk.listing != golden) {
        const std::string actual = ::testing::TempDir() + "cube_listing.actual.txt";
        std::ofstream(actual) << walk.listing;
        ADD_FAILURE() << "listing differs from " << goldenPath() << "; written to " << actual;
    }

    ASSERT_EQ(walk.meshes.count("ModelResource0x1A2B"), 1u);
    const u3dtest::MeshContents& mesh = walk.meshes.at("ModelResource0x1A2B");
    EXPECT_EQ(mesh.positions, in.positions);
    EXPECT_EQ(mesh.normals, in.normals);
    ASSERT_EQ(mesh.texCoords.size(), 4 * in.texCoords.size() / 2);
    for (size_t i = 0; i < in.texCoords.size() / 2; ++i) {
        EXPECT_EQ(mesh.texCoords[4 * i], in.texCoords[2 * i]);
        EXPECT_EQ(mesh.texCoords[4 * i + 1], in.texCoords[2 * i + 1]);
        EXPECT_EQ(mesh.texCoords[4 * i + 2], 0.0f);
        EXPECT_EQ(mesh.texCoords[4 * i + 3], 0.0f);
    }
    EXPECT_EQ(mesh.positionIndices, in.faces);
    std::vector<uint32_t> normalIndices;
    for (uint32_t i = 0; i < 36; ++i)
        normalIndices.push_back(i);
    EXPECT_EQ(mesh.normalIndices, normalIndices);
    EXPECT_EQ(mesh.texIndices[0], in.faces);
    EXPECT_EQ(mesh.shading, std::vector<uint32_t>(12, 0));

    uint32_t w = 0, h = 0;
    ASSERT_EQ(walk.images.count("Reflection Map"), 1u);
    EXPECT_EQ(decodePng(walk.images.at("Reflection Map"), &w, &h), in.pngPixels);
    EXPECT_EQ(w, 16u);
    EXPECT_EQ(h, 16u);

    ASSERT_EQ(walk.images.count("texture 0"), 1u);
    const std::vector<uint8_t> jpeg = decodeJpeg(walk.images.at("texture 0"), &w, &h);
    ASSERT_EQ(w, 64u);
    ASSERT_EQ(h, 32u);
    ASSERT_EQ(jpeg.size(), in.jpegPixels.size());
    double error[3] = {0, 0, 0};
    for (size_t i = 0; i < jpeg.size(); ++i)
        error[i % 3] += std::abs(int(jpeg[i]) - int(in.jpegPixels[i]));
    for (double channel : error)
        EXPECT_LE(channel / (64 * 32), 3.0);
}

// The file's block framing read straight from the bytes, as the format
// lays it out: block type, data size and metadata size (little-endian
// 32-bit words), then the data and the metadata, each padded to 4 bytes.
// The header's declaration size is the third word of its data. No priority
// update block may start inside the span that size covers, the span ends
// where a block ends, and past it each continuation is read at the priority
// its element was given (the textures' 1000, the mesh's 0).
TEST(U3DExport, PriorityUpdatesComeOnlyAfterTheDeclarationSpan)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("cube.u3d");
    ASSERT_EQ(u3dtest::exportScene(path, u3dtest::cubeInput()), 0);
    const std::vector<uint8_t> bytes = u3dtest::readWholeFile(path);
    auto word = [&](size_t at) -> uint32_t {
        if (at + 4 > bytes.size())
            return 0;
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    auto padded = [](uint64_t n) { return (n + 3) / 4 * 4; };
    ASSERT_GE(bytes.size(), 24u);
    ASSERT_EQ(0x00443355u, word(0));
    const uint32_t declarationSize = word(12 + 8);

    struct Block {
        size_t start;
        uint32_t type;
        uint32_t priority;  // in force at the block
    };
    std::vector<Block> blocks;
    std::vector<size_t> ends;
    uint32_t priority = 0;
    for (size_t at = 0; at < bytes.size();) {
        ASSERT_LE(at + 12, bytes.size()) << "a block cut short at " << at;
        const uint32_t type = word(at);
        const uint64_t end = at + 12 + padded(word(at + 4)) + padded(word(at + 8));
        ASSERT_LE(end, bytes.size()) << "block " << std::hex << type << " runs past the file";
        if (type == 0xFFFFFF15)
            priority = word(at + 12);
        blocks.push_back({at, type, priority});
        at = size_t(end);
        ends.push_back(at);
    }
    EXPECT_NE(ends.end(), std::find(ends.begin(), ends.end(), size_t(declarationSize)))
        << "the declaration span ends inside a block";
    size_t updates = 0;
    std::map<uint32_t, std::vector<uint32_t>> continuationPriorities;
    for (const Block& b : blocks) {
        if (b.type == 0xFFFFFF15) {
            ++updates;
            EXPECT_GE(b.start, declarationSize) << "priority update at " << b.start;
        }
        if (b.type == 0xFFFFFF3B || b.type == 0xFFFFFF5C) {
            EXPECT_GE(b.start, declarationSize) << "continuation at " << b.start;
            continuationPriorities[b.type].push_back(b.priority);
        }
    }
    EXPECT_EQ(1u, updates) << "one change of priority, from the mesh to the textures";
    EXPECT_EQ((std::vector<uint32_t>{0}), continuationPriorities[0xFFFFFF3B]);
    EXPECT_EQ((std::vector<uint32_t>{1000, 1000}), continuationPriorities[0xFFFFFF5C]);
}

TEST(U3DExport, SameSceneTwiceGivesIdenticalBytes)
{
    testsupport::TempDir dir;
    const u3dtest::SceneInput in = u3dtest::cubeInput();
    ASSERT_EQ(u3dtest::exportScene(dir.file("a.u3d"), in), 0);
    ASSERT_EQ(u3dtest::exportScene(dir.file("b.u3d"), in), 0);
    const std::vector<uint8_t> a = u3dtest::readWholeFile(dir.file("a.u3d"));
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, u3dtest::readWholeFile(dir.file("b.u3d")));
    walkChecked(dir.file("a.u3d"));
}

TEST(U3DExport, ExportAfterFailedOneWithoutShutDownEqualsOneAlone)
{
    testsupport::TempDir dir;
    const u3dtest::SceneInput in = u3dtest::cubeInput();
    ASSERT_EQ(u3dtest::exportScene(dir.file("alone.u3d"), in), 0);

    u3dtest::ExportOptions bad;
    bad.writeMask = 0x1234;
    EXPECT_LT(u3dtest::exportScene(dir.file("failed.u3d"), in, bad), 0);
    EXPECT_FALSE(exists(dir.file("failed.u3d")));
    EXPECT_EQ(filesIn(dir.path()), 1u) << "the failed write left its temporary file";
    ASSERT_EQ(u3dtest::exportScene(dir.file("after.u3d"), in), 0);
    EXPECT_EQ(u3dtest::readWholeFile(dir.file("after.u3d")), u3dtest::readWholeFile(dir.file("alone.u3d")));
    walkChecked(dir.file("after.u3d"));
    // The failed export's start is still open; its shut down frees what it
    // left.
    EXPECT_GT(U3DShutDown(), 0);
    EXPECT_EQ(U3DShutDown(), U3D_E_NOT_STARTED);
    EXPECT_EQ(filesIn(dir.path()), 2u);
}

TEST(U3DExport, MissingFolderFailsWithNoFile)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("no such folder/cube.u3d");
    EXPECT_LT(u3dtest::exportScene(path, u3dtest::cubeInput()), 0);
    EXPECT_FALSE(exists(path));
    EXPECT_GE(U3DShutDown(), 0);
    EXPECT_EQ(filesIn(dir.path()), 0u);
}

TEST(U3DExport, WriteFailingHalfWayKeepsThePreviousFile)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("cube.u3d");
    ASSERT_EQ(u3dtest::exportScene(path, u3dtest::cubeInput()), 0);
    const std::vector<uint8_t> before = u3dtest::readWholeFile(path);
    walkChecked(path);

    // A file size limit makes the write stop part way, as a full disk would.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = before.size() / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const U3DResult result = u3dtest::exportScene(path, u3dtest::gridInput(2000));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_LT(result, 0);
    EXPECT_EQ(filesIn(dir.path()), 1u) << "the failed write left its temporary file";
    EXPECT_GE(U3DShutDown(), 0);
    EXPECT_EQ(u3dtest::readWholeFile(path), before);
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(U3DExport, LargeMeshWritesIndicesPlainAndWalks)
{
    // Over 16382 positions the index contexts are past the largest static
    // range and the indices go out as plain values.
    testsupport::TempDir dir;
    const u3dtest::SceneInput in = u3dtest::gridInput(40000);
    ASSERT_GT(in.positions.size() / 3, 0x3FFEu);
    ASSERT_EQ(u3dtest::exportScene(dir.file("grid.u3d"), in), 0);
    const Walk walk = walkChecked(dir.file("grid.u3d"));
    ASSERT_EQ(walk.meshes.size(), 1u);
    EXPECT_EQ(walk.meshes.begin()->second.positionIndices, in.faces);
    EXPECT_EQ(walk.meshes.begin()->second.positions, in.positions);
}

// Where two lists first differ, for failure messages that stay short on
// meshes of many faces.
template <class T>
std::string firstDifference(const std::vector<T>& got, const std::vector<T>& expected)
{
    if (got.size() != expected.size())
        return "size " + std::to_string(got.size()) + ", expected " + std::to_string(expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (!(got[i] == expected[i]))
            return "at " + std::to_string(i) + ": " + std::to_string(got[i]) + ", expected " +
                   std::to_string(expected[i]);
    return "";
}

// Every face's shading identifier goes through one adaptive context, whose
// histogram the format halves once 8,191 occurrences are counted: first at
// the face after face 8,190, then every 4,095 faces. Meshes on both sides of
// the first halving and past many of them must decode, with the independent
// reader, to exactly what was written: faces, positions, normals and texture
// coordinates, not only a block walk.
TEST(U3DExport, MeshesPastTheShadingHistogramHalvingsDecodeExactly)
{
    struct Case {
        const char* shape;
        u3dtest::SceneInput (*input)(uint32_t faces);
        uint32_t faceCount;
    };
    const Case cases[] = {
        {"one face repeated", u3dtest::repeatedFaceInput, 8191},
        {"one face repeated", u3dtest::repeatedFaceInput, 8192},
        {"one face repeated", u3dtest::repeatedFaceInput, 9000},
        {"strip", u3dtest::stripInput, 8191},
        {"strip", u3dtest::stripInput, 8192},
        {"strip", u3dtest::stripInput, 20000},
        {"strip", u3dtest::stripInput, 100000},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        const uint32_t faceCount = c.faceCount;
        SCOPED_TRACE(std::string(c.shape) + ", " + std::to_string(faceCount) + " faces");
        const u3dtest::SceneInput in = c.input(faceCount);
        const std::string path = dir.file("mesh.u3d");
        ASSERT_EQ(u3dtest::exportScene(path, in), 0);
        const Walk walk = walkChecked(path);
        if (walk.meshes.count("ModelResource0x1A2B") != 1) {
            ADD_FAILURE() << "no mesh decoded";
            continue;
        }
        const u3dtest::MeshContents& mesh = walk.meshes.at("ModelResource0x1A2B");

        EXPECT_EQ(mesh.faceCount, faceCount);
        EXPECT_EQ(firstDifference(mesh.shading, std::vector<uint32_t>(faceCount, 0)), "") << "shading";
        EXPECT_EQ(firstDifference(mesh.positionIndices, in.faces), "") << "position indices";
        std::vector<uint32_t> normalIndices(3 * size_t(faceCount));
        for (uint32_t i = 0; i < normalIndices.size(); ++i)
            normalIndices[i] = i;
        EXPECT_EQ(firstDifference(mesh.normalIndices, normalIndices), "") << "normal indices";
        EXPECT_EQ(firstDifference(mesh.texIndices[0], in.faces), "") << "texture coordinate indices";
        EXPECT_EQ(firstDifference(mesh.positions, in.positions), "") << "positions";
        EXPECT_EQ(firstDifference(mesh.normals, in.normals), "") << "normals";
        std::vector<float> texCoords;
        for (size_t i = 0; i < in.texCoords.size(); i += 2)
            texCoords.insert(texCoords.end(), {in.texCoords[i], in.texCoords[i + 1], 0.0f, 0.0f});
        EXPECT_EQ(firstDifference(mesh.texCoords, texCoords), "") << "texture coordinates";
    }
}

// ---- refusals ----

class U3DRefusal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(U3DStart(), 0);
        core = make<IFXCoreServices>(CID_CIFXCoreServices, IID_IFXCoreServices);
        ASSERT_EQ(core->Initialize(0), 0);
        ASSERT_EQ(core->GetSceneGraph(&graph), 0);
        for (uint32_t number : {0u, 1u, 2u, 3u, 5u, 8u, 9u})
            ASSERT_EQ(graph->GetPalette(number, &palettes[number]), 0);
    }
    void TearDown() override
    {
        for (IFXPalette* p : palettes)
            if (p)
                p->Release();
        graph->Release();
        for (IFXUnknown* p : made)
            p->Release();
        EXPECT_EQ(U3DShutDown(), 0) << "a refused call left something behind";
    }
    template <class T>
    T* make(U3DClassId cid, U3DInterfaceId iid)
    {
        void* p = nullptr;
        EXPECT_EQ(U3DCreateComponent(cid, iid, &p), 0);
        made.push_back(static_cast<T*>(p));
        return static_cast<T*>(p);
    }

    IFXCoreServices* core = nullptr;
    IFXSceneGraph* graph = nullptr;
    IFXPalette* palettes[10] = {};
    std::vector<IFXUnknown*> made;
};

TEST_F(U3DRefusal, EveryRefusedCallGivesANegativeCode)
{
    IFXPalette* nodes = palettes[5];
    IFXPalette* materials = palettes[0];
    auto* light = make<IFXLightResource>(CID_CIFXLightResource, IID_IFXLightResource);
    auto* view = make<IFXView>(CID_CIFXView, IID_IFXView);
    auto* detached = make<IFXNode>(CID_CIFXGroup, IID_IFXNode);
    auto* shader = make<IFXShaderLitTexture>(CID_CIFXShaderLitTexture, IID_IFXShaderLitTexture);
    auto* mesh = make<IFXAuthorMesh>(CID_CIFXAuthorMesh, IID_IFXAuthorMesh);
    auto* unallocated = make<IFXAuthorMesh>(CID_CIFXAuthorMesh, IID_IFXAuthorMesh);
    auto* compiler = make<IFXAuthorGeomCompiler>(CID_CIFXAuthorGeomCompiler, IID_IFXAuthorGeomCompiler);
    auto* unbound = make<IFXAuthorGeomCompiler>(CID_CIFXAuthorGeomCompiler, IID_IFXAuthorGeomCompiler);
    auto* texture = make<IFXTextureObject>(CID_CIFXTextureObject, IID_IFXTextureObject);
    auto* modifier = make<IFXShadingModifier>(CID_CIFXShadingModifier, IID_IFXShadingModifier);
    auto* list = make<IFXShaderList>(CID_CIFXShaderList, IID_IFXShaderList);
    auto* writer = make<IFXWriteManager>(CID_CIFXWriteManager, IID_IFXWriteManager);
    ASSERT_EQ(view->SetSceneGraph(graph), 0);
    ASSERT_EQ(shader->SetSceneGraph(graph), 0);
    ASSERT_EQ(modifier->SetSceneGraph(graph), 0);
    ASSERT_EQ(compiler->SetSceneGraph(graph), 0);
    U3DMeshDescriptor d;
    d.faceCount = 2;
    d.positionCount = 4;
    d.normalCount = 6;
    d.texCoordCount = 4;
    d.materialCount = 1;
    ASSERT_EQ(mesh->Allocate(d), 0);
    uint32_t entry = 0, parent = 0;
    const float m16[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float xyz[3] = {0, 0, 0};
    const uint32_t record[44] = {};
    IFXUnknown* resource = nullptr;
    void* out = nullptr;
    U3DMeshDescriptor huge = d;
    huge.faceCount = 0xFFFFFFFFu;
    U3DMeshMaterial nineLayers;
    nineLayers.textureLayerCount = 9;
    const uint8_t pixel[4] = {1, 2, 3, 4};
    ASSERT_EQ(nodes->Add("taken", &entry), 0);

    struct Case {
        const char* what;
        std::function<U3DResult()> call;
    };
    const Case cases[] = {
        {"unknown class", [&] { return U3DCreateComponent(U3DClassId(7), IID_IFXUnknown, &out); }},
        {"interface the class lacks", [&] { return detached->QueryInterface(IID_IFXView, &out); }},
        {"initialise with flags",
         [&] { return make<IFXCoreServices>(CID_CIFXCoreServices, IID_IFXCoreServices)->Initialize(1); }},
        {"scene graph before initialise",
         [&] {
             IFXSceneGraph* g = nullptr;
             return make<IFXCoreServices>(CID_CIFXCoreServices, IID_IFXCoreServices)->GetSceneGraph(&g);
         }},
        {"palette number 4",
         [&] {
             IFXPalette* p;
             return graph->GetPalette(4, &p);
         }},
        {"duplicate name", [&] { return nodes->Add("taken", &entry); }},
        {"empty name", [&] { return nodes->Add("", &entry); }},
        {"name over 65535 bytes", [&] { return nodes->Add(std::string(65536, 'n').c_str(), &entry); }},
        {"name not UTF-8", [&] { return nodes->Add("bad \xC3\x28", &entry); }},
        {"name cut in a character", [&] { return nodes->Add("cut \xE2\x82", &entry); }},
        {"name with a surrogate", [&] { return nodes->Add("\xED\xA0\x80", &entry); }},
        {"name with an overlong form", [&] { return nodes->Add("\xC0\xAF", &entry); }},
        {"find missing name", [&] { return nodes->Find("absent", &entry); }},
        {"resource beyond count", [&] { return nodes->GetResourcePtr(99, IID_IFXNode, &out); }},
        {"resource of empty entry", [&] { return nodes->GetResourcePtr(1, IID_IFXNode, &out); }},
        {"wrong kind into palette", [&] { return materials->SetResourcePtr(0, light); }},
        {"light resource as material",
         [&] {
             uint32_t e;
             materials->Add("m", &e);
             return materials->SetResourcePtr(e, light);
         }},
        {"parent beyond count", [&] { return view->AddParent(99, &parent); }},
        {"parent entry without node", [&] { return view->AddParent(1, &parent); }},
        {"parent before scene graph", [&] { return detached->AddParent(0, &parent); }},
        {"matrix of missing parent", [&] { return view->SetMatrix(5, m16); }},
        {"view resource beyond count", [&] { return view->SetViewResourceID(7); }},
        {"view attributes orthographic", [&] { return view->SetAttributes(2); }},
        {"field of view 180", [&] { return view->SetProjection(180.0f); }},
        {"light type point", [&] { return light->SetType(2); }},
        {"texture layer 8", [&] { return shader->SetTextureID(8, 0); }},
        {"blend of layer 9", [&] { return shader->SetBlendFunction(9, 0); }},
        {"texture mode 5", [&] { return shader->SetTextureMode(0, 5); }},
        {"channels beyond 8 layers", [&] { return shader->SetChannels(0x100); }},
        {"material entry beyond count", [&] { return shader->SetMaterialID(42); }},
        {"texture entry beyond count", [&] { return shader->SetTextureID(0, 42); }},
        {"overflowing face count", [&] { return mesh->Allocate(huge); }},
        {"colours",
         [&] {
             U3DMeshDescriptor c = d;
             c.diffuseColorCount = 1;
             return mesh->Allocate(c);
         }},
        {"position beyond count", [&] { return mesh->SetPosition(4, xyz); }},
        {"face index beyond positions",
         [&] {
             return mesh->SetPositionFace(0, U3DMeshFace{0, 1, 4});
         }},
        {"face beyond count",
         [&] {
             return mesh->SetPositionFace(2, U3DMeshFace{0, 1, 2});
         }},
        {"normal face beyond normals",
         [&] {
             return mesh->SetNormalFace(0, U3DMeshFace{0, 1, 6});
         }},
        {"texture face layer 8",
         [&] {
             return mesh->SetTexFace(8, 0, U3DMeshFace{0, 1, 2});
         }},
        {"material with 9 layers", [&] { return mesh->SetMaterial(0, nineLayers); }},
        {"face material beyond count", [&] { return mesh->SetFaceMaterial(0, 1); }},
        {"mesh call before allocate", [&] { return unallocated->SetPosition(0, xyz); }},
        {"compile 43 words", [&] { return compiler->Compile("r", mesh, record, 43, &resource); }},
        {"compile before scene graph", [&] { return unbound->Compile("r", mesh, record, 44, &resource); }},
        {"compile unallocated mesh",
         [&] { return compiler->Compile("r", unallocated, record, 44, &resource); }},
        {"JPEG with alpha channel", [&] { return texture->SetCompressionProperties(1, 15); }},
        {"compression type 3", [&] { return texture->SetCompressionProperties(3, 14); }},
        {"quality 0", [&] { return texture->SetQuality(0); }},
        {"image of zero width", [&] { return texture->SetRawImage(pixel, 0, 1, 4); }},
        {"image of 2 bytes per pixel", [&] { return texture->SetRawImage(pixel, 1, 1, 2); }},
        {"shader list of none", [&] { return list->Allocate(0); }},
        {"element list 1 before 0",
         [&] {
             list->Allocate(1);
             return modifier->SetElementShaderList(1, list);
         }},
        {"write before initialise", [&] { return writer->Write(nullptr, 0xffff); }},
        {"write manager without core services", [&] { return writer->Initialize(nullptr); }},
    };
    for (const Case& c : cases)
        EXPECT_LT(c.call(), 0) << c.what;
    EXPECT_EQ(resource, nullptr);
}

TEST_F(U3DRefusal, RefusedWritesLeaveNoFile)
{
    testsupport::TempDir dir;
    auto* writer = make<IFXWriteManager>(CID_CIFXWriteManager, IID_IFXWriteManager);
    auto* stdio = make<IFXStdio>(CID_CIFXStdioWriteBufferX, IID_IFXStdio);
    ASSERT_EQ(writer->Initialize(core), 0);
    const std::string path = dir.file("out.u3d");

    // Not marked, then a wrong mask, then a shader layer without its texture:
    // each refused write leaves nothing in the folder, and its close fails.
    auto attempt = [&](uint32_t mask) {
        EXPECT_EQ(stdio->Open(path.c_str()), 0);
        const U3DResult result = writer->Write(stdio, mask);
        EXPECT_EQ(filesIn(dir.path()), 0u);
        EXPECT_LT(stdio->Close(), 0);
        EXPECT_FALSE(exists(path));
        return result;
    };
    EXPECT_EQ(attempt(0xffff), U3D_E_NOT_INITIALIZED);
    ASSERT_EQ(graph->Mark(), 0);
    EXPECT_EQ(attempt(0xfffe), U3D_E_INVALID_ARGUMENT);
    auto* shader = make<IFXShaderLitTexture>(CID_CIFXShaderLitTexture, IID_IFXShaderLitTexture);
    auto* material = make<IFXMaterialResource>(CID_CIFXMaterialResource, IID_IFXMaterialResource);
    uint32_t shaderEntry, materialEntry;
    ASSERT_EQ(shader->SetSceneGraph(graph), 0);
    ASSERT_EQ(palettes[0]->Add("material", &materialEntry), 0);
    ASSERT_EQ(palettes[0]->SetResourcePtr(materialEntry, material), 0);
    ASSERT_EQ(palettes[2]->Add("shader", &shaderEntry), 0);
    ASSERT_EQ(palettes[2]->SetResourcePtr(shaderEntry, shader), 0);
    ASSERT_EQ(shader->SetMaterialID(materialEntry), 0);
    ASSERT_EQ(shader->SetChannels(1), 0);
    EXPECT_EQ(attempt(0xffff), U3D_E_WRONG_KIND);
    // A close without any write is refused too.
    ASSERT_EQ(stdio->Open(path.c_str()), 0);
    EXPECT_LT(stdio->Close(), 0);
    EXPECT_EQ(filesIn(dir.path()), 0u);

    // The same scene without the channel writes and walks.
    ASSERT_EQ(shader->SetChannels(0), 0);
    ASSERT_EQ(stdio->Open(path.c_str()), 0);
    EXPECT_EQ(writer->Write(stdio, 0xffff), 0);
    EXPECT_EQ(stdio->Close(), 0);
    walkChecked(path);
}

TEST_F(U3DRefusal, ManyPiecesOfEverySizeGoOutInOrderAndAFailedWriteLeavesNoFile)
{
    // More pieces than one gathered write may take, empty ones among them,
    // and one large: the file is their bytes in order.
    testsupport::TempDir dir;
    auto* stdio = make<IFXStdio>(CID_CIFXStdioWriteBufferX, IID_IFXStdio);
    auto* buffer = static_cast<u3d::StdioBuffer*>(stdio);
    std::vector<std::vector<uint8_t>> pieces;
    std::vector<uint8_t> expected;
    uint8_t next = 0;
    for (int i = 0; i < 3000; ++i) {
        pieces.emplace_back(i == 1500 ? 300000 : i % 38);
        for (uint8_t& byte : pieces.back())
            byte = next += 7;
        expected.insert(expected.end(), pieces.back().begin(), pieces.back().end());
    }
    const std::string path = dir.file("pieces.u3d");
    ASSERT_EQ(stdio->Open(path.c_str()), 0);
    ASSERT_EQ(buffer->write(pieces), 0);
    buffer->markComplete();
    ASSERT_EQ(stdio->Close(), 0);
    EXPECT_TRUE(u3dtest::readWholeFile(path) == expected);

    // The same write failing half way: the earlier file stays, alone.
    U3DTestFailCall(0);
    ASSERT_EQ(stdio->Open(path.c_str()), 0);
    U3DTestFailCall(1);
    EXPECT_EQ(buffer->write(pieces), U3D_E_IO);
    U3DTestFailCall(0);
    EXPECT_LT(stdio->Close(), 0);
    EXPECT_TRUE(u3dtest::readWholeFile(path) == expected);
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST_F(U3DRefusal, ALockedFileIsRefusedAtOpenAndAReplacedOneKeepsItsMode)
{
    testsupport::TempDir dir;
    auto* stdio = make<IFXStdio>(CID_CIFXStdioWriteBufferX, IID_IFXStdio);
    auto* buffer = static_cast<u3d::StdioBuffer*>(stdio);
    const std::vector<std::vector<uint8_t>> pieces = {{1, 2, 3}};
    const std::string path = dir.file("model.u3d");
    testsupport::WriteFile(path, "earlier");

    // Locked by its owner: refused for every user, the super-user too.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(stdio->Open(path.c_str()), U3D_E_IO);
    EXPECT_EQ(testsupport::ReadFile(path), "earlier");
    EXPECT_EQ(filesIn(dir.path()), 1u);

    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(stdio->Open(path.c_str()), 0);
    ASSERT_EQ(buffer->write(pieces), 0);
    buffer->markComplete();
    ASSERT_EQ(stdio->Close(), 0);
    EXPECT_TRUE(u3dtest::readWholeFile(path) == pieces[0]);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(U3DSystem, CallsOutsideAStartAreRefused)
{
    void* out = nullptr;
    EXPECT_EQ(U3DCreateComponent(CID_CIFXCoreServices, IID_IFXCoreServices, &out), U3D_E_NOT_STARTED);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(U3DShutDown(), U3D_E_NOT_STARTED);
}

TEST(U3DSystem, LongestAndNonAsciiNamesAreAccepted)
{
    ASSERT_EQ(U3DStart(), 0);
    void* p = nullptr;
    ASSERT_EQ(U3DCreateComponent(CID_CIFXCoreServices, IID_IFXCoreServices, &p), 0);
    auto* core = static_cast<IFXCoreServices*>(p);
    IFXSceneGraph* graph = nullptr;
    IFXPalette* textures = nullptr;
    ASSERT_EQ(core->Initialize(0), 0);
    ASSERT_EQ(core->GetSceneGraph(&graph), 0);
    ASSERT_EQ(graph->GetPalette(3, &textures), 0);
    uint32_t entry = 0;
    EXPECT_EQ(textures->Add(std::string(65535, 'n').c_str(), &entry), 0);
    EXPECT_EQ(entry, 1u);
    EXPECT_EQ(textures->Add("W\xC3\xBCrfel \xE2\x82\xAC \xF0\x9F\x93\xA6", &entry), 0);
    EXPECT_EQ(entry, 2u);
    textures->Release();
    graph->Release();
    core->Release();
    EXPECT_EQ(U3DShutDown(), 0);
}

}  // namespace

namespace {

TEST(U3DSystem, StartsNestAndEachShutDownFreesItsOwnLeftovers)
{
    void* p = nullptr;
    ASSERT_EQ(U3DStart(), 0);
    ASSERT_EQ(U3DCreateComponent(CID_CIFXGroup, IID_IFXNode, &p), 0);             // left behind
    ASSERT_EQ(U3DCreateComponent(CID_CIFXShaderList, IID_IFXShaderList, &p), 0);  // left behind
    ASSERT_EQ(U3DStart(), 0);
    ASSERT_EQ(U3DCreateComponent(CID_CIFXMaterialResource, IID_IFXMarker, &p), 0);
    static_cast<IFXUnknown*>(p)->Release();
    EXPECT_EQ(U3DShutDown(), 0);  // the inner start left nothing
    EXPECT_EQ(U3DShutDown(), 2);  // the outer one frees its two
    EXPECT_EQ(U3DShutDown(), U3D_E_NOT_STARTED);
}

TEST_F(U3DRefusal, NodeThatIsItsOwnParentIsNotWritten)
{
    testsupport::TempDir dir;
    auto* group = make<IFXNode>(CID_CIFXGroup, IID_IFXNode);
    auto* writer = make<IFXWriteManager>(CID_CIFXWriteManager, IID_IFXWriteManager);
    auto* stdio = make<IFXStdio>(CID_CIFXStdioWriteBufferX, IID_IFXStdio);
    uint32_t entry = 0, parent = 0;
    ASSERT_EQ(group->SetSceneGraph(graph), 0);
    ASSERT_EQ(palettes[5]->Add("loop", &entry), 0);
    ASSERT_EQ(palettes[5]->SetResourcePtr(entry, group), 0);
    ASSERT_EQ(group->AddParent(entry, &parent), 0);
    ASSERT_EQ(writer->Initialize(core), 0);
    ASSERT_EQ(graph->Mark(), 0);
    const std::string path = dir.file("loop.u3d");
    ASSERT_EQ(stdio->Open(path.c_str()), 0);
    EXPECT_LT(writer->Write(stdio, 0xffff), 0);
    EXPECT_LT(stdio->Close(), 0);
    EXPECT_EQ(filesIn(dir.path()), 0u);
}

}  // namespace
