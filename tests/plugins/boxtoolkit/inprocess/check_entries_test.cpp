// The check-and-fold palette's list rows and the "Configure Check" dialog,
// in process: what the stroke and marker rows draw (records and picture),
// the stroke a click on a stroke row gives the selection, the marker row's
// report to its dialog, and the dialog's units, value and writing back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fold_dialog_fixture.h"
#include "framework/dialogs/JQADM_TabListBox.h"
#include "platform/host/preferences.h"
#include "plugins/boxtoolkit/ui/CircleAnnotator.h"
#include "plugins/boxtoolkit/ui/ConfigureCheckDialog.h"
#include "plugins/boxtoolkit/ui/DoubleLinesAnnotator.h"
#include "plugins/boxtoolkit/ui/MarkerEntry.h"
#include "plugins/boxtoolkit/ui/SwatchEntry.h"

namespace checkentries {

using folddialog::FoldTestDialog;
using standin::Art;
using standin::DialogDriver;
using standin::DocumentBuilder;
using standin::DrawRecord;

constexpr double kMmPerPoint = 0.35277777777777775;

// The field keeps its value on its 0.01 pt grid.
double OnFieldGrid(double millimetres)
{
    return std::round(millimetres / kMmPerPoint / 0.01) * 0.01;
}

// Rows of 18 pixels: an icon or colour column, a text column and a count.
constexpr int32_t kTabStops[2] = {24, 150};

bool SameColour(ADMRGBColor a, ADMRGBColor b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

class CheckEntries : public folddialog::FoldDialogTest {
protected:
    // A dialog with the stroke list above the marker list, as the palette
    // holds them.
    void BuildLists(FoldTestDialog& dialog)
    {
        dialog.onCreate = [this](FoldTestDialog& d) {
            swatches = new JQADM_TabListBox(&d, true);
            markers = new JQADM_TabListBox(&d, true);
            for (JQADM_TabListBox* list : {swatches, markers}) {
                list->SetColumns(3, kTabStops);
                if (const ADMListSuite* lists = ADMKit_List())
                    lists->SetEntryHeight(list->GetListRef(), 18);
            }
            cut = new SwatchEntry(swatches, "Cut", ADMRGBColor{0, 0, 0});
            crease = new SwatchEntry(swatches, "Crease", ADMRGBColor{65535, 0, 0});
            gaps = new MarkerEntry(markers, "Gaps", kGapIconID);
            doubles = new MarkerEntry(markers, "Double lines", kDoubleLineIconID);
        };
        dialog.onLayout = [this](FoldTestDialog&) {
            swatches->SetSize(210, 40);
            swatches->MoveTo(10, 10);
            markers->SetSize(210, 40);
            markers->MoveTo(10, 60);
        };
    }

    // What one row drew in the last drawing.
    std::vector<DrawRecord> RowRecords(JQADM_TabListBox* list, int32_t row)
    {
        std::vector<DrawRecord> records;
        for (const DrawRecord& r : standin::Dialogs(host).DrawRecords())
            if (r.itemID == list->GetID() && r.entryIndex == row)
                records.push_back(r);
        return records;
    }
    static const DrawRecord* FirstOf(const std::vector<DrawRecord>& records, DrawRecord::Kind kind)
    {
        for (const DrawRecord& r : records)
            if (r.kind == kind)
                return &r;
        return nullptr;
    }

    JQADM_TabListBox* swatches = nullptr;
    JQADM_TabListBox* markers = nullptr;
    SwatchEntry* cut = nullptr;
    SwatchEntry* crease = nullptr;
    MarkerEntry* gaps = nullptr;
    MarkerEntry* doubles = nullptr;
};

TEST(MarkerEntryCount, ShowsThePositionOnlyOnASelectedRowInsideTheMarks)
{
    struct Case {
        bool selected;
        int32_t index, count;
        const char* shown;
    } cases[] = {
        {true, 0, 3, "1/3"}, {false, 0, 3, "3"}, {true, 3, 3, "3"},   {true, 2, 3, "3/3"},
        {true, -1, 3, "3"},  {true, 0, 0, "0"},  {false, -1, 0, "0"}, {true, 41, 120, "42/120"},
    };
    for (const Case& c : cases) {
        char text[32];
        MarkerEntry::CountText(c.selected, c.index, c.count, text, sizeof text);
        EXPECT_STREQ(c.shown, text) << c.selected << " " << c.index << " of " << c.count;
    }
}

TEST_F(CheckEntries, RowsDrawTheirColumnsAndThePictureMatchesItsReference)
{
    FoldTestDialog dialog;
    BuildLists(dialog);
    const int liveIconsBefore = standin::Dialogs(host).LiveIcons();
    RunDialog(dialog, [&](DialogDriver& driver) {
        EXPECT_EQ(2, standin::Dialogs(host).LiveIcons() - liveIconsBefore);
        gaps->markCount = 3;
        gaps->currentIndex = 0;
        doubles->markCount = 2;
        doubles->currentIndex = 0;
        gaps->Select(true);
        crease->Select(true);
        driver.Update();

        // The selected gap row: its orange fill, the gap icon at the first
        // column's corner, the text in highlighted-text colour, "1/3" in
        // black against the count column's right edge.
        std::vector<DrawRecord> row = RowRecords(markers, 0);
        const DrawRecord* fill = FirstOf(row, DrawRecord::kFill);
        ASSERT_NE(nullptr, fill);
        EXPECT_TRUE(SameColour(ADMRGBColor{64250, 53970, 32125}, fill->colour));
        const DrawRecord* icon = FirstOf(row, DrawRecord::kIcon);
        ASSERT_NE(nullptr, icon);
        EXPECT_EQ(kGapIconID, icon->icon);
        ADMRect column0 = {0, 0, 0, 0}, column2 = {0, 0, 0, 0};
        ASSERT_TRUE(gaps->GetColumnRect(fill->rect, 0, &column0));
        ASSERT_TRUE(gaps->GetColumnRect(fill->rect, 2, &column2));
        EXPECT_EQ(column0.left, icon->rect.left);
        EXPECT_EQ(column0.top, icon->rect.top);
        const DrawRecord* label = FirstOf(row, DrawRecord::kTextLeft);
        ASSERT_NE(nullptr, label);
        EXPECT_EQ("Gaps", label->text);
        EXPECT_TRUE(SameColour(standin::DialogManager::StandardColour(kADMHiliteTextColor), label->colour));
        const DrawRecord* count = FirstOf(row, DrawRecord::kTextRight);
        ASSERT_NE(nullptr, count);
        EXPECT_EQ("1/3", count->text);
        EXPECT_EQ(column2.right, count->rect.right);
        EXPECT_TRUE(SameColour(ADMRGBColor{0, 0, 0}, count->colour));

        // The double-line row, not selected: background fill, its own icon,
        // the count alone in the text colour.
        row = RowRecords(markers, 1);
        fill = FirstOf(row, DrawRecord::kFill);
        ASSERT_NE(nullptr, fill);
        EXPECT_TRUE(SameColour(standin::DialogManager::StandardColour(kADMBackgroundColor), fill->colour));
        ASSERT_NE(nullptr, FirstOf(row, DrawRecord::kIcon));
        EXPECT_EQ(kDoubleLineIconID, FirstOf(row, DrawRecord::kIcon)->icon);
        ASSERT_NE(nullptr, FirstOf(row, DrawRecord::kTextRight));
        EXPECT_EQ("2", FirstOf(row, DrawRecord::kTextRight)->text);

        // Stroke rows: a 14-pixel square centred in the first column, its
        // line type's colour inside; the selected row's square sits in a
        // white one 2 pixels larger on every side.
        for (SwatchEntry* entry : {cut, crease}) {
            SCOPED_TRACE(entry->GetLineTypeName());
            const bool selected = entry == crease;
            row = RowRecords(swatches, entry == cut ? 0 : 1);
            std::vector<DrawRecord> fills;
            for (const DrawRecord& r : row)
                if (r.kind == DrawRecord::kFill)
                    fills.push_back(r);
            ASSERT_EQ(selected ? 3u : 2u, fills.size());
            ADMRect column = {0, 0, 0, 0};
            ASSERT_TRUE(entry->GetColumnRect(fills[0].rect, 0, &column));
            const int centre = column.left + (column.right - column.left) / 2;
            const DrawRecord& square = fills.back();
            const int inset = selected ? 2 : 0;
            EXPECT_EQ(column.top + 1 + inset, square.rect.top);
            EXPECT_EQ(column.top + 15 - inset, square.rect.bottom);
            EXPECT_EQ(centre - 7 + inset, square.rect.left);
            EXPECT_EQ(centre + 7 - inset, square.rect.right);
            EXPECT_TRUE(
                SameColour(selected ? ADMRGBColor{65535, 0, 0} : ADMRGBColor{0, 0, 0}, square.colour));
            if (selected) {
                EXPECT_TRUE(SameColour(ADMRGBColor{65535, 65535, 65535}, fills[1].colour));
            }
            const DrawRecord* name = FirstOf(row, DrawRecord::kTextLeft);
            ASSERT_NE(nullptr, name);
            EXPECT_EQ(entry->GetLineTypeName(), name->text);
        }
        ExpectSnapshot(driver, "check_palette_rows");
        dialog.EndModal(1, true);
    });
    // The list owns its rows; their icons went with them.
    EXPECT_EQ(liveIconsBefore, standin::Dialogs(host).LiveIcons());
}

TEST_F(CheckEntries, AClickOnAMarkerRowReachesTheDialogAsAChangeOfItsList)
{
    FoldTestDialog dialog;
    BuildLists(dialog);
    RunDialog(dialog, [&](DialogDriver& driver) {
        dialog.changedItems.clear();
        ASSERT_TRUE(driver.ChooseEntry(Record(markers), 1));
        ASSERT_FALSE(dialog.changedItems.empty());
        EXPECT_EQ(markers, dialog.changedItems.front());
        for (JQADM_Item* item : dialog.changedItems)
            EXPECT_EQ(markers, item);
        dialog.EndModal(1, true);
    });
}

class SwatchClick : public CheckEntries {
protected:
    void SetUp() override
    {
        CheckEntries::SetUp();
        doc = &standin::NewDocument(host);
        DocumentBuilder b(*doc);
        Art* layer = b.AddLayer("Die")->group;
        first = b.Path(layer, "first", kAIArtSelected);
        second = b.Path(layer, "second", kAIArtSelected);
        unselected = b.Path(layer, "unselected");
        text = b.Add(layer, kAITextFrameArt, "text", kAIArtSelected);
        text->strokePaint = true;
        text->stroke.kind = kAIGrayColor;
    }
    // Clicks the row inside the running dialog.
    void ClickRow(size_t row)
    {
        FoldTestDialog dialog;
        BuildLists(dialog);
        RunDialog(dialog, [&](DialogDriver& driver) {
            ASSERT_TRUE(driver.ChooseEntry(Record(swatches), row));
            dialog.EndModal(1, true);
        });
    }
    std::string StrokeName(const Art* art) const
    {
        if (!art->strokePaint || art->stroke.kind != kAICustomColor || !art->stroke.custom)
            return "";
        return reinterpret_cast<const standin::CustomColor*>(art->stroke.custom)->name;
    }
    bool HasSwatch(const std::string& name) const
    {
        for (const auto& swatch : doc->swatches)
            if (swatch->name == name)
                return true;
        return false;
    }

    standin::Document* doc = nullptr;
    Art* first = nullptr;
    Art* second = nullptr;
    Art* unselected = nullptr;
    Art* text = nullptr;
};

TEST_F(SwatchClick, StrokesTheSelectedPathsAndLeavesTextAndUnselectedArt)
{
    ClickRow(0);
    EXPECT_EQ("Cut", StrokeName(first));
    EXPECT_EQ("Cut", StrokeName(second));
    EXPECT_EQ("", StrokeName(unselected));
    EXPECT_EQ(kAIGrayColor, text->stroke.kind);
    EXPECT_TRUE(HasSwatch("Cut"));

    ClickRow(1);
    EXPECT_EQ("Crease", StrokeName(first));
    EXPECT_EQ("Crease", StrokeName(second));
    EXPECT_TRUE(HasSwatch("Crease"));
}

TEST_F(SwatchClick, NothingSelectedStillMakesTheSwatch)
{
    for (Art* art : {first, second, text})
        art->attributes &= ~kAIArtSelected;
    ClickRow(1);
    EXPECT_TRUE(HasSwatch("Crease"));
    EXPECT_EQ("", StrokeName(first));
}

TEST_F(SwatchClick, AFailingReadEndsTheAssignmentAndKeepsWhatWasDone)
{
    // The first path's type is read; the second read fails.
    host.FailCall("GetArtType", kvFourCC("TYP!"), 1, 1);
    ClickRow(0);
    EXPECT_EQ("Cut", StrokeName(first));
    EXPECT_EQ("", StrokeName(second));

    // No selection set: nothing at all, not even the swatch.
    host.FailCall("SelectedArtSet", kvFourCC("SEL!"), 1);
    ClickRow(1);
    EXPECT_FALSE(HasSwatch("Crease"));
    EXPECT_EQ("Cut", StrokeName(first));
}

class ConfigureCheck : public folddialog::FoldDialogTest {
protected:
    // Runs the dialog from inside a toolkit message with the script.
    int32_t Run(std::function<void(DialogDriver&)> script)
    {
        int32_t result = -1;
        standin::Dialogs(host).QueueModalScript(std::move(script));
        InMessage([&] {
            ConfigureCheckDialog* dialog = new ConfigureCheckDialog;
            result = dialog->GetResult();
            delete dialog;
        });
        return result;
    }
    static standin::AdmItem* Field(DialogDriver& driver)
    {
        auto fields = driver.Items(kADMTextEditType);
        return fields.size() == 1 ? fields[0] : nullptr;
    }
};

TEST_F(ConfigureCheck, ShowsTheThresholdInTheRulersUnit)
{
    struct Case {
        bool set;
        int32_t ruler, units;
    } cases[] = {{false, 0, 3}, {true, 0, 2}, {true, 3, 5}, {true, 4, 4},
                 {true, 6, 10}, {true, 2, 3}, {true, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rulerType " << (c.set ? std::to_string(c.ruler) : "missing"));
        if (c.set)
            standin::SetIntegerPreference(host, "", "rulerType", c.ruler);
        int32_t units = -1;
        double shown = -1;
        std::string title;
        EXPECT_EQ(1, Run([&](DialogDriver& driver) {
                      title = driver.Title();
                      standin::AdmItem* field = Field(driver);
                      ASSERT_NE(nullptr, field);
                      units = field->units;
                      shown = field->value;
                      ASSERT_TRUE(driver.Click(driver.Find(kADMTextPushButtonType, "Cancel")));
                  }));
        EXPECT_EQ("Configure Check", title);
        EXPECT_EQ(c.units, units);
        // 1.5 mm when nothing is stored, in points.
        EXPECT_NEAR(OnFieldGrid(1.5), shown, 1e-4);
    }
}

TEST_F(ConfigureCheck, OkWritesTheValueBackInMillimetresCancelWritesNothing)
{
    standin::SetRealPreference(host, "Crevo", "ShowGapsUpTo", 2.25);
    auto pressOk = [&](DialogDriver& driver) {
        EXPECT_NEAR(OnFieldGrid(2.25), Field(driver)->value, 1e-4);
        ASSERT_TRUE(driver.Click(driver.Find(kADMTextPushButtonType, "OK")));
    };
    EXPECT_EQ(0, Run(pressOk));
    double stored = 0;
    ASSERT_TRUE(standin::FindRealPreference(host, "Crevo", "ShowGapsUpTo", &stored));
    // Back in millimetres within the field's precision (its grid and its
    // float), and unchanged by a second OK.
    EXPECT_NEAR(OnFieldGrid(2.25) * kMmPerPoint, stored, 1e-6);
    EXPECT_NEAR(2.25, stored, 0.005 * kMmPerPoint + 1e-6);
    EXPECT_EQ(0, Run(pressOk));
    double again = 0;
    ASSERT_TRUE(standin::FindRealPreference(host, "Crevo", "ShowGapsUpTo", &again));
    EXPECT_NEAR(stored, again, 1e-6);

    EXPECT_EQ(0, Run([&](DialogDriver& driver) {
                  // Typed in the field's unit, millimetres here.
                  ASSERT_TRUE(driver.EnterText(Field(driver), "10"));
                  ASSERT_TRUE(driver.PressReturn());
              }));
    ASSERT_TRUE(standin::FindRealPreference(host, "Crevo", "ShowGapsUpTo", &stored));
    EXPECT_NEAR(OnFieldGrid(10) * kMmPerPoint, stored, 1e-5);

    const int writes = standin::PreferenceWrites(host);
    EXPECT_EQ(1, Run([&](DialogDriver& driver) {
                  ASSERT_TRUE(driver.EnterText(Field(driver), "99"));
                  ASSERT_TRUE(driver.PressEscape());
              }));
    EXPECT_EQ(writes, standin::PreferenceWrites(host));
    ASSERT_TRUE(standin::FindRealPreference(host, "Crevo", "ShowGapsUpTo", &stored));
    EXPECT_NEAR(OnFieldGrid(10) * kMmPerPoint, stored, 1e-5);
}

TEST_F(ConfigureCheck, LayoutMatchesItsReference)
{
    standin::SetIntegerPreference(host, "", "rulerType", 4);
    Run([&](DialogDriver& driver) {
        standin::AdmItem* field = Field(driver);
        standin::AdmItem* ok = driver.Find(kADMTextPushButtonType, "OK");
        standin::AdmItem* cancel = driver.Find(kADMTextPushButtonType, "Cancel");
        ASSERT_TRUE(field && ok && cancel);
        EXPECT_EQ(field->bounds.right, ok->bounds.right);
        EXPECT_GT(ok->bounds.top, field->bounds.bottom);
        EXPECT_EQ(ok->bounds.top, cancel->bounds.top);
        EXPECT_LT(cancel->bounds.right, ok->bounds.left);
        ExpectSnapshot(driver, "configure_check");
        driver.PressEscape();
    });
}

}  // namespace checkentries
