// The stand-in host: plug-in loading, the suite registry with its log and
// failure injection, the host objects plug-ins register, and the driver calls
// that send messages. The suite function tables themselves live one per
// source file (see suites.def) and reach this object through Current().
#include "platform/host/host.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <string.h>

#include "platform/host/admhost.h"
#include "platform/host/document.h"
#include "platform/host/undo.h"
#include "platform/host/window.h"
#include "platform/hostapi/aitool.h"
#include "platform/system/modifiers.h"

namespace standin {

// suites.def is expanded twice: here into declarations and in the constructor into calls. A new
// entry therefore needs an Install function of the matching name, or the program does not link.
#define HOST_SUITE(X) void Install##X(Host& host);
#include "platform/host/suites.def"
#undef HOST_SUITE

namespace {
// Set by the constructor and cleared by the destructor, so one host can exist at a time and
// Current() returns null outside its life.
Host* gCurrentHost = nullptr;
}

// The address of this record is the plug-in's SPPluginRef. It is held through a unique_ptr so that
// the address survives growth of plugins_.
struct Host::Plugin {
    std::string name;
    std::string path;
    void* library = nullptr;  // null for an in-process plug-in
    PluginEntry entry = nullptr;
    char accessTag = 0;  // its address is the plug-in's access reference
};

struct Host::Notifier {
    Plugin* plugin;
    std::string name, type;
};

struct Host::Timer {
    Plugin* plugin;
    std::string name;
    // Counted in ticks; zero or less makes the timer fire on each tick while it is active.
    int32_t period;
    bool active;
    int32_t waited;  // ticks counted since it last fired or was switched on
    int fired;
};

struct Host::Tool {
    Plugin* plugin;
    std::string name, title, tooltip;
    int32_t helpID, iconResourceID, sameGroupAs, sameToolsetAs, options;
};

struct Host::Annotator {
    Plugin* plugin;
    std::string name;
    bool active;
};

// A handle is simply the record's address. The lookups below compare addresses without following
// the handle they are given, so an unknown handle ends in a null result and not in a bad read.
template <class Handle, class Record>
static Handle HandleOf(Record* record)
{
    return reinterpret_cast<Handle>(record);
}

Host::Host(int majorVersion) : majorVersion_(majorVersion), startupCheck_(kSPValidMessageCheck)
{
    // Throwing before gCurrentHost is assigned leaves the existing host in place, because the
    // destructor does not run for an object whose constructor threw.
    if (gCurrentHost)
        throw std::logic_error("a stand-in host exists already");
    // Assigned before the installers run, so an installer that asks for Current() already gets
    // this host.
    gCurrentHost = this;
#define HOST_SUITE(X) Install##X(*this);
#include "platform/host/suites.def"
#undef HOST_SUITE
}

Host::~Host()
{
    // Unload erases the entry it is given, which ends the loop. No shutdown message is sent on
    // this path; Quit does that. gCurrentHost stays set meanwhile, as closing a library can still
    // run code in it.
    while (!plugins_.empty())
        Unload(plugins_.back().get());
    gCurrentHost = nullptr;
}

Host* Host::Current()
{
    return gCurrentHost;
}

// --- Suites ------------------------------------------------------------------

void Host::AddSuite(const std::string& name, int32_t version, const void* suite)
{
    // Installing the same name and version again replaces the earlier table.
    suites_[{name, version}] = suite;
}

const void* Host::FindSuite(const std::string& name, int32_t version) const
{
    // The version has to match exactly: asking for version 3 when only version 4 is installed
    // finds nothing.
    auto it = suites_.find({name, version});
    return it == suites_.end() ? nullptr : it->second;
}

void Host::FailAcquire(const std::string& suite, ASErr error, int times)
{
    acquireFailures_[suite] = {error, times};
}

void Host::FailCall(const std::string& call, ASErr error, int times, int skip)
{
    // Arming a call again replaces what was left of its earlier failure, both the count and the
    // skips.
    callFailures_[call] = {error, times, skip};
}

// Consumes one injected failure from the table; 0 when none is armed.
static ASErr TakeFrom(std::map<std::string, Failure>& table, const char* key)
{
    // Every suite call asks; most tests arm nothing.
    if (table.empty())
        return 0;
    auto it = table.find(key);
    if (it == table.end() || it->second.times == 0)
        return 0;
    // Skips are used up before failures. With skip 2 and times 1, the first two calls succeed, the
    // third fails, and from the fourth on times is 0 and calls succeed again.
    if (it->second.skip > 0) {
        --it->second.skip;
        return 0;
    }
    // A negative count is not reduced, so such a failure repeats until the entry is armed anew.
    if (it->second.times > 0)
        --it->second.times;
    return it->second.error;
}

ASErr Host::TakeFailure(const char* call)
{
    if (!call)
        return 0;
    // Every suite call asks; counting is off unless a caller asked for it.
    if (!callCounts_.empty()) {
        // Looking up by string_view spares building a std::string on each suite call. It needs a
        // container that accepts other key types in find.
        auto counted = callCounts_.find(std::string_view(call));
        if (counted != callCounts_.end())
            ++counted->second;
    }
    return TakeFrom(callFailures_, call);
}

void Host::CountCalls(const std::string& call)
{
    // Asking again for a call already being counted starts it over from 0.
    callCounts_[call] = 0;
}

long long Host::CallCount(const std::string& call) const
{
    auto it = callCounts_.find(call);
    // A result of 0 means either that the call was not made or that its counting was not asked
    // for.
    return it == callCounts_.end() ? 0 : it->second;
}

std::string Host::CallingSelector() const
{
    // The innermost message counts when messages nest. The string is empty outside a message and
    // also for a message sent with a null selector.
    return callingSelectors_.empty() || !callingSelectors_.back() ? std::string() : callingSelectors_.back();
}

ASErr Host::AcquireSuite(const char* name, int32_t version, const void** suite)
{
    if (!suite)
        return kSPBadParameterError;
    *suite = nullptr;
    if (!name)
        return kSPBadParameterError;
    // The suite is charged to the innermost plug-in being called. Outside a message the caller is
    // the empty string, which gets its own entry in held_.
    std::string caller = calling_.empty() ? std::string() : calling_.back()->name;
    // An armed failure is taken before the lookup, so it is used up and reported even when the
    // suite does not exist.
    ASErr error = TakeFrom(acquireFailures_, name);
    if (!error) {
        const void* found = FindSuite(name, version);
        if (found) {
            *suite = found;
            // Counted per caller, name and version. ReleaseSuite counts down again, and what
            // remains when the plug-in is unloaded is logged as left over.
            ++held_[caller][{name, version}];
        } else {
            error = kSPSuiteNotFoundError;
        }
    }
    // Refused requests are logged with their error as well; only calls that return early for a
    // null argument leave no entry.
    suiteLog_.push_back({SuiteEvent::kAcquire, caller, name, version, error, CallingSelector()});
    return error;
}

ASErr Host::ReleaseSuite(const char* name, int32_t version)
{
    if (!name)
        return kSPBadParameterError;
    std::string caller = calling_.empty() ? std::string() : calling_.back()->name;
    // The answer depends on whether the suite exists, not on whether the caller holds it. A
    // release without an acquire returns 0 and is logged, and the held counts stay as they are.
    ASErr error = FindSuite(name, version) ? 0 : kSPSuiteNotFoundError;
    if (!error) {
        auto& held = held_[caller];
        auto it = held.find({name, version});
        // Removing the entry at zero keeps Unload from logging a leftover with a count of 0.
        if (it != held.end() && --it->second == 0)
            held.erase(it);
    }
    suiteLog_.push_back({SuiteEvent::kRelease, caller, name, version, error, CallingSelector()});
    return error;
}

// --- Loading -----------------------------------------------------------------

void Host::HoldOption(bool held)
{
    // Only the option bit changes; other modifiers held at the time are kept.
    uint32_t modifiers = sysKeyModifiers();
    sysSetKeyModifiers(held ? (modifiers | kSysOptionKey) : (modifiers & ~uint32_t(kSysOptionKey)));
}

LoadResult Host::Load(const std::string& sharedObject)
{
    LoadResult result;
    result.path = sharedObject;
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // taken. "/a/Foo.so" becomes "Foo.so" here and "Foo" in the next step.
    std::string file = sharedObject.substr(sharedObject.find_last_of('/') + 1);
    result.name = file.size() > 3 && file.compare(file.size() - 3, 3, ".so") == 0
                      ? file.substr(0, file.size() - 3)
                      : file;
    // RTLD_NOW makes unresolved functions fail here, where they can be reported, and not in the
    // middle of a message. RTLD_LOCAL keeps one plug-in's symbols from being used to resolve those
    // of libraries loaded later.
    void* library = dlopen(sharedObject.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        result.result = kSPPluginLoadError;
        result.error = why ? why : "cannot load";
        return result;
    }
    dlerror();
    void* entry = dlsym(library, "main");
    if (!entry) {
        // No Plugin record owns the library yet, so it has to be closed here. Once there is a
        // record, Unload closes it.
        dlclose(library);
        result.result = kSPPluginLoadError;
        result.error = "no entry point \"main\"";
        return result;
    }
    auto plugin = std::make_unique<Plugin>();
    plugin->name = result.name;
    plugin->path = sharedObject;
    plugin->library = library;
    plugin->entry = reinterpret_cast<PluginEntry>(entry);
    return Start(std::move(plugin));
}

LoadResult Host::LoadInProcess(const std::string& name, PluginEntry entry)
{
    // The library pointer stays null, which tells Unload that there is nothing to close, and the
    // path stays empty.
    auto plugin = std::make_unique<Plugin>();
    plugin->name = name;
    plugin->entry = entry;
    return Start(std::move(plugin));
}

LoadResult Host::Start(std::unique_ptr<Plugin> owned)
{
    LoadResult result;
    result.name = owned->name;
    result.path = owned->path;
    Plugin* plugin = owned.get();
    // The plug-in must be listed before its startup message goes out: while handling it, the
    // plug-in may register notifiers or timers, and PluginOf accepts only refs found in plugins_.
    plugins_.push_back(std::move(owned));
    SPInterfaceMessage message{};
    // Startup takes its check word from startupCheck_, which the constructor sets to
    // kSPValidMessageCheck; the other messages use that constant directly.
    message.d.checkWord = startupCheck_;
    result.result = SendTo(plugin, kSPInterfaceCaller, kSPStartupSelector, &message.d);
    result.loaded = result.result == 0;
    // A refused start also removes what the plug-in registered before refusing, and logs the
    // suites it still held. The result keeps its own copies of name and path, so it outlives the
    // record.
    if (!result.loaded)
        Unload(plugin);
    return result;
}

bool Host::LoadFolder(const std::string& folder, std::vector<LoadResult>* results, std::string* error)
{
    namespace fs = std::filesystem;
    std::error_code failure;
    // A path that exists but is not a folder yields false without an error code, hence the
    // separate wording below.
    if (!fs::is_directory(folder, failure)) {
        if (error)
            *error = "cannot read folder \"" + folder +
                     "\": " + (failure ? failure.message() : std::string("not a folder"));
        return false;
    }
    std::vector<std::string> found;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, failure);
    for (; !failure && it != fs::recursive_directory_iterator(); it.increment(failure)) {
        const fs::path& path = it->path();
        if (path.extension() != ".plugin" || !it->is_directory(failure))
            continue;
        it.disable_recursion_pending();  // a bundle's inside is not searched for more bundles
        std::string name = path.stem().string();
        // For Foo.plugin this is Foo.plugin/Contents/Foo.so; a bundle whose library has another
        // name is passed over.
        fs::path library = path / "Contents" / (name + ".so");
        if (fs::is_regular_file(library, failure))
            found.push_back(library.string());
        // An error from the file test concerns this one bundle and must not count as a failure of
        // the walk.
        failure.clear();
    }
    // Loading starts only after the walk has finished, so a walk that breaks off loads nothing,
    // not even the bundles already found.
    if (failure) {
        if (error)
            *error = "cannot read folder \"" + folder + "\": " + failure.message();
        return false;
    }
    // The order of directory iteration is unspecified. Sorting makes the load order repeatable,
    // and with it the order in which plug-ins are sent their messages.
    std::sort(found.begin(), found.end());
    for (const std::string& library : found) {
        LoadResult loaded = Load(library);
        // The build lays plug-ins out in a folder per host version
        // (<build>/plugins/13/...): a plug-in that refused to start there
        // was most likely built for that host, which says more than the
        // code its entry returned.
        const int builtFor = loaded.loaded ? 0 : VersionFolderOf(library);
        // The hint fills only an empty error, so a message from the loader is kept. A refusal from
        // .../plugins/13/... under host 14 reads "built for host 13, this host is 14".
        if (builtFor != 0 && builtFor != majorVersion_ && loaded.error.empty())
            loaded.error = "built for host " + std::to_string(builtFor) + ", this host is " +
                           std::to_string(majorVersion_);
        if (results)
            results->push_back(loaded);
    }
    // True means that the folder could be read; whether each plug-in started is told in the
    // results.
    return true;
}

int Host::VersionFolderOf(const std::string& library)
{
    int version = 0;
    // The last matching folder wins, so plugins/13/extra/14/Foo.plugin gives 14, and a path
    // without such a folder gives 0.
    for (const std::filesystem::path& part : std::filesystem::path(library).parent_path())
        if (part == "13" || part == "14" || part == "15")
            version = std::stoi(part.string());
    return version;
}

void Host::Unload(Plugin* plugin)
{
    auto held = held_.find(plugin->name);
    if (held != held_.end()) {
        for (const auto& [suite, count] : held->second)
            suiteLog_.push_back(
                {SuiteEvent::kLeftover, plugin->name, suite.first, suite.second, count, std::string()});
        held_.erase(held);
    }
    // These records point at the plug-in without owning it. They must go before it is freed, or a
    // later broadcast, tick or redraw would follow a dangling pointer.
    auto owned = [plugin](const auto& record) { return record->plugin == plugin; };
    notifiers_.erase(std::remove_if(notifiers_.begin(), notifiers_.end(), owned), notifiers_.end());
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), owned), timers_.end());
    tools_.erase(std::remove_if(tools_.begin(), tools_.end(), owned), tools_.end());
    annotators_.erase(std::remove_if(annotators_.begin(), annotators_.end(), owned), annotators_.end());
    // The entry is code inside this library, so the library is closed only when no record is left
    // that could lead to a call.
    if (plugin->library)
        dlclose(plugin->library);
    // This frees the record, so the plugin pointer and any ref or access ref made from it are dead
    // afterwards.
    plugins_.erase(std::find_if(plugins_.begin(), plugins_.end(),
                                [plugin](const auto& p) { return p.get() == plugin; }));
}

// --- Messages ----------------------------------------------------------------

Host::Plugin* Host::FindPlugin(const std::string& name) const
{
    // When two plug-ins share a name, the one loaded first is found.
    for (const auto& plugin : plugins_)
        if (plugin->name == name)
            return plugin.get();
    return nullptr;
}

Host::Plugin* Host::PluginOf(SPPluginRef ref) const
{
    for (const auto& plugin : plugins_)
        if (reinterpret_cast<SPPluginRef>(plugin.get()) == ref)
            return plugin.get();
    return nullptr;
}

bool Host::IsPlugin(SPPluginRef plugin) const
{
    return PluginOf(plugin) != nullptr;
}

std::string Host::PluginName(SPPluginRef ref) const
{
    Plugin* plugin = PluginOf(ref);
    return plugin ? plugin->name : std::string();
}

SPAccessRef Host::AccessOf(SPPluginRef ref) const
{
    Plugin* plugin = PluginOf(ref);
    // Each record has its own tag byte, which makes the reference distinct per plug-in and good
    // until Unload.
    return plugin ? reinterpret_cast<SPAccessRef>(&plugin->accessTag) : nullptr;
}

ASErr Host::SendTo(Plugin* plugin, const char* caller, const char* selector, SPMessageData* message)
{
    // SendTo fills in the fields common to all messages, but the check word is left to the caller,
    // since startup uses its own. The globals are cleared for each message, so nothing a plug-in
    // puts there is carried to the next.
    message->self = reinterpret_cast<SPPluginRef>(plugin);
    message->globals = nullptr;
    // Looked up with FindSuite and not acquired, so handing out the basic suite neither appears in
    // the suite log nor counts as held.
    message->basic = static_cast<const SPBasicSuite*>(FindSuite(kSPBasicSuite, 4));
    // A stack is needed because a plug-in can cause further messages while it handles one. Suite
    // use, broadcasts and selectors are then charged to the innermost call, and to the outer one
    // again after it returns.
    calling_.push_back(plugin);
    callingSelectors_.push_back(selector);
    ASErr result = plugin->entry(caller, selector, message);
    callingSelectors_.pop_back();
    calling_.pop_back();
    // Logged after the entry returns, so a nested message stands in the log before the one that
    // caused it.
    messageLog_.push_back({plugin->name, caller, selector, result});
    // Work queued during the call may call plug-ins again and queue more.
    while (calling_.empty() && !afterCalls_.empty()) {
        std::vector<std::function<void()>> queued;
        // The swap empties the queue before any work runs. Work that queues more then appends to a
        // fresh vector and not to the one being iterated, and the outer loop picks it up in the
        // next round.
        queued.swap(afterCalls_);
        for (auto& work : queued)
            work();
    }
    return result;
}

void Host::AfterCalls(std::function<void()> work)
{
    // Outside a message there is nothing to wait for, so the work runs before this function
    // returns.
    if (calling_.empty())
        work();
    else
        afterCalls_.push_back(std::move(work));
}

ASErr Host::Send(const std::string& name, const char* caller, const char* selector, SPMessageData* message)
{
    Plugin* plugin = FindPlugin(name);
    if (!plugin || !message)
        return kSPBadParameterError;
    // Set here so that callers need to fill in only the fields particular to their message.
    message->checkWord = kSPValidMessageCheck;
    return SendTo(plugin, caller, selector, message);
}

void Host::AppStarted()
{
    Broadcast(kAIApplicationStartedNotifier);
}

void Host::Broadcast(const std::string& type, const void* data)
{
    // Indexing by position: a notifier added while the broadcast runs (by a
    // plug-in reacting to it) is not sent this notification.
    size_t count = notifiers_.size();
    // The first bound leaves out notifiers added meanwhile; the second guards against a list that
    // has become shorter because a plug-in was unloaded.
    for (size_t i = 0; i < count && i < notifiers_.size(); ++i) {
        Notifier* notifier = notifiers_[i].get();
        if (notifier->type != type)
            continue;
        AINotifierMessage message{};
        message.d.checkWord = kSPValidMessageCheck;
        message.notifier = HandleOf<AINotifierHandle>(notifier);
        message.type = notifier->type.c_str();
        message.notifyData = data;
        SendTo(notifier->plugin, kAINotifierCaller, kAINotifySelector, &message.d);
    }
}

void Host::PluginBroadcast(const std::string& type, const void* data)
{
    // Only broadcasts made through this function reach broadcastLog_, with the sending plug-in or
    // an empty name outside a message. Those of the host itself go straight to Broadcast.
    broadcastLog_.push_back({calling_.empty() ? std::string() : calling_.back()->name, type});
    Broadcast(type, data);
}

void Host::Tick(int ticks)
{
    for (int tick = 0; tick < ticks; ++tick) {
        // Counted anew for each tick, so a timer added during one tick is first considered in the
        // next.
        size_t count = timers_.size();
        for (size_t i = 0; i < count && i < timers_.size(); ++i) {
            Timer* timer = timers_[i].get();
            if (!timer->active)
                continue;
            // With period 3 the counter reaches 1 and 2 without firing, then 3 fires and resets
            // it: ticks 3, 6, 9 and so on.
            if (timer->period > 0 && ++timer->waited < timer->period)
                continue;
            // Both counters are updated before the message, so the timer is not touched after the
            // plug-in has had a chance to change or remove it.
            timer->waited = 0;
            ++timer->fired;
            AITimerMessage message{};
            message.d.checkWord = kSPValidMessageCheck;
            message.timer = HandleOf<AITimerHandle>(timer);
            SendTo(timer->plugin, kAITimerCaller, kAIGoTimerSelector, &message.d);
        }
    }
}

ASErr Host::ToolMessage(AIToolHandle handle, const char* selector, AIRealPoint cursor)
{
    for (const auto& tool : tools_) {
        if (HandleOf<AIToolHandle>(tool.get()) != handle)
            continue;
        AIToolMessage message{};
        message.d.checkWord = kSPValidMessageCheck;
        message.tool = handle;
        message.cursor = cursor;
        message.modifiers = static_cast<int32_t>(sysKeyModifiers());
        // The event lives on this stack frame, so the pointer in the message is good only until
        // the plug-in returns.
        AIEvent event{message.modifiers, cursor};
        message.event = &event;
        // What the tool edits within this message, and only that, may be
        // undone by it.
        OpenUndoContext(*this);
        ASErr result = SendTo(tool->plugin, kAIToolCaller, selector, &message.d);
        CloseUndoContext(*this);
        // Returning from inside the loop matters: the plug-in may have changed tools_, so the
        // iteration must not go on.
        return result;
    }
    return kSPUnknownHandleError;
}

ASErr Host::Redraw(int32_t drawingKind)
{
    DocumentWindow& window = Window(*this);
    // A copy, because the messages point into it and the window's own list may change while
    // painting and drawing go on.
    std::vector<AIRect> updates = window.invalidations;
    void* port = PaintWindow(*this);
    // Each redraw starts a new list, so DrawAnswerOf speaks only of the latest one.
    drawAnswers_.clear();
    ASErr first = 0;
    size_t count = annotators_.size();
    for (size_t i = 0; i < count && i < annotators_.size(); ++i) {
        Annotator* annotator = annotators_[i].get();
        if (!annotator->active)
            continue;
        AIAnnotatorMessage message{};
        message.d.checkWord = kSPValidMessageCheck;
        message.annotator = HandleOf<AIAnnotatorHandle>(annotator);
        message.port = port;
        message.drawingKind = drawingKind;
        message.updateRects = updates.empty() ? nullptr : updates.data();
        message.updateRectCount = int32_t(updates.size());
        if (Document* document = CurrentDocument(*this))
            if (!document->Views().empty())
                message.view = HandleOf(document->Views()[0].get());
        // Both names are copied before the message, since the annotator may be gone when it
        // returns.
        std::string plugin = annotator->plugin ? annotator->plugin->name : std::string();
        std::string name = annotator->name;
        ASErr result = SendTo(annotator->plugin, kAIAnnotationCaller, kAIDrawSelector, &message.d);
        drawAnswers_.push_back(AnnotatorAnswer{plugin, name, result});
        // Answers of 0, 5 and 7 return 5. An error does not stop the later annotators from being
        // asked.
        if (!first)
            first = result;
    }
    return first;
}

ASErr Host::DrawAnswerOf(const std::string& annotator) const
{
    for (const AnnotatorAnswer& answer : drawAnswers_)
        if (answer.name == annotator)
            return answer.result;
    // No annotator of that name was asked in the last redraw, for instance because it was
    // inactive.
    return -1;
}

std::vector<ASErr> Host::Quit()
{
    // Hosts before 15 have no shutdown notification; their plug-ins do the
    // shutdown work on the shutdown message instead.
    if (majorVersion_ >= 15)
        Broadcast(kAIApplicationShutdownNotifier);
    // The host closes the palettes before the plug-ins hear of the shutdown:
    // their destroy procedures run, and palettes save their places then.
    Dialogs(*this).DestroyPalettes();
    std::vector<ASErr> results;
    // The list is fixed before the first shutdown message, so loading or unloading in response
    // does not disturb the iteration.
    std::vector<Plugin*> order;
    for (const auto& plugin : plugins_)
        order.push_back(plugin.get());
    for (Plugin* plugin : order) {
        SPInterfaceMessage message{};
        message.d.checkWord = kSPValidMessageCheck;
        results.push_back(SendTo(plugin, kSPInterfaceCaller, kSPShutdownSelector, &message.d));
    }
    // Unloading waits until each listed plug-in has had its message, so none loses its library
    // while others are still shutting down. It goes from the last loaded to the first and leaves
    // the destructor nothing to unload.
    while (!plugins_.empty())
        Unload(plugins_.back().get());
    return results;
}

// --- Host objects --------------------------------------------------------------

std::vector<std::string> Host::Plugins() const
{
    std::vector<std::string> names;
    for (const auto& plugin : plugins_)
        names.push_back(plugin->name);
    return names;
}

ASErr Host::AddNotifier(SPPluginRef ref, const char* name, const char* type, AINotifierHandle* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    Plugin* plugin = PluginOf(ref);
    if (!plugin || !name || !type)
        return kSPBadParameterError;
    // Each record is allocated on its own, so handles stay good when the vector grows. Registering
    // the same name and type twice gives two records, and each gets the notification.
    notifiers_.push_back(std::make_unique<Notifier>(Notifier{plugin, name, type}));
    *out = HandleOf<AINotifierHandle>(notifiers_.back().get());
    return 0;
}

ASErr Host::AddTimer(SPPluginRef ref, const char* name, int32_t period, AITimerHandle* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    Plugin* plugin = PluginOf(ref);
    if (!plugin || !name)
        return kSPBadParameterError;
    // A new timer is active at once with nothing waited: with period 5 it first fires on the fifth
    // tick.
    timers_.push_back(std::make_unique<Timer>(Timer{plugin, name, period, true, 0, 0}));
    *out = HandleOf<AITimerHandle>(timers_.back().get());
    return 0;
}

Host::Timer* Host::TimerOf(AITimerHandle handle) const
{
    for (const auto& timer : timers_)
        if (HandleOf<AITimerHandle>(timer.get()) == handle)
            return timer.get();
    return nullptr;
}

ASErr Host::SetTimerActive(AITimerHandle handle, bool active)
{
    Timer* timer = TimerOf(handle);
    if (!timer)
        return kSPUnknownHandleError;
    // Only a change from off to on restarts the wait; activating a timer that is already running
    // leaves its count alone.
    if (active && !timer->active)
        timer->waited = 0;
    timer->active = active;
    return 0;
}

ASErr Host::AddTool(SPPluginRef ref, const char* name, const AIAddToolData* data, int32_t options,
                    AIToolHandle* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    Plugin* plugin = PluginOf(ref);
    if (!plugin || !name || !data)
        return kSPBadParameterError;
    auto tool = std::make_unique<Tool>();
    tool->plugin = plugin;
    tool->name = name;
    // Title and tooltip are copied, with null taken as empty, so the plug-in's data need not
    // outlive the call.
    tool->title = data->title ? data->title : "";
    tool->tooltip = data->tooltip ? data->tooltip : "";
    tool->helpID = data->helpID;
    tool->iconResourceID = data->iconResourceID;
    tool->sameGroupAs = data->sameGroupAs;
    tool->sameToolsetAs = data->sameToolsetAs;
    tool->options = options;
    tools_.push_back(std::move(tool));
    *out = HandleOf<AIToolHandle>(tools_.back().get());
    return 0;
}

// The name handed out points into the timer's record and is good only while the timer exists. An
// unknown handle is answered here with the bad parameter error, unlike in SetTimerActive.
ASErr Host::GetTimerName(AITimerHandle handle, const char** name) const
{
    Timer* timer = TimerOf(handle);
    if (!timer || !name)
        return kSPBadParameterError;
    *name = timer->name.c_str();
    return 0;
}

Host::Tool* Host::ToolOf(AIToolHandle handle) const
{
    for (const auto& tool : tools_)
        if (HandleOf<AIToolHandle>(tool.get()) == handle)
            return tool.get();
    return nullptr;
}

ASErr Host::SetToolTitle(AIToolHandle handle, const char* title)
{
    Tool* tool = ToolOf(handle);
    if (!tool)
        return kSPUnknownHandleError;
    // The handle is checked first, so an unknown handle with a null title reports the handle.
    if (!title)
        return kSPBadParameterError;
    tool->title = title;
    return 0;
}

ASErr Host::AddAnnotator(SPPluginRef ref, const char* name, AIAnnotatorHandle* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    Plugin* plugin = PluginOf(ref);
    if (!plugin || !name)
        return kSPBadParameterError;
    // Annotators start out active, and Redraw asks them in the order in which they were added.
    annotators_.push_back(std::make_unique<Annotator>(Annotator{plugin, name, true}));
    *out = HandleOf<AIAnnotatorHandle>(annotators_.back().get());
    return 0;
}

Host::Annotator* Host::AnnotatorOf(AIAnnotatorHandle handle) const
{
    for (const auto& annotator : annotators_)
        if (HandleOf<AIAnnotatorHandle>(annotator.get()) == handle)
            return annotator.get();
    return nullptr;
}

ASErr Host::SetAnnotatorActive(AIAnnotatorHandle handle, bool active)
{
    Annotator* annotator = AnnotatorOf(handle);
    if (!annotator)
        return kSPUnknownHandleError;
    annotator->active = active;
    return 0;
}

bool Host::FolderOf(int32_t kind, std::string* path) const
{
    auto it = folders_.find(kind);
    if (it == folders_.end())
        return false;
    // The path may be null when only the existence of the folder matters; when false is returned
    // it is left untouched.
    if (path)
        *path = it->second;
    return true;
}

// This and the lists below are copies taken at the time of the call. Their text stays good after a
// plug-in is unloaded, but the handles in them do not.
std::vector<NotifierInfo> Host::Notifiers() const
{
    std::vector<NotifierInfo> list;
    for (const auto& n : notifiers_)
        list.push_back({HandleOf<AINotifierHandle>(n.get()), n->plugin->name, n->name, n->type});
    return list;
}

std::vector<TimerInfo> Host::Timers() const
{
    std::vector<TimerInfo> list;
    for (const auto& t : timers_)
        list.push_back(
            {HandleOf<AITimerHandle>(t.get()), t->plugin->name, t->name, t->period, t->active, t->fired});
    return list;
}

std::vector<ToolInfo> Host::Tools() const
{
    std::vector<ToolInfo> list;
    for (const auto& t : tools_)
        list.push_back({HandleOf<AIToolHandle>(t.get()), t->plugin->name, t->name, t->title, t->tooltip,
                        t->iconResourceID, t->sameGroupAs, t->sameToolsetAs, t->options});
    return list;
}

std::vector<AnnotatorInfo> Host::Annotators() const
{
    std::vector<AnnotatorInfo> list;
    for (const auto& a : annotators_)
        list.push_back({HandleOf<AIAnnotatorHandle>(a.get()), a->plugin->name, a->name, a->active});
    return list;
}

// Returns a snapshot, so the active flag and fired count do not follow later ticks; look the timer
// up again to see them change. Among equal names the one added first is found.
std::optional<TimerInfo> Host::FindTimer(const std::string& name) const
{
    for (const auto& t : Timers())
        if (t.name == name)
            return t;
    return std::nullopt;
}

std::optional<ToolInfo> Host::FindTool(const std::string& name) const
{
    for (const auto& t : Tools())
        if (t.name == name)
            return t;
    return std::nullopt;
}

std::optional<AnnotatorInfo> Host::FindAnnotator(const std::string& name) const
{
    for (const auto& a : Annotators())
        if (a.name == name)
            return a;
    return std::nullopt;
}

}  // namespace standin
