// The trim and extend tool; see Extend_Tool.h.
#include "plugins/boxtoolkit/ui/Extend_Tool.h"

#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AIArt.h"
#include "framework/plugin/QXW_AIPlugin.h"
#include "plugins/boxtoolkit/ui/QX_CadExport.h"
#include "platform/hostapi/admbasic.h"
#include "platform/hostapi/aihittest.h"
#include "platform/hostapi/airealbezier.h"
#include "platform/hostapi/aiundo.h"
#include "plugins/shared/TableSuite.h"
#include "plugins/boxtoolkit/ui/PathArtPieces.h"
#include "plugins/boxtoolkit/ui/SegmentHiglighter.h"

namespace {

constexpr int32_t kExtendCursorID = 16036;
// Anchors under the cursor are looked for this far off, in points.
constexpr double kEndHitTolerance = 4.0;

Point2 ToFloat(BezPoint p)
{
    return Point2{float(p.x), float(p.y)};
}

BezPoint ToDouble(AIRealPoint p)
{
    return BezPoint{p.h, p.v};
}

ASErr UndoCurrentContext()
{
    const AIUndoSuite* undo = TableSuite<AIUndoSuite>(kAIUndoSuite);
    return undo ? undo->UndoChanges() : 0;
}

// A hit on an anchor at either end of a path art.
struct EndHit {
    AIArtHandle art = nullptr;
    int16_t index = 0;
    Point2 anchor{0, 0};
};

// Hit test for path end points at the cursor; `found` tells whether the hit
// is an anchor at index 0 or at the last index of a path art.
ASErr HitPathEnd(BezPoint cursor, EndHit* end, bool* found)
{
    *found = false;
    const AIHitTestSuite* hits = TableSuite<AIHitTestSuite>(kAIHitTestSuite);
    if (!hits || !sAIArt || !sAIPath)
        return 1;
    AIRealPoint at = {cursor.x, cursor.y};
    AIHitRef hit = nullptr;
    if (ASErr error = hits->HitTestEx(nullptr, &at, kSegmentHitRequest, kEndHitTolerance, &hit))
        return error;
    AIToolHitData data{};
    ASErr error = hits->GetHitData(hit, &data);
    hits->ReleaseHit(hit);
    if (error)
        return error;
    if (!data.hit || data.type != kSegmentType || !data.object)
        return 0;
    int16_t type = 0, count = 0;
    if (sAIArt->GetArtType(data.object, &type) != 0 || type != kAIPathArt)
        return 0;
    if (ASErr error = sAIPath->GetPathSegmentCount(data.object, &count))
        return error;
    if (data.segment != 0 && data.segment != count - 1)
        return 0;
    AIPathSegment segment{};
    if (ASErr error = sAIPath->GetPathSegments(data.object, data.segment, 1, &segment))
        return error;
    end->art = data.object;
    end->index = data.segment;
    end->anchor = Point2{segment.p.h, segment.p.v};
    *found = true;
    return 0;
}

// Whether the path can be worked on: open, neither locked nor hidden.
ASErr PathWorkable(AIArtHandle art, bool* workable)
{
    *workable = false;
    ASBoolean closed = false;
    if (ASErr error = sAIPath->GetPathClosed(art, &closed))
        return error;
    QXW_AIArt path(art);
    int32_t attributes = path.GetUserAttr(kAIArtSelected | kAIArtLocked | kAIArtHidden);
    if (ASErr error = path.GetLastError())
        return error;
    *workable = !closed && !(attributes & (kAIArtLocked | kAIArtHidden));
    return 0;
}

}  // namespace

Extend_Tool::Extend_Tool(QXW_AIPlugin* plugin, const char* name, const AIAddToolData* data, int32_t options)
    : QXW_AITool(plugin, name, data, options), targetPath(nullptr), atStart(true), boundaryPath(nullptr),
      highlighter(nullptr), piecesOf(nullptr), piecesBuilt(false)
{}

ASErr Extend_Tool::EditOptions(AIToolMessage*)
{
    return 0;
}

void Extend_Tool::ForgetTarget()
{
    targetPath = nullptr;
    boundaryPath = nullptr;
    targetAnchors = AnchorPath();
    targetPieces = PieceList();
    piecesOf = nullptr;
    piecesBuilt = false;
    if (highlighter) {
        highlighter->active = false;
        highlighter->extendMode = false;
    }
}

ASErr Extend_Tool::TrackCursor(AIToolMessage* message)
{
    if (const ADMBasicSuite* basic = TableSuite<ADMBasicSuite>(kADMBasicSuite))
        basic->SetPlatformCursor(fPlugin->GetPluginRef(), kExtendCursorID);
    EndHit end;
    bool found = false;
    if (ASErr error = HitPathEnd(ToDouble(message->cursor), &end, &found))
        return error;
    if (found) {
        bool workable = false;
        if (ASErr error = PathWorkable(end.art, &workable))
            return error;
        if (!workable)
            return 0;
        if (highlighter) {
            highlighter->hoverAnchor = end.anchor;
            highlighter->hoverPath = end.art;
            highlighter->hover = true;
        }
    } else if (highlighter) {
        highlighter->hover = false;
    }
    InvalidateDocumentView();
    return 0;
}

ASErr Extend_Tool::MouseDown(AIToolMessage* message)
{
    UndoCurrentContext();
    // A press that takes no target must not leave the last one armed for
    // the next release.
    ForgetTarget();
    EndHit end;
    bool found = false;
    if (ASErr error = HitPathEnd(ToDouble(message->cursor), &end, &found))
        return error;
    if (!found)
        return 0;
    // Before the tests below: a press on the end of a closed, locked or
    // hidden path still clears the selection.
    DeselectAll();
    bool workable = false;
    if (ASErr error = PathWorkable(end.art, &workable))
        return error;
    if (!workable)
        return 0;
    targetPath = end.art;
    atStart = end.index == 0;
    ReadAnchorPath(targetPath, &targetAnchors);
    PathToPieces(targetAnchors, targetPieces);
    if (highlighter) {
        highlighter->path = end.art;
        highlighter->atStart = atStart;
        highlighter->active = true;
        highlighter->hover = false;
    }
    InvalidateDocumentView();
    return 0;
}

ASErr Extend_Tool::BoundaryUnder(BezPoint cursor, AIArtHandle* boundary)
{
    *boundary = nullptr;
    const AIHitTestSuite* hits = TableSuite<AIHitTestSuite>(kAIHitTestSuite);
    if (!hits)
        return 1;
    AIRealPoint at = {cursor.x, cursor.y};
    AIHitRef hit = nullptr;
    if (ASErr error = hits->HitTest(nullptr, &at, kAnyHitRequest, &hit))
        return error;
    AIToolHitData data{};
    ASErr error = hits->GetHitData(hit, &data);
    hits->ReleaseHit(hit);
    if (error)
        return error;
    if (!data.hit || !data.object)
        return 0;
    QXW_AIArt art(data.object);
    int32_t attributes = art.GetUserAttr(kAIArtSelected | kAIArtHidden);
    if (ASErr error = art.GetLastError())
        return error;
    if (!(attributes & kAIArtHidden))
        *boundary = data.object;
    return 0;
}

const PieceList* Extend_Tool::BoundaryPieces(AIArtHandle boundary)
{
    if (!piecesBuilt || piecesOf != boundary) {
        piecesOf = boundary;
        piecesBuilt = PathToPieces(boundary, boundaryPieces);
    }
    return piecesBuilt ? &boundaryPieces : nullptr;
}

ASErr Extend_Tool::MouseDrag(AIToolMessage* message)
{
    // Nothing is edited while dragging; the drag reads the target's anchors
    // as the press found them.
    if (!targetPath || !highlighter)
        return 0;
    const BezPoint cursor = ToDouble(message->cursor);
    const bool beyond = CursorBeyondEnd(targetAnchors, atStart, cursor);
    AIArtHandle boundary = nullptr;
    if (ASErr error = BoundaryUnder(cursor, &boundary))
        return error;
    BezPoint target{0, 0};
    bool extend = false;
    bool shown = false;
    if (boundary) {
        BoundaryTargets targets;
        if (const PieceList* pieces = BoundaryPieces(boundary)) {
            targets.hasExtend = FindExtendTarget(targetAnchors, atStart, *pieces, cursor, &targets.extend);
            targets.hasTrim = FindTrimTarget(targetPieces, atStart, *pieces, cursor, &targets.trim);
        }
        shown = ChooseBoundaryTarget(targets, cursor, &target, &extend);
        if (shown) {
            highlighter->onBoundary = true;
            highlighter->boundaryRecorded = true;
            highlighter->boundaryPath = boundary;
        }
    }
    if (!shown) {
        highlighter->onBoundary = false;
        if (beyond) {
            extend = true;
            // Beyond the end means the end tangent exists.
            ExtendPointTowardCursor(targetAnchors, atStart, cursor, &target);
        } else {
            extend = false;
            // Without a point the worked end itself is the target.
            FindTrimPointNearCursor(targetAnchors, atStart, cursor, &target);
        }
    }
    highlighter->target = ToFloat(target);
    highlighter->extendMode = extend;
    highlighter->trimMode = !extend;
    InvalidateDocumentView();
    return 0;
}

ASErr Extend_Tool::MouseUp(AIToolMessage* message)
{
    UndoCurrentContext();
    const BezPoint cursor = ToDouble(message->cursor);
    AIArtHandle boundary = nullptr;
    if (ASErr error = BoundaryUnder(cursor, &boundary)) {
        // The release failed; a later one must not edit this target.
        ForgetTarget();
        InvalidateDocumentView();
        return error;
    }
    const bool beyond = CursorBeyondEnd(targetPath, atStart, cursor);
    bool extend = beyond;
    if (boundary) {
        boundaryPath = boundary;
        BoundaryTargets targets;
        targets.hasExtend = FindExtendTarget(targetPath, atStart, boundary, cursor, &targets.extend);
        targets.hasTrim = FindTrimTarget(targetPath, atStart, boundary, cursor, &targets.trim);
        extend = ReleaseExtends(&targets, beyond, cursor);
    }
    if (extend)
        ExtendPath(targetPath, atStart, boundaryPath, cursor);
    else
        TrimPathToTarget(targetPath, atStart, boundaryPath, cursor);
    if (targetPath)
        QXW_AIArt(targetPath).SetSelected(true, true);
    ForgetTarget();
    InvalidateDocumentView();
    return 0;
}

ASErr Extend_Tool::Deselect(AIToolMessage*)
{
    if (highlighter) {
        highlighter->active = false;
        highlighter->hover = false;
    }
    InvalidateDocumentView();
    return 0;
}

// ------------------------------------------------------ path-art forms

bool CursorBeyondEnd(AIArtHandle path, bool atStart, BezPoint cursor)
{
    AnchorPath anchors;
    return path && ReadAnchorPath(path, &anchors) && CursorBeyondEnd(anchors, atStart, cursor);
}

bool ExtendPointTowardCursor(AIArtHandle path, bool atStart, BezPoint cursor, BezPoint* out)
{
    AnchorPath anchors;
    return path && ReadAnchorPath(path, &anchors) && ExtendPointTowardCursor(anchors, atStart, cursor, out);
}

bool FindExtendTarget(AIArtHandle path, bool atStart, AIArtHandle boundary, BezPoint cursor, BezPoint* out)
{
    AnchorPath anchors;
    PieceList pieces;
    if (!path || !boundary || !ReadAnchorPath(path, &anchors) || !PathToPieces(boundary, pieces))
        return false;
    return FindExtendTarget(anchors, atStart, pieces, cursor, out);
}

bool FindTrimTarget(AIArtHandle path, bool atStart, AIArtHandle boundary, BezPoint cursor, BezPoint* out)
{
    AnchorPath anchors;
    PieceList pieces;
    if (!path || !boundary || !ReadAnchorPath(path, &anchors) || !PathToPieces(boundary, pieces))
        return false;
    return FindTrimTarget(anchors, atStart, pieces, cursor, out);
}

bool FindTrimPointNearCursor(AIArtHandle path, bool atStart, BezPoint cursor, BezPoint* out)
{
    AnchorPath anchors;
    return path && ReadAnchorPath(path, &anchors) && FindTrimPointNearCursor(anchors, atStart, cursor, out);
}

bool ExtendPath(AIArtHandle path, bool atStart, AIArtHandle boundary, BezPoint cursor)
{
    AnchorPath anchors;
    if (!path || !ReadAnchorPath(path, &anchors))
        return false;
    BezPoint target{0, 0};
    bool found = false;
    PieceList pieces;
    if (boundary && PathToPieces(boundary, pieces))
        found = FindExtendTarget(anchors, atStart, pieces, cursor, &target);
    if (!found && !ExtendPointTowardCursor(anchors, atStart, cursor, &target))
        return false;
    if (!ExtendAnchorsTo(anchors, atStart, target))
        return false;
    return WriteAnchorPath(path, anchors);
}

bool TrimPathToTarget(AIArtHandle path, bool atStart, AIArtHandle boundary, BezPoint cursor)
{
    if (!path)
        return false;
    BezPoint target{0, 0};
    if (FindTrimTarget(path, atStart, boundary, cursor, &target) ||
        FindTrimPointNearCursor(path, atStart, cursor, &target))
        return TrimPathAt(path, target, atStart);
    return false;
}

bool TrimPathAt(AIArtHandle path, BezPoint point, bool atStart)
{
    const AIRealBezierSuite* bezier = TableSuite<AIRealBezierSuite>(kAIRealBezierSuite);
    AnchorPath anchors;
    if (!path || !bezier || !ReadAnchorPath(path, &anchors))
        return false;
    auto divide = [bezier](const BezPoint* c, double t, BezPoint* left, BezPoint* right) {
        AIRealBezier whole = {{c[0].x, c[0].y}, {c[1].x, c[1].y}, {c[2].x, c[2].y}, {c[3].x, c[3].y}};
        AIRealBezier l{}, r{};
        bezier->AIRealBezierDivide(&whole, t, &l, &r);
        const AIRealPoint* lp[4] = {&l.p0, &l.p1, &l.p2, &l.p3};
        const AIRealPoint* rp[4] = {&r.p0, &r.p1, &r.p2, &r.p3};
        for (int i = 0; i < 4; ++i) {
            left[i] = ToDouble(*lp[i]);
            right[i] = ToDouble(*rp[i]);
        }
    };
    if (!TrimAnchorsAt(anchors, point, atStart, divide))
        return false;
    return WriteAnchorPath(path, anchors);
}

void DeselectAll()
{
    QX_CadDocumentToolkit::DeselectAll(true);
}

void InvalidateDocumentView()
{
    if (!sAIDocumentView || !sAIAnnotator)
        return;
    AIDocumentViewHandle view = nullptr;
    if (sAIDocumentView->GetNthDocumentView(0, &view) != 0)
        return;
    AIRealRect bounds{};
    if (sAIDocumentView->GetDocumentViewBounds(view, &bounds) != 0)
        return;
    HandleListPair lists;
    QX_ViewRect rect{};
    if (lists.ArtworkRectToViewRect(view, bounds, &rect) != 0)
        return;
    AIRect update = {rect.left, rect.top, rect.right, rect.bottom};
    sAIAnnotator->InvalidateAnnotationRect(view, &update);
}
