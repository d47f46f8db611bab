// "AI Path Suite" of the stand-in host (versions 1007 to 1009): guide
// flags, anchors and closing of paths.
#include "platform/host/document.h"
#include "platform/host/undo.h"
#include "platform/hostapi/aipath.h"

namespace standin {
namespace {

ASErr GetPathGuide(AIArtHandle handle, ASBoolean* isGuide)
{
    if (!isGuide)
        return kSPBadParameterError;
    *isGuide = false;
    Art* art = nullptr;
    if (ASErr error = CurrentArt("GetPathGuide", handle, &art))
        return error;
    if (art->type != kAIPathArt)
        return kSPBadParameterError;
    *isGuide = art->guide;
    return 0;
}

ASErr PathOf(const char* call, AIArtHandle handle, Art** art)
{
    if (ASErr error = CurrentArt(call, handle, art))
        return error;
    if ((*art)->type != kAIPathArt) {
        *art = nullptr;
        return kSPBadParameterError;
    }
    return 0;
}

AIFloatPoint Float(const AIRealPoint& p)
{
    return {float(p.h), float(p.v)};
}
AIRealPoint Real(const AIFloatPoint& p)
{
    return {p.h, p.v};
}

PathSegment FromHost(const AIPathSegment& s)
{
    return {Real(s.p), Real(s.in), Real(s.out), s.corner != 0};
}

bool InRange(const Art* path, int16_t first, int16_t count)
{
    return first >= 0 && count >= 0 && size_t(first) + size_t(count) <= path->segments.size();
}

ASErr SetPathGuide(AIArtHandle handle, ASBoolean isGuide)
{
    Art* art = nullptr;
    if (ASErr error = PathOf("SetPathGuide", handle, &art))
        return error;
    art->guide = isGuide != 0;
    return 0;
}

ASErr GetPathSegmentCount(AIArtHandle handle, int16_t* count)
{
    if (!count)
        return kSPBadParameterError;
    *count = 0;
    Art* art = nullptr;
    if (ASErr error = PathOf("GetPathSegmentCount", handle, &art))
        return error;
    *count = int16_t(art->segments.size());
    return 0;
}

ASErr GetPathSegments(AIArtHandle handle, int16_t first, int16_t count, AIPathSegment* out)
{
    Art* art = nullptr;
    if (ASErr error = PathOf("GetPathSegments", handle, &art))
        return error;
    if (!out || !InRange(art, first, count))
        return kSPBadParameterError;
    for (int16_t i = 0; i < count; ++i) {
        const PathSegment& s = art->segments[size_t(first + i)];
        out[i] = {Float(s.p), Float(s.in), Float(s.out), s.corner};
    }
    return 0;
}

ASErr SetPathSegments(AIArtHandle handle, int16_t first, int16_t count, const AIPathSegment* segments)
{
    Art* art = nullptr;
    if (ASErr error = PathOf("SetPathSegments", handle, &art))
        return error;
    KeepForUndo(art);
    if (!segments || !InRange(art, first, count))
        return kSPBadParameterError;
    for (int16_t i = 0; i < count; ++i)
        art->segments[size_t(first + i)] = FromHost(segments[i]);
    return 0;
}

ASErr InsertPathSegments(AIArtHandle handle, int16_t after, int16_t count, const AIPathSegment* segments)
{
    Art* art = nullptr;
    if (ASErr error = PathOf("InsertPathSegments", handle, &art))
        return error;
    KeepForUndo(art);
    if (!segments || count < 0 || after < -1 || size_t(after + 1) > art->segments.size() ||
        art->segments.size() + size_t(count) > INT16_MAX)
        return kSPBadParameterError;
    std::vector<PathSegment> added;
    for (int16_t i = 0; i < count; ++i)
        added.push_back(FromHost(segments[i]));
    art->segments.insert(art->segments.begin() + (after + 1), added.begin(), added.end());
    return 0;
}

ASErr DeletePathSegments(AIArtHandle handle, int16_t first, int16_t count)
{
    Art* art = nullptr;
    if (ASErr error = PathOf("DeletePathSegments", handle, &art))
        return error;
    KeepForUndo(art);
    if (!InRange(art, first, count))
        return kSPBadParameterError;
    art->segments.erase(art->segments.begin() + first, art->segments.begin() + first + count);
    return 0;
}

ASErr GetPathClosed(AIArtHandle handle, ASBoolean* closed)
{
    if (!closed)
        return kSPBadParameterError;
    *closed = false;
    Art* art = nullptr;
    if (ASErr error = PathOf("GetPathClosed", handle, &art))
        return error;
    *closed = art->closed;
    return 0;
}

ASErr SetPathClosed(AIArtHandle handle, ASBoolean closed)
{
    Art* art = nullptr;
    if (ASErr error = PathOf("SetPathClosed", handle, &art))
        return error;
    KeepForUndo(art);
    art->closed = closed != 0;
    return 0;
}

const AIPathSuite kSuite = {GetPathGuide,       SetPathGuide,    GetPathSegmentCount,
                            GetPathSegments,    SetPathSegments, InsertPathSegments,
                            DeletePathSegments, GetPathClosed,   SetPathClosed};

}  // namespace

void InstallAIPathSuite(Host& host)
{
    for (int32_t version : {1007, 1008, 1009})
        host.AddSuite(kAIPathSuite, version, &kSuite);
}

}  // namespace standin
