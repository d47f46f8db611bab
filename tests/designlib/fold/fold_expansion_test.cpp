// A design whose special rules expand past the bound a design may reach is
// refused by the fold with its own code, with nothing built, however often
// the session computes; the same outline in a wave of ordinary proportions
// folds as before.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "designlib/boxfile/boxkey.h"
#include "designlib/fold/foldiface.h"
#include "support/expanding_design.h"
#include "support/temp_dir.h"
#include "support/time_limits.h"

namespace foldexpansion {

TEST(FoldExpansion, DesignThatExpandsTooFarIsRefusedWithItsCode)
{
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        float side, period;
        bool refused;
    };
    const Case cases[] = {
        {"waves of 0.1 mm on sides of a metre", 1000, 0.1f, true},
        {"waves of 8 mm on sides of 100 mm", 100, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("wave.box");
        const std::string bytes = testsupport::WaveSquareDesign(c.side, c.period, 0.5f);
        EXPECT_LT(bytes.size(), 1024u);
        testsupport::WriteFile(path, bytes);
        FoldSession s;
        foldInit(&s);
        ASSERT_EQ(1, foldOpen(&s, BOX_DESIGN_KEY, path.c_str()));
        // Twice: the toolkit computes again after changing the gap settings,
        // and the second build must judge the design afresh.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            const auto start = std::chrono::steady_clock::now();
            const int code = foldCompute(&s);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (c.refused) {
                EXPECT_EQ(FOLD_EXPANDS_TOO_FAR, code);
                EXPECT_EQ(nullptr, s.structure);
                EXPECT_EQ(0, foldPanelCount(&s));
                EXPECT_EQ(0, foldBasePanel(&s));
                // Refused by the bound, not after folding what it expands to.
                EXPECT_LT(seconds, testsupport::TimeLimit(2.0));
            } else {
                EXPECT_NE(FOLD_EXPANDS_TOO_FAR, code);
                EXPECT_EQ(0, code);
                EXPECT_EQ(1, foldPanelCount(&s));
            }
        }
        foldCleanup(&s);
    }
}

}  // namespace foldexpansion
