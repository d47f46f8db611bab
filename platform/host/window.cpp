// The stand-in host's document window: the picture of view 0 with the
// document's paths, and the drawers annotators make on it. See window.h.
#include "platform/host/window.h"

#include <cairo.h>

#include <math.h>

#include <algorithm>
#include <cstring>

#include "platform/host/admhost.h"
#include "platform/host/artpainter.h"
#include "platform/host/document.h"

namespace standin {

// A drawer on the window: its rectangle in window coordinates, the clip
// within it (local coordinates) and the current colour.
struct WindowDrawer {
    ADMRect bounds = {0, 0, 0, 0};
    ADMRect clip = {0, 0, 0, 0};
    ADMRGBColor colour = {0, 0, 0};
    uint8_t alpha = 255;
    uint8_t pattern[kADMLinePatternRows] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    int32_t font = 0;
    std::vector<ADMRect> clipRects;  // empty: the clip rectangle alone
};

namespace {

// The grey the document's paths are drawn in, 0xRRGGBB.
constexpr uint32_t kPathGrey = 0x808080;

void SetRgb(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void SetColour(cairo_t* cr, ADMRGBColor c, uint8_t alpha)
{
    cairo_set_source_rgba(cr, c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0, alpha / 255.0);
}

bool IsSolid(const uint8_t* pattern)
{
    for (int row = 0; row < kADMLinePatternRows; ++row)
        if (pattern[row] != 0xFF)
            return false;
    return true;
}

// The pen pattern as a repeating mask in window coordinates for a context
// whose origin is the drawer's corner: pixel (x, y) of the window is drawn
// when bit 7 - x mod 8 of row y mod 8 is set, wherever the drawer lies.
cairo_pattern_t* PatternMask(const uint8_t* pattern, const ADMRect& drawerBounds)
{
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8);
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    int stride = cairo_image_surface_get_stride(tile);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            data[y * stride + x] = (pattern[y] >> (7 - x)) & 1 ? 0xFF : 0;
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* mask = cairo_pattern_create_for_surface(tile);
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(mask, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(mask, CAIRO_FILTER_NEAREST);
    cairo_matrix_t toWindow;
    cairo_matrix_init_translate(&toWindow, drawerBounds.left, drawerBounds.top);
    cairo_pattern_set_matrix(mask, &toWindow);
    return mask;
}

AIRealPoint ToWindow(const View& view, AIRealPoint p)
{
    return {(p.h - view.offset.h) * view.zoom, (view.offset.v - p.v) * view.zoom};
}

void StrokePath(cairo_t* cr, const View& view, const Art* path)
{
    const SegmentList& s = path->segments;
    if (s.size() < 2)
        return;
    AIRealPoint start = ToWindow(view, s[0].p);
    cairo_move_to(cr, start.h, start.v);
    size_t pieces = s.size() - (path->closed ? 0 : 1);
    for (size_t i = 0; i < pieces; ++i) {
        const PathSegment& a = s[i];
        const PathSegment& b = s[(i + 1) % s.size()];
        AIRealPoint c1 = ToWindow(view, a.out), c2 = ToWindow(view, b.in), end = ToWindow(view, b.p);
        cairo_curve_to(cr, c1.h, c1.v, c2.h, c2.v, end.h, end.v);
    }
    if (path->closed)
        cairo_close_path(cr);
    cairo_stroke(cr);
}

bool Painted(const Art* art)
{
    return art->fillPaint || (art->strokePaint && art->strokeWidth > 0);
}

// Art that the host would paint nothing for (an unpainted path or compound
// path) still shows where it lies: its outline in grey, as the window
// always drew it. The parts of a compound path take the compound's paint.
void OutlineTree(cairo_t* cr, const View& view, const Art* art, bool inUnpaintedCompound = false)
{
    if (art->attributes & kAIArtHidden)
        return;
    if (art->type == kAIPathArt && (inUnpaintedCompound || !Painted(art)))
        StrokePath(cr, view, art);
    if (art->type == kAICompoundPathArt && Painted(art))
        return;
    const bool compound = inUnpaintedCompound || art->type == kAICompoundPathArt;
    for (const Art* child = art->firstChild; child; child = child->next) {
        if (child->layer && child->layer->group == child && !(child->layer->flags & kLayerVisible))
            continue;
        OutlineTree(cr, view, child, compound);
    }
}

// The picture of view 0 of the current document: white with its art
// painted as the draw-art suite paints it (paths, compound paths and
// groups, in their colours) and unpainted paths outlined in grey; text,
// placed and symbol art are not drawn. False when there is nothing to show.
bool Paint(Host& host, DocumentWindow& window)
{
    Document* document = CurrentDocument(host);
    if (!document || document->Views().empty())
        return false;
    const View& view = *document->Views()[0];
    if (view.width <= 0 || view.height <= 0)
        return false;
    if (window.picture && (window.width != view.width || window.height != view.height)) {
        cairo_surface_destroy(window.picture);
        window.picture = nullptr;
    }
    if (!window.picture) {
        window.picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, view.width, view.height);
        window.width = view.width;
        window.height = view.height;
    }
    cairo_t* cr = cairo_create(window.picture);
    SetRgb(cr, 0xFFFFFF);
    cairo_paint(cr);
    // The art in its paint, the first layer on top as in the host; then the
    // outlines of unpainted art over it.
    const ArtPaintFrame frame{view.offset.h, view.offset.v, view.zoom, view.zoom};
    const std::vector<Layer*>& layers = document->TopLayers();
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
        if (((*layer)->flags & kLayerVisible) && (*layer)->group)
            PaintArt(cr, (*layer)->group, frame);
    SetRgb(cr, kPathGrey);
    cairo_set_line_width(cr, 1.0);
    for (Layer* layer : layers)
        if ((layer->flags & kLayerVisible) && layer->group)
            OutlineTree(cr, view, layer->group);
    cairo_destroy(cr);
    return true;
}

// A cairo context on the window in the drawer's local coordinates, clipped
// to the drawer's clip; null before the window is painted.
cairo_t* Context(DocumentWindow& window, const WindowDrawer* drawer)
{
    if (!window.picture)
        return nullptr;
    cairo_t* cr = cairo_create(window.picture);
    cairo_translate(cr, drawer->bounds.left, drawer->bounds.top);
    if (drawer->clipRects.empty()) {
        cairo_rectangle(cr, drawer->clip.left, drawer->clip.top, drawer->clip.right - drawer->clip.left,
                        drawer->clip.bottom - drawer->clip.top);
    } else {
        // Rectangles of one orientation: the winding rule fills their union.
        for (const ADMRect& r : drawer->clipRects)
            cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    cairo_clip(cr);
    SetColour(cr, drawer->colour, drawer->alpha);
    return cr;
}

ADMRect ToWindowRect(const WindowDrawer* drawer, const ADMRect& r)
{
    return {int16_t(r.top + drawer->bounds.top), int16_t(r.left + drawer->bounds.left),
            int16_t(r.bottom + drawer->bounds.top), int16_t(r.right + drawer->bounds.left)};
}

ADMPoint ToWindowPoint(const WindowDrawer* drawer, ADMPoint p)
{
    return {int16_t(p.h + drawer->bounds.left), int16_t(p.v + drawer->bounds.top)};
}

// A record of the drawer's current state; the caller fills in the shape.
WindowDrawRecord RecordOf(const WindowDrawer* drawer, WindowDrawRecord::Kind kind)
{
    WindowDrawRecord record;
    record.kind = kind;
    record.colour = drawer->colour;
    record.alpha = drawer->alpha;
    std::copy(drawer->pattern, drawer->pattern + kADMLinePatternRows, record.pattern);
    record.font = drawer->font;
    record.clip = ToWindowRect(drawer, drawer->clip);
    for (const ADMRect& r : drawer->clipRects)
        record.clipRects.push_back(ToWindowRect(drawer, r));
    return record;
}

}  // namespace

DocumentWindow::~DocumentWindow()
{
    for (WindowDrawer* drawer : drawers)
        delete drawer;
    if (picture)
        cairo_surface_destroy(picture);
}

void* PaintWindow(Host& host)
{
    DocumentWindow& window = Window(host);
    window.records.clear();
    window.invalidations.clear();
    return Paint(host, window) ? &window : nullptr;
}

bool WindowToPng(Host& host, const std::string& path, std::string* error)
{
    DocumentWindow& window = Window(host);
    if (!window.picture && !Paint(host, window)) {
        if (error)
            *error = "no document view to show";
        return false;
    }
    cairo_surface_flush(window.picture);
    if (cairo_surface_write_to_png(window.picture, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    return true;
}

ADMDrawerRef NewWindowDrawer(Host& host, void* port, const ADMRect& bounds, int32_t font)
{
    DocumentWindow& window = Window(host);
    if (port != &window || !window.picture)
        return nullptr;
    WindowDrawer* drawer = new WindowDrawer;
    drawer->bounds = bounds;
    drawer->font = font;
    drawer->clip = {0, 0, int16_t(bounds.bottom - bounds.top), int16_t(bounds.right - bounds.left)};
    window.drawers.push_back(drawer);
    return reinterpret_cast<ADMDrawerRef>(drawer);
}

WindowDrawer* WindowDrawerOf(Host& host, ADMDrawerRef ref)
{
    for (WindowDrawer* drawer : Window(host).drawers)
        if (reinterpret_cast<ADMDrawerRef>(drawer) == ref)
            return drawer;
    return nullptr;
}

void DestroyWindowDrawer(Host& host, WindowDrawer* drawer)
{
    std::vector<WindowDrawer*>& drawers = Window(host).drawers;
    drawers.erase(std::remove(drawers.begin(), drawers.end(), drawer), drawers.end());
    delete drawer;
}

ADMRect WindowDrawerBounds(const WindowDrawer* drawer)
{
    return {0, 0, int16_t(drawer->bounds.bottom - drawer->bounds.top),
            int16_t(drawer->bounds.right - drawer->bounds.left)};
}

void WindowDrawerClipRects(WindowDrawer* drawer, const std::vector<ADMRect>& rects)
{
    ADMRect all = WindowDrawerBounds(drawer);
    drawer->clipRects.clear();
    ADMRect hull = {0, 0, 0, 0};
    for (const ADMRect& r : rects) {
        ADMRect in = {std::max(all.top, r.top), std::max(all.left, r.left), std::min(all.bottom, r.bottom),
                      std::min(all.right, r.right)};
        if (in.bottom <= in.top || in.right <= in.left)
            continue;
        hull = drawer->clipRects.empty()
                   ? in
                   : ADMRect{std::min(hull.top, in.top), std::min(hull.left, in.left),
                             std::max(hull.bottom, in.bottom), std::max(hull.right, in.right)};
        drawer->clipRects.push_back(in);
    }
    // Nothing left to paint: an empty rectangle keeps the clip empty.
    if (drawer->clipRects.empty())
        drawer->clipRects.push_back(ADMRect{0, 0, 0, 0});
    drawer->clip = hull;
}

void WindowDrawerClip(WindowDrawer* drawer, const ADMRect& rect)
{
    drawer->clipRects.clear();
    ADMRect all = WindowDrawerBounds(drawer);
    drawer->clip = {std::max(all.top, rect.top), std::max(all.left, rect.left),
                    std::min(all.bottom, rect.bottom), std::min(all.right, rect.right)};
    drawer->clip.bottom = std::max(drawer->clip.bottom, drawer->clip.top);
    drawer->clip.right = std::max(drawer->clip.right, drawer->clip.left);
}

void WindowDrawerColour(WindowDrawer* drawer, ADMRGBColor colour, uint8_t alpha)
{
    drawer->colour = colour;
    drawer->alpha = alpha;
}

void WindowDrawerRgba(WindowDrawer* drawer, uint32_t rgba)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &rgba, sizeof bytes);
    // 8-bit components widened so that 255 is full 16-bit intensity.
    WindowDrawerColour(drawer, {uint16_t(bytes[0] * 257), uint16_t(bytes[1] * 257), uint16_t(bytes[2] * 257)},
                       bytes[3]);
}

void WindowDrawerPattern(WindowDrawer* drawer, const uint8_t* rows)
{
    std::copy(rows, rows + kADMLinePatternRows, drawer->pattern);
}

void WindowDrawerFill(Host& host, WindowDrawer* drawer, const ADMRect& rect)
{
    DocumentWindow& window = Window(host);
    WindowDrawRecord record = RecordOf(drawer, WindowDrawRecord::kFill);
    record.rect = ToWindowRect(drawer, rect);
    window.records.push_back(record);
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    if (cairo_t* cr = Context(window, drawer)) {
        cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        cairo_fill(cr);
        cairo_destroy(cr);
    }
}

void WindowDrawerFrame(Host& host, WindowDrawer* drawer, const ADMRect& rect)
{
    DocumentWindow& window = Window(host);
    WindowDrawRecord record = RecordOf(drawer, WindowDrawRecord::kFrame);
    record.rect = ToWindowRect(drawer, rect);
    window.records.push_back(record);
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0)
        return;
    if (cairo_t* cr = Context(window, drawer)) {
        // Whole pixels: the outer ring of the rectangle.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(cr, rect.left, rect.top, w, h);
        if (w > 2 && h > 2)
            cairo_rectangle(cr, rect.left + 1, rect.top + 1, w - 2, h - 2);
        cairo_fill(cr);
        cairo_destroy(cr);
    }
}

void WindowDrawerLine(Host& host, WindowDrawer* drawer, ADMPoint start, ADMPoint end)
{
    DocumentWindow& window = Window(host);
    WindowDrawRecord record = RecordOf(drawer, WindowDrawRecord::kLine);
    record.from = ToWindowPoint(drawer, start);
    record.to = ToWindowPoint(drawer, end);
    window.records.push_back(record);
    cairo_t* cr = Context(window, drawer);
    if (!cr)
        return;
    // A pattern masks the line drawn as solid; solid lines skip the mask so
    // that they are painted exactly as before patterns existed.
    const bool solid = IsSolid(drawer->pattern);
    if (!solid)
        cairo_push_group(cr);
    if (start.v == end.v || start.h == end.h) {
        // Whole pixels, both ends included.
        int left = std::min(start.h, end.h), top = std::min(start.v, end.v);
        int right = std::max(start.h, end.h), bottom = std::max(start.v, end.v);
        cairo_rectangle(cr, left, top, right - left + 1, bottom - top + 1);
        cairo_fill(cr);
    } else {
        cairo_set_line_width(cr, 1.0);
        cairo_move_to(cr, start.h + 0.5, start.v + 0.5);
        cairo_line_to(cr, end.h + 0.5, end.v + 0.5);
        cairo_stroke(cr);
    }
    if (!solid) {
        cairo_pop_group_to_source(cr);
        cairo_pattern_t* mask = PatternMask(drawer->pattern, drawer->bounds);
        cairo_mask(cr, mask);
        cairo_pattern_destroy(mask);
    }
    cairo_destroy(cr);
}

void WindowDrawerIcon(Host& host, WindowDrawer* drawer, int32_t iconID, ADMPoint topLeft)
{
    DocumentWindow& window = Window(host);
    const AdmResource* icon = Dialogs(host).Resource(iconID, AdmResource::kIcon);
    if (!icon)
        return;
    WindowDrawRecord record = RecordOf(drawer, WindowDrawRecord::kIcon);
    record.icon = iconID;
    record.rect = ToWindowRect(drawer, ADMRect{topLeft.v, topLeft.h, int16_t(topLeft.v + icon->height),
                                               int16_t(topLeft.h + icon->width)});
    window.records.push_back(record);
    cairo_surface_t* picture = DialogManager::IconSurface(*icon);
    if (!picture)
        return;
    cairo_t* cr = Context(window, drawer);
    if (!cr) {
        cairo_surface_destroy(picture);
        return;
    }
    cairo_set_source_surface(cr, picture, topLeft.h, topLeft.v);
    cairo_paint(cr);
    cairo_surface_destroy(picture);
    cairo_destroy(cr);
}

void WindowDrawerOval(Host& host, WindowDrawer* drawer, const ADMRect& rect)
{
    DocumentWindow& window = Window(host);
    WindowDrawRecord record = RecordOf(drawer, WindowDrawRecord::kOval);
    record.rect = ToWindowRect(drawer, rect);
    window.records.push_back(record);
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0)
        return;
    if (cairo_t* cr = Context(window, drawer)) {
        // The pen runs half a pixel inside the rectangle.
        cairo_save(cr);
        cairo_translate(cr, rect.left + w / 2.0, rect.top + h / 2.0);
        cairo_scale(cr, std::max(w - 1, 1) / 2.0, std::max(h - 1, 1) / 2.0);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        cairo_destroy(cr);
    }
}

}  // namespace standin
