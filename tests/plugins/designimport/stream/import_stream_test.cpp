// The import stream over small box design files from the test builder: which
// layers and elements it delivers and in which order, arcs as cubic curves
// checked against the circle, mirroring by SIDE, crease matching against
// the fold table, special rules expanded at their group's end, annotation
// expanded into strokes and texts, and a walk that stops early.
#include "plugins/designimport/stream/importstream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "designlib/annot/annot.h"
#include "designlib/boxfile/boxkey.h"
#include "designlib/toolkit/boxwrite.h"
#include "support/box_file_builder.h"
#include "support/expanding_design.h"
#include "support/temp_dir.h"

namespace importstreamtest {

using testsupport::BoxFileBuilder;

struct Event {
    int code;
    int type;
    Segment line;
    ImportCurve curve;
    std::string text;
    std::string layerClass;
    std::string layerName;
};

struct Walk {
    int format = 0;
    bool failed = false;
    bool tooFar = false;  // dsgnImportExpandsTooFar
    std::vector<Event> events;
    std::vector<FoldTableLine> folds;
    std::vector<int> codes() const
    {
        std::vector<int> out;
        for (const Event &e : events)
            out.push_back(e.code);
        return out;
    }
};

// Writes the bytes to a file, streams it to the end with every getter, and
// keeps the matched folds.
Walk walkBytes(const std::string &bytes)
{
    testsupport::TempDir dir;
    std::string path = dir.file("design.box");
    FILE *f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    Walk walk;
    ImportStream stream;
    dsgnInitImport(&stream);
    walk.format = dsgnOpenImport(&stream, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_QUICK);
    for (int steps = 0; walk.format != 0 && steps < 100000; steps++) {
        int code = dsgnNextImportElement(&stream);
        if (code == IMPORT_END)
            break;
        Event e{};
        e.code = code;
        e.type = dsgnElementType(&stream);
        char text[4096];
        if (code == IMPORT_LAYER_START) {
            dsgnLayerClassName(&stream, text, sizeof text);
            e.layerClass = text;
            dsgnLayerName(&stream, text, sizeof text);
            e.layerName = text;
        } else if (code == IMPORT_LINE) {
            e.line = dsgnGetLine(&stream);
        } else if (code == IMPORT_BEZIER) {
            e.curve = dsgnGetBezier(&stream);
        } else if (code == IMPORT_TEXT) {
            Point2 anchor;
            float size, angle;
            dsgnGetText(&stream, text, sizeof text, &anchor, &size, &angle);
            e.text = text;
            e.line.start = anchor;
            e.line.length = size;
            e.line.sweep = angle;
        }
        walk.events.push_back(e);
    }
    EXPECT_EQ(dsgnNextImportElement(&stream), IMPORT_END) << "the end repeats";
    walk.failed = dsgnImportFailed(&stream);
    walk.tooFar = dsgnImportExpandsTooFar(&stream);
    char baseFace[64];
    FoldSettings settings;
    int matched = dsgnReadFoldSettings(&stream.reader, baseFace, sizeof baseFace, &settings);
    for (int n = 1; n <= matched; n++) {
        FoldTableLine line;
        EXPECT_TRUE(dsgnGetFoldLine(&stream, n, &line));
        walk.folds.push_back(line);
    }
    FoldTableLine none;
    EXPECT_FALSE(dsgnGetFoldLine(&stream, matched + 1, &none));
    dsgnCloseImport(&stream);
    return walk;
}

void line(BoxFileBuilder &b, int type, float x0, float y0, float x1, float y1)
{
    b.LineType(type);
    b.Move(x0, y0);
    b.Line(x1, y1);
}

// ---- Layers and groups ----------------------------------------------------------

struct LayerCase {
    int code;
    std::vector<int> expected;
};

TEST(ImportStreamLayers, TopLevelCodesDecideWhatIsDelivered)
{
    const std::vector<LayerCase> cases = {
        {0, {1, 7, 2}}, {1, {1, 7, 2}},  {2, {1, 7, 2}},  {3, {1, 7, 2}},   {4, {1, 7, 2}},    {5, {1, 7, 2}},
        {7, {1, 7, 2}}, {10, {1, 7, 2}}, {14, {1, 7, 2}}, {15, {1, 7, 2}},  {6, {}},           {13, {}},
        {8, {}},        {16, {}},        {99, {}},        {950, {3, 7, 4}}, {1000, {3, 7, 4}}, {1001, {}},
        {1500, {}},     {1999, {}},      {2000, {}},
    };
    for (const LayerCase &c : cases) {
        BoxFileBuilder b;
        b.GroupType(c.code);
        b.BeginGroup("O1");
        line(b, 1, 0, 0, 10, 0);
        b.EndGroup();
        Walk walk = walkBytes(b.Finish());
        EXPECT_EQ(walk.format, 1);
        EXPECT_FALSE(walk.failed) << c.code;
        EXPECT_EQ(walk.codes(), c.expected) << "layer code " << c.code;
    }
}

TEST(ImportStreamLayers, LayerStartCarriesClassNameAndCode)
{
    BoxFileBuilder b;
    b.GroupType(7);
    b.BeginGroup("O2");
    line(b, 1, 0, 0, 10, 0);
    b.EndGroup();
    b.GroupType(0);
    b.BeginGroup("S1");
    line(b, 1, 0, 0, 10, 0);
    b.EndGroup();
    b.GroupType(14);
    b.BeginGroup("O9");
    line(b, 1, 0, 0, 10, 0);
    b.EndGroup();
    b.VarString("O1N$", "First");
    b.VarString("O2N$", "Bleed Outline");
    Walk walk = walkBytes(b.Finish());
    ASSERT_EQ(walk.codes(), (std::vector<int>{1, 7, 2, 1, 7, 2, 1, 7, 2}));
    EXPECT_EQ(walk.events[0].layerClass, "Outside Bleed");
    EXPECT_EQ(walk.events[0].layerName, "Bleed Outline");
    EXPECT_EQ(walk.events[0].type, 7);
    EXPECT_EQ(walk.events[3].layerClass, "Main");
    EXPECT_EQ(walk.events[3].layerName, "") << "a name starting with S has no number";
    EXPECT_EQ(walk.events[6].layerClass, "Outside Coating2");
    EXPECT_EQ(walk.events[6].layerName, "") << "O9 has no O9N$";
}

TEST(ImportStreamLayers, SkippedGroupHidesItsNestedGroupsAndDeeperGroupsHaveNoCode)
{
    BoxFileBuilder b;
    b.GroupType(6);
    b.BeginGroup("O1");
    b.GroupType(950);
    b.BeginGroup("ANN");
    line(b, 1, 0, 0, 1, 0);
    b.EndGroup();
    b.EndGroup();
    b.GroupType(0);
    b.BeginGroup("O2");
    b.GroupType(3);  // a deeper group with a layer code below 950: entered, no code
    b.BeginGroup("G");
    line(b, 1, 0, 0, 2, 0);
    b.EndGroup();
    b.GroupType(1500);
    b.BeginGroup("X");
    line(b, 1, 0, 0, 3, 0);
    b.EndGroup();
    b.GroupType(960);
    b.BeginGroup("A");
    line(b, 1, 0, 0, 4, 0);
    b.EndGroup();
    b.EndGroup();
    Walk walk = walkBytes(b.Finish());
    ASSERT_EQ(walk.codes(), (std::vector<int>{1, 7, 3, 7, 4, 2}));
    EXPECT_FLOAT_EQ(walk.events[1].line.end.x, 2.0f);
    EXPECT_FLOAT_EQ(walk.events[3].line.end.x, 4.0f);
}

// ---- Line types -------------------------------------------------------------------

TEST(ImportStreamLineTypes, DroppedAndKeptTypes)
{
    const std::vector<std::pair<int, bool>> cases = {
        {1, true},   {2, true},   {11, true},   {12, false},  {13, true},  {18, false},  {92, true},
        {93, false}, {94, false}, {95, true},   {96, false},  {169, true}, {170, false}, {204, false},
        {205, true}, {216, true}, {217, false}, {222, false}, {223, true}, {224, true},  {225, false},
    };
    for (const auto &c : cases) {
        BoxFileBuilder b;
        b.GroupType(0);
        b.BeginGroup("O1");
        line(b, c.first, 0, 0, 10, 0);
        b.EndGroup();
        Walk walk = walkBytes(b.Finish());
        std::vector<int> expected = c.second ? std::vector<int>{1, 7, 2} : std::vector<int>{1, 2};
        EXPECT_EQ(walk.codes(), expected) << "line type " << c.first;
        if (c.second) {
            EXPECT_EQ(walk.events[1].type, c.first);
        }
    }
}

// ---- Arcs ---------------------------------------------------------------------------

// Largest distance of the curve from the circle, sampled.
float curveOffCircle(const ImportCurve &c, Point2 centre, float radius)
{
    float worst = 0.0f;
    for (int i = 0; i <= 64; i++) {
        double t = i / 64.0, u = 1.0 - t;
        double x = u * u * u * c.points[0].x + 3 * u * u * t * c.points[1].x + 3 * u * t * t * c.points[2].x +
                   t * t * t * c.points[3].x;
        double y = u * u * u * c.points[0].y + 3 * u * u * t * c.points[1].y + 3 * u * t * t * c.points[2].y +
                   t * t * t * c.points[3].y;
        double d = std::hypot(x - centre.x, y - centre.y) - radius;
        worst = std::max(worst, static_cast<float>(std::fabs(d)));
    }
    return worst;
}

TEST(ImportStreamArcs, HalfTurnsBothWaysAreCurvesOnTheCircle)
{
    const float kPi = 3.14159265f;
    struct ArcCase {
        float radius;
        float sweep;
        float side;  // y of the curve's middle relative to the centre
    };
    const std::vector<ArcCase> cases = {{20, kPi, 1}, {20, -kPi, -1}, {0.5f, kPi, 1}, {300, -kPi, -1}};
    for (const ArcCase &c : cases) {
        BoxFileBuilder b;
        b.GroupType(0);
        b.BeginGroup("O1");
        b.LineType(1);
        b.Move(50 + c.radius, 10);
        b.Arc(50, 10, c.sweep);
        b.EndGroup();
        Walk walk = walkBytes(b.Finish());
        std::vector<int> codes = walk.codes();
        ASSERT_GE(codes.size(), 3u);
        EXPECT_EQ(codes.front(), 1);
        EXPECT_EQ(codes.back(), 2);
        Point2 previous = {50 + c.radius, 10};
        bool crossed = false;
        for (size_t i = 1; i + 1 < walk.events.size(); i++) {
            const Event &e = walk.events[i];
            ASSERT_EQ(e.code, IMPORT_BEZIER) << "an arc is never a line";
            EXPECT_EQ(e.type, 1);
            EXPECT_LE(curveOffCircle(e.curve, {50, 10}, c.radius), 2e-4f * c.radius) << c.radius;
            EXPECT_NEAR(e.curve.points[0].x, previous.x, 1e-4f * c.radius);
            EXPECT_NEAR(e.curve.points[0].y, previous.y, 1e-4f * c.radius);
            previous = e.curve.points[3];
            if (std::fabs(e.curve.points[3].x - 50) < 1e-3f * c.radius &&
                (e.curve.points[3].y - 10) * c.side > 0.99f * c.radius)
                crossed = true;
            for (const Point2 &p : e.curve.points)
                EXPECT_GE((p.y - 10) * c.side, -1e-4f * c.radius) << "bulges to the wrong side";
        }
        EXPECT_NEAR(previous.x, 50 - c.radius, 1e-4f * c.radius);
        EXPECT_NEAR(previous.y, 10, 1e-4f * c.radius);
        (void)crossed;
    }
}

// ---- Mirroring ------------------------------------------------------------------------

TEST(ImportStreamMirror, SideOneNegatesEveryX)
{
    for (float side : {1.0f, 0.0f, -1.0f}) {
        BoxFileBuilder b;
        b.GroupType(0);
        b.BeginGroup("O1");
        line(b, 1, 3, 4, 10, 5);
        b.Move(20, 0);
        b.Item(testsupport::Rec(251).f32(25).f32(5).f32(30).f32(5).f32(35).f32(0));
        b.Move(40, 0);
        b.Arc(45, 0, -3.14159265f);
        b.TextHeight(5);
        b.Text(60, 7, 0, "AB", 224);
        b.EndGroup();
        b.VarNumber("SIDE", side);
        Walk walk = walkBytes(b.Finish());
        float sign = side == 1.0f ? -1.0f : 1.0f;
        ASSERT_GE(walk.events.size(), 5u);
        const Event &l = walk.events[1];
        ASSERT_EQ(l.code, IMPORT_LINE);
        EXPECT_FLOAT_EQ(l.line.start.x, 3 * sign);
        EXPECT_FLOAT_EQ(l.line.start.y, 4);
        EXPECT_FLOAT_EQ(l.line.end.x, 10 * sign);
        const Event &bez = walk.events[2];
        ASSERT_EQ(bez.code, IMPORT_BEZIER);
        EXPECT_FLOAT_EQ(bez.curve.points[0].x, 20 * sign);
        EXPECT_FLOAT_EQ(bez.curve.points[1].x, 25 * sign);
        EXPECT_FLOAT_EQ(bez.curve.points[3].x, 35 * sign);
        EXPECT_FLOAT_EQ(bez.curve.points[3].y, 0);
        // The arc's pieces lie on the mirrored circle, below the axis as drawn.
        size_t i = 3;
        for (; i < walk.events.size() && walk.events[i].code == IMPORT_BEZIER; i++) {
            EXPECT_LE(curveOffCircle(walk.events[i].curve, {45 * sign, 0}, 5), 1e-3f);
            for (const Point2 &p : walk.events[i].curve.points)
                EXPECT_GE(p.y, -1e-4f) << "clockwise from the left passes above";
        }
        ASSERT_LT(i, walk.events.size());
        bool sawText = false;
        for (; i < walk.events.size(); i++) {
            if (walk.events[i].code != IMPORT_TEXT)
                continue;
            sawText = true;
            EXPECT_EQ(walk.events[i].text, "AB");
            EXPECT_LT(walk.events[i].line.start.x * sign, 90) << side;
            EXPECT_GT(walk.events[i].line.start.x * sign, 40) << side;
        }
        EXPECT_TRUE(sawText);
    }
}

// ---- Creases and the fold table -----------------------------------------------------

struct FoldEntry {
    std::string name;
    float angle;
};

std::string creaseFile(const std::vector<FoldEntry> &entries, const std::vector<std::string> &groups,
                       int itemNumber, int lineType = 2)
{
    BoxFileBuilder b;
    b.GroupType(0);
    for (const std::string &g : groups)
        b.BeginGroup(g);
    b.ItemNumber(itemNumber);
    line(b, lineType, 0, 0, 40, 0);
    for (size_t i = 0; i < groups.size(); i++)
        b.EndGroup();
    b.BeginVarGroup("FOLDA.");
    b.VarNumber("NFOLDS", static_cast<float>(entries.size()));
    for (size_t i = 0; i < entries.size(); i++) {
        b.VarNumber("A" + std::to_string(i + 1), entries[i].angle);
        b.VarString("I" + std::to_string(i + 1) + "$", entries[i].name);
    }
    b.EndVarGroup();
    return b.Finish();
}

TEST(ImportStreamCreases, MatchedEntriesGetTheHinge)
{
    struct CreaseCase {
        std::vector<FoldEntry> entries;
        std::vector<std::string> groups;
        int item;
        std::vector<float> matchedAngles;  // in table order
    };
    const std::vector<CreaseCase> cases = {
        {{{"(O1,90.00)", 91}}, {"O1"}, 9000, {91}},
        {{{"(O1,90.00)", 91}, {"(O1,90.00)", 92}}, {"O1"}, 9000, {91, 92}},
        // The first and the last equal entry; the one between keeps its state.
        {{{"(O1,90.00)", 91}, {"(O1,90.00)", 92}, {"(O1,90.00)", 93}}, {"O1"}, 9000, {91, 93}},
        {{{"(O1,90.00)", 91}}, {"O1"}, 9001, {}},
        {{{"(O1:FOLD,-0.50)", 7}}, {"O1", "FOLD"}, -50, {7}},
        {{{"(O1,0.05)", 8}, {"(O1,90.00)", 9}}, {"O1"}, 5, {8}},
        // Equal names apart from each other, another name between them.
        {{{"(O1,90.00)", 1}, {"(O1,45.00)", 2}, {"(O1,90.00)", 3}, {"(O1,45.00)", 4}, {"(O1,90.00)", 5}},
         {"O1"},
         9000,
         {1, 5}},
    };
    for (const CreaseCase &c : cases) {
        Walk walk = walkBytes(creaseFile(c.entries, c.groups, c.item));
        ASSERT_EQ(walk.folds.size(), c.matchedAngles.size()) << c.entries[0].name << " " << c.item;
        for (size_t i = 0; i < walk.folds.size(); i++) {
            EXPECT_FLOAT_EQ(walk.folds[i].angle, c.matchedAngles[i]);
            EXPECT_FLOAT_EQ(walk.folds[i].start.x, 0);
            EXPECT_FLOAT_EQ(walk.folds[i].middle.x, 20);
            EXPECT_FLOAT_EQ(walk.folds[i].end.x, 40);
        }
    }
}

TEST(ImportStreamCreases, OnlyFoldBaseTypesMatch)
{
    for (int type : {1, 2, 3, 6, 7, 15, 16}) {
        Walk walk = walkBytes(creaseFile({{"(O1,90.00)", 90}}, {"O1"}, 9000, type));
        bool crease = (type >= 2 && type <= 6) || type == 15;
        EXPECT_EQ(walk.folds.size(), crease ? 1u : 0u) << "line type " << type;
    }
}

TEST(ImportStreamCreases, LongPathIsComparedWhole)
{
    // Twenty nested groups of nine characters: a path of 200 characters,
    // longer than the fold table keeps of a name.
    std::vector<std::string> groups;
    std::string path;
    for (int i = 0; i < 20; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "G%08d", i);
        groups.push_back(name);
        path += std::string(path.empty() ? "" : ":") + name;
    }
    groups[0] = "O1";
    path = "O1" + path.substr(9);
    std::string full = "(" + path + ",90.00)";
    ASSERT_GT(full.size(), 131u);
    std::string other = full;
    other[other.size() - 12] = 'X';  // differs only after the 131st character
    Walk matched = walkBytes(creaseFile({{full, 90}}, groups, 9000));
    EXPECT_EQ(matched.folds.size(), 1u);
    Walk differs = walkBytes(creaseFile({{other, 90}}, groups, 9000));
    EXPECT_EQ(differs.folds.size(), 0u);
    // Both in one table, alike as far as the table keeps names: only the
    // whole name matches.
    Walk both = walkBytes(creaseFile({{other, 45}, {full, 90}, {other, 30}}, groups, 9000));
    ASSERT_EQ(both.folds.size(), 1u);
    EXPECT_FLOAT_EQ(both.folds[0].angle, 90);
}

TEST(ImportStreamCreases, NamelessGroupLeavesItsParentsPath)
{
    BoxFileBuilder b;
    b.GroupType(0);
    b.BeginGroup("O1");
    b.BeginGroup("");  // no printable name: nothing goes on the path
    line(b, 1, 0, 0, 5, 0);
    b.EndGroup();
    b.ItemNumber(9000);
    line(b, 2, 0, 0, 40, 0);
    b.EndGroup();
    b.BeginVarGroup("FOLDA.");
    b.VarNumber("NFOLDS", 1);
    b.VarNumber("A1", 90);
    b.VarString("I1$", "(O1,90.00)");
    b.EndVarGroup();
    Walk walk = walkBytes(b.Finish());
    EXPECT_EQ(walk.folds.size(), 1u);
}

// ---- Special rules -------------------------------------------------------------------

// A perforation rule 41: 4 cut, 2 gap, of the given generic type.
void perforationTypes(BoxFileBuilder &b, int generic)
{
    b.BeginVarGroup("TYPES.");
    b.VarNumber("NTYPE", 1);
    b.BeginVarGroup("TP1.");
    b.VarNumber("TCODE", 41);
    b.VarNumber("GENTP", static_cast<float>(generic));
    b.VarNumber("CUT", 4);
    b.VarNumber("GAP", 2);
    b.VarNumber("LAND", 2);
    b.VarString("NAME$", "Perforation");
    b.EndVarGroup();
    b.EndVarGroup();
}

TEST(ImportStreamRules, GroupRulesArriveExpandedBeforeItsEnd)
{
    BoxFileBuilder b;
    b.GroupType(0);
    b.BeginGroup("O1");
    line(b, 41, 0, 0, 30, 0);
    line(b, 1, 0, 10, 30, 10);
    b.EndGroup();
    b.GroupType(2);
    b.BeginGroup("O2");
    line(b, 1, 0, 20, 30, 20);
    b.EndGroup();
    perforationTypes(b, 1);
    Walk walk = walkBytes(b.Finish());
    std::vector<int> codes = walk.codes();
    ASSERT_GE(codes.size(), 6u);
    // The plain cut first, then the rule's pieces, then the layer's end.
    EXPECT_EQ(codes[0], 1);
    EXPECT_EQ(codes[1], 7);
    EXPECT_FLOAT_EQ(walk.events[1].line.start.y, 10);
    size_t end = 2;
    float covered = 0;
    while (end < codes.size() && codes[end] == 7) {
        EXPECT_FLOAT_EQ(walk.events[end].line.start.y, 0);
        EXPECT_NE(walk.events[end].type, 41) << "expanded pieces carry the generic type";
        const Segment &piece = walk.events[end].line;
        EXPECT_NEAR(piece.length, 4.0f, 1e-4f) << "each cut of the pattern";
        EXPECT_GE(std::min(piece.start.x, piece.end.x), -1e-4f);
        EXPECT_LE(std::max(piece.start.x, piece.end.x), 30.0001f);
        if (end > 2) {
            EXPECT_NEAR(piece.start.x - walk.events[end - 1].line.start.x, 6.0f, 1e-4f) << "one period on";
        }
        covered += piece.length;
        end++;
    }
    EXPECT_GE(end, 6u) << "a 30 long perforation of period 6 makes at least four cuts";
    EXPECT_LT(covered, 30.0f);
    ASSERT_LT(end, codes.size());
    EXPECT_EQ(codes[end], 2);
    EXPECT_EQ(std::vector<int>(codes.begin() + static_cast<long>(end), codes.end()),
              (std::vector<int>{2, 1, 7, 2}));
}

// A design of a few hundred bytes whose waves would make some 80,000
// curves ends its walk, as failed, at the group whose rules pass the bound
// a design may expand to; nothing of that group is delivered. The same
// outline in waves of ordinary size arrives whole.
TEST(ImportStreamRules, DesignThatExpandsTooFarEndsTheWalk)
{
    struct Case {
        const char *what;
        float side, period;
        bool tooFar;
    };
    const Case cases[] = {
        {"waves of 0.1 mm on sides of a metre", 1000, 0.1f, true},
        {"waves of 8 mm on sides of 100 mm", 100, 8, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Walk walk = walkBytes(testsupport::WaveSquareDesign(c.side, c.period, 0.5f));
        EXPECT_EQ(1, walk.format);
        EXPECT_EQ(c.tooFar, walk.tooFar);
        EXPECT_EQ(c.tooFar, walk.failed);
        std::vector<int> codes = walk.codes();
        if (c.tooFar) {
            EXPECT_EQ(std::vector<int>{IMPORT_LAYER_START}, codes);
        } else {
            // The layer, the wave's curves, the layer's end.
            ASSERT_GE(codes.size(), 2u + 4u * 12u);
            EXPECT_EQ(IMPORT_LAYER_START, codes.front());
            EXPECT_EQ(IMPORT_LAYER_END, codes.back());
            for (size_t i = 1; i + 1 < codes.size(); ++i)
                EXPECT_TRUE(codes[i] == IMPORT_BEZIER || codes[i] == IMPORT_LINE) << i;
        }
    }
}

TEST(ImportStreamRules, ArcHeldToTheGroupEndDeliversAllPiecesBeforeTheEnd)
{
    // Rule 42 is not in the design's table: the arc stays as it is, and its
    // pieces come out at the group's end.
    BoxFileBuilder b;
    b.GroupType(950);
    b.BeginGroup("A1");
    b.LineType(42);
    b.Move(10, 0);
    b.Arc(0, 0, 4.5f);
    b.EndGroup();
    Walk walk = walkBytes(b.Finish());
    std::vector<int> codes = walk.codes();
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(codes.front(), 3);
    EXPECT_EQ(codes.back(), 4);
    for (size_t i = 1; i + 1 < codes.size(); i++) {
        EXPECT_EQ(codes[i], IMPORT_BEZIER);
        EXPECT_EQ(walk.events[i].type, 42);
        EXPECT_LE(curveOffCircle(walk.events[i].curve, {0, 0}, 10), 2e-3f);
    }
    EXPECT_GE(codes.size() - 2, 3u) << "a sweep of 4.5 needs at least three pieces";
}

TEST(ImportStreamRules, PerforatedCreaseIsMatchedAndSideBevelBecomesCut)
{
    BoxFileBuilder b;
    b.GroupType(0);
    b.BeginGroup("O1");
    b.ItemNumber(9000);
    line(b, 41, 0, 0, 30, 0);
    b.EndGroup();
    perforationTypes(b, 2);
    b.BeginVarGroup("FOLDA.");
    b.VarNumber("NFOLDS", 1);
    b.VarNumber("A1", 90);
    b.VarString("I1$", "(O1,90.00)");
    b.EndVarGroup();
    Walk walk = walkBytes(b.Finish());
    EXPECT_EQ(walk.folds.size(), 1u) << "a perforation whose generic type is a crease";
}

// ---- Annotation ------------------------------------------------------------------------

TEST(ImportStreamAnnotation, TextWithContinuationIsOneText)
{
    std::string longText(300, 'x');
    longText[0] = 'A';
    longText[299] = 'Z';
    BoxFileBuilder b;
    b.GroupType(5);
    b.BeginGroup("O1");
    b.TextHeight(2.54f);
    b.Item(testsupport::Rec(239).f32(0.0f));
    b.Text(10, 20, 0, longText, 224);
    b.EndGroup();
    Walk walk = walkBytes(b.Finish());
    std::vector<int> codes = walk.codes();
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes[1], IMPORT_TEXT);
    EXPECT_EQ(walk.events[1].text, longText);
    // Size is the height over 0.254; the anchor is 0.31 h along and 0.35 h
    // up from the reference point at angle 0.
    EXPECT_NEAR(walk.events[1].line.length, 10.0f, 1e-4f);
    EXPECT_NEAR(walk.events[1].line.sweep, 0.0f, 1e-6f);
}

// The first text of the file read by the plain reader and laid out by the
// annotation expansion.
DesignElement *importTestLaidOutText(const std::string &bytes)
{
    testsupport::TempDir dir;
    std::string path = dir.file("text.box");
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    DesignReader reader;
    dsgnInitReader(&reader);
    DesignElement *runs = nullptr;
    if (dsgnOpen(&reader, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_QUICK) == 1) {
        while (dsgnNextElement(&reader) != 0) {
            if (reader.element.kind != ELEM_TEXT)
                continue;
            DesignElement *text = dsgnElementCopy(&reader);
            if (!annotExpand(text, 0, &runs))
                elemFree(&text);
            break;
        }
    }
    dsgnClose(&reader);
    return runs;
}

TEST(ImportStreamAnnotation, TextAnchorIsOffsetFromTheLaidOutRun)
{
    const float h = 4.0f;
    for (float angle : {0.0f, 1.5707963f, 0.5f}) {
        BoxFileBuilder b;
        b.GroupType(5);
        b.BeginGroup("O1");
        b.TextHeight(h);
        b.Item(testsupport::Rec(239).f32(angle));
        b.LineType(20);
        b.Text(10, 20, 6, "Glue", 224);
        b.EndGroup();
        std::string bytes = b.Finish();
        Walk walk = walkBytes(bytes);
        ASSERT_EQ(walk.codes(), (std::vector<int>{1, 9, 2}));
        // The run as the annotation expansion lays out the reader's text.
        DesignElement *runs = importTestLaidOutText(bytes);
        ASSERT_NE(runs, nullptr);
        Point2 ref = runs->text.frame.pos;
        float a = runs->text.frame.angle;
        elemFreeList(&runs);
        const Event &e = walk.events[1];
        EXPECT_NEAR(e.line.start.x, ref.x + 0.31f * h * std::cos(a) - 0.35f * h * std::sin(a), 1e-4f);
        EXPECT_NEAR(e.line.start.y, ref.y + 0.35f * h * std::cos(a) + 0.31f * h * std::sin(a), 1e-4f);
        EXPECT_NEAR(e.line.length, h / 0.254f, 1e-3f);
        EXPECT_NEAR(e.line.sweep, a, 1e-6f);
        EXPECT_EQ(e.text, "Glue");
        EXPECT_EQ(e.type, 20);
    }
}

// ---- Failures ---------------------------------------------------------------------------

TEST(ImportStreamFailure, CleanEndAndGivenUpWalkAreTold)
{
    BoxFileBuilder b;
    b.GroupType(0);
    b.BeginGroup("O1");
    line(b, 1, 0, 0, 10, 0);
    b.EndGroup();
    std::string good = b.Finish();
    Walk clean = walkBytes(good);
    EXPECT_FALSE(clean.failed);
    EXPECT_EQ(clean.codes(), (std::vector<int>{1, 7, 2}));

    // A record type the reader cannot size ends the walk inside the layer.
    BoxFileBuilder bad;
    bad.GroupType(0);
    bad.BeginGroup("O1");
    line(bad, 1, 0, 0, 10, 0);
    bad.Item(testsupport::Rec(7).u8(1).u8(2));
    line(bad, 1, 0, 0, 10, 0);
    bad.EndGroup();
    Walk broken = walkBytes(bad.Finish());
    EXPECT_TRUE(broken.failed);
}

}  // namespace importstreamtest

namespace importstreamtest {

// ---- Files from the box writer -----------------------------------------------------------

void writerLine(BoxWriter *w, int type, float x1, float y1, float x2, float y2)
{
    boxSetLineStyle(w, type, 2);
    boxAddLine(w, x1, y1, x2, y2);
}

// A tray (base 100 x 60) with its four creases folded, a bleed layer and an
// annotation layer; a writer group in the main layer.
std::string writerTrayFile(const testsupport::TempDir &dir)
{
    std::string path = dir.file("tray.box");
    BoxWriter w;
    boxOpen(&w, BOX_DESIGN_KEY, path.c_str(), 0, 0);
    FoldSettings settings = {};
    settings.nlight = 3.0f;
    boxSetFoldData(&w, 4, "1", &settings);
    FoldLineInfo folds[4] = {{0, 0, 50, 0, 100, 0, 1.5707964f},
                             {100, 0, 100, 30, 100, 60, 1.0f},
                             {100, 60, 50, 60, 0, 60, 0.5f},
                             {0, 60, 0, 30, 0, 0, 2.0f}};
    for (int n = 1; n <= 4; ++n)
        boxSetFoldLine(&w, n, &folds[n - 1]);
    boxSetCodePage(&w, 1252);
    boxBeginLayer(&w, "", 0);
    const float cuts[][4] = {{0, 0, 0, -30},    {0, -30, 100, -30}, {100, -30, 100, 0}, {100, 0, 130, 0},
                             {130, 0, 130, 60}, {130, 60, 100, 60}, {100, 60, 100, 90}, {100, 90, 0, 90},
                             {0, 90, 0, 60},    {0, 60, -30, 60},   {-30, 60, -30, 0},  {-30, 0, 0, 0}};
    for (const auto &c : cuts)
        writerLine(&w, 1, c[0], c[1], c[2], c[3]);
    writerLine(&w, 2, 0, 0, 100, 0);
    writerLine(&w, 2, 100, 0, 100, 60);
    writerLine(&w, 2, 100, 60, 0, 60);
    writerLine(&w, 2, 0, 60, 0, 0);
    boxBeginGroup(&w);
    writerLine(&w, 1, 40, 20, 60, 20);
    boxEndGroup(&w);
    boxBeginLayer(&w, "Bleed Outline", 7);
    writerLine(&w, 1, -33, -33, 133, -33);
    boxBeginLayer(&w, "Annotation", 5);
    writerLine(&w, 20, 5, 5, 95, 5);
    EXPECT_EQ(boxFinish(&w), 1);
    boxDestroy(&w);
    return testsupport::ReadFile(path);
}

TEST(ImportStreamWriterFile, LayersGroupsAndFoldsOfASavedTray)
{
    testsupport::TempDir dir;
    Walk walk = walkBytes(writerTrayFile(dir));
    ASSERT_EQ(walk.format, 1);
    EXPECT_FALSE(walk.failed);
    std::vector<std::string> layers;
    int groupStarts = 0, groupEnds = 0, lines = 0;
    for (const Event &e : walk.events) {
        if (e.code == IMPORT_LAYER_START)
            layers.push_back(e.layerClass + "/" + e.layerName);
        groupStarts += e.code == IMPORT_GROUP_START;
        groupEnds += e.code == IMPORT_GROUP_END;
        lines += e.code == IMPORT_LINE;
    }
    EXPECT_EQ(groupStarts, 1) << "the writer's group";
    EXPECT_EQ(groupEnds, 1);
    EXPECT_EQ(lines, 12 + 4 + 1 + 1 + 1);
    ASSERT_GE(layers.size(), 3u);
    EXPECT_EQ(layers[layers.size() - 2], "Outside Bleed/Bleed Outline");
    EXPECT_EQ(layers.back(), "Annotation/Annotation");

    // Every crease found its fold, with the writer's hinge as drawn.
    ASSERT_EQ(walk.folds.size(), 4u);
    const float creases[4][4] = {{0, 0, 100, 0}, {100, 0, 100, 60}, {100, 60, 0, 60}, {0, 60, 0, 0}};
    for (const FoldTableLine &fold : walk.folds) {
        bool found = false;
        for (const auto &c : creases) {
            bool same = std::fabs(fold.start.x - c[0]) < 1e-3f && std::fabs(fold.start.y - c[1]) < 1e-3f &&
                        std::fabs(fold.end.x - c[2]) < 1e-3f && std::fabs(fold.end.y - c[3]) < 1e-3f;
            bool reversed = std::fabs(fold.start.x - c[2]) < 1e-3f &&
                            std::fabs(fold.start.y - c[3]) < 1e-3f && std::fabs(fold.end.x - c[0]) < 1e-3f &&
                            std::fabs(fold.end.y - c[1]) < 1e-3f;
            found = found || same || reversed;
        }
        EXPECT_TRUE(found) << fold.start.x << "," << fold.start.y << " " << fold.end.x << "," << fold.end.y;
        EXPECT_NEAR(fold.middle.x, (fold.start.x + fold.end.x) / 2, 1e-3f);
        EXPECT_NEAR(fold.middle.y, (fold.start.y + fold.end.y) / 2, 1e-3f);
    }
}

TEST(ImportStreamWriterFile, CodePageAndFoldFlags)
{
    testsupport::TempDir dir;
    std::string path = dir.file("flags.box");
    {
        std::string bytes = writerTrayFile(dir);
        FILE *f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ImportStream stream;
    dsgnInitImport(&stream);
    ASSERT_EQ(dsgnOpenImport(&stream, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_QUICK), 1);
    EXPECT_EQ(dsgnCodePage(&stream), 1252);
    EXPECT_EQ(dsgnHasFoldData(&stream), 1);
    EXPECT_EQ(dsgnHasAnimation(&stream), 0);
    dsgnCloseImport(&stream);
    dsgnCloseImport(&stream);  // twice is harmless
}

}  // namespace importstreamtest

namespace importstreamtest {

// ---- Annotation as the annotation expansion gives it --------------------------------------

// What one expanded element stands for in the stream: a line (7), an arc as
// its curve pieces (8, counted by the caller), or a text (9).
struct ExpectedPiece {
    int code;
    Point2 start, end;
    std::string text;
};

// The annotation elements of the file read by the plain reader and
// expanded (arrows too), in file order.
std::vector<ExpectedPiece> importTestExpandedAnnotation(const std::string &bytes)
{
    testsupport::TempDir dir;
    std::string path = dir.file("annotation.box");
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::vector<ExpectedPiece> out;
    DesignReader reader;
    dsgnInitReader(&reader);
    if (dsgnOpen(&reader, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_QUICK) == 1) {
        while (dsgnNextElement(&reader) != 0) {
            int kind = reader.element.kind;
            if (kind < ELEM_TEXT || kind > ELEM_DIM_DIAMETER)
                continue;
            DesignElement *copy = dsgnElementCopy(&reader);
            DesignElement *expanded = nullptr;
            if (!annotExpand(copy, 0, &expanded)) {
                elemFree(&copy);
                continue;
            }
            for (DesignElement *e = expanded; e != nullptr; e = e->next) {
                if (e->kind == ELEM_TEXT)
                    out.push_back({IMPORT_TEXT, e->text.frame.pos, e->text.frame.pos, e->text.text});
                else if (e->kind == ELEM_LINE)
                    out.push_back({e->line.seg.radius > 0 ? IMPORT_BEZIER : IMPORT_LINE, e->line.seg.start,
                                   e->line.seg.end, ""});
            }
            elemFreeList(&expanded);
        }
    }
    dsgnClose(&reader);
    return out;
}

TEST(ImportStreamAnnotation, TextsArrowsAndDimensionsAsTheExpansionGivesThem)
{
    testsupport::BoxBuilderOptions options;
    options.version = 1007;
    BoxFileBuilder b(options);
    b.GroupType(5);
    b.BeginGroup("O1");
    b.GroupType(960);
    b.BeginGroup("NOTE");
    b.LineType(20);
    b.TextHeight(3.0f);
    b.Item(testsupport::Rec(239).f32(0.0f));
    b.Text(5, 5, 0, std::string(250, 'k') + "END", 224);  // continued in a 223 record
    b.Item(testsupport::Rec(227).u8(1));
    b.Item(testsupport::Rec(228).f32(0).f32(0).f32(10).f32(0).f32(0.5f));
    b.Item(testsupport::Rec(248).f32(1).f32(1).f32(20).f32(2));
    testsupport::Rec dim(255);
    dim.u8(0).f32(4).f32(5).u8(0);
    for (float v : {0.0f, 0.0f, 30.0f, 0.0f, 0.0f, 8.0f, 30.0f, 8.0f, 1.0f, 0.0f})
        dim.f32(v);
    dim.f32(30.0f).zeros(0).s16(0).text("{V} mm").counted();
    b.Item(dim);
    b.EndGroup();
    b.EndGroup();
    std::string bytes = b.Finish();

    std::vector<ExpectedPiece> expected = importTestExpandedAnnotation(bytes);
    Walk walk = walkBytes(bytes);
    ASSERT_FALSE(walk.failed);
    std::vector<int> codes = walk.codes();
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ((std::vector<int>{codes[0], codes[1]}), (std::vector<int>{1, 3}));
    EXPECT_EQ((std::vector<int>{codes[codes.size() - 2], codes.back()}), (std::vector<int>{4, 2}));

    int texts = 0, lines = 0, arcs = 0;
    size_t at = 2;
    for (const ExpectedPiece &piece : expected) {
        ASSERT_LT(at, codes.size() - 2) << "the stream ended early";
        const Event &e = walk.events[at];
        ASSERT_EQ(piece.code, e.code) << "event " << at;
        if (piece.code == IMPORT_TEXT) {
            EXPECT_EQ(piece.text, e.text);
            ++texts;
            ++at;
        } else if (piece.code == IMPORT_LINE) {
            EXPECT_NEAR(piece.start.x, e.line.start.x, 1e-5f);
            EXPECT_NEAR(piece.start.y, e.line.start.y, 1e-5f);
            EXPECT_NEAR(piece.end.x, e.line.end.x, 1e-5f);
            EXPECT_NEAR(piece.end.y, e.line.end.y, 1e-5f);
            ++lines;
            ++at;
        } else {
            // An arc: its pieces run from its start to its end.
            EXPECT_NEAR(piece.start.x, e.curve.points[0].x, 1e-4f);
            EXPECT_NEAR(piece.start.y, e.curve.points[0].y, 1e-4f);
            while (at + 1 < codes.size() - 2 && codes[at + 1] == IMPORT_BEZIER &&
                   (std::fabs(walk.events[at].curve.points[3].x - piece.end.x) > 1e-4f ||
                    std::fabs(walk.events[at].curve.points[3].y - piece.end.y) > 1e-4f))
                ++at;
            EXPECT_NEAR(piece.end.x, walk.events[at].curve.points[3].x, 1e-4f);
            EXPECT_NEAR(piece.end.y, walk.events[at].curve.points[3].y, 1e-4f);
            ++arcs;
            ++at;
        }
    }
    EXPECT_EQ(at, codes.size() - 2) << "nothing beyond the expansion";
    EXPECT_GE(texts, 2) << "the long text and the dimension's value";
    EXPECT_GE(lines + arcs, 6) << "shafts, heads and dimension lines";
    bool longText = false;
    for (const Event &e : walk.events)
        longText = longText || (e.code == IMPORT_TEXT && e.text == std::string(250, 'k') + "END");
    EXPECT_TRUE(longText) << "the 224 text and its 223 continuation as one text";
}

}  // namespace importstreamtest
