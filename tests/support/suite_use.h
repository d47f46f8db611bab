// A plug-in's use of host suites held to what it asks for at start-up, from
// the stand-in host's record of every acquisition: a suite acquired at any
// time that is in none of the plug-in's sets (nor one the framework takes
// for itself) is reported, and so is a suite the sets name twice (but for
// the import's named repeat) or one acquired at start-up more often than
// once (once more for those the framework takes too).
#pragma once

#include <stddef.h>
#include <string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/hostapi/messages.h"
#include "plugins/shared/HostSuites.h"

namespace testsupport {

template <size_t N>
std::vector<std::string> SuiteUseProblems(const std::vector<standin::SuiteEvent>& log,
                                          const std::string& plugin, const HostSuiteSet (&sets)[N])
{
    std::vector<std::string> problems;
    std::map<std::string, int> asks;
    for (const HostSuiteSet& set : sets)
        if (set.suites != kImportRepeatedSuites)
            for (size_t i = 0; i < set.count; ++i)
                if (++asks[set.suites[i]] == 2)
                    problems.push_back("asks for " + std::string(set.suites[i]) + " twice");
    for (const HostSuiteSet& set : sets)
        if (set.suites == kImportRepeatedSuites)
            for (size_t i = 0; i < set.count; ++i)
                asks[set.suites[i]];
    const std::set<std::string> own(std::begin(kFrameworkOwnSuites), std::end(kFrameworkOwnSuites));

    std::map<std::string, int> atStartup;
    std::set<std::string> reported;
    for (const standin::SuiteEvent& event : log) {
        if (event.kind != standin::SuiteEvent::kAcquire || event.plugin != plugin || event.result != 0)
            continue;
        if (!asks.count(event.suite) && !own.count(event.suite) && reported.insert(event.suite).second)
            problems.push_back("uses " + event.suite + " without asking for it at start-up" +
                               (event.selector.empty() ? std::string() : " (in " + event.selector + ")"));
        if (event.selector == kSPStartupSelector)
            ++atStartup[event.suite];
    }
    for (const auto& [suite, count] : atStartup) {
        const int most = 1 + int(own.count(suite));
        if (count > most)
            problems.push_back("acquires " + suite + " " + std::to_string(count) +
                               " times at start-up, not " + std::to_string(most));
    }
    for (const auto& ask : asks)
        if (!atStartup.count(ask.first))
            problems.push_back("asks for " + ask.first + " but never acquires it at start-up");
    return problems;
}

}  // namespace testsupport
