// The 3D fold view on the carton of the 100 x 50 x 30 basic box in the
// fold test dialog: pictures at every fold 90, 135 and 180 degrees from
// the side and from the top, selected hinges in red over everything,
// outline-only drawing, picking hinges by their projected lines, the
// selection gestures (click, shift-click, option-click, rubber band), and
// the 2D and 3D zoom with the cursors the 2D modes show. A recording page
// stands in for the fold-angles page; it rebuilds the carton as the
// carton model builds it from the fold session.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "carton3d/D3_Carton.h"
#include "carton3d/QX_FoldCalls.h"
#include "carton3d/QX_LoadedModel.h"
#include "fold_dialog_fixture.h"
#include "plugins/boxtoolkit/ui/QX_3DFoldViewer.h"
#include "plugins/boxtoolkit/ui/QX_FoldAnglesPage.h"
#include "plugins/shared/DistanceToSegment.h"
#include "support/fold_box_fixtures.h"

namespace {

constexpr int16_t kFold3DLeft = 10, kFold3DTop = 10, kFold3DWidth = 760, kFold3DHeight = 500;

// Records what the view asks of its page and rebuilds the carton from the
// session's current angles.
class Fold3DRecordingPage : public QX_FoldAnglesPage {
public:
    FoldSession* session = nullptr;
    QX_3DFoldViewer* view = nullptr;
    std::unique_ptr<D3_Carton> model;
    std::vector<std::string> calls;
    float shownAngle = -1;

    void UpdateAngleControls() override { calls.push_back("update"); }
    void SetAngleControls(float engineAngle) override
    {
        calls.push_back("set");
        shownAngle = engineAngle;
    }
    void RebuildSolid() override
    {
        calls.push_back("rebuild");
        Build();
    }
    void Build()
    {
        auto carton = std::make_unique<D3_Carton>();
        int base = foldBasePanel(session);
        if (base <= 0)
            base = 1;
        foldFromPanel(session, base);
        EXPECT_TRUE(
            QX_AddFoldedPanels(carton.get(), session, QX_FoldEngineCalls(), foldPanelCount(session), base));
        view->SetSolid(carton.get());
        model = std::move(carton);
    }
};

class Fold3DViewTest : public folddialog::FoldDialogTest {
protected:
    // Opens the basic box, folds every fold to the engine angle and runs the
    // dialog with the view and the page; the script ends the dialog.
    void RunView(float angle, std::function<void(standin::DialogDriver&)> script)
    {
        const std::string path = tmp.file("box.box");
        foldboxes::WriteBasicBox(path);
        OpenDesign(path);
        ASSERT_EQ(0, foldCompute(&session));
        foldSetAllAngles(&session, angle);
        page.session = &session;
        dialog = std::make_unique<folddialog::FoldTestDialog>();
        dialog->onCreate = [&](folddialog::FoldTestDialog& d) {
            view = new QX_3DFoldViewer(&d, &session, &page);
            view->SetBoundsRect(
                {kFold3DTop, kFold3DLeft, kFold3DTop + kFold3DHeight, kFold3DLeft + kFold3DWidth});
            view->UpdateSize();
            page.view = view;
            // As the angles page sets the view up.
            view->options.outlines = true;
            int base = foldBasePanel(&session);
            view->HighlightBasePanel(base > 0 ? base : 1);
            page.Build();
        };
        RunDialog(*dialog, [&](standin::DialogDriver& driver) {
            item = Record(view);
            script(driver);
            dialog->EndModal(0, false);
        });
    }

    void Look(double yaw, double pitch)
    {
        view->camera.SetAngles(yaw, pitch);
        Refresh();
    }
    void Refresh()
    {
        view->needsRender = true;
        if (const ADMItemSuite* items = ADMKit_Item())
            items->Invalidate(view->GetItemRef());
    }
    standin::Raster Picture(standin::DialogDriver& driver)
    {
        standin::Raster picture;
        driver.Settle();
        driver.Update(&picture);
        return picture;
    }

    // The hinge of fold n placed in 3D.
    bool Hinge(int n, D3_Vector& a, D3_Vector& b)
    {
        FoldLineInfo line{};
        float s[3], e[3];
        if (!foldGetFoldLine(&session, n, &line) || !foldGetFoldLineEnds(&session, &line, 1, s, e))
            return false;
        a = D3_Vector(s[0], s[1], s[2]);
        b = D3_Vector(e[0], e[1], e[2]);
        return true;
    }
    // A model point's pixel, item-local (floor of the projection).
    bool ItemPixel(const D3_Vector& p, int& x, int& y)
    {
        double px = 0, py = 0;
        if (!view->camera.ProjectToPixel(p, px, py))
            return false;
        x = int(std::floor(px));
        y = int(std::floor(py));
        return true;
    }
    static uint32_t Rgb(const standin::Raster& picture, int x, int y)
    {
        return picture.At(kFold3DLeft + x, kFold3DTop + y) & 0xFFFFFF;
    }
    // The middle of fold n on the screen, item-local.
    ADMPoint HingeMiddle(int n)
    {
        double a[2], b[2];
        EXPECT_TRUE(view->GetFoldLineOnScreen(n, a, b)) << n;
        return {int16_t(std::lround((a[0] + b[0]) / 2)), int16_t(std::lround((a[1] + b[1]) / 2))};
    }
    float EngineAngle(int n)
    {
        FoldLineInfo line{};
        float angle = -1;
        EXPECT_TRUE(foldGetFoldLine(&session, n, &line));
        EXPECT_TRUE(foldGetAngleOfLine(&session, &line, &angle));
        return angle;
    }
    // Where the pixel's ray meets the plane through the camera's target
    // square to the view, worked out from the camera's own ray.
    D3_Vector OnViewPlane(double x, double y)
    {
        D3_Vector eye, direction, right, up, back;
        view->camera.GetPixelRay(x, y, eye, direction, true);
        view->camera.GetFrame(eye, right, up, back);
        const double k = D3_Dot(view->camera.target - eye, back) / D3_Dot(direction, back);
        return eye + k * direction;
    }

    std::unique_ptr<folddialog::FoldTestDialog> dialog;
    Fold3DRecordingPage page;
    QX_3DFoldViewer* view = nullptr;
    standin::AdmItem* item = nullptr;
};

::testing::AssertionResult Fold3DColourNear(uint32_t rgb, int r, int g, int b, int tolerance)
{
    const int pr = rgb >> 16 & 0xFF, pg = rgb >> 8 & 0xFF, pb = rgb & 0xFF;
    if (std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance && std::abs(pb - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << pr << ", " << pg << ", " << pb << ") is not (" << r << ", "
                                         << g << ", " << b << ") +- " << tolerance;
}

}  // namespace

// The carton at every fold 90, 135 and 180, from yaw 45 and from the top,
// on its mirror floor. Probes: the model's centre is drawn over, the view's
// corner is background, the floor lies under the lowest vertex.
TEST_F(Fold3DViewTest, SnapshotsFromTheSideAndFromTheTop)
{
    for (float angle : {90.0f, 135.0f, 180.0f}) {
        SCOPED_TRACE(angle);
        foldCleanup(&session);
        foldInit(&session);
        page.model.reset();
        RunView(angle, [&](standin::DialogDriver& driver) {
            view->PlaceFloor();
            const D3_Vector up = page.model->upVector;
            double lowest = 1e30;
            for (D3_Surface* surface : page.model->surfaces)
                for (int32_t i = 0; i < surface->triangleCount; ++i)
                    for (const D3_Vertex* v :
                         {surface->triangles[i].a, surface->triangles[i].b, surface->triangles[i].c})
                        lowest = std::min(lowest, D3_Dot(v->position, up));
            EXPECT_EQ(0.25, view->options.floorReflection);
            EXPECT_TRUE(view->options.floorNormal.IsNear(up, 0));
            EXPECT_NEAR(lowest, view->options.floorOffset, 1e-9);

            const std::string name = "fold3d_" + std::to_string(int(angle));
            const struct {
                const char* suffix;
                double yaw, pitch;
            } views[] = {{"_side", 45, 0}, {"_top", 180, -90}};
            for (const auto& v : views) {
                Look(v.yaw, v.pitch);
                const standin::Raster picture = Picture(driver);
                int cx = 0, cy = 0;
                ASSERT_TRUE(ItemPixel(view->camera.target, cx, cy));
                EXPECT_NE(0xFFFFFFu, Rgb(picture, cx, cy)) << v.suffix << ": the model covers its centre";
                EXPECT_EQ(0xFFFFFFu, Rgb(picture, 3, 3)) << v.suffix << ": background in the corner";
                ExpectSnapshot(driver, name + v.suffix);
            }
        });
    }
}

// Every selected hinge shows red at its middle, also where a panel lies
// between it and the eye.
TEST_F(Fold3DViewTest, SelectedHingesAreRedEvenBehindPanels)
{
    RunView(90, [&](standin::DialogDriver& driver) {
        Look(45, 20);
        view->SelectAll();
        ASSERT_EQ(std::vector<std::string>{"update"}, page.calls);
        const int folds = foldFoldCount(&session);
        ASSERT_GT(folds, 3);
        ASSERT_EQ(size_t(folds), view->selection.size());
        const standin::Raster picture = Picture(driver);
        int hidden = 0;
        for (int n = 1; n <= folds; ++n) {
            D3_Vector a, b;
            ASSERT_TRUE(Hinge(n, a, b));
            const D3_Vector middle = 0.5 * (a + b);
            int x = 0, y = 0;
            ASSERT_TRUE(ItemPixel(middle, x, y));
            EXPECT_TRUE(Fold3DColourNear(Rgb(picture, x, y), 255, 0, 0, 8)) << "fold " << n;
            // Is a panel nearer to the eye on the way to the middle?
            D3_Vector eye, right, up, back;
            view->camera.GetFrame(eye, right, up, back);
            D3_Vector toMiddle = middle - eye;
            const double distance = std::sqrt(D3_Dot(toMiddle, toMiddle));
            D3_Surface* surface = nullptr;
            D3_Triangle* triangle = nullptr;
            const double hit = page.model->RayIntersect(eye, (1 / distance) * toMiddle, surface, triangle);
            if (surface && hit < distance - 1)
                ++hidden;
        }
        EXPECT_GT(hidden, 0) << "some hinge lies behind a panel";
    });
}

// Outline-only: a panel's middle shows the background, its border lines
// are drawn; with faces it shows the face, and the flag without outlines
// draws faces as usual.
TEST_F(Fold3DViewTest, OutlineOnlyDrawsBorderLinesWithoutFaces)
{
    RunView(180, [&](standin::DialogDriver& driver) {
        Look(180, -90);
        // A panel other than the highlighted base: its centre and the middle
        // of one of its edges.
        D3_Surface* panel = page.model->surfaces.back();
        D3_Vector centre;
        for (int32_t i = 0; i < panel->triangleCount; ++i)
            centre = centre + (1.0 / (3 * panel->triangleCount)) *
                                  (panel->triangles[i].a->position + panel->triangles[i].b->position +
                                   panel->triangles[i].c->position);
        int cx = 0, cy = 0;
        ASSERT_TRUE(ItemPixel(centre, cx, cy));

        const struct {
            bool outlines, outlineOnly, faceShown;
        } cases[] = {{true, true, false}, {true, false, true}, {false, true, true}};
        for (const auto& c : cases) {
            view->options.outlines = c.outlines;
            view->options.outlineOnly = c.outlineOnly;
            Refresh();
            const standin::Raster picture = Picture(driver);
            if (c.faceShown)
                EXPECT_NE(0xFFFFFFu, Rgb(picture, cx, cy)) << c.outlines << c.outlineOnly;
            else
                EXPECT_EQ(0xFFFFFFu, Rgb(picture, cx, cy));
            if (c.outlines) {
                // Every hinge is an edge of two panels: a dark pixel at or
                // beside each hinge's middle.
                for (int n = 1; n <= foldFoldCount(&session); ++n) {
                    const ADMPoint m = HingeMiddle(n);
                    bool dark = false;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            dark = dark || Fold3DColourNear(Rgb(picture, m.h + dx, m.v + dy), 0, 0, 0, 60);
                    EXPECT_TRUE(dark) << "outline at fold " << n;
                }
            }
        }
    });
}

// Picking: each hinge's projected middle picks it; where two hinges meet
// the lower number wins; 10 pixels across a hinge is too far, 9 is not; an
// end behind the eye gives no line.
TEST_F(Fold3DViewTest, FoldLineAtPicksTheNearestHinge)
{
    RunView(90, [&](standin::DialogDriver&) {
        Look(30, 25);
        const int folds = foldFoldCount(&session);
        std::vector<std::array<double, 4>> lines;
        for (int n = 1; n <= folds; ++n) {
            double a[2], b[2];
            ASSERT_TRUE(view->GetFoldLineOnScreen(n, a, b));
            lines.push_back({a[0], a[1], b[0], b[1]});
        }
        // The independent distance: perpendicular on the segment, else far.
        auto distanceTo = [&](double x, double y, const std::array<double, 4>& l) {
            const long double vx = l[2] - l[0], vy = l[3] - l[1];
            const long double t = ((x - l[0]) * vx + (y - l[1]) * vy) / (vx * vx + vy * vy);
            if (t < 0 || t > 1)
                return 1e6L;
            return std::hypot(x - (l[0] + t * vx), y - (l[1] + t * vy));
        };
        int farTested = 0, nearTested = 0;
        for (int n = 1; n <= folds; ++n) {
            const auto& l = lines[n - 1];
            const double mx = (l[0] + l[2]) / 2, my = (l[1] + l[3]) / 2;
            // The pick takes whole pixels: pick at the rounded middle, and
            // expect the nearest line there.
            const int px = int(std::lround(mx)), py = int(std::lround(my));
            int expected = 0;
            long double best = 0;
            for (int k = 1; k <= folds; ++k) {
                const long double d = distanceTo(px, py, lines[k - 1]);
                if (expected == 0 || d < best) {
                    expected = k;
                    best = d;
                }
            }
            EXPECT_EQ(best < 10 ? expected : 0, view->FoldLineAt(px, py)) << n;
            EXPECT_EQ(n, expected) << "a middle is nearest its own hinge";

            // Straight across the hinge from its middle.
            const double length = std::hypot(l[2] - l[0], l[3] - l[1]);
            const double nx = -(l[3] - l[1]) / length, ny = (l[2] - l[0]) / length;
            for (double offset : {8.5, -8.5, 10.5, -10.5}) {
                const int ix = int(std::lround(mx + offset * nx)), iy = int(std::lround(my + offset * ny));
                int nearestFold = 0;
                long double nearest = 1e6;
                for (int k = 1; k <= folds; ++k) {
                    const long double d = distanceTo(ix, iy, lines[k - 1]);
                    if (nearestFold == 0 || d < nearest) {
                        nearestFold = k;
                        nearest = d;
                    }
                }
                EXPECT_EQ(nearest < 10 ? nearestFold : 0, view->FoldLineAt(ix, iy)) << n << " at " << offset;
                if (nearest >= 10)
                    ++farTested;
                else if (std::fabs(offset) < 10 && nearestFold == n)
                    ++nearTested;
            }
        }
        EXPECT_GT(farTested, 0);
        EXPECT_GT(nearTested, 0);
    });
}

// Where two hinges are exactly equally near the lower number wins. Exact
// ties come from hinges meeting at a corner seen square from the top with
// the camera's target on that corner: both project onto whole pixel lines
// through the view's centre.
TEST_F(Fold3DViewTest, PickingTieGoesToTheLowerNumber)
{
    RunView(180, [&](standin::DialogDriver&) {
        Look(180, -90);
        const int folds = foldFoldCount(&session);
        int ties = 0;
        for (int corner = 1; corner <= folds; ++corner) {
            D3_Vector a, b;
            ASSERT_TRUE(Hinge(corner, a, b));
            for (const D3_Vector& end : {a, b}) {
                view->camera.target = end;
                std::vector<std::array<AIRealPoint, 2>> lines;
                for (int n = 1; n <= folds; ++n) {
                    double s[2], e[2];
                    ASSERT_TRUE(view->GetFoldLineOnScreen(n, s, e));
                    lines.push_back({AIRealPoint{s[0], s[1]}, AIRealPoint{e[0], e[1]}});
                }
                for (int y = kFold3DHeight / 2 - 8; y <= kFold3DHeight / 2 + 8; ++y)
                    for (int x = kFold3DWidth / 2 - 8; x <= kFold3DWidth / 2 + 8; ++x) {
                        const AIRealPoint p = {double(x), double(y)};
                        double best = 1e30;
                        std::vector<int> nearest;
                        for (int n = 1; n <= folds; ++n) {
                            const double d = DistanceToSegment(p, lines[n - 1][0], lines[n - 1][1]);
                            if (d < best) {
                                best = d;
                                nearest = {n};
                            } else if (d == best) {
                                nearest.push_back(n);
                            }
                        }
                        if (best < 10 && nearest.size() > 1) {
                            ASSERT_EQ(nearest.front(), view->FoldLineAt(x, y)) << x << "," << y;
                            ++ties;
                        }
                    }
            }
        }
        EXPECT_GT(ties, 0) << "the square view gives exact ties";
    });
}

TEST_F(Fold3DViewTest, HingeWithAnEndBehindTheEyeIsNotPicked)
{
    RunView(90, [&](standin::DialogDriver&) {
        D3_Vector a, b;
        ASSERT_TRUE(Hinge(1, a, b));
        // The eye on the hinge's middle: one end ahead, the other behind
        // for a view direction that is not square to the hinge.
        view->camera.target = 0.5 * (a + b);
        view->camera.distance = 0;
        bool oneBehind = false;
        for (double yaw = 0; yaw < 360 && !oneBehind; yaw += 15) {
            view->camera.SetAngles(yaw, 10);
            D3_Vector eye, right, up, back;
            view->camera.GetFrame(eye, right, up, back);
            const bool firstAhead = D3_Dot(a - eye, back) < -1e-3;
            const bool secondAhead = D3_Dot(b - eye, back) < -1e-3;
            oneBehind = firstAhead != secondAhead;
        }
        ASSERT_TRUE(oneBehind);
        double s[2], e[2];
        EXPECT_FALSE(view->GetFoldLineOnScreen(1, s, e));
        for (int y = 0; y < kFold3DHeight; y += 5)
            for (int x = 0; x < kFold3DWidth; x += 5)
                ASSERT_NE(1, view->FoldLineAt(x, y)) << x << "," << y;
    });
}

// Click, shift-click, option-click through the mouse in 3D mode.
TEST_F(Fold3DViewTest, ClickGesturesSelectAndCopyAngles)
{
    RunView(135, [&](standin::DialogDriver& driver) {
        Look(30, 25);
        FoldLineInfo line{};
        ASSERT_TRUE(foldGetFoldLine(&session, 1, &line));
        ASSERT_TRUE(foldSetAngleOfLine(&session, &line, 90));
        const ADMPoint one = HingeMiddle(1), two = HingeMiddle(2), three = HingeMiddle(3);
        ASSERT_EQ(1, view->FoldLineAt(one.h, one.v));
        ASSERT_EQ(2, view->FoldLineAt(two.h, two.v));
        ASSERT_EQ(3, view->FoldLineAt(three.h, three.v));

        // Option-click with nothing selected changes nothing.
        page.calls.clear();
        ASSERT_TRUE(driver.Drag(item, {one}, kADMOptionKeyModifier));
        EXPECT_TRUE(page.calls.empty());
        EXPECT_NEAR(135, EngineAngle(2), 1e-4);

        const struct {
            ADMPoint at;
            uint32_t modifiers;
            std::vector<int32_t> selection;
        } clicks[] = {
            {two, 0, {2}},
            {three, kADMShiftKeyModifier, {2, 3}},
            {two, kADMShiftKeyModifier, {3}},
            {one, kADMShiftKeyModifier, {3, 1}},
            {{2, 2}, kADMShiftKeyModifier, {3, 1}},
            {two, 0, {2}},
            {{2, 2}, 0, {}},
            {three, 0, {3}},
        };
        for (const auto& c : clicks) {
            page.calls.clear();
            ASSERT_TRUE(driver.Drag(item, {c.at}, c.modifiers));
            EXPECT_EQ(c.selection, view->selection) << c.at.h << "," << c.at.v;
            EXPECT_EQ(std::vector<std::string>{"update"}, page.calls);
        }

        // Option-click on fold 1 gives its 90 to the selection (fold 3).
        page.calls.clear();
        ASSERT_TRUE(driver.Drag(item, {one}, kADMOptionKeyModifier));
        EXPECT_NEAR(90, EngineAngle(3), 1e-4);
        EXPECT_NEAR(135, EngineAngle(2), 1e-4);
        EXPECT_EQ((std::vector<std::string>{"rebuild", "set"}), page.calls);
        EXPECT_EQ(90, page.shownAngle);
        EXPECT_EQ(std::vector<int32_t>{3}, view->selection) << "option-click keeps the selection";

        // While the page animates the mouse does nothing.
        page.animating = true;
        page.calls.clear();
        ASSERT_TRUE(driver.Drag(item, {two}));
        EXPECT_EQ(std::vector<int32_t>{3}, view->selection);
        EXPECT_TRUE(page.calls.empty());
        page.animating = false;
    });
}

// Setting and reading the selection's angle: negative angles wrap into
// [0, 360) in one step, a non-finite one is flat.
TEST_F(Fold3DViewTest, SelectedAngleWraps)
{
    RunView(135, [&](standin::DialogDriver&) {
        float angle = 0;
        EXPECT_FALSE(view->SetSelectedAngle(90));
        EXPECT_FALSE(view->GetSelectedAngle(angle));
        int32_t first = 0;
        EXPECT_FALSE(view->GetFirstSelected(first));
        view->ToggleSelection(0, false);
        EXPECT_TRUE(view->selection.empty());
        view->ToggleSelection(2, false);
        view->ToggleSelection(4, true);
        ASSERT_TRUE(view->GetFirstSelected(first));
        EXPECT_EQ(2, first);
        const struct {
            float given, engine;
        } cases[] = {{90, 90},
                     {-90, 270},
                     {-450, 270},
                     {-360, 0},
                     {-1e30f, std::fmod(-1e30f, 360.0f) + 360},
                     {NAN, 180},
                     {INFINITY, 180},
                     {-INFINITY, 180},
                     {270, 270}};
        for (const auto& c : cases) {
            ASSERT_TRUE(view->SetSelectedAngle(c.given)) << c.given;
            EXPECT_NEAR(c.engine, EngineAngle(2), 1e-3) << c.given;
            EXPECT_NEAR(c.engine, EngineAngle(4), 1e-3) << c.given;
            ASSERT_TRUE(view->GetSelectedAngle(angle));
            EXPECT_NEAR(c.engine, angle, 1e-3);
        }
        // A fold that does not exist stops the setting.
        view->selection = {2, 99, 4};
        EXPECT_FALSE(view->SetSelectedAngle(100));
        EXPECT_NEAR(100, EngineAngle(2), 1e-3);
        EXPECT_NEAR(270, EngineAngle(4), 1e-3);
    });
}

// The 2D rubber band: ends inside or a crossing selects, shift toggles.
TEST_F(Fold3DViewTest, RubberBandSelectsEndsInsideAndCrossings)
{
    RunView(180, [&](standin::DialogDriver& driver) {
        page.mode2D = true;
        Look(180, -90);
        view->FitInView();
        const int folds = foldFoldCount(&session);
        std::vector<std::array<double, 4>> lines;
        for (int n = 1; n <= folds; ++n) {
            double a[2], b[2];
            ASSERT_TRUE(view->GetFoldLineOnScreen(n, a, b));
            lines.push_back({a[0], a[1], b[0], b[1]});
        }
        // The band around hinge 1 with 3 pixels to spare takes hinge 1 and
        // every hinge that reaches into the band.
        const auto& l = lines[0];
        const int left = int(std::floor(std::min(l[0], l[2]))) - 3,
                  right = int(std::ceil(std::max(l[0], l[2]))) + 3;
        const int top = int(std::floor(std::min(l[1], l[3]))) - 3,
                  bottom = int(std::ceil(std::max(l[1], l[3]))) + 3;
        auto touches = [&](const std::array<double, 4>& s) {
            // Sampled along the hinge: some point inside the band (edges
            // included). Hinges here are long straight lines across panels.
            for (int i = 0; i <= 1000; ++i) {
                const double x = s[0] + (s[2] - s[0]) * i / 1000, y = s[1] + (s[3] - s[1]) * i / 1000;
                if (x >= left && x <= right && y >= top && y <= bottom)
                    return true;
            }
            return false;
        };
        std::vector<int32_t> expected;
        for (int n = 1; n <= folds; ++n)
            if (touches(lines[n - 1]))
                expected.push_back(n);
        ASSERT_EQ(1, expected.front());
        ASSERT_TRUE(driver.Drag(item, {{int16_t(left), int16_t(top)},
                                       {int16_t((left + right) / 2), int16_t((top + bottom) / 2)},
                                       {int16_t(right), int16_t(bottom)}}));
        std::vector<int32_t> got = view->selection;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(expected, got);

        // A thin band across the middle of hinge 1, its ends outside: the
        // crossing selects it; with shift a second time it goes again.
        const ADMPoint middle = HingeMiddle(1);
        const double dx = l[2] - l[0], dy = l[3] - l[1];
        const bool vertical = std::fabs(dx) < std::fabs(dy);
        const ADMPoint from = vertical ? ADMPoint{int16_t(middle.h - 8), int16_t(middle.v - 1)}
                                       : ADMPoint{int16_t(middle.h - 1), int16_t(middle.v - 8)};
        const ADMPoint to = vertical ? ADMPoint{int16_t(middle.h + 8), int16_t(middle.v + 1)}
                                     : ADMPoint{int16_t(middle.h + 1), int16_t(middle.v + 8)};
        ASSERT_TRUE(driver.Drag(item, {from, to}));
        EXPECT_EQ(std::vector<int32_t>{1}, view->selection);
        ASSERT_TRUE(driver.Drag(item, {from, to}, kADMShiftKeyModifier));
        EXPECT_TRUE(view->selection.empty());
        ASSERT_TRUE(driver.Drag(item, {from, to}, kADMShiftKeyModifier));
        EXPECT_EQ(std::vector<int32_t>{1}, view->selection);
        // An empty corner: nothing, and shift keeps what there was.
        ASSERT_TRUE(driver.Drag(item, {{2, 2}, {12, 12}}, kADMShiftKeyModifier));
        EXPECT_EQ(std::vector<int32_t>{1}, view->selection);
        ASSERT_TRUE(driver.Drag(item, {{2, 2}, {12, 12}}));
        EXPECT_TRUE(view->selection.empty());
    });
}

// 3D: ten levels from the fit distance down to the target.
TEST_F(Fold3DViewTest, ZoomLevels3D)
{
    RunView(90, [&](standin::DialogDriver&) {
        Look(45, 0);
        const double fit = view->camera.GetFitDistance();
        for (int level = 9; level >= -1; --level) {
            view->ZoomIn();
            EXPECT_NEAR(fit * std::max(level, 0) / 10.0, view->camera.distance, 1e-12) << level;
        }
        for (int level = 1; level <= 11; ++level) {
            view->ZoomOut();
            EXPECT_NEAR(fit * std::min(level, 10) / 10.0, view->camera.distance, 1e-12) << level;
        }
        view->zoomLevel3D = 4;
        view->ApplyZoom();
        EXPECT_NEAR(fit * 0.4, view->camera.distance, 1e-12);
    });
}

// 2D: steps of 1.5 until the near plane would cut the model, which lowers
// the limit and shows cursor 16033.
TEST_F(Fold3DViewTest, ZoomSteps2DAndTheNearPlaneLimit)
{
    RunView(180, [&](standin::DialogDriver& driver) {
        page.mode2D = true;
        Look(180, -90);
        view->FitInView();
        const double fit = view->camera.GetFitDistance();
        const double radius = view->camera.radius;
        double factor = 1;
        bool limited = false;
        for (int step = 0; step < 30 && !limited; ++step) {
            view->ZoomIn();
            factor = std::min(1500.0, factor * 1.5);
            const double distance = fit / factor;
            // The near plane: distance - radius, or far / 100 when that is not
            // ahead of the eye.
            double nearPlane = distance - radius;
            if (nearPlane <= 0)
                nearPlane = (distance + radius) / 100;
            if (nearPlane > distance) {
                const double kept = std::max(1.0, fit / nearPlane - 5);
                EXPECT_NEAR(kept, view->zoomFactor2D, 1e-9);
                EXPECT_NEAR(kept, view->maxZoomFactor2D, 1e-9);
                EXPECT_NEAR(fit / kept, view->camera.distance, 1e-9);
                EXPECT_EQ(kQX_CursorZoomLimit, driver.CursorID(item));
                limited = true;
            } else {
                EXPECT_NEAR(factor, view->zoomFactor2D, 1e-9) << step;
                EXPECT_NEAR(distance, view->camera.distance, 1e-9) << step;
            }
        }
        EXPECT_TRUE(limited);
        const double top = view->zoomFactor2D;
        view->ZoomOut();
        EXPECT_NEAR(top / 1.5, view->zoomFactor2D, 1e-9);
        for (int i = 0; i < 40; ++i)
            view->ZoomOut();
        EXPECT_EQ(1, view->zoomFactor2D);
        EXPECT_NEAR(fit, view->camera.distance, 1e-9);
    });
}

// The 2D modifier modes: cursors, a zoom click at the point, panning with
// the space bar, and command + key 224 fitting the view again.
TEST_F(Fold3DViewTest, ModifierModesZoomAtThePointPanAndFit)
{
    RunView(180, [&](standin::DialogDriver& driver) {
        page.mode2D = true;
        Look(180, -90);
        view->FitInView();
        const uint32_t space = kADMSpaceKeyModifier, command = kADMCommandKeyModifier,
                       option = kADMOptionKeyModifier;
        using standin::TrackEvent;
        const ADMPoint centre = {kFold3DWidth / 2, kFold3DHeight / 2};
        const ADMPoint beside = {int16_t(centre.h + 120), int16_t(centre.v + 70)};

        // Hovering shows each mode's cursor (factor 1: zooming out is at its
        // limit).
        const struct {
            uint32_t modifiers;
            int32_t cursor;
        } hovers[] = {{space | command, kQX_CursorZoomIn},
                      {space | command | option, kQX_CursorZoomLimit},
                      {space, kQX_CursorPan},
                      {0, kQX_CursorStandard},
                      {command, kQX_CursorStandard}};
        for (const auto& h : hovers) {
            driver.KeyStroke(item, 0, h.modifiers, centre);
            EXPECT_EQ(h.cursor, driver.CursorID(item)) << h.modifiers;
        }

        // A zoom-in click beside the centre: the factor grows by 1.5 and
        // the design point under the click comes to the centre.
        const D3_Vector under = OnViewPlane(beside.h, beside.v);
        ASSERT_TRUE(driver.Drag(item, {beside}, space | command));
        EXPECT_NEAR(1.5, view->zoomFactor2D, 1e-12);
        EXPECT_EQ(kQX_CursorZoomIn, driver.CursorID(item));
        double x = 0, y = 0;
        ASSERT_TRUE(view->camera.ProjectToPixel(under, x, y));
        EXPECT_NEAR(centre.h, x, 1.5);
        EXPECT_NEAR(centre.v, y, 1.5);
        EXPECT_FALSE(dialog->changedItems.empty()) << "the zoom is reported to the dialog";

        // A zoom-in band: the factor grows by the band's fit into the view
        // and the band's centre comes to the centre.
        const ADMPoint bandFrom = {200, 150}, bandTo = {299, 189};
        const double bandFactor = std::min(double(kFold3DWidth) / 100, double(kFold3DHeight) / 40);
        const D3_Vector bandMiddle = OnViewPlane(250, 170);
        ASSERT_TRUE(driver.Drag(item, {bandFrom, {250, 170}, bandTo}, space | command));
        EXPECT_NEAR(1.5 * bandFactor, view->zoomFactor2D, 1e-9);
        ASSERT_TRUE(view->camera.ProjectToPixel(bandMiddle, x, y));
        // Pixels are indices and the centres edges: within half a pixel of
        // the view before the zoom, grown by the zoom.
        EXPECT_NEAR(centre.h, x, 0.75 * view->zoomFactor2D);
        EXPECT_NEAR(centre.v, y, 0.75 * view->zoomFactor2D);
        EXPECT_TRUE(view->selection.empty()) << "a zoom band selects nothing";
        for (int i = 0; i < 10; ++i)
            view->ZoomOut();

        // Zooming out there again: factor back to 1 and the out cursor at
        // its limit.
        ASSERT_TRUE(driver.Drag(item, {centre}, space | command | option));
        EXPECT_NEAR(1, view->zoomFactor2D, 1e-12);
        EXPECT_EQ(kQX_CursorZoomLimit, driver.CursorID(item));

        // Panning: the design point under the mouse follows it.
        const ADMPoint start = {300, 200}, end = {360, 240};
        const D3_Vector grabbed = OnViewPlane(start.h, start.v);
        std::vector<TrackEvent> drag = {{kADMButtonDownAction, start, space, 0},
                                        {kADMMouseMovedDownAction, {330, 220}, space, 0},
                                        {kADMMouseMovedDownAction, end, space, 0}};
        ASSERT_TRUE(driver.TrackScript(item, drag));
        EXPECT_EQ(kQX_CursorPanHeld, driver.CursorID(item));
        ASSERT_TRUE(driver.TrackScript(item, {{kADMButtonUpAction, end, space, 0}}));
        EXPECT_EQ(kQX_CursorPan, driver.CursorID(item));
        ASSERT_TRUE(view->camera.ProjectToPixel(grabbed, x, y));
        EXPECT_NEAR(end.h, x, 1.5);
        EXPECT_NEAR(end.v, y, 1.5);
        EXPECT_TRUE(view->selection.empty()) << "panning selects nothing";

        // Command + key 224 fits the view again.
        driver.KeyStroke(item, kQX_FitInViewKey, command, centre);
        EXPECT_EQ(0, view->panOffset[0]);
        EXPECT_EQ(0, view->panOffset[1]);
        EXPECT_EQ(1, view->zoomFactor2D);
        EXPECT_TRUE(view->camera.target.IsNear(view->viewCentre, 1e-9));
    });
}

// While the page animates the view draws through the interpolated camera:
// at its end the picture is camera B's. The view deletes a camera the page
// left behind when it goes (the leak check would report it otherwise).
TEST_F(Fold3DViewTest, DrawsThroughTheInterpolatedCamera)
{
    RunView(90, [&](standin::DialogDriver& driver) {
        Look(45, 0);
        D3_EulerCamera side(100, 100, 45), top(100, 100, 45);
        side.CopyFrom(view->camera);
        const standin::Raster sidePicture = Picture(driver);
        Look(180, -90);
        top.CopyFrom(view->camera);
        const standin::Raster topPicture = Picture(driver);

        auto differing = [&](const standin::Raster& a, const standin::Raster& b) {
            int count = 0;
            for (int y = 0; y < kFold3DHeight; ++y)
                for (int x = 0; x < kFold3DWidth; ++x) {
                    const uint32_t p = Rgb(a, x, y), q = Rgb(b, x, y);
                    for (int shift : {0, 8, 16})
                        if (std::abs(int(p >> shift & 0xFF) - int(q >> shift & 0xFF)) > 8) {
                            ++count;
                            break;
                        }
                }
            return count;
        };
        ASSERT_GT(differing(sidePicture, topPicture), 1000) << "the two views differ";

        view->interpolatedCamera = new D3_InterpolatedCamera(&side, &top, side.GetFitDistance(), 1);
        Refresh();
        EXPECT_LE(differing(Picture(driver), topPicture), 20) << "at t = 1 the view is camera B's";
        view->interpolatedCamera->blend = 0.5;
        Refresh();
        const standin::Raster halfWay = Picture(driver);
        EXPECT_GT(differing(halfWay, topPicture), 1000);
        EXPECT_GT(differing(halfWay, sidePicture), 1000);
    });
}

// The band of a 2D select drag is drawn while the button is down and gone
// after it; each mode's drawing resets the other mode's zoom.
TEST_F(Fold3DViewTest, RubberBandDrawnDuringTheDragAndZoomStatesReset)
{
    RunView(180, [&](standin::DialogDriver& driver) {
        page.mode2D = true;
        Look(180, -90);
        view->FitInView();
        // An empty corner of the view, left of the net.
        using standin::TrackEvent;
        ASSERT_TRUE(driver.TrackScript(item, {{kADMButtonDownAction, {30, 30}, 0, 0},
                                              {kADMMouseMovedDownAction, {80, 60}, 0, 0},
                                              {kADMMouseMovedDownAction, {120, 100}, 0, 0}}));
        standin::Raster picture = Picture(driver);
        EXPECT_TRUE(Fold3DColourNear(Rgb(picture, 30, 65), 0, 0, 0, 60)) << "the band's left edge";
        EXPECT_TRUE(Fold3DColourNear(Rgb(picture, 29, 65), 0, 0, 0, 60)) << "and one pixel out";
        EXPECT_TRUE(Fold3DColourNear(Rgb(picture, 75, 100), 0, 0, 0, 60)) << "the band's bottom edge";
        EXPECT_EQ(0xFFFFFFu, Rgb(picture, 75, 65)) << "inside the band";
        ASSERT_TRUE(driver.TrackScript(item, {{kADMButtonUpAction, {120, 100}, 0, 0}}));
        picture = Picture(driver);
        EXPECT_EQ(0xFFFFFFu, Rgb(picture, 30, 65)) << "no band after the release";

        view->zoomLevel3D = 4;
        Refresh();
        Picture(driver);
        EXPECT_EQ(10, view->zoomLevel3D);

        page.mode2D = false;
        view->panOffset[0] = 5;
        view->panOffset[1] = -5;
        view->zoomFactor2D = 3;
        Refresh();
        Picture(driver);
        EXPECT_EQ(0, view->panOffset[0]);
        EXPECT_EQ(0, view->panOffset[1]);
        EXPECT_EQ(1, view->zoomFactor2D);
    });
}
