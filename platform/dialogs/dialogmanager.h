// The headless dialog manager behind the stand-in host's "ADM ..." suites.
// Dialogs, items and lists are plain objects; nothing is shown. The manager
// calls the plug-in's procedures as the host's would: the init procedure
// when a dialog or item is made, the notify procedures with "ADM User
// Changed Notifier", "ADM Intermediate Changed Notifier", "ADM Bounds
// Changed Notifier" or, for a palette shown or hidden, "ADM Show Window
// Notifier" and "ADM Hide Window Notifier"; and on close the dialog's
// destroy procedure (while its items still stand, so that the plug-in can
// read their values) and then each item's (which deletes the plug-in's
// control object).
//
// Tests drive it in place of the person: a modal run executes the next
// queued script (DialogDriver) once the dialog is laid out and returns the
// EndModal result; alerts take their answers from a queue and are logged.
// A modal run without a script, or whose script does not end the dialog,
// is reported to the failure handler and answered Cancel (its cancel item
// pressed) instead of waiting for a user who never comes.
//
// Text widths come from one fixed advance per font (TextWidth), so that a
// layout computed on top of the manager is exact and the same everywhere;
// drawn text puts its glyphs on that same advance.
//
// Items hold one value (check box state, slider position, edit number)
// within their ranges. Drawing runs each item's draw procedure with a
// drawer (AdmDrawer) that paints into the picture and records what the
// plug-in drew, then for a list box each row through its entry's draw
// procedure; mouse events go through the item's track procedure.
//
// Each dialog keeps the picture it was last drawn as, which is what the
// person sees: an item that asks to be drawn again (Invalidate) is drawn
// over it at the dialog's next update (Update), as the host's window
// updates do; DrawToPng and DrawDialog draw the whole dialog afresh.
// Images (AdmImage) are pixel memory the plug-in writes and a drawer draws.
//
// Dialog timers run on a millisecond clock of the manager's own that only
// AdvanceClock moves (the test's DialogDriver does it), so that a test
// decides when a timer ticks; a user action first ends every timer whose
// abort mask holds that action.
#pragma once

#include <stdint.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/hostapi/admlist.h"
#include "platform/hostapi/admtypes.h"

// cairo's context and surface, kept out of this header.
struct _cairo;
struct _cairo_surface;

namespace standin {

class DialogDriver;
struct AdmDialog;

// One notification while it is delivered.
struct AdmNotification {
    std::string type;
    struct AdmItem* item = nullptr;
    AdmDialog* dialog = nullptr;
    struct AdmEntry* entry = nullptr;
};

struct AdmList;

struct AdmEntry {
    AdmList* list = nullptr;
    std::u16string text;
    int32_t id = 0;
    bool separator = false;
    bool selected = false;
    bool enabled = true;
    ADMEntryNotifyProc notify = nullptr;
    ADMEntryDestroyProc destroy = nullptr;
    ADMEntryTrackProc track = nullptr;
    ADMEntryDrawProc draw = nullptr;
    ADMUserData userData = nullptr;

    std::string TextUtf8() const;
};

struct AdmList {
    struct AdmItem* item = nullptr;  // the list or menu item it belongs to
    int32_t menuID = 0;
    std::vector<std::unique_ptr<AdmEntry>> entries;
    AdmEntry* active = nullptr;
    // A list box's rows: inset from the item, height (0: the font's line),
    // mode (1 text rows, 2 rows drawn by their entries) and entry style.
    int32_t margin = 1;
    int32_t entryHeight = 0;
    int32_t mode = 1;
    int32_t entryStyle = kADMEntryHilite;
};

struct AdmItem {
    AdmDialog* dialog = nullptr;
    int32_t id = 0;
    std::string type;
    ADMRect bounds = {0, 0, 0, 0};
    int32_t style = 0;
    int32_t options = 0;
    int32_t font = kADMDialogFont;
    std::u16string text;
    std::u16string tip;
    bool enabled = true;
    bool visible = true;
    int32_t picture = 0, selectedPicture = 0, disabledPicture = 0;
    int32_t justify = 0;   // 0 left, 1 centred, 2 right
    int32_t cursorID = 0;  // 0: the arrow
    ADMItemNotifyProc notify = nullptr;
    ADMItemDestroyProc destroy = nullptr;
    ADMItemDrawProc draw = nullptr;
    ADMItemTrackProc track = nullptr;
    ADMUserData userData = nullptr;
    std::unique_ptr<AdmList> list;  // lists and menus only

    // The value and its ranges; `numeric` once a number, range or precision
    // was set (an edit then shows the value, not free text).
    double value = 0;
    int32_t minInt = INT32_MIN, maxInt = INT32_MAX;
    float minFloat = -3.4e38f, maxFloat = 3.4e38f;
    int32_t precision = 0;
    int32_t units = 0;  // no units
    bool numeric = false;
    int invalidations = 0;
    // Invalidated since its last drawing (and never drawn yet).
    bool needsDrawing = true;

    std::string TextUtf8() const;
    bool IsMultiSelect() const { return (style & 1) != 0; }
};

// One thing a plug-in (or the default look, as one kDefault record) drew
// into an item, in the item's local coordinates.
struct DrawRecord {
    enum Kind {
        kDefault,
        kClear,
        kFill,
        kText,
        kTextInBox,
        kLine,
        kFrame,
        kImage,
        kTextLeft,   // text left-aligned in `rect`
        kTextRight,  // text right-aligned in `rect`
        kIcon        // `icon` with its top left corner at `rect`'s
    } kind = kDefault;
    int32_t itemID = 0;
    int32_t entryIndex = -1;              // the row drawn, -1 for the item itself
    ADMRect rect = {0, 0, 0, 0};          // clear, fill, text box, frame; where an image or icon went
    int32_t icon = 0;                     // the icon's resource id
    ADMPoint from = {0, 0}, to = {0, 0};  // text baseline start; line ends
    ADMRGBColor colour = {0, 0, 0};
    std::string text;   // UTF-8
    int32_t width = 0;  // of the text, as measured
};

// A picture: 0xRRGGBB per pixel, rows top to bottom.
struct Raster {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const
    {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : pixels[size_t(y) * width + x];
    }
};

// An image of the image suite: 4 bytes a pixel in memory order alpha, red,
// green, blue; rows top to bottom, rowBytes apart (a multiple of 16, so a
// row may end in bytes that belong to no pixel).
struct AdmImage {
    int32_t width = 0, height = 0, rowBytes = 0;
    std::vector<uint8_t> bytes;
    // The pixel's colour, 0xRRGGBB (alpha is not a colour).
    uint32_t RgbAt(int x, int y) const;
};

struct AdmDrawer;
struct AdmTracker {
    int32_t action = 0;
    uint32_t modifiers = 0;
    ADMPoint point = {0, 0};
    int32_t virtualKey = 0;  // of a key-down
};

struct AdmDialog {
    SPPluginRef plugin = nullptr;
    std::string name;
    int32_t resourceID = 0;
    int32_t style = 0;
    int32_t options = 0;
    bool modal = false;
    ADMRect bounds = {0, 0, 0, 0};  // on the screen
    std::u16string title;
    int32_t maxWidth = INT16_MAX, maxHeight = INT16_MAX;
    // The smallest size the person can drag a palette to (the program may
    // set a smaller one).
    int32_t minWidth = 0, minHeight = 0;
    ADMDialogNotifyProc notify = nullptr;
    ADMDialogDestroyProc destroy = nullptr;
    ADMUserData userData = nullptr;
    std::vector<std::unique_ptr<AdmItem>> items;
    int32_t nextItemID = 1;
    int32_t defaultItemID = 0, cancelItemID = 0;  // 0: none
    int32_t icons[2] = {0, 0};                    // palette icon resource ids
    bool ended = false;
    bool cancelled = false;
    int32_t result = 0;
    bool closing = false;
    // Palettes: shown or hidden, and the dock group (empty: none) with the
    // palette's place code in it.
    bool visible = true;
    std::string dockGroup;
    int32_t dockCode = 0;
    // The dialog as it was last drawn (empty before its first drawing), and
    // the areas that items left since then (moved, hidden or destroyed),
    // which its next update paints again.
    Raster screen;
    std::vector<ADMRect> uncovered;

    int Width() const { return bounds.right - bounds.left; }
    int Height() const { return bounds.bottom - bounds.top; }
    std::string TitleUtf8() const;
};

// A running dialog timer.
struct AdmTimer {
    ADMTimerRef id = 0;
    AdmDialog* dialog = nullptr;
    uint32_t delay = 0;  // milliseconds
    uint64_t due = 0;    // on the manager's clock
    uint32_t abortMask = 0;
    ADMDialogTimerProc tick = nullptr;
    ADMDialogTimerAbortProc abort = nullptr;
};

// One alert the plug-in showed, with the answer it got.
struct AlertRecord {
    std::string kind;  // "error", "message", "question", "yesno"
    std::u16string text;
    int answer = 0;
    // The labels the plug-in gave the buttons for this alert (empty: the
    // host's own), affirmative button first.
    std::vector<std::u16string> buttons;
    std::string TextUtf8() const;
};

// One modal dialog that was run: its name and its title once laid out.
struct ModalRecord {
    std::string name;
    std::string title;
    int32_t result = 0;
};

// The resources every plug-in has in the stand-in (its dialog, pictures,
// icons, cursors and flyout menu), by kind and id: as in a resource file, a
// picture and an icon may carry the same number.
struct AdmResource {
    enum Kind {
        kDialog,
        kPicture,
        kIcon,
        kMenu,
        kCursor
    } kind;
    int width = 0, height = 0;
    std::vector<std::string> menuEntries;
    // An icon's picture: width x height pixels, rows top first, each pixel
    // 0xAARRGGBB (premultiplied); empty for icons without one.
    std::vector<uint32_t> pixels;
};

using ModalScript = std::function<void(DialogDriver&)>;

// A slider's track runs from this far inside its left edge to as far
// inside its right edge.
constexpr int kSliderTrackInset = 5;

class DialogManager {
public:
    DialogManager();
    ~DialogManager();
    DialogManager(const DialogManager&) = delete;
    DialogManager& operator=(const DialogManager&) = delete;

    // --- What a test sets up and reads ---------------------------------------
    void QueueModalScript(ModalScript script) { scripts_.push_back(std::move(script)); }
    size_t PendingScripts() const { return scripts_.size(); }
    void QueueAlertAnswer(int answer) { alertAnswers_.push_back(answer); }
    const std::vector<AlertRecord>& Alerts() const { return alerts_; }
    const std::vector<ModalRecord>& ModalLog() const { return modalLog_; }
    // Where misuse is reported (an unscripted modal run, an unanswered
    // question); a test points it at its framework's failure. Every report is
    // also kept in Failures().
    // With this on, a DialogDriver redraws the items invalidated by each of
    // its actions (and by each event of a mouse script) before the next one,
    // as the host's window updates do between events; off, only Update and
    // the drawing calls draw.
    void SetRedrawAfterActions(bool on) { redrawAfterActions_ = on; }
    bool RedrawAfterActions() const { return redrawAfterActions_; }
    void SetFailureHandler(std::function<void(const std::string&)> handler)
    {
        failureHandler_ = std::move(handler);
    }
    const std::vector<std::string>& Failures() const { return failures_; }
    void Fail(const std::string& what);

    // Removes the resources of every kind with that id.
    void RemoveResource(int32_t id);
    // Every plug-in's resources as they are at the start.
    void RestoreResources();
    const AdmResource* Resource(int32_t id, AdmResource::Kind kind) const;
    ADMRect MainScreen() const { return screen_; }
    void SetPaletteArea(std::optional<ADMRect> area) { paletteArea_ = area; }
    std::optional<ADMRect> PaletteArea() const { return paletteArea_; }

    // Open dialogs (palettes, and a modal dialog while it runs).
    std::vector<AdmDialog*> Dialogs() const;
    AdmDialog* FindDialog(const std::string& name) const;

    // The width of UTF-8 text in a font: one fixed advance per character.
    static int32_t TextWidth(int32_t font, const std::string& utf8);
    static int32_t FontAdvance(int32_t font);
    // Fixes the text languages from the environment as it is now, before
    // plug-ins change LANG (drawpng.cpp).
    static void FixFontLanguages();

    // --- What the suites call --------------------------------------------------
    AdmDialog* DialogOf(ADMDialogRef ref) const;
    AdmItem* ItemOf(ADMItemRef ref) const;
    AdmNotification* NotificationOf(ADMNotifierRef ref) const;
    AdmList* ListOf(ADMListRef ref) const;
    AdmEntry* EntryOf(ADMEntryRef ref) const;
    // Drawers and trackers are valid only during the call they are made for.
    AdmDrawer* DrawerOf(ADMDrawerRef ref) const;
    AdmTracker* TrackerOf(ADMTrackerRef ref) const;
    static ADMDialogRef RefOf(AdmDialog* dialog) { return reinterpret_cast<ADMDialogRef>(dialog); }
    static ADMItemRef RefOf(AdmItem* item) { return reinterpret_cast<ADMItemRef>(item); }
    static ADMListRef RefOf(AdmList* list) { return reinterpret_cast<ADMListRef>(list); }
    static ADMEntryRef RefOf(AdmEntry* entry) { return reinterpret_cast<ADMEntryRef>(entry); }
    static ADMDrawerRef RefOf(AdmDrawer* drawer) { return reinterpret_cast<ADMDrawerRef>(drawer); }
    static ADMTrackerRef RefOf(AdmTracker* tracker) { return reinterpret_cast<ADMTrackerRef>(tracker); }
    static ADMImageRef RefOf(AdmImage* image) { return reinterpret_cast<ADMImageRef>(image); }

    int32_t Modal(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style,
                  ADMDialogInitProc init, ADMUserData userData, int32_t options);
    AdmDialog* CreatePalette(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style,
                             ADMDialogInitProc init, ADMUserData userData, int32_t options);
    void DestroyDialog(AdmDialog* dialog);
    // Every palette, as the host closes them when it quits.
    void DestroyPalettes();
    // A palette shown or hidden; a change notifies the dialog.
    void ShowDialog(AdmDialog* dialog, bool show);
    void EndModal(AdmDialog* dialog, int32_t result, bool cancelled);
    // Bounds changes notify the dialog, whoever makes them.
    void MoveDialog(AdmDialog* dialog, int x, int y);
    void SizeDialog(AdmDialog* dialog, int width, int height);

    AdmItem* CreateItem(AdmDialog* dialog, int32_t itemID, const char* type, const ADMRect& bounds,
                        ADMItemInitProc init, ADMUserData userData, int32_t options);
    void DestroyItem(AdmItem* item);
    AdmItem* FindItem(AdmDialog* dialog, int32_t itemID) const;

    // A new entry at the index (clamped); entries go with their list's item.
    AdmEntry* InsertEntry(AdmList* list, int32_t index);
    // The entry's destroy procedure, then the entry leaves its list.
    void DestroyEntry(AdmEntry* entry);
    int32_t IndexOf(const AdmEntry* entry) const;
    // Replaces every entry (their destroy procedures run) with plain texts.
    void SetEntries(AdmList* list, const std::vector<std::string>& texts);

    // Delivers a notification to an item (its notify procedure, or the
    // default handling) or to a dialog.
    void NotifyItem(AdmItem* item, const char* type);
    void NotifyDialog(AdmDialog* dialog, const char* type);
    void NotifyEntry(AdmEntry* entry, const char* type);

    int ShowAlert(const char* kind, const ASUnicode* text, bool asksAnswer);
    // Labels for the buttons of the next alert only (null: the host's own).
    void SetAlertButtonLabels(const ASUnicode* affirmative, const ASUnicode* other);

    // --- Values ---------------------------------------------------------------
    // Clamped to the item's ranges; a numeric edit's text follows.
    void SetValue(AdmItem* item, double value);
    void SetIntRange(AdmItem* item, int32_t minimum, int32_t maximum);
    void SetFloatRange(AdmItem* item, float minimum, float maximum);
    void SetPrecision(AdmItem* item, int32_t decimals);
    // A length edit shows its value (points) in the unit, followed by the
    // unit's abbreviation, and reads typed numbers in that unit unless they
    // name their own ("3 pt").
    void SetUnits(AdmItem* item, int32_t units);
    // What the person typed into an edit: a numeric edit reads a number from
    // it (keeping its value when there is none) and shows it again; any
    // other item takes the text as it is.
    void EnterText(AdmItem* item, const std::string& utf8);

    // --- Selection ------------------------------------------------------------
    void SelectEntry(AdmEntry* entry, bool select);
    std::vector<AdmEntry*> SelectedEntries(const AdmList* list) const;

    // --- Mouse ------------------------------------------------------------------
    // Hands the event to the item's track procedure (or the default
    // tracking); when that reports a completed change, the item is notified
    // of a user change. Whether it did.
    bool TrackItem(AdmItem* item, const AdmTracker& event);
    bool TrackEntry(AdmEntry* entry, const AdmTracker& event);
    bool DefaultTrack(AdmItem* item, const AdmTracker& event);
    bool DefaultTrack(AdmEntry* entry, const AdmTracker& event);

    // --- Images -----------------------------------------------------------------
    // Images are the host's, not a dialog's: they live until destroyed (or
    // the manager goes). Larger than this many bytes of pixels, none is made.
    static constexpr size_t kMaxImageBytes = size_t(1) << 28;
    // A new image with every byte 0; null for a size that is not positive or
    // too large.
    AdmImage* CreateImage(int32_t width, int32_t height);
    void DestroyImage(AdmImage* image);
    AdmImage* ImageOf(ADMImageRef ref) const;
    size_t ImageCount() const { return images_.size(); }
    // Icons given by the icon suite and not released.
    void CountIcon(int delta) { liveIcons_ += delta; }
    int LiveIcons() const { return liveIcons_; }

    // --- Timers -------------------------------------------------------------------
    ADMTimerRef CreateTimer(AdmDialog* dialog, uint32_t milliseconds, uint32_t abortMask,
                            ADMDialogTimerProc tick, ADMDialogTimerAbortProc abort);
    // Ends the timer without a call; nothing for an unknown one.
    void AbortTimer(AdmDialog* dialog, ADMTimerRef timer);
    // A user action: every timer whose mask holds it ends, its abort
    // procedure called with the action, before the action itself happens.
    void AbortTimersOnAction(int32_t action);
    // Moves the clock on, ticking each timer that comes due on the way in
    // the order of their times (a timer that answers true is due again one
    // delay later, at least a millisecond).
    void AdvanceClock(uint32_t milliseconds);
    uint64_t Now() const { return now_; }
    // The running timers, of one dialog or (null) of all.
    std::vector<const AdmTimer*> Timers(const AdmDialog* dialog = nullptr) const;

    // --- Drawing ----------------------------------------------------------------
    // Asks for the item to be drawn again at its dialog's next update.
    void Invalidate(AdmItem* item);
    // Moving, hiding and showing an item ask for the areas concerned to be
    // drawn again, as the host's controls do.
    void SetItemBounds(AdmItem* item, const ADMRect& bounds);
    void ShowItem(AdmItem* item, bool show);
    // The dialog's pending update, as the host's window update does it: the
    // areas of the visible items invalidated since their last drawing and
    // the areas items left are painted with the dialog's face, and every
    // visible item that overlaps them is drawn again into them, over the
    // dialog's picture as last drawn (the first time, or when the picture's
    // size changed, the whole dialog is drawn). An item that invalidates
    // itself while it is drawn waits for the next update. The number of
    // items drawn; the dialog's picture afterwards in *picture.
    // DrawRecords() then holds what this update drew.
    int Update(AdmDialog* dialog, Raster* picture = nullptr);
    // Draws the dialog as a person would see it: every visible item through
    // its draw procedure (the default look by type and value where the item
    // has none or the procedure asks for it), and beside a palette whose
    // flyout menu has entries, that menu open. The text is DejaVu Sans with
    // fixed font options, so that pictures match on any machine. False with
    // a message when there is nothing to draw or the file cannot be written.
    bool DrawToPng(AdmDialog* dialog, const std::string& path, std::string* error);
    // The dialog's picture without writing it.
    bool DrawDialog(AdmDialog* dialog, Raster* picture, std::string* error);
    // One item alone into a picture of its size (local coordinates).
    Raster DrawItem(AdmItem* item);
    // What the plug-ins drew in the last drawing, in drawing order.
    const std::vector<DrawRecord>& DrawRecords() const { return drawRecords_; }

    // The drawer operations behind the drawer suite; texts are in the host's
    // 8-bit encoding (MacRoman).
    void DrawDefault(AdmDrawer* drawer);
    ADMRect DrawerBounds(const AdmDrawer* drawer) const;
    ADMFontInfo DrawerFontInfo(const AdmDrawer* drawer) const;
    int32_t DrawerTextWidth(const AdmDrawer* drawer, const char* hostText) const;
    void DrawerClear(AdmDrawer* drawer, const ADMRect& rect);
    void DrawerFill(AdmDrawer* drawer, const ADMRect& rect);
    void DrawerSetColour(AdmDrawer* drawer, ADMRGBColor colour);
    void DrawerSetColourIndex(AdmDrawer* drawer, int32_t colour);
    // The colour of a standard colour index (0 black, 1 white, ...).
    static ADMRGBColor StandardColour(int32_t colour);
    void DrawerText(AdmDrawer* drawer, const char* hostText, ADMPoint point);
    void DrawerTextInBox(AdmDrawer* drawer, const ADMRect& box, const char* hostText);
    // Host-encoded text against the box's left or right edge, centred
    // vertically on it, clipped to the box.
    void DrawerTextAligned(AdmDrawer* drawer, const ADMRect& box, const char* hostText, bool right);
    // Drawing is further limited to the rectangle until the drawing ends: an
    // item never draws outside itself, whatever rectangle it asks for.
    void DrawerClip(AdmDrawer* drawer, const ADMRect& rect);
    // The icon resource in its own colours, its top left corner at the point.
    void DrawerIcon(AdmDrawer* drawer, int32_t iconID, ADMPoint topLeft);
    // An icon's picture as a new cairo surface the caller destroys; null for
    // an icon without pixels (dialog items and document windows draw icons
    // alike).
    static ::_cairo_surface* IconSurface(const AdmResource& icon);
    void DrawerLine(AdmDrawer* drawer, ADMPoint start, ADMPoint end);
    // A one-pixel frame just inside the rectangle, in the current colour.
    void DrawerFrame(AdmDrawer* drawer, const ADMRect& rect);
    // The image's pixels with its top left corner at the point, replacing
    // what was there (alpha is not blended), clipped to the item.
    void DrawerImage(AdmDrawer* drawer, const AdmImage& image, ADMPoint topLeft);
    // The list's own look of a row (selection, text, divider).
    void DrawDefaultEntry(AdmDrawer* drawer);

private:
    void AnswerCancel(AdmDialog* dialog);
    void DrawItemAt(::_cairo* cr, AdmItem* item, int originX, int originY);
    void DrawEntries(::_cairo* cr, AdmItem* item);
    ::_cairo_surface* Render(AdmDialog* dialog, std::string* error, int* itemsDrawn = nullptr);
    static void PictureSize(const AdmDialog& dialog, int* width, int* height);
    AdmDialog* MakeDialog(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style,
                          ADMDialogInitProc init, ADMUserData userData, int32_t options, bool modal);
    void Forget(AdmDialog* dialog);
    void DestroyEntries(AdmList* list);
    void ForgetList(AdmList* list);

    std::vector<std::unique_ptr<AdmDialog>> dialogs_;
    std::set<const void*> liveItems_;
    std::set<const void*> liveLists_;
    std::set<const void*> liveEntries_;
    std::vector<AdmNotification*> notifications_;
    std::vector<AdmDrawer*> drawers_;
    std::vector<AdmTracker*> trackers_;
    std::map<const void*, std::unique_ptr<AdmImage>> images_;
    int liveIcons_ = 0;
    std::vector<DrawRecord> drawRecords_;
    std::vector<std::unique_ptr<AdmTimer>> timers_;
    ADMTimerRef nextTimerID_ = 1;
    uint64_t now_ = 0;
    std::map<std::pair<AdmResource::Kind, int32_t>, AdmResource> resources_;
    ADMRect screen_;
    std::optional<ADMRect> paletteArea_;
    std::deque<ModalScript> scripts_;
    std::deque<int> alertAnswers_;
    std::vector<std::u16string> nextAlertButtons_;
    std::vector<AlertRecord> alerts_;
    std::vector<ModalRecord> modalLog_;
    std::vector<std::string> failures_;
    std::function<void(const std::string&)> failureHandler_;
    bool redrawAfterActions_ = false;
};

std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);

}  // namespace standin
