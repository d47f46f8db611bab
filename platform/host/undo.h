// The stand-in host's undo context: within one tool message, the state of
// each path art before its first edit, so that the undo suite can put back
// what that message changed and nothing the user did before it.
#pragma once

#include "platform/host/host.h"

namespace standin {

struct Art;

// Host::ToolMessage opens a context before it sends the message and closes
// it (forgetting what it kept) afterwards.
void OpenUndoContext(Host& host);
void CloseUndoContext(Host& host);
// Called by every suite call that edits a path's anchors, its closing or its
// user attributes, before the edit; outside a tool message it does nothing.
void KeepForUndo(Art* art);

}  // namespace standin
