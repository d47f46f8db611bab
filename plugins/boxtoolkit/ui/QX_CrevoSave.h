// Saving box design files: the Save As dialog (which remembers the folder
// last saved to), the fold session's design written to a file, and the
// selection written to a temporary file for the fold and the gap check.
#pragma once

#include <stddef.h>

#include "platform/hostapi/sptypes.h"
#include "plugins/boxtoolkit/ui/ToolkitContext.h"

class QX_CrevoExport;
struct FoldSession;

class QX_CrevoSave {
public:
    QX_CrevoSave(ToolkitContext& context, QX_CrevoExport& artExport);

    // The Save As dialog for a box design file: 0 with the path to write in
    // `path` (`size` bytes); 1 when the user cancelled, declined to replace
    // a file, dialogs are not allowed, or the path would not fit whole.
    // With `fromPlacedFile` the dialog offers a free "_copy" name beside the
    // placed design file.
    ASErr SaveBoxFileAs(char* path, size_t size, bool fromPlacedFile);
    // Writes the design of the session to a box design file at `path`,
    // texts as the outlines of point texts made for the moment: 0, or 1
    // after the failure message.
    ASErr WriteFoldSessionToBoxFile(const char* path, FoldSession* session);
    // Writes the whole objects selected in the current document to a new
    // temporary box design file whose path goes to `path` (`size` bytes):
    // 0 when it was written; 1 with an empty path when no temporary file
    // could be made, or after the failure message when it could not be
    // written (the file is then removed).
    ASErr WriteSelectionToTempBoxFile(char* path, size_t size);

    // The folder (or file) the next Save As opens in; empty: the host's.
    char* GetLastSavePath() { return lastSavePath; }
    void ForgetLastSavePath() { lastSavePath[0] = '\0'; }

private:
    ToolkitContext& context;
    QX_CrevoExport& artExport;
    char lastSavePath[kCrevoPathSize];
};
