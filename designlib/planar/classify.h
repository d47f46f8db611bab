// Point-in-region classification of the loop and region module: whether a
// point lies inside a region, outside it or on its boundary within a
// tolerance. A region is a layer tree over closed chains of lines, arcs and
// Beziers; the answer comes from the winding angle of the boundary around
// the point, with subtrees far from the point replaced by their chords.
// Face building, mutual splitting, clipping and the interior-point probe
// call it.
//
// Single precision; neither the tree nor its elements change, apart from
// the chain state cached in its nodes (whether the region is one
// continuous chain, found on the first call) and, for a region that is not
// one chain, the next links of its elements, which are relinked in tree
// order.
#pragma once

#include <cstdint>

#include "designlib/core/elem.h"
#include "designlib/core/geom.h"
#include "designlib/doc/layer.h"

enum {
    LOOP_ON_BOUNDARY = 0,
    LOOP_INSIDE = 1,
    LOOP_OUTSIDE = 2,
    LOOP_NO_REGION = 3
};

// Bezier pieces between the split parameters: the ends, the x and y extrema.
#define WINDING_SAMPLE_MAX 6

struct WindingSample {
    float t;
    float x, y;
    float angle;  // polar angle of the sample seen from the point
};

struct WindingWork {
    const Point2 *point;
    float *angleSum;
    BBox box;  // point -/+ tolerance
    float tolerance;
    DesignElement *head;  // copies and chords, owned here
    DesignElement *tail;
    uint8_t notOneChain;
    uint8_t onBoundary;
    CurveParam curve;  // of the Bezier being processed
    WindingSample samples[WINDING_SAMPLE_MAX];
    int16_t sampleCount;
};

// Core: result code (LOOP_...), the winding angle sum in *angle and in
// *notOneChain whether the region's elements are not one continuous chain.
int16_t loopWinding(const Point2 *point, LayerNode *tree, float tolerance, float *angle, bool *notOneChain);
// With tolerance 0.005, also returning the angle and the flag.
int16_t loopClassifyPointEx(const Point2 *point, LayerNode *tree, float *angle, bool *notOneChain);
int16_t loopClassifyPoint(const Point2 *point, LayerNode *tree, float tolerance);

// Collection pass: copies of the elements whose boxes meet the tolerance
// box, and one chord for every other subtree, appended to the work list.
void loopCollectNear(WindingWork *work, const LayerNode *node);
// Angle pass over the work list; adds to *work->angleSum.
void loopWindingAngle(WindingWork *work);
