// "Fold..." of the check-and-fold palette: the selected hand-drawn design
// is written to a temporary box design file, folded in the wizard in
// selection mode, saved where the user says, and placed in the document in
// place of the drawing. The temporary file stays in the temporary folder.
#include "designlib/boxfile/boxkey.h"
#include "designlib/fold/foldiface.h"
#include "framework/dialogs/JQADM_Alerts.h"
#include "plugins/boxtoolkit/ui/QX_CadExport.h"
#include "plugins/boxtoolkit/ui/CrevoPartnerSuites.h"
#include "plugins/boxtoolkit/ui/QX_CrevoFoldSelection.h"
#include "plugins/boxtoolkit/ui/QX_CrevoSave.h"
#include "plugins/boxtoolkit/ui/QX_FoldDlg.h"
#include "plugins/boxtoolkit/ui/SavedFilePlacing.h"
#include "plugins/boxtoolkit/ui/ToolkitContext.h"

ASErr QX_CrevoFoldSelection::FoldSelection()
{
    char temporary[kCrevoPathSize] = "";
    if (ASErr error = saver.WriteSelectionToTempBoxFile(temporary, sizeof temporary)) {
        // A write that failed has said so itself; only a file that could
        // not be made at all is reported here.
        if (!temporary[0])
            JQADM_MessageAlert("Failed to write temporary file.");
        return error;
    }

    FoldSession session;
    foldInit(&session);
    const QX_FoldSessionRelease release{&session};
    if (foldOpen(&session, BOX_DESIGN_KEY, temporary) != 1) {
        JQADM_MessageAlert("Failed to open %s", temporary);
        return 1;
    }

    char path[kCrevoPathSize];
    if (!FoldAndSave(&session, true, false, path, sizeof path))
        return 0;

    QX_CadExport cad;
    char placed[kCrevoPathSize];
    const bool samePlaced =
        cad.HasCadArt() && cad.GetDesignPath(placed, sizeof placed) == 0 && QX_SameFilePath(placed, path);
    if (!samePlaced && !QX_AskToPlaceSavedFile())
        return 0;
    if (!AcquireDurUvivozSuite() || !sKelvraDurUvivozSuite->PlaceBoxFile)
        return 0;
    // The drawing goes only once the saved design stands in its place: a
    // file that could not be placed leaves the hand-drawn design as it was.
    if (ASErr placing = sKelvraDurUvivozSuite->PlaceBoxFile(path))
        return placing;
    return cad.DeleteSelectedUntaggedArt();
}

bool QX_CrevoFoldSelection::FoldAndSave(FoldSession* session, bool selectionMode, bool fromPlacedFile,
                                        char* path, size_t size)
{
    QX_FoldDlg* wizard = new QX_FoldDlg(&context, session, selectionMode);
    for (;;) {
        if (wizard->cancelled) {
            delete wizard;
            return false;
        }
        if (saver.SaveBoxFileAs(path, size, fromPlacedFile) == 0) {
            QX_SetHostCursor(plugin, kQX_WaitCursorID);
            const ASErr written = saver.WriteFoldSessionToBoxFile(path, session);
            QX_SetHostCursor(plugin, kQX_ArrowCursorID);
            if (written == 0) {
                delete wizard;
                return true;
            }
        }
        // Save As cancelled or the write refused: back to the wizard, which
        // opens on the session as the user left it.
        QX_FoldDlg* again = new QX_FoldDlg(wizard);
        delete wizard;
        wizard = again;
    }
}
