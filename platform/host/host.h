// The stand-in host application: loads plug-ins, serves suites by name and
// version, keeps the host objects plug-ins register (notifiers, timers, tools,
// annotators) and sends them messages. It is also the headless test backend:
// everything a person would do in the host is a call here, and time passes
// only through Tick, never by the wall clock.
//
// One Host exists at a time: the suites are plain C function tables without a
// context argument, so their implementations reach the host through
// Host::Current().
//
// A new suite is one header in platform/hostapi/ (its C table, only the calls
// the plug-ins make) and one source here defining Install<Suite>(Host&),
// which registers the table under every version the plug-in builds ask for,
// plus its line in suites.def. State the suite keeps lives in
// Extension<T>(); the "ADM ..." suites serve the headless dialog manager of
// platform/dialogs kept there (admhost.h).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/hostapi/aitool.h"
#include "platform/hostapi/messages.h"
#include "platform/hostapi/spbasic.h"

// A host file path: what the folders suite writes and the file path services
// read. Plug-ins see only the pointer.
struct AIFilePath {
    std::string posix;
};

// A host Unicode string: the text as the plug-in gave it, UTF-8 bytes.
struct AIUnicodeString {
    std::string utf8;
};

namespace standin {

// The exported entry of a plug-in ("main" of its shared object).
using PluginEntry = ASErr (*)(const char* caller, const char* selector, void* message);

struct LoadResult {
    std::string name;  // bundle name, "<Name>" of "<Name>.plugin"
    std::string path;  // the shared object, empty for an in-process plug-in
    ASErr result = 0;  // the start-up message's result (or the load failure)
    bool loaded = false;
    std::string error;  // why the shared object could not be used, if so
};

// One acquire or release through the basic suite, or a suite still held when
// its plug-in was unloaded.
struct SuiteEvent {
    enum Kind {
        kAcquire,
        kRelease,
        kLeftover
    };
    Kind kind;
    std::string plugin;  // the plug-in being called, empty outside any message
    std::string suite;
    int32_t version;
    ASErr result;  // for leftovers: how many acquisitions were not released
    // The message the plug-in was handling (its selector, kSPStartupSelector
    // at start-up), empty outside any message and for leftovers.
    std::string selector;
};

// One notification a plug-in sent through the notifier suite.
struct BroadcastEvent {
    std::string plugin;  // the plug-in being called when it sent it
    std::string type;
};

// One message the host sent, with the entry's answer.
struct MessageEvent {
    std::string plugin;
    std::string caller;
    std::string selector;
    ASErr result;
};

struct NotifierInfo {
    AINotifierHandle handle;
    std::string plugin, name, type;
};

struct TimerInfo {
    AITimerHandle handle;
    std::string plugin, name;
    int32_t period;
    bool active;
    int fired;  // messages sent so far
};

struct ToolInfo {
    AIToolHandle handle;
    std::string plugin, name, title, tooltip;
    int32_t iconResourceID, sameGroupAs, sameToolsetAs, options;
};

struct AnnotatorInfo {
    AIAnnotatorHandle handle;
    std::string plugin, name;
    bool active;
};

// What an annotator answered to "AI Draw".
struct AnnotatorAnswer {
    std::string plugin, name;
    ASErr result;
};

// An armed failure: the error, how many more calls get it (-1: all), and
// how many calls pass before the first one fails.
struct Failure {
    ASErr error;
    int times;
    int skip = 0;
};

class Host {
public:
    // The host of that major version, with every built-in suite registered.
    explicit Host(int majorVersion = 15);
    // Unloads every plug-in still loaded (without messages; use Quit first).
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static Host* Current();

    // --- Suites ------------------------------------------------------------
    void AddSuite(const std::string& name, int32_t version, const void* suite);
    const void* FindSuite(const std::string& name, int32_t version) const;
    // The next `times` acquisitions of the suite (any version; -1: all of them)
    // fail with `error`.
    void FailAcquire(const std::string& suite, ASErr error, int times = -1);
    // The next `times` calls of the named suite function fail with `error`;
    // the name is the function's member name in its suite ("AddTimer",
    // "GetPluginAccess", ...). A suite function asks with TakeFailure. The
    // first `skip` calls pass (the third call fails: skip 2).
    void FailCall(const std::string& call, ASErr error, int times = -1, int skip = 0);
    // For suite implementations: the injected error of this call, or 0.
    ASErr TakeFailure(const char* call);
    const std::vector<SuiteEvent>& SuiteLog() const { return suiteLog_; }
    void ClearSuiteLog() { suiteLog_.clear(); }
    // Counts the calls of the named suite function (named as for FailCall)
    // from now on, starting at 0; benchmarks and tests read how often a
    // command called it. Only named functions are counted.
    void CountCalls(const std::string& call);
    // The calls counted since CountCalls; 0 for a function not counted.
    long long CallCount(const std::string& call) const;

    // --- Driver ------------------------------------------------------------
    int MajorVersion() const { return majorVersion_; }
    void SetHostVersion(int majorVersion) { majorVersion_ = majorVersion; }
    // Holds or lets go of the Option key (the system modifier state).
    void HoldOption(bool held);
    // The check word of the next start-up messages (tests of malformed heads).
    void SetStartupCheckWord(int32_t check) { startupCheck_ = check; }
    // The runtime suite's millisecond clock as the driver sets it: with a
    // value, every reading is that many milliseconds after the one before,
    // so a piece of work timed by two readings seems to last exactly that
    // long (to the bit for a whole number of milliseconds: a step set after
    // the system's clock counts on from its next whole millisecond); without
    // one, the system's monotonic clock (airuntime.cpp).
    void SetStepClock(std::optional<double> milliseconds);
    // The clock's next reading.
    double ReadStepClock();
    // Folders served by the folders suite, by kind.
    void SetFolder(int32_t kind, const std::string& path) { folders_[kind] = path; }

    // Loads a plug-in's shared object (RTLD_NOW | RTLD_LOCAL) and sends it
    // "SP Interface"/"Startup"; a non-zero answer unloads it again.
    LoadResult Load(const std::string& sharedObject);
    // The same for an entry linked into this process (framework tests).
    LoadResult LoadInProcess(const std::string& name, PluginEntry entry);
    // Every "<Name>.plugin/Contents/<Name>.so" below the folder, in path
    // order. False (with a message in `error`) when the folder cannot be read.
    bool LoadFolder(const std::string& folder, std::vector<LoadResult>* results, std::string* error);
    // The host version whose per-version plug-ins folder ("13", "14", "15")
    // holds the shared object, nearest it; 0 when none does.
    static int VersionFolderOf(const std::string& library);

    // Broadcasts "AI Application Started Notifier".
    void AppStarted();
    // Sends "AI Notifier" to every notifier of that type, in registration order.
    void Broadcast(const std::string& type, const void* data = nullptr);
    // A plug-in's notification (the notifier suite's Notify): logged, then
    // sent as Broadcast sends it.
    void PluginBroadcast(const std::string& type, const void* data);
    const std::vector<BroadcastEvent>& BroadcastLog() const { return broadcastLog_; }
    // Lets `ticks` host ticks pass, firing the active timers that are due.
    void Tick(int ticks);
    ASErr ToolMessage(AIToolHandle tool, const char* selector, AIRealPoint cursor = {0, 0});
    // Paints the document window afresh and sends "AI Draw" of that drawing
    // kind to every active annotator, with the window's port, view 0 and the
    // rectangles invalidated since the last redraw (window.h); the first
    // non-zero answer.
    ASErr Redraw(int32_t drawingKind = kAIAnnotationDrawingKind);
    // Each annotator's answer at the last redraw, in the order sent.
    const std::vector<AnnotatorAnswer>& DrawAnswers() const { return drawAnswers_; }
    // The last redraw's answer of the annotator of that name; -1 when it was
    // not sent one.
    ASErr DrawAnswerOf(const std::string& annotator) const;
    // The host quits: the shutdown notification (hosts from 15 on), then
    // every palette destroyed (their destroy procedures run), then
    // "SP Interface"/"Shutdown" to every plug-in in load order, then unloading.
    // Returns the shutdown answers in load order.
    std::vector<ASErr> Quit();

    // Runs `work` once no plug-in is being called: at once when none is,
    // else right after the outermost message returns. What a command does
    // after a plug-in's call (announcing the changed selection) goes here,
    // so that it never reaches a plug-in inside its own call.
    void AfterCalls(std::function<void()> work);
    // Whether a plug-in's entry is running.
    bool InPluginCall() const { return !calling_.empty(); }

    // Sends one message to a loaded plug-in: fills the head (check word,
    // plug-in reference, basic suite) and calls its entry.
    ASErr Send(const std::string& plugin, const char* caller, const char* selector, SPMessageData* message);
    const std::vector<MessageEvent>& MessageLog() const { return messageLog_; }

    // --- Host objects ------------------------------------------------------
    std::vector<std::string> Plugins() const;
    std::vector<NotifierInfo> Notifiers() const;
    std::vector<TimerInfo> Timers() const;
    std::vector<ToolInfo> Tools() const;
    std::vector<AnnotatorInfo> Annotators() const;
    std::optional<TimerInfo> FindTimer(const std::string& name) const;
    std::optional<ToolInfo> FindTool(const std::string& name) const;
    std::optional<AnnotatorInfo> FindAnnotator(const std::string& name) const;

    // --- Tool selection (aitool.cpp) -----------------------------------------
    // The name of the selected tool: the host's own select tool at first.
    std::string SelectedTool();
    // The user picks the tool of that name (the host's own or a plug-in's);
    // false when there is none.
    bool SelectTool(const std::string& name);

    // --- Browser (aiurl.cpp) --------------------------------------------------
    // Whether the URL suite reports the addresses as taken (at first: yes).
    void SetBrowserTakesURLs(bool takes);
    // Every address given to the URL suite, in order.
    const std::vector<std::string>& OpenedURLs();

    // --- Menus (aimenu.cpp) ---------------------------------------------------
    // The first item of that name in the group of that name; null when none.
    AIMenuItemHandle FindMenuItem(const std::string& name, const std::string& group);
    // The user chooses the item: "AI Update", then "AI Go" to the plug-in that
    // added it (caller "AI Menu"). Go's answer; kSPBadParameterError when the
    // item does not exist or its plug-in is gone.
    ASErr ChooseMenu(AIMenuItemHandle item);
    // Whether the item is enabled; false for no item.
    bool IsMenuItemEnabled(AIMenuItemHandle item);
    // The menu tree as text: every group without a hosting item, its items
    // with their texts and owners, and each item's submenu indented below it.
    std::string MenuTree();

    // --- For suite implementations -----------------------------------------
    bool IsPlugin(SPPluginRef plugin) const;
    // The loaded plug-in's name; empty when the reference is none.
    std::string PluginName(SPPluginRef plugin) const;
    SPAccessRef AccessOf(SPPluginRef plugin) const;
    ASErr AcquireSuite(const char* name, int32_t version, const void** suite);
    ASErr ReleaseSuite(const char* name, int32_t version);
    ASErr AddNotifier(SPPluginRef plugin, const char* name, const char* type, AINotifierHandle* out);
    ASErr AddTimer(SPPluginRef plugin, const char* name, int32_t period, AITimerHandle* out);
    ASErr SetTimerActive(AITimerHandle timer, bool active);
    ASErr GetTimerName(AITimerHandle timer, const char** name) const;
    ASErr AddTool(SPPluginRef plugin, const char* name, const AIAddToolData* data, int32_t options,
                  AIToolHandle* out);
    ASErr SetToolTitle(AIToolHandle tool, const char* title);
    ASErr AddAnnotator(SPPluginRef plugin, const char* name, AIAnnotatorHandle* out);
    ASErr SetAnnotatorActive(AIAnnotatorHandle annotator, bool active);
    // The served folder of that kind; false when the host has none.
    bool FolderOf(int32_t kind, std::string* path) const;

    // State that a later suite keeps in the host without widening this class:
    // one object of each type, made on first use, destroyed with the host.
    template <class T>
    T& Extension()
    {
        auto& slot = extensions_[std::type_index(typeid(T))];
        if (!slot)
            slot = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
        return *static_cast<T*>(slot.get());
    }

private:
    struct Plugin;
    struct Notifier;
    struct Timer;
    struct Tool;
    struct Annotator;

    LoadResult Start(std::unique_ptr<Plugin> plugin);
    void Unload(Plugin* plugin);
    Plugin* FindPlugin(const std::string& name) const;
    Plugin* PluginOf(SPPluginRef ref) const;
    std::string CallingSelector() const;
    ASErr SendTo(Plugin* plugin, const char* caller, const char* selector, SPMessageData* message);
    Timer* TimerOf(AITimerHandle handle) const;
    Tool* ToolOf(AIToolHandle handle) const;
    Annotator* AnnotatorOf(AIAnnotatorHandle handle) const;

    int majorVersion_;
    int32_t startupCheck_;
    std::map<std::pair<std::string, int32_t>, const void*> suites_;
    std::map<std::string, Failure> acquireFailures_;
    std::map<std::string, Failure> callFailures_;
    std::map<std::string, std::map<std::pair<std::string, int32_t>, int>> held_;
    std::vector<SuiteEvent> suiteLog_;
    // The selector of each message of calling_, in the same order.
    std::vector<const char*> callingSelectors_;
    std::vector<MessageEvent> messageLog_;
    std::vector<BroadcastEvent> broadcastLog_;
    std::vector<AnnotatorAnswer> drawAnswers_;
    std::map<int32_t, std::string> folders_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    std::vector<Plugin*> calling_;  // plug-ins whose entry is running, innermost last
    std::vector<std::function<void()>> afterCalls_;
    std::vector<std::unique_ptr<Notifier>> notifiers_;
    std::vector<std::unique_ptr<Timer>> timers_;
    std::vector<std::unique_ptr<Tool>> tools_;
    std::vector<std::unique_ptr<Annotator>> annotators_;
    std::map<std::type_index, std::shared_ptr<void>> extensions_;
    std::map<std::string, long long, std::less<>> callCounts_;
};

// Host text and file path objects, made through their suites and owned by
// the host until disposed of (aiunicodestring.cpp, aifilepath.cpp). Suites
// that answer with or read a text use these.
AIUnicodeStringRef NewUnicodeString(Host& host, const std::string& utf8);
// The string's text; false for a handle that is not a live string.
bool ReadUnicodeString(Host& host, AIUnicodeStringRef string, std::string* utf8);
bool WriteUnicodeString(Host& host, AIUnicodeStringRef string, const std::string& utf8);
// Strings and paths made and not yet disposed of (tests catch leaks with it).
size_t LiveUnicodeStrings(Host& host);
bool IsLiveFilePath(Host& host, AIFilePathRef path);
size_t LiveFilePaths(Host& host);

}  // namespace standin
