// The 3D viewer's plug-in object: construction, start-up, shutdown and the
// menus; the refresh lives in QX_3DMvdRefresh.cpp and the rotate-and-resave
// check in QX_3DRotateAndResave.cpp.
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"

#include <stdio.h>
#include <string.h>

#include "carton3d/D3X_Solid.h"
#include "carton3d/QX_LoadedModel.h"
#include "designlib/core/elem.h"
#include "designlib/doc/contour.h"
#include "designlib/doc/filter.h"
#include "designlib/doc/layer.h"
#include "designlib/doc/rule.h"
#include "designlib/fold/contourwalk.h"
#include "designlib/fold/foldrec.h"
#include "designlib/fold/loop.h"
#include "designlib/fold/structlayer.h"
#include "designlib/runtime/loc.h"
#include "framework/dialogs/JQADM_Dialog.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AIHandler.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_Resources.h"
#include "framework/plugin/QX_CadDocument.h"
#include "plugins/viewer3d/ui/QX_3DGuideTool.h"
#include "plugins/viewer3d/plugin/QX_3DMvdMenus.h"
#include "plugins/viewer3d/plugin/QX_3DMvdNotifiers.h"
#include "plugins/viewer3d/plugin/QX_3DMvdTimers.h"
#include "plugins/viewer3d/plugin/QX_3DRotateAndResaveTimer.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"
#include "plugins/viewer3d/ui/QX_ArtDistributor.h"
#include "plugins/viewer3d/ui/QX_DrawGuideAnnotator.h"
#include "plugins/viewer3d/ui/QX_DrawPanelAnnotator.h"
#include "plugins/viewer3d/plugin/ZentrioSuiteImp.h"

namespace {

// Every host suite the viewer's code calls, in the order it asks for them.
const char* const kViewerSuites[] = {
    "AI Art Suite",
    "AI Art Style Suite",
    "AI Art Style Parser Suite",
    "AI Menu Suite",
    "AI Layer Suite",
    "AI Path Suite",
    "AI Path Style Suite",
    "AI Runtime Suite",
    "AI User Suite",
    "SP Basic Suite",
    "AI Custom Color Suite",
    "AI Tag Suite",
    "AI Real Math Suite",
    "AI Real Bezier Suite",
    "AI Transform Art Suite",
    "AI Preference Suite",
    "AI Notifier Suite",
    "ADM Basic Suite",
    "ADM List Suite",
    "ADM Dialog Suite",
    "ADM Dialog Group Suite",
    "ADM Drawer Suite",
    "ADM Entry Suite",
    "ADM List Entry Suite",
    "ADM Icon Suite",
    "ADM Image Suite",
    "ADM Item Suite",
    "ADM Notifier Suite",
    "ADM Tracker Suite",
    "AI Tool Suite",
    "AI Art Set Suite",
    "AI Cursor Snap Suite",
    "AI Document View Suite",
    "AI Document Suite",
    "AI Pathfinder Suite",
    "AI Annotator Suite",
    "AI Swatch List Suite",
    "AI Folders Suite",
    "AI Color Conversion Suite",
    "AI Raster Suite",
    "AI Rasterize Suite",
    "SP Blocks Suite",
    "AI Dictionary Suite",
    "AI Pattern Suite",
    "AI Placed Suite",
    "AI Plugin Group Suite",
    "AI Hit Test Suite",
    "AI Hard Soft Suite",
    "AI Plugin Suite",
    "AI Action Manager Suite",
    "AI Timer Suite",
    "AI Mask Suite",
    "AI Entry Suite",
    "AI Gradient Suite",
    "AI Draw Art Suite",
    "AI URL Suite",
    "AI Symbol Suite",
    "AIATE Paint Suite",
    "AI Text Frame Suite",
    "ATE ApplicationPaint Suite",
    "ATE ArrayApplicationPaintRef Suite",
    "ATE CharFeatures Suite",
    "ATE CharInspector Suite",
    "AI Legacy Text Conversion Suite",
    "ATE TextFrame Suite",
    "ATE TextRange Suite",
    "ATE Story Suite",
    "ATE TextRunsIterator Suite",
    "SP Suites Suite",
};
static_assert(sizeof kViewerSuites / sizeof kViewerSuites[0] == 69, "the viewer asks for 69 suites");

// The group and set of the guide tool: its own of each.
constexpr int32_t kOwnToolGroup = -2;
constexpr int32_t kGroupOptions = 1;

// The design library keeps freed records in per-kind pools for the life of
// the process; a plug-in that is unloaded gives their memory back first.
void ReleaseLibraryPools()
{
    fstructReleaseModuleLists();
    loopReleasePools();
    traceReleasePool();
    foldReleasePools();
    contourReleasePool();
    filterReleasePool();
    ruleReleasePool();
    nodeReleasePool();
    layerInfoReleasePool();
    elemReleasePools();
}

template <class T>
void DeleteAndClear(T*& object)
{
    delete object;
    object = nullptr;
}

}  // namespace

QX_3DMvdPlugin::QX_3DMvdPlugin(SPMessageData* message)
    : QXW_AIPlugin(message), actionMenu(nullptr), refreshMenu(nullptr), distributeMenu(nullptr),
      undistributeMenu(nullptr), exportMenu(nullptr), exportedSuite(nullptr), palette(nullptr),
      docNotifier(nullptr), tagsAddedNotifier(nullptr), selectionNotifier(nullptr),
      layerDeletionNotifier(nullptr), guideTool(nullptr), handleLists(nullptr), cadDocument(nullptr),
      currentModel(nullptr), panelAnnotator(nullptr), guideAnnotator(nullptr), lastDocument(nullptr),
      lastSaveTime(0), rotateAndResaveTimer(nullptr), distributor(nullptr), updateTextureTimer(nullptr),
      docChangedTimer(nullptr), helpItem(nullptr), shutDown(false), refreshing(false)
{
    for (const char* name : kViewerSuites)
        RequireSuite(name);
    if (ASErr error = AcquireSuites()) {
        SetStartupError(error);
        return;
    }
    if (SetupResources(kQX3DBundleName) == 0)
        LoadStringTable(kQX3DStringTable);
    JQADM_Dialog::SetPluginRef(GetPluginRef());
    JQADM_Dialog::SetMessagePictureID(kQX3DMessagePictureID);
    JQADM_Dialog::SetCriticalPictureID(kQX3DCriticalPictureID);

    exportedSuite = new ZentrioSuiteImp(this);
    char title[kQX3DPathSize];
    snprintf(title, sizeof title, "%s", TranslateForHost(kQX3DGuideToolName));
    AIAddToolData data;
    data.title = title;
    data.tooltip = title;
    data.helpID = 0;
    data.iconResourceID = kQX3DGuideToolIconID;
    data.sameGroupAs = kOwnToolGroup;
    data.sameToolsetAs = kOwnToolGroup;
    guideTool = new QX_3DGuideTool(this, &data);

    handleLists = new HandleListPair;
    cadDocument = new QX_CadDocument;
    distributor = new QX_ArtDistributor(this);
    AddTool(guideTool);
    SetStartupError(0);
}

QX_3DMvdPlugin::~QX_3DMvdPlugin()
{
    for (auto& entry : modelMap) {
        QX_LoadedModel* model = entry.second;
        entry.second = nullptr;
        if (model)
            DropModel(model);
    }
    modelMap.clear();
    DeleteAndClear(handleLists);
    DeleteAndClear(cadDocument);
    DeleteAndClear(distributor);
    // What the viewer's design leaves to the host's end is freed here, so
    // that a plug-in unloaded and loaded again leaves nothing behind. The
    // shutdown normally took the first group already.
    DeleteAndClear(docNotifier);
    DeleteAndClear(tagsAddedNotifier);
    DeleteAndClear(selectionNotifier);
    DeleteAndClear(actionMenu);
    DeleteAndClear(panelAnnotator);
    DeleteAndClear(palette);
    DeleteAndClear(refreshMenu);
    DeleteAndClear(distributeMenu);
    DeleteAndClear(undistributeMenu);
    DeleteAndClear(exportMenu);
    DeleteAndClear(rotateAndResaveTimer);
    DeleteAndClear(updateTextureTimer);
    DeleteAndClear(docChangedTimer);
    DeleteAndClear(guideTool);
    DeleteAndClear(guideAnnotator);
    DeleteAndClear(layerDeletionNotifier);
    DeleteAndClear(helpItem);
    // The suite stays registered and its table stays in its host block:
    // the host serves it until it quits.
    DeleteAndClear(exportedSuite);
    // Translated texts loaded the string tables; they go with the bundle.
    locReset();
    ReleaseLibraryPools();
}

ASErr QX_3DMvdPlugin::OnApplicationStarted()
{
    // A second notification must not make a second set of objects.
    if (docNotifier || shutDown)
        return 0;
    StartupHook();

    docNotifier = new QX_3DDocNotifier(this);
    tagsAddedNotifier = new QX_MvdTagsAddedNotifer(this);
    selectionNotifier = new QX_3DSelectionNotifier(this);
    layerDeletionNotifier = new QX_3DLayerDeletionNotifier(this);
    AddNotifier(docNotifier);
    AddNotifier(tagsAddedNotifier);
    AddNotifier(selectionNotifier);
    AddNotifier(layerDeletionNotifier);

    rotateAndResaveTimer = new QX_3DRotateAndResaveTimer(this);
    AddTimer(rotateAndResaveTimer);
    updateTextureTimer = new QX_UpdateTextureTimer(this);
    AddTimer(updateTextureTimer);

    CreateMenus();

    panelAnnotator = new QX_DrawPanelAnnotator(this);
    AddAnnotation(panelAnnotator);
    guideAnnotator = new QX_DrawGuideAnnotator(this);
    AddAnnotation(guideAnnotator);

    palette = new QX_ActionDlg(this);

    QXW_AIMenuHandler* menus = GetMenuHandler();
    int32_t before = menus ? menus->Count() : 0;
    AddHelpMenu(kQX3DHelpGroup, kQX3DHelpItem, nullptr);
    if (menus && menus->Count() > before)
        helpItem = menus->Slot(menus->Count() - 1);
    return 0;
}

void QX_3DMvdPlugin::CreateMenus()
{
    AIMenuItemHandle item = nullptr;
    QXW_EnsureMenuGroupItem(GetPluginRef(), kQX3DFamilyGroup, kQX3DToolPalettesGroup, &item, kGroupOptions);
    QXW_EnsureMenuGroupItem(GetPluginRef(), kQX3DActionsGroup, kQX3DFamilyGroup, &item, kGroupOptions);

    actionMenu = new QX_ActionMenu(this);
    AddMenu(actionMenu);
    QX_3DSetMenuCommand(actionMenu, '4', kAIMenuOptionModifier);
    refreshMenu = new QX_RefreshMenu(this);
    AddMenu(refreshMenu);
    QX_3DSetMenuCommand(refreshMenu, '6', kAIMenuOptionModifier);
    distributeMenu = new QX_DistributeMenu(this);
    AddMenu(distributeMenu);
    QX_3DSetMenuCommand(distributeMenu, ',', kAIMenuOptionModifier);
    undistributeMenu = new QX_UndistributeMenu(this);
    AddMenu(undistributeMenu);
    QX_3DSetMenuCommand(undistributeMenu, '.', kAIMenuOptionModifier);
    exportMenu = new QX_ExportMenu(this);
    AddMenu(exportMenu);

    QXW_EnsureMenuGroupItem(GetPluginRef(), kQX3DHelpGroup, kQX3DHelpMenuGroup, &item, kGroupOptions);
}

ASErr QX_3DMvdPlugin::OnApplicationShutdown()
{
    // The layer-deletion notifier and the document-changed timer stay: the
    // host may still send them, and every use checks what it reaches.
    DeleteAndClear(docNotifier);
    DeleteAndClear(tagsAddedNotifier);
    DeleteAndClear(selectionNotifier);
    DeleteAndClear(actionMenu);
    DeleteAndClear(panelAnnotator);
    shutDown = true;
    return 0;
}

// The viewer's About box is the palette's ("About" in its flyout menu).
ASErr QX_3DMvdPlugin::About(SPMessageData*)
{
    return 0;
}

bool QX_3DMvdPlugin::IsModelLoaded() const
{
    return currentModel && currentModel->model;
}

void QX_3DMvdPlugin::RedrawView()
{
    if (palette)
        palette->InvalidateView();
}

void QX_3DMvdPlugin::ActivateTextureUpdate()
{
    if (updateTextureTimer)
        QX_3DSetTimerActive(updateTextureTimer, true);
}
