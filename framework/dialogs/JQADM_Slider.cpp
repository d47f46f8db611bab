// Sliders; see JQADM_Slider.h.
#include "framework/dialogs/JQADM_Slider.h"

namespace {

// The dialog manager's default slider track, in positions (pixels).
constexpr int32_t kDefaultTrack = 101;
// Below this many positions a one-pixel-per-position track is too short to
// hit; above the maximum too long for a palette.
constexpr int64_t kFewestPositions = 40;
constexpr int64_t kMostPositions = 256;
constexpr int32_t kRampRows = 4;
constexpr uint16_t kRampGreys[kRampRows] = {0x5D5D, 0x8787, 0xAAAA, 0xC8C8};

}  // namespace

JQADM_Slider::JQADM_Slider(JQADM_Dialog* dialog, float minimumValue, float maximumValue, float stepValue,
                           bool live, bool ramp)
    : JQADM_NumericBase(dialog, minimumValue, maximumValue, stepValue, true, live, kADMSliderType, -1),
      rampInset(0), showRamp(ramp)
{
    int64_t positions = kDefaultTrack;
    if (stepValue > 0) {
        float steps = (maximumValue - minimumValue) / stepValue;
        positions = int64_t(CheckedTrunc(steps + 0.01f)) + 1;
    }
    if (positions < kFewestPositions || positions > kMostPositions)
        positions = kDefaultTrack;
    ADMRect bounds = GetBoundsRect();
    int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    rampInset = (width - kDefaultTrack) / 2;
    // The track's inset is the slider's margin: ValueToPixel places values
    // on the track, not on the whole control.
    margin = rampInset;
    SetSize(static_cast<int32_t>(positions) + width - kDefaultTrack, height + (ramp ? 2 : 0));
}

JQADM_Slider::~JQADM_Slider()
{}

void JQADM_Slider::Draw(ADMDrawerRef drawer)
{
    JQADM_NumericBase::Draw(drawer);
    const ADMDrawerSuite* drawing = ADMKit_Drawer();
    if (!drawing || !showRamp || !IsVisible())
        return;
    ADMRect bounds = {0, 0, 0, 0};
    drawing->GetBoundsRect(drawer, &bounds);
    for (int32_t row = 0; row < kRampRows; ++row) {
        ADMRGBColor grey = {kRampGreys[row], kRampGreys[row], kRampGreys[row]};
        drawing->SetRGBColor(drawer, &grey);
        ADMRect line = {
            static_cast<int16_t>(bounds.top + 1 + row), static_cast<int16_t>(bounds.left + rampInset),
            static_cast<int16_t>(bounds.top + 2 + row), static_cast<int16_t>(bounds.right - rampInset)};
        drawing->FillRect(drawer, &line);
    }
}
