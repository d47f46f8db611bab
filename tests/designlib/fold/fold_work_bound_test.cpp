// The fold build's work bounds: the fuzz files that never finished folding
// (or took 18.7 s) are refused with the work-bound code in a fraction of a
// second; each bound, lowered through the test hook, refuses a small
// design that passes with the bound as shipped; and no legitimate design
// (the fold output designs and seeds, the benchmark's serrated trays of
// about 3,000 and 12,000 lines) uses a tenth of any bound.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "designlib/boxfile/boxkey.h"
#include "designlib/fold/foldiface.h"
#include "designlib/fold/structbuild.h"
#include "designlib/planar/workbound.h"
#include "support/box_file_builder.h"
#include "support/fold_never_ends.h"
#include "support/fold_output_designs.h"
#include "support/serrated_tray_file.h"
#include "support/temp_dir.h"
#include "support/time_limits.h"

namespace foldworkbound {

int Compute(const std::string& path)
{
    FoldSession s;
    foldInit(&s);
    int code = -1;
    if (foldOpen(&s, BOX_DESIGN_KEY, path.c_str()) == 1)
        code = foldCompute(&s);
    foldCleanup(&s);
    return code;
}

double Milliseconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

TEST(FoldWorkBound, TheFuzzFilesThatDidNotEndAreRefusedQuickly)
{
    const struct {
        std::string path;
        double limitMs;
    } cases[] = {
        {foldfixture::FoldNeverEnds2Path(), 2000},
        {foldfixture::FoldSlowPath(), 1000},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.path.empty()) << "KV_SOURCE_DIR names the source tree";
        SCOPED_TRACE(c.path);
        double fractions[WORK_BOUND_KINDS];
        workBoundTakeFractions(fractions);
        for (int run = 0; run < 2; ++run) {
            const auto t0 = std::chrono::steady_clock::now();
            EXPECT_EQ(FSTRUCT_WORK_BOUND, Compute(c.path));
            EXPECT_LT(Milliseconds(t0), testsupport::TimeLimit(c.limitMs));
        }
        EXPECT_NE(-1, workBoundLastRefused());
        // The refusal leaves no flag behind for the next build.
        EXPECT_FALSE(workBoundReached());
    }
}

// Small designs, each of which makes some work of one kind.
void Square(testsupport::BoxFileBuilder& b, float side, float gap = 0)
{
    b.LineType(1);
    b.Move(0, 0);
    b.Line(side, 0);
    b.Line(side, side);
    b.Line(0, side);
    b.Line(0, gap);
}

std::string CreaseCross()
{
    testsupport::BoxFileBuilder b;
    Square(b, 30);
    b.LineType(2);
    for (float at : {10.0f, 20.0f}) {
        b.Move(0, at);
        b.Line(30, at);
        b.Move(at, 0);
        b.Line(at, 30);
    }
    return b.Finish();
}

std::string DoubledSides()
{
    testsupport::BoxFileBuilder b;
    Square(b, 30);
    // Short cut lines on the middle of two sides: each cuts its side in two.
    b.Move(10, 0);
    b.Line(20, 0);
    b.Move(30, 10);
    b.Line(30, 20);
    return b.Finish();
}

// A seed of the box reader's corpus whose loops the loop finder splits
// again after closing their gaps.
std::string LayeredSeed()
{
    for (auto& [name, bytes] : foldoutputdesigns::SeedFiles())
        if (name.find("writer_layered") != std::string::npos)
            return bytes;
    return std::string();
}

std::string SquareWithHoles()
{
    testsupport::BoxFileBuilder b;
    Square(b, 60);
    for (float x : {10.0f, 40.0f}) {
        b.Move(x, 10);
        b.Line(x + 10, 10);
        b.Line(x + 10, 20);
        b.Line(x, 20);
        b.Line(x, 10);
    }
    return b.Finish();
}

TEST(FoldWorkBound, EachBoundLoweredRefusesTheDesignThatPassesWithIt)
{
    const struct {
        WorkBoundKind kind;
        std::function<std::string()> design;
    } cases[] = {
        {WORK_OVERLAP_PAIRS, CreaseCross},
        {WORK_OVERLAP_PIECES, DoubledSides},
        {WORK_CROSSING_PIECES, LayeredSeed},
        {WORK_CREASE_PASSES, CreaseCross},
        {WORK_INSIDE_TESTS, SquareWithHoles},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(workBoundName(c.kind));
        const std::string path = dir.file("design.box");
        const std::string bytes = c.design();
        ASSERT_FALSE(bytes.empty());
        testsupport::WriteFile(path, bytes);
        double fractions[WORK_BOUND_KINDS];
        workBoundTakeFractions(fractions);
        const int code = Compute(path);
        workBoundTakeFractions(fractions);
        EXPECT_NE(FSTRUCT_WORK_BOUND, code);
        // Calls comparing fewer pairs than a tenth of the floor are not
        // measured (they cannot come near the bound).
        if (c.kind != WORK_OVERLAP_PAIRS) {
            EXPECT_GT(fractions[c.kind], 0) << "the design makes work of this kind";
        }
        // At its smallest the bound allows one unit of work.
        workBoundSetScale(c.kind, 1e-12);
        EXPECT_EQ(FSTRUCT_WORK_BOUND, Compute(path));
        EXPECT_EQ(c.kind, workBoundLastRefused());
        workBoundSetScale(c.kind, 1);
        EXPECT_EQ(code, Compute(path)) << "the bound as shipped builds it again";
    }
}

TEST(FoldWorkBound, LegitimateDesignsStayWithinATenthOfEveryBound)
{
    testsupport::TempDir dir;
    std::vector<std::pair<std::string, std::string>> files = foldoutputdesigns::CartonFiles();
    for (auto& seed : foldoutputdesigns::SeedFiles())
        files.push_back(seed);
    files.emplace_back("fold-never-ends.box", testsupport::ReadFile(foldfixture::FoldNeverEndsPath()));
    // The sheet benchmark's trays (3,000 and 12,000 lines), in its three
    // numberings.
    const struct {
        int pieces;
        double scale;
    } sizes[] = {{748, 1}, {4 * 748, 4}};
    const testsupport::TrayNumbering numberings[] = {testsupport::TrayNumbering::AsRead,
                                                     testsupport::TrayNumbering::DrawingOrder,
                                                     testsupport::TrayNumbering::Scrambled};
    for (const auto& size : sizes)
        for (auto numbering : numberings) {
            int lines = 0;
            files.emplace_back("serrated tray of " + std::to_string(size.pieces) + " pieces, numbering " +
                                   std::to_string(static_cast<int>(numbering)),
                               testsupport::SerratedTrayFile(size.pieces, lines, size.scale, numbering));
        }
    double worst[WORK_BOUND_KINDS] = {0, 0, 0, 0, 0};
    std::string worstName[WORK_BOUND_KINDS];
    double fractions[WORK_BOUND_KINDS];
    for (const auto& [name, bytes] : files) {
        const std::string path = dir.file("design.box");
        testsupport::WriteFile(path, bytes);
        workBoundTakeFractions(fractions);
        const int code = Compute(path);
        workBoundTakeFractions(fractions);
        EXPECT_NE(FSTRUCT_WORK_BOUND, code) << name;
        for (int k = 0; k < WORK_BOUND_KINDS; ++k)
            if (fractions[k] > worst[k]) {
                worst[k] = fractions[k];
                worstName[k] = name;
            }
    }
    for (int k = 0; k < WORK_BOUND_KINDS; ++k) {
        std::printf("%-16s largest used fraction %.5f (%s)\n", workBoundName(WorkBoundKind(k)), worst[k],
                    worstName[k].c_str());
        EXPECT_LT(worst[k], 0.1) << workBoundName(WorkBoundKind(k)) << ": " << worstName[k];
    }
}

}  // namespace foldworkbound
