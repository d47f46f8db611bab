// The test's hand in a dialog; see dialogdriver.h.
#include "platform/dialogs/dialogdriver.h"

#include <algorithm>

namespace standin {

std::vector<AdmItem*> DialogDriver::Items(const std::string& type, const char* text) const
{
    std::vector<AdmItem*> found;
    if (!manager_.DialogOf(Ref()))
        return found;
    for (const auto& item : dialog_->items) {
        if (!manager_.ItemOf(DialogManager::RefOf(item.get())))
            continue;
        if (!type.empty() && item->type != type)
            continue;
        if (text && item->TextUtf8() != text)
            continue;
        found.push_back(item.get());
    }
    return found;
}

AdmItem* DialogDriver::Find(const std::string& type, const char* text, size_t n) const
{
    std::vector<AdmItem*> found = Items(type, text);
    if (n < found.size())
        return found[n];
    manager_.Fail("no item " + std::to_string(n) + " of type \"" + type + "\"" +
                  (text ? std::string(" with text \"") + text + "\"" : std::string()) + " in dialog \"" +
                  dialog_->name + "\"");
    return nullptr;
}

bool DialogDriver::Deliver(AdmItem* item, const char* type)
{
    if (!item || !manager_.ItemOf(DialogManager::RefOf(item)) || item->dialog != dialog_) {
        manager_.Fail(std::string("a ") + type + " for an item that is not in dialog \"" + dialog_->name +
                      "\"");
        return false;
    }
    // A person cannot use a greyed-out control. A hidden one is still reached
    // through Return and Escape (the About box's OK button is out of sight).
    if (!item->enabled) {
        manager_.Fail("a " + std::string(type) + " for disabled item " + std::to_string(item->id));
        return false;
    }
    manager_.NotifyItem(item, type);
    return true;
}

bool DialogDriver::Click(AdmItem* item)
{
    manager_.AbortTimersOnAction(kADMButtonDownAction);
    bool delivered = Deliver(item, kADMUserChangedNotifier);
    AfterAction();
    return delivered;
}

bool DialogDriver::ChangeIntermediate(AdmItem* item)
{
    manager_.AbortTimersOnAction(kADMButtonDownAction);
    bool delivered = Deliver(item, kADMIntermediateChangedNotifier);
    AfterAction();
    return delivered;
}

bool DialogDriver::PressReturn()
{
    manager_.AbortTimersOnAction(kADMKeyDownAction);
    AdmItem* item = manager_.FindItem(dialog_, dialog_->defaultItemID);
    if (!item) {
        manager_.Fail("Return in dialog \"" + dialog_->name + "\", which has no default item");
        return false;
    }
    bool delivered = Deliver(item, kADMUserChangedNotifier);
    AfterAction();
    return delivered;
}

void DialogDriver::Activate()
{
    manager_.NotifyDialog(dialog_, kADMActivateWindowNotifier);
    AfterAction();
}

bool DialogDriver::PressEscape()
{
    manager_.AbortTimersOnAction(kADMKeyDownAction);
    AdmItem* item = manager_.FindItem(dialog_, dialog_->cancelItemID);
    if (!item) {
        manager_.Fail("Escape in dialog \"" + dialog_->name + "\", which has no cancel item");
        return false;
    }
    bool delivered = Deliver(item, kADMUserChangedNotifier);
    AfterAction();
    return delivered;
}

AdmEntry* DialogDriver::EntryAt(AdmItem* listItem, size_t index)
{
    if (!listItem || !manager_.ItemOf(DialogManager::RefOf(listItem)) || !listItem->list ||
        index >= listItem->list->entries.size()) {
        manager_.Fail("no entry " + std::to_string(index) + " to choose in dialog \"" + dialog_->name + "\"");
        return nullptr;
    }
    return listItem->list->entries[index].get();
}

// A menu's entries are not selected, only made active; a list's choice is
// its one selected entry.
bool DialogDriver::ChooseEntry(AdmItem* listItem, size_t index)
{
    manager_.AbortTimersOnAction(listItem && listItem->id == kADMMenuItemID ? kADMMenuAction
                                                                            : kADMButtonDownAction);
    AdmEntry* entry = EntryAt(listItem, index);
    if (!entry)
        return false;
    if (!entry->enabled) {
        manager_.Fail("entry " + std::to_string(index) + " of dialog \"" + dialog_->name + "\" is disabled");
        return false;
    }
    if (listItem->id == kADMMenuItemID) {
        listItem->list->active = entry;
    } else {
        for (const auto& other : listItem->list->entries)
            other->selected = false;
        manager_.SelectEntry(entry, true);
    }
    manager_.NotifyEntry(entry, kADMUserChangedNotifier);
    AfterAction();
    return true;
}

bool DialogDriver::Usable(AdmItem* item, const char* what)
{
    if (!item || !manager_.ItemOf(DialogManager::RefOf(item)) || item->dialog != dialog_) {
        manager_.Fail(std::string(what) + " on an item that is not in dialog \"" + dialog_->name + "\"");
        return false;
    }
    if (!item->enabled) {
        manager_.Fail(std::string(what) + " on disabled item " + std::to_string(item->id));
        return false;
    }
    return true;
}

bool DialogDriver::EnterText(AdmItem* item, const std::string& utf8)
{
    manager_.AbortTimersOnAction(kADMKeyDownAction);
    if (!Usable(item, "typing"))
        return false;
    manager_.EnterText(item, utf8);
    manager_.NotifyItem(item, kADMUserChangedNotifier);
    AfterAction();
    return true;
}

bool DialogDriver::DragSlider(AdmItem* item, const std::vector<int32_t>& positions)
{
    manager_.AbortTimersOnAction(kADMButtonDownAction);
    if (!Usable(item, "a slider drag"))
        return false;
    for (int32_t position : positions) {
        manager_.SetValue(item, position);
        manager_.NotifyItem(item, kADMIntermediateChangedNotifier);
        if (!manager_.ItemOf(DialogManager::RefOf(item)))
            return true;
    }
    manager_.NotifyItem(item, kADMUserChangedNotifier);
    AfterAction();
    return true;
}

bool DialogDriver::Track(AdmItem* item, int32_t action, ADMPoint point, uint32_t modifiers,
                         int32_t virtualKey)
{
    manager_.AbortTimersOnAction(action);
    if (!Usable(item, "a mouse event"))
        return false;
    AdmTracker event;
    event.action = action;
    event.point = point;
    event.modifiers = modifiers;
    event.virtualKey = action == kADMKeyDownAction ? virtualKey : 0;
    bool changed = manager_.TrackItem(item, event);
    AfterAction();
    return changed;
}

bool DialogDriver::TrackScript(AdmItem* item, const std::vector<TrackEvent>& events)
{
    if (!Usable(item, "a tracker script"))
        return false;
    for (const TrackEvent& event : events) {
        if (!manager_.ItemOf(DialogManager::RefOf(item)))
            return true;  // closed by what an earlier event did
        manager_.AbortTimersOnAction(event.action);
        AdmTracker tracker;
        tracker.action = event.action;
        tracker.point = event.point;
        tracker.modifiers = event.modifiers;
        tracker.virtualKey = event.action == kADMKeyDownAction ? event.virtualKey : 0;
        manager_.TrackItem(item, tracker);
        AfterAction();
    }
    return true;
}

bool DialogDriver::KeyStroke(AdmItem* item, int32_t virtualKey, uint32_t modifiers, ADMPoint point)
{
    return Track(item, kADMKeyDownAction, point, modifiers, virtualKey);
}

bool DialogDriver::MouseClick(AdmItem* item, uint32_t modifiers)
{
    if (!item) {
        manager_.AbortTimersOnAction(kADMButtonDownAction);
        return Usable(item, "a click");
    }
    ADMPoint centre = {static_cast<int16_t>((item->bounds.right - item->bounds.left) / 2),
                       static_cast<int16_t>((item->bounds.bottom - item->bounds.top) / 2)};
    return Track(item, kADMButtonDownAction, centre, modifiers);
}

bool DialogDriver::SelectEntries(AdmItem* listItem, const std::vector<size_t>& indices)
{
    manager_.AbortTimersOnAction(kADMButtonDownAction);
    if (!Usable(listItem, "a selection"))
        return false;
    for (size_t step = 0; step < indices.size(); ++step) {
        AdmEntry* entry = EntryAt(listItem, indices[step]);
        if (!entry)
            return false;
        if (!listItem->IsMultiSelect())
            for (const auto& other : listItem->list->entries)
                other->selected = false;
        manager_.SelectEntry(entry, true);
        bool last = step + 1 == indices.size();
        manager_.NotifyEntry(entry, last ? kADMUserChangedNotifier : kADMIntermediateChangedNotifier);
        AfterAction();
        if (!manager_.ItemOf(DialogManager::RefOf(listItem)))
            return true;
    }
    return true;
}

bool DialogDriver::DoubleClickEntry(AdmItem* listItem, size_t index)
{
    manager_.AbortTimersOnAction(kADMButtonDownAction);
    if (!Usable(listItem, "a double-click"))
        return false;
    AdmEntry* entry = EntryAt(listItem, index);
    if (!entry)
        return false;
    AdmTracker event;
    event.action = kADMButtonDownAction;
    event.modifiers = kADMDoubleClickModifier;
    manager_.TrackEntry(entry, event);
    AfterAction();
    return true;
}

bool DialogDriver::Drag(AdmItem* item, const std::vector<ADMPoint>& points, uint32_t modifiers,
                        bool doubleClick)
{
    if (!Usable(item, "a mouse drag"))
        return false;
    if (points.empty()) {
        manager_.Fail("a mouse drag without points in dialog \"" + dialog_->name + "\"");
        return false;
    }
    AdmTracker event;
    event.modifiers = modifiers | (doubleClick ? kADMDoubleClickModifier : 0);
    for (size_t i = 0; i <= points.size(); ++i) {
        if (!manager_.ItemOf(DialogManager::RefOf(item)))
            return true;  // closed by what an earlier event did
        event.action = i == 0               ? kADMButtonDownAction
                       : i == points.size() ? kADMButtonUpAction
                                            : kADMMouseMovedDownAction;
        event.point = points[i == points.size() ? i - 1 : i];
        manager_.TrackItem(item, event);
        AfterAction();
    }
    return true;
}

bool DialogDriver::DoubleClick(AdmItem* item, ADMPoint point, uint32_t modifiers)
{
    return Drag(item, {point}, modifiers) && Drag(item, {point}, modifiers, true);
}

int DialogDriver::Update(Raster* picture)
{
    return manager_.Update(dialog_, picture);
}

int DialogDriver::Settle()
{
    int drawn = 0;
    for (int round = 0; round < 8 && manager_.DialogOf(Ref()) && !dialog_->closing; ++round) {
        drawn += manager_.Update(dialog_);
        bool pending = false;
        for (const auto& item : dialog_->items)
            pending = pending || (item->visible && item->needsDrawing && item->id != kADMMenuItemID &&
                                  manager_.ItemOf(DialogManager::RefOf(item.get())));
        if (!pending)
            break;
    }
    return drawn;
}

bool DialogDriver::Snapshot(const std::string& path, std::string* error)
{
    Settle();
    return manager_.DrawToPng(dialog_, path, error);
}

void DialogDriver::AfterAction()
{
    if (manager_.RedrawAfterActions())
        Settle();
}

void DialogDriver::ResizeAsUser(int width, int height)
{
    manager_.AbortTimersOnAction(kADMButtonDownAction);
    // The person cannot drag a palette smaller than its minimum size.
    manager_.SizeDialog(dialog_, std::max(width, int(dialog_->minWidth)),
                        std::max(height, int(dialog_->minHeight)));
    AfterAction();
}

}  // namespace standin
