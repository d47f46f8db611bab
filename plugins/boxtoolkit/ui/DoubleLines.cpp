// Double-line detection and cleanup; see DoubleLines.h.
#include "plugins/boxtoolkit/ui/DoubleLines.h"

#include <math.h>
#include <stdint.h>

#include <unordered_map>
#include <unordered_set>

#include "framework/dialogs/JQADM_Alerts.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_PathStyle.h"
#include "plugins/boxtoolkit/ui/QX_CadExport.h"
#include "plugins/boxtoolkit/geometry/SegmentOverlap.h"

namespace {

// A cut closer than this to a segment's end counts as at the end.
constexpr double kEndEpsilon = 0.001;

bool questionPending = false;

// One path as read once from the host.
struct HostPath {
    AIArtHandle art = nullptr;
    std::vector<AIPathSegment> anchors;
    bool closed = false;

    int32_t Count() const { return (int32_t)anchors.size(); }
    int32_t SegmentCount() const
    {
        if (anchors.empty())
            return 0;
        return closed ? Count() : Count() - 1;
    }
};

bool ReadHostPath(AIArtHandle art, HostPath* out)
{
    out->art = art;
    out->anchors.clear();
    int16_t count = 0;
    ASBoolean closed = 0;
    if (!sAIPath || sAIPath->GetPathSegmentCount(art, &count) != 0 || count < 0)
        return false;
    out->anchors.resize((size_t)count);
    if (count > 0 && sAIPath->GetPathSegments(art, 0, count, out->anchors.data()) != 0) {
        out->anchors.clear();
        return false;
    }
    if (sAIPath->GetPathClosed(art, &closed) != 0) {
        out->anchors.clear();
        return false;
    }
    out->closed = closed != 0;
    return true;
}

Point2 P2(AIFloatPoint p)
{
    return Point2{p.h, p.v};
}

PathAnchor AnchorOf(const AIPathSegment& s)
{
    return PathAnchor{P2(s.p), P2(s.in), P2(s.out), s.corner != 0};
}

OverlapSegment SegmentOf(const AIPathSegment& a, const AIPathSegment& b)
{
    return SegmentBetween(AnchorOf(a), AnchorOf(b));
}

// Records every overlap of a segment of `p` with `segment` (segment (c, d)
// of q), q at side `side`.
bool AddOverlapsWith(const HostPath& p, AIArtHandle q, int32_t c, int32_t d, const OverlapSegment& segment,
                     int side, DoubleLineList* out)
{
    bool added = false;
    const int32_t n = p.Count();
    for (int32_t s = 0; s < p.SegmentCount(); ++s) {
        const int32_t e = (s + 1) % n;
        SegmentOverlapResult hit;
        if (!TestSegmentPair(SegmentOf(p.anchors[s], p.anchors[e]), segment, &hit))
            continue;
        DoubleLineRecord record;
        if (side == 1)
            record.Set(p.art, s, e, hit.paramsA, q, c, d, hit.paramsB, hit.bothStraight, hit.points[0],
                       hit.points[1]);
        else
            record.Set(q, c, d, hit.paramsB, p.art, s, e, hit.paramsA, hit.bothStraight, hit.points[0],
                       hit.points[1]);
        added = out->AddUnique(record) || added;
    }
    return added;
}

// Segment (c, d) of the path, read from the host.
bool ReadSegment(AIArtHandle path, int32_t c, int32_t d, OverlapSegment* out)
{
    AIPathSegment a{}, b{};
    if (!sAIPath || c < 0 || d < 0 || c > INT16_MAX || d > INT16_MAX ||
        sAIPath->GetPathSegments(path, (int16_t)c, 1, &a) != 0 ||
        sAIPath->GetPathSegments(path, (int16_t)d, 1, &b) != 0)
        return false;
    *out = SegmentOf(a, b);
    return true;
}

// Art the cleanup must leave as it is: locked itself or through a group or
// layer above it, or art of a placed design (its tags describe the design
// it came from and would not survive being cut into new paths).
bool Protected(AIArtHandle art)
{
    const char* type = nullptr;
    if (sAITag && sAITag->GetTag(art, kQX_ArtTypeTag, "string", &type) == 0 && type && *type)
        return true;
    for (AIArtHandle above = art; above;) {
        int32_t locked = 0;
        if (sAIArt->GetArtUserAttr(above, kAIArtLocked, &locked) != 0 || locked != 0)
            return true;
        ASBoolean layerGroup = 0;
        if (sAIArt->IsArtLayerGroup(above, &layerGroup) != 0)
            return true;
        if (layerGroup) {
            AILayerHandle layer = nullptr;
            ASBoolean editable = 0;
            if (!sAILayer || sAIArt->GetLayerOfArt(above, &layer) != 0 || !layer ||
                sAILayer->GetLayerEditable(layer, &editable) != 0 || !editable)
                return true;
        }
        AIArtHandle parent = nullptr;
        if (sAIArt->GetArtParent(above, &parent) != 0)
            return true;
        above = parent;
    }
    return false;
}

// The length of the path's control polygon: never less than the length of
// the curve it draws, and never growing when the path is cut into pieces.
double PolygonLength(const HostPath& path)
{
    double length = 0;
    const int32_t n = path.Count();
    for (int32_t s = 0; s < path.SegmentCount(); ++s) {
        const AIPathSegment& a = path.anchors[s];
        const AIPathSegment& b = path.anchors[(s + 1) % n];
        const AIFloatPoint points[4] = {a.p, a.out, b.in, b.p};
        for (int i = 0; i < 3; ++i)
            length += hypot((double)points[i + 1].h - points[i].h, (double)points[i + 1].v - points[i].v);
    }
    return length;
}

AIPathSegment OnPoint(Point2 p)
{
    AIPathSegment s{};
    s.p = s.in = s.out = AIFloatPoint{p.x, p.y};
    s.corner = 1;
    return s;
}

AIFloatPoint F(Point2 p)
{
    return AIFloatPoint{p.x, p.y};
}

// A new open path directly above `above` with the anchors, stroked and
// selected; null when a host call fails.
AIArtHandle NewPathWith(AIArtHandle above, const std::vector<AIPathSegment>& anchors,
                        const PathStroke& stroke)
{
    AIArtHandle path = nullptr;
    if (anchors.empty() || anchors.size() > INT16_MAX ||
        sAIArt->NewArt(kAIPathArt, kPlaceAbove, above, &path) != 0 || !path)
        return nullptr;
    if (sAIPath->InsertPathSegments(path, -1, (int16_t)anchors.size(), anchors.data()) != 0 ||
        sAIPath->SetPathClosed(path, 0) != 0) {
        sAIArt->DisposeArt(path);
        return nullptr;
    }
    ApplyStroke(path, stroke);
    sAIArt->SetArtUserAttr(path, kAIArtSelected, kAIArtSelected);
    return path;
}

// The stroke new paths of `path` get: its own, or without one process black
// 1 point wide, without overprint.
PathStroke StrokeFor(AIArtHandle path)
{
    PathStroke stroke;
    if (GetPathStroke(path, &stroke))
        return stroke;
    stroke = PathStroke{};
    stroke.color.kind = kAIFourColor;
    stroke.color.four.cyan = stroke.color.four.magenta = stroke.color.four.yellow = 0;
    stroke.color.four.black = 1;
    stroke.overprint = 0;
    stroke.width = 1;
    return stroke;
}

}  // namespace

// ---- Detection ---------------------------------------------------------------

void CollectPaths(AIArtHandle art, AIArtSet set)
{
    int16_t type = kAIUnknownArt;
    if (!art || sAIArt->GetArtType(art, &type) != 0)
        return;
    if (type == kAIPathArt) {
        sAIArtSet->AddArtToArtSet(set, art);
        return;
    }
    if (type != kAIGroupArt && type != kAICompoundPathArt)
        return;
    AIArtHandle child = nullptr;
    if (sAIArt->GetArtFirstChild(art, &child) != 0)
        return;
    while (child) {
        CollectPaths(child, set);
        if (sAIArt->GetArtSibling(child, &child) != 0)
            return;
    }
}

int32_t DetectDoubleLines(DoubleLineList* list)
{
    list->foundCount = 0;
    list->RemoveAll();
    list->currentIndex = 0;
    if (!sAIArtSet || !sAIArt || !sAIPath)
        return 0;
    AIArtSet selected = nullptr, paths = nullptr;
    if (sAIArtSet->NewArtSet(&selected) != 0)
        return 0;
    HandleListPair lists;
    lists.GetSelectedObjects(selected);
    if (sAIArtSet->NewArtSet(&paths) != 0) {
        sAIArtSet->DisposeArtSet(&selected);
        return 0;
    }
    size_t count = 0;
    sAIArtSet->CountArtSet(selected, &count);
    for (size_t i = 0; i < count; ++i) {
        AIArtHandle art = nullptr;
        if (sAIArtSet->IndexArtSet(selected, i, &art) == 0)
            CollectPaths(art, paths);
    }
    sAIArtSet->DisposeArtSet(&selected);

    // Every path is read once; its segments go into one array, path by path
    // in set order and segment by segment in anchor order, so that sorting
    // the near pairs by their indices gives the order the records take.
    sAIArtSet->CountArtSet(paths, &count);
    std::vector<HostPath> read;
    read.reserve(count);
    std::vector<OverlapSegment> segments;
    std::vector<SegmentBox> boxes;
    std::vector<int32_t> owners, indexInPath;
    for (size_t i = 0; i < count; ++i) {
        AIArtHandle art = nullptr;
        HostPath path;
        if (sAIArtSet->IndexArtSet(paths, i, &art) != 0 || !ReadHostPath(art, &path) ||
            path.SegmentCount() == 0)
            continue;
        const int32_t owner = (int32_t)read.size();
        for (int32_t s = 0; s < path.SegmentCount(); ++s) {
            segments.push_back(SegmentOf(path.anchors[s], path.anchors[(s + 1) % path.Count()]));
            boxes.push_back(SegmentBoxOf(segments.back()));
            owners.push_back(owner);
            indexInPath.push_back(s);
        }
        read.push_back(std::move(path));
    }
    sAIArtSet->DisposeArtSet(&paths);

    int32_t found = 0;
    for (const auto& pair : FindNearSegmentPairs(boxes, owners)) {
        SegmentOverlapResult hit;
        if (!TestSegmentPair(segments[pair.first], segments[pair.second], &hit))
            continue;
        const HostPath& p = read[owners[pair.first]];
        const HostPath& q = read[owners[pair.second]];
        const int32_t s = indexInPath[pair.first], t = indexInPath[pair.second];
        DoubleLineRecord record;
        record.Set(p.art, s, (s + 1) % p.Count(), hit.paramsA, q.art, t, (t + 1) % q.Count(), hit.paramsB,
                   hit.bothStraight, hit.points[0], hit.points[1]);
        list->AddUnique(record);
        ++found;
    }
    list->foundCount = found;
    return found;
}

bool FindOverlapsWithSegment(AIArtHandle p, AIArtHandle q, int32_t c, int32_t d, int side,
                             DoubleLineList* out)
{
    HostPath path;
    if (!ReadHostPath(p, &path))
        return true;
    OverlapSegment segment;
    if (!ReadSegment(q, c, d, &segment))
        return false;
    return AddOverlapsWith(path, q, c, d, segment, side, out);
}

// ---- Stroke helpers --------------------------------------------------------------

bool GetPathStroke(AIArtHandle path, PathStroke* stroke)
{
    AIPathStyle style{};
    if (!sAIPathStyle || sAIPathStyle->GetPathStyle(path, &style) != 0 || !style.strokePaint)
        return false;
    stroke->color = style.stroke;
    stroke->overprint = style.strokeOverprint;
    stroke->width = style.strokeWidth;
    return true;
}

void ApplyStroke(AIArtHandle path, const PathStroke& stroke)
{
    AIPathStyle style{};
    if (QXW_GetCurrentPathStyle(&style) != 0)
        return;
    style.fillPaint = 0;
    style.strokePaint = 1;
    style.stroke = stroke.color;
    style.strokeOverprint = stroke.overprint;
    style.strokeWidth = stroke.width;
    style.dash.length = 0;
    QXW_SetPathStyle(path, style);
}

AIArtHandle NewStrokedPath(AIArtHandle above, const AIPathSegment& first, const AIPathSegment& second,
                           const PathStroke& stroke)
{
    return NewPathWith(above, {first, second}, stroke);
}

// ---- Cutting ----------------------------------------------------------------------

ASErr CutOverlapFromPath(DoubleLineList*, const DoubleLineRecord& record, int k, bool drop,
                         std::vector<AIArtHandle>* newPaths, bool* disposed)
{
    *disposed = false;
    AIArtHandle path = record.art[k];
    int16_t count = 0;
    ASBoolean closedFlag = 0;
    if (ASErr error = sAIPath->GetPathSegmentCount(path, &count))
        return error;
    if (ASErr error = sAIPath->GetPathClosed(path, &closedFlag))
        return error;
    const int32_t n = count, s = record.segStart[k], e = record.segEnd[k];
    const bool closed = closedFlag != 0;
    if (s < 0 || s >= n || e < 0 || e >= n)
        return kSPBadParameterError;
    const double t0 = record.tMin[k], t1 = record.tMax[k];
    const PathStroke stroke = StrokeFor(path);

    auto keep = [&](const AIPathSegment& a, const AIPathSegment& b) -> ASErr {
        if (drop)
            return 0;
        AIArtHandle made = NewStrokedPath(path, a, b, stroke);
        if (!made)
            return 1;
        newPaths->push_back(made);
        return 0;
    };
    auto newPath = [&](const std::vector<AIPathSegment>& anchors) -> ASErr {
        AIArtHandle made = NewPathWith(path, anchors, stroke);
        if (!made)
            return 1;
        newPaths->push_back(made);
        return 0;
    };
    auto anchor = [&](int32_t i, AIPathSegment* out) -> ASErr {
        return sAIPath->GetPathSegments(path, (int16_t)i, 1, out);
    };
    auto deleteFrom = [&](int32_t first) -> ASErr {
        return first < n ? sAIPath->DeletePathSegments(path, (int16_t)first, (int16_t)(n - first)) : 0;
    };
    auto dispose = [&]() -> ASErr {
        if (ASErr error = sAIArt->DisposeArt(path))
            return error;
        *disposed = true;
        return 0;
    };

    if (fabs(t0) < kEndEpsilon && fabs(1 - t1) < kEndEpsilon) {
        // The whole segment.
        AIPathSegment first{}, second{};
        if (ASErr error = anchor(s, &first))
            return error;
        if (ASErr error = anchor(e, &second))
            return error;
        if (!closed && e == n - 1) {
            if (ASErr error = keep(first, second))
                return error;
            if (ASErr error = deleteFrom(n - 1))
                return error;
            return n - 1 <= 1 ? dispose() : 0;
        }
        if (closed && s == n - 1 && e == 0) {
            if (ASErr error = sAIPath->SetPathClosed(path, 0))
                return error;
            return keep(first, second);
        }
        std::vector<AIPathSegment> rest((size_t)(n - e));
        if (ASErr error = sAIPath->GetPathSegments(path, (int16_t)e, (int16_t)(n - e), rest.data()))
            return error;
        if (closed) {
            AIPathSegment zero{};
            if (ASErr error = anchor(0, &zero))
                return error;
            rest.push_back(zero);
        }
        if (ASErr error = newPath(rest))
            return error;
        if (ASErr error = keep(first, second))
            return error;
        if (s == 0)
            return dispose();
        if (ASErr error = deleteFrom(e))
            return error;
        return sAIPath->SetPathClosed(path, 0);
    }

    // Part of the segment: K and L bound the stretch.
    AIPathSegment start{}, end{};
    if (ASErr error = anchor(s, &start))
        return error;
    if (ASErr error = anchor(e, &end))
        return error;
    const OverlapSegment segment = SegmentOf(start, end);
    AIPathSegment kSeg{}, lSeg{};
    Point2 left[4] = {}, right[4] = {};
    if (segment.straight) {
        auto along = [&](double t) {
            return Point2{(float)((1 - t) * start.p.h + t * end.p.h),
                          (float)((1 - t) * start.p.v + t * end.p.v)};
        };
        kSeg = OnPoint(along(t0));
        lSeg = OnPoint(along(t1));
    } else {
        SubCurve(segment.p, 0, t0, left);
        SubCurve(segment.p, t1, 1, right);
        kSeg = OnPoint(left[3]);
        kSeg.in = F(left[2]);
        lSeg = OnPoint(right[0]);
        lSeg.out = F(right[1]);
        if (!drop) {
            Point2 middle[4];
            SubCurve(segment.p, t0, t1, middle);
            kSeg.out = F(middle[1]);
            lSeg.in = F(middle[2]);
        }
    }
    const bool cutBefore = fabs(t0) >= kEndEpsilon;     // something stays before K
    const bool cutAfter = fabs(1 - t1) >= kEndEpsilon;  // something stays after L

    if (!(closed && s == n - 1 && e == 0)) {
        if (ASErr error = keep(kSeg, lSeg))
            return error;
        if (closed || cutAfter || e != n - 1) {
            std::vector<AIPathSegment> rest;
            if (cutAfter)
                rest.push_back(lSeg);
            std::vector<AIPathSegment> tail((size_t)(n - e));
            if (ASErr error = sAIPath->GetPathSegments(path, (int16_t)e, (int16_t)(n - e), tail.data()))
                return error;
            if (!segment.straight)
                tail[0].in = F(right[2]);
            rest.insert(rest.end(), tail.begin(), tail.end());
            if (closed) {
                AIPathSegment zero{};
                if (ASErr error = anchor(0, &zero))
                    return error;
                rest.push_back(zero);
            }
            if (ASErr error = newPath(rest))
                return error;
        }
        if (!cutBefore && s == 0)
            return dispose();
        if (ASErr error = deleteFrom(e))
            return error;
        if (!segment.straight) {
            start.out = F(left[1]);
            if (ASErr error = sAIPath->SetPathSegments(path, (int16_t)s, 1, &start))
                return error;
        }
        if (cutBefore)
            if (ASErr error = sAIPath->InsertPathSegments(path, (int16_t)(e - 1), 1, &kSeg))
                return error;
        return sAIPath->SetPathClosed(path, 0);
    }

    // The closing segment of a closed path.
    if (ASErr error = keep(kSeg, lSeg))
        return error;
    if (cutAfter) {
        AIPathSegment zero = end;
        if (!segment.straight)
            zero.in = F(right[2]);
        if (ASErr error = newPath({lSeg, zero}))
            return error;
    }
    if (!segment.straight) {
        start.out = F(left[1]);
        if (ASErr error = sAIPath->SetPathSegments(path, (int16_t)(n - 1), 1, &start))
            return error;
    }
    if (cutBefore)
        if (ASErr error = sAIPath->InsertPathSegments(path, (int16_t)(n - 1), 1, &kSeg))
            return error;
    return sAIPath->SetPathClosed(path, 0);
}

// ---- Rebuilding the records ---------------------------------------------------------

ASErr UpdateDoubleLineRecords(DoubleLineList* list, const DoubleLineRecord& record, int k, int start,
                              const std::vector<AIArtHandle>& newPaths, bool disposed)
{
    AIArtHandle cut = record.art[k];
    if (start == 1 && list->Count() == 1) {
        list->RemoveFirst();
        list->currentIndex = 0;
        return 0;
    }
    if (start == 1)
        list->RemoveFirst();
    // What is left of the cut path and the new paths are read once for all
    // the records they replace.
    HostPath left;
    const bool haveLeft = !disposed && ReadHostPath(cut, &left);
    std::vector<HostPath> made(newPaths.size());
    std::vector<bool> madeRead(newPaths.size());
    for (size_t i = 0; i < newPaths.size(); ++i)
        madeRead[i] = ReadHostPath(newPaths[i], &made[i]);
    list->ReplaceRecordsOfPath(cut, [&](const DoubleLineRecord& old, std::vector<DoubleLineRecord>* out) {
        const int j = old.art[0] == cut ? 0 : 1, other = 1 - j;
        AIArtHandle r = old.art[other];
        const int32_t c = old.segStart[other], d = old.segEnd[other];
        OverlapSegment segment;
        if (!ReadSegment(r, c, d, &segment))
            return;
        DoubleLineList found;
        if (haveLeft)
            AddOverlapsWith(left, r, c, d, segment, other, &found);
        for (size_t i = 0; i < made.size(); ++i)
            if (madeRead[i])
                AddOverlapsWith(made[i], r, c, d, segment, other, &found);
        *out = found.Records();
    });
    list->currentIndex = 0;
    list->active = 0;
    return 0;
}

// ---- Cleanup and the question ---------------------------------------------------------

ASErr CleanUpDoubleLines(DoubleLineList* list)
{
    if (!sAIPath || !sAIArt || !sAIArtSet)
        return 1;
    // Records whose two paths may not be cut stay as they are, after the
    // others; no round can make new ones, as every record made refers to a
    // path that was just cut or made.
    std::vector<DoubleLineRecord> kept;
    std::unordered_map<AIArtHandle, bool> isProtected;
    auto protectedPath = [&isProtected](AIArtHandle art) {
        auto it = isProtected.find(art);
        if (it == isProtected.end())
            it = isProtected.emplace(art, Protected(art)).first;
        return it->second;
    };
    double drawn = 0;
    {
        std::vector<DoubleLineRecord> all = list->Records();
        std::unordered_set<AIArtHandle> measured;
        const int32_t found = list->foundCount, current = list->currentIndex;
        const uint8_t active = list->active;
        list->RemoveAll();
        for (const DoubleLineRecord& r : all) {
            if (protectedPath(r.art[0]) && protectedPath(r.art[1]))
                kept.push_back(r);
            else
                list->AddUnique(r);
            for (AIArtHandle art : r.art) {
                HostPath path;
                if (measured.insert(art).second && ReadHostPath(art, &path))
                    drawn += PolygonLength(path);
            }
        }
        list->foundCount = found;
        list->currentIndex = current;
        list->active = active;
    }
    auto putBackKept = [&]() {
        for (const DoubleLineRecord& r : kept)
            list->AddUnique(r);
    };
    // Every round takes an overlap of at least 2 points out of the drawing
    // and no cut makes the drawing longer: more rounds than this cannot come
    // from a cleanup that progresses. Half the minimum keeps rounding clear.
    const double roundLimit = list->Count() + drawn / (kOverlapMinLength / 2) + 16;
    for (double round = 0; list->Count() > 0; ++round) {
        if (round > roundLimit) {
            putBackKept();
            return kDoubleLineCleanupStuck;
        }
        DoubleLineRecord record;
        record.Set((*list)[0]);
        const bool keep0 = protectedPath(record.art[0]), keep1 = protectedPath(record.art[1]);
        // The side that loses its stretch without giving it back.
        const int dropSide = keep1 ? 0 : 1;
        std::vector<AIArtHandle> newPaths;
        bool disposed = false;
        ASErr error = CutOverlapFromPath(list, record, dropSide, true, &newPaths, &disposed);
        if (!error)
            error = UpdateDoubleLineRecords(list, record, dropSide, 1, newPaths, disposed);
        if (!error && !keep0 && !keep1) {
            std::vector<AIArtHandle> made;
            bool gone = false;
            error = CutOverlapFromPath(list, record, 0, false, &made, &gone);
            if (!error)
                error = UpdateDoubleLineRecords(list, record, 0, 0, made, gone);
        }
        if (error) {
            putBackKept();
            return error;
        }
    }
    putBackKept();
    return 0;
}

int32_t AskAndCleanUpDoubleLines(DoubleLineList* list)
{
    if (list->foundCount <= 0)
        return list->foundCount;
    if (JQADM_YesNoAlert(kDoubleLineQuestion) != 1)
        return list->foundCount;
    CleanUpDoubleLines(list);
    list->RemoveAll();
    list->currentIndex = 0;
    return 0;
}

int32_t DetectDoubleLinesForCheck(DoubleLineList* list)
{
    int32_t found = DetectDoubleLines(list);
    questionPending = true;
    return found;
}

int32_t AskPendingDoubleLineQuestion(DoubleLineList* list)
{
    if (!questionPending)
        return 0;
    int32_t answer = AskAndCleanUpDoubleLines(list);
    questionPending = false;
    return answer;
}

bool DoubleLineQuestionPending()
{
    return questionPending;
}
