// The toolkit's fold interface extensions: arcs as Beziers checked against
// the circle they stand for, and, on box files written by the box writer,
// folding a six-panel box, saving a folded session the way the toolkit
// saves it, the element walk, folds found by their hinge lines, the panel
// under a point and the fold list for saving.
#include "designlib/toolkit/foldext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "boxwrite_support.h"
#include "designlib/boxfile/dsgnopen.h"
#include "designlib/core/xform.h"
#include "designlib/doc/rule.h"
#include "designlib/fold/folddoc.h"
#include "designlib/toolkit/curvearc.h"
#include "support/box_file_builder.h"
#include "support/temp_dir.h"

namespace {

const double kPiExt = 3.14159265358979323846;

// Builds an arc from its centre, radius, start angle and sweep in radians, where a positive sweep
// runs counter-clockwise. Radius 5 about the origin from 0 with a sweep of pi / 2 starts at (5,
// 0), ends at (0, 5) and is about 7.85 long.
Segment ExtArc(float cx, float cy, float r, double from, double sweep)
{
    Segment s;
    // Fields not assigned below are then zero rather than undefined.
    std::memset(&s, 0, sizeof s);
    s.radius = r;
    s.centre = Point2{cx, cy};
    s.sweep = static_cast<float>(sweep);
    s.start =
        Point2{static_cast<float>(cx + r * std::cos(from)), static_cast<float>(cy + r * std::sin(from))};
    s.end = Point2{static_cast<float>(cx + r * std::cos(from + sweep)),
                   static_cast<float>(cy + r * std::sin(from + sweep))};
    // The sign of the sweep gives the direction only, so a clockwise arc still has a positive
    // length.
    s.length = static_cast<float>(std::fabs(r * sweep));
    return s;
}

// ---- Curve helpers -----------------------------------------------------------------

TEST(FoldExtCurve, ArcsSplitIntoPiecesThatFollowTheirCircle)
{
    // The expected counts fit one more than the number of whole quarter turns, held at 4: a
    // quarter gives 2, a half 3, a full circle 4, and 1.3 radians, just short of a quarter, 1.
    // Direction makes no difference.
    struct Case {
        double sweep;
        int pieces;
    } cases[] = {{kPiExt / 2, 2}, {kPiExt, 3}, {2 * kPiExt, 4}, {1.3, 1}, {-kPiExt / 2, 2}, {-2 * kPiExt, 4}};
    for (const Case& c : cases) {
        for (float r : {1.0f, 37.5f, 1000.0f}) {
            Segment arc = ExtArc(10, -5, r, 0.7, c.sweep);
            // Four is the largest count, so this array has room for any arc.
            CurvePiece pieces[4];
            ASSERT_EQ(c.pieces, curveSplitArcToBeziers(&arc, pieces)) << c.sweep;
            // A quarter turn in two pieces gives pi / 4 each, and control legs of about 0.265
            // times the radius.
            double pieceSweep = std::fabs(c.sweep) / c.pieces;
            // The textbook length of a Bezier arc's control legs.
            double want = 4.0 / 3.0 * std::tan(pieceSweep / 4) * r;
            for (int i = 0; i < c.pieces; ++i) {
                const CurvePiece& p = pieces[i];
                if (i > 0) {
                    // Compared exactly, because neighbouring pieces must share the joint to the
                    // last bit; even a rounding gap would break the outline.
                    EXPECT_EQ(pieces[i - 1].end.x, p.start.x);
                    EXPECT_EQ(pieces[i - 1].end.y, p.start.y);
                }
                double leg1 = std::hypot(p.control1.x - p.start.x, p.control1.y - p.start.y);
                double leg2 = std::hypot(p.control2.x - p.end.x, p.control2.y - p.end.y);
                EXPECT_NEAR(want, leg1, 0.005 * want) << c.sweep << " r " << r << " piece " << i;
                EXPECT_NEAR(want, leg2, 0.005 * want) << c.sweep << " r " << r << " piece " << i;
                // The step is a power of two, so t reaches exactly 1 and both ends are among the
                // 17 samples.
                for (double t = 0; t <= 1.0; t += 0.0625) {
                    double u = 1 - t;
                    double x = u * u * u * p.start.x + 3 * u * u * t * p.control1.x +
                               3 * u * t * t * p.control2.x + t * t * t * p.end.x;
                    double y = u * u * u * p.start.y + 3 * u * u * t * p.control1.y +
                               3 * u * t * t * p.control2.y + t * t * t * p.end.y;
                    // Each sample's distance from the centre (10, -5) must equal the radius. The
                    // allowance grows with r, and its fixed part covers float rounding at small
                    // radii.
                    ASSERT_NEAR(r, std::hypot(x - 10, y + 5), 2e-4 * r + 1e-4)
                        << c.sweep << " r " << r << " piece " << i << " t " << t;
                }
            }
            EXPECT_NEAR(arc.end.x, pieces[c.pieces - 1].end.x, 1e-3 * r);
            EXPECT_NEAR(arc.end.y, pieces[c.pieces - 1].end.y, 1e-3 * r);
        }
    }
}

// Converting a float outside the range of int is undefined in C++, so the count has to be bounded
// before it becomes an integer. Huge and infinite sweeps end at 4; zero and not-a-number end at 1,
// which keeps the caller's array of four large enough.
TEST(FoldExtCurve, SweepsFromDamagedFilesStillGiveOneToFourPieces)
{
    // Sweeps a damaged file can hold: far beyond an int, infinite, not a number.
    struct Case {
        float sweep;
        int pieces;
    } cases[] = {{1.1e27f, 4}, {-3e9f, 4}, {INFINITY, 4}, {NAN, 1}, {0.0f, 1}};
    for (const Case& c : cases) {
        // The arc is built with an ordinary sweep and only that field is replaced, so its end
        // points stay finite.
        Segment arc = ExtArc(0, 0, 10, 0, 1.0);
        arc.sweep = c.sweep;
        CurvePiece pieces[4];
        EXPECT_EQ(c.pieces, curveSplitArcToBeziers(&arc, pieces)) << c.sweep;
    }
}

TEST(FoldExtCurve, StraightPieceGetsItsThirdsAndTangentsFollowTravel)
{
    Segment line;
    std::memset(&line, 0, sizeof line);
    line.radius = -1;
    line.start = Point2{0, 0};
    line.end = Point2{3, 0};
    line.length = 3;
    Point2 c1, c2;
    curveArcToBezier(&line, &c1, &c2);
    // The control points lie at 0.333 and 0.667 of the length: 0.999 and 2.001 on a line of 3.
    EXPECT_NEAR(0.999f, c1.x, 1e-3);
    EXPECT_NEAR(0.0f, c1.y, 1e-6);
    EXPECT_NEAR(2.001f, c2.x, 1e-3);
    EXPECT_NEAR(0.0f, c2.y, 1e-6);

    // Expected directions of travel at both ends. The last arc starts at (0, 5) heading left,
    // which is pi, and ends at (0, -5) heading right, which is 0.
    struct Case {
        Segment seg;
        double start, end;
    } cases[] = {
        {line, 0, 0},
        {ExtArc(0, 0, 5, 0, kPiExt / 2), kPiExt / 2, kPiExt},            // counter-clockwise from (5, 0)
        {ExtArc(0, 0, 5, 0, -kPiExt / 2), -kPiExt / 2, -kPiExt + 1e-6},  // clockwise: down, then left
        {ExtArc(0, 0, 5, kPiExt / 2, kPiExt), kPiExt, 0},
    };
    for (const Case& c : cases) {
        float a = curveStartTangentAngle(&c.seg);
        float b = curveEndTangentAngle(&c.seg);
        EXPECT_GT(a, -kPiExt - 1e-6);
        EXPECT_LE(a, kPiExt + 1e-6);
        // Cosine and sine are compared instead of the angles, because pi and -pi are the same
        // direction; the range check above covers the angle itself.
        EXPECT_NEAR(std::cos(c.start), std::cos(a), 1e-5);
        EXPECT_NEAR(std::sin(c.start), std::sin(a), 1e-5);
        EXPECT_NEAR(std::cos(c.end), std::cos(b), 1e-5);
        EXPECT_NEAR(std::sin(c.end), std::sin(b), 1e-5);
    }
}

TEST(FoldExtCurve, ListArcsBecomeBeziersInPlace)
{
    DesignElement* list = nullptr;
    DesignElement* line = nullptr;
    elemNew(&line, ELEM_LINE);
    line->lineType = 2;
    line->line.seg.radius = -1;
    line->line.seg.end = Point2{5, 0};
    line->line.seg.length = 5;
    DesignElement* arc = nullptr;
    elemNew(&arc, ELEM_LINE);
    arc->lineType = 3;
    arc->line.penWeight = 7;
    arc->line.seg = ExtArc(0, 0, 5, 0, kPiExt);
    // The arc is put first, so the conversion has to replace the head of the list, which is why it
    // takes the address of the pointer.
    elemAppend(&list, arc);
    elemAppend(&list, line);
    curveListArcsToBeziers(&list);
    std::vector<int> kinds;
    for (DesignElement* e = list; e != nullptr; e = e->next) {
        kinds.push_back(e->kind);
        if (e->kind == ELEM_BEZIER) {
            // The pieces take over the line type and pen weight of the arc they replace.
            EXPECT_EQ(3, e->lineType);
            EXPECT_EQ(7, e->bezier.penWeight);
            EXPECT_EQ(0, e->orderKey);
        }
    }
    // The half circle becomes three Beziers in the arc's old place, and the straight line behind
    // them is left as it was.
    EXPECT_EQ((std::vector<int>{ELEM_BEZIER, ELEM_BEZIER, ELEM_BEZIER, ELEM_LINE}), kinds);
    elemFreeList(&list);
}

// ---- Sessions on written box files ---------------------------------------------------

using boxwritetest::BoxWriteCase;
using boxwritetest::Hinge;

// The six-panel box: a tray's base (0,0)-(100,60) with four walls 30 deep,
// a lid beyond the top wall, and a window in the base. The lid crease is
// drawn as four perforation dashes.
struct SixPanelBox {
    // Folds 1 to 4 run round the base and fold 5 lies between the top wall and the lid. Four
    // different angles are used, so most mix-ups between folds show as a wrong angle.
    FoldLineInfo folds[5] = {Hinge(0, 0, 100, 0, 1.5707964f), Hinge(100, 0, 100, 60, 1.2f),
                             Hinge(100, 60, 0, 60, 1.5707964f), Hinge(0, 60, 0, 0, 2.0f),
                             Hinge(0, 90, 100, 90, 1.0f)};

    // Drawn in a layer "Structural", or straight at the design's root.
    void Write(BoxWriteCase& c, bool layered = true) const
    {
        FoldSettings s = boxwritetest::DefaultSettings();
        // The list names the folds at the base panel's edges, so fold 5 is not in it. Fold numbers
        // start at 1 while the array starts at 0.
        boxSetFoldData(&c.w, 5, "1 2 3 4", &s);
        for (int n = 1; n <= 5; ++n)
            boxSetFoldLine(&c.w, n, &folds[n - 1]);
        if (layered)
            boxBeginLayer(&c.w, "Structural", 0);
        // Thirteen points give twelve cut lines, and the last point repeats the first so that the
        // outline closes.
        const float outline[][2] = {{0, 0},    {0, -30},  {100, -30}, {100, 0}, {130, 0},
                                    {130, 60}, {100, 60}, {100, 120}, {0, 120}, {0, 60},
                                    {-30, 60}, {-30, 0},  {0, 0}};
        for (size_t i = 0; i + 1 < sizeof outline / sizeof outline[0]; ++i)
            c.Line(1, outline[i][0], outline[i][1], outline[i + 1][0], outline[i + 1][1]);
        // A 20 by 20 hole centred on (50, 30), the point at which a later test expects no panel.
        const float window[][2] = {{40, 20}, {60, 20}, {60, 40}, {40, 40}, {40, 20}};
        for (size_t i = 0; i + 1 < 5; ++i)
            c.Line(1, window[i][0], window[i][1], window[i + 1][0], window[i + 1][1]);
        // These four creases lie exactly on the hinges of folds 1 to 4, which ties the drawn lines
        // to the fold data.
        c.Line(2, 0, 0, 100, 0);
        c.Line(2, 100, 0, 100, 60);
        c.Line(2, 100, 60, 0, 60);
        c.Line(2, 0, 60, 0, 0);
        // Dashes of 16 and gaps of 12, the last one ending at x 100, so together they span the
        // hinge of fold 5.
        for (float x : {0.0f, 28.0f, 56.0f, 84.0f})
            c.Line(3, x, 90, x + 16, 90);
    }
};

// Saves the session's design the way the toolkit saves a folded box.
int SaveSessionLikeTheToolkit(FoldSession* s, const std::string& path)
{
    BoxWriter w;
    boxOpen(&w, BOX_DESIGN_KEY, path.c_str(), 0, 0);
    char list[256];
    float settings[FOLD_SETTINGS_COUNT];
    // The fold count is returned, while the list of the base panel's folds and the settings come
    // back through the buffers.
    int folds = foldGetFoldSettings(s, list, sizeof list, settings);
    FoldSettings values;
    // This relies on FoldSettings being plain floats in the same order as the array; a member of
    // another type or a changed order would mix up the values.
    std::memcpy(&values, settings, sizeof values);
    boxSetFoldData(&w, folds, list, &values);
    for (int n = 1; n <= folds; ++n) {
        FoldLineInfo info;
        // A fold whose line cannot be read is left out, and the numbers of the others stay as they
        // are.
        if (foldGetFoldLine(s, n, &info))
            boxSetFoldLine(&w, n, &info);
    }
    // The walk starts afresh here, so one session can be saved more than once.
    foldStartElements(s);
    // Codes without a branch below are passed over. Layers and groups are opened in the writer as
    // the walk meets them, so each element lands in the same place as in the session.
    for (int code; (code = foldNextElement(s)) != 0;) {
        if (code == FOLD_ELEMENT_LAYER_START) {
            char name[256];
            foldElementLayerName(s, name, sizeof name);
            boxBeginLayer(&w, name, foldElementLayerClass(s));
        } else if (code == FOLD_ELEMENT_GROUP_START) {
            boxBeginGroup(&w);
        } else if (code == FOLD_ELEMENT_GROUP_END) {
            boxEndGroup(&w);
        } else if (code == FOLD_ELEMENT_LINE) {
            Segment seg;
            foldGetLine(s, &seg);
            // Arcs are passed over, since boxAddLine would turn one into its chord.
            if (seg.radius > 0)
                continue;
            boxSetLineStyle(&w, foldElementLineType(s), static_cast<int>(foldElementPointage(s)));
            boxAddLine(&w, seg.start.x, seg.start.y, seg.end.x, seg.end.y);
        } else if (code == FOLD_ELEMENT_BEZIER) {
            float words[12];
            foldGetBezier(s, words);
            boxSetLineStyle(&w, foldElementLineType(s), static_cast<int>(foldElementPointage(s)));
            // The writer takes both end points first and the control points after them, while the
            // words hold the four points in curve order; hence 4, 5, then 10, 11, then 6 to 9.
            boxAddBezier(&w, words[4], words[5], words[10], words[11], words[6], words[7], words[8],
                         words[9]);
        }
    }
    boxSetCodePage(&w, foldCodePage(s));
    int result = boxFinish(&w);
    boxDestroy(&w);
    return result;
}

// A session cleaned up however the test ends.
struct ExtSessionHolder {
    ExtSessionHolder() { foldInit(&s); }
    ~ExtSessionHolder() { foldCleanup(&s); }
    FoldSession s;
};

// One session for each test, released in TearDown even when an assertion ends the test early.
class FoldExtSession : public ::testing::Test {
protected:
    void SetUp() override { foldInit(&s); }
    void TearDown() override { foldCleanup(&s); }
    int Open(const std::string& path) { return foldOpen(&s, BOX_DESIGN_KEY, path.c_str()); }
    FoldSession s;
};

TEST_F(FoldExtSession, SixPanelBoxFoldsWithTheAnglesItWasWrittenWith)
{
    BoxWriteCase c;
    SixPanelBox box;
    box.Write(c);
    ASSERT_TRUE(c.Finish());

    DesignReader reader;
    dsgnInitReader(&reader);
    ASSERT_EQ(1, dsgnOpen(&reader, BOX_DESIGN_KEY, c.path().c_str(), DSGN_OPEN_QUICK));
    EXPECT_EQ(0, dsgnGetStateMark(&reader));
    // The loose dashes were written as a rule, and its generic type is the line type they were
    // drawn with, 3.
    RuleType* rule = ruleFind(reader.design, 41);
    ASSERT_NE(nullptr, rule);
    EXPECT_EQ(3, rule->genericType);
    EXPECT_STREQ("Perf1", rule->name);
    dsgnClose(&reader);

    ASSERT_EQ(1, Open(c.path()));
    ASSERT_EQ(0, foldCompute(&s));
    // The base, four walls and the lid, joined by five folds.
    EXPECT_EQ(6, foldPanelCount(&s));
    EXPECT_EQ(5, foldFoldCount(&s));
    for (const FoldLineInfo& f : box.folds) {
        float degrees = 0;
        ASSERT_EQ(1, foldGetAngleOfLine(&s, &f, &degrees));
        // The file holds radians and the getter answers in degrees: 1.2 becomes about 68.75.
        EXPECT_NEAR(f.angle / 0.01745329, degrees, 1e-3);
    }
}

TEST_F(FoldExtSession, FoldedSessionSavedAsTheToolkitDoesReadsBackTheSameAndResavesIdentically)
{
    BoxWriteCase c;
    SixPanelBox box;
    box.Write(c);
    ASSERT_TRUE(c.Finish());
    ASSERT_EQ(1, Open(c.path()));
    ASSERT_EQ(0, foldCompute(&s));
    foldBasePanel(&s);  // the design's own choice first, as the wizard asks
    // Folding from panel 3 changes the base, so the saved file has to carry this choice and not
    // the one the design came with.
    ASSERT_EQ(1, foldFromPanel(&s, 3));
    int base = foldBasePanel(&s);
    EXPECT_EQ(3, base);
    // Read after the change of base, so the later comparison is with the state that was really
    // saved.
    std::vector<float> angles;
    for (const FoldLineInfo& f : box.folds) {
        float degrees = 0;
        ASSERT_EQ(1, foldGetAngleOfLine(&s, &f, &degrees));
        angles.push_back(degrees);
    }
    std::string first = c.dir().file("first.box");
    ASSERT_EQ(1, SaveSessionLikeTheToolkit(&s, first));
    boxlisting::Listing l = boxlisting::Walk(testsupport::ReadFile(first));
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    // Saving the same session again gives the same bytes (the name record
    // holds the path: the files have names of one length).
    std::string again = c.dir().file("again.box");
    ASSERT_EQ(1, SaveSessionLikeTheToolkit(&s, again));
    // Section positions are addresses in which the first byte of the file counts as 1024. The
    // comparison begins at the first section and so leaves out the part with the path.
    EXPECT_EQ(testsupport::ReadFile(first).substr(static_cast<size_t>(l.sections[0].first - 1024)),
              testsupport::ReadFile(again).substr(static_cast<size_t>(l.sections[0].first - 1024)));

    // The saved file, and the file saved from it in turn, fold as the
    // original did: same panels, folds, angles and base panel.
    // One point inside each panel: the base panel is told by its point.
    const Point2 probes[6] = {{20, 10}, {20, -10}, {115, 30}, {20, 75}, {-15, 30}, {20, 105}};
    // Panel numbers belong to one computed structure and may differ in another, so the base is
    // remembered by the probe point it contains.
    int baseProbe = -1;
    for (int i = 0; i < 6; ++i)
        if (foldPanelAtPoint(&s, probes[i].x, probes[i].y) == base)
            baseProbe = i;
    ASSERT_GE(baseProbe, 0);
    std::string path = first;
    // Generation 1 opens first.box and saves generation1.box, which generation 2 opens in turn, so
    // a loss that only builds up over repeated saves shows too.
    for (int generation = 1; generation <= 2; ++generation) {
        // The holder releases the session even when an assertion leaves the test from inside the
        // loop.
        ExtSessionHolder holder;
        FoldSession& next = holder.s;
        ASSERT_EQ(1, foldOpen(&next, BOX_DESIGN_KEY, path.c_str())) << generation;
        ASSERT_EQ(0, foldCompute(&next)) << generation;
        EXPECT_EQ(6, foldPanelCount(&next)) << generation;
        EXPECT_EQ(5, foldFoldCount(&next)) << generation;
        for (size_t i = 0; i < 5; ++i) {
            float degrees = 0;
            ASSERT_EQ(1, foldGetAngleOfLine(&next, &box.folds[i], &degrees)) << generation << " fold " << i;
            EXPECT_NEAR(angles[i], degrees, 1e-3) << generation << " fold " << i;
        }
        int nextBase = foldBasePanel(&next);
        ASSERT_GT(nextBase, 0) << generation;
        // The same panel as before: the one holding the same point.
        EXPECT_EQ(nextBase, foldPanelAtPoint(&next, probes[baseProbe].x, probes[baseProbe].y)) << generation;
        // The base is chosen explicitly before saving, as it was for the first file.
        ASSERT_EQ(1, foldFromPanel(&next, nextBase));
        path = c.dir().file("generation" + std::to_string(generation) + ".box");
        ASSERT_EQ(1, SaveSessionLikeTheToolkit(&next, path));
    }
}

// The fold wizard's Go Back with another "Close gaps": the session computed
// again, folded from the base the wizard kept, saves the bytes the first
// compute saved, and keeps the angles the file was written with.
TEST(FoldExtRecompute, NewGapSettingsSaveTheSameBytesAtTheRootAndInALayer)
{
    for (bool layered : {true, false}) {
        SCOPED_TRACE(layered ? "layered" : "at the root");
        BoxWriteCase c;
        SixPanelBox box;
        box.Write(c, layered);
        ASSERT_TRUE(c.Finish());
        ExtSessionHolder holder;
        FoldSession* s = &holder.s;
        ASSERT_EQ(1, foldOpen(s, BOX_DESIGN_KEY, c.path().c_str()));
        ASSERT_EQ(0, foldCompute(s));
        // This number is used again after both recomputes, so the test also relies on the panels
        // keeping their order when the same design is computed again.
        int base = foldBasePanel(s);
        ASSERT_GT(base, 0);
        ASSERT_EQ(1, foldFromPanel(s, base));
        std::string first = c.dir().file("first.box");
        ASSERT_EQ(1, SaveSessionLikeTheToolkit(s, first));

        // New gap values take effect with the next foldCompute, and the base has to be chosen
        // again after it. The arguments are the strict checks, the gap to close, the largest gap
        // to show and the crease extension.
        foldSetGapParameters(s, 1, 2.5f, 3.175f, 8.0f);
        ASSERT_EQ(0, foldCompute(s));
        ASSERT_EQ(1, foldFromPanel(s, base));
        EXPECT_EQ(6, foldPanelCount(s));
        // The changed gap must not disturb the fold angles, which still have to match those
        // written to the file.
        for (const FoldLineInfo& f : box.folds) {
            float degrees = 0;
            ASSERT_EQ(1, foldGetAngleOfLine(s, &f, &degrees));
            EXPECT_NEAR(f.angle / 0.01745329, degrees, 1e-3);
        }
        // Back to the first gap setting, so that the fold settings saved
        // are the first ones too.
        foldSetGapParameters(s, 1, 1.5625f, 3.175f, 8.0f);
        ASSERT_EQ(0, foldCompute(s));
        ASSERT_EQ(1, foldFromPanel(s, base));
        std::string again = c.dir().file("again.box");
        ASSERT_EQ(1, SaveSessionLikeTheToolkit(s, again));
        // The name record holds the path: the files have names of one length.
        boxlisting::Listing l = boxlisting::Walk(testsupport::ReadFile(first));
        ASSERT_TRUE(l.errors.empty()) << l.errors[0];
        // Turns the section's address into an offset in the file; everything before it, the path
        // included, is left out of the comparison.
        size_t from = static_cast<size_t>(l.sections[0].first - 1024);
        EXPECT_EQ(testsupport::ReadFile(first).substr(from), testsupport::ReadFile(again).substr(from));
    }
}

TEST_F(FoldExtSession, WalkMirrorsByTheDesignsSideAndKeepsOnlyItsOwnGroups)
{
    // Files from the builder: SIDE -1, 1 or missing; a class-1000 group and
    // a class-200 group inside the layer.
    for (int side : {-1, 1, 0}) {
        testsupport::BoxFileBuilder b;
        b.ItemNumber(100);
        b.GroupType(0);
        b.BeginGroup("O1");
        b.ItemNumber(100);
        b.GroupType(1000);
        b.BeginGroup("G1");
        b.LineType(2);
        b.Pen(3);
        b.Move(10, 5);
        b.Line(20, 5);
        b.EndGroup();
        b.ItemNumber(101);
        // The group of class 200 is the one the walk does not announce, although the line inside
        // it must still come out.
        b.GroupType(200);
        b.BeginGroup("X");
        b.Move(30, 5);
        b.Line(40, 7);
        b.EndGroup();
        b.EndGroup();
        // Zero stands for a file without the SIDE variable.
        if (side != 0)
            b.VarNumber("SIDE", static_cast<float>(side));
        b.VarString("O1N$", "Cut and crease");
        testsupport::TempDir dir;
        std::string path = dir.file("walk.box");
        testsupport::WriteFile(path, b.Finish());
        ExtSessionHolder holder;
        FoldSession& t = holder.s;
        ASSERT_EQ(1, foldOpen(&t, BOX_DESIGN_KEY, path.c_str()));
        // The result is the number of codes the walk will give, matching the six listed below.
        EXPECT_EQ(6, foldStartElements(&t));
        std::vector<int> codes;
        std::vector<float> xs;
        // The starting text would survive into the check below if no layer start were reported.
        char name[64] = "unset";
        for (int code; (code = foldNextElement(&t)) != 0;) {
            codes.push_back(code);
            if (code == FOLD_ELEMENT_LAYER_START)
                foldElementLayerName(&t, name, sizeof name);
            if (code == FOLD_ELEMENT_GROUP_START) {
                EXPECT_EQ(1000, foldElementLayerClass(&t));
            }
            if (code == FOLD_ELEMENT_LINE) {
                Segment seg;
                foldGetLine(&t, &seg);
                xs.push_back(seg.start.x);
                // Pen and line type were set once, inside G1, and must hold for the line in X as
                // well.
                EXPECT_EQ(3.0f, foldElementPointage(&t));
                EXPECT_EQ(2, foldElementLineType(&t));
            }
        }
        // Layer start, group start, line, group end, line, layer end: nothing marks where X begins
        // or ends.
        EXPECT_EQ((std::vector<int>{1, 3, 7, 4, 7, 2}), codes) << side;
        EXPECT_STREQ("Cut and crease", name);
        // Only SIDE -1 keeps x as drawn. With 1 or no value the starts at 10 and 30 come back as
        // -10 and -30.
        float sign = side < 0 ? 1.0f : -1.0f;
        EXPECT_EQ((std::vector<float>{10 * sign, 30 * sign}), xs) << side;
    }
}

TEST_F(FoldExtSession, UnsavedKindsMidDesignDoNotEndTheWalk)
{
    BoxWriteCase c;
    boxBeginLayer(&c.w, "L", 0);
    for (int i = 0; i < 6; ++i)
        c.Line(2, 0, static_cast<float>(i), 10, static_cast<float>(i));
    ASSERT_TRUE(c.Finish());
    ASSERT_EQ(1, Open(c.path()));
    // An arrow keyed among the lines of the layer.
    LayerNode* layer = s.design->root;
    DesignElement* arrow = nullptr;
    elemNew(&arrow, ELEM_ARROW);
    arrow->orderKey = 102;
    arrow->arrow.b = Point2{5, 5};
    // The insertion makes the arrow part of the design, so the test does not release it.
    nodeInsertElement(s.design, arrow, layer, nullptr);
    foldStartElements(&s);
    int lines = 0;
    int code;
    // The walk has no code for the arrow and must step over it. Returning 0 there would look like
    // the end, and the lines after it would be lost from a save.
    while ((code = foldNextElement(&s)) != 0)
        lines += code == FOLD_ELEMENT_LINE;
    EXPECT_EQ(6, lines);
}

TEST_F(FoldExtSession, FoldsAreFoundByTheirHingeLinesEitherWayRound)
{
    BoxWriteCase c;
    SixPanelBox box;
    box.Write(c);
    ASSERT_TRUE(c.Finish());
    ASSERT_EQ(1, Open(c.path()));
    ASSERT_EQ(0, foldCompute(&s));
    // The hinge from (100, 0) to (100, 60), written with an angle of 1.2.
    const FoldLineInfo& right = box.folds[1];
    FoldLine* fold = foldFindFoldByLine(&s, &right);
    ASSERT_NE(nullptr, fold);
    FoldLineInfo swapped = right;
    std::swap(swapped.startX, swapped.endX);
    std::swap(swapped.startY, swapped.endY);
    EXPECT_EQ(fold, foldFindFoldByLine(&s, &swapped));
    // This moves the hinge to x -100, where the box has no crease, so a caller using the wrong
    // view gets null and not some nearby fold.
    FoldLineInfo unmirrored = right;
    unmirrored.startX = -right.startX;
    unmirrored.endX = -right.endX;
    EXPECT_EQ(nullptr, foldFindFoldByLine(&s, &unmirrored));

    // Reversed: 90 degrees stored negated, and read back so.
    fold->reversed = 1;
    FoldLineInfo info = right;
    ASSERT_EQ(1, foldSetAngleOfLine(&s, &info, 90));
    // 90 times 0.01745329 is 1.5707961, stored negative because the fold is reversed. The caller's
    // info receives the same signed value.
    EXPECT_FLOAT_EQ(-1.5707961f, fold->angle);
    EXPECT_FLOAT_EQ(-1.5707961f, info.angle);
    float degrees = 0;
    ASSERT_EQ(1, foldGetAngleOfLine(&s, &info, &degrees));
    // The getter does not undo the sign, so 90 set on a reversed fold reads as -90.
    EXPECT_NEAR(-90.0f, degrees, 1e-4);

    // Fold n's hinge comes back in the view the caller drew it in.
    int n = 1;
    // Fold numbers are positions in the structure's list, counted from 1.
    for (FoldLine* f = s.structure->folds; f != fold; f = f->next)
        ++n;
    FoldLineInfo got;
    ASSERT_EQ(1, foldGetFoldLine(&s, n, &got));
    // The middle is compared because it stays the same whichever end the hinge starts from.
    EXPECT_NEAR(right.middleX, got.middleX, 1e-4);
    EXPECT_NEAR(right.middleY, got.middleY, 1e-4);
    // The box has five folds, so 6 is out of range and gives 0.
    EXPECT_EQ(0, foldGetFoldLine(&s, 6, &got));
    float flatStart[3], flatEnd[3];
    ASSERT_EQ(1, foldGetFoldLineEnds(&s, &right, 0, flatStart, flatEnd));
    EXPECT_EQ(0.0f, flatStart[2]);
    // The flat hinge keeps its drawn length of 60, from (100, 0) to (100, 60), and lies at height
    // 0.
    EXPECT_NEAR(std::hypot(flatStart[0] - flatEnd[0], flatStart[1] - flatEnd[1]), 60.0, 1e-3);
}

TEST_F(FoldExtSession, PanelUnderAPointAndNoneOnASharedEdge)
{
    BoxWriteCase c;
    SixPanelBox box;
    box.Write(c);
    ASSERT_TRUE(c.Finish());
    ASSERT_EQ(1, Open(c.path()));
    // Panels exist only after foldCompute; until then the lookup answers 0, the same as for a
    // point outside the box.
    EXPECT_EQ(0, foldPanelAtPoint(&s, 20, 10)) << "no structure yet";
    ASSERT_EQ(0, foldCompute(&s));
    // The file's design is seen from behind (SIDE -1), so the interface's
    // mirrored view is the drawing's own coordinates.
    int base = foldPanelAtPoint(&s, 20, 10);
    int wall = foldPanelAtPoint(&s, 20, -10);
    EXPECT_GT(base, 0);
    EXPECT_GT(wall, 0);
    EXPECT_NE(base, wall);
    // A point on a shared edge belongs to neither panel, so the answer does not depend on the
    // order of the panels.
    EXPECT_EQ(0, foldPanelAtPoint(&s, 20, 0)) << "on the crease both panels share";
    EXPECT_EQ(0, foldPanelAtPoint(&s, 50, 30)) << "in the window";
    EXPECT_EQ(0, foldPanelAtPoint(&s, 500, 30));
    EXPECT_GT(foldPanelAtPoint(&s, 115, 30), 0);
    EXPECT_EQ(0, foldPanelAtPoint(&s, -115, 30)) << "x not mirrored: outside the box";
}

TEST(FoldExtSettings, FoldListHoldsTheBasePanelsClosedFoldsAndIsCutBetweenNumbers)
{
    // A structure made by hand: panels A and B, folds 1..5 where folds 2
    // and 5 leave the base panel and fold 5 is open.
    FoldSession s;
    foldInit(&s);
    s.foldDesign = foldNewDesign();
    // These two differ from the values put in s.settings below, so the test can tell which source
    // each returned setting came from.
    s.foldDesign->fold->closeGaps = 1.25f;
    s.foldDesign->fold->extendCreases = 6.5f;
    // The settings are filled through a pointer to their first member, which needs them to be
    // consecutive floats. Each then holds its own index.
    float* values = &s.settings.bcolor;
    for (int i = 0; i < FOLD_SETTINGS_COUNT; ++i)
        values[i] = static_cast<float>(i);
    FoldStructure* structure = fstructNew();
    FoldPanel* base = foldPanelNew();
    FoldPanel* other = foldPanelNew();
    base->next = other;
    structure->panels = base;
    structure->basePanel = base;
    // Appending through the tail pointer keeps the list in the order 1 to 5, which is what the
    // fold numbers refer to.
    FoldLine** tail = &structure->folds;
    for (int n = 1; n <= 5; ++n) {
        FoldLine* f = foldLineNew();
        // Folds 2 and 5 go from the base to the other panel, while 1, 3 and 4 arrive at the base.
        // With fold 5 open, only 2 is left for the list.
        f->panelA = n == 2 || n == 5 ? base : other;
        f->panelB = n == 2 || n == 5 ? other : base;
        f->open = n == 5;
        *tail = f;
        tail = &f->next;
    }
    s.structure = structure;
    char list[16];
    float settings[FOLD_SETTINGS_COUNT];
    EXPECT_EQ(5, foldGetFoldSettings(&s, list, sizeof list, settings));
    EXPECT_STREQ("2", list);
    EXPECT_EQ(0.0f, settings[0]);
    // Indexes 1 and 2 come from the fold design, 6.5 and 1.25, and not from the 1 and 2 stored in
    // the session's settings.
    EXPECT_EQ(6.5f, settings[1]);
    EXPECT_EQ(1.25f, settings[2]);
    EXPECT_EQ(20.0f, settings[20]);
    // Folds 1 to 5 all leaving the base and closed, in a buffer of 6 bytes:
    // "1 2 3" fits, "1 2 3 4" does not.
    for (FoldLine* f = structure->folds; f != nullptr; f = f->next) {
        f->panelA = base;
        f->open = 0;
    }
    EXPECT_EQ(5, foldGetFoldSettings(&s, list, 6, settings));
    EXPECT_STREQ("1 2 3", list);
    // Without a structure: 0 and an empty list.
    s.structure = nullptr;
    EXPECT_EQ(0, foldGetFoldSettings(&s, list, sizeof list, settings));
    EXPECT_STREQ("", list);
    EXPECT_EQ(0, foldFoldCount(&s));
    EXPECT_EQ(nullptr, foldGetFold(&s, 1));
    EXPECT_EQ(0, foldStartPanelOutline(&s, 1));
    // The structure was detached from the session above, so foldCleanup no longer reaches it and
    // the test has to release it.
    fstructReleaseList(structure, 0);
    foldCleanup(&s);
}

TEST(FoldExtSettings, GapParametersReachTheNextComputeAndTheMirrorIsAnXFlip)
{
    FoldSession s;
    foldInit(&s);
    // The strict flag and the largest gap to show are globals shared by all sessions, so they are
    // kept here and put back after the check.
    int32_t strict = foldStrictChecks;
    float largest = foldShowGapsUpTo;
    foldSetGapParameters(&s, 0, 2.5f, 4.0f, 9.0f);
    // The session had opened no file, so setting the parameters has to create the fold design that
    // holds them.
    ASSERT_NE(nullptr, s.foldDesign);
    EXPECT_EQ(2.5f, s.foldDesign->fold->closeGaps);
    EXPECT_EQ(9.0f, s.foldDesign->fold->extendCreases);
    EXPECT_EQ(0, foldStrictChecks);
    EXPECT_EQ(4.0f, foldShowGapsUpTo);
    foldStrictChecks = strict;
    foldShowGapsUpTo = largest;
    AffineXform xf;
    foldMirrorTransform(&xf);
    Point2 p;
    xformPoint(3, 4, &xf, &p);
    EXPECT_EQ(-3.0f, p.x);
    EXPECT_EQ(4.0f, p.y);
    foldCleanup(&s);
}

}  // namespace
