// The toolkit's marks in the document window, drawn by the host's redraw:
// the double-line icon over the middle of each overlap in view, only for
// the drawing kind of the finished window, only once the palette made the
// records valid and visible; and the window picture against its reference.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "crevo_fixture.h"
#include "platform/host/window.h"
#include "plugins/boxtoolkit/ui/CircleAnnotator.h"
#include "plugins/boxtoolkit/ui/DoubleLines.h"
#include "plugins/boxtoolkit/ui/DoubleLinesAnnotator.h"
#include "support/image_compare.h"

namespace markertest {

using standin::Art;
using standin::DocumentBuilder;
using standin::WindowDrawRecord;

std::string MarkerReference(const std::string& name)
{
    const char* source = getenv("KV_SOURCE_DIR");
    if (source)
        return std::string(source) + "/tests/plugins/boxtoolkit/reference/" + name + ".png";
    std::string here = __FILE__;
    here = here.substr(0, here.find_last_of('/'));
    return here.substr(0, here.find_last_of('/') + 1) + "reference/" + name + ".png";
}

// A document whose window (320 x 240, zoom 1) shows x from -20 and y down
// from 120.
class MarkerDrawing : public crevotest::CrevoTest {
protected:
    void SetUp() override
    {
        CrevoTest::SetUp();
        doc = &standin::NewDocument(host);
        DocumentBuilder b(*doc);
        layer = b.AddLayer("Die");
        b.AddView(1.0, AIRealPoint{-20, 120}, AIRealPoint{140, 0});
    }
    Art* Line(std::initializer_list<AIRealPoint> points)
    {
        Art* path = DocumentBuilder(*doc).PathThrough(layer->group, "L", points);
        path->attributes |= kAIArtSelected;
        return path;
    }
    static ADMPoint WindowPoint(double x, double y) { return ADMPoint{int16_t(x + 20), int16_t(120 - y)}; }
    std::vector<WindowDrawRecord> Icons(int32_t id)
    {
        std::vector<WindowDrawRecord> out;
        for (const WindowDrawRecord& r : standin::Window(host).records)
            if (r.kind == WindowDrawRecord::kIcon && r.icon == id)
                out.push_back(r);
        return out;
    }
    void ExpectWindowLike(const std::string& name)
    {
        const char* diffs = getenv("KV_IMAGE_DIFFS");
        std::string folder = diffs ? diffs : "image-diffs";
        mkdir(folder.c_str(), 0755);
        std::string actual = folder + "/" + name + ".actual-window.png";
        std::string error;
        ASSERT_TRUE(standin::WindowToPng(host, actual, &error)) << error;
        testsupport::ImageCheck check = testsupport::CompareWithReference(actual, MarkerReference(name));
        EXPECT_TRUE(check.ok) << check.message;
    }

    standin::Document* doc = nullptr;
    standin::Layer* layer = nullptr;
};

TEST_F(MarkerDrawing, DoubleLineIconsStandOverTheMiddleOfEachOverlapInView)
{
    ASSERT_TRUE(host.FindAnnotator("Crevo DoubleLinesAnnotator").has_value());
    DoubleLinesAnnotator* annotator = plugin->GetDoubleLinesAnnotator();
    ASSERT_NE(nullptr, annotator);
    // The palette made at the start gave it the empty records of the state
    // without a document.
    EXPECT_TRUE(annotator->valid);
    EXPECT_EQ(0, annotator->records.Count());
    EXPECT_FALSE(annotator->visible);
    annotator->valid = 0;

    Line({{0, 0}, {100, 0}});
    Line({{0, 0}, {100, 0}});
    Line({{40, 60}, {200, 60}});
    Line({{120, 60}, {240, 60}});
    // Over the middle of this one the icon would stand outside the window.
    Line({{350, 10}, {450, 10}});
    Line({{350, 10}, {450, 10}});
    // The gap marks have nothing to draw.
    GapMarkerList noGaps;
    plugin->GetCircleAnnotator()->gapList = &noGaps;
    DoubleLineList list;
    InMessage([&] { DetectDoubleLines(&list); });
    ASSERT_EQ(3, list.Count());

    // Without valid records the annotator answers 1 and draws nothing.
    EXPECT_EQ(1, host.Redraw(kAIAnnotationDrawingKind));
    EXPECT_TRUE(Icons(kDoubleLineIconID).empty());

    annotator->records = list;
    annotator->valid = 1;
    EXPECT_EQ(0, host.Redraw(kAIAnnotationDrawingKind));
    EXPECT_TRUE(Icons(kDoubleLineIconID).empty()) << "hidden marks are drawn";

    annotator->visible = 1;
    EXPECT_EQ(0, host.Redraw(4));
    EXPECT_TRUE(standin::Window(host).records.empty());
    EXPECT_EQ(0, host.Redraw(kAIAnnotationDrawingKind));
    std::vector<WindowDrawRecord> icons = Icons(kDoubleLineIconID);
    ASSERT_EQ(2u, icons.size());
    const ADMPoint middles[2] = {WindowPoint(50, 0), WindowPoint(160, 60)};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The icon's bottom left corner on the middle.
        EXPECT_EQ(middles[i].h, icons[i].rect.left);
        EXPECT_EQ(middles[i].v, icons[i].rect.bottom);
        EXPECT_EQ(16, icons[i].rect.right - icons[i].rect.left);
        EXPECT_EQ(16, icons[i].rect.bottom - icons[i].rect.top);
    }
    ExpectWindowLike("double_line_marks");

    InMessage([&] { EXPECT_EQ(0, InvalidateDoubleLineMarkers()); });
    ASSERT_EQ(1u, standin::Window(host).invalidations.size());
    const AIRect& whole = standin::Window(host).invalidations[0];
    EXPECT_EQ((std::vector<int32_t>{0, 0, 320, 240}),
              (std::vector<int32_t>{whole.left, whole.top, whole.right, whole.bottom}));

    // A redraw of parts of the window paints only there: the drawer is
    // clipped to the parts asked for.
    standin::Window(host).invalidations = {AIRect{60, 100, 80, 130}, AIRect{170, 40, 200, 70}};
    ASSERT_EQ(0, host.Redraw(kAIAnnotationDrawingKind));
    icons = Icons(kDoubleLineIconID);
    ASSERT_EQ(2u, icons.size());
    for (const WindowDrawRecord& icon : icons) {
        ASSERT_EQ(2u, icon.clipRects.size());
        EXPECT_EQ((std::vector<int>{100, 60, 130, 80}),
                  (std::vector<int>{icon.clipRects[0].top, icon.clipRects[0].left, icon.clipRects[0].bottom,
                                    icon.clipRects[0].right}));
        EXPECT_EQ((std::vector<int>{40, 170, 70, 200}),
                  (std::vector<int>{icon.clipRects[1].top, icon.clipRects[1].left, icon.clipRects[1].bottom,
                                    icon.clipRects[1].right}));
    }
}

// Both mark annotators come with the application's start and go with its
// shutdown.
TEST_F(MarkerDrawing, AnnotatorsLiveFromStartToShutdown)
{
    for (const char* name : {"Crevo CircleAnnotator", "Crevo DoubleLinesAnnotator"}) {
        auto annotator = host.FindAnnotator(name);
        ASSERT_TRUE(annotator.has_value()) << name;
        EXPECT_TRUE(annotator->active) << name;
    }
    // The palette points the gap marks at its list for "no document".
    ASSERT_NE(nullptr, plugin->GetCircleAnnotator()->gapList);
    EXPECT_TRUE(plugin->GetCircleAnnotator()->gapList->marks.empty());
    EXPECT_EQ(0, plugin->GetCircleAnnotator()->visible);
    host.Broadcast(kAIApplicationShutdownNotifier);
    EXPECT_EQ(nullptr, plugin->GetCircleAnnotator());
    EXPECT_EQ(nullptr, plugin->GetDoubleLinesAnnotator());
    for (const char* name : {"Crevo CircleAnnotator", "Crevo DoubleLinesAnnotator"})
        EXPECT_FALSE(host.FindAnnotator(name)->active) << name;
}

}  // namespace markertest
