// Contour walk and offsetting scaling. (1) Many-up grids of 10 x 10 and
// 100 x 100 separate boxes, each an outline of lines and corner arcs with a
// crease across it, in one layer tree; traceContour (mode 0) walks a panel
// of the middle box from a point on its edge. The time per walk must not
// grow with the grid (the neighbour cache stays local): ratio at most 3.
// (2) Closed zig-zag outlines of 1,000 and 10,000 elements offset by -2:
// ratio at most 20.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "designlib/core/elem.h"
#include "tests/support/segment_builders.h"
#include "designlib/doc/filter.h"
#include "designlib/planar/contourwalk.h"
#include "designlib/planar/offset.h"
#include "designlib/doc/layer.h"

namespace {

using Clock = std::chrono::steady_clock;

DesignElement *newLine(float x1, float y1, float x2, float y2, int lineType)
{
    return segtest::element(segtest::line(x1, y1, x2, y2), lineType);
}

DesignElement *newArc(float cx, float cy, float r, float a0, float sweep)
{
    return segtest::element(segtest::arc(cx, cy, r, a0, sweep));
}

// A 40 x 30 box with corner arcs of radius 3 and a crease at half width.
void addBox(float x, float y, DesignElement **head, DesignElement **tail)
{
    const float w = 40, h = 30, r = 3, q = static_cast<float>(M_PI_2);
    elemAppendTail(newLine(x + r, y, x + w - r, y, 1), head, tail);
    elemAppendTail(newArc(x + w - r, y + r, r, -q, q), head, tail);
    elemAppendTail(newLine(x + w, y + r, x + w, y + h - r, 1), head, tail);
    elemAppendTail(newArc(x + w - r, y + h - r, r, 0, q), head, tail);
    elemAppendTail(newLine(x + w - r, y + h, x + r, y + h, 1), head, tail);
    elemAppendTail(newArc(x + r, y + h - r, r, q, q), head, tail);
    elemAppendTail(newLine(x, y + h - r, x, y + r, 1), head, tail);
    elemAppendTail(newArc(x + r, y + r, r, 2 * q, q), head, tail);
    elemAppendTail(newLine(x + w / 2, y, x + w / 2, y + h, 2), head, tail);
}

// Order keys are 16-bit, so a grid of 90,000 elements cannot be one keyed
// list: each row of boxes gets its own keyed tree and the rows are joined by
// branch nodes (as nested trees of a large design are).
LayerNode *joinTrees(LayerNode **trees, int count)
{
    if (count == 1)
        return trees[0];
    LayerNode *left = joinTrees(trees, count / 2);
    LayerNode *right = joinTrees(trees + count / 2, count - count / 2);
    return nodeJoin(left, right);
}

double walkTime(int side)
{
    LayerNode **rows = new LayerNode *[side];
    for (int j = 0; j < side; j++) {
        DesignElement *head = nullptr, *tail = nullptr;
        for (int i = 0; i < side; i++)
            addBox(i * 50.0f, j * 40.0f, &head, &tail);
        layerBuild(head, 1, &rows[j]);
    }
    LayerNode *tree = joinTrees(rows, side);
    delete[] rows;
    LayerScope scope;
    scopeInit(nullptr, tree, &scope);
    QueryFilter filter;
    filterInit(&filter);
    float bx = (side / 2) * 50.0f, by = (side / 2) * 40.0f;
    const int walks = 2000;
    int pieces = 0;
    auto t0 = Clock::now();
    for (int k = 0; k < walks; k++) {
        Point2 p = {bx + 10, by};
        DesignElement *chain = traceContour(scope, &filter, &p, 0.0f, &p, 0, 0, 0.015f);
        for (DesignElement *e = chain; e != nullptr; e = e->next)
            pieces++;
        elemFreeList(&chain);
    }
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("walk %3d x %3d boxes: %8.2f us per walk (%d pieces per walk)\n", side, side,
                1e6 * seconds / walks, pieces / walks);
    nodeFreeTree(&tree);
    return seconds / walks;
}

// A long rectangle whose top edge is a zig-zag of teeth 10 wide, 5 high.
DesignElement *zigzag(int elements)
{
    int teeth = (elements - 3) / 2;
    float width = teeth * 10.0f;
    DesignElement *head = nullptr, *tail = nullptr;
    elemAppendTail(newLine(0, 0, width, 0, 1), &head, &tail);
    elemAppendTail(newLine(width, 0, width, 50, 1), &head, &tail);
    for (int i = teeth; i > 0; i--) {
        float x = i * 10.0f;
        elemAppendTail(newLine(x, 50, x - 5, 55, 1), &head, &tail);
        elemAppendTail(newLine(x - 5, 55, x - 10, 50, 1), &head, &tail);
    }
    elemAppendTail(newLine(0, 50, 0, 0, 1), &head, &tail);
    return head;
}

double offsetTime(int elements)
{
    DesignElement *outline = zigzag(elements);
    const int runs = elements > 5000 ? 2 : 10;
    int pieces = 0;
    auto t0 = Clock::now();
    for (int k = 0; k < runs; k++) {
        DesignElement *result = offsOffsetOutline(-2.0f, 1, 1, outline);
        pieces = 0;
        for (DesignElement *e = result; e != nullptr; e = e->next)
            pieces++;
        elemFreeList(&result);
    }
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count() / runs;
    std::printf("offset %5d elements: %9.2f ms (%d pieces)\n", elements, 1e3 * seconds, pieces);
    elemFreeList(&outline);
    return seconds;
}

}  // namespace

int main()
{
    double small = walkTime(10), large = walkTime(100);
    std::printf("walk ratio 100x100 / 10x10: %.2f (target at most 3)\n", large / small);
    double o1 = offsetTime(1000), o2 = offsetTime(10000);
    std::printf("offset ratio 10,000 / 1,000: %.2f (target at most 20)\n", o2 / o1);
    return 0;
}
