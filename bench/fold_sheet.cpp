// The fold interface on trays with serrated edges at the size of a sheet:
// the tray of about 3,000 lines and the tray four times its outline at the
// same tooth pitch (about 12,000 lines), each in three numberings (as the
// reader numbers lines without item numbers, in drawing order, scrambled),
// in two shapes: teeth on the walls' free edges facing their hinges, and
// teeth on every side of every wall facing either way.
// For each: open, compute, fold from the base and every panel's geometry
// (placed and flat), best of 3 runs each, and GEOS's union of the same line
// segments in the same run as the yardstick. pairs/line: the node pairs the
// fold build's pair descents met, per line and run; flat across sizes and
// numberings where the descents prune by place. The peak memory of one fold
// of each size is taken in a process of its own (its peak resident size
// over what it held before opening).
// Targets, per shape: each 3,000-line tray in all four calls within 4 times
// GEOS's union (the first shape's also under 40 ms); the slowest numbering
// within 1.15 times drawing order; the 12,000-line tray within 5 times the
// 3,000-line one in each numbering; its peak memory within 8 times the
// 3,000-line tray's.
// Exits non-zero when a result is wrong or a target is missed. With a size
// (0 or 1) and a numbering (0 as read, 1 drawing order, 2 scrambled), and
// optionally a shape (0 or 1), as arguments it times that tray alone, for a
// profiler, and checks no target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <geos_c.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The tray's file of one shape, size and numbering.
std::string trayFile(int shape, int size, TrayNumbering numbering, int& lines,
                     std::vector<testsupport::TraySegment>* segments)
{
    if (shape == 0)
        return testsupport::SerratedTrayFile(size == 0 ? 748 : 4 * 748, lines, size == 0 ? 1 : 4, numbering,
                                             segments);
    return testsupport::ToothedTrayFile(size == 0 ? 624 : 4 * 624, lines, size == 0 ? 1 : 4, numbering, segments);
}

// A field of /proc/self/status in kB, or -1.
long statusKb(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr)
        return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            kb = std::atol(line + n + 1);
    std::fclose(f);
    return kb;
}

// In the child: one fold of the tray, printing its peak resident size over
// what the process held before opening.
int foldPeak(int shape, int size, TrayNumbering numbering)
{
    testsupport::TempDir dir;
    int lines = 0;
    std::string path = dir.file("tray.box");
    testsupport::WriteFile(path, trayFile(shape, size, numbering, lines, nullptr));
    const long before = statusKb("VmRSS");
    Times t;
    if (!foldtiming::timeFoldCalls(path, 1, &t))
        return 1;
    std::printf("%ld %ld\n", statusKb("VmHWM") - before, statusKb("VmHWM"));
    return 0;
}

// The peak of one fold in a process of its own; false when it failed.
bool peakOf(const char* self, int shape, int size, TrayNumbering numbering, long* rise, long* peak)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        const std::string a = std::to_string(shape), b = std::to_string(size), c = std::to_string(int(numbering));
        execl(self, self, "peak", a.c_str(), b.c_str(), c.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(out[1]);
    char text[128] = {};
    size_t got = 0;
    ssize_t n;
    while (got < sizeof text - 1 && (n = read(out[0], text + got, sizeof text - 1 - got)) > 0)
        got += size_t(n);
    close(out[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    return std::sscanf(text, "%ld %ld", rise, peak) == 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "peak") == 0)
        return foldPeak(std::atoi(argv[2]), std::atoi(argv[3]), TrayNumbering(std::atoi(argv[4])));
    const int onlySize = argc > 2 ? std::atoi(argv[1]) : -1, onlyNumbering = argc > 2 ? std::atoi(argv[2]) : -1;
    const int onlyShape = argc > 3 ? std::atoi(argv[3]) : argc > 2 ? 0 : -1;
    testsupport::TempDir dir;
    bool ok = true;
    const TrayNumbering numberings[] = {TrayNumbering::AsRead, TrayNumbering::DrawingOrder,
                                        TrayNumbering::Scrambled};
    const char* shapeNames[] = {"teeth on the free edges, facing the hinges",
                                "teeth on every side of every wall, facing either way"};
    for (int shape = 0; shape < 2; ++shape) {
        if (onlyShape >= 0 && shape != onlyShape)
            continue;
        Times figures[2][3];
        double unionTime[2] = {0, 0};
        int lineCount[2] = {0, 0};
        std::printf("%s%s\n", shape > 0 && onlyShape < 0 ? "\n" : "", shapeNames[shape]);
        std::printf("%-8s %-14s %7s %9s %9s %9s %9s %9s %9s %8s %11s\n", "lines", "numbering", "panels", "open",
                    "compute", "fold", "geometry", "total ms", "GEOS ms", "x GEOS", "pairs/line");
        for (int z = 0; z < 2; ++z) {
            for (int k = 0; k < 3; ++k) {
                if (onlySize >= 0 && (z != onlySize || k != onlyNumbering))
                    continue;
                std::vector<testsupport::TraySegment> segments;
                int lines = 0;
                std::string path = dir.file("tray.box");
                testsupport::WriteFile(path, trayFile(shape, z, numberings[k], lines, &segments));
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
            continue;
        const Times* small = figures[0];
        double slowest = std::max({total(small[0]), total(small[1]), total(small[2])});
        for (int k = 0; k < 3; ++k) {
            const bool fast = shape > 0 || total(small[k]) < 0.040;
            const double ratio = total(small[k]) / unionTime[0], growth = total(figures[1][k]) / total(small[k]);
            std::printf("%s: %d lines in %.2f ms%s; %.2f x GEOS (at most 4: %s); %d / %d lines %.2f (at most 5: "
                        "%s)\n",
                        numberingName(numberings[k]), lineCount[0], total(small[k]) * 1e3,
                        shape > 0 ? "" : fast ? " (under 40: ok)" : " (under 40: MISSED)",
                        ratio, ratio <= 4 ? "ok" : "MISSED", lineCount[1], lineCount[0], growth,
                        growth <= 5 ? "ok" : "MISSED");
            ok = ok && fast && ratio <= 4 && growth <= 5;
        }
        double spread = slowest / total(small[1]);
        std::printf("slowest numbering / drawing order at %d lines: %.2f (at most 1.15: %s)\n", lineCount[0], spread,
                    spread <= 1.15 ? "ok" : "MISSED");
        ok = ok && spread <= 1.15;
        // Peak memory of the slowest numbering's fold at each size.
        long rise[2] = {0, 0}, peak[2] = {0, 0};
        if (!peakOf("/proc/self/exe", shape, 0, TrayNumbering::Scrambled, &rise[0], &peak[0]) ||
            !peakOf("/proc/self/exe", shape, 1, TrayNumbering::Scrambled, &rise[1], &peak[1])) {
            std::printf("peak memory: the fold in a process of its own failed\n");
            ok = false;
            continue;
        }
        const double memoryGrowth = double(rise[1]) / double(std::max(1L, rise[0]));
        std::printf("peak memory of one scrambled fold: %d lines %ld kB over %ld kB before, %d lines %ld kB over "
                    "%ld kB; %.2f (at most 8: %s)\n",
                    lineCount[0], rise[0], peak[0] - rise[0], lineCount[1], rise[1], peak[1] - rise[1],
                    memoryGrowth, memoryGrowth <= 8 ? "ok" : "MISSED");
        ok = ok && memoryGrowth <= 8;
    }
    return ok ? 0 : 1;
}
