// "AI Real Bezier Suite": a cubic given by its four control points.
#pragma once

#include "platform/hostapi/messages.h"
#include "platform/hostapi/sptypes.h"

#define kAIRealBezierSuite "AI Real Bezier Suite"

struct AIRealBezier {
    AIRealPoint p0, p1, p2, p3;
};

struct AIRealBezierSuite {
    // The point at parameter t (0 at p0, 1 at p3).
    void (*AIRealBezierEvaluate)(const AIRealBezier* b, double t, AIRealPoint* point);
    // The parts before and after t; either output may be null.
    void (*AIRealBezierDivide)(const AIRealBezier* b, double t, AIRealBezier* left, AIRealBezier* right);
};
