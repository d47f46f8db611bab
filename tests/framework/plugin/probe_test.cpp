// The KvProbe test plug-in, built for hosts 13, 14 and 15, loaded as a shared
// object into the stand-in host and run by the standin-host program.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/plugin/QXW_PluginEntry.h"
#include "platform/host/host.h"
#include "platform/hostapi/airuntime.h"
#include "platform/hostapi/aitimer.h"

namespace {

using standin::Host;
using standin::LoadResult;
using standin::SuiteEvent;

constexpr ASErr kProbeShutdownResult = kvFourCC("PbSd");

std::string ProbeFolder(int build)
{
    return std::string(KV_PROBE_PLUGINS_DIR) + "/" + std::to_string(build);
}

std::string ProbePath(int build)
{
    return ProbeFolder(build) + "/KvProbe.plugin/Contents/KvProbe.so";
}

std::vector<std::string> ObjectNames(const Host& host)
{
    std::vector<std::string> names;
    for (const auto& n : host.Notifiers())
        names.push_back("notifier " + n.name);
    for (const auto& t : host.Timers())
        names.push_back("timer " + t.name);
    for (const auto& t : host.Tools())
        names.push_back("tool " + t.name);
    for (const auto& a : host.Annotators())
        names.push_back("annotator " + a.name);
    return names;
}

std::vector<std::string> SuiteLines(const Host& host)
{
    std::vector<std::string> lines;
    for (const SuiteEvent& e : host.SuiteLog()) {
        const char* sign = e.kind == SuiteEvent::kAcquire   ? "+"
                           : e.kind == SuiteEvent::kRelease ? "-"
                                                            : "left ";
        lines.push_back(sign + e.suite + " " + std::to_string(e.version) +
                        (e.result && e.kind != SuiteEvent::kLeftover ? " failed" : ""));
    }
    return lines;
}

TEST(ProbeStartup, ResultsOfStartUp)
{
    const ASErr refusal = kvFourCC("Nope");
    struct Case {
        const char* what;
        int build, host;
        std::function<void(Host&)> arrange;
        ASErr expected;
        bool loaded;
        size_t frameworkNotifiers;  // what the plug-in object registered at construction
    };
    const Case cases[] = {
        {"build 15 in host 15", 15, 15, nullptr, 0, true, 2},
        {"build 15 in host 14", 15, 14, nullptr, kQXW_WrongHostVersion, false, 0},
        {"build 15 in host 13", 15, 13, nullptr, kQXW_WrongHostVersion, false, 0},
        {"build 14 in host 15", 14, 15, nullptr, kQXW_WrongHostVersion, false, 0},
        {"build 13 in host 14", 13, 14, nullptr, kQXW_WrongHostVersion, false, 0},
        {"build 14 in host 14", 14, 14, nullptr, 0, true, 1},
        {"build 13 in host 13", 13, 13, nullptr, 0, true, 1},
        {"Option held", 15, 15, [](Host& h) { h.HoldOption(true); }, -1, false, 0},
        {"check word not SPCk", 15, 15, [](Host& h) { h.SetStartupCheckWord(kvFourCC("SPCK")); }, 0, true, 0},
        {"runtime suite refused", 15, 15, [&](Host& h) { h.FailAcquire(kAIRuntimeSuite, refusal, 1); },
         refusal, false, 0},
        {"product start-up error", 15, 15, [&](Host& h) { h.FailAcquire(kAITimerSuite, refusal, 1); },
         refusal, false, 0},
        {"no access handle", 15, 15, [&](Host& h) { h.FailCall("GetPluginAccess", refusal, 1); }, 0, true, 0},
    };
    for (const Case& c : cases) {
        Host host(c.host);
        if (c.arrange)
            c.arrange(host);
        LoadResult result = host.Load(ProbePath(c.build));
        host.HoldOption(false);
        EXPECT_EQ(c.expected, result.result) << c.what;
        EXPECT_EQ(c.loaded, result.loaded) << c.what;
        EXPECT_EQ(c.loaded ? 1u : 0u, host.Plugins().size()) << c.what;
        EXPECT_EQ(c.frameworkNotifiers, host.Notifiers().size()) << c.what;
        host.Quit();
    }
}

TEST(ProbeStartup, Build15InHost15HasItsFourObjectsAfterApplicationStarted)
{
    Host host(15);
    ASSERT_EQ(0, host.Load(ProbePath(15)).result);
    EXPECT_TRUE(host.Timers().empty());
    host.AppStarted();
    EXPECT_EQ(
        (std::vector<std::string>{"notifier RAZezeVuda Plugin Startup Notifier",
                                  "notifier RAZezeVuda Plugin Shutdown Notifier", "notifier KvProbe Notifier",
                                  "timer KvProbe Timer", "tool KvProbe Tool", "annotator KvProbe Annotator"}),
        ObjectNames(host));
    auto timer = host.FindTimer("KvProbe Timer");
    EXPECT_EQ(3, timer->period);
    EXPECT_TRUE(timer->active);
    auto tool = host.FindTool("KvProbe Tool");
    EXPECT_EQ("Probe", tool->title);
    EXPECT_EQ(16004, tool->iconResourceID);
    EXPECT_EQ(kAIToolNewGroup, tool->sameGroupAs);
    EXPECT_TRUE(host.FindAnnotator("KvProbe Annotator")->active);
    host.Tick(9);
    EXPECT_EQ(3, host.FindTimer("KvProbe Timer")->fired);
    EXPECT_EQ(0, host.Redraw());
    EXPECT_EQ(0, host.ToolMessage(tool->handle, kAIEscapeKeySelector));
    EXPECT_EQ(std::vector<ASErr>{0}, host.Quit());
}

TEST(ProbeStartup, WithoutAccessEveryMessageAnswersZero)
{
    Host host(15);
    host.FailCall("GetPluginAccess", kvFourCC("Nope"), 1);
    ASSERT_TRUE(host.Load(ProbePath(15)).loaded);
    host.AppStarted();
    host.Broadcast(kAIApplicationShutdownNotifier);
    SPInterfaceMessage about{};
    EXPECT_EQ(0, host.Send("KvProbe", kSPInterfaceCaller, kSPAboutSelector, &about.d));
    AIMenuMessage menu{};
    EXPECT_EQ(0, host.Send("KvProbe", kAIMenuCaller, "AI Go", &menu.d));
    EXPECT_EQ(std::vector<ASErr>{0}, host.Quit());
    for (const auto& m : host.MessageLog())
        EXPECT_EQ(0, m.result) << m.caller << "/" << m.selector;
    EXPECT_TRUE(ObjectNames(host).empty());
}

TEST(ProbeShutdown, Hosts14And13RunTheShutdownOnTheShutdownMessage)
{
    for (int version : {14, 13}) {
        Host host(version);
        ASSERT_TRUE(host.Load(ProbePath(version)).loaded) << version;
        for (const auto& n : host.Notifiers())
            EXPECT_NE(kAIApplicationShutdownNotifier, n.type) << version;
        host.AppStarted();
        EXPECT_EQ(6u - 1u, ObjectNames(host).size()) << version;
        EXPECT_EQ(std::vector<ASErr>{kProbeShutdownResult}, host.Quit()) << version;
    }
}

TEST(ProbeShutdown, Host15RunsTheShutdownOnTheNotificationAndItsNotifierIsGone)
{
    Host host(15);
    ASSERT_TRUE(host.Load(ProbePath(15)).loaded);
    host.AppStarted();
    host.Broadcast("KvProbe Ping");  // the probe's notifier switches its timer off
    EXPECT_FALSE(host.FindTimer("KvProbe Timer")->active);
    host.Broadcast("KvProbe Ping");
    EXPECT_TRUE(host.FindTimer("KvProbe Timer")->active);
    host.Broadcast(kAIApplicationShutdownNotifier);  // deletes the probe's notifier
    EXPECT_EQ(0, host.MessageLog().back().result);
    host.Broadcast("KvProbe Ping");  // reaches no object any more
    EXPECT_EQ(0, host.MessageLog().back().result);
    EXPECT_TRUE(host.FindTimer("KvProbe Timer")->active);
    EXPECT_EQ(std::vector<ASErr>{0}, host.Quit());
}

TEST(ProbeSuites, StartupAcquiresTheFrameworkSuitesTwiceAndKeepsTheProductsSuites)
{
    Host host(15);
    ASSERT_TRUE(host.Load(ProbePath(15)).loaded);
    const std::vector<std::string> startup = {
        // The entry's host test, and the constructor's access handle.
        "+AI Runtime Suite 1010", "-AI Runtime Suite 1010", "+SP Access Suite 3", "-SP Access Suite 3",
        // The framework constructor: its eight suites, acquired and released.
        "+AI Notifier Suite 1002", "+ADM Basic Suite 8", "+ADM Dialog Suite 10", "+ADM Item Suite 9",
        "+AI Folders Suite 1003", "+SP Blocks Suite 2", "+AI Unicode String Suite 1006",
        "+AI File Path Suite 1002", "-AI Notifier Suite 1002", "-ADM Basic Suite 8", "-ADM Dialog Suite 10",
        "-ADM Item Suite 9", "-AI Folders Suite 1003", "-SP Blocks Suite 2", "-AI Unicode String Suite 1006",
        "-AI File Path Suite 1002",
        // The product constructor: everything needed, in table order, kept.
        "+AI Notifier Suite 1002", "+ADM Basic Suite 8", "+ADM Dialog Suite 10", "+ADM Item Suite 9",
        "+AI Annotator Suite 1004", "+AI Folders Suite 1003", "+AI Runtime Suite 1010",
        "+AI Timer Suite 1003", "+AI Tool Suite 1011", "+SP Basic Suite 4", "+SP Blocks Suite 2",
        "+AI Unicode String Suite 1006", "+AI File Path Suite 1002"};
    EXPECT_EQ(startup, SuiteLines(host));
    // Level 1 from now on: messages and the objects made at application start
    // neither acquire nor release.
    host.AppStarted();
    host.Tick(6);
    host.Redraw();
    EXPECT_EQ(startup, SuiteLines(host));
    host.Quit();
    std::vector<std::string> lines = SuiteLines(host);
    ASSERT_EQ(startup.size() + 13, lines.size());
    for (size_t i = startup.size(); i < lines.size(); ++i)
        EXPECT_EQ(0u, lines[i].rfind("left ", 0)) << lines[i];
}

TEST(ProbeCycles, ThreeLoadUnloadCyclesPerHostGeneration)
{
    for (int version : {13, 14, 15}) {
        std::vector<std::string> first;
        for (int cycle = 0; cycle < 3; ++cycle) {
            Host host(version);
            LoadResult result = host.Load(ProbePath(version));
            ASSERT_TRUE(result.loaded) << version << " " << result.error;
            host.AppStarted();
            host.Tick(4);
            host.Redraw();
            host.ToolMessage(host.FindTool("KvProbe Tool")->handle, kAIMouseDownSelector);
            host.Quit();
            // Unloaded for real: the next cycle starts from fresh statics, which
            // shows in an identical suite log.
            EXPECT_EQ(nullptr, dlopen(ProbePath(version).c_str(), RTLD_NOW | RTLD_NOLOAD));
            if (cycle == 0)
                first = SuiteLines(host);
            else
                EXPECT_EQ(first, SuiteLines(host)) << version << " cycle " << cycle;
        }
    }
}

struct ProgramRun {
    int status;
    std::string output;
};

ProgramRun RunStandinHost(const std::string& arguments)
{
    std::string command = std::string("'") + KV_STANDIN_HOST + "' " + arguments + " 2>&1";
    ProgramRun run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(StandinHostProgram, ListsLoadResultsAndObjects)
{
    ProgramRun run = RunStandinHost("'" + ProbeFolder(15) + "'");
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("host version 15\n"
              "load KvProbe: 0\n"
              "notifier KvProbe: \"RAZezeVuda Plugin Startup Notifier\" on \"AI Application Started "
              "Notifier\"\n"
              "notifier KvProbe: \"RAZezeVuda Plugin Shutdown Notifier\" on \"AI Application Shutdown "
              "Notifier\"\n"
              "notifier KvProbe: \"KvProbe Notifier\" on \"KvProbe Ping\"\n"
              "timer KvProbe: \"KvProbe Timer\" period 3 active\n"
              "tool KvProbe: \"KvProbe Tool\" title \"Probe\"\n"
              "annotator KvProbe: \"KvProbe Annotator\" active\n",
              run.output);
}

TEST(StandinHostProgram, OtherHostVersionShowsTheRefusal)
{
    ProgramRun run = RunStandinHost("--host-version 14 '" + ProbeFolder(15) + "'");
    EXPECT_EQ(0, run.status);
    // The probe lies in the host-15 plug-ins folder, which the host names.
    EXPECT_EQ(
        "host version 14\nload KvProbe: 0x53214664 'S!Fd' (not loaded) built for host 15, this host is 14\n",
        run.output);
}

TEST(StandinHostProgram, MissingFolderAndBadArgumentsFail)
{
    ProgramRun missing = RunStandinHost("'" + ProbeFolder(15) + "/absent'");
    EXPECT_NE(0, missing.status);
    EXPECT_NE(std::string::npos, missing.output.find("cannot read folder")) << missing.output;
    for (const char* arguments :
         {"", "--host-version", "--host-version 16 /tmp", "--host-version x /tmp", "a b"}) {
        ProgramRun bad = RunStandinHost(arguments);
        EXPECT_EQ(2, bad.status) << arguments;
        EXPECT_NE(std::string::npos, bad.output.find("usage")) << arguments;
    }
}

}  // namespace
