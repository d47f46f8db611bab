// Rule table: codes, generic types, cut-rule periods and each class's
// pattern against hand-computed geometry (arcs checked by their three
// defining points, not by the formulas that made them).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "designlib/doc/dvar.h"
#include "designlib/doc/rule.h"
#include "designlib/core/xform.h"

namespace {

class RuleTable : public ::testing::Test {
protected:
    void TearDown() override
    {
        ruleFreeList(&design_.ruleTypes);
        dvarFreeTree(design_.vars);
    }
    // Sets TYPES.TP<n>.<field> for each pair and NTYPE to at least n.
    void Type(int n, const std::vector<std::pair<std::string, float>>& fields, const char* name = "R")
    {
        for (const auto& f : fields)
            ASSERT_EQ(
                dvarSetNumber(&design_, ("TYPES.TP" + std::to_string(n) + "." + f.first).c_str(), f.second),
                1);
        if (name)
            dvarSetString(&design_, ("TYPES.TP" + std::to_string(n) + ".NAME$").c_str(), name);
        float count = 0;
        dvarGetNumber(&design_, "TYPES.NTYPE", &count);
        if (count < n)
            dvarSetNumber(&design_, "TYPES.NTYPE", static_cast<float>(n));
    }
    std::vector<const DesignElement*> Pieces(const RuleType* rule)
    {
        std::vector<const DesignElement*> out;
        for (const DesignElement* e = rule->pattern; e; e = e->next)
            out.push_back(e);
        return out;
    }
    Design design_{};
};

void ExpectPoint(const Point2& p, float x, float y, const char* what)
{
    EXPECT_NEAR(p.x, x, 1e-4) << what;
    EXPECT_NEAR(p.y, y, 1e-4) << what;
}

// The point half way along an arc, from centre, radius and sweep.
Point2 ArcMiddle(const Segment& s)
{
    double a0 =
        std::atan2(static_cast<double>(s.start.y) - s.centre.y, static_cast<double>(s.start.x) - s.centre.x);
    double a = a0 + s.sweep / 2.0;
    return Point2{static_cast<float>(s.centre.x + s.radius * std::cos(a)),
                  static_cast<float>(s.centre.y + s.radius * std::sin(a))};
}

TEST_F(RuleTable, CodesAndGenericTypes)
{
    struct Case {
        float tcode;
        float gentp;
        int code;
        int generic;
    } cases[] = {{45, 1, 45, 1},  {150, 1, -99, 1}, {-3, 1, -3, 1},
                 {46, 4, 46, 15}, {47, 15, 47, 4},  {48, 2.6f, 48, 3}};
    int n = 0;
    for (const Case& c : cases)
        Type(++n, {{"TCODE", c.tcode}, {"GENTP", c.gentp}, {"WAVE", 8}, {"WIDTH", 2}});
    ruleLoadTable(&design_);
    for (const Case& c : cases) {
        RuleType* rule = ruleFind(&design_, c.code);
        ASSERT_NE(rule, nullptr) << c.tcode;
        EXPECT_EQ(rule->genericType, c.generic) << c.tcode;
        EXPECT_STREQ(rule->name, "R");
    }
    // Most recently built first.
    EXPECT_EQ(design_.ruleTypes->code, 48);
}

TEST_F(RuleTable, CutRules)
{
    Type(1, {{"TCODE", 41}, {"GENTP", 15}, {"CUT", 6}, {"GAP", 1}, {"LAND", 2}});
    Type(2, {{"TCODE", 42}, {"GENTP", 1}, {"CUT", 6}, {"GAP", 1}, {"LAND", 2}});
    Type(3, {{"TCODE", 43}, {"GENTP", 1}, {"CUT", 6}, {"GAP", 1}, {"LAND", 2}, {"GAPTP", 2}});
    Type(4, {{"TCODE", 44}, {"GENTP", 1}, {"CUT", 6}, {"LAND", 2}});                       // no GAP: unusable
    Type(5, {{"TCODE", 45}, {"GENTP", 15}, {"CUT", 0.001f}, {"WAVE", 4}, {"WIDTH", 1}});   // no cut rule
    Type(6, {{"TCODE", 46}, {"GENTP", 1}, {"CUT", 6}, {"GAP", 1}, {"LAND", 2}}, nullptr);  // no name
    ruleLoadTable(&design_);

    RuleType* r = ruleFind(&design_, 41);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ruleClass, RULE_CUT);
    EXPECT_EQ(r->genericType, 7);
    ASSERT_EQ(Pieces(r).size(), 1u);
    EXPECT_EQ(r->pattern->lineType, 4);

    r = ruleFind(&design_, 42);
    EXPECT_FLOAT_EQ(r->period, 7);
    EXPECT_FLOAT_EQ(r->patternLength, 6);
    ASSERT_EQ(Pieces(r).size(), 1u);
    EXPECT_EQ(r->pattern->lineType, 1);
    ExpectPoint(r->pattern->line.seg.end, 6, 0, "cut end");

    r = ruleFind(&design_, 43);
    EXPECT_FLOAT_EQ(r->patternLength, 7);
    auto pieces = Pieces(r);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[1]->lineType, 2);
    ExpectPoint(pieces[1]->line.seg.start, 6, 0, "gap start");
    ExpectPoint(pieces[1]->line.seg.end, 7, 0, "gap end");

    r = ruleFind(&design_, 44);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ruleClass, RULE_UNUSABLE);
    EXPECT_EQ(r->pattern, nullptr);

    EXPECT_EQ(ruleFind(&design_, 45)->ruleClass, RULE_WAVE);
    EXPECT_EQ(ruleFind(&design_, 46)->ruleClass, RULE_PLAIN);  // without NAME$ no cut rule
}

TEST_F(RuleTable, WaveArcsPassThroughTheirPoints)
{
    Type(1, {{"TCODE", 50}, {"GENTP", 1}, {"WAVE", 8}, {"WIDTH", 2}});
    Type(2, {{"TCODE", 51}, {"GENTP", 1}, {"WAVE", 8}, {"WIDTH", 2}, {"NICKW", 1}});
    ruleLoadTable(&design_);
    RuleType* r = ruleFind(&design_, 50);
    ASSERT_EQ(r->ruleClass, RULE_WAVE);
    EXPECT_FLOAT_EQ(r->period, 8);
    auto p = Pieces(r);
    ASSERT_EQ(p.size(), 2u);
    struct {
        Point2 a, m, b;
    } want[] = {{{0, 0}, {2, 1}, {4, 0}}, {{4, 0}, {6, -1}, {8, 0}}};
    for (int i = 0; i < 2; ++i) {
        const Segment& s = p[i]->line.seg;
        ASSERT_GT(s.radius, 0) << i;
        ExpectPoint(s.start, want[i].a.x, want[i].a.y, "start");
        ExpectPoint(s.end, want[i].b.x, want[i].b.y, "end");
        ExpectPoint(ArcMiddle(s), want[i].m.x, want[i].m.y, "middle");
        EXPECT_NEAR(s.radius, 2.5, 1e-4);
        EXPECT_NEAR(s.length, std::fabs(s.sweep) * 2.5, 1e-4);
    }
    // A nick of 1 cuts the first arc where it crosses y = 0.5.
    const Segment& nicked = ruleFind(&design_, 51)->pattern->line.seg;
    EXPECT_NEAR(nicked.start.y, 0.5, 1e-3);
    EXPECT_NEAR(nicked.end.y, 0.5, 1e-3);
    EXPECT_LT(nicked.start.x, nicked.end.x);
    double dx = nicked.start.x - 2.0, dy = nicked.start.y + 1.5;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 2.5, 1e-3);
}

TEST_F(RuleTable, StraightPatterns)
{
    Type(1, {{"TCODE", 52}, {"GENTP", 1}, {"ZIGZAG", 8}, {"WIDTH", 2}});
    Type(2, {{"TCODE", 53}, {"GENTP", 1}, {"SPERF", 10}, {"WIDTH", 2}, {"CUTLEN", 3}});
    Type(3, {{"TCODE", 54}, {"GENTP", 1}, {"EPERF", 6}, {"WIDTH", 3}, {"CUTLEN", 5}, {"OFFSET", 1}});
    Type(4, {{"TCODE", 55}, {"GENTP", 1}, {"SIDBEV", 1}, {"WIDTH", -1}});
    Type(5, {{"TCODE", 56}, {"GENTP", 1}});  // plain rule
    ruleLoadTable(&design_);
    struct Case {
        int code;
        float length;
        std::vector<std::pair<Point2, Point2>> pieces;
    } cases[] = {
        {52, 8, {{{0, 0}, {2, 1}}, {{2, 1}, {6, -1}}, {{6, -1}, {8, 0}}}},
        {53, 9, {{{1, -1}, {4, -1}}, {{6, 1}, {9, 1}}}},
        {54, 3, {{{0, -1}, {3, 3}}}},  // t = 2: length 5 from (0, 1 - 2) to (3, 1 + 2)
        {55, 100, {{{0, -1}, {100, -1}}}},
        {56, 100, {{{0, 0}, {100, 0}}}},
    };
    for (const Case& c : cases) {
        RuleType* r = ruleFind(&design_, c.code);
        ASSERT_NE(r, nullptr) << c.code;
        EXPECT_FLOAT_EQ(r->patternLength, c.length) << c.code;
        auto p = Pieces(r);
        ASSERT_EQ(p.size(), c.pieces.size()) << c.code;
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_LT(p[i]->line.seg.radius, 0) << c.code;
            ExpectPoint(p[i]->line.seg.start, c.pieces[i].first.x, c.pieces[i].first.y, "start");
            ExpectPoint(p[i]->line.seg.end, c.pieces[i].second.x, c.pieces[i].second.y, "end");
            const Segment& s = p[i]->line.seg;
            EXPECT_NEAR(s.length, std::hypot(s.end.x - s.start.x, s.end.y - s.start.y), 1e-4);
        }
    }
    EXPECT_FLOAT_EQ(ruleFind(&design_, 56)->period, 0);
    EXPECT_FLOAT_EQ(ruleFind(&design_, 55)->period, 100);
}

// Rounded zigzag and scallop: pieces join end to end, run from (0,0) to
// (P,0), and every arc's ends lie on its circle.
TEST_F(RuleTable, RoundedPatternsAreContinuous)
{
    Type(1, {{"TCODE", 57}, {"GENTP", 1}, {"ZIGZAG", 8}, {"WIDTH", 2}, {"BLEND", 0.5f}});
    Type(2, {{"TCODE", 58}, {"GENTP", 1}, {"SCALOP", 10}, {"WIDTH", 2}, {"BLEND", 1}});
    Type(3, {{"TCODE", 59}, {"GENTP", 1}, {"SCALOP", 10}, {"WIDTH", -2}, {"BLEND", 1}});
    Type(4, {{"TCODE", 60}, {"GENTP", 1}, {"SRULE", 1}, {"WIDTH", 2}, {"SLEN", 6}});
    ruleLoadTable(&design_);
    for (int code : {57, 58, 59, 60}) {
        RuleType* r = ruleFind(&design_, code);
        ASSERT_NE(r, nullptr);
        auto p = Pieces(r);
        ASSERT_GE(p.size(), 2u) << code;
        for (size_t i = 0; i < p.size(); ++i) {
            const Segment& s = p[i]->line.seg;
            if (i > 0)
                ExpectPoint(s.start, p[i - 1]->line.seg.end.x, p[i - 1]->line.seg.end.y, "joint");
            if (s.radius > 0) {
                EXPECT_NEAR(std::hypot(s.start.x - s.centre.x, s.start.y - s.centre.y), s.radius, 1e-3)
                    << code;
                EXPECT_NEAR(std::hypot(s.end.x - s.centre.x, s.end.y - s.centre.y), s.radius, 1e-3) << code;
                // The sweep really leads from start to end.
                Point2 m = ArcMiddle(s);
                EXPECT_NEAR(std::hypot(m.x - s.centre.x, m.y - s.centre.y), s.radius, 1e-3);
                double a0 = std::atan2(s.start.y - s.centre.y, s.start.x - s.centre.x) + s.sweep;
                EXPECT_NEAR(s.centre.x + s.radius * std::cos(a0), s.end.x, 1e-3) << code << " piece " << i;
                EXPECT_NEAR(s.centre.y + s.radius * std::sin(a0), s.end.y, 1e-3) << code << " piece " << i;
            }
        }
        if (code != 60) {
            ExpectPoint(p.front()->line.seg.start, 0, 0, "first");
            ExpectPoint(p.back()->line.seg.end, r->period, 0, "last");
        } else {
            ExpectPoint(p.front()->line.seg.start, 0, -1, "S start");
            ExpectPoint(p.back()->line.seg.end, 6, 1, "S end");
            EXPECT_FLOAT_EQ(r->patternLength, 6);
        }
    }
    EXPECT_EQ(Pieces(ruleFind(&design_, 57)).size(), 5u);
    // The scallops bulge to the side of their width.
    EXPECT_GT(ArcMiddle(ruleFind(&design_, 58)->pattern->next->line.seg).y, 1.9f);
    EXPECT_LT(ArcMiddle(ruleFind(&design_, 59)->pattern->next->line.seg).y, -1.9f);
}

TEST_F(RuleTable, UndefinedFormulasGiveNoPattern)
{
    Type(1, {{"TCODE", 61}, {"GENTP", 1}, {"SCALOP", 10}, {"WIDTH", 0}, {"BLEND", 1}});
    Type(2, {{"TCODE", 62}, {"GENTP", 1}, {"SRULE", 1}, {"WIDTH", 2}});                 // no SLEN
    Type(3, {{"TCODE", 63}, {"GENTP", 1}, {"EPERF", 6}, {"WIDTH", 4}, {"CUTLEN", 3}});  // no real t
    Type(4, {{"TCODE", 64}, {"GENTP", 1}, {"SRULE", 1}, {"WIDTH", 0}, {"SLEN", 5}});    // alpha 0
    Type(5, {{"TCODE", 65}, {"GENTP", 1}, {"WAVE", 8}});                                // no WIDTH
    Type(6, {{"TCODE", 66}, {"GENTP", 1}, {"ZIPPER", 8}, {"WIDTH", 2}});                // no BASE
    Type(7, {{"TCODE", 67}, {"GENTP", 1}, {"TACKBR", 2}, {"TACKL", 1}, {"WIDTH", 2}});
    ruleLoadTable(&design_);
    for (int code = 61; code <= 66; ++code) {
        RuleType* r = ruleFind(&design_, code);
        ASSERT_NE(r, nullptr) << code;
        EXPECT_EQ(r->ruleClass, RULE_UNUSABLE) << code;
        EXPECT_EQ(r->pattern, nullptr) << code;
    }
    RuleType* tack = ruleFind(&design_, 67);
    EXPECT_EQ(tack->ruleClass, RULE_TACK_BREAK);
    EXPECT_FLOAT_EQ(tack->cut, 1);
    EXPECT_FLOAT_EQ(tack->gap, 0);
    EXPECT_FLOAT_EQ(tack->period, 2);
}

TEST_F(RuleTable, CountsFromTheFileAreBounded)
{
    Type(1, {{"TCODE", 45}, {"GENTP", 1}});
    dvarSetNumber(&design_, "TYPES.NTYPE", 1e9f);
    ruleLoadTable(&design_);  // returns after 999 lookups
    EXPECT_NE(ruleFind(&design_, 45), nullptr);
    dvarSetNumber(&design_, "TYPES.NTYPE", std::nanf(""));
    ruleLoadTable(&design_);
    EXPECT_EQ(design_.ruleTypes, nullptr);
    dvarSetNumber(&design_, "TYPES.NTYPE", 1);
    dvarSetNumber(&design_, "TYPES.TP1.GENTP", 1e20f);
    ruleLoadTable(&design_);
    EXPECT_EQ(design_.ruleTypes->genericType, INT16_MAX);
}

TEST_F(RuleTable, FindRebuildsAndMapSpecial)
{
    EXPECT_EQ(ruleFind(&design_, 45), nullptr);  // no TYPES.: empty list
    DesignElement* list = nullptr;
    for (int i = 0; i < 3; ++i) {
        DesignElement* e = nullptr;
        ruleNewPiece(&e);
        e->lineType = 50;
        elemAppend(&list, e);
    }
    ruleMapSpecial(&design_, list);
    for (DesignElement* e = list; e; e = e->next)
        EXPECT_EQ(e->lineType, 1);
    // A rule added after the table was built is found by the rebuild on a miss.
    Type(1, {{"TCODE", 50}, {"GENTP", 2}, {"WAVE", 4}, {"WIDTH", 1}});
    for (DesignElement* e = list; e; e = e->next)
        e->lineType = 50;
    ruleMapSpecial(&design_, list);
    for (DesignElement* e = list; e; e = e->next)
        EXPECT_EQ(e->lineType, 2);
    ruleMapSpecial(nullptr, list);  // not special any more: unchanged
    EXPECT_EQ(list->lineType, 2);
    elemFreeList(&list);
}

// A miss is remembered until the types change: thousands of lookups of an
// undefined rule in a design of 998 types stay quick, and a type added,
// changed, or a table freed by hand is seen by the next lookup.
TEST_F(RuleTable, MissesAreRememberedUntilTheTypesChange)
{
    for (int n = 1; n <= 998; ++n)
        Type(n, {{"TCODE", static_cast<float>(n % 90)}, {"GENTP", 2}, {"WAVE", 4}, {"WIDTH", 1}});
    ruleLoadTable(&design_);
    RuleType* found = ruleFind(&design_, 45);
    ASSERT_NE(found, nullptr);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(ruleFind(&design_, 95), nullptr);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0);  // a rebuild a miss took seconds here
    EXPECT_EQ(ruleFind(&design_, 45), found);  // records found stay valid

    // A new type through the variables: found without an explicit rebuild.
    Type(999, {{"TCODE", 95}, {"GENTP", 3}, {"WAVE", 4}, {"WIDTH", 1}});
    RuleType* added = ruleFind(&design_, 95);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->genericType, 3);
    // A changed code: the old one misses, the new one is found.
    ASSERT_EQ(dvarSetNumber(&design_, "TYPES.TP999.TCODE", 96.0f), 1);
    EXPECT_NE(ruleFind(&design_, 96), nullptr);
    EXPECT_EQ(ruleFind(&design_, 95), nullptr);
    // A list freed by hand is built again on the next miss.
    ruleFreeList(&design_.ruleTypes);
    EXPECT_NE(ruleFind(&design_, 96), nullptr);
    // Variables replaced as a whole (a design read again): the next miss
    // builds from the new ones.
    DesignVarNode* vars = design_.vars;
    design_.vars = nullptr;
    ASSERT_EQ(dvarSetNumber(&design_, "TYPES.NTYPE", 1.0f), 1);
    ASSERT_EQ(dvarSetNumber(&design_, "TYPES.TP1.TCODE", 97.0f), 1);
    DesignVarNode* replaced = design_.vars;
    design_.vars = vars;
    ASSERT_EQ(ruleFind(&design_, 97), nullptr);
    design_.vars = replaced;
    EXPECT_NE(ruleFind(&design_, 97), nullptr);
    dvarFreeTree(vars);
}

TEST(RulePool, RecordsAreReused)
{
    Design design{};
    dvarSetNumber(&design, "TYPES.NTYPE", 2);
    dvarSetNumber(&design, "TYPES.TP1.TCODE", 41);
    dvarSetNumber(&design, "TYPES.TP2.TCODE", 42);
    ruleLoadTable(&design);
    int before = rulePoolCount();
    ruleLoadTable(&design);  // the two records go back and come out again
    EXPECT_EQ(rulePoolCount(), before);
    ruleFreeList(&design.ruleTypes);
    EXPECT_EQ(rulePoolCount(), before + 2);
    EXPECT_EQ(design.ruleTypes, nullptr);
    dvarFreeTree(design.vars);
}

TEST(RuleGeometry, OffsetPointOnLineAndArc)
{
    Segment line{};
    line.radius = -1;
    line.start = {1, 1};
    line.end = {1, 11};
    line.length = 10;
    Point2 p, along{3, 2};
    geomOffsetPoint(&along, 1, &line, &p);  // 4 up, 2 to the left (-x)
    ExpectPoint(p, -1, 5, "line");
    Segment arc{};
    arc.radius = 10;
    arc.centre = {0, 0};
    arc.start = {10, 0};
    arc.end = {0, 10};
    arc.sweep = static_cast<float>(M_PI / 2);
    arc.length = static_cast<float>(5 * M_PI);
    along = {static_cast<float>(2.5 * M_PI), 1};  // half way, 1 towards the centre
    geomOffsetPoint(&along, 0, &arc, &p);
    ExpectPoint(p, static_cast<float>(9 / std::sqrt(2.0)), static_cast<float>(9 / std::sqrt(2.0)), "ccw arc");
    geomSegReverse(&arc);
    along = {0, 1};
    geomOffsetPoint(&along, 0, &arc, &p);  // clockwise: left is outwards
    ExpectPoint(p, 0, 11, "cw arc");
}

TEST(RuleGeometry, BulgeArcFallsBackToLine)
{
    DesignElement* e = nullptr;
    ruleNewPiece(&e);
    Point2 a{0, 0}, b{0.05f, 0}, t{0.02f, 0.01f};
    geomBulgeArc(&a, &b, &t, e);  // too short
    EXPECT_LT(e->line.seg.radius, 0);
    b = {4, 0};
    t = {2, 0};
    geomBulgeArc(&a, &b, &t, e);  // collinear
    EXPECT_LT(e->line.seg.radius, 0);
    EXPECT_FLOAT_EQ(e->line.seg.length, 4);
    t = {2, -3};  // more than three quarters of a turn
    b = {0.2f, 0};
    t = {0.1f, -3};
    geomBulgeArc(&a, &b, &t, e);
    EXPECT_LT(e->line.seg.radius, 0);
    b = {4, 0};
    t = {2, -1};
    geomBulgeArc(&a, &b, &t, e);  // below the chord: counter-clockwise
    EXPECT_GT(e->line.seg.radius, 0);
    EXPECT_GT(e->line.seg.sweep, 0);
    ExpectPoint(ArcMiddle(e->line.seg), 2, -1, "middle");
    elemFree(&e);
}

}  // namespace
