// Layer tree scaling: builds trees of 10^4 and 10^5 lines in four patterns
// (a grid of 1,000-element sub-layers, random keys, one key for all, and
// keys in file order), then times a whole-layer query and 1,000 one-cell box
// queries, and prints the 10^5 / 10^4 ratios.
//
// A layer is a binary tree ordered by key, each branch holding the box of
// everything below it. Keys in file order (what a design read from a file
// has: item numbers rise as the file goes, and neighbouring items lie near
// each other) give branches with small boxes, so a box query descends to
// its cell: bar 3 on the grid and in file order. With random keys, or one
// key for all, every branch near the top spans the whole drawing: a box
// query is linear in the layer by the tree's key order, on any machine, and
// 1,000 of them grow 10 times with the layer at best.
//
// New records are carved in order from the pools' blocks, so a tree built in
// key order is walked in address order. With random keys the build and the
// walks visit nodes in an order unrelated to their place in memory: at 10^4
// lines the tree stays in the caches, at 10^5 nearly every visit misses
// them. So each pattern is also timed on a memory floor in the same run:
// touching the same records in the same order with no work (each leaf's
// path to the root in insertion order for the build, every node in key
// order for the walk, the nodes whose box holds the cell for the box
// queries). Bars: build and whole-layer ratio at most 15 for the grid and
// one key; box queries at most 3 on the grid and in file order; with random
// keys each ratio at most 1.3 times its floor's ratio.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "tests/support/thread_timing.h"

#include "designlib/core/elem.h"
#include "designlib/doc/filter.h"
#include "designlib/doc/layer.h"
#include "designlib/doc/query.h"
#include "tests/support/layer_builders.h"
#include "designlib/core/xform.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kBuildRuns = 5;
const int kRuns = 9;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

DesignElement *cellLine(int cx, int cy, int key)
{
    return layerfix::line(cx + 0.2f, cy + 0.2f, cx + 0.8f, cy + 0.8f, key);
}

enum Pattern {
    GRID,
    RANDOM_KEYS,
    ONE_KEY,
    FILE_ORDER
};
const char *kPatternNames[] = {"grid of 1000-element sub-layers", "random keys", "one key",
                               "keys in file order"};

struct Figures {
    double build;
    double whole;
    double boxes;
    long found;
    // The memory floors of the three.
    double floorBuild;
    double floorWhole;
    double floorBoxes;
};

// Sub-layer blocks are 40 x 25 cells, laid out in rows of blocks; the other
// patterns fill a square of cells row by row.
void cellOf(Pattern pattern, int index, int count, int *cx, int *cy)
{
    if (pattern == GRID) {
        int block = index / 1000, inBlock = index % 1000;
        int blocks = (count + 999) / 1000;
        int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(blocks))));
        *cx = (block % perRow) * 40 + inBlock % 40;
        *cy = (block / perRow) * 25 + inBlock / 40;
    } else {
        int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
        *cx = index % side;
        *cy = index / side;
    }
}

// The leaves in insertion order go to leaves (for the build's floor).
LayerNode *build(Pattern pattern, int count, std::vector<LayerNode *> *leaves)
{
    std::mt19937 rng(static_cast<unsigned>(count) * 7 + pattern);
    std::uniform_int_distribution<int> anyKey(0, LAYER_KEY_MAX);
    LayerNode *root = layerNewNamed(" ");
    LayerNode *sub = nullptr;
    leaves->clear();
    for (int i = 0; i < count; i++) {
        int cx, cy;
        cellOf(pattern, i, count, &cx, &cy);
        LayerNode *leaf = nullptr;
        if (pattern == GRID) {
            if (i % 1000 == 0) {
                sub = layerNewNamed("S");
                sub->lowKey = sub->highKey = static_cast<int16_t>(100 + i / 1000);
                nodeInsert(sub, root);
            }
            nodeInsertElement(nullptr, cellLine(cx, cy, 1 + i % 1000), sub, &leaf);
        } else {
            // File order: item numbers from 100 up, as the box file reader
            // hands them out, shared by neighbours once the layer outgrows
            // the key range.
            int key = pattern == ONE_KEY ? 100
                      : pattern == FILE_ORDER
                          ? 100 + static_cast<int>(static_cast<long>(i) * (LAYER_KEY_MAX - 100) / count)
                          : anyKey(rng);
            nodeInsertElement(nullptr, cellLine(cx, cy, key), root, &leaf);
        }
        leaves->push_back(leaf);
    }
    return root;
}

// Floors: the records the operations visit, in their order, each touched
// once (a key and, at a leaf, the element), summed so that nothing is
// optimised away.
volatile long g_sink;

void touch(const LayerNode *n, long *sum)
{
    *sum += n->lowKey;
    if (n->type == NODE_LEAF && n->element != nullptr)
        *sum += n->element->orderKey;
}

void floorBuild(const std::vector<LayerNode *> &leaves)
{
    long sum = 0;
    for (const LayerNode *leaf : leaves)
        for (const LayerNode *n = leaf; n != nullptr; n = n->parent)
            touch(n, &sum);
    g_sink = sum;
}

// Every node, left before right: the key order of the whole-layer walk. A
// box is given for the box queries: only the nodes whose box meets it.
void floorWalk(const LayerNode *root, const BBox *box, std::vector<const LayerNode *> *stack)
{
    long sum = 0;
    stack->clear();
    stack->push_back(root);
    while (!stack->empty()) {
        const LayerNode *n = stack->back();
        stack->pop_back();
        if (box != nullptr && !n->unbounded &&
            (n->box.xmax < box->xmin || n->box.xmin > box->xmax || n->box.ymax < box->ymin ||
             n->box.ymin > box->ymax))
            continue;
        touch(n, &sum);
        if (n->type == NODE_LEAF)
            continue;
        if (n->right != nullptr)
            stack->push_back(n->right);
        if (n->left != nullptr)
            stack->push_back(n->left);
    }
    g_sink = g_sink + sum;
}

// Each figure is the best of several runs (the machine may be shared, and
// the 10^4 figures are short); the pools are given back to the heap before
// every build, so that every build carves fresh records in order and no run
// inherits another's scattered free list.
Figures run(Pattern pattern, int count)
{
    Figures f{};
    f.build = f.floorBuild = f.whole = f.floorWhole = 1e30;
    LayerNode *root = nullptr;
    std::vector<LayerNode *> leaves;
    leaves.reserve(static_cast<size_t>(count));
    for (int rep = 0; rep < kBuildRuns; rep++) {
        nodeFreeTree(&root);
        layerfix::releasePools();
        Clock::time_point start = Clock::now();
        root = build(pattern, count, &leaves);
        f.build = std::fmin(f.build, secondsSince(start));
    }
    for (int rep = 0; rep < kRuns; rep++) {
        Clock::time_point start = Clock::now();
        floorBuild(leaves);
        f.floorBuild = std::fmin(f.floorBuild, secondsSince(start));
    }
    std::mt19937 rng(static_cast<unsigned>(count) * 13 + pattern);
    Clock::time_point start;

    for (int rep = 0; rep < kRuns; rep++) {
        start = Clock::now();
        ElementQuery *q;
        queryOpenLayer(root, nullptr, 0.005f, xformIdentity(), &q);
        DesignElement *e;
        long n = 0;
        while ((q = queryNext(&q, &e)) != nullptr) {
            n++;
            if (e->kind == ELEM_GROUP || e->kind == ELEM_GROUP_END)
                elemFree(&e);
        }
        f.whole = std::fmin(f.whole, secondsSince(start));
    }
    std::vector<const LayerNode *> stack;
    stack.reserve(4096);
    for (int rep = 0; rep < kRuns; rep++) {
        start = Clock::now();
        floorWalk(root, nullptr, &stack);
        f.floorWhole = std::fmin(f.floorWhole, secondsSince(start));
    }

    std::vector<int> cells;
    for (int i = 0; i < 1000; i++)
        cells.push_back(static_cast<int>(rng() % static_cast<unsigned>(count)));
    DesignElement *region;
    elemNew(&region, ELEM_RECT);
    region->rect.dir = {1, 0};
    region->rect.width = 0.9f;
    region->rect.height = 0.9f;
    // Linear box queries take seconds at 10^5: those run once.
    f.boxes = f.floorBoxes = 1e30;
    for (int rep = 0; rep < kRuns && (rep == 0 || f.boxes < 0.1); rep++) {
        f.found = 0;
        start = Clock::now();
        for (int index : cells) {
            int cx, cy;
            cellOf(pattern, index, count, &cx, &cy);
            region->rect.centre = {cx + 0.5f, cy + 0.5f};
            ElementQuery *q;
            queryOpenLayer(root, region, 0.0f, xformIdentity(), &q);
            q->markerMode = 0;
            DesignElement *e;
            while ((q = queryNext(&q, &e)) != nullptr)
                f.found++;
        }
        f.boxes = std::fmin(f.boxes, secondsSince(start));
    }
    for (int rep = 0; rep < kRuns && (rep == 0 || f.floorBoxes < 0.1); rep++) {
        start = Clock::now();
        for (int index : cells) {
            int cx, cy;
            cellOf(pattern, index, count, &cx, &cy);
            BBox box = {cx + 0.05f, cy + 0.05f, cx + 0.95f, cy + 0.95f};
            floorWalk(root, &box, &stack);
        }
        f.floorBoxes = std::fmin(f.floorBoxes, secondsSince(start));
    }
    elemFree(&region);
    nodeFreeTree(&root);
    layerfix::releasePools();
    return f;
}

}  // namespace

int main()
{
    benchtime::SettleHeap();
    bool ok = true;
    std::printf("%-34s %8s %10s %10s %10s %8s\n", "pattern", "lines", "build s", "whole s", "1000 box s",
                "found");
    run(GRID, 10000);  // the heap grows once, before anything is timed
    for (Pattern p : {GRID, RANDOM_KEYS, ONE_KEY, FILE_ORDER}) {
        Figures small = run(p, 10000);
        Figures large = run(p, 100000);
        std::printf("%-34s %8d %10.4f %10.4f %10.4f %8ld\n", kPatternNames[p], 10000, small.build,
                    small.whole, small.boxes, small.found);
        std::printf("%-34s %8d %10.4f %10.4f %10.4f %8ld\n", "", 100000, large.build, large.whole,
                    large.boxes, large.found);
        double rb = large.build / small.build, rw = large.whole / small.whole, rq = large.boxes / small.boxes;
        double fb = large.floorBuild / small.floorBuild, fw = large.floorWhole / small.floorWhole,
               fq = large.floorBoxes / small.floorBoxes;
        std::printf("%-34s %8s %10.1f %10.1f %10.1f\n", "  ratio 10^5 / 10^4", "", rb, rw, rq);
        std::printf("%-34s %8s %10.1f %10.1f %10.1f\n", "  memory floor's ratio", "", fb, fw, fq);
        bool met;
        if (p == RANDOM_KEYS) {
            met = rb <= 1.3 * fb && rw <= 1.3 * fw && rq <= 1.3 * fq;
            std::printf("%-34s %8s %10.1f %10.1f %10.1f\n", "  bar (1.3 x the floor's)", "", 1.3 * fb,
                        1.3 * fw, 1.3 * fq);
        } else if (p == FILE_ORDER) {
            met = rq <= 3;
        } else {
            met = rb <= 15 && rw <= 15 && (p != GRID || rq <= 3);
        }
        if (!met)
            ok = false;
    }
    std::printf("%s\n", ok ? "targets met" : "TARGETS MISSED");
    return ok ? 0 : 1;
}
