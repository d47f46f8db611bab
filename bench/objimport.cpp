// Object-file design import: drawings of 10^4 and 10^5 lines on "Layer1",
// one crease per hundred with its "Foldup" line (each fold label is a
// region query), written with the drawing builder and opened with dsgnOpen
// in DSGN_OPEN_QUICK. Prints the best of five opens and the ratio; the larger should
// take at most 12 times the smaller.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "designlib/boxfile/dsgnopen.h"
#include "tests/support/objdrawing_builder.h"
#include "tests/support/temp_dir.h"

using objbuild::DrawingBuilder;

namespace {

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool WriteDrawing(int count, const std::string& path)
{
    DrawingBuilder b;
    int layer1 = b.AddLayer("Layer1");
    int foldup = b.AddLayer("Foldup");
    ObjModel* model = b.AddModel("Model 1");
    ObjObject** tail = &model->objects;
    auto add = [&tail](ObjObject* object) {
        object->next = nullptr;
        *tail = object;
        tail = &object->next;
    };
    for (int i = 0; i < count; ++i) {
        double y = (i / 100) * 5.0, x = (i % 100) * 3.0;
        ObjLine* line = b.Line(layer1, x, y, x + 3.0, y + ((i & 1) ? 1.0 : 0.0));
        if (i % 100 == 0) {
            b.SetAttribute(line, ".linetype", "102");
            ObjLine* fold = b.Line(foldup, x, y, x + 3.0, y);
            b.SetAttribute(fold, ".linetype", "102");
            b.SetAttribute(fold, "FoldAngle", "90");
            add(line);
            add(fold);
            continue;
        }
        add(line);
    }
    b.drawing()->metric = 1;
    return b.Write(path, 700) == 0;
}

double Open(const std::string& path)
{
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        DesignReader reader;
        dsgnInitReader(&reader);
        double t0 = Now();
        int format = dsgnOpen(&reader, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_QUICK);
        double t = Now() - t0;
        dsgnClose(&reader);
        if (format != 2) {
            std::fprintf(stderr, "open failed\n");
            return -1;
        }
        best = std::min(best, t);
    }
    return best;
}

}  // namespace

int main()
{
    testsupport::TempDir dir;
    std::string small = dir.file("small.obj"), large = dir.file("large.obj");
    if (!WriteDrawing(10000, small) || !WriteDrawing(100000, large)) {
        std::fprintf(stderr, "cannot write drawings\n");
        return 1;
    }
    double ts = Open(small), tl = Open(large);
    if (ts <= 0 || tl <= 0)
        return 1;
    std::printf("objimport 10^4 lines: %.4f s (%.0f lines/s)\n", ts, 1e4 / ts);
    std::printf("objimport 10^5 lines: %.4f s (%.0f lines/s)\n", tl, 1e5 / tl);
    std::printf("ratio: %.2f (limit 12)\n", tl / ts);
    return tl / ts <= 12.0 ? 0 : 2;
}
