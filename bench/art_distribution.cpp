// Time of the art distribution's commands as the user runs them from the
// menu, with the 3D viewer in process in the stand-in host, its palette
// hidden, on generated documents: a cube placed whose glue flap lies in a
// side's plane, that side picked, thin strips across the front as
// the objects, and N plain paths beside them. Each command walks the
// document once, so:
// - "Distribute Selection" of 10 objects at N = 10,000 and 100,000 should
//   scale with N (the ratio at most 12);
// - "Update Copies" and "Undistribute" of 100 against 10 masters at
//   N = 100,000 should cost about one walk more than the masters (the
//   ratio at most 3).
// The program prints the times, the ratios and the tag reads of each
// command, and fails when a ratio passes its bound.
#include "tests/support/thread_timing.h"
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <string>

#include "carton3d/D3X_Solid.h"
#include "carton3d/QX_LoadedModel.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/userdriver.h"
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"
#include "plugins/viewer3d/core/QX_DistributionTags.h"
#include "tests/support/carton_designs.h"
#include "tests/support/temp_dir.h"
#include "bench/plugin_in_process.h"

namespace {

constexpr double kMaxDistributeRatio = 12.0;
constexpr double kMaxMaintenanceRatio = 3.0;
constexpr int kRuns = 9;

struct Bench {
    standin::Host* host;
    QX_3DMvdPlugin* viewer;
    std::string path;
    std::string masterList;  // the panel list of a master: the front alone
};

// A document with the cube placed and loaded, the front panel picked,
// `objects` strips across the front (selected) and `plain` paths on
// another layer. False when the model or its front is missing.
bool MakeDocument(Bench& bench, int objects, int plain)
{
    standin::Document& doc = standin::NewDocument(*bench.host);
    standin::DocumentBuilder b(doc);
    standin::Layer* data = b.AddLayer("Data");
    b.Tag(data->group, kQPF_LayerTypeTag, "MorvexCAD");
    b.Tag(data->group, "QPF_CG_MvdSpec", bench.path);
    b.Tag(data->group, "QPF_CG_MvdAngle", "0");
    b.Tag(data->group, "QPF_CG_MvdOriginX", "0");
    b.Tag(data->group, "QPF_CG_MvdOriginY", "0");
    b.Tag(data->group, "QPF_CG_Fold90", "0");
    standin::Layer* structure = b.AddLayer("Structure", standin::kLayerDefaultFlags, data);
    b.Tag(structure->group, kQPF_LayerTypeTag, "CAD Structure");
    b.Tag(b.PathThrough(structure->group, "Die", {{0, -1000}, {1000, 0}}), "QPF_CG_MvdType", "die");
    standin::Layer* filler = b.AddLayer("Filler");
    for (int i = 0; i < plain; ++i) {
        const double x = 2000 + i % 300, y = i / 300;
        b.PathThrough(filler->group, "", {{x, y}, {x + 1, y + 1}});
    }
    bench.host->Broadcast("AI Art Selection Changed Notifier");  // loads the model
    if (!bench.viewer->IsModelLoaded()) {
        fprintf(stderr, "art_distribution: the cube was not loaded\n");
        return false;
    }
    D3X_Solid* solid = bench.viewer->GetCurrentModel()->model;
    // The front: the largest panel with another panel in its plane.
    D3_Flap* front = nullptr;
    double largest = 0;
    for (int32_t i = 0; i < solid->GetFlapCount(); ++i) {
        D3_Flap* flap = solid->GetFlap(i);
        double x0, y0, x1, y1;
        flap->Get2DBounds().Get(x0, y0, x1, y1);
        if ((x1 - x0) * (y1 - y0) > largest && !solid->GroupFlapsByPlacement(flap).empty()) {
            largest = (x1 - x0) * (y1 - y0);
            front = flap;
        }
    }
    if (!front) {
        fprintf(stderr, "art_distribution: the cube's front has no panel in its plane\n");
        return false;
    }
    solid->selectedFlap = front;
    bench.masterList = "1:" + std::to_string(front->id);
    double xmin, ymin, xmax, ymax;
    front->Get2DBounds().Get(xmin, ymin, xmax, ymax);
    double x1, y1, x2, y2;
    QX_CadDocument* cad = bench.viewer->GetCadDocument();
    cad->CadToArtwork(xmin, ymin, &x1, &y1);
    cad->CadToArtwork(xmax, ymax, &x2, &y2);
    const double left = std::min(x1, x2), right = std::max(x1, x2);
    const double bottom = std::min(y1, y2), top = std::max(y1, y2);
    standin::Layer* artwork = b.AddLayer("Artwork");
    for (int i = 0; i < objects; ++i) {
        const double y = bottom + (top - bottom) * (i + 0.5) / objects;
        standin::Art* strip = b.PathThrough(artwork->group, "strip", {{left + 1, y}, {right - 1, y + 0.1}});
        strip->attributes |= kAIArtSelected;
    }
    return true;
}

// The item is chosen as the user does (update, then go).
bool Choose(Bench& bench, const char* item)
{
    AIMenuItemHandle handle = bench.host->FindMenuItem(item, "Actions");
    const ASErr result = handle ? bench.host->ChooseMenu(handle) : -1;
    if (result)
        fprintf(stderr, "art_distribution: \"%s\" answered %d\n", item, int(result));
    return result == 0;
}

// Selects the masters only: the art whose panel list is the front's.
void SelectMasters(Bench& bench, standin::Document& doc)
{
    standin::Art* artwork = doc.FindLayer("Artwork")->group;
    for (standin::Art* art = artwork->firstChild; art; art = art->next) {
        auto list = art->tags.find(kQX3DDistributionPanelsKey);
        art->attributes &= ~kAIArtSelected;
        if (list != art->tags.end() && list->second == bench.masterList)
            art->attributes |= kAIArtSelected;
    }
}

bool HasDistribution(standin::Document& doc)
{
    for (standin::Art* art = doc.FindLayer("Artwork")->group->firstChild; art; art = art->next)
        if (art->tags.count(kQX3DDistributionNumberKey))
            return true;
    return false;
}

void SelectAllArtwork(standin::Document& doc)
{
    for (standin::Art* art = doc.FindLayer("Artwork")->group->firstChild; art; art = art->next)
        art->attributes |= kAIArtSelected;
}

// The current document's objects plain and selected, as before a first
// distribution.
bool Plain(Bench& bench)
{
    standin::Document& doc = *standin::CurrentDocument(*bench.host);
    if (HasDistribution(doc)) {
        SelectMasters(bench, doc);
        if (!Choose(bench, "Undistribute"))
            return false;
    }
    SelectAllArtwork(doc);
    return !HasDistribution(doc);
}

// The current document's objects distributed, the masters selected.
bool Distributed(Bench& bench)
{
    standin::Document& doc = *standin::CurrentDocument(*bench.host);
    if (!HasDistribution(doc)) {
        SelectAllArtwork(doc);
        if (!Choose(bench, "Distribute Selection"))
            return false;
    }
    SelectMasters(bench, doc);
    return HasDistribution(doc);
}

struct Timing {
    double seconds = 1e30;
    long long tagReads = 0;
    long long walks = 0;
};

// Best of kRuns of the menu item on the current document, each run after
// `prepare` (not timed).
bool Time(Bench& bench, const std::function<bool()>& prepare, const char* item, Timing* timing)
{
    for (int run = 0; run < kRuns; ++run) {
        if (!prepare())
            return false;
        bench.host->CountCalls("GetTag");
        bench.host->CountCalls("MatchingArtSet");
        const double start = benchtime::ThreadSeconds();
        if (!Choose(bench, item))
            return false;
        timing->seconds = std::min(timing->seconds, benchtime::ThreadSeconds() - start);
        timing->tagReads = bench.host->CallCount("GetTag");
        timing->walks = bench.host->CallCount("MatchingArtSet");
    }
    return true;
}

}  // namespace

int main()
{
    benchtime::SettleHeap();
    testsupport::TempDir dir;
    cartons::TuckEndOptions cube;
    cube.width = cube.depth = cube.height = 60;
    Bench bench{nullptr, nullptr, dir.file("cube.box"), ""};
    testsupport::WriteFile(bench.path, cartons::tuckEndDesign(cube).bytes);

    standin::Host host(15);
    QXW_AISuiteManager fresh;
    bench.host = &host;
    bench.viewer = LoadPluginInProcess<QX_3DMvdPlugin>(host, "KelvraPlyview3D", "art_distribution");
    if (!bench.viewer)
        return 2;

    Timing distribute[2];
    const int sizes[2] = {10000, 100000};
    for (int i = 0; i < 2; ++i)
        if (!MakeDocument(bench, 10, sizes[i]) ||
            !Time(
                bench, [&] { return Plain(bench); }, "Distribute Selection", &distribute[i])) {
            fprintf(stderr, "art_distribution: distributing failed\n");
            return 2;
        }
    Timing update[2], undistribute[2];
    const int masters[2] = {10, 100};
    for (int i = 0; i < 2; ++i)
        if (!MakeDocument(bench, masters[i], 100000) ||
            !Time(
                bench, [&] { return Distributed(bench); }, "Distribute Selection", &update[i]) ||
            !Time(
                bench, [&] { return Distributed(bench); }, "Undistribute", &undistribute[i])) {
            fprintf(stderr, "art_distribution: updating or undistributing failed\n");
            return 2;
        }
    host.Quit();

    for (int i = 0; i < 2; ++i)
        printf("Distribute Selection, 10 objects, N = %6d: %8.2f ms, %lld tag reads, %lld document walks\n",
               sizes[i], distribute[i].seconds * 1e3, distribute[i].tagReads, distribute[i].walks);
    const double distributeRatio = distribute[1].seconds / distribute[0].seconds;
    printf("  ratio N = 100,000 / 10,000: %.2f (at most %.0f)\n", distributeRatio, kMaxDistributeRatio);
    for (int i = 0; i < 2; ++i)
        printf("Update Copies, %3d masters, N = 100000: %8.2f ms, %lld tag reads, %lld document walks\n",
               masters[i], update[i].seconds * 1e3, update[i].tagReads, update[i].walks);
    const double updateRatio = update[1].seconds / update[0].seconds;
    printf("  ratio 100 / 10 masters: %.2f (at most %.0f)\n", updateRatio, kMaxMaintenanceRatio);
    for (int i = 0; i < 2; ++i)
        printf("Undistribute,  %3d masters, N = 100000: %8.2f ms, %lld tag reads, %lld document walks\n",
               masters[i], undistribute[i].seconds * 1e3, undistribute[i].tagReads, undistribute[i].walks);
    const double undistributeRatio = undistribute[1].seconds / undistribute[0].seconds;
    printf("  ratio 100 / 10 masters: %.2f (at most %.0f)\n", undistributeRatio, kMaxMaintenanceRatio);
    if (distributeRatio > kMaxDistributeRatio || updateRatio > kMaxMaintenanceRatio ||
        undistributeRatio > kMaxMaintenanceRatio) {
        fprintf(stderr, "art_distribution: a ratio passed its bound\n");
        return 1;
    }
    return 0;
}
