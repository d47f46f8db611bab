// The base of list controls: a list box (or, through JQADM_DropDownList, a
// pop-up) whose entries are JQADM_ListEntry objects. Entry changes reach
// the dialog through the list: a list box reports every move of its
// selection (intermediate changes) and the final choice, both as an
// ItemChanged with the list; the dialog then asks the list for its
// selection. A double-click on an entry can stand for another control (an
// OK button).
#pragma once

#include <stdint.h>

#include "framework/dialogs/JQADM_Item.h"

class JQADM_ListEntry;

class JQADM_ListBase : public JQADM_Item {
public:
    // A text control without text; list boxes start 1600 × 1600 pixels.
    JQADM_ListBase(JQADM_Dialog* dialog, const char* itemType, int32_t style);
    ~JQADM_ListBase() override;

    void Notify(ADMNotifierRef notifier) override;
    // Reports `doubleClickItem` to the dialog when it is set and enabled and
    // no double-click is being reported already.
    virtual void EntryDoubleClicked();

    // Style bit 1.
    bool IsMultiSelect() const;
    int32_t CountEntries() const;
    ADMEntryRef InsertEntry(int32_t index);
    // Null when there is no such entry or it carries no entry object.
    JQADM_ListEntry* GetEntry(int32_t index) const;
    // In a multi-select list the first selected entry, else the active one.
    JQADM_ListEntry* GetFirstSelected() const;
    // The n-th selected entry, n counting from 0; a single-select list has
    // only its active entry, as n = 0.
    JQADM_ListEntry* GetSelectedEntry(int32_t n) const;
    int32_t CountSelected() const;
    // As wide as the widest entry needs (0 when empty); the height stays.
    void FitWidthToEntries();
    // Removes the entries front to back (their objects go with them); 0.
    int32_t RemoveAllEntries();

    void SetDoubleClickItem(JQADM_Item* item) { doubleClickItem = item; }
    ADMListRef GetListRef() const;

protected:
    JQADM_Item* doubleClickItem;
    bool inDoubleClick;
};
