// The panel annotator and the annotation pen both viewer annotators draw
// with. See QX_DrawPanelAnnotator.h.
#include "plugins/viewer3d/ui/QX_DrawPanelAnnotator.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "carton3d/D3X_Solid.h"
#include "carton3d/D3_Flap.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"

const uint8_t kQX_PanelOutlineRGBA[4] = {255, 0, 0, 255};
const uint8_t kQX_GuideLineRGBA[4] = {0, 0, 255, 255};

const uint8_t kQX_SolidPattern[kADMLinePatternRows] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const uint8_t kQX_SteepDashPattern[kADMLinePatternRows] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
// The dash is the upper half of every row byte, so a level line gets 4 pixels on and 4 off
// whichever of the 8 rows it falls in.
const uint8_t kQX_FlatDashPattern[kADMLinePatternRows] = {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};

namespace {

// The drawer font the annotations are made with.
constexpr int32_t kAnnotationFont = 2;

// The drawer suite is a row of the plug-in's suite table like any other,
// but no framework code calls it, so it has no reference of its own.
const ADMDrawerSuite* DrawerSuite()
{
    size_t count = 0;
    QXW_SuiteRow* rows = QXW_SuiteTable(&count);
    // The table row holds the address of a suite pointer, not the suite itself, hence the extra
    // dereference. A null result, from an absent row or an unset reference, makes Begin return 0
    // without a drawer.
    for (size_t i = 0; i < count; ++i)
        if (strcmp(rows[i].name, kADMDrawerSuite) == 0)
            return rows[i].reference ? static_cast<const ADMDrawerSuite*>(*rows[i].reference) : nullptr;
    return nullptr;
}

// A view coordinate as a whole pixel: rounded half away from zero and kept
// within the drawer's 16 bits (a far zoom must not wrap round).
int16_t Pixel(double value)
{
    // Only NaN differs from itself. It has to be caught first, because it would pass both range
    // tests below and converting it to an integer is undefined.
    if (!(value == value))
        return 0;
    double rounded = round(value);
    // The range is tested on the double, before the cast, since casting a value that does not fit
    // is undefined. For example -2.5 becomes -3 and 40000 becomes 32767.
    if (rounded > INT16_MAX)
        return INT16_MAX;
    if (rounded < INT16_MIN)
        return INT16_MIN;
    return static_cast<int16_t>(rounded);
}

// Begin and QX_InvalidateWholeView both take their view and rectangle from here, so the area
// redrawn and the area drawn on are the same.
ASErr FirstViewAndRect(HandleListPair* layers, AIDocumentViewHandle* view, QX_ViewRect* rect)
{
    // DesignToDrawer uses this suite without testing it again and relies on an earlier successful
    // Begin having passed this check.
    if (!sAIDocumentView)
        return kSPSuiteNotFoundError;
    if (ASErr error = sAIDocumentView->GetNthDocumentView(0, view))
        return error;
    AIRealRect bounds{};
    if (ASErr error = sAIDocumentView->GetDocumentViewBounds(*view, &bounds))
        return error;
    return layers->ArtworkRectToViewRect(*view, bounds, rect);
}

}  // namespace

// --- QX_AnnotatorPen ---------------------------------------------------------

QX_AnnotatorPen::~QX_AnnotatorPen()
{
    // A Begin that failed or got no drawer leaves fDrawer null, and there is then nothing to
    // destroy.
    if (fDrawer && fDrawing)
        fDrawing->Destroy(fDrawer);
}

// Call this once per pen and before any other method: it sets the view and corner that
// DesignToDrawer needs, and the destructor disposes only of the drawer held at the end.
ASErr QX_AnnotatorPen::Begin(AIAnnotatorMessage* message, HandleListPair* layers, const uint8_t rgba[4])
{
    QX_ViewRect rect{};
    if (ASErr error = FirstViewAndRect(layers, &fView, &rect))
        return error;
    fDrawing = DrawerSuite();
    if (!fDrawing || !message)
        return 0;
    // ADMRect runs top, left, bottom, right, unlike the AIRect in QX_InvalidateWholeView, which
    // runs left, top, right, bottom.
    ADMRect bounds = {rect.top, rect.left, rect.bottom, rect.right};
    fDrawer = fDrawing->Create(message->port, &bounds, kAnnotationFont);
    if (!fDrawer)
        return 0;
    fTop = rect.top;
    fLeft = rect.left;
    ADMRect own{};
    fDrawing->GetBoundsRect(fDrawer, &own);
    fDrawing->SetClipRect(fDrawer, &own);
    uint32_t colour = 0;
    // Copying the bytes keeps red first in memory on any byte order. On a little-endian machine
    // the blue {0, 0, 255, 255} reads as 0xFFFF0000.
    memcpy(&colour, rgba, sizeof colour);
    fDrawing->SetRGBAColor(fDrawer, colour);
    return 0;
}

ASErr QX_AnnotatorPen::DesignToDrawer(QX_CadDocument* cad, double u, double v, ADMPoint* out)
{
    double x = 0, y = 0;
    if (ASErr error = cad->CadToArtwork(u, v, &x, &y))
        return error;
    // The host takes artwork points as 32-bit floats.
    AIRealPoint artwork = {static_cast<float>(x), static_cast<float>(y)};
    AIRealPoint view{};
    if (ASErr error = sAIDocumentView->ArtworkPointToViewPoint(fView, &artwork, &view))
        return error;
    // The view coordinate is rounded first, then the corner is taken off as a double so that the
    // difference cannot overflow 16 bits, and the result is clamped again. With view.h 30000.4 and
    // fLeft -5000 the sum 35000 ends as 32767.
    out->h = Pixel(Pixel(view.h) - double(fLeft));
    out->v = Pixel(Pixel(view.v) - double(fTop));
    return 0;
}

void QX_AnnotatorPen::SetPattern(const uint8_t rows[kADMLinePatternRows])
{
    if (fDrawer)
        fDrawing->SetLinePattern(fDrawer, rows);
}

void QX_AnnotatorPen::Line(ADMPoint from, ADMPoint to)
{
    if (fDrawer)
        fDrawing->DrawLine(fDrawer, &from, &to);
}

ASErr QX_InvalidateWholeView(HandleListPair* layers)
{
    AIDocumentViewHandle view = nullptr;
    QX_ViewRect rect{};
    if (ASErr error = FirstViewAndRect(layers, &view, &rect))
        return error;
    if (!sAIAnnotator)
        return kSPSuiteNotFoundError;
    AIRect whole = {rect.left, rect.top, rect.right, rect.bottom};
    sAIAnnotator->InvalidateAnnotationRect(view, &whole);
    return 0;
}

// --- QX_DrawPanelAnnotator ---------------------------------------------------

QX_DrawPanelAnnotator::QX_DrawPanelAnnotator(QXW_AIPlugin* plugin)
    : QXW_AIAnnotation(plugin, "3DMvd DrawPanelAnnotator"), fCadDocument(new QX_CadDocument),
      fLayers(new HandleListPair)
{}

QX_DrawPanelAnnotator::~QX_DrawPanelAnnotator()
{
    delete fCadDocument;
    delete fLayers;
}

ASErr QX_DrawPanelAnnotator::Draw(AIAnnotatorMessage* message)
{
    if (!message || message->drawingKind != kAIAnnotationDrawingKind)
        return 0;
    // The refresh hands over model and panel together; a panel without its
    // model cannot be matched with the panels in its plane.
    if (!fPanel || !fModel || !fShowOutlines)
        return 0;
    QX_AnnotatorPen pen;
    if (ASErr error = pen.Begin(message, fLayers, kQX_PanelOutlineRGBA))
        return error;
    if (!pen.IsDrawing())
        return 0;
    // One pass over the panels in the selected panel's plane; the selected panel is recognised
    // among them by its pointer and drawn solid.
    const std::vector<D3_Flap*> flaps = fModel->GetCoplanarFlaps(fPanel);
    for (D3_Flap* flap : flaps) {
        const int32_t edgeCount = flap->Get2DEdgeCount();
        double angle = 0, dx = 0, dy = 0;
        flap->GetPlacementRelativeTo(fPanel, angle, dx, dy);
        // Turn and shift are the same for all edges of a flap, so they are worked out once. With a
        // quarter turn and dx 10, dy 0, the point (5, 0) lands on (10, 5).
        const double c = cos(angle), s = sin(angle);
        for (int32_t i = 0; i < edgeCount; ++i) {
            double x[2], y[2];
            flap->Get2DEdge(i, x[0], y[0], x[1], y[1]);
            ADMPoint ends[2];
            // The first end that cannot be converted stops the loop and drops this edge alone; the
            // other edges are still drawn.
            bool placed = true;
            for (int k = 0; k < 2 && placed; ++k) {
                const double u = x[k] * c - y[k] * s + dx, v = x[k] * s + y[k] * c + dy;
                placed = pen.DesignToDrawer(fCadDocument, u, v, &ends[k]) == 0;
            }
            if (!placed)
                continue;
            // Only the height in pixels decides between the dashes: ends at v 10 and 30 differ by
            // 20 and take the steep pattern, while a difference of exactly 14 still takes the flat
            // one.
            if (flap == fPanel)
                pen.SetPattern(kQX_SolidPattern);
            else if (abs(ends[1].v - ends[0].v) > kQX_SteepLinePixels)
                pen.SetPattern(kQX_SteepDashPattern);
            else
                pen.SetPattern(kQX_FlatDashPattern);
            pen.Line(ends[0], ends[1]);
        }
    }
    return 0;
}

void QX_DrawPanelAnnotator::SetPanel(D3X_Solid* model, D3_Flap* panel, bool show)
{
    // All three values are stored before the view is invalidated, so the redraw it leads to finds
    // model and panel from the same call.
    fModel = model;
    fPanel = panel;
    fShowOutlines = show ? 1 : 0;
    InvalidateView();
}

void QX_DrawPanelAnnotator::SetShowOutlines(bool show)
{
    fShowOutlines = show ? 1 : 0;
    InvalidateView();
}

ASErr QX_DrawPanelAnnotator::InvalidateView()
{
    return QX_InvalidateWholeView(fLayers);
}
