// Curve intersection of the loop and region module: the crossings of two
// curve elements (lines, arcs, cubic Beziers). Pairs of lines and arcs go to
// the segment intersection of the design library; any pair with a Bezier is
// solved here by monotone pieces, box pruning and Newton refinement, with a
// close-range solver for tangent contact and overlapping curves. Region
// classification, mutual splitting and the interior-point probe call it.
//
// Single precision throughout; the work record lives on the caller's stack.
#pragma once

#include <cstdint>

#include "designlib/core/elem.h"
#include "designlib/core/geom.h"

// Capacity a caller's hit array must have.
#define CURVE_HIT_MAX 8
// At most six split parameters plus the closing 1.0; arcs of a full turn
// may add a few more, so the lists are sized generously.
#define CURVE_PARAM_MAX 16

struct CurveHit {
    float x, y;  // the crossing point
    float tA;    // parameter on the first element
    float tB;    // parameter on the second element
};

struct CurveHitWork {
    const DesignElement *a;
    const DesignElement *b;
    int16_t *count;
    CurveHit *hits;
    CurveParam curveA;
    CurveParam curveB;
    float loA, hiA, loB, hiB;  // accepted parameter windows of the close-range solver
    uint8_t clamp;             // hits outside [0, 1] are pulled to the element's end
    uint8_t stop;              // an overlap was recorded: search no further pieces
};

// Crossings of two curve elements into hits (at least CURVE_HIT_MAX entries),
// sorted by tA, no two neighbours the same point; *count receives 0..8. The
// tolerance matters only for a pair of lines and arcs.
void loopIntersectTol(const DesignElement *a, const DesignElement *b, float tolerance, int16_t *count,
                      CurveHit *hits);
// loopIntersectTol with tolerance 0.005.
void loopIntersect(const DesignElement *a, const DesignElement *b, int16_t *count, CurveHit *hits);

// ---- Helpers shared with the region classification ----------------------------

// Records the roots of a t^2 + b t + c strictly inside (1e-6, 0.999999) in
// params[*n...]; *n is raised.
void loopQuadRoots(float a, float b, float c, float *params, int *n);
// Split parameters where an arc crosses a quarter angle, or where a cubic's x
// and then y derivative vanish; none for a line.
void loopCurveTurns(const CurveParam *curve, float *params, int *n);
// Inflection parameters of a cubic.
void loopCurveInflections(const CurveParam *curve, float *params, int *n);
// Sorts ascending and appends 1.0.
void loopSortParams(float *params, int *n);
// Second derivative of the curve with respect to t at the sample.
void loopCurveAccel(const CurveParam *curve, const CurveSample *sample, Point2 *accel);

// Inserts a hit in tA order (clamped when work->clamp is set); dropped when
// the list is full or the point repeats a neighbour.
void loopHitAdd(CurveHitWork *work, const Point2 *point, float tA, float tB);
// Adds (A's point, ta, tb) only when both curves meet there; true when added.
bool loopHitAddIfMeet(CurveHitWork *work, float ta, float tb);
void loopHitNewton(bool windowMode, CurveHitWork *work, float a0, float a1, float b0, float b1);
void loopHitPieces(const CurveSample *a0, const CurveSample *a1, const BBox *boxA, const CurveSample *b0,
                   const CurveSample *b1, const BBox *boxB, CurveHitWork *work);
