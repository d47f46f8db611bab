// The fold interface's calls as the 3D viewer makes them, timed: open,
// compute, fold from the base (or from panel 1 at 90 degrees without one),
// both geometries of every panel, cleanup; best of several runs per call.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "designlib/boxfile/boxkey.h"
#include "designlib/fold/foldiface.h"

namespace foldtiming {

inline double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct FoldCallTimes {
    double open = 1e30, compute = 1e30, fold = 1e30, geometry = 1e30, cleanup = 1e30;
    int panels = 0;
    long triangles = 0;
};

// False when the file does not open or its check fails.
inline bool timeFoldCalls(const std::string& path, int runs, FoldCallTimes* best)
{
    for (int run = 0; run < runs; ++run) {
        FoldSession s;
        double t0 = now();
        foldInit(&s);
        if (foldOpen(&s, BOX_DESIGN_KEY, path.c_str()) != 1) {
            foldCleanup(&s);
            return false;
        }
        double t1 = now();
        int code = foldCompute(&s);
        double t2 = now();
        if (code != 0) {
            std::fprintf(stderr, "compute code %d\n", code);
            foldCleanup(&s);
            return false;
        }
        int count = foldPanelCount(&s);
        int base = foldBasePanel(&s);
        if (base > 0) {
            foldFromPanel(&s, base);
        } else {
            foldSetAllAngles(&s, 90);
            foldFromPanel(&s, 1);
        }
        double t3 = now();
        long triangles = 0;
        for (int n = 1; n <= count; ++n)
            for (int placed : {1, 0}) {
                PanelGeometry g{};
                triangles += foldGetPanelGeometry(&s, n, placed, &g);
                foldFreePanelGeometry(&s, &g);
            }
        double t4 = now();
        foldCleanup(&s);
        double t5 = now();
        best->open = std::min(best->open, t1 - t0);
        best->compute = std::min(best->compute, t2 - t1);
        best->fold = std::min(best->fold, t3 - t2);
        best->geometry = std::min(best->geometry, t4 - t3);
        best->cleanup = std::min(best->cleanup, t5 - t4);
        best->panels = count;
        best->triangles = triangles;
    }
    return true;
}

}  // namespace foldtiming
