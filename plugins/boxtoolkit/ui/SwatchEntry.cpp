#include "plugins/boxtoolkit/ui/SwatchEntry.h"

#include <stdlib.h>
#include <string.h>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/boxtoolkit/ui/QX_CadExport.h"
#include "framework/plugin/QXW_Resources.h"
#include "platform/admkit/admkit.h"

SwatchEntry::SwatchEntry(JQADM_TabListBox* list, const char* name, ADMRGBColor rgb)
    : JQADM_TabListEntry(list), color(rgb), lineTypeName(strdup(name ? name : ""))
{}

SwatchEntry::~SwatchEntry()
{
    free(lineTypeName);
}

void SwatchEntry::Draw(ADMDrawerRef drawer)
{
    const ADMDrawerSuite* drawing = ADMKit_Drawer();
    if (!drawing)
        return;
    ADMRect bounds = {0, 0, 0, 0};
    drawing->GetBoundsRect(drawer, &bounds);
    drawing->SetClipRect(drawer, &bounds);
    drawing->ClearRect(drawer, &bounds);
    drawing->SetADMColor(drawer, kADMBackgroundColor);
    drawing->FillRect(drawer, &bounds);
    drawing->SetADMColor(drawer, kADMWhiteColor);
    drawing->FrameRect(drawer, &bounds);

    ADMRect column = {0, 0, 0, 0};
    if (GetColumnRect(bounds, 0, &column)) {
        const int32_t centre = column.left + (column.right - column.left) / 2;
        ADMRect square = {int16_t(column.top + 1), int16_t(centre - 7), int16_t(column.top + 15),
                          int16_t(centre + 7)};
        if (IsSelected()) {
            drawing->SetADMColor(drawer, kADMWhiteColor);
            drawing->FillRect(drawer, &square);
            drawing->SetADMColor(drawer, kADMBlackColor);
            drawing->FrameRect(drawer, &square);
            square = {int16_t(square.top + 2), int16_t(square.left + 2), int16_t(square.bottom - 2),
                      int16_t(square.right - 2)};
        }
        drawing->SetRGBColor(drawer, &color);
        drawing->FillRect(drawer, &square);
        drawing->SetADMColor(drawer, kADMBlackColor);
        drawing->FrameRect(drawer, &square);
    }
    if (GetColumnRect(bounds, 1, &column)) {
        drawing->SetADMColor(drawer, kADMTextColor);
        drawing->DrawTextLeft(drawer, TranslateForHost(lineTypeName), &column);
    }
}

void SwatchEntry::Notify(ADMNotifierRef)
{
    if (!sAIArtSet || !sAIArt)
        return;
    AIArtSet selection = nullptr;
    if (sAIArtSet->NewArtSet(&selection) != 0)
        return;
    if (sAIArtSet->SelectedArtSet(selection) != 0) {
        sAIArtSet->DisposeArtSet(&selection);
        return;
    }
    int32_t code = 1;
    QX_CadDocumentToolkit::GetLineTypeCode(lineTypeName, &code);
    QX_CadExport cad;
    size_t count = 0;
    sAIArtSet->CountArtSet(selection, &count);
    for (size_t i = 0; i < count; ++i) {
        AIArtHandle art = nullptr;
        int16_t type = 0;
        // A failing read ends the assignment; the paths already stroked keep
        // their new line type.
        if (sAIArtSet->IndexArtSet(selection, i, &art) != 0 || !art || sAIArt->GetArtType(art, &type) != 0) {
            sAIArtSet->DisposeArtSet(&selection);
            return;
        }
        // Text and other art keep their colours; groups are not entered.
        if (type == kAIPathArt)
            cad.CreateLineTypeSwatch(art, code);
    }
    sAIArtSet->DisposeArtSet(&selection);
    cad.EnsureLineTypeSwatch(code);
}
