// Box design file writing: many-up grids of boxes (each box a group of cut
// and crease lines) of 10^4 and 10^5 lines, and a design of 30 folds each
// drawn as 3,000 crease dashes, written to a temporary folder. Prints MB/s
// and the 10^5 / 10^4 time ratio, whose target is at most 12 (the writer is
// meant to be linear: held lines, crease chains and the group table all
// grow by appending).
//
// Saving syncs the file to disk, which costs about the same for 0.2 MB as
// for 2 MB and would hide the writer's own scaling, so each grid is timed
// twice: built in memory only (mode 1, the ratio's figures) and written.
// The in-memory builds are timed in the process's CPU time: on a machine
// shared with other builds, wall time of a few milliseconds mostly measures
// who else was running.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "designlib/boxfile/boxkey.h"
#include "designlib/toolkit/boxwrite.h"
#include "tests/support/temp_dir.h"

namespace {

struct Timing {
    double seconds;
    double megabytes;
};

long FileSize(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fclose(file);
    return size;
}

// Boxes of 20 lines: a cut outline of 12 lines and 8 creases, one group each.
double CpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

Timing WriteGrid(const std::string& path, int lines, int mode)
{
    auto start = std::chrono::steady_clock::now();
    double cpuStart = CpuSeconds();
    BoxWriter w;
    boxOpen(&w, BOX_DESIGN_KEY, path.c_str(), mode, 0);
    boxBeginLayer(&w, "Grid", 0);
    for (int box = 0; box * 20 < lines; ++box) {
        float x = static_cast<float>(box % 100) * 300.0f;
        float y = static_cast<float>(box / 100) * 400.0f;
        boxBeginGroup(&w);
        boxSetLineStyle(&w, 1, 2);
        float px = x, py = y;
        for (int i = 1; i <= 12; ++i) {
            float nx = x + 20.0f * i, ny = y + ((i & 1) ? 10.0f : 0.0f);
            boxAddLine(&w, px, py, nx, ny);
            px = nx;
            py = ny;
        }
        boxSetLineStyle(&w, 2, 2);
        for (int i = 0; i < 8; ++i)
            boxAddLine(&w, x + 25.0f * i, y + 20.0f, x + 25.0f * i, y + 220.0f);
        boxEndGroup(&w);
    }
    int written = boxFinish(&w);
    boxDestroy(&w);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!written && mode == 0)
        std::printf("grid of %d lines: not written\n", lines);
    double seconds = mode == 0 ? elapsed.count() : CpuSeconds() - cpuStart;
    return {seconds, static_cast<double>(FileSize(path)) / 1e6};
}

// 30 folds of 3,000 dashes each inside a cut outline.
Timing WriteFolds(const std::string& path)
{
    const int folds = 30, dashes = 3000;
    const float length = 3000.0f;
    auto start = std::chrono::steady_clock::now();
    BoxWriter w;
    boxOpen(&w, BOX_DESIGN_KEY, path.c_str(), 0, 0);
    FoldSettings settings = {};
    settings.bcolor = settings.thick = -1.0f;
    boxSetFoldData(&w, folds, "1", &settings);
    for (int n = 1; n <= folds; ++n) {
        float y = 10.0f * n;
        FoldLineInfo info = {0, y, length / 2, y, length, y, 1.5707964f};
        boxSetFoldLine(&w, n, &info);
    }
    boxBeginLayer(&w, "Folds", 0);
    boxSetLineStyle(&w, 1, 2);
    const float top = 10.0f * (folds + 1);
    boxAddLine(&w, 0, 0, length, 0);
    boxAddLine(&w, length, 0, length, top);
    boxAddLine(&w, length, top, 0, top);
    boxAddLine(&w, 0, top, 0, 0);
    boxSetLineStyle(&w, 3, 2);
    for (int n = 1; n <= folds; ++n)
        for (int i = 0; i < dashes; ++i) {
            float x = length / dashes * i;
            boxAddLine(&w, x, 10.0f * n, x + 0.6f, 10.0f * n);
        }
    int written = boxFinish(&w);
    boxDestroy(&w);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!written)
        std::printf("folds: not written\n");
    return {elapsed.count(), static_cast<double>(FileSize(path)) / 1e6};
}

template <typename Run>
Timing Best(Run run, int repeats)
{
    Timing best = run();
    for (int i = 1; i < repeats; ++i) {
        Timing t = run();
        if (t.seconds < best.seconds)
            best = t;
    }
    return best;
}

}  // namespace

int main()
{
    testsupport::TempDir dir;
    std::string path = dir.file("bench.box");
    Timing small = Best([&] { return WriteGrid(path, 10000, 0); }, 7);
    Timing large = Best([&] { return WriteGrid(path, 100000, 0); }, 5);
    Timing smallBuilt = Best([&] { return WriteGrid(path, 10000, 1); }, 41);
    Timing largeBuilt = Best([&] { return WriteGrid(path, 100000, 1); }, 21);
    Timing folds = Best([&] { return WriteFolds(path); }, 3);
    std::printf("grid 10^4 lines: written %.4f s, %.2f MB, %.1f MB/s; built in memory %.4f s, %.1f MB/s\n",
                small.seconds, small.megabytes, small.megabytes / small.seconds, smallBuilt.seconds,
                small.megabytes / smallBuilt.seconds);
    std::printf("grid 10^5 lines: written %.4f s, %.2f MB, %.1f MB/s; built in memory %.4f s, %.1f MB/s\n",
                large.seconds, large.megabytes, large.megabytes / large.seconds, largeBuilt.seconds,
                large.megabytes / largeBuilt.seconds);
    std::printf("30 folds x 3,000 dashes: written %.4f s, %.1f KB, %.0f dashes/s\n", folds.seconds,
                folds.megabytes * 1000, 30 * 3000 / folds.seconds);
    double ratio = largeBuilt.seconds / smallBuilt.seconds;
    std::printf("10^5 / 10^4 time ratio: %.2f (target at most 12): %s\n", ratio,
                ratio <= 12 ? "met" : "MISSED");
    return 0;
}
