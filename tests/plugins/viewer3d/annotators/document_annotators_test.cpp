// The 3D viewer's document annotators in process: a small product holds the
// suites the viewer draws with, both annotators are made on it and
// registered, a cube tuck-end carton is folded from a box design file into
// the model they point into, and the stand-in host's window is redrawn.
// The document's die lines lie where the fold interface lays the panels
// flat (the design seen from its other side, x negated), so the outlines
// land on them. Expected window points come from the design's panel plan,
// the placement and the view, never from the annotators' own arithmetic.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "carton3d/D3X_Solid.h"
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_Guide.h"
#include "carton3d/D3_VertexList.h"
#include "carton3d/QX_LoadedModel.h"
#include "framework/plugin/HandleListPair.h"
#include "platform/host/document.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/window.h"
#include "platform/hostapi/admdrawer.h"
#include "plugins/viewer3d/ui/QX_DrawGuideAnnotator.h"
#include "plugins/viewer3d/ui/QX_DrawPanelAnnotator.h"
#include "support/carton_designs.h"
#include "support/image_compare.h"
#include "support/plugin_fixture.h"
#include "support/temp_dir.h"

namespace annotators_test {

constexpr double kPointsPerMm = 72.0 / 25.4;
// The design origin in the artwork, in points.
constexpr double kOriginX = 800, kOriginY = 300;
// The cube: width, depth and height of the tuck-end carton.
constexpr double kSide = 60;

struct ViewPlan {
    const char* name;
    double zoom;
    AIRealPoint offset;  // artwork point at the window's top left corner
    int32_t width, height;
};
// Zoom 1 around the back panel, and zoom 0.3 over the whole net.
const ViewPlan kCloseView = {"close", 1.0, {260, 490}, 240, 220};
const ViewPlan kWholeNetView = {"whole net", 0.3, {60, 700}, 240, 200};

struct DesignPoint {
    double x, y;
};
using Polygon = std::vector<DesignPoint>;

// Where the fold interface lays design point (x, y) flat, in the artwork.
AIRealPoint ArtworkOf(DesignPoint p)
{
    return {kOriginX - p.x * kPointsPerMm, kOriginY + p.y * kPointsPerMm};
}

struct WindowPoint {
    double h, v;
};

WindowPoint WindowOf(const ViewPlan& view, DesignPoint p)
{
    const AIRealPoint a = ArtworkOf(p);
    return {(a.h - view.offset.h) * view.zoom, (view.offset.v - a.v) * view.zoom};
}

double DistanceToSegment(WindowPoint p, WindowPoint a, WindowPoint b)
{
    const double dx = b.h - a.h, dy = b.v - a.v;
    const double lengthSquared = dx * dx + dy * dy;
    double t = lengthSquared > 0 ? ((p.h - a.h) * dx + (p.v - a.v) * dy) / lengthSquared : 0;
    t = std::max(0.0, std::min(1.0, t));
    return hypot(p.h - (a.h + t * dx), p.v - (a.v + t * dy));
}

// Whether the point lies within `tolerance` pixels of the polygon's border.
bool OnBorder(const ViewPlan& view, const Polygon& polygon, WindowPoint p, double tolerance)
{
    for (size_t i = 0; i < polygon.size(); ++i) {
        WindowPoint a = WindowOf(view, polygon[i]), b = WindowOf(view, polygon[(i + 1) % polygon.size()]);
        if (DistanceToSegment(p, a, b) <= tolerance)
            return true;
    }
    return false;
}

double Perimeter(const ViewPlan& view, const Polygon& polygon)
{
    double length = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        WindowPoint a = WindowOf(view, polygon[i]), b = WindowOf(view, polygon[(i + 1) % polygon.size()]);
        length += hypot(b.h - a.h, b.v - a.v);
    }
    return length;
}

WindowPoint At(ADMPoint p)
{
    return {double(p.h), double(p.v)};
}

double LengthOf(const standin::WindowDrawRecord& line)
{
    return hypot(double(line.to.h - line.from.h), double(line.to.v - line.from.v));
}

// Whether the whole line (ends and middle) lies on one of the polygons'
// borders, and which one.
int BorderHolding(const ViewPlan& view, const std::vector<Polygon>& polygons,
                  const standin::WindowDrawRecord& line)
{
    const WindowPoint middle = {(line.from.h + line.to.h) / 2.0, (line.from.v + line.to.v) / 2.0};
    for (size_t i = 0; i < polygons.size(); ++i)
        if (OnBorder(view, polygons[i], At(line.from), 1.5) &&
            OnBorder(view, polygons[i], At(line.to), 1.5) && OnBorder(view, polygons[i], middle, 1.5))
            return int(i);
    return -1;
}

bool SamePattern(const standin::WindowDrawRecord& line, const uint8_t* rows)
{
    return std::equal(rows, rows + kADMLinePatternRows, line.pattern);
}

const char* PatternName(const standin::WindowDrawRecord& line)
{
    if (SamePattern(line, kQX_SolidPattern))
        return "solid";
    if (SamePattern(line, kQX_SteepDashPattern))
        return "steep";
    if (SamePattern(line, kQX_FlatDashPattern))
        return "flat";
    return "other";
}

std::string AnnotatorReference(const std::string& name)
{
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + "reference/" + name + ".png";
}

std::string AnnotatorDiffFolder()
{
    const char* diffs = getenv("KV_IMAGE_DIFFS");
    return diffs ? diffs : "image-diffs";
}

// A host with the test product started, a document where a cube carton is
// placed (data layer with origin and angle, die lines on a visible
// structure layer), its model folded from the same design, and both
// annotators registered.
class DocumentAnnotators : public fwtest::InProcess {
protected:
    void SetUp() override
    {
        InProcess::SetUp();
        fwtest::factory() = [](SPMessageData* message) {
            return new fwtest::TestPlugin(message, {kAINotifierSuite, kAIAnnotatorSuite, kAIDocumentViewSuite,
                                                    kADMDrawerSuite, kAILayerSuite, kAIArtSuite, kAITagSuite,
                                                    kAIArtSetSuite, kAIRealMathSuite, kAIDictionarySuite,
                                                    kAIDocumentSuite, kAIMaskSuite, kAITransformArtSuite,
                                                    kAIFoldersSuite});
        };
        ASSERT_TRUE(Start().loaded);
        plugin = fwtest::lastPlugin();
        ASSERT_NE(nullptr, plugin);

        cartons::TuckEndOptions cube;
        cube.width = cube.depth = cube.height = kSide;
        design = cartons::tuckEndDesign(cube);
        const std::string path = folder.file("cube.box");
        std::ofstream(path, std::ios::binary) << design.bytes;
        holder = std::make_unique<QX_LoadedModel>(path.c_str());
        ASSERT_NE(nullptr, holder->model);
        ASSERT_TRUE(holder->model->IsCarton());
        model = holder->model;
        ASSERT_EQ(int32_t(design.panels.size()), model->GetFlapCount());

        PlaceDesign();

        panelAnnotator = std::make_unique<QX_DrawPanelAnnotator>(plugin);
        guideAnnotator = std::make_unique<QX_DrawGuideAnnotator>(plugin);
        ASSERT_NE(nullptr, panelAnnotator->GetHandle());
        ASSERT_NE(nullptr, guideAnnotator->GetHandle());
        ASSERT_EQ(0, plugin->AddAnnotation(panelAnnotator.get()));
        ASSERT_EQ(0, plugin->AddAnnotation(guideAnnotator.get()));
    }
    void TearDown() override
    {
        panelAnnotator.reset();
        guideAnnotator.reset();
        InProcess::TearDown();
    }

    void PlaceDesign()
    {
        standin::Document& doc = standin::NewDocument(host);
        standin::DocumentBuilder b(doc);
        standin::Layer* data = b.AddLayer("Data");
        b.Tag(data->group, kQPF_LayerTypeTag, "MorvexCAD");
        b.Tag(data->group, "QPF_CG_MvdAngle", "0");
        standin::Layer* structure = b.AddLayer("Structure", standin::kLayerDefaultFlags, data);
        b.Tag(structure->group, kQPF_LayerTypeTag, "CAD Structure");
        double left = 1e300, top = -1e300;
        for (const cartons::PanelPlan& panel : design.panels) {
            standin::Art* outline = b.Path(structure->group, panel.name);
            outline->segments.clear();
            for (const cartons::FlatPoint& corner : panel.outline) {
                standin::PathSegment s;
                s.p = s.in = s.out = ArtworkOf({corner.x, corner.y});
                outline->segments.push_back(s);
                left = std::min(left, s.p.h);
                top = std::max(top, s.p.v);
            }
            outline->closed = true;
            b.Tag(outline, "QPF_CG_MvdType", "die");
        }
        // The origin is kept as the offset from the die's top left corner.
        char text[64];
        snprintf(text, sizeof text, "%f", kOriginX - left);
        b.Tag(data->group, "QPF_CG_MvdOriginX", text);
        snprintf(text, sizeof text, "%f", kOriginY - top);
        b.Tag(data->group, "QPF_CG_MvdOriginY", text);
        view = b.AddView(kCloseView.zoom, kCloseView.offset, kCloseView.offset);
    }

    void Show(const ViewPlan& plan)
    {
        view->zoom = plan.zoom;
        view->offset = plan.offset;
        view->width = plan.width;
        view->height = plan.height;
    }

    const cartons::PanelPlan& Plan(const std::string& name) const
    {
        for (const cartons::PanelPlan& panel : design.panels)
            if (panel.name == name)
                return panel;
        ADD_FAILURE() << "no panel " << name;
        return design.panels.front();
    }

    Polygon OutlineOf(const std::string& name) const
    {
        Polygon polygon;
        for (const cartons::FlatPoint& p : Plan(name).outline)
            polygon.push_back({p.x, p.y});
        return polygon;
    }

    // The model's panel that lies flat where the plan's panel is drawn.
    D3_Flap* Flap(const std::string& name) const
    {
        double x = 0, y = 0;
        const Polygon outline = OutlineOf(name);
        for (const DesignPoint& p : outline) {
            x += p.x / outline.size();
            y += p.y / outline.size();
        }
        for (int32_t i = 0; i < model->GetFlapCount(); ++i) {
            double xmin, ymin, xmax, ymax;
            if (model->GetFlap(i)->Get2DBounds().Get(xmin, ymin, xmax, ymax) && xmin < -x && -x < xmax &&
                ymin < y && y < ymax)
                return model->GetFlap(i);
        }
        ADD_FAILURE() << "no flap lies where " << name << " is drawn";
        return nullptr;
    }

    std::vector<standin::WindowDrawRecord> Lines()
    {
        std::vector<standin::WindowDrawRecord> lines;
        for (const standin::WindowDrawRecord& r : standin::Window(host).records)
            if (r.kind == standin::WindowDrawRecord::kLine)
                lines.push_back(r);
        return lines;
    }

    // Every line is drawn with the drawer the annotators make: font 2,
    // clipped to the whole window, in that colour.
    void ExpectDrawer(const ViewPlan& plan, const std::vector<standin::WindowDrawRecord>& lines, uint16_t red,
                      uint16_t blue)
    {
        for (const standin::WindowDrawRecord& line : lines) {
            EXPECT_EQ(2, line.font);
            EXPECT_EQ(0, line.clip.top);
            EXPECT_EQ(0, line.clip.left);
            EXPECT_EQ(plan.height, line.clip.bottom);
            EXPECT_EQ(plan.width, line.clip.right);
            EXPECT_EQ(red, line.colour.red);
            EXPECT_EQ(0, line.colour.green);
            EXPECT_EQ(blue, line.colour.blue);
            EXPECT_EQ(255, line.alpha);
        }
    }

    testsupport::TempDir folder;
    QXW_AIPlugin* plugin = nullptr;
    cartons::CartonDesign design;
    std::unique_ptr<QX_LoadedModel> holder;
    D3X_Solid* model = nullptr;
    standin::View* view = nullptr;
    std::unique_ptr<QX_DrawPanelAnnotator> panelAnnotator;
    std::unique_ptr<QX_DrawGuideAnnotator> guideAnnotator;
};

TEST_F(DocumentAnnotators, NothingDrawnWithoutOutlinesOrPanelOrOnAnotherPass)
{
    Show(kCloseView);
    D3_Flap* back = Flap("back");
    struct Case {
        const char* name;
        bool withModel, withPanel, show;
        int32_t drawingKind;
    };
    const Case cases[] = {
        {"outlines off", true, true, false, kAIAnnotationDrawingKind},
        {"no panel", true, false, true, kAIAnnotationDrawingKind},
        {"no model", false, false, true, kAIAnnotationDrawingKind},
        {"another drawing kind", true, true, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = standin::Window(host).invalidationCount;
        panelAnnotator->SetPanel(c.withModel ? model : nullptr, c.withPanel ? back : nullptr, c.show);
        // Setting the panel asks for the whole window to be drawn again.
        ASSERT_EQ(before + 1, standin::Window(host).invalidationCount);
        const AIRect asked = standin::Window(host).invalidations.back();
        EXPECT_EQ(0, asked.left);
        EXPECT_EQ(0, asked.top);
        EXPECT_EQ(kCloseView.width, asked.right);
        EXPECT_EQ(kCloseView.height, asked.bottom);
        ASSERT_EQ(0, host.Redraw(c.drawingKind));
        EXPECT_TRUE(Lines().empty());
        EXPECT_TRUE(standin::Window(host).drawers.empty());
    }
    // Switching the outlines on draws the panel on the next pass.
    panelAnnotator->SetPanel(model, back, false);
    const int before = standin::Window(host).invalidationCount;
    panelAnnotator->SetShowOutlines(true);
    EXPECT_EQ(before + 1, standin::Window(host).invalidationCount);
    ASSERT_EQ(0, host.Redraw());
    EXPECT_FALSE(Lines().empty());
    EXPECT_TRUE(standin::Window(host).drawers.empty());
}

TEST_F(DocumentAnnotators, WithoutADocumentTheViewErrorIsAnsweredAndNothingDrawn)
{
    panelAnnotator->SetPanel(model, Flap("back"), true);
    standin::CloseDocument(host, standin::CurrentDocument(host));
    view = nullptr;
    const int before = standin::Window(host).invalidationCount;
    EXPECT_NE(0, panelAnnotator->InvalidateView());
    panelAnnotator->SetShowOutlines(true);
    EXPECT_EQ(before, standin::Window(host).invalidationCount);
    EXPECT_NE(0, host.Redraw());
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(standin::Window(host).drawers.empty());
}

TEST_F(DocumentAnnotators, LonePanelIsOneSolidRedBorder)
{
    for (const ViewPlan* plan : {&kCloseView, &kWholeNetView}) {
        SCOPED_TRACE(plan->name);
        Show(*plan);
        panelAnnotator->SetPanel(model, Flap("side1"), true);
        ASSERT_EQ(0, host.Redraw());
        const std::vector<standin::WindowDrawRecord> lines = Lines();
        ASSERT_FALSE(lines.empty());
        ExpectDrawer(*plan, lines, 0xFFFF, 0);
        const Polygon side = OutlineOf("side1");
        double drawn = 0;
        for (const standin::WindowDrawRecord& line : lines) {
            EXPECT_STREQ("solid", PatternName(line));
            EXPECT_EQ(0, BorderHolding(*plan, {side}, line))
                << line.from.h << "," << line.from.v << " - " << line.to.h << "," << line.to.v;
            drawn += LengthOf(line);
        }
        EXPECT_NEAR(Perimeter(*plan, side), drawn, 4.0);
    }
}

TEST_F(DocumentAnnotators, CoplanarPanelsAreDashedWhereTheyLieOnTheSelectedOne)
{
    // Folded, the top tongue lies inside the back, turned by half a turn; the
    // glue flap (unturned) and the bottom tongue (half a turn) inside the
    // front. Their borders as they land on the selected panel's drawing.
    const Polygon topTongueOnBack = {{122, 45}, {180, 45}, {180, 60}, {122, 60}};
    const Polygon glueOnFront = {{0, 0}, {15, 5}, {15, 55}, {0, 60}};
    const Polygon bottomTongueOnFront = {{2, 0}, {58, 0}, {58, 15}, {2, 15}};
    struct Case {
        const char* selected;
        std::vector<Polygon> others;
        const ViewPlan* plan;
        // Dashed lines more than 14 pixels high: -1 any, 0 none, 1 some.
        int steep;
    };
    const Case cases[] = {
        {"back", {topTongueOnBack}, &kCloseView, 1},
        {"back", {topTongueOnBack}, &kWholeNetView, 0},
        {"front", {glueOnFront, bottomTongueOnFront}, &kWholeNetView, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selected) + ", " + c.plan->name);
        Show(*c.plan);
        panelAnnotator->SetPanel(model, Flap(c.selected), true);
        ASSERT_EQ(0, host.Redraw());
        const std::vector<standin::WindowDrawRecord> lines = Lines();
        ExpectDrawer(*c.plan, lines, 0xFFFF, 0);
        const Polygon own = OutlineOf(c.selected);
        double ownDrawn = 0;
        std::vector<double> otherDrawn(c.others.size(), 0);
        int steep = 0;
        for (const standin::WindowDrawRecord& line : lines) {
            const std::string at = std::to_string(line.from.h) + "," + std::to_string(line.from.v) + " - " +
                                   std::to_string(line.to.h) + "," + std::to_string(line.to.v);
            if (SamePattern(line, kQX_SolidPattern)) {
                EXPECT_EQ(0, BorderHolding(*c.plan, {own}, line)) << at;
                ownDrawn += LengthOf(line);
                continue;
            }
            const int other = BorderHolding(*c.plan, c.others, line);
            ASSERT_LE(0, other) << "dashed line off every coplanar border: " << at;
            otherDrawn[size_t(other)] += LengthOf(line);
            const bool isSteep = abs(line.to.v - line.from.v) > 14;
            steep += isSteep;
            EXPECT_STREQ(isSteep ? "steep" : "flat", PatternName(line)) << at;
        }
        EXPECT_NEAR(Perimeter(*c.plan, own), ownDrawn, 4.0);
        for (size_t i = 0; i < c.others.size(); ++i)
            EXPECT_NEAR(Perimeter(*c.plan, c.others[i]), otherDrawn[i], 4.0) << "coplanar panel " << i;
        if (c.steep == 0) {
            EXPECT_EQ(0, steep);
        } else if (c.steep == 1) {
            EXPECT_LT(0, steep);
        }
    }
}

TEST_F(DocumentAnnotators, GuideIsOneBlueLinePerSection)
{
    Show(kWholeNetView);
    // A plane across the upright panels at half their height, found through
    // the front's folded corners at (0, 0) and (0, 60).
    D3_Carton* carton = static_cast<D3_Carton*>(model);
    const D3_Vertex *low = nullptr, *high = nullptr;
    for (int32_t i = 0; i < carton->vertices.count; ++i) {
        const D3_Vertex* v = carton->vertices.Get(i);
        if (fabs(v->u) < 1e-6 && fabs(v->v) < 1e-6 && !low)
            low = v;
        if (fabs(v->u) < 1e-6 && fabs(v->v - kSide) < 1e-6 && !high)
            high = v;
    }
    ASSERT_TRUE(low && high);
    const D3_Vector rise = high->position - low->position;
    const D3_Vector normal = (1.0 / sqrt(D3_Dot(rise, rise))) * rise;
    const D3_Vector middle = 0.5 * (low->position + high->position);
    D3_Guide guide(carton, normal, D3_Dot(normal, middle));
    // Front, both sides, back and the glue flap.
    ASSERT_EQ(5u, guide.sections.size());

    guideAnnotator->SetGuide(&guide);
    ASSERT_EQ(0, host.Redraw(4));
    EXPECT_TRUE(Lines().empty());
    ASSERT_EQ(0, host.Redraw());
    const std::vector<standin::WindowDrawRecord> lines = Lines();
    ASSERT_EQ(guide.sections.size(), lines.size());
    ExpectDrawer(kWholeNetView, lines, 0, 0xFFFF);
    const double row = WindowOf(kWholeNetView, {0, kSide / 2}).v;
    std::vector<std::pair<double, double>> spans;
    for (const standin::WindowDrawRecord& line : lines) {
        EXPECT_STREQ("solid", PatternName(line));
        EXPECT_NEAR(row, line.from.v, 1.0);
        EXPECT_NEAR(row, line.to.v, 1.0);
        spans.push_back({std::min(line.from.h, line.to.h), std::max(line.from.h, line.to.h)});
    }
    // Together the lines run across the whole net, from the glue flap's free
    // edge to the front's.
    std::sort(spans.begin(), spans.end());
    double reach = spans.front().second;
    for (const auto& span : spans) {
        EXPECT_LE(span.first, reach + 2) << "gap before " << span.first;
        reach = std::max(reach, span.second);
    }
    EXPECT_NEAR(WindowOf(kWholeNetView, {4 * kSide + 15, kSide / 2}).h, spans.front().first, 2.0);
    EXPECT_NEAR(WindowOf(kWholeNetView, {0, kSide / 2}).h, reach, 2.0);

    // The guide tool clears the guide before it goes.
    guideAnnotator->SetGuide(nullptr);
    ASSERT_EQ(0, host.Redraw());
    EXPECT_TRUE(Lines().empty());
}

TEST_F(DocumentAnnotators, WindowPicturesMatchTheReferences)
{
    struct Case {
        const char* picture;
        const char* selected;
        const ViewPlan* plan;
        bool guide;
    };
    const Case cases[] = {
        {"annotators_back_close", "back", &kCloseView, false},
        {"annotators_back_whole_net", "back", &kWholeNetView, false},
        {"annotators_front_and_guide_whole_net", "front", &kWholeNetView, true},
    };
    D3_Carton* carton = static_cast<D3_Carton*>(model);
    // A guide through the middle of the upright panels (as the test above).
    const D3_Vertex *low = nullptr, *high = nullptr;
    for (int32_t i = 0; i < carton->vertices.count; ++i) {
        const D3_Vertex* v = carton->vertices.Get(i);
        if (fabs(v->u) < 1e-6 && fabs(v->v) < 1e-6 && !low)
            low = v;
        if (fabs(v->u) < 1e-6 && fabs(v->v - kSide) < 1e-6 && !high)
            high = v;
    }
    ASSERT_TRUE(low && high);
    const D3_Vector rise = high->position - low->position;
    const D3_Vector normal = (1.0 / sqrt(D3_Dot(rise, rise))) * rise;
    D3_Guide guide(carton, normal, D3_Dot(normal, 0.5 * (low->position + high->position)));
    mkdir(AnnotatorDiffFolder().c_str(), 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        Show(*c.plan);
        panelAnnotator->SetPanel(model, Flap(c.selected), true);
        guideAnnotator->SetGuide(c.guide ? &guide : nullptr);
        ASSERT_EQ(0, host.Redraw());
        const std::string actual = AnnotatorDiffFolder() + "/" + c.picture + ".actual-window.png";
        std::string error;
        ASSERT_TRUE(standin::WindowToPng(host, actual, &error)) << error;
        const testsupport::ImageCheck check =
            testsupport::CompareWithReference(actual, AnnotatorReference(c.picture));
        EXPECT_TRUE(check.ok) << check.message;
    }
    guideAnnotator->SetGuide(nullptr);
}

}  // namespace annotators_test
