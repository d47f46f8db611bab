// "AI Undo Suite": taking back what the plug-in has changed in the document.
#pragma once

#include "platform/hostapi/sptypes.h"

#define kAIUndoSuite "AI Undo Suite"

struct AIUndoSuite {
    // Reverts the changes of the current undo context.
    ASErr (*UndoChanges)();
};
