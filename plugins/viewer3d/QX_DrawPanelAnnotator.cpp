// The panel annotator; see QX_DrawPanelAnnotator.h.
#include "plugins/viewer3d/QX_DrawPanelAnnotator.h"

// Registers the annotator with no panel and outlines off; SetPanel replaces model, panel and flag
// together, while SetShowOutlines changes the flag alone.
QX_DrawPanelAnnotator::QX_DrawPanelAnnotator(QXW_AIPlugin* plugin)
    : QXW_AIAnnotation(plugin, kQX3DPanelAnnotatorName), panel(nullptr), model(nullptr), showOutlines(false)
{}

QX_DrawPanelAnnotator::~QX_DrawPanelAnnotator() = default;

ASErr QX_DrawPanelAnnotator::Draw(AIAnnotatorMessage*)
{
    return 0;
}

void QX_DrawPanelAnnotator::SetPanel(D3X_Solid* newModel, D3_Flap* newPanel, bool show)
{
    model = newModel;
    panel = newPanel;
    showOutlines = show;
}
