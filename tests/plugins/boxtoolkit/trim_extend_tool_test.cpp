// The trim and extend tool of each toolkit build in its host: a document
// built here, the tool found by name and driven by scripted tool messages
// (track cursor, press, drag, release), the edited paths read back, and the
// document window painted after a drag compared with stored pictures.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/host/admhost.h"
#include "platform/host/document.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/window.h"
#include "platform/hostapi/messages.h"
#include "support/image_compare.h"
#include "toolkit_fixture.h"

namespace {

using standin::Art;
using standin::PathSegment;

AIRealPoint Pt(double h, double v)
{
    return AIRealPoint{h, v};
}

PathSegment Smooth(AIRealPoint p, AIRealPoint in, AIRealPoint out)
{
    PathSegment s;
    s.p = p;
    s.in = in;
    s.out = out;
    s.corner = false;
    return s;
}

// The cubic from (0, 0) to (100, 0) bulging up to y = 30.
std::vector<PathSegment> ArchSegments()
{
    return {Smooth(Pt(0, 0), Pt(0, 0), Pt(30, 40)), Smooth(Pt(100, 0), Pt(70, 40), Pt(100, 0))};
}

AIRealPoint OnCubic(const AIRealPoint* c, double t)
{
    double u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    return Pt(a * c[0].h + b * c[1].h + d * c[2].h + e * c[3].h,
              a * c[0].v + b * c[1].v + d * c[2].v + e * c[3].v);
}

// The distance from the point to the cubic, by dense sampling refined
// around the best sample.
double DistanceToCubic(const AIRealPoint* c, AIRealPoint p)
{
    double bestT = 0, best = 1e300;
    for (int i = 0; i <= 2000; ++i) {
        AIRealPoint q = OnCubic(c, i / 2000.0);
        double d = hypot(q.h - p.h, q.v - p.v);
        if (d < best) {
            best = d;
            bestT = i / 2000.0;
        }
    }
    double lo = std::max(0.0, bestT - 0.001), hi = std::min(1.0, bestT + 0.001);
    for (int i = 0; i < 100; ++i) {
        double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        AIRealPoint q1 = OnCubic(c, m1), q2 = OnCubic(c, m2);
        if (hypot(q1.h - p.h, q1.v - p.v) < hypot(q2.h - p.h, q2.v - p.v))
            hi = m2;
        else
            lo = m1;
    }
    AIRealPoint q = OnCubic(c, (lo + hi) / 2);
    return std::min(best, hypot(q.h - p.h, q.v - p.v));
}

// One host with the toolkit of its generation started, a document with a
// layer "Die" and a 320 x 240 window at zoom 1.5 showing x from -20 and y
// down from 110, and the tool.
class TrimToolHost {
public:
    explicit TrimToolHost(int version) : t(version)
    {
        loaded = t.LoadToolkit(version).loaded;
        t.host.AppStarted();
        doc = &standin::NewDocument(t.host);
        standin::DocumentBuilder b(*doc);
        die = b.AddLayer("Die");
        b.AddView(1.5, Pt(-20, 110), Pt(86.67, 30));
        if (auto tool = t.host.FindTool("extend line"))
            handle = tool->handle;
    }
    ~TrimToolHost() { t.host.Quit(); }

    Art* Line(const std::string& name, std::initializer_list<AIRealPoint> points, bool closed = false,
              int32_t attributes = 0)
    {
        standin::DocumentBuilder b(*doc);
        Art* path = b.PathThrough(die->group, name, points, closed);
        path->attributes |= attributes;
        return path;
    }
    Art* Curve(const std::string& name, const std::vector<PathSegment>& segments)
    {
        standin::DocumentBuilder b(*doc);
        Art* path = b.Path(die->group, name);
        path->segments.clear();
        for (const PathSegment& segment : segments)
            path->segments.push_back(segment);
        return path;
    }

    ASErr Send(const char* selector, AIRealPoint at) { return t.host.ToolMessage(handle, selector, at); }
    // Press, one drag to the release point, release.
    void Gesture(AIRealPoint press, AIRealPoint release)
    {
        EXPECT_EQ(0, Send(kAIMouseDownSelector, press));
        EXPECT_EQ(0, Send(kAIMouseDragSelector, release));
        EXPECT_EQ(0, Send(kAIMouseUpSelector, release));
    }
    // The window point of an artwork point, as the tool's drawing rounds it.
    ADMPoint WindowPoint(AIRealPoint p) const
    {
        return ADMPoint{int16_t(lround((p.h + 20) * 1.5)), int16_t(lround((110 - p.v) * 1.5))};
    }
    standin::DocumentWindow& Window() { return standin::Window(t.host); }
    // Paints the window; the highlight's own answer (the toolkit's other
    // annotators answer for themselves).
    ASErr RedrawHighlight(int32_t kind = kAIAnnotationDrawingKind)
    {
        t.host.Redraw(kind);
        return t.host.DrawAnswerOf("Crevo SegmentHiglighter");
    }

    tktest::ToolkitHost t;
    bool loaded = false;
    standin::Document* doc = nullptr;
    standin::Layer* die = nullptr;
    AIToolHandle handle = nullptr;
};

bool Selected(const Art* art)
{
    return (art->attributes & kAIArtSelected) != 0;
}

std::vector<AIRealPoint> Anchors(const Art* path)
{
    std::vector<AIRealPoint> points;
    for (const PathSegment& s : path->segments)
        points.push_back(s.p);
    return points;
}

void ExpectAnchors(const Art* path, std::vector<AIRealPoint> expected, double tolerance = 1e-3)
{
    std::vector<AIRealPoint> actual = Anchors(path);
    ASSERT_EQ(expected.size(), actual.size()) << path->name;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(expected[i].h, actual[i].h, tolerance) << path->name << " anchor " << i;
        EXPECT_NEAR(expected[i].v, actual[i].v, tolerance) << path->name << " anchor " << i;
    }
}

TEST(TrimExtendTool, IsMadeAtStartAndGoesAtShutdown)
{
    for (int version : {15, 14, 13}) {
        SCOPED_TRACE("host " + std::to_string(version));
        tktest::ToolkitHost t(version);
        ASSERT_TRUE(t.LoadToolkit(version).loaded);
        // The tool exists from construction on, the highlight from start-up.
        auto tool = t.host.FindTool("extend line");
        ASSERT_TRUE(tool.has_value());
        EXPECT_EQ("Trim and Extend", tool->title);
        EXPECT_EQ("Trim and Extend", tool->tooltip);
        EXPECT_EQ(16026, tool->iconResourceID);
        EXPECT_EQ(1, tool->options);
        EXPECT_EQ(-2, tool->sameGroupAs);
        EXPECT_EQ(-2, tool->sameToolsetAs);
        EXPECT_FALSE(t.host.FindAnnotator("Crevo SegmentHiglighter").has_value());
        t.host.AppStarted();
        auto highlighter = t.host.FindAnnotator("Crevo SegmentHiglighter");
        ASSERT_TRUE(highlighter.has_value());
        EXPECT_TRUE(highlighter->active);
        if (version >= 15) {
            // The shutdown notification deletes the highlight, which switches
            // the host's annotator off.
            t.host.Broadcast(kAIApplicationShutdownNotifier);
            EXPECT_FALSE(t.host.FindAnnotator("Crevo SegmentHiglighter")->active);
        }
        t.host.Quit();
    }
}

// The scene table: a document built per row, a press on the worked end,
// one drag and the release; then the edited path.
struct SceneCase {
    const char* name;
    std::function<Art*(TrimToolHost&)> build;  // makes the target (and a boundary)
    AIRealPoint press, release;
    std::function<void(TrimToolHost&, Art*)> check;
};

TEST(TrimExtendTool, SceneTable)
{
    const SceneCase cases[] = {
        {"tie between extension and trim extends",
         [](TrimToolHost& h) {
             h.Line("boundary", {Pt(150, -50), Pt(150, 50)});
             return h.Line("target", {Pt(0, 0), Pt(100, 0)});
         },
         Pt(100, 0), Pt(150.5, 10),
         [](TrimToolHost&, Art* path) {
             ExpectAnchors(path, {Pt(0, 0), Pt(150, 0)});
         }},
        {"a line across the boundary is trimmed to it",
         [](TrimToolHost& h) {
             h.Line("boundary", {Pt(150, -50), Pt(150, 50)});
             return h.Line("target", {Pt(0, 0), Pt(200, 0)});
         },
         Pt(200, 0), Pt(150.5, 10),
         [](TrimToolHost&, Art* path) {
             ExpectAnchors(path, {Pt(0, 0), Pt(150, 0)});
         }},
        {"extended to the prolongation of a short boundary",
         [](TrimToolHost& h) {
             h.Line("boundary", {Pt(150, 20), Pt(150, 60)});
             return h.Line("target", {Pt(0, 0), Pt(100, 0)});
         },
         Pt(100, 0), Pt(150.5, 40),
         [](TrimToolHost&, Art* path) {
             ExpectAnchors(path, {Pt(0, 0), Pt(150, 0)});
         }},
        {"empty space beyond the end extends to the cursor's foot",
         [](TrimToolHost& h) {
             return h.Line("target", {Pt(0, 0), Pt(100, 0)});
         },
         Pt(100, 0), Pt(130, 7),
         [](TrimToolHost&, Art* path) {
             ExpectAnchors(path, {Pt(0, 0), Pt(130, 0)});
         }},
        {"empty space beside the path trims to the nearest point",
         [](TrimToolHost& h) {
             return h.Line("target", {Pt(0, 0), Pt(100, 0)});
         },
         Pt(100, 0), Pt(50, 8),
         [](TrimToolHost&, Art* path) {
             ExpectAnchors(path, {Pt(0, 0), Pt(50, 0)});
         }},
        {"outside a corner trims at the joint",
         [](TrimToolHost& h) {
             return h.Line("target", {Pt(0, 0), Pt(100, 0), Pt(100, 100)});
         },
         Pt(100, 100), Pt(110, -10),
         [](TrimToolHost&, Art* path) {
             ExpectAnchors(path, {Pt(0, 0), Pt(100, 0)});
         }},
        {"a curved end gains a straight piece and keeps its curve",
         [](TrimToolHost& h) { return h.Curve("target", ArchSegments()); }, Pt(100, 0), Pt(131, -39),
         [](TrimToolHost&, Art* path) {
             // The end tangent runs from (70, 40) through (100, 0); the foot
             // of (131, -39) on it is (129.88, -39.84).
             ASSERT_EQ(3u, path->segments.size());
             EXPECT_NEAR(129.88, path->segments[2].p.h, 1e-3);
             EXPECT_NEAR(-39.84, path->segments[2].p.v, 1e-3);
             std::vector<PathSegment> old = ArchSegments();
             const AIRealPoint before[4] = {old[0].p, old[0].out, old[1].in, old[1].p};
             const AIRealPoint after[4] = {path->segments[0].p, path->segments[0].out, path->segments[1].in,
                                           path->segments[1].p};
             for (int i = 0; i <= 20; ++i) {
                 AIRealPoint a = OnCubic(before, i / 20.0), b = OnCubic(after, i / 20.0);
                 EXPECT_NEAR(a.h, b.h, 1e-6);
                 EXPECT_NEAR(a.v, b.v, 1e-6);
             }
             // The added piece is straight: the old end's handle toward it
             // lies on its anchor, the new anchor's handles on it.
             EXPECT_EQ(path->segments[1].p.h, path->segments[1].out.h);
             EXPECT_EQ(path->segments[1].p.v, path->segments[1].out.v);
             EXPECT_EQ(path->segments[2].p.h, path->segments[2].in.h);
         }},
        {"a curve worked at its start is trimmed on the curve",
         [](TrimToolHost& h) { return h.Curve("target", ArchSegments()); }, Pt(0, 0),
         Pt(29.16 - 1.27, 25.2 + 2.72),
         [](TrimToolHost&, Art* path) {
             ASSERT_EQ(2u, path->segments.size());
             std::vector<PathSegment> old = ArchSegments();
             const AIRealPoint before[4] = {old[0].p, old[0].out, old[1].in, old[1].p};
             const AIRealPoint after[4] = {path->segments[0].p, path->segments[0].out, path->segments[1].in,
                                           path->segments[1].p};
             // The cut lies near the cursor's foot at t = 0.3.
             EXPECT_NEAR(29.16, after[0].h, 0.5);
             EXPECT_NEAR(25.2, after[0].v, 0.5);
             for (int i = 0; i <= 20; ++i)
                 EXPECT_LT(DistanceToCubic(before, OnCubic(after, i / 20.0)), 1e-4) << "sample " << i;
         }},
    };
    for (int version : {15, 14, 13}) {
        for (const SceneCase& c : cases) {
            SCOPED_TRACE("host " + std::to_string(version) + ": " + c.name);
            TrimToolHost h(version);
            ASSERT_TRUE(h.loaded);
            ASSERT_NE(nullptr, h.handle);
            Art* other = h.Line("selected before", {Pt(-10, 80), Pt(20, 80)}, false, kAIArtSelected);
            Art* target = c.build(h);
            h.Gesture(c.press, c.release);
            c.check(h, target);
            // The edited path is the only selected art.
            EXPECT_TRUE(Selected(target));
            EXPECT_FALSE(Selected(other));
            if (Art* boundary = h.doc->FindArt("boundary")) {
                EXPECT_FALSE(Selected(boundary));
            }
        }
    }
}

TEST(TrimExtendTool, PressesThatTakeNoTarget)
{
    struct Case {
        const char* name;
        bool closed;
        int32_t attributes;
        AIRealPoint press;
        bool clearsSelection;
    };
    const Case cases[] = {
        {"middle anchor", false, 0, Pt(100, 0), false},
        {"end of a closed path", true, 0, Pt(0, 0), true},
        {"end of a locked path", false, kAIArtLocked, Pt(0, 0), true},
        {"end of a hidden path", false, kAIArtHidden, Pt(0, 0), true},
        {"nothing under the press", false, 0, Pt(50, 50), false},
    };
    for (int version : {15, 14, 13}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("host " + std::to_string(version) + ": " + c.name);
            TrimToolHost h(version);
            ASSERT_TRUE(h.loaded);
            Art* other = h.Line("selected before", {Pt(-10, 80), Pt(20, 80)}, false, kAIArtSelected);
            Art* path = h.Line("target", {Pt(0, 0), Pt(100, 0), Pt(100, 100)}, c.closed, c.attributes);
            std::vector<PathSegment> before(path->segments.begin(), path->segments.end());
            EXPECT_EQ(0, h.Send(kAIMouseDownSelector, c.press));
            EXPECT_EQ(0, h.Send(kAIMouseDragSelector, Pt(130, 7)));
            EXPECT_EQ(0, h.Send(kAIMouseUpSelector, Pt(130, 7)));
            ASSERT_EQ(before.size(), path->segments.size());
            for (size_t i = 0; i < before.size(); ++i) {
                EXPECT_EQ(before[i].p.h, path->segments[i].p.h);
                EXPECT_EQ(before[i].p.v, path->segments[i].p.v);
            }
            EXPECT_EQ(!c.clearsSelection, Selected(other));
            EXPECT_FALSE(Selected(path));
        }
    }
}

TEST(TrimExtendTool, EarlierEditsSurviveAndFailedReleasesForgetTheTarget)
{
    TrimToolHost h(15);
    ASSERT_TRUE(h.loaded);
    Art* path = h.Line("target", {Pt(0, 0), Pt(100, 0)});
    h.Gesture(Pt(100, 0), Pt(130, 7));
    ExpectAnchors(path, {Pt(0, 0), Pt(130, 0)});
    // The next press undoes only what its own message did: the extension
    // made by the last release stays.
    EXPECT_EQ(0, h.Send(kAIMouseDownSelector, Pt(130, 0)));
    ExpectAnchors(path, {Pt(0, 0), Pt(130, 0)});
    EXPECT_EQ(0, h.Send(kAIMouseDragSelector, Pt(60, 5)));

    // The release's hit test fails: its error comes back and nothing is
    // edited.
    constexpr ASErr kBroken = 0x42524B4E;
    h.t.host.FailCall("HitTest", kBroken, 1);
    EXPECT_EQ(kBroken, h.Send(kAIMouseUpSelector, Pt(60, 5)));
    ExpectAnchors(path, {Pt(0, 0), Pt(130, 0)});
    // A later release without a press edits nothing either.
    EXPECT_EQ(0, h.Send(kAIMouseUpSelector, Pt(60, 5)));
    ExpectAnchors(path, {Pt(0, 0), Pt(130, 0)});

    // A press whose hit test fails returns that error and takes no target.
    h.t.host.FailCall("HitTest", kBroken, 1);
    EXPECT_EQ(kBroken, h.Send(kAIMouseDownSelector, Pt(130, 0)));
    EXPECT_EQ(0, h.Send(kAIMouseUpSelector, Pt(60, 5)));
    ExpectAnchors(path, {Pt(0, 0), Pt(130, 0)});

    // A press that takes no target forgets the one before it: the release
    // after a press on a middle anchor edits nothing.
    Art* corner = h.Line("corner", {Pt(0, 50), Pt(40, 50), Pt(40, 90)});
    EXPECT_EQ(0, h.Send(kAIMouseDownSelector, Pt(130, 0)));
    EXPECT_EQ(0, h.Send(kAIMouseDownSelector, Pt(40, 50)));
    EXPECT_EQ(0, h.Send(kAIMouseUpSelector, Pt(60, 5)));
    ExpectAnchors(path, {Pt(0, 0), Pt(130, 0)});
    ExpectAnchors(corner, {Pt(0, 50), Pt(40, 50), Pt(40, 90)});

    // A drag whose hit test fails returns the error; the release still works.
    EXPECT_EQ(0, h.Send(kAIMouseDownSelector, Pt(130, 0)));
    h.t.host.FailCall("HitTest", kBroken, 1);
    EXPECT_EQ(kBroken, h.Send(kAIMouseDragSelector, Pt(60, 5)));
    EXPECT_EQ(0, h.Send(kAIMouseUpSelector, Pt(60, 5)));
    ExpectAnchors(path, {Pt(0, 0), Pt(60, 0)});
}

// The frames of the hover square drawn at the last redraw.
std::vector<ADMRect> HoverSquares(TrimToolHost& h)
{
    std::vector<ADMRect> squares;
    for (const standin::WindowDrawRecord& r : h.Window().records)
        if (r.kind == standin::WindowDrawRecord::kFrame && r.rect.right - r.rect.left == 7)
            squares.push_back(r.rect);
    return squares;
}

TEST(TrimExtendTool, TrackCursorMovesTheHoverSquare)
{
    TrimToolHost h(15);
    ASSERT_TRUE(h.loaded);
    h.Line("target", {Pt(0, 0), Pt(100, 0), Pt(100, 100)});
    h.Line("locked", {Pt(0, 50), Pt(40, 50)}, false, kAIArtLocked);
    int invalidated = h.Window().invalidationCount;
    EXPECT_EQ(0, h.Send(kAITrackCursorSelector, Pt(101, 99)));
    EXPECT_GT(h.Window().invalidationCount, invalidated);
    EXPECT_EQ(16036, standin::Cursor(h.t.host).cursorID);
    ASSERT_EQ(0, h.RedrawHighlight());
    ADMPoint end = h.WindowPoint(Pt(100, 100));
    ASSERT_EQ(1u, HoverSquares(h).size());
    EXPECT_EQ(end.h - 3, HoverSquares(h)[0].left);
    EXPECT_EQ(end.v - 3, HoverSquares(h)[0].top);

    EXPECT_EQ(0, h.Send(kAITrackCursorSelector, Pt(-3, 2)));
    ASSERT_EQ(0, h.RedrawHighlight());
    ADMPoint start = h.WindowPoint(Pt(0, 0));
    ASSERT_EQ(1u, HoverSquares(h).size());
    EXPECT_EQ(start.h - 3, HoverSquares(h)[0].left);

    // A locked path's end keeps the mark where it was; empty space clears it.
    EXPECT_EQ(0, h.Send(kAITrackCursorSelector, Pt(40, 50)));
    ASSERT_EQ(0, h.RedrawHighlight());
    ASSERT_EQ(1u, HoverSquares(h).size());
    EXPECT_EQ(start.h - 3, HoverSquares(h)[0].left);
    EXPECT_EQ(0, h.Send(kAITrackCursorSelector, Pt(50, 50)));
    ASSERT_EQ(0, h.RedrawHighlight());
    EXPECT_TRUE(HoverSquares(h).empty());

    // Switching to another tool takes the mark and the highlight away.
    EXPECT_EQ(0, h.Send(kAITrackCursorSelector, Pt(101, 99)));
    EXPECT_EQ(0, h.Send(kAIMouseDownSelector, Pt(0, 0)));
    EXPECT_EQ(0, h.Send(kAIMouseDragSelector, Pt(50, 5)));
    ASSERT_EQ(0, h.RedrawHighlight());
    EXPECT_FALSE(h.Window().records.empty());
    EXPECT_EQ(0, h.Send(kAIDeselectSelector, Pt(0, 0)));
    ASSERT_EQ(0, h.RedrawHighlight());
    EXPECT_TRUE(h.Window().records.empty());
}

std::string WindowReference(const std::string& name)
{
    const char* source = getenv("KV_SOURCE_DIR");
    if (source)
        return std::string(source) + "/tests/plugins/boxtoolkit/reference/" + name + ".png";
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + "reference/" + name + ".png";
}

std::string DiffFolder()
{
    const char* diffs = getenv("KV_IMAGE_DIFFS");
    return diffs ? diffs : "image-diffs";
}

void ExpectWindowLike(TrimToolHost& h, const std::string& name)
{
    mkdir(DiffFolder().c_str(), 0755);
    std::string actual = DiffFolder() + "/" + name + ".actual-window.png";
    std::string error;
    ASSERT_TRUE(standin::WindowToPng(h.t.host, actual, &error)) << error;
    testsupport::ImageCheck check = testsupport::CompareWithReference(actual, WindowReference(name));
    EXPECT_TRUE(check.ok) << check.message;
}

// Whether a line of the records starts at the point.
bool LineFrom(TrimToolHost& h, ADMPoint from)
{
    for (const standin::WindowDrawRecord& r : h.Window().records)
        if (r.kind == standin::WindowDrawRecord::kLine && r.from.h == from.h && r.from.v == from.v)
            return true;
    return false;
}

TEST(TrimExtendTool, WindowPicturesAfterADrag)
{
    struct Case {
        const char* picture;
        AIRealPoint boundaryFrom, boundaryTo;
        AIRealPoint targetEnd;
        AIRealPoint drag;
    };
    const Case cases[] = {
        {"trim_extend_trim", Pt(150, -50), Pt(150, 50), Pt(200, 0), Pt(150.5, 10)},
        {"trim_extend_extend", Pt(150, -50), Pt(150, 50), Pt(100, 0), Pt(130, 7)},
        {"trim_extend_dashed", Pt(150, 20), Pt(150, 60), Pt(100, 0), Pt(150.5, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        TrimToolHost h(15);
        ASSERT_TRUE(h.loaded);
        h.Line("boundary", {c.boundaryFrom, c.boundaryTo});
        h.Line("target", {Pt(0, 0), c.targetEnd});
        EXPECT_EQ(0, h.Send(kAIMouseDownSelector, c.targetEnd));
        EXPECT_EQ(0, h.Send(kAIMouseDragSelector, c.drag));
        // Another drawing kind draws nothing.
        EXPECT_EQ(0, h.RedrawHighlight(4));
        EXPECT_TRUE(h.Window().records.empty());
        ASSERT_EQ(0, h.RedrawHighlight());
        EXPECT_FALSE(h.Window().records.empty());
        ExpectWindowLike(h, c.picture);
        // The dashes of the prolongation start at the boundary's near end.
        EXPECT_EQ(std::string(c.picture) == "trim_extend_dashed", LineFrom(h, h.WindowPoint(c.boundaryFrom)));
    }
}

}  // namespace
