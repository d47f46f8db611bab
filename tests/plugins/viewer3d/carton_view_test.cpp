// The carton view on the folded cube, driven with the mouse through the
// stand-in dialog manager: picking panels and cycling through those behind,
// clearing the pick on empty space, the rubber band and the double click
// that fit the document window, the rotation a pick asks for, the render
// options each model gets, and what the view draws over the model (the
// selected panel's outline, the document's stored guides), checked against
// the carton's own geometry and a reference picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "carton3d/D3_Guide.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/host/admhost.h"
#include "platform/host/preferences.h"
#include "plugins/viewer3d/ui/QX_DrawPanelAnnotator.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"
#include "carton_view_fixture.h"
#include "palette_fixture.h"

namespace {

using cartonview::CubeWorld;

constexpr int kViewW = 400, kViewH = 450;
constexpr int kCentreX = kViewW / 2, kCentreY = kViewH / 2;
constexpr double kPointsPerMm = 72.0 / 25.4;

std::string CartonViewReference(const std::string& name)
{
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + "reference/" + name + ".png";
}

standin::Raster CartonViewPicture(CubeWorld& c)
{
    standin::Raster picture;
    std::string error;
    // A view drawn for the first time at a size only makes its image; the
    // next drawing renders.
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_TRUE(standin::Dialogs(c.w.host).DrawDialog(c.dialog, &picture, &error)) << error;
    return picture;
}

bool IsRed(uint32_t pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r > 150 && g < 110 && b < 110;
}

bool IsGreen(uint32_t pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return g > 150 && r < 110 && b < 110;
}

// Whether a pixel within `reach` of (x, y) passes the test.
template <class Test>
bool AnyNear(const standin::Raster& picture, double x, double y, int reach, Test test)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (test(picture.At(int(std::lround(x)) + dx, int(std::lround(y)) + dy) & 0xFFFFFF))
                return true;
    return false;
}

// The midpoint of the panel's edge that lies highest along the model's up.
D3_Vector TopEdgeMiddle(D3_Flap* flap, const D3_Vector& up)
{
    D3_Vector best(0, 0, 0);
    double height = -1e300;
    for (int32_t i = 0; i < flap->Get3DEdgeCount(); ++i) {
        D3_Vector a, b;
        flap->Get3DEdge(i, a, b);
        const D3_Vector middle = 0.5 * (a + b);
        if (D3_Dot(middle, up) > height) {
            height = D3_Dot(middle, up);
            best = middle;
        }
    }
    return best;
}

// The document window's centre and zoom.
struct WindowState {
    double h, v, zoom;
};

WindowState WindowOf(CubeWorld& c)
{
    return {c.Window().centre.h, c.Window().centre.v, c.Window().zoom};
}

void Click(CubeWorld& c, int x, int y, uint32_t modifiers = 0)
{
    c.driver->Drag(c.item, {{int16_t(x), int16_t(y)}}, modifiers);
}

// The design angle the panel in the middle of the view needs to read
// upright, from its geometry: the picture's up direction carried onto the
// panel's flat layout. -1 when no panel's middle lies under the centre.
int UprightAngleAtCentre(CubeWorld& c)
{
    const std::vector<D3_Flap*> onRay = cartonview::PanelsOnRay(*c.view, *c.carton, kCentreX, kCentreY);
    if (onRay.empty())
        return -1;
    D3_Vector eye, right, up, back;
    c.view->camera.GetFrame(eye, right, up, back);
    double du = 0, dv = 0;
    cartonview::FlatDirection(onRay.front(), up, &du, &dv);
    return cartonview::UprightAngle(du, dv);
}

// Looking straight down on the cube's top, the four yaws show it turned
// four ways; each needs its own design angle.
constexpr double kTopPitch = 90;

// Turns the camera (looking down on the top) to where the panel in the
// middle needs the design angle `target`; false when no yaw does.
bool TurnToNeed(CubeWorld& c, int target)
{
    for (double yaw : {0.0, 90.0, 180.0, 270.0}) {
        c.view->camera.SetAngles(yaw, kTopPitch);
        if (UprightAngleAtCentre(c) == target)
            return true;
    }
    return false;
}

TEST(CartonView, ClickPicksOptionClickCyclesEmptySpaceClears)
{
    CubeWorld c;
    ASSERT_NE(nullptr, c.carton);
    ASSERT_TRUE(c.Open(kViewW, kViewH));
    const std::vector<D3_Flap*> onRay = cartonview::PanelsOnRay(*c.view, *c.carton, kCentreX, kCentreY);
    ASSERT_EQ(2u, onRay.size()) << "looking square on at a side: the front and the back panel";
    D3_Flap* front = onRay[0];
    D3_Flap* back = onRay[1];
    QX_DrawPanelAnnotator* annotator = c.w.Viewer()->GetPanelAnnotator();
    ASSERT_NE(nullptr, annotator);
    // The palette is shown, so that it follows the pick: "Turn Box..." is
    // there for a selected panel of a carton only.
    c.w.Viewer()->GetPalette()->Show();
    standin::AdmEntry* turnBox = palettetest::FlyoutEntry(palettetest::FindPalette(c.w.host), "Turn Box...");
    ASSERT_NE(nullptr, turnBox);

    const struct {
        const char* what;
        int x, y;
        uint32_t modifiers;
        D3_Flap* selected;
    } steps[] = {
        {"centre click: the front panel", kCentreX, kCentreY, 0, front},
        {"again without option: kept", kCentreX, kCentreY, 0, front},
        {"option-click: the panel behind", kCentreX, kCentreY, kADMOptionKeyModifier, back},
        {"option-click again: round to the front", kCentreX, kCentreY, kADMOptionKeyModifier, front},
        {"option-click once more: behind again", kCentreX, kCentreY, kADMOptionKeyModifier, back},
        {"empty space: nothing", 3, 3, 0, nullptr},
        {"option-click with nothing selected: the nearest", kCentreX, kCentreY, kADMOptionKeyModifier, front},
        {"empty space with option: nothing", 3, kViewH - 3, kADMOptionKeyModifier, nullptr},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        Click(c, step.x, step.y, step.modifiers);
        EXPECT_EQ(step.selected, c.carton->selectedFlap);
        EXPECT_EQ(step.selected, annotator->GetPanel());
        EXPECT_EQ(step.selected ? c.carton : nullptr, annotator->GetModel());
        EXPECT_TRUE(c.view->needsRender);
        EXPECT_EQ(step.selected != nullptr, turnBox->enabled);
        if (step.selected) {
            EXPECT_EQ(c.view->ComputePanelRotation(step.x, step.y), c.view->panelRotation);
        }
    }
}

TEST(CartonView, PanelRotationIsTheUprightDesignAngleWhateverTheCurrentOne)
{
    CubeWorld c;
    ASSERT_NE(nullptr, c.carton);
    ASSERT_TRUE(c.Open(kViewW, kViewH));
    standin::Art* data = viewertest::PlacementArt(*c.doc);
    std::vector<int> fromTop;
    for (double pitch : {0.0, kTopPitch}) {
        for (double yaw : {0.0, 90.0, 180.0, 270.0}) {
            c.view->camera.SetAngles(yaw, pitch);
            const int expected = UprightAngleAtCentre(c);
            ASSERT_GE(expected, 0) << "yaw " << yaw << ", pitch " << pitch;
            if (pitch == kTopPitch)
                fromTop.push_back(expected);
            for (int angle : {0, 90, 180, 270}) {
                data->tags["QPF_CG_MvdAngle"] = std::to_string(angle);
                EXPECT_EQ(expected, c.view->ComputePanelRotation(kCentreX, kCentreY))
                    << "yaw " << yaw << ", pitch " << pitch << ", design angle " << angle;
            }
            data->tags["QPF_CG_MvdAngle"] = "0";
            EXPECT_EQ(-1, c.view->ComputePanelRotation(2, 2)) << "a pixel off the model";
        }
    }
    std::sort(fromTop.begin(), fromTop.end());
    EXPECT_EQ((std::vector<int>{0, 90, 180, 270}), fromTop) << "the top seen four ways needs four turns";
}

TEST(CartonView, RubberBandFitsSevenTimesWhatItsMiddleCovers)
{
    CubeWorld c;
    ASSERT_NE(nullptr, c.carton);
    ASSERT_TRUE(c.Open(kViewW, kViewH));
    ASSERT_TRUE(TurnToNeed(c, 0));
    c.view->SetSolid(c.carton);
    const WindowState before = WindowOf(c);

    // A band whose middle misses the model (its corners do not matter).
    c.driver->Drag(c.item, {{2, 2}, {30, 30}, {60, 60}}, kADMCommandKeyModifier);
    EXPECT_FALSE(c.view->rubberBandActive);
    EXPECT_EQ(before.h, WindowOf(c).h);
    EXPECT_EQ(before.v, WindowOf(c).v);
    EXPECT_EQ(before.zoom, WindowOf(c).zoom);
    EXPECT_EQ("0", viewertest::PlacementArt(*c.doc)->tags["QPF_CG_MvdAngle"]);

    // A square band of 101 pixels round the middle of the front panel: its
    // four sample points span a tenth of it, and 7 times that is fitted.
    const int half = 50;
    const std::vector<ADMPoint> band = {{int16_t(kCentreX - half), int16_t(kCentreY - half)},
                                        {int16_t(kCentreX), int16_t(kCentreY)},
                                        {int16_t(kCentreX + half), int16_t(kCentreY + half)}};
    // While the band is dragged it is shown: a red frame round it.
    c.driver->Track(c.item, kADMButtonDownAction, band[0], kADMCommandKeyModifier);
    c.driver->Track(c.item, kADMMouseMovedDownAction, band[2], kADMCommandKeyModifier);
    ASSERT_TRUE(c.view->rubberBandActive);
    EXPECT_EQ(kCentreX - half, c.view->bandLeft);
    EXPECT_EQ(kCentreX + half + 1, c.view->bandRight);
    EXPECT_EQ(kCentreY - half, c.view->bandTop);
    EXPECT_EQ(kCentreY + half + 1, c.view->bandBottom);
    const standin::Raster shown = CartonViewPicture(c);
    EXPECT_TRUE(IsRed(shown.At(kCentreX - half, kCentreY) & 0xFFFFFF)) << "the band's left edge";
    EXPECT_TRUE(IsRed(shown.At(kCentreX - half - 1, kCentreY) & 0xFFFFFF)) << "and the frame outside it";
    c.driver->Track(c.item, kADMButtonUpAction, band[2], kADMCommandKeyModifier);
    EXPECT_FALSE(c.view->rubberBandActive);

    // The front panel faces the eye square on: one pixel there is
    // 2 d tan(fov / 2) / height millimetres at its depth d.
    const std::vector<D3_Flap*> onRay = cartonview::PanelsOnRay(*c.view, *c.carton, kCentreX, kCentreY);
    ASSERT_FALSE(onRay.empty());
    D3_Vector eye, right, up, backAxis;
    c.view->camera.GetFrame(eye, right, up, backAxis);
    const double depth = -D3_Dot(cartonview::Centroid(onRay.front()) - eye, backAxis);
    const double pixelMm = 2 * depth * std::tan(c.view->camera.fieldOfView * M_PI / 360) / kViewH;
    const double sampled = (0.1 * (2 * half + 1)) * pixelMm * kPointsPerMm;  // points
    const double fitted = 7 * sampled;
    const double expectedZoom =
        before.zoom * std::min(320 / before.zoom / (fitted + 50), 240 / before.zoom / (fitted + 50));
    EXPECT_NEAR(expectedZoom, WindowOf(c).zoom, expectedZoom * 0.01);

    // Centred on the artwork under the band's middle: the front panel's
    // middle, seen square on.
    const D3_Rect2D flat = onRay.front()->Get2DBounds();
    QX_CadDocument cad;
    double x = 0, y = 0;
    ASSERT_EQ(0, cad.CadToArtwork((flat.xmin + flat.xmax) / 2, (flat.ymin + flat.ymax) / 2, &x, &y));
    EXPECT_NEAR(x, WindowOf(c).h, 1.0);
    EXPECT_NEAR(y, WindowOf(c).v, 1.0);
    EXPECT_EQ("0", viewertest::PlacementArt(*c.doc)->tags["QPF_CG_MvdAngle"]) << "already upright: no turn";
}

TEST(CartonView, DoubleClickFitsThePanelTurningOnlyWhenNeeded)
{
    const struct {
        const char* what;
        int target;  // the design angle the panel under the click needs
    } cases[] = {
        {"upright already: centred and zoomed only", 0},
        {"a quarter turn", 90},
        {"a half turn", 180},
        {"three quarters", 270},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        CubeWorld c;
        ASSERT_NE(nullptr, c.carton);
        ASSERT_TRUE(c.Open(kViewW, kViewH));
        ASSERT_TRUE(TurnToNeed(c, testCase.target));
        c.view->SetSolid(c.carton);
        const WindowState before = WindowOf(c);
        const size_t cursorSets = standin::Cursor(c.w.host).history.size();

        c.driver->DoubleClick(c.item, {int16_t(kCentreX), int16_t(kCentreY)});
        const std::vector<D3_Flap*> onRay = cartonview::PanelsOnRay(*c.view, *c.carton, kCentreX, kCentreY);
        ASSERT_FALSE(onRay.empty());
        EXPECT_EQ(onRay.front(), c.carton->selectedFlap) << "the first click picked it";
        EXPECT_EQ(std::to_string(testCase.target), viewertest::PlacementArt(*c.doc)->tags["QPF_CG_MvdAngle"]);
        if (testCase.target == 0)
            EXPECT_EQ(0u, c.doc->dictionary.count("QX_PREVIEW_ROTATE")) << "not turned";
        else
            EXPECT_EQ(testCase.target, c.doc->dictionary["QX_PREVIEW_ROTATE"]);

        // Centred on the panel's middle in the (turned) artwork; zoomed so
        // that the panel with 50 points more each way fills the window.
        const D3_Rect2D flat = onRay.front()->Get2DBounds();
        QX_CadDocument cad;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ASSERT_EQ(0, cad.CadToArtwork(flat.xmin, flat.ymin, &x1, &y1));
        ASSERT_EQ(0, cad.CadToArtwork(flat.xmax, flat.ymax, &x2, &y2));
        EXPECT_NEAR((x1 + x2) / 2, WindowOf(c).h, 0.01);
        EXPECT_NEAR((y1 + y2) / 2, WindowOf(c).v, 0.01);
        const double w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
        const double expectedZoom =
            before.zoom * std::min(320 / before.zoom / (w + 50), 240 / before.zoom / (h + 50));
        EXPECT_NEAR(expectedZoom, WindowOf(c).zoom, 1e-4);
        // The wait cursor while the document turns and zooms, the arrow after.
        const std::vector<int32_t>& cursors = standin::Cursor(c.w.host).history;
        ASSERT_EQ(cursorSets + 2, cursors.size());
        EXPECT_EQ(-3, cursors[cursors.size() - 2]);
        EXPECT_EQ(-4, cursors.back());
    }
}

TEST(CartonView, DoubleClickOnADesignPlacedTurnedKeepsTheTurnSincePlacement)
{
    CubeWorld c;
    ASSERT_NE(nullptr, c.carton);
    testsupport::WriteFile(c.doc->filePath, "saved by the user\n");
    c.w.host.Broadcast("AI Document Changed Notifier");
    c.w.host.Tick(1);  // the save check first meets the document
    ASSERT_TRUE(c.Open(kViewW, kViewH));
    // Placed at 90; the panel clicked needs 180: a quarter turn.
    viewertest::PlacementArt(*c.doc)->tags["QPF_CG_MvdAngle"] = "90";
    ASSERT_TRUE(TurnToNeed(c, 180));
    c.view->SetSolid(c.carton);
    c.driver->DoubleClick(c.item, {int16_t(kCentreX), int16_t(kCentreY)});
    EXPECT_EQ("180", viewertest::PlacementArt(*c.doc)->tags["QPF_CG_MvdAngle"]);
    EXPECT_EQ(90, c.doc->dictionary["QX_PREVIEW_ROTATE"])
        << "the turn since placement, not the angle reached";

    // Saved while turned: turning back restores the placement angle.
    struct stat info {};
    ASSERT_EQ(0, stat(c.doc->filePath.c_str(), &info));
    struct timespec times[2] = {info.st_atim, info.st_mtim};
    times[1].tv_sec += 1;
    ASSERT_EQ(0, utimensat(AT_FDCWD, c.doc->filePath.c_str(), times, 0));
    standin::Dialogs(c.w.host).QueueAlertAnswer(1);
    c.w.host.Broadcast("AI Document Changed Notifier");
    c.w.host.Tick(1);
    c.w.host.Tick(10);
    EXPECT_EQ(0, c.doc->dictionary["QX_PREVIEW_ROTATE"]);
    EXPECT_EQ("90", viewertest::PlacementArt(*c.doc)->tags["QPF_CG_MvdAngle"]);
}

TEST(CartonView, RenderOptionsFollowTheModel)
{
    CubeWorld c;
    ASSERT_NE(nullptr, c.carton);
    ASSERT_TRUE(c.Open(kViewW, kViewH));
    // Lit, both sides, a floor under the lowest vertex along the up vector.
    const D3_Vector up = c.carton->upVector;
    double lowest = 1e300;
    for (int32_t i = 0; i < c.carton->GetVertexCount(false); ++i)
        lowest = std::min(lowest, D3_Dot(c.carton->GetVertex(i)->position, up));
    EXPECT_FALSE(c.view->options.useReflectionMap);
    EXPECT_DOUBLE_EQ(0.3, c.view->options.diffuseLevel);
    EXPECT_TRUE(c.view->options.drawBackFaces);
    EXPECT_EQ(0, c.view->options.overlapMode);
    EXPECT_EQ(c.carton->flatShading, c.view->options.flatShading);
    EXPECT_DOUBLE_EQ(0.25, c.view->options.floorReflection);
    EXPECT_NEAR(lowest, c.view->options.floorOffset, 1e-9);
    EXPECT_NEAR(up.x, c.view->options.floorNormal.x, 1e-12);
    EXPECT_NEAR(up.y, c.view->options.floorNormal.y, 1e-12);
    EXPECT_NEAR(up.z, c.view->options.floorNormal.z, 1e-12);

    // An up vector stored longer than one (a document's own numbers): the
    // mirror takes it as a direction, the floor under the lowest vertex.
    const D3_Vector keptUp = c.carton->upVector;
    c.carton->upVector = 2.5 * keptUp;
    c.view->SetSolid(c.carton);
    c.carton->upVector = keptUp;
    EXPECT_NEAR(up.x, c.view->options.floorNormal.x, 1e-12);
    EXPECT_NEAR(up.y, c.view->options.floorNormal.y, 1e-12);
    EXPECT_NEAR(up.z, c.view->options.floorNormal.z, 1e-12);
    EXPECT_NEAR(lowest, c.view->options.floorOffset, 1e-9);

    // A model with a reflection map: unlit, front sides, outlines last.
    D3_SphereMap map;
    c.carton->reflectionMap = &map;
    c.view->SetSolid(c.carton);
    c.carton->reflectionMap = nullptr;
    EXPECT_TRUE(c.view->options.useReflectionMap);
    EXPECT_EQ(0, c.view->options.diffuseLevel);
    EXPECT_FALSE(c.view->options.drawBackFaces);
    EXPECT_EQ(2, c.view->options.overlapMode);

    // No model: the options stay, nothing is picked or fitted.
    c.view->SetSolid(nullptr);
    EXPECT_EQ(-1, c.view->ComputePanelRotation(kCentreX, kCentreY));
    EXPECT_EQ(2, c.view->options.overlapMode);
}

TEST(CartonView, SelectedBackPanelOutlineShowsThroughTheFrontFace)
{
    CubeWorld c;
    ASSERT_NE(nullptr, c.carton);
    ASSERT_TRUE(c.Open(kViewW, kViewH));
    const std::vector<D3_Flap*> onRay = cartonview::PanelsOnRay(*c.view, *c.carton, kCentreX, kCentreY);
    ASSERT_EQ(2u, onRay.size());
    double x = 0, y = 0;
    cartonview::Project(*c.view, TopEdgeMiddle(onRay[1], c.view->camera.up), &x, &y);
    ASSERT_GT(y, 0);

    Click(c, kCentreX, kCentreY);
    ASSERT_EQ(onRay[0], c.carton->selectedFlap);
    EXPECT_FALSE(AnyNear(CartonViewPicture(c), x, y, 2, IsRed)) << "the back panel's edge, not selected";

    Click(c, kCentreX, kCentreY, kADMOptionKeyModifier);
    ASSERT_EQ(onRay[1], c.carton->selectedFlap);
    EXPECT_TRUE(AnyNear(CartonViewPicture(c), x, y, 2, IsRed)) << "selected behind the front face";

    testsupport::TempDir folder;
    const std::string actual = folder.file("carton_view_back_panel.png");
    std::string error;
    ASSERT_TRUE(standin::Dialogs(c.w.host).DrawToPng(c.dialog, actual, &error)) << error;
    const testsupport::ImageCheck check =
        testsupport::CompareWithReference(actual, CartonViewReference("carton_view_back_panel"));
    EXPECT_TRUE(check.ok) << check.message;
}

TEST(CartonView, OutlineWidthGrowsWithTheSmallerSide)
{
    const struct {
        int w, h;
        float width;
    } sizes[] = {{300, 300, 1}, {900, 900, 3}, {100, 60, 1}, {900, 450, 1.5f}, {600, 1200, 2}};
    for (const auto& size : sizes) {
        CubeWorld c;
        ASSERT_NE(nullptr, c.carton);
        ASSERT_TRUE(c.Open(size.w, size.h));
        EXPECT_FLOAT_EQ(size.width, c.view->GetOutlineWidth()) << size.w << " x " << size.h;
    }
    // Drawn: the selected front panel's top edge, across its line.
    int measured[2] = {0, 0};
    const int sides[2] = {300, 900};
    for (int i = 0; i < 2; ++i) {
        CubeWorld c;
        ASSERT_TRUE(c.Open(sides[i], sides[i]));
        Click(c, sides[i] / 2, sides[i] / 2);
        ASSERT_NE(nullptr, c.carton->selectedFlap);
        double x = 0, y = 0;
        cartonview::Project(*c.view, TopEdgeMiddle(c.carton->selectedFlap, c.view->camera.up), &x, &y);
        const standin::Raster picture = CartonViewPicture(c);
        for (int dy = -8; dy <= 8; ++dy)
            measured[i] += IsRed(picture.At(int(std::lround(x)), int(std::lround(y)) + dy) & 0xFFFFFF);
    }
    EXPECT_GE(measured[0], 1);
    EXPECT_LE(measured[0], 2) << "one pixel at 300 x 300";
    EXPECT_GE(measured[1], 3) << "three pixels at 900 x 900";
}

// --- Stored guides ---------------------------------------------------------------

struct StoredGuide {
    const char* marker;
    const char* normal;    // null: no tag
    const char* distance;  // null: no tag
};

void AddGuideLayer(CubeWorld& c, const std::vector<StoredGuide>& guides)
{
    standin::DocumentBuilder b(*c.doc);
    standin::Layer* layer = b.AddLayer("3D Guides");
    b.Tag(layer->group, kQPF_LayerTypeTag, "QX_3DGuideLayer");
    for (const StoredGuide& guide : guides) {
        standin::Art* group = b.Group(layer->group, "guide");
        b.Tag(group, "QX_3DGuide", guide.marker);
        if (guide.normal)
            b.Tag(group, "QX_GuideNormal", guide.normal);
        if (guide.distance)
            b.Tag(group, "QX_GuideDistance", guide.distance);
    }
}

// The horizontal plane through the cube's middle, as the tool writes it.
void MiddlePlane(CubeWorld& c, std::string* normal, std::string* distance)
{
    D3_Vector centre;
    double radius = 0;
    c.carton->GetBoundingSphere(centre, radius);
    const D3_Vector up = c.carton->upVector;
    char text[128];
    std::snprintf(text, sizeof text, "%f, %f, %f", up.x, up.y, up.z);
    *normal = text;
    std::snprintf(text, sizeof text, "%f", D3_Dot(centre, up));
    *distance = text;
}

TEST(CartonView, StoredGuidesAreDrawnAndMalformedOnesSkipped)
{
    CubeWorld c;
    ASSERT_NE(nullptr, c.carton);
    std::string normal, distance;
    MiddlePlane(c, &normal, &distance);
    AddGuideLayer(c, {
                         {"QX_3DGuide", "1, 0", "0"},           // two numbers
                         {"QX_3DGuide", "nan, 0, 1", "0"},      // not finite
                         {"QX_3DGuide", "0, 0, 0", "0"},        // no direction
                         {"QX_3DGuide", "0, 1, 0", "far"},      // no number
                         {"QX_3DGuide", "0, 0, 1", "inf"},      // not finite
                         {"QX_3DGuide", "0, 0, 1", nullptr},    // no distance
                         {"QX_3DGuid", normal.c_str(), "1"},    // no guide group
                         {"QX_3DGuide ", normal.c_str(), "2"},  // no guide group
                         {"QX_3DGuide", normal.c_str(), distance.c_str()},
                         {"QX_3DGuide", normal.c_str(), distance.c_str()},  // the same plane again
                     });
    ASSERT_TRUE(c.Open(kViewW, kViewH));
    const standin::Raster picture = CartonViewPicture(c);
    ASSERT_EQ(1u, c.carton->guides.size()) << "only the well-formed plane, once";
    const D3_Guide* guide = c.carton->guides.front();
    EXPECT_NEAR(std::stod(distance), guide->distance, 1e-5);
    EXPECT_FALSE(guide->sections.empty());
    // Seen square on at the middle's height, the plane is the picture's
    // middle row: green where no preference names the host's guide colour.
    EXPECT_TRUE(AnyNear(picture, kCentreX, kCentreY, 2, IsGreen));
    EXPECT_FALSE(AnyNear(picture, kCentreX, kCentreY - 40, 2, IsGreen));

    // With the palette's guides hidden the stored planes are not read.
    c.w.Viewer()->GetPalette()->Show();
    ASSERT_TRUE(palettetest::ChooseFlyout(c.w.host, palettetest::FindPalette(c.w.host), "Hide 3D Guides"));
    c.carton->ClearGuides();
    c.view->needsRender = true;  // the palette re-renders its own view only
    EXPECT_FALSE(AnyNear(CartonViewPicture(c), kCentreX, kCentreY, 2, IsGreen));
    EXPECT_TRUE(c.carton->guides.empty());
    ASSERT_TRUE(palettetest::ChooseFlyout(c.w.host, palettetest::FindPalette(c.w.host), "Show 3D Guides"));

    // The picture from above a corner, the back panel selected: the guide
    // round the walls, the outline through them, the mirrored floor.
    Click(c, kCentreX, kCentreY);
    Click(c, kCentreX, kCentreY, kADMOptionKeyModifier);
    c.view->camera.SetAngles(30, 20);
    c.view->needsRender = true;
    testsupport::TempDir folder;
    const std::string actual = folder.file("carton_view_guide.png");
    std::string error;
    ASSERT_TRUE(standin::Dialogs(c.w.host).DrawToPng(c.dialog, actual, &error)) << error;
    const testsupport::ImageCheck check =
        testsupport::CompareWithReference(actual, CartonViewReference("carton_view_guide"));
    EXPECT_TRUE(check.ok) << check.message;
}

bool IsBlue(uint32_t pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return b > 150 && r < 110 && g < 110;
}

TEST(CartonView, GuidesTakeTheHostsGuideColourWhenItIsStored)
{
    const struct {
        const char* what;
        std::vector<std::pair<const char*, double>> stored;
        bool blue;  // else green
    } cases[] = {
        {"all three stored: that colour",
         {{"Guide/Color/red", 0}, {"Guide/Color/green", 0}, {"Guide/Color/blue", 1}},
         true},
        {"one missing: green", {{"Guide/Color/red", 0}, {"Guide/Color/blue", 1}}, false},
        {"none: green", {}, false},
    };
    for (const auto& colourCase : cases) {
        SCOPED_TRACE(colourCase.what);
        CubeWorld c;
        ASSERT_NE(nullptr, c.carton);
        for (const auto& pref : colourCase.stored) {
            standin::PreferenceValue value;
            value.kind = standin::PreferenceValue::kReal;
            value.real = pref.second;
            standin::SetPreference(c.w.host, "", pref.first, value);
        }
        std::string normal, distance;
        MiddlePlane(c, &normal, &distance);
        AddGuideLayer(c, {{"QX_3DGuide", normal.c_str(), distance.c_str()}});
        ASSERT_TRUE(c.Open(kViewW, kViewH));
        const standin::Raster picture = CartonViewPicture(c);
        EXPECT_EQ(colourCase.blue, AnyNear(picture, kCentreX, kCentreY, 2, IsBlue));
        EXPECT_EQ(!colourCase.blue, AnyNear(picture, kCentreX, kCentreY, 2, IsGreen));
    }
}

}  // namespace
