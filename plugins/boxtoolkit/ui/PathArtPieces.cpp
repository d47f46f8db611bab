// Path pieces of host path art; see PathArtPieces.h.
#include "plugins/boxtoolkit/ui/PathArtPieces.h"

#include "framework/plugin/QXW_AISuiteManager.h"

namespace {

PathAnchor FromHost(const AIPathSegment& s)
{
    return PathAnchor{{s.p.h, s.p.v}, {s.in.h, s.in.v}, {s.out.h, s.out.v}, s.corner != 0};
}

AIPathSegment ToHost(const PathAnchor& a)
{
    AIPathSegment s;
    s.p = {a.p.x, a.p.y};
    s.in = {a.in.x, a.in.y};
    s.out = {a.out.x, a.out.y};
    s.corner = a.corner;
    return s;
}

}  // namespace

// Empties `out` before the first check, so after a failure it holds an open path without anchors
// instead of an earlier path's.
bool ReadAnchorPath(AIArtHandle art, AnchorPath* out)
{
    out->anchors.clear();
    out->closed = false;
    if (!art || !sAIArt || !sAIPath)
        return false;
    int16_t type = 0;
    if (sAIArt->GetArtType(art, &type) != 0 || type != kAIPathArt)
        return false;
    int16_t count = 0;
    ASBoolean closed = false;
    if (sAIPath->GetPathSegmentCount(art, &count) != 0 || sAIPath->GetPathClosed(art, &closed) != 0)
        return false;
    // A count of zero or less gives an empty vector, and the host is then not asked for segments.
    std::vector<AIPathSegment> segments(size_t(count > 0 ? count : 0));
    if (count > 0 && sAIPath->GetPathSegments(art, 0, count, segments.data()) != 0)
        return false;
    for (const AIPathSegment& s : segments)
        out->anchors.push_back(FromHost(s));
    out->closed = closed != 0;
    return true;
}

// Brings the host's segment count to the new one first, then overwrites every segment from index
// 0, so the whole path is rewritten and not just the changed end. The closed flag in `path` is not
// written. Host counts are 16-bit, hence the size check at the top.
bool WriteAnchorPath(AIArtHandle art, const AnchorPath& path)
{
    if (!art || !sAIPath || path.anchors.size() > size_t(INT16_MAX))
        return false;
    int16_t old = 0;
    if (sAIPath->GetPathSegmentCount(art, &old) != 0)
        return false;
    const int16_t count = int16_t(path.anchors.size());
    std::vector<AIPathSegment> segments;
    for (const PathAnchor& a : path.anchors)
        segments.push_back(ToHost(a));
    if (count > old) {
        if (sAIPath->InsertPathSegments(art, int16_t(old - 1), int16_t(count - old), segments.data() + old) !=
            0)
            return false;
    } else if (count < old) {
        // Going from 5 anchors to 3 deletes 2 segments starting at index 3.
        if (sAIPath->DeletePathSegments(art, count, int16_t(old - count)) != 0)
            return false;
    }
    return sAIPath->SetPathSegments(art, 0, count, segments.data()) == 0;
}

bool EndTangentPiece(AIArtHandle art, bool atStart, PathPiece* out)
{
    AnchorPath path;
    return ReadAnchorPath(art, &path) && EndTangentPiece(path, atStart, out);
}

// The list is emptied first, so art that cannot be read leaves no pieces of an earlier path in it.
bool PathToPieces(AIArtHandle art, PieceList& list)
{
    list = PieceList();
    AnchorPath path;
    return ReadAnchorPath(art, &path) && PathToPieces(path, list);
}

// Answers 0 for art that cannot be read. The art is read and split again on each call.
int ClassifyPointOnPath(BezPoint point, AIArtHandle art)
{
    PieceList pieces;
    if (!PathToPieces(art, pieces))
        return 0;
    return ClassifyPointOnPieces(point, pieces);
}
