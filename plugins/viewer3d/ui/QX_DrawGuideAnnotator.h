// The guide annotator of the 3D viewer: while the user drags with the 3D
// guide tool, it draws over the document window one blue line per panel
// the pending guide's plane cuts, from the first to the last point of that
// panel's section, where the section lies on the flat die layout.
#pragma once

#include "framework/plugin/QXW_AIAnnotation.h"
#include "platform/hostapi/messages.h"
#include "platform/hostapi/sptypes.h"

class D3_Guide;
class HandleListPair;
class QX_CadDocument;
class QXW_AIPlugin;

class QX_DrawGuideAnnotator : public QXW_AIAnnotation {
public:
    // Registers the host annotator "3DMvd DrawGuideAnnotator"; the plug-in
    // adds it to its annotation container.
    explicit QX_DrawGuideAnnotator(QXW_AIPlugin* plugin);
    ~QX_DrawGuideAnnotator() override;

    // Draws only on the host's annotation pass (drawing kind 5).
    ASErr Draw(AIAnnotatorMessage* message) override;

    // The guide to draw (not owned; null: nothing). The guide tool clears it
    // before the guide it names is stored or deleted.
    void SetGuide(D3_Guide* guide) { fGuide = guide; }
    D3_Guide* GetGuide() const { return fGuide; }

private:
    D3_Guide* fGuide = nullptr;
    QX_CadDocument* fCadDocument = nullptr;
    HandleListPair* fLayers = nullptr;
};
