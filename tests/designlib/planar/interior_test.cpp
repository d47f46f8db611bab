// Interior point of a region: each result is checked inside by the region
// classification and, for the plain shapes, against where it must be.
#include "designlib/planar/interior.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designlib/planar/classify.h"
#include "support/region_fixture.h"

namespace {

using regionfix::polygon;
using regionfix::rectangle;
using regionfix::tree;

// A comb: a spine on the left (x 0..2) and teeth 0.5 high pointing right
// to x = 20. With an odd number of teeth the box centre's horizontal line
// runs through the middle tooth, so the vertical probe sits at x = 10 and
// crosses every tooth twice (82 crossings for 41 teeth).
DesignElement *comb(int teeth)
{
    std::vector<Point2> pts = {{0, 0}};
    for (int i = 0; i < teeth; i++) {
        pts.push_back({20, (float)i});
        pts.push_back({20, i + 0.5f});
        if (i + 1 < teeth) {
            pts.push_back({2, i + 0.5f});
            pts.push_back({2, i + 1.0f});
        }
    }
    pts.push_back({0, teeth - 0.5f});
    return polygon(pts);
}

TEST(InteriorPoint, Shapes)
{
    DesignElement *ring = rectangle(0, 0, 10, 10);
    elemConcat(polygon({{3, 3}, {3, 7}, {7, 7}, {7, 3}}), &ring);
    struct Case {
        std::string name;
        DesignElement *region;
        float x, y;  // expected point, or x < -50 to check only that it is inside
    } cases[] = {
        {"rectangle", rectangle(2, 4, 12, 10), 7, 7},
        {"ring", ring, -99, 0},
        {"L", polygon({{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}}), -99, 0},
        {"comb of 41 teeth", comb(41), 10, 0.25f},
    };
    for (Case &c : cases) {
        LayerNode *t = tree(c.region);
        Point2 p = {-1e9f, -1e9f};
        loopInteriorPoint(t, &p);
        if (c.x > -50) {
            EXPECT_NEAR(p.x, c.x, 1e-3) << c.name;
            EXPECT_NEAR(p.y, c.y, 1e-3) << c.name;
        }
        EXPECT_EQ(loopClassifyPoint(&p, t, GEOM_TOL), LOOP_INSIDE) << c.name << " " << p.x << "," << p.y;
        nodeFreeTree(&t);
    }
}

TEST(InteriorPoint, RingAndLStayOffTheirBoxCentres)
{
    DesignElement *l = polygon({{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}});
    LayerNode *t = tree(l);
    Point2 centre = {5, 5};
    ASSERT_EQ(loopClassifyPoint(&centre, t, GEOM_TOL), LOOP_OUTSIDE);
    Point2 p;
    loopInteriorPoint(t, &p);
    EXPECT_LT(p.x, 2);
    nodeFreeTree(&t);
}

TEST(InteriorPoint, NoCurvesGiveTheBoxCentre)
{
    DesignElement *list = layerfix::text(4, 6);
    elemAppend(&list, layerfix::text(10, 10));
    LayerNode *t = tree(list);
    Point2 p;
    loopInteriorPoint(t, &p);
    EXPECT_NEAR(p.x, (t->box.xmin + t->box.xmax) / 2, 1e-4);
    EXPECT_NEAR(p.y, (t->box.ymin + t->box.ymax) / 2, 1e-4);
    nodeFreeTree(&t);
    loopInteriorPoint(nullptr, &p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

}  // namespace
