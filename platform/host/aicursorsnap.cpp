// "AI Cursor Snap Suite" of the stand-in host: version 1003 in hosts 15 and
// 14 (host 15's snap call takes the point by pointer, host 14's by value)
// and version 1002, by value, in host 13. See cursorsnap.h for what snaps.
#include <math.h>

#include <string>

#include "platform/host/cursorsnap.h"
#include "platform/host/document.h"
#include "platform/hostapi/aicursorsnap.h"

namespace standin {
namespace {

// The nearest anchor of the art (and what it holds) within `reach` points
// of `location` in x and in y; `best` keeps the distance of the nearest
// so far.
void NearestAnchor(const Art* art, const AIRealPoint& location, double reach, double* best,
                   AIRealPoint* found)
{
    if (art->type == kAIPathArt) {
        for (const PathSegment& segment : art->segments) {
            double dx = fabs(segment.p.h - location.h), dy = fabs(segment.p.v - location.v);
            if (dx > reach || dy > reach)
                continue;
            double distance = hypot(dx, dy);
            if (distance < *best) {
                *best = distance;
                *found = segment.p;
            }
        }
    }
    for (const Art* child = art->firstChild; child; child = child->next)
        NearestAnchor(child, location, reach, best, found);
}

void NearestInLayer(const Layer* layer, const AIRealPoint& location, double reach, double* best,
                    AIRealPoint* found)
{
    if (!(layer->flags & kLayerVisible))
        return;
    // A sublayer's group is a child of its parent's: the walk of the group
    // reaches it, so hidden sublayers are skipped by their own flag here.
    for (const Art* child = layer->group->firstChild; child; child = child->next) {
        bool sublayerGroup = child->type == kAIGroupArt && child->layer && child->layer->group == child &&
                             child->layer != layer;
        if (!sublayerGroup)
            NearestAnchor(child, location, reach, best, found);
    }
    for (const Layer* sublayer : layer->sublayers)
        NearestInLayer(sublayer, location, reach, best, found);
}

ASBoolean UseSmartTargets(AIDocumentViewHandle handle)
{
    Host* host = Host::Current();
    Document* document = host ? CurrentDocument(*host) : nullptr;
    if (!document || !document->ViewOf(handle))
        return false;
    return CursorSnap(*host).smartTargets;
}

ASErr Snap(AIDocumentViewHandle handle, const AIRealPoint& location, const AIEvent* event,
           const char* control, AIRealPoint* result)
{
    if (!result)
        return kSPBadParameterError;
    Document* document = nullptr;
    if (ASErr error = Current("SnapPoint", &document))
        return error;
    View* view = document->ViewOf(handle);
    if (!view)
        return kSPUnknownHandleError;
    double reach = CursorSnapState::kSnapPixels / view->zoom;
    double best = HUGE_VAL;
    AIRealPoint found = location;
    for (const Layer* layer : document->TopLayers())
        NearestInLayer(layer, location, reach, &best, &found);
    *result = found;
    CursorSnap(*Host::Current())
        .calls.push_back(SnapCall{location, found, control ? control : "", event != nullptr});
    return 0;
}

ASErr SnapPointByPointer(AIDocumentViewHandle view, const AIRealPoint* location, const AIEvent* event,
                         const char* control, AIRealPoint* result)
{
    if (!location)
        return kSPBadParameterError;
    return Snap(view, *location, event, control, result);
}

ASErr SnapPointByValue(AIDocumentViewHandle view, AIRealPoint location, const AIEvent* event,
                       const char* control, AIRealPoint* result)
{
    return Snap(view, location, event, control, result);
}

const AICursorSnapSuite kByPointer = {UseSmartTargets, SnapPointByPointer};
const AICursorSnapSuiteByValue kByValue = {UseSmartTargets, SnapPointByValue};

}  // namespace

void InstallAICursorSnapSuite(Host& host)
{
    if (host.MajorVersion() >= 15)
        host.AddSuite(kAICursorSnapSuite, 1003, &kByPointer);
    else
        host.AddSuite(kAICursorSnapSuite, 1003, &kByValue);
    host.AddSuite(kAICursorSnapSuite, 1002, &kByValue);
}

}  // namespace standin
