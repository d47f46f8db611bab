// Bag-model loading. Tube bags of about 10^4 and 10^5 triangles with 8
// panels are written with the test bag writer and loaded through
// QX_LoadedModel (the fold interface refuses them, the bag reader and
// builder take over: parse, vertices, surfaces, flap outlines, glue
// visibility), then cloned (surfaces copied, flap outlines derived again).
// Prints the file size, the load throughput in MB/s, both times at both
// sizes, and the large / small ratios; target: each ratio at most 12 (10
// times the triangles; a step quadratic in them would show as about 100).
// Then a file whose elements are nested 200,000 deep, which the reader must
// refuse at once: the time until QX_LoadedModel throws.
#include "carton3d/D3_Bag.h"
#include "carton3d/QX_LoadedModel.h"
#include "tests/support/bag_xml_writer.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Figures {
    double megabytes = 0;
    double load = 1e30;   // best of the runs, seconds
    double clone = 1e30;  // best of the runs, seconds
    int triangles = 0;
    int outlinePieces = 0;
};

Figures Measure(int triangles, int runs)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("tube.bag");
    const testsupport::BagModel model = testsupport::TubeBagModel(triangles, 8);
    const std::string text = testsupport::WriteBagModel(model);
    testsupport::WriteFile(path, text);
    Figures figures;
    figures.megabytes = double(text.size()) / 1e6;
    for (int run = 0; run < runs; ++run) {
        Clock::time_point start = Clock::now();
        QX_LoadedModel holder(path.c_str());
        figures.load = std::min(figures.load, Seconds(start));
        D3_Bag* bag = dynamic_cast<D3_Bag*>(holder.model);
        if (!bag) {
            std::fprintf(stderr, "not loaded as a bag\n");
            std::exit(1);
        }
        figures.triangles = bag->surfaces[0]->triangleCount;
        figures.outlinePieces = 0;
        for (int32_t f = 0; f < bag->GetFlapCount(); ++f)
            figures.outlinePieces += bag->GetFlap(f)->Get3DEdgeCount();
        start = Clock::now();
        std::unique_ptr<D3_Solid> copy(bag->Clone(false));
        figures.clone = std::min(figures.clone, Seconds(start));
    }
    return figures;
}

// Best time until the load of a file nested `depth` deep is refused.
double DeepRefusal(int depth, int runs, int* thrown)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("deep.bag");
    std::string text = "<Document>";
    text.reserve(size_t(depth) * 7 + 32);
    for (int i = 0; i < depth; ++i)
        text += "<x>";
    for (int i = 0; i < depth; ++i)
        text += "</x>";
    text += "</Document>";
    testsupport::WriteFile(path, text);
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        Clock::time_point start = Clock::now();
        *thrown = 0;
        try {
            QX_LoadedModel holder(path.c_str());
        } catch (int32_t code) {
            *thrown = code;
        }
        best = std::min(best, Seconds(start));
    }
    return best;
}

}  // namespace

int main()
{
    // Best of several runs: the machine is shared, and the best run is the
    // one least disturbed.
    const Figures small = Measure(10000, 9);
    const Figures large = Measure(100000, 5);
    for (const Figures* f : {&small, &large})
        std::printf(
            "%7d triangles, %3d outline pieces, %6.2f MB: load %8.2f ms (%6.1f MB/s), clone %8.2f ms\n",
            f->triangles, f->outlinePieces, f->megabytes, f->load * 1e3, f->megabytes / f->load,
            f->clone * 1e3);
    const double loadRatio = large.load / small.load, cloneRatio = large.clone / small.clone;
    std::printf("ratios 10^5 / 10^4: load %.2f, clone %.2f (target <= 12): %s\n", loadRatio, cloneRatio,
                loadRatio <= 12 && cloneRatio <= 12 ? "met" : "MISSED");
    int thrown = 0;
    const double deep = DeepRefusal(200000, 3, &thrown);
    std::printf("nested 200,000 deep: refused (code %d) after %.2f ms\n", thrown, deep * 1e3);
    return thrown == 1 ? 0 : 1;
}
