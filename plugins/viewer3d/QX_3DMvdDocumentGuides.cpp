// The document's 3D guides drawn into the carton view's scene. The guides
// live in the document (the guide layer's tagged groups) and survive saving;
// the carton's own guide list is rebuilt from them here, on first drawing,
// so a carton loaded afresh shows the guides saved with its document.
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_Guide.h"
#include "carton3d/QX_LoadedModel.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"
#include "plugins/viewer3d/QX_3DMvdPlugin.h"
#include "plugins/viewer3d/QX_ActionDlg.h"
#include "plugins/viewer3d/QX_GuideTags.h"

void QX_3DMvdPlugin::DrawDocumentGuides()
{
    D3X_Solid* model = currentModel ? currentModel->model : nullptr;
    if (!model || !model->IsCarton())
        return;
    auto* carton = static_cast<D3_Carton*>(model);
    // The guide being made with the guide tool is drawn by the tool's own
    // work (the 3D guide tool), before the stored ones.
    if (!palette || !palette->IsShowingGuides() || !handleLists || !sAIArt)
        return;
    AILayerHandle layer = nullptr;
    if (handleLists->FindLayerByType(&layer, kQX_GuideLayerType) != 0 || !layer)
        return;
    AIArtHandle layerArt = nullptr;
    if (sAIArt->GetFirstArtOfLayer(layer, &layerArt) != 0 || !layerArt)
        return;
    AIArtHandle child = nullptr;
    if (sAIArt->GetArtFirstChild(layerArt, &child) != 0)
        return;
    while (child) {
        D3_Vector normal;
        double distance = 0;
        if (QX_IsGuideGroup(child) && QX_ReadGuidePlane(child, &normal, &distance))
            if (D3_Guide* guide = carton->FindGuide(normal, distance, true))
                guide->Draw();
        AIArtHandle next = nullptr;
        if (sAIArt->GetArtSibling(child, &next) != 0)
            break;
        child = next;
    }
}
