// The 3D view palette; see QX_ActionDlg.h.
#include "plugins/viewer3d/ui/QX_ActionDlg.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "carton3d/D3X_Solid.h"
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_PanelGroup.h"
#include "framework/dialogs/JQADM_HyperlinkLabel.h"
#include "framework/dialogs/JQADM_Label.h"
#include "framework/dialogs/JQADM_MenuEntry.h"
#include "framework/dialogs/JQADM_PictureLabel.h"
#include "framework/dialogs/JQADM_PicturePushButton.h"
#include "framework/dialogs/JQADM_PictureRadio.h"
#include "framework/dialogs/JQADM_PictureToggle.h"
#include "framework/dialogs/JQADM_Slider.h"
#include "framework/dialogs/JQADM_TwoStateMenuEntry.h"
#include "framework/dialogs/QX_CadDocumentRotation.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_FileDialogs.h"
#include "framework/plugin/QXW_Resources.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/hostapi/aipreference.h"
#include "plugins/viewer3d/ui/JQADM_3DCartonViewer.h"
#include "plugins/viewer3d/core/ViewerLimits.h"
#include "plugins/viewer3d/ui/ViewerContext.h"
#include "plugins/viewer3d/ui/QX_3DPartnerSuites.h"
#include "plugins/viewer3d/ui/QX_ArtDistributor.h"
#include "plugins/viewer3d/ui/QX_DrawPanelAnnotator.h"
#include "plugins/viewer3d/ui/QX_TurnDialog.h"

namespace {

// Preference keys of the palette's section.
constexpr const char kDockGroupKey[] = "DockGroup";
constexpr const char kDockCodeKey[] = "DockCode";
constexpr const char kLocationKey[] = "Location";
constexpr const char kSizeKey[] = "Size";
constexpr const char kVisibleKey[] = "Visible";
constexpr const char kShowGuidesKey[] = "QX_3DShowGuides";
constexpr const char kShowOutlinesKey[] = "QX_3DShowOutlines";
constexpr const char kShowTransparentKey[] = "QX_3DShowTransparent";
constexpr const char kShowPanelKey[] = "QX_3DShowPanel";
constexpr const char kPatentNoticeKey[] = "HasShownPatentNotice";

// Picture resources of the palette's controls.
constexpr int32_t kOrientationPictureID = 16000;  // 16000 to 16003, one per radio
constexpr int32_t kRefreshPictureID = 16009;
constexpr int32_t kGuidesPictureID = 16010;
constexpr int32_t kTransparentPictureID = 16011;
constexpr int32_t kZoomOutPictureID = 16012;
constexpr int32_t kOutlinesPictureID = 16013;
constexpr int32_t kZoomInPictureID = 16013;

constexpr int32_t kMinimumWidth = 240;
constexpr int32_t kMinimumHeight = 120;
constexpr int32_t kDefaultWidth = 400;
constexpr int32_t kDefaultHeight = 450;
// Stored sizes at or below this are not sizes a palette was ever given.
constexpr int32_t kSmallestStoredSize = 9;
constexpr int32_t kUnsetPlace = -99;

constexpr float kZoomMinimum = 0.5f;
constexpr float kZoomMaximum = 3.0f;
constexpr float kZoomStep = 0.05f;

constexpr const char kDistributedCaption[] = "The selection contains distributed art";
constexpr const char kPickCaption[] = "Double click a panel to display it in the document window";
constexpr const char kDistributeText[] = "Distribute Selection";
constexpr const char kUpdateCopiesText[] = "Update Copies";
constexpr const char kQX3DSelectionChangedNotifier[] = "AI Art Selection Changed Notifier";

// "Place a box file.": one type, every box design file.
const char kBoxFileTypes[] = "\0\0\0\0\0\0*.box\0*.box\0";

bool ItemValue(JQADM_Item* item)
{
    const ADMItemSuite* items = ADMKit_Item();
    return item && items && item->GetItemRef() && items->GetBooleanValue(item->GetItemRef());
}

void SetItemValue(JQADM_Item* item, bool value)
{
    const ADMItemSuite* items = ADMKit_Item();
    if (item && items && item->GetItemRef())
        items->SetBooleanValue(item->GetItemRef(), value);
}

void Invalidate(JQADM_Item* item)
{
    const ADMItemSuite* items = ADMKit_Item();
    if (item && items && item->GetItemRef())
        items->Invalidate(item->GetItemRef());
}

void EnableEntry(JQADM_MenuEntry* entry, bool enable)
{
    if (entry)
        entry->Enable(enable);
}

bool ReadBool(const char* key, bool fallback)
{
    ASBoolean value = fallback;
    if (sAIPreference)
        sAIPreference->GetBooleanPreference(kQX3DPaletteSection, key, &value);
    return value != 0;
}

void WriteBool(const char* key, bool value)
{
    if (sAIPreference)
        sAIPreference->PutBooleanPreference(kQX3DPaletteSection, key, value);
}

// The document's preview rotation, 0 when it cannot be read.
int32_t PreviewRotation()
{
    int32_t rotation = 0;
    if (QX_CadDocumentRotation::GetPreviewRotate(&rotation) != 0)
        rotation = 0;
    return rotation;
}

bool HasDocument()
{
    AIDocumentHandle document = nullptr;
    return sAIDocument && sAIDocument->GetDocument(&document) == 0 && document;
}

}  // namespace

QX_ActionDlg::QX_ActionDlg(ViewerContext* owner)
    : cadDocument(new QX_CadDocument), handleLists(new HandleListPair), refreshEntry(nullptr),
      transparentEntry(nullptr), outlinesEntry(nullptr), guidesEntry(nullptr), turnBoxEntry(nullptr),
      bringForwardEntry(nullptr), sendBackwardEntry(nullptr), foldEntry(nullptr), exportEntry(nullptr),
      distributeEntry(nullptr), undistributeEntry(nullptr), expandEntry(nullptr), fitPanelEntry(nullptr),
      faceOutlinesEntry(nullptr), orientationLabel(nullptr), orientationRadios{}, cartonView(nullptr),
      emptyLabel(nullptr), placeLink(nullptr), basicBoxLink(nullptr), refreshButton(nullptr),
      transparentToggle(nullptr), outlinesToggle(nullptr), guidesToggle(nullptr), zoomOutPicture(nullptr),
      zoomInPicture(nullptr), zoomSlider(nullptr), selectionDistributed(false), plugin(owner), model(nullptr),
      hasShownPatentNotice(false)
{
    Create(kQX3DPaletteName, kQX3DPaletteStyle);
}

QX_ActionDlg::~QX_ActionDlg()
{
    delete cadDocument;
    delete handleLists;
}

void QX_ActionDlg::CreateItems()
{
    JQADM_NonModalDialog::CreateItems();
    SetMinWidth(kMinimumWidth);
    SetMinHeight(kMinimumHeight);

    refreshEntry = new JQADM_MenuEntry(this, "Refresh", true);
    new JQADM_MenuEntry(this, nullptr, false);
    transparentEntry =
        new JQADM_TwoStateMenuEntry(this, "Show Transparent Panels", "Hide Transparent Panels", true);
    outlinesEntry = new JQADM_TwoStateMenuEntry(this, "Show Outlines", "Hide Outlines", true);
    guidesEntry = new JQADM_TwoStateMenuEntry(this, "Show 3D Guides", "Hide 3D Guides", true);
    new JQADM_MenuEntry(this, nullptr, false);
    turnBoxEntry = new JQADM_MenuEntry(this, "Turn Box...", true);
    bringForwardEntry = new JQADM_MenuEntry(this, "Bring Panel Forward", true);
    sendBackwardEntry = new JQADM_MenuEntry(this, "Send Panel Backward", true);
    // Decided once: a box toolkit installed later does not add the entry.
    foldEntry = AcquireFoldSuite() ? new JQADM_MenuEntry(this, "Fold Plyview 3D Box File...", true) : nullptr;
    new JQADM_MenuEntry(this, nullptr, false);
    exportEntry = new JQADM_MenuEntry(this, "Export...", true);
    new JQADM_MenuEntry(this, nullptr, false);
    distributeEntry = new JQADM_MenuEntry(this, "", false);
    undistributeEntry = new JQADM_MenuEntry(this, "Undistribute", true);
    expandEntry = new JQADM_MenuEntry(this, "Expand", true);
    new JQADM_MenuEntry(this, nullptr, false);
    fitPanelEntry = new JQADM_MenuEntry(this, "Fit Panel in Document Window", true);
    faceOutlinesEntry = new JQADM_TwoStateMenuEntry(this, "Show Face Outlines", "Hide Face Outlines", true);

    orientationLabel = new JQADM_Label(this, "Orientation:", true);
    for (int32_t i = 0; i < 4; ++i) {
        orientationRadios[i] = new JQADM_PictureRadio(this, kOrientationPictureID + i);
        orientationRadios[i]->SetSize(21, 21);
    }

    emptyLabel = new JQADM_Label(this, "The document does not have an Plyview 3D box file.", true);
    placeLink = new JQADM_HyperlinkLabel(this, "Place a box file.", "", 0, kJQADM_LinkColour);
    basicBoxLink = new JQADM_HyperlinkLabel(this, "Create a Basic Box.", "", 0, kJQADM_LinkColour);

    cartonView = new JQADM_3DCartonViewer(this, plugin);
    cartonView->Enable(true);

    refreshButton = new JQADM_PicturePushButton(this, kRefreshPictureID);
    refreshButton->SetTipText("Refresh", true);
    transparentToggle = new JQADM_PictureToggle(this, kTransparentPictureID);
    transparentToggle->SetTipText("Show/Hide Transparent Panels", true);
    outlinesToggle = new JQADM_PictureToggle(this, kOutlinesPictureID);
    outlinesToggle->SetTipText("Show/Hide Outlines", true);
    guidesToggle = new JQADM_PictureToggle(this, kGuidesPictureID);
    guidesToggle->SetTipText("Show/Hide 3D Guides", true);
    zoomOutPicture = new JQADM_PictureLabel(this, kZoomOutPictureID);
    zoomInPicture = new JQADM_PictureLabel(this, kZoomInPictureID);
    zoomSlider = new JQADM_Slider(this, kZoomMinimum, kZoomMaximum, kZoomStep, false, false);
    zoomSlider->SetValue(1);
}

void QX_ActionDlg::InitItems()
{
    char dockGroup[256] = "";
    int32_t dockCode = 0;
    AIPoint location = {kUnsetPlace, kUnsetPlace};
    AIPoint size = {kUnsetPlace, kUnsetPlace};
    if (sAIPreference) {
        sAIPreference->GetStringPreference(kQX3DPaletteSection, kDockGroupKey, dockGroup, sizeof dockGroup);
        sAIPreference->GetIntegerPreference(kQX3DPaletteSection, kDockCodeKey, &dockCode);
        sAIPreference->GetPointPreference(kQX3DPaletteSection, kLocationKey, &location);
        sAIPreference->GetPointPreference(kQX3DPaletteSection, kSizeKey, &size);
    }
    const bool visible = ReadBool(kVisibleKey, false);
    const bool showGuides = ReadBool(kShowGuidesKey, true);
    const bool showOutlines = ReadBool(kShowOutlinesKey, true);
    const bool showPanel = ReadBool(kShowPanelKey, false);
    hasShownPatentNotice = ReadBool(kPatentNoticeKey, false);

    if (size.h > kSmallestStoredSize && size.v > kSmallestStoredSize)
        SetSize(size.h, size.v);
    else
        SetSize(kDefaultWidth, kDefaultHeight);
    Layout();
    if (location.h >= 0)
        MoveTo(location.h, location.v);
    if (dockGroup[0])
        SetDialogGroupInfo(dockGroup, dockCode);

    guidesEntry->SetState(showGuides);
    // Transparent panels always start off: the view is hard to read that way.
    transparentEntry->SetState(false);
    faceOutlinesEntry->SetState(showPanel);
    outlinesEntry->SetState(showOutlines);
    BaseADMDialog::Show(visible);
    UpdateState();
    ApplyViewOptions();
}

void QX_ActionDlg::SaveValues()
{
    if (!HasControls() || !sAIPreference)
        return;
    const char* group = nullptr;
    int32_t code = 0;
    if (GetDialogGroupInfo(&group, &code) == 0 && group) {
        sAIPreference->PutStringPreference(kQX3DPaletteSection, kDockGroupKey, group);
        sAIPreference->PutIntegerPreference(kQX3DPaletteSection, kDockCodeKey, code);
    }
    ADMRect bounds = GetBoundsRect();
    AIPoint location = {bounds.left, bounds.top};
    AIPoint size = {bounds.right - bounds.left, bounds.bottom - bounds.top};
    sAIPreference->PutPointPreference(kQX3DPaletteSection, kLocationKey, &location);
    sAIPreference->PutPointPreference(kQX3DPaletteSection, kSizeKey, &size);
    WriteBool(kVisibleKey, BaseADMDialog::IsVisible());
    WriteBool(kShowGuidesKey, guidesEntry->GetState());
    WriteBool(kShowOutlinesKey, outlinesEntry->GetState());
    WriteBool(kShowTransparentKey, transparentEntry->GetState());
    WriteBool(kShowPanelKey, faceOutlinesEntry->GetState());
    WriteBool(kPatentNoticeKey, hasShownPatentNotice);
}

void QX_ActionDlg::Layout()
{
    if (!HasControls())
        return;
    SetMargins(2);
    const ADMRect content = GetContentRect();
    const int32_t contentWidth = content.right - content.left;

    // The radios from the top right corner leftwards, the label before them.
    PlaceItem(orientationRadios[3], kJQADM_AlignRight | kJQADM_AlignTop | kJQADM_AlignNone);
    for (int32_t i = 3; i > 0; --i)
        orientationRadios[i]->PlaceToLeft(orientationRadios[i - 1], kJQADM_AlignVCenter | kJQADM_AlignNone,
                                          0);
    orientationRadios[0]->PlaceToLeft(orientationLabel, kJQADM_AlignVCenter | kJQADM_AlignNone);
    orientationLabel->SetVisible(orientationLabel->GetBoundsRect().left > 0);

    // The view under the radios, across the whole width.
    const ADMRect firstRadio = orientationRadios[0]->GetBoundsRect();
    ADMRect view = cartonView->GetBoundsRect();
    const int32_t viewHeight = view.bottom - view.top;
    view.left = content.left;
    view.right = content.right;
    view.top = static_cast<int16_t>(firstRadio.bottom + 3);
    view.bottom = static_cast<int16_t>(view.top + viewHeight);
    cartonView->SetBoundsRect(view);

    // The bottom row: refresh at the left; the zoom pictures and slider at
    // the right; the toggles before them while there is room.
    const ADMRect refreshBounds = refreshButton->GetBoundsRect();
    refreshButton->SetSize(refreshBounds.right - refreshBounds.left, 16);
    PlaceItem(refreshButton, kJQADM_AlignLeft | kJQADM_AlignBottom | kJQADM_AlignNone);
    transparentToggle->SetSize(32, 16);
    outlinesToggle->SetSize(32, 16);
    guidesToggle->SetSize(32, 16);

    const ADMRect zoomIn = zoomInPicture->GetBoundsRect();
    zoomInPicture->SetSize(zoomIn.right - zoomIn.left, 16);
    PlaceItem(zoomInPicture, kJQADM_AlignRight | kJQADM_AlignBottom | kJQADM_AlignNone);
    zoomInPicture->MoveTo(-16, 0, true);
    const int32_t sliderWidth = contentWidth < 235 ? 40 : std::min(contentWidth - 195, 120);
    const ADMRect slider = zoomSlider->GetBoundsRect();
    zoomSlider->SetSize(sliderWidth, slider.bottom - slider.top);
    zoomInPicture->PlaceToLeft(zoomSlider, kJQADM_AlignTop | kJQADM_AlignNone, 0);
    zoomSlider->PlaceToLeft(zoomOutPicture, kJQADM_AlignTop | kJQADM_AlignNone, 0);
    zoomSlider->MoveTo(0, 2, true);

    const int32_t edges = kJQADM_AlignTopEdge | kJQADM_AlignBottomEdge | kJQADM_AlignNone;
    zoomOutPicture->PlaceToLeft(guidesToggle, edges, 4);
    guidesToggle->PlaceToLeft(outlinesToggle, edges, 2);
    outlinesToggle->PlaceToLeft(transparentToggle, edges, 2);
    const int32_t refreshRight = refreshButton->GetBoundsRect().right;
    for (JQADM_Item* toggle :
         {static_cast<JQADM_Item*>(guidesToggle), static_cast<JQADM_Item*>(outlinesToggle),
          static_cast<JQADM_Item*>(transparentToggle)})
        toggle->SetVisible(toggle->GetBoundsRect().left > refreshRight);

    // The view reaches down to the bottom row. Its height is set before the
    // empty state is centred in it, so that the links sit in the middle of
    // the view as it now is, not as it was before a resize.
    view = cartonView->GetBoundsRect();
    view.bottom = static_cast<int16_t>(refreshButton->GetBoundsRect().top + 1);
    cartonView->SetBoundsRect(view);

    cartonView->Align(placeLink, kJQADM_AlignHCenter | kJQADM_AlignVCenter | kJQADM_AlignNone);
    placeLink->PlaceAbove(emptyLabel, kJQADM_AlignHCenter | kJQADM_AlignNone, 20);
    placeLink->PlaceBelow(basicBoxLink, kJQADM_AlignHCenter | kJQADM_AlignNone);

    cartonView->UpdateSize();
}

void QX_ActionDlg::UpdateState()
{
    if (!HasControls() || !BaseADMDialog::IsVisible())
        return;
    const bool documentPresent = HasDocument();
    const bool modelPresent = documentPresent && model != nullptr;
    D3_Flap* selected = modelPresent ? model->selectedFlap : nullptr;
    const bool panelSelected = selected != nullptr;
    D3_Carton* carton = modelPresent && model->IsCarton() ? static_cast<D3_Carton*>(model) : nullptr;

    cartonView->SetVisible(modelPresent);
    const char* caption = !modelPresent          ? ""
                          : selectionDistributed ? TranslateForHost(kDistributedCaption)
                                                 : TranslateForHost(kPickCaption);
    snprintf(cartonView->caption, sizeof cartonView->caption, "%s", caption);
    Invalidate(cartonView);

    const bool emptyState = documentPresent && !modelPresent;
    emptyLabel->SetVisible(emptyState);
    placeLink->SetVisible(emptyState);
    basicBoxLink->SetVisible(emptyState && AcquireFoldSuite());

    EnableEntry(refreshEntry, modelPresent);
    refreshButton->SetEnabled(modelPresent);
    EnableEntry(exportEntry, modelPresent);
    EnableEntry(distributeEntry, modelPresent);
    EnableEntry(turnBoxEntry, carton && panelSelected);
    D3_CartonFlap* panel = carton && panelSelected ? static_cast<D3_CartonFlap*>(selected) : nullptr;
    D3_PanelGroup* group = panel ? carton->FindPanelGroup(panel) : nullptr;
    EnableEntry(bringForwardEntry, group && group->CanBringForward(panel));
    EnableEntry(sendBackwardEntry, group && group->CanSendBackward(panel));
    EnableEntry(undistributeEntry, selectionDistributed);
    EnableEntry(expandEntry, selectionDistributed);
    EnableEntry(fitPanelEntry, panelSelected);
    EnableEntry(foldEntry, carton != nullptr);

    distributeEntry->SetText(selectionDistributed ? kUpdateCopiesText : kDistributeText, true);

    // Preview rotation r turns the document back by r: radio k stands for
    // the turn 360 - 90 k.
    const int32_t on = ((720 - PreviewRotation()) / 90) % 4;
    for (int32_t i = 0; i < 4; ++i) {
        SetItemValue(orientationRadios[i], i == on);
        orientationRadios[i]->SetEnabled(documentPresent);
    }
}

void QX_ActionDlg::SetModel(D3X_Solid* solid, bool updateTextures)
{
    model = solid;
    if (!HasControls())
        return;
    zoomSlider->SetValue(1);
    cartonView->SetSolid(solid);
    UpdateState();
    if (updateTextures)
        UpdateTextures();
}

void QX_ActionDlg::ApplyViewOptions()
{
    if (!HasControls())
        return;
    SetItemValue(transparentToggle, transparentEntry->GetState());
    cartonView->options.ghost = transparentEntry->GetState();
    SetItemValue(outlinesToggle, outlinesEntry->GetState());
    cartonView->options.outlines = outlinesEntry->GetState();
    SetItemValue(guidesToggle, guidesEntry->GetState());
}

void QX_ActionDlg::Notify(ADMNotifierRef notifier)
{
    JQADM_NonModalDialog::Notify(notifier);
    const ADMNotifierSuite* notifiers = ADMKit_Notifier();
    if (!notifiers || !HasControls())
        return;
    if (notifiers->IsNotifierType(notifier, kADMShowWindowNotifier)) {
        UpdateState();
        if (model)
            UpdateDistributionState();
    } else if (notifiers->IsNotifierType(notifier, kADMHideWindowNotifier)) {
        // A hidden palette keeps no OpenGL context or image.
        cartonView->ReleaseContext();
    }
}

void QX_ActionDlg::RedrawView()
{
    cartonView->needsRender = true;
    Invalidate(cartonView);
}

void QX_ActionDlg::InvalidateView()
{
    if (HasControls())
        RedrawView();
}

void QX_ActionDlg::ItemChanged(JQADM_Item* item)
{
    if (!HasControls() || !item)
        return;
    if (item == refreshButton) {
        MenuEntryChosen(refreshEntry);
    } else if (item == transparentToggle || item == outlinesToggle || item == guidesToggle) {
        JQADM_TwoStateMenuEntry* entry = item == transparentToggle ? transparentEntry
                                         : item == outlinesToggle  ? outlinesEntry
                                                                   : guidesEntry;
        entry->SetState(ItemValue(item));
        if (item != guidesToggle)
            ApplyViewOptions();
        RedrawView();
    } else if (item == zoomSlider) {
        cartonView->SetZoom(zoomSlider->GetValue());
    } else if (item == placeLink) {
        PlaceBoxFile();
    } else if (item == basicBoxLink) {
        if (AcquireFoldSuite())
            sQX3DFoldSuite->CreateBasicBox();
    } else {
        for (int32_t i = 0; i < 4; ++i) {
            if (item != orientationRadios[i])
                continue;
            const int32_t target = (360 - 90 * i) % 360;
            const int32_t rotation = PreviewRotation();
            QX_CadDocumentRotation::RotateDocument((target - rotation + 360) % 360, target);
            // The radios show the rotation the document now has (one radio
            // on, also when the turn failed).
            UpdateState();
            break;
        }
    }
}

void QX_ActionDlg::MenuEntryChosen(JQADM_MenuEntry* entry)
{
    if (!HasControls() || !entry)
        return;
    if (entry == refreshEntry) {
        UpdateTextures();
    } else if (entry == transparentEntry || entry == outlinesEntry || entry == guidesEntry) {
        ApplyViewOptions();
        RedrawView();
    } else if (entry == turnBoxEntry) {
        QX_TurnDialog::TurnBox(model, cadDocument, cartonView);
    } else if (entry == bringForwardEntry || entry == sendBackwardEntry) {
        MoveSelectedPanel(entry == bringForwardEntry);
    } else if (entry == foldEntry) {
        if (AcquireFoldSuite())
            sQX3DFoldSuite->FoldBoxFile();
    } else if (entry == exportEntry) {
        Export();
    } else if (entry == distributeEntry || entry == undistributeEntry || entry == expandEntry) {
        ChooseDistributionEntry(entry);
    } else if (entry == fitPanelEntry) {
        cartonView->FitPanel(-1, -1);
    } else if (entry == faceOutlinesEntry) {
        if (QX_DrawPanelAnnotator* annotator = plugin ? plugin->GetPanelAnnotator() : nullptr)
            annotator->SetShowOutlines(faceOutlinesEntry->GetState());
    }
}

ASErr QX_ActionDlg::UpdateDistributionState()
{
    if (!HasControls() || !BaseADMDialog::IsVisible())
        return 0;
    QX_ArtDistributor* distributor = plugin ? plugin->GetDistributor() : nullptr;
    if (!distributor)
        return 0;
    bool distributed = false;
    const ASErr tested = distributor->SelectionHasDistribution(&distributed);
    if (tested)
        distributed = false;
    if (distributed != selectionDistributed) {
        selectionDistributed = distributed;
        UpdateState();
    }
    return tested;
}

void QX_ActionDlg::ChooseDistributionEntry(JQADM_MenuEntry* entry)
{
    QX_ArtDistributor* distributor = plugin ? plugin->GetDistributor() : nullptr;
    if (!distributor)
        return;
    // The commands have told the user what went wrong; their results go
    // nowhere.
    if (entry == distributeEntry) {
        if (selectionDistributed) {
            distributor->UpdateCopies();
            plugin->ActivateTextureUpdate();
        } else {
            distributor->Distribute();
            UpdateTextures();
        }
        return;
    }
    if (entry == undistributeEntry)
        distributor->Undistribute();
    else
        distributor->Expand();
    if (sAINotifier)
        sAINotifier->Notify(kQX3DSelectionChangedNotifier, nullptr);
    if (entry == undistributeEntry)
        UpdateTextures();
}

void QX_ActionDlg::MoveSelectedPanel(bool forward)
{
    D3_Carton* carton = model && model->IsCarton() ? static_cast<D3_Carton*>(model) : nullptr;
    auto* panel = carton ? static_cast<D3_CartonFlap*>(model->selectedFlap) : nullptr;
    D3_PanelGroup* group = panel ? carton->FindPanelGroup(panel) : nullptr;
    if (!group)
        return;
    if (forward)
        group->BringForward(panel);
    else
        group->SendBackward(panel);
    if (int32_t* priorities = carton->GetStoredPanelPriorities()) {
        const int32_t count = carton->GetFlapCount();
        for (int32_t i = 1; i <= count; ++i)
            cadDocument->SetPriority(i, priorities[i - 1]);
        free(priorities);
    }
    UpdateState();
    RedrawView();
}

void QX_ActionDlg::PlaceBoxFile()
{
    char documentPath[kQX3DPathSize] = "";
    char folder[kQX3DPathSize] = "";
    if (QXW_GetDocumentPath(documentPath, sizeof documentPath) == 0 && documentPath[0])
        HandleListPair::GetDirectory(documentPath, folder, sizeof folder);
    char chosen[kQX3DPathSize] = "";
    if (!QXW_GetFileDialog("Place", kBoxFileTypes, folder, nullptr, chosen, sizeof chosen))
        return;
    // The import plug-in's broadcast of the placement brings the refresh.
    if (AcquireDurUvivozSuite())
        sQX3DDurUvivozSuite->PlaceBoxFile(chosen);
}

void QX_ActionDlg::Show()
{
    BaseADMDialog::Show(true);
}

void QX_ActionDlg::Hide()
{
    BaseADMDialog::Show(false);
}

bool QX_ActionDlg::IsVisible() const
{
    return BaseADMDialog::IsVisible();
}

bool QX_ActionDlg::IsShowingGuides() const
{
    return HasControls() && guidesEntry->GetState();
}

bool QX_ActionDlg::IsShowingFaceOutlines() const
{
    return HasControls() && faceOutlinesEntry->GetState();
}
