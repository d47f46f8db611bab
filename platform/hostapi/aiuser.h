// "AI User Suite": the host's open and save dialogs and its progress text.
#pragma once

#include <stdint.h>

#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

#define kAIUserSuite "AI User Suite"

// The user cancelled a dialog.
constexpr ASErr kAIUserCanceledError = kvFourCC("STOP");

// One row of a dialog's file type menu. A row without extension (null)
// shows every file; type and creator are then 0.
struct AIFileDialogFilter {
    AIUnicodeStringRef name;
    AIUnicodeStringRef extension;
    uint32_t type;
    uint32_t creator;
};

struct AIFileDialogFilters {
    int32_t count;
    AIFileDialogFilter* filters;
};

struct AIUserSuite {
    // Both dialogs take the start folder in `path` and leave the chosen file
    // there; cancelling answers kAIUserCanceledError.
    ASErr (*GetFileDialog)(AIUnicodeStringRef title, const AIFileDialogFilters* filters, ASBoolean flags,
                           AIFilePathRef path);
    ASErr (*PutFileDialog)(AIUnicodeStringRef title, const AIFileDialogFilters* filters, ASBoolean flags,
                           AIUnicodeStringRef defaultName, AIFilePathRef path);
    ASErr (*SetProgressText)(AIUnicodeStringRef text);
    // The dialog manager's unit code (kADMPointUnits ...) of a document
    // ruler unit (kPointsUnits ...).
    ASErr (*AIUnitsToADMUnits)(int16_t aiUnits, int32_t* admUnits);
};
