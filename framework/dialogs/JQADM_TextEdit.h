// A one-line text edit field. Its text is always read from the control, so
// that what the user typed is what the dialog gets, never the text it was
// made with.
#pragma once

#include <stddef.h>

#include "framework/dialogs/JQADM_Item.h"

class JQADM_TextEdit : public JQADM_Item {
public:
    // The field shows the text, translated through the dialog's domain when
    // asked.
    JQADM_TextEdit(JQADM_Dialog* dialog, const char* text, bool translate);
    ~JQADM_TextEdit() override;

    // The control's current text as UTF-8 within size bytes, whatever
    // `fromControl` says.
    void GetText(char* buffer, size_t size, bool fromControl = true) const override;
};
