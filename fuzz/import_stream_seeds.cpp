// Writes the seed corpus of the import_stream fuzz target: designs saved by
// the library's box writer (layers, groups, creases named for their folds,
// Beziers, a code page) and, for what the writer never writes, designs from
// the test box file builder (arcs both ways, texts with continuations, a
// mirrored side, special rules with their types, annotation and skipped
// groups, a fold table with a long crease name). Not part of the build;
// from the repository root, after building designlib_toolkit in
// build/release:
//   B=build/release; g++ -std=c++17 -I. -Itests fuzz/import_stream_seeds.cpp -o /tmp/import_seeds \
//     $B/libdesignlib_toolkit.a $B/libdesignlib_fold.a $B/libdesignlib_boxfile.a \
//     $B/libdesignlib_objfile.a $B/libdesignlib_annot.a $B/libdesignlib_doc.a \
//     $B/libdesignlib_core.a $B/libdesignlib_runtime.a $B/libplatform_system.a -lutf8proc -ldl
//   /tmp/import_seeds fuzz/corpus/import_stream
#include <cstdio>
#include <fstream>
#include <string>

#include "designlib/boxfile/boxkey.h"
#include "designlib/toolkit/boxwrite.h"
#include "support/box_file_builder.h"

using testsupport::BoxFileBuilder;
using testsupport::Rec;

namespace {

void Save(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void WriterLine(BoxWriter* w, int type, float x1, float y1, float x2, float y2)
{
    boxSetLineStyle(w, type, 2);
    boxAddLine(w, x1, y1, x2, y2);
}

// A tray with its four creases folded, a window, a perforation, a bleed and
// an annotation layer, and a group with a Bezier.
void WriterTray(const std::string& path)
{
    BoxWriter w;
    boxOpen(&w, BOX_DESIGN_KEY, path.c_str(), 0, 0);
    FoldSettings s = {};
    s.nlight = 3.0f;
    s.thick = 0.5f;
    boxSetFoldData(&w, 4, "1 2", &s);
    FoldLineInfo folds[4] = {{0, 0, 50, 0, 100, 0, 1.5707964f},
                             {100, 0, 100, 30, 100, 60, 1.5707964f},
                             {100, 60, 50, 60, 0, 60, 1.5707964f},
                             {0, 60, 0, 30, 0, 0, 1.5707964f}};
    for (int n = 1; n <= 4; ++n)
        boxSetFoldLine(&w, n, &folds[n - 1]);
    boxSetCodePage(&w, 1252);
    boxBeginLayer(&w, "", 0);
    const float cut[][4] = {{0, 0, 0, -30},    {0, -30, 100, -30}, {100, -30, 100, 0}, {100, 0, 130, 0},
                            {130, 0, 130, 60}, {130, 60, 100, 60}, {100, 60, 100, 90}, {100, 90, 0, 90},
                            {0, 90, 0, 60},    {0, 60, -30, 60},   {-30, 60, -30, 0},  {-30, 0, 0, 0}};
    for (const auto& c : cut)
        WriterLine(&w, 1, c[0], c[1], c[2], c[3]);
    for (const auto& f : folds)
        WriterLine(&w, 2, f.startX, f.startY, f.endX, f.endY);
    for (float x : {30.0f, 50.0f})
        WriterLine(&w, 3, x, 20, x + 10, 20);
    boxBeginGroup(&w);
    boxSetLineStyle(&w, 1, 2);
    boxAddBezier(&w, 40, 30, 60, 30, 45, 40, 55, 40);
    boxEndGroup(&w);
    boxBeginLayer(&w, "Bleed Outline", 7);
    WriterLine(&w, 1, -33, -33, 133, -33);
    boxBeginLayer(&w, "Annotation", 5);
    WriterLine(&w, 20, 5, 5, 95, 5);
    boxFinish(&w);
    boxDestroy(&w);
}

void WriterGroups(const std::string& path)
{
    BoxWriter w;
    boxOpen(&w, BOX_DESIGN_KEY, path.c_str(), 0, 0);
    for (int n = 1; n <= 3; ++n) {
        std::string name = "Layer " + std::to_string(n);
        boxBeginLayer(&w, name.c_str(), n == 2 ? 7 : 0);
        WriterLine(&w, 2, 0, static_cast<float>(n), 10, static_cast<float>(n));
    }
    for (int depth = 0; depth < 4; ++depth) {
        boxBeginGroup(&w);
        WriterLine(&w, 223, 0, 0, 1, static_cast<float>(depth));
    }
    boxFinish(&w);
    boxDestroy(&w);
}

void Line(BoxFileBuilder& b, int type, float x0, float y0, float x1, float y1)
{
    b.LineType(type);
    b.Move(x0, y0);
    b.Line(x1, y1);
}

void RuleTypes(BoxFileBuilder& b)
{
    b.BeginVarGroup("TYPES.");
    b.VarNumber("NTYPE", 2);
    b.BeginVarGroup("TP1.");
    b.VarNumber("TCODE", 41);
    b.VarNumber("GENTP", 2);
    b.VarNumber("CUT", 4);
    b.VarNumber("GAP", 2);
    b.VarNumber("LAND", 2);
    b.VarString("NAME$", "Perforated crease");
    b.EndVarGroup();
    b.BeginVarGroup("TP2.");
    b.VarNumber("TCODE", 42);
    b.VarNumber("GENTP", 1);
    b.VarNumber("WAVE", 8);
    b.VarNumber("WIDTH", 2);
    b.VarString("NAME$", "Wave");
    b.EndVarGroup();
    b.EndVarGroup();
}

std::string BuilderMixed(float side)
{
    BoxFileBuilder b;
    b.GroupType(0);
    b.BeginGroup("O1");
    b.ItemNumber(9000);
    Line(b, 2, 0, 0, 40, 0);
    Line(b, 41, 0, 10, 40, 10);
    Line(b, 42, 0, 20, 40, 20);
    b.LineType(1);
    b.Move(60, 0);
    b.Arc(50, 0, 3.14159265f);
    b.Move(60, 0);
    b.Arc(50, 0, -4.5f);
    b.Item(Rec(251).f32(70).f32(10).f32(80).f32(10).f32(90).f32(0));
    Line(b, 12, 0, 0, 5, 5);
    Line(b, 217, 0, 0, 5, 5);
    b.GroupType(950);
    b.BeginGroup("ANN");
    b.TextHeight(3);
    b.Item(Rec(239).f32(0.5f));
    b.LineType(20);
    b.Text(10, 10, 4, std::string(300, 'T'), 224);
    b.EndGroup();
    b.EndGroup();
    b.GroupType(13);
    b.BeginGroup("O2");
    Line(b, 1, 0, 0, 9, 9);
    b.EndGroup();
    b.GroupType(1500);
    b.BeginGroup("O3");
    Line(b, 1, 0, 0, 9, 9);
    b.EndGroup();
    b.GroupType(7);
    b.BeginGroup("O4");
    Line(b, 1, -5, -5, 45, -5);
    b.EndGroup();
    b.VarNumber("SIDE", side);
    b.VarString("O1N$", "Main Design");
    b.VarString("O4N$", "Bleed Outline");
    b.BeginVarGroup("FOLDA.");
    b.VarNumber("NFOLDS", 3);
    b.VarNumber("A1", 90);
    b.VarString("I1$", "(O1,90.00)");
    b.VarNumber("A2", 45);
    b.VarString("I2$", "(O1,90.00)");
    b.VarNumber("A3", 30);
    b.VarString("I3$", "(O1:" + std::string(140, 'L') + ",90.00)");
    b.EndVarGroup();
    RuleTypes(b);
    return b.Finish();
}

std::string BuilderDeep()
{
    BoxFileBuilder b;
    b.GroupType(0);
    b.BeginGroup("O1");
    for (int i = 0; i < 20; ++i)
        b.BeginGroup("G" + std::to_string(i));
    b.ItemNumber(-50);
    Line(b, 2, 0, 0, 10, 0);
    for (int i = 0; i < 20; ++i)
        b.EndGroup();
    b.EndGroup();
    return b.Finish();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: import_seeds FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    WriterTray(folder + "/writer_tray");
    WriterGroups(folder + "/writer_groups");
    Save(folder, "builder_mixed", BuilderMixed(0));
    Save(folder, "builder_mirrored", BuilderMixed(1));
    Save(folder, "builder_deep", BuilderDeep());
    return 0;
}
