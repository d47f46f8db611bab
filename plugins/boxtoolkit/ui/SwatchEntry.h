// A row of the check-and-fold palette's stroke list: a colour square and
// the name of one structural line type ("Cut", "Crease"). Clicking the row
// strokes the selected paths in that line type.
#pragma once

#include "framework/dialogs/JQADM_TabListEntry.h"
#include "platform/hostapi/admtypes.h"

class SwatchEntry : public JQADM_TabListEntry {
public:
    // Appended to the list; the name is kept untranslated.
    SwatchEntry(JQADM_TabListBox* list, const char* lineTypeName, ADMRGBColor color);
    ~SwatchEntry() override;

    void Draw(ADMDrawerRef drawer) override;
    void Notify(ADMNotifierRef notifier) override;

    const char* GetLineTypeName() const { return lineTypeName; }

private:
    ADMRGBColor color;
    char* lineTypeName;
};
