// The fold interface as the 3D viewer drives it, on carton die lines of the
// test support:
// - a printed tuck-end carton of about 3,000 elements: open, compute, fold
//   from the base, both geometries of every panel, cleanup, each step timed;
// - printed many-up tray sheets of about 10^4 and 10^5 elements (cut lines
//   under 29,900) opened and computed to code 12: both times and their ratio
//   (linear work gives about 10; the bar is 15).
// - the tray whose creases once split for ever (tests/support/files, read
//   from the source tree): open + compute to its code, which must come.
// Best of several runs per figure. Exits non-zero when a result is wrong or
// the ratio exceeds the bar.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "designlib/boxfile/boxkey.h"
#include "designlib/fold/foldiface.h"
#include "tests/support/carton_designs.h"
#include "tests/support/fold_call_timing.h"
#include "tests/support/fold_never_ends.h"
#include "tests/support/temp_dir.h"

namespace {

using foldtiming::now;

// Open + compute of a sheet; the code goes to *code.
double timeSheet(const std::string& path, int runs, int* code)
{
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        FoldSession s;
        foldInit(&s);
        double t0 = now();
        *code = foldOpen(&s, BOX_DESIGN_KEY, path.c_str()) == 1 ? foldCompute(&s) : -1;
        best = std::min(best, now() - t0);
        foldCleanup(&s);  // not timed: the caller's business
    }
    return best;
}

}  // namespace

int main()
{
    testsupport::TempDir dir;
    bool ok = true;

    cartons::TuckEndOptions carton;
    carton.printPolygons = (3000 - 40) / cartons::kPrintSides;
    cartons::CartonDesign tuck = cartons::tuckEndDesign(carton);
    std::string tuckPath = dir.file("tuck.box");
    testsupport::WriteFile(tuckPath, tuck.bytes);
    foldtiming::FoldCallTimes t;
    if (!foldtiming::timeFoldCalls(tuckPath, 7, &t)) {
        std::fprintf(stderr, "carton: open or compute failed\n");
        ok = false;
    } else {
        std::printf("tuck-end %d elements (%d print), %d panels, %ld triangles:\n", tuck.elements(),
                    tuck.printLines, t.panels, t.triangles);
        std::printf("  open     %8.2f ms\n  compute  %8.2f ms\n  fold     %8.2f ms\n", t.open * 1e3,
                    t.compute * 1e3, t.fold * 1e3);
        std::printf("  geometry %8.2f ms (placed and flat, all panels)\n  cleanup  %8.2f ms\n",
                    t.geometry * 1e3, t.cleanup * 1e3);
        ok = ok && t.panels == 13;
    }

    // 16 lines and 4 print octagons per tray.
    const int trays[2] = {208, 2083};
    double times[2];
    for (int i = 0; i < 2; ++i) {
        cartons::ManyUpOptions o;
        o.trays = trays[i];
        o.printPolygonsPerTray = 4;
        cartons::CartonDesign sheet = cartons::manyUpDesign(o);
        std::string path = dir.file("sheet" + std::to_string(i) + ".box");
        testsupport::WriteFile(path, sheet.bytes);
        int code = 0;
        times[i] = timeSheet(path, i == 0 ? 5 : 3, &code);
        std::printf("many-up %5d trays, %6d elements (%5d cuts): open+compute %9.2f ms, code %d\n", trays[i],
                    sheet.elements(), sheet.cutLines, times[i] * 1e3, code);
        ok = ok && code == 12;
    }
    double ratio = times[1] / times[0];
    std::printf("ratio 10^5/10^4: %.1f (bar <= 15)\n", ratio);

    const std::string neverEnds = foldfixture::FoldNeverEndsPath();
    if (neverEnds.empty()) {
        std::printf("fold-never-ends.box: not timed (KV_SOURCE_DIR unset)\n");
    } else {
        int code = 0;
        double time = timeSheet(neverEnds, 5, &code);
        std::printf("fold-never-ends.box: open+compute %9.2f ms, code %d\n", time * 1e3, code);
        ok = ok && code == 1;
    }
    return ok && ratio <= 15 ? 0 : 1;
}
