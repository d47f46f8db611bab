// The fold interface end to end on small box design files written by the
// test builder: opening, computing with its checks, crease replacement in
// the opened design, base panel, folding, angles, panel geometry, recompute
// and cleanup.
#include "designlib/fold/foldiface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "designlib/planar/msplit.h"
#include "designlib/boxfile/boxkey.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/query.h"
#include "designlib/fold/basepanel.h"
#include "designlib/fold/panelsearch.h"
#include "designlib/fold/structlayer.h"
#include "designlib/fold/tri.h"
#include "designlib/doc/elemcurve.h"
#include "support/layer_builders.h"
#include "support/box_file_builder.h"
#include "support/temp_dir.h"

namespace {

using testsupport::BoxFileBuilder;

struct IfaceLine {
    float x0, y0, x1, y1;
    int type;
};

// A group of lines written as a layer of its own.
struct IfaceGroup {
    std::string name;
    int layerType;
    std::vector<IfaceLine> lines;
    int outerType;  // written inside a group "ITEM" of this type; -1 at the root
};

struct IfaceFile {
    std::vector<IfaceLine> lines;
    std::vector<IfaceGroup> groups;
    int keyedCrease = -1;  // index of a line written with item number keyedAs
    int keyedAs = 0;
    std::vector<std::pair<std::string, float>> numbers;        // in "FOLDA."
    std::vector<std::pair<std::string, std::string>> strings;  // in "FOLDA."
    std::vector<std::pair<std::string, float>> rootNumbers;
};

// A tray: base (0,0)-(100,60), walls 30 deep with their corners cut out,
// the four base edges creased.
std::vector<IfaceLine> ifaceTrayLines(int creaseType = 2)
{
    std::vector<IfaceLine> l = {
        {0, 0, 0, -30, 1},    {0, -30, 100, -30, 1}, {100, -30, 100, 0, 1}, {100, 0, 130, 0, 1},
        {130, 0, 130, 60, 1}, {130, 60, 100, 60, 1}, {100, 60, 100, 90, 1}, {100, 90, 0, 90, 1},
        {0, 90, 0, 60, 1},    {0, 60, -30, 60, 1},   {-30, 60, -30, 0, 1},  {-30, 0, 0, 0, 1},
    };
    l.push_back({0, 0, 100, 0, creaseType});
    l.push_back({100, 0, 100, 60, 2});
    l.push_back({100, 60, 0, 60, 2});
    l.push_back({0, 60, 0, 0, 2});
    return l;
}

std::string ifaceWrite(const IfaceFile &f)
{
    BoxFileBuilder b;
    int type = -1;
    auto put = [&](const IfaceLine &l) {
        if (l.type != type)
            b.LineType(l.type);
        type = l.type;
        b.Move(l.x0, l.y0);
        b.Line(l.x1, l.y1);
    };
    for (size_t i = 0; i < f.lines.size(); i++) {
        if (static_cast<int>(i) == f.keyedCrease)
            b.ItemNumber(f.keyedAs);
        put(f.lines[i]);
    }
    for (const IfaceGroup &g : f.groups) {
        if (g.outerType >= 0) {
            b.GroupType(g.outerType);
            b.BeginGroup("ITEM");
        }
        b.GroupType(g.layerType);
        b.BeginGroup(g.name);
        for (const IfaceLine &l : g.lines)
            put(l);
        b.EndGroup();
        if (g.outerType >= 0)
            b.EndGroup();
    }
    for (const auto &v : f.rootNumbers)
        b.VarNumber(v.first, v.second);
    if (!f.numbers.empty() || !f.strings.empty()) {
        b.BeginVarGroup("FOLDA.");
        for (const auto &v : f.numbers)
            b.VarNumber(v.first, v.second);
        for (const auto &v : f.strings)
            b.VarString(v.first, v.second);
        b.EndVarGroup();
    }
    return b.Finish();
}

// The tray with a fold table at 90 degrees naming its four creases (keys
// 1200 to 1500 at the root, as the engine names creases), and base-panel
// words listing all four.
IfaceFile ifaceTrayWithTable()
{
    IfaceFile f;
    f.lines = ifaceTrayLines();
    f.numbers.push_back({"NFOLDS", 4});
    for (int i = 1; i <= 4; i++) {
        f.numbers.push_back({"A" + std::to_string(i), 1.5707963f});
        char name[32];
        std::snprintf(name, sizeof name, "(,%d.00)", 11 + i);
        f.strings.push_back({"I" + std::to_string(i) + "$", name});
    }
    f.strings.push_back({"BASEF$", "1 2 3 4"});
    return f;
}

// Every element below the layer with the name of the layer holding it.
void ifaceElements(LayerNode *node, const std::string &layer,
                   std::vector<std::pair<DesignElement *, std::string>> *out)
{
    if (node == nullptr)
        return;
    if (node->type == NODE_LEAF) {
        if (node->element != nullptr)
            out->push_back({node->element, layer});
        return;
    }
    std::string here = layer;
    if (node->info != nullptr) {
        here = std::string(node->info->name, LAYER_NAME_LEN);
        here = here.substr(0, here.find_last_not_of(' ') + 1);
    }
    ifaceElements(node->left, here, out);
    ifaceElements(node->right, here, out);
}

int ifaceCountLayers(LayerNode *node, const char *name)
{
    if (node == nullptr || node->type == NODE_LEAF)
        return 0;
    int n = 0;
    if (node->info != nullptr) {
        std::string here(node->info->name, LAYER_NAME_LEN);
        n += here.substr(0, here.find_last_not_of(' ') + 1) == name;
    }
    return n + ifaceCountLayers(node->left, name) + ifaceCountLayers(node->right, name);
}

struct IfacePanel {
    std::vector<std::array<float, 3>> placed;
    std::vector<std::array<float, 3>> flat;
    std::vector<int32_t> placedTriangles;
    std::vector<int32_t> flatTriangles;
};

class FoldIfaceTest : public ::testing::Test {
protected:
    void SetUp() override { foldInit(&s); }
    void TearDown() override { foldCleanup(&s); }

    int open(const IfaceFile &f, FoldSession *session = nullptr, const char *name = "box.box")
    {
        std::string path = dir.file(name);
        testsupport::WriteFile(path, ifaceWrite(f));
        return foldOpen(session != nullptr ? session : &s, BOX_DESIGN_KEY, path.c_str());
    }

    static IfacePanel panel(FoldSession *session, int n)
    {
        IfacePanel p;
        PanelGeometry g;
        for (int placed : {1, 0}) {
            int count = foldGetPanelGeometry(session, n, placed, &g);
            EXPECT_EQ(count, g.triangleCount);
            auto &points = placed ? p.placed : p.flat;
            auto &triangles = placed ? p.placedTriangles : p.flatTriangles;
            for (int i = 0; i < g.pointCount; i++)
                points.push_back({g.points[3 * i], g.points[3 * i + 1], g.points[3 * i + 2]});
            triangles.assign(g.triangles, g.triangles + 3 * g.triangleCount);
            foldFreePanelGeometry(session, &g);
        }
        return p;
    }

    // The panel whose flat outline (x mirrored back) has its centre of
    // points nearest (x, y).
    int panelAround(float x, float y)
    {
        int best = 0;
        float bestDistance = 1e30f;
        for (int n = 1; n <= foldPanelCount(&s); n++) {
            IfacePanel p = panel(&s, n);
            float cx = 0, cy = 0;
            for (const auto &q : p.flat) {
                cx += -q[0];
                cy += q[1];
            }
            cx /= static_cast<float>(p.flat.size());
            cy /= static_cast<float>(p.flat.size());
            float d = std::hypot(cx - x, cy - y);
            if (d < bestDistance) {
                bestDistance = d;
                best = n;
            }
        }
        return best;
    }

    // Where the flat corner (x, y) of a panel is placed.
    void expectPlaced(int n, float x, float y, std::array<float, 3> want, const char *what)
    {
        IfacePanel p = panel(&s, n);
        for (size_t i = 0; i < p.flat.size(); i++)
            if (std::fabs(-p.flat[i][0] - x) < 1e-3 && std::fabs(p.flat[i][1] - y) < 1e-3) {
                for (int k = 0; k < 3; k++)
                    EXPECT_NEAR(p.placed[i][k], want[k], 1e-3)
                        << what << " (" << x << ", " << y << ") axis " << k;
                return;
            }
        ADD_FAILURE() << what << ": panel " << n << " has no corner (" << x << ", " << y << ")";
    }

    testsupport::TempDir dir;
    FoldSession s;
};

// ---- Open, compute, fold, geometry --------------------------------------------------

TEST_F(FoldIfaceTest, TrayFoldsFromTheBaseItsTableNames)
{
    ASSERT_EQ(open(ifaceTrayWithTable()), 1);
    ASSERT_EQ(foldCompute(&s), 0);
    ASSERT_EQ(foldPanelCount(&s), 5);
    int base = panelAround(50, 30);
    int bottom = panelAround(50, -15), right = panelAround(115, 30), top = panelAround(50, 75),
        left = panelAround(-15, 30);
    EXPECT_EQ(foldBasePanel(&s), base);
    EXPECT_EQ(foldBasePanel(&s), base) << "reported again, not chosen again";
    ASSERT_EQ(foldFromPanel(&s, base), 1);
    EXPECT_EQ(foldBasePanel(&s), base);

    struct Corner {
        int *panel;
        float x, y;
        std::array<float, 3> at90, at120;
    };
    const Corner corners[] = {
        {&base, 100, 60, {100, 60, 0}, {100, 60, 0}},       {&bottom, 0, -30, {0, 0, 30}, {0, -15, 25.981f}},
        {&top, 100, 90, {100, 60, 30}, {100, 75, 25.981f}}, {&left, -30, 60, {0, 60, 30}, {-15, 60, 25.981f}},
        {&right, 130, 0, {100, 0, 30}, {115, 0, 25.981f}},
    };
    for (const Corner &c : corners)
        expectPlaced(*c.panel, c.x, c.y, c.at90, "table angles");
    foldSetAllAngles(&s, 120);
    for (const Corner &c : corners)
        expectPlaced(*c.panel, c.x, c.y, c.at120, "120 degrees");
}

TEST_F(FoldIfaceTest, FlatGeometryIsTheOutlineMirroredWithTheSameTriangles)
{
    ASSERT_EQ(open(ifaceTrayWithTable()), 1);
    ASSERT_EQ(foldCompute(&s), 0);
    foldFromPanel(&s, foldBasePanel(&s));
    FoldPanel *fp = s.structure->panels;
    for (int n = 1; n <= foldPanelCount(&s); n++, fp = fp->next) {
        IfacePanel p = panel(&s, n);
        // The polygon is the outline's start points; its triangulation's
        // triangles come out with the first and third index exchanged.
        DesignElement *polygon = elemCopyList(fp->outline);
        fstructPanelOutline(polygon);
        std::vector<Point2> points;
        for (DesignElement *e = polygon; e != nullptr; e = e->next) {
            Point2 q;
            elemStart(e, &q);
            points.push_back(q);
        }
        elemFreeList(&polygon);
        int count = 0;
        int32_t *own = fstructTriangulate(points.data(), static_cast<int>(points.size()), 0, &count);
        ASSERT_EQ(p.flat.size(), points.size()) << n;
        ASSERT_EQ(p.placed.size(), points.size()) << n;
        for (size_t i = 0; i < points.size(); i++) {
            EXPECT_EQ(p.flat[i][0], -points[i].x) << n;
            EXPECT_EQ(p.flat[i][1], points[i].y) << n;
            EXPECT_EQ(p.flat[i][2], 0.0f) << n;
        }
        ASSERT_EQ(p.flatTriangles.size(), static_cast<size_t>(3 * count)) << n;
        EXPECT_EQ(p.flatTriangles, p.placedTriangles) << n;
        for (int t = 0; t < count; t++) {
            EXPECT_EQ(p.flatTriangles[3 * t], own[3 * t + 2]);
            EXPECT_EQ(p.flatTriangles[3 * t + 1], own[3 * t + 1]);
            EXPECT_EQ(p.flatTriangles[3 * t + 2], own[3 * t]);
        }
        std::free(own);
        // Two rectangles of 4 points: 2 triangles each.
        EXPECT_EQ(count, 2) << n;
    }
}

TEST_F(FoldIfaceTest, WithoutFoldTableEveryFoldStandsAtTheInterfacesRightAngle)
{
    IfaceFile f;
    f.lines = ifaceTrayLines(8);  // the bottom wall's crease reversed
    ASSERT_EQ(open(f), 1);
    ASSERT_EQ(foldCompute(&s), 0);
    EXPECT_EQ(foldBasePanel(&s), 0);
    foldSetAllAngles(&s, 90);
    int base = panelAround(50, 30);
    ASSERT_EQ(foldFromPanel(&s, base), 1);
    int reversed = 0;
    for (const FoldLine *l = s.structure->folds; l != nullptr; l = l->next) {
        EXPECT_FALSE(l->open);
        if (l->reversed) {
            reversed++;
            EXPECT_EQ(l->angle, -1.5707961f);
        } else {
            EXPECT_EQ(l->angle, 1.5707961f);
        }
    }
    EXPECT_EQ(reversed, 1);
    // The reversed crease folds its wall below the base.
    expectPlaced(panelAround(50, -15), 0, -30, {0, 0, -30}, "reversed wall");
    expectPlaced(panelAround(50, 75), 0, 90, {0, 60, 30}, "plain wall");
}

TEST(FoldIfaceAngle, ReversedFoldsStoreTheAngleNegated)
{
    struct Case {
        int reversed;
        float radians;
        float stored;
    };
    const Case cases[] = {
        {0, 1.5f, 1.5f}, {1, 1.5f, -1.5f}, {0, 0.0f, 0.0f}, {1, 0.0f, -0.0000001f}, {1, -2.0f, 2.0f},
    };
    for (const Case &c : cases) {
        FoldLine fold = {};
        fold.reversed = static_cast<uint8_t>(c.reversed);
        foldSetAngle(&fold, c.radians);
        EXPECT_EQ(fold.angle, c.stored) << c.reversed << " " << c.radians;
    }
}

// ---- Gap settings --------------------------------------------------------------------

TEST_F(FoldIfaceTest, GapSettingsComeFromTheDesignWithDefaults)
{
    struct Case {
        bool fix, extend;
        float closeGaps, extendCreases;
        int result;
    };
    const Case cases[] = {
        {false, false, 1.5625f, 8.0f, 0},
        {true, false, 0.75f, 8.0f, 0},
        {false, true, 1.5625f, 3.0f, 0},
        {true, true, 0.75f, 3.0f, 1},
    };
    for (const Case &c : cases) {
        FoldSession t;
        foldInit(&t);
        IfaceFile f;
        f.lines = ifaceTrayLines();
        if (c.fix)
            f.numbers.push_back({"FIXGAP", 0.75f});
        if (c.extend)
            f.numbers.push_back({"EXTCR", 3.0f});
        if (!c.fix && !c.extend)
            f.numbers.push_back({"NFOLDS", 0});
        ASSERT_EQ(open(f, &t), 1);
        float closeGaps = -1, extendCreases = -1;
        EXPECT_EQ(foldReadGapSettings(&t, &closeGaps, &extendCreases), c.result);
        EXPECT_EQ(closeGaps, c.closeGaps);
        EXPECT_EQ(extendCreases, c.extendCreases);
        ASSERT_NE(t.foldDesign, nullptr);
        EXPECT_EQ(t.foldDesign->fold->closeGaps, c.closeGaps);
        EXPECT_EQ(t.foldDesign->fold->extendCreases, c.extendCreases);
        foldCleanup(&t);
    }
    // A compute without a fold document reads them itself.
    ASSERT_EQ(open(ifaceTrayWithTable()), 1);
    EXPECT_EQ(s.foldDesign, nullptr);
    EXPECT_EQ(foldCompute(&s), 0);
    ASSERT_NE(s.foldDesign, nullptr);
    EXPECT_EQ(s.foldDesign->fold->closeGaps, 1.5625f);
    EXPECT_EQ(s.foldDesign->fold->extendCreases, 8.0f);
}

// ---- Crease replacement ------------------------------------------------------------

TEST_F(FoldIfaceTest, CreasesWithPiecesBecomeLayersOfThem)
{
    IfaceFile f = ifaceTrayWithTable();
    f.numbers.push_back({"EXTCR", 8});
    ASSERT_EQ(open(f), 1);
    ASSERT_EQ(foldCompute(&s), 0);
    std::vector<std::pair<DesignElement *, std::string>> all;
    ifaceElements(s.design->root, "", &all);
    int pieces = 0;
    for (const auto &e : all) {
        EXPECT_LT(e.first->lineType, 30000);
        if (!faceIsStraightCrease(e.first))
            continue;
        pieces++;
        // Each piece sits in "CR<key>" under its crease's key, styled as it.
        EXPECT_EQ(e.second.rfind("CR", 0), 0u) << e.second;
        EXPECT_EQ(e.first->lineType, 2);
    }
    EXPECT_EQ(pieces, 4);
    for (int key : {1200, 1300, 1400, 1500}) {
        std::string name = "CR" + std::to_string(key);
        EXPECT_EQ(ifaceCountLayers(s.design->root, name.c_str()), 1) << name;
        LayerNode *layer = layerFind(s.design, s.design->root, name.c_str());
        ASSERT_NE(layer, nullptr) << name;
        EXPECT_EQ(layer->lowKey, key);
    }
    // The cuts are untouched.
    int cuts = 0;
    for (const auto &e : all)
        cuts += e.first->lineType == 1 && e.second.empty();
    EXPECT_EQ(cuts, 12);
}

TEST_F(FoldIfaceTest, CreasesWithoutPiecesAndCutsSharingAKeyStay)
{
    IfaceFile f;
    f.lines = ifaceTrayLines();
    // The top crease drawn in two halves 3 mm apart: the build joins them
    // into one piece lying between them.
    f.lines[14] = {100, 60, 51.5f, 60, 2};
    f.lines.push_back({48.5f, 60, 0, 60, 2});
    // The left crease written with the key of the bottom wall's cut.
    f.keyedCrease = 15;
    f.keyedAs = 100;
    // A crease in a layer the structure leaves out (type 900), which a
    // query of the design's layers still visits.
    f.groups.push_back({"NOTES", 900, {{200, 0, 260, 0, 2}}, 1});
    ASSERT_EQ(open(f), 1);
    {
        std::vector<std::pair<DesignElement *, std::string>> before;
        ifaceElements(s.design->root, "", &before);
        int sharing = 0, notes = 0;
        for (const auto &e : before) {
            sharing += e.first->orderKey == 100 && e.second.empty();
            notes += e.second == "NOTES";
        }
        ASSERT_EQ(sharing, 2) << "a cut and a crease share key 100";
        ASSERT_EQ(notes, 1);
    }
    ASSERT_EQ(foldCompute(&s), 0);
    ASSERT_EQ(foldPanelCount(&s), 5);

    std::vector<std::pair<DesignElement *, std::string>> all;
    ifaceElements(s.design->root, "", &all);
    int halves = 0, notes = 0, cutAt100 = 0, replaced = 0;
    for (const auto &e : all) {
        const Segment &g = e.first->line.seg;
        if (faceIsStraightCrease(e.first) && e.second.empty() && g.start.y == 60 && g.end.y == 60)
            halves++;
        if (e.second == "NOTES" && faceIsStraightCrease(e.first))
            notes++;
        if (e.first->lineType == 1 && e.first->orderKey == 100 && g.start.x == 0 && g.start.y == -30 &&
            g.end.x == 100)
            cutAt100++;
        if (e.second == "CR100")
            replaced++;
    }
    EXPECT_EQ(halves, 2) << "both halves of a joined crease";
    EXPECT_EQ(notes, 1) << "the crease of a layer left out";
    EXPECT_EQ(cutAt100, 1) << "the cut with the crease's key";
    EXPECT_EQ(replaced, 1) << "the crease keyed 100 replaced by its piece";
}

TEST_F(FoldIfaceTest, MirroredDesignGetsItsPiecesBackOnItsOwnCreases)
{
    IfaceFile f;
    f.lines = ifaceTrayLines();
    f.rootNumbers.push_back({"SIDE", -1});
    ASSERT_EQ(open(f), 1);
    ASSERT_EQ(foldCompute(&s), 0);
    std::vector<std::pair<DesignElement *, std::string>> all;
    ifaceElements(s.design->root, "", &all);
    int pieces = 0;
    for (const auto &e : all) {
        if (!faceIsStraightCrease(e.first))
            continue;
        pieces++;
        ASSERT_EQ(e.second.rfind("CR", 0), 0u) << e.second;
        // Every piece lies on the base's edges as drawn, x not mirrored.
        const Segment &g = e.first->line.seg;
        for (Point2 p : {g.start, g.end}) {
            EXPECT_GE(p.x, -0.01f);
            EXPECT_LE(p.x, 100.01f);
            EXPECT_TRUE(std::fabs(p.x) < 0.01f || std::fabs(p.x - 100) < 0.01f || std::fabs(p.y) < 0.01f ||
                        std::fabs(p.y - 60) < 0.01f);
        }
    }
    EXPECT_EQ(pieces, 4);
}

// ---- Failed computes --------------------------------------------------------------------

TEST_F(FoldIfaceTest, TwoMillimetreGapLeavesNoStructure)
{
    IfaceFile f;
    f.lines = ifaceTrayLines();
    f.lines[1] = {0, -30, 49, -30, 1};
    f.lines.push_back({51, -30, 100, -30, 1});
    ASSERT_EQ(open(f), 1);
    EXPECT_EQ(foldCompute(&s), 10);
    EXPECT_EQ(s.structure, nullptr);
    EXPECT_EQ(foldPanelCount(&s), 0);
    EXPECT_EQ(foldBasePanel(&s), 0);
    EXPECT_EQ(foldFromPanel(&s, 1), 0);
    foldSetAllAngles(&s, 90);
    PanelGeometry g = {7, 7, nullptr, nullptr};
    EXPECT_EQ(foldGetPanelGeometry(&s, 1, 1, &g), 0);
    EXPECT_EQ(g.pointCount, 0);
    EXPECT_EQ(g.points, nullptr);

    // One type-3 circle, in list 3 only, centred on the gap: the open end of
    // the outline and the gap wider than the closing distance are one place.
    int open3 = 0;
    for (const DesignElement *e = s.resultLists[2]; e != nullptr; e = e->next) {
        EXPECT_EQ(e->lineType, 3);
        EXPECT_NEAR(e->line.seg.centre.x, 50, 0.1);
        EXPECT_NEAR(e->line.seg.centre.y, -30, 0.1);
        open3++;
    }
    EXPECT_EQ(open3, 1);
    for (int list = 0; list < 2; list++)
        for (const DesignElement *e = s.resultLists[list]; e != nullptr; e = e->next)
            EXPECT_NE(e->lineType, 3) << list;
    for (const DesignElement *e = fstructCreaseGapMarkers(); e != nullptr; e = e->next)
        EXPECT_FALSE(std::fabs(e->line.seg.centre.x - 50) < 0.01f &&
                     std::fabs(e->line.seg.centre.y + 30) < 0.01f);
}

// Six trays side by side in one layer: several pieces, so no structure,
// yet every crease is replaced by its pieces (removing and adding entries
// of one layer tree moves its leaves between node records).
TEST_F(FoldIfaceTest, ManyUpSheetKeepsNoStructureAndReplacesEveryCrease)
{
    IfaceFile f;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++)
            for (IfaceLine l : ifaceTrayLines()) {
                float dx = i * 200.0f, dy = j * 160.0f;
                f.lines.push_back({l.x0 + dx, l.y0 + dy, l.x1 + dx, l.y1 + dy, l.type});
            }
    ASSERT_EQ(open(f), 1);
    EXPECT_EQ(foldCompute(&s), 12);
    EXPECT_EQ(s.structure, nullptr);
    EXPECT_EQ(foldPanelCount(&s), 0);
    EXPECT_EQ(foldFromPanel(&s, 1), 0);
    EXPECT_EQ(foldBasePanel(&s), 0);

    std::vector<std::pair<DesignElement *, std::string>> all;
    ifaceElements(s.design->root, "", &all);
    int cuts = 0, pieces = 0;
    std::vector<std::string> layers;
    for (const auto &e : all) {
        EXPECT_LT(e.first->lineType, 30000);
        if (e.first->lineType == 1 && e.second.empty())
            cuts++;
        if (!faceIsStraightCrease(e.first))
            continue;
        pieces++;
        EXPECT_EQ(e.second.rfind("CR", 0), 0u) << e.second;
        layers.push_back(e.second);
    }
    EXPECT_EQ(cuts, 72);
    EXPECT_EQ(pieces, 24);
    std::sort(layers.begin(), layers.end());
    EXPECT_EQ(std::unique(layers.begin(), layers.end()), layers.end()) << "one layer per crease";
}

TEST(FoldIfaceDuplicates, MarkersRepeatingAResultCircleAreDropped)
{
    auto circle = [](float x, float y, float r, int type) {
        DesignElement *e = layerfix::line(x - 1, y, x + 1, y, 0, type);
        elemMakeMarkerCircle(e, r);
        return e;
    };
    DesignElement *results = nullptr;
    elemAppend(&results, circle(10, 10, 1.4f, 3));
    elemAppend(&results, circle(30, 10, 1.4f, 2));
    DesignElement *markers = nullptr;
    elemAppend(&markers, circle(10.004f, 9.996f, 1.405f, 3));  // same centre and radius
    elemAppend(&markers, circle(30, 10, 1.42f, 2));            // radius off by 0.02
    elemAppend(&markers, circle(50, 10, 1.4f, 2));             // elsewhere
    elemAppend(&markers, circle(30.01f, 10, 1.4f, 2));         // centre off by 0.01
    foldDropDuplicateArcs(results, &markers);
    std::vector<float> left;
    for (const DesignElement *e = markers; e != nullptr; e = e->next)
        left.push_back(e->line.seg.centre.x);
    EXPECT_EQ(left, (std::vector<float>{30, 50, 30.01f}));
    EXPECT_EQ(elemCount(results), 2) << "the result list is not changed";
    elemFreeList(&results);
    elemFreeList(&markers);

    // Within one list the first of each place stays.
    DesignElement *own = nullptr;
    elemAppend(&own, circle(10, 10, 1.4f, 3));
    elemAppend(&own, circle(30, 10, 1.4f, 3));
    elemAppend(&own, circle(10.004f, 9.996f, 1.405f, 3));  // repeats the first
    elemAppend(&own, circle(30, 10, 1.42f, 3));            // radius off by 0.02
    elemAppend(&own, circle(10, 10, 1.4f, 3));             // repeats the first
    foldDropRepeatedArcs(&own);
    std::vector<std::pair<float, float>> kept;
    for (const DesignElement *e = own; e != nullptr; e = e->next)
        kept.push_back({e->line.seg.centre.x, e->line.seg.radius});
    EXPECT_EQ(kept, (std::vector<std::pair<float, float>>{{10, 1.4f}, {30, 1.4f}, {30, 1.42f}}));
    elemFreeList(&own);
}

// A marker line of the bridge line's type goes with the repeats, whether
// it repeats anything or not; without a repeat nothing goes, and an element
// of another kind stays whatever its type.
TEST(FoldIfaceDuplicates, BridgeTypedMarkersGoOnlyWithARepeat)
{
    auto circle = [](float x, float r, int type) {
        DesignElement *e = layerfix::line(x - 1, 10, x + 1, 10, 0, type);
        elemMakeMarkerCircle(e, r);
        return e;
    };
    const struct {
        const char *what;
        bool withRepeat;
        std::vector<float> kept;  // centres x; the text (kind 3) as -1
    } cases[] = {
        {"a repeat", true, {50, -1}},
        {"no repeat", false, {50, 70, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DesignElement *results = circle(10, 1.4f, 3);
        DesignElement *markers = nullptr;
        if (c.withRepeat)
            elemAppend(&markers, circle(10, 1.4f, 3));
        elemAppend(&markers, circle(50, 1.4f, 2));
        elemAppend(&markers, circle(70, 1.4f, kLineTypeBridge));  // repeats nothing
        DesignElement *text = nullptr;
        elemNew(&text, ELEM_TEXT);
        text->lineType = kLineTypeBridge;
        elemAppend(&markers, text);
        foldDropDuplicateArcs(results, &markers);
        std::vector<float> kept;
        for (const DesignElement *e = markers; e != nullptr; e = e->next)
            kept.push_back(e->kind == ELEM_LINE ? e->line.seg.centre.x : -1);
        EXPECT_EQ(kept, c.kept);
        elemFreeList(&results);
        elemFreeList(&markers);
    }
}

// ---- Panel numbers, recompute, cleanup ----------------------------------------------

TEST_F(FoldIfaceTest, PanelNumbersOutsideTheStructureChangeNothing)
{
    ASSERT_EQ(open(ifaceTrayWithTable()), 1);
    ASSERT_EQ(foldCompute(&s), 0);
    int count = foldPanelCount(&s);
    for (int n : {0, -1, count + 1}) {
        PanelGeometry g = {3, 3, nullptr, nullptr};
        EXPECT_EQ(foldGetPanelGeometry(&s, n, 1, &g), 0) << n;
        EXPECT_EQ(g.pointCount, 0) << n;
        EXPECT_EQ(g.triangleCount, 0) << n;
        EXPECT_EQ(g.triangles, nullptr) << n;
        EXPECT_EQ(foldFromPanel(&s, n), 0) << n;
    }
    EXPECT_EQ(s.structure->basePanel, nullptr) << "no folding happened";
}

// The tray drawn in a layer of its own, as files have it: the crease layers
// that a compute adds at the root join the item filter's layers, which would
// hide a drawing made straight at the root from the next compute.
IfaceFile ifaceLayeredTrayWithTable()
{
    IfaceFile f = ifaceTrayWithTable();
    f.groups.push_back({"T", 0, f.lines, -1});
    f.lines.clear();
    for (auto &v : f.strings)
        if (v.second.rfind("(,", 0) == 0)
            v.second = "(T," + v.second.substr(2);
    return f;
}

TEST_F(FoldIfaceTest, RecomputeMatchesAFreshSession)
{
    ASSERT_EQ(open(ifaceLayeredTrayWithTable()), 1);
    ASSERT_EQ(foldCompute(&s), 0);
    int base = foldBasePanel(&s);
    ASSERT_GT(base, 0);
    foldFromPanel(&s, base);
    foldSetAllAngles(&s, 45);
    panel(&s, 1);  // triangles kept from here on
    s.foldDesign->fold->extendCreases = 4;
    ASSERT_EQ(foldCompute(&s), 0);
    // The choice was made once; the new structure has no base until folded.
    EXPECT_EQ(foldBasePanel(&s), 0);
    foldFromPanel(&s, 2);
    EXPECT_EQ(foldBasePanel(&s), 2);

    FoldSession fresh;
    foldInit(&fresh);
    IfaceFile f = ifaceLayeredTrayWithTable();
    f.numbers.push_back({"EXTCR", 4});
    f.numbers.push_back({"FIXGAP", 1.5625f});
    ASSERT_EQ(open(f, &fresh, "fresh.box"), 1);
    ASSERT_EQ(foldCompute(&fresh), 0);
    ASSERT_EQ(foldPanelCount(&s), foldPanelCount(&fresh));
    for (int n = 1; n <= foldPanelCount(&s); n++) {
        IfacePanel a = panel(&s, n), b = panel(&fresh, n);
        EXPECT_EQ(a.flat, b.flat) << n;
        EXPECT_EQ(a.flatTriangles, b.flatTriangles) << n;
        EXPECT_EQ(a.placedTriangles, b.placedTriangles) << n;
    }
    foldCleanup(&fresh);
    EXPECT_EQ(ifaceCountLayers(s.foldDesign->root, "UNFOLDED"), 1);
    EXPECT_EQ(ifaceCountLayers(s.foldDesign->root, "D1"), 1);
    EXPECT_EQ(ifaceCountLayers(s.foldDesign->root, "D2"), 0);
}

// Everything a compute gives and leaves: its code, the design's layers and
// elements (each with the path of layers holding it), the folds with their
// names, angles and panels, and every panel folded from the design's base.
struct IfaceComputeRecord {
    int code = -1;
    int base = 0;
    std::vector<std::string> design;
    std::vector<std::string> folds;
    std::vector<IfacePanel> panels;
};

void ifaceDesignRows(const LayerNode *node, const std::string &path, std::vector<std::string> *rows)
{
    if (node == nullptr)
        return;
    if (node->type == NODE_LEAF) {
        const DesignElement *e = node->element;
        if (e == nullptr)
            return;
        char row[200];
        const Segment &g = e->line.seg;
        std::snprintf(row, sizeof row, "%s kind %d type %d key %d (%g,%g)-(%g,%g)", path.c_str(), e->kind,
                      e->lineType, e->orderKey, g.start.x, g.start.y, g.end.x, g.end.y);
        rows->push_back(row);
        return;
    }
    std::string here = path;
    if (node->info != nullptr) {
        std::string name(node->info->name, LAYER_NAME_LEN);
        here += ":" + name.substr(0, name.find_last_not_of(' ') + 1) + "@" + std::to_string(node->lowKey);
        rows->push_back("layer " + here);
    }
    ifaceDesignRows(node->left, here, rows);
    ifaceDesignRows(node->right, here, rows);
}

// A tray whose fold table gives each crease its own angle, so that a fold
// that misses its entry (and stands flat) shows.
IfaceFile ifaceTrayWithOwnAngles(bool layered)
{
    IfaceFile f = layered ? ifaceLayeredTrayWithTable() : ifaceTrayWithTable();
    const float angles[] = {1.2f, 1.5707963f, 2.0f, 0.7f};
    for (auto &v : f.numbers)
        if (v.first.size() == 2 && v.first[0] == 'A')
            v.second = angles[v.first[1] - '1'];
    return f;
}

TEST_F(FoldIfaceTest, RecomputeGivesWhatTheFirstComputeGaveAtTheRootAndInALayer)
{
    for (bool layered : {false, true}) {
        SCOPED_TRACE(layered ? "layered" : "at the root");
        struct Held {
            Held() { foldInit(&s); }
            ~Held() { foldCleanup(&s); }
            FoldSession s;
        } held;
        FoldSession &t = held.s;
        ASSERT_EQ(open(ifaceTrayWithOwnAngles(layered), &t, layered ? "layered.box" : "root.box"), 1);
        auto record = [&](int base) {
            IfaceComputeRecord r;
            r.code = foldCompute(&t);
            r.base = base > 0 ? base : foldBasePanel(&t);
            ifaceDesignRows(t.design->root, "", &r.design);
            if (r.code != 0 || r.base <= 0)
                return r;
            foldFromPanel(&t, r.base);
            for (const FoldLine *l = t.structure->folds; l != nullptr; l = l->next) {
                char row[200];
                std::snprintf(row, sizeof row, "%s %.6f (%g,%g)-(%g,%g) panels %d %d open %d reversed %d",
                              l->name != nullptr ? l->name : "-", l->angle, l->start[0], l->start[1],
                              l->end[0], l->end[1], facePanelIndex(t.structure, l->panelA),
                              facePanelIndex(t.structure, l->panelB), l->open, l->reversed);
                r.folds.push_back(row);
            }
            for (int n = 1; n <= foldPanelCount(&t); n++)
                r.panels.push_back(panel(&t, n));
            return r;
        };
        IfaceComputeRecord first = record(0);
        ASSERT_EQ(first.code, 0);
        ASSERT_GT(first.base, 0);
        ASSERT_EQ(first.folds.size(), 4u);
        // The user's own angles, then a change of the gap settings, as the
        // fold wizard's Go Back does; the wizard keeps its base panel.
        foldSetAllAngles(&t, 45);
        t.foldDesign->fold->closeGaps = 2.5f;
        IfaceComputeRecord again = record(first.base);
        EXPECT_EQ(again.code, 0);
        EXPECT_EQ(again.design, first.design) << "the crease layers are found again, not added twice";
        EXPECT_EQ(again.folds, first.folds) << "names, table angles, hinges and panels";
        ASSERT_EQ(again.panels.size(), first.panels.size());
        for (size_t n = 0; n < first.panels.size(); n++) {
            EXPECT_EQ(again.panels[n].placed, first.panels[n].placed) << n + 1;
            EXPECT_EQ(again.panels[n].flat, first.panels[n].flat) << n + 1;
            EXPECT_EQ(again.panels[n].placedTriangles, first.panels[n].placedTriangles) << n + 1;
        }
        // And a third time: nothing piles up.
        IfaceComputeRecord third = record(first.base);
        EXPECT_EQ(third.design, first.design);
        EXPECT_EQ(third.folds, first.folds);
    }
}

TEST(FoldIfaceCleanup, SafeAfterInitOnlyAndAfterFailedOpens)
{
    testsupport::TempDir dir;
    std::string garbage = dir.file("garbage.box");
    testsupport::WriteFile(garbage, std::string(3000, 'x'));
    std::string tray = dir.file("tray.box");
    testsupport::WriteFile(tray, ifaceWrite(ifaceTrayWithTable()));
    std::string otherKey = BOX_DESIGN_KEY;
    otherKey[0] = otherKey[0] == '7' ? '8' : '7';

    FoldSession s;
    EXPECT_EQ(foldInit(&s), 1);
    foldCleanup(&s);

    struct Case {
        const char *what;
        std::string key, path;
    };
    const Case cases[] = {
        {"missing file", BOX_DESIGN_KEY, dir.file("none.box")},
        {"no design file", BOX_DESIGN_KEY, garbage},
        {"another key", otherKey, tray},
        {"short key", "7A3F", tray},
    };
    for (const Case &c : cases) {
        foldInit(&s);
        EXPECT_EQ(foldOpen(&s, c.key.c_str(), c.path.c_str()), 0) << c.what;
        EXPECT_EQ(s.design, nullptr) << c.what;
        EXPECT_EQ(foldCompute(&s), 6) << c.what;
        EXPECT_EQ(foldPanelCount(&s), 0) << c.what;
        foldCleanup(&s);
    }
    // A second open into a session that holds a design keeps the first.
    foldInit(&s);
    ASSERT_EQ(foldOpen(&s, BOX_DESIGN_KEY, tray.c_str()), 1);
    Design *first = s.design;
    EXPECT_EQ(foldOpen(&s, BOX_DESIGN_KEY, tray.c_str()), 0);
    EXPECT_EQ(s.design, first);
    foldCleanup(&s);
}

// Whole sessions one after another give every record back: LeakSanitizer
// checks the heap at exit, the pools are empty after each cleanup.
TEST(FoldIfaceCleanup, TwoHundredSessionsReturnEverything)
{
    testsupport::TempDir dir;
    std::string tray = dir.file("tray.box");
    testsupport::WriteFile(tray, ifaceWrite(ifaceTrayWithTable()));
    for (int i = 0; i < 200; i++) {
        FoldSession s;
        foldInit(&s);
        ASSERT_EQ(foldOpen(&s, BOX_DESIGN_KEY, tray.c_str()), 1);
        ASSERT_EQ(foldCompute(&s), 0);
        int base = foldBasePanel(&s);
        if (i % 2 == 0) {
            foldFromPanel(&s, base);
        } else {
            foldSetAllAngles(&s, 90);
            foldFromPanel(&s, 1);
        }
        for (int n = 1; n <= foldPanelCount(&s); n++)
            for (int placed : {0, 1}) {
                PanelGeometry g;
                foldGetPanelGeometry(&s, n, placed, &g);
                foldFreePanelGeometry(&s, &g);
            }
        if (i % 3 == 0)
            foldCompute(&s);
        foldCleanup(&s);
        EXPECT_EQ(foldLastBuild(), nullptr);
        EXPECT_EQ(fstructCreaseGapMarkers(), nullptr);
        EXPECT_EQ(fstructLineList(), nullptr);
        for (int pool = 0; pool < 3; pool++)
            EXPECT_EQ(foldPoolCount(pool), 0) << pool;
        EXPECT_EQ(nodePoolCount(), 0);
        EXPECT_EQ(layerInfoPoolCount(), 0);
        EXPECT_EQ(elemPoolCount(ELEM_LINE), 0);
    }
}

}  // namespace
