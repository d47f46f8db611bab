// Cut and crease selection tools of the check-and-fold palette; see
// CutCreaseSelection.h. Host errors are not reported: art whose type cannot
// be read counts as not being a path, and a path whose anchors or style
// cannot be read is left as it was.
#include "plugins/boxtoolkit/ui/CutCreaseSelection.h"

#include <string.h>

#include <vector>

#include "framework/plugin/QXW_AIArt.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_ArtIterator.h"
#include "framework/plugin/QXW_PathStyle.h"
#include "plugins/boxtoolkit/ui/QX_CadExport.h"

namespace {

constexpr int32_t kCutLineType = 1;
constexpr int32_t kCreaseLineType = 2;

// Handle ratios closer than this are one line through the anchor.
constexpr double kRatioTolerance = 0.01;

bool IsCutOrCrease(AIArtHandle path)
{
    int32_t lineType = 0;
    return QX_CadDocumentToolkit::GetArtLineType(path, &lineType, 0) &&
           (lineType == kCutLineType || lineType == kCreaseLineType);
}

// The parts of a group (every leaf and compound path at any depth) or of a
// compound path, in the iterator's order.
std::vector<AIArtHandle> ChildrenOf(AIArtHandle art, int16_t type)
{
    QXW_ArtIterator iterator(art);
    if (type == kAICompoundPathArt)
        iterator.SetOptions(kQXW_WalkCompoundParts);
    std::vector<AIArtHandle> children;
    AIArtHandle child = nullptr;
    while (iterator.Next(&child))
        if (child != art)
            children.push_back(child);
    return children;
}

bool IsContainer(int16_t type)
{
    return type == kAIGroupArt || type == kAICompoundPathArt;
}

// Art whose anchors must not be rewritten: locked or hidden itself or
// through a group or layer above it, or part of a placed design.
bool KeptWhole(AIArtHandle art)
{
    const char* artType = nullptr;
    if (sAITag && sAITag->GetTag(art, kQX_ArtTypeTag, "string", &artType) == 0 && artType && *artType)
        return true;
    for (AIArtHandle above = art; above;) {
        int32_t state = 0;
        if (sAIArt->GetArtUserAttr(above, kAIArtLocked | kAIArtHidden, &state) != 0 || state != 0)
            return true;
        ASBoolean layerGroup = 0;
        if (sAIArt->IsArtLayerGroup(above, &layerGroup) != 0)
            return true;
        if (layerGroup) {
            AILayerHandle layer = nullptr;
            ASBoolean editable = 0, visible = 0;
            if (!sAILayer || sAIArt->GetLayerOfArt(above, &layer) != 0 || !layer ||
                sAILayer->GetLayerEditable(layer, &editable) != 0 ||
                sAILayer->GetLayerVisible(layer, &visible) != 0 || !editable || !visible)
                return true;
        }
        AIArtHandle parent = nullptr;
        if (sAIArt->GetArtParent(above, &parent) != 0)
            return true;
        above = parent;
    }
    return false;
}

// The anchors of each piece of a path: a new piece starts at every corner
// anchor but the first; a closed path's closing stretch from the last
// anchor back to the first is split the same way. The first anchor is never
// tested, so a closed outline always comes apart there.
std::vector<std::vector<AIPathSegment>> PiecesOf(const std::vector<AIPathSegment>& anchors, bool closed)
{
    std::vector<std::vector<AIPathSegment>> pieces(1);
    auto addSegment = [&](size_t from, size_t to, bool startNew) {
        if (startNew)
            pieces.emplace_back();
        if (pieces.back().empty())
            pieces.back().push_back(anchors[from]);
        pieces.back().push_back(anchors[to]);
    };
    const size_t last = anchors.size() - 1;
    for (size_t i = 0; i < last; ++i)
        addSegment(i, i + 1, i > 0 && IsCornerAnchor(anchors[i]));
    if (closed)
        addSegment(last, 0, IsCornerAnchor(anchors[last]));
    return pieces;
}

// Replaces the path by its pieces, each a new selected path directly above
// it with its style. When the host refuses a piece, the pieces made so far
// go and the path stays: its anchors are never lost.
void SplitPath(AIArtHandle path)
{
    int16_t count = 0;
    ASBoolean closed = 0;
    if (sAIPath->GetPathSegmentCount(path, &count) != 0 || count < 2 ||
        sAIPath->GetPathClosed(path, &closed) != 0)
        return;
    std::vector<AIPathSegment> anchors(static_cast<size_t>(count));
    if (sAIPath->GetPathSegments(path, 0, count, anchors.data()) != 0)
        return;
    AIPathStyle style{};
    if (sAIPathStyle->GetPathStyle(path, &style) != 0)
        return;

    std::vector<AIArtHandle> made;
    for (const std::vector<AIPathSegment>& pieceAnchors : PiecesOf(anchors, closed != 0)) {
        AIArtHandle piece = nullptr;
        bool done = sAIArt->NewArt(kAIPathArt, kPlaceAbove, path, &piece) == 0 && piece;
        if (piece)
            made.push_back(piece);
        done = done &&
               sAIPath->InsertPathSegments(piece, -1, static_cast<int16_t>(pieceAnchors.size()),
                                           pieceAnchors.data()) == 0 &&
               QXW_SetPathStyle(piece, style) == 0 &&
               sAIArt->SetArtUserAttr(piece, kAIArtSelected, kAIArtSelected) == 0;
        if (!done) {
            for (AIArtHandle undone : made)
                sAIArt->DisposeArt(undone);
            return;
        }
    }
    sAIArt->DisposeArt(path);
}

// Whether the handle `toward` is, coordinate by coordinate, one multiple of
// the reversed `from` handle within the tolerance: the ratio test as seen
// from one side of the anchor. Both handles are off both axis lines through
// the point.
bool RatiosDiffer(const AIFloatPoint& p, const AIFloatPoint& toward, const AIFloatPoint& from)
{
    const float qy = (toward.v - p.v) / (p.v - from.v);
    const float qx = (toward.h - p.h) / (p.h - from.h);
    const double difference = static_cast<double>(qy) - static_cast<double>(qx);
    return difference > kRatioTolerance || difference < -kRatioTolerance;
}

}  // namespace

// Whether an outline is split at this anchor. The answer must not depend on
// the way the path was drawn: running the path the other way round swaps the
// in and out handles, and an outline and its mirror image must come apart
// alike. Hence:
// - one handle on the point is a corner whichever handle it is (a test that
//   called only a missing out handle a corner would split an outline drawn
//   one way and keep it whole drawn the other);
// - the ratio test compares the absolute difference: a signed one splits a
//   turn but not its mirror image;
// - the ratio test is made from both handles, and the anchor is smooth only
//   when both agree: the difference of the ratios scales with the handles'
//   length ratio, so one way round alone would call an anchor smooth that
//   the reversed path calls a corner;
// - handles pointing the same way (a cusp) are a corner: their ratios agree,
//   but the outline turns back on itself there.
bool IsCornerAnchor(const AIPathSegment& anchor)
{
    const AIFloatPoint& p = anchor.p;
    const AIFloatPoint& i = anchor.in;
    const AIFloatPoint& o = anchor.out;
    const bool noIn = i.h == p.h && i.v == p.v;
    const bool noOut = o.h == p.h && o.v == p.v;
    if (noIn || noOut)
        return true;
    // Both handles on the vertical or on the horizontal line through the
    // point: smooth when they lie on opposite sides.
    if (i.h == p.h && o.h == p.h)
        return (i.v - p.v) * (o.v - p.v) > 0;
    if (i.v == p.v && o.v == p.v)
        return (i.h - p.h) * (o.h - p.h) > 0;
    // One handle on an axis line through the point and the other off it: no
    // line through the point holds both.
    if (o.h == p.h || o.v == p.v || i.h == p.h || i.v == p.v)
        return true;
    if (RatiosDiffer(p, i, o) || RatiosDiffer(p, o, i))
        return true;
    // One line through the point: a negative multiple means both handles
    // point the same way.
    const float qy = (i.v - p.v) / (p.v - o.v);
    const float qx = (i.h - p.h) / (p.h - o.h);
    return static_cast<double>(qx) + static_cast<double>(qy) < 0;
}

bool HasNonCutCreaseArt(AIArtHandle art)
{
    int16_t type = QXW_AIArt(art).GetType();
    if (IsContainer(type)) {
        for (AIArtHandle child : ChildrenOf(art, type))
            if (HasNonCutCreaseArt(child))
                return true;
        return false;
    }
    if (type == kAIPathArt)
        return !IsCutOrCrease(art);
    return true;
}

bool IsAllOfLineType(AIArtHandle art, int32_t lineType)
{
    int16_t type = QXW_AIArt(art).GetType();
    if (IsContainer(type)) {
        for (AIArtHandle child : ChildrenOf(art, type))
            if (!IsAllOfLineType(child, lineType))
                return false;
        return true;
    }
    if (type == kAIPathArt) {
        int32_t found = 0;
        return QX_CadDocumentToolkit::GetArtLineType(art, &found, 0) && found == lineType;
    }
    return false;
}

void SelectCutAndCreasePaths(AIArtHandle art, bool select)
{
    QXW_AIArt wrapped(art);
    int16_t type = wrapped.GetType();
    if (IsContainer(type)) {
        for (AIArtHandle child : ChildrenOf(art, type))
            SelectCutAndCreasePaths(child, select);
        return;
    }
    if (type == kAIPathArt && IsCutOrCrease(art))
        wrapped.SetUserAttr(kAIArtSelected, select ? kAIArtSelected : 0);
}

void SelectAllCutsAndCreases()
{
    QX_CadDocumentToolkit::DeselectAll();
    if (!sAILayer || !sAIArt)
        return;
    AILayerHandle layer = nullptr;
    if (sAILayer->GetFirstLayer(&layer) != 0)
        return;
    while (layer) {
        AIArtHandle tree = nullptr;
        if (sAIArt->GetFirstArtOfLayer(layer, &tree) == 0 && tree)
            SelectCutAndCreasePaths(tree, true);
        AILayerHandle next = nullptr;
        if (sAILayer->GetNextLayer(layer, &next) != 0)
            break;
        layer = next;
    }
}

void SplitSelectedPaths()
{
    if (!sAIArtSet || !sAIArt || !sAIPath || !sAIPathStyle)
        return;
    AIArtSet selection = nullptr;
    if (sAIArtSet->NewArtSet(&selection) != 0)
        return;
    size_t count = 0;
    if (sAIArtSet->SelectedArtSet(selection) == 0 && sAIArtSet->CountArtSet(selection, &count) == 0) {
        // The set is read whole first: splitting adds and removes art.
        std::vector<AIArtHandle> selected;
        for (size_t index = 0; index < count; ++index) {
            AIArtHandle art = nullptr;
            if (sAIArtSet->IndexArtSet(selection, index, &art) == 0 && art)
                selected.push_back(art);
        }
        for (AIArtHandle art : selected)
            if (QXW_AIArt(art).GetType() == kAIPathArt && !KeptWhole(art))
                SplitPath(art);
    }
    sAIArtSet->DisposeArtSet(&selection);
}
