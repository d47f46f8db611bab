// The 3D solid view item in a palette of the stand-in dialog manager: the
// mouse gestures and the hooks they reach, turning and zooming the camera,
// taking a solid, and what the control shows (the rendered picture through
// the image's A, R, G, B memory, frame and caption, or frame and caption
// only when it cannot render).
#include "carton3d/view/JQADM_3DSolidViewer.h"
#include "carton3d/D3_Solid.h"
#include "framework/dialogs/control_dialogs.h"
#include "framework/dialogs/dialog_fixture.h"
#include "gl_fixtures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using standin::AdmItem;
using standin::DialogDriver;
using standin::Raster;

// Logs each hook it reaches, then does what the base does.
class RecordingViewer : public JQADM_3DSolidViewer {
public:
    using JQADM_3DSolidViewer::JQADM_3DSolidViewer;

    void OnDoubleClick(int32_t x, int32_t y) override
    {
        Log("double " + Point(x, y));
        JQADM_3DSolidViewer::OnDoubleClick(x, y);
    }
    void OnClick(int32_t x, int32_t y, bool option, bool shift) override
    {
        Log("click " + Point(x, y) + (option ? " option" : "") + (shift ? " shift" : ""));
        JQADM_3DSolidViewer::OnClick(x, y, option, shift);
    }
    void BeginDrag(int32_t x0, int32_t y0, int32_t x, int32_t y, bool command, bool shift) override
    {
        Log("begin " + Point(x0, y0) + " " + Point(x, y) + (command ? " command" : "") +
            (shift ? " shift" : ""));
        JQADM_3DSolidViewer::BeginDrag(x0, y0, x, y, command, shift);
    }
    void Drag(int32_t x0, int32_t y0, int32_t x, int32_t y) override
    {
        Log("drag " + Point(x0, y0) + " " + Point(x, y));
        JQADM_3DSolidViewer::Drag(x0, y0, x, y);
    }
    void EndDrag(int32_t x0, int32_t y0, int32_t x, int32_t y) override
    {
        Log("end " + Point(x0, y0) + " " + Point(x, y));
        JQADM_3DSolidViewer::EndDrag(x0, y0, x, y);
    }

    std::vector<std::string> log;

private:
    static std::string Point(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
    void Log(const std::string& line) { log.push_back(line); }
};

constexpr int kLeft = 10, kTop = 10;

class ViewItemTest : public dlgtest::DialogTest {
protected:
    // A palette with one viewer of w x h at (kLeft, kTop).
    void Open(int w, int h)
    {
        palette.build = [&, w, h](dlgtest::BuiltPalette& p) {
            viewer = new RecordingViewer(&p);
            viewer->SetSize(w, h);
            viewer->MoveTo(kLeft, kTop);
        };
        dialog = Manager().DialogOf(palette.Create("View", 3));
        ASSERT_NE(nullptr, dialog);
        palette.SetSize(kLeft + w + 160, kTop + h + 40);
        driver = std::make_unique<DialogDriver>(Manager(), dialog);
        item = Manager().ItemOf(viewer->GetItemRef());
        ASSERT_NE(nullptr, item);
        const ADMRect bounds = viewer->GetBoundsRect();
        ASSERT_EQ(w, bounds.right - bounds.left);
        ASSERT_EQ(h, bounds.bottom - bounds.top);
        viewer->UpdateSize();
    }
    void TearDown() override
    {
        if (palette.GetDialogRef())
            palette.Destroy();
        dlgtest::DialogTest::TearDown();
    }
    void ShowBox(double upX = 0, double upY = 1, double upZ = 0)
    {
        glfixtures::BuildPanelBox(box, 30, 20, 15);
        box.upVector = D3_Vector(upX, upY, upZ);
        viewer->SetSolid(&box);
    }
    Raster Picture()
    {
        Raster picture;
        std::string error;
        EXPECT_TRUE(Manager().DrawDialog(dialog, &picture, &error)) << error;
        return picture;
    }
    // A pixel of the control, in its own coordinates.
    static uint32_t At(const Raster& picture, int x, int y)
    {
        return picture.At(kLeft + x, kTop + y) & 0xFFFFFF;
    }
    // The dialog's background, beside the control.
    uint32_t Beside(const Raster& picture) const
    {
        const ADMRect bounds = viewer->GetBoundsRect();
        return picture.At(bounds.right + 80, (bounds.top + bounds.bottom) / 2) & 0xFFFFFF;
    }

    dlgtest::BuiltPalette palette;
    standin::AdmDialog* dialog = nullptr;
    std::unique_ptr<DialogDriver> driver;
    RecordingViewer* viewer = nullptr;
    AdmItem* item = nullptr;
    D3_Solid box;
};

TEST_F(ViewItemTest, DraggingTurnsTheCameraAQuarterDegreePerPixel)
{
    Open(120, 100);
    ShowBox();
    const struct {
        const char* what;
        double startYaw;
        std::vector<ADMPoint> points;
        double yaw, pitch;
        bool changed;
    } cases[] = {
        {"40 px right", 45, {{20, 20}, {40, 20}, {60, 20}}, 55, 0, true},
        {"40 px left, past 0", 5, {{60, 20}, {40, 20}, {20, 20}}, 355, 0, true},
        {"400 px down clamps", 45, {{20, 20}, {20, 420}}, 45, 90, true},
        {"400 px up clamps", 45, {{20, 420}, {20, 20}}, 45, -90, true},
        {"4 px is a click", 45, {{20, 20}, {24, 24}}, 45, 0, false},
        {"5 px is a drag", 45, {{20, 20}, {25, 20}}, 46.25, 0, true},
    };
    for (const auto& c : cases) {
        viewer->camera.SetAngles(c.startYaw, 0);
        palette.changes.clear();
        ASSERT_TRUE(driver->Drag(item, c.points)) << c.what;
        EXPECT_DOUBLE_EQ(c.yaw, viewer->camera.yaw) << c.what;
        EXPECT_DOUBLE_EQ(c.pitch, viewer->camera.pitch) << c.what;
        const bool changed =
            std::find(palette.changes.begin(), palette.changes.end(), viewer) != palette.changes.end();
        EXPECT_EQ(c.changed, changed) << c.what;
    }
}

TEST_F(ViewItemTest, GesturesReachTheirHooks)
{
    Open(120, 100);
    ShowBox();
    const struct {
        const char* what;
        std::vector<ADMPoint> points;
        uint32_t modifiers;
        bool doubleClick;
        std::vector<std::string> log;
    } cases[] = {
        {"click with option and shift",
         {{10, 10}, {14, 6}},
         kADMOptionKeyModifier | kADMShiftKeyModifier,
         false,
         {"click 14,6 option shift"}},
        {"drag with command",
         {{10, 10}, {15, 10}, {20, 12}},
         kADMCommandKeyModifier,
         false,
         {"begin 10,10 15,10 command", "drag 10,10 15,10", "drag 10,10 20,12", "end 10,10 20,12",
          "drag 10,10 20,12"}},
        {"drag with shift",
         {{10, 10}, {10, 3}},
         kADMShiftKeyModifier,
         false,
         {"begin 10,10 10,3 shift", "drag 10,10 10,3", "end 10,10 10,3", "drag 10,10 10,3"}},
        // A double-click that ends a drag goes to OnDoubleClick; the drag
        // ends without EndDrag.
        {"double-click mid-drag",
         {{10, 10}, {30, 10}},
         0,
         true,
         {"begin 10,10 30,10", "drag 10,10 30,10", "double 30,10"}},
        // The next press clears the drag left over.
        {"then a click", {{50, 50}}, 0, false, {"click 50,50"}},
    };
    for (const auto& c : cases) {
        viewer->log.clear();
        ASSERT_TRUE(driver->Drag(item, c.points, c.modifiers, c.doubleClick)) << c.what;
        EXPECT_EQ(c.log, viewer->log) << c.what;
    }
    // The track procedure is attached again after every event.
    EXPECT_NE(nullptr, ADMKit_Item()->GetTrackProc(viewer->GetItemRef()));
}

TEST_F(ViewItemTest, TakingASolid)
{
    Open(120, 100);
    viewer->camera.SetAngles(100, 20);
    ShowBox(0, 2, 0);
    EXPECT_TRUE(viewer->camera.up.IsNear(D3_Vector(0, 1, 0), 0));
    D3_Vector centre;
    double radius = 0;
    box.GetBoundingSphere(centre, radius);
    EXPECT_TRUE(viewer->camera.target.IsNear(centre, 0));
    EXPECT_EQ(radius, viewer->camera.radius);
    EXPECT_DOUBLE_EQ(viewer->camera.GetFitDistance(), viewer->camera.distance);
    EXPECT_EQ(100, viewer->camera.yaw);
    EXPECT_EQ(20, viewer->camera.pitch);
    EXPECT_EQ(120, viewer->camera.width);
    EXPECT_EQ(100, viewer->camera.height);

    // The same solid again with an unchanged up vector: re-targeted, but no
    // new picture asked for.
    box.upVector = D3_Vector(0, 1, 0);
    viewer->SetSolid(&box);
    Picture();
    Picture();
    EXPECT_FALSE(viewer->needsRender);
    viewer->camera.distance = 7;
    viewer->SetSolid(&box);
    EXPECT_DOUBLE_EQ(viewer->camera.GetFitDistance(), viewer->camera.distance);
    EXPECT_FALSE(viewer->needsRender);
    // A new up vector asks for one.
    box.upVector = D3_Vector(0, 0, 1);
    viewer->SetSolid(&box);
    EXPECT_TRUE(viewer->needsRender);
    EXPECT_TRUE(viewer->camera.up.IsNear(D3_Vector(0, 0, 1), 0));
}

TEST_F(ViewItemTest, Zooming)
{
    Open(120, 100);
    ShowBox();
    const struct {
        double from;
        bool in;
        double to;
    } cases[] = {{55, true, 50}, {30, true, 50}, {200, true, 190}, {30, false, 40}, {500, false, 510}};
    for (const auto& c : cases) {
        viewer->camera.distance = c.from;
        viewer->needsRender = false;
        c.in ? viewer->ZoomIn() : viewer->ZoomOut();
        EXPECT_EQ(c.to, viewer->camera.distance) << c.from << (c.in ? " in" : " out");
        EXPECT_TRUE(viewer->needsRender);
    }
    viewer->SetZoom(2);
    EXPECT_DOUBLE_EQ(viewer->camera.GetFitDistance() / 2, viewer->camera.distance);
    viewer->SetZoom(0);
    EXPECT_DOUBLE_EQ(viewer->camera.GetFitDistance() / 2, viewer->camera.distance);
}

TEST_F(ViewItemTest, ShowsTheRenderedPictureWithFrameAndCaption)
{
    Open(256, 256);
    box.SetTexture(glfixtures::NewCheckerboard(20), true);
    ShowBox();
    viewer->camera.SetAngles(30, 25);
    viewer->options.diffuseLevel = 0.6;
    viewer->options.outlines = true;
    std::snprintf(viewer->caption, sizeof viewer->caption, "%s", "Closed box");
    // The first draw makes the image and context, the next renders.
    Raster first = Picture();
    EXPECT_TRUE(viewer->needsRender);
    EXPECT_EQ(Beside(first), At(first, 128, 128)) << "nothing rendered yet";
    EXPECT_EQ(0u, At(first, 0, 128)) << "the frame";
    ASSERT_NE(nullptr, viewer->context);
    EXPECT_TRUE(viewer->context->valid);
    EXPECT_TRUE(viewer->context->argb);

    testsupport::TempDir folder;
    const std::string actual = folder.file("view_item.png");
    std::string error;
    ASSERT_TRUE(Manager().DrawToPng(dialog, actual, &error)) << error;
    EXPECT_FALSE(viewer->needsRender);
    EXPECT_EQ(1024, viewer->maxTextureSize);
    const testsupport::ImageCheck check =
        testsupport::CompareWithReference(actual, glfixtures::ReferencePath("view_item.png"));
    EXPECT_TRUE(check.ok) << check.message;

    // The same picture as own memory gives, inside the frame.
    Raster shown = Picture();
    D3_OffscreenContext own(256, 256);
    ASSERT_TRUE(own.Begin());
    glColor4f(1, 1, 1, 1);
    box.Render(viewer->camera, viewer->options);
    own.End();
    const glfixtures::Pixels expected = glfixtures::ReadContext(own);
    int differing = 0;
    for (int y = 1; y < 256 - 15; ++y)
        for (int x = 1; x < 255; ++x)
            differing += At(shown, x, y) != glfixtures::At(expected, x, y);
    EXPECT_EQ(0, differing);
    EXPECT_EQ(0u, At(shown, 0, 100));
    EXPECT_EQ(0u, At(shown, 255, 100));
    EXPECT_EQ(0u, At(shown, 100, 0));
    EXPECT_EQ(0u, At(shown, 100, 255));

    // A new size: the first draw only makes the new context, the next renders.
    viewer->SetSize(200, 150);
    viewer->UpdateSize();
    Raster resized = Picture();
    EXPECT_TRUE(viewer->needsRender);
    EXPECT_EQ(200, viewer->context->width);
    EXPECT_EQ(0u, At(resized, 199, 75));
    Picture();
    EXPECT_FALSE(viewer->needsRender);
}

TEST_F(ViewItemTest, WithoutAContextOnlyFrameAndCaption)
{
    Open(120, 100);
    ShowBox();
    viewer->options.ghost = true;
    std::snprintf(viewer->caption, sizeof viewer->caption, "%s", "Ghost");
    Picture();  // makes the image and context
    offglFailNextCreation();
    viewer->ReleaseContext();
    Picture();  // the new context fails
    ASSERT_NE(nullptr, viewer->context);
    EXPECT_FALSE(viewer->context->valid);
    Picture();  // and is not tried again
    EXPECT_FALSE(viewer->context->valid);
    EXPECT_FALSE(viewer->needsRender);
    const D3_OffscreenContext* failed = viewer->context;
    const Raster shown = Picture();
    // Not tried again while the size stays.
    EXPECT_EQ(failed, viewer->context);
    EXPECT_FALSE(viewer->needsRender);
    // Frame, white caption band with black text, nothing rendered.
    EXPECT_EQ(0u, At(shown, 0, 50));
    EXPECT_EQ(0u, At(shown, 119, 50));
    EXPECT_EQ(0xFFFFFFu, At(shown, 110, 92));
    int dark = 0;
    for (int y = 86; y < 99; ++y)
        for (int x = 5; x < 40; ++x)
            dark += (At(shown, x, y) & 0xFF) < 0x80;
    EXPECT_GT(dark, 10) << "caption text";
    EXPECT_EQ(Beside(shown), At(shown, 60, 40));
}

TEST_F(ViewItemTest, WithoutAnImageOnlyTheFrame)
{
    Open(120, 100);
    ShowBox();
    host.FailCall("Create", -108, 1);
    Picture();  // no image: a context over no memory, not valid
    ASSERT_NE(nullptr, viewer->context);
    EXPECT_FALSE(viewer->context->valid);
    EXPECT_EQ(nullptr, viewer->image);
    const Raster shown = Picture();
    EXPECT_FALSE(viewer->needsRender);
    EXPECT_EQ(0u, At(shown, 0, 50));
    EXPECT_EQ(Beside(shown), At(shown, 60, 50));
    // Released (a hidden palette shown again), it renders.
    viewer->ReleaseContext();
    Picture();
    const Raster rendered = Picture();
    EXPECT_TRUE(viewer->context->valid);
    EXPECT_NE(Beside(rendered), At(rendered, 60, 50));
}

TEST_F(ViewItemTest, WithoutASolidTheMouseDoesNothing)
{
    Open(120, 100);
    ASSERT_TRUE(driver->Drag(item, {{10, 10}, {60, 10}}));
    EXPECT_TRUE(viewer->log.empty());
    EXPECT_EQ(45, viewer->camera.yaw);
    const Raster shown = Picture();
    EXPECT_EQ(nullptr, viewer->context);
    EXPECT_EQ(0u, At(shown, 0, 50));
    // The inside is the dialog's background, as beside the control.
    EXPECT_EQ(Beside(shown), At(shown, 60, 50));
}

}  // namespace
