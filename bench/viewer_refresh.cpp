// Time of the 3D viewer's quiet refresh when the current document's model
// can be reused (what every selection change costs): the placed path read,
// the die bounds walked, the placed file checked as a box design file (read
// again only when its identity changed), the model handed on. Measured over
// 1,000 and 10,000 die paths with a small box file, and over 1,000 die paths
// with a box file of about 10 MB (one tray folded, its repeats beside it).
// The die walk does a fixed amount of host work per path, so ten times the
// paths should take about ten times as long, and the size of an unchanged
// placed file should not matter: the program prints the times, what a full
// read of the file as a box design file would cost beside each, and the
// ratios, and fails when the die-path ratio passes 12 or the 10 MB refresh
// takes more than 1.2 times the small one. The viewer runs in process
// against the stand-in host.
#include "tests/support/thread_timing.h"
#include <stdio.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>

#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/userdriver.h"
#include "plugins/shared/IsBoxFile.h"
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"
#include "tests/support/carton_designs.h"
#include "tests/support/temp_dir.h"
#include "bench/plugin_in_process.h"

namespace {

constexpr double kMaxRatio = 12.0;
constexpr double kMaxSizeRatio = 1.2;
constexpr int kRuns = 7;
constexpr int kRefreshes = 50;

double Best(const std::function<void()>& run)
{
    return benchtime::BestOf(kRuns, run);
}

// A document with the design placed and `dies` die paths in its structure
// layer; the fold-90 flag is already stored, as after a first load.
void PlacedDocument(standin::Host& host, const std::string& path, int dies)
{
    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    standin::Layer* data = b.AddLayer("Data");
    b.Tag(data->group, kQPF_LayerTypeTag, "MorvexCAD");
    b.Tag(data->group, "QPF_CG_MvdSpec", path);
    b.Tag(data->group, "QPF_CG_MvdAngle", "0");
    b.Tag(data->group, "QPF_CG_MvdOriginX", "0");
    b.Tag(data->group, "QPF_CG_MvdOriginY", "0");
    b.Tag(data->group, "QPF_CG_Fold90", "1");
    standin::Layer* structure = b.AddLayer("Structure", standin::kLayerDefaultFlags, data);
    b.Tag(structure->group, kQPF_LayerTypeTag, "CAD Structure");
    for (int i = 0; i < dies; ++i) {
        double x = i % 100, y = i / 100;
        b.Tag(b.PathThrough(structure->group, "D", {{x, y}, {x + 5, y + 3}}), "QPF_CG_MvdType", "die");
    }
}

struct Figure {
    const char* what;
    int dies;
    double refresh;  // seconds per refresh
    double check;    // seconds per full read of the file as a box design file
};

}  // namespace

int main()
{
    testsupport::TempDir dir;
    const std::string small = dir.file("cube.box");
    testsupport::WriteFile(small, cartons::cubeNetDesign().bytes);
    // One tray to fold and repeats outside the fold's layer filter: the
    // bulk is read, not folded.
    // About 10 MB: the design reader takes files of up to 10,240 blocks of
    // 1,024 bytes.
    cartons::ManyUpOptions heavy;
    heavy.trays = 1000;
    heavy.repeatsOutsideFilter = true;
    const size_t perThousand = cartons::manyUpDesign(heavy).bytes.size();
    heavy.trays = int(10.0e6 / perThousand * 1000);
    const std::string large = dir.file("large.box");
    const std::string largeBytes = cartons::manyUpDesign(heavy).bytes;
    testsupport::WriteFile(large, largeBytes);

    standin::Host host(15);
    QXW_AISuiteManager fresh;
    QX_3DMvdPlugin* viewer = LoadPluginInProcess<QX_3DMvdPlugin>(host, "KelvraPlyview3D", "viewer_refresh");
    if (!viewer)
        return 2;

    Figure figures[] = {
        {"small file", 1000, 0, 0},
        {"small file", 10000, 0, 0},
        {"10 MB file", 1000, 0, 0},
    };
    bool ok = true;
    for (Figure& f : figures) {
        const std::string& path = f.what[0] == 's' ? small : large;
        PlacedDocument(host, path, f.dies);
        host.Broadcast("AI Art Selection Changed Notifier");  // the one load
        if (!viewer->IsModelLoaded()) {
            fprintf(stderr, "viewer_refresh: no model of %s\n", path.c_str());
            return 2;
        }
        const void* model = viewer->GetCurrentModel();
        f.refresh = Best([&] {
                        for (int i = 0; i < kRefreshes; ++i)
                            host.Broadcast("AI Art Selection Changed Notifier");
                    }) /
                    kRefreshes;
        f.check = Best([&] {
                      for (int i = 0; i < kRefreshes; ++i)
                          ok &= IsBoxFile(nullptr, path.c_str());
                  }) /
                  kRefreshes;
        if (viewer->GetCurrentModel() != model) {
            fprintf(stderr, "viewer_refresh: the model was not reused\n");
            return 2;
        }
    }
    printf("large file: %.1f MB\n", largeBytes.size() / 1e6);
    for (const Figure& f : figures)
        printf("%-10s %6d die paths: %9.1f us per refresh; a full box-file read %9.1f us\n", f.what, f.dies,
               f.refresh * 1e6, f.check * 1e6);
    const double ratio = figures[1].refresh / figures[0].refresh;
    printf("10,000 / 1,000 die paths: ratio %.2f (at most %.0f)\n", ratio, kMaxRatio);
    const double sizeRatio = figures[2].refresh / figures[0].refresh;
    printf("10 MB / small file, 1,000 die paths: ratio %.2f (at most %.1f)\n", sizeRatio, kMaxSizeRatio);
    host.Quit();
    if (!ok) {
        fprintf(stderr, "viewer_refresh: a box file was refused\n");
        return 2;
    }
    if (ratio > kMaxRatio) {
        fprintf(stderr, "viewer_refresh: the ratio passed %.0f\n", kMaxRatio);
        return 1;
    }
    if (sizeRatio > kMaxSizeRatio) {
        fprintf(stderr, "viewer_refresh: the 10 MB refresh took more than %.1f times the small one\n",
                kMaxSizeRatio);
        return 1;
    }
    return 0;
}
