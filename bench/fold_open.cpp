// Opening box design files with many fold angles: builder-made files whose
// "FOLDA." group holds 1,000, 4,000 and 9,999 folds (an angle and a crease
// name each), opened as the fold interface opens them (mode 4: the values
// read at open and the fold table), and closed. Prints the median of five
// opens per file and whether the 4,000-fold file opens within the bar of
// 0.1 s; the exit status is 1 when it does not.
//   bench_fold_open
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "designlib/boxfile/dsgnopen.h"
#include "tests/support/box_file_builder.h"
#include "tests/support/temp_dir.h"

using testsupport::BoxFileBuilder;

namespace {

const double kBarSeconds = 0.1;
const int kBarFolds = 4000;

std::string FoldFile(int folds)
{
    BoxFileBuilder b;
    b.LineType(2);
    b.Move(0, 0);
    b.Line(100, 0);
    b.VarString("UNI$", "M");
    b.BeginVarGroup("FOLDA.");
    b.VarNumber("NFOLDS", static_cast<float>(folds));
    for (int n = 1; n <= folds; ++n) {
        b.VarNumber("A" + std::to_string(n), static_cast<float>(n % 180));
        b.VarString("I" + std::to_string(n) + "$", "(S:U:U1," + std::to_string(n) + ".00)");
    }
    b.EndVarGroup();
    return b.Finish();
}

// Seconds of one open and close; foldCount receives the table's length.
double OpenOnce(const std::string& path, int* foldCount)
{
    static DesignReader reader;
    auto start = std::chrono::steady_clock::now();
    dsgnInitReader(&reader);
    int result = dsgnOpen(&reader, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_FOLD);
    *foldCount = result == 1 ? reader.foldCount : -1;
    dsgnClose(&reader);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

}  // namespace

int main()
{
    testsupport::TempDir dir;
    bool met = true;
    std::printf("%8s %10s %12s\n", "folds", "file KB", "open (ms)");
    for (int folds : {1000, kBarFolds, 9999}) {
        std::string bytes = FoldFile(folds);
        std::string path = dir.file("folds" + std::to_string(folds) + ".box");
        testsupport::WriteFile(path, bytes);
        std::vector<double> times;
        int foldCount = 0;
        for (int round = 0; round < 5; ++round)
            times.push_back(OpenOnce(path, &foldCount));
        std::sort(times.begin(), times.end());
        double median = times[2];
        if (foldCount != folds) {
            std::printf("%8d: the open read %d folds\n", folds, foldCount);
            return 2;
        }
        std::printf("%8d %10.1f %12.3f\n", folds, bytes.size() / 1024.0, median * 1000.0);
        if (folds == kBarFolds)
            met = median < kBarSeconds;
    }
    std::printf("%d folds within %.1f s: %s\n", kBarFolds, kBarSeconds, met ? "met" : "NOT met");
    return met ? 0 : 1;
}
