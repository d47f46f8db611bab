// The 3D guides drawn into the carton view's scene: first the guide the
// guide tool is making, then the document's stored ones. The stored guides
// live in the document (the guide layer's tagged groups) and survive
// saving; the carton's own guide list is rebuilt from them here, on first
// drawing, so a carton loaded afresh shows the guides saved with its
// document.
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_Guide.h"
#include "carton3d/QX_LoadedModel.h"
#include "plugins/viewer3d/ui/QX_3DGuideTool.h"
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"
#include "plugins/viewer3d/ui/QX_GuideGroupReader.h"

void QX_3DMvdPlugin::DrawDocumentGuides()
{
    D3X_Solid* model = currentModel ? currentModel->model : nullptr;
    if (!model || !model->IsCarton())
        return;
    auto* carton = static_cast<D3_Carton*>(model);
    if (guideTool)
        guideTool->DrawPendingGuide();
    if (!palette || !palette->IsShowingGuides() || !handleLists)
        return;
    QX_GuideGroupReader reader(handleLists);
    if (reader.Start() != 0 || !reader.HasLayer())
        return;
    D3_Vector normal;
    double distance = 0;
    while (reader.Next(nullptr, &normal, &distance))
        if (D3_Guide* guide = carton->FindGuide(normal, distance, true))
            guide->Draw();
}
