// Document art written into a box design file: paths as lines and cubic
// Beziers in millimetres, groups and compound paths as groups, texts as
// their outlines. Points are taken as they lie in the artwork, or in the
// placed design's coordinates (QX_CadDocument::ArtworkToCad) when the
// document holds a placed design and design coordinates were asked for.
#include "plugins/boxtoolkit/ui/QX_CadExport.h"

#include <math.h>

#include "designlib/toolkit/boxwrite.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_ArtIterator.h"
#include "framework/plugin/QX_CadDocument.h"

namespace {

constexpr double kMillimetresPerPoint = 0.35277778;
// Anchors and handles this close (in points) count as the same point.
constexpr double kSamePoint = 0.001;
// Below this many nested groups the contents keep the caller's walk.
constexpr int32_t kDeepGroups = 30;

bool Near(const AIFloatPoint& a, const AIFloatPoint& b)
{
    return fabs(a.h - b.h) <= kSamePoint && fabs(a.v - b.v) <= kSamePoint;
}

// Maps a path's points into millimetres, the way chosen once per path.
class PointMapper {
public:
    PointMapper(QX_CadDocument* document, bool design) : fDocument(document), fDesign(design) {}
    ASErr Map(const AIFloatPoint& p, float* x, float* y) const
    {
        if (fDesign) {
            double u = 0, v = 0;
            if (ASErr error = fDocument->ArtworkToCad(p.h, p.v, &u, &v))
                return error;
            *x = static_cast<float>(u);
            *y = static_cast<float>(v);
            return 0;
        }
        *x = static_cast<float>(p.h * kMillimetresPerPoint);
        *y = static_cast<float>(p.v * kMillimetresPerPoint);
        return 0;
    }

private:
    QX_CadDocument* fDocument;
    bool fDesign;
};

// The stretch from anchor `from` to anchor `to`: a line when both handles
// lie on their anchors (nothing when the ends meet), else a Bezier.
ASErr WriteStretch(BoxWriter* writer, const PointMapper& map, const AIPathSegment& from,
                   const AIPathSegment& to)
{
    float x0, y0, x1, y1, x2, y2, x3, y3;
    if (ASErr error = map.Map(from.p, &x0, &y0))
        return error;
    if (ASErr error = map.Map(to.p, &x3, &y3))
        return error;
    if (Near(from.out, from.p) && Near(to.in, to.p)) {
        if (fabs(from.p.h - to.p.h) > kSamePoint || fabs(from.p.v - to.p.v) > kSamePoint)
            boxAddLine(writer, x0, y0, x3, y3);
        return 0;
    }
    if (ASErr error = map.Map(from.out, &x1, &y1))
        return error;
    if (ASErr error = map.Map(to.in, &x2, &y2))
        return error;
    boxAddBezier(writer, x0, y0, x3, y3, x1, y1, x2, y2);
    return 0;
}

}  // namespace

ASErr QX_CadExport::ExportPath(BoxWriter* writer, AIArtHandle path, int32_t pointage, int32_t defaultType)
{
    if (!sAIPath)
        return 1;
    int32_t lineType = defaultType;
    GetArtLineType(path, &lineType, defaultType);
    boxSetLineStyle(writer, lineType, pointage);

    PointMapper map(this, fDesignCoordinates && HasCadArt());
    int16_t count = 0;
    if (ASErr error = sAIPath->GetPathSegmentCount(path, &count))
        return error;
    if (count < 1)
        return 0;
    AIPathSegment first{}, previous{};
    if (ASErr error = sAIPath->GetPathSegments(path, 0, 1, &first))
        return error;
    previous = first;
    for (int16_t i = 1; i < count; ++i) {
        AIPathSegment current{};
        if (ASErr error = sAIPath->GetPathSegments(path, i, 1, &current))
            return error;
        if (ASErr error = WriteStretch(writer, map, previous, current))
            return error;
        previous = current;
    }
    ASBoolean closed = false;
    if (ASErr error = sAIPath->GetPathClosed(path, &closed))
        return error;
    if (closed && count > 1)
        return WriteStretch(writer, map, previous, first);
    return 0;
}

ASErr QX_CadExport::ExportArt(BoxWriter* writer, AIArtHandle art, int32_t pointage, int32_t* depth,
                                uint32_t options, int32_t defaultType)
{
    if (!sAIArt || !depth)
        return 1;
    QXW_ArtIterator walk(art);
    walk.SetOptions(*depth >= kDeepGroups ? kQXW_WalkCompoundParts : options);
    AIArtHandle item = nullptr;
    while (walk.Next(&item)) {
        int16_t type = kAIUnknownArt;
        if (ASErr error = sAIArt->GetArtType(item, &type))
            return error;
        switch (type) {
        case kAIGroupArt:
        case kAICompoundPathArt: {
            boxBeginGroup(writer);
            ++*depth;
            uint32_t inner = type == kAIGroupArt ? kQXW_CollectInnerGroups
                                                 : kQXW_CollectInnerGroups | kQXW_WalkCompoundParts;
            ASErr error = ExportArt(writer, item, pointage, depth, inner, defaultType);
            boxEndGroup(writer);
            if (error)
                return error;
            break;
        }
        case kAIPathArt:
            if (ASErr error = ExportPath(writer, item, pointage, defaultType))
                return error;
            break;
        case kAITextFrameArt: {
            if (!sAITextFrame)
                break;
            AIArtHandle outline = nullptr;
            if (ASErr error = sAITextFrame->CreateOutline(item, &outline))
                return error;
            ASErr error = ExportArt(writer, outline, pointage, depth, kQXW_CollectInnerGroups, defaultType);
            sAIArt->DisposeArt(outline);
            if (error)
                return error;
            break;
        }
        default:
            break;
        }
    }
    return 0;
}
