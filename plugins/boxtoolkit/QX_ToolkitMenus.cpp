// The toolkit's menu items; see QX_ToolkitMenus.h.
#include "plugins/boxtoolkit/QX_ToolkitMenus.h"

#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"
#include "plugins/boxtoolkit/QX_CrevoPlugin.h"
#include "plugins/shared/IsBoxFile.h"

namespace {

// Paths as the data layer stores them.
constexpr size_t kDesignPathSize = 1024;

}  // namespace

// Returns 1 without reaching the host when the item has no handle or the menu suite is missing.
// The constructors here ignore the result, so a shortcut that cannot be set does not stop the item
// from being made.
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
    // Made in the constructor and owned by this object alone.
    delete cadDocument;
}

ASErr QX_FoldMvdMenu::Update(AIMenuMessage*)
{
    char path[kDesignPathSize];
    ASErr error = cadDocument->GetDesignPath(path, sizeof path);
    // path has no initial value, so the error test must stand first: on failure && skips
    // IsBoxFile, and the item is disabled before the error is returned.
    bool enabled = error == 0 && IsBoxFile(GetPlugin(), path);
    if (fHandle && sAIMenu) {
        if (enabled)
            sAIMenu->EnableItem(fHandle);
        else
            sAIMenu->DisableItem(fHandle);
    }
    return error;
}

QX_CreateBoxMenu::QX_CreateBoxMenu(QXW_AIPlugin* plugin)
    : QXW_AIMenu(plugin, kCrevoActionsGroup, "Create Basic Box...", 1)
{
    QX_SetMenuCommand(this, 'Z', kAIMenuShiftModifier | kAIMenuOptionModifier | kAIMenuControlModifier);
}

ASErr QX_CreateBoxMenu::Update(AIMenuMessage*)
{
    // Reports success and leaves the item's enabled state as it is.
    return 0;
}

QX_CheckAndFoldMenu::QX_CheckAndFoldMenu(QXW_AIPlugin* plugin)
    : QXW_AIMenu(plugin, kCrevoFamilyGroup, "Show Plyview 3D Make", 1)
{
    QX_SetMenuCommand(this, '1', kAIMenuOptionModifier);
}
