/*
 * Draws one row of a tab list in three columns: an icon, a text and a mark count that becomes a
 * position while the row is selected. Draw reads currentIndex and markCount afresh each time and
 * has CountText format them, so a change to either field shows only once the row is drawn again.
 * The icon is loaded at construction and destroyed with the row. A notification goes to the dialog
 * as a change of the whole list.
 */
#include "plugins/boxtoolkit/ui/MarkerEntry.h"

#include <stdio.h>

#include "framework/dialogs/JQADM_Dialog.h"
#include "framework/dialogs/JQADM_ListBase.h"
#include "platform/admkit/admkit.h"
#include "plugins/boxtoolkit/ui/CrevoMarkerDrawing.h"

namespace {

// The selected row's fill: a light orange that sets it apart from the
// palette's grey without hiding the icon.
constexpr ADMRGBColor kSelectedRow = {64250, 53970, 32125};

}  // namespace

MarkerEntry::MarkerEntry(JQADM_TabListBox* list, const char* markText, int32_t iconID)
    : JQADM_TabListEntry(list), currentIndex(-1), markCount(0),
      icon(LoadMarkerIcon(JQADM_Dialog::GetPluginRef(), iconID))
{
    SetText(markText, false);
}

MarkerEntry::~MarkerEntry()
{
    const ADMIconSuite* icons = ADMKit_Icon();
    if (icons && icon)
        icons->Destroy(icon);
}

void MarkerEntry::CountText(bool selected, int32_t index, int32_t count, char* out, size_t size)
{
    // The index counts from 0 and the text from 1: index 1 of 5 marks gives "2/5". With the
    // starting index of -1, even a selected row shows just "5".
    if (selected && count > 0 && index >= 0 && index < count)
        snprintf(out, size, "%d/%d", index + 1, count);
    else
        snprintf(out, size, "%d", count);
}

void MarkerEntry::Draw(ADMDrawerRef drawer)
{
    const ADMDrawerSuite* drawing = ADMKit_Drawer();
    if (!drawing)
        return;
    const bool selected = IsSelected();
    ADMRect bounds = {0, 0, 0, 0};
    drawing->GetBoundsRect(drawer, &bounds);
    drawing->SetClipRect(drawer, &bounds);
    drawing->ClearRect(drawer, &bounds);
    if (selected)
        drawing->SetRGBColor(drawer, &kSelectedRow);
    else
        drawing->SetADMColor(drawer, kADMBackgroundColor);
    drawing->FillRect(drawer, &bounds);
    drawing->SetADMColor(drawer, kADMWhiteColor);
    drawing->FrameRect(drawer, &bounds);

    ADMRect column = {0, 0, 0, 0};
    // Without an icon the column stays empty and the other two are still drawn.
    if (icon && GetColumnRect(bounds, 0, &column)) {
        const ADMPoint corner = {column.left, column.top};
        drawing->DrawIcon(drawer, icon, &corner);
    }
    if (GetColumnRect(bounds, 1, &column)) {
        drawing->SetADMColor(drawer, selected ? kADMHiliteTextColor : kADMTextColor);
        drawing->DrawTextLeft(drawer, text ? text : "", &column);
    }
    if (GetColumnRect(bounds, 2, &column)) {
        char count[32];
        CountText(selected, currentIndex, markCount, count, sizeof count);
        drawing->SetADMColor(drawer, selected ? kADMBlackColor : kADMTextColor);
        drawing->DrawTextRight(drawer, count, &column);
    }
}

void MarkerEntry::Notify(ADMNotifierRef)
{
    JQADM_ListBase* list = GetList();
    JQADM_Dialog* dialog = GetDialog();
    if (list && dialog)
        dialog->ItemChanged(list);
}
