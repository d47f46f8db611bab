// The check-and-fold palette: its controls and their layout, the selection
// it reports, its slots of marks per document and the marker list. The
// palette's actions (Check, the question, the marker walk, the flyout and
// Fold...) are in QX_CheckAndFoldActions.cpp.
#include "plugins/boxtoolkit/ui/QX_CheckAndFoldDialog.h"

#include <locale>
#include <sstream>
#include <string>

#include "framework/dialogs/JQADM_Frame.h"
#include "framework/dialogs/JQADM_Label.h"
#include "framework/dialogs/JQADM_MenuEntry.h"
#include "framework/dialogs/JQADM_PicturePushButton.h"
#include "framework/dialogs/JQADM_PictureToggle.h"
#include "framework/dialogs/JQADM_TabListBox.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_Resources.h"
#include "platform/admkit/admkit.h"
#include "plugins/boxtoolkit/ui/CrevoPreferences.h"
#include "plugins/boxtoolkit/ui/CutCreaseSelection.h"
#include "plugins/boxtoolkit/ui/DoubleLinesAnnotator.h"
#include "plugins/boxtoolkit/ui/MarkerEntry.h"
#include "plugins/boxtoolkit/ui/ToolkitContext.h"
#include "plugins/boxtoolkit/ui/SwatchEntry.h"

namespace {

// Picture resources of the palette's buttons.
constexpr int32_t kNextPictureID = 16005;
constexpr int32_t kPreviousPictureID = 16006;
constexpr int32_t kHidePictureID = 16020;
constexpr int32_t kHideDisabledPictureID = 16021;
constexpr int32_t kDeletePictureID = 16024;
constexpr int32_t kDeleteDisabledPictureID = 16025;
constexpr int32_t kSelectAllPictureID = 16027;

constexpr int32_t kSeparatorStyle = 1;
constexpr int32_t kListEntryHeight = 18;
constexpr int32_t kSwatchListHeight = 40;
constexpr int32_t kMarkerListHeight = 60;
constexpr int32_t kSwatchTabStops[1] = {20};
constexpr int32_t kMarkerTabStops[2] = {20, 100};
constexpr int32_t kBottomRowHeight = 16;

constexpr ADMRGBColor kCutColour = {0, 0, 0};
constexpr ADMRGBColor kCreaseColour = {65535, 0, 0};
constexpr int32_t kCutLineType = 1;
constexpr int32_t kCreaseLineType = 2;

constexpr const char kVisibleKey[] = "Visible";

int32_t Width(const ADMRect& r)
{
    return r.right - r.left;
}

int32_t Height(const ADMRect& r)
{
    return r.bottom - r.top;
}

void SetListEntryHeight(JQADM_TabListBox* list)
{
    if (const ADMListSuite* lists = ADMKit_List())
        lists->SetEntryHeight(list->GetListRef(), kListEntryHeight);
}

void SetDisabledPicture(JQADM_Item* item, int32_t pictureID)
{
    if (const ADMItemSuite* items = ADMKit_Item())
        items->SetDisabledPictureID(item->GetItemRef(), pictureID);
}

// The control across the palette's content at x 0, its height kept.
void SpanContent(JQADM_Item* item, const ADMRect& content)
{
    const ADMRect r = item->GetBoundsRect();
    item->SetSize(Width(content), Height(r));
    item->MoveTo(0, r.top);
}

}  // namespace

QX_CheckAndFoldDialog::QX_CheckAndFoldDialog(ToolkitContext* owner)
    : plugin(owner), gapThreshold(float(kCrevoDefaultShowGaps)), removeDoubleLinesEntry(nullptr),
      splitPathsEntry(nullptr), configureCheckEntry(nullptr), strokeLabel(nullptr), swatchList(nullptr),
      cutEntry(nullptr), creaseEntry(nullptr), separators{}, messageLabel(nullptr), oneLineHeight(0),
      twoLineHeight(0), checkButton(nullptr), foldButton(nullptr), selectAllButton(nullptr),
      markersLabel(nullptr), markerList(nullptr), gapEntry(nullptr), doubleLineEntry(nullptr),
      deleteMarkersButton(nullptr), nextButton(nullptr), previousButton(nullptr), hideMarkersToggle(nullptr),
      currentSlot(0), questionSlot(nullptr)
{
    slots.push_back(std::make_unique<CheckAndFoldSlot>());
    Create(kCheckAndFoldTitle, kCheckAndFoldStyle);
    if (CircleAnnotator* circles = plugin ? plugin->GetCircleAnnotator() : nullptr)
        circles->gapList = &CurrentSlot().gaps;
}

// The annotators may still draw after the palette is gone (the plug-in
// deletes it last): the circle annotator must not keep a list of ours.
QX_CheckAndFoldDialog::~QX_CheckAndFoldDialog()
{
    if (CircleAnnotator* circles = plugin ? plugin->GetCircleAnnotator() : nullptr)
        for (const auto& slot : slots)
            if (circles->gapList == &slot->gaps)
                circles->gapList = nullptr;
}

bool QX_CheckAndFoldDialog::HasControls() const
{
    return GetDialogRef() != nullptr && markerList != nullptr;
}

void QX_CheckAndFoldDialog::CreateItems()
{
    JQADM_NonModalDialog::CreateItems();
    SetMinWidth(kCheckAndFoldWidth);
    SetMaxWidth(kCheckAndFoldWidth);

    removeDoubleLinesEntry = new JQADM_MenuEntry(this, "Remove Double Lines", true);
    splitPathsEntry = new JQADM_MenuEntry(this, "Split Paths", true);
    configureCheckEntry = new JQADM_MenuEntry(this, "Configure Check...", true);

    for (JQADM_Frame*& separator : separators) {
        separator = new JQADM_Frame(this);
        separator->SetItemStyle(kSeparatorStyle);
        const ADMRect r = separator->GetBoundsRect();
        separator->SetSize(Width(r), 0);
    }
    strokeLabel = new JQADM_Label(this, "Stroke:", true);
    swatchList = new JQADM_TabListBox(this, true);
    swatchList->SetColumns(2, kSwatchTabStops);
    swatchList->SetSize(Width(swatchList->GetBoundsRect()), kSwatchListHeight);
    SetListEntryHeight(swatchList);

    messageLabel = new JQADM_Label(this, "", false);
    oneLineHeight = Height(messageLabel->GetBoundsRect());
    twoLineHeight = 2 * oneLineHeight;

    checkButton = new JQADM_TextPushButton(this, "Check");
    foldButton = new JQADM_TextPushButton(this, "Fold...");
    selectAllButton = new JQADM_PicturePushButton(this, kSelectAllPictureID);
    selectAllButton->SetTipText("Select All Cuts and Creases", true);
    markersLabel = new JQADM_Label(this, "Marked Inaccuracies:", true);
    markersLabel->SetVisible(false);

    markerList = new JQADM_TabListBox(this, true);
    markerList->SetColumns(3, kMarkerTabStops);
    markerList->SetSize(Width(markerList->GetBoundsRect()), kMarkerListHeight);
    SetListEntryHeight(markerList);

    deleteMarkersButton = new JQADM_PicturePushButton(this, kDeletePictureID);
    SetDisabledPicture(deleteMarkersButton, kDeleteDisabledPictureID);
    deleteMarkersButton->SetTipText("Delete markers", true);
    nextButton = new JQADM_PicturePushButton(this, kNextPictureID);
    nextButton->SetTipText("Next", true);
    previousButton = new JQADM_PicturePushButton(this, kPreviousPictureID);
    previousButton->SetTipText("Previous", true);
    hideMarkersToggle = new JQADM_PictureToggle(this, kHidePictureID);
    SetDisabledPicture(hideMarkersToggle, kHideDisabledPictureID);
    hideMarkersToggle->SetTipText("Hide Markers", true);

    cutEntry = new SwatchEntry(swatchList, "Cut", kCutColour);
    creaseEntry = new SwatchEntry(swatchList, "Crease", kCreaseColour);
    LayoutAll();
    RefreshMarkerList();
}

void QX_CheckAndFoldDialog::InitItems()
{
    ASBoolean visible = false;
    if (sAIPreference &&
        sAIPreference->GetBooleanPreference(kCheckAndFoldSection, kVisibleKey, &visible) != 0)
        visible = false;
    Show(visible != 0);
    gapThreshold = float(ReadCrevoPreference(kCrevoShowGapsKey, kCrevoDefaultShowGaps));
}

void QX_CheckAndFoldDialog::SaveValues()
{}

void QX_CheckAndFoldDialog::LayoutAll()
{
    if (!HasControls())
        return;
    const int32_t none = kJQADM_AlignNone;
    SetMargins(0);
    // Both limits are 210: the palette is that wide.
    SetSize(kCheckAndFoldWidth, Height(GetLocalRect()));
    const ADMRect content = GetContentRect();

    strokeLabel->MoveTo(3, 3);
    strokeLabel->PlaceBelow(separators[0], none, -1);
    SpanContent(separators[0], content);
    separators[0]->PlaceBelow(swatchList, none, -1);
    SpanContent(swatchList, content);
    swatchList->PlaceBelow(separators[1], none, -1);
    SpanContent(separators[1], content);

    separators[1]->PlaceBelow(messageLabel, none);
    const ADMRect message = messageLabel->GetBoundsRect();
    messageLabel->SetSize(Width(content) - 3, Height(message));
    messageLabel->MoveTo(3, messageLabel->GetBoundsRect().top);

    // The bottom row: small picture buttons, Next and Previous wider.
    for (JQADM_Item* item :
         {static_cast<JQADM_Item*>(deleteMarkersButton), static_cast<JQADM_Item*>(nextButton),
          static_cast<JQADM_Item*>(previousButton), static_cast<JQADM_Item*>(hideMarkersToggle)})
        item->SetSize(Width(item->GetBoundsRect()), kBottomRowHeight);
    for (JQADM_Item* item : {static_cast<JQADM_Item*>(nextButton), static_cast<JQADM_Item*>(previousButton)})
        item->SetSize(Width(item->GetBoundsRect()) * 3 / 2, kBottomRowHeight);
    LayoutBelowMessage();
}

void QX_CheckAndFoldDialog::LayoutBelowMessage()
{
    if (!HasControls())
        return;
    const int32_t none = kJQADM_AlignNone;
    SetMargins(0);
    const ADMRect content = GetContentRect();

    messageLabel->PlaceBelow(selectAllButton, kJQADM_AlignLeft | none);
    selectAllButton->PlaceToRight(checkButton, kJQADM_AlignVCenter | none, 7);
    checkButton->PlaceToRight(foldButton, kJQADM_AlignVCenter | none);
    checkButton->PlaceBelow(markersLabel, none, 8);
    markersLabel->MoveTo(strokeLabel->GetBoundsRect().left, markersLabel->GetBoundsRect().top);
    markersLabel->PlaceBelow(separators[2], none, -1);
    SpanContent(separators[2], content);
    separators[2]->PlaceBelow(markerList, none, -1);
    SpanContent(markerList, content);
    markerList->PlaceBelow(separators[3], none, -1);
    SpanContent(separators[3], content);

    Layout();
}

void QX_CheckAndFoldDialog::Layout()
{
    if (!HasControls())
        return;
    const int32_t none = kJQADM_AlignNone;
    SetMargins(0);
    const ADMRect content = GetContentRect();
    for (JQADM_Item* item : {static_cast<JQADM_Item*>(separators[0]), static_cast<JQADM_Item*>(swatchList),
                             static_cast<JQADM_Item*>(separators[1]), static_cast<JQADM_Item*>(separators[2]),
                             static_cast<JQADM_Item*>(markerList), static_cast<JQADM_Item*>(separators[3])})
        SpanContent(item, content);
    const ADMRect message = messageLabel->GetBoundsRect();
    messageLabel->SetSize(Width(content) - 3, Height(message));
    messageLabel->MoveTo(3, message.top);

    separators[3]->PlaceBelow(deleteMarkersButton, none, -1);
    const ADMRect remove = deleteMarkersButton->GetBoundsRect();
    deleteMarkersButton->MoveTo(content.right - Width(remove), remove.top);
    markerList->PlaceBelow(hideMarkersToggle, none, -1);
    hideMarkersToggle->MoveTo(content.left, hideMarkersToggle->GetBoundsRect().top);
    deleteMarkersButton->PlaceToLeft(nextButton, kJQADM_AlignVCenter | none, 3);
    nextButton->PlaceToLeft(previousButton, kJQADM_AlignVCenter | none, -1);

    SetMargins(-1);
    deleteMarkersButton->FitDialog(kJQADM_AlignBottomEdge | none);
}

bool QX_CheckAndFoldDialog::HideMarkersOn() const
{
    const ADMItemSuite* items = ADMKit_Item();
    return hideMarkersToggle && items && items->GetBooleanValue(hideMarkersToggle->GetItemRef());
}

bool QX_CheckAndFoldDialog::HasDocument() const
{
    AIDocumentHandle document = nullptr;
    return sAIDocument && sAIDocument->GetDocument(&document) == 0 && document;
}

void QX_CheckAndFoldDialog::SetMessage(const char* text, int32_t height)
{
    messageLabel->SetText(text, true);
    const ADMRect r = messageLabel->GetBoundsRect();
    if (height >= 0 && Height(r) != height) {
        messageLabel->SetSize(Width(r), height);
        LayoutBelowMessage();
    }
}

void QX_CheckAndFoldDialog::OnSelectionChanged()
{
    if (!HasControls())
        return;
    size_t count = 0;
    bool allCutOrCrease = false, allCut = false, allCrease = false;
    if (HasDocument() && sAIArtSet) {
        AIArtSet selection = nullptr;
        if (sAIArtSet->NewArtSet(&selection) == 0) {
            if (HandleListPair* lists = plugin->GetHandleLists())
                lists->GetSelectedObjects(selection);
            sAIArtSet->CountArtSet(selection, &count);
            allCutOrCrease = allCut = allCrease = count > 0;
            for (size_t i = 0; i < count && (allCutOrCrease || allCut || allCrease); ++i) {
                AIArtHandle art = nullptr;
                if (sAIArtSet->IndexArtSet(selection, i, &art) != 0)
                    continue;
                if (allCutOrCrease)
                    allCutOrCrease = !HasNonCutCreaseArt(art);
                if (allCut)
                    allCut = IsAllOfLineType(art, kCutLineType);
                if (allCrease)
                    allCrease = IsAllOfLineType(art, kCreaseLineType);
            }
            sAIArtSet->DisposeArtSet(&selection);
        }
    }

    const bool some = HasDocument() && count > 0;
    removeDoubleLinesEntry->Enable(some);
    splitPathsEntry->Enable(some);

    swatchList->RemoveAllEntries();
    cutEntry = new SwatchEntry(swatchList, "Cut", kCutColour);
    creaseEntry = new SwatchEntry(swatchList, "Crease", kCreaseColour);
    if (count > 0) {
        if (allCut)
            cutEntry->Select(true);
        else if (allCrease)
            creaseEntry->Select(true);
    }

    if (count == 0)
        SetMessage("No objects are selected", oneLineHeight);
    else if (allCutOrCrease)
        SetMessage("Click 'Check' or 'Fold'", oneLineHeight);
    else
        SetMessage("Selection should only contain objects with a 'cut' or 'crease' stroke", twoLineHeight);

    checkButton->Enable(allCutOrCrease);
    foldButton->Enable(allCutOrCrease);
}

void QX_CheckAndFoldDialog::OnDocumentChanged()
{
    AIDocumentHandle document = nullptr;
    if (!sAIDocument || sAIDocument->GetDocument(&document) != 0 || !document) {
        currentSlot = 0;
    } else {
        size_t found = 0;
        for (size_t i = 1; i < slots.size() && !found; ++i)
            if (slots[i]->document == document)
                found = i;
        if (!found) {
            slots.push_back(std::make_unique<CheckAndFoldSlot>());
            slots.back()->document = document;
            found = slots.size() - 1;
        }
        currentSlot = int32_t(found);
    }
    if (CircleAnnotator* circles = plugin->GetCircleAnnotator())
        circles->gapList = &CurrentSlot().gaps;
    CopyDoubleLinesToAnnotator();
    RefreshMarkerList();
}

void QX_CheckAndFoldDialog::RemoveSlot(size_t index)
{
    if (index == 0 || index >= slots.size())
        return;
    const CheckAndFoldSlot* current = slots[size_t(currentSlot)].get();
    if (questionSlot == slots[index].get())
        questionSlot = nullptr;
    CircleAnnotator* circles = plugin->GetCircleAnnotator();
    if (circles && circles->gapList == &slots[index]->gaps)
        circles->gapList = &slots[0]->gaps;
    if (current == slots[index].get())
        current = slots[0].get();
    slots.erase(slots.begin() + std::ptrdiff_t(index));
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].get() == current)
            currentSlot = int32_t(i);
}

// Closing any document reaches here, the background ones too: only the
// slot of the document that closed goes. When the host does not say which
// it was, the slots of every document it no longer lists go.
void QX_CheckAndFoldDialog::OnDocumentClosed(AIDocumentHandle closed)
{
    const CheckAndFoldSlot* before = slots[size_t(currentSlot)].get();
    for (size_t i = slots.size(); i-- > 1;) {
        bool gone = false;
        if (closed) {
            gone = slots[i]->document == closed;
        } else if (sAIDocument) {
            ASBoolean valid = true;
            if (sAIDocument->IsDocumentValid(slots[i]->document, &valid) == 0)
                gone = !valid;
        }
        if (gone)
            RemoveSlot(i);
    }
    if (CircleAnnotator* circles = plugin->GetCircleAnnotator())
        circles->gapList = &CurrentSlot().gaps;
    // The list must not go on offering the marks of a document that closed.
    if (slots[size_t(currentSlot)].get() != before)
        RefreshMarkerList();
}

void QX_CheckAndFoldDialog::CopyDoubleLinesToAnnotator()
{
    if (DoubleLinesAnnotator* annotator = plugin->GetDoubleLinesAnnotator()) {
        annotator->records = CurrentSlot().doubleLines;
        annotator->valid = 1;
    }
}

void QX_CheckAndFoldDialog::RefreshMarkerList()
{
    if (!HasControls())
        return;
    markerList->RemoveAllEntries();
    gapEntry = nullptr;
    doubleLineEntry = nullptr;
    CheckAndFoldSlot& slot = CurrentSlot();
    if (CircleAnnotator* circles = plugin ? plugin->GetCircleAnnotator() : nullptr) {
        circles->gapList = &slot.gaps;
        InvalidateGapMarkers();
    }
    if (!slot.gaps.marks.empty()) {
        // Two significant digits in the stream's default format (12.25 shows
        // as 12), in the classic locale whatever the C locale is.
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text.precision(2);
        text << TranslateInDomain(GetDomain(), "Gaps < ", true) << gapThreshold << " mm";
        gapEntry = new MarkerEntry(markerList, text.str().c_str(), kGapIconID);
        gapEntry->currentIndex = slot.gaps.currentIndex;
        gapEntry->markCount = int32_t(slot.gaps.marks.size());
    }
    if (plugin && plugin->GetDoubleLinesAnnotator()) {
        CopyDoubleLinesToAnnotator();
        InvalidateDoubleLineMarkers();
    }
    if (slot.doubleLines.Count() > 0) {
        doubleLineEntry = new MarkerEntry(markerList, TranslateInDomain(GetDomain(), "Double Lines", true),
                                          kDoubleLineIconID);
        doubleLineEntry->currentIndex = slot.doubleLines.currentIndex;
        doubleLineEntry->markCount = slot.doubleLines.Count();
    }
    const bool hasEntries = markerList->CountEntries() > 0;
    markerList->Enable(hasEntries);
    nextButton->Enable(hasEntries);
    previousButton->Enable(hasEntries);
    deleteMarkersButton->Enable(hasEntries);
    const bool document = HasDocument();
    hideMarkersToggle->Enable(document);
    selectAllButton->Enable(document);
    markersLabel->SetVisible(gapEntry || doubleLineEntry);
}
