// Textures, memory side: the layout shared between plug-ins, sizes and
// buffers, pixel operations, placement, the tiling grid, and the change rule
// with the texture caches (OpenGL replaced by the recording fake).
#include "support/gl_members_fake.h"

#include "carton3d/D3_Texture.h"
#include "carton3d/D3_TextureCache.h"
#include "carton3d/D3_TextureGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

template <typename Member>
long TextureSlotOf(Member member)
{
    struct Raw {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    } raw;
    static_assert(sizeof(Member) == sizeof(Raw), "Itanium member pointer");
    std::memcpy(&raw, &member, sizeof raw);
    return (raw.pointer & 1) ? static_cast<long>((raw.pointer - 1) / sizeof(void*)) : -1;
}

// Reads the protected fields of a texture for the tests.
struct Probe : D3_Texture {
    long Offset(const void* field) const
    {
        return static_cast<const char*>(field) -
               reinterpret_cast<const char*>(static_cast<const D3_BaseTexture*>(this));
    }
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
    EXPECT_EQ((std::vector<long>{8, 16, 20, 24, 28, 29, 32, 36, 40, 48, 56, 64, 72, 80, 84}),
              probe.Offsets());
    EXPECT_EQ(40u, sizeof(D3_BaseTexture));
    EXPECT_EQ(104u, sizeof(D3_Texture));
    EXPECT_EQ(40u, sizeof(D3_SphereMap));
    EXPECT_EQ(2, TextureSlotOf(&D3_BaseTexture::Allocate));
    EXPECT_EQ(3, TextureSlotOf(&D3_BaseTexture::FreeBuffer));
    EXPECT_EQ(4, TextureSlotOf(&D3_BaseTexture::ApplyParameters));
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
        ++allocations;
        if (refuse) {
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

TEST(D3Texture, ResizeReallocatesOnlyWhenTheByteCountChanges)
{
    CountingBuffers texture;
    texture.Resize(256, 256, 3, false);
    EXPECT_EQ(1, texture.allocations);
    texture.Resize(256, 256, 3, true);
    EXPECT_EQ(2, texture.allocations);
    EXPECT_EQ(1, texture.frees);
    texture.Resize(256, 256, 3, false);
    EXPECT_EQ(3, texture.allocations);
    // Same byte count (another shape): the buffer is kept, but cleared.
    texture.Pixels()[5] = 9;
    texture.Resize(128, 512, 3, false);
    EXPECT_EQ(3, texture.allocations);
    EXPECT_EQ(0, texture.Buffer()[5]);
    EXPECT_EQ(128, texture.GetWidth());
}

TEST(D3Texture, FailedAllocationLeavesTheTextureEmpty)
{
    CountingBuffers texture;
    texture.Resize(4, 4, 3, false);
    texture.refuse = true;
    EXPECT_FALSE(texture.Resize(64, 64, 3, true));
    EXPECT_FALSE(texture.HasPixels());
    EXPECT_EQ(0, texture.GetWidth());
    EXPECT_EQ(0, texture.GetBytesPerPixel());
    EXPECT_EQ(64, texture.GetSourceWidth());
    // Sizes whose powers of two leave 32 bits, and unknown channel counts, are
    // refused without allocating.
    D3_Texture huge;
    EXPECT_FALSE(huge.Resize((1 << 30) + 1, 1, 3, false));
    EXPECT_FALSE(huge.Resize(4, 4, 2, false));
    EXPECT_FALSE(huge.HasPixels());
    // The pixel operations cope with the empty texture.
    huge.Scale(2);
    D3_Texture other;
    EXPECT_FALSE(huge.CompositeFrom(other));
}

TEST(D3Texture, ResetKeepsSourceSizes)
{
    D3_Texture texture;
    texture.Resize(300, 200, 3, true);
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
        texture.Resize(1, 1, 1, true);
        texture.Pixels()[0] = c.byte;
        texture.Pixels()[1] = c.byte;  // alpha scales too
        texture.Scale(c.factor);
        EXPECT_EQ(c.expected, texture.Buffer()[0]) << int(c.byte) << " x " << c.factor;
        EXPECT_EQ(c.expected, texture.Buffer()[1]) << int(c.byte) << " x " << c.factor;
    }
}

TEST(D3Texture, FillRGBAFillsTheSourceArea)
{
    D3_Texture texture;
    const uint8_t colour[4] = {10, 20, 30, 40};
    texture.FillRGBA(3, 2, colour);
    ASSERT_EQ(4, texture.GetWidth());
    ASSERT_EQ(2, texture.GetHeight());
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) {
            const uint8_t* pixel = texture.Buffer() + (r * 4 + c) * 4;
            if (c < 3)
                EXPECT_EQ(0, std::memcmp(pixel, colour, 4));
            else
                EXPECT_EQ(0, pixel[0] | pixel[1] | pixel[2] | pixel[3]);
        }
}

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
                source.Pixels()[(r * 4 + col) * bpp] = static_cast<uint8_t>(50 * r + 61 * col);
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
    texture.FillRGBWithAlphaOf(empty, rgb, 1);
    ASSERT_EQ(1, texture.GetWidth());
    EXPECT_EQ(0, texture.Buffer()[3]);
    // A texture may take its own first bytes as alpha.
    D3_Texture self;
    self.Resize(2, 1, 1, false);
    self.Pixels()[0] = 7;
    self.Pixels()[1] = 8;
    self.FillRGBWithAlphaOf(self, rgb, 1);
    EXPECT_EQ(7, self.Buffer()[3]);
    EXPECT_EQ(8, self.Buffer()[7]);
}

// Porter-Duff "over", straight alpha, in integers, as the composite defines it.
void Over(const uint8_t source[4], uint8_t destination[4])
{
    const int sa = source[3], da = destination[3];
    const int oa = sa + da * (255 - sa) / 255;
    const int ws = oa == 0 ? 0 : sa * 255 / oa;
    const int wd = oa == 0 ? 255 : 255 - ws;
    for (int k = 0; k < 3; ++k)
        destination[k] = static_cast<uint8_t>((wd * destination[k] + ws * source[k]) / 255);
    destination[3] = static_cast<uint8_t>(oa);
}

TEST(D3Texture, CompositeFromIsSourceOver)
{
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
    source.Pixels()[7] = 0;
    destination.Pixels()[7] = 0;
    std::vector<uint8_t> expected(destination.Buffer(), destination.Buffer() + bytes);
    for (size_t i = 0; i < bytes; i += 4)
        Over(source.Buffer() + i, &expected[i]);
    const std::vector<uint8_t> before(destination.Buffer(), destination.Buffer() + bytes);

    ASSERT_TRUE(destination.CompositeFrom(source));
    EXPECT_EQ(0, std::memcmp(expected.data(), destination.Buffer(), bytes));
    EXPECT_EQ(0, std::memcmp(source.Buffer(), destination.Buffer(), 3));
    EXPECT_EQ(255, destination.Buffer()[3]);
    EXPECT_EQ(0, std::memcmp(before.data() + 4, destination.Buffer() + 4, 4));
}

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
    ASSERT_TRUE(grid.GetTileBounds(7, x0, y0, x1, y1));  // row 2, column 1
    EXPECT_EQ(110, x0);
    EXPECT_EQ(70, y0);
    EXPECT_EQ(120, x1);
    EXPECT_EQ(80, y1);
    ASSERT_TRUE(grid.GetTileBounds(8, x0, y0, x1, y1));  // last column: cut at maxX
    EXPECT_EQ(120, x0);
    EXPECT_EQ(125, x1);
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

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeGl().Clear();
        D3_TextureCache::SelectDefault();
    }
    void TearDown() override { D3_TextureCache::SelectDefault(); }

    static int UploadsOf(const D3_BaseTexture* texture)
    {
        return static_cast<int>(std::count(FakeGl().uploads.begin(), FakeGl().uploads.end(), texture));
    }
};

TEST_F(TextureCacheTest, CacheWithoutTextureObjectsKeepsOneTexture)
{
    D3_Texture a, b;
    a.Resize(2, 2, 3, false);
    b.Resize(2, 2, 3, false);
    D3_TextureCache* cache = D3_TextureCache::Default();
    cache->Bind(&a);
    cache->Bind(&b);
    cache->Bind(&a);
    EXPECT_EQ(2, UploadsOf(&a));
    EXPECT_EQ(1u, cache->GetTextureCount());
    EXPECT_TRUE(FakeGl().generatedNames.empty());
    EXPECT_TRUE(cache->GetDeletionQueue().empty());
}

TEST_F(TextureCacheTest, ChangesDropNamesInEveryContext)
{
    D3_Texture a, b;
    a.Resize(2, 2, 3, false);
    b.Resize(2, 2, 3, false);
    D3_TextureCache first(true), second(true);
    first.MakeCurrent();
    first.Bind(&a);
    first.Bind(&b);
    first.Bind(&a);
    EXPECT_EQ(1, UploadsOf(&a));
    EXPECT_FALSE(a.IsChanged());
    second.MakeCurrent();
    second.Bind(&a);
    EXPECT_EQ(2, UploadsOf(&a));
    uint32_t nameInFirst = 0, nameInSecond = 0;
    ASSERT_TRUE(first.Lookup(&a, nameInFirst));
    ASSERT_TRUE(second.Lookup(&a, nameInSecond));

    // Touching the pixels while the second context is current: the first one
    // queues its name, the second deletes at once.
    a.Pixels()[0] = 1;
    EXPECT_TRUE(a.IsChanged());
    EXPECT_FALSE(first.Lookup(&a, nameInFirst));
    EXPECT_FALSE(second.Lookup(&a, nameInSecond));
    EXPECT_EQ(std::vector<uint32_t>{nameInFirst}, first.GetDeletionQueue());
    EXPECT_EQ(std::vector<uint32_t>{nameInSecond}, FakeGl().deletedNames);

    // The first context's name goes when it is current again.
    first.MakeCurrent();
    EXPECT_TRUE(first.GetDeletionQueue().empty());
    EXPECT_EQ((std::vector<uint32_t>{nameInSecond, nameInFirst}), FakeGl().deletedNames);

    // A changed texture is uploaded again on its next bind; an unchanged one
    // touched again costs nothing more.
    first.Bind(&a);
    EXPECT_EQ(3, UploadsOf(&a));
    a.Pixels();
    a.Pixels();
    EXPECT_EQ(3u, FakeGl().deletedNames.size());
}

TEST_F(TextureCacheTest, DestroyedTexturesAreForgotten)
{
    D3_TextureCache cache(true);
    cache.MakeCurrent();
    uint32_t name = 0;
    {
        D3_Texture* texture = new D3_Texture;
        texture->Resize(1, 1, 3, false);
        cache.Bind(texture);
        ASSERT_EQ(1u, cache.GetTextureCount());
        ASSERT_TRUE(cache.Lookup(texture, name));
        delete texture;
    }
    EXPECT_EQ(0u, cache.GetTextureCount());
    EXPECT_EQ(std::vector<uint32_t>{name}, FakeGl().deletedNames);
    // Resize and Reset count as changes too.
    D3_Texture kept;
    kept.Resize(1, 1, 3, false);
    cache.Bind(&kept);
    kept.Resize(8, 8, 3, false);
    EXPECT_EQ(0u, cache.GetTextureCount());
    cache.Bind(&kept);
    kept.Reset();
    EXPECT_EQ(0u, cache.GetTextureCount());
}

TEST_F(TextureCacheTest, CacheListFollowsLifetimes)
{
    D3_Texture texture;
    texture.Resize(1, 1, 3, false);
    {
        D3_TextureCache shortLived(true);
        shortLived.MakeCurrent();
        shortLived.Bind(&texture);
        EXPECT_EQ(&shortLived, D3_TextureCache::Current());
    }
    // The destroyed cache is neither current nor asked to forget anything.
    EXPECT_EQ(D3_TextureCache::Default(), D3_TextureCache::Current());
    texture.Pixels();
    EXPECT_TRUE(FakeGl().deletedNames.empty());
}

}  // namespace
