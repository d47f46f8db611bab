// The plug-in object of the 3D viewer, KelvraPlyview3D: it acquires the host
// suites the viewer needs, owns every host object of the viewer (menu
// items, notifiers, timers, the 3D guide tool, the document annotators, the
// 3D view palette) and one loaded model per open document, and turns
// document events into refreshes of the model shown for the current
// document and into the rotate-and-resave check.
#pragma once

#include <stdint.h>
#include <time.h>

#include <memory>

#include "framework/plugin/QXW_AIPlugin.h"
#include "platform/hostapi/handles.h"

class QX_ActionMenu;
class QX_RefreshMenu;
class QX_DistributeMenu;
class QX_UndistributeMenu;
class QX_ExportMenu;
class QX_ActionDlg;
class QX_3DDocNotifier;
class QX_MvdTagsAddedNotifer;
class QX_3DSelectionNotifier;
class QX_3DLayerDeletionNotifier;
class QX_3DGuideTool;
class HandleListPair;
class QX_CadDocument;
class QX_LoadedModel;
class QX_DrawPanelAnnotator;
class QX_DrawGuideAnnotator;
class QX_3DRotateAndResaveTimer;
class QX_ArtDistributor;
class QX_UpdateTextureTimer;
class QX_3DDocChangedTimer;
class QXW_AIMenu;
class ZentrioSuiteImp;
struct QX_FoldCalls;
struct QX_ModelMap;
class BoxFileCheck;
class ViewerContext;

// Product texts and resources of the viewer.
#define kQX3DBundleName "KelvraPlyview3D"
#define kQX3DStringTable "3_dq"
#define kQX3DHelpGroup "Kelvra Plyview 3D RV "
#define kQX3DHelpItem "User Guide"
constexpr int32_t kQX3DMessagePictureID = 16104;
constexpr int32_t kQX3DCriticalPictureID = 16105;
class QX_3DMvdPlugin : public QXW_AIPlugin {
public:
    explicit QX_3DMvdPlugin(SPMessageData* message);
    ~QX_3DMvdPlugin() override;

    ASErr OnApplicationStarted() override;
    ASErr OnApplicationShutdown() override;
    ASErr About(SPMessageData* message) override;

    // Which model the viewer shows for the current document.
    ASErr RefreshDocument(bool force, bool quiet);
    // A new model of the placed file, or null (the failure told unless quiet).
    QX_LoadedModel* LoadModel(const char* path, bool force, bool quiet);
    // Drops the models of documents that are no longer open.
    ASErr PurgeClosedDocuments();
    // After a save of a document turned for the preview: offers to turn it
    // back and save again.
    ASErr CheckRotateAndResave();
    // Marks the palette's view for drawing again.
    void RedrawView();
    // Inside the carton view's OpenGL scene, in the current colour: the
    // document's stored 3D guides on the current carton, while the palette
    // shows guides (a stored plane the carton lacks becomes its guide).
    void DrawDocumentGuides();
    void ActivateTextureUpdate();

    QX_ActionDlg* GetPalette() const { return palette; }
    QX_3DGuideTool* GetGuideTool() const { return guideTool; }
    HandleListPair* GetHandleLists() const { return handleLists; }
    QX_CadDocument* GetCadDocument() const { return cadDocument; }
    QX_LoadedModel* GetCurrentModel() const { return currentModel; }
    QX_DrawPanelAnnotator* GetPanelAnnotator() const { return panelAnnotator; }
    QX_DrawGuideAnnotator* GetGuideAnnotator() const { return guideAnnotator; }
    QX_ArtDistributor* GetDistributor() const { return distributor; }
    QX_3DRotateAndResaveTimer* GetRotateAndResaveTimer() const { return rotateAndResaveTimer; }
    const QX_ModelMap& GetModelMap() const { return *modelMap; }
    // What the viewer's ui objects reach the viewer through (tests hand it
    // to the ui objects they make).
    ViewerContext* GetContext() const;
    // True while a model with a solid is shown.
    bool IsModelLoaded() const;

    // The fold-interface table new models are built through; null: the fold
    // engine's own. Tests hand in tables that fail in set ways.
    static void SetFoldCalls(const QX_FoldCalls* calls);

    // The document-changed timer, made by its notifier at the first change;
    // kept here so that it goes with the plug-in object.
    void KeepDocChangedTimer(QX_3DDocChangedTimer* timer) { docChangedTimer = timer; }

private:
    // The viewer's side of ViewerContext and ViewerControl, forwarding to the
    // plug-in object; made first and gone last, so every object given it
    // lives inside its life.
    class Control;

    void CreateMenus();
    // Takes the model out of everything that points into it (palette, guide
    // tool, panel annotator, the current-model alias), then deletes it.
    void DropModel(QX_LoadedModel* model);
    // The palette, guide tool and panel annotator show `model` (null: none).
    void ShowModel(QX_LoadedModel* model, bool updateTexture);

    std::unique_ptr<Control> control;
    QX_ActionMenu* actionMenu;
    QX_RefreshMenu* refreshMenu;
    QX_DistributeMenu* distributeMenu;
    QX_UndistributeMenu* undistributeMenu;
    QX_ExportMenu* exportMenu;
    ZentrioSuiteImp* exportedSuite;
    QX_ActionDlg* palette;
    QX_3DDocNotifier* docNotifier;
    QX_MvdTagsAddedNotifer* tagsAddedNotifier;
    QX_3DSelectionNotifier* selectionNotifier;
    QX_3DLayerDeletionNotifier* layerDeletionNotifier;
    QX_3DGuideTool* guideTool;
    HandleListPair* handleLists;
    QX_CadDocument* cadDocument;
    QX_LoadedModel* currentModel;
    std::unique_ptr<QX_ModelMap> modelMap;
    QX_DrawPanelAnnotator* panelAnnotator;
    QX_DrawGuideAnnotator* guideAnnotator;
    AIDocumentHandle lastDocument;
    time_t lastSaveTime;
    QX_3DRotateAndResaveTimer* rotateAndResaveTimer;
    QX_ArtDistributor* distributor;
    QX_UpdateTextureTimer* updateTextureTimer;
    // Not named by the viewer's own design, kept to free them at the end:
    // the document-changed timer and the help item the framework made.
    QX_3DDocChangedTimer* docChangedTimer;
    QXW_AIMenu* helpItem;
    bool shutDown;
    // A refresh is running (a load's message may let another one in).
    bool refreshing;
    // The refresh's test of the placed file, read again only when it changed.
    std::unique_ptr<BoxFileCheck> placedFileCheck;
};
