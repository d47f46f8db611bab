// Plain list boxes; see JQADM_ListBox.h.
#include "framework/dialogs/JQADM_ListBox.h"

namespace {

constexpr int32_t kListMargin = 3;
constexpr int32_t kListEntryHeight = 15;
constexpr int32_t kTextRows = 1;
constexpr int32_t kMultipleSelectionStyle = 1;

}  // namespace

JQADM_ListBox::JQADM_ListBox(JQADM_Dialog* dialog, bool multipleSelection)
    : JQADM_ListBox(dialog, multipleSelection, kTextRows)
{}

JQADM_ListBox::JQADM_ListBox(JQADM_Dialog* dialog, bool multipleSelection, int32_t layoutMode)
    : JQADM_ListBase(dialog, kADMListBoxType, -1), entryHeight(kListEntryHeight), mode(layoutMode)
{
    margin = kListMargin;
    const ADMListSuite* lists = ADMKit_List();
    if (ADMListRef list = GetListRef(); lists && list)
        lists->SetLayout(list, margin, entryHeight, mode);
    if (multipleSelection)
        SetItemStyle(kMultipleSelectionStyle);
}

JQADM_ListBox::~JQADM_ListBox()
{}

void JQADM_ListBox::SetEntryHeight(int32_t height)
{
    entryHeight = height;
    const ADMListSuite* lists = ADMKit_List();
    if (ADMListRef list = GetListRef(); lists && list)
        lists->SetEntryHeight(list, height);
}

int32_t JQADM_ListBox::GetEntryHeight() const
{
    const ADMListSuite* lists = ADMKit_List();
    ADMListRef list = GetListRef();
    return lists && list ? lists->GetEntryHeight(list) : entryHeight;
}

void JQADM_ListBox::Draw(ADMDrawerRef drawer)
{
    JQADM_ListBase::Draw(drawer);
    const ADMDrawerSuite* drawing = ADMKit_Drawer();
    if (!drawing || !IsEnabled())
        return;
    ADMRect bounds = {0, 0, 0, 0};
    drawing->GetBoundsRect(drawer, &bounds);
    ADMRect inside = {static_cast<int16_t>(bounds.top + 1), static_cast<int16_t>(bounds.left + 1),
                      static_cast<int16_t>(bounds.bottom - 1), static_cast<int16_t>(bounds.right - 1)};
    drawing->SetADMColor(drawer, kADMBackgroundColor);
    drawing->FrameRect(drawer, &inside);
}
