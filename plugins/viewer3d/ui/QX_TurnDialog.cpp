// The turn dialog and the turn-box action; see QX_TurnDialog.h.
#include "plugins/viewer3d/ui/QX_TurnDialog.h"

#include <algorithm>

#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_Triangle.h"
#include "framework/dialogs/JQADM_Label.h"
#include "framework/dialogs/JQADM_Radio.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/admkit/admkit.h"
#include "plugins/viewer3d/ui/JQADM_3DCartonViewer.h"
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"

namespace {

// The up radio sits this far right of the title's left edge; "Turn" this
// far right of the wider radio.
constexpr int32_t kRadioIndent = 16;
constexpr int32_t kButtonSpacing = 24;

// Reads the radio's state from the host; a missing suite, item or host reference counts as off.
bool IsOn(JQADM_Item* radio)
{
    const ADMItemSuite* items = ADMKit_Item();
    return items && radio && radio->GetItemRef() && items->GetBooleanValue(radio->GetItemRef());
}

void SetOn(JQADM_Item* radio, bool on)
{
    const ADMItemSuite* items = ADMKit_Item();
    if (items && radio && radio->GetItemRef())
        items->SetBooleanValue(radio->GetItemRef(), on);
}

// Measured from the current bounds at each call, so Layout sees the effect of a width it has just
// set.
int32_t Width(JQADM_Item* item)
{
    const ADMRect r = item->GetBoundsRect();
    return r.right - r.left;
}

}  // namespace

QX_TurnDialog::QX_TurnDialog(bool withPanel)
    : panelSelected(withPanel), titleLabel(nullptr), upRadio(nullptr), downRadio(nullptr),
      noPanelLabel(nullptr), turnButton(nullptr), cancelButton(nullptr)
{}

QX_TurnDialog::~QX_TurnDialog() = default;

void QX_TurnDialog::CreateItems()
{
    titleLabel = new JQADM_Label(this, "Turn Box:", true);
    upRadio = new JQADM_Radio(this, "The selected panel facing up");
    downRadio = new JQADM_Radio(this, "The selected panel facing down");
    noPanelLabel = new JQADM_Label(this, "There is no panel selected in the Plyview 3D View palette.", true);
    turnButton = new JQADM_TextPushButton(this, "Turn");
    cancelButton = new JQADM_TextPushButton(this, "Cancel");
    SetCancelItem(cancelButton);
}

void QX_TurnDialog::InitItems()
{
    // Stays false when there is no preference suite, which selects the "facing down" radio.
    ASBoolean makeTop = false;
    if (sAIPreference)
        sAIPreference->GetBooleanPreference(kQX_TurnDialogSection, kQX_MakeTopKey, &makeTop);
    SetOn(upRadio, makeTop != 0);
    SetOn(downRadio, makeTop == 0);
}

void QX_TurnDialog::SaveValues()
{
    // One flag is enough: InitItems derives both radios from it, the down radio as its opposite.
    if (sAIPreference)
        sAIPreference->PutBooleanPreference(kQX_TurnDialogSection, kQX_MakeTopKey, IsOn(upRadio));
}

void QX_TurnDialog::Layout()
{
    const int32_t none = kJQADM_AlignNone;
    PlaceItem(titleLabel, none | kJQADM_AlignLeft | kJQADM_AlignTop);
    titleLabel->PlaceBelow(upRadio, none | kJQADM_AlignLeft);
    upRadio->MoveTo(kRadioIndent, 0, true);
    upRadio->PlaceBelow(downRadio, none | kJQADM_AlignLeft);
    downRadio->PlaceBelow(noPanelLabel, none | kJQADM_AlignLeft);

    // Evens out the buttons before the column is placed: with Turn at 50 and Cancel at 70, Turn
    // grows to 70. In the other case Cancel, placed later, is aligned to both edges of Turn.
    if (Width(cancelButton) > Width(turnButton))
        turnButton->SetWidth(Width(cancelButton), false);

    // The radio texts differ in length, so the wider one sets where the button column starts;
    // measured from the shorter one, the buttons could run into the other's text.
    JQADM_Item* wider = Width(downRadio) > Width(upRadio) ? downRadio : upRadio;
    wider->PlaceToRight(turnButton, none, kButtonSpacing);
    turnButton->FitDialog(none | kJQADM_AlignRightEdge);
    PlaceItem(turnButton, none | kJQADM_AlignTop);
    turnButton->PlaceBelow(cancelButton, none | kJQADM_AlignLeftEdge | kJQADM_AlignRightEdge);

    PlaceItem(noPanelLabel, none | kJQADM_AlignLeftEdge | kJQADM_AlignRightEdge);
    noPanelLabel->SetWidth(Width(noPanelLabel), true);
    noPanelLabel->FitDialog(none | kJQADM_AlignBottomEdge);

    // Done after all placing, so the dialog is laid out the same way with or without a panel.
    // Without one the notice stays visible and Cancel is the button left enabled.
    if (panelSelected) {
        noPanelLabel->SetVisible(false);
    } else {
        upRadio->SetEnabled(false);
        downRadio->SetEnabled(false);
        turnButton->SetEnabled(false);
    }
}

void QX_TurnDialog::ItemChanged(JQADM_Item* item)
{
    if (item == turnButton) {
        // Only the up radio is asked, so an off up radio means down; this relies on the pair being
        // kept opposite.
        EndModal(IsOn(upRadio) ? kQX_TurnFacingUp : kQX_TurnFacingDown, false);
    } else if (item == cancelButton) {
        EndModal(kQX_TurnCancelled, true);
    } else if (item == upRadio || item == downRadio) {
        // The two radios are one choice.
        JQADM_Item* other = item == upRadio ? downRadio : upRadio;
        // Setting the other to the opposite of the clicked one covers both directions: if the
        // clicked radio ends up off, the other goes on, so one choice remains.
        SetOn(other, !IsOn(item));
    }
}

// Runs the dialog first and touches the model only after an up or down answer. The result reports
// the user's choice, not success: it is also returned unchanged when no usable panel is found and
// nothing is turned.
int32_t QX_TurnDialog::TurnBox(D3X_Solid* model, QX_CadDocument* cadDocument, JQADM_3DCartonViewer* view)
{
    // A null model is allowed here and opens the dialog in its no-panel form.
    QX_TurnDialog dialog(model && model->selectedFlap);
    const int32_t result = dialog.Run(kQX_TurnDialogTitle);
    // Cancel leaves the model and the document as they were: no levelling,
    // no message, nothing stored.
    if (result != kQX_TurnFacingUp && result != kQX_TurnFacingDown)
        return result;
    if (!model || !model->IsCarton() || !model->selectedFlap)
        return result;
    // The static cast relies on the IsCarton check just above; keep the two together.
    auto* carton = static_cast<D3_Carton*>(model);
    // The selected flap may be of another type; the cast then gives null and the turn is given up
    // before the carton is changed.
    auto* panel = dynamic_cast<D3_CartonFlap*>(model->selectedFlap);
    D3_Triangle* first = panel ? panel->GetTriangle(0) : nullptr;
    if (!first)
        return result;
    // The panel's first triangle gives the direction for the whole panel. This is a copy, so
    // reversing it for "facing down", say (0, 0, 1) to (0, 0, -1), leaves the panel's own normal
    // alone.
    D3_Vector up = first->normal;
    if (result == kQX_TurnFacingDown)
        up = -1 * up;
    carton->SetUpVector(up);

    double degrees = 0;
    // Levelling needs the new up vector in place, so it follows SetUpVector; the tilt is shown
    // only when it returns true.
    if (carton->LevelUpVector(degrees))
        QX_3DShowTilt(degrees);
    // Takes the carton's vector after levelling instead of the local one, so the document stores
    // what the carton now holds, narrowed to float.
    if (cadDocument)
        cadDocument->SetUpVector(float(carton->upVector.x), float(carton->upVector.y),
                                 float(carton->upVector.z));
    // Last, so that the view receives the carton already turned and levelled.
    if (view)
        view->SetSolid(carton);
    return result;
}
