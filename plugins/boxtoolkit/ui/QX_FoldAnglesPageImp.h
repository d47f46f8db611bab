// The fold-angles page: page 2 of the fold wizard, and the folding preview
// of the Create Basic Box dialog. The folded box is shown in the 3D fold
// view; the user selects fold lines there and sets their folding angle with
// a field, a slider with a scale and five snap points, or by option-clicking
// another fold line. On entry the box lies flat seen from above and folds up
// in an animation while the camera swings to an oblique view; "2D" unfolds
// it flat to the top view for picking lines with a band, "3D" folds it back.
//
// The page is a plain object of its dialog; its controls belong to the
// dialog. The hosting dialog hands it every item change it does not handle
// itself and every tick of the dialog timer (AnimationStep), and answers
// ItemChanged(nullptr) ("Go Back") and SaveValues ("Save As..." ends the
// dialog normally with 0, "Cancel" as cancelled with 1).
//
// Angles: the fold interface's engine angle is the angle between two panels,
// 180 flat; the page shows 180 minus it, wrapped into [-180, 180].
#pragma once

#include <cstdint>

#include "plugins/boxtoolkit/ui/QX_FoldAnglesPage.h"

class D3_Carton;
class D3_EulerCamera;
class D3_Solid;
class D3_Texture;
class JQADM_Frame;
class JQADM_Group;
class JQADM_Item;
class JQADM_Label;
class JQADM_ModalDialog;
class JQADM_NumericEdit;
class JQADM_PictureLabel;
class JQADM_PicturePushButton;
class JQADM_Radio;
class JQADM_Scale;
class JQADM_Slider;
class JQADM_TextPushButton;
class QX_3DFoldViewer;
struct FoldSession;

class QX_FoldAnglesPageImp : public QX_FoldAnglesPage {
public:
    static constexpr int32_t kZoomInPictureID = 16034;
    static constexpr int32_t kZoomOutPictureID = 16035;
    static constexpr int32_t kSnapPictureID = 16013;
    static constexpr int32_t kSnapSecondPictureID = 16014;
    static constexpr int kSnapCount = 5;
    // The shown values of the snap points, -180 to 180.
    static const float kSnapValues[kSnapCount];
    // The animation's time budget and the dialog timer's period.
    static constexpr double kAnimationMilliseconds = 2000;
    static constexpr uint32_t kTimerMilliseconds = 10;

    // Creates the controls in the dialog; no model, buffers or cameras yet.
    QX_FoldAnglesPageImp(JQADM_ModalDialog* dialog, FoldSession* session);
    // Deletes the model, the entry and saved angles and both cameras.
    ~QX_FoldAnglesPageImp() override;

    // Places the controls over the dialog's content rectangle.
    void Layout();
    // Shows or hides every control; the 2D hint only when "2D" is on.
    void Show(bool show);
    bool IsShown() const { return shown; }
    // Takes the texture (not owned), makes the base panel the base again
    // and starts the opening fold animation.
    void Init(D3_Texture* texture);
    // A running animation first jumps to its end; then the item acts.
    void ItemChanged(JQADM_Item* item);
    // One tick of the running animation; true while more steps follow.
    bool AnimationStep();

    void UpdateAngleControls() override;
    void SetAngleControls(float engineAngle) override;
    void RebuildSolid() override;

    // A new carton of the session's current fold state; the panels made
    // before one whose placed and flat geometry disagree stay.
    D3_Carton* BuildCarton();
    void StartFoldAnimation();
    void SwitchTo2D();
    void SwitchTo3D();
    void ResetAll();

    // The angle shown for an engine angle: 180 - angle, wrapped into
    // [-180, 180]; a non-finite engine angle counts as flat.
    static float ShownAngle(float engineAngle);
    // The engine angle for a shown angle: 180 - shown, brought into
    // [0, 360) when negative.
    static float EngineAngle(float shownAngle);

    // Controls, in creation order.
    JQADM_Label* instruction = nullptr;
    QX_3DFoldViewer* view = nullptr;
    JQADM_PicturePushButton* zoomInButton = nullptr;
    JQADM_PicturePushButton* zoomOutButton = nullptr;
    JQADM_Label* hint2D = nullptr;
    JQADM_Radio* radio3D = nullptr;
    JQADM_Radio* radio2D = nullptr;
    JQADM_NumericEdit* angleField = nullptr;
    JQADM_Label* snapLabels[kSnapCount] = {};
    JQADM_PictureLabel* snapPictures[kSnapCount] = {};
    JQADM_Slider* angleSlider = nullptr;
    JQADM_Scale* scale = nullptr;
    JQADM_Label* optionClickHint = nullptr;
    JQADM_Group* angleGroup = nullptr;
    JQADM_Frame* separator = nullptr;
    JQADM_TextPushButton* selectAllButton = nullptr;
    JQADM_TextPushButton* fitInViewButton = nullptr;
    JQADM_Group* viewGroup = nullptr;
    JQADM_TextPushButton* resetAllButton = nullptr;
    JQADM_TextPushButton* saveAsButton = nullptr;
    JQADM_TextPushButton* cancelButton = nullptr;
    JQADM_TextPushButton* goBackButton = nullptr;

    // State.
    D3_Solid* model = nullptr;      // owned
    D3_Texture* texture = nullptr;  // not owned
    int32_t foldCount = 0;
    // Per fold, malloc'ed: the running animation's remaining change, change
    // per step and targets; the engine angles at entry and at the switch to
    // 2D.
    float* remainingChange = nullptr;
    float* stepChange = nullptr;
    float* entryAngles = nullptr;
    float* savedAngles = nullptr;
    float* targetAngles = nullptr;
    D3_EulerCamera* startCamera = nullptr;   // owned: the top view
    D3_EulerCamera* viewCamera = nullptr;    // owned: the oblique view
    D3_EulerCamera* settleCamera = nullptr;  // one of the two
    double t = 0;
    double dt = 0;
    int32_t stepsLeft = 0;
    double remainingTime = 0;
    double lastStepDuration = 0;
    double peakDistance = 0;

private:
    // From camera A to camera B; the changes and targets are set.
    void StartAnimation(D3_EulerCamera* from, D3_EulerCamera* to);
    void FreeAnimationArrays();
    // False when the fold count's arrays cannot be had.
    bool AllocateAnimationArrays();
    void SetSelectedShownAngle(float shown);
    void SetAngleControlsEnabled(bool enabled);
    void RedrawView();

    JQADM_ModalDialog* dialog;
    FoldSession* session;
    bool shown = true;
};
