// The palette "Plyview 3D Make", where a structural design drawn by hand in
// the document is prepared and folded: the selected paths get the cut or
// crease stroke, every cut and crease is selected, the selection is checked
// for gaps and double lines, the marks are walked through in the document
// window, double lines are cleaned up, paths are split at their corners,
// and "Fold..." starts the fold wizard on the selection.
//
// The palette keeps one slot of marks per document it has seen (slot 0
// stands for no document); the plug-in's circle annotator draws from the
// gap list of the current slot and the double-lines annotator from a copy
// of its double lines. Slots are held by pointer so that the annotator's
// reference into the current gap list survives slots coming and going.
//
// The plug-in makes the palette once, after the application has started,
// and keeps it for its lifetime; the host may destroy the palette's window
// when it quits, after which every operation on the object does nothing.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "framework/dialogs/JQADM_NonModalDialog.h"
#include "platform/hostapi/handles.h"
#include "plugins/boxtoolkit/ui/CircleAnnotator.h"
#include "plugins/boxtoolkit/core/DoubleLineList.h"

class JQADM_Frame;
class JQADM_Label;
class JQADM_MenuEntry;
class JQADM_PicturePushButton;
class JQADM_PictureToggle;
class JQADM_TabListBox;
class JQADM_TextPushButton;
class MarkerEntry;
class QX_CrevoPlugin;
class SwatchEntry;

#define kCheckAndFoldTitle "Plyview 3D Make"
#define kCheckAndFoldSection "QX_CheckAndFoldDialog"
constexpr int32_t kCheckAndFoldStyle = 3;
constexpr int32_t kCheckAndFoldWidth = 210;
// The double-line question waits this long after "Check".
constexpr uint32_t kCheckQuestionDelay = 400;

// The marks of one document.
struct CheckAndFoldSlot {
    AIDocumentHandle document = nullptr;
    GapMarkerList gaps;
    DoubleLineList doubleLines;
};

class QX_CheckAndFoldDialog : public JQADM_NonModalDialog {
public:
    explicit QX_CheckAndFoldDialog(QX_CrevoPlugin* plugin);
    ~QX_CheckAndFoldDialog() override;

    void CreateItems() override;
    void InitItems() override;
    // The palette keeps no preference of its own.
    void SaveValues() override;
    void Layout() override;
    void ItemChanged(JQADM_Item* item) override;
    // The deferred double-line question; always ends the timer.
    bool OnTimer() override;
    void MenuEntryChosen(JQADM_MenuEntry* entry) override;

    void LayoutAll();
    void LayoutBelowMessage();

    // From the plug-in's notifiers. `closed` is the document the host
    // reports closed; null when it did not say which.
    void OnSelectionChanged();
    void OnDocumentChanged();
    void OnDocumentClosed(AIDocumentHandle closed);

    // Rebuilds the marker list and the enabled states; points the
    // annotators at the current slot.
    void RefreshMarkerList();
    // The first document view onto the current mark.
    void ZoomToGapMarker();
    void ZoomToDoubleLine();

    // "Check": double lines now, their question 400 ms later, then the gaps.
    void Check();
    // "Fold...": a question still waiting is asked first.
    void Fold();

    // The controls exist: the host has not destroyed the palette's window.
    bool HasControls() const;
    int32_t CurrentSlotIndex() const { return currentSlot; }
    int32_t SlotCount() const { return int32_t(slots.size()); }
    CheckAndFoldSlot& CurrentSlot() { return *slots[size_t(currentSlot)]; }
    float GetGapThreshold() const { return gapThreshold; }

private:
    bool HideMarkersOn() const;
    bool HasDocument() const;
    void SetMessage(const char* text, int32_t height);
    // The annotator's copy of the current double lines, marked valid.
    void CopyDoubleLinesToAnnotator();
    // Activates a list the person chose or leaves it; see ItemChanged.
    void MarkerListChanged();
    void Step(bool forward);
    void ToggleHideMarkers();
    void DeleteMarkers();
    // Drops the slot at that index (never slot 0); the current slot stays
    // current, or slot 0 becomes current when it was the one dropped.
    void RemoveSlot(size_t index);
    // The question of a Check whose document is no longer current is
    // dropped: its records would name another document's paths.
    void DropPendingQuestion();

    QX_CrevoPlugin* plugin;
    float gapThreshold;
    JQADM_MenuEntry* removeDoubleLinesEntry;
    JQADM_MenuEntry* splitPathsEntry;
    JQADM_MenuEntry* configureCheckEntry;
    JQADM_Label* strokeLabel;
    JQADM_TabListBox* swatchList;
    SwatchEntry* cutEntry;
    SwatchEntry* creaseEntry;
    JQADM_Frame* separators[4];
    JQADM_Label* messageLabel;
    int32_t oneLineHeight;
    int32_t twoLineHeight;
    JQADM_TextPushButton* checkButton;
    JQADM_TextPushButton* foldButton;
    JQADM_PicturePushButton* selectAllButton;
    JQADM_Label* markersLabel;
    JQADM_TabListBox* markerList;
    MarkerEntry* gapEntry;
    MarkerEntry* doubleLineEntry;
    JQADM_PicturePushButton* deleteMarkersButton;
    JQADM_PicturePushButton* nextButton;
    JQADM_PicturePushButton* previousButton;
    JQADM_PictureToggle* hideMarkersToggle;

    int32_t currentSlot;
    std::vector<std::unique_ptr<CheckAndFoldSlot>> slots;
    // The slot whose Check left the double-line question pending; null
    // when none is, or when that slot has gone.
    const CheckAndFoldSlot* questionSlot;
};
