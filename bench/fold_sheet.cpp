// The fold interface on trays with serrated edges at the size of a sheet:
// the tray of about 3,000 lines and the tray four times its outline at the
// same tooth pitch (about 12,000 lines), each in three numberings (as the
// reader numbers lines without item numbers, in drawing order, scrambled).
// For each: open, compute, fold from the base and every panel's geometry
// (placed and flat), best of 3 runs each, and GEOS's union of the same line
// segments in the same run as the yardstick. pairs/line: the node pairs the
// fold build's pair descents met, per line and run; flat across sizes and
// numberings where the descents prune by place.
// Targets: each 3,000-line tray in all four calls under 40 ms and within 8
// times GEOS's union; the slowest numbering within 1.3 times drawing order;
// the 12,000-line tray within 5 times the 3,000-line one in each numbering.
// Exits non-zero when a result is wrong or a target is missed. With a size
// (0 or 1) and a numbering (0 as read, 1 drawing order, 2 scrambled) as
// arguments it times that tray alone, for a profiler, and checks no target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <geos_c.h>

#include "designlib/boxfile/boxkey.h"
#include "designlib/fold/foldiface.h"
#include "designlib/planar/leafpairs.h"
#include "tests/support/fold_call_timing.h"
#include "tests/support/serrated_tray_file.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TrayNumbering;

using foldtiming::now;
using Times = foldtiming::FoldCallTimes;

double total(const Times& t)
{
    return t.open + t.compute + t.fold + t.geometry;
}

// GEOS's union of the segments (noding them all against each other), best
// of runs.
double geosUnion(const std::vector<testsupport::TraySegment>& segments, int runs)
{
    GEOSContextHandle_t geos = GEOS_init_r();
    std::vector<GEOSGeometry*> lines;
    for (const testsupport::TraySegment& s : segments) {
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos, 2, 2);
        GEOSCoordSeq_setXY_r(geos, sequence, 0, s.x0, s.y0);
        GEOSCoordSeq_setXY_r(geos, sequence, 1, s.x1, s.y1);
        lines.push_back(GEOSGeom_createLineString_r(geos, sequence));
    }
    GEOSGeometry* all =
        GEOSGeom_createCollection_r(geos, GEOS_MULTILINESTRING, lines.data(), (unsigned)lines.size());
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        double t0 = now();
        GEOSGeometry* merged = GEOSUnaryUnion_r(geos, all);
        best = std::min(best, now() - t0);
        if (merged == nullptr)
            std::fprintf(stderr, "GEOS could not union the segments\n");
        else
            GEOSGeom_destroy_r(geos, merged);
    }
    GEOSGeom_destroy_r(geos, all);
    GEOS_finish_r(geos);
    return best;
}

const char* numberingName(TrayNumbering numbering)
{
    switch (numbering) {
    case TrayNumbering::AsRead:
        return "as read";
    case TrayNumbering::DrawingOrder:
        return "drawing order";
    default:
        return "scrambled";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int onlySize = argc > 2 ? std::atoi(argv[1]) : -1, onlyNumbering = argc > 2 ? std::atoi(argv[2]) : -1;
    testsupport::TempDir dir;
    bool ok = true;
    const TrayNumbering numberings[] = {TrayNumbering::AsRead, TrayNumbering::DrawingOrder,
                                        TrayNumbering::Scrambled};
    struct Size {
        int pieces;
        double scale;
    } sizes[] = {{748, 1}, {4 * 748, 4}};
    Times figures[2][3];
    double unionTime[2] = {0, 0};
    int lineCount[2] = {0, 0};
    std::printf("%-8s %-14s %7s %9s %9s %9s %9s %9s %9s %8s %11s\n", "lines", "numbering", "panels", "open",
                "compute", "fold", "geometry", "total ms", "GEOS ms", "x GEOS", "pairs/line");
    for (int z = 0; z < 2; ++z) {
        for (int k = 0; k < 3; ++k) {
            if (onlySize >= 0 && (z != onlySize || k != onlyNumbering))
                continue;
            std::vector<testsupport::TraySegment> segments;
            int lines = 0;
            std::string path = dir.file("tray.box");
            testsupport::WriteFile(path, testsupport::SerratedTrayFile(sizes[z].pieces, lines, sizes[z].scale,
                                                                       numberings[k], &segments));
            lineCount[z] = lines;
            if (unionTime[z] == 0)
                unionTime[z] = geosUnion(segments, 3);
            Times& t = figures[z][k];
            const int runs = 3;
            const uint64_t visitsBefore = leafPairsNodeVisits();
            if (!foldtiming::timeFoldCalls(path, runs, &t)) {
                std::printf("%d lines, %s: open or compute failed\n", lines, numberingName(numberings[k]));
                ok = false;
                continue;
            }
            // Every run meets the same node pairs.
            const double visitsPerLine = double(leafPairsNodeVisits() - visitsBefore) / runs / lines;
            std::printf("%-8d %-14s %7d %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %8.2f %11.1f\n", lines,
                        numberingName(numberings[k]), t.panels, t.open * 1e3, t.compute * 1e3, t.fold * 1e3,
                        t.geometry * 1e3, total(t) * 1e3, unionTime[z] * 1e3, total(t) / unionTime[z],
                        visitsPerLine);
            // A tray: the bottom and four walls.
            ok = ok && t.panels == 5 && t.triangles > 0;
        }
    }
    if (onlySize >= 0)
        return ok ? 0 : 1;
    const Times* small = figures[0];
    double slowest = std::max({total(small[0]), total(small[1]), total(small[2])});
    for (int k = 0; k < 3; ++k) {
        bool fast = total(small[k]) < 0.040, nearGeos = total(small[k]) <= 8 * unionTime[0];
        double growth = total(figures[1][k]) / total(small[k]);
        std::printf("%s: %d lines in %.2f ms (under 40: %s; within 8x GEOS: %s); %d / %d lines %.2f (at most 5: "
                    "%s)\n",
                    numberingName(numberings[k]), lineCount[0], total(small[k]) * 1e3, fast ? "ok" : "MISSED",
                    nearGeos ? "ok" : "MISSED", lineCount[1], lineCount[0], growth,
                    growth <= 5 ? "ok" : "MISSED");
        ok = ok && fast && nearGeos && growth <= 5;
    }
    double spread = slowest / total(small[1]);
    std::printf("slowest numbering / drawing order at %d lines: %.2f (at most 1.3: %s)\n", lineCount[0], spread,
                spread <= 1.3 ? "ok" : "MISSED");
    ok = ok && spread <= 1.3;
    return ok ? 0 : 1;
}
