// A plain list box: rows 15 pixels high, 3 pixels inside the control, with
// single or multiple selection; drawn by the dialog manager with a frame in
// the background colour just inside its edge while it is enabled.
#pragma once

#include <stdint.h>

#include "framework/dialogs/JQADM_ListBase.h"

class JQADM_ListBox : public JQADM_ListBase {
public:
    JQADM_ListBox(JQADM_Dialog* dialog, bool multipleSelection);
    ~JQADM_ListBox() override;

    void Draw(ADMDrawerRef drawer) override;
    // The dialog manager's row height (0: the font's line height).
    void SetEntryHeight(int32_t height);
    int32_t GetEntryHeight() const;

protected:
    // The dialog manager's layout values of the list: rows `margin` inside
    // the control, `entryHeight` high; mode 1 rows of text, 2 rows that
    // their entries draw.
    JQADM_ListBox(JQADM_Dialog* dialog, bool multipleSelection, int32_t mode);

    int32_t entryHeight;
    int32_t mode;
};
