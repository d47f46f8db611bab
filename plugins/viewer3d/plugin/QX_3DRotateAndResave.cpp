// The rotate-and-resave check: after the user saved a document while it
// was turned for the 3D preview, offers to turn it back and save it again
// so that the stored file keeps its own orientation. The check follows the
// current document and asks at most once per save.
#include <sys/stat.h>

#include "framework/dialogs/JQADM_Alerts.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_FileDialogs.h"
#include "framework/plugin/QX_CadDocument.h"
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"
#include "plugins/viewer3d/plugin/QX_3DMvdTimers.h"
#include "plugins/viewer3d/plugin/QX_3DRotateAndResaveTimer.h"

#define kQX3DResaveQuestion                                                                                  \
    "You have saved the file while it was rotated.  Do you want to resave the file unrotated?"

ASErr QX_3DMvdPlugin::CheckRotateAndResave()
{
    if (!sAIDocument)
        return kSPSuiteNotFoundError;
    AIDocumentHandle document = nullptr;
    if (ASErr error = sAIDocument->GetDocument(&document)) {
        lastDocument = nullptr;
        return error;
    }
    char path[kQX3DPathSize];
    if (ASErr error = QXW_GetDocumentPath(path, sizeof path))
        return error;
    struct stat info {};
    const bool exists = path[0] != '\0' && stat(path, &info) == 0;
    if (document != lastDocument) {
        lastDocument = document;
        if (exists)
            lastSaveTime = info.st_mtime;
        return 0;
    }
    if (!exists || info.st_mtime <= lastSaveTime)
        return 0;
    int32_t rotation = 0;
    if (ASErr error = QX_CadDocument::GetPreviewRotate(&rotation))
        return error;
    lastSaveTime = info.st_mtime;
    if (rotation <= 0)
        return 0;
    if (JQADM_YesNoAlert(kQX3DResaveQuestion) == 1 && rotateAndResaveTimer)
        QX_3DSetTimerActive(rotateAndResaveTimer, true);
    return 0;
}
