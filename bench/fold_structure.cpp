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

// hinges vertical hinges of dashes 1 mm long with 1 mm gaps, 100 dashes
// each, in a box; one long crease across the middle.
Design *dashedHinges(int dashes)
{
    Design *design = piecefix::newDesign();
    int hinges = dashes / 100;
    float h = 199, w = 10.0f * (hinges + 1);
    int key = 100;
    add(design, layerfix::line(0, 0, w, 0, key++, 1));
    add(design, layerfix::line(w, 0, w, h, key++, 1));
    add(design, layerfix::line(w, h, 0, h, key++, 1));
    add(design, layerfix::line(0, h, 0, 0, key++, 1));
    add(design, layerfix::line(0, 100.5f, w, 100.5f, key++, 2));
    for (int i = 1; i <= hinges; i++)
        for (int j = 0; j < 100; j++) {
            float x = 10.0f * i, y = 2.0f * j;
            add(design, layerfix::line(x, y, x, y + 1, std::min(key++, 29000), 2));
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

double timeBuild(Design *(*make)(int), int size, int repeats, int *codeOut)
{
    double best = 1e30;
    for (int r = 0; r < repeats; r++) {
        Design *document = foldNewDesign();
        Design *design = make(size);
        GapSettings gaps = {1.5625f, 3.175f, 1.5875f};
        int32_t code = 0, reserved = 0;
        uint8_t creases = 0;
        DesignElement *rest = nullptr, *closed = nullptr, *open = nullptr;
        Clock::time_point t0 = Clock::now();
        fstructBuild(document, design, 1, 1, 1, 2, &gaps, &code, &rest, &closed, &open, &creases, &reserved);
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        best = std::min(best, s);
        *codeOut = code;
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
    int codeA1, codeA2, codeB1, codeB2;
    double a1 = timeBuild(dashedHinges, 1000, 5, &codeA1);
    double a2 = timeBuild(dashedHinges, 10000, 3, &codeA2);
    std::printf("(a) dashed hinges: 10^3 dashes %.4f s (code %d), 10^4 dashes %.4f s (code %d), ratio %.2f\n",
                a1, codeA1, a2, codeA2, a2 / a1);
    double b1 = timeBuild(grid, 10000, 3, &codeB1);
    double b2 = timeBuild(grid, 100000, 2, &codeB2);
    std::printf(
        "(b) many-up grid: 10^4 elements %.4f s (code %d), 10^5 elements %.4f s (code %d), ratio %.2f\n", b1,
        codeB1, b2, codeB2, b2 / b1);
    bool ok = a2 / a1 <= 15 && b2 / b1 <= 15;
    std::printf("target: each ratio at most 15: %s\n", ok ? "met" : "NOT met");
    return ok ? 0 : 1;
}
