// The gap check in process: the selection written to a temporary box
// design file, folded once, and the engine's gap arcs turned into marks in
// artwork points; whether the check ran; the temporary file removed on
// every path; and the marks drawn by the host's redraw.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crevo_fixture.h"
#include "framework/plugin/HandleListPair.h"
#include "plugins/boxtoolkit/ui/QX_CadExport.h"
#include "platform/host/window.h"
#include "support/image_compare.h"
#include "plugins/boxtoolkit/ui/CircleAnnotator.h"
#include "plugins/boxtoolkit/ui/DoubleLinesAnnotator.h"
#include "support/fake_toolkit_context.h"

namespace gaptest {

using standin::Art;
using standin::DocumentBuilder;
using standin::WindowDrawRecord;

constexpr double kPointsPerMm = 1 / 0.35277777777777775;

class GapCheck : public crevotest::CrevoTest {
protected:
    void SetUp() override
    {
        CrevoTest::SetUp();
        doc = &standin::NewDocument(host);
        DocumentBuilder b(*doc);
        layer = b.AddLayer("Die")->group;
        b.AddView(1.0, AIRealPoint{-20, 120}, AIRealPoint{140, 0});
        cut = b.SwatchColour("Cut");
    }
    Art* CutLine(std::initializer_list<AIRealPoint> points, bool closed = false)
    {
        Art* path = DocumentBuilder(*doc).PathThrough(layer, "cut", points, closed);
        path->strokePaint = true;
        path->stroke = cut;
        path->attributes |= kAIArtSelected;
        return path;
    }
    bool Run(GapMarkerList* list, float threshold = 1.5f)
    {
        bool ran = false;
        InMessage([&] { ran = plugin->GetGapCheck().RunGapCheck(threshold, threshold, list); });
        return ran;
    }
    std::vector<std::string> LeftInTemporaryItems()
    {
        std::vector<std::string> left;
        if (DIR* dir = opendir(TempItems().c_str())) {
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.')
                    left.push_back(entry->d_name);
            closedir(dir);
        }
        return left;
    }

    standin::Document* doc = nullptr;
    Art* layer = nullptr;
    AIColor cut{};
};

TEST_F(GapCheck, AClosedRectangleHasNoGap)
{
    CutLine({{0, 0}, {100, 0}, {100, 60}, {0, 60}}, true);
    GapMarkerList list;
    list.marks.push_back(GapMarker{1, 2, 3, 2});
    EXPECT_TRUE(Run(&list));
    EXPECT_TRUE(list.marks.empty());
    EXPECT_TRUE(LeftInTemporaryItems().empty());
}

TEST_F(GapCheck, TwoCutLinesOneMillimetreApartGiveOneMarkBetweenTheirEnds)
{
    const double gap = kPointsPerMm;
    CutLine({{100 + gap, 0}, {100 + gap, 60}, {0, 60}, {0, 0}, {100, 0}});
    GapMarkerList list;
    list.currentIndex = 3;
    list.active = 1;
    EXPECT_TRUE(Run(&list));
    ASSERT_EQ(1u, list.marks.size());
    const GapMarker& m = list.marks[0];
    EXPECT_GE(m.x, 100 - 0.01);
    EXPECT_LE(m.x, 100 + gap + 0.01);
    EXPECT_NEAR(0, m.y, 0.01);
    EXPECT_GT(m.radius, 0);
    EXPECT_TRUE(m.list >= 2 && m.list <= 4);
    EXPECT_EQ(0, list.currentIndex);
    EXPECT_EQ(1, list.active);
    EXPECT_TRUE(LeftInTemporaryItems().empty());
    EXPECT_EQ(1, plugin->GetCircleAnnotator()->visible);

    // Drawn: the icon's bottom left corner on the gap, the current mark's
    // circle only on an active list.
    plugin->GetCircleAnnotator()->gapList = &list;
    plugin->GetDoubleLinesAnnotator()->valid = 1;
    ASSERT_EQ(0, host.Redraw(kAIAnnotationDrawingKind));
    std::vector<WindowDrawRecord> icons, ovals;
    for (const WindowDrawRecord& r : standin::Window(host).records) {
        if (r.kind == WindowDrawRecord::kIcon)
            icons.push_back(r);
        if (r.kind == WindowDrawRecord::kOval)
            ovals.push_back(r);
    }
    ASSERT_EQ(1u, icons.size());
    EXPECT_EQ(kGapIconID, icons[0].icon);
    EXPECT_NEAR(m.x + 20, icons[0].rect.left, 1.0);
    EXPECT_NEAR(120 - m.y, icons[0].rect.bottom, 1.0);
    ASSERT_EQ(1u, ovals.size());
    EXPECT_EQ(60909, ovals[0].colour.red);
    EXPECT_EQ(7196, ovals[0].colour.green);
    EXPECT_EQ(9252, ovals[0].colour.blue);
    list.active = 0;
    ASSERT_EQ(0, host.Redraw(kAIAnnotationDrawingKind));
    for (const WindowDrawRecord& r : standin::Window(host).records)
        EXPECT_NE(WindowDrawRecord::kOval, r.kind);
    ASSERT_EQ(0, host.Redraw(4));
    EXPECT_TRUE(standin::Window(host).records.empty());
}

// One gap, one mark: left open below the threshold or closed above it,
// whichever result list marks it, a 2 mm gap is marked once.
TEST_F(GapCheck, ATwoMillimetreGapGetsExactlyOneMark)
{
    const double gap = 2 * kPointsPerMm;
    CutLine({{50 + gap, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}, {50, 0}});
    struct Case {
        float threshold;
        int list;
    } cases[] = {{1.5f, 3}, {3.0f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        GapMarkerList list;
        EXPECT_TRUE(Run(&list, c.threshold));
        ASSERT_EQ(1u, list.marks.size());
        EXPECT_NEAR(50 + gap / 2, list.marks[0].x, 0.05);
        EXPECT_NEAR(0, list.marks[0].y, 0.05);
        EXPECT_EQ(c.list, list.marks[0].list);
    }
}

// The gap check and the saver under it reach the toolkit only through their
// context: the selection is written from the context's document and handle
// lists, and the marks are shown on the context's circle annotator, so a
// context without one leaves the plug-in's alone.
TEST_F(GapCheck, RunsThroughItsContextAlone)
{
    const double gap = kPointsPerMm;
    CutLine({{100 + gap, 0}, {100 + gap, 60}, {0, 60}, {0, 0}, {100, 0}});
    CircleAnnotator* pluginCircles = plugin->GetCircleAnnotator();
    ASSERT_NE(nullptr, pluginCircles);
    ASSERT_EQ(0, pluginCircles->visible);
    InMessage([&] {
        QX_CadExport document;
        HandleListPair lists;
        testsupport::FakeToolkitContext context;
        context.cadDocument = &document;
        context.handleLists = &lists;
        QX_CrevoExport artExport(context);
        QX_CrevoSave saver(context, artExport);
        QX_CrevoGapCheck check(context, saver);

        GapMarkerList list;
        EXPECT_TRUE(check.RunGapCheck(1.5f, 1.5f, &list));
        ASSERT_EQ(1u, list.marks.size());
        EXPECT_GE(list.marks[0].x, 100 - 0.01);
        EXPECT_LE(list.marks[0].x, 100 + gap + 0.01);
        EXPECT_GE(context.documentAsks, 1);
        EXPECT_GE(context.handleListAsks, 1);
        EXPECT_EQ(1, context.circleAnnotatorAsks);
        EXPECT_EQ(0, pluginCircles->visible) << "a context without marks shows none of the plug-in's";

        context.circleAnnotator = pluginCircles;
        EXPECT_TRUE(check.RunGapCheck(1.5f, 1.5f, &list));
        EXPECT_EQ(1u, list.marks.size());
        EXPECT_EQ(1, pluginCircles->visible);
    });
    EXPECT_TRUE(LeftInTemporaryItems().empty());
}

TEST_F(GapCheck, AFailedTemporaryWriteDoesNotRunAndLeavesNoFile)
{
    CutLine({{0, 0}, {100, 0}});
    ASSERT_EQ(0, mkdir(TempItems().c_str(), 0755));
    GapMarkerList list;
    list.marks.push_back(GapMarker{1, 2, 3, 2});
    EXPECT_FALSE(Run(&list));
    EXPECT_TRUE(list.marks.empty());
    EXPECT_TRUE(LeftInTemporaryItems().empty());
}

// Box outlines of cut lines broken at seeded places along their sides, each
// gap below the threshold: one mark at the middle of each gap, found here
// as the middle between a free path end and the free end nearest to it.
TEST_F(GapCheck, SeededBrokenOutlinesGiveOneMarkAtEachGap)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<AIRealPoint> ends;
    for (int box = 0; box < 4; ++box) {
        const double x = (box % 2) * 300.0, y = (box / 2) * 300.0;
        const double w = 100 + 60 * unit(random), h = 80 + 40 * unit(random);
        const AIRealPoint corner[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        // One or two sides broken, each at a seeded place, the gap 0.4 to
        // 1.2 mm wide; the pieces run corner to corner otherwise.
        std::vector<AIRealPoint> run = {corner[0]};
        const int broken = 1 + int(unit(random) * 2);
        for (int side = 0; side < 4; ++side) {
            const AIRealPoint from = corner[side], to = corner[(side + 1) % 4];
            if (side < broken) {
                const double at = 0.3 + 0.4 * unit(random), gap = (0.4 + 0.8 * unit(random)) * kPointsPerMm;
                const double length = std::hypot(to.h - from.h, to.v - from.v);
                const double ux = (to.h - from.h) / length, uy = (to.v - from.v) / length;
                const AIRealPoint stop = {from.h + ux * at * length, from.v + uy * at * length};
                const AIRealPoint resume = {stop.h + ux * gap, stop.v + uy * gap};
                run.push_back(stop);
                Art* path = CutLine({});
                for (const AIRealPoint& p : run)
                    path->segments.push_back({p, p, p, true});
                ends.push_back(run.front());
                ends.push_back(run.back());
                run = {resume};
            }
            run.push_back(to);
        }
        // The last piece closes on the first one's start.
        Art* path = CutLine({});
        for (const AIRealPoint& p : run)
            path->segments.push_back({p, p, p, true});
        ends.push_back(run.front());
        ends.push_back(run.back());
    }
    // Free ends: those that meet no other end.
    std::vector<AIRealPoint> free;
    for (size_t i = 0; i < ends.size(); ++i) {
        bool joined = false;
        for (size_t j = 0; j < ends.size(); ++j)
            joined = joined || (i != j && std::hypot(ends[i].h - ends[j].h, ends[i].v - ends[j].v) < 1e-6);
        if (!joined)
            free.push_back(ends[i]);
    }
    std::vector<AIRealPoint> middles;
    for (size_t i = 0; i < free.size(); ++i) {
        size_t nearest = i;
        double best = 1e300;
        for (size_t j = 0; j < free.size(); ++j) {
            double d = std::hypot(free[i].h - free[j].h, free[i].v - free[j].v);
            if (j != i && d < best) {
                best = d;
                nearest = j;
            }
        }
        if (i < nearest)
            middles.push_back({(free[i].h + free[nearest].h) / 2, (free[i].v + free[nearest].v) / 2});
    }
    ASSERT_GE(middles.size(), 4u);

    GapMarkerList list;
    EXPECT_TRUE(Run(&list));
    EXPECT_EQ(middles.size(), list.marks.size());
    for (const AIRealPoint& m : middles) {
        int marks = 0;
        for (const GapMarker& g : list.marks)
            marks += std::hypot(g.x - m.h, g.y - m.v) < 0.05;
        EXPECT_EQ(1, marks) << "gap at (" << m.h << ", " << m.v << ")";
    }
    EXPECT_TRUE(LeftInTemporaryItems().empty());
}

// Gap and double-line marks together in the window: icons where the marks
// are, none past the window's edge, the current gap's circle, and the
// picture against its reference.
TEST_F(GapCheck, MarksInTheWindowPicture)
{
    const double gap = kPointsPerMm;
    CutLine({{100 + gap, 0}, {100 + gap, 60}, {0, 60}, {0, 0}, {100, 0}});
    // A second outline, its gap at the window's right edge.
    CutLine({{330, 40}, {330, -20}, {240, -20}, {240, 40}, {330 - gap, 40}});
    GapMarkerList list;
    ASSERT_TRUE(Run(&list));
    ASSERT_EQ(2u, list.marks.size());
    list.active = 1;
    list.currentIndex = list.marks[0].x < list.marks[1].x ? 0 : 1;
    plugin->GetCircleAnnotator()->gapList = &list;
    plugin->GetDoubleLinesAnnotator()->valid = 1;
    ASSERT_EQ(0, host.Redraw(kAIAnnotationDrawingKind));
    int icons = 0, ovals = 0;
    for (const WindowDrawRecord& r : standin::Window(host).records) {
        icons += r.kind == WindowDrawRecord::kIcon;
        ovals += r.kind == WindowDrawRecord::kOval;
        if (r.kind == WindowDrawRecord::kIcon) {
            EXPECT_LE(r.rect.left, 320);
        }
    }
    EXPECT_EQ(1, ovals);
    // The right-hand gap lies past the window's right edge: no icon.
    EXPECT_EQ(1, icons);

    const char* diffs = getenv("KV_IMAGE_DIFFS");
    std::string folder = diffs ? diffs : "image-diffs";
    mkdir(folder.c_str(), 0755);
    std::string actual = folder + "/gap_marks.actual-window.png", error;
    ASSERT_TRUE(standin::WindowToPng(host, actual, &error)) << error;
    std::string here = __FILE__;
    here = here.substr(0, here.find_last_of('/'));
    const char* source = getenv("KV_SOURCE_DIR");
    std::string reference = source ? std::string(source) + "/tests/plugins/boxtoolkit/reference/gap_marks.png"
                                   : here.substr(0, here.find_last_of('/') + 1) + "reference/gap_marks.png";
    testsupport::ImageCheck check = testsupport::CompareWithReference(actual, reference);
    EXPECT_TRUE(check.ok) << check.message;
}

}  // namespace gaptest
