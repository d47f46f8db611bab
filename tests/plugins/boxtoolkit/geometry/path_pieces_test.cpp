/*
 * Path piece geometry: building pieces from anchors, chord lines, parameters
 * along pieces, the crossings of pieces and prolonged paths, and the kernel
 * wrappers checked against Boost.Geometry and a brute-force subdivision.
 */
#include "plugins/boxtoolkit/geometry/PathPieces.h"

#include "anchor_points.h"

#include <boost/geometry.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using geometry_test::Corner;
using geometry_test::Near;
using geometry_test::P;

// The order is anchor point, incoming handle, outgoing handle. The incoming one shapes the piece
// that ends at this anchor, the outgoing one the piece that starts there. The Point2 braces at the
// call sites follow the same order, so swapping two of them changes the curve without a compile
// error.
PathAnchor Smooth(Point2 p, Point2 in, Point2 out)
{
    return PathAnchor{p, in, out, false};
}

// An EXPECT is used because gtest's ASSERT macros need a function returning void. A failed build
// is therefore recorded but the list still goes back to the caller, which is why tests assert the
// piece count before they index into it.
PieceList Pieces(const std::vector<PathAnchor>& anchors, bool closed = false)
{
    PieceList list;
    EXPECT_TRUE(AnchorsToPieces(anchors.data(), (int)anchors.size(), closed, list));
    return list;
}

// A match is not used up, so two expected points can be satisfied by the same found point. Callers
// that need an exact set also compare the sizes, while those that only need the points to be
// present call this alone.
bool Contains(const PointList& points, BezPoint p, double tolerance)
{
    for (const BezPoint& q : points)
        if (Near(q, p, tolerance))
            return true;
    return false;
}

/* The curved piece of the diagonal case: an S whose box corners lie on it. */
const PathPiece kS{{P(0, 0), P(0, 10), P(10, 0), P(10, 10)}};
/* A curved piece from (0,0) to (100,0) bulging upward, handles (20,40), (80,40). */
const PathPiece kArch{{P(0, 0), P(20, 40), P(80, 40), P(100, 0)}};

}  // namespace

/* ------------------------------------------------------ building pieces */

TEST(PathPiecesBuild, PieceCountFollowsAnchorsAndClosure)
{
    // Four anchors give three joined pieces when open. Closing adds a fourth piece from (0,10)
    // back to (0,0).
    const std::vector<PathAnchor> square = {Corner(0, 0), Corner(10, 0), Corner(10, 10), Corner(0, 10)};
    struct Case {
        bool closed;
        size_t pieces;
    } cases[] = {{false, 3}, {true, 4}};
    for (const Case& c : cases) {
        PieceList list = Pieces(square, c.closed);
        ASSERT_EQ(list.pieces.size(), c.pieces) << c.closed;
        for (size_t i = 0; i < list.pieces.size(); i++) {
            EXPECT_TRUE(Near(list.pieces[i].p[0], P(square[i].p.x, square[i].p.y), 0));
            // The modulo only matters for the closing piece: with i = 3 the next anchor is 4 % 4 =
            // 0. In the open case i stops at 2, so the index does not wrap.
            size_t next = (i + 1) % square.size();
            EXPECT_TRUE(Near(list.pieces[i].p[3], P(square[next].p.x, square[next].p.y), 0));
        }
    }
    // One anchor has nothing to join to, so the build must report false and leave the list empty.
    PieceList one;
    const PathAnchor single = Corner(1, 1);
    EXPECT_FALSE(AnchorsToPieces(&single, 1, false, one));
    EXPECT_TRUE(one.pieces.empty());
}

TEST(PathPiecesBuild, DuplicateAnchorsGiveNoPieceAndKeepTheChain)
{
    struct Case {
        const char* name;
        std::vector<PathAnchor> anchors;
        size_t pieces;
    } cases[] = {
        {"duplicate first", {Corner(0, 0), Corner(0, 0), Corner(10, 0), Corner(10, 10)}, 2},
        {"duplicate middle", {Corner(0, 0), Corner(10, 0), Corner(10, 0), Corner(10, 10)}, 2},
        {"duplicate last", {Corner(0, 0), Corner(10, 0), Corner(10, 10), Corner(10, 10)}, 2},
        /* Same place, but the handle between them is not: a real piece. */
        {"same place, other handle",
         {Corner(0, 0), Smooth({10, 0}, {5, 5}, {10, 0}), Smooth({10, 0}, {12, 3}, {10, 0}), Corner(10, 10)},
         3},
    };
    // Four open anchors would give three pieces, and each coincident pair takes one away. In the
    // last case the piece between the two anchors at (10,0) has the control points (10,0), (10,0),
    // (12,3), (10,0), a small loop that must survive, so the count stays at three.
    for (const Case& c : cases) {
        PieceList list = Pieces(c.anchors);
        ASSERT_EQ(list.pieces.size(), c.pieces) << c.name;
        // Each piece must start exactly where the one before it ended, with tolerance 0. Dropping
        // a duplicate must not leave a gap in the chain.
        for (size_t i = 1; i < list.pieces.size(); i++)
            EXPECT_TRUE(Near(list.pieces[i].p[0], list.pieces[i - 1].p[3], 0)) << c.name << " piece " << i;
    }
}

TEST(PathPiecesBuild, HandlesGoIntoTheirPieces)
{
    // The outermost handles, (-5,0) at the start and (25,0) at the end, belong to no piece of an
    // open path and must not show up. The middle anchor gives (10,10) to the first piece as p[2]
    // and (10,-10) to the second as p[1].
    PieceList list = Pieces({Smooth({0, 0}, {-5, 0}, {0, 10}), Smooth({10, 0}, {10, 10}, {10, -10}),
                             Smooth({20, 0}, {20, -10}, {25, 0})});
    ASSERT_EQ(list.pieces.size(), 2u);
    const BezPoint expected[2][4] = {{P(0, 0), P(0, 10), P(10, 10), P(10, 0)},
                                     {P(10, 0), P(10, -10), P(20, -10), P(20, 0)}};
    for (int i = 0; i < 2; i++)
        for (int k = 0; k < 4; k++)
            EXPECT_TRUE(Near(list.pieces[i].p[k], expected[i][k], 0)) << i << "," << k;
}

/* ------------------------------------------------------ chords and kinds */

TEST(PathPiecesChords, CurvedWhenAHandleLeavesItsAnchorByMoreThanAHundredth)
{
    // The limit is inclusive and applies to x and y separately. A handle at (0.01, 0.01) is about
    // 0.0141 away from its anchor and still counts as straight, while 0.011 along x alone makes
    // the piece curved. Either handle is enough, as the row with -0.02 at the second one shows.
    struct Case {
        PathPiece piece;
        bool curved;
    } cases[] = {
        {StraightPiece(P(0, 0), P(10, 0)), false},
        {PathPiece{{P(0, 0), P(0.01, 0.01), P(10, 0), P(10, 0)}}, false},
        {PathPiece{{P(0, 0), P(0.011, 0), P(10, 0), P(10, 0)}}, true},
        {PathPiece{{P(0, 0), P(0, 0), P(10, -0.02), P(10, 0)}}, true},
        {kArch, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PieceIsCurved(c.piece), c.curved) << c.piece.p[1].x << " " << c.piece.p[2].y;
}

TEST(PathPiecesChords, PointOnChordLineIsMeasuredVerticallyWithInclusiveBounds)
{
    // Points at x = 50 lie far past the piece's end at x = 10, so it is the infinite line that
    // counts. On the steep chord x = 0.5 gives y = 50, so 50.006 is off by 0.006 although the
    // perpendicular gap is only about 0.00006. A vertical chord has no height at a given x, so
    // there the horizontal gap is used: 0.004 is on, 0.006 is off.
    struct Case {
        PathPiece piece;
        BezPoint point;
        bool on;
    } cases[] = {
        {StraightPiece(P(0, 0), P(10, 0)), P(50, 0.005), true},
        {StraightPiece(P(0, 0), P(10, 0)), P(50, -0.005), true},
        {StraightPiece(P(0, 0), P(10, 0)), P(50, 0.0051), false},
        /* Steep: 0.006 above is off, though the perpendicular distance is tiny. */
        {StraightPiece(P(0, 0), P(1, 100)), P(0.5, 50.006), false},
        {StraightPiece(P(0, 0), P(1, 100)), P(0.5, 50.004), true},
        {StraightPiece(P(3, 0), P(3, 10)), P(3.004, -40), true},
        {StraightPiece(P(3, 0), P(3, 10)), P(2.994, 5), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointOnChordLine(c.piece, c.point), c.on) << c.point.x << "," << c.point.y;
}

TEST(PathPiecesChords, ParallelChordsDoNotCrossAndAPointChordIsParallelToNothing)
{
    PathPiece a = StraightPiece(P(0, 0), P(10, 10));
    PathPiece parallel = StraightPiece(P(0, 5), P(20, 25));
    PathPiece point = StraightPiece(P(4, 4), P(4, 4));
    PathPiece crossing = StraightPiece(P(0, 10), P(10, 0));
    EXPECT_TRUE(ChordsParallel(a, parallel));
    EXPECT_FALSE(ChordsParallel(a, point));
    EXPECT_FALSE(ChordsParallel(point, point));
    EXPECT_FALSE(ChordsParallel(a, crossing));
    // The seed point shows that results are appended. The two failing calls must leave the list at
    // size one, and the successful one puts its crossing at index 1. The lines y = x and y = 10 -
    // x meet at (5,5).
    PointList out{P(-1, -1)};
    EXPECT_FALSE(IntersectChordLines(a, parallel, out));
    EXPECT_FALSE(IntersectChordLines(StraightPiece(P(1, 0), P(1, 5)), StraightPiece(P(2, 0), P(2, 5)), out));
    ASSERT_EQ(out.size(), 1u); /* never cleared */
    EXPECT_TRUE(IntersectChordLines(a, crossing, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(Near(out[1], P(5, 5), 1e-12));
}

TEST(PathPiecesChords, LineCrossingsAreRoundedToTheStepAndKeepAVerticalChordsX)
{
    // A fixed seed makes a failure repeatable. The pairs are chord lines rather than segments, so
    // nearly every random pair has a crossing, often far outside the coordinate range.
    std::mt19937 rng(4811);
    std::uniform_real_distribution<double> coord(-500.0, 500.0);
    int checked = 0;
    for (int i = 0; i < 500; i++) {
        PathPiece a = StraightPiece(P(coord(rng), coord(rng)), P(coord(rng), coord(rng)));
        PathPiece b = StraightPiece(P(coord(rng), coord(rng)), P(coord(rng), coord(rng)));
        double vx = coord(rng);
        PathPiece vertical = StraightPiece(P(vx, coord(rng)), P(vx, coord(rng)));
        PointList out;
        if (IntersectChordLines(a, b, out)) {
            const BezPoint& c = out[0];
            // Scaling by 1e5 turns a value with five decimals into a whole number, for example
            // 12.34567 into 1234567. The 1e-3 allows for floating point noise in the scaled value.
            for (double v : {c.x, c.y})
                EXPECT_NEAR(v * 1e5, std::round(v * 1e5), 1e-3) << v;
            /* The crossing is on both lines (within the rounding). */
            double crossA =
                (a.p[3].x - a.p[0].x) * (c.y - a.p[0].y) - (a.p[3].y - a.p[0].y) * (c.x - a.p[0].x);
            // A cross product divided by the chord's length is the perpendicular distance to its
            // line. The bound is wider than the rounding step of 1e-5 because rounding moves the
            // crossing slightly off the line.
            EXPECT_LT(std::fabs(crossA) / PointDistance(a.p[0], a.p[3]), 1e-4);
            checked++;
        }
        // The vertical chord is tried as either argument, since the result must not depend on the
        // order. Its x has to come back bit for bit, hence EXPECT_EQ: vx is not a multiple of the
        // step in general and must escape the rounding, while y is rounded as usual.
        for (bool verticalFirst : {true, false}) {
            PointList v;
            ASSERT_TRUE(verticalFirst ? IntersectChordLines(vertical, a, v)
                                      : IntersectChordLines(a, vertical, v));
            EXPECT_EQ(v[0].x, vx);
            EXPECT_NEAR(v[0].y * 1e5, std::round(v[0].y * 1e5), 1e-3);
        }
    }
    // The checks on a and b run only when a crossing was reported, so a function that always
    // returned false would pass without this count.
    EXPECT_GT(checked, 450);
}

/* ------------------------------------------------------ parameters */

TEST(PathPiecesParameter, AlongStraightAndCurvedPieces)
{
    // On straight pieces the parameter is linear and not clamped: (5 - 10) / (20 - 10) = -0.5, and
    // (30 - 10) / (20 - 10) = 2. On a curve it also runs along the end tangents outside the piece:
    // (-10,-20) is -0.5 times the start handle (20,40). Points between anchor and handle, or off
    // everything, give 0, so a result of 0 does not prove that the point is the start.
    struct Case {
        const char* name;
        PathPiece piece;
        BezPoint point;
        double t;
    } cases[] = {
        {"straight middle", StraightPiece(P(10, 0), P(20, 0)), P(15, 0), 0.5},
        {"straight before", StraightPiece(P(10, 0), P(20, 0)), P(5, 0), -0.5},
        {"vertical after", StraightPiece(P(0, 10), P(0, 20)), P(0, 30), 2.0},
        {"a point's chord", StraightPiece(P(7, 7), P(7, 7)), P(9, 9), 0.0},
        {"curve start", kArch, P(0, 0), 0.0},
        {"curve end", kArch, P(100, 0), 1.0},
        {"curve middle", kArch, P(50, 30), 0.5},
        /* Start tangent (0,0)->(20,40): before the start negative... */
        {"start tangent before", kArch, P(-10, -20), -0.5},
        /* ...between anchor and handle 0. */
        {"start tangent inside", kArch, P(10, 20), 0.0},
        /* End tangent (80,40)->(100,0): past the end above 1. */
        {"end tangent after", kArch, P(110, -20), 1.5},
        {"end tangent inside", kArch, P(90, 20), 0.0},
        {"elsewhere", kArch, P(50, -30), 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PieceParameter(c.point, c.piece), c.t, 1e-4) << c.name;
}

TEST(PathPiecesParameter, TangentsSkipAHandleOnItsAnchor)
{
    // The first handle sits on its anchor and gives no direction, so the tangent takes the next
    // control point, (10,10). The point (-5,-5) is then half that vector backwards, -0.5. The
    // second piece mirrors this at its end: from (10,10) to (20,0), one more length past the end
    // reaches (30,-10), which is 2.0.
    PathPiece piece{{P(0, 0), P(0, 0), P(10, 10), P(20, 0)}};
    EXPECT_TRUE(Near(StartTangent(piece).p[3], P(10, 10), 0));
    EXPECT_NEAR(PieceParameter(P(-5, -5), piece), -0.5, 1e-9);
    PathPiece other{{P(0, 0), P(10, 10), P(20, 0), P(20, 0)}};
    EXPECT_TRUE(Near(EndTangent(other).p[0], P(10, 10), 0));
    EXPECT_NEAR(PieceParameter(P(30, -10), other), 2.0, 1e-9);
}

TEST(PathPiecesParameter, ProjectionIsTheFootOnThePiece)
{
    // The foot on a straight piece is not clamped to its ends. For (20,10) on the diagonal to
    // (10,10) the parameter is (20 * 10 + 10 * 10) / 200 = 1.5, which gives (15,15). For a curve
    // it is the nearest point on it, here the top of the arch.
    struct Case {
        const char* name;
        PathPiece piece;
        BezPoint point;
        BezPoint foot;
    } cases[] = {
        {"horizontal", StraightPiece(P(0, 2), P(10, 2)), P(30, 9), P(30, 2)},
        {"slanted beyond", StraightPiece(P(0, 0), P(10, 10)), P(20, 10), P(15, 15)},
        {"vertical", StraightPiece(P(4, 0), P(4, 10)), P(9, 3), P(4, 3)},
        {"curve top", kArch, P(50, 80), P(50, 30)},
    };
    for (const Case& c : cases) {
        BezPoint foot = ProjectPointOnPiece(c.point, c.piece);
        EXPECT_TRUE(Near(foot, c.foot, 1e-4)) << c.name << ": " << foot.x << "," << foot.y;
    }
}

/* ------------------------------------------------------ end tangents */

TEST(PathPiecesEndTangent, RunsFromTheSourceFacingTheEndToTheEndAnchor)
{
    // The tangent points outward at either end, so at the start it runs against the path's
    // direction. A straight end uses the neighbouring anchor as its source, a curved one the
    // handle. The duplicated path must look past its repeated last anchor, as a source equal to
    // the end would have no direction.
    const std::vector<PathAnchor> straight = {Corner(0, 0), Corner(50, 0), Corner(50, 40)};
    const std::vector<PathAnchor> curved = {Smooth({0, 0}, {0, 0}, {10, 10}),
                                            Smooth({50, 0}, {40, 10}, {50, 0})};
    const std::vector<PathAnchor> duplicated = {Corner(0, 0), Corner(50, 0), Corner(50, 40), Corner(50, 40)};
    struct Case {
        const char* name;
        const std::vector<PathAnchor>* anchors;
        bool atStart;
        BezPoint from, to;
    } cases[] = {
        {"straight end", &straight, false, P(50, 0), P(50, 40)},
        {"straight start", &straight, true, P(50, 0), P(0, 0)},
        {"curved end", &curved, false, P(40, 10), P(50, 0)},
        {"curved start", &curved, true, P(10, 10), P(0, 0)},
        {"duplicate end skipped", &duplicated, false, P(50, 0), P(50, 40)},
    };
    for (const Case& c : cases) {
        PathPiece tangent;
        ASSERT_TRUE(
            EndTangentFromAnchors(c.anchors->data(), (int)c.anchors->size(), false, c.atStart, &tangent))
            << c.name;
        // The result is stored as a piece whose handles sit on its own ends, so p[0] and p[1] are
        // both the source and p[2] and p[3] both the end anchor. That makes it a straight piece to
        // the other functions.
        EXPECT_TRUE(Near(tangent.p[0], c.from, 1e-6) && Near(tangent.p[1], c.from, 1e-6)) << c.name;
        EXPECT_TRUE(Near(tangent.p[2], c.to, 1e-6) && Near(tangent.p[3], c.to, 1e-6)) << c.name;
    }
    PathPiece unused;
    // There is no end tangent for a closed path, for a single anchor, or when all anchors
    // coincide, and each of these must return false.
    EXPECT_FALSE(EndTangentFromAnchors(straight.data(), 3, true, false, &unused));
    EXPECT_FALSE(EndTangentFromAnchors(straight.data(), 1, false, false, &unused));
    const std::vector<PathAnchor> allSame = {Corner(5, 5), Corner(5, 5), Corner(5, 5)};
    EXPECT_FALSE(EndTangentFromAnchors(allSame.data(), 3, false, true, &unused));
}

/* ------------------------------------------------------ kernel wrappers */

TEST(PathPiecesKernel, WrappersLeaveTheKernelToleranceAsFound)
{
    // The tolerance is global to the kernel. The unusual 0.0037 makes it visible if a wrapper sets
    // a value of its own and does not put the caller's back, or resets to some fixed default.
    const double before = 0.0037;
    bezSetTolerance(before);
    const Point2 a[2] = {{0, 0}, {10, 10}}, b[2] = {{0, 10}, {10, 0}};
    double ta[4], tb[4];
    Point2 pts[4];
    EXPECT_EQ(IntersectLineSegments(a, b, ta, tb, pts), 1);
    EXPECT_EQ(bezTolerance, before);
    Point2 curve[4];
    PieceToCurve(kArch, curve);
    double ca[BEZ_MAX_HITS], cb[BEZ_MAX_HITS];
    Point2 hits[BEZ_MAX_HITS];
    // The vertical line runs from below the arch to well above it and so meets it once, at the
    // top, where y is (3 * 40 + 3 * 40) / 8 = 30. The 1 and 3 in the call are the degrees that go
    // with two and four control points.
    const Point2 line[2] = {{50, -10}, {50, 100}};
    EXPECT_EQ(IntersectPolyCurves(line, 1, curve, 3, ca, cb, hits), 1);
    EXPECT_NEAR(hits[0].y, 30.0, 1e-3);
    EXPECT_EQ(bezTolerance, before);
    // The tolerance outlives this test, so 0.0037 must not stay behind for the tests that run
    // later in the same process.
    bezSetTolerance(0.001);
}

TEST(PathPiecesKernel, CurveQueriesAgreeInBothForms)
{
    Point2 c[4];
    PieceToCurve(kArch, c);
    // The box is that of the curve and not of its control points: the handles reach y = 40 but the
    // top is 30.
    CurveRect box = CurveBounds(c);
    EXPECT_FLOAT_EQ(box.left, 0.0f);
    EXPECT_FLOAT_EQ(box.right, 100.0f);
    EXPECT_FLOAT_EQ(box.bottom, 0.0f);
    EXPECT_NEAR(box.top, 30.0f, 1e-4);
    const Point2 probe{50, 31};
    // The probe lies straight above the top of a symmetric arch, so the nearest parameter is one
    // half. The overload taking eight coordinates must return the identical value, with no
    // tolerance.
    EXPECT_NEAR(NearestCurveParameter(c, probe), 0.5, 1e-6);
    EXPECT_EQ(NearestCurveParameter(c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y, probe),
              NearestCurveParameter(c, probe));
    Point2 nearest = NearestPointOnCurve(probe, c);
    EXPECT_NEAR(nearest.y, 30.0f, 1e-4);
    // The accepted distance from the curve lies between 0.009 and 0.011. The points keep clear of
    // the limit itself because float coordinates cannot hold it exactly.
    struct Case {
        Point2 point;
        bool on;
    } cases[] = {{{50, 30.009f}, true}, {{50, 30.011f}, false}, {{0, 0}, true}, {{-0.02f, 0}, false}};
    for (const Case& k : cases) {
        EXPECT_EQ(PointOnCurve(c, k.point), k.on) << k.point.x << "," << k.point.y;
        EXPECT_EQ(PointOnCurve(c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y, k.point),
                  k.on);
    }
    Point2 half[4];
    SubCurve(c, 0.0, 0.5, half);
    EXPECT_NEAR(half[3].x, 50.0f, 1e-4);
    EXPECT_NEAR(half[3].y, 30.0f, 1e-4);
}

TEST(PathPiecesKernel, SegmentCrossingsAgreeWithBoostGeometry)
{
    namespace bg = boost::geometry;
    typedef bg::model::d2::point_xy<double> BP;
    typedef bg::model::segment<BP> BS;
    std::mt19937 rng(48);
    std::uniform_int_distribution<int> coord(-400, 400); /* quarter points: exact in float */
    int crossings = 0, misses = 0;
    for (int i = 0; i < 2000; i++) {
        Point2 a[2], b[2];
        for (Point2* p : {&a[0], &a[1], &b[0], &b[1]})
            *p = Point2{coord(rng) / 4.0f, coord(rng) / 4.0f};
        std::vector<BP> expected;
        // Boost works on the same coordinates in double and serves as the reference: it gives one
        // point for a proper crossing and none for a miss. Overlapping collinear pairs could give
        // two, but they are filtered out below before the counts are compared.
        bg::intersection(BS(BP(a[0].x, a[0].y), BP(a[1].x, a[1].y)),
                         BS(BP(b[0].x, b[0].y), BP(b[1].x, b[1].y)), expected);
        /* Keep away from the kernel's 0.01 snapping: ends near the other
         * segment and near-parallel pairs are its own business. */
        double lenA = std::hypot(a[1].x - a[0].x, a[1].y - a[0].y);
        double lenB = std::hypot(b[1].x - b[0].x, b[1].y - b[0].y);
        // This also keeps the division by lenA * lenB below away from zero, as random ends can
        // coincide.
        if (lenA < 1 || lenB < 1)
            continue;
        // The cross product over both lengths is the sine of the angle between the segments. The
        // limit of 0.01 drops pairs that are within about 0.57 degrees of parallel.
        double sine =
            std::fabs((a[1].x - a[0].x) * (b[1].y - b[0].y) - (a[1].y - a[0].y) * (b[1].x - b[0].x)) /
            (lenA * lenB);
        // The smallest of the four distances from an end to the other segment. When it is tiny,
        // the segments barely touch or barely miss, and an exact method and a snapping one may
        // rightly count differently.
        double endGap = 1e9;
        for (int k = 0; k < 2; k++) {
            endGap = std::min(endGap,
                              bg::distance(BP(a[k].x, a[k].y), BS(BP(b[0].x, b[0].y), BP(b[1].x, b[1].y))));
            endGap = std::min(endGap,
                              bg::distance(BP(b[k].x, b[k].y), BS(BP(a[0].x, a[0].y), BP(a[1].x, a[1].y))));
        }
        if (sine < 0.01 || endGap < 0.1)
            continue;
        double ta[4], tb[4];
        Point2 pts[4];
        int n = IntersectLineSegments(a, b, ta, tb, pts);
        ASSERT_EQ(n, (int)expected.size()) << "pair " << i;
        if (n == 1) {
            EXPECT_NEAR(pts[0].x, expected[0].x(), 1e-3) << "pair " << i;
            EXPECT_NEAR(pts[0].y, expected[0].y(), 1e-3) << "pair " << i;
            // The returned parameters are checked by walking along the segments: ta through x on
            // the first, tb through y on the second. Both must land on the reference crossing.
            EXPECT_NEAR(a[0].x + ta[0] * (a[1].x - a[0].x), expected[0].x(), 1e-3);
            EXPECT_NEAR(b[0].y + tb[0] * (b[1].y - b[0].y), expected[0].y(), 1e-3);
            crossings++;
        } else {
            misses++;
        }
    }
    // Both outcomes must come up often enough after the filters, or the comparison above would
    // prove little.
    EXPECT_GT(crossings, 200);
    EXPECT_GT(misses, 200);
}

/* ------------------------------------------------------ curve and line */

namespace {

/* Crossings of the cubic with the line through l0, l1 by recursive
 * subdivision down to nearly flat parts, independent of the kernel. */
void Subdivide(const BezPoint* c, BezPoint l0, BezPoint l1, int depth, PointList& out)
{
    // The sign tells on which side of the line a point lies, and zero means on it. The value is
    // the distance scaled by the length of l0 to l1, which cancels out in the ratio taken below.
    auto side = [&](BezPoint p) { return (l1.x - l0.x) * (p.y - l0.y) - (l1.y - l0.y) * (p.x - l0.x); };
    double s[4] = {side(c[0]), side(c[1]), side(c[2]), side(c[3])};
    // A cubic stays inside the hull of its control points, so four points strictly on one side
    // rule out a crossing. A zero does not count as a side, so parts that touch the line with a
    // control point are followed further.
    if ((s[0] > 0 && s[1] > 0 && s[2] > 0 && s[3] > 0) || (s[0] < 0 && s[1] < 0 && s[2] < 0 && s[3] < 0))
        return;
    double extent = std::max(std::fabs(c[3].x - c[0].x), std::fabs(c[3].y - c[0].y));
    // The largest offset, per axis, of the handles from the third points of the chord. When it is
    // zero the cubic is its chord run through evenly, so interpolating between the ends is exact.
    double bend = 0;
    for (int k = 1; k < 3; k++)
        bend = std::max(bend, std::max(std::fabs(c[k].x - (c[0].x + (c[3].x - c[0].x) * k / 3.0)),
                                       std::fabs(c[k].y - (c[0].y + (c[3].y - c[0].y) * k / 3.0))));
    // A part is final when it is both tiny and nearly flat, or practically straight at any size.
    // The depth limit guarantees an end to the recursion. The check on depth makes an almost
    // straight input split at least once unless it is tiny as well.
    if (depth > 40 || (extent < 1e-4 && bend < 1e-6) || (bend < 1e-9 && depth > 0)) {
        // An end exactly on the line is reported by itself, since the sign test below needs
        // strictly opposite signs. Two neighbouring parts share their split point, so such a
        // crossing can be listed twice. Callers may test for presence but not rely on the count.
        if (s[0] == 0)
            out.push_back(c[0]);
        if ((s[0] < 0 && s[3] > 0) || (s[0] > 0 && s[3] < 0)) {
            // The signed values change linearly along a flat part: with 3 at the start and -1 at
            // the end, u = 3 / 4.
            double u = s[0] / (s[0] - s[3]);
            out.push_back(P(c[0].x + u * (c[3].x - c[0].x), c[0].y + u * (c[3].y - c[0].y)));
        }
        if (s[3] == 0)
            out.push_back(c[3]);
        return;
    }
    // Repeated midpoints split the cubic at one half. The point mid lies on the curve and is
    // shared by both halves, so no stretch between them is lost.
    BezPoint m01 = bezMidPoint(c[0], c[1]), m12 = bezMidPoint(c[1], c[2]), m23 = bezMidPoint(c[2], c[3]);
    BezPoint m012 = bezMidPoint(m01, m12), m123 = bezMidPoint(m12, m23), mid = bezMidPoint(m012, m123);
    const BezPoint left[4] = {c[0], m01, m012, mid}, right[4] = {mid, m123, m23, c[3]};
    Subdivide(left, l0, l1, depth + 1, out);
    Subdivide(right, l0, l1, depth + 1, out);
}

// Samples the curve at 20001 parameters. The result can only be equal to or larger than the true
// distance, so a small value proves that the point is near the curve.
double DistanceToCurve(const PathPiece& q, BezPoint p)
{
    double best = 1e300;
    for (int i = 0; i <= 20000; i++)
        best = std::min(best, PointDistance(bezEvalCubicD(q.p, i / 20000.0), p));
    return best;
}

}  // namespace

TEST(PathPiecesCurveLine, TheDiagonalThroughTheBoxCornersCrossesThreeTimes)
{
    // The seed point stays in the list, hence four entries for three crossings. The line's own two
    // points lie outside the box of the curve, so finding anything shows that the prolonged chord
    // is used.
    PointList out{P(-7, -7)};
    ASSERT_TRUE(IntersectCurveWithLine(kS, StraightPiece(P(-3, -3), P(-1, -1)), out));
    ASSERT_EQ(out.size(), 4u);
    for (BezPoint expected : {P(0, 0), P(5, 5), P(10, 10)})
        EXPECT_TRUE(Contains(out, expected, 0.01)) << expected.x;
    /* The dispatcher takes either order. */
    PointList swapped;
    EXPECT_TRUE(IntersectPieces(StraightPiece(P(1, 1), P(2, 2)), kS, swapped));
    EXPECT_EQ(swapped.size(), 3u);
}

TEST(PathPiecesCurveLine, OnlyPointsOnTheCurve)
{
    // The arch has y = 120 * t * (1 - t), which equals 15 at two parameters placed evenly around
    // one half, so the two x values add up to 100. In the last row the line has slope 0.2 and
    // leaves the box at (5,30), while the curve is still far below it there.
    struct Case {
        const char* name;
        PathPiece line;
        std::vector<BezPoint> expected;
    } cases[] = {
        {"misses the box", StraightPiece(P(0, 50), P(1, 50)), {}},
        {"touches the top", StraightPiece(P(0, 30), P(1, 30)), {P(50, 30)}},
        {"crosses twice", StraightPiece(P(0, 15), P(1, 15)), {P(11.1091, 15), P(88.8909, 15)}},
        /* The chord line reaches far beyond the piece L itself. */
        {"vertical far away", StraightPiece(P(25, 500), P(25, 600)), {P(25, 24.4553)}},
        /* Within the box, but not through the curve. */
        {"through a box corner only", StraightPiece(P(0, 29), P(5, 30)), {}},
    };
    for (const Case& c : cases) {
        PointList out;
        EXPECT_EQ(IntersectCurveWithLine(kArch, c.line, out), !c.expected.empty()) << c.name;
        ASSERT_EQ(out.size(), c.expected.size()) << c.name;
        for (const BezPoint& e : c.expected)
            EXPECT_TRUE(Contains(out, e, 0.01)) << c.name << " " << e.x << "," << e.y;
    }
}

TEST(PathPiecesCurveLine, SeededPairsAgreeWithSubdivision)
{
    std::mt19937 rng(20481);
    std::uniform_real_distribution<double> coord(0.0, 100.0);
    std::uniform_real_distribution<double> wide(-50.0, 150.0);
    int withCrossings = 0;
    for (int i = 0; i < 2000; i++) {
        PathPiece q;
        for (BezPoint& p : q.p)
            p = P((float)coord(rng), (float)coord(rng)); /* as the host delivers them */
        PathPiece line = StraightPiece(P(wide(rng), wide(rng)), P(wide(rng), wide(rng)));
        // Straight pieces belong to the chord functions, and a line given by two points less than
        // a unit apart would be a poor definition of its direction.
        if (!PieceIsCurved(q) || PointDistance(line.p[0], line.p[3]) < 1)
            continue;
        PointList truth;
        Subdivide(q.p, line.p[0], line.p[3], 0, truth);
        PointList found;
        bool any = IntersectCurveWithLine(q, line, found);
        EXPECT_EQ(any, !found.empty());
        // The two lists are compared both ways instead of by size: here nothing may be missed, and
        // the loop after it allows no invented points. The sizes can differ because the
        // subdivision may list a shared split point twice.
        for (const BezPoint& t : truth)
            EXPECT_TRUE(Contains(found, t, 0.01)) << "pair " << i << " misses " << t.x << "," << t.y;
        /* Where the curve only grazes the line, within the kernel's 0.01,
         * the kernel reports the touch; such a point is still no farther
         * than twice that from either. A phantom is farther by whole units. */
        for (const BezPoint& f : found) {
            EXPECT_LT(DistanceToCurve(q, f), 0.02) << "pair " << i << " truth " << truth.size() << " found "
                                                   << found.size() << " at " << f.x << "," << f.y;
            // Perpendicular distance from the infinite line. The found point may lie outside the
            // two points that define it, so the distance to the segment would be wrong here.
            double off = std::fabs((line.p[3].x - line.p[0].x) * (f.y - line.p[0].y) -
                                   (line.p[3].y - line.p[0].y) * (f.x - line.p[0].x)) /
                         PointDistance(line.p[0], line.p[3]);
            EXPECT_LT(off, 0.02) << "pair " << i;
        }
        withCrossings += !truth.empty();
    }
    EXPECT_GT(withCrossings, 500);
}

/* ------------------------------------------------------ prolonged paths */

TEST(PathPiecesExtended, BoundaryIsProlongedAtBothEndsOnly)
{
    // The ray is itself taken as an infinite line, which is why crossings at x = 150 or 450 are
    // expected although it ends at 100. In the three piece case the first line falls 40 over 50
    // units and so reaches y = 0 at 150 - 25 = 125, the last falls 40 over 100 and reaches it at
    // 400 + 50 = 450.
    const PathPiece ray = StraightPiece(P(0, 0), P(100, 0));
    struct Case {
        const char* name;
        std::vector<PathAnchor> boundary;
        std::vector<BezPoint> expected;
    } cases[] = {
        {"one straight piece, beyond its start", {Corner(150, 20), Corner(150, 60)}, {P(150, 0)}},
        {"one straight piece, beyond its end", {Corner(150, 60), Corner(150, 20)}, {P(150, 0)}},
        /* The first piece's line meets y = 0 before its start, the last
         * piece's after its end; the middle piece is parallel. */
        {"three pieces",
         {Corner(150, 20), Corner(200, 60), Corner(300, 60), Corner(400, 20)},
         {P(125, 0), P(450, 0)}},
        {"zigzag",
         {Corner(150, 20), Corner(150, 40), Corner(250, 40), Corner(250, 20)},
         {P(150, 0), P(250, 0)}},
        {"middle piece crossing", {Corner(50, 20), Corner(60, -20), Corner(70, -40)}, {P(55, 0)}},
        {"middle piece only prolonged", {Corner(50, 40), Corner(60, 20), Corner(70, 30), Corner(70, 60)}, {}},
        /* A curved end: its tangent is prolonged, not its curve. */
        {"curved last piece", {Corner(150, 60), Smooth({150, 20}, {150, 40}, {150, 20})}, {P(150, 0)}},
    };
    // A first piece is prolonged only backwards and a last one only forwards. In the row "middle
    // piece only prolonged" the lines meet y = 0 at parameters 2, -2 and -1 for first, middle and
    // last, so none counts.
    for (const Case& c : cases) {
        PointList out;
        EXPECT_EQ(IntersectWithExtendedPath(ray, Pieces(c.boundary), out), !c.expected.empty()) << c.name;
        ASSERT_EQ(out.size(), c.expected.size()) << c.name;
        for (const BezPoint& e : c.expected)
            EXPECT_TRUE(Contains(out, e, 1e-3)) << c.name << " " << e.x;
    }
}

TEST(PathPiecesExtended, CurvedFirstPieceReachesBackAlongItsTangent)
{
    /* An arch standing on x = 150..250 above the ray, its start tangent
     * pointing up-right from (150, 20): prolonged back it meets y = 0 at 140. */
    PieceList boundary =
        Pieces({Smooth({150, 20}, {150, 20}, {160, 40}), Smooth({250, 20}, {240, 40}, {250, 20})});
    // The arch's control points all have y of 20 or more, so the curve itself cannot meet the ray
    // and both results come from tangents. The end tangent runs from (240,40) to (250,20) and goes
    // on to (260,0).
    PointList out;
    EXPECT_TRUE(IntersectWithExtendedPath(StraightPiece(P(0, 0), P(100, 0)), boundary, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(Contains(out, P(140, 0), 1e-3));
    EXPECT_TRUE(Contains(out, P(260, 0), 1e-3));
}

TEST(PathPiecesPaths, ProlongationKindsAndTheSamePath)
{
    // The target runs from x = 0 to 100. The wall stands before its start, the far one after its
    // end and the third across it. A crossing outside the target counts only when the kind
    // prolongs that end, while one inside needs no prolongation.
    PieceList target = Pieces({Corner(0, 0), Corner(100, 0)});
    PieceList wall = Pieces({Corner(-30, -10), Corner(-30, 10)});
    PieceList far = Pieces({Corner(150, -10), Corner(150, 10)});
    PieceList across = Pieces({Corner(40, -10), Corner(40, 10)});
    struct Case {
        int kind;
        const PieceList* boundary;
        std::vector<BezPoint> expected;
    } cases[] = {
        {EXTEND_NONE, &wall, {}},           {EXTEND_BEFORE_START, &wall, {P(-30, 0)}},
        {EXTEND_AFTER_END, &wall, {}},      {EXTEND_AFTER_END, &far, {P(150, 0)}},
        {EXTEND_BEFORE_START, &far, {}},    {EXTEND_BOTH, &far, {P(150, 0)}},
        {EXTEND_NONE, &across, {P(40, 0)}},
    };
    for (const Case& c : cases) {
        PointList out;
        EXPECT_EQ(IntersectPaths(target, *c.boundary, out, c.kind), !c.expected.empty()) << c.kind;
        ASSERT_EQ(out.size(), c.expected.size()) << c.kind;
        for (const BezPoint& e : c.expected)
            EXPECT_TRUE(Contains(out, e, 1e-4)) << c.kind;
    }

    /* A path crossing itself: the joints go, the real crossing stays. */
    PieceList loop = Pieces({Corner(0, 0), Corner(100, 0), Corner(100, 50), Corner(50, 50), Corner(50, -50)});
    // The last piece comes down along x = 50 and cuts the first at (50,0). Pieces that follow each
    // other always meet at their common anchor, and those meetings must not be reported as
    // crossings.
    PointList self;
    EXPECT_TRUE(IntersectPaths(loop, loop, self, EXTEND_NONE));
    EXPECT_TRUE(Contains(self, P(50, 0), 1e-4));
    for (BezPoint joint : {P(100, 0), P(100, 50), P(50, 50)})
        EXPECT_FALSE(Contains(self, joint, 1e-4)) << joint.x << "," << joint.y;
    // A simple corner has only its joint at (100,0), so the answer must be false.
    PieceList corner = Pieces({Corner(0, 0), Corner(100, 0), Corner(100, 50)});
    PointList none;
    EXPECT_FALSE(IntersectPaths(corner, corner, none, EXTEND_NONE));
}

TEST(PathPiecesPaths, ClassifyPointsAgainstAPathAndItsProlongations)
{
    // The kinds are 1 on the path, 2 before its start, 3 after its end and 0 for the rest. The
    // last piece rises from (100,0), so (100,-20) is on its line but behind it, and only the first
    // piece is prolonged backwards. The point (10,20) lies on the start tangent between anchor and
    // handle, which is neither on the curve nor before it.
    PieceList straight = Pieces({Corner(0, 0), Corner(100, 0), Corner(100, 50)});
    PieceList curved = Pieces({Smooth({0, 0}, {0, 0}, {20, 40}), Smooth({100, 0}, {80, 40}, {100, 0})});
    struct Case {
        const char* name;
        const PieceList* path;
        BezPoint point;
        int kind;
    } cases[] = {
        {"on first", &straight, P(40, 0), 1},      {"on last", &straight, P(100, 20), 1},
        {"before start", &straight, P(-40, 0), 2}, {"after end", &straight, P(100, 90), 3},
        {"elsewhere", &straight, P(40, 9), 0},     {"last piece line below", &straight, P(100, -20), 0},
        {"on curve", &curved, P(50, 30), 1},       {"before curve", &curved, P(-10, -20), 2},
        {"after curve", &curved, P(110, -20), 3},  {"on tangent inside", &curved, P(10, 20), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyPointOnPieces(c.point, *c.path), c.kind) << c.name;
}

TEST(PathPiecesPaths, FindPointMatchesWithinTheStep)
{
    // The first match wins, not the closest: (2, 2.000009) is only 0.000009 away and precedes the
    // exact point, so the index is 1. For 2.00002 the gaps are 0.000011 and 0.00002, both beyond
    // the step of 0.00001, and the end iterator comes back. Starting at index 2 passes over the
    // near match.
    PointList points{P(1, 1), P(2, 2.000009), P(2, 2)};
    EXPECT_EQ(FindPoint(points.begin(), points.end(), P(2, 2)) - points.begin(), 1);
    EXPECT_EQ(FindPoint(points.begin(), points.end(), P(2, 2.00002)) - points.begin(), 3);
    EXPECT_EQ(FindPoint(points.begin() + 2, points.end(), P(2, 2)) - points.begin(), 2);
}

namespace {

/* The prolonged-path crossings as the rule states them, piece by piece with
 * every kernel call made: what the box test before the calls must not
 * change, in content or order. */
PointList ExtendedByTheRule(const PathPiece& x, const PieceList& b)
{
    PointList out;
    for (size_t i = 0; i < b.pieces.size(); i++) {
        const PathPiece& piece = b.pieces[i];
        bool isFirst = i == 0, isLast = i + 1 == b.pieces.size();
        PointList local;
        // Straight pieces are met as infinite lines here, so the list can hold points outside the
        // piece. The parameter test below sorts them out.
        IntersectPieces(x, piece, local);
        for (const BezPoint& p : local) {
            double t = PieceParameter(p, piece);
            // Crossings with a curved middle piece already lie on the curve and are kept without
            // looking at the parameter, which can be 0 for points it cannot place. For the others
            // the range is open backwards on the first piece and forwards on the last. A lone
            // piece is both, so any parameter passes.
            bool keep = PieceIsCurved(piece) && !isFirst && !isLast;
            keep = keep || (isFirst && t <= 1) || (isLast && t >= 0) || (t >= 0 && t <= 1);
            if (keep)
                out.push_back(p);
        }
        // A curved first piece adds at most one point from its tangent, and only from before the
        // start. If x meets the tangent line more than once, just the last entry of the list is
        // considered. The order of these blocks fixes the order of the output, which the test
        // compares index by index.
        if (PieceIsCurved(piece) && isFirst) {
            PointList along;
            IntersectPieces(x, StartTangent(piece), along);
            if (!along.empty() && PieceParameter(along.back(), StartTangent(piece)) < 0)
                out.push_back(along.back());
        }
        // The mirror case at the end, where only parameters above 1 count. A lone curved piece
        // goes through both blocks and can gain a point at either end.
        if (PieceIsCurved(piece) && isLast) {
            PointList along;
            IntersectPieces(x, EndTangent(piece), along);
            if (!along.empty() && PieceParameter(along.back(), EndTangent(piece)) > 1)
                out.push_back(along.back());
        }
    }
    return out;
}

}  // namespace

TEST(PathPiecesExtended, LongBoundariesGiveTheSameCrossingsInTheSameOrder)
{
    std::mt19937 rng(1048);
    std::uniform_real_distribution<float> jitter(-8.0f, 8.0f);
    std::uniform_int_distribution<int> kind(0, 2);
    std::vector<PathAnchor> anchors;
    // The 301 anchors zigzag from x = 0 to 900. With the jitter each y stays between 12 and 28 in
    // size and changes sign at every step, so each piece has to cross y = 0. About a third get
    // handles, which mixes curved and straight pieces.
    for (int i = 0; i <= 300; i++) {
        float x = i * 3.0f, y = (i % 2 ? 20.0f : -20.0f) + jitter(rng);
        if (kind(rng) == 0)
            anchors.push_back(Smooth({x, y}, {x - 1.5f, y + jitter(rng)}, {x + 1.5f, y + jitter(rng)}));
        else
            anchors.push_back(Corner(x, y));
    }
    PieceList boundary = Pieces(anchors);
    // The range reaches 50 units past both ends of the boundary, so the prolonged first and last
    // pieces can come into play too.
    std::uniform_real_distribution<double> coord(-50.0, 950.0);
    int crossings = 0;
    for (int i = 0; i < 60; i++) {
        // Odd rounds use a straight x and even ones a curve, so both kinds meet the long boundary.
        PathPiece x =
            i % 2 ? StraightPiece(P(coord(rng), -60), P(coord(rng), 60))
                  : PathPiece{{P(coord(rng), -40), P(coord(rng), 80), P(coord(rng), -80), P(coord(rng), 40)}};
        PointList fast;
        IntersectWithExtendedPath(x, boundary, fast);
        PointList rule = ExtendedByTheRule(x, boundary);
        // Equal sizes are asserted first because the loop indexes both lists together. The
        // tolerance of 0 there is meant: skipping calls that find nothing may save time but must
        // not alter a single coordinate or the order.
        ASSERT_EQ(fast.size(), rule.size()) << "x " << i;
        for (size_t k = 0; k < fast.size(); k++)
            EXPECT_TRUE(Near(fast[k], rule[k], 0)) << "x " << i << " crossing " << k;
        crossings += (int)fast.size();
    }
    // Two empty lists would also agree, so the rounds must produce more than one crossing each on
    // average.
    EXPECT_GT(crossings, 60);
}
