// Object-file design import through dsgnOpen: drawings are made with the
// drawing builder, written as object files and opened with DSGN_OPEN_QUICK (result 2,
// state mark 2). Checks the skeleton, the item series, object layers, unit
// handling, line styles, groups, fold data and the failure paths.
#include "designlib/objfile/objimport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "designlib/boxfile/boxkey.h"
#include "designlib/boxfile/dsgnopen.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/query.h"
#include "support/temp_dir.h"
#include "support/objdrawing_builder.h"

namespace {

using objbuild::DrawingBuilder;

// One reader serves the whole test. SetUp initialises it before TearDown closes it, so a test that
// opens nothing still ends with dsgnClose on an initialised reader. Open replaces its contents, so
// the helpers below look at the design of the latest Open.
class ObjImport : public ::testing::Test {
protected:
    void SetUp() override { dsgnInitReader(&reader_); }
    void TearDown() override { dsgnClose(&reader_); }
    int Open(DrawingBuilder& b, bool metric = true, int mode = DSGN_OPEN_QUICK)
    {
        // The flag has to be set before Write, because the importer learns the unit from the
        // written file and not from the builder.
        b.drawing()->metric = metric ? 1 : 0;
        std::string path = dir_.file("drawing.obj");
        EXPECT_EQ(b.Write(path, 700), 0);
        // Closing comes before the re-initialisation so that a test may call Open again without
        // losing track of what the reader still holds from the previous open.
        dsgnClose(&reader_);
        dsgnInitReader(&reader_);
        return dsgnOpen(&reader_, BOX_DESIGN_KEY, path.c_str(), mode);
    }
    Design* design() { return reader_.design; }
    float Number(const char* name)
    {
        // A start value that no test expects: if the lookup fails and leaves v alone, the caller's
        // own comparison fails as well.
        float v = -12345;
        EXPECT_TRUE(dvarGetNumber(design(), name, &v)) << name;
        return v;
    }
    std::string String(const char* name)
    {
        char text[512] = "";
        EXPECT_TRUE(dvarGetString(design(), name, text, sizeof text)) << name;
        return text;
    }
    // The elements directly in the layer (not in its sub-layers), in key order.
    static void Collect(const LayerNode* node, const LayerNode* start, std::vector<DesignElement*>* out)
    {
        // Ends the recursion at a missing child, and also takes the null that Items passes on when
        // a layer was not found.
        if (!node)
            return;
        if (node->type == NODE_LEAF) {
            if (node->element)
                out->push_back(node->element);
            return;
        }
        // A node with info other than the start is the top of a sub-layer, so its whole subtree is
        // left out. Without this the members of S:U:U1:G1 would also be counted in S:U:U1.
        if (node != start && node->info)
            return;
        // Left before right gives ascending keys; the tests index the result by the order in which
        // the objects were drawn.
        Collect(node->left, start, out);
        Collect(node->right, start, out);
    }
    std::vector<DesignElement*> Items(const char* path)
    {
        std::vector<DesignElement*> out;
        // An empty path stands for the root itself, which is how the skeleton test reaches the
        // guides that lie outside all layers.
        LayerNode* layer = path[0] ? layerFind(design(), design()->root, path) : design()->root;
        // An ASSERT cannot be used in a function that returns a value. The test goes on with an
        // empty vector, but the recorded failure keeps a missing layer from passing as an empty
        // one.
        EXPECT_NE(layer, nullptr) << path;
        Collect(layer, layer, &out);
        return out;
    }
    testsupport::TempDir dir_;
    DesignReader reader_;
};

TEST_F(ObjImport, SkeletonAndLayer1Lines)
{
    DrawingBuilder b;
    int layer1 = b.AddLayer("Layer1");
    ObjModel* model = b.AddModel("Model 1");
    for (int i = 0; i < 3; ++i)
        DrawingBuilder::Add(model, b.Line(layer1, i, 0, i, 10));
    ASSERT_EQ(Open(b), DSGN_FORMAT_OBJECT);
    EXPECT_EQ(dsgnGetStateMark(&reader_), 2);
    ASSERT_NE(design(), nullptr);
    for (const char* path : {"S", "S:D", "S:U", "S:U:U1"})
        EXPECT_NE(layerFind(design(), design()->root, path), nullptr) << path;
    std::vector<DesignElement*> guides = Items("");
    int guideCount = 0;
    for (DesignElement* e : guides)
        if (e->kind == ELEM_GUIDE) {
            ++guideCount;
            EXPECT_EQ(e->lineType, 31);
            EXPECT_TRUE(e->orderKey == 10 || e->orderKey == 20);
        }
    EXPECT_EQ(guideCount, 2);
    EXPECT_EQ(Number("SIDE"), 1);
    EXPECT_EQ(Number("GRAIN"), 2);
    EXPECT_EQ(String("UNI$"), "M");
    EXPECT_EQ(Number("TYPES.NTYPE"), 0);
    // 6.096 is 0.24 inch in millimetres (0.24 * 25.4); the inch drawing test expects the same size
    // as 0.24.
    EXPECT_FLOAT_EQ(Number("ASIZE"), 6.096f);
    std::vector<DesignElement*> items = Items("S:U:U1");
    ASSERT_EQ(items.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i]->kind, ELEM_LINE);
        // Keys go up in steps of 100 from 100, so the three lines have 100, 200 and 300.
        EXPECT_EQ(items[i]->orderKey, 100 * (i + 1));
        EXPECT_FLOAT_EQ(items[i]->line.seg.start.x, static_cast<float>(i));
        EXPECT_FLOAT_EQ(items[i]->line.seg.length, 10);
    }
}

TEST_F(ObjImport, SeriesContinuesInNextLayer)
{
    DrawingBuilder b;
    int layer1 = b.AddLayer("Layer1");
    ObjModel* model = b.AddModel("Model 1");
    for (int i = 0; i < 296; ++i)
        DrawingBuilder::Add(model, b.Line(layer1, 0, i, 5, i));
    ASSERT_EQ(Open(b), DSGN_FORMAT_OBJECT);
    std::vector<DesignElement*> u1 = Items("S:U:U1");
    ASSERT_EQ(u1.size(), 295u);
    EXPECT_EQ(u1.back()->orderKey, 29500);
    std::vector<DesignElement*> u2 = Items("S:U:U2");
    ASSERT_EQ(u2.size(), 1u);
    EXPECT_EQ(u2[0]->orderKey, 100);
    EXPECT_FLOAT_EQ(u2[0]->line.seg.start.y, 295);
}

TEST_F(ObjImport, ObjectLayersByEntryAndModel)
{
    DrawingBuilder b;
    int layer1 = b.AddLayer("Layer1");
    int dimension = b.AddLayer("Dimension");
    // Two entries with the same name, so objects must be assigned by layer entry; a lookup by name
    // would put both lines into one layer.
    int cutA = b.AddLayer("Cut");
    int cutB = b.AddLayer("Cut");
    ObjModel* model = b.AddModel("Model 1");
    ObjModel* m2 = b.AddModel("M2");
    // The lines differ in y, from 0 to 3, and that value is what later tells which line ended up
    // in which object layer.
    DrawingBuilder::Add(model, b.Line(dimension, 0, 0, 1, 0));
    DrawingBuilder::Add(model, b.Line(cutA, 0, 1, 1, 1));
    DrawingBuilder::Add(model, b.Line(cutB, 0, 2, 1, 2));
    DrawingBuilder::Add(m2, b.Line(layer1, 0, 3, 1, 3));
    ASSERT_EQ(Open(b), DSGN_FORMAT_OBJECT);
    EXPECT_EQ(Number("ZNOL"), 4);
    EXPECT_EQ(String("O1N$"), "Dimension");
    EXPECT_EQ(String("O2N$"), "Cut");
    EXPECT_EQ(String("O3N$"), "Cut");
    // The line is on Layer1 but in the second model, so it gets an object layer of its own, named
    // after model and layer together.
    EXPECT_EQ(String("O4N$"), "M2 - Layer1");
    LayerNode* o1 = layerFind(design(), design()->root, "O1");
    ASSERT_NE(o1, nullptr);
    EXPECT_EQ(o1->info->layerType, 3);
    EXPECT_EQ(layerFind(design(), design()->root, "O2")->info->layerType, 5);
    // Each "Cut" entry's object exactly once, in its own layer.
    std::vector<DesignElement*> a = Items("O2:U1"), c = Items("O3:U1"), m = Items("O4:U1");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(c.size(), 1u);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_FLOAT_EQ(a[0]->line.seg.start.y, 1);
    EXPECT_FLOAT_EQ(c[0]->line.seg.start.y, 2);
    EXPECT_FLOAT_EQ(m[0]->line.seg.start.y, 3);
    // The array counts from 0 while the layer names count from O1, so index 3 belongs to O4.
    EXPECT_STREQ(reader_.layerNames[3], "M2 - Layer1");
}

TEST_F(ObjImport, InchDrawing)
{
    DrawingBuilder b;
    int layer1 = b.AddLayer("Layer1");
    ObjModel* model = b.AddModel("Model 1");
    DrawingBuilder::Add(model, b.Line(layer1, 0, 0, 2, 0));
    ObjLinearDim* dim = b.New<ObjLinearDim>(OBJ_CLASS_LDIMEN);
    dim->layer = static_cast<int16_t>(layer1);
    DrawingBuilder::Point(dim->points[0], 0, 0);
    DrawingBuilder::Point(dim->points[1], 1, 0);
    DrawingBuilder::Point(dim->points[2], 0.5, 0.5);
    dim->kind = 4;
    DrawingBuilder::Vector(dim->direction, 1, 0);
    DrawingBuilder::Vector(dim->xAxis, 1, 0);
    DrawingBuilder::Vector(dim->yAxis, 0, 1);
    DrawingBuilder::Add(model, dim);
    ASSERT_EQ(Open(b, false), DSGN_FORMAT_OBJECT);
    EXPECT_EQ(String("UNI$"), "I");
    EXPECT_FLOAT_EQ(reader_.unitScale, 25.4f);
    struct {
        const char* name;
        // These sizes stay in inches even though the geometry is converted to millimetres.
        float value;
    } sizes[] = {{"ASIZE", 0.24f}, {"CAL", 0.016f}, {"DSIZE", 0.8f}, {"IL", 0.008f}, {"OG", 0.008f}};
    for (auto& size : sizes)
        EXPECT_NEAR(Number(size.name), size.value, 1e-6) << size.name;
    std::vector<DesignElement*> items = Items("S:U:U1");
    ASSERT_EQ(items.size(), 2u);
    // The 2 inch line ends at 2 * 25.4 = 50.8.
    EXPECT_FLOAT_EQ(items[0]->line.seg.end.x, 50.8f);
    EXPECT_EQ(items[1]->kind, ELEM_DIM_LINEAR);
    // The dimension keeps its measured value in the drawing's unit, 1 inch, while its points are
    // scaled, so p2.x is 25.4.
    EXPECT_NEAR(items[1]->dim.value, 1, 1e-5);
    EXPECT_NEAR(items[1]->dim.p2.x, 25.4f, 1e-4);
}

TEST_F(ObjImport, LineStyles)
{
    DrawingBuilder b;
    int layer1 = b.AddLayer("Layer1");
    ObjModel* model = b.AddModel("Model 1");
    struct Case {
        const char* linetype;
        const char* pointage;
        int type;
        // The rows also cover the edges: pointages 0 and -1 both give pen 0, and the linetype 999
        // gives type 0. The lines have equal geometry, so a result is matched to its row by
        // position alone.
        int pen;
    } cases[] = {{"101", "1.5", 1, 255}, {"106", "2.4", 15, 2}, {"107", "-1", 9, 0},
                 {"112", "0", 93, 0},    {"109", "3.6", 13, 4}, {"999", "1", 0, 1}};
    for (const Case& c : cases) {
        ObjLine* line = b.Line(layer1, 0, 0, 1, 1);
        b.SetAttribute(line, ".linetype", c.linetype);
        b.SetAttribute(line, ".pointage", c.pointage);
        b.SetAttribute(line, ".auxtype", "7");
        DrawingBuilder::Add(model, line);
    }
    // Drawn last, so it follows the six table rows as item 6. Its linetype turns it into a guide
    // instead of a line.
    ObjLine* guide = b.Line(layer1, 0, 0, 0, 5);
    b.SetAttribute(guide, ".linetype", "80");
    DrawingBuilder::Add(model, guide);
    ASSERT_EQ(Open(b), DSGN_FORMAT_OBJECT);
    std::vector<DesignElement*> items = Items("S:U:U1");
    ASSERT_EQ(items.size(), 7u);
    // Stops before the guide, which is not an ELEM_LINE and so has no line fields to compare.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(items[i]->lineType, cases[i].type) << cases[i].linetype;
        EXPECT_EQ(items[i]->line.penWeight, cases[i].pen) << cases[i].pointage;
        EXPECT_EQ(items[i]->line.auxType, 7);
    }
    EXPECT_EQ(items[6]->kind, ELEM_GUIDE);
    EXPECT_EQ(items[6]->lineType, 34);
}

TEST_F(ObjImport, GroupsSplinesEllipses)
{
    DrawingBuilder b;
    int layer1 = b.AddLayer("Layer1");
    ObjModel* model = b.AddModel("Model 1");
    ObjClump* big = b.New<ObjClump>(OBJ_CLASS_CLUMP);
    big->layer = static_cast<int16_t>(layer1);
    // At steps of 100, keys up to 29900 have room for 299 members. With 400 the steps must be
    // smaller, and the checks below ask for strictly rising keys within that limit.
    for (int i = 0; i < 400; ++i)
        DrawingBuilder::Append(&big->members, b.Line(layer1, 0, i, 1, i));
    DrawingBuilder::Add(model, big);
    // A group without members still gets its layer and uses up a number, so the spline after it
    // becomes G3.
    ObjClump* empty = b.New<ObjClump>(OBJ_CLASS_CLUMP);
    empty->layer = static_cast<int16_t>(layer1);
    DrawingBuilder::Add(model, empty);
    // Seven control points make two cubic pieces that share an end point: (7 - 1) / 3 = 2.
    DrawingBuilder::Add(model, b.BezierSpline(layer1, 7));
    ObjEllipse* ellipse = b.New<ObjEllipse>(OBJ_CLASS_ELLIPSE);
    ellipse->layer = static_cast<int16_t>(layer1);
    DrawingBuilder::Vector(ellipse->axis1, 4, 0);
    DrawingBuilder::Vector(ellipse->axis2, 0, 2);
    DrawingBuilder::Point(ellipse->centre, 30, 5);
    // A full turn, with half axes 4 and 2 around (30, 5).
    ellipse->angles[1] = 2 * M_PI;
    DrawingBuilder::Add(model, ellipse);
    ASSERT_EQ(Open(b), DSGN_FORMAT_OBJECT);
    std::vector<DesignElement*> g1 = Items("S:U:U1:G1");
    ASSERT_EQ(g1.size(), 400u);
    for (size_t i = 1; i < g1.size(); ++i)
        EXPECT_GT(g1[i]->orderKey, g1[i - 1]->orderKey);
    EXPECT_LE(g1.back()->orderKey, 29900);
    EXPECT_EQ(layerFind(design(), design()->root, "S:U:U1:G1")->info->layerType, 1000);
    EXPECT_TRUE(Items("S:U:U1:G2").empty());
    std::vector<DesignElement*> g3 = Items("S:U:U1:G3");
    ASSERT_EQ(g3.size(), 2u);
    EXPECT_EQ(g3[0]->kind, ELEM_BEZIER);
    // The number runs on across groups and ellipses: after G1, G2 and G3 the ellipse is EL4.
    std::vector<DesignElement*> el = Items("S:U:U1:EL4");
    ASSERT_GE(el.size(), 2u);
    for (DesignElement* e : el) {
        EXPECT_EQ(e->kind, ELEM_LINE);
        // Every arc end lies on the ellipse ((x-30)/4)^2 + ((y-5)/2)^2 = 1.
        double x = (e->line.seg.start.x - 30) / 4, y = (e->line.seg.start.y - 5) / 2;
        // A start at (34, 5) gives x = 1 and y = 0, so the sum is 1. The tolerance leaves room for
        // ends slightly off the curve.
        EXPECT_NEAR(x * x + y * y, 1, 0.05);
    }
}

TEST_F(ObjImport, FoldData)
{
    DrawingBuilder b;
    int layer1 = b.AddLayer("Layer1");
    int foldup = b.AddLayer("Foldup");
    ObjModel* model = b.AddModel("Model 1");
    struct Case {
        const char* angle;
        double degrees;
    } cases[] = {{"10;90", 90}, {"30", 150}, {"", 90}, {"10;", 170}, {"x", 90}};
    int n = 0;
    for (const Case& c : cases) {
        ObjLine* crease = b.Line(layer1, 0, n * 10, 20, n * 10);
        b.SetAttribute(crease, ".linetype", "102");
        DrawingBuilder::Add(model, crease);
        // The fold line covers its crease but runs the other way, from x = 20 to 0, so the match
        // must not depend on direction. The steps of 10 in y keep the five pairs apart.
        ObjLine* fold = b.Line(foldup, 20, n * 10, 0, n * 10);
        b.SetAttribute(fold, ".linetype", "102");
        if (c.angle[0])
            b.SetAttribute(fold, "FoldAngle", c.angle);
        DrawingBuilder::Add(model, fold);
        ++n;
    }
    ObjClump* panel = b.New<ObjClump>(OBJ_CLASS_PANEL);
    panel->layer = static_cast<int16_t>(foldup);
    b.SetAttribute(panel, "PanelLevel", "1");
    // The panel's member lies at y = 10, on the second crease, and BASEF$ is expected to name 2.
    // It adds no fold: the counts below stay at 5.
    ObjLine* member = b.Line(foldup, 0, 10, 20, 10);
    b.SetAttribute(member, ".linetype", "103");
    DrawingBuilder::Append(&panel->members, member);
    DrawingBuilder::Add(model, panel);
    ASSERT_EQ(Open(b), DSGN_FORMAT_OBJECT);
    EXPECT_EQ(Number("FOLDA.NFOLDS"), 5);
    for (int i = 0; i < 5; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "FOLDA.A%d", i + 1);
        // The angles are stored in radians, so 90 degrees is expected as about 1.5708.
        EXPECT_NEAR(Number(name), cases[i].degrees * 0.01745329, 1e-5) << cases[i].angle;
    }
    EXPECT_EQ(String("FOLDA.I1$"), "(S:U:U1,1.00)");
    // The number is the crease's place within U1. The fold lines were added between the creases
    // but are on Foldup, so they take no place there and the second crease is 2.00.
    EXPECT_EQ(String("FOLDA.I2$"), "(S:U:U1,2.00)");
    EXPECT_EQ(String("FOLDA.BASEF$"), "2");
    EXPECT_EQ(reader_.foldCount, 5);
}

TEST_F(ObjImport, FailuresLeaveNoDesign)
{
    for (int mode : {DSGN_OPEN_QUICK, DSGN_OPEN_FOLD}) {
        std::string path = dir_.file("broken.obj");
        // The length is given because the first byte is zero and would otherwise end the string at
        // once. The 20 bytes are four escaped ones, 15 characters and the literal's own
        // terminator.
        testsupport::WriteFile(path, std::string("\x00\xAB\xCD\xE1garbage-garbage", 20));
        dsgnClose(&reader_);
        dsgnInitReader(&reader_);
        EXPECT_EQ(dsgnOpen(&reader_, BOX_DESIGN_KEY, path.c_str(), mode), 0);
        EXPECT_EQ(reader_.design, nullptr);
    }
    // Calls the importer directly on a zeroed design, for which no file has been set up. It must
    // report its status text and leave the root null.
    Design empty{};
    char status[IMP_STATUS_SIZE];
    impReadObjectFile(&empty, status);
    EXPECT_STREQ(status, "UFANEX");
    EXPECT_EQ(empty.root, nullptr);
}

TEST_F(ObjImport, LongNamesStayBounded)
{
    DrawingBuilder b;
    int layer1 = b.AddLayer("Layer1");
    // Far longer than an ordinary name. The test asks for a successful open and a layer name that
    // exists, not for a particular length or text.
    ObjModel* model = b.AddModel(std::string(300, 'M'));
    DrawingBuilder::Add(model, b.Line(layer1, 0, 0, 1, 0));
    ASSERT_EQ(Open(b), DSGN_FORMAT_OBJECT);
    EXPECT_NE(reader_.layerNames[0], nullptr);
}

TEST_F(ObjImport, DeepFoldLabelAndLongSpline)
{
    DrawingBuilder b;
    int layer1 = b.AddLayer("Layer1");
    int foldup = b.AddLayer("Foldup");
    ObjModel* model = b.AddModel("Model 1");
    // A crease inside groups nested 20 deep: the label names every group.
    ObjClump* outer = b.New<ObjClump>(OBJ_CLASS_CLUMP);
    outer->layer = static_cast<int16_t>(layer1);
    ObjClump* inner = outer;
    // Starts at 1 because outer is the first group already; 19 rounds make 20 levels, and inner
    // ends as the deepest one, which receives the crease.
    for (int depth = 1; depth < 20; ++depth) {
        ObjClump* next = b.New<ObjClump>(OBJ_CLASS_CLUMP);
        next->layer = static_cast<int16_t>(layer1);
        DrawingBuilder::Append(&inner->members, next);
        inner = next;
    }
    ObjLine* crease = b.Line(layer1, 0, 0, 30, 0);
    b.SetAttribute(crease, ".linetype", "102");
    DrawingBuilder::Append(&inner->members, crease);
    DrawingBuilder::Add(model, outer);
    // Lies exactly on the crease, though it is not in any group itself, so the match has to reach
    // through all 20 levels.
    ObjLine* fold = b.Line(foldup, 0, 0, 30, 0);
    b.SetAttribute(fold, ".linetype", "102");
    DrawingBuilder::Add(model, fold);
    DrawingBuilder::Add(model, b.BezierSpline(layer1, 1000));
    ASSERT_EQ(Open(b), DSGN_FORMAT_OBJECT);
    std::string label = String("FOLDA.I1$");
    std::string expected = "(S:U:U1";
    // Each group is the first object in its parent, so every level adds G1. The crease is the
    // first item in the innermost group, hence 1.00.
    for (int depth = 0; depth < 20; ++depth)
        expected += ":G1";
    expected += ",1.00)";
    EXPECT_EQ(label, expected);
    ASSERT_EQ(reader_.foldCount, 1);
    // 333 Bezier pieces: more than 299 members, keys rising, none above 29900.
    std::vector<DesignElement*> pieces = Items("S:U:U1:G2");
    // 1000 control points give (1000 - 1) / 3 = 333 pieces. At steps of 100 the last key would be
    // 33300, beyond the limit checked below.
    ASSERT_EQ(pieces.size(), 333u);
    for (size_t i = 1; i < pieces.size(); ++i)
        EXPECT_GT(pieces[i]->orderKey, pieces[i - 1]->orderKey);
    EXPECT_LE(pieces.back()->orderKey, 29900);
}

}  // namespace
