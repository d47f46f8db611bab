// Lists with columns; see JQADM_TabListBox.h.
#include "framework/dialogs/JQADM_TabListBox.h"

namespace {

// Rows are left to their entries' drawing.
constexpr int32_t kDrawnRows = 2;
constexpr int32_t kPlainRowsStyle = kADMEntryHilite;
constexpr int32_t kDividedRowsStyle = kADMEntryHilite | kADMEntryDivider;
constexpr int kFrameSteps = 3;

}  // namespace

JQADM_TabListBox::JQADM_TabListBox(JQADM_Dialog* dialog, bool noSeparatorsFlag)
    : JQADM_ListBox(dialog, false, kDrawnRows), columnCount(0), noSeparators(noSeparatorsFlag)
{
    const ADMListSuite* lists = ADMKit_List();
    if (ADMListRef list = GetListRef(); lists && list)
        lists->SetEntryStyle(list, noSeparators ? kPlainRowsStyle : kDividedRowsStyle);
}

JQADM_TabListBox::~JQADM_TabListBox()
{}

void JQADM_TabListBox::SetColumns(int32_t columns, const int32_t* stops)
{
    columnCount = columns < 0 ? 0 : columns;
    tabStops.clear();
    for (int32_t i = 0; stops && i + 1 < columnCount; ++i)
        tabStops.push_back(stops[i]);
}

int32_t JQADM_TabListBox::GetTabStop(int32_t index) const
{
    return index >= 0 && index < CountTabStops() ? tabStops[size_t(index)] : 0;
}

void JQADM_TabListBox::Draw(ADMDrawerRef drawer)
{
    const ADMDrawerSuite* drawing = ADMKit_Drawer();
    if (!drawing)
        return;
    ADMRect r = {0, 0, 0, 0};
    drawing->GetBoundsRect(drawer, &r);
    r.bottom -= 1;
    if (!noSeparators) {
        drawing->SetADMColor(drawer, kADMBlackColor);
        for (int32_t stop : tabStops) {
            ADMPoint top = {static_cast<int16_t>(stop), r.top};
            ADMPoint bottom = {static_cast<int16_t>(stop), r.bottom};
            drawing->DrawLine(drawer, &top, &bottom);
        }
    }
    r.top += margin;
    r.left += margin;
    r.bottom -= margin;
    r.right -= margin;
    drawing->SetADMColor(drawer, kADMBackgroundColor);
    for (int step = 0; step < kFrameSteps; ++step) {
        drawing->FillRect(drawer, &r);
        drawing->FrameRect(drawer, &r);
        r.bottom -= 1;
        r.right -= 1;
    }
}
