// The 2D fold view; see QX_FoldViewer.h.
#include "plugins/boxtoolkit/ui/QX_FoldViewer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_Texture.h"
#include "designlib/toolkit/foldext.h"
#include "framework/dialogs/JQADM_Dialog.h"
#include "framework/plugin/QXW_Resources.h"
#include "plugins/boxtoolkit/ui/QX_CadExport.h"
#include "plugins/boxtoolkit/ui/QX_FoldBasePanelPage.h"
#include "platform/hostapi/admdrawer.h"
#include "platform/hostapi/admimage.h"
#include "platform/hostapi/admitem.h"
#include "platform/hostapi/admtracker.h"

namespace {

struct ListColour {
    float red, green, blue;
};
// Lists 1 to 5; list 0 takes its line types' colours.
const ListColour kListColours[QX_FoldViewer::kListCount] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 0},
                                                            {1, 0, 0}, {1, 0, 0}, {1, 0, 1}};

constexpr int kBasePanelList = 5;
constexpr int kLinesPerFlush = 4096;

}  // namespace

QX_FoldViewer::QX_FoldViewer(JQADM_Dialog* dialog, QX_FoldBasePanelPage* ownerPage, FoldSession* foldSession)
    : JQADM_Item(dialog, "ADM User Type", nullptr, true, -1, false), page(ownerPage), session(foldSession)
{}

QX_FoldViewer::~QX_FoldViewer()
{
    ReleaseContext();
}

void QX_FoldViewer::AddTypedLine(float x1, float y1, float x2, float y2, int16_t lineType)
{
    lists[0].push_back({x1, y1, x2, y2, lineType});
    if (boundsEmpty) {
        minX = maxX = x1;
        minY = maxY = y1;
        boundsEmpty = false;
    }
    minX = std::min({minX, x1, x2});
    maxX = std::max({maxX, x1, x2});
    minY = std::min({minY, y1, y2});
    maxY = std::max({maxY, y1, y2});
}

void QX_FoldViewer::AddLine(int list, float x1, float y1, float x2, float y2)
{
    if (list >= 1 && list < kListCount)
        lists[list].push_back({x1, y1, x2, y2, 0});
}

void QX_FoldViewer::ClearLists()
{
    for (std::vector<Segment>& list : lists)
        list.clear();
}

void QX_FoldViewer::ClearList(int list)
{
    if (list >= 0 && list < kListCount)
        lists[list].clear();
}

double QX_FoldViewer::FitScale(int32_t width, int32_t height, int32_t margin) const
{
    if (boundsEmpty)
        return 0;
    const double extentX = double(maxX) - minX, extentY = double(maxY) - minY;
    const double scaleX = (width - 2.0 * margin) / extentX;
    const double scaleY = (height - 2.0 * margin) / extentY;
    // A design on one point has no scale at all; a straight horizontal or
    // vertical design has one in one direction only, which then holds for
    // both (dividing by its zero extent would make the other infinite).
    double scale;
    if (extentX > 0 && extentY > 0)
        scale = std::min(scaleX, scaleY);
    else if (extentX > 0)
        scale = scaleX;
    else if (extentY > 0)
        scale = scaleY;
    else
        return 0;
    return std::isfinite(scale) && scale > 0 ? scale : 0;
}

bool QX_FoldViewer::SetViewTransform(int32_t width, int32_t height, int32_t margin)
{
    const double scale = FitScale(width, height, margin);
    if (scale == 0)
        return false;
    const double offsetX = (width - (double(maxX) - minX) * scale) / 2;
    const double offsetY = (height - (double(maxY) - minY) * scale) / 2;
    // px = (x - minX) scale + offsetX, py = (maxY - y) scale + offsetY.
    designToPixel = {
        float(scale), 0, 0, float(-scale), float(offsetX - minX * scale), float(offsetY + maxY * scale)};
    // x = (px - offsetX) / scale + minX, y = maxY - (py - offsetY) / scale.
    pixelToDesign = {float(1 / scale),
                     0,
                     0,
                     float(-1 / scale),
                     float(minX - offsetX / scale),
                     float(maxY + offsetY / scale)};
    return true;
}

void QX_FoldViewer::Invalidate()
{
    if (const ADMItemSuite* items = ADMKit_Item())
        if (fItem)
            items->Invalidate(fItem);
}

void QX_FoldViewer::ReleaseContext()
{
    delete context;
    context = nullptr;
    if (image) {
        if (const ADMImageSuite* images = ADMKit_Image())
            images->Destroy(image);
        image = nullptr;
    }
    dirty = true;
}

void QX_FoldViewer::Render(ADMDrawerRef drawer, int32_t margin)
{
    const ADMDrawerSuite* drawing = ADMKit_Drawer();
    const ADMImageSuite* images = ADMKit_Image();
    if (!drawing || !images)
        return;
    const ADMRect bounds = GetBoundsRect();
    const int32_t w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    if (!context || context->width != w || context->height != h) {
        ReleaseContext();
        Invalidate();
        // Without an image the context is made over no memory: it is not
        // valid but keeps the size, so that the view does not try again
        // until its size changes.
        image = images->Create(w, h, 0);
        uint8_t* memory = image ? images->GetBaseAddress(image) : nullptr;
        const int32_t rowBytes = image ? images->GetRowBytes(image) : 0;
        context = new D3_OffscreenContext(memory, w, h, rowBytes, true);
        return;
    }
    if (dirty && context->valid && context->Begin()) {
        DrawScene(w, h, margin);
        while (glGetError() != GL_NO_ERROR) {}
        glFlush();
        context->End();
        dirty = false;
    }
    if (context->valid) {
        const ADMPoint origin = {0, 0};
        drawing->DrawADMImage(drawer, image, &origin);
    }
}

void QX_FoldViewer::Draw(ADMDrawerRef drawer)
{
    const ADMDrawerSuite* drawing = ADMKit_Drawer();
    if (!drawing)
        return;
    const ADMRect bounds = GetBoundsRect();
    const int32_t w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    const ADMRect all = {0, 0, int16_t(h), int16_t(w)};
    if (!IsVisible()) {
        drawing->SetADMColor(drawer, kADMBackgroundColor);
        drawing->FillRect(drawer, &all);
        return;
    }
    const ADMRGBColor black = {0, 0, 0};
    if (!SetViewTransform(w, h, kMargin)) {
        // Nothing to fit: the background and the frame only.
        drawing->SetADMColor(drawer, kADMBackgroundColor);
        drawing->FillRect(drawer, &all);
        drawing->SetRGBColor(drawer, &black);
        drawing->FrameRect(drawer, &all);
        return;
    }
    Render(drawer, kMargin);
    drawing->SetADMColor(drawer, kADMBlackColor);
    drawing->FrameRect(drawer, &all);

    const std::vector<Segment>& outline = lists[kBasePanelList];
    if (outline.empty())
        return;
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    const AIRealMatrix& m = designToPixel;
    auto take = [&](float x, float y) {
        const int32_t px = std::min<int32_t>(int32_t(std::floor(m.a * x + m.c * y + m.tx + 0.5)), w - 1);
        const int32_t py = std::min<int32_t>(int32_t(std::floor(m.b * x + m.d * y + m.ty + 0.5)), h - 1);
        left = std::min(left, px);
        right = std::max(right, px);
        top = std::min(top, py);
        bottom = std::max(bottom, py);
    };
    for (const Segment& s : outline) {
        take(s.x1, s.y1);
        take(s.x2, s.y2);
    }
    const char* text = TranslateForHost("Base Panel");
    ADMFontInfo font = {};
    drawing->GetFontInfo(drawer, &font);
    const int32_t textWidth = drawing->GetTextWidth(drawer, text);
    const ADMPoint baseline = {int16_t((left + right - textWidth) / 2),
                               int16_t((top + bottom + font.ascent - font.descent) / 2)};
    drawing->SetRGBColor(drawer, &black);
    drawing->DrawText(drawer, text, &baseline);
}

void QX_FoldViewer::DrawScene(int32_t width, int32_t height, int32_t margin)
{
    const double f = FitScale(width, height, margin);
    if (f == 0)
        return;
    const double cx = (double(minX) + maxX) / 2, cy = (double(minY) + maxY) / 2;
    const double halfW = (width - 2.0 * margin) / (2 * f) + margin / f;
    const double halfH = (height - 2.0 * margin) / (2 * f) + margin / f;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(cx - halfW, cx + halfW, cy - halfH, cy + halfH, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    if (texture) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_ALPHA_TEST);
        glColor4f(1, 1, 1, 0.2f);
        DrawTexture();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
    }

    glLineWidth(1);
    // Line-type colours of list 0, asked once per type and drawing.
    std::map<int16_t, ListColour> typeColours;
    // The lines are handed over in batches, each flushed: the software
    // renderer collects a frame's primitives before it draws them, and its
    // cost grows faster than their number once a frame holds many thousands
    // (ten times the lines took thirty times as long).
    int drawn = 0;
    auto vertexPair = [&drawn](const Segment& s) {
        if (++drawn % kLinesPerFlush == 0) {
            glEnd();
            glFlush();
            glBegin(GL_LINES);
        }
        glVertex2f(s.x1, s.y1);
        glVertex2f(s.x2, s.y2);
    };
    glBegin(GL_LINES);
    for (const Segment& s : lists[0]) {
        auto found = typeColours.find(s.lineType);
        if (found == typeColours.end()) {
            ListColour c = {0, 0, 0};
            float* dash = nullptr;
            int32_t dashCount = 0;
            float lineWidth = 0;
            QX_CadDocumentToolkit::GetLineTypeStyle(s.lineType, &c.red, &c.green, &c.blue, &dash, &dashCount,
                                             &lineWidth);
            delete[] dash;
            found = typeColours.emplace(s.lineType, c).first;
        }
        glColor4f(found->second.red, found->second.green, found->second.blue, 1);
        vertexPair(s);
    }
    for (int list = 1; list < kListCount; ++list) {
        glColor4f(kListColours[list].red, kListColours[list].green, kListColours[list].blue, 1);
        for (const Segment& s : lists[list])
            vertexPair(s);
    }
    glEnd();

    if (!lists[kBasePanelList].empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 0, 1, 0.5f);
        DrawBasePanel();
        glDisable(GL_BLEND);
    }
}

void QX_FoldViewer::DrawTexture()
{
    if (!texture || !texture->HasPixels())
        return;
    texture->Use();
    // The texture's own matrix maps design millimetres into the picture, so
    // the coordinates are the corners themselves.
    glBegin(GL_QUADS);
    glTexCoord2f(minX, minY);
    glVertex2f(minX, minY);
    glTexCoord2f(maxX, minY);
    glVertex2f(maxX, minY);
    glTexCoord2f(maxX, maxY);
    glVertex2f(maxX, maxY);
    glTexCoord2f(minX, maxY);
    glVertex2f(minX, maxY);
    glEnd();
}

void QX_FoldViewer::DrawBasePanel()
{
    if (!session)
        return;
    const int base = foldBasePanel(session);
    foldFromPanel(session, base > 0 ? base : 1);
    PanelGeometry geometry = {};
    if (foldGetPanelGeometry(session, base > 0 ? base : 1, 0, &geometry) > 0) {
        glBegin(GL_TRIANGLES);
        for (int32_t t = 0; t < geometry.triangleCount; ++t) {
            const int32_t* corners = geometry.triangles + 3 * t;
            bool inside = true;
            for (int corner = 0; corner < 3; ++corner)
                inside = inside && corners[corner] >= 0 && corners[corner] < geometry.pointCount;
            if (!inside)
                continue;
            for (int corner = 0; corner < 3; ++corner)
                glVertex3f(geometry.points[3 * corners[corner]], geometry.points[3 * corners[corner] + 1], 0);
        }
        glEnd();
    }
    foldFreePanelGeometry(session, &geometry);
}

ASBoolean QX_FoldViewer::Track(ADMTrackerRef tracker)
{
    const ADMTrackerSuite* tracking = ADMKit_Tracker();
    if (tracking && page && tracking->GetAction(tracker) == kADMButtonUpAction) {
        ADMPoint point = {0, 0};
        tracking->GetPoint(tracker, &point);
        const AIRealMatrix& m = pixelToDesign;
        const float x = m.a * point.h + m.c * point.v + m.tx;
        const float y = m.b * point.h + m.d * point.v + m.ty;
        page->PickBasePanel(x, y);
    }
    return JQADM_Item::Track(tracker);
}
