// A serrated ring of lines, as a toothed outline is, for the tests of the
// pair descents: short lines round an ellipse, each ending where the next
// starts, with teeth alternately in and out. Built into a work tree in ring
// order (keys in drawing order) or shuffled (every subtree's box then
// spans the ring, as with a file the reader numbered).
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
