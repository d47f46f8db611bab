// The fold-angles page; see QX_FoldAnglesPageImp.h.
#include "plugins/boxtoolkit/ui/QX_FoldAnglesPageImp.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "carton3d/D3_Carton.h"
#include "carton3d/D3_Solid.h"
#include "carton3d/QX_FoldCalls.h"
#include "carton3d/QX_LoadedModel.h"
#include "designlib/toolkit/foldext.h"
#include "framework/dialogs/JQADM_Frame.h"
#include "framework/dialogs/JQADM_Group.h"
#include "framework/dialogs/JQADM_Label.h"
#include "framework/dialogs/JQADM_ModalDialog.h"
#include "framework/dialogs/JQADM_NumericEdit.h"
#include "framework/dialogs/JQADM_PictureLabel.h"
#include "framework/dialogs/JQADM_PicturePushButton.h"
#include "framework/dialogs/JQADM_Radio.h"
#include "framework/dialogs/JQADM_Slider.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "platform/admkit/admkit.h"
#include "platform/hostapi/admitem.h"
#include "plugins/boxtoolkit/core/FoldAngles.h"
#include "plugins/boxtoolkit/ui/JQADM_Scale.h"
#include "plugins/boxtoolkit/ui/QX_3DFoldViewer.h"

const float QX_FoldAnglesPageImp::kSnapValues[kSnapCount] = {-180, -90, 0, 90, 180};

namespace {

// The dialog manager's unit of degrees.
constexpr int32_t kDegreeUnits = 7;
constexpr int kSteps = 20;
constexpr float kFlat = 180;
constexpr float kScaleStep = 30;
constexpr int32_t kScaleHeight = 5;
constexpr int32_t kSpacing = 8;
// Extra room to the left of "Reset All".
constexpr int32_t kResetGap = 20;
// Room between a group's frame and what it holds; the title's band on top.
constexpr int32_t kGroupInset = 10;
constexpr int32_t kGroupTitle = 16;
// Between the view and the row of the zoom buttons below it.
constexpr int32_t kViewGap = 16;

const char* const kSnapTexts[QX_FoldAnglesPageImp::kSnapCount] = {"-180", "-90", "0", "90", "180"};
const char* const kSnapTips[QX_FoldAnglesPageImp::kSnapCount] = {"snap to -180 degrees",
                                                                 "snap to -90 degrees", "snap to 0 degrees",
                                                                 "snap to 90 degrees", "snap to 180 degrees"};

// The host's monotonic millisecond clock; the system's own when the host
// offers none. Processor time would count every thread of the software
// renderer, not the time the person waits.
double ClockMilliseconds()
{
    double now = 0;
    if (sAIRuntime && sAIRuntime->GetMilliseconds && sAIRuntime->GetMilliseconds(&now) == 0 &&
        std::isfinite(now))
        return now;
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

int32_t Width(JQADM_Item* item)
{
    const ADMRect r = item->GetBoundsRect();
    return r.right - r.left;
}

int32_t Height(JQADM_Item* item)
{
    const ADMRect r = item->GetBoundsRect();
    return r.bottom - r.top;
}

void SetRect(JQADM_Item* item, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    item->SetBoundsRect(
        {int16_t(top), int16_t(left), int16_t(std::max(top, bottom)), int16_t(std::max(left, right))});
}

bool RadioOn(JQADM_Item* radio)
{
    const ADMItemSuite* items = ADMKit_Item();
    return items && radio->GetItemRef() && items->GetBooleanValue(radio->GetItemRef());
}

void SetRadio(JQADM_Item* radio, bool on)
{
    if (const ADMItemSuite* items = ADMKit_Item())
        if (radio->GetItemRef())
            items->SetBooleanValue(radio->GetItemRef(), on);
}

// Fold k's angle as read back, as the page counts engine angles: in [0, 360),
// except that a reversed fold folded flat onto its panel counts as 360, so
// that it folds there and back in its own sense, the other way round.
float PageAngle(FoldSession* session, int32_t k, float angle)
{
    angle = WrapEngineAngle(angle);
    return angle == 0 && QX_3DFoldViewer::IsReversed(session, k) ? 360 : angle;
}

float* NewAngleArray(int32_t count)
{
    return static_cast<float*>(calloc(size_t(std::max(count, 1)), sizeof(float)));
}

}  // namespace

float QX_FoldAnglesPageImp::ShownAngle(float engineAngle)
{
    float shown = kFlat - WrapEngineAngle(engineAngle);
    // A huge engine angle from a file would never come into range by
    // adding or taking away single turns.
    if (shown < -180 || shown > 180) {
        shown = std::fmod(shown, 360.0f);
        if (shown < -180)
            shown += 360;
        if (shown > 180)
            shown -= 360;
    }
    return shown;
}

float QX_FoldAnglesPageImp::EngineAngle(float shownAngle)
{
    return WrapEngineAngle(kFlat - shownAngle);
}

QX_FoldAnglesPageImp::QX_FoldAnglesPageImp(JQADM_ModalDialog* ownerDialog, FoldSession* foldSession)
    : dialog(ownerDialog), session(foldSession)
{
    instruction = new JQADM_Label(dialog, "Select the fold lines and define their folding angle:", true);
    instruction->SetFont(kADMPaletteFont);
    view = new QX_3DFoldViewer(dialog, session, this);
    zoomInButton = new JQADM_PicturePushButton(dialog, kZoomInPictureID);
    zoomInButton->SetSize(11, 11);
    zoomOutButton = new JQADM_PicturePushButton(dialog, kZoomOutPictureID);
    zoomOutButton->SetSize(11, 11);
    hint2D = new JQADM_Label(
        dialog,
        "Press spacebar+\xE2\x8C\x98 and click to zoom in. Press spacebar+\xE2\x8C\x98+\xE2\x8C\xA5 "
        "and click to zoom out. Press spacebar and drag to pan.",
        true);
    hint2D->SetFont(kADMPaletteFont);
    radio3D = new JQADM_Radio(dialog, "3D");
    radio2D = new JQADM_Radio(dialog, "2D");
    angleField = new JQADM_NumericEdit(dialog, -180, 180, 0, false, 0);
    if (const ADMItemSuite* items = ADMKit_Item()) {
        items->SetUnits(angleField->GetItemRef(), kDegreeUnits);
        items->SetPrecision(angleField->GetItemRef(), 3);
    }
    for (int i = 0; i < kSnapCount; ++i) {
        snapLabels[i] = new JQADM_Label(dialog, kSnapTexts[i], false);
        snapLabels[i]->SetTipText(kSnapTips[i], true);
        snapPictures[i] = new JQADM_PictureLabel(dialog, kSnapPictureID);
        if (const ADMItemSuite* items = ADMKit_Item())
            items->SetSelectedPictureID(snapPictures[i]->GetItemRef(), kSnapSecondPictureID);
        snapPictures[i]->SetTipText(kSnapTips[i], true);
    }
    angleSlider = new JQADM_Slider(dialog, -180, 180, 1, true, false);
    scale = new JQADM_Scale(dialog, angleSlider, kScaleStep);
    optionClickHint = new JQADM_Label(
        dialog, "\xE2\x8C\xA5 -click another fold line to copy its angle to the selected fold line.", true);
    optionClickHint->SetFont(kADMPaletteFont);
    angleGroup = new JQADM_Group(dialog, "Folding Angle", true);
    separator = new JQADM_Frame(dialog);
    selectAllButton = new JQADM_TextPushButton(dialog, "Select All Fold Lines");
    fitInViewButton = new JQADM_TextPushButton(dialog, "Fit in View");
    viewGroup = new JQADM_Group(dialog, "View", true);
    resetAllButton = new JQADM_TextPushButton(dialog, "Reset All");
    saveAsButton = new JQADM_TextPushButton(dialog, "Save As...");
    cancelButton = new JQADM_TextPushButton(dialog, "Cancel");
    goBackButton = new JQADM_TextPushButton(dialog, "Go Back");
}

QX_FoldAnglesPageImp::~QX_FoldAnglesPageImp()
{
    // The view went with the dialog's items when the modal run ended (and
    // took a leftover interpolated camera with it); only the page's own
    // objects are left.
    delete model;
    FreeAnimationArrays();
    free(entryAngles);
    free(savedAngles);
    delete startCamera;
    delete viewCamera;
}

void QX_FoldAnglesPageImp::Layout()
{
    const ADMRect content = dialog->GetContentRect();

    // The button row at the bottom right, from the right.
    const int32_t buttonTop = content.bottom - Height(saveAsButton);
    int32_t right = content.right;
    for (JQADM_TextPushButton* button : {saveAsButton, cancelButton, goBackButton}) {
        button->MoveTo(right - Width(button), buttonTop);
        right -= Width(button) + kSpacing;
    }
    resetAllButton->MoveTo(right - kResetGap - Width(resetAllButton), buttonTop);

    // "Folding Angle": the hint, the slider at half the inner width with the
    // scale under it, the snap points under their values, the field beside.
    const int32_t sliderRowHeight = std::max(Height(angleSlider), Height(angleField));
    const int32_t snapRowHeight = std::max(Height(snapLabels[0]), Height(snapPictures[0]));
    const int32_t angleInner =
        Height(optionClickHint) + kSpacing + sliderRowHeight + kScaleHeight + snapRowHeight;
    const int32_t radioRows = Height(radio2D) + Height(radio3D) + kSpacing;
    const int32_t buttonRows = Height(selectAllButton) + Height(fitInViewButton) + kSpacing;
    const int32_t viewInner = std::max(radioRows, buttonRows);
    const int32_t groupHeight = kGroupTitle + std::max(angleInner, viewInner) + kGroupInset;
    const int32_t groupTop = buttonTop - kSpacing - groupHeight;
    const int32_t groupBottom = groupTop + groupHeight;

    const int32_t viewGroupWidth = kGroupInset + Width(radio3D) + kSpacing + 1 + kSpacing +
                                   std::max(Width(selectAllButton), Width(fitInViewButton)) + kGroupInset;
    const int32_t angleGroupRight = content.right - viewGroupWidth - kSpacing;
    SetRect(angleGroup, content.left, groupTop, angleGroupRight, groupBottom);
    SetRect(viewGroup, angleGroupRight + kSpacing, groupTop, content.right, groupBottom);

    const int32_t innerLeft = content.left + kGroupInset;
    const int32_t innerWidth = angleGroupRight - content.left - 2 * kGroupInset;
    int32_t y = groupTop + kGroupTitle;
    optionClickHint->MoveTo(innerLeft, y);
    y += Height(optionClickHint) + kSpacing;
    SetRect(angleSlider, innerLeft, y, innerLeft + innerWidth / 2, y + Height(angleSlider));
    angleField->MoveTo(innerLeft + innerWidth / 2 + kSpacing,
                       y + (Height(angleSlider) - Height(angleField)) / 2);
    y += Height(angleSlider);
    SetRect(scale, innerLeft, y, innerLeft + innerWidth / 2, y + kScaleHeight);
    y += kScaleHeight;
    for (int i = 0; i < kSnapCount; ++i) {
        const int32_t centre = angleSlider->ValueToPixel(kSnapValues[i]);
        snapLabels[i]->MoveTo(centre - Width(snapLabels[i]) / 2, y);
        snapPictures[i]->MoveTo(centre - Width(snapLabels[i]) / 2 + Width(snapLabels[i]), y);
    }

    // "View": "2D" over "3D", the separator, the two buttons.
    const int32_t viewLeft = angleGroupRight + kSpacing + kGroupInset;
    const int32_t viewTop = groupTop + kGroupTitle;
    radio2D->MoveTo(viewLeft, viewTop);
    radio3D->MoveTo(viewLeft, viewTop + Height(radio2D) + kSpacing);
    const int32_t separatorLeft = viewLeft + std::max(Width(radio2D), Width(radio3D)) + kSpacing;
    SetRect(separator, separatorLeft, viewTop, separatorLeft + 1, groupBottom - kGroupInset);
    selectAllButton->MoveTo(separatorLeft + 1 + kSpacing, viewTop);
    fitInViewButton->MoveTo(separatorLeft + 1 + kSpacing, viewTop + Height(selectAllButton) + kSpacing);

    // Above the groups: the zoom buttons and the 2D hint, which takes a row
    // of its own when it does not fit beside them.
    const int32_t zoomTop = groupTop - kSpacing - Height(zoomOutButton);
    zoomOutButton->MoveTo(content.left, zoomTop);
    zoomInButton->MoveTo(content.left + Width(zoomOutButton) + 3, zoomTop);
    const int32_t hintLeft = content.left + Width(zoomOutButton) + 3 + Width(zoomInButton) + kSpacing;
    int32_t hintTop = zoomTop;
    if (hintLeft + Width(hint2D) > content.right) {
        hintTop = zoomTop - kSpacing - Height(hint2D);
        hint2D->MoveTo(content.left, hintTop);
    } else {
        hint2D->MoveTo(hintLeft, zoomTop);
    }

    instruction->MoveTo(content.left, content.top);
    const int32_t viewAreaTop = content.top + Height(instruction) + kSpacing;
    SetRect(view, content.left, viewAreaTop, content.right, hintTop - kViewGap);
    view->UpdateSize();
}

void QX_FoldAnglesPageImp::Show(bool show)
{
    shown = show;
    JQADM_Item* always[] = {instruction,    view,         zoomInButton,    zoomOutButton,   radio3D,
                            radio2D,        angleField,   angleSlider,     scale,           optionClickHint,
                            angleGroup,     separator,    selectAllButton, fitInViewButton, viewGroup,
                            resetAllButton, saveAsButton, cancelButton,    goBackButton};
    for (JQADM_Item* item : always)
        item->SetVisible(show);
    for (int i = 0; i < kSnapCount; ++i) {
        snapLabels[i]->SetVisible(show);
        snapPictures[i]->SetVisible(show);
    }
    hint2D->SetVisible(show && RadioOn(radio2D));
}

void QX_FoldAnglesPageImp::RedrawView()
{
    view->needsRender = true;
    if (const ADMItemSuite* items = ADMKit_Item())
        if (view->GetItemRef())
            items->Invalidate(view->GetItemRef());
}

void QX_FoldAnglesPageImp::Init(D3_Texture* newTexture)
{
    // An animation of an earlier entry ends where it is.
    if (stepsLeft > 0) {
        dialog->StopTimer();
        stepsLeft = 0;
    }
    if (view->interpolatedCamera) {
        delete view->interpolatedCamera;
        view->interpolatedCamera = nullptr;
    }
    FreeAnimationArrays();
    animating = false;

    texture = newTexture;
    if (view->solid == model)
        view->solid = nullptr;
    delete model;
    model = nullptr;
    free(entryAngles);
    entryAngles = nullptr;
    free(savedAngles);
    savedAngles = nullptr;
    delete startCamera;
    startCamera = nullptr;
    delete viewCamera;
    viewCamera = nullptr;
    settleCamera = nullptr;

    int32_t base = foldBasePanel(session);
    if (base <= 0)
        base = 1;
    foldFromPanel(session, base);
    view->HighlightBasePanel(base);

    mode2D = false;
    SetRadio(radio2D, false);
    SetRadio(radio3D, true);
    hint2D->SetVisible(false);

    StartFoldAnimation();
    UpdateAngleControls();
}

D3_Carton* QX_FoldAnglesPageImp::BuildCarton()
{
    D3_Carton* carton = new D3_Carton;
    // A mismatching panel ends the building; the panels before it stay.
    QX_AddFoldedPanels(carton, session, QX_FoldEngineCalls(), foldPanelCount(session),
                       foldBasePanel(session));
    return carton;
}

void QX_FoldAnglesPageImp::RebuildSolid()
{
    D3_Carton* carton = BuildCarton();
    if (texture)
        carton->SetTexture(texture, false);
    view->SetSolid(carton);
    delete model;
    model = carton;
    if (stepsLeft == 0)
        view->PlaceFloor();
    view->ApplyZoom();
    RedrawView();
}

bool QX_FoldAnglesPageImp::AllocateAnimationArrays()
{
    FreeAnimationArrays();
    foldCount = std::max(foldFoldCount(session), 0);
    remainingChange = NewAngleArray(foldCount);
    stepChange = NewAngleArray(foldCount);
    targetAngles = NewAngleArray(foldCount);
    if (remainingChange && stepChange && targetAngles)
        return true;
    FreeAnimationArrays();
    return false;
}

void QX_FoldAnglesPageImp::FreeAnimationArrays()
{
    free(remainingChange);
    free(stepChange);
    free(targetAngles);
    remainingChange = stepChange = targetAngles = nullptr;
}

void QX_FoldAnglesPageImp::StartFoldAnimation()
{
    if (dialog->IsTimerRunning() || stepsLeft > 0)
        return;
    if (!AllocateAnimationArrays())
        return;
    free(entryAngles);
    entryAngles = NewAngleArray(foldCount);
    if (!entryAngles) {
        FreeAnimationArrays();
        return;
    }

    // The folded box, measured for the oblique camera before everything
    // lies flat.
    D3_Carton* folded = BuildCarton();
    double largestChange = 0;
    for (int32_t k = 1; k <= foldCount; ++k) {
        FoldLineInfo line = {};
        float angle = kFlat;
        if (!foldGetFoldLine(session, k, &line) || !foldGetAngleOfLine(session, &line, &angle))
            angle = kFlat;
        angle = PageAngle(session, k, angle);
        entryAngles[k - 1] = targetAngles[k - 1] = angle;
        remainingChange[k - 1] = angle - kFlat;
        largestChange = std::max(largestChange, double(std::fabs(angle - kFlat)));
    }

    foldSetAllAngles(session, kFlat);
    view->camera.SetAngles(180, -90);
    RebuildSolid();
    view->options.outlines = true;
    view->UpdateSize();

    startCamera = new D3_EulerCamera(100, 100, 45);
    startCamera->CopyFrom(view->camera);
    viewCamera = new D3_EulerCamera(100, 100, 45);
    viewCamera->CopyFrom(view->camera);
    if (largestChange > 0.01) {
        viewCamera->SetAngles(45, 0);
        D3_Vector centre;
        double radius = 0;
        folded->GetBoundingSphere(centre, radius);
        viewCamera->SetTarget(centre, radius, true);
        const D3_Vector up = folded->upVector;
        const double length = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
        if (length > 0)
            viewCamera->up = D3_Vector(up.x / length, up.y / length, up.z / length);
    } else {
        viewCamera->SetAngles(27.5, 40);
    }
    delete folded;

    settleCamera = viewCamera;
    peakDistance = startCamera->GetFitDistance();
    StartAnimation(startCamera, viewCamera);
}

void QX_FoldAnglesPageImp::StartAnimation(D3_EulerCamera* from, D3_EulerCamera* to)
{
    delete view->interpolatedCamera;
    view->interpolatedCamera = new D3_InterpolatedCamera(from, to, peakDistance, 0);
    remainingTime = kAnimationMilliseconds;
    stepsLeft = kSteps;
    lastStepDuration = kAnimationMilliseconds / kSteps;
    t = 0;
    dt = 1.0 / kSteps;
    for (int32_t k = 0; k < foldCount; ++k)
        stepChange[k] = remainingChange[k] / kSteps;
    animating = true;
    dialog->StartTimer(kTimerMilliseconds, false);
    RedrawView();
}

bool QX_FoldAnglesPageImp::AnimationStep()
{
    // A tick without an animation (the timer ran for something else).
    if (stepsLeft <= 0 || !remainingChange)
        return false;
    const double start = ClockMilliseconds();
    t += dt;
    if (view->interpolatedCamera)
        view->interpolatedCamera->blend = t;

    if (stepsLeft == 1) {
        for (int32_t k = 1; k <= foldCount; ++k) {
            FoldLineInfo line = {};
            if (foldGetFoldLine(session, k, &line))
                QX_3DFoldViewer::SetEngineAngle(session, k, &line, targetAngles[k - 1]);
        }
    } else {
        for (int32_t k = 1; k <= foldCount; ++k) {
            FoldLineInfo line = {};
            float angle = kFlat;
            if (!foldGetFoldLine(session, k, &line) || !foldGetAngleOfLine(session, &line, &angle))
                continue;
            // From the angle as the page counts it (a reversed fold reads
            // back negated), so that every fold moves the short way.
            QX_3DFoldViewer::SetEngineAngle(session, k, &line,
                                            PageAngle(session, k, angle) + stepChange[k - 1]);
            remainingChange[k - 1] -= stepChange[k - 1];
        }
    }
    --stepsLeft;
    RebuildSolid();

    if (stepsLeft > 0) {
        // A step under the timer's period still takes a period: the next
        // tick comes no sooner. Counting it as 0 would leave the division
        // below without a finite result.
        double took = ClockMilliseconds() - start;
        if (!(took >= kTimerMilliseconds))
            took = kTimerMilliseconds;
        remainingTime -= took;
        lastStepDuration = took;
        const double fit = remainingTime / took;
        stepsLeft = fit >= 1 ? int32_t(std::min(fit, double(INT_MAX))) : 1;
        dt = (1 - t) / stepsLeft;
        for (int32_t k = 0; k < foldCount; ++k)
            stepChange[k] = remainingChange[k] / stepsLeft;
        return true;
    }

    FreeAnimationArrays();
    dialog->StopTimer();
    D3_InterpolatedCamera* finished = view->interpolatedCamera;
    view->interpolatedCamera = nullptr;
    if (settleCamera)
        view->camera.SetAngles(settleCamera->yaw, settleCamera->pitch);
    delete finished;
    RedrawView();
    UpdateAngleControls();
    animating = false;
    return false;
}

void QX_FoldAnglesPageImp::SwitchTo2D()
{
    if (dialog->IsTimerRunning() || stepsLeft > 0 || mode2D)
        return;
    if (!AllocateAnimationArrays())
        return;
    float* saved = NewAngleArray(foldCount);
    if (!saved) {
        FreeAnimationArrays();
        return;
    }
    mode2D = true;
    free(savedAngles);
    savedAngles = saved;
    for (int32_t k = 1; k <= foldCount; ++k) {
        FoldLineInfo line = {};
        float angle = kFlat;
        if (!foldGetFoldLine(session, k, &line) || !foldGetAngleOfLine(session, &line, &angle))
            angle = kFlat;
        angle = PageAngle(session, k, angle);
        savedAngles[k - 1] = angle;
        remainingChange[k - 1] = kFlat - angle;
        targetAngles[k - 1] = kFlat;
    }
    if (!viewCamera)
        viewCamera = new D3_EulerCamera(100, 100, 45);
    viewCamera->CopyFrom(view->camera);
    if (!startCamera) {
        startCamera = new D3_EulerCamera(100, 100, 45);
        startCamera->CopyFrom(view->camera);
        startCamera->SetAngles(180, -90);
    }
    settleCamera = startCamera;
    StartAnimation(viewCamera, startCamera);
}

void QX_FoldAnglesPageImp::SwitchTo3D()
{
    if (viewCamera)
        viewCamera->distance = viewCamera->GetFitDistance();
    if (dialog->IsTimerRunning() || stepsLeft > 0 || !mode2D)
        return;
    mode2D = false;
    if (!savedAngles || !startCamera || !viewCamera)
        return;
    if (!AllocateAnimationArrays())
        return;
    for (int32_t k = 0; k < foldCount; ++k) {
        targetAngles[k] = savedAngles[k];
        remainingChange[k] = savedAngles[k] - kFlat;
    }
    settleCamera = viewCamera;
    StartAnimation(startCamera, viewCamera);
    free(savedAngles);
    savedAngles = nullptr;
}

void QX_FoldAnglesPageImp::ResetAll()
{
    if (mode2D && viewCamera)
        view->camera.SetAngles(viewCamera->yaw, viewCamera->pitch);
    if (entryAngles) {
        const int32_t count = std::min(foldCount, foldFoldCount(session));
        for (int32_t k = 1; k <= count; ++k) {
            FoldLineInfo line = {};
            if (foldGetFoldLine(session, k, &line))
                QX_3DFoldViewer::SetEngineAngle(session, k, &line, entryAngles[k - 1]);
        }
    }
    RebuildSolid();
    mode2D = false;
    free(savedAngles);
    savedAngles = nullptr;
    SetRadio(radio2D, false);
    SetRadio(radio3D, true);
    hint2D->SetVisible(false);
    UpdateAngleControls();
}

void QX_FoldAnglesPageImp::SetSelectedShownAngle(float shown)
{
    if (view->SetSelectedAngle(EngineAngle(shown)))
        RebuildSolid();
}

void QX_FoldAnglesPageImp::ItemChanged(JQADM_Item* item)
{
    // Any change ends a running animation at its last step first.
    if (stepsLeft > 0) {
        dialog->StopTimer();
        stepsLeft = 1;
        AnimationStep();
    }
    if (!item)
        return;

    for (int i = 0; i < kSnapCount; ++i) {
        if (item != snapLabels[i] && item != snapPictures[i])
            continue;
        if (mode2D)
            return;
        angleField->SetValue(kSnapValues[i]);
        angleSlider->SetValue(kSnapValues[i]);
        SetSelectedShownAngle(kSnapValues[i]);
        return;
    }
    if (item == angleSlider) {
        if (mode2D)
            return;
        const float value = angleSlider->GetValue();
        angleField->SetValue(value);
        SetSelectedShownAngle(value);
    } else if (item == angleField) {
        if (mode2D)
            return;
        const float value = angleField->GetValue();
        angleSlider->SetValue(value);
        SetSelectedShownAngle(value);
    } else if (item == resetAllButton) {
        ResetAll();
    } else if (item == radio2D) {
        if (RadioOn(radio2D)) {
            SetRadio(radio3D, false);
            SwitchTo2D();
            hint2D->SetVisible(shown);
        }
    } else if (item == radio3D) {
        if (RadioOn(radio3D)) {
            SetRadio(radio2D, false);
            SwitchTo3D();
            hint2D->SetVisible(false);
        }
    } else if (item == selectAllButton) {
        view->SelectAll();
    } else if (item == fitInViewButton) {
        view->FitInView();
    } else if (item == zoomInButton) {
        view->ZoomIn();
    } else if (item == zoomOutButton) {
        view->ZoomOut();
    } else if (item == goBackButton) {
        if (mode2D && savedAngles) {
            const int32_t count = std::min(foldCount, foldFoldCount(session));
            for (int32_t k = 1; k <= count; ++k) {
                FoldLineInfo line = {};
                if (foldGetFoldLine(session, k, &line))
                    QX_3DFoldViewer::SetEngineAngle(session, k, &line, savedAngles[k - 1]);
            }
        }
        dialog->ItemChanged(nullptr);
    } else if (item == cancelButton) {
        dialog->EndModal(1, true);
    } else if (item == saveAsButton) {
        if (!mode2D)
            dialog->EndModal(0, false);
    }
}

void QX_FoldAnglesPageImp::SetAngleControlsEnabled(bool enabled)
{
    JQADM_Item* controls[] = {angleField, scale, angleSlider, optionClickHint};
    for (JQADM_Item* control : controls)
        control->SetEnabled(enabled);
    for (int i = 0; i < kSnapCount; ++i) {
        snapLabels[i]->SetEnabled(enabled);
        snapPictures[i]->SetEnabled(enabled);
    }
}

void QX_FoldAnglesPageImp::UpdateAngleControls()
{
    int32_t first = 0;
    const bool selected = view->GetFirstSelected(first);
    if (selected && !mode2D) {
        float angle = 0;
        if (view->GetSelectedAngle(angle)) {
            SetAngleControls(angle);
            SetAngleControlsEnabled(true);
        }
    } else {
        if (mode2D && selected && savedAngles && first >= 1 && first <= foldCount)
            SetAngleControls(savedAngles[first - 1]);
        SetAngleControlsEnabled(false);
    }
    saveAsButton->SetEnabled(!mode2D);
}

void QX_FoldAnglesPageImp::SetAngleControls(float engineAngle)
{
    const float shownValue = ShownAngle(engineAngle);
    angleField->SetValue(shownValue);
    angleSlider->SetValue(shownValue);
}
