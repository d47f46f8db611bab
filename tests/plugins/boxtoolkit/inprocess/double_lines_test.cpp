// Double lines of the selected paths found and cleaned up in process: the
// records of small drawings (identical, half overlapping, too short,
// parallel, a path over itself, a rectangle drawn twice, paths inside a
// group and a compound path, curves), the paths left by the cleanup, the
// question after a check, paths the cleanup must not cut, and on seeded
// dies the records against an all-pairs computation of this test's own and
// the cleaned drawing against the original, sample by sample.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "crevo_fixture.h"
#include "plugins/boxtoolkit/ui/DoubleLines.h"
#include "support/seeded_die.h"

namespace dltest {

using standin::Art;
using standin::DocumentBuilder;
using standin::PathSegment;

using Pt = AIRealPoint;

// ---- Geometry of this test's own, in long double ---------------------------------

struct Seg {
    // c[0] and c[3] are the anchors, c[1] and c[2] the handles between them. For a straight
    // segment Eval and DistanceTo read only the two anchors.
    Pt c[4];
    bool straight;
};

// A straight segment is evaluated linearly, so t is the fraction of its length. The cubic formula
// with the handles on the anchors would draw the same line at another pace: at t = 0.25 it has
// covered 0.15625 of the length, not 0.25.
Pt Eval(const Seg& s, long double t)
{
    if (s.straight)
        return Pt{double(s.c[0].h + (s.c[3].h - s.c[0].h) * t), double(s.c[0].v + (s.c[3].v - s.c[0].v) * t)};
    long double u = 1 - t;
    // The Bernstein weights add up to 1 for every t; at t = 0.5 they are 0.125, 0.375, 0.375 and
    // 0.125.
    long double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    return Pt{double(a * s.c[0].h + b * s.c[1].h + d * s.c[2].h + e * s.c[3].h),
              double(a * s.c[0].v + b * s.c[1].v + d * s.c[2].v + e * s.c[3].v)};
}

// One operand is widened before the subtraction, so the difference itself is formed in long double
// and not merely converted afterwards.
long double Dist(Pt a, Pt b)
{
    return hypotl((long double)a.h - b.h, (long double)a.v - b.v);
}

// Distance from the point to the segment: exact for a line, dense samples
// refined around the best one for a cubic.
long double DistanceTo(const Seg& s, Pt p)
{
    if (s.straight) {
        long double dx = s.c[3].h - s.c[0].h, dy = s.c[3].v - s.c[0].v;
        long double len2 = dx * dx + dy * dy;
        // t is the foot of the perpendicular as a fraction of the segment. A segment of zero
        // length takes t = 0, which avoids a division by zero and gives the distance to its start.
        long double t = len2 > 0 ? ((p.h - s.c[0].h) * dx + (p.v - s.c[0].v) * dy) / len2 : 0;
        // Clamping makes a point beyond an end measure to that end. For a line from (0, 0) to (10,
        // 0) the point (13, 4) has t = 1.3, is clamped to 1 and gets the distance 5.
        t = std::max<long double>(0, std::min<long double>(1, t));
        return Dist(Eval(s, t), p);
    }
    // 401 samples find the neighbourhood of the nearest point first, because the distance to a
    // cubic can have several local minima and a search over the whole range could settle in the
    // wrong one.
    long double best = 1e300, bestT = 0;
    for (int i = 0; i <= 400; ++i) {
        long double d = Dist(Eval(s, i / 400.0L), p);
        if (d < best) {
            best = d;
            bestT = i / 400.0L;
        }
    }
    // The bracket reaches one sample step, 1/400 = 0.0025, to either side of the best sample and
    // is kept within 0 to 1, so the refinement cannot leave the curve at its ends.
    long double lo = std::max<long double>(0, bestT - 0.0025L),
                hi = std::min<long double>(1, bestT + 0.0025L);
    // Each round of this ternary search drops a third of the bracket. After 60 rounds a width of
    // 0.005 has shrunk to about 1.4e-13 in t.
    for (int i = 0; i < 60; ++i) {
        long double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (Dist(Eval(s, m1), p) < Dist(Eval(s, m2), p))
            hi = m2;
        else
            lo = m1;
    }
    // Taking the smaller value means that the refinement can never give a worse result than the
    // best sample, even if the distance has no single minimum inside the bracket.
    return std::min(best, Dist(Eval(s, (lo + hi) / 2), p));
}

// The box is taken over all four control points. A cubic stays within their convex hull, so the
// box holds the whole curve, though it may be larger than the curve needs.
void BoxOf(const Seg& s, double* l, double* b, double* r, double* t)
{
    *l = *r = s.c[0].h;
    *b = *t = s.c[0].v;
    for (const Pt& p : s.c) {
        *l = std::min(*l, p.h);
        *r = std::max(*r, p.h);
        *b = std::min(*b, p.v);
        *t = std::max(*t, p.v);
    }
}

// A cheap test ahead of the sampled distances. Boxes that touch or lie exactly the margin apart
// still meet, and a box without width or height works too, which ExpectDrawnOnce uses to pass a
// single point as a segment.
bool BoxesMeet(const Seg& a, const Seg& b, double margin)
{
    double al, ab, ar, at, bl, bb, br, bt;
    BoxOf(a, &al, &ab, &ar, &at);
    BoxOf(b, &bl, &bb, &br, &bt);
    return al - margin <= br && bl - margin <= ar && ab - margin <= bt && bb - margin <= at;
}

// Whether the two segments lie on one another over at least 2 points:
// straight ones by collinearity and the overlap of their projections,
// anything curved by dense samples of each within 0.01 of the other.
bool Overlaps(const Seg& a, const Seg& b)
{
    // The margin of 0.02 is wider than the 0.01 tolerance below, so this early exit cannot drop a
    // pair that the exact tests would accept.
    if (!BoxesMeet(a, b, 0.02))
        return false;
    if (a.straight && b.straight) {
        long double dx = a.c[3].h - a.c[0].h, dy = a.c[3].v - a.c[0].v, len = hypotl(dx, dy);
        // A segment of zero length has no direction to project on and could not cover 2 points
        // anyway; the return also keeps len out of the divisions below.
        if (len == 0)
            return false;
        // The perpendicular distance to the endless line through a. When both ends of b are within
        // 0.01 of that line, everything between them is as well, so two checks are enough.
        auto off = [&](Pt p) { return fabsl(((p.h - a.c[0].h) * dy - (p.v - a.c[0].v) * dx) / len); };
        if (off(b.c[0]) > 0.01 || off(b.c[3]) > 0.01)
            return false;
        // The position along a in points, measured from its start. With a from 0 to 100 and b from
        // 50 to 150 the shared range is 50 to 100, so 50 points count as an overlap; with b from
        // 98.5 to 200 only 1.5 are left, which is too short.
        auto along = [&](Pt p) { return ((p.h - a.c[0].h) * dx + (p.v - a.c[0].v) * dy) / len; };
        long double lo = std::max<long double>(0, std::min(along(b.c[0]), along(b.c[3])));
        long double hi = std::min<long double>(len, std::max(along(b.c[0]), along(b.c[3])));
        // Segments on the same line that do not reach each other give a negative difference here
        // and so fail the same comparison.
        return hi - lo >= 2;
    }
    // The longest unbroken run of samples of x on y, as the distance
    // between its first and last sample.
    auto span = [](const Seg& x, const Seg& y) {
        long double longest = 0;
        bool inRun = false;
        Pt first{0, 0};
        for (int i = 0; i <= 400; ++i) {
            Pt p = Eval(x, i / 400.0L);
            if (DistanceTo(y, p) <= 0.01) {
                if (!inRun)
                    first = p;
                inRun = true;
                // The length of a run is the straight distance from its first sample, not the arc
                // length. The maximum is kept at every sample because that distance can shrink
                // again where the curve bends back.
                longest = std::max(longest, Dist(first, p));
            } else {
                inRun = false;
            }
        }
        return longest;
    };
    // Both directions have to reach 2 points, which makes the result for curved segments
    // independent of the order of the arguments.
    return span(a, b) >= 2 && span(b, a) >= 2;
}

// ---- Document helpers --------------------------------------------------------------

std::vector<Seg> SegmentsOf(const Art* path)
{
    std::vector<Seg> out;
    const size_t n = path->segments.size();
    // Without this return an open path with no anchors would compute n - 1 in an unsigned type and
    // wrap round to a huge count.
    if (n == 0)
        return out;
    // A closed path has one more segment, from the last anchor back to the first; the modulo below
    // supplies its end. Four anchors give four segments when closed and three when open.
    const size_t count = path->closed ? n : n - 1;
    for (size_t i = 0; i < count; ++i) {
        const PathSegment& a = path->segments[i];
        const PathSegment& b = path->segments[(i + 1) % n];
        // As the host hands them out: single precision.
        auto f = [](Pt p) { return Pt{double(float(p.h)), double(float(p.v))}; };
        // A segment runs from an anchor along its out handle to the in handle of the next anchor.
        // Segment i therefore starts at anchor i, which the seeded test relies on when it compares
        // its indices with segStart.
        Seg s{{f(a.p), f(a.out), f(b.in), f(b.p)}, false};
        // Straight means that both handles coincide exactly with their own anchors, compared after
        // the rounding to single precision. A segment whose handles merely lie on the line between
        // the anchors counts as curved.
        s.straight =
            s.c[1].h == s.c[0].h && s.c[1].v == s.c[0].v && s.c[2].h == s.c[3].h && s.c[2].v == s.c[3].v;
        out.push_back(s);
    }
    return out;
}

// Walks the tree depth first and appends in document order without clearing the vector, so one
// vector can gather several layers. The order matters to the seeded test, which numbers the paths
// by it.
void CollectLivePaths(const Art* art, std::vector<const Art*>* out)
{
    // Disposed art is left out together with everything below it.
    if (art->disposed)
        return;
    if (art->type == kAIPathArt)
        out->push_back(art);
    for (const Art* child = art->firstChild; child; child = child->next)
        CollectLivePaths(child, out);
}

// Takes in every top layer, hidden ones too, so tests that draw several cases into one document
// use it to deselect what earlier cases left.
std::vector<const Art*> LivePaths(standin::Document& doc)
{
    std::vector<const Art*> out;
    for (standin::Layer* layer : doc.TopLayers())
        CollectLivePaths(layer->group, &out);
    return out;
}

std::vector<Pt> AnchorsOf(const Art* path)
{
    std::vector<Pt> out;
    for (const PathSegment& s : path->segments)
        out.push_back(s.p);
    return out;
}

// %g prints six significant digits, so an anchor cut at 20.0000001 still reads 20. Texts can thus
// be compared where the coordinates themselves might differ in the last bits.
std::string Describe(const std::vector<Pt>& points)
{
    std::string text;
    char buffer[64];
    for (const Pt& p : points) {
        snprintf(buffer, sizeof buffer, "(%g, %g)", p.h, p.v);
        text += buffer;
    }
    return text;
}

// An open path as text, read from whichever end gives the lesser text, so
// that a stretch reads the same whichever way it was drawn.
std::string Unordered(std::vector<Pt> points, bool closed)
{
    // Closed paths keep the order of their anchors and get a suffix, so a closed path never equals
    // an open one through the same points.
    if (closed)
        return Describe(points) + " closed";
    std::string forward = Describe(points);
    std::reverse(points.begin(), points.end());
    // The lesser text is the lesser string, not the smaller coordinate. Any fixed choice would do:
    // (50, 0)(0, 0) and (0, 0)(50, 0) both come out as (0, 0)(50, 0).
    return std::min(forward, Describe(points));
}

// Every sample of the original segments, away from their anchors and from
// the ends of the live paths, lies on exactly one live path; every sample
// of a live path lies on an original segment.
void ExpectDrawnOnce(const std::vector<const Art*>& live, const std::vector<Seg>& original,
                     const std::vector<Pt>& originalAnchors)
{
    // kAway has to be clearly larger than kOn. Next to a cut two live paths end at the same point,
    // and a sample within 0.02 of both would be counted twice although nothing is drawn double
    // there.
    constexpr double kOn = 0.02, kAway = 0.1;
    std::vector<std::vector<Seg>> liveSegments;
    // The ends to keep away from are the original anchors and, added below, every anchor of the
    // live paths, which includes the new ones made by cuts.
    std::vector<Pt> ends = originalAnchors;
    for (const Art* path : live) {
        liveSegments.push_back(SegmentsOf(path));
        for (const PathSegment& s : path->segments) {
            ASSERT_TRUE(std::isfinite(s.p.h) && std::isfinite(s.p.v) && std::isfinite(s.in.h) &&
                        std::isfinite(s.in.v) && std::isfinite(s.out.h) && std::isfinite(s.out.v))
                << path->name;
            ends.push_back(s.p);
        }
        EXPECT_GE(path->segments.size(), 2u) << "a path of one anchor is left: " << Describe(AnchorsOf(path));
    }
    // Reporting stops after ten bad samples, so a lost or doubled stretch does not flood the log.
    int failures = 0;
    for (const Seg& seg : original)
        for (int i = 1; i < 40 && failures < 10; ++i) {
            Pt p = Eval(seg, i / 40.0L);
            bool nearEnd = false;
            for (const Pt& e : ends)
                nearEnd = nearEnd || Dist(e, p) < kAway;
            if (nearEnd)
                continue;
            int on = 0;
            for (const std::vector<Seg>& path : liveSegments)
                for (const Seg& s : path)
                    if (BoxesMeet(s, Seg{{p, p, p, p}, true}, kOn) && DistanceTo(s, p) <= kOn) {
                        ++on;
                        // The break leaves only the segments of this path, so a path counts once
                        // however many of its own segments pass through the point. A path that
                        // runs back over itself therefore still counts as one.
                        break;
                    }
            // Zero means that the cleanup lost the stretch, two or more that it is still drawn
            // double.
            if (on != 1) {
                ADD_FAILURE() << "(" << p.h << ", " << p.v << ") lies on " << on << " paths";
                ++failures;
            }
        }
    // The opposite direction: the cleanup must not have drawn anything new. The samples include
    // both ends of each segment, since a misplaced cut would show there first.
    for (size_t k = 0; k < live.size(); ++k)
        for (const Seg& s : liveSegments[k])
            for (int i = 0; i <= 10; ++i) {
                Pt p = Eval(s, i / 10.0L);
                bool onOriginal = false;
                for (const Seg& o : original)
                    if (!onOriginal && BoxesMeet(o, Seg{{p, p, p, p}, true}, kOn) && DistanceTo(o, p) <= kOn)
                        onOriginal = true;
                EXPECT_TRUE(onOriginal) << "(" << p.h << ", " << p.v << ") of "
                                        << Describe(AnchorsOf(live[k])) << " was not drawn before";
            }
}

class DoubleLines : public crevotest::CrevoTest {
protected:
    // The base class comes first because it loads the plug-in and starts the host; after that the
    // document gets the one layer that Line and Cubic draw on by default.
    void SetUp() override
    {
        CrevoTest::SetUp();
        doc = &standin::NewDocument(host);
        layer = DocumentBuilder(*doc).AddLayer("Die");
    }

public:
    // Public, like the helpers after it, because the drawing functions in the SmallDrawings table
    // reach the fixture through a DoubleLines reference, and a derived test class may not use
    // protected members that way.
    Art* Line(std::initializer_list<Pt> points, bool closed = false, Art* parent = nullptr)
    {
        DocumentBuilder b(*doc);
        Art* path =
            b.PathThrough(parent ? parent : layer->group, "L" + std::to_string(++made), points, closed);
        // Tint and width follow the running number, so neighbouring paths can be told apart by
        // their strokes. The first path gets tint 0.25 and width 2, the second 0.5 and 3; the pair
        // repeats after twelve paths.
        Stroke(path, 0.25f * (made % 4), 1 + made % 3);
        path->attributes |= kAIArtSelected;
        return path;
    }
    Art* Cubic(const Pt* c, Art* parent = nullptr)
    {
        DocumentBuilder b(*doc);
        Art* path =
            testsupport::SeededCubicPath(b, parent ? parent : layer->group, "C" + std::to_string(++made), c);
        Stroke(path, 0.5f, 1);
        path->attributes |= kAIArtSelected;
        return path;
    }
    static void Stroke(Art* path, float tint, float width)
    {
        path->strokePaint = true;
        path->stroke = AIColor{};
        path->stroke.kind = kAIGrayColor;
        path->stroke.tint = tint;
        path->strokeWidth = width;
    }
    DoubleLineList Detect()
    {
        DoubleLineList list;
        // The body may capture locals by reference because InMessage deletes the notifier before
        // it returns, so nothing holds on to them afterwards.
        InMessage([&] { DetectDoubleLines(&list); });
        return list;
    }
    ASErr CleanUp(DoubleLineList* list)
    {
        // Starts at -1 so that a message which never reached the body is not mistaken for a
        // successful cleanup.
        ASErr result = -1;
        InMessage([&] { result = CleanUpDoubleLines(list); });
        return result;
    }
    AIArtHandle H(const Art* art) const { return reinterpret_cast<AIArtHandle>(const_cast<Art*>(art)); }
    standin::Document* doc = nullptr;
    standin::Layer* layer = nullptr;
    int made = 0;
};

// ---- Small drawings ----------------------------------------------------------------

TEST_F(DoubleLines, IdenticalLinesGiveOneRecordAndOnePathWithTheFirstStroke)
{
    Art* first = Line({{0, 0}, {100, 0}});
    Art* second = Line({{0, 0}, {100, 0}});
    DoubleLineList list = Detect();
    ASSERT_EQ(1, list.Count());
    EXPECT_EQ(1, list.foundCount);
    const DoubleLineRecord& r = list[0];
    EXPECT_EQ(H(first), r.art[0]);
    EXPECT_EQ(H(second), r.art[1]);
    // segStart and segEnd are the numbers of the anchors at the two ends of the segment.
    EXPECT_EQ(0, r.segStart[0]);
    EXPECT_EQ(1, r.segEnd[0]);
    EXPECT_EQ(1, r.bothStraight);
    for (int k = 0; k < 2; ++k) {
        EXPECT_DOUBLE_EQ(0, r.tMin[k]);
        EXPECT_DOUBLE_EQ(1, r.tMax[k]);
    }
    EXPECT_EQ((std::vector<float>{0, 0, 100, 0}), (std::vector<float>{r.x0, r.y0, r.x1, r.y1}));

    // Copied before the cleanup, so the comparison does not depend on what the disposed path still
    // holds.
    const AIColor stroke = first->stroke;
    const float width = first->strokeWidth;
    ASSERT_EQ(0, CleanUp(&list));
    // Neither original survives: the stretch covers both paths completely, so each is removed, and
    // one new path with the first one's stroke takes their place.
    EXPECT_TRUE(first->disposed);
    EXPECT_TRUE(second->disposed);
    std::vector<const Art*> live = LivePaths(*doc);
    ASSERT_EQ(1u, live.size());
    EXPECT_EQ("(0, 0)(100, 0)", Describe(AnchorsOf(live[0])));
    EXPECT_FALSE(live[0]->closed);
    EXPECT_TRUE(live[0]->strokePaint);
    EXPECT_FALSE(live[0]->fillPaint);
    EXPECT_EQ(stroke.kind, live[0]->stroke.kind);
    EXPECT_EQ(stroke.tint, live[0]->stroke.tint);
    EXPECT_EQ(width, live[0]->strokeWidth);
    EXPECT_TRUE(live[0]->attributes & kAIArtSelected);
    EXPECT_EQ(0, list.Count());
}

// Drawings, the number of records, and the drawing after the cleanup.
struct CleanupCase {
    const char* name;
    std::function<void(DoubleLines&)> draw;
    int records;
    std::vector<std::vector<Pt>> after;  // open paths; empty: not checked beyond being drawn once
};

TEST_F(DoubleLines, SmallDrawings)
{
    const std::vector<CleanupCase> cases = {
        {"half overlapping lines",
         [](DoubleLines& t) {
             t.Line({{0, 0}, {100, 0}});
             t.Line({{50, 0}, {150, 0}});
         },
         1,
         {{{0, 0}, {50, 0}}, {{100, 0}, {150, 0}}, {{50, 0}, {100, 0}}}},
        {"an overlap of 1.5 points",
         [](DoubleLines& t) {
             t.Line({{0, 0}, {100, 0}});
             // The shared stretch runs from 98.5 to 100, which is 1.5 points and below the minimum
             // of 2.
             t.Line({{98.5, 0}, {200, 0}});
         },
         0,
         {}},
        {"parallel lines 3 points apart",
         [](DoubleLines& t) {
             t.Line({{0, 0}, {100, 0}});
             t.Line({{0, 3}, {100, 3}});
         },
         0,
         {}},
        {"a path over itself",
         [](DoubleLines& t) {
             // The second segment runs back over the first, yet no record is expected: segments
             // are compared only between different paths.
             t.Line({{0, 0}, {100, 0}, {50, 0}});
         },
         0,
         {}},
        {"a rectangle drawn twice",
         [](DoubleLines& t) {
             t.Line({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, true);
             // Each of the four sides lies on its copy, hence four records. Every side is then put
             // back as an open path of its own, so no closed rectangle is left.
             t.Line({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, true);
         },
         4,
         {{{0, 0}, {100, 0}}, {{0, 50}, {0, 0}}, {{100, 0}, {100, 50}}, {{100, 50}, {0, 50}}}},
        {"a polyline over the middle of a longer one",
         [](DoubleLines& t) {
             // Only the stretch from 20 to 60 is cut out. The piece behind it keeps its corner and
             // stays one path through (60, 0), (100, 0) and (100, 50).
             t.Line({{0, 0}, {100, 0}, {100, 50}});
             t.Line({{20, 0}, {60, 0}});
         },
         1,
         {{{0, 0}, {20, 0}}, {{20, 0}, {60, 0}}, {{60, 0}, {100, 0}, {100, 50}}}},
        {"three lines over one stretch",
         [](DoubleLines& t) {
             t.Line({{0, 0}, {100, 0}});
             t.Line({{40, 0}, {60, 0}});
             // Each of the three pairs overlaps, which makes three records. The pieces are not
             // listed here; only the drawn-once check applies to them.
             t.Line({{20, 0}, {80, 0}});
         },
         3,
         {}},
        {"a cut one thousandth from a segment's start",
         [](DoubleLines& t) {
             // The cut falls at t = 1/1000 of the long segment. The piece of one point before it
             // must remain as a path and not be dropped as a rounding error.
             t.Line({{0, 0}, {1000, 0}});
             t.Line({{1, 0}, {500, 0}});
         },
         1,
         {{{0, 0}, {1, 0}}, {{1, 0}, {500, 0}}, {{500, 0}, {1000, 0}}}},
    };
    for (const CleanupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one document. Earlier paths are deselected and the other layers hidden,
        // so that only the drawing of this case takes part in the detection.
        for (const Art* path : LivePaths(*doc))
            const_cast<Art*>(path)->attributes &= ~kAIArtSelected;
        layer = DocumentBuilder(*doc).AddLayer(c.name);
        for (standin::Layer* other : doc->TopLayers())
            if (other != layer)
                other->flags &= ~standin::kLayerVisible;
        c.draw(*this);
        std::vector<Seg> original;
        std::vector<Pt> anchors;
        std::vector<const Art*> before;
        CollectLivePaths(layer->group, &before);
        // Geometry is copied out before the cleanup, which disposes of paths and would leave
        // nothing to compare against.
        for (const Art* path : before) {
            for (const Seg& s : SegmentsOf(path))
                original.push_back(s);
            for (const Pt& p : AnchorsOf(path))
                anchors.push_back(p);
        }
        DoubleLineList list = Detect();
        EXPECT_EQ(c.records, list.Count());
        std::vector<std::string> drawnBefore;
        for (const Art* path : before)
            drawnBefore.push_back(Unordered(AnchorsOf(path), path->closed));
        std::sort(drawnBefore.begin(), drawnBefore.end());
        // Also called when the list is empty; that must succeed and, as checked below, leave the
        // drawing as it was.
        ASSERT_EQ(0, CleanUp(&list));
        EXPECT_EQ(0, list.Count());
        std::vector<const Art*> after;
        CollectLivePaths(layer->group, &after);
        std::vector<std::string> drawn;
        for (const Art* path : after)
            drawn.push_back(Unordered(AnchorsOf(path), path->closed));
        std::sort(drawn.begin(), drawn.end());
        // Without records the cleanup has nothing to do, so the drawing has to match its earlier
        // texts exactly. Both lists are sorted because the order of the paths is not part of the
        // expectation.
        if (c.records == 0) {
            EXPECT_EQ(drawnBefore, drawn);
        } else if (!c.after.empty()) {
            std::vector<std::string> expected;
            for (const std::vector<Pt>& points : c.after)
                expected.push_back(Unordered(points, false));
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(expected, drawn);
        }
        // Whatever the table says, every stretch is drawn once.
        ExpectDrawnOnce(after, original, anchors);
    }
}

TEST_F(DoubleLines, PathsInsideAGroupAndACompoundPathCount)
{
    DocumentBuilder b(*doc);
    Art* group = b.Group(layer->group, "Group", kAIArtSelected);
    Art* compound = b.CompoundPath(layer->group, "Compound", kAIArtSelected);
    Art* inGroup = Line({{0, 0}, {100, 0}}, false, group);
    Art* inCompound = Line({{20, 0}, {80, 0}}, false, compound);
    DoubleLineList list = Detect();
    ASSERT_EQ(1, list.Count());
    // The records name the paths themselves and not the group or compound path around them.
    EXPECT_EQ(H(inGroup), list[0].art[0]);
    EXPECT_EQ(H(inCompound), list[0].art[1]);
}

// A cubic with its copy and with the part of it between 0.3 and 0.8, and a
// cubic with its first half, which the cleanup cuts at t = 0.
TEST_F(DoubleLines, CurvesOverlapOnceAndAreDrawnOnceAfterwards)
{
    const Pt arch[4] = {{0, 0}, {30, 60}, {70, 60}, {100, 0}};
    struct Case {
        const char* name;
        double t0, t1;
    } cases[] = {{"copy", 0, 1}, {"middle", 0.3, 0.8}, {"first half", 0, 0.5}};
    double x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Art* path : LivePaths(*doc))
            const_cast<Art*>(path)->attributes &= ~kAIArtSelected;
        layer = DocumentBuilder(*doc).AddLayer(c.name);
        Pt whole[4], part[4];
        for (int i = 0; i < 4; ++i)
            whole[i] = Pt{arch[i].h + x, arch[i].v};
        // The arch is 100 wide, so steps of 200 keep the cases from lying over one another.
        x += 200;
        testsupport::SeededSubCubic(whole, c.t0, c.t1, part);
        Cubic(whole);
        Cubic(part);
        std::vector<const Art*> before;
        CollectLivePaths(layer->group, &before);
        std::vector<Seg> original;
        std::vector<Pt> anchors;
        for (const Art* path : before) {
            for (const Seg& s : SegmentsOf(path))
                original.push_back(s);
            for (const Pt& p : AnchorsOf(path))
                anchors.push_back(p);
        }
        DoubleLineList list = Detect();
        ASSERT_EQ(1, list.Count());
        EXPECT_EQ(0, list[0].bothStraight);
        // The ranges are parameters on each path's own segment. In the middle case the shared
        // stretch is 0.3 to 0.8 on the whole curve but 0 to 1 on the part, since the part consists
        // of nothing else.
        EXPECT_NEAR(c.t0, list[0].tMin[0], 1e-3);
        EXPECT_NEAR(c.t1, list[0].tMax[0], 1e-3);
        EXPECT_NEAR(0, list[0].tMin[1], 1e-3);
        EXPECT_NEAR(1, list[0].tMax[1], 1e-3);
        ASSERT_EQ(0, CleanUp(&list));
        std::vector<const Art*> after;
        CollectLivePaths(layer->group, &after);
        ExpectDrawnOnce(after, original, anchors);
    }
}

TEST_F(DoubleLines, TheQuestionComesAfterACheckAndNoKeepsTheRecords)
{
    Line({{0, 0}, {100, 0}});
    Line({{0, 0}, {100, 0}});
    DoubleLineList list;
    int32_t answer = -1;
    // With no check before it the question is not put: the call returns 0 and no alert appears.
    InMessage([&] { EXPECT_EQ(0, AskPendingDoubleLineQuestion(&list)); });
    EXPECT_TRUE(standin::Dialogs(host).Alerts().empty());

    InMessage([&] { EXPECT_EQ(1, DetectDoubleLinesForCheck(&list)); });
    EXPECT_TRUE(DoubleLineQuestionPending());
    // The answer has to be queued before the call that shows the alert. 0 stands for No here and 1
    // for Yes further down.
    standin::Dialogs(host).QueueAlertAnswer(0);
    InMessage([&] { answer = AskPendingDoubleLineQuestion(&list); });
    // After No the return value is the number of records still in the list, here one, and both
    // paths are untouched.
    EXPECT_EQ(1, answer);
    ASSERT_EQ(1u, standin::Dialogs(host).Alerts().size());
    EXPECT_EQ(kDoubleLineQuestion, standin::Dialogs(host).Alerts()[0].TextUtf8());
    EXPECT_EQ(1, list.Count());
    EXPECT_EQ(2u, LivePaths(*doc).size());
    EXPECT_FALSE(DoubleLineQuestionPending());
    // Asked once only.
    InMessage([&] { answer = AskPendingDoubleLineQuestion(&list); });
    // The result is 0 although the list still holds its record, because the pending mark was used
    // up by the first question.
    EXPECT_EQ(0, answer);
    EXPECT_EQ(1u, standin::Dialogs(host).Alerts().size());

    // Yes cleans up and empties the list; a check that found nothing asks
    // nothing.
    InMessage([&] { DetectDoubleLinesForCheck(&list); });
    standin::Dialogs(host).QueueAlertAnswer(1);
    InMessage([&] { answer = AskPendingDoubleLineQuestion(&list); });
    EXPECT_EQ(0, answer);
    EXPECT_EQ(0, list.Count());
    EXPECT_EQ(1u, LivePaths(*doc).size());
    InMessage([&] { EXPECT_EQ(0, DetectDoubleLinesForCheck(&list)); });
    InMessage([&] { answer = AskPendingDoubleLineQuestion(&list); });
    EXPECT_EQ(0, answer);
    // Two alerts in total, one answered No and one Yes; the check that found nothing added none.
    EXPECT_EQ(2u, standin::Dialogs(host).Alerts().size());
}

// Paths of a placed design, locked paths and paths on a locked layer keep
// their anchors: the other side alone loses the stretch; two such sides
// leave the record in the list.
TEST_F(DoubleLines, ProtectedPathsAreNeverCut)
{
    struct Case {
        const char* name;
        std::function<void(Art*)> protect;
    } cases[] = {
        {"locked", [](Art* a) { a->attributes |= kAIArtLocked; }},
        {"placed design", [](Art* a) { a->tags["QPF_CG_MvdType"] = "die"; }},
        {"locked layer", [](Art* a) { a->layer->flags &= ~standin::kLayerEditable; }},
    };
    for (const Case& c : cases)
        for (int protectedSides : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + (protectedSides == 2 ? ", both" : ", second"));
            for (const Art* path : LivePaths(*doc))
                const_cast<Art*>(path)->attributes &= ~kAIArtSelected;
            standin::Layer* mine = DocumentBuilder(*doc).AddLayer(c.name);
            // The path to be protected gets a layer of its own, so that locking the layer does not
            // also protect the other side. When both sides are to be protected, both paths go on
            // this layer.
            standin::Layer* theirs = DocumentBuilder(*doc).AddLayer(std::string(c.name) + " kept");
            Art* free = Line({{0, 0}, {100, 0}}, false, protectedSides == 2 ? theirs->group : mine->group);
            Art* kept = Line({{20, 0}, {80, 0}}, false, theirs->group);
            DoubleLineList list = Detect();
            ASSERT_EQ(1, list.Count());
            // Protection is applied after the detection, so the record exists already and it is
            // the cleanup that has to respect it.
            c.protect(kept);
            if (protectedSides == 2)
                c.protect(free);
            ASSERT_EQ(0, CleanUp(&list));
            EXPECT_FALSE(kept->disposed);
            EXPECT_EQ("(20, 0)(80, 0)", Describe(AnchorsOf(kept)));
            std::vector<const Art*> live;
            CollectLivePaths(mine->group, &live);
            CollectLivePaths(theirs->group, &live);
            std::vector<std::string> drawn;
            for (const Art* path : live)
                drawn.push_back(Unordered(AnchorsOf(path), path->closed));
            std::sort(drawn.begin(), drawn.end());
            if (protectedSides == 1) {
                // The protected path keeps its stretch from 20 to 80 and the free one is split
                // into 0 to 20 and 80 to 100, so nothing is double and the record is gone.
                EXPECT_EQ(0, list.Count());
                std::vector<std::string> expected = {Unordered({{0, 0}, {20, 0}}, false),
                                                     Unordered({{20, 0}, {80, 0}}, false),
                                                     Unordered({{80, 0}, {100, 0}}, false)};
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(expected, drawn);
            } else {
                // With neither side open to cutting, the cleanup still returns 0, leaves the
                // drawing alone and keeps the record.
                EXPECT_EQ(1, list.Count());
                std::vector<std::string> expected = {Unordered({{0, 0}, {100, 0}}, false),
                                                     Unordered({{20, 0}, {80, 0}}, false)};
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(expected, drawn);
            }
            mine->flags &= ~standin::kLayerVisible;
            theirs->flags &= ~standin::kLayerVisible;
            // The locked layer case cleared this flag on the layer; it is set again once the
            // checks are done.
            theirs->flags |= standin::kLayerEditable;
        }
}

TEST_F(DoubleLines, NewPathsOfAnUnstrokedPathAreBlackOnePointWide)
{
    Art* first = Line({{0, 0}, {100, 0}});
    Line({{0, 0}, {100, 0}});
    // Switched off after drawing, so the first path of the record has no stroke to pass on. The
    // second path's gray stroke is not used instead; the new path gets the default checked below.
    first->strokePaint = false;
    DoubleLineList list = Detect();
    ASSERT_EQ(0, CleanUp(&list));
    std::vector<const Art*> live = LivePaths(*doc);
    ASSERT_EQ(1u, live.size());
    EXPECT_TRUE(live[0]->strokePaint);
    EXPECT_EQ(kAIFourColor, live[0]->stroke.kind);
    EXPECT_EQ(0, live[0]->stroke.four.cyan);
    EXPECT_EQ(0, live[0]->stroke.four.magenta);
    EXPECT_EQ(0, live[0]->stroke.four.yellow);
    EXPECT_EQ(1, live[0]->stroke.four.black);
    EXPECT_EQ(1, live[0]->strokeWidth);
    EXPECT_FALSE(live[0]->strokeOverprint);
}

TEST_F(DoubleLines, AFailingHostCallStopsTheCleanupAndKeepsTheRest)
{
    // Two pairs 50 points apart, so the records are independent of each other and one can fail
    // without touching the other.
    Line({{0, 0}, {100, 0}});
    Line({{0, 0}, {100, 0}});
    Line({{0, 50}, {100, 50}});
    Line({{0, 50}, {100, 50}});
    DoubleLineList list = Detect();
    ASSERT_EQ(2, list.Count());
    host.FailCall("NewArt", kSPBadParameterError);
    // The failure comes back as 1 and not as the host's own error code, and one of the two records
    // stays in the list.
    EXPECT_EQ(1, CleanUp(&list));
    EXPECT_EQ(1, list.Count());
}

// Three lines over one stretch: the first round takes the middle line out
// and splits the longest one, which leaves three records again (the rest of
// the longest line, the stretch put back and the new piece, each over the
// third line). The cleanup still ends, with every stretch drawn once.
TEST_F(DoubleLines, ARoundMayLeaveAsManyRecordsAsItFound)
{
    Line({{0, 0}, {100, 0}});
    Line({{40, 0}, {60, 0}});
    Line({{20, 0}, {80, 0}});
    DoubleLineList list = Detect();
    ASSERT_EQ(3, list.Count());
    InMessage([&] {
        DoubleLineRecord r;
        // A copy, because updating the list changes the very entries that list[0] refers to, while
        // both cuts need the same record.
        r.Set(list[0]);
        std::vector<AIArtHandle> made;
        bool gone = false;
        ASSERT_EQ(0, CutOverlapFromPath(&list, r, 1, true, &made, &gone));
        ASSERT_EQ(0, UpdateDoubleLineRecords(&list, r, 1, 1, made, gone));
        // Both outputs are reset, so the second update is handed only the pieces and the outcome
        // of the second cut.
        made.clear();
        gone = false;
        ASSERT_EQ(0, CutOverlapFromPath(&list, r, 0, false, &made, &gone));
        ASSERT_EQ(0, UpdateDoubleLineRecords(&list, r, 0, 0, made, gone));
    });
    // The pieces 0 to 40, 40 to 60 and 60 to 100 each share 20 points with the line from 20 to 80.
    // A cleanup that expected the count to fall in every round would give up here.
    EXPECT_EQ(3, list.Count());
    ASSERT_EQ(0, CleanUp(&list));
    EXPECT_EQ(0, list.Count());
    std::vector<std::string> drawn;
    for (const Art* path : LivePaths(*doc))
        drawn.push_back(Unordered(AnchorsOf(path), false));
    std::sort(drawn.begin(), drawn.end());
    std::vector<std::string> expected;
    for (std::vector<Pt> points : std::vector<std::vector<Pt>>{{{0, 0}, {20, 0}},
                                                               {{20, 0}, {40, 0}},
                                                               {{40, 0}, {60, 0}},
                                                               {{60, 0}, {80, 0}},
                                                               {{80, 0}, {100, 0}}})
        expected.push_back(Unordered(points, false));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, drawn);
}

// Records are one when their paths and segments agree side by side or
// crosswise, whatever their ranges and points.
TEST(DoubleLineRecords, EqualSideBySideAndCrosswise)
{
    // The addresses of three locals serve as distinct handles, so this test needs neither a host
    // nor a document.
    int p = 0, q = 0, r = 0;
    AIArtHandle a = reinterpret_cast<AIArtHandle>(&p), b = reinterpret_cast<AIArtHandle>(&q),
                c = reinterpret_cast<AIArtHandle>(&r);
    // Given in descending order on purpose: Set has to sort it, so that tMin becomes 0.2 and tMax
    // 0.8.
    const double range[2] = {0.8, 0.2};
    DoubleLineRecord first;
    first.Set(a, 0, 1, range, b, 2, 3, range, true, Point2{0, 0}, Point2{5, 0});
    EXPECT_DOUBLE_EQ(0.2, first.tMin[0]);
    EXPECT_DOUBLE_EQ(0.8, first.tMax[0]);
    const double other[2] = {0, 1};
    struct Case {
        const char* name;
        DoubleLineRecord record;
        bool same;
    };
    std::vector<Case> cases(5);
    cases[0] = {"same, other ranges", {}, true};
    cases[0].record.Set(a, 0, 1, other, b, 2, 3, other, false, Point2{1, 1}, Point2{2, 2});
    cases[1] = {"crosswise", {}, true};
    cases[1].record.Set(b, 2, 3, range, a, 0, 1, range, true, Point2{0, 0}, Point2{5, 0});
    cases[2] = {"another segment", {}, false};
    cases[2].record.Set(a, 1, 2, range, b, 2, 3, range, true, Point2{0, 0}, Point2{5, 0});
    cases[3] = {"another path", {}, false};
    cases[3].record.Set(a, 0, 1, range, c, 2, 3, range, true, Point2{0, 0}, Point2{5, 0});
    cases[4] = {"half crosswise", {}, false};
    // The paths match crosswise but the segments only side by side: path b comes with segment 0 to
    // 1, which belongs to a in the first record. Both have to agree in the same arrangement.
    cases[4].record.Set(b, 0, 1, range, a, 2, 3, range, true, Point2{0, 0}, Point2{5, 0});
    for (const Case& c2 : cases) {
        SCOPED_TRACE(c2.name);
        EXPECT_EQ(c2.same, SameDoubleLine(first, c2.record));
        DoubleLineList list;
        ASSERT_TRUE(list.AddUnique(first));
        EXPECT_EQ(c2.same, list.FindDoubleLineRecord(c2.record));
        // AddUnique returns false for a record the list already has and leaves the count at one.
        EXPECT_EQ(!c2.same, list.AddUnique(c2.record));
        EXPECT_EQ(c2.same ? 1 : 2, list.Count());
    }
}

// ---- Seeded dies -------------------------------------------------------------------

TEST_F(DoubleLines, SeededDiesAgainstAllPairsAndDrawnOnceAfterTheCleanup)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        for (const Art* path : LivePaths(*doc))
            const_cast<Art*>(path)->attributes &= ~kAIArtSelected;
        for (standin::Layer* other : doc->TopLayers())
            other->flags &= ~standin::kLayerVisible;
        layer = DocumentBuilder(*doc).AddLayer("Seed " + std::to_string(seed));
        testsupport::SeededDie die = testsupport::BuildSeededDie(*doc, layer->group, seed, 12, 0.5);
        // Makes sure that the seed produced enough doubled lines; otherwise the comparison below
        // could pass on a drawing with hardly anything to find.
        ASSERT_GT(die.doubled, 6);

        // The paths in document order, their segments, and every pair.
        std::vector<const Art*> paths;
        CollectLivePaths(layer->group, &paths);
        std::map<AIArtHandle, int> indexOf;
        std::vector<std::vector<Seg>> segments;
        std::vector<Seg> original;
        std::vector<Pt> anchors;
        for (const Art* path : paths) {
            indexOf[H(path)] = (int)segments.size();
            segments.push_back(SegmentsOf(path));
            for (const Seg& s : segments.back())
                original.push_back(s);
            for (const Pt& p : AnchorsOf(path))
                anchors.push_back(p);
        }
        // Each entry holds path, segment, other path and other segment. Starting j at i + 1 leaves
        // out pairs within one path and names each pair once, with the earlier path first.
        std::vector<std::vector<int>> expected;
        for (size_t i = 0; i < paths.size(); ++i)
            for (size_t s = 0; s < segments[i].size(); ++s)
                for (size_t j = i + 1; j < paths.size(); ++j)
                    for (size_t t = 0; t < segments[j].size(); ++t)
                        if (Overlaps(segments[i][s], segments[j][t]))
                            expected.push_back({int(i), int(s), int(j), int(t)});

        DoubleLineList list = Detect();
        std::vector<std::vector<int>> found;
        for (int r = 0; r < list.Count(); ++r) {
            const DoubleLineRecord& record = list[r];
            // at() throws if a record names a path that is not on this layer, where operator[]
            // would quietly add it as index 0.
            found.push_back({indexOf.at(record.art[0]), record.segStart[0], indexOf.at(record.art[1]),
                             record.segStart[1]});
            // The reported ends lie on both segments.
            for (Pt p : {Pt{record.x0, record.y0}, Pt{record.x1, record.y1}})
                for (int k = 0; k < 2; ++k)
                    EXPECT_LE(DistanceTo(segments[found.back()[2 * k]][found.back()[2 * k + 1]], p), 0.02);
        }
        // Neither side is sorted, so this also fixes the order of the records: by first path, its
        // segment, second path and its segment.
        EXPECT_EQ(expected, found);
        EXPECT_EQ((int)expected.size(), list.foundCount);

        ASSERT_EQ(0, CleanUp(&list));
        std::vector<const Art*> after;
        CollectLivePaths(layer->group, &after);
        ExpectDrawnOnce(after, original, anchors);
    }
}

}  // namespace dltest
