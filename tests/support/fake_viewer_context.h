// A ViewerContext of the test's own, for the viewer's ui objects without
// the plug-in object: it answers with what the test gives it and counts what
// the ui asks of it.
#pragma once

#include "plugins/viewer3d/ui/ViewerContext.h"

namespace testsupport {

class FakeViewerContext : public ViewerContext {
public:
    QX_LoadedModel* GetCurrentModel() const override { return model; }
    void RedrawView() override { ++redraws; }
    void ActivateTextureUpdate() override { ++textureUpdates; }
    void DrawDocumentGuides() override { ++guideDrawings; }
    QX_DrawPanelAnnotator* GetPanelAnnotator() const override { return panelAnnotator; }
    QX_DrawGuideAnnotator* GetGuideAnnotator() const override { return guideAnnotator; }
    QX_ArtDistributor* GetDistributor() const override { return distributor; }

    QX_LoadedModel* model = nullptr;
    QX_DrawPanelAnnotator* panelAnnotator = nullptr;
    QX_DrawGuideAnnotator* guideAnnotator = nullptr;
    QX_ArtDistributor* distributor = nullptr;
    int redraws = 0;
    int textureUpdates = 0;
    int guideDrawings = 0;
};

}  // namespace testsupport
