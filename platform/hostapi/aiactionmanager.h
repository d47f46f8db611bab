// "AI Action Manager Suite": plays the host's own recorded actions (save the
// document, show guides, ...) by event name.
#pragma once

#include <stdint.h>

#include "platform/hostapi/sptypes.h"

#define kAIActionManagerSuite "AI Action Manager Suite"

// Parameters of an action: values under four-character keys, in a block
// the plug-in makes and deletes.
typedef struct AIActionParamValue* AIActionParamValueRef;

// How an action's own dialogs behave: as the action says, always shown,
// never shown.
enum : int32_t {
    kDialogToggleOff = 1,
    kDialogOn = 2,
    kDialogOff = 3,
};

struct AIActionManagerSuite {
    ASErr (*PlayActionEvent)(const char* eventName, int32_t dialogMode, AIActionParamValueRef parameters);
    ASErr (*AINewActionParamValue)(AIActionParamValueRef* parameters);
    ASErr (*AIDeleteActionParamValue)(AIActionParamValueRef parameters);
    ASErr (*AIActionSetInteger)(AIActionParamValueRef parameters, uint32_t key, int32_t value);
    // The text is copied (UTF-8 here).
    ASErr (*AIActionSetString)(AIActionParamValueRef parameters, uint32_t key, const char* value);
};
