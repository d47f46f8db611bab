// "AI Hit Test Suite" of the stand-in host (versions 1003 and 1004): anchors,
// points on paths and the topmost art under a point. Paths are tested as
// straight lines between their anchors (handles are not followed), within
// one tolerance of 2 points, the host's default for its hit tests, or the
// caller's (HitTestEx). Over the whole document, an anchor request finds
// the anchors of hidden art too (the tool asking decides what it takes); the
// topmost-art request skips hidden art.
#include <math.h>

#include <algorithm>
#include <memory>

#include "platform/host/document.h"
#include "platform/hostapi/aihittest.h"

namespace standin {
namespace {

constexpr double kTolerance = 2.0;

struct Hits {
    std::vector<std::unique_ptr<AIToolHitData>> live;
};

double Distance(AIRealPoint a, AIRealPoint b)
{
    return hypot(a.h - b.h, a.v - b.v);
}

// The nearest point of segment i of the path (from anchor i to the next).
AIToolHitData Nearest(const Art* path, size_t i, AIRealPoint at)
{
    const size_t n = path->segments.size();
    AIRealPoint a = path->segments[i].p, b = path->segments[(i + 1) % n].p;
    double dx = b.h - a.h, dy = b.v - a.v, length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((at.h - a.h) * dx + (at.v - a.v) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    AIToolHitData hit{};
    hit.type = kCurveType;
    hit.segment = int16_t(i);
    hit.t = t;
    hit.point = {a.h + t * dx, a.v + t * dy};
    return hit;
}

// The best hit on one path for the request, or none.
bool HitPath(const Art* path, AIRealPoint at, int32_t request, double tolerance, AIToolHitData* best)
{
    if (path->type != kAIPathArt || path->segments.empty())
        return false;
    double bestDistance = tolerance;
    bool found = false;
    if (request == kSegmentHitRequest || request == kAnyHitRequest) {
        for (size_t i = 0; i < path->segments.size(); ++i) {
            double d = Distance(path->segments[i].p, at);
            if (d <= bestDistance) {
                *best = {};
                best->type = kSegmentType;
                best->segment = int16_t(i);
                best->point = path->segments[i].p;
                bestDistance = d;
                found = true;
            }
        }
        if (found || request == kSegmentHitRequest)
            return found;
    }
    size_t lines = path->segments.size() - (path->closed ? 0 : 1);
    if (path->segments.size() == 1)
        lines = 1;
    for (size_t i = 0; i < lines; ++i) {
        AIToolHitData candidate = Nearest(path, i, at);
        double d = Distance(candidate.point, at);
        if (d <= bestDistance) {
            *best = candidate;
            bestDistance = d;
            found = true;
        }
    }
    return found;
}

// The topmost visible art under the point: the first in paint order from
// the front, descending into containers.
bool HitTopmost(const Art* art, AIRealPoint at, int32_t request, double tolerance, AIToolHitData* hit)
{
    if ((art->attributes & kAIArtHidden) && request != kSegmentHitRequest)
        return false;
    if (art->type == kAIPathArt) {
        if (!HitPath(art, at, request, tolerance, hit))
            return false;
        hit->object = HandleOf(const_cast<Art*>(art));
        return true;
    }
    for (const Art* child = art->firstChild; child; child = child->next) {
        if (child->layer && child->layer->group == child && !(child->layer->flags & kLayerVisible))
            continue;
        if (HitTopmost(child, at, request, tolerance, hit))
            return true;
    }
    return false;
}

ASErr HitTestWithin(AIArtHandle handle, const AIRealPoint* point, int32_t request, double tolerance,
                    AIHitRef* out)
{
    if (!point || !out)
        return kSPBadParameterError;
    *out = nullptr;
    if (request != kSegmentHitRequest && request != kCurveHitRequest && request != kAnyHitRequest)
        return kSPBadParameterError;
    AIToolHitData hit{};
    if (handle) {
        Art* art = nullptr;
        if (ASErr error = CurrentArt("HitTest", handle, &art))
            return error;
        if (request == kAnyHitRequest) {
            hit.hit = HitTopmost(art, *point, request, tolerance, &hit);
        } else {
            hit.hit = HitPath(art, *point, request, tolerance, &hit);
            if (hit.hit)
                hit.object = handle;
        }
    } else {
        Document* document = nullptr;
        if (ASErr error = Current("HitTest", &document))
            return error;
        for (Layer* layer : document->TopLayers()) {
            if (!(layer->flags & kLayerVisible))
                continue;
            bool wholeArt = request == kAnyHitRequest || request == kSegmentHitRequest;
            if (wholeArt && HitTopmost(layer->group, *point, request, tolerance, &hit)) {
                hit.hit = true;
                break;
            }
        }
    }
    if (!hit.hit)
        hit = AIToolHitData{};
    auto& live = Host::Current()->Extension<Hits>().live;
    live.push_back(std::make_unique<AIToolHitData>(hit));
    *out = reinterpret_cast<AIHitRef>(live.back().get());
    return 0;
}

ASErr HitTest(AIArtHandle handle, const AIRealPoint* point, int32_t request, AIHitRef* out)
{
    return HitTestWithin(handle, point, request, kTolerance, out);
}

ASErr HitTestEx(AIArtHandle handle, const AIRealPoint* point, int32_t request, double tolerance,
                AIHitRef* out)
{
    if (!(tolerance >= 0)) {
        if (out)
            *out = nullptr;
        return kSPBadParameterError;
    }
    return HitTestWithin(handle, point, request, tolerance, out);
}

AIToolHitData* HitOf(AIHitRef hit)
{
    Host* host = Host::Current();
    if (!host)
        return nullptr;
    for (const auto& record : host->Extension<Hits>().live)
        if (reinterpret_cast<AIHitRef>(record.get()) == hit)
            return record.get();
    return nullptr;
}

ASErr GetHitData(AIHitRef handle, AIToolHitData* data)
{
    AIToolHitData* hit = HitOf(handle);
    if (!hit || !data)
        return kSPBadParameterError;
    *data = *hit;
    return 0;
}

ASErr ReleaseHit(AIHitRef handle)
{
    AIToolHitData* hit = HitOf(handle);
    if (!hit)
        return kSPBadParameterError;
    auto& live = Host::Current()->Extension<Hits>().live;
    live.erase(std::remove_if(live.begin(), live.end(), [hit](const auto& h) { return h.get() == hit; }),
               live.end());
    return 0;
}

const AIHitTestSuite kSuite = {HitTest, GetHitData, ReleaseHit, HitTestEx};

}  // namespace

void InstallAIHitTestSuite(Host& host)
{
    for (int32_t version : {1003, 1004})
        host.AddSuite(kAIHitTestSuite, version, &kSuite);
}

}  // namespace standin
