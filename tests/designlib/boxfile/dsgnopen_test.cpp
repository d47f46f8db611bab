// Opening box design files made by the builder and building their Design:
// values read at open, who owns the Design in each mode, the layer tree the
// build makes from groups, and the fold table and settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "designlib/boxfile/dsgnopen.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/doc/query.h"
#include "designlib/doc/rule.h"
#include "support/box_file_builder.h"
#include "support/temp_dir.h"
#include "designlib/core/xform.h"

namespace {

using testsupport::BoxFileBuilder;
using testsupport::Rec;

class DesignOpen : public ::testing::Test {
protected:
    void SetUp() override { dsgnInitReader(&reader_); }
    void TearDown() override
    {
        dsgnClose(&reader_);
        dsgnFreeDesign(&taken_);
    }
    int Open(const std::string& bytes, int mode, const std::string& file = "design.box",
             const char* key = BOX_DESIGN_KEY)
    {
        std::string path = dir_.file(file);
        testsupport::WriteFile(path, bytes);
        dsgnClose(&reader_);
        dsgnInitReader(&reader_);
        return dsgnOpen(&reader_, key, path.c_str(), mode);
    }
    testsupport::TempDir dir_;
    DesignReader reader_;
    Design* taken_ = nullptr;
};

std::string UnitFile(const char* unit, bool state)
{
    BoxFileBuilder b;
    b.Line(1, 1);
    b.VarString("UNI$", unit);
    b.VarNumber("SIDE", 2.7f);
    if (state) {
        b.BeginVarGroup("STATE.");
        b.VarNumber("CURX", 1);
        b.EndVarGroup();
    }
    b.BeginVarGroup("TYPES.");
    b.VarNumber("NTYPE", 1);
    b.VarNumber("CODEPG", 1252);
    b.BeginVarGroup("TP1.");
    b.VarNumber("TCODE", 50);
    b.VarNumber("GENTP", 2);
    b.VarNumber("WAVE", 8);
    b.VarNumber("WIDTH", 2);
    b.EndVarGroup();
    b.EndVarGroup();
    return b.Finish();
}

TEST_F(DesignOpen, ModesOneAndFiveMakeASmallDesign)
{
    struct Case {
        const char* unit;
        int mode;
        bool state;
        float scale;
    } cases[] = {
        {"I", DSGN_OPEN_QUICK, false, 25.4f},
        {"i", DSGN_OPEN_KEEP, false, 1.0f},
        {"IN", DSGN_OPEN_QUICK, true, 1.0f},
        {"MM", DSGN_OPEN_FOLD, false, 1.0f}};
    for (const Case& c : cases) {
        ASSERT_EQ(Open(UnitFile(c.unit, c.state), c.mode), 1) << c.unit;
        EXPECT_FLOAT_EQ(reader_.unitScale, c.scale) << c.unit;
        EXPECT_EQ(reader_.side, 2);
        EXPECT_EQ(reader_.codePage, 1252);
        EXPECT_EQ(dsgnGetStateMark(&reader_), c.state ? 1 : 0);
        if (c.mode == DSGN_OPEN_FOLD) {
            EXPECT_EQ(reader_.design, nullptr);
            continue;
        }
        Design* d = reader_.design;
        ASSERT_NE(d, nullptr) << c.unit;
        EXPECT_EQ(d->root, nullptr);
        EXPECT_FLOAT_EQ(d->unitScale, c.scale);
        EXPECT_STREQ(d->fileName, "design.box");
        float side = 0;
        EXPECT_EQ(dvarGetNumber(d, "SIDE", &side), 1);
        RuleType* rule = d->ruleTypes;
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->code, 50);
        EXPECT_EQ(rule->ruleClass, RULE_WAVE);
        dsgnClose(&reader_);
        EXPECT_EQ(reader_.design, nullptr);
        dsgnClose(&reader_);  // twice is harmless
    }
}

// The fixture of the build: groups O1 (cut, type 3) and U1 (type 7) with
// lines, an arc and a Bezier; a type-8 group at level 2 (left out) holding a
// line and a group; a type-8 group inside O1 (kept); an instance group; a
// text at item 1300, an arrow and a dimension inside U1.
std::string BuildFile()
{
    BoxFileBuilder b;
    b.GroupType(3);
    b.BeginGroup("O1");
    b.LineType(1);
    b.Move(0, 0);
    b.Line(10, 0);                                                   // 100
    b.Arc(10, 5, 3.14159265f / 2);                                   // 200
    b.Item(Rec(251).f32(20).f32(0).f32(30).f32(5).f32(30).f32(10));  // 300: Bezier
    b.GroupType(8);
    b.BeginGroup("DEEP8");
    b.Line(40, 0);
    b.EndGroup();
    b.EndGroup();
    b.GroupType(8);
    b.BeginGroup("SKIP8");
    b.Line(50, 50);
    b.BeginGroup("INSKIP");
    b.Line(60, 60);
    b.EndGroup();
    b.EndGroup();
    b.GroupType(4);
    b.BeginGroup("INST");
    b.Item(Rec(253).u8(1).f32(0).f32(0).f32(1).f32(0).f32(0).f32(1));
    b.Line(70, 70);
    b.EndGroup();
    b.GroupType(7);
    b.BeginGroup("U1");
    b.LineType(2);
    b.Move(0, 20);
    b.Line(10, 20);
    b.TextHeight(3.0f);
    b.ItemNumber(1300);
    b.Text(0, 30, 0, "AB");
    b.Item(Rec(228).f32(0).f32(40).f32(10).f32(40).f32(0));  // arrow
    Rec dim(255);
    dim.u8(0).f32(4).f32(5).u8(0);
    for (float v : {0.f, 50.f, 10.f, 50.f, 0.f, 55.f, 10.f, 55.f, 5.f, 5.f})
        dim.f32(v);
    dim.f32(10.0f).s16(0).text("").counted();
    b.Item(dim);
    b.EndGroup();
    b.VarString("UNI$", "I");
    return b.Finish();
}

struct Seen {
    int kind;
    int level;
    int key;
    std::string name;
};

std::vector<Seen> WalkLayer(LayerNode* root)
{
    std::vector<Seen> seen;
    ElementQuery* q = nullptr;
    queryOpenLayer(root, nullptr, 0.005f, xformIdentity(), &q);
    DesignElement* e = nullptr;
    while ((q = queryNext(&q, &e)) != nullptr) {
        if (!e)
            continue;
        Seen s{e->kind, queryLayerLevel(q), e->orderKey, ""};
        if (e->kind == ELEM_GROUP)
            s.name = std::string(e->group.name, 10).substr(0, std::string(e->group.name, 10).find(' '));
        seen.push_back(s);
        if (e->kind == ELEM_GROUP || e->kind == ELEM_GROUP_END)
            elemFree(&e);  // markers are ours
    }
    return seen;
}

TEST_F(DesignOpen, BuildMakesLayersFromGroups)
{
    ASSERT_EQ(Open(BuildFile(), DSGN_OPEN_FOLD), 1);
    EXPECT_EQ(reader_.design, nullptr);
    dsgnBuildDesign(&reader_);
    ASSERT_NE(reader_.design, nullptr);
    taken_ = reader_.design;
    dsgnClose(&reader_);  // DSGN_OPEN_FOLD: the Design stays with the caller
    ASSERT_NE(taken_->root, nullptr);
    EXPECT_FLOAT_EQ(taken_->unitScale, 25.4f);
    char unit[4];
    EXPECT_EQ(dvarGetString(taken_, "UNI$", unit, sizeof unit), 1);

    LayerNode* o1 = layerFind(taken_, taken_->root, "O1");
    LayerNode* u1 = layerFind(taken_, taken_->root, "U1");
    ASSERT_NE(o1, nullptr);
    ASSERT_NE(u1, nullptr);
    EXPECT_EQ(o1->info->layerType, 3);
    EXPECT_EQ(u1->info->layerType, 7);
    EXPECT_NE(layerFind(taken_, o1, "DEEP8"), nullptr);
    EXPECT_EQ(layerFind(taken_, taken_->root, "SKIP8"), nullptr);
    EXPECT_EQ(layerFind(taken_, taken_->root, "INST"), nullptr);
    LayerNode* text = layerFind(taken_, u1, "T1300");
    ASSERT_NE(text, nullptr);

    std::vector<Seen> seen = WalkLayer(taken_->root);
    std::string trace;
    int lines = 0, beziers = 0, texts = 0;
    for (const Seen& s : seen) {
        if (s.kind == ELEM_GROUP)
            trace += "[" + s.name + "@" + std::to_string(s.level);
        if (s.kind == ELEM_GROUP_END)
            trace += "]";
        if (s.kind == ELEM_LINE)
            ++lines;
        if (s.kind == ELEM_BEZIER)
            ++beziers;
        // Texts are laid out into runs that stay in their "T" layer.
        if (s.kind == ELEM_TEXT) {
            ++texts;
            EXPECT_EQ(s.level, 3);
        }
        EXPECT_NE(s.kind, ELEM_ARROW);
        EXPECT_FALSE(s.kind >= ELEM_DIM_LINEAR && s.kind <= ELEM_DIM_DIAMETER);
    }
    // O1 (key of its group start) holds DEEP8; U1 holds T1300 and the
    // stroke layers of the arrow and the dimension.
    EXPECT_EQ(trace.substr(0, 4), "[@0[");
    EXPECT_NE(trace.find("[O1@1[DEEP8@2]]"), std::string::npos) << trace;
    EXPECT_NE(trace.find("[U1@1[T1300@2]"), std::string::npos) << trace;
    EXPECT_EQ(beziers, 1);
    EXPECT_GT(texts, 0);
    EXPECT_GT(lines, 2 + 1 + 1 + 3);  // O1's two, DEEP8's, U1's, strokes of arrow and dimension

    // O1's own elements come in key order: line 100-ish, arc, Bezier.
    std::vector<int> keys;
    std::vector<int> kinds;
    ElementQuery* q = nullptr;
    queryOpenLayer(o1, nullptr, 0.005f, xformIdentity(), &q);
    DesignElement* e = nullptr;
    while ((q = queryNext(&q, &e)) != nullptr) {
        if (!e)
            continue;
        if (e->kind == ELEM_GROUP || e->kind == ELEM_GROUP_END) {
            elemFree(&e);
        } else if (queryLayerLevel(q) == 1) {
            keys.push_back(e->orderKey);
            kinds.push_back(e->kind);
        }
    }
    ASSERT_EQ(kinds.size(), 3u);
    EXPECT_EQ(kinds[0], ELEM_LINE);
    EXPECT_EQ(kinds[1], ELEM_LINE);
    EXPECT_EQ(kinds[2], ELEM_BEZIER);
    EXPECT_LT(keys[0], keys[1]);
    EXPECT_LT(keys[1], keys[2]);
}

// A group holding a text keeps the real box of its layer: the fold engine
// finds the group's lines by region queries, which pass over a layer whose
// box is empty.
TEST_F(DesignOpen, GroupWithATextKeepsItsLinesInRegionQueries)
{
    BoxFileBuilder b;
    b.GroupType(7);
    b.BeginGroup("PANEL");
    b.LineType(2);
    b.Move(100, 100);
    b.Line(110, 100);
    b.TextHeight(3.0f);
    b.Text(0, 30, 0, "AB");
    b.EndGroup();
    ASSERT_EQ(Open(b.Finish(), DSGN_OPEN_FOLD), 1);
    dsgnBuildDesign(&reader_);
    ASSERT_NE(reader_.design, nullptr);
    taken_ = reader_.design;
    LayerNode* panel = layerFind(taken_, taken_->root, "PANEL");
    ASSERT_NE(panel, nullptr);

    const Point2 start = {104, 100};
    const Point2 end = {106, 100};
    DesignElement* region = elemNewLine(&start, &end);
    for (LayerNode* layer : {taken_->root, panel}) {
        SCOPED_TRACE(layer == panel ? "from the group's layer" : "from the root");
        int found = 0;
        int strokes = 0;
        ElementQuery* q = nullptr;
        queryOpenLayer(layer, region, 0.005f, xformIdentity(), &q);
        DesignElement* e = nullptr;
        while ((q = queryNext(&q, &e)) != nullptr) {
            if (!e)
                continue;
            if (e->kind == ELEM_GROUP || e->kind == ELEM_GROUP_END) {
                elemFree(&e);
                continue;
            }
            if (e->kind == ELEM_LINE && e->lineType == 2 && e->line.seg.start.x == 100 &&
                e->line.seg.start.y == 100 && e->line.seg.end.x == 110)
                ++found;
            else if (e->line.seg.start.y > 25)
                ++strokes;  // the text's, far from the region
        }
        EXPECT_EQ(found, 1);
        EXPECT_EQ(strokes, 0);
    }
    elemFree(&region);
}

// A file without item-number records numbers its items 0, 100, 200, ...:
// past the 300th the keys stop at the last key the layers hand out, so that
// none passes the key walks' end or wraps 16 bits, and the built layer keeps
// every element in file order.
TEST_F(DesignOpen, ManyElementsWithoutItemNumbersKeepFileOrder)
{
    const int count = 401;
    BoxFileBuilder b;
    b.Move(0, 0);
    for (int i = 0; i < count; ++i)
        b.Line(static_cast<float>(i + 1), 0);
    std::string file = b.Finish();

    // The walk: keys never fall and never pass LAYER_KEY_MAX.
    ASSERT_EQ(Open(file, DSGN_OPEN_FOLD), 1);
    std::vector<int> walkKeys;
    while (dsgnNextElement(&reader_))
        if (reader_.element.kind == ELEM_LINE)
            walkKeys.push_back(reader_.element.orderKey);
    ASSERT_EQ(walkKeys.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(walkKeys[i], std::min(100 * i, LAYER_KEY_MAX)) << i;

    // The built layer: the lines in file order (end x = 1, 2, ..., 401).
    ASSERT_EQ(Open(file, DSGN_OPEN_FOLD), 1);
    dsgnBuildDesign(&reader_);
    ASSERT_NE(reader_.design, nullptr);
    taken_ = reader_.design;
    dsgnClose(&reader_);
    std::vector<float> ends;
    ElementQuery* q = nullptr;
    queryOpenLayer(taken_->root, nullptr, 0.005f, xformIdentity(), &q);
    DesignElement* e = nullptr;
    while ((q = queryNext(&q, &e)) != nullptr) {
        if (!e)
            continue;
        if (e->kind == ELEM_GROUP || e->kind == ELEM_GROUP_END)
            elemFree(&e);
        else if (e->kind == ELEM_LINE)
            ends.push_back(e->line.seg.end.x);
    }
    ASSERT_EQ(ends.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_FLOAT_EQ(ends[i], static_cast<float>(i + 1)) << i;
}

TEST_F(DesignOpen, BuildInModeOneReplacesTheOpenDesign)
{
    ASSERT_EQ(Open(BuildFile(), DSGN_OPEN_QUICK), 1);
    ASSERT_NE(reader_.design, nullptr);
    dsgnBuildDesign(&reader_);
    ASSERT_NE(reader_.design, nullptr);
    EXPECT_NE(reader_.design->root, nullptr);
    dsgnClose(&reader_);  // frees it; ASan reports a leak otherwise
    EXPECT_EQ(reader_.design, nullptr);
}

std::string FoldFile(const std::string& longName)
{
    BoxFileBuilder b;
    b.Line(1, 1);
    b.BeginVarGroup("FOLDA.");
    b.VarNumber("NFOLDS", 4);
    b.VarNumber("A1", 90);
    b.VarString("I1$", longName);
    b.VarNumber("A2", -45);
    b.VarString("I2$", "CREASE2");
    b.VarNumber("A3", 30);
    b.VarNumber("L2COL", 0);
    b.VarNumber("L2ANG", 45);
    b.VarNumber("L3COL", 255);
    b.VarNumber("L3ANG", 45);
    b.VarNumber("NLIGHT", 0.5f);
    b.VarNumber("ROLL", 12);
    b.VarString("BASEF$", "PANEL7");
    b.EndVarGroup();
    return b.Finish();
}

TEST_F(DesignOpen, FoldTableAndSettings)
{
    std::string longName(300, 'N');
    ASSERT_EQ(Open(FoldFile(longName), DSGN_OPEN_FOLD), 1);
    EXPECT_EQ(reader_.hasFolds, 1);
    ASSERT_EQ(reader_.foldCount, 2);
    EXPECT_EQ(std::string(reader_.foldTable[0].name), longName.substr(0, 131));
    EXPECT_FLOAT_EQ(reader_.foldTable[0].angle, 90);
    EXPECT_STREQ(reader_.foldTable[1].name, "CREASE2");
    EXPECT_EQ(reader_.foldTable[1].state, 1);
    reader_.foldTable[1].state = 2;

    FoldSettings s;
    char base[4];
    EXPECT_EQ(dsgnReadFoldSettings(&reader_, base, sizeof base, &s), 1);
    EXPECT_STREQ(base, "PAN");  // cut at the caller's buffer
    EXPECT_FLOAT_EQ(s.bcolor, -1);
    EXPECT_FLOAT_EQ(s.thick, -1);
    EXPECT_FLOAT_EQ(s.l1col, 15132390);
    EXPECT_FLOAT_EQ(s.l2col, 11184810);
    EXPECT_FLOAT_EQ(s.l2ang, 210);
    EXPECT_FLOAT_EQ(s.l2ele, 30);
    EXPECT_FLOAT_EQ(s.l3col, 255);
    EXPECT_FLOAT_EQ(s.l3ang, 45);
    EXPECT_FLOAT_EQ(s.l3ele, 0);
    EXPECT_FLOAT_EQ(s.nlight, 3);
    EXPECT_FLOAT_EQ(s.roll, 12);
    EXPECT_FLOAT_EQ(s.pdist, 0);

    // No variables at all: every default, an empty table.
    BoxFileBuilder plain;
    plain.Line(1, 1);
    ASSERT_EQ(Open(plain.Finish(), DSGN_OPEN_FOLD), 1);
    EXPECT_EQ(reader_.hasFolds, 0);
    EXPECT_EQ(reader_.foldCount, 0);
    char empty[8] = "x";
    EXPECT_EQ(dsgnReadFoldSettings(&reader_, empty, sizeof empty, &s), 0);
    EXPECT_STREQ(empty, "");
    EXPECT_FLOAT_EQ(s.nlight, 3);
    EXPECT_FLOAT_EQ(s.l3ele, -70);
    dsgnBuildDesign(&reader_);
    taken_ = reader_.design;
    ASSERT_NE(taken_, nullptr);
    ASSERT_NE(taken_->vars, nullptr);
    EXPECT_EQ(taken_->vars->count, 0);
}

// The fold table read in one pass holds, for every n, what the direct
// lookups of "FOLDA.A%d" and "FOLDA.I%d$" give: the first entry of a name
// stored twice, a second "FOLDA." group searched after the first, split
// names joined (the continuation also counted as a member), groups inside
// "FOLDA." read through, and the table ending at the first n missing either.
TEST_F(DesignOpen, FoldTableMatchesTheDirectLookups)
{
    struct Case {
        const char* name;
        std::function<void(BoxFileBuilder&)> vars;
        int length;
    };
    const std::string split(300, 'S');
    const std::vector<Case> cases = {
        {"duplicates keep the first",
         [](BoxFileBuilder& b) {
             b.BeginVarGroup("FOLDA.");
             b.VarNumber("NFOLDS", 3);
             b.VarNumber("A1", 10);
             b.VarString("I1$", "FIRST");
             b.VarNumber("A1", 11);
             b.VarString("I1$", "SECOND");
             b.VarNumber("A2", 20);
             b.VarString("I2$", "TWO");
             b.EndVarGroup();
         },
         2},
        {"second group and nested groups",
         [&](BoxFileBuilder& b) {
             b.BeginVarGroup("FOLDA.");
             b.VarNumber("NFOLDS", 4);
             b.VarNumber("A1", 10);
             b.BeginVarGroup("SUB.");
             b.VarNumber("A2", 99);
             b.VarString("I2$", "NESTED");
             b.EndVarGroup();
             b.VarString("I1$", split);
             b.VarNumber("A3", 30);
             b.EndVarGroup();
             b.BeginVarGroup("OTHER.");
             b.VarNumber("A2", 77);
             b.EndVarGroup();
             b.BeginVarGroup("FOLDA.");
             b.VarNumber("A2", 20);
             b.VarString("I2$", "LATER");
             b.VarString("I3$", "THREE");
             b.VarNumber("A1", 12);
             b.EndVarGroup();
         },
         3},
        {"a gap ends the table",
         [](BoxFileBuilder& b) {
             b.BeginVarGroup("FOLDA.");
             b.VarNumber("NFOLDS", 4);
             b.VarNumber("A1", 1);
             b.VarString("I1$", "A");
             b.VarNumber("A2", 2);
             b.VarString("I3$", "C");
             b.VarNumber("A3", 3);
             b.EndVarGroup();
         },
         1},
        {"a miscounted group",
         [](BoxFileBuilder& b) {
             b.BeginVarGroup("FOLDA.");
             b.VarNumber("NFOLDS", 2);
             b.VarNumber("A1", 1);
             b.VarString("I1$", "A");
             b.VarNumber("A2", 2);
             b.VarString("I2$", "B");
             b.EndVarGroup(3);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxFileBuilder b;
        b.Line(1, 1);
        c.vars(b);
        ASSERT_EQ(Open(b.Finish(), DSGN_OPEN_FOLD), 1);
        ASSERT_EQ(reader_.foldCount, c.length);
        ASSERT_EQ(reader_.foldTable != nullptr, c.length > 0);
        // The oracle: one direct lookup per name, as the table was read before.
        for (int n = 1; n <= c.length + 1; ++n) {
            char name[32];
            float angle = 0;
            std::snprintf(name, sizeof name, "FOLDA.A%d", n);
            int hasAngle = dsgnGetNumber(&reader_, name, &angle);
            char text[132];
            std::snprintf(name, sizeof name, "FOLDA.I%d$", n);
            int hasName = dsgnGetString(&reader_, name, text, sizeof text);
            if (n > c.length) {
                EXPECT_FALSE(hasAngle && hasName) << n;
                continue;
            }
            ASSERT_TRUE(hasAngle && hasName) << n;
            EXPECT_EQ(reader_.foldTable[n - 1].angle, angle) << n;
            EXPECT_STREQ(reader_.foldTable[n - 1].name, text) << n;
            EXPECT_EQ(reader_.foldTable[n - 1].state, 1) << n;
        }
    }
    // The cases above hold the values the lookups are expected to find.
    BoxFileBuilder b;
    b.Line(1, 1);
    cases[1].vars(b);
    ASSERT_EQ(Open(b.Finish(), DSGN_OPEN_FOLD), 1);
    ASSERT_EQ(reader_.foldCount, 3);
    EXPECT_EQ(reader_.foldTable[0].angle, 10.0f);
    EXPECT_EQ(std::string(reader_.foldTable[0].name), std::string(131, 'S'));
    EXPECT_EQ(reader_.foldTable[1].angle, 20.0f);
    EXPECT_STREQ(reader_.foldTable[1].name, "LATER");
    EXPECT_STREQ(reader_.foldTable[2].name, "THREE");
}

// Thousands of folds open in one pass of the variables area: a lookup per
// name read the area twice a fold (seconds at 4,000 folds, on every open).
TEST_F(DesignOpen, ManyFoldsOpenQuickly)
{
    const int folds = 4000;
    BoxFileBuilder b;
    b.Line(1, 1);
    b.BeginVarGroup("FOLDA.");
    b.VarNumber("NFOLDS", folds);
    for (int n = 1; n <= folds; ++n) {
        b.VarNumber("A" + std::to_string(n), static_cast<float>(n % 180));
        b.VarString("I" + std::to_string(n) + "$", "CREASE" + std::to_string(n));
    }
    b.EndVarGroup();
    std::string file = b.Finish();
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Open(file, DSGN_OPEN_FOLD), 1);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(reader_.foldCount, folds);
    EXPECT_STREQ(reader_.foldTable[folds - 1].name, "CREASE4000");
    EXPECT_EQ(reader_.foldTable[178].angle, 179.0f);
    // Far above the one pass even under the sanitizers, far below the old.
    EXPECT_LT(seconds, 1.0);
}

TEST_F(DesignOpen, LayerNamesAndFileNames)
{
    BoxFileBuilder b;
    b.Line(1, 1);
    b.VarString("O1N$", "OUTSIDE");
    b.VarString("O2N$", "");
    b.VarString("O3N$", "THIRD");
    b.VarString("O5N$", "GAP");
    std::string bytes = b.Finish();
    ASSERT_EQ(Open(bytes, DSGN_OPEN_QUICK, "box1.box"), 1);
    EXPECT_STREQ(reader_.fileName, "box1.box");
    EXPECT_STREQ(reader_.design->fileName, "box1.box");
    EXPECT_EQ(std::string(reader_.design->fullPath), dir_.file("box1.box"));
    ASSERT_NE(reader_.layerNames[0], nullptr);
    EXPECT_STREQ(reader_.layerNames[0], "OUTSIDE");
    EXPECT_EQ(reader_.layerNames[1], nullptr);
    EXPECT_STREQ(reader_.layerNames[2], "THIRD");
    EXPECT_EQ(reader_.layerNames[4], nullptr);  // O4N$ missing ends the names
    ASSERT_EQ(Open(bytes, DSGN_OPEN_QUICK, "x"), 1);
    EXPECT_EQ(std::string(reader_.fileName), dir_.file("x"));
}

TEST_F(DesignOpen, FilesThatDoNotOpen)
{
    BoxFileBuilder b;
    b.Line(1, 1);
    std::string good = b.Finish();
    EXPECT_EQ(Open(good, DSGN_OPEN_QUICK, "design.box", "00000000-0000-0000-0000-000000000000"), 0);
    dsgnClose(&reader_);
    // An object file whose body cannot be read leaves no Design in any mode.
    std::string object("\x00\xAB\xCD\xE1", 4);
    object += "garbage-garbage";
    EXPECT_EQ(Open(object, DSGN_OPEN_FOLD), 0);
    EXPECT_EQ(reader_.design, nullptr);
    std::string big = good;
    big.resize(10 * 1024 * 1024 + 1024, '\0');
    EXPECT_EQ(Open(big, DSGN_OPEN_QUICK), 0);
    EXPECT_EQ(reader_.design, nullptr);
    dsgnClose(&reader_);
    dsgnClose(&reader_);
    dsgnInitReader(&reader_);
    EXPECT_EQ(dsgnOpen(&reader_, BOX_DESIGN_KEY, dir_.file("missing.box").c_str(), DSGN_OPEN_QUICK), 0);
    dsgnBuildDesign(&reader_);  // no file: nothing
    EXPECT_EQ(reader_.design, nullptr);
}

}  // namespace
