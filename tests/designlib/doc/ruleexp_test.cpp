// Special-rule expansion through real queries over layers built in code:
// runs across joints, third lines at a joint, clipping at a line's end,
// re-typing, tack breaks, mirroring; and elemClipToBox on each kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "designlib/doc/dvar.h"
#include "designlib/doc/ruleexp.h"
#include "designlib/core/xform.h"
#include "support/layer_fixture.h"
#include "designlib/doc/elemcurve.h"

namespace {

using layerfix::line;

struct Piece {
    int lineType;
    Point2 a, b;
    float length;
    bool arc;
};

class Expansion : public ::testing::Test {
protected:
    void SetUp() override { layer_ = layerNewNamed("L1"); }
    void TearDown() override
    {
        nodeFreeTree(&layer_);
        ruleFreeList(&design_.ruleTypes);
        dvarFreeTree(design_.vars);
    }
    void Rule(int n, const std::vector<std::pair<std::string, float>>& fields)
    {
        for (const auto& f : fields)
            dvarSetNumber(&design_, ("TYPES.TP" + std::to_string(n) + "." + f.first).c_str(), f.second);
        dvarSetString(&design_, ("TYPES.TP" + std::to_string(n) + ".NAME$").c_str(), "R");
        float count = 0;
        dvarGetNumber(&design_, "TYPES.NTYPE", &count);
        if (count < n)
            dvarSetNumber(&design_, "TYPES.NTYPE", static_cast<float>(n));
    }
    void Add(DesignElement* e) { layerfix::insert(layer_, e); }

    // Walks the layer with copies, hands every element to the expansion and
    // returns the output in order.
    std::vector<Piece> Expand(int mode, const AffineXform* xf = nullptr, int* changedCount = nullptr)
    {
        LayerScope scope;
        scopeInit(&design_, layer_, &scope);
        ElementQuery* q = nullptr;
        queryOpen(&scope, nullptr, 0.005f, nullptr, 0, xf ? xf : xformIdentity(), true, &q);
        q->markerMode = 0;
        std::vector<Piece> out;
        DesignElement* e = nullptr;
        int changes = 0;
        while ((q = queryNext(&q, &e)) != nullptr) {
            int changed = 0;
            ruleExpandElement(&design_, q, mode, 0, &e, &changed, 0, nullptr);
            changes += changed;
            Collect(&e, &out);
        }
        if (changedCount)
            *changedCount = changes;
        return out;
    }
    static void Collect(DesignElement** list, std::vector<Piece>* out)
    {
        for (DesignElement* p = *list; p; p = p->next) {
            const Segment& s = p->line.seg;
            out->push_back({p->lineType, s.start, s.end, s.length, s.radius > 0});
        }
        elemFreeList(list);
    }
    Design design_{};
    LayerNode* layer_ = nullptr;
};

void ExpectNear(const Point2& p, float x, float y, const std::string& what)
{
    EXPECT_NEAR(p.x, x, 2e-3) << what;
    EXPECT_NEAR(p.y, y, 2e-3) << what;
}

TEST_F(Expansion, StaggeredPerforationClipsTheLastPeriod)
{
    Rule(1, {{"TCODE", 45}, {"GENTP", 1}, {"SPERF", 4}, {"WIDTH", 2}, {"CUTLEN", 1}});
    Add(line(0, 0, 10, 0, 100, 45));
    // k = (2 - 1) / 2 = 0.5: pieces (0.5..1.5, -1) and (2.5..3.5, +1) per period.
    std::vector<Piece> out = Expand(RULE_MODE_EXPAND);
    std::vector<std::pair<float, float>> want = {
        {0.5f, 1.5f}, {2.5f, 3.5f}, {4.5f, 5.5f}, {6.5f, 7.5f}, {8.5f, 9.5f}};
    ASSERT_EQ(out.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(out[i].lineType, 1);
        ExpectNear(out[i].a, want[i].first, i % 2 ? 1.f : -1.f, "start " + std::to_string(i));
        ExpectNear(out[i].b, want[i].second, i % 2 ? 1.f : -1.f, "end " + std::to_string(i));
    }
}

TEST_F(Expansion, LastPeriodIsCutAtTheLineEnd)
{
    Rule(1, {{"TCODE", 45}, {"GENTP", 1}, {"SPERF", 4}, {"WIDTH", 2}, {"CUTLEN", 1.8f}});
    Add(line(0, 0, 10, 0, 100, 45));
    // k = 0.1: the period at 8 would reach 11.9; its second piece (10.1..11.9) is
    // gone, its first (8.1..9.9) stays.
    std::vector<Piece> out = Expand(RULE_MODE_EXPAND);
    ASSERT_EQ(out.size(), 5u);
    ExpectNear(out[4].a, 8.1f, -1, "last start");
    ExpectNear(out[4].b, 9.9f, -1, "last end");
    for (const Piece& p : out)
        EXPECT_LE(p.b.x, 10.0f + 1e-3);
}

TEST_F(Expansion, WaveRunContinuesAcrossSmallBends)
{
    Rule(1, {{"TCODE", 50}, {"GENTP", 2}, {"WAVE", 8}, {"WIDTH", 2}});
    struct Case {
        float degrees;
        size_t pieces;
        bool restarts;
    } cases[] = {{10, 3, false}, {30, 4, true}};
    for (const Case& c : cases) {
        nodeFreeTree(&layer_);
        layer_ = layerNewNamed("L1");
        double a = c.degrees * M_PI / 180;
        Add(line(0, 0, 6, 0, 100, 50));
        Add(line(6, 0, static_cast<float>(6 + 10 * std::cos(a)), static_cast<float>(10 * std::sin(a)), 200,
                 50));
        std::vector<Piece> out = Expand(RULE_MODE_EXPAND);
        // One run of length 16: half-waves at 0, 4, 8, 12 (the one at 4 split
        // across the joint). Two runs: 0, 4 (cut at 6) | 0, 4 (cut at 10 ... ) on the second.
        ASSERT_GE(out.size(), c.pieces) << c.degrees;
        // The piece that starts on the second line at its start point exists
        // only when the wave restarts there.
        bool startsAtJoint = false;
        for (const Piece& p : out)
            if (std::fabs(p.a.x - 6) < 2e-3 && std::fabs(p.a.y) < 2e-3)
                startsAtJoint = true;
        EXPECT_EQ(startsAtJoint, c.restarts) << c.degrees;
        for (const Piece& p : out)
            EXPECT_EQ(p.lineType, 1);
    }
}

TEST_F(Expansion, ThirdLineAtTheJointBreaksTheRun)
{
    Rule(1, {{"TCODE", 50}, {"GENTP", 2}, {"WAVE", 8}, {"WIDTH", 2}});
    Add(line(0, 0, 6, 0, 100, 50));
    Add(line(6, 0, 16, 0, 200, 50));
    Add(line(6, 5, 6, 0.5f, 300, 1));  // ends 0.5 from the joint
    std::vector<Piece> out = Expand(RULE_MODE_EXPAND);
    bool startsAtJoint = false;
    for (const Piece& p : out)
        if (std::fabs(p.a.x - 6) < 2e-3 && std::fabs(p.a.y) < 2e-3 && p.lineType == 1 && p.arc)
            startsAtJoint = true;
    EXPECT_TRUE(startsAtJoint);
}

TEST_F(Expansion, RetypeModeAndMissingRules)
{
    Rule(1, {{"TCODE", 50}, {"GENTP", 2}, {"WAVE", 8}, {"WIDTH", 2}});
    Add(line(0, 0, 10, 0, 100, 50));
    Add(line(0, 5, 10, 5, 200, 60));  // no rule 60: stays
    Add(line(0, 9, 10, 9, 300, 3));
    int changes = 0;
    std::vector<Piece> out = Expand(RULE_MODE_RETYPE, nullptr, &changes);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].lineType, 2);
    EXPECT_EQ(out[1].lineType, 60);
    EXPECT_EQ(out[2].lineType, 3);
    EXPECT_EQ(changes, 1);
}

TEST_F(Expansion, TackBreak)
{
    Rule(1, {{"TCODE", 55}, {"GENTP", 1}, {"TACKBR", 2}, {"TACKL", 1}, {"TACKR", 0}, {"WIDTH", 2}});
    Add(line(0, 0, 10, 0, 100, 55));
    std::vector<Piece> out = Expand(RULE_MODE_EXPAND);
    ASSERT_EQ(out.size(), 4u);
    ExpectNear(out[0].a, 0, 0, "before gap");
    ExpectNear(out[0].b, 4, 0, "before gap end");
    ExpectNear(out.back().a, 6, 0, "after gap");
    ExpectNear(out.back().b, 10, 0, "after gap end");
    for (int i : {1, 2}) {
        EXPECT_NEAR(out[i].length, 1, 1e-4);
        EXPECT_NEAR(out[i].b.y, 1, 1e-4);  // to the left
        EXPECT_EQ(out[i].lineType, 1);
    }
    ExpectNear(out[1].a, 4, 0, "tack 1");
    ExpectNear(out[2].a, 6, 0, "tack 2");
}

TEST_F(Expansion, TackBreakOnBezierAndSideBevel)
{
    Rule(1, {{"TCODE", 55}, {"GENTP", 1}, {"TACKBR", 2}, {"TACKL", 1}, {"TACKR", 1}, {"WIDTH", 2}});
    Rule(2, {{"TCODE", 56}, {"GENTP", 3}, {"SIDBEV", 1}, {"WIDTH", 1}});
    DesignElement* bez = nullptr;
    elemNew(&bez, ELEM_BEZIER);
    bez->orderKey = 100;
    bez->lineType = 55;
    bez->bezier.p[0] = {0, 0};
    bez->bezier.p[1] = {10 / 3.0f, 0};
    bez->bezier.p[2] = {20 / 3.0f, 0};
    bez->bezier.p[3] = {10, 0};
    Add(bez);
    Add(line(0, 20, 10, 20, 200, 56));
    LayerScope scope;
    scopeInit(&design_, layer_, &scope);
    ElementQuery* q = nullptr;
    queryOpen(&scope, nullptr, 0.005f, nullptr, 0, xformIdentity(), true, &q);
    q->markerMode = 0;
    DesignElement* e = nullptr;
    DesignElement* all = nullptr;
    while ((q = queryNext(&q, &e)) != nullptr) {
        int changed = 0;
        ruleExpandElement(&design_, q, RULE_MODE_BEVEL, 0, &e, &changed, 0, nullptr);
        elemConcat(e, &all);
        e = nullptr;
    }
    // Mode 102 leaves the tack break re-typed only; the side bevel's run comes
    // back as plain lines.
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->kind, ELEM_BEZIER);
    EXPECT_EQ(all->lineType, 1);
    ASSERT_NE(all->next, nullptr);
    EXPECT_EQ(all->next->lineType, 1);
    EXPECT_EQ(all->next->next, nullptr);
    elemFreeList(&all);

    // Mode 101: the Bezier splits around its middle with four tacks of 1.
    std::vector<Piece> out;
    {
        LayerScope scope2;
        scopeInit(&design_, layer_, &scope2);
        queryOpen(&scope2, nullptr, 0.005f, nullptr, 0, xformIdentity(), true, &q);
        q->markerMode = 0;
        while ((q = queryNext(&q, &e)) != nullptr) {
            int changed = 0;
            ruleExpandElement(&design_, q, RULE_MODE_EXPAND, 0, &e, &changed, 0, nullptr);
            for (DesignElement* p = e; p; p = p->next)
                if (p->kind == ELEM_BEZIER) {
                    out.push_back({p->lineType, p->bezier.p[0], p->bezier.p[3], 0, false});
                } else if (p->line.seg.start.y < 10) {
                    out.push_back(
                        {p->lineType, p->line.seg.start, p->line.seg.end, p->line.seg.length, false});
                }
            elemFreeList(&e);
        }
    }
    ASSERT_EQ(out.size(), 4u);  // before, two tacks (both sides meet: |W - p| = 0), after
    ExpectNear(out[0].b, 4, 0, "bezier before gap");
    ExpectNear(out.back().a, 6, 0, "bezier after gap");
    EXPECT_NEAR(out[1].length, 2, 1e-3);
    EXPECT_NEAR(out[1].a.x, 4, 1e-3);
    EXPECT_NEAR(out[2].a.x, 6, 1e-3);
}

TEST_F(Expansion, MirroringQueryMirrorsThePattern)
{
    Rule(1, {{"TCODE", 45}, {"GENTP", 1}, {"SPERF", 4}, {"WIDTH", 2}, {"CUTLEN", 1}});
    Add(line(0, 0, 8, 0, 100, 45));
    AffineXform flip = {0, 0, 1, 0, 0, -1};  // y mirrored; the line stays on y = 0
    std::vector<Piece> plain = Expand(RULE_MODE_EXPAND);
    std::vector<Piece> mirrored = Expand(RULE_MODE_EXPAND, &flip);
    ASSERT_EQ(plain.size(), mirrored.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        ExpectNear(mirrored[i].a, plain[i].a.x, -plain[i].a.y, "mirrored " + std::to_string(i));
    }
    AffineXform twice = {0, 0, 2, 0, 0, 2};
    std::vector<Piece> scaled = Expand(RULE_MODE_EXPAND, &twice);
    ASSERT_EQ(scaled.size(), plain.size());
    ExpectNear(scaled[0].a, 1, -2, "scaled");
}

TEST_F(Expansion, DegenerateRulesAndLongLinesReturnAtOnce)
{
    Rule(1, {{"TCODE", 41}, {"GENTP", 1}, {"CUT", 0}, {"GAP", 0}, {"LAND", 0}});
    Rule(2, {{"TCODE", 42}, {"GENTP", 2}, {"WAVE", 8}, {"WIDTH", 2}});
    Add(line(0, 0, 10, 0, 100, 41));
    Add(line(0, 5, 1e7f, 5, 200, 42));
    std::vector<Piece> out = Expand(RULE_MODE_EXPAND);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].lineType, 1);
    EXPECT_EQ(out[1].lineType, 2);
}

// The bound on a whole design: parallel lines (each a run of its own) of
// one rule, expanded through one query. Designs of real proportions stay
// far inside it; fine patterns on long lines pass it, and then the design
// is marked, what it expanded stays within the bound, and the lines past
// it keep their generic type instead of their pattern.
TEST_F(Expansion, DesignBoundRefusesWhatExpandsTooFar)
{
    using Fields = std::vector<std::pair<std::string, float>>;
    struct Case {
        const char* what;
        Fields rule;
        int lines;
        float length;
        bool tooFar;
    };
    const Case cases[] = {
        {"waves of 8 on 40 mm lines", {{"WAVE", 8}, {"WIDTH", 2}}, 10, 40, false},
        {"waves of 1 on two 2 m lines", {{"WAVE", 1}, {"WIDTH", 2}}, 2, 2000, false},
        {"tack breaks", {{"TACKBR", 2}, {"TACKL", 1}, {"TACKR", 1}, {"WIDTH", 1}}, 200, 50, false},
        {"waves of 0.1 on 3 m lines", {{"WAVE", 0.1f}, {"WIDTH", 0.05f}}, 3, 3000, true},
        {"perforations of 0.2 on 1 m lines", {{"SPERF", 0.2f}, {"WIDTH", 0.1f}, {"CUTLEN", 0.05f}}, 30, 1000,
         true},
        {"zippers of 0.2 on 1 m lines",
         {{"ZIPPER", 0.2f}, {"BASE", 0.08f}, {"RUN", 0.06f}, {"WIDTH", 0.1f}},
         20,
         1000,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        design_ = Design{};
        SetUp();
        Fields fields = {{"TCODE", 50}, {"GENTP", 1}};
        fields.insert(fields.end(), c.rule.begin(), c.rule.end());
        Rule(1, fields);
        for (int i = 0; i < c.lines; ++i)
            Add(line(0, 10.0f * i, c.length, 10.0f * i, static_cast<int16_t>(100 + i), 50));
        std::vector<Piece> out = Expand(RULE_MODE_EXPAND);
        EXPECT_EQ(c.tooFar, ruleExpandsTooFar(&design_));
        const int64_t bound = RULE_DESIGN_PIECES_BASE + int64_t(RULE_PIECES_PER_LINE) * c.lines;
        EXPECT_EQ(bound, ruleExpansionBudget(&design_));
        EXPECT_LE(int64_t(out.size()), bound);
        EXPECT_LE(design_.rulePieces, bound);
        int wholeLines = 0;
        for (const Piece& p : out)
            if (p.lineType == 1 && std::fabs(p.length - c.length) < 1e-2f)
                ++wholeLines;
        if (c.tooFar) {
            EXPECT_GT(wholeLines, 0) << "lines past the bound keep their generic type";
        } else {
            EXPECT_GT(out.size(), size_t(c.lines));  // laid out
            EXPECT_EQ(0, wholeLines);
        }
    }
    ruleResetExpansion(&design_);
    EXPECT_FALSE(ruleExpandsTooFar(&design_));
    EXPECT_EQ(0, design_.rulePieces);
    EXPECT_EQ(RULE_DESIGN_PIECES_BASE, ruleExpansionBudget(&design_));
    EXPECT_EQ(0, ruleExpansionBudget(nullptr));
    EXPECT_FALSE(ruleExpandsTooFar(nullptr));
}

TEST_F(Expansion, CutRuleSpreadsCutsEvenly)
{
    // CUT 3, GAP 1, LAND 0, line 10: n = trunc((10 - 3 + .005) / 4) + 1 = 2,
    // f = (10 - 8 + 1) / 2 = 1.5: cuts 1.5..4.5 and 5.5..8.5.
    Rule(1, {{"TCODE", 41}, {"GENTP", 1}, {"CUT", 3}, {"GAP", 1}, {"LAND", 0}});
    Add(line(0, 0, 10, 0, 100, 41));
    std::vector<Piece> out = Expand(RULE_MODE_EXPAND);
    ASSERT_EQ(out.size(), 2u);
    ExpectNear(out[0].a, 1.5f, 0, "first cut");
    ExpectNear(out[0].b, 4.5f, 0, "first cut end");
    ExpectNear(out[1].a, 5.5f, 0, "second cut");
    ExpectNear(out[1].b, 8.5f, 0, "second cut end");
}

TEST_F(Expansion, CutRulePhases)
{
    // CUT 3, GAP 1 on a line of 10. Negative land spread: n = trunc((10 - 2 -
    // 3 + .005) / 4) + 2 = 3, f = (10 - 12 + 1) / 2 = -0.5, both end cuts
    // overhang and are cut at the ends. Land end 1 with land 2: cuts from 2.
    struct Case {
        float land;
        float landEnd;
        std::vector<std::pair<float, float>> cuts;
    } cases[] = {
        {-1, 0, {{0, 2.5f}, {3.5f, 6.5f}, {7.5f, 10}}},
        {2, 1, {{2, 5}, {6, 9}}},
        {-1, 1, {{0, 1}, {2, 5}, {6, 9}}},
    };
    for (const Case& c : cases) {
        ruleFreeList(&design_.ruleTypes);
        dvarFreeTree(design_.vars);
        design_.vars = nullptr;
        nodeFreeTree(&layer_);
        layer_ = layerNewNamed("L1");
        Rule(1,
             {{"TCODE", 41}, {"GENTP", 1}, {"CUT", 3}, {"GAP", 1}, {"LAND", c.land}, {"LANEND", c.landEnd}});
        Add(line(0, 0, 10, 0, 100, 41));
        std::vector<Piece> out = Expand(RULE_MODE_EXPAND);
        ASSERT_EQ(out.size(), c.cuts.size()) << c.land << " " << c.landEnd;
        for (size_t i = 0; i < out.size(); ++i) {
            ExpectNear(out[i].a, c.cuts[i].first, 0, "cut start");
            ExpectNear(out[i].b, c.cuts[i].second, 0, "cut end");
        }
    }
}

TEST_F(Expansion, PendingRunIsFlushedAtTheEnd)
{
    Rule(1, {{"TCODE", 50}, {"GENTP", 2}, {"WAVE", 8}, {"WIDTH", 2}});
    Add(line(0, 0, 8, 0, 100, 50));
    LayerScope scope;
    scopeInit(&design_, layer_, &scope);
    ElementQuery* q = nullptr;
    queryOpen(&scope, nullptr, 0.005f, nullptr, 0, xformIdentity(), true, &q);
    q->markerMode = 0;
    DesignElement* e = nullptr;
    int empties = 0;
    std::vector<Piece> out;
    while ((q = queryNext(&q, &e)) != nullptr) {
        if (!e)
            ++empties;
        int changed = 0;
        ruleExpandElement(&design_, q, RULE_MODE_EXPAND, 0, &e, &changed, 0, nullptr);
        Collect(&e, &out);
    }
    EXPECT_EQ(empties, 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].arc);
    ExpectNear(out[1].b, 8, 0, "wave end");
}

TEST_F(Expansion, ZipperTeeth)
{
    Rule(1, {{"TCODE", 60}, {"GENTP", 1}, {"ZIPPER", 10}, {"BASE", 4}, {"RUN", 3}, {"WIDTH", 2}});
    Rule(2,
         {{"TCODE", 61}, {"GENTP", 1}, {"ZIPPER", 10}, {"BASE", 4}, {"RUN", 3}, {"WIDTH", 2}, {"BLEND", 1}});
    Add(line(0, 0, 20, 0, 100, 60));
    // Two teeth: flank from (x - 7, 2) down to (x - 4, 0), base to x; the
    // last base runs on to the line's end.
    std::vector<Piece> out = Expand(RULE_MODE_EXPAND);
    struct {
        Point2 a, b;
    } want[] = {{{0, 2}, {3, 0}}, {{3, 0}, {7, 0}}, {{10, 2}, {13, 0}}, {{13, 0}, {20, 0}}};
    ASSERT_EQ(out.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        ExpectNear(out[i].a, want[i].a.x, want[i].a.y, "zipper start " + std::to_string(i));
        ExpectNear(out[i].b, want[i].b.x, want[i].b.y, "zipper end " + std::to_string(i));
    }
    nodeFreeTree(&layer_);
    layer_ = layerNewNamed("L1");
    Add(line(0, 0, 20, 0, 100, 61));
    out = Expand(RULE_MODE_EXPAND);
    // With a blend of 1 each tooth is flank, fillet (radius 1) and base,
    // joined end to end; the fillet ends 3.697 before x on the axis.
    ASSERT_EQ(out.size(), 6u);
    EXPECT_TRUE(out[1].arc);
    EXPECT_NEAR(out[1].length, 1.0 * std::atan2(2.0, 3.0), 1e-3);
    ExpectNear(out[1].b, 7 - 3.6972f, 0, "fillet end");
    for (int i : {1, 2, 4, 5})
        ExpectNear(out[i].a, out[i - 1].b.x, out[i - 1].b.y, "joint " + std::to_string(i));
}

// ---- elemClipToBox -------------------------------------------------------------------

std::vector<DesignElement*> Clip(DesignElement* e, BBox box, DesignElement** list)
{
    *list = nullptr;
    elemClipToBox(e, &box, list);
    std::vector<DesignElement*> v;
    for (DesignElement* p = *list; p; p = p->next)
        v.push_back(p);
    return v;
}

TEST(ClipToBox, LinesArcsBeziersAndOtherKinds)
{
    DesignElement* list = nullptr;
    auto v = Clip(line(-5, 1, 15, 1), BBox{0, 0, 10, 10}, &list);
    ASSERT_EQ(v.size(), 1u);
    ExpectNear(v[0]->line.seg.start, 0, 1, "line start");
    ExpectNear(v[0]->line.seg.end, 10, 1, "line end");
    EXPECT_NEAR(v[0]->line.seg.length, 10, 1e-4);
    elemFreeList(&list);

    v = Clip(line(-5, 20, 15, 20), BBox{0, 0, 10, 10}, &list);
    EXPECT_TRUE(v.empty());

    // A half circle of radius 5 round (5, 0) from (10, 0) over the top to
    // (0, 0), clipped by the box x in [2, 8]: crosses x = 8 and x = 2.
    DesignElement* arc = layerfix::arc(5, 0, 5, 0, static_cast<float>(M_PI));
    v = Clip(arc, BBox{2, -1, 8, 10}, &list);
    ASSERT_EQ(v.size(), 1u);
    const Segment& s = v[0]->line.seg;
    EXPECT_NEAR(s.start.x, 8, 1e-3);
    EXPECT_NEAR(s.start.y, 4, 1e-3);
    EXPECT_NEAR(s.end.x, 2, 1e-3);
    EXPECT_NEAR(s.end.y, 4, 1e-3);
    double sweep = 2 * std::atan2(3.0, 4.0);
    EXPECT_NEAR(s.sweep, sweep, 1e-3);
    EXPECT_NEAR(s.length, 5 * sweep, 1e-3);
    elemFreeList(&list);

    // Clipped to y <= 3 instead, the same arc leaves two stretches.
    v = Clip(layerfix::arc(5, 0, 5, 0, static_cast<float>(M_PI)), BBox{-1, -1, 11, 3}, &list);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0]->line.seg.end.y, 3, 1e-3);
    EXPECT_NEAR(v[1]->line.seg.start.y, 3, 1e-3);
    elemFreeList(&list);

    // A Bezier across x = 5: its part left of the edge.
    DesignElement* bez = nullptr;
    elemNew(&bez, ELEM_BEZIER);
    bez->bezier.p[0] = {0, 0};
    bez->bezier.p[1] = {3, 4};
    bez->bezier.p[2] = {7, 4};
    bez->bezier.p[3] = {10, 0};
    v = Clip(bez, BBox{-1, -1, 5, 10}, &list);
    // Split at its top (the y extreme at t = 0.5, x = 5) and at the edge,
    // which here coincide: the pieces chain from (0, 0) to (5, 3).
    ASSERT_GE(v.size(), 1u);
    ASSERT_EQ(v[0]->kind, ELEM_BEZIER);
    ExpectNear(v[0]->bezier.p[0], 0, 0, "bezier start");
    EXPECT_NEAR(v.back()->bezier.p[3].x, 5, 1e-3);
    EXPECT_NEAR(v.back()->bezier.p[3].y, 3, 1e-3);
    for (size_t i = 1; i < v.size(); ++i)
        ExpectNear(v[i]->bezier.p[0], v[i - 1]->bezier.p[3].x, v[i - 1]->bezier.p[3].y, "joint");
    elemFreeList(&list);
    // Clipped by x in [2, 8] it crosses both edges: one piece between them.
    bez = nullptr;
    elemNew(&bez, ELEM_BEZIER);
    bez->bezier.p[0] = {0, 0};
    bez->bezier.p[1] = {3, 4};
    bez->bezier.p[2] = {7, 4};
    bez->bezier.p[3] = {10, 0};
    v = Clip(bez, BBox{2, -1, 8, 10}, &list);
    ASSERT_FALSE(v.empty());
    EXPECT_NEAR(v.front()->bezier.p[0].x, 2, 1e-3);
    EXPECT_NEAR(v.back()->bezier.p[3].x, 8, 1e-3);
    // x(t) = 3t(1-t)^2*3 + 3t^2(1-t)*7 + 10t^3: independent root at x = 2.
    {
        double lo = 0, hi = 0.5;
        for (int i = 0; i < 60; ++i) {
            double t = (lo + hi) / 2, x = 9 * t * (1 - t) * (1 - t) + 21 * t * t * (1 - t) + 10 * t * t * t;
            (x < 2 ? lo : hi) = t;
        }
        double t = lo, y = 12 * t * (1 - t) * (1 - t) + 12 * t * t * (1 - t);
        EXPECT_NEAR(v.front()->bezier.p[0].y, y, 1e-3);
    }
    elemFreeList(&list);

    // Texts and guides give nothing; groups pass unchanged.
    v = Clip(layerfix::text(1, 1), BBox{0, 0, 10, 10}, &list);
    EXPECT_TRUE(v.empty());
    v = Clip(layerfix::guide(1, 1, 1, 0), BBox{0, 0, 10, 10}, &list);
    EXPECT_TRUE(v.empty());
    DesignElement* group = elemNewGroup();
    std::memcpy(group->group.name, "G         ", 10);
    v = Clip(group, BBox{100, 100, 110, 110}, &list);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0], group);
    elemFreeList(&list);
}

}  // namespace
