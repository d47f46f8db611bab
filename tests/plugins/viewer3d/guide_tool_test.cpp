// The 3D guide tool end to end in the stand-in host, from its host-15
// shared object and in process: presses, drags and releases through the
// host's tool messages, read back from the document the host keeps (the
// guide layer, its tagged groups, their guide paths), from the guide
// annotator's blue lines in the window and, in process, from the carton.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_Guide.h"
#include "carton3d/D3_VertexList.h"
#include "platform/host/window.h"
#include "platform/hostapi/aiactionmanager.h"
#include "plugins/viewer3d/ui/QX_DrawGuideAnnotator.h"
#include "guide_fixture.h"

namespace {

using guidetest::GuideWorld;
using guidetest::Offset;
using guidetest::StoredGroups;
using viewertest::Mode;

// The probes of the cube at 0 and at 90 degrees, made once.
const guidetest::Probe& CubeProbe(int angle)
{
    // Probing runs once per angle for the whole test program, and a failed probe is kept as well,
    // so callers check ok first. Entries of a std::map stay where they are when others are added,
    // so a reference taken for 0 degrees stays valid after 90 is probed.
    static std::map<int, guidetest::Probe> probes;
    auto it = probes.find(angle);
    if (it == probes.end())
        it = probes.emplace(angle, guidetest::ProbeCube(angle)).first;
    return it->second;
}

// Distance from p to the endless line through a and b: the cross product of the two offsets
// divided by the length of a-b. With a (0,0), b (10,0) and p (4,3) that is |4*0 - 3*10| / 10 = 3.
// It says nothing about where along the line p lies, so LineThrough checks that itself.
double PointToLine(AIRealPoint p, AIRealPoint a, AIRealPoint b)
{
    const double vx = b.h - a.h, vy = b.v - a.v;
    const double length = std::hypot(vx, vy);
    return std::fabs((p.h - a.h) * vy - (p.v - a.v) * vx) / length;
}

// The stored line that passes within 0.05 points of p (on its segment).
const guidetest::StoredLine* LineThrough(const guidetest::StoredGroup& group, AIRealPoint p)
{
    for (const guidetest::StoredLine& line : group.lines) {
        // Where p falls along the line, as a fraction: 0 at a, 1 at b. For a (0,0), b (10,0) and p
        // (4,3) it is (4*10 + 3*0) / 100 = 0.4.
        const double t =
            ((p.h - line.a.h) * (line.b.h - line.a.h) + (p.v - line.a.v) * (line.b.v - line.a.v)) /
            (std::pow(line.b.h - line.a.h, 2) + std::pow(line.b.v - line.a.v, 2));
        // The small slack keeps a point right at an end from being lost to rounding. A line of no
        // length gives 0/0, which fails these comparisons and is passed over. The pointer returned
        // leads into group.lines, so the caller must keep the group alive while using it.
        if (t >= -1e-6 && t <= 1 + 1e-6 && PointToLine(p, line.a, line.b) < 0.05)
            return &line;
    }
    return nullptr;
}

void DeselectAll(standin::Document& doc)
{
    if (standin::Layer* layer = guidetest::GuideLayer(doc))
        for (standin::Art* group = layer->group->firstChild; group; group = group->next)
            for (standin::Art* line = group->firstChild; line; line = line->next)
                line->attributes &= ~kAIArtSelected;
}

// The blue lines the guide annotator drew at the last redraw.
std::vector<standin::WindowDrawRecord> BlueLines(standin::Host& host)
{
    std::vector<standin::WindowDrawRecord> lines;
    // Colour tells the annotator's lines from other drawing: strong blue with little red, while
    // green is not looked at. The records come from drawing, so a caller redraws the window first.
    for (const standin::WindowDrawRecord& r : standin::Window(host).records)
        if (r.kind == standin::WindowDrawRecord::kLine && r.colour.blue > 200 && r.colour.red < 50)
            lines.push_back(r);
    return lines;
}

// The modes every end-to-end case runs in.
const Mode kModes[] = {Mode::kSharedObject, Mode::kInProcess};

// A press without a drag must leave no trace. The layer count would show an added layer of
// whatever kind, and the second check would show an existing layer turned into the guide layer.
TEST(GuideToolEndToEnd, PressAndReleaseMakesNothing)
{
    const guidetest::Probe& probe = CubeProbe(0);
    ASSERT_TRUE(probe.ok);
    for (Mode mode : kModes) {
        SCOPED_TRACE(viewertest::ModeName(mode));
        GuideWorld g(mode);
        ASSERT_TRUE(g.ready);
        const size_t layers = g.doc->TopLayers().size();
        EXPECT_EQ(0, g.Press(probe.side));
        EXPECT_EQ(0, g.Release(probe.side));
        EXPECT_EQ(layers, g.doc->TopLayers().size());
        EXPECT_EQ(nullptr, guidetest::GuideLayer(*g.doc));
    }
}

TEST(GuideToolEndToEnd, DragStoresOneGroupWithOneGuidePathPerSection)
{
    const guidetest::Probe& probe = CubeProbe(0);
    ASSERT_TRUE(probe.ok);
    for (Mode mode : kModes) {
        SCOPED_TRACE(viewertest::ModeName(mode));
        GuideWorld g(mode);
        ASSERT_TRUE(g.ready);
        // Selecting the tool shows the host's guides.
        EXPECT_EQ(0, g.Send(kAISelectSelector));
        const auto& plays = standin::Actions(g.w.host).plays;
        // An assertion that stops the test, because back() on an empty list is undefined.
        ASSERT_FALSE(plays.empty());
        EXPECT_EQ("host_showGuide", plays.back().event);
        EXPECT_EQ(kDialogOff, plays.back().dialogMode);
        EXPECT_EQ((std::map<uint32_t, bool>{{0x73686F77u, true}}), plays.back().parameters.booleans);

        const AIRealPoint p = probe.side;
        const AIRealPoint last = Offset(p, 3, 0);
        // The middle point lies 1 point off the height of the final one. A guide left behind at
        // that drag step would miss the final point by 1, far over the 0.05 that LineThrough
        // allows.
        EXPECT_EQ(0, g.Stroke(p, {Offset(p, 1, 1), last}));

        // The layer, new, at the bottom, typed and titled.
        standin::Layer* layer = guidetest::GuideLayer(*g.doc);
        ASSERT_NE(nullptr, layer);
        EXPECT_EQ(layer, g.doc->TopLayers().back());
        EXPECT_EQ(guidetest::kGuideLayerTitle, layer->title);
        const std::vector<guidetest::StoredGroup> groups = StoredGroups(*g.doc);
        ASSERT_EQ(1u, groups.size());
        const guidetest::StoredGroup& group = groups[0];
        EXPECT_EQ("QX_3DGuide", group.marker);
        // Across an upright side the guide is the horizontal plane: its
        // normal is the up vector.
        EXPECT_EQ(probe.upText, group.normal);
        double normal[3], distance = 0;
        ASSERT_TRUE(guidetest::ReadNormalText(group.normal, normal)) << group.normal;
        ASSERT_TRUE(guidetest::ReadNumber(group.distance, &distance)) << group.distance;
        // Counts the digits after the point. For "25.000000" the size is 9 and the point is at 2,
        // so 9 - 2 - 1 = 6.
        EXPECT_EQ(6u, group.distance.size() - group.distance.find('.') - 1) << "\"%f\"";
        ASSERT_GE(group.lines.size(), 4u) << "the four sides at least";
        for (const guidetest::StoredLine& line : group.lines) {
            // A segment here is an anchor point, so two of them on an open path make one stroke
            // from a to b.
            EXPECT_EQ(2u, line.segments);
            EXPECT_TRUE(line.open);
            EXPECT_TRUE(line.guide);
        }
        const guidetest::StoredLine* through = LineThrough(group, last);
        ASSERT_NE(nullptr, through) << "the guide runs through the final point";
        EXPECT_NEAR(through->a.v, through->b.v, 0.01) << "across the window";
        // The counter-check to the match above: 3 points further up the side no line of the group
        // may pass, so a match really pins down the guide's height.
        EXPECT_EQ(nullptr, LineThrough(group, Offset(p, 3 * probe.sideUp.h, 3 * probe.sideUp.v)));
        EXPECT_TRUE(through->selected) << "the line at the release point is selected";

        // The carton, the tool and the annotator can be reached as objects when the plug-in runs
        // in process. In the shared-object run the document and the window are the evidence.
        if (g.w.InProcess()) {
            D3_Carton* carton = g.Carton();
            ASSERT_EQ(1u, carton->guides.size());
            const D3_Guide* guide = carton->guides.front();
            ASSERT_EQ(guide->sections.size(), group.lines.size());
            // Each stored line's ends are a section's ends in artwork.
            QX_CadDocument* cad = g.w.Viewer()->GetCadDocument();
            // Counts matching pairs over all sections and lines. With four of each, 16 comparisons
            // must give exactly 4 matches. Direction counts too: a must be the section's first
            // point and b its last, so a reversed line does not match.
            size_t matched = 0;
            for (const D3_VertexList* section : guide->sections) {
                double x0, y0, x1, y1;
                cad->CadToArtwork(section->items[0].u, section->items[0].v, &x0, &y0);
                // A section may hold points between its ends; the stored line is compared with the
                // first and the last of them.
                cad->CadToArtwork(section->items[section->count - 1].u, section->items[section->count - 1].v,
                                  &x1, &y1);
                for (const guidetest::StoredLine& line : group.lines)
                    matched += std::fabs(line.a.h - x0) < 1e-3 && std::fabs(line.a.v - y0) < 1e-3 &&
                               std::fabs(line.b.h - x1) < 1e-3 && std::fabs(line.b.v - y1) < 1e-3;
            }
            EXPECT_EQ(guide->sections.size(), matched);
            // The plane holds the 3D point under the final cursor point.
            double u, v;
            // The way back from the window to the solid: artwork point to flat coordinates, then
            // to the surface there, then to the 3D point on that panel.
            cad->ArtworkToCad(last.h, last.v, &u, &v);
            D3_Surface* surface = nullptr;
            carton->FindTriangleAtTexCoord(u, v, surface);
            auto* panel = dynamic_cast<D3_CartonFlap*>(surface);
            // Stops here both when no triangle was found, since surface starts as null, and when
            // the surface found is not a flap.
            ASSERT_NE(nullptr, panel);
            D3_Vector at;
            panel->FlatToPlane(u, v, at);
            // A point lies on the plane when its dot product with the normal equals the distance:
            // for normal (0,1,0) and distance 25, every point with y = 25. The tolerance leaves
            // room for the six decimals of the stored texts.
            EXPECT_NEAR(distance, D3_Dot(at, D3_Vector(normal[0], normal[1], normal[2])), 1e-3);
            // After the release the guide belongs to the carton. The tool and the annotator must
            // have let go of it, or they would hold a pointer to something the carton may free.
            EXPECT_EQ(nullptr, g.Tool()->GetPendingGuide());
            EXPECT_EQ(nullptr, g.w.Viewer()->GetGuideAnnotator()->GetGuide());
        }
    }
}

TEST(GuideToolEndToEnd, OptionAtThePressTurnsTheGuideAndLettingGoTurnsItBack)
{
    const guidetest::Probe& probe = CubeProbe(0);
    ASSERT_TRUE(probe.ok);
    for (Mode mode : kModes) {
        for (bool letGo : {false, true}) {
            SCOPED_TRACE(std::string(viewertest::ModeName(mode)) + (letGo ? ", let go mid-drag" : ", held"));
            GuideWorld g(mode);
            ASSERT_TRUE(g.ready);
            const AIRealPoint p = probe.side;
            // The key goes down before the press, since the direction is first chosen there. The
            // loop then covers both continuations: held to the end, or let go between the two
            // drags.
            g.w.host.HoldOption(true);
            EXPECT_EQ(0, g.Press(p));
            EXPECT_EQ(0, g.Drag(Offset(p, 4, 0)));
            // BlueLines reads what was drawn, so the window has to be redrawn after the drag.
            ASSERT_EQ(0, g.w.host.Redraw());
            EXPECT_FALSE(BlueLines(g.w.host).empty()) << "the guide follows the cursor";
            if (letGo)
                g.w.host.HoldOption(false);
            const AIRealPoint last = Offset(p, 8, 0);
            EXPECT_EQ(0, g.Drag(last));
            EXPECT_EQ(0, g.Release(last));
            // In the held run this comes after the release, so the key counts for the whole
            // stroke.
            g.w.host.HoldOption(false);
            const std::vector<guidetest::StoredGroup> groups = StoredGroups(*g.doc);
            ASSERT_EQ(1u, groups.size());
            const guidetest::StoredLine* through = LineThrough(groups[0], last);
            ASSERT_NE(nullptr, through);
            if (letGo) {
                EXPECT_EQ(probe.upText, groups[0].normal);
                EXPECT_NEAR(through->a.v, through->b.v, 0.01) << "across the window";
            } else {
                EXPECT_NE(probe.upText, groups[0].normal);
                // Equal h at both ends means an upright line, the counterpart of the equal v
                // checked in the other branch.
                EXPECT_NEAR(through->a.h, through->b.h, 0.01) << "up the window";
            }
        }
    }
}

TEST(GuideToolEndToEnd, PressNearAStoredLineSelectsItAndDraggingItReplacesItsGroup)
{
    const guidetest::Probe& probe = CubeProbe(0);
    ASSERT_TRUE(probe.ok);
    for (Mode mode : kModes) {
        SCOPED_TRACE(viewertest::ModeName(mode));
        GuideWorld g(mode);
        ASSERT_TRUE(g.ready);
        const AIRealPoint p = probe.side;
        const AIRealPoint up = probe.sideUp;
        EXPECT_EQ(0, g.Stroke(p, {Offset(p, 3, 0)}));
        ASSERT_EQ(1u, StoredGroups(*g.doc).size());
        // The stroke left its line selected. Without this, the selection check after the next
        // press would pass even if the press did nothing.
        DeselectAll(*g.doc);
        const standin::Art* oldGroup = StoredGroups(*g.doc)[0].art;
        const size_t cartonGuides = g.w.InProcess() ? g.Carton()->guides.size() : 0;

        // 4 points off the line: taken, selected, nothing else changes.
        const std::string before = standin::DumpDocument(*g.doc);
        const AIRealPoint near = Offset(p, 4 * up.h, 4 * up.v);
        EXPECT_EQ(0, g.Press(near));
        EXPECT_EQ(0, g.Release(near));
        // The dumps must be equal although the line has become selected, so selection is checked
        // on its own below.
        EXPECT_EQ(before, standin::DumpDocument(*g.doc));
        // Held in a variable because the line found next points into it.
        const std::vector<guidetest::StoredGroup> taken = StoredGroups(*g.doc);
        const guidetest::StoredLine* line = LineThrough(taken[0], p);
        ASSERT_NE(nullptr, line);
        EXPECT_TRUE(line->selected);

        // Pressed again and dragged: a new group in place of the old one.
        const AIRealPoint moved = Offset(p, 20 * up.h, 20 * up.v);
        EXPECT_EQ(0, g.Stroke(near, {moved}));
        const std::vector<guidetest::StoredGroup> groups = StoredGroups(*g.doc);
        ASSERT_EQ(1u, groups.size());
        EXPECT_NE(oldGroup, groups[0].art);
        EXPECT_TRUE(oldGroup->disposed);
        // The line must run through the cursor itself, 20 points up. If the 4 points between press
        // and line were kept as an offset, it would end at 16 and miss.
        EXPECT_NE(nullptr, LineThrough(groups[0], moved));
        EXPECT_EQ(nullptr, LineThrough(groups[0], p));
        if (g.w.InProcess()) {
            // An unchanged count shows that the carton's old guide was replaced along with the
            // stored group, and not joined by a second one.
            EXPECT_EQ(cartonGuides, g.Carton()->guides.size());
        }
    }
}

TEST(GuideToolEndToEnd, ALineOfAnotherPanelIsNotTaken)
{
    const guidetest::Probe& probe = CubeProbe(0);
    ASSERT_TRUE(probe.ok);
    for (Mode mode : kModes) {
        SCOPED_TRACE(viewertest::ModeName(mode));
        GuideWorld g(mode);
        ASSERT_TRUE(g.ready);
        // A guide 2 points below the side's top edge; the press 1 point
        // above that edge, on the panel beyond it, is 3 points from the
        // line (beyond the host's snapping distance of 2).
        const AIRealPoint lineAt =
            Offset(probe.side, probe.sideTop.h - 2 * probe.sideUp.h, probe.sideTop.v - 2 * probe.sideUp.v);
        // Begins 3 points to the left so that the stroke ends exactly at lineAt, the point the
        // guide must run through.
        EXPECT_EQ(0, g.Stroke(Offset(lineAt, -3, 0), {lineAt}));
        ASSERT_EQ(1u, StoredGroups(*g.doc).size());
        DeselectAll(*g.doc);
        const std::string before = standin::DumpDocument(*g.doc);
        // At 3 points this press is closer than the 4 points at which the test before takes a
        // line. Distance therefore cannot be why it is refused; the panel is.
        const AIRealPoint beyond = Offset(lineAt, 3 * probe.sideUp.h, 3 * probe.sideUp.v);
        EXPECT_EQ(0, g.Press(beyond));
        EXPECT_EQ(0, g.Release(beyond));
        EXPECT_EQ(before, standin::DumpDocument(*g.doc));
        const std::vector<guidetest::StoredGroup> groups = StoredGroups(*g.doc);
        for (const guidetest::StoredLine& line : groups[0].lines)
            EXPECT_FALSE(line.selected);
    }
}

TEST(GuideToolEndToEnd, AQuarterTurnedDesignTakesTheOtherFlatAxisSoTheGuideRunsTheSameWay)
{
    for (int angle : {0, 90}) {
        SCOPED_TRACE(angle);
        // Each angle has its own probe, because turning the design moves the side and its
        // directions in the artwork.
        const guidetest::Probe& probe = CubeProbe(angle);
        ASSERT_TRUE(probe.ok);
        GuideWorld g(Mode::kSharedObject, angle);
        ASSERT_TRUE(g.ready);
        EXPECT_EQ(0, g.Stroke(probe.side, {Offset(probe.side, 3, 0)}));
        const std::vector<guidetest::StoredGroup> groups = StoredGroups(*g.doc);
        ASSERT_EQ(1u, groups.size());
        const guidetest::StoredLine* line = LineThrough(groups[0], Offset(probe.side, 3, 0));
        ASSERT_NE(nullptr, line);
        EXPECT_NEAR(line->a.v, line->b.v, 0.01) << "across the window";
        // A long line is wanted: for a very short one, nearly equal heights at both ends would
        // prove little about its direction.
        EXPECT_GT(std::fabs(line->a.h - line->b.h), 100);
        // In flat terms the axes differ: the horizontal plane at 0, an
        // upright one at 90.
        if (angle == 0) {
            EXPECT_EQ(probe.upText, groups[0].normal);
        } else {
            EXPECT_NE(probe.upText, groups[0].normal);
        }
    }
}

TEST(GuideToolEndToEnd, ASecondGuideReusesTheLockedLayerAndUnlocksIt)
{
    const guidetest::Probe& probe = CubeProbe(0);
    ASSERT_TRUE(probe.ok);
    GuideWorld g(Mode::kSharedObject);
    ASSERT_TRUE(g.ready);
    EXPECT_EQ(0, g.Stroke(probe.side, {Offset(probe.side, 3, 0)}));
    standin::Layer* layer = guidetest::GuideLayer(*g.doc);
    ASSERT_NE(nullptr, layer);
    // Locks the layer as a user could between two strokes.
    layer->flags &= ~standin::kLayerEditable;
    const size_t layers = g.doc->TopLayers().size();
    // 30 points from the first guide, well beyond the 4 at which a press takes a line, so this
    // stroke makes a new guide instead of moving the old one.
    const AIRealPoint second = Offset(probe.side, 30 * probe.sideUp.h, 30 * probe.sideUp.v);
    EXPECT_EQ(0, g.Stroke(second, {Offset(second, 3, 0)}));
    EXPECT_EQ(layers, g.doc->TopLayers().size());
    EXPECT_EQ(layer, guidetest::GuideLayer(*g.doc));
    EXPECT_TRUE(layer->flags & standin::kLayerEditable);
    EXPECT_EQ(2u, StoredGroups(*g.doc).size());
}

TEST(GuideToolEndToEnd, WithoutABoxThePressRefusesAndTellsOnceAfterSixTicks)
{
    // Uses the plain viewer world and builds the document by hand, so that there is no box design
    // in it.
    viewertest::ViewerWorld w(Mode::kSharedObject);
    ASSERT_TRUE(w.Start());
    standin::Document& doc = standin::NewDocument(w.host);
    standin::DocumentBuilder(doc).AddView(1, {0, 792}, {306, 396});
    auto tool = w.host.FindTool(kQX3DGuideToolName);
    ASSERT_TRUE(tool.has_value());
    // The reply is scripted before the message appears; the last check of the test makes sure it
    // was used up.
    w.AnswerMessage();
    EXPECT_EQ(-1, w.host.ToolMessage(tool->handle, kAIMouseDownSelector, {100, 100}));
    EXPECT_EQ(-1, w.host.ToolMessage(tool->handle, kAISelectSelector));
    // Five ticks must stay silent and the sixth brings the message, which fixes the delay exactly.
    w.host.Tick(5);
    EXPECT_TRUE(w.messages.empty()) << "not inside the tool's own message";
    w.host.Tick(1);
    ASSERT_EQ(1u, w.messages.size());
    EXPECT_EQ(kQX3DBoxFilesOnlyText, w.messages[0].message);
    EXPECT_EQ(-1, w.host.ToolMessage(tool->handle, kAIMouseDownSelector, {100, 100}));
    // Twice the delay, so a second message put off in the same way would have appeared by now.
    w.host.Tick(12);
    EXPECT_EQ(1u, w.messages.size()) << "once in the plug-in's life";
    EXPECT_EQ(nullptr, guidetest::GuideLayer(doc));
    EXPECT_EQ(0u, w.PendingScripts()) << "the scripted answer was used";
}

TEST(GuideToolEndToEnd, AFlatDesignCannotHaveGuides)
{
    GuideWorld g(Mode::kInProcess, 0, guidetest::CubeWithGlueFlap(0));
    ASSERT_TRUE(g.ready);
    D3_Carton* carton = g.Carton();
    ASSERT_NE(nullptr, carton);
    D3_CartonFlap* panel = D3_CartonFlap::FromFlap(carton->GetFlap(0));
    // The press point is worked out from the carton's own first panel: its centre in flat
    // coordinates, converted to artwork. The cube probe belongs to another design and is not used.
    double u, v, x, y;
    guidetest::FlatCentre(panel, &u, &v);
    g.w.Viewer()->GetCadDocument()->CadToArtwork(u, v, &x, &y);
    const AIRealPoint p{float(x), float(y)};
    g.w.AnswerMessage();
    // The messages are still accepted with 0, unlike the -1 given without a box. The refusal shows
    // in the alert and in the absence of a layer and of guides.
    EXPECT_EQ(0, g.Stroke(p, {Offset(p, 5, 0)}));
    ASSERT_EQ(1u, g.w.messages.size());
    EXPECT_EQ(kQX3DImpossibleGuidesText, g.w.messages[0].message);
    EXPECT_EQ(kQX3DImpossibleGuidesDetail, g.w.messages[0].secondary);
    EXPECT_EQ((std::vector<std::string>{"OK", "Cancel"}), g.w.messages[0].buttons);
    EXPECT_EQ(nullptr, guidetest::GuideLayer(*g.doc));
    EXPECT_TRUE(carton->guides.empty());
}

// A reload while a guide is grabbed and while one is being dragged: the
// old carton goes with the guides it owns; the tool must neither draw nor
// free them again (the sanitizer build checks).
TEST(GuideToolEndToEnd, AReloadMidPressOrMidDragLeavesNoFreedGuideBehind)
{
    const guidetest::Probe& probe = CubeProbe(0);
    ASSERT_TRUE(probe.ok);
    for (Mode mode : kModes) {
        SCOPED_TRACE(viewertest::ModeName(mode));
        GuideWorld g(mode);
        ASSERT_TRUE(g.ready);
        const AIRealPoint p = probe.side;
        const AIRealPoint up = probe.sideUp;
        EXPECT_EQ(0, g.Stroke(p, {Offset(p, 3, 0)}));
        if (g.w.InProcess()) {
            EXPECT_EQ(1u, g.Carton()->guides.size());
        }

        // Grabbed (the carton's guide), then the carton is replaced.
        EXPECT_EQ(0, g.Press(Offset(p, 2 * up.h, 2 * up.v)));
        g.w.host.Broadcast(kKelvraBoxTagsAddedNotifier);
        if (g.w.InProcess()) {
            // A new carton, without the old one's guides.
            EXPECT_TRUE(g.Carton()->guides.empty());
            EXPECT_EQ(nullptr, g.Tool()->GetPendingGuide());
        }
        // The rest of the interrupted stroke is still accepted but must change nothing: the
        // grabbed guide is gone, and the count below stays at one group.
        EXPECT_EQ(0, g.Drag(Offset(p, 15 * up.h, 15 * up.v)));
        EXPECT_EQ(0, g.Release(Offset(p, 15 * up.h, 15 * up.v)));
        EXPECT_EQ(1u, StoredGroups(*g.doc).size());

        // Mid-drag (the tool's own guide, shown by the annotator).
        const AIRealPoint q = Offset(p, -15 * up.h, -15 * up.v);
        EXPECT_EQ(0, g.Press(q));
        EXPECT_EQ(0, g.Drag(Offset(q, 4, 0)));
        g.w.host.Broadcast(kKelvraBoxTagsAddedNotifier);
        if (g.w.InProcess()) {
            EXPECT_EQ(nullptr, g.w.Viewer()->GetGuideAnnotator()->GetGuide());
        }
        // Redrawing now would make the annotator use the old guide if it still held one.
        EXPECT_EQ(0, g.w.host.Redraw());
        EXPECT_EQ(0, g.Drag(Offset(q, 8, 0)));
        EXPECT_EQ(0, g.Release(Offset(q, 8, 0)));
        // Unlike the grabbed guide, a new one survives the reload: the drag goes on and its
        // release stores a second group.
        EXPECT_EQ(2u, StoredGroups(*g.doc).size());
        if (g.w.InProcess()) {
            EXPECT_EQ(1u, g.Carton()->guides.size()) << "the new carton got the one stored after the reload";
        }
    }
}

}  // namespace

namespace {

TEST(GuideToolSelection, ACurrentLayerThatCannotBeReadIsToldAndRefused)
{
    constexpr ASErr kRefused = 0x52656675;  // 'Refu'
    GuideWorld g(Mode::kSharedObject);
    ASSERT_TRUE(g.ready);
    // Compared as a count because starting the world may already have played actions.
    const size_t plays = standin::Actions(g.w.host).plays.size();
    g.w.AnswerMessage();
    g.w.host.FailCall("GetCurrentLayer", kRefused, 1);
    // The host's own error code comes back unchanged, not a general refusal.
    EXPECT_EQ(kRefused, g.Send(kAISelectSelector));
    EXPECT_EQ(plays, standin::Actions(g.w.host).plays.size()) << "the guides are not shown";
    g.w.host.Tick(6);
    ASSERT_EQ(1u, g.w.messages.size());
    EXPECT_EQ(kQX3DNoCurrentLayerText, g.w.messages[0].message);
}

// Leaving the tool gives the layer taken at selection back, hides the
// palette and leaves no guide line selected.
TEST(GuideToolSelection, DeselectionGivesTheLayerBackHidesThePaletteAndDeselectsTheLines)
{
    const guidetest::Probe& probe = CubeProbe(0);
    ASSERT_TRUE(probe.ok);
    GuideWorld g(Mode::kSharedObject);
    ASSERT_TRUE(g.ready);
    EXPECT_EQ(0, g.Stroke(probe.side, {Offset(probe.side, 3, 0)}));
    standin::Layer* guides = guidetest::GuideLayer(*g.doc);
    ASSERT_NE(nullptr, guides);
    standin::Layer* first = g.doc->TopLayers().front();
    // The two layers must differ, or giving the layer back could not be told from leaving it
    // alone.
    ASSERT_NE(guides, first);
    // Must be set before the selection message, since that is when the tool notes the layer to
    // return to.
    g.doc->currentLayer = first;
    EXPECT_EQ(0, g.Send(kAISelectSelector));
    // Opens the palette, so that deselection has something to hide.
    EXPECT_EQ(0, g.Send(kAIEditOptionsSelector));
    // Moves the current layer away again. Otherwise it would still be the first one and the check
    // after deselection would pass without the tool doing anything.
    g.doc->currentLayer = guides;
    EXPECT_EQ(0, g.Send(kAIDeselectSelector));
    EXPECT_EQ(first, g.doc->currentLayer);
    for (standin::AdmDialog* dialog : standin::Dialogs(g.w.host).Dialogs()) {
        if (dialog->TitleUtf8() == "3D Guide") {
            EXPECT_FALSE(dialog->visible);
        }
    }
    const std::vector<guidetest::StoredGroup> groups = StoredGroups(*g.doc);
    ASSERT_EQ(1u, groups.size());
    // The stroke at the start left a line selected, so these flags are clear because the tool
    // cleared them.
    for (const guidetest::StoredLine& line : groups[0].lines)
        EXPECT_FALSE(line.selected);
}

}  // namespace
