// Images, frames, mouse drags and redraws of the headless dialog manager,
// driven through the stand-in host's suites as a plug-in's kit uses them: an
// item that renders into an image's memory and draws it, turns drags into
// gestures and asks to be drawn again when its picture changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/admkit/BaseADMDialog.h"
#include "platform/admkit/BaseADMItem.h"
#include "platform/dialogs/dialogdriver.h"
#include "platform/host/admhost.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"

namespace {

using standin::AdmDialog;
using standin::AdmItem;
using standin::DialogDriver;
using standin::DrawRecord;
using standin::Raster;

// A control of the plug-in's own type: its drawing and tracking are what the
// test hands it.
class Canvas : public BaseADMItem {
public:
    Canvas(ADMDialogRef dialog, ADMRect bounds)
        : BaseADMItem(dialog, kADMUniqueItemID, "ADM User Type", bounds, 0)
    {}
    void Draw(ADMDrawerRef drawer) override
    {
        ++draws;
        if (paint)
            paint(drawer);
    }
    ASBoolean Track(ADMTrackerRef tracker) override
    {
        return track ? track(tracker) : BaseADMItem::Track(tracker);
    }
    void Notify(ADMNotifierRef notifier) override
    {
        if (ADMKit_Notifier()->IsNotifierType(notifier, kADMUserChangedNotifier))
            log.push_back("changed");
        BaseADMItem::Notify(notifier);
    }
    AdmItem* Record() const { return standin::CurrentDialogs()->ItemOf(GetItemRef()); }

    std::function<void(ADMDrawerRef)> paint;
    std::function<ASBoolean(ADMTrackerRef)> track;
    int draws = 0;
    std::vector<std::string> log;
};

// One mouse event as a track procedure read it through the tracker suite.
struct Event {
    int32_t action;
    int16_t h, v;
    uint32_t modifiers;
    bool operator==(const Event& o) const
    {
        return action == o.action && h == o.h && v == o.v && modifiers == o.modifiers;
    }
};

std::ostream& operator<<(std::ostream& out, const Event& e)
{
    return out << "{" << e.action << " at " << e.h << "," << e.v << " mods 0x" << std::hex << e.modifiers
               << std::dec << "}";
}

Event Read(ADMTrackerRef tracker)
{
    const ADMTrackerSuite* t = ADMKit_Tracker();
    ADMPoint p = {-1, -1};
    t->GetPoint(tracker, &p);
    return {t->GetAction(tracker), p.h, p.v, t->GetModifiers(tracker)};
}

const void* sImageSuiteSlots[11];

class ImagesAndTrackingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::pair<const char*, int32_t> suites[] = {
            {kADMBasicSuite, 8},  {kADMDialogSuite, 10},  {kADMDialogGroupSuite, 3}, {kADMEntrySuite, 6},
            {kADMDrawerSuite, 7}, {kADMIconSuite, 2},     {kADMImageSuite, 2},       {kADMItemSuite, 9},
            {kADMListSuite, 4},   {kADMNotifierSuite, 2}, {kADMTrackerSuite, 2}};
        for (size_t i = 0; i < 11; ++i) {
            ASSERT_EQ(0, host.AcquireSuite(suites[i].first, suites[i].second, &sImageSuiteSlots[i]));
            ASSERT_TRUE(ADMKit_BindSuite(suites[i].first, &sImageSuiteSlots[i]));
        }
        manager().SetFailureHandler([this](const std::string& what) { failures.push_back(what); });
        palette.Create(nullptr, "Canvas", 16100, 3, 0);
        ASSERT_NE(nullptr, palette.GetDialogRef());
        dialog = manager().DialogOf(palette.GetDialogRef());
    }
    void TearDown() override
    {
        palette.Destroy();
        for (const void*& slot : sImageSuiteSlots)
            slot = nullptr;
    }
    standin::DialogManager& manager() { return standin::Dialogs(host); }

    standin::Host host;
    BaseADMDialog palette;
    AdmDialog* dialog = nullptr;
    std::vector<std::string> failures;
};

// Every pixel of the image gets its own colour from its position, and an
// alpha unlike any colour byte; the bytes past each row's last pixel get a
// colour of their own, so that a reader that ignores the row length or the
// byte order shows the wrong colours.
constexpr uint8_t kAlpha = 0x5A;
constexpr uint8_t kPadding = 0xEE;

uint32_t PatternAt(int x, int y)
{
    return uint32_t(20 + 30 * x) << 16 | uint32_t(15 + 40 * y) << 8 | 0xC8;
}

void FillPattern(ADMImageRef image)
{
    const ADMImageSuite* images = ADMKit_Image();
    int32_t w = images->GetWidth(image), h = images->GetHeight(image), rowBytes = images->GetRowBytes(image);
    uint8_t* base = images->GetBaseAddress(image);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = base + size_t(y) * rowBytes;
        for (int x = 0; x < rowBytes; ++x)
            row[x] = kPadding;
        for (int x = 0; x < w; ++x) {
            uint32_t rgb = PatternAt(x, y);
            row[4 * x] = kAlpha;
            row[4 * x + 1] = uint8_t(rgb >> 16);
            row[4 * x + 2] = uint8_t(rgb >> 8);
            row[4 * x + 3] = uint8_t(rgb);
        }
    }
}

TEST_F(ImagesAndTrackingTest, ImagesHaveTheirSizeAlignedRowsAndClearedMemory)
{
    const ADMImageSuite* images = ADMKit_Image();
    struct Case {
        int32_t width, height, rowBytes;
    } cases[] = {{1, 1, 16}, {4, 3, 16}, {5, 2, 32}, {7, 9, 32}, {100, 100, 400}, {101, 1, 416}};
    for (const Case& c : cases) {
        ADMImageRef image = images->Create(c.width, c.height, 0);
        ASSERT_NE(nullptr, image) << c.width << " x " << c.height;
        EXPECT_EQ(c.width, images->GetWidth(image));
        EXPECT_EQ(c.height, images->GetHeight(image));
        EXPECT_EQ(c.rowBytes, images->GetRowBytes(image)) << c.width << " x " << c.height;
        const uint8_t* base = images->GetBaseAddress(image);
        ASSERT_NE(nullptr, base);
        size_t nonZero = 0;
        for (size_t i = 0; i < size_t(c.rowBytes) * c.height; ++i)
            nonZero += base[i] != 0;
        EXPECT_EQ(0u, nonZero) << "a new image is cleared, padding included";
        images->Destroy(image);
        EXPECT_EQ(0, images->GetWidth(image)) << "a destroyed image is unknown";
        EXPECT_EQ(nullptr, images->GetBaseAddress(image));
    }
    EXPECT_EQ(0u, manager().ImageCount());

    struct Bad {
        int32_t width, height;
    } bad[] = {{0, 10}, {10, 0}, {-4, 4}, {4, -4}, {INT32_MAX, 1}, {1 << 14, 1 << 14}};
    for (const Bad& b : bad)
        EXPECT_EQ(nullptr, images->Create(b.width, b.height, 0)) << b.width << " x " << b.height;
    EXPECT_EQ(0u, manager().ImageCount());

    // A failure the test asks for, then creation works again.
    host.FailCall("Create", 1, 1);
    EXPECT_EQ(nullptr, images->Create(8, 8, 0));
    ADMImageRef image = images->Create(8, 8, 0);
    EXPECT_NE(nullptr, image);
    EXPECT_EQ(1u, manager().ImageCount());
    images->Destroy(image);
    images->Destroy(image);  // twice: the second does nothing
    EXPECT_EQ(0u, manager().ImageCount());
}

// What the 3D view does each time it is drawn: its image at its top left
// corner, then a black frame around the whole control.
TEST_F(ImagesAndTrackingTest, AnImageAndAFrameDrawnByAnItemShowInThePngAtItsPlace)
{
    testsupport::TempDir dir;
    const ADMImageSuite* images = ADMKit_Image();
    const ADMRect bounds = {20, 30, 29, 41};  // 11 × 9 at (30, 20)
    ADMImageRef image = images->Create(7, 5, 0);
    ASSERT_NE(nullptr, image);
    FillPattern(image);
    auto* view = new Canvas(palette.GetDialogRef(), bounds);
    view->paint = [&](ADMDrawerRef drawer) {
        const ADMDrawerSuite* d = ADMKit_Drawer();
        ADMPoint corner = {1, 1};
        d->DrawADMImage(drawer, image, &corner);
        ADMRect whole;
        d->GetBoundsRect(drawer, &whole);
        d->SetADMColor(drawer, kADMBlackColor);
        d->FrameRect(drawer, &whole);
    };
    std::string path = dir.file("view.png"), error;
    ASSERT_TRUE(manager().DrawToPng(dialog, path, &error)) << error;
    testsupport::imagecompare::Pixels png;
    ASSERT_TRUE(testsupport::imagecompare::ReadPng(path, &png));
    auto at = [&](int x, int y) { return png.rgb[size_t(y) * png.width + x]; };

    int wrong = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            wrong += at(31 + x, 21 + y) != PatternAt(x, y);
    EXPECT_EQ(0, wrong) << "pixels of the image that are not its colours (first at 31, 21: 0x" << std::hex
                        << at(31, 21) << ")";
    // The frame: every pixel of the control's outer ring, nothing inside it
    // but the image and the item's untouched face.
    for (int x = 30; x < 41; ++x) {
        EXPECT_EQ(0x000000u, at(x, 20)) << x;
        EXPECT_EQ(0x000000u, at(x, 28)) << x;
    }
    for (int y = 20; y < 29; ++y) {
        EXPECT_EQ(0x000000u, at(30, y)) << y;
        EXPECT_EQ(0x000000u, at(40, y)) << y;
    }
    uint32_t face = at(5, 50);
    EXPECT_EQ(face, at(38, 21)) << "right of the image: the dialog's face, not the padding";
    EXPECT_EQ(face, at(31, 26)) << "below the image";
    EXPECT_EQ(face, at(29, 24)) << "outside the control";
    EXPECT_EQ(face, at(41, 24)) << "outside the control";

    const std::vector<DrawRecord>& records = manager().DrawRecords();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(DrawRecord::kImage, records[0].kind);
    EXPECT_EQ((std::vector<int16_t>{1, 1, 6, 8}),
              (std::vector<int16_t>{records[0].rect.top, records[0].rect.left, records[0].rect.bottom,
                                    records[0].rect.right}));
    EXPECT_EQ(DrawRecord::kFrame, records[1].kind);
    EXPECT_EQ(11, records[1].rect.right);
    images->Destroy(image);
}

TEST_F(ImagesAndTrackingTest, ImagesAreClippedToTheItemAndFramesToTheirRectangle)
{
    const ADMImageSuite* images = ADMKit_Image();
    ADMImageRef image = images->Create(6, 6, 0);
    FillPattern(image);
    auto* view = new Canvas(palette.GetDialogRef(), ADMRect{10, 10, 14, 14});
    auto* blank = new Canvas(palette.GetDialogRef(), ADMRect{20, 20, 24, 24});
    const uint32_t face = manager().DrawItem(blank->Record()).At(0, 0);
    ASSERT_NE(PatternAt(0, 0), face);
    struct Case {
        ADMPoint corner;
    } cases[] = {{{-2, -3}}, {{2, 1}}, {{0, 0}}};
    for (const Case& c : cases) {
        view->paint = [&](ADMDrawerRef drawer) { ADMKit_Drawer()->DrawADMImage(drawer, image, &c.corner); };
        Raster item = manager().DrawItem(view->Record());
        ASSERT_EQ(4, item.width);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                int ix = x - c.corner.h, iy = y - c.corner.v;
                bool inImage = ix >= 0 && iy >= 0 && ix < 6 && iy < 6;
                if (inImage)
                    EXPECT_EQ(PatternAt(ix, iy), item.At(x, y)) << x << "," << y;
                else
                    EXPECT_EQ(face, item.At(x, y)) << x << "," << y;
            }
    }

    // Frames of a few shapes: the outer ring in the current colour, only.
    struct Frame {
        ADMRect rect;
        int ringPixels;
    } frames[] = {
        {{1, 1, 5, 6}, 14}, {{0, 0, 1, 8}, 8}, {{2, 3, 3, 4}, 1}, {{2, 2, 2, 6}, 0}, {{4, 4, 2, 2}, 0}};
    auto* framed = new Canvas(palette.GetDialogRef(), ADMRect{40, 40, 50, 50});
    for (const Frame& f : frames) {
        framed->paint = [&](ADMDrawerRef drawer) {
            ADMRGBColor red = {0xFFFF, 0, 0};
            ADMKit_Drawer()->SetRGBColor(drawer, &red);
            ADMKit_Drawer()->FrameRect(drawer, &f.rect);
        };
        Raster item = manager().DrawItem(framed->Record());
        int red = 0, misplaced = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                if (item.At(x, y) != 0xFF0000u)
                    continue;
                ++red;
                bool onRing =
                    x >= f.rect.left && x < f.rect.right && y >= f.rect.top && y < f.rect.bottom &&
                    (x == f.rect.left || x == f.rect.right - 1 || y == f.rect.top || y == f.rect.bottom - 1);
                misplaced += !onRing;
            }
        EXPECT_EQ(f.ringPixels, red) << f.rect.left << "," << f.rect.top << " " << f.rect.right << ","
                                     << f.rect.bottom;
        EXPECT_EQ(0, misplaced);
    }
    images->Destroy(image);
}

TEST_F(ImagesAndTrackingTest, ADragReachesTheTrackProcedurePressMovesAndReleaseInOrder)
{
    auto* view = new Canvas(palette.GetDialogRef(), ADMRect{10, 10, 110, 110});
    std::vector<Event> events;
    view->track = [&](ADMTrackerRef tracker) {
        events.push_back(Read(tracker));
        view->log.push_back("track");
        return ASBoolean(events.back().action == kADMButtonUpAction);  // a release completes a change
    };
    DialogDriver driver(manager(), dialog);
    const uint32_t keys = kADMOptionKeyModifier | kADMShiftKeyModifier;
    const uint32_t dbl = kADMDoubleClickModifier;
    struct Case {
        const char* what;
        std::vector<ADMPoint> points;
        uint32_t modifiers;
        bool doubleClick;
        std::vector<Event> expected;
    } cases[] = {
        {"drag",
         {{10, 10}, {12, 11}, {50, 90}},
         keys,
         false,
         {{2, 10, 10, keys}, {1, 12, 11, keys}, {1, 50, 90, keys}, {-2, 50, 90, keys}}},
        {"click in place", {{3, 4}}, 0, false, {{2, 3, 4, 0}, {-2, 3, 4, 0}}},
        {"outside the item",
         {{5, 5}, {-20, 300}},
         kADMCommandKeyModifier,
         false,
         {{2, 5, 5, 0x40}, {1, -20, 300, 0x40}, {-2, -20, 300, 0x40}}},
        {"second click of a double click, dragged",
         {{7, 7}, {30, 7}},
         0,
         true,
         {{2, 7, 7, dbl}, {1, 30, 7, dbl}, {-2, 30, 7, dbl}}},
    };
    for (const Case& c : cases) {
        events.clear();
        view->log.clear();
        EXPECT_TRUE(driver.Drag(view->Record(), c.points, c.modifiers, c.doubleClick)) << c.what;
        EXPECT_EQ(c.expected, events) << c.what;
        std::vector<std::string> log(c.expected.size(), "track");
        log.push_back("changed");
        EXPECT_EQ(log, view->log) << c.what << ": the change is notified after the release, once";
    }

    events.clear();
    EXPECT_TRUE(driver.DoubleClick(view->Record(), ADMPoint{8, 9}, kADMShiftKeyModifier));
    EXPECT_EQ((std::vector<Event>{{2, 8, 9, 0x20}, {-2, 8, 9, 0x20}, {2, 8, 9, 0x820}, {-2, 8, 9, 0x820}}),
              events);

    // No points, a disabled item, an item of another dialog: refused.
    events.clear();
    EXPECT_FALSE(driver.Drag(view->Record(), {}));
    view->Enable(false);
    EXPECT_FALSE(driver.Drag(view->Record(), {{1, 1}}));
    view->Enable(true);
    EXPECT_FALSE(driver.Drag(nullptr, {{1, 1}}));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(3u, failures.size());
}

// The 3D view detaches its track procedure while its gestures run, so that
// an event those gestures cause does not reach it again, and attaches it
// again before the default tracking.
TEST_F(ImagesAndTrackingTest, ADetachedTrackProcedureGetsNoEventsUntilAttachedAgain)
{
    auto* view = new Canvas(palette.GetDialogRef(), ADMRect{0, 0, 50, 50});
    const ADMItemSuite* items = ADMKit_Item();
    ADMItemRef ref = view->GetItemRef();
    DialogDriver driver(manager(), dialog);
    std::vector<int32_t> seen;
    view->track = [&](ADMTrackerRef tracker) {
        seen.push_back(Read(tracker).action);
        return ASBoolean(false);
    };

    ADMItemTrackProc proc = items->GetTrackProc(ref);
    ASSERT_NE(nullptr, proc) << "the kit set one";
    items->SetTrackProc(ref, nullptr);
    EXPECT_EQ(nullptr, items->GetTrackProc(ref));
    EXPECT_TRUE(driver.Drag(view->Record(), {{1, 1}, {9, 9}}));
    EXPECT_TRUE(seen.empty()) << "the default tracking had the events";
    items->SetTrackProc(ref, proc);
    EXPECT_TRUE(driver.Drag(view->Record(), {{1, 1}, {9, 9}}));
    EXPECT_EQ((std::vector<int32_t>{2, 1, -2}), seen);

    // Detached inside the procedure: a nested event goes to the default
    // tracking, the next event of the drag to the procedure again.
    seen.clear();
    int nested = 0;
    view->track = [&](ADMTrackerRef tracker) {
        Event e = Read(tracker);
        seen.push_back(e.action);
        if (e.action == kADMMouseMovedDownAction && nested++ == 0) {
            ADMItemTrackProc mine = items->GetTrackProc(ref);
            items->SetTrackProc(ref, nullptr);
            driver.Track(view->Record(), kADMButtonDownAction, ADMPoint{2, 2});
            items->SetTrackProc(ref, mine);
        }
        return items->DefaultTrack(ref, tracker);
    };
    EXPECT_TRUE(driver.Drag(view->Record(), {{1, 1}, {5, 5}, {9, 9}}));
    EXPECT_EQ((std::vector<int32_t>{2, 1, 1, -2}), seen);
}

TEST_F(ImagesAndTrackingTest, AnItemClosedByADragEndsTheDrag)
{
    auto* view = new Canvas(palette.GetDialogRef(), ADMRect{0, 0, 50, 50});
    int events = 0;
    view->track = [&](ADMTrackerRef tracker) {
        ++events;
        if (Read(tracker).action == kADMMouseMovedDownAction)
            delete view;  // destroys its item
        return ASBoolean(false);
    };
    AdmItem* item = view->Record();
    DialogDriver driver(manager(), dialog);
    EXPECT_TRUE(driver.Drag(item, {{1, 1}, {5, 5}, {9, 9}}));
    EXPECT_EQ(2, events);
    EXPECT_EQ(nullptr, manager().ItemOf(standin::DialogManager::RefOf(item)));
}

// Two controls side by side and a third inside a frame; each paints itself
// in the colour it holds.
TEST_F(ImagesAndTrackingTest, AnInvalidatedItemIsDrawnAgainAtTheNextUpdate)
{
    const ADMItemSuite* items = ADMKit_Item();
    auto solid = [](Canvas* c, uint32_t* rgb) {
        c->paint = [rgb](ADMDrawerRef drawer) {
            ADMRGBColor colour = {uint16_t((*rgb >> 16 & 0xFF) * 257), uint16_t((*rgb >> 8 & 0xFF) * 257),
                                  uint16_t((*rgb & 0xFF) * 257)};
            ADMRect r;
            ADMKit_Drawer()->GetBoundsRect(drawer, &r);
            ADMKit_Drawer()->SetRGBColor(drawer, &colour);
            ADMKit_Drawer()->FillRect(drawer, &r);
        };
    };
    uint32_t leftColour = 0xFF0000, rightColour = 0x00FF00, innerColour = 0x0000FF;
    auto* left = new Canvas(palette.GetDialogRef(), ADMRect{10, 10, 30, 30});
    auto* right = new Canvas(palette.GetDialogRef(), ADMRect{10, 40, 30, 60});
    auto* frame = new Canvas(palette.GetDialogRef(), ADMRect{40, 10, 90, 100});
    auto* inner = new Canvas(palette.GetDialogRef(), ADMRect{50, 20, 60, 30});
    solid(left, &leftColour);
    solid(right, &rightColour);
    solid(inner, &innerColour);
    frame->paint = [](ADMDrawerRef drawer) {
        ADMRect r;
        ADMKit_Drawer()->GetBoundsRect(drawer, &r);
        ADMKit_Drawer()->SetADMColor(drawer, kADMBlackColor);
        ADMKit_Drawer()->FrameRect(drawer, &r);
    };
    DialogDriver driver(manager(), dialog);
    Raster screen;
    EXPECT_EQ(4, driver.Update(&screen)) << "the first update draws the whole dialog";
    EXPECT_EQ(0xFF0000u, screen.At(15, 15));
    EXPECT_EQ(0, driver.Update(&screen)) << "nothing asked to be drawn";

    leftColour = 0xFFFF00;
    rightColour = 0xFF00FF;
    EXPECT_EQ(0, driver.Update(&screen));
    EXPECT_EQ(0xFF0000u, screen.At(15, 15)) << "not invalidated: the person still sees the old picture";
    items->Invalidate(left->GetItemRef());
    EXPECT_EQ(1, driver.Update(&screen));
    EXPECT_EQ(0xFFFF00u, screen.At(15, 15));
    EXPECT_EQ(0x00FF00u, screen.At(45, 15)) << "the other control was left as it was";
    EXPECT_EQ((std::vector<int>{2, 1, 1, 1}),
              (std::vector<int>{left->draws, right->draws, frame->draws, inner->draws}));
    ASSERT_FALSE(manager().DrawRecords().empty());
    EXPECT_EQ(left->GetID(), manager().DrawRecords().front().itemID) << "the records are this update's";

    // Invalidating the frame draws what lies inside it too, in order.
    innerColour = 0x00FFFF;
    items->Invalidate(frame->GetItemRef());
    EXPECT_EQ(2, driver.Update(&screen));
    EXPECT_EQ(0x000000u, screen.At(10, 40));
    EXPECT_EQ(0x00FFFFu, screen.At(25, 55));

    // A control that asks again while it is drawn (the 3D view after a
    // size change) is drawn again at the following update, and then rests.
    int asks = 1;
    right->paint = [&, base = right->paint](ADMDrawerRef drawer) {
        base(drawer);
        if (asks-- > 0)
            items->Invalidate(right->GetItemRef());
    };
    items->Invalidate(right->GetItemRef());
    EXPECT_EQ(1, driver.Update(&screen));
    EXPECT_EQ(0xFF00FFu, screen.At(45, 15));
    EXPECT_EQ(1, driver.Update(&screen));
    EXPECT_EQ(0, driver.Update(&screen));

    // Hiding, moving and destroying controls: the areas they leave show the
    // face at the next update, a moved control is drawn at its new place.
    const uint32_t face = screen.At(5, 95);
    left->Show(false);
    items->Invalidate(left->GetItemRef());
    EXPECT_EQ(0, driver.Update(&screen)) << "a hidden control is not drawn";
    EXPECT_EQ(face, screen.At(15, 15));
    const ADMRect moved = {60, 120, 80, 140};
    right->SetBoundsRect(moved);
    EXPECT_EQ(1, driver.Update(&screen));
    EXPECT_EQ(face, screen.At(45, 15));
    EXPECT_EQ(0xFF00FFu, screen.At(125, 65));
    delete inner;
    EXPECT_EQ(1, driver.Update(&screen)) << "the frame around it";
    EXPECT_EQ(face, screen.At(25, 55));
    EXPECT_EQ(0x000000u, screen.At(10, 40));

    // A full drawing clears what is pending.
    items->Invalidate(right->GetItemRef());
    ASSERT_TRUE(manager().DrawDialog(dialog, nullptr, nullptr));
    EXPECT_EQ(0, driver.Update(&screen));
    EXPECT_EQ(0xFF00FFu, screen.At(125, 65));
}

// Whatever was invalidated, an update leaves the picture a full drawing
// makes: here with an open flyout menu beside the palette and a control
// reaching under it.
TEST_F(ImagesAndTrackingTest, AnUpdateEndsWithThePictureOfAFullDrawing)
{
    AdmItem* menu = manager().FindItem(dialog, kADMMenuItemID);
    ASSERT_NE(nullptr, menu);
    manager().SetEntries(menu->list.get(), {"First", "Second"});
    uint32_t colours[] = {0x804020, 0x208040};
    Canvas* items[] = {new Canvas(palette.GetDialogRef(), ADMRect{5, 150, 40, 260}),
                       new Canvas(palette.GetDialogRef(), ADMRect{30, 20, 70, 60})};
    for (int i = 0; i < 2; ++i)
        items[i]->paint = [&colours, i](ADMDrawerRef drawer) {
            uint32_t rgb = colours[i];
            ADMRGBColor colour = {uint16_t((rgb >> 16 & 0xFF) * 257), uint16_t((rgb >> 8 & 0xFF) * 257),
                                  uint16_t((rgb & 0xFF) * 257)};
            ADMRect r;
            ADMKit_Drawer()->GetBoundsRect(drawer, &r);
            ADMKit_Drawer()->SetRGBColor(drawer, &colour);
            ADMKit_Drawer()->FillRect(drawer, &r);
        };
    DialogDriver driver(manager(), dialog);
    Raster updated, full;
    driver.Update(&updated);
    colours[0] = 0x102030;
    colours[1] = 0xA0B0C0;
    ADMKit_Item()->Invalidate(items[0]->GetItemRef());
    items[1]->SetBoundsRect(ADMRect{35, 30, 60, 50});
    EXPECT_EQ(2, driver.Update(&updated));
    ASSERT_TRUE(manager().DrawDialog(dialog, &full, nullptr));
    ASSERT_EQ(full.width, updated.width);
    ASSERT_EQ(full.height, updated.height);
    int differing = 0;
    for (size_t i = 0; i < full.pixels.size(); ++i)
        differing += full.pixels[i] != updated.pixels[i];
    EXPECT_EQ(0, differing);
    EXPECT_EQ(0x102030u, updated.At(160, 10)) << "the invalidated control's new colour";
    EXPECT_EQ(0xA0B0C0u, updated.At(40, 40)) << "the moved one at its new place";
}

// The 3D view's round: render into the image, ask for a redraw; the next
// update shows the new picture.
TEST_F(ImagesAndTrackingTest, ImageMemoryWrittenAndInvalidatedShowsAtTheNextUpdate)
{
    const ADMImageSuite* images = ADMKit_Image();
    ADMImageRef image = images->Create(5, 5, 0);
    auto* view = new Canvas(palette.GetDialogRef(), ADMRect{10, 10, 15, 15});
    view->paint = [&](ADMDrawerRef drawer) {
        ADMPoint origin = {0, 0};
        ADMKit_Drawer()->DrawADMImage(drawer, image, &origin);
    };
    DialogDriver driver(manager(), dialog);
    Raster screen;
    driver.Update(&screen);
    EXPECT_EQ(0x000000u, screen.At(12, 12)) << "a new image is black";
    FillPattern(image);
    driver.Update(&screen);
    EXPECT_EQ(0x000000u, screen.At(12, 12));
    ADMKit_Item()->Invalidate(view->GetItemRef());
    EXPECT_EQ(1, driver.Update(&screen));
    EXPECT_EQ(PatternAt(2, 2), screen.At(12, 12));
    EXPECT_EQ(PatternAt(4, 0), screen.At(14, 10));

    // An image destroyed meanwhile is not drawn (and nothing breaks).
    images->Destroy(image);
    ADMKit_Item()->Invalidate(view->GetItemRef());
    EXPECT_EQ(1, driver.Update(&screen));
    EXPECT_NE(PatternAt(2, 2), screen.At(12, 12));
}

// A tracker script hands each event as it is, with the keys held and, for a
// key stroke, the virtual key; the item's cursor is what it set. With the
// manager redrawing after actions, an item that asks to be drawn again while
// it handles an event (a view that re-renders) is on the picture before the
// next event, and one that asks again while it is drawn (a first render that
// only makes its context) is drawn again until it rests.
TEST_F(ImagesAndTrackingTest, TrackerScriptsCarryKeysAndRedrawBetweenEvents)
{
    auto* view = new Canvas(palette.GetDialogRef(), ADMRect{10, 10, 30, 30});
    uint32_t colour = 0x102030;
    int drawsToRest = 2;  // the first drawing asks for a second
    view->paint = [&](ADMDrawerRef drawer) {
        ADMRGBColor c = {uint16_t((colour >> 16 & 0xFF) * 257), uint16_t((colour >> 8 & 0xFF) * 257),
                         uint16_t((colour & 0xFF) * 257)};
        ADMRect r;
        ADMKit_Drawer()->GetBoundsRect(drawer, &r);
        ADMKit_Drawer()->SetRGBColor(drawer, &c);
        ADMKit_Drawer()->FillRect(drawer, &r);
        if (--drawsToRest > 0)
            ADMKit_Item()->Invalidate(view->GetItemRef());
    };
    struct Seen {
        Event event;
        int32_t virtualKey;
        uint32_t shownColour;  // the view's pixel on the dialog's picture when the event came
    };
    std::vector<Seen> seen;
    view->track = [&](ADMTrackerRef tracker) -> ASBoolean {
        seen.push_back({Read(tracker), ADMKit_Tracker()->GetVirtualKey(tracker), dialog->screen.At(15, 15)});
        colour += 0x010101;
        ADMKit_Item()->Invalidate(view->GetItemRef());
        view->SetCursorID(16029 + int32_t(seen.size()));
        return false;
    };
    manager().SetRedrawAfterActions(true);
    DialogDriver driver(manager(), dialog);
    const uint32_t space = kADMSpaceKeyModifier, command = kADMCommandKeyModifier;
    const std::vector<standin::TrackEvent> script = {
        {kADMButtonDownAction, {3, 4}, space | command | kADMOptionKeyModifier, 0},
        {kADMMouseMovedDownAction, {6, 8}, space | kADMShiftKeyModifier, 0},
        {kADMButtonUpAction, {6, 8}, 0, 0},
        {kADMKeyDownAction, {0, 0}, command, 224},
    };
    ASSERT_TRUE(driver.TrackScript(view->Record(), script));
    ASSERT_EQ(4u, seen.size());
    for (size_t i = 0; i < script.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((Event{script[i].action, script[i].point.h, script[i].point.v, script[i].modifiers}),
                  seen[i].event);
        EXPECT_EQ(script[i].virtualKey, seen[i].virtualKey);
        if (i > 0) {
            EXPECT_EQ(0x102030u + 0x010101u * i, seen[i].shownColour) << "the previous event's drawing shows";
        }
    }
    EXPECT_EQ(16033, driver.CursorID(view->Record()));
    EXPECT_EQ(16033, view->GetCursorID());
    EXPECT_EQ(0, driver.Settle()) << "nothing left to draw";

    // A key stroke alone; a virtual key is reported only with a key-down.
    seen.clear();
    EXPECT_FALSE(driver.KeyStroke(view->Record(), 53, kADMShiftKeyModifier));
    driver.Track(view->Record(), kADMButtonDownAction, ADMPoint{1, 1}, 0, 99);
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(kADMKeyDownAction, seen[0].event.action);
    EXPECT_EQ(53, seen[0].virtualKey);
    EXPECT_EQ(kADMShiftKeyModifier, seen[0].event.modifiers);
    EXPECT_EQ(0, seen[1].virtualKey);

    // Off, an action leaves the picture as it was.
    manager().SetRedrawAfterActions(false);
    const uint32_t before = dialog->screen.At(15, 15);
    driver.Track(view->Record(), kADMButtonDownAction, ADMPoint{1, 1});
    EXPECT_EQ(before, dialog->screen.At(15, 15));
    EXPECT_EQ(1, driver.Settle());
    EXPECT_NE(before, dialog->screen.At(15, 15));
    EXPECT_TRUE(failures.empty());
}

}  // namespace

namespace {

// An icon drawn into a dialog item is recorded with its id and the
// rectangle it covers, and painted in its own colours over what is there
// (its clear corners keep the colour beneath). Picture and icon 16009 are
// two resources, as in a resource file.
TEST_F(ImagesAndTrackingTest, IconsDrawnInItemsAreRecordedWithTheirRectangles)
{
    const ADMIconSuite* icons = ADMKit_Icon();
    ADMIconRef add = icons->GetFromResource(nullptr, 16010);
    ASSERT_NE(nullptr, add);
    EXPECT_EQ(16, icons->GetWidth(add));
    EXPECT_EQ(16, icons->GetHeight(add));
    int32_t w = 0, h = 0;
    EXPECT_EQ(0, ADMKit_Image()->GetPictureSize(nullptr, 16009, &w, &h)) << "the picture of the same id";
    EXPECT_NE(nullptr, icons->GetFromResource(nullptr, 16009));
    EXPECT_EQ(nullptr, icons->GetFromResource(nullptr, 16000)) << "a picture only";

    Canvas* canvas = new Canvas(palette.GetDialogRef(), ADMRect{0, 0, 40, 60});
    canvas->paint = [&](ADMDrawerRef drawer) {
        const ADMDrawerSuite* d = ADMKit_Drawer();
        const ADMRGBColor blue = {0, 0, 0xffff};
        const ADMRect all = {0, 0, 40, 60};
        d->SetRGBColor(drawer, &blue);
        d->FillRect(drawer, &all);
        const ADMPoint at = {30, 10};
        d->DrawIcon(drawer, add, &at);
    };
    Raster picture = manager().DrawItem(canvas->Record());
    std::vector<DrawRecord> drawn;
    for (const DrawRecord& r : manager().DrawRecords())
        if (r.kind == DrawRecord::kIcon)
            drawn.push_back(r);
    ASSERT_EQ(1u, drawn.size());
    EXPECT_EQ(16010, drawn[0].icon);
    EXPECT_EQ(10, drawn[0].rect.top);
    EXPECT_EQ(30, drawn[0].rect.left);
    EXPECT_EQ(26, drawn[0].rect.bottom);
    EXPECT_EQ(46, drawn[0].rect.right);
    EXPECT_EQ(0x0000ffu, picture.At(30, 10)) << "a clear corner";
    EXPECT_EQ(0xffffffu, picture.At(38, 18)) << "the cross";
    EXPECT_EQ(0x209030u, picture.At(33, 13)) << "the disc";
}

// A length edit keeps points and shows them in its unit; typed numbers are
// read in that unit, or in the one typed after them, and held within the
// range (points).
TEST_F(ImagesAndTrackingTest, LengthEditsShowAndReadTheirUnit)
{
    BaseADMItem* edit =
        new BaseADMItem(palette.GetDialogRef(), kADMUniqueItemID, kADMTextEditType, ADMRect{0, 0, 20, 80}, 0);
    const ADMItemSuite* items = ADMKit_Item();
    ADMItemRef ref = edit->GetItemRef();
    items->SetPrecision(ref, 3);
    items->SetMinFloatValue(ref, float(0.1 * 72 / 25.4));
    items->SetMaxFloatValue(ref, float(5000 * 72 / 25.4));
    struct Case {
        int32_t units;
        float points;
        const char* shown;
    } cases[] = {{kADMMillimeterUnits, 72, "25.400 mm"}, {kADMInchUnits, 72, "1.000 in"},
                 {kADMCentimeterUnits, 72, "2.540 cm"},  {kADMPicaUnits, 72, "6.000 pc"},
                 {kADMPixelUnits, 72, "72.000 px"},      {kADMNoUnits, 72, "72.000"}};
    for (const Case& c : cases) {
        items->SetUnits(ref, c.units);
        items->SetFloatValue(ref, c.points);
        EXPECT_EQ(c.shown, manager().ItemOf(ref)->TextUtf8());
    }
    items->SetUnits(ref, kADMMillimeterUnits);
    DialogDriver driver(manager(), dialog);
    driver.EnterText(manager().ItemOf(ref), "123.4567");
    EXPECT_NEAR(123.4567 * 72 / 25.4, items->GetFloatValue(ref), 1e-3);
    driver.EnterText(manager().ItemOf(ref), "36 pt");
    EXPECT_FLOAT_EQ(36, items->GetFloatValue(ref)) << "a unit of its own";
    driver.EnterText(manager().ItemOf(ref), "0.05");
    EXPECT_FLOAT_EQ(float(0.1 * 72 / 25.4), items->GetFloatValue(ref));
    EXPECT_EQ("0.100 mm", manager().ItemOf(ref)->TextUtf8());
}

}  // namespace
