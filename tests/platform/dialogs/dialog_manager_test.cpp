// The headless dialog manager and the kit wrappers, driven through the
// stand-in host's suites as a plug-in's kit would use them: procedures
// called on creation, notification and close; scripts in modal runs;
// alerts; handles that outlive their objects; pictures of dialogs.
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/admkit/BaseADMDialog.h"
#include "platform/admkit/BaseADMEntryClass.h"
#include "platform/admkit/BaseADMItem.h"
#include "platform/dialogs/dialogdriver.h"
#include "platform/host/admhost.h"
#include "support/temp_dir.h"

namespace {

using standin::AdmDialog;
using standin::AdmItem;
using standin::DialogDriver;

std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

class Control : public BaseADMItem {
public:
    Control(ADMDialogRef dialog, const char* name, const char* type)
        : BaseADMItem(dialog, kADMUniqueItemID, type, ADMRect{10, 10, 30, 90}, 0), name_(name)
    {}
    ~Control() override { Events().push_back(name_ + ".deleted"); }
    void Notify(ADMNotifierRef notifier) override
    {
        const ADMNotifierSuite* notifiers = ADMKit_Notifier();
        for (const char* type : {kADMUserChangedNotifier, kADMIntermediateChangedNotifier})
            if (notifiers->IsNotifierType(notifier, type))
                Events().push_back(name_ + "." + type);
        lastNotifier = notifier;
        if (onNotify)
            onNotify();
    }
    std::function<void()> onNotify;
    ADMNotifierRef lastNotifier = nullptr;

private:
    std::string name_;
};

class Probe : public BaseADMDialog {
public:
    ASErr Init() override
    {
        ASErr error = BaseADMDialog::Init();
        Events().push_back("dialog.Init");
        ok = new Control(fDialog, "ok", kADMTextPushButtonType);
        cancel = new Control(fDialog, "cancel", kADMTextPushButtonType);
        SetDefaultItemID(ok->GetID());
        SetCancelItemID(cancel->GetID());
        ok->onNotify = [this] { EndModal(1, false); };
        cancel->onNotify = [this] { EndModal(2, true); };
        return error;
    }
    void Notify(ADMNotifierRef notifier) override
    {
        if (ADMKit_Notifier()->IsNotifierType(notifier, kADMBoundsChangedNotifier))
            Events().push_back("dialog.bounds");
        BaseADMDialog::Notify(notifier);
    }
    Control* ok = nullptr;
    Control* cancel = nullptr;
};

// The kit's suite slots, filled from the host as a plug-in's suite table
// would be.
const void* sSlots[11];

class DialogManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Events().clear();
        const std::pair<const char*, int32_t> suites[] = {
            {kADMBasicSuite, 8},  {kADMDialogSuite, 10},  {kADMDialogGroupSuite, 3}, {kADMEntrySuite, 6},
            {kADMDrawerSuite, 7}, {kADMIconSuite, 2},     {kADMImageSuite, 2},       {kADMItemSuite, 9},
            {kADMListSuite, 4},   {kADMNotifierSuite, 2}, {kADMTrackerSuite, 2}};
        for (size_t i = 0; i < 11; ++i) {
            ASSERT_EQ(0, host.AcquireSuite(suites[i].first, suites[i].second, &sSlots[i]));
            ASSERT_TRUE(ADMKit_BindSuite(suites[i].first, &sSlots[i]));
        }
        manager().SetFailureHandler([this](const std::string& what) { failures.push_back(what); });
    }
    void TearDown() override
    {
        for (const void*& slot : sSlots)
            slot = nullptr;
    }
    standin::DialogManager& manager() { return standin::Dialogs(host); }

    standin::Host host;
    std::vector<std::string> failures;
};

TEST_F(DialogManagerTest, ModalRunCallsTheKitAndClosesItemsFirst)
{
    Probe dialog;
    manager().QueueModalScript([&](DialogDriver& d) {
        EXPECT_EQ(std::vector<std::string>{"dialog.Init"}, Events());
        d.ChangeIntermediate(d.ItemByID(dialog.ok->GetID()));
        d.ResizeAsUser(300, 200);
        d.Click(d.ItemByID(dialog.ok->GetID()));
    });
    EXPECT_EQ(1, dialog.Modal(nullptr, "Probe", 16100, 0, 0));
    EXPECT_EQ((std::vector<std::string>{"dialog.Init", "ok." kADMIntermediateChangedNotifier, "dialog.bounds",
                                        "ok." kADMUserChangedNotifier, "ok.deleted", "cancel.deleted"}),
              Events());
    EXPECT_EQ(nullptr, dialog.GetDialogRef());
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(manager().Dialogs().empty());
}

TEST_F(DialogManagerTest, ReturnAndEscapePressTheDefaultAndCancelItems)
{
    for (int pass = 0; pass < 2; ++pass) {
        Probe dialog;
        manager().QueueModalScript([pass](DialogDriver& d) {
            if (pass == 0)
                d.PressReturn();
            else
                d.PressEscape();
        });
        EXPECT_EQ(pass == 0 ? 1 : 2, dialog.Modal(nullptr, "Keys", 16100, 0, 0));
    }
    EXPECT_TRUE(failures.empty());
}

TEST_F(DialogManagerTest, UnansweredRunsFailAndAreCancelled)
{
    // The cancel item is pressed: the dialog ends with its cancel result.
    {
        Probe dialog;
        EXPECT_EQ(2, dialog.Modal(nullptr, "Unscripted", 16100, 0, 0));
    }
    {
        Probe dialog;
        manager().QueueModalScript([](DialogDriver& d) { d.ResizeAsUser(10, 10); });
        EXPECT_EQ(2, dialog.Modal(nullptr, "Unfinished", 16100, 0, 0));
    }
    // Without a cancel item that can be pressed it ends with -1.
    {
        Probe dialog;
        manager().QueueModalScript([&dialog](DialogDriver&) { dialog.cancel->Enable(false); });
        EXPECT_EQ(-1, dialog.Modal(nullptr, "Cancel disabled", 16100, 0, 0));
    }
    ASSERT_EQ(3u, failures.size());
    EXPECT_NE(std::string::npos, failures[0].find("Unscripted"));
    EXPECT_NE(std::string::npos, failures[1].find("Unfinished"));
    EXPECT_NE(std::string::npos, failures[2].find("Cancel disabled"));
    EXPECT_EQ(6, std::count_if(Events().begin(), Events().end(),
                               [](const std::string& e) { return e.find(".deleted") != std::string::npos; }));
}

TEST_F(DialogManagerTest, DisabledAndForeignItemsCannotBeClicked)
{
    Probe dialog;
    manager().QueueModalScript([&](DialogDriver& d) {
        dialog.cancel->Enable(false);
        EXPECT_FALSE(d.Click(d.ItemByID(dialog.cancel->GetID())));
        EXPECT_FALSE(d.Click(nullptr));
        EXPECT_EQ(nullptr, d.Find(kADMTextEditType));
        d.PressReturn();
    });
    dialog.Modal(nullptr, "Disabled", 16100, 0, 0);
    EXPECT_EQ(3u, failures.size());
}

TEST_F(DialogManagerTest, MissingResourcesMakeNoDialog)
{
    Probe modal;
    EXPECT_EQ(-1, modal.Modal(nullptr, "Nothing", 4711, 0, 0));
    manager().RemoveResource(16100);
    Probe palette;
    EXPECT_EQ(nullptr, palette.Create(nullptr, "Nothing", 16100, 3, 0));
    EXPECT_TRUE(Events().empty()) << "no Init for a dialog that was never made";
    EXPECT_TRUE(failures.empty());
}

TEST_F(DialogManagerTest, HandlesOfClosedObjectsAreRejected)
{
    ADMDialogRef closed;
    ADMItemRef closedItem;
    {
        Probe palette;
        closed = palette.Create(nullptr, "Palette", 16100, 3, 0);
        ASSERT_NE(nullptr, closed);
        closedItem = palette.ok->GetItemRef();
        palette.Destroy();
    }
    const ADMDialogSuite* dialogs = ADMKit_Dialog();
    const ADMItemSuite* items = ADMKit_Item();
    EXPECT_EQ(nullptr, dialogs->GetUserData(closed));
    dialogs->Size(closed, 10, 10);  // nothing happens
    dialogs->Destroy(closed);
    EXPECT_EQ(nullptr, items->GetUserData(closedItem));
    EXPECT_EQ(0, items->GetTextLengthW(closedItem));
    items->Destroy(closedItem);
    ASSERT_EQ(2, std::count_if(Events().begin(), Events().end(),
                               [](const std::string& e) { return e.find(".deleted") != std::string::npos; }));
}

TEST_F(DialogManagerTest, NotifiersLiveOnlyWhileDelivered)
{
    Probe palette;
    ADMDialogRef ref = palette.Create(nullptr, "Palette", 16100, 3, 0);
    AdmDialog* dialog = manager().DialogOf(ref);
    DialogDriver driver(manager(), dialog);
    driver.Click(driver.ItemByID(palette.ok->GetID()));
    EXPECT_FALSE(ADMKit_Notifier()->IsNotifierType(palette.ok->lastNotifier, kADMUserChangedNotifier));
    EXPECT_EQ(nullptr, ADMKit_Notifier()->GetItem(palette.ok->lastNotifier));
    palette.Destroy();
}

TEST_F(DialogManagerTest, DeletingAControlDestroysItsItemOnce)
{
    Probe palette;
    ADMDialogRef ref = palette.Create(nullptr, "Palette", 16100, 3, 0);
    AdmDialog* dialog = manager().DialogOf(ref);
    int32_t id = palette.cancel->GetID();
    delete palette.cancel;
    EXPECT_EQ(nullptr, manager().FindItem(dialog, id));
    palette.Destroy();
    EXPECT_EQ((std::vector<std::string>{"dialog.Init", "cancel.deleted", "ok.deleted"}), Events());
}

TEST_F(DialogManagerTest, TextsAndWidths)
{
    Probe palette;
    palette.Create(nullptr, "Palette", 16100, 3, 0);
    const ADMItemSuite* items = ADMKit_Item();
    ADMItemRef item = palette.ok->GetItemRef();
    const ASUnicode text[] = {'a', 'b', 0xD83D, 0xDCE6, 0};
    items->SetTextW(item, text);
    EXPECT_EQ(4, items->GetTextLengthW(item));
    ASUnicode back[4] = {1, 1, 1, 1};
    items->GetTextW(item, back, 4);  // room for 3: the pair does not fit whole
    EXPECT_EQ((std::vector<ASUnicode>{'a', 'b', 0, 1}), std::vector<ASUnicode>(back, back + 4));
    const ADMDrawerSuite* drawer = ADMKit_Drawer();
    EXPECT_EQ(7 * 5, drawer->GetTextWidthInFont(1, "Hello"));
    EXPECT_EQ(6 * 5, drawer->GetTextWidthInFont(2, "Hello"));
    EXPECT_EQ(8 * 5, drawer->GetTextWidthInFont(5, "Hello"));
    EXPECT_EQ(7 * 2, drawer->GetTextWidthInFont(1, "\xC3\xA9\xF0\x9F\x93\xA6"));
    palette.Destroy();
}

TEST_F(DialogManagerTest, AlertsAndScreens)
{
    const ADMBasicSuite* basic = ADMKit_Basic();
    const ASUnicode question[] = {'O', 'K', '?', 0};
    manager().QueueAlertAnswer(1);
    EXPECT_TRUE(basic->QuestionAlert(question));
    EXPECT_FALSE(basic->YesNoAlert(question)) << "nothing queued: no";
    ASSERT_EQ(1u, failures.size());
    basic->ErrorAlert(question);
    ASSERT_EQ(3u, manager().Alerts().size());
    EXPECT_EQ("OK?", manager().Alerts()[2].TextUtf8());

    ADMRect screen = {0, 0, 0, 0};
    ADMPoint origin = {0, 0}, outside = {-5, -5};
    EXPECT_TRUE(basic->GetScreenDimensions(&origin, &screen));
    EXPECT_EQ(manager().MainScreen().right, screen.right);
    ADMRect untouched = {1, 2, 3, 4};
    EXPECT_FALSE(basic->GetScreenDimensions(&outside, &untouched));
    EXPECT_EQ(4, untouched.right);
}

TEST_F(DialogManagerTest, DrawsADialogToAPng)
{
    testsupport::TempDir dir;
    Probe palette;
    ADMDialogRef ref = palette.Create(nullptr, "Palette", 16100, 3, 0);
    AdmDialog* dialog = manager().DialogOf(ref);
    const ASUnicode label[] = {'O', 'K', 0};
    ADMKit_Item()->SetTextW(palette.ok->GetItemRef(), label);
    ADMKit_Item()->SetPictureID(palette.cancel->GetItemRef(), 16102);
    std::string path = dir.path() + "/palette.png", error;
    ASSERT_TRUE(manager().DrawToPng(dialog, path, &error)) << error;
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(image));
    EXPECT_EQ(dialog->Width(), cairo_image_surface_get_width(image));
    EXPECT_EQ(dialog->Height(), cairo_image_surface_get_height(image));
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    int stride = cairo_image_surface_get_stride(image);
    auto grey = [&](int x, int y) { return data[y * stride + x * 4 + 1]; };
    EXPECT_LT(grey(0, 0), 100) << "the frame";
    EXPECT_GT(grey(dialog->Width() / 2, dialog->Height() - 5), 200) << "the face";
    cairo_surface_destroy(image);

    EXPECT_FALSE(manager().DrawToPng(dialog, dir.path() + "/missing/x.png", &error));
    EXPECT_FALSE(error.empty());
    AdmDialog empty;
    EXPECT_FALSE(manager().DrawToPng(&empty, dir.path() + "/empty.png", &error));
    palette.Destroy();
}

}  // namespace

namespace {

class Row : public BaseADMEntry {
public:
    Row(ADMListRef list, int32_t index, const char* name) : BaseADMEntry(list, index), name_(name) {}
    Row(ADMEntryRef existing, const char* name) : BaseADMEntry(existing), name_(name) {}
    ~Row() override { Events().push_back(name_ + ".deleted"); }
    void Notify(ADMNotifierRef notifier) override
    {
        if (ADMKit_Notifier()->IsNotifierType(notifier, kADMUserChangedNotifier))
            Events().push_back(name_ + ".chosen");
        BaseADMEntry::Notify(notifier);
    }

private:
    std::string name_;
};

TEST_F(DialogManagerTest, EntriesBelongToTheirListAndReachTheirObjects)
{
    Probe palette;
    ADMDialogRef ref = palette.Create(nullptr, "Lists", 16100, 3, 0);
    auto* listControl = new Control(ref, "list", kADMListBoxType);
    ADMListRef list = ADMKit_Item()->GetList(listControl->GetItemRef());
    ASSERT_NE(nullptr, list);
    new Row(list, 0, "b");
    new Row(list, 0, "a");
    Row* c = new Row(list, 99, "c");  // past the end: appended
    auto* gone = new Row(list, 1, "gone");
    EXPECT_EQ(4, ADMKit_List()->NumberOfEntries(list));
    EXPECT_EQ(3, ADMKit_Entry()->GetIndex(c->GetEntryRef()));
    delete gone;
    EXPECT_EQ(3, ADMKit_List()->NumberOfEntries(list));
    EXPECT_EQ(2, ADMKit_Entry()->GetIndex(c->GetEntryRef()));
    EXPECT_EQ(list, c->GetListRef());

    AdmDialog* dialog = manager().DialogOf(ref);
    DialogDriver driver(manager(), dialog);
    AdmItem* listItem = driver.ItemByID(listControl->GetID());
    EXPECT_TRUE(driver.ChooseEntry(listItem, 1));
    EXPECT_EQ("b.chosen", Events().back());
    EXPECT_FALSE(driver.ChooseEntry(listItem, 3));
    EXPECT_EQ(1u, failures.size());

    // The palette's flyout menu: its resource entry is taken over.
    ADMListRef menu = ADMKit_Item()->GetList(palette.GetItem(kADMMenuItemID));
    ASSERT_EQ(0, ADMKit_List()->SetMenuID(menu, nullptr, 16112));
    new Row(ADMKit_List()->GetEntry(menu, 0), "menu");
    EXPECT_EQ(kADMNoSuchResourceError, ADMKit_List()->SetMenuID(menu, nullptr, 4711));

    Events().clear();
    palette.Destroy();
    EXPECT_EQ((std::vector<std::string>{"menu.deleted", "ok.deleted", "cancel.deleted", "a.deleted",
                                        "b.deleted", "c.deleted", "list.deleted"}),
              Events())
        << "entries go before their list's control";
}

}  // namespace

namespace {

// A control that draws and tracks itself on top of the dialog manager's
// defaults, as the toolkit's sliders and links do.
class Painter : public BaseADMItem {
public:
    Painter(ADMDialogRef dialog, const char* type)
        : BaseADMItem(dialog, kADMUniqueItemID, type, ADMRect{10, 10, 30, 90}, 0)
    {}
    void Draw(ADMDrawerRef drawer) override
    {
        BaseADMItem::Draw(drawer);
        const ADMDrawerSuite* drawing = ADMKit_Drawer();
        ADMRect bounds;
        drawing->GetBoundsRect(drawer, &bounds);
        drawing->SetADMColor(drawer, kADMRedColor);
        ADMPoint from = {0, static_cast<int16_t>(bounds.bottom - 1)};
        ADMPoint to = {static_cast<int16_t>(bounds.right - 1), static_cast<int16_t>(bounds.bottom - 1)};
        drawing->DrawLine(drawer, &from, &to);
        // "café" in the host encoding (MacRoman).
        ADMPoint at = {2, 12};
        drawing->DrawText(drawer, "caf\x8E", &at);
        textWidth = drawing->GetTextWidth(drawer, "caf\x8E");
        drawing->GetFontInfo(drawer, &font);
    }
    ASBoolean Track(ADMTrackerRef tracker) override
    {
        actions.push_back(ADMKit_Tracker()->GetAction(tracker));
        ADMKit_Tracker()->GetPoint(tracker, &lastPoint);
        return BaseADMItem::Track(tracker);
    }
    void Notify(ADMNotifierRef notifier) override
    {
        if (ADMKit_Notifier()->IsNotifierType(notifier, kADMUserChangedNotifier))
            ++userChanges;
    }
    std::vector<int32_t> actions;
    ADMPoint lastPoint = {0, 0};
    int userChanges = 0;
    int32_t textWidth = 0;
    ADMFontInfo font = {0, 0, 0, 0, 0};
};

TEST_F(DialogManagerTest, ValuesStayInTheirRanges)
{
    Probe palette;
    palette.Create(nullptr, "Values", 16100, 3, 0);
    const ADMItemSuite* items = ADMKit_Item();
    auto* slider = new Control(palette.GetDialogRef(), "slider", kADMSliderType);
    auto* edit = new Control(palette.GetDialogRef(), "edit", kADMTextEditType);
    auto* text = new Control(palette.GetDialogRef(), "text", kADMTextEditType);
    ADMItemRef s = slider->GetItemRef(), e = edit->GetItemRef();
    items->SetMinIntValue(s, 0);
    items->SetMaxIntValue(s, 10);
    struct IntCase {
        double set;
        int32_t got;
    } intCases[] = {{15, 10}, {-5, 0}, {3.6, 4}, {2.5, 3}};
    for (const IntCase& c : intCases) {
        items->SetFloatValue(s, static_cast<float>(c.set));
        EXPECT_EQ(c.got, items->GetIntValue(s)) << c.set;
    }
    items->SetMinFloatValue(e, -1);
    items->SetMaxFloatValue(e, 1);
    items->SetPrecision(e, 2);
    AdmDialog* dialog = manager().DialogOf(palette.GetDialogRef());
    DialogDriver driver(manager(), dialog);
    struct EditCase {
        const char* typed;
        float value;
        const char* shown;
    } editCases[] = {
        {"0.126", 0.126f, "0.13"}, {"5", 1, "1.00"}, {"-0.5 mm", -0.5f, "-0.50"}, {"none", -0.5f, "-0.50"}};
    for (const EditCase& c : editCases) {
        driver.EnterText(manager().ItemOf(e), c.typed);
        EXPECT_FLOAT_EQ(c.value, items->GetFloatValue(e)) << c.typed;
        EXPECT_EQ(c.shown, manager().ItemOf(e)->TextUtf8()) << c.typed;
    }
    driver.EnterText(manager().ItemOf(text->GetItemRef()), "free text");
    EXPECT_EQ("free text", manager().ItemOf(text->GetItemRef())->TextUtf8()) << "not a number field";
    items->SetBooleanValue(e, true);
    EXPECT_TRUE(items->GetBooleanValue(e));
    items->Invalidate(s);
    EXPECT_EQ(1, manager().ItemOf(s)->invalidations);
    palette.Destroy();
}

TEST_F(DialogManagerTest, TheKitReachesDrawAndTrackOverrides)
{
    Probe palette;
    palette.Create(nullptr, "Paint", 16100, 3, 0);
    auto* painter = new Painter(palette.GetDialogRef(), kADMTextCheckBoxType);
    AdmItem* item = manager().ItemOf(painter->GetItemRef());
    standin::Raster picture = manager().DrawItem(item);
    const std::vector<standin::DrawRecord>& records = manager().DrawRecords();
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(standin::DrawRecord::kDefault, records[0].kind) << "the base Draw asks for the default";
    EXPECT_EQ(standin::DrawRecord::kLine, records[1].kind);
    EXPECT_EQ("caf\xC3\xA9", records[2].text) << "host text converted back";
    EXPECT_EQ(4 * 7, painter->textWidth);
    EXPECT_EQ(16, painter->font.height) << "the dialog font's line";
    EXPECT_EQ(painter->font.height, painter->font.ascent + painter->font.descent);
    EXPECT_EQ(7, painter->font.maxWidth) << "its fixed advance";
    EXPECT_EQ(0xFF0000u, picture.At(0, 19));
    EXPECT_EQ(0xFF0000u, picture.At(79, 19));
    EXPECT_NE(0xFF0000u, picture.At(40, 18));

    DialogDriver driver(manager(), manager().DialogOf(palette.GetDialogRef()));
    EXPECT_TRUE(driver.MouseClick(item));
    EXPECT_EQ(std::vector<int32_t>{kADMButtonDownAction}, painter->actions);
    EXPECT_EQ(40, painter->lastPoint.h);
    EXPECT_EQ(10, painter->lastPoint.v);
    EXPECT_EQ(1, item->value) << "the default tracking toggled the check box";
    EXPECT_EQ(1, painter->userChanges);
    EXPECT_FALSE(driver.Track(item, kADMButtonUpAction, ADMPoint{1, 1}));
    EXPECT_EQ(1, painter->userChanges);
    EXPECT_EQ(1, item->value);

    // Outside a drawing or a tracking, drawers and trackers are refused.
    EXPECT_EQ(nullptr, manager().DrawerOf(nullptr));
    palette.Destroy();
}

// A control that draws one text at a point over a white picture, as the 3D
// view draws its caption.
class Captioned : public BaseADMItem {
public:
    Captioned(ADMDialogRef dialog, const char* text)
        : BaseADMItem(dialog, kADMUniqueItemID, "ADM User Type", ADMRect{0, 0, 20, 400}, 0), text(text)
    {}
    void Draw(ADMDrawerRef drawer) override
    {
        const ADMDrawerSuite* drawing = ADMKit_Drawer();
        const ADMRGBColor white = {0xFFFF, 0xFFFF, 0xFFFF}, black = {0, 0, 0};
        drawing->SetRGBColor(drawer, &white);
        const ADMRect all = {0, 0, 20, 400};
        drawing->FillRect(drawer, &all);
        drawing->SetRGBColor(drawer, &black);
        const ADMPoint baseline = {5, 15};
        drawing->DrawText(drawer, text, &baseline);
        width = drawing->GetTextWidth(drawer, text);
    }
    const char* text;
    int32_t width = 0;
};

// Text drawn at a point is spaced as the font spaces it: the picture is the
// one cairo's own text layout makes of it in the dialog font (DejaVu Sans,
// 11 pixels), letter for letter, where the text fits the width it is
// measured by; a text wider than that is pressed together evenly into it.
TEST_F(DialogManagerTest, TextDrawnAtAPointKeepsTheFontsSpacing)
{
    Probe palette;
    palette.Create(nullptr, "Caption", 16100, 3, 0);
    for (const char* text : {"Double click a panel to display it in the document window", "illicit lilt",
                             "WWW MMM mmm"}) {
        SCOPED_TRACE(text);
        auto* captioned = new Captioned(palette.GetDialogRef(), text);
        const standin::Raster picture = manager().DrawItem(manager().ItemOf(captioned->GetItemRef()));
        ASSERT_EQ(400, picture.width);

        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 20);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 11);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, text, &extents);
        const bool fits = extents.x_advance <= captioned->width;
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, 5, 15);
        cairo_show_text(cr, text);
        cairo_surface_flush(surface);

        // Columns holding ink: the drawn text's against cairo's.
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        int lastInk = 0, differing = 0;
        for (int x = 0; x < 400; ++x) {
            bool inked = false, expected = false;
            for (int y = 0; y < 20; ++y) {
                inked = inked || (picture.At(x, y) & 0xFF) < 128;
                const uint32_t rgb = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride)[x];
                expected = expected || (rgb & 0xFF) < 128;
            }
            differing += inked != expected;
            if (inked)
                lastInk = x;
        }
        if (fits)
            EXPECT_EQ(0, differing) << "columns where the ink differs from cairo's layout";
        else
            EXPECT_GT(differing, 0);
        EXPECT_LE(lastInk, 5 + captioned->width) << "within the width it was measured by";
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    palette.Destroy();
}

TEST_F(DialogManagerTest, DefaultTrackingByType)
{
    Probe palette;
    palette.Create(nullptr, "Clicks", 16100, 3, 0);
    AdmDialog* dialog = manager().DialogOf(palette.GetDialogRef());
    DialogDriver driver(manager(), dialog);
    struct Case {
        const char* type;
        bool reports;
        double valueAfterTwo;
    } cases[] = {{kADMTextCheckBoxType, true, 0},   {kADMTextRadioButtonType, true, 1},
                 {kADMTextPushButtonType, true, 0}, {kADMTextStaticType, true, 0},
                 {kADMFrameType, false, 0},         {kADMTextEditType, false, 0}};
    for (const Case& c : cases) {
        auto* control = new Control(palette.GetDialogRef(), c.type, c.type);
        AdmItem* item = manager().ItemOf(control->GetItemRef());
        Events().clear();
        EXPECT_EQ(c.reports, driver.MouseClick(item)) << c.type;
        EXPECT_EQ(c.reports, driver.MouseClick(item)) << c.type;
        EXPECT_EQ(c.reports ? 2u : 0u, Events().size()) << c.type;
        EXPECT_EQ(c.valueAfterTwo, item->value) << c.type;
    }
    // A slider moves to the point: its track runs 5 pixels inside each end
    // (here 70 pixels for 101 positions: 35 of 69 steps is 50.7).
    auto* slider = new Control(palette.GetDialogRef(), "slider", kADMSliderType);
    AdmItem* item = manager().ItemOf(slider->GetItemRef());
    manager().SetIntRange(item, 0, 100);
    for (auto [x, value] : std::vector<std::pair<int16_t, double>>{{5, 0}, {74, 100}, {40, 51}, {0, 0}}) {
        driver.Track(item, kADMButtonDownAction, ADMPoint{x, 4});
        EXPECT_EQ(value, item->value) << "at " << x;
    }
    palette.Destroy();
}

TEST_F(DialogManagerTest, EntriesAreSelectedActivatedAndTracked)
{
    Probe palette;
    palette.Create(nullptr, "Entries", 16100, 3, 0);
    const ADMListSuite* lists = ADMKit_List();
    const ADMEntrySuite* entries = ADMKit_Entry();
    auto* single = new Control(palette.GetDialogRef(), "single", kADMListBoxType);
    auto* multi = new Control(palette.GetDialogRef(), "multi", kADMListBoxType);
    multi->SetItemStyle(1);
    ADMListRef singleList = ADMKit_Item()->GetList(single->GetItemRef());
    ADMListRef multiList = ADMKit_Item()->GetList(multi->GetItemRef());
    EXPECT_EQ(single->GetItemRef(), lists->GetItem(singleList));
    std::vector<Row*> rows, multiRows;
    for (int i = 0; i < 3; ++i) {
        rows.push_back(new Row(singleList, i, ("s" + std::to_string(i)).c_str()));
        multiRows.push_back(new Row(multiList, i, ("m" + std::to_string(i)).c_str()));
    }
    EXPECT_EQ(nullptr, lists->GetActiveEntry(singleList));
    entries->Select(rows[2]->GetEntryRef(), true);
    EXPECT_EQ(rows[2]->GetEntryRef(), lists->GetActiveEntry(singleList));
    entries->Select(rows[2]->GetEntryRef(), false);
    EXPECT_EQ(nullptr, lists->GetActiveEntry(singleList)) << "deselecting the active entry";

    AdmDialog* dialog = manager().DialogOf(palette.GetDialogRef());
    DialogDriver driver(manager(), dialog);
    AdmItem* singleItem = manager().ItemOf(single->GetItemRef());
    AdmItem* multiItem = manager().ItemOf(multi->GetItemRef());
    Events().clear();
    driver.DoubleClickEntry(singleItem, 1);
    driver.DoubleClickEntry(singleItem, 0);
    EXPECT_EQ((std::vector<std::string>{"s1.chosen", "s0.chosen"}), Events());
    EXPECT_EQ(1, lists->NumberOfSelectedEntries(singleList)) << "a click selects alone";
    EXPECT_EQ(rows[0]->GetEntryRef(), lists->IndexSelectedEntry(singleList, 0));
    driver.DoubleClickEntry(multiItem, 2);
    driver.DoubleClickEntry(multiItem, 0);
    driver.DoubleClickEntry(multiItem, 1);
    driver.DoubleClickEntry(multiItem, 2);  // a second click takes it out again
    EXPECT_EQ(2, lists->NumberOfSelectedEntries(multiList));
    EXPECT_EQ(multiRows[0]->GetEntryRef(), lists->IndexSelectedEntry(multiList, 0));
    EXPECT_EQ(multiRows[1]->GetEntryRef(), lists->IndexSelectedEntry(multiList, 1));
    EXPECT_EQ(nullptr, lists->IndexSelectedEntry(multiList, 2));
    EXPECT_EQ(multiRows[2]->GetEntryRef(), lists->GetActiveEntry(multiList));

    entries->SetID(rows[1]->GetEntryRef(), 7);
    entries->SetSeparator(rows[1]->GetEntryRef(), true);
    EXPECT_EQ(7, entries->GetID(rows[1]->GetEntryRef()));
    EXPECT_TRUE(entries->IsSeparator(rows[1]->GetEntryRef()));
    const ASUnicode text[] = {'a', 0xD83D, 0xDCE6, 0};
    entries->SetTextW(rows[1]->GetEntryRef(), text);
    ASUnicode back[3] = {9, 9, 9};
    entries->GetTextW(rows[1]->GetEntryRef(), back, 3);
    EXPECT_EQ((std::vector<ASUnicode>{'a', 0, 9}), std::vector<ASUnicode>(back, back + 3))
        << "never half a surrogate pair";
    delete rows[0];
    EXPECT_EQ(nullptr, lists->GetActiveEntry(singleList)) << "the active entry went";
    palette.Destroy();
}

TEST_F(DialogManagerTest, APalettesFlyoutIsDrawnOpenBesideIt)
{
    Probe palette;
    ADMDialogRef ref = palette.Create(nullptr, "Flyout", 16100, 3, 0);
    AdmDialog* dialog = manager().DialogOf(ref);
    standin::Raster closed, open;
    std::string error;
    ASSERT_TRUE(manager().DrawDialog(dialog, &closed, &error)) << error;
    EXPECT_EQ(dialog->Width(), closed.width) << "an empty menu stays closed";
    ADMListRef menu = ADMKit_Item()->GetList(palette.GetItem(kADMMenuItemID));
    ASSERT_EQ(0, ADMKit_List()->SetMenuID(menu, nullptr, 16112));
    ASSERT_TRUE(manager().DrawDialog(dialog, &open, &error)) << error;
    EXPECT_GT(open.width, dialog->Width() + 4);
    EXPECT_EQ(0xFFFFFFu, open.At(dialog->Width() + 10, 5)) << "the open menu";
    palette.ok->Show(false);
    manager().DrawDialog(dialog, &open, &error);
    for (const standin::DrawRecord& record : manager().DrawRecords())
        EXPECT_NE(palette.ok->GetID(), record.itemID) << "a hidden item is not drawn";
    palette.Destroy();
}

}  // namespace

namespace {

TEST_F(DialogManagerTest, TheListEntrySuiteIsServedAsAReservedTable)
{
    const void* suite = nullptr;
    EXPECT_EQ(0, host.AcquireSuite("ADM List Entry Suite", 4, &suite));
    ASSERT_NE(nullptr, suite);
    EXPECT_EQ(nullptr, *static_cast<void* const*>(suite)) << "no call of it is served yet";
}

}  // namespace
