// Box design file reader: builder-made files walked to their expected
// (kind, level, key, name, payload) items; record layouts per format
// version; the drawing state; and malformed files that must fail the open
// or end the walk.
#include "designlib/boxfile/dsgnread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "designlib/boxfile/dsgnopen.h"
#include "designlib/doc/dvar.h"
#include "designlib/core/geom.h"
#include "designlib/core/xform.h"
#include "designlib/doc/query.h"
#include "designlib/annot/text.h"
#include "box_fixture.h"
#include "support/fifo_guard.h"
#include "designlib/objfile/objimport.h"

using boxtest::Step;
using testsupport::BoxBuilderOptions;
using testsupport::BoxFileBuilder;
using testsupport::Rec;

namespace {

const float kHalfPi = 1.57079632679f;

std::string Letters(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += static_cast<char>('A' + i % 26);
    return text;
}

std::string Blank10(const std::string& name)
{
    return (name + std::string(10, ' ')).substr(0, 10);
}

// Fills the block with 1-byte records until the next record of size bytes
// ends exactly at the block's last byte.
void FillToEndAt1023(BoxFileBuilder& b, int size)
{
    while (b.Address() % 1024 != 1024 - size)
        b.Item(Rec(230));
}

class Reader : public boxtest::BoxFileTest {};

}  // namespace

TEST_F(Reader, WalkGivesGroupsAndElementsInFileOrder)
{
    BoxFileBuilder b;
    b.ItemNumber(100);
    b.GroupType(3);
    b.BeginGroup("CUT");
    b.LineType(1);
    b.Pen(2);
    b.Move(0, 0);
    b.Line(10, 0);
    b.Arc(10, 5, kHalfPi);
    b.GroupType(300);
    b.BeginGroup("INNER");
    b.Line(0, 0);
    b.EndGroup();  // both groups end at one address
    b.EndGroup();
    b.Item(Rec(230));
    b.GroupType(2);
    b.BeginGroup("CREASE");
    b.LineType(2);
    b.Line(20, 0);
    b.EndGroup();
    ASSERT_EQ(Open(b.Finish()), 1);
    EXPECT_EQ(reader_.version, 1011);
    EXPECT_EQ(reader_.headerWord, 10012);
    EXPECT_STREQ(reader_.fileName, "design.box");

    struct Expected {
        int result, kind, level, key, lineType;
        const char* name;
    } expected[] = {
        {1, ELEM_GROUP, 1, 0, 0, ""},          {1, ELEM_GROUP, 2, 100, 3, "CUT"},
        {1, ELEM_LINE, 2, 100, 1, nullptr},    {1, ELEM_LINE, 2, 200, 1, nullptr},
        {1, ELEM_GROUP, 3, 300, 300, "INNER"}, {1, ELEM_LINE, 3, 300, 1, nullptr},
        {3, ELEM_GROUP_END, 2, 0, 0, nullptr}, {2, ELEM_GROUP_END, 1, 0, 0, nullptr},
        {1, ELEM_GROUP, 2, 400, 2, "CREASE"},  {1, ELEM_LINE, 2, 400, 2, nullptr},
        {2, ELEM_GROUP_END, 1, 0, 0, nullptr}, {1, ELEM_GROUP_END, 0, 0, 0, nullptr},
    };
    std::vector<Step> steps = WalkAll();
    ASSERT_EQ(steps.size(), std::size(expected));
    for (size_t i = 0; i < steps.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(steps[i].result, e.result) << i;
        EXPECT_EQ(steps[i].kind, e.kind) << i;
        EXPECT_EQ(steps[i].level, e.level) << i;
        if (e.kind == ELEM_GROUP_END)
            continue;
        EXPECT_EQ(steps[i].key, e.key) << i;
        EXPECT_EQ(steps[i].lineType, e.lineType) << i;
        if (e.name) {
            EXPECT_EQ(steps[i].name, Blank10(e.name)) << i;
        }
    }
    EXPECT_EQ(dsgnNextElement(&reader_), 0);  // stays over
}

TEST_F(Reader, ElementPayloads)
{
    BoxFileBuilder b;
    b.Pen(2);
    b.Move(1, 2);
    b.Line(4, 6);
    b.Move(5, 5);
    b.Arc(5, 5, 1.0f);  // centre on the current point: a straight, point-long line
    ASSERT_EQ(Open(b.Finish()), 1);
    ASSERT_TRUE(NextElement());
    const Segment& line = reader_.element.line.seg;
    EXPECT_EQ(line.start.x, 1.0f);
    EXPECT_EQ(line.start.y, 2.0f);
    EXPECT_EQ(line.end.x, 4.0f);
    EXPECT_EQ(line.end.y, 6.0f);
    EXPECT_EQ(line.radius, -1.0f);
    EXPECT_FLOAT_EQ(line.length, 5.0f);
    EXPECT_EQ(reader_.element.line.penWeight, 2);
    ASSERT_TRUE(NextElement());
    const Segment& point = reader_.element.line.seg;
    EXPECT_EQ(point.radius, -1.0f);
    EXPECT_EQ(point.end.x, 5.0f);
    EXPECT_EQ(point.end.y, 5.0f);
    EXPECT_EQ(point.length, 0.0f);
    DesignElement* copy = dsgnElementCopy(&reader_);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind, ELEM_LINE);
    EXPECT_EQ(copy->line.seg.end.x, 5.0f);
    elemFree(&copy);
}

// End, radius and length against a long double computation.
TEST_F(Reader, ArcsFromStartCentreAndSweep)
{
    struct Case {
        float sweep;
        long double endX, endY;
    } cases[] = {{kHalfPi, 0, 10}, {-kHalfPi, 0, -10}, {3.0f, 0, 0}};
    for (const Case& c : cases) {
        BoxFileBuilder b;
        b.Move(10, 0);
        b.Arc(0, 0, c.sweep);
        b.Line(1, 1);
        ASSERT_EQ(Open(b.Finish()), 1);
        ASSERT_TRUE(NextElement());
        const Segment& arc = reader_.element.line.seg;
        long double endX = 10.0L * std::cos(static_cast<long double>(c.sweep));
        long double endY = 10.0L * std::sin(static_cast<long double>(c.sweep));
        EXPECT_NEAR(arc.end.x, endX, 1e-5) << c.sweep;
        EXPECT_NEAR(arc.end.y, endY, 1e-5) << c.sweep;
        if (c.endY != 0) {
            EXPECT_NEAR(arc.end.x, c.endX, 1e-5);
            EXPECT_NEAR(arc.end.y, c.endY, 1e-5);
            EXPECT_NEAR(arc.length, 5.0L * 3.14159265358979L, 1e-4);
        }
        EXPECT_FLOAT_EQ(arc.radius, 10.0f);
        EXPECT_EQ(arc.sweep, c.sweep);
        EXPECT_EQ(arc.centre.x, 0.0f);
        // The current point moved to the arc's end.
        Point2 end = arc.end;
        ASSERT_TRUE(NextElement());
        EXPECT_EQ(reader_.element.line.seg.start.x, end.x);
        EXPECT_EQ(reader_.element.line.seg.start.y, end.y);
    }
}

TEST_F(Reader, LineWidthFromPenWeight)
{
    struct Case {
        int pen;
        float width;
    } cases[] = {{255, 0.5334f}, {2, 0.7112f}, {0, 0.0f}, {1, 0.3556f}};
    for (const Case& c : cases) {
        BoxFileBuilder b;
        b.Pen(c.pen);
        b.Line(1, 0);
        ASSERT_EQ(Open(b.Finish()), 1);
        ASSERT_TRUE(NextElement());
        EXPECT_FLOAT_EQ(reader_.lineWidth, c.width) << c.pen;
        EXPECT_EQ(reader_.element.line.penWeight, c.pen);
    }
}

TEST_F(Reader, ZeroByteAndRecordEndingAtTheBlockEnd)
{
    BoxFileBuilder b;
    b.Line(1, 1);
    b.ItemZeros(1024 - b.Address() % 1024);  // the rest of the block unused
    b.Line(2, 2);
    FillToEndAt1023(b, 9);
    b.Line(3, 3);  // ends at byte 1023
    b.Line(4, 4);  // first record of the next block
    ASSERT_EQ(Open(b.Finish()), 1);
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f}) {
        ASSERT_TRUE(NextElement()) << x;
        EXPECT_EQ(reader_.element.line.seg.end.x, x);
    }
    EXPECT_FALSE(NextElement());
    EXPECT_EQ(reader_.level, 0);
}

TEST_F(Reader, LongTextJoinsItsContinuations)
{
    std::string text = Letters(600);
    BoxFileBuilder b;
    b.TextHeight(2.5f);
    b.Item(Rec(238).f32(3.0f));
    b.Item(Rec(239).f32(0.5f));
    b.Item(Rec(242).f32(0.1f).f32(0.8f));
    b.Text(5, 6, 4, text);  // 244 + 253 + 103 characters
    int32_t after = b.Address();
    b.Line(7, 7);
    ASSERT_EQ(Open(b.Finish()), 1);
    ASSERT_TRUE(NextElement());
    ASSERT_EQ(reader_.element.kind, ELEM_TEXT);
    const ElemText& t = reader_.element.text;
    EXPECT_EQ(t.charCount, 600);
    EXPECT_EQ(std::string(t.text), text);
    EXPECT_EQ(t.just, 4);
    EXPECT_EQ(t.frame.height, 2.5f);
    EXPECT_EQ(t.frame.angle, 0.5f);
    float word;
    std::memcpy(&word, &t.frame.word, 4);
    EXPECT_EQ(word, 3.0f);
    EXPECT_EQ(t.frame.pos.x, 5.0f);
    EXPECT_EQ(t.spacing, 0.1f);
    EXPECT_EQ(t.widthFactor, 0.8f);
    float width = 0, height = 0;
    textMeasure(0.1f, text.c_str(), 600, &t.frame, &width, &height);
    EXPECT_EQ(t.frame.width, width);
    EXPECT_EQ(t.frame.blockHeight, height);
    EXPECT_EQ(std::string(reader_.draw.lastText), text);
    // The cursor stands behind the last continuation record.
    EXPECT_EQ(reader_.recordAddress, after);
    DesignElement* copy = dsgnElementCopy(&reader_);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy->text.text), text);
    EXPECT_NE(copy->text.text, reader_.elementText);
    elemFree(&copy);
    ASSERT_TRUE(NextElement());
    EXPECT_EQ(reader_.element.line.seg.end.x, 7.0f);
}

TEST_F(Reader, TextChainIsCutAt4095)
{
    BoxFileBuilder b;
    b.Text(0, 0, 0, Letters(5000));
    b.Line(9, 9);
    ASSERT_EQ(Open(b.Finish()), 1);
    ASSERT_TRUE(NextElement());
    EXPECT_EQ(reader_.element.text.charCount, 4095);
    EXPECT_EQ(std::string(reader_.element.text.text), Letters(4095));
    ASSERT_TRUE(NextElement());
    EXPECT_EQ(reader_.element.kind, ELEM_LINE);
    EXPECT_EQ(reader_.element.line.seg.end.x, 9.0f);
}

// The following line tells whether the record before it had the length of
// its version: with any other length the line would not be read intact.
TEST_F(Reader, RecordLengthsFollowTheVersion)
{
    struct Case {
        int version;
        int type;
        int length;
    } cases[] = {
        {1000, 247, 35}, {1001, 247, 35}, {1002, 247, 71}, {1003, 247, 73},
        {1007, 247, 73}, {1001, 218, 35}, {1002, 218, 78}, {1011, 218, 78},
    };
    for (const Case& c : cases) {
        BoxBuilderOptions options;
        options.version = c.version;
        BoxFileBuilder b(options);
        b.ItemNumber(1000);
        b.Item(Rec(c.type).zeros(c.length - 1));
        b.Line(7, 8);
        ASSERT_EQ(Open(b.Finish()), 1);
        ASSERT_TRUE(NextElement()) << c.version << " " << c.type;
        EXPECT_EQ(reader_.element.line.seg.end.x, 7.0f);
        EXPECT_EQ(reader_.element.line.seg.end.y, 8.0f);
        EXPECT_EQ(reader_.element.orderKey, 1100);  // skipped element counted
    }
}

TEST_F(Reader, BeziersByVersion)
{
    for (int version : {1000, 1001}) {
        BoxBuilderOptions options;
        options.version = version;
        options.name = "bez.box";
        BoxFileBuilder b(options);
        b.Pen(2);
        b.Move(3, 4);
        if (version == 1000) {
            b.Item(Rec(251).f32(0).f32(0).f32(1).f32(1).f32(2).f32(2).f32(9).f32(9));  // 33 bytes
        } else {
            b.Item(Rec(251).f32(1).f32(1).f32(2).f32(2).f32(9).f32(9));  // 25 bytes
        }
        b.Line(20, 20);
        ASSERT_EQ(Open(b.Finish()), 1);
        ASSERT_TRUE(NextElement());
        ASSERT_EQ(reader_.element.kind, ELEM_BEZIER);
        const ElemBezier& bez = reader_.element.bezier;
        EXPECT_EQ(bez.p[0].x, version == 1000 ? 0.0f : 3.0f);
        EXPECT_EQ(bez.p[0].y, version == 1000 ? 0.0f : 4.0f);
        EXPECT_EQ(bez.p[1].x, 1.0f);
        EXPECT_EQ(bez.p[3].x, 9.0f);
        EXPECT_FLOAT_EQ(reader_.lineWidth, version == 1000 ? 0.0f : 0.7112f);
        ASSERT_TRUE(NextElement());
        EXPECT_EQ(reader_.element.line.seg.start.x, version == 1000 ? 3.0f : 9.0f) << version;
    }
}

TEST_F(Reader, GroupHeaders)
{
    BoxFileBuilder b;
    b.Item(Rec(231).u8(47));
    b.Item(Rec(240).f32(2.5f));
    b.GroupType(5);
    b.BeginGroup("PLAIN");
    b.Line(1, 1);
    b.EndGroup();
    b.Item(Rec(231).u8(20));
    b.Item(Rec(240).f32(1.5f));
    b.GroupType(4);
    b.BeginGroup("INST");
    b.Item(Rec(253).u8(1).f32(0).f32(0).f32(1).f32(0).f32(0).f32(1));
    b.Line(2, 2);
    b.EndGroup();
    b.Item(Rec(231).u8(20));
    b.BeginGroup("TWENTY");
    b.EndGroup();
    ASSERT_EQ(Open(b.Finish()), 1);
    ASSERT_EQ(Next().kind, ELEM_GROUP);  // outermost
    Step plain = Next();
    ASSERT_EQ(plain.kind, ELEM_GROUP);
    EXPECT_EQ(reader_.groupHeader.group.instance, 0);
    EXPECT_EQ(reader_.groupHeader.group.attr.code, 17);
    EXPECT_EQ(reader_.groupHeader.group.attr.size, 2.5f);
    EXPECT_EQ(reader_.groupHeader.lineType, 5);
    // The group start resets the attribute size and group type.
    EXPECT_EQ(reader_.draw.attrSize, 0.0f);
    EXPECT_EQ(reader_.draw.groupType, 0);
    ASSERT_EQ(Next().kind, ELEM_LINE);
    ASSERT_EQ(Next().kind, ELEM_GROUP_END);
    Step inst = Next();
    ASSERT_EQ(inst.kind, ELEM_GROUP);
    EXPECT_EQ(inst.name, Blank10("INST"));
    EXPECT_EQ(reader_.groupHeader.group.instance, 1);
    EXPECT_EQ(reader_.groupHeader.group.attr.code, 0);
    EXPECT_EQ(reader_.groupHeader.group.attr.size, 0.0f);
    EXPECT_EQ(reader_.groupHeader.lineType, 4);
    Step line = Next();
    ASSERT_EQ(line.kind, ELEM_LINE);
    EXPECT_EQ(reader_.element.line.seg.end.x, 2.0f);
    ASSERT_EQ(Next().kind, ELEM_GROUP_END);
    ASSERT_EQ(Next().kind, ELEM_GROUP);
    EXPECT_EQ(reader_.groupHeader.group.attr.code, 20);
    DesignElement* copy = dsgnElementCopy(&reader_);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind, ELEM_GROUP);
    EXPECT_EQ(std::string(copy->group.name, 10), Blank10("TWENTY"));
    elemFree(&copy);
}

TEST_F(Reader, AttributeCodeRule)
{
    struct Case {
        int given, stored;
    } cases[] = {{47, 17}, {20, 20}, {21, 11}, {5, 5}, {255, 15}};
    for (const Case& c : cases) {
        BoxFileBuilder b;
        b.Item(Rec(231).u8(c.given));
        b.BeginGroup("G");
        b.EndGroup();
        ASSERT_EQ(Open(b.Finish()), 1);
        Next();
        Next();
        EXPECT_EQ(reader_.groupHeader.group.attr.code, c.stored) << c.given;
    }
}

TEST_F(Reader, ArrowsAndDimensions)
{
    BoxBuilderOptions options;
    options.version = 1007;
    BoxFileBuilder b(options);
    b.TextHeight(3.0f);
    b.Item(Rec(240).f32(1.25f));
    b.Item(Rec(227).u8(2));
    b.Item(Rec(210).u8(4));
    b.Item(Rec(214).u8(8));
    b.Item(Rec(215).u8(7));
    b.Item(Rec(225).s16(0x1234).u8(5).u8(6));
    b.Item(Rec(228).f32(0).f32(0).f32(10).f32(0).f32(0.5f));
    b.Item(Rec(248).f32(1).f32(1).f32(2).f32(2));
    std::string user = Letters(198);
    Rec dim(255);
    dim.u8(0).f32(4).f32(5).u8(0);
    for (int i = 1; i <= 10; ++i)
        dim.f32(static_cast<float>(i));
    dim.f32(42.5f).zeros(0).s16(77).text(user).counted();
    ASSERT_EQ(dim.bytes().size(), 57u + 198u);
    b.Item(dim);
    Rec odd(255);
    odd.u8(0).f32(0).f32(0).u8(6).zeros(44).s16(0).text("X").counted();
    b.Item(odd);
    b.Line(1, 0);
    ASSERT_EQ(Open(b.Finish()), 1);

    ASSERT_TRUE(NextElement());
    ASSERT_EQ(reader_.element.kind, ELEM_ARROW);
    EXPECT_EQ(reader_.element.arrow.b.x, 10.0f);
    EXPECT_EQ(reader_.element.arrow.headLength, 3.0f);
    EXPECT_EQ(reader_.element.arrow.size2, 1.25f);
    EXPECT_EQ(reader_.element.arrow.sweep, 0.5f);
    EXPECT_EQ(reader_.element.arrow.style, 2);
    ASSERT_TRUE(NextElement());
    ASSERT_EQ(reader_.element.kind, ELEM_ARROW);
    EXPECT_EQ(reader_.element.arrow.sweep, 0.0f);
    EXPECT_EQ(reader_.element.arrow.a.x, 1.0f);

    ASSERT_TRUE(NextElement());
    ASSERT_EQ(reader_.element.kind, ELEM_DIM_LINEAR);
    const ElemDim& d = reader_.element.dim;
    EXPECT_EQ(d.dimKind, ELEM_DIM_LINEAR);
    EXPECT_EQ(d.frame.pos.x, 4.0f);
    EXPECT_EQ(d.p1.x, 1.0f);
    EXPECT_EQ(d.p4.y, 8.0f);
    EXPECT_EQ(d.l1, 9.0f);
    EXPECT_EQ(d.l2, 10.0f);
    EXPECT_EQ(d.value, 42.5f);
    EXPECT_EQ(d.primaryFormat, 77);
    EXPECT_EQ(d.secondaryFormat, 0x1234);
    EXPECT_EQ(d.unitsMode, 5);
    EXPECT_EQ(d.placementMode, 6);
    EXPECT_EQ(d.rounding, 7);
    EXPECT_EQ(d.markStyle, 8);
    EXPECT_EQ(d.l3, 1.25f);
    EXPECT_EQ(d.arrowStyle, 2);
    EXPECT_EQ(d.textSizeCode, 4);
    EXPECT_EQ(d.userTextLen, ELEM_DIM_USER_TEXT_MAX);
    EXPECT_EQ(std::string(d.userText), user.substr(0, 134));
    EXPECT_GT(d.frame.width, 0.0f);

    // Form 6 is no dimension kind and must not pass for a Bezier.
    ASSERT_TRUE(NextElement());
    EXPECT_GE(reader_.element.kind, ELEM_KIND_COUNT);
    EXPECT_EQ(dsgnElementCopy(&reader_), nullptr);
    ASSERT_TRUE(NextElement());
    EXPECT_EQ(reader_.element.kind, ELEM_LINE);
}

// Records with numbers that are not finite make no element; the item number
// still advances, and state records keep their old values.
TEST_F(Reader, NonFiniteNumbers)
{
    BoxFileBuilder b;
    b.ItemNumber(100);
    b.Move(1, 1);
    b.Line(NAN, 0);
    b.Move(INFINITY, 0);
    b.Arc(1e38f, 1e38f, 1e38f);
    b.Line(2, 2);
    ASSERT_EQ(Open(b.Finish()), 1);
    ASSERT_TRUE(NextElement());
    EXPECT_EQ(reader_.element.orderKey, 300);
    EXPECT_EQ(reader_.element.line.seg.start.x, 1.0f);
    EXPECT_EQ(reader_.element.line.seg.end.x, 2.0f);
    EXPECT_FALSE(NextElement());
}

TEST_F(Reader, RecordTypeTableGivesUnknownLengths)
{
    BoxFileBuilder b;
    b.RecordType(100, 4, "FOUR");
    b.RecordType(101, 0, "OWN");
    b.RecordType(245, 6, "SIX");
    b.Item(Rec(100).zeros(3));
    b.Item(Rec(101).u8(5).zeros(3));
    b.Item(Rec(245).zeros(5));
    b.Line(3, 3);
    ASSERT_EQ(Open(b.Finish()), 1);
    ASSERT_TRUE(NextElement());
    EXPECT_EQ(reader_.element.line.seg.end.x, 3.0f);
    EXPECT_EQ(reader_.element.orderKey, 0);  // ignored records are no items
}

// Files with the items and the variables in separate sub-directories, for a
// key whose design entry is not the root's entry 15, and the same file
// opened with the box design file key.
TEST_F(Reader, SeparateSubDirectories)
{
    std::string key;
    BoxKeyPositions pos{};
    for (char c : std::string("0123456789ABCDEF")) {
        std::string candidate = BOX_DESIGN_KEY;
        candidate[35] = c;
        ASSERT_TRUE(boxKeyDerive(candidate.c_str(), &pos));
        bool usable = (pos.dirAddress != 1038 || pos.designId != 15) && pos.itemsId != pos.groupsId &&
                      pos.itemsId != 14 && pos.groupsId != 14 && pos.designId != 19 &&
                      (pos.dirAddress != 1038 || (pos.designId != 14 && pos.designId != 16));
        if (usable) {
            key = candidate;
            break;
        }
    }
    ASSERT_FALSE(key.empty());
    BoxBuilderOptions options;
    options.keyDirAddress = pos.dirAddress;
    options.designId = pos.designId;
    options.itemsId = pos.itemsId;
    options.groupsId = pos.groupsId;
    options.separateSubdirs = true;
    BoxFileBuilder b(options);
    b.BeginGroup("ONE");
    b.Line(5, 5);
    b.EndGroup();
    b.VarNumber("SIDE", 2.0f);
    std::string file = b.Finish();
    EXPECT_NE(b.itemsSubdir(), b.varsSubdir());
    ASSERT_EQ(Open(file, key.c_str()), 1);
    std::vector<Step> steps = WalkAll();
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[1].name, Blank10("ONE"));
    float side = 0;
    EXPECT_EQ(dsgnGetNumber(&reader_, "SIDE", &side), 1);
    EXPECT_EQ(side, 2.0f);
    // Written for another key: the box design file key finds no items.
    EXPECT_EQ(Open(file), 0);
}

TEST_F(Reader, OpenResultsAndNames)
{
    // A path whose last part has one character keeps the whole path.
    std::string shortName = dir_.file("x");
    testsupport::WriteFile(shortName, BoxFileBuilder().Finish());
    ASSERT_EQ(OpenPath(shortName), 1);
    EXPECT_EQ(std::string(reader_.fileName), shortName);
    EXPECT_EQ(std::string(reader_.fullPath), shortName);

    // An object file is recognised by its magic and read no further.
    std::string object("\x00\xAB\xCD\xE1", 4);
    object += std::string(100, '\0');
    EXPECT_EQ(Open(object), DSGN_FORMAT_OBJECT);
    uint8_t magic[4] = {0x00, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(impIsObjectFile(magic), 1);
    magic[2] = 0xCC;
    EXPECT_EQ(impIsObjectFile(magic), 0);

    EXPECT_EQ(OpenPath(dir_.file("missing.box")), 0);
    EXPECT_EQ(OpenPath(dir_.path()), 0);  // a folder
    EXPECT_EQ(Open(BoxFileBuilder().Finish(), "7A3F9C21"), 0);
    EXPECT_EQ(OpenPath("/" + std::string(300, 'a')), 0);
    // A file of the box design file key opened with another key finds no
    // design entry: it fails instead of opening as an empty design.
    std::string other = BOX_DESIGN_KEY;
    other[0] = '8';
    BoxKeyPositions pos{};
    ASSERT_TRUE(boxKeyDerive(other.c_str(), &pos));
    ASSERT_TRUE(pos.dirAddress != 1038 || pos.designId != 15 || pos.itemsId != 20 || pos.groupsId != 21);
    EXPECT_EQ(Open(BoxFileBuilder().Finish(), other.c_str()), 0);
    std::string notRoot15 = BoxFileBuilder().Finish();
    BoxFileBuilder::PutS16(notRoot15, 1038, 16);
    EXPECT_EQ(Open(notRoot15), 0);
    EXPECT_EQ(Open("I-code "), 0);
    EXPECT_EQ(Open(""), 0);
    dsgnClose(&reader_);
    dsgnClose(&reader_);  // twice is fine
}

// A FIFO named as the design (a user can choose any path) is refused at once:
// the open must not wait for a writer that never comes.
TEST_F(Reader, FifoIsRefusedWithoutWaiting)
{
    std::string fifo = dir_.file("p.box");
    ASSERT_TRUE(testsupport::MakeFifo(fifo));
    int format = -1;
    testing::internal::CaptureStderr();
    bool returned = testsupport::ReturnsWithoutWriter(fifo, [&] { format = OpenPath(fifo); });
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(returned);
    EXPECT_EQ(format, DSGN_FORMAT_NONE);
    EXPECT_EQ(written, "Cannot open design file " + fifo + "\n");

    // The full open, as the viewer and the import placement call it.
    DesignReader full;
    dsgnInitReader(&full);
    int opened = -1;
    testing::internal::CaptureStderr();
    returned = testsupport::ReturnsWithoutWriter(
        fifo, [&] { opened = dsgnOpen(&full, BOX_DESIGN_KEY, fifo.c_str(), DSGN_OPEN_FOLD); });
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(returned);
    EXPECT_EQ(opened, 0);
    dsgnClose(&full);
}

TEST_F(Reader, EmptyItemAreaOpensAndClosesTheOutermostGroup)
{
    ASSERT_EQ(Open(BoxFileBuilder().Finish()), 1);
    std::vector<Step> steps = WalkAll();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].kind, ELEM_GROUP);
    EXPECT_EQ(steps[1].kind, ELEM_GROUP_END);
    EXPECT_EQ(steps[1].result, 1);
}

TEST_F(Reader, FileSizeCap)
{
    BoxFileBuilder b;
    b.Line(1, 1);
    std::string file = b.Finish();
    std::string full = file + std::string(DSGN_MAX_BLOCKS * 1024 - file.size(), '\0');
    ASSERT_EQ(Open(full), 1);
    ASSERT_TRUE(NextElement());
    EXPECT_EQ(Open(full + std::string(1024, '\0')), 0);
}

// ---- Malformed files --------------------------------------------------------------

namespace {

// A good file: two nested groups with elements, a text, variables.
struct GoodFile {
    BoxFileBuilder b;
    std::string bytes;
    int32_t innerRecord = 0;
    GoodFile()
    {
        b.GroupType(2);
        b.BeginGroup("OUTER");
        b.Line(1, 1);
        b.Text(0, 0, 0, "HELLO");
        b.GroupType(3);
        b.BeginGroup("INNER");
        innerRecord = b.Address();
        b.Line(2, 2);
        b.Line(3, 3);
        b.EndGroup();
        b.Line(4, 4);
        b.EndGroup();
        b.VarNumber("SIDE", 1);
        b.BeginVarGroup("FOLDA.");
        b.VarNumber("NFOLDS", 2);
        b.EndVarGroup();
        bytes = b.Finish();
    }
};

}  // namespace

TEST_F(Reader, MalformedFilesFailOrEndTheWalk)
{
    GoodFile good;
    const BoxFileBuilder& b = good.b;
    // A damaged group entry drops its group or, for the outermost one, gives
    // way to the item area's bounds; a group end inside a record closes the
    // group behind that record. Either way every element is read.
    enum Outcome {
        kOpenFails,
        kWalkCompletes,
        kCompletesDamaged,
        kCompletesWithoutAGroup
    };
    struct Case {
        const char* what;
        std::function<void(std::string&)> edit;
        Outcome outcome;
    } cases[] = {
        {"truncated in the header", [](std::string& f) { f.resize(10); }, kOpenFails},
        {"truncated in the root directory", [](std::string& f) { f.resize(30); }, kOpenFails},
        {"truncated in the items", [&](std::string& f) { f.resize(b.itemStart() - 1024 + 20); }, kOpenFails},
        {"truncated in the group table", [&](std::string& f) { f.resize(b.groupTableStart() - 1024 + 40); },
         kOpenFails},
        {"truncated in the variables", [&](std::string& f) { f.resize(b.varStart() - 1024 + 6); },
         kWalkCompletes},
        {"sub-directory 0", [](std::string& f) { BoxFileBuilder::PutS32(f, 1038 + 6, 0); }, kOpenFails},
        {"sub-directory negative", [](std::string& f) { BoxFileBuilder::PutS32(f, 1038 + 6, -2000); },
         kOpenFails},
        {"sub-directory past the end",
         [](std::string& f) { BoxFileBuilder::PutS32(f, 1038 + 6, 1024 + static_cast<int32_t>(f.size())); },
         kOpenFails},
        {"item area start 0", [&](std::string& f) { BoxFileBuilder::PutS32(f, b.itemsSubdir() + 2, 0); },
         kOpenFails},
        {"item area start below 1024",
         [&](std::string& f) { BoxFileBuilder::PutS32(f, b.itemsSubdir() + 2, 1000); }, kOpenFails},
        {"item area end past the file",
         [&](std::string& f) { BoxFileBuilder::PutS32(f, b.itemsSubdir() + 6, 1 << 30); }, kOpenFails},
        {"item area end before its start",
         [&](std::string& f) { BoxFileBuilder::PutS32(f, b.itemsSubdir() + 6, b.itemStart() - 1); },
         kOpenFails},
        {"group table start negative",
         [&](std::string& f) { BoxFileBuilder::PutS32(f, b.itemsSubdir() + 12, -1); }, kOpenFails},
        {"group table empty",
         [&](std::string& f) { BoxFileBuilder::PutS32(f, b.itemsSubdir() + 16, b.groupTableStart()); },
         kOpenFails},
        {"items entry missing", [&](std::string& f) { BoxFileBuilder::PutS16(f, b.itemsSubdir(), 0); },
         kOpenFails},
        {"group end inside a record",
         [&](std::string& f) { BoxFileBuilder::PutS32(f, b.groupEntry(2) + 31, good.innerRecord + 1); },
         kCompletesDamaged},
        {"group end before its start",
         [&](std::string& f) { BoxFileBuilder::PutS32(f, b.groupEntry(2) + 31, good.innerRecord - 20); },
         kCompletesWithoutAGroup},
        {"group end past the area",
         [&](std::string& f) { BoxFileBuilder::PutS32(f, b.groupEntry(1) + 31, b.itemEnd() + 100); },
         kCompletesWithoutAGroup},
        {"group start inside a record",
         [&](std::string& f) { BoxFileBuilder::PutS32(f, b.groupEntry(2) + 27, good.innerRecord + 3); },
         kCompletesWithoutAGroup},
        // Start 0 once meant "no further group"; now it is a damaged entry
        // like any other: the inner group's records belong to the outer one.
        {"group start 0", [&](std::string& f) { BoxFileBuilder::PutS32(f, b.groupEntry(2) + 27, 0); },
         kCompletesWithoutAGroup},
        {"outermost group end never met",
         [&](std::string& f) { BoxFileBuilder::PutS32(f, b.groupEntry(0) + 31, b.itemEnd() - 1); },
         kCompletesDamaged},
        {"variables start past the end",
         [&](std::string& f) { BoxFileBuilder::PutS32(f, b.itemsSubdir() + 22, 1 << 28); }, kWalkCompletes},
        {"record-type table outside the file",
         [](std::string& f) { BoxFileBuilder::PutS32(f, 1024 + 26, -7); }, kWalkCompletes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = good.bytes;
        c.edit(file);
        int opened = Open(file);
        if (c.outcome == kOpenFails) {
            EXPECT_EQ(opened, 0);
            continue;
        }
        ASSERT_EQ(opened, 1);
        std::vector<Step> steps = WalkAll(10000);
        ASSERT_LT(steps.size(), 10000u);
        EXPECT_EQ(steps.size(), c.outcome == kCompletesWithoutAGroup ? 9u : 11u);
        EXPECT_EQ(
            std::count_if(steps.begin(), steps.end(), [](const Step& s) { return s.kind == ELEM_LINE; }), 4);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back().kind, ELEM_GROUP_END);
        EXPECT_EQ(steps.back().level, 0);
        EXPECT_EQ(reader_.damagedGroups, c.outcome == kWalkCompletes ? 0 : 1);
        EXPECT_EQ(dsgnNextElement(&reader_), 0);
        DesignVarNode* vars = dsgnLoadVariables(&reader_);
        ASSERT_NE(vars, nullptr);
        dvarFreeTree(vars);
        float value;
        dsgnGetNumber(&reader_, "FOLDA.NFOLDS", &value);
    }
    // The good file itself walks through.
    ASSERT_EQ(Open(good.bytes), 1);
    EXPECT_EQ(WalkAll().size(), 11u);
}

namespace {

// A design of 23 elements in four groups: CUT directly in the outermost
// group, CREASE with NESTED inside it, and loose lines after them.
struct TwentyThree {
    BoxFileBuilder b;
    std::string bytes;
    TwentyThree()
    {
        b.ItemNumber(100);
        b.Line(1, 0);
        b.Line(2, 0);
        b.GroupType(1);
        b.BeginGroup("CUT");
        for (int i = 0; i < 8; ++i)
            b.Line(static_cast<float>(i), 10);
        b.EndGroup();
        b.GroupType(2);
        b.BeginGroup("CREASE");
        for (int i = 0; i < 4; ++i)
            b.Line(static_cast<float>(i), 20);
        b.GroupType(3);
        b.BeginGroup("NESTED");
        for (int i = 0; i < 4; ++i)
            b.Line(static_cast<float>(i), 30);
        b.EndGroup();
        b.Line(9, 20);
        b.Line(9, 21);
        b.EndGroup();
        for (int i = 0; i < 3; ++i)
            b.Line(static_cast<float>(i), 40);
        bytes = b.Finish();
    }
};

struct Walked {
    std::vector<std::string> elements;  // key and end point of each element, in order
    std::vector<std::string> groups;    // name@level of each group start
    bool completes = false;             // the outermost group closed at the end
};

}  // namespace

// Every damaged group-table entry drops its group (the outermost one stands
// for the item area) and every element of the file is read; the reader says
// so in damagedGroups, and the Design built from it carries all 23 lines.
TEST_F(Reader, DamagedGroupEntryDropsItsGroupAndKeepsTheElements)
{
    TwentyThree good;
    const BoxFileBuilder& b = good.b;
    auto walk = [&]() {
        Walked w;
        for (int i = 0; i < 10000; ++i) {
            Step step = Next();
            if (step.result == 0)
                break;
            if (step.kind == ELEM_GROUP)
                w.groups.push_back(step.name.substr(0, step.name.find(' ')) + "@" +
                                   std::to_string(step.level));
            if (step.kind == ELEM_LINE) {
                const Point2& end = reader_.element.line.seg.end;
                w.elements.push_back(std::to_string(step.key) + ":" + std::to_string(end.x) + "," +
                                     std::to_string(end.y));
            }
            w.completes = step.kind == ELEM_GROUP_END && step.level == 0;
        }
        return w;
    };
    ASSERT_EQ(Open(good.bytes), 1);
    Walked intact = walk();
    ASSERT_EQ(intact.elements.size(), 23u);
    ASSERT_TRUE(intact.completes);
    EXPECT_EQ(intact.groups, (std::vector<std::string>{"@1", "CUT@2", "CREASE@2", "NESTED@3"}));
    EXPECT_EQ(reader_.damagedGroups, 0);

    const int32_t pastTheFile = 1024 + static_cast<int32_t>(good.bytes.size()) + 4096;
    const std::vector<std::string> withoutCrease = {"@1", "CUT@2", "NESTED@2"};
    struct Case {
        const char* what;
        size_t entry;  // 0 the outermost group, 2 CREASE
        int offset;    // 27 start, 31 end
        int32_t value;
        std::vector<std::string> groups;
    } cases[] = {
        {"inner start -1", 2, 27, -1, withoutCrease},
        {"inner end 0", 2, 31, 0, withoutCrease},
        {"inner start 0", 2, 27, 0, withoutCrease},
        {"inner start past the file", 2, 27, pastTheFile, withoutCrease},
        {"outermost start -1", 0, 27, -1, intact.groups},
        {"outermost end 0", 0, 31, 0, intact.groups},
        {"outermost start 0", 0, 27, 0, intact.groups},
        {"outermost start past the file", 0, 27, pastTheFile, intact.groups},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = good.bytes;
        BoxFileBuilder::PutS32(file, b.groupEntry(c.entry) + c.offset, c.value);
        ASSERT_EQ(Open(file), 1);
        Walked w = walk();
        EXPECT_EQ(w.elements, intact.elements);
        EXPECT_EQ(w.groups, c.groups);
        EXPECT_TRUE(w.completes);
        EXPECT_EQ(reader_.damagedGroups, 1);

        // Opened and built as the fold interface does: the warning is there
        // for the caller, and so are the lines.
        dsgnClose(&reader_);
        dsgnInitReader(&reader_);
        ASSERT_EQ(dsgnOpen(&reader_, BOX_DESIGN_KEY, dir_.file("design.box").c_str(), DSGN_OPEN_FOLD), 1);
        dsgnBuildDesign(&reader_);
        Design* design = reader_.design;
        ASSERT_NE(design, nullptr);
        EXPECT_EQ(reader_.damagedGroups, 1);
        int lines = 0;
        ElementQuery* q = nullptr;
        queryOpenLayer(design->root, nullptr, 0.005f, xformIdentity(), &q);
        DesignElement* e = nullptr;
        while ((q = queryNext(&q, &e)) != nullptr) {
            if (!e)
                continue;
            if (e->kind == ELEM_LINE)
                ++lines;
            if (e->kind == ELEM_GROUP || e->kind == ELEM_GROUP_END)
                elemFree(&e);
        }
        EXPECT_EQ(lines, 23);
        dsgnFreeDesign(&design);
        reader_.design = nullptr;
    }
}

TEST_F(Reader, MalformedRecords)
{
    struct Case {
        const char* what;
        std::function<void(BoxFileBuilder&)> fill;
        bool lineRead;  // the line after the bad record is still read
    } cases[] = {
        {"short text record", [](BoxFileBuilder& b) { b.Item(Rec(224).u8(5).zeros(3)); }, true},
        {"short dimension record", [](BoxFileBuilder& b) { b.Item(Rec(255).u8(40).zeros(38)); }, true},
        {"short 213 record", [](BoxFileBuilder& b) { b.Item(Rec(213).u8(10).zeros(8)); }, true},
        {"counted length 0", [](BoxFileBuilder& b) { b.Item(Rec(221).u8(0).zeros(3)); }, false},
        {"counted length 1", [](BoxFileBuilder& b) { b.Item(Rec(222).u8(1).zeros(3)); }, false},
        {"unknown type without table", [](BoxFileBuilder& b) { b.Item(Rec(100).zeros(3)); }, false},
        {"type 245 without table", [](BoxFileBuilder& b) { b.Item(Rec(245).zeros(3)); }, false},
        {"record across byte 1023",
         [](BoxFileBuilder& b) {
             FillToEndAt1023(b, 5);
             b.Item(Rec(244).f32(1).f32(1), false);
         },
         false},
        {"length byte in the next block",
         [](BoxFileBuilder& b) {
             FillToEndAt1023(b, 1);
             b.Item(Rec(224), false);
         },
         false},
        {"text chain into a foreign record",
         [](BoxFileBuilder& b) { b.Item(Rec(224).u8(0).zeros(9).text(std::string(244, 'T')).counted()); },
         true},
        {"orphan continuation", [](BoxFileBuilder& b) { b.Item(Rec(223).u8(0).text("ABC").counted()); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxFileBuilder b;
        c.fill(b);
        b.Line(6, 6);
        ASSERT_EQ(Open(b.Finish()), 1);
        bool found = false;
        std::vector<Step> steps;
        for (int i = 0; i < 100; ++i) {
            Step step = Next();
            if (step.result == 0)
                break;
            if (step.kind == ELEM_LINE && reader_.element.line.seg.end.x == 6.0f)
                found = true;
        }
        EXPECT_EQ(found, c.lineRead);
        EXPECT_EQ(dsgnNextElement(&reader_), 0);
    }
}

TEST_F(Reader, FiftyOneLevels)
{
    BoxFileBuilder b;
    for (int i = 0; i < 50; ++i) {
        b.Item(Rec(230));
        b.BeginGroup("L" + std::to_string(i));
    }
    b.Line(1, 1);
    for (int i = 0; i < 50; ++i)
        b.EndGroup();
    ASSERT_EQ(Open(b.Finish()), 1);
    std::vector<Step> steps = WalkAll();
    ASSERT_EQ(steps.size(), 50u);  // the outermost and 49 more; the 51st level ends it
    EXPECT_EQ(steps.back().level, 50);
    EXPECT_EQ(dsgnNextElement(&reader_), 0);
}

TEST_F(Reader, ElementCopyAndCloseFreeEverything)
{
    GoodFile good;
    ASSERT_EQ(Open(good.bytes), 1);
    int made = 0;
    while (dsgnNextElement(&reader_)) {
        DesignElement* copy = dsgnElementCopy(&reader_);
        if (reader_.element.kind == ELEM_GROUP_END) {
            EXPECT_EQ(copy, nullptr);
        } else {
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->kind, reader_.element.kind);
            ++made;
        }
        elemFree(&copy);
    }
    EXPECT_EQ(made, 8);
}

// The fuzz seeds (made by fuzz/box_reader_seeds.cpp with the builder) are
// whole files that walk to their end.
TEST_F(Reader, FuzzSeedsAreWholeFiles)
{
    const char* source = getenv("KV_SOURCE_DIR");
    std::string folder = std::string(source ? source : ".") + "/fuzz/corpus/box_reader/";
    for (const char* name : {"full", "version1000", "type_table", "nested", "empty"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(OpenPath(folder + name), 1);
        std::vector<Step> steps = WalkAll();
        ASSERT_GE(steps.size(), 2u);
        EXPECT_EQ(steps.back().kind, ELEM_GROUP_END);
        EXPECT_EQ(steps.back().level, 0);
    }
}
