// The plug-in object of the box toolkit, ZentrioToolkitForBoxes: it acquires
// the host suites the toolkit needs, loads its strings from the 3D viewer's
// bundle, exports the "Kelvra Fold Suite", and owns every host object of the
// toolkit: the menus, notifiers and helpers it makes when the host has
// started, and deletes again at shutdown.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "framework/plugin/QXW_AIPlugin.h"
#include "platform/hostapi/handles.h"

class QX_CreateBoxMenu;
class QX_FoldMvdMenu;
class QX_CheckAndFoldMenu;
class CrevoSuiteImp;
class CircleAnnotator;
class DoubleLinesAnnotator;
class SegmentHiglighter;
class Extend_Tool;
class QX_CheckAndFoldDialog;
class HandleListPair;
class QX_CadExport;
class QX_CrevoExport;
class QX_CrevoSave;
class QX_CrevoFoldSelection;
class QX_CrevoGapCheck;
class ToolkitContext;

namespace Crevo {
class DocumentChangedNotifier;
class DocumentClosedNotifier;
class SelectionChangedNotifier;
}  // namespace Crevo

// Product texts of the toolkit.
#define kCrevoProductName "Zentrio Toolkit for Boxes"
#define kCrevoVersion "1.0.571"
#define kCrevoBuildDate "Jun 22 2010"
// Its resources lie in the 3D viewer's bundle.
#define kCrevoResourceBundle "KelvraPlyview3D"
#define kCrevoStringTable "zentrio_toolkit_for_boxes"
// The family's help group.
#define kCrevoHelpGroup "Kelvra Plyview 3D RV "
#define kCrevoHelpItem "User Guide"
// The trim and extend tool and its highlight.
#define kCrevoToolName "extend line"
#define kCrevoToolTitle "Trim and Extend"
constexpr int32_t kCrevoToolIconID = 16026;
#define kCrevoHighlighterName "Crevo SegmentHiglighter"
// The gap and double-line marks.
#define kCrevoCircleAnnotatorName "Crevo CircleAnnotator"
#define kCrevoDoubleLinesAnnotatorName "Crevo DoubleLinesAnnotator"
// Picture ids of the About box and the message boxes.
constexpr int32_t kCrevoMessagePictureID = 16104;
constexpr int32_t kCrevoCriticalPictureID = 16105;
class QX_CrevoPlugin : public QXW_AIPlugin {
public:
    explicit QX_CrevoPlugin(SPMessageData* message);
    ~QX_CrevoPlugin() override;

    ASErr OnApplicationStarted() override;
    ASErr OnApplicationShutdown() override;
    ASErr About(SPMessageData* message) override;

    void OnDocumentChanged();
    void OnDocumentClosed(AIDocumentHandle closed);
    void OnSelectionChanged();

    QX_CreateBoxMenu* GetCreateBoxMenu() const { return createBoxMenu; }
    QX_FoldMvdMenu* GetFoldMenu() const { return foldMenu; }
    QX_CheckAndFoldDialog* GetCheckAndFoldPalette() const { return checkAndFoldPalette; }
    HandleListPair* GetHandleLists() const { return handleLists; }
    CircleAnnotator* GetCircleAnnotator() const { return circleAnnotator; }
    DoubleLinesAnnotator* GetDoubleLinesAnnotator() const { return doubleLinesAnnotator; }
    QX_CadExport* GetCadDocument() const { return cadDocument; }

    // What the toolkit's ui objects reach the toolkit through (tests hand it
    // to the ui objects they make).
    ToolkitContext* GetContext() const;

    // The document services the plug-in owns.
    QX_CrevoExport& GetArtExport() { return *artExport; }
    QX_CrevoSave& GetSaver() { return *saver; }
    QX_CrevoFoldSelection& GetFolding() { return *folding; }
    QX_CrevoGapCheck& GetGapCheck() { return *gapCheck; }

private:
    // The toolkit's side of ToolkitContext and ToolkitControl, forwarding to
    // the plug-in object; made first and gone last, so every object given
    // it lives inside its life.
    class Control;

    void CreateTools();
    void CreateMenus();

    std::unique_ptr<Control> control;
    AIMenuItemHandle actionsGroupItem;
    QX_CreateBoxMenu* createBoxMenu;
    QX_FoldMvdMenu* foldMenu;
    QX_CheckAndFoldMenu* checkAndFoldMenu;
    CrevoSuiteImp* foldSuite;
    CircleAnnotator* circleAnnotator;
    DoubleLinesAnnotator* doubleLinesAnnotator;
    SegmentHiglighter* segmentHighlighter;
    Extend_Tool* extendTool;
    Crevo::DocumentChangedNotifier* documentChangedNotifier;
    Crevo::DocumentClosedNotifier* documentClosedNotifier;
    Crevo::SelectionChangedNotifier* selectionChangedNotifier;
    QX_CheckAndFoldDialog* checkAndFoldPalette;
    HandleListPair* handleLists;
    QX_CadExport* cadDocument;
    QX_CrevoExport* artExport;
    QX_CrevoSave* saver;
    QX_CrevoFoldSelection* folding;
    QX_CrevoGapCheck* gapCheck;
};
