// The "Create Basic Box" dialog; see QX_CreateBoxDlg.h.
#include "plugins/boxtoolkit/ui/QX_CreateBoxDlg.h"

#include <float.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "designlib/boxfile/boxkey.h"
#include "designlib/toolkit/foldext.h"
#include "framework/dialogs/JQADM_Alerts.h"
#include "framework/dialogs/JQADM_Group.h"
#include "framework/dialogs/JQADM_Label.h"
#include "framework/dialogs/JQADM_NumericEdit.h"
#include "framework/dialogs/JQADM_PictureLabel.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "platform/admkit/admkit.h"
#include "platform/hostapi/admitem.h"
#include "plugins/boxtoolkit/ui/CrevoPreferences.h"
#include "plugins/boxtoolkit/core/CrevoTempBoxFile.h"
#include "plugins/boxtoolkit/ui/QX_FoldAnglesPageImp.h"
#include "plugins/boxtoolkit/ui/QX_LayoutViewer.h"
#include "plugins/boxtoolkit/geometry/QX_BasicBox.h"

namespace {

const char kSection[] = "Crevo";
constexpr int32_t kWidthPictureID = 16000;
constexpr int32_t kHeightPictureID = 16001;
constexpr int32_t kDepthPictureID = 16002;
constexpr int32_t kDialogWidth = 780;
constexpr int32_t kDialogHeight = 700;
// Between the layout view and the buttons below it.
constexpr int32_t kViewGap = 8;
// Between neighbouring controls.
constexpr int32_t kSpacing = 8;
constexpr int32_t kPathSize = 1024;

bool ReadBoolean(const char* key)
{
    ASBoolean value = false;
    if (!sAIPreference || sAIPreference->GetBooleanPreference(kSection, key, &value) != 0)
        return false;
    return value != 0;
}

void CreaseKey(char* key, size_t size, int panel, int edge)
{
    snprintf(key, size, "Crease(%d,%d)", panel, edge);
}

}  // namespace

QX_CreateBoxDlg::QX_CreateBoxDlg() : cancelled(true)
{
    resizable = false;
    foldInit(&session);
    Run("Create Basic Box");
}

QX_CreateBoxDlg::~QX_CreateBoxDlg()
{
    delete model;
    delete anglesPage;
    foldCleanup(&session);
}

double QX_CreateBoxDlg::FieldToModel(double points)
{
    double v = points * kMillimetresPerPoint;
    if (isnan(v))
        v = kDefaultSize;
    v = std::min(std::max(v, kMinimumSize), kMaximumSize);
    // The field holds single precision points: 42 mm comes back as
    // 41.99999... mm. Truncating that would lose the micrometre the user
    // typed, so the truncation allows for the field's own rounding.
    const double micrometres = v * 1000;
    return floor(micrometres + micrometres * FLT_EPSILON) / 1000;
}

double QX_CreateBoxDlg::StoredSizeToField(double points)
{
    double v = points * kMillimetresPerPoint;
    if (isnan(v))
        v = kDefaultSize;
    v = std::min(std::max(v, kMinimumSize), kMaximumSize);
    return v / kMillimetresPerPoint;
}

void QX_CreateBoxDlg::CreateItems()
{
    anglesPage = nullptr;
    const int32_t units = CrevoRulerFieldUnits();
    delete model;
    model = new QX_BasicBox(100.0, 100.0, 100.0);
    cancelled = true;

    layoutView = new QX_LayoutViewer(this, model);
    continueButton = new JQADM_TextPushButton(this, "Continue");
    cancelButton = new JQADM_TextPushButton(this, "Cancel");
    widthLabel = new JQADM_Label(this, "Width:", true);
    heightLabel = new JQADM_Label(this, "Height:", true);
    depthLabel = new JQADM_Label(this, "Depth:", true);
    const float minimum = float(kMinimumSize / kMillimetresPerPoint);
    const float maximum = float(kMaximumSize / kMillimetresPerPoint);
    auto makeField = [&]() {
        JQADM_NumericEdit* field = new JQADM_NumericEdit(this, minimum, maximum, 0, false, 8);
        if (const ADMItemSuite* items = ADMKit_Item())
            items->SetUnits(field->GetItemRef(), units);
        return field;
    };
    widthField = makeField();
    heightField = makeField();
    depthField = makeField();
    widthPicture = new JQADM_PictureLabel(this, kWidthPictureID);
    heightPicture = new JQADM_PictureLabel(this, kHeightPictureID);
    depthPicture = new JQADM_PictureLabel(this, kDepthPictureID);
    dimensionsGroup = new JQADM_Group(this, "Box Dimensions", true);
    instructionLabel = new JQADM_Label(this, "Design your box by adding or removing box panels", true);
    placedLabel = new JQADM_Label(this, "Placed panels:", true);
    countLabel = new JQADM_Label(this, "-/6", false);
    for (JQADM_Label* label : {instructionLabel, placedLabel, countLabel})
        label->SetFont(kADMPaletteFont);

    anglesPage = new QX_FoldAnglesPageImp(this, &session);

    ArrangeItems();
    anglesPage->Layout();
    anglesPage->Show(false);
    UpdatePlacedCount();
    SetCancelItem(cancelButton);
}

void QX_CreateBoxDlg::ArrangeItems()
{
    widthField->SetValue(float(model->width / kMillimetresPerPoint));
    heightField->SetValue(float(model->height / kMillimetresPerPoint));
    depthField->SetValue(float(model->depth / kMillimetresPerPoint));

    auto width = [](JQADM_Item* item) {
        const ADMRect r = item->GetBoundsRect();
        return int32_t(r.right - r.left);
    };
    auto height = [](JQADM_Item* item) {
        const ADMRect r = item->GetBoundsRect();
        return int32_t(r.bottom - r.top);
    };
    const int32_t buttonWidth = std::max(width(continueButton), width(cancelButton));
    continueButton->SetWidth(buttonWidth, false);
    cancelButton->SetWidth(buttonWidth, false);

    SetSize(kDialogWidth, kDialogHeight);
    const ADMRect content = GetContentRect();
    const int32_t buttonTop = content.bottom - height(continueButton);
    continueButton->MoveTo(content.right - buttonWidth, buttonTop);
    cancelButton->MoveTo(content.right - 2 * buttonWidth - kSpacing,
                         buttonTop + (height(continueButton) - height(cancelButton)) / 2);

    // The group across the top; the three fields centred in it one below
    // the other, each with its label on the left and its picture on the
    // right.
    dimensionsGroup->SetBoundsRect({content.top, content.left, int16_t(content.top + 100), content.right});
    ADMRect inner = dimensionsGroup->GetInnerRect();
    const int32_t fieldLeft = inner.left + ((inner.right - inner.left) - width(widthField)) / 2;
    int32_t top = inner.top + kSpacing;
    JQADM_NumericEdit* fields[3] = {widthField, heightField, depthField};
    JQADM_Label* labels[3] = {widthLabel, heightLabel, depthLabel};
    JQADM_PictureLabel* pictures[3] = {widthPicture, heightPicture, depthPicture};
    for (int i = 0; i < 3; ++i) {
        const int32_t rowHeight = std::max({height(fields[i]), height(labels[i]), height(pictures[i])});
        fields[i]->MoveTo(fieldLeft, top + (rowHeight - height(fields[i])) / 2);
        labels[i]->MoveTo(fieldLeft - kSpacing - width(labels[i]), top + (rowHeight - height(labels[i])) / 2);
        pictures[i]->MoveTo(fieldLeft + width(fields[i]) + kSpacing,
                            top + (rowHeight - height(pictures[i])) / 2);
        top += rowHeight + (i < 2 ? kSpacing : 0);
    }
    inner.bottom = int16_t(top + kSpacing);
    dimensionsGroup->SetInnerRect(inner);

    // Below it the instruction on the left, the count on the right.
    const ADMRect group = dimensionsGroup->GetBoundsRect();
    const int32_t rowTop = group.bottom + kSpacing;
    instructionLabel->MoveTo(group.left, rowTop);
    countLabel->MoveTo(group.right - width(countLabel), rowTop);
    placedLabel->MoveTo(group.right - width(countLabel) - kSpacing - width(placedLabel), rowTop);

    // The view fills the rest down to the buttons.
    const ADMRect instruction = instructionLabel->GetBoundsRect();
    layoutView->SetBoundsRect(
        {instruction.bottom, instruction.left, int16_t(buttonTop - kViewGap), group.right});

    Center();
}

void QX_CreateBoxDlg::InitItems()
{
    if (ReadBoolean("BoxDefined")) {
        const char* keys[3] = {"BoxWidth", "BoxHeight", "BoxDepth"};
        JQADM_NumericEdit* fields[3] = {widthField, heightField, depthField};
        for (int i = 0; i < 3; ++i) {
            double stored = 0;
            if (sAIPreference && sAIPreference->GetRealPreference(kSection, keys[i], &stored) == 0)
                fields[i]->SetValue(float(StoredSizeToField(stored)));
        }
        model->width = FieldToModel(widthField->GetValue());
        model->height = FieldToModel(heightField->GetValue());
        model->depth = FieldToModel(depthField->GetValue());
        if (sAIPreference)
            for (int i = 0; i < 3; ++i)
                sAIPreference->PutRealPreference(kSection, keys[i], fields[i]->GetValue());
        RestoreCreases(0);
    }
    UpdatePlacedCount();
}

void QX_CreateBoxDlg::RestoreCreases(int panel)
{
    for (int edge = 0; edge < QX_BasicBox::kEdgesPerPanel; ++edge) {
        char key[32];
        CreaseKey(key, sizeof key, panel, edge);
        if (ReadBoolean(key) && model->AttachPanel(panel, edge))
            RestoreCreases(model->panels[panel][edge].neighbour);
    }
}

void QX_CreateBoxDlg::SaveValues()
{
    cancelled = false;
    if (!sAIPreference)
        return;
    sAIPreference->PutBooleanPreference(kSection, "BoxDefined", true);
    for (int panel = 0; panel < QX_BasicBox::kPanelCount; ++panel)
        for (int edge = 0; edge < QX_BasicBox::kEdgesPerPanel; ++edge) {
            char key[32];
            CreaseKey(key, sizeof key, panel, edge);
            sAIPreference->PutBooleanPreference(kSection, key, model->panels[panel][edge].connected != 0);
        }
    sAIPreference->PutRealPreference(kSection, "BoxWidth", widthField->GetValue());
    sAIPreference->PutRealPreference(kSection, "BoxHeight", heightField->GetValue());
    sAIPreference->PutRealPreference(kSection, "BoxDepth", depthField->GetValue());
}

void QX_CreateBoxDlg::ShowDesignItems(bool show)
{
    JQADM_Item* items[] = {layoutView,       continueButton, cancelButton,  widthLabel,
                           heightLabel,      depthLabel,     widthField,    heightField,
                           depthField,       widthPicture,   heightPicture, depthPicture,
                           instructionLabel, placedLabel,    countLabel,    dimensionsGroup};
    for (JQADM_Item* item : items)
        item->Show(show);
}

void QX_CreateBoxDlg::UpdatePlacedCount()
{
    int placed = 0;
    for (bool p : model->placed)
        placed += p ? 1 : 0;
    continueButton->SetEnabled(placed == QX_BasicBox::kPanelCount);
    char text[16];
    snprintf(text, sizeof text, "%d/6", placed);
    countLabel->SetText(text, false);
}

void QX_CreateBoxDlg::ItemChanged(JQADM_Item* item)
{
    if (!item) {
        anglesPage->Show(false);
        ShowDesignItems(true);
    } else if (item == continueButton) {
        // A preview that cannot be made leaves the user on the design page:
        // the angles page would show an empty session, or the previous box,
        // which "Save As..." would then save under sizes it does not have.
        if (!BuildPreview()) {
            JQADM_MessageAlert("The preview of the box could not be made.");
            return;
        }
        // A box whose glue flaps (a tenth of the shorter side of their
        // panel) are too small for the fold to take as panels (it takes no
        // loop under ten times its finest trace step, about 0.13 mm²) would
        // be saved as a design that folds without them and reads back with
        // no folding angles: it is refused here, with the reason, before
        // anything is saved.
        const int expected = QX_BasicBox::kPanelCount + int(model->flaps.size() / 3);
        if (foldPanelCount(&session) != expected) {
            foldCleanup(&session);
            foldInit(&session);
            JQADM_MessageAlert(
                "The box is too small to be folded: its glue flaps, a tenth of the shorter side "
                "of their panel, are too narrow. Make the box larger.");
            return;
        }
        // The fold counts every panel but folds along no fold line shorter
        // than 1.5 mm: it leaves such a fold open, its panels unjoined, and
        // the saved design then holds no fold from its base panel and
        // reads back with no folding angles (every box with a side under
        // 1.5 mm). Refused here too, with that reason.
        if (!EveryFoldJoinsItsPanels()) {
            foldCleanup(&session);
            foldInit(&session);
            JQADM_MessageAlert(
                "The box is too small to be folded: a side of it is shorter than 1.5 mm, the shortest "
                "line the fold folds along. Make the box larger.");
            return;
        }
        anglesPage->Init(nullptr);
        anglesPage->Show(true);
        ShowDesignItems(false);
    } else if (item == cancelButton) {
        EndModal(1, true);
    } else if (item == widthField || item == heightField || item == depthField) {
        const double value = FieldToModel(static_cast<JQADM_NumericEdit*>(item)->GetValue());
        if (item == widthField)
            model->width = value;
        else if (item == heightField)
            model->height = value;
        else
            model->depth = value;
        layoutView->Invalidate();
    } else if (item == layoutView) {
        UpdatePlacedCount();
    } else if (anglesPage) {
        anglesPage->ItemChanged(item);
    }
}

bool QX_CreateBoxDlg::OnTimer()
{
    return anglesPage ? anglesPage->AnimationStep() : false;
}

bool QX_CreateBoxDlg::EveryFoldJoinsItsPanels()
{
    const int folds = foldFoldCount(&session);
    for (int i = 1; i <= folds; ++i) {
        const FoldLine* fold = foldGetFold(&session, i);
        if (!fold || fold->open)
            return false;
    }
    return true;
}

bool QX_CreateBoxDlg::BuildPreview()
{
    // Whatever happens below, the session no longer holds the previous box.
    foldCleanup(&session);
    foldInit(&session);
    char path[kPathSize];
    if (!CreateTempBoxFile(path, sizeof path))
        return false;
    if (!model->WriteBoxFile(path)) {
        // The empty file made for the name is of no use to anyone.
        unlink(path);
        return false;
    }
    if (foldOpen(&session, BOX_DESIGN_KEY, path) != 1 || foldCompute(&session) != 0) {
        foldCleanup(&session);
        foldInit(&session);
        return false;
    }
    const int base = foldPanelAtPoint(&session, float(model->baseCentre.x), float(model->baseCentre.y));
    if (base <= 0 || !foldFromPanel(&session, base)) {
        foldCleanup(&session);
        foldInit(&session);
        return false;
    }
    foldBasePanel(&session);
    foldSetAllAngles(&session, 90);
    return true;
}
