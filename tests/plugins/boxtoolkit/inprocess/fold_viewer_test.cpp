// The 2D fold view: arcs and Beziers as chords (checked against the circle
// and an independent Bezier evaluation), the fit of the design into the
// view and its inverse, a design with nothing to fit, and the colours the
// rendered picture shows: lines by line type, the picked base panel filled
// half transparent, the artwork texture faint behind it all.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "carton3d/D3_Texture.h"
#include "fold_dialog_fixture.h"
#include "plugins/boxtoolkit/ui/QX_FoldBasePanelPage.h"
#include "plugins/boxtoolkit/ui/QX_FoldViewer.h"
#include "support/fold_box_fixtures.h"

namespace {

using FoldViewerTest = folddialog::FoldDialogTest;

constexpr float kFoldViewerPi = 3.14159265358979f;

// The picture's channels within `tolerance` of (r, g, b).
::testing::AssertionResult FoldViewerColourNear(uint32_t rgb, int r, int g, int b, int tolerance)
{
    const int pr = rgb >> 16 & 0xFF, pg = rgb >> 8 & 0xFF, pb = rgb & 0xFF;
    if (std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance && std::abs(pb - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << pr << ", " << pg << ", " << pb << ") is not (" << r << ", "
                                         << g << ", " << b << ") +- " << tolerance;
}

// A design point's pixel in the dialog's picture.
ADMPoint FoldViewerPixel(const QX_FoldViewer* view, float x, float y)
{
    const AIRealMatrix& m = view->DesignToPixel();
    const ADMRect bounds = view->GetBoundsRect();
    return {int16_t(std::floor(m.a * x + m.c * y + m.tx) + bounds.left),
            int16_t(std::floor(m.b * x + m.d * y + m.ty) + bounds.top)};
}

// The point of the cubic at t by de Casteljau, in long double.
void FoldViewerBezierAt(const float* p, long double t, long double* x, long double* y)
{
    long double qx[4], qy[4];
    for (int i = 0; i < 4; ++i) {
        qx[i] = p[2 * i];
        qy[i] = p[2 * i + 1];
    }
    for (int level = 3; level > 0; --level)
        for (int i = 0; i < level; ++i) {
            qx[i] = (1 - t) * qx[i] + t * qx[i + 1];
            qy[i] = (1 - t) * qy[i] + t * qy[i + 1];
        }
    *x = qx[0];
    *y = qy[0];
}

TEST_F(FoldViewerTest, ArcsAndBeziersBecomeChords)
{
    const std::string path = tmp.file("box.box");
    foldboxes::WriteBasicBox(path);
    OpenDesign(path);
    folddialog::FoldTestDialog dialog;
    std::unique_ptr<QX_FoldBasePanelPage> page;
    dialog.onCreate = [&](folddialog::FoldTestDialog& d) {
        page.reset(new QX_FoldBasePanelPage(&d, &session, [&d] { d.ShowAnglesPage(); }));
    };
    RunDialog(dialog, [&](standin::DialogDriver&) {
        struct ArcCase {
            const char* name;
            float cx, cy, radius, startAngle, sweep;
            size_t chords;
        };
        const ArcCase arcs[] = {
            {"full turn", 5, -3, 40, 0.3f, 2 * kFoldViewerPi, 36},
            {"full turn clockwise", 5, -3, 40, 1.0f, -2 * kFoldViewerPi, 36},
            {"quarter arc r 100", 0, 0, 100, 0, kFoldViewerPi / 2, 32},
            {"quarter arc r 100 clockwise", 0, 0, 100, kFoldViewerPi / 2, -kFoldViewerPi / 2, 32},
            {"quarter arc r 10", 20, 30, 10, kFoldViewerPi, kFoldViewerPi / 2, 8},
            {"quarter arc across angle 0", 0, 0, 100, -kFoldViewerPi / 4, kFoldViewerPi / 2, 32},
        };
        for (const ArcCase& c : arcs) {
            SCOPED_TRACE(c.name);
            page->view->ClearLists();
            Segment arc = {};
            arc.radius = c.radius;
            arc.centre = {c.cx, c.cy};
            arc.start = {c.cx + c.radius * std::cos(c.startAngle), c.cy + c.radius * std::sin(c.startAngle)};
            const float endAngle = c.startAngle + c.sweep;
            arc.end = {c.cx + c.radius * std::cos(endAngle), c.cy + c.radius * std::sin(endAngle)};
            arc.sweep = c.sweep;
            page->AddLineElement(arc, 1, 0);
            const std::vector<QX_FoldViewer::Segment>& chords = page->view->List(1);
            ASSERT_EQ(c.chords, chords.size());
            double covered = 0;
            for (size_t i = 0; i < chords.size(); ++i) {
                const QX_FoldViewer::Segment& s = chords[i];
                EXPECT_NEAR(c.radius, std::hypot(s.x1 - c.cx, s.y1 - c.cy), 1e-3);
                EXPECT_NEAR(c.radius, std::hypot(s.x2 - c.cx, s.y2 - c.cy), 1e-3);
                if (i > 0) {
                    EXPECT_NEAR(chords[i - 1].x2, s.x1, 1e-4) << "chords join";
                    EXPECT_NEAR(chords[i - 1].y2, s.y1, 1e-4);
                }
                const double half = std::hypot(s.x2 - s.x1, s.y2 - s.y1) / 2;
                const double sagitta = c.radius - std::sqrt(double(c.radius) * c.radius - half * half);
                if (c.chords != 36) {
                    EXPECT_LT(sagitta, 0.1) << "chord " << i;
                }
                covered += 2 * std::asin(std::min(1.0, half / c.radius));
            }
            EXPECT_NEAR(std::fabs(c.sweep), covered, 1e-3) << "the chords span the arc";
        }

        // An arc of no finite size (a design file may hold anything) is one
        // chord, not an endless halving.
        const std::pair<double, double> odd[] = {{NAN, 1.0}, {1.0, NAN}, {INFINITY, 1.0}};
        for (const auto& angles : odd) {
            page->view->ClearLists();
            page->AddArc({0, 0}, 10, angles.first, angles.second, 0.1, 3, 0);
            EXPECT_EQ(1u, page->view->List(3).size());
        }
        page->view->ClearLists();
        page->AddArc({0, 0}, INFINITY, 0, 1, 0.1, 3, 0);
        EXPECT_EQ(1u, page->view->List(3).size()) << "infinite radius";

        // A radius of 0 is a straight line from start to end.
        page->view->ClearLists();
        Segment line = {};
        line.start = {1, 2};
        line.end = {7, -4};
        page->AddLineElement(line, 2, 0);
        ASSERT_EQ(1u, page->view->List(2).size());
        EXPECT_EQ(7, page->view->List(2)[0].x2);

        // A Bezier: ten chords through the curve's points at 0, 0.1, ..., 1.
        const float control[8] = {0, 0, 10, 40, 60, -20, 80, 30};
        page->view->ClearLists();
        page->AddBezierElement(control, 0, 2);
        const std::vector<QX_FoldViewer::Segment>& chords = page->view->List(0);
        ASSERT_EQ(10u, chords.size());
        for (size_t i = 0; i < chords.size(); ++i) {
            long double x = 0, y = 0;
            FoldViewerBezierAt(control, i / 10.0L, &x, &y);
            EXPECT_NEAR(double(x), chords[i].x1, 1e-4) << i;
            EXPECT_NEAR(double(y), chords[i].y1, 1e-4) << i;
            FoldViewerBezierAt(control, (i + 1) / 10.0L, &x, &y);
            EXPECT_NEAR(double(x), chords[i].x2, 1e-4) << i;
            EXPECT_EQ(2, chords[i].lineType);
        }
        dialog.EndModal(0, false);
    });
}

// (design lines, view size) -> whether anything fits and the scale and
// offsets of the fit; every fit's inverse takes pixels back to the design.
TEST_F(FoldViewerTest, ViewTransformFitsTheBoundsWithAMargin)
{
    folddialog::FoldTestDialog dialog;
    QX_FoldViewer* view = nullptr;
    dialog.onCreate = [&](folddialog::FoldTestDialog& d) { view = new QX_FoldViewer(&d, nullptr, nullptr); };
    RunDialog(dialog, [&](standin::DialogDriver&) {
        struct Line {
            float x1, y1, x2, y2;
        };
        struct Case {
            const char* name;
            std::vector<Line> lines;
            int width, height;
            bool fits;
            float scale, offsetX, offsetY;  // px = (x - minX) scale + offsetX
            float minX, maxY;
        };
        const Case cases[] = {
            {"100 x 50 rectangle",
             {{0, 0, 100, 0}, {100, 0, 100, 50}, {100, 50, 0, 50}, {0, 50, 0, 0}},
             220,
             120,
             true,
             2,
             10,
             10,
             0,
             50},
            {"tall view", {{-20, 5, 20, 25}}, 100, 300, true, 2, 10, 130, -20, 25},
            {"horizontal line takes its one scale", {{0, 7, 50, 7}}, 120, 40, true, 2, 10, 20, 0, 7},
            {"vertical line takes its one scale", {{3, 0, 3, 40}}, 60, 100, true, 2, 30, 10, 3, 40},
            {"one point", {{4, 4, 4, 4}}, 100, 100, false, 0, 0, 0, 0, 0},
            {"empty", {}, 100, 100, false, 0, 0, 0, 0, 0},
            {"no room inside the margins", {{0, 0, 10, 10}}, 20, 20, false, 0, 0, 0, 0, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QX_FoldViewer fresh(&dialog, nullptr, nullptr);
            for (const Line& l : c.lines)
                fresh.AddTypedLine(l.x1, l.y1, l.x2, l.y2, 1);
            ASSERT_EQ(c.fits, fresh.SetViewTransform(c.width, c.height, 10));
            if (!c.fits)
                continue;
            const AIRealMatrix& m = fresh.DesignToPixel();
            const AIRealMatrix& inv = fresh.PixelToDesign();
            for (const Line& l : c.lines) {
                for (int end = 0; end < 2; ++end) {
                    const float x = end ? l.x2 : l.x1, y = end ? l.y2 : l.y1;
                    const float px = m.a * x + m.c * y + m.tx, py = m.b * x + m.d * y + m.ty;
                    EXPECT_NEAR((x - c.minX) * c.scale + c.offsetX, px, 1e-4);
                    EXPECT_NEAR((c.maxY - y) * c.scale + c.offsetY, py, 1e-4);
                    EXPECT_NEAR(x, inv.a * px + inv.c * py + inv.tx, 1e-4);
                    EXPECT_NEAR(y, inv.b * px + inv.d * py + inv.ty, 1e-4);
                }
            }
        }
        (void)view;
        dialog.EndModal(0, false);
    });
}

// A view with nothing to fit draws the background and its frame; one with
// a design renders it.
TEST_F(FoldViewerTest, NothingToFitShowsBackgroundAndFrame)
{
    folddialog::FoldTestDialog dialog;
    QX_FoldViewer* view = nullptr;
    dialog.onCreate = [&](folddialog::FoldTestDialog& d) {
        view = new QX_FoldViewer(&d, nullptr, nullptr);
        view->SetBoundsRect({20, 20, 220, 320});
    };
    const uint32_t background = [] {
        ADMRGBColor c = standin::DialogManager::StandardColour(kADMBackgroundColor);
        return uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
    }();
    RunDialog(dialog, [&](standin::DialogDriver& driver) {
        struct Case {
            const char* name;
            std::vector<std::vector<float>> lines;
            bool rendered;
        };
        const Case cases[] = {
            {"empty", {}, false},
            {"one point", {{5, 5, 5, 5}, {5, 5, 5, 5}}, false},
            {"a square", {{0, 0, 10, 0}, {10, 0, 10, 10}}, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            for (const auto& l : c.lines)
                view->AddTypedLine(l[0], l[1], l[2], l[3], 1);
            view->MarkDirty();
            view->Invalidate();
            standin::Raster picture;
            driver.Settle();
            driver.Update(&picture);
            const uint32_t inside = picture.At(120, 80);
            EXPECT_EQ(0u, picture.At(20, 100) & 0xFFFFFF) << "the frame";
            EXPECT_EQ(0u, picture.At(319, 219) & 0xFFFFFF) << "the frame";
            if (c.rendered) {
                EXPECT_EQ(0xFFFFFFu, inside) << "the rendered white";
                EXPECT_NE(nullptr, view->Context());
            } else {
                EXPECT_EQ(background, inside);
                EXPECT_EQ(nullptr, view->Context()) << "nothing rendered";
            }
        }
        dialog.EndModal(0, false);
    });
}

// Thousands of lines are handed to the renderer in flushed batches; the
// lines on both sides of a batch's end keep their colours.
TEST_F(FoldViewerTest, ManyLinesAreAllDrawnInTheirColours)
{
    folddialog::FoldTestDialog dialog;
    QX_FoldViewer* view = nullptr;
    dialog.onCreate = [&](folddialog::FoldTestDialog& d) {
        view = new QX_FoldViewer(&d, nullptr, nullptr);
        view->SetBoundsRect({20, 20, 220, 320});
    };
    RunDialog(dialog, [&](standin::DialogDriver& driver) {
        // A frame of 100 x 60 mm drawn as 6,000 cut pieces along its bottom
        // edge, one crease across the middle among them (the 4,096th), then
        // a marker line of list 2 at a quarter height.
        const int pieces = 6000;
        for (int i = 0; i < pieces; ++i) {
            const float x = 100.0f * i / pieces;
            if (i == 4095)
                view->AddTypedLine(0, 30, 100, 30, 2);
            else
                view->AddTypedLine(x, 0, x + 100.0f / pieces, 0, 1);
        }
        view->AddTypedLine(0, 60, 0, 60, 1);
        view->AddLine(2, 0, 15, 100, 15);
        view->MarkDirty();
        view->Invalidate();
        driver.Settle();
        standin::Raster picture;
        driver.Update(&picture);
        auto rowNear = [&](float y, int r, int g, int b) {
            const ADMPoint p = FoldViewerPixel(view, 50, y);
            for (int dy = -1; dy <= 1; ++dy)
                if (FoldViewerColourNear(picture.At(p.h, p.v + dy), r, g, b, 2))
                    return true;
            return false;
        };
        EXPECT_TRUE(rowNear(30, 255, 0, 0)) << "the crease";
        EXPECT_TRUE(rowNear(15, 0, 255, 0)) << "the marker";
        EXPECT_TRUE(rowNear(0, 0, 0, 0)) << "the cut pieces";
        dialog.EndModal(0, false);
    });
}

// The base panel picked on the basic box: its inside half magenta over
// white, a crease red and a cut black; with a checkerboard texture its
// black squares show faint grey, and under the base panel's fill mixed
// with it.
TEST_F(FoldViewerTest, PickedBasePanelAndTextureColours)
{
    const std::string path = tmp.file("box.box");
    foldboxes::WriteBasicBox(path);
    OpenDesign(path);
    // Base centre (80, 65) and a point 40 mm above it in the front panel.
    const float baseX = 80, baseY = 65, frontY = 105;
    // 10 mm texels, the base centre at the centre of a black one.
    D3_Texture checkerboard;
    const int side = 32;
    ASSERT_TRUE(checkerboard.Resize(side, side, 3, false));
    uint8_t* texels = checkerboard.Pixels();
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            for (int k = 0; k < 3; ++k)
                texels[3 * (j * side + i) + k] = (i + j) % 2 == 0 ? 0 : 255;
    checkerboard.SetPlacement(baseX - 165, baseY - 165, 10.0 * side, 10.0 * side, 0);

    for (bool withTexture : {false, true}) {
        SCOPED_TRACE(withTexture ? "with texture" : "without texture");
        folddialog::FoldTestDialog dialog;
        std::unique_ptr<QX_FoldBasePanelPage> page;
        dialog.onCreate = [&](folddialog::FoldTestDialog& d) {
            page.reset(new QX_FoldBasePanelPage(&d, &session, [&d] { d.ShowAnglesPage(); }));
        };
        dialog.onLayout = [&](folddialog::FoldTestDialog&) { page->Layout(); };
        dialog.onInit = [&](folddialog::FoldTestDialog&) {
            page->Init(withTexture ? &checkerboard : nullptr);
        };
        RunDialog(dialog, [&](standin::DialogDriver& driver) {
            driver.Settle();
            const ADMPoint base = FoldViewerPixel(page->view, baseX, baseY);
            const ADMRect bounds = page->view->GetBoundsRect();
            driver.Track(Record(page->view), kADMButtonUpAction,
                         {int16_t(base.h - bounds.left), int16_t(base.v - bounds.top)});
            ASSERT_EQ(foldPanelAtPoint(&session, baseX, baseY), foldBasePanel(&session));
            standin::Raster picture;
            driver.Update(&picture);
            const ADMPoint front = FoldViewerPixel(page->view, baseX, frontY);
            const ADMPoint frontWhite = FoldViewerPixel(page->view, baseX + 10, frontY);
            // The text sits on the base centre: probe 20 mm to the side.
            const ADMPoint baseSide = FoldViewerPixel(page->view, baseX + 40, baseY);
            if (withTexture) {
                EXPECT_TRUE(FoldViewerColourNear(picture.At(front.h, front.v), 204, 204, 204, 2));
                EXPECT_TRUE(FoldViewerColourNear(picture.At(frontWhite.h, frontWhite.v), 255, 255, 255, 2));
                EXPECT_TRUE(FoldViewerColourNear(picture.At(baseSide.h, baseSide.v), 230, 102, 230, 2));
            } else {
                EXPECT_TRUE(FoldViewerColourNear(picture.At(front.h, front.v), 255, 255, 255, 0));
                EXPECT_TRUE(FoldViewerColourNear(picture.At(baseSide.h, baseSide.v), 255, 128, 255, 2));
                // The crease between front and lid at y = 130 (x 30 to 130),
                // the cut at the back's bottom at y = 0: the line's pixel row
                // is the one nearest to the point, give or take one.
                auto lineColourNear = [&](float x, float y, int r, int g, int b) {
                    const ADMPoint p = FoldViewerPixel(page->view, x, y);
                    for (int dy = -1; dy <= 1; ++dy)
                        if (FoldViewerColourNear(picture.At(p.h, p.v + dy), r, g, b, 2))
                            return true;
                    return false;
                };
                EXPECT_TRUE(lineColourNear(80, 130, 255, 0, 0)) << "crease red";
                EXPECT_TRUE(lineColourNear(80, 0, 0, 0, 0)) << "cut black";
            }
            dialog.EndModal(0, false);
        });
    }
}

}  // namespace
