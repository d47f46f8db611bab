// Fuzz target: the bytes as a box design file taken through the fold
// interface as the 3D viewer uses it: open, compute, fold from the base (or
// every fold at 90 degrees from panel 1), every panel's geometry placed and
// flat, cleanup. A triangle index outside its panel's points, or a placed and
// flat pair that disagree in size, is a fault of the interface and stops the
// run.
#include <cstdint>
#include <cstdlib>

#include "designlib/boxfile/boxkey.h"
#include "designlib/fold/foldiface.h"
#include "fuzz/input_file.h"

static int checkedGeometry(FoldSession* s, int panel, int placed, int* points)
{
    PanelGeometry g{};
    int triangles = foldGetPanelGeometry(s, panel, placed, &g);
    if (triangles != g.triangleCount || (triangles > 0 && (g.points == nullptr || g.triangles == nullptr)))
        abort();
    for (int i = 0; i < 3 * g.triangleCount; ++i)
        if (g.triangles[i] < 0 || g.triangles[i] >= g.pointCount)
            abort();
    *points = g.pointCount;
    foldFreePanelGeometry(s, &g);
    return triangles;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInputFile input(data, size, ".box");
    if (!input.ok())
        return 0;
    FoldSession session;
    foldInit(&session);
    if (foldOpen(&session, BOX_DESIGN_KEY, input.path()) == 1 && foldCompute(&session) == 0) {
        int count = foldPanelCount(&session);
        int base = foldBasePanel(&session);
        if (base > 0) {
            foldFromPanel(&session, base);
        } else {
            foldSetAllAngles(&session, 90);
            foldFromPanel(&session, 1);
        }
        for (int n = 1; n <= count; ++n) {
            int placedPoints = 0, flatPoints = 0;
            int placed = checkedGeometry(&session, n, 1, &placedPoints);
            int flat = checkedGeometry(&session, n, 0, &flatPoints);
            if (placed != flat || placedPoints != flatPoints)
                abort();
        }
    }
    foldCleanup(&session);
    return 0;
}
