// Random sheets through the fold structure build against GEOS (the unit
// test's generator and checks, tests/support/random_sheets.h), over many
// more seeds: rectangles with tilted and near creases, grids, windows and
// slits. Prints every failing seed with its drawing, the count and the
// time per sheet; exits non-zero when a sheet fails. Arguments: the first
// seed and the number of sheets (1 and 20000 unless given).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/support/random_sheets.h"

int main(int argc, char **argv)
{
    const unsigned first = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 1;
    const unsigned count = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 20000;
    unsigned failed = 0;
    long panels = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (unsigned seed = first; seed < first + count; seed++) {
        randomsheets::Sheet sheet = randomsheets::randomSheet(seed);
        randomsheets::Check check = randomsheets::checkSheet(sheet);
        panels += check.panels;
        if (!check.ok) {
            failed++;
            std::printf("seed %u: %s\n%s", seed, check.why.c_str(), sheet.text().c_str());
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%u sheets from seed %u, %ld panels: %u failed; %.3f ms a sheet (build and GEOS checks)\n", count,
                first, panels, failed, seconds * 1e3 / count);
    return failed == 0 ? 0 : 1;
}
