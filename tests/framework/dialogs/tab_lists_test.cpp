// List boxes with and without columns: what they ask of the dialog manager
// (row layout, selection and row styles), what they draw (the drawer's
// records), the rectangles of a row's columns, removing every entry, and a
// picture of a dialog with both kinds compared with its reference.
#include <stdlib.h>

#include <string>
#include <vector>

#include "control_dialogs.h"
#include "dialog_fixture.h"
#include "framework/dialogs/JQADM_ListBox.h"
#include "framework/dialogs/JQADM_ListEntry.h"
#include "framework/dialogs/JQADM_TabListBox.h"
#include "framework/dialogs/JQADM_TabListEntry.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "support/image_compare.h"

namespace {

using dlgtest::Box;
using dlgtest::BoxOf;
using dlgtest::BuiltModal;
using dlgtest::BuiltPalette;
using dlgtest::CountDeletes;
using standin::AdmItem;
using standin::DialogDriver;
using standin::DrawRecord;

// A row that writes one text into each of its columns, in the text colour
// (highlighted text when selected), and keeps the rectangles it was given.
class ColumnEntry : public CountDeletes<JQADM_TabListEntry> {
public:
    // The texts are taken by value and moved in, so the row owns its strings. CountDeletes sits
    // between the row and JQADM_TabListEntry so that the test on removing entries can look up how
    // often each row was deleted.
    ColumnEntry(JQADM_TabListBox* list, std::vector<std::string> columnTexts)
        : CountDeletes<JQADM_TabListEntry>(list), texts(std::move(columnTexts))
    {}
    void Draw(ADMDrawerRef drawer) override
    {
        // The drawer supplies the row's own rectangle and GetColumnRect cuts the columns out of
        // it, so nothing here depends on the row's position or height.
        const ADMDrawerSuite* drawing = ADMKit_Drawer();
        ADMRect row = {0, 0, 0, 0};
        drawing->GetBoundsRect(drawer, &row);
        // The highlight is filled before the texts because a later fill would cover them. An
        // unselected row fills nothing and leaves the background as it is.
        if (IsSelected()) {
            drawing->SetADMColor(drawer, kADMHiliteColor);
            drawing->FillRect(drawer, &row);
        }
        drawing->SetADMColor(drawer, IsSelected() ? kADMHiliteTextColor : kADMTextColor);
        ADMRect column = {0, 0, 0, 0};
        // The loop ends at the first text that is missing or the first column GetColumnRect
        // refuses, so a row may hold more or fewer texts than its list has columns. The size is
        // cast to a signed type to match the column index.
        for (int32_t c = 0; c < int32_t(texts.size()) && GetColumnRect(row, c, &column); ++c) {
            // The text starts two pixels inside the column, so a column from 100 to 200 gives a
            // box from 102 to 200. The cast is needed because the sum is an int, and braces do not
            // allow narrowing to the rectangle's 16-bit field.
            ADMRect box = {column.top, static_cast<int16_t>(column.left + 2), column.bottom, column.right};
            drawing->DrawTextInaBox(drawer, &box, texts[size_t(c)].c_str());
        }
    }
    std::vector<std::string> texts;
};

// Fixture for the palette tests. A test passes Open a function that creates the controls, then
// reads the dialog manager's items and draw records through the helpers; the fixture closes the
// palette afterwards.
class TabLists : public dlgtest::DialogTest {
protected:
    // Creates the palette with the controls that build adds. Tests capture local pointers by
    // reference in build and use them as soon as Open returns. The ASSERT inside leaves this
    // function alone, not the calling test.
    void Open(std::function<void(BuiltPalette&)> build)
    {
        palette = std::make_unique<BuiltPalette>(&JQADM_Metrics::Dialog());
        // The function has to be in place before Create, because the controls are made while the
        // palette is being created.
        palette->build = std::move(build);
        dialog = Manager().DialogOf(palette->Create("Lists", 3));
        ASSERT_NE(nullptr, dialog);
        driver = std::make_unique<DialogDriver>(Manager(), dialog);
    }
    void TearDown() override
    {
        // The palette goes before the base class tears down what it was built on. Both checks are
        // needed: the modal test makes no palette, and a palette may have no dialog if creation
        // failed or it was already closed.
        if (palette && palette->GetDialogRef())
            palette->Destroy();
        dlgtest::DialogTest::TearDown();
    }
    AdmItem* ItemOf(JQADM_Item* control) { return Manager().ItemOf(control->GetItemRef()); }
    // What the list drew itself (not its rows) in the last drawing.
    std::vector<DrawRecord> OwnRecords(JQADM_Item* control)
    {
        // A negative entry index marks a record of the list itself. The order of drawing is kept,
        // since tests check which record comes first.
        std::vector<DrawRecord> own;
        for (const DrawRecord& r : Manager().DrawRecords())
            if (r.itemID == control->GetID() && r.entryIndex < 0)
                own.push_back(r);
        return own;
    }
    // What was drawn for one row, in drawing order. The row index counts from zero, so 0 is the
    // top entry.
    std::vector<DrawRecord> RowRecords(JQADM_Item* control, int32_t row)
    {
        std::vector<DrawRecord> rows;
        for (const DrawRecord& r : Manager().DrawRecords())
            if (r.itemID == control->GetID() && r.entryIndex == row)
                rows.push_back(r);
        return rows;
    }

    std::unique_ptr<BuiltPalette> palette;
    // Looked up from the dialog manager in Open and not owned by the fixture.
    standin::AdmDialog* dialog = nullptr;
    std::unique_ptr<DialogDriver> driver;
};

// The dialog manager's colour of an index, as the drawer records it.
ADMRGBColor Colour(uint32_t rgb)
{
    // Multiplying by 257 spreads an 8-bit channel over the full 16-bit range: 0xFF becomes 0xFFFF
    // and 0xE0 becomes 0xE0E0. The largest product is 65535, so the casts lose nothing.
    return {static_cast<uint16_t>(((rgb >> 16) & 0xFF) * 257),
            static_cast<uint16_t>(((rgb >> 8) & 0xFF) * 257), static_cast<uint16_t>((rgb & 0xFF) * 257)};
}
constexpr uint32_t kFaceRgb = 0xE0E0E0;  // the background (colour 5)

bool SameColour(const ADMRGBColor& a, const ADMRGBColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST_F(TabLists, ListsSetRowLayoutSelectionAndRowStyles)
{
    JQADM_ListBox* single = nullptr;
    JQADM_ListBox* multiple = nullptr;
    JQADM_TabListBox* divided = nullptr;
    JQADM_TabListBox* plain = nullptr;
    Open([&](BuiltPalette& p) {
        single = new JQADM_ListBox(&p, false);
        multiple = new JQADM_ListBox(&p, true);
        divided = new JQADM_TabListBox(&p, false);
        plain = new JQADM_TabListBox(&p, true);
    });
    struct Case {
        const char* name;
        JQADM_ListBox* list;
        bool multiSelect;
        int32_t mode;
        int32_t entryStyle;
    };
    // The table copies the pointers, so it has to come after Open has filled them. The
    // constructor's flag differs by class: for JQADM_ListBox true means multiple selection, for
    // JQADM_TabListBox it means no separators, which is why the last row expects single selection
    // and no divider style.
    const Case cases[] = {
        {"single", single, false, 1, kADMEntryHilite},
        {"multiple", multiple, true, 1, kADMEntryHilite},
        {"tab list", divided, false, 2, kADMEntryHilite | kADMEntryDivider},
        {"tab list without separators", plain, false, 2, kADMEntryHilite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdmItem* item = ItemOf(c.list);
        // The checks below read through item, so a missing item has to end the test here.
        ASSERT_NE(nullptr, item);
        EXPECT_EQ(kADMListBoxType, item->type);
        EXPECT_EQ(c.multiSelect, c.list->IsMultiSelect());
        EXPECT_EQ(3, item->list->margin);
        EXPECT_EQ(3, c.list->GetMargin());
        EXPECT_EQ(15, item->list->entryHeight);
        EXPECT_EQ(c.mode, item->list->mode);
        EXPECT_EQ(c.entryStyle, item->list->entryStyle);
    }
    // No SetColumns call was made for this list, so it reports zero columns rather than one.
    EXPECT_EQ(0, divided->CountColumns());

    // Multiple selection is the dialog manager's: a drag over three rows
    // leaves three selected in that list, one in the other.
    for (JQADM_ListBox* list : {single, multiple})
        for (const char* text : {"Cut", "Crease", "Perforation"})
            new JQADM_ListEntry(list, text, false);
    // Both lists get the same gesture, so the different counts below come from the selection mode
    // alone.
    ASSERT_TRUE(driver->SelectEntries(ItemOf(single), {0, 1, 2}));
    ASSERT_TRUE(driver->SelectEntries(ItemOf(multiple), {0, 1, 2}));
    EXPECT_EQ(1, single->CountSelected());
    EXPECT_EQ(3, multiple->CountSelected());

    // Replaces the height of 15 checked above. The new value is read from the dialog manager's
    // item and from the control, as the two must agree.
    divided->SetEntryHeight(18);
    EXPECT_EQ(18, ItemOf(divided)->list->entryHeight);
    EXPECT_EQ(18, divided->GetEntryHeight());
}

TEST_F(TabLists, ColumnRectanglesFollowTheTabStops)
{
    JQADM_TabListBox* three = nullptr;
    JQADM_TabListBox* two = nullptr;
    JQADM_TabListBox* none = nullptr;
    JQADM_TabListEntry* rowOfThree = nullptr;
    JQADM_TabListEntry* rowOfTwo = nullptr;
    JQADM_TabListEntry* rowOfOne = nullptr;
    Open([&](BuiltPalette& p) {
        three = new JQADM_TabListBox(&p, false);
        // Tab stops are the boundaries between columns, so three columns take two stops and two
        // columns take one.
        const int32_t stops[] = {100, 200};
        three->SetColumns(3, stops);
        two = new JQADM_TabListBox(&p, true);
        const int32_t stop[] = {20};
        two->SetColumns(2, stop);
        none = new JQADM_TabListBox(&p, true);
        rowOfThree = new JQADM_TabListEntry(three);
        rowOfTwo = new JQADM_TabListEntry(two);
        rowOfOne = new JQADM_TabListEntry(none);
    });
    EXPECT_EQ(3, three->CountColumns());
    EXPECT_EQ(2, three->CountTabStops());

    // With the 3-pixel margin the first row covers 3 to 21 and the second 21 to 39. The sides are
    // those of a list 300 pixels wide, 3 and 297.
    const ADMRect row = {21, 3, 39, 297};  // the second row of 18 pixels
    struct Case {
        JQADM_TabListEntry* entry;
        int32_t column;
        bool found;
        Box expected;
    };
    // Stops count from the list's left edge, not the row's: the first column runs from 3 to 100,
    // not to 103. The first column starts at the row's left, the last ends at its right, and each
    // ends one pixel above the row's bottom, 38 instead of 39. A list without stops still has one
    // column across the whole row.
    const Case cases[] = {
        {rowOfThree, 0, true, {21, 3, 38, 100}},
        {rowOfThree, 1, true, {21, 100, 38, 200}},
        {rowOfThree, 2, true, {21, 200, 38, 297}},
        {rowOfThree, 3, false, {}},
        {rowOfThree, -1, false, {}},
        {rowOfTwo, 0, true, {21, 3, 38, 20}},
        {rowOfTwo, 1, true, {21, 20, 38, 297}},
        {rowOfTwo, 2, false, {}},
        {rowOfOne, 0, true, {21, 3, 38, 297}},
        {rowOfOne, 1, false, {}},
    };
    for (const Case& c : cases) {
        // GetList returns a more general list type, so the cast is needed to ask for the tab
        // stops. It holds because each row in the table was created in a JQADM_TabListBox.
        SCOPED_TRACE("column " + std::to_string(c.column) + " of a row with " +
                     std::to_string(static_cast<JQADM_TabListBox*>(c.entry->GetList())->CountTabStops()) +
                     " tab stops");
        // No expected column has these values, so the check can tell an untouched rectangle from
        // one that was filled in.
        ADMRect out = {-1, -1, -1, -1};
        EXPECT_EQ(c.found, c.entry->GetColumnRect(row, c.column, &out));
        if (c.found)
            EXPECT_EQ(c.expected, BoxOf(out));
        else
            EXPECT_EQ((Box{-1, -1, -1, -1}), BoxOf(out)) << "a column that is not there leaves the rectangle";
    }
    // Column 0 exists here, so the null pointer is the sole reason for the refusal.
    EXPECT_FALSE(rowOfThree->GetColumnRect(row, 0, nullptr));
}

TEST_F(TabLists, TabListDrawsSeparatorsUnlessSwitchedOffThenAThreeStepFrame)
{
    JQADM_TabListBox* lists[2] = {nullptr, nullptr};
    Open([&](BuiltPalette& p) {
        for (bool noSeparators : {false, true}) {
            auto* list = new JQADM_TabListBox(&p, noSeparators);
            const int32_t stops[] = {100, 200};
            list->SetColumns(3, stops);
            list->SetSize(300, 60);
            // The flag doubles as the index: lists[0] has separators and lists[1] has none. Both
            // are otherwise set up alike.
            lists[noSeparators ? 1 : 0] = list;
        }
    });
    for (bool noSeparators : {false, true}) {
        SCOPED_TRACE(noSeparators ? "no separators" : "separators");
        JQADM_TabListBox* list = lists[noSeparators ? 1 : 0];
        Manager().DrawItem(ItemOf(list));
        std::vector<DrawRecord> own = OwnRecords(list);
        // Lines are sorted from fills and frames so that the frame can be checked by the same code
        // for both lists. Order within each group is kept.
        std::vector<DrawRecord> lines, rest;
        for (const DrawRecord& r : own)
            (r.kind == DrawRecord::kLine ? lines : rest).push_back(r);
        if (noSeparators) {
            EXPECT_TRUE(lines.empty());
        } else {
            // Black, from the top row to the bottom row (both ends drawn).
            ASSERT_EQ(2u, lines.size());
            // The separators stand exactly on the tab stops. They ignore the margin and cover the
            // full height of 60, from 0 to 59.
            const int16_t xs[] = {100, 200};
            for (size_t i = 0; i < 2; ++i) {
                EXPECT_EQ(xs[i], lines[i].from.h);
                EXPECT_EQ(xs[i], lines[i].to.h);
                EXPECT_EQ(0, lines[i].from.v);
                EXPECT_EQ(59, lines[i].to.v);
                EXPECT_TRUE(SameColour(Colour(0), lines[i].colour));
            }
            EXPECT_EQ(DrawRecord::kLine, own[0].kind) << "separators come before the frame";
        }
        // Inside the 3-pixel margin, each step a fill and a frame, one
        // pixel shorter at the bottom and right than the one before.
        const Box steps[] = {{3, 3, 56, 297}, {3, 3, 55, 296}, {3, 3, 54, 295}};
        // Three steps of two records each. The count is asserted because the loop indexes up to
        // rest[5].
        ASSERT_EQ(6u, rest.size());
        for (size_t i = 0; i < 3; ++i) {
            // Step i has its fill at 2 * i and its frame right after it, so step 1 is records 2
            // and 3. Both use the same rectangle, {3, 3, 55, 296} for that step.
            EXPECT_EQ(DrawRecord::kFill, rest[2 * i].kind);
            EXPECT_EQ(DrawRecord::kFrame, rest[2 * i + 1].kind);
            EXPECT_EQ(steps[i], BoxOf(rest[2 * i].rect));
            EXPECT_EQ(steps[i], BoxOf(rest[2 * i + 1].rect));
            EXPECT_TRUE(SameColour(Colour(kFaceRgb), rest[2 * i].colour));
            EXPECT_TRUE(SameColour(Colour(kFaceRgb), rest[2 * i + 1].colour));
        }
    }
}

TEST_F(TabLists, ListBoxFramesItsDefaultLookOnlyWhileEnabled)
{
    JQADM_ListBox* list = nullptr;
    Open([&](BuiltPalette& p) {
        list = new JQADM_ListBox(&p, false);
        list->SetSize(120, 50);
        new JQADM_ListEntry(list, "Cut", false);
    });
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        // The state has to change before the item is drawn, since the records show the look at the
        // time of drawing.
        list->SetEnabled(enabled);
        Manager().DrawItem(ItemOf(list));
        std::vector<DrawRecord> own = OwnRecords(list);
        // Disabled, the list leaves the default look as its single record; enabled, it adds one
        // frame on top.
        ASSERT_EQ(enabled ? 2u : 1u, own.size());
        EXPECT_EQ(DrawRecord::kDefault, own[0].kind) << "the dialog manager's look comes first";
        if (enabled) {
            EXPECT_EQ(DrawRecord::kFrame, own[1].kind);
            // One pixel inside the list's 120 by 50 on every side.
            EXPECT_EQ((Box{1, 1, 49, 119}), BoxOf(own[1].rect));
            EXPECT_TRUE(SameColour(Colour(kFaceRgb), own[1].colour));
        }
        // The row is the dialog manager's, 3 pixels in and 15 high.
        std::vector<DrawRecord> row = RowRecords(list, 0);
        ASSERT_EQ(1u, row.size());
        EXPECT_EQ(DrawRecord::kDefault, row[0].kind);
        // The bottom is 3 + 15 = 18 and the right is 120 - 3 = 117.
        EXPECT_EQ((Box{3, 3, 18, 117}), BoxOf(row[0].rect));
    }
}

TEST_F(TabLists, RowsDrawThemselvesInTheirColumns)
{
    JQADM_TabListBox* list = nullptr;
    Open([&](BuiltPalette& p) {
        list = new JQADM_TabListBox(&p, true);
        const int32_t stops[] = {100, 200};
        list->SetColumns(3, stops);
        list->SetSize(300, 60);
        list->SetEntryHeight(18);
        new ColumnEntry(list, {"a", "b", "c"});
        new ColumnEntry(list, {"d", "e", "f"});
    });
    // Selecting the second row makes one drawing cover both branches of ColumnEntry::Draw.
    list->GetEntry(1)->Select(true);
    Manager().DrawItem(ItemOf(list));
    struct Case {
        int32_t row;
        const char* text;
        Box box;
    };
    const Case cases[] = {
        {0, "a", {3, 5, 20, 100}},  {0, "b", {3, 102, 20, 200}},  {0, "c", {3, 202, 20, 297}},
        {1, "d", {21, 5, 38, 100}}, {1, "e", {21, 102, 38, 200}}, {1, "f", {21, 202, 38, 297}},
    };
    for (int32_t row : {0, 1}) {
        std::vector<DrawRecord> texts;
        // The selected row also records its highlight fill, so other kinds are skipped to leave
        // one record per column.
        for (const DrawRecord& r : RowRecords(list, row))
            if (r.kind == DrawRecord::kTextInBox)
                texts.push_back(r);
        ASSERT_EQ(3u, texts.size()) << "row " << row;
        for (size_t i = 0; i < 3; ++i) {
            // The table holds three columns per row, so row 1 with i = 2 picks entry 5, the text
            // "f".
            const Case& c = cases[size_t(row) * 3 + i];
            EXPECT_EQ(c.text, texts[i].text);
            EXPECT_EQ(c.box, BoxOf(texts[i].rect));
            EXPECT_TRUE(SameColour(row == 1 ? Colour(0xFFFFFF) : Colour(0), texts[i].colour))
                << "highlighted text on the selected row, the text colour on the other";
        }
    }
}

TEST_F(TabLists, RemoveAllEntriesEmptiesTheListAndDeletesEveryEntry)
{
    JQADM_ListBox* list = nullptr;
    JQADM_TabListBox* tabs = nullptr;
    // Addresses of the rows, kept as keys for the deletion counts. They are not followed again
    // once the lists have been emptied.
    std::vector<const void*> made;
    Open([&](BuiltPalette& p) {
        list = new JQADM_ListBox(&p, true);
        tabs = new JQADM_TabListBox(&p, false);
    });
    for (const char* text : {"Cut", "Crease", "Bleed", "Perforation"})
        made.push_back(new CountDeletes<JQADM_ListEntry>(list, text, false));
    for (int i = 0; i < 2; ++i)
        made.push_back(new ColumnEntry(tabs, {"x"}));
    // One row is selected first, so that the check for no selection after removal has something to
    // prove.
    list->GetEntry(2)->Select(true);
    for (JQADM_ListBase* l : std::initializer_list<JQADM_ListBase*>{list, tabs}) {
        EXPECT_EQ(0, l->RemoveAllEntries());
        EXPECT_EQ(0, l->CountEntries());
        EXPECT_EQ(nullptr, l->GetFirstSelected());
        EXPECT_EQ(0, l->RemoveAllEntries()) << "an empty list stays empty";
    }
    // Exactly one deletion is expected: zero would be a leaked row, two a row deleted twice.
    for (const void* entry : made)
        EXPECT_EQ(1, dlgtest::Deletions()[entry]);
    // The list takes new rows afterwards.
    new JQADM_ListEntry(list, "Cut", false);
    EXPECT_EQ(1, list->CountEntries());
}

// A dialog with a list box and a three-column list, compared with the
// reference picture (support/image_compare.h tells how to rewrite it).
TEST_F(TabLists, DialogWithBothListsMatchesItsPicture)
{
    BuiltModal modal;
    modal.build = [](BuiltModal& d) {
        d.SetSize(440, 150);
        auto* list = new JQADM_ListBox(&d, true);
        list->SetSize(120, 96);
        list->MoveTo(20, 20);
        for (const char* text : {"Cut", "Crease", "Perforation", "Bleed"})
            new JQADM_ListEntry(list, text, false);
        list->GetEntry(1)->Select(true);
        list->GetEntry(3)->Select(true);

        auto* tabs = new JQADM_TabListBox(&d, false);
        // The list is 260 wide, so with the 3-pixel margin the columns run from 3 to 40, 40 to 180
        // and 180 to 257.
        const int32_t stops[] = {40, 180};
        tabs->SetColumns(3, stops);
        tabs->SetSize(260, 96);
        tabs->MoveTo(160, 20);
        tabs->SetEntryHeight(18);
        new ColumnEntry(tabs, {"1", "Gaps", "3"});
        new ColumnEntry(tabs, {"2", "Double lines", "1/4"});
        new ColumnEntry(tabs, {"3", "Crease", "0"});
        tabs->GetEntry(1)->Select(true);
        auto* ok = new JQADM_TextPushButton(&d, "OK");
        ok->MoveTo(350, 122);
        // Makes OK the cancel item, so the Escape pressed by the script reaches onChange and ends
        // the dialog.
        d.SetCancelItem(ok);
        d.onChange = [&d](JQADM_Item*) { d.EndModal(0, true); };
    };
    // The script is handed over before Run, because it is what closes the dialog while Run is
    // under way.
    Script([this](DialogDriver& d) {
        // The source directory comes from the environment if set and not empty; "/src" leads to
        // "/src/tests/framework/dialogs/reference/tab_lists.png". Otherwise the path of this
        // source file serves.
        const char* source = getenv("KV_SOURCE_DIR");
        std::string here = source && *source ? std::string(source) + "/tests/framework/dialogs/" : __FILE__;
        // Cuts the file name off and keeps the slash. Without a slash, find_last_of gives npos,
        // adding 1 wraps it to 0, and the empty result makes the reference path relative to the
        // working directory.
        if (!(source && *source))
            here = here.substr(0, here.find_last_of('/') + 1);
        std::string actual = Snapshot(d.Dialog(), "tab_lists");
        testsupport::ImageCheck check =
            testsupport::CompareWithReference(actual, here + "reference/tab_lists.png");
        // EXPECT rather than ASSERT, because a failed ASSERT would return before Escape is pressed
        // and leave the dialog open.
        EXPECT_TRUE(check.ok) << check.message;
        d.PressEscape();
    });
    modal.Run("Lists");
}

}  // namespace
