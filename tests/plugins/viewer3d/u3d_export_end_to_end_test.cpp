// The U3D export as the person meets it: the folded cube placed with
// artwork drawn beside it, the palette's "Export...", the export dialog
// answered with "U3D File" and a manual view, the save dialog answered with
// a name without extension (".u3d" is added and replacing the file there is
// asked about), and the file read back by the test reader. In process the
// decoded file is also drawn with plain OpenGL and compared with the
// carton's own rendering of the export model from the decoded camera; the
// shared object writes the same bytes.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/host/documentbuilder.h"
#include "plugins/viewer3d/core/QX_ExportSettings.h"
#include "export_fixture.h"
#include "u3d_render_compare.h"

namespace u3dexport {

// "U3D File", the manual view of yaw 30, pitch 20 and perspective 35, then
// "Save As...".
inline void ScriptU3DManualView(standin::DialogDriver& d)
{
    exporttest::ChooseListEntry(d, "U3D File");
    exporttest::ChooseListEntry(d, "Manual");
    d.EnterText(exporttest::Field(d, exporttest::kYawField), "30");
    d.EnterText(exporttest::Field(d, exporttest::kPitchField), "20");
    d.EnterText(exporttest::Field(d, exporttest::kPerspectiveField), "35");
    d.Click(d.Find(kADMTextPushButtonType, "Save As..."));
}

// Artwork over the die's rectangle (0, 0)-(300, 400), with shapes so that
// the texture has places to find.
inline void DrawArtwork(standin::Document& doc)
{
    standin::DocumentBuilder b(doc);
    standin::Layer* art = b.AddLayer("Art");
    b.FilledRectangle(art->group, "ground", {-200, 800, 800, -200}, 0x3060C0);
    b.FilledRectangle(art->group, "red square", {30, 380, 170, 240}, 0xD02020);
    b.FilledDisc(art->group, "yellow disc", {210, 110}, 70, 0xE0D040);
}

class U3DExportEndToEnd : public ::testing::TestWithParam<viewertest::Mode> {};

TEST_P(U3DExportEndToEnd, PaletteDialogSaveAnswerReplaceQuestionAndTheFile)
{
    exporttest::ExportWorld e(GetParam());
    ASSERT_TRUE(e.placed);
    DrawArtwork(*e.doc);

    const std::string target = e.w.files.file("model.u3d");
    testsupport::WriteFile(target, "an older model");
    e.Dialogs().QueueModalScript(ScriptU3DManualView);
    e.User().answers.push_back(standin::DialogAnswer::Choose(e.w.files.file("model")));
    e.Dialogs().QueueAlertAnswer(1);
    ASSERT_TRUE(e.ChooseExport());

    EXPECT_EQ(0u, e.w.PendingScripts());
    ASSERT_EQ(1u, e.User().shown.size());
    const standin::ShownDialog& shown = e.User().shown[0];
    EXPECT_TRUE(shown.save);
    EXPECT_EQ("Save U3D File", shown.title);
    EXPECT_EQ("Untitled.u3d", shown.defaultName);
    ASSERT_EQ(2u, shown.filters.size());
    EXPECT_EQ("U3D File (*.u3d)", shown.filters[0].name);
    EXPECT_EQ("u3d", shown.filters[0].extension);
    ASSERT_EQ(1u, e.Dialogs().Alerts().size());
    EXPECT_EQ(
        "An item named \"model.u3d\" already exists in this location.  Do you want to replace it with the "
        "one you are saving?",
        e.Dialogs().Alerts()[0].TextUtf8());
    EXPECT_TRUE(e.w.messages.empty()) << "no failure shown";
    std::vector<std::string> names = FolderEntries(e.w.files.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"cube.box", "model.u3d"}), names) << "no temporary file left";

    const u3dtest::Walk walk = WalkExported(target);
    ASSERT_NE(MeshOf(walk, "Outside"), nullptr);
    ASSERT_NE(MeshOf(walk, "Inside"), nullptr);
    EXPECT_EQ(walk.nodes.at("Plyview 3D Camera").fieldOfView, 35.0f);
    ASSERT_EQ(walk.images.count("texture 0"), 1u) << "the artwork goes out";
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> jpeg = DecodeExportedJpeg(walk.images.at("texture 0"), width, height);
    EXPECT_FALSE(jpeg.empty());
    EXPECT_EQ(width & (width - 1), 0u) << width;
    EXPECT_EQ(height & (height - 1), 0u) << height;
    EXPECT_EQ(MeshOf(walk, "Outside")->texCoordCount, MeshOf(walk, "Outside")->positionCount);

    if (GetParam() != viewertest::Mode::kInProcess)
        return;
    // The export model made again from the palette's model with the
    // settings the dialog stored; its texture is the palette's, drawn from
    // the same artwork.
    D3X_Solid* model = e.Model();
    ASSERT_NE(model, nullptr);
    QX_3DMvdPlugin* viewer = e.w.Viewer();
    ASSERT_EQ(0, viewer->GetPalette()->UpdateModelTexture(model));
    D3_EulerCamera viewCamera(200, 200, 45);
    QX_ExportSettings settings(model, &viewCamera);
    ASSERT_TRUE(settings.Load());
    ASSERT_EQ(settings.fileType, kQX_ExportU3D);
    D3_Solid* exported = settings.GetExportSolid();
    ASSERT_NE(exported, nullptr);
    const U3DPicture decoded = DrawDecodedScene(walk, 256);
    const U3DPicture drawn =
        DrawModelFromDecodedCamera(*exported, walk, settings.avoidArtifacts ? 1 : 2, 256);
    size_t covered = 0;
    for (uint32_t pixel : drawn.rgb)
        covered += pixel != 0;
    EXPECT_GT(covered, drawn.rgb.size() / 10);
    const int differing = CompareU3DPictures(decoded, drawn, "u3d_end_to_end", 24);
    EXPECT_GE(differing, 0);
    EXPECT_LE(differing, 256 * 256 * 2 / 100) << "pictures in KV_IMAGE_DIFFS or image-diffs";
}

// The pictures above are compared in process, where the test reaches the
// palette's model. The shared object, given the same scene and answers,
// writes that very file, byte for byte.
TEST(U3DExportEndToEndModes, TheSharedObjectWritesTheInProcessFile)
{
    std::string files[2];
    const viewertest::Mode modes[2] = {viewertest::Mode::kSharedObject, viewertest::Mode::kInProcess};
    for (int i = 0; i < 2; ++i) {
        exporttest::ExportWorld e(modes[i]);
        ASSERT_TRUE(e.placed);
        DrawArtwork(*e.doc);
        e.Dialogs().QueueModalScript(ScriptU3DManualView);
        e.User().answers.push_back(standin::DialogAnswer::Choose(e.w.files.file("model")));
        ASSERT_TRUE(e.ChooseExport());
        EXPECT_TRUE(e.w.messages.empty()) << "no failure shown";
        files[i] = testsupport::ReadFile(e.w.files.file("model.u3d"));
    }
    ASSERT_GT(files[0].size(), 1000u);
    EXPECT_TRUE(files[0] == files[1]) << files[0].size() << " and " << files[1].size() << " bytes";
}

TEST(U3DExportEndToEndFailure, AFolderThatIsNotThereSaysCouldNotExport)
{
    exporttest::ExportWorld e(viewertest::Mode::kSharedObject);
    ASSERT_TRUE(e.placed);
    e.Dialogs().QueueModalScript(ScriptU3DManualView);
    e.User().answers.push_back(standin::DialogAnswer::Choose(e.w.files.file("missing") + "/model"));
    e.w.AnswerMessage();
    ASSERT_TRUE(e.ChooseExport());
    ASSERT_EQ(1u, e.w.messages.size());
    EXPECT_EQ("Could Not Export", e.w.messages[0].message);
    EXPECT_EQ(std::vector<std::string>{"Cancel"}, e.w.messages[0].buttons);
    EXPECT_EQ((std::vector<std::string>{"cube.box"}), FolderEntries(e.w.files.path()));
}

INSTANTIATE_TEST_SUITE_P(Modes, U3DExportEndToEnd,
                         ::testing::Values(viewertest::Mode::kSharedObject, viewertest::Mode::kInProcess),
                         [](const ::testing::TestParamInfo<viewertest::Mode>& info) {
                             return info.param == viewertest::Mode::kInProcess ? "InProcess" : "SharedObject";
                         });

}  // namespace u3dexport
