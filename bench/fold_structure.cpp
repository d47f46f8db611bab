// Fold structure build scaling. (a) One box whose hinges are drawn as 10^3
// and 10^4 crease dashes with 1 mm gaps, crossed by a long crease: the
// structure layer joins the dashes, extends them to the cut lines and
// splits them at the crossing; the whole build runs. (b) Many-up grids of
// boxes with creases and print, 10^4 and 10^5 elements (cut elements under
// 29,900): the outline analysis runs in full and ends with code 12.
// Prints the fastest time of several builds per size, the counts and both
// 10x ratios; target: each ratio at most 15.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "designlib/fold/folddoc.h"
#include "designlib/fold/structbuild.h"
#include "designlib/fold/structlayer.h"
#include "tests/support/layer_builders.h"
#include "tests/support/piece_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

void add(Design *design, DesignElement *e)
{
    LayerNode *leaf = nullptr;
    nodeInsertElement(design, e, design->root, &leaf);
}

// hinges vertical hinges of 100 crease dashes each, 1 mm long with 1 mm
// gaps, in a box; one long crease across the middle. Every gap lies at
// least 2 mm from a cut line and from the crossing crease, so that the
// structure layer joins each hinge into one crease; the end dashes stop
// 1 mm short of the cut lines (extended) and a longer middle dash is
// crossed by the long crease (split).
Design *dashedHinges(int dashes)
{
    Design *design = piecefix::newDesign();
    int hinges = dashes / 100;
    // Dash k runs from start[k] for length[k]: 2 mm at both ends, 7 mm in
    // the middle, 1 mm elsewhere, with 1 mm gaps between.
    float start[100], length[100];
    float y = 1;
    for (int k = 0; k < 100; k++) {
        length[k] = (k == 0 || k == 99) ? 2.0f : k == 50 ? 7.0f : 1.0f;
        start[k] = y;
        y += length[k] + 1;
    }
    float h = y, w = 10.0f * (hinges + 1);
    float across = start[50] + length[50] / 2;
    int key = 100;
    add(design, layerfix::line(0, 0, w, 0, key++, 1));
    add(design, layerfix::line(w, 0, w, h, key++, 1));
    add(design, layerfix::line(w, h, 0, h, key++, 1));
    add(design, layerfix::line(0, h, 0, 0, key++, 1));
    add(design, layerfix::line(0, across, w, across, key++, 2));
    for (int i = 1; i <= hinges; i++)
        for (int k = 0; k < 100; k++) {
            float x = 10.0f * i;
            add(design, layerfix::line(x, start[k], x, start[k] + length[k], std::min(key++, 29000), 2));
        }
    return design;
}

// A grid of boxes 40 x 30, each with four cut lines, a crease and ten short
// print lines (line type 14): about elements elements in all, fifteen per
// box, so that 10^5 elements hold 26,668 cut lines.
Design *grid(int elements)
{
    Design *design = piecefix::newDesign();
    int boxes = elements / 15;
    int columns = 1;
    while (columns * columns < boxes)
        columns++;
    int key = 100;
    for (int b = 0; b < boxes; b++) {
        float x = 50.0f * (b % columns), y = 40.0f * (b / columns);
        int16_t k = static_cast<int16_t>(std::min(key, 29000));
        key += 15;
        add(design, layerfix::line(x, y, x + 40, y, k, 1));
        add(design, layerfix::line(x + 40, y, x + 40, y + 30, k, 1));
        add(design, layerfix::line(x + 40, y + 30, x, y + 30, k, 1));
        add(design, layerfix::line(x, y + 30, x, y, k, 1));
        add(design, layerfix::line(x + 20, y, x + 20, y + 30, k, 2));
        for (int p = 0; p < 10; p++)
            add(design, layerfix::line(x + 5, y + 2 + 2.5f * p, x + 15, y + 2 + 2.5f * p, k, 14));
    }
    return design;
}

double timeBuild(Design *(*make)(int), int size, int repeats, int *codeOut, int *panelsOut)
{
    double best = 1e30;
    for (int r = 0; r < repeats; r++) {
        Design *document = foldNewDesign();
        Design *design = make(size);
        GapSettings gaps = {1.5625f, 3.175f, 1.5875f};
        FstructBuildRequest request;
        request.document = document;
        request.design = design;
        request.allItems = true;
        request.strict = 1;
        request.gaps = &gaps;
        Clock::time_point t0 = Clock::now();
        FstructBuildResult result = fstructBuild(request);
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        FoldStructure *built = result.first;
        int32_t code = result.code;
        DesignElement *rest = result.rest, *closed = result.closedGaps, *open = result.openGaps;
        best = std::min(best, s);
        *codeOut = code;
        *panelsOut = 0;
        for (FoldPanel *p = built != nullptr ? built->panels : nullptr; p != nullptr; p = p->next)
            ++*panelsOut;
        elemFreeList(&rest);
        elemFreeList(&closed);
        elemFreeList(&open);
        fstructReleaseModuleLists();
        piecefix::freeDesign(&design);
        foldFreeDesign(&document);
    }
    return best;
}

}  // namespace

int main()
{
    int codeA1, codeA2, codeB1, codeB2, panelsA1, panelsA2, panelsB;
    double a1 = timeBuild(dashedHinges, 1000, 5, &codeA1, &panelsA1);
    double a2 = timeBuild(dashedHinges, 10000, 3, &codeA2, &panelsA2);
    // Joined hinges and the split give two rows of (hinges + 1) panels.
    std::printf(
        "(a) dashed hinges: 10^3 dashes %.4f s (code %d, %d panels of 22), 10^4 dashes %.4f s (code %d, "
        "%d panels of 202), ratio %.2f\n",
        a1, codeA1, panelsA1, a2, codeA2, panelsA2, a2 / a1);
    double b1 = timeBuild(grid, 10000, 3, &codeB1, &panelsB);
    double b2 = timeBuild(grid, 100000, 2, &codeB2, &panelsB);
    std::printf(
        "(b) many-up grid: 10^4 elements %.4f s (code %d), 10^5 elements %.4f s (code %d), ratio %.2f\n", b1,
        codeB1, b2, codeB2, b2 / b1);
    bool ok = a2 / a1 <= 15 && b2 / b1 <= 15 && panelsA1 == 22 && panelsA2 == 202;
    std::printf("target: each ratio at most 15: %s\n", ok ? "met" : "NOT met");
    return ok ? 0 : 1;
}
