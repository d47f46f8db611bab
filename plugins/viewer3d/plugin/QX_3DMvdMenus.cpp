// The viewer's menu items; see QX_3DMvdMenus.h.
#include "plugins/viewer3d/plugin/QX_3DMvdMenus.h"

#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"
#include "plugins/viewer3d/ui/QX_ArtDistributor.h"

namespace {
// Every item of the viewer is made with menu option 1.
constexpr int32_t kQX3DMenuOptions = 1;
}  // namespace

// Gives 1 when the item has no handle or the menu suite is null, so the caller can tell that no
// key was set; otherwise the suite's own result is passed on.
ASErr QX_3DSetMenuCommand(QXW_AIMenu* menu, char key, int16_t modifiers)
{
    if (!menu->GetHandle() || !sAIMenu)
        return 1;
    return sAIMenu->SetItemCmd(menu->GetHandle(), key, modifiers);
}

// With no handle or no menu suite the call does nothing and, unlike QX_3DSetMenuCommand, the
// caller is not told.
void QX_3DEnableMenu(QXW_AIMenu* menu, bool enabled)
{
    if (!menu->GetHandle() || !sAIMenu)
        return;
    if (enabled)
        sAIMenu->EnableItem(menu->GetHandle());
    else
        sAIMenu->DisableItem(menu->GetHandle());
}

QX_3DMenu::QX_3DMenu(QX_3DMvdPlugin* plugin, const char* group, const char* text)
    : QXW_AIMenu(plugin, group, text, kQX3DMenuOptions)
{}

QX_3DMvdPlugin* QX_3DMenu::Viewer() const
{
    // The cast is unchecked. It relies on fPlugin being the plug-in that the constructor handed to
    // the base class, which its parameter type limits to QX_3DMvdPlugin.
    return static_cast<QX_3DMvdPlugin*>(fPlugin);
}

// Starts with the show text; Update then sets the text to match the palette.
QX_ActionMenu::QX_ActionMenu(QX_3DMvdPlugin* plugin) : QX_3DMenu(plugin, kQX3DFamilyGroup, kQX3DShowText)
{}

ASErr QX_ActionMenu::Go(AIMenuMessage*)
{
    if (QX_ActionDlg* palette = Viewer()->GetPalette()) {
        if (palette->IsVisible())
            palette->Hide();
        else
            palette->Show();
    }
    return 0;
}

// The text names what the next Go will do: a visible palette gives the hide text, a hidden or
// absent one the show text.
ASErr QX_ActionMenu::Update(AIMenuMessage*)
{
    QX_ActionDlg* palette = Viewer()->GetPalette();
    return SetItemText(palette && palette->IsVisible() ? kQX3DHideText : kQX3DShowText);
}

QX_RefreshMenu::QX_RefreshMenu(QX_3DMvdPlugin* plugin)
    : QX_3DMenu(plugin, kQX3DActionsGroup, kQX3DRefreshText)
{}

ASErr QX_RefreshMenu::Go(AIMenuMessage*)
{
    QX_ActionDlg* palette = Viewer()->GetPalette();
    // Update enables the item on the model alone, so the palette can still be null here; the
    // command then does nothing and returns 0.
    if (Viewer()->IsModelLoaded() && palette)
        palette->UpdateTextures();
    return 0;
}

ASErr QX_RefreshMenu::Update(AIMenuMessage*)
{
    QX_3DEnableMenu(this, Viewer()->IsModelLoaded());
    return 0;
}

QX_ExportMenu::QX_ExportMenu(QX_3DMvdPlugin* plugin) : QX_3DMenu(plugin, kQX3DActionsGroup, kQX3DExportText)
{}

ASErr QX_ExportMenu::Go(AIMenuMessage*)
{
    QX_ActionDlg* palette = Viewer()->GetPalette();
    // The palette is tested here because Update looks only at the model.
    if (Viewer()->IsModelLoaded() && palette)
        palette->Export();
    return 0;
}

ASErr QX_ExportMenu::Update(AIMenuMessage*)
{
    QX_3DEnableMenu(this, Viewer()->IsModelLoaded());
    return 0;
}

// The starting text and the false flag agree: both stand for a selection without distributed art.
QX_DistributeMenu::QX_DistributeMenu(QX_3DMvdPlugin* plugin)
    : QX_3DMenu(plugin, kQX3DActionsGroup, kQX3DDistributeText), selectionDistributed(false)
{}

ASErr QX_DistributeMenu::Go(AIMenuMessage*)
{
    QX_ArtDistributor* distributor = Viewer()->GetDistributor();
    if (!Viewer()->IsModelLoaded() || !distributor)
        return 0;
    // The selection is tested again, so the choice between the two commands does not rest on what
    // the last Update saw.
    const ASErr tested = distributor->SelectionHasDistribution(&selectionDistributed);
    // A failed test counts as not distributed, whatever the call left in the flag. Distribute then
    // runs, and the test's error is still returned at the end.
    if (tested)
        selectionDistributed = false;
    // The commands' own results are the user's business: they have told
    // him what went wrong.
    if (selectionDistributed)
        distributor->UpdateCopies();
    else
        distributor->Distribute();
    QX_ActionDlg* palette = Viewer()->GetPalette();
    if (palette && palette->IsVisible())
        palette->UpdateTextures();
    return tested;
}

ASErr QX_DistributeMenu::Update(AIMenuMessage*)
{
    QX_ArtDistributor* distributor = Viewer()->GetDistributor();
    if (!Viewer()->IsModelLoaded() || !distributor) {
        // The text stays as it was; only the enabled state changes.
        QX_3DEnableMenu(this, false);
        return 0;
    }
    QX_3DEnableMenu(this, true);
    const ASErr tested = distributor->SelectionHasDistribution(&selectionDistributed);
    if (tested)
        selectionDistributed = false;
    // Go chooses by the same test and the same fallback, so for an unchanged selection the text
    // matches the command that will run.
    SetItemText(selectionDistributed ? kQX3DUpdateCopiesText : kQX3DDistributeText);
    return tested;
}

QX_UndistributeMenu::QX_UndistributeMenu(QX_3DMvdPlugin* plugin)
    : QX_3DMenu(plugin, kQX3DActionsGroup, kQX3DUndistributeText), selectionDistributed(false)
{}

ASErr QX_UndistributeMenu::Go(AIMenuMessage*)
{
    QX_ArtDistributor* distributor = Viewer()->GetDistributor();
    if (!Viewer()->IsModelLoaded() || !distributor)
        return 0;
    const ASErr tested = distributor->SelectionHasDistribution(&selectionDistributed);
    // Unlike in QX_DistributeMenu, an error ends the command here, before Undistribute is called.
    if (tested) {
        selectionDistributed = false;
        return tested;
    }
    if (!selectionDistributed)
        return 0;
    distributor->Undistribute();
    QX_ActionDlg* palette = Viewer()->GetPalette();
    if (palette && palette->IsVisible()) {
        // Both palette updates come after Undistribute, so they work from its outcome; a hidden
        // palette gets neither.
        palette->UpdateTextures();
        palette->UpdateDistributionState();
    }
    return 0;
}

ASErr QX_UndistributeMenu::Update(AIMenuMessage*)
{
    QX_ArtDistributor* distributor = Viewer()->GetDistributor();
    if (!Viewer()->IsModelLoaded() || !distributor) {
        QX_3DEnableMenu(this, false);
        return 0;
    }
    const ASErr tested = distributor->SelectionHasDistribution(&selectionDistributed);
    if (tested)
        selectionDistributed = false;
    // After a failed test the flag is false, so the item is disabled as well as the error
    // returned.
    QX_3DEnableMenu(this, selectionDistributed);
    return tested;
}
