// The 3D viewer's plug-in object: construction, start-up, shutdown and the
// menus; which model the viewer shows for the current document (the
// refresh); the document's stored guides drawn into the carton view; and
// the rotate-and-resave check.
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "carton3d/D3X_Solid.h"
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_Guide.h"
#include "carton3d/QX_LoadedModel.h"
#include "designlib/runtime/loc.h"
#include "framework/dialogs/JQADM_Alerts.h"
#include "framework/dialogs/JQADM_Dialog.h"
#include "framework/dialogs/QXW_AIHelpMenu.h"
#include "framework/dialogs/QX_CadDocumentRotation.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AIHandler.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_FileDialogs.h"
#include "framework/plugin/QXW_Resources.h"
#include "framework/plugin/QX_CadDocument.h"
#include "plugins/shared/HostSuites.h"
#include "plugins/shared/IsBoxFile.h"
#include "plugins/shared/LibraryPools.h"
#include "plugins/viewer3d/core/QX_ModelMap.h"
#include "plugins/viewer3d/core/ViewerLimits.h"
#include "plugins/viewer3d/plugin/QX_3DMvdMenus.h"
#include "plugins/viewer3d/plugin/QX_3DMvdNotifiers.h"
#include "plugins/viewer3d/plugin/QX_3DMvdTimers.h"
#include "plugins/viewer3d/plugin/QX_3DRotateAndResaveTimer.h"
#include "plugins/viewer3d/plugin/ViewerControl.h"
#include "plugins/viewer3d/plugin/ZentrioSuiteImp.h"
#include "plugins/viewer3d/ui/QX_3DGuideTool.h"
#include "plugins/viewer3d/ui/QX_3DMessages.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"
#include "plugins/viewer3d/ui/QX_ArtDistributor.h"
#include "plugins/viewer3d/ui/QX_DrawGuideAnnotator.h"
#include "plugins/viewer3d/ui/QX_DrawPanelAnnotator.h"
#include "plugins/viewer3d/ui/QX_GuideGroupReader.h"
#include "plugins/viewer3d/ui/QX_PlacedDesignReader.h"

namespace {

// The group and set of the guide tool: its own of each.
constexpr int32_t kOwnToolGroup = -2;
constexpr int32_t kGroupOptions = 1;

template <class T>
void DeleteAndClear(T*& object)
{
    delete object;
    object = nullptr;
}

}  // namespace

class QX_3DMvdPlugin::Control final : public ViewerControl {
public:
    explicit Control(QX_3DMvdPlugin& viewer) : viewer(viewer) {}

    QX_LoadedModel* GetCurrentModel() const override { return viewer.GetCurrentModel(); }
    void RedrawView() override { viewer.RedrawView(); }
    void ActivateTextureUpdate() override { viewer.ActivateTextureUpdate(); }
    void DrawDocumentGuides() override { viewer.DrawDocumentGuides(); }
    QX_DrawPanelAnnotator* GetPanelAnnotator() const override { return viewer.GetPanelAnnotator(); }
    QX_DrawGuideAnnotator* GetGuideAnnotator() const override { return viewer.GetGuideAnnotator(); }
    QX_ArtDistributor* GetDistributor() const override { return viewer.GetDistributor(); }
    QX_ActionDlg* GetPalette() const override { return viewer.GetPalette(); }
    QX_3DGuideTool* GetGuideTool() const override { return viewer.GetGuideTool(); }
    bool IsModelLoaded() const override { return viewer.IsModelLoaded(); }
    ASErr RefreshDocument(bool force, bool quiet) override { return viewer.RefreshDocument(force, quiet); }
    ASErr PurgeClosedDocuments() override { return viewer.PurgeClosedDocuments(); }
    ASErr CheckRotateAndResave() override { return viewer.CheckRotateAndResave(); }
    void KeepDocChangedTimer(QX_3DDocChangedTimer* timer) override { viewer.KeepDocChangedTimer(timer); }

private:
    QX_3DMvdPlugin& viewer;
};

QX_3DMvdPlugin::QX_3DMvdPlugin(SPMessageData* message)
    : QXW_AIPlugin(message), control(std::make_unique<Control>(*this)), actionMenu(nullptr),
      refreshMenu(nullptr), distributeMenu(nullptr), undistributeMenu(nullptr), exportMenu(nullptr),
      exportedSuite(nullptr), palette(nullptr), docNotifier(nullptr), tagsAddedNotifier(nullptr),
      selectionNotifier(nullptr), layerDeletionNotifier(nullptr), guideTool(nullptr), handleLists(nullptr),
      cadDocument(nullptr), currentModel(nullptr), modelMap(std::make_unique<QX_ModelMap>()),
      panelAnnotator(nullptr), guideAnnotator(nullptr), lastDocument(nullptr), lastSaveTime(0),
      rotateAndResaveTimer(nullptr), distributor(nullptr), updateTextureTimer(nullptr),
      docChangedTimer(nullptr), helpItem(nullptr), shutDown(false), refreshing(false),
      placedFileCheck(std::make_unique<BoxFileCheck>())
{
    for (const HostSuiteSet& set : kViewerSuiteSets)
        for (size_t i = 0; i < set.count; ++i)
            RequireSuite(set.suites[i]);
    if (ASErr error = AcquireSuites()) {
        SetStartupError(error);
        return;
    }
    if (SetupResources(kQX3DBundleName) == 0)
        LoadStringTable(kQX3DStringTable);
    // The bag models' reflection maps take their images from the
    // resources' "Textures" folder.
    char textures[kQX3DPathSize];
    std::string texturesFolder;
    if (GetLocalizedPath("", "Textures", textures, sizeof textures)) {
        texturesFolder = textures;
        while (texturesFolder.size() > 1 && texturesFolder.back() == '/')
            texturesFolder.pop_back();
    }
    QX_LoadedModel::SetTexturesFolder(texturesFolder);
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
    guideTool = new QX_3DGuideTool(this, control.get(), &data);

    handleLists = new HandleListPair;
    cadDocument = new QX_CadDocument;
    distributor = new QX_ArtDistributor(control.get());
    AddTool(guideTool);
    SetStartupError(0);
}

QX_3DMvdPlugin::~QX_3DMvdPlugin()
{
    for (auto& entry : *modelMap) {
        QX_LoadedModel* model = entry.second;
        entry.second = nullptr;
        if (model)
            DropModel(model);
    }
    modelMap->clear();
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

    docNotifier = new QX_3DDocNotifier(this, control.get());
    tagsAddedNotifier = new QX_MvdTagsAddedNotifer(this, control.get());
    selectionNotifier = new QX_3DSelectionNotifier(this, control.get());
    layerDeletionNotifier = new QX_3DLayerDeletionNotifier(this, control.get());
    AddNotifier(docNotifier);
    AddNotifier(tagsAddedNotifier);
    AddNotifier(selectionNotifier);
    AddNotifier(layerDeletionNotifier);

    rotateAndResaveTimer = new QX_3DRotateAndResaveTimer(this);
    AddTimer(rotateAndResaveTimer);
    updateTextureTimer = new QX_UpdateTextureTimer(this, control.get());
    AddTimer(updateTextureTimer);

    CreateMenus();

    panelAnnotator = new QX_DrawPanelAnnotator(this);
    AddAnnotation(panelAnnotator);
    guideAnnotator = new QX_DrawGuideAnnotator(this);
    AddAnnotation(guideAnnotator);

    palette = new QX_ActionDlg(control.get());

    QXW_AIMenuHandler* menus = GetMenuHandler();
    int32_t before = menus ? menus->Count() : 0;
    QXW_AIHelpMenu::AddHelpMenu(this, kQX3DHelpGroup, kQX3DHelpItem, nullptr);
    if (menus && menus->Count() > before)
        helpItem = menus->Slot(menus->Count() - 1);
    return 0;
}

void QX_3DMvdPlugin::CreateMenus()
{
    AIMenuItemHandle item = nullptr;
    QXW_EnsureMenuGroupItem(GetPluginRef(), kQX3DFamilyGroup, kQX3DToolPalettesGroup, &item, kGroupOptions);
    QXW_EnsureMenuGroupItem(GetPluginRef(), kQX3DActionsGroup, kQX3DFamilyGroup, &item, kGroupOptions);

    actionMenu = new QX_ActionMenu(this, control.get());
    AddMenu(actionMenu);
    QX_3DSetMenuCommand(actionMenu, '4', kAIMenuOptionModifier);
    refreshMenu = new QX_RefreshMenu(this, control.get());
    AddMenu(refreshMenu);
    QX_3DSetMenuCommand(refreshMenu, '6', kAIMenuOptionModifier);
    distributeMenu = new QX_DistributeMenu(this, control.get());
    AddMenu(distributeMenu);
    QX_3DSetMenuCommand(distributeMenu, ',', kAIMenuOptionModifier);
    undistributeMenu = new QX_UndistributeMenu(this, control.get());
    AddMenu(undistributeMenu);
    QX_3DSetMenuCommand(undistributeMenu, '.', kAIMenuOptionModifier);
    exportMenu = new QX_ExportMenu(this, control.get());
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

ViewerContext* QX_3DMvdPlugin::GetContext() const
{
    return control.get();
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

// Which model the viewer shows for the current document: the refresh reads
// the placed design's path, reuses the document's model or loads a new one
// (with the orientation, fold-90 flag and panel order stored in the
// document), tells the user why a load failed, and drops the models of
// closed documents.
namespace {

const QX_FoldCalls* sFoldCalls = nullptr;


}  // namespace

void QX_3DMvdPlugin::SetFoldCalls(const QX_FoldCalls* calls)
{
    sFoldCalls = calls;
}

void QX_3DMvdPlugin::ShowModel(QX_LoadedModel* model, bool updateTexture)
{
    D3X_Solid* solid = model ? model->model : nullptr;
    if (palette)
        palette->SetModel(solid, updateTexture && solid);
    if (guideTool)
        guideTool->SetModel(solid);
}

void QX_3DMvdPlugin::DropModel(QX_LoadedModel* model)
{
    if (!model)
        return;
    D3X_Solid* solid = model->model;
    if (palette && palette->GetModel() == solid)
        palette->SetModel(nullptr, false);
    if (guideTool && solid && static_cast<D3X_Solid*>(guideTool->GetCarton()) == solid)
        guideTool->SetModel(nullptr);
    // The annotators are cleared whichever model they show: the refresh that
    // follows every drop sets them again, and the guide drawn may belong to
    // the carton (a grabbed guide).
    if (panelAnnotator)
        panelAnnotator->SetPanel(nullptr, nullptr, false);
    if (guideAnnotator)
        guideAnnotator->SetGuide(nullptr);
    if (currentModel == model)
        currentModel = nullptr;
    for (auto& entry : *modelMap)
        if (entry.second == model)
            entry.second = nullptr;
    delete model;
}

ASErr QX_3DMvdPlugin::RefreshDocument(bool force, bool quiet)
{
    // After shutdown the palette and annotator are gone or going; a load
    // in progress lets messages in through its dialogs, and a second
    // refresh then would load over the first.
    if (!palette || shutDown || refreshing || !sAIDocument)
        return 0;
    AIDocumentHandle document = nullptr;
    if (sAIDocument->GetDocument(&document) != 0 || !document) {
        currentModel = nullptr;
        ShowModel(nullptr, false);
        if (panelAnnotator)
            panelAnnotator->SetPanel(nullptr, nullptr, false);
        return 0;
    }
    refreshing = true;
    const intptr_t key = QX_ModelMapKey(document);
    currentModel = (*modelMap)[key];

    char path[kQX3DPathSize];
    QX_PlacedDesignReader reader;
    if (reader.GetPlacedPath(path, sizeof path) == 0) {
        double left, bottom, right, top;
        if (!cadDocument || cadDocument->GetDieBounds(&left, &bottom, &right, &top) != 0)
            path[0] = '\0';
    }

    if (placedFileCheck->IsBoxFile(this, path)) {
        if (currentModel && currentModel->path && strcmp(currentModel->path, path) == 0 && !force) {
            ShowModel(currentModel, false);
        } else {
            // Nothing may point into the old model while the load's
            // messages are up.
            DropModel(currentModel);
            currentModel = LoadModel(path, force, quiet);
            (*modelMap)[key] = currentModel;
            ShowModel(currentModel, true);
        }
    } else {
        DropModel(currentModel);
        ShowModel(nullptr, false);
    }

    if (panelAnnotator) {
        D3X_Solid* solid = currentModel ? currentModel->model : nullptr;
        if (solid)
            panelAnnotator->SetPanel(solid, solid->selectedFlap, palette && palette->IsShowingFaceOutlines());
        else
            panelAnnotator->SetPanel(nullptr, nullptr, false);
    }
    (*modelMap)[key] = currentModel;
    refreshing = false;
    return 0;
}

QX_LoadedModel* QX_3DMvdPlugin::LoadModel(const char* path, bool force, bool quiet)
{
    char copy[kQX3DPathSize];
    if (!path || strlen(path) >= sizeof copy)
        return nullptr;
    strcpy(copy, path);
    QX_LoadedModel* loaded = nullptr;
    try {
        loaded = sFoldCalls ? new QX_LoadedModel(copy, *sFoldCalls) : new QX_LoadedModel(copy);
    } catch (int code) {
        if (!quiet)
            QX_3DShowLoadFailure(code, copy);
        return nullptr;
    }
    D3X_Solid* solid = loaded->model;
    D3_Carton* carton = solid && solid->IsCarton() ? static_cast<D3_Carton*>(solid) : nullptr;

    float x = NAN, y = NAN, z = NAN;
    bool stored = cadDocument && cadDocument->GetUpVector(&x, &y, &z) == 0;
    // A stored text that does not read as a direction counts as none.
    stored = stored && isfinite(x) && isfinite(y) && isfinite(z) && (x != 0 || y != 0 || z != 0);
    if (!stored || force) {
        double degrees = 0;
        if (carton && carton->LevelUpVector(degrees)) {
            if (!quiet)
                QX_3DShowTilt(degrees);
            if (cadDocument)
                cadDocument->SetUpVector(float(carton->upVector.x), float(carton->upVector.y),
                                         float(carton->upVector.z));
        }
    } else if (solid) {
        D3_Vector up{x, y, z};
        if (carton)
            carton->SetUpVector(up);
        else
            solid->upVector = up;
    }

    bool documentFold90 = false;
    if (loaded->fold90 && cadDocument) {
        if (cadDocument->GetFold90(&documentFold90) != 0)
            documentFold90 = false;
        if (!documentFold90) {
            if (!quiet)
                QX_3DShowOK(
                    "The Plyview 3D box file has no folding angles", true,
                    "The Plyview 3D box file has no folding angles defined. All crease lines are folded 90 "
                    "degrees.");
            cadDocument->SetFold90(true);
        }
    }

    if (carton) {
        const int32_t count = carton->GetFlapCount();
        std::vector<int32_t> priorities(size_t(count > 0 ? count : 0), -1);
        for (int32_t i = 1; i <= count; ++i) {
            int32_t value = -1;
            if (!cadDocument || cadDocument->GetPriority(i, &value) != 0)
                value = -1;
            priorities[size_t(i - 1)] = value;
        }
        carton->SetStoredPanelPriorities(priorities.data());
    }
    return loaded;
}

ASErr QX_3DMvdPlugin::PurgeClosedDocuments()
{
    if (!sAIDocument || !sAIDocument->IsDocumentValid)
        return 0;
    for (auto it = modelMap->begin(); it != modelMap->end();) {
        ASBoolean valid = true;
        if (sAIDocument->IsDocumentValid(reinterpret_cast<AIDocumentHandle>(it->first), &valid) != 0 ||
            valid) {
            ++it;
            continue;
        }
        QX_LoadedModel* model = it->second;
        it = modelMap->erase(it);
        DropModel(model);
    }
    return 0;
}

// The 3D guides drawn into the carton view's scene: first the guide the
// guide tool is making, then the document's stored ones. The stored guides
// live in the document (the guide layer's tagged groups) and survive
// saving; the carton's own guide list is rebuilt from them here, on first
// drawing, so a carton loaded afresh shows the guides saved with its
// document.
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

// The rotate-and-resave check: after the user saved a document while it
// was turned for the 3D preview, offers to turn it back and save it again
// so that the stored file keeps its own orientation. The check follows the
// current document and asks at most once per save.
#define kQX3DResaveQuestion                                                                                  \
    "You have saved the file while it was rotated.  Do you want to resave the file unrotated?"

ASErr QX_3DMvdPlugin::CheckRotateAndResave()
{
    if (!sAIDocument)
        return kSPSuiteNotFoundError;
    AIDocumentHandle document = nullptr;
    if (ASErr error = sAIDocument->GetDocument(&document)) {
        lastDocument = nullptr;
        return error;
    }
    char path[kQX3DPathSize];
    if (ASErr error = QXW_GetDocumentPath(path, sizeof path))
        return error;
    struct stat info {};
    const bool exists = path[0] != '\0' && stat(path, &info) == 0;
    if (document != lastDocument) {
        lastDocument = document;
        if (exists)
            lastSaveTime = info.st_mtime;
        return 0;
    }
    if (!exists || info.st_mtime <= lastSaveTime)
        return 0;
    int32_t rotation = 0;
    if (ASErr error = QX_CadDocumentRotation::GetPreviewRotate(&rotation))
        return error;
    lastSaveTime = info.st_mtime;
    if (rotation <= 0)
        return 0;
    if (JQADM_YesNoAlert(kQX3DResaveQuestion) == 1 && rotateAndResaveTimer)
        QX_3DSetTimerActive(rotateAndResaveTimer, true);
    return 0;
}
