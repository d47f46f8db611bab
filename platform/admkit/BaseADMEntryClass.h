// The kit's entry wrapper: ties one entry of a list or menu to one object.
// The dialog manager reaches the object's virtual operations through the
// entry's procedures; the object belongs to its entry (the destroy
// procedure deletes it when the list goes), and deleting the object first
// destroys its entry.
//
// The parameters are the types in which the kit hands drawers, trackers,
// notifications and entries to the object; the headless kit passes the
// dialog manager's references themselves (BaseADMEntry below).
#pragma once

#include "platform/admkit/admkit.h"

template <class Drawer, class Tracker, class Notifier, class Entry>
class BaseADMEntryClass {
public:
    // A new entry at the index of the list.
    BaseADMEntryClass(ADMListRef list, int32_t index) : fEntry(nullptr) { Create(list, index); }
    // Takes over an entry the list already has (a menu resource's entry).
    explicit BaseADMEntryClass(Entry existing) : fEntry(nullptr) { Attach(existing); }

    // Registers the kit's notify, destroy, track and draw procedures; 0.
    virtual ASErr Init()
    {
        if (const ADMEntrySuite* entries = ADMKit_Entry()) {
            entries->SetNotifyProc(fEntry, NotifyProc);
            entries->SetDestroyProc(fEntry, DestroyProc);
            entries->SetTrackProc(fEntry, TrackProc);
            entries->SetDrawProc(fEntry, DrawProc);
        }
        return 0;
    }
    // The list's own look of the row; entries that draw themselves override.
    virtual void Draw(Drawer drawer)
    {
        const ADMEntrySuite* entries = ADMKit_Entry();
        if (entries && fEntry)
            entries->DefaultDraw(fEntry, drawer);
    }
    // The dialog manager's own tracking (selects the entry on a click).
    virtual ASBoolean Track(Tracker tracker)
    {
        const ADMEntrySuite* entries = ADMKit_Entry();
        return entries && fEntry ? entries->DefaultTrack(fEntry, tracker) : false;
    }
    virtual void Notify(Notifier notifier)
    {
        if (const ADMEntrySuite* entries = ADMKit_Entry())
            entries->DefaultNotify(fEntry, notifier);
    }
    virtual void DispatchDraw(Drawer drawer) { Draw(drawer); }
    virtual ~BaseADMEntryClass()
    {
        if (!fEntry)
            return;
        Entry entry = fEntry;
        fEntry = nullptr;
        if (const ADMEntrySuite* entries = ADMKit_Entry()) {
            // Deleted by its owner: the entry must not delete the object again.
            entries->SetNotifyProc(entry, nullptr);
            entries->SetDestroyProc(entry, nullptr);
            entries->SetTrackProc(entry, nullptr);
            entries->SetDrawProc(entry, nullptr);
            entries->Destroy(entry);
        }
    }
    virtual Entry Create(ADMListRef list, int32_t index)
    {
        const ADMListSuite* lists = ADMKit_List();
        if (!lists || fEntry)
            return fEntry;
        Attach(lists->InsertEntry(list, index));
        return fEntry;
    }

    BaseADMEntryClass(const BaseADMEntryClass&) = delete;
    BaseADMEntryClass& operator=(const BaseADMEntryClass&) = delete;

    Entry GetEntryRef() const { return fEntry; }
    // A disabled entry is greyed and cannot be chosen; nothing without an entry.
    void Enable(bool enable)
    {
        const ADMEntrySuite* entries = ADMKit_Entry();
        if (entries && fEntry)
            entries->Enable(fEntry, enable);
    }
    bool IsEnabled() const
    {
        const ADMEntrySuite* entries = ADMKit_Entry();
        return entries && fEntry && entries->IsEnabled(fEntry);
    }
    ADMListRef GetListRef() const
    {
        const ADMEntrySuite* entries = ADMKit_Entry();
        return entries && fEntry ? entries->GetList(fEntry) : nullptr;
    }
    // The object tied to an entry through the kit, null for any other.
    static BaseADMEntryClass* FromRef(Entry entry)
    {
        const ADMEntrySuite* entries = ADMKit_Entry();
        if (!entries || !entry)
            return nullptr;
        auto* object = static_cast<BaseADMEntryClass*>(entries->GetUserData(entry));
        return object && object->fEntry == entry ? object : nullptr;
    }

protected:
    Entry fEntry;

private:
    void Attach(Entry entry)
    {
        const ADMEntrySuite* entries = ADMKit_Entry();
        if (!entries || !entry)
            return;
        entries->SetUserData(entry, this);
        fEntry = entry;
        Init();
    }
    static void NotifyProc(ADMEntryRef entry, ADMNotifierRef notifier)
    {
        if (BaseADMEntryClass* object = FromRef(entry))
            object->Notify(notifier);
    }
    static void DrawProc(ADMEntryRef entry, ADMDrawerRef drawer)
    {
        if (BaseADMEntryClass* object = FromRef(entry))
            object->DispatchDraw(drawer);
    }
    static ASBoolean TrackProc(ADMEntryRef entry, ADMTrackerRef tracker)
    {
        BaseADMEntryClass* object = FromRef(entry);
        return object ? object->Track(tracker) : false;
    }
    static void DestroyProc(ADMEntryRef entry)
    {
        if (BaseADMEntryClass* object = FromRef(entry)) {
            object->fEntry = nullptr;  // the entry is going; the destructor leaves it alone
            delete object;
        }
    }
};

using BaseADMEntry = BaseADMEntryClass<ADMDrawerRef, ADMTrackerRef, ADMNotifierRef, ADMEntryRef>;
