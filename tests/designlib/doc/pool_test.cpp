// The record pool every module takes its plain records from: the last record
// given back is the first handed out, whole lists come back in list order,
// a given record keeps everything but its link field, new records are carved
// side by side out of blocks, and the memory goes back only once every record
// has come back. The per-module diagnostics (the pool counts) are checked
// against the pool's own counts for the modules whose tests rely on them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "designlib/doc/contour.h"
#include "designlib/core/pool.h"
#include "designlib/doc/filter.h"
#include "designlib/doc/layer.h"

namespace {

// The link sits in the middle, as a tree node's `left` does: a waiting
// record's other fields must stay as the caller left them.
struct Record {
    int32_t value;
    double payload[3];
    Record *link;
    Record *next;
    char tail[13];
};

RecordPool newPool()
{
    RecordPool pool = RECORD_POOL_OF(Record, link);
    return pool;
}

bool recordAllZero(const Record *r)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(r);
    for (size_t i = 0; i < sizeof *r; i++)
        if (bytes[i] != 0)
            return false;
    return true;
}

Record *take(RecordPool *pool)
{
    return static_cast<Record *>(poolTake(pool));
}

TEST(RecordPool, LastGivenIsFirstTakenAndComesBackZero)
{
    RecordPool pool = newPool();
    Record *r[3];
    for (Record *&x : r)
        x = take(&pool);
    EXPECT_EQ(poolLive(&pool), 3);
    for (Record *x : r) {
        std::memset(x, 0x5a, sizeof *x);
        poolGive(&pool, x);
    }
    poolGive(&pool, nullptr);  // nothing happens
    EXPECT_EQ(poolWaiting(&pool), 3);
    EXPECT_EQ(poolLive(&pool), 0);
    // Waiting records keep every field but the link.
    EXPECT_EQ(r[1]->value, 0x5a5a5a5a);
    EXPECT_EQ(r[1]->next, reinterpret_cast<Record *>(UINTPTR_MAX / 0xff * 0x5a));
    EXPECT_EQ(r[1]->link, r[0]);
    EXPECT_EQ(r[2]->link, r[1]);
    for (int i = 2; i >= 0; i--) {
        // Both forms of take clear the whole record.
        Record *again = i == 1 ? poolTakeOf<Record>(&pool) : take(&pool);
        EXPECT_EQ(again, r[i]) << i;
        EXPECT_TRUE(recordAllZero(again)) << i;
    }
    EXPECT_EQ(poolWaiting(&pool), 0);
    Record *fresh = take(&pool);
    for (Record *x : r)
        EXPECT_NE(fresh, x);
    for (Record *x : r)
        poolGive(&pool, x);
    poolGive(&pool, fresh);
    EXPECT_TRUE(poolReleaseAll(&pool));
}

TEST(RecordPool, AListGivenBackComesOutInListOrderBeforeTheOlderOnes)
{
    RecordPool pool = newPool();
    Record *older = take(&pool);
    Record *list[4];
    for (Record *&x : list)
        x = take(&pool);
    poolGive(&pool, older);
    for (int i = 0; i < 3; i++)
        list[i]->link = list[i + 1];
    list[0]->value = 7;
    EXPECT_EQ(poolGiveList(&pool, list[0]), 4);
    EXPECT_EQ(poolGiveList(&pool, nullptr), 0);
    EXPECT_EQ(poolWaiting(&pool), 5);
    EXPECT_EQ(poolLive(&pool), 0);
    EXPECT_EQ(list[0]->value, 7);  // only the last record's link changed
    EXPECT_EQ(list[0]->link, list[1]);
    for (Record *x : list)
        EXPECT_EQ(take(&pool), x);
    EXPECT_EQ(take(&pool), older);
    EXPECT_EQ(poolLive(&pool), 5);
    poolGive(&pool, older);
    for (Record *x : list)
        poolGive(&pool, x);
    EXPECT_TRUE(poolReleaseAll(&pool));
}

TEST(RecordPool, NewRecordsAreCarvedSideBySideFromBlocks)
{
    RecordPool pool = newPool();
    const size_t stride = (sizeof(Record) + 15) / 16 * 16;
    std::vector<Record *> records;
    for (int i = 0; i < 5000; i++)  // several blocks
        records.push_back(take(&pool));
    int neighbours = 0;
    for (size_t i = 0; i < records.size(); i++) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(records[i]) % alignof(Record), 0u) << i;
        EXPECT_TRUE(poolOwns(&pool, records[i])) << i;
        if (i > 0 &&
            reinterpret_cast<char *>(records[i]) == reinterpret_cast<char *>(records[i - 1]) + stride)
            neighbours++;
    }
    // Only the change to a new block breaks the run.
    size_t perBlock = 64 * 1024 / stride;
    EXPECT_GE(neighbours, static_cast<int>(records.size() - records.size() / perBlock - 1));
    Record outside;
    EXPECT_FALSE(poolOwns(&pool, &outside));
    for (Record *r : records)
        poolGive(&pool, r);
    EXPECT_TRUE(poolReleaseAll(&pool));
}

TEST(RecordPool, MemoryGoesBackOnlyWhenEveryRecordIsBack)
{
    RecordPool pool = newPool();
    Record *kept = take(&pool);
    Record *spare = take(&pool);
    poolGive(&pool, spare);
    EXPECT_FALSE(poolReleaseAll(&pool));  // one still in use: everything stays
    EXPECT_EQ(poolWaiting(&pool), 1);
    EXPECT_TRUE(poolOwns(&pool, kept));
    kept->payload[2] = 2.5;  // still ours to use (ASan would object otherwise)
    EXPECT_EQ(kept->payload[2], 2.5);
    EXPECT_EQ(take(&pool), spare);  // the waiting record is still served
    poolGive(&pool, spare);
    poolGive(&pool, kept);
    EXPECT_TRUE(poolReleaseAll(&pool));
    EXPECT_EQ(poolWaiting(&pool), 0);
    EXPECT_EQ(pool.waiting, nullptr);
    EXPECT_EQ(pool.blocks.blocks, nullptr);
    EXPECT_FALSE(poolOwns(&pool, kept));
    // Released, the pool starts over with fresh blocks.
    Record *again = take(&pool);
    EXPECT_TRUE(recordAllZero(again));
    EXPECT_TRUE(poolOwns(&pool, again));
    poolGive(&pool, again);
    EXPECT_TRUE(poolReleaseAll(&pool));
}

// Module pools that chain through a field other than `next`: the nodes
// through left, the infos through parentLayer, the criteria through
// nextCrit (whose range link is cleared on the way back).
TEST(RecordPool, ModulePoolsReuseTheirLastReturnedRecordFirst)
{
    nodeReleasePool();
    layerInfoReleasePool();
    filterReleasePool();
    contourReleasePool();
    int nodes = nodePoolCount(), infos = layerInfoPoolCount(), criteria = filterPoolCount(),
        contours = contourPoolCount();

    LayerNode *n1 = nodeNew(), *n2 = nodeNew();
    n1->lowKey = 5;
    LayerNode *n1Address = n1, *n2Address = n2;
    nodeRelease(&n1);
    nodeRelease(&n2);
    EXPECT_EQ(nodePoolCount(), nodes + 2);
    EXPECT_EQ(n1Address->lowKey, 5);  // only the link field is written
    LayerNode *n = nodeNew();
    EXPECT_EQ(n, n2Address);
    EXPECT_EQ(n->left, nullptr);
    EXPECT_EQ(nodeNew(), n1Address);
    EXPECT_EQ(n1Address->lowKey, 0);

    LayerInfo *i1 = layerInfoNew(), *i2 = layerInfoNew();
    layerInfoRelease(i1);
    layerInfoRelease(i2);
    EXPECT_EQ(layerInfoPoolCount(), infos + 2);
    EXPECT_EQ(layerInfoNew(), i2);
    EXPECT_EQ(layerInfoNew(), i1);
    EXPECT_EQ(i1->parentLayer, nullptr);

    QueryCriterion *c1 = filterNewCriterion(), *c2 = filterNewCriterion();
    c1->nextRange = c2;
    QueryCriterion *c1Address = c1;
    filterReleaseCriterion(&c1);
    EXPECT_EQ(c1Address->nextRange, nullptr);
    EXPECT_EQ(filterPoolCount(), criteria + 1);
    EXPECT_EQ(filterNewCriterion(), c1Address);

    Contour *k1 = nullptr, *k2 = nullptr;
    contourNew(&k1);
    contourNew(&k2);
    Contour *k1Address = k1;
    contourRelease(&k1);
    EXPECT_EQ(k1, nullptr);
    EXPECT_EQ(contourPoolCount(), contours + 1);
    Contour *k = nullptr;
    contourNew(&k);
    EXPECT_EQ(k, k1Address);

    nodeRelease(&n);
    nodeRelease(&n1Address);
    layerInfoRelease(i1);
    layerInfoRelease(i2);
    filterReleaseCriterion(&c1Address);
    filterReleaseCriterion(&c2);
    contourRelease(&k);
    contourRelease(&k2);
    nodeReleasePool();
    layerInfoReleasePool();
    filterReleasePool();
    contourReleasePool();
}

}  // namespace
