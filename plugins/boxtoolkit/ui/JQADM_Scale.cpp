// The tick scale under a slider; see JQADM_Scale.h.
#include "plugins/boxtoolkit/ui/JQADM_Scale.h"

#include "framework/dialogs/JQADM_NumericBase.h"
#include "platform/admkit/admkit.h"
#include "platform/hostapi/admdrawer.h"

JQADM_Scale::JQADM_Scale(JQADM_Dialog* dialog, JQADM_NumericBase* numeric, float tickStep)
    : JQADM_Item(dialog, "ADM User Type", nullptr, true, -1, false), control(numeric), step(tickStep)
{}

JQADM_Scale::~JQADM_Scale()
{}

int32_t JQADM_Scale::TickPositions(int32_t* positions, int32_t capacity) const
{
    if (!control)
        return 0;
    const float minimum = control->GetMinimum();
    const float maximum = control->GetMaximum();
    // A step that does not move forward would never reach the maximum.
    if (!(maximum >= minimum) || !(step > 0))
        return 0;
    const int32_t left = GetBoundsRect().left;
    int32_t count = 0;
    // Each tick's value is counted from the minimum rather than summed, so
    // that rounding never drops or adds the last tick.
    for (int32_t i = 0;; ++i) {
        const double value = double(minimum) + double(i) * step;
        if (value > double(maximum) || count >= capacity)
            break;
        positions[count++] = control->ValueToPixel(float(value)) - left;
    }
    return count;
}

void JQADM_Scale::Draw(ADMDrawerRef drawer)
{
    const ADMDrawerSuite* drawing = ADMKit_Drawer();
    if (!drawing)
        return;
    ADMRect bounds = {0, 0, 0, 0};
    drawing->GetBoundsRect(drawer, &bounds);
    drawing->SetADMColor(drawer, kADMBackgroundColor);
    drawing->FillRect(drawer, &bounds);
    if (!IsVisible())
        return;
    const ADMRGBColor grey = {0x8080, 0x8080, 0x8080};
    drawing->SetRGBColor(drawer, &grey);
    // One tick per pixel of the scale's width at most.
    int32_t ticks[1024];
    const int32_t count = TickPositions(ticks, 1024);
    for (int32_t i = 0; i < count; ++i) {
        const ADMPoint top = {int16_t(bounds.left + ticks[i]), bounds.top};
        const ADMPoint bottom = {int16_t(bounds.left + ticks[i]), int16_t(bounds.bottom - 1)};
        drawing->DrawLine(drawer, &top, &bottom);
    }
}
