// Box writer against the library's reader: what is written comes back
// element by element through dsgnNextElement (kind, level, group name, key,
// line type, pointage, geometry), and the variables, rule types and fold
// data through the opening calls. Random drawings are described by a small
// model of what the writer promises (keys per level, cut lines held to the
// next group start or end, in their own group), never by the writer's own
// code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "boxwrite_support.h"
#include "designlib/boxfile/dsgnopen.h"
#include "designlib/boxfile/dsgnread.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/rule.h"

namespace {

using boxwritetest::BoxWriteCase;
using boxwritetest::Hinge;

// One step of a walk: a group start (name), a group end, or an element.
struct Walked37 {
    char what;  // 'B', 'E', 'L' line, 'A' arc, 'C' Bezier
    int level;
    std::string name;
    int key;
    int lineType;
    int pointage;
    float v[8];  // line: start, end; arc: start, centre, sweep; Bezier: P0..P3
};

std::string Describe37(const Walked37& w)
{
    std::string s(1, w.what);
    s += " level " + std::to_string(w.level);
    if (w.what == 'B')
        return s + " " + w.name + " class " + std::to_string(w.lineType) + " key " + std::to_string(w.key);
    if (w.what == 'E')
        return s;
    s += " key " + std::to_string(w.key) + " type " + std::to_string(w.lineType) + " pt " +
         std::to_string(w.pointage);
    return s;
}

std::vector<Walked37> ReadWalk37(const std::string& path)
{
    std::vector<Walked37> out;
    DesignReader reader;
    dsgnInitReader(&reader);
    EXPECT_EQ(DSGN_FORMAT_BOX, dsgnOpenFile(&reader, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_FOLD));
    bool first = true;
    while (int result = dsgnNextElement(&reader)) {
        const DesignElement& e = reader.element;
        Walked37 w{};
        if (e.kind == ELEM_GROUP) {
            if (first) {  // the root
                first = false;
                continue;
            }
            w.what = 'B';
            w.name.assign(e.group.name, ELEM_GROUP_NAME_LEN);
            while (!w.name.empty() && w.name.back() == ' ')
                w.name.pop_back();
            w.lineType = e.lineType;
            w.key = e.orderKey;
            w.level = reader.level;
        } else if (e.kind == ELEM_GROUP_END) {
            if (reader.level == 0)
                break;
            w.what = 'E';
            w.level = result;
        } else if (e.kind == ELEM_LINE) {
            const Segment& s = e.line.seg;
            w.what = s.radius < 0 ? 'L' : 'A';
            w.level = reader.level;
            w.key = e.orderKey;
            w.lineType = e.lineType;
            w.pointage = e.line.penWeight;
            float line[8] = {s.start.x, s.start.y, s.end.x, s.end.y, 0, 0, 0, 0};
            float arc[8] = {s.start.x, s.start.y, s.centre.x, s.centre.y, s.sweep, 0, 0, 0};
            std::memcpy(w.v, w.what == 'L' ? line : arc, sizeof w.v);
        } else if (e.kind == ELEM_BEZIER) {
            w.what = 'C';
            w.level = reader.level;
            w.key = e.orderKey;
            w.lineType = e.lineType;
            w.pointage = e.bezier.penWeight;
            for (int i = 0; i < 4; ++i) {
                w.v[2 * i] = e.bezier.p[i].x;
                w.v[2 * i + 1] = e.bezier.p[i].y;
            }
        } else {
            ADD_FAILURE() << "unexpected element kind " << e.kind;
            continue;
        }
        out.push_back(w);
    }
    dsgnClose(&reader);
    return out;
}

// What a drawing should read back as: keys per level of named groups and
// cut lines (types 1 and 4) held back until the next group starts or ends.
class DrawingModel37 {
public:
    explicit DrawingModel37(BoxWriter* w) : w_(w) {}

    void Layer(const std::string& name, int layerClass)
    {
        while (depth_ > 0)
            EndGroup();
        if (name.empty()) {
            layerKey_ += 100;
            Begin("S", 0, layerKey_, 2);  // its key record is the layer key's
            Begin("D", 0, 100, 3);
            EndGroup();
            Begin("U", 0, 200, 3);
            Begin("U1", 0, 15000, 4);
        } else {
            ++named_;
            layerKey_ += 100;
            Begin("O" + std::to_string(named_), layerClass, layerKey_, 2);
            Begin("U1", 0, 15000, 3);
        }
        boxBeginLayer(w_, name.c_str(), layerClass);
    }
    // A group of class 1000 (boxBeginGroup) or of its own class.
    void Group(int groupClass = 1000, bool ownClass = false)
    {
        // Cut lines held in the enclosing group are written there, before
        // the new group begins.
        FlushHeld();
        int key = NextKey();
        Begin("G" + std::to_string(key - 99), groupClass > 0 ? groupClass : 0, key, depth_ + 2);
        if (ownClass)
            boxBeginClassGroup(w_, groupClass);
        else
            boxBeginGroup(w_);
    }
    void EndGroup()
    {
        if (depth_ == 0)
            return;
        FlushHeld();
        Walked37 e{};
        e.what = 'E';
        e.level = depth_ + 1;
        expected_.push_back(e);
        --depth_;
        if (fromApi_)
            boxEndGroup(w_);
    }
    void ApiEndGroup()
    {
        fromApi_ = true;
        EndGroup();
        fromApi_ = false;
    }
    void Line(int type, int pointage, float x1, float y1, float x2, float y2)
    {
        boxSetLineStyle(w_, type, pointage);
        boxAddLine(w_, x1, y1, x2, y2);
        Walked37 e{};
        e.what = 'L';
        e.lineType = type;
        e.pointage = pointage;
        float v[8] = {x1, y1, x2, y2, 0, 0, 0, 0};
        std::memcpy(e.v, v, sizeof v);
        if (type == 1 || type == 4) {
            held_.push_back(e);
            return;
        }
        Place(e);
    }
    void Curve(int type, int pointage, const float* p)
    {
        boxSetLineStyle(w_, type, pointage);
        boxAddBezier(w_, p[0], p[1], p[6], p[7], p[2], p[3], p[4], p[5]);
        Walked37 e{};
        e.what = 'C';
        e.lineType = type;
        e.pointage = pointage;
        std::memcpy(e.v, p, sizeof e.v);
        Place(e);
    }
    void Finish()
    {
        while (depth_ > 0)
            EndGroup();
        FlushHeld();  // into the root, after everything
    }
    const std::vector<Walked37>& expected() const { return expected_; }

private:
    void Begin(const std::string& name, int groupClass, int key, int level)
    {
        counter_[depth_] = key;
        Walked37 e{};
        e.what = 'B';
        e.name = name;
        e.lineType = groupClass;
        e.key = key;
        e.level = level;
        expected_.push_back(e);
        ++depth_;
        counter_[depth_] = 0;
    }
    int NextKey()
    {
        int key = counter_[depth_] <= 0 ? 100 : counter_[depth_] + 1;
        counter_[depth_] = key;
        return key;
    }
    void Place(Walked37 e)
    {
        e.key = NextKey();
        e.level = depth_ + 1;
        expected_.push_back(e);
    }
    void FlushHeld()
    {
        for (const Walked37& e : held_)
            Place(e);
        held_.clear();
    }

    BoxWriter* w_;
    std::vector<Walked37> expected_;
    std::vector<Walked37> held_;
    int counter_[64] = {0};
    int depth_ = 0;  // named groups open
    int named_ = 0;
    int layerKey_ = 0;
    bool fromApi_ = false;
};

void CompareWalks37(const std::vector<Walked37>& want, const std::vector<Walked37>& got,
                    const std::string& what)
{
    ASSERT_EQ(want.size(), got.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        const Walked37& a = want[i];
        const Walked37& b = got[i];
        ASSERT_EQ(Describe37(a), Describe37(b)) << what << " step " << i;
        int values = a.what == 'L' ? 4 : a.what == 'A' ? 5 : a.what == 'C' ? 8 : 0;
        for (int k = 0; k < values; ++k)
            ASSERT_NEAR(a.v[k], b.v[k], 0.005) << what << " step " << i << " value " << k;
    }
}

TEST(BoxWriteRoundTrip, LayersGroupsLinesAndCurvesComeBackElementByElement)
{
    BoxWriteCase c;
    DrawingModel37 m(&c.w);
    m.Layer("", 0);
    m.Line(1, 2, 0, 0, 100, 0);
    m.Line(2, 3, 100, 0, 100, 50);
    float curve[8] = {100, 50, 90, 70, 60, 70, 50, 50};
    m.Curve(3, 2, curve);
    for (int layerClass : {4, 5, 7, 10}) {
        m.Layer("Class " + std::to_string(layerClass), layerClass);
        m.Line(5, 255, 0, 0, -10, -10);
        m.Group();
        m.Line(4, 1, 3, 3, 4, 4);
        m.Group();
        m.Line(7, 9, 5, 5, 6, 6);
        m.ApiEndGroup();
        m.Line(1, 2, 7, 7, 8, 8);
        m.ApiEndGroup();
        m.Line(6, 2, 9, 9, 10, 10);
    }
    // Groups keep their own class: one byte, two bytes, none.
    m.Layer("Classes", 0);
    for (int groupClass : {960, 200, 1, 255, 256, 32767, 0}) {
        m.Line(1, 2, 0, 0, 1, 1);
        m.Group(groupClass, true);
        m.Line(3, 2, 1, 1, 2, 2);
        m.ApiEndGroup();
    }
    m.Finish();
    ASSERT_TRUE(c.Finish());
    CompareWalks37(m.expected(), ReadWalk37(c.path()), "fixed drawing");
}

// A crease on a fold waits for the rest of its chain, and a cut line is held
// for the loops; a group begun meanwhile must not take them in. The crease's
// name tells the group path it was written in.
TEST(BoxWriteRoundTrip, WhatIsDrawnBeforeAGroupStaysInTheGroupAroundIt)
{
    BoxWriteCase c;
    c.Folds({Hinge(0, 0, 100, 0)});
    boxBeginLayer(&c.w, "Die", 0);
    c.Line(1, 0, 0, 0, -30);
    c.Line(2, 0, 0, 100, 0);
    boxBeginClassGroup(&c.w, 960);
    c.Line(20, 10, 10, 20, 20);
    boxEndGroup(&c.w);
    ASSERT_TRUE(c.Finish());

    std::vector<std::string> got;
    for (const Walked37& w : ReadWalk37(c.path()))
        got.push_back(Describe37(w));
    const std::vector<std::string> want = {
        "B level 2 O1 class 0 key 100",
        "B level 3 U1 class 0 key 15000",
        "L level 3 key 100 type 2 pt 2",   // the crease, its chain ended by the group
        "L level 3 key 101 type 1 pt 2",   // the held cut
        "B level 4 G3 class 960 key 102",  // then the group
        "L level 4 key 100 type 20 pt 2",
        "E level 4",
        "E level 3",
        "E level 2",
    };
    EXPECT_EQ(want, got);

    DesignReader reader;
    dsgnInitReader(&reader);
    ASSERT_EQ(1, dsgnOpen(&reader, BOX_DESIGN_KEY, c.path().c_str(), DSGN_OPEN_QUICK));
    ASSERT_EQ(1, reader.foldCount);
    EXPECT_STREQ("(O1:U1,1.00)", reader.foldTable[0].name);
    dsgnClose(&reader);
}

TEST(BoxWriteRoundTrip, ArcHingeGivenByItsMiddleComesBackAsTheArc)
{
    // A hinge of radius 1,000 from (0, 0) to (100, 0), bulging upwards.
    const double radius = 1000.0;
    const double cy = -std::sqrt(radius * radius - 50.0 * 50.0);
    const double a0 = std::atan2(0 - cy, 0 - 50.0);
    const double a1 = std::atan2(0 - cy, 100 - 50.0);
    auto at = [&](double t, float* x, float* y) {
        double a = a0 + (a1 - a0) * t;
        *x = static_cast<float>(50 + radius * std::cos(a));
        *y = static_cast<float>(cy + radius * std::sin(a));
    };
    float mx, my;
    at(0.5, &mx, &my);
    BoxWriteCase c;
    FoldSettings s = boxwritetest::DefaultSettings();
    boxSetFoldData(&c.w, 1, "1", &s);
    FoldLineInfo hinge{0, 0, mx, my, 100, 0, 2.0f};
    boxSetFoldLine(&c.w, 1, &hinge);
    boxBeginLayer(&c.w, "Arc", 0);
    boxSetLineStyle(&c.w, 3, 2);
    for (double start : {0.0, 0.3, 0.6, 0.95}) {
        float x1, y1, x2, y2;
        at(start, &x1, &y1);
        at(start + 0.05, &x2, &y2);
        boxAddLine(&c.w, x1, y1, x2, y2);
    }
    ASSERT_TRUE(c.Finish());
    std::vector<Walked37> got = ReadWalk37(c.path());
    ASSERT_EQ(5u, got.size());  // O1, U1, the arc, two ends
    const Walked37& arc = got[2];
    EXPECT_EQ('A', arc.what);
    EXPECT_EQ(41, arc.lineType);
    EXPECT_NEAR(0.0f, arc.v[0], 0.005);
    EXPECT_NEAR(0.0f, arc.v[1], 0.005);
    EXPECT_NEAR(50.0f, arc.v[2], 0.01);
    EXPECT_NEAR(cy, arc.v[3], 0.01);
    EXPECT_NEAR(a1 - a0, arc.v[4], 1e-4);

    DesignReader reader;
    dsgnInitReader(&reader);
    ASSERT_EQ(1, dsgnOpen(&reader, BOX_DESIGN_KEY, c.path().c_str(), DSGN_OPEN_QUICK));
    RuleType* rule = ruleFind(reader.design, 41);
    ASSERT_NE(nullptr, rule);
    EXPECT_EQ(3, rule->genericType);
    EXPECT_STREQ("Perf1", rule->name);
    EXPECT_NEAR(100.0 * 0.05, rule->cut, 0.01);
    ASSERT_EQ(1, reader.foldCount);
    EXPECT_STREQ("(O1:U1,1.00)", reader.foldTable[0].name);
    EXPECT_FLOAT_EQ(2.0f, reader.foldTable[0].angle);
    dsgnClose(&reader);
}

TEST(BoxWriteRoundTrip, EveryVariableAndTheFoldSettingsComeBack)
{
    BoxWriteCase c;
    FoldSettings s;
    float* values = &s.bcolor;
    for (int i = 0; i < 21; ++i)
        values[i] = 10.0f + i;  // all written: BCOLOR, FOVIEW, THICK >= 0, PDIST > 0.1
    FoldLineInfo folds[3] = {Hinge(0, 0, 100, 0, 1.0f), Hinge(0, 50, 100, 50, -2.5f),
                             Hinge(0, 90, 100, 90, 3.0f)};
    boxSetFoldData(&c.w, 3, "1 3", &s);
    for (int n = 1; n <= 3; ++n)
        boxSetFoldLine(&c.w, n, &folds[n - 1]);
    boxSetCodePage(&c.w, 1252);
    boxBeginLayer(&c.w, "Outline", 0);
    boxSetLineStyle(&c.w, 2, 2);
    boxAddLine(&c.w, 0, 0, 100, 0);
    boxAddLine(&c.w, 0, 90, 100, 90);
    ASSERT_TRUE(c.Finish());

    DesignReader reader;
    dsgnInitReader(&reader);
    ASSERT_EQ(1, dsgnOpen(&reader, BOX_DESIGN_KEY, c.path().c_str(), DSGN_OPEN_QUICK));
    struct Number {
        const char* name;
        float value;
    } numbers[] = {{"ASIZE", 6.096f},  {"CAL", 0.4064f},    {"DSIZE", 20.32f},      {"GRAIN", 2},
                   {"IL", 0.2032f},    {"OG", 0.2032f},     {"SIDE", -1},           {"TSIZE", 6.096f},
                   {"ZNOL", 1},        {"TYPES.NTYPE", 0},  {"TYPES.CODEPG", 1252}, {"FOLDA.NFOLDS", 3},
                   {"FOLDA.A1", 1.0f}, {"FOLDA.A2", -2.5f}, {"FOLDA.A3", 3.0f}};
    for (const Number& n : numbers) {
        float value = 0;
        EXPECT_EQ(1, dvarGetNumber(reader.design, n.name, &value)) << n.name;
        EXPECT_FLOAT_EQ(n.value, value) << n.name;
    }
    char text[64];
    EXPECT_EQ(1, dvarGetString(reader.design, "UNI$", text, sizeof text));
    EXPECT_STREQ("M", text);
    EXPECT_EQ(1, dvarGetString(reader.design, "O1N$", text, sizeof text));
    EXPECT_STREQ("Outline", text);
    EXPECT_EQ(1252, reader.codePage);
    EXPECT_EQ(-1, reader.side);

    char base[64];
    FoldSettings back;
    dsgnReadFoldSettings(&reader, base, sizeof base, &back);
    EXPECT_STREQ("1 3", base);
    const float* got = &back.bcolor;
    for (int i = 0; i < 21; ++i)
        EXPECT_FLOAT_EQ(values[i], got[i]) << "setting " << i;
    ASSERT_EQ(3, reader.foldCount);
    EXPECT_STREQ("(O1:U1,1.00)", reader.foldTable[0].name);
    EXPECT_STREQ("", reader.foldTable[1].name);
    EXPECT_STREQ("(O1:U1,1.01)", reader.foldTable[2].name);
    EXPECT_FLOAT_EQ(-2.5f, reader.foldTable[1].angle);
    dsgnClose(&reader);
}

TEST(BoxWriteRoundTrip, TwoHundredSeededRandomDrawings)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        auto coordinate = [&]() { return static_cast<float>(pick(-20000, 20000)) / 16.0f; };
        BoxWriteCase c;
        DrawingModel37 m(&c.w);
        const int types[] = {1, 2, 3, 4, 5, 6, 7, 9, 15, 20};
        const int classes[] = {0, 4, 5, 7, 10, 200, 300};
        float pen[2] = {0, 0};
        int depth = 0;
        int layers = pick(1, 4);
        for (int layer = 0; layer < layers; ++layer) {
            if (pick(0, 4) == 0)
                m.Layer("", 0);
            else
                m.Layer("Layer " + std::to_string(seed) + "." + std::to_string(layer), classes[pick(0, 6)]);
            depth = 0;
            int steps = pick(0, 60);
            for (int step = 0; step < steps; ++step) {
                int what = pick(0, 9);
                if (what == 0 && depth < 6) {
                    const int groupClasses[] = {1000, 960, 950, 200};
                    int groupClass = groupClasses[pick(0, 3)];
                    m.Group(groupClass, groupClass != 1000 || pick(0, 1));
                    ++depth;
                } else if (what == 1 && depth > 0) {
                    m.ApiEndGroup();
                    --depth;
                } else {
                    // Half of the items go on from the pen, the rest jump.
                    float start[2] = {pen[0], pen[1]};
                    if (pick(0, 1)) {
                        start[0] = coordinate();
                        start[1] = coordinate();
                    }
                    float end[2] = {coordinate(), coordinate()};
                    if (end[0] == start[0] && end[1] == start[1])
                        end[0] += 1;
                    int type = types[pick(0, 9)];
                    int pointage = pick(0, 255);
                    if (what < 8) {
                        m.Line(type, pointage, start[0], start[1], end[0], end[1]);
                    } else {
                        float p[8] = {start[0],     start[1],     coordinate(), coordinate(),
                                      coordinate(), coordinate(), end[0],       end[1]};
                        m.Curve(type, pointage, p);
                    }
                    pen[0] = end[0];
                    pen[1] = end[1];
                }
            }
        }
        m.Finish();
        ASSERT_TRUE(c.Finish()) << seed;
        boxlisting::Listing l = c.Walk();
        ASSERT_TRUE(l.errors.empty()) << "seed " << seed << ": " << l.errors[0];
        CompareWalks37(m.expected(), ReadWalk37(c.path()), "seed " + std::to_string(seed));
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
