// A list box whose rows are split into columns at tab stops (x positions in
// the control's coordinates) and drawn by their entries (JQADM_TabListEntry
// and its subclasses). The list draws a vertical separator at each tab stop
// unless it was made without separators, and a three-step frame in the
// background colour inside its margin.
#pragma once

#include <stdint.h>

#include <vector>

#include "framework/dialogs/JQADM_ListBox.h"

class JQADM_TabListBox : public JQADM_ListBox {
public:
    // Single selection; with `noSeparators` neither column separators nor
    // the dialog manager's row dividers are drawn.
    JQADM_TabListBox(JQADM_Dialog* dialog, bool noSeparators);
    ~JQADM_TabListBox() override;

    void Draw(ADMDrawerRef drawer) override;

    // `columns` columns split at the `columns` - 1 tab stops given, left to
    // right. Fewer than one column counts as one.
    void SetColumns(int32_t columns, const int32_t* tabStops);
    int32_t CountColumns() const { return columnCount; }
    int32_t CountTabStops() const { return static_cast<int32_t>(tabStops.size()); }
    // Tab stop i (0 for one that does not exist).
    int32_t GetTabStop(int32_t index) const;
    bool HasSeparators() const { return !noSeparators; }

protected:
    int32_t columnCount;
    std::vector<int32_t> tabStops;
    bool noSeparators;
};
