// PNG texture loader: every kind of grey and RGB file libpng writes is
// loaded equal to libpng's own simplified-API decode; row flipping and the
// power-of-two padding; the physical pixel size; and the statuses of
// refused, missing, foreign, truncated and oversized files.
#include "carton3d/D3_PngLoader.h"
#include "carton3d/D3_Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/png_builder.h"
#include "support/temp_dir.h"

namespace {

using testsupport::PngPicture;

// A texture of the image area only (rows of `width * bpp` bytes, top
// first as in the texture), and whether everything outside it is zero.
struct PngLoaderArea {
    // Holds rows × width × bpp bytes with no gap between rows, so it compares directly with a
    // tightly packed reference decode.
    std::vector<uint8_t> bytes;
    bool paddingZero = true;
};

// Walks the whole buffer in storage order and splits it by position: a byte belongs to the image
// when its row is below `height` and its offset below `width * bpp`. For a 300 x 200 RGB picture
// in a 512 x 256 texture, each row has 1536 bytes, of which the first 900 count as image; rows 200
// to 255 are all padding.
PngLoaderArea PngLoaderAreaOf(const D3_BaseTexture& texture, int32_t width, int32_t height)
{
    PngLoaderArea area;
    const size_t bpp = static_cast<size_t>(texture.GetBytesPerPixel());
    const size_t row = static_cast<size_t>(texture.GetWidth()) * bpp;
    for (int32_t r = 0; r < texture.GetHeight(); ++r)
        for (size_t i = 0; i < row; ++i) {
            const uint8_t byte = texture.Buffer()[r * row + i];
            if (r < height && i < width * bpp)
                area.bytes.push_back(byte);
            else if (byte != 0)
                area.paddingZero = false;
        }
    return area;
}

// GoogleTest builds a fresh fixture for each test, so neither saved files nor the contents of
// texture_ carry over from one test to the next.
class PngLoaderTest : public ::testing::Test {
protected:
    // Saving again under the same name reuses the path, so a loop over cases must load each file
    // before it saves the next.
    std::string Save(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_.file(name);
        testsupport::WriteFile(path, bytes);
        return path;
    }
    // Loads `path` into texture_ and returns the loader with its results.
    D3_PngLoader Load(const std::string& path, bool flip = false, D3_BaseTexture* target = nullptr)
    {
        D3_PngLoader loader;
        loader.path = path.c_str();
        // Without an explicit target the pixels go to the fixture's texture_, which a test can
        // fill beforehand to see whether Load changes it.
        loader.target = target ? target : &texture_;
        const bool ok = loader.Load(flip);
        // The return value and the status must agree, so each load made through this helper checks
        // both, even where the test itself reads only the status.
        EXPECT_EQ(ok, loader.status == kD3_PngLoaded);
        return loader;
    }

    testsupport::TempDir dir_;
    D3_Texture texture_;
};

struct PngLoadCase {
    const char* name;
    PngPicture picture;
    uint32_t referenceFormat;  // what the texture must hold, as a simplified-API format
    // Counts colour channels without alpha: grey with alpha is 1 and RGBA is 3. The alpha flag
    // adds the extra byte per pixel.
    int32_t channels;
    // Also true for a file with no alpha samples but a tRNS colour key, because the key has to
    // come out as an alpha channel.
    bool alpha;
};

// 16-bit samples repeat their high byte in the low one, so cutting to the
// high byte and libpng's rounding 16-to-8 conversion agree.
uint16_t PngLoaderWide(unsigned byte)
{
    // Multiplying by 257 copies the byte into both halves: 221 (0xDD) becomes 56797 (0xDDDD), and
    // 255 becomes 65535. The mask keeps a larger argument from overflowing 16 bits.
    return static_cast<uint16_t>((byte & 0xFF) * 257);
}

// Pictures are a few pixels wide and their samples follow x, y and, for colour, the channel, so
// swapped rows, columns or channels change the result. Sizes below 8 bits per sample are chosen so
// that rows end inside a byte, where a loader that miscounts packed pixels goes wrong.
std::vector<PngLoadCase> PngLoadCases()
{
    std::vector<PngLoadCase> cases;
    // Alternating 0 and 1 are the only values a 1-bit sample can hold. Thirteen pixels take 13
    // bits, so each row uses two bytes and leaves three bits over.
    auto checker = [](uint32_t x, uint32_t y, int) { return (x + y) % 2; };
    cases.push_back(
        {"grey 1-bit", PngPicture::Make(13, 5, PNG_COLOR_TYPE_GRAY, 1, checker), PNG_FORMAT_GRAY, 1, false});
    // All four 2-bit values occur. At full range they must read 0, 85, 170 and 255.
    cases.push_back({"grey 2-bit",
                     PngPicture::Make(7, 3, PNG_COLOR_TYPE_GRAY, 2,
                                      [](uint32_t x, uint32_t y, int) { return (x + 2 * y) % 4; }),
                     PNG_FORMAT_GRAY, 1, false});
    cases.push_back({"grey 4-bit",
                     PngPicture::Make(9, 4, PNG_COLOR_TYPE_GRAY, 4,
                                      [](uint32_t x, uint32_t y, int) { return (3 * x + y) % 16; }),
                     PNG_FORMAT_GRAY, 1, false});
    cases.push_back({"grey 8-bit",
                     PngPicture::Make(6, 6, PNG_COLOR_TYPE_GRAY, 8,
                                      [](uint32_t x, uint32_t y, int) { return 40 * x + y; }),
                     PNG_FORMAT_GRAY, 1, false});
    cases.push_back(
        {"grey 16-bit",
         PngPicture::Make(5, 4, PNG_COLOR_TYPE_GRAY, 16,
                          [](uint32_t x, uint32_t y, int) { return PngLoaderWide(50 * x + 7 * y); }),
         PNG_FORMAT_GRAY, 1, false});
    // Alpha falls along x (255, 195, 135, 75) while grey rises mainly along y, so exchanging the
    // two samples of a pixel cannot go unnoticed.
    cases.push_back(
        {"grey alpha 8-bit",
         PngPicture::Make(4, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8,
                          [](uint32_t x, uint32_t y, int c) { return c ? 255 - 60 * x : 30 * y + x; }),
         PNG_FORMAT_GA, 1, true});
    cases.push_back({"RGB 8-bit",
                     PngPicture::Make(5, 3, PNG_COLOR_TYPE_RGB, 8,
                                      [](uint32_t x, uint32_t y, int c) { return 50 * x + 20 * y + c; }),
                     PNG_FORMAT_RGB, 3, false});
    cases.push_back({"RGBA 16-bit",
                     PngPicture::Make(6, 5, PNG_COLOR_TYPE_RGB_ALPHA, 16,
                                      [](uint32_t x, uint32_t y, int c) {
                                          return PngLoaderWide(c == 3 ? 255 : 40 * x + 9 * y + 3 * c);
                                      }),
                     PNG_FORMAT_RGBA, 3, true});

    // Pixels on the diagonal are exactly (10, 20, 30), the key set below. All others start at 100,
    // so only the four diagonal pixels may become transparent.
    PngPicture rgbKey = PngPicture::Make(4, 4, PNG_COLOR_TYPE_RGB, 8, [](uint32_t x, uint32_t y, int c) {
        return (x == y) ? 10 * (c + 1) : 100 + 30 * x + c;
    });
    rgbKey.hasTransparency = true;
    rgbKey.transparentColour.red = 10;
    rgbKey.transparentColour.green = 20;
    rgbKey.transparentColour.blue = 30;
    cases.push_back({"RGB with tRNS", rgbKey, PNG_FORMAT_RGBA, 3, true});

    // Odd columns hold 77, the key, and even ones 200, so transparent and opaque pixels alternate
    // along the row.
    PngPicture greyKey = PngPicture::Make(5, 2, PNG_COLOR_TYPE_GRAY, 8,
                                          [](uint32_t x, uint32_t, int) { return x % 2 ? 77 : 200; });
    greyKey.hasTransparency = true;
    greyKey.transparentColour.gray = 77;
    cases.push_back({"grey with tRNS", greyKey, PNG_FORMAT_GA, 1, true});

    PngPicture lowGreyKey =
        PngPicture::Make(6, 2, PNG_COLOR_TYPE_GRAY, 2, [](uint32_t x, uint32_t, int) { return x % 4; });
    lowGreyKey.hasTransparency = true;
    // The key is given at the file's own 2-bit depth. It has to be matched as 1, before samples
    // are widened, when the same grey would read 85; columns 1 and 5 are the transparent ones.
    lowGreyKey.transparentColour.gray = 1;
    cases.push_back({"grey 2-bit with tRNS", lowGreyKey, PNG_FORMAT_GA, 1, true});
    return cases;
}

TEST_F(PngLoaderTest, EveryKindLoadsAsLibpngDecodesIt)
{
    for (const PngLoadCase& c : PngLoadCases()) {
        SCOPED_TRACE(c.name);
        const std::string bytes = testsupport::WritePngBytes(c.picture);
        uint32_t w = 0, h = 0;
        std::string message;
        // The reference comes from the same bytes that are saved for the loader, so a difference
        // can only lie in the decoding. An empty result means libpng itself failed, and its
        // message is then shown.
        const std::vector<uint8_t> expected =
            testsupport::DecodePngReference(bytes, c.referenceFormat, &w, &h, &message);
        ASSERT_FALSE(expected.empty()) << message;

        // A new texture for each case keeps pixels of the previous picture from passing for this
        // one's.
        D3_Texture texture;
        const D3_PngLoader loader = Load(Save("case.png", bytes), false, &texture);
        ASSERT_EQ(kD3_PngLoaded, loader.status);
        EXPECT_EQ(static_cast<int32_t>(c.picture.width), loader.width);
        EXPECT_EQ(static_cast<int32_t>(c.picture.height), loader.height);
        EXPECT_EQ(c.channels, texture.GetChannels());
        EXPECT_EQ(c.alpha, texture.HasAlpha());
        const PngLoaderArea area = PngLoaderAreaOf(texture, loader.width, loader.height);
        EXPECT_EQ(expected, area.bytes);
        EXPECT_TRUE(area.paddingZero);
        // No pHYs chunk: the caller's values stay.
        EXPECT_EQ(0.0, loader.millimetresPerPixelX);
    }
}

TEST_F(PngLoaderTest, SubByteGreyBecomesFullRangeAndKeyedPixelsTransparent)
{
    // What the reference comparison rests on, stated directly.
    D3_Texture texture;
    // Samples are 0, 1, 0, and the 1 must become 255 rather than stay 1.
    PngPicture oneBit =
        PngPicture::Make(3, 1, PNG_COLOR_TYPE_GRAY, 1, [](uint32_t x, uint32_t, int) { return x % 2; });
    ASSERT_EQ(kD3_PngLoaded,
              Load(Save("bit.png", testsupport::WritePngBytes(oneBit)), false, &texture).status);
    EXPECT_EQ(0, texture.Buffer()[0]);
    EXPECT_EQ(255, texture.Buffer()[1]);
    EXPECT_EQ(0, texture.Buffer()[2]);

    // Pixel 0 is (4, 5, 6), equal to the key, and pixel 1 is (9, 9, 9). With four bytes per pixel
    // their alphas are bytes 3 and 7.
    PngPicture keyed = PngPicture::Make(2, 1, PNG_COLOR_TYPE_RGB, 8,
                                        [](uint32_t x, uint32_t, int c) { return x ? 9 : 4 + c; });
    keyed.hasTransparency = true;
    keyed.transparentColour.red = 4;
    keyed.transparentColour.green = 5;
    keyed.transparentColour.blue = 6;
    ASSERT_EQ(kD3_PngLoaded,
              Load(Save("keyed.png", testsupport::WritePngBytes(keyed)), false, &texture).status);
    EXPECT_EQ(0, texture.Buffer()[3]);
    EXPECT_EQ(255, texture.Buffer()[7]);
}

TEST_F(PngLoaderTest, InterlacedLoadsEqualToPlain)
{
    // Odd sizes leave some Adam7 passes short or empty.
    for (int type : {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB_ALPHA}) {
        // Interlacing spreads the picture over seven passes; the first holds only columns 0 and 8
        // of rows 0 and 8. Loading both files flipped also checks that passes are merged into the
        // right rows when the order is reversed.
        PngPicture plain = PngPicture::Make(
            13, 11, type, 8, [](uint32_t x, uint32_t y, int c) { return (x * 31 + y * 17 + c * 5) % 256; });
        PngPicture interlaced = plain;
        interlaced.interlaced = true;
        D3_Texture a, b;
        ASSERT_EQ(kD3_PngLoaded, Load(Save("plain.png", testsupport::WritePngBytes(plain)), true, &a).status);
        ASSERT_EQ(kD3_PngLoaded,
                  Load(Save("adam7.png", testsupport::WritePngBytes(interlaced)), true, &b).status);
        // Must hold before the memcmp, which reads a's byte count from both buffers.
        ASSERT_EQ(a.GetByteCount(), b.GetByteCount());
        EXPECT_EQ(0, std::memcmp(a.Buffer(), b.Buffer(), a.GetByteCount()));
        // Two blank textures would also compare equal. Byte 1 of the flipped image comes from file
        // row 10 and is 201 for grey and 175 for RGBA, so it shows that pixels were really
        // written.
        EXPECT_NE(0, a.Buffer()[1]);
    }
}

TEST_F(PngLoaderTest, RowsArePaddedToPowersOfTwoAndFlippedOnRequest)
{
    // Because 3 * y takes a different value modulo 251 for each of the 200 rows, no two rows are
    // alike and a misplaced row is always detected.
    const PngPicture picture =
        PngPicture::Make(300, 200, PNG_COLOR_TYPE_RGB, 8, [](uint32_t x, uint32_t y, int c) {
            return (x + 3 * y + 85 * c) % 251 + 1;  // never 0, so padding shows
        });
    const std::string bytes = testsupport::WritePngBytes(picture);
    const std::string path = Save("big.png", bytes);
    const std::vector<uint8_t> expected =
        testsupport::DecodePngReference(bytes, PNG_FORMAT_RGB, nullptr, nullptr);
    // Both the reference and the extracted area are packed, so one row is 900 bytes although the
    // texture's own row is 1536.
    const size_t fileRow = 300 * 3;

    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "flipped" : "file order");
        D3_Texture texture;
        const D3_PngLoader loader = Load(path, flip, &texture);
        ASSERT_EQ(kD3_PngLoaded, loader.status);
        // Each side grows to the next power of two, 300 to 512 and 200 to 256, while the source
        // size keeps the picture's real dimensions.
        EXPECT_EQ(512, texture.GetWidth());
        EXPECT_EQ(256, texture.GetHeight());
        EXPECT_EQ(300, texture.GetSourceWidth());
        EXPECT_EQ(200, texture.GetSourceHeight());
        // The area is taken from texture rows 0 to 199 in both orders: flipping reverses the rows
        // within the picture and leaves the padding after them.
        const PngLoaderArea area = PngLoaderAreaOf(texture, 300, 200);
        EXPECT_TRUE(area.paddingZero);
        ASSERT_EQ(expected.size(), area.bytes.size());
        // The file's top row lands in texture row 199 when flipped.
        const size_t topRowAt = flip ? 199 : 0;
        EXPECT_EQ(0, std::memcmp(expected.data(), area.bytes.data() + topRowAt * fileRow, fileRow));
        for (size_t r = 0; r < 200; ++r) {
            // Flipped, texture row 0 comes from file row 199 and row 199 from file row 0.
            const size_t from = flip ? 199 - r : r;
            ASSERT_EQ(0,
                      std::memcmp(expected.data() + from * fileRow, area.bytes.data() + r * fileRow, fileRow))
                << "texture row " << r;
        }
    }
}

// Density is in pixels per metre, so the size in millimetres is 1000 divided by it: 4000 gives
// 0.25. One unusable density leaves both values alone, as the zero density case shows with a valid
// y.
TEST_F(PngLoaderTest, PhysicalSizeOnlyInMetres)
{
    struct {
        const char* name;
        uint32_t x, y;
        int unit;
        double expectX, expectY;  // -1: the caller's value stays
    } cases[] = {
        {"300 dpi", 11811, 11811, PNG_RESOLUTION_METER, 1000.0 / 11811, 1000.0 / 11811},
        {"anisotropic", 1000, 4000, PNG_RESOLUTION_METER, 1.0, 0.25},
        {"unit unknown", 11811, 11811, PNG_RESOLUTION_UNKNOWN, -1, -1},
        // A zero density would give an infinite pixel.
        {"zero density", 0, 11811, PNG_RESOLUTION_METER, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PngPicture picture =
            PngPicture::Make(2, 2, PNG_COLOR_TYPE_GRAY, 8, [](uint32_t, uint32_t, int) { return 9; });
        picture.hasPhysical = true;
        picture.pixelsPerUnitX = c.x;
        picture.pixelsPerUnitY = c.y;
        picture.physicalUnit = c.unit;
        // Set up by hand because the two sizes must be preset before Load runs, which the
        // fixture's helper does not allow.
        D3_PngLoader loader;
        const std::string path = Save("phys.png", testsupport::WritePngBytes(picture));
        loader.path = path.c_str();
        loader.target = &texture_;
        // No pixel has a negative size, so a -1 that survives proves the loader did not write the
        // field.
        loader.millimetresPerPixelX = -1;
        loader.millimetresPerPixelY = -1;
        ASSERT_TRUE(loader.Load(true));
        EXPECT_DOUBLE_EQ(c.expectX, loader.millimetresPerPixelX);
        EXPECT_DOUBLE_EQ(c.expectY, loader.millimetresPerPixelY);
    }
    PngPicture dpi300 =
        PngPicture::Make(1, 1, PNG_COLOR_TYPE_GRAY, 8, [](uint32_t, uint32_t, int) { return 0; });
    dpi300.hasPhysical = true;
    dpi300.pixelsPerUnitX = dpi300.pixelsPerUnitY = 11811;
    // 300 dots per inch is 25.4 / 300 mm, about 0.08467. The tolerance covers the rounding of the
    // density to the whole number 11811.
    EXPECT_NEAR(0.08467, Load(Save("dpi.png", testsupport::WritePngBytes(dpi300))).millimetresPerPixelX,
                1e-5);
}

TEST_F(PngLoaderTest, PaletteIsRefusedAndTargetUntouched)
{
    PngPicture palette =
        PngPicture::Make(4, 4, PNG_COLOR_TYPE_PALETTE, 8, [](uint32_t x, uint32_t, int) { return x % 2; });
    palette.palette = {{255, 0, 0}, {0, 0, 255}};
    const uint8_t colour[4] = {1, 2, 3, 4};
    // Gives the target known contents first: 3 x 3 pixels padded to 4 x 4. The refusal must come
    // before the loader resizes or clears anything.
    texture_.FillRGBA(3, 3, colour);
    // A copy is needed, since a pointer into the buffer would show the changed bytes, or dangle,
    // if Load did touch it.
    const std::vector<uint8_t> before(texture_.Buffer(), texture_.Buffer() + texture_.GetByteCount());

    const D3_PngLoader loader = Load(Save("palette.png", testsupport::WritePngBytes(palette)));
    EXPECT_EQ(kD3_PngUnsupportedColour, loader.status);
    EXPECT_EQ(4, texture_.GetWidth());
    EXPECT_EQ(3, texture_.GetSourceWidth());
    ASSERT_EQ(before.size(), texture_.GetByteCount());
    EXPECT_EQ(before, std::vector<uint8_t>(texture_.Buffer(), texture_.Buffer() + texture_.GetByteCount()));
}

// The first eight bytes decide between the statuses: a file with a short or different signature is
// not a PNG, while one with a full signature that ends too early is a read error.
TEST_F(PngLoaderTest, FilesThatAreNotPngOrCannotBeOpened)
{
    const std::string png = testsupport::WritePngBytes(
        PngPicture::Make(2, 2, PNG_COLOR_TYPE_GRAY, 8, [](uint32_t x, uint32_t, int) { return x; }));
    static const char kJfif[] =
        "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xD9";
    // The data contains zero bytes, so the length is passed explicitly; the 1 taken off is the
    // literal's terminator.
    const std::string jfif(kJfif, sizeof kJfif - 1);
    struct {
        const char* name;
        std::string bytes;
        int32_t status;
    } cases[] = {
        {"empty", "", kD3_PngNotPng},
        {"5 bytes of signature", png.substr(0, 5), kD3_PngNotPng},
        {"JPEG", jfif, kD3_PngNotPng},
        {"signature only", png.substr(0, 8), kD3_PngReadError},
        {"cut in the header", png.substr(0, 20), kD3_PngReadError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        D3_Texture untouched;
        EXPECT_EQ(c.status, Load(Save("bad.png", c.bytes), false, &untouched).status);
        EXPECT_FALSE(untouched.HasPixels());
    }
    // Nothing was saved under this name, so the path is well formed but no file is there.
    D3_Texture untouched;
    EXPECT_EQ(kD3_PngCannotOpen, Load(dir_.file("missing.png"), false, &untouched).status);
    EXPECT_FALSE(untouched.HasPixels());
    // The fixture's helper would set a path, so this loader is used directly to check that an
    // unset one is reported like a file that cannot be opened.
    D3_PngLoader noPath;
    noPath.target = &texture_;
    EXPECT_FALSE(noPath.Load(false));
    EXPECT_EQ(kD3_PngCannotOpen, noPath.status);
}

TEST_F(PngLoaderTest, DamagedImageDataIsAnError)
{
    // Noise does not compress, so the image data fills most of the file.
    uint32_t seed = 12345;
    // The generator's state is captured by reference and advances with each sample. Unsigned
    // overflow wraps and the start value is fixed, so each run gets the same noise.
    PngPicture noise = PngPicture::Make(64, 64, PNG_COLOR_TYPE_RGB, 8, [&seed](uint32_t, uint32_t, int) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0xFF;
    });
    const std::string bytes = testsupport::WritePngBytes(noise);
    // The raw samples take 64 * 64 * 3 = 12288 bytes. A file this large confirms they hardly
    // shrank, so its midpoint, used below for cutting and changing, falls among the image data.
    ASSERT_GT(bytes.size(), 10000u);
    std::string flipped = bytes;
    // XOR with a nonzero value always changes the byte, while the length of the file stays the
    // same.
    flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 0x55);
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated in the image data", bytes.substr(0, bytes.size() / 2)},
        {"truncated before the end chunk", bytes.substr(0, bytes.size() - 12)},
        {"image data changed", flipped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        D3_Texture texture;
        const D3_PngLoader loader = Load(Save("damaged.png", c.bytes), true, &texture);
        EXPECT_EQ(kD3_PngReadError, loader.status);
    }
    // The same bytes undamaged must load, which ties the failures above to the damage and not to
    // the picture.
    EXPECT_EQ(kD3_PngLoaded, Load(Save("whole.png", bytes)).status);
}

// Each side is tested alone beyond the limit, and a side exactly at the limit must still load, so
// the bound is inclusive.
TEST_F(PngLoaderTest, SidesBeyondTheLimitAreRefused)
{
    struct {
        uint32_t width, height;
        int32_t status;
    } cases[] = {
        {9000, 1, kD3_PngReadError},
        {1, 9000, kD3_PngReadError},
        {kD3_PngMaxSide, 2, kD3_PngLoaded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // One bit per pixel keeps even the widest picture small: a row of 9000 pixels is 1125
        // bytes.
        PngPicture picture = PngPicture::Make(c.width, c.height, PNG_COLOR_TYPE_GRAY, 1,
                                              [](uint32_t, uint32_t, int) { return 1; });
        D3_Texture texture;
        EXPECT_EQ(c.status,
                  Load(Save("wide.png", testsupport::WritePngBytes(picture)), false, &texture).status);
        EXPECT_EQ(c.status == kD3_PngLoaded, texture.HasPixels());
    }
}

// A texture whose memory never comes: Allocate leaves no buffer.
struct PngLoaderStarvedTexture : D3_Texture {
    // Ignores the requested size and drops whatever buffer exists, so the texture has no pixels
    // after a call that normally provides them.
    void Allocate(size_t) override { FreeBuffer(); }
};

TEST_F(PngLoaderTest, TextureWithoutMemoryIsAnError)
{
    PngLoaderStarvedTexture starved;
    const std::string path =
        Save("ok.png", testsupport::WritePngBytes(PngPicture::Make(
                           3, 3, PNG_COLOR_TYPE_GRAY, 8, [](uint32_t, uint32_t, int) { return 5; })));
    // The file is valid, so the error can only come from the missing buffer, which the loader has
    // to notice before writing rows.
    EXPECT_EQ(kD3_PngReadError, Load(path, false, &starved).status);
    EXPECT_FALSE(starved.HasPixels());
}

}  // namespace
