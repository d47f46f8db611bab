// The tool "Move Structural Design" and its annotator, driven as a person
// drives them: mouse messages through the host's tool messages, the
// outlines through the host's redraw of the document window. A placed box
// design is moved by the drag; the outlines are checked against the
// document's own paths, evaluated here, and the move against the art as it
// was before.
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "import_fixture.h"
#include "platform/host/cursorsnap.h"
#include "platform/host/window.h"
#include "plugins/designimport/ui/QX_MoveCADAnnotator.h"
#include "plugins/designimport/ui/QX_MoveCADTool.h"
#include "support/box_import_designs.h"

namespace movetooltest {

using standin::Art;
using standin::Layer;
using standin::WindowDrawRecord;

constexpr const char* kToolName = "Move Structural Design";

// A line as the window recorded it or as the test expects it.
struct PixelLine {
    int fromH, fromV, toH, toV;
};

int PixelOf(double value)
{
    return static_cast<int>(round(value));
}

// The cubic curve at t by repeated interpolation (de Casteljau).
AIRealPoint CurveAt(const AIRealPoint p[4], double t)
{
    AIRealPoint q[4] = {p[0], p[1], p[2], p[3]};
    for (int level = 3; level > 0; --level)
        for (int i = 0; i < level; ++i)
            q[i] = {q[i].h + t * (q[i + 1].h - q[i].h), q[i].v + t * (q[i + 1].v - q[i].v)};
    return q[0];
}

class MoveToolTest : public importtest::ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        // A window over the middle of the page at zoom 1: the page centre
        // (306, 396) shows at pixel (160, 120).
        view = standin::DocumentBuilder(*doc).AddView(1, {146, 516}, {306, 396});
        host.AppStarted();
        tool = plugin->GetMoveTool();
        annotator = plugin->GetMoveAnnotator();
        ASSERT_TRUE(tool && annotator);
        ASSERT_NE(nullptr, tool->GetHandle());
        // Beside the host's selection tool, in its group and set.
        std::optional<standin::ToolInfo> info = host.FindTool(kToolName);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ("Move Structural Design", info->title);
        EXPECT_EQ(16006, info->iconResourceID);
        EXPECT_EQ(0, info->sameGroupAs);
        EXPECT_EQ(0, info->sameToolsetAs);
        EXPECT_EQ(1, info->options);
        ASSERT_TRUE(host.FindAnnotator("MoveCADAnnotator").has_value());
        ASSERT_TRUE(host.SelectTool(kToolName));
    }
    ASErr Tool(const char* selector, AIRealPoint cursor)
    {
        return host.ToolMessage(tool->GetHandle(), selector, cursor);
    }

    // A placed design with a guide layer and an untyped layer beside it,
    // each holding a path tagged as design art.
    void PlaceDesignWithNeighbours()
    {
        std::string path = dir.file("carton.box");
        ASSERT_TRUE(importtest::WriteImportDesign(path));
        ASSERT_EQ(0, Place(path));
        standin::DocumentBuilder b(*doc);
        Layer* guides = b.AddLayer("3D Guides");
        b.Tag(guides->group, "QPF_CG_LayerType", "QX_3DGuideLayer");
        b.Tag(b.PathThrough(guides->group, "guide", {{200, 400}, {300, 400}}), "QPF_CG_MvdType", "die");
        Layer* artwork = b.AddLayer("Artwork");
        b.Tag(b.PathThrough(artwork->group, "tagged artwork", {{200, 300}, {300, 300}}), "QPF_CG_MvdType",
              "die");
        b.PathThrough(artwork->group, "artwork", {{210, 310}, {310, 310}});
        ASSERT_NE(nullptr, DataLayer());
    }

    // Every path of the document by its place in the tree, with its anchors
    // and handles.
    std::map<const Art*, std::vector<standin::PathSegment>> Geometry()
    {
        std::map<const Art*, std::vector<standin::PathSegment>> all;
        std::function<void(const Art*)> walk = [&](const Art* art) {
            if (art->type == kAIPathArt)
                all[art].assign(art->segments.begin(), art->segments.end());
            for (const Art* child = art->firstChild; child; child = child->next)
                walk(child);
        };
        for (Layer* layer : doc->TopLayers())
            walk(layer->group);
        return all;
    }

    // The art that the move takes along: design art on a typed layer that
    // is not the guide layer.
    static bool Movable(const Art* art)
    {
        auto type = art->tags.find("QPF_CG_MvdType");
        if (type == art->tags.end() || type->second.empty())
            return false;
        for (const Layer* layer = art->layer; layer; layer = layer->parent) {
            auto it = layer->group->tags.find("QPF_CG_LayerType");
            if (it != layer->group->tags.end() && !it->second.empty())
                return it->second != "QX_3DGuideLayer";
        }
        return false;
    }

    // The outline lines the drag by `offset` should draw: the design art of
    // the data layer's sublayers, in layer order, one line per straight
    // stretch and ten per curved one, the closing stretch left out.
    std::vector<PixelLine> ExpectedOutlines(AIRealPoint offset)
    {
        std::vector<PixelLine> lines;
        auto pixel = [&](AIRealPoint p) {
            // The host keeps anchors as 32-bit floats.
            double h = double(float(p.h)) + offset.h, v = double(float(p.v)) + offset.v;
            return std::pair<int, int>{PixelOf((h - view->offset.h) * view->zoom),
                                       PixelOf((view->offset.v - v) * view->zoom)};
        };
        auto line = [&](AIRealPoint a, AIRealPoint b) {
            auto from = pixel(a), to = pixel(b);
            lines.push_back({from.first, from.second, to.first, to.second});
        };
        std::function<void(const Art*)> walk = [&](const Art* art) {
            auto type = art->tags.find("QPF_CG_MvdType");
            if (art->type == kAIPathArt && type != art->tags.end() && !type->second.empty()) {
                for (size_t i = 0; i + 1 < art->segments.size(); ++i) {
                    const standin::PathSegment& a = art->segments[i];
                    const standin::PathSegment& b = art->segments[i + 1];
                    if (a.out.h == a.p.h && a.out.v == a.p.v && b.in.h == b.p.h && b.in.v == b.p.v) {
                        line(a.p, b.p);
                        continue;
                    }
                    AIRealPoint control[4] = {a.p, a.out, b.in, b.p};
                    for (int k = 0; k < 10; ++k)
                        line(CurveAt(control, k / 10.0), CurveAt(control, (k + 1) / 10.0));
                }
            }
            for (const Art* child = art->firstChild; child; child = child->next)
                walk(child);
        };
        for (Layer* sublayer : DataLayer()->sublayers)
            walk(sublayer->group);
        return lines;
    }

    std::vector<const WindowDrawRecord*> DrawnLines()
    {
        std::vector<const WindowDrawRecord*> lines;
        for (const WindowDrawRecord& record : standin::Window(host).records)
            if (record.kind == WindowDrawRecord::kLine)
                lines.push_back(&record);
        return lines;
    }

    void ExpectDesignLocked()
    {
        for (Layer* sublayer : DataLayer()->sublayers)
            EXPECT_FALSE(sublayer->flags & standin::kLayerEditable) << sublayer->title;
    }
    void ExpectNothingSelected()
    {
        for (const auto& [art, segments] : Geometry())
            EXPECT_FALSE(art->attributes & kAIArtSelected) << art->name;
    }

    standin::View* view = nullptr;
    QX_MoveCADTool* tool = nullptr;
    QX_MoveCADAnnotator* annotator = nullptr;
};

// ---- The drag and the move ----------------------------------------------------------

TEST_F(MoveToolTest, DragDrawsTheDieAtTheOffsetAndReleaseMovesOnlyTheDesign)
{
    PlaceDesignWithNeighbours();
    const auto before = Geometry();
    const std::string snapshot = importtest::Snapshot(*doc);

    ASSERT_EQ(0, Tool(kAIMouseDownSelector, {100, 100}));
    ASSERT_EQ(0, Tool(kAIMouseDragSelector, {110, 95}));
    EXPECT_GE(standin::Window(host).invalidationCount, 2) << "down and drag ask for a redraw";
    ASSERT_EQ(0, host.Redraw());
    EXPECT_EQ(0, host.DrawAnswerOf("MoveCADAnnotator"));

    // While dragging: the die's outlines at (10, -5), in the data layer's
    // colour taken byte by byte, nothing moved yet.
    const std::vector<PixelLine> expected = ExpectedOutlines({10, -5});
    const std::vector<const WindowDrawRecord*> drawn = DrawnLines();
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(expected.size(), drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        // One pixel for the rounding of curve points computed another way.
        EXPECT_NEAR(expected[i].fromH, drawn[i]->from.h, 1);
        EXPECT_NEAR(expected[i].fromV, drawn[i]->from.v, 1);
        EXPECT_NEAR(expected[i].toH, drawn[i]->to.h, 1);
        EXPECT_NEAR(expected[i].toV, drawn[i]->to.v, 1);
        const standin::Layer* data = DataLayer();
        // The window keeps 16-bit components: a byte b is b * 257.
        EXPECT_EQ((data->color.red & 0xFF) * 257, drawn[i]->colour.red);
        EXPECT_EQ((data->color.green & 0xFF) * 257, drawn[i]->colour.green);
        EXPECT_EQ((data->color.blue & 0xFF) * 257, drawn[i]->colour.blue);
        EXPECT_EQ(255, drawn[i]->alpha);
    }
    EXPECT_TRUE(tool->IsDragging());
    EXPECT_EQ(10.0f, tool->GetDragOffset().h);
    EXPECT_EQ(-5.0f, tool->GetDragOffset().v);
    EXPECT_EQ(snapshot, importtest::Snapshot(*doc)) << "the drag alone moves nothing";

    // The release point is the drag's, not the up message's own.
    ASSERT_EQ(0, Tool(kAIMouseUpSelector, {500, 500}));
    EXPECT_FALSE(tool->IsDragging());
    const auto after = Geometry();
    size_t moved = 0;
    for (const auto& [art, segments] : before) {
        SCOPED_TRACE(art->name);
        const auto& now = after.at(art);
        ASSERT_EQ(segments.size(), now.size());
        const double dx = Movable(art) ? 10 : 0, dy = Movable(art) ? -5 : 0;
        moved += Movable(art);
        for (size_t i = 0; i < segments.size(); ++i) {
            EXPECT_NEAR(segments[i].p.h + dx, now[i].p.h, 1e-3);
            EXPECT_NEAR(segments[i].p.v + dy, now[i].p.v, 1e-3);
            EXPECT_NEAR(segments[i].out.h + dx, now[i].out.h, 1e-3);
            EXPECT_NEAR(segments[i].in.v + dy, now[i].in.v, 1e-3);
        }
    }
    EXPECT_GT(moved, 10u);
    EXPECT_FALSE(Movable(doc->FindArt("guide")));
    EXPECT_FALSE(Movable(doc->FindArt("tagged artwork")));
    ExpectDesignLocked();
    ExpectNothingSelected();
    Layer* current = doc->currentLayer ? doc->currentLayer : doc->TopLayers().front();
    EXPECT_TRUE(current->flags & standin::kLayerEditable) << current->title;

    // Idle again: the next redraw draws no outline.
    ASSERT_EQ(0, host.Redraw());
    EXPECT_TRUE(DrawnLines().empty());
}

TEST_F(MoveToolTest, ALineAndACurveAreDrawnAsOnePlusTenLines)
{
    // A hand-made design: one sublayer with a path whose first stretch is
    // straight and whose second is curved, and a closed triangle whose
    // closing stretch is not drawn.
    standin::DocumentBuilder b(*doc);
    Layer* data = b.AddLayer("design.box");
    b.Tag(data->group, "QPF_CG_LayerType", "MorvexCAD");
    data->color = {0x12FF, 0x3400, 0x56FF};
    Layer* main = b.AddLayer("Main Design", standin::kLayerDefaultFlags, data);
    b.Tag(main->group, "QPF_CG_LayerType", "CAD Structure");
    Art* path = b.PathThrough(main->group, "line and curve", {{200, 400}, {250, 400}, {300, 350}});
    path->segments[1].out = {270, 400};
    path->segments[2].in = {300, 380};
    b.Tag(path, "QPF_CG_MvdType", "die");
    b.Tag(b.PathThrough(main->group, "triangle", {{200, 300}, {240, 300}, {220, 330}}, true),
          "QPF_CG_MvdType", "die");
    b.PathThrough(main->group, "untagged", {{200, 450}, {240, 450}});

    ASSERT_EQ(0, Tool(kAIMouseDownSelector, {0, 0}));
    ASSERT_EQ(0, Tool(kAIMouseDragSelector, {4, 2}));
    ASSERT_EQ(0, host.Redraw());
    const std::vector<const WindowDrawRecord*> drawn = DrawnLines();
    ASSERT_EQ(1u + 10u + 2u, drawn.size());
    // The straight stretch, moved by (4, 2): view x = h + 4 - 146, y = 516 - v - 2.
    EXPECT_EQ(58, drawn[0]->from.h);
    EXPECT_EQ(114, drawn[0]->from.v);
    EXPECT_EQ(108, drawn[0]->to.h);
    EXPECT_EQ(114, drawn[0]->to.v);
    const AIRealPoint curve[4] = {{250, 400}, {270, 400}, {300, 380}, {300, 350}};
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        AIRealPoint from = CurveAt(curve, k / 10.0), to = CurveAt(curve, (k + 1) / 10.0);
        EXPECT_EQ(PixelOf(from.h + 4 - 146), drawn[1 + k]->from.h);
        EXPECT_EQ(PixelOf(516 - from.v - 2), drawn[1 + k]->from.v);
        EXPECT_EQ(PixelOf(to.h + 4 - 146), drawn[1 + k]->to.h);
        EXPECT_EQ(PixelOf(516 - to.v - 2), drawn[1 + k]->to.v);
    }
    // The triangle's two open stretches end where its closing one would
    // start.
    EXPECT_EQ(PixelOf(220 + 4 - 146), drawn[12]->to.h);
    EXPECT_EQ(PixelOf(516 - 330 - 2), drawn[12]->to.v);
    // The low byte of each 16-bit component of the data layer's colour.
    EXPECT_EQ(0xFFFF, drawn[0]->colour.red);
    EXPECT_EQ(0x0000, drawn[0]->colour.green);
    EXPECT_EQ(0xFFFF, drawn[0]->colour.blue);
    ASSERT_EQ(0, Tool(kAIMouseUpSelector, {4, 2}));
}

// ---- What draws nothing or moves nothing ------------------------------------------------

TEST_F(MoveToolTest, ClickWithoutDragMovesNothingAndLeavesTheLayersLocked)
{
    PlaceDesignWithNeighbours();
    const std::string before = importtest::Snapshot(*doc);
    ASSERT_EQ(0, Tool(kAIMouseDownSelector, {100, 100}));
    ASSERT_EQ(0, Tool(kAIMouseUpSelector, {100, 100}));
    EXPECT_EQ(before, importtest::Snapshot(*doc));
    ExpectDesignLocked();
}

TEST_F(MoveToolTest, OutlinesOnlyInTheFinalPassAndWhileTheMoveToolIsSelected)
{
    PlaceDesignWithNeighbours();
    ASSERT_EQ(0, Tool(kAIMouseDownSelector, {100, 100}));
    ASSERT_EQ(0, Tool(kAIMouseDragSelector, {110, 95}));

    struct PassCase {
        const char* selectedTool;
        int32_t pass;
        bool drawn;
    };
    const PassCase cases[] = {
        {kToolName, 5, true},          {kToolName, 4, false},       {kToolName, 6, false},
        {kAIHostSelectTool, 5, false}, {kAIHostLineTool, 5, false},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(std::string(c.selectedTool) + " pass " + std::to_string(c.pass));
        ASSERT_TRUE(host.SelectTool(c.selectedTool));
        ASSERT_EQ(0, host.Redraw(c.pass));
        EXPECT_EQ(c.drawn, !DrawnLines().empty());
    }
    ASSERT_TRUE(host.SelectTool(kToolName));
    ASSERT_EQ(0, Tool(kAIMouseUpSelector, {110, 95}));
}

TEST_F(MoveToolTest, WithoutAPlacedDesignTheDragDrawsNothingAndTheReleaseMovesNothing)
{
    standin::DocumentBuilder b(*doc);
    Layer* artwork = b.AddLayer("Artwork");
    b.PathThrough(artwork->group, "artwork", {{200, 300}, {300, 300}});
    const std::string before = importtest::Snapshot(*doc);
    ASSERT_EQ(0, Tool(kAIMouseDownSelector, {100, 100}));
    ASSERT_EQ(0, Tool(kAIMouseDragSelector, {150, 120}));
    ASSERT_EQ(0, host.Redraw());
    EXPECT_TRUE(DrawnLines().empty());
    ASSERT_EQ(0, Tool(kAIMouseUpSelector, {150, 120}));
    EXPECT_EQ(before, importtest::Snapshot(*doc));
}

// ---- Smart targets ---------------------------------------------------------------------

TEST_F(MoveToolTest, SmartTargetsSnapTheCursorToAnAnchorAndTheMoveFollowsTheSnappedPoints)
{
    PlaceDesignWithNeighbours();
    Art* artwork = doc->FindArt("artwork");
    const AIRealPoint anchor = artwork->segments[0].p;  // (210, 310)
    const auto before = Geometry();

    // Off (the host's default): the raw cursor, no snap asked for.
    ASSERT_EQ(0, Tool(kAITrackCursorSelector, {anchor.h + 1.5, anchor.v - 1}));
    EXPECT_TRUE(standin::CursorSnap(host).calls.empty());
    EXPECT_EQ(16008, standin::Cursor(host).cursorID) << "the tool's own cursor";
    EXPECT_EQ(plugin->GetPluginRef(), standin::Cursor(host).plugin);

    standin::CursorSnap(host).smartTargets = true;
    // Tracking snaps too, so that the host shows where the cursor goes.
    ASSERT_EQ(0, Tool(kAITrackCursorSelector, {anchor.h + 1.5, anchor.v - 1}));
    ASSERT_EQ(1u, standin::CursorSnap(host).calls.size());
    // The press lands 1.5 and 1 point off the anchor and snaps onto it; the
    // drag ends far from any anchor and stays where it is.
    ASSERT_EQ(0, Tool(kAIMouseDownSelector, {anchor.h + 1.5, anchor.v - 1}));
    ASSERT_EQ(0, Tool(kAIMouseDragSelector, {anchor.h + 40.25, anchor.v - 200.5}));
    const std::vector<standin::SnapCall>& calls = standin::CursorSnap(host).calls;
    ASSERT_EQ(3u, calls.size());
    for (const standin::SnapCall& call : calls) {
        EXPECT_EQ("ATFGP v i o f", call.control);
        EXPECT_TRUE(call.withEvent) << "the tool message's event goes with the snap";
    }
    EXPECT_EQ(anchor.h, calls[1].result.h);
    EXPECT_EQ(anchor.v, calls[1].result.v);
    EXPECT_EQ(calls[2].location.h, calls[2].result.h);

    ASSERT_EQ(0, Tool(kAIMouseUpSelector, {0, 0}));
    // Moved from the snapped press to the drag, (40.25, -200.5); the raw
    // press would have given (38.75, -199.5).
    const double dx = 40.25, dy = -200.5;
    const auto after = Geometry();
    for (const auto& [art, segments] : before) {
        if (!Movable(art))
            continue;
        const auto& now = after.at(art);
        EXPECT_NEAR(segments[0].p.h + dx, now[0].p.h, 1e-3) << art->name;
        EXPECT_NEAR(segments[0].p.v + dy, now[0].p.v, 1e-3) << art->name;
    }
}

// ---- Failures ---------------------------------------------------------------------------

TEST_F(MoveToolTest, AFailedMoveReturnsTheErrorAndLocksTheDesignAgain)
{
    PlaceDesignWithNeighbours();
    const ASErr injected = kvFourCC("XFRM");
    // The first design art moves, the second fails.
    host.FailCall("TransformArt", injected, 1, 1);
    ASSERT_EQ(0, Tool(kAIMouseDownSelector, {100, 100}));
    ASSERT_EQ(0, Tool(kAIMouseDragSelector, {110, 95}));
    EXPECT_EQ(injected, Tool(kAIMouseUpSelector, {110, 95}));
    ExpectDesignLocked();
    ExpectNothingSelected();
    Layer* current = doc->currentLayer ? doc->currentLayer : doc->TopLayers().front();
    EXPECT_TRUE(current->flags & standin::kLayerEditable);
}

TEST_F(MoveToolTest, AViewlessDocumentAnswersTheHostErrorAndStartsNoDrag)
{
    doc = &standin::NewDocument(host);  // no view
    EXPECT_NE(0, Tool(kAIMouseDownSelector, {100, 100}));
    EXPECT_FALSE(tool->IsDragging());
}

}  // namespace movetooltest
