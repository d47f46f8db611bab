// Loop-finding pools: cleared takes, list hand-back order, freeing loops.
#include "designlib/planar/loop.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/layer_fixture.h"

namespace {

template <typename T>
bool allZero(const T *record)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(record);
    for (size_t i = 0; i < sizeof(T); i++)
        if (bytes[i] != 0)
            return false;
    return true;
}

class LoopPoolTest : public layerfix::PoolTest {
protected:
    void SetUp() override
    {
        layerfix::PoolTest::SetUp();
        loopReleasePools();
    }
    void TearDown() override
    {
        loopReleasePools();
        layerfix::PoolTest::TearDown();
    }
};

TEST_F(LoopPoolTest, TakenRecordsAreZeroAlsoFromTheFreeList)
{
    for (int round = 0; round < 2; round++) {
        LoopChain *chain;
        loopChainTake(&chain);
        LoopEdge *edge;
        loopEdgeTake(&edge);
        LoopVertex *vertex;
        loopVertexTake(&vertex);
        ASSERT_TRUE(allZero(chain));
        ASSERT_TRUE(allZero(edge));
        ASSERT_TRUE(allZero(vertex));
        LoopRecord *loops = nullptr;
        LoopRecord *loop = loopRecordAppend(edge, vertex, &loops);
        ASSERT_EQ(loop, loops);
        EXPECT_EQ(loop->edges, edge);
        EXPECT_EQ(loop->reference, vertex);
        LoopRecord expected;
        std::memset(&expected, 0, sizeof(expected));
        expected.edges = edge;
        expected.reference = vertex;
        EXPECT_EQ(0, std::memcmp(loop, &expected, sizeof(expected)));

        // Stale contents must not survive the next take.
        std::memset(chain, 0x41, sizeof(*chain));
        std::memset(edge, 0x42, sizeof(*edge));
        std::memset(vertex, 0x43, sizeof(*vertex));
        std::memset(loop, 0x44, sizeof(*loop));
        edge->next = nullptr;
        vertex->next = nullptr;
        loopChainGive(&chain);
        EXPECT_EQ(chain, nullptr);
        loopEdgeGive(&edge);
        EXPECT_EQ(edge, nullptr);
        loopVertexGiveList(&vertex);
        EXPECT_EQ(vertex, nullptr);
        loopRecordGive(&loop);
        EXPECT_EQ(loop, nullptr);
        for (int which = 0; which < 4; which++)
            EXPECT_EQ(loopPoolCount(which), 1);
    }
}

TEST_F(LoopPoolTest, EdgesGivenBackComeOutInListOrder)
{
    LoopEdge *spare;
    loopEdgeTake(&spare);
    loopEdgeGive(&spare);  // already waiting on the list
    LoopEdge *e[3];
    for (auto &x : e)
        loopEdgeTake(&x);
    e[0]->next = e[1];
    e[1]->next = e[2];
    e[0]->elements = layerfix::line(0, 0, 1, 0);  // untouched by the hand-back
    DesignElement *kept = e[0]->elements;
    LoopEdge *head = e[0];
    EXPECT_EQ(loopEdgeGiveList(&head), e[0]);
    EXPECT_EQ(head, nullptr);
    for (int i = 0; i < 3; i++) {
        LoopEdge *taken;
        loopEdgeTake(&taken);
        EXPECT_EQ(taken, e[i]) << i;
    }
    LoopEdge *fourth;
    loopEdgeTake(&fourth);
    EXPECT_NE(fourth, e[0]);  // the one waiting before comes after the list
    DesignElement *k = kept;
    elemFree(&k);

    LoopEdge *none = nullptr;
    EXPECT_EQ(loopEdgeGiveList(&none), nullptr);
    LoopVertex *noVertices = nullptr;
    loopVertexGiveList(&noVertices);
    EXPECT_EQ(loopPoolCount(2), 0);
    for (auto &x : e)
        loopEdgeGive(&x);
    loopEdgeGive(&fourth);
}

TEST_F(LoopPoolTest, FreeListFreesEdgeElementsAndRecords)
{
    LoopRecord *loops = nullptr;
    for (int l = 0; l < 2; l++) {
        LoopEdge *first = nullptr, **link = &first;
        for (int i = 0; i < 3; i++) {
            LoopEdge *edge;
            loopEdgeTake(&edge);
            edge->elements = layerfix::line(0, 0, 1, static_cast<float>(i));
            edge->elements->next = layerfix::line(1, 0, 2, 0);
            *link = edge;
            link = &edge->next;
        }
        loopRecordAppend(first, nullptr, &loops);
    }
    ASSERT_NE(loops->next, nullptr);
    int elementsBefore = elemPoolCount(ELEM_LINE);
    loopRecordFreeList(&loops);
    EXPECT_EQ(loops, nullptr);
    EXPECT_EQ(elemPoolCount(ELEM_LINE), elementsBefore + 12);
    EXPECT_EQ(loopPoolCount(1), 6);
    EXPECT_EQ(loopPoolCount(3), 2);
}

}  // namespace
