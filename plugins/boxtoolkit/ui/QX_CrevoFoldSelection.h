// Folding in the wizard until the design is saved: the palette's "Fold..."
// on the selection, and the fold of a session that the fold command and the
// fold suite run.
#pragma once

#include <stddef.h>

#include "platform/hostapi/sptypes.h"

class QXW_AIPlugin;
class QX_CrevoSave;
class ToolkitContext;
struct FoldSession;

class QX_CrevoFoldSelection {
public:
    QX_CrevoFoldSelection(QXW_AIPlugin* plugin, ToolkitContext& context, QX_CrevoSave& saver)
        : plugin(plugin), context(context), saver(saver)
    {}

    // "Fold..." of the palette: the selection folded in the wizard, saved
    // and placed in place of the drawing. 0 or the error of the last
    // failing step; a cancel or a declined placing end it with 0.
    ASErr FoldSelection();
    // Runs the fold wizard on the session (`selectionMode` as QX_FoldDlg
    // takes it) until its design is saved to a box design file chosen with
    // SaveBoxFileAs, whose path goes to `path`: a cancelled Save As or a
    // refused write opens the wizard again on the session as the user left
    // it. False when the user cancels the wizard.
    bool FoldAndSave(FoldSession* session, bool selectionMode, bool fromPlacedFile, char* path, size_t size);

private:
    QXW_AIPlugin* plugin;  // for the host cursor
    ToolkitContext& context;
    QX_CrevoSave& saver;
};
