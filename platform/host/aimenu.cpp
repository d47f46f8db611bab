// "AI Menu Suite" of the stand-in host (versions 1008 and 1009) and its menu
// model: the host's own groups, the items plug-ins add, the groups they hang
// below their items. Names are compared byte for byte, as the host does.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/hostapi/aimenu.h"

namespace standin {
namespace {

struct MenuGroupRec;

struct MenuItemRec {
    std::string name, text;
    MenuGroupRec* group;
    SPPluginRef plugin;
    int32_t options;
    int16_t cmdChar = 0;
    int16_t modifiers = 0;
    bool enabled = true;
};

struct MenuGroupRec {
    std::string name;
    MenuItemRec* parent;  // the item showing this group as its submenu, or null
    int32_t options;
};

struct MenuModel {
    MenuModel()
    {
        for (const char* name :
             {"Tool Palettes", "Help Menu", "VantrelisWindowsMenuGroup", "VantrelisPreferencesMenuGroup",
              "VantrelisPluginHelpMenuGroup", "VantrelisHelpMenuGroup", "VantrelisServerPreferences"})
            groups.push_back(std::make_unique<MenuGroupRec>(MenuGroupRec{name, nullptr, 0}));
    }
    std::vector<std::unique_ptr<MenuItemRec>> items;
    std::vector<std::unique_ptr<MenuGroupRec>> groups;

    MenuItemRec* ItemOf(AIMenuItemHandle handle) const
    {
        for (const auto& item : items)
            if (reinterpret_cast<AIMenuItemHandle>(item.get()) == handle)
                return item.get();
        return nullptr;
    }
    MenuGroupRec* GroupOf(AIMenuGroup handle) const
    {
        for (const auto& group : groups)
            if (reinterpret_cast<AIMenuGroup>(group.get()) == handle)
                return group.get();
        return nullptr;
    }
    MenuGroupRec* GroupNamed(const std::string& name) const
    {
        for (const auto& group : groups)
            if (group->name == name)
                return group.get();
        return nullptr;
    }
};

// The model of the current host and the injected error of the call, if any.
ASErr Enter(const char* call, MenuModel** model)
{
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure(call))
        return injected;
    *model = &host->Extension<MenuModel>();
    return 0;
}

ASErr AddMenuItem(SPPluginRef plugin, const char* name, const char* group, AIUnicodeStringRef text,
                  int32_t options, AIMenuItemHandle* item)
{
    if (item)
        *item = nullptr;
    MenuModel* model = nullptr;
    if (ASErr error = Enter("AddMenuItem", &model))
        return error;
    Host& host = *Host::Current();
    std::string utf8;
    if (!item || !name || !group || !host.IsPlugin(plugin) || !ReadUnicodeString(host, text, &utf8))
        return kSPBadParameterError;
    MenuGroupRec* target = model->GroupNamed(group);
    if (!target)
        return kSPBadParameterError;
    model->items.push_back(
        std::make_unique<MenuItemRec>(MenuItemRec{name, utf8, target, plugin, options & 0xFF, 0, 0, true}));
    *item = reinterpret_cast<AIMenuItemHandle>(model->items.back().get());
    return 0;
}

ASErr SetItemText(AIMenuItemHandle item, AIUnicodeStringRef text)
{
    MenuModel* model = nullptr;
    if (ASErr error = Enter("SetItemText", &model))
        return error;
    MenuItemRec* rec = model->ItemOf(item);
    std::string utf8;
    if (!rec || !ReadUnicodeString(*Host::Current(), text, &utf8))
        return kSPBadParameterError;
    rec->text = utf8;
    return 0;
}

ASErr CountMenuItems(int32_t* count)
{
    MenuModel* model = nullptr;
    if (ASErr error = Enter("CountMenuItems", &model))
        return error;
    if (!count)
        return kSPBadParameterError;
    *count = static_cast<int32_t>(model->items.size());
    return 0;
}

ASErr GetNthMenuItem(int32_t index, AIMenuItemHandle* item)
{
    MenuModel* model = nullptr;
    if (ASErr error = Enter("GetNthMenuItem", &model))
        return error;
    if (!item || index < 0 || static_cast<size_t>(index) >= model->items.size())
        return kSPBadParameterError;
    *item = reinterpret_cast<AIMenuItemHandle>(model->items[index].get());
    return 0;
}

ASErr GetMenuItemName(AIMenuItemHandle item, const char** name)
{
    MenuModel* model = nullptr;
    if (ASErr error = Enter("GetMenuItemName", &model))
        return error;
    MenuItemRec* rec = model->ItemOf(item);
    if (!rec || !name)
        return kSPBadParameterError;
    *name = rec->name.c_str();
    return 0;
}

ASErr GetItemMenuGroup(AIMenuItemHandle item, AIMenuGroup* group)
{
    MenuModel* model = nullptr;
    if (ASErr error = Enter("GetItemMenuGroup", &model))
        return error;
    MenuItemRec* rec = model->ItemOf(item);
    if (!rec || !group)
        return kSPBadParameterError;
    *group = reinterpret_cast<AIMenuGroup>(rec->group);
    return 0;
}

ASErr CountMenuGroups(int32_t* count)
{
    MenuModel* model = nullptr;
    if (ASErr error = Enter("CountMenuGroups", &model))
        return error;
    if (!count)
        return kSPBadParameterError;
    *count = static_cast<int32_t>(model->groups.size());
    return 0;
}

ASErr GetNthMenuGroup(int32_t index, AIMenuGroup* group)
{
    MenuModel* model = nullptr;
    if (ASErr error = Enter("GetNthMenuGroup", &model))
        return error;
    if (!group || index < 0 || static_cast<size_t>(index) >= model->groups.size())
        return kSPBadParameterError;
    *group = reinterpret_cast<AIMenuGroup>(model->groups[index].get());
    return 0;
}

ASErr GetMenuGroupName(AIMenuGroup group, const char** name)
{
    MenuModel* model = nullptr;
    if (ASErr error = Enter("GetMenuGroupName", &model))
        return error;
    MenuGroupRec* rec = model->GroupOf(group);
    if (!rec || !name)
        return kSPBadParameterError;
    *name = rec->name.c_str();
    return 0;
}

ASErr AddMenuGroupAsSubMenu(const char* name, int32_t options, AIMenuItemHandle item, AIMenuGroup* group)
{
    if (group)
        *group = nullptr;
    MenuModel* model = nullptr;
    if (ASErr error = Enter("AddMenuGroupAsSubMenu", &model))
        return error;
    MenuItemRec* parent = model->ItemOf(item);
    if (!name || !parent || model->GroupNamed(name))
        return kSPBadParameterError;
    for (const auto& other : model->groups)
        if (other->parent == parent)
            return kSPBadParameterError;  // one submenu per item
    model->groups.push_back(std::make_unique<MenuGroupRec>(MenuGroupRec{name, parent, options & 0xFF}));
    if (group)
        *group = reinterpret_cast<AIMenuGroup>(model->groups.back().get());
    return 0;
}

ASErr SetItemCmd(AIMenuItemHandle item, int16_t cmdChar, int16_t modifiers)
{
    MenuModel* model = nullptr;
    if (ASErr error = Enter("SetItemCmd", &model))
        return error;
    MenuItemRec* rec = model->ItemOf(item);
    if (!rec || cmdChar <= 0x20 || cmdChar >= 0x7F || (modifiers & ~7))
        return kSPBadParameterError;
    rec->cmdChar = cmdChar;
    rec->modifiers = modifiers;
    return 0;
}

ASErr SetEnabled(const char* call, AIMenuItemHandle item, bool enabled)
{
    MenuModel* model = nullptr;
    if (ASErr error = Enter(call, &model))
        return error;
    MenuItemRec* rec = model->ItemOf(item);
    if (!rec)
        return kSPBadParameterError;
    rec->enabled = enabled;
    return 0;
}

ASErr EnableItem(AIMenuItemHandle item)
{
    return SetEnabled("EnableItem", item, true);
}

ASErr DisableItem(AIMenuItemHandle item)
{
    return SetEnabled("DisableItem", item, false);
}

ASErr IsItemEnabled(AIMenuItemHandle item, ASBoolean* enabled)
{
    MenuModel* model = nullptr;
    if (ASErr error = Enter("IsItemEnabled", &model))
        return error;
    MenuItemRec* rec = model->ItemOf(item);
    if (!rec || !enabled)
        return kSPBadParameterError;
    *enabled = rec->enabled;
    return 0;
}

const AIMenuSuite kSuite = {AddMenuItem,      SetItemText,           CountMenuItems,  GetNthMenuItem,
                            GetMenuItemName,  GetItemMenuGroup,      CountMenuGroups, GetNthMenuGroup,
                            GetMenuGroupName, AddMenuGroupAsSubMenu, SetItemCmd,      EnableItem,
                            DisableItem,      IsItemEnabled};

// The command key as the menu shows it: modifiers, then the character.
std::string CommandKeyText(const MenuItemRec& item)
{
    std::string text;
    if (item.modifiers & kAIMenuShiftModifier)
        text += "Shift ";
    if (item.modifiers & kAIMenuOptionModifier)
        text += "Option ";
    if (item.modifiers & kAIMenuControlModifier)
        text += "Control ";
    return text + static_cast<char>(item.cmdChar);
}

void DumpGroup(Host& host, const MenuModel& model, const MenuGroupRec& group, int depth,
               std::ostringstream& out)
{
    out << std::string(2 * depth, ' ') << "group \"" << group.name << "\"\n";
    for (const auto& item : model.items) {
        if (item->group != &group)
            continue;
        std::string owner = host.PluginName(item->plugin);
        out << std::string(2 * depth + 2, ' ') << "item \"" << item->name << "\" text \"" << item->text
            << "\" owner " << (owner.empty() ? "-" : owner);
        // Only items that have them show a key or a disabled state, so that
        // trees of plain items read as before.
        if (item->cmdChar)
            out << " key \"" << CommandKeyText(*item) << "\"";
        if (!item->enabled)
            out << " disabled";
        out << "\n";
        for (const auto& sub : model.groups)
            if (sub->parent == item.get())
                DumpGroup(host, model, *sub, depth + 2, out);
    }
}

}  // namespace

void InstallAIMenuSuite(Host& host)
{
    host.AddSuite(kAIMenuSuite, 1008, &kSuite);
    host.AddSuite(kAIMenuSuite, 1009, &kSuite);
}

AIMenuItemHandle Host::FindMenuItem(const std::string& name, const std::string& group)
{
    const MenuModel& model = Extension<MenuModel>();
    for (const auto& item : model.items)
        if (item->name == name && item->group->name == group)
            return reinterpret_cast<AIMenuItemHandle>(item.get());
    return nullptr;
}

ASErr Host::ChooseMenu(AIMenuItemHandle handle)
{
    MenuItemRec* item = Extension<MenuModel>().ItemOf(handle);
    if (!item)
        return kSPBadParameterError;
    std::string plugin = PluginName(item->plugin);
    if (plugin.empty())
        return kSPBadParameterError;
    AIMenuMessage update{};
    update.menuItem = handle;
    Send(plugin, kAIMenuCaller, "AI Update", &update.d);
    AIMenuMessage go{};
    go.menuItem = handle;
    return Send(plugin, kAIMenuCaller, "AI Go", &go.d);
}

bool Host::IsMenuItemEnabled(AIMenuItemHandle handle)
{
    MenuItemRec* item = Extension<MenuModel>().ItemOf(handle);
    return item && item->enabled;
}

std::string Host::MenuTree()
{
    const MenuModel& model = Extension<MenuModel>();
    std::ostringstream out;
    for (const auto& group : model.groups)
        if (!group->parent)
            DumpGroup(*this, model, *group, 0, out);
    return out.str();
}

}  // namespace standin
