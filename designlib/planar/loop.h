// Loop-finding records: the graph the loop and face finding builds of the
// cut and crease lines (chains of elements, vertices where chains meet,
// edges between them, and the closed loops found), with the pools the
// records are recycled through. The pools start empty and give their memory
// back to the heap only in loopReleasePools, once all their records are back.
//
// Every take clears the whole record before the caller sets what it needs:
// stale links from an earlier use would otherwise reach the list code of the
// loop finding.
#pragma once

#include <cstdint>

#include "designlib/core/elem.h"
#include "designlib/core/geom.h"
#include "designlib/doc/layer.h"

struct LoopVertex;

struct LoopChain {
    DesignElement *first;  // continues through next
    Point2 start;
    Point2 end;
    int32_t words[2];  // left to the loop finding
    LoopChain *next;   // also the free-list link
};

struct LoopEdge {
    LoopEdge *partner;        // the other record of the same edge
    DesignElement *elements;  // owned by the record
    LoopEdge *next;           // next edge of a loop; also the free-list link
    LoopVertex *vertex;       // the vertex the edge leaves from
    LoopEdge *nextAtVertex;
};

struct LoopVertex {
    Point2 point;
    LoopEdge *edges;  // linked through nextAtVertex
    int32_t word;
    int16_t edgeCount;
    int16_t label;
    LoopVertex *next;  // also the free-list link
};

struct LoopRecord {
    LoopEdge *edges;        // linked through next
    LoopVertex *reference;  // the end node given by the creator
    DesignElement *elements;
    LayerNode *tree;  // freed by the loop finding
    int16_t orientationClass;
    int32_t word;      // left to the loop finding
    LoopRecord *next;  // also the free-list link
};

void loopChainTake(LoopChain **slot);
void loopChainGive(LoopChain **slot);

void loopEdgeTake(LoopEdge **slot);
void loopEdgeGive(LoopEdge **slot);
// The whole list (linked through next) goes to the free list in one step,
// its elements untouched, so that the next takes return its records in list
// order. Clears *head and returns the old head.
LoopEdge *loopEdgeGiveList(LoopEdge **head);

void loopVertexTake(LoopVertex **slot);
void loopVertexGiveList(LoopVertex **head);

// A new loop holding edges and reference, appended at the end of *head.
// Returns the record (null when memory ran out).
LoopRecord *loopRecordAppend(LoopEdge *edges, LoopVertex *reference, LoopRecord **head);
void loopRecordGive(LoopRecord **slot);
// Frees the element list of every edge of the loop, gives the edges back and
// empties the loop's edge list. Returns the loop.
LoopRecord *loopRecordFreeEdges(LoopRecord *loop);
void loopRecordFreeList(LoopRecord **head);

void loopReleasePools(void);
// Diagnostics: records waiting (0 chains, 1 edges, 2 vertices, 3 loops).
int loopPoolCount(int which);
