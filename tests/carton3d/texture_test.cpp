// Textures, memory side: the layout shared between plug-ins, sizes and
// buffers, pixel operations, placement, the tiling grid, and the change rule
// with the texture caches in real off-screen contexts.
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_Texture.h"
#include "carton3d/D3_TextureCache.h"
#include "carton3d/D3_TextureGrid.h"

#include <GL/gl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Returns the virtual table slot of a member function. In the Itanium form read here, a pointer to
// a virtual function holds 1 plus the byte offset of its table entry, so with 8-byte pointers a
// stored 17 means offset 16 and slot 2. A non-virtual function stores its even address instead,
// which gives -1.
template <typename Member>
long TextureSlotOf(Member member)
{
    struct Raw {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    } raw;
    static_assert(sizeof(Member) == sizeof(Raw), "Itanium member pointer");
    // The language has no cast from a member pointer to integers, so the two words are copied out
    // byte by byte.
    std::memcpy(&raw, &member, sizeof raw);
    return (raw.pointer & 1) ? static_cast<long>((raw.pointer - 1) / sizeof(void*)) : -1;
}

// Reads the protected fields of a texture for the tests.
struct Probe : D3_Texture {
    // Distances count from the base class part, the address plug-ins pass around, so base and
    // derived fields share one origin.
    long Offset(const void* field) const
    {
        return static_cast<const char*>(field) -
               reinterpret_cast<const char*>(static_cast<const D3_BaseTexture*>(this));
    }
    // The order here must match the list of numbers in the layout test, which compares position by
    // position.
    std::vector<long> Offsets() const
    {
        return {Offset(&buffer),   Offset(&width),    Offset(&height),       Offset(&channels),
                Offset(&hasAlpha), Offset(&changed),  Offset(&sourceHeight), Offset(&sourceWidth),
                Offset(&sizeX),    Offset(&sizeY),    Offset(&originX),      Offset(&originY),
                Offset(&rotation), Offset(&wrapMode), Offset(&borderColour)};
    }
};

TEST(D3Texture, LayoutAndSlotsAreFixed)
{
    // Textures cross plug-ins: these offsets and slots must never move.
    Probe probe;
    // Offset 8 for the first field leaves room for the virtual table pointer at 0. The two flags
    // sit at 28 and 29, and padding brings the next 32-bit field to 32.
    EXPECT_EQ((std::vector<long>{8, 16, 20, 24, 28, 29, 32, 36, 40, 48, 56, 64, 72, 80, 84}),
              probe.Offsets());
    EXPECT_EQ(40u, sizeof(D3_BaseTexture));
    EXPECT_EQ(104u, sizeof(D3_Texture));
    EXPECT_EQ(40u, sizeof(D3_SphereMap));
    // Slots 0 and 1 lie before this one; a virtual destructor takes two slots in the Itanium ABI.
    EXPECT_EQ(2, TextureSlotOf(&D3_BaseTexture::Allocate));
    EXPECT_EQ(3, TextureSlotOf(&D3_BaseTexture::FreeBuffer));
    EXPECT_EQ(4, TextureSlotOf(&D3_BaseTexture::ApplyParameters));
    // An override must keep the base's slot, otherwise a call through a base pointer would run
    // another function.
    EXPECT_EQ(4, TextureSlotOf(&D3_Texture::ApplyParameters));
    EXPECT_EQ(4, TextureSlotOf(&D3_SphereMap::ApplyParameters));
}

TEST(D3Texture, NewTextureDefaults)
{
    D3_Texture texture;
    EXPECT_FALSE(texture.HasPixels());
    EXPECT_TRUE(texture.IsChanged());
    EXPECT_EQ(0, texture.GetWidth());
    EXPECT_EQ(0, texture.GetWrapMode());
    EXPECT_EQ(1, texture.GetSizeX());
    EXPECT_EQ(1, texture.GetSizeY());
    EXPECT_EQ(0, texture.GetRotation());
}

// Each dimension goes up to the next power of two, with 1 as the smallest. The byte count is width
// x height x (channels, plus one with alpha): 300 x 200 RGB becomes 512 x 256 x 3 = 393216.
TEST(D3Texture, ResizeRoundsUpToPowersOfTwo)
{
    struct Case {
        int32_t width, height, channels;
        bool alpha;
        int32_t expectedWidth, expectedHeight;
        size_t bytes;
    } cases[] = {
        {300, 200, 3, false, 512, 256, 393216},
        {1, 1, 3, false, 1, 1, 3},
        {0, 0, 3, false, 1, 1, 3},
        {-7, 5, 1, true, 1, 8, 16},
        {256, 256, 3, true, 256, 256, 262144},
        {257, 2, 1, false, 512, 2, 1024},
    };
    for (const Case& c : cases) {
        D3_Texture texture;
        ASSERT_TRUE(texture.Resize(c.width, c.height, c.channels, c.alpha));
        EXPECT_EQ(c.expectedWidth, texture.GetWidth());
        EXPECT_EQ(c.expectedHeight, texture.GetHeight());
        EXPECT_EQ(c.bytes, texture.GetByteCount());
        // The source size keeps the numbers as asked for, even 0 or -7, while width and height
        // hold the rounded ones.
        EXPECT_EQ(c.width, texture.GetSourceWidth());
        EXPECT_EQ(c.height, texture.GetSourceHeight());
        const uint8_t* bytes = texture.Buffer();
        EXPECT_TRUE(std::all_of(bytes, bytes + c.bytes, [](uint8_t b) { return b == 0; }));
    }
}

// Counts buffer allocations; can be told to fail them.
struct CountingBuffers : D3_Texture {
    int allocations = 0;
    int frees = 0;
    bool refuse = false;
    void Allocate(size_t byteCount) override
    {
        // Counted before the refusal, so a refused attempt shows up in the total as well.
        ++allocations;
        if (refuse) {
            // A refusal must not leave the old buffer behind, because its size would no longer
            // match what was asked for.
            FreeBuffer();
            return;
        }
        D3_BaseTexture::Allocate(byteCount);
    }
    void FreeBuffer() override
    {
        ++frees;
        D3_BaseTexture::FreeBuffer();
    }
};

// Follows the byte count through five calls: 196608, then 262144 with alpha, then 196608 twice.
// Only a different count may reach Allocate, and the counters show which calls did.
TEST(D3Texture, ResizeReallocatesOnlyWhenTheByteCountChanges)
{
    CountingBuffers texture;
    texture.Resize(256, 256, 3, false);
    EXPECT_EQ(1, texture.allocations);
    texture.Resize(256, 256, 3, true);
    EXPECT_EQ(2, texture.allocations);
    // Two allocations but one release: the first Resize had no earlier buffer to give back.
    EXPECT_EQ(1, texture.frees);
    // Shrinking from 262144 to 196608 bytes allocates too; a larger buffer is not kept for a
    // smaller image.
    texture.Resize(256, 256, 3, false);
    EXPECT_EQ(3, texture.allocations);
    // Same byte count (another shape): the buffer is kept, but cleared.
    texture.Pixels()[5] = 9;
    // 128 x 512 x 3 is again 196608 bytes, so only the clearing can remove the 9 written above.
    texture.Resize(128, 512, 3, false);
    EXPECT_EQ(3, texture.allocations);
    EXPECT_EQ(0, texture.Buffer()[5]);
    EXPECT_EQ(128, texture.GetWidth());
}

TEST(D3Texture, FailedAllocationLeavesTheTextureEmpty)
{
    CountingBuffers texture;
    texture.Resize(4, 4, 3, false);
    // Refusal starts after one good Resize, so the failing call has an old image to lose.
    texture.refuse = true;
    EXPECT_FALSE(texture.Resize(64, 64, 3, true));
    EXPECT_FALSE(texture.HasPixels());
    EXPECT_EQ(0, texture.GetWidth());
    EXPECT_EQ(0, texture.GetBytesPerPixel());
    // The source size is recorded even when the allocation fails, unlike width, height and pixel
    // format.
    EXPECT_EQ(64, texture.GetSourceWidth());
    // Sizes whose powers of two leave 32 bits, and unknown channel counts, are
    // refused without allocating.
    D3_Texture huge;
    // 2^30 + 1 would round up to 2^31, one more than the largest int32_t.
    EXPECT_FALSE(huge.Resize((1 << 30) + 1, 1, 3, false));
    EXPECT_FALSE(huge.Resize(4, 4, 2, false));
    EXPECT_FALSE(huge.HasPixels());
    // The pixel operations cope with the empty texture.
    huge.Scale(2);
    D3_Texture other;
    // Both textures are empty and so agree in size and format; the missing pixels alone must make
    // the composite return false.
    EXPECT_FALSE(huge.CompositeFrom(other));
}

TEST(D3Texture, ResetKeepsSourceSizes)
{
    D3_Texture texture;
    texture.Resize(300, 200, 3, true);
    // Every value differs from its default, so the checks below can tell a reset placement from an
    // untouched one.
    texture.SetPlacement(5, 6, 7, 8, 9);
    texture.Reset();
    EXPECT_FALSE(texture.HasPixels());
    EXPECT_EQ(0, texture.GetWidth());
    EXPECT_EQ(0, texture.GetChannels());
    EXPECT_FALSE(texture.HasAlpha());
    EXPECT_EQ(300, texture.GetSourceWidth());
    EXPECT_EQ(200, texture.GetSourceHeight());
    EXPECT_EQ(0, texture.GetOriginX());
    EXPECT_EQ(1, texture.GetSizeY());
    EXPECT_EQ(0, texture.GetRotation());
}

TEST(D3Texture, ScaleRoundsAndClamps)
{
    struct Case {
        uint8_t byte;
        double factor;
        uint8_t expected;
    } cases[] = {{200, 2, 255}, {3, 0.5, 2},   {10, 1.04, 10}, {10, 1.05, 11},
                 {77, -1, 0},   {255, 1, 255}, {9, NAN, 0}};
    for (const Case& c : cases) {
        D3_Texture texture;
        // One channel plus alpha makes a two-byte pixel, the smallest that shows both kinds of
        // byte.
        texture.Resize(1, 1, 1, true);
        texture.Pixels()[0] = c.byte;
        texture.Pixels()[1] = c.byte;  // alpha scales too
        texture.Scale(c.factor);
        // The cast to int makes the message print a number; a uint8_t would come out as a
        // character.
        EXPECT_EQ(c.expected, texture.Buffer()[0]) << int(c.byte) << " x " << c.factor;
        EXPECT_EQ(c.expected, texture.Buffer()[1]) << int(c.byte) << " x " << c.factor;
    }
}

TEST(D3Texture, FillRGBAFillsTheSourceArea)
{
    D3_Texture texture;
    const uint8_t colour[4] = {10, 20, 30, 40};
    // A width of 3 is allocated as 4, so column 3 is padding outside the source area.
    texture.FillRGBA(3, 2, colour);
    ASSERT_EQ(4, texture.GetWidth());
    ASSERT_EQ(2, texture.GetHeight());
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) {
            // Rows are as long as the allocated width, so the step is 4 pixels and not the
            // source's 3.
            const uint8_t* pixel = texture.Buffer() + (r * 4 + c) * 4;
            if (c < 3)
                EXPECT_EQ(0, std::memcmp(pixel, colour, 4));
            else
                EXPECT_EQ(0, pixel[0] | pixel[1] | pixel[2] | pixel[3]);
        }
}

// Alpha comes from the first byte of each source pixel, times the factor, cut off at 255. The
// fraction is dropped here, where Scale rounds: 61 x 0.5 = 30.5 gives 30. The padding column is
// copied as well, so the loops check all four columns.
TEST(D3Texture, FillRGBWithAlphaOf)
{
    const uint8_t rgb[3] = {1, 2, 3};
    struct Case {
        int32_t channels;  // of the source
        double factor;
    } cases[] = {{1, 1}, {1, 0.5}, {1, 2}, {3, 1}};
    for (const Case& c : cases) {
        D3_Texture source;
        source.Resize(3, 2, c.channels, false);  // 4 x 2 allocated
        const int bpp = source.GetBytesPerPixel();
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 4; ++col) {
                // The largest value is 50 + 61 x 3 = 233, which fits a byte, so the cast loses
                // nothing; factor 2 turns it into 466 and tests the limit.
                source.Pixels()[(r * 4 + col) * bpp] = static_cast<uint8_t>(50 * r + 61 * col);
                // In a three-byte pixel the second byte gets 99, so reading alpha from the wrong
                // channel would show.
                if (bpp > 1)
                    source.Pixels()[(r * 4 + col) * bpp + 1] = 99;
            }
        D3_Texture texture;
        texture.FillRGBWithAlphaOf(source, rgb, c.factor);
        ASSERT_EQ(4, texture.GetWidth());
        ASSERT_EQ(2, texture.GetHeight());
        ASSERT_EQ(4, texture.GetBytesPerPixel());
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 4; ++col) {
                const uint8_t* pixel = texture.Buffer() + (r * 4 + col) * 4;
                const double expected = std::min(255.0, std::trunc((50 * r + 61 * col) * c.factor));
                EXPECT_EQ(0, std::memcmp(pixel, rgb, 3));
                EXPECT_EQ(expected, pixel[3]) << r << "," << col << " factor " << c.factor;
            }
    }
    // An empty source gives a transparent 1 x 1 texture.
    D3_Texture empty, texture;
    // The 0 x 0 source size is rounded up to 1 x 1 by the usual Resize rule, and with no pixel to
    // read, alpha is 0.
    texture.FillRGBWithAlphaOf(empty, rgb, 1);
    ASSERT_EQ(1, texture.GetWidth());
    EXPECT_EQ(0, texture.Buffer()[3]);
    // A texture may take its own first bytes as alpha.
    D3_Texture self;
    self.Resize(2, 1, 1, false);
    self.Pixels()[0] = 7;
    self.Pixels()[1] = 8;
    // The texture grows from 2 bytes to 8 here while also being the source, so its old bytes have
    // to be read before the buffer is replaced or cleared.
    self.FillRGBWithAlphaOf(self, rgb, 1);
    EXPECT_EQ(7, self.Buffer()[3]);
    EXPECT_EQ(8, self.Buffer()[7]);
}

// Porter-Duff "over", straight alpha, in integers, as the composite defines it.
void Over(const uint8_t source[4], uint8_t destination[4])
{
    const int sa = source[3], da = destination[3];
    // With both alphas 128 this is 128 + 128 x 127 / 255 = 128 + 63 = 191. Each division drops its
    // fraction, and the comparison is exact, so the order of the operations matters.
    const int oa = sa + da * (255 - sa) / 255;
    // The source's share of the result, out of 255: 128 x 255 / 191 = 170. When both pixels are
    // transparent there is nothing to divide by, and weight 0 keeps the destination's colour.
    const int ws = oa == 0 ? 0 : sa * 255 / oa;
    // Taken as the remainder, so the weights add up to 255 and the blend cannot leave the byte
    // range. With 85 and 170, destination 100 under source 200 gives 42500 / 255 = 166.
    const int wd = oa == 0 ? 255 : 255 - ws;
    for (int k = 0; k < 3; ++k)
        destination[k] = static_cast<uint8_t>((wd * destination[k] + ws * source[k]) / 255);
    destination[3] = static_cast<uint8_t>(oa);
}

TEST(D3Texture, CompositeFromIsSourceOver)
{
    // A fixed seed repeats the same pixels on each run, so a failure can be reproduced.
    std::mt19937 random(150);
    std::uniform_int_distribution<int> byte(0, 255);
    D3_Texture source, destination;
    source.Resize(16, 8, 3, true);
    destination.Resize(16, 8, 3, true);
    const size_t bytes = source.GetByteCount();
    for (size_t i = 0; i < bytes; ++i) {
        source.Pixels()[i] = static_cast<uint8_t>(byte(random));
        destination.Pixels()[i] = static_cast<uint8_t>(byte(random));
    }
    // Pixel 0: opaque source; pixel 1: both transparent.
    source.Pixels()[3] = 255;
    // Byte 7 is the alpha of pixel 1; its colour bytes stay random, so keeping them can be
    // checked.
    source.Pixels()[7] = 0;
    destination.Pixels()[7] = 0;
    // The expected image is worked out on a copy before the call, because the composite overwrites
    // the destination.
    std::vector<uint8_t> expected(destination.Buffer(), destination.Buffer() + bytes);
    for (size_t i = 0; i < bytes; i += 4)
        Over(source.Buffer() + i, &expected[i]);
    const std::vector<uint8_t> before(destination.Buffer(), destination.Buffer() + bytes);

    ASSERT_TRUE(destination.CompositeFrom(source));
    EXPECT_EQ(0, std::memcmp(expected.data(), destination.Buffer(), bytes));
    // An opaque source has weight 255 and leaves 0 for the destination, so pixel 0 must be an
    // exact copy.
    EXPECT_EQ(0, std::memcmp(source.Buffer(), destination.Buffer(), 3));
    EXPECT_EQ(255, destination.Buffer()[3]);
    EXPECT_EQ(0, std::memcmp(before.data() + 4, destination.Buffer() + 4, 4));
}

// Each case breaks one condition: another width, no alpha, or a single channel. Both directions
// are tried, and the fill values 200 and 7 would reveal a partial write on either side.
TEST(D3Texture, CompositeFromRefusesMismatches)
{
    struct Case {
        int32_t width, channels;
        bool alpha;
    } cases[] = {{32, 3, true}, {16, 3, false}, {16, 1, true}};
    for (const Case& c : cases) {
        D3_Texture source, destination;
        source.Resize(c.width, 8, c.channels, c.alpha);
        destination.Resize(16, 8, 3, true);
        std::fill(source.Pixels(), source.Pixels() + source.GetByteCount(), 200);
        std::fill(destination.Pixels(), destination.Pixels() + destination.GetByteCount(), 7);
        EXPECT_FALSE(destination.CompositeFrom(source));
        EXPECT_FALSE(source.CompositeFrom(destination));
        const uint8_t* d = destination.Buffer();
        EXPECT_TRUE(std::all_of(d, d + destination.GetByteCount(), [](uint8_t b) { return b == 7; }));
        const uint8_t* s = source.Buffer();
        EXPECT_TRUE(std::all_of(s, s + source.GetByteCount(), [](uint8_t b) { return b == 200; }));
    }
}

// Subtracts the origin, then scales by pixels over placement size. For (30, 39.999) that is 20 x 4
// / 40 = 2 and 19.999 x 2 / 20 = 1.9999. Points on the edge count as inside.
TEST(D3Texture, ModelToPixel)
{
    D3_Texture texture;
    texture.Resize(4, 2, 3, false);
    texture.SetPlacement(10, 20, 40, 20, 0);
    struct Case {
        double x, y;
        bool inside;
        double px, py;
    } cases[] = {
        {10, 20, true, 0, 0},           {50, 40, true, 4, 2},  // far corner, edges included
        {50.001, 40, false, 4.0001, 2}, {30, 39.999, true, 2, 1.9999}, {9.999, 25, false, -0.0001, 0.5},
    };
    for (const Case& c : cases) {
        double px = -9, py = -9;
        // The pixel position is written for points outside too; the starting -9 would show if it
        // were not.
        EXPECT_EQ(c.inside, texture.ModelToPixel(c.x, c.y, px, py)) << c.x << "," << c.y;
        EXPECT_NEAR(c.px, px, 1e-9);
        EXPECT_NEAR(c.py, py, 1e-9);
    }
    // Rotated by 90 degrees: layout +y runs along the image's +x.
    texture.SetPlacement(0, 0, 40, 20, 90);
    double px, py;
    EXPECT_TRUE(texture.ModelToPixel(0, 40, px, py));
    EXPECT_NEAR(4, px, 1e-12);
    EXPECT_NEAR(0, py, 1e-12);
    // At 90 degrees the image's x follows layout y, and its y follows minus layout x: 10 x 4 / 40
    // = 1 and 20 x 2 / 20 = 2.
    EXPECT_TRUE(texture.ModelToPixel(-20, 10, px, py));
    EXPECT_NEAR(1, px, 1e-12);
    EXPECT_NEAR(2, py, 1e-12);
}

TEST(D3TextureGrid, TileBounds)
{
    D3_TextureGrid grid;
    grid.rows = 3;
    grid.columns = 3;
    grid.tileSize = 10;
    grid.minX = 100;
    grid.maxX = 125;
    grid.minY = 50;
    grid.maxY = 80;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Tiles are numbered row by row, so 7 = 2 x 3 + 1. Its corner is 100 + 1 x 10 across and 50 +
    // 2 x 10 up.
    ASSERT_TRUE(grid.GetTileBounds(7, x0, y0, x1, y1));  // row 2, column 1
    EXPECT_EQ(110, x0);
    EXPECT_EQ(70, y0);
    EXPECT_EQ(120, x1);
    EXPECT_EQ(80, y1);
    // A full tile would reach 130, but the grid ends at 125.
    ASSERT_TRUE(grid.GetTileBounds(8, x0, y0, x1, y1));  // last column: cut at maxX
    EXPECT_EQ(120, x0);
    EXPECT_EQ(125, x1);
    // Marker values: a refused index must leave the outputs as they were, which the check of x0
    // after Reset relies on.
    x0 = y0 = x1 = y1 = -1;
    EXPECT_FALSE(grid.GetTileBounds(9, x0, y0, x1, y1));
    EXPECT_FALSE(grid.GetTileBounds(-1, x0, y0, x1, y1));
    grid.Reset();
    EXPECT_EQ(0, grid.GetBlockCount());
    EXPECT_FALSE(grid.GetTileBounds(0, x0, y0, x1, y1));
    EXPECT_EQ(-1, x0);
    EXPECT_EQ(0, grid.tileSize);
}

// --- Change rule and caches -------------------------------------------------

// A texture whose bytes are overwritten behind the change rule's back, as a
// writer that forgot Pixels() would.
class QuietlyChangedTexture : public D3_Texture {
public:
    // Writes straight to the protected buffer, so the changed flag stays clear and no cache hears
    // of it.
    void OverwriteQuietly(uint8_t value) { std::memset(buffer, value, GetByteCount()); }
};

// The first byte of the image in the bound texture object.
uint8_t FirstByteOfBoundImage()
{
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    // The lower limit of 1 keeps the vector non-empty, so image[0] exists even when no image has
    // been uploaded.
    std::vector<uint8_t> image(size_t(std::max(width, 1)) * std::max(height, 1) * 3);
    // The default alignment of 4 pads each row; a row of two RGB pixels would take 8 bytes instead
    // of 6 and the image would overrun this vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, image.data());
    return image[0];
}

// The current cache is shared by the whole program, so each test starts from the default one and
// hands it back, even after a failed assertion.
class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override { D3_TextureCache::SelectDefault(); }
    void TearDown() override { D3_TextureCache::SelectDefault(); }
};

TEST_F(TextureCacheTest, TextureObjectsKeepTheUploadedImage)
{
    // A, B, A with A's bytes changed quietly after the first upload: a cache
    // with texture objects binds A's object again (the old image, one
    // upload); the one-slot cache uploads A again (the new image).
    const struct {
        bool textureObjects;
        uint8_t drawn;
    } cases[] = {{true, 10}, {false, 99}};
    for (const auto& c : cases) {
        D3_OffscreenContext context(8, 8);
        ASSERT_TRUE(context.Begin());
        D3_TextureCache cache(c.textureObjects);
        // This must come after Begin, which makes the context's own cache current.
        cache.MakeCurrent();
        QuietlyChangedTexture a;
        D3_Texture b;
        const uint8_t first[4] = {10, 10, 10, 255}, other[4] = {50, 50, 50, 255};
        a.FillRGBA(4, 4, first);
        b.FillRGBA(4, 4, other);
        a.Use();
        // Use clears the flag once the image is uploaded, so the quiet overwrite that follows goes
        // unnoticed.
        EXPECT_FALSE(a.IsChanged());
        a.OverwriteQuietly(99);
        b.Use();
        EXPECT_EQ(50, FirstByteOfBoundImage());
        a.Use();
        EXPECT_EQ(c.drawn, FirstByteOfBoundImage()) << c.textureObjects;
        // With texture objects A and B each keep an entry; in the single slot the second use of A
        // has replaced B.
        EXPECT_EQ(c.textureObjects ? 2u : 1u, cache.GetTextureCount());
        EXPECT_TRUE(cache.GetDeletionQueue().empty());
        context.End();
    }
}

TEST_F(TextureCacheTest, ChangedTextureLosesItsNamesInEveryContext)
{
    D3_Texture a;
    const uint8_t colour[4] = {1, 2, 3, 4};
    a.FillRGBA(2, 2, colour);
    D3_OffscreenContext first(8, 8), second(8, 8);
    uint32_t nameInFirst = 0, nameInSecond = 0;
    ASSERT_TRUE(first.Begin());
    a.Use();
    ASSERT_TRUE(first.textureCache.Lookup(&a, nameInFirst));
    EXPECT_TRUE(glIsTexture(nameInFirst));
    first.End();
    ASSERT_TRUE(second.Begin());
    // The flag is already clear from the first context, but this cache has no name for the
    // texture, so it uploads an image of its own.
    a.Use();
    ASSERT_TRUE(second.textureCache.Lookup(&a, nameInSecond));
    EXPECT_TRUE(glIsTexture(nameInSecond));

    // Touched while the second context is current: its name goes at once,
    // the first context's name waits in its queue.
    a.Pixels()[0] = 9;
    EXPECT_TRUE(a.IsChanged());
    EXPECT_FALSE(glIsTexture(nameInSecond));
    EXPECT_FALSE(second.textureCache.Lookup(&a, nameInSecond));
    // The entry disappears at once although the GL object still exists. A failed Lookup must leave
    // the name untouched, since the checks below still use it.
    EXPECT_FALSE(first.textureCache.Lookup(&a, nameInFirst));
    EXPECT_EQ(std::vector<uint32_t>{nameInFirst}, first.textureCache.GetDeletionQueue());
    second.End();

    // GL can delete a name only while its context is current, so Begin is where the waiting names
    // go.
    ASSERT_TRUE(first.Begin());
    EXPECT_TRUE(first.textureCache.GetDeletionQueue().empty());
    EXPECT_FALSE(glIsTexture(nameInFirst));
    // Used again, the changed texture is uploaded again under a new name.
    a.Use();
    EXPECT_FALSE(a.IsChanged());
    EXPECT_EQ(9, FirstByteOfBoundImage());
    first.End();
}

TEST_F(TextureCacheTest, DestroyedAndResizedTexturesAreForgotten)
{
    D3_OffscreenContext context(8, 8);
    ASSERT_TRUE(context.Begin());
    D3_TextureCache& cache = context.textureCache;
    uint32_t name = 0;
    D3_Texture* texture = new D3_Texture;
    texture->Resize(1, 1, 3, false);
    texture->Use();
    ASSERT_TRUE(cache.Lookup(texture, name));
    // Entries are found by the texture's address, which the heap may hand out again, so the
    // destructor has to remove the entry.
    delete texture;
    EXPECT_EQ(0u, cache.GetTextureCount());
    EXPECT_FALSE(glIsTexture(name));

    // Resize and Reset count as changes too.
    D3_Texture kept;
    kept.Resize(1, 1, 3, false);
    kept.Use();
    ASSERT_TRUE(cache.Lookup(&kept, name));
    // Going from 1 x 1 to 8 x 8 must drop the old name at once, not at the next Use.
    kept.Resize(8, 8, 3, false);
    EXPECT_EQ(0u, cache.GetTextureCount());
    EXPECT_FALSE(glIsTexture(name));
    kept.Use();
    kept.Reset();
    EXPECT_EQ(0u, cache.GetTextureCount());
    // An empty texture switches texturing off instead of binding.
    glEnable(GL_TEXTURE_2D);
    kept.Use();
    // Texturing was switched on just before, so a Use that did nothing at all would fail here.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(0u, cache.GetTextureCount());
    context.End();
}

TEST_F(TextureCacheTest, OneSlotCachesQueueNothing)
{
    // The default cache hands out name 0 only: forgetting textures there
    // must not pile up queue entries for the life of the program.
    D3_OffscreenContext context(8, 8);
    ASSERT_TRUE(context.Begin());
    // Begin has put the context's own cache in place, so the default one must be selected again
    // afterwards.
    D3_TextureCache::SelectDefault();
    // Each texture dies at the end of its round and frees the slot, so the count is 1 inside the
    // loop and 0 after it.
    for (int i = 0; i < 5; ++i) {
        D3_Texture texture;
        texture.Resize(2, 2, 3, false);
        texture.Use();
        EXPECT_EQ(1u, D3_TextureCache::Default()->GetTextureCount());
    }
    EXPECT_EQ(0u, D3_TextureCache::Default()->GetTextureCount());
    EXPECT_TRUE(D3_TextureCache::Default()->GetDeletionQueue().empty());
    context.End();
}

TEST_F(TextureCacheTest, CacheListFollowsLifetimes)
{
    D3_Texture texture;
    texture.Resize(1, 1, 3, false);
    D3_OffscreenContext context(8, 8);
    ASSERT_TRUE(context.Begin());
    {
        // The inner block destroys the cache while the context is still current and the texture
        // still alive.
        D3_TextureCache shortLived(true);
        shortLived.MakeCurrent();
        texture.Use();
        EXPECT_EQ(&shortLived, D3_TextureCache::Current());
        EXPECT_EQ(1u, shortLived.GetTextureCount());
    }
    // The destroyed cache is neither current nor asked to forget anything.
    EXPECT_EQ(D3_TextureCache::Default(), D3_TextureCache::Current());
    // Pixels announces a change to the listed caches; an entry left by the destroyed cache would
    // be reached here.
    texture.Pixels();
    EXPECT_TRUE(texture.IsChanged());
    context.End();
}

TEST_F(TextureCacheTest, UploadTakesPackedRows)
{
    // Rows of two RGB, luminance or luminance-alpha pixels are not a multiple of four
    // bytes; every pixel must arrive where it was in the buffer.
    D3_OffscreenContext context(8, 8);
    ASSERT_TRUE(context.Begin());
    const struct {
        int32_t channels;
        bool alpha;
        GLenum format;
    } cases[] = {
        {3, false, GL_RGB}, {1, false, GL_LUMINANCE}, {1, true, GL_LUMINANCE_ALPHA}, {3, true, GL_RGBA}};
    for (const auto& c : cases) {
        D3_Texture texture;
        // Two RGB pixels make a 6-byte row. With GL's default unpack alignment the upload would
        // take 8 bytes per row and shift the later rows.
        texture.Resize(2, 4, c.channels, c.alpha);
        uint8_t* pixels = texture.Pixels();
        const size_t bytes = texture.GetByteCount();
        // The step of 11 gives a different value to each of the at most 32 bytes, so any shift is
        // visible.
        for (size_t i = 0; i < bytes; ++i)
            pixels[i] = uint8_t(7 + 11 * i);
        texture.Use();
        std::vector<uint8_t> image(bytes + 16, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Reading back in the format that matches the channels lets the bytes be compared one to
        // one.
        glGetTexImage(GL_TEXTURE_2D, 0, c.format, GL_UNSIGNED_BYTE, image.data());
        for (size_t i = 0; i < bytes; ++i)
            ASSERT_EQ(texture.Buffer()[i], image[i])
                << c.channels << (c.alpha ? "+alpha" : "") << " byte " << i;
    }
    context.End();
}

TEST_F(TextureCacheTest, ParametersOfTheBoundTexture)
{
    D3_OffscreenContext context(8, 8);
    ASSERT_TRUE(context.Begin());
    const struct {
        int32_t wrapMode;
        GLint wrap;
    } cases[] = {{0, GL_CLAMP}, {1, GL_CLAMP_TO_BORDER}, {2, GL_REPEAT}};
    for (const auto& c : cases) {
        D3_Texture texture;
        texture.Resize(4, 4, 3, true);
        texture.SetWrapMode(c.wrapMode);
        texture.SetBorderColour(0.25f, 0.5f, 0.75f, 1);
        // A negative height and a quarter turn make sign or order mistakes in the matrix visible.
        texture.SetPlacement(10, 20, 40, -80, 90);
        texture.Use();
        GLint wrapS = 0, wrapT = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        EXPECT_EQ(c.wrap, wrapS) << c.wrapMode;
        EXPECT_EQ(c.wrap, wrapT) << c.wrapMode;
        if (c.wrapMode == 1) {
            float border[4] = {};
            glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
            EXPECT_FLOAT_EQ(0.5f, border[1]);
        }
        GLint matrixMode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        // Loading the texture matrix needs another matrix mode; leaving it selected would send the
        // caller's next matrix calls to the wrong stack.
        EXPECT_EQ(GL_MODELVIEW, matrixMode);
        // The texture matrix maps a layout point to its texture coordinate,
        // as ModelToPixel does with pixel sizes.
        double m[16] = {};
        glGetDoublev(GL_TEXTURE_MATRIX, m);
        double px = 0, py = 0;
        texture.ModelToPixel(30, 50, px, py);
        // GL stores matrices by column, so elements 0, 4 and 12 form the first row. The point (30,
        // 50) lies 20 and 30 from the origin; turned, it gives pixel (3, 1) and coordinates 0.75
        // and 0.25.
        EXPECT_NEAR(px / texture.GetWidth(), m[0] * 30 + m[4] * 50 + m[12], 1e-6);
        EXPECT_NEAR(py / texture.GetHeight(), m[1] * 30 + m[5] * 50 + m[13], 1e-6);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    }
    D3_SphereMap map;
    map.Resize(4, 4, 3, false);
    map.Use();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S) && glIsEnabled(GL_TEXTURE_GEN_T));
    GLint mode = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(GL_SPHERE_MAP, mode);
    // Coordinate generation has to go off together with texturing, or the next flat texture would
    // be drawn with sphere coordinates.
    DisableTexturing();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S) || glIsEnabled(GL_TEXTURE_GEN_T) ||
                 glIsEnabled(GL_TEXTURE_2D));
    context.End();
}

// Two plug-ins, each with its own copy of the texture classes and caches:
// one makes the textures, the other draws and releases them.
class TexturePeer {
public:
    // RTLD_LOCAL keeps one library's symbols from serving the other, so each works with its own
    // classes and caches.
    explicit TexturePeer(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        // A fatal assertion cannot be used in a constructor because it returns from the function.
        // The handle stays null instead, Get then returns null, and the test stops at its own
        // assertion.
        EXPECT_NE(nullptr, handle) << dlerror();
    }
    // Unloading makes functions obtained through Get invalid, so a peer must outlive their use and
    // the objects whose code it holds.
    ~TexturePeer()
    {
        if (handle)
            dlclose(handle);
    }
    // The caller names the function type, and nothing checks it against the library, so it must
    // match the exported function exactly.
    template <typename Function>
    Function* Get(const char* name) const
    {
        void* symbol = handle ? dlsym(handle, name) : nullptr;
        EXPECT_NE(nullptr, symbol) << name;
        return reinterpret_cast<Function*>(symbol);
    }

private:
    void* handle;
};

TEST(TexturesAcrossPlugins, ReleaseForgetsTheReceiversNames)
{
    // Both peers stay loaded to the end of the test: the textures' virtual functions live in the
    // maker, the context's code in the receiver.
    TexturePeer maker(KV_TEXTURE_PEER_A), receiver(KV_TEXTURE_PEER_B);
    auto make = maker.Get<D3_BaseTexture*(uint8_t)>("PeerMakeTexture");
    auto newContext = receiver.Get<void*()>("PeerNewContext");
    auto deleteContext = receiver.Get<void(void*)>("PeerDeleteContext");
    auto begin = receiver.Get<bool(void*)>("PeerBegin");
    auto end = receiver.Get<void(void*)>("PeerEnd");
    auto use = receiver.Get<void(D3_BaseTexture*)>("PeerUse");
    auto nameOf = receiver.Get<uint32_t(void*, const D3_BaseTexture*)>("PeerNameOf");
    auto release = receiver.Get<void(D3_BaseTexture*)>("PeerRelease");
    auto plainDelete = receiver.Get<void(D3_BaseTexture*)>("PeerDelete");
    ASSERT_TRUE(make && newContext && deleteContext && begin && end && use && nameOf && release &&
                plainDelete);

    void* context = newContext();
    ASSERT_TRUE(begin(context));
    // Deleted directly, the texture runs its maker's destructor, which
    // reaches only the maker's caches: the receiver keeps the address.
    D3_BaseTexture* deleted = make(10);
    use(deleted);
    const uint32_t staleName = nameOf(context, deleted);
    ASSERT_NE(0u, staleName);
    plainDelete(deleted);
    // The receiver still answers for an address that has been freed, which is why a texture from
    // another plug-in needs the release call tried next.
    EXPECT_EQ(staleName, nameOf(context, deleted));

    // Released, it is forgotten here first and its name deleted at once.
    D3_BaseTexture* released = make(20);
    use(released);
    const uint32_t name = nameOf(context, released);
    ASSERT_NE(0u, name);
    EXPECT_TRUE(glIsTexture(name));
    release(released);
    // 0 stands for no entry, as the checks for a nonzero name above rely on.
    EXPECT_EQ(0u, nameOf(context, released));
    EXPECT_FALSE(glIsTexture(name));
    // The context is ended before it is deleted, and both happen while the receiver is still
    // loaded.
    end(context);
    deleteContext(context);
}

}  // namespace
