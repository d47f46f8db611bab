// Saving and placing; see SavedFilePlacing.h.
#include "plugins/boxtoolkit/ui/SavedFilePlacing.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "framework/dialogs/JQADM_MessageDialog.h"
#include "framework/plugin/QXW_AIPlugin.h"
#include "platform/admkit/admkit.h"

void QX_SetHostCursor(QXW_AIPlugin* plugin, int32_t cursor)
{
    if (const ADMBasicSuite* basic = ADMKit_Basic())
        basic->SetPlatformCursor(plugin->GetPluginRef(), cursor);
}

// Compared exactly once resolved: on this system "Box.box" and "box.box"
// are two files.
bool QX_SameFilePath(const char* a, const char* b)
{
    char resolvedA[PATH_MAX], resolvedB[PATH_MAX];
    if (realpath(a, resolvedA) && realpath(b, resolvedB))
        return strcmp(resolvedA, resolvedB) == 0;
    return strcmp(a, b) == 0;
}

bool QX_AskToPlaceSavedFile()
{
    JQADM_MessageDialog question("Place this Plyview 3D box file in the document?", true,
                                 "The current Plyview 3D box file will be replaced by this saved file.", true,
                                 "Yes", "No", true);
    return question.result == 0;
}
