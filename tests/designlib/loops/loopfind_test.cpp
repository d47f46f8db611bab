// The loop finder and the filing of its loops: the modes on small layers
// made by code (classes, orientation, order, numbers, levels, the outer
// check), the sub-layers written back, and seeded arrangements of outlines
// with holes whose mode-7 areas are checked against Boost.Geometry.
#include "designlib/loops/loopfind.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "designlib/doc/chain.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/msplit.h"
#include "designlib/loops/gapclose.h"
#include "support/layer_lines_fixture.h"
#include "support/region_fixture.h"

namespace {

using layerfix::line;
using regionfix::polygon;
using regionfix::rectangle;

// A layer tree over the list as callers build it (non-zero keys).
LayerNode *loopLayerOf(DesignElement *list)
{
    LayerNode *tree = nullptr;
    layerBuild(list, 0, &tree);
    return tree;
}

struct Found {
    Contour *contours = nullptr;
    int16_t count = -1;
    int16_t level = -1;
    int16_t outer = -1;
    DesignElement *gapLines = nullptr;
    std::vector<Contour *> list;

    ~Found()
    {
        contourFreeList(&contours);
        elemFreeList(&gapLines);
    }
};

void find(int mode, float tolerance, LayerNode **tree, Found *f)
{
    float sum = -1, diff = -1;
    loopFindLoops(mode, tolerance, tree, &f->gapLines, &sum, &diff, &f->outer, &f->contours, &f->count,
                  &f->level);
    EXPECT_EQ(sum, 0.0f);
    EXPECT_EQ(diff, 0.0f);
    for (Contour *c = f->contours; c != nullptr; c = c->next)
        f->list.push_back(c);
}

float area(Contour *c)
{
    DesignElement *first;
    nodeCollectElements(c->tree, &first);
    return chainSignedArea(first);
}

// An emptied root: no children, the empty box.
void expectEmptied(const LayerNode *root)
{
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->type, NODE_LEAF);
    EXPECT_EQ(root->left, nullptr);
    EXPECT_EQ(root->right, nullptr);
    EXPECT_GE(root->box.xmin, GEOM_BBOX_EMPTY_TEST);
}

// Outline 0..30 x 0..20 drawn clockwise, holes drawn one each way, the
// crease (optional) loose inside.
DesignElement *outlineWithTwoHoles(bool crease)
{
    DesignElement *outline = rectangle(0, 0, 30, 20);
    elemReverseList(&outline);
    DesignElement *left = rectangle(5, 5, 10, 10);
    DesignElement *right = rectangle(15, 5, 25, 15);
    elemReverseList(&right);
    DesignElement *all = linefix::list({outline, left, right});
    if (crease)
        elemAppend(&all, line(2, 17, 12, 17, 0, 2));
    return all;
}

TEST(LoopFinder, DepthModeOutlineWithTwoHoles)
{
    LayerNode *tree = loopLayerOf(outlineWithTwoHoles(false));
    Found f;
    find(LOOP_MODE_DEPTH, 0.01f, &tree, &f);
    expectEmptied(tree);
    ASSERT_EQ(f.list.size(), 3u);
    EXPECT_EQ(f.count, 3);
    EXPECT_EQ(f.level, 0);
    EXPECT_EQ(f.outer, 0);
    EXPECT_EQ(f.gapLines, nullptr);
    float holeAreas[2] = {area(f.list[0]), area(f.list[1])};
    std::sort(holeAreas, holeAreas + 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(f.list[i]->orientationClass, LOOP_CLASS_HOLE);
        EXPECT_EQ(f.list[i]->sequence, 2);
        EXPECT_EQ(f.list[i]->number, 0);
    }
    EXPECT_NEAR(holeAreas[0], -100, 1e-3);  // clockwise
    EXPECT_NEAR(holeAreas[1], -25, 1e-3);
    EXPECT_EQ(f.list[2]->orientationClass, LOOP_CLASS_OUTLINE);
    EXPECT_EQ(f.list[2]->sequence, 1);
    EXPECT_NEAR(area(f.list[2]), 600, 1e-3);  // counter-clockwise
    nodeFreeTree(&tree);
}

TEST(LoopFinder, OpenModeAddsLooseCreasesBetweenHolesAndOutline)
{
    LayerNode *tree = loopLayerOf(outlineWithTwoHoles(true));
    Found f;
    find(LOOP_MODE_OPEN, 0.01f, &tree, &f);
    ASSERT_EQ(f.list.size(), 4u);
    EXPECT_EQ(f.count, 4);
    EXPECT_EQ(f.outer, 0);
    std::vector<int> classes;
    for (Contour *c : f.list)
        classes.push_back(c->orientationClass);
    EXPECT_EQ(classes, (std::vector<int>{2, 2, 3, 1}));
    EXPECT_EQ(f.list[2]->number, 0);
    EXPECT_EQ(f.list[2]->level, 0);
    EXPECT_NEAR(elemListLength(f.list[2]->elements), 10, 1e-4);
    nodeFreeTree(&tree);
}

TEST(LoopFinder, OuterCheck)
{
    // The largest loop is open (its top misses 6 mm), a closed square lies
    // inside its span: the flag is set, the open one becomes the outline and
    // the square a hole.
    DesignElement *u = polygon({{0, 20}, {0, 0}, {30, 0}, {30, 20}});
    elemFreeLast(&u);  // drop the closing top edge
    elemAppend(&u, line(30, 20, 18, 20));
    elemAppend(&u, line(12, 20, 0, 20));
    LayerNode *tree = loopLayerOf(linefix::list({u, rectangle(10, 5, 15, 10)}));
    Found f;
    find(LOOP_MODE_OPEN, 0.01f, &tree, &f);
    EXPECT_EQ(f.outer, 1);
    ASSERT_EQ(f.list.size(), 2u);
    EXPECT_EQ(f.list[0]->orientationClass, LOOP_CLASS_HOLE);
    EXPECT_NEAR(std::fabs(area(f.list[0])), 25, 1e-3);
    EXPECT_EQ(f.list[1]->orientationClass, LOOP_CLASS_OUTLINE);
    EXPECT_NEAR(elemListLength(f.list[1]->elements), 20 + 30 + 20 + 12 + 12, 1e-3);
    nodeFreeTree(&tree);

    // Two separate closed pieces: as many starts outside the largest as
    // inside it: flag set, largest class 2, the other class 2 too.
    tree = loopLayerOf(linefix::list({rectangle(0, 0, 10, 10), rectangle(20, 0, 25, 5)}));
    Found g;
    find(LOOP_MODE_OPEN, 0.01f, &tree, &g);
    EXPECT_EQ(g.outer, 1);
    ASSERT_EQ(g.list.size(), 2u);
    EXPECT_EQ(g.list[0]->orientationClass, LOOP_CLASS_HOLE);
    EXPECT_EQ(g.list[1]->orientationClass, LOOP_CLASS_HOLE);
    nodeFreeTree(&tree);

    Contour *none = nullptr;
    EXPECT_EQ(loopOuterCheck(none), 1);
}

// The square -5..5, its sides split at the given points, and inside it a
// loop every end of which lies on the square: an inscribed circle (four
// quarter arcs, or two half arcs ending on the square's left and right
// sides) or an inscribed diamond.
struct Inscribed {
    const char *name;
    std::vector<Point2> squareSplits;  // where the square's sides are split
    int shape;                         // 0 quarter arcs, 1 half arcs, 2 diamond
    float area;                        // of the inscribed loop
};

DesignElement *inscribedLayer(const Inscribed &c)
{
    std::vector<Point2> ring = {{-5, -5}};
    const Point2 corners[4] = {{5, -5}, {5, 5}, {-5, 5}, {-5, -5}};
    // Each side's split point, where there is one, before its end corner.
    const Point2 mids[4] = {{0, -5}, {5, 0}, {0, 5}, {-5, 0}};
    for (int k = 0; k < 4; k++) {
        for (const Point2 &p : c.squareSplits)
            if (p.x == mids[k].x && p.y == mids[k].y)
                ring.push_back(p);
        if (k < 3)
            ring.push_back(corners[k]);
    }
    DesignElement *all = polygon(ring);
    const float quarter = (float)(M_PI / 2);
    switch (c.shape) {
    case 0:
        for (int k = 0; k < 4; k++)
            elemAppend(&all, regionfix::arcThrough(mids[(k + 1) % 4], mids[(k + 2) % 4], quarter));
        break;
    case 1:
        elemAppend(&all, regionfix::arcThrough({5, 0}, {-5, 0}, 2 * quarter));
        elemAppend(&all, regionfix::arcThrough({-5, 0}, {5, 0}, 2 * quarter));
        break;
    default:
        all = linefix::list({all, polygon({{5, 0}, {0, 5}, {-5, 0}, {0, -5}})});
        break;
    }
    int16_t key = 100;
    for (DesignElement *e = all; e != nullptr; e = e->next)
        e->orderKey = key++;
    return all;
}

// A loop all of whose ends lie on the outline is a hole when the rest of it
// lies inside: classed 2 by depth, and bridged into the outline for faces.
TEST(LoopFinder, LoopsWithEveryEndOnTheOutlineAreHoles)
{
    const std::vector<Point2> all = {{0, -5}, {5, 0}, {0, 5}, {-5, 0}};
    const float circle = (float)(M_PI * 25);
    const Inscribed cases[] = {
        {"circle in quarter arcs", all, 0, circle},
        // Not split where the arcs touch the top and bottom sides: the
        // middles of both arcs lie on the square.
        {"circle in half arcs", {{5, 0}, {-5, 0}}, 1, circle},
        {"diamond", all, 2, 50},
    };
    for (const Inscribed &c : cases) {
        SCOPED_TRACE(c.name);
        LayerNode *tree = loopLayerOf(inscribedLayer(c));
        Found depth;
        find(LOOP_MODE_DEPTH, 0.01f, &tree, &depth);
        ASSERT_EQ(depth.list.size(), 2u);
        EXPECT_EQ(depth.list[0]->orientationClass, LOOP_CLASS_HOLE);
        EXPECT_EQ(depth.list[0]->sequence, 2);
        EXPECT_NEAR(area(depth.list[0]), -c.area, 1e-2);
        EXPECT_EQ(depth.list[1]->orientationClass, LOOP_CLASS_OUTLINE);
        EXPECT_NEAR(area(depth.list[1]), 100, 1e-3);
        nodeFreeTree(&tree);

        tree = loopLayerOf(inscribedLayer(c));
        Found faces;
        find(LOOP_MODE_FACE, 0.01f, &tree, &faces);
        // One group: the square's pieces and the bridged hole, which reads
        // bridge in, round the hole, bridge out.
        int groups = 0, bridges = 0, holes = 0;
        float total = 0;
        for (Contour *k : faces.list) {
            groups += k->number >= 1000 ? 1 : 0;
            holes += k->orientationClass == LOOP_CLASS_HOLE ? 1 : 0;
            for (DesignElement *e = k->elements; e != nullptr; e = e->next)
                bridges += e->lineType == kLineTypeBridge ? 1 : 0;
            total += area(k);
        }
        EXPECT_EQ(groups, 1);
        EXPECT_EQ(holes, 1);
        EXPECT_EQ(bridges, 2);
        EXPECT_NEAR(total, 100 - c.area, 1e-2);
        nodeFreeTree(&tree);
    }
}

TEST(LoopFinder, FaceModeGroupNumbersAndNesting)
{
    struct Case {
        const char *name;
        int marker;  // layer type of the sub-layer holding the lines; 0 none
        int number;
        int level;
    } cases[] = {
        {"group marker 1234", 1234, 1234, 10},
        {"no group marker", 0, 1000, 0},
        {"marker outside 1001..1999 ignored", 2500, 1000, 0},
    };
    for (const Case &c : cases) {
        LayerNode *root = layerNewNamed("CUT");
        LayerNode *holder = c.marker != 0 ? layerfix::sublayer(root, "G", 100, c.marker) : root;
        int key = 100;
        for (DesignElement *e =
                 linefix::list({rectangle(0, 0, 10, 10), rectangle(3, 3, 6, 6), rectangle(20, 0, 30, 10)});
             e != nullptr;) {
            DesignElement *next = e->next;
            e->next = nullptr;
            e->orderKey = (int16_t)key;
            key += 10;
            layerfix::insert(holder, e);
            e = next;
        }
        Found f;
        find(LOOP_MODE_FACE, 0.01f, &root, &f);
        EXPECT_EQ(f.level, 10) << c.name;
        expectEmptied(root);
        // The outline further right first, then the other outline's piece
        // up to the bridge, the hole, its rest; the count goes on as the
        // nesting's sequence counter.
        ASSERT_EQ(f.list.size(), 4u) << c.name;
        EXPECT_EQ(f.count, 4) << c.name;  // 3 rings, then the hole numbered
        EXPECT_EQ(f.list[0]->number, c.number) << c.name;
        EXPECT_EQ(f.list[0]->level, c.level) << c.name;
        EXPECT_NEAR(area(f.list[0]), 100, 1e-3) << c.name;
        EXPECT_EQ(f.list[1]->number, c.number) << c.name;
        EXPECT_EQ(f.list[2]->orientationClass, LOOP_CLASS_HOLE) << c.name;
        EXPECT_EQ(f.list[2]->number, c.number % 1000) << c.name;
        EXPECT_EQ(f.list[2]->sequence, 4000) << c.name;
        EXPECT_EQ(f.list[3]->number, c.number % 1000) << c.name;
        float total = 0;
        for (Contour *k : f.list) {
            EXPECT_NE(k->tree, nullptr);
            total += area(k);
        }
        EXPECT_NEAR(total, 100 - 9 + 100, 1e-3) << c.name;
        nodeFreeTree(&root);
    }

    // A single loop is only sorted.
    LayerNode *tree = loopLayerOf(rectangle(0, 0, 10, 10));
    Found f;
    find(LOOP_MODE_FACE, 0, &tree, &f);
    ASSERT_EQ(f.list.size(), 1u);
    EXPECT_EQ(f.list[0]->number, 1000);
    EXPECT_EQ(f.list[0]->level, 0);
    EXPECT_EQ(f.count, 1);
    nodeFreeTree(&tree);
}

TEST(LoopFinder, GapModeAndEmptyResults)
{
    // Mode 4 at 0.005 closes nothing and frees the tree.
    LayerNode *tree = loopLayerOf(linefix::list({line(0, 0, 10, 0), line(10.3f, 0, 20, 0)}));
    Found f;
    find(LOOP_MODE_GAPS, 0.005f, &tree, &f);
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(f.gapLines, nullptr);
    EXPECT_EQ(f.contours, nullptr);
    EXPECT_EQ(f.count, 0);

    // At 1 mm the same gap gives one line, from end to end.
    tree = loopLayerOf(linefix::list({line(0, 0, 10, 0), line(10.3f, 0, 20, 0)}));
    Found g;
    find(LOOP_MODE_GAPS, 1.0f, &tree, &g);
    EXPECT_EQ(tree, nullptr);
    ASSERT_NE(g.gapLines, nullptr);
    EXPECT_EQ(g.gapLines->next, nullptr);
    EXPECT_NEAR(elemListLength(g.gapLines), 0.3, 1e-4);

    // Loose lines only: no loop, the root emptied.
    for (int mode : {LOOP_MODE_FACE, LOOP_MODE_DEPTH}) {
        tree = loopLayerOf(linefix::list({line(0, 0, 10, 0), line(10, 0, 10, 10)}));
        Found h;
        find(mode, 0.01f, &tree, &h);
        EXPECT_EQ(h.contours, nullptr) << mode;
        EXPECT_EQ(h.count, 0) << mode;
        expectEmptied(tree);
        nodeFreeTree(&tree);
    }

    // A null tree and an unknown mode find nothing; the latter keeps the tree.
    LayerNode *null = nullptr;
    Found n;
    find(LOOP_MODE_OPEN, 0.01f, &null, &n);
    EXPECT_EQ(n.count, 0);
    tree = loopLayerOf(rectangle(0, 0, 10, 10));
    Found u;
    find(5, 0.01f, &tree, &u);
    EXPECT_EQ(u.contours, nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(tree->left, nullptr);
    nodeFreeTree(&tree);
}

TEST(LoopFinder, TinyLoopsAndTakenElements)
{
    // A full circle of 0.009 circumference survives tracing (over 0.005)
    // but is not returned (0.01 or less); it still counts as a ring.
    DesignElement *fleck = layerfix::arc(50, 50, 0.009f / 6.2831853f, 0, 6.2831853f);
    LayerNode *tree = loopLayerOf(linefix::list({rectangle(0, 0, 10, 10), fleck}));
    Found f;
    find(LOOP_MODE_DEPTH, 0.01f, &tree, &f);
    ASSERT_EQ(f.list.size(), 1u);
    EXPECT_EQ(f.count, 2);
    EXPECT_NEAR(area(f.list[0]), 100, 1e-3);
    nodeFreeTree(&tree);

    // An element whose order key is 0 counts as taken: the square's left
    // side never enters the graph, and the rest is a loose chain.
    DesignElement *square = rectangle(0, 0, 10, 10);
    tree = loopLayerOf(square);
    elemLast(square, nullptr)->orderKey = 0;
    Found g;
    find(LOOP_MODE_OPEN, 0.01f, &tree, &g);
    ASSERT_EQ(g.list.size(), 1u);
    EXPECT_EQ(g.list[0]->orientationClass, LOOP_CLASS_OUTLINE);  // the largest, open: outer check
    EXPECT_EQ(g.outer, 1);
    EXPECT_NEAR(elemListLength(g.list[0]->elements), 30, 1e-4);
    nodeFreeTree(&tree);
}

TEST(LoopFinder, CountsPastSixteenBitsStayAtTheLargest)
{
    // More loose lines than a 16-bit count holds: every one comes back as
    // an open chain, and the count stays at its largest value instead of
    // wrapping (negative, or 0 at 65536, which would file nothing).
    const int lines = 40000;
    DesignElement *all = nullptr, *tail = nullptr;
    for (int i = 0; i < lines; i++) {
        float x = (i % 200) * 3.0f, y = (i / 200) * 3.0f;
        elemAppendTail(line(x, y, x + 1, y), &all, &tail);
    }
    LayerNode *tree = loopLayerOf(all);
    Found f;
    find(LOOP_MODE_OPEN, 0.0f, &tree, &f);
    EXPECT_EQ(f.list.size(), (size_t)lines);
    EXPECT_EQ(f.count, INT16_MAX);
    nodeFreeTree(&tree);
}

TEST(LoopFinder, SortAndOrientationHelpers)
{
    std::vector<int> classes = {1, 3, 2, 0, 1, 2, 3};
    Contour *head = nullptr;
    for (size_t i = classes.size(); i-- > 0;) {
        Contour *c;
        contourNew(&c);
        c->orientationClass = (int16_t)classes[i];
        c->sequence = (int32_t)i;
        c->next = head;
        head = c;
    }
    loopSortByClass(&head);
    std::vector<int> order;
    for (Contour *c = head; c != nullptr; c = c->next)
        order.push_back(c->sequence);
    EXPECT_EQ(order, (std::vector<int>{2, 5, 1, 6, 0, 4, 3}));
    contourFreeList(&head);

    Contour *c;
    contourNew(&c);
    c->elements = rectangle(0, 0, 2, 2);
    layerBuild(c->elements, 0, &c->tree);
    c->orientationClass = LOOP_CLASS_HOLE;
    loopMatchOrientation(c);
    EXPECT_EQ(c->orientationClass, LOOP_CLASS_HOLE);
    EXPECT_NEAR(area(c), -4, 1e-4);
    loopMatchOrientation(c);
    EXPECT_NEAR(area(c), -4, 1e-4);
    EXPECT_EQ(loopLargestContour(c), c);
    contourFree(&c);
}

// ---- Write-back --------------------------------------------------------------------

std::vector<const LayerNode *> subLayers(const LayerNode *layer)
{
    std::vector<const LayerNode *> all, out;
    layerfix::entries(layer, &all);
    for (const LayerNode *x : all)
        if (x->info != nullptr)
            out.push_back(x);
    return out;
}

TEST(LoopWriteBack, GroupedModeFilesInsideThenOutside)
{
    for (bool open : {false, true}) {
        // Open: the outline misses 2 mm of its bottom, so the outer check fails.
        DesignElement *lines = rectangle(0, 0, 10, 10);
        if (open) {
            elemFreeFirst(&lines);  // bottom side, drawn again in two pieces
            elemAppend(&lines, line(0, 0, 4, 0));
            elemAppend(&lines, line(6, 0, 10, 0));
        }
        elemConcat(rectangle(3, 3, 6, 6), &lines);
        LayerNode *root = layerNewNamed("CUT");
        int key = 100;
        for (DesignElement *e = lines; e != nullptr;) {
            DesignElement *next = e->next;
            e->next = nullptr;
            e->orderKey = (int16_t)(key += 10);
            layerfix::insert(root, e);
            e = next;
        }
        DesignElement *gap = nullptr;
        float sum, diff;
        int16_t outer = -1;
        loopFindLoopsLayer(LOOP_MODE_OPEN, 0.01f, &root, &gap, &sum, &diff, &outer);
        EXPECT_EQ(gap, nullptr);
        EXPECT_EQ(outer, open ? 1 : 0);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(layerfix::name(root), "CUT");
        std::vector<const LayerNode *> groups = subLayers(root);
        ASSERT_EQ(groups.size(), 2u) << open;
        EXPECT_EQ(layerfix::name(groups[0]), "INSIDE");
        EXPECT_EQ(groups[0]->lowKey, 100);
        EXPECT_EQ(layerfix::name(groups[1]), open ? "OUTSIDEN" : "OUTSIDE");
        EXPECT_EQ(groups[1]->lowKey, 200);
        EXPECT_EQ(std::string(groups[1]->info->name, LAYER_NAME_LEN), open ? "OUTSIDEN  " : "OUTSIDE   ");
        std::vector<const LayerNode *> holes = subLayers(groups[0]), outlines = subLayers(groups[1]);
        ASSERT_EQ(holes.size(), 1u);
        ASSERT_EQ(outlines.size(), 1u);
        EXPECT_EQ(layerfix::name(holes[0]), "H1");
        EXPECT_EQ(holes[0]->lowKey, 100);
        EXPECT_EQ(layerfix::name(outlines[0]), "F1");
        EXPECT_EQ(outlines[0]->lowKey, 100);
        EXPECT_EQ(outlines[0]->info->layerType, 0);
        EXPECT_EQ(outlines[0]->info->attrCode, 0);
        // Holes are filed clockwise, the outline counter-clockwise.
        DesignElement *first;
        nodeCollectElements(const_cast<LayerNode *>(holes[0]), &first);
        EXPECT_LT(chainSignedArea(first), 0.0f);
        nodeCollectElements(const_cast<LayerNode *>(outlines[0]), &first);
        EXPECT_GT(chainSignedArea(first), 0.0f);
        EXPECT_EQ(layerfix::checkTree(root), 0);
        nodeFreeTree(&root);
    }
}

// Holes that touch their outline: a triangle whose corner lies on the
// outline's right side (its ring starts there) or on its corner, or with
// every corner on the outline. They are holes inside the
// outline: the outer check holds, the outline is filed under "OUTSIDE" and
// the hole under "INSIDE".
TEST(LoopWriteBack, HolesTouchingTheirOutlineAreFiledAsHoles)
{
    struct Case {
        const char *name;
        std::vector<Point2> outline;  // 0..20 square, split where the hole touches
        std::vector<Point2> hole;
        float holeArea;
    } cases[] = {
        {"triangle touching the right side",
         {{0, 0}, {20, 0}, {20, 10}, {20, 20}, {0, 20}},
         {{20, 10}, {15, 5}, {15, 15}},
         25},
        {"triangle touching the corner", {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {{20, 20}, {12, 16}, {16, 12}}, 24},
        {"triangle with every corner on the outline",
         {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {20, 20}, {10, 20}, {0, 20}},
         {{20, 10}, {10, 20}, {10, 0}},
         100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = [&c] {
            LayerNode *root = layerNewNamed("CUT");
            int key = 100;
            for (DesignElement *e = linefix::list({polygon(c.outline), polygon(c.hole)}); e != nullptr;) {
                DesignElement *next = e->next;
                e->next = nullptr;
                e->orderKey = (int16_t)(key += 10);
                layerfix::insert(root, e);
                e = next;
            }
            return root;
        };
        LayerNode *root = layer();
        Found f;
        find(LOOP_MODE_OPEN, 0.01f, &root, &f);
        EXPECT_EQ(f.outer, 0);
        ASSERT_EQ(f.list.size(), 2u);
        EXPECT_EQ(f.list[0]->orientationClass, LOOP_CLASS_HOLE);
        EXPECT_NEAR(area(f.list[0]), -c.holeArea, 1e-3);
        EXPECT_EQ(f.list[1]->orientationClass, LOOP_CLASS_OUTLINE);
        EXPECT_NEAR(area(f.list[1]), 400, 1e-3);
        nodeFreeTree(&root);

        root = layer();
        DesignElement *gap = nullptr;
        float sum, diff;
        int16_t outer = -1;
        loopFindLoopsLayer(LOOP_MODE_OPEN, 0.01f, &root, &gap, &sum, &diff, &outer);
        EXPECT_EQ(outer, 0);
        ASSERT_NE(root, nullptr);
        std::vector<const LayerNode *> groups = subLayers(root);
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(layerfix::name(groups[0]), "INSIDE");
        EXPECT_EQ(layerfix::name(groups[1]), "OUTSIDE");
        std::vector<const LayerNode *> holes = subLayers(groups[0]), outlines = subLayers(groups[1]);
        ASSERT_EQ(holes.size(), 1u);
        ASSERT_EQ(outlines.size(), 1u);
        EXPECT_EQ(layerfix::name(holes[0]), "H1");
        EXPECT_EQ(layerfix::name(outlines[0]), "F1");
        DesignElement *first;
        nodeCollectElements(const_cast<LayerNode *>(holes[0]), &first);
        EXPECT_NEAR(chainSignedArea(first), -c.holeArea, 1e-3);
        nodeCollectElements(const_cast<LayerNode *>(outlines[0]), &first);
        EXPECT_NEAR(chainSignedArea(first), 400, 1e-3);
        nodeFreeTree(&root);
    }
}

TEST(LoopWriteBack, FaceModeFilesUnderTheLayer)
{
    for (int marker : {0, 1234}) {
        LayerNode *root = layerNewNamed("CUT");
        LayerNode *holder = marker != 0 ? layerfix::sublayer(root, "G", 100, marker) : root;
        int key = 100;
        for (DesignElement *e = linefix::list({rectangle(0, 0, 10, 10), rectangle(20, 0, 30, 10)});
             e != nullptr;) {
            DesignElement *next = e->next;
            e->next = nullptr;
            e->orderKey = (int16_t)(key += 10);
            layerfix::insert(holder, e);
            e = next;
        }
        DesignElement *gap = nullptr;
        float sum, diff;
        int16_t outer;
        loopFindLoopsLayer(LOOP_MODE_FACE, 0.01f, &root, &gap, &sum, &diff, &outer);
        std::vector<const LayerNode *> subs = subLayers(root);
        ASSERT_EQ(subs.size(), 2u);
        EXPECT_EQ(layerfix::name(subs[0]), "F1");
        EXPECT_EQ(layerfix::name(subs[1]), "F2");
        EXPECT_EQ(subs[0]->lowKey, 100);
        EXPECT_EQ(subs[1]->lowKey, 200);
        for (const LayerNode *s : subs) {
            EXPECT_EQ(s->info->layerType, marker != 0 ? marker : 1000);
            EXPECT_EQ(s->info->attrCode, marker != 0 ? 10 : 0);
        }
        EXPECT_EQ(layerfix::checkTree(root), 0);
        nodeFreeTree(&root);
    }

    // No loop: the emptied root stays, without sub-layers.
    LayerNode *tree = loopLayerOf(linefix::list({line(0, 0, 10, 0), line(10, 0, 10, 10)}));
    DesignElement *gap = nullptr;
    float sum, diff;
    int16_t outer;
    loopFindLoopsLayer(LOOP_MODE_FACE, 0.01f, &tree, &gap, &sum, &diff, &outer);
    expectEmptied(tree);
    EXPECT_TRUE(subLayers(tree).empty());
    nodeFreeTree(&tree);

    // Mode 4 only hands back the gap lines.
    tree = loopLayerOf(linefix::list({line(0, 0, 10, 0), line(10.3f, 0, 20, 0)}));
    loopFindLoopsLayer(LOOP_MODE_GAPS, 1.0f, &tree, &gap, &sum, &diff, &outer);
    EXPECT_EQ(tree, nullptr);
    EXPECT_NE(gap, nullptr);
    elemFreeList(&gap);
}

TEST(LoopWriteBack, KeysStayInRange)
{
    // A layer already holding a key near the top: group keys and sub-layer
    // keys are held at the largest key instead of wrapping.
    Contour *head = nullptr;
    for (int i = 0; i < 3; i++) {
        Contour *c;
        contourNew(&c);
        c->elements = rectangle(10.0f * i, 0, 10.0f * i + 5, 5);
        c->orientationClass = (int16_t)(i == 0 ? LOOP_CLASS_HOLE : LOOP_CLASS_OUTLINE);
        c->next = head;
        head = c;
    }
    loopSortByClass(&head);
    LayerNode *root = layerNewNamed("CUT");
    layerfix::sublayer(root, "OLD", 29950);
    loopWriteSubLayers(root, 0, LOOP_MODE_OPEN, 0, 0, &head, 3);
    EXPECT_EQ(head, nullptr);
    std::vector<const LayerNode *> subs = subLayers(root);
    ASSERT_EQ(subs.size(), 3u);
    for (const LayerNode *s : subs) {
        EXPECT_GT(s->lowKey, 0);
        EXPECT_LE(s->lowKey, LAYER_KEY_MAX);
    }
    EXPECT_EQ(layerfix::checkTree(root), 0);
    nodeFreeTree(&root);
}

// ---- Independent check: areas against Boost.Geometry --------------------------------------

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;

// A star-shaped outline around the cell centre (6 to 9 corners, radii 0.7
// to 0.95 of the half cell) and up to two rectangular holes in the disc of
// radius 0.45 the outline always contains. Every contour is drawn in a
// random direction from a random corner, some sides in two collinear pieces.
void addPiece(std::mt19937 *rng, float cx, float cy, float half, std::vector<DesignElement *> *elements,
              std::vector<BPolygon> *reference, int *loops)
{
    std::uniform_real_distribution<float> u(0, 1);
    auto draw = [&](std::vector<Point2> pts) {
        if (u(*rng) < 0.5f)
            std::reverse(pts.begin(), pts.end());
        std::rotate(pts.begin(), pts.begin() + (long)((*rng)() % pts.size()), pts.end());
        for (size_t i = 0; i < pts.size(); i++) {
            Point2 a = pts[i], b = pts[(i + 1) % pts.size()];
            if (u(*rng) < 0.3f) {
                Point2 m = {(a.x + b.x) / 2, (a.y + b.y) / 2};
                elements->push_back(line(a.x, a.y, m.x, m.y));
                elements->push_back(line(m.x, m.y, b.x, b.y));
            } else {
                elements->push_back(line(a.x, a.y, b.x, b.y));
            }
        }
        (*loops)++;
    };
    int corners = 6 + (int)((*rng)() % 4);
    std::vector<Point2> outline;
    BPolygon poly;
    for (int i = 0; i < corners; i++) {
        double angle = 2 * M_PI * (i + 0.6 * (u(*rng) - 0.5)) / corners;
        double r = half * (0.7 + 0.25 * u(*rng));
        outline.push_back({cx + (float)(r * std::cos(angle)), cy + (float)(r * std::sin(angle))});
    }
    for (const Point2 &p : outline)
        bg::append(poly.outer(), BPoint(p.x, p.y));
    int holes = (int)((*rng)() % 3);
    for (int h = 0; h < holes; h++) {
        float side = h == 0 ? -1.0f : 1.0f;
        float x0 = cx + side * half * (0.05f + 0.1f * u(*rng));
        float x1 = cx + side * half * (0.25f + 0.15f * u(*rng));
        float y0 = cy - half * (0.05f + 0.15f * u(*rng));
        float y1 = cy + half * (0.05f + 0.15f * u(*rng));
        std::vector<Point2> hole = {
            {std::min(x0, x1), y0}, {std::max(x0, x1), y0}, {std::max(x0, x1), y1}, {std::min(x0, x1), y1}};
        poly.inners().emplace_back();
        for (const Point2 &p : hole)
            bg::append(poly.inners().back(), BPoint(p.x, p.y));
        draw(hole);
    }
    draw(outline);
    bg::correct(poly);
    reference->push_back(poly);
}

TEST(LoopFinderReference, DepthModeAreasMatchBoost)
{
    for (unsigned seed = 1; seed <= 20; seed++) {
        std::mt19937 rng(seed);
        int side = 1 + (int)(rng() % 5);
        std::vector<DesignElement *> elements;
        std::vector<BPolygon> reference;
        int loops = 0;
        for (int j = 0; j < side; j++)
            for (int i = 0; i < side; i++)
                addPiece(&rng, 25.0f * i + 12.5f, 25.0f * j + 12.5f, 12.0f, &elements, &reference, &loops);
        std::shuffle(elements.begin(), elements.end(), rng);
        DesignElement *list = nullptr;
        for (size_t i = elements.size(); i-- > 0;)
            elemPush(&list, elements[i]);
        LayerNode *tree = loopLayerOf(list);
        Found f;
        find(LOOP_MODE_DEPTH, 0.01f, &tree, &f);
        double expected = 0, got = 0;
        for (const BPolygon &p : reference)
            expected += bg::area(p);
        for (Contour *c : f.list) {
            float a = area(c);
            got += a;
            EXPECT_EQ(c->orientationClass == LOOP_CLASS_OUTLINE, a > 0) << "seed " << seed;
            EXPECT_EQ(c->sequence, c->orientationClass) << "seed " << seed;
        }
        EXPECT_EQ((int)f.list.size(), loops) << "seed " << seed;
        EXPECT_NEAR(got, expected, 1e-5 * expected) << "seed " << seed;
        nodeFreeTree(&tree);
    }
}

}  // namespace
