// The toolkit's menu items; see QX_ToolkitMenus.h.
#include "plugins/boxtoolkit/plugin/QX_ToolkitMenus.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "framework/dialogs/JQADM_MessageDialog.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/admkit/admkit.h"
#include "plugins/boxtoolkit/ui/CrevoPartnerSuites.h"
#include "designlib/boxfile/boxkey.h"
#include "designlib/fold/foldiface.h"
#include "framework/dialogs/JQADM_Alerts.h"
#include "plugins/boxtoolkit/ui/QX_CheckAndFoldDialog.h"
#include "plugins/boxtoolkit/ui/QX_CreateBoxDlg.h"
#include "plugins/boxtoolkit/ui/QX_FoldDlg.h"
#include "plugins/boxtoolkit/plugin/QX_CrevoPlugin.h"
#include "plugins/shared/IsBoxFile.h"

namespace {

// Paths as the data layer stores them.
constexpr size_t kDesignPathSize = 1024;

}  // namespace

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

ASErr QX_SetMenuCommand(QXW_AIMenu* menu, char key, int16_t modifiers)
{
    if (!menu->GetHandle() || !sAIMenu)
        return 1;
    return sAIMenu->SetItemCmd(menu->GetHandle(), key, modifiers);
}

QX_FoldMvdMenu::QX_FoldMvdMenu(QXW_AIPlugin* plugin)
    : QXW_AIMenu(plugin, kCrevoActionsGroup, "Fold Plyview 3D Box File...", 1),
      cadDocument(new QX_CadDocument)
{
    QX_SetMenuCommand(this, '9', kAIMenuOptionModifier);
}

QX_FoldMvdMenu::~QX_FoldMvdMenu()
{
    delete cadDocument;
}

ASErr QX_FoldMvdMenu::Update(AIMenuMessage*)
{
    char path[kDesignPathSize];
    ASErr error = cadDocument->GetDesignPath(path, sizeof path);
    bool enabled = error == 0 && IsBoxFile(GetPlugin(), path);
    if (fHandle && sAIMenu) {
        if (enabled)
            sAIMenu->EnableItem(fHandle);
        else
            sAIMenu->DisableItem(fHandle);
    }
    return error;
}

ASErr QX_FoldMvdMenu::Go(AIMenuMessage*)
{
    QX_CrevoPlugin* plugin = static_cast<QX_CrevoPlugin*>(GetPlugin());
    FoldSession session;
    foldInit(&session);
    const QX_FoldSessionRelease release{&session};

    char placed[kDesignPathSize];
    if (ASErr error = cadDocument->GetDesignPath(placed, sizeof placed)) {
        JQADM_MessageAlert("There is no Plyview 3D box file loaded in the current document.");
        return error;
    }
    if (foldOpen(&session, BOX_DESIGN_KEY, placed) != 1) {
        JQADM_MessageAlert("Failed to open %s.", placed);
        return 1;
    }
    char path[kCrevoPathSize];
    if (!plugin->FoldAndSave(&session, false, true, path, sizeof path))
        return 0;
    if (!QX_SameFilePath(path, placed) && !QX_AskToPlaceSavedFile())
        return 0;
    if (AcquireDurUvivozSuite())
        sKelvraDurUvivozSuite->PlaceBoxFile(path);
    return 0;
}

QX_CreateBoxMenu::QX_CreateBoxMenu(QXW_AIPlugin* plugin)
    : QXW_AIMenu(plugin, kCrevoActionsGroup, "Create Basic Box...", 1)
{
    QX_SetMenuCommand(this, 'Z', kAIMenuShiftModifier | kAIMenuOptionModifier | kAIMenuControlModifier);
}

ASErr QX_CreateBoxMenu::Update(AIMenuMessage*)
{
    return 0;
}

ASErr QX_CreateBoxMenu::Go(AIMenuMessage*)
{
    QX_CrevoPlugin* plugin = static_cast<QX_CrevoPlugin*>(GetPlugin());
    QX_CreateBoxDlg* dialog = new QX_CreateBoxDlg();
    if (dialog->cancelled) {
        delete dialog;
        return 0;
    }
    char path[kCrevoPathSize];
    if (plugin->SaveBoxFileAs(path, sizeof path, false) == 1) {
        delete dialog;
        return 0;
    }
    QX_SetHostCursor(plugin, kQX_WaitCursorID);
    if (plugin->WriteFoldSessionToBoxFile(path, &dialog->session) != 0) {
        QX_SetHostCursor(plugin, kQX_ArrowCursorID);
        delete dialog;
        return 1;
    }
    QX_SetHostCursor(plugin, kQX_ArrowCursorID);

    AIDocumentHandle document = nullptr;
    ASErr error = sAIDocument ? sAIDocument->GetDocument(&document) : kSPBadParameterError;
    // No document open is the other ordinary case, not a failure: the file
    // is opened as a new document and the command has succeeded.
    if (error == kAINoDocumentError) {
        error = 0;
        document = nullptr;
    }
    if (error != 0) {
        delete dialog;
        return error;
    }
    if (document) {
        QX_CadDocument cad;
        char placed[kDesignPathSize];
        const bool samePlaced =
            cad.HasCadArt() && cad.GetDesignPath(placed, sizeof placed) == 0 && QX_SameFilePath(placed, path);
        if (samePlaced || QX_AskToPlaceSavedFile()) {
            if (AcquireDurUvivozSuite())
                sKelvraDurUvivozSuite->PlaceBoxFile(path);
        }
    } else if (AcquireDurUvivozSuite()) {
        sKelvraDurUvivozSuite->OpenBoxFile(path);
    }
    delete dialog;
    return 0;
}

QX_CheckAndFoldMenu::QX_CheckAndFoldMenu(QXW_AIPlugin* plugin)
    : QXW_AIMenu(plugin, kCrevoFamilyGroup, kCheckAndFoldShowText, 1)
{
    QX_SetMenuCommand(this, '1', kAIMenuOptionModifier);
}

ASErr QX_CheckAndFoldMenu::Update(AIMenuMessage*)
{
    QX_CrevoPlugin* plugin = static_cast<QX_CrevoPlugin*>(GetPlugin());
    QX_CheckAndFoldDialog* palette = plugin ? plugin->GetCheckAndFoldPalette() : nullptr;
    if (palette && palette->HasControls())
        SetItemText(palette->IsVisible() ? kCheckAndFoldHideText : kCheckAndFoldShowText);
    return 0;
}

ASErr QX_CheckAndFoldMenu::Go(AIMenuMessage*)
{
    QX_CrevoPlugin* plugin = static_cast<QX_CrevoPlugin*>(GetPlugin());
    QX_CheckAndFoldDialog* palette = plugin ? plugin->GetCheckAndFoldPalette() : nullptr;
    if (palette && palette->HasControls())
        palette->Show(!palette->IsVisible());
    return 0;
}
