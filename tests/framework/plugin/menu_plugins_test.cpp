// Two members of one family (KvMenuA, KvMenuB, built for each host
// generation) in one host, loaded into this process and through the
// standin-host program: the shared groups are made once, the help item is
// the first plug-in's, and a command reaches only the plug-in that added
// it. Both plug-ins translate texts and are unloaded at the end, so the
// leak checker also sees that unloading leaves nothing behind.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/hostapi/aimenu.h"
#include "platform/hostapi/messages.h"

namespace {

std::string MenuFolder(int version)
{
    return std::string(KV_MENU_PLUGINS_DIR) + "/" + std::to_string(version);
}

const char kTree[] = "group \"Tool Palettes\"\n"
                     "  item \"Kelvra Plyview 3D RV\" text \"Kelvra Plyview 3D RV\" owner "
                     "KvMenuA\n"
                     "    group \"Kelvra Plyview 3D RV\"\n"
                     "      item \"Actions\" text \"Actions\" owner KvMenuA\n"
                     "        group \"Actions\"\n"
                     "          item \"KvMenuA Command\" text \"KvMenuA Command\" owner "
                     "KvMenuA\n"
                     "          item \"KvMenuB Command\" text \"KvMenuB Command\" owner "
                     "KvMenuB\n"
                     "group \"Help Menu\"\n"
                     "  item \"Kelvra Plyview 3D RV \" text \"Kelvra Plyview 3D RV \" owner "
                     "KvMenuA\n"
                     "    group \"Kelvra Plyview 3D RV \"\n"
                     "      item \"User Guide\" text \"User Guide\" owner KvMenuA\n"
                     "group \"VantrelisWindowsMenuGroup\"\n"
                     "group \"VantrelisPreferencesMenuGroup\"\n"
                     "group \"VantrelisPluginHelpMenuGroup\"\n"
                     "group \"VantrelisHelpMenuGroup\"\n"
                     "group \"VantrelisServerPreferences\"\n";

constexpr ASErr kCommandResult = kvFourCC("Cmd!");

// The plug-ins that received menu messages after the log's first `from`
// entries, one line per message.
std::vector<std::string> MenuMessages(const standin::Host& host, size_t from)
{
    std::vector<std::string> lines;
    const auto& log = host.MessageLog();
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].caller == kAIMenuCaller)
            lines.push_back(log[i].plugin + " " + log[i].selector);
    return lines;
}

TEST(MenuPlugins, TwoFamilyMembersInOneHostInThisProcess)
{
    for (int version : {15, 14, 13}) {
        SCOPED_TRACE("host " + std::to_string(version));
        standin::Host host(version);
        std::vector<standin::LoadResult> results;
        std::string error;
        ASSERT_TRUE(host.LoadFolder(MenuFolder(version), &results, &error)) << error;
        ASSERT_EQ(2u, results.size());
        for (const standin::LoadResult& loaded : results) {
            EXPECT_EQ(0, loaded.result) << loaded.name;
            EXPECT_TRUE(loaded.loaded) << loaded.name;
        }
        EXPECT_EQ((std::vector<std::string>{"KvMenuA", "KvMenuB"}), host.Plugins());
        host.AppStarted();
        EXPECT_EQ(kTree, host.MenuTree());

        // Each command goes to its own plug-in and to no other.
        const struct {
            const char* item;
            const char* owner;
        } commands[] = {{"KvMenuB Command", "KvMenuB"}, {"KvMenuA Command", "KvMenuA"}};
        for (const auto& command : commands) {
            SCOPED_TRACE(command.item);
            AIMenuItemHandle item = host.FindMenuItem(command.item, "Actions");
            ASSERT_NE(nullptr, item);
            size_t before = host.MessageLog().size();
            EXPECT_EQ(kCommandResult, host.ChooseMenu(item));
            std::string owner = command.owner;
            EXPECT_EQ((std::vector<std::string>{owner + " AI Update", owner + " AI Go"}),
                      MenuMessages(host, before));
        }
        // Choosing changes nothing in the menus.
        EXPECT_EQ(kTree, host.MenuTree());
        for (ASErr answer : host.Quit())
            EXPECT_EQ(0, answer);
        EXPECT_TRUE(host.Plugins().empty());
    }
}

TEST(MenuPlugins, TwoFamilyMembersShareTheirGroupsOnEveryHost)
{
    for (int version : {15, 14, 13}) {
        SCOPED_TRACE("host " + std::to_string(version));
        std::string command = std::string("'") + KV_STANDIN_HOST + "' --host-version " +
                              std::to_string(version) + " '" + MenuFolder(version) + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(nullptr, pipe);
        std::string output;
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        int status = pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status)) << output;
        ASSERT_NE(std::string::npos, output.find("group \"Tool Palettes\"")) << output;
        EXPECT_NE(std::string::npos, output.find("load KvMenuA: 0\nload KvMenuB: 0\n")) << output;
        EXPECT_EQ(kTree, output.substr(output.find("group \"Tool Palettes\"")));
    }
}

}  // namespace
