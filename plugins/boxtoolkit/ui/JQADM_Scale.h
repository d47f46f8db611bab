// The tick scale under a slider: a grey vertical line at every step of the
// slider's range, each at the slider's own pixel position of that value, so
// the ticks line up with the knob wherever the slider is laid out.
#pragma once

#include "framework/dialogs/JQADM_Item.h"

class JQADM_NumericBase;

class JQADM_Scale : public JQADM_Item {
public:
    // The scale of `control` (not owned) with a tick every `step`.
    JQADM_Scale(JQADM_Dialog* dialog, JQADM_NumericBase* control, float step);
    ~JQADM_Scale() override;

    void Draw(ADMDrawerRef drawer) override;

    // The x positions of the ticks, relative to the scale's left edge.
    int32_t TickPositions(int32_t* positions, int32_t capacity) const;

protected:
    JQADM_NumericBase* control;
    float step;
};
