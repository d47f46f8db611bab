// Element chains: lists by line type, reversing, points of a chain, nearest
// points, splitting, merging (one way and both ways) and Contour lists.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "designlib/doc/chain.h"
#include "designlib/doc/contour.h"
#include "designlib/doc/curve.h"
#include "designlib/core/xform.h"
#include "support/layer_fixture.h"

using namespace layerfix;

namespace {

// Kept as a float so that a sweep of kPi survives the trip through arcPiece's double parameter and
// back unchanged; the exact comparisons of sweeps in the reversing test rely on that.
const float kPi = 3.14159265f;

// Builds an unlinked Bezier from its two end points, a and d, and its control points, b and c. The
// caller owns it until it joins a list, and frees it with elemFree or along with that list.
DesignElement *bezier(Point2 a, Point2 b, Point2 c, Point2 d, int lineType = 1)
{
    DesignElement *e;
    elemNew(&e, ELEM_BEZIER);
    e->lineType = static_cast<int16_t>(lineType);
    e->bezier.penWeight = 1;
    e->bezier.p[0] = a;
    e->bezier.p[1] = b;
    e->bezier.p[2] = c;
    e->bezier.p[3] = d;
    return e;
}

// Chains the elements in the order given through their own next pointers, without copying them.
// The list therefore takes them over: one elemFreeList on the head releases them all, and an
// element must not be passed to two lists. No items give a null head.
DesignElement *listOf(std::initializer_list<DesignElement *> items)
{
    DesignElement *head = nullptr;
    for (DesignElement *e : items)
        elemAppend(&head, e);
    return head;
}

// Flattens the list into its line types in list order, so that one comparison checks both the
// values and the number of elements.
std::vector<int> lineTypes(const DesignElement *head)
{
    std::vector<int> out;
    for (const DesignElement *e = head; e; e = e->next)
        out.push_back(e->lineType);
    return out;
}

// Every element's end meets the next one's start exactly.
void expectJoined(const DesignElement *head)
{
    // Compares without a tolerance, so the joints must share identical floats and not merely lie
    // close together. An empty list or a single element has no joint and passes.
    for (const DesignElement *e = head; e && e->next; e = e->next) {
        Point2 a, b;
        elemEnd(e, &a);
        elemStart(e->next, &b);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
    }
}

// An arc piece of the circle around (cx, cy) of radius r from a0 over sweep,
// its ends on the circle in double precision.
DesignElement *arcPiece(float cx, float cy, float r, double a0, double sweep, int lineType = 1)
{
    // The zeros are placeholders: start, end, sweep and length are all overwritten below and must
    // agree with each other. The sign of the sweep gives the direction, positive being
    // counterclockwise, while the length stays positive.
    DesignElement *e = arc(cx, cy, r, 0, 0, 0, lineType);
    Segment *s = &e->line.seg;
    // For centre (10, 5), radius 5, a0 = -pi/2 and sweep pi this gives (10, 0) and (10, 10). The
    // error of kPi is lost in rounding at that size, so these ends equal the ends of the
    // neighbouring lines exactly.
    s->start = {cx + r * (float)std::cos(a0), cy + r * (float)std::sin(a0)};
    s->end = {cx + r * (float)std::cos(a0 + sweep), cy + r * (float)std::sin(a0 + sweep)};
    s->sweep = (float)sweep;
    s->length = (float)std::fabs(sweep) * r;
    e->line.penWeight = 1;
    return e;
}

class ChainTest : public PoolTest {};

}  // namespace

// ---- Lists by line type ------------------------------------------------------

TEST_F(ChainTest, PickAndDropByLineType)
{
    // Five of the six elements have type 5 and one line has type 3, so both the kind filter and
    // the type filter show. It is a function because taking and deleting change the list, and
    // later steps need a fresh one.
    auto make = []() {
        DesignElement *g = elemNewGroup();
        g->lineType = 5;
        DesignElement *t = text(0, 0);
        t->lineType = 5;
        return listOf({line(0, 0, 1, 0, 0, 5), t, line(1, 0, 2, 0, 0, 3), g,
                       bezier({2, 0}, {3, 1}, {4, 1}, {5, 0}, 5), arc(0, 0, 1, 0, 1, 0, 5)});
    };
    DesignElement *list = make();
    EXPECT_EQ(elemCount(list), 6);
    EXPECT_EQ(elemCount(nullptr), 0);

    // Take: lines, arcs and Beziers of the type, in order; text and group stay.
    DesignElement *taken = elemTakeType(5, &list);
    std::vector<int> kinds;
    for (DesignElement *e = taken; e; e = e->next)
        kinds.push_back(e->kind);
    // The last entry is the arc: arcs carry the kind ELEM_LINE and differ from straight lines only
    // in their segment data.
    EXPECT_EQ(kinds, (std::vector<int>{ELEM_LINE, ELEM_BEZIER, ELEM_LINE}));
    kinds.clear();
    for (DesignElement *e = list; e; e = e->next)
        kinds.push_back(e->kind);
    EXPECT_EQ(kinds, (std::vector<int>{ELEM_TEXT, ELEM_LINE, ELEM_GROUP}));
    elemFreeList(&taken);
    elemFreeList(&list);

    // Copy: every kind of the type, the list unchanged.
    list = make();
    DesignElement *copies = elemCopyType(5, list);
    // Five copies, because text and group count here although elemTakeType leaves them behind;
    // only the line of type 3 is missing.
    EXPECT_EQ(elemCount(copies), 5);
    EXPECT_EQ(copies->next->kind, ELEM_TEXT);
    EXPECT_NE(copies, list);
    EXPECT_EQ(elemCount(list), 6);
    elemFreeList(&copies);

    // Delete: only lines and arcs go.
    elemDeleteType(5, &list);
    kinds.clear();
    for (DesignElement *e = list; e; e = e->next)
        kinds.push_back(e->kind);
    // The Bezier of type 5 survives here, unlike in elemTakeType, while the arc at the end of the
    // list goes with the line at its head.
    EXPECT_EQ(kinds, (std::vector<int>{ELEM_TEXT, ELEM_LINE, ELEM_GROUP, ELEM_BEZIER}));

    // Applies to whatever kind is in the list and whatever type it had, so the former type 3 line
    // changes as well.
    elemSetLineType(list, 9);
    EXPECT_EQ(lineTypes(list), (std::vector<int>{9, 9, 9, 9}));
    elemFreeList(&list);

    // Delete by predicate: any kind it names, the first and the last too,
    // the rest in order.
    list = make();
    std::vector<int> before;
    for (DesignElement *e = list; e; e = e->next)
        before.push_back(e->kind);
    // Makes sure that the head itself gets deleted, the case in which the caller's list pointer
    // has to move. The last element is the arc, also ELEM_LINE, so the tail goes too.
    ASSERT_EQ(before.front(), ELEM_LINE);
    const int dropped[] = {ELEM_LINE, ELEM_TEXT};
    // The predicate captures nothing and receives the kinds to drop through the untyped context
    // pointer. It reads exactly two ints, so the array behind that pointer must hold at least two.
    elemDeleteIf(
        &list,
        [](const DesignElement *e, const void *kindsToDrop) {
            const int *k = static_cast<const int *>(kindsToDrop);
            return e->kind == k[0] || e->kind == k[1];
        },
        dropped);
    kinds.clear();
    for (DesignElement *e = list; e; e = e->next)
        kinds.push_back(e->kind);
    std::vector<int> expected;
    // Derives the expected order from the untouched list: of line, text, line, group, Bezier, line
    // only group and Bezier remain.
    for (int kind : before)
        if (kind != ELEM_LINE && kind != ELEM_TEXT)
            expected.push_back(kind);
    EXPECT_EQ(kinds, expected);
    // Without this, a list that lost everything could match an expectation that is empty as well.
    EXPECT_FALSE(expected.empty());
    elemFreeList(&list);
}

// Reversing has two sides: the order of the list turns round, and each element swaps its own
// direction. Both are needed for the result to remain a chain running the other way.
TEST_F(ChainTest, ReverseListAndElements)
{
    DesignElement *list = listOf({line(0, 0, 10, 0), arcPiece(10, 5, 5, -kPi / 2, kPi),
                                  bezier({10, 10}, {5, 12}, {2, 12}, {0, 10}), text(3, 3)});
    // The copy keeps the original geometry for comparison, since elemReverseList works in place on
    // the elements themselves.
    DesignElement *copy = elemCopyList(list);
    elemReverseList(&list);
    ASSERT_EQ(list->kind, ELEM_TEXT);
    DesignElement *b = list->next;
    // The control points come back in the opposite order, x = 10, 5, 2, 0 becoming 0, 2, 5, 10,
    // which leaves the shape of the curve as it was.
    EXPECT_EQ(b->bezier.p[0].x, 0);
    EXPECT_EQ(b->bezier.p[1].x, 2);
    EXPECT_EQ(b->bezier.p[2].x, 5);
    EXPECT_EQ(b->bezier.p[3].x, 10);
    DesignElement *a = b->next;
    // An arc run backwards needs its ends swapped and its sweep negated. With only one of the two
    // it would describe a different arc.
    EXPECT_EQ(a->line.seg.sweep, -kPi);
    EXPECT_EQ(a->line.seg.start.y, copy->next->line.seg.end.y);
    EXPECT_EQ(a->next->line.seg.start.x, 10);
    EXPECT_EQ(a->next->next, nullptr);
    // Twice gives the original back.
    elemReverseList(&list);
    EXPECT_TRUE(elemCoincide(list->next->next, copy->next->next));
    EXPECT_EQ(list->next->next->bezier.p[1].x, 5);
    EXPECT_EQ(list->next->line.seg.sweep, kPi);
    elemFreeList(&list);
    elemFreeList(&copy);
    DesignElement *empty = nullptr;
    elemReverseList(&empty);
    EXPECT_EQ(empty, nullptr);
}

// ---- Points of a chain ---------------------------------------------------------

TEST_F(ChainTest, GapsAndPointsAlong)
{
    // A line of 10, a half circle of 5 * pi, about 15.708, and another line of 10: a chain about
    // 35.708 long that the cases below walk along.
    DesignElement *list = listOf({line(0, 0, 10, 0), arcPiece(10, 5, 5, -kPi / 2, kPi), line(10, 10, 0, 10)});
    EXPECT_FALSE(chainHasGap(list));
    list->next->next->line.seg.start.x = 10.004f;  // within 0.005
    EXPECT_FALSE(chainHasGap(list));
    list->next->next->line.seg.start.x = 10.006f;
    EXPECT_TRUE(chainHasGap(list));
    list->next->next->line.seg.start.x = 10;

    struct Case {
        float length;
        int index;
        Point2 point;
    };
    // Arc length of the half circle. Going 10 + half / 2 reaches its middle at (15, 5), and 10 +
    // half + 3 lies 3 along the last line, at (7, 10). A length of exactly 10 hits the joint and
    // still belongs to the first element.
    const float half = 5 * kPi;
    const Case cases[] = {
        {4, 0, {4, 0}},     {10, 0, {10, 0}}, {10 + half / 2, 1, {15, 5}}, {10 + half + 3, 2, {7, 10}},
        {1000, 2, {0, 10}},  // beyond the end: the last end point
        {-5, 0, {0, 0}},
    };
    for (const Case &c : cases) {
        // A value no case expects, so that a call which leaves the point unwritten fails the
        // comparison.
        Point2 p = {-99, -99};
        DesignElement *e = chainPointAt(list, c.length, &p);
        DesignElement *want = list;
        for (int i = 0; i < c.index; i++)
            want = want->next;
        EXPECT_EQ(e, want) << c.length;
        EXPECT_NEAR(p.x, c.point.x, 1e-4) << c.length;
        EXPECT_NEAR(p.y, c.point.y, 1e-4) << c.length;
    }
    Point2 p = {1, 2};
    // With no chain there is no point to give: the result is null and the caller's point keeps its
    // old value.
    EXPECT_EQ(chainPointAt(nullptr, 3, &p), nullptr);
    EXPECT_EQ(p.x, 1);
    elemFreeList(&list);
}

// The foot is clamped to the element's ends, along is the length from the start to the foot, and
// distance runs from the given point to the foot. The three elements are never linked, so each is
// freed by itself.
TEST_F(ChainTest, NearestPointOfOneElement)
{
    DesignElement *l = line(0, 0, 10, 0);
    DesignElement *a = arcPiece(0, 0, 10, 0, kPi / 2);
    DesignElement *b = bezier({0, 0}, {0, 10}, {10, 10}, {10, 0});
    struct Case {
        const DesignElement *e;
        Point2 p;
        Point2 foot;
        float along;
        float distance;
    };
    // For the arc of radius 10, the point (3, 4) lies 5 from the centre, so its foot is scaled by
    // two to (6, 8), and along is the radius times the angle, about 9.27. A negative along marks
    // the curve's top, whose length has no simple value to write here.
    const Case cases[] = {
        {l, {4, 3}, {4, 0}, 4, 3},
        {l, {-3, 4}, {0, 0}, 0, 5},        // before the start
        {l, {13, 4}, {10, 0}, 10, 5},      // beyond the end
        {a, {0, 5}, {0, 10}, 5 * kPi, 5},  // the arc's end
        {a, {3, 4}, {6, 8}, 10 * std::atan2(4.0f, 3.0f), 5},
        {a, {10, -3}, {10, 0}, 0, 3},      // before the start of the arc
        {b, {5, 9}, {5, 7.5f}, -1, 1.5f},  // the curve's top
        {b, {-1, -1}, {0, 0}, 0, std::sqrt(2.0f)},
    };
    for (const Case &c : cases) {
        Point2 foot;
        float along, distance;
        elemNearest(&c.p, c.e, &foot, &along, &distance);
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_NEAR(foot.x, c.foot.x, 2e-3);
        EXPECT_NEAR(foot.y, c.foot.y, 2e-3);
        if (c.along >= 0) {
            EXPECT_NEAR(along, c.along, 1e-3);
        } else {
            // The curve is symmetric, so its top at parameter 0.5 is also half its length. The
            // tolerance is wider than for lines and arcs, whose lengths have closed formulas.
            EXPECT_NEAR(along, elemLength(c.e) / 2, 0.02);
        }
        EXPECT_NEAR(distance, c.distance, 1e-3);
    }
    elemFree(&l);
    elemFree(&a);
    elemFree(&b);
}

TEST_F(ChainTest, NearestPointOfAChain)
{
    // A square; its bottom edge is untyped and does not take part.
    DesignElement *list =
        listOf({line(0, 0, 10, 0, 0, 0), line(10, 0, 10, 10), line(10, 10, 0, 10), line(0, 10, 0, 0)});
    // The point is only 1 below the middle of the bottom edge, which would win easily if line type
    // 0 took part.
    Point2 p = {5, -1};
    Point2 foot;
    float along;
    DesignElement *e = chainNearest(list, &p, &foot, &along);
    // Nearest typed point: the corner (10, 0) or (0, 0); both at distance
    // sqrt(26); the first wins and along does not count the untyped edge.
    EXPECT_EQ(e, list->next);
    EXPECT_NEAR(foot.x, 10, 1e-5);
    EXPECT_NEAR(foot.y, 0, 1e-5);
    EXPECT_NEAR(along, 0, 1e-5);
    p = {-1, 4};
    e = chainNearest(list, &p, &foot, &along);
    EXPECT_EQ(e, list->next->next->next);
    // The right and top edges count in full, then 6 more from (0, 10) down to (0, 4).
    EXPECT_NEAR(along, 10 + 10 + 6, 1e-4);
    EXPECT_NEAR(foot.y, 4, 1e-5);

    // chainNearestElem does not skip the untyped edge; fraction along it.
    float fraction;
    p = {7, -1};
    e = chainNearestElem(list, &p, &fraction, &foot);
    EXPECT_EQ(e, list);
    // The foot (7, 0) lies 7 along an edge of length 10. Unlike along, this is a share of the one
    // element and not a length from the start of the chain.
    EXPECT_NEAR(fraction, 0.7f, 1e-6);
    EXPECT_NEAR(foot.x, 7, 1e-6);
    elemFreeList(&list);

    DesignElement *untyped = line(0, 0, 1, 0, 0, 0);
    // A chain with nothing but untyped elements has no candidate, so the caller must check for
    // null before using the element.
    EXPECT_EQ(chainNearest(untyped, &p, &foot, &along), nullptr);
    elemFree(&untyped);
}

// ---- Splitting -------------------------------------------------------------------

TEST_F(ChainTest, SplitAtStartEndAndInside)
{
    DesignElement *list = listOf({line(0, 0, 10, 0), arcPiece(10, 5, 5, -kPi / 2, kPi), line(10, 10, 0, 10)});
    // Points into the list that is being split. It stays valid through all the cases because
    // chainSplit works on copies.
    DesignElement *arcElem = list->next;
    struct Case {
        const char *name;
        Point2 p;
        float fraction;
        int beforeCount, afterCount;
        Point2 exact;  // where both parts meet
    };
    // At fraction 0 or 1 the arc goes whole to one side, so the counts add up to 3 and no piece of
    // zero length appears. Inside, the arc is cut and both sides hold a part of it, which gives 4.
    const Case cases[] = {
        {"at the start", {10.003f, 0.002f}, 0, 1, 2, {10, 0}},
        {"at the end", {10.001f, 9.998f}, 1, 2, 1, {10, 10}},
        {"inside", {15, 5}, 0.5f, 2, 2, {15, 5}},
        {"inside, off the arc", {15.0001f, 4.0f}, 0.4f, 2, 2, {15.0001f, 4.0f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, since chainSplit may write to the point: near an end it is
        // moved onto the exact joint, as from (10.003, 0.002) to (10, 0). An inside point comes
        // back as it was given.
        Point2 p = c.p;
        DesignElement *before, *after;
        chainSplit(list, &p, arcElem, c.fraction, &before, &after);
        EXPECT_EQ(elemCount(before), c.beforeCount);
        EXPECT_EQ(elemCount(after), c.afterCount);
        EXPECT_EQ(p.x, c.exact.x);
        EXPECT_EQ(p.y, c.exact.y);
        Point2 end, start;
        elemEnd(elemLast(before, nullptr), &end);
        elemStart(after, &start);
        EXPECT_EQ(end.x, p.x);
        EXPECT_EQ(end.y, p.y);
        EXPECT_EQ(start.x, p.x);
        EXPECT_EQ(start.y, p.y);
        expectJoined(before);
        expectJoined(after);
        // The point (15.0001, 4) lies about 0.1 outside the circle, and the two parts are made to
        // meet there, so their lengths need not add up to the chain's.
        if (c.p.y != 4.0f) {  // p on the chain: the parts add up to it
            EXPECT_NEAR(elemListLength(before) + elemListLength(after), elemListLength(list), 0.01);
        }
        // Copies: the chain is not touched.
        EXPECT_NE(before, list);
        elemFreeList(&before);
        elemFreeList(&after);
    }
    EXPECT_EQ(elemCount(list), 3);
    EXPECT_NEAR(arcElem->line.seg.sweep, kPi, 1e-6);

    // A Bezier cut inside: both parts follow the curve and meet at p.
    DesignElement *curve = listOf({bezier({0, 0}, {0, 10}, {10, 10}, {10, 0}), line(10, 0, 20, 0)});
    Point2 p = {5, 7.5f};
    DesignElement *before, *after;
    chainSplit(curve, &p, curve, 0.5f, &before, &after);
    ASSERT_EQ(before->kind, ELEM_BEZIER);
    EXPECT_EQ(before->bezier.p[3].x, 5);
    EXPECT_EQ(after->bezier.p[0].y, 7.5f);
    // Halving (0, 0), (0, 10), (10, 10), (10, 0) gives the control points (0, 5) and (2.5, 7.5)
    // before the cut, (7.5, 7.5) and (10, 5) after it.
    EXPECT_NEAR(before->bezier.p[1].y, 5, 1e-5);  // the de Casteljau halves
    EXPECT_NEAR(after->bezier.p[2].x, 10, 1e-5);
    EXPECT_EQ(elemCount(after), 2);
    elemFreeList(&before);
    elemFreeList(&after);
    elemFreeList(&curve);
    elemFreeList(&list);
}

TEST_F(ChainTest, SplitNearest)
{
    DesignElement *list = listOf({line(0, 0, 10, 0), line(10, 0, 10, 10), line(10, 10, 0, 10)});
    Point2 p = {12, 4};
    // The nearest point is (10, 4) on the second line. Unlike chainSplit, this changes the
    // caller's list: it keeps the part before the cut, and the part after it is returned for the
    // caller to free.
    DesignElement *after = chainSplitNearest(&p, &list);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(elemCount(list), 2);
    EXPECT_EQ(elemCount(after), 2);
    EXPECT_EQ(list->next->line.seg.end.y, 4);
    EXPECT_EQ(after->line.seg.start.y, 4);
    EXPECT_EQ(after->line.seg.end.y, 10);
    elemFreeList(&after);
    elemFreeList(&list);
    DesignElement *none = nullptr;
    EXPECT_EQ(chainSplitNearest(&p, &none), nullptr);
}

// ---- Merging -----------------------------------------------------------------------

TEST_F(ChainTest, MergeTable)
{
    struct Case {
        const char *name;
        // A plain function pointer, which the lambdas convert to because they capture nothing.
        // Each row's chain is built only when its turn comes, so it can be changed and freed
        // freely.
        DesignElement *(*make)();
        // As the rows show, mode 1 keeps different line types and pen weights apart but ignores
        // aux types, mode 2 merges across line types, and mode 4 keeps different aux types apart.
        int mode;
        int count;     // elements after the merge
        float radius;  // of the first element; -1 straight, 0 not checked
        float sweep;   // of the first element when an arc
        int lineType;  // of the first element
    };
    const Case cases[] = {
        {"collinear lines",
         []() {
             return listOf({line(0, 0, 4, 0), line(4, 0, 10, 0), line(10, 0, 13, 0)});
         },
         1, 1, -1, 0, 1},
        {"right angle",
         []() {
             return listOf({line(0, 0, 10, 0), line(10, 0, 10, 10)});
         },
         1, 2, -1, 0, 1},
        {"slight kink beyond tolerance",
         []() {
             // The joint (10, 0) is about 0.25 away from the straight line between the outer ends,
             // far more than the tolerance of 0.005.
             return listOf({line(0, 0, 10, 0), line(10, 0, 20, 0.5f)});
         },
         1, 2, -1, 0, 1},
        {"arcs of one circle",
         []() {
             return listOf({arcPiece(0, 0, 5, 0, 0.8), arcPiece(0, 0, 5, 0.8, 1.1)});
         },
         1, 1, 5, 1.9f, 1},
        {"arcs of two circles",
         []() {
             return listOf({arcPiece(0, 0, 5, 0, 0.8), arcPiece(0.5f, 0.5f, 4.3f, 0.8, 1.1)});
         },
         1, 2, 5, 0.8f, 1},
        {"quarters close a circle",
         []() {
             // The last quarter ends where the first began, so start and end coincide and only the
             // sweep of 2 * pi tells the full circle from an empty arc.
             return listOf({arcPiece(2, 3, 5, 0, kPi / 2), arcPiece(2, 3, 5, kPi / 2, kPi / 2),
                            arcPiece(2, 3, 5, kPi, kPi / 2), arcPiece(2, 3, 5, 3 * kPi / 2, kPi / 2)});
         },
         1, 1, 5, 6.28318531f, 1},
        {"clockwise quarters close",
         []() {
             // The merged sweep must keep its sign, or the circle would run the other way.
             return listOf({arcPiece(2, 3, 5, 0, -kPi / 2), arcPiece(2, 3, 5, -kPi / 2, -kPi / 2),
                            arcPiece(2, 3, 5, -kPi, -kPi / 2), arcPiece(2, 3, 5, -3 * kPi / 2, -kPi / 2)});
         },
         1, 1, 5, -6.28318531f, 1},
        {"tiny piece closes the circle",
         []() {
             // The arc stops 0.0004 rad short, which at radius 10 is a gap of 0.004, below the
             // tolerance. The sweep has to grow to the full 2 * pi; the check to 1e-5 would notice
             // the missing 0.0004.
             DesignElement *big = arcPiece(0, 0, 10, 0, 2 * 3.14159265358979 - 0.0004);
             DesignElement *gap = line(0, 0, 0, 0);
             // Taking the ends from the arc makes both joints exact. The length is then set by
             // hand, because the line was created from placeholder ends.
             gap->line.seg.start = big->line.seg.end;
             gap->line.seg.end = big->line.seg.start;
             gap->line.seg.length = 0.004f;
             return listOf({big, gap});
         },
         1, 1, 10, 6.28318531f, 1},
        {"line types differ, mode 1",
         []() {
             return listOf({line(0, 0, 4, 0, 0, 1), line(4, 0, 10, 0, 0, 2)});
         },
         1, 2, -1, 0, 1},
        {"pen weights differ, mode 1",
         []() {
             DesignElement *l = listOf({line(0, 0, 4, 0), line(4, 0, 10, 0)});
             l->next->line.penWeight = 3;
             return l;
         },
         1, 2, -1, 0, 1},
        {"line types differ, mode 2",
         []() {
             // The lengths are 4 and 6, so the merged line takes type 2 from the longer piece; in
             // the next row, with 7 and 3, type 1 wins.
             return listOf({line(0, 0, 4, 0, 0, 1), line(4, 0, 10, 0, 0, 2)});
         },
         2, 1, -1, 0, 2},
        {"longer first keeps its type, mode 2",
         []() {
             return listOf({line(0, 0, 7, 0, 0, 1), line(7, 0, 10, 0, 0, 2)});
         },
         2, 1, -1, 0, 1},
        {"aux types differ, mode 4",
         []() {
             DesignElement *l = listOf({line(0, 0, 4, 0), line(4, 0, 10, 0)});
             l->line.auxType = 'a';
             return l;
         },
         4, 2, -1, 0, 1},
        {"aux types differ, mode 1",
         []() {
             DesignElement *l = listOf({line(0, 0, 4, 0), line(4, 0, 10, 0)});
             l->line.auxType = 'a';
             return l;
         },
         1, 1, -1, 0, 1},
        {"tiny piece at a joint",
         []() {
             // The middle piece is only 0.003 long and is absorbed even though its line type is 7
             // and mode 1 separates types. The corner remains, hence two elements.
             return listOf({line(0, 0, 10, 0), line(10, 0, 10, 0.003f, 0, 7), line(10, 0.003f, 10, 10)});
         },
         1, 2, -1, 0, 1},
        {"tiny piece first",
         []() {
             // The absorbed piece is the head of the list, yet the result must still start at (0,
             // 0) and live in that first element.
             return listOf({line(0, 0, 0.002f, 0), line(0.002f, 0, 10, 5)});
         },
         1, 1, -1, 0, 1},
        {"gap is not merged",
         []() {
             return listOf({line(0, 0, 4, 0), line(4.1f, 0, 10, 0)});
         },
         1, 2, -1, 0, 1},
        {"beziers are skipped",
         []() {
             // The control points lie on the line's extension, so the shapes would fit; the kind
             // alone prevents the merge.
             return listOf({line(0, 0, 4, 0), bezier({4, 0}, {5, 0}, {6, 0}, {7, 0})});
         },
         1, 2, -1, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DesignElement *list = c.make();
        Point2 start, end;
        chainEnds(list, &start, &end);
        DesignElement *head = list;
        // The head is passed by value, so the merge has to keep the first element alive and fold
        // later ones into it. The reads and the freeing below still use that pointer.
        chainMerge(list, 0.005f, c.mode);
        EXPECT_EQ(list, head);
        EXPECT_EQ(elemCount(list), c.count);
        const Segment &s = list->line.seg;
        if (c.radius < 0) {
            // A negative radius marks a straight segment, for which the sweep has no meaning and
            // is not compared.
            EXPECT_LT(s.radius, 0);
        } else if (c.radius > 0) {
            EXPECT_NEAR(s.radius, c.radius, 1e-3);
            EXPECT_NEAR(s.sweep, c.sweep, 1e-5);
            EXPECT_NEAR(s.length, std::fabs(s.sweep) * s.radius, 1e-3);
        }
        EXPECT_EQ(list->lineType, c.lineType);
        Point2 s2, e2;
        chainEnds(list, &s2, &e2);
        // Merging may drop inner joints, but the outer ends must not move at all, or the chain
        // would come apart from whatever it meets there.
        EXPECT_EQ(s2.x, start.x);
        EXPECT_EQ(e2.x, end.x);
        EXPECT_EQ(e2.y, end.y);
        if (c.count == 1 && c.radius < 0) {
            // A merged line needs its stored length brought up to date with its new ends, here
            // checked against their real distance.
            EXPECT_NEAR(s.length, geomDistance(s.start.x, s.start.y, s.end.x, s.end.y), 1e-5);
        }
        elemFreeList(&list);
    }
}

// Circles closed from many pieces keep centre and radius.
TEST_F(ChainTest, MergeClosesCirclesOfManyPieces)
{
    for (int pieces : {3, 5, 12, 36}) {
        DesignElement *list = nullptr;
        double step = 2 * 3.14159265358979 / pieces;
        // The pieces range from 120 degrees each down to 10. Each has its ends rounded to float,
        // so the many merges must not let those small errors add up in the centre or radius.
        for (int i = 0; i < pieces; i++)
            elemAppend(&list, arcPiece(-4, 7, 20, 0.3 + i * step, step));
        chainMerge(list, 0.005f, 1);
        ASSERT_EQ(elemCount(list), 1) << pieces;
        EXPECT_NEAR(list->line.seg.radius, 20, 1e-3);
        EXPECT_NEAR(list->line.seg.centre.x, -4, 1e-3);
        EXPECT_NEAR(list->line.seg.centre.y, 7, 1e-3);
        EXPECT_TRUE(elemIsFullCircle(list));
        elemFreeList(&list);
    }
}

TEST_F(ChainTest, MergeBothWaysKeepsOriginalsWhereTheyDisagree)
{
    // A + B fit one line, B + C fit one line, A + B + C do not: forwards
    // gives AB, C, backwards A, BC. Then a corner and two collinear pieces
    // that both directions merge.
    DesignElement *list = listOf({line(0, 0, 10, 0), line(10, 0, 20, 0.004f), line(20, 0.004f, 30, 0.012f),
                                  line(30, 0.012f, 30, 10), line(30, 10, 30, 20)});
    DesignElement *original = elemCopyList(list);
    DesignElement *head = list;
    chainMergeBothWays(list, 0.005f);
    EXPECT_EQ(list, head);
    ASSERT_EQ(elemCount(list), 4);
    DesignElement *o = original;
    DesignElement *e = list;
    // The first three elements must equal the originals A, B and C, since neither AB, C nor A, BC
    // is preferred. This makes the result independent of the direction in which the chain runs.
    for (int i = 0; i < 3; i++, o = o->next, e = e->next)
        EXPECT_TRUE(elemCoincide(e, o)) << i;
    EXPECT_EQ(e->line.seg.start.y, 0.012f);
    EXPECT_EQ(e->line.seg.end.y, 20);
    expectJoined(list);
    elemFreeList(&list);
    elemFreeList(&original);

    // The same three pieces after a loop that passes their start point
    // before: the originals are the ones of the second pass.
    list =
        listOf({line(0, 0, 0, -10), line(0, -10, -10, -10), line(-10, -10, -10, 10), line(-10, 10, 0, 10),
                line(0, 10, 0, 0), line(0, 0, 10, 0), line(10, 0, 20, 0.004f), line(20, 0.004f, 30, 0.012f)});
    // The first and the sixth element both start at (0, 0). Identifying originals by start point
    // from the head of the chain would bring back the wrong piece; the position along the chain
    // matters as well.
    original = elemCopyList(list);
    chainMergeBothWays(list, 0.005f);
    ASSERT_EQ(elemCount(list), 8);
    for (o = original, e = list; o; o = o->next, e = e->next)
        EXPECT_TRUE(elemCoincide(e, o));
    elemFreeList(&list);
    elemFreeList(&original);

    // Where both agree the merges stand.
    list = listOf(
        {arcPiece(0, 0, 5, 0, 0.8), arcPiece(0, 0, 5, 0.8, 1.1), line(0, 5, -10, 5), line(-10, 5, -20, 5)});
    // The sweeps 0.8 and 1.1 add up to 1.9 and the two lines to a length of 20. The arc ends near
    // (-1.6, 4.7) while the line starts at (0, 5), so the two groups merge separately.
    chainMergeBothWays(list, 0.005f);
    ASSERT_EQ(elemCount(list), 2);
    EXPECT_NEAR(list->line.seg.sweep, 1.9f, 1e-5);
    EXPECT_NEAR(list->next->line.seg.length, 20, 1e-4);
    elemFreeList(&list);

    DesignElement *single = line(0, 0, 1, 0);
    chainMergeBothWays(single, 0.005f);
    EXPECT_EQ(elemCount(single), 1);
    elemFreeList(&single);
}

// ---- Contour lists ------------------------------------------------------------------

TEST_F(ChainTest, ContourAppendAndRelease)
{
    Contour *list = nullptr;
    Contour *records[3];
    // The reference writes each new record into the array, so records[0] is set before it is first
    // read in the line after contourNew.
    for (Contour *&c : records) {
        contourNew(&c);
        // On the first pass this links the record to itself; if the link were kept, walking the
        // list would never end.
        c->next = records[0];  // stale link: append must clear it
        contourAppend(c, &list);
    }
    EXPECT_EQ(list, records[0]);
    EXPECT_EQ(records[0]->next, records[1]);
    EXPECT_EQ(records[2]->next, nullptr);
    DesignElement *chain = line(0, 0, 1, 0);
    // The record only refers to the chain. Releasing records does not free their elements, so
    // whoever made the chain still has to.
    records[1]->elements = chain;  // contents stay with their holder
    int pooled = contourPoolCount();
    contourReleaseList(&list);
    EXPECT_EQ(list, nullptr);
    // Compared with the count just before the release, because the pool may already hold records.
    // The released ones return there, one for each of the three.
    EXPECT_EQ(contourPoolCount(), pooled + 3);
    // Reads the chain after the release to show that it is still intact, then frees it separately.
    EXPECT_EQ(chain->line.seg.end.x, 1);
    elemFree(&chain);
}
