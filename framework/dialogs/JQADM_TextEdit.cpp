// The text edit field; see JQADM_TextEdit.h.
#include "framework/dialogs/JQADM_TextEdit.h"

JQADM_TextEdit::JQADM_TextEdit(JQADM_Dialog* dialog, const char* text, bool translate)
    : JQADM_Item(dialog, kADMTextEditType, text ? text : "", true, -1, translate)
{}

JQADM_TextEdit::~JQADM_TextEdit()
{}

void JQADM_TextEdit::GetText(char* buffer, size_t size, bool) const
{
    JQADM_Item::GetText(buffer, size, true);
}
