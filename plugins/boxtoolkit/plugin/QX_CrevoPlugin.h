// The plug-in object of the box toolkit, ZentrioToolkitForBoxes: it acquires
// the host suites the toolkit needs, loads its strings from the 3D viewer's
// bundle, exports the "Kelvra Fold Suite", and owns every host object of the
// toolkit: the menus, notifiers and helpers it makes when the host has
// started, and deletes again at shutdown.
#pragma once

#include <stddef.h>
#include <stdint.h>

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
class QX_CadDocument;
struct BoxWriter;
struct FoldSession;
struct GapMarkerList;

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
// The family's menu groups.
#define kCrevoFamilyGroup "Kelvra Plyview 3D RV"
#define kCrevoActionsGroup "Actions"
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
// Paths of box design files: every buffer holds 1024 bytes.
constexpr size_t kCrevoPathSize = 1024;

class QX_CrevoPlugin : public QXW_AIPlugin {
public:
    explicit QX_CrevoPlugin(SPMessageData* message);
    ~QX_CrevoPlugin() override;

    ASErr OnApplicationStarted() override;
    ASErr OnApplicationShutdown() override;
    ASErr About(SPMessageData* message) override;

    // From the three notifiers: handed to the palette when it exists.
    // `closed` is the document the host reports closed, null when it does
    // not say.
    void OnDocumentChanged();
    void OnDocumentClosed(AIDocumentHandle closed);
    void OnSelectionChanged();

    // "Fold..." of the palette: the selection folded in the wizard, saved
    // and placed in place of the drawing. 0 or the error of the last
    // failing step; a cancel or a declined placing end it with 0.
    ASErr FoldSelection();

    QX_CreateBoxMenu* GetCreateBoxMenu() const { return createBoxMenu; }
    QX_FoldMvdMenu* GetFoldMenu() const { return foldMenu; }
    QX_CheckAndFoldDialog* GetCheckAndFoldPalette() const { return checkAndFoldPalette; }
    HandleListPair* GetHandleLists() const { return handleLists; }
    CircleAnnotator* GetCircleAnnotator() const { return circleAnnotator; }
    DoubleLinesAnnotator* GetDoubleLinesAnnotator() const { return doubleLinesAnnotator; }
    QX_CadDocument* GetCadDocument() const { return cadDocument; }
    char* GetLastSavePath() { return lastSavePath; }

    // --- Saving box design files ---------------------------------------------
    // The Save As dialog for a box design file: 0 with the path to write in
    // `path` (`size` bytes); 1 when the user cancelled, declined to replace
    // a file, dialogs are not allowed, or the path would not fit whole.
    // With `fromPlacedFile` the dialog offers a free "_copy" name beside the
    // placed design file.
    ASErr SaveBoxFileAs(char* path, size_t size, bool fromPlacedFile);
    // Writes the design of the session to a box design file at `path`,
    // texts as the outlines of point texts made for the moment: 0, or 1
    // after the failure message.
    ASErr WriteFoldSessionToBoxFile(const char* path, FoldSession* session);
    // Runs the fold wizard on the session (`selectionMode` as QX_FoldDlg
    // takes it) until its design is saved to a box design file chosen with
    // SaveBoxFileAs, whose path goes to `path`: a cancelled Save As or a
    // refused write opens the wizard again on the session as the user left
    // it. False when the user cancels the wizard.
    bool FoldAndSave(FoldSession* session, bool selectionMode, bool fromPlacedFile, char* path, size_t size);
    // Writes the whole objects selected in the current document to a new
    // temporary box design file whose path goes to `path` (`size` bytes):
    // 0 when it was written; 1 with an empty path when no temporary file
    // could be made, or after the failure message when it could not be
    // written (the file is then removed).
    ASErr WriteSelectionToTempBoxFile(char* path, size_t size);

    // --- Gap check --------------------------------------------------------------
    // Replaces the list's marks by the gaps the fold engine finds in the
    // selection (distances in millimetres: gaps closed, largest reported),
    // shows the gap marks and has them drawn. False when the check could not
    // run (no temporary file written or opened): the list is then empty and
    // says nothing about the design. The temporary file is always removed.
    bool RunGapCheck(float closeGaps, float largestGap, GapMarkerList* list);

    // --- Document art into a box design --------------------------------------
    // Writes the art when its line type is one of `types` (any art when
    // `count` is 0), beginning the pass's layer with the first one written.
    bool ExportArtIfLineType(AIArtHandle art, BoxWriter* writer, const int32_t* types, int32_t count,
                             bool* layerStarted);
    // One pass over the set: writes what the line types take and removes it
    // from the set; groups are dissolved into their leaves, the leaves not
    // written staying in the set for the next pass.
    void ExportArtSetByLineTypes(BoxWriter* writer, AIArtSet set, const int32_t* types, int32_t count);
    // A new point text of the UTF-8 text at (x, y) millimetres, of that font
    // size, turned by `angle` radians about its anchor, in the design-text
    // colour; null when it cannot be made. The caller deletes it.
    AIArtHandle CreatePointText(const char* text, double x, double y, double size, double angle);

private:
    void CreateTools();
    void CreateMenus();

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
    QX_CadDocument* cadDocument;
    char lastSavePath[kCrevoPathSize];
};
