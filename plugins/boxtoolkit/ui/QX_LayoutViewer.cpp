// The layout view of the basic box generator; see QX_LayoutViewer.h.
#include "plugins/boxtoolkit/ui/QX_LayoutViewer.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "framework/dialogs/JQADM_Dialog.h"
#include "framework/plugin/QXW_Resources.h"
#include "platform/admkit/admkit.h"
#include "platform/hostapi/admdrawer.h"
#include "platform/hostapi/admicon.h"
#include "platform/hostapi/admitem.h"
#include "platform/hostapi/admtracker.h"
#include "plugins/boxtoolkit/geometry/QX_BasicBox.h"

namespace {

// The dialog manager's predefined arrow cursor.
constexpr int32_t kArrowCursorID = -4;
const ADMRGBColor kFrontColour = {0xbebe, 0xe0e0, 0xf6f6};
const ADMRGBColor kBaseColour = {0xffff, 0xbe3d, 0xffff};
const ADMRGBColor kWhite = {0xffff, 0xffff, 0xffff};

// Nearest whole number, halves away from zero.
float RoundAway(float v)
{
    return v < 0 ? -floorf(-v + 0.5f) : floorf(v + 0.5f);
}

int QuarterTurns(int turns)
{
    return ((turns % 4) + 4) % 4;
}

// The panel's width and height on the sheet (by the parity of its turns)
// and the box dimension it does not have.
void PanelSize(const QX_BasicBox& box, int panel, float* across, float* up, float* missing)
{
    double w = box.width, h = box.height, d = box.depth;
    if (panel == 1 || panel == 2)
        w = box.depth, h = box.height, d = box.width;
    else if (panel == 3 || panel == 4)
        w = box.width, h = box.depth, d = box.height;
    const bool odd = QuarterTurns(box.turns[panel]) % 2 == 1;
    *across = float(odd ? h : w);
    *up = float(odd ? w : h);
    *missing = float(d);
}

int ConnectionCount(const QX_BasicBox& box, int panel)
{
    int count = 0;
    for (int edge = 0; edge < QX_BasicBox::kEdgesPerPanel; ++edge)
        count += box.panels[panel][edge].connected ? 1 : 0;
    return count;
}

bool Contains(const ADMRect& r, ADMPoint p)
{
    return r.left <= p.h && p.h <= r.right && r.top <= p.v && p.v <= r.bottom;
}

void CopyText(const char* text, char* out, size_t size)
{
    strncpy(out, text ? text : "", size - 1);
    out[size - 1] = '\0';
}

}  // namespace

QX_LayoutViewer::QX_LayoutViewer(JQADM_Dialog* dialog, QX_BasicBox* box)
    : JQADM_Item(dialog, "ADM User Type", nullptr, true, -1, false), addIcon(nullptr), removeIcon(nullptr),
      model(box), rects{}
{
    CopyText(TranslateForHost("Front Panel"), frontText, sizeof frontText);
    CopyText(TranslateForHost("Base Panel"), baseText, sizeof baseText);
    if (const ADMIconSuite* icons = ADMKit_Icon()) {
        addIcon = icons->GetFromResource(JQADM_Dialog::GetPluginRef(), kAddIconID);
        removeIcon = icons->GetFromResource(JQADM_Dialog::GetPluginRef(), kRemoveIconID);
    }
    // The labels are drawn in the small palette font.
    if (const ADMItemSuite* items = ADMKit_Item())
        if (fItem)
            items->SetFont(fItem, kADMPaletteFont);
}

QX_LayoutViewer::~QX_LayoutViewer() = default;

void QX_LayoutViewer::Invalidate()
{
    if (const ADMItemSuite* items = ADMKit_Item())
        if (fItem)
            items->Invalidate(fItem);
}

void QX_LayoutViewer::LayoutRects()
{
    bool visited[QX_BasicBox::kPanelCount] = {};
    LayoutPanelRect(0, 0, 0, visited);
}

void QX_LayoutViewer::LayoutPanelRect(int panel, float x, float y, bool* visited)
{
    float w, h, d;
    PanelSize(*model, panel, &w, &h, &d);
    visited[panel] = true;
    rects[panel] = {x, y, x + w, y + h};
    // The neighbours' top-left corners by layout side: top, right, bottom,
    // left, with y growing downward.
    const float originX[4] = {x, x + w, x, x - d};
    const float originY[4] = {y - d, y, y + h, y};
    for (int edge = 0; edge < QX_BasicBox::kEdgesPerPanel; ++edge) {
        const BoxEdgeLink& link = model->panels[panel][edge];
        if (link.connected && !visited[link.neighbour]) {
            const int side = QuarterTurns(edge + model->turns[panel]);
            LayoutPanelRect(link.neighbour, originX[side], originY[side], visited);
        }
    }
}

void QX_LayoutViewer::FitRects(float left, float top, float right, float bottom)
{
    LayoutRect box = rects[0];
    for (int panel = 1; panel < QX_BasicBox::kPanelCount; ++panel) {
        if (!model->placed[panel])
            continue;
        box.x1 = std::min(box.x1, rects[panel].x1);
        box.y1 = std::min(box.y1, rects[panel].y1);
        box.x2 = std::max(box.x2, rects[panel].x2);
        box.y2 = std::max(box.y2, rects[panel].y2);
    }
    const float midX = left + (right - left) * 0.5f;
    const float midY = top + (bottom - top) * 0.5f;
    const float boxMidX = box.x1 + (box.x2 - box.x1) * 0.5f;
    const float boxMidY = box.y1 + (box.y2 - box.y1) * 0.5f;
    const float sx = (right - left - 20 - 1) / (box.x2 - box.x1);
    const float sy = (bottom - top - 20 - 1) / (box.y2 - box.y1);
    // Two thirds of what would fit leaves room for the markers around it.
    PlaceRects(midX, midY, std::min(sx, sy) / 1.5f, midX - boxMidX, midY - boxMidY);
}

void QX_LayoutViewer::PlaceRects(float midX, float midY, float scale, float dx, float dy)
{
    for (int panel = 0; panel < QX_BasicBox::kPanelCount; ++panel) {
        if (!model->placed[panel])
            continue;
        LayoutRect& r = rects[panel];
        r.x1 = midX + RoundAway((r.x1 + dx - midX) * scale);
        r.x2 = midX + RoundAway((r.x2 + dx - midX) * scale) + 1;
        r.y1 = midY + RoundAway((r.y1 + dy - midY) * scale);
        r.y2 = midY + RoundAway((r.y2 + dy - midY) * scale) + 1;
    }
}

ADMRect QX_LayoutViewer::SideMarkerRect(ADMPoint topLeft, ADMPoint bottomRight, int side) const
{
    const ADMIconSuite* icons = ADMKit_Icon();
    const int w = icons && addIcon ? icons->GetWidth(addIcon) : 0;
    const int h = icons && addIcon ? icons->GetHeight(addIcon) : 0;
    const int centreH = topLeft.h + (bottomRight.h - topLeft.h) / 2;
    const int centreV = topLeft.v + (bottomRight.v - topLeft.v) / 2;
    int top = centreV - h / 2, bottom = centreV + h / 2;
    int left = centreH - w / 2, right = centreH + w / 2;
    switch (side) {
    case 0:
        top = topLeft.v - h - 2, bottom = topLeft.v - 2;
        break;
    case 1:
        left = bottomRight.h + 2, right = bottomRight.h + w + 2;
        break;
    case 2:
        top = bottomRight.v + 2, bottom = bottomRight.v + h + 2;
        break;
    default:
        left = topLeft.h - w - 2, right = topLeft.h - 2;
        break;
    }
    return {int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

ADMRect QX_LayoutViewer::CentreMarkerRect(ADMPoint topLeft, ADMPoint bottomRight) const
{
    const ADMIconSuite* icons = ADMKit_Icon();
    const int w = icons && addIcon ? icons->GetWidth(addIcon) : 0;
    const int h = icons && addIcon ? icons->GetHeight(addIcon) : 0;
    const int centreH = topLeft.h + (bottomRight.h - topLeft.h) / 2;
    const int centreV = topLeft.v + (bottomRight.v - topLeft.v) / 2;
    return {int16_t(centreV - h / 2), int16_t(centreH - w / 2), int16_t(centreV + h / 2),
            int16_t(centreH + w / 2)};
}

void QX_LayoutViewer::DrawMarker(const LayoutMarker& marker, ADMDrawerRef drawer) const
{
    const ADMDrawerSuite* drawing = ADMKit_Drawer();
    if (!drawing || !marker.icon)
        return;
    const ADMPoint topLeft = {marker.rect.left, marker.rect.top};
    drawing->DrawIcon(drawer, marker.icon, &topLeft);
}

void QX_LayoutViewer::Draw(ADMDrawerRef drawer)
{
    const ADMDrawerSuite* drawing = ADMKit_Drawer();
    if (!drawing || !model || !IsVisible())
        return;
    ADMRect bounds = {0, 0, 0, 0};
    drawing->GetBoundsRect(drawer, &bounds);
    drawing->ClearRect(drawer, &bounds);
    addMarkers.clear();
    removeMarkers.clear();
    LayoutRects();

    drawing->SetADMColor(drawer, kADMWhiteColor);
    drawing->FillRect(drawer, &bounds);
    drawing->SetADMColor(drawer, kADMBlackColor);
    drawing->FrameRect(drawer, &bounds);
    FitRects(bounds.left, bounds.top, bounds.right, bounds.bottom);

    ADMFontInfo font = {};
    drawing->GetFontInfo(drawer, &font);
    for (int panel = 0; panel < QX_BasicBox::kPanelCount; ++panel) {
        if (!model->placed[panel])
            continue;
        const LayoutRect& r = rects[panel];
        auto whole = [](float v) { return int16_t(std::max(1.0f, RoundAway(v))); };
        const ADMPoint topLeft = {whole(r.x1), whole(r.y1)};
        const ADMPoint bottomRight = {whole(r.x2), whole(r.y2)};
        for (int edge = 0; edge < QX_BasicBox::kEdgesPerPanel; ++edge) {
            if (model->placed[model->panels[panel][edge].neighbour])
                continue;
            const int side = QuarterTurns(edge + model->turns[panel]);
            addMarkers.push_back({addIcon, SideMarkerRect(topLeft, bottomRight, side), panel, edge});
        }
        if (panel != 0 && ConnectionCount(*model, panel) == 1) {
            LayoutMarker marker = {removeIcon, CentreMarkerRect(topLeft, bottomRight), panel, 0};
            if (panel == model->basePanel)
                marker.rect.top = int16_t(std::max<int>(marker.rect.top - kBaseMarkerLift, topLeft.v));
            removeMarkers.push_back(marker);
        }

        const ADMRect area = {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
        const char* label = nullptr;
        if (panel == model->basePanel) {
            drawing->SetRGBColor(drawer, &kBaseColour);
            label = baseText;
        } else if (panel == 0) {
            drawing->SetRGBColor(drawer, &kFrontColour);
            label = frontText;
        } else {
            drawing->SetRGBColor(drawer, &kWhite);
        }
        drawing->FillRect(drawer, &area);
        drawing->SetADMColor(drawer, kADMBlackColor);
        drawing->FrameRect(drawer, &area);
        if (label) {
            const int32_t textWidth = drawing->GetTextWidth(drawer, label);
            const ADMPoint baseline = {int16_t((topLeft.h + bottomRight.h - textWidth) / 2),
                                       int16_t((topLeft.v + bottomRight.v + font.ascent - font.descent) / 2)};
            drawing->DrawText(drawer, label, &baseline);
        }
    }

    drawing->SetADMColor(drawer, kADMBlackColor);
    for (const LayoutMarker& marker : addMarkers)
        DrawMarker(marker, drawer);
    for (const LayoutMarker& marker : removeMarkers)
        DrawMarker(marker, drawer);
}

ASBoolean QX_LayoutViewer::Track(ADMTrackerRef tracker)
{
    const ADMTrackerSuite* tracking = ADMKit_Tracker();
    if (tracking) {
        ADMPoint point = {0, 0};
        tracking->GetPoint(tracker, &point);
        if (tracking->GetAction(tracker) == kADMButtonUpAction)
            HandleClick(point);
        int32_t cursor = kArrowCursorID;
        auto over = [point](const std::vector<LayoutMarker>& markers) {
            return std::any_of(markers.begin(), markers.end(),
                               [point](const LayoutMarker& m) { return Contains(m.rect, point); });
        };
        if (over(addMarkers))
            cursor = kAddCursorID;
        else if (over(removeMarkers))
            cursor = kRemoveCursorID;
        if (const ADMItemSuite* items = ADMKit_Item())
            if (fItem)
                items->SetCursorID(fItem, cursor);
    }
    return JQADM_Item::Track(tracker);
}

bool QX_LayoutViewer::HandleClick(ADMPoint point)
{
    if (!model)
        return false;
    bool changed = false;
    for (const LayoutMarker& marker : addMarkers)
        if (Contains(marker.rect, point)) {
            changed = model->AttachPanel(marker.panel, marker.edge);
            break;
        }
    if (!changed)
        for (const LayoutMarker& marker : removeMarkers)
            if (Contains(marker.rect, point)) {
                changed = model->DetachPanel(marker.panel);
                break;
            }
    if (changed) {
        Invalidate();
        if (JQADM_Dialog* dialog = GetDialog())
            dialog->ItemChanged(this);
    }
    return changed;
}
