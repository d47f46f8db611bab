/*
 * Segment overlaps: the geometry of the double-line check.
 *
 * A segment of a host path is a line (both handles on their anchors) or the
 * cubic of its four control points. Two segments overlap when the Bezier
 * kernel reports them lying on one another over at least 2 points. The
 * pair test here is the one the check runs on every pair it considers; the
 * candidate search finds, among many segments, the pairs whose boxes
 * (widened by 5 points) meet, so that a die of many thousand segments is
 * not tested pair by pair.
 *
 * Free functions over plain records; main thread only (the kernel keeps its
 * tolerance in a module static).
 */
#pragma once

#include <stdint.h>

#include <utility>
#include <vector>

#include "plugins/boxtoolkit/geometry/PathPieces.h"

/* One segment: the line p[0]-p[3] when straight, else the cubic p[0..3]. */
struct OverlapSegment {
    Point2 p[4];
    bool straight;
};

/* Least and greatest x and y of a segment (a cubic's CurveBounds). */
struct SegmentBox {
    float left;
    float bottom;
    float right;
    float top;
};

/* What the pair test reports for an overlap: the ranges on A and on B as
 * the kernel gives them (entries 0 and 1 of its parameter arrays), the two
 * end points of the common stretch, and whether both were straight. */
struct SegmentOverlapResult {
    double paramsA[2];
    double paramsB[2];
    Point2 points[2];
    bool bothStraight;
};

/* Each box is widened by this much on every side before the test. */
constexpr double kOverlapBoxMargin = 5.0;
/* Overlaps shorter than this (between their end points) are not reported. */
constexpr double kOverlapMinLength = 2.0;

/* The segment from anchor a to anchor b: straight when a's out handle and
 * b's in handle lie exactly on their points. */
OverlapSegment SegmentBetween(const PathAnchor& a, const PathAnchor& b);
SegmentBox SegmentBoxOf(const OverlapSegment& segment);
/* The boxes, each widened by 5, meet (touching edges count). */
bool SegmentBoxesOverlap(const SegmentBox& a, const SegmentBox& b);
/* The pair test, A first: true with the result for an overlap of at least
 * 2 points. */
bool TestSegmentPair(const OverlapSegment& a, const OverlapSegment& b, SegmentOverlapResult* out);

/* Every pair (i, j), i < j, of boxes of different owners whose widened
 * boxes meet, sorted by i then j. Boxes sit in a uniform grid, so the work
 * follows the number of near pairs rather than the square of the count. */
std::vector<std::pair<int32_t, int32_t>> FindNearSegmentPairs(const std::vector<SegmentBox>& boxes,
                                                              const std::vector<int32_t>& owners);
