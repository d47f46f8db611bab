// A row of the check-and-fold palette's marker list: the icon of one kind
// of mark (gaps, double lines), its text, and where the person is among the
// marks ("2/5" on the selected row, the count otherwise).
#pragma once

#include <stdint.h>

#include "framework/dialogs/JQADM_TabListEntry.h"
#include "platform/hostapi/admtypes.h"

class MarkerEntry : public JQADM_TabListEntry {
public:
    // Appended to the list with the plug-in's icon resource `iconID`; the
    // text (kept as the entry's own, untranslated) fills the middle column.
    MarkerEntry(JQADM_TabListBox* list, const char* text, int32_t iconID);
    ~MarkerEntry() override;

    void Draw(ADMDrawerRef drawer) override;
    // Every notification of the row reaches the dialog as a change of its
    // list, so the palette treats a click on a row as a marker-list change.
    void Notify(ADMNotifierRef notifier) override;

    // The third column's text: "index + 1/count" on the selected row while
    // the index lies among the marks, else the count.
    static void CountText(bool selected, int32_t currentIndex, int32_t markCount, char* out, size_t size);

    int32_t currentIndex;
    int32_t markCount;

private:
    ADMIconRef icon;
};
