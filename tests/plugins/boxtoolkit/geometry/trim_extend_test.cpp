/*
 * Trim and extend on anchors: the targets a release over a boundary or over
 * empty space goes to, the edits that follow, and prolongation dashes.
 */
#include "plugins/boxtoolkit/geometry/TrimExtend.h"

#include "anchor_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using geometry_test::Corner;
using geometry_test::Near;
using geometry_test::P;

AnchorPath Line(std::initializer_list<Point2> points)
{
    AnchorPath path;
    for (const Point2& p : points)
        path.anchors.push_back(Corner(p.x, p.y));
    return path;
}

PieceList Boundary(std::initializer_list<Point2> points)
{
    PieceList list;
    AnchorPath path = Line(points);
    EXPECT_TRUE(PathToPieces(path, list));
    return list;
}

void DeCasteljau(const BezPoint* c, double t, BezPoint* left, BezPoint* right)
{
    auto lerp = [t](BezPoint a, BezPoint b) {
        return BezPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    };
    BezPoint a01 = lerp(c[0], c[1]), a12 = lerp(c[1], c[2]), a23 = lerp(c[2], c[3]);
    BezPoint b012 = lerp(a01, a12), b123 = lerp(a12, a23), mid = lerp(b012, b123);
    const BezPoint l[4] = {c[0], a01, b012, mid}, r[4] = {mid, b123, a23, c[3]};
    for (int i = 0; i < 4; i++) {
        left[i] = l[i];
        right[i] = r[i];
    }
}

/* How far the point is from the cubic: dense sampling, then a ternary
 * search around the best sample. */
double DistanceToCubic(const BezPoint* c, BezPoint p)
{
    const int n = 2000;
    int bestI = 0;
    double best = 1e300;
    for (int i = 0; i <= n; i++) {
        double d = PointDistance(bezEvalCubicD(c, double(i) / n), p);
        if (d < best) {
            best = d;
            bestI = i;
        }
    }
    double lo = std::max(0.0, (bestI - 1.0) / n), hi = std::min(1.0, (bestI + 1.0) / n);
    for (int k = 0; k < 200; k++) {
        double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (PointDistance(bezEvalCubicD(c, a), p) < PointDistance(bezEvalCubicD(c, b), p))
            hi = b;
        else
            lo = a;
    }
    return std::min(best, PointDistance(bezEvalCubicD(c, (lo + hi) / 2), p));
}

/* The cubic (0,0) (30,60) (70,60) (100,0) as an open path of two anchors. */
AnchorPath Arch()
{
    AnchorPath path;
    path.anchors.push_back(PathAnchor{{0, 0}, {0, 0}, {30, 60}, false});
    path.anchors.push_back(PathAnchor{{100, 0}, {70, 60}, {100, 0}, false});
    return path;
}
const BezPoint kArchCubic[4] = {{0, 0}, {30, 60}, {70, 60}, {100, 0}};

}  // namespace

TEST(TrimExtendTargets, ReleaseOverABoundary)
{
    struct Case {
        const char* name;
        AnchorPath path;
        PieceList boundary;
        BezPoint cursor;
        bool hasExtend, hasTrim;
        BezPoint extend, trim;
    } cases[] = {
        /* Extension and trim meet at the same point: a tie. */
        {"boundary beyond the end", Line({{0, 0}, {100, 0}}), Boundary({{150, -50}, {150, 50}}), P(150, 10),
         true, true, P(150, 0), P(150, 0)},
        {"boundary across the line", Line({{0, 0}, {200, 0}}), Boundary({{150, -50}, {150, 50}}), P(150, 10),
         false, true, P(200, 0), P(150, 0)},
        /* Only the boundary's prolongation reaches the line's. */
        {"short boundary off the line", Line({{0, 0}, {100, 0}}), Boundary({{150, 20}, {150, 60}}),
         P(150, 40), true, true, P(150, 0), P(150, 0)},
        /* Behind the end: no extension, the line itself is crossed. */
        {"boundary behind the end", Line({{0, 0}, {100, 0}}), Boundary({{40, 20}, {40, 60}}), P(40, 30),
         false, true, P(100, 0), P(40, 0)},
        {"parallel boundary", Line({{0, 0}, {100, 0}}), Boundary({{0, 20}, {100, 20}}), P(50, 20), false,
         false, P(100, 0), P(0, 0)},
    };
    for (const Case& c : cases) {
        BezPoint e{-1, -1}, t{-1, -1};
        EXPECT_EQ(FindExtendTarget(c.path, false, c.boundary, c.cursor, &e), c.hasExtend) << c.name;
        EXPECT_TRUE(Near(e, c.extend, 1e-4)) << c.name << ": " << e.x << "," << e.y;
        EXPECT_EQ(FindTrimTarget(c.path, false, c.boundary, c.cursor, &t), c.hasTrim) << c.name;
        if (c.hasTrim) {
            EXPECT_TRUE(Near(t, c.trim, 1e-4)) << c.name << ": " << t.x << "," << t.y;
        }
    }
}

TEST(TrimExtendTargets, NearestCrossingWinsAndTheStartWorksBackward)
{
    /* Two walls beyond the end: the one nearer to the cursor. */
    PieceList walls = Boundary({{150, -50}, {150, 50}, {300, 50}, {300, -50}});
    AnchorPath line = Line({{0, 0}, {100, 0}});
    BezPoint e;
    ASSERT_TRUE(FindExtendTarget(line, false, walls, P(290, 5), &e));
    EXPECT_TRUE(Near(e, P(300, 0), 1e-4));
    ASSERT_TRUE(FindExtendTarget(line, false, walls, P(160, 5), &e));
    EXPECT_TRUE(Near(e, P(150, 0), 1e-4));
    /* At the start the prolongation runs the other way. */
    PieceList left = Boundary({{-40, -10}, {-40, 10}});
    ASSERT_TRUE(FindExtendTarget(line, true, left, P(-40, 3), &e));
    EXPECT_TRUE(Near(e, P(-40, 0), 1e-4));
    BezPoint t;
    ASSERT_TRUE(FindTrimTarget(line, true, left, P(-40, 3), &t));
    EXPECT_TRUE(Near(t, P(-40, 0), 1e-4));
    EXPECT_FALSE(FindTrimTarget(line, false, left, P(-40, 3), &t));
}

TEST(TrimExtendTargets, ReleaseInEmptySpace)
{
    struct Case {
        const char* name;
        AnchorPath path;
        bool atStart;
        BezPoint cursor;
        bool beyond;
        BezPoint point; /* extension point when beyond, else trim point */
    } cases[] = {
        {"beyond the end", Line({{0, 0}, {100, 0}}), false, P(130, 7), true, P(130, 0)},
        {"beside the line", Line({{0, 0}, {100, 0}}), false, P(50, 8), false, P(50, 0)},
        {"beyond the start", Line({{0, 0}, {100, 0}}), true, P(-20, -3), true, P(-20, 0)},
        {"outside the corner", Line({{0, 0}, {100, 0}, {100, 100}}), false, P(110, -10), false, P(100, 0)},
        {"exactly at the end", Line({{0, 0}, {100, 0}}), false, P(100, 5), true, P(100, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CursorBeyondEnd(c.path, c.atStart, c.cursor), c.beyond) << c.name;
        BezPoint out{-1, -1};
        if (c.beyond)
            ASSERT_TRUE(ExtendPointTowardCursor(c.path, c.atStart, c.cursor, &out)) << c.name;
        else
            ASSERT_TRUE(FindTrimPointNearCursor(c.path, c.atStart, c.cursor, &out)) << c.name;
        EXPECT_TRUE(Near(out, c.point, 1e-4)) << c.name << ": " << out.x << "," << out.y;
    }
    BezPoint out;
    AnchorPath closed = Line({{0, 0}, {100, 0}, {50, 50}});
    closed.closed = true;
    EXPECT_FALSE(CursorBeyondEnd(closed, false, P(200, 0)));
    EXPECT_FALSE(ExtendPointTowardCursor(closed, false, P(200, 0), &out));
}

TEST(TrimExtendTargets, TheNearerCandidateWinsAndTiesExtend)
{
    const BezPoint k = P(150, 10);
    struct Case {
        const char* name;
        bool hasExtend;
        BezPoint extend;
        bool hasTrim;
        BezPoint trim;
        bool beyond;
        bool shown;        /* a boundary target is shown while dragging */
        bool shownExtends; /* ...and it is the extension */
        bool releaseExtends;
    } cases[] = {
        {"tie", true, P(150, 0), true, P(150, 0), false, true, true, true},
        {"trim nearer", true, P(150, 30), true, P(150, 5), true, true, false, false},
        {"extension nearer", true, P(150, 12), true, P(150, -20), false, true, true, true},
        {"only extension", true, P(150, 80), false, P(0, 0), false, true, true, true},
        {"only trim", false, P(0, 0), true, P(150, 80), true, true, false, false},
        {"neither, beyond", false, P(0, 0), false, P(0, 0), true, false, false, true},
        {"neither, beside", false, P(0, 0), false, P(0, 0), false, false, false, false},
    };
    for (const Case& c : cases) {
        BoundaryTargets targets;
        targets.hasExtend = c.hasExtend;
        targets.extend = c.extend;
        targets.hasTrim = c.hasTrim;
        targets.trim = c.trim;
        BezPoint shown{-1, -1};
        bool extend = false;
        EXPECT_EQ(ChooseBoundaryTarget(targets, k, &shown, &extend), c.shown) << c.name;
        if (c.shown) {
            EXPECT_EQ(extend, c.shownExtends) << c.name;
            EXPECT_TRUE(Near(shown, extend ? c.extend : c.trim, 0)) << c.name;
        }
        EXPECT_EQ(ReleaseExtends(&targets, c.beyond, k), c.releaseExtends) << c.name;
    }
    /* Without a boundary only the side of the end counts. */
    EXPECT_TRUE(ReleaseExtends(nullptr, true, k));
    EXPECT_FALSE(ReleaseExtends(nullptr, false, k));
}

TEST(TrimExtendEdits, ExtendMovesAStraightEndAndAddsToACurvedOne)
{
    AnchorPath line = Line({{0, 0}, {100, 0}});
    line.anchors[1].corner = false;
    ASSERT_TRUE(ExtendAnchorsTo(line, false, P(150, 0)));
    ASSERT_EQ(line.anchors.size(), 2u);
    EXPECT_EQ(line.anchors[1].p.x, 150.0f);
    EXPECT_EQ(line.anchors[1].out.x, 150.0f);
    EXPECT_FALSE(line.anchors[1].corner);
    EXPECT_FALSE(ExtendAnchorsTo(line, false, P(150, 0))); /* already there */

    for (bool atStart : {false, true}) {
        AnchorPath arch = Arch();
        BezPoint target{};
        ASSERT_TRUE(ExtendPointTowardCursor(arch, atStart, atStart ? P(-10, -25) : P(110, -25), &target));
        /* The cursor's foot on the end tangent, which has slope 2 or -2. */
        ASSERT_TRUE(ExtendAnchorsTo(arch, atStart, target));
        ASSERT_EQ(arch.anchors.size(), 3u);
        /* The old curve keeps its control points, the new piece is straight. */
        size_t first = atStart ? 1 : 0;
        const PathAnchor& a = arch.anchors[first];
        const PathAnchor& b = arch.anchors[first + 1];
        const BezPoint kept[4] = {{a.p.x, a.p.y}, {a.out.x, a.out.y}, {b.in.x, b.in.y}, {b.p.x, b.p.y}};
        for (int i = 0; i < 4; i++)
            EXPECT_TRUE(Near(kept[i], kArchCubic[i], 1e-6)) << atStart << " " << i;
        const PathAnchor& added = arch.anchors[atStart ? 0 : 2];
        const PathAnchor& joint = arch.anchors[atStart ? 1 : 1];
        EXPECT_TRUE(Near(P(added.p.x, added.p.y), target, 1e-4));
        Point2 facing = atStart ? joint.in : joint.out;
        EXPECT_EQ(facing.x, joint.p.x);
        EXPECT_EQ(facing.y, joint.p.y);
        /* On the tangent, beyond the end. */
        EXPECT_TRUE(Near(target, atStart ? P(-12, -24) : P(112, -24), 1e-3)) << target.x << "," << target.y;
    }
    AnchorPath closed = Line({{0, 0}, {100, 0}, {50, 50}});
    closed.closed = true;
    EXPECT_FALSE(ExtendAnchorsTo(closed, false, P(200, 0)));
}

TEST(TrimExtendEdits, TrimKeepsTheCurveShape)
{
    /* At the end: anchors up to the cut, the kept part on the old curve. */
    for (bool atStart : {false, true}) {
        AnchorPath arch = Arch();
        /* 3 points beside the curve, near t = 0.3. */
        BezPoint onCurve = bezEvalCubicD(kArchCubic, 0.3);
        BezPoint cursor{onCurve.x - 3 * 0.8, onCurve.y + 3 * 0.6};
        BezPoint cut{};
        ASSERT_FALSE(CursorBeyondEnd(arch, atStart, cursor));
        ASSERT_TRUE(FindTrimPointNearCursor(arch, atStart, cursor, &cut));
        EXPECT_LT(DistanceToCubic(kArchCubic, cut), 1e-4) << cut.x << "," << cut.y;
        ASSERT_TRUE(TrimAnchorsAt(arch, cut, atStart, DeCasteljau)) << atStart;
        ASSERT_EQ(arch.anchors.size(), 2u);
        const PathAnchor& a = arch.anchors[0];
        const PathAnchor& b = arch.anchors[1];
        const BezPoint kept[4] = {{a.p.x, a.p.y}, {a.out.x, a.out.y}, {b.in.x, b.in.y}, {b.p.x, b.p.y}};
        for (int i = 0; i <= 10; i++)
            EXPECT_LT(DistanceToCubic(kArchCubic, bezEvalCubicD(kept, i / 10.0)), 1e-4)
                << atStart << " " << i;
        /* The removed part is toward the worked end. */
        EXPECT_TRUE(Near(atStart ? kept[3] : kept[0], atStart ? P(100, 0) : P(0, 0), 1e-6)) << atStart;
        EXPECT_TRUE(Near(atStart ? kept[0] : kept[3], cut, 1e-4)) << atStart;
    }
}

TEST(TrimExtendEdits, TrimAtAJointAndTheCasesThatChangeNothing)
{
    AnchorPath bent = Line({{0, 0}, {100, 0}, {100, 100}});
    ASSERT_TRUE(TrimAnchorsAt(bent, P(100, 0), false, DeCasteljau));
    ASSERT_EQ(bent.anchors.size(), 2u);
    EXPECT_EQ(bent.anchors[1].p.x, 100.0f);
    EXPECT_EQ(bent.anchors[1].p.y, 0.0f);

    AnchorPath start = Line({{0, 0}, {100, 0}, {100, 100}});
    ASSERT_TRUE(TrimAnchorsAt(start, P(100, 40), true, DeCasteljau));
    ASSERT_EQ(start.anchors.size(), 2u);
    EXPECT_EQ(start.anchors[0].p.y, 40.0f);
    EXPECT_EQ(start.anchors[1].p.y, 100.0f);

    struct Case {
        const char* name;
        AnchorPath path;
        BezPoint target;
        bool atStart;
    } cases[] = {
        {"on the other end", Line({{0, 0}, {100, 0}}), P(0, 0), false},
        {"on no piece", Line({{0, 0}, {100, 0}}), P(50, 1), false},
        {"one anchor", Line({{0, 0}}), P(0, 0), true},
    };
    for (Case& c : cases) {
        AnchorPath before = c.path;
        EXPECT_FALSE(TrimAnchorsAt(c.path, c.target, c.atStart, DeCasteljau)) << c.name;
        EXPECT_EQ(c.path.anchors.size(), before.anchors.size()) << c.name;
    }
}

/* A trim at either end, at every kind of place: inside a piece, on an
 * interior anchor, on the worked end and on the far end. What is left is the
 * anchors given, in order, with no two anchors on one point (a piece of no
 * length would be left in the user's path), and a straight path stays
 * straight: every handle on the line between its piece's anchors. */
TEST(TrimExtendEdits, TrimLeavesNoAnchorTwiceAtEitherEnd)
{
    struct Case {
        const char* name;
        std::vector<Point2> path;
        BezPoint target;
        bool atStart;
        bool changed;
        std::vector<Point2> left;
    };
    const std::vector<Point2> bent = {{0, 0}, {100, 0}, {100, 100}};
    const std::vector<Point2> square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const Case cases[] = {
        {"start, inside the first piece", bent, P(40, 0), true, true, {{40, 0}, {100, 0}, {100, 100}}},
        {"start, on the middle anchor", bent, P(100, 0), true, true, {{100, 0}, {100, 100}}},
        {"start, inside the last piece", bent, P(100, 40), true, true, {{100, 40}, {100, 100}}},
        {"start, on the third of four anchors", square, P(100, 100), true, true, {{100, 100}, {0, 100}}},
        {"start, on the start itself", bent, P(0, 0), true, true, bent},
        {"start, on the far end", bent, P(100, 100), true, false, bent},
        {"end, inside the last piece", bent, P(100, 40), false, true, {{0, 0}, {100, 0}, {100, 40}}},
        {"end, on the middle anchor", bent, P(100, 0), false, true, {{0, 0}, {100, 0}}},
        {"end, inside the first piece", bent, P(40, 0), false, true, {{0, 0}, {40, 0}}},
        {"end, on the second of four anchors", square, P(100, 0), false, true, {{0, 0}, {100, 0}}},
        {"end, on the end itself", bent, P(100, 100), false, true, bent},
        {"end, on the far end", bent, P(0, 0), false, false, bent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnchorPath path;
        for (const Point2& point : c.path)
            path.anchors.push_back(Corner(point.x, point.y));
        EXPECT_EQ(c.changed, TrimAnchorsAt(path, c.target, c.atStart, DeCasteljau));
        ASSERT_EQ(c.left.size(), path.anchors.size());
        for (size_t i = 0; i < c.left.size(); i++) {
            EXPECT_EQ(c.left[i].x, path.anchors[i].p.x) << "anchor " << i;
            EXPECT_EQ(c.left[i].y, path.anchors[i].p.y) << "anchor " << i;
        }
        for (size_t i = 0; i + 1 < path.anchors.size(); i++) {
            const PathAnchor& a = path.anchors[i];
            const PathAnchor& b = path.anchors[i + 1];
            for (const Point2& handle : {a.out, b.in}) {
                const double cross =
                    (b.p.x - a.p.x) * (handle.y - a.p.y) - (b.p.y - a.p.y) * (handle.x - a.p.x);
                const double along =
                    (b.p.x - a.p.x) * (handle.x - a.p.x) + (b.p.y - a.p.y) * (handle.y - a.p.y);
                const double length2 = (b.p.x - a.p.x) * (b.p.x - a.p.x) + (b.p.y - a.p.y) * (b.p.y - a.p.y);
                EXPECT_NEAR(0.0, cross, 1e-3) << "piece " << i << " is no longer straight";
                EXPECT_TRUE(along >= -1e-3 && along <= length2 + 1e-3) << "piece " << i;
            }
        }
    }
}

/* On a curved path, a trim from the start on the anchor between two curves
 * keeps that anchor, and with it the curve after it, exactly. */
TEST(TrimExtendEdits, TrimOnACurvedAnchorKeepsTheCurveAfterIt)
{
    AnchorPath path;
    path.anchors = {PathAnchor{{0, 0}, {0, 0}, {20, 40}, false},
                    PathAnchor{{50, 50}, {30, 50}, {70, 50}, false},
                    PathAnchor{{100, 0}, {80, 40}, {100, 0}, false}};
    const AnchorPath before = path;
    ASSERT_TRUE(TrimAnchorsAt(path, P(50, 50), true, DeCasteljau));
    ASSERT_EQ(path.anchors.size(), 2u);
    const PathAnchor& first = path.anchors[0];
    EXPECT_TRUE(first.p.x == 50 && first.p.y == 50 && first.out.x == 70 && first.out.y == 50);
    EXPECT_TRUE(first.in.x == 50 && first.in.y == 50);
    const PathAnchor& last = path.anchors[1];
    EXPECT_TRUE(last.p.x == 100 && last.p.y == 0 && last.in.x == 80 && last.in.y == 40);

    path = before;
    ASSERT_TRUE(TrimAnchorsAt(path, P(50, 50), false, DeCasteljau));
    ASSERT_EQ(path.anchors.size(), 2u);
    EXPECT_TRUE(path.anchors[0].out.x == 20 && path.anchors[0].out.y == 40);
    EXPECT_TRUE(path.anchors[1].p.x == 50 && path.anchors[1].p.y == 50);
    EXPECT_TRUE(path.anchors[1].in.x == 30 && path.anchors[1].in.y == 50);
}

TEST(TrimExtendDashes, DashesAndGapsAlternateUpToTheEnd)
{
    std::vector<PixelDash> dashes = DashedLine({0, 0}, {40, 0});
    /* Steps of 8 pixels: dashes 0-8, 16-24, 32-40. */
    ASSERT_EQ(dashes.size(), 3u);
    const int starts[3] = {0, 16, 32};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(dashes[i].from.h, starts[i]);
        EXPECT_EQ(dashes[i].to.h, starts[i] + 8);
        EXPECT_EQ(dashes[i].from.v, 0);
    }
    /* Short last step, clamped at the end point; truncated pixels. */
    std::vector<PixelDash> slanted = DashedLine({10, 10}, {13, 14});
    ASSERT_EQ(slanted.size(), 1u);
    EXPECT_EQ(slanted[0].to.h, 13);
    EXPECT_EQ(slanted[0].to.v, 14);
    EXPECT_TRUE(DashedLine({5, 5}, {5, 5}).empty());
}
