// The step grid of numeric controls; see JQADM_NumericBase.h.
#include "framework/dialogs/JQADM_NumericBase.h"

#include <math.h>

#include "framework/dialogs/JQADM_Dialog.h"

namespace {

// Decimals of a numeric edit whose step is 0 (no snapping).
constexpr int32_t kFreeDecimals = 3;

}  // namespace

int32_t JQADM_NumericBase::CheckedTrunc(double value)
{
    if (value != value)
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

JQADM_NumericBase::JQADM_NumericBase(JQADM_Dialog* dialog, float minimumValue, float maximumValue,
                                     float stepValue, bool integer, bool live, const char* itemType,
                                     int32_t style)
    : JQADM_Item(dialog, itemType, "", true, style, false), step(stepValue), minimum(minimumValue),
      integerMode(integer), liveUpdate(live)
{
    const ADMItemSuite* items = ADMKit_Item();
    if (!items || !fItem)
        return;
    if (integerMode) {
        // A step of 0 (or less) has no grid: the one position 0.
        int32_t last = 0;
        if (stepValue > 0) {
            float steps = (maximumValue - minimumValue) / stepValue;  // single precision
            last = CheckedTrunc(steps + 0.5f);
        }
        items->SetMinIntValue(fItem, 0);
        items->SetMaxIntValue(fItem, last < 0 ? 0 : last);
    } else {
        items->SetMinFloatValue(fItem, minimumValue);
        items->SetMaxFloatValue(fItem, maximumValue);
        // Steps of 97.73 and more would ask for a negative count.
        int32_t decimals = stepValue == 0 ? kFreeDecimals : CheckedTrunc(0.99 - log10(stepValue));
        items->SetPrecision(fItem, decimals < 0 ? 0 : decimals);
    }
}

JQADM_NumericBase::~JQADM_NumericBase()
{}

float JQADM_NumericBase::SnapToStep(float value) const
{
    if (step == 0)
        return value;
    return step * roundf(value / step);
}

float JQADM_NumericBase::GetMaximum() const
{
    const ADMItemSuite* items = ADMKit_Item();
    if (!items || !fItem)
        return minimum;
    if (integerMode)
        return static_cast<float>(items->GetMaxIntValue(fItem)) * step + minimum;
    return SnapToStep(items->GetMaxFloatValue(fItem));
}

int32_t JQADM_NumericBase::ValueToPixel(float value) const
{
    ADMRect bounds = GetBoundsRect();
    int32_t start = bounds.left + margin;
    float low = GetMinimum(), high = GetMaximum();
    // An empty range has no share to give; a division by it would put NaN
    // into the rounding.
    if (high == low)
        return start;
    double share = (double(value) - low) / (double(high) - low);
    double usable = double(bounds.right - bounds.left) - 2.0 * margin;
    double offset = round(share * usable);
    if (!(offset == offset))
        return start;
    return CheckedTrunc(double(start) + offset);
}

float JQADM_NumericBase::GetValue() const
{
    const ADMItemSuite* items = ADMKit_Item();
    if (!items || !fItem)
        return minimum;
    if (integerMode)
        return static_cast<float>(items->GetIntValue(fItem)) * step + minimum;
    return SnapToStep(items->GetFloatValue(fItem));
}

void JQADM_NumericBase::SetValue(float value)
{
    const ADMItemSuite* items = ADMKit_Item();
    if (!items || !fItem)
        return;
    // The dialog manager does not take values into a disabled control.
    bool wasEnabled = IsEnabled();
    Enable(true);
    if (integerMode) {
        int32_t index = 0;
        if (step > 0)
            index = CheckedTrunc((value - minimum) / step + 0.5f);
        items->SetIntValue(fItem, index);
    } else {
        items->SetFloatValue(fItem, SnapToStep(value));
    }
    Enable(wasEnabled);
}

void JQADM_NumericBase::Notify(ADMNotifierRef notifier)
{
    const ADMNotifierSuite* notifiers = ADMKit_Notifier();
    bool userChange = notifiers && notifiers->IsNotifierType(notifier, kADMUserChangedNotifier);
    bool live =
        liveUpdate && notifiers && notifiers->IsNotifierType(notifier, kADMIntermediateChangedNotifier);
    if (userChange || live)
        SetValue(GetValue());
    JQADM_Item::Notify(notifier);
    if (live)
        if (JQADM_Dialog* dialog = GetDialog())
            dialog->ItemChanged(this);
}
