// "ADM Entry Suite" of the stand-in host (version 6), over the headless
// dialog manager's list entries. Unknown entries do nothing.
#include <algorithm>

#include "platform/host/admhost.h"
#include "platform/hostapi/admentry.h"

namespace standin {
namespace {

AdmEntry* EntryFor(ADMEntryRef ref)
{
    DialogManager* m = CurrentDialogs();
    return m ? m->EntryOf(ref) : nullptr;
}

void Destroy(ADMEntryRef ref)
{
    if (AdmEntry* entry = EntryFor(ref))
        CurrentDialogs()->DestroyEntry(entry);
}

ADMUserData GetUserData(ADMEntryRef ref)
{
    AdmEntry* entry = EntryFor(ref);
    return entry ? entry->userData : nullptr;
}

void SetUserData(ADMEntryRef ref, ADMUserData userData)
{
    if (AdmEntry* entry = EntryFor(ref))
        entry->userData = userData;
}

void SetNotifyProc(ADMEntryRef ref, ADMEntryNotifyProc proc)
{
    if (AdmEntry* entry = EntryFor(ref))
        entry->notify = proc;
}

void SetDestroyProc(ADMEntryRef ref, ADMEntryDestroyProc proc)
{
    if (AdmEntry* entry = EntryFor(ref))
        entry->destroy = proc;
}

// An entry's default notification does nothing: a choice reaches the
// plug-in once, through the entry's own procedure.
void DefaultNotify(ADMEntryRef, ADMNotifierRef)
{}

ADMListRef GetList(ADMEntryRef ref)
{
    AdmEntry* entry = EntryFor(ref);
    return entry ? DialogManager::RefOf(entry->list) : nullptr;
}

int32_t GetIndex(ADMEntryRef ref)
{
    DialogManager* m = CurrentDialogs();
    return m ? m->IndexOf(m->EntryOf(ref)) : -1;
}

void SetTextW(ADMEntryRef ref, const ASUnicode* text)
{
    AdmEntry* entry = EntryFor(ref);
    if (!entry)
        return;
    entry->text.clear();
    for (const ASUnicode* p = text; p && *p; ++p)
        entry->text += static_cast<char16_t>(*p);
}

void GetTextW(ADMEntryRef ref, ASUnicode* text, int32_t maxLength)
{
    AdmEntry* entry = EntryFor(ref);
    if (!text || maxLength <= 0)
        return;
    size_t length = 0;
    if (entry) {
        length = std::min(entry->text.size(), static_cast<size_t>(maxLength - 1));
        // Never half a surrogate pair at the end.
        if (length > 0 && length < entry->text.size() && entry->text[length - 1] >= 0xD800 &&
            entry->text[length - 1] < 0xDC00)
            --length;
        for (size_t i = 0; i < length; ++i)
            text[i] = entry->text[i];
    }
    text[length] = 0;
}

int32_t GetTextLengthW(ADMEntryRef ref)
{
    AdmEntry* entry = EntryFor(ref);
    return entry ? static_cast<int32_t>(entry->text.size()) : 0;
}

void SetID(ADMEntryRef ref, int32_t id)
{
    if (AdmEntry* entry = EntryFor(ref))
        entry->id = id;
}

int32_t GetID(ADMEntryRef ref)
{
    AdmEntry* entry = EntryFor(ref);
    return entry ? entry->id : 0;
}

void SetSeparator(ADMEntryRef ref, ASBoolean separator)
{
    if (AdmEntry* entry = EntryFor(ref))
        entry->separator = separator != 0;
}

ASBoolean IsSeparator(ADMEntryRef ref)
{
    AdmEntry* entry = EntryFor(ref);
    return entry && entry->separator;
}

void Select(ADMEntryRef ref, ASBoolean select)
{
    if (AdmEntry* entry = EntryFor(ref))
        CurrentDialogs()->SelectEntry(entry, select != 0);
}

ASBoolean IsSelected(ADMEntryRef ref)
{
    AdmEntry* entry = EntryFor(ref);
    return entry && entry->selected;
}

void SetTrackProc(ADMEntryRef ref, ADMEntryTrackProc proc)
{
    if (AdmEntry* entry = EntryFor(ref))
        entry->track = proc;
}

ASBoolean DefaultTrack(ADMEntryRef ref, ADMTrackerRef trackerRef)
{
    DialogManager* m = CurrentDialogs();
    AdmTracker* tracker = m ? m->TrackerOf(trackerRef) : nullptr;
    AdmEntry* entry = EntryFor(ref);
    return tracker && entry && m->DefaultTrack(entry, *tracker);
}

void SetDrawProc(ADMEntryRef ref, ADMEntryDrawProc proc)
{
    if (AdmEntry* entry = EntryFor(ref))
        entry->draw = proc;
}

void DefaultDraw(ADMEntryRef ref, ADMDrawerRef drawerRef)
{
    DialogManager* m = CurrentDialogs();
    AdmDrawer* drawer = m ? m->DrawerOf(drawerRef) : nullptr;
    if (drawer && EntryFor(ref))
        m->DrawDefaultEntry(drawer);
}

void Enable(ADMEntryRef ref, ASBoolean enable)
{
    if (AdmEntry* entry = EntryFor(ref))
        entry->enabled = enable != 0;
}

ASBoolean IsEnabled(ADMEntryRef ref)
{
    AdmEntry* entry = EntryFor(ref);
    return entry && entry->enabled;
}

const ADMEntrySuite kSuite = {Destroy,        GetUserData, SetUserData,  SetNotifyProc, SetDestroyProc,
                              DefaultNotify,  GetList,     GetIndex,     SetTextW,      GetTextW,
                              GetTextLengthW, SetID,       GetID,        SetSeparator,  IsSeparator,
                              Select,         IsSelected,  SetTrackProc, DefaultTrack,  SetDrawProc,
                              DefaultDraw,    Enable,      IsEnabled};

}  // namespace

void InstallADMEntrySuite(Host& host)
{
    host.AddSuite(kADMEntrySuite, 6, &kSuite);
}

}  // namespace standin
