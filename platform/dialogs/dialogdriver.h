// What a test does in a dialog in place of the person: find controls by
// type and text, click them, type into edits, drag sliders, pick list and
// menu entries, press Return or Escape, drag the mouse over an item, resize
// the dialog. Each action is delivered as the dialog manager delivers the
// user's: a click is a user change of the item (MouseClick goes through the
// item's tracking first), Return and Escape a user change of the default
// and cancel item, a slider drag intermediate changes and one user change
// on release, a mouse drag one tracked event per press, move and release, a
// resize a bounds change of the dialog. Before it happens, every action ends
// the dialog timers whose abort mask holds it: mouse actions are a
// button-down, typing, Return and Escape a key-down, a flyout menu choice a
// menu action. Time passes only through AdvanceClock. When the manager is
// set to redraw after actions, each action (and each event of a mouse
// script) ends with Settle, so that what an item drew while it handled the
// action is on the dialog's picture before the next one comes.
#pragma once

#include <string>
#include <vector>

#include "platform/dialogs/dialogmanager.h"

namespace standin {

// One event of a tracker script: an action (kADMButtonDownAction,
// kADMMouseMovedDownAction, kADMButtonUpAction, kADMKeyDownAction) at an
// item-local point with the keys held (kADMShiftKeyModifier,
// kADMOptionKeyModifier, kADMCommandKeyModifier, kADMSpaceKeyModifier) and,
// for a key-down, the ADM virtual key.
struct TrackEvent {
    int32_t action = 0;
    ADMPoint point = {0, 0};
    uint32_t modifiers = 0;
    int32_t virtualKey = 0;
};

class DialogDriver {
public:
    DialogDriver(DialogManager& manager, AdmDialog* dialog) : manager_(manager), dialog_(dialog) {}

    AdmDialog* Dialog() const { return dialog_; }
    ADMDialogRef Ref() const { return DialogManager::RefOf(dialog_); }
    std::string Title() const { return dialog_->TitleUtf8(); }

    // Items of that type (all types when empty) whose text is `text` (any
    // text when null), in creation order.
    std::vector<AdmItem*> Items(const std::string& type, const char* text = nullptr) const;
    // The n-th such item; null (and a failure report) when there is none.
    AdmItem* Find(const std::string& type, const char* text = nullptr, size_t n = 0) const;
    AdmItem* ItemByID(int32_t id) const { return manager_.FindItem(dialog_, id); }

    // False (with a failure report) for an item that is gone or disabled.
    bool Click(AdmItem* item);
    bool ChangeIntermediate(AdmItem* item);
    bool PressReturn();
    bool PressEscape();
    // The person brings the dialog's window to the front: "ADM Activate
    // Window Notifier" reaches the dialog.
    void Activate();
    // Not below the palette's minimum size.
    void ResizeAsUser(int width, int height);
    // The user picks entry `index` of a list or menu item: the entry becomes
    // the active (in a list also the only selected) one, then it alone is
    // notified of a user change. False (with a failure report) when there is
    // no such entry or it is disabled.
    bool ChooseEntry(AdmItem* listItem, size_t index);

    // Types the text into an edit and confirms it (a user change).
    bool EnterText(AdmItem* item, const std::string& utf8);
    // Drags a slider over the positions (integer values): an intermediate
    // change at each, then a user change when the button is released.
    bool DragSlider(AdmItem* item, const std::vector<int32_t>& positions);
    // A mouse or key event at a point local to the item, through its track
    // procedure; a completed change is notified. Whether one was.
    bool Track(AdmItem* item, int32_t action, ADMPoint point, uint32_t modifiers = 0, int32_t virtualKey = 0);
    // The events one after another, each as Track delivers it (timers whose
    // abort mask holds the action end first); the script stops when the item
    // goes. False (with a failure report) for an item that cannot be used.
    bool TrackScript(AdmItem* item, const std::vector<TrackEvent>& events);
    // A key stroke handed to the item's tracking: a key-down of the virtual
    // key with the modifiers, at the item-local point.
    bool KeyStroke(AdmItem* item, int32_t virtualKey, uint32_t modifiers = 0, ADMPoint point = {0, 0});
    // The cursor resource the item shows (0: the arrow).
    int32_t CursorID(const AdmItem* item) const { return item ? item->cursorID : 0; }
    // A click at the item's centre (a button-down, which tracks until the
    // release).
    bool MouseClick(AdmItem* item, uint32_t modifiers = 0);
    // The selection moves over the entries with the button held, ending on
    // the last: each but the last is selected and notified as an
    // intermediate change, the last as the user's choice. A single-select
    // list keeps one selected entry, a multi-select list (style bit 1) adds
    // each one.
    bool SelectEntries(AdmItem* listItem, const std::vector<size_t>& indices);
    // A double-click on the entry: a button-down with the double-click
    // modifier through the entry's tracking.
    bool DoubleClickEntry(AdmItem* listItem, size_t index);

    // The mouse pressed at the first point (item-local), moved to each later
    // point with the button held, and released at the last: a button-down,
    // a move with the button down for each later point, then the button-up,
    // each handed to the item's track procedure as it is when the event
    // comes (one detached meanwhile leaves the event to the default
    // tracking), a completed change notified after the event that reported
    // it. `modifiers` are the keys held throughout (kADMShiftKeyModifier,
    // ...). With `doubleClick` the press is the second of a double click:
    // every event of it also carries kADMDoubleClickModifier. One point is
    // a click in place. False (with a failure report) for an item that
    // cannot be used or no points; the drag stops when the item goes.
    bool Drag(AdmItem* item, const std::vector<ADMPoint>& points, uint32_t modifiers = 0,
              bool doubleClick = false);
    // Two clicks at the point: the first plain, the second (its press and
    // its release) with the double-click modifier.
    bool DoubleClick(AdmItem* item, ADMPoint point, uint32_t modifiers = 0);
    // The dialog's pending update (DialogManager::Update): the items
    // invalidated since their last drawing are drawn again. How many were.
    int Update(Raster* picture = nullptr);
    // Updates until no visible item asks to be drawn again (an item that
    // invalidates itself whenever it is drawn is given 8 rounds). How many
    // items were drawn.
    int Settle();
    // The dialog as the person sees it after Settle, written as a PNG.
    bool Snapshot(const std::string& path, std::string* error);
    // The dialog manager's clock moves on; timers that come due tick.
    void AdvanceClock(uint32_t milliseconds) { manager_.AdvanceClock(milliseconds); }

    bool Ended() const { return dialog_->ended; }
    int32_t Result() const { return dialog_->result; }

private:
    bool Deliver(AdmItem* item, const char* type);
    // Settle when the manager redraws after actions.
    void AfterAction();
    bool Usable(AdmItem* item, const char* what);
    AdmEntry* EntryAt(AdmItem* listItem, size_t index);
    DialogManager& manager_;
    AdmDialog* dialog_;
};

}  // namespace standin
