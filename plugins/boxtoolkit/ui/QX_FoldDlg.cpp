// The fold wizard; see QX_FoldDlg.h.
#include "plugins/boxtoolkit/ui/QX_FoldDlg.h"

#include <algorithm>

#include "carton3d/D3_Texture.h"
#include "carton3d/D3_TextureCache.h"
#include "designlib/fold/foldiface.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_ArtIterator.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/boxtoolkit/ui/QX_CadExport.h"
#include "platform/hostapi/aiart.h"
#include "platform/hostapi/aiartset.h"
#include "plugins/boxtoolkit/ui/CrevoPartnerSuites.h"
#include "plugins/boxtoolkit/ui/QX_3DFoldViewer.h"
#include "plugins/boxtoolkit/ui/QX_CheckAndFoldDialog.h"
#include "plugins/boxtoolkit/ui/ToolkitContext.h"
#include "plugins/boxtoolkit/ui/QX_FoldAnglesPageImp.h"
#include "plugins/boxtoolkit/ui/QX_FoldBasePanelPage.h"

namespace {

constexpr int32_t kWizardWidth = 780;
constexpr int32_t kWizardHeight = 700;
constexpr uint32_t kWalkSkipGuides = 32;

// The 3D viewer's texture class derives from D3_Texture alone and adds no
// members: the texture classes' layout is a contract between the plug-ins
// (its maker's destructor is reached through the shared virtual slots), so
// the object handed over begins with its D3_Texture.
D3_Texture* ReceivedTexture(D3_SPBlockTexture* texture)
{
    return reinterpret_cast<D3_Texture*>(texture);
}

// A layer whose art may show behind the design: one without a CAD layer
// type, or the 3D guide layer. A missing type tag is answered as an error
// of the tag read, with the flag false: such a layer is accepted.
bool AcceptsArtworkLayer(AILayerHandle layer)
{
    bool typed = false;
    IsTypedNonGuideLayer(layer, &typed);
    return !typed;
}

// The union of the transformed bounds of the selected objects, points, y
// up; all zero without a selection.
ASErr GetSelectionBounds(HandleListPair* lists, double* left, double* bottom, double* right, double* top)
{
    *left = *bottom = *right = *top = 0;
    if (!sAIArtSet || !sAIArt || !lists)
        return 1;
    AIArtSet set = nullptr;
    if (ASErr error = sAIArtSet->NewArtSet(&set))
        return error;
    ASErr error = lists->GetSelectedObjects(set);
    size_t count = 0;
    if (!error)
        error = sAIArtSet->CountArtSet(set, &count);
    bool first = true;
    for (size_t i = 0; !error && i < count; ++i) {
        AIArtHandle art = nullptr;
        error = sAIArtSet->IndexArtSet(set, i, &art);
        AIRealRect r = {};
        if (!error)
            error = sAIArt->GetArtTransformBounds(art, nullptr, kVisibleBounds, &r);
        if (error)
            break;
        if (first) {
            *left = r.left;
            *bottom = r.bottom;
            *right = r.right;
            *top = r.top;
            first = false;
        } else {
            *left = std::min(*left, r.left);
            *bottom = std::min(*bottom, r.bottom);
            *right = std::max(*right, r.right);
            *top = std::max(*top, r.top);
        }
    }
    sAIArtSet->DisposeArtSet(&set);
    return error;
}

// The art of the visible artwork layers whose selected attribute is clear.
ASErr CollectUnselectedArt(AIArtSet set)
{
    if (!sAIArt || !sAIArtSet)
        return 1;
    QXW_ArtIterator iterator;
    iterator.SetLayerMasks(kQXW_LayerVisible, 0);
    iterator.SetOptions(kWalkSkipGuides);
    iterator.SetLayerFilter(AcceptsArtworkLayer);
    AIArtHandle art = nullptr;
    while (iterator.Next(&art)) {
        int32_t attributes = 0;
        if (ASErr error = sAIArt->GetArtUserAttr(art, kAIArtSelected, &attributes))
            return error;
        if (!(attributes & kAIArtSelected))
            if (ASErr error = sAIArtSet->AddArtToArtSet(set, art))
                return error;
    }
    return 0;
}

}  // namespace

QX_FoldDlg::QX_FoldDlg(ToolkitContext* toolkit, FoldSession* foldSession, bool selection)
    : selectionMode(selection), cancelled(true), session(foldSession), texture(nullptr),
      basePanelPage(nullptr), anglesPage(nullptr), plugin(toolkit)
{
    Start();
}

QX_FoldDlg::QX_FoldDlg(const QX_FoldDlg* earlier)
    : selectionMode(earlier->selectionMode), cancelled(true), session(earlier->session), texture(nullptr),
      basePanelPage(nullptr), anglesPage(nullptr), plugin(earlier->plugin)
{
    Start();
}

void QX_FoldDlg::Start()
{
    resizable = false;
    Run(selectionMode ? "Fold Selection" : "Fold Plyview 3D Box File");
}

QX_FoldDlg::~QX_FoldDlg()
{
    delete basePanelPage;
    delete anglesPage;
    if (texture)
        D3_ReleaseTexture(texture);
}

void QX_FoldDlg::CreateItems()
{
    basePanelPage = new QX_FoldBasePanelPage(this, session, [this] { ShowAnglesPage(); });
    anglesPage = new QX_FoldAnglesPageImp(this, session);
    LayoutPages();
}

void QX_FoldDlg::LayoutPages()
{
    SetSize(kWizardWidth, kWizardHeight);
    Center();
    basePanelPage->Layout();
    anglesPage->Layout();
}

void QX_FoldDlg::InitItems()
{
    texture = MakeTexture();
    anglesPage->Show(false);
    basePanelPage->Init(texture);
    basePanelPage->Show(true);
    if (foldBasePanel(session) > 0)
        ShowAnglesPage();
}

void QX_FoldDlg::SaveValues()
{
    cancelled = false;
    basePanelPage->SavePreferences();
}

void QX_FoldDlg::Layout()
{}

void QX_FoldDlg::ItemChanged(JQADM_Item* item)
{
    if (!item) {
        ShowBasePanelPage();
        return;
    }
    if (!basePanelPage->ItemChanged(item))
        anglesPage->ItemChanged(item);
    // The gap settings may have changed: the palette's marks follow.
    if (QX_CheckAndFoldDialog* palette = plugin ? plugin->GetCheckAndFoldPalette() : nullptr)
        palette->RefreshMarkerList();
}

bool QX_FoldDlg::OnTimer()
{
    if (basePanelPage->IsShown())
        return basePanelPage->ShowBaseFaceFailure();
    return anglesPage->AnimationStep();
}

void QX_FoldDlg::ShowBasePanelPage()
{
    anglesPage->Show(false);
    basePanelPage->Show(true);
}

void QX_FoldDlg::ShowAnglesPage()
{
    basePanelPage->Show(false);
    anglesPage->Init(texture);
    anglesPage->Show(true);
}

D3_Texture* QX_FoldDlg::MakeTexture()
{
    if (!Acquire3DSuite() || !sKelvra3DSuite->RasterizeArt || !sAIArtSet)
        return nullptr;
    QX_CadExport* document = plugin ? plugin->GetCadDocument() : nullptr;
    double left = 0, bottom = 0, right = 0, top = 0;
    AIArtSet art = nullptr;
    if (selectionMode) {
        if (GetSelectionBounds(plugin ? plugin->GetHandleLists() : nullptr, &left, &bottom, &right, &top) !=
            0)
            return nullptr;
        if (sAIArtSet->NewArtSet(&art) != 0)
            return nullptr;
        if (CollectUnselectedArt(art) != 0) {
            sAIArtSet->DisposeArtSet(&art);
            return nullptr;
        }
    } else {
        if (!document || document->GetDieBounds(&left, &bottom, &right, &top) != 0)
            return nullptr;
        if (sAIArtSet->NewArtSet(&art) != 0)
            return nullptr;
        if (document->CollectLayerArt(art, false) != 0) {
            sAIArtSet->DisposeArtSet(&art);
            return nullptr;
        }
    }
    size_t count = 0;
    // The rasteriser divides by the rectangle's size: an empty one (no die
    // art, or a selection without extent) gets no picture.
    const bool empty = !(right > left) || !(top > bottom);
    if (empty || sAIArtSet->CountArtSet(art, &count) != 0 || count == 0) {
        sAIArtSet->DisposeArtSet(&art);
        return nullptr;
    }
    const int32_t pixelLimit = anglesPage ? anglesPage->view->maxTextureSize : 1024;
    D3_SPBlockTexture* made = sKelvra3DSuite->RasterizeArt(art, float(left), float(top), float(right),
                                                           float(bottom), pixelLimit, !selectionMode);
    sAIArtSet->DisposeArtSet(&art);
    return made ? ReceivedTexture(made) : nullptr;
}
