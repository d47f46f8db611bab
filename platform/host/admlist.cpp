// "ADM List Suite" of the stand-in host (version 4).
#include "platform/host/admhost.h"
#include "platform/hostapi/admlist.h"

namespace standin {
namespace {

ASErr SetMenuID(ADMListRef ref, SPPluginRef, int32_t menuID)
{
    DialogManager* m = CurrentDialogs();
    AdmList* list = m ? m->ListOf(ref) : nullptr;
    if (!list)
        return kSPBadParameterError;
    const AdmResource* r = m->Resource(menuID, AdmResource::kMenu);
    if (!r)
        return kADMNoSuchResourceError;
    list->menuID = menuID;
    m->SetEntries(list, r->menuEntries);
    return 0;
}

int32_t NumberOfEntries(ADMListRef ref)
{
    DialogManager* m = CurrentDialogs();
    AdmList* list = m ? m->ListOf(ref) : nullptr;
    return list ? static_cast<int32_t>(list->entries.size()) : 0;
}

ADMEntryRef InsertEntry(ADMListRef ref, int32_t index)
{
    DialogManager* m = CurrentDialogs();
    AdmList* list = m ? m->ListOf(ref) : nullptr;
    AdmEntry* entry = list ? m->InsertEntry(list, index) : nullptr;
    return entry ? DialogManager::RefOf(entry) : nullptr;
}

ADMEntryRef GetEntry(ADMListRef ref, int32_t index)
{
    DialogManager* m = CurrentDialogs();
    AdmList* list = m ? m->ListOf(ref) : nullptr;
    if (!list || index < 0 || static_cast<size_t>(index) >= list->entries.size())
        return nullptr;
    return DialogManager::RefOf(list->entries[static_cast<size_t>(index)].get());
}

ADMItemRef GetItem(ADMListRef ref)
{
    DialogManager* m = CurrentDialogs();
    AdmList* list = m ? m->ListOf(ref) : nullptr;
    return list && list->item ? DialogManager::RefOf(list->item) : nullptr;
}

ADMEntryRef GetActiveEntry(ADMListRef ref)
{
    DialogManager* m = CurrentDialogs();
    AdmList* list = m ? m->ListOf(ref) : nullptr;
    return list && list->active ? DialogManager::RefOf(list->active) : nullptr;
}

int32_t NumberOfSelectedEntries(ADMListRef ref)
{
    DialogManager* m = CurrentDialogs();
    AdmList* list = m ? m->ListOf(ref) : nullptr;
    return list ? static_cast<int32_t>(m->SelectedEntries(list).size()) : 0;
}

ADMEntryRef IndexSelectedEntry(ADMListRef ref, int32_t n)
{
    DialogManager* m = CurrentDialogs();
    AdmList* list = m ? m->ListOf(ref) : nullptr;
    if (!list || n < 0)
        return nullptr;
    std::vector<AdmEntry*> selected = m->SelectedEntries(list);
    return static_cast<size_t>(n) < selected.size() ? DialogManager::RefOf(selected[size_t(n)]) : nullptr;
}

void SetLayout(ADMListRef ref, int32_t margin, int32_t entryHeight, int32_t mode)
{
    DialogManager* m = CurrentDialogs();
    if (AdmList* list = m ? m->ListOf(ref) : nullptr) {
        list->margin = margin < 0 ? 0 : margin;
        list->entryHeight = entryHeight < 0 ? 0 : entryHeight;
        list->mode = mode;
    }
}

void SetEntryHeight(ADMListRef ref, int32_t entryHeight)
{
    DialogManager* m = CurrentDialogs();
    if (AdmList* list = m ? m->ListOf(ref) : nullptr)
        list->entryHeight = entryHeight < 0 ? 0 : entryHeight;
}

int32_t GetEntryHeight(ADMListRef ref)
{
    DialogManager* m = CurrentDialogs();
    AdmList* list = m ? m->ListOf(ref) : nullptr;
    return list ? list->entryHeight : 0;
}

void SetEntryStyle(ADMListRef ref, int32_t style)
{
    DialogManager* m = CurrentDialogs();
    if (AdmList* list = m ? m->ListOf(ref) : nullptr)
        list->entryStyle = style;
}

int32_t GetEntryStyle(ADMListRef ref)
{
    DialogManager* m = CurrentDialogs();
    AdmList* list = m ? m->ListOf(ref) : nullptr;
    return list ? list->entryStyle : 0;
}

const ADMListSuite kSuite = {
    SetMenuID,      NumberOfEntries,         InsertEntry,        GetEntry,  GetItem,
    GetActiveEntry, NumberOfSelectedEntries, IndexSelectedEntry, SetLayout, SetEntryHeight,
    GetEntryHeight, SetEntryStyle,           GetEntryStyle};

}  // namespace

void InstallADMListSuite(Host& host)
{
    host.AddSuite(kADMListSuite, 4, &kSuite);
}

}  // namespace standin
