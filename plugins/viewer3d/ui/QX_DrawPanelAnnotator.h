// The panel annotator of the 3D viewer: while the palette's face outlines
// are shown, it draws over the document window, in red, the border of the
// panel selected in the 3D view and, dashed and carried onto the selected
// panel's place, the borders of every panel that lies in the same plane of
// the folded box (the panels that share artwork when it is distributed).
//
// It also holds the drawing frame both viewer annotators share
// (QX_AnnotatorPen): a drawer over the document's first view, design
// points carried to drawer pixels.
#pragma once

#include <stdint.h>

#include "framework/plugin/QXW_AIAnnotation.h"
#include "platform/hostapi/admdrawer.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/messages.h"
#include "platform/hostapi/sptypes.h"

class D3X_Solid;
class D3_Flap;
class HandleListPair;
class QX_CadDocument;
class QXW_AIPlugin;

// Colours of the annotations: four bytes in memory order, red, green,
// blue, alpha, as the host's drawer takes them.
extern const uint8_t kQX_PanelOutlineRGBA[4];
extern const uint8_t kQX_GuideLineRGBA[4];

// Pen patterns of the panel outlines (eight row bytes, bit 1 = pixel drawn).
// A dash of 4 on and 4 off runs across the rows on steep lines and along a
// row on flat ones; the other way round, a line could fall wholly into the
// pattern's empty half.
extern const uint8_t kQX_SolidPattern[kADMLinePatternRows];
extern const uint8_t kQX_SteepDashPattern[kADMLinePatternRows];
extern const uint8_t kQX_FlatDashPattern[kADMLinePatternRows];
// Lines more than this many view pixels high take the steep pattern.
constexpr int kQX_SteepLinePixels = 14;

// One annotation pass: a drawer on the message's port over the view
// rectangle of the document's view 0, clipped to itself, in one colour.
// The drawer is disposed of with the pen.
class QX_AnnotatorPen {
public:
    QX_AnnotatorPen() = default;
    ~QX_AnnotatorPen();
    QX_AnnotatorPen(const QX_AnnotatorPen&) = delete;
    QX_AnnotatorPen& operator=(const QX_AnnotatorPen&) = delete;

    // The host's error when the view or its bounds cannot be had (nothing to
    // draw then); 0 otherwise, also when the host gives no drawer on that
    // port (IsDrawing is then false and the pen draws nothing).
    ASErr Begin(AIAnnotatorMessage* message, HandleListPair* layers, const uint8_t rgba[4]);
    bool IsDrawing() const { return fDrawer != nullptr; }

    // Design millimetres through the document's placement to a drawer
    // pixel: artwork point (as the host's 32-bit floats), view point,
    // relative to the view rectangle's top left corner.
    ASErr DesignToDrawer(QX_CadDocument* cad, double u, double v, ADMPoint* out);
    void SetPattern(const uint8_t rows[kADMLinePatternRows]);
    void Line(ADMPoint from, ADMPoint to);

private:
    const ADMDrawerSuite* fDrawing = nullptr;
    ADMDrawerRef fDrawer = nullptr;
    AIDocumentViewHandle fView = nullptr;
    int16_t fTop = 0, fLeft = 0;
};

// Asks the host to draw the annotations of the document's view 0 again, all
// of it: the view's own error when it has none, else 0.
ASErr QX_InvalidateWholeView(HandleListPair* layers);

class QX_DrawPanelAnnotator : public QXW_AIAnnotation {
public:
    // Registers the host annotator "3DMvd DrawPanelAnnotator"; the plug-in
    // adds it to its annotation container.
    explicit QX_DrawPanelAnnotator(QXW_AIPlugin* plugin);
    ~QX_DrawPanelAnnotator() override;

    // Draws only on the host's annotation pass (drawing kind 5).
    ASErr Draw(AIAnnotatorMessage* message) override;

    // The model, its selected panel (neither owned; null: none) and whether
    // outlines are shown; then the whole view is drawn again.
    void SetPanel(D3X_Solid* model, D3_Flap* panel, bool show);
    void SetShowOutlines(bool show);
    ASErr InvalidateView();

    D3X_Solid* GetModel() const { return fModel; }
    D3_Flap* GetPanel() const { return fPanel; }
    bool IsShowingOutlines() const { return fShowOutlines != 0; }

private:
    D3_Flap* fPanel = nullptr;
    D3X_Solid* fModel = nullptr;
    int32_t fShowOutlines = 0;
    QX_CadDocument* fCadDocument = nullptr;
    HandleListPair* fLayers = nullptr;
};
