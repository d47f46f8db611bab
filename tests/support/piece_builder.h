// Designs, fold documents and piece layers made by code for the fold
// engine's tests and benchmarks: a design record with variables and a root
// layer, rectangles of lines, and carton pieces (panels side by side
// between creases) with print groups. Free of the test framework.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "designlib/core/elem.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/layer.h"
#include "layer_builders.h"

namespace piecefix {

// A Design with a root layer named with one blank and no variables.
inline Design *newDesign()
{
    Design *d = static_cast<Design *>(std::calloc(1, sizeof(Design)));
    d->root = layerNewNamed(" ");
    d->unitScale = 1;
    std::snprintf(d->fullPath, sizeof d->fullPath, "/designs/test.box");
    return d;
}

inline void freeDesign(Design **slot)
{
    Design *d = *slot;
    if (d == nullptr)
        return;
    *slot = nullptr;
    nodeFreeTree(&d->root);
    dvarFreeTree(d->vars);
    std::free(d);
}

// Appends e to the list through tail.
inline void add(DesignElement **head, DesignElement **tail, DesignElement *e)
{
    elemAppendTail(e, head, tail);
}

// Four lines around the box, counter-clockwise from (x0, y0); the sides
// take the given line types (bottom, right, top, left).
inline DesignElement *rectangle(float x0, float y0, float x1, float y1, int bottom = 1, int right = 1,
                                int top = 1, int left = 1)
{
    DesignElement *head = nullptr, *tail = nullptr;
    add(&head, &tail, layerfix::line(x0, y0, x1, y0, 0, bottom));
    add(&head, &tail, layerfix::line(x1, y0, x1, y1, 0, right));
    add(&head, &tail, layerfix::line(x1, y1, x0, y1, 0, top));
    add(&head, &tail, layerfix::line(x0, y1, x0, y0, 0, left));
    return head;
}

// A layer tree over the list (automatic keys), made a layer named name.
inline LayerNode *layerOf(DesignElement *list, const char *name = "PIECE")
{
    LayerNode *tree = nullptr;
    layerBuild(list, 0, &tree);
    if (tree == nullptr)
        tree = layerNewNamed(name);
    else
        layerAdd(tree, name, 0, nullptr);
    return tree;
}

// A carton piece: panels of the given widths side by side from x = 0,
// height h, cut along the top and bottom and at both ends, a crease
// (line type 2) between neighbours. Lines in drawing order.
inline DesignElement *cartonPiece(const std::vector<float> &widths, float h)
{
    DesignElement *head = nullptr, *tail = nullptr;
    float x = 0;
    add(&head, &tail, layerfix::line(0, h, 0, 0, 0, 1));
    for (size_t i = 0; i < widths.size(); i++) {
        float x1 = x + widths[i];
        add(&head, &tail, layerfix::line(x, 0, x1, 0, 0, 1));
        add(&head, &tail, layerfix::line(x1, h, x, h, 0, 1));
        add(&head, &tail, layerfix::line(x1, 0, x1, h, 0, i + 1 == widths.size() ? 1 : 2));
        x = x1;
    }
    return head;
}

}  // namespace piecefix
