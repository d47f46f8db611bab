// A written U3D file drawn the way another application would draw it
// (plain OpenGL over the decoded meshes, texture and camera) against the
// model drawn by its own renderer from the same camera: the pictures agree
// when geometry, winding, texture coordinates and view all went out right.
#include <gtest/gtest.h>

#include "u3d_render_compare.h"

namespace u3dexport {

TEST(U3DExportRender, DecodedSceneLooksLikeTheModel)
{
    U3DCubeCarton carton;
    U3DCubeBag bag;
    ASSERT_NE(bag.bag, nullptr);
    const struct {
        const char* name;
        bool bagModel, artwork;
        int32_t overlapMode;
    } cases[] = {
        {"u3d_render_carton_artwork", false, true, 1},
        {"u3d_render_carton_plain", false, false, 2},
        {"u3d_render_bag", true, false, 2},
    };
    constexpr int32_t kSize = 256;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        D3_Solid& model = c.bagModel ? static_cast<D3_Solid&>(*bag.bag) : *carton.model;
        const std::string path = carton.folder.file("render.u3d");
        ASSERT_TRUE(ExportModel(model, path, ExportOptions(c.artwork, c.overlapMode)));
        const u3dtest::Walk walk = WalkExported(path);

        const U3DPicture decoded = DrawDecodedScene(walk, kSize);
        // The renderer draws the model's texture only when asked to.
        D3_Texture* texture = model.texture;
        if (!c.artwork)
            model.texture = nullptr;
        const U3DPicture drawn = DrawModelFromDecodedCamera(model, walk, c.overlapMode, kSize);
        model.texture = texture;
        ASSERT_EQ(decoded.rgb.size(), size_t(kSize) * kSize);
        ASSERT_EQ(drawn.rgb.size(), size_t(kSize) * kSize);

        // Both show the model, not just the background.
        size_t covered = 0;
        for (uint32_t pixel : drawn.rgb)
            covered += pixel != 0;
        EXPECT_GT(covered, drawn.rgb.size() / 10);
        const int differing = CompareU3DPictures(decoded, drawn, c.name, 24);
        EXPECT_GE(differing, 0);
        EXPECT_LE(differing, kSize * kSize * 2 / 100) << "pictures in KV_IMAGE_DIFFS or image-diffs";
    }
}

}  // namespace u3dexport
