// Carton building from folded panel geometry. A tray whose four walls have
// serrated free edges (hinge edges cut into as many pieces, so that they
// still match the bottom's) is generated as the fold interface would hand
// it over, and served through the builder's table of fold calls at about
// 3,000 and 24,000 outline points. Prints the time of building the carton,
// of BuildPanelGroups and of LevelUpVector at both sizes, the counts, and
// the large / small ratios; target: each ratio at most 12 (8 times the
// points; a step quadratic in the points would show as about 64).
//
// Then the same kind of tray as a box design file of about 3,000 line
// elements, loaded by QX_LoadedModel through the fold engine, against the
// fold-interface calls the holder makes, made alone; target: the holder at
// most 1.25 times the calls.
#include "tests/support/thread_timing.h"

#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/QX_LoadedModel.h"
#include "designlib/boxfile/boxkey.h"
#include "tests/support/serrated_tray_file.h"
#include "tests/support/served_tray.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

using namespace servedtray;

struct SeamFigures {
    int points = 0, triangles = 0, vertices = 0, groups = 0;
    double build = 1e30, groupsTime = 1e30, level = 1e30;
    bool levelled = true;
};

SeamFigures MeasureSeam(int pieces, int repetitions)
{
    served = SerratedTray(pieces, 20);
    SeamFigures figures;
    for (const GeneratedPanel& panel : served) {
        figures.points += int(panel.flat.size() / 3);
        figures.triangles += int(panel.triangles.size() / 3);
    }
    for (int r = 0; r < repetitions; ++r) {
        bool hasBase = false, opened = false;
        int32_t code = 0;
        Clock::time_point start = Clock::now();
        D3_Carton* carton = BuildCartonFromBoxFile("generated", hasBase, opened, code, kSeamCalls);
        figures.build = std::min(figures.build, Seconds(start));
        if (!carton) {
            std::fprintf(stderr, "no carton from the generated tray\n");
            std::exit(1);
        }
        figures.vertices = carton->vertices.count;
        start = Clock::now();
        carton->BuildPanelGroups();
        figures.groupsTime = std::min(figures.groupsTime, Seconds(start));
        figures.groups = int(carton->drawGroups.size());
        // Tilted by about 2 degrees: levelling finds the bottom's normal.
        carton->SetUpVector(D3_Vector(0, std::sin(0.035), std::cos(0.035)));
        double degrees = 0;
        start = Clock::now();
        figures.levelled = carton->LevelUpVector(degrees) && figures.levelled;
        figures.level = std::min(figures.level, Seconds(start));
        delete carton;
    }
    return figures;
}

// The calls QX_LoadedModel makes of the fold interface, with the geometry
// fetched and freed but no carton made.
int FoldCallsAlone(const char* path)
{
    FoldSession s{};
    foldInit(&s);
    int triangles = 0;
    if (foldOpen(&s, BOX_DESIGN_KEY, path) && foldCompute(&s) == 0) {
        const int panels = foldPanelCount(&s);
        const int base = foldBasePanel(&s);
        if (base > 0) {
            foldFromPanel(&s, base);
        } else {
            foldSetAllAngles(&s, 90);
            foldFromPanel(&s, 1);
        }
        for (int i = 1; i <= panels; ++i) {
            PanelGeometry placed{}, flat{};
            triangles += foldGetPanelGeometry(&s, i, 1, &placed);
            foldGetPanelGeometry(&s, i, 0, &flat);
            foldFreePanelGeometry(&s, &placed);
            foldFreePanelGeometry(&s, &flat);
        }
    }
    foldCleanup(&s);
    return triangles;
}

}  // namespace

int main()
{
    benchtime::SettleHeap();
    const SeamFigures small = MeasureSeam(250, 15);
    const SeamFigures large = MeasureSeam(2000, 9);
    std::printf("through the fold-call table, a serrated tray of %d and %d outline points\n", small.points,
                large.points);
    std::printf("  triangles %d / %d, vertices %d / %d, draw groups %d / %d, levelled %s / %s\n",
                small.triangles, large.triangles, small.vertices, large.vertices, small.groups, large.groups,
                small.levelled ? "yes" : "no", large.levelled ? "yes" : "no");
    std::printf("%-22s %12s %12s %8s\n", "operation", "small (ms)", "large (ms)", "ratio");
    bool ok = small.levelled && large.levelled;
    const struct {
        const char* name;
        double small, large;
    } rows[] = {
        {"build carton", small.build, large.build},
        {"BuildPanelGroups", small.groupsTime, large.groupsTime},
        {"LevelUpVector", small.level, large.level},
    };
    for (const auto& row : rows) {
        const double ratio = row.large / row.small;
        ok = ok && ratio <= 12;
        std::printf("%-22s %12.3f %12.3f %8.2f\n", row.name, row.small * 1e3, row.large * 1e3, ratio);
    }
    std::printf("each ratio at most 12: %s\n", ok ? "ok" : "NOT MET");

    testsupport::TempDir folder;
    const std::string path = folder.file("serrated-tray.box");
    int lines = 0;
    std::ofstream(path, std::ios::binary) << testsupport::SerratedTrayFile(748, lines);
    double holderTime = 1e30, callsTime = 1e30;
    int triangles = 0, panels = 0;
    for (int r = 0; r < 5; ++r) {
        Clock::time_point start = Clock::now();
        triangles = FoldCallsAlone(path.c_str());
        callsTime = std::min(callsTime, Seconds(start));
        start = Clock::now();
        try {
            QX_LoadedModel holder(path.c_str());
            panels = holder.model->GetFlapCount();
        } catch (int32_t code) {
            std::printf("the serrated tray did not load: code %d\n", code);
            return 1;
        }
        holderTime = std::min(holderTime, Seconds(start));
    }
    const double holderRatio = holderTime / callsTime;
    std::printf("through the fold engine, a serrated tray of %d line elements: %d panels, %d triangles\n",
                lines, panels, triangles);
    std::printf("  fold calls alone %.3f ms, QX_LoadedModel %.3f ms, ratio %.3f (at most 1.25: %s)\n",
                callsTime * 1e3, holderTime * 1e3, holderRatio, holderRatio <= 1.25 ? "ok" : "NOT MET");
    return ok && holderRatio <= 1.25 ? 0 : 1;
}
