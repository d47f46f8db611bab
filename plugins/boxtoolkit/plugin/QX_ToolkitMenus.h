// The toolkit's three menu items: "Fold Plyview 3D Box File..." and "Create
// Basic Box..." in the family's "Actions" group, and the check-and-fold
// palette's show/hide item in the family group. Each carries its command
// key; the fold item is enabled only while the document's placed design is
// a box design file. The fold and create commands (also the fold suite's
// entries, which call them without a message) end alike: the user names a
// box design file, the folded design is written to it, and the import
// plug-in places it in the document (or opens it when there is none).
#pragma once

#include "framework/plugin/QXW_AIMenu.h"

class QX_CadExport;
class ToolkitControl;

// The family's menu groups.
#define kCrevoFamilyGroup "Kelvra Plyview 3D RV"
#define kCrevoActionsGroup "Actions"

class QX_FoldMvdMenu : public QXW_AIMenu {
public:
    QX_FoldMvdMenu(QXW_AIPlugin* plugin, ToolkitControl* toolkit);
    ~QX_FoldMvdMenu() override;
    ASErr Update(AIMenuMessage* message) override;
    // Folds the placed box design file in the fold wizard and saves it: 0,
    // the error of reading the placed path, or 1 when the file does not
    // open.
    ASErr Go(AIMenuMessage* message) override;

private:
    QX_CadExport* cadDocument;
    ToolkitControl* toolkit;  // not owned
};

class QX_CreateBoxMenu : public QXW_AIMenu {
public:
    QX_CreateBoxMenu(QXW_AIPlugin* plugin, ToolkitControl* toolkit);
    // Always enabled, with or without a document.
    ASErr Update(AIMenuMessage* message) override;
    // Creates a basic box in the Create Basic Box dialog and saves it: 0,
    // 1 when the write failed, or the error of asking for the document.
    ASErr Go(AIMenuMessage* message) override;

private:
    ToolkitControl* toolkit;  // not owned
};

#define kCheckAndFoldShowText "Show Plyview 3D Make"
#define kCheckAndFoldHideText "Hide Plyview 3D Make"

class QX_CheckAndFoldMenu : public QXW_AIMenu {
public:
    QX_CheckAndFoldMenu(QXW_AIPlugin* plugin, ToolkitControl* toolkit);
    // The item reads "Hide ..." while the palette is shown.
    ASErr Update(AIMenuMessage* message) override;
    // Shows the palette when it is hidden, hides it when it is shown.
    ASErr Go(AIMenuMessage* message) override;

private:
    ToolkitControl* toolkit;  // not owned
};

// Gives the item its command key: the character with the modifier bits
// (1 Shift, 2 Option, 4 Control; Command is implied).
ASErr QX_SetMenuCommand(QXW_AIMenu* menu, char key, int16_t modifiers);
