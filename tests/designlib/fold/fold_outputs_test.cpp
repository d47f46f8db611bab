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
#include "support/fold_output_designs.h"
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

using foldoutputdesigns::CartonFiles;
using foldoutputdesigns::SeedFiles;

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
