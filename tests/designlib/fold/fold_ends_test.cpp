// The fold compute always ends: the design that once split its creases for
// ever ends with its panels, and a design whose creases cross so often
// that their splitting reaches its bound ends with the code of a design of
// which no piece can be built. CTest's timeout is what catches a hang here.
#include <gtest/gtest.h>

#include <string>

#include "designlib/boxfile/boxkey.h"
#include "designlib/fold/foldiface.h"
#include "designlib/fold/piecebuild.h"
#include "designlib/fold/structbuild.h"
#include "support/box_file_builder.h"
#include "support/fold_never_ends.h"
#include "support/temp_dir.h"

namespace foldends {

int ComputeFile(const std::string& path, int* panels = nullptr)
{
    FoldSession s;
    foldInit(&s);
    int code = -1;
    if (foldOpen(&s, BOX_DESIGN_KEY, path.c_str()) == 1)
        code = foldCompute(&s);
    if (panels != nullptr)
        *panels = foldPanelCount(&s);
    foldCleanup(&s);
    return code;
}

TEST(FoldEnds, TheDesignThatSplitItsCreasesForEverEndsWithItsCode)
{
    const std::string path = foldfixture::FoldNeverEndsPath();
    ASSERT_FALSE(path.empty()) << "KV_SOURCE_DIR names the source tree";
    int panels = -1;
    // Twice: the second compute starts from the engine's state after the
    // first, as the toolkit's recompute does.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // The tray's base holds a branching cut from a crease, longer than
        // the closing distance of 0: a slit inside the base, which with the
        // four walls makes five panels.
        EXPECT_EQ(0, ComputeFile(path, &panels));
        EXPECT_EQ(5, panels);
    }
}

// n horizontal and n vertical creases crossing in a cut square: every
// crossing splits both, 2 n (n + 1) pieces in all.
std::string CreaseGrid(int n)
{
    testsupport::BoxFileBuilder b;
    const float side = 10.0f * (n + 1);
    b.LineType(1);
    b.Move(0, 0);
    b.Line(side, 0);
    b.Line(side, side);
    b.Line(0, side);
    b.Line(0, 0);
    b.LineType(2);
    for (int i = 1; i <= n; ++i) {
        b.Move(0, 10.0f * i);
        b.Line(side, 10.0f * i);
        b.Move(10.0f * i, 0);
        b.Line(10.0f * i, side);
    }
    return b.Finish();
}

TEST(FoldEnds, CreasesCrossingPastTheSplitBoundEndWithNoPiece)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("grid.box");
    // 2 x 125 x 126 = 31,500 pieces, past the bound of 29,900 splits; a
    // grid of 10 builds as before (121 panels).
    testsupport::WriteFile(path, CreaseGrid(125));
    EXPECT_EQ(FSTRUCT_NO_PIECE, ComputeFile(path));
    testsupport::WriteFile(path, CreaseGrid(10));
    int panels = 0;
    EXPECT_EQ(FSTRUCT_OK, ComputeFile(path, &panels));
    EXPECT_EQ(121, panels);
}

}  // namespace foldends
