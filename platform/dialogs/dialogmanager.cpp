// The headless dialog manager; see dialogmanager.h.
#include "platform/dialogs/dialogmanager.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "platform/dialogs/dialogdriver.h"
#include "platform/hostapi/admitem.h"

namespace standin {
namespace {

// The stand-in screen: one main screen with its origin at (0, 0).
constexpr ADMRect kMainScreen = {0, 0, 900, 1440};
// Palettes dock below the host's menu and control bars.
constexpr ADMRect kPaletteArea = {60, 0, 860, 1440};

// A value outside the int16_t range sticks at the nearer limit instead of wrapping: 40000 becomes
// 32767, where a plain cast would usually give -25536 and turn a far edge into a negative one.
int16_t Clamp16(long value)
{
    return static_cast<int16_t>(std::max<long>(INT16_MIN, std::min<long>(INT16_MAX, value)));
}

}  // namespace

std::string Utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high surrogate is joined with the unit after it when that is a low surrogate: D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A half standing alone falls through
        // as an ordinary 16-bit value, in three bytes, which Utf8ToUtf16 reads back as the same
        // unit.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The low half has been used up, so the loop must not meet it again as a character of
            // its own.
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Malformed bytes become U+FFFD one byte at a time: test texts only.
std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        uint32_t c = *p;
        // The lead byte tells how many bytes follow: 110xxxxx one, 1110xxxx two, 11110xxx three. A
        // continuation byte in lead position, or a byte from 0xF8 up, gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A sequence needs extra + 1 bytes, so one cut off by the end of the text is malformed
        // too. This check also keeps the reads of p[i] below inside the text. "E2 82" at the end
        // gives two U+FFFD, one for each byte.
        if (extra < 0 || end - p <= extra) {
            out += u'\xFFFD';
            ++p;
            continue;
        }
        // Strips the length marker from the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two
        // or three following bytes.
        c &= extra == 0 ? 0x7F : (0x3F >> extra);
        bool ok = true;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                ok = false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        if (!ok) {
            out += u'\xFFFD';
            // Steps over the lead byte alone, so that a valid character starting inside the broken
            // sequence is still found.
            ++p;
            continue;
        }
        p += extra + 1;
        if (c >= 0x10000) {
            // Splits a character beyond 16 bits into a surrogate pair: 0x1F600 leaves 0xF600,
            // whose upper ten bits 0x3D give D83D and whose lower ten 0x200 give DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string AdmItem::TextUtf8() const
{
    return Utf16ToUtf8(text);
}
std::string AdmEntry::TextUtf8() const
{
    return Utf16ToUtf8(text);
}
std::string AdmDialog::TitleUtf8() const
{
    return Utf16ToUtf8(title);
}
std::string AlertRecord::TextUtf8() const
{
    return Utf16ToUtf8(text);
}

namespace {

// The box toolkit's marker icons, 16 x 16: two parallel dark blue strokes
// on white for a double line, an orange pin whose foot is the bottom left
// pixel for a gap.
std::vector<uint32_t> DoubleLineIconPixels()
{
    std::vector<uint32_t> pixels(16 * 16, 0xFFFFFFFF);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool edge = x == 0 || y == 0 || x == 15 || y == 15;
            // x + y is constant along a line rising to the right, so two bands of d make two
            // parallel strokes; the sums 13 to 16 between them stay white. The frame is tested
            // first and wins where a stroke reaches the edge.
            int d = x + y;
            bool stroke = (d >= 11 && d <= 12) || (d >= 17 && d <= 18);
            if (edge)
                pixels[y * 16 + x] = 0xFF404040;
            else if (stroke)
                pixels[y * 16 + x] = 0xFF1030A0;
        }
    return pixels;
}

std::vector<uint32_t> GapIconPixels()
{
    // Starts from all-zero pixels, so whatever the pin does not cover has zero alpha, unlike the
    // double line icon with its opaque white ground.
    std::vector<uint32_t> pixels(16 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The head is a disc about (10, 5), reaching four pixels to each side. The needle's
            // last pixel (7, 8) has 9 + 9 = 18, within the limit of 20, so it ends inside the head
            // and the two join.
            int dx = x - 10, dy = y - 5;
            if (dx * dx + dy * dy <= 20)
                pixels[y * 16 + x] = 0xFFE07010;
        }
    // The pin's needle from the head down to the bottom left corner.
    for (int i = 0; i <= 7; ++i)
        pixels[(15 - i) * 16 + i] = 0xFF000000;
    return pixels;
}

// The basic box layout view's markers, 16 x 16: a white cross on a green
// disc to add a panel, a white bar on a red disc to remove one; the corners
// stay clear.
std::vector<uint32_t> MarkerIconPixels(bool add)
{
    std::vector<uint32_t> pixels(16 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Doubled coordinates put the centre between pixels 7 and 8, so the disc is symmetric
            // in an even-sized icon. The outermost rows and columns stay clear as well: pixel (7,
            // 0) gives 1 + 225 = 226, just over 225.
            const int dx = 2 * x - 15, dy = 2 * y - 15;
            if (dx * dx + dy * dy > 15 * 15)
                continue;
            const bool across = y >= 7 && y <= 8 && x >= 3 && x <= 12;
            // The upright exists only for the add marker; without it the same code leaves the
            // plain bar of the remove marker.
            const bool up = add && x >= 7 && x <= 8 && y >= 3 && y <= 12;
            pixels[y * 16 + x] = across || up ? 0xFFFFFFFF : (add ? 0xFF209030 : 0xFFC02020);
        }
    return pixels;
}

}  // namespace

DialogManager::DialogManager() : screen_(kMainScreen), paletteArea_(kPaletteArea)
{
    FixFontLanguages();
    // The table has to be filled before a dialog is made: MakeDialog gives up when the dialog
    // resource is not found.
    RestoreResources();
}

void DialogManager::RestoreResources()
{
    // Starting from an empty table brings back what RemoveResource took out and also drops
    // whatever else was in it. Pointers got from Resource before this call are no longer valid.
    resources_.clear();
    auto put = [this](int32_t id, AdmResource resource) {
        // The key is kind and id together, so one id can name a picture and an icon at once, as
        // 16009 and 16010 do below. A second entry of the same kind and id replaces the first.
        resources_[{resource.kind, id}] = std::move(resource);
    };
    // Every modal dialog and palette is made from one empty dialog resource;
    // its size is what a dialog has before its own layout.
    put(16100, {AdmResource::kDialog, 206, 100, {}, {}});
    for (int32_t id = 16102; id <= 16105; ++id)
        put(id, {AdmResource::kPicture, 64, 64, {}, {}});
    // The 3D view palette's orientation, refresh, toggle and zoom pictures;
    // the first three are also the box toolkit's width, height and depth
    // pictures.
    for (int32_t id : {16000, 16001, 16002, 16003, 16009, 16010, 16011, 16012, 16013})
        put(id, {AdmResource::kPicture, 16, 16, {}, {}});
    // The box toolkit's warning picture (its fold wizard's problem row), which
    // the export dialog also shows before its yaw field.
    put(16015, {AdmResource::kPicture, 32, 32, {}, {}});
    // The export dialog's picture before its pitch field, which is also the
    // fold-angles page's second snap picture; the page's 11 x 11 zoom buttons.
    put(16014, {AdmResource::kPicture, 32, 32, {}, {}});
    put(16034, {AdmResource::kPicture, 11, 11, {}, {}});
    put(16035, {AdmResource::kPicture, 11, 11, {}, {}});
    put(16110, {AdmResource::kIcon, 20, 20, {}, {}});
    put(16111, {AdmResource::kIcon, 20, 20, {}, {}});
    put(16112, {AdmResource::kMenu, 0, 0, {"Options"}, {}});
    put(16022, {AdmResource::kIcon, 16, 16, {}, DoubleLineIconPixels()});
    put(16023, {AdmResource::kIcon, 16, 16, {}, GapIconPixels()});
    // The basic box layout view's remove and add markers and its cursors
    // over them.
    put(16009, {AdmResource::kIcon, 16, 16, {}, MarkerIconPixels(false)});
    put(16010, {AdmResource::kIcon, 16, 16, {}, MarkerIconPixels(true)});
    put(16016, {AdmResource::kCursor, 16, 16, {}, {}});
    put(16017, {AdmResource::kCursor, 16, 16, {}, {}});
}

// Takes out the resources of every kind under the id. The kind comes first in the key, so the
// entries of one id do not lie together and the whole table is walked.
void DialogManager::RemoveResource(int32_t id)
{
    for (auto it = resources_.begin(); it != resources_.end();)
        it = it->first.second == id ? resources_.erase(it) : std::next(it);
}

// Dialogs still open when the host goes are dropped without calling their
// procedures: the plug-ins that registered them are unloaded by then.
DialogManager::~DialogManager()
{}

// Records the failure and returns, so callers must still produce a result of their own after it.
// The record is kept whether or not a handler is set; stderr is the fallback when there is none.
void DialogManager::Fail(const std::string& what)
{
    failures_.push_back(what);
    if (failureHandler_)
        failureHandler_(what);
    else
        fprintf(stderr, "dialog manager: %s\n", what.c_str());
}

// Null when the id exists only under another kind. The pointer leads into the table itself and
// lasts until the entry is removed or the table is restored.
const AdmResource* DialogManager::Resource(int32_t id, AdmResource::Kind kind) const
{
    auto it = resources_.find({kind, id});
    return it == resources_.end() ? nullptr : &it->second;
}

// A snapshot of borrowed pointers: the caller can close dialogs while walking it, but must then
// check the remaining ones with DialogOf. Dialogs in the middle of closing are included.
std::vector<AdmDialog*> DialogManager::Dialogs() const
{
    std::vector<AdmDialog*> out;
    for (const auto& d : dialogs_)
        out.push_back(d.get());
    return out;
}

AdmDialog* DialogManager::FindDialog(const std::string& name) const
{
    // A closing dialog stays listed until Forget, but its name no longer finds it. Of several open
    // dialogs with one name the oldest is returned.
    for (const auto& d : dialogs_)
        if (d->name == name && !d->closing)
            return d.get();
    return nullptr;
}

int32_t DialogManager::FontAdvance(int32_t font)
{
    switch (font) {
    case 2:
    case 4:
    case 6:
    case 8:
        return 6;  // palette fonts
    case 5:
        return 8;  // bold dialog font
    default:
        return 7;  // dialog font and the rest
    }
}

int32_t DialogManager::TextWidth(int32_t font, const std::string& utf8)
{
    int32_t characters = 0;
    // Counts code points by leaving out UTF-8 continuation bytes (10xxxxxx). "née" is four bytes
    // but three characters, which is 21 in a font with an advance of 7.
    for (unsigned char byte : utf8)
        if ((byte & 0xC0) != 0x80)
            ++characters;
    return characters * FontAdvance(font);
}

// Compares refs without following them, so a ref whose dialog is gone gives null. The other
// lookups below keep the same rule: a ref is turned into a pointer to use only once it is known to
// be live.
AdmDialog* DialogManager::DialogOf(ADMDialogRef ref) const
{
    for (const auto& d : dialogs_)
        if (RefOf(d.get()) == ref)
            return d.get();
    return nullptr;
}

AdmItem* DialogManager::ItemOf(ADMItemRef ref) const
{
    return liveItems_.count(ref) ? reinterpret_cast<AdmItem*>(ref) : nullptr;
}

AdmList* DialogManager::ListOf(ADMListRef ref) const
{
    return liveLists_.count(ref) ? reinterpret_cast<AdmList*>(ref) : nullptr;
}

AdmEntry* DialogManager::EntryOf(ADMEntryRef ref) const
{
    return liveEntries_.count(ref) ? reinterpret_cast<AdmEntry*>(ref) : nullptr;
}

AdmDrawer* DialogManager::DrawerOf(ADMDrawerRef ref) const
{
    for (AdmDrawer* d : drawers_)
        if (RefOf(d) == ref)
            return d;
    return nullptr;
}

// TrackItem and TrackEntry list their tracker only while the track procedure runs, so a ref that
// the procedure keeps past its return no longer finds it.
AdmTracker* DialogManager::TrackerOf(ADMTrackerRef ref) const
{
    for (AdmTracker* t : trackers_)
        if (RefOf(t) == ref)
            return t;
    return nullptr;
}

// Like trackers, notifications are locals of the Notify functions and are listed only for the
// length of the call.
AdmNotification* DialogManager::NotificationOf(ADMNotifierRef ref) const
{
    for (AdmNotification* n : notifications_)
        if (reinterpret_cast<ADMNotifierRef>(n) == ref)
            return n;
    return nullptr;
}

AdmDialog* DialogManager::MakeDialog(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style,
                                     ADMDialogInitProc init, ADMUserData userData, int32_t options,
                                     bool modal)
{
    const AdmResource* resource = Resource(dialogID, AdmResource::kDialog);
    if (!resource)
        return nullptr;
    auto dialog = std::make_unique<AdmDialog>();
    dialog->plugin = plugin;
    dialog->name = name ? name : "";
    dialog->resourceID = dialogID;
    dialog->style = style;
    dialog->options = options;
    dialog->modal = modal;
    dialog->bounds = {0, 0, Clamp16(resource->height), Clamp16(resource->width)};
    dialog->userData = userData;
    if (!modal) {
        // Every palette has a flyout menu item, empty until a menu is set.
        auto menu = std::make_unique<AdmItem>();
        // The back pointers and live sets are filled in before init runs, because init may already
        // ask for the menu item and its list by ref.
        menu->dialog = dialog.get();
        menu->id = kADMMenuItemID;
        menu->type = kADMPopupListType;
        menu->list = std::make_unique<AdmList>();
        menu->list->item = menu.get();
        liveItems_.insert(menu.get());
        liveLists_.insert(menu->list.get());
        dialog->items.push_back(std::move(menu));
    }
    // The plain pointer is taken before the move, which leaves the unique_ptr empty.
    AdmDialog* made = dialog.get();
    // The dialog is listed before init is called: init gets its ref, and DialogOf, timers and
    // notifications work only for listed dialogs.
    dialogs_.push_back(std::move(dialog));
    if (init && init(RefOf(made)) != 0) {
        // A failed init goes through the full teardown, so items it had already made still get
        // their destroy procedures. The caller sees the same null as for a lacking resource.
        DestroyDialog(made);
        return nullptr;
    }
    return made;
}

// A modal dialog nobody answers is cancelled, as a person would close a
// question they did not expect: its cancel item is pressed, so the dialog's
// own code ends it with its cancel result, and a caller that would show the
// dialog again on any other result (a wizard and its Save As) stops. A
// dialog without a cancel item, or one that stays open, ends with -1.
void DialogManager::AnswerCancel(AdmDialog* dialog)
{
    AdmItem* cancel = dialog->cancelItemID ? FindItem(dialog, dialog->cancelItemID) : nullptr;
    if (cancel && cancel->enabled) {
        DialogDriver driver(*this, dialog);
        driver.PressEscape();
    }
    // The cancel item's own code may have ended the dialog with its own result, which must stand.
    // The -1 is for a dialog that is still open after the key press or had no usable cancel item.
    if (!dialog->ended)
        EndModal(dialog, -1, true);
}

int32_t DialogManager::Modal(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style,
                             ADMDialogInitProc init, ADMUserData userData, int32_t options)
{
    AdmDialog* dialog = MakeDialog(plugin, name, dialogID, style, init, userData, options, true);
    // -1 also stands for a dialog that could not be made; such a dialog leaves no entry in the
    // modal log and uses up no script.
    if (!dialog)
        return -1;
    modalLog_.push_back({dialog->name, dialog->TitleUtf8(), 0});
    // An index, not a reference: a script may open another modal dialog, whose log entry can move
    // the vector's storage.
    size_t logIndex = modalLog_.size() - 1;
    if (scripts_.empty()) {
        Fail("modal dialog \"" + dialog->name + "\" (\"" + dialog->TitleUtf8() +
             "\") ran with no script to answer it");
        AnswerCancel(dialog);
    } else {
        // The script leaves the queue before it runs, so a modal dialog opened from inside it
        // takes the next script and not this one again.
        ModalScript script = std::move(scripts_.front());
        scripts_.pop_front();
        DialogDriver driver(*this, dialog);
        script(driver);
        if (!dialog->ended) {
            Fail("the script of modal dialog \"" + dialog->name + "\" ended without closing it");
            AnswerCancel(dialog);
        }
    }
    // The result is read before DestroyDialog, which frees the record. EndModal merely marks the
    // dialog as ended, so the record is still there after the script.
    int32_t result = dialog->result;
    modalLog_[logIndex].result = result;
    DestroyDialog(dialog);
    return result;
}

AdmDialog* DialogManager::CreatePalette(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style,
                                        ADMDialogInitProc init, ADMUserData userData, int32_t options)
{
    return MakeDialog(plugin, name, dialogID, style, init, userData, options, false);
}

void DialogManager::DestroyDialog(AdmDialog* dialog)
{
    if (!dialog || dialog->closing)
        return;
    // Set before any procedure runs. From here a second DestroyDialog returns at once, CreateItem
    // refuses, NotifyDialog is silent, and DestroyItem leaves the item records in place, which
    // keeps the index walk below valid.
    dialog->closing = true;
    // The dialog hears first, while its items stand (a palette saves their
    // values); then the items go, in creation order, each through its
    // destroy procedure; a procedure may destroy other items, so the list
    // is walked by index.
    if (ADMDialogDestroyProc destroy = dialog->destroy) {
        dialog->destroy = nullptr;
        destroy(RefOf(dialog));
    }
    for (size_t i = 0; i < dialog->items.size(); ++i) {
        AdmItem* item = dialog->items[i].get();
        // An earlier procedure may have destroyed this item already; its record is still in the
        // vector, but its own procedure must not run twice.
        if (!liveItems_.count(item))
            continue;
        // Entries go before their item, so that an entry's destroy procedure can still reach the
        // list and the item that hold it.
        if (item->list)
            DestroyEntries(item->list.get());
        ADMItemDestroyProc destroy = item->destroy;
        item->destroy = nullptr;
        if (destroy)
            destroy(RefOf(item));
        // The item leaves the live set after its procedure, which may still use the ref; from then
        // on ItemOf gives null for it, although the record stays until Forget.
        liveItems_.erase(item);
        if (item->list)
            ForgetList(item->list.get());
    }
    Forget(dialog);
}

void DialogManager::DestroyPalettes()
{
    // Collected first, because DestroyDialog erases from dialogs_ and would upset a walk over it.
    std::vector<AdmDialog*> palettes;
    for (const auto& dialog : dialogs_)
        if (!dialog->modal)
            palettes.push_back(dialog.get());
    // A destroy procedure may close another palette; each is looked up again.
    for (AdmDialog* palette : palettes)
        if (DialogOf(RefOf(palette)))
            DestroyDialog(palette);
}

void DialogManager::ShowDialog(AdmDialog* dialog, bool show)
{
    // Asking for the state the dialog already has sends no notification. The flag is changed
    // before the notification, so the procedure sees the new state.
    if (!dialog || dialog->visible == show)
        return;
    dialog->visible = show;
    NotifyDialog(dialog, show ? kADMShowWindowNotifier : kADMHideWindowNotifier);
}

void DialogManager::Forget(AdmDialog* dialog)
{
    // Its timers go with it, without a call: the dialog is gone.
    timers_.erase(
        std::remove_if(timers_.begin(), timers_.end(),
                       [dialog](const std::unique_ptr<AdmTimer>& t) { return t->dialog == dialog; }),
        timers_.end());
    // The refs have to leave the live sets before the records are freed below, or a lookup would
    // hand out a pointer to freed memory. Erasing one that DestroyDialog already took out does
    // nothing.
    for (const auto& item : dialog->items) {
        liveItems_.erase(item.get());
        if (item->list)
            ForgetList(item->list.get());
    }
    // This frees the dialog with its items; pointers to them are dead afterwards.
    dialogs_.erase(
        std::remove_if(dialogs_.begin(), dialogs_.end(),
                       [dialog](const std::unique_ptr<AdmDialog>& d) { return d.get() == dialog; }),
        dialogs_.end());
}

// Only marks the dialog, so it can be called from inside the dialog's own procedures; Modal
// destroys the record later. Palettes are left alone, and a second call replaces the first result.
void DialogManager::EndModal(AdmDialog* dialog, int32_t result, bool cancelled)
{
    if (!dialog || !dialog->modal)
        return;
    dialog->ended = true;
    dialog->result = result;
    dialog->cancelled = cancelled;
}

void DialogManager::MoveDialog(AdmDialog* dialog, int x, int y)
{
    int width = dialog->Width(), height = dialog->Height();
    // The order is top, left, bottom, right, so y comes before x. The far edges are summed as long
    // and then limited to 16 bits.
    dialog->bounds = {Clamp16(y), Clamp16(x), Clamp16(long(y) + height), Clamp16(long(x) + width)};
    NotifyDialog(dialog, kADMBoundsChangedNotifier);
}

void DialogManager::SizeDialog(AdmDialog* dialog, int width, int height)
{
    // The upper limits are the dialog's maximum size; the lower limit here is 0, so -5 becomes 0.
    // The top left corner stays, and the bounds notification goes out even when the size comes out
    // unchanged.
    width = std::max(0, std::min(width, int(dialog->maxWidth)));
    height = std::max(0, std::min(height, int(dialog->maxHeight)));
    dialog->bounds.right = Clamp16(long(dialog->bounds.left) + width);
    dialog->bounds.bottom = Clamp16(long(dialog->bounds.top) + height);
    NotifyDialog(dialog, kADMBoundsChangedNotifier);
}

AdmItem* DialogManager::CreateItem(AdmDialog* dialog, int32_t itemID, const char* type, const ADMRect& bounds,
                                   ADMItemInitProc init, ADMUserData userData, int32_t options)
{
    if (!dialog || dialog->closing || !type)
        return nullptr;
    if (itemID == kADMUniqueItemID) {
        // The number is used up even when init fails below, so the next unique item gets a higher
        // one.
        itemID = dialog->nextItemID++;
    } else if (FindItem(dialog, itemID)) {
        return nullptr;  // ids are unique within a dialog
    }
    auto item = std::make_unique<AdmItem>();
    item->dialog = dialog;
    item->id = itemID;
    item->type = type;
    item->bounds = bounds;
    item->options = options;
    item->userData = userData;
    // Only these four types own a list. The rest of the code tests item->list and not the type, so
    // a new list-bearing type has to be added here.
    if (item->type == kADMListBoxType || item->type == kADMHierarchyListBoxType ||
        item->type == kADMPopupListType || item->type == kADMScrollingPopupListType)
        item->list = std::make_unique<AdmList>();
    // DefaultTrack for entries follows this pointer to find out whether the list is multi-select.
    if (item->list)
        item->list->item = item.get();
    AdmItem* made = item.get();
    // Made live before init, which receives the ref and can use it at once. A non-zero result from
    // init undoes the whole creation through DestroyItem, destroy procedure included.
    liveItems_.insert(made);
    if (made->list)
        liveLists_.insert(made->list.get());
    dialog->items.push_back(std::move(item));
    if (init && init(RefOf(made)) != 0) {
        DestroyItem(made);
        return nullptr;
    }
    return made;
}

void DialogManager::DestroyItem(AdmItem* item)
{
    if (!item || !liveItems_.count(item))
        return;
    if (item->list)
        DestroyEntries(item->list.get());
    ADMItemDestroyProc destroy = item->destroy;
    item->destroy = nullptr;
    if (destroy)
        destroy(RefOf(item));
    // Live until its destroy procedure has returned, then unknown to ItemOf before the record
    // goes.
    liveItems_.erase(item);
    if (item->list)
        ForgetList(item->list.get());
    AdmDialog* dialog = item->dialog;
    if (dialog->closing)
        return;  // the dialog's own walk frees the records
    // The place a visible item leaves is noted on the dialog; a hidden one had covered nothing.
    if (item->visible)
        dialog->uncovered.push_back(item->bounds);
    auto& items = dialog->items;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [item](const std::unique_ptr<AdmItem>& i) { return i.get() == item; }),
                items.end());
}

AdmItem* DialogManager::FindItem(AdmDialog* dialog, int32_t itemID) const
{
    if (!dialog)
        return nullptr;
    for (const auto& item : dialog->items)
        if (item->id == itemID && liveItems_.count(item.get()))
            return item.get();
    return nullptr;
}

void DialogManager::NotifyItem(AdmItem* item, const char* type)
{
    // The item may have gone since the caller decided to notify it, for example in its own track
    // procedure, so this is checked before anything is read from it.
    if (!ItemOf(RefOf(item)))
        return;
    AdmNotification notification{type, item, item->dialog};
    // The notification lives on this stack frame and is listed so that NotificationOf can resolve
    // its ref. After the procedure returns the item may be gone, so the lines below no longer
    // touch it.
    notifications_.push_back(&notification);
    if (item->notify)
        item->notify(RefOf(item), reinterpret_cast<ADMNotifierRef>(&notification));
    notifications_.erase(std::find(notifications_.begin(), notifications_.end(), &notification));
}

void DialogManager::NotifyDialog(AdmDialog* dialog, const char* type)
{
    // A closing dialog hears nothing more except its destroy procedure.
    if (!DialogOf(RefOf(dialog)) || dialog->closing)
        return;
    AdmNotification notification{type, nullptr, dialog};
    notifications_.push_back(&notification);
    if (dialog->notify)
        dialog->notify(RefOf(dialog), reinterpret_cast<ADMNotifierRef>(&notification));
    notifications_.erase(std::find(notifications_.begin(), notifications_.end(), &notification));
}

AdmEntry* DialogManager::InsertEntry(AdmList* list, int32_t index)
{
    if (!list || !liveLists_.count(list))
        return nullptr;
    auto entry = std::make_unique<AdmEntry>();
    entry->list = list;
    AdmEntry* made = entry.get();
    // An index out of range is pulled in: -1 inserts at the front, 99 in a list of three appends.
    // The new entry has no text yet; that is up to the caller.
    size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), list->entries.size());
    list->entries.insert(list->entries.begin() + static_cast<long>(at), std::move(entry));
    liveEntries_.insert(made);
    return made;
}

void DialogManager::DestroyEntry(AdmEntry* entry)
{
    if (!entry || !liveEntries_.count(entry))
        return;
    ADMEntryDestroyProc destroy = entry->destroy;
    // Cleared before the call, so a procedure that destroys its own entry does not start itself
    // again.
    entry->destroy = nullptr;
    if (destroy)
        destroy(RefOf(entry));
    if (!liveEntries_.count(entry))
        return;  // the procedure destroyed it
    liveEntries_.erase(entry);
    // The list must not keep a pointer to a freed entry as its active one.
    if (entry->list->active == entry)
        entry->list->active = nullptr;
    auto& entries = entry->list->entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [entry](const std::unique_ptr<AdmEntry>& e) { return e.get() == entry; }),
                  entries.end());
}

// Front to back, each through its destroy procedure; a procedure may take
// other entries with it, so the walk restarts from the list each time.
void DialogManager::DestroyEntries(AdmList* list)
{
    // The loop counts on listed entries being in liveEntries_: DestroyEntry returns without
    // removing an entry that is not, and the list would then stay non-empty for good.
    while (!list->entries.empty())
        DestroyEntry(list->entries.front().get());
}

void DialogManager::ForgetList(AdmList* list)
{
    // Drops the refs without calling procedures. The entry records themselves are freed with the
    // list that owns them.
    for (const auto& entry : list->entries)
        liveEntries_.erase(entry.get());
    liveLists_.erase(list);
}

// Positions shift when entries are inserted or destroyed, so the index is searched for anew on
// each call and not stored. -1 for null or an entry that is gone.
int32_t DialogManager::IndexOf(const AdmEntry* entry) const
{
    if (!entry || !liveEntries_.count(entry))
        return -1;
    const auto& entries = entry->list->entries;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].get() == entry)
            return static_cast<int32_t>(i);
    return -1;
}

void DialogManager::SetEntries(AdmList* list, const std::vector<std::string>& texts)
{
    if (!list || !liveLists_.count(list))
        return;
    // The old entries go through their destroy procedures, and any selection and active entry go
    // with them.
    DestroyEntries(list);
    for (const std::string& text : texts) {
        AdmEntry* entry = InsertEntry(list, static_cast<int32_t>(list->entries.size()));
        entry->text = Utf8ToUtf16(text);
    }
}

void DialogManager::NotifyEntry(AdmEntry* entry, const char* type)
{
    if (!EntryOf(RefOf(entry)))
        return;
    // An entry's notification carries the entry alone; its item and dialog are left null.
    AdmNotification notification{type, nullptr, nullptr, entry};
    notifications_.push_back(&notification);
    if (entry->notify)
        entry->notify(RefOf(entry), reinterpret_cast<ADMNotifierRef>(&notification));
    notifications_.erase(std::find(notifications_.begin(), notifications_.end(), &notification));
}

// --- Values -------------------------------------------------------------------

namespace {

bool IsEdit(const AdmItem* item)
{
    return item->type == kADMTextEditType || item->type == kADMPasswordTextEditType ||
           item->type == kADMTextEditPopupType;
}

// Points per unit and the unit's abbreviation; null for units that are no
// length (the number is shown as it is).
struct LengthUnit {
    double points;
    const char* name;
};
const LengthUnit* LengthUnitOf(int32_t units)
{
    // Values are stored in points whatever unit is shown. A millimetre is 72 / 25.4, about 2.835
    // points; a pixel counts as one point.
    static const LengthUnit kPoint = {1, "pt"}, kInch = {72, "in"}, kMillimeter = {72 / 25.4, "mm"},
                            kCentimeter = {72 / 2.54, "cm"}, kPica = {12, "pc"}, kPixel = {1, "px"};
    switch (units) {
    case kADMPointUnits:
        return &kPoint;
    case kADMInchUnits:
        return &kInch;
    case kADMMillimeterUnits:
        return &kMillimeter;
    case kADMCentimeterUnits:
        return &kCentimeter;
    case kADMPicaUnits:
        return &kPica;
    case kADMPixelUnits:
        return &kPixel;
    default:
        return nullptr;
    }
}

bool IsIntegerItem(const AdmItem* item)
{
    return item->type == kADMSliderType || item->type == kADMScrollbarType;
}

}  // namespace

// Stores a value and keeps the text of a numeric edit in step with it. It sends no notification,
// so setting a value from code does not look like a user change.
void DialogManager::SetValue(AdmItem* item, double value)
{
    if (!item)
        return;
    // NaN compares false both ways and would stay NaN; it counts as 0.
    if (value != value)
        value = 0;
    if (IsIntegerItem(item)) {
        // Rounds to the nearest whole number, halves upward (2.5 gives 3, -2.5 gives -2), and then
        // limits to the range.
        value = std::max<double>(item->minInt, std::min<double>(item->maxInt, floor(value + 0.5)));
    } else if (item->numeric) {
        value = std::max<double>(item->minFloat, std::min<double>(item->maxFloat, value));
    }
    item->value = value;
    // The text is rounded but the stored value is not: 36.2 points in inches with two decimals
    // shows "0.50 in" and stays 36.2.
    if (item->numeric && IsEdit(item)) {
        int decimals = std::max(0, std::min(item->precision, 15));
        char text[64];
        if (const LengthUnit* unit = LengthUnitOf(item->units))
            snprintf(text, sizeof text, "%.*f %s", decimals, value / unit->points, unit->name);
        else
            snprintf(text, sizeof text, "%.*f", decimals, value);
        item->text = Utf8ToUtf16(text);
    }
}

void DialogManager::SetUnits(AdmItem* item, int32_t units)
{
    item->units = units;
    // The value in points does not change; setting it again rewrites the text. With two decimals,
    // 72 goes from "72.00 pt" to "1.00 in".
    SetValue(item, item->value);
}

void DialogManager::SetIntRange(AdmItem* item, int32_t minimum, int32_t maximum)
{
    item->minInt = minimum;
    // A maximum below the minimum is raised to it, so (5, 3) becomes 5 to 5 and the limiting in
    // SetValue has an ordered range to work with.
    item->maxInt = std::max(minimum, maximum);
    item->numeric = true;
    // Pulls the present value into the new range and rewrites an edit's text.
    SetValue(item, item->value);
}

void DialogManager::SetFloatRange(AdmItem* item, float minimum, float maximum)
{
    item->minFloat = minimum;
    // The same rule as for the integer range: the limits never end up reversed.
    item->maxFloat = std::max(minimum, maximum);
    item->numeric = true;
    SetValue(item, item->value);
}

void DialogManager::SetPrecision(AdmItem* item, int32_t decimals)
{
    item->precision = std::max(0, decimals);
    item->numeric = true;
    // Rewrites the text with the new number of decimals; the value itself keeps its digits.
    SetValue(item, item->value);
}

// Takes over typed text without notifying anyone; telling the item of a user change is left to the
// caller.
void DialogManager::EnterText(AdmItem* item, const std::string& utf8)
{
    if (!item)
        return;
    if (!item->numeric) {
        item->text = Utf8ToUtf16(utf8);
        return;
    }
    char* end = nullptr;
    // strtod reads as much of the front as is a number and leaves end behind it, so "12abc" counts
    // as 12. When nothing was read, end still points at the start.
    double number = strtod(utf8.c_str(), &end);
    // Text that is no number leaves the value; the field shows it again.
    if (end == utf8.c_str()) {
        SetValue(item, item->value);
        return;
    }
    const LengthUnit* unit = LengthUnitOf(item->units);
    // A length typed with a unit of its own ("3 pt") is read in that unit.
    if (unit) {
        while (*end == ' ')
            ++end;
        // The rest must match an abbreviation exactly to count. "3 pt" in a millimetre field gives
        // 3 points, shown as "1.06 mm" with two decimals; with any other rest the field's own unit
        // holds, so "3" there is 3 mm.
        for (int32_t other : {kADMPointUnits, kADMInchUnits, kADMMillimeterUnits, kADMCentimeterUnits,
                              kADMPicaUnits, kADMPixelUnits})
            if (strcmp(end, LengthUnitOf(other)->name) == 0)
                unit = LengthUnitOf(other);
    }
    SetValue(item, unit ? number * unit->points : number);
}

// --- Selection ----------------------------------------------------------------

void DialogManager::SelectEntry(AdmEntry* entry, bool select)
{
    if (!entry || !liveEntries_.count(entry))
        return;
    // Other entries keep their selection; making a list single-select is the caller's work, as
    // DefaultTrack does. The active entry follows the last one selected, and deselecting the
    // active one leaves the list without any.
    entry->selected = select;
    if (select)
        entry->list->active = entry;
    else if (entry->list->active == entry)
        entry->list->active = nullptr;
}

std::vector<AdmEntry*> DialogManager::SelectedEntries(const AdmList* list) const
{
    std::vector<AdmEntry*> selected;
    if (!list)
        return selected;
    // The result is in list order, not in the order in which the entries were selected.
    for (const auto& entry : list->entries)
        if (entry->selected)
            selected.push_back(entry.get());
    return selected;
}

// --- Mouse ------------------------------------------------------------------------

bool DialogManager::TrackItem(AdmItem* item, const AdmTracker& event)
{
    if (!ItemOf(RefOf(item)))
        return false;
    // A copy of its own gives each call its own tracker ref, also when a track procedure causes
    // further tracking.
    AdmTracker tracker = event;
    trackers_.push_back(&tracker);
    // A track procedure replaces the default tracking entirely; its non-zero result means the
    // change is complete.
    bool changed = item->track ? item->track(RefOf(item), RefOf(&tracker)) != 0 : DefaultTrack(item, tracker);
    trackers_.erase(std::find(trackers_.begin(), trackers_.end(), &tracker));
    if (changed)
        NotifyItem(item, kADMUserChangedNotifier);
    return changed;
}

bool DialogManager::TrackEntry(AdmEntry* entry, const AdmTracker& event)
{
    if (!EntryOf(RefOf(entry)))
        return false;
    AdmTracker tracker = event;
    trackers_.push_back(&tracker);
    // Works as for items, but the user change goes to the entry alone; its list item is not
    // notified here.
    bool changed =
        entry->track ? entry->track(RefOf(entry), RefOf(&tracker)) != 0 : DefaultTrack(entry, tracker);
    trackers_.erase(std::find(trackers_.begin(), trackers_.end(), &tracker));
    if (changed)
        NotifyEntry(entry, kADMUserChangedNotifier);
    return changed;
}

// A button-down runs the whole click, as the host's controls track the
// mouse until it is released: buttons, check boxes, radio buttons, static
// texts and pictures report it; a slider moves to the point.
bool DialogManager::DefaultTrack(AdmItem* item, const AdmTracker& event)
{
    // Moves, key-downs and the button-up do nothing by default, because the button-down already
    // stood for the whole click. Handling them too would report one click twice.
    if (!item || event.action != kADMButtonDownAction || !item->enabled)
        return false;
    const std::string& type = item->type;
    if (type == kADMTextCheckBoxType || type == kADMPictureCheckBoxType) {
        // Any value other than 0 counts as checked and goes to 0.
        SetValue(item, item->value != 0 ? 0 : 1);
        return true;
    }
    if (type == kADMTextRadioButtonType || type == kADMPictureRadioButtonType) {
        // Sets this button alone; the other radio buttons of a group are not cleared here.
        SetValue(item, 1);
        return true;
    }
    if (type == kADMSliderType) {
        int width = item->bounds.right - item->bounds.left;
        // Measured from the first to the last pixel of the track, hence the -1: a click on the
        // first gives a share of 0, on the last a share of 1. The lower limit of 1 avoids dividing
        // by zero in a very narrow slider.
        int track = std::max(1, width - 2 * kSliderTrackInset - 1);
        double share = double(event.point.h - kSliderTrackInset) / track;
        share = std::max(0.0, std::min(1.0, share));
        // The range is taken in double, as maxInt - minInt can overflow 32 bits. SetValue does the
        // rounding: a share of 0.25 in 0 to 10 is 2.5 and becomes 3.
        SetValue(item, item->minInt + share * (double(item->maxInt) - item->minInt));
        return true;
    }
    // These have no value to change, so the click itself is the report. Other types, such as edits
    // and lists, give false and are not notified.
    return type == kADMTextPushButtonType || type == kADMPicturePushButtonType ||
           type == kADMTextStaticType || type == kADMPictureStaticType;
}

bool DialogManager::DefaultTrack(AdmEntry* entry, const AdmTracker& event)
{
    if (!entry || !liveEntries_.count(entry) || event.action != kADMButtonDownAction)
        return false;
    AdmList* list = entry->list;
    if (list->item && list->item->IsMultiSelect()) {
        SelectEntry(entry, !entry->selected);
        // SelectEntry clears the active entry when it deselects it; this sets it again, so the
        // clicked entry is active whichever way it was toggled.
        list->active = entry;
    } else {
        // Clears the whole list first so that one selected entry remains. Clicking the entry that
        // is already selected still counts as a change.
        for (const auto& other : list->entries)
            other->selected = false;
        SelectEntry(entry, true);
    }
    return true;
}

// --- Images -------------------------------------------------------------------

uint32_t AdmImage::RgbAt(int x, int y) const
{
    // A point outside gives 0, the same as a black pixel, so callers cannot tell the two apart by
    // the result.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    // Rows are rowBytes apart, which can be more than width * 4. The first of a pixel's four bytes
    // is left out; the bytes 10, 20, 30 (hex) after it give 0x102030.
    const uint8_t* p = bytes.data() + size_t(y) * size_t(rowBytes) + size_t(x) * 4;
    return uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

AdmImage* DialogManager::CreateImage(int32_t width, int32_t height)
{
    // The upper limit on the width keeps width * 4 + 15 below within 32 bits.
    if (width <= 0 || height <= 0 || width > INT32_MAX / 4 - 15)
        return nullptr;
    // Rows start on 16-byte boundaries, as the host's pixel maps do.
    int32_t rowBytes = (width * 4 + 15) / 16 * 16;
    // Divides instead of multiplying, so the size check itself cannot overflow. A width of 5 needs
    // 20 bytes and takes rows of 32.
    if (size_t(height) > kMaxImageBytes / size_t(rowBytes))
        return nullptr;
    auto image = std::make_unique<AdmImage>();
    image->width = width;
    image->height = height;
    image->rowBytes = rowBytes;
    image->bytes.assign(size_t(rowBytes) * size_t(height), 0);
    AdmImage* made = image.get();
    // The map owns the image and is keyed by its address, which lets ImageOf test a ref without
    // following it and makes DestroyImage harmless for an unknown one.
    images_[made] = std::move(image);
    return made;
}

void DialogManager::DestroyImage(AdmImage* image)
{
    images_.erase(image);
}

AdmImage* DialogManager::ImageOf(ADMImageRef ref) const
{
    auto it = images_.find(ref);
    return it == images_.end() ? nullptr : it->second.get();
}

void DialogManager::Invalidate(AdmItem* item)
{
    if (!ItemOf(RefOf(item)))
        return;
    // The counter goes up on every request, while the flag merges several requests into one
    // pending drawing.
    ++item->invalidations;
    item->needsDrawing = true;
}

// --- Timers -------------------------------------------------------------------

ADMTimerRef DialogManager::CreateTimer(AdmDialog* dialog, uint32_t milliseconds, uint32_t abortMask,
                                       ADMDialogTimerProc tick, ADMDialogTimerAbortProc abort)
{
    // 0 means that no timer was started, for a dialog that is closing or not listed.
    if (!dialog || !DialogOf(RefOf(dialog)) || dialog->closing)
        return 0;
    auto timer = std::make_unique<AdmTimer>();
    timer->id = nextTimerID_++;
    timer->dialog = dialog;
    timer->delay = milliseconds;
    // Due times are absolute on the manager's clock, which moves only in AdvanceClock; a delay of
    // 0 therefore still waits for the next call of it.
    timer->due = now_ + milliseconds;
    timer->abortMask = abortMask;
    timer->tick = tick;
    timer->abort = abort;
    ADMTimerRef id = timer->id;
    timers_.push_back(std::move(timer));
    return id;
}

void DialogManager::AbortTimer(AdmDialog* dialog, ADMTimerRef id)
{
    // Both the id and the dialog must match, so a dialog cannot stop another's timer. The abort
    // procedure is not called here; that happens only when an action ends the timer.
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [dialog, id](const std::unique_ptr<AdmTimer>& t) {
                                     return t->id == id && t->dialog == dialog;
                                 }),
                  timers_.end());
}

// Procedures may start, abort or close anything; every step looks the timer
// up again by its id.
void DialogManager::AbortTimersOnAction(int32_t action)
{
    uint32_t bit = ADMActionMask(action);
    // The ids are gathered before any procedure runs, so a timer started by an abort procedure is
    // not ended by the same action.
    std::vector<ADMTimerRef> hit;
    for (const auto& timer : timers_)
        if (timer->abortMask & bit)
            hit.push_back(timer->id);
    for (ADMTimerRef id : hit) {
        auto it = std::find_if(timers_.begin(), timers_.end(),
                               [id](const std::unique_ptr<AdmTimer>& t) { return t->id == id; });
        if (it == timers_.end())
            continue;
        // Copied and removed before the call: the procedure finds its timer already gone, and can
        // start a new one without disturbing what is read here.
        AdmTimer ended = **it;
        timers_.erase(it);
        if (ended.abort && DialogOf(RefOf(ended.dialog)))
            ended.abort(RefOf(ended.dialog), id, action);
    }
}

void DialogManager::AdvanceClock(uint32_t milliseconds)
{
    // Ticks run in order of due time up to this moment. A repeating timer of 100 started at 0
    // ticks at 100 and 200 when the clock advances by 250, and is then due at 300.
    uint64_t target = now_ + milliseconds;
    for (;;) {
        AdmTimer* next = nullptr;
        // The search starts over after each tick, because a tick may add or remove timers. Of two
        // due at the same time the one earlier in the list goes first.
        for (const auto& timer : timers_)
            if (timer->due <= target && (!next || timer->due < next->due))
                next = timer.get();
        if (!next)
            break;
        // The clock stands at the due time during the tick, so a timer started from it counts from
        // there and can still come due in this same call.
        now_ = next->due;
        // Copied out because the tick may free the timer.
        ADMTimerRef id = next->id;
        AdmDialog* dialog = next->dialog;
        // A timer without a tick procedure simply ends when it comes due.
        bool again = next->tick ? next->tick(RefOf(dialog), id) != 0 : false;
        auto it = std::find_if(timers_.begin(), timers_.end(),
                               [id](const std::unique_ptr<AdmTimer>& t) { return t->id == id; });
        if (it == timers_.end())
            continue;  // aborted, or its dialog closed, during the tick
        if (again)
            (*it)->due = now_ + std::max<uint32_t>((*it)->delay, 1);
        else
            timers_.erase(it);
    }
    now_ = target;
}

std::vector<const AdmTimer*> DialogManager::Timers(const AdmDialog* dialog) const
{
    // A null dialog lists the timers of all dialogs. The pointers are borrowed and end with their
    // timers.
    std::vector<const AdmTimer*> out;
    for (const auto& timer : timers_)
        if (!dialog || timer->dialog == dialog)
            out.push_back(timer.get());
    return out;
}

void DialogManager::SetItemBounds(AdmItem* item, const ADMRect& bounds)
{
    if (!ItemOf(RefOf(item)))
        return;
    const ADMRect& old = item->bounds;
    bool same = old.top == bounds.top && old.left == bounds.left && old.bottom == bounds.bottom &&
                old.right == bounds.right;
    if (!same && item->visible) {
        // old refers to the item's own bounds, so it has to be saved before the assignment below
        // overwrites it. A hidden item gets its new bounds without any redrawing.
        item->dialog->uncovered.push_back(old);
        item->needsDrawing = true;
    }
    item->bounds = bounds;
}

void DialogManager::ShowItem(AdmItem* item, bool show)
{
    if (!ItemOf(RefOf(item)) || item->visible == show)
        return;
    // Showing asks for the item to be drawn; hiding notes the area it leaves, so that what lies
    // beneath can be drawn again.
    if (show)
        item->needsDrawing = true;
    else
        item->dialog->uncovered.push_back(item->bounds);
    item->visible = show;
}

int DialogManager::ShowAlert(const char* kind, const ASUnicode* text, bool asksAnswer)
{
    AlertRecord record;
    record.kind = kind;
    if (text)
        for (const ASUnicode* p = text; *p; ++p)
            record.text += static_cast<char16_t>(*p);
    // The labels set beforehand belong to this one alert; the list is emptied so that the next
    // alert does not inherit them.
    record.buttons.swap(nextAlertButtons_);
    nextAlertButtons_.clear();
    if (asksAnswer) {
        // With no answer queued the record keeps its default answer, and the failure tells the
        // test. An alert that asks for none leaves the queue untouched.
        if (alertAnswers_.empty()) {
            Fail(std::string(kind) + " alert \"" + record.TextUtf8() + "\" had no answer queued");
        } else {
            record.answer = alertAnswers_.front();
            alertAnswers_.pop_front();
        }
    }
    // Recorded in every case, also after a failure, so a test can check which alerts appeared and
    // in what order.
    alerts_.push_back(record);
    return record.answer;
}

void DialogManager::SetAlertButtonLabels(const ASUnicode* affirmative, const ASUnicode* other)
{
    nextAlertButtons_.clear();
    for (const ASUnicode* label : {affirmative, other}) {
        std::u16string text;
        if (label)
            for (const ASUnicode* p = label; *p; ++p)
                text += static_cast<char16_t>(*p);
        // A null label is stored as empty text and not skipped, so the first place is always the
        // affirmative button and the second the other one.
        nextAlertButtons_.push_back(text);
    }
}

}  // namespace standin
