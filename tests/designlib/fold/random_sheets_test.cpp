// Random sheets through the fold structure build against GEOS's faces of
// the same lines: every face one panel of its area, folds with a panel on
// each side, triangles tiling their panels. A failing seed prints its
// drawing; bench_fold_sheet_oracle runs many more.
#include <gtest/gtest.h>

#include "support/random_sheets.h"

namespace {

TEST(RandomSheets, PanelsAreTheFacesOfTheDrawing)
{
    int failures = 0;
    for (unsigned seed = 1; seed <= 300; seed++) {
        randomsheets::Sheet sheet = randomsheets::randomSheet(seed);
        randomsheets::Check check = randomsheets::checkSheet(sheet);
        EXPECT_TRUE(check.ok) << "seed " << seed << ": " << check.why << "\n" << sheet.text();
        if (!check.ok && ++failures >= 5)
            break;
    }
}

}  // namespace
