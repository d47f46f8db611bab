// Drawing art into a picture with cairo; see artpainter.h.
#include "platform/host/artpainter.h"

#include <cairo.h>

namespace standin {
namespace {

void SetRgb(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

AIRealPoint ToPixel(const ArtPaintFrame& frame, AIRealPoint p)
{
    return {(p.h - frame.originX) * frame.scaleX, (frame.originY - p.v) * frame.scaleY};
}

// The path's outline as a new sub-path of the context's path.
void TracePath(cairo_t* cr, const Art* path, const ArtPaintFrame& frame)
{
    const SegmentList& s = path->segments;
    if (s.empty())
        return;
    AIRealPoint start = ToPixel(frame, s[0].p);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, start.h, start.v);
    size_t pieces = s.size() - (path->closed ? 0 : 1);
    for (size_t i = 0; i < pieces; ++i) {
        const PathSegment& a = s[i];
        const PathSegment& b = s[(i + 1) % s.size()];
        AIRealPoint c1 = ToPixel(frame, a.out), c2 = ToPixel(frame, b.in), end = ToPixel(frame, b.p);
        cairo_curve_to(cr, c1.h, c1.v, c2.h, c2.v, end.h, end.v);
    }
    if (path->closed)
        cairo_close_path(cr);
}

// Fills and strokes the context's path with the art's paint, then clears
// it. The fill goes first, so that the stroke lies over it as in the host.
void PaintTraced(cairo_t* cr, const Art* art, const ArtPaintFrame& frame, cairo_fill_rule_t rule)
{
    if (art->fillPaint) {
        SetRgb(cr, art->fillRgb);
        cairo_set_fill_rule(cr, rule);
        cairo_fill_preserve(cr);
    }
    if (art->strokePaint && art->strokeWidth > 0) {
        SetRgb(cr, art->strokeRgb);
        // Widths are in points: the frame's scale makes them pixels.
        cairo_set_line_width(cr, art->strokeWidth * (frame.scaleX + frame.scaleY) / 2);
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
}

bool HiddenSublayer(const Art* art)
{
    return art->layer && art->layer->group == art && !(art->layer->flags & kLayerVisible);
}

}  // namespace

void PaintArt(cairo_t* cr, const Art* art, const ArtPaintFrame& frame)
{
    if (!art || (art->attributes & kAIArtHidden) || HiddenSublayer(art))
        return;
    switch (art->type) {
    case kAIPathArt:
        TracePath(cr, art, frame);
        PaintTraced(cr, art, frame, CAIRO_FILL_RULE_WINDING);
        break;
    case kAICompoundPathArt:
        // One shape of all the parts, painted with the compound's own
        // paint; holes come from the parts' overlaps.
        for (const Art* part = art->firstChild; part; part = part->next)
            if (part->type == kAIPathArt && !(part->attributes & kAIArtHidden))
                TracePath(cr, part, frame);
        PaintTraced(cr, art, frame, CAIRO_FILL_RULE_EVEN_ODD);
        break;
    case kAIGroupArt:
        // The first child is on top: paint from the last one.
        for (const Art* child = art->lastChild; child; child = child->previous)
            PaintArt(cr, child, frame);
        break;
    default:
        break;
    }
}

}  // namespace standin
