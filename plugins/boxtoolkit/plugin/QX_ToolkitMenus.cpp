// The toolkit's menu items; see QX_ToolkitMenus.h.
#include "plugins/boxtoolkit/plugin/QX_ToolkitMenus.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/boxtoolkit/ui/QX_CadExport.h"
#include "plugins/boxtoolkit/ui/CrevoPartnerSuites.h"
#include "designlib/boxfile/boxkey.h"
#include "designlib/fold/foldiface.h"
#include "framework/dialogs/JQADM_Alerts.h"
#include "plugins/boxtoolkit/ui/QX_CheckAndFoldDialog.h"
#include "plugins/boxtoolkit/ui/QX_CreateBoxDlg.h"
#include "plugins/boxtoolkit/ui/QX_FoldDlg.h"
#include "plugins/boxtoolkit/plugin/ToolkitControl.h"
#include "plugins/boxtoolkit/ui/QX_CrevoFoldSelection.h"
#include "plugins/boxtoolkit/ui/QX_CrevoSave.h"
#include "plugins/boxtoolkit/ui/SavedFilePlacing.h"
#include "plugins/shared/IsBoxFile.h"

namespace {

// Paths as the data layer stores them.
constexpr size_t kDesignPathSize = 1024;

}  // namespace

ASErr QX_SetMenuCommand(QXW_AIMenu* menu, char key, int16_t modifiers)
{
    if (!menu->GetHandle() || !sAIMenu)
        return 1;
    return sAIMenu->SetItemCmd(menu->GetHandle(), key, modifiers);
}

QX_FoldMvdMenu::QX_FoldMvdMenu(QXW_AIPlugin* plugin, ToolkitControl* toolkit)
    : QXW_AIMenu(plugin, kCrevoActionsGroup, "Fold Plyview 3D Box File...", 1),
      cadDocument(new QX_CadExport), toolkit(toolkit)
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
    if (!toolkit->GetFolding().FoldAndSave(&session, false, true, path, sizeof path))
        return 0;
    if (!QX_SameFilePath(path, placed) && !QX_AskToPlaceSavedFile())
        return 0;
    if (AcquireDurUvivozSuite())
        sKelvraDurUvivozSuite->PlaceBoxFile(path);
    return 0;
}

QX_CreateBoxMenu::QX_CreateBoxMenu(QXW_AIPlugin* plugin, ToolkitControl* toolkit)
    : QXW_AIMenu(plugin, kCrevoActionsGroup, "Create Basic Box...", 1), toolkit(toolkit)
{
    QX_SetMenuCommand(this, 'Z', kAIMenuShiftModifier | kAIMenuOptionModifier | kAIMenuControlModifier);
}

ASErr QX_CreateBoxMenu::Update(AIMenuMessage*)
{
    return 0;
}

ASErr QX_CreateBoxMenu::Go(AIMenuMessage*)
{
    QXW_AIPlugin* plugin = GetPlugin();
    QX_CreateBoxDlg* dialog = new QX_CreateBoxDlg();
    if (dialog->cancelled) {
        delete dialog;
        return 0;
    }
    char path[kCrevoPathSize];
    if (toolkit->GetSaver().SaveBoxFileAs(path, sizeof path, false) == 1) {
        delete dialog;
        return 0;
    }
    QX_SetHostCursor(plugin, kQX_WaitCursorID);
    if (toolkit->GetSaver().WriteFoldSessionToBoxFile(path, &dialog->session) != 0) {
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
        QX_CadExport cad;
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

QX_CheckAndFoldMenu::QX_CheckAndFoldMenu(QXW_AIPlugin* plugin, ToolkitControl* toolkit)
    : QXW_AIMenu(plugin, kCrevoFamilyGroup, kCheckAndFoldShowText, 1), toolkit(toolkit)
{
    QX_SetMenuCommand(this, '1', kAIMenuOptionModifier);
}

ASErr QX_CheckAndFoldMenu::Update(AIMenuMessage*)
{
    QX_CheckAndFoldDialog* palette = toolkit ? toolkit->GetCheckAndFoldPalette() : nullptr;
    if (palette && palette->HasControls())
        SetItemText(palette->IsVisible() ? kCheckAndFoldHideText : kCheckAndFoldShowText);
    return 0;
}

ASErr QX_CheckAndFoldMenu::Go(AIMenuMessage*)
{
    QX_CheckAndFoldDialog* palette = toolkit ? toolkit->GetCheckAndFoldPalette() : nullptr;
    if (palette && palette->HasControls())
        palette->Show(!palette->IsVisible());
    return 0;
}
