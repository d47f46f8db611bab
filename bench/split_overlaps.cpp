// Overlap splitting scaling: a many-up grid of box outlines whose neighbours
// share their cut lines, drawn twice (the second time in line type 2), is
// built into one layer tree of 2,000 and of 20,000 lines and cleaned with
// splitOverlaps against itself. Prints both times, the lines removed and
// the 20,000 / 2,000 time ratio; target: at most 15.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "designlib/core/elem.h"
#include "designlib/planar/split.h"
#include "designlib/doc/layer.h"
#include "tests/support/layer_builders.h"

namespace {

using Clock = std::chrono::steady_clock;

DesignElement *newLine(float x1, float y1, float x2, float y2, int lineType)
{
    return layerfix::line(x1, y1, x2, y2, 0, lineType);
}

// Boxes of 40 x 25 on a pitch of exactly that size: each inner side is cut
// by two neighbours, and with the second drawing four lines lie on it.
DesignElement *manyUp(int boxes)
{
    const float width = 40, height = 25;
    int columns = static_cast<int>(std::sqrt(static_cast<double>(boxes)));
    DesignElement *list = nullptr, *tail = nullptr;
    for (int copy = 1; copy <= 2; copy++) {
        for (int i = 0; i < boxes; i++) {
            float x = (i % columns) * width, y = (i / columns) * height;
            DesignElement *sides[4] = {
                newLine(x, y, x + width, y, copy), newLine(x + width, y, x + width, y + height, copy),
                newLine(x + width, y + height, x, y + height, copy), newLine(x, y + height, x, y, copy)};
            for (DesignElement *e : sides)
                elemAppendTail(e, &list, &tail);
        }
    }
    return list;
}

int countLeaves(const LayerNode *tree)
{
    DesignElement *first;
    nodeCollectElements(const_cast<LayerNode *>(tree), &first);
    int count = 0;
    for (; first != nullptr; first = first->next)
        count++;
    return count;
}

struct Run {
    double seconds;
    int removed;
};

Run timeOnce(int lines)
{
    DesignElement *list = manyUp(lines / 8);
    LayerNode *tree;
    layerBuild(list, 0, &tree);
    int before = countLeaves(tree);
    Clock::time_point start = Clock::now();
    splitOverlaps(tree, tree, 0.005f);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    int after = countLeaves(tree);
    nodeFreeTree(&tree);
    return {seconds, before - after};
}

Run best(int lines, int repeats)
{
    Run result = timeOnce(lines);
    for (int i = 1; i < repeats; i++) {
        Run r = timeOnce(lines);
        result.seconds = std::min(result.seconds, r.seconds);
    }
    return result;
}

}  // namespace

int main()
{
    Run small = best(2000, 7);
    Run large = best(20000, 3);
    std::printf("splitOverlaps, many-up grid drawn twice, one tree\n");
    std::printf("  2,000 lines: %9.3f ms, %6d removed\n", small.seconds * 1e3, small.removed);
    std::printf(" 20,000 lines: %9.3f ms, %6d removed\n", large.seconds * 1e3, large.removed);
    double ratio = large.seconds / small.seconds;
    std::printf("  ratio 20,000 / 2,000: %.2f (target at most 15) %s\n", ratio, ratio <= 15 ? "ok" : "OVER");
    nodeReleasePool();
    layerInfoReleasePool();
    elemReleasePools();
    return 0;
}
