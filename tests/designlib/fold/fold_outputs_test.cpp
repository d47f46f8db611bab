// What the fold interface makes of every carton design of the test support
// and the benchmarks, and of every box design file among the fuzz seeds,
// against figures taken from the engine before its crease splitting got its
// margin floor: the check code, the panels, the base, the folds, and per
// design the sums over all panels of the triangle count, the folded area and
// the coordinates of the placed and the flat points. The sums do not depend
// on the order in which panels, points or triangles come, so a change of
// order alone does not fail here; any changed fold result does.
//
// KV_FOLD_OUTPUTS_PRINT=1 prints the table for the current engine instead of
// comparing (to take new figures when a fold result changes on purpose).
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "designlib/boxfile/boxkey.h"
#include "designlib/fold/foldiface.h"
#include "support/carton_designs.h"
#include "support/temp_dir.h"

namespace foldoutputs {

struct Outputs {
    std::string name;
    int code;
    int panels;
    int base;
    int folds;
    long triangles;
    double area;             // folded, all panels
    double px, py, pz;       // sums of the placed points
    double fx, fy;           // sums of the flat points
};

// The viewer's road through the interface (compute, base or 90 degrees from
// panel 1, both geometries of every panel), summed.
Outputs FoldFile(const std::string& name, const std::string& path)
{
    Outputs out{name, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    FoldSession s;
    foldInit(&s);
    if (foldOpen(&s, BOX_DESIGN_KEY, path.c_str()) == 1) {
        out.code = foldCompute(&s);
        out.panels = foldPanelCount(&s);
        if (s.structure != nullptr)
            for (FoldLine* f = s.structure->folds; f != nullptr; f = f->next)
                out.folds++;
        if (out.code == 0 && out.panels > 0) {
            out.base = foldBasePanel(&s);
            if (out.base > 0) {
                foldFromPanel(&s, out.base);
            } else {
                foldSetAllAngles(&s, 90);
                foldFromPanel(&s, 1);
            }
            for (int n = 1; n <= out.panels; ++n) {
                PanelGeometry placed{}, flat{};
                out.triangles += foldGetPanelGeometry(&s, n, 1, &placed);
                foldGetPanelGeometry(&s, n, 0, &flat);
                for (int i = 0; i < placed.pointCount; ++i) {
                    out.px += placed.points[3 * i];
                    out.py += placed.points[3 * i + 1];
                    out.pz += placed.points[3 * i + 2];
                }
                for (int i = 0; i < flat.pointCount; ++i) {
                    out.fx += flat.points[3 * i];
                    out.fy += flat.points[3 * i + 1];
                }
                for (int t = 0; t < placed.triangleCount; ++t) {
                    const float* a = &placed.points[3 * placed.triangles[3 * t]];
                    const float* b = &placed.points[3 * placed.triangles[3 * t + 1]];
                    const float* c = &placed.points[3 * placed.triangles[3 * t + 2]];
                    double u[3], v[3];
                    for (int k = 0; k < 3; ++k) {
                        u[k] = double(b[k]) - a[k];
                        v[k] = double(c[k]) - a[k];
                    }
                    double cx = u[1] * v[2] - u[2] * v[1], cy = u[2] * v[0] - u[0] * v[2],
                           cz = u[0] * v[1] - u[1] * v[0];
                    out.area += std::sqrt(cx * cx + cy * cy + cz * cz) / 2;
                }
                foldFreePanelGeometry(&s, &placed);
                foldFreePanelGeometry(&s, &flat);
            }
        }
    }
    foldCleanup(&s);
    return out;
}

std::vector<std::pair<std::string, std::string>> CartonFiles()
{
    using namespace cartons;
    std::vector<std::pair<std::string, std::string>> files;
    files.emplace_back("tray", trayDesign().bytes);
    TrayOptions window;
    window.window = true;
    files.emplace_back("tray window", trayDesign(window).bytes);
    TrayOptions reached;
    reached.shortFront = 5;
    reached.extendCreases = 8;
    files.emplace_back("tray short front, extension 8", trayDesign(reached).bytes);
    TrayOptions unreached = reached;
    unreached.extendCreases = 4;
    files.emplace_back("tray short front, extension 4", trayDesign(unreached).bytes);
    TrayOptions reversed;
    reversed.reversedFront = true;
    reversed.printPolygons = 20;
    files.emplace_back("tray reversed front, print", trayDesign(reversed).bytes);
    TrayOptions closing;
    closing.closeGaps = 0.5;
    closing.extendCreases = 1;
    files.emplace_back("tray closing 0.5, extension 1", trayDesign(closing).bytes);
    files.emplace_back("tuck-end", tuckEndDesign().bytes);
    TuckEndOptions cube;
    cube.width = cube.depth = cube.height = 60;
    files.emplace_back("tuck-end cube", tuckEndDesign(cube).bytes);
    TuckEndOptions printed;
    printed.printPolygons = (3000 - 40) / kPrintSides;  // bench/fold_interface
    files.emplace_back("tuck-end 3000 elements", tuckEndDesign(printed).bytes);
    files.emplace_back("many-up 6", manyUpDesign().bytes);
    ManyUpOptions repeats;
    repeats.repeatsOutsideFilter = true;
    files.emplace_back("many-up repeats outside the filter", manyUpDesign(repeats).bytes);
    ManyUpOptions sheet;
    sheet.trays = 208;  // bench/fold_interface
    sheet.printPolygonsPerTray = 4;
    files.emplace_back("many-up 208", manyUpDesign(sheet).bytes);
    files.emplace_back("cube net", cubeNetDesign().bytes);
    for (auto [label, change] : std::vector<std::pair<std::string, std::function<void(CubeNetOptions&)>>>{
             {"cube net open cut", [](CubeNetOptions& o) { o.openCut = true; }},
             {"cube net no cut", [](CubeNetOptions& o) { o.noCut = true; }},
             {"cube net curved lid crease", [](CubeNetOptions& o) { o.curvedLidCrease = true; }},
             {"cube net fold table", [](CubeNetOptions& o) { o.foldTable.write = true; }}}) {
        CubeNetOptions o;
        change(o);
        files.emplace_back(label, cubeNetDesign(o).bytes);
    }
    files.emplace_back("strip 12", stripDesignBytes(12));
    files.emplace_back("strip 60", stripDesignBytes(60));
    return files;
}

// The box design files among the fuzz seeds, by "corpus/<target>/<file>".
std::vector<std::pair<std::string, std::string>> SeedFiles()
{
    std::vector<std::pair<std::string, std::string>> files;
    const char* source = std::getenv("KV_SOURCE_DIR");
    if (source == nullptr)
        return files;
    for (const char* target : {"box_reader", "design_build", "fold_session", "import_stream"}) {
        const std::string folder = std::string(source) + "/fuzz/corpus/" + target;
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr)
            continue;
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            files.emplace_back(std::string("corpus/") + target + "/" + name,
                               testsupport::ReadFile(folder + "/" + name));
    }
    return files;
}

// Taken on the engine before the margin floor.
const Outputs kExpected[] = {
#include "fold_outputs_expected.inc"
};

bool Near(double expected, double actual)
{
    return std::fabs(expected - actual) <= 1e-3 + 1e-5 * std::fabs(expected);
}

TEST(FoldOutputs, EveryFixtureAndBenchDesignFoldsAsBefore)
{
    ASSERT_NE(nullptr, std::getenv("KV_SOURCE_DIR")) << "the seeds are read from the source tree";
    testsupport::TempDir dir;
    std::vector<std::pair<std::string, std::string>> files = CartonFiles();
    for (auto& seed : SeedFiles())
        files.push_back(seed);
    const bool print = std::getenv("KV_FOLD_OUTPUTS_PRINT") != nullptr;
    size_t compared = 0;
    for (const auto& [name, bytes] : files) {
        const std::string path = dir.file("design.box");
        testsupport::WriteFile(path, bytes);
        const Outputs got = FoldFile(name, path);
        if (print) {
            std::printf("{\"%s\", %d, %d, %d, %d, %ld, %.6f, %.6f, %.6f, %.6f, %.6f, %.6f},\n", name.c_str(),
                        got.code, got.panels, got.base, got.folds, got.triangles, got.area, got.px, got.py,
                        got.pz, got.fx, got.fy);
            continue;
        }
        const Outputs* want = nullptr;
        for (const Outputs& e : kExpected)
            if (e.name == name)
                want = &e;
        if (want == nullptr)
            continue;  // a seed added since the figures were taken
        SCOPED_TRACE(name);
        compared++;
        EXPECT_EQ(want->code, got.code);
        EXPECT_EQ(want->panels, got.panels);
        EXPECT_EQ(want->base, got.base);
        EXPECT_EQ(want->folds, got.folds);
        EXPECT_EQ(want->triangles, got.triangles);
        EXPECT_TRUE(Near(want->area, got.area)) << want->area << " " << got.area;
        EXPECT_TRUE(Near(want->px, got.px)) << want->px << " " << got.px;
        EXPECT_TRUE(Near(want->py, got.py)) << want->py << " " << got.py;
        EXPECT_TRUE(Near(want->pz, got.pz)) << want->pz << " " << got.pz;
        EXPECT_TRUE(Near(want->fx, got.fx)) << want->fx << " " << got.fx;
        EXPECT_TRUE(Near(want->fy, got.fy)) << want->fy << " " << got.fy;
    }
    if (!print) {
        EXPECT_EQ(std::size(kExpected), compared) << "every design of the table was folded";
    }
}

}  // namespace foldoutputs
