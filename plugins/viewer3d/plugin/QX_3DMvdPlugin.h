// The plug-in object of the 3D viewer, KelvraPlyview3D: it acquires the host
// suites the viewer needs, owns every host object of the viewer (menu
// items, notifiers, timers, the 3D guide tool, the document annotators, the
// 3D view palette) and one loaded model per open document, and turns
// document events into refreshes of the model shown for the current
// document and into the rotate-and-resave check.
#pragma once

#include <stdint.h>
#include <time.h>

#include "framework/plugin/QXW_AIPlugin.h"
#include "platform/hostapi/handles.h"
#include "plugins/shared/IsBoxFile.h"
#include "plugins/viewer3d/core/QX_ModelMap.h"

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

// Product texts and resources of the viewer.
#define kQX3DBundleName "KelvraPlyview3D"
#define kQX3DStringTable "3_dq"
#define kQX3DFamilyGroup "Kelvra Plyview 3D RV"
#define kQX3DActionsGroup "Actions"
#define kQX3DHelpGroup "Kelvra Plyview 3D RV "
#define kQX3DHelpItem "User Guide"
#define kQX3DToolPalettesGroup "Tool Palettes"
#define kQX3DHelpMenuGroup "Help Menu"
constexpr int32_t kQX3DMessagePictureID = 16104;
constexpr int32_t kQX3DCriticalPictureID = 16105;
// Placed paths are read into and copied through buffers of this size.
constexpr size_t kQX3DPathSize = 1024;

// The message and secondary text that tell the user why a model could not
// be made of the placed file, by the model holder's code.
void QX_3DLoadFailureText(int code, const char** message, const char** secondary);
// Tells the user that levelling tilted the box by that many degrees.
void QX_3DShowTilt(double degrees);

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
    const QX_ModelMap& GetModelMap() const { return modelMap; }
    // True while a model with a solid is shown.
    bool IsModelLoaded() const;

    // The fold-interface table new models are built through; null: the fold
    // engine's own. Tests hand in tables that fail in set ways.
    static void SetFoldCalls(const QX_FoldCalls* calls);

    // The document-changed timer, made by its notifier at the first change;
    // kept here so that it goes with the plug-in object.
    void KeepDocChangedTimer(QX_3DDocChangedTimer* timer) { docChangedTimer = timer; }

private:
    void CreateMenus();
    // Takes the model out of everything that points into it (palette, guide
    // tool, panel annotator, the current-model alias), then deletes it.
    void DropModel(QX_LoadedModel* model);
    // The palette, guide tool and panel annotator show `model` (null: none).
    void ShowModel(QX_LoadedModel* model, bool updateTexture);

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
    QX_ModelMap modelMap;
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
    BoxFileCheck placedFileCheck;
};
