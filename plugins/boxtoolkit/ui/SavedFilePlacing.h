// What the fold and create commands and the palette's fold share when they
// save a design and place it: the host's wait cursor, and the question
// before a saved file replaces the placed design.
#pragma once

#include <stdint.h>

class QXW_AIPlugin;

// The host's predefined wait and arrow cursors.
constexpr int32_t kQX_WaitCursorID = -3;
constexpr int32_t kQX_ArrowCursorID = -4;
void QX_SetHostCursor(QXW_AIPlugin* plugin, int32_t cursor);
// Whether two paths name the same file: compared exactly once resolved, as
// given when either cannot be resolved.
bool QX_SameFilePath(const char* a, const char* b);
// The question before a saved file replaces the document's placed design;
// true for "Yes". Without user interaction the answer is "No".
bool QX_AskToPlaceSavedFile();
