// A dialog drawn for a person to look at and for render tests to compare:
// the face, every visible item through its draw procedure (or the default
// look of its type and value), and a palette's flyout menu open beside it.
// Not a copy of the host's look; a plain one that shows each control's kind
// and state.
//
// Text is DejaVu Sans with fixed font options (grey antialiasing, no
// hinting), its glyphs placed on the manager's fixed advance per font, so
// that a drawn text is exactly as wide as TextWidth says and pictures come
// out the same on every machine with the font installed.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "platform/dialogs/dialogmanager.h"
#include "platform/system/encoding.h"

namespace standin {

// A drawer while an item's draw procedure runs: the picture, the item, its
// font and the current colour. Coordinates are the item's own: the cairo
// context is translated to the item's corner and clipped to its bounds.
// While a list row is drawn, `entry` is that row's entry and `bounds` its
// rectangle in the item's coordinates.
struct AdmDrawer {
    cairo_t* cr = nullptr;
    AdmItem* item = nullptr;
    AdmEntry* entry = nullptr;
    int32_t entryIndex = -1;
    ADMRect bounds = {0, 0, 0, 0};
    int32_t font = kADMDialogFont;
    ADMRGBColor colour = {0, 0, 0};
};

namespace {

// Colours, 0xRRGGBB.
constexpr uint32_t kFace = 0xE0E0E0;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kOutline = 0x595959;
constexpr uint32_t kLightOutline = 0x8C8C8C;
constexpr uint32_t kButtonFace = 0xF0F0F0;
constexpr uint32_t kPressed = 0xB4B4B4;
constexpr uint32_t kHilite = 0x3875D7;
constexpr uint32_t kDesk = 0xC8C8C8;

constexpr int kFlyoutGap = 4;
constexpr int kFlyoutRowHeight = 18;
constexpr int kFlyoutSeparatorHeight = 7;

// Text drawing loads the font configuration once and keeps it for the
// process; it is handed back at exit so that leak checkers see a clean
// process (their check runs after handlers registered later than theirs).
void ReleaseFontsAtExit()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    atexit([] {
        cairo_debug_reset_static_data();
        FcFini();
    });
}

}  // namespace

// Fontconfig takes its default languages from the environment when text is
// first matched to a font; by then the plug-ins have set LANG to "Bundle"
// for their catalogues, which is no language tag, and fontconfig warns on
// standard error. Asked for while the environment is still the user's (the
// manager is made before any plug-in loads), the languages stay fixed for
// the process.
void DialogManager::FixFontLanguages()
{
    FcStrSetDestroy(FcGetDefaultLangs());
}

namespace {

struct FontLook {
    double size;
    int baseline;  // from the top of a line
    int lineHeight;
    bool bold;
};

FontLook LookOf(int32_t font)
{
    switch (font) {
    case 2:
    case 4:
    case 6:
    case 8:
        return {10, 9, 12, false};
    case 5:
        return {11, 12, 16, true};
    default:
        return {11, 12, 16, false};
    }
}

void SetColour(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void SetColour(cairo_t* cr, ADMRGBColor c)
{
    cairo_set_source_rgb(cr, c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0);
}

ADMRGBColor Rgb16(uint32_t rgb)
{
    return {static_cast<uint16_t>(((rgb >> 16) & 0xFF) * 257),
            static_cast<uint16_t>(((rgb >> 8) & 0xFF) * 257), static_cast<uint16_t>((rgb & 0xFF) * 257)};
}

void FillBox(cairo_t* cr, double x, double y, double w, double h, uint32_t rgb)
{
    if (w <= 0 || h <= 0)
        return;
    SetColour(cr, rgb);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

// A one-pixel outline just inside the box.
void OutlineBox(cairo_t* cr, double x, double y, double w, double h, uint32_t rgb)
{
    if (w < 1 || h < 1)
        return;
    SetColour(cr, rgb);
    cairo_set_line_width(cr, 1.0);
    cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1.0, h - 1.0);
    cairo_stroke(cr);
}

// UTF-8 text with its baseline starting at (x, y), one fixed advance per
// glyph; with `ownAdvances`, each glyph at the font's own advance instead,
// pressed together evenly where the text would come out wider than the
// fixed advances make it (the width a plug-in measured it with).
void ShowText(cairo_t* cr, int32_t font, const std::string& utf8, double x, double y, bool ownAdvances = false)
{
    if (utf8.empty())
        return;
    ReleaseFontsAtExit();
    FontLook look = LookOf(font);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           look.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, look.size);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    cairo_status_t status = cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), x, y, utf8.data(),
                                                             static_cast<int>(utf8.size()), &glyphs, &count,
                                                             nullptr, nullptr, nullptr);
    if (status == CAIRO_STATUS_SUCCESS && ownAdvances) {
        // text_to_glyphs placed the glyphs at the font's advances already.
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(cairo_get_scaled_font(cr), glyphs, count, &extents);
        const double measured = DialogManager::TextWidth(font, utf8);
        // Pressed, the glyphs' origins move closer and the last glyph ends
        // where the measured width does.
        const double lastOrigin = count > 0 ? glyphs[count - 1].x - x : 0;
        const double lastAdvance = extents.x_advance - lastOrigin;
        const double scale = extents.x_advance > measured && lastOrigin > 0
                                 ? std::max(0.0, (measured - lastAdvance) / lastOrigin)
                                 : 1.0;
        for (int i = 0; i < count; ++i) {
            glyphs[i].x = x + (glyphs[i].x - x) * scale;
            glyphs[i].y = y;
        }
        cairo_show_glyphs(cr, glyphs, count);
    } else if (status == CAIRO_STATUS_SUCCESS) {
        int advance = DialogManager::FontAdvance(font);
        for (int i = 0; i < count; ++i) {
            glyphs[i].x = x + double(i) * advance;
            glyphs[i].y = y;
        }
        cairo_show_glyphs(cr, glyphs, count);
    }
    cairo_glyph_free(glyphs);
}

// Every line of the text, from the top of the box, aligned by `justify`.
void ShowLines(cairo_t* cr, int32_t font, const std::string& text, int width, int top, int justify,
               int left = 1)
{
    FontLook look = LookOf(font);
    size_t start = 0;
    int baseline = top + look.baseline;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        int lineWidth = DialogManager::TextWidth(font, line);
        int x = justify == 1 ? (width - lineWidth) / 2 : justify == 2 ? width - lineWidth - 1 : left;
        ShowText(cr, font, line, x, baseline);
        if (end == std::string::npos)
            break;
        start = end + 1;
        baseline += look.lineHeight;
    }
}

// Text centred vertically on a control of height h.
void ShowCentredLine(cairo_t* cr, int32_t font, const std::string& text, double x, int h)
{
    FontLook look = LookOf(font);
    ShowText(cr, font, text, x, floor((h + look.size * 0.7) / 2.0));
}

uint32_t TextColour(const AdmItem& item)
{
    return item.enabled ? kBlack : kLightOutline;
}

void DrawPictureBox(cairo_t* cr, const AdmItem& item, double x, double y, double w, double h)
{
    OutlineBox(cr, x, y, w, h, kLightOutline);
    SetColour(cr, kLightOutline);
    cairo_move_to(cr, x + 0.5, y + 0.5);
    cairo_line_to(cr, x + w - 0.5, y + h - 0.5);
    cairo_move_to(cr, x + w - 0.5, y + 0.5);
    cairo_line_to(cr, x + 0.5, y + h - 0.5);
    cairo_stroke(cr);
    SetColour(cr, TextColour(item));
    std::string id = std::to_string(item.picture);
    ShowText(cr, kADMPaletteFont, id, x + (w - DialogManager::TextWidth(kADMPaletteFont, id)) / 2,
             y + (h + 7) / 2);
}

bool IsList(const std::string& type)
{
    return type == kADMListBoxType || type == kADMHierarchyListBoxType;
}

bool IsPopup(const std::string& type)
{
    return type == kADMPopupListType || type == kADMScrollingPopupListType;
}

// The default look of an item by its type and value, in its own
// coordinates (w × h).
void DrawDefaultLook(cairo_t* cr, const AdmItem& item)
{
    int w = item.bounds.right - item.bounds.left, h = item.bounds.bottom - item.bounds.top;
    if (w <= 0 || h <= 0)
        return;
    const std::string& type = item.type;
    std::string text = item.TextUtf8();
    bool on = item.value != 0;
    cairo_set_line_width(cr, 1.0);
    if (type == kADMTextPushButtonType) {
        FillBox(cr, 0, 0, w, h, kButtonFace);
        OutlineBox(cr, 0, 0, w, h, kOutline);
        SetColour(cr, TextColour(item));
        ShowCentredLine(cr, item.font, text, (w - DialogManager::TextWidth(item.font, text)) / 2, h);
    } else if (type == kADMTextCheckBoxType || type == kADMTextRadioButtonType) {
        int top = (h - 12) / 2;
        if (type == kADMTextCheckBoxType) {
            FillBox(cr, 2, top, 12, 12, kWhite);
            OutlineBox(cr, 2, top, 12, 12, kOutline);
            if (on) {
                SetColour(cr, kBlack);
                cairo_set_line_width(cr, 2.0);
                cairo_move_to(cr, 4.5, top + 6.5);
                cairo_line_to(cr, 7.5, top + 9.5);
                cairo_line_to(cr, 12, top + 3);
                cairo_stroke(cr);
                cairo_set_line_width(cr, 1.0);
            }
        } else {
            SetColour(cr, kWhite);
            cairo_arc(cr, 8, top + 6, 5.5, 0, 2 * M_PI);
            cairo_fill_preserve(cr);
            SetColour(cr, kOutline);
            cairo_stroke(cr);
            if (on) {
                SetColour(cr, kBlack);
                cairo_arc(cr, 8, top + 6, 2.5, 0, 2 * M_PI);
                cairo_fill(cr);
            }
        }
        SetColour(cr, TextColour(item));
        ShowCentredLine(cr, item.font, text, 18, h);
    } else if (type == kADMPictureCheckBoxType || type == kADMPictureRadioButtonType ||
               type == kADMPicturePushButtonType) {
        FillBox(cr, 0, 0, w, h, on && type != kADMPicturePushButtonType ? kPressed : kButtonFace);
        OutlineBox(cr, 0, 0, w, h, kOutline);
        if (item.picture)
            DrawPictureBox(cr, item, 2, 2, w - 4, h - 4);
    } else if (type == kADMPictureStaticType) {
        DrawPictureBox(cr, item, 0, 0, w, h);
    } else if (type == kADMFrameType) {
        FontLook look = LookOf(item.font);
        int lineY = text.empty() ? 0 : look.lineHeight / 2;
        OutlineBox(cr, 0, lineY, w, h - lineY, kLightOutline);
        if (!text.empty()) {
            int textWidth = DialogManager::TextWidth(item.font, text);
            FillBox(cr, 6, 0, textWidth + 4, look.lineHeight, kFace);
            SetColour(cr, TextColour(item));
            ShowText(cr, item.font, text, 8, look.baseline);
        }
    } else if (type == kADMTextEditType || type == kADMPasswordTextEditType ||
               type == kADMTextEditPopupType) {
        FillBox(cr, 0, 0, w, h, item.enabled ? kWhite : kFace);
        OutlineBox(cr, 0, 0, w, h, kLightOutline);
        if (type == kADMPasswordTextEditType)
            text.assign(item.text.size(), '*');
        SetColour(cr, TextColour(item));
        ShowCentredLine(cr, item.font, text, 4, h);
    } else if (type == kADMSliderType) {
        int trackWidth = w - 2 * kSliderTrackInset;
        FillBox(cr, kSliderTrackInset, h - 4, trackWidth, 1, kOutline);
        double share = item.maxInt > item.minInt
                           ? (item.value - item.minInt) / (double(item.maxInt) - item.minInt)
                           : 0.0;
        double x = kSliderTrackInset + std::max(0.0, std::min(1.0, share)) * (trackWidth - 1);
        SetColour(cr, item.enabled ? kBlack : kLightOutline);
        cairo_move_to(cr, x + 0.5, h - 6);
        cairo_line_to(cr, x + 4, h);
        cairo_line_to(cr, x - 3, h);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (IsList(type)) {
        // The box; its rows are drawn after it, each on its own.
        FillBox(cr, 0, 0, w, h, kWhite);
        OutlineBox(cr, 0, 0, w, h, kLightOutline);
    } else if (IsPopup(type)) {
        FillBox(cr, 0, 0, w, h, kButtonFace);
        OutlineBox(cr, 0, 0, w, h, kOutline);
        if (item.list && item.list->active) {
            SetColour(cr, TextColour(item));
            ShowCentredLine(cr, item.font, item.list->active->TextUtf8(), 6, h);
        }
        SetColour(cr, kBlack);
        cairo_move_to(cr, w - 13, h / 2 - 2);
        cairo_line_to(cr, w - 5, h / 2 - 2);
        cairo_line_to(cr, w - 9, h / 2 + 3);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (type == kADMTextStaticType || type == kADMTextStaticMultiLineType) {
        SetColour(cr, TextColour(item));
        ShowLines(cr, item.font, text, w, 0, item.justify);
    } else {
        // A kind the manager has no look for: where it is.
        OutlineBox(cr, 0, 0, w, h, kLightOutline);
    }
}

int16_t Edge(long value)
{
    return static_cast<int16_t>(std::max<long>(INT16_MIN, std::min<long>(INT16_MAX, value)));
}

// The flyout menu's size: as wide as its widest entry and some room.
void FlyoutSize(const AdmList& list, int* width, int* height)
{
    int widest = 0, rows = 2;
    for (const auto& entry : list.entries) {
        widest = std::max(widest, DialogManager::TextWidth(kADMDialogFont, entry->TextUtf8()));
        rows += entry->separator ? kFlyoutSeparatorHeight : kFlyoutRowHeight;
    }
    *width = widest + 36;
    *height = rows;
}

void DrawFlyout(cairo_t* cr, const AdmList& list, int left)
{
    int width = 0, height = 0;
    FlyoutSize(list, &width, &height);
    FillBox(cr, left, 0, width, height, kWhite);
    OutlineBox(cr, left, 0, width, height, kOutline);
    int y = 1;
    for (const auto& entry : list.entries) {
        if (entry->separator) {
            FillBox(cr, left + 6, y + kFlyoutSeparatorHeight / 2, width - 12, 1, kLightOutline);
            y += kFlyoutSeparatorHeight;
            continue;
        }
        if (entry.get() == list.active)
            FillBox(cr, left + 1, y, width - 2, kFlyoutRowHeight, kHilite);
        SetColour(cr, entry.get() == list.active ? kWhite : entry->enabled ? kBlack : kLightOutline);
        ShowText(cr, kADMDialogFont, entry->TextUtf8(), left + 18, y + 13);
        y += kFlyoutRowHeight;
    }
}

const AdmList* OpenFlyout(const AdmDialog& dialog)
{
    if (dialog.modal)
        return nullptr;
    for (const auto& item : dialog.items)
        if (item->id == kADMMenuItemID && item->list && !item->list->entries.empty())
            return item->list.get();
    return nullptr;
}

void ToRaster(cairo_surface_t* surface, Raster* out)
{
    cairo_surface_flush(surface);
    out->width = cairo_image_surface_get_width(surface);
    out->height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    out->pixels.assign(size_t(out->width) * out->height, 0);
    for (int y = 0; y < out->height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < out->width; ++x)
            out->pixels[size_t(y) * out->width + x] = row[x] & 0xFFFFFF;
    }
}

// Host text (MacRoman) back to UTF-8; what does not convert is not drawn.
std::string FromHost(const char* hostText)
{
    if (!hostText || !*hostText)
        return std::string();
    size_t length = strlen(hostText);
    std::string utf8(length * 3 + 1, '\0');
    size_t written = 0;
    if (encConvert(hostText, length, kTextEncodingMacRoman, &utf8[0], utf8.size(), &written,
                   kTextEncodingUTF8) != 0)
        return std::string();
    utf8.resize(written);
    return utf8;
}

}  // namespace

void DialogManager::DrawItemAt(cairo_t* cr, AdmItem* item, int originX, int originY)
{
    int w = item->bounds.right - item->bounds.left, h = item->bounds.bottom - item->bounds.top;
    if (w <= 0 || h <= 0)
        return;
    AdmDrawer drawer;
    drawer.cr = cr;
    drawer.item = item;
    drawer.font = item->font;
    cairo_save(cr);
    cairo_translate(cr, originX, originY);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    drawers_.push_back(&drawer);
    if (item->draw)
        item->draw(RefOf(item), RefOf(&drawer));
    else
        DrawDefault(&drawer);
    drawers_.erase(std::find(drawers_.begin(), drawers_.end(), &drawer));
    if (IsList(item->type) && item->list && ItemOf(RefOf(item)))
        DrawEntries(cr, item);
    cairo_restore(cr);
}

void DialogManager::PictureSize(const AdmDialog& dialog, int* width, int* height)
{
    const AdmList* flyout = OpenFlyout(dialog);
    int flyoutWidth = 0, flyoutHeight = 0;
    if (flyout)
        FlyoutSize(*flyout, &flyoutWidth, &flyoutHeight);
    *width = flyout ? dialog.Width() + kFlyoutGap + flyoutWidth : dialog.Width();
    *height = std::max(dialog.Height(), flyoutHeight);
}

static int32_t RowHeight(const AdmItem& item)
{
    return item.list && item.list->entryHeight > 0 ? item.list->entryHeight : LookOf(item.font).lineHeight;
}

// Rows from the list's margin down, one entry height each, while a row
// starts inside the margin; each through its entry's draw procedure or the
// list's own look, then the list's divider under it when its entry style
// asks for one. A procedure may remove entries, so the walk re-reads the
// list at each row.
void DialogManager::DrawEntries(cairo_t* cr, AdmItem* item)
{
    int w = item->bounds.right - item->bounds.left, h = item->bounds.bottom - item->bounds.top;
    AdmList* list = item->list.get();
    int rowHeight = std::max(1, RowHeight(*item));
    for (size_t i = 0; ItemOf(RefOf(item)) && i < list->entries.size(); ++i) {
        int top = list->margin + int(i) * rowHeight;
        if (top >= h - list->margin)
            break;
        AdmEntry* entry = list->entries[i].get();
        AdmDrawer drawer;
        drawer.cr = cr;
        drawer.item = item;
        drawer.entry = entry;
        drawer.entryIndex = int32_t(i);
        drawer.bounds = {Edge(top), Edge(list->margin), Edge(long(top) + rowHeight),
                         Edge(long(w) - list->margin)};
        drawer.font = item->font;
        cairo_save(cr);
        drawers_.push_back(&drawer);
        if (entry->draw)
            entry->draw(RefOf(entry), RefOf(&drawer));
        else
            DrawDefaultEntry(&drawer);
        drawers_.erase(std::find(drawers_.begin(), drawers_.end(), &drawer));
        cairo_restore(cr);
        // The divider is the list's, under whatever the row drew.
        if (ItemOf(RefOf(item)) && (list->entryStyle & kADMEntryDivider)) {
            const ADMRect& row = drawer.bounds;
            FillBox(cr, row.left, row.bottom - 1, row.right - row.left, 1, kLightOutline);
        }
    }
}

void DialogManager::DrawDefaultEntry(AdmDrawer* drawer)
{
    if (!drawer || !drawer->entry || !EntryOf(RefOf(drawer->entry)))
        return;
    const AdmItem& item = *drawer->item;
    const AdmEntry& entry = *drawer->entry;
    const AdmList& list = *item.list;
    const ADMRect& row = drawer->bounds;
    DrawRecord record;
    record.kind = DrawRecord::kDefault;
    record.itemID = item.id;
    record.entryIndex = drawer->entryIndex;
    record.rect = row;
    drawRecords_.push_back(record);
    cairo_t* cr = drawer->cr;
    int width = row.right - row.left, height = row.bottom - row.top;
    bool hilite = entry.selected && (list.entryStyle & kADMEntryHilite);
    if (hilite)
        FillBox(cr, row.left, row.top, width, height, kHilite);
    if (entry.separator) {
        FillBox(cr, row.left + 3, row.top + height / 2, width - 6, 1, kLightOutline);
    } else if (list.mode == 1) {
        SetColour(cr, hilite ? kWhite : TextColour(item));
        ShowText(cr, item.font, entry.TextUtf8(), row.left + 3, row.top + LookOf(item.font).baseline);
    }
}

cairo_surface_t* DialogManager::Render(AdmDialog* dialog, std::string* error, int* itemsDrawn)
{
    int width = dialog ? dialog->Width() : 0, height = dialog ? dialog->Height() : 0;
    if (width <= 0 || height <= 0) {
        if (error)
            *error = "the dialog has no area to draw";
        return nullptr;
    }
    const AdmList* flyout = OpenFlyout(*dialog);
    int pictureWidth = 0, pictureHeight = 0;
    PictureSize(*dialog, &pictureWidth, &pictureHeight);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pictureWidth, pictureHeight);
    cairo_t* cr = cairo_create(surface);
    SetColour(cr, kDesk);
    cairo_paint(cr);
    FillBox(cr, 0, 0, width, height, kFace);
    OutlineBox(cr, 0, 0, width, height, 0x333333);
    drawRecords_.clear();
    // Items may be added or removed by a draw procedure; walk by index over
    // what is there when drawing starts.
    std::vector<AdmItem*> items;
    for (const auto& item : dialog->items)
        if (item->visible && item->id != kADMMenuItemID)
            items.push_back(item.get());
    int drawn = 0;
    for (AdmItem* item : items) {
        if (!ItemOf(RefOf(item)))
            continue;
        // Cleared before the procedure runs: one that invalidates its item
        // while drawing asks for another update.
        item->needsDrawing = false;
        DrawItemAt(cr, item, item->bounds.left, item->bounds.top);
        ++drawn;
    }
    if (flyout)
        DrawFlyout(cr, *flyout, width + kFlyoutGap);
    cairo_destroy(cr);
    ToRaster(surface, &dialog->screen);
    dialog->uncovered.clear();
    if (itemsDrawn)
        *itemsDrawn = drawn;
    return surface;
}

namespace {

bool Overlaps(const ADMRect& a, const ADMRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool HasArea(const ADMRect& r)
{
    return r.right > r.left && r.bottom > r.top;
}

}  // namespace

int DialogManager::Update(AdmDialog* dialog, Raster* picture)
{
    if (!dialog || !DialogOf(RefOf(dialog)) || dialog->closing)
        return 0;
    int pictureWidth = 0, pictureHeight = 0;
    PictureSize(*dialog, &pictureWidth, &pictureHeight);
    int drawn = 0;
    if (dialog->screen.width != pictureWidth || dialog->screen.height != pictureHeight) {
        if (cairo_surface_t* surface = Render(dialog, nullptr, &drawn))
            cairo_surface_destroy(surface);
    } else {
        std::vector<ADMRect> invalid;
        for (const ADMRect& r : dialog->uncovered)
            if (HasArea(r))
                invalid.push_back(r);
        std::vector<AdmItem*> items;
        for (const auto& item : dialog->items) {
            if (!item->visible || item->id == kADMMenuItemID || !ItemOf(RefOf(item.get())))
                continue;
            items.push_back(item.get());
            if (item->needsDrawing && HasArea(item->bounds))
                invalid.push_back(item->bounds);
        }
        drawRecords_.clear();
        if (!invalid.empty()) {
            cairo_surface_t* surface =
                cairo_image_surface_create(CAIRO_FORMAT_RGB24, pictureWidth, pictureHeight);
            cairo_surface_flush(surface);
            unsigned char* data = cairo_image_surface_get_data(surface);
            int stride = cairo_image_surface_get_stride(surface);
            for (int y = 0; y < pictureHeight; ++y)
                memcpy(data + size_t(y) * stride, &dialog->screen.pixels[size_t(y) * pictureWidth],
                       size_t(pictureWidth) * 4);
            cairo_surface_mark_dirty(surface);
            cairo_t* cr = cairo_create(surface);
            for (const ADMRect& r : invalid)
                cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
            cairo_clip(cr);
            SetColour(cr, kDesk);
            cairo_paint(cr);
            FillBox(cr, 0, 0, dialog->Width(), dialog->Height(), kFace);
            OutlineBox(cr, 0, 0, dialog->Width(), dialog->Height(), 0x333333);
            for (AdmItem* item : items) {
                if (!ItemOf(RefOf(item)))
                    continue;
                bool overlaps = false;
                for (const ADMRect& r : invalid)
                    overlaps = overlaps || Overlaps(item->bounds, r);
                if (!overlaps)
                    continue;
                item->needsDrawing = false;
                DrawItemAt(cr, item, item->bounds.left, item->bounds.top);
                ++drawn;
            }
            // An item reaching past the dialog stays under the open menu.
            if (const AdmList* flyout = OpenFlyout(*dialog))
                DrawFlyout(cr, *flyout, dialog->Width() + kFlyoutGap);
            cairo_destroy(cr);
            ToRaster(surface, &dialog->screen);
            cairo_surface_destroy(surface);
        }
        dialog->uncovered.clear();
    }
    if (picture)
        *picture = dialog->screen;
    return drawn;
}

bool DialogManager::DrawDialog(AdmDialog* dialog, Raster* picture, std::string* error)
{
    cairo_surface_t* surface = Render(dialog, error);
    if (!surface)
        return false;
    if (picture)
        ToRaster(surface, picture);
    cairo_surface_destroy(surface);
    return true;
}

bool DialogManager::DrawToPng(AdmDialog* dialog, const std::string& path, std::string* error)
{
    cairo_surface_t* surface = Render(dialog, error);
    if (!surface)
        return false;
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error)
            *error = path + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

Raster DialogManager::DrawItem(AdmItem* item)
{
    Raster picture;
    if (!ItemOf(RefOf(item)))
        return picture;
    int w = item->bounds.right - item->bounds.left, h = item->bounds.bottom - item->bounds.top;
    if (w <= 0 || h <= 0)
        return picture;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    SetColour(cr, kFace);
    cairo_paint(cr);
    drawRecords_.clear();
    DrawItemAt(cr, item, 0, 0);
    cairo_destroy(cr);
    ToRaster(surface, &picture);
    cairo_surface_destroy(surface);
    return picture;
}

// --- The drawer ----------------------------------------------------------------

void DialogManager::DrawDefault(AdmDrawer* drawer)
{
    if (!drawer || !ItemOf(RefOf(drawer->item)))
        return;
    DrawRecord record;
    record.kind = DrawRecord::kDefault;
    record.itemID = drawer->item->id;
    if (drawer->entry) {
        // An entry's procedure asking for the list's look of its row.
        DrawDefaultEntry(drawer);
        return;
    }
    drawRecords_.push_back(record);
    cairo_save(drawer->cr);
    DrawDefaultLook(drawer->cr, *drawer->item);
    cairo_restore(drawer->cr);
}

ADMRect DialogManager::DrawerBounds(const AdmDrawer* drawer) const
{
    if (drawer->entry)
        return drawer->bounds;
    const ADMRect& b = drawer->item->bounds;
    return {0, 0, static_cast<int16_t>(b.bottom - b.top), static_cast<int16_t>(b.right - b.left)};
}

ADMFontInfo DialogManager::DrawerFontInfo(const AdmDrawer* drawer) const
{
    FontLook look = LookOf(drawer->font);
    return {look.lineHeight, look.baseline, look.lineHeight - look.baseline, 0, FontAdvance(drawer->font)};
}

int32_t DialogManager::DrawerTextWidth(const AdmDrawer* drawer, const char* hostText) const
{
    return TextWidth(drawer->font, FromHost(hostText));
}

// What every drawer call records first: its kind, the item and row it drew
// in, and the drawer's colour (a call that paints in another says so).
static DrawRecord RecordFor(const AdmDrawer* drawer, DrawRecord::Kind kind)
{
    DrawRecord record;
    record.kind = kind;
    record.itemID = drawer->item->id;
    record.entryIndex = drawer->entryIndex;
    record.colour = drawer->colour;
    return record;
}

void DialogManager::DrawerClear(AdmDrawer* drawer, const ADMRect& rect)
{
    DrawRecord record = RecordFor(drawer, DrawRecord::kClear);
    record.rect = rect;
    record.colour = Rgb16(kFace);
    drawRecords_.push_back(record);
    FillBox(drawer->cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, kFace);
}

void DialogManager::DrawerFill(AdmDrawer* drawer, const ADMRect& rect)
{
    DrawRecord record = RecordFor(drawer, DrawRecord::kFill);
    record.rect = rect;
    drawRecords_.push_back(record);
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    SetColour(drawer->cr, drawer->colour);
    cairo_rectangle(drawer->cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_fill(drawer->cr);
}

void DialogManager::DrawerSetColour(AdmDrawer* drawer, ADMRGBColor colour)
{
    drawer->colour = colour;
}

ADMRGBColor DialogManager::StandardColour(int32_t colour)
{
    // 15, the text colour, is black like every index without a colour here.
    static const uint32_t kColours[] = {kBlack,   kWhite, kHilite,       kWhite,
                                        kOutline, kFace,  kLightOutline, 0xFF0000};
    uint32_t rgb =
        colour >= 0 && colour < int32_t(sizeof kColours / sizeof kColours[0]) ? kColours[colour] : kBlack;
    return Rgb16(rgb);
}

void DialogManager::DrawerSetColourIndex(AdmDrawer* drawer, int32_t colour)
{
    drawer->colour = StandardColour(colour);
}

void DialogManager::DrawerText(AdmDrawer* drawer, const char* hostText, ADMPoint point)
{
    DrawRecord record = RecordFor(drawer, DrawRecord::kText);
    record.from = point;
    record.text = FromHost(hostText);
    record.width = TextWidth(drawer->font, record.text);
    drawRecords_.push_back(record);
    SetColour(drawer->cr, drawer->colour);
    // What a plug-in draws over its own pictures (the 3D view's caption)
    // is spaced as the font spaces it; the fixed advances stay the width
    // it is measured and laid out by.
    ShowText(drawer->cr, drawer->font, record.text, point.h, point.v, true);
}

void DialogManager::DrawerTextInBox(AdmDrawer* drawer, const ADMRect& box, const char* hostText)
{
    DrawRecord record = RecordFor(drawer, DrawRecord::kTextInBox);
    record.rect = box;
    record.text = FromHost(hostText);
    record.width = TextWidth(drawer->font, record.text);
    drawRecords_.push_back(record);
    if (box.right <= box.left || box.bottom <= box.top)
        return;
    cairo_t* cr = drawer->cr;
    cairo_save(cr);
    cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
    cairo_clip(cr);
    SetColour(cr, drawer->colour);
    ShowText(cr, drawer->font, record.text, box.left, box.top + LookOf(drawer->font).baseline);
    cairo_restore(cr);
}

void DialogManager::DrawerTextAligned(AdmDrawer* drawer, const ADMRect& box, const char* hostText, bool right)
{
    DrawRecord record = RecordFor(drawer, right ? DrawRecord::kTextRight : DrawRecord::kTextLeft);
    record.rect = box;
    record.text = FromHost(hostText);
    record.width = TextWidth(drawer->font, record.text);
    drawRecords_.push_back(record);
    if (box.right <= box.left || box.bottom <= box.top)
        return;
    const FontLook look = LookOf(drawer->font);
    const int x = right ? box.right - record.width : box.left;
    const int baseline = box.top + (box.bottom - box.top - look.lineHeight) / 2 + look.baseline;
    cairo_t* cr = drawer->cr;
    cairo_save(cr);
    cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
    cairo_clip(cr);
    SetColour(cr, drawer->colour);
    ShowText(cr, drawer->font, record.text, x, baseline);
    cairo_restore(cr);
}

void DialogManager::DrawerClip(AdmDrawer* drawer, const ADMRect& rect)
{
    cairo_rectangle(drawer->cr, rect.left, rect.top, std::max(0, rect.right - rect.left),
                    std::max(0, rect.bottom - rect.top));
    cairo_clip(drawer->cr);
}

cairo_surface_t* DialogManager::IconSurface(const AdmResource& icon)
{
    if (icon.pixels.empty() || icon.pixels.size() != size_t(icon.width) * size_t(icon.height))
        return nullptr;
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, icon.width, icon.height);
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(picture);
        return nullptr;
    }
    cairo_surface_flush(picture);
    unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (int y = 0; y < icon.height; ++y)
        memcpy(data + size_t(y) * stride, &icon.pixels[size_t(y) * icon.width], size_t(icon.width) * 4);
    cairo_surface_mark_dirty(picture);
    return picture;
}

void DialogManager::DrawerIcon(AdmDrawer* drawer, int32_t iconID, ADMPoint topLeft)
{
    const AdmResource* icon = Resource(iconID, AdmResource::kIcon);
    if (!icon)
        return;
    DrawRecord record = RecordFor(drawer, DrawRecord::kIcon);
    record.icon = iconID;
    record.rect = {topLeft.v, topLeft.h, Edge(long(topLeft.v) + icon->height),
                   Edge(long(topLeft.h) + icon->width)};
    drawRecords_.push_back(record);
    cairo_surface_t* picture = IconSurface(*icon);
    if (!picture)
        return;
    cairo_set_source_surface(drawer->cr, picture, topLeft.h, topLeft.v);
    cairo_paint(drawer->cr);
    cairo_surface_destroy(picture);
}

void DialogManager::DrawerLine(AdmDrawer* drawer, ADMPoint start, ADMPoint end)
{
    DrawRecord record = RecordFor(drawer, DrawRecord::kLine);
    record.from = start;
    record.to = end;
    drawRecords_.push_back(record);
    cairo_t* cr = drawer->cr;
    SetColour(cr, drawer->colour);
    if (start.v == end.v || start.h == end.h) {
        // Whole pixels, both ends included.
        int left = std::min(start.h, end.h), top = std::min(start.v, end.v);
        int right = std::max(start.h, end.h), bottom = std::max(start.v, end.v);
        cairo_rectangle(cr, left, top, right - left + 1, bottom - top + 1);
        cairo_fill(cr);
        return;
    }
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, start.h + 0.5, start.v + 0.5);
    cairo_line_to(cr, end.h + 0.5, end.v + 0.5);
    cairo_stroke(cr);
}

void DialogManager::DrawerFrame(AdmDrawer* drawer, const ADMRect& rect)
{
    DrawRecord record = RecordFor(drawer, DrawRecord::kFrame);
    record.rect = rect;
    drawRecords_.push_back(record);
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0)
        return;
    // Whole pixels: the outer ring of the rectangle.
    cairo_t* cr = drawer->cr;
    SetColour(cr, drawer->colour);
    cairo_save(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, rect.left, rect.top, w, h);
    if (w > 2 && h > 2)
        cairo_rectangle(cr, rect.left + 1, rect.top + 1, w - 2, h - 2);
    cairo_fill(cr);
    cairo_restore(cr);
}

void DialogManager::DrawerImage(AdmDrawer* drawer, const AdmImage& image, ADMPoint topLeft)
{
    DrawRecord record = RecordFor(drawer, DrawRecord::kImage);
    auto clamp16 = [](long v) {
        return static_cast<int16_t>(std::max<long>(INT16_MIN, std::min<long>(INT16_MAX, v)));
    };
    record.rect = {topLeft.v, topLeft.h, clamp16(long(topLeft.v) + image.height),
                   clamp16(long(topLeft.h) + image.width)};
    drawRecords_.push_back(record);
    cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    if (cairo_surface_status(pixels) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pixels);
        return;
    }
    cairo_surface_flush(pixels);
    unsigned char* data = cairo_image_surface_get_data(pixels);
    int stride = cairo_image_surface_get_stride(pixels);
    for (int y = 0; y < image.height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < image.width; ++x)
            row[x] = image.RgbAt(x, y);
    }
    cairo_surface_mark_dirty(pixels);
    cairo_t* cr = drawer->cr;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, pixels, topLeft.h, topLeft.v);
    cairo_rectangle(cr, topLeft.h, topLeft.v, image.width, image.height);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(pixels);
}

}  // namespace standin
