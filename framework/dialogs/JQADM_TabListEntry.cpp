// Rows of lists with columns; see JQADM_TabListEntry.h.
#include "framework/dialogs/JQADM_TabListEntry.h"

#include "framework/dialogs/JQADM_TabListBox.h"

JQADM_TabListEntry::JQADM_TabListEntry(JQADM_TabListBox* list) : JQADM_ListEntry(list, nullptr, false)
{}

JQADM_TabListEntry::~JQADM_TabListEntry()
{}

bool JQADM_TabListEntry::GetColumnRect(const ADMRect& entryBounds, int32_t column, ADMRect* out) const
{
    auto* list = dynamic_cast<JQADM_TabListBox*>(GetList());
    int32_t stops = list ? list->CountTabStops() : 0;
    // Column n lies between tab stops n - 1 and n; past the last stop there
    // is no column to give.
    if (!out || column < 0 || column > stops)
        return false;
    ADMRect r = entryBounds;
    r.bottom -= 1;
    if (column > 0)
        r.left = static_cast<int16_t>(list->GetTabStop(column - 1));
    if (column < stops)
        r.right = static_cast<int16_t>(list->GetTabStop(column));
    *out = r;
    return true;
}
