// Point classification scaling: one closed outline (a wavy ring of straight
// lines) of 1,000 and of 100,000 elements in one layer tree, and 10,000
// seeded points in its box classified against each. Prints the time per
// point for both and the 100,000 / 1,000 ratio; target: at most 4, since
// subtrees far from the point cost one chord each and a region that is one
// chain is walked on its own tree.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include "designlib/core/elem.h"
#include "designlib/planar/classify.h"
#include "designlib/doc/layer.h"
#include "tests/support/layer_builders.h"

namespace {

using Clock = std::chrono::steady_clock;

DesignElement *outline(int count)
{
    DesignElement *list = nullptr, *tail = nullptr;
    Point2 first = {0, 0}, prev = {0, 0};
    for (int i = 0; i <= count; i++) {
        double a = 2 * M_PI * (i % count) / count;
        double r = 100 + 3 * std::sin(a * 7);
        Point2 p = {(float)(r * std::cos(a)), (float)(r * std::sin(a))};
        if (i == 0) {
            first = prev = p;
            continue;
        }
        if (i == count)
            p = first;
        elemAppendTail(layerfix::line(prev.x, prev.y, p.x, p.y), &list, &tail);
        prev = p;
    }
    return list;
}

// The first classification also finds, once, whether the region is one
// continuous chain (cached in the tree); it is timed on its own, so the
// per-point figure is what every further point costs.
double perPoint(int count, int *inside, double *firstCall)
{
    LayerNode *tree = nullptr;
    layerBuild(outline(count), 0, &tree);
    Point2 centre = {0, 0};
    auto first = Clock::now();
    loopClassifyPoint(&centre, tree, 0.005f);
    *firstCall = std::chrono::duration<double>(Clock::now() - first).count();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-105, 105);
    const int points = 10000;
    *inside = 0;
    auto start = Clock::now();
    for (int i = 0; i < points; i++) {
        Point2 p = {coord(rng), coord(rng)};
        *inside += loopClassifyPoint(&p, tree, 0.005f) == 1;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    nodeFreeTree(&tree);
    return seconds / points;
}

}  // namespace

int main()
{
    int insideSmall, insideLarge;
    double firstSmall, firstLarge;
    double small = perPoint(1000, &insideSmall, &firstSmall);
    double large = perPoint(100000, &insideLarge, &firstLarge);
    std::printf("1,000 elements:   %.2f us per point (%d inside), first call %.2f us\n", small * 1e6,
                insideSmall, firstSmall * 1e6);
    std::printf("100,000 elements: %.2f us per point (%d inside), first call %.2f us\n", large * 1e6,
                insideLarge, firstLarge * 1e6);
    std::printf("ratio: %.2f (target at most 4)\n", large / small);
    return 0;
}
