// The document annotator that outlines the selected panel of the 3D model
// in the document window. Here it keeps what the refresh hands it; the
// drawing comes with the document annotators' own work.
#pragma once

#include "framework/plugin/QXW_AIAnnotation.h"

class D3X_Solid;
class D3_Flap;

#define kQX3DPanelAnnotatorName "3DMvd DrawPanelAnnotator"

class QX_DrawPanelAnnotator : public QXW_AIAnnotation {
public:
    explicit QX_DrawPanelAnnotator(QXW_AIPlugin* plugin);
    ~QX_DrawPanelAnnotator() override;

    ASErr Draw(AIAnnotatorMessage* message) override;

    // The model and its panel to outline (not owned) and whether to show.
    void SetPanel(D3X_Solid* model, D3_Flap* panel, bool show);
    void SetShowOutlines(bool show) { showOutlines = show; }

    D3X_Solid* GetModel() const { return model; }
    D3_Flap* GetPanel() const { return panel; }
    bool IsShowingOutlines() const { return showOutlines; }

private:
    D3_Flap* panel;
    D3X_Solid* model;
    bool showOutlines;
};
