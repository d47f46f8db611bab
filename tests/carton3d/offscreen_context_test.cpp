// The off-screen context: where the picture lands in the caller's memory in
// both byte orders, what stays untouched, nesting, and failed creation.
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_Texture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

struct LayoutCase {
    const char* name;
    bool argb;
    int red, green, blue, alpha;  // byte offsets within a pixel
};

// GoogleTest would otherwise print the case as its bytes, padding after the
// flag included, which memcheck reports as a read of uninitialised memory.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class ContextLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Rows of 16 pixels plus 3 of padding, 8 rows; the upper half drawn red over
// a cleared frame.
TEST_P(ContextLayoutTest, UpperHalfLandsInTheFirstRows)
{
    const LayoutCase& layout = GetParam();
    const int width = 16, height = 8, rowBytes = (width + 3) * 4;
    std::vector<uint8_t> memory(size_t(rowBytes) * height, 0xAB);
    D3_OffscreenContext context(memory.data(), width, height, rowBytes, layout.argb);
    ASSERT_TRUE(context.valid);
    // A new context starts cleared, padding left alone.
    EXPECT_EQ(0, memory[0]);

    ASSERT_TRUE(context.Begin());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex2d(-1, 0);
    glVertex2d(1, 0);
    glVertex2d(1, 1);
    glVertex2d(-1, 1);
    glEnd();
    context.End();

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = memory.data() + y * rowBytes + x * 4;
            const bool top = y < height / 2;
            ASSERT_EQ(top ? 255 : 0, p[layout.red]) << x << "," << y;
            ASSERT_EQ(0, p[layout.green]) << x << "," << y;
            ASSERT_EQ(0, p[layout.blue]) << x << "," << y;
            ASSERT_EQ(top ? 255 : 0, p[layout.alpha]) << x << "," << y;
        }
        for (int b = width * 4; b < rowBytes; ++b)
            ASSERT_EQ(0xAB, memory[y * rowBytes + b]) << "padding of row " << y;
    }
    uint8_t *red = nullptr, *green = nullptr, *blue = nullptr;
    int32_t size = 0, rows = 0;
    context.GetPixelLayout(red, green, blue, size, rows);
    EXPECT_EQ(memory.data() + layout.red, red);
    EXPECT_EQ(memory.data() + layout.green, green);
    EXPECT_EQ(memory.data() + layout.blue, blue);
    EXPECT_EQ(4, size);
    EXPECT_EQ(rowBytes, rows);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ContextLayoutTest,
                         ::testing::Values(LayoutCase{"argb", true, 1, 2, 3, 0},
                                           LayoutCase{"bgra", false, 2, 1, 0, 3}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(OffscreenContext, OwnMemoryIsBgraTopRowFirst)
{
    D3_OffscreenContext context(4, 2);
    ASSERT_TRUE(context.valid);
    EXPECT_TRUE(context.ownsPixels);
    EXPECT_EQ(16, context.rowBytes);
    ASSERT_TRUE(context.Begin());
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 1, 4, 1);  // OpenGL's upper row
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    context.End();
    const uint8_t topRow[4] = {255, 0, 0, 255};  // B, G, R, A
    const uint8_t bottomRow[4] = {0, 0, 0, 0};
    for (int x = 0; x < 4; ++x)
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(topRow[b], context.pixels[x * 4 + b]);
            EXPECT_EQ(bottomRow[b], context.pixels[16 + x * 4 + b]);
        }
}

TEST(OffscreenContext, NestedContextsRestoreTheOuterOne)
{
    D3_OffscreenContext outer(8, 8), inner(4, 4);
    ASSERT_TRUE(outer.valid && inner.valid);
    const OffglCurrent before = offglGetCurrent();
    EXPECT_EQ(nullptr, before.context);
    D3_TextureCache* defaultCache = D3_TextureCache::Current();

    ASSERT_TRUE(outer.Begin());
    EXPECT_EQ(&outer.textureCache, D3_TextureCache::Current());
    ASSERT_TRUE(inner.Begin());
    EXPECT_EQ(inner.context, offglGetCurrent().context);
    EXPECT_EQ(&inner.textureCache, D3_TextureCache::Current());
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(4, viewport[2]);
    inner.End();

    // The outer context is current again on its own memory, with its cache,
    // and still draws into that memory.
    const OffglCurrent restored = offglGetCurrent();
    EXPECT_EQ(outer.context, restored.context);
    EXPECT_EQ(outer.pixels, restored.pixels);
    EXPECT_EQ(8, restored.width);
    EXPECT_EQ(8, restored.height);
    EXPECT_EQ(8, restored.rowLength);
    EXPECT_EQ(kOffglBGRA, restored.order);
    EXPECT_EQ(&outer.textureCache, D3_TextureCache::Current());
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    outer.End();
    EXPECT_EQ(255, outer.pixels[1]);
    EXPECT_EQ(0, inner.pixels[1]);

    EXPECT_EQ(nullptr, offglGetCurrent().context);
    EXPECT_EQ(defaultCache, D3_TextureCache::Current());
}

TEST(OffscreenContext, FailedCreationIsInvalidAndDestroysCleanly)
{
    offglFailNextCreation();
    std::vector<uint8_t> memory(64, 0x5A);
    {
        D3_OffscreenContext context(memory.data(), 4, 4, 16, true);
        EXPECT_FALSE(context.valid);
        EXPECT_EQ(nullptr, context.context);
        EXPECT_EQ(4, context.width);
        EXPECT_EQ(4, context.height);
        EXPECT_FALSE(context.Begin());
        EXPECT_EQ(nullptr, offglGetCurrent().context);
        context.End();
    }
    EXPECT_EQ(std::vector<uint8_t>(64, 0x5A), memory);
    // The hook fails one creation only.
    D3_OffscreenContext next(memory.data(), 4, 4, 16, true);
    EXPECT_TRUE(next.valid);
}

TEST(OffscreenContext, UnusableMemoryGivesAnInvalidContext)
{
    std::vector<uint8_t> memory(64);
    const struct {
        uint8_t* pixels;
        int width, height, rowBytes;
    } cases[] = {
        {nullptr, 4, 4, 16},        {memory.data(), 0, 4, 16},
        {memory.data(), 4, -1, 16}, {memory.data(), 4, 4, 12},  // rows shorter than the width
        {memory.data(), 4, 4, 18},                              // not whole pixels
    };
    for (const auto& c : cases) {
        D3_OffscreenContext context(c.pixels, c.width, c.height, c.rowBytes, false);
        EXPECT_FALSE(context.valid) << c.width << "x" << c.height << " rows " << c.rowBytes;
        EXPECT_FALSE(context.Begin());
    }
    D3_OffscreenContext empty(0, 0);
    EXPECT_FALSE(empty.valid);
}

}  // namespace
