// The help item: opens the plug-in's localised help pages or a web page.
// Its errors are shown in the critical message box, hence its place among
// the dialogs.
#pragma once

#include "framework/plugin/QXW_AIMenu.h"

// Room for the help target and for the page path built from it.
constexpr size_t kQXW_HelpTargetSize = 1024;

class QXW_AIHelpMenu : public QXW_AIMenu {
public:
    // Target: "http://..." or "https://...", a page name relative to the
    // localised "help" folder, "../<folder>/..." for the home page of another
    // localised folder, or empty for the help home page. Longer targets are cut.
    QXW_AIHelpMenu(QXW_AIPlugin* plugin, const char* group, const char* itemName, int32_t options,
                   const char* target);
    ~QXW_AIHelpMenu() override;

    ASErr Go(AIMenuMessage* message) override;

    const char* GetTarget() const { return fTarget; }

    // Adds the help item `item` (target: a web address, a page of the
    // localised help folder, or none) of the plug-in to the help group, made
    // under "Help Menu" when missing; nothing when the group already holds
    // such an item.
    static ASErr AddHelpMenu(QXW_AIPlugin* plugin, const char* group, const char* item, const char* target);

private:
    char fTarget[kQXW_HelpTargetSize];
};
