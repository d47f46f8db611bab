// Chain and layer helpers: areas (against long-double Green integration for
// Beziers), spikes, key walks over every tree shape, tolerances, covering.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "designlib/planar/chainlayer.h"
#include "support/bezier_reference.h"
#include "support/layer_fixture.h"
#include "designlib/doc/chain.h"
#include "designlib/doc/curve.h"

namespace {

using layerfix::arc;
using layerfix::line;

class FoldChainTest : public layerfix::PoolTest {};

DesignElement *chain(std::vector<DesignElement *> parts)
{
    for (size_t i = 0; i + 1 < parts.size(); i++)
        parts[i]->next = parts[i + 1];
    return parts.empty() ? nullptr : parts[0];
}

DesignElement *chainBezier(const Point2 *p)
{
    DesignElement *e;
    elemNew(&e, ELEM_BEZIER);
    for (int i = 0; i < 4; i++)
        e->bezier.p[i] = p[i];
    return e;
}

DesignElement *reversed(const DesignElement *e)
{
    DesignElement *copy = elemCopy(e);
    copy->next = nullptr;
    elemReverseSeg(copy);
    return copy;
}

TEST_F(FoldChainTest, AreasOfSquaresCirclesAndFlatArcs)
{
    DesignElement *ccw = chain({line(0, 0, 1, 0), line(1, 0, 1, 1), line(1, 1, 0, 1), line(0, 1, 0, 0)});
    EXPECT_FLOAT_EQ(chainSignedArea(ccw), 1.0f);
    elemFreeList(&ccw);
    DesignElement *cw = chain({line(0, 0, 0, 1), line(0, 1, 1, 1), line(1, 1, 1, 0), line(1, 0, 0, 0)});
    EXPECT_FLOAT_EQ(chainSignedArea(cw), -1.0f);
    elemFreeList(&cw);
    DesignElement *circle = arc(3, 4, 1, 0, 2 * 3.14159265f);
    EXPECT_NEAR(chainSignedArea(circle), 3.14159265, 1e-5);
    elemFree(&circle);
    EXPECT_EQ(chainSignedArea(nullptr), 0.0f);

    // A flat arc closed by its chord: the circular segment, r^2 (t - sin t)/2.
    for (float sweep : {0.1f, -0.1f, 0.17f, 0.18f, 1.0f}) {
        float r = 50;
        DesignElement *a = arc(0, 0, r, 0.3f, sweep);
        DesignElement *closing =
            line(a->line.seg.end.x, a->line.seg.end.y, a->line.seg.start.x, a->line.seg.start.y);
        a->next = closing;
        double expected = 0.5 * r * r * (sweep - std::sin(static_cast<double>(sweep)));
        EXPECT_NEAR(chainSignedArea(a), expected, std::fabs(expected) * 2e-3 + 1e-4) << sweep;
        elemFreeList(&a);
    }
    // A text in front of the chain is skipped.
    DesignElement *mixed = chain({layerfix::text(7, 7), line(0, 0, 2, 0), line(2, 0, 0, 2)});
    EXPECT_FLOAT_EQ(chainSignedArea(mixed), 2.0f);  // open chain closed back to its start
    elemFreeList(&mixed);
}

// Green: area = 1/2 integral (x dy - y dx), Gauss-Legendre in long double.
long double greenArea(const Point2 *p)
{
    static const long double nodes[5] = {0.0L, -0.5384693101056831L, 0.5384693101056831L,
                                         -0.9061798459386640L, 0.9061798459386640L};
    static const long double weights[5] = {0.5688888888888889L, 0.4786286704993665L, 0.4786286704993665L,
                                           0.2369268850561891L, 0.2369268850561891L};
    long double sum = 0;
    for (int i = 0; i < 5; i++) {
        long double t = (nodes[i] + 1) / 2;
        testsupport::LdPoint at = testsupport::bezierPointL(p, t), d = testsupport::bezierDerivL(p, t);
        sum += weights[i] / 2 * (at.x * d.y - at.y * d.x);
    }
    // Closing chord from p3 back to p0.
    sum += (static_cast<long double>(p[3].x) * p[0].y - static_cast<long double>(p[0].x) * p[3].y);
    return sum / 2;
}

TEST_F(FoldChainTest, BezierAreaMatchesGreenIntegration)
{
    std::mt19937 random(16);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    for (int trial = 0; trial < 20; trial++) {
        Point2 p[4];
        for (auto &q : p)
            q = {coordinate(random), coordinate(random)};
        DesignElement *b = chainBezier(p);
        long double expected = greenArea(p);
        EXPECT_NEAR(chainSignedArea(b), static_cast<double>(expected),
                    1e-5 * std::max(1.0, std::fabs(static_cast<double>(expected))))
            << trial;
        elemFree(&b);
    }
}

std::vector<float> startXs(const DesignElement *list)
{
    std::vector<float> xs;
    for (; list != nullptr; list = list->next)
        xs.push_back(list->line.seg.start.x);
    return xs;
}

TEST_F(FoldChainTest, SpikesAreDropped)
{
    {
        DesignElement *a = line(0, 0, 1, 0), *b = line(1, 0, 2, 0), *c = line(1, 0, 1, 5);
        DesignElement *list = chain({a, b, reversed(b), c});
        chainDropSpikes(&list);
        EXPECT_EQ(startXs(list), (std::vector<float>{0, 1}));
        EXPECT_EQ(list, a);
        EXPECT_EQ(a->next, c);
        elemFreeList(&list);
    }
    {
        DesignElement *a = line(0, 0, 1, 0), *b = line(1, 0, 2, 0), *c = line(2, 0, 3, 1),
                      *d = line(1, 0, 1, -4);
        DesignElement *list = chain({a, b, c, reversed(c), reversed(b), d});
        chainDropSpikes(&list);
        ASSERT_EQ(list, a);
        ASSERT_EQ(a->next, d);
        EXPECT_EQ(d->next, nullptr);
        elemFreeList(&list);
    }
    {
        // A spike at the head, and an arc retraced by its reverse.
        DesignElement *a = arc(0, 0, 2, 0, 1.0f), *b = line(5, 5, 6, 6);
        DesignElement *list = chain({a, reversed(a), b});
        chainDropSpikes(&list);
        EXPECT_EQ(list, b);
        elemFreeList(&list);
    }
    {
        // Same circle but not the same span, and a line with a different
        // direction back: both stay.
        DesignElement *a = arc(0, 0, 2, 0, 1.0f);
        DesignElement *b = arc(0, 0, 2, 1.0f, -0.5f);
        DesignElement *c = line(0, 0, 3, 0), *d = line(3, 0, 0, 0.5f);
        DesignElement *list = chain({a, b, c, d});
        EXPECT_FALSE(elemIsReverseOf(a, b));
        EXPECT_FALSE(elemIsReverseOf(c, d));
        EXPECT_FALSE(elemIsReverseOf(b, c));  // kinds agree, ends do not
        chainDropSpikes(&list);
        EXPECT_EQ(elemCount(list), 4);
        elemFreeList(&list);
    }
    {
        Point2 p[4] = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
        Point2 q[4] = {{4, 0}, {3, 2}, {1, 2}, {0, 0}};
        DesignElement *x = chainBezier(p), *y = chainBezier(q);
        EXPECT_TRUE(elemIsReverseOf(x, y));
        y->bezier.p[1].y = 2.5f;
        EXPECT_FALSE(elemIsReverseOf(x, y));
        elemFree(&x);
        elemFree(&y);
    }
}

TEST_F(FoldChainTest, KeyWalkOverTreeShapes)
{
    LayerNode *layer = layerNewNamed("L");
    for (int key : {100, 200, 300})
        layerfix::insert(layer, line(0, 0, 1, static_cast<float>(key), key));
    const struct {
        int from;
        int expected;
    } after[] = {{0, 100}, {99, 100}, {100, 200}, {150, 200}, {200, 300}, {300, 30001}, {30000, 30001}};
    for (const auto &c : after) {
        int out = -1;
        layerKeyAfter(layer, c.from, &out);
        EXPECT_EQ(out, c.expected) << c.from;
    }
    int out = -1;
    layerKeyAtOrAfter(layer, 200, &out);
    EXPECT_EQ(out, 200);
    layerKeyAtOrAfter(nullptr, 5, &out);
    EXPECT_EQ(out, 0);

    // Walking all items visits 100, 200, 300 and stops.
    std::vector<int> walked;
    for (int k = 0;;) {
        layerKeyAfter(layer, k, &k);
        if (k > 30000)
            break;
        walked.push_back(k);
    }
    EXPECT_EQ(walked, (std::vector<int>{100, 200, 300}));
    nodeFreeTree(&layer);

    // A lone anonymous branch below the layer, holding 100 and 200.
    layer = layerNewNamed("L");
    LayerNode *branch = nodeNew();
    branch->type = NODE_BRANCH;
    DesignElement *e1 = line(0, 0, 1, 0, 100), *e2 = line(0, 0, 2, 0, 200);
    branch->left = nodeFromElement(&e1);
    branch->right = nodeFromElement(&e2);
    branch->left->parent = branch->right->parent = branch;
    branch->lowKey = 100;
    branch->highKey = 200;
    layer->left = branch;
    branch->parent = layer;
    nodeRefreshUp(branch->left);
    for (const auto &c : after) {
        layerKeyAfter(layer, c.from, &out);
        EXPECT_EQ(out, c.expected == 300 ? 30001 : c.expected) << "lone branch, from " << c.from;
    }
    nodeFreeTree(&layer);

    // A nested layer counts by its own key; its items do not.
    layer = layerNewNamed("L");
    layerfix::insert(layer, line(0, 0, 1, 0, 100));
    LayerNode *inner = layerfix::sublayer(layer, "IN", 150);
    layerfix::insert(inner, line(0, 0, 1, 0, 120));
    layerfix::insert(inner, line(0, 0, 1, 0, 170));
    layerfix::insert(layer, line(0, 0, 1, 0, 200));
    walked.clear();
    for (int k = 0;;) {
        layerKeyAfter(layer, k, &k);
        if (k > 30000)
            break;
        walked.push_back(k);
    }
    EXPECT_EQ(walked, (std::vector<int>{100, 150, 200}));
    nodeFreeTree(&layer);
}

TEST_F(FoldChainTest, ToleranceAndBoxes)
{
    Segment s = {};
    s.radius = 10;
    EXPECT_NEAR(elemAngleTolerance(&s), 0.00051f, 1e-9);
    s.radius = -1;
    s.length = 5;
    EXPECT_NEAR(elemAngleTolerance(&s), 0.00101f, 1e-9);
    s.length = 0;
    EXPECT_TRUE(std::isfinite(elemAngleTolerance(&s)));

    BBox a = {0, 0, 1, 1}, b = {1.5f, 0, 2, 1};
    EXPECT_FALSE(splitBoxesOverlap(&a, &b, 0.5f));  // strict: touching is apart
    EXPECT_TRUE(splitBoxesOverlap(&a, &b, 0.51f));
    EXPECT_TRUE(splitBoxesOverlap(&b, &a, 0.51f));
    BBox c = {0, 2, 1, 3};
    EXPECT_FALSE(splitBoxesOverlap(&a, &c, 0.9f));
}

TEST_F(FoldChainTest, LiesOnAndCovering)
{
    DesignElement *longLine = line(0, 0, 10, 0);
    DesignElement *onIt = line(2, 0.01f, 5, 0.01f);
    DesignElement *startOnly = line(2, 0, 5, 3);
    EXPECT_TRUE(elemLiesOn(onIt, longLine, 0.0254f));
    EXPECT_FALSE(elemLiesOn(startOnly, longLine, 0.0254f));
    // Only the offset counts, not how far along the foot lies.
    DesignElement *beyond = line(12, 0, 15, 0);
    EXPECT_TRUE(elemPointNear(&beyond->line.seg.start, longLine, 0.01f));

    Point2 p[4] = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    DesignElement *b = chainBezier(p);
    Point2 onCurve = {2, 1.5f}, off = {2, 1.6f};
    EXPECT_TRUE(elemPointNear(&onCurve, b, 0.01f));
    EXPECT_FALSE(elemPointNear(&off, b, 0.01f));

    DesignElement *other = chain({longLine, line(10, 0, 10, 10), b});
    const struct {
        DesignElement *e;
        bool covered;
    } cases[] = {
        {line(3, 0.02f, 7, 0.02f), true},            // within 0.0254 of the long line
        {line(-1, 0, 11, 0), true},                  // the long line lies on it
        {line(3, -1, 4, 1), false},                  // crosses it
        {line(3, 0.05f, 7, 0.05f), false},           // too far off
        {arc(40, 40, 2, 0, 2 * 3.14159265f), true},  // closed: always passes
        {line(10, 2, 10, 6), true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(elemListCoveredBy(c.e, other), c.covered)
            << c.e->line.seg.start.x << "," << c.e->line.seg.start.y;
    }
    // The other list keeps its links.
    EXPECT_EQ(elemCount(other), 3);
    // A list: all must pass.
    DesignElement *two = chain({line(3, 0, 4, 0), line(3, -1, 4, 1)});
    EXPECT_FALSE(elemListCoveredBy(two, other));
    EXPECT_TRUE(elemListCoveredBy(nullptr, other));
    EXPECT_FALSE(elemListCoveredBy(cases[0].e, nullptr));
    elemFreeList(&two);
    for (const auto &c : cases) {
        DesignElement *e = c.e;
        elemFree(&e);
    }
    elemFreeList(&other);
    elemFree(&onIt);
    elemFree(&startOnly);
    elemFree(&beyond);
}

}  // namespace
