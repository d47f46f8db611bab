// Pools of the loop-finding graph. The loop and face finding takes its
// chains, edges, vertices and loops here and hands whole lists back at the
// end of each search, so the records are reused across searches instead of
// going through the heap each time.
#include "designlib/planar/loop.h"

#include "designlib/core/pool.h"

static RecordPool chainPool = RECORD_POOL_OF(LoopChain, next);
static RecordPool edgePool = RECORD_POOL_OF(LoopEdge, next);
static RecordPool vertexPool = RECORD_POOL_OF(LoopVertex, next);
static RecordPool loopPool = RECORD_POOL_OF(LoopRecord, next);

template <typename T>
static void take(RecordPool *pool, T **slot)
{
    *slot = poolTakeOf<T>(pool);
}

template <typename T>
static void give(RecordPool *pool, T **slot)
{
    if (slot == nullptr || *slot == nullptr)
        return;
    poolGive(pool, *slot);
    *slot = nullptr;
}

// The whole list goes back through its own links: its first record is the
// next one taken.
template <typename T>
static T *giveList(RecordPool *pool, T **head)
{
    if (head == nullptr || *head == nullptr)
        return nullptr;
    T *first = *head;
    poolGiveList(pool, first);
    *head = nullptr;
    return first;
}

void loopChainTake(LoopChain **slot)
{
    take(&chainPool, slot);
}

void loopChainGive(LoopChain **slot)
{
    give(&chainPool, slot);
}

void loopEdgeTake(LoopEdge **slot)
{
    take(&edgePool, slot);
}

void loopEdgeGive(LoopEdge **slot)
{
    give(&edgePool, slot);
}

LoopEdge *loopEdgeGiveList(LoopEdge **head)
{
    return giveList(&edgePool, head);
}

void loopVertexTake(LoopVertex **slot)
{
    take(&vertexPool, slot);
}

void loopVertexGiveList(LoopVertex **head)
{
    giveList(&vertexPool, head);
}

LoopRecord *loopRecordAppend(LoopEdge *edges, LoopVertex *reference, LoopRecord **head)
{
    LoopRecord *loop;
    take(&loopPool, &loop);
    if (loop == nullptr)
        return nullptr;
    loop->edges = edges;
    loop->reference = reference;
    LoopRecord **link = head;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = loop;
    return loop;
}

void loopRecordGive(LoopRecord **slot)
{
    give(&loopPool, slot);
}

LoopRecord *loopRecordFreeEdges(LoopRecord *loop)
{
    if (loop == nullptr)
        return nullptr;
    LoopEdge *edge = loop->edges;
    loop->edges = nullptr;
    while (edge != nullptr) {
        LoopEdge *next = edge->next;
        elemFreeList(&edge->elements);
        loopEdgeGive(&edge);
        edge = next;
    }
    return loop;
}

void loopRecordFreeList(LoopRecord **head)
{
    if (head == nullptr)
        return;
    LoopRecord *loop = *head;
    *head = nullptr;
    while (loop != nullptr) {
        LoopRecord *next = loop->next;
        loopRecordFreeEdges(loop);
        loopRecordGive(&loop);
        loop = next;
    }
}

// Each pool gives its memory back once all its records are back.
void loopReleasePools(void)
{
    poolReleaseAll(&chainPool);
    poolReleaseAll(&edgePool);
    poolReleaseAll(&vertexPool);
    poolReleaseAll(&loopPool);
}

int loopPoolCount(int which)
{
    switch (which) {
    case 0:
        return poolWaiting(&chainPool);
    case 1:
        return poolWaiting(&edgePool);
    case 2:
        return poolWaiting(&vertexPool);
    case 3:
        return poolWaiting(&loopPool);
    default:
        return 0;
    }
}
