// The main job of standin-host (mainjob.h).
//
// Every modal dialog of the run goes to one dispatcher: each step names the
// dialogs it expects (by title, or by the first words of a message
// dialog's text) with what the person does in them; any other dialog fails
// that step, its title printed, and is closed with its cancel button.
#include "platform/host/cli/mainjob.h"

#include <cairo.h>
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <string>
#include <vector>

#include "platform/dialogs/dialogdriver.h"
#include "platform/host/admhost.h"
#include "platform/host/cli/interruption.h"
#include "platform/host/cli/listing.h"
#include "platform/host/commands.h"
#include "platform/host/document.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/userdriver.h"
#include "platform/host/window.h"
#include "platform/hostapi/aifolders.h"
#include "platform/system/safesave.h"

namespace mainjob {

const char* const kOutputFiles[6] = {"box.box", "box_folded.box", "view3d.png",
                                     "box.tif", "box.u3d",        "document.png"};

namespace {

using standin::AdmDialog;
using standin::AdmItem;
using standin::DialogDriver;
using standin::DialogManager;
using standin::Host;

constexpr const char* kTagsAdded = "Kelvra Box Tags Added";
constexpr const char* kPaletteTitle = "Plyview 3D View";
constexpr double kPointsPerMm = 72 / 25.4;
// The palette as the person sizes it for the pictures.
constexpr int kPaletteWidth = 400, kPaletteHeight = 450;
// Each reading of the runtime clock is this many milliseconds after the
// one before, so that the fold animation takes the same steps on any
// machine.
constexpr double kStepClockMs = 100;
// The dialog timers' clock moves in the period of the fold animation.
constexpr uint32_t kDialogTickMs = 10;
// Bounds on waiting, so that a timer that never stops fails its step
// instead of hanging the run.
constexpr int kMaxDialogTicks = 5000;
constexpr int kMaxHostTicks = 10000;

// The layout view's colours of the front panel and of the base panel, and
// its add-a-panel marker icon: what the person looks for in the net.
constexpr ADMRGBColor kFrontPanelColour = {0xbebe, 0xe0e0, 0xf6f6};
constexpr ADMRGBColor kBasePanelColour = {0xffff, 0xbe3d, 0xffff};
constexpr int32_t kAddMarkerIcon = 16010;

// --- Files ------------------------------------------------------------------------------

bool IsOutputName(const std::string& name)
{
    for (const char* file : kOutputFiles)
        if (name == file)
            return true;
    return false;
}

// The output folder made when missing; when present (a symbolic link to a
// folder is followed), it may hold only files the job writes and the
// temporary files a safe save of an earlier run left when it was killed,
// which are removed. Anything else in it, an entry with an output's name
// that is a folder or a link among them (never followed, never removed), is
// left alone and refused, so that a mistyped folder never loses a person's
// files. `note` tells what the caller should know (a followed link).
bool PrepareOutput(const std::string& out, std::string* error, std::string* note)
{
    struct stat info;
    if (lstat(out.c_str(), &info) != 0) {
        if (mkdir(out.c_str(), 0755) != 0) {
            *error = "cannot make the output folder " + out + ": " + strerror(errno);
            return false;
        }
        return true;
    }
    if (S_ISLNK(info.st_mode)) {
        struct stat target;
        const bool reached = stat(out.c_str(), &target) == 0;
        if (!reached || !S_ISDIR(target.st_mode)) {
            *error = out + " is a symbolic link to " +
                     (reached ? std::string("something that is not a folder")
                              : std::string("what cannot be reached: ") + strerror(errno));
            return false;
        }
        *note = out + " is a symbolic link to a folder; the files go there";
    } else if (!S_ISDIR(info.st_mode)) {
        *error = out + " is not a folder";
        return false;
    }
    DIR* folder = opendir(out.c_str());
    if (!folder) {
        *error = "cannot read the output folder " + out + ": " + strerror(errno);
        return false;
    }
    std::vector<std::string> ours;
    std::string refused;
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat file;
        const std::string path = out + "/" + name;
        const bool known = IsOutputName(name) || safeSaveIsTemporaryName(name.c_str());
        if (lstat(path.c_str(), &file) != 0) {
            if (refused.empty())
                refused = "cannot read " + path + ": " + strerror(errno);
        } else if (known && S_ISREG(file.st_mode)) {
            ours.push_back(path);
        } else if (!refused.empty()) {
            continue;
        } else if (known && S_ISDIR(file.st_mode)) {
            refused = "the output folder " + out + " holds a folder named \"" + name +
                      "\", where the main job writes a file; it is left as it is";
        } else if (known && S_ISLNK(file.st_mode)) {
            refused = "the output folder " + out + " holds a symbolic link named \"" + name +
                      "\", where the main job writes a file; links are neither followed nor removed";
        } else {
            refused = "the output folder " + out + " holds \"" + name +
                      "\", which the main job does not write; it is left as it is";
        }
    }
    closedir(folder);
    if (!refused.empty()) {
        *error = refused;
        return false;
    }
    for (const std::string& path : ours)
        if (unlink(path.c_str()) != 0) {
            *error = "cannot remove " + path + ": " + strerror(errno);
            return false;
        }
    return true;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    return 0;
}

constexpr char kRunFolderPrefix[] = "kv-main-job.";

// A name mkdtemp makes from the run folder's pattern: the prefix and six
// letters or digits.
bool IsRunFolderName(const char* name)
{
    const size_t prefix = sizeof kRunFolderPrefix - 1;
    if (strncmp(name, kRunFolderPrefix, prefix) != 0 || strlen(name) != prefix + 6)
        return false;
    for (const char* c = name + prefix; *c; ++c)
        if (!isalnum(static_cast<unsigned char>(*c)))
            return false;
    return true;
}

// Removes the run folders in `base` that no run holds any more: a run
// holds its folder locked (flock) from just after making it to its end,
// and the lock goes with the process, also when it is killed. Only this
// user's folders (not links) are looked at; a folder is emptied and
// removed while this run holds its lock, so that no run can take it
// meanwhile.
void RemoveDeadRunFolders(const std::string& base)
{
    DIR* folder = opendir(base.c_str());
    if (!folder)
        return;
    std::vector<std::string> dead;
    while (dirent* entry = readdir(folder)) {
        if (!IsRunFolderName(entry->d_name))
            continue;
        const std::string path = base + "/" + entry->d_name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
            continue;
        dead.push_back(path);
    }
    closedir(folder);
    for (const std::string& path : dead) {
        const int held = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (held < 0)
            continue;
        if (flock(held, LOCK_EX | LOCK_NB) == 0) {
            // Depth first and without following links: only what lies inside.
            nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
        }
        close(held);
    }
}

// A private temporary folder for the run, named as the plug-ins' temporary
// folder (TMPDIR, whose temporary-items folder the toolkit uses, and JQ_TMP
// of the path services); the environment is restored and the folder with
// all it holds removed at the end. The folders that killed runs left
// behind go first.
class RunFolder {
public:
    RunFolder()
    {
        const char* base = getenv("TMPDIR");
        const std::string folder = base && *base == '/' ? base : "/tmp";
        RemoveDeadRunFolders(folder);
        const std::string pattern = folder + "/" + kRunFolderPrefix + "XXXXXX";
        // Locked at once; a run removing dead folders may have taken this
        // one in the moment before, in which case it is gone: make another.
        for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
            std::vector<char> name(pattern.begin(), pattern.end());
            name.push_back('\0');
            if (!mkdtemp(name.data()))
                return;
            const int held = open(name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat locked, named;
            if (held >= 0 && flock(held, LOCK_EX) == 0 && fstat(held, &locked) == 0 &&
                lstat(name.data(), &named) == 0 && locked.st_dev == named.st_dev &&
                locked.st_ino == named.st_ino) {
                path_ = name.data();
                held_ = held;
            } else if (held >= 0) {
                close(held);
            }
        }
        if (path_.empty())
            return;
        Keep("TMPDIR");
        Keep("JQ_TMP");
        setenv("TMPDIR", path_.c_str(), 1);
        setenv("JQ_TMP", path_.c_str(), 1);
    }
    ~RunFolder()
    {
        if (path_.empty())
            return;
        for (const auto& [name, value] : saved_) {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // Depth first and without following links: only what lies inside.
        nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
        close(held_);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    void Keep(const char* name)
    {
        const char* value = getenv(name);
        saved_[name] = {value != nullptr, value ? value : ""};
    }
    std::string path_;
    int held_ = -1;  // the folder, locked while the run is on
    std::map<std::string, std::pair<bool, std::string>> saved_;
};

// A PNG of the surface, written through the safe save (a temporary file
// beside the target, renamed over it once complete, with the mode every
// new file of the job gets); false with the reason.
cairo_status_t WriteToSave(void* closure, const unsigned char* data, unsigned int length)
{
    return safeSaveWrite(static_cast<SafeSave*>(closure), data, length) == kSafeSaveDone
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

bool SaveSurfacePng(cairo_surface_t* surface, const std::string& path, std::string* error)
{
    SafeSave save;
    SafeSaveResult result = safeSaveBegin(&save, path.c_str());
    if (result == kSafeSaveDone) {
        cairo_surface_flush(surface);
        if (cairo_surface_write_to_png_stream(surface, WriteToSave, &save) == CAIRO_STATUS_SUCCESS) {
            result = safeSaveCommit(&save);
        } else {
            safeSaveAbort(&save);
            result = kSafeSaveFailed;
        }
    }
    if (result != kSafeSaveDone)
        *error = "cannot write " + path + ": " + safeSaveReasonText(result);
    return result == kSafeSaveDone;
}

bool WriteRasterPng(const standin::Raster& picture, const std::string& path, std::string* error)
{
    if (picture.width <= 0 || picture.height <= 0) {
        *error = "nothing to picture";
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < picture.width; ++x)
            row[x] = picture.At(x, y);
    }
    cairo_surface_mark_dirty(surface);
    const bool ok = SaveSurfacePng(surface, path, error);
    cairo_surface_destroy(surface);
    return ok;
}

// --- The document as the person sees it -------------------------------------------------

bool SameColour(const ADMRGBColor& a, const ADMRGBColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

std::string Tag(const standin::Art* art, const char* key)
{
    auto it = art->tags.find(key);
    return it == art->tags.end() ? std::string() : it->second;
}

void CollectLayers(const std::vector<standin::Layer*>& layers, std::vector<standin::Layer*>* all)
{
    for (standin::Layer* layer : layers) {
        all->push_back(layer);
        CollectLayers(layer->sublayers, all);
    }
}

std::vector<standin::Layer*> AllLayers(const standin::Document& doc)
{
    std::vector<standin::Layer*> all;
    CollectLayers(doc.TopLayers(), &all);
    return all;
}

void DieArtBounds(const standin::Art* art, bool* any, AIRealRect* bounds)
{
    for (const standin::Art* child = art->firstChild; child; child = child->next) {
        AIRealRect own;
        if (child->type == kAIPathArt && Tag(child, "QPF_CG_MvdType") == "die" &&
            standin::ArtBounds(child, nullptr, &own)) {
            if (!*any)
                *bounds = own;
            bounds->left = std::min(bounds->left, own.left);
            bounds->right = std::max(bounds->right, own.right);
            bounds->top = std::max(bounds->top, own.top);
            bounds->bottom = std::min(bounds->bottom, own.bottom);
            *any = true;
        }
        DieArtBounds(child, any, bounds);
    }
}

// Where the placed design lies: the die's bounds (the die lines of the
// structural layers) and the design's origin in artwork points, from the
// placement the import wrote into the data layer.
struct Placement {
    std::string path;
    AIRealRect die{0, 0, 0, 0};
    double originX = 0, originY = 0;  // artwork points
    int angle = 0;
};

bool ReadPlacement(const standin::Document& doc, Placement* placement, std::string* error)
{
    const standin::Art* data = nullptr;
    bool any = false;
    for (const standin::Layer* layer : AllLayers(doc)) {
        const std::string type = Tag(layer->group, "QPF_CG_LayerType");
        if (type == "MorvexCAD" && !data)
            data = layer->group;
        if (type == "CAD Structure" || type == "Manufacturing" || type == "Windows and cutouts")
            DieArtBounds(layer->group, &any, &placement->die);
    }
    if (!data) {
        *error = "the document holds no placed design";
        return false;
    }
    if (!any) {
        *error = "the placed design has no die lines";
        return false;
    }
    placement->path = Tag(data, "QPF_CG_MvdSpec");
    placement->angle = atoi(Tag(data, "QPF_CG_MvdAngle").c_str());
    placement->originX = placement->die.left + atof(Tag(data, "QPF_CG_MvdOriginX").c_str());
    placement->originY = placement->die.top + atof(Tag(data, "QPF_CG_MvdOriginY").c_str());
    return true;
}

// --- The job ------------------------------------------------------------------------------

// A dialog the current step expects, with what the person does in it.
struct ExpectedDialog {
    std::string key;  // the title, or the first words of a message
    std::function<void(DialogDriver&)> play;
    bool optional = false;
    int runs = 0;
};

class Job {
public:
    Job(const Options& options, FILE* log) : options_(options), log_(log), host_(options.hostVersion) {}

    int Run();

private:
    // One step: prints its heading, runs, reports what it left (dialogs not
    // shown, unexpected ones, progress texts, notifications) and its time.
    bool Step(int number, const std::string& heading, const std::function<bool()>& body);
    void Fail(const std::string& what) { errors_.push_back(what); }
    void Expect(const std::string& key, std::function<void(DialogDriver&)> play, bool optional = false)
    {
        expected_.push_back({key, std::move(play), optional, 0});
    }
    // Levelling a newly loaded box may tilt it, which the viewer tells.
    void ExpectTilt()
    {
        Expect(
            "Kelvra Plyview 3D has tilted the box", [](DialogDriver& d) { PressButton(d, "OK"); }, true);
    }
    void OnModal(DialogDriver& driver);
    // The next save dialog is answered with that file of the output folder.
    void AnswerSave(const std::string& name)
    {
        standin::User(host_).answers.push_back(standin::DialogAnswer::Choose(OutPath(name)));
    }
    std::string OutPath(const std::string& name) const { return options_.out + "/" + name; }
    bool Choose(const std::string& item, const std::string& group);
    int FinishDialogTimers(DialogDriver& driver);
    bool ReportNews();
    std::string TakeAlerts();

    bool LoadPlugins();
    bool CreateBox();
    bool DrawArtwork();
    bool FoldBox();
    bool ShowView();
    void TurnView();
    bool ExportView();
    bool PictureDocument();
    void ListFiles();

    // The person's moves in the dialogs.
    void PlayCreateBox(DialogDriver& d);
    void PlayFoldWizard(DialogDriver& d);
    void PlayExport(DialogDriver& d, bool tiff);
    static void PressButton(DialogDriver& d, const char* text);
    static AdmItem* VisibleItem(DialogDriver& d, const char* type, const char* text);

    const Options& options_;
    FILE* log_;
    RunFolder runFolder_;
    Host host_;
    std::vector<ExpectedDialog> expected_;
    std::vector<std::string> errors_;
    size_t progressSeen_ = 0, broadcastsSeen_ = 0, unexpectedSeen_ = 0, alertsSeen_ = 0;
    Placement placed_;
    // The palette, its carton view and the view's picture, from step 5.
    AdmDialog* palette_ = nullptr;
    AdmItem* cartonView_ = nullptr;
    standin::Raster cartonPicture_;
};

int Job::Run()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    if (runFolder_.path().empty()) {
        fprintf(log_, "main job: cannot make a temporary folder: %s\n", strerror(errno));
        return 2;
    }
    std::string error, note;
    if (!PrepareOutput(options_.out, &error, &note)) {
        fprintf(log_, "main job: %s\n", error.c_str());
        return 2;
    }
    if (!note.empty())
        fprintf(log_, "main job: %s\n", note.c_str());
    const InterruptionGuard interruption(options_.out, runFolder_.path());
    fprintf(log_, "main job: host %d, box %g x %g x %g mm, folding angle %g, output %s\n",
            options_.hostVersion, options_.width, options_.height, options_.depth, options_.angle,
            options_.out.c_str());

    DialogManager& dialogs = standin::Dialogs(host_);
    dialogs.SetFailureHandler([this](const std::string& what) { Fail(what); });
    dialogs.SetRedrawAfterActions(true);
    // Every modal run goes to the dispatcher; scripts left over at the end
    // are simply not needed.
    for (int i = 0; i < 64; ++i)
        dialogs.QueueModalScript([this](DialogDriver& d) { OnModal(d); });
    host_.SetStepClock(kStepClockMs);
    host_.SetFolder(kAIPluginsFolder, options_.plugins);

    bool ok = Step(1, "load the plug-ins", [this] { return LoadPlugins(); }) &&
              Step(2, "create a basic box and save it", [this] { return CreateBox(); }) &&
              Step(3, "draw the artwork", [this] { return DrawArtwork(); }) &&
              Step(4, "fold the box and place it", [this] { return FoldBox(); }) &&
              Step(5, "show the 3D view", [this] { return ShowView(); }) &&
              Step(6, "export TIFF and U3D", [this] { return ExportView(); }) &&
              Step(7, "picture the document window", [this] { return PictureDocument(); });
    if (ok)
        fprintf(log_, "step 8: the files written\n");
    ListFiles();
    if (options_.beforeQuit)
        options_.beforeQuit(host_);
    host_.Quit();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    fprintf(log_, "main job: %s in %.2f s\n", ok ? "done" : "stopped", seconds);
    fflush(log_);
    return ok ? 0 : 1;
}

bool Job::Step(int number, const std::string& heading, const std::function<bool()>& body)
{
    using Clock = std::chrono::steady_clock;
    expected_.clear();
    errors_.clear();
    fprintf(log_, "step %d: %s\n", number, heading.c_str());
    const Clock::time_point start = Clock::now();
    bool ok = body();
    for (const ExpectedDialog& e : expected_)
        if (!e.optional && e.runs == 0)
            Fail("the dialog \"" + e.key + "\" was not shown");
    ok = ReportNews() && ok && errors_.empty();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!ok) {
        std::string what = errors_.empty() ? heading : errors_.front();
        fprintf(log_, "step %d failed: %s\n", number, what.c_str());
        for (size_t i = 1; i < errors_.size(); ++i)
            fprintf(log_, "  also: %s\n", errors_[i].c_str());
        return false;
    }
    fprintf(log_, "step %d done in %.3f s\n", number, seconds);
    fflush(log_);
    return true;
}

// Progress texts, notifications between plug-ins and save dialogs that found
// no answer, since the last report.
bool Job::ReportNews()
{
    standin::UserDriver& user = standin::User(host_);
    for (; progressSeen_ < user.progress.size(); ++progressSeen_)
        fprintf(log_, "  progress: %s\n", user.progress[progressSeen_].c_str());
    const std::vector<standin::BroadcastEvent>& broadcasts = host_.BroadcastLog();
    for (; broadcastsSeen_ < broadcasts.size(); ++broadcastsSeen_) {
        const standin::BroadcastEvent& sent = broadcasts[broadcastsSeen_];
        std::string receivers;
        for (const standin::NotifierInfo& n : host_.Notifiers())
            if (n.type == sent.type)
                receivers += (receivers.empty() ? "" : ", ") + n.plugin;
        fprintf(log_, "  notification \"%s\" to %s\n", sent.type.c_str(),
                receivers.empty() ? "no plug-in" : receivers.c_str());
    }
    bool ok = true;
    const std::string said = TakeAlerts();
    if (!said.empty()) {
        Fail("a message: " + said);
        ok = false;
    }
    for (; unexpectedSeen_ < user.unexpected.size(); ++unexpectedSeen_) {
        Fail("an unexpected file dialog \"" + user.unexpected[unexpectedSeen_] + "\"");
        ok = false;
    }
    return ok;
}

void Job::OnModal(DialogDriver& driver)
{
    const std::string title = driver.Title();
    std::vector<std::string> texts;
    for (AdmItem* item : driver.Items(kADMTextStaticType))
        texts.push_back(item->TextUtf8());
    for (ExpectedDialog& e : expected_) {
        bool matches = title == e.key;
        for (const std::string& text : texts)
            matches = matches || text.compare(0, e.key.size(), e.key) == 0;
        if (!matches)
            continue;
        ++e.runs;
        fprintf(log_, "  dialog \"%s\"\n", e.key.c_str());
        e.play(driver);
        return;
    }
    Fail("an unexpected dialog \"" + title + "\"" + (texts.empty() ? "" : ": " + texts.front()));
    for (const char* button : {"Cancel", "No", "OK"})
        for (AdmItem* item : driver.Items(kADMTextPushButtonType, button))
            if (!driver.Ended() && item->visible && item->enabled)
                driver.Click(item);
    if (!driver.Ended())
        driver.PressEscape();
}

bool Job::Choose(const std::string& item, const std::string& group)
{
    AIMenuItemHandle handle = host_.FindMenuItem(item, group);
    if (!handle) {
        Fail("there is no menu item \"" + item + "\"");
        return false;
    }
    if (!host_.IsMenuItemEnabled(handle)) {
        Fail("the menu item \"" + item + "\" is disabled");
        return false;
    }
    fprintf(log_, "  menu \"%s\"\n", item.c_str());
    ASErr result = host_.ChooseMenu(handle);
    if (result != 0) {
        Fail("\"" + item + "\" failed (" + standin::FormatResult(result) + ")");
        return false;
    }
    return true;
}

// The alerts shown since the last call, printed as they come; their texts
// joined, empty when there were none.
std::string Job::TakeAlerts()
{
    const std::vector<standin::AlertRecord>& alerts = standin::Dialogs(host_).Alerts();
    std::string texts;
    for (; alertsSeen_ < alerts.size(); ++alertsSeen_) {
        const std::string text = alerts[alertsSeen_].TextUtf8();
        fprintf(log_, "  %s alert \"%s\"\n", alerts[alertsSeen_].kind.c_str(), text.c_str());
        texts += (texts.empty() ? "" : " / ") + text;
    }
    return texts;
}

// The dialog's clock runs on until its timers stop; the ticks it took.
int Job::FinishDialogTimers(DialogDriver& driver)
{
    DialogManager& dialogs = standin::Dialogs(host_);
    int ticks = 0;
    while (!dialogs.Timers(driver.Dialog()).empty() && ticks < kMaxDialogTicks) {
        driver.AdvanceClock(kDialogTickMs);
        ++ticks;
    }
    if (!dialogs.Timers(driver.Dialog()).empty())
        Fail("the timer of \"" + driver.Title() + "\" did not stop after " + std::to_string(ticks) +
             " ticks");
    return ticks;
}

AdmItem* Job::VisibleItem(DialogDriver& d, const char* type, const char* text)
{
    for (AdmItem* item : d.Items(type, text))
        if (item->visible)
            return item;
    return nullptr;
}

void Job::PressButton(DialogDriver& d, const char* text)
{
    if (AdmItem* button = VisibleItem(d, kADMTextPushButtonType, text))
        d.Click(button);
    else
        d.Find(kADMTextPushButtonType, text);  // reports the missing button
}

// --- Steps ----------------------------------------------------------------------------------

bool Job::LoadPlugins()
{
    std::vector<standin::LoadResult> results;
    std::string error;
    if (!host_.LoadFolder(options_.plugins, &results, &error)) {
        Fail(error);
        return false;
    }
    for (const standin::LoadResult& loaded : results) {
        fprintf(log_, "  load %s: %s%s%s\n", loaded.name.c_str(),
                standin::FormatResult(loaded.result).c_str(), loaded.loaded ? "" : " (not loaded)",
                loaded.error.empty() ? "" : (" " + loaded.error).c_str());
        if (!loaded.loaded)
            Fail(loaded.name + " did not load (" + standin::FormatResult(loaded.result) +
                 (loaded.error.empty() ? "" : ", " + loaded.error) + ")");
    }
    for (const char* needed : {"KelvraPlyview3D", "MorvexCADImport", "ZentrioToolkitForBoxes"}) {
        const std::vector<std::string> plugins = host_.Plugins();
        if (std::find(plugins.begin(), plugins.end(), needed) == plugins.end())
            Fail(std::string("the plug-ins folder holds no loadable ") + needed);
    }
    host_.AppStarted();
    standin::PrintRegistrations(host_, log_, "  ");
    return errors_.empty();
}

void Job::PlayCreateBox(DialogDriver& d)
{
    DialogManager& dialogs = standin::Dialogs(host_);
    d.Settle();
    const std::vector<AdmItem*> fields = d.Items(kADMTextEditType);
    if (fields.size() < 3) {
        Fail("the Create Basic Box dialog shows no size fields");
        d.PressEscape();
        return;
    }
    // The net: the top and both sides around the front panel, the base
    // below the left side and the back left of the base; each added through
    // the marker the view draws beside that side of the panel. Hanging the
    // base from a side turns the base a quarter in the flat layout, so that
    // the 3D view's first camera, which looks at the two walls on the
    // layout's right and bottom sides of the base, sees the front panel and
    // the top panel's outside.
    enum Which {
        kFront,
        kLeftOfFront,
        kBase
    };
    struct Addition {
        Which panel;
        int side;  // 0 top, 1 right, 2 bottom, 3 left
    } additions[] = {{kFront, 0}, {kFront, 1}, {kFront, 3}, {kLeftOfFront, 2}, {kBase, 3}};
    AdmItem* view = VisibleItem(d, "ADM User Type", nullptr);
    for (const Addition& addition : additions) {
        if (!view) {
            Fail("the Create Basic Box dialog shows no layout view");
            break;
        }
        dialogs.DrawItem(view);
        const std::vector<standin::DrawRecord> records = dialogs.DrawRecords();
        const standin::DrawRecord* front = nullptr;
        const standin::DrawRecord* panel = nullptr;
        for (const standin::DrawRecord& r : records)
            if (!front && r.kind == standin::DrawRecord::kFill && SameColour(r.colour, kFrontPanelColour))
                front = &r;
        for (const standin::DrawRecord& r : records) {
            if (panel || r.kind != standin::DrawRecord::kFill)
                continue;
            if (addition.panel == kFront && &r == front)
                panel = &r;
            else if (addition.panel == kBase && SameColour(r.colour, kBasePanelColour))
                panel = &r;
            else if (addition.panel == kLeftOfFront && front && &r != front &&
                     std::abs(r.rect.right - front->rect.left) <= 2 && r.rect.top < front->rect.bottom &&
                     r.rect.bottom > front->rect.top && r.rect.left < front->rect.left)
                panel = &r;
        }
        // The add marker beside that side of the panel: centred on the side
        // (a panel of a pixel or two has its markers' middles on its edge),
        // the nearest when markers of thin neighbours crowd together.
        const standin::DrawRecord* marker = nullptr;
        long nearest = 0;
        for (const standin::DrawRecord& r : records) {
            if (!panel || r.kind != standin::DrawRecord::kIcon || r.icon != kAddMarkerIcon)
                continue;
            const ADMRect p = panel->rect;
            const int h = (r.rect.left + r.rect.right) / 2, v = (r.rect.top + r.rect.bottom) / 2;
            const bool across = h >= p.left && h <= p.right;
            const bool along = v >= p.top && v <= p.bottom;
            const bool beside = (addition.side == 0 && across && r.rect.bottom <= p.top) ||
                                (addition.side == 1 && along && r.rect.left >= p.right) ||
                                (addition.side == 2 && across && r.rect.top >= p.bottom) ||
                                (addition.side == 3 && along && r.rect.right <= p.left);
            const long dh = h - (p.left + p.right) / 2, dv = v - (p.top + p.bottom) / 2;
            const long distance = addition.side % 2 == 0 ? std::labs(dh) : std::labs(dv);
            if (beside && (!marker || distance < nearest)) {
                marker = &r;
                nearest = distance;
            }
        }
        if (!marker) {
            Fail("the layout view shows no marker to add a panel on side " + std::to_string(addition.side));
            break;
        }
        // The person clicks where the marker shows and no other marker
        // overlaps it, nearest its middle.
        ADMPoint at = {int16_t((marker->rect.left + marker->rect.right) / 2),
                       int16_t((marker->rect.top + marker->rect.bottom) / 2)};
        long best = -1;
        for (int y = marker->rect.top; y < marker->rect.bottom; ++y)
            for (int x = marker->rect.left; x < marker->rect.right; ++x) {
                bool covered = false;
                for (const standin::DrawRecord& r : records)
                    covered = covered ||
                              (&r != marker && r.kind == standin::DrawRecord::kIcon && x >= r.rect.left &&
                               x < r.rect.right && y >= r.rect.top && y < r.rect.bottom);
                const long dx = x - at.h, dy = y - at.v;
                if (!covered && (best < 0 || dx * dx + dy * dy < best)) {
                    best = dx * dx + dy * dy;
                    at = {int16_t(x), int16_t(y)};
                }
            }
        if (best < 0) {
            Fail("the layout view's marker for side " + std::to_string(addition.side) +
                 " lies wholly under other markers");
            break;
        }
        d.Track(view, kADMButtonDownAction, at);
        d.Track(view, kADMButtonUpAction, at);
    }
    // The sizes last: the net does not depend on them, and at the sizes the
    // dialog opens with every marker stands clear of the others, where a
    // side of a millimetre beside one of metres would draw its panels a
    // pixel thin and their markers on top of each other.
    char text[32];
    const double sizes[3] = {options_.width, options_.height, options_.depth};
    for (int i = 0; i < 3; ++i) {
        snprintf(text, sizeof text, "%g", sizes[i]);
        d.EnterText(fields[size_t(i)], text);
    }
    AdmItem* count = VisibleItem(d, kADMTextStaticType, "6/6");
    if (!count) {
        Fail("the net does not have all six panels");
        PressButton(d, "Cancel");
        return;
    }
    fprintf(log_, "  box %s x %s x %s, placed panels %s\n", fields[0]->TextUtf8().c_str(),
            fields[1]->TextUtf8().c_str(), fields[2]->TextUtf8().c_str(), count->TextUtf8().c_str());
    PressButton(d, "Continue");
    // The toolkit refuses a box it cannot preview or fold with a message and
    // keeps its design page: the person reads it and cancels.
    if (!VisibleItem(d, kADMTextPushButtonType, "Save As...")) {
        const std::string said = TakeAlerts();
        Fail("\"Continue\" kept the Create Basic Box dialog on its design page" +
             (said.empty() ? std::string() : ": " + said));
        PressButton(d, "Cancel");
        return;
    }
    const int ticks = FinishDialogTimers(d);
    fprintf(log_, "  fold animation: %d ticks of %u ms\n", ticks, kDialogTickMs);
    PressButton(d, "Save As...");
}

bool Job::CreateBox()
{
    if (standin::CurrentDocument(host_)) {
        Fail("a document is open before the box is made");
        return false;
    }
    Expect("Create Basic Box", [this](DialogDriver& d) { PlayCreateBox(d); });
    ExpectTilt();
    AnswerSave(kOutputFiles[0]);
    if (!Choose("Create Basic Box...", "Actions"))
        return false;
    standin::Document* doc = standin::CurrentDocument(host_);
    if (!doc) {
        if (errors_.empty())
            Fail("box.box was not opened as a new document");
        return false;
    }
    std::string error;
    if (!ReadPlacement(*doc, &placed_, &error)) {
        Fail(error);
        return false;
    }
    fprintf(log_, "  saved %s; opened as a new document with the die at (%.3f, %.3f)-(%.3f, %.3f) pt\n",
            kOutputFiles[0], placed_.die.left, placed_.die.bottom, placed_.die.right, placed_.die.top);
    if (placed_.path != OutPath(kOutputFiles[0]))
        Fail("the new document places " + placed_.path);
    return true;
}

bool Job::DrawArtwork()
{
    standin::Document* doc = standin::CurrentDocument(host_);
    if (!doc) {
        Fail("no document is open");
        return false;
    }
    if (placed_.angle != 0) {
        Fail("the design is placed turned by " + std::to_string(placed_.angle) + " degrees");
        return false;
    }
    // The net as the box was built (the front with the top above it and a
    // side on each side, the base turned a quarter below the left side, the
    // back left of the base), laid out from the design's origin at the lower
    // left corner of its panels (millimetres, y up). A panel's rectangle in
    // artwork points follows from the placement's origin.
    const double w = options_.width, h = options_.height, d = options_.depth;
    auto artwork = [this](double left, double bottom, double right, double top) {
        return AIRealRect{placed_.originX + left * kPointsPerMm, placed_.originY + top * kPointsPerMm,
                          placed_.originX + right * kPointsPerMm, placed_.originY + bottom * kPointsPerMm};
    };
    const AIRealRect front = artwork(d + h, w, d + h + w, w + h);
    const AIRealRect top = artwork(d + h, w + h, d + h + w, w + h + d);
    standin::DocumentBuilder builder(*doc);
    standin::Layer* layer = builder.AddLayer("Artwork");
    builder.FilledRectangle(layer->group, "front", front, 0xFF0000);
    builder.FilledRectangle(layer->group, "top", top, 0x0000FF);
    fprintf(log_, "  layer \"Artwork\": red (%.3f, %.3f)-(%.3f, %.3f) over the front panel\n", front.left,
            front.bottom, front.right, front.top);
    fprintf(log_, "  layer \"Artwork\": blue (%.3f, %.3f)-(%.3f, %.3f) over the top panel\n", top.left,
            top.bottom, top.right, top.top);
    return true;
}

void Job::PlayFoldWizard(DialogDriver& d)
{
    d.Settle();
    // A design without a base panel opens on the base-panel page.
    if (AdmItem* next = VisibleItem(d, kADMTextPushButtonType, "Continue")) {
        fprintf(log_, "  base-panel page: \"Continue\"\n");
        d.Click(next);
    }
    const int ticks = FinishDialogTimers(d);
    fprintf(log_, "  fold animation: %d ticks of %u ms\n", ticks, kDialogTickMs);
    PressButton(d, "Select All Fold Lines");
    AdmItem* field = nullptr;
    for (AdmItem* edit : d.Items(kADMTextEditType))
        if (!field && edit->visible && edit->enabled)
            field = edit;
    if (!field) {
        Fail("the fold wizard shows no folding angle field");
        PressButton(d, "Cancel");
        return;
    }
    char text[32];
    snprintf(text, sizeof text, "%g", options_.angle);
    d.EnterText(field, text);
    fprintf(log_, "  every fold line at %s\n", field->TextUtf8().c_str());
    PressButton(d, "Save As...");
}

bool Job::FoldBox()
{
    Expect("Fold Plyview 3D Box File", [this](DialogDriver& d) { PlayFoldWizard(d); });
    Expect("Place this Plyview 3D box file in the document?", [](DialogDriver& d) { PressButton(d, "Yes"); });
    ExpectTilt();
    AnswerSave(kOutputFiles[1]);
    const Placement before = placed_;
    if (!Choose("Fold Plyview 3D Box File...", "Actions"))
        return false;
    standin::Document* doc = standin::CurrentDocument(host_);
    std::string error;
    if (!doc || !ReadPlacement(*doc, &placed_, &error)) {
        Fail(doc ? error : "no document is open");
        return false;
    }
    if (placed_.path != OutPath(kOutputFiles[1])) {
        Fail("the document places " + placed_.path + ", not " + kOutputFiles[1]);
        return false;
    }
    const double moved = std::max(
        {std::fabs(placed_.die.left - before.die.left), std::fabs(placed_.die.right - before.die.right),
         std::fabs(placed_.die.top - before.die.top), std::fabs(placed_.die.bottom - before.die.bottom)});
    fprintf(log_, "  saved %s; placed, the die %s\n", kOutputFiles[1],
            moved < 0.01 ? "replaced in place" : "moved");
    if (moved >= 0.01)
        Fail("the folded die did not replace the old one in place");
    return true;
}

// The job's two artwork colours as the carton view shows them: a channel
// over twice each other one (the floor's pale reflection does not count).
struct ColourCensus {
    long red = 0, blue = 0;
};

bool IsRed(uint32_t rgb)
{
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r > 2 * g && r > 2 * b && r > 60;
}

bool IsBlue(uint32_t rgb)
{
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return b > 2 * r && b > 2 * g && b > 60;
}

ColourCensus CountColours(const standin::Raster& picture)
{
    ColourCensus census;
    for (uint32_t rgb : picture.pixels) {
        census.red += IsRed(rgb);
        census.blue += IsBlue(rgb);
    }
    return census;
}

// The person turns the carton view by dragging in it (a quarter degree a
// pixel) and looks at the picture after each turn: from the first view,
// round the box in steps of 45 degrees, from above and from below, each
// turn dragged back before the next. The turn kept is the one that shows
// most of both the front's red and the top's blue (the smaller of the two
// counts); when no turn shows both, the one showing most red, which the
// double click of step 7 needs. Turns are tried nearest first, and a later
// one is taken only when it shows strictly more, so that the view stays
// as near the first as the pictures allow.
void Job::TurnView()
{
    DialogManager& dialogs = standin::Dialogs(host_);
    DialogDriver driver(dialogs, palette_);
    const ADMRect& bounds = cartonView_->bounds;
    const int16_t cx = int16_t((bounds.right - bounds.left) / 2),
                  cy = int16_t((bounds.bottom - bounds.top) / 2);
    constexpr int kPixelsPerDegree = 4;
    auto drag = [&](int yaw, int pitch) {
        const int dx = yaw * kPixelsPerDegree, dy = pitch * kPixelsPerDegree;
        driver.Drag(cartonView_, {ADMPoint{cx, cy}, ADMPoint{int16_t(cx + dx / 2), int16_t(cy + dy / 2)},
                                  ADMPoint{int16_t(cx + dx), int16_t(cy + dy)}});
    };
    struct Turn {
        int yaw = 0, pitch = 0;
        ColourCensus seen;
    };
    Turn best;
    best.seen = CountColours(cartonPicture_);
    auto better = [](const ColourCensus& a, const ColourCensus& b) {
        const long bothA = std::min(a.red, a.blue), bothB = std::min(b.red, b.blue);
        return bothA != bothB ? bothA > bothB : a.red > b.red;
    };
    for (int pitch : {30, -30, 60, -60})
        for (int yaw : {0, 45, -45, 90, -90, 135, -135, 180}) {
            drag(yaw, pitch);
            const ColourCensus seen = CountColours(dialogs.DrawItem(cartonView_));
            drag(-yaw, -pitch);
            if (better(seen, best.seen))
                best = {yaw, pitch, seen};
        }
    if (best.yaw != 0 || best.pitch != 0)
        drag(best.yaw, best.pitch);
    cartonPicture_ = dialogs.DrawItem(cartonView_);
    fprintf(log_,
            "  turned the view by a drag of (%d, %d) pixels: yaw %+d, pitch %+d degrees; red %ld, blue %ld "
            "pixels\n",
            best.yaw * kPixelsPerDegree, best.pitch * kPixelsPerDegree, best.yaw, best.pitch, best.seen.red,
            best.seen.blue);
}

bool Job::ShowView()
{
    ExpectTilt();
    if (!Choose("Show Plyview 3D View", "Kelvra Plyview 3D RV"))
        return false;
    DialogManager& dialogs = standin::Dialogs(host_);
    AdmDialog* palette = nullptr;
    for (AdmDialog* dialog : dialogs.Dialogs())
        if (!dialog->modal && dialog->TitleUtf8() == kPaletteTitle && dialog->visible)
            palette = dialog;
    if (!palette) {
        Fail("the palette \"Plyview 3D View\" is not shown");
        return false;
    }
    DialogDriver driver(dialogs, palette);
    driver.ResizeAsUser(kPaletteWidth, kPaletteHeight);
    int ticks = 0;
    auto anyTimerOn = [this] {
        for (const standin::TimerInfo& t : host_.Timers())
            if (t.active)
                return true;
        return false;
    };
    while (anyTimerOn() && ticks < kMaxHostTicks) {
        host_.Tick(1);
        ++ticks;
    }
    if (anyTimerOn()) {
        Fail("a host timer is still on after " + std::to_string(ticks) + " ticks");
        return false;
    }
    fprintf(log_, "  palette %d x %d; %d host ticks until no timer was on\n", palette->Width(),
            palette->Height(), ticks);
    // The carton view renders at its second drawing: the first makes its
    // image at the new size.
    standin::Raster picture;
    std::string error;
    for (int pass = 0; pass < 2; ++pass)
        if (!dialogs.DrawDialog(palette, &picture, &error)) {
            Fail(error);
            return false;
        }
    AdmItem* view = nullptr;
    for (const auto& item : palette->items) {
        const ADMRect& r = item->bounds;
        if (item->type == "ADM User Type" && item->visible &&
            (!view || (r.right - r.left) * (r.bottom - r.top) > (view->bounds.right - view->bounds.left) *
                                                                    (view->bounds.bottom - view->bounds.top)))
            view = item.get();
    }
    if (!view) {
        Fail("the palette shows no carton view");
        return false;
    }
    palette_ = palette;
    cartonView_ = view;
    cartonPicture_ = dialogs.DrawItem(view);
    TurnView();
    if (!WriteRasterPng(cartonPicture_, OutPath(kOutputFiles[2]), &error)) {
        Fail(error);
        return false;
    }
    fprintf(log_, "  wrote %s, the carton view %d x %d\n", kOutputFiles[2], cartonPicture_.width,
            cartonPicture_.height);
    return true;
}

void Job::PlayExport(DialogDriver& d, bool tiff)
{
    auto choose = [&d, this](const char* text) {
        for (AdmItem* list : d.Items(kADMScrollingPopupListType)) {
            if (!list->list || !list->visible)
                continue;
            for (size_t i = 0; i < list->list->entries.size(); ++i)
                if (list->list->entries[i]->TextUtf8() == text) {
                    d.ChooseEntry(list, i);
                    return;
                }
        }
        Fail(std::string("the export dialog offers no \"") + text + "\"");
    };
    if (tiff) {
        choose("TIFF Image");
        choose("pixels");
        AdmItem* size = nullptr;
        for (AdmItem* edit : d.Items(kADMTextEditType))
            if (!size && edit->visible)
                size = edit;
        if (size)
            d.EnterText(size, "800");
        else
            Fail("the export dialog shows no size field");
        fprintf(log_, "  TIFF Image, %s square\n", size ? size->TextUtf8().c_str() : "?");
        // The view the export takes from the palette's carton view, as the
        // dialog shows it: its last three fields.
        const std::vector<AdmItem*> edits = d.Items(kADMTextEditType);
        if (edits.size() >= 3)
            fprintf(log_, "  view angle: yaw %s, pitch %s, perspective %s\n",
                    edits[edits.size() - 3]->TextUtf8().c_str(), edits[edits.size() - 2]->TextUtf8().c_str(),
                    edits[edits.size() - 1]->TextUtf8().c_str());
    } else {
        choose("U3D File");
        fprintf(log_, "  U3D File\n");
    }
    PressButton(d, "Save As...");
}

bool Job::ExportView()
{
    for (bool tiff : {true, false}) {
        expected_.clear();
        Expect("Export", [this, tiff](DialogDriver& d) { PlayExport(d, tiff); });
        const char* name = tiff ? kOutputFiles[3] : kOutputFiles[4];
        AnswerSave(name);
        if (!Choose("Export...", "Actions"))
            return false;
        if (expected_.front().runs != 1) {
            Fail("the export dialog was not shown");
            return false;
        }
        struct stat info;
        if (stat(OutPath(name).c_str(), &info) != 0) {
            Fail(std::string(name) + " was not written");
            return false;
        }
        fprintf(log_, "  wrote %s\n", name);
    }
    return true;
}

bool Job::PictureDocument()
{
    // The carton view's caption invites a double click on a panel to show
    // it in the document window: the person double-clicks well inside the
    // red they see, at the red pixel nearest the middle of all the red
    // whose neighbours two pixels round are red too (the middle itself may
    // fall outside a panel seen at a slant, or on another panel).
    const standin::Raster& picture = cartonPicture_;
    long sumX = 0, sumY = 0, count = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (IsRed(picture.At(x, y))) {
                sumX += x;
                sumY += y;
                ++count;
            }
    auto inside = [&picture](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (!IsRed(picture.At(x + dx, y + dy)))
                    return false;
        return true;
    };
    long best = -1;
    ADMPoint middle = {0, 0};
    if (count > 0)
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const long dx = x - sumX / count, dy = y - sumY / count, distance = dx * dx + dy * dy;
                if ((best < 0 || distance < best) && inside(x, y)) {
                    best = distance;
                    middle = {int16_t(x), int16_t(y)};
                }
            }
    if (!palette_ || !cartonView_ || count == 0) {
        Fail("the carton view shows no red panel to double-click (no turn of the view showed the front "
             "panel)");
        return false;
    }
    if (best < 0) {
        // A front panel a few pixels thin (metres beside millimetres): the
        // view shows it, but no point of it lies well inside.
        Fail("the carton view shows the front panel's red (" + std::to_string(count) +
             " red pixels) but nowhere five pixels across, so no point well inside it to double-click");
        return false;
    }
    fprintf(log_, "  double click on the red panel at (%d, %d) of the carton view\n", middle.h, middle.v);
    DialogDriver(standin::Dialogs(host_), palette_).DoubleClick(cartonView_, middle);
    host_.Redraw();
    for (const standin::AnnotatorAnswer& answer : host_.DrawAnswers())
        if (answer.result != 0)
            fprintf(log_, "  annotator %s \"%s\" answered %s\n", answer.plugin.c_str(), answer.name.c_str(),
                    standin::FormatResult(answer.result).c_str());
    // The window as the redraw after the double click painted it.
    const standin::DocumentWindow& window = standin::Window(host_);
    std::string error;
    if (!window.picture) {
        Fail("the document window shows no view");
        return false;
    }
    if (!SaveSurfacePng(window.picture, OutPath(kOutputFiles[5]), &error)) {
        Fail(error);
        return false;
    }
    fprintf(log_, "  wrote %s, the window %d x %d\n", kOutputFiles[5], window.width, window.height);
    return true;
}

void Job::ListFiles()
{
    std::vector<std::pair<std::string, long long>> files;
    if (DIR* folder = opendir(options_.out.c_str())) {
        while (dirent* entry = readdir(folder)) {
            struct stat info;
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && stat(OutPath(name).c_str(), &info) == 0 &&
                S_ISREG(info.st_mode))
                files.push_back({name, static_cast<long long>(info.st_size)});
        }
        closedir(folder);
    }
    // In the order the job writes them; anything else after them.
    auto rank = [](const std::string& name) {
        for (size_t i = 0; i < 6; ++i)
            if (name == kOutputFiles[i])
                return i;
        return size_t(6);
    };
    std::sort(files.begin(), files.end(), [&rank](const auto& a, const auto& b) {
        return rank(a.first) != rank(b.first) ? rank(a.first) < rank(b.first) : a.first < b.first;
    });
    fprintf(log_, "files in %s:\n", options_.out.c_str());
    for (const auto& [name, size] : files)
        fprintf(log_, "  %s %lld bytes\n", name.c_str(), size);
}

bool ParseNumber(const std::string& text, double low, double high, double* value)
{
    char* end = nullptr;
    errno = 0;
    double v = strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v) || v < low || v > high)
        return false;
    *value = v;
    return true;
}

}  // namespace

bool ParseBox(const char* text, Options* options, std::string* why)
{
    std::string parts[3];
    int part = 0;
    for (const char* p = text; *p; ++p) {
        if (*p != ',')
            parts[part] += *p;
        else if (++part > 2)
            break;
    }
    auto refuse = [why, text](const std::string& reason) {
        if (why)
            *why = "--box \"" + std::string(text) + "\": " + reason;
        return false;
    };
    if (part != 2)
        return refuse("needs three sizes W,H,D in millimetres, each from 0.1 to 5000");
    static const char* const kNames[3] = {"width", "height", "depth"};
    double values[3];
    for (int i = 0; i < 3; ++i)
        if (!ParseNumber(parts[i], 0.1, 5000, &values[i]))
            return refuse(std::string("the ") + kNames[i] + " \"" + parts[i] +
                          "\" is not a size from 0.1 to 5000 mm");
    options->width = values[0];
    options->height = values[1];
    options->depth = values[2];
    return true;
}

bool ParseAngle(const char* text, Options* options, std::string* why)
{
    if (ParseNumber(text, -180, 180, &options->angle))
        return true;
    if (why)
        *why = "--angle \"" + std::string(text) +
               "\": the folding angle must be a number of degrees from -180 to 180";
    return false;
}

int Run(const Options& options, FILE* log)
{
    Job job(options, log);
    return job.Run();
}

}  // namespace mainjob
