// The U3D export through the export settings (QX_ExportSettings::ExportU3D
// and Export for file type 1): the model turned upright and standing on the
// origin, the manual view, the overlap mode the settings choose, and a
// failed export.
#include <gtest/gtest.h>

#include "plugins/viewer3d/core/QX_ExportSettings.h"
#include "u3d_export_fixture.h"

namespace u3dexport {

// The folded tuck-end cube with a tilted up vector, and export settings for
// it with the manual view of yaw 30, pitch 20 and field of view 35.
class U3DSettingsCube {
public:
    // The order of steps matters: the design is written to a file, loaded from it, its carton
    // tilted, and only then handed to the settings. A load that gives no D3_Carton leaves carton
    // null, so a test checks it before dereferencing it.
    U3DSettingsCube() : viewCamera(400, 400, 45)
    {
        cartons::TuckEndOptions cube;
        cube.width = cube.depth = cube.height = 60;
        const std::string path = folder.file("cube.box");
        // The temporary stream closes at the end of this statement, so the whole design is on disk
        // when the next line loads it.
        std::ofstream(path, std::ios::binary) << cartons::tuckEndDesign(cube).bytes;
        holder = std::make_unique<QX_LoadedModel>(path.c_str());
        carton = dynamic_cast<D3_Carton*>(holder->model);
        if (carton) {
            // The squared length is 0.09 + 1 + 0.04 = 1.13, so dividing by about 1.063 gives a
            // unit vector clearly off +y, and an export that skipped the turn would show.
            const D3_Vector tilt(0.3, 1, 0.2);
            carton->SetUpVector((1 / std::sqrt(D3_Dot(tilt, tilt))) * tilt);
        }
        settings = std::make_unique<QX_ExportSettings>(holder->model, &viewCamera);
        // The switch comes first so that the values below hold whatever it sets.
        settings->SwitchToU3D();
        settings->includeArtwork = false;
        settings->viewFromWindow = false;
        settings->yaw = ManualView::kYaw;
        settings->pitch = ManualView::kPitch;
        settings->fieldOfView = ManualView::kFieldOfView;
    }

    // Members are destroyed in reverse order: settings goes first, while the model and viewCamera
    // it was given by pointer still exist, and folder goes last.
    testsupport::TempDir folder;
    D3_EulerCamera viewCamera;
    std::unique_ptr<QX_LoadedModel> holder;
    D3_Carton* carton = nullptr;
    std::unique_ptr<QX_ExportSettings> settings;
};

TEST(U3DExportSettings, TurnedModelStandsOnTheOriginSeenFromTheManualView)
{
    U3DSettingsCube cube;
    ASSERT_NE(cube.carton, nullptr);
    const std::string path = cube.folder.file("settings.u3d");
    ASSERT_EQ(cube.settings->ExportU3D(path.c_str(), nullptr), 0);
    const u3dtest::Walk walk = WalkExported(path);

    D3_Solid* exported = cube.settings->GetExportSolid();
    ASSERT_NE(exported, static_cast<D3_Solid*>(cube.carton));
    EXPECT_TRUE(exported->upVector.IsNear(D3_Vector(0, 1, 0), 0));
    const u3dtest::MeshContents* outside = MeshOf(walk, "Outside");
    const u3dtest::MeshContents* inside = MeshOf(walk, "Inside");
    ASSERT_NE(outside, nullptr);
    ASSERT_NE(inside, nullptr);
    CheckSide(*exported, *outside, false, 1, nullptr);
    CheckSide(*exported, *inside, true, 1, nullptr);
    // Positions are x, y, z triples, so 3 * i + 1 picks the height of each one.
    float lowest = 1e9f;
    for (uint32_t i = 0; i < outside->positionCount; ++i)
        lowest = std::min(lowest, outside->positions[3 * i + 1]);
    EXPECT_NEAR(lowest, 0, 1e-7);

    D3_Vector centre;
    double radius = 0;
    exported->GetBoundingSphere(centre, radius);
    // The expected view uses the sphere and floor of the exported solid, not of the tilted carton,
    // because turning the model can move both.
    CheckCameraNode(
        walk, EulerViewAboutY(ManualView::kYaw, ManualView::kPitch, ManualView::kFieldOfView, centre, radius),
        FloorPointOf(*exported), 35.0f);
}

TEST(U3DExportSettings, OverlapModeFollowsAvoidArtifacts)
{
    const struct {
        const char* what;
        bool avoidArtifacts;
        int32_t overlapMode;
    } cases[] = {
        {"avoid artifacts: the visible triangles of the artifact-free copy", true, 1},
        {"artifacts kept: every shown side of the turned copy", false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        U3DSettingsCube cube;
        ASSERT_NE(cube.carton, nullptr);
        cube.settings->avoidArtifacts = c.avoidArtifacts;
        const std::string path = cube.folder.file("overlap.u3d");
        ASSERT_EQ(cube.settings->ExportU3D(path.c_str(), nullptr), 0);
        const u3dtest::Walk walk = WalkExported(path);
        D3_Solid* exported = cube.settings->GetExportSolid();
        // Comparing the pointer test with the flag checks both directions: the artifact-free copy
        // is used when asked for and not used otherwise.
        EXPECT_EQ(exported == cube.settings->rotatedArtifactFreeCopy, c.avoidArtifacts);
        const u3dtest::MeshContents* outside = MeshOf(walk, "Outside");
        ASSERT_NE(outside, nullptr);
        CheckSide(*exported, *outside, false, c.overlapMode, nullptr);
        if (!c.avoidArtifacts) {
            EXPECT_GT(TakenOf(*exported, false, 2).size(), TakenOf(*exported, false, 1).size())
                << "the two modes must differ for the case to tell them apart";
        }
    }
}

TEST(U3DExportSettings, ExportOfFileTypeOneWritesOrReportsFailure)
{
    // Export reports success as true, while ExportU3D in the tests above reports it as 0.
    U3DSettingsCube cube;
    const std::string path = cube.folder.file("export.u3d");
    EXPECT_TRUE(cube.settings->Export(path.c_str(), nullptr));
    const u3dtest::Walk walk = WalkExported(path);
    EXPECT_EQ(walk.nodes.count("Outside"), 1u);

    testsupport::TempDir target;
    EXPECT_FALSE(cube.settings->Export(target.file("no such folder/export.u3d").c_str(), nullptr));
    // An empty listing shows both that the missing folder was not created and that no partial file
    // stayed behind.
    EXPECT_TRUE(FolderEntries(target.path()).empty());
    EXPECT_EQ(U3DShutDown(), U3D_E_NOT_STARTED);
}

}  // namespace u3dexport
