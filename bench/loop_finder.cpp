// Loop finder scaling on many-up grids of box die lines of about 10^3, 10^4
// and 10^5 segments. Each box: a six-panel outline (four panels in a row, a
// flap above and below the second), creases between the panels, and a
// window with rounded corners in the third panel; the lines are generated
// split at every junction. Timed: loopFindLoops in mode 8 with tolerance
// 0.01, and loopGapLines at 1.5625 on the same grid with one 0.5 mm gap per
// box (the right side of the outline starts 0.5 mm above its corner). The
// 10^5 / 10^4 time ratio of each must stay at most 20 (linear growth gives
// about 10; a step quadratic in the number of segments gives about 100).
// The gap step is also timed inside mode 8 at 1.5625 on the gapped grid
// (no target; for comparison with the mode-8 figure without gaps).
#include <chrono>
#include <cmath>
#include <cstdio>

#include "designlib/doc/contour.h"
#include "designlib/core/elem.h"
#include "designlib/loops/gapclose.h"
#include "designlib/loops/loopfind.h"
#include "designlib/doc/layer.h"
#include "tests/support/segment_builders.h"

namespace {

using Clock = std::chrono::steady_clock;

const float kPitchX = 150, kPitchY = 120;
const int kSegmentsPerBox = 27;

void add(DesignElement *e, DesignElement **head, DesignElement **tail)
{
    elemAppendTail(e, head, tail);
}

void addLine(float x1, float y1, float x2, float y2, int lineType, DesignElement **head, DesignElement **tail)
{
    add(segtest::element(segtest::line(x1, y1, x2, y2), lineType), head, tail);
}

// One box at (x, y): panels 40, 30, 40, 30 wide and 60 high, flaps of 25
// above and below the second panel. Cut lines type 1, creases type 2.
void addBox(float x, float y, bool gap, DesignElement **head, DesignElement **tail)
{
    const float px[5] = {0, 40, 70, 110, 140};
    const float h = 60, flap = 25;
    auto cut = [&](float x1, float y1, float x2, float y2) {
        addLine(x + x1, y + y1, x + x2, y + y2, 1, head, tail);
    };
    auto crease = [&](float x1, float y1, float x2, float y2) {
        addLine(x + x1, y + y1, x + x2, y + y2, 2, head, tail);
    };
    // Outline, counter-clockwise, split where the creases meet it.
    cut(px[0], 0, px[1], 0);
    cut(px[1], 0, px[1], -flap);
    cut(px[1], -flap, px[2], -flap);
    cut(px[2], -flap, px[2], 0);
    cut(px[2], 0, px[3], 0);
    cut(px[3], 0, px[4], 0);
    cut(px[4], gap ? 0.5f : 0.0f, px[4], h);
    cut(px[4], h, px[3], h);
    cut(px[3], h, px[2], h);
    cut(px[2], h, px[2], h + flap);
    cut(px[2], h + flap, px[1], h + flap);
    cut(px[1], h + flap, px[1], h);
    cut(px[1], h, px[0], h);
    cut(px[0], h, px[0], 0);
    // Creases between the row panels and to the flaps.
    crease(px[1], 0, px[1], h);
    crease(px[2], 0, px[2], h);
    crease(px[3], 0, px[3], h);
    crease(px[1], 0, px[2], 0);
    crease(px[1], h, px[2], h);
    // Window 20 x 20 with corner radius 3 in the third panel.
    const float wx0 = x + 80, wy0 = y + 20, w = 20, r = 3, q = (float)(segtest::kPi / 2);
    addLine(wx0 + r, wy0, wx0 + w - r, wy0, 1, head, tail);
    add(segtest::element(segtest::arc(wx0 + w - r, wy0 + r, r, -q, q)), head, tail);
    addLine(wx0 + w, wy0 + r, wx0 + w, wy0 + w - r, 1, head, tail);
    add(segtest::element(segtest::arc(wx0 + w - r, wy0 + w - r, r, 0, q)), head, tail);
    addLine(wx0 + w - r, wy0 + w, wx0 + r, wy0 + w, 1, head, tail);
    add(segtest::element(segtest::arc(wx0 + r, wy0 + w - r, r, q, q)), head, tail);
    addLine(wx0, wy0 + w - r, wx0, wy0 + r, 1, head, tail);
    add(segtest::element(segtest::arc(wx0 + r, wy0 + r, r, 2 * q, q)), head, tail);
}

LayerNode *grid(int side, bool gap, int *segments)
{
    DesignElement *head = nullptr, *tail = nullptr;
    for (int j = 0; j < side; j++)
        for (int i = 0; i < side; i++)
            addBox(i * kPitchX, j * kPitchY, gap, &head, &tail);
    *segments = side * side * kSegmentsPerBox;
    LayerNode *tree = nullptr;
    layerBuild(head, 0, &tree);
    return tree;
}

struct Run {
    int segments;
    double findSeconds;
    int loops;
    int open;
    double gapSeconds;
    int gapLines;
    double closeSeconds;
    int closedLoops;
};

Run run(int side)
{
    Run r{};
    LayerNode *tree = grid(side, false, &r.segments);
    DesignElement *gapLines = nullptr;
    float sum, diff;
    int16_t outer, count, level;
    Contour *contours = nullptr;
    auto t0 = Clock::now();
    loopFindLoops(LOOP_MODE_OPEN, 0.01f, &tree, &gapLines, &sum, &diff, &outer, &contours, &count, &level);
    r.findSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    for (Contour *c = contours; c != nullptr; c = c->next)
        (c->orientationClass == 3 ? r.open : r.loops)++;
    contourFreeList(&contours);
    elemFreeList(&gapLines);
    nodeFreeTree(&tree);

    int segments;
    tree = grid(side, true, &segments);
    t0 = Clock::now();
    DesignElement *lines = loopGapLines(nullptr, tree, nullptr, 0, 1.5625f);
    r.gapSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    for (DesignElement *e = lines; e != nullptr; e = e->next)
        r.gapLines++;
    elemFreeList(&lines);
    nodeFreeTree(&tree);

    tree = grid(side, true, &segments);
    t0 = Clock::now();
    loopFindLoops(LOOP_MODE_OPEN, 1.5625f, &tree, &gapLines, &sum, &diff, &outer, &contours, &count, &level);
    r.closeSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    for (Contour *c = contours; c != nullptr; c = c->next)
        r.closedLoops += c->orientationClass != 3;
    contourFreeList(&contours);
    nodeFreeTree(&tree);
    std::printf("%3d x %3d boxes, %6d segments: mode 8 %9.2f ms, %5d loops, %5d open chains; "
                "gap lines %9.2f ms, %5d lines; gaps closed in mode 8 %9.2f ms, %5d loops\n",
                side, side, r.segments, 1e3 * r.findSeconds, r.loops, r.open, 1e3 * r.gapSeconds, r.gapLines,
                1e3 * r.closeSeconds, r.closedLoops);
    return r;
}

}  // namespace

int main()
{
    run(6);                // about 10^3 segments
    Run medium = run(19);  // about 10^4
    Run large = run(61);   // about 10^5
    std::printf("mode 8 ratio 10^5 / 10^4: %.2f (target at most 20)\n",
                large.findSeconds / medium.findSeconds);
    std::printf("gap lines ratio 10^5 / 10^4: %.2f (target at most 20)\n",
                large.gapSeconds / medium.gapSeconds);
    std::printf("mode 8 with gap closing ratio 10^5 / 10^4: %.2f\n",
                large.closeSeconds / medium.closeSeconds);
    return 0;
}
