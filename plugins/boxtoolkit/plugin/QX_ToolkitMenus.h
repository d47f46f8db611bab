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

class QX_CadDocument;

class QX_FoldMvdMenu : public QXW_AIMenu {
public:
    explicit QX_FoldMvdMenu(QXW_AIPlugin* plugin);
    ~QX_FoldMvdMenu() override;
    ASErr Update(AIMenuMessage* message) override;
    // Folds the placed box design file in the fold wizard and saves it: 0,
    // the error of reading the placed path, or 1 when the file does not
    // open.
    ASErr Go(AIMenuMessage* message) override;

private:
    QX_CadDocument* cadDocument;
};

class QX_CreateBoxMenu : public QXW_AIMenu {
public:
    explicit QX_CreateBoxMenu(QXW_AIPlugin* plugin);
    // Always enabled, with or without a document.
    ASErr Update(AIMenuMessage* message) override;
    // Creates a basic box in the Create Basic Box dialog and saves it: 0,
    // 1 when the write failed, or the error of asking for the document.
    ASErr Go(AIMenuMessage* message) override;
};

#define kCheckAndFoldShowText "Show Plyview 3D Make"
#define kCheckAndFoldHideText "Hide Plyview 3D Make"

class QX_CheckAndFoldMenu : public QXW_AIMenu {
public:
    explicit QX_CheckAndFoldMenu(QXW_AIPlugin* plugin);
    // The item reads "Hide ..." while the palette is shown.
    ASErr Update(AIMenuMessage* message) override;
    // Shows the palette when it is hidden, hides it when it is shown.
    ASErr Go(AIMenuMessage* message) override;
};

// The host's predefined wait and arrow cursors.
constexpr int32_t kQX_WaitCursorID = -3;
constexpr int32_t kQX_ArrowCursorID = -4;
void QX_SetHostCursor(QXW_AIPlugin* plugin, int32_t cursor);
// Whether two paths name the same file: compared exactly once resolved, as
// given when either cannot be resolved.
bool QX_SameFilePath(const char* a, const char* b);
// The question before a saved file replaces the document's placed design;
// true for "Yes". Without user interaction the answer is "No".
bool QX_AskToPlaceSavedFile();

// Gives the item its command key: the character with the modifier bits
// (1 Shift, 2 Option, 4 Control; Command is implied).
ASErr QX_SetMenuCommand(QXW_AIMenu* menu, char key, int16_t modifiers);
