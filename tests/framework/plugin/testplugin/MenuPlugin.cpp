// KvMenuA and KvMenuB: two members of one product family, made from this one
// source, that share the family's menu groups. Each ensures the family group
// under "Tool Palettes" with "Actions" below it, adds a command named after
// itself into "Actions" and asks for the family's help item, so that a host
// with both shows one group each and one help item.
#include "designlib/runtime/loc.h"
#include "framework/dialogs/QXW_AIHelpMenu.h"
#include "framework/plugin/QXW_AIHandler.h"
#include "framework/plugin/QXW_AIMenu.h"
#include "framework/plugin/QXW_AIPlugin.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_PluginEntry.h"

#ifndef KV_MENU_PLUGIN_NAME
#error "KV_MENU_PLUGIN_NAME names the family member"
#endif

namespace {

constexpr ASErr kCommandResult = kvFourCC("Cmd!");
const char kFamilyGroup[] = "Kelvra Plyview 3D RV";

class Command : public QXW_AIMenu {
public:
    Command(QXW_AIPlugin* plugin, const char* name) : QXW_AIMenu(plugin, "Actions", name, 0) {}
    // Answers a code of its own so the host sees which plug-in was reached.
    ASErr Go(AIMenuMessage*) override { return kCommandResult; }
};

class MenuPlugin : public QXW_AIPlugin {
public:
    explicit MenuPlugin(SPMessageData* message) : QXW_AIPlugin(message)
    {
        for (const char* name : {kSPBasicSuite, kAIMenuSuite, kAIUnicodeStringSuite, kAIFoldersSuite})
            RequireSuite(name);
        SetStartupError(AcquireSuites());
    }
    // Every item it registered, the help item among them, while the menu
    // container still exists: each one's destructor clears its own slot.
    ASErr OnApplicationShutdown() override
    {
        QXW_AIMenuHandler* menus = GetMenuHandler();
        for (int32_t i = 0; menus && i < menus->Count(); ++i)
            delete menus->Slot(i);
        fCommand = nullptr;
        // The item texts loaded the translation tables; they go with the
        // bundle, which the host unloads next.
        locReset();
        return 0;
    }

    ASErr OnApplicationStarted() override
    {
        if (fCommand)
            return 0;
        QXW_EnsureMenuGroup(GetPluginRef(), kFamilyGroup, nullptr, 0);
        QXW_EnsureMenuGroup(GetPluginRef(), "Actions", kFamilyGroup, 0);
        fCommand = new Command(this, KV_MENU_PLUGIN_NAME " Command");
        AddMenu(fCommand);
        return QXW_AIHelpMenu::AddHelpMenu(this, "Kelvra Plyview 3D RV ", "User Guide", "");
    }

private:
    Command* fCommand = nullptr;
};

}  // namespace

QXW_AIPlugin* CreatePluginObject(SPMessageData* message)
{
    return new MenuPlugin(message);
}
