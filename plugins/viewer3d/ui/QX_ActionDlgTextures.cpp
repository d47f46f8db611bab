// The 3D view palette's texture operations: the document's artwork drawn
// by the host into the model's texture, placed on the design's flat
// layout so that the panels show the print they carry.
#include "carton3d/D3X_Solid.h"
#include "carton3d/D3_Texture.h"
#include "framework/dialogs/JQADM_Dialog.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/admkit/admkit.h"
#include "plugins/viewer3d/ui/D3_SPBlockTexture.h"
#include "plugins/viewer3d/ui/JQADM_3DCartonViewer.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"
#include "plugins/viewer3d/ui/QX_CadDocumentHolder.h"
#include "plugins/viewer3d/ui/RasterizeArtToTexture.h"

namespace {

constexpr int32_t kTextureWaitCursor = -3;
constexpr int32_t kTextureArrowCursor = -4;
// The view item's own default, for a palette whose view is gone.
constexpr int32_t kDefaultMaxTexture = 1024;

void SetTextureCursor(int32_t cursor)
{
    if (const ADMBasicSuite* basic = ADMKit_Basic())
        basic->SetPlatformCursor(JQADM_Dialog::GetPluginRef(), cursor);
}

void ResetTexture(D3X_Solid* solid)
{
    if (solid->texture)
        solid->texture->Reset();
}

}  // namespace

void QX_ActionDlg::UpdateTextures()
{
    SetTextureCursor(kTextureWaitCursor);
    UpdateModelTexture(model);
    InvalidateView();
    SetTextureCursor(kTextureArrowCursor);
}

ASErr QX_ActionDlg::UpdateModelTexture(D3X_Solid* solid, bool)
{
    if (!solid)
        return -1;
    double left = 0, bottom = 0, right = 0, top = 0;
    if (ASErr error = cadDocument->GetDieBounds(&left, &bottom, &right, &top))
        return error;
    if (!sAIArtSet)
        return -1;
    AIArtSet art = nullptr;
    if (ASErr error = sAIArtSet->NewArtSet(&art))
        return error;
    if (ASErr error = cadDocument->CollectLayerArt(art, false)) {
        sAIArtSet->DisposeArtSet(&art);
        return error;
    }
    size_t count = 0;
    ASErr counted = sAIArtSet->CountArtSet(art, &count);
    if (counted != 0 || count == 0) {
        ResetTexture(solid);
        sAIArtSet->DisposeArtSet(&art);
        return counted;
    }
    D3_SPBlockTexture* texture = nullptr;
    {
        QX_CadDocumentHolder holder;
        texture = RasterizeArtToTexture(&holder, art, static_cast<float>(left), static_cast<float>(top),
                                        static_cast<float>(right), static_cast<float>(bottom),
                                        cartonView ? cartonView->maxTextureSize : kDefaultMaxTexture, true);
    }
    sAIArtSet->DisposeArtSet(&art);
    if (!texture) {
        ResetTexture(solid);
        return -1;
    }
    solid->SetTexture(texture, true);
    return 0;
}

bool QX_ActionDlg::HasModelTexture() const
{
    return model && model->texture && model->texture->HasPixels();
}
