// "AI Real Bezier Suite" of the stand-in host (versions 1001 and 1002): evaluation and
// division of a cubic by de Casteljau's construction in double precision.
#include "platform/host/host.h"
#include "platform/hostapi/airealbezier.h"

namespace standin {
namespace {

AIRealPoint Lerp(const AIRealPoint& a, const AIRealPoint& b, double t)
{
    return {a.h + (b.h - a.h) * t, a.v + (b.v - a.v) * t};
}

void Divide(const AIRealBezier* b, double t, AIRealBezier* left, AIRealBezier* right)
{
    if (!b)
        return;
    AIRealPoint a01 = Lerp(b->p0, b->p1, t), a12 = Lerp(b->p1, b->p2, t), a23 = Lerp(b->p2, b->p3, t);
    AIRealPoint b012 = Lerp(a01, a12, t), b123 = Lerp(a12, a23, t);
    AIRealPoint mid = Lerp(b012, b123, t);
    AIRealBezier l{b->p0, a01, b012, mid}, r{mid, b123, a23, b->p3};
    if (left)
        *left = l;
    if (right)
        *right = r;
}

void Evaluate(const AIRealBezier* b, double t, AIRealPoint* point)
{
    if (!b || !point)
        return;
    AIRealBezier left;
    Divide(b, t, &left, nullptr);
    *point = left.p3;
}

const AIRealBezierSuite kSuite = {Evaluate, Divide};

}  // namespace

void InstallAIRealBezierSuite(Host& host)
{
    // 1002 is what the plug-in builds of every generation ask for.
    for (int32_t version : {1001, 1002})
        host.AddSuite(kAIRealBezierSuite, version, &kSuite);
}

}  // namespace standin
