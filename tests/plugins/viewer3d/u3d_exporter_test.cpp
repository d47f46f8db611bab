// The U3D export of a model (QX_U3DExporter) over real models: a folded
// cube carton, the bag-model cube and generated spheres. Every file is read
// back by the independent test reader and checked against the model:
// positions, faces, normals and texture coordinates of both sides, the
// camera and lights against frames computed here in long double, the
// shaders and textures of each combination of artwork and reflection map,
// the overlap modes, and failures that must leave nothing behind.
#include <gtest/gtest.h>

#include "u3d_export_fixture.h"

namespace u3dexport {

// The listing must match the golden text exactly. On a mismatch the actual listing is written out,
// so that it can be compared with the golden or take its place after an intended change.
TEST(U3DExporter, CubeCartonWithArtworkListsAsTheGolden)
{
    U3DCubeCarton cube;
    const std::string path = cube.folder.file("cube.u3d");
    ASSERT_TRUE(ExportModel(*cube.model, path, ExportOptions(true, 1)));
    const u3dtest::Walk walk = WalkExported(path);
    const std::string golden = ReadWholeText(U3DGoldenPath());
    EXPECT_EQ(walk.listing, golden);
    if (walk.listing != golden) {
        // This goes to the test framework's temporary directory rather than the cube's own folder,
        // which belongs to the fixture object and its lifetime.
        const std::string actual = ::testing::TempDir() + "u3d_cube_carton_listing.actual.txt";
        std::ofstream(actual) << walk.listing;
        ADD_FAILURE() << "listing differs from " << U3DGoldenPath() << "; written to " << actual;
    }
}

TEST(U3DExporter, BothSidesOfTheCartonMatchTheModel)
{
    U3DCubeCarton cube;
    // Both modes write to the same path, so the second pass also replaces an existing export.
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
        // No artwork is passed for the inside, since only the outside carries the texture.
        CheckSide(*cube.model, *inside, true, overlapMode, nullptr);

        // The artwork at its power-of-two size, close to the texture's pixels.
        ASSERT_EQ(walk.images.count("texture 0"), 1u);
        uint32_t width = 0, height = 0;
        const std::vector<uint8_t> decoded = DecodeExportedJpeg(walk.images.at("texture 0"), width, height);
        // The sizes are asserted before the pixels are compared, because the loop below walks both
        // buffers with a single index and relies on equal width, height and row length.
        ASSERT_EQ(width, 1024u);
        ASSERT_EQ(height, 512u);
        // JPEG is lossy, so the check is on the mean error of each channel. With three bytes a
        // pixel, i % 3 is the channel; over 1024 x 512 = 524288 pixels a mean of 3 levels allows a
        // sum of 1572864.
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
    // Corner normals are only put to the test by a smooth model, so the test stops here if the bag
    // is flat shaded.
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

    // The expected pixels come from the fixture's own long-lat texture. PNG loses nothing, so
    // unlike the JPEG artwork the decoded bytes must be equal, and the vector comparison covers
    // the byte count too.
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
    // Each sphere should end up with its lowest point at height 0 and its top at the diameter in
    // metres. For the second case the lowest point is at 140 - 20 = 120 mm, which must become 0,
    // and the top at 160 mm must become 0.04.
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
        // The extremes start beyond any real height so that the first position replaces both. The
        // x and z sums give the axis as a mean, which works because the sphere's vertices are
        // spread evenly around it.
        float lowest = 1e9f, highest = -1e9f, sumX = 0, sumZ = 0;
        for (uint32_t i = 0; i < outside->positionCount; ++i) {
            lowest = std::min(lowest, outside->positions[3 * i + 1]);
            highest = std::max(highest, outside->positions[3 * i + 1]);
            sumX += outside->positions[3 * i];
            sumZ += outside->positions[3 * i + 2];
        }
        EXPECT_NEAR(lowest, 0, 1e-7);
        // The diameter is divided by 1000 for metres: radius 20 gives 0.04 and radius 1.5 gives
        // 0.003.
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

    // The comparison is exact in names, count and order. The group stands before the two models
    // that name it as their parent.
    const std::vector<std::string> order = {
        "Plyview 3D Camera", "AmbientLight1",     "MorvexPointLight0", "MorvexPointLight1",
        "MorvexPointLight2", "Plyview 3D Object", "Outside",           "Inside"};
    EXPECT_EQ(walk.nodeOrder, order);

    // The camera: the Euler frame of yaw 30 and pitch 20 about up +y, at the
    // fitting distance from the sphere's centre, measured from the floor.
    D3_Vector centre;
    double radius = 0;
    sphere->GetBoundingSphere(centre, radius);
    // The bounding sphere is in model millimetres, as is the floor point passed beside it; the
    // helper needs both to work out where the eye must be in the file.
    CheckCameraNode(
        walk, EulerViewAboutY(ManualView::kYaw, ManualView::kPitch, ManualView::kFieldOfView, centre, radius),
        FloorPointOf(*sphere), 35.0f);

    // The directional lights: R = Rz . Rx . T, column-major, no translation.
    const long double pi = 3.141592653589793238462643383279502884L;
    // Radians, about 55 degrees.
    const long double elevation = 0.959931L;
    for (int light = 0; light < 3; ++light) {
        SCOPED_TRACE(light);
        // The three lights stand a third of a turn apart, at 0, 120 and 240 degrees.
        const long double a = 2 * pi * light / 3;
        const long double rz[3][3] = {
            {std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}};
        const long double rx[3][3] = {{1, 0, 0},
                                      {0, std::cos(elevation), std::sin(elevation)},
                                      {0, -std::sin(elevation), std::cos(elevation)}};
        const long double t[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
        // It must start at zero, as the loops below add nine products into each entry. For light
        // 0, Rz is the identity and the result has the rows (1, 0, 0), (0, 0.819, -0.574) and (0,
        // 0.574, 0.819).
        long double rotation[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    for (int l = 0; l < 3; ++l)
                        rotation[i][j] += rz[i][k] * rx[k][l] * t[l][j];
        const u3dtest::NodeRecord& node = walk.nodes.at("MorvexPointLight" + std::to_string(light));
        ASSERT_EQ(node.parents.size(), 1u);
        // An empty parent name stands for the world, so the lights hang directly under it and
        // their matrices are world placements.
        EXPECT_EQ(node.parents[0].name, "");
        const float* lm = node.parents[0].matrix;
        // The file's matrix is column-major while the one computed here is indexed by row first,
        // so row 2, column 1 is compared with lm[6]. Swapping the two indices would test the
        // inverse rotation.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(lm[4 * column + row], double(rotation[row][column]), 1e-6)
                    << row << "," << column;
        // Entries 3, 7 and 11 are the bottom row and 12 to 14 the translation; both must be
        // exactly zero, not merely near it.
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
        // Every fifth entry of a 4 x 4 matrix, 0, 5, 10 and 15, is on the diagonal, so this
        // expects an exact identity.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(node.parents[0].matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << name << " " << i;
    }
}

TEST(U3DExporter, ShaderLayersFollowArtworkAndReflection)
{
    U3DCubeCarton carton;
    U3DCubeBag bag;
    ASSERT_NE(bag.bag, nullptr);
    // The bag gets a plain pointer to this texture. Being declared after the bag, the texture is
    // destroyed first, which is why the test takes it off the bag at the end.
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
        // A bit mask with one bit for each layer in use: layer 0 alone gives 1, layers 0 and 1
        // give 3, and no layers give 0.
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
        // The bag is shared by two cases, so its texture is set or cleared every time rather than
        // left from the case before. The carton keeps its texture, and only the export option
        // turns its artwork off.
        if (c.bagModel)
            bag.bag->SetTexture(c.artwork ? bagArtwork.get() : nullptr, false);
        const std::string path = bag.folder.file("shaders.u3d");
        ASSERT_TRUE(ExportModel(model, path, ExportOptions(c.artwork, 2)));
        const u3dtest::Walk walk = WalkExported(path);

        const u3dtest::NodeRecord& outside = walk.nodes.at("Outside");
        const u3dtest::NodeRecord& inside = walk.nodes.at("Inside");
        // The text after the prefix is the key that ties a model resource to its own shader and
        // material: a resource named ModelResource0x1A would need ShaderLitTexture0x1A and
        // MaterialFor0x1A. Taking it from the file avoids fixing a value for it here.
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
        // With the layer counts equal and each expected layer looked up by its number, an extra
        // layer cannot go unnoticed.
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
        // Artwork needs one texture coordinate for each position. The reflection map alone needs
        // none, although it does use a shader layer.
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
    // The export as a whole still succeeds; just the texture and its coordinates are missing from
    // the file.
    ASSERT_TRUE(ExportModel(*cube.model, path, ExportOptions(true, 2)));
    const u3dtest::Walk walk = WalkExported(path);
    EXPECT_EQ(walk.images.count("texture 0"), 0u);
    EXPECT_EQ(MeshOf(walk, "Outside")->texCoordCount, 0u);
    // The local texture is destroyed before the cube, so the model must let go of it here.
    cube.model->SetTexture(nullptr, false);
}

TEST(U3DExporter, AvoidingArtifactsLeavesOutTheCoveredGlueFlap)
{
    U3DCubeCarton cube;
    // The glue flap: the panel whose flat layout lies beyond the second side.
    const D3_Surface* glue = nullptr;
    for (const D3_Surface* surface : cube.model->surfaces) {
        // A surface without triangles starts as false; otherwise it would pass, having no corner
        // to rule it out. From there one corner with |u| below 240 is enough to reject the panel,
        // and the slack of 1e-6 keeps corners lying on the fold itself.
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
        // The count is set before the early return, so the caller reads 0 rather than an old value
        // when there is no outside mesh.
        faces = outside ? outside->faceCount : 0;
        int found = 0;
        if (!outside)
            return found;
        for (int32_t i = 0; i < glue->triangleCount; ++i) {
            const D3_Triangle* t = glue->GetTriangle(i);
            // The outside is written with the corners in the order b, a, c, using the model's own
            // vertex indices. The match below also fixes the starting corner, so the same triangle
            // written as a, c, b would not be counted.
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
    // Mode 2 must write every flap triangle exactly once, and mode 1 none of them. The first check
    // also proves that the search can find the flap, without which the zero would mean little.
    EXPECT_EQ(glueFacesWritten(2, allFaces), glue->triangleCount);
    EXPECT_EQ(glueFacesWritten(1, visibleFaces), 0);
    // Not an equality, because mode 1 may leave out other covered triangles besides the flap's.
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
        // Both flags are set on every surface in each pass, so nothing carries over from the case
        // before.
        for (D3_Surface* surface : cube.model->surfaces) {
            surface->frontVisible = c.front;
            surface->backVisible = c.back;
        }
        const std::string path = cube.folder.file("hidden.u3d");
        ASSERT_TRUE(ExportModel(*cube.model, path, ExportOptions(true, 2)));
        const u3dtest::Walk walk = WalkExported(path);
        std::vector<std::string> expected = {"Plyview 3D Camera", "AmbientLight1",     "MorvexPointLight0",
                                             "MorvexPointLight1", "MorvexPointLight2", "Plyview 3D Object"};
        // Camera, lights and group are expected even when no side is visible; the models follow
        // the group.
        expected.insert(expected.end(), c.models.begin(), c.models.end());
        EXPECT_EQ(walk.nodeOrder, expected);
        // Counting meshes and shaders as well as nodes shows that a hidden side leaves no unused
        // resource in the file.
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
    // Half of 0.03 x 0.06 is 0.0009. The assert makes sure the case really has the tiny area it is
    // meant to test.
    ASSERT_NEAR(surface->GetArea(), 0.0009, 1e-12);
    testsupport::TempDir folder;
    const std::string path = folder.file("sliver.u3d");
    // Dropping such a model is not an error: the export succeeds and writes a scene without
    // meshes.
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
    // Nothing at all may appear in the target: neither the missing folder nor a temporary file.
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
    // The bag with artwork has both textures and both models, so its export goes through every
    // kind of call counted below.
    U3DCubeBag cube;
    ASSERT_NE(cube.bag, nullptr);
    std::unique_ptr<D3_Texture> artwork = MakeArtwork(*cube.bag, 60, 30);
    cube.bag->SetTexture(artwork.get(), false);
    testsupport::TempDir folder;
    const std::string fresh = folder.file("fresh.u3d");

    // Zero arms no failure and restarts the count. Each call to this function returns how many
    // counted library calls were made since the one before.
    U3DTestFailCall(0);
    ASSERT_TRUE(ExportModel(*cube.bag, fresh, ExportOptions(true, 2)));
    // The count is read straight after the first export, before the repeated export below can add
    // its own calls.
    const uint32_t calls = U3DTestFailCall(0);
    const std::vector<uint8_t> first = u3dtest::readWholeFile(fresh);
    const u3dtest::Walk walk = WalkExported(fresh);
    ASSERT_EQ(walk.images.size(), 2u);
    ASSERT_EQ(walk.meshes.size(), 2u);
    // The second export replaces the first file. Equal bytes show that the output depends on the
    // model and options alone, which the final comparison with first relies on.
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
        // Each pass puts the old content back, and the stream closes at the end of the statement,
        // before the export opens the file.
        std::ofstream(target, std::ios::binary) << previous;
        U3DTestFailCall(call);
        EXPECT_FALSE(ExportModel(*cube.bag, target, ExportOptions(true, 2)));
        // If call 5 is made to fail, the count must stop at 5; a 6 would mean that the error was
        // ignored for a while. Passing 0 also disarms the failure for what follows.
        EXPECT_EQ(U3DTestFailCall(0), call) << "the export went on after the failed call";
        EXPECT_EQ(ReadWholeText(target), previous);
        std::vector<std::string> entries = FolderEntries(folder.path());
        // A directory listing has no fixed order, so it is sorted before the comparison. A
        // leftover temporary file would show up as a third entry.
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"fresh.u3d", "target.u3d"}));
        EXPECT_EQ(U3DShutDown(), U3D_E_NOT_STARTED);
    }
    // After a failure at every call, a normal export must still equal the first one, so no failed
    // attempt has left state that changes later output.
    ASSERT_TRUE(ExportModel(*cube.bag, target, ExportOptions(true, 2)));
    EXPECT_EQ(u3dtest::readWholeFile(target), first);
    // The artwork is destroyed before the bag, so the pointer is cleared first.
    cube.bag->SetTexture(nullptr, false);
}

}  // namespace u3dexport
