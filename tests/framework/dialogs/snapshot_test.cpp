// Pictures of a dialog with every kind of control and of a palette with
// its flyout menu open, compared with the references in reference/ (see
// support/image_compare.h for the tolerance and for rewriting them); and
// that closing such a dialog deletes every control object once.
#include <stdlib.h>

#include "control_dialogs.h"
#include "dialog_fixture.h"
#include "framework/dialogs/JQADM_DropDownList.h"
#include "framework/dialogs/JQADM_Frame.h"
#include "framework/dialogs/JQADM_Group.h"
#include "framework/dialogs/JQADM_HyperlinkLabel.h"
#include "framework/dialogs/JQADM_Label.h"
#include "framework/dialogs/JQADM_ListEntry.h"
#include "framework/dialogs/JQADM_MenuEntry.h"
#include "framework/dialogs/JQADM_NumericEdit.h"
#include "framework/dialogs/JQADM_PicturePushButton.h"
#include "framework/dialogs/JQADM_PictureRadio.h"
#include "framework/dialogs/JQADM_PictureToggle.h"
#include "framework/dialogs/JQADM_Radio.h"
#include "framework/dialogs/JQADM_Slider.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "framework/dialogs/JQADM_Toggle.h"
#include "framework/dialogs/JQADM_TwoStateMenuEntry.h"
#include "support/image_compare.h"

namespace {

using dlgtest::BuiltModal;
using dlgtest::BuiltPalette;
using dlgtest::CountDeletes;
using standin::DialogDriver;

class Snapshots : public dlgtest::DialogTest {};

// Every control kind, in two columns; the controls count their deletions.
void BuildEveryControl(BuiltModal& d, std::vector<const void*>* made)
{
    auto add = [made](JQADM_Item* item) {
        made->push_back(item);
        return item;
    };
    JQADM_Group* group = static_cast<JQADM_Group*>(add(new CountDeletes<JQADM_Group>(&d, "Options", true)));
    auto* checkedToggle = new CountDeletes<JQADM_Toggle>(&d, "Show guides", false);
    auto* toggle = new CountDeletes<JQADM_Toggle>(&d, "Snap to panels", false);
    auto* checkedRadio = new CountDeletes<JQADM_Radio>(&d, "Millimetres");
    auto* radio = new CountDeletes<JQADM_Radio>(&d, "Inches");
    for (JQADM_Item* item : std::initializer_list<JQADM_Item*>{checkedToggle, toggle, checkedRadio, radio})
        add(item);
    checkedToggle->SetChecked(true);
    if (const ADMItemSuite* items = ADMKit_Item())
        items->SetBooleanValue(checkedRadio->GetItemRef(), true);

    auto* label = add(new CountDeletes<JQADM_Label>(&d, "Zoom", false));
    auto* slider =
        static_cast<JQADM_Slider*>(add(new CountDeletes<JQADM_Slider>(&d, 0.5f, 3, 0.05f, true, false)));
    auto* ramp =
        static_cast<JQADM_Slider*>(add(new CountDeletes<JQADM_Slider>(&d, 0, 1, 0.01f, false, true)));
    slider->SetValue(1.75f);
    ramp->SetValue(0.3f);
    auto* edit = static_cast<JQADM_NumericEdit*>(
        add(new CountDeletes<JQADM_NumericEdit>(&d, -8000, 8000, 0.25f, false, 6)));
    edit->SetValue(12.75f);
    auto* link = add(new CountDeletes<JQADM_HyperlinkLabel>(&d, "see url<the guide> now",
                                                            "https://example.org/", 0, kJQADM_LinkColour));
    auto* clickable =
        add(new CountDeletes<JQADM_HyperlinkLabel>(&d, "Create a Basic Box.", "", 0, kJQADM_LinkColour));

    auto* list = static_cast<JQADM_ListBase*>(add(new CountDeletes<JQADM_ListBase>(&d, kADMListBoxType, 0)));
    list->SetFont(kADMDialogFont);
    std::vector<JQADM_ListEntry*> entries;
    for (const char* text : {"Front", "Back", "Left", "Right"})
        entries.push_back(new CountDeletes<JQADM_ListEntry>(list, text, false));
    entries[1]->Select(true);
    list->FitWidthToEntries();
    auto* dropDown = static_cast<JQADM_DropDownList*>(add(new CountDeletes<JQADM_DropDownList>(&d)));
    std::vector<JQADM_ListEntry*> choices;
    for (const char* text : {"TIFF", "U3D"})
        choices.push_back(new CountDeletes<JQADM_ListEntry>(dropDown, text, false));
    choices[1]->Select(true);

    auto* frame = add(new CountDeletes<JQADM_Frame>(&d));
    auto* pictureOn = static_cast<JQADM_Item*>(add(new CountDeletes<JQADM_PictureToggle>(&d, 16104)));
    auto* pictureOff = add(new CountDeletes<JQADM_PictureRadio>(&d, 16105));
    auto* picturePush = add(new CountDeletes<JQADM_PicturePushButton>(&d, 16102));
    if (const ADMItemSuite* items = ADMKit_Item())
        items->SetBooleanValue(pictureOn->GetItemRef(), true);
    auto* ok = add(new CountDeletes<JQADM_TextPushButton>(&d, "OK"));
    auto* cancel = add(new CountDeletes<JQADM_TextPushButton>(&d, "Cancel"));
    auto* disabled = add(new CountDeletes<JQADM_Toggle>(&d, "Greyed", false));
    disabled->Enable(false);
    d.SetDefaultItem(ok);
    d.SetCancelItem(cancel);
    for (JQADM_ListEntry* entry : entries)
        made->push_back(entry);
    for (JQADM_ListEntry* entry : choices)
        made->push_back(entry);

    // Left column.
    d.SetSize(460, 330);
    group->SetInnerRect({20 + 21, 20 + 11, 20 + 21 + 4 * 17 + 3 * 3, 20 + 11 + 150});
    group->AlignInside(checkedToggle, kJQADM_AlignNone | kJQADM_AlignLeft | kJQADM_AlignTop);
    checkedToggle->PlaceBelow(toggle, kJQADM_AlignNone | kJQADM_AlignLeft);
    toggle->PlaceBelow(checkedRadio, kJQADM_AlignNone | kJQADM_AlignLeft);
    checkedRadio->PlaceBelow(radio, kJQADM_AlignNone | kJQADM_AlignLeft);
    group->PlaceBelow(label, kJQADM_AlignNone | kJQADM_AlignLeft);
    label->PlaceToRight(slider, kJQADM_AlignNone | kJQADM_AlignVCenter);
    label->PlaceBelow(ramp, kJQADM_AlignNone | kJQADM_AlignLeft);
    ramp->PlaceBelow(edit, kJQADM_AlignNone | kJQADM_AlignLeft);
    edit->PlaceBelow(link, kJQADM_AlignNone | kJQADM_AlignLeft);
    link->PlaceBelow(clickable, kJQADM_AlignNone | kJQADM_AlignLeft);
    clickable->PlaceBelow(disabled, kJQADM_AlignNone | kJQADM_AlignLeft);
    // Right column.
    group->PlaceToRight(list, kJQADM_AlignNone | kJQADM_AlignTop, 24);
    list->SetSize(list->GetBoundsRect().right - list->GetBoundsRect().left, 4 * 16 + 2);
    list->PlaceBelow(dropDown, kJQADM_AlignNone | kJQADM_AlignLeft);
    dropDown->PlaceBelow(pictureOn, kJQADM_AlignNone | kJQADM_AlignLeft);
    pictureOn->PlaceToRight(pictureOff, kJQADM_AlignNone | kJQADM_AlignTop, 6);
    pictureOff->PlaceToRight(picturePush, kJQADM_AlignNone | kJQADM_AlignTop, 6);
    ADMRect pictures = pictureOn->GetBoundsRect();
    ADMRect last = picturePush->GetBoundsRect();
    frame->SetBoundsRect({static_cast<int16_t>(pictures.top - 4), static_cast<int16_t>(pictures.left - 4),
                          static_cast<int16_t>(last.bottom + 4), static_cast<int16_t>(last.right + 4)});
    d.PlaceItem(ok, kJQADM_AlignNone | kJQADM_AlignRight | kJQADM_AlignBottom);
    ok->PlaceToLeft(cancel, kJQADM_AlignNone | kJQADM_AlignTop);
}

TEST_F(Snapshots, ADialogWithEveryControlKind)
{
    BuiltModal dialog;
    std::vector<const void*> made;
    dialog.build = [&](BuiltModal& d) { BuildEveryControl(d, &made); };
    Script([&](DialogDriver& d) {
        ExpectMatches(d.Dialog(), "every_control");
        d.PressEscape();
    });
    dialog.onChange = [&](JQADM_Item*) { dialog.EndModal(0, true); };
    dialog.Run("Every Control");
    ASSERT_EQ(20u + 6u, made.size()) << "twenty controls, six entries";
    for (const void* object : made)
        EXPECT_EQ(1, dlgtest::Deletions()[object]) << "each control and entry deleted once";
}

TEST_F(Snapshots, APaletteWithItsFlyoutOpen)
{
    BuiltPalette palette;
    palette.build = [&](BuiltPalette& p) {
        auto* zoom = new JQADM_Label(&p, "Zoom", false);
        auto* slider = new JQADM_Slider(&p, 0.5f, 3, 0.05f, true, false);
        auto* link = new JQADM_HyperlinkLabel(&p, "Create a Basic Box.", "", 0, kJQADM_LinkColour);
        auto* toggle = new JQADM_Toggle(&p, "Outlines", false);
        toggle->SetChecked(true);
        slider->SetValue(1.0f);
        p.SetSize(200, 80);
        p.PlaceItem(zoom, kJQADM_AlignNone | kJQADM_AlignLeft | kJQADM_AlignTop);
        zoom->PlaceToRight(slider, kJQADM_AlignNone | kJQADM_AlignVCenter);
        zoom->PlaceBelow(toggle, kJQADM_AlignNone | kJQADM_AlignLeft, 8);
        toggle->PlaceBelow(link, kJQADM_AlignNone | kJQADM_AlignLeft);
        new JQADM_MenuEntry(&p, "Refresh", false);
        new JQADM_MenuEntry(&p, nullptr, false);
        new JQADM_TwoStateMenuEntry(&p, "Show Outlines", "Hide Outlines", false);
        new JQADM_MenuEntry(&p, "Help", false);
    };
    standin::AdmDialog* dialog = Manager().DialogOf(palette.Create("3D View", 3));
    ASSERT_NE(nullptr, dialog);
    DialogDriver driver(Manager(), dialog);
    driver.ChooseEntry(Manager().FindItem(dialog, kADMMenuItemID), 2);
    ExpectMatches(dialog, "palette_flyout");
    palette.Destroy();
}

}  // namespace
