// The toolkit's fold interface extensions: the lists a walk takes out of
// their slots (result lists, crease-gap markers, the engine's line list),
// panel outlines that keep their turning sense, the getters of the current
// element, and the design values a save needs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "boxwrite_support.h"
#include "designlib/fold/structlayer.h"
#include "designlib/toolkit/foldext.h"

namespace {

using boxwritetest::BoxWriteCase;
using boxwritetest::Hinge;

// Builds a straight line element by hand, with its length worked out from the ends. The caller
// hands the element to a list slot or links it through next.
DesignElement* ListsLine(float x1, float y1, float x2, float y2, int type)
{
    DesignElement* e = nullptr;
    elemNew(&e, ELEM_LINE);
    e->lineType = static_cast<int16_t>(type);
    // A radius of -1 marks the segment as straight.
    e->line.seg.radius = -1;
    e->line.seg.start = Point2{x1, y1};
    e->line.seg.end = Point2{x2, y2};
    e->line.seg.length = std::hypot(x2 - x1, y2 - y1);
    return e;
}

// A half circle of radius 10 about (50, 0) from (60, 0), counter-clockwise.
DesignElement* ListsArc()
{
    DesignElement* e = nullptr;
    elemNew(&e, ELEM_LINE);
    e->lineType = 3;
    Segment& s = e->line.seg;
    s.radius = 10;
    s.centre = Point2{50, 0};
    s.start = Point2{60, 0};
    s.end = Point2{40, 0};
    s.sweep = 3.14159265f;
    s.length = 31.4159265f;
    return e;
}

// The pen weight, auxiliary type, line type and order key all differ, so a getter that mixes up
// two fields is caught.
DesignElement* ListsBezier()
{
    DesignElement* e = nullptr;
    elemNew(&e, ELEM_BEZIER);
    e->lineType = 2;
    e->bezier.penWeight = 4;
    e->bezier.auxType = 9;
    e->orderKey = 123;
    e->bezier.p[0] = Point2{0, 0};
    e->bezier.p[1] = Point2{10, 20};
    e->bezier.p[2] = Point2{30, 20};
    e->bezier.p[3] = Point2{40, 0};
    return e;
}

// What one walk returned: a code for each element, but a start point only for lines and Beziers,
// so the two vectors can differ in length.
struct ListsWalked {
    std::vector<int> codes;
    std::vector<Point2> starts;
};

// Runs a started walk to its end, which foldNextElement reports as 0. In the Bezier words the
// first point sits at indexes 4 and 5, behind four words of attributes.
ListsWalked ListsWalkAll(FoldSession* s)
{
    ListsWalked w;
    for (int code; (code = foldNextElement(s)) != 0;) {
        w.codes.push_back(code);
        if (code == FOLD_ELEMENT_LINE) {
            Segment seg;
            foldGetLine(s, &seg);
            w.starts.push_back(seg.start);
        } else if (code == FOLD_ELEMENT_BEZIER) {
            float words[12];
            foldGetBezier(s, words);
            w.starts.push_back(Point2{words[4], words[5]});
        }
    }
    return w;
}

class FoldExtLists : public ::testing::Test {
protected:
    void SetUp() override { foldInit(&s); }
    void TearDown() override { foldCleanup(&s); }
    FoldSession s;
};

TEST_F(FoldExtLists, ResultListsAreTakenOutMirroredWithArcsAsBeziers)
{
    // The slots are filled by hand in place of a compute. List number 1 is slot 0 and list number
    // 2 is slot 1.
    s.resultLists[0] = ListsArc();
    s.resultLists[1] = ListsLine(1, 2, 3, 4, 2);
    *fstructCreaseGapMarkerList() = ListsLine(5, 6, 7, 8, 3);
    EXPECT_EQ(3, foldStartResultList(&s, 1));  // the half circle in three pieces
    ListsWalked first = ListsWalkAll(&s);
    EXPECT_EQ((std::vector<int>{8, 8, 8}), first.codes);
    // The arc starts at (60, 0) and the walk returns x negated.
    EXPECT_FLOAT_EQ(-60.0f, first.starts[0].x);
    // Starting the walk moved the list out of its slot, which is why the second start below finds
    // nothing and returns 0.
    EXPECT_EQ(nullptr, s.resultLists[0]);
    EXPECT_EQ(0, foldStartResultList(&s, 1)) << "walked once per compute";

    EXPECT_EQ(1, foldStartResultList(&s, 2));
    ListsWalked second = ListsWalkAll(&s);
    ASSERT_EQ(1u, second.starts.size());
    EXPECT_FLOAT_EQ(-1.0f, second.starts[0].x);
    EXPECT_FLOAT_EQ(2.0f, second.starts[0].y);

    EXPECT_EQ(1, foldStartResultList(&s, 7));  // any other number: the markers
    ListsWalked markers = ListsWalkAll(&s);
    ASSERT_EQ(1u, markers.starts.size());
    EXPECT_FLOAT_EQ(-5.0f, markers.starts[0].x);
    EXPECT_EQ(nullptr, *fstructCreaseGapMarkerList());
}

TEST_F(FoldExtLists, EngineListComesWithoutBeziersAndLeavesTheEngine)
{
    DesignElement* list = ListsBezier();
    list->next = ListsLine(40, 0, 40, 10, 1);
    // The engine holds the list until foldStartEngineList takes it over and leaves the engine's
    // pointer null.
    fstructSetLineList(list);
    int count = foldStartEngineList(&s);
    // At least two pieces for the curve and one for the line; the exact number of pieces is left
    // open.
    EXPECT_GE(count, 3);
    EXPECT_EQ(nullptr, fstructLineList());
    ListsWalked w = ListsWalkAll(&s);
    for (int code : w.codes)
        EXPECT_EQ(FOLD_ELEMENT_LINE, code);
    EXPECT_NEAR(0.0f, w.starts.front().x, 1e-4);
    // The straight line comes last and starts at x 40, so the walk gives -40.
    EXPECT_FLOAT_EQ(-40.0f, w.starts.back().x);
    EXPECT_EQ(static_cast<size_t>(count), w.codes.size());
}

TEST_F(FoldExtLists, GettersReadTheCurrentElement)
{
    // A Bezier and a text handed to the walk directly.
    DesignElement* text = nullptr;
    elemNew(&text, ELEM_TEXT);
    const char* words = "Tuck flap";
    // A heap copy, because a string literal could not be freed along with the element.
    text->text.text = strdup(words);
    text->text.charCount = 9;
    text->text.frame.height = 2.54f;
    text->text.frame.angle = 0.5f;
    text->text.frame.pos = Point2{10, 20};
    DesignElement* curve = ListsBezier();
    curve->next = text;
    // With the cursor null, the next call to foldNextElement returns the head of the list.
    // Elements placed here directly keep their coordinates: the expected words below are not
    // mirrored.
    s.walkList = curve;
    s.walkCursor = nullptr;

    ASSERT_EQ(FOLD_ELEMENT_BEZIER, foldNextElement(&s));
    float w[12];
    ASSERT_EQ(1, foldGetBezier(&s, w));
    // The order is order key, line type, pen weight, auxiliary type, then the four points as x and
    // y pairs.
    const float want[12] = {123, 2, 4, 9, 0, 0, 10, 20, 30, 20, 40, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(want[i], w[i]) << i;
    EXPECT_EQ(4.0f, foldElementPointage(&s));
    Segment seg;
    EXPECT_EQ(0, foldGetLine(&s, &seg)) << "not a line";

    ASSERT_EQ(FOLD_ELEMENT_TEXT, foldNextElement(&s));
    EXPECT_EQ(0.0f, foldElementPointage(&s));
    char out[64];
    Point2 anchor;
    float size = 0, angle = 0;
    EXPECT_EQ(9, foldGetText(&s, out, sizeof out, &anchor, &size, &angle));
    EXPECT_STREQ(words, out);
    // The anchor is the frame position plus the offset (0.31 h, 0.35 h) turned by the text angle.
    // Here the offset is (0.7874, 0.889), which puts the anchor near (10.265, 21.158).
    double h = 2.54, a = 0.5;
    EXPECT_NEAR(10 + 0.31 * h * std::cos(a) - 0.35 * h * std::sin(a), anchor.x, 1e-5);
    EXPECT_NEAR(20 + 0.35 * h * std::cos(a) + 0.31 * h * std::sin(a), anchor.y, 1e-5);
    EXPECT_NEAR(10.0f, size, 1e-5);
    EXPECT_EQ(0.5f, angle);
    // Five bytes hold four characters and the terminator. The result is still 9, which lets a
    // caller notice the cut.
    EXPECT_EQ(9, foldGetText(&s, out, 5, &anchor, &size, &angle)) << "the whole length, the text cut";
    EXPECT_STREQ("Tuck", out);
    // Reaching the end also clears walkList, so the session no longer refers to the finished list.
    EXPECT_EQ(FOLD_ELEMENT_NONE, foldNextElement(&s));
    EXPECT_EQ(nullptr, s.walkList);
}

TEST_F(FoldExtLists, PanelOutlinesKeepTheirTurningSenseAndDesignValuesComeFromTheFile)
{
    BoxWriteCase c;
    FoldSettings settings = boxwritetest::DefaultSettings();
    boxSetFoldData(&c.w, 1, "1", &settings);
    // The hinge halves the 100 by 100 card into two panels of 100 by 50.
    FoldLineInfo hinge = Hinge(0, 50, 100, 50);
    boxSetFoldLine(&c.w, 1, &hinge);
    boxSetCodePage(&c.w, 1250);
    boxBeginLayer(&c.w, "Card", 0);
    c.Line(1, 0, 0, 100, 0);
    c.Line(1, 100, 0, 100, 100);
    c.Line(1, 100, 100, 0, 100);
    c.Line(1, 0, 100, 0, 0);
    c.Line(2, 0, 50, 100, 50);
    ASSERT_TRUE(c.Finish());
    ASSERT_EQ(1, foldOpen(&s, BOX_DESIGN_KEY, c.path().c_str()));
    EXPECT_EQ(1, foldHasFoldCount(&s));
    EXPECT_EQ(1250, foldCodePage(&s));
    ASSERT_EQ(0, foldCompute(&s));
    ASSERT_EQ(2, foldPanelCount(&s));
    for (int n = 1; n <= 2; ++n) {
        FoldPanel* panel = s.structure->panels;
        for (int i = 1; i < n; ++i)
            panel = panel->next;
        // Sum of cross products, twice the signed area: its size checks the shape and its sign
        // tells which way the outline turns. Two times 100 by 50 would give 10000.
        double engineArea = 0;
        for (DesignElement* e = panel->outline; e != nullptr; e = e->next) {
            Point2 a, b;
            elemStart(e, &a);
            elemEnd(e, &b);
            engineArea += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
        int count = foldStartPanelOutline(&s, n);
        ASSERT_GT(count, 0);
        double walkedArea = 0;
        int walked = 0;
        Point2 previousEnd = {0, 0};
        for (int code; (code = foldNextElement(&s)) != 0;) {
            ASSERT_EQ(FOLD_ELEMENT_LINE, code);
            Segment seg;
            foldGetLine(&s, &seg);
            // The first segment has no predecessor; from the second on, each must start where the
            // last one ended.
            if (walked > 0) {
                EXPECT_NEAR(previousEnd.x, seg.start.x, 1e-4);
                EXPECT_NEAR(previousEnd.y, seg.start.y, 1e-4);
            }
            previousEnd = seg.end;
            walkedArea +=
                static_cast<double>(seg.start.x) * seg.end.y - static_cast<double>(seg.end.x) * seg.start.y;
            ++walked;
        }
        EXPECT_EQ(count, walked);
        EXPECT_NEAR(std::fabs(engineArea), std::fabs(walkedArea), 1e-2);
        // Flipping x alone would change the sign, so a mirrored outline keeps its sense only if it
        // is also walked the other way round.
        EXPECT_EQ(engineArea > 0, walkedArea > 0) << "panel " << n;
    }
    // Panel numbers start at 1, so 3 is past the end; the start gives 0 and the walk is over at
    // once.
    EXPECT_EQ(0, foldStartPanelOutline(&s, 3));
    EXPECT_EQ(FOLD_ELEMENT_NONE, foldNextElement(&s));

    // A second session, as the fixture's still holds the first design. This file gets neither fold
    // data nor a code page, and both getters answer 0.
    FoldSession plain;
    foldInit(&plain);
    BoxWriteCase d;
    boxBeginLayer(&d.w, "Card", 0);
    d.Line(1, 0, 0, 10, 0);
    ASSERT_TRUE(d.Finish());
    ASSERT_EQ(1, foldOpen(&plain, BOX_DESIGN_KEY, d.path().c_str()));
    EXPECT_EQ(0, foldHasFoldCount(&plain));
    EXPECT_EQ(0, foldCodePage(&plain));
    foldCleanup(&plain);
}

TEST_F(FoldExtLists, PartialCutCreaseDashesFoldWithTheirAngle)
{
    // A card of two panels whose crease is four partial-cut dashes (line
    // type 4, blank gaps): written as a rule the reader takes for a crease.
    BoxWriteCase c;
    FoldSettings settings = boxwritetest::DefaultSettings();
    boxSetFoldData(&c.w, 1, "1", &settings);
    // The angle differs from Hinge's default, so finding it again shows that it came from the
    // file.
    FoldLineInfo hinge = Hinge(0, 50, 100, 50, 2.2f);
    boxSetFoldLine(&c.w, 1, &hinge);
    boxBeginLayer(&c.w, "Card", 0);
    c.Line(1, 0, 0, 100, 0);
    c.Line(1, 100, 0, 100, 100);
    c.Line(1, 100, 100, 0, 100);
    c.Line(1, 0, 100, 0, 0);
    // Dashes of 16 with gaps of 12: 0 to 16, 28 to 44, 56 to 72 and 84 to 100, so the row covers
    // the hinge from end to end.
    for (float x : {0.0f, 28.0f, 56.0f, 84.0f})
        c.Line(4, x, 50, x + 16, 50);
    ASSERT_TRUE(c.Finish());
    boxlisting::Listing l = c.Walk();
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    EXPECT_EQ(4.0f, l.find("TYPES.TP1.GENTP")->number);
    ASSERT_EQ(1, foldOpen(&s, BOX_DESIGN_KEY, c.path().c_str()));
    ASSERT_EQ(0, foldCompute(&s));
    EXPECT_EQ(2, foldPanelCount(&s));
    float degrees = 0;
    ASSERT_EQ(1, foldGetAngleOfLine(&s, &hinge, &degrees));
    // 2.2 radians are about 126.05 degrees.
    EXPECT_NEAR(2.2 / 0.01745329, degrees, 1e-3);
}

}  // namespace
