// Time of the box importer over many-up sheets written by the box file
// writer: placing a sheet of 10,000 and one of 100,000 lines into a fresh
// document (read, paths built and styled, tagged, placement data written,
// layers locked), and moving 10,000 and 100,000 tagged arts the host placed
// into the design's sublayers (RehomeTaggedArt). Both do a fixed amount of
// work per element, so ten times the elements should take about ten times
// as long: the program prints the times and the ratios and fails when a
// ratio passes 12. The importer runs in process against the stand-in host.
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <string>

#include "framework/plugin/QXW_AINotifier.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/userdriver.h"
#include "plugins/designimport/plugin/QX_CADFileFormat.h"
#include "plugins/designimport/plugin/QX_MvdPlugin.h"
#include "tests/support/box_import_designs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thread_timing.h"
#include "bench/plugin_in_process.h"

namespace {

constexpr double kMaxRatio = 12.0;
constexpr int kRuns = 9;
constexpr const char* kBenchCall = "Kv Import Bench Call";

class BenchCall : public QXW_AINotifier {
public:
    BenchCall(QXW_AIPlugin* plugin, std::function<void()> body)
        : QXW_AINotifier(plugin, "Kv Import Bench Call", kBenchCall), fBody(std::move(body))
    {}
    ASErr Notify(AINotifierMessage*) override
    {
        fBody();
        return 0;
    }

private:
    std::function<void()> fBody;
};

class BenchFormat : public QX_CADFileFormat {
public:
    explicit BenchFormat(QX_MvdPlugin* plugin) : QX_CADFileFormat(plugin, nullptr), fPlugin(plugin) {}
    bool Accepts(const char* path) override { return fPlugin->GetImporter().TestDesign(path) != 0; }
    bool ImportFile(const char* path) override { return fPlugin->GetImporter().ReadDesign(path) != 0; }

private:
    QX_MvdPlugin* fPlugin;
};

void InMessage(standin::Host& host, QX_MvdPlugin* plugin, std::function<void()> body)
{
    auto* call = new BenchCall(plugin, std::move(body));
    plugin->AddNotifier(call);
    host.Broadcast(kBenchCall);
    delete call;
}

// A document whose host layer holds `arts` paths tagged as a placement
// leaves them: three sublayers' worth of names and classes.
void TaggedDocument(standin::Host& host, int arts)
{
    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    standin::Layer* placed = b.AddLayer("Placed");
    const char* names[3][2] = {
        {"Main Design", "CAD Structure"}, {"Bleed Outline", "CAD Bleed"}, {"Annotation", "CAD Annotation"}};
    for (int i = 0; i < arts; ++i) {
        double x = i % 100, y = i / 100;
        standin::Art* path = b.PathThrough(placed->group, "P", {{x, y}, {x + 5, y + 3}});
        b.Tag(path, "QPF_CG_LayerName", names[i % 3][0]);
        b.Tag(path, "QPF_CG_LayerClass", names[i % 3][1]);
        b.Tag(path, "QPF_CG_MvdType", "die");
    }
}

struct Figure {
    int count;
    double place;   // seconds per placement of `count` lines
    double rehome;  // seconds per rehoming of `count` arts
};

}  // namespace

int main()
{
    testsupport::TempDir dir;
    standin::Host host(15);
    QXW_AISuiteManager fresh;
    QX_MvdPlugin* plugin = LoadPluginInProcess<QX_MvdPlugin>(host, "MorvexCADImport", "import_design", false);
    if (!plugin)
        return 2;

    Figure figures[] = {{10000, 1e30, 1e30}, {100000, 1e30, 1e30}};
    std::string paths[2];
    for (int i = 0; i < 2; ++i) {
        // Five lines a copy, 100 copies a row.
        paths[i] = dir.file("sheet" + std::to_string(figures[i].count) + ".box");
        if (!importtest::WriteManyUpDesign(paths[i], 100, figures[i].count / 500)) {
            fprintf(stderr, "import_design: the writer wrote no sheet of %d lines\n", figures[i].count);
            return 2;
        }
    }
    // The sizes take turns, so that both meet the same load on a shared
    // machine; each keeps its best time.
    bool ok = true;
    for (int run = 0; run < kRuns; ++run) {
        for (int i = 0; i < 2; ++i) {
            Figure& f = figures[i];
            standin::NewDocument(host);
            InMessage(host, plugin, [&] {
                BenchFormat format(plugin);
                plugin->SetPlacing(true);
                double start = benchtime::ThreadSeconds();
                ok &= plugin->GetImporter().ImportIntoDocument(paths[i].c_str(), &format) == 0;
                f.place = std::min(f.place, benchtime::ThreadSeconds() - start);
            });
            TaggedDocument(host, f.count);
            InMessage(host, plugin, [&] {
                double start = benchtime::ThreadSeconds();
                ok &= plugin->GetImporter().RehomeTaggedArt("/sheets/placed.box") == 0;
                f.rehome = std::min(f.rehome, benchtime::ThreadSeconds() - start);
            });
        }
    }
    host.Quit();
    if (!ok) {
        fprintf(stderr, "import_design: an import failed\n");
        return 2;
    }
    for (const Figure& f : figures)
        printf("%7d: %9.1f ms to place the sheet, %9.1f ms to rehome the arts\n", f.count, f.place * 1e3,
               f.rehome * 1e3);
    const double placeRatio = figures[1].place / figures[0].place;
    const double rehomeRatio = figures[1].rehome / figures[0].rehome;
    printf("100,000 / 10,000: placing ratio %.2f, rehoming ratio %.2f (each at most %.0f)\n", placeRatio,
           rehomeRatio, kMaxRatio);
    if (placeRatio > kMaxRatio || rehomeRatio > kMaxRatio) {
        fprintf(stderr, "import_design: a ratio passed %.0f\n", kMaxRatio);
        return 1;
    }
    return 0;
}
