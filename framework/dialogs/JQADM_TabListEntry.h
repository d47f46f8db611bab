// A row of a JQADM_TabListBox. It has no text: subclasses draw it, column
// by column, in the rectangles GetColumnRect gives.
#pragma once

#include <stdint.h>

#include "framework/dialogs/JQADM_ListEntry.h"

class JQADM_TabListBox;

class JQADM_TabListEntry : public JQADM_ListEntry {
public:
    // Appended at the end of the list.
    explicit JQADM_TabListEntry(JQADM_TabListBox* list);
    ~JQADM_TabListEntry() override;

    // The rectangle of column `column` of a row with these bounds: the row's
    // top and bottom (one pixel up), from the row's left or the tab stop
    // before the column to the tab stop after it or the row's right. False
    // (and `out` unchanged) for a column the list's tab stops do not have.
    bool GetColumnRect(const ADMRect& entryBounds, int32_t column, ADMRect* out) const;
};
