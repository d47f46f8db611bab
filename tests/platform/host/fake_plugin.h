// An in-process plug-in for the stand-in host's own tests: an entry function
// that records every message it gets and can be told how to answer, with no
// framework behind it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/hostapi/aitimer.h"

namespace fakeplugin {

struct Received {
    std::string caller, selector;
    const void* handle;  // the object handle after the head, for object messages
};

struct State {
    std::vector<Received> received;
    ASErr startupAnswer = 0;
    SPPluginRef self = nullptr;
    const SPBasicSuite* basic = nullptr;
    // Timers that switch themselves off when they fire.
    std::vector<AITimerHandle> selfStopping;
    // Suites to acquire (and keep) during start-up.
    std::vector<std::pair<std::string, int32_t>> acquireAtStartup;
    // Runs inside every tool message (selector), its answer returned.
    std::function<ASErr(const std::string&)> onTool;
    // Runs inside every annotation message with the message, its answer
    // returned.
    std::function<ASErr(const std::string&, void*)> onAnnotation;
};

inline State& state()
{
    static State s;
    return s;
}

inline ASErr Entry(const char* caller, const char* selector, void* message)
{
    auto* head = static_cast<SPMessageData*>(message);
    State& s = state();
    std::string c = caller, sel = selector;
    const void* handle = nullptr;
    if (c != kSPInterfaceCaller)
        handle = *reinterpret_cast<void* const*>(head + 1);
    s.received.push_back({c, sel, handle});
    s.self = head->self;
    s.basic = head->basic;
    if (c == kSPInterfaceCaller && sel == kSPStartupSelector) {
        for (const auto& [name, version] : s.acquireAtStartup) {
            const void* suite = nullptr;
            head->basic->AcquireSuite(name.c_str(), version, &suite);
        }
        return s.startupAnswer;
    }
    if (c == kAIToolCaller && s.onTool)
        return s.onTool(sel);
    if (c == kAIAnnotationCaller && s.onAnnotation)
        return s.onAnnotation(sel, message);
    if (c == kAITimerCaller) {
        for (AITimerHandle stop : s.selfStopping) {
            if (stop != handle)
                continue;
            const void* suite = nullptr;
            if (head->basic->AcquireSuite(kAITimerSuite, 1003, &suite) == 0) {
                static_cast<const AITimerSuite*>(suite)->SetTimerActive(stop, false);
                head->basic->ReleaseSuite(kAITimerSuite, 1003);
            }
        }
    }
    return 0;
}

inline void Reset()
{
    state() = State();
}

inline standin::LoadResult Load(standin::Host& host, const std::string& name = "Fake")
{
    return host.LoadInProcess(name, &Entry);
}

inline int Count(const std::string& caller, const void* handle)
{
    int n = 0;
    for (const auto& r : state().received)
        n += r.caller == caller && r.handle == handle;
    return n;
}

}  // namespace fakeplugin
