// "ADM Dialog Group Suite": the host's palette area and palette icons.
#pragma once

#include "platform/hostapi/admtypes.h"

#define kADMDialogGroupSuite "ADM Dialog Group Suite"
constexpr int32_t kADMDialogGroupSuiteVersion = 3;

struct ADMDialogGroupSuite {
    // The area palettes are laid out in; kADMNoPaletteAreaError when the host
    // has none.
    ASErr (*GetPaletteLayoutBounds)(ADMRect* bounds);
    // Icon 0 or 1 of a palette (shown on its tab and when it is collapsed).
    ASErr (*SetPaletteIcon)(ADMDialogRef dialog, int32_t index, ADMIconRef icon);
    // The dock group the palette sits in (its name, valid until the group
    // changes; empty when it sits in none) and its place code there.
    ASErr (*GetDialogGroupInfo)(ADMDialogRef dialog, const char** groupName, int32_t* positionCode);
    // Puts the palette into the named group at the code (an empty name
    // takes it out of any).
    ASErr (*SetDialogGroupInfo)(ADMDialogRef dialog, const char* groupName, int32_t positionCode);
};
