// What the check-and-fold palette's controls do: Check with its deferred
// double-line question, the walk through the marks in the document window,
// hiding and deleting the marks, the flyout entries, and Fold....
#include <math.h>

#include <algorithm>

#include "framework/dialogs/JQADM_Alerts.h"
#include "framework/dialogs/JQADM_Label.h"
#include "framework/dialogs/JQADM_MenuEntry.h"
#include "framework/dialogs/JQADM_PicturePushButton.h"
#include "framework/dialogs/JQADM_PictureToggle.h"
#include "framework/dialogs/JQADM_TabListBox.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/boxtoolkit/ui/ConfigureCheckDialog.h"
#include "plugins/boxtoolkit/ui/CrevoPreferences.h"
#include "plugins/boxtoolkit/ui/CutCreaseSelection.h"
#include "plugins/boxtoolkit/ui/DoubleLines.h"
#include "plugins/boxtoolkit/ui/DoubleLinesAnnotator.h"
#include "plugins/boxtoolkit/ui/MarkerEntry.h"
#include "plugins/boxtoolkit/ui/QX_CheckAndFoldDialog.h"
#include "plugins/boxtoolkit/plugin/QX_CrevoPlugin.h"

namespace {

// A double-line mark is shown with this much room beyond its ends (points).
constexpr double kDoubleLineZoomMargin = 2;

// The first document view with its bounds' width and height (artwork
// points) and its zoom; false without one.
bool FirstView(AIDocumentViewHandle* view, double* width, double* height, double* zoom)
{
    if (!sAIDocumentView || sAIDocumentView->GetNthDocumentView(0, view) != 0 || !*view)
        return false;
    AIRealRect bounds{};
    if (sAIDocumentView->GetDocumentViewBounds(*view, &bounds) != 0 ||
        sAIDocumentView->GetDocumentViewZoom(*view, zoom) != 0)
        return false;
    *width = fabs(bounds.right - bounds.left);
    *height = fabs(bounds.top - bounds.bottom);
    return true;
}

void CentreAndZoom(AIDocumentViewHandle view, AIRealPoint centre, double zoom)
{
    sAIDocumentView->SetDocumentViewCenter(view, &centre);
    if (zoom > 0 && isfinite(zoom))
        sAIDocumentView->SetDocumentViewZoom(view, zoom);
}

}  // namespace

void QX_CheckAndFoldDialog::ItemChanged(JQADM_Item* item)
{
    if (!HasControls() || !item)
        return;
    if (item == checkButton)
        Check();
    else if (item == foldButton)
        Fold();
    else if (item == markerList)
        MarkerListChanged();
    else if (item == nextButton)
        Step(true);
    else if (item == previousButton)
        Step(false);
    else if (item == hideMarkersToggle)
        ToggleHideMarkers();
    else if (item == deleteMarkersButton)
        DeleteMarkers();
    else if (item == selectAllButton)
        SelectAllCutsAndCreases();
}

void QX_CheckAndFoldDialog::Check()
{
    // A second Check before the question of the first is ignored.
    if (IsTimerRunning())
        return;
    const float threshold = float(ReadCrevoPreference(kCrevoShowGapsKey, kCrevoDefaultShowGaps));
    CheckAndFoldSlot& slot = CurrentSlot();
    const int32_t found = DetectDoubleLinesForCheck(&slot.doubleLines);
    questionSlot = &slot;
    if (found > 0) {
        if (DoubleLinesAnnotator* annotator = plugin->GetDoubleLinesAnnotator()) {
            CopyDoubleLinesToAnnotator();
            annotator->visible = !HideMarkersOn();
            InvalidateDoubleLineMarkers();
        }
    }
    StartTimer(kCheckQuestionDelay, false);
    const bool ran = plugin->RunGapCheck(threshold, threshold, &slot.gaps);
    if (found < 1 && slot.gaps.marks.empty()) {
        // A check that could not run found nothing, which says nothing
        // about the design.
        if (ran)
            SetMessage("No double lines and no gaps found.", -1);
    } else {
        SetMessage("Inspect marked inaccuracies!", -1);
        if (CircleAnnotator* circles = plugin->GetCircleAnnotator())
            circles->visible = !HideMarkersOn();
        gapThreshold = float(ReadCrevoPreference(kCrevoShowGapsKey, kCrevoDefaultShowGaps));
    }
    RefreshMarkerList();
}

void QX_CheckAndFoldDialog::DropPendingQuestion()
{
    DoubleLineList nothing;
    AskPendingDoubleLineQuestion(&nothing);
    questionSlot = nullptr;
}

bool QX_CheckAndFoldDialog::OnTimer()
{
    CheckAndFoldSlot& slot = CurrentSlot();
    if (questionSlot != &slot) {
        // The document of the Check is not the current one (or has closed):
        // its marks stay, the question goes.
        DropPendingQuestion();
        RefreshMarkerList();
        return false;
    }
    questionSlot = nullptr;
    if (AskPendingDoubleLineQuestion(&slot.doubleLines) == 0) {
        slot.doubleLines.RemoveAll();
        slot.doubleLines.currentIndex = 0;
        if (DoubleLinesAnnotator* annotator = plugin->GetDoubleLinesAnnotator()) {
            annotator->visible = 0;
            InvalidateDoubleLineMarkers();
        }
    }
    RefreshMarkerList();
    return false;
}

void QX_CheckAndFoldDialog::Fold()
{
    // The question of a Check still waiting comes first, as its tick would
    // ask it: a cleanup changes the paths the fold writes, and the wizard's
    // own timer must not find the palette's running.
    if (IsTimerRunning()) {
        StopTimer();
        OnTimer();
    }
    if (plugin)
        plugin->FoldSelection();
}

void QX_CheckAndFoldDialog::MarkerListChanged()
{
    CheckAndFoldSlot& slot = CurrentSlot();
    bool gaps = gapEntry && gapEntry->IsSelected();
    bool doubles = doubleLineEntry && doubleLineEntry->IsSelected();
    // A refresh makes the rows anew; the row the person chose stays chosen.
    const bool gapsChosen = gaps, doublesChosen = doubles;
    auto refresh = [&] {
        RefreshMarkerList();
        if (gapsChosen && gapEntry)
            gapEntry->Select(true);
        else if (doublesChosen && doubleLineEntry)
            doubleLineEntry->Select(true);
    };
    if (!slot.gaps.active && gaps) {
        slot.gaps.active = 1;
        refresh();
        gaps = false;
    } else if (slot.gaps.active && !gaps) {
        slot.gaps.active = 0;
        refresh();
    }
    if (!slot.doubleLines.active && doubles) {
        slot.doubleLines.active = 1;
        refresh();
        doubles = false;
    } else if (slot.doubleLines.active && !doubles) {
        slot.doubleLines.active = 0;
        refresh();
    }
    if (gaps)
        ZoomToGapMarker();
    if (doubles)
        ZoomToDoubleLine();
}

void QX_CheckAndFoldDialog::Step(bool forward)
{
    CheckAndFoldSlot& slot = CurrentSlot();
    const bool onDoubleLines =
        !gapEntry || (!gapEntry->IsSelected() && doubleLineEntry && doubleLineEntry->IsSelected());
    if (onDoubleLines) {
        if (!doubleLineEntry)
            return;
        DoubleLineList& list = slot.doubleLines;
        list.active = 1;
        if (forward && list.currentIndex < list.Count() - 1)
            ++list.currentIndex;
        else if (!forward && list.currentIndex > 0)
            --list.currentIndex;
        RefreshMarkerList();
        if (doubleLineEntry)
            doubleLineEntry->Select(true);
        ZoomToDoubleLine();
        return;
    }
    GapMarkerList& list = slot.gaps;
    list.active = 1;
    const int32_t count = int32_t(list.marks.size());
    if (forward && list.currentIndex < count - 1)
        ++list.currentIndex;
    else if (!forward && list.currentIndex > 0)
        --list.currentIndex;
    RefreshMarkerList();
    if (gapEntry)
        gapEntry->Select(true);
    ZoomToGapMarker();
}

void QX_CheckAndFoldDialog::ZoomToGapMarker()
{
    const GapMarkerList& list = CurrentSlot().gaps;
    if (list.currentIndex < 0 || size_t(list.currentIndex) >= list.marks.size())
        return;
    const GapMarker& mark = list.marks[size_t(list.currentIndex)];
    AIDocumentViewHandle view = nullptr;
    double width = 0, height = 0, zoom = 0;
    if (!(mark.radius > 0) || !FirstView(&view, &width, &height, &zoom))
        return;
    const double diameter = 2.0 * mark.radius;
    CentreAndZoom(view, AIRealPoint{mark.x, mark.y},
                  std::min(zoom * width / diameter, zoom * height / diameter));
}

void QX_CheckAndFoldDialog::ZoomToDoubleLine()
{
    DoubleLineRecord record;
    if (!CurrentSlot().doubleLines.GetCurrent(&record))
        return;
    AIDocumentViewHandle view = nullptr;
    double width = 0, height = 0, zoom = 0;
    if (!FirstView(&view, &width, &height, &zoom))
        return;
    const double length =
        hypot(double(record.x1) - record.x0, double(record.y1) - record.y0) + kDoubleLineZoomMargin;
    const AIRealPoint middle = {(double(record.x0) + record.x1) * 0.5, (double(record.y0) + record.y1) * 0.5};
    CentreAndZoom(view, middle, std::min(zoom * width / length, zoom * height / length));
}

void QX_CheckAndFoldDialog::ToggleHideMarkers()
{
    const bool gapsChosen = gapEntry && gapEntry->IsSelected();
    const bool doublesChosen = doubleLineEntry && doubleLineEntry->IsSelected();
    const bool show = !HideMarkersOn();
    if (CircleAnnotator* circles = plugin->GetCircleAnnotator())
        circles->visible = show;
    if (DoubleLinesAnnotator* annotator = plugin->GetDoubleLinesAnnotator())
        annotator->visible = show;
    InvalidateGapMarkers();
    InvalidateDoubleLineMarkers();
    RefreshMarkerList();
    if (gapsChosen && gapEntry)
        gapEntry->Select(true);
    else if (doublesChosen && doubleLineEntry)
        doubleLineEntry->Select(true);
}

void QX_CheckAndFoldDialog::DeleteMarkers()
{
    CheckAndFoldSlot& slot = CurrentSlot();
    slot.gaps.marks.clear();
    slot.doubleLines.RemoveAll();
    slot.doubleLines.currentIndex = 0;
    if (CircleAnnotator* circles = plugin->GetCircleAnnotator())
        circles->visible = 0;
    if (DoubleLinesAnnotator* annotator = plugin->GetDoubleLinesAnnotator())
        annotator->visible = 0;
    InvalidateGapMarkers();
    InvalidateDoubleLineMarkers();
    RefreshMarkerList();
}

void QX_CheckAndFoldDialog::MenuEntryChosen(JQADM_MenuEntry* entry)
{
    if (!HasControls() || !entry)
        return;
    if (entry == removeDoubleLinesEntry) {
        DoubleLineList& list = CurrentSlot().doubleLines;
        if (DetectDoubleLines(&list) > 0) {
            CleanUpDoubleLines(&list);
            JQADM_MessageAlert("Double lines were found and removed.");
        }
    } else if (entry == splitPathsEntry) {
        SplitSelectedPaths();
    } else if (entry == configureCheckEntry) {
        delete new ConfigureCheckDialog();
    }
}
