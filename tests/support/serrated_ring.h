// A serrated ring of lines, as a toothed outline is, for the tests of the
// pair descents: short lines round an ellipse, each ending where the next
// starts, with teeth alternately in and out. Built into a work tree in ring
// order (keys in drawing order) or shuffled (every subtree's box then
// spans the ring, as with a file the reader numbered). Random outlines of
// the same kind for the same tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "designlib/core/elem.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/doc/layer.h"

namespace serratedring {

// n lines round a 100 x 60 ellipse centred at (50, 30), line type 1.
inline std::vector<DesignElement *> ring(int n)
{
    std::vector<DesignElement *> lines;
    for (int i = 0; i < n; i++) {
        double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
        double r0 = 40 + (i % 2) * 0.5, r1 = 40 + ((i + 1) % 2) * 0.5;
        Point2 p = {(float)(50 + r0 * std::cos(a0)), (float)(30 + 0.6 * r0 * std::sin(a0))};
        Point2 q = {(float)(50 + r1 * std::cos(a1)), (float)(30 + 0.6 * r1 * std::sin(a1))};
        if (i == n - 1)
            q = lines.front()->line.seg.start;
        DesignElement *e = elemNewLine(&p, &q);
        e->lineType = 1;
        lines.push_back(e);
    }
    return lines;
}

// Random outlines that only meet at their lines' ends: count closed
// polygons of sides lines each (line type 1), star-shaped about their
// centres (so no two of a polygon's lines cross) with random radii, in the
// cells of a 100 x 60 sheet, one to a cell (so two polygons never meet).
inline std::vector<DesignElement *> stars(int count, int sides, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int columns = (int)std::ceil(std::sqrt(count * 100.0 / 60.0));
    const int rows = (count + columns - 1) / columns;
    const double w = 100.0 / columns, h = 60.0 / rows, r = 0.45 * std::min(w, h);
    std::vector<DesignElement *> lines;
    for (int k = 0; k < count; k++) {
        const double cx = w * (k % columns + 0.5), cy = h * (k / columns + 0.5);
        std::vector<Point2> corners;
        for (int i = 0; i < sides; i++) {
            const double a = 2 * M_PI * (i + 0.8 * unit(rng)) / sides, radius = r * (0.3 + 0.7 * unit(rng));
            corners.push_back({(float)(cx + radius * std::cos(a)), (float)(cy + radius * std::sin(a))});
        }
        for (int i = 0; i < sides; i++) {
            DesignElement *e = elemNewLine(&corners[i], &corners[(i + 1) % sides]);
            e->lineType = 1;
            lines.push_back(e);
        }
    }
    return lines;
}

// A work tree over the elements, in the given order or shuffled by seed;
// *list receives the element list (in tree order).
inline LayerNode *treeOf(std::vector<DesignElement *> elements, bool shuffled, unsigned seed,
                         DesignElement **list = nullptr)
{
    if (shuffled) {
        std::mt19937 rng(seed);
        std::shuffle(elements.begin(), elements.end(), rng);
    }
    DesignElement *head = nullptr, *tail = nullptr;
    for (DesignElement *e : elements) {
        e->next = nullptr;
        elemAppendTail(e, &head, &tail);
    }
    if (list != nullptr)
        *list = head;
    LayerNode *tree = nullptr;
    layerBuild(head, 1, &tree);
    return tree;
}

// Every leaf below node, left to right.
inline void leavesOf(const LayerNode *node, std::vector<const LayerNode *> *out)
{
    std::vector<const LayerNode *> stack = {node};
    while (!stack.empty()) {
        const LayerNode *x = stack.back();
        stack.pop_back();
        if (x == nullptr)
            continue;
        if (x->type == NODE_LEAF) {
            out->push_back(x);
            continue;
        }
        stack.push_back(x->right);
        stack.push_back(x->left);
    }
}

}  // namespace serratedring
