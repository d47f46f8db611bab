// Layers of cut and crease lines for the loop-finder tests: element lists
// made by code, the edge graph built from their layer tree, and small
// readers of the graph (halves, vertices, chains) that do not use the code
// under test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "designlib/doc/curve.h"
#include "designlib/loops/edgegraph.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/loop.h"
#include "region_fixture.h"

namespace linefix {

using layerfix::line;

// A line with line type and pen weight.
inline DesignElement *typed(float x1, float y1, float x2, float y2, int lineType, int penWeight = 1)
{
    DesignElement *e = line(x1, y1, x2, y2, 0, lineType);
    e->line.penWeight = static_cast<int16_t>(penWeight);
    return e;
}

// Appends the elements (each a list of its own) in order.
inline DesignElement *list(std::initializer_list<DesignElement *> items)
{
    DesignElement *head = nullptr;
    for (DesignElement *e : items)
        elemConcat(e, &head);
    return head;
}

// The graph of a layer tree built over the list (key step 1, keys from 100).
struct Graph {
    LayerNode *tree = nullptr;
    LoopEdge *edges = nullptr;
    LoopVertex *nodes = nullptr;
    int16_t group = 0;

    explicit Graph(DesignElement *elements)
    {
        layerBuild(elements, 1, &tree);
        loopBuildGraph(tree, 1, &group, &edges, &nodes);
    }
    Graph(const Graph &) = delete;
    Graph &operator=(const Graph &) = delete;
    ~Graph()
    {
        loopGraphRelease(&edges, &nodes, true);
        nodeFreeTree(&tree);
    }

    std::vector<LoopEdge *> halves() const
    {
        std::vector<LoopEdge *> out;
        for (LoopEdge *h = edges; h != nullptr; h = h->next)
            out.push_back(h);
        return out;
    }
    std::vector<LoopVertex *> vertices() const
    {
        std::vector<LoopVertex *> out;
        for (LoopVertex *v = nodes; v != nullptr; v = v->next)
            out.push_back(v);
        return out;
    }
    LoopVertex *at(float x, float y) const
    {
        for (LoopVertex *v = nodes; v != nullptr; v = v->next)
            if (std::fabs(v->point.x - x) < 0.005f && std::fabs(v->point.y - y) < 0.005f)
                return v;
        return nullptr;
    }
    // The element-holding half whose chain starts at (x, y) and whose first
    // element ends at (ex, ey).
    LoopEdge *holding(float x, float y, float ex, float ey) const
    {
        for (LoopEdge *h = edges; h != nullptr; h = h->next) {
            if (h->elements == nullptr)
                continue;
            Point2 s, e;
            elemStart(h->elements, &s);
            elemEnd(h->elements, &e);
            if (std::fabs(s.x - x) < 0.005f && std::fabs(s.y - y) < 0.005f && std::fabs(e.x - ex) < 0.005f &&
                std::fabs(e.y - ey) < 0.005f)
                return h;
        }
        return nullptr;
    }
};

inline int edgeCount(const LoopVertex *v)
{
    int n = 0;
    for (const LoopEdge *h = v->edges; h != nullptr; h = h->nextAtVertex)
        n++;
    return n;
}

inline int length(const DesignElement *head)
{
    int n = 0;
    for (; head != nullptr; head = head->next)
        n++;
    return n;
}

}  // namespace linefix
