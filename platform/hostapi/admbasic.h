// "ADM Basic Suite": the dialog manager's one-line alerts and the screens.
#pragma once

#include "platform/hostapi/admtypes.h"

#define kADMBasicSuite "ADM Basic Suite"
constexpr int32_t kADMBasicSuiteVersion = 8;

struct ADMBasicSuite {
    void (*ErrorAlert)(const ASUnicode* text);
    void (*MessageAlert)(const ASUnicode* text);
    // 1 for the affirmative answer, 0 otherwise.
    ASBoolean (*QuestionAlert)(const ASUnicode* text);
    ASBoolean (*YesNoAlert)(const ASUnicode* text);
    // The rectangle of the screen that contains the point; false when none
    // does (the rectangle is then left as it was).
    ASBoolean (*GetScreenDimensions)(const ADMPoint* point, ADMRect* screen);
    // Shows the plug-in's cursor resource `cursorID` as the mouse pointer.
    void (*SetPlatformCursor)(SPPluginRef plugin, int32_t cursorID);
    // Labels the two buttons of the next question or yes/no alert (the
    // affirmative one first); null keeps the host's own label.
    void (*SetAlertButtonText)(const ASUnicode* affirmative, const ASUnicode* other);
};
