// The document annotator that draws the 3D guide being made in the
// document window. Here it keeps the guide it is given; the drawing comes
// with the document annotators' own work.
#pragma once

#include "framework/plugin/QXW_AIAnnotation.h"

class D3_Guide;

#define kQX3DGuideAnnotatorName "3DMvd DrawGuideAnnotator"

class QX_DrawGuideAnnotator : public QXW_AIAnnotation {
public:
    explicit QX_DrawGuideAnnotator(QXW_AIPlugin* plugin);
    ~QX_DrawGuideAnnotator() override;

    ASErr Draw(AIAnnotatorMessage* message) override;
    // The guide to draw (not owned; null: none).
    void SetGuide(D3_Guide* newGuide) { guide = newGuide; }

private:
    D3_Guide* guide;
};
