// "AI Menu Suite": the host's menu items and menu groups. Items are added to
// a group by its name; a group is either one of the host's own or a submenu
// hosted by an item. Names cross this interface as C texts, item texts as
// host Unicode strings.
#pragma once

#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

#define kAIMenuSuite "AI Menu Suite"

typedef struct AIMenuGroupRec* AIMenuGroup;

struct AIMenuSuite {
    // A new item named `name` in the group named `group` (which must exist),
    // showing `text`; the low byte of `options` is kept.
    ASErr (*AddMenuItem)(SPPluginRef plugin, const char* name, const char* group, AIUnicodeStringRef text,
                         int32_t options, AIMenuItemHandle* item);
    ASErr (*SetItemText)(AIMenuItemHandle item, AIUnicodeStringRef text);
    ASErr (*CountMenuItems)(int32_t* count);
    ASErr (*GetNthMenuItem)(int32_t index, AIMenuItemHandle* item);
    // The name stays valid while the item exists.
    ASErr (*GetMenuItemName)(AIMenuItemHandle item, const char** name);
    ASErr (*GetItemMenuGroup)(AIMenuItemHandle item, AIMenuGroup* group);
    ASErr (*CountMenuGroups)(int32_t* count);
    ASErr (*GetNthMenuGroup)(int32_t index, AIMenuGroup* group);
    ASErr (*GetMenuGroupName)(AIMenuGroup group, const char** name);
    // A new group named `name` shown as the submenu of `item`.
    ASErr (*AddMenuGroupAsSubMenu)(const char* name, int32_t options, AIMenuItemHandle item,
                                   AIMenuGroup* group);
    // The item's command key: a character and modifier bits (below); the
    // Command key is always implied.
    ASErr (*SetItemCmd)(AIMenuItemHandle item, int16_t cmdChar, int16_t modifiers);
    ASErr (*EnableItem)(AIMenuItemHandle item);
    ASErr (*DisableItem)(AIMenuItemHandle item);
    ASErr (*IsItemEnabled)(AIMenuItemHandle item, ASBoolean* enabled);
};

// Modifier bits of a command key.
constexpr int16_t kAIMenuShiftModifier = 1;
constexpr int16_t kAIMenuOptionModifier = 2;
constexpr int16_t kAIMenuControlModifier = 4;
