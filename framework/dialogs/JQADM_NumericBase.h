// The base of the numeric controls: a step grid over a range. In integer
// mode (sliders) the dialog manager's integer value is the step index, so
// that a slider has one position per step; otherwise (edits) the float
// value itself, shown with as many decimals as the step needs and snapped
// to the step whenever the user changes it.
#pragma once

#include <stdint.h>

#include "framework/dialogs/JQADM_Item.h"

class JQADM_NumericBase : public JQADM_Item {
public:
    JQADM_NumericBase(JQADM_Dialog* dialog, float minimum, float maximum, float step, bool integerMode,
                      bool liveUpdate, const char* itemType, int32_t style);
    ~JQADM_NumericBase() override;

    // A user change (and, with live update, every intermediate one) snaps the
    // shown value to the step and reaches the dialog's ItemChanged.
    void Notify(ADMNotifierRef notifier) override;

    float GetValue() const;
    // Sets the value also on a disabled control, which stays disabled.
    void SetValue(float value);
    // step × the nearest whole multiple (halves away from zero); the value
    // itself when the step is 0.
    float SnapToStep(float value) const;

    float GetMinimum() const { return minimum; }
    // The largest value the control can hold: in integer mode the last step
    // index times the step plus the minimum, otherwise the control's maximum
    // snapped to the step.
    float GetMaximum() const;
    // The x position of a value on the control, in the dialog's coordinates:
    // left + margin + the share of the value between minimum and maximum of
    // the width within the margins, to the nearest pixel. A control whose
    // range is a single value puts every value at left + margin.
    int32_t ValueToPixel(float value) const;

    // The conversion every step count goes through: truncates toward zero,
    // clamps to the 32-bit range, and takes NaN as 0, so that a step of 0 or
    // an infinite value gives a defined count instead of undefined behaviour.
    static int32_t CheckedTrunc(double value);

protected:
    float step;
    float minimum;
    bool integerMode;
    bool liveUpdate;
};
