// The stand-in host's document window: the picture Redraw paints (the
// document's art in its colours, unpainted paths in grey), the drawing message annotators get (kind, port,
// view, update rectangles), drawers on the window's port (colour with alpha,
// pen pattern, font, clip), invalidations, the view's bounds, and hit tests
// within a tolerance of the caller's.
#include <gtest/gtest.h>
#include <string.h>

#include <cmath>
#include <string>
#include <vector>

#include "fake_plugin.h"
#include "platform/host/document.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/window.h"
#include "platform/hostapi/admdrawer.h"
#include "platform/hostapi/aiannotator.h"
#include "platform/hostapi/aicustomcolor.h"
#include "platform/hostapi/aidocumentview.h"
#include "platform/hostapi/aihittest.h"
#include "platform/hostapi/aipathstyle.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"

namespace {

using namespace standin;

// A document with one layer, a visible and a hidden path, and a 200 x 100
// window at zoom 2 whose top left corner shows (-10, 40).
struct WindowScene {
    // The order matters: the plugin's shared state is reset before loading, and the annotator is
    // added after it because it is registered under the loaded plugin's own reference.
    WindowScene()
    {
        fakeplugin::Reset();
        // The result is kept rather than asserted, since gtest's ASSERT macros cannot be used in a
        // constructor. Tests check it first.
        loaded = fakeplugin::Load(host, "Painter").loaded;
        Document& doc = NewDocument(host);
        DocumentBuilder b(doc);
        Layer* layer = b.AddLayer("Layer");
        // Window x is (x + 10) * 2 and window y is (40 - y) * 2. This path lies on row 80 from x =
        // 20 and would end at 220, beyond the window's right edge; the hidden one falls on row 20.
        shown = b.PathThrough(layer->group, "shown", {{0, 0}, {100, 0}});
        hidden = b.PathThrough(layer->group, "hidden", {{0, 30}, {100, 30}});
        hidden->attributes |= kAIArtHidden;
        View view;
        view.zoom = 2;
        view.offset = {-10, 40};
        view.width = 200;
        view.height = 100;
        viewHandle = HandleOf(doc.AddView(view));
        annotators = static_cast<const AIAnnotatorSuite*>(host.FindSuite(kAIAnnotatorSuite, 1004));
        drawing = static_cast<const ADMDrawerSuite*>(host.FindSuite(kADMDrawerSuite, 7));
        annotators->AddAnnotator(fakeplugin::state().self, "Marks", &annotator);
    }
    // The body runs before the members are destroyed, so the host is still whole when it quits.
    ~WindowScene() { host.Quit(); }

    Host host;
    bool loaded = false;
    Art* shown = nullptr;
    Art* hidden = nullptr;
    AIDocumentViewHandle viewHandle = nullptr;
    const AIAnnotatorSuite* annotators = nullptr;
    const ADMDrawerSuite* drawing = nullptr;
    AIAnnotatorHandle annotator = nullptr;
};

// Pixels are stored row by row, and the tests compare them as 0xRRGGBB. The caller keeps x and y
// inside the picture.
uint32_t PixelAt(const testsupport::imagecompare::Pixels& p, int x, int y)
{
    return p.rgb[size_t(y) * p.width + x];
}

// One redraw is followed from the invalidation to the message, the draw records and the pixels.
// The annotator's callback does the drawing, and the test inspects what it left.
TEST(DocumentWindow, AnnotatorsDrawOverTheDocumentsPaths)
{
    WindowScene s;
    ASSERT_TRUE(s.loaded);
    struct Seen {
        int32_t kind = -1;
        void* port = nullptr;
        AIDocumentViewHandle view = nullptr;
        std::vector<AIRect> updates;
    } seen;
    const ADMDrawerSuite* drawing = s.drawing;
    // The lambda holds the test's locals by reference, so redraws must happen while they live. It
    // returns an error code, which is why a missing drawer ends it with 1 and not with an ASSERT.
    fakeplugin::state().onAnnotation = [&](const std::string&, void* raw) {
        auto* message = static_cast<AIAnnotatorMessage*>(raw);
        seen.kind = message->drawingKind;
        seen.port = message->port;
        seen.view = message->view;
        // The rectangles are copied, because they are examined after the callback has returned.
        seen.updates.assign(message->updateRects, message->updateRects + message->updateRectCount);
        // A drawer whose corner is 10 pixels in from the window's.
        ADMRect bounds = {10, 10, 100, 200};
        ADMDrawerRef drawer = drawing->Create(message->port, &bounds, 0);
        if (!drawer)
            return 1;
        ADMRect local{};
        // Drawer coordinates start at its own corner: the bottom is 100 - 10 = 90 and the right
        // 200 - 10 = 190. Rectangles are written top, left, bottom, right.
        drawing->GetBoundsRect(drawer, &local);
        EXPECT_EQ(90, local.bottom);
        EXPECT_EQ(190, local.right);
        ADMRGBColor red = {0xFFFF, 0, 0};
        drawing->SetRGBColor(drawer, &red);
        ADMRect box = {0, 0, 10, 10};
        drawing->FillRect(drawer, &box);
        // The clip is in drawer coordinates too. Its right edge 40 is window x 50, so the line
        // that asks for 150 is cut there.
        ADMRect clip = {0, 0, 60, 40};
        drawing->SetClipRect(drawer, &clip);
        ADMPoint from = {0, 30}, to = {150, 30};
        drawing->DrawLine(drawer, &from, &to);
        drawing->SetADMColor(drawer, 0);  // black
        ADMRect frame = {20, 20, 25, 25};
        drawing->FrameRect(drawer, &frame);
        drawing->Destroy(drawer);
        return 0;
    };
    AIRect asked = {1, 2, 30, 40};
    ASSERT_EQ(0, s.annotators->InvalidateAnnotationRect(s.viewHandle, &asked));
    EXPECT_EQ(kSPUnknownHandleError, s.annotators->InvalidateAnnotationRect(nullptr, &asked));
    // Only the accepted call counts; the one with a null view left no trace.
    EXPECT_EQ(1, Window(s.host).invalidationCount);

    ASSERT_EQ(0, s.host.Redraw());
    EXPECT_EQ(kAIAnnotationDrawingKind, seen.kind);
    EXPECT_EQ(s.viewHandle, seen.view);
    ASSERT_NE(nullptr, seen.port);
    ASSERT_EQ(1u, seen.updates.size());
    EXPECT_EQ(asked.right, seen.updates[0].right);
    // The redraw used up the invalidations, and the callback destroyed its drawer, so neither list
    // may hold anything now.
    EXPECT_TRUE(Window(s.host).invalidations.empty());
    EXPECT_TRUE(Window(s.host).drawers.empty());

    // The records are in window coordinates.
    const std::vector<WindowDrawRecord>& records = Window(s.host).records;
    // Only the fill, the line and the frame leave records. Setting a colour or a clip shows up in
    // the records that follow.
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(WindowDrawRecord::kFill, records[0].kind);
    EXPECT_EQ(10, records[0].rect.left);
    EXPECT_EQ(WindowDrawRecord::kLine, records[1].kind);
    EXPECT_EQ(40, records[1].from.v);
    // The recorded end is 150 + 10, not the clip's edge. Clipping happens when the picture is
    // painted, not when the record is made.
    EXPECT_EQ(160, records[1].to.h);
    EXPECT_EQ(WindowDrawRecord::kFrame, records[2].kind);
    EXPECT_EQ(0, records[2].colour.red);

    testsupport::TempDir dir;
    std::string png = dir.path() + "/window.png";
    std::string error;
    ASSERT_TRUE(WindowToPng(s.host, png, &error)) << error;
    testsupport::imagecompare::Pixels p;
    ASSERT_TRUE(testsupport::imagecompare::ReadPng(png, &p));
    ASSERT_EQ(200, p.width);
    ASSERT_EQ(100, p.height);
    // The shown path runs along window row 80 from x = 20, in grey; the
    // hidden one (row 20) is not drawn.
    uint32_t onPath = PixelAt(p, 100, 80) != 0xFFFFFF ? PixelAt(p, 100, 80) : PixelAt(p, 100, 79);
    // The line is centred on the boundary between rows 79 and 80, so either may carry it. Equal
    // red, green and blue bytes mean grey.
    EXPECT_NE(0xFFFFFFu, onPath);
    EXPECT_EQ(onPath & 0xFF, (onPath >> 8) & 0xFF);
    EXPECT_EQ(onPath & 0xFF, (onPath >> 16) & 0xFF);
    EXPECT_EQ(0xFFFFFFu, PixelAt(p, 100, 20));
    EXPECT_EQ(0xFFFFFFu, PixelAt(p, 100, 19));
    // The fill, the clipped line, the black frame.
    EXPECT_EQ(0xFF0000u, PixelAt(p, 15, 15));
    EXPECT_EQ(0xFF0000u, PixelAt(p, 49, 40));
    // The clip's right edge is exclusive: column 49 is the last one painted.
    EXPECT_EQ(0xFFFFFFu, PixelAt(p, 50, 40));
    EXPECT_EQ(0x000000u, PixelAt(p, 30, 30));
    // This pixel lies inside the frame, which starts at (30, 30), and must stay white because
    // FrameRect draws only the outline.
    EXPECT_EQ(0xFFFFFFu, PixelAt(p, 32, 32));

    // Another drawing kind reaches the annotator as it is; a redraw without
    // invalidations carries no update rectangles.
    ASSERT_EQ(0, s.host.Redraw(4));
    EXPECT_EQ(4, seen.kind);
    // The callback replaces this list at each message, so empty means that the second message
    // brought no rectangles, not that it never came.
    EXPECT_TRUE(seen.updates.empty());
}

// Draws three lines that differ in pattern, alpha and clip, and checks them first as records and
// then as pixels.
TEST(DocumentWindow, DrawerPenPatternRgbaOrderAndClip)
{
    WindowScene s;
    ASSERT_TRUE(s.loaded);
    const ADMDrawerSuite* drawing = s.drawing;
    // Each byte is one row of an 8 x 8 tile. This tile alternates four columns on and four off,
    // which shows on a horizontal line; steepDash alternates rows and shows on a vertical one.
    const uint8_t flatDash[kADMLinePatternRows] = {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
    const uint8_t steepDash[kADMLinePatternRows] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    const uint8_t solid[kADMLinePatternRows] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The colour's bytes in memory order, whatever the machine's byte order.
    auto rgbaOf = [](uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
        const uint8_t bytes[4] = {red, green, blue, alpha};
        uint32_t value = 0;
        memcpy(&value, bytes, sizeof value);
        return value;
    };
    fakeplugin::state().onAnnotation = [&](const std::string&, void* raw) {
        auto* message = static_cast<AIAnnotatorMessage*>(raw);
        // The drawer's corner (5, 3) is off the pattern's 8-pixel grid.
        ADMRect bounds = {3, 5, 100, 200};
        // The last argument is the font, and the value 2 must come back in the font field of each
        // record.
        ADMDrawerRef drawer = drawing->Create(message->port, &bounds, 2);
        if (!drawer)
            return 1;
        drawing->SetRGBAColor(drawer, rgbaOf(0, 0, 255, 255));
        drawing->SetLinePattern(drawer, flatDash);
        ADMPoint rowFrom = {0, 7}, rowTo = {60, 7};  // window row 10, x 5 to 65
        drawing->DrawLine(drawer, &rowFrom, &rowTo);
        drawing->SetLinePattern(drawer, steepDash);
        ADMPoint columnFrom = {95, 0}, columnTo = {95, 40};  // window column 100, y 3 to 43
        drawing->DrawLine(drawer, &columnFrom, &columnTo);
        drawing->SetRGBAColor(drawer, rgbaOf(255, 0, 0, 128));
        // With a solid pattern the gaps in the third line can come only from the clip.
        drawing->SetLinePattern(drawer, solid);
        ADMRect clip = {27, 115, 50, 135};  // window x 120 to 139
        drawing->SetClipRect(drawer, &clip);
        ADMPoint clippedFrom = {100, 37}, clippedTo = {160, 37};  // window row 40, x 105 to 165
        drawing->DrawLine(drawer, &clippedFrom, &clippedTo);
        drawing->Destroy(drawer);
        return 0;
    };
    ASSERT_EQ(0, s.host.Redraw());

    const std::vector<WindowDrawRecord>& records = Window(s.host).records;
    ASSERT_EQ(3u, records.size());
    for (const WindowDrawRecord& r : records) {
        EXPECT_EQ(WindowDrawRecord::kLine, r.kind);
        EXPECT_EQ(2, r.font);
    }
    // Each record keeps the pattern in force when its line was drawn, so later SetLinePattern
    // calls do not alter it.
    EXPECT_EQ(0, memcmp(flatDash, records[0].pattern, sizeof flatDash));
    EXPECT_EQ(0, memcmp(steepDash, records[1].pattern, sizeof steepDash));
    EXPECT_EQ(0, records[0].colour.red);
    // Eight-bit colour parts are widened to 16 bits, 255 becoming 0xFFFF, while alpha stays on the
    // 0 to 255 scale.
    EXPECT_EQ(0xFFFF, records[0].colour.blue);
    EXPECT_EQ(255, records[0].alpha);
    // Before SetClipRect is called, the clip is the whole drawer in window coordinates.
    EXPECT_EQ(3, records[0].clip.top);
    EXPECT_EQ(5, records[0].clip.left);
    EXPECT_EQ(100, records[0].clip.bottom);
    EXPECT_EQ(200, records[0].clip.right);
    EXPECT_EQ(0xFFFF, records[2].colour.red);
    EXPECT_EQ(0, records[2].colour.blue);
    EXPECT_EQ(128, records[2].alpha);
    // The clip moves by the drawer's corner: top 27 + 3 = 30, left 115 + 5 = 120, bottom 50 + 3 =
    // 53, right 135 + 5 = 140.
    EXPECT_EQ(30, records[2].clip.top);
    EXPECT_EQ(120, records[2].clip.left);
    EXPECT_EQ(53, records[2].clip.bottom);
    EXPECT_EQ(140, records[2].clip.right);

    testsupport::TempDir dir;
    std::string png = dir.path() + "/pattern.png";
    std::string error;
    ASSERT_TRUE(WindowToPng(s.host, png, &error)) << error;
    testsupport::imagecompare::Pixels p;
    ASSERT_TRUE(testsupport::imagecompare::ReadPng(png, &p));
    // The pattern is laid from the window's corner, not the drawer's: the
    // high bit of a row is window column 0, 8, 16, ...
    for (int x = 5; x <= 65; ++x)
        EXPECT_EQ(x % 8 < 4 ? 0x0000FFu : 0xFFFFFFu, PixelAt(p, x, 10)) << "row 10, x " << x;
    for (int y = 3; y <= 43; ++y)
        EXPECT_EQ(y % 8 < 4 ? 0x0000FFu : 0xFFFFFFu, PixelAt(p, 100, y)) << "column 100, y " << y;
    // Half-transparent red over white, only inside the clip.
    for (int x = 105; x <= 165; ++x) {
        const uint32_t pixel = PixelAt(p, x, 40);
        if (x < 120 || x >= 140) {
            EXPECT_EQ(0xFFFFFFu, pixel) << "x " << x;
            continue;
        }
        EXPECT_EQ(0xFFu, pixel >> 16) << "x " << x;
        // Red at alpha 128 over white leaves 255 - 128 = 127 in green and blue, while red stays at
        // 255. The tolerance of 2 allows for rounding.
        EXPECT_NEAR(127, int((pixel >> 8) & 0xFF), 2) << "x " << x;
        EXPECT_NEAR(127, int(pixel & 0xFF), 2) << "x " << x;
    }
}

TEST(DocumentWindow, DrawersOnlyOnTheWindowsPort)
{
    WindowScene s;
    ASSERT_TRUE(s.loaded);
    ADMRect bounds = {0, 0, 10, 10};
    // A real address that is not the window's port must be refused just like null.
    int notAPort = 0;
    EXPECT_EQ(nullptr, s.drawing->Create(&notAPort, &bounds, 0));
    EXPECT_EQ(nullptr, s.drawing->Create(nullptr, &bounds, 0));
}

TEST(DocumentWindow, NoViewNoPicture)
{
    Host host;
    std::string error;
    EXPECT_FALSE(WindowToPng(host, "unused.png", &error));
    EXPECT_FALSE(error.empty());
    // The picture needs a view, not just a document. Clearing the message first proves that the
    // second failure writes its own.
    NewDocument(host);
    error.clear();
    EXPECT_FALSE(WindowToPng(host, "unused.png", &error));
    EXPECT_FALSE(error.empty());
}

// At zoom 2 the 200 x 100 window covers 100 x 50 points. From the corner (-10, 40) that gives
// right 90 and bottom 40 - 50 = -10, since artwork y grows upward.
TEST(DocumentWindow, ViewBoundsAreTheArtworkTheWindowShows)
{
    WindowScene s;
    ASSERT_TRUE(s.loaded);
    auto* views = static_cast<const AIDocumentViewSuite*>(s.host.FindSuite(kAIDocumentViewSuite, 1010));
    AIRealRect bounds{};
    ASSERT_EQ(0, views->GetDocumentViewBounds(s.viewHandle, &bounds));
    EXPECT_DOUBLE_EQ(-10, bounds.left);
    EXPECT_DOUBLE_EQ(40, bounds.top);
    EXPECT_DOUBLE_EQ(90, bounds.right);
    EXPECT_DOUBLE_EQ(-10, bounds.bottom);
    EXPECT_EQ(kSPUnknownHandleError, views->GetDocumentViewBounds(nullptr, &bounds));
}

TEST(DocumentWindow, ZoomKeepsTheViewCentreInTheMiddle)
{
    WindowScene s;
    ASSERT_TRUE(s.loaded);
    auto* views = static_cast<const AIDocumentViewSuite*>(s.host.FindSuite(kAIDocumentViewSuite, 1010));
    const AIRealPoint centre = {50, 20};
    // The centre is set before the zoom changes, so the bounds below show whether the zoom keeps
    // it: 50 plus or minus 25 across, 20 plus or minus 12.5 down.
    ASSERT_EQ(0, views->SetDocumentViewCenter(s.viewHandle, &centre));
    double zoom = 0;
    ASSERT_EQ(0, views->GetDocumentViewZoom(s.viewHandle, &zoom));
    EXPECT_DOUBLE_EQ(2, zoom);
    // 200 x 100 pixels at zoom 4: 50 x 25 points round the centre.
    ASSERT_EQ(0, views->SetDocumentViewZoom(s.viewHandle, 4));
    ASSERT_EQ(0, views->GetDocumentViewZoom(s.viewHandle, &zoom));
    EXPECT_DOUBLE_EQ(4, zoom);
    AIRealRect bounds{};
    ASSERT_EQ(0, views->GetDocumentViewBounds(s.viewHandle, &bounds));
    EXPECT_DOUBLE_EQ(25, bounds.left);
    EXPECT_DOUBLE_EQ(32.5, bounds.top);
    EXPECT_DOUBLE_EQ(75, bounds.right);
    EXPECT_DOUBLE_EQ(7.5, bounds.bottom);
    AIRealPoint middle{};
    // The artwork centre must land on half the window's size, 200 / 2 and 100 / 2.
    ASSERT_EQ(0, views->ArtworkPointToViewPoint(s.viewHandle, &centre, &middle));
    EXPECT_DOUBLE_EQ(100, middle.h);
    EXPECT_DOUBLE_EQ(50, middle.v);
    // Zero, negative, not-a-number and infinite zooms are all refused. The zoom is read again
    // afterwards to show that it is still 4.
    for (double refused : {0.0, -1.0, std::nan(""), HUGE_VAL})
        EXPECT_EQ(kSPBadParameterError, views->SetDocumentViewZoom(s.viewHandle, refused)) << refused;
    ASSERT_EQ(0, views->GetDocumentViewZoom(s.viewHandle, &zoom));
    EXPECT_DOUBLE_EQ(4, zoom) << "a refused zoom changes nothing";
    EXPECT_EQ(kSPUnknownHandleError, views->SetDocumentViewZoom(nullptr, 2));
    EXPECT_EQ(kSPBadParameterError, views->GetDocumentViewZoom(s.viewHandle, nullptr));
}

// Each row of the table is one hit test against the scene's two paths, whose anchors are at x = 0
// and x = 100.
TEST(DocumentWindow, HitTestsWithinTheCallersTolerance)
{
    WindowScene s;
    ASSERT_TRUE(s.loaded);
    auto* hits = static_cast<const AIHitTestSuite*>(s.host.FindSuite(kAIHitTestSuite, 1004));
    struct Case {
        const char* name;
        AIRealPoint at;
        int32_t request;
        double tolerance;  // < 0: the host's own
        // Null means that nothing should be hit, and then the segment is not compared.
        const Art* expected;
        int16_t segment;
    };
    // The point (103, 0) is 3 from the shown path's second anchor, so tolerance 4 finds segment 1
    // while the host's own tolerance misses. A segment request finds the hidden path, but a
    // request for any hit passes over it, and at (50, 31) the shown path is 31 away.
    const Case cases[] = {
        {"anchor 3 off, host tolerance", {103, 0}, kSegmentHitRequest, -1, nullptr, 0},
        {"anchor 3 off, tolerance 4", {103, 0}, kSegmentHitRequest, 4, s.shown, 1},
        {"anchor of hidden art", {0, 31}, kSegmentHitRequest, 4, s.hidden, 0},
        {"topmost art skips hidden art", {50, 31}, kAnyHitRequest, 4, nullptr, 0},
        {"topmost art within 4", {50, 3}, kAnyHitRequest, 4, s.shown, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIHitRef hit = nullptr;
        // A negative tolerance in the table only selects HitTest. It is not passed on, as
        // HitTestEx refuses it, which the end of the test checks.
        ASErr error = c.tolerance < 0 ? hits->HitTest(nullptr, &c.at, c.request, &hit)
                                      : hits->HitTestEx(nullptr, &c.at, c.request, c.tolerance, &hit);
        ASSERT_EQ(0, error);
        AIToolHitData data{};
        // A miss is not an error: it also yields a hit reference, whose data says that nothing was
        // hit, and that reference is released as well.
        ASSERT_EQ(0, hits->GetHitData(hit, &data));
        EXPECT_EQ(0, hits->ReleaseHit(hit));
        EXPECT_EQ(c.expected != nullptr, bool(data.hit));
        EXPECT_EQ(c.expected ? HandleOf(const_cast<Art*>(c.expected)) : nullptr, data.object);
        if (c.expected) {
            EXPECT_EQ(c.segment, data.segment);
        }
    }
    AIRealPoint at = {0, 0};
    AIHitRef hit = nullptr;
    EXPECT_EQ(kSPBadParameterError, hits->HitTestEx(nullptr, &at, kSegmentHitRequest, -1, &hit));
    // The refused call leaves no hit behind, so there is nothing to release.
    EXPECT_EQ(nullptr, hit);
}

}  // namespace

// The window paints what the document holds: a filled path in its fill, a
// path stroked through the path style suite in the stroke colour (a
// custom colour's inks and a grey, converted by the plain complement), the
// first layer over the second, and an unpainted path still outlined in
// grey.
TEST(DocumentWindow, PaintsFillsAndStrokesInTheirColours)
{
    Host host;
    Document& doc = NewDocument(host);
    DocumentBuilder b(doc);
    // The layer added first is painted on top, so the blue rectangle can cover the red one
    // although it is created after it.
    Layer* above = b.AddLayer("Above");
    Layer* below = b.AddLayer("Below");
    // Window pixel (x, y) shows artwork (x, 100 - y) at zoom 1.
    b.FilledRectangle(below->group, "red", AIRealRect{10, 90, 110, 10}, 0xFF0000);
    // Blue covers rows 10 to 50 from x = 60, red rows 10 to 90 from x = 10. At x = 80 the picture
    // is therefore blue on row 30 and red on row 70.
    b.FilledRectangle(above->group, "blue", AIRealRect{60, 90, 110, 50}, 0x0000FF);
    // The paths sit at y 80, 40, 20 and 60, which puts cut on row 20, crease on row 60, tinted on
    // row 80 and the unpainted one on row 40.
    Art* cut = b.PathThrough(above->group, "cut", {{130, 80}, {190, 80}});
    Art* crease = b.PathThrough(above->group, "crease", {{130, 40}, {190, 40}});
    Art* tinted = b.PathThrough(above->group, "tinted", {{130, 20}, {190, 20}});
    b.PathThrough(above->group, "unpainted", {{130, 60}, {190, 60}});
    View view;
    view.offset = {0, 100};
    view.width = 200;
    view.height = 100;
    doc.AddView(view);

    auto* colours = static_cast<const AICustomColorSuite*>(host.FindSuite(kAICustomColorSuite, 1006));
    auto* styles = static_cast<const AIPathStyleSuite1011*>(host.FindSuite(kAIPathStyleSuite, 1011));
    ASSERT_NE(nullptr, colours);
    ASSERT_NE(nullptr, styles);
    // Full magenta ink takes away all the green and nothing else, so the plain complement is
    // 0xFF00FF.
    const AICustomColor magenta = {kAICustomFourColor, 0, 1, 0, 0, 0};
    AICustomColorHandle handle = nullptr;
    ASSERT_EQ(0, colours->NewCustomColor(&magenta, "Cut", &handle));
    // The number in each colour is read by kind. For grey, 1 is full black. For the custom colour
    // it is the tint, where 0 keeps the full ink and 0.5 halves it, raising green from 0 to 0x80.
    struct Stroke {
        Art* path;
        AIColor colour;
        uint32_t shown;
    } strokes[] = {
        {cut, AIColor{kAICustomColor, nullptr, handle, 0, {}}, 0xFF00FF},
        {crease, AIColor{kAIGrayColor, nullptr, nullptr, 1, {}}, 0x000000},
        // A half tint of the custom colour: half its inks.
        {tinted, AIColor{kAICustomColor, nullptr, handle, 0.5f, {}}, 0xFF80FF},
    };
    for (const Stroke& stroke : strokes) {
        // Starting from a zeroed style leaves the fill unpainted, so only the stroke colours these
        // paths.
        AIPathStyle style{};
        style.strokePaint = true;
        style.stroke = stroke.colour;
        // A width of 3 round row 20 reaches from 18.5 to 21.5 and covers the probed pixel row
        // completely, which lets the colours be compared exactly.
        style.strokeWidth = 3;
        ASSERT_EQ(0, styles->SetPathStyle(HandleOf(stroke.path), &style)) << stroke.path->name;
    }
    ASSERT_EQ(0, host.Redraw());

    testsupport::TempDir dir;
    const std::string png = dir.path() + "/colours.png";
    std::string error;
    ASSERT_TRUE(WindowToPng(host, png, &error)) << error;
    testsupport::imagecompare::Pixels p;
    ASSERT_TRUE(testsupport::imagecompare::ReadPng(png, &p));
    struct Probe {
        int x, y;
        uint32_t rgb;
        const char* what;
    } probes[] = {
        {30, 50, 0xFF0000, "the red fill of the lower layer"},
        {80, 30, 0x0000FF, "the upper layer's blue over the red"},
        {80, 70, 0xFF0000, "red where the blue does not reach"},
        {160, 20, 0xFF00FF, "the custom colour's stroke"},
        {160, 60, 0x000000, "the grey stroke at full black"},
        {160, 80, 0xFF80FF, "the half-tinted stroke"},
        {5, 5, 0xFFFFFF, "the window's white"},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(probe.rgb, PixelAt(p, probe.x, probe.y)) << probe.what;
    // The outline at y = 60 lies on the boundary between rows 39 and 40, so whichever of them is
    // not white is taken.
    const uint32_t unpainted = PixelAt(p, 160, 40) != 0xFFFFFF ? PixelAt(p, 160, 40) : PixelAt(p, 160, 39);
    EXPECT_NE(0xFFFFFFu, unpainted) << "the unpainted path's outline";
    EXPECT_EQ(unpainted & 0xFF, (unpainted >> 16) & 0xFF) << "in grey";
}
