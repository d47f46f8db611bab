// The "3D Guide" palette; see QX_3DGuideDlg.h.
#include "plugins/viewer3d/ui/QX_3DGuideDlg.h"

#include <algorithm>
#include <cmath>

#include "framework/dialogs/JQADM_Group.h"
#include "framework/dialogs/JQADM_Label.h"
#include "framework/dialogs/JQADM_NumericEdit.h"
#include "framework/dialogs/JQADM_PictureLabel.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/admkit/admkit.h"
#include "platform/hostapi/aipreference.h"
#include "plugins/viewer3d/ui/QX_3DGuideTool.h"

namespace {

constexpr const char kDockGroupKey[] = "DockGroup";
constexpr const char kDockCodeKey[] = "DockCode";
constexpr const char kLocationKey[] = "Location";
constexpr int32_t kUnsetPlace = -99;

// Orientation pictures and their disabled forms.
constexpr int32_t kUpPictureID = 16005;
constexpr int32_t kUpDisabledPictureID = 16007;
constexpr int32_t kAcrossPictureID = 16006;
constexpr int32_t kAcrossDisabledPictureID = 16008;

constexpr float kFieldLimit = 8000;
constexpr int32_t kFieldWidth = 75;
constexpr int32_t kFieldHeight = 17;

// A direction component below this is taken as none.
constexpr float kAxisTolerance = 0.001f;

int32_t Width(const ADMRect& r)
{
    return r.right - r.left;
}

int32_t Height(const ADMRect& r)
{
    return r.bottom - r.top;
}

}  // namespace

QX_3DGuideDlg::QX_3DGuideDlg(QX_3DGuideTool* owner)
    : tool(owner), positionGroup(nullptr), upPicture(nullptr), acrossPicture(nullptr), positionField(nullptr),
      distanceLabel(nullptr), distanceField(nullptr), moveButton(nullptr), copyButton(nullptr),
      noGuideLabel(nullptr), cadDocument(new QX_CadDocument), flag(true), c1(0), c2(0), Ux(1), Uy(0), Vx(0),
      Vy(1)
{
    Create(kQX3DGuidePaletteName, kQX3DGuidePaletteStyle);
}

QX_3DGuideDlg::~QX_3DGuideDlg()
{
    delete cadDocument;
}

void QX_3DGuideDlg::CreateItems()
{
    // No flyout menu: the base's CreateItems, which makes one, is not run.
    ClearDefaultItem();
    const ADMItemSuite* items = ADMKit_Item();
    upPicture = new JQADM_PictureLabel(this, kUpPictureID);
    acrossPicture = new JQADM_PictureLabel(this, kAcrossPictureID);
    if (items) {
        items->SetDisabledPictureID(upPicture->GetItemRef(), kUpDisabledPictureID);
        items->SetDisabledPictureID(acrossPicture->GetItemRef(), kAcrossDisabledPictureID);
    }
    positionField = new JQADM_NumericEdit(this, -kFieldLimit, kFieldLimit, 0, false, 0);
    distanceLabel = new JQADM_Label(this, "Distance:", true);
    distanceField = new JQADM_NumericEdit(this, -kFieldLimit, kFieldLimit, 0, false, 0);
    distanceField->SetValue(0);
    positionGroup = new JQADM_Group(this, "Position", true);
    moveButton = new JQADM_TextPushButton(this, "Move");
    copyButton = new JQADM_TextPushButton(this, "Copy");
    noGuideLabel = new JQADM_Label(this, kQX3DNoGuideLabelText, true);
    noGuideLabel->SetVisible(false);
    PlaceItems();
}

void QX_3DGuideDlg::PlaceItems()
{
    const int32_t none = kJQADM_AlignNone;
    positionField->SetSize(kFieldWidth, kFieldHeight);
    distanceField->SetSize(kFieldWidth, kFieldHeight);

    const ADMRect up = upPicture->GetBoundsRect();
    const ADMRect across = acrossPicture->GetBoundsRect();
    const ADMRect label = distanceLabel->GetBoundsRect();
    const int32_t widest = std::max({Width(up), Width(across), Width(label)});
    upPicture->SetSize(widest, Height(up));
    acrossPicture->SetSize(widest, Height(across));
    distanceLabel->SetSize(widest, Height(label));

    PlaceItem(positionGroup, kJQADM_AlignLeft | kJQADM_AlignTop | none);
    positionGroup->AlignInside(upPicture, kJQADM_AlignLeft | kJQADM_AlignTop | none);
    upPicture->MoveTo(0, 3, true);
    upPicture->Align(acrossPicture, kJQADM_AlignLeft | none);
    upPicture->Align(acrossPicture, kJQADM_AlignTop | none);
    upPicture->Align(distanceLabel, kJQADM_AlignLeft | none);

    upPicture->PlaceToRight(positionField, kJQADM_AlignVCenter | none);
    positionField->PlaceBelow(distanceField, kJQADM_AlignLeft | none);
    distanceField->Align(distanceLabel, kJQADM_AlignVCenter | none);

    positionField->FitFrame(positionGroup, kJQADM_AlignRightEdge | none);
    distanceField->FitFrame(positionGroup, kJQADM_AlignBottomEdge | none);

    const ADMRect moveBounds = moveButton->GetBoundsRect();
    const ADMRect copyBounds = copyButton->GetBoundsRect();
    const int32_t narrower = std::min(Width(moveBounds), Width(copyBounds));
    moveButton->SetSize(narrower, Height(moveBounds));
    copyButton->SetSize(narrower, Height(copyBounds));
    positionGroup->PlaceToRight(moveButton, none);
    moveButton->MoveTo(5, 0, true);
    positionGroup->PlaceToRight(copyButton, none);
    copyButton->MoveTo(5, 0, true);
    positionGroup->Align(moveButton, kJQADM_AlignTop | none);
    moveButton->PlaceBelow(copyButton, none);
    const ADMRect group = positionGroup->GetBoundsRect();
    const ADMRect pairTop = moveButton->GetBoundsRect();
    const int32_t pairHeight = copyButton->GetBoundsRect().bottom - pairTop.top;
    moveButton->MoveTo(pairTop.left, group.top + (Height(group) - pairHeight) / 2);
    moveButton->PlaceBelow(copyButton, none);
    copyButton->MoveTo(0, 2, true);

    positionGroup->PlaceBelow(noGuideLabel, kJQADM_AlignLeft | none);
    moveButton->FitDialog(kJQADM_AlignRightEdge | none);
    noGuideLabel->FitDialog(kJQADM_AlignBottomEdge | none);
}

void QX_3DGuideDlg::InitItems()
{
    char dockGroup[256] = "";
    int32_t dockCode = 0;
    AIPoint location = {kUnsetPlace, kUnsetPlace};
    if (sAIPreference) {
        sAIPreference->GetStringPreference(kQX3DGuidePaletteSection, kDockGroupKey, dockGroup,
                                           sizeof dockGroup);
        sAIPreference->GetIntegerPreference(kQX3DGuidePaletteSection, kDockCodeKey, &dockCode);
        sAIPreference->GetPointPreference(kQX3DGuidePaletteSection, kLocationKey, &location);
    }
    if (location.h >= 0)
        MoveTo(location.h, location.v);
    if (dockGroup[0])
        SetDialogGroupInfo(dockGroup, dockCode);
    UpdateFromSelection();
}

void QX_3DGuideDlg::SaveValues()
{
    if (!sAIPreference || !positionField)
        return;
    const ADMRect bounds = GetBoundsRect();
    AIPoint location = {bounds.left, bounds.top};
    sAIPreference->PutPointPreference(kQX3DGuidePaletteSection, kLocationKey, &location);
    const char* group = nullptr;
    int32_t code = 0;
    if (GetDialogGroupInfo(&group, &code) == 0 && group) {
        sAIPreference->PutStringPreference(kQX3DGuidePaletteSection, kDockGroupKey, group);
        sAIPreference->PutIntegerPreference(kQX3DGuidePaletteSection, kDockCodeKey, code);
    }
}

void QX_3DGuideDlg::Layout()
{}

void QX_3DGuideDlg::MenuEntryChosen(JQADM_MenuEntry*)
{}

void QX_3DGuideDlg::Notify(ADMNotifierRef notifier)
{
    JQADM_NonModalDialog::Notify(notifier);
    const ADMNotifierSuite* notifiers = ADMKit_Notifier();
    if (notifiers && positionField && notifiers->IsNotifierType(notifier, kADMActivateWindowNotifier)) {
        UpdateUnits();
        UpdateFromSelection();
    }
}

void QX_3DGuideDlg::ItemChanged(JQADM_Item* item)
{
    if (item != moveButton && item != copyButton)
        return;
    const float value = positionField->GetValue() + distanceField->GetValue();
    const float U[2] = {Ux, Uy};
    const float V[2] = {Vx, Vy};
    tool->MoveOrCopyGuide(value, item == copyButton, flag, c1, c2, U, V);
}

void QX_3DGuideDlg::SetGuide(float dx, float dy, float px, float py, bool horizontalFlag)
{
    if (!positionField)
        return;
    flag = horizontalFlag;
    if (flag) {
        upPicture->SetVisible(false);
        acrossPicture->SetVisible(true);
        if (std::fabs(dy) < kAxisTolerance) {
            dx = 1;
            dy = 0;
        }
        Ux = dx;
        Uy = dy;
        Vx = -dy;
        Vy = dx;
    } else {
        upPicture->SetVisible(true);
        acrossPicture->SetVisible(false);
        if (std::fabs(dx) >= kAxisTolerance) {
            Vx = dx;
            Vy = dy;
            Ux = -dy;
            Uy = dx;
        } else {
            Ux = 1;
            Uy = 0;
            Vx = 0;
            Vy = 1;
        }
    }
    c1 = px * Ux + py * Uy;
    c2 = px * Vx + py * Vy;
    positionField->SetValue(flag ? c2 : c1);
    EnableControls(true);
}

void QX_3DGuideDlg::EnableControls(bool on)
{
    if (!upPicture || upPicture->IsEnabled() == on)
        return;
    upPicture->SetEnabled(on);
    acrossPicture->SetEnabled(on);
    positionField->SetEnabled(on);
    distanceField->SetEnabled(on);
    noGuideLabel->SetVisible(!on);
}

void QX_3DGuideDlg::UpdateFromSelection()
{
    if (!tool || !positionField)
        return;
    float direction[2] = {0, 0}, middle[2] = {0, 0};
    // Asked for the panel too: a line whose group cannot be read is told of
    // as the selection reaches the palette.
    D3_CartonFlap* panel = nullptr;
    const bool found = tool->GetSelectedGuideLine(nullptr, direction, middle, &flag, &panel);
    EnableControls(found);
    if (found)
        SetGuide(direction[0], direction[1], middle[0], middle[1], flag);
}

void QX_3DGuideDlg::UpdateUnits()
{
    int16_t ruler = 0;
    int32_t units = 0;
    if (!sAIDocument || sAIDocument->GetDocumentRulerUnits(&ruler) != 0)
        return;
    if (!sAIUser || !sAIUser->AIUnitsToADMUnits || sAIUser->AIUnitsToADMUnits(ruler, &units) != 0)
        return;
    const ADMItemSuite* items = ADMKit_Item();
    if (!items)
        return;
    const int32_t decimals = units == kADMInchUnits                                   ? 5
                             : units == kADMCentimeterUnits || units == kADMPicaUnits ? 4
                                                                                      : 3;
    for (JQADM_NumericEdit* field : {positionField, distanceField}) {
        items->SetUnits(field->GetItemRef(), units);
        items->SetPrecision(field->GetItemRef(), decimals);
    }
}
