// Writes box design files made by the library's box writer into the seed
// corpus of the box_reader fuzz target, so that fuzzing starts from the
// layouts the toolkit really saves: layers past ten, nested groups, special
// rules with crease names, a hole cutting a crease, standard layers. Not
// part of the build; from the repository root, after building
// designlib_toolkit in build/release:
//   B=build/release; g++ -std=c++17 -I. fuzz/box_writer_seeds.cpp -o /tmp/writer_seeds \
//     $B/libdesignlib_toolkit.a $B/libdesignlib_fold.a $B/libdesignlib_boxfile.a \
//     $B/libdesignlib_objfile.a $B/libdesignlib_annot.a $B/libdesignlib_doc.a \
//     $B/libdesignlib_core.a $B/libdesignlib_runtime.a $B/libplatform_system.a -lutf8proc -ldl
//   /tmp/writer_seeds fuzz/corpus/box_reader
#include <cstdio>
#include <string>

#include "designlib/boxfile/boxkey.h"
#include "designlib/toolkit/boxwrite.h"

namespace {

void Line(BoxWriter* w, int type, float x1, float y1, float x2, float y2)
{
    boxSetLineStyle(w, type, 2);
    boxAddLine(w, x1, y1, x2, y2);
}

void Rectangle(BoxWriter* w, float x1, float y1, float x2, float y2)
{
    Line(w, 1, x1, y1, x2, y1);
    Line(w, 1, x2, y1, x2, y2);
    Line(w, 1, x2, y2, x1, y2);
    Line(w, 1, x1, y2, x1, y1);
}

FoldSettings Settings()
{
    FoldSettings s = {};
    s.bcolor = 16777215.0f;
    s.extcr = 8.0f;
    s.fixgap = 1.5625f;
    s.pdist = 500.0f;
    s.thick = 0.5f;
    s.nlight = 3.0f;
    return s;
}

// A box with a window, perforated and partial-cut creases and whole creases.
void Folded(const std::string& path)
{
    BoxWriter w;
    boxOpen(&w, BOX_DESIGN_KEY, path.c_str(), 0, 0);
    FoldSettings s = Settings();
    boxSetFoldData(&w, 4, "1 2", &s);
    FoldLineInfo folds[4] = {{0, 50, 50, 50, 100, 50, 1.5707964f},
                             {0, 100, 50, 100, 100, 100, -1.5707964f},
                             {50, 0, 50, 75, 50, 150, 3.0f},
                             {0, 120, 50, 121, 100, 120, 2.0f}};
    for (int n = 1; n <= 4; ++n)
        boxSetFoldLine(&w, n, &folds[n - 1]);
    boxSetCodePage(&w, 1252);
    boxBeginLayer(&w, "Structural design with a rather long layer name", 0);
    Rectangle(&w, 0, 0, 100, 150);
    Rectangle(&w, 40, 60, 60, 90);
    Line(&w, 2, 0, 50, 100, 50);
    for (float x : {0.0f, 28.0f, 56.0f, 84.0f})
        Line(&w, 3, x, 100, x + 16, 100);
    for (float y : {0.0f, 40.0f, 80.0f, 120.0f})
        Line(&w, 4, 50, y, 50, y + 20);
    boxBeginGroup(&w);
    boxSetLineStyle(&w, 5, 3);
    boxAddBezier(&w, 10, 10, 40, 10, 20, 30, 30, 30);
    boxEndGroup(&w);
    boxBeginLayer(&w, "Print", 5);
    Line(&w, 20, 5, 5, 95, 5);
    boxFinish(&w);
    boxDestroy(&w);
}

// Eleven layers and nested groups. (A level that runs out of keys needs
// 30,000 items: the writer's tests cover it, a seed that large would only
// slow the fuzzer down.)
void Layered(const std::string& path)
{
    BoxWriter w;
    boxOpen(&w, BOX_DESIGN_KEY, path.c_str(), 0, 1);
    for (int n = 1; n <= 11; ++n) {
        std::string name = "Layer " + std::to_string(n);
        boxBeginLayer(&w, name.c_str(), n % 2 ? 0 : 300);
        Line(&w, 2, 0, static_cast<float>(n), 10, static_cast<float>(n));
    }
    for (int depth = 0; depth < 5; ++depth) {
        boxBeginGroup(&w);
        Line(&w, 7, 0, 0, 1, static_cast<float>(depth));
    }
    for (int i = 0; i < 30; ++i)
        Line(&w, 9, static_cast<float>(i % 50), 0, static_cast<float>(i % 50) + 1, 0);
    boxFinish(&w);
    boxDestroy(&w);
}

void Standard(const std::string& path, int mode)
{
    BoxWriter w;
    boxOpen(&w, BOX_DESIGN_KEY, path.c_str(), mode, 0);
    boxBeginLayer(&w, "", 0);
    Rectangle(&w, 0, 0, 30, 30);
    boxSetLineStyle(&w, 1, 2);
    boxAddBezier(&w, 30, 30, 60, 30, 40, 50, 50, 50);
    boxFinish(&w);
    boxDestroy(&w);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: writer_seeds FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    Folded(folder + "/writer_folded");
    Layered(folder + "/writer_layered");
    Standard(folder + "/writer_standard", 0);
    Standard(folder + "/writer_single", 3);
    return 0;
}
