// What the trim and extend tool needs of the host beyond paths and hit tests:
// the undo suite, which takes back only what the current tool message edited,
// the real Bezier suite's evaluation and division, layer colours and the
// recorded mouse pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fake_plugin.h"
#include "platform/host/admhost.h"
#include "platform/host/documentbuilder.h"
#include "platform/hostapi/aiart.h"
#include "platform/hostapi/admbasic.h"
#include "platform/hostapi/ailayer.h"
#include "platform/hostapi/aipath.h"
#include "platform/hostapi/airealbezier.h"
#include "platform/hostapi/aitool.h"
#include "platform/hostapi/aiundo.h"

namespace {

using namespace standin;

std::vector<AIRealPoint> Anchors(const Art* art)
{
    std::vector<AIRealPoint> points;
    for (const PathSegment& s : art->segments)
        points.push_back(s.p);
    return points;
}

bool Same(const std::vector<AIRealPoint>& a, const std::vector<AIRealPoint>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].h != b[i].h || a[i].v != b[i].v)
            return false;
    return true;
}

class UndoSuite : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeplugin::Reset();
        ASSERT_TRUE(fakeplugin::Load(host, "Undoer").loaded);
        doc = &NewDocument(host);
        DocumentBuilder b(*doc);
        Layer* layer = b.AddLayer("L");
        line = b.PathThrough(layer->group, "line", {{0, 0}, {100, 0}});
        other = b.PathThrough(layer->group, "other", {{0, 50}, {100, 50}, {100, 90}});
        undo = static_cast<const AIUndoSuite*>(host.FindSuite(kAIUndoSuite, 1001));
        path = static_cast<const AIPathSuite*>(host.FindSuite(kAIPathSuite, 1009));
        art = static_cast<const AIArtSuite*>(host.FindSuite(kAIArtSuite, 1015));
        auto* tools = static_cast<const AIToolSuite*>(host.FindSuite(kAIToolSuite, 1011));
        ASSERT_TRUE(undo && path && art && tools);
        const AIAddToolData data = {"Edit", "Tip", 0, 1, kAIToolNewGroup, kAIToolNewGroup};
        ASSERT_EQ(0, tools->AddTool(fakeplugin::state().self, "edit", &data, 0, &tool));
    }
    void TearDown() override
    {
        host.Quit();
        fakeplugin::Reset();
    }
    // Moves the path's last anchor to (x, 0).
    ASErr MoveEnd(Art* p, double x)
    {
        int16_t count = 0;
        path->GetPathSegmentCount(HandleOf(p), &count);
        AIPathSegment s{{float(x), 0}, {float(x), 0}, {float(x), 0}, true};
        return path->SetPathSegments(HandleOf(p), int16_t(count - 1), 1, &s);
    }

    Host host;
    Document* doc = nullptr;
    Art* line = nullptr;
    Art* other = nullptr;
    AIToolHandle tool = nullptr;
    const AIUndoSuite* undo = nullptr;
    const AIPathSuite* path = nullptr;
    const AIArtSuite* art = nullptr;
};

TEST_F(UndoSuite, TakesBackOnlyTheEditsOfTheCurrentToolMessage)
{
    // The user's earlier work, outside any tool message.
    ASSERT_EQ(0, MoveEnd(line, 120));
    const std::vector<AIRealPoint> before = Anchors(line);
    const std::vector<AIRealPoint> otherBefore = Anchors(other);

    // A message that edits and keeps its edit.
    fakeplugin::state().onTool = [&](const std::string&) {
        EXPECT_EQ(0, undo->UndoChanges());  // nothing of this message yet
        return MoveEnd(line, 150);
    };
    ASSERT_EQ(0, host.ToolMessage(tool, "AI Mouse Down", {0, 0}));
    EXPECT_EQ(150, line->segments.back().p.h);

    // The next message undoes first: the previous message's edit stays, and
    // so does the user's.
    fakeplugin::state().onTool = [&](const std::string&) { return undo->UndoChanges(); };
    ASSERT_EQ(0, host.ToolMessage(tool, "AI Mouse Up", {0, 0}));
    EXPECT_EQ(150, line->segments.back().p.h);

    // Several edits of several arts within one message all come back,
    // anchors, closing and attributes alike.
    const std::vector<AIRealPoint> edited = Anchors(line);
    const int32_t attributes = other->attributes;
    fakeplugin::state().onTool = [&](const std::string&) {
        EXPECT_EQ(0, MoveEnd(line, 10));
        EXPECT_EQ(0, MoveEnd(line, 20));
        EXPECT_EQ(0, path->DeletePathSegments(HandleOf(other), 0, 1));
        AIPathSegment extra{{5, 5}, {5, 5}, {5, 5}, true};
        EXPECT_EQ(0, path->InsertPathSegments(HandleOf(other), -1, 1, &extra));
        EXPECT_EQ(0, path->SetPathClosed(HandleOf(other), true));
        EXPECT_EQ(0, art->SetArtUserAttr(HandleOf(other), kAIArtLocked, kAIArtLocked));
        return undo->UndoChanges();
    };
    ASSERT_EQ(0, host.ToolMessage(tool, "AI Mouse Drag", {0, 0}));
    EXPECT_TRUE(Same(Anchors(line), edited));
    EXPECT_TRUE(Same(Anchors(other), otherBefore));
    EXPECT_FALSE(other->closed);
    EXPECT_EQ(attributes, other->attributes);
    EXPECT_FALSE(Same(before, edited));
}

TEST_F(UndoSuite, OutsideAToolMessageNothingIsTakenBack)
{
    ASSERT_EQ(0, MoveEnd(line, 140));
    EXPECT_EQ(0, undo->UndoChanges());
    EXPECT_EQ(140, line->segments.back().p.h);
    // Nor does an edit after an undo within the message come back twice.
    fakeplugin::state().onTool = [&](const std::string&) {
        EXPECT_EQ(0, MoveEnd(line, 60));
        EXPECT_EQ(0, undo->UndoChanges());
        EXPECT_EQ(0, MoveEnd(line, 70));
        return ASErr(0);
    };
    ASSERT_EQ(0, host.ToolMessage(tool, "AI Mouse Up", {0, 0}));
    EXPECT_EQ(70, line->segments.back().p.h);
    EXPECT_EQ(0, undo->UndoChanges());
    EXPECT_EQ(70, line->segments.back().p.h);
}

TEST(RealBezierSuite, EvaluatesAndDividesOnTheCurve)
{
    Host host;
    auto* bezier = static_cast<const AIRealBezierSuite*>(host.FindSuite(kAIRealBezierSuite, 1002));
    ASSERT_NE(nullptr, bezier);
    // The version every plug-in build asks for is served by this table, not
    // an empty reserved one.
    EXPECT_EQ(host.FindSuite(kAIRealBezierSuite, 1001), bezier);
    const AIRealBezier b{{0, 0}, {20, 40}, {80, 40}, {100, 0}};
    auto power = [&](double t) {
        double u = 1 - t;
        return AIRealPoint{
            u * u * u * b.p0.h + 3 * u * u * t * b.p1.h + 3 * u * t * t * b.p2.h + t * t * t * b.p3.h,
            u * u * u * b.p0.v + 3 * u * u * t * b.p1.v + 3 * u * t * t * b.p2.v + t * t * t * b.p3.v};
    };
    for (double t : {0.0, 0.1, 0.25, 0.5, 0.9, 1.0}) {
        AIRealPoint p;
        bezier->AIRealBezierEvaluate(&b, t, &p);
        AIRealPoint expected = power(t);
        EXPECT_NEAR(p.h, expected.h, 1e-12) << t;
        EXPECT_NEAR(p.v, expected.v, 1e-12) << t;

        AIRealBezier left, right;
        bezier->AIRealBezierDivide(&b, t, &left, &right);
        EXPECT_EQ(left.p0.h, b.p0.h);
        EXPECT_EQ(right.p3.h, b.p3.h);
        EXPECT_EQ(left.p3.h, right.p0.h);
        EXPECT_NEAR(left.p3.v, expected.v, 1e-12);
        // Each part traces its share of the original.
        for (double s : {0.3, 0.7}) {
            AIRealPoint onLeft, onRight;
            bezier->AIRealBezierEvaluate(&left, s, &onLeft);
            bezier->AIRealBezierEvaluate(&right, s, &onRight);
            AIRealPoint l = power(t * s), r = power(t + (1 - t) * s);
            EXPECT_NEAR(onLeft.h, l.h, 1e-9);
            EXPECT_NEAR(onLeft.v, l.v, 1e-9);
            EXPECT_NEAR(onRight.h, r.h, 1e-9);
            EXPECT_NEAR(onRight.v, r.v, 1e-9);
        }
    }
    AIRealBezier only;
    bezier->AIRealBezierDivide(&b, 0.5, nullptr, &only);
    EXPECT_NEAR(only.p0.v, 30.0, 1e-12);
}

TEST(LayerColourAndCursor, LayersKeepTheirColourAndThePointerIsRecorded)
{
    Host host;
    Document& doc = NewDocument(host);
    DocumentBuilder b(doc);
    Layer* first = b.AddLayer("A");
    Layer* second = b.AddLayer("B");
    auto* layers = static_cast<const AILayerSuite*>(host.FindSuite(kAILayerSuite, 1011));
    ASSERT_NE(nullptr, layers);
    AILayerColor colour{};
    ASSERT_EQ(0, layers->GetLayerColor(HandleOf(first), &colour));
    EXPECT_EQ(0x4F4F, colour.red);
    EXPECT_EQ(0xFFFF, colour.blue);
    const AILayerColor red{0xFFFF, 0, 0};
    ASSERT_EQ(0, layers->SetLayerColor(HandleOf(second), &red));
    ASSERT_EQ(0, layers->GetLayerColor(HandleOf(second), &colour));
    EXPECT_EQ(0xFFFF, colour.red);
    EXPECT_EQ(0, colour.green);
    ASSERT_EQ(0, layers->GetLayerColor(HandleOf(first), &colour));
    EXPECT_EQ(0x4F4F, colour.red);
    EXPECT_EQ(kSPBadParameterError, layers->GetLayerColor(HandleOf(first), nullptr));
    EXPECT_NE(0, layers->GetLayerColor(reinterpret_cast<AILayerHandle>(&colour), &colour));

    fakeplugin::Reset();
    ASSERT_TRUE(fakeplugin::Load(host, "Pointer").loaded);
    auto* basic = static_cast<const ADMBasicSuite*>(host.FindSuite(kADMBasicSuite, kADMBasicSuiteVersion));
    ASSERT_NE(nullptr, basic);
    EXPECT_EQ(0, Cursor(host).sets);
    basic->SetPlatformCursor(fakeplugin::state().self, 16036);
    basic->SetPlatformCursor(fakeplugin::state().self, 16037);
    EXPECT_EQ(2, Cursor(host).sets);
    EXPECT_EQ(16037, Cursor(host).cursorID);
    EXPECT_EQ(fakeplugin::state().self, Cursor(host).plugin);
    host.Quit();
    fakeplugin::Reset();
}

}  // namespace
