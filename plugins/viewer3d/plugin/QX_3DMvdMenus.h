// The viewer's menu items: show or hide the 3D view palette, refresh its
// textures, export, and the two distribution items. Each forwards to the
// palette or the distribution manager and is enabled only while the
// current document has a model.
#pragma once

#include "framework/plugin/QXW_AIMenu.h"

class QX_3DMvdPlugin;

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
    QX_3DMenu(QX_3DMvdPlugin* plugin, const char* group, const char* text);

protected:
    QX_3DMvdPlugin* Viewer() const;
};

class QX_ActionMenu : public QX_3DMenu {
public:
    explicit QX_ActionMenu(QX_3DMvdPlugin* plugin);
    ASErr Go(AIMenuMessage* message) override;
    ASErr Update(AIMenuMessage* message) override;
};

class QX_RefreshMenu : public QX_3DMenu {
public:
    explicit QX_RefreshMenu(QX_3DMvdPlugin* plugin);
    ASErr Go(AIMenuMessage* message) override;
    ASErr Update(AIMenuMessage* message) override;
};

class QX_ExportMenu : public QX_3DMenu {
public:
    explicit QX_ExportMenu(QX_3DMvdPlugin* plugin);
    ASErr Go(AIMenuMessage* message) override;
    ASErr Update(AIMenuMessage* message) override;
};

// "Distribute Selection", which reads "Update Copies" while the selection
// holds distributed art, and "Undistribute", enabled only then.
class QX_DistributeMenu : public QX_3DMenu {
public:
    explicit QX_DistributeMenu(QX_3DMvdPlugin* plugin);
    ASErr Go(AIMenuMessage* message) override;
    ASErr Update(AIMenuMessage* message) override;

private:
    bool selectionDistributed;
};

class QX_UndistributeMenu : public QX_3DMenu {
public:
    explicit QX_UndistributeMenu(QX_3DMvdPlugin* plugin);
    ASErr Go(AIMenuMessage* message) override;
    ASErr Update(AIMenuMessage* message) override;

private:
    bool selectionDistributed;
};
