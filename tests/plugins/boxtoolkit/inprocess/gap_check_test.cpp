// The gap check in process: the selection written to a temporary box
// design file, folded once, and the engine's gap arcs turned into marks in
// artwork points; whether the check ran; the temporary file removed on
// every path; and the marks drawn by the host's redraw.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "crevo_fixture.h"
#include "platform/host/window.h"
#include "plugins/boxtoolkit/CircleAnnotator.h"
#include "plugins/boxtoolkit/DoubleLinesAnnotator.h"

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
        auto colour = std::make_unique<standin::CustomColor>();
        colour->name = "Cut";
        cut.kind = kAICustomColor;
        cut.custom = reinterpret_cast<AICustomColorHandle>(colour.get());
        doc->customColors.push_back(std::move(colour));
        auto swatch = std::make_unique<standin::Swatch>();
        swatch->name = "Cut";
        swatch->color = cut;
        doc->swatches.push_back(std::move(swatch));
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
        InMessage([&] { ran = plugin->RunGapCheck(threshold, threshold, list); });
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

TEST_F(GapCheck, AFailedTemporaryWriteDoesNotRunAndLeavesNoFile)
{
    CutLine({{0, 0}, {100, 0}});
    ASSERT_EQ(0, mkdir(TempItems().c_str(), 0755));
    GapMarkerList list;
    list.marks.push_back(GapMarker{1, 2, 3, 2});
    EXPECT_FALSE(Run(&list));
    EXPECT_TRUE(list.marks.empty());
    EXPECT_TRUE(LeftInTemporaryItems().empty());
    EXPECT_EQ(0, plugin->GetCircleAnnotator()->visible);
}

}  // namespace gaptest
