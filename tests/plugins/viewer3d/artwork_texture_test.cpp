// The artwork on the carton: the rasteriser's sizes and placement against
// the published 720 x 360 point example, the arguments and host refusals
// that give no texture, the halving of the drawn image; the palette's
// texture of a placed cube (colours under known points, layer order, the
// layers left off, the picture against its reference, the reset when no
// art is visible); and "Kelvra 3D Suite" used by a second plug-in in each
// host generation. The rasteriser and the palette run in process, the
// suite test with the viewer's and the partner's shared objects.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "carton3d/D3X_Solid.h"
#include "carton3d/D3_Texture.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/admkit/admkit.h"
#include "platform/host/blocks.h"
#include "platform/host/preferences.h"
#include "plugins/viewer3d/ui/D3_SPBlockTexture.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"
#include "plugins/viewer3d/ui/QX_CadDocumentHolder.h"
#include "plugins/viewer3d/ui/RasterizeArtToTexture.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"
#include "palette_fixture.h"

namespace {

using viewertest::Mode;
using viewertest::ViewerWorld;

// Colours are packed as 0xRRGGBB, the form TexelAt and PartnerValue hand back. The block name
// below must match the rasteriser's exactly: most checks expect no block of that name, and a
// misspelt one would meet them without testing anything. The checks that expect exactly one block
// guard against that.
constexpr uint32_t kArtRed = 0xFF0000, kArtBlue = 0x0000FF, kArtGreen = 0x00FF00, kArtWhite = 0xFFFFFF;
constexpr const char kRasterBlock[] = "3DMvd Raster";

// Counts the host's live blocks whose name matches exactly. The tests use it to find leaks: one
// block while a texture lives, none once it is deleted or was refused.
size_t ArtBlocksNamed(standin::Host& host, const std::string& name)
{
    size_t count = 0;
    for (const standin::BlockInfo& block : standin::LiveBlocks(host))
        count += block.name == name;
    return count;
}

// The viewer in process with a document whose first layer holds a red
// square; `art` is a set of that layer's art.
struct RasterScene {
    RasterScene() : w(Mode::kInProcess)
    {
        // The in-process viewer shares its suite pointers with this test, so sAIArtSet can be used
        // further down only after the start has filled it. If the start fails, art stays null and
        // the tests stop at their first assertion.
        started = w.Start();
        standin::Document& doc = standin::NewDocument(w.host);
        standin::DocumentBuilder b(doc);
        layer = b.AddLayer("Art");
        b.FilledRectangle(layer->group, "red", {100, 300, 300, 100}, kArtRed);
        if (sAIArtSet && sAIArtSet->NewArtSet(&art) == 0)
            sAIArtSet->AddArtToArtSet(art, standin::HandleOf(layer->group));
    }
    // The body of a destructor runs before the members are destroyed, so the set is disposed of
    // while the host it came from still exists. A scene whose start failed has a null set and
    // skips the call.
    ~RasterScene()
    {
        if (art)
            sAIArtSet->DisposeArtSet(&art);
    }
    // Rasterises the scene's own set and passes the texture to the caller, who must delete it. The
    // document holder lives only for the length of the call. The rectangle is in artwork points
    // with y upwards, so top is normally greater than bottom.
    D3_SPBlockTexture* Rasterize(float left, float top, float right, float bottom, int32_t maxPixels)
    {
        QX_CadDocumentHolder holder;
        return RasterizeArtToTexture(&holder, art, left, top, right, bottom, maxPixels, false);
    }

    ViewerWorld w;
    bool started = false;
    standin::Layer* layer = nullptr;
    AIArtSet art = nullptr;
};

TEST(ArtRasterizer, SizesAndPlacementOfThePublishedExampleAndATallRectangle)
{
    RasterScene s;
    ASSERT_TRUE(s.started && s.art);
    // The used size is the part of the texture the art fills; the stored size is the power of two
    // that holds it. sizeX and sizeY are millimetres and span the whole storage: 1024 texels of
    // two art pixels each at 203.6 pixels an inch give 1024 * 2 * 25.4 / 203.6 = 255.50. sizeY is
    // negative because rows run down while y runs up.
    struct Case {
        const char* name;
        float left, top, right, bottom;
        int32_t maxPixels;
        int32_t usedWidth, usedHeight, storedWidth, storedHeight;
        double sizeX, sizeY;
    } cases[] = {
        // h = 101.8 px/in: image 2040 x 1022, storage 1024 x 512.
        {"720 x 360, maximum 1024", 0, 360, 720, 0, 1024, 1020, 511, 1024, 512, 255.50, -127.75},
        {"720 x 360, maximum 2048 (usable still 1018)", 0, 360, 720, 0, 2048, 1020, 511, 1024, 512, 255.50,
         -127.75},
        {"360 x 720: sized by its height", 0, 720, 360, 0, 1024, 511, 1020, 512, 1024, 127.75, -255.50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3_SPBlockTexture* texture = s.Rasterize(c.left, c.top, c.right, c.bottom, c.maxPixels);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(c.usedWidth, texture->GetSourceWidth());
        EXPECT_EQ(c.usedHeight, texture->GetSourceHeight());
        EXPECT_EQ(c.storedWidth, texture->GetWidth());
        EXPECT_EQ(c.storedHeight, texture->GetHeight());
        EXPECT_EQ(3, texture->GetChannels());
        EXPECT_FALSE(texture->HasAlpha());
        EXPECT_NEAR(c.sizeX, texture->GetSizeX(), 0.01);
        EXPECT_NEAR(c.sizeY, texture->GetSizeY(), 0.01);
        // One art pixel (72 / 203.6 points) left of and above the rectangle.
        const double margin = 72 / 203.6;
        // The origin is the outer corner of the margin, in millimetres. For a rectangle with left
        // 0 and top 360 the margin is 0.3536 points, which puts the origin at about -0.125 and
        // 127.125.
        EXPECT_NEAR((c.left - margin) * 25.4 / 72, texture->GetOriginX(), 1e-3);
        EXPECT_NEAR((c.top + margin) * 25.4 / 72, texture->GetOriginY(), 1e-3);
        EXPECT_EQ(0, texture->GetRotation());
        EXPECT_EQ(1u, ArtBlocksNamed(s.w.host, kRasterBlock)) << "the pixels live in a host block";
        // The texture owns its pixel block, so a plain delete has to give the block back to the
        // host. The count is taken on both sides of it, which also proves that the name being
        // counted is the right one.
        delete texture;
        EXPECT_EQ(0u, ArtBlocksNamed(s.w.host, kRasterBlock)) << "freed with the texture";
    }
}

TEST(ArtRasterizer, ArgumentsThatCannotGiveATextureGiveNullAndLeaveNothing)
{
    RasterScene s;
    ASSERT_TRUE(s.started && s.art);
    // Every ordered comparison with NaN is false, so a test such as "right <= left" does not catch
    // it. That is why NaN has a case of its own beside the reversed rectangles.
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        float left, top, right, bottom;
        int32_t maxPixels;
    } cases[] = {
        {"all zero, as the toolkit may send", 0, 0, 0, 0, 0}, {"right left of left", 720, 360, 0, 0, 1024},
        {"top below bottom", 0, 0, 720, 360, 1024},           {"NaN", 0, 360, nan, 0, 1024},
        {"infinite", -INFINITY, 360, 720, 0, 1024},           {"maximum 6", 0, 360, 720, 0, 6},
        {"right equal to left", 10, 360, 10, 0, 1024},
    };
    // One scene serves all the cases, so a single image left behind by one case would also show in
    // the cases after it. The alerts are checked once, after the loop, because they would pile up
    // in the same way.
    const size_t imagesBefore = standin::Dialogs(s.w.host).ImageCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nullptr, s.Rasterize(c.left, c.top, c.right, c.bottom, c.maxPixels));
        EXPECT_EQ(0u, ArtBlocksNamed(s.w.host, kRasterBlock));
        EXPECT_EQ(imagesBefore, standin::Dialogs(s.w.host).ImageCount());
    }
    EXPECT_TRUE(standin::Dialogs(s.w.host).Alerts().empty()) << "silent";

    SCOPED_TRACE("an empty set");
    // Rasterize() always passes the scene's set, so the empty one goes straight to
    // RasterizeArtToTexture. The scene knows nothing of this set, and the test has to dispose of
    // it itself.
    AIArtSet empty = nullptr;
    ASSERT_EQ(0, sAIArtSet->NewArtSet(&empty));
    QX_CadDocumentHolder holder;
    EXPECT_EQ(nullptr, RasterizeArtToTexture(&holder, empty, 0, 360, 720, 0, 1024, false));
    sAIArtSet->DisposeArtSet(&empty);
}

TEST(ArtRasterizer, HostRefusalsGiveNullWithNothingLeftAndOnlyTheImageFailureIsTold)
{
    struct Case {
        const char* name;
        const char* failedCall;  // armed with Host::FailCall; null: the raster block is refused
        const char* alert;       // the error alert shown, or null for none
    } cases[] = {
        {"refused pixel block", nullptr, nullptr},
        {"refused image", "Create", "Failed to create ADMImage of 2040 x 1022 pixels."},
        {"no drawer on the image", "BeginADMDrawer", nullptr},
        {"a failed draw-art call", "DrawArt", nullptr},
        {"a failed end of the pass", "EndDrawArt", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh scene, and with it a fresh host, so that a refusal armed for
        // one case cannot reach the next and the alert count starts from zero.
        RasterScene s;
        ASSERT_TRUE(s.started && s.art);
        standin::DialogManager& dialogs = standin::Dialogs(s.w.host);
        const size_t imagesBefore = dialogs.ImageCount();
        // The refusal is armed only after the scene is complete. Armed earlier, it could be used
        // up by the scene's own set-up instead of by the rasteriser.
        if (c.failedCall)
            s.w.host.FailCall(c.failedCall, 13, 1);
        else
            standin::RefuseBlocks(s.w.host, kRasterBlock);
        // This is the 720 x 360 example again, so the image asked for is 2040 x 1022 pixels, the
        // very size that the expected alert text names.
        EXPECT_EQ(nullptr, s.Rasterize(0, 360, 720, 0, 1024));
        EXPECT_EQ(0u, ArtBlocksNamed(s.w.host, kRasterBlock));
        EXPECT_EQ(imagesBefore, dialogs.ImageCount()) << "the image was destroyed";
        if (c.alert) {
            ASSERT_EQ(1u, dialogs.Alerts().size());
            EXPECT_EQ("error", dialogs.Alerts()[0].kind);
            EXPECT_EQ(c.alert, dialogs.Alerts()[0].TextUtf8());
        } else {
            EXPECT_TRUE(dialogs.Alerts().empty());
        }
    }
}

// Drives AverageImage directly with an image small enough to work out by hand. Five by three
// pixels halve to three by two texels, so both the last column and the last row lack a partner.
// The scene is needed only for its running host; its art is not used.
TEST(ArtRasterizer, AveragingAFiveByThreeImageTruncatesAndPairsTheOddRowAndColumn)
{
    RasterScene s;
    ASSERT_TRUE(s.started);
    const ADMImageSuite* images = ADMKit_Image();
    ADMImageRef image = images->Create(5, 3, 0);
    ASSERT_NE(nullptr, image);
    // Red by row; green is 255 - red; blue 9; the alpha byte 77 is no colour.
    const uint8_t red[3][5] = {{1, 2, 4, 8, 16}, {3, 5, 7, 9, 11}, {100, 101, 102, 103, 255}};
    uint8_t* base = images->GetBaseAddress(image);
    // Rows are stepped by the image's own row length and not by 5 * 4 bytes, since a row may be
    // longer than its pixels.
    const int32_t rowBytes = images->GetRowBytes(image);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            uint8_t* p = base + y * rowBytes + x * 4;
            p[0] = 77;
            p[1] = red[y][x];
            p[2] = uint8_t(255 - red[y][x]);
            p[3] = 9;
        }
    // Declared after the scene and therefore destroyed before it, so the pixel block is returned
    // while the host is still there. Three texels a row are stored as four, which leaves one spare
    // column to watch.
    D3_SPBlockTexture texture;
    ASSERT_TRUE(texture.Resize(3, 2, 3, false));
    ASSERT_EQ(4, texture.GetWidth());

    // The calls that must write nothing come before the good one, while the buffer still holds
    // only zeros. After a successful call an unwanted write could no longer be told from a wanted
    // one.
    D3_SPBlockTexture::AverageImage(image, &texture, 1, 0);
    for (size_t i = 0; i < texture.GetByteCount(); ++i)
        ASSERT_EQ(0, texture.Buffer()[i]) << "an offset other than (0, 0) writes nothing";
    D3_SPBlockTexture tooSmall;
    ASSERT_TRUE(tooSmall.Resize(2, 2, 3, false));
    D3_SPBlockTexture::AverageImage(image, &tooSmall, 0, 0);
    for (size_t i = 0; i < tooSmall.GetByteCount(); ++i)
        ASSERT_EQ(0, tooSmall.Buffer()[i]) << "three texels a row do not fit two: nothing written";

    D3_SPBlockTexture::AverageImage(image, &texture, 0, 0);
    // Means worked by hand: (1+2+3+5)/4 = 2.75 -> 2; the last column (16+11)/2
    // = 13.5 -> 13; the last row with itself (100+101)/2 = 100.5 -> 100 ...
    const uint8_t expectRed[2][4] = {{2, 7, 13, 0}, {100, 102, 255, 0}};
    // Green is the complement of red, which shows that each channel is truncated by itself. For
    // the first texel (254 + 253 + 252 + 250) / 4 = 252.25 gives 252, and with red 2 the sum is
    // 254, not 255.
    const uint8_t expectGreen[2][4] = {{252, 248, 241, 0}, {154, 152, 0, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            // A row is four stored texels long, although only three carry the image. Stepping by
            // three would read the second row from the wrong place.
            const uint8_t* texel = texture.Buffer() + (y * 4 + x) * 3;
            SCOPED_TRACE("texel " + std::to_string(x) + ", " + std::to_string(y));
            EXPECT_EQ(expectRed[y][x], texel[0]);
            EXPECT_EQ(expectGreen[y][x], texel[1]);
            EXPECT_EQ(x < 3 ? 9 : 0, texel[2]) << "the storage column past the image stays as it was";
        }
    images->Destroy(image);
}

// --- The palette's texture -----------------------------------------------------

// A placed cube (die bounds (0, 0)-(300, 400) points) in the in-process
// viewer, the palette shown.
struct CubeScene {
    // Starts the viewer, gives it an empty document and brings up the palette. The cube is not
    // placed here, so a test can add its art before or after Place().
    CubeScene() : w(Mode::kInProcess)
    {
        started = w.Start();
        standin::NewDocument(w.host);
        palette = w.Viewer() ? w.Viewer()->GetPalette() : nullptr;
        palettetest::ChooseShowHide(w);
    }
    standin::Document& Doc() { return *standin::CurrentDocument(w.host); }
    // Succeeds only if the host placed the file and the palette then holds a model. The other
    // accessors lean on that model.
    bool Place() { return w.Place(palettetest::WriteFoldedCube(w)) == 0 && palette && palette->GetModel(); }
    // The model keeps the texture; callers only borrow it. It is looked up anew at each call, so a
    // test sees what the model holds after a refresh and not an older pointer.
    D3_Texture* Texture() { return palette && palette->GetModel() ? palette->GetModel()->texture : nullptr; }

    // The texel the model shows at an artwork point, 0xRRGGBB; -1 when the
    // point is off the texture.
    int64_t TexelAt(double x, double y)
    {
        // The point goes from artwork points through the placed design's coordinates to a texel,
        // so the same artwork point stays valid when the design is turned. HasPixels() is asked as
        // well as the pointer, because a reset texture still exists but has no pixels to read.
        D3_Texture* texture = Texture();
        QX_CadDocument cad;
        double u = 0, v = 0, px = 0, py = 0;
        if (!texture || !texture->HasPixels() || cad.ArtworkToCad(x, y, &u, &v) != 0 ||
            !texture->ModelToPixel(u, v, px, py) || px >= texture->GetWidth() || py >= texture->GetHeight())
            return -1;
        // Dropping the fractions picks the texel that contains the point. Rows are as long as the
        // stored width, not the used width, at three bytes a texel.
        const uint8_t* t = texture->Buffer() + (size_t(py) * texture->GetWidth() + size_t(px)) * 3;
        return int64_t(t[0]) << 16 | t[1] << 8 | t[2];
    }

    ViewerWorld w;
    bool started = false;
    QX_ActionDlg* palette = nullptr;
};

// Each channel within `tolerance` levels.
bool NearColour(int64_t actual, uint32_t expected, int tolerance)
{
    // Without this exit -1, the answer for a point off the texture, would pass for white: every
    // channel masked out of it is 0xFF.
    if (actual < 0)
        return false;
    for (int shift : {16, 8, 0}) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (a - e > tolerance || e - a > tolerance)
            return false;
    }
    return true;
}

std::string Hex(int64_t colour)
{
    char text[16];
    // For -1 the sixteen hex digits are cut to the fifteen that fit, which still cannot be
    // mistaken for a six-digit colour in a failure message.
    snprintf(text, sizeof text, "%06llx", static_cast<long long>(colour));
    return text;
}

// The art is drawn before the cube is placed, so placing it must already produce the texture. The
// first pass reads that one; the second turns the design and refreshes.
TEST(PaletteTexture, ColoursUnderKnownPointsTopLayerLastAndTypedLayersLeftOff)
{
    CubeScene s;
    ASSERT_TRUE(s.started);
    standin::DocumentBuilder b(s.Doc());
    // Front to back: the top layer (set index 0) overlaps the art layer.
    standin::Layer* top = b.AddLayer("Top");
    // Green covers 20 to 80 and the red square below it 50 to 110 in both directions. Point (65,
    // 65) lies in both and must be green; (105, 105) lies only in the red.
    b.FilledRectangle(top->group, "green", {20, 80, 80, 20}, kArtGreen);
    standin::Layer* art = b.AddLayer("Art");
    b.FilledRectangle(art->group, "red square", {50, 350, 150, 250}, kArtRed);
    b.FilledDisc(art->group, "blue disc", {200, 120}, 50, kArtBlue);
    b.FilledRectangle(art->group, "red under green", {50, 110, 110, 50}, kArtRed);
    for (const char* type : {kQX_VarnishLayerType, kQX_GuideLayerType}) {
        standin::Layer* typed = b.AddLayer(type);
        b.Tag(typed->group, kQPF_LayerTypeTag, type);
        b.FilledRectangle(typed->group, std::string("blue on ") + type, {220, 380, 280, 320}, kArtBlue);
    }
    ASSERT_TRUE(s.Place());
    ASSERT_NE(nullptr, s.Texture());
    ASSERT_TRUE(s.Texture()->HasPixels());

    // The points are chosen close to edges. (200, 165) is 45 points from the disc's centre and
    // inside its radius of 50; (240, 160) is about 56.6 away, yet within the disc's bounding
    // square, so a disc drawn as a square would fail. (250, 350) would be blue if either typed
    // layer were painted.
    struct Probe {
        const char* what;
        double x, y;
        uint32_t colour;
    } probes[] = {
        {"red square's centre", 100, 300, kArtRed},
        {"near its corner", 53, 347, kArtRed},
        {"blue disc's centre", 200, 120, kArtBlue},
        {"inside the disc's rim", 200, 165, kArtBlue},
        {"outside the disc", 240, 160, kArtWhite},
        {"top layer over the art layer", 65, 65, kArtGreen},
        {"art layer alone", 105, 105, kArtRed},
        {"varnish and guide layers unpainted", 250, 350, kArtWhite},
        {"empty paper", 250, 250, kArtWhite},
    };
    // A design placed at a quarter turn: the texture turns with it, and the
    // same artwork points still find their colours.
    for (int32_t angle : {0, 90}) {
        SCOPED_TRACE("design angle " + std::to_string(angle));
        if (angle != 0) {
            // The tag changes only the document. The refresh makes the palette read the placement
            // again and renew the texture.
            b.Tag(viewertest::PlacementArt(s.Doc()), kQX_AngleKey, std::to_string(angle));
            ASSERT_TRUE(palettetest::ChooseFlyout(s.w.host, palettetest::FindPalette(s.w.host), "Refresh"));
        }
        ASSERT_TRUE(s.Texture() && s.Texture()->HasPixels());
        EXPECT_EQ(-angle, s.Texture()->GetRotation());
        for (const Probe& p : probes) {
            const int64_t texel = s.TexelAt(p.x, p.y);
            EXPECT_TRUE(NearColour(texel, p.colour, 2)) << p.what << ": " << Hex(texel);
        }
    }
    EXPECT_TRUE(s.palette->HasModelTexture());
    EXPECT_TRUE(standin::Dialogs(s.w.host).Alerts().empty());
}

TEST(PaletteTexture, TheTexturePictureMatchesItsReference)
{
    CubeScene s;
    ASSERT_TRUE(s.started);
    standin::DocumentBuilder b(s.Doc());
    standin::Layer* art = b.AddLayer("Art");
    b.FilledRectangle(art->group, "red square", {50, 350, 150, 250}, kArtRed);
    b.Stroke(b.FilledDisc(art->group, "blue disc", {200, 120}, 50, kArtBlue), kArtGreen, 6);
    ASSERT_TRUE(s.Place());
    D3_Texture* texture = s.Texture();
    ASSERT_TRUE(texture && texture->HasPixels());
    testsupport::imagecompare::Pixels picture;
    // Only the used part goes into the picture, so the spare storage on the right and below cannot
    // affect the comparison. The rows are still read at the stored width.
    picture.width = texture->GetSourceWidth();
    picture.height = texture->GetSourceHeight();
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* t = texture->Buffer() + (size_t(y) * texture->GetWidth() + x) * 3;
            picture.rgb.push_back(uint32_t(t[0]) << 16 | uint32_t(t[1]) << 8 | t[2]);
        }
    testsupport::TempDir folder;
    const std::string actual = folder.file("palette_texture.png");
    ASSERT_TRUE(testsupport::imagecompare::WritePng(actual, picture));
    // The reference lies beside this source file. If the compiler was given a path without a
    // slash, find_last_of returns npos, adding 1 wraps it to 0, and the reference is looked for
    // relative to the working directory.
    std::string here = __FILE__;
    const std::string reference =
        here.substr(0, here.find_last_of('/') + 1) + "reference/palette_texture.png";
    const testsupport::ImageCheck check = testsupport::CompareWithReference(actual, reference);
    EXPECT_TRUE(check.ok) << check.message;
}

TEST(PaletteTexture, RefreshRenewsTheTextureAndNoVisibleArtResetsItSilently)
{
    CubeScene s;
    ASSERT_TRUE(s.started);
    EXPECT_EQ(-1, s.palette->UpdateModelTexture(nullptr)) << "no model";
    ASSERT_TRUE(s.Place());
    EXPECT_FALSE(s.palette->HasModelTexture()) << "nothing to draw yet";

    // The art comes after the placement here, so the model begins without a texture and the
    // refresh has to make the first one.
    standin::DocumentBuilder b(s.Doc());
    standin::Layer* art = b.AddLayer("Art");
    b.FilledRectangle(art->group, "red square", {50, 350, 150, 250}, kArtRed);
    standin::AdmDialog* palette = palettetest::FindPalette(s.w.host);
    ASSERT_NE(nullptr, palette);
    standin::PlatformCursor& cursor = standin::Cursor(s.w.host);
    const size_t cursorsBefore = cursor.history.size();
    ASSERT_TRUE(palettetest::ChooseFlyout(s.w.host, palette, "Refresh"));
    EXPECT_TRUE(NearColour(s.TexelAt(100, 300), kArtRed, 2));
    // This has to stop the test on failure, since the next line indexes the history at
    // cursorsBefore. Two entries are the least a wait cursor and a return to the arrow can leave.
    ASSERT_GE(cursor.history.size(), cursorsBefore + 2);
    EXPECT_EQ(-3, cursor.history[cursorsBefore]) << "wait cursor first";
    EXPECT_EQ(-4, cursor.history.back()) << "arrow after";

    // Hiding the only art layer leaves nothing to draw. The refresh must then put the texture back
    // to its empty state, origin 0 and size 1, and free the pixel block without telling the user.
    art->flags &= ~standin::kLayerVisible;
    ASSERT_TRUE(palettetest::ChooseFlyout(s.w.host, palette, "Refresh"));
    ASSERT_NE(nullptr, s.Texture()) << "the texture is reset, not taken away";
    EXPECT_FALSE(s.Texture()->HasPixels());
    EXPECT_EQ(0, s.Texture()->GetOriginX());
    EXPECT_EQ(1, s.Texture()->GetSizeX());
    EXPECT_FALSE(s.palette->HasModelTexture());
    EXPECT_EQ(0u, ArtBlocksNamed(s.w.host, kRasterBlock));
    EXPECT_TRUE(standin::Dialogs(s.w.host).Alerts().empty()) << "silent";
    EXPECT_TRUE(s.w.messages.empty());
}

// --- "Kelvra 3D Suite" in another plug-in --------------------------------------

std::string ArtPartnerSo(int version)
{
    // Each host generation has its own build of the partner, kept in a folder named by the version
    // number, such as 15.
    return std::string(KV_ART_PARTNER_DIR) + "/" + std::to_string(version) +
           "/KvArtPartner.plugin/Contents/KvArtPartner.so";
}

int32_t PartnerValue(standin::Host& host, const std::string& key)
{
    // The partner writes 0, 1, -1 or a colour, so a -2 that is still here after the lookup means
    // that the key was not written at all, for instance because the partner did not run.
    int32_t value = -2;
    standin::FindIntegerPreference(host, "KvArtPartner", key, &value);
    return value;
}

TEST(Kelvra3DSuite, AnotherPluginRasterisesAndReleasesTheTextureInEveryHostGeneration)
{
    std::vector<std::vector<int32_t>> probesByVersion;
    for (int version : {15, 14, 13}) {
        SCOPED_TRACE("host " + std::to_string(version));
        // Declared before the host, so the folder outlives it.
        testsupport::TempDir plugins;
        standin::Host host(version);
        host.SetFolder(kAIPluginsFolder, plugins.path());
        standin::Dialogs(host).SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
        standin::Document& doc = standin::NewDocument(host);
        standin::DocumentBuilder b(doc);
        standin::Layer* art = b.AddLayer("Art");
        // The shapes are laid out for the partner's fixed probe points: (25, 75) is the centre of
        // the red square and (70, 30) that of the disc. (90, 90) is bare paper, and (70, 10) is 20
        // points from the disc's centre, outside its radius of 15.
        b.FilledRectangle(art->group, "red", {10, 90, 40, 60}, kArtRed);
        b.FilledDisc(art->group, "blue", {70, 30}, 15, kArtBlue);
        ASSERT_TRUE(host.Load(viewertest::ViewerSo(version)).loaded);
        ASSERT_TRUE(host.Load(ArtPartnerSo(version)).loaded);
        // The partner does all its work while this call runs. The document must be drawn and both
        // plug-ins loaded by then, and every preference read below is already written when it
        // returns.
        host.AppStarted();

        EXPECT_EQ(1, PartnerValue(host, "suite"));
        ASSERT_EQ(1, PartnerValue(host, "texture"));
        std::vector<int32_t> probes;
        for (int i = 0; i < 4; ++i)
            probes.push_back(PartnerValue(host, "probe" + std::to_string(i)));
        EXPECT_TRUE(NearColour(probes[0], kArtRed, 2)) << Hex(probes[0]);
        EXPECT_TRUE(NearColour(probes[1], kArtBlue, 2)) << Hex(probes[1]);
        EXPECT_TRUE(NearColour(probes[2], kArtWhite, 2)) << Hex(probes[2]);
        EXPECT_TRUE(NearColour(probes[3], kArtWhite, 2)) << Hex(probes[3]);
        probesByVersion.push_back(probes);
        EXPECT_EQ(1, PartnerValue(host, "cached")) << "drawn in the partner's own context";
        EXPECT_EQ(1, PartnerValue(host, "forgotten")) << "its cache let go before the destructor ran";
        EXPECT_EQ(0u, ArtBlocksNamed(host, kRasterBlock)) << "the pixel block went with the texture";
        EXPECT_EQ(1u, ArtBlocksNamed(host, "Kelvra3DSuite")) << "the suite's table stays";
        host.Quit();
    }
    ASSERT_EQ(3u, probesByVersion.size());
    // Between hosts the texels must be identical, which is stricter than the two levels a channel
    // allowed against the ideal colours.
    EXPECT_EQ(probesByVersion[0], probesByVersion[1]) << "hosts 15 and 14 give the same texels";
    EXPECT_EQ(probesByVersion[0], probesByVersion[2]) << "hosts 15 and 13 give the same texels";
}

TEST(Kelvra3DSuite, WithoutItsTableBlockTheSuiteIsNotOffered)
{
    testsupport::TempDir plugins;
    standin::Host host(15);
    host.SetFolder(kAIPluginsFolder, plugins.path());
    standin::NewDocument(host);
    // Refused before the viewer loads, so that the refusal is in force whenever the viewer asks
    // for the block.
    standin::RefuseBlocks(host, "Kelvra3DSuite");
    ASSERT_TRUE(host.Load(viewertest::ViewerSo(15)).loaded) << "the viewer runs without its suite";
    ASSERT_TRUE(host.Load(ArtPartnerSo(15)).loaded);
    host.AppStarted();
    // Needed beside the partner's answer, because the partner reports 0 both for a missing suite
    // and for one offered with a null table. The 0 in turn shows that the partner ran, since an
    // unwritten key would read -2.
    EXPECT_EQ(nullptr, host.FindSuite("Kelvra 3D Suite", 1));
    EXPECT_EQ(0, PartnerValue(host, "suite")) << "a partner finds no suite, never a null table";
    host.Quit();
}

}  // namespace
