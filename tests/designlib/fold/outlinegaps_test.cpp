// Gaps of a structure layer's outline: closed with "JOINLINES" and ringed
// with type-2 circles, or only ringed with type-3 circles.
#include "designlib/fold/outlinegaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "designlib/core/xform.h"
#include "designlib/doc/query.h"
#include "support/layer_fixture.h"
#include "support/piece_builder.h"

namespace {

using layerfix::line;

// A 100 x 50 cut outline whose bottom edge has a gap of the given width
// starting at x = 49; the other edges of the given line type.
LayerNode *outlineWithGap(float gap, int lineType = 1)
{
    DesignElement *head = nullptr, *tail = nullptr;
    piecefix::add(&head, &tail, line(0, 0, 49, 0, 0, lineType));
    piecefix::add(&head, &tail, line(49 + gap, 0, 100, 0, 0, lineType));
    piecefix::add(&head, &tail, line(100, 0, 100, 50, 0, lineType));
    piecefix::add(&head, &tail, line(100, 50, 0, 50, 0, lineType));
    piecefix::add(&head, &tail, line(0, 50, 0, 0, 0, lineType));
    return piecefix::layerOf(head, "S");
}

int count(const DesignElement *e)
{
    int n = 0;
    for (; e != nullptr; e = e->next)
        n++;
    return n;
}

class OutlineGapsTest : public layerfix::PoolTest {
protected:
    void TearDown() override
    {
        nodeFreeTree(&layer);
        elemFreeList(&keep);
        elemFreeList(&markers);
        layerfix::PoolTest::TearDown();
    }
    LayerNode *layer = nullptr;
    DesignElement *keep = nullptr;
    DesignElement *markers = nullptr;
};

TEST_F(OutlineGapsTest, GapsClosedOrShownByDistance)
{
    struct Case {
        const char *what;
        float gap;
        int lineType;
        bool close;
        float shortest, distance;
        int markers;
        int joinLines;
    } cases[] = {
        {"1 mm closed", 1, 1, true, 0.005f, 1.5625f, 1, 1},
        {"2 mm beyond closing", 2, 1, true, 0.005f, 1.5625f, 0, 0},
        {"2 mm shown", 2, 1, false, 1.5625f, 3.175f, 1, 0},
        {"1 mm closed, shorter than the shortest shown", 1, 1, true, 1.5f, 1.5625f, 0, 1},
        {"type 19 lines count as cuts", 1, 19, true, 0.005f, 1.5625f, 1, 1},
        {"crease lines have no gaps", 1, 2, true, 0.005f, 1.5625f, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        layer = outlineWithGap(c.gap, c.lineType);
        markers = fstructFindGaps(c.close ? &keep : nullptr, layer, c.shortest, c.distance);
        EXPECT_EQ(count(markers), c.markers);
        for (DesignElement *m = markers; m != nullptr; m = m->next) {
            EXPECT_TRUE(elemIsFullCircle(m));
            EXPECT_EQ(m->lineType, c.close ? 2 : 3);
            EXPECT_NEAR(m->line.seg.radius, 1.4f, 1e-4);
            EXPECT_NEAR(m->line.seg.centre.x, 49 + c.gap / 2, 1e-2);
            EXPECT_NEAR(m->line.seg.centre.y, 0, 1e-2);
        }
        LayerNode *joins = layerFind(nullptr, layer, "JOINLINES");
        EXPECT_EQ(joins != nullptr, c.joinLines > 0);
        EXPECT_EQ(count(keep), c.joinLines);
        if (joins != nullptr) {
            EXPECT_EQ(joins->lowKey, 501);  // the outline's keys run 100 to 500
            int n = 0;
            ElementQuery *q = nullptr;
            queryOpenLayer(joins, nullptr, 0.005f, xformIdentity(), &q);
            q->markerMode = 0;
            DesignElement *e;
            while ((q = queryNext(&q, &e)) != nullptr) {
                if (e == nullptr)
                    continue;
                n++;
                EXPECT_EQ(e->lineType, 1);
                EXPECT_EQ(e->line.penWeight, 2);
                EXPECT_NEAR(e->line.seg.length, c.gap, 1e-2);
            }
            EXPECT_EQ(n, c.joinLines);
        }
    }
}

TEST_F(OutlineGapsTest, EmptyLayerHasNoGaps)
{
    layer = layerNewNamed("S");
    EXPECT_EQ(fstructFindGaps(&keep, layer, 0.005f, 5), nullptr);
    EXPECT_EQ(fstructFindGaps(&keep, nullptr, 0.005f, 5), nullptr);
    EXPECT_EQ(keep, nullptr);
}

}  // namespace
