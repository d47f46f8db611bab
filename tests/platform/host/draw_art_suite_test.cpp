// The stand-in host's drawing of art into images: a drawer on an image
// (image suite) filled through the drawer suite, the draw-art suite's
// three record layouts drawing coloured shapes where the record's origin
// and scale put them, in paint order, without hidden art, inside the
// output rectangle; the failure switches of each call; and named blocks
// the host refuses on request.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "platform/host/admhost.h"
#include "platform/host/blocks.h"
#include "platform/host/document.h"
#include "platform/host/documentbuilder.h"
#include "platform/hostapi/admdrawer.h"
#include "platform/hostapi/admimage.h"
#include "platform/hostapi/aidrawart.h"
#include "platform/hostapi/spblocks.h"

namespace {

using namespace standin;

constexpr uint32_t kDrawRed = 0xFF0000, kDrawBlue = 0x0000FF, kDrawGreen = 0x00FF00, kDrawWhite = 0xFFFFFF;

// A document with one layer whose group the tests fill, and the suites.
struct DrawArtScene {
    DrawArtScene() : doc(NewDocument(host)), b(doc)
    {
        layer = b.AddLayer("Art");
        images = static_cast<const ADMImageSuite*>(host.FindSuite(kADMImageSuite, 2));
        drawers = static_cast<const ADMDrawerSuite*>(host.FindSuite(kADMDrawerSuite, 7));
        for (int16_t version : {kAIDrawArtVersion15, kAIDrawArtVersion14, kAIDrawArtVersion13})
            suites.push_back(static_cast<const AIDrawArtSuite*>(host.FindSuite(kAIDrawArtSuite, version)));
    }

    // The 0xRRGGBB of an image pixel and its alpha byte.
    uint32_t Rgb(ADMImageRef image, int x, int y) const
    {
        const uint8_t* p = images->GetBaseAddress(image) + y * images->GetRowBytes(image) + x * 4;
        return uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    uint8_t Alpha(ADMImageRef image, int x, int y) const
    {
        return images->GetBaseAddress(image)[y * images->GetRowBytes(image) + x * 4];
    }

    Host host;
    Document& doc;
    DocumentBuilder b;
    Layer* layer = nullptr;
    const ADMImageSuite* images = nullptr;
    const ADMDrawerSuite* drawers = nullptr;
    std::vector<const AIDrawArtSuite*> suites;  // 1009, 1008, 1007
};

// Draws `art` in one pass into a new white image through the suite of that
// version, with its own record; the image (destroyed by the caller), null
// when a call failed (`error` says which answer).
template <class Record>
ADMImageRef DrawWith(DrawArtScene& s, const AIDrawArtSuite* suite, int16_t version, std::vector<Art*> art,
                     int width, int height, AIRealPoint origin, float scale, AIRect output, ASErr* error)
{
    ADMImageRef image = s.images->Create(width, height, 0);
    ADMDrawerRef drawer = s.images->BeginADMDrawer(image);
    s.drawers->SetADMColor(drawer, 1);
    ADMRect whole = {0, 0, int16_t(height), int16_t(width)};
    s.drawers->FillRect(drawer, &whole);
    Record record;
    memset(&record, 0, sizeof record);
    record.version = version;
    record.flags = kAIDrawArtPreviewMask;
    record.type = kAIDrawArtPortOutput;
    record.origin = origin;
    record.matrix = {scale, 0, 0, scale, 0, 0};
    record.output.port = s.drawers->GetPortRef(drawer);
    record.output.rect = output;
    *error = suite->BeginDrawArt(&record, kAIDrawArtPreviewMask, kAIDrawArtOverPortOption);
    for (Art* item : art) {
        record.art = HandleOf(item);
        if (!*error)
            *error = suite->DrawArt(&record, kAIDrawArtPreviewMask);
    }
    ASErr ended = suite->EndDrawArt(&record, kAIDrawArtPreviewMask);
    if (!*error)
        *error = ended;
    s.images->EndADMDrawer(image);
    return image;
}

TEST(DrawArtSuite, ShapesLandWhereOriginAndScalePutThemInEveryRecordLayout)
{
    DrawArtScene s;
    s.b.FilledRectangle(s.layer->group, "red", {10, 70, 30, 50}, kDrawRed);
    s.b.FilledDisc(s.layer->group, "blue", {60, 40}, 10, kDrawBlue);
    struct Probe {
        double x, y;  // artwork point
        uint32_t rgb;
    } probes[] = {{20, 60, kDrawRed}, {11, 51, kDrawRed},   {60, 40, kDrawBlue}, {60, 48, kDrawBlue},
                  {5, 5, kDrawWhite}, {60, 52, kDrawWhite}, {40, 60, kDrawWhite}};
    for (float scale : {1.0f, 2.0f}) {
        for (int which = 0; which < 3; ++which) {
            SCOPED_TRACE("scale " + std::to_string(scale) + ", record " + std::to_string(1009 - which));
            const int width = int(100 * scale), height = int(80 * scale);
            const AIRect output = {0, 0, width, height};
            ASErr error = 0;
            ADMImageRef image = nullptr;
            if (which == 0)
                image = DrawWith<AIDrawArtData>(s, s.suites[0], 1009, {s.layer->group}, width, height,
                                                {0, 80}, scale, output, &error);
            else if (which == 1)
                image = DrawWith<AIDrawArtData1008>(s, s.suites[1], 1008, {s.layer->group}, width, height,
                                                    {0, 80}, scale, output, &error);
            else
                image = DrawWith<AIDrawArtData1007>(s, s.suites[2], 1007, {s.layer->group}, width, height,
                                                    {0, 80}, scale, output, &error);
            ASSERT_EQ(0, error);
            for (const Probe& p : probes) {
                // Pixel ((x - ox) s, (oy - y) s), sampled at its centre.
                const int px = int(p.x * scale), py = int((80 - p.y) * scale);
                EXPECT_EQ(p.rgb, s.Rgb(image, px, py)) << "at (" << p.x << ", " << p.y << ")";
                EXPECT_EQ(255, s.Alpha(image, px, py));
            }
            s.images->Destroy(image);
        }
    }
}

TEST(DrawArtSuite, PaintOrderHiddenArtCompoundHolesStrokesAndTheOutputRectangle)
{
    DrawArtScene s;
    Art* top = s.b.FilledRectangle(s.layer->group, "top green", {0, 40, 20, 20}, kDrawGreen);
    s.b.FilledRectangle(s.layer->group, "under red", {10, 40, 40, 20}, kDrawRed);
    s.b.FilledRectangle(s.layer->group, "hidden blue", {50, 40, 60, 20}, kDrawBlue)->attributes |=
        kAIArtHidden;
    Layer* hiddenSub = s.b.AddLayer("hidden sublayer", kLayerDefaultFlags & ~kLayerVisible, s.layer);
    s.b.FilledRectangle(hiddenSub->group, "in hidden sublayer", {70, 40, 80, 20}, kDrawBlue);
    Art* ring = s.b.CompoundPath(s.layer->group, "ring");
    ring->fillPaint = true;
    ring->fillRgb = kDrawBlue;
    s.b.PathThrough(ring, "outer", {{0, 19}, {30, 19}, {30, 0}, {0, 0}}, true);
    s.b.PathThrough(ring, "hole", {{10, 14}, {20, 14}, {20, 5}, {10, 5}}, true);
    s.b.Stroke(s.b.PathThrough(s.layer->group, "line", {{40, 10}, {100, 10}}), kDrawRed, 4);
    ASSERT_NE(nullptr, top);

    ASErr error = 0;
    // The output rectangle leaves out the last 10 columns.
    ADMImageRef image = DrawWith<AIDrawArtData>(s, s.suites[0], 1009, {s.layer->group}, 100, 40, {0, 40}, 1,
                                                {0, 0, 90, 40}, &error);
    ASSERT_EQ(0, error);
    EXPECT_EQ(kDrawGreen, s.Rgb(image, 15, 10)) << "the first child is on top";
    EXPECT_EQ(kDrawRed, s.Rgb(image, 30, 10));
    EXPECT_EQ(kDrawWhite, s.Rgb(image, 55, 10)) << "hidden art";
    EXPECT_EQ(kDrawWhite, s.Rgb(image, 75, 10)) << "hidden sublayer";
    EXPECT_EQ(kDrawBlue, s.Rgb(image, 5, 30));
    EXPECT_EQ(kDrawWhite, s.Rgb(image, 15, 30)) << "the compound path's hole";
    EXPECT_EQ(kDrawRed, s.Rgb(image, 60, 29)) << "4 points of stroke about y 10";
    EXPECT_EQ(kDrawRed, s.Rgb(image, 60, 31));
    EXPECT_EQ(kDrawWhite, s.Rgb(image, 60, 26));
    EXPECT_EQ(kDrawWhite, s.Rgb(image, 95, 30)) << "outside the output rectangle";
    s.images->Destroy(image);
}

TEST(DrawArtSuite, RecordsOfAnotherLayoutAndCallsOutsideAPassAreRefused)
{
    DrawArtScene s;
    s.b.FilledRectangle(s.layer->group, "red", {0, 10, 10, 0}, kDrawRed);
    ASErr error = 0;
    // A host-14 record handed to the host-15 suite, and the other way round.
    s.images->Destroy(DrawWith<AIDrawArtData1008>(s, s.suites[0], 1008, {s.layer->group}, 10, 10, {0, 10}, 1,
                                                  {0, 0, 10, 10}, &error));
    EXPECT_EQ(kSPBadParameterError, error);
    s.images->Destroy(DrawWith<AIDrawArtData>(s, s.suites[1], 1009, {s.layer->group}, 10, 10, {0, 10}, 1,
                                              {0, 0, 10, 10}, &error));
    EXPECT_EQ(kSPBadParameterError, error);

    AIDrawArtData record;
    memset(&record, 0, sizeof record);
    record.version = 1009;
    record.type = kAIDrawArtPortOutput;
    record.art = HandleOf(s.layer->group);
    EXPECT_EQ(kSPBadParameterError, s.suites[0]->DrawArt(&record, 1)) << "no port";
    ADMImageRef image = s.images->Create(10, 10, 0);
    ADMDrawerRef drawer = s.images->BeginADMDrawer(image);
    record.output.port = s.drawers->GetPortRef(drawer);
    EXPECT_EQ(kSPBadParameterError, s.suites[0]->DrawArt(&record, 1)) << "no pass begun";
    EXPECT_EQ(nullptr, s.images->BeginADMDrawer(image)) << "one drawer an image";
    s.images->Destroy(image);
    EXPECT_EQ(nullptr, s.drawers->GetPortRef(drawer)) << "the drawer went with its image";
}

TEST(DrawArtSuite, EachCallFailsOnRequestAndAFailedEndLeavesTheImage)
{
    struct Case {
        const char* call;
        bool imageWhite;  // the art did not reach the image
    } cases[] = {{"BeginDrawArt", true}, {"DrawArt", true}, {"EndDrawArt", true}, {"none", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        DrawArtScene s;
        s.b.FilledRectangle(s.layer->group, "red", {0, 10, 10, 0}, kDrawRed);
        s.host.FailCall(c.call, 42, 1);
        ASErr error = 0;
        ADMImageRef image = DrawWith<AIDrawArtData>(s, s.suites[0], 1009, {s.layer->group}, 10, 10, {0, 10},
                                                    1, {0, 0, 10, 10}, &error);
        EXPECT_EQ(c.imageWhite ? 42 : 0, error);
        EXPECT_EQ(c.imageWhite ? kDrawWhite : kDrawRed, s.Rgb(image, 5, 5));
        s.images->Destroy(image);
    }
}

TEST(BlocksSuite, BlocksOfARefusedNameAreRefusedTheRestServed)
{
    Host host;
    const auto* blocks = static_cast<const SPBlocksSuite*>(host.FindSuite(kSPBlocksSuite, 2));
    RefuseBlocks(host, "Refused", 2);
    void* block = reinterpret_cast<void*>(1);
    EXPECT_EQ(kSPOutOfMemoryError, blocks->AllocateBlock(8, "Refused", &block));
    EXPECT_EQ(nullptr, block);
    void* other = nullptr;
    EXPECT_EQ(0, blocks->AllocateBlock(8, "Other", &other));
    EXPECT_EQ(kSPOutOfMemoryError, blocks->AllocateBlock(8, "Refused", &block));
    EXPECT_EQ(0, blocks->AllocateBlock(8, "Refused", &block)) << "refused twice only";
    std::vector<BlockInfo> live = LiveBlocks(host);
    ASSERT_EQ(2u, live.size());
    EXPECT_EQ("Other", live[0].name);
    EXPECT_EQ("Refused", live[1].name);
    EXPECT_EQ(0, blocks->FreeBlock(other));
    EXPECT_EQ(0, blocks->FreeBlock(block));
    EXPECT_TRUE(LiveBlocks(host).empty());
}

}  // namespace
