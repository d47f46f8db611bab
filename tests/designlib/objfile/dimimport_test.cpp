// Dimension import: the geometry each dimension class rebuilds, the text part
// (user text, kind marks, MacRoman source texts), the text fitting against
// the dimension line, and bounded handling of degenerate and long input.
// Dimension objects are built in memory; expected points come from the
// construction of each case, lengths from the measured text box.
#include "designlib/objfile/dimimport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "designlib/annot/annot.h"
#include "designlib/annot/dimtext.h"

namespace {

void setVec(double *v, double x, double y)
{
    v[0] = x;
    v[1] = y;
    v[2] = 0;
    v[3] = 1;
}

// A text object of height h with an upright frame and the given alignment.
struct TextObj {
    ObjText text;
    ObjTextRun run;
    ObjStyle style;
    TextObj(double h, int alignment)
    {
        memset(&text, 0, sizeof text);
        memset(&run, 0, sizeof run);
        memset(&style, 0, sizeof style);
        text.type = OBJ_CLASS_TEXT;
        text.height = h;
        text.frame[0] = 1;  // x axis
        text.frame[5] = 1;  // y axis
        text.alignment = alignment;
    }
};

struct Linear {
    ObjLinearDim o;
    Linear(Point2 w1, Point2 w2, Point2 q, Point2 dir, int kind, const char *text)
    {
        memset(&o, 0, sizeof o);
        o.type = OBJ_CLASS_LDIMEN;
        setVec(o.points[0], w1.x, w1.y);
        setVec(o.points[1], w2.x, w2.y);
        setVec(o.points[2], q.x, q.y);
        o.direction[0] = dir.x;
        o.direction[1] = dir.y;
        o.kind = static_cast<int16_t>(kind);
        o.text = const_cast<char *>(text);
        o.extras.reals[0] = 2.5f;  // text height without a text object
    }
};

struct Radius {
    ObjRadiusDim o;
    Radius(int cls, Point2 z, Point2 r, Point2 q, int leader, const char *text)
    {
        memset(&o, 0, sizeof o);
        o.type = static_cast<int16_t>(cls);
        setVec(o.points[0], z.x, z.y);
        setVec(o.points[1], r.x, r.y);
        setVec(o.points[2], q.x, q.y);
        o.leader = static_cast<uint8_t>(leader);
        o.text = const_cast<char *>(text);
        o.extras.reals[0] = 2.5f;
    }
};

struct ElemHolder {
    DesignElement *e = nullptr;
    explicit ElemHolder(DesignElement *element) : e(element) {}
    ~ElemHolder() { elemFree(&e); }
};

Design inchDesign(float unitScale)
{
    Design d;
    memset(&d, 0, sizeof d);
    d.unitScale = unitScale;
    return d;
}

#define EXPECT_PT(p, ex, ey)                                                                                 \
    do {                                                                                                     \
        EXPECT_NEAR((p).x, (ex), 1e-4) << #p;                                                                \
        EXPECT_NEAR((p).y, (ey), 1e-4) << #p;                                                                \
    } while (0)

TEST(DimImport, OtherClassesMakeNothing)
{
    ObjDimension plain;
    memset(&plain, 0, sizeof plain);
    for (int cls : {OBJ_CLASS_DIMEN, OBJ_CLASS_ARCLENDI, OBJ_CLASS_TEXT, OBJ_CLASS_ELLIPSE}) {
        plain.type = static_cast<int16_t>(cls);
        EXPECT_EQ(impConvertDimension(&plain, nullptr, 1, 100), nullptr) << cls;
    }
    EXPECT_EQ(impConvertDimension(nullptr, nullptr, 1, 100), nullptr);
}

TEST(DimImport, SignedAngle)
{
    struct Case {
        float length, radius, sweep, expected;
    } cases[] = {{5, 10, 1, 0.5f}, {5, 10, -1, -0.5f}, {3, 2, 0, 1.5f}, {0, 4, -2, 0}};
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(impSignedAngle(c.length, c.radius, c.sweep), c.expected);
}

TEST(DimImport, LinearPointsValueAndTextBetween)
{
    // A horizontal 40 mm measure with its text 10 above the middle; scale 2.
    Linear lin({0, 0}, {20, 0}, {10, 5}, {1, 0}, 4, "#");
    Design design = inchDesign(1);
    ElemHolder h(impConvertDimension(&lin.o, &design, 2, 300));
    ASSERT_NE(h.e, nullptr);
    const ElemDim &d = h.e->dim;
    EXPECT_EQ(h.e->kind, ELEM_DIM_LINEAR);
    EXPECT_EQ(d.dimKind, ELEM_DIM_LINEAR);
    EXPECT_EQ(h.e->orderKey, 300);
    EXPECT_FLOAT_EQ(d.value, 40);
    EXPECT_PT(d.p1, 0, 10);
    EXPECT_PT(d.p2, 40, 10);
    EXPECT_PT(d.p3, 0, 0);
    EXPECT_PT(d.p4, 40, 0);
    EXPECT_PT(d.frame.pos, 20, 10);
    EXPECT_FLOAT_EQ(d.frame.height, 5);
    EXPECT_EQ(d.userTextLen, 0);  // "#" alone is the plain value
    EXPECT_EQ(d.arrowStyle, 10);
    int16_t code = 0;
    dimFormatCode('D', 0, 3, &code);
    EXPECT_EQ(d.primaryFormat, code);
    EXPECT_GT(d.frame.width, 0);
    // The text box leaves two pieces of the line, one either side of it.
    EXPECT_GT(d.l1, 0);
    EXPECT_NEAR(d.l1, d.l2, 1e-3);
    EXPECT_NEAR(d.l1 + d.l2 + d.frame.width, 40, 0.05);
}

TEST(DimImport, LinearGapShortensWitnessLines)
{
    Linear lin({0, 0}, {20, 0}, {10, 8}, {1, 0}, 4, "#");
    lin.o.reals[0] = 1.5f;
    ElemHolder h(impConvertDimension(&lin.o, nullptr, 1, 100));
    EXPECT_PT(h.e->dim.p3, 0, 1.5f);
    EXPECT_PT(h.e->dim.p4, 20, 1.5f);
}

TEST(DimImport, LinearAlongDirectionUnnormalisedAndZero)
{
    // An unnormalised direction must measure the projection, not p |d|.
    Linear lin({0, 0}, {30, 4}, {15, 20}, {0, 0}, 4, "#");
    lin.o.direction[0] = 5;
    ElemHolder h(impConvertDimension(&lin.o, nullptr, 1, 100));
    EXPECT_FLOAT_EQ(h.e->dim.value, 30);
    EXPECT_PT(h.e->dim.p1, 0, 20);
    EXPECT_PT(h.e->dim.p2, 30, 20);

    // A zero direction falls back to the measured points' own direction.
    Linear zero({0, 0}, {3, 4}, {10, 10}, {0, 0}, 4, "#");
    ElemHolder z(impConvertDimension(&zero.o, nullptr, 1, 100));
    EXPECT_FLOAT_EQ(z.e->dim.value, 5);
}

TEST(DimImport, LinearCoincidentPointsPutWitnessAcross)
{
    for (float s : {1.0f, 2.0f}) {
        TextObj text(2, 0);
        Linear lin({0, 0}, {0, 0}, {0, 0}, {1, 0}, 4, "#");
        lin.o.hasTextObject = 1;
        lin.o.textObject = &text.text;
        ElemHolder h(impConvertDimension(&lin.o, nullptr, s, 100));
        EXPECT_FLOAT_EQ(h.e->dim.value, 0);
        EXPECT_PT(h.e->dim.p3, 0, 2.2f * s * 2);
        EXPECT_PT(h.e->dim.p1, 0, 0);
        EXPECT_TRUE(std::isfinite(h.e->dim.l1) && std::isfinite(h.e->dim.l2));
    }
}

TEST(DimImport, LinearTextCoveringLineMovesOutside)
{
    // A 2 mm measure under a 5 mm text: the text goes past the nearer end.
    struct Case {
        float textX;
        bool beyondP2;
    } cases[] = {{1.5f, true}, {0.5f, false}};
    for (const Case &c : cases) {
        Linear lin({0, 0}, {2, 0}, {c.textX, 0}, {1, 0}, 4, "#");
        lin.o.extras.reals[0] = 5;
        ElemHolder h(impConvertDimension(&lin.o, nullptr, 1, 100));
        const ElemDim &d = h.e->dim;
        float big = 2.2f * textSizeScale(d.frame.height, d.textSizeCode);
        EXPECT_FLOAT_EQ(d.l1, -big);
        EXPECT_FLOAT_EQ(d.l2, -big);
        if (c.beyondP2)
            EXPECT_GT(d.frame.pos.x, 2 + big - 1e-3);
        else
            EXPECT_LT(d.frame.pos.x, -big + 1e-3);
        EXPECT_NEAR(d.frame.pos.y, 0, 1e-4);
    }
}

TEST(DimImport, LinearTextBeyondEndGivesOutsideLengths)
{
    Linear lin({0, 0}, {10, 0}, {30, 0}, {1, 0}, 4, "#");
    ElemHolder h(impConvertDimension(&lin.o, nullptr, 1, 100));
    const ElemDim &d = h.e->dim;
    float big = 2.2f * textSizeScale(d.frame.height, d.textSizeCode);
    EXPECT_FLOAT_EQ(d.l1, -big);
    // The line runs out to the text's near edge: 20 less half the text width.
    EXPECT_NEAR(d.l2, -(20 - d.frame.width / 2), 0.05);
}

TEST(DimImport, LinearKindFiveKeepsTextOnLine)
{
    Linear lin({0, 0}, {10, 0}, {5, 3}, {1, 0}, 5, "#");
    ElemHolder h(impConvertDimension(&lin.o, nullptr, 1, 100));
    const ElemDim &d = h.e->dim;
    float big = 2.2f * textSizeScale(d.frame.height, d.textSizeCode);
    EXPECT_EQ(d.placementMode, 2);
    EXPECT_FLOAT_EQ(d.l1, big);
    EXPECT_FLOAT_EQ(d.l2, big);
    EXPECT_PT(d.p1, 0, 3);
}

TEST(DimImport, InchDesignGivesInchValue)
{
    Design design = inchDesign(25.4f);
    Linear lin({0, 0}, {1, 0}, {0.5f, 0.5f}, {1, 0}, 4, "#");
    ElemHolder h(impConvertDimension(&lin.o, &design, 25.4f, 100));
    EXPECT_NEAR(h.e->dim.value, 1, 1e-6);
    EXPECT_PT(h.e->dim.p2, 25.4f, 12.7f);
}

TEST(DimImport, TextPartUserTextAndMarks)
{
    struct Case {
        int cls;
        const char *text;
        int mark;
        const char *userText;
    } cases[] = {
        {OBJ_CLASS_DIADIMEN, "\xAF #", 1, ""},              // MacRoman diameter sign
        {OBJ_CLASS_DIADIMEN, "\xD8 #", 2 * 0, "\xD8 {V}"},  // 0xD8 is no diameter sign in MacRoman
        {OBJ_CLASS_RDIMEN, "R #", 2, ""},
        {OBJ_CLASS_RADDIMEN, "R #", 2, ""},
        {OBJ_CLASS_RDIMEN, "#", 0, "{V}"},
        {OBJ_CLASS_DIADIMEN, "R #", 0, "R {V}"},
        {OBJ_CLASS_RDIMEN, "r=# mm", 0, "r={V} mm"},
        {OBJ_CLASS_RDIMEN, nullptr, 0, ""},
    };
    for (const Case &c : cases) {
        Radius rad(c.cls, {0, 0}, {10, 0}, {30, 0}, 0, c.text);
        ElemHolder h(impConvertDimension(&rad.o, nullptr, 1, 100));
        ASSERT_NE(h.e, nullptr);
        const ElemDim &d = h.e->dim;
        SCOPED_TRACE(c.text ? c.text : "(none)");
        EXPECT_EQ(d.markStyle, c.mark);
        // The MacRoman 0xD8 is ÿ, 0xFF in Windows-1252.
        std::string expected = c.userText;
        for (char &ch : expected)
            if (ch == '\xD8')
                ch = '\xFF';
        EXPECT_EQ(std::string(d.userText, d.userTextLen), expected);
        EXPECT_FLOAT_EQ(d.value, c.cls == OBJ_CLASS_DIADIMEN ? 20 : 10);
        EXPECT_EQ(h.e->kind, c.cls == OBJ_CLASS_DIADIMEN ? ELEM_DIM_DIAMETER : ELEM_DIM_RADIUS);
    }
}

TEST(DimImport, LongUserTextStaysBounded)
{
    std::string text(300, '#');
    Linear lin({0, 0}, {10, 0}, {5, 5}, {1, 0}, 4, text.c_str());
    ElemHolder h(impConvertDimension(&lin.o, nullptr, 1, 100));
    const ElemDim &d = h.e->dim;
    EXPECT_LE(d.userTextLen, ELEM_DIM_USER_TEXT_MAX);
    EXPECT_EQ(d.userTextLen % 3, 0);  // never half a placeholder
    EXPECT_EQ((int)strlen(d.userText), d.userTextLen);
}

TEST(DimImport, TextObjectFrame)
{
    // Height from the first run's character style; a mirrored frame turns the angle.
    TextObj text(4, 0x21);
    text.style.kind = OBJ_STYLE_CHAR;
    text.style.size = 10;
    text.run.charStyle = &text.style;
    text.text.runs = &text.run;
    text.text.runCount = 1;
    text.text.frame[0] = 0;
    text.text.frame[1] = 1;  // x axis up
    text.text.frame[4] = 1;  // y axis along +x: mirrored
    text.text.frame[5] = 0;
    setVec(text.text.position, 40, 0);
    Radius rad(OBJ_CLASS_RDIMEN, {0, 0}, {10, 0}, {0, 0}, 0, "#");
    rad.o.hasTextObject = 1;
    rad.o.textObject = &text.text;
    rad.o.dimBytes[2] = 2;
    ElemHolder h(impConvertDimension(&rad.o, nullptr, 2, 100));
    const ElemDim &d = h.e->dim;
    EXPECT_FLOAT_EQ(d.frame.height, 0.72f * 10 * 2);
    EXPECT_NEAR(d.frame.angle, M_PI / 2, 1e-6);  // pi - pi/2
    EXPECT_EQ(d.placementMode, 1);
    EXPECT_EQ(d.arrowStyle, 7);
    EXPECT_EQ(d.frame.word, 0u);
    // The text object's position, not the third point, is the text point.
    EXPECT_PT(d.p1, 80, 0);
}

TEST(DimImport, RadiusTextInsideWithLeader)
{
    // Texts just inside the circle point: the leader keeps its knee 2 mm
    // out and its end 2 mm to the side the leader points to.
    struct Case {
        Point2 r, q;
        Point2 p3, p1;
    } cases[] = {
        {{10, 0}, {9.9f, 0.5f}, {12, 0}, {14, 0}},
        {{-10, 0}, {-9.9f, 0.5f}, {-12, 0}, {-14, 0}},
        {{0, 10}, {0.5f, 9.9f}, {0, 12}, {2, 12}},
    };
    for (const Case &c : cases) {
        Radius rad(OBJ_CLASS_RDIMEN, {0, 0}, c.r, c.q, 0, "#");
        ElemHolder h(impConvertDimension(&rad.o, nullptr, 1, 100));
        const ElemDim &d = h.e->dim;
        EXPECT_PT(d.p4, 0, 0);
        EXPECT_PT(d.p3, c.p3.x, c.p3.y);
        EXPECT_PT(d.p1, c.p1.x, c.p1.y);
        EXPECT_FLOAT_EQ(d.value, 10);
    }
    // A text farther in: the knee moves onto the radius line below the text.
    Radius deep(OBJ_CLASS_RDIMEN, {0, 0}, {10, 0}, {1, 1}, 0, "#");
    ElemHolder hd(impConvertDimension(&deep.o, nullptr, 1, 100));
    EXPECT_PT(hd.e->dim.p3, 1, 0);
    EXPECT_NEAR(hd.e->dim.l2, -9, 1e-4);
    EXPECT_NEAR(hd.e->dim.l1, 1, 1e-4);
    // Another leader style leads from the centre.
    Radius other(OBJ_CLASS_RDIMEN, {0, 0}, {10, 0}, {5, 0.5f}, 1, "#");
    ElemHolder h(impConvertDimension(&other.o, nullptr, 1, 100));
    EXPECT_TRUE(std::isfinite(h.e->dim.l1) && std::isfinite(h.e->dim.l2));
}

TEST(DimImport, RadiusTextOutsideKnee)
{
    // Text up and right of a circle point on a 45-degree radius: the knee is
    // on the radius line at the text's x or y, whichever is nearer the centre.
    Radius rad(OBJ_CLASS_RDIMEN, {0, 0}, {10, 10}, {30, 20}, 0, "#");
    ElemHolder h(impConvertDimension(&rad.o, nullptr, 1, 100));
    const ElemDim &d = h.e->dim;
    EXPECT_NEAR(d.value, std::sqrt(200.0), 1e-4);
    // Knee (20, 20) from the y form beats (30, 30); it lies on the radius line.
    EXPECT_NEAR(d.p3.x, d.p3.y, 1e-3);
    EXPECT_GT(d.l2, 0);
    EXPECT_TRUE(std::isfinite(d.l1));

    // A vertical radius has no x form: the knee keeps the circle point's y.
    Radius steep(OBJ_CLASS_RDIMEN, {0, 0}, {0, 10}, {20, 30}, 0, "#");
    ElemHolder hs(impConvertDimension(&steep.o, nullptr, 1, 100));
    EXPECT_NEAR(hs.e->dim.p3.x, 0, 1e-3);
}

TEST(DimImport, RadiusDegenerateCentreOnCircle)
{
    // Circle point on the centre and text on it too: nothing divides by zero.
    Radius rad(OBJ_CLASS_DIADIMEN, {5, 5}, {5, 5}, {5, 5}, 1, "#");
    ElemHolder h(impConvertDimension(&rad.o, nullptr, 1, 100));
    const ElemDim &d = h.e->dim;
    EXPECT_FLOAT_EQ(d.value, 0);
    for (float v : {d.p1.x, d.p1.y, d.p2.x, d.p2.y, d.p3.x, d.l1, d.l2, d.frame.pos.x})
        EXPECT_TRUE(std::isfinite(v));
}

TEST(DimImport, AngularRightAngle)
{
    ObjAngularDim o;
    memset(&o, 0, sizeof o);
    o.type = OBJ_CLASS_ADIMEN;
    setVec(o.vectors[0], 14, 14);  // text
    setVec(o.vectors[1], 20, 0);   // witness points
    setVec(o.vectors[2], 0, 20);
    setVec(o.vectors[3], 10, 0);  // arc points
    setVec(o.vectors[4], 0, 10);
    o.text = const_cast<char *>("#");
    o.extras.reals[0] = 2.5f;
    ElemHolder h(impConvertDimension(&o, nullptr, 1, 100));
    const ElemDim &d = h.e->dim;
    EXPECT_EQ(h.e->kind, ELEM_DIM_ANGULAR);
    EXPECT_NEAR(d.value, 90, 1e-3);
    EXPECT_EQ(d.userTextLen, 0);
    // The arms move out to the text's radius about the vertex.
    float r = std::hypot(14.0f, 14.0f);
    EXPECT_NEAR(std::hypot(d.p1.x, d.p1.y), r, 1e-3);
    EXPECT_NEAR(std::hypot(d.p2.x, d.p2.y), r, 1e-3);
    EXPECT_TRUE(std::isfinite(d.l1) && std::isfinite(d.l2));

    // The same with the angle measured the other way round and a gap.
    std::swap(o.vectors[3][0], o.vectors[4][0]);
    std::swap(o.vectors[3][1], o.vectors[4][1]);
    std::swap(o.vectors[1][0], o.vectors[2][0]);
    std::swap(o.vectors[1][1], o.vectors[2][1]);
    o.reals[2] = 1;
    ElemHolder g(impConvertDimension(&o, nullptr, 1, 100));
    EXPECT_NEAR(g.e->dim.value, 90, 1e-3);
}

}  // namespace

// The unity build compiles the next test file after this one.
#undef EXPECT_PT
