#include "framework/dialogs/QXW_AIHelpMenu.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "designlib/runtime/loc.h"
#include "designlib/runtime/sys.h"
#include "framework/dialogs/JQADM_CriticalMessageDialog.h"
#include "framework/plugin/QXW_AIPlugin.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_HostVersion.h"
#include "framework/plugin/QXW_Resources.h"
#include "platform/system/launch.h"

namespace {

const char kCannotFind[] = "The application cannot find help files.";
const char kCannotOpen[] = "The application cannot open web browser.";
const char kHome[] = "home.htm";

bool StartsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

void ShowHelpError(const char* error)
{
    // The box asks the host itself whether a user is there to see it.
    JQADM_CriticalMessageDialog box("Tabrix Help", true, error, true, nullptr, "OK", false);
}

}  // namespace

QXW_AIHelpMenu::QXW_AIHelpMenu(QXW_AIPlugin* plugin, const char* group, const char* itemName, int32_t options,
                               const char* target)
    : QXW_AIMenu(plugin, group, itemName, options), fTarget()
{
    snprintf(fTarget, sizeof fTarget, "%s", target ? target : "");
}

QXW_AIHelpMenu::~QXW_AIHelpMenu()
{}

ASErr QXW_AIHelpMenu::Go(AIMenuMessage*)
{
    // Every plug-in of the family sets the one process-wide path to its own
    // resources; the help pages are this plug-in's.
    if (fPlugin)
        SetLocalePath(fPlugin->GetResourcesPath());

    if (StartsWithNoCase(fTarget, "http://") || StartsWithNoCase(fTarget, "https://")) {
        if (fPlugin)
            fPlugin->RequireSuite(kAIURLSuite);
        if (!sAIURL || !sAIURL->OpenURL(fTarget))
            ShowHelpError(kCannotOpen);
        return 0;
    }

    const bool relative = fTarget[0] && StartsWithNoCase(fTarget, "../") && fTarget[3] != '.';
    std::string folder = "help";
    if (relative) {
        folder = fTarget + 3;
        size_t slash = folder.rfind('/');
        if (slash != std::string::npos)
            folder.erase(slash);
    }
    char* found = locFindPath(folder.c_str());
    if (!found) {
        ShowHelpError(kCannotFind);
        return 0;
    }
    std::string candidate = std::string(found) + "/" + kHome;
    free(found);
    if (fTarget[0] && !relative) {
        const char* page = fTarget;
        while (*page == '\\' || *page == ':' || *page == '/')
            ++page;
        candidate.replace(candidate.size() - strlen(kHome), strlen(kHome), page);
    }
    // A path cut to the buffer would name another file: never opened.
    if (candidate.size() >= kQXW_HelpTargetSize) {
        ShowHelpError(kCannotFind);
        return 0;
    }
    FILE* file = fopen(candidate.c_str(), "r");
    if (!file) {
        ShowHelpError(kCannotFind);
        return 0;
    }
    fclose(file);

    FileRef ref;
    int error = sysPathToRef(candidate.c_str(), &ref);
    if (!error)
        error = launchFile(ref.path);
    if (error) {
        ShowHelpError(kCannotOpen);
        return error;
    }
    return 0;
}

ASErr QXW_AIHelpMenu::AddHelpMenu(QXW_AIPlugin* plugin, const char* group, const char* item, const char* target)
{
    if (!plugin || !group || !item)
        return kSPBadParameterError;
        // The item lands in the alias-resolved group, so that is where another
        // plug-in's item is looked for.
#if KV_HOST_VERSION == 15
    const std::string hostGroup = QXW_ResolveMenuGroup(group);
#else
    const std::string hostGroup = group;
#endif
    plugin->RequireSuite(kAIMenuSuite);
    plugin->RequireSuite(kAIUnicodeStringSuite);
    if (QXW_MenuItemExists(item, hostGroup.c_str()))
        return 0;
    QXW_EnsureMenuGroup(plugin->GetPluginRef(), group, "Help Menu", 1);
    auto* help = new QXW_AIHelpMenu(plugin, group, item, 0, target);
    ASErr error = plugin->AddMenu(help);
    if (error)
        delete help;
    return error;
}
