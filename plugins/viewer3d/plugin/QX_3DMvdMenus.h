// The viewer's menu items: show or hide the 3D view palette, refresh its
// textures, export, and the two distribution items. Each forwards to the
// palette or the distribution manager and is enabled only while the
// current document has a model.
#pragma once

#include "framework/plugin/QXW_AIMenu.h"

class ViewerControl;

// The viewer's menu groups: its own family group under the host's tool
// palettes, and its actions group inside that.
#define kQX3DFamilyGroup "Kelvra Plyview 3D RV"
#define kQX3DActionsGroup "Actions"
#define kQX3DToolPalettesGroup "Tool Palettes"
#define kQX3DHelpMenuGroup "Help Menu"

#define kQX3DShowText "Show Plyview 3D View"
#define kQX3DHideText "Hide Plyview 3D View"
#define kQX3DRefreshText "Refresh Plyview 3D View"
#define kQX3DDistributeText "Distribute Selection"
#define kQX3DUpdateCopiesText "Update Copies"
#define kQX3DUndistributeText "Undistribute"
#define kQX3DExportText "Export..."

// Sets the item's command key (modifier kAIMenuOptionModifier ...).
ASErr QX_3DSetMenuCommand(QXW_AIMenu* menu, char key, int16_t modifiers);
// Enables or disables the item.
void QX_3DEnableMenu(QXW_AIMenu* menu, bool enabled);

class QX_3DMenu : public QXW_AIMenu {
public:
    QX_3DMenu(QXW_AIPlugin* plugin, ViewerControl* viewer, const char* group, const char* text);

protected:
    ViewerControl* Viewer() const { return viewer; }

private:
    ViewerControl* viewer;  // not owned
};

class QX_ActionMenu : public QX_3DMenu {
public:
    QX_ActionMenu(QXW_AIPlugin* plugin, ViewerControl* viewer);
    ASErr Go(AIMenuMessage* message) override;
    ASErr Update(AIMenuMessage* message) override;
};

class QX_RefreshMenu : public QX_3DMenu {
public:
    QX_RefreshMenu(QXW_AIPlugin* plugin, ViewerControl* viewer);
    ASErr Go(AIMenuMessage* message) override;
    ASErr Update(AIMenuMessage* message) override;
};

class QX_ExportMenu : public QX_3DMenu {
public:
    QX_ExportMenu(QXW_AIPlugin* plugin, ViewerControl* viewer);
    ASErr Go(AIMenuMessage* message) override;
    ASErr Update(AIMenuMessage* message) override;
};

// "Distribute Selection", which reads "Update Copies" while the selection
// holds distributed art, and "Undistribute", enabled only then.
class QX_DistributeMenu : public QX_3DMenu {
public:
    QX_DistributeMenu(QXW_AIPlugin* plugin, ViewerControl* viewer);
    ASErr Go(AIMenuMessage* message) override;
    ASErr Update(AIMenuMessage* message) override;

private:
    bool selectionDistributed;
};

class QX_UndistributeMenu : public QX_3DMenu {
public:
    QX_UndistributeMenu(QXW_AIPlugin* plugin, ViewerControl* viewer);
    ASErr Go(AIMenuMessage* message) override;
    ASErr Update(AIMenuMessage* message) override;

private:
    bool selectionDistributed;
};
