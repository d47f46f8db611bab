// List controls; see JQADM_ListBase.h.
#include "framework/dialogs/JQADM_ListBase.h"

#include <algorithm>

#include "framework/dialogs/JQADM_Dialog.h"
#include "framework/dialogs/JQADM_ListEntry.h"

namespace {

JQADM_ListEntry* EntryObject(ADMEntryRef entry)
{
    return dynamic_cast<JQADM_ListEntry*>(BaseADMEntry::FromRef(entry));
}

}  // namespace

JQADM_ListBase::JQADM_ListBase(JQADM_Dialog* dialog, const char* itemType, int32_t style)
    : JQADM_Item(dialog, itemType, nullptr, true, style, true), doubleClickItem(nullptr), inDoubleClick(false)
{}

JQADM_ListBase::~JQADM_ListBase()
{}

ADMListRef JQADM_ListBase::GetListRef() const
{
    const ADMItemSuite* items = ADMKit_Item();
    return items && fItem ? items->GetList(fItem) : nullptr;
}

bool JQADM_ListBase::IsMultiSelect() const
{
    return (GetItemStyle() & 1) != 0;
}

int32_t JQADM_ListBase::CountEntries() const
{
    const ADMListSuite* lists = ADMKit_List();
    ADMListRef list = GetListRef();
    return lists && list ? lists->NumberOfEntries(list) : 0;
}

ADMEntryRef JQADM_ListBase::InsertEntry(int32_t index)
{
    const ADMListSuite* lists = ADMKit_List();
    ADMListRef list = GetListRef();
    return lists && list ? lists->InsertEntry(list, index) : nullptr;
}

JQADM_ListEntry* JQADM_ListBase::GetEntry(int32_t index) const
{
    const ADMListSuite* lists = ADMKit_List();
    ADMListRef list = GetListRef();
    return lists && list ? EntryObject(lists->GetEntry(list, index)) : nullptr;
}

JQADM_ListEntry* JQADM_ListBase::GetFirstSelected() const
{
    const ADMListSuite* lists = ADMKit_List();
    ADMListRef list = GetListRef();
    if (!lists || !list)
        return nullptr;
    return EntryObject(IsMultiSelect() ? lists->IndexSelectedEntry(list, 0) : lists->GetActiveEntry(list));
}

JQADM_ListEntry* JQADM_ListBase::GetSelectedEntry(int32_t n) const
{
    const ADMListSuite* lists = ADMKit_List();
    ADMListRef list = GetListRef();
    if (!lists || !list)
        return nullptr;
    if (IsMultiSelect())
        return EntryObject(lists->IndexSelectedEntry(list, n));
    return n < 1 ? GetFirstSelected() : nullptr;
}

int32_t JQADM_ListBase::CountSelected() const
{
    const ADMListSuite* lists = ADMKit_List();
    ADMListRef list = GetListRef();
    if (!lists || !list)
        return 0;
    if (IsMultiSelect())
        return lists->NumberOfSelectedEntries(list);
    return lists->GetActiveEntry(list) ? 1 : 0;
}

void JQADM_ListBase::FitWidthToEntries()
{
    JQADM_Dialog* dialog = GetDialog();
    const JQADM_Metrics& metrics = dialog ? dialog->GetMetrics() : JQADM_Metrics::Dialog();
    int32_t widest = 0;
    for (int32_t i = 0, count = CountEntries(); i < count; ++i)
        if (JQADM_ListEntry* entry = GetEntry(i))
            widest = std::max(widest, metrics.EntryWidth(entry));
    ADMRect bounds = GetBoundsRect();
    SetSize(widest, bounds.bottom - bounds.top);
}

int32_t JQADM_ListBase::RemoveAllEntries()
{
    const ADMListSuite* lists = ADMKit_List();
    const ADMEntrySuite* entries = ADMKit_Entry();
    ADMListRef list = GetListRef();
    if (!lists || !entries || !list)
        return 0;
    for (int32_t count = lists->NumberOfEntries(list); count > 0;) {
        entries->Destroy(lists->GetEntry(list, 0));
        int32_t left = lists->NumberOfEntries(list);
        if (left >= count)
            break;  // an entry the dialog manager would not remove
        count = left;
    }
    return 0;
}

void JQADM_ListBase::Notify(ADMNotifierRef notifier)
{
    JQADM_Item::Notify(notifier);
    const ADMNotifierSuite* notifiers = ADMKit_Notifier();
    if (notifiers && notifiers->IsNotifierType(notifier, kADMIntermediateChangedNotifier))
        if (JQADM_Dialog* dialog = GetDialog())
            dialog->ItemChanged(this);
}

void JQADM_ListBase::EntryDoubleClicked()
{
    if (!doubleClickItem || !doubleClickItem->IsEnabled() || inDoubleClick)
        return;
    JQADM_Dialog* dialog = GetDialog();
    if (!dialog)
        return;
    inDoubleClick = true;
    dialog->ItemChanged(doubleClickItem);
    inDoubleClick = false;
}
